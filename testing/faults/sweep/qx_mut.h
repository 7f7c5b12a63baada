// Faults compiled in beside the code they change, one switched on by QX_MUT=<id>; with QX_MUT_TRACE=<folder>
// each process writes there the ids of the faults its run reached (file named by its pid).
#pragma once
#ifdef __cplusplus
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
namespace qxmut {
inline int active() {
    static const int a = [] { const char* s = std::getenv("QX_MUT"); return s ? std::atoi(s) : 0; }();
    return a;
}
inline std::atomic<unsigned char> seen[65536];
inline bool hit(int n) {
    static const char* dir = std::getenv("QX_MUT_TRACE");
    if (dir && !seen[n].exchange(1)) {
        char p[512];
        std::snprintf(p, sizeof p, "%s/%d", dir, int(getpid()));
        int fd = ::open(p, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd >= 0) {
            char b[16];
            int l = std::snprintf(b, sizeof b, "%d\n", n);
            if (::write(fd, b, size_t(l)) < 0) {}
            ::close(fd);
        }
    }
    return n == active();
}
}  // namespace qxmut
#define qx_m(n) (::qxmut::hit(n))
#endif
