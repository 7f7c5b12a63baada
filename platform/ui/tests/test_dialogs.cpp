#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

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

// The Qt implementation's messages and choosers belong to the window in front: the modal window
// the operator works in (an import window over the login window), so that the windows behind
// them keep painting while they are up and they open over it.
TEST(QtDialogs, MessagesAndChoosersBelongToTheWindowInFront) {
    QDialog login;
    login.show();
    QDialog importer(&login);
    QPointer<QWidget> chooserParent, messageParent;
    int step = 0;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (auto *f = qobject_cast<QFileDialog *>(w)) {
                chooserParent = f->parentWidget();
                f->reject();
            } else if (auto *m = qobject_cast<QMessageBox *>(w)) {
                messageParent = m->parentWidget();
                m->reject();
            }
        }
    });
    QTimer::singleShot(0, &importer, [&] {
        answer.start();
        QtDialogs qt;
        qt.openFileName(QString(), QString(), QStringLiteral("Zip files (*.zip)"));
        qt.showMessage(QStringLiteral("请选择正确的初始化文件"));
        step = 1;
        importer.reject();
    });
    importer.exec();
    answer.stop();
    EXPECT_EQ(step, 1);
    EXPECT_EQ(chooserParent.data(), &importer);
    EXPECT_EQ(messageParent.data(), &importer);
}
