#pragma once
// Lists whose first grid column is a check box, and the page bar of paged lists. Columns are
// counted from 1 as the lists' callers count them; column 1 is the check column, whose text reads
// "0" for a ticked row and "1" for one that is not.
#include <QList>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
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

}  // namespace qx::ui
