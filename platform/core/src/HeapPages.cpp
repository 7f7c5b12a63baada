/*
 * Restarts the running program with glibc's malloc tunable for huge pages switched on. It scans
 * the environment for GLIBC_TUNABLES and LD_PRELOAD, builds a copy of the environment whose
 * GLIBC_TUNABLES entry has the hugetlb setting appended (plus a mmap threshold unless one is
 * already given), and execs /proc/self/exe with the same argv. Because the new process finds the
 * setting already present, it does not restart again. Any failure simply returns, and the program
 * carries on unchanged.
 */
#include "qx/HeapPages.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace qx {

namespace {

constexpr char kTunables[] = "GLIBC_TUNABLES=";
constexpr char kPreload[] = "LD_PRELOAD=";
constexpr char kHugePages[] = "glibc.malloc.hugetlb";
constexpr char kOn[] = "glibc.malloc.hugetlb=1";
constexpr char kOwnMapping[] = "glibc.malloc.mmap_threshold";
// 4 MiB (HeapPages.h).
constexpr char kFromTheHeap[] = ":glibc.malloc.mmap_threshold=4194304";

bool startsWith(const char *text, const char *prefix) { return std::strncmp(text, prefix, std::strlen(prefix)) == 0; }

}  // namespace

void useHugePagesForTheHeap(char **argv) {
    char **const envp = environ;
    if (!argv || !argv[0] || !envp) return;
    const char *given = nullptr;
    size_t count = 0;
    for (char **e = envp; *e; ++e, ++count) {
        // A non-empty LD_PRELOAD makes the function return without restarting.
        if (startsWith(*e, kTunables)) given = *e + std::strlen(kTunables);
        else if (startsWith(*e, kPreload) && (*e)[std::strlen(kPreload)] != '\0') return;
    }
    // The setting is already present, for instance because of an earlier restart, so restarting
    // again would loop.
    if (given && std::strstr(given, kHugePages)) return;
    // The new start's environment: this one's, with the setting added to GLIBC_TUNABLES. This
    // start's own environment is left as it is, whatever happens.
    const size_t givenLength = given ? std::strlen(given) : 0;
    const bool thresholdGiven = given && std::strstr(given, kOwnMapping);
    char *setting = static_cast<char *>(
        std::malloc(std::strlen(kTunables) + givenLength + 1 + sizeof kOn + sizeof kFromTheHeap));
    // Room for every old entry plus the new setting and the closing null pointer.
    char **env = static_cast<char **>(std::malloc((count + 2) * sizeof(char *)));
    if (!setting || !env) {
        std::free(setting);
        std::free(env);
        return;
    }
    std::strcpy(setting, kTunables);
    if (givenLength > 0) {
        // Example: a given value of "a=1" yields
        // "GLIBC_TUNABLES=a=1:glibc.malloc.hugetlb=1:glibc.malloc.mmap_threshold=4194304".
        std::strcat(setting, given);
        std::strcat(setting, ":");
    }
    std::strcat(setting, kOn);
    if (!thresholdGiven) std::strcat(setting, kFromTheHeap);
    size_t n = 0;
    for (char **e = envp; *e; ++e)
        if (!startsWith(*e, kTunables)) env[n++] = *e;
    env[n++] = setting;
    env[n] = nullptr;
    ::execve("/proc/self/exe", argv, env);
    // The new start failed: this one goes on as it is.
    std::free(setting);
    std::free(env);
}

}  // namespace qx
