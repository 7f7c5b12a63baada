/*
 * Holds the fixed catalogue of checkable tax kind and report type pairs, each with a check class
 * name, a unit name, a book and default sheets. It also holds the helpers check classes use to
 * read cells, compare amounts and parse dates. The catalogue is built once on first use and
 * searched in order; findCheckEntry gates the factory in CheckCell, and appendCatalogueSheets
 * supplies default sheet lists. The date parsers throw ConvertError on text that is not a valid
 * date, rather than returning an invalid QDate.
 */
#include "qx/business/CheckRules.h"

#include "qx/Money.h"
#include "qx/cell/Value.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/CommonClass.h"
#include "qx/common/ConvertError.h"
#include "qx/common/Trans.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace qx::business {

namespace {

// Converts each UTF-8 literal to a QString; entries left without sheets get an empty list.
CheckCatalogueEntry entry(const char *kind, const char *type, const char *cls, const char *unit, const char *book,
                          std::vector<CheckSheet> sheets = {}) {
    return CheckCatalogueEntry{QString::fromUtf8(kind), QString::fromUtf8(type), QString::fromUtf8(cls),
                               QString::fromUtf8(unit), QString::fromUtf8(book), std::move(sheets)};
}

CheckSheet sh(int sheet, const char *title) { return CheckSheet{sheet, QString::fromUtf8(title)}; }

// Entry order is the order missingClasses reports in, and findCheckEntry returns the first entry
// matching a pair.
std::vector<CheckCatalogueEntry> makeCatalogue() {
    // "利润表 " carries a trailing blank in C/44, C/50, C/70 and C/71 and none in C/45 to C/47.
    return {
        entry("C", "44", "T_check_C_44", "U_checkc_44", "D_FinanceReport2009YB.cll",
              {sh(0, "资产负债表"), sh(1, "利润表 "), sh(2, "现金流量表"), sh(3, "企业财务月份快报")}),
        entry("C", "45", "T_check_C_45", "U_checkc_45", "D_commReport.cll", {sh(0, "资产负债表"), sh(1, "利润表")}),
        entry("C", "46", "T_check_C_46", "U_checkc_46", "D_yuanquReport.cll", {sh(0, "资产负债表"), sh(1, "利润表")}),
        entry("C", "47", "T_check_C_47", "U_checkc_47", "D_FReport.cll", {sh(0, "资产负债表"), sh(1, "利润表")}),
        entry("C", "50", "T_check_C_50", "U_checkc_50", "D_FinanceReport2009NB.cll",
              {sh(0, "资产负债表"), sh(1, "利润表 "), sh(2, "现金流量表")}),
        entry("C", "70", "T_check_C_70", "U_checkc_70", "D_FinanceReportNewJB.cll",
              {sh(0, "资产负债表"), sh(1, "利润表 ")}),
        entry("C", "71", "T_check_C_71", "U_checkc_71", "D_FinanceReportNewNB.cll",
              {sh(0, "资产负债表"), sh(1, "利润表 "), sh(2, "现金流量表")}),
        // Sheets chosen by the settlement type.
        entry("51", "13", "T_check_51_13", "U_check51_13", "corporate income tax annual settlement return"),
        entry("51", "14", "T_check_51_14", "U_check51_14", "corporate income tax annual settlement return, assessed"),
        // Sheet 0, titled with the report type's name.
        entry("51", "34", "T_check_51_34", "U_check51_34", "QYSDSKJ.cll"),
        // Every sheet but sheet 8, titled with the sheet's label.
        entry("51", "35", "T_check_51_35", "U_check51_35", "annual related-party transactions report"),
        // Two or three sheets by declaration kind and branch flag.
        entry("51", "37", "T_check_51_37", "U_check51_37", "corporate income tax prepayment return, type A"),
        // Sheet 0, titled with the report type's name.
        entry("51", "38", "T_check_51_38", "U_check51_38", "corporate income tax prepayment return, type B"),
        entry("51", "61", "T_check_51_61", "U_check51_61", "corporate income tax liquidation return",
              {sh(0, "企业清算所得税申报表"), sh(1, "资产处置损益明细表"), sh(2, "负债清偿损益明细表"),
               sh(3, "剩余财产计算和分配明细表")}),
        entry("15", "49", "T_check_15_49", "U_check15_49", "R_GroundReg.cll", {sh(0, "土地情况登记表")}),
        entry("12", "48", "T_Check_12_48", "U_check12_48", "R_HouseReg.cll", {sh(0, "房产信息预登记")}),
        entry("05", "5", "T_check_05_5", "U_check05_5", "investor income tax, fixed-amount return",
              {sh(0, "个人独资企业和合伙企业投资者个人所得税定额申报表"), sh(1, "投资企业的投资者信息")}),
        entry("05", "6", "T_check_05_6", "U_check05_6", "investor income tax, audited return",
              {sh(0, "个人独资企业和合伙企业投资者个人所得税查账申报表"), sh(1, "投资企业的投资者信息")}),
        entry("05", "7", "T_check_05_7", "U_check05_7", "investor income tax, assessed return",
              {sh(0, "个人独资企业和合伙企业投资者个人所得税核定申报表"), sh(1, "投资企业的投资者信息")}),
        entry("05", "8", "T_check_05_8", "U_check05_8", "sole-proprietorship summary return",
              {sh(0, "个人独资企业投资者个人所得税汇总申报表")}),
        entry("05", "9", "T_check_05_9", "U_check05_9", "partnership summary return",
              {sh(0, "合伙企业投资者个人所得税汇总申报表")}),
        entry("05", "41", "T_check_05_41", "U_check05_41", "liquidation income of sole proprietorships and partnerships",
              {sh(0, "个人独资企业、合伙企业清算所得"), sh(1, "投资企业的投资者信息")}),
        entry("05", "23", "T_check_05_23", "U_check05_23", "investor income tax return",
              {sh(0, "个人独资企业和合伙企业投资者个人所得税申报表"), sh(1, "投资企业的投资者信息")}),
        entry("02", "66", "T_Check_02_66", "U_check_02_66", "D_ESALE_BALANCELEVY.cll",
              {sh(0, "营业税差额征税扣除项目明细申报表")}),
    };
}

}  // namespace

// Built on the first call and never changed afterwards, so pointers returned by findCheckEntry
// stay valid.
const std::vector<CheckCatalogueEntry> &checkCatalogue() {
    static const std::vector<CheckCatalogueEntry> catalogue = makeCatalogue();
    return catalogue;
}

// Linear search over the 24 entries; returns null when the pair is not listed.
const CheckCatalogueEntry *findCheckEntry(const QString &taxKind, const QString &reportType) {
    for (const CheckCatalogueEntry &e : checkCatalogue())
        if (e.taxKind == taxKind && e.reportType == reportType) return &e;
    return nullptr;
}

// Appends rather than replaces. An unlisted pair or an entry with no sheets adds nothing. Sheet
// numbers are stored as text, which fCheckCellNew parses back with toInt.
void appendCatalogueSheets(const QString &taxKind, const QString &reportType, QStringList &sheets,
                           QStringList &titles) {
    const CheckCatalogueEntry *e = findCheckEntry(taxKind, reportType);
    if (!e) return;
    for (const CheckSheet &s : e->sheets) {
        sheets << QString::number(s.sheet);
        titles << s.title;
    }
}

namespace checkrules {

double amount(cell::SheetOps &cell, int col, int row, int sheet) { return cell.GetCellDouble(col, row, sheet); }

QString text(cell::SheetOps &cell, int col, int row, int sheet) { return cell.GetCellString(col, row, sheet); }

// Money's integer units with ties rounded to even, so amounts compare as exact integers.
int64_t scaled(double v) { return qx::Money::fromDouble(v, qx::Money::Tie::ToEven).units; }

// Doubles that round to the same units compare equal even when they differ slightly.
int compareS(double a, double b) {
    const int64_t x = scaled(a), y = scaled(b);
    return x < y ? -1 : (x > y ? 1 : 0);
}

QString text2(double v) {
    // Two decimals, half away from zero at 15 significant digits (2.675 gives "2.68").
    QString s = QString::number(cell::roundHalfAway(v, 2), 'f', 2);
    // A small negative such as -0.004 formats as "-0.00"; it is shown as "0.00".
    if (s == QLatin1String("-0.00")) s = QStringLiteral("0.00");
    return s;
}

// Passes straight through to the TCellControl search for the marker row.
int bottomMark(cell::SheetOps &cell, int sheet, const QString &mark) {
    return common::TCellControl::fiGetBottomMark(cell, sheet, mark);
}

// Rows from firstRow up to the marker row, not including it. Example: firstRow 5 and marker 9 give
// 5 to 8; a marker at or above firstRow gives last = firstRow - 1, which is an empty range.
BlockRows blockRows(int firstRow, int markerRow) {
    BlockRows b;
    b.first = firstRow;
    b.last = markerRow > firstRow ? markerRow - 1 : firstRow - 1;
    return b;
}

// Uses cell (2,2) of the sheet as a scratch cell, overwriting what it held, and recalculates the
// whole sheet before reading the result as text.
QString scratch(cell::SheetOps &cell, int sheet, const QString &formula) {
    cell.SetFormula(2, 2, sheet, formula);
    cell.CalculateSheet(sheet);
    return cell.GetCellString(2, 2, sheet);
}

namespace {

[[noreturn]] void notADate(const QString &text) {
    throw common::ConvertError::notDate(text);
}

// All three parts must parse as integers and form a real calendar date; for example, day 30 of
// month 2 throws.
QDate ymd(const QString &y, const QString &m, const QString &d, const QString &whole) {
    bool oy = false, om = false, od = false;
    const int year = y.toInt(&oy), month = m.toInt(&om), day = d.toInt(&od);
    const QDate date(year, month, day);
    if (!oy || !om || !od || !date.isValid()) notADate(whole);
    return date;
}

// Accepts one to four year digits and one or two digits each for month and day. Each separator
// position takes any listed character on its own, so shortDate accepts a slash followed by a dash.
// The error message carries the original, untrimmed text.
QDate separated(const QString &text, const QString &separators) {
    QString t = text.trimmed();
    // A time after the date is accepted and ignored.
    const int blank = t.indexOf(QLatin1Char(' '));
    // Text is trimmed first, so a blank is never at position 0.
    if (blank > 0) t = t.left(blank);
    const QRegularExpression re(QStringLiteral("^(\\d{1,4})[%1](\\d{1,2})[%1](\\d{1,2})$").arg(separators));
    const auto m = re.match(t);
    if (!m.hasMatch()) notADate(text);
    return ymd(m.captured(1), m.captured(2), m.captured(3), text);
}

}  // namespace

// Only a dash is accepted; the separator is escaped for use inside the regex character class.
QDate dashDate(const QString &text) { return separated(text, QStringLiteral("\\-")); }

// Accepts a dash or a slash at either separator.
QDate shortDate(const QString &text) { return separated(text, QStringLiteral("\\-/")); }

QDate cnDate(const QString &text) { return common::CnStrToDate(text); }

// Reads fixed positions: year from 0 to 3, month from 5 to 6, day from 8 to 9. The characters in
// between are not checked, and anything after position 9 is ignored.
QDate ParseIsoDateText(const QString &text) {
    return ymd(text.mid(0, 4), text.mid(5, 2), text.mid(8, 2), text);
}

// Both period cells on sheet 0 are parsed before trans is checked, so a bad period date throws
// even when there is no trans. The registration date counts as within the period when it falls on
// or between the start and end dates.
bool IsNewInPeriod(cell::SheetOps &cell, const common::TTrans *trans) {
    const QDate start = ParseIsoDateText(cell.GetCellString(4, 2, 0));
    const QDate end = ParseIsoDateText(cell.GetCellString(5, 2, 0));
    if (!trans || trans->RtpDate.isEmpty()) return false;
    const QDate reg = ParseIsoDateText(trans->RtpDate);
    return start <= reg && reg <= end;
}

}  // namespace checkrules

}  // namespace qx::business
