#include "qx/main/Shell.h"

#include <QCoreApplication>
#include <atomic>

namespace qx::main {

namespace {
std::atomic<bool> gTerminate{false};
}

QString applicationTitle() { return QStringLiteral("Zelbar地税纳税人客户端管理系统"); }

void terminateApplication() {
    gTerminate = true;
    // exit() ends the loop without closing the windows again (quit() would ask each to close).
    if (QCoreApplication::instance()) QCoreApplication::exit(0);
}

bool terminationRequested() { return gTerminate; }

void clearTerminationRequest() { gTerminate = false; }

}  // namespace qx::main
