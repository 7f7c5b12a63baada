// The declaration export's package needs no screen: its tests run again in a process of this
// program without a widget application, where creating any widget ends the process.
#include "qx/testing/Support.h"

#include <gtest/gtest.h>

TEST(Headless, TheDeclarationPackageIsWrittenWithoutAWidgetApplication) {
    QString output;
    EXPECT_TRUE(qx::testing::runWithoutWidgets(
        QStringLiteral("DeclExportTest.StampTaxMembersFollowTheDeclarationMethod:DeclExportTest.FixedRowsOfTransDat"),
        &output))
        << output.toStdString();
}
