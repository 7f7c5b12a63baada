// The declaration exports walked statement by statement: the current export and the export of a
// chosen batch, from saved returns into the container at the chosen folder. Each run with one
// statement failed ends with the container in place, the batch marked and success said, or with
// no container, the batch as it was and the failure said with its cause.
#include "test_decl_export_fixture.h"

#include "qx/db/PendingSave.h"
#include "qx/main/BatchExport.h"
#include "qx/main/DeclExportForm.h"
#include "qx/testing/Faults.h"
#include "qx/testing/WriteWalk.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QDateEdit>
#include <QFileInfo>
#include <QPointer>
#include <cerrno>
#include <optional>
#include <QTableWidget>

using namespace qx::main;

namespace export_walk {

class ExportWriteWalk;

struct Operation {
    const char *id;
    QStringList drives;  // the operations found in the sources this run goes through
    std::function<std::function<void()>(ExportWriteWalk &)> open;
    QString success;
};

const std::vector<Operation> &operations();

class ExportWriteWalk : public ExportFixture, public ::testing::WithParamInterface<size_t> {
public:
    // ---- the operations' windows, used from the table
    QWidget *window(QWidget *w) {
        delete form.data();
        form = w;
        return w;
    }
    qx::common::TTrans *context() { return &trans; }
    qx::common::TUserRight *operatorRight() { return &rights; }
    QString targetFolder() const { return target.path(); }

protected:
    void SetUp() override {
        ExportFixture::SetUp();
        anOpenBatchWithTheAnnualReturn();
        writeOut(QStringLiteral("yyssb20243.dat"), {QStringLiteral("8")});
        writeOut(QStringLiteral("yyssb.dat"), {QStringLiteral("31")});
        trans.qysdshjlx = 2;
    }
    void TearDown() override {
        delete form.data();
        ExportFixture::TearDown();
    }
    QPointer<QWidget> form;
};

TEST_P(ExportWriteWalk, EachStatementFailedEndsLandedOrUnchangedWithItsCause) {
    const Operation &op = operations().at(GetParam());
    // The export's bookkeeping of its staged container (the folders it stages in, a record whose
    // clear failed after the container landed) is settled wherever it is met next: the walk
    // judges the batches and the files.
    walk::walkOver(op.id, {op.success, [this, &op] { return op.open(*this); }, {}},
                   {qx::common::taxdbPath(), target.path() + QLatin1Char('/')}, [this] { dm->closeAll(); },
                   [this] { con(); }, [this] { return walk::contentOf(con()); }, &con(), [](QStringList lines) {
                       lines.removeIf([](const QString &l) {
                           return l.startsWith(QStringLiteral("Z_STAGEFOLDER|")) || l.startsWith(QStringLiteral("Z_PENDING"));
                       });
                       return lines;
                   });
}

// The power going at any file call of each export: the database and the export folder, as the disk
// then holds them and opened again, hold the batch open and no container, or the batch marked
// with its container in place, and the latter once the operator was told.
TEST_P(ExportWriteWalk, APowerCutAtAnyFileCallEndsLandedOrUnchanged) {
    const Operation &op = operations().at(GetParam());
    const size_t looked = walk::powerCutOver(
        {op.success, [this, &op] { return op.open(*this); }, {}},
        {QFileInfo(qx::common::taxdbPath()).absolutePath(), target.path()}, [this] { dm->closeAll(); },
        [this] { qx::db::finishPendingSaves(con()); },
        [this] { return walk::contentOf(con()) + walk::bytesOfFiles(target.path()); },
        [](QStringList lines) {
            lines.removeIf([](const QString &l) {
                return l.startsWith(QStringLiteral("Z_STAGEFOLDER|")) || l.startsWith(QStringLiteral("Z_PENDING"));
            });
            return lines;
        });
    RecordProperty("cutsLookedAt", int(looked));
}

// The medium taken out (or another put in its place) after the export's record committed and
// before its container took its place: no container went out, so the export says it failed with
// its cause and the batch stays as it was, to be exported again once the medium is back.
TEST_P(ExportWriteWalk, AMediumTakenOutBeforeTheContainerLandsIsNoExport) {
    const Operation &op = operations().at(GetParam());
    const auto state = [this] {
        QStringList lines = walk::contentOf(con());
        lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("Z_")); });
        return lines;
    };
    const QString away = target.path() + QStringLiteral("-taken-out");
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "another medium in its place" : "taken out");
        const QStringList before = state();
        const std::function<void()> step = op.open(*this);
        dialogs.clear();
        qx::db::setSaveStepHook([&](const char *name) {
            if (QByteArray(name) != qx::db::kStepCommitted) return;
            ASSERT_TRUE(QDir().rename(target.path(), away));
            if (swapped) {
                ASSERT_TRUE(QDir().mkdir(target.path()));
            }
        });
        step();
        qx::db::setSaveStepHook({});
        EXPECT_FALSE(dialogs.messages().contains(op.success)) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("\n原因："))) << dialogs.lastMessage().toStdString();
        EXPECT_EQ(state(), before);
        EXPECT_EQ(QDir(target.path()).entryList({QStringLiteral("*.drg")}), QStringList());
        EXPECT_EQ(QDir(away).entryList({QStringLiteral("*.drg")}), QStringList());
        // The medium back: the next opening has nothing to finish, and the export goes out.
        ASSERT_TRUE(QDir(target.path()).removeRecursively());
        ASSERT_TRUE(QDir().rename(away, target.path()));
        QStringList lost, unfinished, withdrawn, unreachable;
        qx::db::finishPendingSaves(con(), &lost, &unfinished, &withdrawn, &unreachable);
        EXPECT_EQ(lost + unfinished + withdrawn + unreachable, QStringList());
        const std::function<void()> again = op.open(*this);
        dialogs.clear();
        again();
        EXPECT_TRUE(dialogs.messages().contains(op.success)) << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(QDir(target.path()).entryList({QStringLiteral("*.drg")}).size(), 1);
        EXPECT_NE(state(), before);
        // The batch open again and the container gone, for the second round.
        execMain(QStringLiteral("update D_RTPBATCH set IFEXP='0'"));
        for (const QString &drg : QDir(target.path()).entryList({QStringLiteral("*.drg")}))
            ASSERT_TRUE(QFile::remove(target.filePath(drg)));
    }
}

// The disk refuses the sync of a folder after a commit: of the database's folder after each
// commit's journal is removed, or of the export folder after the container took its place there.
// Either way what the export did is there, so it says so with the doubt about the disk beside it,
// and keeps its mark: never a failure that would have the operator export again what went out.
TEST_P(ExportWriteWalk, ACommitWhoseFolderSyncIsRefusedIsSaidAsDoneWithTheDoubt) {
    const Operation &op = operations().at(GetParam());
    for (const QString &folder : {QFileInfo(qx::common::taxdbPath()).absolutePath(), target.path()}) {
        SCOPED_TRACE(folder.toStdString());
        execMain(QStringLiteral("update D_RTPBATCH set IFEXP='0'"));
        for (const QString &drg : QDir(target.path()).entryList({QStringLiteral("*.drg")}))
            ASSERT_TRUE(QFile::remove(target.filePath(drg)));
        const std::function<void()> step = op.open(*this);
        dialogs.clear();
        {
            // Refused from the commit of the export's record on: the syncs before it (the staged
            // container's name) hold, or nothing would be committed.
            std::optional<qx::testing::FileFault> refused;
            const auto refuse = [&] { refused.emplace(qx::FileStep::Sync, EIO, folder + QLatin1Char('/')); };
            if (folder == target.path())
                qx::db::setSaveStepHook([&](const char *name) {
                    if (QByteArray(name) == qx::db::kStepCommitted) refuse();
                });
            else
                refuse();
            step();
            qx::db::setSaveStepHook({});
            ASSERT_TRUE(refused);
            EXPECT_GT(refused->hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(),
                  QStringList{op.success + QStringLiteral("\n数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘读写错误")});
        EXPECT_EQ(QDir(target.path()).entryList({QStringLiteral("*.drg")}).size(), 1);
        EXPECT_EQ(scalarMain(QStringLiteral("select count(*) from D_RTPBATCH where IFEXP='1'")).toInt(), 1);
        // Nothing is left for the next opening to settle or say.
        QStringList lost, unfinished, withdrawn, unreachable;
        qx::db::finishPendingSaves(con(), &lost, &unfinished, &withdrawn, &unreachable);
        EXPECT_EQ(lost + unfinished + withdrawn + unreachable, QStringList());
        EXPECT_EQ(scalarMain(QStringLiteral("select count(*) from D_RTPBATCH where IFEXP='1'")).toInt(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Operations, ExportWriteWalk, ::testing::Range(size_t(0), operations().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) { return std::string(operations().at(info.param).id); });

// The operations found in the sources that this table walks.
QStringList driven() {
    QStringList names;
    for (const Operation &op : operations()) names << op.drives;
    return names;
}

const std::vector<Operation> &operations() {
    static const std::vector<Operation> table{
        {"CurrentDeclarationExport",
         {QStringLiteral("saveBatchContainer"), QStringLiteral("TFrm_CurrentTransDataExp::btnexpClick")},
         [](ExportWriteWalk &w) {
             auto *f = new TFrm_CurrentTransDataExp(nullptr, nullptr, w.operatorRight(), w.context());
             w.window(f);
             f->setTargetFolder(w.targetFolder());
             f->showCheckError = [](QStringList &) {};
             return [f] { f->btnexpClick(); };
         },
         QStringLiteral("导出成功！")},
        {"BatchDeclarationExport",
         {QStringLiteral("saveBatchContainer"), QStringLiteral("TFrm_TRANSDATAEXPTMP::btnexpClick")},
         [](ExportWriteWalk &w) {
             auto *f = new TFrm_TRANSDATAEXPTMP(nullptr, w.context());
             w.window(f);
             f->setTargetFolder(w.targetFolder());
             f->showCheckError = [](QStringList &) {};
             f->dtpBegin->setDate(QDate(2024, 1, 1));
             f->dtpEnd->setDate(QDate(2024, 3, 31));
             f->btnSearchClick();
             f->tgMain->setCurrentCell(0, 0);
             return [f] { f->btnexpClick(); };
         },
         QStringLiteral("导出成功")},
    };
    return table;
}

}  // namespace export_walk

namespace export_walk {

// The invoice data export with the declarations beside it, walked over the invoice database's
// statements: the reads of the unlock date's invoices and the client's lock. Each run ends with
// both files in place, the client locked and success said, or with neither file, the client as it
// was and the failure said with its cause.
class InvoiceExportWriteWalk : public ExportWriteWalk {
protected:
    void SetUp() override {
        ExportWriteWalk::SetUp();
        makeInvoiceDb();
        addIssued(QStringLiteral("000000000000001"), QStringLiteral("客户"), unlockDate(), 2);
        addDeduction(QStringLiteral("000000000000011"), unlockDate(), 3);
    }
    QStringList content() { return walk::contentOf(con()) + walk::contentOf(inv()); }
};

TEST_F(InvoiceExportWriteWalk, TheInvoiceDataExport) {
    const std::function<std::function<void()>()> opened = [this]() -> std::function<void()> {
        invoice->LoadFromDB();
        auto *f = new TFrm_CurrentTransDataExp(nullptr, invoice.get(), operatorRight(), context());
        window(f);
        f->SetIsFPYH(true);
        f->invoiceRowPauseMs = 0;
        f->setTargetFolder(targetFolder());
        f->showCheckError = [](QStringList &) {};
        f->DeclevyCheckBox->setChecked(false);  // the declarations' half is walked on its own
        f->InvoiceCheckBox->setChecked(true);
        return [f] { f->btnexpClick(); };
    };
    walk::walkOver("InvoiceDataExport", {QStringLiteral("导出成功！"), opened, {}},
                   {qx::common::taxdbPath(), qx::common::invoiceDbPath(qx::common::invoiceDbFileName(qybh())),
                    targetFolder() + QLatin1Char('/')},
                   [this] { dm->closeAll(); }, [this] { con(); inv(); }, [this] { return content(); }, &inv(),
                   [](QStringList lines) {
                       // The client is locked before the files are written and stays locked when a
                       // later step fails (only the next bureau package unlocks it): the lock is
                       // judged by the files and the messages, not compared.
                       lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("CN_LOCKINVOICE|")); });
                       return lines;
                   });
}

}  // namespace export_walk
