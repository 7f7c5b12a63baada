#include "sheet/InvoiceListSheet.h"

#include "qx/cell/Value.h"
#include "qx/cellview/TCell.h"
#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/ui/Dialogs.h"

namespace qx::invoice::sheet {

using common::TInvoiceCommonClass;

void openTemplate(Tfm_InvoiceMakeOutParent &form) {
    form.Tfm_InvoiceMakeOutParent::PsetFormInit();
    form.CellFileName = TInvoiceCommonClass::GetCellFileName(form.ModelType);
    form.PsetListValue();
    form.PcellInit();
}

void loadStoredInvoice(Tfm_InvoiceMakeOutParent &form, int operationType, int saveMode) {
    openTemplate(form);
    form.Cell_BB->CalculateAll();
    form.OperationType = operationType;
    form.SaveMode = saveMode;
}

QString text(Tfm_InvoiceMakeOutParent &form, At at) {
    return form.Cell_BB->GetCellString(at.col, at.row, 0).trimmed();
}

void drawCode(Tfm_InvoiceMakeOutParent &form, const CodeCells &c) {
    cell::SheetOps &cell = *form.Cell_BB;
    auto raw = [&](At at) { return cell.GetCellString(at.col, at.row, 0); };
    const QString amount = c.numericAmount ? cell::formatGeneral(cell.GetCellDouble(c.amount.col, c.amount.row, 0))
                                           : raw(c.amount);
    try {
        form.DimCodeText = TInvoiceCommonClass::Encode2DCode(raw(c.code), raw(c.number), raw(c.date), amount,
                                                             raw(c.payerId), raw(c.payeeId), raw(c.payerName),
                                                             raw(c.payeeName));
    } catch (const common::ConvertError &) {
        // caught: nothing was loaded: the empty form stays without a code.
        form.DimCodeText.clear();
        return;
    }
    if (!form.DimCodeText.isEmpty()) sayWhenNoCode(TInvoiceCommonClass::create2DCode(form.DimCodeText, cell));
}

QString positionMapName(const QString &file) {
    return file.left(qMax<qsizetype>(0, file.size() - 4)) + QStringLiteral(".xml");
}

void sayWhenNoCode(bool drawn) {
    if (!drawn) ui::dialogs().warn(QStringLiteral("发票二维码生成失败！"));
}

}  // namespace qx::invoice::sheet
