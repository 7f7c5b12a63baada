#include "qx/testing/Support.h"
#include "qx/testing/KilledAt.h"

#include "qx/testing/ProgramFolder.h"
#include "qx/Settings.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <utility>

#include "qx/db/PendingSave.h"

#include <cstdio>
#include <cstring>
#include <sys/wait.h>
#include <unistd.h>

namespace qx::testing {

ScopedEnv::ScopedEnv(const char *name, const QByteArray &value)
    : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
    if (value.isNull()) qunsetenv(name);
    else qputenv(name, value);
}

ScopedEnv::~ScopedEnv() {
    if (had_) qputenv(name_, old_);
    else qunsetenv(name_);
}

ScopedSetting::ScopedSetting(const QString &section, const QString &key, const QString &value)
    : section_(section), key_(key), old_(qx::Settings::overrideOf(section, key)) {
    qx::Settings::setOverride(section, key, value);
}

ScopedSetting::~ScopedSetting() {
    if (old_) qx::Settings::setOverride(section_, key_, *old_);
    else qx::Settings::clearOverride(section_, key_);
}

bool withModal(const std::function<void()> &show, const std::function<void(QDialog *)> &inspect) {
    bool seen = false;
    // The look runs inside the modal loop `show` opens; when it opens none, the guard's end at
    // return takes the pending look with it instead of leaving it to run on a later loop with
    // references to this frame.
    QObject guard;
    QTimer::singleShot(0, &guard, [&] {
        auto *dlg = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dlg) return;
        seen = true;
        inspect(dlg);
        dlg->close();
    });
    show();
    return seen;
}

namespace {

// Long enough for any scripted answer, which comes within a few polls of a few milliseconds, and
// for the work a scripted answer starts inside the window, on a loaded machine; a tenth of the test
// runner's time-out.
int gModalPatienceMs = 30000;

// Watches the modal window the program waits on. A modal window that stays the active one while
// the event loop it opened runs idle past the patience was not expected by the test: the test
// fails, naming the window, and the window is closed so that the test goes on to its end.
class ModalWatch : public QObject {
public:
    ModalWatch() {
        timer_.setInterval(50);
        connect(&timer_, &QTimer::timeout, this, &ModalWatch::look);
        timer_.start();
    }

private:
    void look() {
        QWidget *w = QApplication::activeModalWidget();
        // Only a window waited on in a nested event loop can hang a test; one shown without a loop
        // of its own, or a progress window over running work, cannot.
        if (!w || QThread::currentThread()->loopLevel() == 0 || qobject_cast<QProgressDialog *>(w)) {
            window_ = nullptr;
            return;
        }
        if (w != window_) {
            window_ = w;
            since_.start();
            return;
        }
        if (since_.elapsed() < gModalPatienceMs) return;
        ADD_FAILURE() << "an unexpected modal window came up and nobody answered it: "
                      << w->metaObject()->className() << " \"" << w->windowTitle().toStdString() << '"';
        since_.start();
        if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
        else w->close();
    }

    QTimer timer_;
    QPointer<QWidget> window_;
    QElapsedTimer since_;
};

// A test that moves the process into another folder (the login does, into the program folder)
// leaves it where it found it: the next test of the same process must not start in a folder the
// last one deleted.
class KeepWorkingFolder : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override { folder_ = QDir::currentPath(); }
    void OnTestEnd(const ::testing::TestInfo &) override {
        if (!folder_.isEmpty()) QDir::setCurrent(folder_);
    }
    QString folder_;
};

}  // namespace

int setUnexpectedModalPatience(int ms) { return std::exchange(gModalPatienceMs, ms); }

namespace {

QtMessageHandler previousMessageHandler = nullptr;

// Qt's warnings that a window of the area or an editor of a view was handled wrongly fail the
// running test: they mark a fault of the program's own window handling that Qt only prints.
void failOnWindowMisuse(QtMsgType type, const QMessageLogContext &context, const QString &text) {
    static const char *const misuse[] = {"QAbstractItemView::closeEditor", "QMdiArea::"};
    if (type == QtWarningMsg && ::testing::UnitTest::GetInstance()->current_test_info()) {
        for (const char *m : misuse)
            if (text.startsWith(QLatin1String(m))) ADD_FAILURE() << "Qt warning: " << text.toStdString();
    }
    if (previousMessageHandler) {
        previousMessageHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        std::fflush(stderr);
    }
}

}  // namespace

void installTestWatches() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepWorkingFolder);
    previousMessageHandler = qInstallMessageHandler(failOnWindowMisuse);
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) new ModalWatch;  // lives with the process
}

QString runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const QString &pdf) {
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

QPointF wordPosition(const QString &pdf, const QString &word) {
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>") +
                                QRegularExpression::escape(word) + QStringLiteral("</word>"));
    const auto m = re.match(html);
    if (!m.hasMatch()) return QPointF(-1, -1);
    return QPointF(m.captured(1).toDouble(), m.captured(2).toDouble());
}

int pdfPages(const QString &pdf) {
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

bool withoutWidgets() { return qEnvironmentVariableIsSet("QX_TEST_NO_WIDGETS"); }

bool runWithoutWidgets(const QString &filter, QString *output) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QX_TEST_NO_WIDGETS"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    const bool ended = p.waitForFinished(240000);
    if (!ended) p.kill();
    const QString text = QString::fromUtf8(p.readAll());
    if (output) *output = text;
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    // A filter that names nothing also ends with 0: at least one test must have passed.
    static const QRegularExpression passed(QStringLiteral("\\[  PASSED  \\] ([1-9][0-9]*) test"));
    return passed.match(text).hasMatch() && !text.contains(QStringLiteral("[  SKIPPED ]"));
}

void screenshot(QWidget *form, const QString &name) {
    if (!form) return;
    const QString dir = QDir(distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
    QDir().mkpath(dir);
    form->resize(1280, 800);
    form->show();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    form->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

void walkStep(QWidget *w, const QString &walk, const QString &name) {
    static QHash<QString, int> steps;
    const QString dir = qEnvironmentVariable("QX_SCREENSHOT_DIR");
    if (dir.isEmpty() || !w) return;
    QDir().mkpath(dir);
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    w->grab().save(QStringLiteral("%1/%2-%3-%4.png").arg(dir, walk).arg(++steps[walk], 2, 10, QLatin1Char('0')).arg(name));
}

bool killedAt(const char *step, const std::function<void()> &save, int occurrence) {
    constexpr int kKilled = 77;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        int seen = 0;
        qx::db::setSaveStepHook([&](const char *at) {
            if (std::strcmp(at, step) == 0 && ++seen == occurrence) ::_exit(kKilled);
        });
        try {
            save();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
}

}  // namespace qx::testing
