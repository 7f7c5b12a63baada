// The form "系统设置": the window that holds the pages, shows the parameter sheet only and hands
// its operations to the page that owns them.
#include "qx/main/SysSettings.h"
#include "system/SysSettingsPages.h"

#include "qx/cellview/TCell.h"
#include "qx/db/Db.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qx::main {

// Builds the frameless 系统设置 window. It creates five pages in one tab control, copies each page's
// widgets into the form's own fields and hides every tab but the first. The form's handlers
// forward to the page that owns each operation, while the backup and upgrade pages reach back
// through the form's startProgram, runPackage and runningProgramName, which are set here to
// QProcess calls. Switching tabs refreshes the backup, users or rights page, and the parameter
// sheet is filled once, on the first show.
TFrm_Mana::TFrm_Mana(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
                     common::TTrans *trans)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint), Trans(trans), InvoiceTrans(invoiceTrans),
      UserRight(userRight), input_(&ui::unsavedInputOf(this)) {
    setObjectName(QStringLiteral("Frm_Mana"));
    setWindowTitle(QStringLiteral("系统设置"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The program is started detached with no arguments, in workDir, so it keeps running after
    // this process exits; the result only says whether it started.
    startProgram = [](const QString &program, const QString &workDir) {
        return QProcess::startDetached(program, {}, workDir);
    };
    // Blocks the caller, with timeoutMs counted twice: once to start and once to finish. With the
    // upgrade page's default of 120000, a package may hold the form for up to about 240 s. On a
    // timeout this returns false, and p goes out of scope with the package still running.
    runPackage = [](const QString &package, const QString &workDir, int timeoutMs) {
        QProcess p;
        p.setWorkingDirectory(workDir);
        p.start(package, {});
        if (!p.waitForStarted(timeoutMs)) return false;
        return p.waitForFinished(timeoutMs);
    };
    // Only the file name, without its folder; the restore returns early when isSafeFileName
    // refuses it.
    runningProgramName = [] { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); };

    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    // Any tab's close button closes the whole form (see the tabCloseRequested connection), not
    // just that tab.
    RzPageControl1->setTabsClosable(true);

    sheetPage_ = new TManaSheetPage(*this);
    TabSheet1 = sheetPage_;
    // These fields alias widgets owned by the page; the tab control becomes their parent through
    // addTab.
    systemParameter = sheetPage_->systemParameter;
    btnSave = sheetPage_->btnSave;
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });
    btnClose = sheetPage_->btnClose;
    RzPageControl1->addTab(TabSheet1, QStringLiteral("系统设置"));

    usersPage_ = new TManaUsersPage;
    TabSheet2 = usersPage_;
    DBGrid2 = usersPage_->DBGrid2;
    RzBitBtn4 = usersPage_->RzBitBtn4;
    RzBitBtn8 = usersPage_->RzBitBtn8;
    RzBitBtn7 = usersPage_->RzBitBtn7;
    RzBitBtn9 = usersPage_->RzBitBtn9;
    RzPanel1 = usersPage_->RzPanel1;
    edtUserName = usersPage_->edtUserName;
    edtName = usersPage_->edtName;
    edtMobil = usersPage_->edtMobil;
    edtEmail = usersPage_->edtEmail;
    edtDepartment = usersPage_->edtDepartment;
    cbxRtpId = usersPage_->cbxRtpId;
    RzBitBtn5 = usersPage_->RzBitBtn5;
    RzBitBtn6 = usersPage_->RzBitBtn6;
    RzPageControl1->addTab(TabSheet2, QStringLiteral("用户管理"));

    rightsPage_ = new TManaRightsPage;
    TabSheet3 = rightsPage_;
    lstRightUsers = rightsPage_->lstRightUsers;
    chkRights = rightsPage_->chkRights;
    btnRightOk = rightsPage_->btnRightOk;
    RzPageControl1->addTab(TabSheet3, QStringLiteral("权限分配"));

    backupPage_ = new TManaBackupPage(*this);
    TabSheet4 = backupPage_;
    lblBackupPath = backupPage_->lblBackupPath;
    lblRestorePath = backupPage_->lblRestorePath;
    RzBitBtn1 = backupPage_->RzBitBtn1;
    RzBitBtn2 = backupPage_->RzBitBtn2;
    RzBitBtn3 = backupPage_->RzBitBtn3;
    RzBitBtn12 = backupPage_->RzBitBtn12;
    rzbtbtn1 = backupPage_->rzbtbtn1;
    RzPageControl1->addTab(TabSheet4, QStringLiteral("备份恢复"));

    upgradePage_ = new TManaUpgradePage(*this);
    TabSheet5 = upgradePage_;
    RzBitBtn11 = upgradePage_->RzBitBtn11;
    RzPageControl1->addTab(TabSheet5, QStringLiteral("本地升级"));

    // Only the parameter sheet is shown; the other pages keep their operations.
    for (int i = 1; i < RzPageControl1->count(); ++i) RzPageControl1->setTabVisible(i, false);
    // The index of the tab is ignored.
    connect(RzPageControl1, &QTabWidget::tabCloseRequested, this, [this] { close(); });
    // Connected only after every tab is added, so building the form triggers no refresh.
    connect(RzPageControl1, &QTabWidget::currentChanged, this, [this] { RzPageControl1Change(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(RzPageControl1);
    setStyleSheet(QStringLiteral("#Frm_Mana { border: 1px solid #5a7fb5; }"));
    resize(760, 560);
    // Centres the 760×560 window on the primary screen's free area; with no screen it keeps its
    // default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TFrm_Mana::~TFrm_Mana() = default;

void TFrm_Mana::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // showEvent comes again after a hide or minimize; filling the sheet only once keeps those
    // shows from reloading it.
    if (shownOnce_) return;
    shownOnce_ = true;
    FormShow();
}


// Each switch rereads the chosen page's data. The parameter sheet, loaded once on show, has no
// branch, so switching back to it reloads nothing.
void TFrm_Mana::RzPageControl1Change() {
    QWidget *page = RzPageControl1->currentWidget();
    try {
        if (page == TabSheet4)
            backupPage_->showFolders();
        else if (page == TabSheet2)
            usersPage_->listUsers();
        else if (page == TabSheet3)
            rightsPage_->listUserNames();
    } catch (const std::exception &e) {
        // A page whose data cannot be read shows nothing as if read, and says why.
        ui::dialogs().showMessage(db::failureText(e, QStringLiteral("数据查询失败！")));
    }
}

// ---------------------------------------------------------------- the pages' operations

void TFrm_Mana::FormShow() { cellInit(*systemParameter); }
// Runs on first show with the sheet page's own systemParameter cell.
void TFrm_Mana::cellInit(cellview::TCell &cell) { sheetPage_->cellInit(cell); }
void TFrm_Mana::btnSaveClick() { sheetPage_->btnSaveClick(); }
// Closing the form deletes it, as set by WA_DeleteOnClose.
void TFrm_Mana::btnCloseClick() { ui::closeForm(this); }
// Setting approve to 0 refuses every edit of a sheet label, whatever the index.
void TFrm_Mana::systemParameterCellAllowEditSheetLabel(int, int &approve) { approve = 0; }

// The users and rights pages have no reference to the form, so these calls are the form's only way
// to reach them.
void TFrm_Mana::listUsers() { usersPage_->listUsers(); }
void TFrm_Mana::RzBitBtn4Click() { usersPage_->RzBitBtn4Click(); }
void TFrm_Mana::RzBitBtn8Click() { usersPage_->RzBitBtn8Click(); }
void TFrm_Mana::RzBitBtn7Click() { usersPage_->RzBitBtn7Click(); }
void TFrm_Mana::RzBitBtn5Click() { usersPage_->RzBitBtn5Click(); }
void TFrm_Mana::RzBitBtn6Click() { usersPage_->RzBitBtn6Click(); }
void TFrm_Mana::DBGrid2CellClick() { usersPage_->DBGrid2CellClick(); }
void TFrm_Mana::RzBitBtn9Click() { usersPage_->RzBitBtn9Click(); }

// The backup, folder-choice and upgrade forwarders call the same methods as the pages' own
// buttons.
void TFrm_Mana::RzBitBtn1Click() { backupPage_->RzBitBtn1Click(); }
void TFrm_Mana::RzBitBtn2Click() { backupPage_->RzBitBtn2Click(); }
void TFrm_Mana::RzBitBtn12Click() { backupPage_->RzBitBtn12Click(); }
void TFrm_Mana::rzbtbtn1Click() { backupPage_->rzbtbtn1Click(); }

void TFrm_Mana::RzBitBtn11Click() { upgradePage_->RzBitBtn11Click(); }

}  // namespace qx::main
