// The declaration export by batch: batches found by date, the listing of one batch, and its
// container written to the chosen folder; a batch exported before keeps its mark. Last, both
// declaration exports after a container that could not take its place.
#include "test_decl_export_fixture.h"

#include "qx/common/FileContainer.h"
#include "qx/main/BatchExport.h"
#include "qx/main/DeclExportForm.h"
#include "qx/db/PendingSave.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"

#include <QDateEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cerrno>

using namespace qx::main;

class BatchExportTest : public ExportFixture {
protected:
    static QString exportedBatch() { return QStringLiteral("000000000000005"); }

    void SetUp() override {
        ExportFixture::SetUp();
        markForCheck(QStringLiteral("51"), QStringLiteral("37"));
        addBatch(exportedBatch(), QStringLiteral("2024-2"), QStringLiteral("1"), QStringLiteral("2024-02-10"));
        addBatch(batchId(), QStringLiteral("2024-03"), QStringLiteral("0"), QStringLiteral("2024-03-15"));
        addBatch(QStringLiteral("000000000000001"), QStringLiteral("2023-01"), QStringLiteral("1"), QStringLiteral("2023-01-10"));
        addReturn(QStringLiteral("000000000000201"), QStringLiteral("51"), QStringLiteral("37"), QStringLiteral("yj.dat"),
                  batchId(), {QStringLiteral("主表")});
        // The March batch's grid returns: a balance sheet only the batch export places, and a
        // business tax return.
        writeOut(QStringLiteral("zcfzb20243.dat"), {QStringLiteral("1000")});
        writeOut(QStringLiteral("zcfzb.dat"), {QStringLiteral("30")});
        writeOut(QStringLiteral("yyssb20243.dat"), {QStringLiteral("8")});
        writeOut(QStringLiteral("yyssb.dat"), {QStringLiteral("31")});
        writeOut(QStringLiteral("yyssb20242.dat"), {QStringLiteral("2")});

        form = std::make_unique<TFrm_TRANSDATAEXPTMP>(nullptr, &trans);
        form->setTargetFolder(target.path());
        form->showCheckError = [this](QStringList &l) { shown << l; };
        form->dtpBegin->setDate(QDate(2024, 1, 1));
        form->dtpEnd->setDate(QDate(2024, 3, 31));
    }
    void TearDown() override {
        form.reset();
        ExportFixture::TearDown();
    }
    void selectBatch(const QString &id) {
        for (int r = 0; r < form->tgMain->rowCount(); ++r)
            if (form->tgMain->item(r, 0)->text() == id) form->tgMain->setCurrentCell(r, 0);
        ASSERT_EQ(form->tgMain->item(form->tgMain->currentRow(), 0)->text(), id);
    }
    // Columns 2 to 4 of a batch's row in the batch list.
    QStringList batchRow(const QString &id) {
        for (int r = 0; r < form->tgMain->rowCount(); ++r)
            if (form->tgMain->item(r, 0)->text() == id)
                return {form->tgMain->item(r, 1)->text(), form->tgMain->item(r, 2)->text(), form->tgMain->item(r, 3)->text()};
        return {};
    }
    QString ifexp(const QString &id) {
        return scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH where DH_BATCHID=:B"), {{QStringLiteral("B"), id}}).toString();
    }
    QString drg() const { return target.path() + QStringLiteral("/3301000001_trans.drg"); }
    std::map<QString, QByteArray> unpacked() {
        std::map<QString, QByteArray> out;
        QTemporaryDir dir;
        EXPECT_TRUE(qx::common::container::unpack(drg(), dir.path()));
        for (const QString &name : QDir(dir.path()).entryList(QDir::Files)) out[name] = read(dir.filePath(name));
        return out;
    }

    std::unique_ptr<TFrm_TRANSDATAEXPTMP> form;
    QStringList shown;
};

TEST_F(BatchExportTest, ListsTheBatchesOfTheRangeAndExportsTheChosenOne) {
    form->btnSearchClick();
    ASSERT_EQ(form->tgMain->rowCount(), 2);
    EXPECT_TRUE(form->btnexp->isEnabled());
    EXPECT_EQ(batchRow(exportedBatch()), (QStringList{QStringLiteral("正常申报"), QStringLiteral("已导出"), QStringLiteral("1")}));
    EXPECT_EQ(batchRow(batchId()), (QStringList{QStringLiteral("正常申报"), QStringLiteral("未导出"), QStringLiteral("0")}));

    selectBatch(batchId());
    EXPECT_EQ(form->monthText(), QStringLiteral("20243"));
    ASSERT_EQ(form->tgsub->rowCount(), 2);  // the workbook, then the business-tax grid return
    EXPECT_EQ(form->tgsub->item(0, 8)->text(), QStringLiteral("51"));
    EXPECT_EQ(form->tgsub->item(1, 6)->text(), QStringLiteral("营业税申报"));
    EXPECT_EQ(form->exportValues().value(29), QStringLiteral("1000"));
    EXPECT_EQ(form->exportValues().value(30), QStringLiteral("8"));

    form->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功")});
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("1"));
    EXPECT_EQ(batchRow(batchId()).value(1), QStringLiteral("已导出"));  // the list was searched again
    const auto members = unpacked();
    QStringList names;
    for (const auto &[name, data] : members) names << name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("FILELOG.dat"), QStringLiteral("trans.dat"), QStringLiteral("yj.dat")}));
    EXPECT_EQ(members.at(QStringLiteral("FILELOG.dat")),
              ",,,,,,\n3301000001,,,,,,trans.dat\n3301000001,,51,37,,,yj.dat\n");
    const QList<QByteArray> values = members.at(QStringLiteral("trans.dat")).split('\n');
    EXPECT_EQ(values.size(), kExportRows + 1);
    EXPECT_EQ(values.value(29), "1000\r");
}

TEST_F(BatchExportTest, ABatchExportedBeforeIsExportedAgainWithoutAnUpdate) {
    // Any update of the batches would fail the export.
    execMain(QStringLiteral("create trigger NoMark before update on D_RTPBATCH begin select raise(abort,'locked'); end"));
    form->btnSearchClick();
    selectBatch(exportedBatch());
    EXPECT_EQ(form->monthText(), QStringLiteral("20242"));
    form->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功")});
    const auto members = unpacked();
    EXPECT_EQ(members.size(), 2u);
    EXPECT_TRUE(members.at(QStringLiteral("trans.dat")).startsWith("3301000001\r\n"));

    // The open batch cannot be marked: no new container is left.
    selectBatch(batchId());
    dialogs.clear();
    QFile::remove(drg());
    form->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出失败")});
    EXPECT_FALSE(QFile::exists(drg()));
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("0"));
}

// The export of an open batch killed at each step (a child process ended there): after the data
// are opened again the batch is open with no container, or marked with its whole container; an
// open batch is exported by the next run.
TEST_F(BatchExportTest, AnExportKilledAtAnyStepLeavesAnOpenBatchOrAMarkedOneWithItsContainer) {
    namespace db = qx::db;
    const std::pair<const char *, bool> steps[] = {{db::kStepStaged, false},   {db::kStepRecorded, false},
                                                   {db::kStepCommitted, true}, {db::kStepRenamed, true},
                                                   {db::kStepCleared, true}};
    for (const auto &[step, marked] : steps) {
        SCOPED_TRACE(step);
        execMain(QStringLiteral("update D_RTPBATCH set IFEXP='0' where DH_BATCHID=:B"), {{QStringLiteral("B"), batchId()}});
        QFile::remove(drg());
        form->btnSearchClick();
        selectBatch(batchId());
        ASSERT_TRUE(qx::testing::killedAt(step, [&] { form->btnexpClick(); }));
        dm->reconnectAC_CON();
        EXPECT_EQ(ifexp(batchId()), marked ? QStringLiteral("1") : QStringLiteral("0"));
        EXPECT_EQ(QFile::exists(drg()), marked);
        // The opening cleared what the kill left staged in the chosen folder.
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
                  marked ? QStringList{QStringLiteral("3301000001_trans.drg")} : QStringList());
        if (marked) {
            EXPECT_EQ(unpacked().size(), 3u);
        }
        // The next run exports the batch still open (and clears what the killed one staged).
        form->btnSearchClick();
        selectBatch(batchId());
        dialogs.clear();
        form->btnexpClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功")});
        EXPECT_EQ(ifexp(batchId()), QStringLiteral("1"));
        EXPECT_EQ(unpacked().size(), 3u);
        const QStringList left = QDir(target.path()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(left, QStringList{QStringLiteral("3301000001_trans.drg")});
    }
}

// A container the disk cannot hold leaves the batch open and the earlier container; one that
// cannot take its place after the mark committed fails the export too and takes the mark back, so
// the batch is offered again and nothing of it lands later. The operator reads the cause.
TEST_F(BatchExportTest, AContainerThatCannotBeWrittenOrPutInPlaceFailsTheExportWithItsCause) {
    ASSERT_TRUE(qx::writeFileAtomic(drg(), "old"));
    form->btnSearchClick();
    selectBatch(batchId());
    {
        qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("_trans.drg"));
        form->btnexpClick();
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出失败\n原因：磁盘空间不足")});
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("0"));
    EXPECT_EQ(read(drg()), "old");

    dialogs.clear();
    {
        qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, QStringLiteral("_trans.drg"));
        form->btnexpClick();
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出失败\n原因：没有写入权限")});
    EXPECT_EQ(read(drg()), "old");
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("0"));
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("3301000001_trans.drg")});
    dm->reconnectAC_CON();
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("0"));
    EXPECT_EQ(read(drg()), "old");
}

// A return's file of the batch's month that cannot be read is said with its cause when the batch
// is chosen, and the batch is not taken: no export goes out without that return's values.
TEST_F(BatchExportTest, AReturnsFileThatCannotBeReadStopsTheExportWithItsCause) {
    form->btnSearchClick();
    {
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("yyssb20243.dat"));
        for (int r = 0; r < form->tgMain->rowCount(); ++r)
            if (form->tgMain->item(r, 0)->text() == batchId()) form->tgMain->setCurrentCell(r, 0);
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("文件“yyssb20243.dat”无法读取！\n原因：没有读取权限")});
    EXPECT_EQ(form->tgMain->currentRow(), -1);
    EXPECT_EQ(form->exportValues().value(0), QString());
    dialogs.clear();
    form->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请选择要导出的批次！")});
    EXPECT_FALSE(QFile::exists(drg()));
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("0"));
}

// The batch's stamp-tax file goes out only as the stamp-tax window reads it: one cut inside its
// last line stops the export with its name and why, nothing marked and no container; made whole,
// it travels byte for byte and the batch is marked.
TEST_F(BatchExportTest, ADamagedStampTaxFileStopsTheExportAndAWholeOneTravelsAsItIs) {
    const QByteArray whole("#3301000001,20240301,20240331\n*1600010000,0.0003,1,100,,,0.03,0,0\n");
    ASSERT_TRUE(qx::writeFileAtomic(outFolder + QStringLiteral("/YHSHZXX20243.dat"), whole.left(whole.size() - 6)));
    form->btnSearchClick();
    selectBatch(batchId());
    dialogs.clear();
    form->btnexpClick();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("文件“YHSHZXX20243.dat”最后一行不完整，无法读取！\n原因：文件内容已损坏")});
    EXPECT_FALSE(QFile::exists(drg()));
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("0"));

    ASSERT_TRUE(qx::writeFileAtomic(outFolder + QStringLiteral("/YHSHZXX20243.dat"), whole));
    dialogs.clear();
    form->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出成功")});
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("1"));
    EXPECT_EQ(unpacked().at(QStringLiteral("YHSHZXX.dat")), whole);
}

TEST_F(BatchExportTest, WithoutABatchOrAFolderNothingIsExported) {
    form->dtpBegin->setDate(QDate(2030, 1, 1));
    form->dtpEnd->setDate(QDate(2030, 1, 31));
    form->btnSearchClick();
    EXPECT_EQ(form->tgMain->rowCount(), 0);
    EXPECT_TRUE(form->btnexp->isEnabled());
    form->btnexpClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请选择要导出的批次！")});
    EXPECT_FALSE(QFile::exists(drg()));

    // A batch, but no folder chosen (or one that is gone): refused before anything is written.
    form->dtpBegin->setDate(QDate(2024, 1, 1));
    form->dtpEnd->setDate(QDate(2024, 3, 31));
    form->btnSearchClick();
    selectBatch(batchId());
    for (const QString &folder : {QString(), target.path() + QStringLiteral("/gone")}) {
        dialogs.clear();
        form->setTargetFolder(folder);
        form->btnexpClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请选择申报输出盘符！")}) << folder.toStdString();
        EXPECT_EQ(ifexp(batchId()), QStringLiteral("0"));
    }
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("3301000001_trans.drg"))));
    EXPECT_FALSE(QFile::exists(drg()));
}

TEST_F(BatchExportTest, FindingsStopTheExportBeforeTheContainer) {
    declarationCheckHooks().checkCellData = [](qx::common::TTrans &, int, int, const QString &, const QString &,
                                               qx::cell::SheetOps &, QStringList &findings) {
        findings << QStringLiteral("0/5137") << QStringLiteral("2/预缴税额有误");
        return false;
    };
    form->btnSearchClick();
    selectBatch(batchId());
    form->btnexpClick();
    EXPECT_EQ(shown.size(), 2);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(QFile::exists(drg()));
    EXPECT_EQ(ifexp(batchId()), QStringLiteral("0"));
}

TEST_F(BatchExportTest, ActivationSetsThePreviousMonth) {
    form->FormActivate();
    const QDate prev = QDate::currentDate().addMonths(-1);
    EXPECT_EQ(form->dtpBegin->date(), QDate(prev.year(), prev.month(), 1));
    EXPECT_EQ(form->dtpEnd->date(), QDate(prev.year(), prev.month(), prev.daysInMonth()));
}

// Both declaration exports when the container cannot take its place after the batch's mark
// committed: the operator is told, goes on filing and exports again. Afterwards (and after the
// data are opened again) every batch marked exported has all its returns inside the container
// that landed, and the failed round's returns are in it or in a batch still open.
class FailedFinishTest : public ExportFixture {
protected:
    enum class Export { Current, Batch };

    void SetUp() override {
        ExportFixture::SetUp();
        markForCheck(QStringLiteral("51"), QStringLiteral("37"));
        addBatch(batchId(), QStringLiteral("2024-03"), QStringLiteral("0"), QStringLiteral("2024-03-15"));
        addReturn(QStringLiteral("000000000000301"), QStringLiteral("51"), QStringLiteral("37"), QStringLiteral("first.dat"),
                  batchId(), {QStringLiteral("主表")});
    }

    QString drg() const { return target.path() + QStringLiteral("/3301000001_trans.drg"); }

    // The export of `batch` through the form of `kind`; the current export takes the open batch.
    void runExport(Export kind, const QString &batch) {
        if (kind == Export::Current) {
            TFrm_CurrentTransDataExp f(nullptr, nullptr, &rights, &trans);
            f.setTargetFolder(target.path());
            f.btnexpClick();
            return;
        }
        TFrm_TRANSDATAEXPTMP f(nullptr, &trans);
        f.setTargetFolder(target.path());
        f.dtpBegin->setDate(QDate(2024, 1, 1));
        f.dtpEnd->setDate(QDate(2024, 3, 31));
        f.btnSearchClick();
        for (int r = 0; r < f.tgMain->rowCount(); ++r)
            if (f.tgMain->item(r, 0)->text() == batch) f.tgMain->setCurrentCell(r, 0);
        ASSERT_EQ(f.tgMain->item(f.tgMain->currentRow(), 0)->text(), batch);
        f.btnexpClick();
    }

    // A return filed the way the declaration screens file it: into the open batch, or into a new
    // one when every batch is exported. Answers its batch.
    QString fileReturn(const QString &dtId, const QString &file) {
        QString batch = scalarMain(QStringLiteral("select DH_BATCHID from D_RTPBATCH where IFEXP='0' order by rowid limit 1"))
                            .toString();
        if (batch.isEmpty()) {
            batch = QStringLiteral("000000000000008");
            addBatch(batch, QStringLiteral("2024-03"), QStringLiteral("0"), QStringLiteral("2024-03-20"));
        }
        addReturn(dtId, QStringLiteral("51"), QStringLiteral("37"), file, batch, {QStringLiteral("主表")});
        return batch;
    }

    QStringList containerMembers() {
        QTemporaryDir dir;
        if (!QFile::exists(drg()) || !qx::common::container::unpack(drg(), dir.path())) return {};
        return QDir(dir.path()).entryList(QDir::Files);
    }

    // Every return of a batch marked exported is in the container; the failed round's return is
    // in it or its batch is still open (offered again).
    void expectMarksMatchTheContainer() {
        const QStringList members = containerMembers();
        qx::db::Query batches(con(), QStringLiteral("select DH_BATCHID,IFEXP from D_RTPBATCH"));
        for (batches.open(); !batches.eof(); batches.next()) {
            if (batches.text(1) != QLatin1String("1")) continue;
            qx::db::Query files(con(), QStringLiteral("select UPLOADFILE from D_TAXKIND where DT_BANCHID=:B"));
            for (files.bind(QStringLiteral("B"), batches.text(0)).open(); !files.eof(); files.next())
                EXPECT_TRUE(members.contains(files.text(0)))
                    << "batch " << batches.text(0).toStdString() << " marked without " << files.text(0).toStdString()
                    << " in " << members.join(',').toStdString();
        }
        const QString firstBatchState =
            scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH where DH_BATCHID=:B"), {{QStringLiteral("B"), batchId()}})
                .toString();
        EXPECT_TRUE(members.contains(QStringLiteral("first.dat")) || firstBatchState == QLatin1String("0"))
            << firstBatchState.toStdString();
        EXPECT_EQ(QDir(target.path()).entryList(QDir::Files | QDir::Hidden),
                  members.isEmpty() ? QStringList() : QStringList{QStringLiteral("3301000001_trans.drg")});
    }
};

TEST_F(FailedFinishTest, AFailedRenameThenASecondExportLeavesNoBatchMarkedOutsideTheContainer) {
    struct Case {
        const char *name;
        Export kind;
        bool databaseRefusesToo;  // the failed export cannot take its own mark back either
    };
    const Case cases[] = {{"current", Export::Current, false},
                          {"batch", Export::Batch, false},
                          {"current, mark kept", Export::Current, true},
                          {"batch, mark kept", Export::Batch, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QFile::remove(drg());  // the folder outlives the fixture's state
        dialogs.clear();
        {
            qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, QStringLiteral("_trans.drg"));
            if (c.databaseRefusesToo)
                qx::db::setSaveStepHook([&](const char *step) {
                    if (QByteArray(step) == qx::db::kStepCommitted)
                        execMain(QStringLiteral("create trigger KeepRecords before delete on Z_PENDINGSAVE "
                                                "begin select raise(abort,'refused'); end"));
                });
            runExport(c.kind, batchId());
            qx::db::setSaveStepHook({});
            if (c.databaseRefusesToo) execMain(QStringLiteral("drop trigger KeepRecords"));
            EXPECT_EQ(refused.hits(), 1);
        }
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(dialogs.messages().front().startsWith(QStringLiteral("导出失败"))) << dialogs.messages().front().toStdString();
        EXPECT_FALSE(QFile::exists(drg()));
        if (!c.databaseRefusesToo) {
            EXPECT_EQ(scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH")).toString(), QStringLiteral("0"));
        }

        // The operator files another return and exports again.
        const QString second = fileReturn(QStringLiteral("000000000000302"), QStringLiteral("second.dat"));
        dialogs.clear();
        runExport(c.kind, second);
        EXPECT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().value(0).startsWith(QStringLiteral("导出成功"))) << dialogs.messages().value(0).toStdString();
        EXPECT_TRUE(containerMembers().contains(QStringLiteral("second.dat")));
        expectMarksMatchTheContainer();

        // The opening finishes nothing of the failed round over the newer container.
        dm->reconnectAC_CON();
        expectMarksMatchTheContainer();
        EXPECT_TRUE(containerMembers().contains(QStringLiteral("second.dat")));
    }
}

// An export whose container could not take its place, and whose mark the database refused to take
// back, waits with its mark for the next opening; at that opening its folder is not there (the
// medium taken out): whether the container landed is open, so the operator is told where it was
// expected (never that it did not reach the disk), at every opening until the folder is back; the
// opening that finds the folder again puts the container in place, and nothing is said.
TEST_F(FailedFinishTest, AnExportWhoseFolderIsGoneWaitsForItsFolder) {
    const auto ifexp = [this] { return scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH")).toString(); };
    QFile::remove(drg());
    {
        qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, QStringLiteral("_trans.drg"));
        qx::db::setSaveStepHook([&](const char *step) {
            if (QByteArray(step) == qx::db::kStepCommitted)
                execMain(QStringLiteral("create trigger KeepRecords before delete on Z_PENDINGSAVE "
                                        "begin select raise(abort,'refused'); end"));
        });
        runExport(Export::Current, batchId());
        qx::db::setSaveStepHook({});
        execMain(QStringLiteral("drop trigger KeepRecords"));
    }
    ASSERT_EQ(ifexp(), QStringLiteral("1"));  // the mark waits with its record for the opening
    const QString aside = target.path() + QStringLiteral("-aside");
    ASSERT_TRUE(QDir().rename(target.path(), aside));
    const QString told = QStringLiteral("程序上次未正常退出，以下导出文件所在的文件夹现在不存在，无法确认导出文件是否已保存：\n") + drg() +
                         QStringLiteral("\n请恢复该文件夹（例如接上导出时使用的移动磁盘）后重新启动程序。");
    for (int opening = 0; opening < 2; ++opening) {
        dialogs.clear();
        dm->reconnectAC_CON();
        EXPECT_EQ(dialogs.messages(), QStringList{told});
        EXPECT_EQ(ifexp(), QStringLiteral("1"));
    }
    ASSERT_TRUE(QDir().rename(aside, target.path()));
    dialogs.clear();
    dm->reconnectAC_CON();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(ifexp(), QStringLiteral("1"));
    EXPECT_TRUE(containerMembers().contains(QStringLiteral("first.dat")));
    EXPECT_EQ(scalarMain(QStringLiteral("select count(*) from Z_PENDINGSAVE")).toInt(), 0);
    expectMarksMatchTheContainer();
}

// The container landed, but the database refused to clear the export's record once (locked by
// another program, a failed sync, a disk full just then): the export succeeded and its batch
// stays marked, also when the operator then takes the container away, as one does with an export.
// The next export takes the next batch, not the delivered one again, whichever screen makes it,
// and an opening, before it or after it, changes nothing and says nothing.
TEST_F(FailedFinishTest, AClearRefusedAfterTheContainerLandedKeepsTheMarkAndTheNextExportTakesTheNewBatch) {
    const auto ifexp = [this](const QString &batch) {
        return scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH where DH_BATCHID=:B"), {{QStringLiteral("B"), batch}})
            .toString();
    };
    struct Case {
        const char *name;
        Export kind;
        bool takenAway;    // the operator takes the container away after it landed
        bool reopenFirst;  // the data are opened again before the next export
    };
    const Case cases[] = {{"current", Export::Current, false, false},
                          {"batch", Export::Batch, false, false},
                          {"current, taken away", Export::Current, true, false},
                          {"batch, taken away", Export::Batch, true, false},
                          {"current, taken away, reopened", Export::Current, true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        QFile::remove(drg());
        dialogs.clear();
        qx::db::setSaveStepHook([&](const char *step) {
            if (QByteArray(step) == qx::db::kStepRenamed)
                execMain(QStringLiteral("create trigger KeepRecords before delete on Z_PENDINGSAVE "
                                        "begin select raise(abort,'refused'); end"));
        });
        runExport(c.kind, batchId());
        qx::db::setSaveStepHook({});
        execMain(QStringLiteral("drop trigger KeepRecords"));
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.messages().front().startsWith(QStringLiteral("导出成功"))) << dialogs.messages().front().toStdString();
        EXPECT_EQ(ifexp(batchId()), QStringLiteral("1"));
        EXPECT_TRUE(containerMembers().contains(QStringLiteral("first.dat")));
        ASSERT_EQ(scalarMain(QStringLiteral("select count(*) from Z_PENDINGSAVE")).toInt(), 1);  // the record the clear left
        if (c.takenAway) {
            ASSERT_TRUE(QFile::remove(drg()));
        }
        if (c.reopenFirst) {
            dialogs.clear();
            dm->reconnectAC_CON();
            EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
            EXPECT_EQ(ifexp(batchId()), QStringLiteral("1"));
            EXPECT_EQ(scalarMain(QStringLiteral("select count(*) from Z_PENDINGSAVE")).toInt(), 0);
        }

        const QString second = fileReturn(QStringLiteral("000000000000302"), QStringLiteral("second.dat"));
        ASSERT_NE(second, batchId());
        dialogs.clear();
        runExport(c.kind, second);  // the current export asks first whether to replace the container
        EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("导出成功"))) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(dialogs.messages().filter(QStringLiteral("失败")).isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(ifexp(batchId()), QStringLiteral("1"));  // the delivered batch keeps its mark
        EXPECT_EQ(ifexp(second), QStringLiteral("1"));
        EXPECT_TRUE(containerMembers().contains(QStringLiteral("second.dat"))) << containerMembers().join(',').toStdString();
        EXPECT_FALSE(containerMembers().contains(QStringLiteral("first.dat"))) << containerMembers().join(',').toStdString();
        EXPECT_EQ(scalarMain(QStringLiteral("select count(*) from D_RTPBATCH where IFEXP<>'1'")).toInt(), 0);  // none behind

        dialogs.clear();
        dm->reconnectAC_CON();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(ifexp(batchId()), QStringLiteral("1"));
        EXPECT_EQ(ifexp(second), QStringLiteral("1"));
        EXPECT_TRUE(containerMembers().contains(QStringLiteral("second.dat")));
        EXPECT_EQ(scalarMain(QStringLiteral("select count(*) from Z_PENDINGSAVE")).toInt(), 0);
    }
}
