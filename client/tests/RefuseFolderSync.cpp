// Loaded into a started program (LD_PRELOAD) by the tests of its start: while QX_REFUSE_FOLDER_SYNC
// is set, the disk refuses every sync of a folder with EIO (a disk that does not confirm what it
// wrote); a sync of a file, and every other call, goes to the system. A program started by a test
// has none of the test's own fault hooks: this is the disk it meets.
#include <dlfcn.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {
using SyncCall = int (*)(int);

bool refused(int fd) {
    struct stat st {};
    if (!std::getenv("QX_REFUSE_FOLDER_SYNC") || ::fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    errno = EIO;
    return true;
}

// The system's own call of that name, the one the program would have reached.
SyncCall systemCall(const char *name) {
    void *found = ::dlsym(RTLD_NEXT, name);
    SyncCall call = nullptr;
    std::memcpy(&call, &found, sizeof call);
    return call;
}
}  // namespace

extern "C" int fsync(int fd) {
    static const SyncCall call = systemCall("fsync");
    return refused(fd) ? -1 : call(fd);
}

extern "C" int fdatasync(int fd) {
    static const SyncCall call = systemCall("fdatasync");
    return refused(fd) ? -1 : call(fd);
}
