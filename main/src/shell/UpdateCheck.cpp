#include "qx/main/UpdateCheck.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/Http.h"
#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/Zip.h"
#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/ReadBounds.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <mutex>

namespace qx::main {

namespace {

const QString kSection = QStringLiteral("Update");
std::mutex &logMutex() {
    static std::mutex m;
    return m;
}

qint64 int64Setting(const QString &key, qint64 fallback) {
    bool ok = false;
    const qint64 v = Settings::value(kSection, key).trimmed().toLongLong(&ok);
    return ok && v > 0 ? v : fallback;
}

int intSetting(const QString &key, int fallback) {
    const int v = Settings::intValue(kSection, key, fallback);
    return v > 0 ? v : fallback;
}

// A host as the update settings hold it: a name or an IPv4 address, optionally with ":port".
bool isPlainHost(const QString &host) {
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9](?:[A-Za-z0-9.-]*[A-Za-z0-9])?(?::[0-9]{1,5})?$"));
    return re.match(host).hasMatch();
}

// Whether `inner` is `outer` or lies below it (both existing, links resolved).
bool isWithin(const QString &inner, const QString &outer) {
    const QString a = QFileInfo(inner).canonicalFilePath();
    const QString b = QFileInfo(outer).canonicalFilePath();
    if (a.isEmpty() || b.isEmpty()) return false;
    return a == b || a.startsWith(b.endsWith('/') ? b : b + '/');
}

bool copyOneFile(const QString &src, const QString &dst) {
    const QString part = dst + QStringLiteral(".qxpart");
    (void)QFile::remove(part);  // dropped: the whole write below takes the place of a part file that stays
    QByteArray bytes;
    if (!readFile(src, bounds::UpdateFile, bytes) || !writeFileAtomic(part, bytes)) return false;
    // dropped: the copy is whole; a later copy replaces it by a rename, which needs no write permission on it
    (void)QFile::setPermissions(part, QFile::permissions(src) | QFileDevice::WriteOwner);
    // The copy is on the disk, under its name, before the next step counts on it; the rename puts
    // it over the file there in one step, so a failure leaves that file as it was.
    if (!qx::syncFile(part) || !qx::renameFile(part, dst)) {
        (void)QFile::remove(part);  // dropped: the copy has failed; the next one removes the part first
        return false;
    }
    return true;
}

// Copies the tree; each file that cannot be copied counts in `failed` and, when `failedFiles` is
// given, is named there (its source path).
bool copyDir(const QString &source, const QString &target, const QString &prefix, const QString &logFile,
             const QString &skip, const std::atomic<bool> *stop, int &failed, QStringList *failedFiles = nullptr) {
    QDir dir(source);
    if (!dir.exists()) return false;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    if (!makePath(target)) {
        ++failed;
        PSetLog(withCause(QStringLiteral("创建文件夹[") + target + QStringLiteral("]失败！"), lastWriteCause()), logFile);
        return true;
    }
    for (const QFileInfo &e : entries) {
        if (stop && stop->load()) {
            ++failed;
            break;
        }
        if (e.isSymLink()) continue;  // a link could lead anywhere, also back into the tree
        if (e.isDir()) {
            if (!skip.isEmpty() && e.canonicalFilePath() == skip) continue;  // the copy itself
            if (!copyDir(e.filePath(), target + '/' + e.fileName(), prefix, logFile, skip, stop, failed, failedFiles))
                ++failed;
            continue;
        }
        const QString to = target + '/' + prefix + e.fileName();
        const bool ok = copyOneFile(e.filePath(), to);
        if (!ok) {
            ++failed;
            if (failedFiles) *failedFiles << e.filePath();
        }
        PSetLog(QStringLiteral("复制文件到[") + to + (ok ? QStringLiteral("]成功！") : QStringLiteral("]失败！")), logFile);
    }
    return true;
}

// The files an update package puts into the program folder (relative paths).
QStringList packageFiles(const QString &zipPath) {
    QStringList out;
    zip::Reader reader;
    if (!reader.openFile(zipPath)) return out;
    for (qint64 i = 0; i < reader.count(); ++i) {
        zip::Reader::Member m;
        if (reader.member(i, m, zip::Names::Guess) && !m.isFolder) out << QDir::cleanPath(m.name);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- files of the program folder

QString installedVersion(const QString &folder) {
    return common::TCommonClass::fsGetCurrentVersion(folder + QStringLiteral("/CurrentVersion.ini"));
}

QString versionToWeigh(const QString &folder, QString &said) {
    said.clear();
    try {
        const QString version = installedVersion(folder);
        // No version file, no installed version: nothing offered is taken for newer than it.
        if (version.isEmpty())
            said = withCause(QStringLiteral("版本文件【CurrentVersion.ini】不能读取！"), WriteCause::NoFile);
        return version;
    } catch (const ReadError &e) {
        said = qx::withCause(e.words(), e.cause());
        return {};
    }
}

QString updateLogPath(const QString &folder) { return folder + QStringLiteral("/QxRenew.log"); }

void PSetLog(const QString &text, const QString &logFile) {
    const QByteArray line =
        (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char(':') + text)
            .toUtf8() +
        '\n';
    std::lock_guard lock(logMutex());
    QFile f(logFile);
    if (f.open(QIODevice::WriteOnly | QIODevice::Append)) f.write(line);
}

// ---------------------------------------------------------------- version list and packages

std::vector<UpdateEntry> parseVersionList(const QString &list) {
    std::vector<UpdateEntry> out;
    for (const QString &raw : list.split(QLatin1Char(';'))) {
        const QString entry = raw.trimmed();
        if (entry.isEmpty()) continue;
        const qsizetype comma = entry.indexOf(QLatin1Char(','));
        UpdateEntry e;
        e.version = (comma < 0 ? entry : entry.left(comma)).trimmed();
        if (comma >= 0) e.zipName = entry.mid(comma + 1).section(QLatin1Char(','), 0, 0).trimmed();
        out.push_back(e);
    }
    return out;
}

bool isNewerVersion(const QString &candidate, const QString &installed) {
    bool ok = false;
    const qint64 c = candidate.trimmed().toLongLong(&ok);
    if (!ok) return false;
    // Without an installed version there is nothing to be newer than.
    const qint64 i = installed.trimmed().toLongLong(&ok);
    return ok && c > i;
}

UpdateLimits UpdateLimits::fromSettings() {
    UpdateLimits l;
    l.connectTimeoutMs = intSetting(QStringLiteral("ConnectTimeoutMs"), l.connectTimeoutMs);
    l.listTimeoutMs = intSetting(QStringLiteral("ListTimeoutMs"), l.listTimeoutMs);
    l.downloadTimeoutMs = intSetting(QStringLiteral("DownloadTimeoutMs"), l.downloadTimeoutMs);
    l.maxListBytes = int64Setting(QStringLiteral("MaxListBytes"), l.maxListBytes);
    l.maxPackageBytes = int64Setting(QStringLiteral("MaxPackageBytes"), l.maxPackageBytes);
    l.maxUnpackedBytes = int64Setting(QStringLiteral("MaxUnpackedBytes"), l.maxUnpackedBytes);
    l.maxPackageEntries = intSetting(QStringLiteral("MaxPackageEntries"), l.maxPackageEntries);
    return l;
}

bool checkUpdatePackage(const QString &zipPath, const UpdateLimits &limits, QString *why) {
    auto refuse = [why](const QString &reason) {
        if (why) *why = reason;
        return false;
    };
    zip::Reader reader;
    if (!reader.openFile(zipPath)) return refuse(QStringLiteral("not a zip archive"));
    const qint64 count = reader.count();
    if (count <= 0) return refuse(QStringLiteral("the archive is empty"));
    if (count > limits.maxPackageEntries) return refuse(QStringLiteral("too many members"));
    qint64 total = 0;
    for (qint64 i = 0; i < count; ++i) {
        zip::Reader::Member m;
        if (!reader.member(i, m, zip::Names::Guess)) return refuse(QStringLiteral("a member without a name"));
        if (!isSafeRelativePath(m.name) || m.name.contains(QLatin1Char(':')))
            return refuse(QStringLiteral("member outside the target folder: ") + m.name +
                          (m.isFolder ? QStringLiteral("/") : QString()));
        if (m.isLink) return refuse(QStringLiteral("a link member: ") + m.name);
        if (m.isFolder) continue;
        // Read to its end, so that its checksum is checked.
        const qint64 n = reader.read(i, nullptr, limits.maxUnpackedBytes - total);
        if (n < 0) return refuse(QStringLiteral("a member cannot be read back, or the archive unpacks too large: ") + m.name);
        total += n;
    }
    return true;
}

bool DownloadUrlToFile(const QString &url, const QString &file) {
    const UpdateLimits limits = UpdateLimits::fromSettings();
    http::Limits l;
    l.connectTimeoutMs = limits.connectTimeoutMs;
    l.timeoutMs = limits.downloadTimeoutMs;
    l.maxBytes = limits.maxPackageBytes;
    return http::download(url, file, l).ok;
}

bool DoCopyDir(const QString &source, const QString &target, const QString &prefix, const QString &logFile,
               const std::atomic<bool> *stop) {
    int failed = 0;
    const QString src = QDir::cleanPath(QDir::fromNativeSeparators(source));
    const QString dst = QDir::cleanPath(QDir::fromNativeSeparators(target));
    if (!QFileInfo(src).isDir()) return false;
    if (!makePath(dst)) return false;
    const QString skip = isWithin(dst, src) ? QFileInfo(dst).canonicalFilePath() : QString();
    if (!skip.isEmpty() && skip == QFileInfo(src).canonicalFilePath()) return false;  // into itself
    return copyDir(src, dst, prefix, logFile, skip, stop, failed);
}

// ---------------------------------------------------------------- the updater

QString updaterName(const QString &folder) {
    const QString path = folder + QStringLiteral("/updateExeName.ini");
    if (!QFileInfo::exists(path)) return {};
    IniFile ini;
    if (!ini.loadFile(path, bounds::OtherIniFile)) return {};
    return ini.value(QStringLiteral("UpdateExeName"), QStringLiteral("value")).trimmed();
}

QString updaterPath(const QString &folder, const QString &name) {
    const QString relative = QDir::fromNativeSeparators(name);
    if (name.contains(QLatin1Char('\\'))) return {};
    const auto joined = safeJoin(folder, relative);
    if (!joined) return {};
    const QFileInfo fi(*joined);
    if (!fi.isFile()) return {};
    if (!isWithin(fi.absoluteFilePath(), folder)) return {};
    return fi.canonicalFilePath();
}

bool RunUpdaterAtExit() {
    const QString folder = programFolder();
    const QString name = updaterName(folder);
    const QString log = updateLogPath(folder);
    const QString path = updaterPath(folder, name);
    const bool started = !path.isEmpty() && QProcess::startDetached(path, {}, folder);
    PSetLog(QStringLiteral("执行升级程序:") + name + (started ? QString() : QStringLiteral("发生异常!")), log);
    return started;
}

// ---------------------------------------------------------------- the thread

UpdateCheckThread::UpdateCheckThread(QObject *parent)
    : QThread(parent), folder_(qx::programFolder()), limits_(UpdateLimits::fromSettings()) {}

UpdateCheckThread::~UpdateCheckThread() {
    stop_ = true;
    requestInterruption();
    wait();
}

void UpdateCheckThread::run() {
    bool sent = false;
    try {
        sent = check();
    } catch (const std::exception &) {
        // caught: every end without the update message leaves the login usable (below); the check says nothing
        sent = false;
    }
    updateSent_ = sent;
    // A file the check wrote that landed while the disk refused its folder's sync (the backup's
    // copies, the update's list) leaves a doubt about the disk on this thread: it is handed to the
    // window thread, which says it when the operator's action there ends.
    if (const qx::WriteCause doubt = qx::takeDiskDoubt(); doubt != qx::WriteCause::None)
        QMetaObject::invokeMethod(QCoreApplication::instance(), [doubt] { qx::noteDiskDoubt(doubt); }, Qt::QueuedConnection);
    // Every end without the update message leaves the login window usable.
    if (!sent) emit finishedWithoutUpdate();
}

bool UpdateCheckThread::check() {
    const QString log = updateLogPath(folder_);
    // No update is weighed against a version that is missing or could not be read: said on the
    // progress lines and in the update log, and the login goes on.
    QString said;
    const QString installed = versionToWeigh(folder_, said);
    if (installed.isEmpty()) {
        emit progressLine(said);
        PSetLog(QString(said).replace(QLatin1Char('\n'), QLatin1Char(' ')), log);  // one line of the log
        return false;
    }
    const QString label = versionLabel(installed);
    emit versionLabelReady(label);
    emit coverText(QStringLiteral("客户端正在连接服务器，请稍候..."));

    // The worker's own connection; it closes when the check ends.
    std::unique_ptr<db::Connection> conn = common::TDM_DB::openTaxdbForWorker();
    QString host, path, file;
    {
        db::Query q(*conn, QStringLiteral("Select FtpHost, FtpPath, FtpFile from UpHostInf limit 1"));
        q.open();
        if (q.eof()) return false;
        host = q.text(QStringLiteral("FtpHost")).trimmed();
        path = q.text(QStringLiteral("FtpPath")).trimmed();
        file = q.text(QStringLiteral("FtpFile")).trimmed();
    }
    // The host carries its port when it is not the default one ("127.0.0.1:8081"); the path goes
    // directly after it.
    if (!isPlainHost(host) || file.isEmpty()) {
        emit progressLine(QStringLiteral("连接失败"));
        return false;
    }
    QString p = QDir::fromNativeSeparators(path);
    if (!p.isEmpty() && !p.startsWith(QLatin1Char('/'))) p.prepend(QLatin1Char('/'));
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    const QString base = QStringLiteral("http://") + host + QString::fromLatin1(QUrl::toPercentEncoding(p, "/"));
    auto address = [&base](const QString &name) {
        return base + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name));
    };

    http::Limits listLimits{limits_.connectTimeoutMs, limits_.listTimeoutMs, limits_.maxListBytes};
    const http::Result listAnswer = http::get(address(file), listLimits, &stop_);
    if (!listAnswer.ok) {
        if (listAnswer.failure == http::Failure::NoConnection) emit progressLine(QStringLiteral("连接失败"));
        return false;
    }
    emit coverText(QStringLiteral("客户端正在接收升级信息，请稍候..."));
    const QByteArray listBytes = listAnswer.body;
    const std::vector<UpdateEntry> entries = parseVersionList(gbk::decode(listBytes));

    const QString downloadFolder = folder_ + QStringLiteral("/download");
    const QString folderName = QFileInfo(folder_).fileName();
    http::Limits packageLimits{limits_.connectTimeoutMs, limits_.downloadTimeoutMs, limits_.maxPackageBytes};
    bool backupMade = false;
    bool updateReady = false;
    for (const UpdateEntry &entry : entries) {
        if (stop_) return false;
        // Without its download folder no package can be taken: the update stops, its cause logged.
        if (!makePath(downloadFolder)) {
            PSetLog(withCause(QStringLiteral("创建下载文件夹失败:") + downloadFolder, lastWriteCause()), log);
            return false;
        }
        if (!isNewerVersion(entry.version, installed)) continue;
        // The package's name becomes a file of the download folder: a plain name only.
        if (!isSafeFileName(entry.zipName)) continue;
        const QString target = downloadFolder + QLatin1Char('/') + entry.zipName;
        if (!http::download(address(entry.zipName), target, packageLimits, &stop_).ok) continue;
        QString why;
        if (!checkUpdatePackage(target, limits_, &why)) {
            // Never handed to the updater: the version list the updater reads names it, so a
            // package that cannot be taken out of the download folder stops the update.
            const bool removed = removeFile(target);
            PSetLog(QStringLiteral("升级包校验失败:") + entry.zipName, log);
            if (!removed) {
                PSetLog(withCause(QStringLiteral("升级包不能删除:") + entry.zipName, lastWriteCause()), log);
                return false;
            }
            continue;
        }
        PSetLog(QStringLiteral("要升级版本:") + entry.version, log);
        PSetLog(QStringLiteral("要升级版本压缩包:") + entry.zipName, log);

        QString backupPath;
        {
            db::Query q(*conn, QStringLiteral("select BackupPath from BkupInfo"));
            q.open();
            if (!q.eof()) backupPath = QDir::fromNativeSeparators(q.text(QStringLiteral("BackupPath")).trimmed());
        }
        // Without a backup folder there is no backup, and so no update.
        const QString backupTarget =
            backupPath.isEmpty() || folderName.isEmpty() ? QString() : QDir(backupPath).absoluteFilePath(folderName);
        if (backupMade || backupTarget.isEmpty()) continue;
        emit coverText(QStringLiteral("检查到新版本，正在备份，请稍候..."));
        // Made first, so that a backup folder inside the program folder is known and left out of
        // its own copy. Without it there is no backup, and so no update.
        if (!makePath(backupTarget)) {
            PSetLog(withCause(QStringLiteral("创建备份文件夹失败:") + backupTarget, lastWriteCause()), log);
            continue;
        }
        int failed = 0;
        const QString src = QDir::cleanPath(folder_);
        const QString skip = isWithin(backupTarget, src) ? QFileInfo(backupTarget).canonicalFilePath() : QString();
        if (skip == QFileInfo(src).canonicalFilePath()) continue;
        // A file that cannot be copied spoils the backup only when the update replaces it: one
        // unreadable file the update does not touch is logged by name and left out. A backup
        // missing a file the update replaces is no backup: the next newer entry tries again.
        QStringList failedFiles;
        if (!copyDir(src, backupTarget, QString(), log, skip, &stop_, failed, &failedFiles) || stop_) continue;
        if (failed > 0) {
            if (failed != failedFiles.size()) continue;  // a folder could not be made
            const QStringList replaced = packageFiles(target);
            QStringList needed;
            for (const QString &f : failedFiles) {
                const QString rel = QDir(src).relativeFilePath(f);
                if (replaced.contains(rel, Qt::CaseInsensitive)) needed << rel;
                else PSetLog(QStringLiteral("未备份（升级不替换此文件）：") + rel, log);
            }
            if (!needed.isEmpty()) {
                PSetLog(QStringLiteral("备份失败，升级要替换的文件不能复制：") + needed.join(QStringLiteral("，")), log);
                emit progressLine(QStringLiteral("备份失败：") + needed.first());
                continue;
            }
        }
        if (!writeFileAtomic(downloadFolder + QStringLiteral("/tempVer.txt"), listBytes)) continue;
        PSetLog(QStringLiteral("备份成功，升级信息文件生成：tempVer.txt"), log);
        emit coverText(QStringLiteral("备份完毕，正在下载升级文件，请稍候..."));
        emit coverText(QStringLiteral("下载完毕，正在升级，请稍候..."));
        backupMade = true;
        updateReady = true;
    }
    if (!updateReady || stop_) return false;
    PSetLog(QStringLiteral("当前版本:") + label, log);
    conn.reset();
    emit updateMessage();
    return true;
}

}  // namespace qx::main
