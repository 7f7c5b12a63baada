#include "qx/realty/RealInvoice.h"
#include "RealStore.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/db/PendingSave.h"
#include "qx/realty/RealOnlineList.h"
#include "qx/ui/Dialogs.h"
#include "qx/WriteFailure.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>

#include <algorithm>


namespace qx::realty {

using common::TInvoiceCommonClass;

namespace {

const QString kSystemInfo = QStringLiteral("系统信息");

void warn(const QString &text) { ui::dialogs().warn(text, kSystemInfo); }

// The pre-check could not read the invoice-side settings it decides on.
const QString kSettingsUnreadable = QStringLiteral("读取开票设置失败，不能开票！");

// What the stock book's refusal `r` (1 to 10) of a take-out says.
QString stockRefusalText(int r) {
    static const char *const kMessages[] = {"发票代码空值！", "发票字轨空值！", "发票起号大于止号！", "发票起号为空！",
                                            "发票止号为空！", "数量为0！",       "库房为空！",         "税务机关为空！",
                                            "库存台帐不存在！", "系统出库错误！"};
    return QString::fromUtf8(kMessages[r - 1]);
}

// The names cleared to empty text and those set to 0 when the sheet is emptied.
const char *const kClearedTexts[] = {"RRIRHCONTRACTNO", "PAYTYPENAME", "PAYTYPEID", "CULBANKCODE", "PAYNAME",
                                     "PAYID", "RRIRNAME", "RRIRID", "RRIRHDOORID", "RRIRHAREATYPE",
                                     "RRIRHAREATYPENAME", "RRIRHPRICETYPE", "RRIRHPRICETYPENAME", "BTOID", "BTONAME",
                                     "RECVNAME", "RECVID", "RRIRHREMARK", "RRIRHREMARK1"};
const char *const kZeroed[] = {"RRIRHAREA", "CULSPRICE", "RRIRHBUILDAREATMP", "RRIRHUSEDAREATMP",
                               "RRIRHTOTALPRICETMP", "CULSFOOTSUMRMB"};

QString n(const char *name) { return QString::fromLatin1(name); }

}  // namespace

QString realMoneyText(qint64 units) { return qx::Money::fromUnits(units).toString(2); }

qint64 realMoneyUnits(const QString &text) {
    bool ok = false;
    const qx::Money m = qx::Money::fromString(text.trimmed(), &ok);
    return ok ? m.units : 0;
}

// ---------------------------------------------------------------- construction

Tfm_InvoiceMakeOut_Real::Tfm_InvoiceMakeOut_Real(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                 common::TUserRight *userRight)
    : Tfm_InvoiceMakeOutParent(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("销售不动产发票开具"));
    RzPanel1->setText(QStringLiteral("销售不动产发票开具"));
    btnRetryLocal = new QPushButton(QStringLiteral("本地入账"), CoolBar1);
    btnRetryLocal->setObjectName(QStringLiteral("btnRetryLocal"));
    btnRetryLocal->hide();
    if (auto *bar = qobject_cast<QHBoxLayout *>(CoolBar1->layout())) bar->insertWidget(1, btnRetryLocal);
    connect(btnRetryLocal, &QPushButton::clicked, this, [this] {
        try {
            // dropped: the retry says its outcome, and a booking that failed again stays pending
            (void)RetryLocalBooking();
        } catch (const std::exception &e) {
            ui::dialogs().warn(db::withCause(BookingExceptionText, e));
        }
    });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

Tfm_InvoiceMakeOut_Real::~Tfm_InvoiceMakeOut_Real() = default;

void Tfm_InvoiceMakeOut_Real::btnCloseClick() { close(); }

void Tfm_InvoiceMakeOut_Real::setPickedHouse(const common::Rec_R_REALREG_HOUSES &house) { HouseRec = house; }
void Tfm_InvoiceMakeOut_Real::setPickedProject(const common::Rec_R_REALREG &project) { ProjectRec = project; }
void Tfm_InvoiceMakeOut_Real::SetReturnData() {}

void Tfm_InvoiceMakeOut_Real::acceptPick(const RealPick &pick) {
    setPickedProject(pick.project);
    if (!pick.house.RRIRH_HOUSEID.isEmpty()) setPickedHouse(pick.house);
    SetReturnData();
}

bool Tfm_InvoiceMakeOut_Real::isNamed(const QString &name, int col, int row) const {
    int c = 0, r = 0, s = 0;
    return PosMap && PosMap->GetPos(name, c, r, s) && c == col && r == row;
}

QString Tfm_InvoiceMakeOut_Real::amountText(const QString &name) const {
    const QString text = PosMap ? PosMap->GetCellString(name).trimmed() : QString();
    if (text.isEmpty()) return QStringLiteral("0.00");
    return realMoneyText(qx::Money::fromDouble(PosMap->GetCellDouble(name), 2).units);
}

bool Tfm_InvoiceMakeOut_Real::savesAllowed() const {
    return !(PendingBooking && PendingBooking->Answered) && !RefreshFailed;
}

void Tfm_InvoiceMakeOut_Real::updateButtons() {
    btnRetryLocal->setVisible(PendingBooking.has_value());
    btnSave->setEnabled(savesAllowed());
}

// ---------------------------------------------------------------- pre-check

bool Tfm_InvoiceMakeOut_Real::prevCheck(common::TInvoiceTrans *trans, QString &message) {
    message.clear();
    db::Connection &conn = trans->Connection();
    // What the bureau did before a kill or a failure is booked first, so that the number the
    // context offers is the next free one: a request it has not answered is settled with it, and
    // while that cannot be done no number is offered.
    // A booking that fails is left pending and offered by the form; a database that cannot
    // settle or read them offers no number either.
    try {
        const bool requests = !db::pendingAnswers(conn, realRequestKind()).empty();
        if (requests && !settleRealRequests(trans, message)) return false;
        if (requests || !db::pendingAnswers(conn, realBookingKind()).empty()) {
            finishRealBookings(conn);
            trans->PRefresh();
        }
    } catch (const db::Error &e) {
        message = db::withCause(QStringLiteral("数据库异常错误！"), e);
        return false;
    }
    // A setting that cannot be read says so: it is no verdict on the taxpayer.
    QString pecc;
    try {
        pecc = TInvoiceCommonClass::ReadSystemSetInfo(conn, QStringLiteral("peccStatus"));
    } catch (const db::Error &e) {
        message = db::withCause(kSettingsUnreadable, e);
        return false;
    }
    if (pecc != QLatin1String("0")) {
        message = QStringLiteral("该企业存在违法违章记录，不能开票");
        return false;
    }
    if (!common::contextReadable(*trans, message)) return false;
    if (trans->RTP_ID.trimmed().isEmpty()) {
        message = QStringLiteral("发票核定信息不存在，不能开票！");
        return false;
    }
    if (trans->CurInUseSellList.empty()) {
        message = QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！");
        return false;
    }
    const common::TTInvoiceRec lot = trans->CurInUseSellList.front();
    if (lot.CSEL_SELLTYPE != QLatin1String("7")) {
        message = QStringLiteral("当前启用号段不是\"销售不动产发票\",请在发票资源管理中启用\"销售不动产发票\"！");
        return false;
    }
    if (!common::currentInsideLot(lot)) {
        message = QStringLiteral("当前发票号码不在号段内，请在发票资源管理中重新设置！");
        return false;
    }
    try {
        return common::settleLotInUse(*trans, lot, message);
    } catch (const std::exception &e) {
        message = db::withCause(QStringLiteral("数据库异常错误！"), e);
        return false;
    }
}

// ---------------------------------------------------------------- the sheet

void Tfm_InvoiceMakeOut_Real::createPosMaps(const QString &mapFile) {
    PosMap = std::make_unique<common::TCellPos>(mapFile, Cell_BB);
}

void Tfm_InvoiceMakeOut_Real::PsetFormInit() {
    Tfm_InvoiceMakeOutParent::PsetFormInit();
    CellFileName = TInvoiceCommonClass::GetCellFileName(ModelType);
    QString mapName = CellFileName;
    mapName.chop(4);
    createPosMaps(mapName + QStringLiteral(".xml"));
    PsetListValue();
    PcellInit();
    SetCellLimitForText();
    InvoiceType = 0;
    HouseRec.reset();
    ProjectRec.reset();
    // dropped: a booking left pending was said, and the buttons below follow it
    (void)takeUpPendingBookings();
    updateButtons();
}

void Tfm_InvoiceMakeOut_Real::PcellInit() {
    if (!PcellInit_GLOB()) return;
    common::TCellPos &p = *PosMap;
    if (!InvoiceTrans->CurInUseSellList.empty()) {
        const common::TTInvoiceRec &lot = InvoiceTrans->CurInUseSellList.front();
        KindCode = lot.ZBI_INVOICECODE;
        p.SetCellString(n("ZICINVOICECODE"), lot.ZIC_INVOICECODE);
        p.SetCellString(n("CULSTARTNUM"), lot.CNSL_CURRENTINVOICECODE);
        CurrentNo = lot.CNSL_CURRENTINVOICECODE;
    }
    p.SetCellDateTime(n("INVOICEDATE"), TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    p.SetCellString(n("DOT"), InvoiceTrans->INVOICE_DOT);
    p.SetCellString(n("DOTNAME"), InvoiceTrans->INVOICE_DOTNAME);
    if (UserRight) {
        p.SetCellString(n("USERID"), UserRight->USERID);
        p.SetCellString(n("USERNAME"), UserRight->USERNAME);
    }
    p.SetDropListCell(n("PAYTYPENAME"),
                      TInvoiceCommonClass::GetAllDictNameByType(QStringLiteral("dict_realpaytype")).join(QLatin1Char('\n')));
    // The shared service leaves the liquidated-damages price type ("5") out of this list.
    p.SetDropListCell(n("RRIRHPRICETYPENAME"), TInvoiceCommonClass::GetAllDictNameStrByType(QStringLiteral("dict_pricetype")));
    declareDropCodes(p);
}

void Tfm_InvoiceMakeOut_Real::declareDropCodes(common::TCellPos &p) {
    p.SetDropCodeCell(n("PAYTYPENAME"), n("PAYTYPEID"));
    p.SetDropCodeCell(n("RRIRHAREATYPENAME"), n("RRIRHAREATYPE"));
    p.SetDropCodeCell(n("RRIRHPRICETYPENAME"), n("RRIRHPRICETYPE"));
}

void Tfm_InvoiceMakeOut_Real::PSetValue(common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *,
                                        common::TCN_UPINVOICEINFO_REPITEM *) {}

void Tfm_InvoiceMakeOut_Real::clearCell() {
    if (!PosMap) return;
    for (const char *name : kClearedTexts) PosMap->SetCellString(n(name), QString());
    for (const char *name : kZeroed) PosMap->SetCellDouble(n(name), 0);
    int c = 0, r = 0, s = 0;
    if (PosMap->GetPos(n("CULBANKCODE"), c, r, s)) Cell_BB->SetCellImage(c, r, s, -1, 1, 2, 2);
    inputCleared();
}

void Tfm_InvoiceMakeOut_Real::SetCellLimitForText() {
    if (!PosMap) return;
    PosMap->SetCellLimitText(n("PAYNAME"), 255);
    PosMap->SetCellLimitText(n("PAYID"), 100);
    PosMap->SetCellLimitText(n("RRIRHREMARK"), 255);
}

void Tfm_InvoiceMakeOut_Real::DropCellChange(int col, int row) {
    if (!PosMap) return;
    common::TCellPos &p = *PosMap;
    if (isNamed(n("PAYTYPENAME"), col, row)) {
        p.SetCellString(n("PAYTYPEID"), TInvoiceCommonClass::GetDictByTypeAndName(QStringLiteral("dict_realpaytype"),
                                                                                p.GetCellString(n("PAYTYPENAME"))));
    } else if (isNamed(n("RRIRHAREATYPENAME"), col, row)) {
        const QString name = p.GetCellString(n("RRIRHAREATYPENAME"));
        p.SetCellString(n("RRIRHAREATYPE"), TInvoiceCommonClass::GetDictByTypeAndName(QStringLiteral("dict_areatype"), name));
        if (name.trimmed().isEmpty()) {
            // No area type named: neither box is ticked, and the area stays as it was.
            p.SetCellString(n("RRIRHAREATYPE1"), QString());
            p.SetCellString(n("RRIRHAREATYPE2"), QString());
            return;
        }
        const bool building = name == QStringLiteral("建筑面积");
        p.SetCellDouble(n("RRIRHAREA"), p.GetCellDouble(building ? n("RRIRHBUILDAREATMP") : n("RRIRHUSEDAREATMP")));
        p.SetCellString(n("RRIRHAREATYPE1"), building ? QStringLiteral("是") : QStringLiteral("否"));
        p.SetCellString(n("RRIRHAREATYPE2"), building ? QStringLiteral("否") : QStringLiteral("是"));
    } else if (isNamed(n("RRIRHPRICETYPENAME"), col, row)) {
        p.SetCellString(n("RRIRHPRICETYPE"), TInvoiceCommonClass::GetDictByTypeAndName(QStringLiteral("dict_pricetype"),
                                                                                     p.GetCellString(n("RRIRHPRICETYPENAME"))));
    }
}

// ---------------------------------------------------------------- the A101 record

common::TCN_UPINVOICEINFO Tfm_InvoiceMakeOut_Real::CreatePrec() {
    common::TCN_UPINVOICEINFO r;
    common::TCellPos &p = *PosMap;
    auto text = [&](const char *name) { return p.GetCellString(n(name)).trimmed(); };
    r.CUL_INVOICEDATE = p.GetCellDateTime(n("INVOICEDATE")).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    r.ZBI_INVOICECODE = KindCode;
    r.ZIC_INVOICECODE = text("ZICINVOICECODE");
    r.CUL_STARTNUM = text("CULSTARTNUM");
    r.CUL_BANKCODE = text("CULBANKCODE");
    r.CUL_PAYNAME = text("PAYNAME");
    r.CUL_PAYCODE = text("PAYID");
    r.CUL_RECVNAME = text("RECVNAME");
    r.CUL_RECVCODE = text("RECVID");
    r.CUL_INVOICETYPE = QString::number(InvoiceType);
    r.CUL_TID = QStringLiteral("036");
    r.CUL_MEMO = p.GetCellString(n("RRIRHREMARK"));
    r.CUL_INVOICEUSER = text("USERID");
    r.CUL_INVOICEUSERNAME = text("USERNAME");
    r.CUL_TOTALRMB = amountText(n("CULSFOOTSUMRMB"));
    r.CUL_SUMRMB = r.CUL_TOTALRMB;
    r.CUL_IFPATCHINVOICE = QStringLiteral("4");
    r.CUL_MODELTYPE = ModelType;
    r.CUL_PAYTYPE = text("PAYTYPEID");
    r.OLDINVOICEFLAG = QStringLiteral("1");

    common::TCN_UPINVOICEINFO_ITEM it;
    it.IT_CODE = QStringLiteral("0157");
    it.CULS_UNIT = QStringLiteral("元/㎡");
    it.CULS_PRICE = amountText(n("CULSPRICE"));
    it.CULS_FOOTSUMRMB = amountText(n("CULSFOOTSUMRMB"));
    it.RRIRH_AREA = amountText(n("RRIRHAREA"));
    it.RRIR_NAME = text("RRIRNAME");
    it.RRIR_ID = text("RRIRID");
    it.RRIR_INDEXID = text("RRIRINDEXID");
    it.RRIRH_HOUSEID = text("RRIRHHOUSEID");
    it.RRIRH_DOORID = text("RRIRHDOORID");
    it.RRIRH_CONTRACTNO = text("RRIRHCONTRACTNO");
    it.RRIRH_AREATYPE = text("RRIRHAREATYPE");
    it.RRIRH_PRICETYPE = text("RRIRHPRICETYPE");
    it.RRIRH_REMARK = p.GetCellString(n("RRIRHREMARK1"));
    it.RRIR_SUBID = text("BTOID");
    it.RRIR_SUBNAME = text("BTONAME");
    r.Items.push_back(it);
    if (!it.RRIRH_HOUSEID.isEmpty()) r.HouseInvoices = GetHistoryCodeList(it.RRIRH_HOUSEID);
    return r;
}

std::vector<common::Rec_R_REALREG_HOUSESSUB> Tfm_InvoiceMakeOut_Real::GetHistoryCodeList(const QString &houseId) {
    // The bureau is told the house's whole list: a list that cannot be read fails the request.
    return RealStore(InvoiceTrans->Connection()).houseInvoices(houseId);
}

// ---------------------------------------------------------------- the on-line issue

bool Tfm_InvoiceMakeOut_Real::readIssueAnswer(bool sent, const QString &code, const QString &message,
                                              const QString &error, const std::vector<const common::KPResult *> &rows,
                                              common::KPResult &row, const QString &refusal) {
    if (!sent) {
        warn(QStringLiteral("获取报文信息失败:") + error);
        return false;
    }
    if (code != common::ExchangeSuccess) {
        warn(message);
        return false;
    }
    if (rows.empty()) {
        ui::dialogs().showMessage(refusal + error);
        return false;
    }
    row = *rows.front();
    if (row.result != common::ExchangeSuccess) {
        ui::dialogs().showMessage(refusal + QStringLiteral("[") + row.result + QStringLiteral("]") + row.remark);
        return false;
    }
    return true;
}

void Tfm_InvoiceMakeOut_Real::applyIssueAnswer(const common::KPResult &row, bool amountAsText) {
    common::TCellPos &p = *PosMap;
    if (amountAsText) p.SetCellString(n("CULSFOOTSUMRMB"), row.culSumrmb);
    else p.SetCellDouble(n("CULSFOOTSUMRMB"), qx::Money::fromString(row.culSumrmb).toDouble());
    p.SetCellString(n("INVOICEDATE"), row.culInvoicedate);
    int c = 0, r = 0, s = 0;
    if (p.GetPos(n("CULBANKCODE"), c, r, s)) {
        p.SetCellString(n("CULBANKCODE"), QString());
        if (!TInvoiceCommonClass::create2DCodeForWP(row.culBankcode, c, r, s, *Cell_BB))
            ui::dialogs().warn(QStringLiteral("发票二维码生成失败！"));
    }
}

Tfm_InvoiceMakeOut_Real::Sent Tfm_InvoiceMakeOut_Real::sendIssue(const common::TCN_UPINVOICEINFO &record,
                                                                   const QString &refusal, common::KPResult &row) {
    auto report = common::T_ReportFactory::GetReport(QStringLiteral("A101"), InvoiceTrans);
    auto *request = dynamic_cast<common::TReport_A101 *>(report.get());
    if (!request) throw std::runtime_error("A101");
    request->RequestList().Add(record);
    request->initData();
    QString code, message, error;
    const bool sent = request->Send(code, message, error);
    std::vector<const common::KPResult *> rows;
    if (sent && request->Answer()) rows = request->Answer()->ResultList().As<common::KPResult>();
    if (readIssueAnswer(sent, code, message, error, rows, row, refusal)) return Sent::Done;
    // No answer, or one without its row: the bureau may have recorded the invoice.
    return !sent || (code == common::ExchangeSuccess && rows.empty()) ? Sent::Unanswered : Sent::Refused;
}

bool Tfm_InvoiceMakeOut_Real::SaveInvoice() {
    common::TCN_UPINVOICEINFO record;
    try {
        record = CreatePrec();
    } catch (const std::exception &e) {
        warn(db::failureText(e, QStringLiteral("发送报文异常！")));
        return false;
    }
    TRealLocalBooking b;
    b.Op = QString::fromLatin1(kRealIssue);
    b.WithHouse = BooksHouse;
    b.KindCode = KindCode;
    b.InvoiceCode = record.ZIC_INVOICECODE;
    b.Number = record.CUL_STARTNUM;
    b.HouseId = PosMap->GetCellString(n("RRIRHHOUSEID")).trimmed();
    b.Amount = record.CUL_SUMRMB;
    b.InvoiceDate = record.CUL_INVOICEDATE;
    return sendKept(b, [&](TRealLocalBooking &answered) {
        common::KPResult row;
        const Sent sent = sendIssue(record, QStringLiteral("开票失败,错误原因:"), row);
        if (sent != Sent::Done) return sent;
        applyIssueAnswer(row, !BooksHouse);
        answered.Amount = amountText(n("CULSFOOTSUMRMB"));
        answered.InvoiceDate = row.culInvoicedate;
        answered.SettleFlag = row.settleflag;
        return Sent::Done;
    });
}

bool Tfm_InvoiceMakeOut_Real::InvoiceOutStore(const QString &kindCode, const QString &invoiceCode,
                                              const QString &number) {
    // A take-out the database could not write is named with its cause.
    qx::setLastWriteCause(qx::WriteCause::None);
    try {
        common::T_InvoiceAccount account(InvoiceTrans->Connection());
        const int r = account.f_accountout(kindCode, invoiceCode, number, number, 1, InvoiceTrans->BTO_ID,
                                           QStringLiteral("0"), 0, 1);
        if (r == 0) return true;
        if (r >= 1 && r <= 10) warn(qx::withCause(stockRefusalText(r), qx::lastWriteCause()));
        return false;
    } catch (const std::exception &e) {
        warn(db::withCause(QStringLiteral("系统出库异常！"), e));
        return false;
    }
}

std::vector<TRealHouseMark> Tfm_InvoiceMakeOut_Real::houseMarks(const TRealLocalBooking &b) {
    if (!b.WithHouse) return {};
    return {{b.HouseId, b.InvoiceCode, b.Number, b.InvoiceType, b.Amount, b.Source, b.InvoiceDate, b.SettleFlag}};
}

namespace {

// The invoice the bureau holds of that code and number (query kind "4": every invoice), or none;
// false when the bureau could not be asked.
bool bureauRecord(common::TInvoiceTrans *trans, const QString &code, const QString &number,
                  std::optional<common::TCN_UPINVOICEINFO> &held, QString &error) {
    OnlineInvoiceFilter f;
    f.queryType = QStringLiteral("4");
    f.invoiceCode = code;
    f.numberFrom = f.numberTo = number;
    std::unique_ptr<common::TReport_A132> query = makeA132(trans, f, 1);
    if (!query) return false;
    const OnlineExchange sent = sendOnline(*query);
    if (!sent.done()) {
        error = sent.failureText();
        return false;
    }
    held.reset();
    for (const common::TCN_UPINVOICEINFO *r : query->Answer()->ResultList().As<common::TCN_UPINVOICEINFO>())
        if (r->ZIC_INVOICECODE.trimmed() == code && r->CUL_STARTNUM.trimmed() == number) held = *r;
    return true;
}

// Whether the bureau's record shows what `request` asked: a void shows the invoice voided; an
// issue, reversal or stub is held.
bool bureauDid(const TRealLocalBooking &request, const std::optional<common::TCN_UPINVOICEINFO> &rec) {
    return rec && (request.Op != QLatin1String(kRealVoid) || rec->CUL_INVOICETYPE.trimmed() == QLatin1String("2"));
}

// Whether the house has nothing left to invoice after `amount`, as the bureau's settle flag says.
QString settleFlagAfter(db::Connection &conn, const QString &houseId, const QString &amount) {
    db::Query q(conn, QStringLiteral("select RRIRH_UNINVOICEPRICE from R_REALREG_HOUSES where RRIRH_HOUSEID=:HOUSE"));
    q.bind(QStringLiteral("HOUSE"), houseId).open();
    if (q.eof()) return QStringLiteral("0");
    const qint64 left = qx::Money::fromVariant(q.value(0)).units - realMoneyUnits(amount);
    return left == 0 ? QStringLiteral("1") : QStringLiteral("0");
}

// Removes a kept record in a transaction of its own. Raises db::Error: a record that cannot be
// removed now is settled with the bureau by the pre-check of the next save or opening.
void dropRecord(db::Connection &conn, qint64 id) {
    db::Transaction t(conn);
    db::clearPending(conn, id);
    t.commit();
}

}  // namespace

bool Tfm_InvoiceMakeOut_Real::sendKept(TRealLocalBooking b, const std::function<Sent(TRealLocalBooking &)> &exchange) {
    if (!goOnAfterOwnRequest()) return false;
    PendingOnSheet = true;  // what is left pending from here is the sheet's invoice
    db::Connection &conn = InvoiceTrans->Connection();
    b.StoreId = InvoiceTrans->BTO_ID;
    b.Marks = houseMarks(b);
    b.Answered = false;
    try {
        b.PendingId = db::recordPendingAnswer(conn, realRequestKind(), b.payload());
    } catch (const db::Error &e) {
        // Without the request kept, an answer lost to a kill could never be settled: nothing is sent.
        warn(db::withCause(QStringLiteral("发票代码【") + b.InvoiceCode + QStringLiteral("】号码【") + b.Number +
                               QStringLiteral("】的请求无法在本地保存，未发送到税务机关。"),
                           e));
        return false;
    }
    db::saveStep(kRealStepRequestKept);
    Sent sent = Sent::Unanswered;
    try {
        sent = exchange(b);
    } catch (const std::exception &e) {
        warn(db::failureText(e, QStringLiteral("发送报文异常！")));
    }
    if (sent == Sent::Refused) {
        try {
            dropRecord(conn, b.PendingId);
        } catch (const db::Error &e) {
            // The refusal is said already; that its request stays behind is said as well.
            warn(db::withCause(QStringLiteral("发票代码【") + b.InvoiceCode + QStringLiteral("】号码【") + b.Number +
                                   QStringLiteral("】的请求记录未能清除，下次保存前将先与税务机关核对。"),
                               e));
        }
        return false;
    }
    if (sent == Sent::Unanswered) {
        // The bureau may hold it: settled with the bureau (本地入账, or the next opening) before
        // anything else is done.
        PendingBooking = b;
        updateButtons();
        return false;
    }
    db::saveStep(kRealStepAnswered);
    b.Answered = true;
    b.Marks = houseMarks(b);
    try {
        db::Transaction t(conn);
        db::clearPending(conn, b.PendingId);
        const qint64 kept = db::recordPendingAnswer(conn, realBookingKind(), b.payload());
        t.commit();
        b.PendingId = kept;
    } catch (const db::Error &) {
        // caught: not kept: the booking removes the request itself, and a kill before it leaves the
        // request to be settled with the bureau.
    }
    db::saveStep(kRealStepAnswerKept);
    return bookLocally(b);
}

bool Tfm_InvoiceMakeOut_Real::bookLocally(const TRealLocalBooking &b) {
    return bookingDone(b, bookRealLocally(InvoiceTrans->Connection(), b));
}

bool Tfm_InvoiceMakeOut_Real::bookingDone(const TRealLocalBooking &b, int r) {
    // `r` and the cause after it are the booking's own: bookRealLocally clears the cause where the
    // booking begins.
    if (r == 0 || r == kRealBookDoneElsewhere) {
        if (r == kRealBookDoneElsewhere)
            warn(QStringLiteral("发票代码【") + b.InvoiceCode + QStringLiteral("】号码【") + b.Number +
                 QStringLiteral("】已在其他窗口完成本地入账。"));
        PendingBooking.reset();
        updateButtons();
        return true;
    }
    // A booking the database refused names the cause (bookRealLocally leaves it); a refusal of
    // the stock book is a fact of its own. A take-out the stock book could not write is one
    // message with its cause.
    const qx::WriteCause cause = qx::lastWriteCause();
    if (r >= 1 && r <= 10 && cause != qx::WriteCause::None) warn(qx::withCause(stockRefusalText(r), cause));
    else {
        if (r >= 1 && r <= 10) warn(stockRefusalText(r));
        if (r == kRealBookException) warn(qx::withCause(BookingExceptionText, cause));
        else if (r == kRealBookSourceFailed) warn(qx::withCause(QStringLiteral("出库失败！"), cause));
        else warn(qx::withCause(BookingFailedText, cause));
    }
    // The bureau has done its part: doing it again would be refused as a duplicate. Keep the
    // booking so that it can be done locally alone.
    PendingBooking = b;
    warn(QStringLiteral("发票代码【") + b.InvoiceCode + QStringLiteral("】号码【") + b.Number +
         QStringLiteral("】已在税务机关") + BureauAction + QStringLiteral("成功，本地") +
         (b.TakesStock ? QStringLiteral("出库") : QStringLiteral("记录")) +
         QStringLiteral("未完成。请排除故障后点击“本地入账”完成本地记录，不要重新") + RepeatAction +
         QStringLiteral("。"));
    updateButtons();
    return false;
}

Tfm_InvoiceMakeOut_Real::Settled Tfm_InvoiceMakeOut_Real::settleOwnRequest() {
    if (!PendingBooking || PendingBooking->Answered) return Settled::None;
    const TRealLocalBooking b = *PendingBooking;
    QString message;
    std::vector<std::pair<TRealLocalBooking, bool>> settled;
    bool asked = false;
    try {
        asked = settleRealRequests(InvoiceTrans, message, &settled);
    } catch (const db::Error &e) {
        warn(db::withCause(QStringLiteral("发票代码【") + b.InvoiceCode + QStringLiteral("】号码【") + b.Number +
                               QStringLiteral("】的请求无法与税务机关核对。"),
                           e));
        return Settled::Failed;
    }
    if (!asked) {
        // Why, then what the bureau's exchange said, as every failed exchange ends.
        warn(message.section(QLatin1Char('\n'), 0, 0));
        if (!message.section(QLatin1Char('\n'), 1).isEmpty()) warn(message.section(QLatin1Char('\n'), 1));
        return Settled::Failed;
    }
    PendingBooking.reset();
    updateButtons();
    const auto mine = std::find_if(settled.begin(), settled.end(),
                                   [&](const auto &s) { return s.first.PendingId == b.PendingId; });
    bool held = mine != settled.end() && mine->second;
    if (mine == settled.end()) {
        // Settled by another form meanwhile, which booked what the bureau held: ask what that was.
        std::optional<common::TCN_UPINVOICEINFO> rec;
        QString error;
        held = bureauRecord(InvoiceTrans, b.InvoiceCode, b.Number, rec, error) && bureauDid(b, rec);
    }
    if (!held) return Settled::Freed;
    std::vector<TRealLocalBooking> left;
    try {
        left = finishRealBookings(InvoiceTrans->Connection());
    } catch (const db::Error &e) {
        // The bookings could not be read: nothing is booked, and 本地入账 stays offered.
        warn(qx::withCause(BookingExceptionText, db::causeOf(e)));
        PendingBooking = b;
        updateButtons();
        return Settled::Failed;
    }
    for (const TRealLocalBooking &l : left)
        if (l.InvoiceCode == b.InvoiceCode && l.Number == b.Number) {
            // dropped: the booking's outcome was said, and a booking that failed stays pending (checked next)
            (void)bookingDone(l, bookRealLocally(InvoiceTrans->Connection(), l));
            if (PendingBooking) return Settled::Failed;
        }
    return Settled::Held;
}

bool Tfm_InvoiceMakeOut_Real::goOnAfterOwnRequest() {
    const std::optional<TRealLocalBooking> b = PendingBooking;
    switch (settleOwnRequest()) {
    case Settled::None:
    case Settled::Freed:
        return true;
    case Settled::Failed:
        return false;
    case Settled::Held:
        break;
    }
    warn(QStringLiteral("发票代码【") + b->InvoiceCode + QStringLiteral("】号码【") + b->Number +
         QStringLiteral("】已在税务机关") + BureauAction + QStringLiteral("成功，本地入账已完成，不要重新") + RepeatAction +
         QStringLiteral("。"));
    // The invoice the bureau issued is printed as after 本地入账.
    offerPrint(*b);
    bookingCompleted();
    return false;
}

void Tfm_InvoiceMakeOut_Real::bookingCompleted() { PRefresh(); }

bool Tfm_InvoiceMakeOut_Real::RetryLocalBooking() {
    if (!PendingBooking) return false;
    const TRealLocalBooking b = *PendingBooking;
    if (!b.Answered) {
        // Ask the bureau what became of the request, then book what it holds.
        switch (settleOwnRequest()) {
        case Settled::Failed:
            return false;
        case Settled::Freed:
            // The sheet stays as typed: saving it again sends it again. The invoice of a void is
            // the bureau's: it holds it, not voided.
            ui::dialogs().warn(b.Op == QLatin1String(kRealVoid)
                                   ? QStringLiteral("税务机关尚未作废发票代码【") + b.InvoiceCode + QStringLiteral("】号码【") +
                                         b.Number + QStringLiteral("】的发票，可以重新作废。")
                                   : QStringLiteral("税务机关没有发票代码【") + b.InvoiceCode + QStringLiteral("】号码【") +
                                         b.Number + QStringLiteral("】的记录，可以重新") + RepeatAction + QStringLiteral("。"),
                               ui::titleSystemMessage());
            return true;
        case Settled::None:
        case Settled::Held:
            break;
        }
        ui::dialogs().warn(QStringLiteral("本地入账成功！"), ui::titleSystemMessage());
        offerPrint(b);
        bookingCompleted();
        return true;
    }
    const int r = bookRealLocally(InvoiceTrans->Connection(), b);
    if (!bookingDone(b, r)) return false;
    if (r == 0) {
        ui::dialogs().warn(QStringLiteral("本地入账成功！"), ui::titleSystemMessage());
        offerPrint(b);
    }
    bookingCompleted();
    return true;
}

void Tfm_InvoiceMakeOut_Real::offerPrint(const TRealLocalBooking &b) {
    if (b.Op != QLatin1String(kRealIssue)) return;
    const QString invoice = QStringLiteral("发票代码【") + b.InvoiceCode + QStringLiteral("】号码【") + b.Number +
                            QStringLiteral("】的发票尚未打印");
    if (PendingOnSheet && !b.Answered) {
        // The sheet holds what was sent; the bureau's date, amount and 2-D code come from its record.
        std::optional<common::TCN_UPINVOICEINFO> rec;
        QString error;
        if (bureauRecord(InvoiceTrans, b.InvoiceCode, b.Number, rec, error) && rec) {
            common::KPResult row;
            row.culSumrmb = rec->CUL_SUMRMB;
            row.culInvoicedate = rec->CUL_INVOICEDATE;
            row.culBankcode = rec->CUL_BANKCODE;
            applyIssueAnswer(row, !BooksHouse);
        } else {
            PendingOnSheet = false;
        }
    }
    if (!PendingOnSheet) {
        // The sheet shows another invoice: the reprint prints this one.
        warn(invoice + QStringLiteral("，请在“网络开票”的“网络发票补打”中打印。"));
        return;
    }
    warn(invoice + QStringLiteral("，请打印。"));
    PrintInvoice();
}

bool Tfm_InvoiceMakeOut_Real::takeUpPendingBookings() {
    if (PendingBooking || !TakesUpBookings) return !PendingBooking;
    std::vector<TRealLocalBooking> left;
    try {
        // A request the bureau cannot be asked about now stays for the next opening or pre-check.
        QString message;
        // dropped: a request not settled now stays kept, and the next opening or pre-check settles it or says why
        (void)settleRealRequests(InvoiceTrans, message);
        left = finishRealBookings(InvoiceTrans->Connection());
    } catch (const db::Error &e) {
        // What the bureau answered stays recorded for the next opening or pre-check.
        warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
        return true;
    }
    if (left.empty()) return true;
    PendingBooking = left.front();
    PendingOnSheet = false;
    updateButtons();
    return false;
}

// ---------------------------------------------------------------- the booking kept in the database

QString realBookingKind() { return QStringLiteral("realty booking"); }
QString realRequestKind() { return QStringLiteral("realty request"); }

QString TRealLocalBooking::payload() const {
    QJsonObject o{{QStringLiteral("kind"), KindCode},      {QStringLiteral("code"), InvoiceCode},
                  {QStringLiteral("number"), Number},      {QStringLiteral("withHouse"), WithHouse},
                  {QStringLiteral("house"), HouseId},      {QStringLiteral("type"), InvoiceType},
                  {QStringLiteral("amount"), Amount},      {QStringLiteral("source"), Source},
                  {QStringLiteral("date"), InvoiceDate},   {QStringLiteral("settle"), SettleFlag},
                  {QStringLiteral("stock"), TakesStock},   {QStringLiteral("store"), StoreId},
                  {QStringLiteral("op"), Op},              {QStringLiteral("answered"), Answered}};
    QJsonArray marks;
    for (const TRealHouseMark &m : Marks)
        marks.append(QJsonArray{m.HouseId, m.InvoiceCode, m.Number, m.InvoiceType, m.Amount, m.Source, m.InvoiceDate,
                                m.SettleFlag});
    o.insert(QStringLiteral("marks"), marks);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

std::optional<TRealLocalBooking> TRealLocalBooking::fromPayload(const QString &payload) {
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject()) return std::nullopt;
    const QJsonObject o = doc.object();
    const auto text = [&](const char *key) { return o.value(QLatin1String(key)).toString(); };
    TRealLocalBooking b;
    b.KindCode = text("kind");
    b.InvoiceCode = text("code");
    b.Number = text("number");
    b.WithHouse = o.value(QStringLiteral("withHouse")).toBool();
    b.HouseId = text("house");
    b.InvoiceType = text("type");
    b.Amount = text("amount");
    b.Source = text("source");
    b.InvoiceDate = text("date");
    b.SettleFlag = text("settle");
    b.TakesStock = o.value(QStringLiteral("stock")).toBool();
    b.StoreId = text("store");
    b.Op = text("op");
    b.Answered = o.value(QStringLiteral("answered")).toBool(true);
    for (const QJsonValue &v : o.value(QStringLiteral("marks")).toArray()) {
        const QJsonArray m = v.toArray();
        if (m.size() != 8) return std::nullopt;
        b.Marks.push_back({m[0].toString(), m[1].toString(), m[2].toString(), m[3].toString(), m[4].toString(),
                           m[5].toString(), m[6].toString(), m[7].toString()});
    }
    return b;
}

int bookRealLocally(db::Connection &conn, const TRealLocalBooking &b) {
    qx::setLastWriteCause(qx::WriteCause::None);
    try {
        db::Transaction t(conn);
        if (b.PendingId != 0) {
            // Taken up exactly once: the record's removal decides, inside the booking itself.
            db::clearPending(conn, b.PendingId);
            if (conn.changes() == 0) return kRealBookDoneElsewhere;
        }
        db::saveStep(kRealStepBooking);
        if (b.TakesStock) {
            common::T_InvoiceAccount account(conn);
            const int r = account.f_accountout(b.KindCode, b.InvoiceCode, b.Number, b.Number, 1, b.StoreId,
                                               QStringLiteral("0"), 0, 1);
            if (r != 0) return r;
        }
        for (const TRealHouseMark &m : b.Marks)
            if (!TInvoiceCommonClass::SetHasInvoice(m.HouseId, m.InvoiceCode, m.Number, m.InvoiceType, m.Amount,
                                                    m.Source, m.InvoiceDate, m.SettleFlag))
                return m.InvoiceType == QLatin1String("4") ? kRealBookSourceFailed : kRealBookHouseFailed;
        t.commit();
        db::saveStep(db::kStepCommitted);
        return 0;
    } catch (const std::exception &) {
        // caught: the booking's own failure code; the caller says it
        return kRealBookException;
    }
}

std::vector<TRealLocalBooking> finishRealBookings(db::Connection &conn) {
    std::vector<TRealLocalBooking> left;
    for (const db::PendingAnswer &a : db::pendingAnswers(conn, realBookingKind())) {
        std::optional<TRealLocalBooking> b = TRealLocalBooking::fromPayload(a.payload);
        if (!b) continue;  // not ours to read: left as it is
        b->PendingId = a.id;
        const int r = bookRealLocally(conn, *b);
        if (r != 0 && r != kRealBookDoneElsewhere) left.push_back(*b);
    }
    return left;
}


bool settleRealRequests(common::TInvoiceTrans *trans, QString &message,
                        std::vector<std::pair<TRealLocalBooking, bool>> *settled) {
    db::Connection &conn = trans->Connection();
    for (const db::PendingAnswer &a : db::pendingAnswers(conn, realRequestKind())) {
        std::optional<TRealLocalBooking> b = TRealLocalBooking::fromPayload(a.payload);
        if (!b) continue;  // not ours to read: left as it is
        b->PendingId = a.id;
        std::optional<common::TCN_UPINVOICEINFO> rec;
        QString error;
        if (!bureauRecord(trans, b->InvoiceCode, b->Number, rec, error)) {
            message = QStringLiteral("发票代码【") + b->InvoiceCode + QStringLiteral("】号码【") + b->Number +
                      QStringLiteral("】的请求未得到税务机关答复，须先与税务机关核对，请稍后再试。\n") + error;
            return false;
        }
        const bool held = bureauDid(*b, rec);
        db::Transaction t(conn);
        db::clearPending(conn, a.id);
        if (conn.changes() == 0) continue;  // settled by another form meanwhile
        if (held) {
            // Booked from what was sent; the date is the bureau's (a stub keeps the keyed one).
            if (b->Op == QLatin1String(kRealIssue) && !rec->CUL_INVOICEDATE.trimmed().isEmpty())
                b->InvoiceDate = rec->CUL_INVOICEDATE.trimmed();
            for (TRealHouseMark &m : b->Marks)
                if (m.InvoiceCode == b->InvoiceCode && m.Number == b->Number &&
                    (m.InvoiceType == QLatin1String("0") || m.InvoiceType == QLatin1String("1"))) {
                    if (b->Op == QLatin1String(kRealIssue)) m.InvoiceDate = b->InvoiceDate;
                    m.SettleFlag = b->SettleFlag = settleFlagAfter(conn, m.HouseId, m.Amount);
                }
            b->Answered = true;
            db::recordPendingAnswer(conn, realBookingKind(), b->payload());
        }
        t.commit();
        if (settled) settled->push_back({*b, held});
    }
    return true;
}

// ---------------------------------------------------------------- saving and the next number

void Tfm_InvoiceMakeOut_Real::beforeSave() {
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    Cell_BB->MoveToCell(Cell_BB->GetCurrentCol(), Cell_BB->GetCurrentRow() + 1);
}

void Tfm_InvoiceMakeOut_Real::PRefresh() {
    InvoiceTrans->PRefresh();
    clearCell();
    QString message;
    if (prevCheck(InvoiceTrans, message)) {
        try {
            PsetFormInit();
            RefreshFailed = false;
            return;
        } catch (const std::exception &e) {
            message = db::failureText(e, QStringLiteral("数据库异常错误！"));
        }
    }
    // A form that is not modal cannot close by its modal result: 开票 stays disabled so that the
    // number still shown cannot be issued.
    RefreshFailed = true;
    updateButtons();
    ui::dialogs().warn(message, kSystemInfo);
}

void Tfm_InvoiceMakeOut_Real::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    if (!goOnAfterOwnRequest()) return;
    QString message;
    if (!prevCheck(InvoiceTrans, message)) {
        warn(message);
        return;
    }
    if (!CheckCell()) return;
    const QString code = PosMap->GetCellString(n("ZICINVOICECODE")).trimmed();
    const QString number = PosMap->GetCellString(n("CULSTARTNUM")).trimmed();
    if (TInvoiceCommonClass::checkInvoiceIfInUpInvoiceinfo(code, number)) {
        ui::dialogs().warn(QStringLiteral("该发票已经存在开具信息，不允许重复开具!"), ui::titleSystemMessage());
        return;
    }
    PSetValue(nullptr, nullptr, nullptr);
    if (SaveInvoice()) {
        ui::dialogs().warn(QStringLiteral("开票成功！"), ui::titleSystemMessage());
        PRefresh();
    }
}

// ---------------------------------------------------------------- sheet events

void Tfm_InvoiceMakeOut_Real::Cell_BBAllowMove(QObject *sender, int oldCol, int oldRow, int newCol, int newRow,
                                               int &approve) {
    // The number checks on the sheet left (the sender), then the template's own; the
    // invalid-character filter does not run on real-estate sheets.
    if (checkLeftNumber(oldCol, oldRow, approve, qobject_cast<cellview::TCell *>(sender)))
        Cell_BBAllowMove_all(sender, oldCol, oldRow, newCol, newRow, approve);
}

void Tfm_InvoiceMakeOut_Real::Cell_BBEditFinish(QObject *, QString &, int &approve) { approve = 1; }

}  // namespace qx::realty
