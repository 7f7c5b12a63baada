#pragma once
// File utilities of the shell, shared by the exit backup, the settings form and the update check.
#include <QString>

namespace qx::main {

// Copies `source` into the folder `target` (made when missing), overwriting what is there, without
// asking. `source` is a file or a folder (a folder arrives as target/<its name>); its last element
// may hold the wild cards "*" and "?" ("*.*" is every entry), and then every matching file and
// folder is copied. Each file and each folder copied is whole or not there: a file through the one
// file writer, a folder written beside the earlier copy (with what the earlier copy holds that the
// source does not) and synced, then put in its place, so that a failure or a kill leaves the
// earlier copy as it was. Sources are read through the file layer.
// Answers false when nothing matches, when a folder would be copied into itself, or at the first
// copy that fails (the entries copied before it stay); `why` then takes the cause in the operator's
// words (of the disk, or the refusal), and qx::lastWriteCause() the disk's.
[[nodiscard]] bool Cy_File(const QString &source, const QString &target, QString *why = nullptr);

// Makes the folder `target` hold a copy of each of `sources` (files and folders, each under its
// own name) beside what it held before under other names, as one: the new content is written
// beside `target`, synced, and takes its place only when whole. False with qx::lastWriteCause()
// when a read or a write failed; `target` is then as it was.
[[nodiscard]] bool copyIntoWhole(const QStringList &sources, const QString &target);

// Whether `inner` is the folder `outer` or lies below it, links resolved; `inner` need not exist yet.
bool isInsideFolder(const QString &inner, const QString &outer);

// Takes back what a copy of a folder to `dst` left when it was killed or could not remove: an
// earlier copy set aside comes back to `dst`, a copy in progress (or an earlier copy left staged)
// goes. False with qx::lastWriteCause() when one of them cannot: a copy then is refused rather than
// staged into it. Cy_File does this itself; a reader of `dst` calls it first.
[[nodiscard]] bool settleFolderCopy(const QString &dst);

// A restore of a backup into the program folder.
struct RestoreResult {
    bool done = false;  // every entry of the backup is in place
    bool kept = false;  // failed, and the folder holds what it held before
    QString why;        // the cause of the failure in the operator's words
};
// Restores the backup folder `source` into `folder`, whole or not at all: every entry of the backup
// is first copied into a hidden folder of `folder` and synced, with nothing else changed (a folder
// of the backup merged with the folder's own of that name: files the backup does not hold stay);
// a journal then names the entries, and each takes the place of the entry of its name (which is
// set aside); the journal goes when all are in place. A failure before the journal leaves the
// folder as it was; one after it undoes the entries already placed (`kept`), or leaves the undoing
// to the next start (settleRestore). A kill at any step ends, at the next start, with the old or
// the new folder.
[[nodiscard]] RestoreResult restoreFolder(const QString &source, const QString &folder);
// Finishes (or undoes, as its journal says) a restore of `folder` that a kill interrupted, and
// removes what a restore left that never wrote its journal. Called at the start, before any file
// of the folder is opened. False with `why` (the cause) when a step fails: the folder is not whole.
[[nodiscard]] bool settleRestore(const QString &folder, QString *why = nullptr);

// Makes `folder` the current directory and answers its own name in `name` (the last element of
// its path); `name` is empty when `folder` is not a folder.
void DirExecute(const QString &folder, QString &name);

}  // namespace qx::main
