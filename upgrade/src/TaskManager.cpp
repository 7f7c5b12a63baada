#include "TaskManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace qx::upgrade {
namespace {

struct RunningProcess {
    pid_t pid;
    QString program;   // the program file's full path
};

// The process table as /proc shows it: every process whose program file can be read.
std::vector<RunningProcess> ProcessSnapshot() {
    std::vector<RunningProcess> out;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid <= 0) continue;
        const QByteArray link = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid));
        char buf[4096];
        const ssize_t n = ::readlink(link.constData(), buf, sizeof buf - 1);
        if (n <= 0) continue;   // a kernel thread, a process gone meanwhile, or not ours to read
        QString program = QFile::decodeName(QByteArray(buf, n));
        // A program file replaced or removed while running still names its old path.
        const QString deleted = QStringLiteral(" (deleted)");
        if (program.endsWith(deleted)) program.chop(deleted.size());
        out.push_back({pid_t(pid), program});
    }
    return out;
}

bool Matches(const RunningProcess &p, const QString &exeName) {
    const QString wanted = exeName.toUpper();
    return QFileInfo(p.program).fileName().toUpper() == wanted || p.program.toUpper() == wanted;
}

}  // namespace

bool FindProcessByExeName(const QString &exeName) {
    for (const RunningProcess &p : ProcessSnapshot())
        if (Matches(p, exeName)) return true;
    return false;
}

void KillProcessByExeName(const QString &exeName) {
    const pid_t self = ::getpid();
    bool selfMatches = false;
    for (const RunningProcess &p : ProcessSnapshot()) {
        if (!Matches(p, exeName)) continue;
        if (p.pid == self) {
            selfMatches = true;
            continue;
        }
        ::kill(p.pid, SIGKILL);
    }
    if (selfMatches) ::kill(self, SIGKILL);
}

}  // namespace qx::upgrade
