// The C export the outside updater calls.
#include "qx/upgrade/QxUpgrade.h"

#include "U_CellBB.h"

#include <cstdlib>
#include <cstring>

extern "C" QXUPGRADE_API bool fi_ExecTask(const char *tasks, char **report) {
    if (!report) return false;
    *report = nullptr;
    QByteArray text;
    try {
        qx::upgrade::ExecTasks(tasks ? QByteArray(tasks) : QByteArray(), text);
    } catch (...) {
        // caught: nothing crosses the C boundary; what was reported so far is handed back.
    }
    // malloc, so that the caller releases the report with free().
    char *out = static_cast<char *>(std::malloc(size_t(text.size()) + 1));
    if (out) {
        std::memcpy(out, text.constData(), size_t(text.size()));
        out[text.size()] = '\0';
    }
    *report = out;
    return false;
}
