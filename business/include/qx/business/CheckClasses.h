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

// Financial statements (tax kind "C").
class T_check_C_44 : public common::TCellControl {  // monthly enterprise statements
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_C_45 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_C_46 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_C_47 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_C_50 : public common::TCellControl {  // annual enterprise statements
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_C_70 : public common::TCellControl {  // financial-enterprise statements
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_C_71 : public common::TCellControl {  // financial-enterprise annual statements
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};

// Corporate income tax (tax kind "51").
class T_check_51_13 : public common::TCellControl {  // annual settlement with its schedules
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_51_14 : public common::TCellControl {  // annual settlement, assessed collection
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_51_34 : public common::TCellControl {  // withholding report
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_51_35 : public common::TCellControl {  // annual related-party transactions report
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_51_37 : public common::TCellControl {  // prepayment, type A
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_51_38 : public common::TCellControl {  // prepayment, type B
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_51_61 : public common::TCellControl {  // liquidation
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};

// Land and house registers.
class T_check_15_49 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_Check_12_48 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};

// Investors in sole proprietorships and partnerships (tax kind "05").
class T_check_05_5 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_05_6 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_05_7 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_05_8 : public common::TCellControl {  // no rules
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_05_9 : public common::TCellControl {  // no rules
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_05_41 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};
class T_check_05_23 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};

// Business tax levied on the difference: deduction detail.
class T_Check_02_66 : public common::TCellControl {
public:
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override;
    void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                        QStringList &titles) override;
};

}  // namespace qx::business
