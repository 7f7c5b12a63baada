#include "qx/main/ProcessCheck.h"

#include "qx/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qx::main {

namespace {

QString readSmall(const QString &path) {
    QFile f(path);
    // plain read: the system's process table, no file of the program
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(f.read(4096));
}

// The names under which a process can be known: its executable's path and file name, the first
// argument of its command line and that argument's file name, and its process name.
QStringList namesOf(const QString &procDir) {
    QStringList names;
    auto add = [&names](QString path) {
        if (path.isEmpty()) return;
        names << path;
        const QString file = path.mid(path.lastIndexOf('/') + 1);
        if (file != path) names << file;
    };
    QString exe = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (exe.endsWith(QStringLiteral(" (deleted)"))) exe.chop(10);
    add(exe);
    const QString cmdline = readSmall(procDir + QStringLiteral("/cmdline"));
    add(cmdline.left(cmdline.indexOf(QChar(0))));
    add(readSmall(procDir + QStringLiteral("/comm")).trimmed());
    return names;
}

}  // namespace

bool isProcessRunning(const QString &exeName) {
    const QString wanted = exeName.trimmed().toUpper();
    if (wanted.isEmpty()) return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : pids) {
        bool numeric = false;
        pid.toLongLong(&numeric);
        if (!numeric) continue;
        for (const QString &n : namesOf(QStringLiteral("/proc/") + pid))
            if (n.toUpper() == wanted) return true;
    }
    return false;
}

QString restoreProgramName() {
    return Settings::value(QStringLiteral("Programs"), QStringLiteral("RestoreProgram"), QStringLiteral("QxRestore"));
}

}  // namespace qx::main
