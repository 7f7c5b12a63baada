// External invoice data: the file's checks, the import, the records' list and edit, and an invoice
// issued from a record end to end (printed to PDF, the record leaving the list).
#include "IssueFormSupport.h"

#include "qx/Gbk.h"
#include "qx/invoice/ExtData.h"
#include "qx/testing/ChildRun.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QTest>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qx;
using namespace qx::invoice;

namespace {

const QString kPayer = QStringLiteral("O'Brien青岛海纳贸易有限公司");

QString mainRow(const QString &extra = {}) {
    return QStringLiteral("FKFMC=\"%1\" FKFNSRSBH=\"370211200000123\" JSXMJEXJ=\"380.50\" DDXMJEXJ=\"20.00\" "
                          "HJJE_WBXX=\"400.50\" HL=\"1\" HJJE_RMBXX=\"400.50\" BZ=\"156\" FKFS=\"02\" REMARK=\"五月代理\" ")
               .arg(kPayer) +
           extra;
}

const QString kItems = QStringLiteral(
    "<JSXMRow JSXM=\"代理服务费\" DW=\"次\" DJ=\"150.00\" SL=\"2\" JE=\"300.00\"/>"
    "<JSXMRow JSXM=\"报关服务费\" DW=\"票\" DJ=\"80.50\" SL=\"1\"/>"
    "<ddxmrow ddxm=\"代垫邮费\" dw=\"件\" dj=\"20.00\" sl=\"1\"/>");

class ExtDataTest : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        ASSERT_TRUE(files.isValid());
        exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLPOSINFO='TTName_C=7;TTName_R=6;ITName_C=2;ITName_R=11' "
                            "where ZPT_ID='001'"));
    }
    // A GBK file with main rows given as (attributes, children).
    QString file(const QString &name, const QList<QPair<QString, QString>> &rows) {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>");
        for (const auto &[attrs, children] : rows)
            xml += QStringLiteral("<MainRow ") + attrs + QStringLiteral(">") + children + QStringLiteral("</MainRow>");
        xml += QStringLiteral("</InvoiceInfo></KPSJ>");
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(gbk::encode(xml));
        return path;
    }
    QStringList walk(const QString &path) {
        TCSH_KPSJ reader(path, taxpayer(), inv());
        EXPECT_TRUE(reader.LoadFromFile());
        reader.GetSQLModuel();
        return reader.ErrorList;
    }
    // `atClick` is called just before the import button is pressed.
    bool import(const QString &path, const std::function<void()> &atClick = {}) {
        Tfm_CSH_KPSJ dlg(nullptr, trans.get(), &user);
        dlg.edtPath->setText(path);
        if (atClick) atClick();
        dlg.btnImpClick();
        return dlg.result() == QDialog::Accepted;
    }
    // Imports through the window: "1 " and its last message when imported, else "0 " and the
    // faults its fault list showed.
    QString importAnswer(const QString &path, const std::function<void()> &atClick = {}) {
        QString listed;
        ModalScript script;
        script.then([&listed](QWidget *w) {
            if (auto *page = qobject_cast<Tfm_ErrPage *>(w)) {
                listed = page->lbErr->toPlainText();
                page->btnCancel->click();
            }
        });
        const bool imported = import(path, atClick);
        return QStringLiteral("%1 %2").arg(imported).arg(imported ? dialogs.lastMessage() : listed);
    }
    QStringList keys() {
        QStringList k;
        qx::db::Query q(inv(), QStringLiteral("select CIMI_FILECODE from CN_INVOICEINFOMODEINFO order by CIMI_FILECODE"));
        for (q.open(); !q.eof(); q.next()) k << q.text(0);
        return k;
    }
    QTemporaryDir files;
};

}  // namespace

TEST(ExtDataFormats, NumberAndDateRules) {
    struct Case {
        const char *text;
        int decimals;
        bool ok;
    } cases[] = {{"12.34", 2, true},  {"12.3", 2, true},  {"12", 2, true},     {" 12 ", 2, true},
                 {"12.345", 2, false}, {"12.", 2, false}, {".5", 2, false},    {"-1", 2, false},
                 {"12a34", 2, false}, {"", 2, false},     {"0.17", 5, true},   {"0.170001", 5, false},
                 {"6.827512", 6, true}, {"1.2.3", 4, false}};
    for (const Case &c : cases) EXPECT_EQ(TCSH_KPSJ::CheckFloatFMT(QString::fromUtf8(c.text), c.decimals), c.ok) << c.text;
    EXPECT_TRUE(TCSH_KPSJ::CheckDateFMT(QStringLiteral("2010-01-05")));
    EXPECT_FALSE(TCSH_KPSJ::CheckDateFMT(QStringLiteral("2010-1-5")));
    EXPECT_FALSE(TCSH_KPSJ::CheckDateFMT(QStringLiteral("2010/01/05")));
    // ROUND(a*b, 2) exactly: 1 x 50.004 is 50.00, 0.005 rounds away from zero, 6.827512 takes part as 6.8275.
    auto m = [](const char *t) { return Money::fromString(QString::fromLatin1(t)); };
    EXPECT_EQ(TCSH_KPSJ::CellRoundProduct(m("1"), m("50.004")), m("50"));
    EXPECT_EQ(TCSH_KPSJ::CellRoundProduct(m("1"), m("0.005")), m("0.01"));
    EXPECT_EQ(TCSH_KPSJ::CellRoundProduct(m("3"), m("0.0033")), m("0.01"));
    EXPECT_EQ(TCSH_KPSJ::CellRoundProduct(m("6.827512").rounded(4), m("100")), m("682.75"));
}

// A product takes part as an amount of four decimals first and is then rounded to the cent, in the
// file's checks and in the edit window's alike: 1.0001 x 49.60 = 49.604960 -> 49.6050 -> 49.61, and
// 0.1 x 0.0496 = 0.00496 -> 0.0050 -> 0.01.
TEST_F(ExtDataTest, ProductsAreTakenAtFourDecimalsThenRoundedToTheCentInTheFileAndTheEditWindow) {
    struct Case {
        const char *rate, *total, *yuan, *quantity, *price, *subtotal;
        const char *fileMessage;  // suffix of the file's row message; empty: accepted
        const char *editMessage;  // the edit window's message; empty: accepted
    } cases[] = {
        {"1.0001", "49.60", "49.61", "1", "49.60", "49.60", "", ""},
        {"1.0001", "49.60", "49.60", "1", "49.60", "49.60", "的外部资料合计金额（换算）不等于合计金额（原始）乘以汇率！",
         "合计金额（换算）不等于合计金额（原始）乘以汇率"},
        {"1", "0.01", "0.01", "0.1", "0.0496", "0.01", "", ""},
        {"1", "0.00", "0.00", "0.1", "0.0496", "0.00", "的模板信息结算项目金额小计不等于结算明细项目合计", "结算项目金额小计不正确"},
        {"1", "0.00", "0.00", "0.1", "0.0494", "0.00", "", ""},
    };
    const QString prefix = QStringLiteral("付款方为\"370211200000123\",\"") + kPayer + QStringLiteral("\"");
    for (const Case &c : cases) {
        const QString label = QStringLiteral("%1 x %2, %3 x %4").arg(c.rate, c.total, c.quantity, c.price);
        const QString row = QStringLiteral("FKFMC=\"%1\" FKFNSRSBH=\"370211200000123\" JSXMJEXJ=\"%2\" DDXMJEXJ=\"0.00\" "
                                           "HJJE_WBXX=\"%3\" HL=\"%4\" HJJE_RMBXX=\"%5\" BZ=\"156\" FKFS=\"02\"")
                                .arg(kPayer, c.subtotal, c.total, c.rate, c.yuan);
        const QString item = QStringLiteral("<JSXMRow JSXM=\"代理服务费\" DW=\"次\" DJ=\"%1\" SL=\"%2\"/>").arg(c.price, c.quantity);
        const QStringList errors = walk(file(QStringLiteral("case.xml"), {{row, item}}));
        if (*c.fileMessage) {
            EXPECT_EQ(errors, QStringList{prefix + QString::fromUtf8(c.fileMessage)}) << label.toStdString();
        } else {
            EXPECT_TRUE(errors.isEmpty()) << label.toStdString() << errors.join('|').toStdString();
        }

        Tfm_CSH_KPSJ_Edit edit(nullptr);
        edit.EditFileCode = QStringLiteral("none");
        EXPECT_TRUE(edit.SetFormInit());
        edit.setCell(edit.tgBB, 0, 3, QStringLiteral("青岛海纳贸易有限公司"));  // keyed: no apostrophe
        edit.setCell(edit.tgBB, 0, 5, QString::fromLatin1(c.subtotal));
        edit.setCell(edit.tgBB, 0, 13, QString::fromLatin1(c.total));
        edit.setCell(edit.tgBB, 0, 14, QString::fromLatin1(c.rate));
        edit.setCell(edit.tgBB, 0, 15, QString::fromLatin1(c.yuan));
        edit.setCell(edit.tgJSXM, 0, 2, QStringLiteral("代理服务费"));
        edit.setCell(edit.tgJSXM, 0, 4, QString::fromLatin1(c.price));
        edit.setCell(edit.tgJSXM, 0, 5, QString::fromLatin1(c.quantity));
        dialogs.clear();
        EXPECT_EQ(edit.CheckData(), !*c.editMessage) << label.toStdString();
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(c.editMessage)) << label.toStdString();
    }
}

TEST_F(ExtDataTest, TheWalkCollectsRowMessagesAndStopsWhereTheFileIsUnusable) {
    const QString prefix = QStringLiteral("付款方为\"370211200000123\",\"") + kPayer + QStringLiteral("\"");
    // A bad date and a currency outside the list go on; the sums are checked after the items.
    QStringList errors = walk(file(QStringLiteral("a.xml"), {{mainRow(QStringLiteral("DLGRQ=\"2010-1-5\" BZ2=\"x\"")), kItems},
                                                           {mainRow().replace("BZ=\"156\"", "BZ=\"999\""), kItems}}));
    EXPECT_EQ(errors, QStringList({prefix + QStringLiteral("的到离港日期格式不合法！"),
                                   prefix + QStringLiteral("的币种不在限定范围内！")}));
    // A blank payer ends the walk with its one message, after what earlier rows collected.
    errors = walk(file(QStringLiteral("b.xml"), {{mainRow(QStringLiteral("DLGRQ=\"2010-1-5\"")), kItems},
                                                 {QStringLiteral("FKFMC=\" \""), kItems},
                                                 {mainRow(QStringLiteral("DLGRQ=\"x\"")), kItems}}));
    EXPECT_EQ(errors, QStringList({prefix + QStringLiteral("的到离港日期格式不合法！"), QStringLiteral("付款方名称不能为空！")}));
    // A tax rate with six decimals ends the walk; sums that do not add up are reported and go on.
    errors = walk(file(QStringLiteral("c.xml"), {{mainRow(QStringLiteral("SL=\"0.170001\"")), kItems}}));
    EXPECT_EQ(errors, QStringList{QStringLiteral("SL（税率）字段格式不正确，应为5位小数！")});
    errors = walk(file(QStringLiteral("d.xml"), {{mainRow().replace("JSXMJEXJ=\"380.50\"", "JSXMJEXJ=\"380.40\""), kItems}}));
    EXPECT_EQ(errors, QStringList({prefix + QStringLiteral("的外部资料合计金额（原始）不等于结算项目金额小计加上代收代付项目金额小计！"),
                                   prefix + QStringLiteral("的模板信息结算项目金额小计不等于结算明细项目合计")}));
    // A file that is no XML, or has no InvoiceInfo, is one line of the error list.
    QFile bad(files.filePath(QStringLiteral("e.xml")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("<KPSJ><InvoiceInfo>");
    bad.close();
    TCSH_KPSJ reader(bad.fileName(), taxpayer(), inv());
    EXPECT_FALSE(reader.LoadFromFile());
    EXPECT_EQ(reader.ErrorList.size(), 1);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 0);
}

TEST_F(ExtDataTest, TheImportWritesEveryRowBoundAndRefusesWrongFiles) {
    // A quote in the payer's name imports; the names match without regard to case; the file's
    // name is read from the path as typed (lower case here).
    const QString path = file(QStringLiteral("t0000001_kpsj_may.xml"), {{mainRow(QStringLiteral("SKHJ=\"\"")), kItems}});
    ASSERT_TRUE(import(path)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("导入成功"));
    qx::db::Query q(inv(), QStringLiteral("select * from CN_INVOICEINFOMODEINFO"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text("CIMI_PAYNAME"), kPayer);
    EXPECT_EQ(Money::fromVariant(q.value("CIMI_TOTAL")), Money::fromString(QStringLiteral("380.5")));
    EXPECT_EQ(Money::fromVariant(q.value("CIMI_TAXTOTAL")), Money{});
    EXPECT_TRUE(q.isNull("CIMI_ARRIVELEAVEDATE"));
    EXPECT_EQ(q.text("CIMI_MEMO"), QStringLiteral("五月代理"));
    EXPECT_EQ(q.text("IFUSED"), QStringLiteral("0"));
    EXPECT_EQ(q.text("ZBTAX_DATE"), QStringLiteral("2012-05-10 10:00:00"));
    EXPECT_EQ(q.text("CIMI_FILECODE"), QStringLiteral("000000000000001"));
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM")), 2);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINF_REPITEM")), 1);

    struct Refusal {
        QString path, message;
    } refusals[] = {
        {QString(), QStringLiteral("请选择您要导入的文件")},
        {files.filePath(QStringLiteral("T0000001_KPSJ_gone.xml")), QStringLiteral("文件路径不存在")},
        {file(QStringLiteral("T0000001_data.xml"), {}), QStringLiteral("文件格式不正确")},
        {file(QStringLiteral("T0000002_KPSJ.xml"), {}), QStringLiteral("不是本企业的外部资料导入文件！")},
    };
    for (const Refusal &r : refusals) {
        EXPECT_FALSE(import(r.path));
        EXPECT_EQ(dialogs.lastMessage(), r.message);
    }
    // A file with faults lists them and writes nothing.
    ModalScript script;
    QString listed;
    script.then([&listed](QWidget *w) {
        auto *page = qobject_cast<Tfm_ErrPage *>(w);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->windowTitle(), QStringLiteral("模板导入错误"));
        listed = page->lbErr->toPlainText();
        page->btnCancel->click();
    });
    EXPECT_FALSE(import(file(QStringLiteral("T0000001_KPSJ_bad.xml"), {{QStringLiteral("FKFMC=\"\""), QString()}})));
    EXPECT_EQ(listed, QStringLiteral("付款方名称不能为空！"));
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 1);
}

// What the reading keeps of a row is what the import writes: every attribute the inserts read,
// GBK text and a remark of 4,096 characters among them, of an attribute named twice (in two cases)
// the first, rows below an element the file wraps them in; an item row below no record and rows
// outside the root's first InvoiceInfo are no rows of the file.
TEST_F(ExtDataTest, EveryValueTheInsertsReadIsWrittenAsTheFileGivesIt) {
    // Values whose sizes the rows tell in one byte and in two: the start address 127 bytes of UTF-8
    // (the longest told in one), the unloading address 128 (the shortest in two), the address 160,
    // the remark 12,288.
    const QString remark = QString(4096, QChar(0x4E2D));
    const struct {
        const char *attribute, *column;
        QString value;
    } texts[] = {
        {"HANGCI", "CIMI_FREIGHTBATCH", QStringLiteral("航次V01")},   {"TDH", "CIMI_BILLNO", QStringLiteral("提单B7")},
        {"QYD", "CIMI_STARTADDRESS", QString(42, QChar(0x9752)) + QLatin1Char('1')},
        {"XHG", "CIMI_UNLOADADDRESS", QString(42, QChar(0x5C9B)) + QStringLiteral("12")},
        {"DDD", "CIMI_TARGETADDRESS", QStringLiteral("首尔")},        {"KHYHMC", "CIMI_PAYBANK", QStringLiteral("工商银行")},
        {"KHYHZH", "CIMI_PAYACCOUNT", QStringLiteral("账号6222")},    {"BZ", "CIMI_MONEYTYPE", QStringLiteral("156")},
        {"FKFS", "CIMI_PAYTYPE", QStringLiteral("02")},               {"FWDZ", "CIMI_HOUSEADDR", QStringLiteral("香港中路8号").repeated(10)},
        {"DLDWMC", "CIMI_REPRTPNAME", QStringLiteral("代理单位")},    {"DKDWSBH", "CIMI_REPRTPCODE", QStringLiteral("代开D1")},
        {"CZDWXZ", "CIMI_REPRTPTYPE", QStringLiteral("性质X")},       {"WSPZBH", "CIMI_TAXID", QStringLiteral("完税W9")},
        {"SKFMC", "CIMI_RECVNAME", QStringLiteral("收款单位")},       {"SKFNSRSBH", "CIMI_RECVCODE", QStringLiteral("收款S3")},
        {"DLGRQ", "CIMI_ARRIVELEAVEDATE", QStringLiteral("2012-05-01")},
    };
    QString attrs = QStringLiteral("fkfmc=\"%1\" FKFMC=\"其他付款方\" FKFNSRSBH=\"370211200000123\" JSXMJEXJ=\"380.50\" "
                                   "DDXMJEXJ=\"20.00\" HJJE_WBXX=\"400.50\" HL=\"1\" HJJE_RMBXX=\"400.50\" "
                                   "REMAKR=\"%2\" REMARK=\"不用\"")
                        .arg(kPayer, remark);
    for (const auto &t : texts) attrs += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(t.attribute), t.value);
    const QString record =
        QStringLiteral("<MainRow ") + attrs +
        QStringLiteral("><Items><JSXMRow JSXM=\"代理服务费\" DW=\"次\" DJ=\"150.00\" SL=\"2\" SFBZ=\"每次150元\" "
                       "SFSJ=\"五月\" JE=\"300.00\"/></Items><JSXMRow JSXM=\"报关服务费\" DW=\"票\" DJ=\"80.50\" SL=\"1\"/>"
                       "<DDXMRow DDXM=\"代垫邮费\" DW=\"件\" DJ=\"20.00\" SL=\"1\"/></MainRow>");
    const QString other = QStringLiteral("<MainRow ") + mainRow() + QStringLiteral(">") + kItems + QStringLiteral("</MainRow>");
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ>") + other +
                        QStringLiteral("<InvoiceInfo><Group>") + record +
                        QStringLiteral("<JSXMRow JSXM=\"不属于记录\" DW=\"次\" DJ=\"1.00\" SL=\"1\"/></Group></InvoiceInfo><InvoiceInfo>") +
                        other + QStringLiteral("</InvoiceInfo></KPSJ>");
    QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_ALL.XML")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(gbk::encode(xml));
    f.close();
    ASSERT_TRUE(import(f.fileName())) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    qx::db::Query q(inv(), QStringLiteral("select * from CN_INVOICEINFOMODEINFO"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text("CIMI_PAYNAME"), kPayer);
    EXPECT_EQ(q.text("CIMI_PAYCODE"), QStringLiteral("370211200000123"));
    EXPECT_EQ(q.text("CIMI_MEMO"), remark);
    for (const auto &t : texts) EXPECT_EQ(q.text(QString::fromLatin1(t.column)), t.value) << t.attribute;
    qx::db::Query items(inv(), QStringLiteral("select * from CN_INVOICEINFOMODEINFO_ITEM order by rowid"));
    items.open();
    ASSERT_EQ(items.rowCount(), 2);
    EXPECT_EQ(items.text("CIMII_FOOTITEM"), QStringLiteral("代理服务费"));
    EXPECT_EQ(items.text("CIMII_UNIT"), QStringLiteral("次"));
    EXPECT_EQ(items.text("CIMII_PAYLIMIT"), QStringLiteral("每次150元"));
    EXPECT_EQ(items.text("CIMII_RECVTIME"), QStringLiteral("五月"));
    EXPECT_EQ(Money::fromVariant(items.value("CIMII_FOOTSUMRMB")), Money::fromString(QStringLiteral("300")));
    items.next();
    EXPECT_EQ(items.text("CIMII_FOOTITEM"), QStringLiteral("报关服务费"));
    qx::db::Query collected(inv(), QStringLiteral("select * from CN_INVOICEINFOMODEINF_REPITEM"));
    collected.open();
    ASSERT_EQ(collected.rowCount(), 1);
    EXPECT_EQ(collected.text("CIMIR_REPITEM"), QStringLiteral("代垫邮费"));
    EXPECT_EQ(collected.text("CIMIR_UNIT"), QStringLiteral("件"));
}

// A well-formed file whose InvoiceInfo holds no record writes nothing, draws no key, reports
// "导入成功" and closes the window.
TEST_F(ExtDataTest, AFileWithoutARecordImportsNothingAndSucceeds) {
    const QVariant counter = scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'"));
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ>";
    const struct {
        const char *what;
        QByteArray body;
    } cases[] = {
        {"an empty InvoiceInfo", "<InvoiceInfo></InvoiceInfo>"},
        {"an InvoiceInfo closed in its tag", "<InvoiceInfo/>"},
        {"comments only", "<InvoiceInfo><!-- " + gbk::encode(QStringLiteral("无记录")) + " --><!-- b --></InvoiceInfo>"},
        {"rows of no kind the import reads", "<InvoiceInfo><Row FKFMC=\"x\"/><JSXMRow JSXM=\"x\"/></InvoiceInfo>"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_NONE.XML")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(head + c.body + "</KPSJ>\n");
        f.close();
        dialogs.clear();
        EXPECT_EQ(importAnswer(f.fileName()), QStringLiteral("1 导入成功"));
        EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 0);
        EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM")), 0);
    }
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'")), counter);
}

TEST_F(ExtDataTest, ListOrderingTicksAndDeletionInOneTransaction) {
    const QString path = file(QStringLiteral("T0000001_KPSJ.xml"), {{mainRow(), kItems}, {mainRow().replace("O'Brien", "Adams"), kItems}});
    ASSERT_TRUE(import(path));
    auto *list = new Tfm_CSH_KPSJ_MGR(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_CSH_KPSJ_MGR> own(list);
    list->cbb_orderfiled->setCurrentIndex(1);  // 付款方名称
    list->cbb_order->setCurrentIndex(1);       // 升序
    list->FormCreate();
    ASSERT_EQ(list->tgBB->rowCount(), 2);
    EXPECT_TRUE(list->tgBB->item(0, 2)->text().startsWith(QStringLiteral("Adams")));
    EXPECT_EQ(list->tickOf(0), QStringLiteral("1"));
    list->btn_selectallClick();
    EXPECT_EQ(list->tickedRows().size(), 2);
    EXPECT_EQ(list->tgJSXM->item(0, 1), nullptr);  // two ticked: no details
    list->btn_clearselectClick();
    EXPECT_TRUE(list->tickedRows().isEmpty());
    list->setTick(1, true);
    EXPECT_EQ(list->tgJSXM->item(1, 1)->text(), QStringLiteral("报关服务费"));
    EXPECT_EQ(list->tgDDXM->item(0, 3)->text(), QStringLiteral("20.0000"));
    // A payer filter with a quote is a bound value.
    list->edt_FKFMC->setText(QStringLiteral("O'Brien"));
    list->btn_QryClick();
    EXPECT_EQ(list->tgBB->rowCount(), 1);
    list->edt_FKFMC->clear();
    list->btn_QryClick();

    // The deletion of two records with their items is one transaction: a failing statement leaves all.
    exec(QStringLiteral("create trigger no_rep_delete before delete on CN_INVOICEINFOMODEINF_REPITEM "
                        "when old.CIMI_FILECODE = '000000000000002' begin select raise(abort, 'refused'); end"));
    list->btn_selectallClick();
    list->btn_DelClick();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("删除失败")));
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 2);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM")), 4);
    exec(QStringLiteral("drop trigger no_rep_delete"));
    list->btn_selectallClick();
    list->btn_DelClick();
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 0);
    // Marking a record that is gone is an error the issue reports, never a silent success.
    EXPECT_THROW(ExtDataStore(inv()).markUsed(QStringLiteral("000000000000001")), qx::db::Error);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINF_REPITEM")), 0);
    EXPECT_EQ(list->tgBB->rowCount(), 0);
}

TEST_F(ExtDataTest, ImportEditBeyondFiveItemsAndIssueOnTemplate001) {
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ_1.xml"), {{mainRow(), kItems}})));

    // Edit: items three to five in the five rows, a sixth in a row added: all six are kept.
    auto *mgr = new Tfm_CSH_KPSJ_MGR(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_CSH_KPSJ_MGR> ownMgr(mgr);
    mgr->FormCreate();
    mgr->setTick(0, true);
    {
        ModalScript script;
        script.then([](QWidget *w) {
            auto *e = qobject_cast<Tfm_CSH_KPSJ_Edit *>(w);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->windowTitle(), QStringLiteral("外部资料修改"));
            ASSERT_EQ(e->tgJSXM->rowCount(), 5);
            e->btn_AddJS->click();
            for (int r = 2; r < 6; ++r) {
                e->setCell(e->tgJSXM, r, 2, QStringLiteral("附加服务%1").arg(r + 1));
                e->setCell(e->tgJSXM, r, 4, QStringLiteral("10"));
                e->setCell(e->tgJSXM, r, 5, QStringLiteral("1"));
            }
            e->setCell(e->tgBB, 0, 5, QStringLiteral("420.50"));
            e->setCell(e->tgBB, 0, 13, QStringLiteral("440.50"));
            e->setCell(e->tgBB, 0, 15, QStringLiteral("440.50"));
            e->btn_Save->click();
        });
        mgr->btn_editClick();
        EXPECT_TRUE(script.done());
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("修改成功！"));
    const QStringList edited = keys();
    ASSERT_EQ(edited.size(), 1);
    EXPECT_NE(edited.first(), QStringLiteral("000000000000001"));
    QStringList items;
    qx::db::Query q(inv(), QStringLiteral("select CIMII_FOOTITEM from CN_INVOICEINFOMODEINFO_ITEM order by rowid"));
    for (q.open(); !q.eof(); q.next()) items << q.text(0);
    EXPECT_EQ(items, QStringList({"代理服务费", "报关服务费", "附加服务3", "附加服务4", "附加服务5", "附加服务6"}));
    EXPECT_EQ(scalar(QStringLiteral("select CIMI_MONEYTYPE || '/' || CIMI_PAYTYPE || '/' || IFUSED from CN_INVOICEINFOMODEINFO"))
                  .toString(),
              QStringLiteral("156/02/0"));

    // Six settlement items do not fit an invoice: the issue says so and opens nothing.
    auto *issue = new Tfm_CSH_KPSJ_ListKJ(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_CSH_KPSJ_ListKJ> ownIssue(issue);
    issue->FormCreate();
    issue->setTick(0, true);
    issue->btn_MKOUTClick();
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("结算项目6条")));

    // A second record from the file is issued on template 001, printed, and leaves the list.
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ_2.xml"), {{mainRow(), kItems}})));
    issue->btn_QryClick();
    ASSERT_EQ(issue->tgBB->rowCount(), 2);
    const QString second = keys().last();
    const int row = issue->keyOf(0) == second ? 0 : 1;
    issue->setTick(row, true);
    ModalScript script;
    script.then([](QWidget *w) {
        auto *f = qobject_cast<Tfm_CSH_KPSJ_MAKEOUT *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), QStringLiteral("外部资料发票开具"));
        EXPECT_FALSE(f->btnSave->isHidden());
        EXPECT_TRUE(f->btn_SaveJs->isHidden());
        EXPECT_EQ(f->Cell_BB->GetCellString(4, 9, 0), kPayer);
        EXPECT_EQ(f->Cell_BB->GetCellString(4, 12, 0), QStringLiteral("报关服务费"));
        EXPECT_EQ(f->Cell_BB->GetCellString(9, 11, 0), QStringLiteral("代垫邮费"));
        QTimer::singleShot(0, f, [f] { f->btnSaveClick(); });
    });
    script.paper(true, QStringLiteral("00000001"));
    issue->btn_MKOUTClick();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.unexpected(), 0);
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select CUL_PAYNAME from CN_UPINVOICEINFO where CUL_STARTNUM='00000001'")).toString(), kPayer);
    EXPECT_EQ(scalar(QStringLiteral("select IFUSED from CN_INVOICEINFOMODEINFO where CIMI_FILECODE=:K"), {{"K", second}}).toString(),
              QStringLiteral("1"));
    ASSERT_EQ(issue->tgBB->rowCount(), 1);
    EXPECT_EQ(issue->keyOf(0), edited.first());
    const QStringList printed = pdfs();
    ASSERT_EQ(printed.size(), 1);
    EXPECT_TRUE(pdfText(printed.first()).contains(QStringLiteral("报关服务费")));
}

// Hostile files: elements nested deeper than 64 levels are refused with a message naming the bound
// and the line (a bound, not a fault of the XML; the walk does not recurse); amounts that would
// wrap around are refused before they are multiplied or summed.
TEST_F(ExtDataTest, DeepNestingAndAmountsOutOfRangeAreRefusedWithAMessage) {
    // The document nested `levels` deep: the root, InvoiceInfo, MainRow (each on a line of its
    // own) and elements below it, on the fourth line.
    auto nested = [](int levels) {
        const int below = levels - 3;
        return "<KPSJ>\n<InvoiceInfo>\n<MainRow FKFMC=\"x\">\n" + QByteArray("<a>").repeated(below) +
               QByteArray("</a>").repeated(below) + "</MainRow></InvoiceInfo></KPSJ>";
    };
    const int levels = 300000;
    const QByteArray deep = nested(levels);
    const struct {
        int levels;
        bool read;
    } depths[] = {{64, true}, {65, false}, {levels, false}};
    for (const auto &d : depths) {
        SCOPED_TRACE(d.levels);
        QFile f(files.filePath(QStringLiteral("deep.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(d.levels == levels ? deep : nested(d.levels));
        f.close();
        TCSH_KPSJ reader(f.fileName(), taxpayer(), inv());
        EXPECT_EQ(reader.LoadFromFile(), d.read);
        EXPECT_EQ(reader.ErrorList, d.read ? QStringList{}
                                           : QStringList{QStringLiteral("外部资料文件第4行的元素嵌套超过64层，不能导入！")});
        // The reader keeps the record rows, not the elements it does not know.
        if (d.read) {
            EXPECT_EQ(reader.Document.size(), 1);
            EXPECT_EQ(reader.Document.below(ExtRows::Info, ExtRows::Kind::Record), std::vector<int>{0});
        } else {
            // Nothing of the refused file is kept: not even the InvoiceInfo it had opened.
            EXPECT_FALSE(reader.Document.hasInfo());
            reader.GetSQLModuel(); // nothing to walk, and no crash
        }
    }

    const QString prefix = QStringLiteral("付款方为\"370211200000123\",\"") + kPayer + QStringLiteral("\"");
    const QString refused = prefix + QStringLiteral("的金额超出允许范围（绝对值不超过1万亿元）！");
    const QString hundred = QStringLiteral("FKFMC=\"%1\" FKFNSRSBH=\"370211200000123\" JSXMJEXJ=\"100.00\" DDXMJEXJ=\"0\" "
                                           "HJJE_WBXX=\"100.00\" HL=\"1\" HJJE_RMBXX=\"100.00\" BZ=\"156\"")
                                .arg(kPayer);
    struct Case {
        const char *name;
        QString attrs, children;
    } cases[] = {
        // 870129437439131.68 x 53 is 4.6e16 yuan: taken in 64 bits it wraps to exactly 100.00.
        {"a product that wraps", hundred, QStringLiteral("<JSXMRow JSXM=\"x\" DJ=\"53\" SL=\"870129437439131.68\"/>")},
        {"a sum that overflows", hundred,
         QStringLiteral("<JSXMRow JSXM=\"x\" DJ=\"1\" SL=\"900000000000.00\"/>").repeated(2)},
        {"a subtotal out of range", QString(hundred).replace("JSXMJEXJ=\"100.00\"", "JSXMJEXJ=\"99999999999999999999.00\""),
         QString()},
        // Each value in range, their product 4.6e16 yuan: taken in 64 bits it wraps to the 120.96 of
        // the subtotal.
        {"a product out of range of a quantity and a price in range",
         QString(hundred).replace("100.00", "120.96"),
         QStringLiteral("<JSXMRow JSXM=\"x\" DJ=\"46116860184.2740\" SL=\"1000000.00\"/>")},
        {"a rate times a total out of range",
         QString(hundred).replace("HL=\"1\"", "HL=\"100000000\"").replace("HJJE_WBXX=\"100.00\"", "HJJE_WBXX=\"100000.00\""),
         QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(walk(file(QStringLiteral("r.xml"), {{c.attrs, c.children}})), QStringList{refused});
    }
    // In range, a large amount is still checked as before.
    EXPECT_EQ(walk(file(QStringLiteral("ok.xml"),
                        {{QString(hundred).replace("100.00", "530000000000.00"),
                          QStringLiteral("<JSXMRow JSXM=\"x\" DJ=\"53\" SL=\"10000000000\"/>")}})),
              QStringList{});
}

// A record's key is drawn only once the whole file passed its checks, all keys in one step; keys
// drawn stay drawn when the inserts then fail.
TEST_F(ExtDataTest, KeysAreDrawnOnlyAfterTheChecksPassedAndAreNotGivenBack) {
    auto counter = [this] {
        return scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'")).toLongLong();
    };
    auto key = [](qint64 v) { return QStringLiteral("%1").arg(v, 15, 10, QLatin1Char('0')); };
    const qint64 first = counter();
    // A good record followed by one the checks refuse: no key is used up.
    ModalScript script;
    script.then([](QWidget *w) { qobject_cast<Tfm_ErrPage *>(w)->btnCancel->click(); });
    EXPECT_FALSE(import(file(QStringLiteral("T0000001_KPSJ_1.xml"), {{mainRow(), kItems}, {QStringLiteral("FKFMC=\"\""), kItems}})));
    EXPECT_EQ(counter(), first);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 0);

    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ_2.xml"), {{mainRow(), kItems}, {mainRow(), kItems}})));
    EXPECT_EQ(keys(), QStringList({key(first), key(first + 1)}));
    EXPECT_EQ(counter(), first + 2);
    // Each record's items carry its own key.
    EXPECT_EQ(scalar(QStringLiteral("select count(0) from CN_INVOICEINFOMODEINFO_ITEM where CIMI_FILECODE=:K"),
                     {{QStringLiteral("K"), key(first + 1)}}).toInt(), 2);

    // Cancelled while the records are checked: nothing is written and no key drawn.
    {
        TCSH_KPSJ reader(file(QStringLiteral("T0000001_KPSJ_4.xml"), {{mainRow(), kItems}, {mainRow(), kItems}}), taxpayer(), inv());
        ASSERT_TRUE(reader.LoadFromFile());
        reader.Progress = [](int done, int) { return done < 1; };
        reader.GetSQLModuel();
        EXPECT_TRUE(reader.Cancelled);
        EXPECT_EQ(counter(), first + 2);
    }

    // The inserts fail: nothing of the file is written, and its key is not drawn again.
    exec(QStringLiteral("create trigger refuse before insert on CN_INVOICEINFOMODEINF_REPITEM "
                        "begin select raise(abort, 'refused'); end"));
    dialogs.clear();
    EXPECT_FALSE(import(file(QStringLiteral("T0000001_KPSJ_3.xml"), {{mainRow(), kItems}})));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导入数据异常！\n原因：数据库操作失败（错误代码 19：constraint failed）")});
    EXPECT_EQ(keys().size(), 2);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM")), 4);
    EXPECT_EQ(counter(), first + 3);
}

// Files beyond the size bound or with bytes that are not GBK are refused with a message; nothing is
// queued and no key is drawn.
TEST_F(ExtDataTest, FilesBeyondTheirSizeOrNotGbkAreRefused) {
    auto raw = [this](const QString &name, const QByteArray &bytes) {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>";
    const QByteArray tail = "</InvoiceInfo></KPSJ>\n";
    const QByteArray good = gbk::encode(QStringLiteral("<MainRow ") + mainRow() + QStringLiteral(">") + kItems +
                                        QStringLiteral("</MainRow>"));
    // A file of `size` bytes: a long comment before the record.
    // bound held: invoice/include/qx/invoice/ExtData.h:MaxFileBytes
    const auto commented = [&](qint64 size) {
        return head + "<!--" + QByteArray(size - head.size() - 7 - good.size() - tail.size(), ' ') + "-->" + good + tail;
    };
    struct Case {
        const char *what;
        QString name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"one byte above 16 MiB", QStringLiteral("BIG.XML"), commented(16 * 1024 * 1024 + 1),
         QStringLiteral("文件“BIG.XML”超过16MB，不能导入！")},
        {"a byte pair that is not GBK", QStringLiteral("PAIR.XML"), head + "\n" + good + "\n<MainRow FKFMC=\"\xD6\x7F\"/>" + tail,
         QStringLiteral("文件“PAIR.XML”第4行含有不是GBK编码的字符，不能导入！")},
    };
    const QVariant before = scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TCSH_KPSJ reader(raw(c.name, c.bytes), taxpayer(), inv());
        if (reader.LoadFromFile()) reader.GetSQLModuel();
        EXPECT_EQ(reader.ErrorList, QStringList{c.message});
        EXPECT_TRUE(reader.SqlList.empty());
    }
    // Within the bounds, and with blanks after the root, a file reads; so does one whose comment,
    // processing instruction and CDATA section each run over many of the pieces it is read in.
    EXPECT_EQ(walk(raw(QStringLiteral("FINE.XML"), head + good + tail + "\n\n")), QStringList{});
    EXPECT_EQ(walk(raw(QStringLiteral("AT.XML"), commented(16 * 1024 * 1024))), QStringList{});
    const QByteArray long300k = QByteArray("- ]>?\n").repeated(50000);
    EXPECT_EQ(walk(raw(QStringLiteral("LONG.XML"), head + "<!--" + QByteArray(long300k).replace("-", "=") + "-->" + good +
                                                       "<?pi " + long300k + "?>" + good + tail + "<!--" +
                                                       QByteArray(long300k).replace("-", "=") + "-->")),
              QStringList{});
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'")), before);
}

// The bounds of records and item rows hold exactly: a file at the bound is read and written, one
// row more is refused by the reading, before anything is checked.
TEST_F(ExtDataTest, RecordAndItemRowBoundsHoldExactly) {
    // A record that passes every check, with no items; an item row that adds nothing.
    const QByteArray record = "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\"/>\n";
    const QByteArray itemRow = "<JSXMRow JSXM=\"x\" DJ=\"0\" SL=\"0\"/>\n";
    auto write = [this](const QString &name, const QByteArray &rows) {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n" + rows + "</InvoiceInfo></KPSJ>\n");
        return f.fileName();
    };
    auto withItems = [&](int n) {
        return "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\">\n" +
               itemRow.repeated(n) + "</MainRow>\n";
    };
    struct Case {
        const char *what;
        QByteArray rows;
        QString refusal;  // empty: read and written
        int records;      // records written
    } cases[] = {
        {"10,000 records", record.repeated(10000), QString(), 10000},
        {"10,001 records", record.repeated(10001), QStringLiteral("外部资料文件的记录超过10000条，不能导入！"), 0},
        {"100,000 item rows", withItems(100000), QString(), 1},
        {"100,001 item rows", withItems(60000) + withItems(40001), QStringLiteral("外部资料文件的明细超过100000条，不能导入！"), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        exec(QStringLiteral("delete from CN_INVOICEINFOMODEINFO"));
        exec(QStringLiteral("delete from CN_INVOICEINFOMODEINFO_ITEM"));
        TCSH_KPSJ reader(write(QStringLiteral("bound.xml"), c.rows), taxpayer(), inv());
        // A file past a bound is refused by the reading.
        EXPECT_EQ(reader.LoadFromFile(), c.refusal.isEmpty());
        if (c.refusal.isEmpty()) reader.GetSQLModuel();
        if (c.refusal.isEmpty()) {
            EXPECT_EQ(reader.ErrorList, QStringList{});
            EXPECT_TRUE(reader.ExeSQL());
        } else {
            EXPECT_EQ(reader.ErrorList, QStringList{c.refusal});
            EXPECT_TRUE(reader.SqlList.empty());
        }
        EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), c.records);
    }
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM")), 0);
}

// A file that is not well-formed XML is refused whole, with the line where the reader found the
// fault, and nothing of it is written; the same file well-formed imports, its entities and
// character references read as XML defines them.
TEST_F(ExtDataTest, MalformedXmlIsRefusedWithItsLineAndNothingWritten) {
    // Line 1 the declaration, line 2 the root, line 3 the record, line 4 the end of the root,
    // line 5 whatever follows it.
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n";
    const QByteArray tail = "\n</InvoiceInfo></KPSJ>";
    auto row = [](const QString &extra, const QString &inside = {}) {
        return gbk::encode(QStringLiteral("<MainRow ") + mainRow(extra) + QStringLiteral(">") + inside + kItems +
                           QStringLiteral("</MainRow>"));
    };
    const QByteArray good = row({});
    struct Case {
        const char *what;
        QByteArray bytes;
        int line;
    } cases[] = {
        {"text after the root ending in >", head + good + tail + "\nabc>", 5},
        {"text after the root, then a comment", head + good + tail + "\nabc<!-- x -->", 5},
        {"text after the root, then a processing instruction", head + good + tail + "\nabc<?pi x?>", 5},
        {"a declaration after the root", head + good + tail + "\n<?xml version=\"1.0\"?>", 5},
        {"a second root", head + good + tail + "\n<KPSJ/>", 5},
        {"a raw & in an attribute", head + row(QStringLiteral("TDH=\"A&B\"")) + tail, 3},
        {"a raw & in text", head + row({}, QStringLiteral("A & B")) + tail, 3},
        {"a < in an attribute", head + row(QStringLiteral("TDH=\"a<b\"")) + tail, 3},
        {"an undefined entity", head + row(QStringLiteral("TDH=\"&nbsp;\"")) + tail, 3},
        {"a duplicate attribute", head + row(QStringLiteral("TDH=\"1\" TDH=\"2\"")) + tail, 3},
        {"-- in a comment", head + "<!-- a -- b -->" + good + tail, 3},
        {"]]> in text", head + row({}, QStringLiteral("a ]]> b")) + tail, 3},
        {"a reference to character 0 in the payer's name", head + QByteArray(good).replace("O'Brien", "O'Brien&#0;") + tail, 3},
        {"a reference to character 1", head + row(QStringLiteral("TDH=\"&#x1;\"")) + tail, 3},
        {"text before the declaration", "x" + head + good + tail, 1},
        {"text before the root", "<?xml version=\"1.0\" encoding=\"GBK\"?>\nabc<KPSJ><InvoiceInfo>\n" + good + tail, 2},
        // A document type declaration anywhere, and any entity it would declare: none is expanded.
        {"an external entity", "<?xml version=\"1.0\"?>\n<!DOCTYPE KPSJ [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>\n" +
                                   QByteArray("<KPSJ><InvoiceInfo>") + row(QStringLiteral("TDH=\"&e;\"")) + tail, 2},
        {"an entity declared in the prolog", "<?xml version=\"1.0\"?>\n<!DOCTYPE KPSJ [<!ENTITY e \"x\">]>\n" +
                                                 QByteArray("<KPSJ><InvoiceInfo>") + row(QStringLiteral("TDH=\"&e;\"")) + tail, 2},
        {"a declaration without entities", "<?xml version=\"1.0\"?>\n<!DOCTYPE KPSJ>\n<KPSJ><InvoiceInfo>" + good + tail, 2},
        {"a second declaration in the prolog",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE KPSJ>\n<!DOCTYPE KPSJ [<!ENTITY e \"x\">]>\n<KPSJ><InvoiceInfo>" +
             row(QStringLiteral("TDH=\"&e;\"")) + tail, 2},
        {"a declaration over three lines", "<?xml version=\"1.0\"?>\n\n<!DOCTYPE KPSJ [\n<!ENTITY e \"x\">\n]>\n<KPSJ><InvoiceInfo>" +
                                                good + tail, 3},
        {"an entity declared inside the root into the payer's name",
         head + gbk::encode(QStringLiteral("<!DOCTYPE KPSJ [<!ENTITY e \"注入贸易\">]>")) +
             QByteArray(good).replace("O'Brien", "&e;") + tail, 3},
        {"a declaration inside a record", head + row({}, QStringLiteral("<!DOCTYPE MainRow>")) + tail, 3},
        {"a declaration after the root", head + good + tail + "\n<!DOCTYPE KPSJ [<!ENTITY e \"x\">]>", 5},
        {"an undeclared entity in text", head + row({}, QStringLiteral("&e;")) + tail, 3},
        {"a declaration cut short", head + good + "<!" + tail, 3},
        {"an element not closed", head + QByteArray(good).replace("</MainRow>", "") + tail, 4},
        {"blanks before the declaration, then a fault", "\n \n" + head + row(QStringLiteral("TDH=\"A&B\"")) + tail, 5},
    };
    const QVariant counter = scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_BAD.XML")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        QString listed;
        ModalScript script;
        script.then([&listed](QWidget *w) {
            auto *page = qobject_cast<Tfm_ErrPage *>(w);
            ASSERT_NE(page, nullptr);
            listed = page->lbErr->toPlainText();
            page->btnCancel->click();
        });
        EXPECT_FALSE(import(f.fileName()));
        EXPECT_EQ(listed, QStringLiteral("外部资料文件不是正确的XML文件：第%1行").arg(c.line));
    }
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 0);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'")), counter);

    // Well-formed, after blank lines: an escaped "&", a character reference, a CDATA section, a comment and a
    // processing instruction after the root; the GBK names read as written.
    const QByteArray fine = "\r\n  " + head + QByteArray(good).replace("O'Brien", "O&apos;Brien&amp;&#x4E2D;") +
                            "<![CDATA[a ]] b]]>" + tail + gbk::encode(QStringLiteral("\n<!-- 结束 -->\n<?done?>\n"));
    QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_FINE.XML")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(fine);
    f.close();
    ASSERT_TRUE(import(f.fileName())) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select CIMI_PAYNAME from CN_INVOICEINFOMODEINFO")).toString(),
              QString(kPayer).replace(QStringLiteral("O'Brien"), QStringLiteral("O'Brien&中")));
    EXPECT_EQ(scalar(QStringLiteral("select CIMII_FOOTITEM from CN_INVOICEINFOMODEINFO_ITEM order by rowid limit 1")).toString(),
              QStringLiteral("代理服务费"));
}

// A file far beyond the size bound is refused before it is read: by the import window, by the
// reader and by the bounded copy, each in a few MiB (reading the file would take its 200 MiB).
// A copy without a bound streams: its memory does not grow with the file.
TEST_F(ExtDataTest, A200MiBFileIsRefusedBeforeItIsRead) {
    auto sparse = [this](const QString &name, qint64 size) {
        QFile f(files.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        EXPECT_TRUE(f.resize(size));  // sparse: no disk taken
        return f.fileName();
    };
    const QString big = sparse(QStringLiteral("T0000001_KPSJ_BIG.XML"), 200LL * 1024 * 1024);
    const QString tooLarge = QStringLiteral("文件“T0000001_KPSJ_BIG.XML”超过16MB，不能导入！");
    const QString target = files.filePath(QStringLiteral("copy.xml"));
    auto copied = [&target](int result) {
        return QStringLiteral("%1 %2").arg(result).arg(QFileInfo(target).exists() ? QFileInfo(target).size() : -1);
    };
    const QString medium = sparse(QStringLiteral("medium.xml"), 48LL * 1024 * 1024);
    struct Case {
        const char *what;
        std::function<QString()> work;
        QString answer;
    } cases[] = {
        {"the import window", [&] { return QStringLiteral("%1 %2").arg(import(big)).arg(dialogs.lastMessage()); },
         QStringLiteral("0 ") + tooLarge},
        {"the reader",
         [&] {
             TCSH_KPSJ reader(big, taxpayer(), inv());
             return QStringLiteral("%1 %2").arg(reader.LoadFromFile()).arg(reader.ErrorList.join(QLatin1Char('|')));
         },
         QStringLiteral("0 ") + tooLarge},
        {"the bounded copy", [&] { return copied(common::TInvoiceCommonClass::PCopyFile(big, target, TCSH_KPSJ::MaxFileBytes)); },
         QStringLiteral("0 -1")},
        {"a copy without a bound", [&] { return copied(common::TInvoiceCommonClass::PCopyFile(medium, target)); },
         QStringLiteral("1 %1").arg(48LL * 1024 * 1024)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qx::testing::ChildRun run = qx::testing::runInChild(c.work);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.answer, c.answer);
        EXPECT_GE(run.memoryGrowthKiB, 0);
        EXPECT_LT(run.memoryGrowthKiB, 32 * 1024);
    }
}

// A document type declaration is refused where it stands, before an entity it declares is
// expanded: a file of 38 KB whose entity of 4,000 characters is named 10,000 times in the payer's
// name (40 million characters once expanded) costs next to nothing, and nothing of it is written.
TEST_F(ExtDataTest, AnEntityThatWouldGrowIsNeverExpanded) {
    QByteArray bytes = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<!DOCTYPE KPSJ [<!ENTITY e \"" + QByteArray(4000, 'x') +
                       "\">]>\n<KPSJ><InvoiceInfo>\n" +
                       gbk::encode(QStringLiteral("<MainRow ") + mainRow() + QStringLiteral(">") + kItems +
                                   QStringLiteral("</MainRow>"))
                           .replace(gbk::encode(kPayer), QByteArray("&e;").repeated(10000)) +
                       "\n</InvoiceInfo></KPSJ>\n";
    QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_ENTITY.XML")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const QVariant counter = scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'"));
    const qx::testing::ChildRun run = qx::testing::runInChild([&] { return importAnswer(f.fileName()); });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.answer, QStringLiteral("0 外部资料文件不是正确的XML文件：第2行"));
    EXPECT_GE(run.memoryGrowthKiB, 0);
    EXPECT_LT(run.memoryGrowthKiB, 32 * 1024);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CIMI_FILECODE'")), counter);
}

// An element with far more attributes than any row has is refused before the XML reader looks at
// them (its check for a repeated attribute takes time with the square of their number): one of
// 100,000 as soon as the reading meets it; a row of 256 attributes is read, one of 257 is refused.
TEST_F(ExtDataTest, AnElementWithFarTooManyAttributesIsRefusedAtOnce) {
    auto file = [this](int attributes) {
        QByteArray row = "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\"";
        for (int i = 6; i < attributes; ++i) row += " X" + QByteArray::number(i) + "=''";
        QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_%1.XML").arg(attributes)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n" + row + "/>\n</InvoiceInfo></KPSJ>\n");
        return f.fileName();
    };
    const QString refused = QStringLiteral("外部资料文件第3行的元素属性超过256个，不能导入！");
    EXPECT_EQ(walk(file(256)), QStringList{});
    TCSH_KPSJ reader(file(257), taxpayer(), inv());
    EXPECT_FALSE(reader.LoadFromFile());
    EXPECT_EQ(reader.ErrorList, QStringList{refused});
    // 100,000 attributes (1.2 MB): refused within the first piece of 64 KiB, the rest unread.
    TCSH_KPSJ many(file(100000), taxpayer(), inv());
    const qint64 before = importWork().pieces;
    EXPECT_FALSE(many.LoadFromFile());
    EXPECT_EQ(many.ErrorList, QStringList{refused});
    EXPECT_LE(importWork().pieces - before, 2);
}

namespace {
// The turns of the window's event loop while it is watched, and the most work the import did
// between two of them: pieces of the file copied or read, rows checked or written.
class LoopTurns {
public:
    LoopTurns() : last_(importWork()) {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { turn(); });
        timer_.start();
    }
    // "<most pieces> <most rows>" between two turns, up to now.
    QString longestStretch() {
        turn();
        return QStringLiteral("%1 %2").arg(pieces_).arg(rows_);
    }

private:
    void turn() {
        const ImportWork now = importWork();
        pieces_ = std::max(pieces_, now.pieces + now.copied - last_.pieces - last_.copied);
        rows_ = std::max(rows_, now.rows - last_.rows);
        last_ = now;
    }
    QTimer timer_;
    ImportWork last_;
    qint64 pieces_ = 0, rows_ = 0;
};

constexpr qint64 kPiece = 64 * 1024;  // the reading's piece
}  // namespace

// A file past a bound is refused as the reading passes the bound, and a long comment,
// instruction or CDATA section is read a piece at a time: each within 64 MB beyond its size, and
// the window answers all along, from the click to the result: its loop turns between any two
// pieces of the file copied or read, and at least every 256 rows checked or written. (How long
// the refusals and the stretches take is the benchmark's to measure.)
TEST_F(ExtDataTest, ABoundStopsTheReadWhereItIsPassedAndTheWindowTurnsBetweenPieces) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n";
    const QByteArray tail = "</InvoiceInfo></KPSJ>\n";
    const qint64 bound = TCSH_KPSJ::MaxFileBytes - head.size() - tail.size() - 64;
    const QByteArray record = "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\"/>\n";
    const QByteArray itemRow = "<JSXMRow JSXM=\"x\" DJ=\"0\" SL=\"0\"/>\n";
    const QByteArray open = "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\">\n";
    const QByteArray good =
        gbk::encode(QStringLiteral("<MainRow ") + mainRow() + QStringLiteral(">") + kItems + QStringLiteral("</MainRow>\n"));
    const qint64 fiveMiB = 5 * 1024 * 1024;
    // The files are written a run at a time, each run a piece repeated, so that the test builds no
    // copy of a file in memory, only a piece of a mebibyte at the most.
    struct Run {
        QByteArray piece;
        qint64 times = 1;
    };
    struct Case {
        const char *what;
        std::vector<Run> rows;
        QString answer;
        qint64 refusedBy;  // the refusal's place in the file (bytes), or -1: read to its end
        int records;       // records written
        std::vector<Run> afterRoot = {};
    } cases[] = {
        {"16 MiB past the record bound", {{record, bound / record.size()}},
         QStringLiteral("0 外部资料文件的记录超过10000条，不能导入！"), head.size() + 10001 * record.size(), 0},
        {"16 MiB past the item bound",
         {{open}, {itemRow, (bound - 2 * open.size()) / itemRow.size()}, {"</MainRow>\n"}},
         QStringLiteral("0 外部资料文件的明细超过100000条，不能导入！"), head.size() + open.size() + 100001 * itemRow.size(), 0},
        {"10,000 good records", {{good, 10000}}, QStringLiteral("1 导入成功"), -1, 10000},
        {"a record among a long comment, instruction and CDATA section",
         {{"<!--"}, {"a-b\r\n", fiveMiB / 5}, {"-->"}, {good}, {"<?pi "}, {"?a\r\n", fiveMiB / 4}, {"?>"},
          {"<![CDATA["}, {"]a]\n", fiveMiB / 4}, {"]]>"}},
         QStringLiteral("1 导入成功"), -1, 1},
        {"a record, then 15 MiB of comments after the root", {{good}}, QStringLiteral("1 导入成功"), -1, 1,
         {{"<!--" + QByteArray(1024 * 1024 - 7, 'c') + "-->\n", 15}}},
        {"a comment of 15 MiB never closed", {{"\n\n<!--"}, {"c", 3 * fiveMiB}},
         QStringLiteral("0 外部资料文件不是正确的XML文件：第5行"), -1, 0},
        {"a value of 15 MiB", {{"<MainRow FKFMC=\""}, {"v", 3 * fiveMiB}, {"\"/>"}},
         QStringLiteral("0 外部资料文件第3行的值超过4096个字符，不能导入！"), head.size() + 16 + 4097, 0},
        {"a comment of 15 MiB and no record", {{"<!--"}, {"c", 3 * fiveMiB}, {"-->"}},
         QStringLiteral("1 导入成功"), -1, 0},
    };
    const auto write = [](QFile &f, const std::vector<Run> &runs) {
        for (const Run &r : runs) {
            const qint64 each = std::min(r.times, std::max<qint64>(1, 1024 * 1024 / r.piece.size()));
            const QByteArray chunk = r.piece.repeated(each);
            qint64 left = r.times;
            for (; left >= each; left -= each) f.write(chunk);
            f.write(r.piece.repeated(left));
        }
    };
    int written = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_BOUND.XML")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(head);
        write(f, c.rows);
        f.write(tail);
        write(f, c.afterRoot);
        f.close();
        const qint64 size = f.size();
        ASSERT_LE(size, TCSH_KPSJ::MaxFileBytes);
        const qx::testing::ChildRun run = qx::testing::runInChild([&] {
            std::optional<LoopTurns> turns;
            const ImportWork before = importWork();
            const QString answer = importAnswer(f.fileName(), [&turns] { turns.emplace(); });
            return answer + QStringLiteral("|%1|%2 %3").arg(turns->longestStretch()).arg(importWork().pieces - before.pieces)
                                .arg(importWork().rows - before.rows);
        });
        ASSERT_TRUE(run.ended);
        const QStringList answer = run.answer.split(QLatin1Char('|'));
        ASSERT_EQ(answer.size(), 3) << run.answer.toStdString();
        EXPECT_EQ(answer[0], c.answer);
        const QStringList stretch = answer[1].split(QLatin1Char(' '));
        EXPECT_LE(stretch[0].toLongLong(), 1) << "pieces copied or read without a turn of the window's loop";
        EXPECT_LE(stretch[1].toLongLong(), 256) << "rows checked or written without a turn of the window's loop";
        const QStringList work = answer[2].split(QLatin1Char(' '));
        if (c.refusedBy >= 0) {
            // Refused as the reading passed the bound: at most the piece that holds it and the next.
            EXPECT_LE(work[0].toLongLong(), c.refusedBy / kPiece + 2) << "pieces read";
            EXPECT_EQ(work[1].toLongLong(), 0) << "rows walked";
        } else {
            // Read once: each piece, and the empty read that finds the end.
            EXPECT_LE(work[0].toLongLong(), (size + kPiece - 1) / kPiece + 1) << "pieces read";
        }
        // Read whole, a refused file would take far more than this, and a good file whose
        // document and statements were copied again would too, as would a comment held whole.
        EXPECT_GE(run.memoryGrowthKiB, 0);
        EXPECT_LT(run.memoryGrowthKiB * 1024, size + 64LL * 1024 * 1024) << run.memoryGrowthKiB << " KiB";
        written += c.records;
        EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), written);
    }
}

// A start tag refused for a value too long is said by its first fault, on its line: a reference XML
// does not read (a name that is almost one of its five entities, a character just outside the
// ranges XML allows) is that fault; each of the five entities and a reference to a character at
// the edge of a range is no fault, so the value without quotes after it is the one said.
TEST_F(ExtDataTest, AReferenceBeforeAValueTooLongIsAFaultOnlyWhereXmlReadsNone) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n";  // lines 1 and 2
    const QString notXml = QStringLiteral("外部资料文件不是正确的XML文件：第3行");
    const struct {
        const char *reference;
        bool read;
    } cases[] = {
        {"&quot;", true},    {"&apos;", true},     {"&amp;", true},      {"&lt;", true},       {"&gt;", true},
        {"&quo;", false},    {"&quott;", false},   {"&apo;", false},     {"&aposs;", false},   {"&;", false},
        {"&#9;", true},      {"&#xA;", true},      {"&#13;", true},      {"&#x8;", false},     {"&#xB;", false},
        {"&#x1F;", false},   {"&#x20;", true},     {"&#32;", true},      {"&#xD7FF;", true},   {"&#xD800;", false},
        {"&#xDFFF;", false}, {"&#xE000;", true},   {"&#xFFFD;", true},   {"&#xFFFE;", false},  {"&#x10000;", true},
        {"&#x10FFFF;", true}, {"&#x110000;", false}, {"&#x;", false},    {"&#xG;", false},     {"&#1a;", false},
    };
    QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_R.XML")));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reference);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray after = c.read ? "' B=x C='" : "";
        f.write(head + "<MainRow FKFMC='" + c.reference + after + QByteArray(5000, 'v') + "'/>\n</InvoiceInfo></KPSJ>\n");
        f.close();
        TCSH_KPSJ reader(f.fileName(), taxpayer(), inv());
        EXPECT_FALSE(reader.LoadFromFile());
        EXPECT_EQ(reader.ErrorList, QStringList{notXml});
    }
}

// What the reading answers does not depend on where the file's pieces of 64 KiB fall: a GBK
// character, a comment's opening, a line end (CR LF or CR alone) or a start tag cut by the end of
// a piece reads as it does whole, and a fault is named on the same line (counting CR line ends as
// XML does) with the first fault in the file winning. The bounds hold exactly: a zero byte ends
// the text, a file of exactly 16 MiB is read, one that grows past 16 MiB while it is read (a pipe)
// is refused for its size.
TEST_F(ExtDataTest, TheReadingDoesNotDependOnWhereThePiecesFall) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n";  // lines 1 and 2
    const QByteArray record = "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\"/>\n";
    const QByteArray tail = "</InvoiceInfo></KPSJ>\n";
    auto answer = [this](const QByteArray &bytes) {
        QFile f(files.filePath(QStringLiteral("T0000001_KPSJ_P.XML")));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        TCSH_KPSJ reader(f.fileName(), taxpayer(), inv());
        if (reader.LoadFromFile()) reader.GetSQLModuel();
        return reader.ErrorList.join(QLatin1Char('|'));
    };
    // On line 3 a comment fills the file up to byte `at`, where `what` begins; a record follows.
    auto placed = [&](qint64 at, const QByteArray &what) {
        return head + "<!--" + QByteArray(at - head.size() - 7, 'f') + "-->" + what + record + tail;
    };
    QByteArray manyAttributes;
    for (int i = 0; i < 300; ++i) manyAttributes += " X" + QByteArray::number(i) + "=''";
    const QString notXml = QStringLiteral("外部资料文件不是正确的XML文件：");
    const struct {
        const char *what;
        QByteArray bytes;
        QString answer;
    } cases[] = {
        {"GBK characters", gbk::encode(QStringLiteral("中文")), QString()},
        {"a comment of euro signs filling a piece", "<!--" + QByteArray(kPiece + 100, '\x80') + "-->", QString()},
        {"a comment", "<!-- - -->", QString()},
        {"a CDATA section", "<![CDATA[ ] ]]>", QString()},
        {"a processing instruction", "<?pi ? ?>", QString()},
        {"CR LF line ends", "\r\n\r\n", QString()},
        {"a document type declaration", "<!DOCTYPE KPSJ>", notXml + QStringLiteral("第3行")},
        {"a declaration after five CR line ends", "\r\r\r\r\r<!DOCTYPE KPSJ>", notXml + QStringLiteral("第8行")},
        {"a declaration after five CR LF line ends", "\r\n\r\n\r\n\r\n\r\n<!DOCTYPE KPSJ>", notXml + QStringLiteral("第8行")},
        {"an XML fault after five CR line ends", "\r\r\r\r\r<a & b/>", notXml + QStringLiteral("第8行")},
        {"bytes not GBK after five CR line ends", "\r\r\r\r\r\xD6\x7F",
         QStringLiteral("文件“T0000001_KPSJ_P.XML”第8行含有不是GBK编码的字符，不能导入！")},
        {"a repeated attribute before 300 more", "<MainRow A='1' A='2'" + manyAttributes + "/>", notXml + QStringLiteral("第3行")},
        {"300 attributes before a repeated one", "<MainRow" + manyAttributes + " A='1' A='2'/>",
         QStringLiteral("外部资料文件第3行的元素属性超过256个，不能导入！")},
        // The line named is the element's, where its name is, not that of the attribute past the bound.
        {"300 attributes after two line ends", "<MainRow\r\n\n" + manyAttributes + "/>",
         QStringLiteral("外部资料文件第3行的元素属性超过256个，不能导入！")},
        {"a value too long", "<MainRow FKFMC='" + QByteArray(5000, 'v') + "'/>",
         QStringLiteral("外部资料文件第3行的值超过4096个字符，不能导入！")},
        // A fault of a start tag before a bound the tag passes is the one said.
        {"a value without quotes before a value too long", "<X A=x B='" + QByteArray(5000, 'v') + "'/>",
         notXml + QStringLiteral("第3行")},
        {"text after a value before a value too long", "<X A='1'x B='" + QByteArray(5000, 'v') + "'/>",
         notXml + QStringLiteral("第3行")},
        {"a name without = before a value too long", "<X A='1' B C='" + QByteArray(5000, 'v') + "'/>",
         notXml + QStringLiteral("第3行")},
        {"a < in a value too long", "<X A='1<" + QByteArray(5000, 'v') + "'/>", notXml + QStringLiteral("第3行")},
        {"an unknown reference in a value too long", "<X A='&nbsp;" + QByteArray(5000, 'v') + "'/>",
         notXml + QStringLiteral("第3行")},
        {"a reference to character 0 in a value too long", "<X A='&#0;" + QByteArray(5000, 'v') + "'/>",
         notXml + QStringLiteral("第3行")},
        {"a value without quotes before 300 attributes", "<X A=x" + manyAttributes + "/>", notXml + QStringLiteral("第3行")},
        {"a value too long after a line end and a good reference",
         "<X\nA='&#x4E2D;&amp;1'\nB='" + QByteArray(5000, 'v') + "'/>",
         QStringLiteral("外部资料文件第5行的值超过4096个字符，不能导入！")},
        // The value's bound counts the characters it holds: a reference is one, so is a GBK
        // character and a CR LF; 4,096 pass, 4,097 do not.
        {"a value of 4,096 characters", "<X A='" + QByteArray(4096, 'v') + "'/>", QString()},
        {"a value of 4,097 characters", "<X A='" + QByteArray(4097, 'v') + "'/>",
         QStringLiteral("外部资料文件第3行的值超过4096个字符，不能导入！")},
        {"a value of 4,096 references", "<X A='" + QByteArray("&amp;").repeated(4096) + "'/>", QString()},
        {"a value of 4,097 references", "<X A='" + QByteArray("&#x4E2D;").repeated(4097) + "'/>",
         QStringLiteral("外部资料文件第3行的值超过4096个字符，不能导入！")},
        {"a value of 4,096 GBK characters", "<X A='" + gbk::encode(QString(4096, QChar(0x4E2D))) + "'/>", QString()},
        {"a value of 4,096 CR LF", "<X A='" + QByteArray("\r\n").repeated(4096) + "'/>", QString()},
        {"a value of 4,097 CR alone", "<X A='" + QByteArray("\r").repeated(4097) + "'/>",
         QStringLiteral("外部资料文件第3行的值超过4096个字符，不能导入！")},
        // An instruction's name is bounded as a value is.
        {"an instruction's name of 4,096 characters", "<?" + QByteArray(4096, 'n') + " x?>", QString()},
        {"an instruction's name of 4,097 characters", "<?" + QByteArray(4097, 'n') + " x?>",
         QStringLiteral("外部资料文件第3行的值超过4096个字符，不能导入！")},
    };
    for (const auto &c : cases) {
        // The construct whole in the second piece, and cut by the end of the first after each of
        // its first bytes and after its first thirty.
        for (const qint64 at : {kPiece + 100, kPiece - 1, kPiece - 2, kPiece - 3, kPiece - 4, kPiece - 30}) {
            SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(at));
            EXPECT_EQ(answer(placed(at, c.bytes)), c.answer);
        }
    }
    // Blank lines before the declaration count for a declaration's line as for any other fault.
    EXPECT_EQ(answer("\n\r\n\r" + head + "<!DOCTYPE KPSJ>" + record + tail), notXml + QStringLiteral("第6行"));
    EXPECT_EQ(answer("\n\r\n\r" + head + "<a & b/>" + record + tail), notXml + QStringLiteral("第6行"));
    // A zero byte ends the text: what follows it is not read, in its piece or in the next.
    EXPECT_EQ(answer(head + record + tail + QByteArray(1, '\0') + "<<\xD6\x7F"), QString());
    EXPECT_EQ(answer(head + record + tail + QByteArray(1, '\0') + QByteArray(kPiece, ' ') + "<<\xD6\x7F"), QString());
    EXPECT_EQ(answer(head + record + QByteArray(1, '\0') + tail), notXml + QStringLiteral("第4行"));
    // A construct the file ends in is named on the line where it begins, an end tag too; an
    // element left open at the line after the last, whichever line end closes the last line.
    const struct {
        const char *what;
        QByteArray end;
        int line;
    } ends[] = {
        {"a comment", "<!--\n\n", 4},
        {"a CDATA section", "<![CDATA[\r\n\r\n", 4},
        {"an instruction", "<?pi\n\n", 4},
        {"a start tag", "<X\nA='1'\n", 4},
        {"a value", "<X A='\n\n", 4},
        {"an end tag", "</InvoiceInfo\n\n", 4},
        {"the document after a LF", "</InvoiceInfo>\n", 5},
        {"the document after a CR LF", "</InvoiceInfo>\r\n", 5},
        {"the document after a CR", "</InvoiceInfo>\r", 5},
    };
    for (const auto &e : ends) {
        SCOPED_TRACE(e.what);
        EXPECT_EQ(answer(head + record + e.end), notXml + QStringLiteral("第%1行").arg(e.line));
        // Far into the file, the construct's start in one piece and its end in the next.
        EXPECT_EQ(answer(head + record + "<!--" + QByteArray(kPiece, 'f') + "-->" + e.end),
                  notXml + QStringLiteral("第%1行").arg(e.line));
    }
    // A file of exactly 16 MiB is read, one byte more is refused.
    const qint64 mib16 = 16 * 1024 * 1024;
    const QByteArray full = head + record + tail + QByteArray(mib16 - head.size() - record.size() - tail.size(), ' ');
    ASSERT_EQ(full.size(), mib16);
    EXPECT_EQ(answer(full), QString());
    EXPECT_EQ(answer(full + " "), QStringLiteral("文件“T0000001_KPSJ_P.XML”超过16MB，不能导入！"));

    // A pipe that gives more than 16 MiB: refused for its size as the reading passes it.
    const QString pipe = files.filePath(QStringLiteral("T0000001_KPSJ_PIPE.XML"));
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct sigaction ignore {}, before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &before);
    std::thread writer([&] {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY);
        if (fd < 0) return;
        QByteArray bytes = head + "<!--" + QByteArray(17 * 1024 * 1024, 'p') + "-->" + record + tail;
        for (qint64 done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
            if (n <= 0) break;  // the reader stopped reading
            done += n;
        }
        ::close(fd);
    });
    TCSH_KPSJ reader(pipe, taxpayer(), inv());
    EXPECT_FALSE(reader.LoadFromFile());
    writer.join();
    sigaction(SIGPIPE, &before, nullptr);
    EXPECT_EQ(reader.ErrorList, QStringList{QStringLiteral("文件“T0000001_KPSJ_PIPE.XML”超过16MB，不能导入！")});
}

// Wherever the pieces fall, the reading answers what it answers on the whole file: each sequence
// it refuses (or must not refuse), in the text of the rows, is read with the file cut into pieces
// of 1, 2, 3, 5, 8, 13 and 32 bytes, at every place against them (so a cut falls just before it,
// after each of its bytes and just after it), and the answer is the one the file gives read in
// one piece. At the reading's own size, "]]>" is refused with its "]" at each of the last four
// bytes of the first piece.
TEST_F(ExtDataTest, EverySequenceIsJudgedAsInTheWholeFileWhereverThePiecesFall) {
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>\n";  // lines 1 and 2
    const QByteArray record = "<MainRow FKFMC=\"x\" JSXMJEXJ=\"0\" DDXMJEXJ=\"0\" HJJE_WBXX=\"0\" HL=\"1\" HJJE_RMBXX=\"0\"/>\n";
    const QByteArray tail = "</InvoiceInfo></KPSJ>\n";
    const QString path = files.filePath(QStringLiteral("T0000001_KPSJ_CUT.XML"));
    auto answer = [&](const QByteArray &bytes, qint64 pieceBytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        TCSH_KPSJ reader(path, taxpayer(), inv());
        reader.pieceBytes = pieceBytes;
        if (reader.LoadFromFile()) reader.GetSQLModuel();
        return reader.ErrorList.join(QLatin1Char('|'));
    };
    const QString line3 = QStringLiteral("外部资料文件不是正确的XML文件：第3行");
    const QString line4 = QStringLiteral("外部资料文件不是正确的XML文件：第4行");
    QByteArray manyAttributes;
    for (int i = 0; i < 300; ++i) manyAttributes += " X" + QByteArray::number(i) + "=''";
    const struct {
        const char *what;
        QByteArray bytes;  // on line 3, among the rows
        QString answer;
    } cases[] = {
        {"]]> in text", "a ]]> b", line3},
        {"]]]> in text", "a ]]]> b", line3},
        {"]]> right after an element", "<X/>]]>", line3},
        {"]] > in text", "a ]] > b", QString()},
        {"]] then a tag", "a ]]<X/>", QString()},
        {"] ]> in text", "a ] ]> b", QString()},
        {"a raw & in text", "a & b", line3},
        {"an undefined entity in text", "a &nbsp; b", line3},
        {"a reference to character 0 in text", "a &#0; b", line3},
        {"a reference to a GBK character in text", "a &#x4E2D; b", QString()},
        {"a document type declaration", "<!DOCTYPE KPSJ>", line3},
        {"-- in a comment", "<!-- a -- b -->", line3},
        {"--- closing a comment", "<!-- a --->", line3},
        {"a comment", "<!-- a - b -->", QString()},
        {"a CDATA section", "<![CDATA[a ]] b]]>", QString()},
        {"a declaration among the rows", "<?xml version=\"1.0\"?>", line3},
        {"a processing instruction", "<?pi a ? b?>", QString()},
        {"an end tag of another element", "<X></Y>", line3},
        {"a repeated attribute", "<X A='1' A='2'/>", line3},
        {"a < in a value", "<X A='a<b'/>", line3},
        {"bytes not GBK", "a \xD6\x7F b", QStringLiteral("文件“T0000001_KPSJ_CUT.XML”第3行含有不是GBK编码的字符，不能导入！")},
        {"GBK characters", gbk::encode(QStringLiteral("中文")), QString()},
        {"a CR LF, then a raw &", "a\r\n& b", line4},
        {"a CR alone, then a raw &", "a\r& b", line4},
        {"a value of 4,097 characters", "<X A='" + QByteArray(4097, 'v') + "'/>",
         QStringLiteral("外部资料文件第3行的值超过4096个字符，不能导入！")},
        {"300 attributes", "<X" + manyAttributes + "/>", QStringLiteral("外部资料文件第3行的元素属性超过256个，不能导入！")},
        // Constructs longer than a value go to the reader in parts, wherever the pieces fall.
        {"a long comment", "<!--" + QByteArray(5000, 'c') + " - -->", QString()},
        {"-- at the end of a long comment", "<!--" + QByteArray(5000, 'c') + " -- -->", line3},
        {"a long CDATA section", "<![CDATA[" + QByteArray(5000, 'c') + " ]] ]]>", QString()},
        {"a long processing instruction", "<?pi " + QByteArray(5000, 'c') + " ? ?>", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto file = [&](int blanks) { return head + QByteArray(blanks, ' ') + c.bytes + record + tail; };
        EXPECT_EQ(answer(file(0), 1024 * 1024), c.answer) << "the whole file";
        // The first placement that answers otherwise, if any.
        std::string differs;
        for (const qint64 piece : {1, 2, 3, 5, 8, 13, 32})
            for (int blanks = 0; blanks < piece && differs.empty(); ++blanks)
                if (const QString got = answer(file(blanks), piece); got != c.answer)
                    differs = std::to_string(piece) + "-byte pieces, " + std::to_string(blanks) +
                              " blanks before: " + got.toStdString();
        EXPECT_EQ(differs, "");
    }
    // The reading's own pieces of 64 KiB.
    ASSERT_EQ(TCSH_KPSJ::PieceBytes, kPiece);
    for (qint64 at = kPiece - 4; at < kPiece; ++at) {
        SCOPED_TRACE("the first ] at byte " + std::to_string(at));
        const QByteArray blanks(at - head.size(), ' ');
        EXPECT_EQ(answer(head + blanks + "]]>" + record + tail, kPiece), line3);
        EXPECT_EQ(answer(head + blanks + "]] >" + record + tail, kPiece), QString());
    }
}

// The progress counts the reading of the file, which can be cancelled there; the import window
// shows its progress before the file is read, and cancelled writes nothing and says nothing.
TEST_F(ExtDataTest, TheReadingIsCountedAndCancellableAndACancelledImportWritesNothing) {
    QList<QPair<QString, QString>> rows;
    for (int i = 0; i < 1000; ++i) rows.append({mainRow(), kItems});
    const QString path = file(QStringLiteral("T0000001_KPSJ_MANY.xml"), rows);
    const qint64 bytes = QFileInfo(path).size();
    ASSERT_GT(bytes, 0);
    {
        TCSH_KPSJ reader(path, taxpayer(), inv());
        QList<int> totals;
        reader.Progress = [&totals](int, int total) {
            totals << total;
            return false;
        };
        EXPECT_FALSE(reader.LoadFromFile());
        EXPECT_TRUE(reader.Cancelled);
        EXPECT_EQ(reader.ErrorList, QStringList{});
        EXPECT_EQ(totals, QList<int>{int(bytes)});
        EXPECT_FALSE(reader.Document.hasInfo());
        EXPECT_EQ(reader.Document.size(), 0);
    }
    // The window: cancel pressed as soon as its progress shows.
    struct CancelOnShow : QObject {
        bool shown = false;
        bool eventFilter(QObject *o, QEvent *e) override {
            if (auto *p = qobject_cast<QProgressDialog *>(o); p && e->type() == QEvent::Show && !shown) {
                shown = true;
                QMetaObject::invokeMethod(p, &QProgressDialog::cancel, Qt::QueuedConnection);
            }
            return false;
        }
    } cancel;
    qApp->installEventFilter(&cancel);
    const bool imported = import(path);
    qApp->removeEventFilter(&cancel);
    EXPECT_TRUE(cancel.shown);
    EXPECT_FALSE(imported);
    EXPECT_EQ(dialogs.messages(), QStringList{});
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO")), 0);
    EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM")), 0);
}

// "退出", Esc and the window's close button ask before a change typed in the edit window is
// dropped, with the question every form asks; untouched, the window closes without a word.
// 取消 keeps the window and the change, 否 drops it, 是 saves it (or keeps the window when the
// record does not pass its checks).
TEST_F(ExtDataTest, ClosingTheEditWindowAsksBeforeDroppingATypedChange) {
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ_1.xml"), {{mainRow(), kItems}})));
    const QString ask = QStringLiteral("是否保存录入的数据？");
    auto payer = [this] { return scalar(QStringLiteral("select CIMI_PAYNAME from CN_INVOICEINFOMODEINFO")).toString(); };
    struct Path {
        const char *what;
        std::function<void(Tfm_CSH_KPSJ_Edit &)> close;
    } paths[] = {
        {"退出", [](Tfm_CSH_KPSJ_Edit &e) { QTest::mouseClick(e.btn_Exit, Qt::LeftButton); }},
        {"Esc",
         [](Tfm_CSH_KPSJ_Edit &e) {
             e.tgBB->setFocus();
             QTest::keyClick(e.tgBB, Qt::Key_Escape);
         }},
        {"the window's close button", [](Tfm_CSH_KPSJ_Edit &e) { e.close(); }},
    };
    int n = 0;
    QString saved = kPayer;
    for (const Path &p : paths) {
        SCOPED_TRACE(p.what);
        auto open = [this] {
            auto e = std::make_unique<Tfm_CSH_KPSJ_Edit>(nullptr);
            e->EditFileCode = keys().first();
            EXPECT_TRUE(e->SetFormInit());
            e->show();
            return e;
        };
        // Untouched: closes without a word.
        dialogs.clear();
        auto e = open();
        p.close(*e);
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(dialogs.messages(), QStringList{});

        // A change: 取消 keeps the window and the change; 否 drops it.
        e = open();
        const QString typed = QStringLiteral("改名%1").arg(++n);
        e->setCell(e->tgBB, 0, 3, typed);
        dialogs.queueButton(ui::Cancel);
        p.close(*e);
        EXPECT_EQ(dialogs.messages(), QStringList{ask});
        EXPECT_TRUE(e->isVisible());
        EXPECT_EQ(e->cell(e->tgBB, 0, 3), typed);
        dialogs.clear();
        dialogs.queueButton(ui::No);
        p.close(*e);
        EXPECT_EQ(dialogs.messages(), QStringList{ask});
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(e->result(), QDialog::Rejected);
        EXPECT_EQ(payer(), saved);

        // 是 with a record that fails its checks keeps the window; with one that passes, saves.
        e = open();
        e->setCell(e->tgBB, 0, 3, QString());
        dialogs.clear();
        dialogs.queueButton(ui::Yes);
        p.close(*e);
        EXPECT_EQ(dialogs.messages(), (QStringList{ask, QStringLiteral("付款方名称不能为空！")}));
        EXPECT_TRUE(e->isVisible());
        e->setCell(e->tgBB, 0, 3, typed);
        dialogs.clear();
        dialogs.queueButton(ui::Yes);
        p.close(*e);
        EXPECT_EQ(dialogs.messages(), QStringList{ask});
        EXPECT_FALSE(e->isVisible());
        EXPECT_EQ(e->result(), QDialog::Accepted);
        EXPECT_EQ(payer(), typed);
        saved = typed;
        // A change to a drop-down column counts as typed too.
        e = open();
        dialogs.clear();
        dialogs.queueButton(ui::Cancel);
        const QString payType = e->cell(e->tgBB, 0, 21);
        const auto other = std::find_if(e->PayTypeNames.cbegin(), e->PayTypeNames.cend(),
                                        [&payType](const QString &name) { return name != payType; });
        ASSERT_NE(other, e->PayTypeNames.cend());
        e->setCell(e->tgBB, 0, 21, *other);
        p.close(*e);
        EXPECT_EQ(dialogs.messages(), QStringList{ask});
        dialogs.queueButton(ui::No);
        p.close(*e);
        EXPECT_FALSE(e->isVisible());
    }
}

// A change still in the open editor of a cell when the window's close button is pressed is
// committed first: the close asks, and 是 saves the record with it.
TEST_F(ExtDataTest, AChangeInAnOpenEditorIsAskedAboutAndSavedOnClosing) {
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ_1.xml"), {{mainRow(), kItems}})));
    Tfm_CSH_KPSJ_Edit e(nullptr);
    e.EditFileCode = keys().first();
    EXPECT_TRUE(e.SetFormInit());
    e.show();
    const QModelIndex payerCell = e.tgBB->model()->index(0, 2);
    e.tgBB->setFocus();
    e.tgBB->setCurrentIndex(payerCell);
    e.tgBB->edit(payerCell);
    auto *editor = qobject_cast<QLineEdit *>(e.tgBB->indexWidget(payerCell));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("New Payer Ltd"));
    dialogs.clear();
    dialogs.queueButton(ui::Yes);
    e.close();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    EXPECT_FALSE(e.isVisible());
    EXPECT_EQ(e.result(), QDialog::Accepted);
    EXPECT_EQ(scalar(QStringLiteral("select CIMI_PAYNAME from CN_INVOICEINFOMODEINFO")).toString(),
              QStringLiteral("New Payer Ltd"));
}

// The issue form of an external data record keeps its template's fixed texts: the heading
// "结算项目" takes no typing and prints as it stands.
TEST_F(ExtDataTest, TheRecordsIssueFormKeepsItsFixedTexts) {
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ_1.xml"), {{mainRow(), kItems}})));
    ASSERT_EQ(keys().size(), 1);
    auto *f = new Tfm_CSH_KPSJ_MAKEOUT(nullptr, trans.get(), &user);
    form = f;
    f->KpsjFileCode = keys().first();
    f->ModelType = QStringLiteral("001");
    f->PsetFormInit();
    f->show();
    ASSERT_EQ(text(4, 10), QStringLiteral("结算项目"));
    ASSERT_EQ(text(4, 11), QStringLiteral("代理服务费"));
    sheet().setFocus();
    sheet().MoveToCell(4, 10);
    QTest::keyClicks(&sheet(), QStringLiteral("zz"));
    QTest::keyClick(&sheet(), Qt::Key_Return);
    EXPECT_EQ(text(4, 10), QStringLiteral("结算项目"));
    ASSERT_TRUE(f->PrintInvoice_Hint_Common());
    const QString printed = pdfText(pdfs().last());
    EXPECT_TRUE(printed.contains(QStringLiteral("代理服务费")));
    EXPECT_FALSE(printed.contains(QStringLiteral("zz"))) << printed.toStdString();
}

// A delete or an edit the database refuses leaves the records as they were and says so in the
// operator's words with the cause, never with the database's text.
TEST_F(ExtDataTest, ARefusedDeleteOrEditNamesItsCause) {
    using qx::testing::DatabaseFault;
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ.xml"), {{mainRow(), kItems}})));
    auto *list = new Tfm_CSH_KPSJ_MGR(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_CSH_KPSJ_MGR> own(list);
    list->FormCreate();
    ASSERT_EQ(list->tgBB->rowCount(), 1);
    const QStringList before = keys();

    const struct {
        bool edit;
        const char *statement;
        DatabaseFault::Kind kind;
        const char *message;
    } cases[] = {
        {false, "delete from CN_INVOICEINFOMODEINFO_ITEM", DatabaseFault::DiskFull, "删除失败！\n原因：磁盘空间不足"},
        {false, "delete from CN_INVOICEINFOMODEINFO ", DatabaseFault::Locked, "删除失败！\n原因：文件被其他程序占用"},
        {true, "insert into CN_INVOICEINFOMODEINFO_ITEM", DatabaseFault::DiskFull,
         "保存失败，保存信息时数据库异常,请检查数据！\n原因：磁盘空间不足"},
        {true, "insert into CN_INVOICEINFOMODEINFO(", DatabaseFault::ReadOnlyMedium,
         "保存失败，保存信息时数据库异常,请检查数据！\n原因：介质只读，不能写入"},
        // The codes of the currency and the payment type chosen by name, read before the save.
        {true, "from ZN_CURRENCYTYPE where MCT_NAME=:NAME", DatabaseFault::Locked,
         "保存失败，保存信息时数据库异常,请检查数据！\n原因：文件被其他程序占用"},
        {true, "from ZN_PAYTYPE where PAYTYPENAME=:NAME", DatabaseFault::Locked,
         "保存失败，保存信息时数据库异常,请检查数据！\n原因：文件被其他程序占用"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        list->btn_clearselectClick();
        list->setTick(0, true);
        dialogs.clear();
        std::unique_ptr<DatabaseFault> fault;
        if (c.edit) {
            ModalScript script;
            script.then([&](QWidget *w) {
                auto *e = qobject_cast<Tfm_CSH_KPSJ_Edit *>(w);
                ASSERT_NE(e, nullptr);
                fault = std::make_unique<DatabaseFault>(c.kind, QString::fromLatin1(c.statement));
                e->btn_Save->click();
            });
            list->btn_editClick();
            EXPECT_TRUE(script.done());
        } else {
            dialogs.queueButton(qx::ui::Yes);
            fault = std::make_unique<DatabaseFault>(c.kind, QString::fromLatin1(c.statement));
            list->btn_DelClick();
        }
        ASSERT_NE(fault, nullptr);
        EXPECT_GT(fault->hits(), 0);
        fault.reset();
        EXPECT_TRUE(dialogs.messages().contains(QString::fromUtf8(c.message))) << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(qx::testing::foreignTextIn(dialogs.messages().join('|')), QString());
        EXPECT_EQ(keys(), before);
        EXPECT_EQ(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM")), 2);
        EXPECT_FALSE(inv().inTransaction());
    }
}

// A record, or a name of its codes, that cannot be read is never shown in part: the list shows
// none, and the edit window does not open (its save would replace the record with the part).
TEST_F(ExtDataTest, ARecordThatCannotBeReadIsNotShownInPart) {
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ.xml"), {{mainRow(), kItems}})));
    auto *list = new Tfm_CSH_KPSJ_MGR(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_CSH_KPSJ_MGR> own(list);
    list->FormCreate();
    ASSERT_EQ(list->tgBB->rowCount(), 1);
    const auto stored = [&] { return keys() << QString::number(count(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM"))); };
    const auto query = [&] {
        dialogs.clear();
        list->btn_QryClick();
        EXPECT_EQ(list->tgBB->rowCount(), 0);
        return dialogs.messages();
    };
    const auto edit = [&] {
        dialogs.clear();
        ModalScript script;
        list->btn_editClick();
        EXPECT_EQ(script.seen(), 0);
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("payment type name in the list"), DatabaseFault::Locked,
         QStringLiteral("from ZN_PAYTYPE where PAYTYPEID=:ID"), QStringLiteral("查询失败！"), stored, query},
        {QStringLiteral("record to edit"), DatabaseFault::Locked, QStringLiteral("from CN_INVOICEINFOMODEINFO_ITEM"),
         QStringLiteral("读取外部资料失败！"), stored, edit},
    };
    for (const auto &r : rows) {
        list->btn_QryClick();
        list->setTick(0, true);
        qx::testing::expectStopsWithCause(r);
    }
}

// The record is marked issued within the invoice's save: a mark the disk refuses stores no
// invoice, takes no number out of stock, leaves the record open and names its cause.
TEST_F(ExtDataTest, AMarkTheDiskRefusesFailsTheIssueWithItsCause) {
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ.xml"), {{mainRow(), kItems}})));
    auto *issue = new Tfm_CSH_KPSJ_ListKJ(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_CSH_KPSJ_ListKJ> own(issue);
    issue->FormCreate();
    ASSERT_EQ(issue->tgBB->rowCount(), 1);
    issue->setTick(0, true);
    const QVariant stock = scalar(QStringLiteral("select group_concat(INVOICE_STARTCODE || '-' || INVOICE_ENDCODE) from CN_STOREBOOK"));
    ModalScript script;
    script.then([](QWidget *w) {
        auto *f = qobject_cast<Tfm_CSH_KPSJ_MAKEOUT *>(w);
        ASSERT_NE(f, nullptr);
        QTimer::singleShot(0, f, [f] {
            f->btnSaveClick();
            f->close();
        });
    });
    {
        const qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("set IFUSED"));
        issue->btn_MKOUTClick();
        EXPECT_TRUE(script.done());
        EXPECT_GT(full.hits(), 0);
    }
    EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join('|').toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("数据库异常错误！\n原因：磁盘空间不足")))
        << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(INVOICE_STARTCODE || '-' || INVOICE_ENDCODE) from CN_STOREBOOK")), stock);
    EXPECT_EQ(scalar(QStringLiteral("select IFUSED from CN_INVOICEINFOMODEINFO")).toString(), QStringLiteral("0"));
    EXPECT_EQ(issue->tgBB->rowCount(), 1);
}

// The items of the ticked record that cannot be read are never shown as its items: the detail
// grids stay empty and the operator hears why, also when the settlement items were already read.
TEST_F(ExtDataTest, ItemsThatCannotBeReadAreSaidAndNotShownAsTheRecords) {
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ.xml"), {{mainRow(), kItems}})));
    auto *list = new Tfm_CSH_KPSJ_MGR(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_CSH_KPSJ_MGR> own(list);
    list->FormCreate();
    ASSERT_EQ(list->tgBB->rowCount(), 1);
    for (const char *statement : {"from CN_INVOICEINFOMODEINFO_ITEM", "from CN_INVOICEINFOMODEINF_REPITEM"}) {
        SCOPED_TRACE(statement);
        list->setTick(0, false);
        dialogs.clear();
        {
            const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QString::fromLatin1(statement));
            list->setTick(0, true);
            EXPECT_EQ(locked.hits(), 1);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("读取明细失败！\n原因：文件被其他程序占用")});
        for (QTableWidget *grid : {list->tgJSXM, list->tgDDXM}) {
            EXPECT_EQ(grid->rowCount(), Tfm_CSH_KPSJ_EditParent::MinItemRows);
            for (int r = 0; r < grid->rowCount(); ++r) EXPECT_EQ(grid->item(r, 1), nullptr) << r;
        }
    }
    // Read again, the record shows its items.
    list->setTick(0, false);
    list->setTick(0, true);
    EXPECT_EQ(list->tgJSXM->item(1, 1)->text(), QStringLiteral("报关服务费"));
}

// The issue from a record opens its form only on what could be read: a template name or a part
// of the record that cannot be read is said with its cause, and no form opens on a part of it.
TEST_F(ExtDataTest, AnIssueOpensNoFormOnWhatCouldNotBeRead) {
    ASSERT_TRUE(import(file(QStringLiteral("T0000001_KPSJ.xml"), {{mainRow(), kItems}})));
    auto *issue = new Tfm_CSH_KPSJ_ListKJ(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_CSH_KPSJ_ListKJ> own(issue);
    issue->FormCreate();
    ASSERT_EQ(issue->tgBB->rowCount(), 1);
    for (const char *statement : {"select ZPT_CELLNAME from ZN_PRINTTEMPLATE", "select t.* from CN_INVOICEINFOMODEINF_REPITEM",
                                  "select t.* from CN_INVOICEINFOMODEINFO t where t.CIMI_FILECODE"}) {
        SCOPED_TRACE(statement);
        issue->btn_QryClick();
        issue->setTick(0, true);
        dialogs.clear();
        ModalScript script;  // no window is expected
        {
            const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QString::fromLatin1(statement), 0);
            issue->btn_MKOUTClick();
            EXPECT_EQ(locked.hits(), 1);
        }
        EXPECT_EQ(script.seen(), 0);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据库异常错误！\n原因：文件被其他程序占用")});
        EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 0);
    }
}
