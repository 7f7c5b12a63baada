/*
 * Reads the currency and payment-type lookup lists and counts settlement items, all through the
 * one connection the store was built with. Each list reader walks its table in id order and pairs
 * each row's name with its id. The item count is taken in two steps. First it finds the file code
 * of the issued invoice with that code and start number. Only when exactly one row matches does it
 * count the item rows that carry that file code.
 */
#include "lists/InvoiceListStore.h"

namespace qx::invoice {

std::vector<std::pair<QString, QString>> InvoiceListStore::currencies() {
    std::vector<std::pair<QString, QString>> out;
    db::Query q(conn_, QStringLiteral("select * from ZN_CURRENCYTYPE order by MCT_ID"));
    // Name comes first so a combo can show it, and the id is kept at the same index for lookup.
    for (q.open(); !q.eof(); q.next()) out.emplace_back(q.text("MCT_NAME"), q.text("MCT_ID"));
    return out;
}

std::vector<std::pair<QString, QString>> InvoiceListStore::payTypes() {
    std::vector<std::pair<QString, QString>> out;
    db::Query q(conn_, QStringLiteral("select * from ZN_PAYTYPE order by PAYTYPEID"));
    for (q.open(); !q.eof(); q.next()) out.emplace_back(q.text("PAYTYPENAME"), q.text("PAYTYPEID"));
    return out;
}

int InvoiceListStore::settlementItemCount(const QString &code, const QString &number) {
    db::Query q(conn_, QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO "
                                      "where ZIC_INVOICECODE=:ZIC_INVOICECODE and CUL_STARTNUM=:CUL_STARTNUM"));
    q.bind(QStringLiteral("ZIC_INVOICECODE"), code).bind(QStringLiteral("CUL_STARTNUM"), number).open();
    // Zero rows and duplicate rows both give 0, so the caller cannot tell them apart from an
    // invoice that has no items.
    if (q.rowCount() != 1) return 0;
    db::Query items(conn_, QStringLiteral("select count(0) as mycount from CN_UPINVOICEINFO_ITEM "
                                          "where CUL_FILECODE=:CUL_FILECODE"));
    items.bind(QStringLiteral("CUL_FILECODE"), q.text(QStringLiteral("CUL_FILECODE")));
    return int(items.scalar().toLongLong());
}

}  // namespace qx::invoice
