// The pages of the form "系统设置" that are not shown: users of the main database and rights; and
// what the pages share.
#include "system/SysSettingsPages.h"
#include "system/SystemStore.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/common/DataModules.h"
#include "qx/common/UserStore.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::main {

using common::DM_DB;
using common::DM_MDB;

// ---------------------------------------------------------------- shared by the pages

namespace mana {

// Callers reach the database only through this, so a missing data module surfaces as the same
// db::Error their catch blocks already turn into a message.
db::Connection &mainDb() {
    if (!DM_MDB) throw db::Error(QStringLiteral("no data module"));
    return DM_MDB->AC_Sys();
}

// ui::Yes is also passed as the default button; any result other than ui::Yes counts as a no.
bool askYes(const QString &text, const QString &title) {
    return ui::dialogs().message(text, title, ui::Icon::Question, ui::Yes | ui::No, ui::Yes) == ui::Yes;
}

// The button is owned by `parent` through Qt's parent-child ownership; the object name lets it be
// found by name.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// A new SystemStore is made per call; a db::Error from mainDb or the query reaches the caller.
std::optional<QString> backupInfo(const QString &column) {
    return SystemStore(mainDb()).backupFolder(column);
}

// Each module is checked on its own, so a missing one does not keep the other's connections open.
void closeAllConnections() {
    if (DM_MDB) DM_MDB->closeAll();
    if (DM_DB) DM_DB->closeAll();
}

bool renameInProgramFolder(const QString &from, const QString &to) {
    const QString target = programPath(to);
    // QFileInfo::exists follows links and says false for a link whose target is gone, so the
    // isSymLink test keeps such a link from being replaced too; the cause is reset so a false from
    // here is not read as a cause left by an earlier write.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink()) {
        qx::setLastWriteCause(qx::WriteCause::None);
        return false;
    }
    return qx::renameFile(programPath(from), target);
}

void settleProgramAside(const QString &programName) {
    const QString aside = programPath(TFrm_Mana::programAsideName());
    // With no set-aside copy there is nothing to settle.
    if (!QFileInfo::exists(aside)) return;
    if (QFileInfo::exists(programPath(TFrm_Mana::programFileName())))
        (void)QFile::remove(aside);  // dropped: the set-aside program that stays is settled at the next start
    else
        // dropped: the program is ending after its restore was said; a program left under the aside
        // name is settled by the next restore
        (void)renameInProgramFolder(TFrm_Mana::programAsideName(), programName);
}

// The section from which RzBitBtn9Click reads the reset password.
QString settingsSection() { return QStringLiteral("SystemSettings"); }

}  // namespace mana

using namespace mana;

namespace {

// The title of the questions the users page asks.
const QString kUserTitle = QStringLiteral("用户管理");

// The grid column of a listed user column (the password is never listed).
int userColumn(const QString &column) { return common::UserStore::listed().indexOf(column); }

}  // namespace

// ---------------------------------------------------------------- users

TManaUsersPage::TManaUsersPage() {
    setObjectName(QStringLiteral("TabSheet2"));
    DBGrid2 = new QTableWidget(this);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    // The grid is read-only; users change only through the panel and the status button.
    DBGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid2->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    // The column count comes from UserStore::listed(), so a grid column index equals the index
    // userColumn finds there; the header labels are given in that order.
    DBGrid2->setColumnCount(common::UserStore::listed().size());
    DBGrid2->setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("用户名称"), QStringLiteral("纳税人编号"),
                                        QStringLiteral("姓名"), QStringLiteral("电话"), QStringLiteral("电子邮件"),
                                        QStringLiteral("部门"), QStringLiteral("状态")});
    // Column 0 stays hidden but holds the id that currentUserId reads.
    DBGrid2->setColumnHidden(0, true);
    DBGrid2->verticalHeader()->hide();
    connect(DBGrid2, &QTableWidget::cellClicked, this, [this] { DBGrid2CellClick(); });

    RzBitBtn4 = makeButton(this, "RzBitBtn4", QStringLiteral("增加"));
    RzBitBtn8 = makeButton(this, "RzBitBtn8", QStringLiteral("修改"));
    RzBitBtn7 = makeButton(this, "RzBitBtn7", QStringLiteral("删除"));
    RzBitBtn9 = makeButton(this, "RzBitBtn9", QStringLiteral("注销"));
    // Hidden until a row is clicked, so its caption always comes from DBGrid2CellClick for the
    // clicked row.
    RzBitBtn9->hide();
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { RzBitBtn4Click(); });
    connect(RzBitBtn8, &QPushButton::clicked, this, [this] { RzBitBtn8Click(); });
    connect(RzBitBtn7, &QPushButton::clicked, this, [this] { RzBitBtn7Click(); });
    connect(RzBitBtn9, &QPushButton::clicked, this, [this] { RzBitBtn9Click(); });

    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setFrameShape(QFrame::StyledPanel);
    // Every edit box is a child of RzPanel1, so it shows and hides with the panel.
    auto mkEdit = [this](const char *name) {
        auto *e = new QLineEdit(RzPanel1);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edtUserName = mkEdit("edtUserName");
    edtName = mkEdit("edtName");
    edtMobil = mkEdit("edtMobil");
    edtEmail = mkEdit("edtEmail");
    edtDepartment = mkEdit("edtDepartment");
    cbxRtpId = new QComboBox(RzPanel1);
    cbxRtpId->setObjectName(QStringLiteral("cbxRtpId"));
    // Not editable, so currentText is a listed entry or empty after clearUserBoxes set index -1,
    // and RzBitBtn5Click refuses the empty case.
    cbxRtpId->setEditable(false);
    RzBitBtn5 = makeButton(RzPanel1, "RzBitBtn5", QStringLiteral("确定"));
    RzBitBtn6 = makeButton(RzPanel1, "RzBitBtn6", QStringLiteral("取消"));
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { RzBitBtn5Click(); });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { RzBitBtn6Click(); });
    auto *form = new QFormLayout(RzPanel1);
    form->addRow(QStringLiteral("用户名称："), edtUserName);
    form->addRow(QStringLiteral("纳税人编号："), cbxRtpId);
    form->addRow(QStringLiteral("姓名："), edtName);
    form->addRow(QStringLiteral("电话："), edtMobil);
    form->addRow(QStringLiteral("电子邮件："), edtEmail);
    form->addRow(QStringLiteral("部门："), edtDepartment);
    auto *panelButtons = new QHBoxLayout;
    panelButtons->addStretch();
    panelButtons->addWidget(RzBitBtn5);
    panelButtons->addWidget(RzBitBtn6);
    form->addRow(panelButtons);
    // The panel stays hidden until an add or a change opens it.
    RzPanel1->hide();

    auto *tools = new QHBoxLayout;
    for (QPushButton *b : {RzBitBtn4, RzBitBtn8, RzBitBtn7, RzBitBtn9}) tools->addWidget(b);
    tools->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(DBGrid2, 1);
    layout->addWidget(RzPanel1);
}

void TManaUsersPage::listUsers() {
    // Rows are dropped first so each call replaces the list instead of appending to it.
    DBGrid2->setRowCount(0);
    try {
        const auto &columns = common::UserStore::listed().columns();
        int row = 0;
        for (const common::UserRec &user : common::UserStore(mainDb()).managedUsers()) {
            DBGrid2->insertRow(row);
            for (int c = 0; c < int(columns.size()); ++c) {
                const QVariant v = columns[size_t(c)].value(user);
                auto *item = new QTableWidgetItem(v.toString());
                // A null value stays apart from an empty one (the change panel takes only values).
                if (!v.isValid()) item->setData(Qt::UserRole, true);
                DBGrid2->setItem(row, c, item);
            }
            ++row;
        }
        // Column 1 is chosen because column 0 is hidden; setCurrentCell does not emit cellClicked,
        // so the status button is not shown by it.
        if (row > 0) DBGrid2->setCurrentCell(0, 1);
    } catch (const std::exception &e) {
        // A list that cannot be read is said, never shown empty or half-filled as the users there are.
        DBGrid2->setRowCount(0);
        ui::dialogs().showMessage(db::withCause(QStringLiteral("用户列表读取失败！"), e));
    }
}

int TManaUsersPage::currentUserId() const {
    const int row = DBGrid2->currentRow();
    // Answers -1 for no current row, a missing id cell or a text that is not an integer, e.g. "12"
    // gives 12 and "" gives -1.
    if (row < 0 || row >= DBGrid2->rowCount() || !DBGrid2->item(row, 0)) return -1;
    bool ok = false;
    const int id = DBGrid2->item(row, 0)->text().toInt(&ok);
    return ok ? id : -1;
}

void TManaUsersPage::clearUserBoxes() {
    for (QLineEdit *e : {edtUserName, edtName, edtMobil, edtEmail, edtDepartment}) e->clear();
    cbxRtpId->setCurrentIndex(-1);
}

void TManaUsersPage::RzBitBtn4Click() {
    // Unlike a change, an add leaves the grid enabled and the boxes as they are.
    EditMode = 0;
    RzPanel1->show();
}

void TManaUsersPage::RzBitBtn8Click() {
    // With no rows or no current row there is nothing to change and the panel stays closed.
    if (DBGrid2->rowCount() == 0 || DBGrid2->currentRow() < 0) return;
    EditMode = 1;
    const int row = DBGrid2->currentRow();
    auto value = [this, row](const QString &column, QLineEdit *edit) {
        const QTableWidgetItem *item = DBGrid2->item(row, userColumn(column));
        // A cell flagged null in Qt::UserRole leaves the box untouched.
        if (item && !item->data(Qt::UserRole).toBool()) edit->setText(item->text());
    };
    value(QStringLiteral("U_USERNAME"), edtUserName);
    value(QStringLiteral("U_NAME"), edtName);
    value(QStringLiteral("U_MOBIL"), edtMobil);
    value(QStringLiteral("U_EMAIL"), edtEmail);
    value(QStringLiteral("U_DEPARTMENT"), edtDepartment);
    if (const QTableWidgetItem *rtp = DBGrid2->item(row, userColumn(QStringLiteral("RTP_ID"))))
        cbxRtpId->setCurrentIndex(cbxRtpId->findText(rtp->text()));
    // The grid is frozen so the current row, whose id the save reads through currentUserId, cannot
    // move while the panel is open.
    DBGrid2->setEnabled(false);
    RzPanel1->show();
}

void TManaUsersPage::RzBitBtn6Click() {
    // Also closes the panel after a successful change, re-enabling the grid the change disabled.
    RzPanel1->hide();
    DBGrid2->setEnabled(true);
    clearUserBoxes();
}

void TManaUsersPage::RzBitBtn5Click() {
    auto &dlg = ui::dialogs();
    // The dashes are written back into the box as well as returned, so an empty phone, e-mail,
    // name or department is stored and shown as "--"; this happens before the check below, so a
    // refused save leaves them in the boxes.
    auto orDashes = [](QLineEdit *e) {
        if (e->text().isEmpty()) e->setText(QStringLiteral("--"));
        return e->text();
    };
    const QString name = orDashes(edtName);
    const QString mobil = orDashes(edtMobil);
    const QString email = orDashes(edtEmail);
    const QString department = orDashes(edtDepartment);
    const QString user = edtUserName->text();
    const QString rtp = cbxRtpId->currentText();
    // Only the user name (after trimming, so "  " is refused) and the taxpayer are required; the
    // name itself is stored untrimmed.
    if (user.trimmed().isEmpty() || rtp.isEmpty()) {
        dlg.showMessage(QStringLiteral("请完整输入信息！"));
        return;
    }
    const common::UserEntry entry{user, rtp, name, mobil, email, department};
    try {
        common::UserStore users(mainDb());
        if (EditMode == 0) {
            if (users.nameTaken(user)) {
                dlg.showMessage(QStringLiteral("用户名称已存在！"));
                return;
            }
            // After an add the boxes are cleared but the panel stays open for the next user.
            users.add(entry);
            clearUserBoxes();
            listUsers();
            dlg.showMessage(QStringLiteral("添加成功！"));
        } else if (EditMode == 1) {
            const int id = currentUserId();
            // The id of the row being changed goes with the name; it is the row the disabled grid
            // kept current.
            if (users.nameTaken(user, id)) {
                dlg.showMessage(QStringLiteral("用户名称已存在！"));
                return;
            }
            users.change(id, entry);
            RzBitBtn6Click();
            listUsers();
            dlg.showMessage(QStringLiteral("修改成功！"));
        } else {
            // EditMode still -1 means the panel was saved without an add or change having opened
            // it.
            dlg.showMessage(QStringLiteral("系统错误！"));
        }
    } catch (const db::Error &e) {
        dlg.error(db::withCause(EditMode == 0 ? QStringLiteral("添加失败！") : QStringLiteral("修改失败！"), e));
    }
}

void TManaUsersPage::RzBitBtn7Click() {
    if (DBGrid2->rowCount() == 0) return;
    const int id = currentUserId();
    if (id < 0) return;
    // A row without a readable id, or a "no" answer, deletes nothing.
    if (!askYes(QStringLiteral("您确定要删除用户？"), kUserTitle)) return;
    try {
        common::UserStore(mainDb()).remove(id);
    } catch (const db::Error &e) {
        ui::dialogs().error(db::withCause(QStringLiteral("删除用户失败！"), e));
    }
    // The list is read again after a failure too, so the grid shows what the database holds.
    listUsers();
}

void TManaUsersPage::DBGrid2CellClick() {
    if (DBGrid2->rowCount() == 0 || DBGrid2->currentRow() < 0) return;
    const QTableWidgetItem *status =
        DBGrid2->item(DBGrid2->currentRow(), userColumn(QStringLiteral("U_USERSTATUS")));
    // Status "1" offers "恢复"; any other value, or a missing cell, offers "注销".
    RzBitBtn9->setText(status && status->text() == QLatin1String("1") ? QStringLiteral("恢复") : QStringLiteral("注销"));
    RzBitBtn9->show();
}

void TManaUsersPage::RzBitBtn9Click() {
    const int id = currentUserId();
    if (id < 0) return;
    if (!askYes(QStringLiteral("您确定要修改用户类型？"), kUserTitle)) return;
    // The caption decides the new status: "注销" stores "1", "恢复" stores "2".
    const QString status = RzBitBtn9->text() == QStringLiteral("注销") ? QStringLiteral("1") : QStringLiteral("2");
    try {
        // Both ways the password goes back to the default one.
        common::UserStore(mainDb())
            .setStatus(id, status, Settings::secret(settingsSection(), QStringLiteral("UserResetPassword")));
    } catch (const std::exception &e) {
        ui::dialogs().error(db::withCause(QStringLiteral("修改用户状态失败！"), e));
    }
    listUsers();
    // The button hides after the relist and only shows again when a row is clicked, so its caption
    // cannot belong to a stale row.
    RzBitBtn9->hide();
}

// ---------------------------------------------------------------- rights

TManaRightsPage::TManaRightsPage() {
    setObjectName(QStringLiteral("TabSheet3"));
    lstRightUsers = new QListWidget(this);
    lstRightUsers->setObjectName(QStringLiteral("lstRightUsers"));
    chkRights = new QListWidget(this);
    chkRights->setObjectName(QStringLiteral("chkRights"));
    btnRightOk = makeButton(this, "btnRightOk", QStringLiteral("确定"));
    // Users on the left, the check list on the right, the button under the check list.
    auto *rights = new QGridLayout(this);
    rights->addWidget(lstRightUsers, 0, 0);
    rights->addWidget(chkRights, 0, 1);
    rights->addWidget(btnRightOk, 1, 1, Qt::AlignRight);
}

void TManaRightsPage::listUserNames() {
    lstRightUsers->clear();
    // The names replace the list; a db::Error is not caught here and reaches the caller.
    lstRightUsers->addItems(common::UserStore(mainDb()).managedUserNames());
}

}  // namespace qx::main
