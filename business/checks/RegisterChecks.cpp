// Check rules of the land register (15/49) and the house pre-registration (12/48). Every data row
// carries a kind marker in column 1: "0" own use, "1" let to others, "2" rented from others. Rows
// of one kind are numbered from 1 at the first row carrying its marker; a row whose fields of its
// kind are all blank or zero is skipped.
#include "RuleSupport.h"
#include "qx/business/CheckCell.h"
#include "qx/business/CheckClasses.h"

#include <vector>

namespace qx::business {

using namespace checkrules;

namespace {

struct KindRule {
    const char *marker;
    const char *label;             // "自用土地第"
    int certBox, certNumber;       // the certificate box (ticked: 1) and the certificate's number
    const char *certSuffix;
    std::vector<int> blankTexts;   // the fields of the kind: texts ...
    std::vector<int> blankAmounts; // ... and amounts
    std::vector<int> requiredTexts;
    // Complete when every amount of at least one group is above 0.
    std::vector<std::vector<int>> positiveGroups;
    const char *incompleteSuffix;
};

struct RegisterRules {
    KindRule kinds[3];
    const char *noData;
};

const RegisterRules &landRules() {
    static const RegisterRules rules = {
        {{"0", "自用土地第", 3, 4, "行：选择了土地证书却未填写", {4, 5, 6, 8, 14}, {7, 10, 12}, {5, 6, 8}, {{7}},
          "行：区县，地址，面积，土地等级是必填项，请填写完整"},
         {"1", "出租土地第", 3, 4, "行：选择了土地证书却未填写", {4, 5, 6, 8, 14, 15, 16, 17}, {7, 10, 12},
          {5, 6, 8, 14}, {{7}}, "行：区县，地址，面积，土地等级，承租人名称是必填项，请填写完整"},
         {"2", "承租土地第", 7, 8, "行：选择了土地证书却未填写", {3, 5, 6, 8, 11, 15, 16}, {14}, {3, 11, 15}, {{14}},
          "行：出租人名称，承租土地地址，土地面积，区县是必填项，请填写完整"}},
        "您没有填写有效数据，请填写完整！"};
    return rules;
}

const RegisterRules &houseRules() {
    static const RegisterRules rules = {
        {{"0", "自用房屋第", 3, 4, "行：选择了权属证书却未填写", {4, 5, 6, 8, 19}, {3, 10, 12, 15, 16}, {5, 6},
          {{10, 12}, {15, 16}},
          "行：坐落区县、房屋坐落地址、总面积、应税或免税信息有漏填的必须录入（填写应税以及免税房产情况时必须同时"
          "填写对应的面积与原值）"},
         {"1", "出租房屋第", 3, 4, "行：选择了权属证书却未填写", {4, 5, 6, 8, 15, 17, 18, 19}, {3, 9, 10, 11, 12},
          {5, 6, 15}, {{9, 10, 12}},
          "行：坐落区县，房屋坐落地址，面积，出租房产原值，年租金收入，承租人名称是必填项，请填写完整"},
         {"2", "承租房屋第", 9, 10, "行：选择了权属证书却未填写", {3, 5, 6, 8, 10, 11, 18}, {9, 16}, {3, 11}, {{16}},
          "行：出租人名称，承租房屋座落地址，年租金是必填项，请填写完整"}},
        "您没有填写数据，请填写数据！"};
    return rules;
}

bool isBlankRow(const SheetReader &r, int row, const KindRule &k) {
    for (int c : k.blankTexts)
        if (!r.blank(c, row)) return false;
    for (int c : k.blankAmounts)
        if (r.amt(c, row) != 0) return false;
    return true;
}

bool isComplete(const SheetReader &r, int row, const KindRule &k) {
    for (int c : k.requiredTexts)
        if (r.blank(c, row)) return false;
    for (const std::vector<int> &group : k.positiveGroups) {
        bool all = true;
        for (int c : group) all = all && r.amt(c, row) > 0;
        if (all) return true;
    }
    return false;
}

void checkRegister(cell::SheetOps &cell, int sheet, QStringList &errors, const RegisterRules &rules) {
    errors.clear();
    if (sheet != 0) return;
    const SheetReader r(cell, 0);
    int firstRow[3] = {0, 0, 0};
    bool noData[3] = {true, true, true};
    // Rows outside the sheet hold no marker, so the scan covers the sheet's rows.
    for (int row = 1; row < cell.GetRows(0); ++row) {
        const QString marker = r.str(1, row).trimmed();
        for (int k = 0; k < 3; ++k) {
            const KindRule &kind = rules.kinds[k];
            if (marker != QLatin1String(kind.marker)) continue;
            if (firstRow[k] == 0) firstRow[k] = row;
            const QString n = QString::number(row - firstRow[k] + 1);
            if (r.num(kind.certBox, row) == 1 && r.blank(kind.certNumber, row))   // F
                errors << u8(kind.label) + n + u8(kind.certSuffix);
            if (isBlankRow(r, row, kind)) continue;
            noData[k] = false;
            if (!isComplete(r, row, kind)) errors << u8(kind.label) + n + u8(kind.incompleteSuffix);
        }
    }
    if (noData[0] && noData[1] && noData[2]) errors << u8(rules.noData);
}

}  // namespace

void T_check_15_49::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkRegister(cell, sheet, errors, landRules());
}
void T_check_15_49::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets,
                                   QStringList &titles) {
    appendCatalogueSheets(QStringLiteral("15"), QStringLiteral("49"), sheets, titles);
}

void T_Check_12_48::PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) {
    checkRegister(cell, sheet, errors, houseRules());
}
void T_Check_12_48::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets,
                                   QStringList &titles) {
    appendCatalogueSheets(QStringLiteral("12"), QStringLiteral("48"), sheets, titles);
}

namespace {
const LevyClassRegistrar<T_check_15_49> reg1549("15", "49");
const LevyClassRegistrar<T_Check_12_48> reg1248("12", "48");
}  // namespace

}  // namespace qx::business
