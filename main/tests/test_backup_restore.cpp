// The copy of a folder over its earlier copy (the backup) and the restore of a backup into the
// program folder, failed at each file step and killed at each: the folder ends with the old
// content or the new, never a mix, and nothing of the copy in progress is left behind.
#include "qx/FileUtil.h"
#include "qx/main/FileOps.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"
#include "qx/testing/PowerCut.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <string_view>

using namespace qx::main;

namespace {

void put(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// Every file and folder (or, with `kinds` QDir::Files, every file) under `folder`, hidden ones
// too, with its bytes.
std::map<QString, QByteArray> treeOf(const QString &folder, QDir::Filters kinds = QDir::AllEntries) {
    std::map<QString, QByteArray> out;
    QDirIterator it(folder, kinds | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        out[QDir(folder).relativeFilePath(path)] =
            QFileInfo(path).isDir() ? QByteArray("<folder>") : (f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
    }
    return out;
}

// The files under `folder` with their bytes: folders are no content under the power-cut model,
// which keeps every folder it met.
std::map<QString, QByteArray> filesOf(const QString &folder) { return treeOf(folder, QDir::Files); }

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

// A piece of work on the folders under the power-cut model: `work` runs once on fresh folders
// with every file call under `roots` noted (true: the operator is told it is done); then, for each
// cut, the folders are made afresh and rebuilt as the disk holds them when the power went, `start`
// settles them as the next start (or the next backup) does, and `content` must show what it showed
// before the work or after it, never a mix, and after it once the operator was told.
struct CutWork {
    std::function<QStringList(const Folders &)> roots;
    std::function<bool(Folders &)> work;
    std::function<void(Folders &)> start;
    std::function<std::map<QString, QByteArray>(const Folders &)> content;
    // An answer for the fault hook of the noted run (a file system that cannot exchange folders).
    std::function<std::function<int(qx::FileStep, const QString &)>(const Folders &)> hook = {};
    // Whether the work ends done; one that fails ends as it began and says nothing.
    bool done = true;
    // Another whole state a cut may leave (the folders as they are before the work given).
    std::function<std::map<QString, QByteArray>(const Folders &)> alsoWhole = {};
    // Changes the fresh folders before anything else (the noted run's and each cut's alike).
    std::function<void(Folders &)> prepare = [](Folders &) {};
};

// Answers how many cuts ended with the old content and how many with the new.
std::pair<int, int> cutAtEveryCall(const CutWork &w) {
    Folders f;
    w.prepare(f);
    w.start(f);
    const auto before = w.content(f);
    const auto also = w.alsoWhole ? w.alsoWhole(f) : before;
    std::optional<qx::testing::PowerCut> cut(std::in_place, w.roots(f));
    if (w.hook) qx::setFileFaultHook(w.hook(f));
    const bool done = w.work(f);
    qx::setFileFaultHook({});
    EXPECT_EQ(done, w.done);
    if (done) cut->said(QStringLiteral("完毕"));
    cut->stop();
    w.start(f);
    const auto after = w.content(f);
    EXPECT_EQ(after == before, !w.done);
    int oldOnes = 0, newOnes = 0;
    for (size_t at = 0; at <= cut->calls(); ++at) {
        if (!cut->worthALook(at)) continue;
        SCOPED_TRACE(cut->describe(at).toStdString());
        Folders again;
        w.prepare(again);
        cut->rebuild(at);
        w.start(again);
        const auto held = w.content(again);
        EXPECT_TRUE(held == before || held == after || held == also) << show(held);
        if (!cut->saidBefore(at).isEmpty()) {
            EXPECT_TRUE(held == after) << show(held);
        }
        oldOnes += held == before;
        newOnes += held == after;
    }
    return {oldOnes, newOnes};
}

// Refuses the first exchange of the folder `copy` as a file system that cannot exchange does.
std::function<int(qx::FileStep, const QString &)> noExchangeOf(const QString &copy) {
    return [copy, refused = false](qx::FileStep step, const QString &path) mutable {
        if (refused || step != qx::FileStep::Rename || path != copy) return 0;
        refused = true;
        return EINVAL;
    };
}

}  // namespace

// A backup over the earlier one: a clean run replaces it whole (a file gone from the program folder
// is gone from the copy); a write, sync or rename refused at any step fails the backup with the
// disk's cause and leaves the earlier copy exactly as it was, with nothing staged beside it. A
// folder's sync refused after a file of the copy took its place there fails nothing: the backup
// is made, with the doubt about the disk noted for what the operator is told next.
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
        const auto expected = f.backedUp();
        (void)qx::takeDiskDoubt();
        QString why;
        {
            const auto fault = qx::testing::fileFaultAt(steps, i);
            why = backupOf(f);
            EXPECT_EQ(fault->hits(), 1);
        }
        if (qx::testing::syncAfterAFileLanded(steps, i)) {
            EXPECT_EQ(why, QString());
            EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DiskFull);
            EXPECT_EQ(treeOf(f.copy()), expected);
            continue;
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

// The first backup (no earlier copy) refused at any file step, the sync of the folder its copy was
// renamed into included, fails with the disk's cause and leaves no copy that would pass for a
// backup made; a folder's sync refused after a file of the copy took its place there is a backup
// made, with the doubt.
TEST(WholeBackup, AFailedFirstBackupLeavesNoCopy) {
    const auto firstBackupOf = [](Folders &f) {
        EXPECT_TRUE(QDir(f.copy()).removeRecursively());
        QString why;
        return Cy_File(f.program, f.backup, &why) ? QString() : why;
    };
    const auto steps = stepsOf([&](Folders &f) { EXPECT_EQ(firstBackupOf(f), QString()); });
    ASSERT_TRUE(std::any_of(steps.begin(), steps.end(), [](const auto &s) { return s.step == qx::FileStep::Sync; }));
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + steps[i].path.toStdString());
        Folders f;
        (void)qx::takeDiskDoubt();
        QString why;
        {
            const auto fault = qx::testing::fileFaultAt(steps, i);
            why = firstBackupOf(f);
            EXPECT_EQ(fault->hits(), 1);
        }
        if (qx::testing::syncAfterAFileLanded(steps, i)) {
            EXPECT_EQ(why, QString());
            EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DiskFull);
            EXPECT_EQ(treeOf(f.copy()), treeOf(f.program));
            continue;
        }
        EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
        EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }
}

// The first backup whose copy the disk refuses its place, or whose place it does not confirm (the
// sync of the backup folder after the rename), says the disk's own cause and leaves no copy; the
// copy put in place that the disk then refuses to take back stays there whole. Either way the next
// backup is done.
TEST(WholeBackup, AFirstCopyRefusedOrUnconfirmedInItsPlaceSaysTheDisksCause) {
    struct Row {
        const char *name;
        int renameRefused;  // the system's error for the copy's rename into its place (0: none)
        int syncRefused;    // for the sync of the backup folder after it
        int backRefused;    // for the rename taking the copy back beside
        const char *said;
        bool copyLeft;      // the copy stays in its place, whole
        int syncs;          // syncs of the backup folder from the rename on (a rename back is synced too)
    };
    const Row rows[] = {
        {"rename read-only", EROFS, 0, 0, "介质只读，不能写入", false, 0},
        {"rename not permitted", EACCES, 0, 0, "没有写入权限", false, 0},
        {"sync failed", 0, EIO, 0, "磁盘读写错误", false, 2},
        {"sync full", 0, ENOSPC, 0, "磁盘空间不足", false, 2},
        {"sync failed, not taken back", 0, EIO, EACCES, "磁盘读写错误", true, 1},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Folders f;
        ASSERT_TRUE(QDir(f.copy()).removeRecursively());
        const auto program = treeOf(f.program);
        const QString staged = f.backup + QStringLiteral("/.程序.copying");
        int renames = 0, syncs = 0, backs = 0;
        QString why;
        {
            struct Unhook {
                ~Unhook() { qx::setFileFaultHook({}); }
            } unhook;
            qx::setFileFaultHook([&, copy = f.copy(), folder = f.backup + QStringLiteral("/")](qx::FileStep step,
                                                                                              const QString &path) {
                if (step == qx::FileStep::Rename && path == copy) {
                    ++renames;
                    return row.renameRefused;
                }
                if (step == qx::FileStep::Sync && path == folder && renames > 0) {
                    return syncs++ == 0 ? row.syncRefused : 0;
                }
                if (step == qx::FileStep::Rename && path == staged) {
                    ++backs;
                    return row.backRefused;
                }
                return 0;
            });
            EXPECT_FALSE(Cy_File(f.program, f.backup, &why));
        }
        EXPECT_EQ(why, QString::fromUtf8(row.said));
        EXPECT_EQ(renames, 1);
        EXPECT_EQ(syncs, row.syncs);
        EXPECT_EQ(backs, row.syncRefused ? 1 : 0);
        EXPECT_EQ(treeOf(f.program), program);
        EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  row.copyLeft ? QStringList{QStringLiteral("程序")} : QStringList());
        if (row.copyLeft) {
            EXPECT_EQ(treeOf(f.copy()), program);
        }
        ASSERT_TRUE(Cy_File(f.program, f.backup, &why)) << why.toStdString();
        EXPECT_EQ(treeOf(f.copy()), program);
        EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("程序")});
    }
}

// A folder another program puts in the place of the first copy while that copy is being put there
// is not the backup's: the backup fails saying a folder is in the way, and that folder stays whole
// (the copy, an empty folder here, is never swapped with it), with nothing of the backup beside it.
TEST(WholeBackup, AFolderAnotherProgramPutInTheCopysPlaceMeanwhileStaysWhole) {
    Folders f;
    ASSERT_TRUE(QDir(f.copy()).removeRecursively());
    ASSERT_TRUE(QDir(f.program).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(f.program));
    QString why;
    int renames = 0;
    {
        struct Unhook {
            ~Unhook() { qx::setFileFaultHook({}); }
        } unhook;
        qx::setFileFaultHook([&, copy = f.copy()](qx::FileStep step, const QString &path) {
            if (step != qx::FileStep::Rename || path != copy) return 0;
            if (++renames == 1) put(copy + QStringLiteral("/theirs.txt"), "another program's");
            return 0;
        });
        EXPECT_FALSE(Cy_File(f.program, f.backup, &why));
    }
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(why, QStringLiteral("同名文件夹占用了文件的位置"));
    EXPECT_EQ(treeOf(f.backup), (std::map<QString, QByteArray>{{QStringLiteral("程序"), QByteArray("<folder>")},
                                                               {QStringLiteral("程序/theirs.txt"), QByteArray("another program's")}}));
}

// A source that cannot be read fails the backup with that cause; a backup folder inside the folder
// copied is refused with a cause saying so; both leave the earlier copy as it was. A folder sync
// refused after a file of the copy took its place fails nothing: the copy is made, with the doubt.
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

    // A folder of the copy whose entries the disk will not sync once its file took its place there:
    // the file landed, so the copy is made, and the refusal waits as a doubt about the disk for
    // what the operator is told next.
    (void)qx::takeDiskDoubt();
    const auto expected = f.backedUp();
    {
        const qx::testing::FileFault failing(qx::FileStep::Sync, EIO, QStringLiteral("/OutFile/T1"));
        EXPECT_TRUE(Cy_File(f.program, f.backup, &why)) << why.toStdString();
        EXPECT_GT(failing.hits(), 0);
    }
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DeviceError);
    EXPECT_EQ(treeOf(f.copy()), expected);

    EXPECT_FALSE(Cy_File(f.program, f.program + QStringLiteral("/bak"), &why));
    EXPECT_EQ(why, QStringLiteral("目标文件夹在要复制的文件夹之内"));
    EXPECT_TRUE(isInsideFolder(f.program + QStringLiteral("/not/yet/made"), f.program));
    EXPECT_TRUE(isInsideFolder(f.program, f.program + QStringLiteral("/")));
    EXPECT_FALSE(isInsideFolder(f.backup, f.program));
    EXPECT_FALSE(isInsideFolder(f.program + QStringLiteral("2"), f.program));
    EXPECT_TRUE(isInsideFolder(f.program, QStringLiteral("/")));  // the root holds every folder
}

// A file larger than the pieces a copy reads is copied byte for byte; a read the disk refuses in
// the middle of it fails the backup with the disk's cause and leaves the earlier copy as it was.
TEST(WholeBackup, AFileLargerThanAPieceIsCopiedWholeAndAReadFailedMidwayIsSaid) {
    Folders f;
    QByteArray big(int(2.5 * 1024 * 1024) + 17, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i) big[i] = char((i * 7 + i / 4093) & 0xff);
    put(f.program + QStringLiteral("/DB/big.bin"), big);
    const auto before = treeOf(f.backup);
    QString why;
    {
        // The opening is the first read step of the file, the first piece the second: the third
        // is a piece in the middle of the file.
        const qx::testing::FileFault midway(qx::FileStep::Read, EIO, QStringLiteral("big.bin"), 1, 2);
        EXPECT_FALSE(Cy_File(f.program, f.backup, &why));
        EXPECT_EQ(midway.hits(), 1);
    }
    EXPECT_EQ(why, QStringLiteral("磁盘读写错误"));
    EXPECT_TRUE(treeOf(f.backup) == before) << show(treeOf(f.backup));

    ASSERT_TRUE(Cy_File(f.program, f.backup, &why)) << why.toStdString();
    QFile copied(f.copy() + QStringLiteral("/DB/big.bin"));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_TRUE(copied.readAll() == big);
}

// What a backup or a restore left staged and could not remove (here a stale file in it) never
// reaches the next one: a removal the disk refuses refuses the next backup or restore with its
// cause, the backup folder or the program folder as they were; once the leftover can be removed,
// the next one is made without it.
namespace {
// A restore of the backup into the program folder: empty when done, else the cause said.
QString restoreOf(Folders &f) {
    const RestoreResult r = restoreFolder(f.copy(), f.program);
    EXPECT_TRUE(r.done || r.kept);
    return r.done ? QString() : r.why;
}
}  // namespace

TEST(WholeBackup, ALeftoverStagedFolderNeverReachesTheNextBackupOrRestore) {
    struct Case {
        const char *name;
        QString (*staged)(const Folders &);   // where the leftover lies
        QString (*watched)(const Folders &);  // the folder the work changes
        QString (*run)(Folders &);            // the work: empty when done, else the cause said
    };
    // The two backups, each from the program folder into the backup folder: empty when done, else the
    // cause said.
    QString (*const backup)(Folders &) = [](Folders &f) {
        QString why;
        return Cy_File(f.program, f.backup, &why) ? QString() : why;
    };
    QString (*const exitBackup)(Folders &) = [](Folders &f) {
        return copyIntoWhole({f.program + QStringLiteral("/DB"), f.program + QStringLiteral("/OutFile")}, f.copy())
                   ? QString()
                   : qx::causeText(qx::lastWriteCause());
    };
    QString (*const backupFolder)(const Folders &) = [](const Folders &f) { return f.backup; };
    const Case cases[] = {
        {"backup", [](const Folders &f) { return f.backup + QStringLiteral("/.程序.copying"); },
         backupFolder,
         backup},
        {"exit backup", [](const Folders &f) { return f.backup + QStringLiteral("/.程序.copying"); },
         backupFolder,
         exitBackup},
        // An earlier copy a kill left set aside, the new one already in its place.
        {"backup, an earlier copy set aside", [](const Folders &f) { return f.backup + QStringLiteral("/.程序.replaced"); },
         backupFolder,
         backup},
        {"exit backup, an earlier copy set aside", [](const Folders &f) { return f.backup + QStringLiteral("/.程序.replaced"); },
         backupFolder,
         exitBackup},
        {"restore", [](const Folders &f) { return f.program + QStringLiteral("/.restore-staged"); },
         [](const Folders &f) { return f.program; }, restoreOf},
        {"restore, entries set aside", [](const Folders &f) { return f.program + QStringLiteral("/.restore-aside"); },
         [](const Folders &f) { return f.program; }, restoreOf},
    };
    // The leftover a file, an empty folder, or a link that leads nowhere (in the leftover folder, or
    // the leftover itself: ""), whose removal is refused.
    for (const char *refusedAt : {"stale.db", "/stale-folder", "/stale-link", ""}) {
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(refusedAt);
        Folders f;
        if (refusedAt == std::string_view("stale.db"))
            put(c.staged(f) + QStringLiteral("/DB/stale.db"), "left by an earlier attempt");
        else if (refusedAt == std::string_view("/stale-folder"))
            ASSERT_TRUE(QDir().mkpath(c.staged(f) + QStringLiteral("/stale-folder")));
        else if (refusedAt == std::string_view("/stale-link"))
            ASSERT_TRUE(QDir().mkpath(c.staged(f)) && QFile::link(c.staged(f) + QStringLiteral("/nowhere"), c.staged(f) + QStringLiteral("/stale-link")));
        else
            ASSERT_TRUE(QFile::link(c.staged(f) + QStringLiteral("-nowhere"), c.staged(f)));
        const auto before = treeOf(c.watched(f));
        {
            const qx::testing::FileFault refused(qx::FileStep::Remove, EIO, *refusedAt ? QString::fromLatin1(refusedAt) : c.staged(f));
            EXPECT_EQ(c.run(f), qx::causeText(qx::WriteCause::DeviceError));
            EXPECT_GT(refused.hits(), 0);
        }
        EXPECT_TRUE(treeOf(c.watched(f)) == before) << show(treeOf(c.watched(f)));
        EXPECT_EQ(c.run(f), QString());
        const auto after = treeOf(c.watched(f));
        EXPECT_TRUE(std::none_of(after.begin(), after.end(), [](const auto &e) { return e.first.contains(QStringLiteral("stale")); }))
            << show(after);
        EXPECT_FALSE(QFileInfo(c.staged(f)).isSymLink());
    }
    }
}

// A backup or a restore the disk refuses (a full disk, a file it may not write), whose clean-up of
// what it staged the disk refuses too: the operator hears the first failure's cause, not the
// clean-up's; the folder it changes is as it was, and the next one, the disk letting it, removes
// what stayed and is done.
TEST(WholeBackup, AFailureWhoseCleanUpIsRefusedTooIsSaidByItsOwnCause) {
    const std::pair<const char *, QString (*)(Folders &)> works[] = {
        {"backup",
         [](Folders &f) {
             QString why;
             return Cy_File(f.program, f.backup, &why) ? QString() : why;
         }},
        {"exit backup",
         [](Folders &f) {
             return copyIntoWhole({f.program + QStringLiteral("/DB")}, f.copy()) ? QString()
                                                                                 : qx::causeText(qx::lastWriteCause());
         }},
        {"restore", restoreOf},
    };
    for (const auto &[first, said] : {std::pair{ENOSPC, QStringLiteral("磁盘空间不足")},
                                      std::pair{EACCES, qx::causeText(qx::WriteCause::NoPermission)}}) {
    for (const auto &[name, run] : works) {
        SCOPED_TRACE(name);
        SCOPED_TRACE(first);
        Folders f;
        const auto program = treeOf(f.program), copy = treeOf(f.copy());
        {
            struct Unhook {
                ~Unhook() { qx::setFileFaultHook({}); }
            } unhook;
            int full = 0, refused = 0;
            qx::setFileFaultHook([&](qx::FileStep step, const QString &path) {
                if (step == qx::FileStep::Write && path.contains(QStringLiteral("Tax_Invoice.db"))) {
                    ++full;
                    return first;
                }
                if (step != qx::FileStep::Remove) return 0;
                ++refused;
                return EIO;
            });
            EXPECT_EQ(run(f), said);
            EXPECT_GT(full, 0);
            EXPECT_GT(refused, 0);
        }
        // What the work changes, without what stayed of its own staged folders.
        EXPECT_TRUE(treeOf(f.copy()) == copy) << show(treeOf(f.copy()));
        auto now = treeOf(f.program);
        std::erase_if(now, [](const auto &e) { return e.first.startsWith(QStringLiteral(".restore-")); });
        EXPECT_TRUE(now == program) << show(now);
        EXPECT_EQ(run(f), QString());
    }
    }
}

// A backup whose new copy took the earlier one's place, where the disk then refuses the removal of
// the earlier one (now beside it): the backup is done and said so, the copy is the one a clean run
// makes, and the next backup removes what stayed and is done too, leaving nothing beside the copy.
TEST(WholeBackup, AnEarlierCopyTheDiskWillNotRemoveLeavesTheBackupDone) {
    const std::pair<const char *, QString (*)(Folders &)> works[] = {
        {"backup",
         [](Folders &f) {
             QString why;
             return Cy_File(f.program, f.backup, &why) ? QString() : QStringLiteral("failed: ") + why;
         }},
        {"exit backup",
         [](Folders &f) {
             return copyIntoWhole({f.program + QStringLiteral("/DB"), f.program + QStringLiteral("/OutFile")}, f.copy())
                        ? QString()
                        : QStringLiteral("failed: ") + qx::causeText(qx::lastWriteCause());
         }},
    };
    for (const auto &[name, run] : works) {
        SCOPED_TRACE(name);
        std::map<QString, QByteArray> clean;
        {
            Folders f;
            ASSERT_EQ(run(f), QString());
            clean = treeOf(f.copy());
        }
        Folders f;
        {
            // The earlier copy's own file, in the folder it is moved to when the new one takes its place.
            const qx::testing::FileFault refused(qx::FileStep::Remove, EIO, QStringLiteral("/.程序.copying/zz-only-in-the-backup"));
            EXPECT_EQ(run(f), QString());
            EXPECT_EQ(refused.hits(), 1);
        }
        EXPECT_TRUE(treeOf(f.copy()) == clean) << show(treeOf(f.copy()));
        EXPECT_EQ(treeOf(f.copy())[QStringLiteral("DB/taxdb.db")], "main of today");
        EXPECT_EQ(run(f), QString());
        EXPECT_TRUE(treeOf(f.copy()) == clean) << show(treeOf(f.copy()));
        EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("程序")});
    }
}

// A backup on a file system that cannot exchange two folders (the earlier copy set aside first),
// whose new copy the disk refuses to put in place: the earlier copy is back under its name at
// once, whole, before anything settles it, and nothing of the backup stays beside it.
TEST(WholeBackup, ANewCopyRefusedItsPlaceWithoutTheExchangeLeavesTheEarlierOneInPlace) {
    Folders f;
    const auto before = treeOf(f.backup);
    QString why;
    {
        struct Unhook {
            ~Unhook() { qx::setFileFaultHook({}); }
        } unhook;
        int renames = 0;
        qx::setFileFaultHook([&, copy = f.copy()](qx::FileStep step, const QString &path) {
            if (step != qx::FileStep::Rename || path != copy) return 0;
            ++renames;
            return renames == 1 ? EINVAL : renames == 2 ? ENOSPC : 0;  // the exchange, then the new copy's rename
        });
        EXPECT_FALSE(Cy_File(f.program, f.backup, &why));
        EXPECT_EQ(renames, 3);
    }
    EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
    EXPECT_TRUE(treeOf(f.backup) == before) << show(treeOf(f.backup));
}

// An earlier copy a kill left set aside, which the disk refuses to put back: the settling says so
// with the cause and keeps it aside, whole, and a backup is refused rather than made beside it;
// once the disk lets it, the earlier copy comes back and the backup replaces it.
TEST(WholeBackup, AnEarlierCopySetAsideThatCannotComeBackIsKeptAndSaid) {
    Folders f;
    const auto earlier = treeOf(f.copy());
    const QString aside = f.backup + QStringLiteral("/.程序.replaced");
    ASSERT_TRUE(QDir().rename(f.copy(), aside));
    const auto before = treeOf(f.backup);
    QString why;
    {
        const qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, f.copy());
        EXPECT_FALSE(settleFolderCopy(f.copy()));
        EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::NoPermission);
        EXPECT_FALSE(Cy_File(f.program, f.backup, &why));
        EXPECT_EQ(refused.hits(), 2);
    }
    EXPECT_EQ(why, qx::causeText(qx::WriteCause::NoPermission));
    EXPECT_TRUE(treeOf(f.backup) == before) << show(treeOf(f.backup));
    ASSERT_TRUE(settleFolderCopy(f.copy()));
    EXPECT_EQ(treeOf(f.copy()), earlier);
    EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("程序")});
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
            EXPECT_TRUE(settleFolderCopy(f.copy()));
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
// does not hold, in its own folders as well. A folder's sync refused after a file the restore
// wrote took its place there fails nothing: the restore is done, with the doubt about the disk.
TEST(WholeRestore, AFailureAtAnyFileStepLeavesTheFolderAsItWas) {
    const auto restore = [](Folders &f) { return restoreFolder(f.copy(), f.program); };
    const auto steps = stepsOf([&](Folders &f) { EXPECT_TRUE(restore(f).done); });
    ASSERT_GT(steps.size(), 8u);
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(std::to_string(i) + " " + steps[i].path.toStdString());
        Folders f;
        put(f.program + QStringLiteral("/QxClient.ini"), "settings");  // not in the backup
        const auto before = treeOf(f.program);
        auto restored = before;
        for (const auto &[k, v] : treeOf(f.copy())) restored[k] = v;
        (void)qx::takeDiskDoubt();
        RestoreResult r;
        {
            const auto fault = qx::testing::fileFaultAt(steps, i);
            r = restore(f);
            EXPECT_EQ(fault->hits(), 1);
        }
        if (qx::testing::syncAfterAFileLanded(steps, i)) {
            EXPECT_TRUE(r.done) << r.why.toStdString();
            EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DiskFull);
            EXPECT_EQ(treeOf(f.program), restored) << show(treeOf(f.program));
            continue;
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


// The power going at any file call of a backup over the earlier one (the folder exchanged with the
// earlier copy, or the earlier copy set aside first), of the exit backup into its folder, and of a
// restore: once the next backup or start settled what the cut left, the backup folder holds the
// earlier backup or the new one, the program folder the old one or the restored one, never a mix,
// and never the old one after the operator was told the work was done.
TEST(WholeBackup, APowerCutAtAnyFileCallLeavesTheEarlierBackupOrTheNew) {
    for (const bool exchange : {true, false}) {
        SCOPED_TRACE(exchange ? "exchanged" : "set aside");
        CutWork w;
        w.roots = [](const Folders &f) { return QStringList{f.backup}; };
        w.work = [](Folders &f) { return Cy_File(f.program, f.backup); };
        w.start = [](Folders &f) { EXPECT_TRUE(settleFolderCopy(f.copy())); };
        w.content = [](const Folders &f) { return filesOf(f.backup); };
        if (!exchange) w.hook = [](const Folders &f) { return noExchangeOf(f.copy()); };
        const auto [oldOnes, newOnes] = cutAtEveryCall(w);
        EXPECT_GT(oldOnes, 0);
        EXPECT_GT(newOnes, 0);
    }
    // The exit backup: the databases and the saved files replace the earlier ones as one, what the
    // folder holds under other names stays.
    CutWork w;
    w.roots = [](const Folders &f) { return QStringList{f.backup}; };
    w.work = [](Folders &f) {
        return copyIntoWhole({f.program + QStringLiteral("/DB"), f.program + QStringLiteral("/OutFile")}, f.copy());
    };
    w.start = [](Folders &f) { EXPECT_TRUE(settleFolderCopy(f.copy())); };
    w.content = [](const Folders &f) { return filesOf(f.backup); };
    const auto [oldOnes, newOnes] = cutAtEveryCall(w);
    EXPECT_GT(oldOnes, 0);
    EXPECT_GT(newOnes, 0);
}

namespace {

// A restore of the backup into the program folder under the power-cut model, settled by the next
// start.
CutWork restoreWork() {
    CutWork w;
    w.roots = [](const Folders &f) { return QStringList{f.program}; };
    w.work = [](Folders &f) { return restoreFolder(f.copy(), f.program).done; };
    w.start = [](Folders &f) {
        QString why;
        EXPECT_TRUE(settleRestore(f.program, &why)) << why.toStdString();
    };
    w.content = [](const Folders &f) { return filesOf(f.program); };
    return w;
}

// The program folder's files with the backup's over them.
std::map<QString, QByteArray> restoredFiles(const Folders &f) {
    auto restored = filesOf(f.program);
    for (const auto &[k, v] : filesOf(f.copy())) restored[k] = v;
    return restored;
}

}  // namespace

// The first backup makes its folders: the backup folder chosen (the settings' backup) or the folder
// "Backup" of the program folder (the exit backup). A backup the operator was told of outlasts a
// power cut with the folders it made; before, a cut leaves no backup or a whole one.
TEST(WholeBackup, TheFirstBackupIsOnTheDiskWithTheFoldersItMadeOnceItIsSaid) {
    CutWork w;
    w.prepare = [](Folders &f) { ASSERT_TRUE(QDir(f.backup).removeRecursively()); };
    w.roots = [](const Folders &f) { return QStringList{f.backup}; };
    w.work = [](Folders &f) { return qx::makePath(f.backup) && Cy_File(f.program, f.backup); };
    w.start = [](Folders &f) { EXPECT_TRUE(settleFolderCopy(f.copy())); };
    w.content = [](const Folders &f) { return treeOf(f.backup); };
    const auto [noneOnes, newOnes] = cutAtEveryCall(w);
    EXPECT_GT(noneOnes, 0);
    EXPECT_GT(newOnes, 0);

    CutWork exit;
    const auto folder = [](const Folders &f) { return f.program + QStringLiteral("/Backup"); };
    exit.roots = [](const Folders &f) { return QStringList{f.program}; };
    exit.work = [&](Folders &f) {
        return copyIntoWhole({f.program + QStringLiteral("/DB"), f.program + QStringLiteral("/OutFile")},
                             folder(f) + QStringLiteral("/程序"));
    };
    exit.start = [&](Folders &f) { EXPECT_TRUE(settleFolderCopy(folder(f) + QStringLiteral("/程序"))); };
    exit.content = [&](const Folders &f) { return treeOf(folder(f)); };
    const auto [noExitOnes, exitOnes] = cutAtEveryCall(exit);
    EXPECT_GT(noExitOnes, 0);
    EXPECT_GT(exitOnes, 0);
}

// A save into the program folder after a restore (a database written and synced in its own folder)
// outlasts a power cut: the restore that was done never comes back to put the backup's files over it.
TEST(WholeRestore, ASaveAfterTheRestoreOutlastsAPowerCut) {
    CutWork w = restoreWork();
    w.work = [](Folders &f) {
        return restoreFolder(f.copy(), f.program).done &&
               qx::writeFileAtomic(f.program + QStringLiteral("/DB/taxdb.db"), "saved after the restore");
    };
    // Cut after the restore and before the save: the backup's database.
    w.alsoWhole = restoredFiles;
    const auto [oldOnes, newOnes] = cutAtEveryCall(w);
    EXPECT_GT(oldOnes, 0);
    EXPECT_GT(newOnes, 0);
}

TEST(WholeRestore, APowerCutAtAnyFileCallEndsOldOrNewAtTheNextStart) {
    CutWork w = restoreWork();
    const auto [oldOnes, newOnes] = cutAtEveryCall(w);
    EXPECT_GT(oldOnes, 0);
    EXPECT_GT(newOnes, 0);

    // The disk refuses to put the backup's last entry in place: the restore is undone, by itself
    // or at the next start, and a cut ends with the old folder, or with the restored one where it
    // came before the undoing was written down.
    CutWork undone = w;
    undone.done = false;
    undone.hook = [](const Folders &f) {
        return [last = f.program + QStringLiteral("/QxClient")](qx::FileStep step, const QString &path) {
            return step == qx::FileStep::Rename && path == last ? ENOSPC : 0;
        };
    };
    undone.alsoWhole = restoredFiles;
    const auto [keptOnes, restoredOnes] = cutAtEveryCall(undone);
    EXPECT_GT(keptOnes, 0);

    // The same, refused at the backup's last entry, after one the folder did not hold before was put
    // in place: the undoing takes that one out of the folder again, and a cut leaves it in one place.
    CutWork takenBack = undone;
    takenBack.prepare = [](Folders &f) { put(f.copy() + QStringLiteral("/yy-new-in-the-backup"), "placed, then taken back"); };
    takenBack.hook = [](const Folders &f) {
        return [last = f.program + QStringLiteral("/zz-only-in-the-backup")](qx::FileStep step, const QString &path) {
            return step == qx::FileStep::Rename && path == last ? ENOSPC : 0;
        };
    };
    const auto [takenBackKept, takenBackRestored] = cutAtEveryCall(takenBack);
    EXPECT_GT(takenBackKept, 0);

    // The same with a new entry first in the backup's order, and the next start's first settling
    // refused that entry's removal: a cut while the undoing took it back can leave it both in the
    // folder and staged again. That start says why and keeps the undoing for the start after it;
    // neither stops at that entry before the entries after it are undone.
    CutWork firstTakenBack = takenBack;
    firstTakenBack.prepare = [](Folders &f) {
        put(f.copy() + QStringLiteral("/0-new-first-in-the-backup"), "placed first, then taken back");
        put(f.copy() + QStringLiteral("/yy-new-in-the-backup"), "placed, then taken back");
    };
    int refusedSettlings = 0;
    firstTakenBack.start = [&refusedSettlings](Folders &f) {
        {
            const qx::testing::FileFault refused(qx::FileStep::Remove, EIO, QStringLiteral("/0-new-first-in-the-backup"));
            QString why;
            if (!settleRestore(f.program, &why)) {
                ++refusedSettlings;
                EXPECT_EQ(why, qx::causeText(qx::WriteCause::DeviceError));
            }
        }
        QString why;
        EXPECT_TRUE(settleRestore(f.program, &why)) << why.toStdString();
    };
    const auto [firstKept, firstRestored] = cutAtEveryCall(firstTakenBack);
    EXPECT_GT(firstKept, 0);
    EXPECT_GT(refusedSettlings, 0);
}

// An undoing stopped after it took back a folder the backup brought new, the rename on the disk in
// the staged backup but not yet out of the program folder (as a power cut between the two folders'
// syncs leaves it): the next start removes the one in the folder and ends with the folder as it was.
TEST(WholeRestore, ANewFolderAnUndoingLeftBothPlacedAndStagedGoesFromTheFolderAtTheNextStart) {
    Folders f;
    const auto before = treeOf(f.program);
    put(f.copy() + QStringLiteral("/0-new-folder/inner.txt"), "new in the backup");
    const QString placed = f.program + QStringLiteral("/0-new-folder");
    const QString takenBack = f.program + QStringLiteral("/.restore-staged/0-new-folder");
    // The disk refuses to put the backup's last entry in place, then the new folder's taking back.
    qx::setFileFaultHook([last = f.program + QStringLiteral("/zz-only-in-the-backup"), takenBack](qx::FileStep step, const QString &path) {
        return step == qx::FileStep::Rename && (path == last || path == takenBack) ? ENOSPC : 0;
    });
    const RestoreResult r = restoreFolder(f.copy(), f.program);
    qx::setFileFaultHook({});
    EXPECT_FALSE(r.done);
    EXPECT_FALSE(r.kept);
    ASSERT_TRUE(QFileInfo(placed).isDir());
    ASSERT_FALSE(QFileInfo::exists(takenBack));
    put(takenBack + QStringLiteral("/inner.txt"), "new in the backup");
    {
        // A start whose settling the disk refuses too, asked for no cause: the undoing is kept.
        const qx::testing::FileFault refused(qx::FileStep::Remove, EIO, QStringLiteral("/0-new-folder/inner.txt"));
        EXPECT_FALSE(settleRestore(f.program));
        EXPECT_GT(refused.hits(), 0);
    }
    QString why;
    EXPECT_TRUE(settleRestore(f.program, &why)) << why.toStdString();
    EXPECT_EQ(treeOf(f.program), before) << show(treeOf(f.program));
}

// An undoing stopped at its first entry, and the staged backup then removed by a hand outside the
// program: the next start makes that folder again to take the placed entries back into it; a start
// whose disk refuses that says the disk's cause (not that of a rename into a folder that is not
// there) and keeps the undoing for the start after it, which ends with the folder as it was.
TEST(WholeRestore, AStagedBackupGoneBeforeTheNextStartIsMadeAgainOrItsRefusalSaid) {
    Folders f;
    const auto before = treeOf(f.program);
    const QString staged = f.program + QStringLiteral("/.restore-staged");
    qx::setFileFaultHook([last = f.program + QStringLiteral("/zz-only-in-the-backup"), takenBack = staged + QStringLiteral("/DB")](
                             qx::FileStep step, const QString &path) {
        return step == qx::FileStep::Rename && (path == last || path == takenBack) ? ENOSPC : 0;
    });
    const RestoreResult r = restoreFolder(f.copy(), f.program);
    qx::setFileFaultHook({});
    ASSERT_FALSE(r.kept);
    ASSERT_TRUE(QDir(staged).removeRecursively());
    {
        const qx::testing::FileFault refused(qx::FileStep::Write, EIO, QStringLiteral("/.restore-staged"));
        QString why;
        EXPECT_FALSE(settleRestore(f.program, &why));
        EXPECT_EQ(why, qx::causeText(qx::WriteCause::DeviceError));
        EXPECT_EQ(refused.hits(), 1);
    }
    QString why;
    EXPECT_TRUE(settleRestore(f.program, &why)) << why.toStdString();
    EXPECT_EQ(treeOf(f.program), before) << show(treeOf(f.program));
}

// A restore killed after it set a folder aside, the rename on the disk in the folder of entries set
// aside but not yet out of the program folder (as a power cut between the two folders' syncs leaves
// it): the next start sets the folder aside again over the one already there and puts the backup's
// in place.
TEST(WholeRestore, AFolderSetAsideButStillInPlaceIsSetAsideAgainAtTheNextStart) {
    const QString entry = QStringLiteral("/DB");
    const auto steps = stepsOf([](Folders &f) { EXPECT_TRUE(restoreFolder(f.copy(), f.program).done); });
    size_t setAside = steps.size();
    for (size_t i = 0; i < steps.size(); ++i)
        if (steps[i].step == qx::FileStep::Rename && steps[i].path.endsWith(QStringLiteral("/.restore-aside") + entry)) setAside = i;
    ASSERT_LT(setAside, steps.size());
    Folders f;
    auto restored = treeOf(f.program);
    for (const auto &[k, v] : treeOf(f.copy())) restored[k] = v;
    ASSERT_TRUE(qx::testing::killedAtFileStep(setAside + 1, [&] { static_cast<void>(restoreFolder(f.copy(), f.program)); }));
    const QString aside = f.program + QStringLiteral("/.restore-aside") + entry;
    ASSERT_FALSE(QFileInfo::exists(f.program + entry));
    ASSERT_TRUE(QFileInfo(aside + QStringLiteral("/taxdb.db")).isFile());
    for (const auto &[k, v] : treeOf(aside, QDir::Files)) put(f.program + entry + QLatin1Char('/') + k, v);
    QString why;
    EXPECT_TRUE(settleRestore(f.program, &why)) << why.toStdString();
    EXPECT_EQ(treeOf(f.program), restored) << show(treeOf(f.program));
}

// The journal's removal, the step that ends a restore, refused by the disk as a step of the restore
// (not as a clean-up after it): the restore is undone, the folder as it was, and the cause said.
TEST(WholeRestore, AJournalWhoseRemovalTheDiskRefusesUndoesTheRestore) {
    Folders f;
    const auto before = treeOf(f.program);
    RestoreResult r;
    {
        const qx::testing::FileFault refused(qx::FileStep::Rename, EIO, QStringLiteral("/.restore-journal"), 1);
        r = restoreFolder(f.copy(), f.program);
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_FALSE(r.done);
    EXPECT_TRUE(r.kept);
    EXPECT_EQ(r.why, qx::causeText(qx::WriteCause::DeviceError));
    EXPECT_EQ(treeOf(f.program), before) << show(treeOf(f.program));
}

// Once its journal is gone the restore is made: the earlier entries set aside that the disk then
// refuses to remove do not undo it; they stay until the next start removes them.
TEST(WholeRestore, EntriesSetAsideThatTheDiskKeepsAfterTheJournalLeaveTheRestoreDone) {
    Folders f;
    auto restored = treeOf(f.program);
    for (const auto &[k, v] : treeOf(f.copy())) restored[k] = v;
    RestoreResult r;
    {
        const qx::testing::FileFault refused(qx::FileStep::Remove, EACCES, QStringLiteral("/.restore-aside/"));
        r = restoreFolder(f.copy(), f.program);
        EXPECT_GE(refused.hits(), 1);
    }
    EXPECT_TRUE(r.done) << r.why.toStdString();
    EXPECT_TRUE(QFileInfo::exists(f.program + QStringLiteral("/.restore-aside")));
    QString why;
    ASSERT_TRUE(settleRestore(f.program, &why)) << why.toStdString();
    EXPECT_EQ(treeOf(f.program), restored) << show(treeOf(f.program));
}

// A restore journal the medium spoiled (empty, cut short, or whole but naming no entries): the next
// start and a restore both refuse with the failure of the medium, and touch nothing of the folder,
// the journal kept for a start after the medium is mended.
TEST(WholeRestore, ASpoiledJournalIsSaidAsAFailureOfTheMediumAndTouchesNothing) {
    for (const QByteArray &spoiled : {QByteArray(), QByteArray(R"({"forward":true,"entr)"), QByteArray(R"({"forward":true})")}) {
        SCOPED_TRACE(spoiled.toStdString());
        Folders f;
        put(f.program + QStringLiteral("/.restore-journal"), spoiled);
        const auto before = treeOf(f.program);
        QString why;
        EXPECT_FALSE(settleRestore(f.program, &why));
        EXPECT_EQ(why, qx::causeText(qx::WriteCause::DeviceError));
        EXPECT_EQ(treeOf(f.program), before) << show(treeOf(f.program));
        const RestoreResult r = restoreFolder(f.copy(), f.program);
        EXPECT_FALSE(r.done);
        EXPECT_EQ(r.why, qx::causeText(qx::WriteCause::DeviceError));
        EXPECT_EQ(treeOf(f.program), before) << show(treeOf(f.program));
    }
}

// A restore journal is read whole up to 16 MiB: one byte more is none the restore wrote, refused as
// too large before a byte is read, the folder untouched; one as large as that is settled.
// bound held: main/src/shell/FileOps.cpp:readJournal
TEST(WholeRestore, AJournalPastItsBoundIsRefusedAsTooLarge) {
    const QByteArray journal = R"({"forward":false,"entries":[],"existed":[]})";
    for (const qint64 size : {16 * 1024 * 1024 + 1, 16 * 1024 * 1024}) {
        SCOPED_TRACE(size);
        Folders f;
        QByteArray padded = journal;
        padded.append(size - journal.size(), ' ');
        put(f.program + QStringLiteral("/.restore-journal"), padded);
        const auto before = treeOf(f.program);
        QString why;
        if (size > 16 * 1024 * 1024) {
            EXPECT_FALSE(settleRestore(f.program, &why));
            EXPECT_EQ(why, QStringLiteral("文件过大"));
            EXPECT_EQ(treeOf(f.program), before) << show(treeOf(f.program));
        } else {
            EXPECT_TRUE(settleRestore(f.program, &why)) << why.toStdString();
            EXPECT_FALSE(QFile::exists(f.program + QStringLiteral("/.restore-journal")));
        }
    }
}

// The earlier copy a backup replaces goes whole, whatever it holds: hidden files and folders, and
// a link to a folder elsewhere, which goes as a link (what it points at stays). Nothing is left
// beside the new copy for the next backup to stumble on. An exit backup, which keeps what the
// earlier copy holds under other names, keeps nothing of what such a link points at.
TEST(WholeBackup, AnEarlierCopyGoesWithItsHiddenEntriesAndItsLinksOnly) {
    Folders f;
    static QTemporaryDir elsewhere;
    put(elsewhere.filePath(QStringLiteral("kept.txt")), "not the backup's");
    put(f.copy() + QStringLiteral("/DB/.journal"), "hidden file");
    put(f.copy() + QStringLiteral("/.hidden/.inner/x"), "hidden folder");
    ASSERT_TRUE(QFile::link(elsewhere.path(), f.copy() + QStringLiteral("/linked")));
    ASSERT_TRUE(copyIntoWhole({f.program + QStringLiteral("/DB"), f.program + QStringLiteral("/OutFile")}, f.copy()));
    EXPECT_EQ(treeOf(f.copy()).count(QStringLiteral("linked/kept.txt")), 0u) << show(treeOf(f.copy()));
    EXPECT_EQ(treeOf(f.copy())[QStringLiteral(".hidden/.inner/x")], "hidden folder");
    EXPECT_EQ(treeOf(elsewhere.path()), (std::map<QString, QByteArray>{{QStringLiteral("kept.txt"), "not the backup's"}}));
    if (!QFileInfo(f.copy() + QStringLiteral("/linked")).isSymLink()) {
        ASSERT_TRUE(QFile::link(elsewhere.path(), f.copy() + QStringLiteral("/linked")));
    }
    put(f.copy() + QStringLiteral("/DB/.journal"), "hidden file");
    // A link to a file under a name the program folder does not hold stays as what it points at.
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("kept.txt")), f.copy() + QStringLiteral("/linked-file")));
    // A link to a folder in the program folder is not followed either.
    ASSERT_TRUE(QFile::link(elsewhere.path(), f.program + QStringLiteral("/OutFile/linked")));
    QString why;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(Cy_File(f.program, f.backup, &why)) << why.toStdString();
        const auto copied = treeOf(f.copy());
        EXPECT_EQ(copied.count(QStringLiteral("linked/kept.txt")) + copied.count(QStringLiteral("OutFile/linked/kept.txt")), 0u)
            << show(copied);
        EXPECT_FALSE(QFileInfo(f.copy() + QStringLiteral("/linked-file")).isSymLink());
        EXPECT_EQ(copied.count(QStringLiteral("linked-file")) ? copied.at(QStringLiteral("linked-file")) : QByteArray(), "not the backup's")
            << show(copied);
        EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("程序")});
        EXPECT_EQ(treeOf(elsewhere.path()), (std::map<QString, QByteArray>{{QStringLiteral("kept.txt"), "not the backup's"}}));
    }
    // The earlier copy itself a link to a folder elsewhere: the link goes, what it points at stays.
    static QTemporaryDir pointedAt;
    put(pointedAt.filePath(QStringLiteral("DB/taxdb.db")), "not the backup's either");
    ASSERT_TRUE(QDir(f.copy()).removeRecursively());
    ASSERT_TRUE(QFile::link(pointedAt.path(), f.copy()));
    ASSERT_TRUE(Cy_File(f.program, f.backup, &why)) << why.toStdString();
    EXPECT_FALSE(QFileInfo(f.copy()).isSymLink());
    EXPECT_EQ(treeOf(f.copy() + QStringLiteral("/DB"))[QStringLiteral("taxdb.db")], "main of today");
    EXPECT_EQ(treeOf(pointedAt.path()), (std::map<QString, QByteArray>{{QStringLiteral("DB"), "<folder>"},
                                                                       {QStringLiteral("DB/taxdb.db"), "not the backup's either"}}));
    EXPECT_EQ(QDir(f.backup).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("程序")});
}
