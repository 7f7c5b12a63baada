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

// The look-ups below raise db::Error when the statement fails: a failed read is never answered
// as "no row" or "none", so every caller learns of it and says it to the operator.
// The value of `column` when the statement yields exactly one row, empty otherwise.
QString onlyValue(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column);
// The value of `column` of the first row; empty when there is none.
QString firstValue(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column);
// The first column of the first row as a count.
qint64 countOf(db::Connection &conn, const QString &sql, const QVariantMap &params);

// The texts of `list`, each followed by `end`.
QString joinedLines(const QStringList &list, const QString &end);
// The values of `col` of every row of the statement, in order (raises db::Error).
QStringList column(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &col);

// Reads an invoice number: digits only (at most 18), surrounding blanks ignored; false otherwise.
[[nodiscard]] bool parseNumber(const QString &text, qint64 &n);

}  // namespace qx::common::invoice_detail
