#pragma once
// The document layout of a development cost declaration in the exchange (messages A107 and
// A137 and their answers), shared by the request that writes it and the answers that read it.
//
// One "TaxInfo" per declaration: "rrirId", "rrirName", "beginDate", "endDate" ("yyyy-mm-dd"),
// "state", "userId", "repeatFlag" ("1" when the period is declared again, else "0"); in an answer
// also "result" ("90000000": declared) and "remark". Then one "TaxSubInfo" per cost item:
// "itemIndex" (1 to 63), "itemValue" and, for the first 54 items, "hisValue" (the earlier value).
// An answer's declaration may carry "HisList" with one "Period" ("beginDate", "endDate") per
// period declared for the project (the first record of a cost history does).
#include "qx/common/ExchangeXml.h"
#include "qx/common/InvoiceRecords.h"

namespace qx::common::realty_layout {

// Writes the declaration under `taxInfo` (request fields only).
void writeCost(TZbTaxXml::Node taxInfo, const REALTY_COST &cost);
// Reads one declaration of an answer: the project id and the period required, every other field
// optional; items not named stay "0.00". Throws when a required field is missing or an item
// index is outside 1..63.
REALTY_COST readCost(TZbTaxXml::Node taxInfo);

}  // namespace qx::common::realty_layout
