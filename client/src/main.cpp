// The start-up of the client: the start conditions, the data modules and the first windows in
// their fixed order, the modal login and the event loop.
#include "InstanceLock.h"
#include "StartupTrace.h"

#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/db/Db.h"
#include "qx/TempDir.h"
#include "qx/WriteFailure.h"
#include "qx/common/DataModules.h"
#include "qx/main/FileOps.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/MainFrm.h"
#include "qx/main/ProcessCheck.h"
#include "qx/main/Shell.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/QtTranslations.h"

#include <QApplication>
#include <memory>

using namespace qx;

namespace {
void leaveThroughExit(QWidget *login) {
    if (auto *w = qobject_cast<main::TfrmMain *>(login)) w->RzBitBtn2Click();
}
}  // namespace

int main(int argc, char **argv) {
    client::markMain();
    // The browser library (loaded when an online filing page opens) shares GL contexts, which
    // must be asked for before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QApplication::setApplicationVersion(QStringLiteral("3.3.0.9"));
    // Qt's own buttons and dialogs (OK, Yes, No, Cancel, the file dialog) in Chinese.
    // dropped: without them only Qt's own texts stay in English; the program's own are Chinese
    (void)ui::installQtTranslations(app);
    // Windows of their own get their size from the program, with or without a window manager.
    ui::installWindowPlacement();
    ui::installInputWatch();
    std::unique_ptr<client::TraceDialogs> traceDialogs;
    if (client::traceEnabled()) {
        traceDialogs = std::make_unique<client::TraceDialogs>();
        ui::Dialogs::install(traceDialogs.get());
    }

    // One copy per program folder. The lock stays taken until the process ends.
    const client::InstanceLock instance(programPath(QStringLiteral("qvOneCopy.lock")));
    if (instance.state() == client::InstanceLock::State::HeldByOther) {
        ui::dialogs().showMessage(QStringLiteral("程序已经运行！"));
        client::trace(QStringLiteral("refused: already running"));
        return 0;
    }
    client::trace(QStringLiteral("single instance %1")
                      .arg(instance.state() == client::InstanceLock::State::Acquired ? QStringLiteral("locked")
                                                                                     : QStringLiteral("unprotected")));

    // A restore of the program folder that a kill interrupted is finished (or undone) before any
    // file of the folder is read, the settings file included (only the lock above is taken in it
    // first); a folder that cannot be made whole is not opened.
    QString restoreCause;
    if (!main::settleRestore(programFolder(), &restoreCause)) {
        ui::dialogs().showMessage(withCauseText(QStringLiteral("恢复失败，程序文件夹不完整，请重新启动程序"), restoreCause));
        client::trace(QStringLiteral("refused: restore not settled"));
        return 1;
    }
    // Then the settings: a settings file that cannot be read is said as such, never taken as one
    // that sets nothing (every password would read as missing and the database be blamed).
    try {
        Settings::load();
    } catch (const std::exception &e) {
        ui::dialogs().info(db::failureText(e, QStringLiteral("--数据库联结错误!--")));
        client::trace(QStringLiteral("refused: settings"));
        return 1;
    }
    // Not while the backup and restore program runs.
    if (main::TfrmMain::CheckTask(main::restoreProgramName())) {
        ui::dialogs().warn(QStringLiteral("请关闭系统管理功能后再执行Zelbar地税纳税人客户端管理系统！"));
        client::trace(QStringLiteral("refused: restore program running"));
        return 0;
    }
    // What clients that died left in the temporary folder.
    removeDeadProcessTempDirs();
    // Every library enters its forms into the catalogue the windows open them from.
    main::formCatalogue();

    // The data modules and the first windows, in this order.
    std::unique_ptr<common::TDM_DB> dm;
    try {
        dm = std::make_unique<common::TDM_DB>();
    } catch (const std::exception &e) {
        ui::dialogs().info(db::failureText(e, QStringLiteral("--数据库联结错误!--")));
        client::trace(QStringLiteral("refused: main database"));
        return 1;
    }
    common::DM_DB = dm.get();
    auto mainFrm = std::make_unique<main::TFrm_MainFrm>();
    main::Frm_MainFrm = mainFrm.get();
    auto login = std::make_unique<main::TfrmMain>();
    main::frmMain = login.get();
    auto mdb = std::make_unique<common::TDM_MDB>();
    common::DM_MDB = mdb.get();

    QApplication::setApplicationDisplayName(main::applicationTitle());

    client::watchLoginWindow(login.get(), &leaveThroughExit);
    login->exec();

    int rc = 0;
    if (login->loggedIn() && !main::terminationRequested()) rc = QApplication::exec();
    // A doubt about the disk left by a commit of the last steps, after the event loop stopped
    // waiting for the operator, is said before the program ends: he is about to switch off.
    ui::sayDiskDoubtLeft();
    client::trace(QStringLiteral("ended"));

    // The application frees what it owns: the login window (with the contexts) first, the data
    // modules last.
    login.reset();
    mainFrm.reset();
    common::DM_MDB = nullptr;
    mdb.reset();
    common::DM_DB = nullptr;
    dm.reset();
    ui::Dialogs::install(nullptr);
    return rc;
}
