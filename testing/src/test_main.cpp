// The main of every test program: a QApplication on the offscreen platform, then GoogleTest.
// With QX_TEST_NO_WIDGETS set the program runs under a QCoreApplication instead, where creating
// any widget ends the process: the tests that show code runs without a screen run that way.
#include "qx/testing/Support.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

namespace {
// A test writes only in its own folders, and Qt and the libraries below it write into the user's
// home unasked: a file chooser keeps its last folder in QtProject.conf of the configuration folder,
// fonts and the web engine keep caches. Every test program therefore runs with a home and
// configuration, cache and data folders of its own, in a temporary folder removed when it ends; a
// program it starts again (a child killed at a step) inherits them through QX_TEST_HOME.
std::optional<QTemporaryDir> ownHome() {
    std::optional<QTemporaryDir> made;
    QByteArray home = qgetenv("QX_TEST_HOME");
    if (home.isEmpty()) {
        made.emplace(QDir::tempPath() + QStringLiteral("/qx-test-home-XXXXXX"));
        if (!made->isValid()) {
            std::fprintf(stderr, "the test program's own home cannot be made in %s: %s\n",
                         qPrintable(QDir::tempPath()), qPrintable(made->errorString()));
            std::exit(2);
        }
        home = QFile::encodeName(made->path());
        qputenv("QX_TEST_HOME", home);
    }
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    return made;
}
}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const std::optional<QTemporaryDir> home = ownHome();
    std::unique_ptr<QCoreApplication> app;
    if (qx::testing::withoutWidgets()) app = std::make_unique<QCoreApplication>(argc, argv);
    else {
        // As the client asks, for the browser library it loads when a filing page opens.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        app = std::make_unique<QApplication>(argc, argv);
    }
    ::testing::InitGoogleTest(&argc, argv);
    qx::testing::installTestWatches();
    return RUN_ALL_TESTS();
}
