#pragma once
// Why a file or the database could not be written, in the operator's words.
//
// The system's error numbers, the file classes' errors and the database's result codes all end up
// as one of a few causes the operator can act on (a full disk, no permission, a file in use, a
// read-only medium); every saver names the cause after its own message. No statement and no
// library's English text reaches the operator this way.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <functional>

namespace qx {

enum class WriteCause {
    None,          // no failure, or one none of the causes below describes
    DiskFull,      // no space left (or the file grew beyond what the medium allows)
    NoPermission,  // the user may not write there
    InUse,         // another program holds the file or the database
    ReadOnly,      // the medium or the file system is read-only
    NoFolder,      // the folder of the file is gone
    FolderInWay,   // a folder stands where the file belongs
    DeviceError,   // the medium failed to read or write
    NoReadPermission,  // the user may not read the file (a file that is there and cannot be read)
    NoFile,        // the file to be read is not there
    TooLarge,      // the file to be read is larger than its kind may be
    Damaged,       // the file was read, but what it holds is not what its kind holds
    KeyRefused,    // the password (a database's key) does not open the file: a wrong one, or a file of another kind ciphered alike
    NotDatabase,   // the file is no database of the program's (another kind of file, or one cut short)
    Empty,         // the file holds nothing at all (0 bytes)
    DatabaseFailure,  // the database failed for a reason none of the above names (said with the
                      // database's own words beside its code), or the program refused what it holds
                      // (said with words of its own): the words kept by noteDatabaseFailure
};

// The cause of a system error number.
WriteCause causeOfErrno(int error);
// The cause of a file class's error; `systemError` (errno just after the failure) decides when
// it names one.
WriteCause causeOfFileError(QFileDevice::FileError error, int systemError = 0);
// The cause of a database result code (primary or extended); `systemError` is the database's
// last system error number, which names the cause of an I/O failure.
WriteCause causeOfSqlite(int resultCode, int systemError = 0);

// The cause in plain Chinese; empty for None. DatabaseFailure is said with the words of this
// thread's last database failure that none of the other causes names (noteDatabaseFailure).
QString causeText(WriteCause cause);
// `message` followed by the cause on a line of its own ("原因：…"); `message` alone for None.
QString withCause(const QString &message, WriteCause cause);
// `message` followed by `cause` (a cause in the operator's words that none of the causes above
// names: a refusal of the program's own, a peer's answer) on a line of its own; `message` alone
// for an empty cause.
QString withCauseText(const QString &message, const QString &cause);
// Whether `text` is written in the operator's language: no run of Latin words in it (a library's
// or a peer's English text, a statement), which is never shown to the operator as a cause.
bool isOperatorText(const QString &text);

// The cause of the last failed write of this thread by writeFileAtomic, FileWriter, makePath,
// renameFile, removeFile, syncFile or a save of the save service (None after a successful one),
// or of the last failed read by readFile. For callers behind interfaces that
// answer only success or failure. Each of these that fails leaves its own cause, never None: an
// answer of the system none of the causes describes is a failure of the medium (DeviceError).
WriteCause lastWriteCause();
void setLastWriteCause(WriteCause cause);
// Forgets the cause of an earlier failure: an operation that names its failure by
// lastWriteCause() calls it where it begins, so a cause left by an earlier one is never said.
inline void clearLastWriteCause() { setLastWriteCause(WriteCause::None); }
// Leaves a database failure none of the causes names as the last cause of this thread
// (DatabaseFailure), said with `words` (the database's words beside its code), in place of none or
// of an earlier such failure; a cause named earlier stays, as what a later failure followed from.
// The database layer calls it for every error it raises, so that a failure answered by
// lastWriteCause() is said with a cause whatever the database answered.
void noteDatabaseFailure(const QString &words);
// The words DatabaseFailure is said with in this thread from now on (those of the failure a caller
// names by it), whatever cause is left as the last.
void setDatabaseFailureWords(const QString &words);

// Fault injection for tests: the hook answers a system error number (0: none) for a write, a
// rename or a sync to the disk of `path` about to happen, or for the opening of a database file
// for writing, and the step then fails as if the system had answered it.
// A read of a whole file (readFile) is a step too: it fails as a read the system refused. A
// removal of a clean-up (removeFolder, and the files a clean-up removes) is a step of its own: no
// step of a save, so the tests that walk a save's steps pass it by.
enum class FileStep { Write, Rename, Open, Sync, Read, Remove };
void setFileFaultHook(std::function<int(FileStep step, const QString &path)> hook);
int injectedFault(FileStep step, const QString &path);

// What a test's model of the disk watches: each call that changes a file's bytes or a folder's
// entries, or puts them on the disk, told after the system answered it with success. The files
// of the databases (through the database layer's file layer) and every other file the program
// writes (through FileWriter, renameFile, removeFile, syncFile and syncFolderOf) are told alike,
// and so is every folder made (makePath) or removed (removeFolder).
struct FileCall {
    // A Rename of a folder moves all it holds; one after which both names are still there
    // exchanged the two in one step. A folder made or removed is an entry of the folder above it,
    // on the disk once that folder is synced.
    enum Kind { Create, Write, Truncate, Sync, FolderSync, Rename, Remove, MakeFolder, RemoveFolder };
    Kind kind;
    QString path;        // the file; for FolderSync, the folder
    QString to = {};     // the new name of a Rename
    qint64 offset = 0;   // where a Write began
    QByteArray data = {};  // the first bytes a Write wrote (at most one sector)
};
void setFileCallObserver(std::function<void(const FileCall &)> observer);
// Whether an observer is in place (a caller builds the call's description only then).
bool fileCallsObserved();
void observeFileCall(const FileCall &call);

}  // namespace qx
