/*
 * Backs four returns with one static profile table. Each constructor looks up its profile by class
 * name. openOutsideReturn then applies the opening state, forces a new return onto the profile's
 * template and runs PsetFormInit, which loads the workbook, lists its sheets and fills a new
 * return's taxpayer cells. Saving, checking and printing read the same profile through
 * headerRecord and the stored codes.
 */
#include "qx/outside/OutsideReturn.h"

#include "qx/business/FormOpening.h"
#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"

#include <QComboBox>
#include <QPushButton>

#include <cstring>
#include <stdexcept>

namespace qx::outside {

// A function-local static, so the references outsideReturnProfile hands out stay valid for the
// program's life; column 0 in a SheetCell marks a cell the return does not have, as with the house
// and land dates.
const std::vector<OutsideReturnProfile> &outsideReturnProfiles() {
    using N = NewCell;
    static const std::vector<OutsideReturnProfile> profiles{
        {"TFrm_ESale_BalanceLevy", "营业税差额征税扣除项目明细申报表", "D_ESALE_BALANCELEVY.cll", "02", "66",
         "02CEZS.dat", "ESALE_BALANCELEVY", {3, 3}, {6, 3}, {7, 14}, true,
         {{{3, 4}, N::TaxpayerName}, {{3, 5}, N::TaxpayerId}}},
        {"TFrm_QSQYSDS", "企业清算所得税申报表", "D_ENTERPRISEQS.cll", "51", "61", "51QS.dat", "QYSDSQS", {3, 3},
         {6, 3}, {6, 13}, false,
         {{{3, 4}, N::TaxpayerId}, {{3, 5}, N::TaxpayerName}, {{2, 2}, N::DeclarationKind}, {{3, 2}, N::BranchFlag}}},
        {"TFrm_FCXXYDJ", "房产情况登记", "R_HouseReg.cll", "12", "48", "12FCDJ.dat", "FCXXYDJ", {}, {}, {10, 11}, false,
         {{{2, 4}, N::TaxpayerId, "微机编码："}, {{5, 4}, N::TaxpayerName, "纳税人名称："}, {{17, 3}, N::Clear}}},
        {"TFrm_GroundReg", "土地情况登记", "R_GroundReg.cll", "15", "49", "15TDDJ.dat", "TDSDJ", {}, {}, {10, 11}, false,
         {{{2, 4}, N::TaxpayerId, "微机编码： "}, {{5, 4}, N::TaxpayerName, "", true}, {{16, 3}, N::Clear}}},
    };
    return profiles;
}

// Matches the exact class name; an unknown class throws std::invalid_argument carrying that name,
// so the form's constructor fails.
const OutsideReturnProfile &outsideReturnProfile(const char *formClass) {
    for (const OutsideReturnProfile &p : outsideReturnProfiles())
        if (std::strcmp(p.formClass, formClass) == 0) return p;
    throw std::invalid_argument(formClass);
}

TOutsideReturn::TOutsideReturn(QWidget *owner, common::TTrans *trans, const OutsideReturnProfile &profile)
    : TFrm_SingleParent(owner, trans), Profile(profile) {
    // Drops the first character of the class name: TFrm_GroundReg gives Frm_GroundReg.
    setObjectName(QString::fromLatin1(profile.formClass).mid(1));
    setWindowTitle(QString::fromUtf8(profile.caption));
    // Only a return with check rules of its own offers "表单校验并保存".
    tbcheck->setVisible(profile.runChecks);
}

void TOutsideReturn::PsetFormInit() {
    SetInitCellFile(QString::fromLatin1(Profile.templateName));
    TaxKind = QString::fromLatin1(Profile.taxKind);
    SetPolicyDir(QString::fromLatin1(Profile.policyDir));
    PcellInit();
    // Both are emptied first, so a repeated initialisation does not list the sheets twice; they
    // stay empty when the template did not open.
    SheetIndexList.clear();
    cbBBSelect->clear();
    if (Cell_BB->GetFileName().isEmpty()) return;  // the base told the operator
    for (int s = 0; s < Cell_BB->GetTotalSheets(); ++s) {
        SheetIndexList << QString::number(s);
        cbBBSelect->addItem(Cell_BB->GetSheetLabel(s));
    }
    // Only a new return (mode 0) that has a transaction gets the taxpayer's data; a reopened one
    // keeps its saved values.
    if (fGetMode() == 0 && Trans) {
        for (const NewCell &c : Profile.newCells) {
            QString value;
            switch (c.what) {
            case NewCell::TaxpayerId: value = Trans->GetQYBH(); break;
            case NewCell::TaxpayerName: value = Trans->GetQYMC(); break;
            case NewCell::DeclarationKind: value = QString::number(Trans->Getqysdssblx()); break;
            case NewCell::BranchFlag: value = Trans->GetEXISTFZJG(); break;
            case NewCell::Clear: break;
            }
            // A Clear entry writes an empty text, which empties the template's sample mark.
            // Otherwise the result is the cell's current text when keepText is set, then the
            // prefix, then the value; the land return's (5, 4) keeps its label and appends the
            // name after it.
            if (c.what != NewCell::Clear) {
                value.prepend(QString::fromUtf8(c.prefix));
                if (c.keepText) value.prepend(Cell_BB->GetCellString(c.at.col, c.at.row, 0));
            }
            Cell_BB->SetCellString(c.at.col, c.at.row, 0, value);
        }
    }
    // The first addItem already made index 0 current, so setCurrentIndex(0) emits no change and
    // the sheet switch is called directly.
    Cell_BB->CalculateAll();
    cbBBSelect->setCurrentIndex(0);
    cbBBSelectChange();
}

common::D_TaxKindRec TOutsideReturn::headerRecord() const {
    common::D_TaxKindRec rec;
    PinitDtaxkind(rec);
    rec.Btk_ID = QString::fromLatin1(Profile.taxKind);
    rec.DT_LEVYTYPE = QString::fromLatin1(Profile.levyType);
    rec.UPLOADFILE = QString::fromLatin1(Profile.savedFile);
    if (Trans) rec.RTP_ID = Trans->GetQYBH();
    // A cell with column 0 gives an empty date; DH_TOTAL is overwritten only when the profile
    // names a total cell, otherwise it keeps PinitDtaxkind's value.
    auto text = [this](SheetCell c) { return c.col ? Cell_BB->GetCellString(c.col, c.row, 0) : QString(); };
    rec.DH_BEGINDATE = text(Profile.begin);
    rec.DH_ENDDATE = text(Profile.end);
    if (Profile.total.col) rec.DH_TOTAL = Cell_BB->GetCellDouble(Profile.total.col, Profile.total.row, 0);
    return rec;
}

void TOutsideReturn::btnSaveClick() {
    // Ends the edit in progress and recalculates, so headerRecord reads a current total; false
    // saves without running the check rules.
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(headerRecord(), false);
}

void TOutsideReturn::tbcheckClick() {
    if (!Profile.runChecks) return;
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(headerRecord(), true);
}

void TOutsideReturn::tbPrintClick() {
    // dropped: a preview that did not run said why
    (void)fbPrintData(QString::fromLatin1(Profile.taxKind), QString::fromLatin1(Profile.levyType),
                      QString::fromLatin1(Profile.savedFile));
}

// The template override follows applyOpenState, so it replaces whatever file name the opener
// passed; the caller owns the returned form, which has no parent.
QWidget *openOutsideReturn(TOutsideReturn *form, const common::OpenState &state) {
    business::applyOpenState(*form, state);
    // A new return opens the form's own template, whatever spelling the opener used.
    if (form->fGetMode() == 0) form->FileName = QString::fromLatin1(form->Profile.templateName);
    form->PsetFormInit();
    business::finishOpenState(*form, state);
    return form;
}

}  // namespace qx::outside
