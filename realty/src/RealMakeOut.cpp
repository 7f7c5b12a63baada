/*
 * Builds the two real-estate invoice-issuing forms, the read-only dialog shown before either one,
 * and the function that opens them. OpenRealMakeOut runs prevCheck, fills and shows the dialog,
 * and requires template "020". Only then does it create the sale form or the 违约金 form and return
 * it once prepared. On a form, a double click on a project cell opens the project picker, and the
 * chosen records are written into named cells by SetReturnData. The 开票 button runs the shared
 * issueAndPrint sequence: checks, confirmation, save, print and refresh.
 */
#include "qx/realty/RealMakeOut.h"

#include "qx/Decimal.h"
#include "qx/Money.h"
#include "qx/ProgramFolder.h"
#include "qx/ui/AreaWindow.h"
#include "qx/SafePath.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/InvoiceCheck.h"
#include "qx/realty/RealProjectPick.h"
#include "qx/realty/RealReverse.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/ui/Dialogs.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::realty {

using common::TInvoiceCommonClass;

namespace {

// Turns an ASCII cell name into a QString; the named-cell lookups on PosMap below mostly go
// through it.
QString n(const char *name) { return QString::fromLatin1(name); }

// A number as the dialog writes it: no trailing zeros.
// `count` times an invoice's largest amount, in ten thousands of yuan, exact, as a plain number.
QString limitInTenThousands(const qx::Money &largest, int count) {
    // Parses the four-decimal text of the amount, falling back to a default Decimal if it does not
    // parse, then multiplies by count and by 0.0001. normalized drops trailing zeros, so
    // 50000.0000 with count 20 gives "100".
    return (qx::Decimal::fromText(largest.toString4()).value_or(qx::Decimal()) * qx::Decimal::fromInt(count) *
            *qx::Decimal::fromText(QStringLiteral("0.0001")))
        .normalized()
        .toPlainString();
}

// Whether a double click lands on the project cells of row 15 (columns 2 and 5): a click anywhere
// inside a merged cell counts as a click on the merged cell's first column.
bool onProjectCell(cellview::TCell &sheet, int col, int row) {
    // mergeRange yields a range only when the cell lies inside a merge; otherwise col and row stay
    // as clicked.
    if (const auto merged = sheet.workbook().mergeRange(col, row, sheet.GetCurSheet())) {
        col = merged->c1;
        row = merged->r1;
    }
    // An unmerged click at column 3 of row 15, or any click on another row, is not a project cell.
    return row == 15 && (col == 2 || col == 5);
}

}  // namespace

void openRealProjectPicker(Tfm_InvoiceMakeOut_Real &form, bool returnProjectOnly) {
    // The picker calls back later, so the QPointer becomes null if the form is destroyed first,
    // and the pick is then dropped instead of reaching a deleted form.
    QPointer<Tfm_InvoiceMakeOut_Real> target(&form);
    openProjectPicker(&form, form.InvoiceTrans, form.UserRight,
                      returnProjectOnly ? ProjectPickMode::LiquidatedDamages : ProjectPickMode::SaleInvoice,
                      [target](const RealPick &pick) {
                          // acceptPick runs only while the form still exists.
                          if (target) target->acceptPick(pick);
                      });
}

// ================================================================ the sale invoice

Tfm_InvoiceMakeOut_RealNomal::Tfm_InvoiceMakeOut_RealNomal(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                           common::TUserRight *userRight)
    : Tfm_InvoiceMakeOut_Real(owner, invoiceTrans, userRight) {
    setObjectName(QStringLiteral("fm_InvoiceMakeOut_RealNomal"));
    // Both project-cell columns react to a double click through Cell_BBMouseDClick.
    connect(Cell_BB, &cellview::TCell::OnMouseDClick, this, [this](int col, int row) { Cell_BBMouseDClick(col, row); });
}

void Tfm_InvoiceMakeOut_RealNomal::SetReturnData() {
    // The guard is created before the early return and lives until the function ends, so every
    // cell write below happens while it exists.
    const cell::SheetOps::NamesTogether together(*Cell_BB);
    // All three records are needed; if any is missing, no cell is written.
    if (!HouseRec || !ProjectRec || !PosMap) return;
    const common::Rec_R_REALREG_HOUSES &h = *HouseRec;
    const common::Rec_R_REALREG &p = *ProjectRec;
    common::TCellPos &m = *PosMap;
    // Trims and parses house figures; text that is not a number becomes 0, so " 88.5 " gives 88.5
    // and "" gives 0.
    auto number = [](const QString &text) { return text.trimmed().toDouble(); };
    m.SetCellString(n("RRIRHCONTRACTNO"), h.RRIRH_CONTRACTNO);
    m.SetCellString(n("PAYNAME"), h.RRIRH_BUYERNAME);
    m.SetCellString(n("PAYID"), h.RRIRH_BUYERCERTNO);
    // The project name carries the license name in brackets, as in "name(license)".
    m.SetCellString(n("RRIRNAME"), p.RRIR_NAME + QStringLiteral("(") + h.RRIRH_LICENSENAME + QStringLiteral(")"));
    m.SetCellString(n("RRIRID"), p.RRIR_ID);
    m.SetCellString(n("RRIRINDEXID"), p.RRIR_INDEXID);
    m.SetCellString(n("RRIRHDOORID"), h.RRIRH_DOORID);
    // The area type is fixed here, with its display name and the two yes/no marks set to match it.
    m.SetCellString(n("RRIRHAREATYPE"), QStringLiteral("1"));
    m.SetCellString(n("RRIRHAREATYPENAME"), QStringLiteral("建筑面积"));
    m.SetCellString(n("RRIRHAREATYPE1"), QStringLiteral("是"));
    m.SetCellString(n("RRIRHAREATYPE2"), QStringLiteral("否"));
    m.SetCellDouble(n("RRIRHAREA"), number(h.RRIRH_BUILDAREA));
    m.SetCellString(n("RRIRHHOUSEID"), h.RRIRH_HOUSEID);
    // The build area goes both into RRIRHAREA and into its TMP copy; the other TMP cells keep the
    // house's figures as parsed numbers.
    m.SetCellDouble(n("RRIRHBUILDAREATMP"), number(h.RRIRH_BUILDAREA));
    m.SetCellDouble(n("RRIRHUSEDAREATMP"), number(h.RRIRH_USEDAREA));
    m.SetCellDouble(n("RRIRHTOTALPRICETMP"), number(h.RRIRH_TOTALPRICE));
    m.SetCellDouble(n("RRIRHUNINVOICEPRICETMP"), number(h.RRIRH_UNINVOICEPRICE));
    m.SetCellString(n("BTOID"), p.RRIR_SUBID);
    m.SetCellString(n("BTONAME"), p.RRIR_SUBNAME);
    m.SetCellString(n("RECVNAME"), p.RTP_NAME);
    m.SetCellString(n("RECVID"), p.RTP_IDENTIFYID);
    // Recalculates only after every write, so formulas read the new house and project values.
    Cell_BB->CalculateAll();
}

QString Tfm_InvoiceMakeOut_RealNomal::paymentRemark(const QString &total, const QString &uninvoiced,
                                                    qint64 amountUnits, const QString &history) {
    // t is the total price, u the part not yet invoiced, and a this invoice's amount, all in money
    // units. t equal to u means nothing has been invoiced before.
    const qint64 t = realMoneyUnits(total), u = realMoneyUnits(uninvoiced), a = amountUnits;
    const QString head = QStringLiteral("总房款") + total + QStringLiteral(" 累计已交");
    const QString settled = head + total + QStringLiteral(" 款项结清");
    // On a first invoice the remark is "settled" only if a covers the whole total; otherwise it
    // shows a as paid so far.
    if (t == u) return a == t ? settled : head + realMoneyText(a);
    // With earlier invoices, the history comes first. Paid so far is t − u + a: with a total of
    // 1,000,000, 600,000 uninvoiced and a = 200,000, that is 600,000; a = 600,000 instead gives
    // "settled".
    return history + (a == u ? settled : head + realMoneyText(t - u + a));
}

void Tfm_InvoiceMakeOut_RealNomal::Cell_BBAllowMove(QObject *sender, int oldCol, int oldRow, int newCol, int newRow,
                                                     int &approve) {
    // The base rule decides first; a move it refuses is left alone.
    Tfm_InvoiceMakeOut_Real::Cell_BBAllowMove(sender, oldCol, oldRow, newCol, newRow, approve);
    // The remark is rebuilt only when the cursor leaves the CULSFOOTSUMRMB footer cell.
    if (approve == 0 || !PosMap || !isNamed(n("CULSFOOTSUMRMB"), oldCol, oldRow)) return;
    // Without a chosen project (empty RRIRID) or the house and project records, no remark is
    // written.
    if (PosMap->GetCellString(n("RRIRID")).trimmed().isEmpty() || !HouseRec || !ProjectRec) return;
    // The footer sum is rounded to two decimals before it is compared with the house amounts in
    // units.
    const qint64 a = qx::Money::fromDouble(PosMap->GetCellDouble(n("CULSFOOTSUMRMB")), 2).units;
    // The invoice history is fetched only when something was invoiced before, the only case where
    // paymentRemark uses it.
    const QString history = realMoneyUnits(HouseRec->RRIRH_TOTALPRICE) == realMoneyUnits(HouseRec->RRIRH_UNINVOICEPRICE)
                                ? QString()
                                : TInvoiceCommonClass::GetInvoiceHistory(HouseRec->RRIRH_HOUSEID);
    PosMap->SetCellString(n("RRIRHREMARK1"),
                          paymentRemark(HouseRec->RRIRH_TOTALPRICE, HouseRec->RRIRH_UNINVOICEPRICE, a, history));
}

namespace {
// The save of both issue forms: checks, the confirmation, the on-line issue, then print and the
// next number. 开票 is disabled while it runs.
void issueAndPrint(Tfm_InvoiceMakeOut_Real &form) {
    // Disabled first, so a second click cannot start another issue while this one runs.
    form.btnSave->setEnabled(false);
    struct Enable {
        Tfm_InvoiceMakeOut_Real &f;
        // The destructor runs on every return path and re-enables 开票 only as far as savesAllowed
        // permits, not unconditionally.
        ~Enable() { f.btnSave->setEnabled(f.savesAllowed()); }
    } enable{form};
    form.beforeSave();
    // A false answer stops the save before any check runs.
    if (!form.goOnAfterOwnRequest()) return;
    QString message;
    // prevCheck runs again at save time, because the state may have changed since the form was
    // opened.
    if (!Tfm_InvoiceMakeOut_Real::prevCheck(form.InvoiceTrans, message)) {
        ui::dialogs().warn(message, ui::titleSystemInfo());
        return;
    }
    if (!form.CheckCell()) return;
    // The code and number shown in the confirmation are read from the sheet, trimmed.
    const QString code = form.PosMap->GetCellString(QStringLiteral("ZICINVOICECODE")).trimmed();
    const QString number = form.PosMap->GetCellString(QStringLiteral("CULSTARTNUM")).trimmed();
    if (!ui::dialogs().askOkCancel(QStringLiteral("确认要保存发票代码是【") + code + QStringLiteral("】，发票号码是【") +
                                   number + QStringLiteral("】的发票信息吗？")))
        return;
    // Printing, the success message and the refresh happen only after SaveInvoice succeeds.
    if (!form.SaveInvoice()) return;
    ui::dialogs().warn(QStringLiteral("开票成功！"), ui::titleSystemMessage());
    form.PrintInvoice();
    // PRefresh follows the print and moves the form on to the next number.
    form.PRefresh();
}
}  // namespace

void Tfm_InvoiceMakeOut_RealNomal::btnSaveClick() { issueAndPrint(*this); }

void Tfm_InvoiceMakeOut_RealNomal::Cell_BBMouseDClick(int col, int row) {
    if (!onProjectCell(*Cell_BB, col, row)) return;
    // false picks the sale-invoice picker mode.
    openRealProjectPicker(*this, false);
}

// ================================================================ the liquidated-damages invoice

Tfm_InvoiceRealMakeOut_WYJ::Tfm_InvoiceRealMakeOut_WYJ(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                       common::TUserRight *userRight)
    : Tfm_InvoiceMakeOut_Real(owner, invoiceTrans, userRight) {
    setObjectName(QStringLiteral("fm_InvoiceRealMakeOut_WYJ"));
    setWindowTitle(QStringLiteral("销售不动产违约金发票开具"));
    RzPanel1->setText(QStringLiteral("销售不动产违约金发票开具"));
    // This form sets BooksHouse to false, which differs from the sale form.
    BooksHouse = false;
    connect(Cell_BB, &cellview::TCell::OnMouseDClick, this, [this](int col, int row) { Cell_BBMouseDClick(col, row); });
}

void Tfm_InvoiceRealMakeOut_WYJ::PcellInit() {
    const cell::SheetOps::NamesTogether together(*Cell_BB);
    // The base initialisation runs first; the cells below override what it set.
    Tfm_InvoiceMakeOut_Real::PcellInit();
    common::TCellPos &m = *PosMap;
    constexpr int kLocked = 5, kEditable = 1;
    // The price type is fixed and locked; the area fields are then cleared, zeroed and locked.
    m.SetCellString(n("RRIRHPRICETYPENAME"), QStringLiteral("4.其他(违约金)"));
    m.SetCellString(n("RRIRHPRICETYPE"), QStringLiteral("5"));
    m.SetCellInput(n("RRIRHPRICETYPENAME"), kLocked);
    m.SetCellString(n("RRIRHAREATYPENAME"), QString());
    m.SetCellString(n("RRIRHAREATYPE"), QString());
    m.SetCellDouble(n("RRIRHAREA"), 0);
    m.SetCellString(n("RRIRHAREATYPE1"), QString());
    m.SetCellString(n("RRIRHAREATYPE2"), QString());
    m.SetCellInput(n("RRIRHAREATYPENAME"), kLocked);
    m.SetCellInput(n("RRIRHAREA"), kLocked);
    const int white = Cell_BB->FindColorIndex(0xFFFFFF, 1);
    // These four cells become editable and get a white background to show that they take input.
    for (const char *name : {"RRIRHCONTRACTNO", "PAYNAME", "PAYID", "CULSPRICE"}) {
        m.SetCellInput(n(name), kEditable);
        m.SetCellBackColor(n(name), white);
    }
    // The formula is removed from CULSPRICE so the user types the price, which starts at 0.
    m.SetFormula(n("CULSPRICE"), QString());
    m.SetCellDouble(n("CULSPRICE"), 0);
}

void Tfm_InvoiceRealMakeOut_WYJ::SetReturnData() {
    const cell::SheetOps::NamesTogether together(*Cell_BB);
    // Only the project is needed here; no house record is read, and no recalculation follows,
    // unlike the sale form.
    if (!ProjectRec || !PosMap) return;
    const common::Rec_R_REALREG &p = *ProjectRec;
    common::TCellPos &m = *PosMap;
    m.SetCellString(n("RRIRNAME"), p.RRIR_NAME);
    m.SetCellString(n("RRIRID"), p.RRIR_ID);
    m.SetCellString(n("RRIRINDEXID"), p.RRIR_INDEXID);
    // The door-id cell holds the fixed text 违约金 instead of a house door.
    m.SetCellString(n("RRIRHDOORID"), QStringLiteral("违约金"));
    m.SetCellString(n("BTOID"), p.RRIR_SUBID);
    m.SetCellString(n("BTONAME"), p.RRIR_SUBNAME);
    m.SetCellString(n("RECVNAME"), p.RTP_NAME);
    m.SetCellString(n("RECVID"), p.RTP_IDENTIFYID);
}

// A check that could not run has not passed the sheet, as on the other real-estate forms.
bool Tfm_InvoiceRealMakeOut_WYJ::CheckCell() { return runSheetCheck(*this, 101); }

void Tfm_InvoiceRealMakeOut_WYJ::btnSaveClick() { issueAndPrint(*this); }

void Tfm_InvoiceRealMakeOut_WYJ::Cell_BBMouseDClick(int col, int row) {
    if (!onProjectCell(*Cell_BB, col, row)) return;
    // true picks the picker mode that returns a project only.
    openRealProjectPicker(*this, true);
}

// ================================================================ the dialog before either form

Tfm_PreMakeout::Tfm_PreMakeout(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    setWindowTitle(QStringLiteral("当前发票信息"));
    ui::keepsNoInput(this, "shows the invoice about to be issued; its 确定 goes on to issue it");
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Creates a read-only edit, stores it in the member passed by reference, and adds it as a
    // captioned row.
    auto field = [&](const QString &caption, QLineEdit *&edit) {
        edit = new QLineEdit(this);
        edit->setReadOnly(true);
        form->addRow(caption, edit);
    };
    field(QStringLiteral("发票名称："), edtInvoiceName);
    field(QStringLiteral("空白发票份数："), edtBlankCount);
    field(QStringLiteral("起始号码："), edtStartNo);
    field(QStringLiteral("终止号码："), edtEndNo);
    field(QStringLiteral("单张发票开票限额："), edtSingleLimit);
    field(QStringLiteral("月累计开票限额："), edtMonthLimit);
    field(QStringLiteral("当期累计已开具上传金额："), edtUploaded);
    field(QStringLiteral("当前可开票限额余额："), edtLeft);
    // These two rows are hidden, and FormInit never fills them.
    form->setRowVisible(edtUploaded, false);
    form->setRowVisible(edtLeft, false);
    layout->addLayout(form);
    auto *bar = new QHBoxLayout;
    bar->addStretch(1);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnExit = new QPushButton(QStringLiteral("退出"), this);
    bar->addWidget(btnOk);
    bar->addWidget(btnExit);
    layout->addLayout(bar);
    // 确定 accepts and 退出 rejects, and OpenRealMakeOut reads that result.
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfm_PreMakeout::FormInit() {
    // With no lot in use, every field stays blank.
    if (InvoiceTrans->CurInUseSellList.empty()) return;
    const common::TTInvoiceRec &lot = InvoiceTrans->CurInUseSellList.front();
    const common::TSubConfirmRec *line = nullptr;
    // Looks for the approval line with the lot's invoice code. If none matches, the last line is
    // used, and with no lines at all, line stays null.
    for (const common::TSubConfirmRec &r : InvoiceTrans->SubConfirmList)
        if (r.CBI_INVOICECODE == lot.ZBI_INVOICECODE) {
            line = &r;
            break;
        }
    if (!line && !InvoiceTrans->SubConfirmList.empty()) line = &InvoiceTrans->SubConfirmList.back();
    db::Connection &conn = InvoiceTrans->Connection();
    edtInvoiceName->setText(TInvoiceCommonClass::GetZhInvoiceName(lot.ZBI_INVOICECODE, conn));
    edtStartNo->setText(lot.CNSL_INVOICENOSTART);
    edtEndNo->setText(lot.CNSL_INVOICENOEND);
    // The single-invoice limit is the largest amount once, in ten thousands.
    edtSingleLimit->setText(limitInTenThousands(InvoiceTrans->CCLS_SUMTOTAL, 1));
    common::T_InvoiceAccount account(conn);
    // The blank count comes from the invoice account for the lot's code and number range.
    edtBlankCount->setText(QString::number(account.f_getOutSectionAccount(
        lot.ZBI_INVOICECODE, lot.ZIC_INVOICECODE, lot.CNSL_INVOICENOSTART, lot.CNSL_INVOICENOEND)));
    // Without any approval line the monthly limit stays empty.
    if (line) edtMonthLimit->setText(limitInTenThousands(InvoiceTrans->CCLS_SUMTOTAL, line->CCLS_MONTHNUM));
}

// Fills the same fields as the sale dialog.
void Tfm_PreMakeoutWYJ::FormInit() { Tfm_PreMakeout::FormInit(); }

// ================================================================ opening

Tfm_InvoiceMakeOut_Real *OpenRealMakeOut(RealMakeOutKind kind, QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                         common::TUserRight *userRight,
                                         const std::function<int(Tfm_PreMakeout &)> &showDialog) {
    QString message;
    if (!Tfm_InvoiceMakeOut_Real::prevCheck(invoiceTrans, message)) {
        // On a failed check the transaction is refreshed before the warning, and no form is
        // opened.
        invoiceTrans->PRefresh();
        ui::dialogs().warn(message, ui::titleSystemInfo());
        return nullptr;
    }
    {
        // The dialog lives only in this block, so it is destroyed before any form is built.
        std::unique_ptr<Tfm_PreMakeout> dialog;
        if (kind == RealMakeOutKind::Sale) dialog = std::make_unique<Tfm_PreMakeout>(owner, invoiceTrans, userRight);
        else dialog = std::make_unique<Tfm_PreMakeoutWYJ>(owner, invoiceTrans, userRight);
        // A name or a count of the lot that cannot be read opens nothing.
        if (!invoice::Tfm_InvoiceMakeOutParent::sheetStep([&] { dialog->FormInit(); })) return nullptr;
        // When showDialog is given, its return value replaces the modal exec result.
        const int answer = showDialog ? showDialog(*dialog) : dialog->exec();
        if (answer != QDialog::Accepted) return nullptr;
    }
    // The "020" template must be present; it is the same ModelType the new form gets.
    if (!invoice::Tfm_InvoiceListParent::templateFilePresent(QStringLiteral("020"))) return nullptr;
    Tfm_InvoiceMakeOut_Real *form = nullptr;
    if (kind == RealMakeOutKind::Sale) form = new Tfm_InvoiceMakeOut_RealNomal(owner, invoiceTrans, userRight);
    else form = new Tfm_InvoiceRealMakeOut_WYJ(owner, invoiceTrans, userRight);
    form->ModelType = QStringLiteral("020");
    // A form that prepared refuses is not returned to the caller.
    return invoice::Tfm_InvoiceMakeOutParent::prepared(form) ? form : nullptr;
}

}  // namespace qx::realty
