// The doubt about the disk that no message carried, said when the operator's action ends: in the
// window he gave his last input in, and never over a box or chooser that asks him something.
#include "qx/ui/Dialogs.h"

#include "qx/FileUtil.h"
#include "qx/testing/Support.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QPointingDevice>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace qx::ui;
using qx::testing::runAsOperatorAction;

namespace {

const QString kNote = QStringLiteral("数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：");

// Runs an operator action that (after `first`, the operator's input) notes a doubt and then runs a
// wait of its own, one loop further in; answers what was said during that wait.
QStringList saidInAWaitOfTheAction(const ScriptedDialogs &d, qx::WriteCause cause,
                                   const std::function<void()> &first = {}) {
    QStringList said;
    runAsOperatorAction([&] {
        if (first) first();
        qx::noteDiskDoubt(cause);
        runAsOperatorAction([] {});
        said = d.messages();
    });
    return said;
}

// Notes a doubt when the watched widget receives an event of the given type, as a save behind
// that input would. A touch is taken there, so that no click is made of it.
class NotesADoubt : public QObject {
public:
    explicit NotesADoubt(QEvent::Type type) : type_(type) {}
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() != type_) return false;
        qx::noteDiskDoubt(qx::WriteCause::DeviceError);
        if (type_ != QEvent::TouchBegin) return false;
        e->accept();
        return true;
    }

private:
    QEvent::Type type_;
};

// Runs this test again in a new process, with `vars` added to its environment, and expects it passed.
void expectPassedAnew(const QList<std::pair<QString, QString>> &vars) {
    const ::testing::TestInfo *self = ::testing::UnitTest::GetInstance()->current_test_info();
    QString out;
    EXPECT_TRUE(qx::testing::runThisProgramAnew(
        QStringLiteral("%1.%2").arg(QLatin1String(self->test_suite_name()), QLatin1String(self->name())), vars, &out))
        << qPrintable(out);
}

QPointingDevice *touchScreen() {
    static QPointingDevice *const screen = QTest::createTouchDevice();
    return screen;
}

}  // namespace

// A save behind the operator's input in a form over the main window (a loop of its own) is said
// there, when that loop waits for his next input, while the form is still open; the same event
// sent by the program, not by him, ends no action of his: its doubt waits for the form's end.
TEST(DiskDoubtWatch, ADoubtIsSaidInTheFormTheOperatorWorksIn) {
    ScriptedDialogs d;
    struct Case {
        const char *what;
        QEvent::Type type;
        std::function<void(QWidget *)> give;
        bool saidInTheForm;
        std::function<void(QWidget *)> lift = {};   // what the operator lets go of once the form waited
    };
    const Case cases[] = {
        {"a key", QEvent::KeyPress, [](QWidget *w) { QTest::keyClick(w, Qt::Key_Space); }, true},
        // The key is still down when the form waits: its press is the operator's input.
        {"a key held down",
         QEvent::KeyPress,
         [](QWidget *w) { QTest::keyPress(w, Qt::Key_Space); },
         true,
         [](QWidget *w) { QTest::keyRelease(w, Qt::Key_Space); }},
        {"a click", QEvent::MouseButtonPress, [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }, true},
        // The button is still down when the form waits: its press is the operator's input.
        {"a button held down",
         QEvent::MouseButtonPress,
         [](QWidget *w) { QTest::mousePress(w, Qt::LeftButton); },
         true,
         [](QWidget *w) { QTest::mouseRelease(w, Qt::LeftButton); }},
        {"a double click", QEvent::MouseButtonDblClick, [](QWidget *w) { QTest::mouseDClick(w, Qt::LeftButton); }, true},
        // The platform hands a turn of the wheel to the window under the pointer, which passes it
        // on to the widget there.
        {"a turn of the wheel",
         QEvent::Wheel,
         [](QWidget *w) {
             const QPointF at = w->mapTo(w->window(), QPointF(5, 5));
             QWheelEvent e(at, w->window()->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
             // As QTest hands its keys on: sendEvent would take the platform's mark away.
             QSpontaneKeyEvent::setSpontaneous(&e);
             (void)qApp->notify(w->window()->windowHandle(), &e);
         },
         true},
        // The finger is still down when the form waits: the touch's start is the operator's input.
        {"a touch",
         QEvent::TouchBegin,
         [](QWidget *w) { QTest::touchEvent(w, touchScreen()).press(0, QPoint(5, 5), w); },
         true,
         [](QWidget *w) { QTest::touchEvent(w, touchScreen()).release(0, QPoint(5, 5), w); }},
        {"a key the program sends",
         QEvent::KeyPress,
         [](QWidget *w) {
             QKeyEvent e(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
             QApplication::sendEvent(w, &e);
         },
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        runAsOperatorAction([] {});  // the main window waits for the operator
        QDialog form;
        auto *save = new QPushButton(QStringLiteral("保存"), &form);
        NotesADoubt notes(c.type);
        save->installEventFilter(&notes);
        save->setAttribute(Qt::WA_AcceptTouchEvents);
        bool given = false;
        QStringList saidInTheForm;
        // Connected after the watch: it sees the form's loop about to wait first.
        const QMetaObject::Connection waits =
            QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &form, [&] {
                if (!given || !form.isVisible()) return;
                saidInTheForm = d.messages();
                if (c.lift) c.lift(save);
                form.accept();
            });
        runAsOperatorAction([&] {
            QTimer::singleShot(0, &form, [&] {
                c.give(save);
                given = true;
            });
            form.exec();
        });
        QObject::disconnect(waits);
        EXPECT_EQ(saidInTheForm, c.saidInTheForm ? QStringList{kNote + QStringLiteral("磁盘读写错误")} : QStringList());
        // Said once, in the form or when the operator's action ends.
        EXPECT_EQ(d.messages(), QStringList{kNote + QStringLiteral("磁盘读写错误")});
        // Back in the main window, a wait the next action runs itself is again no end of it.
        d.clear();
        EXPECT_EQ(saidInAWaitOfTheAction(d, qx::WriteCause::DiskFull), QStringList());
        EXPECT_EQ(d.messages(), QStringList{kNote + QStringLiteral("磁盘空间不足")});
    }
}

// A wait the operator's action runs in a form (one loop further in) is no end of his action, and it
// leaves the form's loop the one his input came through: the doubt is said in the form once the
// action is over, not held until the form closes.
TEST(DiskDoubtWatch, AWaitOfAnActionInAFormLeavesItsDoubtToTheForm) {
    ScriptedDialogs d;
    runAsOperatorAction([] {});  // the main window waits for the operator
    QDialog form;
    auto *save = new QPushButton(QStringLiteral("保存"), &form);
    bool done = false;
    QStringList saidInTheWait, saidInTheForm;
    QObject::connect(save, &QPushButton::clicked, &form, [&] {
        qx::noteDiskDoubt(qx::WriteCause::DeviceError);
        runAsOperatorAction([] {});  // the save's own wait, one loop further in
        saidInTheWait = d.messages();
        done = true;
    });
    // Connected after the watch: it sees the form's loop about to wait first.
    const QMetaObject::Connection waits =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &form, [&] {
            if (!done || !form.isVisible()) return;
            saidInTheForm = d.messages();
            form.accept();
        });
    runAsOperatorAction([&] {
        QTimer::singleShot(0, &form, [&] { QTest::keyClick(save, Qt::Key_Space); });
        form.exec();
    });
    QObject::disconnect(waits);
    ASSERT_TRUE(done);
    EXPECT_EQ(saidInTheWait, QStringList());
    EXPECT_EQ(saidInTheForm, QStringList{kNote + QStringLiteral("磁盘读写错误")});
    EXPECT_EQ(d.messages(), QStringList{kNote + QStringLiteral("磁盘读写错误")});
}

// Once the operator worked in a form, its loop is the one his next input comes through: a step the
// program then runs there by itself (a timer's save) ends when that loop waits again, and its doubt
// is said in the form, not held until the form closes.
TEST(DiskDoubtWatch, AStepTheProgramRunsInTheFormTheOperatorWorksInIsSaidThere) {
    ScriptedDialogs d;
    runAsOperatorAction([] {});  // the main window waits for the operator
    QDialog form;
    auto *save = new QPushButton(QStringLiteral("保存"), &form);
    enum { Opened, Typed, Saving, Saved } stage = Opened;
    QStringList saidInTheForm;
    // Connected after the watch: it sees the form's loop about to wait first.
    const QMetaObject::Connection waits =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &form, [&] {
            if (!form.isVisible()) return;
            if (stage == Typed) {
                // The form's loop waited after the operator's key: the program's own step comes.
                stage = Saving;
                QTimer::singleShot(0, &form, [&] {
                    qx::noteDiskDoubt(qx::WriteCause::DeviceError);
                    stage = Saved;
                });
            } else if (stage == Saved) {
                saidInTheForm = d.messages();
                form.accept();
            }
        });
    runAsOperatorAction([&] {
        QTimer::singleShot(0, &form, [&] {
            QTest::keyClick(save, Qt::Key_Space);
            stage = Typed;
        });
        form.exec();
    });
    QObject::disconnect(waits);
    EXPECT_EQ(saidInTheForm, QStringList{kNote + QStringLiteral("磁盘读写错误")});
    EXPECT_EQ(d.messages(), QStringList{kNote + QStringLiteral("磁盘读写错误")});
}

// A program's first doubt, noted before any loop of it ran (a save while it starts), is said when
// its first loop waits, whatever its cause: no doubt counts as said before the program said one.
// Only a new process shows the first state, so each cause is noted in a process of its own.
TEST(DiskDoubtWatch, AProgramsFirstDoubtIsSaidWhateverItsCause) {
    const QByteArray given = qgetenv("QX_TEST_FIRST_DOUBT");
    if (!given.isEmpty()) {  // the new process, which has run no loop yet
        ScriptedDialogs d;
        qx::noteDiskDoubt(static_cast<qx::WriteCause>(given.toInt()));
        runAsOperatorAction([] {});
        ASSERT_EQ(d.messages().size(), 1);
        EXPECT_TRUE(d.messages().front().startsWith(kNote)) << qPrintable(d.messages().front());
        return;
    }
    for (int cause = int(qx::WriteCause::None) + 1; cause <= int(qx::WriteCause::Empty); ++cause) {
        SCOPED_TRACE(cause);
        expectPassedAnew({{QStringLiteral("QX_TEST_FIRST_DOUBT"), QString::number(cause)}});
    }
}

// A program whose first loop, before it ever waited, runs an action that waits itself (a startup
// step asking the bureau): that wait, one loop in, is no end of the action, and the doubt noted
// before it is said once the program's loop waits. Only a new process shows the first state.
TEST(DiskDoubtWatch, AWaitOfTheProgramsFirstActionIsNoEndOfIt) {
    if (!qgetenv("QX_TEST_FIRST_WAIT").isEmpty()) {
        ScriptedDialogs d;
        qx::noteDiskDoubt(qx::WriteCause::DeviceError);
        QEventLoop program;
        QStringList saidInTheWait;
        // Posted, so it runs before the program's loop first waits.
        QMetaObject::invokeMethod(
            &program,
            [&] {
                runAsOperatorAction([] {});
                saidInTheWait = d.messages();
                program.quit();
            },
            Qt::QueuedConnection);
        program.exec();
        EXPECT_EQ(saidInTheWait, QStringList());
        runAsOperatorAction([] {});
        EXPECT_EQ(d.messages(), QStringList{kNote + QStringLiteral("磁盘读写错误")});
        return;
    }
    // Qt's own event loop, which delivers posted events before it first waits (the GLib one says
    // it waits before it delivers anything), as without GLib.
    expectPassedAnew({{QStringLiteral("QX_TEST_FIRST_WAIT"), QStringLiteral("1")}, {QStringLiteral("QT_NO_GLIB"), QStringLiteral("1")}});
}

// Input given while no loop ran (a handler called directly) ends with the first loop that waits.
TEST(DiskDoubtWatch, InputGivenOutsideAnyLoopEndsWithTheFirstOne) {
    ScriptedDialogs d;
    QPushButton save(QStringLiteral("保存"));
    NotesADoubt notes(QEvent::KeyPress);
    save.installEventFilter(&notes);
    QTest::keyClick(&save, Qt::Key_Space);
    runAsOperatorAction([] {});
    EXPECT_EQ(d.messages(), QStringList{kNote + QStringLiteral("磁盘读写错误")});
}

// The operator's input marks the loop it came through, not one deeper: a wait his action then runs
// itself (one loop further in) is no end of it, and the doubt is said once the action is over.
TEST(DiskDoubtWatch, AWaitAfterTheOperatorsInputIsNoEndOfHisAction) {
    ScriptedDialogs d;
    struct Case {
        const char *what;
        std::function<void(QWidget *)> give;
    };
    const Case cases[] = {
        {"a key", [](QWidget *w) { QTest::keyClick(w, Qt::Key_Space); }},
        {"a click", [](QWidget *w) { QTest::mouseClick(w, Qt::LeftButton); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        QPushButton save(QStringLiteral("保存"));
        EXPECT_EQ(saidInAWaitOfTheAction(d, qx::WriteCause::DeviceError, [&] { c.give(&save); }), QStringList());
        EXPECT_EQ(d.messages(), QStringList{kNote + QStringLiteral("磁盘读写错误")});
    }
}

// While a box or chooser of the Qt service asks the operator, even from a handler called where no
// loop ran, the doubt is not said over it: it is said once he has answered and the action ends.
TEST(QtDialogs, ADoubtIsNeverSaidOverABoxThatAsks) {
    struct Case {
        const char *what;
        std::function<void(QtDialogs &)> ask;
    };
    const Case cases[] = {
        {"a question", [](QtDialogs &qt) { (void)qt.askYesNo(QStringLiteral("是否打印？")); }},
        // A question is no message to carry the doubt, whatever buttons it offers.
        {"a question with one button",
         [](QtDialogs &qt) { (void)qt.message(QStringLiteral("是否打印？"), QString(), Icon::Question, Ok, Ok); }},
        // Nor is a box that offers a choice, whatever its icon.
        {"a warning with a choice",
         [](QtDialogs &qt) {
             (void)qt.message(QStringLiteral("文件已存在，是否覆盖？"), QString(), Icon::Warning, Yes | No, No);
         }},
        {"a file to open", [](QtDialogs &qt) { (void)qt.openFileName(QString(), QString(), QStringLiteral("*.zip")); }},
        {"a file to save", [](QtDialogs &qt) { (void)qt.saveFileName(QString(), QString(), QStringLiteral("*.zip")); }},
        {"a folder", [](QtDialogs &qt) { (void)qt.folderName(QString(), QString()); }},
        {"a text",
         [](QtDialogs &qt) {
             QString v;
             (void)qt.inputText(QStringLiteral("口令"), QStringLiteral("请输入"), v, false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        runAsOperatorAction([] {});
        int notesOverABox = 0, notes = 0;
        QTimer answer;
        answer.setInterval(5);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            QList<QDialog *> up;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QDialog *>(w); box && box->isVisible()) up << box;
            for (QDialog *box : up) {
                auto *m = qobject_cast<QMessageBox *>(box);
                if (m && m->text().startsWith(kNote)) {
                    ++notes;
                    if (up.size() > 1) ++notesOverABox;
                }
            }
            for (QDialog *box : up) box->reject();
        });
        answer.start();
        qx::noteDiskDoubt(qx::WriteCause::DiskFull);
        QtDialogs qt;
        c.ask(qt);
        EXPECT_EQ(notesOverABox, 0);
        runAsOperatorAction([] {});
        answer.stop();
        EXPECT_EQ(notes, 1);
        EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
    }
}

// A question asked while another one is up ends, once answered, only its own asking: a doubt noted
// after it is not said over the outer question, but once that is answered and the action ends.
TEST(QtDialogs, ADoubtWaitsForTheQuestionAroundAnAnsweredOne) {
    const QString outer = QStringLiteral("是否打印？"), inner = QStringLiteral("是否保存？");
    runAsOperatorAction([] {});
    QtDialogs qt;
    bool outerAsks = true, innerAnswered = false;
    int notes = 0, notesOverTheQuestion = 0;
    // Answers the inner question and every note; the outer question stays up until its loop waits
    // again after the inner one was answered.
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->text() == outer) return;
        if (box->text().startsWith(kNote)) {
            ++notes;
            if (outerAsks) ++notesOverTheQuestion;
        }
        box->reject();
    });
    answer.start();
    const QMetaObject::Connection waits =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &answer, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (innerAnswered && box && box->text() == outer) box->reject();
        });
    QTimer::singleShot(0, &answer, [&] {
        (void)qt.askYesNo(inner);
        qx::noteDiskDoubt(qx::WriteCause::DiskFull);
        innerAnswered = true;
    });
    (void)qt.askYesNo(outer);
    outerAsks = false;
    QObject::disconnect(waits);
    EXPECT_TRUE(innerAnswered);
    EXPECT_EQ(notesOverTheQuestion, 0);
    runAsOperatorAction([] {});
    answer.stop();
    EXPECT_EQ(notes, 1);
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
}

// A note that waits for the operator in a loop of its own (a dialogs service that asks no question
// through the Qt one), said from a wait outside any loop: a doubt noted while the note is up is
// never said within it, but after it, once the next action ends.
TEST(DiskDoubtWatch, ANoteIsNeverSaidWithinANoteThatWaits) {
    struct WaitingDialogs : Dialogs {
        QStringList said;
        int depth = 0, deepest = 0;
        int message(const QString &text, const QString &, Icon, int, int) override {
            said << text;
            deepest = std::max(deepest, ++depth);
            QEventLoop up;
            // While the first note is up a save notes another doubt; the operator then answers.
            if (said.size() == 1) QTimer::singleShot(0, &up, [] { qx::noteDiskDoubt(qx::WriteCause::DiskFull); });
            QTimer::singleShot(20, &up, &QEventLoop::quit);
            up.exec();
            --depth;
            return Ok;
        }
        QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
        QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
        QString folderName(const QString &, const QString &) override { return {}; }
        bool inputText(const QString &, const QString &, QString &, bool) override { return false; }
    };
    ScriptedDialogs before;   // puts back the service in place before it when the test ends
    WaitingDialogs waiting;
    Dialogs::install(&waiting);
    const auto restore = qScopeGuard([&] { Dialogs::install(&before); });
    qx::noteDiskDoubt(qx::WriteCause::DeviceError);
    // A wait of the program outside any loop (no loop runs yet): the doubt is said there.
    bool woken = false;
    QTimer::singleShot(0, [&] { woken = true; });
    while (!woken) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    EXPECT_EQ(waiting.said, QStringList{kNote + QStringLiteral("磁盘读写错误")});
    EXPECT_EQ(waiting.deepest, 1);
    runAsOperatorAction([] {});
    EXPECT_EQ(waiting.said, (QStringList{kNote + QStringLiteral("磁盘读写错误"), kNote + QStringLiteral("磁盘空间不足")}));
    EXPECT_EQ(waiting.deepest, 1);
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
}
