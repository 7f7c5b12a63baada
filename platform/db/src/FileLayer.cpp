#include "FileLayer.h"

#include "qx/FileUtil.h"
#include "qx/WriteFailure.h"
#include "qx/db/Db.h"
#include "qx/ReadBounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace qx::db::detail {

// ---------------------------------------------------------------- the file layer

namespace {

// One layer over one file layer of the system (the default one, or one a test put in its place).
struct Layer {
    sqlite3_vfs vfs{};
    sqlite3_vfs *real = nullptr;
    std::string name;
};

struct LayerFile {
    sqlite3_file base;
    sqlite3_file *real;
    const char *name;     // valid until the file is closed
    bool syncsFolder;     // a journal made by its opening: its first sync writes the folder too
    bool database;        // a database file itself, no journal or log of one
};

// Tells a test's model of the disk what a file call changed (nothing when no model watches).
void told(qx::FileCall::Kind kind, const char *name, qint64 offset = 0, const void *data = nullptr, int n = 0) {
    if (!name || !qx::fileCallsObserved()) return;
    constexpr int kSector = 512;
    qx::FileCall call{kind, QString::fromUtf8(name)};
    call.offset = offset;
    if (data) call.data = QByteArray(static_cast<const char *>(data), n < kSector ? n : kSector);
    qx::observeFileCall(call);
}

void toldFolderOf(const char *name) {
    if (!name || !qx::fileCallsObserved()) return;
    qx::observeFileCall({qx::FileCall::FolderSync, QFileInfo(QString::fromUtf8(name)).absolutePath()});
}

// What the file calls of the statement now running on this thread left.
struct StatementFiles {
    bool failed = false;
    int systemError = 0;
    std::string superJournal;  // the super-journal the statement's commit made
    bool superRemoved = false;
    bool journalRemoved = false;  // the statement's commit removed a rollback journal
    // The rollback journal the statement last opened is one it found (left by a commit another
    // connection did not end, which the statement rolls back), not one its own commit made.
    bool journalFound = false;
    bool databaseWritten = false;  // the statement wrote into a database file itself
};
thread_local StatementFiles tStatement;
// Writes into files are refused on this thread (WritesRefused).
thread_local bool tWritesRefused = false;

// The answer to a write, a cut or an extension while writes are refused: a medium that is read-only.
int refusedWrite(int code) {
    errno = EROFS;
    return code;
}
// The fault-injection hook is asked about the sync of a folder after a commit removed its journal.
thread_local bool tCommitsFolderSync = false;

sqlite3_vfs *realOf(sqlite3_vfs *vfs) { return static_cast<Layer *>(vfs->pAppData)->real; }
sqlite3_file *inner(sqlite3_file *f) { return reinterpret_cast<LayerFile *>(f)->real; }

// A result that tells of a failure of the system (a short read and the removal of a file that was
// gone already are answers the database expects).
bool isFailure(int rc) {
    if (rc == SQLITE_OK || rc == SQLITE_IOERR_SHORT_READ || rc == SQLITE_IOERR_DELETE_NOENT) return false;
    switch (rc & 0xff) {
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN:
    case SQLITE_FULL:
    case SQLITE_READONLY:
    case SQLITE_PERM: return true;
    default: return false;
    }
}

// Runs one call of the layer below: the system error it leaves is its own (cleared before it), and
// the first failure of the statement keeps it.
template <class Call>
int noted(Call &&call) {
    const int before = errno;
    errno = 0;
    const int rc = call();
    const int after = errno;
    if (isFailure(rc)) {
        if (!tStatement.failed) {
            tStatement.failed = true;
            tStatement.systemError = after;
        }
    } else if (rc == SQLITE_IOERR_SHORT_READ) {
        // The library may take a short read for a failure (a log frame its index lists that is not
        // there) and keep the system error it finds then as its reason: the read's own, none, and
        // not one a call before it left.
        errno = after;
    } else {
        errno = before;
    }
    return rc;
}

int fileClose(sqlite3_file *f) {
    const int rc = inner(f)->pMethods->xClose(inner(f));
    f->pMethods = nullptr;
    return rc;
}
int fileRead(sqlite3_file *f, void *buffer, int n, sqlite3_int64 offset) {
    return noted([&] { return inner(f)->pMethods->xRead(inner(f), buffer, n, offset); });
}
LayerFile *own(sqlite3_file *f) { return reinterpret_cast<LayerFile *>(f); }

int fileWrite(sqlite3_file *f, const void *buffer, int n, sqlite3_int64 offset) {
    const int rc = noted([&] {
        if (tWritesRefused) return refusedWrite(SQLITE_IOERR_WRITE);
        return inner(f)->pMethods->xWrite(inner(f), buffer, n, offset);
    });
    if (rc == SQLITE_OK) {
        told(qx::FileCall::Write, own(f)->name, offset, buffer, n);
        if (own(f)->database) tStatement.databaseWritten = true;
    }
    return rc;
}
int fileTruncate(sqlite3_file *f, sqlite3_int64 size) {
    const int rc = noted([&] {
        if (tWritesRefused) return refusedWrite(SQLITE_IOERR_TRUNCATE);
        return inner(f)->pMethods->xTruncate(inner(f), size);
    });
    if (rc == SQLITE_OK) {
        told(qx::FileCall::Truncate, own(f)->name, size);
        if (own(f)->database) tStatement.databaseWritten = true;
    }
    return rc;
}
int fileSync(sqlite3_file *f, int flags) {
    const int rc = noted([&] { return inner(f)->pMethods->xSync(inner(f), flags); });
    if (rc == SQLITE_OK) {
        told(qx::FileCall::Sync, own(f)->name);
        // The system's layer syncs the folder of a journal it made with the journal's first sync.
        if (own(f)->syncsFolder) toldFolderOf(own(f)->name);
        own(f)->syncsFolder = false;
    }
    return rc;
}
int fileSize(sqlite3_file *f, sqlite3_int64 *size) {
    return noted([&] { return inner(f)->pMethods->xFileSize(inner(f), size); });
}
int fileLock(sqlite3_file *f, int level) {
    return noted([&] { return inner(f)->pMethods->xLock(inner(f), level); });
}
int fileUnlock(sqlite3_file *f, int level) {
    return noted([&] { return inner(f)->pMethods->xUnlock(inner(f), level); });
}
int fileCheckReservedLock(sqlite3_file *f, int *out) {
    return noted([&] { return inner(f)->pMethods->xCheckReservedLock(inner(f), out); });
}
int fileControl(sqlite3_file *f, int op, void *arg) {
    // A hint of the size a file is about to reach may extend it: a write like any other.
    if (tWritesRefused && op == SQLITE_FCNTL_SIZE_HINT) return refusedWrite(SQLITE_IOERR_TRUNCATE);
    return inner(f)->pMethods->xFileControl(inner(f), op, arg);
}
int fileSectorSize(sqlite3_file *f) { return inner(f)->pMethods->xSectorSize(inner(f)); }
int fileDeviceCharacteristics(sqlite3_file *f) { return inner(f)->pMethods->xDeviceCharacteristics(inner(f)); }
int fileShmMap(sqlite3_file *f, int region, int size, int extend, void volatile **out) {
    if (inner(f)->pMethods->iVersion < 2) return SQLITE_IOERR;
    return inner(f)->pMethods->xShmMap(inner(f), region, size, extend, out);
}
int fileShmLock(sqlite3_file *f, int offset, int n, int flags) {
    if (inner(f)->pMethods->iVersion < 2) return SQLITE_IOERR;
    return inner(f)->pMethods->xShmLock(inner(f), offset, n, flags);
}
void fileShmBarrier(sqlite3_file *f) {
    if (inner(f)->pMethods->iVersion >= 2) inner(f)->pMethods->xShmBarrier(inner(f));
}
int fileShmUnmap(sqlite3_file *f, int deleteFlag) {
    if (inner(f)->pMethods->iVersion < 2) return SQLITE_OK;
    return inner(f)->pMethods->xShmUnmap(inner(f), deleteFlag);
}
int fileFetch(sqlite3_file *f, sqlite3_int64 offset, int n, void **out) {
    if (inner(f)->pMethods->iVersion < 3) {
        *out = nullptr;
        return SQLITE_OK;
    }
    return inner(f)->pMethods->xFetch(inner(f), offset, n, out);
}
int fileUnfetch(sqlite3_file *f, sqlite3_int64 offset, void *p) {
    if (inner(f)->pMethods->iVersion < 3) return SQLITE_OK;
    return inner(f)->pMethods->xUnfetch(inner(f), offset, p);
}

const sqlite3_io_methods kFileMethods = {3,
                                         fileClose,
                                         fileRead,
                                         fileWrite,
                                         fileTruncate,
                                         fileSync,
                                         fileSize,
                                         fileLock,
                                         fileUnlock,
                                         fileCheckReservedLock,
                                         fileControl,
                                         fileSectorSize,
                                         fileDeviceCharacteristics,
                                         fileShmMap,
                                         fileShmLock,
                                         fileShmBarrier,
                                         fileShmUnmap,
                                         fileFetch,
                                         fileUnfetch};

int layerOpen(sqlite3_vfs *vfs, const char *name, sqlite3_file *f, int flags, int *outFlags) {
    sqlite3_vfs *real = realOf(vfs);
    auto *file = reinterpret_cast<LayerFile *>(f);
    file->real = reinterpret_cast<sqlite3_file *>(file + 1);
    file->real->pMethods = nullptr;
    file->name = name;
    constexpr int kJournals = SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_MASTER_JOURNAL | SQLITE_OPEN_WAL;
    file->syncsFolder = (flags & SQLITE_OPEN_CREATE) && (flags & kJournals);
    file->database = (flags & SQLITE_OPEN_MAIN_DB) != 0;
    const bool isNew = name && qx::fileCallsObserved() && ::access(name, F_OK) != 0;
    const bool failedBefore = tStatement.failed;
    const int rc = noted([&] { return real->xOpen(real, name, file->real, flags, outFlags); });
    // The system's layer tries a file it could not create once more as one to read, which is not
    // there: its answer (no such file) hides why the file could not be made. The folder is asked
    // (a read-only folder or medium, one the user may not write); a folder not there is what the
    // answer says already. A failure noted by this opening (none before it) is this opening's own.
    if (!failedBefore && tStatement.systemError == ENOENT && (flags & SQLITE_OPEN_CREATE) && name) {
        const std::string path(name);
        const std::string::size_type slash = path.rfind('/');
        const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + (slash == 0));
        if (::access(folder.c_str(), W_OK) != 0) tStatement.systemError = errno;
    }
    if (rc == SQLITE_OK && isNew && ::access(name, F_OK) == 0) told(qx::FileCall::Create, name);
    // A file the layer below leaves open (even after a failure) is closed through this layer.
    f->pMethods = file->real->pMethods ? &kFileMethods : nullptr;
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_JOURNAL)) tStatement.journalFound = !(flags & SQLITE_OPEN_CREATE);
    if (rc == SQLITE_OK && name && (flags & SQLITE_OPEN_MASTER_JOURNAL)) {
        tStatement.superJournal = name;
        tStatement.superRemoved = false;
    }
    return rc;
}

// The database names each file it removes.
int layerDelete(sqlite3_vfs *vfs, const char *name, int syncFolder) {
    sqlite3_vfs *real = realOf(vfs);
    // A journal removed after a failure of the statement is a rollback's end, no commit's.
    const bool failedBefore = tStatement.failed;
    const bool super = tStatement.superJournal == name;
    // Nor is the removal of a journal the statement found and rolled back.
    const bool journal = !failedBefore && !tStatement.journalFound && std::string_view(name).ends_with("-journal");
    // The sync of the folder after the removal is a step a test may refuse, as the disk would:
    // the file is removed, and its removal may not outlast a power cut.
    int refusedSync = 0;
    if (syncFolder & 1) {
        tCommitsFolderSync = super || journal;
        refusedSync = qx::injectedFault(qx::FileStep::Sync, QFileInfo(QString::fromUtf8(name)).absolutePath() + QLatin1Char('/'));
        tCommitsFolderSync = false;
    }
    const int rc = noted([&] {
        if (!refusedSync) return real->xDelete(real, name, syncFolder);
        if (const int removed = real->xDelete(real, name, 0); removed != SQLITE_OK) return removed;
        told(qx::FileCall::Remove, name);
        errno = refusedSync;
        return SQLITE_IOERR_DIR_FSYNC;
    });
    if (rc == SQLITE_OK) {
        told(qx::FileCall::Remove, name);
        if (syncFolder & 1) toldFolderOf(name);
    }
    // The commit removes its super-journal with a sync of the folder (a withdrawal removes it
    // without one): once it is gone the commit is made, even when the sync after it failed. The
    // same for the rollback journal of a commit of one database.
    if (syncFolder & 1) {
        int exists = 1;
        if ((super || journal) &&
            (rc == SQLITE_OK || (real->xAccess(real, name, SQLITE_ACCESS_EXISTS, &exists) == SQLITE_OK && !exists)))
            (super ? tStatement.superRemoved : tStatement.journalRemoved) = true;
        // The commit's journal was gone before the commit removed it (another hand removed it):
        // the change is in the file all the same, though the database answers the statement as
        // failed. It is the statement's failure, with the system's cause, so that the statement
        // is taken as made with a doubt about the disk, as after a refused sync of the folder.
        // (A journal's removal follows no failure, and a file found gone is none to noted().)
        if (journal && rc == SQLITE_IOERR_DELETE_NOENT) {
            tStatement.failed = true;
            tStatement.systemError = ENOENT;
        }
    }
    return rc;
}

int layerAccess(sqlite3_vfs *vfs, const char *name, int flags, int *out) {
    sqlite3_vfs *real = realOf(vfs);
    return noted([&] { return real->xAccess(real, name, flags, out); });
}
int layerFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out) {
    sqlite3_vfs *real = realOf(vfs);
    return real->xFullPathname(real, name, size, out);
}
void *layerDlOpen(sqlite3_vfs *vfs, const char *name) { return realOf(vfs)->xDlOpen(realOf(vfs), name); }
void layerDlError(sqlite3_vfs *vfs, int n, char *out) { realOf(vfs)->xDlError(realOf(vfs), n, out); }
void (*layerDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void) {
    return realOf(vfs)->xDlSym(realOf(vfs), handle, symbol);
}
void layerDlClose(sqlite3_vfs *vfs, void *handle) { realOf(vfs)->xDlClose(realOf(vfs), handle); }
int layerRandomness(sqlite3_vfs *vfs, int n, char *out) { return realOf(vfs)->xRandomness(realOf(vfs), n, out); }
int layerSleep(sqlite3_vfs *vfs, int microseconds) { return realOf(vfs)->xSleep(realOf(vfs), microseconds); }
int layerCurrentTime(sqlite3_vfs *vfs, double *out) { return realOf(vfs)->xCurrentTime(realOf(vfs), out); }
// What the database keeps as its system error is read after its clean-up ran; the cause the
// operator hears is the statement's first failed call (firstFailure), not this.
int layerGetLastError(sqlite3_vfs *vfs, int n, char *out) {
    sqlite3_vfs *real = realOf(vfs);
    return real->xGetLastError ? real->xGetLastError(real, n, out) : 0;
}
int layerCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *out) {
    return realOf(vfs)->xCurrentTimeInt64(realOf(vfs), out);
}
int layerSetSystemCall(sqlite3_vfs *vfs, const char *name, sqlite3_syscall_ptr call) {
    return realOf(vfs)->xSetSystemCall(realOf(vfs), name, call);
}
sqlite3_syscall_ptr layerGetSystemCall(sqlite3_vfs *vfs, const char *name) {
    return realOf(vfs)->xGetSystemCall(realOf(vfs), name);
}
const char *layerNextSystemCall(sqlite3_vfs *vfs, const char *name) {
    return realOf(vfs)->xNextSystemCall(realOf(vfs), name);
}

std::mutex gLayersMutex;
std::vector<std::unique_ptr<Layer>> gLayers;  // kept for the life of the process: files may use them

}  // namespace

const char *fileLayerName() {
    std::lock_guard lock(gLayersMutex);
    sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
    if (!real) return nullptr;
    for (const auto &layer : gLayers)
        if (layer->real == real || &layer->vfs == real) return layer->name.c_str();
    auto layer = std::make_unique<Layer>();
    layer->real = real;
    layer->name = "qx_files_" + std::to_string(gLayers.size());
    sqlite3_vfs &v = layer->vfs;
    v.iVersion = real->iVersion < 3 ? real->iVersion : 3;
    v.szOsFile = static_cast<int>(sizeof(LayerFile)) + real->szOsFile;
    v.mxPathname = real->mxPathname;
    v.zName = layer->name.c_str();
    v.pAppData = layer.get();
    v.xOpen = layerOpen;
    v.xDelete = layerDelete;
    v.xAccess = layerAccess;
    v.xFullPathname = layerFullPathname;
    v.xDlOpen = layerDlOpen;
    v.xDlError = layerDlError;
    v.xDlSym = layerDlSym;
    v.xDlClose = layerDlClose;
    v.xRandomness = layerRandomness;
    v.xSleep = layerSleep;
    v.xCurrentTime = layerCurrentTime;
    v.xGetLastError = layerGetLastError;
    if (v.iVersion >= 2) v.xCurrentTimeInt64 = real->xCurrentTimeInt64 ? layerCurrentTimeInt64 : nullptr;
    if (v.iVersion >= 3) {
        v.xSetSystemCall = real->xSetSystemCall ? layerSetSystemCall : nullptr;
        v.xGetSystemCall = real->xGetSystemCall ? layerGetSystemCall : nullptr;
        v.xNextSystemCall = real->xNextSystemCall ? layerNextSystemCall : nullptr;
    }
    if (sqlite3_vfs_register(&v, 0) != SQLITE_OK) return real->zName;
    gLayers.push_back(std::move(layer));
    return gLayers.back()->name.c_str();
}

void beginStatement() { tStatement = StatementFiles{}; }

bool firstFailure(int *systemError) {
    if (!tStatement.failed) return false;
    if (systemError) *systemError = tStatement.systemError;
    return true;
}

bool superJournalRemoved() { return tStatement.superRemoved; }

bool journalRemoved() { return tStatement.journalRemoved; }

bool databaseWritten() { return tStatement.databaseWritten; }

WritesRefused::WritesRefused() { tWritesRefused = true; }
WritesRefused::~WritesRefused() { tWritesRefused = false; }

FolderSyncEndsACommit::FolderSyncEndsACommit() { tCommitsFolderSync = true; }
FolderSyncEndsACommit::~FolderSyncEndsACommit() { tCommitsFolderSync = false; }

}  // namespace qx::db::detail

namespace qx::db {
bool folderSyncEndsACommit() { return detail::tCommitsFolderSync; }
}  // namespace qx::db

namespace qx::db::detail {

// ---------------------------------------------------------------- journals of another folder

namespace {

// The rollback journal's record of its super-journal, at the journal's end: the lock page's
// number (4 bytes), the super-journal's name, the name's length and checksum (4 bytes each, big
// endian) and the journal's magic (8 bytes).
constexpr unsigned char kJournalMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
constexpr quint32 kLongestName = 4096;

struct SuperRecord {
    bool present = false;
    qint64 start = 0;     // where the record begins
    QByteArray lockPage;  // its first 4 bytes, kept as they are
    QByteArray name;
};

quint32 bigEndian(const char *p) {
    return (quint32(uchar(p[0])) << 24) | (quint32(uchar(p[1])) << 16) | (quint32(uchar(p[2])) << 8) | quint32(uchar(p[3]));
}

void appendBigEndian(QByteArray &out, quint32 v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// The database's checksum of a super-journal's name: the sum of its bytes as `char` values.
quint32 nameChecksum(const QByteArray &name) {
    quint32 sum = 0;
    for (const char c : name) sum += static_cast<quint32>(c);
    return sum;
}

[[noreturn]] void fileFailed(const QString &what, const QString &path, int systemError) {
    throw Error(QStringLiteral("cannot %1 %2").arg(what, path), SQLITE_IOERR, systemError);
}

// A super-journal, read whole up to its bound: one past it is none the database wrote.
QByteArray readSuperJournal(const QString &path) {
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) fileFailed(QStringLiteral("read"), path, errno);
    QByteArray bytes = f.read(qx::bounds::SuperJournal + 1);
    if (f.error() != QFileDevice::NoError) fileFailed(QStringLiteral("read"), path, errno);
    if (bytes.size() > qx::bounds::SuperJournal)
        throw Error(QStringLiteral("the super-journal %1 is larger than any the database writes").arg(path), SQLITE_CORRUPT);
    return bytes;
}

SuperRecord readSuperRecord(const QString &journal) {
    SuperRecord r;
    QFile f(journal);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) fileFailed(QStringLiteral("read"), journal, errno);
    const qint64 size = f.size();
    if (size < 21 || !f.seek(size - 16)) return r;
    const QByteArray end = f.read(16);
    if (end.size() != 16 || std::memcmp(end.constData() + 8, kJournalMagic, 8) != 0) return r;
    const quint32 length = bigEndian(end.constData());
    if (length == 0 || length > kLongestName || qint64(length) + 20 > size) return r;
    const qint64 start = size - 20 - qint64(length);
    if (!f.seek(start)) return r;
    const QByteArray record = f.read(4 + qint64(length));
    if (record.size() != 4 + qint64(length)) fileFailed(QStringLiteral("read"), journal, errno);
    // A name whose checksum does not add up is none, for the database as here.
    if (nameChecksum(record.mid(4)) != bigEndian(end.constData() + 4)) return r;
    r.present = true;
    r.start = start;
    r.lockPage = record.left(4);
    r.name = record.mid(4);
    return r;
}

// Writes `bytes` at `offset` of `path`, cuts the file there and syncs it; each step that reached
// the file is told to a test's model of the disk, as the database's own calls are.
void writeAt(const QString &path, qint64 offset, const QByteArray &bytes) {
    if (const int refused = qx::injectedFault(qx::FileStep::Write, path)) fileFailed(QStringLiteral("write"), path, refused);
    const QByteArray name = QFile::encodeName(path);
    const bool isNew = !QFileInfo::exists(path);
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadWrite)) fileFailed(QStringLiteral("write"), path, errno);
    if (isNew) told(qx::FileCall::Create, name.constData());
    if (!f.seek(offset) || f.write(bytes) != bytes.size() || !f.flush()) fileFailed(QStringLiteral("write"), path, errno);
    told(qx::FileCall::Write, name.constData(), offset, bytes.constData(), int(bytes.size()));
    if (!f.resize(offset + bytes.size())) fileFailed(QStringLiteral("write"), path, errno);
    told(qx::FileCall::Truncate, name.constData(), offset + bytes.size());
    if (const int refused = qx::injectedFault(qx::FileStep::Sync, path)) fileFailed(QStringLiteral("write"), path, refused);
    if (::fsync(f.handle()) != 0) fileFailed(QStringLiteral("write"), path, errno);
    told(qx::FileCall::Sync, name.constData());
}

// Points the super-journal record of `journal` at `name`. A kill half way leaves a record whose
// checksum does not add up: the database then rolls that journal back on its own, which is what
// pointing it here is for.
void pointJournalAt(const QString &journal, const SuperRecord &record, const QByteArray &name) {
    QByteArray bytes = record.lockPage + name;
    appendBigEndian(bytes, quint32(name.size()));
    appendBigEndian(bytes, nameChecksum(name));
    bytes.append(reinterpret_cast<const char *>(kJournalMagic), 8);
    writeAt(journal, record.start, bytes);
}

// Replaces the list of journals in a super-journal whole (a list half written would let the
// database remove the super-journal while a journal still needs it).
void rewriteSuperJournal(const QString &path, const QStringList &journals) {
    QByteArray bytes;
    for (const QString &j : journals) bytes.append(QFile::encodeName(j)).append('\0');
    const QString fresh = path + QStringLiteral("-qx");
    // What an earlier rewrite left goes; what cannot go, writeAt below cuts to its own length.
    if (QFile::remove(fresh)) told(qx::FileCall::Remove, QFile::encodeName(fresh).constData());
    writeAt(fresh, 0, bytes);
    if (const int refused = qx::injectedFault(qx::FileStep::Rename, path)) fileFailed(QStringLiteral("rename"), path, refused);
    errno = 0;
    if (::rename(QFile::encodeName(fresh).constData(), QFile::encodeName(path).constData()) != 0) {
        const int why = errno;
        (void)QFile::remove(fresh);  // dropped: the rename's failure raises below; the next rewrite cuts the file
        fileFailed(QStringLiteral("rename"), path, why);
    }
    if (qx::fileCallsObserved()) qx::observeFileCall({qx::FileCall::Rename, fresh, path});
    if (const qx::FolderSynced synced = qx::syncFolderOf(path); !synced)
        fileFailed(QStringLiteral("sync the folder of"), path, synced.systemError);
}

bool sameFolder(const QString &a, const QString &b) {
    if (QDir::cleanPath(a) == QDir::cleanPath(b)) return true;
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

QString advice(const QString &dbPath, const QString &text) {
    return QStringLiteral("数据库文件%1上次的保存没有完成，%2").arg(QFileInfo(dbPath).fileName(), text);
}

}  // namespace

void settleForeignSuperJournal(const QString &dbPath) {
    const QFileInfo db(dbPath);
    const QString journal = db.absoluteFilePath() + QStringLiteral("-journal");
    if (!QFileInfo(journal).isFile() || QFileInfo(journal).size() == 0) return;
    const SuperRecord record = readSuperRecord(journal);
    if (!record.present) return;
    const QFileInfo named(QFile::decodeName(record.name));
    const QString here = db.absolutePath();
    // A journal already pointed at the super-journal of this folder may have been pointed by a
    // settling the power or a kill stopped before it pointed the others: those are pointed now,
    // before the database rolls this one back, or it would take the super-journal for one no
    // journal needs any more and remove it.
    const bool foreign = !sameFolder(named.absolutePath(), here);
    const QString local = here + QLatin1Char('/') + named.fileName();
    if (!QFileInfo(local).isFile()) {
        // Neither here nor where the journal names it: the commit had been made when the folder
        // was moved or copied (removing the super-journal makes it), and the database takes the
        // journal for what it is.
        if (!foreign || !named.exists()) return;
        throw Error::refusal(QStringLiteral("the super-journal %1 of %2 is not in its folder").arg(named.filePath(), dbPath),
                             advice(dbPath, QStringLiteral("完成它需要的文件%1不在本程序文件夹中。\n请退出程序，把该文件复制到"
                                                           "文件夹%2中，再启动程序。")
                                                .arg(QDir::toNativeSeparators(named.filePath()), QDir::toNativeSeparators(here))));
    }
    // The journals the super-journal lists, each taken to this folder.
    const QList<QByteArray> listed = readSuperJournal(local).split('\0');
    QStringList journals;
    bool moved = false;
    for (const QByteArray &entry : listed) {
        if (entry.isEmpty()) continue;
        const QFileInfo child(QFile::decodeName(entry));
        if (sameFolder(child.absolutePath(), here)) {
            journals << child.filePath();
        } else if (!foreign) {
            // A journal of another folder in a commit of this one: the database settles it.
        } else if (QDir::cleanPath(child.absolutePath()) == QDir::cleanPath(named.absolutePath())) {
            journals << here + QLatin1Char('/') + child.fileName();
            moved = true;
        } else {
            throw Error::refusal(
                QStringLiteral("the super-journal %1 lists %2 of another folder").arg(local, child.filePath()),
                advice(dbPath, QStringLiteral("它涉及本程序文件夹以外的文件%1，不能在此完成。\n请在原来的程序文件夹中启动一次"
                                              "程序后，再复制或移动程序文件夹。")
                                   .arg(QDir::toNativeSeparators(child.filePath()))));
        }
    }
    if (!journals.contains(journal)) journals << journal;
    if (moved) rewriteSuperJournal(local, journals);
    // Each journal that names a super-journal of this name in another folder is pointed here.
    const QByteArray localName = QFile::encodeName(local);
    for (const QString &j : journals) {
        if (!QFileInfo(j).isFile()) continue;
        const SuperRecord r = readSuperRecord(j);
        const QFileInfo itsSuper(QFile::decodeName(r.name));
        if (r.present && itsSuper.fileName() == named.fileName() && !sameFolder(itsSuper.absolutePath(), here))
            pointJournalAt(j, r, localName);
    }
}

}  // namespace qx::db::detail
