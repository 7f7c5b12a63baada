// A random key-and-mouse run over the client, for a person to start by hand (scripts/monkey), never
// in CI. Usage: qx_monkey <program folder> <seconds> <seed> <user id> [<password>]
// The program folder is a scratch copy: the sample taxpayer is added to it, the user logs in, and
// for the given time a timer sends one random action at a time to whatever window is in front (a
// message box, a chooser, a form of the area, the main window): clicks and double clicks on
// visible widgets, turns of the wheel, keys (letters, digits, Tab, Enter, Esc, arrows, F-keys,
// Ctrl+F4, Ctrl+V, Alt+letter), typed text, and every so often one of the main window's panels,
// so every panel is visited. File and folder choosers answer inside the scratch folder (or are cancelled), so the
// run writes nowhere else; printing goes to a PDF there.
// It prints, on stdout, one line "figures: actions=N warnings=N hang=0|1 ended=<why>"; every Qt
// warning goes to stderr as "qt-warning: <text>". A hang (the event loop silent for 30 s) prints
// the last actions and ends the process with code 3; a crash is seen by the caller (a signal).
#include "SampleTaxpayer.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/common/DataModules.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/MainFrm.h"
#include "qx/main/Shell.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <thread>

using namespace qx;

namespace {

// The run's one source of chance, seeded from the command line so a run can be repeated.
QRandomGenerator &rng() {
    static QRandomGenerator generator;
    return generator;
}

std::atomic<long> gHeartbeat{0};
std::atomic<long> gWarnings{0};
std::atomic<long> gActions{0};
QMutex gLastMutex;
std::deque<QString> gLast;  // the latest actions, for a hang or a crash report

void noteAction(const QString &what) {
    ++gActions;
    QMutexLocker lock(&gLastMutex);
    gLast.push_back(what);
    if (gLast.size() > 20) gLast.pop_front();
    std::fprintf(stdout, "action %ld: %s\n", gActions.load(), qPrintable(what));
    std::fflush(stdout);
}

void messages(QtMsgType type, const QMessageLogContext &, const QString &text) {
    if (type == QtDebugMsg || type == QtInfoMsg) return;
    ++gWarnings;
    std::fprintf(stderr, "qt-warning: %s\n", qPrintable(text));
    std::fflush(stderr);
}

// The choosers answer inside the scratch folder; the message boxes and input boxes stay real.
class MonkeyDialogs : public ui::QtDialogs {
public:
    explicit MonkeyDialogs(QString folder) : folder_(std::move(folder)) {}
    QString openFileName(const QString &, const QString &, const QString &) override { return pick(false); }
    QString saveFileName(const QString &, const QString &, const QString &) override { return pick(true); }
    QString folderName(const QString &, const QString &) override {
        if (rng().bounded(3) == 0) return QString();
        const QString dir = folder_ + QStringLiteral("/chosen");
        // dropped: a chosen folder that is not there is one more wrong answer the program must take
        (void)QDir().mkpath(dir);
        return dir;
    }

private:
    QString pick(bool save) {
        if (rng().bounded(3) == 0) return QString();
        const QString dir = folder_ + QStringLiteral("/chosen");
        // dropped: a chosen folder that is not there is one more wrong answer the program must take
        (void)QDir().mkpath(dir);
        if (!save) {
            const QStringList files = QDir(dir).entryList(QDir::Files);
            if (!files.isEmpty())
                return dir + QLatin1Char('/') + files.at(rng().bounded(files.size()));
        }
        return dir + QStringLiteral("/file%1").arg(rng().bounded(5));
    }
    QString folder_;
};

// The window in front: a popup, a modal window, the active window, or the main window.
QWidget *front(QWidget *mainWindow) {
    if (QWidget *w = QApplication::activePopupWidget()) return w;
    if (QWidget *w = QApplication::activeModalWidget()) return w;
    if (QWidget *w = QApplication::activeWindow()) return w;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (QWidget *w : tops)
        if (w->isVisible() && w->isModal()) return w;
    return mainWindow && mainWindow->isVisible() ? mainWindow : nullptr;
}

QString describe(QWidget *w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty()) text += QLatin1Char('#') + w->objectName();
    if (auto *b = qobject_cast<QAbstractButton *>(w)) text += QStringLiteral(" \"%1\"").arg(b->text());
    return text;
}

// Ends the run: the figures, then out at once, whatever nested loops the windows in front run.
[[noreturn]] void finish(const char *why) {
    std::fprintf(stdout, "figures: actions=%ld warnings=%ld hang=0 ended=%s\n", gActions.load(), gWarnings.load(), why);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(0);
}

class Monkey : public QObject {
public:
    Monkey(main::TFrm_MainFrm *frm, qint64 seconds) : frm_(frm), deadline_(seconds * 1000) {
        clock_.start();
        next();
    }

private:
    // Each action is a timer of its own: an action that opens a modal window runs that window's
    // loop inside its own call, where a repeating timer would not fire again.
    void next() { QTimer::singleShot(15, this, [this] { step(); }); }

    void step() {
        if (clock_.elapsed() > deadline_) finish("time");
        next();
        if (!frm_ || !frm_->isVisible()) {
            // The operator left through the exit path; its last questions are still answered.
            if (QWidget *modal = QApplication::activeModalWidget()) return randomKeyOrClick(modal);
            finish("exit");
        }
        const long n = gActions.load();
        // Every 120 actions with no modal window in front, one of the panels.
        if (n % 120 == 0 && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()) {
            const int panel = (n / 120) % 3;
            noteAction(QStringLiteral("panel %1").arg(panel));
            if (panel == 0) frm_->Image3Click();
            else if (panel == 1) frm_->Image2Click();
            else frm_->Image8Click();
            return;
        }
        QWidget *w = front(frm_);
        if (!w) {
            noteAction(QStringLiteral("nothing in front"));
            return;
        }
        randomKeyOrClick(w);
    }

    void randomKeyOrClick(QWidget *top) {
        QRandomGenerator *r = &rng();
        const int kind = r->bounded(100);
        if (kind < 50) click(top, r->bounded(6) == 0);
        else if (kind < 58) wheel(top);
        else if (kind < 85) key(top);
        else typeText(top);
    }

    QWidget *randomChild(QWidget *top) {
        QList<QWidget *> candidates;
        for (QWidget *c : top->findChildren<QWidget *>()) {
            if (!c->isVisible() || !c->isEnabled() || c->width() < 2 || c->height() < 2) continue;
            if (c->window() != top) continue;
            const QString name = c->objectName();
            // The exit icon, the "end without a question" label and the exit menu item end the run.
            if (name == QLatin1String("Image9") || name == QLatin1String("RzLabel3") ||
                name == QLatin1String("nexit"))
                continue;
            candidates << c;
        }
        if (candidates.isEmpty()) return top;
        return candidates.at(rng().bounded(candidates.size()));
    }

    void click(QWidget *top, bool twice) {
        QWidget *c = randomChild(top);
        QRandomGenerator *r = &rng();
        const QPoint at(r->bounded(qMax(1, c->width())), r->bounded(qMax(1, c->height())));
        const Qt::MouseButton button = r->bounded(10) == 0 ? Qt::RightButton : Qt::LeftButton;
        noteAction(QStringLiteral("%1 %2 at %3,%4")
                       .arg(twice ? QStringLiteral("double-click") : QStringLiteral("click"), describe(c))
                       .arg(at.x())
                       .arg(at.y()));
        QPointer<QWidget> guard(c);
        if (twice) QTest::mouseDClick(c, button, Qt::NoModifier, at);
        else QTest::mouseClick(c, button, Qt::NoModifier, at);
        Q_UNUSED(guard);
    }

    // A turn of the mouse wheel, one notch up or down, over a visible widget.
    void wheel(QWidget *top) {
        QWidget *c = randomChild(top);
        QRandomGenerator *r = &rng();
        const QPoint at(r->bounded(qMax(1, c->width())), r->bounded(qMax(1, c->height())));
        const int delta = r->bounded(2) == 0 ? 120 : -120;
        noteAction(QStringLiteral("wheel %1 %2 at %3,%4").arg(delta).arg(describe(c)).arg(at.x()).arg(at.y()));
        QWheelEvent event(QPointF(at), QPointF(c->mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(c, &event);
    }

    void key(QWidget *top) {
        static const Qt::Key keys[] = {Qt::Key_Tab,   Qt::Key_Backtab, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape,
                                       Qt::Key_Up,    Qt::Key_Down,    Qt::Key_Left,   Qt::Key_Right, Qt::Key_Space,
                                       Qt::Key_Delete, Qt::Key_Backspace, Qt::Key_Home, Qt::Key_End,  Qt::Key_PageDown,
                                       Qt::Key_F1,    Qt::Key_F2,      Qt::Key_F3,     Qt::Key_F4,    Qt::Key_F5,
                                       Qt::Key_F8,    Qt::Key_F9,      Qt::Key_F10,    Qt::Key_F12,   Qt::Key_1,
                                       Qt::Key_5,     Qt::Key_0,       Qt::Key_A,      Qt::Key_K,     Qt::Key_S};
        QRandomGenerator *r = &rng();
        const Qt::Key k = keys[r->bounded(int(std::size(keys)))];
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        const int m = r->bounded(20);
        if (m == 0) mods = Qt::ControlModifier;
        else if (m == 1) mods = Qt::AltModifier;
        else if (m == 2) mods = Qt::ShiftModifier;
        // Alt+F4 would close the main window like its exit; Ctrl+F4 closes a window of the area.
        if (k == Qt::Key_F4 && mods == Qt::AltModifier) mods = Qt::ControlModifier;
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != top) target = top;
        noteAction(QStringLiteral("key %1 mods %2 to %3").arg(int(k), 0, 16).arg(int(mods), 0, 16).arg(describe(target)));
        QTest::keyClick(target, k, mods);
    }

    void typeText(QWidget *top) {
        static const char *texts[] = {"123", "800.00", "1234567.89", "-5", "admin", "测试", "abc", "2024-03", "0", ""};
        QRandomGenerator *r = &rng();
        const QString text = QString::fromUtf8(texts[r->bounded(int(std::size(texts)))]);
        QWidget *target = QApplication::focusWidget();
        if (!target || target->window() != top) target = top;
        noteAction(QStringLiteral("type \"%1\" to %2").arg(text, describe(target)));
        // QTest types ASCII only; other characters go as key events carrying their text, as an
        // input method delivers them.
        QPointer<QWidget> guard(target);
        for (const QChar c : text) {
            if (!guard) break;
            if (c.unicode() < 128) {
                QTest::keyClick(guard, char(c.unicode()));
            } else {
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(guard, &press);
                if (!guard) break;
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(guard, &release);
            }
        }
    }

    QPointer<main::TFrm_MainFrm> frm_;
    QElapsedTimer clock_;
    qint64 deadline_;
};

}  // namespace

int main(int argc, char **argv) {
    qInstallMessageHandler(messages);
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: qx_monkey <program folder> <seconds> <seed> <user id> [<password>]\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const qint64 seconds = QByteArray(argv[2]).toLongLong();
    rng().seed(QByteArray(argv[3]).toUInt());
    const QString user = QString::fromLocal8Bit(argv[4]);
    const QString password = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    qputenv("QX_PRINT_PDF", QString(folder + QStringLiteral("/printed.pdf")).toLocal8Bit());
    setProgramFolder(folder);
    Settings::reload();
    ui::installWindowPlacement();
    ui::installInputWatch();
    main::formCatalogue();

    common::TDM_DB dm;
    common::DM_DB = &dm;
    auto *frm = new main::TFrm_MainFrm;
    main::Frm_MainFrm = frm;
    auto *login = new main::TfrmMain;
    main::frmMain = login;
    common::TDM_MDB mdb;
    common::DM_MDB = &mdb;
    QApplication::setApplicationDisplayName(main::applicationTitle());
    if (!QFile::exists(programPath(QStringLiteral("DB/Tax_Invoice_3702001001.db")))) tools::addSampleTaxpayer();
    MonkeyDialogs monkeyDialogs(folder);
    ui::Dialogs::install(&monkeyDialogs);

    // The watchdog: the event loop beats every 100 ms; 30 s of silence is a hang.
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [] { ++gHeartbeat; });
    beat.start(100);
    std::thread([] {
        long last = -1;
        int silent = 0;
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const long now = gHeartbeat.load();
            silent = now == last ? silent + 1 : 0;
            last = now;
            if (silent >= 30) {
                QMutexLocker lock(&gLastMutex);
                std::fprintf(stdout, "HANG after %ld actions; the last ones:\n", gActions.load());
                for (const QString &a : gLast) std::fprintf(stdout, "  %s\n", qPrintable(a));
                std::fprintf(stdout, "figures: actions=%ld warnings=%ld hang=1 ended=hang\n", gActions.load(),
                             gWarnings.load());
                std::fflush(stdout);
                std::_Exit(3);
            }
        }
    }).detach();

    login->show();
    QCoreApplication::processEvents();
    login->cxComboBox1->setCurrentIndex(login->cxComboBox1->findText(QStringLiteral("3702001001")));
    login->Edt_User->setText(user);
    login->Edt_UserExit();
    login->Edt_Pwd->setText(password);
    login->RzBitBtn1Click();
    if (!login->loggedIn()) {
        std::fprintf(stdout, "figures: actions=0 warnings=%ld hang=0 ended=login-refused\n", gWarnings.load());
        return 1;
    }
    frm->showNormal();
    frm->resize(1024, 720);

    Monkey monkey(frm, seconds);
    QApplication::exec();
    finish("exit");
}
