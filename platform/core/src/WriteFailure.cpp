/*
 * Turns the failures of the C library, Qt's file classes and the SQLite interface into one
 * WriteCause, and turns a cause into the user's words after a message. The last cause, and the
 * words of a database failure that no cause names, are kept per thread: setLastWriteCause and
 * noteDatabaseFailure write them, and lastWriteCause and causeText read them. The fault hook and
 * the file-call observer are function-local statics shared by every thread, and stay empty until
 * they are set.
 */
#include "qx/WriteFailure.h"

#include <QRegularExpression>

#include <cerrno>

namespace qx {

namespace {
// The database's primary result codes these causes come from (stable values of its C interface).
constexpr int kSqlitePerm = 3, kSqliteBusy = 5, kSqliteLocked = 6, kSqliteReadOnly = 8, kSqliteIoErr = 10,
              kSqliteCorrupt = 11, kSqliteFull = 13, kSqliteCantOpen = 14, kSqliteNotADb = 26;
// The removal of a file that was no longer there (SQLITE_IOERR_DELETE_NOENT).
constexpr int kSqliteIoErrDeleteNoEnt = kSqliteIoErr | (23 << 8);

// Per thread, so a cause set on one thread is never read on another; it stays until it is set
// again.
thread_local WriteCause lastCause = WriteCause::None;
// The words of this thread's last database failure that no cause names.
thread_local QString databaseWords;

std::function<int(FileStep, const QString &)> &faultHook() {
    static std::function<int(FileStep, const QString &)> hook;
    return hook;
}
}  // namespace

// Any value not listed, 0 included, gives None, which the callers below take as the cue to fall
// back to their own mapping.
WriteCause causeOfErrno(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return WriteCause::DiskFull;
    case EACCES:
    case EPERM: return WriteCause::NoPermission;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN: return WriteCause::InUse;
    case EROFS: return WriteCause::ReadOnly;
    case ENOENT:
    case ENOTDIR: return WriteCause::NoFolder;
    case EISDIR:
    case ENOTEMPTY:
    case EEXIST: return WriteCause::FolderInWay;
    case EIO: return WriteCause::DeviceError;
    default: return WriteCause::None;
    }
}

WriteCause causeOfFileError(QFileDevice::FileError error, int systemError) {
    if (error == QFileDevice::NoError) return WriteCause::None;
    // The system's error is the more exact one and wins: a WriteError whose errno is ENOSPC reads
    // as DiskFull, not DeviceError. Qt's category decides only when the errno maps to None.
    if (const WriteCause c = causeOfErrno(systemError); c != WriteCause::None) return c;
    switch (error) {
    case QFileDevice::ResourceError: return WriteCause::DiskFull;  // what a write that ran out of space reports
    case QFileDevice::PermissionsError: return WriteCause::NoPermission;
    case QFileDevice::WriteError: return WriteCause::DeviceError;
    default: return WriteCause::None;
    }
}

WriteCause causeOfSqlite(int resultCode, int systemError) {
    // Extended codes keep the primary code in the low byte: 5898 masked with 0xff is 10, which
    // takes the I/O branch.
    switch (resultCode & 0xff) {
    case kSqliteFull: return WriteCause::DiskFull;
    case kSqliteReadOnly: {
        // A database file the user may not write reads as read-only too.
        const WriteCause c = causeOfErrno(systemError);
        return c == WriteCause::NoPermission ? c : WriteCause::ReadOnly;
    }
    case kSqlitePerm: return WriteCause::NoPermission;
    // Only the errno can say why the file would not open; without one the answer is None.
    case kSqliteCantOpen: return causeOfErrno(systemError);
    case kSqliteBusy:
    case kSqliteLocked: return WriteCause::InUse;
    case kSqliteCorrupt: return WriteCause::Damaged;
    // A ciphered file is read through its key: one it does not open reads as no database.
    case kSqliteNotADb: return WriteCause::KeyRefused;
    case kSqliteIoErr: {
        // The whole extended code is compared here: kSqliteIoErrDeleteNoEnt is 10 | (23 << 8) =
        // 5898.
        if (resultCode == kSqliteIoErrDeleteNoEnt) return WriteCause::NoFile;
        const WriteCause c = causeOfErrno(systemError);
        // An I/O failure whose errno names nothing still reads as a device error, never None.
        return c == WriteCause::None ? WriteCause::DeviceError : c;
    }
    default: return WriteCause::None;
    }
}

QString causeText(WriteCause cause) {
    switch (cause) {
    case WriteCause::None: return {};
    case WriteCause::DiskFull: return QStringLiteral("磁盘空间不足");
    case WriteCause::NoPermission: return QStringLiteral("没有写入权限");
    case WriteCause::InUse: return QStringLiteral("文件被其他程序占用");
    case WriteCause::ReadOnly: return QStringLiteral("介质只读，不能写入");
    case WriteCause::NoFolder: return QStringLiteral("文件夹不存在");
    case WriteCause::FolderInWay: return QStringLiteral("同名文件夹占用了文件的位置");
    case WriteCause::DeviceError: return QStringLiteral("磁盘读写错误");
    case WriteCause::NoReadPermission: return QStringLiteral("没有读取权限");
    case WriteCause::NoFile: return QStringLiteral("文件不存在");
    case WriteCause::TooLarge: return QStringLiteral("文件过大");
    case WriteCause::Damaged: return QStringLiteral("文件内容已损坏");
    case WriteCause::KeyRefused: return QStringLiteral("密码不能打开该文件");
    case WriteCause::NotDatabase: return QStringLiteral("该文件不是本程序的数据库或已损坏");
    case WriteCause::Empty: return QStringLiteral("文件是空的");
    case WriteCause::DatabaseFailure:
        // Reads this thread's words as noteDatabaseFailure or setDatabaseFailureWords left them.
        return databaseWords.isEmpty() ? QStringLiteral("数据库操作失败") : databaseWords;
    }
    return {};
}

QString withCause(const QString &message, WriteCause cause) { return withCauseText(message, causeText(cause)); }

QString withCauseText(const QString &message, const QString &cause) {
    // An empty cause leaves the message as it is; otherwise the cause follows on a new line after
    // its label.
    return cause.isEmpty() ? message : message + QStringLiteral("\n原因：") + cause;
}

bool isOperatorText(const QString &text) {
    // Two Latin words in a row, or one long one: a sentence or a name of a library's own.
    static const QRegularExpression latin(QStringLiteral("[A-Za-z]{2,}[\\s,:;_.]+[A-Za-z]{2,}|[A-Za-z]{6,}"));
    // True only when no Latin run matches: "database is locked" matches on its first two words and
    // is refused, while Chinese characters with digits pass.
    return !latin.match(text).hasMatch();
}

WriteCause lastWriteCause() { return lastCause; }
void setLastWriteCause(WriteCause cause) { lastCause = cause; }

void noteDatabaseFailure(const QString &words) {
    // A more specific cause recorded earlier on this thread is kept. Only None or an earlier
    // database failure is replaced, so the words are those of the latest one.
    if (lastCause != WriteCause::None && lastCause != WriteCause::DatabaseFailure) return;
    lastCause = WriteCause::DatabaseFailure;
    databaseWords = words;
}

void setDatabaseFailureWords(const QString &words) { databaseWords = words; }

void setFileFaultHook(std::function<int(FileStep, const QString &)> hook) { faultHook() = std::move(hook); }

// Without a hook this answers 0; otherwise it answers whatever the hook returns for this step and
// path.
int injectedFault(FileStep step, const QString &path) { return faultHook() ? faultHook()(step, path) : 0; }

namespace {
std::function<void(const FileCall &)> &callObserver() {
    static std::function<void(const FileCall &)> observer;
    return observer;
}
}  // namespace

void setFileCallObserver(std::function<void(const FileCall &)> observer) { callObserver() = std::move(observer); }

// True only while an observer is set, so a caller can test this before it builds a FileCall.
bool fileCallsObserved() { return bool(callObserver()); }

void observeFileCall(const FileCall &call) {
    if (callObserver()) callObserver()(call);
}

}  // namespace qx
