#include "qx/main/FileOps.h"

#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

namespace qx::main {

namespace {

bool hasWildcard(const QString &s) { return s.contains('*') || s.contains('?'); }

// The refusal of a copy into the folder it copies, in the operator's words.
const QString kIntoItself = QStringLiteral("目标文件夹在要复制的文件夹之内");

// The folder copy in progress beside `dst`, and the earlier copy set aside while it takes its place
// where the file system cannot exchange two folders at once. Their names are fixed, so that what a
// kill left of them is found again.
QString stagedCopyOf(const QString &dst) {
    const QFileInfo d(dst);
    return d.absolutePath() + QStringLiteral("/.") + d.fileName() + QStringLiteral(".copying");
}
QString priorCopyOf(const QString &dst) {
    const QFileInfo d(dst);
    return d.absolutePath() + QStringLiteral("/.") + d.fileName() + QStringLiteral(".replaced");
}

// Removes a file or a folder with all it holds, each folder after what it holds, every removal
// told to a model of the disk. False with lastWriteCause() at the first removal the system refuses:
// what stays is left for the next clean-up, which removes it before anything is staged there again.
[[nodiscard]] bool removeTree(const QString &path) {
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        QStringList folders{path};
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QFileInfo e(entry);
            if (e.isDir() && !e.isSymLink())
                folders << entry;
            else if (!qx::discardFile(entry))
                return false;
        }
        // A folder's path is longer than the path of the folder that holds it.
        std::sort(folders.begin(), folders.end(), [](const QString &a, const QString &b) { return a.size() > b.size(); });
        for (const QString &folder : folders)
            if (!qx::removeFolder(folder)) return false;
    } else if (info.exists() || info.isSymLink()) {
        return qx::discardFile(path);
    }
    return true;
}

// Removes what a clean-up removes after a failure, whose own cause is the one answered: what it
// cannot remove stays, and the next copy or restore removes it before it stages anything there
// (or refuses with that cause).
void discardAfterFailure(const QString &path) {
    const qx::WriteCause cause = qx::lastWriteCause();
    // dropped: the failure before is the one answered; what stays is removed by the next copy or
    // restore before it stages anything there, or that one is refused with the cause
    (void)removeTree(path);
    qx::setLastWriteCause(cause);
}

// The size of the pieces a file is copied in: a backup holds databases far larger than what a
// copy should keep in memory at once.
constexpr qint64 kCopyPiece = 1024 * 1024;

// Copies one file over `dst` through the one file writer, a piece at a time, so an earlier copy of
// the file stays whole when this one fails, and the failure leaves its cause (qx::lastWriteCause):
// the source is read through the file layer, so a refused read names its cause too, also one in
// the middle of the file. The writer syncs the copy before it takes its place, and its folder
// after: a copy made of these and of folders made by makePath (each synced into the folder
// above it) is on the disk whole once the last of them returned.
bool copyFileReplace(const QString &src, const QString &dst) {
    FileReader in(src);
    if (!in.open()) return false;
    FileWriter out(dst);
    if (!out.open()) return false;
    QByteArray piece(int(kCopyPiece), Qt::Uninitialized);
    for (;;) {
        const qint64 n = in.read(piece.data(), kCopyPiece);
        if (n < 0) return false;  // the read's cause stands; the writer cancels its file
        if (n == 0) break;
        // A short write stops the copy; the commit names its cause.
        if (!out.write(QByteArray::fromRawData(piece.constData(), int(n)))) break;
    }
    if (!out.commit()) return false;
    // dropped: the copy is whole; a later copy replaces it through a rename, which needs no write
    // permission on it
    (void)QFile::setPermissions(dst, QFileInfo(src).permissions() | QFileDevice::WriteOwner);
    return true;
}

bool copyFolder(const QString &src, const QString &dst) {
    if (!makePath(dst)) return false;
    const QFileInfoList entries =
        QDir(src).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    // The first failure ends the copy, so its cause is the one named.
    for (const QFileInfo &e : entries) {
        const QString to = dst + '/' + e.fileName();
        if (e.isDir()) {
            // A link to a folder is not followed: it could lead back into the tree.
            if (e.isSymLink()) continue;
            if (!copyFolder(e.filePath(), to)) return false;
        } else if (!copyFileReplace(e.filePath(), to)) {
            return false;
        }
    }
    return true;
}

// A path with its links resolved, also for a path whose last parts do not exist yet: the nearest
// folder above it that exists, resolved, with the rest as written.
QString resolvedPath(const QString &path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo up(existing);
        if (up.absolutePath() == existing) return QDir::cleanPath(path);
        rest = rest.isEmpty() ? up.fileName() : up.fileName() + QLatin1Char('/') + rest;
        existing = up.absolutePath();
    }
    const QString canonical = QFileInfo(existing).canonicalFilePath();
    return rest.isEmpty() ? canonical : QDir::cleanPath(canonical + QLatin1Char('/') + rest);
}

// Exchanges the folders `a` and `b` in one step; 0, or the system's error number (EINVAL where the
// file system cannot).
// The exchange is told to the file layer's observer as a rename after which both names are there.
int exchangeFolders(const QString &a, const QString &b) {
    if (::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                    RENAME_EXCHANGE) != 0)
        return errno;
    if (qx::fileCallsObserved()) qx::observeFileCall({qx::FileCall::Rename, a, b});
    return 0;
}

// Puts the folder `staged` in the place of `dst` (a folder or nothing) so that a kill at any moment
// leaves one of the two there whole: where the file system can, by one exchange of the two; else
// the earlier one is set aside first. The parent folder is synced after; when that fails the
// earlier one is put back and the failure answered. On success `staged` holds what `dst` held
// before (or nothing), for the caller to remove.
bool placeFolder(const QString &staged, const QString &dst) {
    const QString parent = QFileInfo(dst).absolutePath();
    const auto failedWith = [](qx::WriteCause cause) {
        qx::setLastWriteCause(cause);
        return false;
    };
    if (!QFileInfo::exists(dst)) {
        // The rename syncs the parent folder; when that sync fails the rename was made, and the
        // copy goes back beside.
        if (qx::renameFile(staged, dst)) return true;
        const qx::WriteCause cause = qx::lastWriteCause();
        // dropped: the sync's failure is the one answered; a copy that cannot go back stays whole
        if (QFileInfo::exists(dst) && !QFileInfo::exists(staged)) (void)qx::renameFile(dst, staged);
        return failedWith(cause);
    }
    int failure = qx::injectedFault(FileStep::Rename, dst);
    if (failure == 0) failure = exchangeFolders(staged, dst);
    if (failure == 0) {
        if (qx::syncFile(parent)) return true;
        const qx::WriteCause cause = qx::lastWriteCause();
        // dropped: the sync's failure is the one answered; each of the two folders stays whole
        (void)exchangeFolders(staged, dst);
        return failedWith(cause);
    }
    if (failure != EINVAL && failure != ENOSYS) return failedWith(qx::causeOfErrno(failure));
    // Without the exchange: the earlier copy aside, the new one in place. A kill in between leaves
    // the earlier copy aside, which the next copy or restore puts back (settleFolderCopy).
    const QString prior = priorCopyOf(dst);
    if (!qx::renameFile(dst, prior)) return false;
    if (qx::renameFile(staged, dst)) {
        // dropped: the new copy is in place; an earlier one left aside is removed by the next copy
        // or restore before it puts anything there (settleFolderCopy), or that one is refused
        (void)removeTree(prior);
        return true;
    }
    const qx::WriteCause cause = qx::lastWriteCause();
    // dropped: the failure before is the one answered; a new copy that cannot go back stays whole
    // in the place, and the earlier one is then removed by the next copy
    if (QFileInfo::exists(dst)) (void)qx::renameFile(dst, staged);
    // Put back at once, or by the next copy or restore when this fails too.
    // dropped: the earlier copy is back under its name; one a power cut sets aside again is put
    // back by the next copy or restore
    (void)qx::renameFile(prior, dst);
    return failedWith(cause);
}

// Copies into the folder `to` what the folder `from` holds and `to` does not, folders merged: a
// restore keeps the files the program folder made since the backup (a taxpayer's database), as a
// copy over the folder always did.
bool copyMissing(const QString &from, const QString &to) {
    const QFileInfoList entries =
        QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo &e : entries) {
        const QString there = to + QLatin1Char('/') + e.fileName();
        const QFileInfo t(there);
        if (e.isDir() && e.isSymLink()) continue;
        if (e.isDir() && t.isDir() && !t.isSymLink()) {
            if (!copyMissing(e.filePath(), there)) return false;
        } else if (!t.exists() && !t.isSymLink()) {
            if (!(e.isDir() ? copyFolder(e.filePath(), there) : copyFileReplace(e.filePath(), there))) return false;
        }
    }
    return true;
}

// Makes the folder `dst` anew, whole or not at all: `fill` writes its new content into a folder
// beside it (on the disk as it is written: see copyFileReplace), which then takes the place of the
// earlier one. On a failure the earlier one stays as it was and the folder made beside it goes;
// qx::lastWriteCause() names the failure.
bool replaceFolderWhole(const QString &dst, const std::function<bool(const QString &staged)> &fill) {
    // A copy is never staged into what an earlier one left there.
    if (!settleFolderCopy(dst)) return false;
    const QString staged = stagedCopyOf(dst);
    // Each fill makes `staged` first (and with it the folder it shares with dst).
    if (!fill(staged) || !placeFolder(staged, dst)) {
        discardAfterFailure(staged);
        return false;
    }
    // dropped: the new copy is in place; the earlier one now staged is removed by the next copy or
    // restore before it stages anything there (settleFolderCopy), or that one is refused
    (void)removeTree(staged);
    return true;
}

// Copies the folder `src` over the folder `dst`, whole or not at all: what `dst` holds that `src`
// does not stays, as with a copy file by file over it.
bool copyFolderWhole(const QString &src, const QString &dst) {
    return replaceFolderWhole(dst, [&](const QString &staged) {
        const QFileInfo earlier(dst);
        return copyFolder(src, staged) && (!earlier.isDir() || earlier.isSymLink() || copyMissing(dst, staged));
    });
}

// Copies a file or a folder (a link to a folder is not followed) as `to`.
bool copyAny(const QFileInfo &from, const QString &to) {
    if (!from.isDir()) return copyFileReplace(from.filePath(), to);
    return from.isSymLink() || copyFolder(from.filePath(), to);
}

bool copyEntry(const QFileInfo &src, const QString &targetFolder, QString *why) {
    const QString to = targetFolder + '/' + src.fileName();
    if (src.isDir()) {
        if (isInsideFolder(targetFolder, src.filePath())) {
            if (why) *why = kIntoItself;
            return false;
        }
        return copyFolderWhole(src.filePath(), to);
    }
    return copyFileReplace(src.filePath(), to);
}

// The copy of Cy_File; a refusal of its own in `why`, a failure of the disk in lastWriteCause().
bool copyInto(const QString &source, const QString &target, QString *why) {
    if (source.isEmpty() || target.isEmpty()) return false;
    QString src = QDir::fromNativeSeparators(source);
    const QString tgt = QDir::cleanPath(QDir::fromNativeSeparators(target));
    if (!makePath(tgt)) return false;

    const int slash = src.lastIndexOf('/');
    const QString last = src.mid(slash + 1);
    if (!hasWildcard(last)) {
        while (src.size() > 1 && src.endsWith('/')) src.chop(1);
        const QFileInfo fi(src);
        if (!fi.exists()) return false;
        return copyEntry(fi, tgt, why);
    }

    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : src.left(slash));
    if (hasWildcard(folder) || !QFileInfo(folder).isDir()) return false;
    // "*.*" stands for every entry, also those without a dot.
    const QString pattern = last == QStringLiteral("*.*") ? QStringLiteral("*") : last;
    const QFileInfoList matches = QDir(folder).entryInfoList(
        {pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    if (matches.isEmpty()) return false;
    for (const QFileInfo &m : matches)
        if (!copyEntry(m, tgt, why)) return false;
    return true;
}

}  // namespace

bool settleFolderCopy(const QString &dst) {
    const QString prior = priorCopyOf(dst);
    // A prior copy that cannot come back stays aside, and the cause is answered.
    if (QFileInfo(prior).isDir() && !QFileInfo::exists(dst)) {
        if (!qx::renameFile(prior, dst)) return false;
    }
    return removeTree(prior) && removeTree(stagedCopyOf(dst));
}

bool copyIntoWhole(const QStringList &sources, const QString &target) {
    QStringList names;
    for (const QString &source : sources) names << QFileInfo(source).fileName();
    return replaceFolderWhole(target, [&](const QString &staged) {
        if (!makePath(staged)) return false;
        // What the earlier copy holds under other names stays in the new one.
        const QFileInfoList earlier =
            QDir(target).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo &e : earlier)
            if (!names.contains(e.fileName()) && !copyAny(e, staged + QLatin1Char('/') + e.fileName())) return false;
        for (const QString &source : sources)
            if (!copyAny(QFileInfo(source), staged + QLatin1Char('/') + QFileInfo(source).fileName())) return false;
        return true;
    });
}

bool isInsideFolder(const QString &inner, const QString &outer) {
    const QString a = resolvedPath(inner);
    const QString b = resolvedPath(outer);
    if (a.isEmpty() || b.isEmpty()) return false;
    return a == b || a.startsWith(b.endsWith('/') ? b : b + '/');
}

bool Cy_File(const QString &source, const QString &target, QString *why) {
    QString because;
    const bool copied = copyInto(source, target, &because);
    if (!copied && because.isEmpty()) because = qx::causeText(qx::lastWriteCause());
    if (why) *why = because;
    return copied;
}

// ---------------------------------------------------------------- restore

namespace {

// The backup staged inside the program folder, the folder's earlier entries set aside while the
// backup's take their places, and the journal that says a restore is under way: hidden names,
// fixed so that the next start finds what a kill left.
const QString kRestoreStaged = QStringLiteral(".restore-staged");
const QString kRestoreAside = QStringLiteral(".restore-aside");
const QString kRestoreJournal = QStringLiteral(".restore-journal");

struct RestoreJournal {
    bool forward = true;  // the backup's entries go in; false: the earlier ones come back
    QStringList entries;  // the backup's entries, by name
    QStringList existed;  // those the program folder held before
};

QString in(const QString &folder, const QString &name) { return folder + QLatin1Char('/') + name; }
bool present(const QString &path) { return QFileInfo::exists(path) || QFileInfo(path).isSymLink(); }

// The journal, written whole and synced with its folder (by the file writer): from the first
// writing on, the restore is finished (or, once it says so, undone) whatever stops it.
bool writeJournal(const QString &folder, const RestoreJournal &j) {
    QJsonObject o;
    o.insert(QStringLiteral("forward"), j.forward);
    o.insert(QStringLiteral("entries"), QJsonArray::fromStringList(j.entries));
    o.insert(QStringLiteral("existed"), QJsonArray::fromStringList(j.existed));
    return qx::writeFileAtomic(in(folder, kRestoreJournal), QJsonDocument(o).toJson(QJsonDocument::Compact));
}

bool readJournal(const QString &folder, RestoreJournal &j) {
    QByteArray bytes;
    if (!qx::readFile(in(folder, kRestoreJournal), qx::bounds::RestoreJournal, bytes)) return false;
    const QJsonObject o = QJsonDocument::fromJson(bytes).object();
    if (!o.contains(QStringLiteral("entries"))) {
        qx::setLastWriteCause(qx::WriteCause::DeviceError);  // written whole, so only a failed medium spoils it
        return false;
    }
    j.forward = o.value(QStringLiteral("forward")).toBool();
    for (const QJsonValue &v : o.value(QStringLiteral("entries")).toArray()) j.entries << v.toString();
    for (const QJsonValue &v : o.value(QStringLiteral("existed")).toArray()) j.existed << v.toString();
    return true;
}

// Puts each staged entry of the backup in place, the earlier entry of that name set aside first.
// Each step can be run again after a kill: an entry no longer staged is in place. Each rename syncs
// the folders it touches; one whose sync a kill stopped is put on the disk by the next sync of its folder.
bool rollForward(const QString &folder, const RestoreJournal &j) {
    const QString staged = in(folder, kRestoreStaged), aside = in(folder, kRestoreAside);
    for (const QString &e : j.entries) {
        if (!present(in(staged, e))) continue;
        if (present(in(folder, e))) {
            if (!makePath(aside) || !removeTree(in(aside, e))) return false;
            if (!qx::renameFile(in(folder, e), in(aside, e))) return false;
        }
        if (!qx::renameFile(in(staged, e), in(folder, e))) return false;
    }
    return true;
}

// Undoes a restore: each entry set aside comes back, and what took its place (or an entry the
// folder did not hold before) goes back to the staged backup. Can be run again after a kill.
bool rollBack(const QString &folder, const RestoreJournal &j) {
    const QString staged = in(folder, kRestoreStaged), aside = in(folder, kRestoreAside);
    for (const QString &e : j.entries) {
        const bool existed = j.existed.contains(e);
        if (existed && !present(in(aside, e))) continue;       // never set aside
        if (!existed && present(in(staged, e))) {
            // Never put in place; or taken back by a rename whose removal from the folder a power
            // cut lost (a rename lands in each folder with that folder's sync): that name goes.
            if (!removeTree(in(folder, e))) return false;
            continue;
        }
        if (present(in(folder, e))) {
            if (!makePath(staged)) return false;
            if (!qx::renameFile(in(folder, e), in(staged, e))) return false;
        }
        if (existed && !qx::renameFile(in(aside, e), in(folder, e))) return false;
    }
    return true;
}

// Removes the restore's own folders (the staged backup, the entries set aside); false with
// lastWriteCause() when one cannot be removed.
bool clearRestoreFolders(const QString &folder) {
    return removeTree(in(folder, kRestoreStaged)) && removeTree(in(folder, kRestoreAside));
}

// The journal goes (the folder is whole: the restore is over), then what is left of the staged
// backup and the earlier entries. The removal needs no sync of its own: the journal lives in the
// folder the restore's renames land in, so a power cut that brings it back brings back only what
// those renames had not yet put on the disk, and the restore taken up again at the next start puts
// it in place; any later change of the folder's entries syncs the folder, and the removal with it.
bool endRestore(const QString &folder) {
    if (!qx::removeFile(in(folder, kRestoreJournal))) return false;
    // dropped: the restore is over; what stays of its folders is removed by the next restore
    // before it stages anything there (clearRestoreFolders), or that one is refused with the cause
    (void)clearRestoreFolders(folder);
    return true;
}

}  // namespace

bool settleRestore(const QString &folder, QString *why) {
    if (!present(in(folder, kRestoreJournal))) {
        // A restore that never wrote its journal changed nothing but its own folders; the folder is
        // whole without them.
        // dropped: nothing reads them; the next restore removes them before it stages anything
        // there, or is refused with the cause
        (void)clearRestoreFolders(folder);
        return true;
    }
    RestoreJournal j;
    const bool settled = readJournal(folder, j) && (j.forward ? rollForward(folder, j) : rollBack(folder, j)) && endRestore(folder);
    if (!settled && why) *why = qx::causeText(qx::lastWriteCause());
    return settled;
}

RestoreResult restoreFolder(const QString &source, const QString &folder) {
    RestoreResult r;
    const auto failed = [&](bool kept) {
        r.kept = kept;
        r.why = qx::causeText(qx::lastWriteCause());
        return r;
    };
    qx::clearLastWriteCause();
    if (!settleRestore(folder, &r.why)) return r;
    // The backup is never staged into what an earlier restore left: that is removed first, or the
    // restore is refused with the cause, the folder as it was.
    if (!clearRestoreFolders(folder)) return failed(true);
    const QString staged = in(folder, kRestoreStaged);
    const QStringList names = QDir(source).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    RestoreJournal j;
    bool copied = makePath(staged);
    for (const QString &e : names) {
        if (!copied) break;
        const QFileInfo from(in(source, e));
        // The restore's own names are never taken from a backup; a link to a folder is not followed.
        if (e == kRestoreStaged || e == kRestoreAside || e == kRestoreJournal || (from.isDir() && from.isSymLink())) continue;
        copied = copyAny(from, in(staged, e));
        const QFileInfo earlier(in(folder, e));
        if (copied && from.isDir() && earlier.isDir() && !earlier.isSymLink()) copied = copyMissing(earlier.filePath(), in(staged, e));
        j.entries << e;
        if (present(in(folder, e))) j.existed << e;
    }
    if (!copied || !writeJournal(folder, j)) {
        const qx::WriteCause cause = qx::lastWriteCause();
        // dropped: a journal written whole whose folder could not be synced names nothing staged
        // any more: a start that still finds it has nothing to put in place
        (void)qx::removeFile(in(folder, kRestoreJournal));
        qx::setLastWriteCause(cause);
        discardAfterFailure(staged);
        return failed(true);
    }
    if (rollForward(folder, j) && endRestore(folder)) {
        r.done = true;
        return r;
    }
    // Undone where it stands; a step of the undoing that fails too is taken up at the next start.
    const qx::WriteCause cause = qx::lastWriteCause();
    j.forward = false;
    const bool undone = writeJournal(folder, j) && rollBack(folder, j) && endRestore(folder);
    qx::setLastWriteCause(cause);
    return failed(undone);
}

void DirExecute(const QString &folder, QString &name) {
    name.clear();
    QString f = QDir::fromNativeSeparators(folder);
    while (f.size() > 1 && f.endsWith('/')) f.chop(1);
    const QFileInfo fi(f);
    if (!fi.isDir()) return;
    QDir::setCurrent(fi.absoluteFilePath());
    name = QFileInfo(fi.absoluteFilePath()).fileName();
}

}  // namespace qx::main
