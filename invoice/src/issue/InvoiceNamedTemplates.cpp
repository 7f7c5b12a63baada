// The members of the two templates whose cells are addressed by name through the template's
// position map (cellpos/<template file>.xml): 021, the auction-service invoice, and 022, the
// vehicle and vessel trading-service invoice.
#include "qx/Gbk.h"
#include "qx/cell/Value.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "issue/IssueStore.h"
#include "sheet/InvoiceListSheet.h"
#include "qx/invoice/ExtData.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/ui/Dialogs.h"

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// Converts a cell or query value to a plain double by way of common::Currency::fromVariant, so
// stored amounts and cell amounts go through the same conversion before SetCellDouble.
double money(const QVariant &v) { return common::Currency::fromVariant(v).toDouble(); }

// The three fee names an item row's CULS_FOOTITEM is matched against in setCellRecordNamed; an
// entry's index plus one picks the cell suffix (DW1..DW3 and the like) or the YJ/SXF/ZF prefix.
const char *const kFees[] = {"佣金", "手续费", "杂费"};

}  // namespace

// A map that is always there, even before PcellInit made the template's own: reads answer empty.
common::TCellPos &Tfm_InvoiceMakeOutParent::namedPositions() {
    // The map is built here only while CellPos is null; after that the same map is returned until
    // pcellInitNamed replaces it.
    if (!CellPos) CellPos = std::make_unique<common::TCellPos>(sheet::positionMapName(CellFileName), Cell_BB);
    return *CellPos;
}

bool Tfm_InvoiceMakeOutParent::isAtPosition(const QString &name, int col, int row) {
    int c = 0, r = 0, s = 0;
    // GetPos fills column, row and a third value that is ignored here; the result is true only
    // when the name is in the map and both column and row match, e.g. a name placed at (3,5) gives
    // true for (3,5) and false for (3,6).
    return namedPositions().GetPos(name, c, r, s) && c == col && r == row;
}

// ---------------------------------------------------------------- a new invoice

void Tfm_InvoiceMakeOutParent::pcellInitNamed() {
    // Unlike namedPositions, this always builds a fresh map, so any map made earlier is dropped
    // and cells are addressed through the current CellFileName.
    CellPos = std::make_unique<common::TCellPos>(sheet::positionMapName(CellFileName), Cell_BB);
    common::TCellPos &p = *CellPos;
    // Only the first lot in CurInUseSellList is used; with an empty list the code and start-number
    // cells, KindCode and SourceStartNum keep whatever they held.
    if (!InvoiceTrans->CurInUseSellList.empty()) {
        const common::TTInvoiceRec &lot = InvoiceTrans->CurInUseSellList.front();
        KindCode = lot.ZBI_INVOICECODE;
        p.SetCellString(QStringLiteral("ZICINVOICECODE"), lot.ZIC_INVOICECODE);
        p.SetCellString(QStringLiteral("CULSTARTNUM"), lot.CNSL_CURRENTINVOICECODE);
        SourceStartNum = lot.CNSL_CURRENTINVOICECODE;
    }
    p.SetCellDateTime(QStringLiteral("INVOICEDATE"), nowStampText());
    p.SetCellString(QStringLiteral("RECVNAME"), InvoiceTrans->RTP_NAME);
    p.SetCellString(QStringLiteral("RECVID"), InvoiceTrans->RTP_IDENTIFYID);
    p.SetCellString(QStringLiteral("BTONAME"), InvoiceTrans->BTO_NAME);
    p.SetCellString(QStringLiteral("BTOID"), InvoiceTrans->BTO_ID);
    p.SetCellString(QStringLiteral("DOTNAME"), InvoiceTrans->INVOICE_DOTNAME);
    // Without a UserRight the user cells are left untouched.
    if (UserRight) {
        p.SetCellString(QStringLiteral("USERID"), UserRight->USERID);
        p.SetCellString(QStringLiteral("USERNAME"), UserRight->USERNAME);
    }
    // Only PAYTYPENAME gets a list of choices here; the two SetDropCodeCell calls pair each name
    // cell with the cell that holds its code, which DropCellChange_021/022 fill when a name is
    // chosen.
    p.SetDropListCell(QStringLiteral("PAYTYPENAME"), TInvoiceCommonClass::GetAllPayTypeStr());
    p.SetDropCodeCell(QStringLiteral("PAYTYPENAME"), QStringLiteral("PAYTYPEID"));
    p.SetDropCodeCell(QStringLiteral("PAYERTYPENAME"), QStringLiteral("PAYERTYPE"));
}

// Both templates start a new invoice through the same steps, so the names written there must exist
// in either position map.
void Tfm_InvoiceMakeOutParent::PcellInit_021() { pcellInitNamed(); }
void Tfm_InvoiceMakeOutParent::PcellInit_022() { pcellInitNamed(); }

// ---------------------------------------------------------------- limits and emptying

void Tfm_InvoiceMakeOutParent::SetCellLimitForText_021() {
    common::TCellPos &p = namedPositions();
    // Each name gets its own length limit; 021 limits GOODINFO, while 022 instead limits DW1..DW3
    // and TRAFFICINFO.
    for (const auto &[name, length] : std::initializer_list<std::pair<const char *, int>>{
             {"ZICINVOICECODE", 12}, {"CULSTARTNUM", 8}, {"GOODINFO", 255}, {"BUYERNAME", 255}, {"SELLERNAME", 255},
             {"BUYERIDENTIFYID", 22}, {"SELLERIDENTIFYID", 22}, {"BANKNAME", 255}, {"BANKID", 100}, {"REMARK", 255}})
        p.SetCellLimitText(QString::fromLatin1(name), length);
}

void Tfm_InvoiceMakeOutParent::SetCellLimitForText_022() {
    common::TCellPos &p = namedPositions();
    for (const auto &[name, length] : std::initializer_list<std::pair<const char *, int>>{
             {"ZICINVOICECODE", 12}, {"CULSTARTNUM", 8}, {"DW1", 100}, {"DW2", 100}, {"DW3", 100}, {"TRAFFICINFO", 255},
             {"BUYERNAME", 255}, {"SELLERNAME", 255}, {"BUYERIDENTIFYID", 22}, {"SELLERIDENTIFYID", 22},
             {"BANKNAME", 255}, {"BANKID", 100}, {"REMARK", 255}})
        p.SetCellLimitText(QString::fromLatin1(name), length);
}

void Tfm_InvoiceMakeOutParent::clearCell_021() {
    common::TCellPos &p = namedPositions();
    // Zeroes the two groups of fee cells, suffix 1 and suffix 2, that setCellRecordNamed fills for
    // 021 items by the party code.
    for (const char *name : {"YJ1", "SXF1", "ZF1", "YJ2", "SXF2", "ZF2"}) p.SetCellDouble(QString::fromLatin1(name), 0);
    for (const char *name : {"GOODINFO", "BUYERNAME", "SELLERNAME", "BUYERIDENTIFYID", "SELLERIDENTIFYID", "BANKNAME",
                             "BANKID", "PAYTYPENAME", "PAYTYPEID", "REMARK"})
        p.SetCellString(QString::fromLatin1(name), QString());
    // This call uses fixed arguments rather than a position looked up by name, so it does not
    // follow the position map if the template layout moves.
    Cell_BB->SetCellImage(9, 7, 0, -1, 1, 2, 2);
}

void Tfm_InvoiceMakeOutParent::clearCell_022() {
    common::TCellPos &p = namedPositions();
    // The indexes 1..3 are the same ones setCellRecordNamed derives from kFees for 022 items.
    for (int i = 1; i <= 3; ++i) {
        p.SetCellString(QStringLiteral("DW%1").arg(i), QString());
        p.SetCellDouble(QStringLiteral("DJ%1").arg(i), 0);
        p.SetCellInteger(QStringLiteral("SL%1").arg(i), 0);
        p.SetCellDouble(QStringLiteral("JSJE%1").arg(i), 0);
    }
    p.SetCellDouble(QStringLiteral("DEALJEXX"), 0);
    for (const char *name : {"TRAFFICINFO", "BUYERNAME", "SELLERNAME", "BUYERIDENTIFYID", "SELLERIDENTIFYID",
                             "PAYERTYPE", "PAYERTYPENAME", "BANKNAME", "BANKID", "PAYTYPENAME", "PAYTYPEID", "REMARK"})
        p.SetCellString(QString::fromLatin1(name), QString());
    Cell_BB->SetCellImage(9, 7, 0, -1, 1, 2, 2);
}

// ---------------------------------------------------------------- choices and leaving checks

void Tfm_InvoiceMakeOutParent::DropCellChange_021(int col, int row) {
    // CellPos can be used directly because isAtPosition has just gone through namedPositions,
    // which leaves it non-null; the chosen name is trimmed before its id is looked up.
    if (isAtPosition(QStringLiteral("PAYTYPENAME"), col, row))
        CellPos->SetCellString(QStringLiteral("PAYTYPEID"),
                               TInvoiceCommonClass::GetPayTypeIdByName(Cell_BB->GetCellString(col, row, 0).trimmed()));
}

void Tfm_InvoiceMakeOutParent::DropCellChange_022(int col, int row) {
    // The 022 template first gets the pay-type handling of 021, then the payer-type code is looked
    // up from the dict_payertype dictionary by the chosen name.
    DropCellChange_021(col, row);
    if (isAtPosition(QStringLiteral("PAYERTYPENAME"), col, row))
        CellPos->SetCellString(QStringLiteral("PAYERTYPE"),
                               TInvoiceCommonClass::GetDictByTypeAndName(QStringLiteral("dict_payertype"),
                                                                         Cell_BB->GetCellString(col, row, 0).trimmed()));
}

void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_021(QObject *, int oc, int orow, int, int, int &approve) {
    // oc and orow are the cell being left; the target cell is not looked at.
    if (isAtPosition(QStringLiteral("BUYERIDENTIFYID"), oc, orow)) {
        checkLeftId(oc, orow, approve, QStringLiteral("买方纳税人识别号不能含有全角字!"),
                    QStringLiteral("买方纳税人识别号应该是15位以上！"));
        // Once the buyer check has refused the move, the seller check is not run.
        if (approve == 0) return;
    }
    if (isAtPosition(QStringLiteral("SELLERIDENTIFYID"), oc, orow))
        checkLeftId(oc, orow, approve, QStringLiteral("卖方纳税人识别号不能含有全角字!"),
                    QStringLiteral("卖方纳税人识别号应该是15位以上！"));
}

void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_022(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_021(s, oc, orow, nc, nr, approve);
}

// ---------------------------------------------------------------- the two-dimensional code

void Tfm_InvoiceMakeOutParent::PSetValue_021(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                             common::TCN_UPINVOICEINFO_REPITEM *) {
    common::TCellPos &p = namedPositions();
    // The payer text is the buyer name cut by gbk::left to 20 and the seller name cut to 19,
    // joined by one space.
    const QString payer = gbk::left(p.GetCellString(QStringLiteral("BUYERNAME")), 20) + QLatin1Char(' ') +
                          gbk::left(p.GetCellString(QStringLiteral("SELLERNAME")), 19);
    // For 021 the fifth field is always empty and the payer field is the combined buyer and seller
    // text; the amount comes from JEXJXX formatted by cell::formatGeneral.
    DimCodeText = TInvoiceCommonClass::Encode2DCode(
        p.GetCellString(QStringLiteral("ZICINVOICECODE")), p.GetCellString(QStringLiteral("CULSTARTNUM")),
        p.GetCellString(QStringLiteral("INVOICEDATE")), cell::formatGeneral(p.GetCellDouble(QStringLiteral("JEXJXX"))),
        QString(), p.GetCellString(QStringLiteral("RECVID")), payer, p.GetCellString(QStringLiteral("RECVNAME")));
    // Whatever create2DCode returns is passed to sheet::sayWhenNoCode.
    sheet::sayWhenNoCode(TInvoiceCommonClass::create2DCode(DimCodeText, *Cell_BB));
}

void Tfm_InvoiceMakeOutParent::PSetValue_022(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                             common::TCN_UPINVOICEINFO_REPITEM *) {
    common::TCellPos &p = namedPositions();
    // Only the code "01" selects the buyer; any other value, including an empty PAYERTYPE, selects
    // the seller's name and id.
    const bool buyerPays = p.GetCellString(QStringLiteral("PAYERTYPE")) == QLatin1String("01");
    const QString payerName = p.GetCellString(buyerPays ? QStringLiteral("BUYERNAME") : QStringLiteral("SELLERNAME"));
    const QString payerId =
        p.GetCellString(buyerPays ? QStringLiteral("BUYERIDENTIFYID") : QStringLiteral("SELLERIDENTIFYID"));
    DimCodeText = TInvoiceCommonClass::Encode2DCode(
        p.GetCellString(QStringLiteral("ZICINVOICECODE")), p.GetCellString(QStringLiteral("CULSTARTNUM")),
        p.GetCellString(QStringLiteral("INVOICEDATE")), cell::formatGeneral(p.GetCellDouble(QStringLiteral("JEXJXX"))),
        payerId, p.GetCellString(QStringLiteral("RECVID")), payerName, p.GetCellString(QStringLiteral("RECVNAME")));
    sheet::sayWhenNoCode(TInvoiceCommonClass::create2DCode(DimCodeText, *Cell_BB));
}

// ---------------------------------------------------------------- a stored invoice

void Tfm_InvoiceMakeOutParent::setCellRecordNamed(bool vehicle, const QString &fileCode) {
    common::TCellPos &p = namedPositions();
    db::Connection &conn = InvoiceTrans->Connection();
    // An invoice that cannot be read raises db::Error: its opener says so and shows no part of it.
    db::Query q = IssueStore(conn).invoice(fileCode);
    // With no stored row the method returns and the sheet keeps what it showed.
    if (q.eof()) return;
    auto text = [&](const char *column) { return q.text(QString::fromLatin1(column)); };
    auto put = [&](const char *name, const QString &v) { p.SetCellString(QString::fromLatin1(name), v); };
    // The stored invoice code and start number each go into two cells, YPDM/YPHM and
    // ZICINVOICECODE/CULSTARTNUM.
    put("YPDM", text("ZIC_INVOICECODE"));
    put("ZICINVOICECODE", text("ZIC_INVOICECODE"));
    put("YPHM", text("CUL_STARTNUM"));
    put("CULSTARTNUM", text("CUL_STARTNUM"));
    SourceStartNum = text("CUL_STARTNUM");
    SourceInvoiceDate = text("CUL_INVOICEDATE");
    // The stored date is kept raw in SourceInvoiceDate and shown after passing through stampText.
    p.SetCellDateTime(QStringLiteral("INVOICEDATE"), stampText(text("CUL_INVOICEDATE")));
    // The same column CUL_HOUSEADDR fills TRAFFICINFO for 022 or GOODINFO for 021; DEALJEXX is
    // read only for 022.
    if (vehicle) {
        p.SetCellDouble(QStringLiteral("DEALJEXX"), money(q.value(QStringLiteral("CUL_SUMFORGMONEY"))));
        put("TRAFFICINFO", text("CUL_HOUSEADDR"));
    } else {
        put("GOODINFO", text("CUL_HOUSEADDR"));
    }
    // The stored column names do not match the cells: CUL_STARTADDRESS fills the buyer name,
    // CUL_UNLOADADDRESS the seller name, CUL_REPRTPNAME and CUL_REPRTPCODE the two identification
    // numbers.
    put("BUYERNAME", text("CUL_STARTADDRESS"));
    put("SELLERNAME", text("CUL_UNLOADADDRESS"));
    put("BUYERIDENTIFYID", text("CUL_REPRTPNAME"));
    put("SELLERIDENTIFYID", text("CUL_REPRTPCODE"));
    if (vehicle) {
        // The payer-type name is looked up in dict_payertype from the stored code, and the code
        // itself goes into PAYERTYPE.
        put("PAYERTYPENAME", TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_payertype"),
                                                                      text("CUL_TARGETADDRESS")));
        put("PAYERTYPE", text("CUL_TARGETADDRESS"));
    }
    put("RECVNAME", text("CUL_RECVNAME"));
    put("RECVID", text("CUL_RECVCODE"));
    put("BANKNAME", text("CUL_PAYBANK"));
    put("BANKID", text("CUL_PAYACCOUNT"));
    put("PAYTYPENAME", TInvoiceCommonClass::GetPayTypeName(text("CUL_PAYTYPE")));
    put("PAYTYPEID", text("CUL_PAYTYPE"));
    // The BTO cells come from the current InvoiceTrans, not from the stored row.
    put("BTONAME", InvoiceTrans->BTO_NAME);
    put("BTOID", InvoiceTrans->BTO_ID);
    put("USERNAME", text("CUL_INVOICEUSERNAME"));
    put("USERID", text("CUL_INVOICEUSER"));
    put("REMARK", text("CUL_MEMO"));
    SourceUnlockDate = TInvoiceCommonClass::StrToDateTimeX(text("CUL_CURRENTUNLOCKDATE"));

    db::Query items = IssueStore(conn).items(fileCode);
    // The item rows are read after the head row; an item whose fee name does not match any kFees
    // entry is skipped.
    for (; !items.eof(); items.next()) {
        const QString fee = items.text(QStringLiteral("CULS_FOOTITEM")).trimmed();
        int which = 0;
        // which is 1..3 for a match and stays 0 otherwise; a fee equal to kFees[1] gives which 2.
        for (int i = 0; i < 3; ++i)
            if (fee == QString::fromUtf8(kFees[i])) which = i + 1;
        if (!which) continue;
        const double amount = money(items.value(QStringLiteral("CULS_FOOTSUMRMB")));
        // For 022 each matched fee fills row which of DW/DJ/SL/JSJE; SL is truncated to int, and a
        // later row with the same fee name overwrites an earlier one.
        if (vehicle) {
            p.SetCellString(QStringLiteral("DW%1").arg(which), items.text(QStringLiteral("CULS_UNIT")));
            p.SetCellDouble(QStringLiteral("DJ%1").arg(which), money(items.value(QStringLiteral("CULS_PRICE"))));
            p.SetCellInteger(QStringLiteral("SL%1").arg(which), int(items.number(QStringLiteral("CULS_NUM"))));
            p.SetCellDouble(QStringLiteral("JSJE%1").arg(which), amount);
            continue;
        }
        const QString party = items.text(QStringLiteral("CULS_PAYLIMIT")).trimmed();
        // For 021 the party code picks the suffix: "01" gives 1, "02" gives 2, anything else skips
        // the row; a kFees[1] item with "02" sets SXF2.
        const QString group = party == QLatin1String("01") ? QStringLiteral("1")
                              : party == QLatin1String("02") ? QStringLiteral("2")
                                                              : QString();
        if (group.isEmpty()) continue;
        static const char *const names[] = {"YJ", "SXF", "ZF"};
        p.SetCellDouble(QString::fromLatin1(names[which - 1]) + group, amount);
    }
}

void Tfm_InvoiceMakeOutParent::SetCellRecord_021(const QString &fileCode) { setCellRecordNamed(false, fileCode); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_022(const QString &fileCode) { setCellRecordNamed(true, fileCode); }

// ---------------------------------------------------------------- an external invoice data record

void Tfm_InvoiceMakeOutParent::setCellRecordKpsjNamed(const QString &recordKey) {
    common::TCellPos &p = namedPositions();
    // An invoice that cannot be read raises db::Error: its opener says so and shows no part of it.
    db::Query q = std::move(*ExtDataStore(InvoiceTrans->Connection()).record(recordKey));
    // With no record nothing changes; otherwise the date becomes the current time and only remark,
    // bank and pay-type cells are written, leaving the rest of the sheet as it was.
    if (q.eof()) return;
    p.SetCellDateTime(QStringLiteral("INVOICEDATE"), nowStampText());
    p.SetCellString(QStringLiteral("REMARK"), q.text(QStringLiteral("CIMI_MEMO")));
    p.SetCellString(QStringLiteral("BANKNAME"), q.text(QStringLiteral("CIMI_PAYBANK")));
    p.SetCellString(QStringLiteral("BANKID"), q.text(QStringLiteral("CIMI_PAYACCOUNT")));
    p.SetCellString(QStringLiteral("PAYTYPENAME"), TInvoiceCommonClass::GetPayTypeName(q.text(QStringLiteral("CIMI_PAYTYPE"))));
    p.SetCellString(QStringLiteral("PAYTYPEID"), q.text(QStringLiteral("CIMI_PAYTYPE")));
}

void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_021(const QString &recordKey) { setCellRecordKpsjNamed(recordKey); }
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ_022(const QString &recordKey) { setCellRecordKpsjNamed(recordKey); }

// ---------------------------------------------------------------- remark helpers

QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT_021() {
    // Prefixes the remark with INVOICE_DOTNAME and ':' and returns the remark as it was, so
    // SetInvoiceDOT_021 can put it back; remark "A" with dot name "X" becomes "X:A" and "A" is
    // returned. A second call before restoring adds the prefix again.
    common::TCellPos &p = namedPositions();
    const QString remark = p.GetCellString(QStringLiteral("REMARK"));
    p.SetCellString(QStringLiteral("REMARK"), InvoiceTrans->INVOICE_DOTNAME + QLatin1Char(':') + remark);
    return remark;
}
QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT_022() { return AddInvoiceDOT_021(); }
void Tfm_InvoiceMakeOutParent::SetInvoiceDOT_021(const QString &memo) {
    // Writes memo unchanged, replacing any prefix AddInvoiceDOT_021 added.
    namedPositions().SetCellString(QStringLiteral("REMARK"), memo);
}
void Tfm_InvoiceMakeOutParent::SetInvoiceDOT_022(const QString &memo) { SetInvoiceDOT_021(memo); }

}  // namespace qx::invoice
