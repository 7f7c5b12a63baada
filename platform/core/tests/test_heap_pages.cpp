// The start that asks for the heap in huge pages: the program starts itself again once with the
// setting and the heap's threshold for large blocks added, keeps its process and arguments, and
// leaves a start alone that names the setting already or runs with preloaded libraries.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    QStringList starts;   // the process id of each start
    QMap<QString, QString> said;
    QStringList args;
};

// Runs the probe with `tunables` as GLIBC_TUNABLES (null: unset) and `preload` as LD_PRELOAD.
ProbeRun runProbe(const char *tunables, const char *preload) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString startsFile = dir.filePath(QStringLiteral("starts"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    env.remove(QStringLiteral("LD_PRELOAD"));
    if (tunables) env.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(tunables));
    if (preload) env.insert(QStringLiteral("LD_PRELOAD"), QString::fromLatin1(preload));
    env.insert(QStringLiteral("QX_PROBE_MARK"), QStringLiteral("kept"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QX_HEAP_PAGES_PROBE), {startsFile, QStringLiteral("第一个 参数"), QString()});
    EXPECT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    ProbeRun run;
    QFile f(startsFile);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    run.starts = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString key = line.section(QLatin1Char('='), 0, 0), value = line.section(QLatin1Char('='), 1);
        if (key == QLatin1String("arg")) run.args << value;
        else run.said[key] = value;
    }
    return run;
}

// Whether this system grants transparent huge pages to memory that asks for them.
bool systemGrantsHugePages() {
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray mode = f.readAll();
    return mode.contains("[madvise]") || mode.contains("[always]");
}

TEST(HeapPages, AStartWithoutTheSettingStartsAgainOnceWithItAdded) {
    struct Case {
        const char *tunables;
        const char *expected;
        const char *bigInHeap;   // a block of 3 MiB comes from the heap
    } cases[] = {
        {nullptr, "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4194304", "1"},
        {"", "glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4194304", "1"},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4194304",
         "1"},
        // The operator's threshold stays.
        {"glibc.malloc.mmap_threshold=131072", "glibc.malloc.mmap_threshold=131072:glibc.malloc.hugetlb=1", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tunables ? c.tunables : "(unset)");
        const ProbeRun run = runProbe(c.tunables, nullptr);
        // Two starts of one process, the second with the setting, the rest of the environment and
        // the arguments as given.
        ASSERT_EQ(run.starts.size(), 2);
        EXPECT_EQ(run.said.value(QStringLiteral("mark")), QLatin1String("kept"));
        EXPECT_EQ(run.starts[0], run.starts[1]);
        EXPECT_EQ(run.said.value(QStringLiteral("pid")), run.starts[0]);
        EXPECT_EQ(run.said.value(QStringLiteral("tunables")), QLatin1String(c.expected));
        EXPECT_EQ(run.args, (QStringList{QStringLiteral("第一个 参数"), QString()}));
        EXPECT_EQ(run.said.value(QStringLiteral("bigInHeap")), QLatin1String(c.bigInHeap));
        // The heap asks the system for huge pages, where the system grants them on request.
        if (systemGrantsHugePages()) {
            EXPECT_EQ(run.said.value(QStringLiteral("advised")), QLatin1String("1"));
        }
    }
}

TEST(HeapPages, AStartThatNamesTheSettingOrPreloadsLibrariesIsLeftAsItIs) {
    struct Case {
        const char *tunables, *preload, *expected;
    } cases[] = {
        {"glibc.malloc.hugetlb=0", nullptr, "glibc.malloc.hugetlb=0"},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1", nullptr, "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1"},
        {nullptr, "libm.so.6", "(none)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tunables ? c.tunables : "(unset)") + " / " + (c.preload ? c.preload : ""));
        const ProbeRun run = runProbe(c.tunables, c.preload);
        EXPECT_EQ(run.starts.size(), 1);
        EXPECT_EQ(run.said.value(QStringLiteral("tunables")), QLatin1String(c.expected));
        EXPECT_EQ(run.args, (QStringList{QStringLiteral("第一个 参数"), QString()}));
    }
    // Told not to, the heap is not advised and a large block is mapped on its own: what the first
    // test shows is the settings' doing.
    const ProbeRun untouched = runProbe("glibc.malloc.hugetlb=0", nullptr);
    EXPECT_EQ(untouched.said.value(QStringLiteral("bigInHeap")), QLatin1String("0"));
    if (systemGrantsHugePages()) {
        EXPECT_EQ(untouched.said.value(QStringLiteral("advised")), QLatin1String("0"));
    }
}

}  // namespace
