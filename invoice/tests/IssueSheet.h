#pragma once
// An issue sheet as the issue form prepares it: the template of ModelType opened, the new invoice
// prepared, input limits set, every save taking its number out of stock.
#include "qx/common/InvoiceCommon.h"
#include "qx/invoice/InvoiceMakeOutParent.h"

class IssueSheet : public qx::invoice::Tfm_InvoiceMakeOutParent {
public:
    using Tfm_InvoiceMakeOutParent::Tfm_InvoiceMakeOutParent;
    void PsetFormInit() override {
        Tfm_InvoiceMakeOutParent::PsetFormInit();
        CellFileName = qx::common::TInvoiceCommonClass::GetCellFileName(ModelType);
        PsetListValue();
        PcellInit();
        SetCellLimitForText();
        SaveMode = 0;
        OperationType = 0;
    }
};
