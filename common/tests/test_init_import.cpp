// Import of the bureau's initialisation file and removal of a taxpayer's initialisation rows.
#include "init_file_builder.h"
#include "qx/Gbk.h"
#include "qx/common/Trans.h"
#include "qx/testing/ClientFixture.h"

#include <QDate>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace qx::common;
using qx::common::testing::InitFileBuilder;

namespace {

// Tables that dump() reads, in this order. sqlite_sequence is listed so that an autoincrement
// counter moved by a refused import also shows up as a difference between two dumps.
const QStringList kTables{
    QStringLiteral("R_TAXPAYER"),    QStringLiteral("U_USERS"),          QStringLiteral("T_ESALE"),
    QStringLiteral("T_STAMP_HD"),    QStringLiteral("T_STAMP_TOTAL"),    QStringLiteral("R_PARTNER"),
    QStringLiteral("R_ENSURE"),      QStringLiteral("R_ENTHDBITCOG"),    QStringLiteral("R_TAXPAYER_SUBORGINFO"),
    QStringLiteral("R_TAXPAYER_MAINORGINFO"), QStringLiteral("RD_YYS_ZEZS"), QStringLiteral("B_DEDUCTITEM"),
    QStringLiteral("B_DEDUCTITEM_COMPARISON"), QStringLiteral("DM_CEZS_DSXM"), QStringLiteral("C_RTPSYSPARA"),
    QStringLiteral("sqlite_sequence")};

// Each test gets the folder, database manager and recorded dialogs from ClientFixture, plus one
// TTrans whose context carries over from call to call within that test.
class InitImport : public qx::testing::ClientFixture {
protected:
    // The default name matches the builder's default taxpayer number; tests that import another
    // taxpayer pass a name that matches. A failed write is only recorded, and the path is returned
    // anyway, so the import that follows then fails visibly.
    QString write(const InitFileBuilder &b, const QString &name = QStringLiteral("A1000001_csh.dat")) {
        const QString path = folder->file(name);
        EXPECT_TRUE(b.write(path));
        return path;
    }
    // Writes raw bytes for files the builder's fields cannot express, such as a byte pair that is
    // not GBK. It always uses the default file name.
    QString writeBytes(const QByteArray &bytes) {
        const QString path = folder->file(QStringLiteral("A1000001_csh.dat"));
        EXPECT_TRUE(InitFileBuilder::write(path, bytes));
        return path;
    }

    // Every row of the tables the import and the removal touch, as text.
    QString dump() {
        // Each table name is followed by one line per row, with every column ended by '|' and rows
        // in rowid order. Two dumps are equal only when every row, value and order match, which is
        // how the tests show that nothing was written.
        QString out;
        for (const QString &t : kTables) {
            qx::db::Query q(dm->AC_CON(), QStringLiteral("select * from %1 order by rowid").arg(t));
            out += t + QLatin1Char('\n');
            for (q.open(); !q.eof(); q.next()) {
                for (int c = 0; c < q.columnCount(); ++c) out += q.value(c).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
        }
        return out;
    }
    // Returns the first column of every row as text. :ID is bound only when the SQL names it, so
    // queries on the shared code tables run without a parameter.
    QStringList column(const QString &sql, const QString &id = QStringLiteral("A1000001")) {
        qx::db::Query q(dm->AC_CON(), sql);
        if (q.parameterNames().contains(QStringLiteral("ID"))) q.bind(QStringLiteral("ID"), id);
        QStringList out;
        for (q.open(); !q.eof(); q.next()) out << q.text(0);
        return out;
    }
    QString scalar(const QString &sql, const QString &id = QStringLiteral("A1000001")) {
        const QStringList c = column(sql, id);
        return c.isEmpty() ? QStringLiteral("<none>") : c.front();
    }

    // The live import context. The refusal test checks that its fields keep their earlier values
    // after each failed import.
    TTrans trans;
};

// Imports the builder's default file for A1000001 into an empty database, then checks each table,
// the in-memory context and a reload from the database.
TEST_F(InitImport, FullFileFillsEveryTableAndTheContext) {
    InitFileBuilder b;
    // ASSERT so that no later query runs against tables the import never filled.
    ASSERT_TRUE(trans.GetCSH_DATA(write(b)));
    // A taxpayer the database does not know yet is imported without any dialog.
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The taxpayer row, the apostrophe of the name included.
    qx::db::Query t(dm->AC_CON(), QStringLiteral("select * from R_TAXPAYER where RTP_ID='A1000001'"));
    t.open();
    ASSERT_FALSE(t.eof());
    EXPECT_EQ(t.text(QStringLiteral("RTP_NAME")), QStringLiteral("Zelbar O'Brien 贸易有限公司"));
    EXPECT_EQ(t.text(QStringLiteral("RTP_FINTYPE")), QStringLiteral("1"));
    EXPECT_EQ(t.text(QStringLiteral("RTP_IDENTIFYID")), QStringLiteral("110101000000001"));
    EXPECT_DOUBLE_EQ(t.number(QStringLiteral("D_ENTERPRISUM")), 1200.5);
    EXPECT_EQ(t.text(QStringLiteral("M_STAMPFLAG")), QStringLiteral("1"));
    EXPECT_EQ(t.text(QStringLiteral("RTP_CWBBTYPE")), QStringLiteral("4"));
    EXPECT_EQ(t.text(QStringLiteral("RTP_CWBBTYPE_NEW")), QStringLiteral("4"));
    // The expected value is today's date, so this column is set at import time and does not come
    // from the file.
    EXPECT_EQ(t.text(QStringLiteral("ZBTAX_DATE")), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_EQ(t.text(QStringLiteral("RTP_GRDZHHHQYGRSDSLX")), QStringLiteral("01"));
    EXPECT_EQ(t.text(QStringLiteral("RTP_RATION")), QStringLiteral("0"));  // empty in the file
    EXPECT_EQ(t.text(QStringLiteral("RTP_RATE")), QStringLiteral("0.1"));
    EXPECT_EQ(t.text(QStringLiteral("RTP_QYDZ")), QStringLiteral("中山路1号"));
    EXPECT_EQ(t.text(QStringLiteral("Rtp_Date")), QStringLiteral("2008-03-01"));
    EXPECT_EQ(t.text(QStringLiteral("RTP_LEVYTYPE")), QStringLiteral("1"));
    EXPECT_EQ(t.text(QStringLiteral("EXIST_FZJG")), QStringLiteral("01"));
    // Exactly one user row is created for the taxpayer.
    EXPECT_EQ(column(QStringLiteral("select U_USERNAME from U_USERS where RTP_ID=:ID")), QStringList{QStringLiteral("admin")});

    // Item codes: "00000000" as it stands, others their bytes 3 to 10; the k-th name on the k-th code.
    EXPECT_EQ(column(QStringLiteral("select BTI_ID||'/'||BTI_NAME from T_ESALE where RTP_ID=:ID order by DT_ID")),
              (QStringList{QStringLiteral("01010001/建筑业"), QStringLiteral("00000000/无"), QStringLiteral("01020002/服务业"),
                           QStringLiteral("00000000/无"), QStringLiteral("00000000/无"), QStringLiteral("00000000/无"),
                           QStringLiteral("00000000/无"), QStringLiteral("00000000/无"), QStringLiteral("00000000/无")}));
    // One row per assessed line, in file order, with type, name, ratio and rate.
    EXPECT_EQ(column(QStringLiteral("select MS_TYPE||'/'||MS_NAME||'/'||TST_OUTRATE||'/'||DSI_BIT from T_STAMP_HD "
                                    "where RTP_ID=:ID order by DT_ID")),
              (QStringList{QStringLiteral("01/购销合同/0.6/0.0003"), QStringLiteral("02/加工承揽合同/0.5/0.0005")}));
    EXPECT_EQ(column(QStringLiteral("select BTI_ID||'/'||BTI_NAME from T_STAMP_TOTAL where RTP_ID=:ID order by DT_ID")),
              (QStringList{QStringLiteral("101/借款合同"), QStringLiteral("102/财产保险合同")}));

    // Partners: five fields, seven, eight and more (first seven); six fields are no partner.
    EXPECT_EQ(column(QStringLiteral("select RP_NAME||'/'||RTN_ID||'/'||RP_CERTTYPE||'/'||RTP_ID from R_PARTNER "
                                    "where RTP_ID=:ID order by rowid")),
              (QStringList{QStringLiteral("张三///A1000001"), QStringLiteral("李四/P02/01/A1000001"),
                           QStringLiteral("王五/P03/02/A1000001")}));
    // The stored value still holds a comma, so this field is not cut at commas.
    EXPECT_EQ(column(QStringLiteral("select THRC_CJRID||'/'||derateTax from R_ENSURE where RTP_ID=:ID")),
              QStringList{QStringLiteral("JM001/1000,50")});
    EXPECT_EQ(column(QStringLiteral("select TEBC_BEGDATE||'/'||TEBC_ENDDATE from R_ENTHDBITCOG where RTP_ID=:ID")),
              QStringList{QStringLiteral("2008-01-01/2008-12-31")});
    // No RTP_ID filter: the code tables are shared across taxpayers. The item name keeps its
    // comma.
    EXPECT_EQ(column(QStringLiteral("select BDI_ID||'/'||BDI_NAME from B_DEDUCTITEM")), QStringList{QStringLiteral("01/营业额扣除,其他")});
    EXPECT_EQ(column(QStringLiteral("select DEBL_DEDUCTITEM||'/'||BDI_ID from B_DEDUCTITEM_COMPARISON")),
              QStringList{QStringLiteral("D01/01")});
    EXPECT_EQ(column(QStringLiteral("select DSXM_DM||'/'||DSXM_MC from DM_CEZS_DSXM")), QStringList{QStringLiteral("1001/建筑分包")});
    EXPECT_EQ(column(QStringLiteral("select CEZS_DSXM_DM||'/'||RD_ZSPM_DM from RD_YYS_ZEZS where NSRBM=:ID")),
              QStringList{QStringLiteral("1001/ZSPM01")});
    // The second branch's name keeps its comma, just as the context does at the end of the test.
    EXPECT_EQ(column(QStringLiteral("select RTP_ORGIDENTIFYID||'/'||RTP_ORGNAME from R_TAXPAYER_SUBORGINFO where RTP_ID=:ID")),
              (QStringList{QStringLiteral("B2000001/第一分公司"), QStringLiteral("B2000002/第二分公司,北区")}));
    // Three parameter rows are written for the taxpayer; ordering by name fixes the comparison
    // order.
    EXPECT_EQ(column(QStringLiteral("select CST_NAME||'='||CST_VALUE from C_RTPSYSPARA where RTP_ID=:ID order by CST_NAME")),
              (QStringList{QStringLiteral("QYSDSYJ_FJJGFTBL=50"), QStringLiteral("QYSDSYJ_ZJGYFTBL=25"),
                           QStringLiteral("QYSDSYJ_ZYCZJZFPBL=25")}));

    // The live context holds the imported taxpayer.
    EXPECT_EQ(trans.QYBH, QStringLiteral("A1000001"));
    EXPECT_EQ(trans.QYMC, b.qymc);
    EXPECT_EQ(trans.CWBBLX, QStringLiteral("4"));
    // This context field reads "0" after the import.
    EXPECT_EQ(trans.GRDZHHHQYGRSDSSRZE, QStringLiteral("0"));
    EXPECT_EQ(trans.ESaleCodes.size(), 9);
    EXPECT_EQ(trans.ESaleNames.front(), QStringLiteral("建筑业"));
    // Index 1 of StampHD holds the names of the assessed lines, in the same order as the
    // T_STAMP_HD rows.
    EXPECT_EQ(trans.StampHD[1], (QStringList{QStringLiteral("购销合同"), QStringLiteral("加工承揽合同")}));
    EXPECT_EQ(trans.StampHZ[2], (QStringList{QStringLiteral("0.00005"), QStringLiteral("0.001")}));
    ASSERT_EQ(trans.PartnerInfo.size(), 3u);
    // The first partner has five fields. The table row carries A1000001 (see the R_PARTNER query
    // above), but the context entry keeps an empty RTP_ID.
    EXPECT_TRUE(trans.PartnerInfo[0].RTP_ID.isEmpty());
    EXPECT_EQ(trans.EnsureInfo.size(), 1u);
    EXPECT_EQ(trans.RTPLEVYTYPE, QStringLiteral("1"));
    // qysdssblx follows RTP_LEVYTYPE as a number: 1 here, 2 for the branch kind and 0 for a blank
    // kind (see BranchAndOrganisationKinds).
    EXPECT_EQ(trans.qysdssblx, 1);
    ASSERT_EQ(trans.SubOrgs.size(), 2u);
    EXPECT_EQ(trans.SubOrgs[1].RTP_ORGNAME, QStringLiteral("第二分公司,北区"));

    // What the import wrote loads back the same.
    TTrans loaded;
    // A separate context filled only from the database must agree with the one the import filled.
    EXPECT_TRUE(loaded.GetCSH_DATAFromDB(QStringLiteral("A1000001")));
    EXPECT_EQ(loaded.QYMC, trans.QYMC);
    EXPECT_EQ(loaded.ESaleCodes, trans.ESaleCodes);
    EXPECT_EQ(loaded.StampHD[0], trans.StampHD[0]);
}

// Every refusal answers false and leaves the database and the context as they were, with the
// message the case calls for (none for most).
TEST_F(InitImport, RefusalsLeaveDatabaseAndContextUnchanged) {
    // An earlier taxpayer whose rows a failed re-import must not lose.
    ASSERT_TRUE(trans.GetCSH_DATA(write(InitFileBuilder{})));
    // Taken after a successful import, so every refusal below has existing rows it must leave
    // alone.
    const QString before = dump();

    // "what" labels the trace, "change" edits a default builder, "message" is the dialog expected
    // after the re-import question (empty for none), and "refusal" is the expected InitFileRefusal
    // text.
    struct Case {
        const char *what;
        std::function<void(InitFileBuilder &)> change;
        QString message;
        const char *refusal = "";  // which refusal the import names for the operation's message
    };
    // A complete nine-field assessed line. hdWith puts a single space into one field: for example,
    // hdWith(4) leaves the ratio field present but blank, and a blank counts as empty.
    const QString hdEmpty = QStringLiteral("01,购销合同,0101,销售收入,0.8,0102,采购支出,0.6,0.0003");
    auto hdWith = [hdEmpty](int field) {
        QStringList f = hdEmpty.split(',');
        f[field] = QStringLiteral(" ");
        return f.join(',');
    };
    // One message for each field position 0 to 8, in field order, so case i expects
    // fieldMessages[i].
    const char *const fieldMessages[9] = {"合同类型不能为空!",       "合同类型名称不能为空!",     "收入凭证项目代码不能为空!",
                                          "收入凭证项目名称不能为空!", "收入核定比例不能为空!",     "支出凭证项目代码不能为空!",
                                          "支出凭证项目名称不能为空!", "支出凭证项目比例不能为空!", "税率不能为空!"};
    std::vector<Case> cases;
    // Each case keeps the builder's first assessed line and adds the blanked one after it. The
    // refusal therefore comes from the second line, and the first line's data must not have been
    // kept either.
    for (int i = 0; i < 9; ++i)
        cases.push_back({fieldMessages[i], [=](InitFileBuilder &b) { b.hd = {b.hd[0], hdWith(i)}; },
                         QString::fromUtf8(fieldMessages[i])});
    // A line with only eight fields is refused with the rate-field message when it is the first
    // assessed line. After a full line it is accepted and inherits ratio and rate (see the
    // re-import test).
    cases.push_back({"seven commas on the first assessed line",
                     [](InitFileBuilder &b) { b.hd = {QStringLiteral("01,购销合同,0101,销售收入,0.8,0102,采购支出,0.6")}; },
                     QStringLiteral("支出凭证项目比例不能为空!")});
    // These cases show no dialog of their own and report only through InitFileRefusal.
    cases.push_back({"fewer than 27 head lines", [](InitFileBuilder &b) { b.ini.clear(); b.hd.clear(); b.hz.clear(); b.names.removeLast(); }, {}, "初始化文件的基本信息行数不足"});
    cases.push_back({"non-numeric block count", [](InitFileBuilder &b) { b.hzHeader = QStringLiteral("[YHSHZSBXX]=two%1"); }, {}, "初始化文件中的条目数不是数字"});
    cases.push_back({"truncated block", [](InitFileBuilder &b) { b.ini.clear(); b.hzHeader = QStringLiteral("[YHSHZSBXX]=1%1"); /* promises 12 lines */ }, {}, "初始化文件不完整，条目少于所列数目"});
    // Kind 3 is refused silently with a refusal text, while a kind that is not a number shows a
    // dialog and sets no refusal text.
    cases.push_back({"declaration kind 3",
                     [](InitFileBuilder &b) { b.ini.replace(b.ini.indexOf(QStringLiteral("RTP_LEVYTYPE=1")), QStringLiteral("RTP_LEVYTYPE=3")); }, {}, "初始化文件的总分机构认定类型无效"});
    cases.push_back({"declaration kind not a number",
                     [](InitFileBuilder &b) { b.ini.replace(b.ini.indexOf(QStringLiteral("RTP_LEVYTYPE=1")), QStringLiteral("RTP_LEVYTYPE=总")); },
                     QStringLiteral("初始化数据导入错误,请在所在地税分局确认总分机构认定信息是否正确")});
    // Month 13 is not a date, so the whole file is refused.
    cases.push_back({"period that is not a date",
                     [](InitFileBuilder &b) { b.ini.replace(b.ini.indexOf(QStringLiteral("1=A1000001,1,0,1,2008-1-1,2008/12/31")),
                                                            QStringLiteral("1=A1000001,1,0,1,2008-13-1,2008/12/31")); }, {}, "初始化文件中的日期无效"});
    // An id containing a quote and spaces is refused as an invalid taxpayer id, and no row is
    // written.
    cases.push_back({"assessed-levy row of an invalid taxpayer id",
                     [](InitFileBuilder &b) { b.ini.replace(b.ini.indexOf(QStringLiteral("1=A1000001,1,0,1,2008-1-1,2008/12/31")),
                                                            QStringLiteral("1=A1' OR 1=1,1,0,1,2008-1-1,2008/12/31")); }, {}, "初始化文件中有无效的纳税人编号"});
    // These three numbers differ from A1000001, so no re-import question is expected for them.
    cases.push_back({"enterprise number that could leave a folder", [](InitFileBuilder &b) { b.qybh = QStringLiteral("../A1000001"); }, {}, "初始化文件的纳税人编号无效"});
    cases.push_back({"enterprise number with a blank", [](InitFileBuilder &b) { b.qybh = QStringLiteral("A1000001 "); }, {}, "初始化文件的纳税人编号无效"});
    cases.push_back({"empty enterprise number", [](InitFileBuilder &b) { b.qybh.clear(); }, {}, "初始化文件的纳税人编号无效"});

    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        InitFileBuilder b;
        c.change(b);
        // Cleared so that each case's dialogs are compared on their own.
        dialogs.clear();
        // A snapshot of the context, compared field by field after the refused import.
        const QString qybh = trans.QYBH, qymc = trans.QYMC;
        const QStringList codes = trans.ESaleCodes, stamp = trans.StampHD[1];
        const size_t partners = trans.PartnerInfo.size();
        EXPECT_FALSE(trans.GetCSH_DATA(write(b)));
        EXPECT_EQ(dump(), before);
        QStringList expected;
        // The re-import question comes first whenever the file's number is the taxpayer already
        // imported. These checks are therefore reached after that question is answered.
        if (b.qybh == QStringLiteral("A1000001")) expected << QStringLiteral("该纳税人初始化信息已存在，是否重新导入初始化文件？");
        if (!c.message.isEmpty()) expected << c.message;
        EXPECT_EQ(dialogs.messages(), expected);
        EXPECT_EQ(trans.InitFileRefusal, QString::fromUtf8(c.refusal));
        EXPECT_EQ(trans.QYBH, qybh);
        EXPECT_EQ(trans.QYMC, qymc);
        EXPECT_EQ(trans.ESaleCodes, codes);
        EXPECT_EQ(trans.StampHD[1], stamp);
        EXPECT_EQ(trans.PartnerInfo.size(), partners);
    }

    // The same refusals for a taxpayer the database does not know yet write nothing either.
    InitFileBuilder other;
    // A new taxpayer whose only assessed line has a blank ratio: only the field message appears,
    // and there is no question because nothing exists yet.
    other.qybh = QStringLiteral("C3000001");
    other.hd = {hdWith(4)};
    dialogs.clear();
    EXPECT_FALSE(trans.GetCSH_DATA(write(other, QStringLiteral("C3000001_csh.dat"))));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("收入核定比例不能为空!")});
    EXPECT_EQ(dump(), before);

    // A new taxpayer refused after its parameter defaults were written takes them back too.
    other.hd = InitFileBuilder{}.hd;
    // The dump includes C_RTPSYSPARA and sqlite_sequence, so any default left behind by this
    // refusal would show as a difference.
    other.ini.replace(other.ini.indexOf(QStringLiteral("RTP_LEVYTYPE=1")), QStringLiteral("RTP_LEVYTYPE=3"));
    dialogs.clear();
    EXPECT_FALSE(trans.GetCSH_DATA(write(other, QStringLiteral("C3000001_csh.dat"))));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(dump(), before);

    // A missing file sets only the refusal text and changes nothing.
    EXPECT_FALSE(trans.GetCSH_DATA(folder->file(QStringLiteral("missing_csh.dat"))));
    EXPECT_EQ(trans.InitFileRefusal, QStringLiteral("初始化文件不存在"));
    EXPECT_EQ(dump(), before);

    // A line beyond the longest the file has (a taxpayer's name of 5,000 bytes, a section value
    // as long) or a byte pair that is not GBK refuses the file before anything is asked or
    // written, naming the file and the line.
    InitFileBuilder longName;
    longName.qymc = QString(5000, QLatin1Char('x'));
    InitFileBuilder longValue;
    // Each of the 3,000 characters takes two bytes in GBK, so this line is about 6,000 bytes.
    longValue.ini.replace(longValue.ini.indexOf(QStringLiteral("RTPADDRESS=中山路1号")),
                          QStringLiteral("RTPADDRESS=") + QString(3000, QChar(0x4E2D)));
    QByteArray notGbk = InitFileBuilder{}.bytes();
    // The encoded address is replaced by a byte pair GBK does not accept, leaving the rest of the
    // file unchanged.
    notGbk.replace(qx::gbk::encode(QStringLiteral("中山路1号")), QByteArray("\xD6\x7F"));
    // indexOf counts from 0 and the message counts lines from 1, hence the +1.
    const int addressLine = int(InitFileBuilder{}.lines().indexOf(QStringLiteral("RTPADDRESS=中山路1号"))) + 1;
    const std::pair<QByteArray, QString> refused[] = {
        {longName.bytes(), QStringLiteral("文件“A1000001_csh.dat”第22行超过4096字节，不是正确的文件，不能导入！")},
        {longValue.bytes(), QStringLiteral("文件“A1000001_csh.dat”第%1行超过4096字节，不是正确的文件，不能导入！").arg(addressLine)},
        {notGbk, QStringLiteral("文件“A1000001_csh.dat”第%1行含有不是GBK编码的字符，不能导入！").arg(addressLine)},
    };
    // Only the file message is expected, with no re-import question even though A1000001 exists.
    // This shows these checks run before anything is asked.
    for (const auto &[bytes, message] : refused) {
        dialogs.clear();
        EXPECT_FALSE(trans.GetCSH_DATA(writeBytes(bytes)));
        EXPECT_EQ(dialogs.messages(), QStringList{message});
        EXPECT_EQ(dump(), before);
    }
}

// Re-importing an existing taxpayer asks first. On Yes it replaces the file's rows but keeps the
// user and the parameter values.
TEST_F(InitImport, ReimportAsksAndReplacesOnlyTheInitialisationRows) {
    ASSERT_TRUE(trans.GetCSH_DATA(write(InitFileBuilder{})));
    // Changes one parameter so the test can see that re-import keeps it instead of rewriting
    // defaults.
    qx::db::Query(dm->AC_CON(), QStringLiteral("update C_RTPSYSPARA set CST_VALUE='30' where RTP_ID='A1000001' and "
                                               "CST_NAME='QYSDSYJ_ZJGYFTBL'")).exec();
    const QString before = dump();

    // No: nothing changes.
    dialogs.clear();
    // The queued No answers the single question, and the record shows its title and the Yes/No
    // buttons.
    dialogs.queueButton(qx::ui::No);
    EXPECT_FALSE(trans.GetCSH_DATA(write(InitFileBuilder{})));
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(dialogs.records()[0].buttons, qx::ui::Yes | qx::ui::No);
    EXPECT_EQ(dump(), before);

    // Yes: the rows are replaced by the new file's, the user and the kept value stay.
    InitFileBuilder b;
    b.qymc = QStringLiteral("新名称");
    b.hz = {QStringLiteral("201,,")};  // an aggregated line with empty fields goes in unchanged
    b.hdHeader = QStringLiteral("  x[yhshdsbxx]=%1");  // lower case, text before the bracket
    b.hd << QStringLiteral("03,建设工程合同,0301,工程收入,1,0302,工程支出,0.9");  // seven commas: keeps ratio and rate
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    ASSERT_TRUE(trans.GetCSH_DATA(write(b)));
    EXPECT_EQ(scalar(QStringLiteral("select RTP_NAME from R_TAXPAYER where RTP_ID=:ID")), QStringLiteral("新名称"));
    // Still one user row: re-import does not add a second one.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from U_USERS where RTP_ID=:ID")), QStringLiteral("1"));
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from C_RTPSYSPARA where RTP_ID=:ID and CST_NAME='QYSDSYJ_ZJGYFTBL'")),
              QStringLiteral("30"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_ESALE where RTP_ID=:ID")), QStringLiteral("9"));
    // The empty rate field is stored as NULL, which ifnull makes visible.
    EXPECT_EQ(column(QStringLiteral("select BTI_ID||'/'||BTI_NAME||'/'||ifnull(DSI_BIT,'null') from T_STAMP_TOTAL where RTP_ID=:ID")),
              QStringList{QStringLiteral("201//null")});
    EXPECT_EQ(column(QStringLiteral("select MS_TYPE||'/'||TST_OUTRATE||'/'||DSI_BIT from T_STAMP_HD where RTP_ID=:ID order by DT_ID")),
              (QStringList{QStringLiteral("01/0.6/0.0003"), QStringLiteral("02/0.5/0.0005"), QStringLiteral("03/0.5/0.0005")}));
    // Partner rows are replaced, not added: still three.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from R_PARTNER where RTP_ID=:ID")), QStringLiteral("3"));
}

TEST_F(InitImport, BranchAndOrganisationKinds) {
    // A branch of a cross-region head office: one head-office row.
    InitFileBuilder branch;
    // Kind 2 with a MAINORGAN entry gives one head-office row. The default file's branch entries
    // stay in the file but produce no branch rows for this kind.
    branch.ini.replace(branch.ini.indexOf(QStringLiteral("RTP_LEVYTYPE=1")), QStringLiteral("RTP_LEVYTYPE=2"));
    branch.ini << QStringLiteral("[SUBINFO]") << QStringLiteral("MAINORGAN=Z9000001,总公司");
    ASSERT_TRUE(trans.GetCSH_DATA(write(branch)));
    EXPECT_EQ(column(QStringLiteral("select RTP_ORGIDENTIFYID||'/'||RTP_ORGNAME from R_TAXPAYER_MAINORGINFO where RTP_ID=:ID")),
              QStringList{QStringLiteral("Z9000001/总公司")});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from R_TAXPAYER_SUBORGINFO where RTP_ID=:ID")), QStringLiteral("0"));
    EXPECT_EQ(trans.MainOrg.RTP_ORGNAME, QStringLiteral("总公司"));
    EXPECT_EQ(trans.qysdssblx, 2);

    // A head office without branch entries imports with no branch rows; a blank kind reads "0".
    for (const QString &kind : {QStringLiteral("RTP_LEVYTYPE=1"), QStringLiteral("RTP_LEVYTYPE=")}) {
        SCOPED_TRACE(kind.toStdString());
        InitFileBuilder b;
        b.ini.replace(b.ini.indexOf(QStringLiteral("RTP_LEVYTYPE=1")), kind);
        // Removes the [MAININFO] header and the two lines after it, matching the two branch rows
        // the full file imports.
        const int at = b.ini.indexOf(QStringLiteral("[MAININFO]"));
        b.ini.removeAt(at);
        b.ini.removeAt(at);
        b.ini.removeAt(at);
        ASSERT_TRUE(trans.GetCSH_DATA(write(b)));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from R_TAXPAYER_SUBORGINFO where RTP_ID=:ID")), QStringLiteral("0"));
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from R_TAXPAYER_MAINORGINFO where RTP_ID=:ID")), QStringLiteral("0"));
    }
    // The loop ends with the blank kind, which is stored as "0".
    EXPECT_EQ(scalar(QStringLiteral("select RTP_LEVYTYPE from R_TAXPAYER where RTP_ID=:ID")), QStringLiteral("0"));
    EXPECT_EQ(trans.qysdssblx, 0);
}

// Sections are read by the rules the bureau writes its files for, whatever the line length.
TEST_F(InitImport, SectionValuesKeepLongLinesAndSemicolons) {
    InitFileBuilder b;
    // 150 repeats make a long value, and the " ;" shows that a semicolon inside a value is kept as
    // text.
    const QString longAddress = QStringLiteral("浙江省杭州市") + QString(150, QChar(0x8DEF)) + QStringLiteral("号 ;二楼");
    const int at = b.ini.indexOf(QStringLiteral("[PARTNER]"));
    // Spaces around the key and at the end of the line are trimmed: the stored address equals
    // longAddress without the trailing blank.
    b.ini.insert(at + 1, QStringLiteral("  9 = 110101195001010099,孙七,10,0571-9,%1 ").arg(longAddress));
    b.ini.replace(b.ini.indexOf(QStringLiteral("[B_DEDUCTITEM]")), QStringLiteral("[b_deductitem]"));  // section names ignore case
    ASSERT_TRUE(trans.GetCSH_DATA(write(b)));
    EXPECT_EQ(column(QStringLiteral("select RP_ADDRESS from R_PARTNER where RP_NAME='孙七'")), QStringList{longAddress});
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from B_DEDUCTITEM")), QStringLiteral("1"));
}

// A second taxpayer's file without the code sections empties the shared code tables but leaves the
// first taxpayer's own rows.
TEST_F(InitImport, MissingCodeSectionsEmptyTheirTables) {
    ASSERT_TRUE(trans.GetCSH_DATA(write(InitFileBuilder{})));
    InitFileBuilder b;
    b.qybh = QStringLiteral("C3000001");
    // Keeps every section line before [PARTNER] and drops that section and all later ones.
    b.ini = b.ini.mid(0, b.ini.indexOf(QStringLiteral("[PARTNER]")));
    ASSERT_TRUE(trans.GetCSH_DATA(write(b, QStringLiteral("C3000001_csh.dat"))));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from B_DEDUCTITEM")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from DM_CEZS_DSXM")), QStringLiteral("0"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from B_DEDUCTITEM_COMPARISON")), QStringLiteral("0"));
    // The first taxpayer's own rows stay.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from R_PARTNER where RTP_ID=:ID")), QStringLiteral("3"));
    // One user row for each of the two taxpayers.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from U_USERS")), QStringLiteral("2"));
}

// Deletion either removes all of a taxpayer's initialisation rows or none of them.
TEST_F(InitImport, DeleteRemovesAllOrNothing) {
    ASSERT_TRUE(trans.GetCSH_DATA(write(InitFileBuilder{})));
    InitFileBuilder other;
    other.qybh = QStringLiteral("C3000001");
    // Gives C3000001 its own RD_YYS_ZEZS row, so that row can be checked after A1000001 is
    // deleted.
    other.ini.replace(other.ini.indexOf(QStringLiteral("1=A1000001,1001,ZSPM01")), QStringLiteral("1=C3000001,1001,ZSPM01"));
    ASSERT_TRUE(trans.GetCSH_DATA(write(other, QStringLiteral("C3000001_csh.dat"))));

    // An empty taxpayer number is refused.
    EXPECT_FALSE(trans.DelCSH_DATA(QString()));

    // A failing statement half-way leaves every row in place.
    const QString before = dump();
    qx::db::Connection &c = dm->AC_CON();
    // The trigger aborts any delete on RD_YYS_ZEZS, so one statement fails after others may
    // already have run. The equal dump shows that those earlier deletions are undone as well.
    c.execScript(QStringLiteral("CREATE TRIGGER qx_block BEFORE DELETE ON RD_YYS_ZEZS BEGIN SELECT RAISE(ABORT,'blocked'); END"));
    EXPECT_FALSE(trans.DelCSH_DATA(QStringLiteral("A1000001")));
    EXPECT_EQ(dump(), before);
    // Dropped so that the next delete can succeed.
    c.execScript(QStringLiteral("DROP TRIGGER qx_block"));

    ASSERT_TRUE(trans.DelCSH_DATA(QStringLiteral("A1000001")));
    // Every table deleted by taxpayer id must be empty for A1000001.
    for (const char *t : {"R_TAXPAYER", "T_STAMP_HD", "T_STAMP_TOTAL", "T_ESALE", "U_USERS", "R_PARTNER", "R_ENSURE",
                          "R_ENTHDBITCOG"})
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from %1 where RTP_ID=:ID").arg(QLatin1String(t))), QStringLiteral("0")) << t;
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RD_YYS_ZEZS where NSRBM=:ID")), QStringLiteral("0"));
    // Not touched: organisations, parameters, and the other taxpayer.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from R_TAXPAYER_SUBORGINFO where RTP_ID=:ID")), QStringLiteral("2"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from C_RTPSYSPARA where RTP_ID=:ID")), QStringLiteral("3"));
    // Passing C3000001 as the id checks that the other taxpayer's rows stay.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from R_PARTNER where RTP_ID=:ID"), QStringLiteral("C3000001")),
              QStringLiteral("3"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from RD_YYS_ZEZS where NSRBM=:ID"), QStringLiteral("C3000001")),
              QStringLiteral("1"));
}

}  // namespace
