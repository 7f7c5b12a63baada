#include "qx/common/DataModules.h"
#include "qx/db/KeyDerivation.h"

#include "qx/common/InvoiceSchema.h"
#include "qx/common/TaxdbSchema.h"
#include "qx/common/TaxpayerId.h"
#include "qx/db/PendingSave.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/ui/Dialogs.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace qx::common {

TDM_DB *DM_DB = nullptr;
TDM_MDB *DM_MDB = nullptr;
QString GsSBRQ;

namespace {
}

void bindAll(db::Query &q, const QVariantMap &params) {
    for (auto it = params.cbegin(); it != params.cend(); ++it) q.bind(it.key(), it.value());
}

QString databaseErrorText(const std::exception &e) { return db::withCause(QStringLiteral("数据库错误！"), e); }

bool sayingFailure(const QString &message, const std::function<void()> &handler, int *approve) {
    try {
        handler();
        return true;
    } catch (const std::exception &e) {
        if (approve) *approve = 0;
        ui::dialogs().warn(db::failureText(e, message));
        return false;
    }
}

QString taxdbPath() { return programPath(QStringLiteral("DB/taxdb.db")); }

QString invoiceDbPath(const QString &fileName) {
    if (!isSafeFileName(fileName)) throw db::Error(QStringLiteral("invalid database file name: %1").arg(fileName));
    return programPath(QStringLiteral("DB/") + fileName);
}

QString invoiceDbFileName(const QString &taxpayerId) {
    if (!isValidTaxpayerId(taxpayerId)) throw db::Error(QStringLiteral("invalid taxpayer id: %1").arg(taxpayerId));
    return QStringLiteral("Tax_Invoice_%1.db").arg(taxpayerId);
}

QString emptyInvoiceDbPath() { return programPath(QStringLiteral("DB/Tax_Invoice.db")); }

QString taxdbKey() { return Settings::secret(QStringLiteral("Database"), QStringLiteral("TaxdbPassword")); }
QString invoiceDbKey() { return Settings::secret(QStringLiteral("Database"), QStringLiteral("InvoicePassword")); }

namespace {
// A taxpayer with a few hundred thousand invoice rows keeps its lists' and exports' pages in memory.
constexpr int kDefaultCacheKiB = 131072;
}  // namespace

// Named by its schema: inside a joint transaction the invoice database is attached to the first
// connection.
void markInvoiceDbMade(db::Connection &conn) {
    conn.execScript(QStringLiteral("PRAGMA %1.application_id=0").arg(conn.schema()));
}

bool invoiceDbUnmade(db::Connection &conn) {
    db::Query mark(conn, QStringLiteral("PRAGMA %1.application_id").arg(conn.schema()));
    return mark.scalar().toLongLong() == kUnmadeInvoiceDbMark;
}

void applyConnectionSettings() {
    db::Connection::setDefaultBusyTimeout(
        Settings::intValue(QStringLiteral("Database"), QStringLiteral("BusyTimeoutMs"), 5000));
    db::Connection::setDefaultCacheKiB(
        Settings::intValue(QStringLiteral("Database"), QStringLiteral("CacheKiB"), kDefaultCacheKiB));
    db::setDefaultKdfIterations(Settings::intValue(QStringLiteral("Database"), QStringLiteral("KdfIterations"), 0));
}

namespace {

void openTaxdb(db::Connection &c) {
    if (c.isOpen()) return;
    try {
        applyConnectionSettings();
        c.open(taxdbPath(), taxdbKey());
        // Saves a kill interrupted after their commit are finished before anything reads their files.
        // An opening refused there (a save that cannot be finished in this folder) leaves the
        // database closed, so that nothing opens it past the refusal.
        QStringList lost, unfinished, withdrawn, unreachable;
        try {
            upgradeTaxDatabase(c);
            db::finishPendingSaves(c, &lost, &unfinished, &withdrawn, &unreachable);
        } catch (...) {
            c.close();
            throw;
        }
        if (!lost.isEmpty())
            ui::dialogs().warn(QStringLiteral("程序上次未正常退出，以下文件没有保存到磁盘上，其数据已保存，请打开后重新保存：\n") +
                                   lost.join(QLatin1Char('\n')),
                               ui::titleSystemInfo());
        // An export whose staged container was lost while another file stands in its place (a copy
        // of the program folder made without its hidden files) is withdrawn (its batch is open
        // again): it is made again.
        if (!withdrawn.isEmpty())
            ui::dialogs().warn(QStringLiteral("程序上次未正常退出，以下位置上的导出文件不是该次导出生成的文件，该次导出已撤销，请重新导出数据：\n") +
                                   withdrawn.join(QLatin1Char('\n')),
                               ui::titleSystemInfo());
        // An export whose folder is not there now (a medium taken out): whether its container landed
        // is settled at an opening that finds the folder again; till then its batch stays marked.
        if (!unreachable.isEmpty())
            ui::dialogs().warn(QStringLiteral("程序上次未正常退出，以下导出文件所在的文件夹现在不存在，无法确认导出文件是否已保存：\n") +
                                   unreachable.join(QLatin1Char('\n')) +
                                   QStringLiteral("\n请恢复该文件夹（例如接上导出时使用的移动磁盘）后重新启动程序。"),
                               ui::titleSystemInfo());
        if (!unfinished.isEmpty())
            ui::dialogs().warn(QStringLiteral("以下文件仍未能保存到位，下次打开时将再次尝试：\n") +
                                   unfinished.join(QLatin1Char('\n')),
                               ui::titleSystemInfo());
        // Told once: a notice the database cannot clear now is told again at the next opening.
        if (!lost.isEmpty() || !withdrawn.isEmpty()) {
            try {
                db::acknowledgeSaveNotices(c);
            } catch (const db::Error &) {
                // caught: a notice not cleared now is told again at the next opening (see above)
            }
        }
    } catch (const std::runtime_error &e) {
        if (dynamic_cast<const db::Error *>(&e)) throw;
        throw db::Error(QString::fromStdString(e.what()));
    }
}
}  // namespace

// ---------------------------------------------------------------- TDM_DB

TDM_DB::TDM_DB() {
    EntKindNames = {QStringLiteral("未设定"), QStringLiteral("一般企业"), QStringLiteral("金融企业"),
                    QStringLiteral("事业单位、社会团体、民办非企业")};
    EntKindCodes = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};
    YesNoNames = {QStringLiteral("是"), QStringLiteral("否")};
    YesNoCodes = {QStringLiteral("1"), QStringLiteral("0")};
    OrgKindNames = {QStringLiteral("一般企业"), QStringLiteral("总机构"), QStringLiteral("分支机构")};
    OrgKindCodes = {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")};
    readVersion();
}

TDM_DB::~TDM_DB() {
    shared_.reset();
    closeAll();
}

void TDM_DB::readVersion() {
    db::Query q(AC_Sys(), QStringLiteral("select CurrVersion from VerInf"));
    if (ADO_Q(q, 1) <= 0)
        DBVersion = QStringLiteral("1011");
    else
        DBVersion = q.text(QStringLiteral("CurrVersion"));
}

db::Connection &TDM_DB::AC_CON() {
    openTaxdb(con_);
    return con_;
}

db::Connection &TDM_DB::AC_Sys() {
    openTaxdb(sys_);
    return sys_;
}

db::Connection &TDM_DB::AC_Sys_Invoice() {
    if (!invoice_.isOpen()) {
        if (invoiceFile_.isEmpty()) throw db::Error(QStringLiteral("no invoice database chosen"));
        try {
            applyConnectionSettings();
            const QString path = invoiceDbPath(invoiceFile_);
            invoice_.open(path, invoiceDbKey());
            try {
                // A copy of the empty database whose making did not commit (a failed import or
                // synchronisation that could not take it away) holds no taxpayer's data. The
                // empty database itself is no copy.
                if (!invoiceMadeNow_ && invoiceFile_ != QFileInfo(emptyInvoiceDbPath()).fileName() &&
                    invoiceDbUnmade(invoice_))
                    throw db::Error::refusal(
                        QStringLiteral("%1 is a copy of the empty invoice database whose making did not finish").arg(path),
                        QStringLiteral("发票数据库%1是一次未完成的导入或同步留下的，不是该纳税人的数据。\n请退出程序，删除该文件后"
                                       "重新导入地税局下发文件或重新同步。")
                            .arg(QDir::toNativeSeparators(path)));
                upgradeInvoiceDatabase(invoice_);
            } catch (...) {
                // An upgrade that failed leaves the older database as it was; the connection
                // closes so that the next opening upgrades it, never works on the older schema.
                invoice_.close();
                throw;
            }
        } catch (const db::Error &) {
            throw;
        } catch (const std::runtime_error &e) {
            throw db::Error(QString::fromStdString(e.what()));
        }
    }
    return invoice_;
}

void TDM_DB::reconnectAC_CON() {
    shared_.reset();
    con_.close();
    openTaxdb(con_);
}

void TDM_DB::AC_Sys_InvoiceBeforeConnect(const QString &fileName, bool madeNow) {
    invoice_.close();
    invoiceMadeNow_ = false;
    if (!isSafeFileName(fileName)) {
        invoiceFile_.clear();
        return;
    }
    invoiceFile_ = fileName;
    invoiceMadeNow_ = madeNow;
}

void TDM_DB::closeMainConnections() {
    shared_.reset();
    con_.close();
    sys_.close();
}

void TDM_DB::closeAll() {
    closeMainConnections();
    invoice_.close();
}

int TDM_DB::ADO_Q(db::Query &q, int mode) {
    if (mode == 1) {
        q.open();
        return q.rowCount() > 0 ? q.rowCount() : 0;
    }
    q.exec();
    return 0;
}

int TDM_DB::ExecSQL(const QString &sql, const QVariantMap &params) {
    try {
        shared_.reset();
        db::Query q(AC_CON(), sql);
        bindAll(q, params);
        return q.exec();
    } catch (const db::Error &e) {
        ui::dialogs().error(databaseErrorText(e));
        return -1;
    }
}

int TDM_DB::ExecSQLList(const std::vector<Statement> &list) {
    try {
        shared_.reset();
        db::Transaction t(AC_CON());
        for (const Statement &s : list) {
            db::Query q(AC_CON(), s.sql);
            bindAll(q, s.params);
            q.exec();
        }
        t.commit();
        return 0;
    } catch (const db::Error &e) {
        ui::dialogs().error(databaseErrorText(e));
        return -1;
    }
}

db::Query *TDM_DB::QuerySQL(const QString &sql, const QVariantMap &params) {
    shared_.reset();
    try {
        shared_ = std::make_unique<db::Query>(AC_CON(), sql);
        bindAll(*shared_, params);
        shared_->open();
        return shared_.get();
    } catch (const db::Error &e) {
        shared_.reset();
        ui::dialogs().error(databaseErrorText(e));
        return nullptr;
    }
}

std::unique_ptr<db::Connection> TDM_DB::openTaxdbForWorker() {
    auto c = std::make_unique<db::Connection>();
    openTaxdb(*c);
    return c;
}

void TDM_DB::LoadCodeLists() {
    db::Connection &c = AC_CON();
    auto pairs = [&c](const QString &sql, QStringList &codes, QStringList &names, const QString &codeCol,
                      const QString &nameCol) {
        codes.clear();
        names.clear();
        db::Query q(c, sql);
        for (q.open(); !q.eof(); q.next()) {
            codes << q.text(codeCol);
            names << q.text(nameCol);
        }
    };
    auto items = [&c](const QString &sql, QString &out) {
        out.clear();
        db::Query q(c, sql);
        for (q.open(); !q.eof(); q.next()) out += q.text(1) + '-' + q.text(0) + '\n';
    };
    pairs(QStringLiteral("select BTK_ID,BTK_NAME from B_TAXKIND"), BTK_IDList, BTK_NAMEList, QStringLiteral("BTK_ID"),
          QStringLiteral("BTK_NAME"));
    pairs(QStringLiteral("select * from B_TAXITEM"), BTI_IDList, BTI_NAMEList, QStringLiteral("BTI_ID"),
          QStringLiteral("BTI_NAME"));
    pairs(QStringLiteral("select BT_CODE,BT_NAME from B_LEVYTYPE"), BT_CODEList, BT_NAMEList, QStringLiteral("BT_CODE"),
          QStringLiteral("BT_NAME"));
    items(QStringLiteral("select BC_DM,BC_NAME from M_COUNTRY ORDER BY BC_DM"), CountryItems);
    items(QStringLiteral("select BC_DM,BC_NAME from M_CURRTYPE ORDER BY BC_DM"), CurrTypeItems);
    items(QStringLiteral("select MS_DM,MS_NAME from M_SBSDLX ORDER BY MS_DM"), SBSDLXItems);
    items(QStringLiteral("select MP_DM,MP_NAME from M_PRICEKIND ORDER BY MP_DM"), PriceKindItems);
    items(QStringLiteral("select MS_DM,MS_NAME from M_STOCKKIND ORDER BY MS_DM"), StockKindItems);
}

QString TDM_DB::nameOf(const QStringList &codes, const QStringList &names, const QString &code) {
    const int i = codes.indexOf(code);
    return i >= 0 && i < names.size() ? names[i] : QString();
}

// ---------------------------------------------------------------- TDM_MDB

db::Connection &TDM_MDB::AC_Sys() {
    openTaxdb(sys_);
    return sys_;
}

bool TDM_MDB::CC(const QString &sql, const QVariantMap &params) {
    db::Query q(AC_Sys(), sql);
    bindAll(q, params);
    return ADO_Q(q, 1) > 0;
}

}  // namespace qx::common
