// The windows of the invoice queries: criteria on the right, the report sheet on the left.
#include "qx/invoice/InvoiceQuery.h"
#include "qx/ui/AreaWindow.h"
#include "lists/InvoiceListStore.h"

#include "qx/ProgramFolder.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"
#include "qx/WriteFailure.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// Every form and report in this file reads through this one invoice connection of the shared data
// module.
db::Connection &invoiceDb() { return common::DM_DB->AC_Sys_Invoice(); }

// Today by the common class's clock; it seeds the default month range, the query month and the
// void date.
QDate today() { return TInvoiceCommonClass::now().date(); }

}  // namespace

// ---------------------------------------------------------------- TFrm_InvoiceQuery_Parent

TFrm_InvoiceQuery_Parent::TFrm_InvoiceQuery_Parent(QWidget *owner)
    : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()) {
    ui::keepsNoInput(this, "a search: what is typed picks the invoices it shows");
    // Closing the window (including through the exit button) destroys it, together with the sheet
    // and every criteria widget parented to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("发票查询父类"));
    setWindowState(Qt::WindowMaximized);
    auto *layout = new QHBoxLayout(this);
    auto *data = new QGroupBox(QStringLiteral("查询数据"), this);
    Cell_BB = new cellview::TCell(data);
    (new QVBoxLayout(data))->addWidget(Cell_BB);
    // Stretch factor 1 gives the report sheet all spare width; the criteria column is capped
    // separately below.
    layout->addWidget(data, 1);
    // The conditions scroll when the area is lower than their list, so the form fits a
    // 1024 x 768 screen.
    auto *sideScroll = new QScrollArea(this);
    sideScroll->setObjectName(QStringLiteral("criteriaScroll"));
    // A resizable widget lets the criteria box track the viewport width and grow taller than it,
    // which is what makes the vertical bar appear.
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *side = new QGroupBox(QStringLiteral("查询条件设置"), this);
    // The conditions pick the invoices shown.
    ui::notInput(side);
    side->setMaximumWidth(340);
    auto *sideLayout = new QVBoxLayout(side);
    // One row per criterion: the label in column 0 and the control in column 1. showCriteria walks
    // this grid later to hide what a form does not use.
    criteria_ = new QGridLayout;
    sideLayout->addLayout(criteria_);
    // The stretch sits between the criteria grid and the button grid added later, so spare height
    // pushes the buttons to the bottom of the box.
    sideLayout->addStretch(1);
    layout->addWidget(sideScroll);

    int row = 0;
    // The control gets the given object name and its label gets "lbl_" plus that name, e.g.
    // lbl_edt_FPDM. That lets showCriteria show or hide both under one name.
    auto put = [&](const char *label, QWidget *w, const char *objectName) {
        w->setObjectName(QString::fromLatin1(objectName));
        auto *l = new QLabel(QString::fromUtf8(label), side);
        l->setObjectName(QStringLiteral("lbl_") + QString::fromLatin1(objectName));
        criteria_->addWidget(l, row, 0);
        criteria_->addWidget(w, row, 1);
        ++row;
    };
    auto date = [side](const char *format) {
        auto *d = new QDateEdit(side);
        d->setDisplayFormat(QString::fromLatin1(format));
        d->setCalendarPopup(true);
        return d;
    };
    // A max of 0 keeps QLineEdit's default length limit.
    auto edit = [side](int max) {
        auto *e = new QLineEdit(side);
        if (max > 0) e->setMaxLength(max);
        return e;
    };
    auto combo = [side](const QStringList &items) {
        auto *c = new QComboBox(side);
        c->addItems(items);
        return c;
    };
    // Code and number fields take digits only (and ".").
    auto *digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    put("查询日期起：", dt_QueryBegin = date("yyyy-MM-dd"), "dt_QueryBegin");
    put("查询日期止：", dt_QueryEnd = date("yyyy-MM-dd"), "dt_QueryEnd");
    put("查询月份：", dt_QueryMonth = date("yyyy-MM"), "dt_QueryMonth");
    put("发票代码：", edt_FPDM = edit(12), "edt_FPDM");
    put("起始号码：", edt_QSHM = edit(8), "edt_QSHM");
    put("结束号码：", edt_JSHM = edit(8), "edt_JSHM");
    put("发票号码：", edt_FPHM = edit(8), "edt_FPHM");
    // One validator serves all four fields; it is parented to the form, so it outlives them.
    for (QLineEdit *e : {edt_FPDM, edt_QSHM, edt_JSHM, edt_FPHM}) e->setValidator(digits);
    put("付款方名称：", edt_FKFMC = edit(0), "edt_FKFMC");
    put("币种：", cbb_BZ = combo({}), "cbb_BZ");
    put("开户银行：", edt_KHYH = edit(0), "edt_KHYH");
    put("船名/航次/航班/车次：", edt_HC = edit(0), "edt_HC");
    put("提单号：", edt_TDH = edit(0), "edt_TDH");
    put("起运地：", edt_QYD = edit(0), "edt_QYD");
    put("卸货港：", edt_XHG = edit(0), "edt_XHG");
    put("到达地：", edt_DDD = edit(0), "edt_DDD");
    put("发票状态：", cbb_FPZT = combo({"正常开具发票", "冲销发票", "作废发票", "全部"}), "cbb_FPZT");
    // Index 3 is the last of the four states, the all-states choice, so a fresh form filters on no
    // state.
    cbb_FPZT->setCurrentIndex(3);
    put("开票金额：", edt_JEBEGIN = edit(0), "edt_JEBEGIN");
    put("至", edt_JEEND = edit(0), "edt_JEEND");
    put("开票金额：", cbb_BJJE = combo({">", "<", "="}), "cbb_BJJE");
    // No comparison is chosen at first; the deduction query refuses an amount until one is picked.
    cbb_BJJE->setCurrentIndex(-1);
    // An empty label still gets its lbl_ name, so this row's visibility follows the comparison
    // row's control name only through its own name, edt_KPJE.
    put("", edt_KPJE = edit(0), "edt_KPJE");
    put("开票人：", cbb_KPR = combo({}), "cbb_KPR");
    put("作废人：", cbb_ZFR = combo({}), "cbb_ZFR");
    chk_IfUsedBankDate = new QCheckBox(side);
    // The checkbox switches the void-date filter on. The date edit starts disabled because the box
    // starts unchecked, and the connection below keeps the two in step.
    put("作废日期：", chk_IfUsedBankDate, "chk_IfUsedBankDate");
    put("", dt_BankDate = date("yyyy-MM-dd"), "dt_BankDate");
    dt_BankDate->setEnabled(false);
    connect(chk_IfUsedBankDate, &QCheckBox::toggled, dt_BankDate, &QWidget::setEnabled);
    put("是否显示存根联补录：", cbb_SFXSCGL = combo({"是", "否"}), "cbb_SFXSCGL");
    put("付款方式：", cbb_paytype = combo({}), "cbb_paytype");
    put("备注：", edt_memo = edit(0), "edt_memo");
    put("类型：", cbb_LX = combo({"全部", "领购发票", "未开具发票", "已开具发票"}), "cbb_LX");

    auto *buttons = new QGridLayout;
    RzB_Query = new QPushButton(QStringLiteral("查询"), side);
    rzb_ExportExcel = new QPushButton(QStringLiteral("导出到Excel"), side);
    RzBitBtn1 = new QPushButton(QStringLiteral("导出到TXT"), side);
    RzBi_print = new QPushButton(QStringLiteral("打印"), side);
    RzB_exit = new QPushButton(QStringLiteral("退出"), side);
    buttons->addWidget(RzB_Query, 0, 0);
    buttons->addWidget(rzb_ExportExcel, 0, 1);
    buttons->addWidget(RzBitBtn1, 1, 0);
    buttons->addWidget(RzBi_print, 1, 1);
    buttons->addWidget(RzB_exit, 2, 1);
    sideLayout->addLayout(buttons);
    sideScroll->setWidget(side);
    // Maximum width is the 340 cap on the box plus the scroll bar, so the bar never covers the
    // fields. The minimum keeps the box's minimum width visible, since horizontal scrolling is
    // off.
    sideScroll->setMaximumWidth(340 + sideScroll->verticalScrollBar()->sizeHint().width());
    sideScroll->setMinimumWidth(side->minimumSizeHint().width() + sideScroll->verticalScrollBar()->sizeHint().width());
    connect(RzB_Query, &QPushButton::clicked, this, [this] { RzB_QueryClick(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(rzb_ExportExcel, &QPushButton::clicked, this, &TFrm_InvoiceQuery_Parent::rzb_ExportExcelClick);
    connect(RzBi_print, &QPushButton::clicked, this, &TFrm_InvoiceQuery_Parent::RzBi_printClick);
    // With delete-on-close set, this both hides and destroys the window.
    connect(RzB_exit, &QPushButton::clicked, this, &QWidget::close);

    // The date range starts as the current month; the issuer list holds the operators.
    const QDate now = today();
    // Begin is the 1st of the current month; end is its last day from daysInMonth, e.g. the 30th
    // in a 30-day month.
    dt_QueryBegin->setDate(QDate(now.year(), now.month(), 1));
    dt_QueryEnd->setDate(QDate(now.year(), now.month(), now.daysInMonth()));
    dt_QueryMonth->setDate(now);
    dt_BankDate->setDate(now);
    // Operators that cannot be read are offered as none, and the operator reads why.
    QStringList users;
    // When the read fails, users stays empty and the list ends up holding only the blank entry
    // below.
    common::sayingFailure(QStringLiteral("读取操作员失败！"), [&] { users = TInvoiceCommonClass::GetAllUser(invoiceDb()); });
    cbb_KPR->addItems(users);
    // The trailing blank entry is selected by default and means no issuer filter: criteria() looks
    // up an id only for non-empty text.
    cbb_KPR->addItem(QString());
    cbb_KPR->setCurrentIndex(cbb_KPR->count() - 1);
}

// Each grid item that is a widget is shown only when its name, with any lbl_ prefix stripped, is
// in names. A label and its control therefore share one fate, and everything not listed is hidden.
// Non-widget items are skipped.
void TFrm_InvoiceQuery_Parent::showCriteria(const QStringList &names) {
    for (int i = 0; i < criteria_->count(); ++i) {
        QWidget *w = criteria_->itemAt(i)->widget();
        if (!w) continue;
        QString n = w->objectName();
        if (n.startsWith(QLatin1String("lbl_"))) n = n.mid(4);
        w->setVisible(names.contains(n));
    }
}

// Stores the template name so reopen can load it again. The template is opened from the program's
// cll folder only when the sheet holds no file yet. Any result other than 1 stops the form with
// the sheet's failure text and returns false. On success the sheet is shown read-only and the
// workbook revision is recorded.
bool TFrm_InvoiceQuery_Parent::CellInit(const QString &templateName, const QString &password) {
    templateName_ = templateName;
    Cell_BB->LocalizeControl(2052);
    if (Cell_BB->GetFileName().isEmpty()) {
        const int r = Cell_BB->OpenFile(programPath(QStringLiteral("cll/") + templateName), password);
        if (r != 1) {
            ui::stopForm(this, Cell_BB->OpenFailureText());
            return false;
        }
    }
    cell::showAsForm(*Cell_BB, {.readOnly = true, .allowSizeColInGrid = std::nullopt, .disableUndo = true});
    // This is the baseline reopen compares against: filling the sheet with a report moves the
    // revision away from it.
    openedRevision_ = Cell_BB->workbook().revision();
    return true;
}

bool TFrm_InvoiceQuery_Parent::reopen() {
    // An open sheet still at its opened revision is already a blank template, so it is reused as
    // is.
    if (!Cell_BB->GetFileName().isEmpty() && Cell_BB->workbook().revision() == openedRevision_) return true;
    // A changed or missing sheet is closed and the template is loaded afresh, so every run starts
    // from a clean template.
    Cell_BB->closefile();
    return CellInit(templateName_);
}

// Checks run in order and stop at the first failure: date order, digits-only start and end
// numbers, number order, amount parsing, then amount order. fail shows the message, focuses the
// named field and returns false. Empty fields skip their own checks.
bool TFrm_InvoiceQuery_Parent::CheckInput() {
    auto fail = [](const QString &text, QWidget *focus = nullptr) {
        ui::dialogs().showMessage(text);
        if (focus) focus->setFocus();
        return false;
    };
    if (dt_QueryEnd->date() < dt_QueryBegin->date()) return fail(QStringLiteral("查询日期起不能大于查询日期止！"));
    const QString from = edt_QSHM->text().trimmed(), to = edt_JSHM->text().trimmed();
    static const QRegularExpression whole(QStringLiteral("^[0-9]+$"));
    if (!from.isEmpty() && !whole.match(from).hasMatch()) return fail(QStringLiteral("起始号码只能包含数字！"), edt_QSHM);
    if (!to.isEmpty() && !whole.match(to).hasMatch()) return fail(QStringLiteral("结束号码只能包含数字！"), edt_JSHM);
    // The numbers are compared as integers, so leading zeros do not matter: a start of "0010" and
    // an end of "9" fail because 9 < 10.
    if (!from.isEmpty() && !to.isEmpty() && to.toLongLong() < from.toLongLong())
        return fail(QStringLiteral("起始号码不能大于结束号码！"), edt_QSHM);
    bool okFrom = true, okTo = true;
    const QString a = edt_JEBEGIN->text().trimmed(), b = edt_JEEND->text().trimmed();
    // Both amounts are parsed up front, but each ok flag matters only when its text is non-empty.
    const Money mFrom = Money::fromString(a, &okFrom), mTo = Money::fromString(b, &okTo);
    if (!a.isEmpty() && !okFrom) return fail(QStringLiteral("开票金额起 请填写正确的金额！"), edt_JEBEGIN);
    if (!b.isEmpty() && !okTo) return fail(QStringLiteral("开票金额止 请填写正确的金额！"), edt_JEEND);
    if (!a.isEmpty() && !b.isEmpty() && mTo < mFrom) return fail(QStringLiteral("开票金额起不能大于开票金额止！"), edt_JEBEGIN);
    return true;
}

// Column 0 is skipped because the loop starts at 1. The loop stops at the shorter of the column
// count and the best-width list. Only columns with a non-zero width are widened, to their best
// width but at least 24; a best width of 10 becomes 24.
void TFrm_InvoiceQuery_Parent::SetCellBestWidth(cellview::TCell &cell, int sheet) {
    cell.SetCurSheet(sheet);
    const std::vector<int> best = cell.bestColWidths();
    for (int c = 1; c < cell.GetCols(sheet) && size_t(c) < best.size(); ++c)
        if (cell.GetColWidth(1, c, sheet) != 0) cell.SetColWidth(1, std::max(best[size_t(c)], 24), c, sheet);
}

void TFrm_InvoiceQuery_Parent::rzb_ExportExcelClick() { Cell_BB->ExportExcelDlg(); }

void TFrm_InvoiceQuery_Parent::RzBi_printClick() {
    // The preview uses the default printer set on the line before.
    Cell_BB->PrintSetDefaultPrinter();
    Cell_BB->PrintPreview(0, 0);
}

// ---------------------------------------------------------------- the issued-invoice report

TFrm_IssuedInvoice_Query::TFrm_IssuedInvoice_Query(QWidget *owner) : TFrm_InvoiceQuery_Parent(owner) {
    setWindowTitle(QStringLiteral("发票开具明细查询"));
    // The payment-type and memo fields stay hidden here, yet criteria() still reads them. They
    // then carry their defaults: the blank payment type and empty text.
    showCriteria({"dt_QueryBegin", "dt_QueryEnd", "edt_FPDM", "edt_QSHM", "edt_JSHM", "edt_FKFMC", "cbb_BZ", "edt_KHYH",
                  "edt_HC", "edt_TDH", "edt_QYD", "edt_XHG", "edt_DDD", "cbb_FPZT", "edt_JEBEGIN", "edt_JEEND",
                  "cbb_KPR", "cbb_ZFR", "chk_IfUsedBankDate", "dt_BankDate", "cbb_SFXSCGL"});
    // This must follow the base constructor, which has already filled the issuer list that the
    // voider list copies.
    initLists();
    // dropped: a template that did not open was said with its cause; the form queries nothing into no sheet
    (void)CellInit(QStringLiteral("D_IssuedInvoiceQuery.cll"));
}

// Names go to the combo and ids to MctIds at matching indexes. A blank entry with an empty id is
// appended and selected only when at least one currency exists; it means no currency filter. With
// no currencies the index is -1, and MctIds.value(-1) gives an empty id.
void TFrm_IssuedInvoice_Query::InitMCT() {
    cbb_BZ->clear();
    MctIds.clear();
    for (const auto &[name, id] : InvoiceListStore(invoiceDb()).currencies()) {
        cbb_BZ->addItem(name);
        MctIds << id;
    }
    // Returning before the blank keeps an empty table from producing a combo that holds only a
    // blank.
    if (cbb_BZ->count() == 0) return;
    cbb_BZ->addItem(QString());
    MctIds << QString();
    cbb_BZ->setCurrentIndex(cbb_BZ->count() - 1);
}

void TFrm_IssuedInvoice_Query::InitPayType() {
    cbb_paytype->clear();
    PayTypeIds.clear();
    for (const auto &[name, id] : InvoiceListStore(invoiceDb()).payTypes()) {
        cbb_paytype->addItem(name);
        PayTypeIds << id;
    }
    if (cbb_paytype->count() == 0) return;
    cbb_paytype->addItem(QString());
    PayTypeIds << QString();
    cbb_paytype->setCurrentIndex(cbb_paytype->count() - 1);
}

void TFrm_IssuedInvoice_Query::initLists() {
    // Currencies and payment types that cannot be read are offered as none, said once.
    if (!common::sayingFailure(QStringLiteral("读取币种和付款方式失败！"), [this] {
            InitMCT();
            InitPayType();
        })) {
        cbb_BZ->clear();
        MctIds.clear();
        cbb_paytype->clear();
        PayTypeIds.clear();
    }
    // The voiders are the operators the issuer list offers (read once, said once when unread).
    cbb_ZFR->clear();
    // Every issuer entry except the last, which is the blank, is copied. When the operators were
    // unread, the issuer list holds only the blank and nothing is copied.
    for (int i = 0; i + 1 < cbb_KPR->count(); ++i) cbb_ZFR->addItem(cbb_KPR->itemText(i));
    cbb_ZFR->addItem(QString());
    cbb_ZFR->setCurrentIndex(cbb_ZFR->count() - 1);
}

// Currency and payment type map through the id lists by combo index. Issuer and voider names are
// turned into ids by database lookups only when non-blank; those lookups can throw, and criteriaOf
// catches that. The state is the raw combo index, 0 to 3, and the memo is not trimmed.
InvoiceQueryCriteria TFrm_IssuedInvoice_Query::criteria() const {
    InvoiceQueryCriteria c;
    db::Connection &conn = invoiceDb();
    c.begin = dt_QueryBegin->date();
    c.end = dt_QueryEnd->date();
    c.code = edt_FPDM->text().trimmed();
    c.startNumber = edt_QSHM->text().trimmed();
    c.endNumber = edt_JSHM->text().trimmed();
    c.payName = edt_FKFMC->text().trimmed();
    c.currencyId = MctIds.value(cbb_BZ->currentIndex());
    c.bank = edt_KHYH->text().trimmed();
    c.ship = edt_HC->text().trimmed();
    c.billNo = edt_TDH->text().trimmed();
    c.startPlace = edt_QYD->text().trimmed();
    c.unloadPort = edt_XHG->text().trimmed();
    c.destination = edt_DDD->text().trimmed();
    c.amountFrom = edt_JEBEGIN->text().trimmed();
    c.amountTo = edt_JEEND->text().trimmed();
    c.state = cbb_FPZT->currentIndex();
    if (!cbb_KPR->currentText().isEmpty()) c.issuerId = TInvoiceCommonClass::GetUserID(cbb_KPR->currentText(), conn);
    if (!cbb_ZFR->currentText().isEmpty()) c.voiderId = TInvoiceCommonClass::GetUserID(cbb_ZFR->currentText(), conn);
    c.voidDateOn = chk_IfUsedBankDate->isChecked();
    c.voidDate = dt_BankDate->date();
    c.payTypeId = PayTypeIds.value(cbb_paytype->currentIndex());
    c.memo = edt_memo->text();
    // Only index 1 excludes stub records; index 0, or no selection, includes them.
    c.withStubRecords = cbb_SFXSCGL->currentIndex() != 1;
    return c;
}

namespace {

// The criteria of a query form; false (after saying why) when an operator it names cannot be
// looked up.
bool criteriaOf(const std::function<InvoiceQueryCriteria()> &read, InvoiceQueryCriteria &c) {
    // c is assigned only if read returns, so a failed lookup leaves the caller's criteria
    // untouched.
    return common::sayingFailure(QStringLiteral("数据库异常错误！"), [&] { c = read(); });
}

// Runs a report into a fresh template; the query button stays disabled while it runs. A report
// that cannot be read whole shows nothing of it.
void runReport(TFrm_InvoiceQuery_Parent &form, InvoiceReport::Kind kind, const InvoiceQueryCriteria &c,
               const QString &dotName) {
    // The input is checked before anything else, so a failed check never disables the button.
    if (!form.CheckInput()) return;
    form.RzB_Query->setEnabled(false);
    try {
        // False means the template did not open again (already reported by CellInit); the run is
        // skipped and the button is still re-enabled.
        if (form.reopen()) {
            InvoiceReport report(kind, invoiceDb());
            // Without an InvoiceTrans the taxpayer name passed to the report is empty.
            const QString taxpayer = form.InvoiceTrans ? form.InvoiceTrans->RTP_NAME : QString();
            if (report.run(*form.Cell_BB, c, taxpayer, dotName) == InvoiceReport::Outcome::TooManyDetails)
                ui::dialogs().warn(QStringLiteral("由于数据明细记录数大于10000造成页面无法显示，您可以缩小日期查询日期范围！"),
                                   QStringLiteral("错误"));
            // Widths, recalculation and the move to the first cell also happen after the
            // too-many-details warning.
            TFrm_InvoiceQuery_Parent::SetCellBestWidth(*form.Cell_BB, 0);
            form.Cell_BB->CalculateAll();
            form.Cell_BB->MoveToCell(1, 1);
        }
    } catch (const db::Error &e) {
        // dropped: a template that did not open again was said with its cause
        (void)form.reopen();
        ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    form.RzB_Query->setEnabled(true);
}

void exportText(TFrm_InvoiceQuery_Parent &form, const QStringList &lines) {
    // An empty file name means the dialog was cancelled, and nothing is written.
    const QString file = ui::dialogs().saveFileName(QStringLiteral("导出到TXT"), QString(),
                                                    QStringLiteral("Text Files(*.txt)"));
    if (file.isEmpty()) return;
    // .txt is added only when there is no suffix: "report" becomes "report.txt", while
    // "report.csv" is kept.
    const QString path = QFileInfo(file).suffix().isEmpty() ? file + QStringLiteral(".txt") : file;
    // Clearing first means the warning carries the cause of this write rather than an earlier one.
    qx::clearLastWriteCause();
    if (!InvoiceReport::CellToTxt(lines, path))
        ui::dialogs().warn(qx::withCause(QStringLiteral("文件写入失败：") + path, qx::lastWriteCause()));
    Q_UNUSED(form);
}

}  // namespace

void TFrm_IssuedInvoice_Query::RzB_QueryClick() {
    InvoiceQueryCriteria c;
    // A failed issuer or voider lookup is reported by criteriaOf and stops the query before
    // runReport.
    if (criteriaOf([this] { return criteria(); }, c)) runReport(*this, InvoiceReport::Issued, c, InvoiceDotName);
}

void TFrm_IssuedInvoice_Query::RzBitBtn1Click() {
    // The text is built from whatever the sheet holds now, whether that is a report or the empty
    // template.
    exportText(*this, InvoiceReport(InvoiceReport::Issued, invoiceDb()).textLines(*Cell_BB));
}

// ---------------------------------------------------------------- the deduction-invoice report

TFrm_DeductionInvoice_Query::TFrm_DeductionInvoice_Query(QWidget *owner) : TFrm_InvoiceQuery_Parent(owner) {
    setWindowTitle(QStringLiteral("发票抵扣明细查询"));
    // The start and end number and amount-range fields stay hidden but empty, so CheckInput's
    // checks on them pass.
    showCriteria({"dt_QueryBegin", "dt_QueryEnd", "edt_FPDM", "edt_FPHM", "cbb_BJJE", "edt_KPJE", "cbb_KPR"});
    // dropped: a template that did not open was said with its cause; the form queries nothing into no sheet
    (void)CellInit(QStringLiteral("D_DeductionInvoiceQuery.cll"));
}

InvoiceQueryCriteria TFrm_DeductionInvoice_Query::criteria() const {
    InvoiceQueryCriteria c;
    c.begin = dt_QueryBegin->date();
    c.end = dt_QueryEnd->date();
    c.code = edt_FPDM->text().trimmed();
    c.number = edt_FPHM->text().trimmed();
    c.compare = cbb_BJJE->currentText();
    c.amount = edt_KPJE->text().trimmed();
    if (!cbb_KPR->currentText().isEmpty()) c.issuerId = TInvoiceCommonClass::GetUserID(cbb_KPR->currentText(), invoiceDb());
    return c;
}

void TFrm_DeductionInvoice_Query::RzB_QueryClick() {
    InvoiceQueryCriteria c;
    if (!criteriaOf([this] { return criteria(); }, c)) return;
    // An amount needs its comparison (and must be an amount).
    if (!c.amount.isEmpty()) {
        bool ok = false;
        Money::fromString(c.amount, &ok);
        if (!ok) return ui::dialogs().showMessage(QStringLiteral("开票金额 请填写正确的金额！"));
        // The amount is checked for parsing before the comparison, so malformed text is reported
        // first.
        if (c.compare.isEmpty()) return ui::dialogs().showMessage(QStringLiteral("请选择开票金额的比较方式！"));
    }
    // runReport still applies CheckInput, which here mainly enforces the date order.
    runReport(*this, InvoiceReport::Deduction, c, QString());
}

void TFrm_DeductionInvoice_Query::RzBitBtn1Click() {
    exportText(*this, InvoiceReport(InvoiceReport::Deduction, invoiceDb()).textLines(*Cell_BB));
}

// ---------------------------------------------------------------- the use report

TFrm_UsedInvoice_Query::TFrm_UsedInvoice_Query(QWidget *owner) : TFrm_InvoiceQuery_Parent(owner) {
    setWindowTitle(QStringLiteral("发票使用明细查询"));
    showCriteria({"dt_QueryMonth", "edt_FPDM", "cbb_LX"});
    // dropped: a template that did not open was said with its cause; the form queries nothing into no sheet
    (void)CellInit(QStringLiteral("D_UsedInvoiceQuery.cll"));
}

void TFrm_UsedInvoice_Query::RzB_QueryClick() {
    // This query skips CheckInput and any operator lookup; it reads the month, code and type
    // straight from the fields.
    RzB_Query->setEnabled(false);
    if (reopen()) {
        try {
            // run returns the row after the last one it wrote; NextRow keeps it for the text
            // export.
            NextRow = UsedInvoiceReport(invoiceDb()).run(*Cell_BB, dt_QueryMonth->date(), edt_FPDM->text(),
                                                         cbb_LX->currentIndex());
        } catch (const db::Error &e) {
            // Nothing of a report that could not be read whole is shown (or exported).
            NextRow = 0;
            // dropped: a template that did not open again was said with its cause
            (void)reopen();
            ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
        }
        // Widths are set after success and after a caught error alike, but only when the template
        // reopened.
        SetCellBestWidth(*Cell_BB, 0);
    }
    RzB_Query->setEnabled(true);
}

void TFrm_UsedInvoice_Query::RzBitBtn1Click() {
    // Before any run the file is written empty.
    const QStringList lines = NextRow > UsedInvoiceReport::FirstDataRow - 1
                                  ? InvoiceReport::CellToStrList(*Cell_BB, 0, 2, 5, 7, NextRow - 1)
                                  : QStringList();
    // exportText still asks for a file and writes it when lines is empty, as after a failed run
    // reset NextRow to 0.
    exportText(*this, lines);
}

}  // namespace qx::invoice
