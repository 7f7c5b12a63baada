#pragma once
// The windows over stored invoices: the lists that act on one ticked invoice, and the forms that
// show a stored invoice (SourceFileCode) in its template: the reprint view, the void confirmation,
// the reversal forms and the forms of a stored hand-written invoice.
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceMakeOutParent.h"

namespace qx::invoice {

// A list of the current batch's machine-issued invoices that acts on one ticked row: the void and
// the reversal list, each of its own lock type.
class Tfm_InvoiceOneRowList : public Tfm_InvoiceListParent {
public:
    // The base's query, then the list of the lock type for the filter's code and number.
    void QRY_CLICK() override;
    void YWTM_CLICK() override;
    // The base's conditions and machine-issued invoices only.
    void SetAddCase() override;
    // At most one row stays ticked.
    void tgBBCellEdit(int col, int row) override;

protected:
    Tfm_InvoiceOneRowList(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
                          int lockType);
    // Lists the invoices of the lock type again.
    void refresh();
    // The one ticked row, or -1 after the warning "请选择您要<verb>的发票！" (none ticked) or
    // "只能同时选择一条！" (more than one).
    int oneTickedRow(const QString &verb);

private:
    const int lockType_;
};

// A window shown modally over a stored invoice: it closes with a result, and "关闭" cancels. The
// list values are the base's.
class Tfm_StoredInvoiceForm : public Tfm_InvoiceMakeOutParent {
public:
    using Tfm_InvoiceMakeOutParent::Tfm_InvoiceMakeOutParent;

    int ModalResult = mrNone;
    // Shows the window modally; the result it closed with.
    int ShowModal();

    void PsetListValue() override;
    // Whether the operator changes the invoice here (its close then asks before the change is
    // dropped); the others show it for one step and keep nothing typed.
    [[nodiscard]] virtual bool takesInput() const { return false; }
    // Closes the window with the result cancelled.
    void btnCloseClick();
    // Ends the window's save: a save that landed closes it with OK; a refused one (its failure
    // said) leaves it open with what it holds, the operator's input still unsaved, so that he
    // can save again or leave it through its close.
    void closeWhenSaved(bool saved);
    // A save is tried here: it counts as refused until closeWhenSaved(true) ends it.
    void saveTried() { saveRefused_ = true; }
    // Whether the last save tried here was refused (its reason or failure said): the window that
    // opened this one stays open then with what the operator chose there.
    [[nodiscard]] bool saveRefused() const { return saveRefused_; }

private:
    bool saveRefused_ = false;
};

// A window whose template members load the stored invoice into the template and then work on it:
// the reprint view and the void confirmation draw its two-dimensional code afresh, the reversal
// confirmation turns it into the reversal invoice.
class Tfm_StoredInvoiceView : public Tfm_StoredInvoiceForm {
public:
    using Tfm_StoredInvoiceForm::Tfm_StoredInvoiceForm;

    void PcellInit_RMB() override;
    void PcellInit_WB() override;
    void PcellInitHY_RMB() override;
    void PcellInitHY_WB() override;
    void PcellInit_009() override;
    void PcellInit_013() override;
    void PcellInit_014() override;
    // The named-position templates: the position map of the template (CellPos), then the invoice.
    void PcellInit_021() override;
    void PcellInit_022() override;

protected:
    // The templates of the members above.
    enum class StoredTemplate { Rmb, Wb, HyRmb, HyWb, T009, T013, T014, T021, T022 };
    // Works on the stored invoice just loaded into the sheet in template `t`.
    virtual void storedLoaded(StoredTemplate t) = 0;
    // Draws the two-dimensional code of the loaded invoice: from the same cells in both windows but
    // the amount, which with `amountText` is the text of the amount cell (5,16) of the layouts (the
    // reprint view), else the number of the total (the void confirmation). The named-position
    // templates draw it from the named positions.
    void drawStoredCode(StoredTemplate t, bool amountText);
};

}  // namespace qx::invoice
