/*
 * Lets an operator find issued invoices and print them again, one at a time or as a run of
 * consecutive numbers. Tfm_InvoiceReprintList builds its filter row and buttons on top of the
 * shared list, checks the filters in QRY_CLICK and turns them into query conditions in SetAddCase.
 * A single reprint opens a modal Tfm_Inv_BBView on the one ticked row. A continuous run first
 * passes the ticked rows through planContinuousReprint, which sorts them and refuses gaps or mixed
 * kinds and codes, then reloads one hidden view for each invoice and prints them in order.
 * Tfm_InvoiceReprint is a make-out form that loads a stored record and prints it on save.
 */
#include "qx/invoice/InvoiceReprint.h"

#include "sheet/InvoiceListSheet.h"

#include "qx/cell/FormDisplay.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace qx::invoice {

using common::TInvoiceCommonClass;

// ---------------------------------------------------------------- the reprint view

Tfm_Inv_BBView::Tfm_Inv_BBView(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_StoredInvoiceView(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票补打"));
    ui::keepsNoInput(this, "shows an issued invoice to print it again; nothing typed is kept");
    RzPanel1->setText(QStringLiteral("发票打印"));
    btnSave->setText(QStringLiteral("打印"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// Opens the template before the display settings and the recalculation that act on the sheet, and
// sets the mode values before SetPrintMode. The continuous run calls this again for each invoice,
// after CloseCell and after new SourceFileCode and ModelType values.
void Tfm_Inv_BBView::PsetFormInit() {
    sheet::openTemplate(*this);
    PcellInit1();
    Cell_BB->CalculateAll();
    OperationType = 3;
    SaveMode = 1;  // nothing of the view is ever saved
    SetPrintMode();
}

void Tfm_Inv_BBView::PcellInit1() {
    // Starts from the print display and changes only grid sizing: column sizing is allowed and the
    // row-sizing setting is cleared.
    cell::FormDisplay how = cell::kPrintDisplay;
    how.allowSizeColInGrid = true;
    how.allowSizeRowInGrid.reset();
    cell::showAsForm(*Cell_BB, how);
}

void Tfm_Inv_BBView::CloseCell() {
    // Does nothing when no file is loaded, so the continuous run can call it before its first
    // invoice as well as between invoices.
    if (!Cell_BB->GetFileName().isEmpty()) Cell_BB->closefile();
}

// The stored invoice with a new code from the texts of the loaded sheet.
void Tfm_Inv_BBView::storedLoaded(StoredTemplate t) { drawStoredCode(t, true); }

// The save button was relabelled as print, so nothing is stored here; only PrintInvoice runs.
void Tfm_Inv_BBView::btnSaveClick() {
    Cell_BB->setFocus();
    PrintInvoice();
}

// ---------------------------------------------------------------- the continuous run

bool planContinuousReprint(std::vector<ReprintEntry> &entries, QString &message) {
    // Checks in a fixed order and leaves only the first refusal in message: empty, more than
    // MaxRun, numbers not consecutive, mixed kind codes, mixed invoice codes. On success entries
    // is left sorted by number, which the caller uses for the print order and for the first and
    // last numbers it shows.
    message.clear();
    if (entries.empty()) {
        message = QStringLiteral("请选择您要打印的发票信息！");
        return false;
    }
    if (entries.size() > size_t(Tfm_InvoiceReprintList::MaxRun)) {
        message = QStringLiteral("连续打印的发票不能超过20张！");
        return false;
    }
    const ReprintEntry &first = entries.front();
    // Both flags are gathered before sorting but reported only after the consecutive test, so a
    // run with both a gap and a mixed code is refused for the gap.
    bool sameKind = true, sameCode = true;
    for (const ReprintEntry &e : entries) {
        sameKind = sameKind && e.kindCode == first.kindCode;
        sameCode = sameCode && e.invoiceCode == first.invoiceCode;
    }
    // Numbers compare as integers, not text, so "00000099" sorts before "00000100"; a number that
    // does not parse reads as 0.
    auto numberOf = [](const ReprintEntry &e) { return e.number.toLongLong(); };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const ReprintEntry &a, const ReprintEntry &b) { return numberOf(a) < numberOf(b); });
    // Consecutive means the span equals the count: 101,102,103 gives a span of 3 for 3 entries;
    // 101,103 gives 3 for 2 and is refused, and a duplicate 101,101 gives 1 for 2 and is refused
    // too.
    const qint64 span = numberOf(entries.back()) - numberOf(entries.front()) + 1;
    if (qint64(entries.size()) != span) {
        message = QStringLiteral("待打印的发票号码不是连续的因此不能打印！");
        return false;
    }
    if (!sameKind) {
        message = QStringLiteral("连续打印的发票必须发票编号相同！");
        return false;
    }
    if (!sameCode) {
        message = QStringLiteral("连续打印的发票必须发票代码相同！");
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- the reprint list

Tfm_InvoiceReprintList::Tfm_InvoiceReprintList(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                               common::TUserRight *userRight)
    : Tfm_InvoiceListParent(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票补打查询"));
    RzPanel2->setText(QStringLiteral("发票补打"));
    lbl_CCI_INVOICENO->hide();
    edt_CCI_INVOICENO->hide();

    auto *filter = static_cast<QHBoxLayout *>(RzPanel1->layout());
    edt_StartNo = new QLineEdit(RzPanel1);
    // Each bound holds at most eight characters; QRY_CLICK and SetAddCase read the bounds as
    // integers.
    edt_StartNo->setMaxLength(8);
    edt_EndNo = new QLineEdit(RzPanel1);
    edt_EndNo->setMaxLength(8);
    // The number boxes keep room for a whole number, as the number box of the other lists does.
    edt_StartNo->setMinimumWidth(edt_CCI_INVOICENO->minimumWidth());
    edt_EndNo->setMinimumWidth(edt_CCI_INVOICENO->minimumWidth());
    dtp_begin = new QDateEdit(RzPanel1);
    dtp_end = new QDateEdit(RzPanel1);
    for (QDateEdit *d : {dtp_begin, dtp_end}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    // The eight new widgets go right after the invoice code field, in the order label, start,
    // label, end, label, begin date, label, end date.
    int at = filter->indexOf(edt_ZIC_INVOICECODE) + 1;
    filter->insertWidget(at++, new QLabel(QStringLiteral("起始号码："), RzPanel1));
    filter->insertWidget(at++, edt_StartNo);
    filter->insertWidget(at++, new QLabel(QStringLiteral("结束号码："), RzPanel1));
    filter->insertWidget(at++, edt_EndNo);
    filter->insertWidget(at++, new QLabel(QStringLiteral("起始日期："), RzPanel1));
    filter->insertWidget(at++, dtp_begin);
    filter->insertWidget(at++, new QLabel(QStringLiteral("结束日期："), RzPanel1));
    filter->insertWidget(at++, dtp_end);
    // The scan area moves to the page bar's free left end, so that the filter row keeps room for
    // whole numbers at the width of an operator's screen.
    auto *paging = static_cast<QHBoxLayout *>(rzpnl1->layout());
    // The field goes in at 0 first, and the label then takes index 0 ahead of it.
    paging->insertWidget(0, edt_YWTMSMQ);
    paging->insertWidget(0, lbl_YWTMSMQ);
    // Wide enough for 24 zero digits in the field's font, plus 16 pixels.
    edt_YWTMSMQ->setMinimumWidth(QFontMetrics(edt_YWTMSMQ->font()).horizontalAdvance(QString(24, QLatin1Char('0'))) + 16);
    // Key presses in both number fields reach eventFilter first, which holds back typing until an
    // invoice code is given.
    edt_StartNo->installEventFilter(this);
    edt_EndNo->installEventFilter(this);

    btn_DOIT->setText(QStringLiteral("补打"));
    auto *buttons = static_cast<QHBoxLayout *>(RzPanel3->layout());
    btn_SelAll = new QPushButton(QStringLiteral("全选"), RzPanel3);
    btn_UnSelAll = new QPushButton(QStringLiteral("取消全选"), RzPanel3);
    btn_JUST_DOIT = new QPushButton(QStringLiteral("连续补打"), RzPanel3);
    // Both select buttons go in at DOIT's old index, and the second insert pushes the first one
    // right. With DOIT at 2 the row becomes SelAll 2, UnSelAll 3, DOIT 4, and the continuous
    // button, placed after DOIT's new index, lands at 5.
    const int doit = buttons->indexOf(btn_DOIT);
    buttons->insertWidget(doit, btn_UnSelAll);
    buttons->insertWidget(doit, btn_SelAll);
    buttons->insertWidget(buttons->indexOf(btn_DOIT) + 1, btn_JUST_DOIT);
    connect(btn_SelAll, &QPushButton::clicked, this, [this] { btn_SelAllClick(); });
    connect(btn_UnSelAll, &QPushButton::clicked, this, [this] { btn_UnSelAllClick(); });
    connect(btn_JUST_DOIT, &QPushButton::clicked, this, [this] { btn_JUST_DOITClick(); });

    showColumns({colSelect, colInvoiceDate, colKindCode, colInvoiceCode, colNumber, colPayName, colPayCode,
                 colInvoiceUser, colSumRmb, colSumForeign});
    // The four buttons start disabled until SetUnNullState enables them.
    SetNullState();
}

void Tfm_InvoiceReprintList::FormCreate() {
    // Cleared before the base FormCreate so that a fresh form applies the number and date
    // conditions in SetAddCase.
    ScanFlag = false;
    const QDate today = TInvoiceCommonClass::now().date();
    // The default range is the whole current month, from day 1 to the day before the first of the
    // next month; a 30-day month gives day 1 to day 30.
    const QDate first(today.year(), today.month(), 1);
    dtp_begin->setDate(first);
    dtp_end->setDate(first.addMonths(1).addDays(-1));
    Tfm_InvoiceListParent::FormCreate();
}

void Tfm_InvoiceReprintList::YWTM_CLICK() {
    // Once set, SetAddCase adds none of this form's range or date conditions. After the base scan
    // handling, the hidden number field's text is copied into both bounds.
    ScanFlag = true;
    Tfm_InvoiceListParent::YWTM_CLICK();
    edt_StartNo->setText(edt_CCI_INVOICENO->text());
    edt_EndNo->setText(edt_CCI_INVOICENO->text());
}

void Tfm_InvoiceReprintList::QRY_CLICK() {
    Tfm_InvoiceListParent::QRY_CLICK();
    const QString start = edt_StartNo->text().trimmed();
    const QString end = edt_EndNo->text().trimmed();
    if (TInvoiceCommonClass::isHasSign(start)) {
        ui::dialogs().warn(QStringLiteral("发票起始号码含有非法字符！"), ui::titleSystemMessage());
        return;
    }
    if (TInvoiceCommonClass::isHasSign(end)) {
        ui::dialogs().warn(QStringLiteral("发票结束号码含有非法字符！"), ui::titleSystemMessage());
        return;
    }
    const QString code = edt_ZIC_INVOICECODE->text().trimmed();
    // Either bound given without an invoice code is refused.
    if ((!start.isEmpty() || !end.isEmpty()) && code.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("请输入查询条件发票代码！"));
        return;
    }
    if (!start.isEmpty() && !end.isEmpty() && end.toLongLong() < start.toLongLong()) {
        ui::dialogs().warn(QStringLiteral("发票起始号码不能大于结束号码！"));
        return;
    }
    if (dtp_end->date() < dtp_begin->date()) {
        ui::dialogs().warn(QStringLiteral("起始日期不能大于结束日期！"));
        return;
    }
    // The range and date bounds are not passed here; they are added as conditions in SetAddCase.
    RefreshList(edt_ZIC_INVOICECODE->text(), edt_CCI_INVOICENO->text(), currentUnlockDate(), LockReprint);
    // Warns about an empty result only when a code was given; an empty list with no code stays
    // silent.
    if (!code.isEmpty() && rowCount() == 0) ui::dialogs().warn(QStringLiteral("没有要打印的信息！"));
}

void Tfm_InvoiceReprintList::SetAddCase() {
    Tfm_InvoiceListParent::SetAddCase();
    if (ScanFlag) return;
    // Number bounds apply only when tmp_ZIC_INVOICECODE is not blank. The column is cast to
    // integer so that 99 and 100 compare as numbers, and each bound is bound as a 64-bit integer.
    if (!tmp_ZIC_INVOICECODE.trimmed().isEmpty()) {
        const QString start = edt_StartNo->text().trimmed();
        const QString end = edt_EndNo->text().trimmed();
        if (!start.isEmpty())
            AddCase(QStringLiteral(" and (cast(t.CUL_STARTNUM as integer) >= :RANGE_START)"),
                    {{QStringLiteral("RANGE_START"), start.toLongLong()}});
        if (!end.isEmpty())
            AddCase(QStringLiteral(" and (cast(t.CUL_STARTNUM as integer) <= :RANGE_END)"),
                    {{QStringLiteral("RANGE_END"), end.toLongLong()}});
    }
    // Dates apply to every query not driven by a scan, as whole days inclusive: from 00:00:00 of
    // the begin date to 23:59:59 of the end date.
    AddCase(QStringLiteral(" and t.CUL_INVOICEDATE>=:DATE_BEGIN and t.CUL_INVOICEDATE<=:DATE_END"),
            {{QStringLiteral("DATE_BEGIN"), dtp_begin->date().toString(QStringLiteral("yyyy-MM-dd")) +
                                                QStringLiteral(" 00:00:00")},
             {QStringLiteral("DATE_END"),
              dtp_end->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")}});
    AddHandWrittenCase(false);
}

void Tfm_InvoiceReprintList::SetNullState() {
    Tfm_InvoiceListParent::SetNullState();
    // The null test lets this run while any of these buttons is not yet created.
    for (QPushButton *b : {btn_SelAll, btn_UnSelAll, btn_DOIT, btn_JUST_DOIT})
        if (b) b->setEnabled(false);
}

void Tfm_InvoiceReprintList::SetUnNullState() {
    Tfm_InvoiceListParent::SetUnNullState();
    for (QPushButton *b : {btn_SelAll, btn_UnSelAll, btn_DOIT, btn_JUST_DOIT})
        if (b) b->setEnabled(true);
}

void Tfm_InvoiceReprintList::tgBBCellEdit(int, int) {}

void Tfm_InvoiceReprintList::btn_SelAllClick() {
    for (int row = 0; row < rowCount(); ++row) setTicked(row, true);
}

void Tfm_InvoiceReprintList::btn_UnSelAllClick() {
    for (int row = 0; row < rowCount(); ++row) setTicked(row, false);
}

void Tfm_InvoiceReprintList::numberKeyDown(QLineEdit *field, int key) {
    // Backspace, Return and Enter always pass. Any other key with no invoice code warns, clears
    // the field and moves focus to the code field.
    if (key == Qt::Key_Backspace || key == Qt::Key_Return || key == Qt::Key_Enter) return;
    if (!edt_ZIC_INVOICECODE->text().trimmed().isEmpty()) return;
    ui::dialogs().warn(QStringLiteral("输入发票号码范围前请先输入发票代码！"));
    field->clear();
    edt_ZIC_INVOICECODE->setFocus();
}

void Tfm_InvoiceReprintList::edt_StartNoKeyDown(int key) { numberKeyDown(edt_StartNo, key); }
void Tfm_InvoiceReprintList::edt_EndNoKeyDown(int key) { numberKeyDown(edt_EndNo, key); }

bool Tfm_InvoiceReprintList::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && (watched == edt_StartNo || watched == edt_EndNo)) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        // Moving between fields and modifier keys type nothing.
        case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Shift: case Qt::Key_Control: case Qt::Key_Alt:
        case Qt::Key_Meta:
            return false;
        default:
            break;
        }
        // Uses the same test as numberKeyDown. Returning true swallows the key so it never reaches
        // the field, and false lets it be typed. Navigation and modifier keys returned earlier and
        // never raise the warning.
        const bool refused = edt_ZIC_INVOICECODE->text().trimmed().isEmpty() && key->key() != Qt::Key_Backspace &&
                             key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter;
        if (watched == edt_StartNo) edt_StartNoKeyDown(key->key());
        else edt_EndNoKeyDown(key->key());
        return refused;
    }
    return Tfm_InvoiceListParent::eventFilter(watched, event);
}

void Tfm_InvoiceReprintList::DOIT_CLICK() {
    Tfm_InvoiceListParent::DOIT_CLICK();
    if (rowCount() == 0) return;
    const QList<int> ticked = tickedRows();
    if (ticked.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("请选择您要补打的发票！"));
        return;
    }
    if (ticked.size() > 1) {
        ui::dialogs().warn(QStringLiteral("只能同时选择一条！"));
        return;
    }
    const int row = ticked.front();
    const QString model = cellText(row, colModelType).trimmed();
    if (model.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("找不到该发票的模板类型！"));
        return;
    }
    if (!templateFilePresent(model)) return;
    // Each single reprint makes a new view parented to this list, and shows it modally only when
    // prepared succeeds.
    auto *view = new Tfm_Inv_BBView(this, InvoiceTrans, UserRight);
    view->SourceFileCode = cellText(row, colFileCode).trimmed();
    view->ModelType = model;
    if (!Tfm_InvoiceMakeOutParent::prepared(view)) return;
    view->ShowModal();
}

void Tfm_InvoiceReprintList::btn_JUST_DOITClick() {
    if (rowCount() == 0) {
        ui::dialogs().warn(QStringLiteral("没有要打印的发票信息！"));
        return;
    }
    std::vector<ReprintEntry> run;
    for (int row : tickedRows())
        run.push_back({cellText(row, colNumber).trimmed(), cellText(row, colFileCode).trimmed(),
                       cellText(row, colKindCode), cellText(row, colInvoiceCode), cellText(row, colModelType).trimmed()});
    QString message;
    // After a successful plan, run is sorted by number, so front and back give the lowest and
    // highest numbers for the operator's prompt.
    if (!planContinuousReprint(run, message)) {
        ui::dialogs().warn(message);
        return;
    }
    const QString question = QStringLiteral("请放入发票代码为【") + run.front().invoiceCode +
                             QStringLiteral("】，发票起始号码为【") + run.front().number +
                             QStringLiteral("】,结束号码为【") + run.back().number + QStringLiteral("】的发票!");
    // Only an explicit Ok starts printing.
    if (ui::dialogs().message(question, ui::titleSystemInfo(), ui::Icon::None, ui::Ok | ui::Cancel, ui::Ok) != ui::Ok)
        return;

    // One view, never shown, reloads its sheet for each invoice.
    std::unique_ptr<Tfm_Inv_BBView> view = std::make_unique<Tfm_Inv_BBView>(this, InvoiceTrans, UserRight);
    // The unique_ptr owns the view; delete-on-close is turned off so that closing the view cannot
    // delete it under that owner.
    view->setAttribute(Qt::WA_DeleteOnClose, false);
    // Prints in ascending number order and stops at the first failure, whether an exception or a
    // false result. Invoices printed before it stay printed, and the success message comes only
    // after all of them.
    for (const ReprintEntry &entry : run) {
        const QString failed = QStringLiteral("补打异常失败！");
        bool printed = false;
        try {
            view->CloseCell();
            view->SourceFileCode = entry.key;
            view->ModelType = entry.modelType;
            view->PsetFormInit();
            printed = view->PrintInvoice_Hint();
        } catch (const std::exception &e) {
            // The invoice, its template or its stored date could not be read: said with its cause.
            ui::dialogs().warn(db::failureText(e, failed), ui::titleSystemMessage());
            return;
        }
        if (!printed) {
            ui::dialogs().warn(failed, ui::titleSystemMessage());
            return;
        }
    }
    ui::dialogs().warn(QStringLiteral("补打成功！"), ui::titleSystemMessage());
}

// ---------------------------------------------------------------- the reprint form no screen opens

Tfm_InvoiceReprint::Tfm_InvoiceReprint(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                       common::TUserRight *userRight)
    : Tfm_InvoiceMakeOutParent(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票补打"));
    btnSave->setText(QStringLiteral("补打"));
}

// Uses the fixed RMB make-out template, fills the list values, loads the record in PcellInit, then
// sets the print-only mode.
void Tfm_InvoiceReprint::PsetFormInit() {
    Tfm_InvoiceMakeOutParent::PsetFormInit();
    CellFileName = QStringLiteral("D_InvoiceMakeOut_RMB.cll");
    PsetListValue();
    PcellInit();
    OperationType = 3;
    SaveMode = 1;
    SetPrintMode();
}

void Tfm_InvoiceReprint::PsetListValue() { Tfm_InvoiceMakeOutParent::PsetListValue(); }

void Tfm_InvoiceReprint::PcellInit() {
    Tfm_InvoiceMakeOutParent::PcellInit();
    // OperationType 0 to 3 picks one of the four record loaders for SourceFileCode; any other
    // value loads nothing.
    switch (OperationType) {
    case 0: SetCellRecord_RMB(SourceFileCode); break;
    case 1: SetCellRecord_WB(SourceFileCode); break;
    case 2: SetCellRecordHY_RMB(SourceFileCode); break;
    case 3: SetCellRecordHY_WB(SourceFileCode); break;
    default: break;
    }
}

// Saving only prints: after PrintInvoice the form closes with mrOk.
void Tfm_InvoiceReprint::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    PrintInvoice();
    ModalResult = mrOk;
    close();
}

}  // namespace qx::invoice
