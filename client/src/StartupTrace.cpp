#include "StartupTrace.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace qx::client {

namespace {
QElapsedTimer gMain;

bool envFlag(const char *name) {
    const QByteArray v = qgetenv(name);
    return !v.isEmpty() && v != "0";
}

class LoginWatcher : public QObject {
public:
    LoginWatcher(QWidget *login, void (*exitAfter)(QWidget *)) : QObject(login), login_(login), exitAfter_(exitAfter) {}
    bool eventFilter(QObject *, QEvent *e) override {
        // Installed on the login window alone: every event seen is the login window's.
        if (e->type() == QEvent::Paint && !reported_) {
            reported_ = true;
            // After the window's first paint has been handled, and after the activation its showing
            // queued (the taxpayer list read, the declaration side connected): the window is drawn
            // and answers the operator.
            QTimer::singleShot(0, login_, [this] {
                trace(QStringLiteral("login-shown %1 ms since process start, %2 ms since main")
                          .arg(msSinceProcessStart())
                          .arg(msSinceMain()));
                if (envFlag("QX_EXIT_AFTER_LOGIN_SHOWN") && exitAfter_) exitAfter_(login_);
            });
        }
        return false;
    }

private:
    QWidget *login_;
    void (*exitAfter_)(QWidget *);
    bool reported_ = false;
};
}  // namespace

bool traceEnabled() { return envFlag("QX_STARTUP_TRACE"); }

void trace(const QString &line) {
    if (!traceEnabled()) return;
    std::fprintf(stderr, "qx-startup: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

void markMain() { gMain.start(); }

qint64 msSinceMain() { return gMain.isValid() ? gMain.elapsed() : -1; }

qint64 msSinceProcessStart() {
    QFile f(QStringLiteral("/proc/self/stat"));
    // plain read: the system's figures of this process, no file of the program
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The line is a few hundred bytes: a bound far above it reads it whole.
    const QByteArray stat = f.read(4096);
    // Field 22 (start time in clock ticks since boot) counts from the end of the command name.
    const int close = stat.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 20) return -1;
    const double startSec = fields[19].toDouble() / static_cast<double>(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSec = static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
    return static_cast<qint64>((nowSec - startSec) * 1000.0 + 0.5);
}

int TraceDialogs::message(const QString &text, const QString &title, ui::Icon icon, int buttons, int defaultButton) {
    // The icon beside the title: a refusal the operator must act on is a warning, a note is not.
    static const char *const kIcons[] = {"none", "information", "warning", "critical", "question"};
    trace(QStringLiteral("message [%1 | %2] %3")
              .arg(title, QLatin1String(kIcons[static_cast<int>(icon)]), ui::withDiskDoubt(text, icon, buttons)));
    if (defaultButton) return defaultButton;
    return buttons & ui::Ok ? ui::Ok : ui::Cancel;
}

void watchLoginWindow(QWidget *login, void (*exitAfter)(QWidget *)) {
    if (!traceEnabled() || !login) return;
    login->installEventFilter(new LoginWatcher(login, exitAfter));
}

}  // namespace qx::client
