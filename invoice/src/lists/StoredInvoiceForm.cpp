/*
 * Provides the shared parts of the forms that act on one stored invoice. Tfm_InvoiceOneRowList
 * reloads its list from the code and number filters, the current unlock date and its fixed lock
 * type, and turns the ticks into a single row index. Tfm_StoredInvoiceForm runs modally and closes
 * with mrOk or mrCancel. Tfm_StoredInvoiceView loads the stored record for one template kind by
 * SourceFileCode, then passes the kind to storedLoaded. drawStoredCode redraws the code cells at
 * the positions used by each template.
 */
#include "qx/invoice/StoredInvoiceForm.h"

#include "sheet/InvoiceListSheet.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/ui/Dialogs.h"

#include <QLineEdit>

#include <memory>

namespace qx::invoice {

// ---------------------------------------------------------------- Tfm_InvoiceOneRowList

Tfm_InvoiceOneRowList::Tfm_InvoiceOneRowList(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                             common::TUserRight *userRight, int lockType)
    : Tfm_InvoiceListParent(owner, invoiceTrans, userRight), lockType_(lockType) {}

void Tfm_InvoiceOneRowList::refresh() {
    // The lock type is fixed at construction, so a void list and a reprint list sharing this class
    // differ only in the rows they load.
    RefreshList(edt_ZIC_INVOICECODE->text(), edt_CCI_INVOICENO->text(), currentUnlockDate(), lockType_);
}

void Tfm_InvoiceOneRowList::QRY_CLICK() {
    Tfm_InvoiceListParent::QRY_CLICK();
    refresh();
}

// Adds nothing to the base handler.
void Tfm_InvoiceOneRowList::YWTM_CLICK() { Tfm_InvoiceListParent::YWTM_CLICK(); }

void Tfm_InvoiceOneRowList::SetAddCase() {
    Tfm_InvoiceListParent::SetAddCase();
    // The base case is built first, then extended with the hand-written case for the value false.
    AddHandWrittenCase(false);
}

// Any cell edit goes to keepSingleTick with the edited row; the column is ignored.
void Tfm_InvoiceOneRowList::tgBBCellEdit(int, int row) { keepSingleTick(row); }

// The verb is spliced into the "please select" warning, so each caller names its own action.
int Tfm_InvoiceOneRowList::oneTickedRow(const QString &verb) {
    const QList<int> ticked = tickedRows();
    if (ticked.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("请选择您要") + verb + QStringLiteral("的发票！"));
        return -1;
    }
    if (ticked.size() > 1) {
        ui::dialogs().warn(QStringLiteral("只能同时选择一条！"));
        return -1;
    }
    // Exactly one row is ticked here; the caller receives its index. Every other outcome returns
    // -1 after a warning.
    return ticked.front();
}

// ---------------------------------------------------------------- Tfm_StoredInvoiceForm

int Tfm_StoredInvoiceForm::ShowModal() {
    // The keepsNoInput registration is made only when takesInput() is false.
    if (!takesInput())
        ui::keepsNoInput(this, "a step over an invoice already stored: it ends with its result, nothing typed is kept");
    // Returns the modal result left in ModalResult when the form closes.
    return ExecModalForm(this, &ModalResult);
}

void Tfm_StoredInvoiceForm::PsetListValue() { Tfm_InvoiceMakeOutParent::PsetListValue(); }

void Tfm_StoredInvoiceForm::btnCloseClick() {
    ModalResult = mrCancel;
    close();
}

void Tfm_StoredInvoiceForm::closeWhenSaved(bool saved) {
    // saveRefused_ records a refused save. A refused save returns at once and keeps the form open.
    saveRefused_ = !saved;
    if (!saved) return;
    // Typed input is cleared before closing, so a successful save closes with mrOk.
    inputCleared();
    ModalResult = mrOk;
    close();
}

// ---------------------------------------------------------------- Tfm_StoredInvoiceView

void Tfm_StoredInvoiceView::PcellInit_RMB() {
    // Each PcellInit loads its record by SourceFileCode first, so storedLoaded always sees a
    // filled sheet.
    SetCellRecord_RMB(SourceFileCode);
    storedLoaded(StoredTemplate::Rmb);
}
void Tfm_StoredInvoiceView::PcellInit_WB() {
    SetCellRecord_WB(SourceFileCode);
    storedLoaded(StoredTemplate::Wb);
}
void Tfm_StoredInvoiceView::PcellInitHY_RMB() {
    SetCellRecordHY_RMB(SourceFileCode);
    storedLoaded(StoredTemplate::HyRmb);
}
void Tfm_StoredInvoiceView::PcellInitHY_WB() {
    SetCellRecordHY_WB(SourceFileCode);
    storedLoaded(StoredTemplate::HyWb);
}
void Tfm_StoredInvoiceView::PcellInit_009() {
    SetCellRecord_009(SourceFileCode);
    storedLoaded(StoredTemplate::T009);
}
void Tfm_StoredInvoiceView::PcellInit_013() {
    SetCellRecord_013(SourceFileCode);
    storedLoaded(StoredTemplate::T013);
}
void Tfm_StoredInvoiceView::PcellInit_014() {
    SetCellRecord_014(SourceFileCode);
    storedLoaded(StoredTemplate::T014);
}
void Tfm_StoredInvoiceView::PcellInit_021() {
    // Templates 021 and 022 build a position map from the cell file name before loading. Assigning
    // the unique_ptr replaces any map built earlier.
    CellPos = std::make_unique<common::TCellPos>(sheet::positionMapName(CellFileName), Cell_BB);
    SetCellRecord_021(SourceFileCode);
    storedLoaded(StoredTemplate::T021);
}
void Tfm_StoredInvoiceView::PcellInit_022() {
    CellPos = std::make_unique<common::TCellPos>(sheet::positionMapName(CellFileName), Cell_BB);
    SetCellRecord_022(SourceFileCode);
    storedLoaded(StoredTemplate::T022);
}

void Tfm_StoredInvoiceView::drawStoredCode(StoredTemplate t, bool amountText) {
    using sheet::At;
    // The layouts: the total in column 11 at `totalRow`, the payee at `payeeRow`.
    auto layout = [&](int totalRow, int payeeRow) {
        // With amountText the amount goes to the fixed cell {5,16}; without it, the amount goes to
        // the total in column 11. The last field passed to drawCode is the inverse of amountText.
        const At amount = amountText ? At{5, 16} : At{11, totalRow};
        // Rmb traced: layout(17, 18) puts the amount at {11,17} and uses {11,18} and {4,18} for
        // the payee cells.
        sheet::drawCode(*this, {{4, 7}, {4, 8}, {3, 6}, amount, {11, 9}, {11, payeeRow}, {4, 9}, {4, payeeRow},
                                !amountText});
    };
    // Templates 013 and 014: the payee at `payeeRow`.
    auto items = [&](int payeeRow) {
        sheet::drawCode(*this, {{4, 7}, {4, 8}, {3, 6}, {11, 18}, {11, 9}, {11, payeeRow}, {4, 9}, {4, payeeRow},
                                !amountText});
    };
    // The 013 and 014 cases always take the amount from {11,18}. The 009 case uses its own fixed
    // cells and false whatever amountText is. The 021 and 022 cases hand the work to PSetValue
    // with null arguments.
    switch (t) {
    case StoredTemplate::Rmb: return layout(17, 18);
    case StoredTemplate::Wb: return layout(19, 20);
    case StoredTemplate::HyRmb: return layout(17, 20);
    case StoredTemplate::HyWb: return layout(19, 22);
    case StoredTemplate::T013: return items(21);
    case StoredTemplate::T014: return items(19);
    case StoredTemplate::T009:
        return sheet::drawCode(*this, {{3, 24}, {3, 25}, {3, 9}, {4, 17}, {5, 8}, {5, 22}, {4, 7}, {3, 21}, false});
    case StoredTemplate::T021: return PSetValue_021(nullptr, nullptr, nullptr);
    case StoredTemplate::T022: return PSetValue_022(nullptr, nullptr, nullptr);
    }
}

}  // namespace qx::invoice
