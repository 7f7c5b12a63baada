#pragma once
// The two data modules that hold every database connection of the client for the life of the
// process, and the shared code lists filled at login.
#include "qx/db/Db.h"

#include <QString>
#include <functional>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace qx::common {

// A statement with its bound values, for the statement helpers.
struct Statement {
    QString sql;
    QVariantMap params;  // parameter name (without ':') -> value
};

// Binds every entry of `params` to `q`.
void bindAll(db::Query &q, const QVariantMap &params);
// A LIKE pattern that finds `text` anywhere, its pattern characters escaped with a backslash
// (the statement says "like :P escape '\'").
QString likeContains(const QString &text);
// What the statement helpers show for a database error: "数据库错误！" and, where one is known, the
// cause in the operator's words on its own line; never the statement or the database's message.
QString databaseErrorText(const std::exception &e);
// Runs a handler of a form so that no failure leaves it: a failure it raises (a look-up or a
// write the database refused) is said as `message` with its cause (db::failureText), ends that
// handler only, and a leaving check it ends refuses the move (`approve` := 0). True when the
// handler ran to its end.
bool sayingFailure(const QString &message, const std::function<void()> &handler, int *approve = nullptr);

// Paths and keys of the databases in the program folder.
QString taxdbPath();                                  // DB/taxdb.db
QString invoiceDbPath(const QString &fileName);       // DB/<fileName>
QString invoiceDbFileName(const QString &taxpayerId); // Tax_Invoice_<id>.db
QString emptyInvoiceDbPath();                         // DB/Tax_Invoice.db
QString taxdbKey();
QString invoiceDbKey();
// The empty invoice database carries this mark in its header (the application id), and a copy
// made from it keeps it until the run that made the copy commits its data, clearing the mark in
// that transaction (markInvoiceDbMade). A copy a failed run could not take away is therefore never
// taken for a taxpayer's database: AC_Sys_Invoice refuses it and says what to do.
constexpr qint64 kUnmadeInvoiceDbMark = 1364217163;
// Clears the mark in the caller's transaction: the copy is the taxpayer's once that commits.
void markInvoiceDbMade(db::Connection &conn);
// Whether the open database carries the mark.
bool invoiceDbUnmade(db::Connection &conn);
// Applies QxClient.ini's database settings (busy time-out, page cache, key derivation) to every
// connection opened afterwards; the data modules do so before they open a database.
void applyConnectionSettings();

class TDM_DB {
public:
    // Makes the code lists and reads the database version (opens AC_Sys on taxdb).
    TDM_DB();
    ~TDM_DB();

    // Connections open on first use. AC_CON: the declaration side's working connection on taxdb;
    // AC_Sys: the login window's queries and the version read; AC_Sys_Invoice: the invoice
    // database of the taxpayer chosen at login (raises db::Error when it was never pointed).
    db::Connection &AC_CON();
    db::Connection &AC_Sys();
    db::Connection &AC_Sys_Invoice();

    // Closes AC_CON and opens it again on taxdb (the login's first step).
    void reconnectAC_CON();
    // Points AC_Sys_Invoice at DB/<fileName>; it opens on the next use. `fileName` must be a
    // plain file name. A database that carries the mark of a copy not yet made a taxpayer's is
    // refused at the opening, unless `madeNow`: the run that just made it is filling it.
    void AC_Sys_InvoiceBeforeConnect(const QString &fileName, bool madeNow = false);
    bool invoicePointed() const { return !invoiceFile_.isEmpty(); }
    QString invoiceFileName() const { return invoiceFile_; }

    void closeAC_CON() { con_.close(); }
    void closeAC_Sys() { sys_.close(); }
    void closeAC_Sys_Invoice() { invoice_.close(); }
    // AC_CON, AC_Sys and AC_qysds (which nothing opens here).
    void closeMainConnections();
    void closeAll();

    // Replaces the statement of `q` and runs it: mode 1 opens it and answers the row count (0 when
    // none), any other mode executes it and answers 0. Database errors reach the caller.
    static int ADO_Q(db::Query &q, int mode);

    // Statement helpers on AC_CON. On a database error they show "数据库错误：" with the database's
    // message; ExecSQL answers the rows changed or -1; ExecSQLList runs all in one transaction and
    // answers 0, or -1 after a rollback; QuerySQL answers the shared query, or nullptr on an error.
    int ExecSQL(const QString &sql, const QVariantMap &params = {});
    int ExecSQLList(const std::vector<Statement> &list);
    db::Query *QuerySQL(const QString &sql, const QVariantMap &params = {});

    // A connection of its own on taxdb for a worker thread (never shares the UI thread's).
    static std::unique_ptr<db::Connection> openTaxdbForWorker();

    // Fills the code lists and drop-down item texts from taxdb (the login does this).
    void LoadCodeLists();
    // The name at the position of `code` in `codes`, or "" (lookups of tax kinds and report types).
    static QString nameOf(const QStringList &codes, const QStringList &names, const QString &code);

    // Fixed lists, names and codes pairwise.
    QStringList EntKindNames, YesNoNames, OrgKindNames, EntKindCodes, YesNoCodes, OrgKindCodes;
    QString DBVersion;
    // "name-code\n" lines for drop-down cells.
    QString CountryItems, CurrTypeItems, PriceKindItems, StockKindItems, SBSDLXItems;
    // Code lists, pairwise.
    QStringList BTK_IDList, BTK_NAMEList, BTI_IDList, BTI_NAMEList, BT_CODEList, BT_NAMEList;

private:
    void readVersion();
    db::Connection con_, sys_, invoice_;
    QString invoiceFile_;
    bool invoiceMadeNow_ = false;  // the pointed invoice database is a copy this run is making
    std::unique_ptr<db::Query> shared_;  // the shared query of QuerySQL
};

class TDM_MDB {
public:
    TDM_MDB() = default;
    db::Connection &AC_Sys();
    static int ADO_Q(db::Query &q, int mode) { return TDM_DB::ADO_Q(q, mode); }
    // True when the query yields at least one row.
    [[nodiscard]] bool CC(const QString &sql, const QVariantMap &params = {});
    void closeAll() { sys_.close(); }

private:
    db::Connection sys_;
};

// The global instances; the program start-up makes DM_DB first and DM_MDB last.
extern TDM_DB *DM_DB;
extern TDM_MDB *DM_MDB;

// The declaration month of the open batch: the year followed by the month without a leading zero.
extern QString GsSBRQ;

}  // namespace qx::common
