#pragma once
// A fresh program folder with both data modules, the main window and the login window, scripted
// dialogs, and helpers that add taxpayers, declaration-side users and invoice databases.
#include "qx/ProgramFolder.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/MainFrm.h"
#include "qx/main/Shell.h"
#include "qx/testing/ClientFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>
#include <utility>
#include <QFile>
#include <QLineEdit>
#include <memory>

class MainFixture : public qx::testing::ClientFixture {
protected:
    MainFixture() : ClientFixture(qx::testing::ClientSetup().withInvoiceModule()) {}
    // A folder with more pieces (certificates, templates, a program version) for the suites that
    // start from the bureau's package.
    explicit MainFixture(qx::testing::ClientSetup setup) : ClientFixture(setup.withInvoiceModule()) {}

    void SetUp() override {
        qx::main::clearTerminationRequest();
        ClientFixture::SetUp();
        mainFrm = std::make_unique<qx::main::TFrm_MainFrm>();
        qx::main::Frm_MainFrm = mainFrm.get();
        newLoginWindow();
    }
    void TearDown() override {
        login.reset();
        mainFrm.reset();
        // A window the test closed was only marked for deletion: it goes now, while the databases
        // it may still touch are open, and the next test never meets it (a statement wizard keeps
        // itself in a global while it lives).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ClientFixture::TearDown();
        qx::main::clearTerminationRequest();
    }

    // Closes every connection of both data modules: the next use opens its database anew.
    void closeAllConnections() {
        dm->closeAll();
        mdb->closeAll();
    }
    // An opening that failed ended the application outside any event loop, which makes every
    // later modal loop return at once: one run of the application's loop takes that back.
    static void takeBackTheApplicationsEnd() {
        QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        QCoreApplication::exec();
    }

    // A login window as the start-up makes it (the previous one, with its contexts, goes first).
    void newLoginWindow() {
        login.reset();
        login = std::make_unique<qx::main::TfrmMain>();
        qx::main::frmMain = login.get();
        // No stand-in window may block a test.
        login->openPackageImport = [this](QWidget *, qx::main::PackageImportPage p) { imports.push_back(p); };
        login->runNetSync = [this](const qx::main::NetSyncRequest &r) {
            syncs.push_back(r);
            return syncAnswer;
        };
        login->readKeyTaxpayerId = [this] { return keyId; };
    }

    // A taxpayer of the main database with its declaration-side user "admin".
    void addTaxpayer(const QString &id, const QString &name, const QVariant &password) {
        exec(dm->AC_CON(), QStringLiteral("insert into R_TAXPAYER (RTP_ID,RTP_NAME,RTP_FINTYPE,RTP_LEVYTYPE) values (:ID,:NAME,'1','0')"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("NAME"), name}});
        exec(dm->AC_CON(), QStringLiteral("insert into U_USERS (U_USERNAME,U_PASSWD,RTP_ID) values ('admin',:PWD,:ID)"),
             {{QStringLiteral("ID"), id}, {QStringLiteral("PWD"), password}});
    }

    // The taxpayer's invoice database, copied from the empty one; its administrator belongs to it.
    qx::db::Connection &makeInvoiceDb(const QString &id) {
        const QString path = copyEmptyInvoiceDb(id);
        EXPECT_FALSE(path.isEmpty());
        invoiceCon = std::make_unique<qx::db::Connection>();
        invoiceCon->open(path, qx::testing::TempProgramFolder::invoiceKey());
        exec(*invoiceCon, QStringLiteral("update U_USER set RTP_ID=:ID where U_USERID='admin'"), {{QStringLiteral("ID"), id}});
        return *invoiceCon;
    }
    void addOperator(const QString &id, const QString &userId, const QString &name, const QString &password,
                     const QString &status, const QString &type = QStringLiteral("1")) {
        exec(*invoiceCon,
             QStringLiteral("insert into U_USER (U_USERID,U_USERNAME,U_PASSWD,U_USERTYPE,U_USERSTATUS,RTP_ID) "
                            "values (:U,:N,:P,:T,:S,:ID)"),
             {{QStringLiteral("U"), userId},
              {QStringLiteral("N"), name},
              {QStringLiteral("P"), qx::common::hashOperatorPassword(password)},
              {QStringLiteral("T"), type},
              {QStringLiteral("S"), status},
              {QStringLiteral("ID"), id}});
    }

    // Activation, then the taxpayer chosen in the list (as the operator picks it).
    void chooseTaxpayer(const QString &id) {
        login->FormActivate();
        const int i = login->cxComboBox1->findText(id);
        ASSERT_GE(i, 0) << id.toStdString();
        login->cxComboBox1->setCurrentIndex(i);
    }
    void typeCredentials(const QString &user, const QString &password) {
        login->Edt_User->setText(user);
        login->Edt_Pwd->setText(password);
    }

    std::unique_ptr<qx::main::TFrm_MainFrm> mainFrm;
    std::unique_ptr<qx::main::TfrmMain> login;
    std::unique_ptr<qx::db::Connection> invoiceCon;
    std::vector<qx::main::PackageImportPage> imports;
    std::vector<qx::main::NetSyncRequest> syncs;
    bool syncAnswer = true;
    QString keyId = QStringLiteral("NG");
};

// A taxpayer with his invoice database and its invoicing operator 001 (张三, password "secret"),
// for tests whose openings may fail: the application's end such a failure brings is taken back
// after each test.
class InvoicingTaxpayerFixture : public MainFixture {
protected:
    InvoicingTaxpayerFixture(QString id, QString name, QString password)
        : id_(std::move(id)), name_(std::move(name)), password_(std::move(password)) {}
    void SetUp() override {
        MainFixture::SetUp();
        addTaxpayer(id_, name_, password_);
        makeInvoiceDb(id_);
        addOperator(id_, QStringLiteral("001"), QStringLiteral("张三"), QStringLiteral("secret"), QStringLiteral("0"));
    }
    void TearDown() override {
        takeBackTheApplicationsEnd();
        MainFixture::TearDown();
    }
    QString invoicePath() const { return qx::common::invoiceDbPath(qx::common::invoiceDbFileName(id_)); }

private:
    QString id_, name_, password_;
};
