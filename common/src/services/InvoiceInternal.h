#pragma once
// Helpers shared by the invoice services' sources.
#include "qx/common/InvoiceRecords.h"
#include "qx/db/Db.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace qx::common::invoice_detail {

// The invoice connection of DM_DB (raises db::Error when there is no data module or database).
db::Connection &invoiceConnection();

// The value of `column` when the statement yields exactly one row, empty otherwise (raises db::Error).
QString onlyValueOf(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column);
// The value of `column` when the statement yields exactly one row; empty otherwise or on an error.
QString onlyValue(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column);
// The value of `column` of the first row; empty when none or on an error.
QString firstValue(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column);
// The first column of the first row as a count; `fallback` on an error.
qint64 countOf(db::Connection &conn, const QString &sql, const QVariantMap &params, qint64 fallback = 0);

// The texts of `list`, each followed by `end`.
QString joinedLines(const QStringList &list, const QString &end);
// The values of `col` of every row of the statement, in order (raises db::Error).
QStringList column(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &col);

// Reads an invoice number: digits only (at most 18), surrounding blanks ignored; false otherwise.
bool parseNumber(const QString &text, qint64 &n);

// Runs `fn` on the invoice connection; `fallback` when there is none or the database fails.
template <typename T, typename F>
T onInvoice(T fallback, F fn) {
    try {
        return fn(invoiceConnection());
    } catch (const db::Error &) {
        return fallback;
    }
}

}  // namespace qx::common::invoice_detail
