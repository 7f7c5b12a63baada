#include "qx/main/Shell.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>

namespace qx::main {

namespace {
std::atomic<bool> gTerminate{false};
}

QString applicationTitle() { return QStringLiteral("Zelbar地税纳税人客户端管理系统"); }

void terminateApplication() {
    gTerminate = true;
    // exit() ends the loop without closing the windows again (quit() would ask each to close).
    // With no loop running there is nothing to end, and exit() would instead make every loop
    // started later return at once (a question's modal window among them): the flag alone then
    // tells the caller, which starts no loop once it is set.
    if (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

bool terminationRequested() { return gTerminate; }

void clearTerminationRequest() { gTerminate = false; }

}  // namespace qx::main
