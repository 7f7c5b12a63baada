// Check rules of the investor income tax returns of sole proprietorships and partnerships (tax
// kind "05"): sheet 0 the return with its tax period, sheet 1 the investors with the sum of their
// allocation ratios. The two summary returns (8, 9) have no rules.
#include "RuleSupport.h"
#include "qx/business/CheckCell.h"
#include "qx/business/CheckClasses.h"

namespace qx::business {

using namespace checkrules;

namespace {

// The cells of one return's tax period on sheet 0, given as column and row, and the column on
// sheet 1 that holds the investors' ratio sum.
struct InvestorReturn {
    int startCol, startRow, endCol, endRow;
    bool cnDates;   // dates read with CnStrToDate (an unreadable one is day 0); else the short date
    int ratioCol;   // the ratio sum on row 2 of sheet 1
};

// Clears `errors` first, so each call reports only the sheet it is given. Sheet 0 checks the tax
// period and sheet 1 the ratio sum; any other sheet index returns with an empty list.
void checkInvestors(cell::SheetOps &cell, int sheet, QStringList &errors, const InvestorReturn &ret) {
    errors.clear();
    if (sheet == 0) {
        const SheetReader r(cell, 0);
        const QString start = r.str(ret.startCol, ret.startRow), end = r.str(ret.endCol, ret.endRow);
        // A missing start and a missing end are reported separately, so an empty period gives two
        // messages. The order of the dates is checked only when both are present.
        if (start.isEmpty()) errors << u8("税款所属期限：【起日】不能为空！");
        if (end.isEmpty()) errors << u8("税款所属期限：【止日】不能为空！");
        if (!start.isEmpty() && !end.isEmpty()) {
            // Equal dates pass, since only a strictly earlier end counts as reversed. With
            // `cnDates`, an unreadable end reads as day 0, so it is reported as reversed against
            // any readable start with a larger day number.
            const bool reversed =
                ret.cnDates ? cnDayNumber(end) < cnDayNumber(start) : shortDate(end) < shortDate(start);
            if (reversed) errors << u8("税款所属期限：【起日】不能大于【止日】！");
        }
    } else if (sheet == 1) {
        // The sum is read as a floating value, not scaled. Exactly 1 passes; ratios of 0.6 and 0.5
        // give 1.1, which is reported.
        if (SheetReader(cell, 1).num(ret.ratioCol, 2) > 1) errors << u8("所有投资者分配比例相加应小于等于1");
    }
}

// Each return's sheets and titles come from the catalogue of tax kind "05" and the report type
// given.
void titles(const char *reportType, QStringList &sheets, QStringList &titles) {
    appendCatalogueSheets(QStringLiteral("05"), u8(reportType), sheets, titles);
}

}  // namespace

void T_check_05_5::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    // Start date in (3,4), end date in (6,4), short dates, ratio sum in column 5.
    checkInvestors(cell, sheet, errors, InvestorReturn{3, 4, 6, 4, false, 5});
}
void T_check_05_5::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("5", sheets, t);
}
namespace {
// A namespace-scope object, so it is constructed when the library loads, binding the class to tax
// kind "05", report type "5".
const LevyClassRegistrar<T_check_05_5> regT_check_05_5("05", "5");
}

void T_check_05_6::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    // The same layout as 05/5 moved one column right, with the ratio sum in column 8.
    checkInvestors(cell, sheet, errors, InvestorReturn{4, 4, 7, 4, false, 8});
}
void T_check_05_6::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("6", sheets, t);
}
namespace {
const LevyClassRegistrar<T_check_05_6> regT_check_05_6("05", "6");
}

void T_check_05_7::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    // Laid out exactly as 05/5.
    checkInvestors(cell, sheet, errors, InvestorReturn{3, 4, 6, 4, false, 5});
}
void T_check_05_7::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("7", sheets, t);
}
namespace {
const LevyClassRegistrar<T_check_05_7> regT_check_05_7("05", "7");
}

void T_check_05_41::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    // The dates sit as in 05/6, but the ratio sum is in column 4.
    checkInvestors(cell, sheet, errors, InvestorReturn{4, 4, 7, 4, false, 4});
}
void T_check_05_41::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("41", sheets, t);
}
namespace {
const LevyClassRegistrar<T_check_05_41> regT_check_05_41("05", "41");
}

void T_check_05_23::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    // The period sits one row lower, on row 5, and its dates are read with `cnDayNumber`.
    checkInvestors(cell, sheet, errors, InvestorReturn{4, 5, 7, 5, true, 5});
}
void T_check_05_23::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("23", sheets, t);
}
namespace {
const LevyClassRegistrar<T_check_05_23> regT_check_05_23("05", "23");
}

// The summary returns list their sheet and have no rules.
void T_check_05_8::PcheckSheetNew(cell::SheetOps &, int, QStringList &errors) { errors.clear(); }
// Lists the summary return's sheets from the catalogue, like the other returns.
void T_check_05_8::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("8", sheets, t);
}
// Only clears `errors`, so no earlier result survives a check of this return.
void T_check_05_9::PcheckSheetNew(cell::SheetOps &, int, QStringList &errors) { errors.clear(); }
void T_check_05_9::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &t) {
    titles("9", sheets, t);
}

namespace {
const LevyClassRegistrar<T_check_05_8> reg058("05", "8");
const LevyClassRegistrar<T_check_05_9> reg059("05", "9");
}  // namespace

}  // namespace qx::business
