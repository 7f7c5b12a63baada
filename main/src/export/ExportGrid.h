#pragma once
// The read-only grids the export forms list their batches and invoices in.
#include "qx/ui/TickGrid.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QStringList>
#include <QTableWidget>

namespace qx::main {

// A grid of whole rows with the given headings, not editable, the last column stretched.
inline QTableWidget *exportGrid(QWidget *parent, const QStringList &headings,
                                QAbstractItemView::SelectionMode selection = QAbstractItemView::ExtendedSelection) {
    auto *g = new QTableWidget(0, static_cast<int>(headings.size()), parent);
    g->setHorizontalHeaderLabels(headings);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(selection);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    ui::fitHeadings(*g);
    return g;
}

inline void setExportCell(QTableWidget *g, int row, int col, const QString &text) {
    g->setItem(row, col, new QTableWidgetItem(text));
}

}  // namespace qx::main
