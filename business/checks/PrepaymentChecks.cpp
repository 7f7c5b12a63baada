// Check rules of the corporate-income-tax prepayment returns (51/37 type A with the branch
// allocation table and the record-filed reductions table, 51/38 type B) and of the liquidation
// return with its three schedules (51/61).
#include "RuleSupport.h"
#include "qx/business/CheckCell.h"
#include "qx/business/CheckClasses.h"
#include "qx/common/Trans.h"

namespace qx::business {

using namespace checkrules;

namespace {

// A head office (1) or a branch (2) with branches in other regions.
bool hasBranches(const common::TTrans *trans, int declarationKind) {
    // A null `trans` counts as having no branches. In that case 51/37 lists only sheets 0 and 2,
    // and sheet 1 checks no allocation ratios.
    return trans && trans->Getqysdssblx() == declarationKind && trans->GetEXISTFZJG() == QLatin1String("01");
}

// Appends to `errors` without clearing it, so the caller clears first. Sheet 2 and any other index
// get no rules.
void prepaymentA(cell::SheetOps &cell, const common::TTrans *trans, int sheet, QStringList &errors) {
    if (sheet == 0) {
        const SheetReader r(cell, 0);
        if (r.blank(4, 4)) errors << u8("税款所属期间：\t【起日】不能为空");
        if (r.blank(6, 4)) errors << u8("税款所属期间：\t【止日】不能为空");
        // Compared only when both dates are filled. An end equal to the start passes.
        if (!r.blank(4, 4) && !r.blank(6, 4) && dashDate(r.str(6, 4)) < dashDate(r.str(4, 4)))
            errors << u8("税款所属期间：\t起日不能大于止日");
        // Scaled comparisons: row 19, the reduction, may not exceed row 18, the tax payable.
        // Column 6 holds the cumulative amounts and column 5 the current period's.
        if (r.s(6, 18) < r.s(6, 19))
            errors << u8("（累计金额列）减免所得税额不能大于（累计金额列）应纳所得税额，请修改企业所得税备案类减免项目表");
        if (r.s(5, 18) < r.s(5, 19)) errors << u8("（本期金额列）减免所得税额不能大于（本期金额列）应纳所得税额");
        if (r.s(6, 24) < 0) errors << u8("本期实际应补(退)所得税额不能为负数");
    } else if (sheet == 1) {
        // One row per branch; a branch taxpayer also gives each branch's allocation ratio.
        const SheetReader r(cell, 1);
        // Only a branch taxpayer (kind 2) gives ratios, so a head office is checked just for
        // income, wages and assets.
        const bool branch = hasBranches(trans, 2);
        // The branch rows run from row 10 down to the row above the marker.
        const BlockRows rows = blockRows(10, r.mark("cell_1_1"));
        for (int row = rows.first; row <= rows.last; ++row) {
            // A row with column 3 blank is skipped whole, so untouched trailing rows raise
            // nothing.
            if (r.blank(3, row)) continue;
            const QString who = u8("分支机构情况：纳税人【") + r.str(4, row);
            if (r.empty(5, row)) errors << who + u8("】,【分支机构收入总额】不能为空");
            if (r.empty(6, row)) errors << who + u8("】,【分支机构工资总额】不能为空");
            if (r.empty(7, row)) errors << who + u8("】,【分支机构资产总额】不能为空");
            // The ratio stands in column 8, the share it gives in column 9.
            if (branch && r.empty(8, row)) errors << who + u8("】,【分支机构分配比例】不能为空");
            // The bounds are inclusive: 0 and 1 pass, 1.2 or -0.1 fails.
            if (branch && (r.num(8, row) < 0 || r.num(8, row) > 1))   // F
                errors << who + u8("】,【分支机构分配比例】必须在0到1之间");
        }
    }
}

// Checks sheet 0 whatever sheet index the caller holds.
void prepaymentB(cell::SheetOps &cell, QStringList &errors) {
    const SheetReader r(cell, 0);
    if (r.blank(4, 4)) errors << u8("税款所属期：【起日】不能为空");
    if (r.blank(6, 4)) errors << u8("税款所属期：【止日】不能为空");
    // The order of the dates is tested only when both cells hold text.
    if (!r.empty(4, 4) && !r.empty(6, 4) && dashDate(r.str(6, 4)) < dashDate(r.str(4, 4)))
        errors << u8("税款所属期：【起日】不能大于【止日】");
    const QString byIncome = u8("按收入总额核定应纳税所得额,");
    // Amounts F: the values as read.
    if (r.num(6, 9) < 0) errors << byIncome + u8("收入总额:必须大于等于0");
    // Income-based and cost-based assessment exclude each other: row 14 and row 17 both above 0
    // gives one error.
    if (r.num(6, 14) > 0 && r.num(6, 17) > 0)
        errors << byIncome + u8("应纳税所得额（4×5）和按成本费用核定应纳税所得额,应纳税所得额［7÷（1－8）×8］不能同时大于0");
    // The assessed rate must lie in 0..1 inclusive; 1.05 or -0.1 is reported.
    if (r.num(6, 13) > 1 || r.num(6, 13) < 0) errors << byIncome + u8("税务机关核定的应税所得率:必须大于等于0，小于等于1");
    if (r.num(6, 16) > 1 || r.num(6, 16) < 0)
        errors << u8("按成本费用核定应纳税所得额,税务机关核定的应税所得率:必须大于等于0，小于等于1");
}

// Only sheets 0 and 3 have rules; the other schedules pass unchecked.
void liquidation(cell::SheetOps &cell, int sheet, QStringList &errors) {
    if (sheet == 0) {
        const SheetReader r(cell, 0);
        if (r.blank(3, 4)) errors << u8("清算期间：\t【起日】不能为空");
        if (r.blank(5, 4)) errors << u8("清算期间：\t【止日】不能为空");
        // An unreadable date counts as day 0.
        if (!r.blank(3, 4) && !r.blank(5, 4) && cnDayNumber(r.str(5, 4)) < cnDayNumber(r.str(3, 4)))
            errors << u8("清算期间：\t起日不能大于止日");
    } else if (sheet == 3) {
        // Shareholders' rows, down to the first row of the totals (a formula in the column five
        // from the right).
        const SheetReader r(cell, 3);
        // The totals rows carry a formula in this column, so the loop stops at the first row that
        // has one. With no formula it runs to row `GetRows(3) - 1`.
        const int formulaCol = cell.GetCols(3) - 5;
        for (int row = 19; row <= cell.GetRows(3) - 1; ++row) {
            if (!cell.GetFormula(formulaCol, row, 3).isEmpty()) break;
            // The line label comes from the text in column 3 of the row.
            const QString where = u8("\"剩余财产分配\"第") + r.str(3, row);
            // A nameless row is an error only if columns 5 to 8 hold a nonzero figure, so an empty
            // row passes.
            if (r.blank(4, row)) {
                if (r.anyNonZeroInF(row, 5, 8)) errors << where + u8("行：请填写股东名称");
            } else if (r.num(5, row) < 0 || r.num(5, row) > 100) {   // F
                errors << where + u8("行：持有清算企业权益性投资比例必须在0到100之间");
            }
        }
    }
}

}  // namespace

// ---------------------------------------------------------------- classes

void T_check_51_37::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    // Cleared here because `prepaymentA` only appends.
    errors.clear();
    prepaymentA(cell, Trans, sheet, errors);
}
void T_check_51_37::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets,
                                   QStringList &titles) {
    sheets << QStringLiteral("0");
    titles << u8("企业所得税预缴申报表(A类)");
    // Head office gives sheets 0, 1, 2; a branch gives 0, 1; a taxpayer without branches gives 0,
    // 2.
    const bool head = hasBranches(Trans, 1), branch = hasBranches(Trans, 2);
    if (head || branch) {
        sheets << QStringLiteral("1");
        titles << u8("企业所得税汇总纳税分支机构分配表");
    }
    if (!branch) {
        sheets << QStringLiteral("2");
        titles << u8("企业所得税备案类减免项目表");
    }
}

// The sheet index is ignored; type B has a single sheet.
void T_check_51_38::PcheckSheetNew(cell::SheetOps &cell, int, QStringList &errors) {
    errors.clear();
    prepaymentB(cell, errors);
}
void T_check_51_38::PSetCheckTitle(cell::SheetOps &, const QString &reportType, int, QStringList &sheets,
                                   QStringList &titles) {
    sheets << QStringLiteral("0");
    // The only sheet is titled with the report type's name.
    titles << TCheckCell::reportTypeName(reportType);
}

void T_check_51_61::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    errors.clear();
    liquidation(cell, sheet, errors);
}
void T_check_51_61::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets,
                                   QStringList &titles) {
    appendCatalogueSheets(QStringLiteral("51"), QStringLiteral("61"), sheets, titles);
}

namespace {
// Constructed at load, binding each class to tax kind "51" and its report type.
const LevyClassRegistrar<T_check_51_37> reg37("51", "37");
const LevyClassRegistrar<T_check_51_38> reg38("51", "38");
const LevyClassRegistrar<T_check_51_61> reg61("51", "61");
}  // namespace

}  // namespace qx::business
