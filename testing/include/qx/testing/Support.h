#pragma once
// Small helpers the test suites share: readable texts in failure messages, an environment
// variable set for a scope, the first modal dialog answered, and the text and word positions of
// a PDF (read with pdftotext and pdfinfo).
#include "qx/ui/Dialogs.h"

#include <QByteArray>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <source_location>
#include <ostream>
#include <utility>
#include <vector>

class QAbstractSpinBox;
class QDialog;
class QWidget;

// Readable texts in failure messages (found by argument-dependent lookup, hence global).
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) {
    *os << '[';
    for (const QString &s : l) *os << '"' << s.toStdString() << "\" ";
    *os << ']';
}

namespace qx::testing {

// Sets an environment variable for the life of the object (a null value unsets it), then puts
// back what was there.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

// Overrides a setting of QxClient.ini (qx::Settings::setOverride) for the life of the object,
// then puts back the override that was there, or none.
class ScopedSetting {
public:
    ScopedSetting(const QString &section, const QString &key, const QString &value);
    ~ScopedSetting();
    ScopedSetting(const ScopedSetting &) = delete;
    ScopedSetting &operator=(const ScopedSetting &) = delete;

private:
    QString section_, key_;
    std::optional<QString> old_;
};

// Types `text` into `w` as an input method commits it, in one event: how the operator's Chinese
// text reaches a box (QTest's key clicks take ASCII only).
void typeText(QWidget *w, const QString &text);

// A click of the mouse on the up (or down) arrow of a spin box, and a turn of the wheel over a
// control by `steps` notches (positive: away from the operator), as the operator makes them.
void clickSpinArrow(QAbstractSpinBox *spin, bool up);
void turnWheel(QWidget *w, int steps);

// The ways of closing a window that a test tries, each named for the trace.
using ClosePaths = std::vector<std::pair<const char *, std::function<void()>>>;
// Tries each path with 取消 answered: each asks "是否保存录入的数据？" and nothing else, and
// `kept` (the test's checks that the window and what was typed are still there) holds after it;
// a fatal failure in `kept` ends the tries.
void expectEveryCloseAsks(qx::ui::ScriptedDialogs &dialogs, const ClosePaths &paths, const std::function<void()> &kept);

// Runs `show`; once a modal dialog is up, hands it to `inspect` and closes it. Answers whether a
// modal dialog came up.
bool withModal(const std::function<void()> &show, const std::function<void(QDialog *)> &inspect);

// How long a modal window may wait in its own event loop with nobody answering it before the
// running test fails and the window is closed (the test program watches every test this way, so a
// dialog the test did not expect ends the test instead of hanging it). Answers the previous value.
int setUnexpectedModalPatience(int ms);
// Installs the watch over modal windows, the program's own watches over every window (as its main
// does), the listener that puts the working folder back after each test and a message handler
// under which Qt's warnings of a misused area window or view editor fail the running test; the
// test programs' main calls it once, after the application object exists.
void installTestWatches();

// The warnings Qt says while it lives (a warning or worse; the offscreen platform's note on each
// dialog it shows left out: no fault of the program), kept in `lines()` until the next capture
// begins; the handler that was there before is put back at its end.
class QtWarnings {
public:
    QtWarnings();
    ~QtWarnings();
    QtWarnings(const QtWarnings &) = delete;
    QtWarnings &operator=(const QtWarnings &) = delete;
    static QStringList &lines();

private:
    QtMessageHandler previous_ = nullptr;
};

// Processes events until `condition` holds, without a time limit of its own: a wait that never
// ends is ended by the test runner's limit alone, so that a loaded machine fails no test that only
// ran slowly. After ten seconds it says once on the error output where it waits, so that a run
// ended by that limit shows what never came.
void waitUntil(const std::function<bool()> &condition,
               std::source_location where = std::source_location::current());

// Waits as waitUntil does until the window of `w` is exposed (shown on the screen), or active;
// false at once when that window was never shown.
[[nodiscard]] bool waitUntilExposed(QWidget *w, std::source_location where = std::source_location::current());
[[nodiscard]] bool waitUntilActive(QWidget *w, std::source_location where = std::source_location::current());

// Runs `action` as the program runs the operator's input: from the event loop, which then runs
// until it is about to wait for his next input, so that what the application does when his action
// ended (a doubt about the disk said on its own) is done; a loop the action runs itself is one
// level deeper, as in the program. An exception that leaves `action` is thrown again.
void runAsOperatorAction(const std::function<void()> &action);

// The standard output of a program run to its end.
QString runTool(const QString &program, const QStringList &args);
// The text of a PDF, laid out as on the page.
QString pdfText(const QString &pdf);
// The left and top edge (points) of the first word of a PDF that equals `word`; (-1, -1) when absent.
QPointF wordPosition(const QString &pdf, const QString &word);
// The left edge alone; -1 when absent.
inline double wordLeft(const QString &pdf, const QString &word) { return wordPosition(pdf, word).x(); }
// The page count of a PDF; -1 when it cannot be read.
int pdfPages(const QString &pdf);

// Runs the tests of this test program that `filter` (a GoogleTest filter) names, in a new process of
// this program with `vars` added to this process's environment (less what would make it run another
// share of them, the shard of a sharded run, or write over this one's report). Answers whether the
// process ended normally with every named test passed and at least one run; `output` takes what it
// printed.
[[nodiscard]] bool runThisProgramAnew(const QString &filter, const QList<std::pair<QString, QString>> &vars,
                                      QString *output);

// True in a test program started by runWithoutWidgets: it runs under a QCoreApplication, where
// creating a widget ends the process.
[[nodiscard]] bool withoutWidgets();
// Runs the tests of this test program that `filter` (a GoogleTest filter) names, in a new process
// of this program under a QCoreApplication. Answers whether the process ended normally with every
// named test passed and at least one run; `output` takes what it printed.
[[nodiscard]] bool runWithoutWidgets(const QString &filter, QString *output);

// A "Vm...:  <n> kB" figure of /proc/self/status (VmHWM: the process's peak resident memory so
// far); -1 when it cannot be read.
qint64 statusKiB(const char *field);

// A picture of a form for review, build/screenshots/<name>.png (beside the build's program
// folder, distDir()): the form shown at 1280 x 800 and grabbed.
void screenshot(QWidget *form, const QString &name);

// A picture of the window as the user sees it at a step of a walk, into the folder named by
// QX_SCREENSHOT_DIR (nothing without it): <walk>-<NN>-<name>.png, numbered in the order of the
// steps of that walk.
void walkStep(QWidget *w, const QString &walk, const QString &name);

}  // namespace qx::testing
