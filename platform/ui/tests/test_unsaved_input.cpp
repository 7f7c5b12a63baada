// The question before typed, unsaved input is dropped: who is asked what, and what closes.
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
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
