#pragma once
// What the stored-invoice windows (void confirmation, reversal, reprint view) share: the cells a
// template's two-dimensional code is drawn from, and the position map of the named-position
// templates.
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

// Encodes the values of the sheet into form.DimCodeText and draws the code at (9,7). A sheet
// without a readable date (a stored invoice that was not found) gets no code.
void drawCode(Tfm_InvoiceMakeOutParent &form, const CodeCells &cells);

// The position map of a template: its file name with the last four characters replaced by ".xml".
QString positionMapName(const QString &modelType);

// The trimmed text of a cell of sheet 0.
QString text(Tfm_InvoiceMakeOutParent &form, At at);

}  // namespace qx::invoice::sheet
