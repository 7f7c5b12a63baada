/*
 * Sets up, saves and prints a one-sheet return under tax kind 51 and levy type 34. Its form init
 * loads the template and fills the taxpayer's number, registration and name and the drop lists of
 * country, currency and income type. Its save and print pass a record built from the sheet
 * together with SaveOptions. The header total is the tax of whichever of the two income kinds
 * alone carries an amount.
 */
#include "qx/business/Kjqysdsbgb.h"

#include "qx/cell/Value.h"
#include "qx/cellview/TCell.h"
#include "qx/common/DataModules.h"
#include "qx/common/PolicyHelp.h"
#include "qx/common/Trans.h"

#include <QComboBox>
#include <QPushButton>

namespace qx::business {

TFrm_KJQYSDSBGB::TFrm_KJQYSDSBGB(QWidget *owner, common::TTrans *trans) : TFrm_SingleParent(owner, trans) {
    setObjectName(QStringLiteral("Frm_KJQYSDSBGB"));
    setWindowTitle(kCaption);
    // One sheet: neither a chooser nor a separate check button.
    tbcheck->hide();
    Panel4->hide();
}

void TFrm_KJQYSDSBGB::PsetFormInit() {
    SetInitCellFile(kTemplate);
    TaxKind = QStringLiteral("51");
    PsetListValue();
    PcellInit();
}

void TFrm_KJQYSDSBGB::PsetListValue() {
    // The lists start empty, and only sheet 0 is listed. PcellInit later shows sheet 0's help from
    // the three help lists.
    SheetIndexList.clear();
    HelpKeyList.clear();
    HelpTextList.clear();
    HelpLinkList.clear();
    SheetIndexList << QStringLiteral("0");
    if (!PolicyHelp) PolicyHelp = std::make_unique<common::Tpolicy>();
    PolicyLabels = {lbpolicy1, lbpolicy2, lbpolicy3, lbpolicy4, lbpolicy5};
}

void TFrm_KJQYSDSBGB::PcellInit() {
    TFrm_SingleParent::PcellInit();
    // An empty file name means no template was loaded, so nothing is filled in.
    if (Cell_BB->GetFileName().isEmpty()) return;
    // Without a Trans the taxpayer cells keep the template's text. Without DM_DB the three cells
    // get no drop lists.
    if (Trans) {
        Cell_BB->SetCellString(Cells::qybh.col, Cells::qybh.row, 0, Trans->GetQYBH());
        Cell_BB->SetCellString(Cells::swdjzh.col, Cells::swdjzh.row, 0, Trans->GetSWDJZH());
        Cell_BB->SetCellString(Cells::qymc.col, Cells::qymc.row, 0, Trans->GetQYMC());
    }
    if (common::DM_DB) {
        Cell_BB->SetDroplistCell(Cells::country.col, Cells::country.row, 0, common::DM_DB->CountryItems, 4);
        Cell_BB->SetDroplistCell(Cells::currency.col, Cells::currency.row, 0, common::DM_DB->CurrTypeItems, 4);
        Cell_BB->SetDroplistCell(Cells::incomeType.col, Cells::incomeType.row, 0, common::DM_DB->SBSDLXItems, 4);
    }
    Cell_BB->SetCurSheet(0);
    PSetHelpContent(HelpKeyList, HelpTextList, HelpLinkList, 0);
}

TWorkbookSaveOptions TFrm_KJQYSDSBGB::SaveOptions() {
    // These are the withholding report's options: no header date, only sheet 0, and the
    // TCellControl check. The preview is titled with the caption. Save and print build the same
    // options.
    TWorkbookSaveOptions o;
    o.headerDate = TWorkbookSaveOptions::HeaderDate::Empty;
    o.sheets = std::vector<int>{0};
    o.checkPath = TWorkbookSaveOptions::CheckPath::CellControl;
    o.printTitle = kCaption;
    return o;
}

double TFrm_KJQYSDSBGB::headerTotal(const cell::SheetOps &cell) {
    // Examples: statutory income 1000 with designated income 0.004 (0.00 to the cent) gives the
    // statutory tax. Designated 500 with statutory 0 gives the designated tax. Both positive or
    // both zero give 0.
    const auto at = [&](const CellRef &c) { return cell.GetCellDouble(c.col, c.row, c.sheet); };
    // Compared on the amount rounded to the cent, so that 1e-12 left by a formula counts as 0.
    const auto positive = [](double v) { return cell::roundHalfAway(v, 2) > 0; };
    const auto zero = [](double v) { return cell::roundHalfAway(v, 2) == 0; };
    const double statutory = at(Cells::statutoryIncome), designated = at(Cells::designatedIncome);
    if (positive(statutory) && zero(designated)) return at(Cells::statutoryTax);
    if (positive(designated) && zero(statutory)) return at(Cells::designatedTax);
    return 0;
}

common::D_TaxKindRec TFrm_KJQYSDSBGB::record() const {
    common::D_TaxKindRec rec;
    PinitDtaxkind(rec);
    rec.Btk_ID = TaxKind;
    rec.DT_LEVYTYPE = QStringLiteral("34");
    rec.UPLOADFILE = kSavedFile;
    // The period dates go into the header as the text their cells hold.
    rec.DH_BEGINDATE = Cell_BB->GetCellString(Cells::periodStart.col, Cells::periodStart.row, 0);
    rec.DH_ENDDATE = Cell_BB->GetCellString(Cells::periodEnd.col, Cells::periodEnd.row, 0);
    rec.DH_TOTAL = headerTotal(*Cell_BB);
    return rec;
}

void TFrm_KJQYSDSBGB::btnSaveClick() {
    // The base handler runs first; then the save is asked to run the check before it writes.
    TFrm_SingleParent::btnSaveClick();
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(record(), true, SaveOptions());
}

void TFrm_KJQYSDSBGB::tbPrintClick() {
    TFrm_SingleParent::tbPrintClick();
    // dropped: a preview that did not run said why
    (void)fbPrintData(TaxKind, QStringLiteral("34"), kSavedFile, SaveOptions());
}

}  // namespace qx::business
