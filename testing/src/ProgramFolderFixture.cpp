/*
 * Gives each test a throwaway program folder. TempProgramFolder copies the test settings, the test
 * databases and, if asked and present, the built templates into a fresh temporary folder, then
 * points the program and its settings at it and sets the default key derivation rounds from those
 * settings. Its destructor restores the rounds, clears the program folder and reloads the
 * settings. ProgramFolderFixture makes one such folder in SetUp, optionally adds certificates and
 * a version file, and drops it in TearDown.
 */
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/ProgramFolderFixture.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/db/KeyDerivation.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace qx::testing {

// A set, non-empty QX_DIST_DIR wins over the build-time default.
QString distDir() {
    const QByteArray env = qgetenv("QX_DIST_DIR");
    return env.isEmpty() ? QStringLiteral(QX_DIST_DIR_DEFAULT) : QString::fromLocal8Bit(env);
}

// Stops at the first folder that cannot be made or file that cannot be copied, leaving what was
// already copied; hidden entries are skipped because the filter lacks QDir::Hidden.
bool copyTree(const QString &from, const QString &to) {
    QDir().mkpath(to);
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString src = it.next();
        const QString rel = QDir(from).relativeFilePath(src);
        const QString dst = to + '/' + rel;
        if (QFileInfo(src).isDir()) {
            if (!QDir().mkpath(dst)) return false;
        } else {
            QDir().mkpath(QFileInfo(dst).absolutePath());
            // QFile::copy does not overwrite, so an existing target is removed first.
            QFile::remove(dst);
            if (!QFile::copy(src, dst)) return false;
            // The copy keeps the source's permissions; owner write lets a test change or remove
            // files copied from read-only sources.
            QFile::setPermissions(dst, QFile::permissions(dst) | QFileDevice::WriteOwner);
        }
    }
    return true;
}

TempProgramFolder::TempProgramFolder(bool withTemplates) {
    if (!dir_.isValid()) throw std::runtime_error("cannot make a temporary folder");
    const QString dist = distDir();
    // The settings and databases are the test ones: the program's, with databases keyed by the few
    // key derivation rounds the settings name.
    const QString test = QStringLiteral(QX_TEST_PROGRAM_DIR);
    if (!QFile::copy(test + QStringLiteral("/QxClient.ini"), file(QStringLiteral("QxClient.ini"))))
        throw std::runtime_error("the build laid out no test QxClient.ini; build first");
    if (!copyTree(test + QStringLiteral("/DB"), file(QStringLiteral("DB"))))
        throw std::runtime_error("cannot copy the test databases");
    if (withTemplates && QFileInfo(dist + QStringLiteral("/cll")).isDir())
        if (!copyTree(dist + QStringLiteral("/cll"), file(QStringLiteral("cll")))) throw std::runtime_error("cannot copy the templates");
    // The files must be in place before this and the reload, so the reload reads the copied
    // QxClient.ini.
    qx::setProgramFolder(dir_.path());
    qx::Settings::reload();
    // Connections a test opens itself, before the data modules, key the same way.
    previousKdfIterations_ = qx::db::defaultKdfIterations();
    qx::db::setDefaultKdfIterations(
        qx::Settings::intValue(QStringLiteral("Database"), QStringLiteral("KdfIterations"), 0));
}

TempProgramFolder::~TempProgramFolder() {
    qx::db::setDefaultKdfIterations(previousKdfIterations_);
    qx::setProgramFolder(QString());
    qx::Settings::reload();
    qx::Settings::clearOverrides();
}

QString TempProgramFolder::taxdbKey() { return qx::Settings::secret(QStringLiteral("Database"), QStringLiteral("TaxdbPassword")); }
QString TempProgramFolder::invoiceKey() { return qx::Settings::secret(QStringLiteral("Database"), QStringLiteral("InvoicePassword")); }

void ProgramFolderFixture::SetUp() {
    // The folder comes first: certificates and the version file are written into it.
    folder = std::make_unique<TempProgramFolder>(folderSetup_.templates);
    if (folderSetup_.certificates) qx::certgen::installDevCertificates(folder->path());
    if (!folderSetup_.version.isEmpty()) writeVersion(folderSetup_.version);
}

void ProgramFolderFixture::TearDown() { folder.reset(); }

void ProgramFolderFixture::writeVersion(const QString &v) {
    QFile f(folder->file(QStringLiteral("CurrentVersion.ini")));
    // A failed open ends only this function, and the test records the failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("[CurrentVersion]\nvalue=" + v.toUtf8() + "\n");
}

QString ProgramFolderFixture::programVersion() {
    QFile f(QStringLiteral(QX_SOURCE_DIR "/VERSION"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromLatin1(f.readAll()).trimmed();
}

void ProgramFolderFixture::installBuiltVersion() {
    const QString built = distDir() + QStringLiteral("/CurrentVersion.ini");
    ASSERT_TRUE(QFileInfo::exists(built)) << "the built program folder has no CurrentVersion.ini";
    // Removed first because QFile::copy will not overwrite the file.
    QFile::remove(folder->file(QStringLiteral("CurrentVersion.ini")));
    ASSERT_TRUE(QFile::copy(built, folder->file(QStringLiteral("CurrentVersion.ini"))));
}

const qx::certgen::Bureau &ProgramFolderFixture::bureau() {
    // Built on the first call and shared by every later test in the process.
    static const qx::certgen::Bureau b(qx::certgen::devIdentity());
    return b;
}

}  // namespace qx::testing
