// The current declaration export through the real files: saved return workbooks and grid-return
// line files of the open batch -> FILELOG.dat, trans.dat and the container <QYBH>_trans.drg; the
// batch mark; the refusals while a check fails.
#include "test_decl_export_fixture.h"
#include "qx/ReadBounds.h"

#include "qx/db/PendingSave.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"
#include "qx/FileUtil.h"
#include "qx/main/BatchContainer.h"

#include "qx/cell/SheetOps.h"
#include "qx/common/FileContainer.h"
#include "qx/main/DeclExportForm.h"
#include "qx/ProgramFolder.h"
#include "qx/main/Edition.h"

#include <QPushButton>

#include <QCheckBox>
#include <QTableWidget>
#include <QLineEdit>
#include <QTest>

using namespace qx::main;

namespace {

QStringList lines(const QByteArray &bytes, const char *eol) {
    QStringList out;
    for (const QByteArray &l : bytes.split('\n')) out << qx::gbk::decode(l);
    if (!out.isEmpty() && out.last().isEmpty()) out.removeLast();
    if (QByteArray(eol) == "\r\n")
        for (QString &l : out) {
            EXPECT_TRUE(l.endsWith(QLatin1Char('\r'))) << l.toStdString();
            l.chop(1);
        }
    return out;
}

}  // namespace

class DeclExportTest : public ExportFixture {
protected:
    void SetUp() override {
        ExportFixture::SetUp();
        anOpenBatchWithTheAnnualReturn();
        markForCheck(QStringLiteral("05"), QStringLiteral("23"));
        markForCheck(QStringLiteral("C"), QStringLiteral("44"));
        markForCheck(QStringLiteral("01"), QStringLiteral("2"), QStringLiteral("0"));
        addReturn(QStringLiteral("000000000000102"), QStringLiteral("05"), QStringLiteral("23"), QStringLiteral("0523.dat"),
                  batchId(), {QStringLiteral("主表")}, QStringLiteral("2024-03"), QStringLiteral("2024-01-01"),
                  QStringLiteral("2024-03-31"));
        addReturn(QStringLiteral("000000000000103"), QStringLiteral("C"), QStringLiteral("44"), QStringLiteral("cwbb.dat"),
                  batchId(), {QStringLiteral("资产负债表")});
        // Not marked for the export's check: neither listed nor exported.
        addReturn(QStringLiteral("000000000000104"), QStringLiteral("01"), QStringLiteral("2"), QStringLiteral("yys.dat"),
                  batchId(), {QStringLiteral("x")});

        // Grid returns of the month: business tax (with a line code outside the grid), personal
        // income tax (a later kind on the same line), a house tax without its line-code file, and
        // the aggregated stamp-tax file.
        writeOut(QStringLiteral("yyssb20243.dat"), {QStringLiteral("100.5"), QStringLiteral("0"), QStringLiteral("9"),
                                                    QStringLiteral("44")});
        writeOut(QStringLiteral("yyssb.dat"), {QStringLiteral("12"), QStringLiteral("13"), QStringLiteral("999"),
                                               QStringLiteral("14")});
        writeOut(QStringLiteral("grsds20243.dat"), {QStringLiteral("7")});
        writeOut(QStringLiteral("grsds.dat"), {QStringLiteral("12")});
        writeOut(QStringLiteral("fcs20243.dat"), {QStringLiteral("5")});
        writeOut(QStringLiteral("YHSHZXX20243.dat"), {QStringLiteral("#3301000001,20240301,20240331"),
                                                      QStringLiteral("*1600010000,0.0003,1,100,,,0.03,0,0")}, "\n");

        declarationCheckHooks().checkCellData = [this](qx::common::TTrans &, int mode, int settlement, const QString &kind,
                                                       const QString &type, qx::cell::SheetOps &cell, QStringList &) {
            checked << QStringLiteral("%1/%2:%3:%4:%5").arg(kind, type).arg(mode).arg(settlement).arg(cell.GetTotalSheets());
            return true;
        };
        trans.qysdshjlx = 2;
    }

    std::unique_ptr<TFrm_CurrentTransDataExp> form() {
        auto f = std::make_unique<TFrm_CurrentTransDataExp>(nullptr, nullptr, &rights, &trans);
        f->setTargetFolder(target.path());
        f->showCheckError = [this](QStringList &l) { shown << l; };
        return f;
    }
    QString drg() const { return target.path() + QStringLiteral("/3301000001_trans.drg"); }
    QString ifexp() {
        return scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH where DH_BATCHID=:B"), {{QStringLiteral("B"), batchId()}})
            .toString();
    }
    QString workbook(const QString &name) const { return outFolder + QStringLiteral("/2024-03/") + batchId() + '/' + name; }

    QStringList checked;
    QStringList shown;
};

TEST_F(DeclExportTest, ExportsTheOpenBatchIntoTheContainerAndMarksIt) {
    auto f = form();
    ASSERT_TRUE(f->isHasBatch());
    // Workbooks first, then the grid returns found on disk, in table order.
    QStringList listed;
    for (int r = 0; r < f->tsgrd1->rowCount(); ++r)
        listed << f->tsgrd1->item(r, 0)->text() + '|' + f->tsgrd1->item(r, 1)->text() + '|' + f->tsgrd1->item(r, 6)->text();
    EXPECT_EQ(listed, (QStringList{QStringLiteral("企业所得税|2024-03-15|企业所得税年度纳税申报表（A类）"),
                                   QStringLiteral("个人所得税|2024-03-15|个人独资企业和合伙企业投资者个人所得税申报表（查账汇缴）"),
                                   QStringLiteral("财务报表|2024-03-15|财务报表（2009版月报）"),
                                   QStringLiteral("营业税|2024-03|营业税申报"),
                                   QStringLiteral("印花税|2024-03|印花税申报"),
                                   QStringLiteral("房产税|2024-03|房产税申报"),
                                   QStringLiteral("个人所得税|2024-03|个人所得税申报")}));
    EXPECT_EQ(f->tsgrd1->item(0, 5)->text(), QStringLiteral("12.50"));

    f->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功！")});
    EXPECT_EQ(checked, (QStringList{QStringLiteral("51/13:1:2:2"), QStringLiteral("05/23:1:2:1"), QStringLiteral("C/44:2:2:1")}));
    EXPECT_EQ(ifexp(), QStringLiteral("1"));
    EXPECT_EQ(scalarMain(QStringLiteral("select OPER_ID from D_RTPBATCH")).toString(), QStringLiteral("admin"));
    EXPECT_EQ(f->tsgrd1->rowCount(), 0);

    QTemporaryDir unpacked;
    ASSERT_TRUE(qx::common::container::unpack(drg(), unpacked.path()));
    EXPECT_EQ(QDir(unpacked.path()).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("0523.dat"), QStringLiteral("51HJA.dat"), QStringLiteral("FILELOG.dat"),
                           QStringLiteral("YHSHZXX.dat"), QStringLiteral("cwbb.dat"), QStringLiteral("trans.dat")}));
    EXPECT_EQ(read(unpacked.filePath(QStringLiteral("FILELOG.dat"))),
              (",,,,,," + programVersion().toLatin1() +
               "\n"
               "3301000001,,,,,,trans.dat\n"
               "3301000001,,16,,,,YHSHZXX.dat\n"
               "3301000001,2023-12,51,13,,,51HJA.dat\n"
               "3301000001,2024,05,23,2024-01-01,2024-03-31,0523.dat\n"
               "3301000001,,C,44,,,cwbb.dat\n"));
    EXPECT_EQ(read(unpacked.filePath(QStringLiteral("YHSHZXX.dat"))), read(outFolder + QStringLiteral("/YHSHZXX20243.dat")));
    EXPECT_EQ(read(unpacked.filePath(QStringLiteral("51HJA.dat"))), read(workbook(QStringLiteral("51HJA.dat"))));

    const QStringList values = lines(read(unpacked.filePath(QStringLiteral("trans.dat"))), "\r\n");
    ASSERT_EQ(values.size(), kExportRows);
    QStringList expected;
    for (int i = 0; i < kExportRows; ++i) expected << QStringLiteral("0");
    expected[0] = qybh();
    const QStringList items{QStringLiteral("0101"), QStringLiteral("0102"), QStringLiteral("0000000000"),
                            QStringLiteral("0105"), QStringLiteral("0106"), QStringLiteral("0107"),
                            QStringLiteral("0108"), QStringLiteral("0109"), QStringLiteral("0110")};
    for (int i = 0; i < 9; ++i) expected[i + 1] = items[i];
    expected[11] = QStringLiteral("7");   // grsds overwrites yyssb on line 12
    expected[13] = QStringLiteral("44");
    expected[519] = QStringLiteral("YQ");
    EXPECT_EQ(values, expected);
}

TEST_F(DeclExportTest, AFailingRuleRefusesTheExportAndKeepsTheBatchOpen) {
    declarationCheckHooks().checkCellData = [](qx::common::TTrans &, int, int, const QString &kind, const QString &type,
                                               qx::cell::SheetOps &, QStringList &findings) {
        if (kind != QLatin1String("05")) return true;
        findings << QStringLiteral("0/%1%2").arg(kind, type) << QStringLiteral("1/主表") << QStringLiteral("2/第3行不平衡");
        return false;
    };
    auto f = form();
    f->btnexpClick();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("0/0523"), QStringLiteral("1/主表"), QStringLiteral("2/第3行不平衡")}));
    EXPECT_EQ(dialogs.messages(), QStringList{});
    EXPECT_FALSE(QFile::exists(drg()));
    EXPECT_EQ(ifexp(), QStringLiteral("0"));
    // The index written so far lists every workbook examined.
    const QByteArray log = read(outFolder + QStringLiteral("/FILELOG.dat"));
    EXPECT_TRUE(log.contains("51HJA.dat") && log.contains("0523.dat") && log.contains("cwbb.dat")) << log.toStdString();
    EXPECT_EQ(f->tsgrd1->rowCount(), 7);
}

// An open batch that cannot be read is no batch: the export fails with the cause, nothing marked
// and no container written.
TEST_F(DeclExportTest, AnOpenBatchThatCannotBeReadFailsTheExport) {
    auto f = form();
    ASSERT_GT(f->tsgrd1->rowCount(), 0);
    qx::testing::expectStopsWithCause(
        {QStringLiteral("open batch of the export"), qx::testing::DatabaseFault::Locked,
         QStringLiteral("from D_RTPBATCH where RTP_ID"), QStringLiteral("导出失败"),
         [this] { return QStringList{ifexp(), QString::number(QFile::exists(drg()))}; },
         [&] {
             dialogs.clear();
             f->btnexpClick();
             return dialogs.messages();
         }});
}

// The head line carries the program's version: a version file that holds none (or cannot be
// read) stops the export with the file's name and why, nothing marked and no container written.
TEST_F(DeclExportTest, AVersionFileHoldingNoVersionStopsTheExport) {
    auto f = form();
    ASSERT_GT(f->tsgrd1->rowCount(), 0);
    const struct {
        const char *content;
        int readRefused;
        QString cause;
    } cases[] = {
        {"[CurrentVersion]\nvalue=\n", 0, QStringLiteral("文件内容已损坏")},
        {"", 0, QStringLiteral("文件内容已损坏")},
        {"[CurrentVersion]\nvalue=3309\n", EACCES, QStringLiteral("没有读取权限")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.content);
        ASSERT_TRUE(qx::writeFileAtomic(qx::programPath(QStringLiteral("CurrentVersion.ini")), QByteArray(c.content)));
        dialogs.clear();
        {
            qx::testing::FileFault refused(qx::FileStep::Read, c.readRefused, QStringLiteral("CurrentVersion.ini"));
            f->btnexpClick();
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("版本文件【CurrentVersion.ini】不能读取！\n原因：") + c.cause});
        EXPECT_EQ(ifexp(), QStringLiteral("0"));
        EXPECT_FALSE(QFile::exists(drg()));
    }
}

// A batch with no files sends no container: the container of an earlier export goes. One that
// cannot be removed fails the export with its cause and stays whole, until a removal succeeds.
TEST_F(DeclExportTest, AnEarlierContainerThatCannotBeRemovedFailsAnExportWithNoFiles) {
    ASSERT_TRUE(qx::writeFileAtomic(drg(), "earlier"));
    {
        qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, QFileInfo(drg()).fileName());
        EXPECT_FALSE(saveBatchContainer({}, drg(), qybh(), batchId(), QStringLiteral("001")));
        EXPECT_EQ(refused.hits(), 1);
        EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::NoPermission);
    }
    QByteArray kept;
    ASSERT_TRUE(qx::readFile(drg(), qx::bounds::StagedFile, kept));
    EXPECT_EQ(kept, QByteArray("earlier"));
    EXPECT_TRUE(saveBatchContainer({}, drg(), qybh(), batchId(), QStringLiteral("001")));
    EXPECT_FALSE(QFile::exists(drg()));
}

TEST_F(DeclExportTest, EveryStopLeavesNoContainerAndAnOpenBatch) {
    struct Case {
        const char *name;
        std::function<void()> breakIt;
        QStringList messages;
    };
    const std::vector<Case> cases = {
        {"outdated annual settlement template",
         [this] { saveWorkbook(QStringLiteral("2024-03/") + batchId() + QStringLiteral("/51HJA.dat"), {QStringLiteral("主表")}); },
         {QStringLiteral("您的企业所得税汇缴不是最新的模版，请您在【申报数据查询】处删除本次申报重新录入")}},
        {"missing workbook", [this] { QFile::remove(workbook(QStringLiteral("cwbb.dat"))); },
         {QStringLiteral("加载数据模板错误【cwbb.dat】\n原因：文件不存在")}},
        {"workbook under another password",
         [this] {
             qx::cell::Workbook wb;
             wb.setFilePassword(QStringLiteral("other"));
             wb.saveFile(workbook(QStringLiteral("0523.dat")));
         },
         {QStringLiteral("加载数据模板错误【0523.dat】\n原因：密码不能打开该文件")}},
        {"stored settings differ",
         [] {
             declarationCheckHooks().checkExistData = [](qx::common::TTrans &, const QString &kind, const QString &,
                                                         const QString &) { return kind != QLatin1String("C"); };
         },
         {}},
        {"check runner fails",
         [] {
             declarationCheckHooks().checkCellData = [](qx::common::TTrans &, int, int, const QString &, const QString &,
                                                        qx::cell::SheetOps &, QStringList &) -> bool {
                 throw std::runtime_error("rule class failed");
             };
         },
         {QStringLiteral("导出失败")}},
        {"batch mark fails",
         [this] {
             execMain(QStringLiteral("create trigger NoMark before update on D_RTPBATCH begin select raise(abort,'locked'); end"));
         },
         {QStringLiteral("导出失败")}},
        {"file name from data leaves its folder",
         [this] { execMain(QStringLiteral("update D_TAXKIND set UPLOADFILE='../../x.dat' where DT_ID='000000000000102'")); },
         {QStringLiteral("导出失败")}},
        // A folder where the index file is written: its removal names why, then the export fails.
        {"a folder in place of the index file",
         [this] { ASSERT_TRUE(QDir().mkpath(outFolder + QStringLiteral("/FILELOG.dat/inner"))); },
         {QStringLiteral("删除文件FILELOG.dat错误\n原因：同名文件夹占用了文件的位置"),
          QStringLiteral("导出失败\n原因：同名文件夹占用了文件的位置")}},  // its writing too
        // A grid return's file shorter than its shape: the export says which and exports none of
        // its blanks as values.
        {"a value file cut inside its last line",
         [this] { ASSERT_TRUE(qx::writeFileAtomic(outFolder + QStringLiteral("/yyssb20243.dat"), "100.5\r\n0\r\n9\r\n4")); },
         {QStringLiteral("文件“yyssb20243.dat”最后一行不完整，无法读取！\n原因：文件内容已损坏")}},
        {"a value file short of its line codes",
         [this] { writeOut(QStringLiteral("yyssb20243.dat"), {QStringLiteral("100.5"), QStringLiteral("0"), QStringLiteral("9")}); },
         {QStringLiteral("文件“yyssb20243.dat”只有3行，少于应有的4行，无法读取！\n原因：文件内容已损坏")}},
        {"a value line blank",
         [this] {
             writeOut(QStringLiteral("yyssb20243.dat"),
                      {QStringLiteral("100.5"), QStringLiteral(" "), QStringLiteral("9"), QStringLiteral("44")});
         },
         {QStringLiteral("文件“yyssb20243.dat”第2行没有数据，无法读取！\n原因：文件内容已损坏")}},
        {"a line-code file cut inside its last line",
         [this] { ASSERT_TRUE(qx::writeFileAtomic(outFolder + QStringLiteral("/yyssb.dat"), "12\r\n13\r\n999\r\n1")); },
         {QStringLiteral("文件“yyssb.dat”最后一行不完整，无法读取！\n原因：文件内容已损坏")}},
        // A stamp-tax file the stamp-tax window would refuse: the export says which and why, and
        // neither copies it nor marks the batch.
        {"an assessed stamp-tax line cut by a field",
         [this] {
             trans.YHSSBFS = QStringLiteral("1");
             writeOut(QStringLiteral("YHSHDXX20243.dat"),
                      {QStringLiteral("#3301000001,20240301,20240331"),
                       QStringLiteral("*01,0101,1000,0.8,800.00,0102,0,0.5,0.00,800.00,0.001,0.80,0")},
                      "\n");
         },
         {QStringLiteral("文件“YHSHDXX20243.dat”第2行只有13项，少于应有的14项，无法读取！\n原因：文件内容已损坏")}},
        {"an aggregated stamp-tax file without its head line",
         [this] { writeOut(QStringLiteral("YHSHZXX20243.dat"), {QStringLiteral("*1600010000,0.0003,1,100,,,0.03,0,0")}, "\n"); },
         {QStringLiteral("文件“YHSHZXX20243.dat”第1行第2项不是有效的日期，无法读取！\n原因：文件内容已损坏")}},
        {"an empty aggregated stamp-tax file",
         [this] { ASSERT_TRUE(qx::writeFileAtomic(outFolder + QStringLiteral("/YHSHZXX20243.dat"), QByteArray())); },
         {QStringLiteral("文件“YHSHZXX20243.dat”无法读取！\n原因：文件是空的")}},
        {"an aggregated stamp-tax file cut inside its last line",
         [this] {
             ASSERT_TRUE(qx::writeFileAtomic(outFolder + QStringLiteral("/YHSHZXX20243.dat"),
                                             "#3301000001,20240301,20240331\n*1600010000,0.0003,1,10"));
         },
         {QStringLiteral("文件“YHSHZXX20243.dat”最后一行不完整，无法读取！\n原因：文件内容已损坏")}},
        {"file name breaks the index line",
         [this] { execMain(QStringLiteral("update D_TAXKIND set UPLOADFILE='a,b.dat' where DT_ID='000000000000102'")); },
         {QStringLiteral("导出失败")}},
        // A month's file is copied into the container whole, up to 512 MiB: one byte more stops
        // the export. (One of 512 MiB is left out: it would be copied whole.)
        // The month's stamp-tax file is read as the stamp-tax window reads it, up to 16 MiB.
        {"a month's stamp-tax file one byte past the bound of the window's reader",
         [this] {
             ASSERT_TRUE(qx::testing::sparseFile(outFolder + QStringLiteral("/YHSHZXX20243.dat"), 16LL * 1024 * 1024 + 1,
                                                 "#3301000001,20240301,20240331\n*1,印花税,0.0003\n"));
         },
         {QStringLiteral("文件“YHSHZXX20243.dat”超过16MB，无法读取！")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy of the fixture's state for each case.
        TearDown();
        SetUp();
        c.breakIt();
        auto f = form();
        dialogs.clear();
        f->btnexpClick();
        EXPECT_EQ(dialogs.messages(), c.messages);
        // A stop is never said as a note: the operator is warned.
        for (const auto &r : dialogs.records()) {
            if (r.kind == QLatin1String("message") && r.text.startsWith(QStringLiteral("加载数据模板错误"))) {
                EXPECT_EQ(r.icon, qx::ui::Icon::Warning) << r.text.toStdString();
            }
        }
        EXPECT_FALSE(QFile::exists(drg()));
        EXPECT_EQ(ifexp(), QStringLiteral("0"));
    }
}

// The current-data export marks the batch before its container takes its place. Killed at each
// step (a child process ended there): before the mark commits, the batch stays open with no
// container and the next run exports it; after it, the container is put in place when the data
// are opened again.
TEST_F(DeclExportTest, AnExportKilledAtAnyStepIsRepairedByTheNextOpenOrRun) {
    namespace db = qx::db;
    const std::pair<const char *, bool> steps[] = {{db::kStepStaged, false},   {db::kStepRecorded, false},
                                                   {db::kStepCommitted, true}, {db::kStepRenamed, true}};
    for (const auto &[step, marked] : steps) {
        SCOPED_TRACE(step);
        TearDown();
        SetUp();
        QFile::remove(drg());  // the folder outlives the fixture's state
        {
            auto f = form();
            ASSERT_TRUE(qx::testing::killedAt(step, [&] { f->btnexpClick(); }));
        }
        dm->reconnectAC_CON();
        EXPECT_EQ(ifexp(), marked ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(QFile::exists(drg()), marked);
        if (!marked) {
            auto f = form();
            dialogs.clear();
            f->btnexpClick();
            EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功！")});
            EXPECT_EQ(ifexp(), QStringLiteral("1"));
        }
        QTemporaryDir unpacked;
        ASSERT_TRUE(qx::common::container::unpack(drg(), unpacked.path()));
        EXPECT_EQ(QDir(unpacked.path()).entryList(QDir::Files).size(), 6);
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("3301000001_trans.drg")});
    }
}

// The full build's destination box starts at the program folder's export folder (not the
// account's home) and takes a folder typed into it.
TEST_F(DeclExportTest, TheDestinationBoxStartsInTheProgramFolderAndTakesATypedFolder) {
    TFrm_CurrentTransDataExp f(nullptr, nullptr, &rights, &trans);
    if (!f.edt_DirPath) {
        GTEST_SKIP() << "the second build chooses a volume";
    }
    EXPECT_FALSE(f.edt_DirPath->isReadOnly());
    EXPECT_EQ(f.targetFolder(), qx::programPath(QStringLiteral("Export")) + QLatin1Char('/'));
    EXPECT_TRUE(QFileInfo(qx::programPath(QStringLiteral("Export"))).isDir());
    f.show();
    QTest::keyClick(f.edt_DirPath, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(f.edt_DirPath, target.path() + QStringLiteral("  "));
    EXPECT_EQ(f.targetFolder(), target.path() + QLatin1Char('/'));
}

TEST_F(DeclExportTest, AskedQuestionsAndRefusals) {
    auto f = form();
    f->DeclevyCheckBox->setChecked(false);
    f->btnexpClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请在右上角选择您的导出内容！"));

    // An existing container is replaced only after the operator's yes.
    f->DeclevyCheckBox->setChecked(true);
    ASSERT_TRUE(qx::writeFileAtomic(drg(), "older"));
    dialogs.clear();
    dialogs.queueButton(qx::ui::No);
    f->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("客户端申报上传文件已存在,是否覆盖？")});
    EXPECT_EQ(read(drg()), "older");
    EXPECT_EQ(ifexp(), QStringLiteral("0"));

    // A folder that is not there fails before the batch is marked.
    f->setTargetFolder(target.path() + QStringLiteral("/missing"));
    dialogs.clear();
    f->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出失败")});
    EXPECT_EQ(ifexp(), QStringLiteral("0"));
    f->setTargetFolder(target.path());

    // The full build's folder chooser: cancelling keeps the folder, a choice gets a separator.
    // (The second build offers the mounted volumes instead; its own suite tests them.)
    if (qx::main::currentEdition() != qx::main::Edition::Full) return;
    dialogs.queueFile(QString());
    f->btnSelect->click();
    EXPECT_EQ(f->targetFolder(), target.path() + '/');
    dialogs.queueFile(QStringLiteral("/media/usb"));
    f->btnSelect->click();
    EXPECT_EQ(f->targetFolder(), QStringLiteral("/media/usb/"));
}

TEST_F(DeclExportTest, StampTaxMembersFollowTheDeclarationMethod) {
    writeOut(QStringLiteral("YHSHDXX20243.dat"), {QStringLiteral("#3301000001,20240301,20240331")}, "\n");
    qx::cell::WorkbookOps cell;
    struct Case {
        const char *method;
        QStringList members;
    };
    for (const Case &c : {Case{"1", {"YHSHDXX.dat", "YHSHZXX.dat"}}, Case{"0", {"YHSHZXX.dat"}},
                          Case{"10", {"YHSHZXX.dat"}}, Case{"2", {}}, Case{"", {}}}) {
        trans.YHSSBFS = QString::fromLatin1(c.method);
        TDeclarationPackage package(trans, cell);
        ASSERT_TRUE(package.gather(batchId(), QStringLiteral("20243"), {}, buildExportValues(trans, QStringLiteral("20243"), currentExportKinds())))
            << c.method;
        QStringList names;
        for (const QString &p : package.files) names << QFileInfo(p).fileName();
        EXPECT_EQ(names, QStringList{QStringLiteral("FILELOG.dat")} + QStringList{QStringLiteral("trans.dat")} + c.members)
            << c.method;
        const QByteArray log = read(outFolder + QStringLiteral("/FILELOG.dat"));
        EXPECT_EQ(log.count(",16,"), c.members.size()) << c.method;
    }
    EXPECT_EQ(read(outFolder + QStringLiteral("/YHSHDXX.dat")), read(outFolder + QStringLiteral("/YHSHDXX20243.dat")));
}

TEST(DeclExportRules, IndexLinesByTaxKindAndReportType) {
    auto row = [](const char *kind, const char *type) {
        DeclarationRow r;
        r[DeclarationRow::TaxKind] = QString::fromLatin1(kind);
        r[DeclarationRow::LevyType] = QString::fromLatin1(type);
        r[DeclarationRow::DhDate] = QStringLiteral("2023-12");
        r[DeclarationRow::BeginDate] = QStringLiteral("2023-01-01");
        r[DeclarationRow::EndDate] = QStringLiteral("2023-12-31");
        r[DeclarationRow::RtnId] = QStringLiteral("N01");
        r[DeclarationRow::UploadFile] = QStringLiteral("f.dat");
        return r;
    };
    struct Case {
        const char *kind, *type, *line;
    };
    for (const Case &c : {Case{"51", "13", "Q,2023-12,51,13,,,f.dat"}, Case{"51", "35", "Q,2023-12,51,35,,,f.dat"},
                          Case{"51", "37", "Q,,51,37,,,f.dat"}, Case{"05", "8", "Q,,05,8,N01,,f.dat"},
                          Case{"05", "9", "Q,,05,9,N01,,f.dat"}, Case{"05", "23", "Q,2023,05,23,2023-01-01,2023-12-31,f.dat"},
                          Case{"C", "44", "Q,,C,44,,,f.dat"}})
        EXPECT_EQ(workbookLogFields(QStringLiteral("Q"), row(c.kind, c.type)).join(','), QString::fromLatin1(c.line))
            << c.kind << '/' << c.type;
}

TEST(DeclExportRules, BatchMonthsInBothForms) {
    struct Case {
        const char *exp, *listing, *text;
    };
    for (const Case &c : {Case{"2024-03", "2024-03", "20243"}, Case{"2024-3", "2024-03", "20243"},
                          Case{"2024-12-01", "2024-12", "202412"}, Case{"", "", ""}, Case{"2024-13", "", ""},
                          Case{"abcd-01", "", ""}}) {
        const BatchMonth m = batchMonthOf(QString::fromLatin1(c.exp));
        EXPECT_EQ(m.listing, QString::fromLatin1(c.listing)) << c.exp;
        EXPECT_EQ(m.text, QString::fromLatin1(c.text)) << c.exp;
    }
}

TEST_F(DeclExportTest, FixedRowsOfTransDat) {
    trans.ESaleCodes = QStringList{QStringLiteral("0101")};  // fewer than nine item codes
    trans.CYL = QStringLiteral("1");
    const QStringList v = tsExpInit(trans);
    ASSERT_EQ(v.size(), kExportRows);
    EXPECT_EQ(v[1], QStringLiteral("0101"));
    EXPECT_EQ(v[9], QStringLiteral("0000000000"));
    EXPECT_EQ(v[10], QStringLiteral("1"));
    struct Case {
        const char *qylx, *row520;
    };
    for (const Case &c : {Case{"1", "NZ"}, Case{"2", "YQ"}, Case{"3", "WZ"}, Case{"4", "0"}, Case{"", "0"}}) {
        QStringList w = v;
        setEnterpriseTypeRow(w, QString::fromLatin1(c.qylx));
        EXPECT_EQ(w[519], QString::fromLatin1(c.row520)) << c.qylx;
    }
    // The enterprise-income-tax kind carries the small low-profit flag on line 69.
    trans.sfxxwl = 1;
    writeOut(QStringLiteral("qysds20243.dat"), {QStringLiteral("3")});
    writeOut(QStringLiteral("qysds.dat"), {QStringLiteral("70")});
    QStringList w = v;
    EXPECT_TRUE(fnbGetExpData(w, trans, QStringLiteral("qysds"), QStringLiteral("20243")));
    EXPECT_EQ(w[68], QStringLiteral("1"));
    EXPECT_EQ(w[69], QStringLiteral("3"));
    // Without a month nothing is read (the line-code file is no value file).
    EXPECT_FALSE(fnbGetExpData(w, trans, QStringLiteral("qysds"), QString()));
}

TEST_F(DeclExportTest, TheReturnsLibrarysCheckRunnerIsTheDefault) {
    qx::main::resetDeclarationCheckHooks();
    auto f = form();
    f->btnexpClick();
    // The real runner compares the settings stored with the saved annual settlement with the
    // taxpayer context (this fixture's do not allow it) and stops the export before anything is
    // marked or written.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("不能申报企业所得税汇缴")});
    EXPECT_EQ(ifexp(), QStringLiteral("0"));
    EXPECT_FALSE(QFile::exists(drg()));
}
