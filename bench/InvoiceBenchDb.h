// The invoice database the invoice-side benchmarks share: a taxpayer's history of issued invoices,
// built once per size and kept on disk between runs (outside the source tree).
//
// The history, in key order: the oldest invoices in monthly batches of 4,167 counted back from May
// 2026 (the oldest batch may be short), then the batch of 10,000 of June 2026, last the current
// batch of 4,167 of December 2026. Each invoice's date lies in its batch's month; each has three
// item rows and one collected row, except April 2026 (the month the issued-invoice query reads),
// whose invoices have two item rows so that the month stays within the report's detail limit of
// 10,000. Every tenth invoice of the current batch is a reversal invoice naming one invoice in a
// hundred of the oldest ones. Every month but the oldest is the same at every size: only the length
// of the history changes.
#pragma once

#include "qx/db/Db.h"
#include "qx/invoice/InvoiceQuery.h"

#include <QDate>
#include <QString>
#include <vector>

namespace qx::bench {

constexpr int kCurrentBatch = 4167;
constexpr int kBigBatch = 10000;
inline const QString kCurrentStamp = QStringLiteral("2026-12-01 08:00:00");
inline const QString kBigStamp = QStringLiteral("2026-06-01 08:00:00");
// The month the issued-invoice query reads: one full monthly batch at every size.
inline const QDate kQueriedMonth{2026, 4, 1};

// The key of invoice n (from 1) in key order.
QString invoiceKey(qint64 n);

// The database file of `invoices` issued invoices, built on first use into the benchmark cache
// folder ($QX_BENCH_CACHE, else qx-bench-cache in the system's temporary folder) and reused after.
QString invoiceDatabase(int invoices);

// Writes the history of `total` issued invoices into an open invoice database that has the
// schema and no invoices yet.
void fillInvoiceHistory(db::Connection &conn, qint64 total);

// Opens the database of `invoices` issued invoices with the program's connection settings.
void openInvoiceDatabase(db::Connection &conn, int invoices);

// The sizes of history measured: 100,000 invoices, and with QX_BENCH_MILLION=1 in the environment
// also the ten years of a large taxpayer, 1,000,000 invoices (3,000,000 item rows).
std::vector<int> historySizes();

// The criteria of the month the issued-invoice query reads (kQueriedMonth), and of a run of the
// first `run` invoices of the big batch of June (three items an invoice) in a history of `invoices`:
// 3,333 of them make 9,999 detail rows, just within the report's limit of 10,000.
invoice::InvoiceQueryCriteria queriedMonth();
invoice::InvoiceQueryCriteria bigBatchRun(int invoices, int run);

// The issued-invoice report's reads for `c` without the sheet, in one read transaction: its counts
// and every page of its invoices with their items, as the report reads them. Answers the invoices
// read.
int readIssuedReport(db::Connection &conn, const invoice::InvoiceQueryCriteria &c);

// The peak resident memory of the process so far, in MiB.
double peakRssMiB();

}  // namespace qx::bench
