// The invoice services over a copy of the empty invoice database.
#include "test_invoice_fixture.h"

#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCheckDialog.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/testing/Faults.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <QFileInfo>
#include <QTreeWidget>
#include <QLabel>

using namespace qx::common;

using InvoiceServices = InvoiceFixture;

// The counter's stored value is the key handed out, left-padded with zeros to 15 characters: "41"
// becomes "000000000000041". The stored value then moves on by one to "42".
TEST_F(InvoiceServices, KeysAreDrawnOrTheDrawFails) {
    // Pinning the counter to a known value makes the padded key and the next stored value
    // predictable.
    exec(QStringLiteral("update CN_SYSPARAM set CST_VALUE='41' where CST_NAME='CUL_FILECODE'"));
    EXPECT_EQ(TInvoiceCommonClass::fGetKey_ID(inv(), QStringLiteral("CUL_FILECODE")), QStringLiteral("000000000000041"));
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CUL_FILECODE'")).toString(),
              QStringLiteral("42"));
    // Drawing a key also stamps the counter's edit time. It equals the fixture's `now`, so the
    // code takes its clock from there rather than from the system time.
    EXPECT_EQ(TInvoiceCommonClass::fGetLastEditTime(inv(), QStringLiteral("CUL_FILECODE")), now);

    // Inside a save that rolls back, the key goes back too.
    {
        // The transaction is never committed. Its destructor at the closing brace undoes the step
        // from 42 to 43, so the key drawn inside must not be counted as spent.
        qx::db::Transaction t(inv());
        EXPECT_EQ(TInvoiceCommonClass::fGetKey_ID(inv(), QStringLiteral("CUL_FILECODE")), QStringLiteral("000000000000042"));
    }
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CUL_FILECODE'")).toString(),
              QStringLiteral("42"));

    // A counter that is not there is the program's refusal of what the database holds: said with
    // words of its own, never with the library's words for a code it never answered.
    try {
        // A counter name with no row must throw, not hand out a key.
        TInvoiceCommonClass::fGetKey_ID(inv(), QStringLiteral("NO_SUCH_COUNTER"));
        ADD_FAILURE() << "a key was drawn from a counter that is not there";
    } catch (const qx::db::Error &e) {
        // failureText builds the message as the caller's heading, a newline, then "原因：" and a
        // cause phrased by the program.
        EXPECT_EQ(qx::db::failureText(e, QStringLiteral("数据库错误！")),
                  QStringLiteral("数据库错误！\n原因：数据库中的数据不能满足该操作的需要"));
    }
    // A counter whose stored value is empty is refused like a missing one.
    exec(QStringLiteral("update CN_SYSPARAM set CST_VALUE='' where CST_NAME='CIMI_FILECODE'"));
    EXPECT_THROW(TInvoiceCommonClass::fGetKey_ID(inv(), QStringLiteral("CIMI_FILECODE")), qx::db::Error);
    // When the draw fails, the edit time read for that counter comes back as an invalid QDateTime
    // rather than some default time.
    EXPECT_FALSE(TInvoiceCommonClass::fGetLastEditTime(inv(), QStringLiteral("CIMI_FILECODE")).isValid());
}

// IsHasInvalidStr answers true when any character from its refused set appears in the text. When
// it refuses, it shows exactly one dialog naming the character between full-width quotes.
TEST_F(InvoiceServices, InvalidCharactersAreNamed) {
    // One row per text: whether it must be refused, and the single dialog text expected when it
    // is.
    struct Text {
        QString text;
        bool refused;
        QString message;
    };
    // Since 北京磡村 is accepted, the check works on characters and not on the text's encoded bytes.
    const std::vector<Text> texts = {
        {QStringLiteral("北京磡村"), false, {}},  // its second GBK byte is 0x7C, yet it holds no "|"
        {QStringLiteral("普通文字 123"), false, {}},
        {QStringLiteral("a|b"), true, QStringLiteral("＂|＂在本系统为非法字符!")},
        {QStringLiteral("A&B"), true, QStringLiteral("＂&＂在本系统为非法字符!")},
        {QStringLiteral("it's"), true, QStringLiteral("＂'＂在本系统为非法字符!")},
        {QStringLiteral("x&y,z"), true, QStringLiteral("＂,＂在本系统为非法字符!")},  // the first of the set wins
        {QStringLiteral("a") + QChar(15), true, QStringLiteral("＂") + QChar(15) + QStringLiteral("＂在本系统为非法字符!")},
    };
    // In the "x&y,z" row, "," is named although "&" comes first in the text. The order of the
    // refused set therefore decides which character is reported, not the position in the text.
    for (const Text &t : texts) {
        // The trace tags any failure with the text under test, because seven rows share one loop.
        SCOPED_TRACE(t.text.toStdString());
        // Dialogs are cleared each round, so messages() holds only what this text produced.
        dialogs.clear();
        EXPECT_EQ(TInvoiceCommonClass::IsHasInvalidStr(t.text), t.refused);
        // An accepted text must raise no dialog at all, not even an empty one.
        EXPECT_EQ(dialogs.messages(), t.refused ? QStringList{t.message} : QStringList{});
    }
}

// ExecSQLList runs the list in one transaction. On the first failure it rolls back, answers -1,
// shows one dialog and logs the failing statement with its password value masked.
TEST_F(InvoiceServices, FailingStatementListRollsBackLogsMaskedAndShowsTheMessage) {
    // The third statement fails because the table does not exist. The second binds a parameter
    // named PASSWD, so masking can be checked both in a statement that succeeds and in one that
    // fails.
    const std::vector<Statement> list = {
        {QStringLiteral("insert into CN_SYSTEMSETINFO (DS_NAME, DS_VALUE) values ('A', '1')"), {}},
        {QStringLiteral("update U_USER set U_PASSWD=:PASSWD where U_USERID=:ID"),
         {{QStringLiteral("PASSWD"), QStringLiteral("TopSecret9")}, {QStringLiteral("ID"), QStringLiteral("admin")}}},
        {QStringLiteral("insert into NO_SUCH_TABLE (X) values (:PASSWD)"), {{QStringLiteral("PASSWD"), QStringLiteral("TopSecret9")}}},
        {QStringLiteral("insert into CN_SYSTEMSETINFO (DS_NAME, DS_VALUE) values ('B', '1')"), {}},
    };
    // -1 is the failure answer, whichever statement failed.
    EXPECT_EQ(TInvoiceCommonClass::ExecSQLList(list), -1);
    // Zero rows shows that the insert of 'A', which ran before the failure, was rolled back.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_SYSTEMSETINFO")).toInt(), 0);
    // Only one dialog appears, although the list holds four statements and one of them failed.
    ASSERT_EQ(dialogs.messages().size(), 1);
    // The operator's words, never the statement or the database's own text: a failure none of his
    // causes names is the database's, with its code.
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库错误！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）"));

    // The error log lives in a "log" folder directly under the program folder.
    const QString log = TInvoiceCommonClass::ErrSqlLogPath();
    EXPECT_EQ(QFileInfo(log).absolutePath(), QDir(folder->path()).absoluteFilePath(QStringLiteral("log")));
    // None of the group or other read and write bits may be set on the log. The masked permissions
    // must compare equal to an empty set.
    EXPECT_EQ(QFileInfo(log).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup |
                                              QFileDevice::WriteOther),
              QFileDevice::Permissions());
    // The log is read back with the class's own text loader, so both sides use the same encoding.
    const QString logged = TInvoiceCommonClass::LoadStrFromTextFile(log);
    EXPECT_TRUE(logged.contains(QStringLiteral("NO_SUCH_TABLE")));
    // Parameter values are logged by name. A parameter named PASSWD appears as ":PASSWD = ***"
    // instead of its value.
    EXPECT_TRUE(logged.contains(QStringLiteral(":PASSWD = ***")));
    EXPECT_FALSE(logged.contains(QStringLiteral("TopSecret9")));
    EXPECT_FALSE(logged.contains(QStringLiteral("U_USER")));  // only the failing statement

    // Without the transaction the statements before the failing one stay.
    EXPECT_EQ(TInvoiceCommonClass::ExecSQLListNoTran(list), -1);
    // One row remains. 'A' was kept because no transaction wraps the list, and 'B' never ran
    // because execution stops at the failing statement.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_SYSTEMSETINFO")).toInt(), 1);
    // An empty list runs nothing and answers 0.
    EXPECT_EQ(TInvoiceCommonClass::ExecSQLList({}), 0);

    // An unwritable log hides neither the message nor the answer.
    QFile::remove(log);
    // With the log folder removed, a plain file named "log" takes its place, so the folder cannot
    // be created again.
    QDir(folder->path()).rmdir(QStringLiteral("log"));
    QFile blocker(folder->file(QStringLiteral("log")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The blocker's mode is taken before the call. Any attempt to tighten permissions on a "log"
    // path that is not a folder would then show up in the comparison below.
    const QFileDevice::Permissions blockerMode = QFileInfo(blocker.fileName()).permissions();
    dialogs.clear();
    // The log cannot be written, yet the statement list still answers -1.
    EXPECT_EQ(TInvoiceCommonClass::ExecSQLList(list), -1);
    // The operator still gets exactly one message when writing the log fails.
    EXPECT_EQ(dialogs.messages().size(), 1);
    // The file in the folder's place is no folder of the log: its permissions stay.
    EXPECT_EQ(QFileInfo(blocker.fileName()).permissions(), blockerMode);
}

// Setting a name twice must leave one row holding the second value, not two rows.
TEST_F(InvoiceServices, SettingsAreReplacedInOneStep) {
    EXPECT_TRUE(TInvoiceCommonClass::SetSystemSetInfo(QStringLiteral("PrintPort"), QStringLiteral("LPT1")));
    EXPECT_TRUE(TInvoiceCommonClass::SetSystemSetInfo(QStringLiteral("PrintPort"), QStringLiteral("USB1")));
    EXPECT_EQ(TInvoiceCommonClass::GetSystemSetInfo(QStringLiteral("PrintPort")), QStringLiteral("USB1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_SYSTEMSETINFO")).toInt(), 1);
    // A name with no row reads as an empty QString.
    EXPECT_EQ(TInvoiceCommonClass::GetSystemSetInfo(QStringLiteral("nothing")), QString());

    // A value that cannot be written leaves the old one in place.
    exec(QStringLiteral("create trigger refuse before insert on CN_SYSTEMSETINFO when new.DS_VALUE='bad' "
                        "begin select raise(abort, 'refused'); end"));
    // The trigger fires only on insert, so setting an existing name goes through an insert. The
    // call answers false, and USB1 is still read afterward, so the old row is not lost when that
    // insert aborts.
    EXPECT_FALSE(TInvoiceCommonClass::SetSystemSetInfo(QStringLiteral("PrintPort"), QStringLiteral("bad")));
    EXPECT_EQ(TInvoiceCommonClass::GetSystemSetInfo(QStringLiteral("PrintPort")), QStringLiteral("USB1"));
}

// The hash is recognised by isOperatorPasswordHash and never contains the plain password.
// Verification is case-sensitive.
TEST_F(InvoiceServices, OperatorPasswordsAreHashed) {
    const QString stored = hashOperatorPassword(QStringLiteral("Ab1234"));
    EXPECT_TRUE(isOperatorPasswordHash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("Ab1234")));
    EXPECT_NE(stored, hashOperatorPassword(QStringLiteral("Ab1234")));  // salted
    EXPECT_TRUE(verifyOperatorPassword(stored, QStringLiteral("Ab1234")));
    EXPECT_FALSE(verifyOperatorPassword(stored, QStringLiteral("ab1234")));
    // A hashed password never matches an empty entry.
    EXPECT_FALSE(verifyOperatorPassword(stored, QString()));
    EXPECT_TRUE(verifyOperatorPassword(QString(), QString()));  // the shipped administrator
    // An empty stored value matches only an empty entry.
    EXPECT_FALSE(verifyOperatorPassword(QString(), QStringLiteral("x")));
    EXPECT_TRUE(verifyOperatorPassword(QStringLiteral("old123"), QStringLiteral("old123")));  // a row from before hashing
    // A stored value that is not a hash is compared as plain text, and still case-sensitively.
    EXPECT_FALSE(verifyOperatorPassword(QStringLiteral("old123"), QStringLiteral("OLD123")));

    // The fresh database lets admin in with an empty password.
    EXPECT_TRUE(TInvoiceCommonClass::U_Logined(QStringLiteral("admin"), QString()));
    // ResetPassWd is given no user id. The test then checks admin's row, the user logged in by the
    // call just above.
    ASSERT_TRUE(TInvoiceCommonClass::ResetPassWd(QStringLiteral("NewPass1"), inv()));
    const QString row = scalar(QStringLiteral("select U_PASSWD from U_USER where U_USERID='admin'")).toString();
    // The new password is stored as a hash, not in plain text.
    EXPECT_TRUE(isOperatorPasswordHash(row));
    dialogs.clear();
    // A password differing only in case is refused, and the refusal is shown as a dialog.
    EXPECT_FALSE(TInvoiceCommonClass::U_Logined(QStringLiteral("admin"), QStringLiteral("newpass1")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("用户名密码错误！"));
    EXPECT_TRUE(TInvoiceCommonClass::U_Logined(QStringLiteral("admin"), QStringLiteral("NewPass1")));
    // An empty user name gets its own message, distinct from the wrong-password one.
    EXPECT_FALSE(TInvoiceCommonClass::U_Logined(QString(), QString()));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请输入用户名密码！"));
}

// isHasDBFile reports whether a taxpayer's invoice database file exists. A taxpayer id carrying a
// path part such as "../" is refused outright.
TEST_F(InvoiceServices, TaxpayerDatabaseFiles) {
    EXPECT_TRUE(TInvoiceCommonClass::isHasDBFile(taxpayer()));
    EXPECT_FALSE(TInvoiceCommonClass::isHasDBFile(QStringLiteral("T0000002")));
    EXPECT_FALSE(TInvoiceCommonClass::isHasDBFile(QStringLiteral("../DB/Tax_Invoice")));
    // A name with a separator is refused, and the current invoice file stays the one checked just
    // below.
    EXPECT_FALSE(TInvoiceCommonClass::PointInvoiceDb(QStringLiteral("a/b")));
    // The invoice database name is "Tax_Invoice_" plus the taxpayer id plus ".db", here T0000001.
    EXPECT_EQ(dm->invoiceFileName(), QStringLiteral("Tax_Invoice_T0000001.db"));

    // Set aside twice in the same second: the second replaces the first.
    exec(QStringLiteral("insert into CN_SYSTEMSETINFO values ('first', '1')"));
    // The set-aside name joins taxpayer, a yyyyMMddhhmmss stamp and the operator, ending in
    // ".DEL". The stamp 20120510100000 must come from the fixture's clock for this fixed name to
    // match.
    const QString aside = folder->file(QStringLiteral("DB/Tax_Invoice_T0000001_20120510100000_admin.DEL"));
    // DelInvoiceData moves the database aside instead of deleting it.
    ASSERT_TRUE(TInvoiceCommonClass::DelInvoiceData(taxpayer(), QStringLiteral("admin")));
    EXPECT_TRUE(QFileInfo::exists(aside));
    EXPECT_FALSE(TInvoiceCommonClass::isHasDBFile(taxpayer()));
    EXPECT_TRUE(TInvoiceCommonClass::DelInvoiceData(taxpayer(), QStringLiteral("admin")));  // nothing left to move
    // The empty template Tax_Invoice.db has no CN_SYSTEMSETINFO rows, which tells it apart from
    // the first set-aside copy holding 'first'.
    ASSERT_TRUE(QFile::copy(folder->file(QStringLiteral("DB/Tax_Invoice.db")),
                            folder->file(QStringLiteral("DB/Tax_Invoice_T0000001.db"))));
    // Same taxpayer, same operator and same second produce the same .DEL name. The second move
    // must replace the first file, not fail.
    ASSERT_TRUE(TInvoiceCommonClass::DelInvoiceData(taxpayer(), QStringLiteral("admin")));
    {
        qx::db::Connection set;
        // The set-aside file opens with the invoice key, so the move keeps it readable with that
        // key.
        set.open(aside, qx::testing::TempProgramFolder::invoiceKey());
        qx::db::Query q(set, QStringLiteral("select count(*) from CN_SYSTEMSETINFO"));
        EXPECT_EQ(q.scalar().toInt(), 0);  // the later file
    }
    // Exactly one .DEL file remains after two moves within the same second.
    EXPECT_EQ(QDir(folder->file(QStringLiteral("DB"))).entryList({QStringLiteral("*.DEL")}).size(), 1);

    ASSERT_TRUE(QFile::copy(folder->file(QStringLiteral("DB/Tax_Invoice.db")),
                            folder->file(QStringLiteral("DB/Tax_Invoice_T0000001.db"))));
    // An operator name with "../" is refused, so it cannot steer the .DEL name outside the DB
    // folder.
    EXPECT_FALSE(TInvoiceCommonClass::DelInvoiceData(taxpayer(), QStringLiteral("../x")));
    // A taxpayer id with "../" is refused as well. The check below confirms the database was not
    // moved.
    EXPECT_FALSE(TInvoiceCommonClass::DelInvoiceData(QStringLiteral("../T"), QStringLiteral("admin")));
    EXPECT_TRUE(TInvoiceCommonClass::isHasDBFile(taxpayer()));
    // RegisterOCX answers true for the control file placed in the program folder.
    EXPECT_TRUE(TInvoiceCommonClass::RegisterOCX(folder->file(QStringLiteral("CellCtrl5.ocx"))));
}

// Of the four invoice rows, 1 carries the current unlock date, 2 an older one and 3 none. Row 4 is
// a patch invoice whose code holds a literal "%".
TEST_F(InvoiceServices, LockDateQueriesBindTheirValues) {
    exec(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS) values ('2012-04-01 08:00:00', '2')"));
    exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICETYPE, "
                        "CUL_IFPATCHINVOICE, CUL_CURRENTUNLOCKDATE) values "
                        "('1', '144001100001', '00000001', '0', '0', '2012-04-01 08:00:00'), "
                        "('2', '144001100001', '00000002', '0', '0', '2012-01-01 08:00:00'), "
                        "('3', '144001100001', '00000003', '0', '0', NULL), "
                        "('4', '14400%100001', '00000004', '0', '1', '2012-04-01 08:00:00')"));
    QString date;
    // GetCurrentUnlockDate fills its out parameter from the CN_LOCKINVOICE row.
    TInvoiceCommonClass::GetCurrentUnlockDate(date);
    EXPECT_EQ(date, QStringLiteral("2012-04-01 08:00:00"));
    // 0 means the row's unlock date equals the current one. 1 means it differs, including when it
    // is NULL, as the next line checks.
    EXPECT_EQ(TInvoiceCommonClass::IfNotCurLockDate(QStringLiteral("144001100001"), QStringLiteral("00000001"), date), 0);
    EXPECT_EQ(TInvoiceCommonClass::IfNotCurLockDate(QStringLiteral("144001100001"), QStringLiteral("00000002"), date), 1);
    EXPECT_EQ(TInvoiceCommonClass::IfNotCurLockDate(QStringLiteral("144001100001"), QStringLiteral("00000003"), date), 1);

    // Runs a built Statement with its own parameters bound and returns the matching file codes in
    // order. The SQL fragments are thereby checked against the data, not by text.
    auto keys = [this](const Statement &s) {
        QStringList out;
        qx::db::Query q(inv(), s.sql + QStringLiteral(" order by CUL_FILECODE"));
        bindAll(q, s.params);
        for (q.open(); !q.eof(); q.next()) out << q.text(QStringLiteral("CUL_FILECODE"));
        return out;
    };
    // Kind 4 picks the non-patch rows whose date is not current: rows 2 and 3, with the NULL row
    // counted.
    EXPECT_EQ(keys(TInvoiceCommonClass::CreateSQLStr({}, {}, 4, date)), (QStringList{"2", "3"}));
    // Kind 5 picks row 4, the only patch row, even though its date is the current one.
    EXPECT_EQ(keys(TInvoiceCommonClass::CreateSQLStr({}, {}, 5, date)), QStringList{"4"});
    // A "%" filter matches nothing, so it is bound as a value and not treated as a LIKE wildcard
    // that would match every row.
    EXPECT_TRUE(keys(TInvoiceCommonClass::CreateSQLStr(QStringLiteral("%"), {}, 4, date)).isEmpty());  // a literal %
    // A filter full of quotes matches no row, showing that it reaches the database as a bound
    // value.
    EXPECT_TRUE(keys(TInvoiceCommonClass::CreateSQLStr(QStringLiteral("' or '1'='1"), {}, 4, date)).isEmpty());
    // The second filter, "03", selects start number 00000003 and not 00000002.
    EXPECT_EQ(keys(TInvoiceCommonClass::CreateSQLStr({}, QStringLiteral("03"), 4, date)), QStringList{"3"});
    // Kind 2 builds no statement, and callers get empty SQL.
    EXPECT_TRUE(TInvoiceCommonClass::CreateSQLStr({}, {}, 2, date).sql.isEmpty());

    // updateUnlockDate changes the lock row's status from '2' to '1'.
    TInvoiceCommonClass::updateUnlockDate();
    EXPECT_EQ(scalar(QStringLiteral("select CNLI_UNLOCKSTATUS from CN_LOCKINVOICE")).toString(), QStringLiteral("1"));
    std::unique_ptr<R_LOCKINVOICE> rec;
    // 1 means a record was found and placed in rec.
    EXPECT_EQ(TInvoiceCommonClass::GetClientLOCKINVOICE(inv(), rec), 1);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->CNLI_UNLOCKSTATUS, QStringLiteral("1"));
    exec(QStringLiteral("delete from CN_LOCKINVOICE"));
    // With no lock row the answer is -1.
    EXPECT_EQ(TInvoiceCommonClass::GetClientLOCKINVOICE(inv(), rec), -1);
}

// Dictionary, template, trade class and currency look-ups all read small reference tables, so each
// case seeds exactly the rows it counts on.
TEST_F(InvoiceServices, DictionariesTemplatesAndClasses) {
    // The fresh database carries the real-estate dictionaries: the test makes its own.
    exec(QStringLiteral("delete from SYS_DICT_ENTRY where DICTTYPEID in ('dict_pricetype', 'dict_areatype')"));
    exec(QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID, DICTID, DICTNAME, SORTNO) values "
                        "('dict_pricetype', '1', '一次性付款', 1), ('dict_pricetype', '5', '其他', 5), "
                        "('dict_areatype', '5', '建筑面积', 1)"));
    // Names are joined with a trailing newline each. The name list leaves out 其他, while the id
    // list below keeps its id 5.
    EXPECT_EQ(TInvoiceCommonClass::GetAllDictNameStrByType(QStringLiteral("dict_pricetype")), QStringLiteral("一次性付款\n"));
    EXPECT_EQ(TInvoiceCommonClass::GetAllDictIdStrByType(QStringLiteral("dict_pricetype")), QStringLiteral("1\n5\n"));
    EXPECT_EQ(TInvoiceCommonClass::GetAllDictNameStrByType(QStringLiteral("dict_areatype")), QStringLiteral("建筑面积\n"));
    EXPECT_EQ(TInvoiceCommonClass::GetDictByTypeAndName(QStringLiteral("dict_pricetype"), QStringLiteral("其他")),
              QStringLiteral("5"));
    EXPECT_EQ(TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_areatype"), QStringLiteral("5")),
              QStringLiteral("建筑面积"));

    // "-1" is the answer when the invoice kind has no CN_INVOICEWRITE rows.
    EXPECT_EQ(TInvoiceCommonClass::GetModeType(QStringLiteral("P1111"), inv()), QStringLiteral("-1"));
    exec(QStringLiteral("insert into ZN_TRADETYPE values ('10', '拍卖'), ('11', '交易')"));
    exec(QStringLiteral("insert into ZN_ITEMTYPE values ('0236', '拍卖服务'), ('0235', '车辆交易')"));
    exec(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE, IFdefault) values "
                        "('P1111', '10', '0236', '0', '1'), ('P1111', '10', '0236', '1', '0'), ('P1111', '11', '0235', '0', '0')"));
    // With rows of both model type 0 and model type 1, the answer is "2".
    EXPECT_EQ(TInvoiceCommonClass::GetModeType(QStringLiteral("P1111"), inv()), QStringLiteral("2"));
    // Trade names for kind P1111 and model 0, one per distinct trade, each followed by CRLF rather
    // than the bare newline used by the dictionaries.
    EXPECT_EQ(TInvoiceCommonClass::GetAllHYFL(QStringLiteral("P1111"), QStringLiteral("0"), inv()),
              QStringLiteral("拍卖\r\n交易\r\n"));
    // Item names are limited to the given trade 拍卖 and model 0, so 车辆交易 under 交易 is absent.
    EXPECT_EQ(TInvoiceCommonClass::GetAllXMFL(QStringLiteral("P1111"), QStringLiteral("0"), QStringLiteral("拍卖"), inv()),
              QStringLiteral("拍卖服务\r\n"));
    // GetCUL_TID maps a trade name back to its code.
    EXPECT_EQ(TInvoiceCommonClass::GetCUL_TID(QStringLiteral("交易"), inv()), QStringLiteral("11"));
    // True only for a trade and item pair that is stored. Trade 11 is paired with 0235, not 0236.
    EXPECT_TRUE(TInvoiceCommonClass::IsExistHYXMFL(QStringLiteral("P1111"), QStringLiteral("10"), QStringLiteral("012"),
                                                   QStringLiteral("0236")));
    EXPECT_FALSE(TInvoiceCommonClass::IsExistHYXMFL(QStringLiteral("P1111"), QStringLiteral("11"), QStringLiteral("012"),
                                                    QStringLiteral("0236")));

    // The position text holds an empty entry and spaces around "=", both of which the parser must
    // tolerate.
    exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_IFWB, ZPT_IFHD, ZPT_CELLNAME, ZPT_CELLPOSINFO) "
                        "values ('021', '拍卖', 0, 0, 'fp021.cll', 'CODEX=4;CODEY=7;;NAME = 12')"));
    exec(QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE, ZPT_ID) values ('P1111', '021')"));
    EXPECT_EQ(TInvoiceCommonClass::GetCellFileName(QStringLiteral("021")), QStringLiteral("fp021.cll"));
    // The invoice code is mapped to its template id through CN_INVOICECODETOCELL.
    EXPECT_EQ(TInvoiceCommonClass::GetCellFileType(QStringLiteral("P1111"), 0, 0), QStringLiteral("021"));
    EXPECT_EQ(TInvoiceCommonClass::GetCellPosInfoByName(QStringLiteral("021"), QStringLiteral("CODEY")), 7);
    // " 12" after "NAME = " reads as 12, so keys and values are trimmed.
    EXPECT_EQ(TInvoiceCommonClass::GetCellPosInfoByName(QStringLiteral("021"), QStringLiteral("NAME")), 12);
    // Names are matched case-sensitively, and an unknown name reads as 0.
    EXPECT_EQ(TInvoiceCommonClass::GetCellPosInfoByName(QStringLiteral("021"), QStringLiteral("codey")), 0);
    // Default names come from the IFdefault='1' row: trade 10 gives 拍卖, item 0236 gives 拍卖服务.
    EXPECT_EQ(TInvoiceCommonClass::GetDefaultTTName(QStringLiteral("021"), QStringLiteral("P1111")), QStringLiteral("拍卖"));
    EXPECT_EQ(TInvoiceCommonClass::GetDefaultITName(QStringLiteral("021"), QStringLiteral("P1111")), QStringLiteral("拍卖服务"));
    int left = 0, top = 0;
    // The insert left ZPT_LEFT and ZPT_TOP unset, so 170 and 350 are the table's column defaults.
    ASSERT_TRUE(TInvoiceCommonClass::GetPrintProp(left, top, QStringLiteral("021"), inv()));
    EXPECT_EQ(left, 170);
    EXPECT_EQ(top, 350);
    // A negative offset is stored as given.
    EXPECT_TRUE(TInvoiceCommonClass::SetPrintProp(-5, 20, QStringLiteral("021"), inv()));
    ASSERT_TRUE(TInvoiceCommonClass::GetPrintProp(left, top, QStringLiteral("021"), inv()));
    EXPECT_EQ(left, -5);
    EXPECT_EQ(top, 20);
    // An unknown template id makes both setting and reading answer false.
    EXPECT_FALSE(TInvoiceCommonClass::SetPrintProp(-5, 20, QStringLiteral("099"), inv()));
    EXPECT_FALSE(TInvoiceCommonClass::GetPrintProp(left, top, QStringLiteral("099"), inv()));
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLPOSINFO=''"));
    // Empty position info yields no list at all, not an empty one.
    EXPECT_FALSE(TInvoiceCommonClass::GetCellPosInfoListByCellNo(QStringLiteral("021")).has_value());

    exec(QStringLiteral("delete from ZN_CURRENCYTYPE"));
    exec(QStringLiteral("insert into ZN_CURRENCYTYPE values ('156', '人民币元'), ('840', '美元')"));
    // The list leaves out 人民币元 and keeps 美元.
    EXPECT_EQ(TInvoiceCommonClass::GetAllMCT_NAME(inv()), QStringLiteral("美元\n"));
    // A currency with no recorded rate reads as 0.0.
    EXPECT_DOUBLE_EQ(TInvoiceCommonClass::GetHLByMCT_Id(QStringLiteral("840"), inv()), 0.0);
    EXPECT_TRUE(TInvoiceCommonClass::SetHLByMCT_Id(QStringLiteral("840"), 6.3, inv()));
    EXPECT_TRUE(TInvoiceCommonClass::SetHLByMCT_Id(QStringLiteral("840"), 6.25, inv()));
    EXPECT_DOUBLE_EQ(TInvoiceCommonClass::GetHLByMCT_Id(QStringLiteral("840"), inv()), 6.25);
    // Setting a rate twice leaves one history row, because the second set updates the row the
    // first one wrote.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZN_MCTHISTORY")).toInt(), 1);
    // A rate the database does not take is said with its cause; the remembered one stays.
    dialogs.clear();
    {
        // The simulated full disk catches the statement containing "update ZN_MCTHISTORY". One hit
        // confirms that the existing row is written by an update.
        const qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update ZN_MCTHISTORY"));
        EXPECT_FALSE(TInvoiceCommonClass::SetHLByMCT_Id(QStringLiteral("840"), 7.1, inv()));
        EXPECT_EQ(full.hits(), 1);
    }
    // One dialog appears: the heading 汇率保存失败, a newline, and the cause 磁盘空间不足.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("汇率保存失败！\n原因：磁盘空间不足")});
    // The failed write leaves the rate at 6.25.
    EXPECT_DOUBLE_EQ(TInvoiceCommonClass::GetHLByMCT_Id(QStringLiteral("840"), inv()), 6.25);
}

// House H1 starts with its whole price of 1000000.1 uninvoiced and status '0'.
TEST_F(InvoiceServices, HousesAndTheirInvoices) {
    exec(QStringLiteral("insert into R_REALREG_HOUSES (RRIRH_HOUSEID, RRIR_ID, RRIRH_TOTALPRICE, RRIRH_UNINVOICEPRICE, "
                        "RRIRH_SALESTATUS) values ('H1', 'P1', 1000000.1, 1000000.1, '0')"));
    // Reads the house as "uninvoiced remainder/status". Currency formatting drops trailing zeros,
    // so zero prints as "0".
    auto house = [this] {
        qx::db::Query q(inv(), QStringLiteral("select RRIRH_UNINVOICEPRICE, RRIRH_SALESTATUS from R_REALREG_HOUSES"));
        q.open();
        return Currency::fromVariant(q.value(0)).toString() + '/' + q.text(1);
    };
    const QString code = QStringLiteral("244001100001");
    // Action "0" issues an invoice: 1000000.1 − 300000.05 leaves 700000.05 with status 1.
    ASSERT_TRUE(TInvoiceCommonClass::SetHasInvoice(QStringLiteral("H1"), code, QStringLiteral("00000001"), QStringLiteral("0"),
                                                   QStringLiteral("300000.05"), QStringLiteral("1"),
                                                   QStringLiteral("2012-05-10"), QStringLiteral("0")));
    EXPECT_EQ(house(), QStringLiteral("700000.05/1"));
    ASSERT_TRUE(TInvoiceCommonClass::SetHasInvoice(QStringLiteral("H1"), code, QStringLiteral("00000002"), QStringLiteral("0"),
                                                   QStringLiteral("700000.05"), QStringLiteral("1"),
                                                   QStringLiteral("2012-05-10"), QStringLiteral("1")));
    EXPECT_EQ(house(), QStringLiteral("0/2"));  // exactly the price: sold, nothing left
    // Entries run in invoice order, as start number, full-width comma, amount, full-width
    // semicolon.
    EXPECT_EQ(TInvoiceCommonClass::GetInvoiceHistory(QStringLiteral("H1")),
              QStringLiteral("00000001，300000.05；00000002，700000.05；"));
    // The first invoice answers 1, the second 2, and an unknown number 0.
    EXPECT_EQ(TInvoiceCommonClass::getIfcanDisable(QStringLiteral("H1"), code, QStringLiteral("00000001")), 1);
    EXPECT_EQ(TInvoiceCommonClass::getIfcanDisable(QStringLiteral("H1"), code, QStringLiteral("00000002")), 2);
    EXPECT_EQ(TInvoiceCommonClass::getIfcanDisable(QStringLiteral("H1"), code, QStringLiteral("00000009")), 0);

    // Action "2" on invoice 2 gives its 700000.05 back: 0 + 700000.05 leaves 700000.05/1.
    ASSERT_TRUE(TInvoiceCommonClass::SetHasInvoice(QStringLiteral("H1"), code, QStringLiteral("00000002"), QStringLiteral("2"),
                                                   {}, {}, {}, {}));
    EXPECT_EQ(house(), QStringLiteral("700000.05/1"));
    // Action "3" on invoice 1 gives back 300000.05, restoring the full price with status 0.
    ASSERT_TRUE(TInvoiceCommonClass::SetHasInvoice(QStringLiteral("H1"), code, QStringLiteral("00000001"), QStringLiteral("3"),
                                                   {}, {}, {}, {}));
    EXPECT_EQ(house(), QStringLiteral("1000000.1/0"));
    // Action "4" on invoice 1 takes its 300000.05 again, leaving 700000.05/1.
    ASSERT_TRUE(TInvoiceCommonClass::SetHasInvoice(QStringLiteral("H1"), code, QStringLiteral("00000001"), QStringLiteral("4"),
                                                   {}, {}, {}, {}));
    EXPECT_EQ(house(), QStringLiteral("700000.05/1"));
    // An unknown action is refused.
    EXPECT_FALSE(TInvoiceCommonClass::SetHasInvoice(QStringLiteral("H1"), code, QStringLiteral("00000003"), QStringLiteral("9"),
                                                    {}, {}, {}, {}));
    // An amount that is not a number is refused before anything is written.
    EXPECT_FALSE(TInvoiceCommonClass::SetHasInvoice(QStringLiteral("H1"), code, QStringLiteral("00000003"), QStringLiteral("0"),
                                                    QStringLiteral("12;drop"), {}, {}, QStringLiteral("0")));

    // The house's remainder cannot be written: the invoice row does not stay without it, and the
    // cause is left for the caller's message.
    qx::setLastWriteCause(qx::WriteCause::None);
    {
        // The remainder update fails, and the call answers false. The cause DiskFull is recorded,
        // and neither the house nor the new invoice row changes.
        const qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update R_REALREG_HOUSES"));
        EXPECT_FALSE(TInvoiceCommonClass::SetHasInvoice(QStringLiteral("H1"), code, QStringLiteral("00000003"), QStringLiteral("0"),
                                                        QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("2012-05-11"),
                                                        QStringLiteral("0")));
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::DiskFull);
    EXPECT_EQ(house(), QStringLiteral("700000.05/1"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from R_REALREG_HOUSESSUB where CUL_STARTNUM='00000003'")).toInt(), 0);
    // Setting the remainder alone raises when it cannot be written, for the caller to say.
    exec(QStringLiteral("update R_REALREG_HOUSES set RRIRH_UNINVOICEPRICE=1, RRIRH_SALESTATUS='9'"));
    {
        const qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update R_REALREG_HOUSES"));
        // SetHouseInfo throws instead of answering, and the scrambled 1/9 stays in place.
        EXPECT_THROW(TInvoiceCommonClass::SetHouseInfo(QStringLiteral("H1")), qx::db::Error);
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(house(), QStringLiteral("1/9"));
    // SetHouseInfo recomputes from H1's invoices. Only invoice 1 still counts after invoice 2 was
    // given back, so 1000000.1 − 300000.05 gives 700000.05/1.
    TInvoiceCommonClass::SetHouseInfo(QStringLiteral("H1"));
    EXPECT_EQ(house(), QStringLiteral("700000.05/1"));
}

TEST_F(InvoiceServices, CostDeclarationsAreKeptPerPeriod) {
    // An unknown project still gets a record: no period list, ItemCount item values, and "0.00"
    // history values.
    auto fresh = TInvoiceCommonClass::getRrirIdHisData(QStringLiteral("R1"));
    ASSERT_TRUE(fresh);
    EXPECT_FALSE(fresh->HISLIST.has_value());
    EXPECT_EQ(fresh->ITEMVALUES.size(), REALTY_COST::ItemCount);
    EXPECT_EQ(fresh->HISVALUES.value(0), QStringLiteral("0.00"));

    REALTY_COST q1;
    q1.RRIR_ID = QStringLiteral("R1");
    q1.RRIR_NAME = QStringLiteral("一期");
    q1.BEGINDATE = QStringLiteral("2012-01-01");
    q1.ENDDATE = QStringLiteral("2012-03-31");
    // Each of the ItemCount items is set to 10.50 for the first quarter.
    for (int i = 0; i < REALTY_COST::ItemCount; ++i) q1.ITEMVALUES << QStringLiteral("10.50");
    REALTY_COST q2 = q1;
    q2.BEGINDATE = QStringLiteral("2012-04-01");
    q2.ENDDATE = QStringLiteral("2012-06-30");
    q2.ITEMVALUES.fill(QStringLiteral("1.25"));
    ASSERT_NO_THROW(TInvoiceCommonClass::saveRealtyCost(q1));
    ASSERT_NO_THROW(TInvoiceCommonClass::saveRealtyCost(q2));
    q2.ITEMVALUES.fill(QStringLiteral("2.00"));
    ASSERT_NO_THROW(TInvoiceCommonClass::saveRealtyCost(q2));  // declared again: replaces

    auto rec = TInvoiceCommonClass::getRrirIdHisData(QStringLiteral("R1"));
    // Two periods remain, ordered by begin date, because the repeated second quarter replaced its
    // earlier declaration.
    ASSERT_TRUE(rec->HISLIST.has_value());
    ASSERT_EQ(rec->HISLIST->size(), 2u);
    EXPECT_EQ(rec->HISLIST->at(1).BEGINDATE, QStringLiteral("2012-04-01"));
    EXPECT_EQ(rec->RRIR_NAME, QStringLiteral("一期"));
    // Item values are summed over the periods: 10.50 + 2.00 = 12.50. The replaced 1.25 no longer
    // counts.
    EXPECT_EQ(rec->ITEMVALUES.value(62), QStringLiteral("12.50"));
    // History values are those of the latest period.
    EXPECT_EQ(rec->HISVALUES.value(0), QStringLiteral("2.00"));
    // A declaration with no project id throws rather than being stored.
    EXPECT_THROW(TInvoiceCommonClass::saveRealtyCost(REALTY_COST{}), qx::db::Error);  // no project: not kept

    // The bureau's history names a period declared elsewhere: it is kept without values, once.
    REALTY_COST q3 = q2;
    q3.BEGINDATE = QStringLiteral("2012-07-01");
    q3.ENDDATE = QStringLiteral("2012-09-30");
    q3.ITEMVALUES.fill(QStringLiteral("1.00"));
    // The history names one period never declared here (2011-10-01), one already stored, and q3's
    // own period.
    q3.HISLIST = std::vector<REALTY_COST_PERIOD>{{QStringLiteral("2011-10-01"), QStringLiteral("2011-12-31")},
                                                 {QStringLiteral("2012-04-01"), QStringLiteral("2012-06-30")},
                                                 {QStringLiteral("2012-07-01"), QStringLiteral("2012-09-30")}};
    ASSERT_NO_THROW(TInvoiceCommonClass::saveRealtyCost(q3));
    // Saving the same declaration twice must not add anything twice.
    ASSERT_NO_THROW(TInvoiceCommonClass::saveRealtyCost(q3));
    rec = TInvoiceCommonClass::getRrirIdHisData(QStringLiteral("R1"));
    // Four periods: the 2011 one is added once without values, then the first, second and third
    // quarters.
    ASSERT_EQ(rec->HISLIST->size(), 4u);
    EXPECT_EQ(rec->HISLIST->at(0).BEGINDATE, QStringLiteral("2011-10-01"));
    EXPECT_EQ(rec->ITEMVALUES.value(62), QStringLiteral("13.50"));  // 10.50 + 2.00 + 1.00
    // History values follow the latest period, the third quarter at 1.00.
    EXPECT_EQ(rec->HISVALUES.value(0), QStringLiteral("1.00"));
}

TEST(InvoiceTexts, ConversionsAndChecks) {
    // Eight digits become a date, fourteen digits a date and time. Surrounding spaces are trimmed,
    // and a blank text gives an empty string.
    EXPECT_EQ(TInvoiceCommonClass::LockStrToDtFmt(QStringLiteral("20120102")), QStringLiteral("2012-01-02"));
    EXPECT_EQ(TInvoiceCommonClass::LockStrToDtFmt(QStringLiteral(" 20120102030405 ")), QStringLiteral("2012-01-02 03:04:05"));
    EXPECT_EQ(TInvoiceCommonClass::LockStrToDtFmt(QStringLiteral("  ")), QString());
    // DtFmtToLockStr is the reverse of the 14-digit case.
    EXPECT_EQ(TInvoiceCommonClass::DtFmtToLockStr(QDateTime(QDate(2012, 1, 2), QTime(3, 4, 5))), QStringLiteral("20120102030405"));
    // Fields without leading zeros are accepted.
    EXPECT_EQ(TInvoiceCommonClass::StrToDateTimeX(QStringLiteral("2012-5-1 8:30:00")), QDateTime(QDate(2012, 5, 1), QTime(8, 30)));
    // An impossible date gives an invalid QDateTime rather than a rolled-over one.
    EXPECT_FALSE(TInvoiceCommonClass::StrToDateTimeX(QStringLiteral("2012-02-30")).isValid());

    // The part between the first and second underscore is returned: 12345678.
    EXPECT_EQ(TInvoiceCommonClass::GetQYBH1(QStringLiteral("dl_12345678_20120101.zip")), QStringLiteral("12345678"));
    // The last path part is taken after either separator. A trailing separator is ignored, and a
    // name with no separator at all gives empty.
    EXPECT_EQ(TInvoiceCommonClass::GetLastNameFromDir(QStringLiteral("/srv/op/pkg/dl_1.zip")), QStringLiteral("dl_1.zip"));
    EXPECT_EQ(TInvoiceCommonClass::GetLastNameFromDir(QStringLiteral("C:\\pkg\\")), QStringLiteral("pkg"));
    EXPECT_EQ(TInvoiceCommonClass::GetLastNameFromDir(QStringLiteral("plain")), QString());
    QString rest;
    // The number before "|" is returned, and rest holds what follows "|spt".
    EXPECT_EQ(TInvoiceCommonClass::GetFlag(QStringLiteral("3|sptbegin"), rest), 3);
    EXPECT_EQ(rest, QStringLiteral("begin"));
    // Without "|" the answer is -1 and rest is emptied.
    EXPECT_EQ(TInvoiceCommonClass::GetFlag(QStringLiteral("delete from X"), rest), -1);
    EXPECT_TRUE(rest.isEmpty());

    // Any non-digit makes the text signed, while surrounding spaces are ignored.
    EXPECT_TRUE(TInvoiceCommonClass::isHasSign(QStringLiteral("12a")));
    EXPECT_FALSE(TInvoiceCommonClass::isHasSign(QStringLiteral(" 123 ")));
    // isHasSignX accepts a minus sign and a decimal point.
    EXPECT_FALSE(TInvoiceCommonClass::isHasSignX(QStringLiteral("-12.5")));
    EXPECT_TRUE(TInvoiceCommonClass::isHasSignQJZF(QStringLiteral("ab中")));

    // Both 18-character forms pass: one ending in X and one all digits.
    EXPECT_TRUE(TInvoiceCommonClass::checkIdentifyId(QStringLiteral("11010519491231002X")));
    EXPECT_TRUE(TInvoiceCommonClass::checkIdentifyId(QStringLiteral("440106199003071231")));
    EXPECT_FALSE(TInvoiceCommonClass::checkIdentifyId(QStringLiteral("440106199003071232")));  // check digit
    EXPECT_FALSE(TInvoiceCommonClass::checkIdentifyId(QStringLiteral("440106199002301238")));  // no 30 February
    // The 15-digit form is accepted when it is all digits, and refused with a letter.
    EXPECT_TRUE(TInvoiceCommonClass::checkIdentifyId(QStringLiteral("110105491231002")));
    EXPECT_FALSE(TInvoiceCommonClass::checkIdentifyId(QStringLiteral("11010549123100A")));

    bool ok = false;
    // toString4 always prints four decimals, and ok reports that the parse succeeded.
    EXPECT_EQ(Currency::fromString(QStringLiteral("1.1"), &ok).toString4(), QStringLiteral("1.1000"));
    EXPECT_TRUE(ok);
    // -0.00005 × 10000 = -0.5, which rounds away from zero to -1 unit.
    EXPECT_EQ(Currency::fromString(QStringLiteral("-0.00005")).units, -1);
    // The double 0.1 + 0.2 is rounded into units before formatting, so it prints as 0.3.
    EXPECT_EQ(Currency::fromVariant(QVariant(0.1 + 0.2)).toString(), QStringLiteral("0.3"));
    // A thousands separator makes the parse fail.
    Currency::fromString(QStringLiteral("1,000"), &ok);
    EXPECT_FALSE(ok);
}

TEST(InvoiceCheckDialog, CaptionFollowsTheFindings) {
    // With no findings, showing the dialog gives the success caption.
    TFrm_CheckInvoiceData empty;
    empty.show();
    EXPECT_EQ(empty.lbcaption->text(), QStringLiteral("数据校验成功!"));
    TFrm_CheckInvoiceData found;
    // The findings are grouped under one top item named "发票信息-" plus the section, with one child
    // per finding.
    found.initCheckResult({QStringLiteral("发票代码为空"), QStringLiteral("金额不符")}, QStringLiteral("存根联补录"));
    found.show();
    EXPECT_EQ(found.lbcaption->text(), QStringLiteral("数据校验有误,错误信息如下:"));
    ASSERT_EQ(found.RzTVCheck->topLevelItemCount(), 1);
    EXPECT_EQ(found.RzTVCheck->topLevelItem(0)->text(0), QStringLiteral("发票信息-存根联补录"));
    EXPECT_EQ(found.RzTVCheck->topLevelItem(0)->childCount(), 2);
    EXPECT_EQ(found.windowTitle(), QStringLiteral("校验结果"));
}

// A template's flags: a template not stored, or one without the flag, answers 0; a stored flag
// that is no number raises with the template and the value, never read as 0.
TEST_F(InvoiceServices, TemplateFlagsThatAreNoNumberRaiseInsteadOfReadingZero) {
    using C = TInvoiceCommonClass;
    // Template 031 has both flags set, 032 has null and empty flags, 033 has non-numeric ones, and
    // 034 has a padded 2.
    exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_IFWB, ZPT_IFHD) values "
                        "('031', '货运外币', 1, 1), ('032', '空', null, ''), ('033', '坏', 'RMB', 'x1'), "
                        "('034', '二', ' 2 ', 0)"));
    EXPECT_EQ(C::GetIsHD(QStringLiteral("031")), 1);
    EXPECT_EQ(C::GetMoneyType(QStringLiteral("031")), 1);
    // " 2 " reads as 2, so stored flags are trimmed before conversion.
    EXPECT_EQ(C::GetMoneyType(QStringLiteral("034")), 2);
    EXPECT_EQ(C::GetIsHD(QStringLiteral("034")), 0);
    // A null or empty flag and a missing template both read as 0.
    for (const char *absent : {"032", "099"}) {
        EXPECT_EQ(C::GetIsHD(QString::fromLatin1(absent)), 0) << absent;
        EXPECT_EQ(C::GetMoneyType(QString::fromLatin1(absent)), 0) << absent;
    }
    // Each bad read is paired with the exact ConvertError text, which names the template and the
    // stored value.
    const struct {
        std::function<int()> read;
        const char *text;
    } bad[] = {{[] { return C::GetIsHD(QStringLiteral("033")); }, "打印模板【033】的模板类型【x1】不是数字"},
               {[] { return C::GetMoneyType(QStringLiteral("033")); }, "打印模板【033】的外币标志【RMB】不是数字"}};
    for (const auto &b : bad) {
        try {
            b.read();
            ADD_FAILURE() << b.text;
        } catch (const ConvertError &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(b.text));
        }
    }
}

// A made invoice database taken away: its journal and itself, the set-aside copy too; a refused
// removal of the journal or a refused setting aside leaves the database and says the cause.
TEST_F(InvoiceServices, AMadeInvoiceDatabaseGoesWithItsJournalOrTheRefusalIsSaid) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The journal's name is the database name plus "-journal".
    const QString db = dir.filePath(QStringLiteral("Tax_Invoice_33010001.db")), journal = db + QStringLiteral("-journal");
    const auto make = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("x", 1) == 1;
    };
    ASSERT_TRUE(make(db) && make(journal));
    // Both files go, and no set-aside copy is left in the folder.
    EXPECT_TRUE(TInvoiceCommonClass::RemoveMadeInvoiceDb(db));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{});
    EXPECT_TRUE(TInvoiceCommonClass::RemoveMadeInvoiceDb(db));  // nothing there: the name is free

    // One pass refuses the journal's rename, the other a rename of a name containing ".undone".
    for (const char *refused : {"-journal", ".undone"}) {
        ASSERT_TRUE(make(db) && make(journal));
        {
            // The fault refuses, once and with EACCES, the first rename whose path contains the
            // given text.
            const qx::testing::FileFault fault(qx::FileStep::Rename, EACCES, QString::fromLatin1(refused), 1);
            EXPECT_FALSE(TInvoiceCommonClass::RemoveMadeInvoiceDb(db)) << refused;
            EXPECT_EQ(fault.hits(), 1) << refused;
        }
        // The refusal is left behind as NoPermission for the caller's message.
        EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::NoPermission) << refused;
        // A refused step leaves the database file where it was.
        EXPECT_TRUE(QFile::exists(db)) << refused;
    }
    // The last write cause is shared state, so it is cleared for later tests.
    qx::clearLastWriteCause();
}

// A look-up whose read fails raises: none answers its "none" (empty text, 0, false, no record)
// for a database another program holds.
TEST_F(InvoiceServices, ALookUpThatCannotReadRaisesRatherThanAnswering) {
    using C = TInvoiceCommonClass;
    const QString kind = QStringLiteral("P1111"), code = QStringLiteral("244000000001");
    // Each case names the look-up, a fragment of the statement it must send, and the call itself.
    struct Case {
        const char *what;
        const char *statement;
        std::function<void()> lookUp;
    };
    const Case cases[] = {
        {"dictionary name", "from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTID=:ID",
         [] { C::GetDictByTypeAndId(QStringLiteral("dict_payertype"), QStringLiteral("1")); }},
        {"dictionary code", "from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTNAME=:NAME",
         [] { C::GetDictByTypeAndName(QStringLiteral("dict_pricetype"), QStringLiteral("x")); }},
        {"dictionary list", "from SYS_DICT_ENTRY where DICTTYPEID=:TYPE order by",
         [] { C::GetAllDictNameStrByType(QStringLiteral("dict_pricetype")); }},
        {"currency code", "from ZN_CURRENCYTYPE where MCT_NAME=:NAME", [&] { C::GetMCT_ID(QStringLiteral("美元"), inv()); }},
        {"currency known", "count(*) from ZN_CURRENCYTYPE", [&] { C::IsMCT_VALID(QStringLiteral("840"), inv()); }},
        {"currency list", "from ZN_CURRENCYTYPE where MCT_NAME<>:YUAN", [&] { C::GetAllMCT_NAME(inv()); }},
        {"exchange rate", "from ZN_MCTHISTORY", [&] { C::GetHLByMCT_Id(QStringLiteral("840"), inv()); }},
        {"payment type name", "from ZN_PAYTYPE where PAYTYPEID=:ID", [] { C::GetPayTypeName(QStringLiteral("1")); }},
        {"payment type list", "from ZN_PAYTYPE order by", [] { C::GetAllPayTypeStr(); }},
        {"trade class name", "from ZN_TRADETYPE where TT_CODE=:CODE", [&] { C::GetZhCUL_TID(QStringLiteral("10"), inv()); }},
        {"item classes of a trade", "and w.MODEL_TYPE=:MODEL and w.TT_CODE in",
         [&] { C::GetAllXMFL(kind, QStringLiteral("0"), QStringLiteral("拍卖"), inv()); }},
        {"template kind", "select ZPT_IFHD from ZN_PRINTTEMPLATE", [] { C::GetIsHD(QStringLiteral("021")); }},
        {"template currency", "select ZPT_IFWB from ZN_PRINTTEMPLATE", [] { C::GetMoneyType(QStringLiteral("021")); }},
        {"template positions", "select ZPT_CELLPOSINFO from ZN_PRINTTEMPLATE",
         [] { C::GetCellPosInfoByName(QStringLiteral("021"), QStringLiteral("TTName_C")); }},
        {"default trade class", "w.IFdefault='1'", [&] { C::GetDefaultTTName(QStringLiteral("001"), kind); }},
        {"invoice kind name", "from CN_HISTORYINVOICENAME where DH_INVOICENO=:NO", [&] { C::GetZhInvoiceName(kind, inv()); }},
        {"invoice kind name kept", "count(*) from CN_HISTORYINVOICENAME",
         [&] { C::isHistoryInvNameExists(kind, QStringLiteral("x"), inv()); }},
        {"reversed before", "CUL_SOURINVOICECODE=:CODE", [&] { C::IsInvoiceChageOff(code, QStringLiteral("1"), inv()); }},
        {"range received", "from CN_SELLLIST where CNSL_OPERATESTYLE='0'",
         [&] { C::Is_InvCode_PartIN_DB(kind, code, QStringLiteral("1"), QStringLiteral("9"), inv()); }},
        {"time of the last issue", "select CST_DATE from CN_SYSPARAM",
         [&] { C::fGetLastEditTime(inv(), QStringLiteral("CUL_FILECODE")); }},
        {"invoices of a house", "from R_REALREG_HOUSESSUB where CUL_INVOICETYPE='0' and RRIRH_HOUSEID",
         [] { C::GetInvoiceHistory(QStringLiteral("H1")); }},
        {"house", "from R_REALREG_HOUSES where RRIRH_HOUSEID=:KEY", [] { C::GetHouseInfo(QStringLiteral("H1")); }},
        {"operator code", "from U_USER where U_USERNAME=:NAME", [&] { C::GetUserID(QStringLiteral("管理员"), inv()); }},
        {"taxpayer known", "from R_TAXPAYER", [] { C::IsHasTaxPayer(taxpayer(), DM_DB->AC_CON()); }},
        {"approval", "from CN_CONFIRMLIST", [&] { C::GetConfirmRec(inv()); }},
        {"lock of the client", "from CN_LOCKINVOICE", [&] {
             // The record is discarded, because only the throw matters here.
             std::unique_ptr<R_LOCKINVOICE> rec;
             C::GetClientLOCKINVOICE(inv(), rec);
         }},
        {"print offsets", "select ZPT_LEFT, ZPT_TOP", [&] {
             // The offsets are discarded for the same reason.
             int left = 0, top = 0;
             (void)C::GetPrintProp(left, top, QStringLiteral("001"), inv());
         }},
        {"operators", "from U_USER where U_USERTYPE", [&] { C::GetAllUser(inv()); }},
        {"template kinds of an invoice kind", "select distinct MODEL_TYPE", [&] { C::GetModeType(kind, inv()); }},
    };
    for (const Case &c : cases) {
        // The simulated lock matches any statement containing the fragment and is released at the
        // end of each round.
        qx::testing::DatabaseFault fault(qx::testing::DatabaseFault::Locked, QString::fromUtf8(c.statement));
        EXPECT_THROW(c.lookUp(), qx::db::Error) << c.what;
        // At least one hit shows the throw came from the simulated lock on that statement, not
        // from some other failure.
        EXPECT_GT(fault.hits(), 0) << c.what;
    }
}
