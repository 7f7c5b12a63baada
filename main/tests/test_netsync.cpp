// The network-invoicing synchronisation against the bureau's exchange service on 127.0.0.1: a
// fresh program folder synchronised and logged into, failures that leave the databases as they
// were, the operator's columns kept across runs, the projects on the client, the checks, and the
// development key reader.
#include "test_sync_form_driver.h"
#include "MainFixture.h"

#include "qx/Settings.h"
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/certgen/CertGen.h"
#include "qx/common/ExchangeReport.h"
#include "qx/main/NetSync.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"
#include "qx/testing/WriteWalk.h"

#include <tuple>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <optional>

#include <libp11.h>
#include <openssl/x509.h>

using namespace qx::main;
using qx::bureau::AnswerDocument;
using qx::bureau::XmlRecord;
using qx::common::TInvoiceCommonClass;

namespace {

const QString kTaxpayer = QStringLiteral("33010001");

XmlRecord rec(std::vector<std::pair<QString, QString>> fields) {
    XmlRecord r;
    r.fields = std::move(fields);
    return r;
}

}  // namespace

class NetSync : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        qx::certgen::installDevCertificates(folder->path());
        static const qx::certgen::Bureau bureau(qx::certgen::devIdentity());
        sim = std::make_unique<qx::bureau::ExchangeSimulator>(bureau);
        sim->start();
        exec(dm->AC_CON(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='serveraddress'"),
             {{QStringLiteral("V"), sim->url()}});
        qx::bureau::addSampleData(*sim);
        qx::bureau::addNetSyncSampleData(*sim);
        realty = std::make_unique<qx::bureau::RealtyExchange>(*sim);
        qx::bureau::addRealtySampleData(*realty);
        qx::common::BaseReport::SetKeyReader([this] { return key; });
    }
    void TearDown() override {
        qx::common::BaseReport::SetKeyReader(nullptr);
        realty.reset();
        sim.reset();
        MainFixture::TearDown();
    }

    // A run of the service as the form sets it up.
    bool runSync(TPubDataSync &sync, const QString &password = QStringLiteral("123456")) {
        sync.taxpayerId = kTaxpayer;
        sync.invoicingPoint = QStringLiteral("01");
        sync.pointChosen = true;
        sync.user = QStringLiteral("B0001");
        sync.password = password;
        return sync.Run();
    }
    bool runSync() {
        TPubDataSync sync;
        return runSync(sync);
    }

    QString dbPath() const { return folder->file(QStringLiteral("DB/Tax_Invoice_33010001.db")); }
    qx::db::Connection &inv() { return dm->AC_Sys_Invoice(); }
    QVariant invScalar(const QString &sql, const QVariantMap &params = {}) { return scalar(inv(), sql, params); }

    // Every row of the tables a synchronisation writes, as text, for before/after comparisons.
    QStringList dump() {
        QStringList out;
        for (const char *table : {"U_USER", "U_RIGHT", "CN_CONFIRMLIST", "CN_CONFIRMLISTSUB", "CN_HISTORYINVOICENAME",
                                  "CN_INVOICEWRITE", "CN_SELLLIST", "CN_STOREBOOK", "ZN_TRADETYPE", "ZN_ITEMTYPE",
                                  "CN_INVOICECODETOCELL", "ZN_PRINTTEMPLATE", "ZN_BTITRADEITEM", "CN_SYSTEMSETINFO",
                                  "SYS_DICT_ENTRY", "CN_SYSPARAM", "R_REALREG", "R_REALREG_HOUSES",
                                  "R_REALREG_HOUSESSUB", "R_REALREG_OLDRTP", "R_REALTYCOST"}) {
            qx::db::Query q(inv(), QStringLiteral("select * from %1 order by rowid").arg(QString::fromLatin1(table)));
            for (q.open(); !q.eof(); q.next()) {
                QStringList row{QString::fromLatin1(table)};
                for (int c = 0; c < q.columnCount(); ++c) row << q.value(c).toString();
                out << row.join(QLatin1Char('|'));
            }
        }
        qx::db::Query t(dm->AC_CON(), QStringLiteral("select RTP_ID, RTP_NAME from R_TAXPAYER order by rowid"));
        for (t.open(); !t.eof(); t.next()) out << QStringLiteral("R_TAXPAYER|") + t.text(0) + QLatin1Char('|') + t.text(1);
        return out;
    }
    int requestsOf(const QString &serviceId, const QString &type = {}) const {
        int n = 0;
        for (const auto &r : sim->requests())
            if (r.serviceId == serviceId && (type.isEmpty() || r.field(QStringLiteral("TYPE")) == type)) ++n;
        return n;
    }

    QString key = kTaxpayer;
    std::unique_ptr<qx::bureau::ExchangeSimulator> sim;
    std::unique_ptr<qx::bureau::RealtyExchange> realty;
};

TEST_F(NetSync, FreshFolderSyncThenLoginWithTheOperatorItBrought) {
    ASSERT_FALSE(QFile::exists(dbPath()));
    login->runNetSync = &qx::main::runNetSync;
    login->readKeyTaxpayerId = [] { return kTaxpayer; };
    QString finalCaption;
    int finalProgress = -1;
    whenSyncFormShows([&](Tfm_PubDataSyn &form) {
        // The key's taxpayer, the points fetched from the bureau, nothing chosen yet.
        EXPECT_EQ(form.edt_rtpid->text(), kTaxpayer);
        EXPECT_TRUE(form.RzPanel2->isVisibleTo(&form));
        EXPECT_EQ(form.cmb_invoicedot->count(), 1);
        EXPECT_EQ(form.cmb_invoicedot->currentIndex(), -1);
        form.cmb_invoicedot->setCurrentIndex(0);
        EXPECT_EQ(form.edt_invoicedot->text(), QStringLiteral("01"));
        form.edt_operator->setText(QStringLiteral("B0001"));
        form.edt_password->setText(QStringLiteral("123456"));
        form.btnImpClick();
        finalCaption = form.lbl_Cap->text();
        finalProgress = form.progressbar_inv->value();
        EXPECT_TRUE(form.btnImp->isEnabled());  // outside auto mode the button comes back
        EXPECT_FALSE(form.cmb_invoicedot->isEnabled());
        form.btn_CloseClick();
    });
    login->btn_SynKPDataClick();
    EXPECT_EQ(finalCaption, QStringLiteral("同步完成!"));
    EXPECT_EQ(finalProgress, 100);
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();

    // The points were asked for with the point code "0001"; no project: no project exchanges.
    const auto requests = sim->requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.front().field(QStringLiteral("TYPE")), QStringLiteral("B121"));
    EXPECT_EQ(requests.front().head.at(QStringLiteral("CidCode")), QStringLiteral("0001"));
    EXPECT_EQ(requestsOf(QStringLiteral("A135")), 1);
    EXPECT_EQ(requestsOf(QStringLiteral("A111")), 12);
    EXPECT_EQ(requestsOf(QStringLiteral("A130")) + requestsOf(QStringLiteral("A137")), 0);

    // The invoice database was made and filled.
    ASSERT_TRUE(QFile::exists(dbPath()));
    ASSERT_TRUE(TInvoiceCommonClass::PointInvoiceDb(kTaxpayer));
    EXPECT_EQ(invScalar(QStringLiteral("select RTP_ID from U_USER where U_USERID='admin'")).toString(), kTaxpayer);
    EXPECT_EQ(invScalar(QStringLiteral("select U_USERTYPE||U_USERSTATUS||RTP_ID from U_USER where U_USERID='B0001'")).toString(),
              QStringLiteral("20") + kTaxpayer);
    EXPECT_TRUE(qx::common::isOperatorPasswordHash(invScalar(QStringLiteral("select U_PASSWD from U_USER where U_USERID='B0001'")).toString()));
    // The rights of a developer's operator: the lot management and every real-estate menu.
    EXPECT_EQ(invScalar(QStringLiteral("select group_concat(U_MENUID) from (select U_MENUID from U_RIGHT "
                                       "where U_USERID='B0001' order by U_MENUID)")).toString(),
              QStringLiteral("001,501,502,503,504,505,506,507,508,509,510"));
    EXPECT_EQ(invScalar(QStringLiteral("select INVOICE_DOT||'/'||CCLS_SUMTOTAL from CN_CONFIRMLIST")).toString(),
              QStringLiteral("01/10000000"));
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from CN_CONFIRMLISTSUB")).toInt(), 2);
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from CN_INVOICEWRITE")).toInt(), 1);
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from CN_HISTORYINVOICENAME")).toInt(), 2);
    EXPECT_EQ(invScalar(QStringLiteral("select CNSL_GAININVOICEDATE||'/'||CSEL_SELLTYPE||'/'||CNSL_USESIGN||'/'||CNSL_NUM "
                                       "from CN_SELLLIST")).toString(),
              QStringLiteral("2012-05-01/7/1/100"));
    EXPECT_EQ(invScalar(QStringLiteral("select INVOICE_STARTCODE||'-'||INVOICE_ENDCODE from CN_STOREBOOK")).toString(),
              QStringLiteral("00000001-00000100"));
    EXPECT_EQ(invScalar(QStringLiteral("select ZPT_LEFT||','||ZPT_TOP from ZN_PRINTTEMPLATE")).toString(),
              QStringLiteral("170,350"));
    EXPECT_EQ(invScalar(QStringLiteral("select CNI_USEFLAG from CN_INVOICECODETOCELL")).toString(), QStringLiteral("1"));
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from ZN_BTITRADEITEM")).toInt(), 1);
    EXPECT_EQ(invScalar(QStringLiteral("select DS_VALUE from CN_SYSTEMSETINFO where DS_NAME='peccStatus'")).toString(),
              QStringLiteral("0"));
    EXPECT_EQ(invScalar(QStringLiteral("select group_concat(DICTID||SORTNO) from SYS_DICT_ENTRY where "
                                       "DICTTYPEID='dict_invoiceCode'")).toString(),
              QStringLiteral("233011,233022"));
    // Default declaration data for the new taxpayer, and the login window lists it.
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select RTP_FINTYPE||'/'||cast(R_STARTPOINT as integer) from R_TAXPAYER where RTP_ID=:ID"),
                     {{QStringLiteral("ID"), kTaxpayer}}).toString(),
              QStringLiteral("9/2000"));
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select U_USERNAME from U_USERS where RTP_ID=:ID"),
                     {{QStringLiteral("ID"), kTaxpayer}}).toString(),
              QStringLiteral("admin"));

    // Login with the operator the bureau brought: the synchronisation runs again by itself.
    chooseTaxpayer(kTaxpayer);
    typeCredentials(QStringLiteral("B0001"), QStringLiteral("123456"));
    bool autoShown = false;
    whenSyncFormShows([&](Tfm_PubDataSyn &form) {
        autoShown = true;
        EXPECT_FALSE(form.RzPanel2->isVisibleTo(&form));
        EXPECT_FALSE(form.edt_operator->isEnabled());
        EXPECT_FALSE(form.btnImp->isEnabled());
        EXPECT_EQ(form.edt_invoicedot->text(), QStringLiteral("01"));  // from the approval on the client
        EXPECT_FALSE(form.cmb_invoicedot->isEnabled());
        EXPECT_TRUE(form.tm1->isActive());
        form.tm1->setInterval(1);  // the run starts without a click
    });
    const int before = requestsOf(QStringLiteral("A111"));
    login->RzBitBtn1Click();
    EXPECT_TRUE(autoShown);
    EXPECT_TRUE(login->loggedIn());
    EXPECT_EQ(requestsOf(QStringLiteral("A111")), before + 11);  // no point request this time
}

TEST_F(NetSync, FailuresLeaveTheDatabasesAsTheyWere) {
    // A client synchronised once, with settings of its own.
    ASSERT_TRUE(runSync());
    exec(inv(), QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=11, ZPT_TOP=22"));
    const QStringList before = dump();
    ASSERT_FALSE(before.isEmpty());

    // A database fault that lasts for one run.
    std::optional<qx::testing::DatabaseFault> fault;
    struct Case {
        const char *name;
        std::function<void(TPubDataSync &)> arrange;
        QString stepMessage;
    } cases[] = {
        {"the administrator not given the taxpayer (a full disk)",
         [&fault](TPubDataSync &) { fault.emplace(qx::testing::DatabaseFault::DiskFull, QStringLiteral("U_USER set RTP_ID")); },
         TPubDataSync::stepFailure(0) + QStringLiteral("\n原因：磁盘空间不足")},
        {"a bureau failure code at step 8",
         [this](TPubDataSync &) {
             AnswerDocument refused;
             refused.returnCode = QStringLiteral("10000099");
             refused.remark = QStringLiteral("打印参数服务暂停");
             sim->setData(QStringLiteral("B118"), {refused});
         },
         TPubDataSync::stepFailure(8)},
        {"tampered answers from step 4 on",
         [this](TPubDataSync &sync) {
             sync.onCaption = [this](const QString &caption) {
                 if (caption == QStringLiteral("正在同步网络开票库存台帐")) sim->setFault(qx::bureau::Fault::TamperedAnswer);
             };
         },
         TPubDataSync::stepFailure(4)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        TPubDataSync sync;
        c.arrange(sync);
        EXPECT_FALSE(runSync(sync));
        fault.reset();
        sim->setFault(qx::bureau::Fault::None);
        qx::bureau::addNetSyncSampleData(*sim);
        EXPECT_EQ(dialogs.lastMessage(), c.stepMessage);
        EXPECT_EQ(dump(), before);
        EXPECT_TRUE(QFile::exists(dbPath()));
    }
    // The reasons shown before the step's box.
    EXPECT_TRUE(dialogs.messages().first().startsWith(QStringLiteral("获取报文信息失败:"))) << dialogs.messages().first().toStdString();
}

// A run that cannot start its transaction, or cannot give a new taxpayer his declaration data,
// says its words and the cause; the main database does not hold the taxpayer.
TEST_F(NetSync, ARunTheDatabaseRefusesNamesItsCause) {
    using qx::testing::DatabaseFault;
    const qx::testing::StatementFailure cases[] = {
        {"BEGIN IMMEDIATE", DatabaseFault::Locked, "同步数据异常!\n原因：文件被其他程序占用"},
        {"insert into R_TAXPAYER", DatabaseFault::DiskFull, "设置缺省申报信息失败!\n原因：磁盘空间不足"},
        {"insert into U_USERS (U_USERNAME,RTP_ID) values ('admin'", DatabaseFault::ReadOnlyMedium,
         "设置缺省申报信息失败!\n原因：介质只读，不能写入"},
        // Look-ups: whether the main database knows the taxpayer, whether a kind's name is kept.
        {"count(*) from R_TAXPAYER", DatabaseFault::Locked, "设置缺省申报信息失败!\n原因：文件被其他程序占用"},
        {"count(*) from CN_HISTORYINVOICENAME", DatabaseFault::Locked,
         "【B112报文错误】：下载发票核定信息失败，请确保您已做了发票核定\n原因：文件被其他程序占用"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        {
            const DatabaseFault fault(c.kind, QString::fromLatin1(c.statement), 0);
            EXPECT_FALSE(runSync());
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.lastMessage(), c.shown());
        EXPECT_EQ(qx::testing::foreignTextIn(dialogs.lastMessage()), QString());
        EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from R_TAXPAYER where RTP_ID=:ID"),
                         {{QStringLiteral("ID"), kTaxpayer}}).toInt(),
                  0);
    }
    dialogs.clear();
    EXPECT_TRUE(runSync()) << dialogs.messages().join('|').toStdString();
}

// The taxpayer's database that cannot be made from the empty one: the step's words and the cause
// of the copy, whether its write or its read of the empty database failed, and nothing made.
TEST_F(NetSync, ADatabaseTheDiskDoesNotTakeNamesItsCause) {
    ASSERT_FALSE(QFile::exists(dbPath()));
    const std::tuple<qx::FileStep, int, const char *, const char *> cases[] = {
        {qx::FileStep::Write, ENOSPC, "Tax_Invoice_", "磁盘空间不足"},
        {qx::FileStep::Write, EACCES, "Tax_Invoice_", "没有写入权限"},
        {qx::FileStep::Read, EACCES, "Tax_Invoice.db", "没有读取权限"},
        {qx::FileStep::Read, EIO, "Tax_Invoice.db", "磁盘读写错误"},
    };
    for (const auto &[step, error, where, cause] : cases) {
        dialogs.clear();
        {
            const qx::testing::FileFault fault(step, error, QString::fromLatin1(where));
            EXPECT_FALSE(runSync());
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("创建数据库失败！\n原因：") + QString::fromUtf8(cause));
        EXPECT_FALSE(QFile::exists(dbPath()));
    }
}

// A database that cannot keep an answer is no failed send: the exchange says the database's
// failure and the step names the same cause.
TEST_F(NetSync, AnAnswerTheDatabaseCannotKeepIsNoFailedSend) {
    {
        const qx::testing::DatabaseFault fault(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update CN_SYSPARAM"), 0);
        EXPECT_FALSE(runSync());
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("数据库错误！\n原因：磁盘空间不足"),
                                               TPubDataSync::stepFailure(3) + QStringLiteral("\n原因：磁盘空间不足")}));
}

TEST_F(NetSync, AFailedRunRemovesTheDatabaseItMade) {
    dm->AC_Sys_InvoiceBeforeConnect(QStringLiteral("Tax_Invoice.db"));
    const QStringList mainBefore = [&] {
        QStringList rows;
        qx::db::Query q(dm->AC_CON(), QStringLiteral("select RTP_ID from R_TAXPAYER"));
        for (q.open(); !q.eof(); q.next()) rows << q.text(0);
        return rows;
    }();
    AnswerDocument refused;
    refused.returnCode = QStringLiteral("10000099");
    refused.remark = QStringLiteral("无核定");
    sim->setData(QStringLiteral("B112"), {refused});
    EXPECT_FALSE(runSync());
    EXPECT_EQ(dialogs.lastMessage(), TPubDataSync::stepFailure(2));
    EXPECT_FALSE(QFile::exists(dbPath()));
    EXPECT_EQ(dm->invoiceFileName(), QStringLiteral("Tax_Invoice.db"));  // points where it pointed
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from R_TAXPAYER")).toInt(), mainBefore.size());

    // A bureau that refuses everything: the login fails, nothing is made.
    sim->setFailure(QStringLiteral("10000098"), QStringLiteral("系统维护"));
    dialogs.clear();
    EXPECT_FALSE(runSync());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("获取报文信息失败:系统维护")});
    EXPECT_FALSE(QFile::exists(dbPath()));
}

// The undo of a failed run whose removal the system refuses: the database was made beside the
// taxpayer's name, which stays free; the step's failure is what the operator is told, and the next
// run makes the database again.
TEST_F(NetSync, AnUndoWhoseRemovalIsRefusedLeavesTheNameFree) {
    AnswerDocument refused;
    refused.returnCode = QStringLiteral("10000099");
    refused.remark = QStringLiteral("无核定");
    sim->setData(QStringLiteral("B112"), {refused});
    {
        const qx::testing::FileFault fault(qx::FileStep::Rename, EACCES, QStringLiteral(".undone"));
        EXPECT_FALSE(runSync());
        EXPECT_EQ(fault.hits(), 1);
    }
    EXPECT_EQ(dialogs.lastMessage(), TPubDataSync::stepFailure(2));
    EXPECT_FALSE(QFile::exists(dbPath()));

    sim->setData(QStringLiteral("B112"), {});
    dialogs.clear();
    qx::bureau::addSampleData(*sim);
    qx::bureau::addNetSyncSampleData(*sim);
    EXPECT_TRUE(runSync()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(QFile::exists(dbPath()));
}

// A run whose commit landed while the database it made cannot take the taxpayer's name now (the
// rename refused, or the record of the committed database not kept) says so with the cause and
// never "同步完成!"; the next opening of the data puts that database in place, as the run filled it.
TEST_F(NetSync, ACommittedDatabaseThatCannotTakeItsPlaceNowTakesItAtTheNextOpening) {
    using qx::testing::DatabaseFault;
    using qx::testing::FileFault;
    const std::pair<std::function<std::shared_ptr<void>()>, const char *> cases[] = {
        {[] { return std::make_shared<FileFault>(qx::FileStep::Rename, EACCES, QStringLiteral("DB/Tax_Invoice_33010001.db")); },
         "没有写入权限"},
        {[] { return std::make_shared<DatabaseFault>(DatabaseFault::DiskFull, QStringLiteral("update Z_PENDINGSAVE")); },
         "磁盘空间不足"},
    };
    for (const auto &[arrange, cause] : cases) {
        SCOPED_TRACE(cause);
        ASSERT_FALSE(QFile::exists(dbPath()));
        dialogs.clear();
        dm->AC_Sys_InvoiceBeforeConnect(QStringLiteral("Tax_Invoice.db"));
        TPubDataSync sync;
        QStringList captions;
        sync.onCaption = [&](const QString &caption) { captions << caption; };
        {
            const std::shared_ptr<void> fault = arrange();
            EXPECT_FALSE(runSync(sync));
        }
        EXPECT_EQ(dm->invoiceFileName(), QStringLiteral("Tax_Invoice.db"));  // points where it pointed
        EXPECT_FALSE(captions.contains(QStringLiteral("同步完成!")));
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("同步数据已保存，但新建的发票数据库【") + dbPath() +
                                             QStringLiteral("】未能放到位，请重新启动程序以完成同步！\n原因：") +
                                             QString::fromUtf8(cause));
        EXPECT_FALSE(QFile::exists(dbPath()));

        dialogs.clear();
        dm->closeAll();
        (void)dm->AC_CON();
        EXPECT_EQ(dialogs.messages(), QStringList());
        ASSERT_TRUE(QFile::exists(dbPath()));
        ASSERT_TRUE(TInvoiceCommonClass::PointInvoiceDb(kTaxpayer));
        EXPECT_EQ(invScalar(QStringLiteral("select U_USERTYPE||U_USERSTATUS||RTP_ID from U_USER where U_USERID='B0001'")).toString(),
                  QStringLiteral("20") + kTaxpayer);
        EXPECT_EQ(invScalar(QStringLiteral("select INVOICE_DOT||'/'||CCLS_SUMTOTAL from CN_CONFIRMLIST")).toString(),
                  QStringLiteral("01/10000000"));
        EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from Z_PENDINGSAVE")).toInt(), 0);
        EXPECT_EQ(QDir(QFileInfo(dbPath()).absolutePath())
                      .entryList({QStringLiteral(".Tax_Invoice_33010001.db*")}, QDir::Files | QDir::Hidden),
                  QStringList());
        // The next case makes the database afresh.
        dm->closeAC_Sys_Invoice();
        ASSERT_TRUE(QFile::remove(dbPath()));
    }
}

TEST_F(NetSync, ASecondRunKeepsTheOperatorsColumns) {
    ASSERT_TRUE(runSync());
    exec(inv(), QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=11, ZPT_TOP=22"));
    exec(inv(), QStringLiteral("update CN_INVOICEWRITE set IFdefault='1'"));
    exec(inv(), QStringLiteral("update CN_CONFIRMLIST set INVOICE_LIMMIT='2012-06-15'"));
    exec(inv(), QStringLiteral("update CN_INVOICECODETOCELL set CNI_USEFLAG='0'"));
    exec(inv(), QStringLiteral("update CN_SELLLIST set CNSL_CURRENTINVOICECODE='00000005', CNSL_USESIGN='2'"));
    exec(inv(), QStringLiteral("insert into U_USER (U_USERID, U_USERNAME, U_USERTYPE, RTP_ID) values ('0001', 'local', '1', :ID)"),
         {{QStringLiteral("ID"), kTaxpayer}});
    // The bureau now also sends a second template.
    sim->setData(QStringLiteral("B118"),
                 {[] {
                     AnswerDocument d;
                     for (const char *id : {"020", "002"})
                         d.records.push_back(rec({{"CELLNO", id}, {"CELLNAME", "t"}, {"IFWB", "0"}, {"CELLTYPE", "0"},
                                                  {"CELLFILE", "t.cll"}, {"CELLPOSINFO", ""}}));
                     return d;
                 }()});
    ASSERT_TRUE(runSync()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(invScalar(QStringLiteral("select group_concat(ZPT_ID||':'||ZPT_LEFT||','||ZPT_TOP, ' ') from ZN_PRINTTEMPLATE")).toString(),
              QStringLiteral("020:11,22 002:170,350"));
    EXPECT_EQ(invScalar(QStringLiteral("select IFdefault from CN_INVOICEWRITE")).toString(), QStringLiteral("1"));
    EXPECT_EQ(invScalar(QStringLiteral("select INVOICE_LIMMIT from CN_CONFIRMLIST")).toString(), QStringLiteral("2012-06-15"));
    EXPECT_EQ(invScalar(QStringLiteral("select CNI_USEFLAG from CN_INVOICECODETOCELL")).toString(), QStringLiteral("0"));
    EXPECT_EQ(invScalar(QStringLiteral("select count(*)||CNSL_CURRENTINVOICECODE||CNSL_USESIGN from CN_SELLLIST")).toString(),
              QStringLiteral("1000000052"));
    EXPECT_EQ(invScalar(QStringLiteral("select group_concat(U_USERID) from (select U_USERID from U_USER "
                                       "where U_USERID<>'admin' order by U_USERID)")).toString(),
              QStringLiteral("0001,B0001"));
    // The stock of the real-estate list went out and came back in as the bureau holds it.
    EXPECT_EQ(invScalar(QStringLiteral("select count(*)||':'||INVOICE_STARTCODE||'-'||INVOICE_ENDCODE from CN_STOREBOOK")).toString(),
              QStringLiteral("1:00000001-00000100"));
}

TEST_F(NetSync, EmptyBoughtRangesBookTheRealEstateListsOut) {
    ASSERT_TRUE(runSync());
    sim->setData(QStringLiteral("B113"), {AnswerDocument{}});
    sim->setData(QStringLiteral("B114"), {AnswerDocument{}});
    ASSERT_TRUE(runSync());
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from CN_SELLLIST")).toInt(), 0);
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from CN_STOREBOOK")).toInt(), 0);
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from CN_SELLLIST_BAK")).toInt(), 1);
}

TEST_F(NetSync, ProjectsOnTheClientAreFetchedAgainWithTheirCosts) {
    qx::bureau::RealtyProject extra;
    extra.indexId = QStringLiteral("100002");
    extra.id = QStringLiteral("XM0002");
    extra.name = QStringLiteral("城东花园");
    extra.rtpId = kTaxpayer;
    extra.formerTaxpayers = {QStringLiteral("33019991"), QStringLiteral("33019992")};
    realty->addProject(extra);
    makeInvoiceDb(kTaxpayer);
    for (const char *id : {"XM0001", "XM0002"})
        exec(*invoiceCon, QStringLiteral("insert into R_REALREG (RRIR_ID, RRIR_NAME) values (:ID, 'old')"),
             {{QStringLiteral("ID"), QString::fromLatin1(id)}});
    invoiceCon.reset();
    const auto houses = realty->houses(QStringLiteral("XM0001"));
    ASSERT_TRUE(runSync()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();

    EXPECT_EQ(requestsOf(QStringLiteral("A130")), 2);
    const auto a130 = [&] {
        for (const auto &r : sim->requests())
            if (r.serviceId == QStringLiteral("A130")) return r;
        return qx::bureau::ExchangeRequest{};
    }();
    EXPECT_EQ(a130.head.at(QStringLiteral("PageRows")), QStringLiteral("5"));
    EXPECT_EQ(a130.head.at(QStringLiteral("CurrentPage")), QStringLiteral("1"));
    EXPECT_TRUE(a130.field(QStringLiteral("queryType")).isEmpty());
    EXPECT_EQ(invScalar(QStringLiteral("select RRIR_NAME||'/'||RRIR_INDEXID||'/'||length(ZBTAX_DATE) from R_REALREG "
                                       "where RRIR_ID='XM0001'")).toString(),
              QStringLiteral("滨江花园/100001/10"));
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from R_REALREG")).toInt(), 2);
    EXPECT_EQ(invScalar(QStringLiteral("select count(*) from R_REALREG_HOUSES where RRIR_ID='XM0001'")).toInt(), int(houses.size()));
    EXPECT_EQ(invScalar(QStringLiteral("select RRIRH_BUILDAREA from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0001'")).toDouble(), 90.5);
    EXPECT_EQ(invScalar(QStringLiteral("select group_concat(RRIRG_RTPID) from R_REALREG_OLDRTP where RRIR_INDEXID='100002'")).toString(),
              QStringLiteral("33019991,33019992"));
    // The declared cost of the project that has one.
    EXPECT_EQ(invScalar(QStringLiteral("select BEGINDATE||'/'||ENDDATE from R_REALTYCOST where RRIR_ID='XM0001'")).toString(),
              QStringLiteral("2011-01-01/2011-03-31"));
    EXPECT_EQ(requestsOf(QStringLiteral("A137")), 2);
}

// Stock that is not booked out or in, a project's houses or costs that are not kept, or projects
// that cannot be read fail the run with the cause: it rolls back as a whole and never ends "同步完成!".
TEST_F(NetSync, AProjectOrCostNotKeptFailsTheRun) {
    makeInvoiceDb(kTaxpayer);
    exec(*invoiceCon, QStringLiteral("insert into R_REALREG (RRIR_ID, RRIR_NAME) values ('XM0001', 'old')"));
    invoiceCon.reset();
    ASSERT_TRUE(runSync()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    ASSERT_GT(invScalar(QStringLiteral("select count(*) from R_REALTYCOST")).toInt(), 0);
    const QStringList before = dump();

    std::optional<qx::testing::DatabaseFault> fault;
    const struct {
        qx::testing::DatabaseFault::Kind kind;
        const char *statement;
        int step;
        const char *cause;
    } cases[] = {
        {qx::testing::DatabaseFault::DiskFull, "DELETE FROM CN_STOREBOOK", 3, "磁盘空间不足"},
        {qx::testing::DatabaseFault::NoPermission, "INSERT INTO CN_STOREBOOK", 4, "没有写入权限"},
        {qx::testing::DatabaseFault::DiskFull, "insert into R_REALREG_HOUSES", 12, "磁盘空间不足"},
        {qx::testing::DatabaseFault::ReadOnlyMedium, "R_REALTYCOST", 13, "介质只读，不能写入"},
        {qx::testing::DatabaseFault::Locked, "select RRIR_ID from R_REALREG", 12, "文件被其他程序占用"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        dialogs.clear();
        TPubDataSync sync;
        QStringList captions;
        sync.onCaption = [&](const QString &caption) { captions << caption; };
        fault.emplace(c.kind, QString::fromUtf8(c.statement));
        EXPECT_FALSE(runSync(sync));
        EXPECT_GE(fault->hits(), 1);
        fault.reset();
        EXPECT_EQ(dialogs.lastMessage(), TPubDataSync::stepFailure(c.step) + QStringLiteral("\n原因：") + QString::fromUtf8(c.cause));
        EXPECT_FALSE(captions.contains(QStringLiteral("同步完成!")));
        EXPECT_EQ(dump(), before);
    }
}

TEST_F(NetSync, ChecksEndTheRunBeforeAnythingIsSent) {
    struct Case {
        const char *name;
        std::function<void(TPubDataSync &)> arrange;
        QString message;
        bool loginSent;
    } cases[] = {
        {"no taxpayer", [](TPubDataSync &s) { s.taxpayerId = QStringLiteral("  "); }, QStringLiteral("纳税人编号不能为空"), false},
        {"no operator", [](TPubDataSync &s) { s.user.clear(); }, QStringLiteral("网络开票操作员不能为空"), false},
        {"no password", [](TPubDataSync &s) { s.password = QStringLiteral(" "); }, QStringLiteral("密码不能为空"), false},
        {"no point", [](TPubDataSync &s) { s.pointChosen = false; }, QStringLiteral("开票点不能为空"), false},
        {"no key", [this](TPubDataSync &) { key = QStringLiteral("NG"); }, QStringLiteral("请插入KEY!"), false},
        {"another taxpayer's key", [this](TPubDataSync &) { key = QStringLiteral("33019999"); },
         QStringLiteral("不是该纳税人的KEY!"), false},
        {"a wrong password", [](TPubDataSync &s) { s.password = QStringLiteral("654321"); },
         QStringLiteral("用户名或密码错误"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        key = kTaxpayer;
        TPubDataSync sync;
        sync.taxpayerId = kTaxpayer;
        sync.invoicingPoint = QStringLiteral("01");
        sync.pointChosen = true;
        sync.user = QStringLiteral("B0001");
        sync.password = QStringLiteral("123456");
        const size_t sent = sim->requests().size();
        c.arrange(sync);
        EXPECT_FALSE(sync.Run());
        EXPECT_EQ(dialogs.messages(), QStringList{c.message});
        EXPECT_EQ(sim->requests().size() - sent, c.loginSent ? 1u : 0u);
        EXPECT_FALSE(QFile::exists(dbPath()));
    }
}

// The approval on the client that cannot be read is no client without one: no point is offered
// or fetched from the bureau, and the operator reads why.
TEST_F(NetSync, AnApprovalThatCannotBeReadOffersNoPoint) {
    ASSERT_TRUE(runSync()) << dialogs.messages().join(QLatin1Char('\n')).toStdString();
    const qx::testing::FailedRead unread{
        QStringLiteral("approval"), qx::testing::DatabaseFault::Locked, QStringLiteral("select * from CN_CONFIRMLIST"),
        QStringLiteral("读取发票核定信息失败！"),
        [&] { return QStringList{QString::number(requestsOf(QStringLiteral("A111")))}; },
        [&] {
            dialogs.clear();
            Tfm_PubDataSyn form;
            form.taxpayerId = kTaxpayer;
            form.FormInit();
            EXPECT_FALSE(form.cmb_invoicedot->isEnabled());
            EXPECT_EQ(form.cmb_invoicedot->count(), 0);
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
}

TEST_F(NetSync, KnownTaxpayerKeepsItsDeclarationData) {
    addTaxpayer(kTaxpayer, QStringLiteral("原名称"), QStringLiteral("pw"));
    ASSERT_TRUE(runSync());
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select RTP_NAME from R_TAXPAYER where RTP_ID=:ID"),
                     {{QStringLiteral("ID"), kTaxpayer}}).toString(),
              QStringLiteral("原名称"));
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select U_PASSWD from U_USERS where RTP_ID=:ID"),
                     {{QStringLiteral("ID"), kTaxpayer}}).toString(),
              QStringLiteral("pw"));
}

TEST_F(NetSync, AutoModeClosesWithTheResult) {
    ASSERT_TRUE(runSync());
    for (const bool right : {false, true}) {
        SCOPED_TRACE(right ? "right password" : "wrong password");
        NetSyncRequest request;
        request.taxpayerId = kTaxpayer;
        request.user = QStringLiteral("B0001");
        request.password = right ? QStringLiteral("123456") : QStringLiteral("000000");
        request.fromLogin = true;
        whenSyncFormShows([](Tfm_PubDataSyn &form) { form.tm1->setInterval(1); });
        EXPECT_EQ(runPubDataSyn(request), right);
    }
}

TEST_F(NetSync, DefaultNumberPutsTheFirstRealEstateListInUse) {
    ASSERT_TRUE(runSync());
    TPubDataSync sync;
    const QString lists = QStringLiteral("select group_concat(CNSL_USESIGN||'/'||CNSL_CURRENTINVOICECODE) from CN_SELLLIST");
    const QVariant before = invScalar(lists);
    // A statement that fails (the first write, the read of the first list, the move of its
    // number) leaves every list as it was and fails the call with its cause.
    for (const char *part : {"set CNSL_USESIGN='1'", "order by rowid", "CNSL_CURRENTINVOICECODE=:NUMBER"}) {
        SCOPED_TRACE(part);
        dialogs.clear();
        const bool reads = QString::fromLatin1(part).startsWith(QLatin1String("order"));
        qx::testing::DatabaseFault fault(reads ? qx::testing::DatabaseFault::Locked : qx::testing::DatabaseFault::DiskFull,
                                         QString::fromLatin1(part));
        EXPECT_FALSE(sync.SetDefaultNo());
        EXPECT_GT(fault.hits(), 0);
        EXPECT_EQ(invScalar(lists), before);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据库错误！\n原因：") +
                                                  (reads ? QStringLiteral("文件被其他程序占用") : QStringLiteral("磁盘空间不足"))});
    }
    dialogs.clear();
    EXPECT_TRUE(sync.SetDefaultNo());
    EXPECT_EQ(invScalar(QStringLiteral("select CNSL_USESIGN||'/'||CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(),
              QStringLiteral("2/00000001"));
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(NetSync, DevelopmentKeyReader) {
    qx::Settings::setOverride(QStringLiteral("CertificateKey"), QStringLiteral("TaxpayerId"), kTaxpayer);
    EXPECT_EQ(readDevelopmentKeyTaxpayerId(), kTaxpayer);
    qx::Settings::setOverride(QStringLiteral("CertificateKey"), QStringLiteral("TaxpayerId"), QStringLiteral("../3301"));
    EXPECT_EQ(readDevelopmentKeyTaxpayerId(), QStringLiteral("NG"));
    qx::Settings::setOverride(QStringLiteral("CertificateKey"), QStringLiteral("TaxpayerId"), QString());
    EXPECT_EQ(readDevelopmentKeyTaxpayerId(), QStringLiteral("NG"));
    QFile f(folder->file(QStringLiteral("key.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("33010002\nrest\n");
    f.close();
    qx::Settings::setOverride(QStringLiteral("CertificateKey"), QStringLiteral("File"), QStringLiteral("key.txt"));
    EXPECT_EQ(readDevelopmentKeyTaxpayerId(), QStringLiteral("33010002"));
    qx::Settings::setOverride(QStringLiteral("CertificateKey"), QStringLiteral("File"), QStringLiteral("../key.txt"));
    EXPECT_EQ(readDevelopmentKeyTaxpayerId(), QStringLiteral("NG"));
    // The id file is read whole up to 64 KiB; one byte more is no key's file.
    // bound held: main/edition/full/NetSyncKey.cpp:readDevelopmentKeyTaxpayerId
    qx::Settings::setOverride(QStringLiteral("CertificateKey"), QStringLiteral("File"), QStringLiteral("key.txt"));
    for (const auto &[size, id] : {std::pair{64 * 1024, "33010002"}, std::pair{64 * 1024 + 1, "NG"}}) {
        ASSERT_TRUE(qx::testing::sparseFile(f.fileName(), size, "33010002\n"));
        EXPECT_EQ(readDevelopmentKeyTaxpayerId(), QString::fromLatin1(id)) << size;
        if (size > 64 * 1024) {
            EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::TooLarge);
        }
    }
    qx::Settings::clearOverrides();
    // The shell's hook is this reader.
    EXPECT_EQ(qx::main::readKeyTaxpayerId(), QStringLiteral("NG"));
}

// A SoftHSM2 token in a folder of its own, holding one certificate whose subject names the
// taxpayer; the key reader finds it through the module without a PIN.
TEST_F(NetSync, KeyReaderReadsTheCertificateOnTheToken) {
    const QString module = QStringLiteral("/usr/lib/softhsm/libsofthsm2.so");
    if (!QFile::exists(module)) {
        GTEST_SKIP() << "SoftHSM2 is not installed";
    }
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("tokens")));
    QFile conf(dir.filePath(QStringLiteral("softhsm2.conf")));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write("directories.tokendir = " + QFile::encodeName(dir.filePath(QStringLiteral("tokens"))) +
               "\nobjectstore.backend = file\nlog.level = ERROR\n");
    conf.close();
    qputenv("SOFTHSM2_CONF", QFile::encodeName(conf.fileName()));
    struct Unset {
        ~Unset() { qunsetenv("SOFTHSM2_CONF"); }
    } unset;

    const QByteArray der = qx::certgen::generateIdentity(1024, kTaxpayer).certificateDer;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(der.constData());
    X509 *x509 = d2i_X509(nullptr, &p, long(der.size()));
    ASSERT_NE(x509, nullptr);
    PKCS11_CTX *ctx = PKCS11_CTX_new();
    ASSERT_EQ(PKCS11_CTX_load(ctx, QFile::encodeName(module).constData()), 0);
    PKCS11_SLOT *slotList = nullptr;
    unsigned int count = 0;
    ASSERT_EQ(PKCS11_enumerate_slots(ctx, &slotList, &count), 0);
    PKCS11_SLOT *fresh = nullptr;
    for (unsigned int i = 0; i < count && !fresh; ++i)
        if (slotList[i].token && !slotList[i].token->initialized) fresh = &slotList[i];
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(PKCS11_init_token(fresh->token, "11223344", "qx"), 0);
    PKCS11_release_all_slots(ctx, slotList, count);
    ASSERT_EQ(PKCS11_enumerate_slots(ctx, &slotList, &count), 0);
    PKCS11_SLOT *slot = nullptr;
    for (unsigned int i = 0; i < count && !slot; ++i)
        if (slotList[i].token && slotList[i].token->initialized) slot = &slotList[i];
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(PKCS11_open_session(slot, 1), 0);
    ASSERT_EQ(PKCS11_login(slot, 1, "11223344"), 0);
    ASSERT_EQ(PKCS11_init_pin(slot->token, "5678"), 0);
    ASSERT_EQ(PKCS11_logout(slot), 0);
    ASSERT_EQ(PKCS11_login(slot, 0, "5678"), 0);
    unsigned char id[] = {1};
    char label[] = "taxpayer";
    ASSERT_EQ(PKCS11_store_certificate(slot->token, x509, label, id, sizeof id, nullptr), 0);
    PKCS11_release_all_slots(ctx, slotList, count);
    PKCS11_CTX_unload(ctx);
    PKCS11_CTX_free(ctx);
    X509_free(x509);

    EXPECT_EQ(readTokenTaxpayerId(module), kTaxpayer);
    qx::Settings::setOverride(QStringLiteral("CertificateKey"), QStringLiteral("Module"), module);
    EXPECT_EQ(qx::main::readKeyTaxpayerId(), kTaxpayer);
    qx::Settings::clearOverrides();
    EXPECT_EQ(readTokenTaxpayerId(dir.filePath(QStringLiteral("no-module.so"))), QStringLiteral("NG"));
}

namespace sync_walk {

// The operations found in the sources that the synchronisation's walk goes through.
QStringList driven() {
    return {QStringLiteral("TPubDataSync::runSteps"), QStringLiteral("TPubDataSyncStore::writeDefaultTaxpayer"),
            QStringLiteral("drawKeys"), QStringLiteral("TPubDataSyncStore::useFirstRealSellList")};
}

}  // namespace sync_walk

// A synchronisation of a client that keeps a project, for a taxpayer the main database does not
// know yet, walked statement by statement over both databases: each run ends with everything the
// bureau sent kept and the taxpayer's declaration data given, without a message, or with both
// databases as they were and the failed step said with its cause; never "同步完成!" over a failure.
// The walk is long (every statement of a whole synchronisation): it is shared out over several
// tests, each failing every so-many-th statement.
class NetSyncWalk : public NetSync, public ::testing::WithParamInterface<size_t> {
public:
    static constexpr size_t kSlices = 3;
};

TEST_P(NetSyncWalk, EachStatementFailedEndsLandedOrUnchangedWithItsCause) {
    setNow(QDateTime(QDate(2024, 3, 20), QTime(9, 30, 0)));  // the rows' stamps alike in every run
    makeInvoiceDb(kTaxpayer);
    exec(*invoiceCon, QStringLiteral("insert into R_REALREG (RRIR_ID, RRIR_NAME) values ('XM0001', 'old')"));
    invoiceCon.reset();
    dm->AC_Sys_InvoiceBeforeConnect(qx::common::invoiceDbFileName(kTaxpayer));
    std::unique_ptr<TPubDataSync> sync;
    QStringList captions;
    const std::function<std::function<void()>()> opened = [&]() -> std::function<void()> {
        sim->setFault(qx::bureau::Fault::None);
        qx::bureau::addNetSyncSampleData(*sim);
        captions.clear();
        sync = std::make_unique<TPubDataSync>();
        sync->onCaption = [&](const QString &caption) { captions << caption; };
        return [&] {
            const bool ran = runSync(*sync);
            // The run answers as it ended, and says it ended well only when it did.
            EXPECT_EQ(ran, captions.contains(QStringLiteral("同步完成!")));
        };
    };
    walk::Operation op{QString(), opened, {}};
    op.slice = GetParam();
    op.slices = kSlices;
    walk::walkOver("Synchronisation", op, {qx::common::taxdbPath(), dbPath()},
                   [this] { dm->closeAll(); }, [] {},
                   [this] { return walk::contentOf(dm->AC_CON()) + walk::contentOf(inv()); }, &inv());
}

INSTANTIATE_TEST_SUITE_P(Slices, NetSyncWalk, ::testing::Range(size_t(0), NetSyncWalk::kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return walk::sliceName("Synchronisation", info.param, NetSyncWalk::kSlices);
                         });

// Putting the first synchronised real-estate lot into use, walked statement by statement: the lot
// is in use at its first number with the stock book moved, or everything stays as the
// synchronisation left it and the failure is said with its cause.
TEST_F(NetSync, TheFirstRealEstateLotPutIntoUseEndsInUseOrUnchangedWithItsCause) {
    setNow(QDateTime(QDate(2024, 3, 20), QTime(9, 30, 0)));
    ASSERT_TRUE(runSync());
    std::unique_ptr<TPubDataSync> sync;
    const std::function<std::function<void()>()> opened = [&]() -> std::function<void()> {
        sync = std::make_unique<TPubDataSync>();
        return [&] { (void)sync->SetDefaultNo(); };  // the walk judges the databases
    };
    walk::walkOver("FirstRealEstateLotInUse", {QString(), opened, {}}, {qx::common::taxdbPath(), dbPath()},
                   [this] { dm->closeAll(); }, [] {},
                   [this] { return walk::contentOf(dm->AC_CON()) + walk::contentOf(inv()); }, &inv());
}

// A first synchronisation in a fresh folder with the power going at each file call: the main
// database and the taxpayer's invoice database, as the disk then holds them and opened again, are
// as before (no invoice database) or as the whole run left them, and the latter once the run said
// "同步完成!".
class NetSyncPowerCut : public NetSync, public ::testing::WithParamInterface<size_t> {
public:
    static constexpr size_t kSlices = 2;
};

TEST_P(NetSyncPowerCut, AFreshFolderEndsWithoutTheTaxpayersDatabaseOrWithItWhole) {
    setNow(QDateTime(QDate(2024, 3, 20), QTime(9, 30, 0)));
    ASSERT_FALSE(QFile::exists(dbPath()));
    const QString before = dm->invoiceFileName();
    std::unique_ptr<TPubDataSync> sync;
    QStringList captions;
    walk::Operation op{QString(), [&]() -> std::function<void()> {
                           sync = std::make_unique<TPubDataSync>();
                           sync->onCaption = [&](const QString &caption) { captions << caption; };
                           return [&] { EXPECT_TRUE(runSync(*sync)); };
                       },
                       {}};
    op.slice = GetParam();
    op.slices = kSlices;
    walk::CutOptions options;
    options.told = [&] { return captions.contains(QStringLiteral("同步完成!")) ? QStringLiteral("同步完成!") : QString(); };
    const size_t looked = walk::powerCutOver(
        op, {QFileInfo(qx::common::taxdbPath()).absolutePath()}, [this] { dm->closeAll(); },
        [this, before] {
            if (!before.isEmpty()) dm->AC_Sys_InvoiceBeforeConnect(before);
        },
        // ... and the files of the taxpayer's database, his own or staged, with their journals.
        [this] {
            QStringList lines = walk::contentOfBoth(dm->AC_CON(), dbPath(), qx::testing::TempProgramFolder::invoiceKey());
            for (const QString &name : QDir(QFileInfo(dbPath()).absolutePath())
                                           .entryList({QStringLiteral("*Tax_Invoice_33010001.db*")}, QDir::Files | QDir::Hidden))
                lines << QStringLiteral("file|") + name;
            return lines;
        },
        // The folders saves stage into are the staging's own bookkeeping, cleared at each opening.
        [](QStringList lines) {
            lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("main|Z_STAGEFOLDER|")); });
            return lines;
        },
        options);
    EXPECT_GT(looked, 0U);
    RecordProperty("cutsLookedAt", int(looked));
}

INSTANTIATE_TEST_SUITE_P(Slices, NetSyncPowerCut, ::testing::Range(size_t(0), NetSyncPowerCut::kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return walk::sliceName("FreshFolder", info.param, NetSyncPowerCut::kSlices);
                         });
