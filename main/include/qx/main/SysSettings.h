#pragma once
// The form "系统设置": the settings of the current taxpayer that the bureau's initialisation leaves
// to the enterprise (levy threshold, small low-profit flag, annual-settlement and
// financial-statement types, prepayment shares) and, for a taxpayer that issues invoices, three
// invoice settings, edited on the sheets of the template cll/systemParameter.cll whose hidden cells
// carry the statements that store them. Four further pages are not shown: users of the main
// database, rights, backup and restore, and the local upgrade from a package.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qx::cellview {
class TCell;
}
namespace qx::common {
class TTrans;
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::ui {
class UnsavedInput;
}

namespace qx::main {

class TManaSheetPage;
class TManaUsersPage;
class TManaRightsPage;
class TManaBackupPage;
class TManaUpgradePage;

// ---------------------------------------------------------------- codes and names of the sheet

// D_ENTERDECFLAG: 1 "总机构", 2 "分支机构", any other "一般企业".
QString declarationKindName(int code);
// D_ENTERCOLTYPE: 1 "一般企业", 2 "金融企业", 3 "事业单位、社会社团、民办非企业", any other "未设定".
QString annualTypeName(int code);
// The reverse on a trimmed text; anything else 0.
int annualTypeCode(const QString &name);
// Financial-statement types "1" to "4": "2009版财务报表", "一般财务报表", "园区财务报表",
// "涉外财务报表", and in the full build "5" "金融行业财务报表"; "" for any other code.
QString statementTypeName(const QString &code);
// The reverse on a trimmed text; anything else "0".
QString statementTypeCode(const QString &name);
// The refusal of the prepayment shares, "" when they may be saved: unless the taxpayer is a head
// office (declaration kind 1) with cross-region branches ("01"), they must be 25, 25 and 50; in
// every case they must add up to 100.
QString checkPrepaymentShares(int declarationKind, const QString &existFzjg, double headOffice, double central,
                              double branch);

// ---------------------------------------------------------------- the form

// The form holds its pages (one class each, see system/SysSettingsPages.h) in its page control;
// its operations and controls below are those of its pages, kept under the form's names.
class TFrm_Mana : public QWidget {
    Q_OBJECT
public:
    // The system-management panel passes all three contexts; the declaration panel only the
    // taxpayer context.
    TFrm_Mana(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
              common::TTrans *trans);
    explicit TFrm_Mana(common::TTrans *trans) : TFrm_Mana(nullptr, nullptr, nullptr, trans) {}
    ~TFrm_Mana() override;

    common::TTrans *Trans = nullptr;
    common::TInvoiceTrans *InvoiceTrans = nullptr;
    common::TUserRight *UserRight = nullptr;
    // Whether the invoice settings are kept (the taxpayer issues invoices); the opener sets it.
    bool IsFPYH = false;

    // Showing: opens and fills the sheets.
    void FormShow();
    // Opens the template when the sheet control has none, sets the display, fills both sheets.
    void cellInit(cellview::TCell &cell);
    void btnSaveClick();   // "保存"
    void btnCloseClick();  // "退出"
    // The operator may never rename a sheet: `approve` becomes 0.
    void systemParameterCellAllowEditSheetLabel(int sheet, int &approve);

    // ---- hidden pages
    void RzBitBtn1Click();    // "备 份"
    void RzBitBtn2Click();    // "系统恢复" and "数据恢复"
    void RzBitBtn12Click();   // choose the backup folder
    void rzbtbtn1Click();     // choose the restore folder
    void RzPageControl1Change();
    void RzBitBtn4Click();    // "增加"
    void RzBitBtn8Click();    // "修改"
    void RzBitBtn7Click();    // "删除"
    void RzBitBtn5Click();    // "确定"
    void RzBitBtn6Click();    // "取消"
    void DBGrid2CellClick();
    void RzBitBtn9Click();    // "注销" / "恢复"
    void RzBitBtn11Click();   // "本地升级"
    // Lists the users again ("U_USERTYPE" "1").
    void listUsers();

    // The outside programs: the restart after a restore (detached), each run of an upgrade
    // package (waits up to `timeoutMs`), and the running program's file name. Tests replace them.
    std::function<bool(const QString &program, const QString &workDir)> startProgram;
    std::function<bool(const QString &package, const QString &workDir, int timeoutMs)> runPackage;
    std::function<QString()> runningProgramName;

    // Controls (those of the pages, reached through the form).
    QTabWidget *RzPageControl1;
    QWidget *TabSheet1, *TabSheet2, *TabSheet3, *TabSheet4, *TabSheet5;  // sheet, users, rights, backup, upgrade
    cellview::TCell *systemParameter;
    QPushButton *btnSave, *btnClose;
    // Users.
    QTableWidget *DBGrid2;
    QPushButton *RzBitBtn4, *RzBitBtn8, *RzBitBtn7, *RzBitBtn9;
    QFrame *RzPanel1;  // the edit panel
    QLineEdit *edtUserName, *edtName, *edtMobil, *edtEmail, *edtDepartment;
    QComboBox *cbxRtpId;  // a fixed drop-down list
    QPushButton *RzBitBtn5, *RzBitBtn6;
    // Rights.
    QListWidget *lstRightUsers, *chkRights;
    QPushButton *btnRightOk;
    // Backup and restore.
    QLabel *lblBackupPath, *lblRestorePath;
    QPushButton *RzBitBtn1, *RzBitBtn2, *RzBitBtn3, *RzBitBtn12, *rzbtbtn1;
    // Local upgrade.
    QPushButton *RzBitBtn11;

    // The program's file in the program folder and the name it is renamed to during a restore or
    // an upgrade.
    static QString programFileName() { return QStringLiteral("QxClient"); }
    static QString programAsideName() { return QStringLiteral("QxClient.ex_"); }

    // The operator's input not saved yet.
    ui::UnsavedInput &unsavedInput() { return *input_; }

protected:
    void showEvent(QShowEvent *e) override;

private:
    ui::UnsavedInput *input_ = nullptr;  // kept by the base (ui::unsavedInputOf)
    TManaSheetPage *sheetPage_;
    TManaUsersPage *usersPage_;
    TManaRightsPage *rightsPage_;
    TManaBackupPage *backupPage_;
    TManaUpgradePage *upgradePage_;
    bool shownOnce_ = false;
};

}  // namespace qx::main
