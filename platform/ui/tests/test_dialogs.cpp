#include "qx/ui/Dialogs.h"

#include <gtest/gtest.h>

using namespace qx::ui;

TEST(ScriptedDialogs, RecordsAndAnswersFromItsQueue) {
    {
        ScriptedDialogs d;
        EXPECT_EQ(&dialogs(), &d);
        d.queueButton(No);
        EXPECT_FALSE(dialogs().askYesNo(QStringLiteral("您确认退出系统吗？")));
        EXPECT_TRUE(dialogs().askYesNo(QStringLiteral("again")));  // empty queue: the default button
        dialogs().warn(QStringLiteral("用户名不存在"));
        d.queueFile(QStringLiteral("/tmp/x.zip"));
        EXPECT_EQ(dialogs().openFileName(QStringLiteral("t"), {}, {}), QStringLiteral("/tmp/x.zip"));
        EXPECT_EQ(dialogs().openFileName(QStringLiteral("t"), {}, {}), QString());
        QString v;
        d.queueInput(QStringLiteral("abc"));
        EXPECT_TRUE(dialogs().inputText(QStringLiteral("t"), QStringLiteral("p"), v, true));
        EXPECT_EQ(v, QStringLiteral("abc"));
        ASSERT_EQ(d.messages().size(), 3);
        EXPECT_EQ(d.lastMessage(), QStringLiteral("用户名不存在"));
        const auto &warn = d.records()[2];
        EXPECT_EQ(warn.title, QStringLiteral("系统信息"));
        EXPECT_EQ(warn.icon, Icon::Warning);
        EXPECT_EQ(warn.buttons, Ok);
    }
    // Leaving scope restores the Qt implementation.
    EXPECT_NE(dynamic_cast<QtDialogs *>(&dialogs()), nullptr);
}
