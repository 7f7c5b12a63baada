#include "qx/db/PendingSave.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/WriteFailure.h"

#include "FileLayer.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>

namespace qx::db {

namespace {

std::function<void(const char *)> &stepHook() {
    static std::function<void(const char *)> hook;
    return hook;
}

// A path as a record keeps it: a file of the program folder relative to that folder, so that a
// record names the files of the folder it is opened in, wherever the folder was moved or copied
// since; any other file (a folder the operator chose) as it is.
QString storedPath(const QString &path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString root = QDir::cleanPath(qx::programFolder());
    if (absolute == root) return QStringLiteral(".");
    if (root.size() > 1 && absolute.startsWith(root + QLatin1Char('/'))) return absolute.mid(root.size() + 1);
    return absolute;
}

// The first bytes of a database file: an encrypted database's salt, made with the database and
// kept by every copy of it, so that two files that differ there are two databases. Empty when the
// file cannot be read.
QByteArray databaseMark(const QString &path) {
    constexpr qint64 kMark = 16;
    qx::FileReader reader(path);
    QByteArray mark(int(kMark), '\0');
    if (!reader.open()) return {};
    const qint64 n = reader.read(mark.data(), kMark);
    return n == kMark ? mark : QByteArray();
}

// Where a record's full path outside the program folder stands towards the folder opened.
struct Rooting {
    enum Kind {
        Outside,    // a file outside any program folder (a folder the operator chose): as it is
        Rerooted,   // a file of this folder under the root it had before a copy or move
        Foreign,    // under a program folder whose database is another one
        Unmapped,   // under the folder this one was copied from, but not in the folder opened
    };
    Kind kind = Outside;
    QString relative;  // Rerooted: the path in the folder opened
    QString former;    // Foreign, Unmapped: the root it names
};

// Whether the rest of a path below a former root names a file of the folder `root`: it starts
// with a folder this program folder holds.
bool mapsInto(const QString &root, const QStringList &rest) {
    const QString relative = rest.join(QLatin1Char('/'));
    return QFileInfo(root + QLatin1Char('/') + rest.front()).isDir() &&
           (rest.size() > 1 || QFileInfo(root + QLatin1Char('/') + relative).isDir());
}

// `path`, a full path outside the program folder `root` whose database is `database` (its path
// relative to the root), as an earlier version wrote it for one of the folder's own files: the
// first folder above it that holds a database at that place (or, for a folder moved, the first
// that is gone) is the root the folder had then. It is re-rooted to the folder opened when that
// root holds this database (a copy: the same salt) or is gone (a move), and the rest of the path
// starts with a folder this program folder holds. A root holding another database, or one the
// rest does not map from, cannot be taken for this folder: such a record is not finished here.
Rooting rootingOf(const QString &path, const QString &root, const QString &database, const QString &databasePath) {
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'));
    for (int i = 2; i < parts.size(); ++i) {  // parts[0] is the empty name before the first '/'
        const QString oldRoot = parts.mid(0, i).join(QLatin1Char('/'));
        const QStringList rest = parts.mid(i);
        if (oldRoot == root) continue;
        if (!QFileInfo::exists(oldRoot)) {
            // Below a root that is gone, every longer one is gone too: only the first can be the
            // folder's own before it was moved; one the rest does not map from is a medium that
            // is not there.
            if (mapsInto(root, rest)) return {Rooting::Rerooted, rest.join(QLatin1Char('/')), {}};
            return {};
        }
        const QString other = oldRoot + QLatin1Char('/') + database;
        if (!QFileInfo(other).isFile()) continue;
        const QByteArray mark = databaseMark(other);
        if (mark.isEmpty() || mark != databaseMark(databasePath)) return {Rooting::Foreign, {}, oldRoot};
        if (!mapsInto(root, rest)) return {Rooting::Unmapped, {}, oldRoot};
        return {Rooting::Rerooted, rest.join(QLatin1Char('/')), {}};
    }
    return {};
}

// How a full path a record of the database `conn` keeps stands towards the program folder opened.
Rooting rootingIn(const Connection &conn, const QString &stored) {
    const QString root = QDir::cleanPath(qx::programFolder());
    // Only the database of a program folder has files of that folder in its records.
    const QString database = storedPath(conn.path());
    if (QDir::isAbsolutePath(database)) return {};
    return rootingOf(stored, root, database, conn.path());
}

// The file a record of the database `conn` names, in the program folder now opened. A record that
// names a file by its full path names it as it is, unless an earlier version wrote it so for a file
// of the program folder where that folder stood before it was copied or moved (see rootingOf):
// a record is never finished outside the folder opened.
QString livePath(const Connection &conn, const QString &stored) {
    if (stored.isEmpty()) return stored;
    const QString root = QDir::cleanPath(qx::programFolder());
    if (QDir::isAbsolutePath(stored)) {
        const Rooting r = rootingIn(conn, stored);
        if (r.kind != Rooting::Rerooted) return stored;
        return QDir::cleanPath(root + QLatin1Char('/') + r.relative);
    }
    return QDir::cleanPath(root + QLatin1Char('/') + stored);
}

// Collects the full paths of records an earlier version wrote for the files of a program folder
// that cannot be taken for the one opened (see rootingOf): finishing them here would change
// another folder, or files this one does not hold.
struct ForeignRecords {
    QStringList foreign, unmapped;
    QString former;  // the other program folder, for the first of `foreign`

    void check(const Connection &conn, const QString &stored) {
        // A full path below the folder opened is one of its own files.
        if (!QDir::isAbsolutePath(stored) || !QDir::isAbsolutePath(storedPath(stored))) return;
        const Rooting r = rootingIn(conn, stored);
        QStringList *list = r.kind == Rooting::Foreign ? &foreign : r.kind == Rooting::Unmapped ? &unmapped : nullptr;
        if (!list) return;
        if (!list->contains(QDir::toNativeSeparators(stored))) *list << QDir::toNativeSeparators(stored);
        if (r.kind == Rooting::Foreign && former.isEmpty()) former = r.former;
    }

    // Refuses the opening when there are any: nothing is changed, and the operator is told which
    // files and what to do.
    void refuse(const Connection &conn) const {
        if (foreign.isEmpty() && unmapped.isEmpty()) return;
        const QString folder = QDir::toNativeSeparators(QDir::cleanPath(qx::programFolder()));
        QString advice = QStringLiteral("数据库文件%1中有上次没有完成的保存，它要保存的文件不在本程序文件夹%2中：\n")
                             .arg(QFileInfo(conn.path()).fileName(), folder) +
                         (foreign + unmapped).join(QLatin1Char('\n'));
        if (!foreign.isEmpty())
            advice += QStringLiteral("\n文件夹%1是另一个程序文件夹，这些文件不属于本程序文件夹，不能在此完成。").arg(QDir::toNativeSeparators(former));
        else
            advice += QStringLiteral("\n本程序文件夹中没有这些文件所在的文件夹，不能在此完成。");
        advice += QStringLiteral("\n请退出程序，在原来的程序文件夹中启动一次程序完成该保存后，再复制或移动程序文件夹。");
        throw Error::refusal(QStringLiteral("records of %1 name files outside the folder opened").arg(conn.path()), advice);
    }
};

// Paths compare as the file system does: exactly (no NOCASE on these columns).
void ensureTable(Connection &conn) {
    if (conn.hasTable(QStringLiteral("Z_PENDINGSAVE"))) return;
    conn.execScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Z_PENDINGSAVE (PS_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
        "PS_KIND TEXT COLLATE NOCASE, PS_STAGED TEXT, PS_TARGET TEXT, PS_PAYLOAD TEXT)"));
}

void ensureFolderTable(Connection &conn) {
    if (conn.hasTable(QStringLiteral("Z_STAGEFOLDER"))) return;
    conn.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS Z_STAGEFOLDER (SF_FOLDER TEXT PRIMARY KEY)"));
}

// ---- marks: rows a save sets as its files' consequence, with the values they replaced

void ensureMarkTable(Connection &conn) {
    if (conn.hasTable(QStringLiteral("Z_PENDINGMARK"))) return;
    conn.execScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS Z_PENDINGMARK (PM_ID INTEGER PRIMARY KEY AUTOINCREMENT, PM_SAVE INTEGER, "
        "PM_TABLE TEXT, PM_KEYS TEXT, PM_BEFORE TEXT)"));
}

// The table and columns of a mark come back from the database: each is checked against the schema
// before it is written into a statement.
bool namesColumns(Connection &conn, const QString &table, const QStringList &names) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QStringList columns = identifier.match(table).hasMatch() ? conn.columns(table) : QStringList();
    if (columns.isEmpty() || names.isEmpty()) return false;
    for (const QString &name : names)
        if (!identifier.match(name).hasMatch() || !columns.contains(name, Qt::CaseInsensitive)) return false;
    return true;
}

QString conditionOf(const QVariantMap &keys) {
    QStringList where;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) where << it.key() + QStringLiteral("=:k_") + it.key();
    return where.join(QStringLiteral(" and "));
}

void bindAll(Query &q, const QString &prefix, const QVariantMap &values) {
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.value().isNull())
            q.bindNull(prefix + it.key());
        else
            q.bind(prefix + it.key(), it.value());
    }
}

// Sets `values` on the row `keys` name.
void setRow(Connection &conn, const QString &table, const QVariantMap &keys, const QVariantMap &values) {
    QStringList sets;
    for (auto it = values.cbegin(); it != values.cend(); ++it) sets << it.key() + QStringLiteral("=:v_") + it.key();
    Query q(conn, QStringLiteral("update ") + table + QStringLiteral(" set ") + sets.join(QLatin1Char(',')) +
                      QStringLiteral(" where ") + conditionOf(keys));
    bindAll(q, QStringLiteral("k_"), keys);
    bindAll(q, QStringLiteral("v_"), values);
    q.exec();
}

QString toJson(const QVariantMap &map) {
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

QVariantMap fromJson(const QString &text) { return QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap(); }

// The files of record `id` never took their targets' places: its marks get back the values they
// replaced, the latest mark first.
void takeBackMarks(Connection &conn, qint64 id) {
    if (!conn.hasTable(QStringLiteral("Z_PENDINGMARK"))) return;
    Query q(conn, QStringLiteral("select PM_TABLE,PM_KEYS,PM_BEFORE from Z_PENDINGMARK where PM_SAVE=:PM_SAVE "
                                 "order by PM_ID desc"));
    for (q.bind(QStringLiteral("PM_SAVE"), id).open(); !q.eof(); q.next()) {
        const QVariantMap keys = fromJson(q.text(1)), before = fromJson(q.text(2));
        // A table or column gone since the mark leaves no row to take back.
        if (!keys.isEmpty() && !before.isEmpty() && namesColumns(conn, q.text(0), keys.keys() + before.keys()))
            setRow(conn, q.text(0), keys, before);
    }
}

// Clears record `id`; marks not taken back before hold from now on.
void deleteRow(Connection &conn, qint64 id) {
    Query(conn, QStringLiteral("delete from Z_PENDINGSAVE where PS_ID=:PS_ID")).bind(QStringLiteral("PS_ID"), id).exec();
    if (conn.hasTable(QStringLiteral("Z_PENDINGMARK")))
        Query(conn, QStringLiteral("delete from Z_PENDINGMARK where PM_SAVE=:PM_SAVE")).bind(QStringLiteral("PM_SAVE"), id).exec();
}

// Whether record `id` carries marks: its save must land now or not at all.
bool hasMarks(Connection &conn, qint64 id) {
    if (!conn.hasTable(QStringLiteral("Z_PENDINGMARK"))) return false;
    Query q(conn, QStringLiteral("select count(*) from Z_PENDINGMARK where PM_SAVE=:PM_SAVE"));
    return q.bind(QStringLiteral("PM_SAVE"), id).scalar().toLongLong() > 0;
}

// Drops record `id` whose files never landed, taking its marks back.
void dropUnlanded(Connection &conn, qint64 id) {
    Transaction t(conn);
    takeBackMarks(conn, id);
    deleteRow(conn, id);
    t.commit();
}

// What tells the file a save staged from any other: its size and digest, which a rename keeps and
// a copy of the folder keeps too. A file that is there and cannot be read raises with its cause:
// taken as no file, it would make a landed save look lost and take its marks back.
QString fingerprintOf(const QString &path) {
    qx::FileReader f(path);
    if (!f.open()) throw qx::ReadError(path, qx::lastWriteCause());
    QCryptographicHash digest(QCryptographicHash::Sha256);
    char piece[64 * 1024];
    qint64 size = 0;
    for (;;) {
        const qint64 n = f.read(piece, sizeof piece);
        if (n < 0) throw qx::ReadError(path, qx::lastWriteCause());
        if (n == 0) break;
        digest.addData(QByteArrayView(piece, n));
        size += n;
    }
    return QStringLiteral("sha256:%1:%2").arg(size).arg(QString::fromLatin1(digest.result().toHex()));
}

// Whether `target` is the file whose fingerprint a record kept. Records of earlier versions kept
// the device and file number of the staged file instead, which a rename keeps as well.
bool isStagedFile(const QString &target, const QString &kept) {
    if (kept.startsWith(QLatin1String("sha256:"))) return fingerprintOf(target) == kept;
    struct stat st {};
    if (kept.isEmpty() || ::stat(QFile::encodeName(target).constData(), &st) != 0) return false;
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino)) == kept;
}

// The staged files this process put in place (by name and fingerprint: a record is known by its
// file, not by its number, which a database restored from a copy gives again), for the records
// whose clear the database then refused: the program that renamed them knows they landed,
// whatever happened to the files afterwards.
std::mutex gLandedMutex;
QSet<QString> gLanded;

void noteLanded(const QString &staged, const QString &fingerprint) {
    std::lock_guard lock(gLandedMutex);
    gLanded.insert(staged + QLatin1Char('#') + fingerprint);
}

bool knownLanded(const QString &staged, const QString &fingerprint) {
    std::lock_guard lock(gLandedMutex);
    return gLanded.contains(staged + QLatin1Char('#') + fingerprint);
}

// Whether the staged file of a record took its target's place. A staged file is removed only by
// the rename that puts it in place (a record whose rows did not commit is no record): gone from a
// folder that is there, it was renamed, and the target is that file, or it is gone too (the
// operator took it away, as one does with an export's container); the same when this process
// renamed it. Such a record is only left because its clear failed: it is settled as landed, its
// marks hold. Only a folder that is not there leaves open whether the file landed. (A target that
// holds another file beside a staged file that is gone means the staged file was lost: a copy of
// the folder made without its hidden files.)
//
// A target outside the program folder (an export's folder, named by its full path) has no copy of
// the program folder behind it: its staged file went by the rename alone, and a file found at the
// target since came from outside (the operator's, or another program's). Only a target inside the
// program folder can have lost its staged file (a copy of the folder made without hidden files).
bool hasLanded(const QString &staged, const QString &target, const QString &kept) {
    if (knownLanded(staged, kept)) return true;
    if (QFileInfo::exists(staged) || !QFileInfo(QFileInfo(staged).absolutePath()).isDir()) return false;
    if (QDir::isAbsolutePath(storedPath(target))) return true;
    return !QFileInfo::exists(target) || isStagedFile(target, kept);
}

// ---- notices: what an opening has to tell the operator, kept until he was told

constexpr const char *kNoticeLost = "lost";
constexpr const char *kNoticeWithdrawn = "withdrawn";

void ensureNoticeTable(Connection &conn) {
    if (conn.hasTable(QStringLiteral("Z_SAVENOTICE"))) return;
    conn.execScript(QStringLiteral("CREATE TABLE IF NOT EXISTS Z_SAVENOTICE (SN_ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                                   "SN_KIND TEXT, SN_TARGET TEXT)"));
}

void addNotice(Connection &conn, const char *kind, const QString &target) {
    ensureNoticeTable(conn);
    Query(conn, QStringLiteral("insert into Z_SAVENOTICE(SN_KIND,SN_TARGET) values (:SN_KIND,:SN_TARGET)"))
        .bind(QStringLiteral("SN_KIND"), QString::fromLatin1(kind))
        .bind(QStringLiteral("SN_TARGET"), storedPath(target))
        .exec();
}

// The cause of the last failed write in the operator's words, else `fallback`.
QString causeOrText(const QString &fallback) {
    const QString text = qx::causeText(qx::lastWriteCause());
    return text.isEmpty() ? fallback : text;
}

QString causeOrText(const QString &fallback, const Error &e) {
    qx::setLastWriteCause(e.cause());
    return causeOrText(fallback);
}

}  // namespace

void saveStep(const char *step) {
    if (stepHook()) stepHook()(step);
}

void setSaveStepHook(std::function<void(const char *)> hook) { stepHook() = std::move(hook); }

void forgetRenamedFiles() {
    std::lock_guard lock(gLandedMutex);
    gLanded.clear();
}

bool isStagedName(const QString &fileName) {
    // A staged file, the temporary file of a writer that was making one, or the journal of a
    // staged database a power cut left (stale once the opening settled the commit it took part in).
    static const QRegularExpression staged(
        QStringLiteral("^\\..+\\.staged-[A-Za-z0-9]{6}(\\.[A-Za-z0-9]{6}|-journal)?$"));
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
        // caught: a destructor may not raise; a staged file left here takes no target's place, and the
        // next opening (its folder noted when it was staged) or the next save into its folder removes it
    }
}

bool PendingSave::stage(const QString &target, const QByteArray &bytes, QString *error) {
    return stageWith(
        target, [&](const QString &staged) { return qx::writeFileAtomic(staged, bytes, error); }, error);
}

bool PendingSave::stageWith(const QString &target, const std::function<bool(const QString &)> &write,
                            QString *error) {
    const QFileInfo info(target);
    const QString cannotWrite = QStringLiteral("文件%1不能写入").arg(info.fileName());
    qx::setLastWriteCause(qx::WriteCause::None);
    try {
        noteStagingFolder(conn_, info.absolutePath());
    } catch (const Error &e) {
        // caught: the failure is answered in `error` with its cause
        if (error) *error = causeOrText(cannotWrite, e);
        return false;
    }
    QString staged;
    {
        QTemporaryFile f(info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".staged-XXXXXX"));
        f.setAutoRemove(false);
        if (!f.open()) {
            qx::setLastWriteCause(qx::causeOfFileError(f.error(), errno));
            if (error) *error = causeOrText(cannotWrite);
            return false;
        }
        staged = f.fileName();
    }
    // The writer checks its own bytes; the sync here holds for any writer.
    if (!write(staged) || !QFileInfo(staged).isFile() || !qx::syncFile(staged)) {
        if (error && error->isEmpty()) *error = causeOrText(cannotWrite);
        // dropped: the write's failure is answered; a staged file no record names is cleared at the next opening
        (void)QFile::remove(staged);
        return false;
    }
    files_.push_back({info.absoluteFilePath(), staged, fingerprintOf(staged)});
    return true;
}

void PendingSave::record() {
    saveStep(kStepStaged);
    ensureTable(conn_);
    // The staged files' names must be on the disk before a record names them.
    // (Each folder is named by a staged file in it: a folder's own path names its parent's entry.)
    std::map<QString, QString> folders;
    for (const File &f : files_) folders.emplace(QFileInfo(f.staged).absolutePath(), f.staged);
    for (const auto &[folder, staged] : folders)
        if (const qx::FolderSynced synced = qx::syncFolderOf(staged); !synced)
            throw Error(QStringLiteral("cannot sync the folder %1").arg(folder), SQLITE_IOERR, synced.systemError);
    for (const File &f : files_) {
        // An older record of this target still waiting for its rename is superseded by this save.
        // (A record names its target relative to the program folder, or, made earlier, by its full
        // path: the two are compared as the files they name.)
        Query older(conn_, QStringLiteral("select PS_ID,PS_STAGED,PS_TARGET,PS_PAYLOAD from Z_PENDINGSAVE where PS_STAGED<>''"));
        struct Older {
            qint64 id;
            QString staged, kept;
        };
        std::vector<Older> olders;
        for (older.open(); !older.eof(); older.next())
            if (livePath(conn_, older.text(2)) == f.target)
                olders.push_back({older.integer(QStringLiteral("PS_ID")), livePath(conn_, older.text(1)), older.text(3)});
        for (const Older &o : olders) {
            // One whose file is in place already lost only its clear: it landed, and its marks hold.
            // (A staged name this save could make again was free: the older file had been renamed.)
            const bool nameReused = std::any_of(files_.begin(), files_.end(), [&](const File &mine) { return mine.staged == o.staged; });
            if (nameReused || hasLanded(o.staged, f.target, o.kept)) {
                deleteRow(conn_, o.id);
                continue;
            }
            superseded_.push_back(o.staged);
            dropUnlanded(conn_, o.id);
        }
        Query q(conn_, QStringLiteral("insert into Z_PENDINGSAVE(PS_KIND,PS_STAGED,PS_TARGET,PS_PAYLOAD) "
                                      "values (:PS_KIND,:PS_STAGED,:PS_TARGET,:PS_PAYLOAD)"));
        q.bind(QStringLiteral("PS_KIND"), kind_)
            .bind(QStringLiteral("PS_STAGED"), storedPath(f.staged))
            .bind(QStringLiteral("PS_TARGET"), storedPath(f.target))
            .bind(QStringLiteral("PS_PAYLOAD"), f.fingerprint)
            .exec();
        ids_.push_back(conn_.lastInsertRowId());
    }
    recorded_ = true;
    saveStep(kStepRecorded);
}

bool PendingSave::finish(QString *error) {
    recorded_ = true;  // from here the files belong to the committed rows
    // The files of the records this save superseded are named by no record any more.
    // dropped: a staged file no record names is cleared at the next opening
    for (const QString &staged : superseded_) (void)QFile::remove(staged);
    superseded_.clear();
    for (const File &f : files_) {
        // Only what this process put in place is in place: a staged file that is not there now
        // (gone with its folder, a medium taken out or swapped) never landed, and its rename fails.
        // The rename syncs its folder: the file is in place on the disk before the record goes.
        if (knownLanded(f.staged, f.fingerprint)) continue;
        const bool renamed = [&] {
            const detail::FolderSyncEndsACommit ends;
            return qx::renameFile(f.staged, f.target, error);
        }();
        if (!renamed) {
            // Renamed, but its folder's sync failed: the file is in its target's place, and the
            // save goes on as landed (its rows cleared, its marks kept), with the doubt about the
            // disk said beside what it says; failing it would have the operator save again what
            // is there.
            const qx::WriteCause cause = qx::lastWriteCause();
            bool landed = false;
            try {
                landed = !QFileInfo::exists(f.staged) && QFileInfo(f.target).isFile() && isStagedFile(f.target, f.fingerprint);
            } catch (const qx::ReadError &) {
                // caught: a target that cannot be read is not known as landed; the rename's failure is the one answered
            }
            if (!landed) {
                qx::setLastWriteCause(cause);
                return false;
            }
            qx::noteDiskDoubt(cause);
            qx::setLastWriteCause(qx::WriteCause::None);
            if (error) error->clear();
        }
        noteLanded(f.staged, f.fingerprint);
        saveStep(kStepRenamed);
    }
    try {
        Transaction t(conn_);
        for (const qint64 id : ids_) deleteRow(conn_, id);
        t.commit();
    } catch (const Error &) {
        // caught: the files are in place and the save succeeded. The record left behind names staged
        // files that took their targets' places: whoever meets it next (a newer save of the
        // target, the next opening) settles it as landed and keeps its marks.
    }
    done_ = true;
    saveStep(kStepCleared);
    return true;
}

void PendingSave::takeFilesAsCommitted() {
    std::vector<QString> fingerprints;
    for (const File &f : files_) fingerprints.push_back(fingerprintOf(f.staged));
    Transaction t(conn_);
    for (size_t i = 0; i < files_.size() && i < ids_.size(); ++i)
        Query(conn_, QStringLiteral("update Z_PENDINGSAVE set PS_PAYLOAD=:PS_PAYLOAD where PS_ID=:PS_ID"))
            .bind(QStringLiteral("PS_PAYLOAD"), fingerprints[i])
            .bind(QStringLiteral("PS_ID"), ids_[i])
            .exec();
    t.commit();
    for (size_t i = 0; i < files_.size(); ++i) files_[i].fingerprint = fingerprints[i];
}

void PendingSave::mark(const QString &table, const QVariantMap &keys, const QVariantMap &values) {
    if (keys.isEmpty() || values.isEmpty() || !namesColumns(conn_, table, keys.keys() + values.keys()))
        throw Error(QStringLiteral("no row of %1 to mark by those columns").arg(table));
    Query before(conn_, QStringLiteral("select ") + QStringList(values.keys()).join(QLatin1Char(',')) +
                            QStringLiteral(" from ") + table + QStringLiteral(" where ") + conditionOf(keys) +
                            QStringLiteral(" limit 1"));
    bindAll(before, QStringLiteral("k_"), keys);
    before.open();
    if (before.eof()) return;  // no such row: nothing to mark
    QVariantMap was;
    for (const QString &column : values.keys()) was.insert(column, before.value(column));
    setRow(conn_, table, keys, values);
    if (ids_.empty()) return;  // no files: the mark holds at the commit
    ensureMarkTable(conn_);
    for (const qint64 id : ids_) {
        Query(conn_, QStringLiteral("insert into Z_PENDINGMARK(PM_SAVE,PM_TABLE,PM_KEYS,PM_BEFORE) "
                                    "values (:PM_SAVE,:PM_TABLE,:PM_KEYS,:PM_BEFORE)"))
            .bind(QStringLiteral("PM_SAVE"), id)
            .bind(QStringLiteral("PM_TABLE"), table)
            .bind(QStringLiteral("PM_KEYS"), toJson(keys))
            .bind(QStringLiteral("PM_BEFORE"), toJson(was))
            .exec();
    }
}

bool PendingSave::withdraw() {
    const qx::WriteCause cause = qx::lastWriteCause();
    bool dropped = false;
    try {
        Transaction t(conn_);
        for (const qint64 id : ids_) dropUnlanded(conn_, id);
        t.commit();
        dropped = true;
    } catch (const Error &) {
        // caught: the record stays: the next opening finishes it, or a newer save supersedes it.
    }
    qx::setLastWriteCause(cause);  // the failure the operator is told of is the rename's
    if (!dropped) return false;
    // dropped: gone already where a rename happened; one left, named by no record, is cleared at the next opening
    for (const File &f : files_) (void)QFile::remove(f.staged);
    done_ = true;
    return true;
}

void PendingSave::abandon() {
    // dropped: a staged file no record names is cleared at the next opening
    for (const File &f : files_) (void)QFile::remove(f.staged);
    files_.clear();
    done_ = true;
}

// ---------------------------------------------------------------- on opening the data

void noteStagingFolder(Connection &conn, const QString &folder) {
    ensureFolderTable(conn);
    Query(conn, QStringLiteral("insert or ignore into Z_STAGEFOLDER(SF_FOLDER) values (:SF_FOLDER)"))
        .bind(QStringLiteral("SF_FOLDER"), storedPath(folder))
        .exec();
}

int finishPendingSaves(Connection &conn, QStringList *lost, QStringList *unfinished, QStringList *withdrawn,
                       QStringList *unreachable) {
    int placed = 0;
    QSet<QString> folders;
    QSet<QString> named;  // the staged files records still name
    if (conn.hasTable(QStringLiteral("Z_PENDINGSAVE"))) {
        struct Row {
            qint64 id;
            QString staged, target;
            bool landed;
        };
        // Newest first: an older record of a target a newer one names was superseded. Whether a
        // file landed is judged before any rename here puts a newer file in its target's place.
        std::vector<Row> rows;
        Query q(conn, QStringLiteral("select PS_ID,PS_STAGED,PS_TARGET,PS_PAYLOAD from Z_PENDINGSAVE "
                                     "where PS_STAGED<>'' order by PS_ID desc"));
        // A record that cannot be finished in this folder refuses the opening before anything
        // changes.
        ForeignRecords foreign;
        for (q.open(); !q.eof(); q.next()) {
            foreign.check(conn, q.text(1));
            foreign.check(conn, q.text(2));
            const qint64 id = q.integer(QStringLiteral("PS_ID"));
            const QString staged = livePath(conn, q.text(1)), target = livePath(conn, q.text(2));
            rows.push_back({id, staged, target, hasLanded(staged, target, q.text(3))});
        }
        foreign.refuse(conn);
        QSet<QString> targets;
        for (const Row &r : rows) {
            const QString folder = QFileInfo(r.staged).absolutePath();
            folders.insert(folder);
            if (r.landed) {
                // Only its clear failed: settled as landed, wherever it stands among the records.
                targets.insert(r.target);
                deleteRow(conn, r.id);
                continue;
            }
            if (!QFileInfo(folder).isDir()) {
                // The folder is not there (a medium taken out, a folder removed): whether the file
                // landed is open. A save with marks keeps its record, and its marks, until an
                // opening finds the folder again; the operator hears where the file was expected.
                // The others' rows stand without their file: the operator is told to save again.
                if (hasMarks(conn, r.id)) {
                    named.insert(r.staged);
                    if (unreachable && !unreachable->contains(r.target)) *unreachable << r.target;
                    targets.insert(r.target);
                    continue;
                }
                Transaction t(conn);
                addNotice(conn, kNoticeLost, r.target);
                deleteRow(conn, r.id);
                t.commit();
                saveStep(kStepSettled);
                continue;
            }
            if (targets.contains(r.target)) {
                // dropped: a staged file no record names is cleared at the next opening
                (void)QFile::remove(r.staged);
                dropUnlanded(conn, r.id);
                continue;
            }
            targets.insert(r.target);
            if (!QFileInfo::exists(r.staged)) {
                // Gone, and the target holds another file: the staged file was lost (a copy of the
                // folder without its hidden files). A save with marks is withdrawn by taking them
                // back; the others' rows stand. The operator is told at this opening or, should it
                // be killed before, at the next.
                Transaction t(conn);
                addNotice(conn, hasMarks(conn, r.id) ? kNoticeWithdrawn : kNoticeLost, r.target);
                dropUnlanded(conn, r.id);
                t.commit();
                saveStep(kStepSettled);
                continue;
            }
            // A rename that fails now (a folder in the way) is tried again at the next open.
            QString why;
            if (!qx::renameFile(r.staged, r.target, &why)) {
                named.insert(r.staged);
                if (unfinished) *unfinished << r.target + QStringLiteral("：") + why;
                continue;
            }
            ++placed;
            deleteRow(conn, r.id);
        }
    }
    if (conn.hasTable(QStringLiteral("Z_SAVENOTICE"))) {
        Query q(conn, QStringLiteral("select SN_KIND,SN_TARGET from Z_SAVENOTICE order by SN_ID"));
        for (q.open(); !q.eof(); q.next()) {
            QStringList *list = q.text(0) == QLatin1String(kNoticeWithdrawn) ? withdrawn : lost;
            const QString target = livePath(conn, q.text(1));
            if (list && !list->contains(target)) *list << target;
        }
    }
    if (conn.hasTable(QStringLiteral("Z_STAGEFOLDER"))) {
        // A folder holds nothing of a save once its records are done; the next save notes it again.
        std::vector<QString> done;
        Query q(conn, QStringLiteral("select SF_FOLDER from Z_STAGEFOLDER"));
        for (q.open(); !q.eof(); q.next()) {
            const QString folder = livePath(conn, q.text(0));
            folders.insert(folder);
            bool holds = false;
            for (const QString &staged : named) holds = holds || QFileInfo(staged).absolutePath() == folder;
            if (!holds) done.push_back(q.text(0));
        }
        for (const QString &folder : folders) removeStrayStaged(conn, folder);
        for (const QString &folder : done)
            Query(conn, QStringLiteral("delete from Z_STAGEFOLDER where SF_FOLDER=:SF_FOLDER"))
                .bind(QStringLiteral("SF_FOLDER"), folder)
                .exec();
    } else {
        for (const QString &folder : folders) removeStrayStaged(conn, folder);
    }
    return placed;
}

void acknowledgeSaveNotices(Connection &conn) {
    if (conn.hasTable(QStringLiteral("Z_SAVENOTICE"))) conn.execScript(QStringLiteral("delete from Z_SAVENOTICE"));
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
                for (q.open(); !q.eof(); q.next()) named.insert(livePath(conn, q.text(0)));
            }
        }
        // dropped: a stray staged file that stays is tried again at the next opening; it takes no target's place
        if (!named.contains(f.absoluteFilePath())) (void)QFile::remove(f.absoluteFilePath());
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
