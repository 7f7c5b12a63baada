#pragma once
#include "qx/WriteFailure.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

namespace qx {

// The one way a whole file is written: through a temporary file beside it that takes its place
// only when every byte reached the disk. Before the commit the file's error, a flush, the size on
// disk against the bytes written and a sync to the disk are all checked, since a save file's
// commit alone can report success and leave an empty file when the disk is full. On any failure
// the previous file stays as it was and cause() names why.
class FileWriter {
public:
    explicit FileWriter(const QString &path);
    // Cancels a file that was not committed.
    ~FileWriter();
    FileWriter(const FileWriter &) = delete;
    FileWriter &operator=(const FileWriter &) = delete;

    [[nodiscard]] bool open(QString *error = nullptr);
    // The open file, for writers that stream into it; they check what each write answers, and
    // commit() checks the rest.
    QIODevice &device() { return file_; }
    // False when not every byte was taken; commit() then fails.
    [[nodiscard]] bool write(const QByteArray &bytes);
    // Puts the file in place when everything written is on the disk; false (the previous file
    // untouched) with `error` otherwise.
    [[nodiscard]] bool commit(QString *error = nullptr);
    void cancel();
    WriteCause cause() const { return cause_; }

private:
    [[nodiscard]] bool fail(int systemError, QString *error);
    QString path_;
    QSaveFile file_;
    WriteCause cause_ = WriteCause::None;
    int shortWriteErrno_ = 0;
    bool done_ = false;
};

// Writes `data` as the whole of `path` with a FileWriter. Answers false with `error` filled (the
// cause in the operator's words where one is known) on failure.
[[nodiscard]] bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr);

// Makes `folder` and the folders above it that are missing; false with lastWriteCause() when the
// system refuses one (a full disk, a read-only medium, no permission, a file where a folder
// belongs). Making a folder is a write for the fault-injection hook.
[[nodiscard]] bool makePath(const QString &folder);

// Renames `from` over `to`; false with `error` (and lastWriteCause()) when the system refuses.
[[nodiscard]] bool renameFile(const QString &from, const QString &to, QString *error = nullptr);

// Removes the file `path`; true when it is gone (or was not there), false with lastWriteCause()
// when the system refuses (no permission, a read-only medium, a folder in its place). A removal
// changes the folder's entries as a rename does: it is a rename step for the fault-injection hook.
[[nodiscard]] bool removeFile(const QString &path);

// Writes a file's bytes out to the disk; false with lastWriteCause() when the file cannot be
// opened or synced (a full disk, a failed medium). A sync is a step of its own for the
// fault-injection hook.
[[nodiscard]] bool syncFile(const QString &path);
// Writes the folder entry of `path` (its creation, rename or removal) out to the disk.
void syncFolderOf(const QString &path);

// Reads a whole file; answers false when it cannot be read, with the cause in `error` and
// lastWriteCause() (no permission to read, a failed medium, no such folder).
[[nodiscard]] bool readFile(const QString &path, QByteArray &data, QString *error = nullptr);

}  // namespace qx
