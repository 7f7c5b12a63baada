// The heap in huge pages: a program linking the client's heap starts once, its allocator takes
// the setting from the program itself and asks for huge pages for small and large blocks alike,
// and the operator's MALLOC_CONF overrides it.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct ProbeRun {
    int starts = 0;
    QMap<QString, QString> said;
};

// Runs the probe with `conf` as MALLOC_CONF (null: unset).
ProbeRun runProbe(const char *conf) {
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString startsFile = dir.filePath(QStringLiteral("starts"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MALLOC_CONF"));
    if (conf) env.insert(QStringLiteral("MALLOC_CONF"), QString::fromLatin1(conf));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(QX_HEAP_PAGES_PROBE), {startsFile});
    EXPECT_TRUE(p.waitForFinished(-1));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    ProbeRun run;
    QFile f(startsFile);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    run.starts = int(QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
    for (const QString &line : QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        run.said[line.section(QLatin1Char('='), 0, 0)] = line.section(QLatin1Char('='), 1);
    return run;
}

// Whether this system grants transparent huge pages to memory that asks for them.
bool systemGrantsHugePages() {
    QFile f(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled"));
    // plain read: the system's setting, no file of the program
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray mode = f.readAll();
    return mode.contains("[madvise]") || mode.contains("[always]");
}

TEST(HeapPages, TheHeapAsksForHugePagesFromTheFirstStartAndTheOperatorsSettingWins) {
    struct Case {
        const char *conf;
        const char *thp;
        const char *advised;
    } cases[] = {
        {nullptr, "always", "1"},
        {"", "always", "1"},
        // Another setting of the operator's leaves the program's huge pages alone.
        {"narenas:2", "always", "1"},
        // The operator's choice of the system's small pages.
        {"thp:default", "default", "0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.conf ? c.conf : "(unset)");
        const ProbeRun run = runProbe(c.conf);
        EXPECT_EQ(run.starts, 1);
        EXPECT_EQ(run.said.value(QStringLiteral("thp")), QLatin1String(c.thp));
        // The mappings of the small blocks and of the large one ask the system for huge pages,
        // where the system grants them on request.
        if (systemGrantsHugePages()) {
            EXPECT_EQ(run.said.value(QStringLiteral("smallAdvised")), QLatin1String(c.advised));
            EXPECT_EQ(run.said.value(QStringLiteral("bigAdvised")), QLatin1String(c.advised));
        }
    }
}

}  // namespace
