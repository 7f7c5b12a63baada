/*
 * Builds the three forms that act on already issued real-estate sale invoices: reversal, void and
 * reprint, all on top of the real-estate issue form. Each form receives its source invoices in
 * SourceInvoices before it is prepared. PcellInit fills the sheet's named cells from the first
 * source invoice and its first item. btnSaveClick then runs the operation. Reversal issues a
 * negative invoice whose remark lists every reversed invoice. Void sends an A102 request for the
 * issued invoice through the kept-booking path. Reprint only prints again. After a booking,
 * houseMarks gives the rows written against the house.
 */
#include "qx/realty/RealReverse.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceCheck.h"
#include "qx/realty/RealOnlineList.h"
#include "qx/ui/Dialogs.h"

#include <QLabel>
#include <QPushButton>

namespace qx::realty {

using common::TCN_UPINVOICEINFO;
using common::TInvoiceCommonClass;

namespace {

// Cell names are plain ASCII, so Latin-1 conversion keeps them as written.
QString reverseName(const char *name) { return QString::fromLatin1(name); }
void warn(const QString &text) { ui::dialogs().warn(text, ui::titleSystemInfo()); }

// An amount as the reversal remark writes it: two decimals, at least two digits before the point.
QString remarkAmount(qint64 units) {
    // Pads only the integer part. For example "5.00" has its point at 1 and one digit, so it
    // becomes "05.00"; "-5.00" has its point at 2, minus the sign leaves one digit, so it gives
    // "-05.00"; "12.30" is returned unchanged.
    const QString text = realMoneyText(units);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const bool negative = text.startsWith(QLatin1Char('-'));
    const qsizetype digits = dot - (negative ? 1 : 0);
    return digits >= 2 ? text : text.left(negative ? 1 : 0) + QStringLiteral("0") + text.mid(negative ? 1 : 0);
}

// Sets the same caption on the window and the header panel, and gives the save button the
// operation's verb.
void setCaption(Tfm_InvoiceMakeOut_Real &form, const QString &caption, const QString &button) {
    form.setWindowTitle(caption);
    form.RzPanel1->setText(caption);
    form.btnSave->setText(button);
}

// The cells every form of an issued invoice fills from its first item: contract, house, project,
// tax office, door, area and the unit price (its formula removed).
void fillFromItem(common::TCellPos &p, const common::TCN_UPINVOICEINFO_ITEM &item) {
    p.SetCellString(reverseName("RRIRHCONTRACTNO"), item.RRIRH_CONTRACTNO);
    p.SetCellString(reverseName("RRIRHHOUSEID"), item.RRIRH_HOUSEID);
    p.SetCellString(reverseName("RRIRNAME"), item.RRIR_NAME);
    p.SetCellString(reverseName("RRIRID"), item.RRIR_ID);
    p.SetCellString(reverseName("BTOID"), item.RRIR_SUBID);
    p.SetCellString(reverseName("BTONAME"), item.RRIR_SUBNAME);
    p.SetCellString(reverseName("RRIRHDOORID"), item.RRIRH_DOORID);
    p.SetCellDouble(reverseName("RRIRHAREA"), item.RRIRH_AREA.toDouble());
    // The formula is cleared first so that the stored unit price is not recomputed over by the
    // template's formula.
    p.SetFormula(reverseName("CULSPRICE"), QString());
    p.SetCellDouble(reverseName("CULSPRICE"), item.CULS_PRICE.toDouble());
}

}  // namespace

// Returns false when the user cancels. Callers use this to stop before saving or voiding anything.
bool confirmInvoice(const QString &verb, const QString &code, const QString &number) {
    return ui::dialogs().askOkCancel(QStringLiteral("确认要") + verb + QStringLiteral("发票代码是【") + code +
                                     QStringLiteral("】，发票号码是【") + number + QStringLiteral("】的发票信息吗？"));
}

// Runs the template's cell checks against the sheet. A false result means either the listed errors
// were shown or the check itself threw.
bool runSheetCheck(Tfm_InvoiceMakeOut_Real &form, int templateNo) {
    try {
        invoice::TCheckInvCell runner;
        QStringList errors;
        if (!runner.fCheckCellData(form.InvoiceTrans, templateNo, *form.Cell_BB, errors)) {
            invoice::TShowInvError().ShowCheckError(errors);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        // A check that could not run has not passed the sheet (the issue form base decides so too).
        warn(invoice::checkFailureText(e));
        return false;
    }
}

// ---------------------------------------------------------------- reversal

Tfm_InvoiceRealChargeOff::Tfm_InvoiceRealChargeOff(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                   common::TUserRight *userRight)
    : Tfm_InvoiceMakeOut_Real(owner, invoiceTrans, userRight) {
    // The caption reads "sale of real estate invoice reversal" and the button reads "reverse".
    setCaption(*this, QStringLiteral("销售不动产发票冲销"), QStringLiteral("冲销"));
}

void Tfm_InvoiceRealChargeOff::PsetFormInit() {
    Tfm_InvoiceMakeOut_Real::PsetFormInit();
    // Set after the base initialisation so that the base cannot overwrite it. The value marks this
    // form's invoice type as distinct from a normal issue.
    InvoiceType = 1;
}

// Builds one "code，number，amount；" segment per source invoice, in list order, and totals their
// amounts into sumUnits. For example, two invoices of 100.00 and 50.00 give two segments and a sum
// of 150.00 in units.
QString Tfm_InvoiceRealChargeOff::reversalRemark(const std::vector<TCN_UPINVOICEINFO> &invoices, qint64 &sumUnits) {
    QString remark;
    sumUnits = 0;
    for (const TCN_UPINVOICEINFO &inv : invoices) {
        const qint64 units = realMoneyUnits(inv.CUL_SUMRMB);
        remark += inv.ZIC_INVOICECODE + QStringLiteral("，") + inv.CUL_STARTNUM + QStringLiteral("，") +
                  remarkAmount(units) + QStringLiteral("；");
        // A blank amount still gets a remark segment from whatever realMoneyUnits returns for it,
        // but it is kept out of the sum.
        if (!inv.CUL_SUMRMB.trimmed().isEmpty()) sumUnits += units;
    }
    return remark;
}

// False when there is no source invoice or item, when the first item's house id is blank, or when
// its price type is "5". Only the first invoice's first item is consulted.
bool Tfm_InvoiceRealChargeOff::reversesHouse() const {
    if (SourceInvoices.empty() || SourceInvoices.front().Items.empty()) return false;
    const common::TCN_UPINVOICEINFO_ITEM &first = SourceInvoices.front().Items.front();
    return first.RRIRH_PRICETYPE.trimmed() != QLatin1String("5") && !first.RRIRH_HOUSEID.trimmed().isEmpty();
}

void Tfm_InvoiceRealChargeOff::PcellInit() {
    // Kept alive for the whole method so that every cell write below happens inside one
    // names-together scope on the sheet.
    const cell::SheetOps::NamesTogether together(*Cell_BB);
    Tfm_InvoiceMakeOut_Real::PcellInit();
    // Without a position map or a source invoice the form stays as the base initialisation left
    // it.
    if (!PosMap || SourceInvoices.empty()) return;
    common::TCellPos &p = *PosMap;
    const TCN_UPINVOICEINFO &first = SourceInvoices.front();
    if (!first.Items.empty()) {
        fillFromItem(p, first.Items.front());
    }
    p.SetCellString(reverseName("PAYNAME"), first.CUL_PAYNAME);
    p.SetCellString(reverseName("PAYID"), first.CUL_PAYCODE);
    p.SetCellString(reverseName("RECVNAME"), first.CUL_RECVNAME);
    p.SetCellString(reverseName("RECVID"), first.CUL_RECVCODE);
    // Payment type and price type are blanked rather than copied, because the reversal does not
    // carry them over from the source.
    for (const char *name : {"PAYTYPEID", "PAYTYPENAME", "RRIRHPRICETYPE", "RRIRHPRICETYPENAME"})
        p.SetCellString(reverseName(name), QString());
    p.SetCellString(reverseName("RRIRHAREATYPE"), QStringLiteral("1"));
    p.SetCellString(reverseName("RRIRHAREATYPENAME"), QStringLiteral("建筑面积"));

    qint64 sum = 0;
    const QString remark = reversalRemark(SourceInvoices, sum);
    // The three amount cells are marked as negative before the total is written into them.
    for (const char *name : {"CULSFOOTSUMRMB", "CULSPRICE", "CULSFOOTSUMRMBXX"}) p.SetCellMinus(reverseName(name), 1);
    // The footer total is the negated sum of all reversed invoices. For example, 150.00 reversed
    // is written as -150.00.
    p.SetCellDouble(reverseName("CULSFOOTSUMRMB"), -qx::Money::fromUnits(sum).toDouble());
    p.SetCellString(reverseName("RRIRHREMARK1"), remark);
    // Locks the area-type name, area, total and remark cells with input mode 5, so that the values
    // derived from the sources are not edited.
    for (const char *name : {"RRIRHAREATYPENAME", "RRIRHAREA", "CULSFOOTSUMRMB", "RRIRHREMARK"}) p.SetCellInput(reverseName(name), 5);
}

TCN_UPINVOICEINFO Tfm_InvoiceRealChargeOff::CreatePrec() {
    TCN_UPINVOICEINFO r = Tfm_InvoiceMakeOut_Real::CreatePrec();
    for (const TCN_UPINVOICEINFO &src : SourceInvoices)
        r.SourceCodes.push_back({src.ZIC_INVOICECODE, src.CUL_STARTNUM, src.OLDINVOICEFLAG});
    return r;
}

// Template check number 103 is applied to the reversal sheet.
bool Tfm_InvoiceRealChargeOff::CheckCell() { return runSheetCheck(*this, 103); }

std::vector<TRealHouseMark> Tfm_InvoiceRealChargeOff::houseMarks(const TRealLocalBooking &b) {
    // The house is the reversed invoices' own: a liquidated-damages invoice belongs to none.
    if (!reversesHouse()) return {};
    // Safe to index here: reversesHouse already proved that the first invoice has a first item
    // with a non-blank house id.
    const QString house = SourceInvoices.front().Items.front().RRIRH_HOUSEID.trimmed();
    // The first mark is the new reversal invoice itself with booking b's code, number, amount,
    // date and settle flag; one mark follows for each reversed invoice.
    std::vector<TRealHouseMark> marks{{house, b.InvoiceCode, b.Number, QStringLiteral("1"), b.Amount,
                                       QStringLiteral("2"), b.InvoiceDate, b.SettleFlag}};
    for (const TCN_UPINVOICEINFO &src : SourceInvoices)
        marks.push_back({house, src.ZIC_INVOICECODE, src.CUL_STARTNUM, QStringLiteral("3"), QString(),
                         QStringLiteral("2"), QString(), QString()});
    return marks;
}

void Tfm_InvoiceRealChargeOff::btnSaveClick() {
    // Disabled up front so that a second click cannot start a second save. updateButtons restores
    // it on every path that does not close.
    btnSave->setEnabled(false);
    beforeSave();
    QString message;
    bool saved = false;
    // If the own-request step declines, nothing is saved and the form falls through to
    // updateButtons without a message.
    if (!goOnAfterOwnRequest()) {
    } else if (!prevCheck(InvoiceTrans, message)) {
        warn(message);
    } else if (CheckCell() && confirmInvoice(QStringLiteral("保存"), PosMap->GetCellString(reverseName("ZICINVOICECODE")).trimmed(),
                                      PosMap->GetCellString(reverseName("CULSTARTNUM")).trimmed())) {
        saved = SaveInvoice();
    }
    if (saved) {
        ui::dialogs().warn(QStringLiteral("开票成功！"), ui::titleSystemMessage());
        // Print and refresh happen only after a successful save, then the form closes with mrOk so
        // that the list can re-query.
        PrintInvoice();
        PRefresh();
        ModalResult = invoice::mrOk;
        close();
        return;
    }
    updateButtons();
}

void Tfm_InvoiceRealChargeOff::bookingCompleted() {
    // The reversal took the section's number: the context moves past it, so that the next form
    // does not offer it again.
    InvoiceTrans->PRefresh();
    ModalResult = invoice::mrOk;
    close();
}

// ---------------------------------------------------------------- an issued invoice shown

void showIssuedInvoice(Tfm_InvoiceMakeOut_Real &form) {
    // Every write, including the QR code and the final recalculation, happens within this single
    // names-together scope.
    const cell::SheetOps::NamesTogether together(*form.Cell_BB);
    // A false result from the global cell initialisation stops the fill entirely.
    if (!form.PcellInit_GLOB()) return;
    if (!form.PosMap || form.SourceInvoices.empty()) return;
    common::TCellPos &p = *form.PosMap;
    const TCN_UPINVOICEINFO &inv = form.SourceInvoices.front();
    if (!inv.Items.empty()) {
        const common::TCN_UPINVOICEINFO_ITEM &item = inv.Items.front();
        fillFromItem(p, item);
        p.SetCellString(reverseName("RRIRHAREATYPE"), item.RRIRH_AREATYPE);
        // The printed marks of the area type, as the invoice showed them when it was issued.
        if (!item.RRIRH_AREATYPE.trimmed().isEmpty()) {
            // Only area type "1" marks the first box; any other non-blank value marks the second
            // box instead.
            const bool building = item.RRIRH_AREATYPE.trimmed() == QLatin1String("1");
            p.SetCellString(reverseName("RRIRHAREATYPE1"), building ? QStringLiteral("是") : QStringLiteral("否"));
            p.SetCellString(reverseName("RRIRHAREATYPE2"), building ? QStringLiteral("否") : QStringLiteral("是"));
        }
        p.SetCellString(reverseName("RRIRHPRICETYPE"), item.RRIRH_PRICETYPE);
        p.SetCellString(reverseName("RRIRHREMARK1"), item.RRIRH_REMARK);
        p.SetCellDouble(reverseName("CULSFOOTSUMRMB"), item.CULS_FOOTSUMRMB.toDouble());
        // Names are looked up from dictionaries by the stored ids, so the sheet shows both the id
        // and its dictionary text.
        p.SetCellString(reverseName("RRIRHAREATYPENAME"),
                        TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_areatype"), item.RRIRH_AREATYPE));
        p.SetCellString(reverseName("RRIRHPRICETYPENAME"),
                        TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_pricetype"), item.RRIRH_PRICETYPE));
    }
    p.SetCellString(reverseName("PAYTYPEID"), inv.CUL_PAYTYPE);
    p.SetCellString(reverseName("PAYTYPENAME"),
                    TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_realpaytype"), inv.CUL_PAYTYPE));
    p.SetCellString(reverseName("PAYNAME"), inv.CUL_PAYNAME);
    p.SetCellString(reverseName("PAYID"), inv.CUL_PAYCODE);
    p.SetCellString(reverseName("RECVNAME"), inv.CUL_RECVNAME);
    p.SetCellString(reverseName("RECVID"), inv.CUL_RECVCODE);
    p.SetCellString(reverseName("INVOICEDATE"), inv.CUL_INVOICEDATE);
    p.SetCellString(reverseName("ZICINVOICECODE"), inv.ZIC_INVOICECODE);
    p.SetCellString(reverseName("CULSTARTNUM"), inv.CUL_STARTNUM);
    p.SetCellString(reverseName("RRIRHREMARK"), inv.CUL_MEMO);
    p.SetCellString(reverseName("USERID"), inv.CUL_INVOICEUSER);
    p.SetCellString(reverseName("USERNAME"), inv.CUL_INVOICEUSERNAME);
    // The issuing point's name is filled only when the form has an invoice context.
    if (form.InvoiceTrans) p.SetCellString(reverseName("DOTNAME"), form.InvoiceTrans->INVOICE_DOTNAME);
    int c = 0, r = 0, s = 0;
    // The QR code is drawn only when the template has a CULBANKCODE cell and the invoice carries a
    // code. A failed drawing only warns, and the fill continues.
    if (p.GetPos(reverseName("CULBANKCODE"), c, r, s) && !inv.CUL_BANKCODE.isEmpty())
        if (!TInvoiceCommonClass::create2DCodeForWP(inv.CUL_BANKCODE, c, r, s, *form.Cell_BB))
            ui::dialogs().warn(QStringLiteral("发票二维码生成失败！"));
    for (const char *name : {"CULSFOOTSUMRMB", "CULSPRICE", "CULSFOOTSUMRMBXX"}) p.SetCellMinus(reverseName(name), 1);
    for (const char *name : {"PAYTYPENAME", "RRIRHAREATYPENAME", "RRIRHAREA", "CULSFOOTSUMRMB", "RRIRHPRICETYPENAME",
                             "RRIRHREMARK"})
        p.SetCellInput(reverseName(name), 5);
    // Recalculates last so that the formulas see all the values written above.
    form.Cell_BB->CalculateAll();
}

// ---------------------------------------------------------------- void

Tfm_InvoiceRealDisable::Tfm_InvoiceRealDisable(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                               common::TUserRight *userRight)
    : Tfm_InvoiceMakeOut_Real(owner, invoiceTrans, userRight) {
    setCaption(*this, QStringLiteral("销售不动产发票作废"), QStringLiteral("作废"));
    // Both the bureau action and the repeat action take the verb "void". The two texts that follow
    // are the messages shown when setting the void onto the house fails or throws.
    BureauAction = RepeatAction = QStringLiteral("作废");
    BookingFailedText = QStringLiteral("设置作废票到房屋失败！");
    BookingExceptionText = QStringLiteral("设置作废票到房屋异常！");
}

// Voiding only shows the issued invoice; nothing on the sheet is derived from it.
void Tfm_InvoiceRealDisable::PcellInit() { showIssuedInvoice(*this); }

bool Tfm_InvoiceRealDisable::SaveInvoice() {
    if (SourceInvoices.empty()) return false;
    // The void record is a copy of the issued invoice, stamped with the current user and time.
    TCN_UPINVOICEINFO rec = SourceInvoices.front();
    rec.CUL_BLANKOUTUSER = UserRight ? UserRight->USERID : QString();
    rec.CUL_BLANKOUTDATE = TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    rec.CUL_BLANKOUTUSERNAME = UserRight ? UserRight->USERNAME : QString();
    // The house rows: the voided invoice, and the invoices a voided reversal had reversed valid
    // again; the request is kept before it is sent.
    TRealLocalBooking b;
    b.Op = QString::fromLatin1(kRealVoid);
    // A void takes no stock, and its amount is "0"; the house, code and number are read back from
    // the sheet that showInvoice filled.
    b.TakesStock = false;
    b.HouseId = PosMap->GetCellString(reverseName("RRIRHHOUSEID")).trimmed();
    b.InvoiceCode = PosMap->GetCellString(reverseName("ZICINVOICECODE")).trimmed();
    b.Number = PosMap->GetCellString(reverseName("CULSTARTNUM")).trimmed();
    b.InvoiceType = QStringLiteral("2");
    b.Amount = QStringLiteral("0");
    // The lambda runs the online exchange and maps its outcome. A failed send is Refused or
    // Unanswered depending on the status, an empty answer is Unanswered, a non-success result is
    // Refused, and only a success result is Done.
    return sendKept(b, [&](TRealLocalBooking &) {
        auto report = common::T_ReportFactory::GetReport(QStringLiteral("A102"), InvoiceTrans);
        auto *request = dynamic_cast<common::TReport_A102 *>(report.get());
        // A factory result that is not an A102 report throws, ending the send instead of letting
        // it continue with a null request.
        if (!request) throw std::runtime_error("A102");
        request->RequestList().Add(rec);
        const OnlineExchange sent = sendOnline(*request);
        if (!sent.done()) {
            warn(sent.failureText());
            return sent.status == OnlineExchange::Refused ? Sent::Refused : Sent::Unanswered;
        }
        const auto rows = request->Answer()->ResultList().As<common::ZFResult>();
        if (rows.empty()) {
            ui::dialogs().showMessage(QStringLiteral("作废失败,错误原因:") + sent.error);
            return Sent::Unanswered;
        }
        if (rows.front()->result != common::ExchangeSuccess) {
            ui::dialogs().showMessage(QStringLiteral("作废失败,错误原因:[") + rows.front()->result + QStringLiteral("]") +
                                      rows.front()->remark);
            return Sent::Refused;
        }
        return Sent::Done;
    });
}

std::vector<TRealHouseMark> Tfm_InvoiceRealDisable::houseMarks(const TRealLocalBooking &b) {
    // The voided invoice gets mark "2" with amount "0". Each invoice that a voided reversal had
    // reversed gets mark "4". This relies on SourceInvoices having an entry.
    std::vector<TRealHouseMark> marks{{b.HouseId, b.InvoiceCode, b.Number, QStringLiteral("2"), QStringLiteral("0"),
                                       QStringLiteral("2"), QString(), QString()}};
    for (const common::TCN_UPINVOICEINFO_SOURCECODE &src : SourceInvoices.front().SourceCodes)
        marks.push_back({b.HouseId, src.ZIC_INVOICECODE, src.CUL_STARTNUM, QStringLiteral("4"), QString(),
                         QStringLiteral("2"), QString(), QString()});
    return marks;
}

void Tfm_InvoiceRealDisable::btnSaveClick() {
    btnSave->setEnabled(false);
    // Voiding happens only after the user confirms the code and number that are shown on the
    // sheet.
    if (confirmInvoice(QStringLiteral("作废"), PosMap->GetCellString(reverseName("ZICINVOICECODE")).trimmed(),
                PosMap->GetCellString(reverseName("CULSTARTNUM")).trimmed()) &&
        SaveInvoice()) {
        ui::dialogs().warn(QStringLiteral("作废成功！"), ui::titleSystemMessage());
        ModalResult = invoice::mrOk;
        close();
        return;
    }
    updateButtons();
}

void Tfm_InvoiceRealDisable::bookingCompleted() {
    ModalResult = invoice::mrOk;
    close();
}

// ---------------------------------------------------------------- reprint

Tfm_InvoiceRealReprint::Tfm_InvoiceRealReprint(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                               common::TUserRight *userRight)
    : Tfm_InvoiceMakeOut_Real(owner, invoiceTrans, userRight) {
    setCaption(*this, QStringLiteral("销售不动产发票补打"), QStringLiteral("补打"));
    // Reprinting changes nothing: it stays possible while a booking is pending.
    TakesUpBookings = false;
}

void Tfm_InvoiceRealReprint::PcellInit() {
    showIssuedInvoice(*this);
    // CurrentNo is pointed at the issued invoice's own start number rather than at a number from
    // the current section.
    if (!SourceInvoices.empty()) CurrentNo = SourceInvoices.front().CUL_STARTNUM;
}

void Tfm_InvoiceRealReprint::btnSaveClick() {
    btnSave->setEnabled(false);
    if (PrintInvoice()) {
        ui::dialogs().warn(QStringLiteral("补打成功！"), ui::titleSystemMessage());
        ModalResult = invoice::mrOk;
        close();
        return;
    }
    // Re-enabled directly on a print failure so that the user can retry the print.
    btnSave->setEnabled(true);
}

}  // namespace qx::realty
