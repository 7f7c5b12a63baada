/*
 * A form for adding the stub copy of a sold real-estate invoice. The operator keys it into two
 * sheets, Cell_BB and Cell_BBAgain, each with its own TCellPos built from the same map file.
 * PcellInit opens both templates and fills their drop lists. Leaving a cell of the first sheet
 * copies the copiedToSecond fields into the second. Saving syncs once more, requires every
 * compared field to match on both sheets, then books the house row and sends the request through
 * sendKept. Tfm_InvoiceStubRealNormal differs only in its titles.
 */
#include "qx/realty/RealStub.h"
#include "RealStore.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/realty/RealReverse.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"

#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace qx::realty {

using common::TCellPos;
using common::TInvoiceCommonClass;

namespace {

QString n(const char *name) { return QString::fromLatin1(name); }
void warn(const QString &text) { ui::dialogs().warn(text, ui::titleSystemInfo()); }
// Red sits in the low byte: rgb(241, 243, 250) = 241 + 243·256 + 250·65536 = 16446449, and white
// is 16777215.
constexpr int rgb(int r, int g, int b) { return r | (g << 8) | (b << 16); }

QStringList names(std::initializer_list<const char *> list) {
    QStringList out;
    for (const char *s : list) out << QString::fromLatin1(s);
    return out;
}

// Sets the named cells editable (input type `input`) on the background colour `color`.
void editable(TCellPos &p, cell::SheetOps &sheet, const QStringList &cells, int input, int color) {
    const int index = sheet.FindColorIndex(color, 1);
    for (const QString &name : cells) {
        p.SetCellInput(name, input);
        p.SetCellBackColor(name, index);
    }
}

}  // namespace

// Every name here is in compared() and none is in copiedToSecond(), so these are the fields whose
// match depends on the operator keying them twice. Each list is built once, on its first call.
const QStringList &Tfm_InvoiceStubRealBase::keyedTwice() {
    static const QStringList l = names({"RRIRHCONTRACTNO", "PAYTYPENAME", "ZICINVOICECODE", "CULSTARTNUM", "PAYNAME",
                                        "PAYID", "CULSFOOTSUMRMB", "RRIRHPRICETYPENAME"});
    return l;
}

// The other eight compared() names are copied here, so once a sync has run they hold the first
// sheet's values on both sheets.
const QStringList &Tfm_InvoiceStubRealBase::copiedToSecond() {
    static const QStringList l =
        names({"INVOICEDATE", "RRIRNAME", "RRIRID", "RRIRHDOORID", "CULSPRICE", "RRIRHAREATYPE", "RRIRHAREATYPE1",
               "RRIRHAREATYPE2", "RRIRHAREATYPENAME", "RRIRHAREA", "RRIRHREMARK", "USERID", "USERNAME", "RECVNAME",
               "RECVID"});
    return l;
}

// CheckCell compares each name's text on both maps and stops at the first that differs.
const QStringList &Tfm_InvoiceStubRealBase::compared() {
    static const QStringList l =
        names({"RRIRHCONTRACTNO", "PAYTYPENAME", "INVOICEDATE", "ZICINVOICECODE", "CULSTARTNUM", "PAYNAME", "PAYID",
               "RRIRNAME", "RRIRID", "RRIRHDOORID", "RRIRHAREATYPENAME", "RRIRHAREA", "CULSPRICE", "CULSFOOTSUMRMB",
               "RRIRHPRICETYPENAME", "RRIRHREMARK"});
    return l;
}

Tfm_InvoiceStubRealBase::Tfm_InvoiceStubRealBase(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                 common::TUserRight *userRight)
    : Tfm_InvoiceMakeOut_Real(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("销售不动产发票存根联补录"));
    RzPanel1->setText(QStringLiteral("销售不动产发票存根联补录"));
    BureauAction = RepeatAction = QStringLiteral("保存");
    BookingFailedText = QStringLiteral("保存失败！关联房屋失败");
    BookingExceptionText = QStringLiteral("保存异常！关联房屋异常");
    // The second sheet in a panel below the first, with a splitter between them.
    auto *layout = static_cast<QVBoxLayout *>(RzPanel2->layout());
    layout->removeWidget(Cell_BB);
    // Cell_BB is taken out of the panel's layout and put into the splitter, which then takes its
    // place at the top of the layout.
    Splitter = new QSplitter(Qt::Vertical, RzPanel2);
    Splitter->addWidget(Cell_BB);
    auto *panel = new QWidget(Splitter);
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    Cell_BBAgain = new cellview::TCell(panel);
    Cell_BBAgain->setObjectName(QStringLiteral("Cell_BBAgain"));
    Cell_BBAgain->LocalizeControl(2052);
    panelLayout->addWidget(Cell_BBAgain);
    Splitter->addWidget(panel);
    layout->insertWidget(0, Splitter);
    // Leaving a cell of the second sheet runs the same leaving check as on the first (the number
    // checks and the template's own), then brings the cells keyed once over again.
    bindLeavingCheck(Cell_BBAgain);
    // The direct connection runs the lambda inside the emit, so approve is written before the
    // emitter reads it: every edit on the second sheet is accepted.
    connect(Cell_BBAgain, &cellview::TCell::OnEditFinish, this, [](QString &, int &approve) { approve = 1; },
            Qt::DirectConnection);
}

Tfm_InvoiceStubRealBase::~Tfm_InvoiceStubRealBase() = default;

void Tfm_InvoiceStubRealBase::createPosMaps(const QString &mapFile) {
    Tfm_InvoiceMakeOut_Real::createPosMaps(mapFile);
    // The same map file makes each name resolve to the same cell on the second sheet. This needs
    // Cell_BBAgain, which the constructor creates.
    PosMapAgain = std::make_unique<TCellPos>(mapFile, Cell_BBAgain);
}

bool Tfm_InvoiceStubRealBase::PcellInit_GLOB() {
    for (cellview::TCell *sheet : {Cell_BB, Cell_BBAgain}) {
        // A sheet that already has a file is not opened again, but both sheets are shown as forms
        // every time.
        if (sheet->GetFileName().isEmpty()) {
            const auto path = safeJoin(programPath(QStringLiteral("cll")), CellFileName);
            // A name that leaves cll/ names no template: opened as none, so the message names that cause.
            const int r = sheet->OpenFile(path && isSafeFileName(CellFileName) ? *path : QString(), QString());
            // A stub record without its sheets would save nothing the operator typed: it stops.
            if (r != 1) {
                ui::stopForm(this, sheet->OpenFailureText());
                return false;
            }
        }
        cell::showAsForm(*sheet, {.allowSizeColInGrid = std::nullopt, .allowSizeRowInGrid = std::nullopt});
    }
    return true;
}

// Both look-ups raise when they cannot be read: the form's step that ran them says so with the
// cause (an opening stops; a picked receiver keeps the number it had), never an empty answer.
QString Tfm_InvoiceStubRealBase::getOldrtpnameStr(const QString &projectIndexId) const {
    // A RealStore is built on each call, on the transaction's connection; nothing is cached.
    return RealStore(InvoiceTrans->Connection()).oldTaxpayerNameLines(projectIndexId);
}

QString Tfm_InvoiceStubRealBase::getOldidentifyidbyname(const QString &name) const {
    return RealStore(InvoiceTrans->Connection()).oldTaxpayerIdentifyId(name);
}

void Tfm_InvoiceStubRealBase::PcellInit() {
    // The templates must open and both maps must exist before any cell is set; otherwise the cells
    // stay as the template left them.
    if (!PcellInit_GLOB()) return;
    KindCode.clear();  // the stub form does not read the number section
    if (!PosMap || !PosMapAgain) return;
    const QString users = InvoiceTrans ? TInvoiceCommonClass::GetAllUserStrWP(InvoiceTrans->Connection()) : QString();
    // The former taxpayers come first, then the current one: "A\nB\n" + "C" + "\n" gives the drop
    // list "A\nB\nC\n".
    const QString receivers = getOldrtpnameStr(ProjectIndexId) + (InvoiceTrans ? InvoiceTrans->RTP_NAME : QString()) +
                              QLatin1Char('\n');
    for (TCellPos *p : {PosMap.get(), PosMapAgain.get()}) {
        p->SetCellInput(n("ZICINVOICECODE"), 1);
        p->SetCellInput(n("CULSTARTNUM"), 1);
        if (InvoiceTrans) {
            p->SetCellString(n("DOT"), InvoiceTrans->INVOICE_DOT);
            p->SetCellString(n("DOTNAME"), InvoiceTrans->INVOICE_DOTNAME);
        }
        p->SetCellInput(n("USERNAME"), 1);
        p->SetDropListCell(n("USERNAME"), users);
        p->SetDropListCell(n("PAYTYPENAME"),
                           TInvoiceCommonClass::GetAllDictNameByType(QStringLiteral("dict_realpaytype")).join(QLatin1Char('\n')));
        p->SetDropListCell(n("RRIRHPRICETYPENAME"), TInvoiceCommonClass::GetAllDictNameStrByType(QStringLiteral("dict_pricetype")));
        p->SetDropListCell(n("RECVNAME"), receivers);
        p->SetDropListCell(n("ZICINVOICECODE"), TInvoiceCommonClass::GetAllDictIdStrByType(QStringLiteral("dict_invoiceCode")));
        declareDropCodes(*p);
        p->SetDropCodeCell(n("USERNAME"), n("USERID"));
        p->SetDropCodeCell(n("RECVNAME"), n("RECVID"));
        p->SetCellString(n("BTOID"), SubId);
        p->SetCellString(n("BTONAME"), SubName);
        p->SetCellString(n("RRIRHHOUSEID"), HouseId);
        // The formula is cleared first so the price holds a plain value the operator can key.
        p->SetFormula(n("CULSPRICE"), QString());
        p->SetCellDouble(n("CULSPRICE"), 0);
    }
    // The invoice date is keyed only on the first sheet; the second gets it by sync.
    PosMap->SetCellInput(n("INVOICEDATE"), 1);
    const int white = rgb(255, 255, 255);
    editable(*PosMap, *Cell_BB,
             names({"RRIRHCONTRACTNO", "INVOICEDATE", "ZICINVOICECODE", "CULSTARTNUM", "PAYNAME", "PAYID", "RECVNAME",
                    "RRIRNAME", "RRIRID", "RRIRHDOORID", "RRIRHREMARK1"}),
             1, white);
    editable(*PosMap, *Cell_BB, {n("CULSPRICE")}, 2, white);
    editable(*PosMapAgain, *Cell_BBAgain,
             names({"RRIRHCONTRACTNO", "ZICINVOICECODE", "CULSTARTNUM", "PAYNAME", "PAYID", "RECVNAME", "RRIRHREMARK1"}), 1,
             white);
    // Both names are in copiedToSecond, so a sync writes the first sheet's values over what is
    // keyed here.
    editable(*PosMapAgain, *Cell_BBAgain, names({"RRIRHAREATYPENAME", "RRIRHAREA"}), 5, rgb(241, 243, 250));
}

void Tfm_InvoiceStubRealBase::SetCellLimitForText() {
    for (TCellPos *p : {PosMap.get(), PosMapAgain.get()}) {
        if (!p) continue;
        // The same lengths hold on both sheets: 12 characters for the code, 8 for the number, 255
        // for the remark.
        p->SetCellLimitText(n("ZICINVOICECODE"), 12);
        p->SetCellLimitText(n("CULSTARTNUM"), 8);
        p->SetCellLimitText(n("RRIRHREMARK"), 255);
    }
}

void Tfm_InvoiceStubRealBase::clearCell() {
    // A map not yet built is skipped; names are emptied and the three amounts set to 0.
    for (TCellPos *p : {PosMap.get(), PosMapAgain.get()}) {
        if (!p) continue;
        for (const char *name : {"RRIRHCONTRACTNO", "PAYTYPENAME", "PAYTYPEID", "PAYNAME", "PAYID", "RRIRNAME", "RRIRID",
                                 "RRIRHDOORID", "RRIRHAREATYPE", "RRIRHAREATYPENAME", "RRIRHPRICETYPE",
                                 "RRIRHPRICETYPENAME", "BTOID", "BTONAME", "RECVNAME", "RECVID", "INVOICEDATE",
                                 "ZICINVOICECODE", "CULSTARTNUM", "USERID", "USERNAME"})
            p->SetCellString(n(name), QString());
        for (const char *name : {"RRIRHAREA", "CULSPRICE", "CULSFOOTSUMRMB"}) p->SetCellDouble(n(name), 0);
    }
}

void Tfm_InvoiceStubRealBase::DropCellChange(int col, int row) {
    // The base handles the drop first; only the first sheet's user and receiver ids are then set.
    Tfm_InvoiceMakeOut_Real::DropCellChange(col, row);
    if (!PosMap) return;
    TCellPos &p = *PosMap;
    if (isNamed(n("USERNAME"), col, row)) {
        p.SetCellString(n("USERID"), TInvoiceCommonClass::GetUserID(p.GetCellString(n("USERNAME")), InvoiceTrans->Connection()));
    } else if (isNamed(n("RECVNAME"), col, row)) {
        const QString name = p.GetCellString(n("RECVNAME")).trimmed();
        // No receiver named, no number: a former taxpayer kept without a name is nobody's choice.
        if (name.isEmpty()) p.SetCellString(n("RECVID"), QString());
        else
            p.SetCellString(n("RECVID"), name == InvoiceTrans->RTP_NAME.trimmed() ? InvoiceTrans->RTP_IDENTIFYID
                                                                                  : getOldidentifyidbyname(name));
    }
}

// Only names the first map knows are copied. A cell of data type 2 with text goes over as a
// number, anything else as text, and each is written at the second map's own position for that
// name.
void Tfm_InvoiceStubRealBase::SynchronizationCell_BB() {
    if (!PosMap || !PosMapAgain) return;
    for (const QString &name : copiedToSecond()) {
        int c = 0, r = 0, s = 0;
        if (!PosMap->GetPos(name, c, r, s)) continue;
        if (Cell_BB->GetCellDataType(c, r, s) == 2 && !Cell_BB->GetCellString(c, r, s).isEmpty())
            PosMapAgain->SetCellDouble(name, Cell_BB->GetCellDouble(c, r, s));
        else
            PosMapAgain->SetCellString(name, Cell_BB->GetCellString(c, r, s));
    }
}

void Tfm_InvoiceStubRealBase::Cell_BBAllowMove(QObject *sender, int oldCol, int oldRow, int newCol, int newRow,
                                               int &approve) {
    Tfm_InvoiceMakeOut_Real::Cell_BBAllowMove(sender, oldCol, oldRow, newCol, newRow, approve);
    // The sync runs whatever the base decided about the move.
    SynchronizationCell_BB();
}

bool Tfm_InvoiceStubRealBase::CheckCell() {
    // The sheet's own check comes first; the two-sheet comparison runs only when it passes.
    if (!runSheetCheck(*this, 102)) return false;
    for (const QString &name : compared()) {
        if (PosMap->GetCellString(name) != PosMapAgain->GetCellString(name)) {
            ui::dialogs().warn(QStringLiteral("两次录入的") + PosMap->GetCellCaption(name) + QStringLiteral("不一致！"),
                               ui::titleSystemMessage());
            return false;
        }
    }
    return true;
}

// The base record is kept except for the cleared invoice code and the two flags set below.
common::TCN_UPINVOICEINFO Tfm_InvoiceStubRealBase::CreatePrec() {
    common::TCN_UPINVOICEINFO r = Tfm_InvoiceMakeOut_Real::CreatePrec();
    r.ZBI_INVOICECODE.clear();
    r.CUL_IFPATCHINVOICE = QStringLiteral("6");
    r.OLDINVOICEFLAG = QStringLiteral("2");
    return r;
}

bool Tfm_InvoiceStubRealBase::SaveInvoice() {
    common::TCN_UPINVOICEINFO record;
    try {
        // A failure while building the request ends the save with the cause shown, before anything
        // is booked.
        record = CreatePrec();
    } catch (const std::exception &e) {
        warn(db::failureText(e, QStringLiteral("发送报文异常！")));
        return false;
    }
    // The sheet keeps what was keyed: the answer's amount, date and code are not written into it.
    // The house row is booked from the keyed invoice; the request is kept before it is sent.
    TRealLocalBooking b;
    b.Op = QString::fromLatin1(kRealStub);
    // The house row is booked without taking stock; code, number and house id are trimmed, and the
    // date is taken as keyed.
    b.TakesStock = false;
    b.HouseId = PosMap->GetCellString(n("RRIRHHOUSEID")).trimmed();
    b.InvoiceCode = PosMap->GetCellString(n("ZICINVOICECODE")).trimmed();
    b.Number = PosMap->GetCellString(n("CULSTARTNUM")).trimmed();
    b.Amount = amountText(n("CULSFOOTSUMRMB"));
    b.InvoiceDate = PosMap->GetCellString(n("INVOICEDATE"));
    return sendKept(b, [&](TRealLocalBooking &answered) {
        common::KPResult row;
        const Sent sent = sendIssue(record, QStringLiteral("保存失败,错误原因:"), row);
        // The settle flag is copied into the booking only when the send is Done.
        if (sent == Sent::Done) answered.SettleFlag = row.settleflag;
        return sent;
    });
}

void Tfm_InvoiceStubRealBase::btnSaveClick() {
    // The button is disabled while saving; updateButtons decides its state afterwards, whatever
    // the outcome.
    btnSave->setEnabled(false);
    beforeSave();
    // The sync comes before the check, so copied fields never differ only because the second sheet
    // is stale.
    SynchronizationCell_BB();
    const QString code = PosMap ? PosMap->GetCellString(n("ZICINVOICECODE")).trimmed() : QString();
    const QString number = PosMap ? PosMap->GetCellString(n("CULSTARTNUM")).trimmed() : QString();
    // The chain stops at its first false: check, then the operator's confirmation, then the save.
    // The success message shows only when all three pass.
    if (PosMap && CheckCell() && confirmInvoice(QStringLiteral("保存"), code, number) && SaveInvoice())
        ui::dialogs().warn(QStringLiteral("开票成功！"), ui::titleSystemMessage());
    updateButtons();
}

// The stub form does nothing further once a booking completes.
void Tfm_InvoiceStubRealBase::bookingCompleted() {}

Tfm_InvoiceStubRealNormal::Tfm_InvoiceStubRealNormal(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                     common::TUserRight *userRight)
    : Tfm_InvoiceStubRealBase(owner, invoiceTrans, userRight) {
    // Only the window and panel titles differ from the base form.
    setWindowTitle(QStringLiteral("网络存根联补录"));
    RzPanel1->setText(QStringLiteral("老不动产发票存根联补录"));
}

}  // namespace qx::realty
