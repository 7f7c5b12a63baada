#pragma once
// The one way a save whose result is both rows and files (or rows and an answer the bureau has
// already given) survives a kill at any step.
//
// The new files are written staged beside their targets; the database records, in the same
// transaction as the save's rows, which staged file replaces which target (and, for a bureau
// answer, what awaits its local booking); after the commit the files are renamed and the record
// cleared. Opening the data again finishes every record whose rows committed (finishPendingSaves),
// and a saver removes the staged files in its folder whose rows did not (removeStrayStaged).
// So a kill leaves the old state or the new one, never a mix.
//
// The records live in the table Z_PENDINGSAVE of the database of the rows, made by the first save
// that records anything (so databases made before it need no upgrade).
//
// Each step calls saveStep() with its name, where a test may stop the process (setSaveStepHook).
#include "qx/db/Db.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace qx::db {

// Steps of a save, named for the fault-injection hook. The service itself passes
// kStepStaged (all files staged), kStepRecorded (the record written, not yet committed),
// kStepRenamed (after each rename, before the record is cleared) and kStepCleared; a saver
// passes kStepCommitted after its commit and may name its own steps.
inline constexpr const char *kStepStaged = "staged";
inline constexpr const char *kStepRecorded = "recorded";
inline constexpr const char *kStepCommitted = "committed";
inline constexpr const char *kStepRenamed = "renamed";
inline constexpr const char *kStepCleared = "cleared";

// Runs the hook a test installed (nothing otherwise) at the named step of a save.
void saveStep(const char *step);
// Installs (or with an empty function removes) the hook saveStep calls.
void setSaveStepHook(std::function<void(const char *step)> hook);

// The staged files of one save.
class PendingSave {
public:
    explicit PendingSave(Connection &conn, QString kind);
    // Removes the staged files unless the record was committed (finish() or the next open renames
    // those).
    ~PendingSave();
    PendingSave(const PendingSave &) = delete;
    PendingSave &operator=(const PendingSave &) = delete;

    // Writes `bytes` to a new staged file beside `target` (flushed to disk). False with `error`
    // when the file cannot be written.
    bool stage(const QString &target, const QByteArray &bytes, QString *error = nullptr);
    // The same for a file `write` makes at the staged path it is given (for files too large to
    // hold in memory); `write` answers whether the file was written whole and flushed to disk.
    bool stageWith(const QString &target, const std::function<bool(const QString &staged)> &write,
                   QString *error = nullptr);
    // Records the staged files. Runs inside the caller's transaction, so that the record commits
    // with the rows or not at all.
    void record();
    // After the commit: puts each staged file in place of its target and clears the record. False
    // with `error` when a rename failed; the record then stays and the next open finishes it.
    // Raises nothing.
    bool finish(QString *error = nullptr);
    // After a rollback (or when nothing was recorded): removes the staged files.
    void abandon();

private:
    struct File {
        QString target, staged;
    };
    Connection &conn_;
    QString kind_;
    std::vector<File> files_;
    std::vector<qint64> ids_;
    bool recorded_ = false;
    bool done_ = false;
};

// Whether a file name is that of a staged file.
bool isStagedName(const QString &fileName);

// Finishes every record whose rows committed: each staged file still there replaces its target,
// then the record goes. Records of bureau answers (see recordPendingAnswer) are left to their
// owners. Answers how many files were put in place.
int finishPendingSaves(Connection &conn);
// Removes the staged files in `folder` that no record names (their rows never committed).
void removeStrayStaged(Connection &conn, const QString &folder);

// A bureau answer awaiting its local booking: `payload` is the owner's description of the booking.
// Runs in its own transaction unless one is open; answers the record's id.
qint64 recordPendingAnswer(Connection &conn, const QString &kind, const QString &payload);
struct PendingAnswer {
    qint64 id = 0;
    QString payload;
};
// The answers of `kind` still awaiting their booking, oldest first.
std::vector<PendingAnswer> pendingAnswers(Connection &conn, const QString &kind);
// Clears a record: inside the booking's own transaction, so that both commit together.
void clearPending(Connection &conn, qint64 id);

}  // namespace qx::db
