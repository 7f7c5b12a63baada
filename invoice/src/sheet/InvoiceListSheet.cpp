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
    // No invoice was loaded (its record is gone): the empty form stays without a code.
    if (raw(c.code).trimmed().isEmpty() && raw(c.number).trimmed().isEmpty()) {
        form.DimCodeText.clear();
        return;
    }
    // A stored invoice whose date is no date is said, never shown without its date and code. The
    // cell keeps no text that is no date: the date is named as the invoice stores it.
    const QString date = raw(c.date);
    if (!TInvoiceCommonClass::StrToDateTimeX(date.trimmed()).isValid())
        throw common::ConvertError(
            QStringLiteral("发票的开票日期【%1】不是有效日期").arg(form.SourceInvoiceDate.trimmed()));
    form.DimCodeText = TInvoiceCommonClass::Encode2DCode(raw(c.code), raw(c.number), date, amount, raw(c.payerId),
                                                         raw(c.payeeId), raw(c.payerName), raw(c.payeeName));
    if (!form.DimCodeText.isEmpty()) sayWhenNoCode(TInvoiceCommonClass::create2DCode(form.DimCodeText, cell));
}

QString positionMapName(const QString &file) {
    return file.left(qMax<qsizetype>(0, file.size() - 4)) + QStringLiteral(".xml");
}

void sayWhenNoCode(bool drawn) {
    if (!drawn) ui::dialogs().warn(QStringLiteral("发票二维码生成失败！"));
}

}  // namespace qx::invoice::sheet
