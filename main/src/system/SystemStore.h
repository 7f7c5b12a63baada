#pragma once
// What the system settings read and write of the databases apart from the settings templates:
// the taxpayer's row (tax database), the backup folders and the program's version (system
// database). Every call raises db::Error when the database fails; the form decides what the
// operator then sees.
#include "qx/db/Db.h"

#include <QString>
#include <optional>

namespace qx::main {

class SystemStore {
public:
    explicit SystemStore(db::Connection &conn) : conn_(conn) {}

    // The taxpayer's row; the rows are read, the cursor stands on the first.
    db::Query taxpayer(const QString &id);
    [[nodiscard]] bool taxpayerStored(const QString &id);
    // The backup folder kept in `column` (BackupPath or DataBackupPath), none when no row is stored.
    [[nodiscard]] std::optional<QString> backupFolder(const QString &column);
    // Keeps a backup folder in `column` (BackupPath or DataBackupPath): the row is updated when
    // `rowExists`, added otherwise.
    void setBackupFolder(const QString &column, const QString &folder, bool rowExists);
    // The version the program's data carry, none when no version row is stored.
    [[nodiscard]] std::optional<QString> currentVersion();
    // Records the version; a database without a version row gets one.
    void setCurrentVersion(const QString &version);
    // Runs one statement an update package carries, as it stands.
    void runPackageStatement(const QString &statement);

private:
    db::Connection &conn_;
};

}  // namespace qx::main
