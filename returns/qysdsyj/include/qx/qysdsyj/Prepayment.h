#pragma once
// The enterprise income tax prepayment returns: type A (tax kind "51", report type "37", template
// DEnterpriseCZ.cll, saved as 51YJA.dat) and type B ("51", "38", D_EnterpriseHD.cll, 51YJB.dat).
//
// Type A fills its workbook by the taxpayer's settings: a head office (declaration kind 1 with
// branches in other regions, flag "01") gets the branch allocation sheet with one row per branch,
// a branch (kind 2, flag "01") enters its own share of the amount to allocate, any other taxpayer
// is a single enterprise. A yearly prepayment amount paid in instalments (prepayment flag "1")
// fills the instalment of the period. The workbook rules without a screen live in `prepayment`,
// the forms only call them.
#include "qx/business/SingleParent.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class FormCatalogue;
class TTrans;
}  // namespace qx::common

namespace qx::qysdsyj {

namespace prepayment {

inline constexpr int kMainSheet = 0, kAllocationSheet = 1, kReliefSheet = 2;
inline constexpr int kFirstBranchRow = 12;   // the first row of the branch block
inline constexpr int kTemplateMarkerRow = 31; // the marker "cell_1_1" below the 19 template rows
inline constexpr int kTemplateBranchRows = 19;
inline const char *const kMarker = "cell_1_1";

enum class Case { SingleEnterprise, HeadOffice, Branch };
Case caseOf(int declarationKind, const QString &branchFlag);
Case caseOf(const common::TTrans &trans);

// The period a new return declares on `today`: the previous calendar month for the declaration
// method "0", else from 1 January of this year to the end of the last quarter that a declaration
// in this month covers (31 March for months 1 to 6, 30 June for 7 to 9, 30 September for 10 to 12).
std::pair<QDate, QDate> periodFor(const QDate &today, const QString &declarationMethod);

// The instalment of a yearly prepayment amount: a twelfth (monthly declarant) or a quarter,
// rounded half away from zero to two decimals (1000.00 gives 83.33 and 250.00). Nothing when the
// amount is no number.
[[nodiscard]] std::optional<double> instalment(const QString &yearlyAmount, bool monthly);

// An amount rounded once, half away from zero, to two decimals, on the decimal value the double
// stands for (Money::fromDouble): 0.00495 gives 0.00, a binary neighbour of the tie 1.005 gives 1.01.
double round2(double v);

// Writes the branch block of the allocation sheet of a head office: inserts rows before the
// marker while there are more branches than template rows, writes each branch's identification
// number and name (locked), then empties and locks the rows of the block that hold no branch.
// False, with nothing written, when the sheet has no marker.
[[nodiscard]] bool fillHeadOfficeBranches(cell::SheetOps &cell, const common::TTrans &trans);
// The allocation sheet of a branch: its own row with the amount and ratio it enters, the head
// office above, the rest of the block emptied and locked.
void fillBranchRow(cell::SheetOps &cell, const common::TTrans &trans);
// Inserts one branch row before the marker (copying the row above) and keeps the totals of the
// marker row over the whole block. The marker row after the insertion, or 0 without a marker.
int insertBranchRow(cell::SheetOps &cell, int sheet);
// Deletes the last branch row; false (and nothing changes) when the block is at its template size
// or has no marker.
[[nodiscard]] bool deleteBranchRow(cell::SheetOps &cell, int sheet);

// The entry cells of a type A return look as they take input: white where the operator types,
// grey like the computed cells where nothing is typed. The amounts of the main sheet (columns
// 本期 and 累计 of rows 8 to 32), the amount to allocate and the branch block of the allocation
// sheet: which of them take input depends on the taxpayer's case, so the template's colours alone
// do not tell it.
void shadeByInput(cell::SheetOps &cell);

// The declared total of a type A return (DH_TOTAL) by the taxpayer's case and prepayment flag.
double declaredTotal(const cell::SheetOps &cell, Case c, bool instalments);

}  // namespace prepayment

// ---------------------------------------------------------------- type A

class TFrm_QYSDSYJ : public business::TFrm_SingleParent {
    Q_OBJECT
public:
    TFrm_QYSDSYJ(QWidget *owner, common::TTrans *trans);
    ~TFrm_QYSDSYJ() override;

    void PsetFormInit() override;
    void PsetListValue();
    void PcellInit();
    void PSetCellYJ(bool instalments);
    void PSetCellInitFormula();
    void PSetCellFZJG(bool isBranch);
    void PSetCellMainSubInfo(int declarationKind, const QString &branchFlag);

    void btnSaveClick() override;
    void tbPrintClick() override;
    void pmOptPopup();
    void NInsert_Cell_1_1Click();
    void NDel_Cell_1_1Click();
    void Cell_BBMouseRClick(int, int) {}
    void Cell_BBSelChanged(int, int, int, int) override {}

    QMenu *pmOpt = nullptr;
    QAction *NInsert_Cell_1_1 = nullptr, *NDel_Cell_1_1 = nullptr;
    QLabel *Label1 = nullptr;
};
extern TFrm_QYSDSYJ *Frm_QYSDSYJ;

// ---------------------------------------------------------------- type B

class TFrm_QYSDSYJB : public business::TFrm_SingleParent {
    Q_OBJECT
public:
    TFrm_QYSDSYJB(QWidget *owner, common::TTrans *trans);
    ~TFrm_QYSDSYJB() override;

    void PsetFormInit() override;
    void PsetListValue();
    void PcellInit();
    void btnSaveClick() override;
    void tbPrintClick() override;
    void Cell_BBSelChanged(int, int, int, int) override {}
};
extern TFrm_QYSDSYJB *Frm_QYSDSYJB;

// Adds TFrm_QYSDSYJ and TFrm_QYSDSYJB to the catalogue.
void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::qysdsyj
