/*
 * Builds and runs the queries the stub-record forms need over a caller's search statement.
 * `listed` and `notReversedCount` wrap the search SQL as a subquery aliased t and append a where
 * clause such as `notReversed()` or `ofUsedType()`; that clause must begin with " where", and its
 * parameters must already be in the statement. `fileCodeOf` turns an invoice code and number into
 * the file code that `removeInvoice` deletes by.
 */
#include "stubrecord/StubRecordStore.h"
#include "qx/invoice/stubrecord/StubLayouts.h"

#include <QStringList>

namespace qx::invoice {

namespace {

// "and t.CUL_MODELTYPE in (:M0, ...)" over the numbers stub records are kept for.
QString stubTemplateFilter(QVariantMap &params) {
    QStringList names;
    const QStringList numbers = stubTemplateNumbers();
    for (int i = 0; i < numbers.size(); ++i) {
        // Each template number gets its own placeholder, so three numbers give ":M0, :M1, :M2",
        // bound as M0 to M2.
        names << QStringLiteral(":M%1").arg(i);
        params.insert(QStringLiteral("M%1").arg(i), numbers[i]);
    }
    return QStringLiteral(" and t.CUL_MODELTYPE in (") + names.join(QStringLiteral(", ")) + QStringLiteral(")");
}

}  // namespace

const QString &StubRecordStore::notReversed() {
    static const QString where = QStringLiteral(
        " where not exists (select s.CUL_FILECODE from CN_UPINVOICEINFO s where s.CUL_SOURINVOICECODE = t.ZIC_INVOICECODE "
        "and s.CUL_SOURSTARTNUM = t.CUL_STARTNUM and s.CUL_INVOICETYPE='1')");
    return where;
}

const QString &StubRecordStore::ofUsedType() {
    static const QString where = QStringLiteral(" where t.CUL_INVOICETYPE=:USEDTYPE");
    return where;
}

// `s` is a copy, so the M parameters added by the filter never reach the caller's statement.
db::Query StubRecordStore::listed(common::Statement s, const QString &where) {
    // Only invoices of templates that stub records are kept for are listed (hand-written
    // invoices, template 018, among those that are not).
    const QString filter = stubTemplateFilter(s.params);
    // `where` opens the clause, so the fixed narrowings after it are joined with " and ".
    db::Query q(conn_, QStringLiteral("select * from (") + s.sql + QStringLiteral(") t") + where +
                           QStringLiteral(" and t.CUL_MODELTYPE<>'018'") + filter +
                           QStringLiteral(" order by ZIC_INVOICECODE,CUL_STARTNUM asc"));
    common::bindAll(q, s.params);
    q.open();
    return q;
}

int StubRecordStore::notReversedCount(const common::Statement &s) {
    db::Query q(conn_, QStringLiteral("select count(0) as allcount from (") + s.sql + QStringLiteral(") t") + notReversed());
    common::bindAll(q, s.params);
    q.open();
    // A count query returns one row; the eof guard only gives 0 should none come back.
    return q.eof() ? 0 : int(q.integer(QStringLiteral("allcount")));
}

QString StubRecordStore::fileCodeOf(const QString &code, const QString &number) {
    db::Query q(conn_, QStringLiteral("select * from CN_UPINVOICEINFO where ZIC_INVOICECODE=:ZIC_INVOICECODE "
                                      "and CUL_STARTNUM=:CUL_STARTNUM"));
    q.bind(QStringLiteral("ZIC_INVOICECODE"), code).bind(QStringLiteral("CUL_STARTNUM"), number).open();
    if (q.eof()) return QString();
    return q.text(QStringLiteral("CUL_FILECODE"));
}

void StubRecordStore::removeInvoice(const QString &fileCode) {
    // The three tables share the file code, so the header row and both item tables go together.
    for (const char *table : {"CN_UPINVOICEINFO", "CN_UPINVOICEINFO_ITEM", "CN_UPINVOICEINFO_REPITEM"}) {
        db::Query del(conn_, QStringLiteral("Delete from %1 where CUL_FILECODE=:CUL_FILECODE").arg(QLatin1String(table)));
        del.bind(QStringLiteral("CUL_FILECODE"), fileCode).exec();
    }
}

}  // namespace qx::invoice
