#include "qx/HeapPages.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace qx {

namespace {
constexpr char kTunables[] = "GLIBC_TUNABLES";
constexpr char kHugePages[] = "glibc.malloc.hugetlb";
}  // namespace

void useHugePagesForTheHeap(char **argv) {
    if (!argv || !argv[0]) return;
    const char *now = std::getenv(kTunables);
    if (now && std::strstr(now, kHugePages)) return;
    if (const char *preload = std::getenv("LD_PRELOAD"); preload && *preload) return;
    const std::string was = now ? now : "";
    std::string tunables = was;
    if (!tunables.empty()) tunables += ':';
    tunables += kHugePages;
    tunables += "=1";
    if (::setenv(kTunables, tunables.c_str(), 1) != 0) return;
    ::execv("/proc/self/exe", argv);
    // The new start failed: this one goes on, with the environment it was given.
    if (now) ::setenv(kTunables, was.c_str(), 1);
    else ::unsetenv(kTunables);
}

}  // namespace qx
