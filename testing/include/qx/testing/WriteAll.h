#pragma once
// Writes the whole of `data` to a file descriptor, again after an interrupted or short write: the
// test support's children and the entry runner hand their reports on through pipes this way. No
// Qt, so that the runner, which starts before every test entry, loads nothing more.
#include <cerrno>
#include <cstddef>

#include <unistd.h>

namespace qx::testing {

[[nodiscard]] inline bool writeAll(int fd, const char *data, std::size_t size) {
    while (size > 0) {
        const ssize_t w = ::write(fd, data, size);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        data += w;
        size -= std::size_t(w);
    }
    return true;
}

}  // namespace qx::testing
