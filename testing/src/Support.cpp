#include "qx/testing/Support.h"
#include "qx/ui/AreaWindow.h"
#include "qx/testing/ChildRun.h"
#include "qx/testing/KilledAt.h"
#include "qx/testing/WriteAll.h"

#include "qx/testing/ProgramFolder.h"
#include "qx/Settings.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QStyleOptionSpinBox>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QHash>
#include <QInputMethodEvent>
#include <QElapsedTimer>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <utility>

#include "qx/db/PendingSave.h"
#include "qx/WriteFailure.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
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

void typeText(QWidget *w, const QString &text) {
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(w, &event);
}

void clickSpinArrow(QAbstractSpinBox *spin, bool up) {
    QStyleOptionSpinBox opt;
    opt.initFrom(spin);
    opt.rect = spin->rect();
    opt.subControls = QStyle::SC_All;
    opt.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    opt.frame = spin->hasFrame();
    opt.buttonSymbols = spin->buttonSymbols();
    const QRect arrow = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt,
                                                      up ? QStyle::SC_SpinBoxUp : QStyle::SC_SpinBoxDown, spin);
    const QPointF at = arrow.center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(type, at, spin->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(spin, &e);
    }
}

void turnWheel(QWidget *w, int steps) {
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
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
            if (text.startsWith(QLatin1String(m))) {
                ADD_FAILURE() << "Qt warning: " << text.toStdString();
            }
    }
    if (previousMessageHandler) {
        previousMessageHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        std::fflush(stderr);
    }
}

}  // namespace

namespace {
void keepQtWarning(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtDebugMsg || type == QtInfoMsg || text.startsWith(QLatin1String("This plugin does not support"))) return;
    QtWarnings::lines() << text;
}
}  // namespace

QtWarnings::QtWarnings() {
    lines().clear();
    previous_ = qInstallMessageHandler(keepQtWarning);
}

QtWarnings::~QtWarnings() { qInstallMessageHandler(previous_); }

QStringList &QtWarnings::lines() {
    static QStringList kept;
    return kept;
}

void installTestWatches() {
    ::testing::UnitTest::GetInstance()->listeners().Append(new KeepWorkingFolder);
    previousMessageHandler = qInstallMessageHandler(failOnWindowMisuse);
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        new ModalWatch;  // lives with the process
        // The program's own watches over every window (Esc, Tab and Return), from the first test
        // on as the program's main installs them at start: a form or typed input would otherwise
        // install them halfway through the program, and the tests before it would run without them.
        qx::ui::installInputWatch();
    }
}

void waitUntil(const std::function<bool()> &condition, std::source_location where) {
    QElapsedTimer waited;
    waited.start();
    bool said = false;
    while (!condition()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (condition()) return;
        if (!said && waited.elapsed() > 10000) {
            said = true;
            std::fprintf(stderr, "still waiting at %s:%u, after ten seconds\n", where.file_name(), unsigned(where.line()));
            std::fflush(stderr);
        }
        // What the condition waits for may come from another thread or process, not as an event.
        QThread::msleep(2);
    }
}

namespace {
bool waitForWindow(QWidget *w, bool (QWindow::*state)() const, std::source_location where) {
    if (!w || !w->window()->windowHandle()) return false;
    waitUntil([&] {
        const QWindow *window = w->window()->windowHandle();
        return window && (window->*state)();
    }, where);
    return true;
}
}  // namespace

bool waitUntilExposed(QWidget *w, std::source_location where) { return waitForWindow(w, &QWindow::isExposed, where); }
bool waitUntilActive(QWidget *w, std::source_location where) { return waitForWindow(w, &QWindow::isActive, where); }

void runAsOperatorAction(const std::function<void()> &action) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr escaped;
    // After the watches connected before it: they see the loop about to wait first.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop, [&] {
        if (done) loop.quit();
    });
    QTimer::singleShot(0, &loop, [&] {
        try {
            action();
        } catch (...) {
            escaped = std::current_exception();  // thrown again below, outside the event loop
        }
        done = true;
    });
    loop.exec();
    if (escaped) std::rethrow_exception(escaped);
}

QString runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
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

bool runThisProgramAnew(const QString &filter, const QList<std::pair<QString, QString>> &vars, QString *output) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"GTEST_SHARD_INDEX", "GTEST_TOTAL_SHARDS", "GTEST_SHARD_STATUS_FILE", "GTEST_OUTPUT"})
        env.remove(QString::fromLatin1(name));
    for (const auto &[name, value] : vars) env.insert(name, value);
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + filter});
    const bool ended = p.waitForFinished(-1);
    const QString text = QString::fromUtf8(p.readAll());
    if (output) *output = text;
    if (!ended || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return false;
    // A filter that names nothing also ends with 0: at least one test must have passed.
    static const QRegularExpression passed(QStringLiteral("\\[  PASSED  \\] ([1-9][0-9]*) test"));
    return passed.match(text).hasMatch() && !text.contains(QStringLiteral("[  SKIPPED ]"));
}

bool runWithoutWidgets(const QString &filter, QString *output) {
    return runThisProgramAnew(filter, {{QStringLiteral("QX_TEST_NO_WIDGETS"), QStringLiteral("1")}}, output);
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

namespace {
constexpr int kKilled = 77;

// Runs `call` in a child process that `arm` first prepares (it installs the hook that ends the
// child with kKilled); answers whether the child ended there.
bool killedInChild(const std::function<void()> &arm, const std::function<void()> &call) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        arm();
        try {
            call();
        } catch (...) {
        }
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == kKilled;
}
}  // namespace

bool killedAt(const char *step, const std::function<void()> &save, int occurrence) {
    int seen = 0;
    return killedInChild(
        [&] {
            qx::db::setSaveStepHook([&](const char *at) {
                if (std::strcmp(at, step) == 0 && ++seen == occurrence) ::_exit(kKilled);
            });
        },
        save);
}

bool killedAtFileStep(size_t index, const std::function<void()> &call,
                      const std::function<int(qx::FileStep step, const QString &path)> &answer) {
    size_t seen = 0;
    return killedInChild(
        [&] {
            qx::setFileFaultHook([&](qx::FileStep step, const QString &path) {
                if (step != qx::FileStep::Read && step != qx::FileStep::Remove && seen++ == index) ::_exit(kKilled);
                return answer ? answer(step, path) : 0;
            });
        },
        call);
}

qint64 statusKiB(const char *field) {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    qint64 kib = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0 && line[n] == ':') kib = std::atoll(line + n + 1);
    std::fclose(f);
    return kib;
}

namespace {

// Swallows what would make a window paint. Qt's raster engine hands a large fill to its thread
// pool and waits for it; a child of fork() has none of the pool's threads, so a child that paints
// can wait forever. A call run in a child looks at no pixels.
class NoPainting : public QObject {
    bool eventFilter(QObject *, QEvent *e) override {
        return e->type() == QEvent::Expose || e->type() == QEvent::UpdateRequest || e->type() == QEvent::Paint;
    }
};
}  // namespace

ChildRun runInChild(const std::function<QString()> &call) {
    ChildRun run;
    int fds[2];
    if (::pipe(fds) != 0) return run;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return run;
    }
    if (child == 0) {
        ::close(fds[0]);
        // No time limit of its own: the child ends with the test program, which the runner's limit ends.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(new NoPainting);
        // The peak starts again from what the child holds now (Linux: "5" resets it).
        if (FILE *f = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", f);
            std::fclose(f);
        }
        const qint64 start = statusKiB("VmRSS");
        QByteArray answer;
        try {
            answer = call().toUtf8();
        } catch (...) {
            ::_exit(2);
        }
        const qint64 peak = statusKiB("VmHWM");
        rusage self{};
        ::getrusage(RUSAGE_SELF, &self);
        const qint64 figures[2] = {
            start < 0 || peak < 0 ? -1 : peak - start,
            qint64(self.ru_utime.tv_sec + self.ru_stime.tv_sec) * 1000 + (self.ru_utime.tv_usec + self.ru_stime.tv_usec) / 1000};
        const bool written = writeAll(fds[1], reinterpret_cast<const char *>(figures), sizeof figures) &&
                             writeAll(fds[1], answer.constData(), size_t(answer.size()));
        ::_exit(written ? 0 : 1);
    }
    ::close(fds[1]);
    QByteArray out;
    char buf[65536];
    for (;;) {
        const ssize_t r = ::read(fds[0], buf, sizeof buf);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        out.append(buf, r);
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    qint64 figures[2];
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || out.size() < qsizetype(sizeof figures)) return run;
    std::memcpy(figures, out.constData(), sizeof figures);
    run.ended = true;
    run.memoryGrowthKiB = figures[0];
    run.cpuMs = figures[1];
    run.answer = QString::fromUtf8(out.mid(sizeof figures));
    return run;
}

void expectEveryCloseAsks(qx::ui::ScriptedDialogs &dialogs, const ClosePaths &paths, const std::function<void()> &kept) {
    for (const auto &[what, close] : paths) {
        SCOPED_TRACE(what);
        dialogs.clear();
        dialogs.queueButton(qx::ui::Cancel);
        close();
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
        kept();
        if (::testing::Test::HasFatalFailure()) return;  // the window is gone: no further path
    }
}

}  // namespace qx::testing
