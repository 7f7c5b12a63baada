// Check rules of the detail of deductions from business tax levied on the difference (02/66).
// Sheet 0: the taxpayer code in (3,5); detail rows from row 10 down to the row above the marker
// "cell_0_1". Columns: 2 taxable item, 3 applicable tax item, 5 deduction item, 6 deduction item
// entered by hand, 7 item amount, 9 voucher kind, 10 voucher date, 11 voucher code, 12 voucher
// number, 13 voucher amount. Taxable items, tax items and deduction items must come from the
// taxpayer's code lists.
#include "RuleSupport.h"
#include "qx/business/CheckCell.h"
#include "qx/business/CheckClasses.h"
#include "qx/common/CommonClass.h"

namespace qx::business {

using namespace checkrules;

namespace {

void checkDeductions(cell::SheetOps &cell, int sheet, QStringList &errors) {
    errors.clear();
    if (sheet != 0) return;
    const SheetReader r(cell, 0);
    const QString other = u8("其它");
    const QString taxpayer = r.str(3, 5);
    const QString taxableItems = common::TCommonClass::Get_CEZS_YSXMMC(taxpayer);
    const BlockRows rows = blockRows(10, r.mark("cell_0_1"));
    auto detail = [](int n, const char *suffix) { return u8("明细信息的第") + QString::number(n) + u8(suffix); };
    bool anyRow = false;
    for (int row = rows.first; row <= rows.last; ++row) {
        const int n = row - 9;
        const QString item = r.str(5, row).trimmed();
        const bool blankRow = !r.anyNotEmpty(row, {2, 3, 5, 6, 9, 10, 11, 12, 13}) && r.num(7, row) == 0;   // F
        if (!blankRow) {
            anyRow = true;
            const bool deductionGiven = (!r.empty(5, row) && item != other) || (item == other && !r.empty(6, row));
            const bool complete = !r.empty(2, row) && !r.empty(3, row) && deductionGiven && r.num(7, row) != 0 &&
                                  !r.empty(9, row) && !r.empty(10, row) &&
                                  !r.empty(11, row) && !r.empty(12, row) && !r.empty(13, row);
            if (!complete) {
                const QString voucherKind = r.str(9, row).trimmed();
                if (item == other && r.empty(6, row))
                    errors << detail(n, "行当扣除项目为“其他”时，手工录入扣除项目不能为空！");
                if (voucherKind != u8("财政收据") && voucherKind != u8("境外签收单据") && r.empty(11, row))
                    errors << detail(n, "行凭证代码不能为空！");
                if (r.blank(2, row)) errors << detail(n, "行的[应税项目]为必录项目，不能为空");
                if (r.blank(3, row)) errors << detail(n, "行的[适用税目]为必录项目，不能为空");
                if (r.blank(5, row)) errors << detail(n, "行的[扣除项目]为必录项目，不能为空");
                if (r.num(7, row) == 0) errors << detail(n, "行的[项目金额]为必录项目，不能为空");
                if (r.blank(9, row)) errors << detail(n, "行的[凭证种类]为必录项目，不能为空");
                if (r.empty(10, row)) errors << detail(n, "行的[凭证填开日期]为必录项目，不能为空");
                if (r.empty(12, row)) errors << detail(n, "行的[凭证号码]为必录项目，不能为空");
                if (r.empty(13, row)) errors << detail(n, "行的[凭证金额]为必录项目，不能为空");
            }
        }
        // Every row, blank or not.
        if (r.num(13, row) < r.num(7, row)) errors << detail(n, "行的[项目金额]必须小于等于[凭证金额]");
        const QString taxable = r.str(2, row).trimmed();
        const QString taxItem = r.str(3, row).trimmed();
        if (!taxable.isEmpty() && !taxableItems.contains(taxable)) {
            errors << detail(n, "行的[应税项目]不在现有的限定中，可能您的限定已经变更，请检查后重新填写");
        } else if (!taxItem.isEmpty() || !item.isEmpty()) {
            const QString code = common::TCommonClass::GetCEZS_YSXMIdByMC(taxable);
            if (!taxItem.isEmpty() && !common::TCommonClass::Get_CEZS_SYSMMC(taxpayer, code).contains(taxItem))
                errors << detail(n, "行的[适用税目]不在现有的限定中，可能您的限定已经变更，请检查后重新填写");
            if (!item.isEmpty() && !common::TCommonClass::Get_CEZS_KCXMMC(code).contains(item))
                errors << detail(n, "行的[扣除项目]不在现有的限定中，可能您的限定已经变更，请检查后重新填写");
        }
    }
    // The same voucher (code and number) may be deducted once.
    for (int j = rows.first; j <= rows.last; ++j) {
        const QString code = r.str(11, j), number = r.str(12, j);
        if (code.isEmpty() || number.isEmpty()) continue;
        for (int k = j + 1; k <= rows.last; ++k)
            if (r.str(11, k) == code && r.str(12, k) == number)
                errors << u8("明细信息的第") + QString::number(j - 9) + u8("行与第") + QString::number(k - 9) +
                              u8("行的[凭证代码]与[凭证号码]重复请检查后再保存");
    }
    if (!anyRow) errors << u8("请填写明细信息再进行保存");
}

}  // namespace

void T_Check_02_66::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkDeductions(cell, sheet, errors);
}
void T_Check_02_66::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets,
                                   QStringList &titles) {
    appendCatalogueSheets(QStringLiteral("02"), QStringLiteral("66"), sheets, titles);
}

namespace {
const LevyClassRegistrar<T_Check_02_66> reg0266("02", "66");
}  // namespace

}  // namespace qx::business
