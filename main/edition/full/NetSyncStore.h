#pragma once
// The statements of the network-invoicing synchronisation: the writers of the bureau's answers
// into the invoice database, the reading of the real-estate selling lists and projects there, and
// the default declaration data of the main database. TPubDataSync runs the exchanges and hands
// their answers to these.
#include "qx/common/DataModules.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/db/Db.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace qx::main {

class TPubDataSyncStore {
public:
    // The invoice connection for the writers and the lists; the main connection for
    // writeDefaultTaxpayer.
    explicit TPubDataSyncStore(db::Connection &conn) : conn_(conn) {}

    // ---- Writers of the answers, inside the caller's transaction: true when every statement
    // ran; a value that is not a number raises db::Error.
    [[nodiscard]] bool writeOperators(const common::TRecordList &records);  // B111
    // B112: the approvals; the last one's taxpayer id, name and identification number are left in
    // the three texts.
    [[nodiscard]] bool writeApprovals(const common::TRecordList &records, QString &rtpId, QString &rtpName, QString &identifyId);
    [[nodiscard]] bool writeSellLists(const common::TRecordList &records);        // B113
    bool writeStock(const common::TRecordList &records);            // B114, into the stock book
    [[nodiscard]] bool writeTradeTypes(const common::TRecordList &records);       // B115
    [[nodiscard]] bool writeItemTypes(const common::TRecordList &records);        // B116
    [[nodiscard]] bool writeTemplateMap(const common::TRecordList &records);      // B117
    [[nodiscard]] bool writePrintTemplates(const common::TRecordList &records);   // B118
    [[nodiscard]] bool writeTaxItemMap(const common::TRecordList &records);       // B119
    [[nodiscard]] bool writeViolationStatus(const common::TRecordList &records);  // B120
    [[nodiscard]] bool writeOldInvoiceCodes(const common::TRecordList &records);  // B123

    // ---- Reading; each raises db::Error.
    struct SellRange {
        QString kind, code, start, end;  // ZBI_INVOICECODE, ZIC_INVOICECODE, CNSL_INVOICENOSTART, CNSL_INVOICENOEND
    };
    // Hands each real-estate selling list, in stored order, to `visit` until it answers false.
    void forEachRealSellList(const std::function<bool(const SellRange &)> &visit);
    // Appends the project ids of R_REALREG in stored order (those read before an error stay).
    void projectIds(QStringList &ids);

    // ---- Writes of their own transaction; each raises db::Error after the rollback.
    // The main database's default declaration data for a taxpayer it does not know yet.
    void writeDefaultTaxpayer(const QString &id, const QString &name, const QString &identifyId);
    // Makes the first real-estate selling list the one in use.
    void useFirstRealSellList();

private:
    [[nodiscard]] bool writeList(const std::vector<common::Statement> &list);

    db::Connection &conn_;
};

}  // namespace qx::main
