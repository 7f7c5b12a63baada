// The program's own watches over every window, installed before the first test as the program's
// main installs them at start. The sheet installs them itself on the first input an operator
// types (through the form's input record): without this, the tests run before that input run
// without them and the ones after it with them, so Esc, Tab and Return would act differently
// depending on the order the tests run in.
#include "qx/ui/AreaWindow.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace {

class ProgramWatches : public ::testing::Environment {
public:
    void SetUp() override {
        if (qobject_cast<QApplication *>(QCoreApplication::instance())) qx::ui::installInputWatch();
    }
};

[[maybe_unused]] ::testing::Environment *const watches = ::testing::AddGlobalTestEnvironment(new ProgramWatches);

}  // namespace
