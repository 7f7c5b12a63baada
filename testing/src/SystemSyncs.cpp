#include "qx/testing/SystemSyncs.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

namespace {

std::atomic<int> gFolderSyncs{0};
std::mutex gMutex;
std::map<std::pair<dev_t, ino_t>, int> gMade;  // syncs made and not taken, by the file they reached
std::atomic<int> gRefusal{0}, gRefused{0};

// The refusal of a sync of `fd` a test asked for (0: none).
int refusal(int fd) {
    struct stat st {};
    if (gRefusal == 0 || ::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) return 0;
    ++gRefused;
    return gRefusal;
}

void synced(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    if (S_ISDIR(st.st_mode)) ++gFolderSyncs;
    const std::lock_guard lock(gMutex);
    ++gMade[{st.st_dev, st.st_ino}];
}

using SyncCall = int (*)(int);

SyncCall systemCall(const char *name) { return reinterpret_cast<SyncCall>(::dlsym(RTLD_NEXT, name)); }

// Runs the system's own call on `fd`, unless a test refuses it, and notes it when it succeeded.
int passOn(SyncCall real, int fd) {
    if (const int refused = refusal(fd)) {
        errno = refused;
        return -1;
    }
    const int rc = real(fd);
    if (rc == 0) synced(fd);
    return rc;
}

// The cuts a test refuses: of files whose path holds gCutPart, with gCutRefusal.
std::atomic<int> gCutRefusal{0}, gCutsRefused{0};
std::string gCutPart;  // set and cleared only while no cut is refused

// Whether the path `fd` was opened under holds `part`.
bool pathHolds(int fd, const std::string &part) {
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t n = ::readlink(link.c_str(), path, sizeof path - 1);
    return n > 0 && std::string(path, size_t(n)).find(part) != std::string::npos;
}

int cutRefusal(int fd) {
    if (gCutRefusal == 0 || !pathHolds(fd, gCutPart)) return 0;
    ++gCutsRefused;
    return gCutRefusal;
}

using CutCall = int (*)(int, off_t);

// Runs the system's own cut of `fd`, unless a test refuses it.
int passOnCut(CutCall real, int fd, off_t length) {
    if (const int refused = cutRefusal(fd)) {
        errno = refused;
        return -1;
    }
    return real(fd, length);
}

// The writes a test refuses: to files whose path holds gWritePart, with gWriteRefusal; and a test's
// own step before every write.
std::atomic<int> gWriteRefusal{0}, gWritesRefused{0};
std::string gWritePart;  // set and cleared only while no write is refused
std::atomic<qx::testing::WriteStep> gWriteStep{nullptr};

}  // namespace

// In front of the system library: the program and the libraries it loads call these.
extern "C" int fsync(int fd) {
    static const SyncCall real = systemCall("fsync");
    return passOn(real, fd);
}

extern "C" int fdatasync(int fd) {
    static const SyncCall real = systemCall("fdatasync");
    return passOn(real, fd);
}

extern "C" int ftruncate(int fd, off_t length) {
    static const auto real = reinterpret_cast<CutCall>(::dlsym(RTLD_NEXT, "ftruncate"));
    return passOnCut(real, fd, length);
}

extern "C" int ftruncate64(int fd, off_t length) {
    static const auto real = reinterpret_cast<CutCall>(::dlsym(RTLD_NEXT, "ftruncate64"));
    return passOnCut(real, fd, length);
}

extern "C" ssize_t write(int fd, const void *data, size_t count) {
    using Real = ssize_t (*)(int, const void *, size_t);
    static const auto real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "write"));
    if (const qx::testing::WriteStep step = gWriteStep.load(); step && step(fd, count) < 0) return -1;
    if (const int refused = gWriteRefusal.load(); refused != 0 && pathHolds(fd, gWritePart)) {
        ++gWritesRefused;
        errno = refused;
        return -1;
    }
    return real(fd, data, count);
}

namespace qx::testing {

void setWriteStep(WriteStep step) { gWriteStep = step; }

FileWritesRefused::FileWritesRefused(int systemError, const QString &pathPart) {
    gWritePart = QFile::encodeName(pathPart).toStdString();
    gWritesRefused = 0;
    gWriteRefusal = systemError;
}

FileWritesRefused::~FileWritesRefused() { gWriteRefusal = 0; }

int FileWritesRefused::hits() const { return gWritesRefused; }

int folderSyncsMade() { return gFolderSyncs; }

void forgetSystemSyncs() {
    const std::lock_guard lock(gMutex);
    gMade.clear();
}

bool takeSystemSync(const QString &path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return false;
    const std::lock_guard lock(gMutex);
    const auto it = gMade.find({st.st_dev, st.st_ino});
    if (it == gMade.end() || it->second == 0) return false;
    --it->second;
    return true;
}

FileSyncsRefused::FileSyncsRefused(int systemError) {
    gRefused = 0;
    gRefusal = systemError;
}

FileSyncsRefused::~FileSyncsRefused() { gRefusal = 0; }

int FileSyncsRefused::hits() const { return gRefused; }

FileCutsRefused::FileCutsRefused(int systemError, const QString &pathPart) {
    gCutPart = QFile::encodeName(pathPart).toStdString();
    gCutsRefused = 0;
    gCutRefusal = systemError;
}

FileCutsRefused::~FileCutsRefused() { gCutRefusal = 0; }

int FileCutsRefused::hits() const { return gCutsRefused; }

}  // namespace qx::testing
