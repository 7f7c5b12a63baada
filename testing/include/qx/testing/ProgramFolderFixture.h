#pragma once
// The base of every test fixture that needs a program folder: a fresh copy of the built program
// folder made for each test, the scripted dialogs installed for the test's life, and on request
// the templates, the bureau's development certificates and a program version. Suites above the
// platform take the data modules and the clock as well, from qx::testing::ClientFixture.
#include "qx/certgen/CertGen.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/ui/Dialogs.h"

#include <QString>
#include <gtest/gtest.h>
#include <memory>

namespace qx::testing {

// What the program folder of a test holds besides the settings and the fresh databases.
struct FolderSetup {
    bool templates = false;     // cll/ of the built program folder
    bool certificates = false;  // the bureau's development certificates (client.cer, server.pfx)
    QString version;            // non-empty: CurrentVersion.ini names this program version

    FolderSetup &withTemplates() { templates = true; return *this; }
    FolderSetup &withCertificates() { certificates = true; return *this; }
    FolderSetup &withVersion(const QString &v) { version = v; return *this; }
};

class ProgramFolderFixture : public ::testing::Test {
protected:
    explicit ProgramFolderFixture(FolderSetup setup = {}) : folderSetup_(std::move(setup)) {}
    void SetUp() override;
    void TearDown() override;

    // CurrentVersion.ini of the program folder names version `v`.
    void writeVersion(const QString &v);
    // The program's version as the sources keep it (VERSION at their root), trimmed.
    static QString programVersion();
    // The CurrentVersion.ini the build wrote into the built program folder, put into the test's
    // program folder as an installation has it.
    void installBuiltVersion();
    // The development bureau (its key and certificate), made once per process.
    static const qx::certgen::Bureau &bureau();

    qx::ui::ScriptedDialogs dialogs;
    std::unique_ptr<TempProgramFolder> folder;

private:
    FolderSetup folderSetup_;
};

}  // namespace qx::testing
