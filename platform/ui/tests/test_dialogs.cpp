#include "qx/ui/Dialogs.h"

#include "qx/FileUtil.h"
#include "qx/testing/Support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>

#include <gtest/gtest.h>

#include <iterator>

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
// them keep painting while they are up and they open over it. What the chooser keeps of its last
// folder goes into the test program's own configuration folder, never the user's.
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
    const QString home = qEnvironmentVariable("QX_TEST_HOME");
    ASSERT_FALSE(home.isEmpty());
    EXPECT_TRUE(QDir::homePath().startsWith(home)) << QDir::homePath().toStdString();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    EXPECT_TRUE(config.startsWith(home)) << config.toStdString();
    EXPECT_TRUE(QFileInfo::exists(config + QStringLiteral("/QtProject.conf")));
}

// Every message that reports an operation done carries the information icon, whichever way the
// form shows it; a warning that mentions a success beside a failure or a step left undone keeps
// the warning icon.
TEST(ScriptedDialogs, SuccessMessagesCarryTheInformationIcon) {
    const char *const successes[] = {
        "权限信息保存成功！", "启用号段成功！", "导入成功", "开票成功！", "保存成功!", "保存成功！", "保存成功",
        "数据保存成功!", "删除成功！", "修改成功！", "更新号段成功！", "停用号段成功！", "作废成功！", "冲销成功！",
        "开具冲销票成功！", "补打成功！", "打印成功！", "本地入账成功！", "导出EXCEL成功!", "导入EXCEL成功!", "申报成功！",
        "导出成功！", "导出成功", "下载成功！", "同步完成!", "接收完毕", "备份成功", "备份路径设置完成！",
        "备份完毕，备份到：Backup/失效文件夹", "恢复完毕,系统需要重新启动程序", "申报成功，退出网上申报页面。",
        "导入文件[无法识别的名字.xml]成功！",
        "发票代码【233010000001】号码【00000001】已在税务机关开具成功，本地入账已完成，不要重新开具。",
    };
    const char *const warnings[] = {
        "保存失败!\n原因：磁盘空间不足",
        "发票代码【233010000001】号码【00000001】已在税务机关开具成功，本地出库未完成。请排除故障后点击“本地入账”完成本地记录，不要重新开具。",
        "打印机未安装或打印错误！", "数据库异常错误！", "操作不成功", "备份未完成", "请先完成上一步", "该发票已经存在开具信息，不允许重复开具!",
        "发票代码【233010000001】号码【00000001】已在其他窗口完成本地入账。", "用户名不存在", "导入成功3条，失败2条",
        "税务机关没有发票代码【233010000001】号码【00000001】的记录，可以重新开具。",
        // A cause said on its own line, a question, a request and a step negated before its word.
        "数据接收完毕\n原因：部分文件被其他程序占用", "是否确认备份完成？", "请等待下载完成", "接收未完毕",
        "下载没有完毕", "上传没完成", "同步不成功",
    };
    ScriptedDialogs d;
    for (const char *text : successes) dialogs().warn(QString::fromUtf8(text));
    for (const char *text : warnings) dialogs().warn(QString::fromUtf8(text));
    const size_t n = std::size(successes);
    ASSERT_EQ(d.records().size(), n + std::size(warnings));
    for (size_t i = 0; i < d.records().size(); ++i) {
        SCOPED_TRACE(d.records()[i].text.toStdString());
        EXPECT_EQ(d.records()[i].icon, i < n ? Icon::Information : Icon::Warning);
        EXPECT_EQ(d.records()[i].title, QStringLiteral("系统信息"));  // the title stays the form's
        EXPECT_EQ(d.records()[i].buttons, Ok);
    }
}

// A save made whose folder's sync the disk refused: the next message the operator reads (its
// success, never a question) carries the doubt about the disk with its cause, once.
TEST(ScriptedDialogs, ADoubtAboutTheDiskIsSaidOnceBesideTheNextMessage) {
    ScriptedDialogs d;
    qx::noteDiskDoubt(qx::WriteCause::DiskFull);
    d.queueButton(Yes);
    EXPECT_TRUE(d.askYesNo(QStringLiteral("是否打印？")));
    d.warn(QStringLiteral("保存成功！"));
    d.warn(QStringLiteral("保存成功！"));
    ASSERT_EQ(d.messages().size(), 3);
    EXPECT_EQ(d.messages()[0], QStringLiteral("是否打印？"));
    EXPECT_EQ(d.messages()[1], QStringLiteral("保存成功！\n数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘空间不足"));
    EXPECT_EQ(d.messages()[2], QStringLiteral("保存成功！"));
}

// A doubt that no message of the operator's action carried (a save that says nothing when it
// lands, a commit after the action's last message) is said on its own when the action ends: once,
// as a note, never inside a loop the action runs itself, nor again after a message carried it.
TEST(ScriptedDialogs, ADoubtLeftWhenTheActionEndsIsSaidOnItsOwnOnce) {
    using qx::testing::runAsOperatorAction;
    ScriptedDialogs d;
    const QString note = QStringLiteral("数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：");
    const QString deviceError = note + QStringLiteral("磁盘读写错误");

    runAsOperatorAction([] { qx::noteDiskDoubt(qx::WriteCause::DeviceError); });
    runAsOperatorAction([] {});
    ASSERT_EQ(d.messages(), QStringList{deviceError});
    EXPECT_EQ(d.records().back().icon, Icon::Information);
    EXPECT_EQ(d.records().back().buttons, Ok);  // a note to read, nothing to choose
    EXPECT_EQ(d.records().back().title, titleSystemInfo());
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);

    struct Case {
        const char *name;
        qx::WriteCause atSave, afterItsMessage;
        QStringList said;
    };
    const Case cases[] = {
        {"the next number drawn after the success, the same doubt", qx::WriteCause::DeviceError,
         qx::WriteCause::DeviceError, {QStringLiteral("开票成功！\n") + deviceError}},
        {"the next number drawn after the success, another cause", qx::WriteCause::DiskFull,
         qx::WriteCause::DeviceError,
         {QStringLiteral("开票成功！\n") + note + QStringLiteral("磁盘空间不足"), deviceError}},
        {"nothing after the success", qx::WriteCause::DeviceError, qx::WriteCause::None,
         {QStringLiteral("开票成功！\n") + deviceError}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        d.clear();
        runAsOperatorAction([&] {
            qx::noteDiskDoubt(c.atSave);
            d.warn(QStringLiteral("开票成功！"));
            if (c.afterItsMessage != qx::WriteCause::None) qx::noteDiskDoubt(c.afterItsMessage);
        });
        EXPECT_EQ(d.messages(), c.said);
    }

    // A loop the action runs itself (a wait for the bureau) is no end of it.
    d.clear();
    QStringList saidInside;
    runAsOperatorAction([&] {
        qx::noteDiskDoubt(qx::WriteCause::DeviceError);
        runAsOperatorAction([] {});
        saidInside = d.messages();
    });
    EXPECT_TRUE(saidInside.isEmpty()) << saidInside.join('|').toStdString();
    EXPECT_EQ(d.messages(), QStringList{deviceError});
}

// The doubt goes with a message that only tells (one Ok button, no question's icon); a box that
// asks (its icon or a choice of buttons) leaves it to the next one.
TEST(ScriptedDialogs, ADoubtWaitsPastEveryBoxThatAsks) {
    ScriptedDialogs d;
    struct Case {
        const char *what;
        Icon icon;
        int buttons;
        bool carries;
    };
    const Case cases[] = {
        {"a note", Icon::Information, Ok, true},
        {"a warning", Icon::Warning, Ok, true},
        {"an error", Icon::Critical, Ok, true},
        {"a question's icon over one button", Icon::Question, Ok, false},
        {"a warning that asks yes or no", Icon::Warning, Yes | No, false},
        {"a warning that asks to go on", Icon::Warning, Ok | Cancel, false},
    };
    const QString doubt = QStringLiteral("\n数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘空间不足");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.clear();
        qx::noteDiskDoubt(qx::WriteCause::DiskFull);
        (void)d.message(QStringLiteral("保存成功！"), titleSystemInfo(), c.icon, c.buttons, Ok);
        d.warn(QStringLiteral("下一条"));
        ASSERT_EQ(d.messages().size(), 2);
        EXPECT_EQ(d.messages()[0], QStringLiteral("保存成功！") + (c.carries ? doubt : QString()));
        EXPECT_EQ(d.messages()[1], QStringLiteral("下一条") + (c.carries ? QString() : doubt));
    }
}

// The box on the screen carries the doubt about the disk as the recorded one does.
TEST(QtDialogs, TheBoxShownCarriesTheDoubtAboutTheDisk) {
    QString shown;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *m = qobject_cast<QMessageBox *>(w); m && m->isVisible()) {
                shown = m->text();
                m->accept();
            }
    });
    answer.start();
    qx::noteDiskDoubt(qx::WriteCause::DiskFull);
    QtDialogs qt;
    qt.warn(QStringLiteral("保存成功！"));
    answer.stop();
    EXPECT_EQ(shown, QStringLiteral("保存成功！\n数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘空间不足"));
    EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::None);
}
