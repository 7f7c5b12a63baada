/*
 * Maintains the invoice number lots stored in CN_SELLLIST and locks the client behind the
 * operator's password. The lots namespace holds the database steps: list received lots that have
 * not ended, start one lot while stopping any other lot in use, stop a lot, store a new current
 * number, and test a typed number against its lot's range and the stock book. Tfm_InvoiceMgr shows
 * the lots in a table with one tick column and keeps at most one row ticked. Its buttons check the
 * lot's use sign before calling those steps, then reload the table and notify InvoiceTrans.
 * Tfm_MDFy edits and writes the current number of an in-use lot. Tfm_SDQRY asks whether to lock,
 * and Tfm_SD stays open until the password matches.
 */
#include "qx/invoice/InvoiceLots.h"

#include "qx/common/InvoiceAccount.h"
#include "qx/ui/AreaWindow.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

// ---------------------------------------------------------------- the lot store

namespace lots {

// Maps the use signs 1 to 4 to display text. Any other sign, including an empty one, gives empty
// text.
QString stateText(const QString &useSign) {
    if (useSign == QLatin1String("1")) return QStringLiteral("未使用");
    if (useSign == QLatin1String("2")) return QStringLiteral("正在使用");
    if (useSign == QLatin1String("3")) return QStringLiteral("正常使用结束");
    if (useSign == QLatin1String("4")) return QStringLiteral("停用");
    return {};
}

std::vector<LotRow> listReceived(db::Connection &conn) {
    // Keeps only lots with CNSL_OPERATESTYLE '0' whose sign is not '3'. ifnull turns a null sign
    // into '', so lots without a sign are kept. Rows come in rowid order.
    db::Query q(conn, QStringLiteral("select * from CN_SELLLIST t where t.CNSL_OPERATESTYLE='0' and "
                                     "ifnull(t.CNSL_USESIGN, '')<>'3' order by rowid"));
    q.open();
    std::vector<LotRow> rows;
    // The fields are listed in LotRow's member order, because the braces fill the members by
    // position.
    for (; !q.eof(); q.next())
        rows.push_back({q.text(QStringLiteral("CNSL_VOUCHERNUM")), q.text(QStringLiteral("ZIC_INVOICECODE")),
                        q.text(QStringLiteral("ZBI_INVOICECODE")), q.text(QStringLiteral("CNSL_INVOICENOSTART")),
                        q.text(QStringLiteral("CNSL_INVOICENOEND")), q.text(QStringLiteral("CNSL_CURRENTINVOICECODE")),
                        q.text(QStringLiteral("CNSL_USESIGN")), q.text(QStringLiteral("ZBTAX_DATE"))});
    return rows;
}

namespace {
// One update of the lot `key`; a lot that is gone is an error, so nothing is reported as done.
void updateLot(db::Connection &conn, const QString &set, const QString &key, const QVariantMap &values = {}) {
    // The set clause is pasted into the SQL text; its own placeholders are bound from values by
    // name, after KEY.
    db::Query q(conn, QStringLiteral("update CN_SELLLIST set ") + set + QStringLiteral(" where CNSL_VOUCHERNUM=:KEY"));
    q.bind(QStringLiteral("KEY"), key);
    for (auto it = values.begin(); it != values.end(); ++it) q.bind(it.key(), it.value());
    // exec returns the number of changed rows, so a deleted lot gives 0 and throws.
    if (q.exec() != 1) throw db::Error(QStringLiteral("the number lot ") + key + QStringLiteral(" is gone"));
}
}  // namespace

void start(db::Connection &conn, const QString &key) {
    db::Transaction t(conn);
    // The chosen lot is marked '2' first, then every other lot still marked '2' becomes '4', so at
    // most one lot is in use after the commit. If the chosen lot is gone, the throw comes before
    // the other lots change and the commit is skipped.
    updateLot(conn, QStringLiteral("CNSL_USESIGN='2'"), key);
    db::Query others(conn, QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='4' where CNSL_USESIGN='2' and "
                                          "CNSL_VOUCHERNUM<>:KEY"));
    // The count from this update is not checked: finding no other lot in use is the normal case.
    others.bind(QStringLiteral("KEY"), key).exec();
    t.commit();
}

void stop(db::Connection &conn, const QString &key) {
    db::Transaction t(conn);
    updateLot(conn, QStringLiteral("CNSL_USESIGN='4'"), key);
    t.commit();
}

void setCurrentNumber(db::Connection &conn, const QString &key, const QString &number) {
    db::Transaction t(conn);
    // The number is trimmed before it is stored, matching the trimmed text that
    // currentNumberRefusal checked.
    updateLot(conn, QStringLiteral("CNSL_CURRENTINVOICECODE=:NUM"), key, {{QStringLiteral("NUM"), number.trimmed()}});
    t.commit();
}

// Returns the reason for refusing the typed number, or empty text when the number may be stored.
QString currentNumberRefusal(db::Connection &conn, const QString &kind, const QString &code, const QString &first,
                             const QString &last, const QString &typed) {
    const QString number = typed.trimmed();
    // The length is tested after trimming, so " 00000150 " counts as 8 characters.
    if (number.size() != 8) return QStringLiteral("当前号码为8位！");
    bool okNumber = false, okFirst = false, okLast = false;
    const qint64 n = number.toLongLong(&okNumber);
    const qint64 lo = first.trimmed().toLongLong(&okFirst);
    const qint64 hi = last.trimmed().toLongLong(&okLast);
    // The comparison is numeric. With first 00000100 and last 00000199, typed 00000150 gives 100 ≤
    // 150 ≤ 199 and passes, while 00000200 is refused. Text that fails to parse is refused too.
    if (!okNumber || !okFirst || !okLast || n > hi || n < lo) return QStringLiteral("号码不在号段内！");
    common::T_InvoiceAccount account(conn);
    // The account is queried for the one-number range [number, number]. An empty result is taken
    // to mean the number is already used.
    if (account.f_getoutaccount(kind, code, number, number, 1, 0, 1).empty())
        return QStringLiteral("号码已使用，请重新选择！");
    return {};
}

}  // namespace lots

// ---------------------------------------------------------------- Tfm_InvoiceMgr

Tfm_InvoiceMgr::Tfm_InvoiceMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : Tfm_InvoiceBaseMgr(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票资源管理"));
    RzPanel2->setText(QStringLiteral("号段维护"));
    // Only the button panel and the table are used; RzPanel1 is hidden.
    RzPanel1->hide();

    auto *buttons = new QHBoxLayout(RzPanel3);
    buttons->addStretch(1);
    btn_Start = new QPushButton(QStringLiteral("启用"), RzPanel3);
    btn_Alter = new QPushButton(QStringLiteral("修改"), RzPanel3);
    btn_Stop = new QPushButton(QStringLiteral("停用"), RzPanel3);
    btn_Close = new QPushButton(QStringLiteral("退出"), RzPanel3);
    for (QPushButton *b : {btn_Start, btn_Alter, btn_Stop, btn_Close}) buttons->addWidget(b);
    connect(btn_Start, &QPushButton::clicked, this, [this] { btn_StartClick(); });
    connect(btn_Alter, &QPushButton::clicked, this, [this] { btn_AlterClick(); });
    connect(btn_Stop, &QPushButton::clicked, this, [this] { btn_StopClick(); });
    connect(btn_Close, &QPushButton::clicked, this, [this] { btn_CloseClick(); });

    // The column constants are 1-based: cellText subtracts 1, while tick handling addresses column
    // 0 directly.
    tgBB->setColumnCount(ColumnCount);
    tgBB->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("主键"), QStringLiteral("发票代码"),
                                     QStringLiteral("发票起始号码"), QStringLiteral("当前发票号码"),
                                     QStringLiteral("发票结束代码"), QStringLiteral("使用标志"), QStringLiteral("开票点"),
                                     QStringLiteral("日期时间"), QStringLiteral("发票编码"), QStringLiteral("使用标志"),
                                     QStringLiteral("发票名称")});
    // The key, issue point, date, kind and raw sign columns are hidden, yet cellText still reads
    // them for the buttons.
    for (int col : {colKey, colDot, colDate, colKind, colState}) tgBB->setColumnHidden(col - 1, true);
    tgBB->verticalHeader()->hide();
    tgBB->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tgBB->horizontalHeader()->setStretchLastSection(true);
    // filling_ keeps the ticks made by code, while filling or clearing, from re-entering the
    // single-tick logic.
    connect(tgBB, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (!filling_ && item->column() == 0) tgBBCellEdit(colSelect, item->row());
    });
}

void Tfm_InvoiceMgr::FormCreate() { RefreshList(); }

int Tfm_InvoiceMgr::rowCount() const { return tgBB->rowCount(); }

QString Tfm_InvoiceMgr::cellText(int row, int col) const {
    const QTableWidgetItem *item = tgBB->item(row, col - 1);
    // The select column reads "0" when ticked and "1" otherwise; selectedRow looks for "0". A
    // missing item reads as not ticked.
    if (col == colSelect) return item && item->checkState() == Qt::Checked ? QStringLiteral("0") : QStringLiteral("1");
    return item ? item->text() : QString();
}

void Tfm_InvoiceMgr::setTicked(int row, bool ticked) {
    // A row without a tick item is left as it is.
    if (QTableWidgetItem *item = tgBB->item(row, 0)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

void Tfm_InvoiceMgr::tgBBCellEdit(int, int row) {
    // setCheckState fires itemChanged, so filling_ is raised for the loop to keep the handler from
    // running for every row it unticks.
    filling_ = true;
    for (int other = 0; other < rowCount(); ++other)
        if (other != row) setTicked(other, false);
    filling_ = false;
}

void Tfm_InvoiceMgr::RefreshList() {
    // A list that cannot be read shows empty and says why; it is never taken from a failed read.
    try {
        fillList();
    } catch (const db::Error &e) {
        // fillList threw before it could lower filling_, so the table is emptied and the flag
        // reset here.
        tgBB->setRowCount(0);
        filling_ = false;
        ui::dialogs().warn(db::withCause(QStringLiteral("号段信息读取失败！"), e));
    }
}

void Tfm_InvoiceMgr::fillList() {
    filling_ = true;
    // Existing rows are dropped before reading, so a reload never duplicates rows.
    tgBB->setRowCount(0);
    db::Connection &conn = InvoiceTrans->Connection();
    const std::vector<LotRow> rows = lots::listReceived(conn);
    for (const LotRow &lot : rows) {
        const int row = tgBB->rowCount();
        tgBB->insertRow(row);
        // The order of the texts must match the headers. The visible sign column gets the display
        // text, and the hidden state column gets the raw sign that the buttons test.
        const QStringList texts{QString(), lot.CNSL_VOUCHERNUM, lot.ZIC_INVOICECODE, lot.CNSL_INVOICENOSTART,
                                lot.CNSL_CURRENTINVOICECODE, lot.CNSL_INVOICENOEND, lots::stateText(lot.CNSL_USESIGN),
                                InvoiceTrans->INVOICE_DOT, lot.ZBTAX_DATE, lot.ZBI_INVOICECODE, lot.CNSL_USESIGN,
                                TInvoiceCommonClass::GetZhInvoiceName(lot.ZBI_INVOICECODE, conn)};
        // The lot in use shows blue, every other one red.
        const QColor colour = lot.CNSL_USESIGN == QLatin1String("2") ? QColor(Qt::blue) : QColor(Qt::red);
        for (int col = 0; col < ColumnCount; ++col) {
            auto *item = new QTableWidgetItem(texts[col]);
            item->setForeground(colour);
            if (col == 0) {
                // The tick cell is only enabled and checkable, so it cannot be selected or edited
                // as text.
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
                item->setCheckState(Qt::Unchecked);
            }
            tgBB->setItem(row, col, item);
        }
    }
    filling_ = false;
}

int Tfm_InvoiceMgr::selectedRow(const QString &noneMessage, const QString &title) {
    // An empty table returns -1 without a warning.
    if (rowCount() == 0) return -1;
    QList<int> ticked;
    for (int row = 0; row < rowCount(); ++row)
        if (cellText(row, colSelect) == QLatin1String("0")) ticked << row;
    if (ticked.isEmpty()) {
        ui::dialogs().warn(noneMessage, title);
        return -1;
    }
    if (ticked.size() > 1) {
        ui::dialogs().warn(QStringLiteral("只能同时选择一条！"), title);
        return -1;
    }
    return ticked.front();
}

void Tfm_InvoiceMgr::btn_StartClick() {
    const int row = selectedRow(QStringLiteral("请选择您要启用的号段！"), ui::titleSystemInfo());
    if (row < 0) return;
    const QString state = cellText(row, colState);
    // A lot can be started only from unused '1' or stopped '4'; an in-use or ended lot is refused.
    if (state != QLatin1String("1") && state != QLatin1String("4")) {
        ui::dialogs().warn(QStringLiteral("只能启用未启用或已停用的号段！"));
        return;
    }
    if (!ui::dialogs().askYesNo(QStringLiteral("确定要启用吗？"))) return;
    try {
        // The lot is found by its key, read from the hidden key column.
        lots::start(InvoiceTrans->Connection(), cellText(row, colKey));
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("启用号段失败！"), e));
        return;
    }
    ui::dialogs().warn(QStringLiteral("启用号段成功！"));
    RefreshList();
    InvoiceTrans->refreshAfterChange();
}

void Tfm_InvoiceMgr::btn_AlterClick() {
    const int row = selectedRow(QStringLiteral("请选择您要修改的号段！"), ui::titleSystemInfo());
    if (row < 0) return;
    // Only the lot in use ('2') can have its current number changed.
    if (cellText(row, colState) != QLatin1String("2")) {
        ui::dialogs().warn(QStringLiteral("只能修改已启用的号段！"));
        return;
    }
    // The dialog gets the connection and the lot key so it can write the new number itself; the
    // other fields come from the ticked row.
    Tfm_MDFy dialog(this, InvoiceTrans->Connection());
    dialog.edt_FPBM->setText(cellText(row, colKind));
    dialog.edt_FPDM->setText(cellText(row, colCode));
    dialog.edt_FPQSHM->setText(cellText(row, colStart));
    dialog.edt_FPCURHM->setText(cellText(row, colCurrent));
    dialog.edt_FPJSHM->setText(cellText(row, colEnd));
    dialog.LotKey = cellText(row, colKey);
    // The dialog writes the number itself: it closes with it stored.
    if (dialog.exec() != QDialog::Accepted) return;
    ui::dialogs().warn(QStringLiteral("更新号段成功！"));
    RefreshList();
    InvoiceTrans->refreshAfterChange();
}

void Tfm_InvoiceMgr::btn_StopClick() {
    // title is used for the state warning and the question, while the selection warning uses the
    // system info title.
    const QString title = QStringLiteral("系统管理");
    const int row = selectedRow(QStringLiteral("请选择您要停用的号段！"), ui::titleSystemInfo());
    if (row < 0) return;
    if (cellText(row, colState) != QLatin1String("2")) {
        ui::dialogs().warn(QStringLiteral("只能停用已启用的号段！"), title);
        return;
    }
    if (!ui::dialogs().askYesNo(QStringLiteral("确定要停用吗！"), title)) return;
    try {
        lots::stop(InvoiceTrans->Connection(), cellText(row, colKey));
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("停用号段失败！"), e));
        return;
    }
    ui::dialogs().warn(QStringLiteral("停用号段成功！"));
    RefreshList();
    InvoiceTrans->refreshAfterChange();
}

void Tfm_InvoiceMgr::btn_CloseClick() { close(); }

// ---------------------------------------------------------------- Tfm_MDFy

Tfm_MDFy::Tfm_MDFy(QWidget *owner, db::Connection &conn) : ui::FormDialog(owner), conn_(conn) {
    setWindowTitle(QStringLiteral("修改当前发票号码"));
    auto *form = new QFormLayout(this);
    auto edit = [this](bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setReadOnly(readOnly);
        return e;
    };
    edt_FPDM = edit(true);
    edt_FPQSHM = edit(true);
    edt_FPCURHM = edit(false);
    // The 8-character limit matches the exact length that currentNumberRefusal requires.
    edt_FPCURHM->setMaxLength(8);
    edt_FPJSHM = edit(true);
    edt_FPBM = edit(true);
    // The kind field is hidden but still read on save for the stock book look-up.
    edt_FPBM->hide();
    form->addRow(QStringLiteral("发票代码"), edt_FPDM);
    form->addRow(QStringLiteral("发票起始号码"), edt_FPQSHM);
    form->addRow(QStringLiteral("发票当前号码"), edt_FPCURHM);
    form->addRow(QStringLiteral("发票结束号码"), edt_FPJSHM);
    auto *buttons = new QHBoxLayout;
    RzBitBtn4 = new QPushButton(QStringLiteral("保存"), this);
    RzBitBtn7 = new QPushButton(QStringLiteral("退出"), this);
    buttons->addStretch(1);
    buttons->addWidget(RzBitBtn4);
    buttons->addWidget(RzBitBtn7);
    form->addRow(buttons);
    connect(edt_FPCURHM, &QLineEdit::textChanged, this, [this] { edt_FPCURHMChange(); });
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { RzBitBtn4Click(); });
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { RzBitBtn7Click(); });
    // "保存" takes the current number (the window ends with it).
    ui::offerSave(this, RzBitBtn4, [this] { RzBitBtn4Click(); });
}

bool Tfm_MDFy::isHasSign(const QString &text) {
    // Any character outside 0 to 9 after trimming counts as a sign; empty text has none.
    for (const QChar c : text.trimmed())
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
    return false;
}

void Tfm_MDFy::edt_FPCURHMChange() {
    // Clearing the box fires textChanged again with empty text, which holds no sign and returns at
    // once.
    if (!isHasSign(edt_FPCURHM->text())) return;
    ui::dialogs().warn(QStringLiteral("必须录入数值！"));
    edt_FPCURHM->clear();
}

void Tfm_MDFy::RzBitBtn4Click() {
    QString refusal;
    try {
        // An empty refusal is the only outcome that lets the save go on.
        refusal = lots::currentNumberRefusal(conn_, edt_FPBM->text(), edt_FPDM->text(), edt_FPQSHM->text(),
                                             edt_FPJSHM->text(), edt_FPCURHM->text());
    } catch (const db::Error &e) {
        // A stock book that cannot be read says nothing about the number: the correction stops
        // with its cause and the dialog stays open.
        refusal = db::withCause(QStringLiteral("更新号段失败！"), e);
    }
    if (!refusal.isEmpty()) {
        ui::dialogs().warn(refusal);
        return;
    }
    // A write the database refuses keeps the dialog open with the number typed.
    try {
        lots::setCurrentNumber(conn_, LotKey, edt_FPCURHM->text());
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("更新号段失败！"), e));
        return;
    }
    // The input is marked saved before accept, so the dialog closes as stored.
    ui::unsavedInputOf(this).saved();
    accept();
}

void Tfm_MDFy::RzBitBtn7Click() { reject(); }

// ---------------------------------------------------------------- the operation lock

Tfm_SDQRY::Tfm_SDQRY(QWidget *owner) : ui::FormDialog(owner, Qt::FramelessWindowHint) {
    // The dialog only asks a question and holds no entered data.
    ui::keepsNoInput(this, "asks whether to lock the client");
    setWindowTitle(QStringLiteral("锁定客户端操作"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("是否锁定客户端操作？"), this));
    auto *buttons = new QHBoxLayout;
    btn_OK = new QPushButton(QStringLiteral("锁定"), this);
    RzBitBtn1 = new QPushButton(QStringLiteral("退出"), this);
    buttons->addWidget(btn_OK);
    buttons->addWidget(RzBitBtn1);
    layout->addLayout(buttons);
    connect(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
}

Tfm_SD::Tfm_SD(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : ui::FormDialog(owner, Qt::FramelessWindowHint), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    ui::keepsNoInput(this, "a single entry: the password that unlocks the client");
    setWindowTitle(QStringLiteral("解锁"));
    // Application modality blocks every other window while the client is locked.
    setWindowModality(Qt::ApplicationModal);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("输入密码解锁："), this));
    edt_psw = new QLineEdit(this);
    edt_psw->setEchoMode(QLineEdit::Password);
    // The password feeds the one step of 确定.
    ui::notInput(edt_psw);
    // The filter turns Enter in the password box into 确定.
    edt_psw->installEventFilter(this);
    layout->addWidget(edt_psw);
    btn_OK = new QPushButton(QStringLiteral("确定"), this);
    // Enter is handled by the filter on the password box, so btn_OK is kept from acting as a
    // default button.
    btn_OK->setAutoDefault(false);
    layout->addWidget(btn_OK);
    connect(btn_OK, &QPushButton::clicked, this, [this] { btn_OKClick(); });
}

void Tfm_SD::btn_OKClick() {
    // The typed text against the operator's stored password hash: exact, case-sensitive.
    if (UserRight && UserRight->CheckPassword(edt_psw->text())) {
        // unlocked_ is set before accept, because closeEvent refuses to close until it is true.
        unlocked_ = true;
        accept();
        return;
    }
    // A wrong password, or no UserRight at all, keeps the box open with the field cleared and
    // focused; without a UserRight the box never unlocks.
    ui::dialogs().showMessage(QStringLiteral("密码错误！"));
    edt_psw->clear();
    edt_psw->setFocus();
}

// Esc and every other way of dismissing the box leave it open.
void Tfm_SD::reject() {}

void Tfm_SD::closeEvent(QCloseEvent *event) {
    // A close request is ignored until unlocked_ is set.
    if (unlocked_) QDialog::closeEvent(event);
    else event->ignore();
}

bool Tfm_SD::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edt_psw && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key event is consumed, so Return or Enter goes no further once 确定 has run.
            btn_OKClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void RunOperationLock(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight) {
    Tfm_SDQRY question(owner);
    // Any result other than Accepted leaves the client unlocked and the password box unshown.
    if (question.exec() != QDialog::Accepted) return;
    Tfm_SD box(owner, invoiceTrans, userRight);
    // exec returns only after a correct password, since reject does nothing and closeEvent ignores
    // closing before unlock.
    box.exec();
}

}  // namespace qx::invoice
