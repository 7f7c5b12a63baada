#pragma once
// The syncs the system made, seen from this program: every fsync and fdatasync of the process (the
// file layer's, the database library's) is taken on its way to the system library and noted by the
// file or folder it reached, so that a test knows a sync it was told of reached the disk.
#include <QString>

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

}  // namespace qx::testing
