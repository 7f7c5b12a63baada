/*
 * Opens the read queries of IssueStore on its connection: the invoice row of a file code, that
 * invoice's settlement and collected item lines ordered by CULS_ITEMINDEX, and the templates in
 * use for an invoice kind. Each method binds its one parameter, opens the query and hands the open
 * query back to the caller.
 */
#include "issue/IssueStore.h"

namespace qx::invoice {

db::Query IssueStore::invoice(const QString &fileCode) {
    db::Query q(conn_, QStringLiteral("select * from CN_UPINVOICEINFO where CUL_FILECODE=:CUL_FILECODE"));
    q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
    return q;
}

db::Query IssueStore::items(const QString &fileCode) {
    db::Query q(conn_, QStringLiteral("select * from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:CUL_FILECODE "
                                      "order by CULS_ITEMINDEX"));
    q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
    return q;
}

db::Query IssueStore::repItems(const QString &fileCode) {
    db::Query q(conn_, QStringLiteral("select * from CN_UPINVOICEINFO_REPITEM where CUL_FILECODE=:CUL_FILECODE "
                                      "order by CULS_ITEMINDEX"));
    q.bind(QStringLiteral("CUL_FILECODE"), fileCode).open();
    return q;
}

// Joins each print template with its kind-to-template link and the kind's historical name, keeping
// only links of the given kind whose use flag is "1".
db::Query IssueStore::templatesInUse(const QString &kindCode) {
    db::Query q(conn_, QStringLiteral("select t.*, t1.CNI_USEFLAG, t2.DH_INVOICENAME from ZN_PRINTTEMPLATE t, "
                                      "CN_INVOICECODETOCELL t1, CN_HISTORYINVOICENAME t2 where t.ZPT_ID = t1.ZPT_ID "
                                      "and t1.ZBI_INVOICECODE = t2.DH_INVOICENO and t1.ZBI_INVOICECODE = :ZBI_INVOICECODE "
                                      "and t1.CNI_USEFLAG = :CNI_USEFLAG order by t.ZPT_ID"));
    q.bind(QStringLiteral("ZBI_INVOICECODE"), kindCode).bind(QStringLiteral("CNI_USEFLAG"), QStringLiteral("1")).open();
    return q;
}

}  // namespace qx::invoice
