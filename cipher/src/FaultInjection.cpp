/*
 * Holds the one failing step in an atomic, so checks on any thread see the latest inject.
 */
#include "FaultInjection.h"

#ifdef QX_CIPHER_FAULT_INJECTION
#include <atomic>

namespace qx::cipher::fault {
namespace {
std::atomic<Step> gStep{Step::None};
}

void inject(Step step) { gStep.store(step); }

bool fails(Step step) { return step != Step::None && gStep.load() == step; }

}  // namespace qx::cipher::fault
#endif
