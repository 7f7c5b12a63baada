#pragma once
// A fresh program folder for one test: a private temporary copy of the built program folder's
// settings, databases and templates, pinned as the process's program folder while it lives.
#include <QString>
#include <QTemporaryDir>

namespace qx::testing {

// The runnable program folder the build laid out (databases, settings, templates).
QString distDir();

class TempProgramFolder {
public:
    // Copies the test QxClient.ini and DB/ (the program's, with databases keyed by the few key
    // derivation rounds the settings name, which connections then use while the folder lives) and,
    // when `withTemplates`, cll/ from the built program folder.
    explicit TempProgramFolder(bool withTemplates = false);
    ~TempProgramFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString &relative) const { return dir_.path() + '/' + relative; }
    // Main database and empty invoice database paths and keys.
    QString taxdbPath() const { return file(QStringLiteral("DB/taxdb.db")); }
    static QString taxdbKey();
    static QString invoiceKey();

private:
    QTemporaryDir dir_;
    int previousKdfIterations_ = 0;
};

// Copies a folder tree; answers false on the first failure.
[[nodiscard]] bool copyTree(const QString &from, const QString &to);

}  // namespace qx::testing
