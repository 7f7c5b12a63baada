// Task texts with copy and delete lines: the report, what happens to the files, and the
// paths that are refused because they would reach outside the program folder.
#include "UpgradeFixture.h"
#include "U_CellBB.h"

#include <QFile>

#include "qx/WriteFailure.h"
#include "qx/testing/SystemSyncs.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <functional>

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TaskCase {
    const char *name;
    std::map<QString, QByteArray> before;   // files laid out in the program folder first
    QByteArray tasks;
    QByteArray report;
    std::map<QString, QByteArray> after;    // expected content; "<missing>" for no file
};

// A file-step hook that refuses one step on the file whose path ends with the name, with the
// system's answer given; every other step goes through.
std::function<int(qx::FileStep, const QString &)> refuseStep(qx::FileStep refused, const QString &name, int answer) {
    return [=](qx::FileStep step, const QString &file) { return step == refused && file.endsWith(name) ? answer : 0; };
}

// Test names carry the case; the case itself prints as its name only.
void PrintTo(const TaskCase &c, std::ostream *os) { *os << c.name; }

class TaskTable : public UpgradeFixture, public ::testing::WithParamInterface<TaskCase> {};

TEST_P(TaskTable, ReportsAndFiles) {
    const TaskCase &c = GetParam();
    for (const auto &[file, data] : c.before) put(file, data);
    EXPECT_EQ(run(c.tasks), c.report);
    for (const auto &[file, data] : c.after) EXPECT_EQ(read(file), data) << file.toStdString();
}

const QByteArray kMissing = "<missing>";

INSTANTIATE_TEST_SUITE_P(
    Upgrade, TaskTable,
    ::testing::Values(
        TaskCase{"CopyCreatesMissingFolders", {{"src/a.txt", "A"}}, "FI_COPYFILE,src/a.txt,new/deep/a.txt",
                 "FI_COPYFILE,1\r\n", {{"new/deep/a.txt", "A"}, {"src/a.txt", "A"}}},
        TaskCase{"CopyOverExistingWithBackslashesTrimmedAndLowerCase",
                 {{"cll/x.cll", "new"}, {"x.cll", "old"}}, "fi_copyfile, cll\\x.cll ,\tx.cll ",
                 "fi_copyfile,1\r\n", {{"x.cll", "new"}}},
        TaskCase{"CopyMissingSource", {}, "FI_COPYFILE,nothing.txt,t.txt", "FI_COPYFILE,0\r\n", {{"t.txt", kMissing}}},
        TaskCase{"CopyEmptySource", {}, "FI_COPYFILE,,t.txt", "FI_COPYFILE,0\r\n", {{"t.txt", kMissing}}},
        TaskCase{"CopyAbsoluteSourceRefused", {}, "FI_COPYFILE,/etc/hostname,t.txt", "FI_COPYFILE,2\r\n",
                 {{"t.txt", kMissing}}},
        TaskCase{"CopyDriveSourceRefused", {}, "FI_COPYFILE,C:\\QxClient.ini,t.txt", "FI_COPYFILE,2\r\n",
                 {{"t.txt", kMissing}}},
        TaskCase{"CopyAbsoluteTargetRefused", {{"a.txt", "A"}}, "FI_COPYFILE,a.txt,/tmp/qxupgrade-escape.txt",
                 "FI_COPYFILE,2\r\n", {}},
        TaskCase{"CopyDotDotTargetRefused", {{"a.txt", "A"}, {"sub/b.txt", "B"}},
                 "FI_COPYFILE,a.txt,sub\\..\\..\\a.txt\r\nFI_COPYFILE,a.txt,sub/../b.txt",
                 "FI_COPYFILE,2\r\nFI_COPYFILE,2\r\n", {{"sub/b.txt", "B"}, {"b.txt", kMissing}}},
        TaskCase{"CopyOntoFolderFails", {{"a.txt", "A"}, {"dir/keep.txt", "K"}}, "FI_COPYFILE,a.txt,dir",
                 "FI_COPYFILE,2\r\n", {{"dir/keep.txt", "K"}}},
        TaskCase{"DeleteExisting", {{"old/x.dll", "x"}}, "FI_DELFILE, old\\x.dll", "FI_DELFILE,1\r\n",
                 {{"old/x.dll", kMissing}}},
        TaskCase{"DeleteMissing", {}, "FI_DELFILE,nothing.dll", "FI_DELFILE,0\r\n", {}},
        TaskCase{"DeleteFolderIsNoFile", {{"dir/keep.txt", "K"}}, "FI_DELFILE,dir", "FI_DELFILE,0\r\n",
                 {{"dir/keep.txt", "K"}}},
        TaskCase{"DeleteDotDotRefused", {{"a.txt", "A"}}, "FI_DELFILE,x/../a.txt\r\nFI_DELFILE,../a.txt",
                 "FI_DELFILE,2\r\nFI_DELFILE,2\r\n", {{"a.txt", "A"}}},
        TaskCase{"WrongFieldCounts", {{"a.txt", "A"}},
                 "FI_DELFILE\r\nFI_DELFILE,a.txt,b\r\nFI_COPYFILE,a.txt\r\nFI_COPYFILE,a.txt,b.txt,c\r\n"
                 "FI_NEWFUNCTION,x\r\nFI_UPDATE\r\nFI_UPDATE,a,b",
                 "FI_DELFILE,-2\r\nFI_DELFILE,-2\r\nFI_COPYFILE,-2\r\nFI_COPYFILE,-2\r\n"
                 "FI_NEWFUNCTION,-2\r\nFI_UPDATE,-2\r\nFI_UPDATE,-2\r\n",
                 {{"a.txt", "A"}, {"b.txt", kMissing}}},
        // A trailing comma adds no field, so this copy has its three fields.
        TaskCase{"TrailingCommaAddsNoField", {{"a.txt", "A"}}, "FI_COPYFILE,a.txt,b.txt,", "FI_COPYFILE,1\r\n",
                 {{"b.txt", "A"}}},
        TaskCase{"UnknownWordsAndLeadingBlank", {{"a.txt", "A"}}, "FI_MOVEFILE,a.txt,b.txt\r\n FI_DELFILE,a.txt",
                 "FI_MOVEFILE,-1\r\n FI_DELFILE,-1\r\n", {{"a.txt", "A"}, {"b.txt", kMissing}}},
        TaskCase{"EmptyLinesAreSkipped", {{"a.txt", "A"}}, "FI_DELFILE,a.txt\r\n\r\nFI_NOTHING",
                 "FI_DELFILE,1\r\nFI_NOTHING,-1\r\n", {{"a.txt", kMissing}}},
        TaskCase{"EveryLineBreakKind", {{"a.txt", "A"}, {"b.txt", "B"}},
                 "FI_DELFILE,a.txt\rFI_DELFILE,b.txt\nFI_X\n\rFI_Y\r\n", "FI_DELFILE,1\r\nFI_DELFILE,1\r\nFI_X,-1\r\nFI_Y,-1\r\n",
                 {{"a.txt", kMissing}, {"b.txt", kMissing}}},
        TaskCase{"FieldZeroEchoedAsWritten", {}, "任务,1\r\n,x", "任务,-1\r\n,-1\r\n", {}},
        TaskCase{"EmptyText", {}, "", "", {}}),
    [](const ::testing::TestParamInfo<TaskCase> &info) { return std::string(info.param.name); });

TEST_F(UpgradeFixture, RefusedPathsAreLogged) {
    put(QStringLiteral("a.txt"), "A");
    EXPECT_EQ(run("FI_COPYFILE,a.txt,../stolen.txt"), "FI_COPYFILE,2\r\n");
    EXPECT_TRUE(log().contains(QStringLiteral("../stolen.txt"))) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("../stolen.txt"))));
}

// A copy whose source the system refuses to read fails, and the log names the cause in the
// operator's words; the target stays as it was.
TEST_F(UpgradeFixture, ACopyWhoseSourceCannotBeReadLogsItsCause) {
    put(QStringLiteral("a.txt"), "A");
    put(QStringLiteral("b.txt"), "B");
    qx::setFileFaultHook(refuseStep(qx::FileStep::Read, QStringLiteral("/a.txt"), EACCES));
    const QByteArray report = run("FI_COPYFILE,a.txt,b.txt");
    qx::setFileFaultHook(nullptr);
    EXPECT_EQ(report, "FI_COPYFILE,2\r\n");
    EXPECT_TRUE(log().contains(QStringLiteral("failed: 没有读取权限"))) << log().toStdString();
    EXPECT_EQ(read(QStringLiteral("b.txt")), "B");
}

// A source that is no longer a regular file when the copy opens it (put in its place after the
// task found a file there, here a link to a device) is copied nowhere: the log says there is no
// file to copy, and the target stays as it was.
TEST_F(UpgradeFixture, ASourceThatIsNoRegularFileWhenOpenedIsSaidMissing) {
    put(QStringLiteral("a.txt"), "A");
    put(QStringLiteral("b.txt"), "B");
    const QString source = path(QStringLiteral("a.txt"));
    bool swapped = false;
    qx::setFileFaultHook([&](qx::FileStep step, const QString &file) {
        if (step == qx::FileStep::Read && file.endsWith(QStringLiteral("/a.txt")) && !std::exchange(swapped, true))
            if (!QFile::remove(source) || !QFile::link(QStringLiteral("/dev/null"), source)) ADD_FAILURE() << "no swap";
        return 0;
    });
    const QByteArray report = run("FI_COPYFILE,a.txt,b.txt");
    qx::setFileFaultHook(nullptr);
    EXPECT_TRUE(swapped);
    EXPECT_EQ(report, "FI_COPYFILE,2\r\n");
    EXPECT_TRUE(log().contains(QStringLiteral("a.txt -> b.txt failed: 文件不存在"))) << log().toStdString();
    EXPECT_EQ(read(QStringLiteral("b.txt")), "B");
}

// A copy whose folder the system refuses to make fails before anything is copied, and the log
// names the folder and the cause in the operator's words.
TEST_F(UpgradeFixture, ACopyWhoseFolderCannotBeMadeLogsItsCause) {
    put(QStringLiteral("a.txt"), "A");
    qx::setFileFaultHook([](qx::FileStep step, const QString &file) {
        return step == qx::FileStep::Write && file.contains(QStringLiteral("/new")) ? ENOSPC : 0;
    });
    const QByteArray report = run("FI_COPYFILE,a.txt,new/a.txt");
    qx::setFileFaultHook(nullptr);
    EXPECT_EQ(report, "FI_COPYFILE,2\r\n");
    const QStringList said = log().split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QStringLiteral("FI_COPYFILE"));
    ASSERT_EQ(said.size(), 1) << log().toStdString();
    EXPECT_TRUE(said[0].contains(QStringLiteral("FI_COPYFILE: cannot make the folder new: 磁盘空间不足"))) << log().toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("new"))));
}

// Links inside the program folder that point outside it: neither a copy nor a deletion may
// reach through them, and the repair walk does not follow them.
TEST_F(UpgradeFixture, LinksOutOfTheFolderAreRefused) {
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    putAt(outside.filePath(QStringLiteral("victim.txt")), "precious");
    putAt(outside.filePath(QStringLiteral("secret.txt")), "secret");
    ASSERT_TRUE(QFile::link(outside.path(), path(QStringLiteral("linkdir"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("secret.txt")), path(QStringLiteral("secret-link.txt"))));
    put(QStringLiteral("a.txt"), "A");

    EXPECT_EQ(run("FI_DELFILE,linkdir/victim.txt\r\n"
                  "FI_COPYFILE,a.txt,linkdir/victim.txt\r\n"
                  "FI_COPYFILE,a.txt,linkdir/new/b.txt\r\n"
                  "FI_COPYFILE,secret-link.txt,copy.txt\r\n"
                  "FI_COPYFILE,linkdir/secret.txt,copy.txt"),
              "FI_DELFILE,2\r\nFI_COPYFILE,2\r\nFI_COPYFILE,2\r\nFI_COPYFILE,2\r\nFI_COPYFILE,2\r\n");
    EXPECT_EQ(readAt(outside.filePath(QStringLiteral("victim.txt"))), "precious");
    EXPECT_FALSE(QFileInfo::exists(outside.filePath(QStringLiteral("new"))));
    EXPECT_EQ(read(QStringLiteral("copy.txt")), kMissing);

    // Replacing or deleting the link itself stays inside: the file it pointed to is untouched.
    EXPECT_EQ(run("FI_COPYFILE,a.txt,secret-link.txt"), "FI_COPYFILE,1\r\n");
    EXPECT_EQ(read(QStringLiteral("secret-link.txt")), "A");
    EXPECT_FALSE(QFileInfo(path(QStringLiteral("secret-link.txt"))).isSymLink());
    EXPECT_EQ(readAt(outside.filePath(QStringLiteral("secret.txt"))), "secret");
}

TEST_F(UpgradeFixture, CopyKeepsPermissionsAndLeavesNoTemporaryFile) {
    put(QStringLiteral("bin/tool.sh"), "#!/bin/sh\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("bin/tool.sh"))).constData(), 0755), 0);
    EXPECT_EQ(run("FI_COPYFILE,bin/tool.sh,bin2/tool.sh\r\nFI_COPYFILE,bin/tool.sh,bin/tool.sh"),
              "FI_COPYFILE,1\r\nFI_COPYFILE,1\r\n");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("bin2/tool.sh"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(read(QStringLiteral("bin/tool.sh")), "#!/bin/sh\n");   // copied onto itself: intact
    EXPECT_EQ(QDir(path(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_EQ(QDir(path(QStringLiteral("bin2"))).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // The special bits go with the others: a tool run with its group's rights, a shared file.
    for (const mode_t mode : {mode_t(02750), mode_t(01644)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(path(QStringLiteral("bin/tool.sh"))).constData(), mode), 0);
        EXPECT_EQ(run("FI_COPYFILE,bin/tool.sh,bin2/tool.sh"), "FI_COPYFILE,1\r\n");
        ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("bin2/tool.sh"))).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST(UpgradeSplit, FieldsOfALine) {
    using qx::upgrade::SplitTaskLine;
    QList<QByteArray> fields;
    EXPECT_FALSE(SplitTaskLine("", fields));
    EXPECT_TRUE(fields.isEmpty());
    ASSERT_TRUE(SplitTaskLine("A,,B,", fields));
    EXPECT_EQ(fields, (QList<QByteArray>{"A", "", "B"}));
    ASSERT_TRUE(SplitTaskLine(",", fields));
    EXPECT_EQ(fields, (QList<QByteArray>{""}));
    ASSERT_TRUE(SplitTaskLine(" a , b ", fields));
    EXPECT_EQ(fields, (QList<QByteArray>{" a ", " b "}));
}

}  // namespace

// The system may take a write in pieces. While a test sets a piece size, every write to an
// upgrade's temporary copy is cut to that size, and one that would grow the copy past a bound
// is refused as a full disk (so that a copy that never ends fails instead of filling the disk).
// While a test sets a number of interruptions, that many writes to the copy are interrupted by a
// signal before they write anything (EINTR).
// While a test sets a number of refusals, that many writes to the copy are refused as a full disk
// (then the disk takes them again, so that a copy that would write on forever ends), counted.
namespace {
std::atomic<long> gCopyPiece{0};
std::atomic<long> gCopyBound{0};
std::atomic<int> gCopyRefusals{0};
std::atomic<int> gCopyWritesRefused{0};
std::atomic<int> gCopyInterruptions{0};

bool isUpgradeCopy(int fd) {
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    return std::strstr(target, "/.qxupgrade-") != nullptr;
}

// The upgrade's copy, written through the system: interrupted, refused as a full disk, or bounded
// in pieces as a test asks.
int upgradeCopyWrite(int fd, size_t &count) {
    if (gCopyInterruptions > 0 && isUpgradeCopy(fd)) {
        --gCopyInterruptions;
        errno = EINTR;
        return -1;
    }
    if (gCopyRefusals > 0 && isUpgradeCopy(fd)) {
        --gCopyRefusals;
        ++gCopyWritesRefused;
        errno = ENOSPC;
        return -1;
    }
    const long piece = gCopyPiece;
    if (piece > 0 && isUpgradeCopy(fd)) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size + long(count) > gCopyBound) {
            errno = ENOSPC;
            return -1;
        }
        count = std::min<size_t>(count, size_t(piece));
    }
    return 0;
}
const bool kCopyWritesSeen = (qx::testing::setWriteStep(&upgradeCopyWrite), true);
}  // namespace

// While a test sets it, the system refuses to make an upgrade's temporary copy with this error.
namespace {
std::atomic<int> gCopyRefused{0};
}  // namespace

extern "C" int mkostemp(char *name, int flags) {
    using Real = int (*)(char *, int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mkostemp"));
    if (const int refused = gCopyRefused; refused != 0 && std::strstr(name, "/.qxupgrade-") != nullptr) {
        errno = refused;
        return -1;
    }
    return real(name, flags);
}

// A copy whose temporary file the folder refuses fails, and the log names the system's cause in
// the operator's words; the target stays as it was.
TEST_F(UpgradeFixture, ACopyWhoseTemporaryFileIsRefusedLogsItsCause) {
    put(QStringLiteral("a.txt"), "A");
    put(QStringLiteral("b.txt"), "B");
    for (const auto &[error, words] : {std::pair{EACCES, "failed: 没有写入权限"}, std::pair{ENOSPC, "failed: 磁盘空间不足"}}) {
        SCOPED_TRACE(words);
        gCopyRefused = error;
        const QByteArray report = run("FI_COPYFILE,a.txt,b.txt");
        gCopyRefused = 0;
        EXPECT_EQ(report, "FI_COPYFILE,2\r\n");
        EXPECT_TRUE(log().contains(QString::fromUtf8(words))) << log().toStdString();
        EXPECT_EQ(read(QStringLiteral("b.txt")), "B");
    }
}

// A copy whose writes the system takes in pieces, or interrupts by a signal, still lands whole,
// byte for byte.
TEST_F(UpgradeFixture, ACopyWrittenInPiecesOrInterruptedLandsWhole) {
    QByteArray data;
    for (int i = 0; i < 200000; ++i) data.append(char('a' + (i * 7 + i / 251) % 26));
    put(QStringLiteral("cll/big.cll"), data);
    for (const auto &[to, piece, interruptions] : {std::tuple{"pieces.cll", 1000, 0}, std::tuple{"interrupted.cll", 0, 3}}) {
        SCOPED_TRACE(to);
        gCopyBound = 4 * data.size();
        gCopyPiece = piece;
        gCopyInterruptions = interruptions;
        const QByteArray report = run(QByteArray("FI_COPYFILE,cll/big.cll,") + to);
        gCopyPiece = 0;
        EXPECT_EQ(gCopyInterruptions.exchange(0), 0);
        EXPECT_EQ(report, "FI_COPYFILE,1\r\n");
        const QByteArray copied = read(QString::fromLatin1(to));
        EXPECT_TRUE(copied == data) << copied.size() << " bytes";
    }
}

// A copy stops at the first write the disk refuses and says why: a disk that keeps refusing never
// holds the upgrade in a loop of writes; the target stays as it was.
TEST_F(UpgradeFixture, ACopyStopsAtTheFirstWriteTheDiskRefuses) {
    put(QStringLiteral("a.txt"), "A");
    put(QStringLiteral("b.txt"), "B");
    gCopyWritesRefused = 0;
    gCopyRefusals = 5;
    const QByteArray report = run("FI_COPYFILE,a.txt,b.txt");
    gCopyRefusals = 0;
    EXPECT_EQ(report, "FI_COPYFILE,2\r\n");
    EXPECT_EQ(gCopyWritesRefused, 1);
    EXPECT_TRUE(log().contains(QStringLiteral("failed: 磁盘空间不足"))) << log().toStdString();
    EXPECT_EQ(read(QStringLiteral("b.txt")), "B");
}

// A copy whose finished file cannot take the target's place (a folder holding files is there)
// fails with a cause in the log, and leaves neither its temporary copy nor a changed folder.
TEST_F(UpgradeFixture, ACopyThatCannotTakeTheTargetsPlaceLeavesNoTemporaryFile) {
    put(QStringLiteral("a.txt"), "A");
    put(QStringLiteral("b.txt/kept.txt"), "K");
    EXPECT_EQ(run("FI_COPYFILE,a.txt,b.txt"), "FI_COPYFILE,2\r\n");
    EXPECT_EQ(read(QStringLiteral("b.txt/kept.txt")), "K");
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral(".qxupgrade-*")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(log().contains(QStringLiteral("a.txt -> b.txt failed: 同名文件夹占用了文件的位置"))) << log().toStdString();
    // A rename the system refuses with an answer none of the causes names is said as a failure of
    // the medium, in the operator's words as every other cause.
    put(QStringLiteral("c.txt"), "C");
    qx::setFileFaultHook(refuseStep(qx::FileStep::Rename, QStringLiteral("/c.txt"), EBADMSG));
    const QByteArray report = run("FI_COPYFILE,a.txt,c.txt");
    qx::setFileFaultHook(nullptr);
    EXPECT_EQ(report, "FI_COPYFILE,2\r\n");
    EXPECT_EQ(read(QStringLiteral("c.txt")), "C");
    EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral(".qxupgrade-*")}, QDir::Files | QDir::Hidden), QStringList());
    EXPECT_TRUE(log().contains(QStringLiteral("a.txt -> c.txt failed: 磁盘读写错误"))) << log().toStdString();
}

// While a test sets it, the system refuses the removal of a file named so (the path's end) with
// the error set.
namespace {
std::atomic<int> gRemovalRefused{0};
constexpr const char *kRefusedRemoval = "/refused.dll";
}  // namespace

extern "C" int unlink(const char *name) {
    using Real = int (*)(const char *);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "unlink"));
    const size_t n = std::strlen(name), m = std::strlen(kRefusedRemoval);
    if (const int refused = gRemovalRefused; refused != 0 && n >= m && std::strcmp(name + n - m, kRefusedRemoval) == 0) {
        errno = refused;
        return -1;
    }
    return real(name);
}

// While a test sets it, the system refuses to give an upgrade's temporary copy its permission
// bits, with this error.
namespace {
std::atomic<int> gCopyChmodRefused{0};
}  // namespace

extern "C" int fchmod(int fd, mode_t mode) {
    using Real = int (*)(int, mode_t);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "fchmod"));
    if (const int refused = gCopyChmodRefused; refused != 0 && isUpgradeCopy(fd)) {
        errno = refused;
        return -1;
    }
    return real(fd, mode);
}

// While a test sets it, the system closes an upgrade's temporary copy but answers the close with
// this error (as a file system that writes on the close does when it cannot).
namespace {
std::atomic<int> gCopyCloseRefused{0};
}  // namespace

extern "C" int close(int fd) {
    using Real = int (*)(int);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "close"));
    const int refused = gCopyCloseRefused != 0 && isUpgradeCopy(fd) ? gCopyCloseRefused.load() : 0;
    const int rc = real(fd);
    if (refused == 0) return rc;
    errno = refused;
    return -1;
}

// A file the system will not remove is kept, the task fails, and the log names the system's
// reason in the operator's words, a failure of the medium where none of them names it.
TEST_F(UpgradeFixture, ADeletionTheSystemRefusesLogsItsCause) {
    put(QStringLiteral("old/refused.dll"), "x");
    for (const auto &[error, words] : {std::pair{EBUSY, "failed: 文件被其他程序占用"}, std::pair{EROFS, "failed: 介质只读，不能写入"},
                                       std::pair{ENOMEM, "failed: 磁盘读写错误"}}) {
        SCOPED_TRACE(words);
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("QxRenew.log"))) || !exists(QStringLiteral("QxRenew.log")));
        gRemovalRefused = error;
        const QByteArray report = run("FI_DELFILE,old\\refused.dll");
        gRemovalRefused = 0;
        EXPECT_EQ(report, "FI_DELFILE,2\r\n");
        // The line names the file as the task did, within the program folder (after the time).
        const QStringList said = log().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(said.size(), 1) << log().toStdString();
        EXPECT_EQ(said[0].mid(20).toStdString(), std::string("FI_DELFILE: old/refused.dll ") + words);
        EXPECT_EQ(read(QStringLiteral("old/refused.dll")), "x");
    }
}

// A copy that fails after its temporary file was opened, reading its source part way, writing,
// syncing or closing the copy, fails with the system's cause in the log (the first failure's), never lands a part of its source, and leaves
// no temporary file.
TEST_F(UpgradeFixture, ACopyFailingAfterItsTemporaryFileWasMadeLogsItsCauseAndLandsNothing) {
    put(QStringLiteral("a.txt"), "A");
    put(QStringLiteral("b.txt"), "B");
    int reads = 0;
    const struct {
        const char *name;
        int readRefused;  // the read of the source refused after its opening (0: none)
        int syncRefused;  // the sync of the copy refused (0: none)
        int writesRefused;  // writes of the copy refused on a full disk
        int closeRefused;   // the close of the copy answered with this error (0: none)
        const char *words;
        int chmodRefused = 0;   // the copy's permission bits refused with this error (0: none)
        int readsTaken = 1;     // the source's opening and reads taken before readRefused (the opening: 1)
    } cases[] = {
        {"a read refused", EACCES, 0, 0, 0, "failed: 没有读取权限"},
        {"a read failing on the medium", EIO, 0, 0, 0, "failed: 磁盘读写错误"},
        {"the sync refused on a full disk", 0, ENOSPC, 0, 0, "failed: 磁盘空间不足"},
        {"the sync failing on the medium", 0, EIO, 0, 0, "failed: 磁盘读写错误"},
        // The first failure is the one said: a sync after it would fail for the same reason.
        {"a write refused on a full disk, the sync on the medium", 0, EIO, 1, 0, "failed: 磁盘空间不足"},
        {"the close refused on a full disk", 0, 0, 0, ENOSPC, "failed: 磁盘空间不足"},
        {"a write refused on a full disk, the close on the medium", 0, 0, 1, EIO, "failed: 磁盘空间不足"},
        // The copy reads no more after a write failed: a read refused after it is never said.
        {"a write refused on a full disk, a read after it refused", EACCES, 0, 1, 0, "failed: 磁盘空间不足", 0, 2},
        {"the permission bits refused", 0, 0, 0, 0, "failed: 没有写入权限", EPERM},
        {"the permission bits refused, the sync on the medium", 0, EIO, 0, 0, "failed: 没有写入权限", EPERM},
        {"the permission bits refused on a read-only medium", 0, 0, 0, 0, "failed: 介质只读，不能写入", EROFS},
        {"a write refused on a full disk, the permission bits after it", 0, 0, 1, 0, "failed: 磁盘空间不足", EPERM},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("QxRenew.log"))) || !exists(QStringLiteral("QxRenew.log")));
        reads = 0;
        const int readRefused = c.readRefused, readsTaken = c.readsTaken;
        qx::setFileFaultHook([&reads, readRefused, readsTaken](qx::FileStep step, const QString &file) {
            return step == qx::FileStep::Read && file.endsWith(QStringLiteral("/a.txt")) && reads++ >= readsTaken ? readRefused : 0;
        });
        QByteArray report;
        gCopyRefusals = c.writesRefused;
        gCopyCloseRefused = c.closeRefused;
        gCopyChmodRefused = c.chmodRefused;
        if (c.syncRefused) {
            const qx::testing::FileSyncsRefused refused(c.syncRefused);
            report = run("FI_COPYFILE,a.txt,b.txt");
            if (c.writesRefused == 0 && c.chmodRefused == 0) {
                EXPECT_GT(refused.hits(), 0);
            }
        } else {
            report = run("FI_COPYFILE,a.txt,b.txt");
        }
        gCopyRefusals = 0;
        gCopyCloseRefused = 0;
        gCopyChmodRefused = 0;
        qx::setFileFaultHook(nullptr);
        if (c.readRefused != 0) EXPECT_EQ(reads > c.readsTaken, c.writesRefused == 0);
        else EXPECT_GT(reads, 0);
        EXPECT_EQ(report, "FI_COPYFILE,2\r\n");
        EXPECT_TRUE(log().contains(QStringLiteral("a.txt -> b.txt ") + QString::fromUtf8(c.words))) << log().toStdString();
        EXPECT_EQ(read(QStringLiteral("b.txt")), "B");
        EXPECT_EQ(QDir(path(QString())).entryList({QStringLiteral(".qxupgrade-*")}, QDir::Files | QDir::Hidden), QStringList());
    }
}
