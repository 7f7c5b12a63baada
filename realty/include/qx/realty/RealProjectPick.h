#pragma once
// What the project picker and the house picker hand back, as values: the issue forms, the stub
// re-entry and the cost declaration receive copies, never references into a picker.
//
// The project picker (Tfm_RealRegMgr3) lists the local projects whose state is '1' to '4'; the
// house picker (Tfm_RealReg_HousesMgr2) lists the houses of one project kept at this invoicing
// point. The mode decides what a pick returns:
//
//   SaleInvoice        modeless; project, then house; the receiver gets project and house
//   LiquidatedDamages  modeless; project alone; the receiver gets the project (house empty)
//   StubReentry        modal; project, then house; pickModal answers mrOk with both filled
//   CostDeclaration    modal; project alone; pickModal answers mrOk with the project filled
#include "qx/common/InvoiceRecords.h"

#include <functional>

class QWidget;

namespace qx::common {
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::realty {

enum class ProjectPickMode { SaleInvoice, LiquidatedDamages, StubReentry, CostDeclaration };

// One pick.
//
// project: the fields the picker copies from the chosen row, RRIR_INDEXID, RRIR_ID, RRIR_NAME,
//   RTP_ID, RTP_NAME, RTP_IDENTIFYID, RRIR_SUBID, RRIR_SUBNAME; the other fields keep the values
//   the pick started with (empty for a modeless pick).
// house: the fields the house picker copies from its row, texts as the list shows them:
//   RRIRH_HOUSEID, RRIRH_LICENSENAME, RRIRH_DOORID, RRIRH_BUILDAREA, RRIRH_USEDAREA,
//   RRIRH_CONTRACTNO, RRIRH_BUYERTYPE (the buyer type's name as shown), RRIRH_BUYERCERTTYPE,
//   RRIRH_BUYERCERTNO, RRIRH_BUYERNAME, RRIRH_TOTALPRICE and RRIRH_UNINVOICEPRICE ("0.00"),
//   RRIRH_CIDCODE. The house's RRIR_ID and RRIR_NAME stay empty: the project carries both.
//   Empty in the LiquidatedDamages and CostDeclaration modes.
struct RealPick {
    common::Rec_R_REALREG project;
    common::Rec_R_REALREG_HOUSES house;
};

// The receiver of a modeless pick (the issue form's SetReturnData). Called once, after which the
// pickers close themselves.
using PickReceiver = std::function<void(const RealPick &)>;

class Tfm_RealRegMgr3;

// Opens the project picker modeless with `owner` as its owner, for SaleInvoice or
// LiquidatedDamages; `receiver` gets the pick. Answers the picker (it frees itself when closed).
Tfm_RealRegMgr3 *openProjectPicker(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                   common::TUserRight *userRight, ProjectPickMode mode, PickReceiver receiver);

// Shows the project picker modally for StubReentry or CostDeclaration. `pick` goes in as the
// caller's buffers and comes back filled on mrOk (1); mrCancel (2) leaves it as it was.
int pickModal(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
              ProjectPickMode mode, RealPick &pick);

}  // namespace qx::realty
