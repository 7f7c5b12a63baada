#include "qx/invoice/stubrecord/TInvoiceCell.h"
#include "qx/invoice/InvoiceStates.h"

#include "qx/Gbk.h"
#include "qx/Money.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <stdexcept>

namespace qx::invoice {

using common::TInvoiceCommonClass;
using F = StubField;
using I = StubItem;

namespace {

// Leading and trailing blanks and control characters go.
QString trimmedText(const QString &text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20) ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

QString stampText(const QString &stored, const QString &format) {
    const QDateTime dt = TInvoiceCommonClass::StrToDateTimeX(stored);
    return dt.isValid() ? dt.toString(format) : stored;
}

const QString kDay = QStringLiteral("yyyy-MM-dd");

// A read of the stored invoice that failed: said with its cause, the sheet left as far as it got.
void databaseFault(const db::Error &e) { ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常"), e)); }

const char *const kFeeNames[] = {"佣金", "手续费", "杂费"};

// The fee of a stored row: 1 commission, 2 handling fee, 3 sundry fees, 0 any other name.
int feeOf(const QString &name) {
    const QString n = name.trimmed();
    for (int i = 0; i < 3; ++i)
        if (n == QString::fromUtf8(kFeeNames[i])) return i + 1;
    return 0;
}

// The head cell of an auction fee: party "01" buyer, "02" seller; Count when none.
StubField auctionFee(const QString &party, int fee) {
    static const StubField buyer[] = {F::YJ1, F::SXF1, F::ZF1};
    static const StubField seller[] = {F::YJ2, F::SXF2, F::ZF2};
    const QString p = party.trimmed();
    if (fee < 1) return F::Count;
    if (p == QLatin1String("01")) return buyer[fee - 1];
    if (p == QLatin1String("02")) return seller[fee - 1];
    return F::Count;
}

const char *const kAuctionLines[] = {
    "买方佣金的【结算金额】必须为原发票信息买方佣金的【结算金额】取负",
    "买方手续费的【结算金额】必须为原发票信息买方手续费的【结算金额】取负",
    "买方杂费的【结算金额】必须为原发票信息买方杂费的【结算金额】取负",
    "卖方佣金的【结算金额】必须为原发票信息卖方佣金的【结算金额】取负",
    "卖方手续费的【结算金额】必须为原发票信息卖方手续费的【结算金额】取负",
    "卖方杂费的【结算金额】必须为原发票信息卖方杂费的【结算金额】取负"};
const char *const kVehicleLines[] = {"佣金的【结算金额】必须为原发票信息佣金的【结算金额】取负",
                                     "手续费的【结算金额】必须为原发票信息手续费的【结算金额】取负",
                                     "杂费的【结算金额】必须为原发票信息杂费的【结算金额】取负"};

}  // namespace

// ---------------------------------------------------------------- construction

TInvoiceCell::TInvoiceCell(cell::SheetOps &cell, const QString &templateCode, common::TInvoiceTrans *trans, int mode,
                           const QString &invoiceType, StubEntry entry)
    : TemplateCode(templateCode), Trans(trans), Mode(mode), InvoiceType(invoiceType), cell_(cell),
      layout_(stubLayoutOf(templateCode)), entry_(entry) {
    if (!layout_) throw std::invalid_argument("no stub layout for template " + templateCode.toStdString());
    if (Trans) {
        if (!Trans->CurInUseSellList.empty()) KindCode = Trans->CurInUseSellList.front().ZBI_INVOICECODE;
        EnterpriseName = Trans->RTP_NAME;
        EnterpriseTaxId = Trans->RTP_IDENTIFYID;
        TaxOfficeId = Trans->BTO_ID;
        TaxOfficeName = Trans->BTO_NAME;
        InvoicingPointName = Trans->INVOICE_DOTNAME;
    }
    IsForeignCurrency = TInvoiceCommonClass::GetMoneyType(TemplateCode);
    IsFreight = TInvoiceCommonClass::GetIsHD(TemplateCode);
    TemplateFileName = TInvoiceCommonClass::GetCellFileName(TemplateCode);
    if (Trans) {
        db::Connection &conn = connection();
        TradeClassNames = TInvoiceCommonClass::GetAllHYFL(KindCode, QString::number(IsFreight), conn);
        for (const QString &name : TInvoiceCommonClass::GetAllUser(conn)) OperatorNames += name + QStringLiteral("\r\n");
        CurrencyNames = TInvoiceCommonClass::GetAllMCT_NAME(conn);
    }
    PayTypeNames = TInvoiceCommonClass::GetAllPayTypeStr();
    // The file name comes from the database: it must stay a plain name inside cll/.
    const auto path = safeJoin(programPath(QStringLiteral("cll")), TemplateFileName);
    const int opened = path && isSafeFileName(TemplateFileName) ? cell_.OpenFile(*path, QString()) : 0;
    TemplateOpened = opened == 1;
    // A template that is not there is said so; one that is there and does not open is never said
    // to be missing: its failure names the file and its cause. A template that opened has none.
    const qx::WriteCause cause = opened == 0 ? qx::WriteCause::NoFile : cell_.workbook().openCause();
    if (cause == qx::WriteCause::NoFile)
        ui::dialogs().warn(qx::withCause(
            QStringLiteral("加载数据模板错误,文件名为【") + TemplateFileName + QStringLiteral("】的模板文件不存在！"), cause));
    else if (!TemplateOpened)
        ui::dialogs().warn(cell_.OpenFailureText());
}

TInvoiceCell::~TInvoiceCell() = default;

db::Connection &TInvoiceCell::connection() const { return Trans->Connection(); }

std::unique_ptr<TInvoiceCell> makeStubCell(StubEntry entry, cell::SheetOps &cell, const QString &templateCode,
                                           common::TInvoiceTrans *trans, int mode, const QString &invoiceType) {
    const bool first = entry == StubEntry::First;
    // BEGIN written names: stub factory
    // Written by qx_invoice_names (invoice/tools/written_names.cpp) from the template numbers of the stub layout table
    // (stubTemplateNumbers). Do not edit these lines: change the tables, then run build/tools/qx_invoice_names <source
    // folder>.
    if (templateCode == QLatin1String("001")) {
        if (first) return std::make_unique<TInvoiceCell_001_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_001_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("002")) {
        if (first) return std::make_unique<TInvoiceCell_002_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_002_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("003")) {
        if (first) return std::make_unique<TInvoiceCell_003_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_003_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("004")) {
        if (first) return std::make_unique<TInvoiceCell_004_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_004_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("005")) {
        if (first) return std::make_unique<TInvoiceCell_005_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_005_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("006")) {
        if (first) return std::make_unique<TInvoiceCell_006_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_006_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("007")) {
        if (first) return std::make_unique<TInvoiceCell_007_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_007_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("008")) {
        if (first) return std::make_unique<TInvoiceCell_008_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_008_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("009")) {
        if (first) return std::make_unique<TInvoiceCell_009_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_009_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("010")) {
        if (first) return std::make_unique<TInvoiceCell_010_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_010_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("011")) {
        if (first) return std::make_unique<TInvoiceCell_011_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_011_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("012")) {
        if (first) return std::make_unique<TInvoiceCell_012_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_012_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("013")) {
        if (first) return std::make_unique<TInvoiceCell_013_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_013_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("014")) {
        if (first) return std::make_unique<TInvoiceCell_014_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_014_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("021")) {
        if (first) return std::make_unique<TInvoiceCell_021_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_021_02>(cell, templateCode, trans, mode, invoiceType);
    }
    if (templateCode == QLatin1String("022")) {
        if (first) return std::make_unique<TInvoiceCell_022_01>(cell, templateCode, trans, mode, invoiceType);
        return std::make_unique<TInvoiceCell_022_02>(cell, templateCode, trans, mode, invoiceType);
    }
    // END written names: stub factory
    return nullptr;
}

// ---------------------------------------------------------------- positions and fields

TCellInfo TInvoiceCell::position(StubField f) const {
    const int c = layout_->col[int(f)];
    if (c <= 0) return {};
    return {c, layout_->row[int(f)], 0};
}

TCellInfo TInvoiceCell::position(StubItem f, int index) const {
    const int c = layout_->itemCol[int(f)];
    if (c <= 0) return {};
    return {c, layout_->itemRowOffset + index, 0};
}

QString TInvoiceCell::GetCell_BBString(const TCellInfo &p) const {
    return p.Col ? trimmedText(cell_.GetCellString(p.Col, p.Row, p.Sheet)) : QString();
}
double TInvoiceCell::GetCell_BBDouble(const TCellInfo &p) const {
    return p.Col ? cell_.GetCellDouble(p.Col, p.Row, p.Sheet) : 0.0;
}
int TInvoiceCell::GetCell_BBInteger(const TCellInfo &p) const {
    return p.Col ? cell_.GetCellDigital(p.Col, p.Row, p.Sheet) : 0;
}
void TInvoiceCell::SetCell_BBString(const TCellInfo &p, const QString &v) {
    if (p.Col) cell_.SetCellString(p.Col, p.Row, p.Sheet, v);
}
void TInvoiceCell::SetCell_BBDouble(const TCellInfo &p, double v) {
    if (p.Col) cell_.SetCellDouble(p.Col, p.Row, p.Sheet, v);
}
void TInvoiceCell::SetCell_BBDate(const TCellInfo &p, const QString &v) {
    if (!p.Col) return;
    if (v.trimmed().isEmpty()) {
        SetCell_BBClearArea(p);
        return;
    }
    cell_.SetCellDateTime(p.Col, p.Row, p.Sheet, v);
}
void TInvoiceCell::SetCell_BBMaxText(const TCellInfo &p, int limit) {
    if (p.Col) cell_.SetCellLimitText(p.Col, p.Row, p.Sheet, limit & 0xFFFF);
}
void TInvoiceCell::SetCell_BBReadOnly(const TCellInfo &p, int type) {
    if (p.Col) cell_.SetCellInput(p.Col, p.Row, p.Sheet, type);
}
void TInvoiceCell::SetCell_BBSetDorpList(const TCellInfo &p, const QString &list) {
    if (p.Col) cell_.SetDroplistCell(p.Col, p.Row, p.Sheet, list, 4);
}
void TInvoiceCell::SetCell_BBClearArea(const TCellInfo &p) {
    if (p.Col) cell_.ClearArea(p.Col, p.Row, p.Col, p.Row, p.Sheet, 1);
}
void TInvoiceCell::SetCell_BBMinus(const TCellInfo &p, int flag) {
    if (p.Col) cell_.SetCellMinus(p.Col, p.Row, p.Sheet, flag);
}
void TInvoiceCell::SetCell_BBDigital(const TCellInfo &p, int digits) {
    if (p.Col) cell_.SetCellDigital(p.Col, p.Row, p.Sheet, digits);
}

QString TInvoiceCell::text(StubField f) const { return GetCell_BBString(position(f)); }
double TInvoiceCell::number(StubField f) const { return GetCell_BBDouble(position(f)); }
QString TInvoiceCell::text(StubItem f, int index) const { return GetCell_BBString(position(f, index)); }
double TInvoiceCell::number(StubItem f, int index) const { return GetCell_BBDouble(position(f, index)); }

bool TInvoiceCell::IsComputed(const TCellInfo &p) const {
    return p.Col && !cell_.GetFormula(p.Col, p.Row, p.Sheet).isEmpty();
}

// A field the template computes (an amount from its price and quantity) follows from the cells it
// is computed from: writing it would replace the formula by a value that no longer follows them, so
// field writes, loads and clearing leave it to the sheet.
void TInvoiceCell::setText(StubField f, const QString &v) {
    const TCellInfo p = position(f);
    if (IsComputed(p)) return;
    if (stubKindOf(f) == StubKind::Date)
        SetCell_BBDate(p, v);
    else
        SetCell_BBString(p, v);
}
void TInvoiceCell::setNumber(StubField f, double v) {
    const TCellInfo p = position(f);
    if (!IsComputed(p)) SetCell_BBDouble(p, v);
}
void TInvoiceCell::setText(StubItem f, int index, const QString &v) {
    const TCellInfo p = position(f, index);
    if (!IsComputed(p)) SetCell_BBString(p, v);
}
void TInvoiceCell::setNumber(StubItem f, int index, double v) {
    const TCellInfo p = position(f, index);
    if (!IsComputed(p)) SetCell_BBDouble(p, v);
}

void TInvoiceCell::clear(const StubRef &ref) {
    auto one = [&](const TCellInfo &p, StubKind kind) {
        if (IsComputed(p)) return;
        if (kind == StubKind::Date)
            SetCell_BBClearArea(p);
        else if (kind == StubKind::Number)
            SetCell_BBDouble(p, 0);
        else
            SetCell_BBString(p, QString());
    };
    if (ref.isItem()) {
        for (int i = 1; i <= kStubItemRows; ++i) one(position(StubItem(ref.item), i), stubKindOf(StubItem(ref.item)));
        return;
    }
    one(position(StubField(ref.field)), stubKindOf(StubField(ref.field)));
}

qint64 TInvoiceCell::GetSumAmt() const { return Money::fromDouble(number(F::SumAmt)).units; }

double TInvoiceCell::GetExchangeRate() const { return layout_->has(F::ExchangeRate) ? number(F::ExchangeRate) : 1.0; }
QString TInvoiceCell::GetMoneyType() const {
    return layout_->has(F::MoneyType) ? text(F::MoneyType) : QStringLiteral("人民币元");
}
QString TInvoiceCell::GetMoneyTypeId() const {
    return layout_->has(F::MoneyTypeId) ? text(F::MoneyTypeId) : QStringLiteral("156");
}

void TInvoiceCell::WriteItNameList(int index, const QString &list) {
    SetCell_BBSetDorpList(position(I::ItName, index), list);
}

// ---------------------------------------------------------------- set-up

void TInvoiceCell::CellInit() {
    SetCellShowProperty();
    SetCellMaxText();
    SetCellInitData();
    SetCellReadOnly();
}

void TInvoiceCell::SetCellShowProperty() {
    cell::showAsForm(cell_);
    cell_.SetShowCellTip(false);
}

void TInvoiceCell::SetCellMaxText() {
    for (int i = 1; i <= kStubItemRows; ++i)
        for (const auto &[ref, limit] : layout_->limits)
            if (ref.isItem()) SetCell_BBMaxText(position(StubItem(ref.item), i), limit);
    for (const auto &[ref, limit] : layout_->limits)
        if (!ref.isItem()) SetCell_BBMaxText(position(StubField(ref.field)), limit);
}

void TInvoiceCell::SetCellInitData() {
    SetCell_BBReadOnly(position(F::InvoiceUserName), 0);
    SetCell_BBSetDorpList(position(F::InvoiceUserName), OperatorNames);
    const unsigned init = layout_->init;
    if (init & InitTradeList) SetCell_BBSetDorpList(position(F::TtName), TradeClassNames);
    if (init & InitPayeeIsSelf) {
        SetRecvName(EnterpriseName);
        SetRecvCode(EnterpriseTaxId);
    }
    SetInvoiceDotName(InvoicingPointName);
    if (init & InitTaxOffice) {
        SetBotName(TaxOfficeName);
        SetBotId(TaxOfficeId);
    }
    if (init & InitCurrencyList) SetCell_BBSetDorpList(position(F::MoneyType), CurrencyNames);
    SetCell_BBSetDorpList(position(F::PayTypeName), PayTypeNames);
    if (init & InitRepRtpIsSelf) {
        SetRepRtpName(EnterpriseName);
        SetRepRtpCode(EnterpriseTaxId);
    }
    // Each name and the cell of its code: a name the layout does not place is no cell of the sheet
    // and declares nothing, a name without a code cell has none.
    const auto declare = [this](const TCellInfo &name, const TCellInfo &code) {
        cell_.SetDropCodeCell(name.Col, name.Row, name.Sheet, code.Col, code.Row);
    };
    declare(position(F::TtName), position(F::TtId));
    declare(position(F::InvoiceUserName), position(F::InvoiceUserId));
    declare(position(F::MoneyType), position(F::MoneyTypeId));
    declare(position(F::PayTypeName), position(F::PayTypeId));
    declare(position(F::PayerTypeName), position(F::PayerType));
    for (int i = 1; i <= kStubItemRows; ++i) declare(position(I::ItName, i), position(I::ItId, i));
}

void TInvoiceCell::SetCellReadOnly() {
    const TCellInfo date = position(F::MakeOutDate);
    SetCell_BBReadOnly(date, 0);
    if (date.Col) {
        cell_.SetCellNumType(date.Col, date.Row, date.Sheet, 3);
        cell_.SetCellDateStyle(date.Col, date.Row, date.Sheet, 2);
    }
    SetCell_BBReadOnly(position(F::CurCode), 0);
    SetCell_BBReadOnly(position(F::CurNum), 0);
    SetCell_BBReadOnly(position(F::InvoiceUserName), 0);
    if (entry_ != StubEntry::Second) return;
    for (const StubRef &ref : layout_->secondLocked) {
        if (!ref.isItem()) SetCell_BBReadOnly(position(StubField(ref.field)), 5);
    }
    for (int i = 1; i <= kStubItemRows; ++i)
        for (const StubRef &ref : layout_->secondLocked)
            if (ref.isItem()) SetCell_BBReadOnly(position(StubItem(ref.item), i), 5);
    // What the second entry keys again although the template computes it: a plain cell, open.
    for (const StubRef &ref : layout_->secondKeyed) {
        const TCellInfo p = position(StubField(ref.field));
        if (!p.Col) continue;
        cell_.SetFormula(p.Col, p.Row, p.Sheet, QString());
        SetCell_BBDouble(p, 0);
        SetCell_BBReadOnly(p, 0);
    }
}

// ---------------------------------------------------------------- input checks

void TInvoiceCell::CellInputCheck(QStringList &messages) {
    const bool open = CellInputCheck_IfHavedUseableInvoice(messages) && CellInputCheck_IfHavedLocked(messages) &&
                      CellInputCheck_IfSysDateLessLockDate(messages) &&
                      CellInputCheck_IfSysDateLessCurUnbindLockDate(messages) &&
                      CellInputCheck_IfInputInvoiceInStoreBook(messages) &&
                      CellInputCheck_IfInputInvoiceInUsedList(messages);
    if (open) {
        CellInputCheck_IfInputMakeOutDateLessCurUnbindLockDate(messages);
        CellInputCheck_IfInputMakeOutDateLessLastMakeOutDate(messages);
        CellInputCheck_IfSumAmtOverLimitSumAmt(messages);
        CellInputCheck_IfMustInputFieldIsNotNull(messages);
        CellInputCheck_IfInputSubIsFull(messages);
        CellInputCheck_CheckPayCode(messages);
        CellInputCheck_Duplicate(messages);
    }
    // The party ids of the templates that carry them are checked also after a refusal above.
    CellInputCheck_CheckPartyIds(messages);
}

bool TInvoiceCell::CellInputCheck_IfHavedUseableInvoice(QStringList &messages) {
    if (Trans && !Trans->CurInUseSellList.empty()) return true;
    messages << QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！");
    return false;
}

bool TInvoiceCell::CellInputCheck_IfHavedLocked(QStringList &messages) {
    if (!Trans->LockInvoice || Trans->LockInvoice->CNLI_UNLOCKSTATUS != QLatin1String("1")) return true;
    messages << QStringLiteral("客户端已锁定，不允许存根联补录！");
    return false;
}

bool TInvoiceCell::CellInputCheck_IfSysDateLessLockDate(QStringList &messages) {
    // A context without a deadline counts as past it.
    if (Trans->INVOICE_LIMMIT.isValid() && TInvoiceCommonClass::now() <= Trans->INVOICE_LIMMIT) return true;
    messages << TInvoiceCommonClass::lockAfterDeadline(
        connection(), QStringLiteral("当前系统时间大于最大最大上传时限 ,客户端已经锁定，不允许存根联补录！"));
    return false;
}

bool TInvoiceCell::CellInputCheck_IfSysDateLessCurUnbindLockDate(QStringList &messages) {
    if (!Trans->LockInvoice) return true;
    const QDateTime unlock = TInvoiceCommonClass::StrToDateTimeX(Trans->LockInvoice->CUL_CURRENTUNLOCKDATE);
    if (!unlock.isValid() || TInvoiceCommonClass::now() >= unlock) return true;
    messages << QStringLiteral("当前系统时间异常，请检查！");
    return false;
}

namespace {
bool keepsItsNumber(const TInvoiceCell &c) {
    return c.Mode == 1 && c.GetCurCode() == c.GetOldCode() && c.GetCurNum() == c.GetOldNum();
}
}  // namespace

bool TInvoiceCell::CellInputCheck_IfInputInvoiceInStoreBook(QStringList &messages) {
    if (keepsItsNumber(*this)) return true;
    if (TInvoiceCommonClass::CheckInvoiceEnabled(KindCode, GetCurCode(), GetCurNum(), connection()) == 1) return true;
    messages << QStringLiteral("录入的发票不存在，请检查发票代码、发票号码！");
    return false;
}

bool TInvoiceCell::CellInputCheck_IfInputInvoiceInUsedList(QStringList &messages) {
    if (keepsItsNumber(*this)) return true;
    const common::TTInvoiceRec &lot = Trans->CurInUseSellList.front();
    // The numbers are compared as whole numbers; one that is not a whole number is not in the lot.
    bool okCur = false, okFirst = false, okLast = false;
    const qint64 number = GetCurNum().toLongLong(&okCur);
    const qint64 first = lot.CNSL_INVOICENOSTART.trimmed().toLongLong(&okFirst);
    const qint64 last = lot.CNSL_INVOICENOEND.trimmed().toLongLong(&okLast);
    if (KindCode == lot.ZBI_INVOICECODE && GetCurCode() == lot.ZIC_INVOICECODE && okCur && okFirst && okLast &&
        first <= number && number <= last)
        return true;
    messages << QStringLiteral("录入的发票不在当前启用号段，请检查！");
    return false;
}

void TInvoiceCell::CellInputCheck_IfInputMakeOutDateLessCurUnbindLockDate(QStringList &messages) {
    const QString date = GetMakeOutDate();
    if (date.isEmpty() || !Trans->LockInvoice) return;
    const QDateTime made = TInvoiceCommonClass::StrToDateTimeX(date);
    const QDateTime unlock = TInvoiceCommonClass::StrToDateTimeX(Trans->LockInvoice->CUL_CURRENTUNLOCKDATE);
    if (made.isValid() && unlock.isValid() && unlock.addDays(-90) > made)
        messages << QStringLiteral("不允许补录本次解锁批次90天之前的开票信息！");
}

void TInvoiceCell::CellInputCheck_IfInputMakeOutDateLessLastMakeOutDate(QStringList &messages) {
    const QDateTime last = TInvoiceCommonClass::fGetLastEditTime(connection(), QStringLiteral("CUL_FILECODE"));
    if (last.isValid() && last > TInvoiceCommonClass::now())
        messages << QStringLiteral("当前系统时间必须大于上次开票时间，请检查当前系统时间！");
}

void TInvoiceCell::CellInputCheck_IfSumAmtOverLimitSumAmt(QStringList &messages) {
    if (GetSumAmt() > Trans->CCLS_SUMTOTAL.units)
        messages << QStringLiteral("开票金额必须小于等于最大开票金额【") + Trans->CCLS_SUMTOTAL.toString() +
                        QStringLiteral("】！");
}

namespace {
// The length and full-width lines of a taxpayer id.
void checkId(const QString &id, const QString &label, QStringList &messages) {
    if (!id.isEmpty() && gbk::byteLength(id) < 15)
        messages << QStringLiteral("录入发票的【") + label + QStringLiteral("】必须为15位以上");
    if (TInvoiceCommonClass::isHasSignQJZF(id))
        messages << QStringLiteral("录入发票的【") + label + QStringLiteral("】不能含有全角字");
}
}  // namespace

void TInvoiceCell::CellInputCheck_CheckPayCode(QStringList &messages) {
    checkId(GetPayCode(), QStringLiteral("付款方纳税人识别号"), messages);
}

void TInvoiceCell::CellInputCheck_Duplicate(QStringList &messages) {
    const bool stored = TInvoiceCommonClass::checkInvoiceIfInUpInvoiceinfo(GetCurCode(), GetCurNum());
    if (stored && Mode == 0) messages << QStringLiteral("该发票已经存在开具信息，不允许重复开具！");
}

void TInvoiceCell::CellInputCheck_CheckPartyIds(QStringList &messages) {
    for (const StubIdCheck &c : layout_->idChecks) checkId(text(c.field), QString::fromUtf8(c.label), messages);
    if (layout_->taxBitCheck && GetTaxBit() >= 10000) messages << QStringLiteral("录入发票的【税率】值必须小于10000");
}

void TInvoiceCell::CellInputCheck_FieldIsNull(QStringList &messages, const QString &value, double number,
                                              const QString &kind, const QString &fieldName, const QString &entry) {
    bool empty = false;
    if (kind == QLatin1String("0")) empty = value.isEmpty();
    else if (kind == QLatin1String("1")) empty = number == 0;
    if (!empty) return;
    if (entry == QLatin1String("1"))
        messages << QStringLiteral("录入发票的【") + fieldName + QStringLiteral("】不能为空");
    else if (entry == QLatin1String("2"))
        messages << QStringLiteral("第二次录入发票的【") + fieldName + QStringLiteral("】不能为空");
}

void TInvoiceCell::CellInputCheck_IfMustInputFieldIsNotNull(QStringList &messages) {
    if (entry_ == StubEntry::Second) return;
    for (const StubMandatory &m : layout_->mandatory) {
        const QString label = QString::fromUtf8(m.label);
        if (!m.number)
            CellInputCheck_FieldIsNull(messages, text(m.field), 0, QStringLiteral("0"), label, QStringLiteral("1"));
        else if (m.field == F::SumAmt)
            CellInputCheck_FieldIsNull(messages, {}, double(GetSumAmt()) / 10000.0, QStringLiteral("1"), label,
                                       QStringLiteral("1"));
        else
            CellInputCheck_FieldIsNull(messages, {}, number(m.field), QStringLiteral("1"), label, QStringLiteral("1"));
    }
}

void TInvoiceCell::CellInputCheck_IfInputSubIsFull(QStringList &messages) {
    const StubItems kind = layout_->items;
    if (kind == StubItems::Auction || kind == StubItems::Vehicle) return;
    bool anySettled = false;
    const I price = layout_->has(I::Price_Df) ? I::Price_Df : I::PriceForg_Df;
    for (int i = 1; i <= kStubItemRows; ++i) {
        const QString index = QString::number(i);
        const QString incomplete = QStringLiteral("结算项目明细信息第【") + index + QStringLiteral("】行:信息不完整，请检查！");
        if (kind == StubItems::Office) {
            const bool texts[] = {!GetItName(i).isEmpty(), !GetFootItem(i).isEmpty(), !GetPayLimit(i).isEmpty(),
                                  !GetRecvTime(i).isEmpty()};
            const bool amount = GetFootSumRmb(i) != 0;
            const bool all = texts[0] && texts[1] && texts[2] && texts[3] && amount;
            const bool none = !texts[0] && !texts[1] && !texts[2] && !texts[3] && !amount;
            if (!none) anySettled = true;
            if (!all && !none) messages << incomplete;
            continue;
        }
        const bool name = !GetItName(i).isEmpty(), item = !GetFootItem(i).isEmpty();
        if (name || item) {
            anySettled = true;
            if (!(name && item)) messages << incomplete;
        }
        if (kind != StubItems::General) continue;
        const bool rep = !GetRepItem_Df(i).isEmpty();
        const double p = number(price, i), n = GetNum_Df(i);
        if ((rep || p != 0 || n != 0) && (!rep || p == 0 || n == 0))
            messages << QStringLiteral("代收代付项目明细信息第【") + index + QStringLiteral("】行:信息不完整，请检查！");
    }
    if (!anySettled && layout_->noItemsLine) messages << QString::fromUtf8(layout_->noItemsLine);
}

// ---------------------------------------------------------------- a stored invoice

QString TInvoiceCell::findFileCode(const QString &code, const QString &number) {
    try {
        db::Query q(connection(), QStringLiteral("select * FROM CN_UPINVOICEINFO where ZIC_INVOICECODE=:ZIC_INVOICECODE "
                                                 " and CUL_STARTNUM=:CUL_STARTNUM "));
        q.bind(QStringLiteral("ZIC_INVOICECODE"), code).bind(QStringLiteral("CUL_STARTNUM"), number).open();
        return q.eof() ? QString() : q.text(QStringLiteral("CUL_FILECODE"));
    } catch (const db::Error &e) {
        databaseFault(e);
        return {};
    }
}

void TInvoiceCell::QueryAndShowInvoice(const QString &code, const QString &number) {
    const QString fileCode = findFileCode(code, number);
    // A stored record is written name and code together, whatever order its fields are read in.
    const cell::SheetOps::NamesTogether together(cell_);
    QueryAndShowInvoice_main(fileCode);
    QueryAndShowInvoice_js(fileCode);
    // The roll form has no collected-on-behalf rows and never looks at them.
    if (layout_->items != StubItems::Roll) QueryAndShowInvoice_dd(fileCode);
}

void TInvoiceCell::CheckInputAndOffSetInvoice(const QString &code, const QString &number, QStringList &messages) {
    const QString fileCode = findFileCode(code, number);
    CheckInputAndOffSetInvoice_sub_main(fileCode, messages);
    CheckInputAndOffSetInvoice_sub_js(fileCode, messages);
    if (layout_->items != StubItems::Roll) CheckInputAndOffSetInvoice_sub_dd(fileCode, messages);
}

void TInvoiceCell::QueryAndShowInvoice_main(const QString &fileCode) {
    try {
        db::Query q(connection(), QStringLiteral("select * FROM CN_UPINVOICEINFO where CUL_FILECODE=:CUL_FILECODE "));
        q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
        if (q.eof()) return;
        db::Connection &conn = connection();
        const cell::SheetOps::NamesTogether together(cell_);
        for (const StubLoad &l : layout_->load) {
            const QString column = l.column ? QString::fromLatin1(l.column) : QString();
            const QString stored = l.column ? q.text(column) : QString();
            switch (l.conv) {
            case StubConv::Text: setText(l.field, stored); break;
            case StubConv::Stamp: setText(l.field, stampText(stored, kStampFormat)); break;
            case StubConv::Day: setText(l.field, stampText(stored, kDay)); break;
            case StubConv::Number: setNumber(l.field, q.number(column)); break;
            case StubConv::Money: setNumber(l.field, Money::fromVariant(q.value(column)).toDouble()); break;
            case StubConv::TradeName: setText(l.field, TInvoiceCommonClass::GetZhCUL_TID(stored, conn)); break;
            case StubConv::PayTypeName: setText(l.field, TInvoiceCommonClass::GetPayTypeName(stored)); break;
            case StubConv::CurrencyName: setText(l.field, TInvoiceCommonClass::GetMCT_NAME(stored, conn)); break;
            case StubConv::PayerTypeName:
                setText(l.field, TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_payertype"), stored));
                break;
            case StubConv::DotName: setText(l.field, InvoicingPointName); break;
            }
        }
        LoadedIfRecvSourInvoice = q.text(QStringLiteral("CUL_IFRECVSOURINVOICE"));
        LoadedInvoiceState = q.text(QStringLiteral("CUL_INVOICESTATE"));
        LoadedSourInvoiceCode = q.text(QStringLiteral("CUL_SOURINVOICECODE"));
        LoadedSourStartNum = q.text(QStringLiteral("CUL_SOURSTARTNUM"));
        LoadedBlankOutUser = q.text(QStringLiteral("CUL_BLANKOUTUSER"));
        LoadedBlankOutUserName = q.text(QStringLiteral("CUL_BLANKOUTUSERNAME"));
        const QString blankOut = q.text(QStringLiteral("CUL_BLANKOUTDATE"));
        LoadedBlankOutDate = blankOut.isEmpty() ? QString() : stampText(blankOut, kDay);
    } catch (const db::Error &e) {
        databaseFault(e);
    }
}

void TInvoiceCell::QueryAndShowInvoice_js(const QString &fileCode) {
    if (layout_->items == StubItems::Auction || layout_->items == StubItems::Vehicle)
        loadFees(fileCode);
    else
        loadRows(fileCode, false);
}

void TInvoiceCell::QueryAndShowInvoice_dd(const QString &fileCode) {
    if (layout_->items == StubItems::General) loadRows(fileCode, true);
}

// Issuing numbers the rows of an invoice from 0: the stored row i stands on item row i + 1, the
// first item row of the sheet and the following ones. A row outside the five is not shown.
void TInvoiceCell::loadRows(const QString &fileCode, bool collected) {
    const cell::SheetOps::NamesTogether together(cell_);
    try {
        db::Connection &conn = connection();
        db::Query q(conn, collected ? QStringLiteral("select * FROM CN_UPINVOICEINFO_REPITEM where CUL_FILECODE=:CUL_FILECODE "
                                                     " order by CULS_ITEMINDEX asc")
                                    : QStringLiteral("select * FROM CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:CUL_FILECODE "
                                                     " order by CULS_ITEMINDEX asc"));
        q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
        for (; !q.eof(); q.next()) {
            const int i = int(q.integer(QStringLiteral("CULS_ITEMINDEX"))) + 1;
            if (i < 1 || i > kStubItemRows) continue;
            if (collected) {
                SetRepItem_Df(i, q.text(QStringLiteral("CULS_REPITEM")));
                SetUnit_Df(i, q.text(QStringLiteral("CULS_UNIT")));
                SetPrice_Df(i, q.number(QStringLiteral("CULS_PRICE")));
                SetPriceForg_Df(i, q.number(QStringLiteral("CULS_PRICEFORG")));
                SetNum_Df(i, q.number(QStringLiteral("CULS_NUM")));
                continue;
            }
            const QString itemCode = q.text(QStringLiteral("IT_CODE"));
            SetItId(i, itemCode);
            SetItName(i, TInvoiceCommonClass::GetZhIT_CODE(itemCode, conn));
            SetFootItem(i, q.text(QStringLiteral("CULS_FOOTITEM")));
            SetUnit(i, q.text(QStringLiteral("CULS_UNIT")));
            SetPrice(i, q.number(QStringLiteral("CULS_PRICE")));
            SetPriceForg(i, q.number(QStringLiteral("CULS_PRICEFORG")));
            SetNum(i, q.number(QStringLiteral("CULS_NUM")));
            SetPayLimit(i, q.text(QStringLiteral("CULS_PAYLIMIT")));
            SetRecvTime(i, q.text(QStringLiteral("CULS_RECVTIME")));
            if (layout_->loadsItemAmount) SetFootSumRmb(i, q.number(QStringLiteral("CULS_FOOTSUMRMB")));
        }
    } catch (const db::Error &e) {
        databaseFault(e);
    }
}

void TInvoiceCell::loadFees(const QString &fileCode) {
    try {
        db::Query q(connection(), QStringLiteral("select * FROM CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:CUL_FILECODE "
                                                 " order by CULS_ITEMINDEX asc"));
        q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
        for (; !q.eof(); q.next()) {
            const int fee = feeOf(q.text(QStringLiteral("CULS_FOOTITEM")));
            const double amount = Money::fromVariant(q.value(QStringLiteral("CULS_FOOTSUMRMB"))).toDouble();
            if (layout_->items == StubItems::Auction) {
                const StubField f = auctionFee(q.text(QStringLiteral("CULS_PAYLIMIT")), fee);
                if (f != F::Count) setNumber(f, amount);
                continue;
            }
            if (!fee) continue;
            setText(StubField(int(F::DW1) + fee - 1), q.text(QStringLiteral("CULS_UNIT")));
            setNumber(StubField(int(F::DJ1) + fee - 1), Money::fromVariant(q.value(QStringLiteral("CULS_PRICE"))).toDouble());
            setNumber(StubField(int(F::SL1) + fee - 1), double(qint64(q.number(QStringLiteral("CULS_NUM")))));
            setNumber(StubField(int(F::JSJE1) + fee - 1), amount);
        }
    } catch (const db::Error &e) {
        databaseFault(e);
    }
}

// ---------------------------------------------------------------- a reversal against its source

void TInvoiceCell::CheckInputAndOffSetInvoice_IfEquals_String(const QString &fieldName, const QString &a,
                                                             const QString &b, QStringList &messages) {
    if (a != b)
        messages << QStringLiteral("原发票信息的【") + fieldName + QStringLiteral("】和冲销发票的【") + fieldName +
                        QStringLiteral("】不符");
}

void TInvoiceCell::CheckInputAndOffSetInvoice_IfEquals_Double(const QString &fieldName, double a, double b,
                                                             QStringList &messages) {
    if (a != b)
        messages << QStringLiteral("原发票信息的【") + fieldName + QStringLiteral("】和冲销发票的【") + fieldName +
                        QStringLiteral("】不符");
}

void TInvoiceCell::CheckInputAndOffSetInvoice_sub_main(const QString &fileCode, QStringList &messages) {
    try {
        db::Query q(connection(), QStringLiteral("select * FROM CN_UPINVOICEINFO where CUL_FILECODE=:CUL_FILECODE "));
        q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
        if (q.eof()) return;
        if (q.text(QStringLiteral("CUL_MODELTYPE")) != GetModelType()) {
            messages << QStringLiteral("原发票信息的【模板类型】和冲销发票的【模板类型】不符");
            return;
        }
        for (const StubCompare &c : layout_->compare) {
            const QString column = QString::fromLatin1(c.column), label = QString::fromUtf8(c.label);
            if (c.conv == StubConv::Number)
                CheckInputAndOffSetInvoice_IfEquals_Double(label, q.number(column), number(c.field), messages);
            else if (c.conv == StubConv::Day)
                CheckInputAndOffSetInvoice_IfEquals_String(label, stampText(q.text(column), kDay), text(c.field),
                                                           messages);
            else
                CheckInputAndOffSetInvoice_IfEquals_String(label, q.text(column), text(c.field), messages);
        }
    } catch (const db::Error &e) {
        databaseFault(e);
    }
}

void TInvoiceCell::CheckInputAndOffSetInvoice_sub_js(const QString &fileCode, QStringList &messages) {
    if (layout_->items == StubItems::Auction || layout_->items == StubItems::Vehicle)
        compareFeeRows(fileCode, messages);
    else
        compareGeneralRows(fileCode, messages, false);
}

void TInvoiceCell::CheckInputAndOffSetInvoice_sub_dd(const QString &fileCode, QStringList &messages) {
    if (layout_->items == StubItems::General) compareGeneralRows(fileCode, messages, true);
}

bool TInvoiceCell::itemFilled(int i) const {
    const I price = layout_->has(I::Price) ? I::Price : I::PriceForg;
    if (layout_->items == StubItems::Office)
        return !GetItName(i).isEmpty() || !GetFootItem(i).isEmpty() || !GetPayLimit(i).isEmpty() ||
               !GetRecvTime(i).isEmpty() || GetFootSumRmb(i) != 0;
    return !GetItName(i).isEmpty() || !GetFootItem(i).isEmpty() || !GetUnit(i).isEmpty() || number(price, i) != 0 ||
           GetNum(i) != 0;
}

void TInvoiceCell::compareGeneralRows(const QString &fileCode, QStringList &messages, bool collected) {
    const I price = collected ? (layout_->has(I::Price_Df) ? I::Price_Df : I::PriceForg_Df)
                              : (layout_->has(I::Price) ? I::Price : I::PriceForg);
    const QString priceColumn =
        price == I::PriceForg || price == I::PriceForg_Df ? QStringLiteral("CULS_PRICEFORG") : QStringLiteral("CULS_PRICE");
    int filled = 0;
    for (int i = 1; i <= kStubItemRows; ++i) {
        if (collected)
            filled += !GetRepItem_Df(i).isEmpty() || !GetUnit_Df(i).isEmpty() || number(price, i) != 0 || GetNum_Df(i) != 0;
        else
            filled += itemFilled(i);
    }
    try {
        db::Query q(connection(), collected ? QStringLiteral("select * FROM CN_UPINVOICEINFO_REPITEM where CUL_FILECODE=:CUL_FILECODE "
                                                             " order by CULS_ITEMINDEX asc")
                                            : QStringLiteral("select * FROM CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:CUL_FILECODE "
                                                             " order by CULS_ITEMINDEX asc"));
        q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
        if (q.rowCount() != filled) {
            messages << (collected ? QStringLiteral("原发票信息的代收代付项目明细条数和冲销发票的代收代付项目明细条数不符")
                                   : QStringLiteral("原发票信息的结算项目明细条数和冲销发票的结算项目明细条数不符"));
            return;
        }
        const bool office = layout_->items == StubItems::Office;
        for (; !q.eof(); q.next()) {
            const int i = int(q.integer(QStringLiteral("CULS_ITEMINDEX"))) + 1;
            if (i < 1 || i > kStubItemRows) continue;
            const QString prefix = (collected ? QStringLiteral("代收代付项目明细第") : QStringLiteral("结算项目明细第")) +
                                   QString::number(i);
            auto differs = [&](const QString &stored, const QString &sheet, const char *label) {
                if (stored != sheet)
                    messages << prefix + QStringLiteral("行原发票信息的【") + QString::fromUtf8(label) +
                                    QStringLiteral("】和冲销发票的【") + QString::fromUtf8(label) + QStringLiteral("】不符");
            };
            if (collected) {
                differs(q.text(QStringLiteral("CULS_REPITEM")), GetRepItem_Df(i), "代收代付项目");
                differs(q.text(QStringLiteral("CULS_UNIT")), GetUnit_Df(i), "单位");
            } else {
                differs(q.text(QStringLiteral("IT_CODE")), GetItId(i), "项目分类");
                differs(q.text(QStringLiteral("CULS_FOOTITEM")), GetFootItem(i), "结算项目");
                if (office) {
                    differs(q.text(QStringLiteral("CULS_PAYLIMIT")), GetPayLimit(i), "收费标准");
                    differs(q.text(QStringLiteral("CULS_RECVTIME")), GetRecvTime(i), "收费时间");
                    if (q.number(QStringLiteral("CULS_FOOTSUMRMB")) + GetFootSumRmb(i) != 0)
                        messages << prefix + QStringLiteral("行冲销发票的【金额】必须为原发票信息的【金额】取负");
                    continue;
                }
                differs(q.text(QStringLiteral("CULS_UNIT")), GetUnit(i), "单位");
            }
            if (q.number(priceColumn) + number(price, i) != 0)
                messages << prefix + QStringLiteral("行冲销发票的【单价】应该等于原发票信息的【单价】取负");
            const double sheetNum = collected ? GetNum_Df(i) : GetNum(i);
            if (q.number(QStringLiteral("CULS_NUM")) - sheetNum != 0)
                messages << prefix + QStringLiteral("行原发票信息的【数量】和冲销发票的【数量】不符");
        }
    } catch (const db::Error &e) {
        databaseFault(e);
    }
}

// An auction invoice is stored with six fee rows, a vehicle invoice with its three fee rows.
void TInvoiceCell::compareFeeRows(const QString &fileCode, QStringList &messages) {
    const bool auction = layout_->items == StubItems::Auction;
    try {
        db::Query q(connection(), QStringLiteral("select * FROM CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:CUL_FILECODE "
                                                 " order by CULS_ITEMINDEX asc"));
        q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
        if (q.rowCount() != (auction ? 6 : 3)) {
            messages << QStringLiteral("原发票信息的结算项目明细条数和冲销发票的结算项目明细条数不符");
            return;
        }
        for (; !q.eof(); q.next()) {
            const int fee = feeOf(q.text(QStringLiteral("CULS_FOOTITEM")));
            StubField f = F::Count;
            const char *line = nullptr;
            if (auction) {
                f = auctionFee(q.text(QStringLiteral("CULS_PAYLIMIT")), fee);
                if (f != F::Count) line = kAuctionLines[int(f) - int(F::YJ1)];
            } else if (fee) {
                f = StubField(int(F::JSJE1) + fee - 1);
                line = kVehicleLines[fee - 1];
            }
            if (f == F::Count) continue;
            if (q.number(QStringLiteral("CULS_FOOTSUMRMB")) + number(f) != 0) messages << QString::fromUtf8(line);
        }
    } catch (const db::Error &e) {
        databaseFault(e);
    }
}

// ---------------------------------------------------------------- values

// The rule goes on the signed amounts and on the keyed cells a computed amount follows from: the
// operator keys the sign there.
void TInvoiceCell::SetCellMinus(int flag) {
    for (int i = 1; i <= kStubItemRows; ++i)
        for (const StubRef &ref : layout_->signCells)
            if (ref.isItem()) SetCell_BBMinus(position(StubItem(ref.item), i), flag);
    for (const StubRef &ref : layout_->signCells)
        if (!ref.isItem()) SetCell_BBMinus(position(StubField(ref.field)), flag);
    for (const StubRef &ref : layout_->signInputs) SetCell_BBMinus(position(StubField(ref.field)), flag);
}

// A computed amount is left to the sheet (the field writers skip it) and turns with its negated
// unit price.
void TInvoiceCell::SetNegativeValue() {
    for (int i = 1; i <= kStubItemRows; ++i)
        for (const StubRef &ref : layout_->signCells)
            if (ref.isItem()) setNumber(StubItem(ref.item), i, 0 - number(StubItem(ref.item), i));
    for (const StubRef &ref : layout_->signCells)
        if (!ref.isItem()) setNumber(StubField(ref.field), 0 - number(StubField(ref.field)));
    for (int k = 0; k < layout_->negatedInputs && k < int(layout_->signInputs.size()); ++k) {
        const StubField f = StubField(layout_->signInputs[size_t(k)].field);
        setNumber(f, 0 - number(f));
    }
}

void TInvoiceCell::ClearInputInfo() {
    for (const StubRef &ref : layout_->clearList)
        if (!ref.isItem()) clear(ref);
    for (int i = 1; i <= kStubItemRows; ++i)
        for (const StubRef &ref : layout_->clearList) {
            if (!ref.isItem()) continue;
            const StubItem f = StubItem(ref.item);
            if (stubKindOf(f) == StubKind::Number)
                setNumber(f, i, 0);
            else
                setText(f, i, QString());
        }
}

// ---------------------------------------------------------------- dependent cells

namespace {
bool at(const TCellInfo &p, int col, int row, int sheet) {
    return p.Col && p.Col == col && p.Row == row && p.Sheet == sheet;
}
}  // namespace

void TInvoiceCell::SelectTtNameList(int col, int row, int sheet) {
    if (!at(position(F::TtName), col, row, sheet)) return;
    db::Connection &conn = connection();
    const QString trade = GetTtName();
    SetTtId(TInvoiceCommonClass::GetCUL_TID(trade, conn));
    const QString names = TInvoiceCommonClass::GetAllXMFL(KindCode, QString::number(IsFreight), trade, conn);
    for (int i = 1; i <= kStubItemRows; ++i) {
        SetItName(i, QString());
        SetItId(i, QString());
        WriteItNameList(i, QString());
        WriteItNameList(i, names);
    }
}

void TInvoiceCell::SelectItNameList(int col, int row, int sheet) {
    const TCellInfo first = position(I::ItName, 1), last = position(I::ItName, kStubItemRows);
    if (!first.Col || col != first.Col || sheet != first.Sheet || row < first.Row || row > last.Row) return;
    const int index = row - layout_->itemRowOffset;
    SetItId(index, TInvoiceCommonClass::GetIT_CODE(GetItName(index), connection()));
}

void TInvoiceCell::SelectInvoiceUserNameList(int col, int row, int sheet) {
    if (at(position(F::InvoiceUserName), col, row, sheet))
        SetInvoiceUserId(TInvoiceCommonClass::GetUserID(GetInvoiceUserName(), connection()));
}

void TInvoiceCell::SelectMoneyTypeList(int col, int row, int sheet) {
    if (at(position(F::MoneyType), col, row, sheet))
        SetMoneyTypeId(TInvoiceCommonClass::GetMCT_ID(GetMoneyType(), connection()));
}

void TInvoiceCell::SelectPayTypeNameList(int col, int row, int sheet) {
    if (at(position(F::PayTypeName), col, row, sheet))
        SetPayTypeId(TInvoiceCommonClass::GetPayTypeIdByName(GetPayTypeName()));
}

void TInvoiceCell::SelectPayerTypeNameList(int col, int row, int sheet) {
    if (at(position(F::PayerTypeName), col, row, sheet))
        setPayerType(TInvoiceCommonClass::GetDictByTypeAndName(QStringLiteral("dict_payertype"), GetPayerTypeName()));
}

void TInvoiceCell::InitItNameList() {
    const QString names = TInvoiceCommonClass::GetAllXMFL(KindCode, QString::number(IsFreight), GetTtName(), connection());
    for (int i = 1; i <= kStubItemRows; ++i) WriteItNameList(i, names);
}

}  // namespace qx::invoice
