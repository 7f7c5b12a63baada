/*
 * Reads the invoice client tables through conn_, turning each row into a record with a rows::
 * mapper. Two helpers cover the two read shapes. all returns every row. only returns a row just
 * when the statement yields exactly one. lock is a third shape, taking the first row by rowid.
 * kSellListsInUse shares one filter between the list and single-row sell-list reads.
 */
#include "qx/common/InvoiceClientStore.h"

#include "qx/common/InvoiceRows.h"

namespace qx::common {

namespace {
// Returns an empty vector when the statement yields no rows.
template <class R>
std::vector<R> all(db::Connection &conn, const QString &sql, const db::RowMap<R> &map) {
    db::Query q(conn, sql);
    return map.readAll(q);
}

// The row when the statement yields exactly one.
template <class R>
std::optional<R> only(db::Connection &conn, const QString &sql, const db::RowMap<R> &map) {
    db::Query q(conn, sql);
    q.open();
    // Zero rows, or two rows such as a duplicated confirmation, both give nullopt.
    if (q.rowCount() != 1) return std::nullopt;
    return map.read(q);
}

// sellListsInUse appends an order by rowid; onlySellListInUse needs no order because it yields a
// row only when there is one.
const QString kSellListsInUse =
    QStringLiteral("select * from CN_SELLLIST where CNSL_OPERATESTYLE='0' and CNSL_USESIGN='2'");
}  // namespace

std::optional<TConfirmRec> InvoiceClientStore::approval() {
    return only(conn_, QStringLiteral("select * from CN_CONFIRMLIST"), rows::confirm());
}

std::optional<R_LOCKINVOICE> InvoiceClientStore::lock() {
    db::Query q(conn_, QStringLiteral("select * from CN_LOCKINVOICE order by rowid"));
    q.open();
    // Unlike only, extra rows are ignored: the earliest by rowid is returned.
    if (q.eof()) return std::nullopt;
    return rows::lock().read(q);
}

std::vector<TSubConfirmRec> InvoiceClientStore::approvedKinds() {
    return all(conn_, QStringLiteral("select * from CN_CONFIRMLISTSUB"), rows::subConfirm());
}

std::vector<TTRADETYPERec> InvoiceClientStore::tradeTypes() {
    return all(conn_, QStringLiteral("select * from ZN_TRADETYPE"), rows::tradeType());
}

std::vector<TITEMTYPERec> InvoiceClientStore::itemTypes() {
    return all(conn_, QStringLiteral("select * from ZN_ITEMTYPE"), rows::itemType());
}

std::vector<TINVOICEWRITERec> InvoiceClientStore::invoiceWrites() {
    return all(conn_, QStringLiteral("select * from CN_INVOICEWRITE"), rows::invoiceWrite());
}

std::vector<TTInvoiceRec> InvoiceClientStore::sellListsInUse() {
    return all(conn_, kSellListsInUse + QStringLiteral(" order by rowid"), rows::sellList());
}

std::optional<TTInvoiceRec> InvoiceClientStore::onlySellListInUse() {
    return only(conn_, kSellListsInUse, rows::sellList());
}

}  // namespace qx::common
