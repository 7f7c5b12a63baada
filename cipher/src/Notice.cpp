/*
 * Holds one process-wide notice callback and context under a mutex and hands failed-step names to
 * it.
 */
#include "Notice.h"

#include <mutex>

namespace qx::cipher {
namespace {
std::mutex gMutex;
QxCipherNoticeFn gFn = nullptr;
void *gContext = nullptr;
}  // namespace

void setNotice(QxCipherNoticeFn fn, void *context) {
    std::lock_guard lock(gMutex);
    gFn = fn;
    gContext = fn ? context : nullptr;
}

void notice(const char *step) {
    QxCipherNoticeFn fn;
    void *context;
    {
        std::lock_guard lock(gMutex);
        fn = gFn;
        context = gContext;
    }
    // Called outside the lock, so the callback may call setNotice itself.
    if (fn) fn(step, context);
}

}  // namespace qx::cipher
