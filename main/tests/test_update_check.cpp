// The update check against the update host on 127.0.0.1: the version list, the downloads, the
// package checks, the backup of the program folder, the log, the update message and the login
// window's answer to it, and the updater's start at the end.
#include "test_update_fixture.h"

#include "qx/FileUtil.h"
#include "qx/main/Edition.h"
#include "qx/testing/Faults.h"

#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <optional>


TEST_F(UpdateCheckTest, NewerVersionIsDownloadedBackedUpAndAnnounced) {
    const QByteArray list = "3309,p3309.zip;3310,p3310.zip";
    serveList(list);
    // The archive carries its time of making: one copy serves both names.
    const QByteArray package = goodPackage();
    host.setFile(QStringLiteral("/update/p3309.zip"), package);
    host.setFile(QStringLiteral("/update/p3310.zip"), package);

    Observed seen;
    EXPECT_TRUE(runCheck(seen));
    EXPECT_EQ(seen.updateMessages, 1);
    EXPECT_EQ(seen.withoutUpdate, 0);
    EXPECT_EQ(seen.label, versionLabel(QStringLiteral("3309")));
    ASSERT_FALSE(seen.cover.isEmpty()) << "the cover never showed";
    EXPECT_EQ(seen.cover.first(), QStringLiteral("客户端正在连接服务器，请稍候..."));
    EXPECT_TRUE(seen.cover.contains(QStringLiteral("检查到新版本，正在备份，请稍候...")));
    EXPECT_EQ(seen.cover.last(), QStringLiteral("下载完毕，正在升级，请稍候..."));

    // Only the newer package was fetched.
    EXPECT_EQ(host.requests(), (QStringList{QStringLiteral("/update/ver.txt"), QStringLiteral("/update/p3310.zip")}));
    EXPECT_EQ(readAll(download(QStringLiteral("p3310.zip"))), package);
    EXPECT_FALSE(QFile::exists(download(QStringLiteral("p3309.zip"))));
    EXPECT_EQ(readAll(download(QStringLiteral("tempVer.txt"))), list);

    // The program folder was backed up as a whole, before the list was written.
    EXPECT_TRUE(QFile::exists(backupTarget() + QStringLiteral("/DB/taxdb.db")));
    EXPECT_EQ(readAll(backupTarget() + QStringLiteral("/CurrentVersion.ini")), readAll(folder->file(QStringLiteral("CurrentVersion.ini"))));
    EXPECT_FALSE(QFile::exists(backupTarget() + QStringLiteral("/download/tempVer.txt")));

    const QStringList log = logTexts(folder->path());
    ASSERT_GE(log.size(), 5);
    EXPECT_EQ(log[0], QStringLiteral("要升级版本:3310"));
    EXPECT_EQ(log[1], QStringLiteral("要升级版本压缩包:p3310.zip"));
    EXPECT_TRUE(log.contains(QStringLiteral("复制文件到[") + backupTarget() + QStringLiteral("/DB/taxdb.db]成功！")));
    EXPECT_EQ(log.filter(QStringLiteral("失败")).size(), 0);
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("备份成功，升级信息文件生成：tempVer.txt"));
    EXPECT_EQ(log.last(), QStringLiteral("当前版本:") + versionLabel(QStringLiteral("3309")));
    // Every line: time, colon, text, line feed.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:要升级版本:3310\n"))
                    .match(QString::fromUtf8(readAll(updateLogPath(folder->path()))))
                    .hasMatch());
}

// A file of the program folder that cannot be copied: named in the log; it stops the update only
// when the update replaces it. (The backup's copy of it is blocked by a folder in its place.)
TEST_F(UpdateCheckTest, AFileThatCannotBeBackedUpStopsOnlyAnUpdateThatReplacesIt) {
    serveList("3310,p3310.zip");
    host.setFile(QStringLiteral("/update/p3310.zip"), goodPackage());
    auto blockCopyOf = [&](const QString &rel) {
        QDir().mkpath(QFileInfo(folder->file(rel)).absolutePath());
        QFile f(folder->file(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        ASSERT_TRUE(QDir().mkpath(backupTarget() + QLatin1Char('/') + rel + QStringLiteral("/in-the-way")));
    };

    blockCopyOf(QStringLiteral("notes/readme.txt"));   // not in the package
    Observed seen;
    EXPECT_TRUE(runCheck(seen));
    EXPECT_EQ(seen.updateMessages, 1);
    QStringList log = logTexts(folder->path());
    EXPECT_TRUE(log.contains(QStringLiteral("未备份（升级不替换此文件）：notes/readme.txt"))) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("备份成功")).size(), 1);
    EXPECT_TRUE(QFile::exists(backupTarget() + QStringLiteral("/DB/taxdb.db")));

    // The program itself, which the package replaces, cannot be backed up: no update.
    QFile::remove(download(QStringLiteral("tempVer.txt")));
    QFile::remove(updateLogPath(folder->path()));
    blockCopyOf(QStringLiteral("QxClient"));
    Observed again;
    EXPECT_FALSE(runCheck(again));
    EXPECT_EQ(again.updateMessages, 0);
    EXPECT_EQ(again.withoutUpdate, 1);
    EXPECT_TRUE(again.memo.contains(QStringLiteral("备份失败：QxClient"))) << again.memo.join('|').toStdString();
    log = logTexts(folder->path());
    EXPECT_TRUE(log.contains(QStringLiteral("备份失败，升级要替换的文件不能复制：QxClient"))) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("备份成功")).size(), 0);
    EXPECT_FALSE(QFile::exists(download(QStringLiteral("tempVer.txt"))));
}

TEST_F(UpdateCheckTest, TwoNewerPackagesAreBothDownloadedAndTheFolderBackedUpOnce) {
    serveList(" 3310,a.zip ; 3311,b.zip;");
    host.setFile(QStringLiteral("/update/a.zip"), goodPackage());
    host.setFile(QStringLiteral("/update/b.zip"), goodPackage());
    Observed seen;
    EXPECT_TRUE(runCheck(seen));
    EXPECT_TRUE(QFile::exists(download(QStringLiteral("a.zip"))));
    EXPECT_TRUE(QFile::exists(download(QStringLiteral("b.zip"))));
    const QStringList log = logTexts(folder->path());
    EXPECT_EQ(log.filter(QStringLiteral("备份成功")).size(), 1);
    EXPECT_EQ(log.filter(QStringLiteral("要升级版本压缩包:")),
              (QStringList{QStringLiteral("要升级版本压缩包:a.zip"), QStringLiteral("要升级版本压缩包:b.zip")}));
}

// A folder the update cannot make stops it, with the disk's cause in the log: the download folder
// before any package is asked for (even when a later package would find it made), the backup
// folder (even when it could be made at a second try), and a folder of the backup's copy.
TEST_F(UpdateCheckTest, AFolderThatCannotBeMadeStopsTheUpdate) {
    struct Case {
        const char *what;
        QByteArray list;
        QString folder;
        int refusals;
        QString logged;
        QStringList requests;
    };
    const QString downloads = folder->file(QStringLiteral("download"));
    const Case cases[] = {
        {"the download folder", "3310,p3310.zip;3311,p3311.zip", downloads, 1,
         QStringLiteral("创建下载文件夹失败:") + downloads, {QStringLiteral("/update/ver.txt")}},
        {"the backup folder", "3310,p3310.zip", backupTarget(), 1, QStringLiteral("创建备份文件夹失败:") + backupTarget(),
         {QStringLiteral("/update/ver.txt"), QStringLiteral("/update/p3310.zip")}},
        {"a folder of the copy", "3310,p3310.zip", backupTarget() + QStringLiteral("/DB"), -1,
         QStringLiteral("创建文件夹[") + backupTarget() + QStringLiteral("/DB]失败！"),
         {QStringLiteral("/update/ver.txt"), QStringLiteral("/update/p3310.zip")}},
    };
    host.setFile(QStringLiteral("/update/p3310.zip"), goodPackage());
    host.setFile(QStringLiteral("/update/p3311.zip"), goodPackage());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        serveList(c.list);
        ASSERT_TRUE(QDir(downloads).removeRecursively());
        ASSERT_TRUE(QDir(backupTarget()).removeRecursively());
        const qsizetype asked = host.requests().size();
        Observed seen;
        {
            const qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, c.folder, c.refusals);
            EXPECT_FALSE(runCheck(seen));
            EXPECT_GE(full.hits(), 1);
        }
        EXPECT_EQ(seen.updateMessages, 0);
        EXPECT_EQ(seen.withoutUpdate, 1);
        const QString log = QString::fromUtf8(readAll(updateLogPath(folder->path())));
        EXPECT_TRUE(log.contains(c.logged + QStringLiteral("\n原因：磁盘空间不足"))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("备份成功")));
        EXPECT_EQ(host.requests().mid(asked), c.requests);
        EXPECT_FALSE(QFile::exists(download(QStringLiteral("tempVer.txt"))));
        QFile::remove(updateLogPath(folder->path()));
    }
    // A copy of a folder whose target cannot be made fails.
    {
        const qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("/copy"));
        EXPECT_FALSE(DoCopyDir(folder->file(QStringLiteral("DB")), folder->file(QStringLiteral("copy")), QString(),
                               folder->file(QStringLiteral("copy.log"))));
        EXPECT_GE(full.hits(), 1);
    }
}

// A backup folder refused for one package is no end of the check: the next newer package of the
// list tries the backup again, and with it made the update goes ahead.
TEST_F(UpdateCheckTest, ABackupFolderRefusedOnceIsTriedAgainForTheNextPackage) {
    serveList("3310,p3310.zip;3311,p3311.zip");
    host.setFile(QStringLiteral("/update/p3310.zip"), goodPackage());
    host.setFile(QStringLiteral("/update/p3311.zip"), goodPackage());
    Observed seen;
    {
        const qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, backupTarget(), 1);
        EXPECT_TRUE(runCheck(seen));
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(seen.updateMessages, 1);
    const QStringList log = logTexts(folder->path());
    EXPECT_EQ(log.filter(QStringLiteral("创建备份文件夹失败:")).size(), 1) << log.join('\n').toStdString();
    EXPECT_EQ(log.filter(QStringLiteral("备份成功")).size(), 1) << log.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(backupTarget() + QStringLiteral("/DB/taxdb.db")));
    EXPECT_EQ(readAll(download(QStringLiteral("tempVer.txt"))), QByteArray("3310,p3310.zip;3311,p3311.zip"));
}

// The version list the updater reads names every package: a refused package that cannot be taken
// out of the download folder stops the update, with its cause in the log, even when a later
// package of the list is good.
TEST_F(UpdateCheckTest, ARefusedPackageThatCannotBeRemovedStopsTheUpdate) {
    serveList("3310,evil.zip;3311,b.zip");
    host.setFile(QStringLiteral("/update/evil.zip"), UpdateHost::makeZip({{"../escape.txt", "x"}}));
    host.setFile(QStringLiteral("/update/b.zip"), goodPackage());
    // The removal is the second rename step of the package: the download's own rename into place
    // comes first.
    qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, QStringLiteral("evil.zip"), -1, 1);
    Observed seen;
    EXPECT_FALSE(runCheck(seen));
    EXPECT_EQ(refused.hits(), 1);
    EXPECT_EQ(seen.updateMessages, 0);
    EXPECT_FALSE(QFile::exists(download(QStringLiteral("tempVer.txt"))));
    const QStringList log = logTexts(folder->path());
    EXPECT_EQ(log.filter(QStringLiteral("备份成功")).size(), 0);
    EXPECT_TRUE(QString::fromUtf8(readAll(updateLogPath(folder->path())))
                    .contains(QStringLiteral("升级包不能删除:evil.zip\n原因：")));
    EXPECT_TRUE(host.requests().filter(QStringLiteral("b.zip")).isEmpty());
}

// Every way of ending without an update leaves the login window usable and announces nothing.
enum class NoUpdate {
    OlderOnly,
    NoHostRow,
    HostDown,
    ListTimesOut,
    DownloadsFail,
    MemberOutside,
    NotAZip,
    NameOutside,
    NoBackupFolder,
    VersionUnreadable,
    VersionGarbled,
    VersionMissing
};

class UpdateCheckNoUpdateTest : public UpdateCheckTest, public ::testing::WithParamInterface<NoUpdate> {};

TEST_P(UpdateCheckNoUpdateTest, EndsUsableWithoutTheUpdateMessage) {
    ClosedPort closed;
    bool connectionFailed = false, packageRefused = false;
    switch (GetParam()) {
    case NoUpdate::OlderOnly:
        serveList("3300,old.zip;3309,same.zip");
        break;
    case NoUpdate::NoHostRow:
        exec(dm->AC_CON(), QStringLiteral("delete from UpHostInf"));
        break;
    case NoUpdate::HostDown:
        setHostRow(QStringLiteral("127.0.0.1:%1").arg(closed.port));
        connectionFailed = true;
        break;
    case NoUpdate::ListTimesOut:
        serveList("3310,late.zip");
        host.setDelayMs(3000);
        qx::Settings::setOverride(QStringLiteral("Update"), QStringLiteral("ListTimeoutMs"), QStringLiteral("300"));
        break;
    case NoUpdate::DownloadsFail:
        serveList("3310,missing.zip;3311,gone.zip");
        break;
    case NoUpdate::MemberOutside:
        serveList("3310,evil.zip");
        host.setFile(QStringLiteral("/update/evil.zip"), UpdateHost::makeZip({{"ok.txt", "x"}, {"../escape.txt", "x"}}));
        packageRefused = true;
        break;
    case NoUpdate::NotAZip:
        serveList("3310,junk.zip");
        host.setFile(QStringLiteral("/update/junk.zip"), "this is not an archive");
        packageRefused = true;
        break;
    case NoUpdate::NameOutside:
        serveList("3310,../up.zip");
        host.setFile(QStringLiteral("/up.zip"), goodPackage());
        break;
    case NoUpdate::NoBackupFolder:
        serveList("3310,p.zip");
        host.setFile(QStringLiteral("/update/p.zip"), goodPackage());
        exec(dm->AC_CON(), QStringLiteral("delete from BkupInfo"));
        break;
    case NoUpdate::VersionUnreadable:
    case NoUpdate::VersionGarbled:
    case NoUpdate::VersionMissing:
        // The installed version cannot be read, the file holds none or is not there: no offered
        // version is taken for newer than it.
        serveList("3310,p.zip;0001,q.zip");
        host.setFile(QStringLiteral("/update/p.zip"), goodPackage());
        host.setFile(QStringLiteral("/update/q.zip"), goodPackage());
        if (GetParam() == NoUpdate::VersionGarbled) setInstalled(QStringLiteral(""));
        if (GetParam() == NoUpdate::VersionMissing) {
            ASSERT_TRUE(QFile::remove(folder->file(QStringLiteral("CurrentVersion.ini"))));
        }
        break;
    }
    std::optional<qx::testing::FileFault> unreadable;
    if (GetParam() == NoUpdate::VersionUnreadable)
        unreadable.emplace(qx::FileStep::Read, EACCES, QStringLiteral("CurrentVersion.ini"));
    Observed seen;
    EXPECT_FALSE(runCheck(seen));
    unreadable.reset();
    if (GetParam() == NoUpdate::VersionUnreadable || GetParam() == NoUpdate::VersionGarbled ||
        GetParam() == NoUpdate::VersionMissing) {
        const QString said = QStringLiteral("版本文件【CurrentVersion.ini】不能读取！\n原因：") +
                             (GetParam() == NoUpdate::VersionGarbled   ? QStringLiteral("文件内容已损坏")
                              : GetParam() == NoUpdate::VersionMissing ? QStringLiteral("文件不存在")
                                                                       : QStringLiteral("没有读取权限"));
        EXPECT_TRUE(seen.label.isEmpty()) << seen.label.toStdString();
        EXPECT_FALSE(QDir(download(QString())).exists());
        EXPECT_TRUE(seen.memo.contains(said)) << seen.memo.join('|').toStdString();
        EXPECT_EQ(logTexts(folder->path()), QStringList{QString(said).replace(QLatin1Char('\n'), QLatin1Char(' '))});
        EXPECT_TRUE(host.requests().isEmpty());
    }
    // A silent host is not waited for beyond the time-out: the list it gives late is never used.
    if (GetParam() == NoUpdate::ListTimesOut) {
        EXPECT_TRUE(host.requests().filter(QStringLiteral("late.zip")).isEmpty());
    }
    EXPECT_EQ(seen.withoutUpdate, 1);
    EXPECT_EQ(seen.updateMessages, 0);
    EXPECT_EQ(seen.memo.contains(QStringLiteral("连接失败")), connectionFailed);
    const QStringList log = logTexts(folder->path());
    EXPECT_EQ(log.filter(QStringLiteral("备份成功")).size(), 0);
    EXPECT_EQ(log.filter(QStringLiteral("当前版本")).size(), 0);
    EXPECT_EQ(!log.filter(QStringLiteral("升级包校验失败:")).isEmpty(), packageRefused);
    EXPECT_FALSE(QFile::exists(download(QStringLiteral("tempVer.txt"))));
    // A refused package is not left for the updater; nothing lands outside the download folder.
    EXPECT_FALSE(QFile::exists(download(QStringLiteral("evil.zip"))));
    EXPECT_FALSE(QFile::exists(download(QStringLiteral("junk.zip"))));
    EXPECT_FALSE(QFile::exists(folder->file(QStringLiteral("up.zip"))));
    EXPECT_FALSE(QFile::exists(folder->file(QStringLiteral("escape.txt"))));
    EXPECT_FALSE(QDir(backupTarget()).exists(QStringLiteral("DB")));
    // Nothing was fetched but the list: no older version, no name outside the download folder.
    if (GetParam() == NoUpdate::OlderOnly || GetParam() == NoUpdate::NameOutside) {
        EXPECT_EQ(host.requests(), QStringList{QStringLiteral("/update/ver.txt")});
    }
    if (GetParam() == NoUpdate::OlderOnly) {
        EXPECT_TRUE(log.isEmpty());
    }
}

std::string noUpdateName(const ::testing::TestParamInfo<NoUpdate> &info) {
    static const char *const names[] = {"OlderOnly",     "NoHostRow", "HostDown",       "ListTimesOut",
                                        "DownloadsFail", "MemberOutside", "NotAZip",     "NameOutside",
                                        "NoBackupFolder", "VersionUnreadable", "VersionGarbled", "VersionMissing"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Cases, UpdateCheckNoUpdateTest,
                         ::testing::Values(NoUpdate::OlderOnly, NoUpdate::NoHostRow, NoUpdate::HostDown,
                                           NoUpdate::ListTimesOut, NoUpdate::DownloadsFail, NoUpdate::MemberOutside,
                                           NoUpdate::NotAZip, NoUpdate::NameOutside, NoUpdate::NoBackupFolder,
                                           NoUpdate::VersionUnreadable, NoUpdate::VersionGarbled,
                                           NoUpdate::VersionMissing),
                         noUpdateName);

TEST_F(UpdateCheckTest, PackagesAreCheckedBeforeTheUpdaterSeesThem) {
    UpdateLimits limits;
    limits.maxUnpackedBytes = 1000;
    const QString path = folder->file(QStringLiteral("p.zip"));
    auto check = [&](const QByteArray &zip) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(zip);
        f.close();
        return checkUpdatePackage(path, limits);
    };
    EXPECT_TRUE(check(goodPackage()));
    EXPECT_FALSE(check(UpdateHost::makeZip({{"../x", "a"}})));
    EXPECT_FALSE(check(UpdateHost::makeZip({{"a/../../x", "a"}})));
    EXPECT_FALSE(check(UpdateHost::makeZip({{"/etc/x", "a"}})));
    EXPECT_FALSE(check(UpdateHost::makeZip({{"a\\..\\x", "a"}})));
    EXPECT_FALSE(check(UpdateHost::makeZip({{"C:x", "a"}})));
    EXPECT_FALSE(check(UpdateHost::makeZip({{"big", QByteArray(5000, 'z')}})));  // unpacks past the limit
    // A damaged archive: its member no longer reads back with its checksum.
    QByteArray damaged = UpdateHost::makeZip({{"a.txt", QByteArray(400, 'q')}});
    damaged[40] = char(damaged[40] ^ 0x55);
    EXPECT_FALSE(check(damaged));
    EXPECT_FALSE(check(QByteArray()));

    // A member that is a link, and more members than the limit allows.
    QByteArray link = UpdateHost::makeZip({{"QxClient", "/etc/passwd"}});
    EXPECT_TRUE(check(link));
    const int cd = link.indexOf(QByteArray("PK\x01\x02", 4));   // its central directory entry
    ASSERT_GT(cd, 0);
    link[cd + 5] = 3;                                             // made on Unix
    const quint32 attributes = quint32(0120777) << 16;            // a symbolic link
    for (int i = 0; i < 4; ++i) link[cd + 38 + i] = char((attributes >> (8 * i)) & 0xFF);
    EXPECT_FALSE(check(link));
    limits.maxUnpackedBytes = 100000;
    limits.maxPackageEntries = 3;
    EXPECT_TRUE(check(goodPackage()));   // three members
    EXPECT_FALSE(check(UpdateHost::makeZip({{"QxClient", "new"}, {"cll/", ""}, {"cll/a.cll", "t"}, {"cll/b.cll", "t"}})));
}

// The version updates are weighed against: a missing, unreadable or garbled version file gives
// none, with the file's words and cause; a readable one gives its version and no words, also when
// the same words were filled by an earlier weighing.
TEST(UpdateListTest, TheInstalledVersionIsWeighedWithTheWordsOfItsFileOnlyWhenThereIsNone) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("CurrentVersion.ini"));
    auto holds = [&](const QByteArray &text) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    };
    QString said;
    EXPECT_EQ(versionToWeigh(folder.path(), said), QString());
    EXPECT_EQ(said, QStringLiteral("版本文件【CurrentVersion.ini】不能读取！\n原因：文件不存在"));
    holds("[CurrentVersion]\nvalue=3309\n");
    EXPECT_EQ(versionToWeigh(folder.path(), said), QStringLiteral("3309"));
    EXPECT_EQ(said, QString());
    holds("[CurrentVersion]\nvalue=abcd\n");
    EXPECT_EQ(versionToWeigh(folder.path(), said), QString());
    EXPECT_EQ(said, QStringLiteral("版本文件【CurrentVersion.ini】不能读取！\n原因：文件内容已损坏"));
    holds("[CurrentVersion]\nvalue=3310\n");
    EXPECT_EQ(versionToWeigh(folder.path(), said), QStringLiteral("3310"));
    EXPECT_EQ(said, QString());
}

TEST(UpdateListTest, ListVersionsAndLabels) {
    const auto entries = parseVersionList(QStringLiteral("3309,a.zip;\n3310 , b.zip ;;x"));
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].version, QStringLiteral("3310"));
    EXPECT_EQ(entries[1].zipName, QStringLiteral("b.zip"));
    EXPECT_EQ(entries[2].zipName, QString());
    EXPECT_TRUE(isNewerVersion(QStringLiteral("3310"), QStringLiteral("3309")));
    EXPECT_FALSE(isNewerVersion(QStringLiteral("3309"), QStringLiteral("3309")));
    EXPECT_FALSE(isNewerVersion(QStringLiteral("abc"), QString()));
    // Nothing installed, or no number: nothing is newer than it.
    EXPECT_FALSE(isNewerVersion(QStringLiteral("1"), QString()));
    EXPECT_FALSE(isNewerVersion(QStringLiteral("3310"), QStringLiteral("abcd")));
    // The full build shows every digit after the first, the second build two.
    EXPECT_EQ(versionLabel(QStringLiteral("3310")),
              currentEdition() == Edition::Full ? QStringLiteral("3.310") : QStringLiteral("3.31"));
    EXPECT_EQ(versionLabel(QString()), QString());
}

TEST_F(UpdateCheckTest, CopyOfAFolderLeavesOutLinksAndItsOwnTarget) {
    const QString src = folder->file(QStringLiteral("tree"));
    QDir().mkpath(src + QStringLiteral("/sub"));
    QFile a(src + QStringLiteral("/sub/a.txt"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("A");
    a.close();
    ASSERT_TRUE(QFile::link(QStringLiteral("/etc"), src + QStringLiteral("/etc-link")));
    const QString log = folder->file(QStringLiteral("copy.log"));
    // The target lies inside the source: it is not copied into itself.
    const QString target = src + QStringLiteral("/bak/tree");
    EXPECT_TRUE(DoCopyDir(src, target, QStringLiteral("x_"), log));
    EXPECT_EQ(readAll(target + QStringLiteral("/sub/x_a.txt")), QByteArray("A"));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/etc-link")));
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/bak/tree")));
    EXPECT_TRUE(QString::fromUtf8(readAll(log)).contains(QStringLiteral("复制文件到[") + target + QStringLiteral("/sub/x_a.txt]成功！")));
    EXPECT_FALSE(DoCopyDir(folder->file(QStringLiteral("none")), target, QString(), log));
}

// A copied file is on the disk, under its name, before the copy counts it: one the disk cannot
// hold (its sync refused) or that cannot take its name (the rename refused) is a failed file of
// the copy, no part of it is left, and the file it was to replace stays as it was.
TEST_F(UpdateCheckTest, ACopiedFileTheDiskCannotHoldIsAFailedFile) {
    const QString src = folder->file(QStringLiteral("tree"));
    QDir().mkpath(src);
    QFile a(src + QStringLiteral("/a.txt"));
    ASSERT_TRUE(a.open(QIODevice::WriteOnly));
    a.write("A");
    a.close();
    const QString log = folder->file(QStringLiteral("copy.log"));
    const QString target = folder->file(QStringLiteral("copy"));
    ASSERT_TRUE(QDir().mkpath(target));
    const std::pair<qx::FileStep, const char *> faults[] = {{qx::FileStep::Sync, ".qxpart"}, {qx::FileStep::Rename, "/a.txt"}};
    for (const auto &[step, where] : faults) {
        QFile old(target + QStringLiteral("/a.txt"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        {
            const qx::testing::FileFault refused(step, EIO, QString::fromLatin1(where), -1, 0);
            EXPECT_TRUE(DoCopyDir(src, target, QString(), log));
            EXPECT_EQ(refused.hits(), 1) << where;
        }
        EXPECT_TRUE(QString::fromUtf8(readAll(log)).contains(QStringLiteral("复制文件到[") + target + QStringLiteral("/a.txt]失败！")));
        EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.txt")}) << where;
        EXPECT_EQ(readAll(target + QStringLiteral("/a.txt")), QByteArray("old")) << where;
    }
    // With no fault the copy takes the old file's place.
    EXPECT_TRUE(DoCopyDir(src, target, QString(), log));
    EXPECT_EQ(readAll(target + QStringLiteral("/a.txt")), QByteArray("A"));
}

// The files of an update and the updater's name file are read whole up to their bounds (512 MiB
// for a file copied into the program folder, 1 MiB for the INI file): one byte more is refused as
// too large, before it is read. An update's file copied so is a failed file, its target left as it
// was; the name file gives no updater. (A file of 512 MiB is left out: it would be copied whole.)
// bound held: main/src/shell/UpdateCheck.cpp:copyOneFile
// bound held: main/src/shell/UpdateCheck.cpp:updaterName
TEST_F(UpdateCheckTest, FilesOfAnUpdatePastTheirBoundsAreRefused) {
    const QString src = folder->file(QStringLiteral("tree"));
    const QString target = folder->file(QStringLiteral("copy"));
    ASSERT_TRUE(QDir().mkpath(src) && QDir().mkpath(target));
    const QString log = folder->file(QStringLiteral("copy.log"));
    ASSERT_TRUE(qx::testing::sparseFile(src + QStringLiteral("/big.bin"), 512LL * 1024 * 1024 + 1));
    EXPECT_TRUE(DoCopyDir(src, target, QString(), log));
    EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::TooLarge);
    EXPECT_TRUE(QString::fromUtf8(readAll(log)).contains(QStringLiteral("复制文件到[") + target + QStringLiteral("/big.bin]失败！")));
    EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden).isEmpty());

    const QByteArray named = "[UpdateExeName]\nvalue=bin/QxRenew\n";
    for (const auto &[size, name] : {std::pair{1024 * 1024, "bin/QxRenew"}, std::pair{1024 * 1024 + 1, ""}}) {
        QFile f(folder->file(QStringLiteral("updateExeName.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(qx::testing::paddedTo(named, size)), size);
        f.close();
        EXPECT_EQ(updaterName(folder->path()), QString::fromLatin1(name)) << size;
    }
}

TEST_F(UpdateCheckTest, UpdaterStartsOnlyFromInsideTheProgramFolder) {
    const QString marker = folder->file(QStringLiteral("updater-ran"));
    const QString script = folder->file(QStringLiteral("bin/QxRenew"));
    QDir().mkpath(folder->file(QStringLiteral("bin")));
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\ntouch \"" + marker.toUtf8() + "\"\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    const QString outside = backupRoot->path() + QStringLiteral("/evil");
    QFile::copy(script, outside);
    QFile::setPermissions(outside, QFile::permissions(script));
    ASSERT_TRUE(QFile::link(outside, folder->file(QStringLiteral("link-out"))));

    auto writeName = [&](const QByteArray &name) {
        QFile f(folder->file(QStringLiteral("updateExeName.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[UpdateExeName]\nvalue=" + name + "\n");
    };
    // Missing file: nothing to start.
    EXPECT_FALSE(RunUpdaterAtExit());
    for (const QByteArray &name : {QByteArray("../evil"), QByteArray("/bin/true"), QByteArray("link-out")}) {
        writeName(name);
        EXPECT_FALSE(RunUpdaterAtExit()) << name.constData();
    }
    writeName("bin/QxRenew");
    EXPECT_TRUE(RunUpdaterAtExit());
    waitFor([&] { return QFile::exists(marker); });
    EXPECT_EQ(logTexts(folder->path()),
              (QStringList{QStringLiteral("执行升级程序:发生异常!"), QStringLiteral("执行升级程序:../evil发生异常!"),
                           QStringLiteral("执行升级程序:/bin/true发生异常!"), QStringLiteral("执行升级程序:link-out发生异常!"),
                           QStringLiteral("执行升级程序:bin/QxRenew")}));
}

TEST_F(UpdateCheckTest, LoginWindowBecomesUsableWhenTheHostIsDown) {
    ClosedPort closed;
    setHostRow(QStringLiteral("127.0.0.1:%1").arg(closed.port));
    login->show();
    waitFor([&] { return !login->Panel1->isVisible(); });
    EXPECT_FALSE(terminationRequested());
    EXPECT_EQ(login->Lab_Ver->text(), versionLabel(QStringLiteral("3309")));
    auto *memo = login->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_FALSE(memo->isVisible());
    waitFor([&] { return memo->toPlainText() == QStringLiteral("连接失败"); });
}

// Without a version file the login window offers no update and becomes usable: nothing is asked of
// the host, and the hidden memo says why.
TEST_F(UpdateCheckTest, LoginWindowBecomesUsableWithoutAVersionFile) {
    serveList("3310,p.zip");
    host.setFile(QStringLiteral("/update/p.zip"), goodPackage());
    ASSERT_TRUE(QFile::remove(folder->file(QStringLiteral("CurrentVersion.ini"))));
    login->show();
    waitFor([&] { return !login->Panel1->isVisible(); });
    auto *memo = login->findChild<QPlainTextEdit *>(QStringLiteral("Memo1"));
    ASSERT_NE(memo, nullptr);
    waitFor([&] { return !memo->toPlainText().isEmpty(); });
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("版本文件【CurrentVersion.ini】不能读取！\n原因：文件不存在"));
    EXPECT_FALSE(terminationRequested());
    EXPECT_TRUE(host.requests().isEmpty());
    EXPECT_FALSE(QFile::exists(download(QStringLiteral("p.zip"))));
    EXPECT_FALSE(QDir(backupTarget()).exists());
}

// The installed version is read from a version file that is whole: one of any size up to its bound
// gives its version; one past the bound, one that is no INI file, or one that holds no version of
// four digits (empty, without the key, another number of digits) raises with the cause and the
// file's path, never reads as no version (against which every offered update would be newer).
TEST(InstalledVersion, OnlyAWholeVersionFileWithinItsBoundGivesAVersion) {
    const QByteArray entry = "[CurrentVersion]\r\nvalue=3309\r\n";
    // The entry, then comment lines up to `size` bytes.
    const auto padded = [&](qsizetype size) {
        QByteArray data = entry;
        while (data.size() + 64 <= size) data += "; " + QByteArray(60, 'x') + "\r\n";
        return data + QByteArray(size - data.size(), ';');
    };
    const struct {
        const char *what;
        QByteArray data;
        std::optional<qx::WriteCause> refused;
        bool folderInItsPlace = false;   // a folder of the version file's name, no file
    } cases[] = {
        {"plain", entry, std::nullopt},
        {"at the bound", padded(64 * 1024), std::nullopt},
        {"past the bound", padded(64 * 1024 + 1), qx::WriteCause::TooLarge},
        {"no version file", entry + "not an entry\r\n", qx::WriteCause::Damaged},
        {"blanks around the version", "[CurrentVersion]\r\nvalue = 3309 \r\n", std::nullopt},
        {"empty", "", qx::WriteCause::Damaged},
        {"no such section", "[Version]\r\nvalue=3309\r\n", qx::WriteCause::Damaged},
        {"no such key", "[CurrentVersion]\r\nver=3309\r\n", qx::WriteCause::Damaged},
        {"an empty version", "[CurrentVersion]\r\nvalue=\r\n", qx::WriteCause::Damaged},
        {"three digits", "[CurrentVersion]\r\nvalue=330\r\n", qx::WriteCause::Damaged},
        {"five digits", "[CurrentVersion]\r\nvalue=33090\r\n", qx::WriteCause::Damaged},
        {"a letter for a digit", "[CurrentVersion]\r\nvalue=33O9\r\n", qx::WriteCause::Damaged},
        {"a dotted version", "[CurrentVersion]\r\nvalue=3.309\r\n", qx::WriteCause::Damaged},
        {"a folder in its place", {}, qx::WriteCause::FolderInWay, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        QFile f(folder.filePath(QStringLiteral("CurrentVersion.ini")));
        if (c.folderInItsPlace) {
            ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("CurrentVersion.ini")));
        } else {
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_EQ(f.write(c.data), c.data.size());
            f.close();
        }
        try {
            EXPECT_EQ(qx::main::installedVersion(folder.path()), QStringLiteral("3309"));
            EXPECT_FALSE(c.refused);
        } catch (const qx::ReadError &refusal) {
            ASSERT_TRUE(c.refused) << refusal.text().toStdString();
            EXPECT_EQ(refusal.cause(), *c.refused);
            EXPECT_EQ(refusal.words(), QStringLiteral("版本文件【CurrentVersion.ini】不能读取！"));
            // The refusal names the file, not the folder that holds it.
            EXPECT_EQ(refusal.path(), f.fileName());
        }
    }
}
