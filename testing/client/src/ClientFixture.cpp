/*
 * Sets up and tears down the client's test environment and runs statements for the suites. SetUp
 * builds the program folder first, then copies the taxpayer's invoice database, then creates the
 * data modules and installs them as the globals. TearDown undoes this in reverse: the clock and
 * settings overrides are cleared and each global is nulled before the module it points at is
 * destroyed. The statement helpers bind named parameters through bindAll or positional ":V<n>"
 * names.
 */
#include "qx/testing/ClientFixture.h"
#include "qx/Settings.h"
#include "qx/common/InvoiceCommon.h"

#include <QFile>

namespace qx::testing {

ClientFixture::ClientFixture(ClientSetup setup)
    : ProgramFolderFixture(setup.folder), setup_(std::move(setup)) {}

void ClientFixture::SetUp() {
    ProgramFolderFixture::SetUp();
    // The copy is made before the data module exists so that PointInvoiceDb below finds the file;
    // a failed ASSERT returns from SetUp and skips the remaining steps.
    if (!setup_.invoiceTaxpayer.isEmpty()) {
        ASSERT_FALSE(copyEmptyInvoiceDb(setup_.invoiceTaxpayer).isEmpty());
    }
    if (setup_.dataModule) {
        dm = std::make_unique<qx::common::TDM_DB>();
        // The global points at the fixture's own module, so TearDown must null it before dm is
        // reset.
        qx::common::DM_DB = dm.get();
        if (setup_.codeLists) dm->LoadCodeLists();
        if (!setup_.invoiceTaxpayer.isEmpty()) {
            ASSERT_TRUE(qx::common::TInvoiceCommonClass::PointInvoiceDb(setup_.invoiceTaxpayer));
        }
    }
    if (setup_.invoiceModule) {
        mdb = std::make_unique<qx::common::TDM_MDB>();
        qx::common::DM_MDB = mdb.get();
    }
    if (setup_.now.isValid()) setNow(setup_.now);
}

void ClientFixture::TearDown() {
    // The clock's lambda captures this fixture, so it is cleared before the fixture can go away.
    qx::common::TInvoiceCommonClass::clock = nullptr;
    qx::Settings::clearOverrides();
    qx::common::DM_MDB = nullptr;
    mdb.reset();
    qx::common::DM_DB = nullptr;
    dm.reset();
    ProgramFolderFixture::TearDown();
}

void ClientFixture::setNow(const QDateTime &t) {
    now = t;
    // The lambda reads the member at each call, so a later setNow or assignment to `now` moves the
    // clock at once.
    qx::common::TInvoiceCommonClass::clock = [this] { return now; };
}

QString ClientFixture::copyEmptyInvoiceDb(const QString &taxpayer) {
    const QString path = qx::common::invoiceDbPath(qx::common::invoiceDbFileName(taxpayer));
    // An empty path on failure, which SetUp asserts against.
    return copyMadeInvoiceDb(qx::common::emptyInvoiceDbPath(), path) ? path : QString();
}

bool ClientFixture::copyMadeInvoiceDb(const QString &source, const QString &target) {
    // QFile::copy does not overwrite, so an existing target makes this fail.
    if (!QFile::copy(source, target)) return false;
    qx::common::applyConnectionSettings();
    qx::db::Connection made;
    made.open(target, qx::common::invoiceDbKey());
    qx::common::markInvoiceDbMade(made);
    // True only when the mark set above now reads as made.
    return !qx::common::invoiceDbUnmade(made);
}

ReturnTaxpayer incomeTaxEnterprise() {
    return {QStringLiteral("Z0000001"), QStringLiteral("泽尔巴测试商贸有限公司"), QStringLiteral("330100000000001"),
            QStringLiteral("200905001"), QStringLiteral("2009-05")};
}

void ReturnFixture::TearDown() {
    // A QPointer is null once its form was deleted elsewhere, so no form is deleted twice.
    for (const QPointer<QWidget> &f : forms)
        if (f) delete f.data();
    forms.clear();
    trans.reset();
    ClientFixture::TearDown();
}

void ReturnFixture::openReturnTaxpayer(const ReturnTaxpayer &t) {
    trans = std::make_unique<qx::common::TTrans>();
    trans->SetQYBH(t.id);
    trans->SetQYMC(t.name);
    if (!t.registration.isEmpty()) trans->SetSWDJZH(t.registration);
    trans->SetUserID(QStringLiteral("admin"));
    exec(QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,DH_DATE) values (:ID,:B,'0',:M)"),
         {{QStringLiteral("ID"), t.id}, {QStringLiteral("B"), t.batch}, {QStringLiteral("M"), t.month}});
}

void ClientFixture::exec(qx::db::Connection &c, const QString &sql, const QVariantMap &params) {
    qx::db::Query q(c, sql);
    qx::common::bindAll(q, params);
    q.exec();
}

void ClientFixture::insert(qx::db::Connection &c, const QString &table, const QStringList &columns,
                           const QList<QVariantList> &rows) {
    QStringList names;
    // For columns {A,B} the statement is "insert into T (A,B) values (:V0,:V1)", and each value is
    // bound under "V0", "V1" with the colon cut off.
    for (int i = 0; i < columns.size(); ++i) names << QStringLiteral(":V%1").arg(i);
    qx::db::Query q(c, QStringLiteral("insert into %1 (%2) values (%3)")
                           .arg(table, columns.join(QLatin1Char(',')), names.join(QLatin1Char(','))));
    for (const QVariantList &row : rows) {
        EXPECT_EQ(row.size(), columns.size()) << table.toStdString();
        // A short row binds an invalid QVariant for each missing value after the EXPECT above
        // records the mismatch.
        for (int i = 0; i < columns.size(); ++i) q.bind(names[i].mid(1), row.value(i));
        q.exec();
    }
}

QVariant ClientFixture::scalar(qx::db::Connection &c, const QString &sql, const QVariantMap &params) {
    qx::db::Query q(c, sql);
    qx::common::bindAll(q, params);
    return q.scalar();
}

qint64 ClientFixture::count(qx::db::Connection &c, const QString &table) {
    // The table name is joined into the text, not bound.
    return scalar(c, QStringLiteral("select count(*) from ") + table).toLongLong();
}

QStringList ClientFixture::rowsOf(qx::db::Connection &c, const QStringList &tables, const QString &orderBy) {
    QStringList out;
    for (const QString &table : tables) {
        qx::db::Query q(c, QStringLiteral("select * from %1 order by %2").arg(table, orderBy));
        for (q.open(); !q.eof(); q.next()) {
            // Each line starts with the table's name, e.g. "T|1|x" for a row (1, "x") of T.
            QStringList row{table};
            for (int col = 0; col < q.columnCount(); ++col) row << q.value(col).toString();
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

}  // namespace qx::testing
