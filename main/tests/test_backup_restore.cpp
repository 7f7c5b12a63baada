// The copy of a folder over its earlier copy (the backup) and the restore of a backup into the
// program folder, failed at each file step and killed at each: the folder ends with the old
// content or the new, never a mix, and nothing of the copy in progress is left behind.
#include "qx/FileUtil.h"
#include "qx/main/FileOps.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <map>

using namespace qx::main;

namespace {

void put(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// Every file and folder under `folder` (hidden ones too) with its bytes.
std::map<QString, QByteArray> treeOf(const QString &folder) {
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out[QDir(folder).relativeFilePath(path)] =
            QFileInfo(path).isDir() ? QByteArray("<folder>") : (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}

std::string show(const std::map<QString, QByteArray> &tree) {
    std::string s;
    for (const auto &[k, v] : tree) s += k.toStdString() + "=" + v.left(20).toStdString() + " ";
    return s;
}

// A program folder to back up, and a backup folder holding the copy of an earlier day, made afresh
// in the same place each time (so that the steps of one run name the files of the next).
struct Folders {
    Folders() {
        static QTemporaryDir tmp;
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(tmp.path());
        program = tmp.filePath(QStringLiteral("程序"));
        backup = tmp.filePath(QStringLiteral("bak"));
        put(program + QStringLiteral("/DB/taxdb.db"), "main of today");
        put(program + QStringLiteral("/DB/Tax_Invoice.db"), "invoices of today");
        put(program + QStringLiteral("/OutFile/T1/a.txt"), "saved today");
        put(program + QStringLiteral("/QxClient"), "program");
        put(program + QStringLiteral("/DB/Tax_Invoice_T9.db"), "made after the backup");
        put(copy() + QStringLiteral("/DB/taxdb.db"), "main of yesterday");
        put(copy() + QStringLiteral("/DB/Tax_Invoice.db"), "invoices of yesterday");
        put(copy() + QStringLiteral("/OutFile/T1/old.txt"), "gone since");
        put(copy() + QStringLiteral("/QxClient"), "program");
        put(copy() + QStringLiteral("/zz-only-in-the-backup"), "kept since");
    }
    QString copy() const { return backup + QStringLiteral("/程序"); }
    // The copy a backup makes: the program folder's files over the earlier copy's.
    std::map<QString, QByteArray> backedUp() const {
        auto tree = treeOf(copy());
        for (const auto &[k, v] : treeOf(program)) tree[k] = v;
        return tree;
    }
    QString program, backup;
};

// The steps a clean run of `call` takes on the disk.
std::vector<qx::testing::FileStepLog::Step> stepsOf(const std::function<void(Folders &)> &call) {
    Folders clean;
    qx::testing::FileStepLog log;
    call(clean);
    return log.steps();
}

}  // namespace

// A backup over the earlier one: a clean run replaces it whole (a file gone from the program folder
// is gone from the copy); a write, sync or rename refused at any step fails the backup with the
// disk's cause and leaves the earlier copy exactly as it was, with nothing staged beside it.
TEST(WholeBackup, AFailureAtAnyFileStepLeavesTheEarlierCopyWhole) {
    const auto backupOf = [](Folders &f) {
        QString why;
        return Cy_File(f.program, f.backup, &why) ? QString() : why;
    };
    const auto steps = stepsOf([&](Folders &f) { EXPECT_EQ(backupOf(f), QString()); });
    ASSERT_GT(steps.size(), 8u);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + steps[i].path.toStdString());
        Folders f;
        const auto before = treeOf(f.backup);
        QString why;
        {
            const auto fault = qx::testing::fileFaultAt(steps, i);
            why = backupOf(f);
            EXPECT_EQ(fault->hits(), 1);
        }
        EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
        EXPECT_TRUE(treeOf(f.backup) == before) << show(treeOf(f.backup));
    }
    // The program folder's files over the earlier copy's: those it does not hold stay.
    Folders f;
    const auto expected = f.backedUp();
    ASSERT_EQ(backupOf(f), QString());
    EXPECT_EQ(treeOf(f.copy()), expected);
    EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("程序")});
}

// A source that cannot be read fails the backup with that cause; a backup folder inside the folder
// copied is refused with a cause saying so; both leave the earlier copy as it was.
TEST(WholeBackup, ARefusedReadOrAFolderIntoItselfIsSaidWithItsCause) {
    Folders f;
    const auto before = treeOf(f.backup);
    QString why;
    {
        const qx::testing::FileFault unreadable(qx::FileStep::Read, EACCES, QStringLiteral("Tax_Invoice.db"));
        EXPECT_FALSE(Cy_File(f.program, f.backup, &why));
        EXPECT_EQ(unreadable.hits(), 1);
    }
    EXPECT_EQ(why, qx::causeText(qx::WriteCause::NoReadPermission));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(treeOf(f.backup) == before);

    // A folder of the copy whose entries cannot be synced to the disk fails it as a write would.
    {
        const qx::testing::FileFault failing(qx::FileStep::Sync, EIO, QStringLiteral("/OutFile/T1"));
        EXPECT_FALSE(Cy_File(f.program, f.backup, &why));
        EXPECT_EQ(failing.hits(), 1);
    }
    EXPECT_EQ(why, qx::causeText(qx::WriteCause::DeviceError));
    EXPECT_TRUE(treeOf(f.backup) == before);

    EXPECT_FALSE(Cy_File(f.program, f.program + QStringLiteral("/bak"), &why));
    EXPECT_EQ(why, QStringLiteral("目标文件夹在要复制的文件夹之内"));
    EXPECT_TRUE(isInsideFolder(f.program + QStringLiteral("/not/yet/made"), f.program));
    EXPECT_TRUE(isInsideFolder(f.program, f.program + QStringLiteral("/")));
    EXPECT_FALSE(isInsideFolder(f.backup, f.program));
    EXPECT_FALSE(isInsideFolder(f.program + QStringLiteral("2"), f.program));
}

// A backup killed at any file step, on a file system that exchanges two folders at once and on one
// that cannot (the earlier copy set aside first): the copy the next backup or restore finds (after
// it settles what the kill left) is the earlier one or the new one, whole.
TEST(WholeBackup, AKillAtAnyFileStepLeavesTheEarlierCopyOrTheNew) {
    for (const bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchanged" : "set aside");
        // Without the exchange, the file system refuses it as one that cannot do it does.
        const auto answer = [&](const QString &copy) {
            return [copy, exchange, refused = false](qx::FileStep step, const QString &path) mutable {
                if (exchange || refused || step != qx::FileStep::Rename || path != copy) return 0;
                refused = true;
                return EINVAL;
            };
        };
        bool ended = false;
        int oldOnes = 0, newOnes = 0;
        for (size_t i = 0; !ended; ++i) {
            SCOPED_TRACE(i);
            Folders f;
            const auto before = treeOf(f.copy());
            const auto now = f.backedUp();
            ended = !qx::testing::killedAtFileStep(i, [&] { static_cast<void>(Cy_File(f.program, f.backup)); }, answer(f.copy()));
            if (ended) {
                // A backup that ran to its end left nothing beside its copy.
                EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("程序")});
            }
            settleFolderCopy(f.copy());
            const auto after = treeOf(f.copy());
            EXPECT_TRUE(after == before || after == now) << show(after);
            oldOnes += after == before;
            newOnes += after == now;
            EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("程序")});
            ASSERT_LT(i, 200u);
        }
        EXPECT_GT(oldOnes, 0);
        EXPECT_GT(newOnes, 1);
    }
}

// A restore into the program folder refused at any file step (the copy of the backup, its journal,
// an entry set aside or put in place) says why and leaves the folder as it was, with nothing of the
// restore left in it; a clean one puts every entry of the backup in place and keeps what the backup
// does not hold, in its own folders as well.
TEST(WholeRestore, AFailureAtAnyFileStepLeavesTheFolderAsItWas) {
    const auto restore = [](Folders &f) { return restoreFolder(f.copy(), f.program); };
    const auto steps = stepsOf([&](Folders &f) { EXPECT_TRUE(restore(f).done); });
    ASSERT_GT(steps.size(), 8u);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + steps[i].path.toStdString());
        Folders f;
        put(f.program + QStringLiteral("/QxClient.ini"), "settings");  // not in the backup
        const auto before = treeOf(f.program);
        RestoreResult r;
        {
            const auto fault = qx::testing::fileFaultAt(steps, i);
            r = restore(f);
            EXPECT_EQ(fault->hits(), 1);
        }
        EXPECT_FALSE(r.done);
        EXPECT_TRUE(r.kept);
        EXPECT_EQ(r.why, QStringLiteral("磁盘空间不足"));
        EXPECT_TRUE(treeOf(f.program) == before) << show(treeOf(f.program));
    }
    Folders f;
    put(f.program + QStringLiteral("/QxClient.ini"), "settings");
    // The backup's files over the folder's: those it does not hold stay.
    auto expected = treeOf(f.program);
    for (const auto &[k, v] : treeOf(f.copy())) expected[k] = v;
    ASSERT_TRUE(restore(f).done);
    EXPECT_EQ(treeOf(f.program), expected) << show(treeOf(f.program));
}

// A restore killed at any file step, then the program started again (which settles the restore
// before it opens anything): the folder holds the old content or the backup's, never a mix, and
// nothing of the restore is left; the same for a restore whose last entry the disk refuses to put in
// place, killed while it undoes the entries it placed. A backup that cannot be read changes nothing
// and says why.
TEST(WholeRestore, AKillAtAnyFileStepEndsOldOrNewAtTheNextStart) {
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "undoing" : "restoring");
        bool ended = false;
        int oldOnes = 0, newOnes = 0;
        for (size_t i = 0; !ended; ++i) {
            SCOPED_TRACE(i);
            Folders f;
            put(f.program + QStringLiteral("/QxClient.ini"), "settings");
            const auto before = treeOf(f.program);
            auto restored = before;
            for (const auto &[k, v] : treeOf(f.copy())) restored[k] = v;
            const QString last = f.program + QStringLiteral("/QxClient");
            ended = !qx::testing::killedAtFileStep(
                i, [&] { static_cast<void>(restoreFolder(f.copy(), f.program)); },
                [&](qx::FileStep step, const QString &path) { return refused && step == qx::FileStep::Rename && path == last ? ENOSPC : 0; });
            QString why;
            ASSERT_TRUE(settleRestore(f.program, &why)) << why.toStdString();
            const auto after = treeOf(f.program);
            EXPECT_TRUE(after == before || after == restored) << show(after);
            oldOnes += after == before;
            newOnes += after == restored;
            ASSERT_LT(i, 200u);
        }
        // Once its journal is written the restore is made: every kill from there ends with the
        // backup in place, unless the disk refused an entry and the restore was being undone.
        EXPECT_GT(oldOnes, refused ? 3 : 0);
        EXPECT_GT(newOnes, refused ? 1 : 4);
    }

    Folders f;
    const auto before = treeOf(f.program);
    RestoreResult r;
    {
        const qx::testing::FileFault unreadable(qx::FileStep::Read, EIO, QStringLiteral("taxdb.db"));
        r = restoreFolder(f.copy(), f.program);
    }
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.kept);
    EXPECT_EQ(r.why, qx::causeText(qx::WriteCause::DeviceError));
    EXPECT_TRUE(treeOf(f.program) == before);
}
