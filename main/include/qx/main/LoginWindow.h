#pragma once
// The login window: the taxpayers initialised on this client, the operator's id and password, the
// login, and the buttons for the bureau package import, the network-invoicing synchronisation and
// the deletion of a taxpayer's initialisation data or invoice database. It makes and owns the
// three context objects of the running program.
#include "qx/main/ShellHooks.h"

#include "qx/ui/FormDialog.h"
#include <functional>

class QComboBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace qx::ftp {
class Session;
}

namespace qx::common {
class TTrans;
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::main {

class TFrm_MainFrm;

class TfrmMain : public ui::FormDialog {
    Q_OBJECT
public:
    // Makes the contexts GTrans, GTrans_Invoice (on the invoice connection of DM_DB) and
    // GUserRight, each only when not made yet.
    explicit TfrmMain(QWidget *parent = nullptr);
    // Frees the three contexts.
    ~TfrmMain() override;

    // Whether a process runs whose executable is `exeName` (file name or full path, any case).
    // Uses nothing of the window; the start-up calls it before any window exists.
    [[nodiscard]] static bool CheckTask(const QString &exeName);

    // Activation: fills the taxpayer list, then opens the declaration side. Runs at the first
    // showing and after each dialog the window opens (import, synchronisation) has closed.
    void FormActivate();
    // Empties the taxpayer list and the boxes, then lists every taxpayer of R_TAXPAYER.
    void Sel_TID();
    // The taxpayer list read again after a delete; a list that cannot be read is said.
    void taxpayersReadAgain();
    // Reopens the declaration side's connection and loads the shared code lists; on failure shows
    // "--数据库联结错误!--", closes the connections and ends the program.
    void PSetDB();

    // Handlers of the controls.
    void cxComboBox1Change();   // a taxpayer was chosen
    void Edt_UserExit();        // the operator name of the typed user id
    void RzBitBtn1Click();      // "登 录"
    void RzBitBtn2Click();      // "退 出"
    void RzBitBtn3Click();      // "导入地税局下发文件"
    void RzBitBtn4Click();      // "删除初始化文件"
    void RzBitBtn5Click();      // "找 回 密 码" (hidden)
    void RzBitBtn6Click();      // "删除发票数据"
    void btn_SynKPDataClick();  // "同步网络开票数据" (full build only)

    // Starts the update check (UpdateCheck.h) at the first showing. The cover panel stays until
    // the check ends without an update; the update message ends the program.
    void startUpdateCheck();

    // Whether the window closed after a successful login.
    [[nodiscard]] bool loggedIn() const { return loggedIn_; }

    // The forms this window opens and the key reader; tests replace them. The synchronisation and
    // the key reader are set by the full build only.
    std::function<void(QWidget *, PackageImportPage)> openPackageImport = &qx::main::openPackageImport;
    std::function<bool(const NetSyncRequest &)> runNetSync;
    std::function<QString()> readKeyTaxpayerId;

    // Controls.
    QComboBox *cxComboBox1;   // taxpayer id, a fixed drop-down list
    QLineEdit *stqymc;        // taxpayer name, read-only
    QLineEdit *Edt_User;      // user id
    QLineEdit *edt_UserName;  // operator name, read-only
    QLineEdit *Edt_Pwd;       // password
    QPushButton *RzBitBtn1, *RzBitBtn2, *RzBitBtn3, *RzBitBtn4, *RzBitBtn5, *RzBitBtn6;
    QPushButton *btn_SynKPData = nullptr;  // full build only
    QLabel *Lab_Ver;          // program version, written by the update check
    QFrame *Panel1;           // cover panel with the update check's progress text
    QLabel *Label1;

    // The chosen taxpayer id, trimmed.
    QString taxpayerId() const;

    // ---- Settings of FILEDESK.ini in the program folder, section CONFIGDATA. Nothing reads them
    // yet. A missing file, a missing key or a value that is not a number gives the default.
    double QZD = 1600;   // "起征点"
    int QYSDSSBLX = 0;   // "企业所得税申报类型"
    int SFXXWLQY = 0;    // "是否小型微利企业"
    int HJQYLX = 1;      // "汇缴企业类型"
    void PGetConfigData();

    // ---- The older declaration-month choice, kept hidden: year and month boxes, the month's
    // up-down and three buttons without a function.
    QLabel *stqybh;
    QLineEdit *edtYear, *edtMonth;
    QSpinBox *udDate;
    QToolButton *SpeedButton1, *SpeedButton2, *SpeedButton3;
    // The up-down moved to `newValue`: below 1 it shows December of the year before, above 12
    // January of the year after; year and month in the "00" format.
    void udDateChanging(int newValue);

    // ---- The update over FTP. The handlers write into the hidden progress memo; once logged in
    // the session fetches the update description (an INI file: [NewVersion] ver, [UpdateRarName]
    // Rnam), and, for a newer version, the package into "download" of the program folder, sets
    // CanUpdate of UpStatus and starts the updater QxRenew.exe. No screen opens the connection.
    struct FtpUpdateSource {
        QString host;
        int port = 21;
        QString user, password;
        QString path;             // the folder on the host
        QString descriptionFile;  // the update description in that folder
    };
    // Connects, runs the handlers, disconnects; true when the updater was started.
    [[nodiscard]] bool PFtpUpdate(const FtpUpdateSource &source);
    void NMFTP1Connect();           // "已连接！"
    void NMFTP1Disconnect();        // "断开连接！"
    void NMFTP1TransactionStart();  // "开始接收"
    void NMFTP1PacketRecvd();       // the download counter s grows by 20
    void NMFTP1TransactionStop();   // "接收完毕"
    void NMFTP1LoginSuccess();      // "登录成功！", then the description, the package, the updater
    // The download counter of the FTP transfers.
    int s = 0;
    // Starts the updater at `path` (a file of the program folder); tests replace it.
    std::function<bool(const QString &path)> startFtpUpdater;

    QPlainTextEdit *Memo1;  // progress lines of the update check and of the FTP handlers (hidden)

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

public slots:
    void reject() override;  // Esc does not leave the window

private:
    void buildUi();
    // What the edition adds to the tool row (the full build: the synchronisation button).
    void buildEditionTools(QHBoxLayout *tools);
    // The update check's message reached the window: closes the connections, hands over to the
    // updater and ends the program.
    void onUpdateMessage(class UpdateCheckThread *check);
    void setOperatorName(const QString &name, bool found);
    void finish(int result);  // the only ways out: login or ending the program
    // The steps after an accepted check.
    void completeLogin(const QString &user, const QString &taxpayerId, bool invoiceDb);

    void buildHiddenControls();
    // The import form run from the login (its page `page`), then the window activated again with
    // a taxpayer chosen: the one the import added, else the one chosen before, else the first.
    void runPackageImport(PackageImportPage page);

    qx::ftp::Session *ftp_ = nullptr;  // the FTP session while PFtpUpdate runs
    FtpUpdateSource ftpSource_;
    bool ftpUpdated_ = false;
    bool shownOnce_ = false;
    bool leaving_ = false;
    // Why the taxpayer list could not be read, said once the database is known to be connected.
    QString taxpayerListFailure_;
    bool loggedIn_ = false;
};

// The login window and the contexts of the running program.
extern TfrmMain *frmMain;
extern common::TTrans *GTrans;
extern common::TInvoiceTrans *GTrans_Invoice;
extern common::TUserRight *GUserRight;

}  // namespace qx::main
