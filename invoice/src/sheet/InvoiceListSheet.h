#pragma once
// What the stored-invoice windows (void confirmation, reversal, reprint view, hand-written
// invoices) share: the opening of the template with the stored invoice, the cells a template's
// two-dimensional code is drawn from, and the position map of the named-position templates.
#include "qx/invoice/InvoiceMakeOutParent.h"

#include <QString>

namespace qx::invoice::sheet {

struct At {
    int col = 0, row = 0;
};

// The eight values of a two-dimensional code, in the order Encode2DCode takes them. With
// `numericAmount` the amount is the cell's number in the shortest general format, else its text.
struct CodeCells {
    At code, number, date, amount, payerId, payeeId, payerName, payeeName;
    bool numericAmount = false;
};

// Opens the form's template: the base set-up, the template file of ModelType, the list values,
// then PcellInit (which loads what the form shows).
void openTemplate(Tfm_InvoiceMakeOutParent &form);

// Shows a stored invoice: the template opened (PcellInit loads SourceFileCode), the sheet
// recalculated, and the window's operation (OperationType) and save mode set.
void loadStoredInvoice(Tfm_InvoiceMakeOutParent &form, int operationType, int saveMode);

// Encodes the values of the sheet into form.DimCodeText and draws the code at (9,7). A sheet
// without code and number (a stored invoice that was not found) gets no code; a stored invoice
// whose date is no date raises common::ConvertError naming it.
void drawCode(Tfm_InvoiceMakeOutParent &form, const CodeCells &cells);

// The position map of a template file: its name with the last four characters replaced by ".xml".
QString positionMapName(const QString &cellFileName);

// The trimmed text of a cell of sheet 0.
QString text(Tfm_InvoiceMakeOutParent &form, At at);

// Says that the invoice's 2-D code could not be drawn into its sheet, when `drawn` is false: the
// invoice shows (and prints) without it.
void sayWhenNoCode(bool drawn);

}  // namespace qx::invoice::sheet
