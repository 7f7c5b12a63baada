// Data modules, taxpayer context and common class methods over a fresh main database.
#include "CommonFixture.h"

#include "qx/common/CommonClass.h"
#include "qx/common/TaxpayerId.h"
#include "qx/common/Trans.h"
#include "qx/testing/Faults.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/ReadBounds.h"
#include "qx/Settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QDir>
#include <cmath>
#include <functional>

using namespace qx::common;

using DataModule = CommonFixture;

TEST_F(DataModule, VersionAndStatementHelpers) {
    // The fixture's database records version "1011", the same value that the default gives when
    // VerInf has no row.
    EXPECT_EQ(dm->DBVersion, QStringLiteral("1011"));
    exec(QStringLiteral("delete from VerInf"));
    TDM_DB fresh;
    EXPECT_EQ(fresh.DBVersion, QStringLiteral("1011"));  // no row: the default

    qx::db::Query none(con(), QStringLiteral("select * from R_TAXPAYER"));
    // ADO_Q gives 0 both for a select over an empty table and for an update.
    EXPECT_EQ(TDM_DB::ADO_Q(none, 1), 0);
    qx::db::Query upd(con(), QStringLiteral("update C_SYSPARA set CST_MEMO='x'"));
    EXPECT_EQ(TDM_DB::ADO_Q(upd, 2), 0);

    EXPECT_EQ(dm->ExecSQLList({}), 0);
    // The statements run as one transaction: the third fails, so the two inserts before it are
    // undone and the fourth never runs. The call returns -1, the count stays 0, and a single
    // message is shown.
    const int r = dm->ExecSQLList({
        {QStringLiteral("insert into U_USERS (U_USERNAME,RTP_ID) values (:U,'1')"), {{QStringLiteral("U"), QStringLiteral("a")}}},
        {QStringLiteral("insert into U_USERS (U_USERNAME,RTP_ID) values ('b','1')"), {}},
        {QStringLiteral("insert into NO_SUCH_TABLE values (1)"), {}},
        {QStringLiteral("insert into U_USERS (U_USERNAME,RTP_ID) values ('d','1')"), {}},
    });
    EXPECT_EQ(r, -1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from U_USERS")).toInt(), 0);
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The operator's words, never the statement or the database's own text: a failure none of his
    // causes names is the database's, with its code.
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库错误！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）"));

    // ExecSQL binds the named values and returns the number of rows changed, 1 here, or -1 on
    // failure; QuerySQL gives null on failure, and each of these two failures adds one message,
    // three in all.
    EXPECT_EQ(dm->ExecSQL(QStringLiteral("update C_SYSPARA set CST_MEMO=:M where CST_NAME='DT_ID'"), {{QStringLiteral("M"), QStringLiteral("x")}}), 1);
    EXPECT_EQ(dm->ExecSQL(QStringLiteral("update NOPE set A=1")), -1);
    EXPECT_EQ(dm->QuerySQL(QStringLiteral("select bad syntax from")), nullptr);
    EXPECT_EQ(dialogs.messages().size(), 3);

    TDM_MDB mdb;
    // CC binds its values like ExecSQL and answers whether the query found a row: the DT_ID row
    // exists, but BkupInfo gives false.
    EXPECT_TRUE(mdb.CC(QStringLiteral("select * from C_SYSPARA where CST_NAME=:N"), {{QStringLiteral("N"), QStringLiteral("DT_ID")}}));
    EXPECT_FALSE(mdb.CC(QStringLiteral("select * from BkupInfo")));
}

TEST_F(DataModule, CodeListsAndInvoicePointing) {
    dm->LoadCodeLists();
    // nameOf finds the code in the first list and returns the name at the same index in the
    // second; CurrTypeItems is newline-separated text of "name-code" items.
    EXPECT_EQ(TDM_DB::nameOf(dm->BTK_IDList, dm->BTK_NAMEList, QStringLiteral("51")), QStringLiteral("企业所得税"));
    EXPECT_TRUE(dm->CurrTypeItems.startsWith(QStringLiteral("人民币-CNY\n")));
    EXPECT_EQ(dm->EntKindCodes.size(), dm->EntKindNames.size());

    // Pointing at a taxpayer without an invoice file succeeds; the first use fails.
    dm->AC_Sys_InvoiceBeforeConnect(QStringLiteral("Tax_Invoice_NOPE.db"));
    // The pointing only records the file; the failure surfaces as a qx::db::Error at the first
    // connection.
    EXPECT_THROW(dm->AC_Sys_Invoice(), qx::db::Error);
    ASSERT_TRUE(copyMadeInvoiceDb(emptyInvoiceDbPath(), invoiceDbPath(QStringLiteral("Tax_Invoice_T1.db"))));
    dm->AC_Sys_InvoiceBeforeConnect(invoiceDbFileName(QStringLiteral("T1")));
    qx::db::Query q(dm->AC_Sys_Invoice(), QStringLiteral("select U_USERID from U_USER"));
    EXPECT_EQ(q.scalar().toString(), QStringLiteral("admin"));
    // A name that would leave the folder points nowhere.
    dm->AC_Sys_InvoiceBeforeConnect(QStringLiteral("../taxdb.db"));
    EXPECT_FALSE(dm->invoicePointed());
    // invoiceDbFileName itself raises for a taxpayer id that holds a path step.
    EXPECT_THROW(invoiceDbFileName(QStringLiteral("../x")), qx::db::Error);

    // A worker gets a connection of its own.
    auto worker = TDM_DB::openTaxdbForWorker();
    EXPECT_NE(worker->handle(), dm->AC_Sys().handle());
}

// The test databases are keyed with a few key derivation rounds; the program's own databases with
// the library's default. Each opens only with its own setting.
TEST_F(DataModule, DatabasesOpenWithTheKeyDerivationTheyWereMadeWith) {
    // The database that the build made is copied byte for byte, so it keeps the library's default
    // key derivation.
    const QString built = qx::testing::distDir() + QStringLiteral("/DB/Tax_Invoice.db");
    ASSERT_TRUE(QFile::copy(built, invoiceDbPath(QStringLiteral("Tax_Invoice_P1.db"))));
    ASSERT_TRUE(copyMadeInvoiceDb(emptyInvoiceDbPath(), invoiceDbPath(QStringLiteral("Tax_Invoice_T1.db"))));

    // The test setting opens the test database, not the built one.
    ASSERT_GT(qx::Settings::intValue(QStringLiteral("Database"), QStringLiteral("KdfIterations"), 0), 0);
    dm->AC_Sys_InvoiceBeforeConnect(invoiceDbFileName(QStringLiteral("T1")));
    EXPECT_EQ(qx::db::Query(dm->AC_Sys_Invoice(), QStringLiteral("select U_USERID from U_USER")).scalar().toString(),
              QStringLiteral("admin"));
    dm->AC_Sys_InvoiceBeforeConnect(invoiceDbFileName(QStringLiteral("P1")));
    // The built database, opened with the test setting, fails to open.
    EXPECT_THROW(dm->AC_Sys_Invoice(), qx::db::Error);

    // The program's setting (none in its QxClient.ini) opens the database the build made.
    qx::Settings::setOverride(QStringLiteral("Database"), QStringLiteral("KdfIterations"), QStringLiteral("0"));
    // The copy made a taxpayer's as an import makes it, with the program's setting.
    ASSERT_TRUE(QFile::remove(invoiceDbPath(QStringLiteral("Tax_Invoice_P1.db"))));
    // copyMadeInvoiceDb rekeys the copy under the current setting, so after the override it
    // matches the program's own.
    ASSERT_TRUE(copyMadeInvoiceDb(built, invoiceDbPath(QStringLiteral("Tax_Invoice_P1.db"))));
    dm->AC_Sys_InvoiceBeforeConnect(invoiceDbFileName(QStringLiteral("P1")));
    EXPECT_EQ(qx::db::Query(dm->AC_Sys_Invoice(), QStringLiteral("select U_USERID from U_USER")).scalar().toString(),
              QStringLiteral("admin"));
    dm->AC_Sys_InvoiceBeforeConnect(invoiceDbFileName(QStringLiteral("T1")));
    // The test copy, made with the test's iteration count, now fails under the program's setting.
    EXPECT_THROW(dm->AC_Sys_Invoice(), qx::db::Error);
}

// A save an earlier version recorded by full path under another program folder (a database of its
// own there) refuses the opening of the main database with advice naming the file, at every try:
// nothing opens the database past the refusal.
TEST_F(DataModule, AnEarlierRecordUnderAnotherProgramFolderRefusesEveryOpening) {
    QTemporaryDir other;
    // A relative path lets the same database location be set up under the other folder.
    const QString database = QDir(qx::programFolder()).relativeFilePath(taxdbPath());
    ASSERT_FALSE(QDir::isAbsolutePath(database));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(other.filePath(database)).absolutePath()));
    // A 4096-byte file stands in for the other folder's own database; it has to exist for the
    // record to count as another program folder's.
    ASSERT_TRUE(qx::writeFileAtomic(other.filePath(database), QByteArray(4096, 'x')));
    const QString target = other.filePath(QStringLiteral("Declare/2024-03/a.dat"));
    exec(dm->AC_Sys(), QStringLiteral("CREATE TABLE Z_PENDINGSAVE (PS_ID INTEGER PRIMARY KEY AUTOINCREMENT, PS_KIND TEXT, "
                                      "PS_STAGED TEXT, PS_TARGET TEXT, PS_PAYLOAD TEXT)"));
    // Both the staged file and the target lie under the other folder, and the advice has to name
    // the target.
    exec(dm->AC_Sys(), QStringLiteral("insert into Z_PENDINGSAVE(PS_KIND,PS_STAGED,PS_TARGET,PS_PAYLOAD) values ('test',:S,:T,'')"),
         {{QStringLiteral("S"), other.filePath(QStringLiteral("Declare/2024-03/.a.dat.staged-AAAAAA"))}, {QStringLiteral("T"), target}});
    // Closing all connections makes the next AC_Sys reopen the database and meet the pending
    // record.
    dm->closeAll();
    // Two tries show that the first refusal leaves nothing opened, so the second try is refused
    // again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        try {
            dm->AC_Sys();
            ADD_FAILURE() << "the database opened";
        } catch (const qx::db::Error &e) {
            EXPECT_TRUE(e.advice().contains(target)) << e.advice().toStdString();
        }
    }
}

// ---------------------------------------------------------------- TTrans

class TransTest : public CommonFixture {
protected:
    // Builds one insert from the map, with column names from the keys and matching ":name"
    // parameters. QVariantMap walks its keys in sorted order, so names and parameters stay
    // aligned.
    void addTaxpayer(const QVariantMap &cols) {
        QStringList names, params;
        for (auto it = cols.cbegin(); it != cols.cend(); ++it) {
            names << it.key();
            params << ':' + it.key();
        }
        exec(QStringLiteral("insert into R_TAXPAYER (%1) values (%2)").arg(names.join(','), params.join(',')), cols);
    }
    QVariantMap base(const QString &id) {
        // These values make a plain taxpayer: levy type "0" with "00" for branches, so the loads
        // below succeed unless a case changes them.
        return {{QStringLiteral("RTP_ID"), id},         {QStringLiteral("RTP_NAME"), QStringLiteral("甲公司")},
                {QStringLiteral("RTP_LEVYTYPE"), "0"}, {QStringLiteral("EXIST_FZJG"), "00"},
                {QStringLiteral("D_ENTERPRISUM"), 12.5}, {QStringLiteral("M_STAMPFLAG"), "1"},
                {QStringLiteral("RTP_CWBBTYPE"), "2"}, {QStringLiteral("RTP_CWBBTYPE_NEW"), "0"}};
    }
    // A single TTrans is shared within each test; ClassificationCases makes a fresh one per case,
    // so no earlier load leaks into the next.
    TTrans trans;
};

TEST_F(TransTest, LoadsAFixtureTaxpayer) {
    addTaxpayer(base(QStringLiteral("T1")));
    exec(QStringLiteral("insert into R_PARTNER (RTN_ID,RP_NAME,RTP_ID) values ('P1','张三','T1'),('P2','李四','T1'),('P9','x','T2')"));
    exec(QStringLiteral("insert into T_ESALE (RTP_ID,BTI_ID,BTI_NAME) values ('T1','0101','交通运输业'),('T1','0107','服务业')"));
    exec(QStringLiteral("insert into T_STAMP_TOTAL (RTP_ID,BTI_ID,BTI_NAME,DSI_BIT) values ('T1','1','购销合同',0.0003)"));
    exec(QStringLiteral("insert into T_STAMP_HD (RTP_ID,MS_TYPE,MS_NAME,DSI_BIT) values ('T1','1','核定',0.0005)"));
    // Only the two rows that share the same JMXH text are summed, 100.5 + 1 = 101.5; the row with
    // JMXH "1" and 50 is left out.
    exec(QStringLiteral("insert into D_ENTERPRISEJM (RTP_ID,JMXH,JMSDSLJE) values ('T1','合计',100.5),('T1','合计',1),('T1','1',50)"));
    exec(QStringLiteral("insert into C_RTPSYSPARA (RTP_ID,CST_NAME,CST_VALUE) values ('T1','QYSDSYJ_ZJGYFTBL','25')"));

    EXPECT_TRUE(trans.GetCSH_DATAFromDB(QStringLiteral("T1")));
    EXPECT_EQ(trans.GetQYBH(), QStringLiteral("T1"));
    EXPECT_EQ(trans.GetQYMC(), QStringLiteral("甲公司"));
    // 12.5 comes back as text with two decimals, "12.50".
    EXPECT_EQ(trans.GetSDSYJJE(), QStringLiteral("12.50"));
    // Partners are filtered by taxpayer: P9 belongs to T2, so only two remain.
    EXPECT_EQ(trans.PartnerInfo.size(), 2u);
    EXPECT_EQ(trans.ESaleNames, (QStringList{QStringLiteral("交通运输业"), QStringLiteral("服务业")}));
    EXPECT_EQ(trans.StampHZ[2], QStringList{QStringLiteral("0.0003")});
    EXPECT_EQ(trans.StampHD[8], QStringList{QStringLiteral("0.0005")});
    EXPECT_DOUBLE_EQ(trans.GetSDSJMLJ(), 101.5);
    EXPECT_EQ(trans.GetQYSDSYJ_ZJGYFTBL(), 25);
    EXPECT_EQ(trans.GetQYSDSYJ_FJJGFTBL(), 0);  // no row keeps the previous value
    // RTP_CWBBTYPE_NEW "0" leaves the older type "2" in force; case A1 below shows that a non-zero
    // new type, "4", replaces it.
    EXPECT_EQ(trans.GetCWBBLX(), QStringLiteral("2"));
    // Empty investor columns load as "0".
    EXPECT_EQ(trans.GRDZHHHQYGRSDSLX, QStringLiteral("0"));
    EXPECT_EQ(trans.TZZBZFYKCE, QStringLiteral("0"));
}

TEST_F(TransTest, ClassificationCases) {
    struct Case {
        const char *id, *levy, *fzjg, *stamp, *cwbbNew;
        bool subOrg, mainOrg;
        bool result;
        int hzItems, hdItems;
        const char *cwbb;
        const char *message;
    };
    // The stamp flag decides which stamp lists load: "0" gives the total items only, "1" gives
    // both, and "2" or empty gives neither. A5 to A7 show the lists load even when classification
    // then fails.
    const Case cases[] = {
        {"A1", "0", "00", "0", "4", false, false, true, 1, 0, "4", nullptr},
        {"A2", "1", "01", "2", "0", true, false, true, 0, 0, "2", nullptr},
        {"A3", "1", "01", "", "0", false, false, false, 0, 0, "2", nullptr},  // head office without branches
        {"A4", "2", "01", "1", "0", false, true, true, 1, 1, "2", nullptr},
        {"A5", "3", "01", "1", "0", false, false, false, 1, 1, "2", nullptr},  // unknown kind: false, no message
        {"A6", "", "01", "1", "0", false, false, false, 1, 1, "2", "企业所得税总分机构类型不能为空"},
        {"A7", "1", "", "1", "0", false, false, false, 1, 1, "2", "企业所得税是否存在跨省市分支机构不能为空"},
    };
    for (const Case &c : cases) {
        QVariantMap row = base(QString::fromLatin1(c.id));
        row[QStringLiteral("RTP_LEVYTYPE")] = QString::fromLatin1(c.levy);
        row[QStringLiteral("EXIST_FZJG")] = QString::fromLatin1(c.fzjg);
        row[QStringLiteral("M_STAMPFLAG")] = QString::fromLatin1(c.stamp);
        row[QStringLiteral("RTP_CWBBTYPE_NEW")] = QString::fromLatin1(c.cwbbNew);
        addTaxpayer(row);
        const QVariantMap id{{QStringLiteral("I"), QString::fromLatin1(c.id)}};
        exec(QStringLiteral("insert into T_STAMP_TOTAL (RTP_ID,BTI_ID) values (:I,'1')"), id);
        exec(QStringLiteral("insert into T_STAMP_HD (RTP_ID,MS_TYPE) values (:I,'1')"), id);
        // A levy type of "1" needs a branch row to succeed (A2 against A3), and "2" takes a
        // head-office row (A4).
        if (c.subOrg) exec(QStringLiteral("insert into R_TAXPAYER_SUBORGINFO values ('S','分支',:I)"), id);
        if (c.mainOrg) exec(QStringLiteral("insert into R_TAXPAYER_MAINORGINFO values ('M','总部',:I)"), id);
        dialogs.clear();
        TTrans t;
        EXPECT_EQ(t.GetCSH_DATAFromDB(QString::fromLatin1(c.id)), c.result) << c.id;
        EXPECT_EQ(t.StampHZ[0].size(), c.hzItems) << c.id;
        EXPECT_EQ(t.StampHD[0].size(), c.hdItems) << c.id;
        EXPECT_EQ(t.GetCWBBLX(), QString::fromLatin1(c.cwbb)) << c.id;
        EXPECT_EQ(t.SubOrgs.size(), c.subOrg ? 1u : 0u) << c.id;
        EXPECT_EQ(t.MainOrg.RTP_ORGNAME, c.mainOrg ? QStringLiteral("总部") : QString()) << c.id;
        if (c.message) {
            EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.id;
        } else {
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.id;
        }
    }
    TTrans t;
    t.GetCSH_DATAFromDB(QStringLiteral("A5"));
    // Even after the load of A5 returns false, the unknown levy type 3 is still held.
    EXPECT_EQ(t.Getqysdssblx(), 3);
}

TEST_F(TransTest, MissingTaxpayerAndDates) {
    EXPECT_FALSE(trans.GetCSH_DATAFromDB(QStringLiteral("NOBODY")));
    // An unknown taxpayer reads as one whose levy type is empty, so the load fails with the
    // empty-levy-type message.
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("企业所得税总分机构类型不能为空"));
    // 2008 is a leap year, so the last day of February is the 29th.
    EXPECT_EQ(TTrans::GetLastDay(QDate(2008, 2, 10)), QDate(2008, 2, 29));
    // Deleting a file that does not exist counts as success.
    EXPECT_TRUE(TTrans::DeleteExistFile(folder->file(QStringLiteral("none.txt"))));

    addTaxpayer(base(QStringLiteral("T1")));
    // fnbGetInitInfo reports only whether the taxpayer's row can be found: T1 exists, T9 does not.
    EXPECT_TRUE(trans.fnbGetInitInfo(QStringLiteral("T1")));
    EXPECT_FALSE(trans.fnbGetInitInfo(QStringLiteral("T9")));
}

// A taxpayer whose data cannot be read is no taxpayer without data: both loads raise, the full one
// at any of its reads.
TEST_F(TransTest, LoadsThatCannotReadRaise) {
    addTaxpayer(base(QStringLiteral("T1")));
    // Each fault locks only the statement whose text contains the given fragment, so every read of
    // the full load is made to fail in turn.
    for (const char *statement : {"from R_TAXPAYER", "from R_PARTNER", "from C_RTPSYSPARA"}) {
        SCOPED_TRACE(statement);
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QString::fromLatin1(statement));
        EXPECT_THROW(trans.GetCSH_DATAFromDB(QStringLiteral("T1")), qx::db::Error);
        // fnbGetInitInfo is checked only with the R_TAXPAYER fault, which is the read these tests
        // tie it to.
        if (QLatin1String(statement) == QLatin1String("from R_TAXPAYER")) {
            EXPECT_THROW((void)trans.fnbGetInitInfo(QStringLiteral("T1")), qx::db::Error);
        }
        EXPECT_GT(locked.hits(), 0);
    }
    // The raised errors show no message themselves; nothing reaches the dialogs.
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// ---------------------------------------------------------------- TCommonClass

using CommonClassTest = CommonFixture;

TEST_F(CommonClassTest, CountersAnswerOldOrNewValue) {
    exec(QStringLiteral("update C_SYSPARA set CST_VALUE='41' where CST_NAME='DT_ID'"));
    exec(QStringLiteral("update C_SYSPARA set CST_VALUE='7' where CST_NAME='BATCH_ID'"));
    // fGetDT_ID returns the counter's current value, 41, padded to 15 digits, and leaves 42
    // stored. fGetNextKeyID instead returns the value after its step: 7 becomes 8, and fGetKeyID
    // then reads 8.
    EXPECT_EQ(TCommonClass::fGetDT_ID(), QStringLiteral("000000000000041"));
    EXPECT_EQ(TCommonClass::fGetKeyStr(QStringLiteral("DT_ID")), QStringLiteral("42"));
    EXPECT_EQ(TCommonClass::fGetNextKeyID(QStringLiteral("BATCH_ID")), 8);
    EXPECT_EQ(TCommonClass::fGetKeyID(QStringLiteral("BATCH_ID")), 8);
    // A missing or broken counter draws no number: it raises and changes nothing.
    EXPECT_THROW(TCommonClass::fGetNextKeyID(QStringLiteral("NO_SUCH")), qx::db::Error);
    // Text that is no number cannot be advanced, and the raise leaves "x1" stored as it was.
    exec(QStringLiteral("update C_SYSPARA set CST_VALUE='x1' where CST_NAME='DT_ID'"));
    EXPECT_THROW(TCommonClass::fGetDT_ID(), qx::db::Error);
    EXPECT_EQ(TCommonClass::fGetKeyStr(QStringLiteral("DT_ID")), QStringLiteral("x1"));
    // Nor does one that cannot be written: the counter keeps its value.
    {
        // The fault makes the write to C_SYSPARA fail; the hit count shows the statement was
        // actually tried.
        qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("C_SYSPARA"));
        EXPECT_THROW(TCommonClass::fGetNextKeyID(QStringLiteral("BATCH_ID")), qx::db::Error);
        EXPECT_GT(full.hits(), 0);
    }
    EXPECT_EQ(TCommonClass::fGetKeyID(QStringLiteral("BATCH_ID")), 8);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(CommonClassTest, TaxpayerParametersInsertOnlyWhenMissing) {
    TRTP_SYSPARA r{QStringLiteral("T1"), QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("m")};
    TCommonClass::PSetRtpSysParaValue(r);
    r.CST_VALUE = QStringLiteral("2");
    // PSetRtpSysParaValue adds a parameter only when it is missing, so this second call keeps "1".
    TCommonClass::PSetRtpSysParaValue(r);
    // The read overwrites CST_VALUE, so the "junk" passed in is replaced by the stored value.
    TRTP_SYSPARA q{QStringLiteral("T1"), QStringLiteral("P"), QStringLiteral("junk"), {}};
    ASSERT_TRUE(TCommonClass::fGetRtpSysParaValue(q));
    EXPECT_EQ(q.CST_VALUE, QStringLiteral("1"));
    // Only fUpDateRtpSysParaValue changes an existing value.
    TCommonClass::fUpDateRtpSysParaValue(r);
    EXPECT_TRUE(TCommonClass::fGetRtpSysParaValue(q));
    EXPECT_EQ(q.CST_VALUE, QStringLiteral("2"));
    q.CST_NAME = QStringLiteral("none");
    // A missing parameter gives false and clears CST_VALUE instead of leaving the last value read.
    EXPECT_FALSE(TCommonClass::fGetRtpSysParaValue(q));
    EXPECT_TRUE(q.CST_VALUE.isEmpty());
}

// A setting that cannot be read is no empty setting, and a write that fails is no write: each
// raises, and the stored values stay as they were.
TEST_F(CommonClassTest, SettingsThatCannotBeReadOrWrittenRaise) {
    using qx::testing::DatabaseFault;
    TRTP_SYSPARA stored{QStringLiteral("T1"), QStringLiteral("P"), QStringLiteral("1"), {}};
    TCommonClass::PSetRtpSysParaValue(stored);
    const struct {
        const char *name;
        DatabaseFault::Kind kind;
        std::function<void()> act;
    } cases[] = {
        {"named value as text", DatabaseFault::Locked, [] { TCommonClass::fGetKeyStr(QStringLiteral("DT_ID")); }},
        {"named value as number", DatabaseFault::Locked, [] { TCommonClass::fGetKeyID(QStringLiteral("DT_ID")); }},
        {"taxpayer's parameter read", DatabaseFault::Locked,
         [] {
             TRTP_SYSPARA q{QStringLiteral("T1"), QStringLiteral("P"), {}, {}};
             (void)TCommonClass::fGetRtpSysParaValue(q);
         }},
        {"taxpayer's parameter added", DatabaseFault::DiskFull,
         [] { TCommonClass::PSetRtpSysParaValue({QStringLiteral("T1"), QStringLiteral("Q"), QStringLiteral("5"), {}}); }},
        {"taxpayer's parameter changed", DatabaseFault::DiskFull,
         [] {
             TRTP_SYSPARA r{QStringLiteral("T1"), QStringLiteral("P"), QStringLiteral("9"), {}};
             TCommonClass::fUpDateRtpSysParaValue(r);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The fragment "SYSPARA" makes the fault hit the statement of each read or write on
            // the parameter table.
            DatabaseFault fault(c.kind, QStringLiteral("SYSPARA"));
            EXPECT_THROW(c.act(), qx::db::Error);
            EXPECT_GT(fault.hits(), 0);
        }
        // After each failure, P still reads "1" and Q was never added.
        TRTP_SYSPARA q{QStringLiteral("T1"), QStringLiteral("P"), {}, {}};
        ASSERT_TRUE(TCommonClass::fGetRtpSysParaValue(q));
        EXPECT_EQ(q.CST_VALUE, QStringLiteral("1"));
        q.CST_NAME = QStringLiteral("Q");
        EXPECT_FALSE(TCommonClass::fGetRtpSysParaValue(q));
    }
}

TEST_F(CommonClassTest, SavedDeclarationLookups) {
    // With no batch rows for the taxpayer, this answers true; once a batch with IFEXP '0' exists,
    // it answers false.
    EXPECT_TRUE(TCommonClass::fGetIfExp(QStringLiteral("T1")));
    exec(QStringLiteral("insert into D_TAXKIND (DT_ID,BTK_ID,RTP_ID,DT_LEVYTYPE,DT_BANCHID,UPLOADFILE,RTN_ID,DH_SBFS) "
                        "values ('000000000000001','05','T1','20','000000000000003','a.cll','P1','1')"));
    // Found by declaration id even while no batch exists at all.
    D_TaxKindRec rec;
    // This overload finds the declaration by its DT_ID alone and fills the record with its kind,
    // partner and batch.
    ASSERT_TRUE(TCommonClass::fGetIfExp(QStringLiteral("000000000000001"), rec));
    EXPECT_EQ(rec.Btk_ID, QStringLiteral("05"));
    EXPECT_EQ(rec.RTN_ID, QStringLiteral("P1"));
    EXPECT_EQ(rec.DT_BANCHID, QStringLiteral("000000000000003"));

    exec(QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP) values ('T1','000000000000003','0')"));
    EXPECT_FALSE(TCommonClass::fGetIfExp(QStringLiteral("T1")));
    EXPECT_EQ(TCommonClass::fGetBatch_ID(QStringLiteral("T1")), QStringLiteral("000000000000003"));
    D_TaxKindRec r2;
    r2.DT_LEVYTYPE = QStringLiteral("20");
    // The levy type has to be set in the record passed in, because the match uses it together with
    // the taxpayer, the kind and the batch; the found row then fills the upload file.
    ASSERT_TRUE(TCommonClass::fGetIfExp(QStringLiteral("T1"), QStringLiteral("05"), QStringLiteral("000000000000003"), r2));
    EXPECT_EQ(r2.UPLOADFILE, QStringLiteral("a.cll"));
    D_TaxKindRec r3;
    r3.DT_LEVYTYPE = QStringLiteral("20");
    // With a partner given, only the declaration saved for that partner matches: P1 does, P2 does
    // not.
    EXPECT_TRUE(TCommonClass::fGetIfExp(QStringLiteral("T1"), QStringLiteral("05"), QStringLiteral("000000000000003"), r3, QStringLiteral("P1")));
    EXPECT_FALSE(TCommonClass::fGetIfExp(QStringLiteral("T1"), QStringLiteral("05"), QStringLiteral("000000000000003"), r3, QStringLiteral("P2")));

    D_YJCS yj;
    yj.DT_LEVYTYPE = QStringLiteral("38");
    // No row backs levy type 38, so nothing is found.
    EXPECT_FALSE(TCommonClass::FGet_YJXZ(yj));
    exec(QStringLiteral("insert into D_ENTERPRISEA (DT_ID,DEA_XZ,DH_QYSDSSBFS,EXIST_FZJG) values ('D13',2,1,'01')"));
    D_TaxKindRec hj;
    hj.DT_ID = QStringLiteral("D13");
    hj.DT_LEVYTYPE = QStringLiteral("13");
    // The record is read from D_ENTERPRISEA by DT_ID: DEA_XZ 2 becomes HJXZ, and EXIST_FZJG is
    // copied over.
    ASSERT_TRUE(TCommonClass::FGet_HJXZ(hj));
    EXPECT_EQ(hj.HJXZ, 2);
    EXPECT_EQ(hj.EXIST_FZJG, QStringLiteral("01"));
}

TEST_F(CommonClassTest, TemplateLookupsCheckNamesAgainstTheSchema) {
    QStringList sql, keys;
    EXPECT_FALSE(TCommonClass::fGetDELSQL(sql, keys, QStringLiteral("none.cll")));
    // On a miss both lists stay empty.
    EXPECT_TRUE(sql.isEmpty() && keys.isEmpty());
    exec(QStringLiteral("insert into Z_TBTOSHEET values ('r.cll',1,'D_ENTERPRISEHD','DT_ID'),('r.cll',0,'D_ENTERPRISEA','DT_ID')"));
    ASSERT_TRUE(TCommonClass::fGetDELSQL(sql, keys, QStringLiteral("r.cll")));
    // The row with the second column 0 comes first even though it was inserted second. Each
    // statement deletes by its key, and keys holds one key for each statement.
    EXPECT_EQ(sql.first(), QStringLiteral("delete from D_ENTERPRISEA where DT_ID=:DT_ID"));
    EXPECT_EQ(keys, (QStringList{QStringLiteral("DT_ID"), QStringLiteral("DT_ID")}));
    exec(QStringLiteral("insert into Z_TBTOSHEET values ('bad.cll',0,'D_TAXKIND; drop table R_TAXPAYER','DT_ID')"));
    // A table name that is not a plain name raises and leaves both lists empty.
    EXPECT_THROW((void)TCommonClass::fGetDELSQL(sql, keys, QStringLiteral("bad.cll")), qx::db::Error);
    EXPECT_TRUE(sql.isEmpty() && keys.isEmpty());

    exec(QStringLiteral("insert into Z_BTKTOCELL (BTK_ID,DT_LEVYTYPE,ZB_INITFILENAME) values ('51','98','qysds.cll')"));
    QString file = QStringLiteral("junk");
    // The name passed in is overwritten on a hit and cleared on a miss.
    EXPECT_TRUE(TCommonClass::fGetCellFileNmae(QStringLiteral("51"), QStringLiteral("98"), file));
    EXPECT_EQ(file, QStringLiteral("qysds.cll"));
    EXPECT_FALSE(TCommonClass::fGetCellFileNmae(QStringLiteral("51"), QStringLiteral("99"), file));
    EXPECT_TRUE(file.isEmpty());
}

TEST_F(CommonClassTest, DifferentialLevyLookupsBindTheirValues) {
    exec(QStringLiteral("insert into DM_CEZS_DSXM values ('01','旅游业'),('02','建筑\"业')"));
    exec(QStringLiteral("insert into RD_YYS_ZEZS values ('T1','01','0107'),('T1','01','0101'),('T1','02','0102')"));
    // The name is trimmed before lookup, and a name that holds a double quote still matches,
    // because the values are bound.
    EXPECT_EQ(TCommonClass::GetCEZS_YSXMIdByMC(QStringLiteral(" 旅游业 ")), QStringLiteral("01"));
    EXPECT_EQ(TCommonClass::GetCEZS_YSXMIdByMC(QStringLiteral("建筑\"业")), QStringLiteral("02"));
    EXPECT_EQ(TCommonClass::Get_CEZS_PZZLIdByMC(QStringLiteral("发票")), QStringLiteral("01"));
    // Item 01 has two rows for T1, but each item name appears once, and each name ends with a line
    // break.
    EXPECT_EQ(TCommonClass::Get_CEZS_YSXMMC(QStringLiteral("T1")), QStringLiteral("旅游业\n建筑\"业\n"));
    // Item 01 has two rows for T1, so the text holds two line breaks.
    EXPECT_EQ(TCommonClass::Get_CEZS_SYSMMC(QStringLiteral("T1"), QStringLiteral("01")).count('\n'), 2);
    // Each item is written as name##id$.
    EXPECT_EQ(TCommonClass::Get_CEZS_YSXMMC_1(QStringLiteral("T1")), QStringLiteral("旅游业##01$建筑\"业##02$"));
    // An id made of quotes and a condition is matched as plain text, so it finds nothing.
    EXPECT_EQ(TCommonClass::GetCEZS_KCXMMCById(QStringLiteral("x' or '1'='1")), QString());
}

// A differential-levy look-up that cannot read is no empty list and no empty name: each raises
// (the data module has said the database's message), whichever of its statements fails.
TEST_F(CommonClassTest, DifferentialLevyLookupsThatCannotReadRaise) {
    using qx::testing::DatabaseFault;
    exec(QStringLiteral("insert into DM_CEZS_DSXM values ('01','旅游业')"));
    exec(QStringLiteral("insert into RD_YYS_ZEZS values ('T1','01','0107')"));
    const struct {
        const char *table;  // the statement that fails reads this table
        std::function<QString()> lookup;
    } cases[] = {
        {"RD_YYS_ZEZS", [] { return TCommonClass::Get_CEZS_YSXMMC(QStringLiteral("T1")); }},
        {"RD_YYS_ZEZS", [] { return TCommonClass::Get_CEZS_YSXMMC_1(QStringLiteral("T1")); }},
        {"RD_YYS_ZEZS", [] { return TCommonClass::Get_CEZS_SYSMMC(QStringLiteral("T1"), QStringLiteral("01")); }},
        {"B_DEDUCTITEM_COMPARISON", [] { return TCommonClass::Get_CEZS_KCXMMC(QStringLiteral("x")); }},
        {"B_VOUCHERTYPE", [] { return TCommonClass::Get_CEZS_PZZLMC(); }},
        {"B_VOUCHERTYPE", [] { return TCommonClass::Get_CEZS_PZZLMC_1(); }},
        {"DM_CEZS_DSXM", [] { return TCommonClass::Get_CEZS_YSXMMC(QStringLiteral("T1")); }},
        {"DM_CEZS_DSXM", [] { return TCommonClass::GetCEZS_YSXMIdByMC(QStringLiteral("旅游业")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.table);
        // The lock fault hits only the statement that reads the named table, so each case fails at
        // one chosen read; Get_CEZS_YSXMMC appears twice, so both of its reads are covered.
        DatabaseFault locked(DatabaseFault::Locked, QString::fromLatin1(c.table));
        EXPECT_THROW(c.lookup(), qx::db::Error);
        EXPECT_GT(locked.hits(), 0);
    }
}

// Taxpayer ids name files and folders: letters and digits, at most 40 of them.
TEST(TaxpayerId, LettersAndDigitsUpToForty) {
    EXPECT_TRUE(isValidTaxpayerId(QStringLiteral("4401ABc9")));
    EXPECT_FALSE(isValidTaxpayerId(QStringLiteral("44 01")));
    EXPECT_FALSE(isValidTaxpayerId(QStringLiteral("../1")));
    EXPECT_FALSE(isValidTaxpayerId(QString()));
    EXPECT_TRUE(isValidTaxpayerId(QString(40, QLatin1Char('7'))));
    EXPECT_FALSE(isValidTaxpayerId(QString(41, QLatin1Char('7'))));
}

TEST(CommonClassText, DRoundMovesAwayFromZero) {
    struct Case { double x; int n; double expected; };
    // The rounding always moves outward at the nth decimal: 1.231 and 1.2300001 become 1.24,
    // -1.231 becomes -1.24, and 2.5 at 0 becomes 3. Values that already sit on the step stay put:
    // 1.1, 0.07 and 123456789.12.
    const Case cases[] = {{1.1, 2, 1.10},  {0.07, 2, 0.07},   {1.231, 2, 1.24},  {-1.231, 2, -1.24},
                          {2.5, 0, 3.0},   {2.0, 0, 2.0},     {1.005, 2, 1.01},  {0.0, 2, 0.0},
                          {123456789.12, 2, 123456789.12}, {123456789.121, 2, 123456789.13}, {1.2300001, 2, 1.24}};
    for (const Case &c : cases) EXPECT_NEAR(TCommonClass::DRound(c.x, c.n), c.expected, 1e-9) << c.x << " @" << c.n;
    // Exactly the nearest double of the step, not a neighbour of it.
    EXPECT_EQ(TCommonClass::DRound(1.1, 2), 1.1);
    EXPECT_EQ(TCommonClass::DRound(0.07, 2), 0.07);
}

TEST(CommonClassText, ListsTextsAndDates) {
    QStringList l;
    // "ab;cd" is split on ';' into four slots, each laid over the mask "********". The slots past
    // the text stay as the whole mask, and the first item comes back in capitals.
    EXPECT_TRUE(TCommonClass::fbGetStrList(l, QStringLiteral("ab;cd"), 4, QStringLiteral("********")));
    EXPECT_EQ(l, (QStringList{QStringLiteral("AB******"), QStringLiteral("cd******"), QStringLiteral("********"), QStringLiteral("********")}));
    QStringList m;
    // An empty item between two commas is kept, but the trailing one is not.
    EXPECT_TRUE(TCommonClass::fbGetStrToList(m, QStringLiteral("a,,b,"), QStringLiteral(",")));
    EXPECT_EQ(m, (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    QString s = QStringLiteral("a\\b\\c");
    TCommonClass::fReplaceStr(s, QStringLiteral("\\"), QStringLiteral("/"));
    EXPECT_EQ(s, QStringLiteral("a/b/c"));
    EXPECT_EQ(TCommonClass::DateEndOfMonth(QDate(2009, 12, 5)), QDate(2009, 12, 31));
    EXPECT_EQ(TCommonClass::DateEndOfMonth(QDate(2008, 2, 1)), QDate(2008, 2, 29));
    EXPECT_EQ(TCommonClass::DateBeginOfMonth(QDate(2008, 2, 17)), QDate(2008, 2, 1));
    // A dotted year.month.day with single-digit parts is accepted; a date with no separators, or
    // one with an impossible day, gives an invalid date.
    EXPECT_EQ(CnStrToDate(QStringLiteral("2009.7.1")), QDate(2009, 7, 1));
    EXPECT_FALSE(CnStrToDate(QStringLiteral("20090701")).isValid());
    EXPECT_FALSE(CnStrToDate(QStringLiteral("2009-2-30")).isValid());
    int pos = 0;
    // ExtractSubstr moves pos past the separator, so the second call starts at "cd".
    EXPECT_EQ(ExtractSubstr(QStringLiteral("ab,cd"), pos, {','}), QStringLiteral("ab"));
    EXPECT_EQ(ExtractSubstr(QStringLiteral("ab,cd"), pos, {','}), QStringLiteral("cd"));
    TCellHelp h;
    // The text is split on the marker into fields; the seventh field keeps the rest of the text,
    // marker included, so F7 is "7【8".
    TCommonClass::fGetHelpContent(h, QStringLiteral("1【2【3【4【5【6【7【8"), QStringLiteral("【"));
    EXPECT_EQ(h.F6, QStringLiteral("6"));
    EXPECT_EQ(h.F7, QStringLiteral("7【8"));
}

// A version file past its bound is refused by its name before it is read (its opening is the one
// read step); one at its bound gives its version.
// bound held: common/src/services/CommonClass.cpp:fsGetCurrentVersion
TEST(CommonClassVersion, AVersionFilePastItsBoundIsRefusedByItsNameBeforeItIsRead) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("CurrentVersion.ini"));
    const auto versionFileOf = [](qint64 size) {
        QByteArray all("[CurrentVersion]\nvalue=3310\n");
        // Pads with ';' until the file is exactly the given size, while the file still reads as
        // version 3310.
        all += QByteArray(size - all.size(), ';');
        return all;
    };
    ASSERT_TRUE(qx::writeFileAtomic(file, versionFileOf(qx::bounds::VersionFile + 1)));
    {
        const qx::testing::FileFault steps(qx::FileStep::Read, 0, QStringLiteral("CurrentVersion.ini"));  // counts, fails none
        try {
            (void)TCommonClass::fsGetCurrentVersion(file);
            ADD_FAILURE() << "the file was read";
        } catch (const qx::ReadError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("版本文件【CurrentVersion.ini】不能读取！\n原因：文件过大"));
        }
        // The file step counter sees exactly one read step, the opening, so the size is checked
        // before any content is read.
        EXPECT_EQ(steps.hits(), 1);
    }
    ASSERT_TRUE(qx::writeFileAtomic(file, versionFileOf(qx::bounds::VersionFile)));
    // A file of exactly the bound is accepted and gives its version.
    EXPECT_EQ(TCommonClass::fsGetCurrentVersion(file), QStringLiteral("3310"));
    qx::clearLastWriteCause();
}
