#pragma once
// The update check: a worker thread that asks the bureau's update host for the list of versions,
// downloads every newer package into "download" in the program folder, backs the program folder
// up once and then tells the login window, through a queued signal (the update message), that the
// program must end so that the outside updater can install the packages. The updater named in
// updateExeName.ini is started when the process ends. Every step is logged to QxRenew.log.
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <functional>
#include <vector>

namespace qx::main {

// ---------------------------------------------------------------- files of the program folder

// The installed version: [CurrentVersion] value of CurrentVersion.ini in `folder` ("" when the
// file is missing). A file that is there and cannot be read, or holds no four-digit version,
// raises qx::ReadError.
QString installedVersion(const QString &folder);
// The installed version of `folder` that offered updates are weighed against; empty when there is
// none (the version file missing, unreadable or holding no version), with `said` the version
// file's words and their cause.
QString versionToWeigh(const QString &folder, QString &said);
// The version label of the login window, "" for an empty value: the full build shows the first
// digit, "." and the rest ("3310" -> "3.310"); the second build the first digit, "." and the next
// two ("3309" -> "3.30").
QString versionLabel(const QString &version);

// QxRenew.log in `folder`.
QString updateLogPath(const QString &folder);
// Appends "yyyy-mm-dd hh:nn:ss:<text>\n" to `logFile` (made when missing). Safe from any thread.
void PSetLog(const QString &text, const QString &logFile);

// ---------------------------------------------------------------- version list and packages

struct UpdateEntry {
    QString version;  // four digits, as CurrentVersion.ini holds them
    QString zipName;  // the package's file name on the host
};
// Splits the list: entries separated by ";", each "version,zip name" (blanks around the parts
// and empty entries are dropped).
std::vector<UpdateEntry> parseVersionList(const QString &list);
// Whether `candidate` is newer than `installed`, both compared as integers; never when either is
// empty or no number.
bool isNewerVersion(const QString &candidate, const QString &installed);

// Limits of the check, from QxClient.ini [Update] (these defaults when absent).
struct UpdateLimits {
    int connectTimeoutMs = 2000;       // ConnectTimeoutMs
    int listTimeoutMs = 30000;         // ListTimeoutMs
    int downloadTimeoutMs = 600000;    // DownloadTimeoutMs
    qint64 maxListBytes = 65536;       // MaxListBytes
    qint64 maxPackageBytes = 512LL * 1024 * 1024;        // MaxPackageBytes
    qint64 maxUnpackedBytes = 2LL * 1024 * 1024 * 1024;  // MaxUnpackedBytes
    int maxPackageEntries = 20000;     // MaxPackageEntries
    static UpdateLimits fromSettings();
};

// Whether a downloaded package may be handed to the updater: a readable zip whose every member
// stays inside the folder it is unpacked into (no absolute name, no "..", no "\", no link), whose
// members read back with their checksums, within the limits. `why` names the first problem.
[[nodiscard]] bool checkUpdatePackage(const QString &zipPath, const UpdateLimits &limits, QString *why = nullptr);

// Downloads `url` into `file`; true only when the whole answer arrived (a failed download leaves
// nothing behind).
[[nodiscard]] bool DownloadUrlToFile(const QString &url, const QString &file);

// Copies the folder `source` into `target` (made when missing), recursively, overwriting; each
// file arrives as target/<prefix><name> and each copy is logged to `logFile` ("复制文件到[...]成功！"
// or "...失败！"); a failed file does not stop the copy. Links are not followed, and a target
// that lies inside the source is left out of the copy. False when the source cannot be listed.
[[nodiscard]] bool DoCopyDir(const QString &source, const QString &target, const QString &prefix, const QString &logFile,
               const std::atomic<bool> *stop = nullptr);

// ---------------------------------------------------------------- the updater

// The updater's name from updateExeName.ini ([UpdateExeName] value) in `folder`; "" when the file
// or the value is missing.
QString updaterName(const QString &folder);
// The updater's path when `name` is a relative path that stays inside `folder` and names an
// existing file there (links resolved); "" otherwise.
QString updaterPath(const QString &folder, const QString &name);
// Starts the updater of the program folder, detached, and logs "执行升级程序:" + name (with
// "发生异常!" appended when it could not be started, or when its name is empty or leaves the
// program folder). Answers whether it was started.
[[nodiscard]] bool RunUpdaterAtExit();
// What the login window does for the updater when the update message arrives, before the program
// ends: the full build arranges for RunUpdaterAtExit to run when the process ends (through
// registerUpdaterAtExit, which tests replace); the second build starts the updater at once.
void handOverToUpdater();
// Full build only: how the update message arranges for RunUpdaterAtExit to run when the process
// ends (as the last thing the application object does).
extern std::function<void()> registerUpdaterAtExit;

// ---------------------------------------------------------------- the thread

class UpdateCheckThread : public QThread {
    Q_OBJECT
public:
    // Works on the program folder as it is when made.
    explicit UpdateCheckThread(QObject *parent = nullptr);
    // Stops a transfer or copy under way and waits for the thread.
    ~UpdateCheckThread() override;

    // The thread's answer: true only when the update message was sent.
    bool updateSent() const { return updateSent_.load(); }
    QString programFolder() const { return folder_; }

signals:
    // Each reaches the login window queued: the version label, the cover panel's text, a line of
    // the hidden progress memo, the end without an update (the window becomes usable), and the
    // update message (the program must end).
    void versionLabelReady(const QString &label);
    void coverText(const QString &text);
    void progressLine(const QString &line);
    void finishedWithoutUpdate();
    void updateMessage();

protected:
    void run() override;

private:
    [[nodiscard]] bool check();

    QString folder_;
    UpdateLimits limits_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> updateSent_{false};
};

}  // namespace qx::main
