#pragma once
// The pages of the form "系统设置" (TFrm_Mana), one class each: the parameter sheet, and the pages
// that are not shown (users of the main database, rights, backup and restore, local upgrade).
// Each page builds its own controls and runs its own operations; it reads the contexts, the
// invoice flag and the outside-program hooks from the form that holds it.
#include "qx/main/SysSettings.h"

#include <QString>
#include <QWidget>

#include <optional>

namespace qx::db {
class Connection;
}

namespace qx::main {

// The money type and the lock of external data of the invoice sheet as the invoice context takes
// them: whole numbers.
struct InvoiceFlags {
    int moneyType = 0;
    int lockOutside = 0;
};

// The parameter sheet (cll/systemParameter.cll): the taxpayer's settings on its first sheet, the
// invoice settings on its second.
class TManaSheetPage : public QWidget {
public:
    explicit TManaSheetPage(TFrm_Mana &form);

    // Opens the template when the sheet control has none, sets the display, fills both sheets.
    void cellInit(cellview::TCell &cell);
    void btnSaveClick();  // "保存"

    cellview::TCell *systemParameter;
    QPushButton *btnSave, *btnClose;

private:
    void fillTaxpayerSheet(cellview::TCell &cell);
    void fillInvoiceSheet(cellview::TCell &cell);
    [[nodiscard]] bool saveInvoiceSettings(cellview::TCell &cell);
    // The stored invoice settings into the invoice context.
    void applyInvoiceSettings(cellview::TCell &cell, const InvoiceFlags &flags);
    [[nodiscard]] bool saveTaxpayerRow(cellview::TCell &cell);

    TFrm_Mana &form_;
    bool taxpayerMissing_ = false;  // the last save found no taxpayer row
    QString unread_;  // what the sheet's filling said when its settings could not be read
};

// The users of the main database ("U_USERTYPE" "1"): the list, the edit panel and the status.
class TManaUsersPage : public QWidget {
public:
    TManaUsersPage();

    // Lists the users again.
    void listUsers();
    void RzBitBtn4Click();  // "增加"
    void RzBitBtn8Click();  // "修改"
    void RzBitBtn7Click();  // "删除"
    void RzBitBtn5Click();  // "确定"
    void RzBitBtn6Click();  // "取消"
    void DBGrid2CellClick();
    void RzBitBtn9Click();  // "注销" / "恢复"

    QTableWidget *DBGrid2;
    QPushButton *RzBitBtn4, *RzBitBtn8, *RzBitBtn7, *RzBitBtn9;
    QFrame *RzPanel1;  // the edit panel
    QLineEdit *edtUserName, *edtName, *edtMobil, *edtEmail, *edtDepartment;
    QComboBox *cbxRtpId;  // a fixed drop-down list
    QPushButton *RzBitBtn5, *RzBitBtn6;
    int EditMode = -1;  // 0 add, 1 change

private:
    void clearUserBoxes();
    int currentUserId() const;  // -1 when no row is current
};

// Rights: the user names, an empty check list and a button without an action.
class TManaRightsPage : public QWidget {
public:
    TManaRightsPage();
    // Lists the user names again.
    void listUserNames();

    QListWidget *lstRightUsers, *chkRights;
    QPushButton *btnRightOk;
};

// Backup of the program folder and its restore, with their two folders.
class TManaBackupPage : public QWidget {
public:
    explicit TManaBackupPage(TFrm_Mana &form);
    // Shows the two folders as stored.
    void showFolders();
    void RzBitBtn1Click();   // "备 份"
    void RzBitBtn2Click();   // "系统恢复" and "数据恢复"
    void RzBitBtn12Click();  // choose the backup folder
    void rzbtbtn1Click();    // choose the restore folder

    QLabel *lblBackupPath, *lblRestorePath;
    QPushButton *RzBitBtn1, *RzBitBtn2, *RzBitBtn3, *RzBitBtn12, *rzbtbtn1;

private:
    void setBackupFolder(const QString &column, QLabel *label);
    TFrm_Mana &form_;
};

// The local upgrade from a package.
class TManaUpgradePage : public QWidget {
public:
    explicit TManaUpgradePage(TFrm_Mana &form);
    void RzBitBtn11Click();  // "本地升级"

    QPushButton *RzBitBtn11;

private:
    TFrm_Mana &form_;
};

// ---------------------------------------------------------------- shared by the pages

namespace mana {
// The main database of the program folder; raises db::Error without a data module.
db::Connection &mainDb();
// A question with "是" and "否"; true for "是".
[[nodiscard]] bool askYes(const QString &text, const QString &title);
// A named push button on `parent`.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption);
// The first row's column of BkupInfo; nullopt without a row.
[[nodiscard]] std::optional<QString> backupInfo(const QString &column);
// Every connection on the databases of the program folder is closed before their files are copied.
void closeAllConnections();
// Renames `from` to `to` in the program folder, replacing nothing; false with lastWriteCause()
// when the system refuses.
[[nodiscard]] bool renameInProgramFolder(const QString &from, const QString &to);
// The end of every restore and upgrade that set the running program aside (QxClient.ex_): the
// aside copy goes when a program (QxClient) stands in the folder again, else it is renamed back to
// `programName`, so the next start finds a program.
void settleProgramAside(const QString &programName);
// The section of the program's settings the pages read.
QString settingsSection();
}  // namespace mana

}  // namespace qx::main
