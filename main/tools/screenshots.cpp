// Pictures of the shell for review: the login window with a taxpayer chosen, the main window after
// a login, the invoice and declaration panels and the About box. Usage: qx_screenshots <program
// folder> <out folder> (the program folder is a scratch copy: a sample taxpayer is added to it).
// Built once per edition of the main library (qx_screenshots, qx_screenshots_second).
#include "SampleTaxpayer.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/db/Db.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/MainFrm.h"
#include "qx/main/Shell.h"
#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QTimer>
#include <cstdio>

using namespace qx;

namespace {
void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}
bool save(QWidget *w, const QString &file) {
    settle();
    const bool ok = w->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}
}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: qx_screenshots <program folder> <out folder>\n");
        return 2;
    }
    setProgramFolder(QString::fromLocal8Bit(argv[1]));
    Settings::reload();
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "%s: cannot make %s\n", "screenshots", argv[2]);
        return 1;
    }

    common::TDM_DB dm;
    common::DM_DB = &dm;
    main::TFrm_MainFrm frm;
    main::Frm_MainFrm = &frm;
    auto *login = new main::TfrmMain;
    main::frmMain = login;
    common::TDM_MDB mdb;
    common::DM_MDB = &mdb;
    QApplication::setApplicationDisplayName(main::applicationTitle());
    tools::addSampleTaxpayer();

    // Messages are recorded, never shown: nothing may wait for an answer here.
    ui::ScriptedDialogs scripted;
    bool ok = true;
    login->show();
    settle();
    login->cxComboBox1->setCurrentIndex(login->cxComboBox1->findText(QStringLiteral("3702001001")));
    login->Edt_User->setText(QStringLiteral("001"));
    login->Edt_UserExit();
    login->Edt_Pwd->setText(QStringLiteral("123456"));
    ok = save(login, out + QStringLiteral("/login.png")) && ok;

    login->RzBitBtn1Click();
    frm.showNormal();
    frm.resize(1280, 800);
    ok = save(&frm, out + QStringLiteral("/main.png")) && ok;

    frm.Image3Click();  // the invoice panel
    ok = save(&frm, out + QStringLiteral("/invoice-panel.png")) && ok;
    frm.mdiArea->closeAllSubWindows();
    frm.Image2Click();  // the declaration panel
    ok = save(&frm, out + QStringLiteral("/declaration-panel.png")) && ok;

    frm.RzLabel2Click();
    if (auto *box = frm.findChild<main::TAboutBox *>()) ok = save(box, out + QStringLiteral("/about.png")) && ok;

    for (const QString &m : scripted.messages()) std::printf("message: %s\n", qPrintable(m));
    delete login;
    common::DM_MDB = nullptr;
    common::DM_DB = nullptr;
    return ok ? 0 : 1;
}
