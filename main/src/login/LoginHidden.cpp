// The login window's passages that no screen reaches: the settings of FILEDESK.ini, the older
// declaration-month choice and the update over FTP.
#include "qx/main/LoginWindow.h"
#include "qx/FileUtil.h"
#include "login/LoginStore.h"

#include "qx/Ftp.h"
#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/main/UpdateCheck.h"
#include "qx/ReadBounds.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QSpinBox>
#include <QStringDecoder>
#include <QToolButton>

#include <cmath>

namespace qx::main {

using common::DM_DB;

namespace {

// An INI file of the operator's machine: UTF-8 when it reads as such, else GBK as Windows wrote it.
bool loadIni(IniFile &ini, const QByteArray &bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(bytes);  // decoding is lazy: it runs on the conversion
    return ini.loadData(bytes, utf8.hasError() ? IniFile::Encoding::Gbk : IniFile::Encoding::Utf8);
}

// The folder and the name joined for the FTP session ("/" between them).
QString remotePath(const QString &folder, const QString &name) {
    const QString f = QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return f.isEmpty() ? name : f + QLatin1Char('/') + name;
}

const QString kFtpUpdater = QStringLiteral("QxRenew.exe");

}  // namespace

// ---------------------------------------------------------------- FILEDESK.ini

void TfrmMain::PGetConfigData() {
    QZD = 1600;
    QYSDSSBLX = 0;
    SFXXWLQY = 0;
    HJQYLX = 1;
    QByteArray bytes;
    if (!readFile(programPath(QStringLiteral("FILEDESK.ini")), bounds::OtherIniFile, bytes)) return;
    IniFile ini;
    if (!loadIni(ini, bytes)) return;
    const QString section = QStringLiteral("CONFIGDATA");
    auto readInt = [&](const QString &key, int &field) {
        bool ok = false;
        const int v = ini.value(section, key).trimmed().toInt(&ok);
        if (ok) field = v;
    };
    bool ok = false;
    const double qzd = ini.value(section, QStringLiteral("起征点")).trimmed().toDouble(&ok);
    if (ok && std::isfinite(qzd)) QZD = qzd;
    readInt(QStringLiteral("企业所得税申报类型"), QYSDSSBLX);
    readInt(QStringLiteral("是否小型微利企业"), SFXXWLQY);
    readInt(QStringLiteral("汇缴企业类型"), HJQYLX);
}

// ---------------------------------------------------------------- older declaration month

void TfrmMain::buildHiddenControls() {
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->hide();

    stqybh = new QLabel(this);
    stqybh->setObjectName(QStringLiteral("stqybh"));
    edtYear = new QLineEdit(this);
    edtYear->setObjectName(QStringLiteral("edtYear"));
    edtMonth = new QLineEdit(this);
    edtMonth->setObjectName(QStringLiteral("edtMonth"));
    udDate = new QSpinBox(this);
    udDate->setObjectName(QStringLiteral("udDate"));
    udDate->setRange(0, 13);  // one step beyond each end, which turns the year
    SpeedButton1 = new QToolButton(this);
    SpeedButton2 = new QToolButton(this);
    SpeedButton3 = new QToolButton(this);
    const QDate today = QDate::currentDate();
    edtYear->setText(QString::number(today.year()));
    edtMonth->setText(QStringLiteral("%1").arg(today.month(), 2, 10, QLatin1Char('0')));
    udDate->setValue(today.month());
    for (QWidget *w : std::initializer_list<QWidget *>{stqybh, edtYear, edtMonth, udDate, SpeedButton1, SpeedButton2,
                                                         SpeedButton3})
        w->hide();
    connect(udDate, &QSpinBox::valueChanged, this, [this](int v) { udDateChanging(v); });
}

void TfrmMain::udDateChanging(int newValue) {
    int year = edtYear->text().trimmed().toInt();
    int month = newValue;
    if (month < 1) {
        month = 12;
        --year;
    } else if (month > 12) {
        month = 1;
        ++year;
    }
    edtYear->setText(QStringLiteral("%1").arg(year, 2, 10, QLatin1Char('0')));
    edtMonth->setText(QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0')));
    const QSignalBlocker block(udDate);
    udDate->setValue(month);
}

// ---------------------------------------------------------------- update over FTP

bool TfrmMain::PFtpUpdate(const FtpUpdateSource &source) {
    s = 0;
    ftpSource_ = source;
    ftpUpdated_ = false;
    ftp::Events events;
    events.connected = [this] { NMFTP1Connect(); };
    events.disconnected = [this] { NMFTP1Disconnect(); };
    events.loggedIn = [this] { NMFTP1LoginSuccess(); };
    events.transferBegin = [this] { NMFTP1TransactionStart(); };
    events.packet = [this](qint64) { NMFTP1PacketRecvd(); };
    events.transferEnd = [this] { NMFTP1TransactionStop(); };
    const UpdateLimits limits = UpdateLimits::fromSettings();
    http::Limits l;
    l.connectTimeoutMs = limits.connectTimeoutMs;
    l.timeoutMs = limits.downloadTimeoutMs;
    l.maxBytes = limits.maxPackageBytes;
    ftp::Session session({source.host, source.port, source.user, source.password}, l, events);
    ftp_ = &session;
    // dropped: the update offer is a convenience at login; a host that cannot be reached offers none,
    // and the login goes on (the update runs from the login event of a session that opened)
    (void)session.open(source.path);
    session.close();
    ftp_ = nullptr;
    return ftpUpdated_;
}

void TfrmMain::NMFTP1Connect() { Memo1->appendPlainText(QStringLiteral("已连接！")); }

void TfrmMain::NMFTP1Disconnect() { Memo1->appendPlainText(QStringLiteral("断开连接！")); }

void TfrmMain::NMFTP1TransactionStart() { Memo1->appendPlainText(QStringLiteral("开始接收")); }

void TfrmMain::NMFTP1PacketRecvd() { s += 20; }

void TfrmMain::NMFTP1TransactionStop() { Memo1->appendPlainText(QStringLiteral("接收完毕")); }

void TfrmMain::NMFTP1LoginSuccess() {
    Memo1->appendPlainText(QStringLiteral("登录成功！"));
    if (!ftp_) return;
    const QString folder = programFolder();
    // The description is a list: read within the list's bound, not the package's.
    const http::Result description = ftp_->get(remotePath(ftpSource_.path, ftpSource_.descriptionFile),
                                               UpdateLimits::fromSettings().maxListBytes);
    if (!description.ok) return;
    IniFile ini;
    if (!loadIni(ini, description.body)) return;
    const QString version = ini.value(QStringLiteral("NewVersion"), QStringLiteral("ver")).trimmed();
    const QString package = ini.value(QStringLiteral("UpdateRarName"), QStringLiteral("Rnam")).trimmed();
    // Only a newer version, and a package name that stays inside the download folder.
    QString said;
    const QString installed = versionToWeigh(folder, said);
    if (installed.isEmpty()) {
        Memo1->appendPlainText(said);
        PSetLog(QString(said).replace(QLatin1Char('\n'), QLatin1Char(' ')), updateLogPath(folder));  // one line of the log
        return;
    }
    if (!isNewerVersion(version, installed) || !isSafeFileName(package)) return;
    const QString downloads = QDir(folder).filePath(QStringLiteral("download"));
    if (!makePath(downloads)) {
        const QString said = withCause(QStringLiteral("下载文件夹不能创建:") + downloads, lastWriteCause());
        Memo1->appendPlainText(said);
        PSetLog(QString(said).replace(QLatin1Char('\n'), QLatin1Char(' ')), updateLogPath(folder));  // one line of the log
        return;
    }
    const QString target = QDir(downloads).filePath(package);
    if (!ftp_->download(remotePath(ftpSource_.path, package), target).ok) return;
    if (!checkUpdatePackage(target, UpdateLimits::fromSettings())) {
        // The updater is not started for a package that failed its check, and the package leaves
        // the download folder; one that cannot is said, on the window and in the update log.
        if (!removeFile(target)) {
            const QString kept = withCause(QStringLiteral("升级包不能删除:") + package, lastWriteCause());
            Memo1->appendPlainText(kept);
            PSetLog(kept, updateLogPath(folder));
        }
        return;
    }
    try {
        if (!DM_DB) return;
        LoginStore(DM_DB->AC_Sys()).allowUpdate();
    } catch (const std::exception &e) {
        // Without the update state the updater is not started; the login goes on, and the failure
        // is said, on the window and in the update log, as the package's removal is.
        const QString unsaved = db::failureText(e, QStringLiteral("升级状态不能保存"));
        Memo1->appendPlainText(unsaved);
        PSetLog(unsaved, updateLogPath(folder));
        return;
    }
    const QString updater = updaterPath(folder, kFtpUpdater);
    if (updater.isEmpty()) return;
    ftpUpdated_ = startFtpUpdater ? startFtpUpdater(updater)
                                  : QProcess::startDetached(updater, {}, folder);
}

}  // namespace qx::main
