// The members of the four shared layouts of the issue form (_RMB, _WB, HY_RMB, HY_WB) and the
// per-template members that hand their work to them.
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "issue/IssueStore.h"
#include "sheet/InvoiceListSheet.h"
#include "qx/invoice/ExtData.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cell/Value.h"
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/CellDict.h"
#include "qx/invoice/InvoiceCheck.h"
#include "qx/invoice/InvoiceSave.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

constexpr int kLayoutSheet = 0;

// Where the fields of a shared layout stand: the payee block starts on row `base` (payee, bank,
// payment type and invoicing point, tax office, memo and operator on the rows below it).
struct Geometry {
    int base;
    bool foreign;
    int freight;    // row of the freight block, 0 without one
    int amountRow;  // the invoice amount in column 11
};

Geometry geometryOf(int layout) {
    switch (layout) {
    case 1: return {20, true, 0, 19};    // _WB
    case 2: return {20, false, 18, 17};  // HY_RMB
    case 3: return {22, true, 20, 19};   // HY_WB
    default: return {18, false, 0, 17};  // _RMB
    }
}

}  // namespace

// The layout members run the shared work of their layout; the ordinary templates hand every
// operation to the member of their layout. Templates 009, 013 and 014 have members of their own
// (InvoiceOwnTemplates.cpp), as have the named-position templates 021 and 022
// (InvoiceNamedTemplates.cpp).
// BEGIN written names: layout members
// Written by qx_invoice_names (invoice/tools/written_names.cpp) from the template numbers of the stub layout table and
// the families of the issue form. Do not edit these lines: change the tables, then run build/tools/qx_invoice_names
// <source folder>.

// SetCellRecord
void Tfm_InvoiceMakeOutParent::SetCellRecord_RMB(const QString &fileCode) {
    setCellRecordLayout(Layout::Rmb, fileCode);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_WB(const QString &fileCode) { setCellRecordLayout(Layout::Wb, fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecordHY_RMB(const QString &fileCode) {
    setCellRecordLayout(Layout::HyRmb, fileCode);
}
void Tfm_InvoiceMakeOutParent::SetCellRecordHY_WB(const QString &fileCode) {
    setCellRecordLayout(Layout::HyWb, fileCode);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_001(const QString &fileCode) { SetCellRecord_RMB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_002(const QString &fileCode) { SetCellRecord_WB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_003(const QString &fileCode) { SetCellRecordHY_RMB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_004(const QString &fileCode) { SetCellRecordHY_WB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_005(const QString &fileCode) { SetCellRecord_RMB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_006(const QString &fileCode) { SetCellRecord_WB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_007(const QString &fileCode) { SetCellRecordHY_RMB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_008(const QString &fileCode) { SetCellRecordHY_WB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_010(const QString &fileCode) { SetCellRecord_WB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_011(const QString &fileCode) { SetCellRecordHY_RMB(fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_012(const QString &fileCode) { SetCellRecordHY_WB(fileCode); }

// PcellInit
void Tfm_InvoiceMakeOutParent::PcellInit_RMB() { pcellInitLayout(Layout::Rmb); }
void Tfm_InvoiceMakeOutParent::PcellInit_WB() { pcellInitLayout(Layout::Wb); }
void Tfm_InvoiceMakeOutParent::PcellInitHY_RMB() { pcellInitLayout(Layout::HyRmb); }
void Tfm_InvoiceMakeOutParent::PcellInitHY_WB() { pcellInitLayout(Layout::HyWb); }
void Tfm_InvoiceMakeOutParent::PcellInit_001() { PcellInit_RMB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_002() { PcellInit_WB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_003() { PcellInitHY_RMB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_004() { PcellInitHY_WB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_005() { PcellInit_RMB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_006() { PcellInit_WB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_007() { PcellInitHY_RMB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_008() { PcellInitHY_WB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_010() { PcellInit_WB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_011() { PcellInitHY_RMB(); }
void Tfm_InvoiceMakeOutParent::PcellInit_012() { PcellInitHY_WB(); }

// PSetValue
void Tfm_InvoiceMakeOutParent::PSetValue_RMB(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                             common::TCN_UPINVOICEINFO_REPITEM *) {
    pSetValueLayout(Layout::Rmb);
}
void Tfm_InvoiceMakeOutParent::PSetValue_WB(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                            common::TCN_UPINVOICEINFO_REPITEM *) {
    pSetValueLayout(Layout::Wb);
}
void Tfm_InvoiceMakeOutParent::PSetValueHY_RMB(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                               common::TCN_UPINVOICEINFO_REPITEM *) {
    pSetValueLayout(Layout::HyRmb);
}
void Tfm_InvoiceMakeOutParent::PSetValueHY_WB(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                              common::TCN_UPINVOICEINFO_REPITEM *) {
    pSetValueLayout(Layout::HyWb);
}
void Tfm_InvoiceMakeOutParent::PSetValue_001(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValue_RMB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_002(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValue_WB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_003(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValueHY_RMB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_004(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValueHY_WB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_005(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValue_RMB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_006(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValue_WB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_007(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValueHY_RMB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_008(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValueHY_WB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_010(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValue_WB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_011(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValueHY_RMB(info, item, repItem);
}
void Tfm_InvoiceMakeOutParent::PSetValue_012(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                             common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    PSetValueHY_WB(info, item, repItem);
}

// SetCellRecord_KPSJ
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_RMB(const QString &recordKey) {
    setCellRecordKpsjLayout(Layout::Rmb, recordKey);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_WB(const QString &recordKey) {
    setCellRecordKpsjLayout(Layout::Wb, recordKey);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJHY_RMB(const QString &recordKey) {
    setCellRecordKpsjLayout(Layout::HyRmb, recordKey);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJHY_WB(const QString &recordKey) {
    setCellRecordKpsjLayout(Layout::HyWb, recordKey);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_001(const QString &recordKey) { SetCellRecord_KPSJ_RMB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_002(const QString &recordKey) { SetCellRecord_KPSJ_WB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_003(const QString &recordKey) { SetCellRecord_KPSJHY_RMB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_004(const QString &recordKey) { SetCellRecord_KPSJHY_WB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_005(const QString &recordKey) { SetCellRecord_KPSJ_RMB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_006(const QString &recordKey) { SetCellRecord_KPSJ_WB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_007(const QString &recordKey) { SetCellRecord_KPSJHY_RMB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_008(const QString &recordKey) { SetCellRecord_KPSJHY_WB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_010(const QString &recordKey) { SetCellRecord_KPSJ_WB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_011(const QString &recordKey) { SetCellRecord_KPSJHY_RMB(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_012(const QString &recordKey) { SetCellRecord_KPSJHY_WB(recordKey); }

// clearCell
void Tfm_InvoiceMakeOutParent::clearCell_RMB() { clearCellLayout(Layout::Rmb); }
void Tfm_InvoiceMakeOutParent::clearCell_WB() { clearCellLayout(Layout::Wb); }
void Tfm_InvoiceMakeOutParent::clearCellHY_RMB() { clearCellLayout(Layout::HyRmb); }
void Tfm_InvoiceMakeOutParent::clearCellHY_WB() { clearCellLayout(Layout::HyWb); }
void Tfm_InvoiceMakeOutParent::clearCell_001() { clearCell_RMB(); }
void Tfm_InvoiceMakeOutParent::clearCell_002() { clearCell_WB(); }
void Tfm_InvoiceMakeOutParent::clearCell_003() { clearCellHY_RMB(); }
void Tfm_InvoiceMakeOutParent::clearCell_004() { clearCellHY_WB(); }
void Tfm_InvoiceMakeOutParent::clearCell_005() { clearCell_RMB(); }
void Tfm_InvoiceMakeOutParent::clearCell_006() { clearCell_WB(); }
void Tfm_InvoiceMakeOutParent::clearCell_007() { clearCellHY_RMB(); }
void Tfm_InvoiceMakeOutParent::clearCell_008() { clearCellHY_WB(); }
void Tfm_InvoiceMakeOutParent::clearCell_010() { clearCell_WB(); }
void Tfm_InvoiceMakeOutParent::clearCell_011() { clearCellHY_RMB(); }
void Tfm_InvoiceMakeOutParent::clearCell_012() { clearCellHY_WB(); }

// SetCellLimitForText
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_RMB() { limitsLayout(Layout::Rmb); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_WB() { limitsLayout(Layout::Wb); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForTextHY_RMB() { limitsLayout(Layout::HyRmb); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForTextHY_WB() { limitsLayout(Layout::HyWb); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_001() { SetCellLimitForText_RMB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_002() { SetCellLimitForText_WB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_003() { SetCellLimitForTextHY_RMB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_004() { SetCellLimitForTextHY_WB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_005() { SetCellLimitForText_RMB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_006() { SetCellLimitForText_WB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_007() { SetCellLimitForTextHY_RMB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_008() { SetCellLimitForTextHY_WB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_010() { SetCellLimitForText_WB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_011() { SetCellLimitForTextHY_RMB(); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_012() { SetCellLimitForTextHY_WB(); }

// DropCellChange
void Tfm_InvoiceMakeOutParent::DropCellChange_RMB(int col, int row) { dropCellChangeLayout(Layout::Rmb, col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_WB(int col, int row) { dropCellChangeLayout(Layout::Wb, col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChangeHY_RMB(int col, int row) { dropCellChangeLayout(Layout::HyRmb, col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChangeHY_WB(int col, int row) { dropCellChangeLayout(Layout::HyWb, col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_001(int col, int row) { DropCellChange_RMB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_002(int col, int row) { DropCellChange_WB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_003(int col, int row) { DropCellChangeHY_RMB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_004(int col, int row) { DropCellChangeHY_WB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_005(int col, int row) { DropCellChange_RMB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_006(int col, int row) { DropCellChange_WB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_007(int col, int row) { DropCellChangeHY_RMB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_008(int col, int row) { DropCellChangeHY_WB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_010(int col, int row) { DropCellChange_WB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_011(int col, int row) { DropCellChangeHY_RMB(col, row); }
void Tfm_InvoiceMakeOutParent::DropCellChange_012(int col, int row) { DropCellChangeHY_WB(col, row); }
// END written names: layout members

// ---------------------------------------------------------------- layout members

void Tfm_InvoiceMakeOutParent::pcellInitLayout(Layout layout) {
    const Geometry g = geometryOf(int(layout));
    if (!InvoiceTrans->CurInUseSellList.empty()) {
        const common::TTInvoiceRec &lot = InvoiceTrans->CurInUseSellList.front();
        KindCode = lot.ZBI_INVOICECODE;
        Cell_BB->SetCellString(4, 7, kLayoutSheet, lot.ZIC_INVOICECODE);
        Cell_BB->SetCellString(4, 8, kLayoutSheet, lot.CNSL_CURRENTINVOICECODE);
        SourceStartNum = lot.CNSL_CURRENTINVOICECODE;
    }
    Cell_BB->SetCellDateTime(3, 6, kLayoutSheet, TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    Cell_BB->SetCellString(4, g.base, kLayoutSheet, InvoiceTrans->RTP_NAME);
    Cell_BB->SetCellString(11, g.base, kLayoutSheet, InvoiceTrans->RTP_IDENTIFYID);
    if (UserRight) {
        Cell_BB->SetCellString(14, g.base + 4, kLayoutSheet, UserRight->USERID);
        Cell_BB->SetCellString(11, g.base + 4, kLayoutSheet, UserRight->USERNAME);
    }
    Cell_BB->SetCellString(4, g.base + 3, kLayoutSheet, InvoiceTrans->BTO_NAME);
    Cell_BB->SetCellString(11, g.base + 3, kLayoutSheet, InvoiceTrans->BTO_ID);
    Cell_BB->SetCellString(11, g.base + 2, kLayoutSheet, InvoiceTrans->INVOICE_DOTNAME);
    db::Connection &conn = InvoiceTrans->Connection();
    Cell_BB->SetDroplistCell(7, 6, kLayoutSheet,
                             TInvoiceCommonClass::GetAllHYFL(KindCode, QString::number(TInvoiceCommonClass::GetIsHD(ModelType)), conn),
                             4);
    if (g.foreign) Cell_BB->SetDroplistCell(11, 18, kLayoutSheet, TInvoiceCommonClass::GetAllMCT_NAME(conn), 4);
    Cell_BB->SetDroplistCell(4, g.base + 2, kLayoutSheet, TInvoiceCommonClass::GetAllPayTypeStr(), 4);
    // Each name and the cell of its code: trade class, currency, payment type, item classes.
    Cell_BB->SetDropCodeCell(7, 6, kLayoutSheet, 14, 6);
    if (g.foreign) Cell_BB->SetDropCodeCell(11, 18, kLayoutSheet, 14, 18);
    Cell_BB->SetDropCodeCell(4, g.base + 2, kLayoutSheet, 14, g.base + 2);
    for (int r = 11; r <= 15; ++r) Cell_BB->SetDropCodeCell(2, r, kLayoutSheet, 14, r);
}

void Tfm_InvoiceMakeOutParent::pSetValueLayout(Layout layout) {
    const Geometry g = geometryOf(int(layout));
    const QString date = Cell_BB->GetCellString(3, 6, kLayoutSheet);
    const QString payerId = Cell_BB->GetCellString(11, 9, kLayoutSheet);
    const QString payeeId = Cell_BB->GetCellString(11, g.base, kLayoutSheet);
    const QString payerName = Cell_BB->GetCellString(4, 9, kLayoutSheet);
    const QString payeeName = Cell_BB->GetCellString(4, g.base, kLayoutSheet);
    const QString number = Cell_BB->GetCellString(4, 8, kLayoutSheet);
    const QString code = Cell_BB->GetCellString(4, 7, kLayoutSheet);
    const QString amount = cell::formatGeneral(Cell_BB->GetCellDouble(11, g.amountRow, kLayoutSheet));
    DimCodeText = TInvoiceCommonClass::Encode2DCode(code, number, date, amount, payerId, payeeId, payerName, payeeName);
    sheet::sayWhenNoCode(TInvoiceCommonClass::create2DCode(DimCodeText, *Cell_BB));
    if (g.foreign) {
        // The rate becomes the currency's remembered rate at once; a failure is said and the
        // invoice goes on with the rate typed.
        TInvoiceCommonClass::SetHLByMCT_Id(Cell_BB->GetCellString(14, 18, kLayoutSheet),
                                           Cell_BB->GetCellDouble(4, 18, kLayoutSheet), InvoiceTrans->Connection());
    }
}

void Tfm_InvoiceMakeOutParent::setCellRecordLayout(Layout layout, const QString &fileCode) {
    const Geometry g = geometryOf(int(layout));
    db::Connection &conn = InvoiceTrans->Connection();
    // An invoice that cannot be read raises db::Error: its opener says so and shows no part of it.
    db::Query q = IssueStore(conn).invoice(fileCode);
    if (q.eof()) return;
    auto text = [&](const char *column) { return q.text(QString::fromLatin1(column)); };
    Cell_BB->SetCellString(2, 2, kLayoutSheet, text("ZIC_INVOICECODE"));
    Cell_BB->SetCellString(4, 7, kLayoutSheet, text("ZIC_INVOICECODE"));
    Cell_BB->SetCellString(3, 2, kLayoutSheet, text("CUL_STARTNUM"));
    Cell_BB->SetCellString(4, 8, kLayoutSheet, text("CUL_STARTNUM"));
    SourceStartNum = text("CUL_STARTNUM");
    SourceInvoiceDate = text("CUL_INVOICEDATE");
    Cell_BB->SetCellDateTime(3, 6, kLayoutSheet, stampText(text("CUL_INVOICEDATE")));
    Cell_BB->SetCellString(14, 6, kLayoutSheet, text("CUL_TID"));
    Cell_BB->SetCellString(7, 6, kLayoutSheet, TInvoiceCommonClass::GetZhCUL_TID(text("CUL_TID"), conn));
    Cell_BB->SetCellString(4, 9, kLayoutSheet, text("CUL_PAYNAME"));
    Cell_BB->SetCellString(11, 9, kLayoutSheet, text("CUL_PAYCODE"));
    if (g.foreign) {
        Cell_BB->SetCellString(14, 18, kLayoutSheet, text("CUL_MONEYTYPE"));
        Cell_BB->SetCellString(11, 18, kLayoutSheet, TInvoiceCommonClass::GetMCT_NAME(text("CUL_MONEYTYPE"), conn));
        Cell_BB->SetCellDouble(4, 18, kLayoutSheet, q.number(QStringLiteral("CUL_EXCHANGERATE")));
    }
    if (g.freight) {
        const int r = g.freight;
        Cell_BB->SetCellString(5, r, kLayoutSheet, text("CUL_FREIGHTBATCH"));
        const QDateTime arrival = TInvoiceCommonClass::StrToDateTimeX(text("CUL_ARRIVELEAVEDATE"));
        if (arrival.isValid())
            Cell_BB->SetCellDateTime(9, r, kLayoutSheet, arrival.toString(QStringLiteral("yyyy-MM-dd")));
        Cell_BB->SetCellString(12, r, kLayoutSheet, text("CUL_BILLNO"));
        Cell_BB->SetCellString(3, r + 1, kLayoutSheet, text("CUL_STARTADDRESS"));
        Cell_BB->SetCellString(8, r + 1, kLayoutSheet, text("CUL_UNLOADADDRESS"));
        Cell_BB->SetCellString(12, r + 1, kLayoutSheet, text("CUL_TARGETADDRESS"));
    }
    Cell_BB->SetCellString(4, g.base, kLayoutSheet, text("CUL_RECVNAME"));
    Cell_BB->SetCellString(11, g.base, kLayoutSheet, text("CUL_RECVCODE"));
    Cell_BB->SetCellString(4, g.base + 1, kLayoutSheet, text("CUL_PAYBANK"));
    Cell_BB->SetCellString(11, g.base + 1, kLayoutSheet, text("CUL_PAYACCOUNT"));
    Cell_BB->SetCellString(14, g.base + 2, kLayoutSheet, text("CUL_PAYTYPE"));
    Cell_BB->SetCellString(4, g.base + 2, kLayoutSheet, TInvoiceCommonClass::GetPayTypeName(text("CUL_PAYTYPE")));
    Cell_BB->SetCellString(11, g.base + 2, kLayoutSheet, InvoiceTrans->INVOICE_DOTNAME);
    Cell_BB->SetCellString(4, g.base + 4, kLayoutSheet, text("CUL_MEMO"));
    Cell_BB->SetCellString(11, g.base + 4, kLayoutSheet, text("CUL_INVOICEUSERNAME"));
    Cell_BB->SetCellString(14, g.base + 4, kLayoutSheet, text("CUL_INVOICEUSER"));
    Cell_BB->SetCellString(4, g.base + 3, kLayoutSheet, InvoiceTrans->BTO_NAME);
    Cell_BB->SetCellString(11, g.base + 3, kLayoutSheet, InvoiceTrans->BTO_ID);
    SourceUnlockDate = TInvoiceCommonClass::StrToDateTimeX(text("CUL_CURRENTUNLOCKDATE"));

    const QString priceColumn = g.foreign ? QStringLiteral("CULS_PRICEFORG") : QStringLiteral("CULS_PRICE");
    auto money = [](const QVariant &v) { return common::Currency::fromVariant(v).toDouble(); };
    // The block holds five rows; rows beyond it are not written over the totals below it.
    db::Query items = IssueStore(conn).items(fileCode);
    for (int row = 11; !items.eof() && row <= 15; items.next(), ++row) {
        const QString itemCode = items.text(QStringLiteral("IT_CODE"));
        Cell_BB->SetCellString(14, row, kLayoutSheet, itemCode);
        Cell_BB->SetCellString(2, row, kLayoutSheet, TInvoiceCommonClass::GetZhIT_CODE(itemCode, conn));
        Cell_BB->SetCellString(4, row, kLayoutSheet, items.text(QStringLiteral("CULS_FOOTITEM")));
        Cell_BB->SetCellString(5, row, kLayoutSheet, items.text(QStringLiteral("CULS_UNIT")));
        Cell_BB->SetCellDouble(6, row, kLayoutSheet, money(items.value(priceColumn)));
        Cell_BB->SetCellDouble(7, row, kLayoutSheet, items.number(QStringLiteral("CULS_NUM")));
    }
    db::Query reps = IssueStore(conn).repItems(fileCode);
    for (int row = 11; !reps.eof() && row <= 15; reps.next(), ++row) {
        Cell_BB->SetCellString(9, row, kLayoutSheet, reps.text(QStringLiteral("CULS_REPITEM")));
        Cell_BB->SetCellString(10, row, kLayoutSheet, reps.text(QStringLiteral("CULS_UNIT")));
        Cell_BB->SetCellDouble(11, row, kLayoutSheet, money(reps.value(priceColumn)));
        Cell_BB->SetCellDouble(12, row, kLayoutSheet, reps.number(QStringLiteral("CULS_NUM")));
    }
}

void Tfm_InvoiceMakeOutParent::setCellRecordKpsjLayout(Layout layout, const QString &recordKey) {
    const Geometry g = geometryOf(int(layout));
    db::Connection &conn = InvoiceTrans->Connection();
    auto money = [](const QVariant &v) { return common::Currency::fromVariant(v).toDouble(); };
    // A record that cannot be read raises db::Error: its opener says so and shows no part of it.
    {
        db::Query q = std::move(*ExtDataStore(conn).record(recordKey));
        if (q.eof()) return;
        auto text = [&](const char *column) { return q.text(QString::fromLatin1(column)); };
        Cell_BB->SetCellDateTime(3, 6, kLayoutSheet, TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        Cell_BB->SetCellString(4, 9, kLayoutSheet, text("CIMI_PAYNAME"));
        Cell_BB->SetCellString(11, 9, kLayoutSheet, text("CIMI_PAYCODE"));
        Cell_BB->SetCellString(4, g.base + 4, kLayoutSheet, text("CIMI_MEMO"));
        if (g.foreign) {
            Cell_BB->SetCellDouble(4, 18, kLayoutSheet, money(q.value(QStringLiteral("CIMI_EXCHANGERATE"))));
            const QString currency = text("CIMI_MONEYTYPE").trimmed();
            if (!currency.isEmpty()) {
                Cell_BB->SetCellString(14, 18, kLayoutSheet, currency);
                Cell_BB->SetCellString(11, 18, kLayoutSheet, TInvoiceCommonClass::GetMCT_NAME(currency, conn));
            }
        }
        if (g.freight) {
            const int r = g.freight;
            Cell_BB->SetCellString(5, r, kLayoutSheet, text("CIMI_FREIGHTBATCH"));
            const QString arrival = text("CIMI_ARRIVELEAVEDATE").trimmed();
            if (!arrival.isEmpty()) {
                const QDateTime d = TInvoiceCommonClass::StrToDateTimeX(arrival);
                if (d.isValid()) Cell_BB->SetCellDateTime(9, r, kLayoutSheet, d.toString(QStringLiteral("yyyy-MM-dd")));
            }
            Cell_BB->SetCellString(12, r, kLayoutSheet, text("CIMI_BILLNO"));
            Cell_BB->SetCellString(3, r + 1, kLayoutSheet, text("CIMI_STARTADDRESS"));
            Cell_BB->SetCellString(8, r + 1, kLayoutSheet, text("CIMI_UNLOADADDRESS"));
            Cell_BB->SetCellString(12, r + 1, kLayoutSheet, text("CIMI_TARGETADDRESS"));
        }
        Cell_BB->SetCellString(4, g.base + 1, kLayoutSheet, text("CIMI_PAYBANK"));
        Cell_BB->SetCellString(11, g.base + 1, kLayoutSheet, text("CIMI_PAYACCOUNT"));
        const QString payType = text("CIMI_PAYTYPE").trimmed();
        if (!payType.isEmpty()) {
            Cell_BB->SetCellString(14, g.base + 2, kLayoutSheet, payType);
            Cell_BB->SetCellString(4, g.base + 2, kLayoutSheet, TInvoiceCommonClass::GetPayTypeName(payType));
        }
        // The block holds five rows; rows beyond it are not written over the totals below it.
        db::Query items = std::move(*ExtDataStore(conn).items(recordKey));
        for (int row = 11; !items.eof() && row <= 15; items.next(), ++row) {
            Cell_BB->SetCellString(4, row, kLayoutSheet, items.text(QStringLiteral("CIMII_FOOTITEM")));
            Cell_BB->SetCellString(5, row, kLayoutSheet, items.text(QStringLiteral("CIMII_UNIT")));
            Cell_BB->SetCellDouble(6, row, kLayoutSheet, money(items.value(QStringLiteral("CIMII_PRICE"))));
            Cell_BB->SetCellDouble(7, row, kLayoutSheet, items.number(QStringLiteral("CIMII_NUM")));
        }
        db::Query reps = std::move(*ExtDataStore(conn).repItems(recordKey));
        for (int row = 11; !reps.eof() && row <= 15; reps.next(), ++row) {
            Cell_BB->SetCellString(9, row, kLayoutSheet, reps.text(QStringLiteral("CIMIR_REPITEM")));
            Cell_BB->SetCellString(10, row, kLayoutSheet, reps.text(QStringLiteral("CIMIR_UNIT")));
            Cell_BB->SetCellDouble(11, row, kLayoutSheet, money(reps.value(QStringLiteral("CIMIR_PRICE"))));
            Cell_BB->SetCellDouble(12, row, kLayoutSheet, reps.number(QStringLiteral("CIMIR_NUM")));
        }
    }
}

void Tfm_InvoiceMakeOutParent::clearCellLayout(Layout layout) {
    const Geometry g = geometryOf(int(layout));
    clearCell_GLOB();
    if (g.foreign) {
        Cell_BB->SetCellString(4, 18, kLayoutSheet, QString());
        // The currency's id goes with its name: an emptied name kept beside the last invoice's id
        // would issue the next one in that currency.
        Cell_BB->SetCellString(11, 18, kLayoutSheet, QString());
        Cell_BB->SetCellString(14, 18, kLayoutSheet, QString());
    }
    if (g.freight) {
        const int r = g.freight;
        Cell_BB->SetCellString(5, r, kLayoutSheet, QString());
        Cell_BB->ClearArea(9, r, 9, r, kLayoutSheet, 1);
        Cell_BB->SetCellString(12, r, kLayoutSheet, QString());
        Cell_BB->SetCellString(3, r + 1, kLayoutSheet, QString());
        Cell_BB->SetCellString(8, r + 1, kLayoutSheet, QString());
        Cell_BB->SetCellString(12, r + 1, kLayoutSheet, QString());
    }
    Cell_BB->SetCellString(4, g.base + 1, kLayoutSheet, QString());
    Cell_BB->SetCellString(11, g.base + 1, kLayoutSheet, QString());
    Cell_BB->SetCellString(4, g.base + 2, kLayoutSheet, QString());
    Cell_BB->SetCellString(14, g.base + 2, kLayoutSheet, QString());
    Cell_BB->SetCellString(4, g.base + 4, kLayoutSheet, QString());
}

void Tfm_InvoiceMakeOutParent::limitsLayout(Layout layout) {
    const Geometry g = geometryOf(int(layout));
    SetCellLimitForText_GLOB();
    if (g.freight) {
        const int r = g.freight;
        Cell_BB->SetCellLimitText(5, r, kLayoutSheet, 100);
        Cell_BB->SetCellLimitText(12, r, kLayoutSheet, 100);
        Cell_BB->SetCellLimitText(3, r + 1, kLayoutSheet, 255);
        Cell_BB->SetCellLimitText(8, r + 1, kLayoutSheet, 255);
        Cell_BB->SetCellLimitText(12, r + 1, kLayoutSheet, 100);
    }
    Cell_BB->SetCellLimitText(4, g.base + 1, kLayoutSheet, 255);
    Cell_BB->SetCellLimitText(11, g.base + 1, kLayoutSheet, 100);
    Cell_BB->SetCellLimitText(4, g.base + 4, kLayoutSheet, 255);
}

void Tfm_InvoiceMakeOutParent::dropCellChangeLayout(Layout layout, int col, int row) {
    const Geometry g = geometryOf(int(layout));
    DropCellChange_GLOB(col, row);
    if (col == 4 && row == g.base + 2) {
        Cell_BB->SetCellString(14, row, kLayoutSheet, TInvoiceCommonClass::GetPayTypeIdByName(trimmedCell(*Cell_BB, col, row)));
    } else if (g.foreign && col == 11 && row == 18) {
        db::Connection &conn = InvoiceTrans->Connection();
        const QString id = TInvoiceCommonClass::GetMCT_ID(trimmedCell(*Cell_BB, 11, 18), conn);
        Cell_BB->SetCellString(14, 18, kLayoutSheet, id);
        Cell_BB->SetCellDouble(4, 18, kLayoutSheet, TInvoiceCommonClass::GetHLByMCT_Id(id, conn));
    }
}

QString Tfm_InvoiceMakeOutParent::addInvoiceDotLayout(Layout layout) {
    const int row = geometryOf(int(layout)).base + 4;
    const QString memo = Cell_BB->GetCellString(4, row, kLayoutSheet);
    Cell_BB->SetCellString(4, row, kLayoutSheet, InvoiceTrans->INVOICE_DOTNAME + QLatin1Char(':') + memo);
    return memo;
}

void Tfm_InvoiceMakeOutParent::setInvoiceDotLayout(Layout layout, const QString &memo) {
    Cell_BB->SetCellString(4, geometryOf(int(layout)).base + 4, kLayoutSheet, memo);
}

QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT_RMB() { return addInvoiceDotLayout(Layout::Rmb); }
QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT_WB() { return addInvoiceDotLayout(Layout::Wb); }
QString Tfm_InvoiceMakeOutParent::AddInvoiceDOTHY_RMB() { return addInvoiceDotLayout(Layout::HyRmb); }
QString Tfm_InvoiceMakeOutParent::AddInvoiceDOTHY_WB() { return addInvoiceDotLayout(Layout::HyWb); }
void Tfm_InvoiceMakeOutParent::SetInvoiceDOT_RMB(const QString &m) { setInvoiceDotLayout(Layout::Rmb, m); }
void Tfm_InvoiceMakeOutParent::SetInvoiceDOT_WB(const QString &m) { setInvoiceDotLayout(Layout::Wb, m); }
void Tfm_InvoiceMakeOutParent::SetInvoiceDOTHY_RMB(const QString &m) { setInvoiceDotLayout(Layout::HyRmb, m); }
void Tfm_InvoiceMakeOutParent::SetInvoiceDOTHY_WB(const QString &m) { setInvoiceDotLayout(Layout::HyWb, m); }

QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT() {
    switch (templateNumber()) {
    case 1: case 5: return AddInvoiceDOT_RMB();
    case 2: case 6: case 10: return AddInvoiceDOT_WB();
    case 3: case 7: case 11: return AddInvoiceDOTHY_RMB();
    case 4: case 8: case 12: return AddInvoiceDOTHY_WB();
    case 9: return AddInvoiceDOT_009();
    case 13: return AddInvoiceDOT_013();
    case 14: return AddInvoiceDOT_014();
    case 21: return AddInvoiceDOT_021();
    case 22: return AddInvoiceDOT_022();
    default: return {};
    }
}

void Tfm_InvoiceMakeOutParent::SetInvoiceDOT(const QString &memo) {
    switch (templateNumber()) {
    case 1: case 5: SetInvoiceDOT_RMB(memo); break;
    case 2: case 6: case 10: SetInvoiceDOT_WB(memo); break;
    case 3: case 7: case 11: SetInvoiceDOTHY_RMB(memo); break;
    case 4: case 8: case 12: SetInvoiceDOTHY_WB(memo); break;
    case 9: SetInvoiceDOT_009(memo); break;
    case 13: SetInvoiceDOT_013(memo); break;
    case 14: SetInvoiceDOT_014(memo); break;
    case 21: SetInvoiceDOT_021(memo); break;
    case 22: SetInvoiceDOT_022(memo); break;
    default: break;
    }
}

}  // namespace qx::invoice
