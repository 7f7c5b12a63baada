#include "qx/db/PendingSave.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace qx::db {

namespace {

std::function<void(const char *)> &stepHook() {
    static std::function<void(const char *)> hook;
    return hook;
}

// Paths compare as the file system does: exactly (no NOCASE on these columns).
void ensureTable(Connection &conn) {
    if (conn.hasTable(QStringLiteral("Z_PENDINGSAVE"))) return;
    conn.execScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Z_PENDINGSAVE (PS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
        "PS_KIND TEXT COLLATE NOCASE, PS_STAGED TEXT, PS_TARGET TEXT, PS_PAYLOAD TEXT)"));
}

bool renameOver(const QString &from, const QString &to, QString *error) {
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) return true;
    if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Makes a rename durable: the folder's entry is written out with it.
void syncFolder(const QString &file) {
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    QFile f(QString::fromLocal8Bit(dir));
    if (f.open(QIODevice::ReadOnly)) ::fsync(f.handle());
}

void deleteRow(Connection &conn, qint64 id) {
    Query(conn, QStringLiteral("delete from Z_PENDINGSAVE where PS_ID=:PS_ID")).bind(QStringLiteral("PS_ID"), id).exec();
}

}  // namespace

void saveStep(const char *step) {
    if (stepHook()) stepHook()(step);
}

void setSaveStepHook(std::function<void(const char *)> hook) { stepHook() = std::move(hook); }

bool isStagedName(const QString &fileName) {
    // A staged file, or the temporary file of a writer that was making one.
    static const QRegularExpression staged(QStringLiteral("^\\..+\\.staged-[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6})?$"));
    return staged.match(fileName).hasMatch();
}

// ---------------------------------------------------------------- PendingSave

PendingSave::PendingSave(Connection &conn, QString kind) : conn_(conn), kind_(std::move(kind)) {}

PendingSave::~PendingSave() {
    if (done_) return;
    try {
        // Still inside the save's transaction, the record goes with its rollback.
        bool committed = false;
        if (recorded_ && !ids_.empty() && !conn_.inTransaction() && conn_.hasTable(QStringLiteral("Z_PENDINGSAVE"))) {
            Query q(conn_, QStringLiteral("select count(*) from Z_PENDINGSAVE where PS_ID=:PS_ID"));
            committed = q.bind(QStringLiteral("PS_ID"), ids_.front()).scalar().toLongLong() > 0;
        }
        if (!committed) abandon();
    } catch (...) {
        // A staged file left here is removed by the next save in its folder.
    }
}

bool PendingSave::stage(const QString &target, const QByteArray &bytes, QString *error) {
    const QFileInfo info(target);
    QTemporaryFile f(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".staged-XXXXXX"));
    f.setAutoRemove(false);
    if (!f.open()) {
        if (error) *error = f.errorString();
        return false;
    }
    const QString staged = f.fileName();
    const bool written = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    if (!written) {
        if (error) *error = f.errorString();
        f.close();
        QFile::remove(staged);
        return false;
    }
    f.close();
    files_.push_back({info.absoluteFilePath(), staged});
    return true;
}

bool PendingSave::stageWith(const QString &target, const std::function<bool(const QString &)> &write,
                            QString *error) {
    const QFileInfo info(target);
    QString staged;
    {
        QTemporaryFile f(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".staged-XXXXXX"));
        f.setAutoRemove(false);
        if (!f.open()) {
            if (error) *error = f.errorString();
            return false;
        }
        staged = f.fileName();
    }
    if (!write(staged) || !QFileInfo(staged).isFile()) {
        if (error && error->isEmpty()) *error = QStringLiteral("cannot write %1").arg(target);
        QFile::remove(staged);
        return false;
    }
    files_.push_back({info.absoluteFilePath(), staged});
    return true;
}

void PendingSave::record() {
    saveStep(kStepStaged);
    ensureTable(conn_);
    for (const File &f : files_) {
        Query q(conn_, QStringLiteral("insert into Z_PENDINGSAVE(PS_KIND,PS_STAGED,PS_TARGET,PS_PAYLOAD) "
                                      "values (:PS_KIND,:PS_STAGED,:PS_TARGET,'')"));
        q.bind(QStringLiteral("PS_KIND"), kind_)
            .bind(QStringLiteral("PS_STAGED"), f.staged)
            .bind(QStringLiteral("PS_TARGET"), f.target)
            .exec();
        ids_.push_back(conn_.lastInsertRowId());
    }
    recorded_ = true;
    saveStep(kStepRecorded);
}

bool PendingSave::finish(QString *error) {
    recorded_ = true;  // from here the files belong to the committed rows
    for (const File &f : files_) {
        if (QFileInfo::exists(f.staged) && !renameOver(f.staged, f.target, error)) return false;
        syncFolder(f.target);
        saveStep(kStepRenamed);
    }
    try {
        Transaction t(conn_);
        for (const qint64 id : ids_) deleteRow(conn_, id);
        t.commit();
    } catch (const Error &) {
        // The files are in place; a record left behind names staged files that are gone, and the
        // next open clears it.
    }
    done_ = true;
    saveStep(kStepCleared);
    return true;
}

void PendingSave::abandon() {
    for (const File &f : files_) QFile::remove(f.staged);
    files_.clear();
    done_ = true;
}

// ---------------------------------------------------------------- on opening the data

int finishPendingSaves(Connection &conn) {
    if (!conn.hasTable(QStringLiteral("Z_PENDINGSAVE"))) return 0;
    Query q(conn, QStringLiteral("select PS_ID,PS_STAGED,PS_TARGET from Z_PENDINGSAVE "
                                 "where PS_STAGED<>'' order by PS_ID"));
    q.open();
    int placed = 0;
    for (; !q.eof(); q.next()) {
        const QString staged = q.text(1), target = q.text(2);
        if (QFileInfo::exists(staged)) {
            // A rename that fails now (a folder in the way) is tried again at the next open.
            if (!renameOver(staged, target, nullptr)) continue;
            syncFolder(target);
            ++placed;
        }
        deleteRow(conn, q.integer(QStringLiteral("PS_ID")));
    }
    return placed;
}

void removeStrayStaged(Connection &conn, const QString &folder) {
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    QSet<QString> named;
    bool listed = false;
    for (const QFileInfo &f : entries) {
        if (!isStagedName(f.fileName())) continue;
        if (!listed) {
            listed = true;
            if (conn.hasTable(QStringLiteral("Z_PENDINGSAVE"))) {
                Query q(conn, QStringLiteral("select PS_STAGED from Z_PENDINGSAVE where PS_STAGED<>''"));
                for (q.open(); !q.eof(); q.next()) named.insert(q.text(0));
            }
        }
        if (!named.contains(f.absoluteFilePath())) QFile::remove(f.absoluteFilePath());
    }
}

// ---------------------------------------------------------------- bureau answers

qint64 recordPendingAnswer(Connection &conn, const QString &kind, const QString &payload) {
    Transaction t(conn);
    ensureTable(conn);
    Query q(conn, QStringLiteral("insert into Z_PENDINGSAVE(PS_KIND,PS_STAGED,PS_TARGET,PS_PAYLOAD) "
                                 "values (:PS_KIND,'','',:PS_PAYLOAD)"));
    q.bind(QStringLiteral("PS_KIND"), kind).bind(QStringLiteral("PS_PAYLOAD"), payload).exec();
    const qint64 id = conn.lastInsertRowId();
    t.commit();
    return id;
}

std::vector<PendingAnswer> pendingAnswers(Connection &conn, const QString &kind) {
    std::vector<PendingAnswer> out;
    if (!conn.hasTable(QStringLiteral("Z_PENDINGSAVE"))) return out;
    Query q(conn, QStringLiteral("select PS_ID,PS_PAYLOAD from Z_PENDINGSAVE where PS_STAGED='' and "
                                 "PS_KIND=:PS_KIND order by PS_ID"));
    for (q.bind(QStringLiteral("PS_KIND"), kind).open(); !q.eof(); q.next())
        out.push_back({q.integer(QStringLiteral("PS_ID")), q.text(1)});
    return out;
}

void clearPending(Connection &conn, qint64 id) { deleteRow(conn, id); }

}  // namespace qx::db
