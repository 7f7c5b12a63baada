// The keyboard's ways through a form: where the focus starts when a form opens, Tab out of a grid
// at its ends, and a window-wide key standing aside for a form's own key.
#include "qx/testing/Support.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/KeyPaths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

namespace key_paths_test {

void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A form of named controls, made in the order given (the order of its focus chain).
struct Form : QWidget {
    QWidget *add(QWidget *w, const char *name) {
        w->setObjectName(QString::fromLatin1(name));
        layout()->addWidget(w);
        return w;
    }
    explicit Form(QWidget *parent = nullptr, Qt::WindowFlags flags = {}) : QWidget(parent, flags) { new QVBoxLayout(this); }
};

QLineEdit *readOnlyBox() {
    auto *e = new QLineEdit(QStringLiteral("133010920001"));
    e->setReadOnly(true);
    return e;
}

QString focusName() {
    QWidget *f = QApplication::focusWidget();
    return f ? f->objectName() : QStringLiteral("<none>");
}

// The state the style draws the control holding the keys with.
QStyle::State focusedState() {
    QStyleOption option;
    option.initFrom(QApplication::focusWidget());
    return option.state;
}

class KeyPaths : public ::testing::Test {
protected:
    void SetUp() override {
        qx::ui::installWindowPlacement();
        qx::ui::installInputWatch();
        main.setCentralWidget(area = new QMdiArea);
        main.setGeometry(0, 0, 1024, 720);
        main.show();
        main.activateWindow();
        settle();
    }
    // Fills `dialog` (over the main window) with `first` and a default button 确定, whose presses
    // `okPressed` counts, and shows it with `first` focused.
    void showFocusedBesideADefault(QDialog &dialog, QAbstractButton *first, int &okPressed) {
        auto *layout = new QVBoxLayout(&dialog);
        auto *ok = new QPushButton(QStringLiteral("确定"));
        ok->setDefault(true);
        layout->addWidget(first);
        layout->addWidget(ok);
        QObject::connect(ok, &QAbstractButton::clicked, [&okPressed] { ++okPressed; });
        dialog.show();
        settle();
        first->setFocus();
        qx::testing::waitUntil([&] { return first->hasFocus(); });
    }

    QMainWindow main;
    QMdiArea *area = nullptr;
};

// A form opens with the focus on its first input, in the area as in a window of its own: not on
// the frame, a box that only shows, a button, or a control that is hidden or disabled; a control
// the form gave the focus to itself keeps it; a form with no input starts on its first control.
TEST_F(KeyPaths, AFormOpensWithTheFocusOnItsFirstInput) {
    struct Case {
        const char *name;
        std::function<void(Form &)> build;
        const char *expected;
    };
    const Case cases[] = {
        {"after a box that shows and a button",
         [](Form &f) {
             f.add(readOnlyBox(), "shown");
             f.add(new QPushButton(QStringLiteral("查询")), "query");
             f.add(new QLineEdit, "payer");
         },
         "payer"},
        {"past hidden and disabled boxes",
         [](Form &f) {
             f.add(new QLineEdit, "hidden")->hide();
             f.add(new QLineEdit, "disabled")->setEnabled(false);
             f.add(new QComboBox, "kind");
         },
         "kind"},
        {"a grid is an input",
         [](Form &f) {
             f.add(new QPushButton(QStringLiteral("增加")), "add");
             f.add(new QTableWidget(2, 2), "grid");
         },
         "grid"},
        {"the form's own choice",
         [](Form &f) {
             f.add(new QLineEdit, "payer");
             f.add(new QPushButton(QStringLiteral("确定")), "ok")->setFocus();
         },
         "ok"},
        {"no input: the first control",
         [](Form &f) {
             f.add(readOnlyBox(), "shown");
             f.add(new QPushButton(QStringLiteral("退出")), "exit");
         },
         "exit"},
    };
    for (const Case &c : cases) {
        auto *form = new Form;
        c.build(*form);
        QMdiSubWindow *sub = qx::ui::showInArea(*area, form, false);
        settle();
        EXPECT_EQ(focusName(), QString::fromLatin1(c.expected)) << "in the area: " << c.name;
        sub->close();
        settle();
    }
    // A window of its own starts on its first input as well, and no input leaves the focus where
    // the window put it.
    for (const Case &c : cases) {
        if (QByteArray(c.expected) == "exit") continue;
        Form window(&main, Qt::Dialog);
        c.build(window);
        window.show();
        settle();
        EXPECT_EQ(focusName(), QString::fromLatin1(c.expected)) << "in a window of its own: " << c.name;
    }
}

// Tab goes through a grid's cells and on to the next control from its last cell; Shift+Tab back to
// the control before from its first; an edit open in the last cell keeps what was typed. A list
// that takes no typing passes Tab on at once from any of its cells, its cursor unchanged.
TEST_F(KeyPaths, TabLeavesAGridAtItsEnds) {
    auto *form = new Form;
    auto *before = static_cast<QLineEdit *>(form->add(new QLineEdit, "before"));
    auto *grid = static_cast<QTableWidget *>(form->add(new QTableWidget(2, 2), "grid"));
    auto *list = static_cast<QTableWidget *>(form->add(new QTableWidget(3, 2), "list"));
    auto *single = static_cast<QTableWidget *>(form->add(new QTableWidget(1, 1), "single"));
    form->add(new QPushButton(QStringLiteral("保存")), "save");
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) grid->setItem(r, c, new QTableWidgetItem);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    qx::ui::showInArea(*area, form, false);
    settle();
    ASSERT_EQ(focusName(), QStringLiteral("before"));

    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(focusName(), QStringLiteral("grid"));
    grid->setCurrentCell(0, 0);
    const std::pair<int, int> cells[] = {{0, 1}, {1, 0}, {1, 1}};
    for (auto [r, c] : cells) {
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_EQ(std::make_pair(grid->currentRow(), grid->currentColumn()), std::make_pair(r, c));
        EXPECT_EQ(focusName(), QStringLiteral("grid"));
    }
    // The last cell, with an edit open in it.
    grid->editItem(grid->item(1, 1));
    settle();
    QWidget *editor = QApplication::focusWidget();
    ASSERT_NE(editor, grid);
    QTest::keyClicks(editor, "12.5");
    QTest::keyClick(editor, Qt::Key_Tab);
    settle();
    EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("12.5"));
    EXPECT_EQ(focusName(), QStringLiteral("list"));
    EXPECT_EQ(std::make_pair(grid->currentRow(), grid->currentColumn()), std::make_pair(1, 1));

    list->setCurrentCell(1, 0);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("single"));
    EXPECT_EQ(std::make_pair(list->currentRow(), list->currentColumn()), std::make_pair(1, 0));
    // A grid of one cell: Tab has no cell to go to, also from its open edit.
    single->setItem(0, 0, new QTableWidgetItem);
    single->setCurrentCell(0, 0);
    single->editItem(single->item(0, 0));
    settle();
    QTest::keyClicks(QApplication::focusWidget(), "3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    settle();
    EXPECT_EQ(focusName(), QStringLiteral("save"));
    EXPECT_EQ(single->item(0, 0)->text(), QStringLiteral("3"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(focusName(), QStringLiteral("list"));
    QTest::keyClick(list, Qt::Key_Backtab);
    EXPECT_EQ(focusName(), QStringLiteral("grid"));
    EXPECT_EQ(std::make_pair(list->currentRow(), list->currentColumn()), std::make_pair(1, 0));

    // Back through the grid: Shift+Tab stays in it until its first cell, then leaves.
    grid->setCurrentCell(0, 1);
    QTest::keyClick(grid, Qt::Key_Backtab);
    EXPECT_EQ(std::make_pair(grid->currentRow(), grid->currentColumn()), std::make_pair(0, 0));
    EXPECT_EQ(focusName(), QStringLiteral("grid"));
    QTest::keyClick(grid, Qt::Key_Backtab);
    EXPECT_EQ(focusName(), QStringLiteral("before"));
}

// Tab goes round a form whose page control shows no tabs, also when they are hidden after the form
// opened: the hidden tab row is no stop, in the area as in a window of its own.
TEST_F(KeyPaths, TabGoesRoundPagesWhoseTabsAreHidden) {
    for (const bool inArea : {true, false}) {
        auto *form = new Form(inArea ? nullptr : &main, inArea ? Qt::Widget : Qt::Dialog);
        form->setAttribute(Qt::WA_DeleteOnClose);
        auto *pages = static_cast<QTabWidget *>(form->add(new QTabWidget, "pages"));
        auto *page = new Form;
        page->add(new QLineEdit, "code");
        pages->addTab(page, QStringLiteral("发票"));
        form->add(new QPushButton(QStringLiteral("退出")), "exit");
        QWidget *window = form;
        if (inArea) window = qx::ui::showInArea(*area, form, false);
        else form->show();
        settle();
        pages->tabBar()->hide();
        ASSERT_EQ(focusName(), QStringLiteral("code")) << inArea;
        QStringList seen;
        for (int i = 0; i < 4; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            settle();
            seen << focusName();
        }
        EXPECT_EQ(seen, (QStringList{"exit", "code", "exit", "code"})) << (inArea ? "in the area" : "a window of its own");
        window->close();
        settle();
    }
}

// A window shows where the keys are from its first showing, before any key has moved them: the
// style draws the focus of the control that has it.
TEST_F(KeyPaths, TheFocusShowsFromTheFirstShowing) {
    Form window(nullptr, Qt::Window);
    window.add(new QLineEdit, "code");
    window.show();
    qx::testing::waitUntil([&] { return focusName() == QStringLiteral("code"); });
    EXPECT_TRUE(focusedState() & QStyle::State_HasFocus);
    EXPECT_TRUE(focusedState() & QStyle::State_KeyboardFocusChange);
}

// A window that is not one the operator works in (a tip, a splash) takes no keys when it shows:
// once the dialog it showed over goes, the keys go back to the form of the main window, not to
// the tip left showing; and a splash that holds the keys does not draw their focus before a key
// has moved them, as any window Qt shows.
TEST_F(KeyPaths, AWindowOfAnotherKindTakesNoKeysWhenItShows) {
    auto *form = new Form;
    form->add(new QLineEdit, "payer");
    QMdiSubWindow *sub = qx::ui::showInArea(*area, form, false);
    qx::testing::waitUntil([&] { return focusName() == QStringLiteral("payer"); });

    Form dialog(&main, Qt::Dialog);
    dialog.add(new QLineEdit, "answer");
    dialog.show();
    qx::testing::waitUntil([&] { return focusName() == QStringLiteral("answer"); });
    Form tip(&main, Qt::ToolTip);
    tip.add(new QLineEdit, "tip");
    tip.show();
    settle();
    ASSERT_EQ(focusName(), QStringLiteral("answer"));
    dialog.hide();
    qx::testing::waitUntil([&] { return focusName() == QStringLiteral("payer"); });
    EXPECT_EQ(QApplication::activeWindow(), &main);
    tip.hide();

    Form splash(&main, Qt::SplashScreen);
    splash.add(new QLineEdit, "splash");
    splash.show();
    qx::testing::waitUntil([&] { return focusName() == QStringLiteral("splash"); });
    EXPECT_TRUE(focusedState() & QStyle::State_HasFocus);
    EXPECT_FALSE(focusedState() & QStyle::State_KeyboardFocusChange);
    splash.hide();
    delete sub;
    settle();
}

// Return or Enter on the focused button of a form of the area presses it, once, a push button and
// a tool bar's button alike; elsewhere in the form it presses nothing.
TEST_F(KeyPaths, ReturnPressesTheFocusedButton) {
    for (const bool toolButton : {false, true}) {
        SCOPED_TRACE(toolButton ? "tool button" : "push button");
        auto *form = new Form;
        auto *payer = static_cast<QLineEdit *>(form->add(new QLineEdit, "payer"));
        QAbstractButton *save = nullptr;
        if (toolButton) {
            auto *tool = new QToolButton;
            tool->setFocusPolicy(Qt::StrongFocus);
            save = tool;
        } else {
            save = new QPushButton;
        }
        save->setText(QStringLiteral("保存"));
        form->add(save, "save");
        int pressed = 0;
        QObject::connect(save, &QAbstractButton::clicked, [&] { ++pressed; });
        qx::ui::showInArea(*area, form, false);
        settle();
        QTest::keyClick(payer, Qt::Key_Return);
        EXPECT_EQ(pressed, 0);
        // A Return handed to the button by the program while the payer box holds the keys (a form
        // passing a key on) is no press of it.
        payer->setFocus();
        qx::testing::waitUntil([&] { return payer->hasFocus(); });
        QTest::keyClick(save, Qt::Key_Return);
        EXPECT_EQ(pressed, 0);
        save->setFocus();
        QTest::keyClick(save, Qt::Key_Return);
        EXPECT_EQ(pressed, 1);
        QTest::keyClick(save, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(pressed, 2);
        QTest::keyClick(save, Qt::Key_Return, Qt::ControlModifier);
        EXPECT_EQ(pressed, 2);
        delete form->parentWidget();   // its frame in the area
        settle();
    }
}

// A window-wide key stands aside where the focus is in a control that answers the same keys
// itself (in that control's reach), and only there.
TEST_F(KeyPaths, AWindowWideKeyStandsAsideForAFormsOwnKey) {
    const QKeySequence ctrlK(Qt::CTRL | Qt::Key_K);
    auto *windowKey = new QShortcut(ctrlK, &main);
    windowKey->setContext(Qt::WindowShortcut);

    auto *issue = new Form;
    auto *payer = static_cast<QLineEdit *>(issue->add(new QLineEdit, "payer"));
    auto *save = new QAction(issue);
    save->setShortcut(ctrlK);
    save->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    issue->addAction(save);
    auto *other = new Form;
    auto *note = static_cast<QLineEdit *>(other->add(new QLineEdit, "note"));
    auto *onlyThere = new QShortcut(ctrlK, note);
    onlyThere->setContext(Qt::WidgetShortcut);
    auto *elsewhere = new QLineEdit;
    other->add(elsewhere, "elsewhere");
    qx::ui::showInArea(*area, issue, false);
    qx::ui::showInArea(*area, other, false);
    settle();

    EXPECT_TRUE(qx::ui::keyBoundAt(payer, ctrlK, windowKey)) << "the form's action, with the focus in it";
    EXPECT_FALSE(qx::ui::keyBoundAt(payer, QKeySequence(Qt::CTRL | Qt::Key_I), windowKey)) << "another key";
    EXPECT_TRUE(qx::ui::keyBoundAt(note, ctrlK, windowKey)) << "a control's own key, on it";
    // A key of one window of the area answers only while the focus is in that window.
    auto *otherWindowKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), other);
    otherWindowKey->setContext(Qt::WindowShortcut);
    EXPECT_TRUE(qx::ui::keyBoundAt(elsewhere, QKeySequence(Qt::CTRL | Qt::Key_I), windowKey)) << "its window's key";
    EXPECT_FALSE(qx::ui::keyBoundAt(payer, QKeySequence(Qt::CTRL | Qt::Key_I), windowKey)) << "another window's key";
    EXPECT_FALSE(qx::ui::keyBoundAt(elsewhere, ctrlK, windowKey)) << "a control's own key, away from it";
    EXPECT_TRUE(qx::ui::keyBoundAt(elsewhere, ctrlK, nullptr)) << "the window's key itself counts unless set aside";
    save->setEnabled(false);
    EXPECT_FALSE(qx::ui::keyBoundAt(payer, ctrlK, windowKey)) << "a disabled action";
}

// A list that takes no typing but holds a control in a cell (a tick) is gone through cell by cell,
// whatever else its cells show (a label that takes no focus, set last): Tab stays in it until its
// last cell. The list after it, with no control, is one stop again: each list is judged by its own.
TEST_F(KeyPaths, AListWithAControlInACellKeepsTabForItsCells) {
    auto *form = new Form;
    form->add(new QLineEdit, "before");
    auto *list = static_cast<QTableWidget *>(form->add(new QTableWidget(2, 2), "list"));
    auto *plain = static_cast<QTableWidget *>(form->add(new QTableWidget(2, 2), "plain"));
    form->add(new QLineEdit, "after");
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    plain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setIndexWidget(list->model()->index(0, 0), new QCheckBox);
    list->setIndexWidget(list->model()->index(1, 1), new QLabel(QStringLiteral("已作废")));
    qx::ui::showInArea(*area, form, false);
    settle();
    list->setFocus();
    list->setCurrentCell(0, 0);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("list"));
    EXPECT_EQ(std::make_pair(list->currentRow(), list->currentColumn()), std::make_pair(0, 1));
    list->setCurrentCell(1, 1);
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("plain"));
    plain->setCurrentCell(0, 0);
    QTest::keyClick(plain, Qt::Key_Tab);
    EXPECT_EQ(focusName(), QStringLiteral("after"));
    EXPECT_EQ(std::make_pair(plain->currentRow(), plain->currentColumn()), std::make_pair(0, 0));
    delete form->parentWidget();   // its frame in the area
    settle();
}

// Return on a focused tool button of a dialog presses that button only: the dialog's default
// button, which Return presses from anywhere else, stays unpressed.
TEST_F(KeyPaths, ReturnOnAToolButtonOfADialogPressesItAlone) {
    QDialog dialog(&main);
    auto *tool = new QToolButton;
    tool->setFocusPolicy(Qt::StrongFocus);
    int toolPressed = 0, okPressed = 0;
    QObject::connect(tool, &QAbstractButton::clicked, [&] { ++toolPressed; });
    ASSERT_NO_FATAL_FAILURE(showFocusedBesideADefault(dialog, tool, okPressed));
    QTest::keyClick(tool, Qt::Key_Return);
    EXPECT_EQ(toolPressed, 1);
    EXPECT_EQ(okPressed, 0);
}

// Return on a focused tick box or option of a dialog ticks nothing (Space does): it presses the
// dialog's default button, as from any other input of the dialog.
TEST_F(KeyPaths, ReturnOnATickBoxOfADialogPressesTheDefaultButton) {
    const std::function<QAbstractButton *()> ticks[] = {
        [] { return new QCheckBox(QStringLiteral("打印")); },
        [] { return new QRadioButton(QStringLiteral("打印")); },
    };
    for (const auto &make : ticks) {
        QDialog dialog(&main);
        QAbstractButton *tick = make();
        SCOPED_TRACE(tick->metaObject()->className());
        int okPressed = 0;
        ASSERT_NO_FATAL_FAILURE(showFocusedBesideADefault(dialog, tick, okPressed));
        QTest::keyClick(tick, Qt::Key_Return);
        EXPECT_FALSE(tick->isChecked());
        EXPECT_EQ(okPressed, 1);
        QTest::keyClick(tick, Qt::Key_Space);
        EXPECT_TRUE(tick->isChecked());
    }
}

// Return on a focused push button of a dialog presses that button once and no other: a button
// that Qt presses on Return itself (the dialog's default one, or one pressed by Return by default,
// even when the program made another button the default while it has the focus) takes the key as its own, so that what the button does with Return (a filter of its form on it)
// holds; any other is pressed by the key paths, and the key goes no further. A button disabled
// after it took the focus hands the focus on and is not pressed: a Return sent to it all the same
// goes on to the dialog, which presses its default button.
TEST_F(KeyPaths, ReturnOnAPushButtonOfADialogPressesItOnceByOneHand) {
    // Sees the keys that reach the button itself; takes Return when asked to.
    struct ButtonKeys : QObject {
        int returns = 0;
        bool take = false;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Return) return false;
            ++returns;
            return take;
        }
    };
    const struct {
        const char *what;
        bool autoDefault, isDefault, disabled, buttonTakesReturn;
        int pressed, buttonSaw, okPressed;
        bool okMadeDefaultAfter = false;   // 确定 made the default again once the button has the focus
    } cases[] = {
        {"pressed by Return by default, another made the default while it has the focus", true, false, false, false, 1, 1, 0,
         true},
        {"neither, another made the default while it has the focus", false, false, false, false, 1, 0, 0, true},
        {"pressed by Return by default", true, false, false, false, 1, 1, 0},
        {"the default button, not pressed by Return by default", false, true, false, false, 1, 1, 0},
        {"the default one, pressed by Return by default too", true, true, false, false, 1, 1, 0},
        {"neither", false, false, false, false, 1, 0, 0},
        {"pressed by Return by default, its form taking the key", true, false, false, true, 0, 1, 0},
        {"the default button, its form taking the key", false, true, false, true, 0, 1, 0},
        {"neither, its form taking the key", false, false, false, true, 1, 0, 0},
        {"disabled after it took the focus", false, false, true, false, 0, 1, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QDialog dialog(&main);
        auto *layout = new QVBoxLayout(&dialog);
        auto *button = new QPushButton(QStringLiteral("查询"));
        auto *ok = new QPushButton(QStringLiteral("确定"));
        auto *after = new QLineEdit;
        layout->addWidget(button);
        layout->addWidget(ok);
        layout->addWidget(after);
        ok->setAutoDefault(false);
        button->setAutoDefault(c.autoDefault);
        button->setDefault(c.isDefault);
        if (!c.isDefault) ok->setDefault(true);
        ButtonKeys keys;
        keys.take = c.buttonTakesReturn;
        button->installEventFilter(&keys);
        int pressed = 0, okPressed = 0;
        QObject::connect(button, &QAbstractButton::clicked, [&] { ++pressed; });
        QObject::connect(ok, &QAbstractButton::clicked, [&] { ++okPressed; });
        dialog.show();
        settle();
        button->setFocus();
        qx::testing::waitUntil([&] { return button->hasFocus(); });
        if (c.okMadeDefaultAfter) {
            ok->setDefault(true);
            EXPECT_FALSE(button->isDefault());
        }
        if (c.disabled) {
            button->setEnabled(false);
            EXPECT_FALSE(button->hasFocus());
            qx::testing::waitUntil([&] { return ok->hasFocus(); });
            // The key sent to the button all the same, as a program passing a key on does.
            QTest::keyClick(button, Qt::Key_Return);
        } else {
            QTest::keyClick(button, Qt::Key_Return);
        }
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(keys.returns, c.buttonSaw);
        EXPECT_EQ(okPressed, c.okPressed);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.result(), 0);
    }
}

}  // namespace key_paths_test
