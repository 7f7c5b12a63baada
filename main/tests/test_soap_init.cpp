// The taxpayer initialisation from the bureau's web service: the reply parser, the SOAP round trip
// with the service on 127.0.0.1 and its failures, and what the form shows.
#include "MainFixture.h"

#include "qx/Gbk.h"
#include "qx/Settings.h"
#include "qx/bureau/SoapService.h"
#include "qx/common/Trans.h"
#include "qx/main/SoapInit.h"
#include "qx/testing/Faults.h"

#include <QFile>
#include <QGroupBox>
#include <QPointer>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

using namespace qx::main;
using qx::bureau::SoapService;

namespace {

// A port on 127.0.0.1 that is bound but never listens: connecting to it is refused, and no other
// process can take it while the test runs.
struct SoapClosedPort {
    SoapClosedPort() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
    }
    ~SoapClosedPort() { ::close(fd); }
    int fd = -1;
    int port = 0;
};

QStringList row(QTableWidget *g, int r) {
    QStringList out;
    for (int c = 0; c < g->columnCount(); ++c) out << (g->item(r, c) ? g->item(r, c)->text() : QString());
    return out;
}

}  // namespace

TEST(SoapReplyTest, RepliesSplitIntoTheirFields) {
    TFiledeskInitData d;
    // Four separators: the first three fields are kept, the registration number stays empty.
    EXPECT_TRUE(TFiledeskInit::fbParseRTaxPayerInfo(QStringLiteral("甲公司^1^0^REG^extra"), d));
    EXPECT_EQ(d.QYMC, QStringLiteral("甲公司"));
    EXPECT_EQ(d.QYLX, QStringLiteral("1"));
    EXPECT_EQ(d.CYL, QStringLiteral("0"));
    EXPECT_EQ(d.SWDJZH, QString());
    EXPECT_TRUE(TFiledeskInit::fbParseRTaxPayerInfo(QStringLiteral("甲公司^1^0^REG"), d));
    EXPECT_EQ(d.SWDJZH, QStringLiteral("REG"));
    // Fewer separators: the rest is not used.
    EXPECT_TRUE(TFiledeskInit::fbParseRTaxPayerInfo(QStringLiteral("乙^2"), d));
    EXPECT_EQ(d.QYMC, QStringLiteral("乙"));
    EXPECT_EQ(d.QYLX, QString());

    EXPECT_TRUE(TFiledeskInit::fbParseQYSDSInfo(QStringLiteral("1^1^1200.5"), d));
    EXPECT_DOUBLE_EQ(d.SDSYJJE, 1200.5);
    EXPECT_FALSE(TFiledeskInit::fbParseQYSDSInfo(QStringLiteral("1^1^lots"), d));
    EXPECT_TRUE(TFiledeskInit::fbParseYHSInfo(QString(), d));  // an empty reply parses
    EXPECT_FALSE(TFiledeskInit::fbParseYHSInfo(QStringLiteral("1^two^0^^"), d));
    EXPECT_TRUE(TFiledeskInit::fbParseYHSInfo(QStringLiteral("1^2^1^a\nb^c"), d));
    EXPECT_EQ(d.HDCount, 2);
    EXPECT_EQ(d.HDLines, QStringLiteral("a\nb"));
    EXPECT_EQ(d.HZLines, QStringLiteral("c"));

    TYHSInitHDData hd;
    EXPECT_TRUE(TFiledeskInit::fbParseYHSInitHDData(hd, QStringLiteral("01,购销,101,收入,0.8,201,支出,0.6,0.0003")));
    EXPECT_EQ(hd.DSI_BIT, QStringLiteral("0.0003"));
    EXPECT_TRUE(TFiledeskInit::fbParseYHSInitHDData(hd, QStringLiteral("01,购销,101")));
    EXPECT_EQ(hd.MS_INITEM, QString());  // the piece after the last comma is not a field here
    EXPECT_EQ(hd.MS_NAME, QStringLiteral("购销"));
    EXPECT_EQ(hd.DSI_BIT, QString());
}

TEST(SoapReplyTest, InitialisationTextOfARecord) {
    TFiledeskInitData d;
    d.QYLX = QStringLiteral("1");
    d.QYBH = QStringLiteral("T1");
    d.ItemCodes = QStringLiteral("a1;B2");
    d.ItemNames = QStringLiteral("服务;建筑");
    d.CYL = QStringLiteral("0");
    d.QYMC = QStringLiteral("甲公司");
    d.SWDJZH = QStringLiteral("REG");
    d.SDSSBFS = QStringLiteral("1");
    d.SDSYJBZ = QStringLiteral("1");
    d.SDSYJJE = 12.5;
    d.YHSSBFS = QStringLiteral("1");
    d.HDCount = 1;
    d.HDLines = QStringLiteral("01,购销,101,收入,0.8,201,支出,0.6,0.0003\n");
    QStringList lines;
    ASSERT_TRUE(TFiledeskInit::cshDiskLines(d, lines));
    ASSERT_EQ(lines.size(), 27 + 2 + 1);
    EXPECT_EQ(lines.mid(0, 4), (QStringList{QStringLiteral("1"), QStringLiteral("T1"), QStringLiteral("A1"), QStringLiteral("B2")}));
    EXPECT_EQ(lines[10], QStringLiteral("00000000"));
    EXPECT_EQ(lines[11], QStringLiteral("服务"));
    EXPECT_EQ(lines[19], QStringLiteral("////////"));
    EXPECT_EQ(lines.mid(20, 7), (QStringList{QStringLiteral("0"), QStringLiteral("甲公司"), QStringLiteral("REG"),
                                             QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("12.50"),
                                             QStringLiteral("1")}));
    EXPECT_EQ(lines[27], QStringLiteral("[YHSHDSBXX]=1"));
    EXPECT_EQ(lines[29], QStringLiteral("[YHSHZSBXX]=0"));

    QTemporaryDir dir;
    TFiledeskInit init;
    init.SetOutFile(dir.path() + QStringLiteral("/T1_csh.dat"));
    ASSERT_TRUE(init.fbGetCSHDiskData(d));
    QFile f(init.GetOutFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("1\r\nT1\r\n"));
    EXPECT_TRUE(bytes.contains(qx::gbk::encode(QStringLiteral("甲公司\r\n"))));
    init.SetOutFile(dir.path() + QStringLiteral("/missing/T1_csh.dat"));
    EXPECT_FALSE(init.fbGetCSHDiskData(d));
    d.CYL = QStringLiteral(" ");
    EXPECT_FALSE(TFiledeskInit::cshDiskLines(d, lines));
}

class SoapInitTest : public MainFixture {
protected:
    void SetUp() override {
        MainFixture::SetUp();
        port = service.start();
        setAddress(QStringLiteral("127.0.0.1"), port, service.path());
        trans.SetQYBH(QStringLiteral("T1"));
        qx::bureau::addSampleAnswers(service, QStringLiteral("T1"));
    }
    void TearDown() override {
        service.stop();
        delete form.data();
        MainFixture::TearDown();
    }
    void setAddress(const QString &ip, int p, const QString &url) {
        const std::pair<const char *, QString> values[] = {
            {"WEBSERVERCEIP", ip}, {"WEBSERVERCEPORT", QString::number(p)}, {"WEBSERVERCEURL", url}};
        for (const auto &[name, value] : values)
            exec(dm->AC_CON(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME=:N"),
                 {{QStringLiteral("N"), QString::fromLatin1(name)}, {QStringLiteral("V"), value}});
    }
    TFrm_RTaxPayerInit &open() {
        delete form.data();
        form = new TFrm_RTaxPayerInit(nullptr, &trans);
        form->FormActivate();
        return *form;
    }

    SoapService service;
    int port = 0;
    qx::common::TTrans trans;
    QPointer<TFrm_RTaxPayerInit> form;
};

TEST_F(SoapInitTest, RoundTripShowsTheTaxpayersData) {
    open().btnDownLoadClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());

    const auto calls = service.calls();
    ASSERT_EQ(calls.size(), 4u);
    QStringList ops;
    for (const auto &c : calls) {
        ops << c.operation;
        EXPECT_EQ(c.argument, QStringLiteral("T1"));
        EXPECT_EQ(c.soapAction, QStringLiteral("\"\""));
        EXPECT_TRUE(c.contentType.startsWith(QStringLiteral("text/xml")));
        EXPECT_EQ(c.nameSpace, filedeskNamespace());
    }
    EXPECT_EQ(ops, (QStringList{QStringLiteral("f_init_GetRTPInfo"), QStringLiteral("f_init_GetYYSXX"),
                                QStringLiteral("f_init_GetQYSDSXX"), QStringLiteral("f_init_GetYHSXX")}));

    EXPECT_EQ(row(form->gridBase, 0), (QStringList{QStringLiteral("企业编号:"), QStringLiteral("T1"), QStringLiteral("企业名称:"),
                                                   QStringLiteral("Zelbar示范商贸有限公司"), QStringLiteral("0")}));
    EXPECT_EQ(row(form->gridBase, 1).mid(1, 4), (QStringList{QStringLiteral("370200123456789"), QStringLiteral("财务报表类型:"),
                                                             QStringLiteral("普通企业"), QStringLiteral("1")}));
    EXPECT_EQ(row(form->gridBase, 2)[1], QStringLiteral("否"));
    EXPECT_EQ(row(form->gridBase, 2)[3], QStringLiteral("按季"));
    EXPECT_EQ(row(form->gridBase, 3)[3], QStringLiteral("1200.50"));
    EXPECT_EQ(row(form->gridBase, 4)[1], QStringLiteral("核定征收"));
    EXPECT_TRUE(form->gridBase->isColumnHidden(4));
    ASSERT_EQ(form->gridYYS->rowCount(), 2);
    EXPECT_EQ(row(form->gridYYS, 1), (QStringList{QStringLiteral("0301"), QStringLiteral("建筑业")}));
    EXPECT_FALSE(form->groupHD->isHidden());
    ASSERT_EQ(form->gridHD->rowCount(), 1);
    EXPECT_EQ(row(form->gridHD, 0).size(), 9);
    EXPECT_EQ(row(form->gridHD, 0)[8], QStringLiteral("0.0003"));
    ASSERT_EQ(form->gridHZ->rowCount(), 1);
    EXPECT_EQ(row(form->gridHZ, 0), (QStringList{QStringLiteral("11"), QStringLiteral("账簿"), QStringLiteral("0.0005")}));
}

TEST_F(SoapInitTest, TaxpayerWithoutAssessedLinesShowsNoAssessedGroup) {
    service.setAnswer(QStringLiteral("f_init_GetYHSXX"), QStringLiteral("T1"), QStringLiteral("0^0^1^^11,账簿,0.0005"));
    open().btnDownLoadClick();
    EXPECT_TRUE(form->groupHD->isHidden());
    EXPECT_EQ(form->gridHZ->rowCount(), 1);
}

TEST_F(SoapInitTest, UnreachableServiceIsNotCalled) {
    SoapClosedPort closed;
    setAddress(QStringLiteral("127.0.0.1"), closed.port, QStringLiteral("/services/FiledeskInterfaces"));
    open().btnDownLoadClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("url:/services/FiledeskInterfaces链接失败")});
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
    EXPECT_TRUE(service.calls().empty());
}

// Failing or unreadable answers: the first bad one names itself, and what was shown stays.
TEST_F(SoapInitTest, FailedCallsAndUnreadableAnswers) {
    struct Case {
        const char *op;
        const char *answer;  // nullptr: the service answers with a SOAP fault
        const char *message;
    };
    const Case cases[] = {
        {"f_init_GetRTPInfo", "", "取税人基本信息错误"},
        {"f_init_GetYYSXX", "", "取营业税信息错误"},
        {"f_init_GetQYSDSXX", "1^1^much", "解析企业所得税信息错误"},
        {"f_init_GetYHSXX", "1^x^0^^", "解析印花税信息错误"},
        {"f_init_GetRTPInfo", nullptr, "取税人基本信息错误"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        qx::bureau::addSampleAnswers(service, QStringLiteral("T1"));
        service.setFault(c.answer == nullptr);
        if (c.answer) service.setAnswer(QString::fromLatin1(c.op), QStringLiteral("T1"), QString::fromUtf8(c.answer));
        dialogs.clear();
        open().btnDownLoadClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Warning);
        EXPECT_EQ(form->gridYYS->rowCount(), 0);
    }
    // After a fault no further operation is asked.
    const auto calls = service.calls();
    EXPECT_EQ(calls.back().operation, QStringLiteral("f_init_GetRTPInfo"));
}

// An answer that stops making sense part-way (more item codes than names) ends the display, and
// says so: what is shown is never taken for the whole answer.
TEST_F(SoapInitTest, ADisplayEndedPartWayIsSaid) {
    service.setAnswer(QStringLiteral("f_init_GetYYSXX"), QStringLiteral("T1"), QStringLiteral("0201;0301^服务业"));
    open().btnDownLoadClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("企业初始化信息显示不全！\n原因：营业税核定项目的代码多于名称")});
    // A warning: what is shown is not the whole answer.
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Warning);
    EXPECT_EQ(form->gridYYS->rowCount(), 1);
    EXPECT_EQ(form->gridHZ->rowCount(), 0);
}

// Memory that runs out while the answer is shown (the address space capped a little above what
// the process holds once the short answers are read) ends the display as a nonsensical answer
// does: the operator reads why, and the download comes back to the form.
TEST_F(SoapInitTest, MemoryRunningOutWhileShowingIsSaid) {
    // Nearly a million item codes and as many names: read and kept in a few megabytes, listed one
    // by one in many times that.
    const int count = 900000;
    QString answer;
    answer.reserve(qsizetype(count) * 4 + 1);
    for (int i = 0; i < count; ++i) answer += QStringLiteral("1;");
    answer += QLatin1Char('^');
    for (int i = 0; i < count; ++i) answer += QStringLiteral("x;");
    service.setAnswer(QStringLiteral("f_init_GetYYSXX"), QStringLiteral("T1"), answer);
    answer = QString();
    TFrm_RTaxPayerInit &f = open();

    long pages = 0;
    {
        std::ifstream statm("/proc/self/statm");  // plain read: the kernel's count of the process's pages
        statm >> pages;
    }
    ASSERT_GT(pages, 0);
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
    rlimit capped = before;
    capped.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(40) << 20);
    if (before.rlim_cur != RLIM_INFINITY && before.rlim_cur < capped.rlim_cur) GTEST_SKIP() << "address space already capped";
    ASSERT_EQ(setrlimit(RLIMIT_AS, &capped), 0);
    {
        const auto restore = qScopeGuard([&] { setrlimit(RLIMIT_AS, &before); });
        f.btnDownLoadClick();
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("企业初始化信息显示不全！"))) << qPrintable(dialogs.messages()[0]);
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Warning);
    EXPECT_EQ(form->gridYYS->rowCount(), 0);
    EXPECT_EQ(service.calls().size(), 4u);
}

// An address that cannot be read is no empty address: the download asks no service and says the
// failed read with its cause, not a network failure; once it can be read the download goes on.
TEST_F(SoapInitTest, AnAddressThatCannotBeReadIsSaidNotTakenAsEmpty) {
    {
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("from C_SYSPARA"));
        open().btnDownLoadClick();
        EXPECT_GT(locked.hits(), 0);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("服务地址读取失败！\n原因：文件被其他程序占用")});
    EXPECT_TRUE(service.calls().empty());
    dialogs.clear();
    form->btnDownLoadClick();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(service.calls().size(), 4u);
}

TEST_F(SoapInitTest, SlowServiceTimesOut) {
    qx::Settings::setOverride(QStringLiteral("SoapInit"), QStringLiteral("TimeoutMs"), QStringLiteral("300"));
    // The service would answer after three seconds: the download that keeps its time-out has no
    // answer and says so.
    service.setDelayMs(3000);
    open().btnDownLoadClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("取税人基本信息错误")});
    service.setDelayMs(0);
}

TEST_F(SoapInitTest, ServiceAddressAndDescription) {
    TFrm_RTaxPayerInit &f = open();
    EXPECT_EQ(f.serviceAddress(), QStringLiteral("http://127.0.0.1:%1/services/FiledeskInterfaces").arg(port));
    f.WebServiceURL = QStringLiteral("http://example.invalid/x");
    EXPECT_EQ(f.serviceAddress(), QStringLiteral("http://example.invalid/x"));
    f.WebServiceURL.clear();
    EXPECT_EQ(f.serviceAddress(), QString());

    // The service description names the endpoint.
    auto viaDescription = GetFiledeskInterfaces(true, service.endpoint() + QStringLiteral("?wsdl"));
    EXPECT_EQ(viaDescription->f_init_GetRTPInfo(QStringLiteral("T1")), QStringLiteral("Zelbar示范商贸有限公司^1^0^370200123456789"));
    EXPECT_FALSE(viaDescription->failed());
    auto notHttp = GetFiledeskInterfaces(false, QStringLiteral("file:///etc/passwd"));
    EXPECT_EQ(notHttp->f_init_GetRTPInfo(QStringLiteral("T1")), QString());
    EXPECT_TRUE(notHttp->failed());

    // The argument is text inside the envelope, never markup.
    auto direct = GetFiledeskInterfaces(false, service.endpoint());
    direct->f_init_GetYYSXX(QStringLiteral("<x>&\"T1'"));
    EXPECT_EQ(service.calls().back().argument, QStringLiteral("<x>&\"T1'"));
}
