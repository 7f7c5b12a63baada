// The entity classes of a bureau package: per file kind, an XML fixture and the rows its statements
// leave in the invoice database; the files they refuse; which files a file list selects.
#include "qx/Gbk.h"
#include "qx/Settings.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceDataInit.h"
#include "qx/common/InvoiceDataInitEntities.h"
#include "qx/testing/ClientFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace qx::common;

namespace {

// Company number the fixtures use throughout: it names the package folder under the temporary
// directory, prefixes every listed file name, fills each QYBM attribute and is passed to the list
// as QYBH.
const QString Q = QStringLiteral("A1000001");

// Builds a file-list document with one row element under DATA/WJQD/FileInfo per pair, WJMC taking
// the file name and WJLX the kind code, in the order given and with duplicates kept. The selection
// cases rely on that when they list one file under two kinds. For example
// {("A1000001_RTPInfo.xml", "01")} yields `<row WJMC="A1000001_RTPInfo.xml" WJLX="01"/>`. Names
// are inserted without XML escaping, so they must not contain quotes or angle brackets.
QString listXml(const std::vector<std::pair<QString, QString>> &rows) {
    QString x = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DATA><WJQD><FileInfo>");
    for (const auto &[name, kind] : rows) x += QStringLiteral("<row WJMC=\"%1\" WJLX=\"%2\"/>").arg(name, kind);
    return x + QStringLiteral("</FileInfo></WJQD></DATA>");
}

// Unlock fixture shared by the range and lock cases: a 14-character batch BCJSRQ, an empty
// previous unlock SCJSRQ, a lock date and state 2. The batch "20120501080000" comes back as
// "2012-05-01 08:00:00", both as CN_LOCKINVOICE's first column and as CUL_CURRENTUNLOCKDATE on the
// range rows read with it.
const QString kLock = QStringLiteral(
    "<DATA><JSMXXX><BTXX QYBM=\"A1000001\"/><ROW BCJSRQ=\"20120501080000\" SCJSRQ=\"\" SDRQ=\"2012-06-01\" JSZT=\"2\"/>"
    "</JSMXXX></DATA>");

// Fixture for the entity tests. It provides an invoice database for Q, a clock fixed at 2012-05-10
// 10:00 and statements aimed at the invoice database. It also gives each test a package folder, an
// error collector and the list entity read by readList.
class EntityFixture : public qx::testing::ClientFixture {
protected:
    // The fixed clock matches the ZBTAX_DATE value that runAll binds and the last column expected
    // in the lock and approval rows, so the two must change together.
    EntityFixture()
        : ClientFixture(qx::testing::ClientSetup()
                            .withInvoiceDb(Q)
                            .at(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0)))
                            .statementsOn(qx::testing::Database::Invoice)) {}

    // The base setup runs first so that the database exists before the package folder is made. The
    // folder path is the same on every call, which lets a test tear down and set up again without
    // changing pkg.
    void SetUp() override {
        ClientFixture::SetUp();
        // Forces the Import setting ReturnedInvoicePauseMs to "0" for every test of this fixture.
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
        pkg = files.path() + QStringLiteral("/A1000001");
        ASSERT_TRUE(QDir().mkpath(pkg));
    }
    // The list is released before the base teardown because it was built holding a pointer to the
    // connection that inv() returns.
    void TearDown() override {
        list.reset();
        ClientFixture::TearDown();
    }

    // Writes raw bytes to a file in the package folder, truncating any earlier content. A failed
    // open only returns from this helper, so the calling test goes on and fails later on the
    // missing data.
    void write(const QString &name, const QByteArray &bytes) {
        QFile f(pkg + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Text fixtures are stored as UTF-8. The GBK test calls the byte overload instead, so its
    // encoded bytes reach the disk unchanged.
    void write(const QString &name, const QString &xml) { write(name, xml.toUtf8()); }

    // Reads <QYBH>_FileList.xml listing the given files (written first) into `list`.
    void readList(const std::map<QString, QString> &xmlFiles, const std::vector<std::pair<QString, QString>> &rows) {
        // The listed files are written before the list file, because creating the entity reads the
        // list and then the files it selects from the folder. Errors from any of those files land
        // in the fixture's errors.
        for (const auto &[name, xml] : xmlFiles) write(name, xml);
        write(Q + QStringLiteral("_FileList.xml"), listXml(rows));
        TBase_INF_Ent::Params p;
        p.fileName = Q + QStringLiteral("_FileList.xml");
        p.QYBH = Q;
        p.folder = pkg;
        p.connection = &inv();
        p.errors = &errors;
        // Assigning replaces and destroys any list from an earlier call in the same test, so each
        // loop case inspects only its own package.
        list = TBase_INF_Ent::Create<TFileList_INF_Ent>(p);
    }
    // Runs every statement of the list, as the import does with all permits given.
    void runAll() {
        // Lines that GetFlag recognises are skipped. These are control lines such as the
        // "5|sptbegin" section marks, not SQL. Every other line is run with its own bound
        // parameters, in list order.
        for (const TSqlLine &l : list->statements()) {
            QString rest;
            if (TInvoiceCommonClass::GetFlag(l.text, rest) >= 0) continue;
            qx::db::Query q(inv(), l.text);
            bindParams(q, l.params);
            // ZBTAX_DATE is bound only for statements that name it, and its value is the fixture's
            // clock. This is why the approval case expects "2012-05-10 10:00:00" in its last
            // column.
            if (q.parameterNames().contains(QStringLiteral("ZBTAX_DATE")))
                q.bind(QStringLiteral("ZBTAX_DATE"), QStringLiteral("2012-05-10 10:00:00"));
            q.exec();
        }
    }
    // Runs a query and joins each row's cells with '|', writing a null as "<null>" so that it
    // differs from an empty string. For example, the lock row ends "…|2|<null>|2012-06-01|…",
    // while template 002 ends "…|c.cll|" with an empty last cell.
    QStringList rows(const QString &sql) {
        qx::db::Query q(inv(), sql);
        q.open();
        QStringList out;
        for (; !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }
    // Counts the statements equal to the opening mark of section n. The selection test uses it to
    // check that each selected file opened one section.
    int sections(int n) const {
        int c = 0;
        for (const TSqlLine &l : list->statements()) c += l.text == frameLine(n, true);
        return c;
    }

    // Root for the package folder. It lives as long as the fixture, so a test that rebuilds the
    // folder keeps the same path.
    QTemporaryDir files;
    QString pkg;
    // Collects the errors the list reports while reading. The refused-file loop clears it before
    // each case so that the count covers one file.
    TErrorInfo errors;
    // The last list read. It is null until readList runs.
    std::unique_ptr<TFileList_INF_Ent> list;
};

// ---------------------------------------------------------------- one table per class

struct EntityCase {
    // Shown through SCOPED_TRACE so that a failing expectation names its case.
    const char *name;
    std::vector<QString> setup;  // statements run on the invoice database first
    // File name mapped to XML text, written into the package folder before the list is read.
    std::map<QString, QString> xml;
    // Rows of the file list as (WJMC, WJLX) pairs. The list may name a file that is absent from
    // xml.
    std::vector<std::pair<QString, QString>> listRows;
    std::vector<std::pair<QString, QStringList>> expect;  // query -> rows
};

// Cases run in order, each on a fresh database. In the range case the stored range covers numbers
// 1–50 of code 000000000133. The received row 40–60 overlaps it and is left out, while 101–200 is
// kept. The returned row 1–50 (CZLX 1) is written even though it overlaps. Vouchers are numbered 1
// and 2, padded to 15 digits, and the counter parameter is left at 3. Codes are padded to 12
// digits and numbers to 8, so "133" becomes 000000000133 and "101" becomes 00000101.
std::vector<EntityCase> entityCases() {
    return {
        {"approval: the header's invoicing point when the row has none; the old row replaced; a quote kept",
         {QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID, INVOICE_DOT) values ('A1000001', '77')")},
         {{Q + QStringLiteral("_RTPInfo.xml"),
           QStringLiteral("<DATA><QYJBXX><BTXX QYBM=\"A1000001\" KPD=\"09\"/>"
                          "<row QYBM=\"A1000001\" QYMC=\"O'Brien 贸易\" SWDJZH=\"3301\" KPD=\" \" SSSWJG=\"133\" "
                          "ZGSWJGMC=\"一分局\" GPRXM=\"张三\" GPRSFZH=\"110\" KPSCSX=\"2012-12-31\" ZDJE=\"5000.5\" "
                          "KPDMC=\"本部\"/></QYJBXX></DATA>")}},
         {{Q + QStringLiteral("_RTPInfo.xml"), QStringLiteral("01")}},
         {{QStringLiteral("select RTP_ID,RTP_NAME,INVOICE_DOT,BTO_NAME,INVOICE_LIMMIT,CCLS_SUMTOTAL,INVOICE_DOTNAME,ZBTAX_DATE "
                          "from CN_CONFIRMLIST"),
           {QStringLiteral("A1000001|O'Brien 贸易|09|一分局|2012-12-31|5000.5|本部|2012-05-10 10:00:00")}}}},
        {"approved kinds: IFdefault kept for a row delivered again, new rows default, missing rows gone; kind names",
         {QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE,TT_CODE,IT_CODE,MODEL_TYPE,IFdefault) values "
                         "('P1','10','012','0','1'), ('P1','11','0235','0','1')"),
          QStringLiteral("insert into CN_HISTORYINVOICENAME values ('P1','旧名称'), ('P2','同名')"),
          QStringLiteral("insert into CN_CONFIRMLISTSUB (CBI_INVOICECODE) values ('OLD')")},
         {{Q + QStringLiteral("_InvoiceCognizance.xml"),
           QStringLiteral("<DATA><NSRFPHD><BTXX QYBM=\"A1000001\"/>"
                          "<InvoiceInfo FPBH=\"P1\" FPLB=\"0\" YSYL=\"100\" FPQC=\"新名称\">"
                          "<TradeRow HYFL=\"10\" PMDM=\"012\" MBLX=\"0\"/><TradeRow HYFL=\"10\" PMDM=\"013\" MBLX=\"0\"/></InvoiceInfo>"
                          "<InvoiceInfo FPBH=\"P2\" FPLB=\"1\" YSYL=\"5\" FPQC=\"同名\"><TradeRow HYFL=\"11\" PMDM=\"0235\" MBLX=\"1\"/>"
                          "</InvoiceInfo></NSRFPHD></DATA>")}},
         {{Q + QStringLiteral("_InvoiceCognizance.xml"), QStringLiteral("02")}},
         {{QStringLiteral("select CBI_INVOICECODE,TT_CODE,IT_CODE,MODEL_TYPE,IFdefault from CN_INVOICEWRITE order by 1,2,3"),
           {QStringLiteral("P1|10|012|0|1"), QStringLiteral("P1|10|013|0|0"), QStringLiteral("P2|11|0235|1|0")}},
          {QStringLiteral("select DH_INVOICENO,DH_INVOICENAME from CN_HISTORYINVOICENAME order by 1"),
           {QStringLiteral("P1|新名称"), QStringLiteral("P2|同名")}},
          {QStringLiteral("select CBI_INVOICECODE,INVOICE_TYPE,CCLS_MONTHNUM,INVOICE_NAME from CN_CONFIRMLISTSUB order by 1"),
           {QStringLiteral("P1|0|100|新名称"), QStringLiteral("P2|1|5|同名")}}}},
        {"number ranges: numbers normalised, an overlapping received range left out, returned ranges always written",
         {QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM,ZBI_INVOICECODE,ZIC_INVOICECODE,CNSL_INVOICENOSTART,"
                         "CNSL_INVOICENOEND,CNSL_OPERATESTYLE) values ('X','P1','000000000133','00000001','00000050','0')")},
         {{Q + QStringLiteral("_LockInvoice.xml"), kLock},
          {Q + QStringLiteral("_SellList.xml"),
           QStringLiteral("<DATA><FPFS><BTXX QYBM=\"A1000001\" FILEVERSION=\"3309\" KPD=\"01\" WJLX=\"03\"/><SellListInfo>"
                          "<Row CZLX=\"0\" FPQSHM=\"40\" FPJSHM=\"60\" FPDM=\"133\" FPBH=\"P1\" LGFPRQ=\"2012-5-2\" SL=\"21\" FPKFDM=\"K\"/>"
                          "<Row CZLX=\"0\" FPQSHM=\"101\" FPJSHM=\"200\" FPDM=\"133\" FPBH=\"P1\" LGFPRQ=\"2012-5-2\" SL=\"100\" FPKFDM=\"K\"/>"
                          "<Row CZLX=\"1\" FPQSHM=\"1\" FPJSHM=\"50\" FPDM=\"133\" FPBH=\"P1\" LGFPRQ=\"\" SL=\"50\" FPKFDM=\"K\"/>"
                          "</SellListInfo></FPFS></DATA>")}},
         {{Q + QStringLiteral("_LockInvoice.xml"), QStringLiteral("05")}, {Q + QStringLiteral("_SellList.xml"), QStringLiteral("03")}},
         {{QStringLiteral("select CNSL_VOUCHERNUM,CNSL_GAININVOICEDATE,ZIC_INVOICECODE,CNSL_NUM,CNSL_INVOICENOSTART,"
                          "CNSL_INVOICENOEND,CNSL_OPERATESTYLE,CNSL_CURRENTINVOICECODE,CNSL_USESIGN,CUL_CURRENTUNLOCKDATE,"
                          "CNSL_IFEXCEPTION from CN_SELLLIST where CNSL_VOUCHERNUM<>'X' order by 1"),
           {QStringLiteral("000000000000001|2012-05-02|000000000133|100|00000101|00000200|0|00000101|1|2012-05-01 08:00:00|0"),
            QStringLiteral("000000000000002|<null>|000000000133|50|00000001|00000050|1|00000001|1|2012-05-01 08:00:00|0")}},
          {QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CNSL_VOUCHERNUM'"), {QStringLiteral("3")}}}},
        {"exceptional range list: no date bought, marked as exception",
         {},
         {{Q + QStringLiteral("_SellList.xml"),
           QStringLiteral("<DATA><FPFS><BTXX QYBM=\"A1000001\" FILEVERSION=\"3309\" KPD=\"01\" WJLX=\"07\"/><SellListInfo>"
                          "<Row CZLX=\"0\" FPQSHM=\"1\" FPJSHM=\"10\" FPDM=\"133\" FPBH=\"P1\" LGFPRQ=\"not a date\" SL=\"10\"/>"
                          "</SellListInfo></FPFS></DATA>")}},
         {{Q + QStringLiteral("_SellList.xml"), QStringLiteral("07")}},
         {{QStringLiteral("select CNSL_GAININVOICEDATE,CNSL_IFEXCEPTION,CNSL_INVOICENOEND from CN_SELLLIST"),
           {QStringLiteral("<null>|1|00000010")}}}},
        {"lock record: the row replaced, unlocked, previous unlock empty when blank",
         {QStringLiteral("insert into CN_LOCKINVOICE values ('2012-01-01 08:00:00','1',NULL,'2012-02-01','x')")},
         {{Q + QStringLiteral("_LockInvoice.xml"), kLock}},
         {{Q + QStringLiteral("_LockInvoice.xml"), QStringLiteral("05")}},
         {{QStringLiteral("select * from CN_LOCKINVOICE"),
           {QStringLiteral("2012-05-01 08:00:00|2|<null>|2012-06-01|2012-05-10 10:00:00")}}}},
        {"returned invoices: keyed rows with their items, numbers and dates in their forms",
         {},
         {{Q + QStringLiteral("_ReturnInvoiceInfo.xml"),
           QStringLiteral("<DATA><FPFS><BTXX QYBM=\"A1000001\"/><SellListInfo>"
                          "<MainRow KPRQ=\"2012-04-05\" FPBH=\"P1\" FPDM=\"133\" FPHM=\"7\" FKFMC=\"付'款\" ZFRQ=\" 2012-4-6 \" "
                          "PCH=\"20120401080000\" HJJE_RMB=\"12.5\" SKHJ=\"\" FPMBLX=\"001\">"
                          "<JSXMRow XMFLDM=\"012\" JSXM=\"服务费\" DJ=\"12.5\" SL=\"1\" JE=\"12.5\" KPSXH=\"1\"/>"
                          "<DDXMRow DDXM=\"代收\" JE=\"0\" KPSXH=\"2\"/></MainRow>"
                          "</SellListInfo></FPFS></DATA>")}},
         {{Q + QStringLiteral("_ReturnInvoiceInfo.xml"), QStringLiteral("06")}},
         {{QStringLiteral("select CUL_FILECODE,ZIC_INVOICECODE,CUL_STARTNUM,CUL_PAYNAME,CUL_BLANKOUTDATE,CUL_SUMRMB,CUL_TAXTOTAL,"
                          "CUL_CURRENTUNLOCKDATE,CUL_IFEXCEPTION,CUL_MODELTYPE from CN_UPINVOICEINFO"),
           {QStringLiteral("000000000000001|000000000133|00000007|付'款|2012-04-06|12.5|<null>|2012-04-01 08:00:00|1|001")}},
          {QStringLiteral("select CUL_FILECODE,IT_CODE,CULS_FOOTITEM,CULS_FOOTSUMRMB,CULS_ITEMINDEX from CN_UPINVOICEINFO_ITEM"),
           {QStringLiteral("000000000000001|012|服务费|12.5|1")}},
          {QStringLiteral("select CUL_FILECODE,CULS_REPITEM,CULS_ITEMINDEX from CN_UPINVOICEINFO_REPITEM"),
           {QStringLiteral("000000000000001|代收|2")}}}},
        {"returned deduction invoices: their own key and tables",
         {},
         {{Q + QStringLiteral("_ReturnInvoiceInfoDK.xml"),
           QStringLiteral("<DATA><FPFS><BTXX/><SellListInfo><MainRow FPBH=\"P1\" FPDM=\"1\" FPHM=\"2\" HL=\"6.5\" CZRQ=\"2012-03-04 05:06:07\" "
                          "CUL_MANAID=\"M1\"><JSXMRow JSXM=\"抵扣\" JE=\"3\"/></MainRow></SellListInfo></FPFS></DATA>")}},
         {{Q + QStringLiteral("_ReturnInvoiceInfoDK.xml"), QStringLiteral("09")}},
         {{QStringLiteral("select CULD_FILECODE,ZIC_INVOICECODE,CUL_STARTNUM,CUL_EXCHANGERATE,CUL_OPTDATE,CUL_MANAID,CUL_IFEXCEPTION "
                          "from CN_UPINVOICEINFODK"),
           {QStringLiteral("000000000000001|000000000001|00000002|6.5|2012-03-04 05:06:07|M1|1")}},
          {QStringLiteral("select CULD_FILECODE,CULS_FOOTITEM,CULS_FOOTSUMRMB from CN_UPINVOICEINFODK_ITEM"),
           {QStringLiteral("000000000000001|抵扣|3")}}}},
        {"code tables: offsets and offered flag kept for templates delivered again; new ones 170, 350 and '1'",
         {QStringLiteral("insert into ZN_PRINTTEMPLATE values ('001','旧',200,400,0,0,'a.cll',''), ('009','走',1,2,0,0,'z.cll','')"),
          QStringLiteral("insert into CN_INVOICECODETOCELL values ('P1','001','0'), ('P9','009','0')"),
          QStringLiteral("insert into ZN_TRADETYPE values ('99','旧行业')")},
         {{QStringLiteral("ZN_PRINTTEMPLATE.xml"),
           QStringLiteral("<DATA><CodeInfo><FPMB MBBH=\"001\" MBMC=\"新\" SFWB=\"1\" MBLX=\"0\" HBMBWJMC=\"b.cll\" DYGWZ=\"A=1;B=2\"/>"
                          "<FPMB MBBH=\"002\" MBMC=\"二\" SFWB=\"0\" MBLX=\"1\" HBMBWJMC=\"c.cll\" DYGWZ=\"\"/></CodeInfo></DATA>")},
          {QStringLiteral("CN_INVOICECODETOCELL.xml"),
           QStringLiteral("<DATA><CodeInfo><FPBH_MBBH FPBH=\"P1\" MBBH=\"001\"/><FPBH_MBBH FPBH=\"P1\" MBBH=\"002\"/></CodeInfo></DATA>")},
          {QStringLiteral("ZN_TRADETYPE.xml"), QStringLiteral("<DATA><CodeInfo><HYFL DM=\"10\" MC=\"服务业\"/></CodeInfo></DATA>")},
          {QStringLiteral("ZN_ITEMTYPE.xml"), QStringLiteral("<DATA><CodeInfo><PM DM=\"012\" MC=\"代理业\"/></CodeInfo></DATA>")}},
         {{QStringLiteral("ZN_PRINTTEMPLATE.xml"), QStringLiteral("13")},
          {QStringLiteral("CN_INVOICECODETOCELL.xml"), QStringLiteral("12")},
          {QStringLiteral("ZN_TRADETYPE.xml"), QStringLiteral("10")},
          {QStringLiteral("ZN_ITEMTYPE.xml"), QStringLiteral("11")}},
         {{QStringLiteral("select * from ZN_PRINTTEMPLATE order by 1"),
           {QStringLiteral("001|新|200|400|1|0|b.cll|A=1;B=2"), QStringLiteral("002|二|170|350|0|1|c.cll|")}},
          {QStringLiteral("select * from CN_INVOICECODETOCELL order by 1,2"), {QStringLiteral("P1|001|0"), QStringLiteral("P1|002|1")}},
          {QStringLiteral("select * from ZN_TRADETYPE"), {QStringLiteral("10|服务业")}},
          {QStringLiteral("select * from ZN_ITEMTYPE"), {QStringLiteral("012|代理业")}}}},
    };
}

// Runs every entity case on a fresh database and folder: setup statements, then the list read,
// then all statements, then the listed queries. Any read error stops the case and prints the
// collected messages.
TEST_F(EntityFixture, EachFileKindLeavesItsRows) {
    for (const EntityCase &c : entityCases()) {
        SCOPED_TRACE(c.name);
        TearDown();  // a fresh invoice database and package folder per case
        // pkg keeps its path across the teardown, so removing it here drops the previous case's
        // files before SetUp creates the folder again.
        QDir(pkg).removeRecursively();
        SetUp();
        // Setup rows go in before the list is read because reading already consults them. In the
        // range case the overlap with the stored range 1–50 leaves a received range out at read
        // time.
        for (const QString &s : c.setup) exec(s);
        readList(c.xml, c.listRows);
        ASSERT_EQ(list->errorCount(), 0) << errors.errors().join(QStringLiteral("; ")).toStdString();
        runAll();
        // The query text is added to the failure message, since one case checks several tables.
        for (const auto &[sql, expected] : c.expect) EXPECT_EQ(rows(sql), expected) << sql.toStdString();
    }
}

// Checks what the list records while reading alone, with no statement run: the counters, flags,
// section order and the positions of gated statements.
TEST_F(EntityFixture, OverlapCounterAndPermitListsAreKept) {
    // Stored range 1–50 of code 133. The received row 50–50 touches it at 50 and is left out,
    // while 51–60 starts past it.
    exec(QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM,ZBI_INVOICECODE,ZIC_INVOICECODE,CNSL_INVOICENOSTART,"
                        "CNSL_INVOICENOEND,CNSL_OPERATESTYLE) values ('X','P1','000000000133','00000001','00000050','0')"));
    // A lock row already present, which the lock entity's counter is expected to reflect.
    exec(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE) values ('x')"));
    // WJLX "07" in the header is what makes the test expect exceptionalRangeList to be set.
    const QString sell = QStringLiteral(
        "<DATA><FPFS><BTXX WJLX=\"07\"/><SellListInfo>"
        "<Row CZLX=\"0\" FPQSHM=\"50\" FPJSHM=\"50\" FPDM=\"133\" FPBH=\"P1\"/>"   // overlaps: left out
        "<Row CZLX=\"0\" FPQSHM=\"51\" FPJSHM=\"60\" FPDM=\"133\" FPBH=\"P1\"/>"
        "<Row CZLX=\"2\" FPQSHM=\"1\" FPJSHM=\"50\" FPDM=\"133\" FPBH=\"P1\"/>"    // cancelled: always written
        "</SellListInfo></FPFS></DATA>");
    // A minimal deduction returned invoice with one item row, listed as kind 09 below.
    const QString ret = QStringLiteral("<DATA><FPFS><SellListInfo><MainRow FPDM=\"1\" FPHM=\"1\"><JSXMRow/></MainRow>"
                                       "</SellListInfo></FPFS></DATA>");
    // The files are listed in the order 07, 05, 09, yet their sections come out 5, 3, 9. The order
    // of sections does not follow the order of the list, and kind 07 is framed as section 3.
    readList({{Q + QStringLiteral("_LockInvoice.xml"), kLock},
              {Q + QStringLiteral("_SellList.xml"), sell},
              {Q + QStringLiteral("_ReturnInvoiceInfoDK.xml"), ret}},
             {{Q + QStringLiteral("_SellList.xml"), QStringLiteral("07")},
              {Q + QStringLiteral("_LockInvoice.xml"), QStringLiteral("05")},
              {Q + QStringLiteral("_ReturnInvoiceInfoDK.xml"), QStringLiteral("09")}});
    ASSERT_EQ(list->errorCount(), 0);
    // These pointers are dereferenced below, so the test stops here if any entity was not created.
    ASSERT_TRUE(list->sellList && list->lockInvoice && list->returnInvoiceDK);
    EXPECT_EQ(list->sellList->counter(), 1);
    EXPECT_EQ(list->lockInvoice->counter(), 1);  // a lock row was there: it is deleted first
    EXPECT_TRUE(list->exceptionalRangeList);
    EXPECT_TRUE(list->returnedInvoicesRead);
    EXPECT_TRUE(list->lockFileRead);
    // Sections in the order 1, 2, 5, 3, 6, 9, ...: the lock before the ranges, which take its date.
    QStringList frames;
    // Collects only the opening marks, identified by the "|sptbegin" suffix.
    for (const TSqlLine &l : list->statements())
        if (l.text.contains(QStringLiteral("|sptbegin"))) frames << l.text;
    EXPECT_EQ(frames, QStringList({QStringLiteral("5|sptbegin"), QStringLiteral("3|sptbegin"), QStringLiteral("9|sptbegin")}));
    // The merged positions name exactly the range inserts and the deduction-invoice inserts.
    QStringList gatedExceptional, gatedReturned;
    // The positions index into statements(). Word 2 of "insert into T (…" is the table name, so
    // "insert into CN_SELLLIST (…" gives CN_SELLLIST. The two range inserts are 51–60 and the
    // cancelled 1–50, since 50–50 was left out.
    for (int p : list->exceptionalList()) gatedExceptional << list->statements()[static_cast<size_t>(p)].text.section(QLatin1Char(' '), 2, 2);
    for (int p : list->returnedList()) gatedReturned << list->statements()[static_cast<size_t>(p)].text.section(QLatin1Char(' '), 2, 2);
    EXPECT_EQ(gatedExceptional, QStringList({QStringLiteral("CN_SELLLIST"), QStringLiteral("CN_SELLLIST")}));
    EXPECT_EQ(gatedReturned, QStringList({QStringLiteral("CN_UPINVOICEINFODK"), QStringLiteral("CN_UPINVOICEINFODK_ITEM")}));
}

// For each table, the columns must match those of its _BAK twin. The restore statement built by
// bakRestoreStatement names the same columns in both tables.
TEST_F(EntityFixture, BakTwinsHaveTheColumnsOfTheirTables) {
    for (const QString &t : {QStringLiteral("CN_INVOICEWRITE"), QStringLiteral("CN_INVOICECODETOCELL"),
                            QStringLiteral("ZN_PRINTTEMPLATE"), QStringLiteral("CN_CONFIRMLIST"), QStringLiteral("CN_SELLLIST")})
    {
        // A missing table has no columns: both must be there for the comparison to mean anything.
        EXPECT_FALSE(inv().columns(t).isEmpty()) << t.toStdString();
        // The compared lists are the column lists of the table and its twin, so order as well as
        // names must agree.
        EXPECT_EQ(inv().columns(t), inv().columns(t + QStringLiteral("_BAK"))) << t.toStdString();
    }
}

// A file that declares GBK and is stored in GBK bytes must yield the same row as the UTF-8
// code-table case.
TEST_F(EntityFixture, GbkFilesAreRead) {
    const QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?><DATA><CodeInfo><HYFL DM=\"10\" MC=\"服务业\"/>"
                                       "</CodeInfo></DATA>");
    // The byte overload keeps the GBK encoding on disk. The string overload would write UTF-8
    // under a GBK declaration.
    write(QStringLiteral("ZN_TRADETYPE.xml"), qx::gbk::encode(xml));
    // The map is empty because the file was already written above. Only the list file is written
    // here.
    readList({}, {{QStringLiteral("ZN_TRADETYPE.xml"), QStringLiteral("10")}});
    ASSERT_EQ(list->errorCount(), 0);
    runAll();
    EXPECT_EQ(rows(QStringLiteral("select * from ZN_TRADETYPE")), QStringList({QStringLiteral("10|服务业")}));
}

// ---------------------------------------------------------------- refused files

struct RefusedCase {
    // Shown through SCOPED_TRACE to name the failing case.
    const char *name;
    // The file's name, its WJLX kind in the list, and its content.
    QString file, kind, xml;
    QString error;  // the error added, or its start
};

// A malformed file must add exactly one error, give the list no statements at all, and be refused
// in the same words by CheckFileLayout, which works on the file alone.
TEST_F(EntityFixture, MalformedFilesCountAnErrorAndGiveNoStatements) {
    // Header shared by the range cases, of kind 03.
    const QString sellHead = QStringLiteral("<DATA><FPFS><BTXX WJLX=\"03\"/><SellListInfo>");
    // The 13-digit code is refused even though shorter codes are padded to 12 in the range case.
    // The 12-character batch is refused where the 14-character kLock batch is accepted.
    const std::vector<RefusedCase> cases{
        {"approval without its row", Q + QStringLiteral("_RTPInfo.xml"), QStringLiteral("01"),
         QStringLiteral("<DATA><QYJBXX><BTXX/></QYJBXX></DATA>"), QStringLiteral("2|sptA1000001_RTPInfo.xml：缺少元素QYJBXX/row")},
        {"a start number that is not a number", Q + QStringLiteral("_SellList.xml"), QStringLiteral("03"),
         sellHead + QStringLiteral("<Row CZLX=\"0\" FPQSHM=\"12a\" FPJSHM=\"20\" FPDM=\"1\"/></SellListInfo></FPFS></DATA>"),
         QStringLiteral("4|sptA1000001_SellList.xml：第1行起始号码FPQSHM")},
        {"an invoice code of 13 digits", Q + QStringLiteral("_SellList.xml"), QStringLiteral("03"),
         sellHead + QStringLiteral("<Row CZLX=\"0\" FPQSHM=\"1\" FPJSHM=\"2\" FPDM=\"1234567890123\"/></SellListInfo></FPFS></DATA>"),
         QStringLiteral("4|sptA1000001_SellList.xml：第1行发票代码FPDM")},
        {"no unlock batch", Q + QStringLiteral("_LockInvoice.xml"), QStringLiteral("05"),
         QStringLiteral("<DATA><JSMXXX><ROW SDRQ=\"2012-06-01\" JSZT=\"2\"/></JSMXXX></DATA>"), QStringLiteral("3|spt本次解锁批次不存在！")},
        {"an unlock batch of 12 characters", Q + QStringLiteral("_LockInvoice.xml"), QStringLiteral("05"),
         QStringLiteral("<DATA><JSMXXX><ROW BCJSRQ=\"201205010800\" SDRQ=\"2012-06-01\" JSZT=\"2\"/></JSMXXX></DATA>"),
         QStringLiteral("3|spt本次解锁批次数据不合法！")},
        {"no lock date", Q + QStringLiteral("_LockInvoice.xml"), QStringLiteral("05"),
         QStringLiteral("<DATA><JSMXXX><ROW BCJSRQ=\"20120501080000\" JSZT=\"2\"/></JSMXXX></DATA>"), QStringLiteral("3|spt锁定日期不存在！")},
        {"no unlock state", Q + QStringLiteral("_LockInvoice.xml"), QStringLiteral("05"),
         QStringLiteral("<DATA><JSMXXX><ROW BCJSRQ=\"20120501080000\" SDRQ=\"2012-06-01\"/></JSMXXX></DATA>"),
         QStringLiteral("3|spt解锁状态不存在！")},
        {"a returned invoice number that is not a number", Q + QStringLiteral("_ReturnInvoiceInfo.xml"), QStringLiteral("06"),
         QStringLiteral("<DATA><FPFS><SellListInfo><MainRow FPDM=\"1\" FPHM=\"x7\"/></SellListInfo></FPFS></DATA>"),
         QStringLiteral("5|sptA1000001_ReturnInvoiceInfo.xml：第1张发票FPHM")},
        {"a template file outside cll/", QStringLiteral("ZN_PRINTTEMPLATE.xml"), QStringLiteral("13"),
         QStringLiteral("<DATA><CodeInfo><FPMB MBBH=\"1\" SFWB=\"0\" MBLX=\"0\" HBMBWJMC=\"../x.cll\"/></CodeInfo></DATA>"),
         QStringLiteral("7|sptZN_PRINTTEMPLATE.xml：模板1的模板文件名")},
        {"not XML", QStringLiteral("ZN_ITEMTYPE.xml"), QStringLiteral("11"), QStringLiteral("<DATA><CodeInfo>"),
         QStringLiteral("7|sptZN_ITEMTYPE.xml：XML格式错误")},
    };
    // The errors are cleared and the folder rebuilt for each case, so the expected count of one
    // belongs to this file alone. readList then replaces the previous list.
    for (const RefusedCase &c : cases) {
        SCOPED_TRACE(c.name);
        errors.Clear();
        QDir(pkg).removeRecursively();
        QDir().mkpath(pkg);
        readList({{c.file, c.xml}}, {{c.file, c.kind}});
        EXPECT_EQ(list->errorCount(), 1);
        ASSERT_EQ(errors.GetErrorCount(), 1);
        EXPECT_TRUE(errors.errors().first().startsWith(c.error)) << errors.errors().first().toStdString();
        EXPECT_TRUE(list->statements().empty());
        // The check made before an import finds the same fault without a database.
        QString precheck;
        // The check takes the kind code and the full path, returns false for each case, and writes
        // a message that begins like the error the list added.
        EXPECT_FALSE(TFileList_INF_Ent::CheckFileLayout(c.kind, pkg + QLatin1Char('/') + c.file, precheck));
        EXPECT_TRUE(precheck.startsWith(c.error)) << precheck.toStdString();
    }
}

// ---------------------------------------------------------------- which files a list reads

struct SelectionCase {
    const char *name;
    std::vector<std::pair<QString, QString>> rows;  // WJMC, WJLX
    // Files written into the package. A listed name can be missing from here, as in the first
    // case.
    std::vector<QString> present;
    std::vector<std::pair<QString, QString>> selected;  // kind, name
};

// Compares the kinds and names that SelectFiles picks from a list file with what the list entity
// actually read. The cases cover a missing file, a name in the wrong letter case, numbered
// returned-invoice files, kind 07 together with 03, and the kinds 04 and 08.
TEST_F(EntityFixture, TheFileListSelectsTheExpectedFiles) {
    // Minimal bodies. Any file that is selected can be read without adding statements beyond its
    // section marks.
    const QString ret = QStringLiteral("<DATA><FPFS><SellListInfo/></FPFS></DATA>");
    const QString sell = QStringLiteral("<DATA><FPFS><BTXX/><SellListInfo/></FPFS></DATA>");
    // Both rows of the numbered case are selected, but a single row naming "_1" is not. The
    // SellList listed as 07 and 03 is selected once, under 03.
    const std::vector<SelectionCase> cases{
        {"a listed file that is not there", {{Q + QStringLiteral("_RTPInfo.xml"), QStringLiteral("01")}}, {}, {}},
        {"a name of another case is not read",
         {{QStringLiteral("a1000001_ReturnInvoiceInfo.xml"), QStringLiteral("06")}},
         {QStringLiteral("a1000001_ReturnInvoiceInfo.xml")},
         {}},
        {"two rows of returned invoices read the numbered files",
         {{Q + QStringLiteral("_ReturnInvoiceInfo_1.xml"), QStringLiteral("06")},
          {Q + QStringLiteral("_ReturnInvoiceInfo_2.xml"), QStringLiteral("06")}},
         {Q + QStringLiteral("_ReturnInvoiceInfo_1.xml"), Q + QStringLiteral("_ReturnInvoiceInfo_2.xml")},
         {{QStringLiteral("06"), Q + QStringLiteral("_ReturnInvoiceInfo_1.xml")},
          {QStringLiteral("06"), Q + QStringLiteral("_ReturnInvoiceInfo_2.xml")}}},
        {"a single row naming a numbered file is not read",
         {{Q + QStringLiteral("_ReturnInvoiceInfo_1.xml"), QStringLiteral("06")}},
         {Q + QStringLiteral("_ReturnInvoiceInfo_1.xml")},
         {}},
        {"a number-range file listed as 03 and 07 is read once, as 03",
         {{Q + QStringLiteral("_SellList.xml"), QStringLiteral("07")}, {Q + QStringLiteral("_SellList.xml"), QStringLiteral("03")}},
         {Q + QStringLiteral("_SellList.xml")},
         {{QStringLiteral("03"), Q + QStringLiteral("_SellList.xml")}}},
        {"the client's own export kinds are not read",
         {{Q + QStringLiteral("_SellList.xml"), QStringLiteral("04")}, {Q + QStringLiteral("_SellList.xml"), QStringLiteral("08")}},
         {Q + QStringLiteral("_SellList.xml")},
         {}},
    };
    for (const SelectionCase &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(pkg).removeRecursively();
        QDir().mkpath(pkg);
        std::map<QString, QString> xml;
        // The content is chosen by name: SellList files get the body with a BTXX header, and all
        // others get the returned-invoice body.
        for (const QString &p : c.present) xml[p] = p.contains(QStringLiteral("SellList")) ? sell : ret;
        readList(xml, c.rows);
        std::vector<std::pair<QString, QString>> selected;
        // SelectFiles reads the list file from disk on its own, with the company number and
        // folder, and returns kind and name pairs in its own order.
        for (const auto &sel : TFileList_INF_Ent::SelectFiles(pkg + QLatin1Char('/') + Q + QStringLiteral("_FileList.xml"), Q, pkg))
            selected.emplace_back(sel.kind, sel.fileName);
        EXPECT_EQ(selected, c.selected);
        // What the list read: one entity per kind, a section per file read.
        EXPECT_EQ(list->GetCount(), c.selected.empty() ? 0 : 1);
        if (!c.selected.empty()) {
            // Kind 07 is framed as section 3, matching "3|sptbegin" in the overlap test. For
            // example, "06" with two files expects sections(6) to be 2, and "03" alone expects
            // sections(3) to be 1.
            const int kind = c.selected.front().first.toInt();
            EXPECT_EQ(sections(kind == 7 ? 3 : kind), static_cast<int>(c.selected.size()));
        }
    }
}

// ---------------------------------------------------------------- the _BAK idiom's statements

TEST(BakIdiom, RestoreIsOneCorrelatedUpdate) {
    // Builds a single update with no parameters. Each listed column takes its value from the _BAK
    // row with matching key columns, using limit 1 so that duplicate twins yield one value. The
    // where exists clause leaves rows without a twin unchanged instead of setting them to null.
    const TSqlLine l = bakRestoreStatement(QStringLiteral("ZN_PRINTTEMPLATE"), {QStringLiteral("ZPT_ID")},
                                           {QStringLiteral("ZPT_LEFT"), QStringLiteral("ZPT_TOP")});
    EXPECT_EQ(l.text, QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=(select b.ZPT_LEFT from ZN_PRINTTEMPLATE_BAK b "
                                     "where b.ZPT_ID=ZN_PRINTTEMPLATE.ZPT_ID limit 1), ZPT_TOP=(select b.ZPT_TOP from "
                                     "ZN_PRINTTEMPLATE_BAK b where b.ZPT_ID=ZN_PRINTTEMPLATE.ZPT_ID limit 1) where exists "
                                     "(select 1 from ZN_PRINTTEMPLATE_BAK b where b.ZPT_ID=ZN_PRINTTEMPLATE.ZPT_ID)"));
    EXPECT_TRUE(l.params.empty());
}

}  // namespace
