// "操作员维护", "权限分配" and "修改密码".
#include "qx/invoice/Operators.h"
#include "qx/invoice/InvoiceStates.h"

#include "qx/common/DataModules.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/UserStore.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {
// Title of every yes/no question that askYes asks.
const QString kUserTitle = QStringLiteral("用户管理");
// What the password edits of a change show in place of the stored password, which is a hash and
// never shown: left as it is, the stored password stays.
const QString kKeptPassword = QStringLiteral("**********");

// Uses the connection of the invoice session when one is given, otherwise the invoice database
// from DM_DB. Every OperatorStore in this file is built on what this returns.
db::Connection &invoiceDb(common::TInvoiceTrans *trans) {
    return trans ? trans->Connection() : common::DM_DB->AC_Sys_Invoice();
}


// A maxLength of 0 or less keeps QLineEdit's own limit; the password-change form passes 0.
QLineEdit *passwordEdit(QWidget *parent, int maxLength) {
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
}

// True only when the answer is Yes.
bool askYes(const QString &text) {
    return ui::dialogs().message(text, kUserTitle, ui::Icon::Question, ui::Yes | ui::No, ui::Yes) == ui::Yes;
}

// The refusal of a change, deletion or cancellation of a user the form does not keep.
bool refusedType(const OperatorRow &row, const QString &action) {
    // Type "0" is the system administrator and type "2" the network-invoicing operator. Both are
    // refused with a message and the caller returns; any other type passes.
    if (row.U_USERTYPE == QLatin1String("0")) {
        ui::dialogs().showMessage(QStringLiteral("该用户是系统管理员，不允许%1！").arg(action));
        return true;
    }
    if (row.U_USERTYPE == QLatin1String("2")) {
        ui::dialogs().showMessage(QStringLiteral("该用户是网络开票操作员，不允许%1！").arg(action));
        return true;
    }
    return false;
}
}  // namespace

// ---------------------------------------------------------------- TFrm_InvMana_CZYWH

TFrm_InvMana_CZYWH::TFrm_InvMana_CZYWH(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                       common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    setObjectName(QStringLiteral("Frm_InvMana_CZYWH"));
    setWindowTitle(QStringLiteral("操作员维护"));
    // The eight headers follow the same order as the cells that RzPageControl1Change fills.
    DBGrid2 = new QTableWidget(this);
    DBGrid2->setColumnCount(8);
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("用户ID"), QStringLiteral("纳税人编号"), QStringLiteral("用户姓名"),
                                        QStringLiteral("手机"), QStringLiteral("邮箱"), QStringLiteral("所属部门"),
                                        QStringLiteral("用户类型"), QStringLiteral("用户状态")});
    // The grid is read-only and selects whole rows, one at a time. Its current row is what
    // currentRow() reads.
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid2->verticalHeader()->hide();
    DBGrid2->horizontalHeader()->setStretchLastSection(true);
    // A click only refreshes the buttons. Moving to another row is handled by currentCellChanged
    // below.
    connect(DBGrid2, &QTableWidget::cellClicked, this, [this] { DBGrid2CellClick(); });
    // Whatever makes another operator current (a click, a key, a drag, a letter, the program)
    // asks first while an operator is being typed, then shows that operator: the add in progress
    // ends, so that 修改, 删除 and 注销 act on the row shown and never on the one being typed.
    connect(DBGrid2, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow) {
        // A change of column within the same row is ignored. Reloads set loading_ so that their
        // setCurrentCell neither cancels an edit nor refreshes halfway through.
        if (row == previousRow || loading_) return;
        if (Pal_Add->isEnabled()) RzBitBtn6Click();
        else refreshButtons();
    });
    ui::picksWhatShows(DBGrid2);

    RzBitBtn4 = new QPushButton(QStringLiteral("增加"), this);
    RzBitBtn7 = new QPushButton(QStringLiteral("删除"), this);
    RzBitBtn8 = new QPushButton(QStringLiteral("修改"), this);
    RzBitBtn9 = new QPushButton(QStringLiteral("注销"), this);
    btn_exit = new QPushButton(QStringLiteral("退出"), this);
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { RzBitBtn4Click(); });
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { RzBitBtn7Click(); });
    connect(RzBitBtn8, &QPushButton::clicked, this, [this] { RzBitBtn8Click(); });
    connect(RzBitBtn9, &QPushButton::clicked, this, [this] { RzBitBtn9Click(); });
    connect(btn_exit, &QPushButton::clicked, this, [this] { btn_exitClick(); });

    Pal_Add = new QGroupBox(this);
    Edt_unam = new QLineEdit(Pal_Add);
    // Three characters, matching the three digits that nextId gives. The box stays disabled
    // because the id always comes from nextId or from the row being changed.
    Edt_unam->setMaxLength(3);
    Edt_unam->setEnabled(false);
    Edt_nam = new QLineEdit(Pal_Add);
    Edt_nam->setMaxLength(255);
    // Both password boxes accept at most 10 characters.
    edt_PASS = passwordEdit(Pal_Add, 10);
    edt_PASSAGAIN = passwordEdit(Pal_Add, 10);
    edt_RTPID = new QLineEdit(Pal_Add);
    edt_RTPID->setMaxLength(8);
    // The taxpayer id and name are read-only. Sel_TID fills them from the session for an add, and
    // RzBitBtn8Click fills them from the row for a change.
    edt_RTPID->setReadOnly(true);
    Edt_Dept = new QLineEdit(Pal_Add);
    Edt_Dept->setReadOnly(true);
    Edt_email = new QLineEdit(Pal_Add);
    Edt_email->setMaxLength(40);
    Edt_tel = new QLineEdit(Pal_Add);
    Edt_tel->setMaxLength(20);
    edt_jud = new QLineEdit(Pal_Add);
    // The hidden edt_jud holds the mode that RzBitBtn5Click reads: "0" means add and "1" means
    // change.
    edt_jud->hide();
    RzBitBtn5 = new QPushButton(QStringLiteral("确定"), Pal_Add);
    RzBitBtn6 = new QPushButton(QStringLiteral("取消"), Pal_Add);
    RzBitBtn5->setDefault(true);
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { RzBitBtn5Click(); });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { RzBitBtn6Click(); });
    // "确定" saves the operator being added or changed (while the edit panel is open).
    ui::offerSave(this, RzBitBtn5, [this] { RzBitBtn5Click(); });
    // textEdited fires only on user typing, not on setText. So the placeholder that
    // fillPasswordsUntouched writes does not mark the passwords as touched.
    for (QLineEdit *e : {edt_PASS, edt_PASSAGAIN})
        connect(e, &QLineEdit::textEdited, this, [this] { passwordTouched_ = true; });
    // eventFilter receives the key presses and focus changes of these five boxes.
    for (QLineEdit *e : {Edt_nam, edt_PASS, edt_PASSAGAIN, Edt_email, Edt_tel}) e->installEventFilter(this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户ID"), Edt_unam);
    form->addRow(QStringLiteral("用户姓名"), Edt_nam);
    form->addRow(QStringLiteral("输入用户密码"), edt_PASS);
    form->addRow(QStringLiteral("再次输入密码"), edt_PASSAGAIN);
    form->addRow(QStringLiteral("纳税人编号"), edt_RTPID);
    form->addRow(QStringLiteral("纳税人名称"), Edt_Dept);
    form->addRow(QStringLiteral("邮  箱"), Edt_email);
    form->addRow(QStringLiteral("手  机"), Edt_tel);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(RzBitBtn5);
    panelButtons->addWidget(RzBitBtn6);
    auto *panelLayout = new QVBoxLayout(Pal_Add);
    panelLayout->addLayout(form);
    panelLayout->addLayout(panelButtons);
    // The panel stays hidden and disabled until an add or a change starts. refreshButtons treats
    // an enabled panel as editing.
    Pal_Add->hide();
    Pal_Add->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {RzBitBtn4, RzBitBtn7, RzBitBtn8, RzBitBtn9}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btn_exit);
    auto *body = new QHBoxLayout;
    body->addWidget(DBGrid2, 3);
    body->addWidget(Pal_Add, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    resize(900, 480);
}

// The load runs only for shows the program asks for, not for shows that come from the window
// system, such as a restore.
void TFrm_InvMana_CZYWH::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) FormShow();
}

// Return moves the focus from name to password to repeated password, and from email to phone. In
// any other box it is not consumed and goes on to the dialog. Returning true swallows the key.
bool TFrm_InvMana_CZYWH::eventFilter(QObject *watched, QEvent *event) {
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return in the repeated password (and in the phone, the last box) is the form's
            // Return: it presses 确定, the default button of the edit panel.
            QLineEdit *next = edit == Edt_nam    ? edt_PASS
                              : edit == edt_PASS  ? edt_PASSAGAIN
                              : edit == Edt_email ? Edt_tel
                                                  : nullptr;
            if (next) {
                next->setFocus();
                return true;
            }
        }
    } else if (edit && event->type() == QEvent::FocusOut && (edit == Edt_nam || edit == Edt_email || edit == Edt_tel)) {
        // Leaving the name, email or phone box clears its whole text when IsHasInvalidStr flags
        // it.
        if (TInvoiceCommonClass::IsHasInvalidStr(edit->text())) edit->clear();
    }
    return QDialog::eventFilter(watched, event);
}

// Showing the form reloads the operator list.
void TFrm_InvMana_CZYWH::FormShow() { RzPageControl1Change(); }

// Reloads the grid and keeps the operator that was current, matched by id. Otherwise it falls back
// to the first row. A failed query shows its cause and leaves the grid empty.
void TFrm_InvMana_CZYWH::RzPageControl1Change() {
    // The id is read before rows_ is cleared, because currentRow() points into rows_.
    const QString current = currentRow() ? currentRow()->U_USERID : QString();
    // The list loaded again shows the same operator: no other is picked meanwhile.
    loading_ = true;
    rows_.clear();
    try {
        rows_ = OperatorStore(invoiceDb(InvoiceTrans)).operators();
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    DBGrid2->setRowCount(int(rows_.size()));
    // The default is the first row. With no rows it is -1, so no row is made current.
    int keep = rows_.empty() ? -1 : 0;
    for (int r = 0; r < int(rows_.size()); ++r) {
        const OperatorRow &o = rows_[size_t(r)];
        const QString cells[] = {o.U_USERID,     o.RTP_ID,       o.U_USERNAME, o.U_MOBIL,
                                 o.U_EMAIL,      o.U_DEPARTMENT, o.Us_USERSTYPE, o.Us_USERSTATUS};
        for (int c = 0; c < 8; ++c) DBGrid2->setItem(r, c, new QTableWidgetItem(cells[c]));
        if (o.U_USERID == current) keep = r;
    }
    if (keep >= 0) DBGrid2->setCurrentCell(keep, 0);
    loading_ = false;
    refreshButtons();
}

// Returns a pointer into rows_ that stays valid until the next reload. When the grid has no valid
// current row it falls back to row 0. It returns nullptr only when rows_ is empty.
const OperatorRow *TFrm_InvMana_CZYWH::currentRow() const {
    const int r = DBGrid2->currentRow();
    if (rows_.empty()) return nullptr;
    return &rows_[size_t(r >= 0 && r < int(rows_.size()) ? r : 0)];
}

void TFrm_InvMana_CZYWH::refreshButtons() {
    const OperatorRow *row = currentRow();
    // While an operator is added or changed the row of buttons stays off: none of them may take
    // the place of what is typed.
    const bool browsing = !Pal_Add->isEnabled();
    for (QPushButton *b : {RzBitBtn7, RzBitBtn8, RzBitBtn9}) b->setEnabled(row != nullptr && browsing);
    // A cancelled operator (status "1") shows 恢复. RzBitBtn9Click reads this text to decide which
    // status to write.
    RzBitBtn9->setText(row && row->U_USERSTATUS == QLatin1String("1") ? QStringLiteral("恢复") : QStringLiteral("注销"));
}

void TFrm_InvMana_CZYWH::DBGrid2CellClick() { refreshButtons(); }

// Editing turns off the four list buttons and shows the panel. gridToo also locks the grid; this
// is used for a change. An add leaves the grid live, so picking another row cancels the add
// through currentCellChanged.
void TFrm_InvMana_CZYWH::setEditing(bool editing, bool gridToo) {
    for (QPushButton *b : {RzBitBtn4, RzBitBtn7, RzBitBtn8, RzBitBtn9}) b->setEnabled(!editing);
    DBGrid2->setEnabled(!(editing && gridToo));
    Pal_Add->setVisible(editing);
    Pal_Add->setEnabled(editing);
}

void TFrm_InvMana_CZYWH::Sel_TID() {
    // Without a session both boxes stay empty. RzBitBtn5Click then refuses the save because RTP_ID
    // is empty.
    edt_RTPID->setText(InvoiceTrans ? InvoiceTrans->RTP_ID : QString());
    Edt_Dept->setText(InvoiceTrans ? InvoiceTrans->RTP_NAME : QString());
}

void TFrm_InvMana_CZYWH::Edt_Clear() {
    for (QLineEdit *e : {Edt_unam, Edt_nam, Edt_tel, Edt_email, edt_PASS, edt_PASSAGAIN}) e->clear();
    // Cleared boxes count as untouched until the user types again.
    passwordTouched_ = false;
}

// Returns an empty string both when the read failed and when no id is left.
QString TFrm_InvMana_CZYWH::GetPrimKey() {
    // A key that could not be read was said with its cause: no key.
    QString id;
    if (!readNextId(id)) return {};
    return id;
}

// Catches any std::exception, including ConvertError from nextId, shows it with its cause, and
// returns false with id unchanged.
bool TFrm_InvMana_CZYWH::readNextId(QString &id) {
    try {
        id = OperatorStore(invoiceDb(InvoiceTrans)).nextId();
        return true;
    } catch (const std::exception &e) {
        ui::dialogs().showMessage(db::failureText(e, QStringLiteral("数据库异常错误！")));
        return false;
    }
}

// Database errors are not caught here; RzBitBtn7Click handles them.
bool TFrm_InvMana_CZYWH::IsUserUsed(const QString &userId) {
    return OperatorStore(invoiceDb(InvoiceTrans)).isUsed(userId);
}

// Opens the panel for an add with the grid still live. When no id can be had, RzBitBtn6Click
// closes the panel again.
void TFrm_InvMana_CZYWH::RzBitBtn4Click() {
    setEditing(true, false);
    Sel_TID();
    // An id that could not be read was said with its cause; it is no sign that none is left.
    QString id;
    if (!readNextId(id)) {
        RzBitBtn6Click();
        return;
    }
    if (id.isEmpty()) {
        // The operator id holds three digits: after "999" there is none left.
        ui::dialogs().showMessage(QStringLiteral("操作员编号已用完（最大为999），不能再增加操作员！"));
        RzBitBtn6Click();
        return;
    }
    Edt_unam->setText(id);
    Edt_unam->setEnabled(false);
    // Mode "0" makes RzBitBtn5Click insert.
    edt_jud->setText(QStringLiteral("0"));
    passwordTouched_ = true;  // a new operator's password is always the one typed
    Edt_nam->setFocus();
}

// Fills both boxes with the placeholder and marks them untouched. RzBitBtn5Click can then tell
// that the stored password should be kept.
void TFrm_InvMana_CZYWH::fillPasswordsUntouched() {
    edt_PASS->setText(kKeptPassword);
    edt_PASSAGAIN->setText(kKeptPassword);
    passwordTouched_ = false;
}

// Loads the current row into the panel for a change and locks the grid. With no row it only turns
// the buttons off. Refused types leave the panel closed.
void TFrm_InvMana_CZYWH::RzBitBtn8Click() {
    const OperatorRow *row = currentRow();
    if (!row) {
        refreshButtons();
        return;
    }
    if (refusedType(*row, QStringLiteral("修改"))) return;
    setEditing(true, true);
    Edt_unam->setEnabled(false);
    edt_jud->setText(QStringLiteral("1"));
    Edt_unam->setText(row->U_USERID);
    edt_RTPID->setText(row->RTP_ID);
    Edt_nam->setText(row->U_USERNAME);
    Edt_tel->setText(row->U_MOBIL);
    Edt_email->setText(row->U_EMAIL);
    // For a change the department box shows the stored U_DEPARTMENT, while an add fills it with
    // the session's taxpayer name.
    Edt_Dept->setText(row->U_DEPARTMENT);
    fillPasswordsUntouched();
    Edt_nam->setFocus();
}

// Validates the panel, then inserts or updates according to edt_jud. A refusal or a failure keeps
// the panel open with what was typed.
void TFrm_InvMana_CZYWH::RzBitBtn5Click() {
    auto &dlg = ui::dialogs();
    if (Edt_nam->text().trimmed().isEmpty()) return dlg.showMessage(QStringLiteral("用户姓名不能为空！"));
    if (edt_PASS->text().trimmed().isEmpty()) return dlg.showMessage(QStringLiteral("用户密码不能为空！"));
    if (edt_PASSAGAIN->text().trimmed().isEmpty()) return dlg.showMessage(QStringLiteral("再次输入密码不能为空！"));
    // The comparison uses the untrimmed texts, so " a" and "a" count as different, even though
    // each passes the blank checks above.
    if (edt_PASS->text() != edt_PASSAGAIN->text()) return dlg.showMessage(QStringLiteral("两次输入的密码不一致！"));
    // Empty boxes get "--", both on screen and in the stored row. The id and taxpayer id are not
    // among them, so an empty value there is still caught below.
    for (QLineEdit *e : {Edt_nam, Edt_tel, Edt_email, Edt_Dept})
        if (e->text().isEmpty()) e->setText(QStringLiteral("--"));

    OperatorRow row;
    row.U_USERID = Edt_unam->text().trimmed();
    row.U_USERNAME = Edt_nam->text();
    row.RTP_ID = edt_RTPID->text();
    row.U_MOBIL = Edt_tel->text();
    row.U_EMAIL = Edt_email->text();
    row.U_DEPARTMENT = Edt_Dept->text();
    const QString mode = edt_jud->text();
    if (row.U_USERID.isEmpty() || row.RTP_ID.isEmpty()) {
        dlg.showMessage(QStringLiteral("请完整输入信息！"));
    } else if (mode != QLatin1String("0") && mode != QLatin1String("1")) {
        dlg.showMessage(QStringLiteral("系统错误！"));
    } else {
        OperatorStore store(invoiceDb(InvoiceTrans));
        try {
            if (mode == QLatin1String("0")) {
                // exists() matches ids of every type, so an id held by an administrator or a
                // network operator also blocks the insert.
                if (store.exists(row.U_USERID)) {
                    dlg.showMessage(QStringLiteral("用户名称已存在！"));
                } else {
                    // After the insert the panel is cleared and the list reloaded. RzBitBtn4Click
                    // then opens the next add with a fresh id.
                    store.add(row, edt_PASS->text(), nowStampText());
                    ui::unsavedInputOf(this).saved();
                    Edt_Clear();
                    RzPageControl1Change();
                    dlg.showMessage(QStringLiteral("添加成功！"));
                    RzBitBtn4Click();
                    return;
                }
            } else {
                // An untouched password field keeps the stored password.
                const bool typed = passwordTouched_ || edt_PASS->text() != kKeptPassword ||
                                   edt_PASSAGAIN->text() != kKeptPassword;
                // An empty password makes OperatorStore::change keep the stored hash.
                store.change(row, typed ? edt_PASS->text() : QString(), nowStampText());
                ui::unsavedInputOf(this).saved();
                RzPageControl1Change();
                dlg.showMessage(QStringLiteral("修改成功！"));
                RzBitBtn6Click();
                return;
            }
        } catch (const std::exception &e) {
            dlg.showMessage(db::withCause(
                mode == QLatin1String("0") ? QStringLiteral("添加用户失败！") : QStringLiteral("修改用户失败！"), e));
        }
    }
    // The buttons are refreshed only when the panel is closed; while it is open they stay off.
    if (!Pal_Add->isVisible()) refreshButtons();
}

void TFrm_InvMana_CZYWH::RzBitBtn6Click() {
    // "取消" drops the edit on purpose.
    ui::unsavedInputOf(this).saved();
    // Closes the panel, unlocks the grid and the buttons, and empties the boxes.
    setEditing(false, false);
    Edt_Clear();
    refreshButtons();
}

// Deletes the current operator after the type check, a Yes answer and a check that he never
// issued. The list is reloaded even when the delete itself failed.
void TFrm_InvMana_CZYWH::RzBitBtn7Click() {
    const OperatorRow *row = currentRow();
    if (!row) return;
    // The copy keeps the chosen values apart from rows_ while the dialogs run.
    const OperatorRow chosen = *row;
    if (refusedType(chosen, QStringLiteral("删除"))) return;
    if (!askYes(QStringLiteral("您确定要删除用户？"))) return;
    // Whether he issued cannot be told while the database cannot be read: that is said, not taken
    // for his having issued.
    bool used = false;
    try {
        used = IsUserUsed(chosen.U_USERID);
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("删除用户失败！"), e));
        return;
    }
    if (used) {
        ui::dialogs().showMessage(QStringLiteral("该用户已开票，不允许删除！"));
        return;
    }
    try {
        OperatorStore(invoiceDb(InvoiceTrans)).remove(chosen.U_USERID);
    } catch (const std::exception &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("删除用户失败！"), e));
    }
    RzPageControl1Change();
}

// Toggles the current operator between cancelled and in use, after a Yes answer. The list is
// reloaded whether or not the update succeeded.
void TFrm_InvMana_CZYWH::RzBitBtn9Click() {
    const OperatorRow *row = currentRow();
    if (!row) return;
    const OperatorRow chosen = *row;
    if (refusedType(chosen, QStringLiteral("注销"))) return;
    // A No answer only brings the buttons back in line with the current row.
    if (!askYes(QStringLiteral("您确定要修改用户状态吗？"))) {
        refreshButtons();
        return;
    }
    // The button text 注销 writes status "1"; 恢复 writes "0".
    const QString status = RzBitBtn9->text() == QStringLiteral("注销") ? QStringLiteral("1") : QStringLiteral("0");
    try {
        OperatorStore(invoiceDb(InvoiceTrans)).setStatus(chosen.U_USERID, status);
    } catch (const std::exception &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("修改用户状态失败！"), e));
    }
    RzPageControl1Change();
}

// close(), where the other two forms exit through reject().
void TFrm_InvMana_CZYWH::btn_exitClick() { close(); }

// ---------------------------------------------------------------- TFrm_InvMana_QXGL

TFrm_InvMana_QXGL::TFrm_InvMana_QXGL(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                     common::TUserRight *userRight, QStringList leftOut)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight), leftOut_(std::move(leftOut)) {
    setObjectName(QStringLiteral("Frm_InvMana_QXGL"));
    setWindowTitle(QStringLiteral("权限分配"));
    DBGrid1 = new QTableWidget(this);
    DBGrid1->setColumnCount(1);
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("用户姓名")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->verticalHeader()->hide();
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    // Whatever makes another operator current (a click, a key, a drag, a letter, the program)
    // shows his own rights; a click on the operator shown keeps the ticks made.
    connect(DBGrid1, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow) {
        // Only a real change of row reloads the ticks. Switching columns within a row keeps them.
        if (row != previousRow) DBGrid1CellClick();
    });
    // The rights ticked for the operator shown are saved or dropped before another one shows.
    ui::picksWhatShows(DBGrid1);
    // The item at index i of CList_Menu is the menu whose id sits at index i of menuCodes.
    CList_Menu = new QListWidget(this);
    RzBitBtn1 = new QPushButton(QStringLiteral("全选"), this);
    RzBitBtn2 = new QPushButton(QStringLiteral("取消全选"), this);
    RzBitBtn3 = new QPushButton(QStringLiteral("保存"), this);
    btn_exit = new QPushButton(QStringLiteral("退出"), this);
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RzBitBtn3Click(); });
    ui::offerSave(this, RzBitBtn3, [this] { RzBitBtn3Click(); });
    connect(btn_exit, &QPushButton::clicked, this, [this] { btn_exitClick(); });
    auto *lists = new QHBoxLayout;
    lists->addWidget(DBGrid1, 1);
    lists->addWidget(CList_Menu, 2);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2, RzBitBtn3}) buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btn_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(lists);
    layout->addLayout(buttons);
    resize(640, 520);
    // Fills both lists before the constructor returns.
    FormCreate();
}

// Lists the names of every operator whose type is not "0" and makes the first row current. A
// failed query shows its cause and leaves the list empty.
void TFrm_InvMana_QXGL::loadOperators() {
    rows_.clear();
    try {
        rows_ = OperatorStore(invoiceDb(InvoiceTrans)).grantees();
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    DBGrid1->setRowCount(int(rows_.size()));
    for (int r = 0; r < int(rows_.size()); ++r) DBGrid1->setItem(r, 0, new QTableWidgetItem(rows_[size_t(r)].U_USERNAME));
    if (!rows_.empty()) DBGrid1->setCurrentCell(0, 0);
}

// Builds the menu list from U_MENU, skipping ids named in leftOut_. Each shown id is recorded in
// menuCodes at its item's index.
void TFrm_InvMana_QXGL::FormCreate() {
    loadOperators();
    CList_Menu->clear();
    menuCodes.clear();
    try {
        for (const MenuItem &m : OperatorStore(invoiceDb(InvoiceTrans)).menus()) {
            // leftOut_ is compared against the trimmed id, so padding in U_MENU does not bring a
            // left-out menu back.
            if (leftOut_.contains(m.U_MENUID.trimmed())) continue;
            auto *item = new QListWidgetItem(m.U_MENUNAME, CList_Menu);
            item->setCheckState(Qt::Unchecked);
            // Items above 500 belong to network invoicing and real estate: the bureau grants them.
            if (m.U_MENUID.toInt() > 500) item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
            menuCodes << m.U_MENUID;
        }
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    // Called again once the menu list exists, because the row change inside loadOperators ran
    // before there were items to tick.
    DBGrid1CellClick();
}

// The trimmed id of the current row, falling back to the first row; empty when the list is empty.
QString TFrm_InvMana_QXGL::currentUserId() const {
    const int r = DBGrid1->currentRow();
    if (rows_.empty()) return {};
    return rows_[size_t(r >= 0 && r < int(rows_.size()) ? r : 0)].U_USERID.trimmed();
}

// Clears every tick, then ticks each stored grant found in menuCodes. Grants for left-out menus go
// into keptGrants_, so a save writes them back although they are not shown.
void TFrm_InvMana_QXGL::DBGrid1CellClick() {
    const QString id = currentUserId();
    // Saving is possible only while some operator is current.
    RzBitBtn3->setEnabled(!id.isEmpty());
    if (id.isEmpty()) return;
    for (int i = 0; i < CList_Menu->count(); ++i) CList_Menu->item(i)->setCheckState(Qt::Unchecked);
    keptGrants_.clear();
    try {
        for (const QString &menu : OperatorStore(invoiceDb(InvoiceTrans)).grants(id)) {
            const int i = menuCodes.indexOf(menu);
            if (i >= 0) CList_Menu->item(i)->setCheckState(Qt::Checked);
            else if (leftOut_.contains(menu.trimmed())) keptGrants_ << menu;
        }
    } catch (const db::Error &e) {
        // The ticks shown are no operator's rights: they cannot be saved as his.
        RzBitBtn3->setEnabled(false);
        ui::dialogs().showMessage(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    // The rights of the operator picked, as stored.
    ui::unsavedInputOf(this).saved();
}

// Ticks only items whose id is below 500. For example, "501" is left as it is, since those items
// are greyed out.
void TFrm_InvMana_QXGL::RzBitBtn1Click() {
    for (int i = 0; i < CList_Menu->count(); ++i)
        if (menuCodes.value(i).toInt() < 500) CList_Menu->item(i)->setCheckState(Qt::Checked);
    ui::operatorTyped(CList_Menu);
}

void TFrm_InvMana_QXGL::RzBitBtn2Click() {
    for (int i = 0; i < CList_Menu->count(); ++i)
        if (menuCodes.value(i).toInt() < 500) CList_Menu->item(i)->setCheckState(Qt::Unchecked);
    ui::operatorTyped(CList_Menu);
}

// Saves keptGrants_ plus every ticked item, including greyed-out items above 500 that were ticked
// from storage. saveGrants then replaces all of the operator's stored rights with this list.
void TFrm_InvMana_QXGL::RzBitBtn3Click() {
    const QString id = currentUserId();
    if (id.isEmpty()) return;
    // The row is remembered because loadOperators makes row 0 current again.
    const int row = DBGrid1->currentRow();
    QStringList granted = keptGrants_;
    for (int i = 0; i < CList_Menu->count(); ++i)
        if (CList_Menu->item(i)->checkState() == Qt::Checked) granted << menuCodes.value(i);
    try {
        OperatorStore(invoiceDb(InvoiceTrans)).saveGrants(id, granted, nowStampText());
    } catch (const std::exception &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("权限信息保存失败！"), e));
        return;
    }
    // Saved: the list shown afresh moves no input.
    ui::unsavedInputOf(this).saved();
    ui::dialogs().warn(QStringLiteral("权限信息保存成功！"));
    loadOperators();
    if (row >= 0 && row < DBGrid1->rowCount()) DBGrid1->setCurrentCell(row, 0);
    // Called explicitly because setCurrentCell emits no change when the row is already current,
    // and the ticks must still come from storage.
    DBGrid1CellClick();
}

// reject() closes the dialog.
void TFrm_InvMana_QXGL::btn_exitClick() { reject(); }

// ---------------------------------------------------------------- Tfm_MDFPS

Tfm_MDFPS::Tfm_MDFPS(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    setObjectName(QStringLiteral("fm_MDFPS"));
    setWindowTitle(QStringLiteral("修改密码"));
    ui::keepsNoInput(this, "a single entry: the password change is done by its 确定 or not at all");
    Edt_unam = new QLineEdit(this);
    // The hidden Edt_unam holds the user whose password RzBitBtn5Click checks and changes.
    Edt_unam->hide();
    // No length limit on any of the three password boxes.
    edt_oldpass = passwordEdit(this, 0);
    edt_PASS = passwordEdit(this, 0);
    edt_PASSAGAIN = passwordEdit(this, 0);
    // The passwords feed the one step of 确定, which keeps none of them typed.
    for (QWidget *entry : {edt_oldpass, edt_PASS, edt_PASSAGAIN}) ui::notInput(entry);
    RzBitBtn5 = new QPushButton(QStringLiteral("确定"), this);
    RzBitBtn6 = new QPushButton(QStringLiteral("退出"), this);
    RzBitBtn5->setDefault(true);
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { RzBitBtn5Click(); });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { RzBitBtn6Click(); });
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("旧密码："), edt_oldpass);
    form->addRow(QStringLiteral("新密码："), edt_PASS);
    form->addRow(QStringLiteral("再次输入："), edt_PASSAGAIN);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(RzBitBtn5);
    buttons->addWidget(RzBitBtn6);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setMinimumWidth(320);
}

// Checks the old password first, then the new one and its repeat. For a user starting with 'B'
// under invoice login it asks the bureau before storing anything locally. accept() runs only after
// every step succeeded.
void Tfm_MDFPS::RzBitBtn5Click() {
    auto &dlg = ui::dialogs();
    const QString oldPass = edt_oldpass->text(), newPass = edt_PASS->text();
    if (oldPass.isEmpty()) return dlg.showMessage(QStringLiteral("请输入旧密码！"));
    const QString user = Edt_unam->text();
    bool oldMatches = false;
    try {
        // Under invoice login without a UserRight the old password never matches, so the form
        // answers 旧密码不正确.
        oldMatches = IsInvoiceLogin ? (UserRight && UserRight->CheckPassword(oldPass))
                                    : common::UserStore(common::DM_DB->AC_CON()).passwordMatches(user, DeclarationUser, oldPass);
    } catch (const std::exception &e) {
        // A stored password that cannot be read is no wrong one: the change fails and says why.
        return dlg.showMessage(db::withCause(QStringLiteral("密码修改失败！"), e));
    }
    if (!oldMatches) return dlg.showMessage(QStringLiteral("旧密码不正确！"));
    if (newPass.isEmpty()) return dlg.showMessage(QStringLiteral("请输入新密码！"));
    if (newPass != edt_PASSAGAIN->text()) return dlg.showMessage(QStringLiteral("两次输入新密码不一致！"));

    // A network-invoicing operator's password is the bureau's: it changes there first, and a
    // refusal (already told) leaves the local one as it is. A change that did not land leaves the
    // form open with what was typed, to be tried again or left.
    if (IsInvoiceLogin && user.startsWith(QLatin1Char('B')) && !SendA106()) return;
    try {
        if (IsInvoiceLogin) {
            // setPassword throws when no operator row matched, and the catch below reports it.
            const QString stored = OperatorStore(invoiceDb(InvoiceTrans)).setPassword(user, newPass);
            // The operation lock asks for the new password from now on.
            if (UserRight) UserRight->SetPASSWORD(stored);
        } else {
            db::Connection &c = common::DM_DB->AC_CON();
            db::Transaction t(c);
            // Fewer than one changed row counts as failure. Throwing before commit() means no
            // commit is made.
            if (common::UserStore(c).setPassword(user, DeclarationUser, newPass) < 1)
                throw db::Error(QStringLiteral("no declaration user"));
            t.commit();
        }
    } catch (const std::exception &e) {
        return dlg.showMessage(db::withCause(QStringLiteral("密码修改失败！"), e));
    }
    dlg.showMessage(QStringLiteral("密码修改成功！"));
    accept();
}

void Tfm_MDFPS::RzBitBtn6Click() { reject(); }

// Sends the A106 request and returns true only when the transport, the answer's head and the first
// result all report ExchangeSuccess. Each false path shows a message, except an unusable report
// and an empty result list.
bool Tfm_MDFPS::SendA106() {
    auto &dlg = ui::dialogs();
    auto report = common::T_ReportFactory::GetReport(QStringLiteral("A106"), InvoiceTrans);
    auto *request = dynamic_cast<common::TReport_A106 *>(report.get());
    // When the factory gives no A106 report, this returns false without a message.
    if (!request) return false;
    request->RTPID = InvoiceTrans ? InvoiceTrans->RTP_ID : QString();
    // The user id comes from UserRight when there is one, otherwise from the hidden user box.
    request->MID = UserRight ? UserRight->USERID : Edt_unam->text();
    // The bureau knows the password itself, never our stored hash of it.
    request->MPWD = edt_oldpass->text();
    request->MPWDNEW = edt_PASS->text();
    request->initData();
    QString code, message, error;
    if (!request->Send(code, message, error)) {
        dlg.showMessage(QStringLiteral("获取报文信息失败:") + error);
        return false;
    }
    // The answer's head decides first (the envelope's state, then the document's Return).
    const common::THeadNode &head = request->AnswerObject()->Head();
    // For example, an envelope code of ExchangeSuccess with a head Return of another value takes
    // that value as the code and the head's Remark as the message.
    if (code == common::ExchangeSuccess && !head.Return.isEmpty() && head.Return != common::ExchangeSuccess) {
        code = head.Return;
        message = head.Remark;
    }
    if (code != common::ExchangeSuccess) {
        dlg.showMessage(message);
        return false;
    }
    const auto results = request->AnswerObject()->ResultList().As<common::TPWDResult>();
    // An answer without results returns false without a message.
    if (results.empty()) return false;
    if (results.front()->RESULT != common::ExchangeSuccess) {
        dlg.showMessage(QStringLiteral("保存失败"));
        return false;
    }
    return true;
}

}  // namespace qx::invoice
