#pragma once
// The set-up the client's test suites share: a fresh program folder, the data modules opened on
// its fresh databases and installed as the global instances, the scripted dialogs, and the
// invoice services' clock fixed. A suite's fixture names the pieces it wants in a ClientSetup and
// keeps only what is its own (its rows, its forms).
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/testing/ProgramFolderFixture.h"
#include "qx/testing/Support.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <memory>

namespace qx::testing {

// The databases of the data module.
enum class Database { Main, Invoice };

// The pieces a suite wants, named in a chain: ClientSetup().withTemplates().withCodeLists().
struct ClientSetup {
    FolderSetup folder;          // templates, certificates, program version
    bool dataModule = true;      // a TDM_DB over the folder's databases, installed as DM_DB
    bool codeLists = false;      // ... with its code lists loaded
    bool invoiceModule = false;  // a TDM_MDB installed as DM_MDB
    QString invoiceTaxpayer;     // non-empty: this taxpayer's invoice database, a copy of the empty
                                 // one, with DM_DB pointed at it
    QDateTime now;               // valid: the invoice services' clock reads `now`, set to this
    Database statements = Database::Main;  // where exec, scalar and count without a connection run

    ClientSetup &withTemplates() { folder.withTemplates(); return *this; }
    ClientSetup &withCertificates() { folder.withCertificates(); return *this; }
    ClientSetup &withVersion(const QString &v) { folder.withVersion(v); return *this; }
    ClientSetup &withoutDataModule() { dataModule = false; return *this; }
    ClientSetup &withCodeLists() { codeLists = true; return *this; }
    ClientSetup &withInvoiceModule() { invoiceModule = true; return *this; }
    ClientSetup &withInvoiceDb(const QString &taxpayer) { invoiceTaxpayer = taxpayer; return *this; }
    ClientSetup &at(const QDateTime &t) { now = t; return *this; }
    ClientSetup &statementsOn(Database db) { statements = db; return *this; }
};

class ClientFixture : public ProgramFolderFixture {
protected:
    explicit ClientFixture(ClientSetup setup = {});
    void SetUp() override;
    void TearDown() override;

    // The invoice services' clock reads `now` from here on (the system clock again after the test).
    void setNow(const QDateTime &t);
    // A copy of the empty invoice database for the taxpayer, at its place in DB/, made a taxpayer's
    // database as a finished import makes it (the mark of a copy not yet made cleared); answers
    // its path.
    static QString copyEmptyInvoiceDb(const QString &taxpayer);
    // Copies the invoice database `source` to `target` and clears the copy's mark as copyEmptyInvoiceDb
    // does; answers whether both were done.
    [[nodiscard]] static bool copyMadeInvoiceDb(const QString &source, const QString &target);

    // The main database and the invoice database of the data module.
    qx::db::Connection &con() { return dm->AC_CON(); }
    qx::db::Connection &inv() { return dm->AC_Sys_Invoice(); }
    // A statement, a first value and a row count on a connection, with named parameters.
    static void exec(qx::db::Connection &c, const QString &sql, const QVariantMap &params = {});
    static QVariant scalar(qx::db::Connection &c, const QString &sql, const QVariantMap &params = {});
    static qint64 count(qx::db::Connection &c, const QString &table);
    // Every row of `tables`, in that order, each row ordered by `orderBy`: one line a row, the
    // table's name and its values joined by "|" (what an operation left in them).
    static QStringList rowsOf(qx::db::Connection &c, const QStringList &tables, const QString &orderBy);
    // Inserts rows into `table`: `columns` names the columns, each row gives their values in that
    // order, and every value is bound.
    static void insert(qx::db::Connection &c, const QString &table, const QStringList &columns,
                       const QList<QVariantList> &rows);
    // The same on the suite's database (ClientSetup::statements).
    void exec(const QString &sql, const QVariantMap &params = {}) { exec(statementDb(), sql, params); }
    void insert(const QString &table, const QStringList &columns, const QList<QVariantList> &rows) {
        insert(statementDb(), table, columns, rows);
    }
    QVariant scalar(const QString &sql, const QVariantMap &params = {}) { return scalar(statementDb(), sql, params); }
    qint64 count(const QString &table) { return count(statementDb(), table); }

    std::unique_ptr<qx::common::TDM_DB> dm;
    std::unique_ptr<qx::common::TDM_MDB> mdb;
    QDateTime now;

private:
    qx::db::Connection &statementDb() { return setup_.statements == Database::Invoice ? inv() : con(); }
    ClientSetup setup_;
};

// The taxpayer a return suite works for and its open reporting batch.
struct ReturnTaxpayer {
    QString id, name;
    QString registration;  // the tax registration number; empty: left unset
    QString batch;         // the open batch (D_RTPBATCH) ...
    QString month;         // ... of this month, "yyyy-MM"
};

// The enterprise of the income-tax return suites: "Z0000001" with its open batch of May 2009.
ReturnTaxpayer incomeTaxEnterprise();

// The fixture of a return suite: the program folder with the templates and code lists, the
// taxpayer context the suite opens, and the forms its tests open (deleted after each test).
class ReturnFixture : public ClientFixture {
protected:
    ReturnFixture() : ClientFixture(ClientSetup().withTemplates().withCodeLists()) {}
    void TearDown() override;

    // Opens the taxpayer context into `trans`: the taxpayer's id, name and registration number and
    // the operator "admin"; its open batch is written to the main database.
    void openReturnTaxpayer(const ReturnTaxpayer &t);

    std::unique_ptr<qx::common::TTrans> trans;
    QList<QPointer<QWidget>> forms;
};

}  // namespace qx::testing
