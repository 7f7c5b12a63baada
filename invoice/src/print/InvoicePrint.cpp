// Printing of an issued invoice: form templates through the sheet on the form printer with the
// template's print offsets; the roll template through the roll layout on a roll receipt printer,
// framed by raw ESC/POS jobs.
#include "qx/cellview/TCell.h"
#include "qx/FileUtil.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "qx/invoice/PrintHint.h"
#include "qx/invoice/RawPrint.h"
#include "qx/ui/Dialogs.h"
#include "qx/ReadBounds.h"

#include <QFile>
#include <QLineEdit>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

const QString kPrinted = QStringLiteral("打印成功！");
const QString kPrinterError = QStringLiteral("打印机未安装或打印错误！");

struct CellMove {
    int fromCol, fromRow, toCol, toRow;
};

// Where the values of the roll sheet go on the roll layout.
std::vector<CellMove> rollLayoutMap() {
    std::vector<CellMove> map = {
        {3, 5, 3, 8},   {3, 6, 3, 9},   {4, 7, 4, 10},  {5, 8, 5, 11},  {3, 9, 3, 12},
        {7, 9, 3, 13},  {4, 17, 4, 20}, {4, 18, 4, 21}, {3, 19, 3, 22}, {3, 20, 3, 23},
        {3, 21, 3, 24}, {5, 22, 5, 25}, {6, 23, 3, 26}, {3, 23, 3, 27},
    };
    // The first three item rows become the three item columns of the roll.
    for (int i = 1; i <= 3; ++i) {
        int toRow = 14;
        for (int col : {2, 3, 5, 6, 7, 8}) map.push_back({col, 10 + i, 2 * i + 1, toRow++});
    }
    return map;
}

}  // namespace

const QString &Tfm_InvoiceMakeOutParent::RollTemplateFile() {
    static const QString name = QStringLiteral("D_InvoiceMakeOut_RMB_JSJD.cll");
    return name;
}

bool Tfm_InvoiceMakeOutParent::isRollTemplate() const { return CellFileName == RollTemplateFile(); }

bool Tfm_InvoiceMakeOutParent::askForPaper() {
    Tfm_PrintHint hint(this);
    hint.edt_CurStartCode->setText(SourceStartNum);
    return hint.exec() == QDialog::Accepted;
}

void Tfm_InvoiceMakeOutParent::printSheetWithOffsets() {
    int left = 0, top = 0;
    // dropped: a template without its stored offsets prints at (0, 0)
    (void)TInvoiceCommonClass::GetPrintProp(left, top, ModelType, InvoiceTrans->Connection());
    Cell_BB->PrintSetMargin(top, left, 9, 19);
    Cell_BB->PrintSetDefaultPrinter();
    Cell_BB->PrintSheet(0, 0);
}

bool Tfm_InvoiceMakeOutParent::printedWithOffsets() {
    try {
        printSheetWithOffsets();
        return true;
    } catch (const db::Error &e) {
        // Offsets that cannot be read print nothing (never at offsets taken for them).
        ui::dialogs().warn(db::withCause(QStringLiteral("读取打印位置失败！"), e), ui::titleSystemMessage());
    } catch (const std::exception &e) {
        ui::dialogs().warn(db::failureText(e, kPrinterError), ui::titleSystemMessage());
    }
    return false;
}

bool Tfm_InvoiceMakeOutParent::PrintInvoice() {
    return isRollTemplate() ? PrintInvoice_JSJD() : PrintInvoice_Common();
}

bool Tfm_InvoiceMakeOutParent::PrintInvoice_Common() {
    if (!askForPaper()) return false;
    Cell_BB->setFocus();
    if (!printedWithOffsets()) return false;
    ui::dialogs().warn(kPrinted, ui::titleSystemMessage());
    return true;
}

bool Tfm_InvoiceMakeOutParent::PrintInvoice_JSJD() { return PrintInvoice_JSJD2(); }

bool Tfm_InvoiceMakeOutParent::PrintInvoice_JSJD2() {
    if (!askForPaper()) return false;
    for (const CellMove &m : rollLayoutMap())
        Celltmp->SetCellString(m.toCol, m.toRow, 0, Cell_BB->GetCellString(m.fromCol, m.fromRow, 0));
    try {
        if (TInvoiceCommonClass::GetSystemSetInfo(InvoiceTrans->Connection(), QStringLiteral("PrintType")) ==
            QLatin1String("TM-U220D"))
            SendRawJob({escpos::LineSpacing16, escpos::Feed3});
        Celltmp->PrintSetDefaultPrinter();
        Celltmp->PrintSheet(0, 0);
        SendRawJob({escpos::ToCutter, escpos::PartialCut});
    } catch (const db::Error &e) {
        // The printer's kind could not be read: nothing was printed.
        ui::dialogs().warn(db::withCause(kPrinterError, e), ui::titleSystemMessage());
        return false;
    } catch (const std::exception &e) {
        ui::dialogs().warn(db::failureText(e, kPrinterError), ui::titleSystemMessage());
        return false;
    }
    ui::dialogs().warn(kPrinted, ui::titleSystemMessage());
    return true;
}

bool Tfm_InvoiceMakeOutParent::PrintInvoice_Hint() {
    return isRollTemplate() ? PrintInvoice_Hint_JSJD() : PrintInvoice_Hint_Common();
}

bool Tfm_InvoiceMakeOutParent::PrintInvoice_Hint_Common() {
    if (!printedWithOffsets()) return false;
    return true;
}

bool Tfm_InvoiceMakeOutParent::PrintInvoice_Hint_JSJD() { return PrintInvoice_JSJD(); }

bool Tfm_InvoiceMakeOutParent::GetDecStrFromImange(const QString &fileName, QString &text) {
    QByteArray bytes;
    if (!readFile(fileName, bounds::Picture, bytes)) return false;
    text.clear();
    for (unsigned char b : bytes) text += QStringLiteral(" %1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return true;
}

}  // namespace qx::invoice
