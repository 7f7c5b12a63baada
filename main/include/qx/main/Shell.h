#pragma once
// What the whole shell shares: the application's title and the request to end the program.
#include <QString>

namespace qx::main {

// "Zelbar地税纳税人客户端管理系统"
QString applicationTitle();

// Asks the application to end: leaves the running event loop, and tells the start-up not to enter
// one when the request comes while the login window is shown.
void terminateApplication();
[[nodiscard]] bool terminationRequested();
// Forgets a request (tests that run several windows in one process).
void clearTerminationRequest();

}  // namespace qx::main
