// The watches every test program runs under: a modal window nobody answers fails the test instead
// of hanging it, a Qt warning of a misused area window fails it, and each test starts in the
// working folder the one before it found.
#include "qx/testing/Support.h"

#include <QDialog>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(TestWatches, AModalWindowNobodyAnswersFailsTheTestAndIsClosed) {
    const int patience = qx::testing::setUnexpectedModalPatience(100);
    QDialog unexpected;
    unexpected.setWindowTitle(QStringLiteral("意外的窗口"));
    int result = -1;
    EXPECT_NONFATAL_FAILURE(result = unexpected.exec(), "an unexpected modal window came up");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_FALSE(unexpected.isVisible());
    qx::testing::setUnexpectedModalPatience(patience);
}

TEST(TestWatches, QtWarningsOfAMisusedAreaWindowFailTheTest) {
    QMdiArea area;
    QMdiSubWindow stray;
    EXPECT_NONFATAL_FAILURE(area.setActiveSubWindow(&stray), "QMdiArea::setActiveSubWindow: workspace is empty");
}

// The two below run in this order in one process (WorkingFolderOrder); run alone each passes.
TEST(WorkingFolderOrder, MovesIntoAFolderItThenDeletes) {
    QTemporaryDir gone;
    ASSERT_TRUE(QDir::setCurrent(gone.path()));
}

TEST(WorkingFolderOrder, StartsInAFolderThatExists) {
    EXPECT_TRUE(QFileInfo(QDir::currentPath()).isDir()) << QDir::currentPath().toStdString();
}

TEST(TestWatches, EachTestStartsInTheWorkingFolderThePreviousOneFound) {
    QString output;
    EXPECT_TRUE(qx::testing::runWithoutWidgets(
        QStringLiteral("WorkingFolderOrder.MovesIntoAFolderItThenDeletes:WorkingFolderOrder.StartsInAFolderThatExists"),
        &output))
        << output.toStdString();
}
