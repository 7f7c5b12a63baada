#pragma once
// The check-rule classes of the returns and financial statements, one per (tax kind, report
// type). Each registers itself with T_BtkLevyFactory under its key when the library loads, so the
// check runner (TCheckCell) finds it; code that knows its return may also create one directly.
//
// Every class overrides the two operations of common::TCellControl:
//   PSetCheckTitle  appends (never clears) the sheets to check, as decimal text, and their titles;
//   PcheckSheetNew  clears the message list, then appends one plain message per failed rule of the
//                   sheet, in rule order (an empty list: the sheet passed).
// A rule that has to convert a date and cannot raises common::ConvertError, which ends the run.
//
// The enterprise-income-tax rules of 51/13, 51/14, 51/34 and 51/35 also serve the older check
// path of TCellControl::fCheckCell: the library installs them there when it loads.
#include "qx/common/CheckDialogs.h"

#include <QString>
#include <QStringList>

namespace qx::business {

#define QX_CHECK_RULE_CLASS(Name)                                                                            \
    class Name : public common::TCellControl {                                                               \
    public:                                                                                                  \
        void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;                 \
        void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets, \
                            QStringList &titles) override;                                                   \
    }

// Financial statements (tax kind "C").
QX_CHECK_RULE_CLASS(T_check_C_44);   // monthly enterprise statements
QX_CHECK_RULE_CLASS(T_check_C_45);
QX_CHECK_RULE_CLASS(T_check_C_46);
QX_CHECK_RULE_CLASS(T_check_C_47);
QX_CHECK_RULE_CLASS(T_check_C_50);   // annual enterprise statements
QX_CHECK_RULE_CLASS(T_check_C_70);   // financial-enterprise statements
QX_CHECK_RULE_CLASS(T_check_C_71);   // financial-enterprise annual statements

// Corporate income tax (tax kind "51").
QX_CHECK_RULE_CLASS(T_check_51_13);  // annual settlement with its schedules
QX_CHECK_RULE_CLASS(T_check_51_14);  // annual settlement, assessed collection
QX_CHECK_RULE_CLASS(T_check_51_34);  // withholding report
QX_CHECK_RULE_CLASS(T_check_51_35);  // annual related-party transactions report
QX_CHECK_RULE_CLASS(T_check_51_37);  // prepayment, type A
QX_CHECK_RULE_CLASS(T_check_51_38);  // prepayment, type B
QX_CHECK_RULE_CLASS(T_check_51_61);  // liquidation

// Land and house registers.
QX_CHECK_RULE_CLASS(T_check_15_49);
QX_CHECK_RULE_CLASS(T_Check_12_48);

// Investors in sole proprietorships and partnerships (tax kind "05").
QX_CHECK_RULE_CLASS(T_check_05_5);
QX_CHECK_RULE_CLASS(T_check_05_6);
QX_CHECK_RULE_CLASS(T_check_05_7);
QX_CHECK_RULE_CLASS(T_check_05_8);   // no rules
QX_CHECK_RULE_CLASS(T_check_05_9);   // no rules
QX_CHECK_RULE_CLASS(T_check_05_41);
QX_CHECK_RULE_CLASS(T_check_05_23);

// Business tax levied on the difference: deduction detail.
QX_CHECK_RULE_CLASS(T_Check_02_66);

#undef QX_CHECK_RULE_CLASS

}  // namespace qx::business
