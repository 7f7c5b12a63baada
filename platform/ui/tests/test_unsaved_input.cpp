// The question before typed, unsaved input is dropped: who is asked what, and what closes.
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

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
