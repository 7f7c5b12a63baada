/*
 * Builds a zip archive from a list of files, each stored under its bare file name. Any failure
 * discards the archive and reports a reason through an optional error string. A call either
 * produces a complete zip at the target path or leaves no zip there.
 */
#include "InvoiceExportZip.h"

#include <QFile>
#include <QFileInfo>
#include <zip.h>

namespace qx::main {

namespace {
bool fail(QString *error, const QString &why) {
    if (error) *error = why;
    return false;
}
}  // namespace

bool zipFiles(const QStringList &paths, const QString &zipPath, QString *error) {
    // An older file at the target path is removed first, so a failure further on cannot leave the
    // previous archive looking like a fresh result.
    QFile::remove(zipPath);
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return fail(error, QStringLiteral("cannot create %1 (libzip %2)").arg(zipPath).arg(code));
    for (const QString &path : paths) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable()) {
            // zip_discard drops the archive without writing it, so a missing or unreadable input
            // leaves no partial zip on disk.
            zip_discard(z);
            return fail(error, QStringLiteral("cannot read %1").arg(path));
        }
        zip_source_t *src = zip_source_file(z, QFile::encodeName(path).constData(), 0, -1);
        if (!src) {
            const QString why = QString::fromUtf8(zip_strerror(z));
            zip_discard(z);
            return fail(error, why);
        }
        if (zip_file_add(z, info.fileName().toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            const QString why = QString::fromUtf8(zip_strerror(z));
            // When zip_file_add fails, the source still belongs to the caller and has to be freed
            // here.
            zip_source_free(src);
            zip_discard(z);
            return fail(error, why);
        }
    }
    // zip_close is the step that actually writes the archive, and libzip reads the member files
    // only at this point. A file that changes or disappears after the checks above surfaces as an
    // error here.
    if (zip_close(z) != 0) {
        const QString why = QString::fromUtf8(zip_strerror(z));
        zip_discard(z);
        QFile::remove(zipPath);
        return fail(error, why);
    }
    return true;
}

}  // namespace qx::main
