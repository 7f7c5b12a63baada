#pragma once
// The one way a save whose result is both rows and files (or rows and an answer the bureau has
// already given) survives a kill at any step.
//
// The new files are written staged beside their targets; the database records, in the same
// transaction as the save's rows, which staged file replaces which target (and, for a bureau
// answer, what awaits its local booking); after the commit the files are renamed and the record
// cleared. Opening the data again finishes every record whose rows committed and removes the
// staged files whose rows did not, in every folder a save staged into (finishPendingSaves); a saver
// also clears its folder before it stages (removeStrayStaged). So a kill leaves the old state or
// the new one, never a mix.
//
// Staged files and their folder are synced to the disk before the record commits, so that after a
// power loss a record never names a file that is not there; one whose file is gone anyway is
// reported at the opening. A newer save of a target supersedes an older record of the same target
// still waiting (a rename that failed), so that an older file never lands over a newer one.
//
// A record whose staged file already took its target's place (only its clear failed) is settled as
// landed wherever it is met, by a newer save of the target as by the opening: its marks hold. The
// process that renamed it knows; afterwards a staged file gone from a folder that is there tells
// it, whatever became of the target since.
//
// A save may also mark rows as the files' consequence (a batch marked exported with its
// container): the mark commits with the record and holds once the files are in place; a save whose
// files never get there (withdrawn after a failed finish, superseded by a newer save of the same
// target) takes its marks back, so that no row says a file went out that did not.
//
// Paths inside the program folder are recorded relative to it (others as they are), so that a
// record names the files of the folder it is opened in, wherever that folder was moved or copied.
//
// The records live in the table Z_PENDINGSAVE of the database of the rows, the folders saves staged
// into in Z_STAGEFOLDER, the marks with the values they replaced in Z_PENDINGMARK, what an opening
// must tell the operator in Z_SAVENOTICE; each is made by
// the first save that needs it (so databases made before them need no upgrade).
//
// Each step calls saveStep() with its name, where a test may stop the process (setSaveStepHook).
#include "qx/db/Db.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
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
// At an opening: a record whose file is lost (its folder gone, or its staged file) has been
// dropped (its marks taken back) and the notice for the operator kept.
inline constexpr const char *kStepSettled = "settled";

// Runs the hook a test installed (nothing otherwise) at the named step of a save.
void saveStep(const char *step);
// Installs (or with an empty function removes) the hook saveStep calls.
void setSaveStepHook(std::function<void(const char *step)> hook);
// The process knows the staged files it put in place until it ends; this forgets them, as the
// machine stopping does (for a test that stops it in place: a power cut at a file call).
void forgetRenamedFiles();

// The staged files of one save.
class PendingSave {
public:
    explicit PendingSave(Connection &conn, QString kind);
    // Removes the staged files unless the record was committed (finish() or the next open renames
    // those).
    ~PendingSave();
    PendingSave(const PendingSave &) = delete;
    PendingSave &operator=(const PendingSave &) = delete;

    // Writes `bytes` to a new staged file beside `target` (synced to disk). False with `error`
    // (the cause in the operator's words) when the file cannot be written.
    [[nodiscard]] bool stage(const QString &target, const QByteArray &bytes, QString *error = nullptr);
    // The same for a file `write` makes at the staged path it is given (for files too large to
    // hold in memory); `write` answers whether the file was written whole and flushed to disk.
    [[nodiscard]] bool stageWith(const QString &target, const std::function<bool(const QString &staged)> &write,
                   QString *error = nullptr);
    // Records the staged files, after syncing their folders, and drops the older records of the
    // same targets (their staged files go once this record commits; their marks are taken back).
    // Runs inside the caller's transaction, so that the record commits with the rows or not at all.
    void record();
    // After record(), in the same transaction: sets `values` (column -> value) on the row of
    // `table` that `keys` (column -> value) name, as a mark that holds only once this save's files
    // are in place; the values it replaced are kept with the record to take the mark back. Columns
    // and table are checked against the schema.
    void mark(const QString &table, const QVariantMap &keys, const QVariantMap &values);
    // After the commit: puts each staged file in place of its target and clears the record. False
    // with `error` (the cause in the operator's words) when a rename failed: the save has failed
    // and must say so; the record stays and the next open finishes it, unless the saver withdraws
    // it. A rename made whose folder's sync the disk refused is no failure: the file is in place,
    // and the refusal is noted as a doubt about the disk (qx::noteDiskDoubt), said beside what the
    // save says next. Raises nothing.
    [[nodiscard]] bool finish(QString *error = nullptr);
    // After the commit and before finish(), for a save whose transaction went on writing its
    // staged files (a database attached to it): the record takes each staged file as the commit
    // left it, in a transaction of its own, so that the file is known in its target's place
    // should the power go before the record is cleared. Raises when the file cannot be read or the
    // database refuses: the staged files then stay where they are, and the next opening puts them
    // in place.
    void takeFilesAsCommitted();
    // After a failed finish, for a save whose files must land now or not at all (an export the
    // operator is told failed): takes the marks back and drops the record in one transaction, then
    // removes the staged files that did not take their targets' places. False when the database
    // refused (the record then stays: the next opening finishes it, or a newer save of the target
    // supersedes it and takes its marks back).
    [[nodiscard]] bool withdraw();
    // After a rollback (or when nothing was recorded): removes the staged files.
    void abandon();

private:
    struct File {
        QString target, staged;
        QString fingerprint;  // of the staged file: tells it in its target's place
    };
    Connection &conn_;
    QString kind_;
    std::vector<File> files_;
    std::vector<qint64> ids_;
    std::vector<QString> superseded_;
    bool recorded_ = false;
    bool done_ = false;
};

// Whether a file name is that of a staged file (or of a staged database's journal).
bool isStagedName(const QString &fileName);

// Notes `folder` as one a save stages into, so that the next opening clears what a kill left there.
// A save notes it before it stages (PendingSave does so itself; a saver that stages inside its
// transaction notes the folder before the transaction begins).
void noteStagingFolder(Connection &conn, const QString &folder);

// Finishes every record whose rows committed: each staged file still there replaces its target,
// then the record goes; of several records of one target only the newest counts (the older ones
// take their marks back). A staged file gone from a folder that is there was put in place (only
// the rename removes a staged file a record names): when its target is that file or gone too (an
// export's container taken away), its record is cleared and its marks hold. Then removes the
// staged files no record names in every folder saves staged into. Records of bureau answers (see
// recordPendingAnswer) are left to their owners. Answers how many files were put in place.
//
// Only a folder that is not there leaves open whether a file landed: a save with marks (an
// export) keeps its record and its marks until an opening finds the folder again, and its target
// goes into `unreachable` at each opening until then; a save without marks is dropped (its rows
// stand without their file) and its target goes into `lost`. A staged file gone while its target
// holds another file was lost (a copy of the folder made without its hidden files): the target
// goes into `lost`, or for a save with marks (taken back: the save is undone and must be made
// again) into `withdrawn`. `unfinished` takes the targets whose rename failed again (tried at the
// next opening), with the cause. What went into `lost` and `withdrawn` is kept (with what an
// earlier opening found and was stopped before it was told) until acknowledgeSaveNotices.
//
// Records name the files of the program folder relative to it: a folder moved or copied with a
// save pending finishes that save in the folder opened, never in the one it came from.
int finishPendingSaves(Connection &conn, QStringList *lost = nullptr, QStringList *unfinished = nullptr,
                       QStringList *withdrawn = nullptr, QStringList *unreachable = nullptr);
// The operator was told what finishPendingSaves put into `lost` and `withdrawn`: the next opening
// does not tell it again.
void acknowledgeSaveNotices(Connection &conn);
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
