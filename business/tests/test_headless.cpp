// Check rules, the check runner and the saver need no screen: their tests run again in a process
// of this program without a widget application, where creating any widget ends the process (the
// one test that opens the return form itself stays out).
#include "qx/testing/Support.h"

#include <gtest/gtest.h>

TEST(Headless, ChecksAndSavesRunWithoutAWidgetApplication) {
    QString output;
    EXPECT_TRUE(qx::testing::runWithoutWidgets(
        QStringLiteral("FinanceRules.*:PrepaymentRules.*:RegisterRules.*:DeductionRules.*:CheckRunner.*:RowStatements.*:"
                       "-DeductionRules.TheReturnsOwnTemplate"),
        &output))
        << output.toStdString();
}
