#pragma once
// What the invoice database holds about the client itself: the approval and its kinds, the client
// lock, the trade and item classes with the kinds they are written on, and the selling lists in
// use. Every read raises db::Error when the database fails; the callers decide what that means.
#include "qx/common/InvoiceRecords.h"
#include "qx/db/Db.h"

#include <optional>
#include <vector>

namespace qx::common {

class InvoiceClientStore {
public:
    explicit InvoiceClientStore(db::Connection &conn) : conn_(conn) {}

    // The approval, when CN_CONFIRMLIST holds exactly one row.
    [[nodiscard]] std::optional<TConfirmRec> approval();
    // The first lock row; none when the client was never initialised.
    [[nodiscard]] std::optional<R_LOCKINVOICE> lock();
    std::vector<TSubConfirmRec> approvedKinds();
    std::vector<TTRADETYPERec> tradeTypes();
    std::vector<TITEMTYPERec> itemTypes();
    std::vector<TINVOICEWRITERec> invoiceWrites();
    // The ordinary selling lists in use, in the order they were stored.
    std::vector<TTInvoiceRec> sellListsInUse();
    // The ordinary selling list in use, when exactly one is.
    [[nodiscard]] std::optional<TTInvoiceRec> onlySellListInUse();

private:
    db::Connection &conn_;
};

}  // namespace qx::common
