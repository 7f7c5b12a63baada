#include "qx/business/WorkbookInput.h"

#include "qx/cell/Workbook.h"
#include "qx/cell/SheetOps.h"
#include "qx/ui/Dialogs.h"

#include <algorithm>
#include <vector>

namespace qx::business::workbookinput {

int typedDecimals(double value) {
    const QString text = QString::number(value, 'g', 15);
    const int e = text.indexOf(QLatin1Char('e'), 0, Qt::CaseInsensitive);
    const QString mantissa = e < 0 ? text : text.left(e);
    const int exponent = e < 0 ? 0 : text.mid(e + 1).toInt();
    const int dot = mantissa.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(mantissa.size()) - dot - 1;
    return std::max(0, decimals - exponent);
}

QString leaveCellMessage(const cell::SheetOps &cell, int col, int row, int sheet, bool datedDecimals) {
    const double value = cell.GetCellDouble(col, row, sheet);
    if (cell.GetCellDataType(col, row, sheet) == 2) {
        const bool dated = cell.GetCellDateStyle(col, row, sheet) != 0;
        if (dated && !datedDecimals) return {};
        const int typed = typedDecimals(value);
        const int places = cell.GetCellDigital(col, row, sheet);
        if (places < typed)
            return QStringLiteral("单元格小数长度为：") + QString::number(places) + QStringLiteral(",而您输入的小数长度:") +
                   QString::number(typed);
        if (dated) return {};
    }
    const int flag = cell.GetCellMinus(col, row, sheet);
    if (flag == 0 && value < 0) return QStringLiteral("您输入的数据必须为正数");
    if (flag == 5 && value > 0) return QStringLiteral("您输入的数据必须为负数");
    return {};
}

void rejectCell(cell::SheetOps &cell, int col, int row, const QString &message) {
    ui::dialogs().warn(message, ui::titleSystemInfo());
    cell.MoveToCell(col, row);
    cell.SetCellDouble(col, row, cell.GetCurSheet(), 0);
    cell.Clear(1);
}

bool keyAllowed(const cell::SheetOps &cell, int col, int row, int sheet, int key) {
    if (cell.GetCellDataType(col, row, sheet) != 1 && cell.GetCellDateStyle(col, row, sheet) == 22)
        return key == kKeyTab || key == kKeyEnter || key == kKeyDelete;
    return true;
}

void insertDetailRow(cell::SheetOps &cell, int sheet, int colCount, int row) {
    std::vector<cell::Range> merges;  // the merged ranges the new row takes part in
    cell::Workbook &wb = cell.workbook();
    const int templateRow = row - 1;
    if (!wb.validSheet(sheet) || templateRow < 1 || colCount < 2) return;
    cell.SaveEdit();
    std::vector<int> modes(size_t(colCount), 0);
    for (int c = 1; c <= colCount - 1; ++c) {
        if (const auto m = wb.mergeRange(c, templateRow, sheet)) {
            // A range one row high is repeated on the new row; a taller one grows by it.
            const cell::Range grown(m->c1, m->r1 == m->r2 ? m->r2 + 1 : m->r1, m->c2, m->r2 + 1);
            if (std::find(merges.begin(), merges.end(), grown) == merges.end()) merges.push_back(grown);
        }
        modes[size_t(c)] = wb.cellInput(c, templateRow, sheet);
    }
    // The row is inserted before anything changes: a sheet that holds as many rows as a sheet can
    // takes none, and then stays as it was, with nothing half made.
    const int rowsBefore = wb.rows(sheet);
    cell.InsertRow(row, 1, sheet);
    if (wb.rows(sheet) != rowsBefore + 1) {
        ui::dialogs().warn(QStringLiteral("已经到达最大行数，不能再继续增加！"), ui::titleSystemInfo());
        return;
    }
    for (int c = 1; c <= colCount; ++c) wb.setCellInput(c, templateRow, sheet, 1);
    const cell::CellBlock block = wb.copyRange(sheet, cell::Range(1, templateRow, colCount - 1, templateRow));
    // dropped: the new row stands in the sheet (its insertion was checked above), and the block is
    // the template row's own
    (void)wb.paste(sheet, 1, row, block, cell::PasteKind::Formats);
    // dropped: as above
    (void)wb.paste(sheet, 1, row, block, cell::PasteKind::Contents);
    wb.setRowHeight(sheet, row, wb.rowHeight(sheet, templateRow));
    for (int c = 1; c <= colCount - 1; ++c) {
        wb.setCellInput(c, templateRow, sheet, modes[size_t(c)]);
        wb.setCellInput(c, row, sheet, modes[size_t(c)]);
    }
    // dropped: each range grows a merge of the template row by the new row, so it spans two cells or more
    for (const cell::Range &m : merges) (void)wb.mergeCells(sheet, m);
}

void insertRowAtButton(cell::SheetOps &cell, int &col, int &row) {
    const int sheet = cell.GetCurSheet();
    insertDetailRow(cell, sheet, cell.GetCols(sheet), row);
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (cell.GetMergeRange(col, row, c1, r1, c2, r2) == 1) cell.MoveToCell(c1, r1);
    else cell.MoveToCell(col, row);
}

bool deleteRowAtButton(cell::SheetOps &cell, int &row) {
    const int sheet = cell.GetCurSheet();
    if (cell.GetCellDouble(controlColumn(cell.GetCols(sheet)), row, sheet) > 0) {
        cell.DeleteRow(row - 1, 1, sheet);
        return true;
    }
    ui::dialogs().warn(QStringLiteral("已经到达最小行数，不能再继续删除！"), ui::titleSystemInfo());
    return false;
}

void buttonCellClicked(cell::SheetOps &cell, int col, int row, int sheet) {
    const QString tip = cell.GetCellTip(col, row, sheet);
    if (tip == QLatin1String("0")) {
        insertRowAtButton(cell, col, row);
    } else if (tip == QLatin1String("1")) {
        // Writing the control formula back has it evaluated anew before it is read.
        const int control = controlColumn(cell.GetCols(sheet));
        const QString formula = cell.GetFormula(control, row, sheet);
        cell.SetCellInput(col, row, sheet, 0);
        if (!formula.isEmpty()) cell.SetFormula(control, row, sheet, formula);
        deleteRowAtButton(cell, row);
    }
}

}  // namespace qx::business::workbookinput
