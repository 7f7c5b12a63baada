// The question before typed, unsaved input is dropped: who is asked what, and what closes.
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormDialog.h"
#include "qx/testing/Support.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace qx::ui;

TEST(UnsavedInput, AsksOnlyWhenSomethingIsPendingAndClosesAsAnswered) {
    struct Case {
        const char *name;
        bool typed;
        bool canSave;
        int answer;      // the button pressed (NoButton: no question expected)
        bool saveWorks;  // what the save leaves behind
        bool closes;
        int saves;
        int buttons;     // the buttons offered
    };
    const Case cases[] = {
        {"nothing typed", false, true, NoButton, true, true, 0, 0},
        {"save and close", true, true, Yes, true, true, 1, Yes | No | Cancel},
        {"save refused stays open", true, true, Yes, false, false, 1, Yes | No | Cancel},
        {"discard", true, true, No, true, true, 0, Yes | No | Cancel},
        {"cancel", true, true, Cancel, true, false, 0, Yes | No | Cancel},
        {"cannot save, discard", true, false, Yes, true, true, 0, Yes | No},
        {"cannot save, keep", true, false, No, true, false, 0, Yes | No},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs d;
        UnsavedInput input;
        if (c.typed) input.typed();
        int saves = 0;
        std::function<bool()> save;
        if (c.canSave) save = [&] {
            ++saves;
            if (c.saveWorks) input.saved();
            return !input.pending();
        };
        if (c.answer != NoButton) d.queueButton(c.answer);
        EXPECT_EQ(input.mayClose(save), c.closes);
        EXPECT_EQ(saves, c.saves);
        if (c.answer == NoButton) {
            EXPECT_TRUE(d.records().empty());
        } else {
            ASSERT_EQ(d.records().size(), 1u);
            EXPECT_EQ(d.records()[0].buttons, c.buttons);
            EXPECT_EQ(d.records()[0].title, QStringLiteral("系统信息"));
            EXPECT_EQ(d.records()[0].text, c.canSave ? QStringLiteral("是否保存录入的数据？")
                                                     : QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？"));
        }
    }
}

namespace {

// A form with one field and a save button, closing by the base's rule: the base sees the typing
// by itself and offers the form's save, which stores the field unless told to fail.
class EntryForm : public QWidget {
public:
    EntryForm() {
        field = new QLineEdit(this);
        saveButton = new QPushButton(QStringLiteral("保存"), this);
        offerSave(this, saveButton, [this] { save(); });
    }
    void save() {
        ++saves;
        if (saveWorks) {
            stored = field->text();
            input().saved();
        }
    }
    UnsavedInput &input() { return unsavedInputOf(this); }
    QLineEdit *field = nullptr;
    QPushButton *saveButton = nullptr;
    bool saveWorks = true;
    QString stored;
    int saves = 0;
};

}  // namespace

// Answering "save" closes the form only once the save went through: a save that fails keeps the
// form open with what was typed, to be saved again or dropped on purpose.
TEST(UnsavedInput, ASaveThatFailsOnClosingKeepsTheFormAndItsInput) {
    struct Case {
        const char *name;
        bool saveWorks;
        bool closes;
    };
    for (const Case &c : {Case{"the save works", true, true}, Case{"the save fails", false, false}}) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs d;
        EntryForm form;
        form.show();
        form.field->setFocus();
        QTest::keyClicks(form.field, QStringLiteral("Zelbar"));
        ASSERT_TRUE(form.input().pending());
        form.saveWorks = c.saveWorks;
        d.queueButton(Yes);
        EXPECT_EQ(form.close(), c.closes);
        EXPECT_EQ(form.saves, 1);
        EXPECT_EQ(form.isVisible(), !c.closes);
        EXPECT_EQ(form.field->text(), QStringLiteral("Zelbar"));
        EXPECT_EQ(form.input().pending(), !c.closes);
        EXPECT_EQ(d.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    }
}

namespace {

// A form with one control of every kind the operator changes, and a button that only acts (a query
// that writes its answer into the form's controls).
class ControlsForm : public QWidget {
public:
    ControlsForm() {
        auto *columns = new QHBoxLayout(this);
        auto *layout = new QVBoxLayout;
        columns->addLayout(layout);
        columns->addWidget(calendar = new QCalendarWidget(this), 0, Qt::AlignTop);
        for (QWidget *w : std::initializer_list<QWidget *>{
                 line = new QLineEdit(this), text = new QTextEdit(this), plain = new QPlainTextEdit(this),
                 spin = new QSpinBox(this), dspin = new QDoubleSpinBox(this), date = new QDateEdit(this),
                 slider = new QSlider(Qt::Horizontal, this), combo = new QComboBox(this), box = new QCheckBox(QStringLiteral("是"), this),
                 query = new QPushButton(QStringLiteral("查询"), this), list = new QListWidget(this)})
            layout->addWidget(w);
        for (int i = 0; i < 50; ++i) list->addItem(QString::number(i));
        list->setFixedHeight(60);
        spin->setRange(0, 100);
        dspin->setRange(0, 100);
        date->setCalendarPopup(true);
        slider->setRange(0, 100);
        slider->setPageStep(10);
        combo->addItems({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")});
        connect(query, &QPushButton::clicked, this, [this] {
            spin->setValue(spin->value() + 1);
            text->setPlainText(QStringLiteral("查询结果"));
            box->setChecked(!box->isChecked());
            combo->setCurrentIndex(2);
            slider->setValue(50);
        });
    }
    // What the program writes when it loads a record (`another`: a second record, other values in
    // every control).
    void load(bool another = false) {
        const QString words = another ? QStringLiteral("xyz") : QStringLiteral("abc");
        line->setText(words);
        text->setPlainText(words);
        plain->setPlainText(words);
        spin->setValue(another ? 40 : 17);
        dspin->setValue(another ? 40.5 : 17.5);
        date->setDate(another ? QDate(2023, 7, 1) : QDate(2024, 3, 15));
        slider->setValue(another ? 70 : 20);
        combo->setCurrentIndex(another ? 0 : 1);
        box->setChecked(another ? !box->isChecked() : true);
        calendar->setSelectedDate(another ? QDate(2024, 3, 1) : QDate(2024, 3, 15));
    }
    // A day of the shown month other than the 15th clicked in the calendar `cal`: row 3 of the
    // month's grid.
    static void pickDay(QCalendarWidget *cal) {
        auto *view = cal->findChild<QTableView *>();
        ASSERT_NE(view, nullptr);
        qx::testing::waitUntil([&] { return view->isVisible(); });
        const QModelIndex day = view->model()->index(3, 2);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(day).center());
    }
    QLineEdit *line;
    QTextEdit *text;
    QPlainTextEdit *plain;
    QSpinBox *spin;
    QDoubleSpinBox *dspin;
    QDateEdit *date;
    QSlider *slider;
    QComboBox *combo;
    QCheckBox *box;
    QPushButton *query;
    QListWidget *list;
    QCalendarWidget *calendar;
};

void processPending() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// Loads the form as the program does and shows it active; answers whether it showed with no
// input pending (the program's own writes are no typing).
bool shownAsLoaded(ControlsForm &form) {
    form.load();
    form.resize(600, 500);
    form.show();
    if (!qx::testing::waitUntilExposed(&form)) return false;
    form.activateWindow();
    processPending();
    return !unsavedInputOf(&form).pending();
}

}  // namespace

// Every change the operator makes to a control's value, with the keys or the mouse, is typing in
// its form; what the program writes into the same controls, and a button that only acts, are not.
TEST(UnsavedInput, EveryChangeOfTheOperatorCountsAndNothingTheProgramWrites) {
    struct Case {
        const char *name;
        std::function<void(ControlsForm &)> act;
        std::function<bool(ControlsForm &)> changed;  // that the action did change the control
        bool typing;
    };
    const Case cases[] = {
        {"Backspace in a line", [](ControlsForm &f) { QTest::keyClick(f.line, Qt::Key_Backspace); },
         [](ControlsForm &f) { return f.line->text() == QLatin1String("ab"); }, true},
        {"Delete in a line", [](ControlsForm &f) { f.line->setCursorPosition(0); QTest::keyClick(f.line, Qt::Key_Delete); },
         [](ControlsForm &f) { return f.line->text() == QLatin1String("bc"); }, true},
        {"Backspace in a text box", [](ControlsForm &f) { f.text->moveCursor(QTextCursor::End); QTest::keyClick(f.text, Qt::Key_Backspace); },
         [](ControlsForm &f) { return f.text->toPlainText() == QLatin1String("ab"); }, true},
        {"Delete in a text box", [](ControlsForm &f) { f.text->moveCursor(QTextCursor::Start); QTest::keyClick(f.text, Qt::Key_Delete); },
         [](ControlsForm &f) { return f.text->toPlainText() == QLatin1String("bc"); }, true},
        {"Delete in a plain text box", [](ControlsForm &f) { f.plain->moveCursor(QTextCursor::Start); QTest::keyClick(f.plain, Qt::Key_Delete); },
         [](ControlsForm &f) { return f.plain->toPlainText() == QLatin1String("bc"); }, true},
        {"a spin box's up arrow clicked", [](ControlsForm &f) { qx::testing::clickSpinArrow(f.spin, true); },
         [](ControlsForm &f) { return f.spin->value() == 18; }, true},
        {"a spin box's wheel", [](ControlsForm &f) { qx::testing::turnWheel(f.spin, 1); }, [](ControlsForm &f) { return f.spin->value() == 18; }, true},
        {"a number box's down arrow key", [](ControlsForm &f) { QTest::keyClick(f.dspin, Qt::Key_Down); },
         [](ControlsForm &f) { return f.dspin->value() == 16.5; }, true},
        {"a date box's wheel", [](ControlsForm &f) { qx::testing::turnWheel(f.date, -1); }, [](ControlsForm &f) { return f.date->date() != QDate(2024, 3, 15); }, true},
        {"a date chosen in the calendar",
         [](ControlsForm &f) {
             QTest::mouseClick(f.date, Qt::LeftButton, {}, QPoint(f.date->width() - 6, f.date->height() / 2));
             ControlsForm::pickDay(f.date->calendarWidget());
         },
         [](ControlsForm &f) { return f.date->date() != QDate(2024, 3, 15); }, true},
        {"a day picked on the form's calendar", [](ControlsForm &f) { ControlsForm::pickDay(f.calendar); },
         [](ControlsForm &f) { return f.calendar->selectedDate() != QDate(2024, 3, 15); }, true},
        {"a slider's groove clicked", [](ControlsForm &f) { QTest::mouseClick(f.slider, Qt::LeftButton, {}, QPoint(f.slider->width() - 3, f.slider->height() / 2)); },
         [](ControlsForm &f) { return f.slider->value() > 20; }, true},
        {"a drop list's wheel", [](ControlsForm &f) { qx::testing::turnWheel(f.combo, -1); }, [](ControlsForm &f) { return f.combo->currentIndex() == 2; }, true},
        {"a box ticked", [](ControlsForm &f) { QTest::mouseClick(f.box, Qt::LeftButton, {}, QPoint(6, f.box->height() / 2)); },
         [](ControlsForm &f) { return !f.box->isChecked(); }, true},
        {"a query that writes into the form", [](ControlsForm &f) { QTest::mouseClick(f.query, Qt::LeftButton); },
         [](ControlsForm &f) { return f.spin->value() == 18 && f.combo->currentIndex() == 2; }, false},
        {"the wheel scrolls a list", [](ControlsForm &f) { qx::testing::turnWheel(f.list->viewport(), -2); },
         [](ControlsForm &f) { return f.list->verticalScrollBar()->value() > 0; }, false},
        {"the program writes after a key was typed elsewhere",
         [](ControlsForm &f) {
             QTest::keyClick(f.line, Qt::Key_Shift);
             f.spin->setValue(3);
             f.date->setDate(QDate(2020, 1, 1));
             f.text->setPlainText(QStringLiteral("x"));
         },
         [](ControlsForm &f) { return f.spin->value() == 3; }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ControlsForm form;
        ASSERT_TRUE(shownAsLoaded(form)) << "the program's own writes";
        c.act(form);
        processPending();
        EXPECT_TRUE(c.changed(form)) << "the action changed nothing";
        EXPECT_EQ(unsavedInputOf(&form).pending(), c.typing);
    }
}

// Once the operator's key, click or turn of the wheel on a control has been handled, what the
// program writes into that same control (the next record loaded, a sum filled in) is no typing.
TEST(UnsavedInput, WhatTheProgramWritesIntoAControlTheOperatorTouchedIsNoTyping) {
    const std::pair<const char *, std::function<void(ControlsForm &)>> touches[] = {
        {"a key in a line", [](ControlsForm &f) { QTest::keyClick(f.line, Qt::Key_Backspace); }},
        {"a spin box's arrow clicked", [](ControlsForm &f) { qx::testing::clickSpinArrow(f.spin, true); }},
        {"a spin box's wheel", [](ControlsForm &f) { qx::testing::turnWheel(f.spin, 1); }},
        {"a number box's arrow key", [](ControlsForm &f) { QTest::keyClick(f.dspin, Qt::Key_Down); }},
        {"a key in a text box",
         [](ControlsForm &f) {
             f.text->moveCursor(QTextCursor::End);
             QTest::keyClick(f.text, Qt::Key_Backspace);
         }},
        {"a key in a plain text box",
         [](ControlsForm &f) {
             f.plain->moveCursor(QTextCursor::End);
             QTest::keyClick(f.plain, Qt::Key_Backspace);
         }},
        {"a date box's wheel", [](ControlsForm &f) { qx::testing::turnWheel(f.date, -1); }},
        {"a slider's groove clicked",
         [](ControlsForm &f) { QTest::mouseClick(f.slider, Qt::LeftButton, {}, QPoint(f.slider->width() - 3, f.slider->height() / 2)); }},
        {"a drop list's wheel", [](ControlsForm &f) { qx::testing::turnWheel(f.combo, -1); }},
        {"a box ticked", [](ControlsForm &f) { QTest::mouseClick(f.box, Qt::LeftButton, {}, QPoint(6, f.box->height() / 2)); }},
        {"a day picked on the form's calendar", [](ControlsForm &f) { ControlsForm::pickDay(f.calendar); }},
    };
    for (const auto &[name, touch] : touches) {
        SCOPED_TRACE(name);
        ControlsForm form;
        ASSERT_TRUE(shownAsLoaded(form)) << "the program's own writes";
        touch(form);
        processPending();
        ASSERT_TRUE(unsavedInputOf(&form).pending()) << "the operator's change was not seen";
        unsavedInputOf(&form).saved();
        form.load(true);
        processPending();
        EXPECT_FALSE(unsavedInputOf(&form).pending());
    }
}

// A dialog whose save, offered by the closing question, takes the input and ends the dialog (by
// accepting it or by closing it): one question, the input saved, the dialog gone.
TEST(UnsavedInput, ADialogWhoseOfferedSaveEndsItAsksOnce) {
    for (const bool accepts : {true, false}) {
        SCOPED_TRACE(accepts ? "the save accepts the dialog" : "the save closes the dialog");
        ScriptedDialogs d;
        FormDialog dialog;
        auto *field = new QLineEdit(&dialog);
        QString stored;
        offerSave(&dialog, nullptr, std::function<bool()>([&] {
                      stored = field->text();
                      if (accepts) dialog.accept();
                      else dialog.close();
                      return true;
                  }));
        dialog.show();
        field->setFocus();
        QTest::keyClicks(field, QStringLiteral("7"));
        d.queueButton(Yes);
        QTest::keyClick(field, Qt::Key_Escape);
        processPending();
        EXPECT_EQ(d.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
        EXPECT_EQ(stored, QStringLiteral("7"));
        EXPECT_FALSE(dialog.isVisible());
        if (accepts) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
        }
    }
}

// A dialog's own 确定 takes what was typed: accepting it asks nothing.
TEST(UnsavedInput, ADialogAcceptedByItsOwnButtonAsksNothing) {
    ScriptedDialogs d;
    FormDialog dialog;
    auto *field = new QLineEdit(&dialog);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    ok->move(0, 40);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.show();
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("7"));
    QTest::mouseClick(ok, Qt::LeftButton);
    processPending();
    EXPECT_TRUE(d.messages().isEmpty()) << d.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}
