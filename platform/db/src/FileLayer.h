#pragma once
// What the connections see of their files below the database: every database file is opened
// through a thin layer over the system's file layer that notes, for the statement running, the
// system error of its first file call that failed (the cause the operator is told, read before the
// database's own clean-up after the failure calls the system again) and whether the super-journal
// of a commit over two databases was removed (the moment that commit is made).
//
// And what happens before a database file is opened: a rollback journal left by a kill inside a
// commit over two databases names its super-journal by full path; where the program folder was
// moved or copied since, that path is not in the folder opened, and the database would take the
// journal for one of a finished commit (or finish the commit in the other folder). Such a journal
// is pointed at the super-journal of the folder opened, or the opening is refused.
#include <QString>

namespace qx::db::detail {

// The name of the file layer to open a database through, over the system's default one.
const char *fileLayerName();

// A statement (or an opening) begins: what the file calls of the last one left is forgotten.
void beginStatement();
// The system error number of the first file call of the statement that failed; false when none
// did.
bool firstFailure(int *systemError);
// Whether the statement's commit removed its super-journal: from that moment both databases hold
// the commit, whatever the statement answers afterwards.
bool superJournalRemoved();
// Whether the statement's commit removed the rollback journal of its database: from that moment the
// database holds the commit, whatever the statement answers afterwards.
bool journalRemoved();
// Whether the statement wrote into a database file itself (not into a journal or a log): at an
// opening's first read, the playback of a journal a commit left behind.
bool databaseWritten();
// For its life, every write of this thread into a file (and every cut or extension of one) is
// refused, as a read-only medium refuses it: a connection closed under it leaves its files as
// they are (the library's own closing would copy a log's pages into the database).
class WritesRefused {
public:
    WritesRefused();
    ~WritesRefused();
    WritesRefused(const WritesRefused &) = delete;
    WritesRefused &operator=(const WritesRefused &) = delete;
};
// For its life, the sync of a folder the fault-injection hook is asked about ends a commit (see
// qx::db::folderSyncEndsACommit): a staged file's rename that puts a committed save's file in place.
class FolderSyncEndsACommit {
public:
    FolderSyncEndsACommit();
    ~FolderSyncEndsACommit();
    FolderSyncEndsACommit(const FolderSyncEndsACommit &) = delete;
    FolderSyncEndsACommit &operator=(const FolderSyncEndsACommit &) = delete;
};

// Before `dbPath` is opened: a hot journal beside it that names a super-journal in another folder
// is pointed, with the other journals that super-journal lists, at the super-journal of that name
// beside the database, so that the database rolls the interrupted commit back here. Raises Error
// (with what the operator is to do) when that cannot be settled inside the folder opened, and
// Error with its cause when a file cannot be read or written.
void settleForeignSuperJournal(const QString &dbPath);

}  // namespace qx::db::detail
