#include "qx/main/FileOps.h"

#include "qx/FileUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>


namespace qx::main {

namespace {

bool hasWildcard(const QString &s) { return s.contains('*') || s.contains('?'); }

// Copies one file over `dst` through the one file writer, so an earlier copy of the file stays
// whole when this one fails, and the failure leaves its cause (qx::lastWriteCause).
bool copyFileReplace(const QString &src, const QString &dst) {
    QFile in(src);
    if (!in.open(QIODevice::ReadOnly)) return false;
    FileWriter out(dst);
    if (!out.open()) return false;
    constexpr qint64 kChunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) return false;
        if (!out.write(chunk)) break;  // the commit names the cause
    }
    if (!out.commit()) return false;
    // dropped: the copy is whole; a later copy replaces it through a rename, which needs no write
    // permission on it
    (void)QFile::setPermissions(dst, in.permissions() | QFileDevice::WriteOwner);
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

// Whether `inner` is `outer` or lies below it.
bool isWithin(const QString &inner, const QString &outer) {
    const QString a = QFileInfo(inner).canonicalFilePath();
    const QString b = QFileInfo(outer).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty()) return false;
    return a == b || a.startsWith(b.endsWith('/') ? b : b + '/');
}

bool copyEntry(const QFileInfo &src, const QString &targetFolder) {
    const QString to = targetFolder + '/' + src.fileName();
    if (src.isDir()) {
        if (isWithin(targetFolder, src.filePath())) return false;
        return copyFolder(src.filePath(), to);
    }
    return copyFileReplace(src.filePath(), to);
}

}  // namespace

bool Cy_File(const QString &source, const QString &target) {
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
        return copyEntry(fi, tgt);
    }

    const QString folder = slash < 0 ? QStringLiteral(".") : (slash == 0 ? QStringLiteral("/") : src.left(slash));
    if (hasWildcard(folder) || !QFileInfo(folder).isDir()) return false;
    // "*.*" stands for every entry, also those without a dot.
    const QString pattern = last == QStringLiteral("*.*") ? QStringLiteral("*") : last;
    const QFileInfoList matches = QDir(folder).entryInfoList(
        {pattern}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    if (matches.isEmpty()) return false;
    for (const QFileInfo &m : matches)
        if (!copyEntry(m, tgt)) return false;
    return true;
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
