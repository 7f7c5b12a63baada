#pragma once
// TFrm_KJQYSDSBGB "扣缴企业所得税报告表": the withholding report of enterprise income tax (tax kind
// "51", report type "34") over the one-sheet template QYSDSKJ.cll, saved as 51KJ.dat. Its save
// always checks first (the older check path of the enterprise income tax returns), writes a header
// without a declaration month and stores the rows of the first sheet only.
#include "qx/business/SingleParent.h"
#include "qx/business/WorkbookSave.h"

namespace qx::business {

class TFrm_KJQYSDSBGB : public TFrm_SingleParent {
    Q_OBJECT
public:
    static inline const QString kTemplate = QStringLiteral("QYSDSKJ.cll");
    static inline const QString kSavedFile = QStringLiteral("51KJ.dat");
    static inline const QString kPolicyDir = QStringLiteral("QYSDSKJ");
    static inline const QString kCaption = QStringLiteral("扣缴企业所得税报告表");

    // The cells of sheet 0 the form writes or reads (column, row).
    struct Cells {
        static constexpr CellRef qybh{3, 2, 0};          // enterprise number, written at opening
        static constexpr CellRef swdjzh{4, 8, 0};        // tax registration number, written at opening
        static constexpr CellRef qymc{5, 9, 0};          // taxpayer name, written at opening
        static constexpr CellRef country{4, 16, 0};      // drop list of countries
        static constexpr CellRef currency{8, 27, 0};     // drop list of currencies
        static constexpr CellRef incomeType{4, 20, 0};   // drop list of income types
        static constexpr CellRef periodStart{6, 5, 0};   // DH_BEGINDATE
        static constexpr CellRef periodEnd{8, 5, 0};     // DH_ENDDATE
        static constexpr CellRef statutoryIncome{8, 26, 0};
        static constexpr CellRef statutoryTax{8, 37, 0};
        static constexpr CellRef designatedIncome{8, 42, 0};
        static constexpr CellRef designatedTax{8, 46, 0};
    };

    TFrm_KJQYSDSBGB(QWidget *owner, common::TTrans *trans);

    // InitCellFile "QYSDSKJ.cll", TaxKind "51", the lists, the workbook and its header cells.
    void PsetFormInit() override;
    // The four lists (one sheet, "0"), PolicyHelp and PolicyLabels.
    void PsetListValue();
    // The base's PcellInit, then the taxpayer's cells and the drop lists (on every opening, also
    // over a saved copy), then the help of sheet 0.
    void PcellInit();

    void btnSaveClick() override;
    void tbPrintClick() override;

    // What this report saves otherwise than the ordinary return.
    static TWorkbookSaveOptions SaveOptions();
    // The header record of the save, from the workbook.
    common::D_TaxKindRec record() const;
    // DH_TOTAL: the statutory tax when only the statutory part has income, the designated tax
    // when only the designated part has, else 0.
    static double headerTotal(const cell::SheetOps &cell);
};

}  // namespace qx::business
