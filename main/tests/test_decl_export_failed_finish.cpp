// Both declaration exports when the container cannot take its place after the batch's mark
// committed: the operator is told, goes on filing and exports again. Afterwards (and after the
// data are opened again) every batch marked exported has all its returns inside the container
// that landed, and the failed round's returns are in it or in a batch still open.
#include "test_decl_export_fixture.h"

#include "qx/common/FileContainer.h"
#include "qx/db/PendingSave.h"
#include "qx/main/BatchExport.h"
#include "qx/main/DeclExportForm.h"
#include "qx/testing/Faults.h"

#include <QDateEdit>
#include <QTableWidget>

#include <cerrno>

using namespace qx::main;

namespace {

enum class Export { Current, Batch };

}  // namespace

class FailedFinishTest : public ExportFixture {
protected:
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
        if (!c.databaseRefusesToo)
            EXPECT_EQ(scalarMain(QStringLiteral("select IFEXP from D_RTPBATCH")).toString(), QStringLiteral("0"));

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
