#pragma once
#include "qx/WriteFailure.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>
#include <QString>

#include <stdexcept>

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
    // Puts the file in place when everything written is on the disk: true when the new file took
    // its place, false (the previous file untouched) with `error` otherwise. The folder is synced
    // after the file took its place; a sync the disk refuses then leaves the file landed, so the
    // commit answers true and notes the refusal as a doubt about the disk (noteDiskDoubt), said
    // beside the success the caller says next, or on its own when the operator's action ends.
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
// cause in the operator's words where one is known) when the file did not land; true when it did,
// a refused sync of its folder then noted as a doubt about the disk (see FileWriter::commit).
[[nodiscard]] bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr);

// Makes `folder` and the folders above it that are missing, each synced into the folder above it
// (so that a file saved into it next is not lost with it at a power cut); false with
// lastWriteCause() when the system refuses one (a full disk, a read-only medium, no permission, a
// file where a folder belongs) or a sync, and the folders it made are then taken away again.
// Making a folder is a write for the fault-injection hook.
[[nodiscard]] bool makePath(const QString &folder);
// The same, with the cause in the operator's words in `error` when it fails.
[[nodiscard]] bool makePath(const QString &folder, QString *error);

// A commit (or a rename) that was made, but whose folder's sync the disk refused afterwards: what
// was saved is there, yet may not outlast a power cut. Noted where it happens (a cause of None is
// noted as a failure of the medium), said once beside what the operator is told next, and taken
// (cleared) then; None when none is noted.
void noteDiskDoubt(WriteCause cause);
[[nodiscard]] WriteCause takeDiskDoubt();

// Removes the empty folder `folder`, told to a model of the disk; true when it is gone (or was not
// there), false with lastWriteCause() when the system refuses (a folder that still holds
// something, no permission). A clean-up, no step of a save: a removal step for the
// fault-injection hook.
[[nodiscard]] bool removeFolder(const QString &folder);
// Removes the file `path` of a clean-up, told to a model of the disk; true when it is gone (or was
// not there), false with lastWriteCause() when the system refuses. A removal step for the
// fault-injection hook, as removeFolder; a cause an earlier failure left stays when it succeeds.
[[nodiscard]] bool discardFile(const QString &path);

// Renames `from` over `to` and writes the change of the folder entries out to the disk (the
// folder of `to`, and that of `from` when it is another), so that what follows the rename never
// stands on the disk without it; false with `error` (and lastWriteCause()) when the system
// refuses the rename or the folder's sync (the rename is then made, but may not outlast a power
// cut).
[[nodiscard]] bool renameFile(const QString &from, const QString &to, QString *error = nullptr);

// Removes the file `path`; true when it is gone (or was not there), false with lastWriteCause()
// when the system refuses (no permission, a read-only medium, a folder in its place). A removal
// changes the folder's entries as a rename does: it is a rename step for the fault-injection hook.
[[nodiscard]] bool removeFile(const QString &path);

// Writes a file's bytes (or a folder's entries) out to the disk; false with lastWriteCause() when the file cannot be
// opened or synced (a full disk, a failed medium). A sync is a step of its own for the
// fault-injection hook.
[[nodiscard]] bool syncFile(const QString &path);
// What a sync of a folder answered: the system's error number when it failed, 0 when the
// folder's entries are on the disk.
struct [[nodiscard]] FolderSynced {
    int systemError = 0;
    explicit operator bool() const { return systemError == 0; }
    // The cause in the operator's terms; a failure none of the causes names is one of the medium.
    WriteCause cause() const;
};
// Writes the folder entry of `path` (its creation, rename or removal) out to the disk. A folder
// that cannot be opened or synced is a failure (its cause also in lastWriteCause()): the entry
// may not outlast a power cut. A sync is a step for the fault-injection hook, named by the folder.
FolderSynced syncFolderOf(const QString &path);

// Reads a whole file of at most `maxBytes` bytes; answers false when it cannot be read, with the
// cause in `error` and lastWriteCause() (no permission to read, a failed medium, no such folder,
// or TooLarge). Every whole read is bounded: the bound is checked on the file's size before a
// byte is read and again while reading (a file that grows, a device or a system file whose size
// says nothing), so no more than `maxBytes` bytes and one are ever taken from it. The bound of
// each kind of file is in ReadBounds.h; a bound below 0 admits no byte.
[[nodiscard]] bool readFile(const QString &path, qint64 maxBytes, QByteArray &data, QString *error = nullptr);

// The size check before a library that reads a whole file by its path (a certificate store, a
// picture reader, an INI parser) is handed the path: true when the file opens and holds at most
// `maxBytes` bytes, false with lastWriteCause() (TooLarge past the bound, or why it cannot be
// opened) otherwise. The bound is that of the file's kind, as for readFile; a library that can
// take the bytes instead is given them through readFile.
[[nodiscard]] bool fitsBound(const QString &path, qint64 maxBytes);

// The one way a file is read a piece at a time (a copy, a reader that bounds its input): the
// opening and each piece are the file layer's read step, so a refused read names its cause in
// lastWriteCause() and the fault-injection hook reaches it.
class FileReader {
public:
    explicit FileReader(const QString &path);
    FileReader(const FileReader &) = delete;
    FileReader &operator=(const FileReader &) = delete;
    // False with lastWriteCause() when the file is not there, is a folder or cannot be opened.
    [[nodiscard]] bool open();
    qint64 size() const { return file_.size(); }
    // The open file, for readers that stream from it (a parser, an inflater); they check what each
    // read answers.
    QIODevice &device() { return file_; }
    // Up to `max` bytes into `data`: the count read, 0 at the end, -1 with lastWriteCause() on a
    // failed read.
    [[nodiscard]] qint64 read(char *data, qint64 max);

private:
    // Leaves the cause of `systemError` (EIO for none) in lastWriteCause(); answers false.
    bool fail(int systemError);
    QString path_;
    QFile file_;
};

// A file the program needs and cannot read. It carries what the operator reads about it (the
// file's own words, "加载数据位置文件错误【021.xml】") and the cause; its text is the cause alone.
// The cause composer says the words and the cause in place of the operation's words: the file,
// not the operation, is what failed.
class ReadError : public std::runtime_error {
public:
    // `words` empty: "文件【<file name>】不能读取！".
    ReadError(const QString &path, WriteCause cause, const QString &words = {});
    QString path() const { return path_; }
    WriteCause cause() const { return cause_; }
    QString words() const { return words_; }
    // The words with the cause on a line of its own.
    QString text() const { return withCause(words_, cause_); }

private:
    QString path_;
    WriteCause cause_;
    QString words_;
};

// The one read of a file a form or a service needs whole (a position map, a layout, a template,
// a settings file): the bytes of `path`, or ReadError with the cause when the file is not there,
// is a folder, cannot be read, or holds more than `maxBytes` (TooLarge, found as readFile finds
// it: before the file is read whole). A failed read also leaves its cause in lastWriteCause().
// `words` are those of the ReadError.
QByteArray readNeededFile(const QString &path, qint64 maxBytes, const QString &words = {});

}  // namespace qx
