// Folders made and removed as a test's model of the disk sees them: a folder made is on the disk
// only once the folder above it is synced, a folder removed is gone only then; and the doubt about
// the disk a commit leaves is said once.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/WriteFailure.h"
#include "qx/testing/Faults.h"
#include "qx/testing/PowerCut.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <vector>

using namespace qx;
using qx::testing::PowerCut;

namespace {
bool isFolder(const QString &path) { return QFileInfo(path).isDir(); }

// While a test sets them, the system's mkdir of that one path makes the folder and then answers
// the error: a disk that did what was asked and said it failed, or another program that made the
// folder while the system refused this one's making of it. Every other mkdir is the system's.
std::atomic<int> gMadeButAnswered{0};
QByteArray gMadeButAnsweredPath;
}  // namespace

extern "C" int mkdir(const char *path, mode_t mode) {
    using Real = int (*)(const char *, mode_t);
    static const Real real = [] {
        void *found = ::dlsym(RTLD_NEXT, "mkdir");
        Real call = nullptr;
        std::memcpy(&call, &found, sizeof call);
        return call;
    }();
    const int made = real(path, mode);
    const int answer = gMadeButAnswered.load();
    if (made != 0 || answer == 0 || gMadeButAnsweredPath != path) return made;
    errno = answer;
    return -1;
}

// The folders made take the permissions the user's file-creation mask leaves, as any folder the
// user makes does: others he lets read his folders can read these too, and a group he lets write
// his folders can write these, and a mask of nothing lets everyone write them.
TEST(FolderSteps, FoldersMadeTakeWhatTheUsersMaskLeaves) {
    QTemporaryDir dir;
    for (const mode_t mask : {mode_t(022), mode_t(077), mode_t(002), mode_t(0)}) {
        SCOPED_TRACE(mask);
        const mode_t was = ::umask(mask);
        const QString outer = dir.filePath(QString::number(mask)), inner = outer + QStringLiteral("/inner");
        const bool made = makePath(inner);
        ::umask(was);
        ASSERT_TRUE(made);
        for (const QString &folder : {outer, inner}) {
            struct stat st {};
            ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
            EXPECT_EQ(st.st_mode & 0777, 0777 & ~mask) << folder.toStdString();
        }
    }
}

// A folder made is on the disk only once the folder above it is synced after it: one whose sync the
// disk refused, and that the system then would not let be taken away again, is still not there
// at a power cut, whatever the folder holds now.
TEST(FolderSteps, AFolderMadeButNeverSyncedIntoTheFolderAboveIsGoneAtAPowerCut) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    PowerCut cut({dir.path()});
    {
        // One hook answers both refusals: the folder's sync into its parent, and its removal.
        struct Unhook {
            ~Unhook() { setFileFaultHook({}); }
        } unhook;
        int refused = 0;
        setFileFaultHook([&](FileStep step, const QString &path) {
            const bool refuse = (step == FileStep::Sync && path == dir.path() + QLatin1Char('/')) ||
                                (step == FileStep::Remove && path == a);
            refused += refuse;
            return refuse ? (step == FileStep::Sync ? EIO : EACCES) : 0;
        });
        EXPECT_FALSE(makePath(a));
        EXPECT_EQ(refused, 2);
    }
    EXPECT_EQ(lastWriteCause(), WriteCause::DeviceError);
    ASSERT_TRUE(isFolder(a));
    cut.stop();
    cut.rebuild(cut.calls());
    EXPECT_FALSE(isFolder(a));
}

// An empty folder removed stays on the disk until the folder above it is synced; a folder that
// still holds something, or one there is no right to remove, is refused with the cause.
TEST(FolderSteps, AFolderRemovedIsToldToTheDiskAndARefusalNamesItsCause) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    ASSERT_TRUE(makePath(a));
    {
        PowerCut cut({dir.path()});
        ASSERT_TRUE(removeFolder(a));
        EXPECT_FALSE(isFolder(a));
        cut.stop();
        ASSERT_GE(cut.calls(), 1u);
        cut.rebuild(cut.calls());
        EXPECT_TRUE(isFolder(a)) << "a removal not synced into the folder above stays undone at a power cut";
    }
    // Not there: nothing to remove.
    ASSERT_TRUE(QDir(a).removeRecursively());
    setLastWriteCause(WriteCause::DiskFull);
    EXPECT_TRUE(removeFolder(a));

    ASSERT_TRUE(makePath(a));
    {
        const qx::testing::FileFault refused(FileStep::Remove, EACCES, QStringLiteral("/a"));
        EXPECT_FALSE(removeFolder(a));
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_TRUE(isFolder(a));
    EXPECT_EQ(lastWriteCause(), WriteCause::NoPermission);
    // An answer none of the causes describes is a failure of the medium.
    {
        const qx::testing::FileFault refused(FileStep::Remove, EPROTO, QStringLiteral("/a"));
        EXPECT_FALSE(removeFolder(a));
    }
    EXPECT_EQ(lastWriteCause(), WriteCause::DeviceError);
    ASSERT_TRUE(writeFileAtomic(a + QStringLiteral("/f"), "x"));
    setLastWriteCause(WriteCause::None);
    EXPECT_FALSE(removeFolder(a));
    EXPECT_TRUE(isFolder(a));
    EXPECT_EQ(lastWriteCause(), WriteCause::FolderInWay);  // the system's own answer: not empty
}

// Another program makes the folder (or puts a file) where makePath is about to make one, between
// its look and its making: a folder made so is taken as made; a file there is no folder, and the
// path is refused with a cause.
TEST(FolderSteps, WhatAnotherProgramPutsWhereAFolderIsBeingMadeIsTakenOrRefused) {
    struct Case {
        const char *name;
        bool folder;  // what the other program puts there: a folder, else a file
    } cases[] = {{"a folder", true}, {"a file", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("a/b"));
        struct Unhook {
            ~Unhook() { setFileFaultHook({}); }
        } unhook;
        // The hook is asked just before each folder is made: the other program's moment.
        bool put = false;
        setFileFaultHook([&](FileStep step, const QString &path) {
            if (step == FileStep::Write && path == a && !put) {
                put = true;
                if (c.folder) {
                    EXPECT_TRUE(QDir().mkdir(a));
                } else {
                    EXPECT_TRUE(writeFileAtomic(a, "other"));
                }
            }
            return 0;
        });
        setLastWriteCause(WriteCause::None);
        EXPECT_EQ(makePath(b), c.folder);
        EXPECT_EQ(isFolder(b), c.folder);
        if (!c.folder) {
            EXPECT_EQ(lastWriteCause(), WriteCause::FolderInWay);
            QByteArray held;
            EXPECT_TRUE(readFile(a, qx::bounds::StagedFile, held));
            EXPECT_EQ(held, "other");
        }
    }
}

// The system made the folder but answered a failure: only its answer that the folder is already
// there lets the folder found there be taken as made; any other failure refuses the path with
// its cause, tells the model of the disk of no folder made, and makes nothing below it.
TEST(FolderSteps, AFolderTheSystemMadeButAnsweredAFailureForIsTakenOnlyWhenItSaysItIsThere) {
    struct Case {
        const char *name;
        int answer;
        const char *error;  // the refusal's words; null: taken as made
        WriteCause cause;
    } cases[] = {{"already there", EEXIST, nullptr, WriteCause::None},
                 {"a failure of the disk", EIO, "磁盘读写错误", WriteCause::DeviceError},
                 {"a full disk", ENOSPC, "磁盘空间不足", WriteCause::DiskFull}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("a/b"));
        std::vector<std::pair<FileCall::Kind, QString>> told;
        setFileCallObserver([&told](const FileCall &call) { told.emplace_back(call.kind, call.path); });
        gMadeButAnsweredPath = QFile::encodeName(a);
        gMadeButAnswered = c.answer;
        setLastWriteCause(WriteCause::None);
        QString error = QStringLiteral("(untouched)");
        const bool made = makePath(b, &error);
        gMadeButAnswered = 0;
        setFileCallObserver({});
        EXPECT_EQ(made, c.error == nullptr);
        EXPECT_EQ(error, c.error ? QString::fromUtf8(c.error) : QStringLiteral("(untouched)"));
        EXPECT_EQ(lastWriteCause(), c.cause);
        EXPECT_TRUE(isFolder(a));  // the system's own making is never undone by the program
        EXPECT_EQ(isFolder(b), c.error == nullptr);
        std::vector<std::pair<FileCall::Kind, QString>> expected;
        if (!c.error) expected = {{FileCall::MakeFolder, b}, {FileCall::FolderSync, a}};
        EXPECT_EQ(told, expected);
    }
}

// A commit made whose folder's sync the disk refused leaves a doubt, said once: one noted without
// a cause is a failure of the medium, never no doubt at all.
TEST(FolderSteps, ADoubtAboutTheDiskIsTakenOnceAndNeverLostForWantOfACause) {
    for (const auto &[noted, taken] : {std::pair{WriteCause::None, WriteCause::DeviceError},
                                       std::pair{WriteCause::DiskFull, WriteCause::DiskFull}}) {
        noteDiskDoubt(noted);
        EXPECT_EQ(takeDiskDoubt(), taken);
        EXPECT_EQ(takeDiskDoubt(), WriteCause::None);
    }
}

// A doubt is the thread's that noted it: a commit made on a worker (a save in the background)
// is said by that worker's action, never by an action of the main thread, nor the other way round.
TEST(FolderSteps, ADoubtAboutTheDiskIsTakenOnlyByTheThreadThatNotedIt) {
    (void)takeDiskDoubt();
    WriteCause takenThere = WriteCause::None, takenThereAgain = WriteCause::None;
    std::thread([&] {
        noteDiskDoubt(WriteCause::DiskFull);
        takenThere = takeDiskDoubt();
        noteDiskDoubt(WriteCause::ReadOnly);
    }).join();
    EXPECT_EQ(takenThere, WriteCause::DiskFull);
    EXPECT_EQ(takeDiskDoubt(), WriteCause::None);  // the worker's second doubt stays the worker's
    noteDiskDoubt(WriteCause::NoFile);
    std::thread([&] { takenThereAgain = takeDiskDoubt(); }).join();
    EXPECT_EQ(takenThereAgain, WriteCause::None);
    EXPECT_EQ(takeDiskDoubt(), WriteCause::NoFile);
}

// Each removal the system made is told to the model of the disk as what it removed: a file as a
// file (by a save's removal and by a clean-up's alike), a folder as a folder under its clean
// name. A removal the system refused is told as nothing.
TEST(FolderSteps, EachRemovalIsToldAsWhatItRemovedAndARefusedOneAsNothing) {
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved")), cleaned = dir.filePath(QStringLiteral("cleaned"));
    const QString folder = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(writeFileAtomic(saved, "x"));
    ASSERT_TRUE(writeFileAtomic(cleaned, "x"));
    ASSERT_TRUE(makePath(folder));
    std::vector<std::pair<FileCall::Kind, QString>> told;
    setFileCallObserver([&told](const FileCall &call) { told.emplace_back(call.kind, call.path); });
    {
        const qx::testing::FileFault refused(FileStep::Remove, EACCES);
        EXPECT_FALSE(discardFile(cleaned));
        EXPECT_FALSE(removeFolder(folder));
        EXPECT_EQ(refused.hits(), 2);
    }
    {
        const qx::testing::FileFault refused(FileStep::Rename, EACCES);
        EXPECT_FALSE(removeFile(saved));
    }
    EXPECT_TRUE(told.empty());
    EXPECT_TRUE(removeFile(saved));
    // A clean-up's removal leaves the cause of the failure it cleans up after.
    setLastWriteCause(WriteCause::DiskFull);
    EXPECT_TRUE(discardFile(cleaned));
    EXPECT_EQ(lastWriteCause(), WriteCause::DiskFull);
    EXPECT_TRUE(removeFolder(dir.filePath(QStringLiteral("f/../f/"))));
    setFileCallObserver({});
    const std::vector<std::pair<FileCall::Kind, QString>> expected{
        {FileCall::Remove, saved}, {FileCall::Remove, cleaned}, {FileCall::RemoveFolder, folder}};
    EXPECT_EQ(told, expected);
    EXPECT_FALSE(QFileInfo::exists(saved) || QFileInfo::exists(cleaned) || QFileInfo::exists(folder));
    setLastWriteCause(WriteCause::None);
}

// Each folder a path needs is made and told in its own name, outermost first, and synced into the
// folder above it: after a power cut the whole path is there.
TEST(FolderSteps, EachFolderOfANestedPathIsToldInItsOwnNameAndOutlastsAPowerCut) {
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = a + QStringLiteral("/b"), c = b + QStringLiteral("/c");
    std::vector<std::pair<FileCall::Kind, QString>> told;
    setFileCallObserver([&told](const FileCall &call) {
        if (call.kind == FileCall::MakeFolder) told.emplace_back(call.kind, call.path);
    });
    const bool made = makePath(c);
    setFileCallObserver({});
    ASSERT_TRUE(made);
    const std::vector<std::pair<FileCall::Kind, QString>> expected{
        {FileCall::MakeFolder, a}, {FileCall::MakeFolder, b}, {FileCall::MakeFolder, c}};
    EXPECT_EQ(told, expected);

    QTemporaryDir other;
    const QString deep = other.filePath(QStringLiteral("x/y/z"));
    PowerCut cut({other.path()});
    ASSERT_TRUE(makePath(deep));
    cut.stop();
    cut.rebuild(cut.calls());
    EXPECT_TRUE(isFolder(deep)) << "a folder of the path was not on the disk at a power cut";
}
