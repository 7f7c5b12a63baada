#pragma once
// Lists whose first grid column is a check box, the page bar of paged lists, and the grid and
// button bar of list windows. Columns are
// counted from 1 as the lists' callers count them; column 1 is the check column, whose text reads
// "0" for a ticked row and "1" for one that is not.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <utility>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace qx::ui {

bool isTicked(const QTableWidget &grid, int row);
void setTicked(QTableWidget &grid, int row, bool ticked);
QList<int> tickedRows(const QTableWidget &grid);
// The text of `col` (from 1) in `row`; the check column reads "0" or "1".
QString tickGridText(const QTableWidget &grid, int row, int col);

// Lays out on `bar` the page bar "首页 上一页 [n] / total 页 下一页 末页" (the page box takes whole
// numbers) and hands back its widgets.
void fillPageBar(QWidget *bar, QPushButton *&first, QPushButton *&previous, QLineEdit *&current, QLabel *&total,
                 QPushButton *&next, QPushButton *&last);

// Sets up a read-only list grid: `columns` columns headed by heading(col) (col from 1), no row
// headers, whole rows selected, no editing in the cells.
void setUpListGrid(QTableWidget &grid, int columns, const std::function<QString(int)> &heading);

// Widens each column of `grid` that is narrower than its heading to the heading's width; a column
// is never made narrower.
void fitHeadings(QTableWidget &grid);

// A grid cell showing `text` that the operator cannot edit.
QTableWidgetItem *readOnlyItem(const QString &text);

// The foot of a window: a new row with a stretch, then a button for each (text, where), children of
// `parent`, in that order; each button is handed back through its `where`.
QHBoxLayout *buttonBar(QWidget *parent, std::initializer_list<std::pair<QString, QPushButton **>> buttons);

}  // namespace qx::ui
