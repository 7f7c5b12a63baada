// The members of the three templates addressed by column and row whose sheets follow none of the
// shared layouts: 009 (the roll invoice), 013 (an invoice issued for another payee, with tax
// cells) and 014 (a rental invoice with the lessee).
#include "qx/Gbk.h"
#include "qx/cell/Value.h"
#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/InvoiceCheck.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "issue/IssueStore.h"
#include "sheet/InvoiceListSheet.h"
#include "qx/invoice/ExtData.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/ui/Dialogs.h"

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

constexpr int kSheet = 0;

// Where the cells of a template stand.
struct Own {
    int codeCol, codeRow, numberCol, numberRow;
    int dateCol, dateRow;
    int tradeCol, tradeRow, tradeCodeCol;    // trade class name and its code cell (same row)
    int payerCol, payerRow, payerIdCol, payerIdRow;
    int issuerCol, issuerRow, issuerIdCol, issuerIdRow;  // the issuing taxpayer
    int firstItemRow, codeColumn;            // item block rows first..first+4; hidden code column
    int amountCol, amountRow;                // the invoice amount
    int payTypeRow, payTypeCol;              // payment type name; its id in codeColumn
    int memoCol, memoRow;
    int pointCol, pointRow;
    int operatorCol, operatorRow, operatorIdCol, operatorIdRow;
    int officeRow;                           // tax office name (4,r) and id (11,r); 0: none
    int bankRow;                             // bank (4,r) and account (11,r); 0: none
};

Own own(int n) {
    switch (n) {
    case 9: return {3, 24, 3, 25, 3, 9, 7, 9, 9, 4, 7, 5, 8, 3, 21, 5, 22, 11, 9, 4, 17, 20, 3, 3, 19, 6, 23, 3, 23, 9, 23, 0, 0};
    case 13: return {4, 7, 4, 8, 3, 6, 7, 6, 14, 4, 9, 11, 9, 4, 21, 11, 21, 13, 14, 11, 18, 23, 4, 4, 25, 11, 23, 11, 25, 14, 25, 24, 22};
    default: return {4, 7, 4, 8, 3, 6, 7, 6, 14, 4, 9, 11, 9, 4, 19, 11, 19, 13, 14, 11, 18, 21, 4, 4, 24, 11, 21, 11, 23, 14, 23, 22, 20};
    }
}


double money(const QVariant &v) { return common::Currency::fromVariant(v).toDouble(); }

// The invoicing point put before the memo of template n; the memo as it was.
QString addPointToMemo(Tfm_InvoiceMakeOutParent &form, int n) {
    const Own o = own(n);
    const QString memo = form.Cell_BB->GetCellString(o.memoCol, o.memoRow, kSheet);
    form.Cell_BB->SetCellString(o.memoCol, o.memoRow, kSheet,
                                form.InvoiceTrans->INVOICE_DOTNAME + QLatin1Char(':') + memo);
    return memo;
}

void setMemo(Tfm_InvoiceMakeOutParent &form, int n, const QString &memo) {
    const Own o = own(n);
    form.Cell_BB->SetCellString(o.memoCol, o.memoRow, kSheet, memo);
}

}  // namespace

// ---------------------------------------------------------------- the families

// BEGIN written names: own members
// Written by qx_invoice_names (invoice/tools/written_names.cpp) from the template numbers of the stub layout table and
// the families of the issue form. Do not edit these lines: change the tables, then run build/tools/qx_invoice_names
// <source folder>.

// 009
void Tfm_InvoiceMakeOutParent::SetCellRecord_009(const QString &fileCode) { setCellRecordOwn(9, fileCode); }
void Tfm_InvoiceMakeOutParent::PcellInit_009() { pcellInitOwn(9); }
void Tfm_InvoiceMakeOutParent::PSetValue_009(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                             common::TCN_UPINVOICEINFO_REPITEM *) {
    pSetValueOwn(9);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_009(const QString &recordKey) { setCellRecordKpsjOwn(9, recordKey); }
void Tfm_InvoiceMakeOutParent::clearCell_009() { clearCellOwn(9); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_009() { limitsOwn(9); }
void Tfm_InvoiceMakeOutParent::DropCellChange_009(int col, int row) { dropCellChangeOwn(9, col, row); }
QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT_009() { return addPointToMemo(*this, 9); }
void Tfm_InvoiceMakeOutParent::SetInvoiceDOT_009(const QString &memo) { setMemo(*this, 9, memo); }

// 013
void Tfm_InvoiceMakeOutParent::SetCellRecord_013(const QString &fileCode) { setCellRecordOwn(13, fileCode); }
void Tfm_InvoiceMakeOutParent::PcellInit_013() { pcellInitOwn(13); }
void Tfm_InvoiceMakeOutParent::PSetValue_013(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                             common::TCN_UPINVOICEINFO_REPITEM *) {
    pSetValueOwn(13);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_013(const QString &recordKey) { setCellRecordKpsjOwn(13, recordKey); }
void Tfm_InvoiceMakeOutParent::clearCell_013() { clearCellOwn(13); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_013() { limitsOwn(13); }
void Tfm_InvoiceMakeOutParent::DropCellChange_013(int col, int row) { dropCellChangeOwn(13, col, row); }
QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT_013() { return addPointToMemo(*this, 13); }
void Tfm_InvoiceMakeOutParent::SetInvoiceDOT_013(const QString &memo) { setMemo(*this, 13, memo); }

// 014
void Tfm_InvoiceMakeOutParent::SetCellRecord_014(const QString &fileCode) { setCellRecordOwn(14, fileCode); }
void Tfm_InvoiceMakeOutParent::PcellInit_014() { pcellInitOwn(14); }
void Tfm_InvoiceMakeOutParent::PSetValue_014(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                             common::TCN_UPINVOICEINFO_REPITEM *) {
    pSetValueOwn(14);
}
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_014(const QString &recordKey) { setCellRecordKpsjOwn(14, recordKey); }
void Tfm_InvoiceMakeOutParent::clearCell_014() { clearCellOwn(14); }
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_014() { limitsOwn(14); }
void Tfm_InvoiceMakeOutParent::DropCellChange_014(int col, int row) { dropCellChangeOwn(14, col, row); }
QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT_014() { return addPointToMemo(*this, 14); }
void Tfm_InvoiceMakeOutParent::SetInvoiceDOT_014(const QString &memo) { setMemo(*this, 14, memo); }
// END written names: own members

// ---------------------------------------------------------------- a new invoice

void Tfm_InvoiceMakeOutParent::pcellInitOwn(int n) {
    const Own o = own(n);
    if (!InvoiceTrans->CurInUseSellList.empty()) {
        const common::TTInvoiceRec &lot = InvoiceTrans->CurInUseSellList.front();
        KindCode = lot.ZBI_INVOICECODE;
        Cell_BB->SetCellString(o.codeCol, o.codeRow, kSheet, lot.ZIC_INVOICECODE);
        Cell_BB->SetCellString(o.numberCol, o.numberRow, kSheet, lot.CNSL_CURRENTINVOICECODE);
        SourceStartNum = lot.CNSL_CURRENTINVOICECODE;
    }
    Cell_BB->SetCellDateTime(o.dateCol, o.dateRow, kSheet, nowStampText());
    Cell_BB->SetCellString(o.issuerCol, o.issuerRow, kSheet, InvoiceTrans->RTP_NAME);
    Cell_BB->SetCellString(o.issuerIdCol, o.issuerIdRow, kSheet, InvoiceTrans->RTP_IDENTIFYID);
    if (UserRight) {
        Cell_BB->SetCellString(o.operatorIdCol, o.operatorIdRow, kSheet, UserRight->USERID);
        Cell_BB->SetCellString(o.operatorCol, o.operatorRow, kSheet, UserRight->USERNAME);
    }
    if (o.officeRow) {
        Cell_BB->SetCellString(4, o.officeRow, kSheet, InvoiceTrans->BTO_NAME);
        Cell_BB->SetCellString(11, o.officeRow, kSheet, InvoiceTrans->BTO_ID);
    }
    Cell_BB->SetCellString(o.pointCol, o.pointRow, kSheet, InvoiceTrans->INVOICE_DOTNAME);
    db::Connection &conn = InvoiceTrans->Connection();
    Cell_BB->SetDroplistCell(
        o.tradeCol, o.tradeRow, kSheet,
        TInvoiceCommonClass::GetAllHYFL(KindCode, QString::number(TInvoiceCommonClass::GetIsHD(ModelType)), conn), 4);
    Cell_BB->SetDroplistCell(o.payTypeCol, o.payTypeRow, kSheet, TInvoiceCommonClass::GetAllPayTypeStr(), 4);
    // Each name and the cell of its code: trade class, payment type, item classes.
    Cell_BB->SetDropCodeCell(o.tradeCol, o.tradeRow, kSheet, o.tradeCodeCol, o.tradeRow);
    Cell_BB->SetDropCodeCell(o.payTypeCol, o.payTypeRow, kSheet, o.codeColumn, o.payTypeRow);
    for (int r = o.firstItemRow; r < o.firstItemRow + 5; ++r) Cell_BB->SetDropCodeCell(2, r, kSheet, o.codeColumn, r);
}

// ---------------------------------------------------------------- a stored invoice

void Tfm_InvoiceMakeOutParent::setCellRecordOwn(int n, const QString &fileCode) {
    const Own o = own(n);
    db::Connection &conn = InvoiceTrans->Connection();
    // An invoice that cannot be read raises db::Error: its opener says so and shows no part of it.
    db::Query q = IssueStore(conn).invoice(fileCode);
    if (q.eof()) return;
    auto text = [&](const char *column) { return q.text(QString::fromLatin1(column)); };
    auto put = [&](int col, int row, const QString &v) { Cell_BB->SetCellString(col, row, kSheet, v); };
    put(2, 2, text("ZIC_INVOICECODE"));
    put(o.codeCol, o.codeRow, text("ZIC_INVOICECODE"));
    put(3, 2, text("CUL_STARTNUM"));
    put(o.numberCol, o.numberRow, text("CUL_STARTNUM"));
    SourceStartNum = text("CUL_STARTNUM");
    SourceInvoiceDate = text("CUL_INVOICEDATE");
    Cell_BB->SetCellDateTime(o.dateCol, o.dateRow, kSheet, stampText(text("CUL_INVOICEDATE")));
    put(o.tradeCodeCol, o.tradeRow, text("CUL_TID"));
    put(o.tradeCol, o.tradeRow, TInvoiceCommonClass::GetZhCUL_TID(text("CUL_TID"), conn));
    put(o.payerCol, o.payerRow, text("CUL_PAYNAME"));
    put(o.payerIdCol, o.payerIdRow, text("CUL_PAYCODE"));
    put(o.memoCol, o.memoRow, text("CUL_MEMO"));
    put(o.codeColumn, o.payTypeRow, text("CUL_PAYTYPE"));
    put(o.payTypeCol, o.payTypeRow, TInvoiceCommonClass::GetPayTypeName(text("CUL_PAYTYPE")));
    put(o.operatorCol, o.operatorRow, text("CUL_INVOICEUSERNAME"));
    put(o.operatorIdCol, o.operatorIdRow, text("CUL_INVOICEUSER"));
    if (n == 9) {
        put(3, 21, text("CUL_RECVNAME"));
        put(5, 22, text("CUL_RECVCODE"));
        put(6, 23, InvoiceTrans->INVOICE_DOTNAME);
    } else {
        put(4, 11, text("CUL_HOUSEADDR"));
        put(4, o.bankRow, text("CUL_PAYBANK"));
        put(11, o.bankRow, text("CUL_PAYACCOUNT"));
        put(4, o.officeRow, InvoiceTrans->BTO_NAME);
        put(11, o.officeRow, InvoiceTrans->BTO_ID);
    }
    if (n == 13) {
        put(4, 10, text("CUL_RECVNAME"));
        put(11, 10, text("CUL_RECVCODE"));
        Cell_BB->SetCellDouble(11, 19, kSheet, money(q.value(QStringLiteral("CUL_TAXTOTAL"))));
        put(4, 20, text("CUL_TAXID"));
        Cell_BB->SetCellDouble(11, 20, kSheet, q.number(QStringLiteral("CUL_TAXBIT")));
        put(4, 21, text("CUL_REPRTPNAME"));
        put(11, 21, text("CUL_REPRTPCODE"));
    } else if (n == 14) {
        put(4, 10, text("CUL_REPRTPNAME"));
        put(11, 10, text("CUL_REPRTPCODE"));
        put(4, 19, text("CUL_RECVNAME"));
        put(11, 19, text("CUL_RECVCODE"));
        put(4, 23, text("CUL_REPRTPTYPE"));
    }
    SourceUnlockDate = TInvoiceCommonClass::StrToDateTimeX(text("CUL_CURRENTUNLOCKDATE"));

    // The block holds five rows; rows beyond it are not written over the cells below it.
    db::Query items = IssueStore(conn).items(fileCode);
    for (int row = o.firstItemRow; !items.eof() && row < o.firstItemRow + 5; items.next(), ++row) {
        const QString itemCode = items.text(QStringLiteral("IT_CODE"));
        put(o.codeColumn, row, itemCode);
        put(2, row, TInvoiceCommonClass::GetZhIT_CODE(itemCode, conn));
        if (n == 9) {
            put(3, row, items.text(QStringLiteral("CULS_FOOTITEM")));
            put(5, row, items.text(QStringLiteral("CULS_UNIT")));
            Cell_BB->SetCellDouble(6, row, kSheet, money(items.value(QStringLiteral("CULS_PRICE"))));
            Cell_BB->SetCellDouble(7, row, kSheet, items.number(QStringLiteral("CULS_NUM")));
        } else {
            put(5, row, items.text(QStringLiteral("CULS_FOOTITEM")));
            put(8, row, items.text(QStringLiteral("CULS_PAYLIMIT")));
            put(9, row, items.text(QStringLiteral("CULS_RECVTIME")));
            Cell_BB->SetCellDouble(11, row, kSheet, money(items.value(QStringLiteral("CULS_FOOTSUMRMB"))));
        }
    }
}

// ---------------------------------------------------------------- the two-dimensional code

void Tfm_InvoiceMakeOutParent::pSetValueOwn(int n) {
    const Own o = own(n);
    auto text = [&](int col, int row) { return Cell_BB->GetCellString(col, row, kSheet); };
    DimCodeText = TInvoiceCommonClass::Encode2DCode(
        text(o.codeCol, o.codeRow), text(o.numberCol, o.numberRow), text(o.dateCol, o.dateRow),
        cell::formatGeneral(Cell_BB->GetCellDouble(o.amountCol, o.amountRow, kSheet)),
        text(o.payerIdCol, o.payerIdRow), text(o.issuerIdCol, o.issuerIdRow), text(o.payerCol, o.payerRow),
        text(o.issuerCol, o.issuerRow));
    sheet::sayWhenNoCode(TInvoiceCommonClass::create2DCode(DimCodeText, *Cell_BB));
}

// ---------------------------------------------------------------- an external invoice data record

void Tfm_InvoiceMakeOutParent::setCellRecordKpsjOwn(int n, const QString &recordKey) {
    const Own o = own(n);
    db::Connection &conn = InvoiceTrans->Connection();
    // An invoice that cannot be read raises db::Error: its opener says so and shows no part of it.
    db::Query q = std::move(*ExtDataStore(conn).record(recordKey));
    if (q.eof()) return;
    auto text = [&](const char *column) { return q.text(QString::fromLatin1(column)); };
    auto put = [&](int col, int row, const QString &v) { Cell_BB->SetCellString(col, row, kSheet, v); };
    Cell_BB->SetCellDateTime(o.dateCol, o.dateRow, kSheet, nowStampText());
    put(o.payerCol, o.payerRow, text("CIMI_PAYNAME"));
    put(o.payerIdCol, o.payerIdRow, text("CIMI_PAYCODE"));
    put(o.memoCol, o.memoRow, text("CIMI_MEMO"));
    const QString payType = text("CIMI_PAYTYPE").trimmed();
    if (n == 9) {
        if (!payType.isEmpty()) {
            put(9, 20, payType);
            put(3, 20, TInvoiceCommonClass::GetPayTypeName(payType));
        }
    } else {
        put(4, o.bankRow, text("CIMI_PAYBANK"));
        put(11, o.bankRow, text("CIMI_PAYACCOUNT"));
        put(o.payTypeCol, o.payTypeRow, TInvoiceCommonClass::GetPayTypeName(text("CIMI_PAYTYPE")));
        put(o.codeColumn, o.payTypeRow, text("CIMI_PAYTYPE"));
        put(4, 11, text("CIMI_HOUSEADDR"));
    }
    if (n == 13) {
        Cell_BB->SetCellDouble(11, 19, kSheet, q.number(QStringLiteral("CIMI_TAXTOTAL")));
        Cell_BB->SetCellDouble(11, 20, kSheet, q.number(QStringLiteral("CIMI_TAXBIT")));
        put(4, 20, text("CIMI_TAXID"));
        put(4, 10, text("CIMI_RECVNAME"));
        put(11, 10, text("CIMI_RECVCODE"));
    } else if (n == 14) {
        put(4, 10, text("CIMI_REPRTPNAME"));
        put(11, 10, text("CIMI_REPRTPCODE"));
        put(4, 23, text("CIMI_REPRTPTYPE"));
    }
    db::Query items = std::move(*ExtDataStore(conn).items(recordKey));
    for (int row = o.firstItemRow; !items.eof() && row < o.firstItemRow + 5; items.next(), ++row) {
        if (n == 9) {
            put(3, row, items.text(QStringLiteral("CIMII_FOOTITEM")));
            put(5, row, items.text(QStringLiteral("CIMII_UNIT")));
            Cell_BB->SetCellDouble(6, row, kSheet, money(items.value(QStringLiteral("CIMII_PRICE"))));
            Cell_BB->SetCellDouble(7, row, kSheet, items.number(QStringLiteral("CIMII_NUM")));
        } else {
            put(5, row, items.text(QStringLiteral("CIMII_FOOTITEM")));
            put(8, row, items.text(QStringLiteral("CIMII_PAYLIMIT")));
            put(9, row, items.text(QStringLiteral("CIMII_RECVTIME")));
            Cell_BB->SetCellDouble(11, row, kSheet, money(items.value(QStringLiteral("CIMII_FOOTSUMRMB"))));
        }
    }
}

// ---------------------------------------------------------------- emptying, limits, choices

void Tfm_InvoiceMakeOutParent::clearCellOwn(int n) {
    const Own o = own(n);
    auto empty = [&](int col, int row) { Cell_BB->SetCellString(col, row, kSheet, QString()); };
    // The whole item block is emptied: rows left from the last invoice would be issued again.
    const int first = o.firstItemRow;
    if (n == 9) {
        for (int r = first; r < first + 5; ++r)
            for (int col : {2, 9, 3, 5, 6, 7}) empty(col, r);
        empty(4, 7);
        empty(5, 8);
        empty(3, 20);
        empty(9, 20);
        empty(3, 19);
        return;  // the picture stays until the next code replaces it
    }
    for (int r = first; r < first + 5; ++r)
        for (int col : {2, 14, 5, 8, 9, 11}) empty(col, r);
    empty(4, 9);
    empty(11, 9);
    empty(4, 10);
    empty(11, 10);
    empty(4, 11);
    if (n == 13) {
        empty(11, 19);
        empty(4, 20);
        empty(11, 20);
    }
    empty(4, o.bankRow);
    empty(11, o.bankRow);
    empty(o.payTypeCol, o.payTypeRow);
    empty(14, o.payTypeRow);
    if (n == 14) empty(4, 23);
    empty(o.memoCol, o.memoRow);
    Cell_BB->SetCellImage(9, 7, kSheet, -1, 1, 2, 2);
}

void Tfm_InvoiceMakeOutParent::limitsOwn(int n) {
    struct Limit {
        int col, row, length;
    };
    std::vector<Limit> limits;
    if (n == 9)
        limits = {{3, 24, 12}, {3, 25, 8}, {4, 7, 255}, {5, 8, 22}, {3, 11, 255}, {5, 11, 100}, {3, 19, 255}};
    else if (n == 13)
        limits = {{4, 7, 12},  {4, 8, 8},    {4, 9, 255},  {11, 9, 22},  {4, 10, 255}, {11, 10, 22}, {4, 11, 255},
                  {5, 13, 255}, {8, 13, 255}, {9, 13, 255}, {4, 20, 100}, {4, 22, 255}, {11, 22, 100}, {4, 25, 255}};
    else
        limits = {{4, 7, 12},  {4, 8, 8},    {4, 9, 255},  {11, 9, 22},  {4, 10, 255},  {11, 10, 22}, {4, 11, 255},
                  {5, 13, 255}, {8, 13, 255}, {9, 13, 255}, {4, 20, 255}, {11, 20, 100}, {4, 23, 255}, {4, 24, 255}};
    for (const Limit &l : limits) Cell_BB->SetCellLimitText(l.col, l.row, kSheet, l.length);
}

void Tfm_InvoiceMakeOutParent::dropCellChangeOwn(int n, int col, int row) {
    const Own o = own(n);
    db::Connection &conn = InvoiceTrans->Connection();
    auto trimmedAt = [&](int c, int r) { return trimmedCell(*Cell_BB, c, r); };
    if (col == o.tradeCol && row == o.tradeRow) {
        const QString trade = trimmedAt(col, row);
        Cell_BB->SetCellString(o.tradeCodeCol, o.tradeRow, kSheet, TInvoiceCommonClass::GetCUL_TID(trade, conn));
        const QString items = TInvoiceCommonClass::GetAllXMFL(
            KindCode, QString::number(TInvoiceCommonClass::GetIsHD(ModelType)), trade, conn);
        // The item classes of another trade go, their codes with them.
        for (int r = o.firstItemRow; r < o.firstItemRow + 5; ++r) {
            Cell_BB->SetCellString(2, r, kSheet, QString());
            Cell_BB->SetCellString(o.codeColumn, r, kSheet, QString());
            Cell_BB->SetDroplistCell(2, r, kSheet, QString(), 4);
            if (!items.isEmpty()) Cell_BB->SetDroplistCell(2, r, kSheet, items, 4);
        }
    } else if (col == 2 && row >= o.firstItemRow && row < o.firstItemRow + 5) {
        Cell_BB->SetCellString(o.codeColumn, row, kSheet, TInvoiceCommonClass::GetIT_CODE(trimmedAt(col, row), conn));
    } else if (col == o.payTypeCol && row == o.payTypeRow) {
        Cell_BB->SetCellString(o.codeColumn, row, kSheet, TInvoiceCommonClass::GetPayTypeIdByName(trimmedAt(col, row)));
    }
}

// ---------------------------------------------------------------- leaving checks

void Tfm_InvoiceMakeOutParent::checkLeftId(int col, int row, int &approve, const QString &fullWidth,
                                           const QString &tooShort) {
    const QString id = Cell_BB->GetCellString(col, row, kSheet).trimmed();
    QString message;
    if (!fullWidth.isEmpty() && TInvoiceCommonClass::isHasSignQJZF(id)) message = fullWidth;
    else if (!id.isEmpty() && gbk::byteLength(id) < 15) message = tooShort;   // bytes, as the bureau counts
    if (message.isEmpty()) return;
    ui::dialogs().warn(message);
    Cell_BB->SetCellString(col, row, kSheet, QString());
    approve = 0;
}

void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_009(QObject *, int oc, int orow, int, int, int &approve) {
    if (oc == 5 && orow == 8)
        checkLeftId(5, 8, approve, QStringLiteral("付款方纳税人识别号不能含有全角字!"),
                    QStringLiteral("付款方纳税人识别号应该是15位以上！"));
}

void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_013(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
    if (oc == 11 && orow == 10)
        checkLeftId(11, 10, approve, QString(), QStringLiteral("收款方纳税人识别号应该是15位以上！"));
}

void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_014(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
    if (oc == 11 && orow == 10)
        checkLeftId(11, 10, approve, QStringLiteral("承租方纳税人识别号不能含有全角字!"),
                    QStringLiteral("承租方纳税人识别号应该是15位以上！"));
}

}  // namespace qx::invoice
