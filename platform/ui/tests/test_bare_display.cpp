// The keys on a real X display that no window manager runs (a bare Xvfb, as a kiosk or a remote
// display runs the program): the probe shows and closes the program's windows there as the program
// does and says, step by step, whether real keys reach the control that should have them.
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(BareDisplay, TheKeysFollowEveryWindowTheProgramShowsAndCloses) {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        GTEST_SKIP() << "no Xvfb on this machine (scripts/setup installs it): the keys on a real X display are not tried";
    // A display of its own, on the first free number the server finds, which it writes when ready.
    QProcess server;
    server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                        QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(-1)) << server.errorString().toStdString();
    QByteArray number;
    while (!number.contains('\n') && server.state() == QProcess::Running && server.waitForReadyRead(-1))
        number += server.readAllStandardOutput();
    ASSERT_TRUE(number.contains('\n')) << "Xvfb gave no display: " << server.readAllStandardError().toStdString();

    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + QString::fromLatin1(number.trimmed()));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(QX_UI_XPROBE), {});
    const bool finished = probe.waitForFinished(-1);
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    const QString err = QString::fromUtf8(probe.readAllStandardError());
    server.terminate();
    if (!server.waitForFinished(-1)) server.kill();

    ASSERT_TRUE(finished) << out.toStdString();
    const QStringList steps = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_FALSE(steps.isEmpty()) << err.toStdString();
    QStringList stuck;
    for (const QString &s : steps)
        if (!s.startsWith(QLatin1String("ok "))) stuck << s;
    EXPECT_TRUE(stuck.isEmpty()) << stuck.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
        << "the probe ended with " << probe.exitCode() << "\n" << err.toStdString();
    // The probe went through to its last step.
    EXPECT_EQ(steps.last(), QStringLiteral("ok the form takes them back from it"));
}

}  // namespace
