// The main of every test program: a QApplication on the offscreen platform, then GoogleTest.
// With QX_TEST_NO_WIDGETS set the program runs under a QCoreApplication instead, where creating
// any widget ends the process: the tests that show code runs without a screen run that way.
#include "qx/testing/Support.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
