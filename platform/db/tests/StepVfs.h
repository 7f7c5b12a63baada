#pragma once
// A file system layer for the database tests, over the system's own: it names each step that
// changes a file as a save step (where a test may kill the process), notes the super-journal a
// commit makes, and fails the calls a test chooses as the disk would.
#include "qx/db/Db.h"
#include "qx/db/PendingSave.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <functional>
#include <string>

namespace {

constexpr char kFileStep[] = "database file step";

// A file system layer over the default one that, while armed, names each step that changes a file
// (a write, a sync, a truncation, a removal) as a save step, where a test may kill the process;
// and notes whether a super-journal was made.
struct StepVfs {
    struct File {
        sqlite3_file base;
        sqlite3_file *real;
    };
    static inline sqlite3_vfs vfs{};
    static inline sqlite3_vfs *real = nullptr;
    static inline sqlite3_vfs *before = nullptr;   // the default layer the steps took the place of
    static inline sqlite3_io_methods methods{};
    static inline bool armed = false;
    static inline bool superJournalMade = false;
    // Faults of the disk while armed: the n-th sync fails as a failed medium does (0: none), and
    // the sync of the folder after the super-journal's removal fails.
    static inline int failSyncAt = 0;
    static inline int syncs = 0;
    static inline bool failFolderSyncAfterSuperJournal = false;
    static inline bool failFolderSyncAfterJournal = false;  // ... and after a rollback journal's removal
    static inline std::string superJournal;
    // While armed, a call that changes the disk ('w'rite, 't'runcate, 's'ync, 'd'elete), asks
    // whether a file is there ('a'ccess) or measures an open file ('z': its size) fails with the
    // result this answers (and the system error it sets), or runs when it answers SQLITE_OK.
    static inline std::function<int(char call)> fail;
    static int failed(char call) { return armed && fail ? fail(call) : SQLITE_OK; }
    // While armed, a 'l'ock or an 'u'nlock of a file fails with the result this answers (and the
    // system error it sets), or runs when it answers SQLITE_OK.
    static inline std::function<int(char call)> failLocks;
    static inline int unlockTo = 0;  // the lock an unlock asked to keep (SQLITE_LOCK_NONE: none), for failLocks
    static int lockFailed(char call) { return armed && failLocks ? failLocks(call) : SQLITE_OK; }
    // While armed, the opening of the file of that name fails with the result this answers (and the
    // system error it sets), or runs when it answers SQLITE_OK.
    static inline std::function<int(const std::string &name)> failOpen;
    // While armed, each read of a file that went well is shown to this with the bytes it read,
    // which it may change as a failing disk gives back other bytes; it fails the read with the
    // result it answers (and the system error it sets), or lets it stand when it answers SQLITE_OK.
    static inline std::function<int(void *bytes, int n, sqlite3_int64 offset)> onRead;
    // While armed, a pragma the database hands the file layer first is refused with the result this
    // answers (the library then refuses the pragma), or goes on when it answers SQLITE_NOTFOUND.
    static inline std::function<int(const char *pragma, const char *value)> failPragma;
    // The result a refused call that changes the disk answers with, as the system's layer does.
    static int refusal(char call) {
        return call == 'w'   ? SQLITE_IOERR_WRITE
               : call == 't' ? SQLITE_IOERR_TRUNCATE
               : call == 's' ? SQLITE_IOERR_FSYNC
               : call == 'l' ? SQLITE_IOERR_LOCK
               : call == 'u' ? SQLITE_IOERR_UNLOCK
               : call == 'z' ? SQLITE_IOERR_FSTAT
                             : SQLITE_IOERR_DELETE;
    }

    static sqlite3_file *inner(sqlite3_file *f) { return reinterpret_cast<File *>(f)->real; }
    static void step() {
        if (armed) qx::db::saveStep(kFileStep);
    }
    static int open(sqlite3_vfs *, const char *name, sqlite3_file *f, int flags, int *outFlags) {
        auto *file = reinterpret_cast<File *>(f);
        file->real = reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(file) + sizeof(File));
        file->base.pMethods = nullptr;
        if (armed && failOpen && name)
            if (const int rc = failOpen(name); rc != SQLITE_OK) return rc;
        const int rc = real->xOpen(real, name, file->real, flags, outFlags);
        file->base.pMethods = rc == SQLITE_OK ? &methods : nullptr;
#ifdef SQLITE_OPEN_SUPER_JOURNAL
        const int superFlag = SQLITE_OPEN_SUPER_JOURNAL;
#else
        const int superFlag = SQLITE_OPEN_MASTER_JOURNAL;
#endif
        if (flags & superFlag) {
            superJournalMade = true;
            superJournal = name;
        }
        return rc;
    }
    static int remove(sqlite3_vfs *, const char *name, int syncDir) {
        step();
        if (const int rc = failed('d')) return rc;
        const bool journal = failFolderSyncAfterJournal && name && std::string(name).ends_with("-journal");
        if (armed && (syncDir & 1) && name && ((failFolderSyncAfterSuperJournal && superJournal == name) || journal)) {
            const int rc = real->xDelete(real, name, 0);
            if (rc != SQLITE_OK) return rc;
            errno = EIO;
            return SQLITE_IOERR_DIR_FSYNC;
        }
        return real->xDelete(real, name, syncDir);
    }
    static void disarm() {
        armed = false;
        failSyncAt = 0;
        syncs = 0;
        failFolderSyncAfterSuperJournal = false;
        failFolderSyncAfterJournal = false;
        fail = {};
        failLocks = {};
        failOpen = {};
        onRead = {};
        failPragma = {};
    }
    static void install() {
        // The system's own layer by name: the default may be a layer the library registered.
        real = sqlite3_vfs_find("unix");
        before = sqlite3_vfs_find(nullptr);
        vfs = *real;
        vfs.zName = "qx_steps";
        vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
        vfs.xOpen = open;
        vfs.xDelete = remove;
        vfs.xAccess = [](sqlite3_vfs *, const char *n, int flags, int *out) {
            if (const int rc = failed('a')) return rc;
            return real->xAccess(real, n, flags, out);
        };
        vfs.xFullPathname = [](sqlite3_vfs *, const char *n, int size, char *out) {
            return real->xFullPathname(real, n, size, out);
        };
        // Version 2: the shared memory of a file in WAL is the system's own; no mapped pages.
        methods.iVersion = 2;
        methods.xShmMap = [](sqlite3_file *f, int region, int size, int extend, void volatile **out) {
            return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
        };
        methods.xShmLock = [](sqlite3_file *f, int offset, int n, int flags) {
            return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
        };
        methods.xShmBarrier = [](sqlite3_file *f) { inner(f)->pMethods->xShmBarrier(inner(f)); };
        methods.xShmUnmap = [](sqlite3_file *f, int deleteFlag) { return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag); };
        methods.xClose = [](sqlite3_file *f) {
            const int rc = inner(f)->pMethods->xClose(inner(f));
            f->pMethods = nullptr;
            return rc;
        };
        methods.xRead = [](sqlite3_file *f, void *b, int n, sqlite3_int64 o) {
            const int rc = inner(f)->pMethods->xRead(inner(f), b, n, o);
            return rc == SQLITE_OK && armed && onRead ? onRead(b, n, o) : rc;
        };
        methods.xWrite = [](sqlite3_file *f, const void *b, int n, sqlite3_int64 o) {
            step();
            if (const int rc = failed('w')) return rc;
            return inner(f)->pMethods->xWrite(inner(f), b, n, o);
        };
        methods.xTruncate = [](sqlite3_file *f, sqlite3_int64 size) {
            step();
            if (const int rc = failed('t')) return rc;
            return inner(f)->pMethods->xTruncate(inner(f), size);
        };
        methods.xSync = [](sqlite3_file *f, int flags) {
            step();
            if (const int rc = failed('s')) return rc;
            if (armed && failSyncAt > 0 && ++syncs == failSyncAt) {
                errno = EIO;
                return SQLITE_IOERR_FSYNC;
            }
            return inner(f)->pMethods->xSync(inner(f), flags);
        };
        methods.xFileSize = [](sqlite3_file *f, sqlite3_int64 *size) {
            if (const int rc = failed('z')) return rc;
            return inner(f)->pMethods->xFileSize(inner(f), size);
        };
        methods.xLock = [](sqlite3_file *f, int l) {
            if (const int rc = lockFailed('l')) return rc;
            return inner(f)->pMethods->xLock(inner(f), l);
        };
        methods.xUnlock = [](sqlite3_file *f, int l) {
            unlockTo = l;
            if (const int rc = lockFailed('u')) return rc;
            return inner(f)->pMethods->xUnlock(inner(f), l);
        };
        methods.xCheckReservedLock = [](sqlite3_file *f, int *out) {
            return inner(f)->pMethods->xCheckReservedLock(inner(f), out);
        };
        methods.xFileControl = [](sqlite3_file *f, int op, void *arg) {
            if (op == SQLITE_FCNTL_PRAGMA && armed && failPragma)
                if (const int rc = failPragma(static_cast<char **>(arg)[1], static_cast<char **>(arg)[2]); rc != SQLITE_NOTFOUND)
                    return rc;
            return inner(f)->pMethods->xFileControl(inner(f), op, arg);
        };
        methods.xSectorSize = [](sqlite3_file *f) { return inner(f)->pMethods->xSectorSize(inner(f)); };
        methods.xDeviceCharacteristics = [](sqlite3_file *f) {
            return inner(f)->pMethods->xDeviceCharacteristics(inner(f));
        };
        sqlite3_vfs_register(&vfs, 1);
    }
    // The default layer is the one before again (not the next registered, which may be the
    // program's layer over these steps).
    static void uninstall() {
        sqlite3_vfs_unregister(&vfs);
        if (before) sqlite3_vfs_register(before, 1);
    }
};

// The layer of steps in place for its life, disarmed at its end.
struct StepsInstalled {
    StepsInstalled() { StepVfs::install(); }
    ~StepsInstalled() {
        StepVfs::disarm();
        StepVfs::uninstall();
    }
};

// Runs `statement` on a connection to the database at `path` (passphrase "secret") while the disk
// refuses the removal of a journal (EIO): the statement fails, and its change stays in the file
// with the journal of what was there before beside it.
template <class Statement>
void runLeavingItsJournal(const QString &path, Statement statement) {
    const StepsInstalled steps;
    qx::db::Connection c;
    c.open(path, QStringLiteral("secret"));
    StepVfs::fail = [](char call) {
        if (call != 'd') return SQLITE_OK;
        errno = EIO;
        return SQLITE_IOERR_DELETE;
    };
    StepVfs::armed = true;
    EXPECT_THROW(statement(c), qx::db::Error);
    StepVfs::disarm();
}

}  // namespace
