#pragma once
// The enterprise income tax annual settlement: return type A (TFrmQYSDSHJ, tax kind "51", report
// type "13", template QYSDSHJA.cll of 17 sheets, saved as 51HJA.dat), type B (Tfrm_QYSDSHJB,
// "51"/"14", QYSDSHJB.cll, 51HJB.dat) for taxpayers assessed on a pure profit rate, and the
// period wizard TFrm_Wizard_First that starts a new one.
//
// Both returns are one form over a profile (template, saved file, report type, total cell, help
// files, whether the schedule-2 sheets and the growable blocks exist). The schedule list depends
// on the settlement type (1 ordinary enterprise, 2 financial enterprise, 3 public institution):
// only the schedule-1 and schedule-2 sheets of the taxpayer's type are listed and stored. The
// workbook rules without a screen live in `settlement`.
#include "qx/business/SingleParent.h"
#include "qx/business/WorkbookSave.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

class QMenu;
class QAction;
class QStackedWidget;

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class FormCatalogue;
class TTrans;
}  // namespace qx::common

namespace qx::qysdshj {

namespace settlement {

// What differs between type A and type B.
struct Profile {
    QString templateName;     // "QYSDSHJA.cll"
    QString savedFile;        // "51HJA.dat"
    QString reportType;       // "13"
    QString policyDir;        // "QYSDSHJA": help/<dir>/, policy/<dir>/
    QString caption;
    int totalCol = 6, totalRow = 47;   // DH_TOTAL on sheet 0
    bool full = true;         // type A: schedule-2 sheets, blocks, formulas by type, version sheet
    QString checkedText;      // the closing text of check-and-save
};
const Profile &profileA();
const Profile &profileB();

// The schedule list: per position the sheet number (text, empty for a position the settlement
// type fills with no sheet) and its caption.
struct ScheduleList {
    QStringList sheets, captions;
};
ScheduleList scheduleList(const Profile &p, int settlementType);
// The sheets whose rows a save stores: the list's sheets, in list order.
std::vector<int> storedSheets(const ScheduleList &list);

// The label of the sheet that marks the current template version of type A.
QString versionSheetLabel();
// Whether a workbook carries the version sheet.
[[nodiscard]] bool hasVersionSheet(const cell::SheetOps &cell);

// The cells type A writes on opening by the settlement type: grey cells, formulas and locks.
void applyTypeFormulas(cell::SheetOps &cell, int settlementType);

// The growable blocks of type A and their popup items.
enum class Block { Schedule11, Direct, Indirect };
// Inserts a row at the end of the block and rewrites the block total. False without its marker.
[[nodiscard]] bool insertBlockRow(cell::SheetOps &cell, Block block);
// Deletes the last detail row of the block: the refusal message when the block is at its
// template size, else "" (also when the marker is missing: nothing happens).
QString deleteBlockRow(cell::SheetOps &cell, Block block);
// The row under which the help file lists (row) of `sheet`: rows at and below a grown block's
// total are addressed by their template rows.
int helpKeyRow(cell::SheetOps &cell, int sheet, int row);
// The print-range shifts of the grown blocks (sheet 10: "cell_10_2" at 39, sheet 15:
// "cell_15_1" at 28).
std::vector<business::PrintRangeShift> printShifts();

// The help file of a sheet: type A cellhelp<sheet>_<type>.txt for sheets 0 and 7, else
// cellhelp<sheet>.txt; type B cellhelpB.txt for sheet 0 and cellhelpB<sheet>.txt.
QString helpFileName(const Profile &p, int sheet, int settlementType);

// The cells the wizard writes into a new return (besides the period and the taxpayer).
void writeWizardCells(cell::SheetOps &cell, const Profile &p, const QDate &start, const QDate &end,
                      const common::TTrans &trans, const QDate &today);

// The save options of a settlement return.
business::TWorkbookSaveOptions saveOptions(const Profile &p, const ScheduleList &list, bool check);

}  // namespace settlement

// ---------------------------------------------------------------- the return forms

class TSettlementForm : public business::TFrm_SingleParent {
    Q_OBJECT
public:
    TSettlementForm(const settlement::Profile &profile, QWidget *owner, common::TTrans *trans);

    void PsetFormInit() override;
    void PsetListValue();
    void PcellInit();
    void btnSaveClick() override;
    void tbcheckClick() override;
    void tbPrintClick() override;
    void tbHelpClick() override;
    void Cell_BBSelChanged(int oldcol, int oldrow, int newcol, int newrow) override;
    void tbwizardClick();
    void SpeedButton1Click();
    // A label of the navigation page: its list position.
    void lbfbClick(int position);
    // Page 0 the sheet, page 1 the navigation page.
    void setNotebookPage(int page);
    int notebookPage() const { return page_; }

    const settlement::Profile &profile() const { return profile_; }
    int settlementType() const;

    QWidget *nbMainPage1 = nullptr;
    std::vector<QLabel *> NavLabels;   // per list position with a label
    QPushButton *SpeedButton1 = nullptr;

protected:
    QString helpFileName(int sheet) const override;
    void save(bool check);

private:
    const settlement::Profile &profile_;
    int page_ = 0;
};

class TFrmQYSDSHJ : public TSettlementForm {
    Q_OBJECT
public:
    explicit TFrmQYSDSHJ(QWidget *owner = nullptr, common::TTrans *trans = nullptr);
    ~TFrmQYSDSHJ() override;

    void Cell_BBMouseRClick(int col, int row);
    void PopupMenu1Popup();
    void blockItemClick(settlement::Block block, bool insert);

    QMenu *PopupMenu1 = nullptr;
    QAction *NInsert_Cell_15_1 = nullptr, *NDEL_Cell_15_1 = nullptr, *NInsert_cell_10_1 = nullptr,
            *NDel_cell_10_1 = nullptr, *NInsert_cell_10_2 = nullptr, *NDel_cell_10_2 = nullptr;
};
extern TFrmQYSDSHJ *FrmQYSDSHJ;

class Tfrm_QYSDSHJB : public TSettlementForm {
    Q_OBJECT
public:
    explicit Tfrm_QYSDSHJB(QWidget *owner = nullptr, common::TTrans *trans = nullptr);
    ~Tfrm_QYSDSHJB() override;
    // The decimal-places rule holds for every number cell here, date-styled or not.
    void Cell_BBAllowMove(int oldcol, int oldrow, int newcol, int newrow, int &approve) override;
};
extern Tfrm_QYSDSHJB *frm_QYSDSHJB;

void registerForms(common::FormCatalogue &catalogue);

}  // namespace qx::qysdshj
