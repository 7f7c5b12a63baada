#pragma once
// The enterprise-income-tax rules shared by the check-rule classes 51/13, 51/14, 51/34 and 51/35
// and by the older check path of TCellControl::fCheckCell (private to the library). The check
// routines append to `errors` (they never clear it); the title routines append to both lists.
#include <QString>
#include <QStringList>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TTrans;
}

namespace qx::business::eit {

// Annual settlement with schedules: the sheets by settlement type, and the rules of one sheet.
void titles51_13(int citType, QStringList &sheets, QStringList &titles);
void check51_13(cell::SheetOps &cell, const common::TTrans *trans, int sheet, QStringList &errors);

// Annual settlement, assessed collection.
void titles51_14(int citType, QStringList &sheets, QStringList &titles);
void check51_14(cell::SheetOps &cell, const common::TTrans *trans, int sheet, QStringList &errors);

// Withholding report: one sheet, whatever index is given.
void check51_34(cell::SheetOps &cell, QStringList &errors);

// Related-party transactions report: every sheet but the blank template of table eight.
void titles51_35(cell::SheetOps &cell, QStringList &sheets, QStringList &titles);
void check51_35(cell::SheetOps &cell, int sheet, QStringList &errors);

}  // namespace qx::business::eit
