// Helpers shared by the invoice services' sources (see InvoiceInternal.h).
#include "services/InvoiceInternal.h"

#include "qx/common/DataModules.h"

namespace qx::common {

namespace invoice_detail {

db::Connection &invoiceConnection() {
    // Raises rather than returning, so no caller can go on without a data module.
    if (!DM_DB) throw db::Error(QStringLiteral("no data module"));
    return DM_DB->AC_Sys_Invoice();
}

QString onlyValue(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column) {
    db::Query q(conn, sql);
    bindAll(q, params);
    q.open();
    // Zero rows and several rows both give an empty text; only a single match yields the value.
    return q.rowCount() == 1 ? q.text(column) : QString();
}

QString firstValue(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column) {
    db::Query q(conn, sql);
    bindAll(q, params);
    q.open();
    return q.eof() ? QString() : q.text(column);
}

qint64 countOf(db::Connection &conn, const QString &sql, const QVariantMap &params) {
    db::Query q(conn, sql);
    bindAll(q, params);
    return q.scalar().toLongLong();
}

bool parseNumber(const QString &text, qint64 &n) {
    const QString t = text.trimmed();
    // The limit of 18 characters keeps every accepted number inside qint64, whose maximum has 19
    // digits. Leading zeros pass, so "007" reads as 7.
    if (t.isEmpty() || t.size() > 18) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    n = t.toLongLong();
    return true;
}

QString joinedLines(const QStringList &list, const QString &end) {
    QString out;
    for (const QString &s : list) out += s + end;
    return out;
}

QStringList column(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &col) {
    QStringList out;
    db::Query q(conn, sql);
    bindAll(q, params);
    // Rows are read in the order the statement returns them; no rows give an empty list.
    for (q.open(); !q.eof(); q.next()) out << q.text(col);
    return out;
}

}  // namespace invoice_detail

}  // namespace qx::common
