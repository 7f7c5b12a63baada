// The full build's answer to the update message: the updater is arranged to start when the
// process ends (the exit-procedure list the second build does not have).
#include "test_update_fixture.h"

// The login window shows the check's progress and ends the program on the update message.
TEST_F(UpdateCheckTest, LoginWindowEndsTheProgramOnTheUpdateMessage) {
    serveList("3310,p.zip");
    host.setFile(QStringLiteral("/update/p.zip"), goodPackage());
    int registered = 0;
    const auto previous = registerUpdaterAtExit;
    registerUpdaterAtExit = [&] { ++registered; };
    login->show();
    EXPECT_TRUE(login->Panel1->isVisible());  // covered while the check runs
    waitFor([&] { return terminationRequested(); });
    registerUpdaterAtExit = previous;
    EXPECT_EQ(registered, 1);
    EXPECT_FALSE(login->isVisible());
    EXPECT_FALSE(login->loggedIn());
    EXPECT_EQ(login->Lab_Ver->text(), QStringLiteral("3.309"));
    EXPECT_EQ(login->Label1->text(), QStringLiteral("下载完毕，正在升级，请稍候..."));
}
