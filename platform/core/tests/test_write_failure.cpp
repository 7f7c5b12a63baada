// Why a write failed, in the operator's words; the one writer that leaves the previous file when
// any write fails, and the unpacking that stops on a member the disk cannot hold.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/WriteFailure.h"
#include "qx/Zip.h"
#include "qx/testing/Faults.h"
#include "qx/testing/SystemSyncs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <limits>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <sys/resource.h>
#include <unistd.h>

using namespace qx;

namespace {
QByteArray bytesOf(const QString &path) {
    QByteArray b;
    return readFile(path, qx::bounds::StagedFile, b) ? b : QByteArray("<none>");
}
}  // namespace

TEST(WriteFailure, SystemAndDatabaseFailuresReadAsTheirCause) {
    const std::pair<int, const char *> errnos[] = {
        {ENOSPC, "磁盘空间不足"}, {EDQUOT, "磁盘空间不足"},           {EACCES, "没有写入权限"},
        {EPERM, "没有写入权限"},  {EROFS, "介质只读，不能写入"},      {EBUSY, "文件被其他程序占用"},
        {EIO, "磁盘读写错误"},    {ENOENT, "文件夹不存在"},           {EINVAL, ""}};
    for (const auto &[error, text] : errnos)
        EXPECT_EQ(causeText(causeOfErrno(error)), QString::fromUtf8(text)) << error;

    // The database's codes: full (13), read-only (8), busy (5), locked (6), a refused open (14),
    // and an I/O failure (10, extended 778 for a write) named by the system's error behind it.
    const std::tuple<int, int, const char *> codes[] = {
        {13, 0, "磁盘空间不足"},       {8, 0, "介质只读，不能写入"}, {8, EACCES, "没有写入权限"},
        {5, 0, "文件被其他程序占用"}, {6, 0, "文件被其他程序占用"}, {14, EACCES, "没有写入权限"},
        {778, ENOSPC, "磁盘空间不足"}, {10, 0, "磁盘读写错误"},      {19, 0, ""},  // a constraint: no cause
        {1, 0, ""}};
    for (const auto &[code, error, text] : codes)
        EXPECT_EQ(causeText(causeOfSqlite(code, error)), QString::fromUtf8(text)) << code;

    // The file class's own errors when no system error says more.
    EXPECT_EQ(causeOfFileError(QFileDevice::ResourceError), WriteCause::DiskFull);
    EXPECT_EQ(causeOfFileError(QFileDevice::NoError, ENOSPC), WriteCause::None);

    EXPECT_EQ(withCause(QStringLiteral("保存失败"), WriteCause::DiskFull), QStringLiteral("保存失败\n原因：磁盘空间不足"));
    EXPECT_EQ(withCause(QStringLiteral("保存失败"), WriteCause::None), QStringLiteral("保存失败"));
}

TEST(WriteFailure, AWriteThatFailsLeavesThePreviousFileAndNamesItsCause) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dat"));
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    QString error;
    {
        qx::testing::FileFault full(FileStep::Write, ENOSPC);
        EXPECT_FALSE(writeFileAtomic(path, QByteArray(1085, 'n'), &error));
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(error, QStringLiteral("磁盘空间不足"));
    EXPECT_EQ(lastWriteCause(), WriteCause::DiskFull);
    EXPECT_EQ(bytesOf(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.dat")});

    // A real failure: the folder is gone.
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("gone/b.dat")), "x", &error));
    EXPECT_EQ(error, QStringLiteral("文件夹不存在"));

    // A rename the system refuses.
    ASSERT_TRUE(writeFileAtomic(dir.filePath(QStringLiteral("new.dat")), "new"));
    {
        qx::testing::FileFault busy(FileStep::Rename, EBUSY);
        EXPECT_FALSE(renameFile(dir.filePath(QStringLiteral("new.dat")), path, &error));
    }
    EXPECT_EQ(error, QStringLiteral("文件被其他程序占用"));
    EXPECT_EQ(bytesOf(path), "old");
    EXPECT_TRUE(renameFile(dir.filePath(QStringLiteral("new.dat")), path, &error));
    EXPECT_EQ(bytesOf(path), "new");
    EXPECT_EQ(lastWriteCause(), WriteCause::None);
}

// Folders are made one by one below the nearest one there: the first the system refuses names the
// cause, and a file where a folder belongs is no folder.
TEST(WriteFailure, AFolderThatCannotBeMadeNamesItsCause) {
    QTemporaryDir dir;
    const QString deep = dir.filePath(QStringLiteral("a/b/c"));
    {
        qx::testing::FileFault readOnly(FileStep::Write, EROFS, QStringLiteral("/a/b"));
        EXPECT_FALSE(makePath(deep));
        EXPECT_EQ(readOnly.hits(), 1);
    }
    EXPECT_EQ(lastWriteCause(), WriteCause::ReadOnly);
    // The folders it made on the way are taken away again.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
    // A folder made whose entry the disk refuses to sync into the folder above it fails the same way,
    // with the sync's own cause.
    for (const auto &[refusal, cause] : {std::pair{EIO, WriteCause::DeviceError}, std::pair{ENOSPC, WriteCause::DiskFull}}) {
        {
            qx::testing::FileFault failing(FileStep::Sync, refusal, dir.filePath(QStringLiteral("a/")));
            EXPECT_FALSE(makePath(deep));
            EXPECT_EQ(failing.hits(), 1);
        }
        EXPECT_EQ(lastWriteCause(), cause);
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
    }
    // An answer of the system none of the causes describes fails the making as the medium's fault,
    // never as a folder made.
    {
        qx::testing::FileFault odd(FileStep::Write, EPROTO, QStringLiteral("/a/b"));
        setLastWriteCause(WriteCause::None);
        QString error;
        EXPECT_FALSE(makePath(deep, &error));
        EXPECT_EQ(odd.hits(), 1);
        EXPECT_EQ(error, causeText(WriteCause::DeviceError));
    }
    EXPECT_EQ(lastWriteCause(), WriteCause::DeviceError);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));
    // A caller that wants no words is refused all the same, with the cause kept for it.
    {
        qx::testing::FileFault full(FileStep::Write, ENOSPC, QStringLiteral("/a/b"));
        setLastWriteCause(WriteCause::None);
        EXPECT_FALSE(makePath(deep, nullptr));
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(lastWriteCause(), WriteCause::DiskFull);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("a"))));

    EXPECT_TRUE(makePath(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    {
        qx::testing::FileFault full(FileStep::Write, ENOSPC);
        EXPECT_TRUE(makePath(deep));  // there already: nothing is written
        EXPECT_EQ(full.hits(), 0);
    }

    ASSERT_TRUE(writeFileAtomic(dir.filePath(QStringLiteral("f")), "x"));
    setLastWriteCause(WriteCause::None);
    EXPECT_FALSE(makePath(dir.filePath(QStringLiteral("f/g"))));
    EXPECT_EQ(lastWriteCause(), WriteCause::NoFolder);
    // A link to nothing stands where the folder belongs: the system will not make the folder
    // there, and what is to be saved into it is not said to have a folder.
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("nowhere"))).constData(),
                        QFile::encodeName(link).constData()),
              0);
    setLastWriteCause(WriteCause::None);
    EXPECT_FALSE(makePath(link));
    EXPECT_NE(lastWriteCause(), WriteCause::None);
    EXPECT_FALSE(QFileInfo(link).isDir());
}

// A file written whole that the disk fails to hold at its sync, or that is gone before it: the
// sync fails with the cause, as a failed write does, and never without one.
TEST(WriteFailure, ASyncThatFailsNamesItsCause) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(writeFileAtomic(file, "x"));
    for (const auto &[error, cause] : {std::pair{ENOSPC, WriteCause::DiskFull}, std::pair{EROFS, WriteCause::ReadOnly},
                                       std::pair{EIO, WriteCause::DeviceError},
                                       // One the causes do not describe is a failure of the medium.
                                       std::pair{EBADMSG, WriteCause::DeviceError}}) {
        setLastWriteCause(WriteCause::None);
        qx::testing::FileFault failing(FileStep::Sync, error);
        EXPECT_FALSE(syncFile(file));
        EXPECT_EQ(failing.hits(), 1);
        EXPECT_EQ(lastWriteCause(), cause);
    }
    EXPECT_TRUE(syncFile(file));
    setLastWriteCause(WriteCause::None);
    EXPECT_FALSE(syncFile(dir.filePath(QStringLiteral("gone"))));
    EXPECT_EQ(lastWriteCause(), WriteCause::NoFolder);
}

// A rename is on the disk only once its folder is synced: a folder's sync that fails fails it with
// its cause, as does a folder that is gone.
TEST(WriteFailure, AFolderSyncThatFailsFailsTheStepThatNeededIt) {
    QTemporaryDir dir;
    ASSERT_TRUE(makePath(dir.filePath(QStringLiteral("other"))));
    const QString from = dir.filePath(QStringLiteral("from")), to = dir.filePath(QStringLiteral("to"));
    const QString elsewhere = dir.filePath(QStringLiteral("other/to"));
    const struct {
        const char *name;
        QString failingFolder;
        int occurrence;  // of the syncs whose folder's path begins so
        std::function<bool(QString *)> step;
    } steps[] = {
        {"rename", dir.path(), 0, [&](QString *error) { return renameFile(from, to, error); }},
        // A rename from one folder to another changes both.
        {"rename to another folder, its own", dir.filePath(QStringLiteral("other")), 0,
         [&](QString *error) { return renameFile(from, elsewhere, error); }},
        {"rename to another folder, the one left", dir.path(), 1, [&](QString *error) { return renameFile(from, elsewhere, error); }},
    };
    for (const auto &[name, failingFolder, occurrence, step] : steps) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeFileAtomic(from, "x"));
        setLastWriteCause(WriteCause::None);
        qx::testing::FileFault failing(FileStep::Sync, EIO, failingFolder + QLatin1Char('/'), -1, occurrence);
        QString error;
        EXPECT_FALSE(step(&error));
        EXPECT_EQ(failing.hits(), 1);
        EXPECT_EQ(lastWriteCause(), WriteCause::DeviceError);
        EXPECT_EQ(error, QStringLiteral("磁盘读写错误"));
    }
    setLastWriteCause(WriteCause::None);
    const FolderSynced gone = syncFolderOf(dir.filePath(QStringLiteral("gone/f")));
    EXPECT_FALSE(gone);
    EXPECT_EQ(gone.cause(), WriteCause::NoFolder);
    EXPECT_EQ(lastWriteCause(), WriteCause::NoFolder);
    // A sync that succeeds names no cause.
    const FolderSynced synced = syncFolderOf(from);
    EXPECT_TRUE(synced);
    EXPECT_EQ(synced.cause(), WriteCause::None);
}

// A file written whole has landed once it took its place: a sync of its folder the disk refuses
// afterwards cannot take it back. The write answers landed, with no cause left behind, and the
// refusal waits as a doubt about the disk, with its cause, for what the operator is told next;
// the whole write and the writer streamed into alike. A write refused before the file took its
// place answers not landed, leaves the earlier file and notes no doubt.
TEST(WriteFailure, AFileThatTookItsPlaceBeforeItsFolderSyncWasRefusedHasLandedWithTheDoubt) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    (void)takeDiskDoubt();
    const struct {
        const char *name;
        std::function<bool(const QByteArray &, QString *)> write;
    } writers[] = {
        {"whole", [&](const QByteArray &bytes, QString *error) { return writeFileAtomic(file, bytes, error); }},
        {"streamed",
         [&](const QByteArray &bytes, QString *error) {
             FileWriter w(file);
             return w.open(error) && w.write(bytes) && w.commit(error);
         }},
    };
    for (const auto &[name, write] : writers) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(writeFileAtomic(file, "old"));
        for (const auto &[error, cause] : {std::pair{ENOSPC, WriteCause::DiskFull}, std::pair{EIO, WriteCause::DeviceError}}) {
            setLastWriteCause(WriteCause::DiskFull);
            QString said;
            {
                qx::testing::FileFault refused(FileStep::Sync, error, dir.path() + QLatin1Char('/'));
                EXPECT_TRUE(write("new", &said));
                EXPECT_EQ(refused.hits(), 1);
            }
            EXPECT_TRUE(said.isEmpty()) << said.toStdString();
            EXPECT_EQ(lastWriteCause(), WriteCause::None);
            EXPECT_EQ(takeDiskDoubt(), cause);
            QByteArray bytes;
            ASSERT_TRUE(readFile(file, bounds::StagedFile, bytes));
            EXPECT_EQ(bytes, "new");
            ASSERT_TRUE(writeFileAtomic(file, "old"));
        }
        // Refused before it took its place: not landed, the earlier file kept, no doubt.
        QString said;
        {
            qx::testing::FileFault refused(FileStep::Write, ENOSPC, file);
            EXPECT_FALSE(write("new", &said));
        }
        EXPECT_EQ(said, QStringLiteral("磁盘空间不足"));
        EXPECT_EQ(takeDiskDoubt(), WriteCause::None);
        QByteArray bytes;
        ASSERT_TRUE(readFile(file, bounds::StagedFile, bytes));
        EXPECT_EQ(bytes, "old");
    }
}

// A read or a removal the system refuses names its cause as a failed write does; a file that is
// there and may not be read names a cause of its own. A removal of a file that is not there is
// no failure.
TEST(WriteFailure, AReadOrARemovalThatFailsNamesItsCause) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(writeFileAtomic(file, "x"));
    const std::tuple<FileStep, int, const char *> cases[] = {
        {FileStep::Read, EACCES, "没有读取权限"},   {FileStep::Read, EPERM, "没有读取权限"},
        {FileStep::Read, ENOENT, "文件不存在"},     {FileStep::Read, EIO, "磁盘读写错误"},
        {FileStep::Read, EBADMSG, "磁盘读写错误"},  // one the causes do not describe
        {FileStep::Read, EBUSY, "文件被其他程序占用"},  // one a cause of a write describes too
        {FileStep::Rename, EACCES, "没有写入权限"}, {FileStep::Rename, EROFS, "介质只读，不能写入"},
        {FileStep::Remove, EACCES, "没有写入权限"},  // a removal of a clean-up
    };
    for (const auto &[step, error, cause] : cases) {
        setLastWriteCause(WriteCause::None);
        qx::testing::FileFault failing(step, error);
        QByteArray read;
        QString why;
        EXPECT_FALSE(step == FileStep::Read ? readFile(file, qx::bounds::StagedFile, read, &why) : step == FileStep::Remove ? discardFile(file) : removeFile(file))
            << error;
        EXPECT_EQ(failing.hits(), 1);
        EXPECT_EQ(causeText(lastWriteCause()), QString::fromUtf8(cause)) << error;
        if (step == FileStep::Read) {
            EXPECT_EQ(why, QString::fromUtf8(cause));
        }
    }
    EXPECT_TRUE(QFileInfo::exists(file));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder"))));
    EXPECT_FALSE(removeFile(dir.filePath(QStringLiteral("folder"))));
    EXPECT_EQ(lastWriteCause(), WriteCause::FolderInWay);
    // A write to where the folder stands names the same cause.
    setLastWriteCause(WriteCause::None);
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("folder")), "x"));
    EXPECT_EQ(lastWriteCause(), WriteCause::FolderInWay);
    EXPECT_TRUE(removeFile(file));
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(removeFile(file));
    setLastWriteCause(WriteCause::None);
}

// A file larger than the pieces readFile reads comes back byte for byte; a read the disk refuses
// after the first piece fails the whole read with the disk's cause and hands back none of the
// file, nor does a needed file come back cut.
TEST(WriteFailure, AFileLargerThanAPieceIsReadWholeAndAReadFailedMidwayIsSaid) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("big.cll"));
    QByteArray big(int(2.5 * 1024 * 1024) + 17, Qt::Uninitialized);
    for (int i = 0; i < big.size(); ++i) big[i] = char((i * 7 + i / 4093) & 0xff);
    ASSERT_TRUE(writeFileAtomic(file, big));
    QByteArray read("earlier");
    QString why;
    {
        // The opening is the first read step of the file, the first piece the second: the third
        // is a piece in the middle of the file.
        setLastWriteCause(WriteCause::None);
        const qx::testing::FileFault midway(FileStep::Read, EIO, QStringLiteral("big.cll"), 1, 2);
        EXPECT_FALSE(readFile(file, qx::bounds::StagedFile, read, &why));
        EXPECT_EQ(midway.hits(), 1);
    }
    EXPECT_EQ(why, QStringLiteral("磁盘读写错误"));
    EXPECT_EQ(read, QByteArray("earlier"));
    {
        const qx::testing::FileFault midway(FileStep::Read, EIO, QStringLiteral("big.cll"), 1, 2);
        try {
            const QByteArray cut = readNeededFile(file, qx::bounds::StagedFile);
            ADD_FAILURE() << "read " << cut.size() << " bytes";
        } catch (const ReadError &e) {
            EXPECT_EQ(e.cause(), WriteCause::DeviceError);
        }
        EXPECT_EQ(midway.hits(), 1);
    }
    ASSERT_TRUE(readFile(file, qx::bounds::StagedFile, read, &why)) << why.toStdString();
    EXPECT_TRUE(read == big);
    setLastWriteCause(WriteCause::None);
}

// A file a form or a service needs is the bytes it holds, or a failure naming the file and why:
// not there, a folder in its place, larger than its kind may be (its bound itself is no failure),
// a read the system refused. Its cause is also left for callers that ask for it.
TEST(WriteFailure, ANeededFileThatCannotBeHadRaisesWithItsCause) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("map.xml"));
    ASSERT_TRUE(writeFileAtomic(file, "1234"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("folder.xml"))));
    EXPECT_EQ(readNeededFile(file, 4), QByteArray("1234"));
    struct Case {
        QString path;
        qint64 max;
        int injected;
        const char *cause;
    } cases[] = {
        {dir.filePath(QStringLiteral("gone.xml")), 64, 0, "文件不存在"},
        {QString(), 64, 0, "文件不存在"},
        {dir.filePath(QStringLiteral("folder.xml")), 64, 0, "同名文件夹占用了文件的位置"},
        {file, 3, 0, "文件过大"},
        {file, 64, EACCES, "没有读取权限"},
        {file, 64, EIO, "磁盘读写错误"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path.toStdString() + " " + std::to_string(c.max) + " " + std::to_string(c.injected));
        setLastWriteCause(WriteCause::None);
        std::optional<qx::testing::FileFault> fault;
        if (c.injected) fault.emplace(FileStep::Read, c.injected);
        try {
            (void)readNeededFile(c.path, c.max);
            ADD_FAILURE() << "read";
        } catch (const ReadError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("文件【%1】不能读取！\n原因：").arg(QFileInfo(c.path).fileName()) +
                                    QString::fromUtf8(c.cause));
            EXPECT_EQ(e.path(), c.path);
        }
        EXPECT_EQ(causeText(lastWriteCause()), QString::fromUtf8(c.cause));
        if (fault) {
            EXPECT_EQ(fault->hits(), 1);
        }
    }
    try {
        (void)readNeededFile(dir.filePath(QStringLiteral("gone.xml")), 64, QStringLiteral("加载甲错误"));
        ADD_FAILURE() << "read";
    } catch (const ReadError &e) {
        EXPECT_EQ(e.text(), QStringLiteral("加载甲错误\n原因：文件不存在"));
    }
    // A file read a piece at a time: the opening is the read step the hook reaches.
    {
        qx::testing::FileFault refused(FileStep::Read, EACCES);
        FileReader reader(file);
        EXPECT_FALSE(reader.open());
        EXPECT_EQ(lastWriteCause(), WriteCause::NoReadPermission);
    }
    FileReader reader(file);
    ASSERT_TRUE(reader.open());
    char piece[3];
    EXPECT_EQ(reader.read(piece, 3), 3);
    EXPECT_EQ(reader.read(piece, 3), 1);
    EXPECT_EQ(reader.read(piece, 3), 0);
    setLastWriteCause(WriteCause::None);
}

// A whole read takes no byte past its bound: a file whose size is past it is refused on that size,
// before anything but its opening (the fault hook counts the file layer's read steps: the opening
// and each piece); one at its bound is read whole; a bound below 0 admits no byte.
TEST(WriteFailure, AWholeReadIsRefusedPastItsBoundBeforeItIsRead) {
    QTemporaryDir dir;
    const qint64 mib = 1024 * 1024;
    struct Case {
        const char *name;
        qint64 size;
        qint64 bound;
        bool read;
    } cases[] = {
        {"at.bin", 4096, 4096, true},
        {"past.bin", 4097, 4096, false},
        {"empty.bin", 0, 0, true},
        {"one.bin", 1, -1, false},
        // A bound below nothing is held at nothing: an empty file fits it.
        {"empty-under.bin", 0, -1, true},
        {"big.bin", 3 * mib + 5, mib, false},
        {"pieces.bin", 2 * mib + 3, 2 * mib + 3, true},
        // The largest bound admits the file: the byte read past it is counted without overflow.
        {"largest.bin", 70, std::numeric_limits<qint64>::max(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        QByteArray bytes(c.size, Qt::Uninitialized);
        for (qint64 i = 0; i < c.size; ++i) bytes[i] = char(i * 13 + i / 251);
        ASSERT_TRUE(writeFileAtomic(file, bytes));
        // The size check before a library reads the path answers as the whole read does.
        setLastWriteCause(WriteCause::None);
        EXPECT_EQ(fitsBound(file, c.bound), c.read);
        EXPECT_EQ(lastWriteCause(), c.read ? WriteCause::None : WriteCause::TooLarge);
        setLastWriteCause(WriteCause::None);
        const qx::testing::FileFault steps(FileStep::Read, 0, QString::fromLatin1(c.name));  // counts, fails none
        QByteArray data("earlier");
        QString why;
        EXPECT_EQ(readFile(file, c.bound, data, &why), c.read);
        if (c.read) {
            EXPECT_TRUE(data == bytes);
            continue;
        }
        EXPECT_EQ(why, QStringLiteral("文件过大"));
        EXPECT_EQ(lastWriteCause(), WriteCause::TooLarge);
        EXPECT_EQ(data, QByteArray("earlier"));
        EXPECT_EQ(steps.hits(), 1) << "read past the opening";
        try {
            (void)readNeededFile(file, c.bound);
            ADD_FAILURE() << "read";
        } catch (const ReadError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("文件【%1】不能读取！\n原因：文件过大").arg(QString::fromLatin1(c.name)));
        }
        EXPECT_EQ(steps.hits(), 2);
    }
    EXPECT_FALSE(fitsBound(dir.filePath(QStringLiteral("none.bin")), mib));
    EXPECT_EQ(lastWriteCause(), WriteCause::NoFile);
    setLastWriteCause(WriteCause::None);
}

// A file whose size says nothing (a system file, a device) is bounded as it is read: the read
// stops one byte past the bound, in the first piece, and refuses it; under a bound it holds, it
// is read whole.
TEST(WriteFailure, AWholeReadOfAFileWhoseSizeSaysNothingStopsAtItsBound) {
    const QString maps = QStringLiteral("/proc/self/maps");
    ASSERT_EQ(QFileInfo(maps).size(), 0) << "the system gives this file a size";
    {
        const qx::testing::FileFault steps(FileStep::Read, 0, maps);  // counts, fails none
        QByteArray data;
        EXPECT_FALSE(readFile(maps, 64, data));
        EXPECT_EQ(lastWriteCause(), WriteCause::TooLarge);
        EXPECT_TRUE(data.isEmpty());
        EXPECT_EQ(steps.hits(), 2) << "the opening and one piece of 65 bytes";
    }
    QByteArray data;
    ASSERT_TRUE(readFile(maps, 16 * 1024 * 1024, data));
    EXPECT_GT(data.size(), 64);
    EXPECT_TRUE(data.contains("[stack]"));
    setLastWriteCause(WriteCause::None);
}

// A real short write: the process may not make files beyond 4 KiB, so the system refuses the rest
// of a larger file as a full disk refuses it (a save file's commit alone answers true here and
// leaves the cut file). The earlier file stays, and the cause is named.
TEST(WriteFailure, AFileTheSystemCannotTakeWholeLeavesThePreviousFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dat"));
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    struct rlimit small = before;
    small.rlim_cur = 4096;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // A size the file class takes into its buffer whole, and one it writes through at once.
    bool written[2] = {true, true};
    QString errors[2];
    const int sizes[2] = {12288, 204800};
    for (int i = 0; i < 2; ++i) written[i] = writeFileAtomic(path, QByteArray(sizes[i], 'n'), &errors[i]);
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    for (int i = 0; i < 2; ++i) {
        EXPECT_FALSE(written[i]) << sizes[i];
        EXPECT_EQ(errors[i], QStringLiteral("磁盘空间不足")) << sizes[i];
    }
    EXPECT_EQ(bytesOf(path), "old");
}

// Every write answered in full, yet the disk holds less of the file than was written (what a full
// disk can leave of bytes the system had taken): the length on the disk against the bytes written
// fails the commit with a full disk, and the earlier file stays.
TEST(WriteFailure, AFileTheDiskHoldsShorterThanWrittenIsNotCommitted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dat"));
    ASSERT_TRUE(writeFileAtomic(path, "old"));
    const struct {
        const char *what;
        int written, held;
    } cases[] = {{"nothing held", 1085, 0}, {"one byte short", 1085, 1084}, {"a large file cut", 204800, 65536}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        FileWriter w(path);
        ASSERT_TRUE(w.open());
        ASSERT_TRUE(w.write(QByteArray(c.written, 'n')));
        auto *file = qobject_cast<QFileDevice *>(&w.device());
        ASSERT_NE(file, nullptr);
        ASSERT_TRUE(file->flush());
        ASSERT_EQ(::ftruncate(file->handle(), c.held), 0);
        setLastWriteCause(WriteCause::None);
        QString error;
        EXPECT_FALSE(w.commit(&error));
        EXPECT_EQ(error, QStringLiteral("磁盘空间不足"));
        EXPECT_EQ(lastWriteCause(), WriteCause::DiskFull);
        EXPECT_EQ(bytesOf(path), "old");
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.dat")});
}

TEST(WriteFailure, AnUnpackingTheDiskCannotHoldFailsWithItsCauseAndLeavesNoCutMember) {
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("list.xml"));
    ASSERT_TRUE(writeFileAtomic(source, QByteArray("<?xml version=\"1.0\"?><list/>")));
    const QString zipPath = dir.filePath(QStringLiteral("p.zip"));
    ASSERT_TRUE(zip::writeFiles({source}, zipPath));
    const QString dest = dir.filePath(QStringLiteral("out"));
    QString why;
    {
        qx::testing::FileFault full(FileStep::Write, ENOSPC, QStringLiteral("/out/"));
        EXPECT_FALSE(zip::extractFile(zipPath, dest, zip::Limits{}, &why));
    }
    EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
    EXPECT_TRUE(QDir(dest).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// The folders an unpacking makes (its own, and those its members name) are made as every folder of
// a save: one the disk refuses fails the unpacking with its cause in the operator's words.
TEST(WriteFailure, AnUnpackingWhoseFolderTheDiskRefusesFailsWithItsCause) {
    QTemporaryDir dir;
    // A folder of its own, and one only a member's name holds.
    const std::vector<zip::Entry> entries{{QStringLiteral("sub"), {}, true}, {QStringLiteral("dir/f.txt"), "x", false}};
    const QString zipPath = dir.filePath(QStringLiteral("p.zip"));
    ASSERT_TRUE(writeFileAtomic(zipPath, zip::make(entries)));
    const QString dest = dir.filePath(QStringLiteral("out"));
    for (const char *refused : {"/out", "/out/sub", "/out/dir"}) {
        for (const bool fromFile : {false, true}) {
            SCOPED_TRACE(std::string(refused) + (fromFile ? " from the file" : " from memory"));
            QString why;
            bool unpacked = true;
            {
                qx::testing::FileFault full(FileStep::Write, ENOSPC, QString::fromLatin1(refused));
                unpacked = fromFile ? zip::extractFile(zipPath, dest, zip::Limits{}, &why) : zip::extract(entries, dest, &why);
                EXPECT_GT(full.hits(), 0);
            }
            EXPECT_FALSE(unpacked);
            EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
            EXPECT_FALSE(QFileInfo::exists(dest + QString::fromLatin1(refused).mid(4)));
            EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/dir/f.txt")));
            ASSERT_TRUE(QDir(dest).removeRecursively());
        }
    }
    // An archive of no members makes its folder all the same, or says why it cannot.
    const QString emptyZip = dir.filePath(QStringLiteral("e.zip"));
    // An archive's end record alone.
    ASSERT_TRUE(writeFileAtomic(emptyZip, QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')));
    for (const bool fromFile : {false, true}) {
        SCOPED_TRACE(fromFile ? "no members, from the file" : "no members, from memory");
        const auto unpack = [&](QString *why) {
            return fromFile ? zip::extractFile(emptyZip, dest, zip::Limits{}, why) : zip::extract({}, dest, why);
        };
        QString why;
        {
            qx::testing::FileFault full(FileStep::Write, ENOSPC, QStringLiteral("/out"));
            EXPECT_FALSE(unpack(&why));
            EXPECT_EQ(full.hits(), 1);
        }
        EXPECT_EQ(why, QStringLiteral("磁盘空间不足"));
        EXPECT_FALSE(QFileInfo::exists(dest));
        // A caller that wants no words is refused the same way.
        {
            qx::testing::FileFault full(FileStep::Write, ENOSPC, QStringLiteral("/out"));
            setLastWriteCause(WriteCause::None);
            EXPECT_FALSE(unpack(nullptr));
            EXPECT_EQ(full.hits(), 1);
        }
        EXPECT_EQ(lastWriteCause(), WriteCause::DiskFull);
        EXPECT_FALSE(QFileInfo::exists(dest));
        EXPECT_TRUE(unpack(&why)) << why.toStdString();
        EXPECT_TRUE(QFileInfo(dest).isDir());
        ASSERT_TRUE(QDir(dest).removeRecursively());
    }
}

// A removal that succeeds (or finds nothing to remove) leaves no cause of an earlier failure
// behind: the operation that names its failure by the last cause never says one not its own.
TEST(WriteFailure, ASuccessfulRemovalLeavesNoEarlierCause) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(writeFileAtomic(file, "x"));
    for (const QString &path : {file, dir.filePath(QStringLiteral("never"))}) {
        setLastWriteCause(WriteCause::DiskFull);
        EXPECT_TRUE(removeFile(path));
        EXPECT_EQ(lastWriteCause(), WriteCause::None) << path.toStdString();
    }
}

// Every operation of the file layer that fails names a cause of its own, also when the system's
// answer is none the causes describe: never no cause, and never the cause an earlier failure of
// another operation left behind.
TEST(WriteFailure, EachFailedFileStepNamesItsOwnCauseAfterAnEarlierFailure) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    ASSERT_TRUE(writeFileAtomic(file, "x"));
    const std::pair<const char *, std::function<bool()>> steps[] = {
        {"write", [&] { return writeFileAtomic(file, "y"); }},
        {"make a folder", [&] { return makePath(dir.filePath(QStringLiteral("new/deeper"))); }},
        {"rename", [&] { return renameFile(file, dir.filePath(QStringLiteral("g"))); }},
        {"remove", [&] { return removeFile(file); }},
        {"remove in a clean-up", [&] { return discardFile(file); }},
        {"sync", [&] { return syncFile(file); }},
        {"sync the folder", [&] { return bool(syncFolderOf(file)); }},
        {"read", [&] {
             QByteArray data;
             return readFile(file, qx::bounds::StagedFile, data);
         }},
    };
    // EBADMSG: an answer of the system none of the causes names.
    setFileFaultHook([](FileStep, const QString &) { return EBADMSG; });
    for (const auto &[name, step] : steps) {
        SCOPED_TRACE(name);
        setLastWriteCause(WriteCause::DiskFull);
        EXPECT_FALSE(step());
        EXPECT_EQ(lastWriteCause(), WriteCause::DeviceError);
    }
    // A rename's text names the file it concerns, as no cause describes the answer.
    QString why;
    EXPECT_FALSE(renameFile(file, dir.filePath(QStringLiteral("g")), &why));
    EXPECT_EQ(why, QStringLiteral("文件g不能写入"));
    setFileFaultHook({});
    setLastWriteCause(WriteCause::None);
    EXPECT_EQ(bytesOf(file), "x");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("new"))));
}

// A file the system refuses to open for writing with an answer none of the causes describes (a
// name longer than the system takes, a folder on its way that is a loop of links) fails as a
// failure of the medium: never with no cause, nor with the cause an earlier failure left.
TEST(WriteFailure, AnOpeningRefusedWithAnAnswerNoCauseDescribesIsAFailureOfTheMedium) {
    QTemporaryDir dir;
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("loop")), dir.filePath(QStringLiteral("loop"))));
    for (const QString &path : {dir.filePath(QString(300, QLatin1Char('n'))), dir.filePath(QStringLiteral("loop/f"))}) {
        SCOPED_TRACE(path.toStdString());
        setLastWriteCause(WriteCause::DiskFull);
        QString why;
        EXPECT_FALSE(writeFileAtomic(path, "x", &why));
        EXPECT_EQ(lastWriteCause(), WriteCause::DeviceError);
        EXPECT_EQ(why, causeText(WriteCause::DeviceError));
    }
    setLastWriteCause(WriteCause::None);
}

// Text of the operator's language passes; a library's or a peer's English text (two Latin words
// in a row, or one word of six letters or more) does not. Codes and short names inside Chinese
// text are the operator's.
TEST(WriteFailure, OperatorTextHasNoRunOfLatinWords) {
    const std::pair<const char *, bool> cases[] = {
        {"磁盘空间不足", true},
        {"请插入KEY!", true},
        {"号段A1不存在", true},
        {"状态ABCDE", true},        // five letters: a code
        {"状态ABCDEF", false},      // six: a word
        {"not found", false},
        {"no,such", false},
        {"'x' is not a valid integer value", false},
        {"", true},
    };
    for (const auto &[text, operatorText] : cases)
        EXPECT_EQ(isOperatorText(QString::fromUtf8(text)), operatorText) << text;
}

// A file whose sync the system refuses is no file written: the write fails with the disk's cause
// and the earlier file stays (the save file's own sync would let the failure pass unsaid).
TEST(WriteFailure, AFileSyncTheSystemRefusesFailsTheWriteWithItsCause) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.txt"));
    ASSERT_TRUE(writeFileAtomic(path, "earlier"));
    QString error;
    {
        const qx::testing::FileSyncsRefused refused(EIO);
        EXPECT_FALSE(writeFileAtomic(path, "later", &error));
        EXPECT_GE(refused.hits(), 1);
    }
    EXPECT_EQ(lastWriteCause(), WriteCause::DeviceError);
    EXPECT_EQ(error, causeText(WriteCause::DeviceError));
    QByteArray now;
    ASSERT_TRUE(readFile(path, qx::bounds::StagedFile, now));
    EXPECT_EQ(now, QByteArray("earlier"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.txt")});
}

// A folder's sync asks the system to write the folder's entries out: the sync of the folder of a
// file, of a folder named, and those of the folders a path makes into the folders above them.
TEST(WriteFailure, AFolderSyncReachesTheSystem) {
    QTemporaryDir dir;
    const int before = qx::testing::folderSyncsMade();
    ASSERT_TRUE(syncFolderOf(dir.filePath(QStringLiteral("f"))));
    EXPECT_EQ(qx::testing::folderSyncsMade() - before, 1);
    ASSERT_TRUE(syncFile(dir.path()));
    EXPECT_EQ(qx::testing::folderSyncsMade() - before, 2);
    ASSERT_TRUE(makePath(dir.filePath(QStringLiteral("a/b"))));
    EXPECT_EQ(qx::testing::folderSyncsMade() - before, 4);
}
