/*
 * Provides the sheet rules shared by the corporate income tax prepayment forms: which of three
 * cases a taxpayer falls in, the period and instalment of a new return, and the total to save. The
 * branch block of the allocation sheet runs from the first branch row down to a marker row whose
 * marker column holds kMarker. Rows are inserted and deleted just above that marker, and each time
 * setTotals points the marker row's SUM formulas at the rows between. Cells are locked with input
 * mode 5 or opened for typing with 2. shadeByInput colours cells by those modes, so it must run
 * after they are set.
 */
#include "qx/qysdsyj/Prepayment.h"

#include "qx/Money.h"
#include "qx/business/WorkbookInput.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/Trans.h"

namespace qx::qysdsyj::prepayment {

namespace {

constexpr int kLocked = 5, kEditable = 2;
// The columns of a branch row that hold data (identification number to share) and its statement.
constexpr int kFirstDataCol = 2, kLastDataCol = 9, kStatementCol = 12;
// The totals of the marker row: the three factors, the ratio and the share.
constexpr int kTotalCols[] = {5, 6, 7, 8, 9};

// Column number to letter, counted from 1: column 8 gives "H".
QString colLetter(int col) { return QString(QChar(u'A' + col - 1)); }

void writeLocked(cell::SheetOps &cell, int col, int row, int sheet, const QString &text) {
    cell.SetCellString(col, row, sheet, text);
    cell.SetCellInput(col, row, sheet, kLocked);
}

// Empties and locks the block rows from `from` down to the marker row.
void clearBlockFrom(cell::SheetOps &cell, int sheet, int from) {
    // The scan ends at the first row whose marker column holds kMarker, and never goes past the
    // second-to-last row of the sheet.
    const int last = cell.GetRows(sheet) - 2;
    const int markerCol = business::workbookinput::markerColumn(cell.GetCols(sheet));
    for (int r = from; r <= last; ++r) {
        if (cell.GetCellString(markerCol, r, sheet).trimmed() == QLatin1String(kMarker)) break;
        for (int c = kFirstDataCol; c <= kLastDataCol; ++c) {
            cell.SetFormula(c, r, sheet, QString());
            cell.SetCellString(c, r, sheet, QString());
            cell.SetCellInput(c, r, sheet, kLocked);
        }
        cell.SetFormula(kStatementCol, r, sheet, QString());
        cell.SetCellString(kStatementCol, r, sheet, QString());
        cell.SetCellInput(kStatementCol, r, sheet, kLocked);
    }
}

// Example: with the first branch row 12 and the marker at 31, column 8 gets SUM(H12:H30). All five
// are rewritten because the marker row moves with every insertion or deletion.
void setTotals(cell::SheetOps &cell, int sheet, int markerRow) {
    for (int c : kTotalCols)
        cell.SetFormula(c, markerRow, sheet,
                        QStringLiteral("SUM(%1%2:%1%3)").arg(colLetter(c)).arg(kFirstBranchRow).arg(markerRow - 1));
}

}  // namespace

// Only the branch flag "01" selects a head office (kind 1) or a branch (kind 2); any other flag,
// or "01" with any other kind, is a single enterprise.
Case caseOf(int declarationKind, const QString &branchFlag) {
    if (branchFlag == QLatin1String("01") && declarationKind == 1) return Case::HeadOffice;
    if (branchFlag == QLatin1String("01") && declarationKind == 2) return Case::Branch;
    return Case::SingleEnterprise;
}

Case caseOf(const common::TTrans &trans) { return caseOf(trans.Getqysdssblx(), trans.GetEXISTFZJG()); }

// Method "0" is monthly: the whole calendar month before today, so 2009-01-15 gives 2008-12-01 to
// 2008-12-31. Any other method, the empty one included, runs from January 1 to March 31 for months
// 1-6, to June 30 for 7-9 and to September 30 for 10-12.
std::pair<QDate, QDate> periodFor(const QDate &today, const QString &declarationMethod) {
    if (declarationMethod == QLatin1String("0")) {
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
        return {first, first.addMonths(1).addDays(-1)};
    }
    const int m = today.month();
    const int endMonth = m <= 6 ? 3 : (m <= 9 ? 6 : 9);
    const QDate end = QDate(today.year(), endMonth, 1).addMonths(1).addDays(-1);
    return {QDate(today.year(), 1, 1), end};
}

double round2(double v) { return Money::fromDouble(v, 2).toDouble(); }

// Gives nothing when the text is empty or not an amount. Example: "1000.00" is 10000000 units;
// monthly divides by 1200, giving 8333 with remainder 400, and since 2*400 < 1200 it stays 8333
// hundredths, 83.33.
std::optional<double> instalment(const QString &yearlyAmount, bool monthly) {
    bool ok = false;
    const Money yearly = Money::fromString(yearlyAmount.trimmed(), &ok);
    if (!ok || yearlyAmount.trimmed().isEmpty()) return std::nullopt;
    // The exact quotient rounded once, half away from zero, to hundredths: rounding it to
    // ten-thousandths first would carry 0.00495 up to 0.0050 and on to 0.01.
    const qint64 divisor = (monthly ? 12 : 4) * 100;   // the yearly amount is in ten-thousandths
    const qint64 q = yearly.units / divisor, rem = yearly.units % divisor;
    // A remainder of at least half the divisor moves one hundredth away from zero: for -0.18
    // quarterly, -1800/400 is -4 remainder -200, and 400 >= 400 gives -5, so -0.05.
    const qint64 hundredths = q + ((2 * (rem < 0 ? -rem : rem) >= divisor) ? (yearly.units < 0 ? -1 : 1) : 0);
    return Money::fromUnits(hundredths * 100).toDouble();
}

// Grows the block when there are more branches than template rows, writes each branch's
// identification number and name, locked, into consecutive rows, and empties the rows left below.
// With 20 branches and the 19 template rows one row is inserted and the marker moves from 31 to
// 32. Returns false only when no marker row is found.
bool fillHeadOfficeBranches(cell::SheetOps &cell, const common::TTrans &trans) {
    const int sheet = kAllocationSheet;
    const int n = int(trans.SubOrgs.size());
    for (int i = 0; i < n - kTemplateBranchRows; ++i) {
        const int marker = common::TCellControl::fiGetBottomMark(cell, sheet, QLatin1String(kMarker));
        if (marker == 0) return false;
        insertBranchRow(cell, sheet);
        // The inserted row sits where the marker was, so this puts the cursor on it.
        cell.MoveToCell(2, marker);
    }
    if (common::TCellControl::fiGetBottomMark(cell, sheet, QLatin1String(kMarker)) == 0) return false;
    for (int i = 0; i < n; ++i) {
        const common::Torginfo &o = trans.SubOrgs[size_t(i)];
        writeLocked(cell, 2, kFirstBranchRow + i, sheet, o.RTP_ORGIDENTIFYID);
        writeLocked(cell, 3, kFirstBranchRow + i, sheet, o.RTP_ORGNAME);
    }
    clearBlockFrom(cell, sheet, kFirstBranchRow + n);
    return true;
}

// A branch fills a single row with its own number and name, types the amount to allocate at (6,8)
// and its ratio in column 8. Column 9 then computes its share rounded to cents: 1000 at a ratio of
// 0.3333 gives 333.30. The head office's number and name go into row 5, and every row below the
// first is emptied.
void fillBranchRow(cell::SheetOps &cell, const common::TTrans &trans) {
    const int sheet = kAllocationSheet;
    cell.SetFormula(6, 8, sheet, QString());
    cell.SetCellInput(6, 8, sheet, kEditable);
    writeLocked(cell, 2, kFirstBranchRow, sheet, trans.GetSWDJZH());
    writeLocked(cell, 3, kFirstBranchRow, sheet, trans.GetQYMC());
    cell.SetCellInput(8, kFirstBranchRow, sheet, kEditable);
    cell.SetFormula(8, kFirstBranchRow, sheet, QString());
    cell.SetCellDouble(8, kFirstBranchRow, sheet, 0);
    cell.SetFormula(9, kFirstBranchRow, sheet, QStringLiteral("ROUND(F8*H12,2)"));
    writeLocked(cell, 4, 5, sheet, trans.MainOrg.RTP_ORGIDENTIFYID);
    writeLocked(cell, 8, 5, sheet, trans.MainOrg.RTP_ORGNAME);
    clearBlockFrom(cell, sheet, kFirstBranchRow + 1);
}

// Returns the new marker row, or 0 with nothing changed when there is no marker.
int insertBranchRow(cell::SheetOps &cell, int sheet) {
    const int marker = common::TCellControl::fiGetBottomMark(cell, sheet, QLatin1String(kMarker));
    if (marker == 0) return 0;
    business::workbookinput::insertDetailRow(cell, sheet, cell.GetCols(sheet), marker);
    setTotals(cell, sheet, marker + 1);
    return marker + 1;
}

bool deleteBranchRow(cell::SheetOps &cell, int sheet) {
    const int marker = common::TCellControl::fiGetBottomMark(cell, sheet, QLatin1String(kMarker));
    // A marker at or above the template's marker row means the block is at its template size, so
    // it never shrinks below that.
    if (marker == 0 || marker <= kTemplateMarkerRow) return false;
    cell.DeleteRow(marker - 1, 1, sheet);
    setTotals(cell, sheet, marker - 1);
    return true;
}

// Greys each locked cell and clears the colour of the others in three places: columns 5-6, rows
// 8-32 of the main sheet; the amount to allocate; and the branch rows above the marker. A workbook
// without the allocation sheet stops after the main sheet, and a block with no rows or no marker
// is left as it is.
void shadeByInput(cell::SheetOps &cell) {
    const int grey = cell.FindColorIndex(cell::SheetOps::RGB(0xE0, 0xE0, 0xE0), 1);
    const auto shade = [&](int sheet, int c1, int r1, int c2, int r2) {
        for (int col = c1; col <= c2; ++col)
            for (int row = r1; row <= r2; ++row)
                cell.SetCellBackColor(col, row, sheet, cell.GetCellInput(col, row, sheet) == kLocked ? grey : -1);
    };
    shade(kMainSheet, 5, 8, 6, 32);
    if (cell.GetTotalSheets() <= kAllocationSheet) return;
    shade(kAllocationSheet, 6, 8, 6, 8);
    const int marker = common::TCellControl::fiGetBottomMark(cell, kAllocationSheet, QLatin1String(kMarker));
    if (marker > kFirstBranchRow) shade(kAllocationSheet, kFirstDataCol, kFirstBranchRow, kLastDataCol, marker - 1);
}

// The total for the return's header. A head office adds rows 26 and 28, rounded once by round2,
// from column 5 with instalments or column 6 without. A branch takes (5,32). A single enterprise
// takes the instalment at (5,23), or (6,16) without instalments.
double declaredTotal(const cell::SheetOps &cell, Case c, bool instalments) {
    const int s = kMainSheet;
    switch (c) {
    case Case::HeadOffice:
        return instalments ? round2(cell.GetCellDouble(5, 26, s) + cell.GetCellDouble(5, 28, s))
                           : round2(cell.GetCellDouble(6, 26, s) + cell.GetCellDouble(6, 28, s));
    case Case::Branch: return cell.GetCellDouble(5, 32, s);
    case Case::SingleEnterprise: break;
    }
    return instalments ? cell.GetCellDouble(5, 23, s) : cell.GetCellDouble(6, 16, s);
}

}  // namespace qx::qysdsyj::prepayment
