#include "qx/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <limits>
#include <utility>

namespace qx {

namespace {
// The cause of a step the system refused with `error`: one none of the causes describes (or no
// error number at all) is a failure of the medium. A failed step never leaves no cause, so its
// caller never says the cause an earlier failure left behind.
WriteCause failureCause(int error) {
    const WriteCause cause = causeOfErrno(error);
    return cause == WriteCause::None ? WriteCause::DeviceError : cause;
}

QString failureText(WriteCause cause, const QString &path) {
    const QString text = causeText(cause);
    return text.isEmpty() ? QStringLiteral("文件%1不能写入").arg(QFileInfo(path).fileName()) : text;
}
}  // namespace

FileWriter::FileWriter(const QString &path) : path_(path), file_(path) {}

FileWriter::~FileWriter() {
    if (!done_) file_.cancelWriting();
}

bool FileWriter::open(QString *error) {
    errno = 0;
    if (file_.open(QIODevice::WriteOnly)) return true;
    // A folder where the file belongs: the save file refuses it without a system error.
    if (errno == 0 && QFileInfo(path_).isDir()) return fail(EISDIR, error);
    return fail(errno, error);
}

bool FileWriter::write(const QByteArray &bytes) {
    errno = 0;
    if (file_.write(bytes) == bytes.size()) return true;
    // A short write need not set the file's error: remembered here, it fails the commit.
    if (shortWriteErrno_ == 0) shortWriteErrno_ = errno != 0 ? errno : ENOSPC;
    return false;
}

bool FileWriter::fail(int systemError, QString *error) {
    cause_ = causeOfFileError(file_.error() == QFileDevice::NoError ? QFileDevice::WriteError : file_.error(),
                              systemError);
    if (cause_ == WriteCause::None) cause_ = failureCause(systemError);
    setLastWriteCause(cause_);
    if (error) *error = failureText(cause_, path_);
    cancel();
    return false;
}

bool FileWriter::commit(QString *error) {
    if (done_) return fail(0, error);
    if (const int injected = injectedFault(FileStep::Write, path_)) return fail(injected, error);
    if (shortWriteErrno_ != 0) return fail(shortWriteErrno_, error);
    errno = 0;
    if (file_.error() != QFileDevice::NoError) return fail(errno, error);
    if (!file_.flush()) return fail(errno, error);
    // The disk must hold all that was written: a write that ran out of space can leave a shorter
    // file without an error of its own.
    if (file_.size() < file_.pos()) return fail(ENOSPC, error);
    if (::fsync(file_.handle()) != 0) return fail(errno, error);
    if (file_.error() != QFileDevice::NoError) return fail(errno, error);
    if (!file_.commit()) {
        done_ = true;
        return fail(errno, error);
    }
    done_ = true;
    if (fileCallsObserved()) {
        // The save file's temporary file, synced and renamed into place: a new file under the name.
        observeFileCall({FileCall::Create, path_});
        observeFileCall({FileCall::Sync, path_});
    }
    // The new file is in its place from here: a refused sync of its folder cannot take it back,
    // so the file is answered as landed, and the doubt that it outlasts a power cut is said beside
    // the success.
    if (const FolderSynced synced = syncFolderOf(path_); !synced) noteDiskDoubt(synced.cause());
    setLastWriteCause(WriteCause::None);
    return true;
}

void FileWriter::cancel() {
    if (done_) return;
    file_.cancelWriting();
    done_ = true;
}

bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error) {
    FileWriter f(path);
    if (!f.open(error)) return false;
    (void)f.write(data);  // dropped: a short write fails the commit below, which names its cause
    return f.commit(error);
}

bool makePath(const QString &folder) {
    QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (QFileInfo(path).isDir()) return true;
    // The missing folders, outermost first, below the nearest one that exists.
    QStringList missing;
    while (!QFileInfo::exists(path)) {
        missing.prepend(path);
        const QString up = QFileInfo(path).path();
        if (up == path) break;
        path = up;
    }
    int failure = QFileInfo(path).isDir() ? 0 : ENOTDIR;  // a file where a folder belongs
    QStringList made;
    for (const QString &m : missing) {
        if (failure) break;
        failure = injectedFault(FileStep::Write, m);
        if (failure != 0) break;
        if (::mkdir(QFile::encodeName(m).constData(), 0777) == 0) {
            made << m;
            if (fileCallsObserved()) observeFileCall({FileCall::MakeFolder, m});
        } else if (!(errno == EEXIST && QFileInfo(m).isDir())) {
            failure = errno;
        }
    }
    WriteCause cause = failure ? failureCause(failure) : WriteCause::None;
    // A folder made is an entry of the folder above it: on the disk only once that one is synced,
    // so that what is saved into it next does not go with it at a power cut.
    for (const QString &m : made) {
        if (cause != WriteCause::None) break;
        if (const FolderSynced synced = syncFolderOf(m); !synced) cause = synced.cause();
    }
    if (cause == WriteCause::None) return true;
    // A folder that may not outlast a power cut is not left to be taken for one that does.
    for (auto m = made.crbegin(); m != made.crend(); ++m)
        if (!removeFolder(*m)) break;
    setLastWriteCause(cause);
    return false;
}

bool makePath(const QString &folder, QString *error) {
    if (makePath(folder)) return true;
    // A failed step always leaves a cause (failureCause): the cause is the text.
    if (error) *error = causeText(lastWriteCause());
    return false;
}

namespace {
thread_local WriteCause tDiskDoubt = WriteCause::None;
}  // namespace

void noteDiskDoubt(WriteCause cause) { tDiskDoubt = cause == WriteCause::None ? WriteCause::DeviceError : cause; }

WriteCause takeDiskDoubt() { return std::exchange(tDiskDoubt, WriteCause::None); }

bool removeFolder(const QString &folder) {
    int failure = injectedFault(FileStep::Remove, folder);
    if (failure == 0) {
        if (::rmdir(QFile::encodeName(folder).constData()) == 0) {
            if (fileCallsObserved()) observeFileCall({FileCall::RemoveFolder, QDir::cleanPath(QFileInfo(folder).absoluteFilePath())});
            return true;
        }
        if (errno == ENOENT) return true;
        failure = errno;
    }
    setLastWriteCause(failureCause(failure));
    return false;
}

bool renameFile(const QString &from, const QString &to, QString *error) {
    int failure = injectedFault(FileStep::Rename, to);
    if (failure == 0) {
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
            observeFileCall({FileCall::Rename, from, to});
            FolderSynced synced = syncFolderOf(to);
            if (synced && QFileInfo(from).absolutePath() != QFileInfo(to).absolutePath()) synced = syncFolderOf(from);
            if (synced) {
                setLastWriteCause(WriteCause::None);
                return true;
            }
            failure = synced.systemError;
        } else {
            failure = errno;
        }
    }
    setLastWriteCause(failureCause(failure));
    // An answer none of the causes describes is said by the file it concerns.
    if (error) *error = failureText(causeOfErrno(failure), to);
    return false;
}

namespace {
// Removes the file `path` as the fault-injection hook's `step`, told to a model of the disk; true
// when it is gone (or was not there), false with lastWriteCause() when the system refuses.
bool unlinkAs(FileStep step, const QString &path) {
    int failure = injectedFault(step, path);
    if (failure == 0) {
        if (::unlink(QFile::encodeName(path).constData()) == 0 || errno == ENOENT) {
            if (fileCallsObserved()) observeFileCall({FileCall::Remove, path});
            return true;
        }
        failure = errno;
    }
    setLastWriteCause(failureCause(failure));
    return false;
}
}  // namespace

bool removeFile(const QString &path) {
    if (!unlinkAs(FileStep::Rename, path)) return false;
    setLastWriteCause(WriteCause::None);
    return true;
}

bool discardFile(const QString &path) { return unlinkAs(FileStep::Remove, path); }

bool syncFile(const QString &path) {
    int failure = injectedFault(FileStep::Sync, path);
    if (failure == 0) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            failure = errno;
        } else {
            if (::fsync(fd) != 0) failure = errno;
            ::close(fd);
        }
    }
    if (failure == 0) {
        // A folder's sync puts its entries on the disk, as syncFolderOf does.
        if (fileCallsObserved()) observeFileCall({QFileInfo(path).isDir() ? FileCall::FolderSync : FileCall::Sync, path});
        return true;
    }
    setLastWriteCause(FolderSynced{failure}.cause());
    return false;
}

// A sync that failed names its cause as a failed write does; one the causes do not describe is a
// failure of the medium.
WriteCause FolderSynced::cause() const {
    return systemError == 0 ? WriteCause::None : failureCause(systemError);
}

FolderSynced syncFolderOf(const QString &path) {
    const QString folder = QFileInfo(path).absolutePath();
    int failure = injectedFault(FileStep::Sync, folder + QLatin1Char('/'));
    if (failure == 0) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            failure = errno ? errno : EIO;
        } else {
            if (::fsync(fd) != 0) failure = errno ? errno : EIO;
            ::close(fd);
        }
    }
    const FolderSynced result{failure};
    if (!result) {
        setLastWriteCause(result.cause());
        return result;
    }
    if (fileCallsObserved()) observeFileCall({FileCall::FolderSync, folder});
    return result;
}

namespace {
// The cause of a read the system refused: a file that is there and may not be read is no write
// refused, nor is a file that is not there a folder that is gone; each names a cause of its own.
WriteCause readCause(int failure) {
    if (failure == EACCES || failure == EPERM) return WriteCause::NoReadPermission;
    if (failure == ENOENT) return WriteCause::NoFile;
    return failureCause(failure);
}
}  // namespace

namespace {
qint64 boundOf(qint64 maxBytes) { return std::clamp<qint64>(maxBytes, 0, std::numeric_limits<qint64>::max() - 1); }

// Whether the open file's size is within the bound; TooLarge in lastWriteCause() when it is not.
bool sizeFits(const FileReader &reader, qint64 bound) {
    if (reader.size() <= bound) return true;
    setLastWriteCause(WriteCause::TooLarge);
    return false;
}
}  // namespace

bool fitsBound(const QString &path, qint64 maxBytes) {
    FileReader reader(path);
    return reader.open() && sizeFits(reader, boundOf(maxBytes));
}

bool readFile(const QString &path, qint64 maxBytes, QByteArray &data, QString *error) {
    FileReader reader(path);
    const qint64 bound = boundOf(maxBytes);
    if (reader.open()) {
        // The size the file says is looked at before anything is read; the reading below stops one
        // byte past the bound as well, for a file whose size grew or says nothing (a device, a
        // system file).
        if (sizeFits(reader, bound)) {
            QByteArray all;
            all.reserve(static_cast<qsizetype>(reader.size()));  // what the file says it holds, within the bound
            constexpr qint64 kPiece = 1024 * 1024;
            QByteArray piece(static_cast<qsizetype>(std::min(kPiece, bound + 1)), Qt::Uninitialized);
            qint64 n = 0;
            while (all.size() <= bound &&
                   (n = reader.read(piece.data(), std::min<qint64>(piece.size(), bound + 1 - all.size()))) > 0)
                all.append(piece.constData(), n);
            if (all.size() > bound) {
                setLastWriteCause(WriteCause::TooLarge);
            } else if (n == 0) {
                data = std::move(all);
                return true;
            }
        }
    }
    if (error) *error = causeText(lastWriteCause());
    return false;
}

FileReader::FileReader(const QString &path) : path_(path), file_(path) {}

bool FileReader::fail(int systemError) {
    setLastWriteCause(readCause(systemError ? systemError : EIO));
    return false;
}

bool FileReader::open() {
    if (const int failure = injectedFault(FileStep::Read, path_)) return fail(failure);
    // A folder opens for reading on this system and then reads nothing: it is no file.
    if (QFileInfo(path_).isDir()) return fail(EISDIR);
    errno = 0;
    if (file_.open(QIODevice::ReadOnly)) return true;
    return fail(errno);
}

qint64 FileReader::read(char *data, qint64 max) {
    if (const int failure = injectedFault(FileStep::Read, path_)) {
        fail(failure);
        return -1;
    }
    errno = 0;
    const qint64 n = file_.read(data, max);
    if (n >= 0 && file_.error() == QFileDevice::NoError) return n;
    fail(errno);
    return -1;
}

ReadError::ReadError(const QString &path, WriteCause cause, const QString &words)
    : std::runtime_error(causeText(cause).toStdString()),
      path_(path),
      cause_(cause),
      words_(words.isEmpty() ? QStringLiteral("文件【%1】不能读取！").arg(QFileInfo(path).fileName()) : words) {
    setLastWriteCause(cause);
}

QByteArray readNeededFile(const QString &path, qint64 maxBytes, const QString &words) {
    const auto refuse = [&](WriteCause cause) -> QByteArray { throw ReadError(path, cause, words); };
    if (path.isEmpty()) refuse(WriteCause::NoFile);
    if (QFileInfo(path).isDir()) refuse(WriteCause::FolderInWay);
    QByteArray data;
    if (!readFile(path, maxBytes, data)) refuse(lastWriteCause());
    return data;
}

}  // namespace qx
