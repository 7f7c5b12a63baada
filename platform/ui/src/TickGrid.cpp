/*
 * Helpers for QTableWidget list grids whose column 0 carries a check box, plus paging and button
 * bars built from Qt widgets. Tick state is read and written only through column 0's item, and
 * tickedRows and tickGridText build on isTicked. setUpListGrid sets headings from a 1-based
 * callback, makes rows select whole and cells read-only, then widens columns through fitHeadings.
 * Widgets the bars create are parented to the given widget and handed back through pointer
 * references.
 */
#include "qx/ui/TickGrid.h"
#include "qx/ui/AreaWindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace qx::ui {

// A row with no item in column 0 counts as unticked, so tickedRows never lists an unfilled row.
bool isTicked(const QTableWidget &grid, int row) {
    const QTableWidgetItem *item = grid.item(row, 0);
    return item && item->checkState() == Qt::Checked;
}

void setTicked(QTableWidget &grid, int row, bool ticked) {
    if (QTableWidgetItem *item = grid.item(row, 0)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

QList<int> tickedRows(const QTableWidget &grid) {
    QList<int> rows;
    for (int row = 0; row < grid.rowCount(); ++row)
        if (isTicked(grid, row)) rows << row;
    return rows;
}

// col is 1-based: column 1 yields "0" for a ticked row and "1" otherwise, and any other col reads
// the item one to its left, so col 3 gives the text of grid column 2; a missing item gives an
// empty string.
QString tickGridText(const QTableWidget &grid, int row, int col) {
    if (col == 1) return isTicked(grid, row) ? QStringLiteral("0") : QStringLiteral("1");
    const QTableWidgetItem *item = grid.item(row, col - 1);
    return item ? item->text() : QString();
}

void fillPageBar(QWidget *bar, QPushButton *&first, QPushButton *&previous, QLineEdit *&current, QLabel *&total,
                 QPushButton *&next, QPushButton *&last) {
    auto *paging = new QHBoxLayout(bar);
    paging->setContentsMargins(0, 0, 0, 0);
    first = new QPushButton(QStringLiteral("首页"), bar);
    previous = new QPushButton(QStringLiteral("上一页"), bar);
    current = new QLineEdit(QStringLiteral("0"), bar);
    current->setValidator(new QIntValidator(-999999, 999999, current));
    current->setMaximumWidth(60);
    // The page number picks the page shown.
    notInput(current);
    total = new QLabel(QStringLiteral("0"), bar);
    next = new QPushButton(QStringLiteral("下一页"), bar);
    last = new QPushButton(QStringLiteral("末页"), bar);
    paging->addStretch(1);
    paging->addWidget(first);
    paging->addWidget(previous);
    paging->addWidget(current);
    paging->addWidget(new QLabel(QStringLiteral("/"), bar));
    paging->addWidget(total);
    paging->addWidget(new QLabel(QStringLiteral("页"), bar));
    paging->addWidget(next);
    paging->addWidget(last);
}

QTableWidgetItem *readOnlyItem(const QString &text) {
    auto *i = new QTableWidgetItem(text);
    i->setFlags(i->flags() & ~Qt::ItemIsEditable);
    return i;
}

void setUpListGrid(QTableWidget &grid, int columns, const std::function<QString(int)> &heading) {
    grid.setColumnCount(columns);
    QStringList headings;
    for (int col = 1; col <= columns; ++col) headings << heading(col);
    grid.setHorizontalHeaderLabels(headings);
    grid.verticalHeader()->hide();
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    grid.setEditTriggers(QAbstractItemView::NoEditTriggers);
    fitHeadings(grid);
}

// A width only grows to the header's size hint, so a column already wider keeps its width; hidden
// columns are left alone.
void fitHeadings(QTableWidget &grid) {
    QHeaderView *h = grid.horizontalHeader();
    for (int c = 0; c < grid.columnCount(); ++c)
        if (!grid.isColumnHidden(c)) grid.setColumnWidth(c, std::max(grid.columnWidth(c), h->sectionSizeHint(c)));
}

// The leading stretch pushes the buttons to the right. The returned layout has no parent, so the
// caller must put it into one.
QHBoxLayout *buttonBar(QWidget *parent, std::initializer_list<std::pair<QString, QPushButton **>> buttons) {
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    for (const auto &[text, where] : buttons) *where = new QPushButton(text, parent);
    for (const auto &[text, where] : buttons) bar->addWidget(*where);
    return bar;
}

}  // namespace qx::ui
