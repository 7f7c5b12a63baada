#pragma once
// The column tables of the invoice records: which column of the invoice database fills which
// member. Every read of such a record goes through its table.
#include "qx/common/InvoiceRecords.h"
#include "qx/db/RowMap.h"

namespace qx::common::rows {

const db::RowMap<TConfirmRec> &confirm();         // CN_CONFIRMLIST
const db::RowMap<R_LOCKINVOICE> &lock();          // CN_LOCKINVOICE
const db::RowMap<TTInvoiceRec> &sellList();       // CN_SELLLIST
const db::RowMap<TTRADETYPERec> &tradeType();     // ZN_TRADETYPE
const db::RowMap<TITEMTYPERec> &itemType();       // ZN_ITEMTYPE
const db::RowMap<TINVOICEWRITERec> &invoiceWrite();  // CN_INVOICEWRITE
const db::RowMap<TSubConfirmRec> &subConfirm();   // CN_CONFIRMLISTSUB
const db::RowMap<Rec_R_REALREG> &project();       // R_REALREG (without the former taxpayers)
const db::RowMap<Rec_R_REALREG_HOUSES> &house();  // R_REALREG_HOUSES (without the invoices and the use name)

}  // namespace qx::common::rows
