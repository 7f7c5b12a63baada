/*
 * Gives the package tests a client set up with certificates, program version 3309 and a clock
 * fixed at 2012-05-10 10:00, with both import pauses set to zero. Packages are built from a
 * description and signed by the fixture's bureau into a temporary folder; import() then runs them
 * through a new TInvoice_DataInit_Con each time. errors() and rowState() therefore describe only
 * the latest import. dumpDatabase() takes the snapshots that tests compare before and after a
 * refused import to show nothing changed.
 */
#pragma once
// A fresh program folder with development certificates, the program version 3309, the data
// module, scripted dialogs, a fixed clock and no pauses: the place bureau packages are made and
// imported in the package tests.
#include "qx/Settings.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceDataInit.h"
#include "qx/common/Trans.h"
#include "qx/testing/ClientFixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace pkgtest {

using qx::bureau::Attrs;
using qx::bureau::PackageDescription;
using Outcome = qx::common::TInvoice_DataInit_Con::Outcome;

// invoiceDbPath() spells this number out in the file name, so the two must change together.
inline const QString kTaxpayer = QStringLiteral("A1000001");
// The first package's batch time; nextPackage() keeps it under SCJSRQ and puts kBatch2 under
// BCJSRQ.
inline const QDateTime kBatch1(QDate(2012, 5, 1), QTime(8, 0, 0));
inline const QDateTime kBatch2(QDate(2012, 6, 1), QTime(8, 0, 0));

// Every row of every table of a database, in a stable order: what "unchanged" is compared on.
inline QStringList dumpDatabase(qx::db::Connection &c) {
    QStringList out;
    // Tables are listed by name, so the dump's order does not depend on the order the tables were
    // created in.
    qx::db::Query tables(c, QStringLiteral("select name from sqlite_master where type='table' order by name"));
    tables.open();
    for (; !tables.eof(); tables.next()) {
        const QString t = tables.text(QStringLiteral("name"));
        // The name is quoted so that a table named like a keyword still makes a valid statement.
        qx::db::Query rows(c, QStringLiteral("select * from \"%1\"").arg(t));
        rows.open();
        QStringList lines;
        for (; !rows.eof(); rows.next()) {
            QStringList cells;
            for (int i = 0; i < rows.columnCount(); ++i)
                cells << (rows.value(i).isNull() ? QStringLiteral("<null>") : rows.value(i).toString());
            lines << t + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
        // A plain select has no fixed row order, so each table's lines are sorted; tables stay
        // grouped in name order.
        lines.sort();
        out << lines;
    }
    return out;
}

// The first package of the sample taxpayer A1000001 and the next batch after it.
inline PackageDescription firstPackage() {
    // The version must equal the fixture's withVersion("3309"), or the import refuses the package
    // as being for another client version.
    return qx::bureau::sampleDescription(kTaxpayer, QStringLiteral("3309"), kBatch1);
}
inline PackageDescription nextPackage() {
    PackageDescription d = firstPackage();
    // Batch "2" is only accepted once the client is locked and the clock is past kBatch2.
    d.batch = QStringLiteral("2");
    d.lock = Attrs{{QStringLiteral("BCJSRQ"), qx::bureau::lockStamp(kBatch2)},
                   {QStringLiteral("SCJSRQ"), qx::bureau::lockStamp(kBatch1)},
                   {QStringLiteral("SDRQ"), QStringLiteral("2012-07-01")},
                   {QStringLiteral("JSZT"), QStringLiteral("2")}};
    // Replaces the first package's ranges with one range, 101 to 200 (count 100); after the first
    // package's range 1 to 100, the stock reads 00000001 to 00000200, count 200.
    d.sellList->rows = {{{QStringLiteral("CZLX"), QStringLiteral("0")},
                         {QStringLiteral("FPQSHM"), QStringLiteral("101")},
                         {QStringLiteral("FPJSHM"), QStringLiteral("200")},
                         {QStringLiteral("FPDM"), QStringLiteral("133010920001")},
                         {QStringLiteral("FPBH"), QStringLiteral("P1001")},
                         {QStringLiteral("LGFPRQ"), QStringLiteral("2012-06-01")},
                         {QStringLiteral("SL"), QStringLiteral("100")},
                         {QStringLiteral("FPKFDM"), QStringLiteral("01")}}};
    return d;
}

// Records the progress calls.
struct RecordingProgress : qx::common::TImportProgress {
    // Follows the calls, so tests can check both the counts and that the display ends hidden.
    qx::common::TCrossState state;
    int starts = 0, steps = 0, ends = 0;
    void StartCross(int total) override {
        ++starts;
        state.start(total);
    }
    void StepCross(int step) override {
        ++steps;
        state.step(step);
    }
    void EndCross() override {
        ++ends;
        state.end();
    }
};

class PackageFixture : public qx::testing::ClientFixture {
public:
    // BuiltProgramVersion passes an empty setup here, so it supplies its own certificates and
    // version.
    explicit PackageFixture(qx::testing::ClientSetup setup = qx::testing::ClientSetup()
                                                                .withCertificates()
                                                                .withVersion(QStringLiteral("3309"))
                                                                .at(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0))))
        : ClientFixture(std::move(setup)) {}

    void SetUp() override {
        ClientFixture::SetUp();
        // Zero pauses keep imports fast; the defaults are 10 ms per statement and 20 ms per
        // returned invoice.
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
    }

    QString make(const PackageDescription &d, bool lineBreaks = false) {
        return qx::bureau::writePackage(d, bureau(), packages.path(), lineBreaks);
    }
    // A package file whose content is `zip`, signed by the bureau.
    QString makeSigned(const QByteArray &content, const QString &name) {
        // If the open fails, the test is marked failed but the path is still returned.
        const QString path = packages.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(qx::bureau::signContent(content, bureau(), false));
        return path;
    }

    Outcome import(const QString &path) {
        // Replaces the previous importer, so results from an earlier import are dropped.
        con = std::make_unique<qx::common::TInvoice_DataInit_Con>(nullptr, nullptr, &trans);
        return con->LoadFromCSHFile(path, *dm, &progress);
    }
    QStringList errors() const { return con ? con->errors().errors() : QStringList(); }
    // Answers -1 both before any import and for a row the result never added.
    int rowState(int row) const { return con && con->result() ? con->result()->stateOf(row) : -1; }

    QString invoiceDbPath() const { return folder->file(QStringLiteral("DB/Tax_Invoice_A1000001.db")); }
    bool hasInvoiceDb() const { return QFileInfo::exists(invoiceDbPath()); }
    qx::db::Connection &taxdb() { return dm->AC_CON(); }

    // Removed with the fixture, together with every package written into it.
    QTemporaryDir packages;
    qx::common::TTrans trans;
    RecordingProgress progress;
    std::unique_ptr<qx::common::TInvoice_DataInit_Con> con;
};

}  // namespace pkgtest
