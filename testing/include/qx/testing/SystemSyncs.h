#pragma once
// The syncs the system made, seen from this program: every fsync and fdatasync of the process (the
// file layer's, the database library's) is taken on its way to the system library and noted by the
// file or folder it reached, so that a test knows a sync it was told of reached the disk.
#include <QString>

#include <cstddef>

namespace qx::testing {

// The syncs of folders the system made so far in the process.
int folderSyncsMade();
// Forgets the syncs noted so far: takeSystemSync answers for those made from here on.
void forgetSystemSyncs();
// Takes one sync of the file or folder `path` the system made (and no one took) since
// forgetSystemSyncs; false when there is none.
bool takeSystemSync(const QString &path);

// While it lives, the system refuses every sync of a file (not of a folder) with `systemError`, as
// a failing medium does.
class FileSyncsRefused {
public:
    explicit FileSyncsRefused(int systemError);
    ~FileSyncsRefused();
    FileSyncsRefused(const FileSyncsRefused &) = delete;
    FileSyncsRefused &operator=(const FileSyncsRefused &) = delete;
    // The syncs refused so far.
    int hits() const;
};

// While it lives, the system refuses every cut (ftruncate) of a file whose path holds `pathPart`
// with `systemError`, as a failing medium does; the cuts of other files go through.
class FileCutsRefused {
public:
    FileCutsRefused(int systemError, const QString &pathPart);
    ~FileCutsRefused();
    FileCutsRefused(const FileCutsRefused &) = delete;
    FileCutsRefused &operator=(const FileCutsRefused &) = delete;
    // The cuts refused so far.
    int hits() const;
};

// While it lives, the system refuses every write (write(2)) to a file whose path holds `pathPart`
// with `systemError`, as a full disk does; the writes to other files go through.
class FileWritesRefused {
public:
    FileWritesRefused(int systemError, const QString &pathPart);
    ~FileWritesRefused();
    FileWritesRefused(const FileWritesRefused &) = delete;
    FileWritesRefused &operator=(const FileWritesRefused &) = delete;
    // The writes refused so far.
    int hits() const;
};

// A test program's own step before every write of the process reaches the system: it answers -1
// (errno set) to refuse the write, 0 to let it go on, and may shorten `count`. Null: none.
using WriteStep = int (*)(int fd, size_t &count);
void setWriteStep(WriteStep step);

}  // namespace qx::testing
