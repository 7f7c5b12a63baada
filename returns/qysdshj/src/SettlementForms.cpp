/*
 * Builds the annual settlement return forms. TSettlementForm holds what both types share and is
 * driven by a settlement::Profile; TFrmQYSDSHJ (type A, the full profile) and Tfrm_QYSDSHJB (type
 * B) add their own parts. Forms open through registerForms, whose openers apply the open state,
 * call PsetFormInit and then finish the state. PsetFormInit fills the schedule list, prepares the
 * workbook and shows the sheet page. The schedule combo, the navigation labels and the notebook
 * page move together: a label selects its schedule and returns to the sheet page.
 */
#include "qx/business/FormOpening.h"
#include "qx/business/WorkbookInput.h"
#include "qx/cellview/TCell.h"
#include "qx/common/DataModules.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/qysdshj/Wizard.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace qx::qysdshj {

// Point at the live type A and type B form. Each constructor sets its own pointer, and each
// destructor clears it only while it still points at that instance, so an older form closing later
// leaves a newer one registered.
TFrmQYSDSHJ *FrmQYSDSHJ = nullptr;
Tfrm_QYSDSHJB *frm_QYSDSHJB = nullptr;

namespace {

// A schedule label of the navigation page: blue under the mouse, a click selects its schedule.
class NavLabel : public QLabel {
public:
    NavLabel(int position, TSettlementForm *form, QWidget *parent) : QLabel(parent), position_(position), form_(form) {
        setCursor(Qt::PointingHandCursor);
        setProperty("tag", position);
    }

protected:
    // A mouse release with any button selects this label's schedule through lbfbClick.
    void mouseReleaseEvent(QMouseEvent *) override { form_->lbfbClick(position_); }
    void enterEvent(QEnterEvent *) override { setStyleSheet(QStringLiteral("color: blue")); }
    void leaveEvent(QEvent *) override { setStyleSheet(QStringLiteral("color: black")); }

private:
    int position_;
    TSettlementForm *form_;
};

}  // namespace

// ---------------------------------------------------------------- the form of both types

TSettlementForm::TSettlementForm(const settlement::Profile &profile, QWidget *owner, common::TTrans *trans)
    : TFrm_SingleParent(owner, trans), profile_(profile) {
    setWindowTitle(profile.caption);
    RzPageControl1->setTabText(0, QLatin1Char(' ') + profile.caption + QLatin1Char(' '));
    tbHelp->setText(QStringLiteral("屏蔽填报说明"));
    tbwizard->show();
    tbPrint->setEnabled(false);
    connect(tbwizard, &QPushButton::clicked, this, [this] { tbwizardClick(); });

    // The navigation page: one label per schedule (positions 0 to 11), "返回" back to the sheet.
    nbMainPage1 = new QWidget(TabSheet1);
    nbMainPage1->setObjectName(QStringLiteral("nbMainPage1"));
    auto *pageLayout = new QVBoxLayout(nbMainPage1);
    auto *group = new QGroupBox(QStringLiteral("企业所得税汇缴导航"), nbMainPage1);
    auto *grid = new QVBoxLayout(group);
    // Type A gets positions 0 to 11 and type B gets 0 and 1; PsetListValue gives a label text only
    // where the schedule list has a caption for it.
    const int labels = profile.full ? 12 : 2;
    for (int pos = 0; pos < labels; ++pos) {
        auto *l = new NavLabel(pos, this, group);
        l->setObjectName(pos == 0 ? QStringLiteral("lbmain") : QStringLiteral("lbfb%1").arg(pos));
        grid->addWidget(l);
        NavLabels.push_back(l);
    }
    grid->addStretch(1);
    pageLayout->addWidget(group, 1);
    SpeedButton1 = new QPushButton(QStringLiteral("返回"), nbMainPage1);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    pageLayout->addWidget(SpeedButton1, 0, Qt::AlignRight);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    TabSheet1->layout()->addWidget(nbMainPage1);
    nbMainPage1->hide();
}

// Without a transaction the settlement type is 0. The schedule list, the help file names and the
// type formulas all take this number.
int TSettlementForm::settlementType() const { return Trans ? Trans->Getqysdshjlx() : 0; }

QString TSettlementForm::helpFileName(int sheet) const {
    return settlement::helpFileName(profile_, sheet, settlementType());
}

void TSettlementForm::PsetFormInit() {
    SetPolicyDir(profile_.policyDir);
    SetInitCellFile(profile_.templateName);
    // A TaxKind set by the opener, such as the one a reopened return passes, is kept; only an
    // empty one becomes 51.
    if (TaxKind.isEmpty()) TaxKind = QStringLiteral("51");
    PsetListValue();
    PcellInit();
    // After addItems the combo already sits at index 0, so setCurrentIndex(0) signals no change;
    // the handler is called directly to show the first schedule.
    cbBBSelect->setCurrentIndex(0);
    cbBBSelectChange();
    setNotebookPage(0);
}

void TSettlementForm::PsetListValue() {
    const settlement::ScheduleList list = settlement::scheduleList(profile_, settlementType());
    // Sheet numbers come as strings, one per caption; for type B of settlement type 3 they are "0"
    // and "3".
    SheetIndexList = list.sheets;
    HelpKeyList.clear();
    HelpTextList.clear();
    HelpLinkList.clear();
    cbBBSelect->clear();
    cbBBSelect->addItems(list.captions);
    cbBBSelect->setMaxVisibleItems(15);
    // The loop stops at the shorter of the label list and the caption list, and labels past the
    // captions keep their text.
    for (size_t pos = 0; pos < NavLabels.size() && int(pos) < list.captions.size(); ++pos)
        NavLabels[pos]->setText(list.captions[int(pos)]);
}

void TSettlementForm::PcellInit() {
    TFrm_SingleParent::PcellInit();
    // Without a loaded template there is no workbook to write into, so the header cells and
    // formulas are left alone.
    if (Cell_BB->GetFileName().isEmpty()) return;
    // Row 2 of sheet 0 takes the settlement type in column 2, the enterprise number in column 3,
    // and in column 4 the first four characters of GsSBRQ, so "20095" gives "2009".
    Cell_BB->SetCellDouble(2, 2, 0, settlementType());
    Cell_BB->SetCellString(3, 2, 0, Trans ? Trans->GetQYBH() : QString());
    Cell_BB->SetCellString(4, 2, 0, common::GsSBRQ.left(4));
    // The cross-region branch flag is stored with the return, so that a reopening can tell
    // whether it changed since.
    if (profile_.full) Cell_BB->SetCellString(5, 2, 0, Trans ? Trans->GetEXISTFZJG() : QString());
    for (int s = 0; s < Cell_BB->GetTotalSheets(); ++s) Cell_BB->SetScreenScale(s, 0.9);
    if (profile_.full) {
        // The formulas that depend on the settlement type are set before CalculateAll, so the
        // first calculation uses them.
        settlement::applyTypeFormulas(*Cell_BB, settlementType());
        // A template without the version sheet is refused. The warning asks for the return to be
        // deleted and entered again, and the combo, the toolbar buttons and the grid are disabled.
        if (!settlement::hasVersionSheet(*Cell_BB)) {
            ui::dialogs().warn(QStringLiteral("不是最新的模版，请您在【申报数据查询】处删除本次申报重新录入"),
                               ui::titleSystemInfo());
            for (QWidget *w : std::initializer_list<QWidget *>{cbBBSelect, tbwizard, tbHelp, tbcheck, btnSave, tbPrint,
                                                               Cell_BB})
                w->setEnabled(false);
        }
    }
    Cell_BB->CalculateAll();
}

void TSettlementForm::save(bool check) {
    common::D_TaxKindRec rec;
    PinitDtaxkind(rec);
    // The pending edit is committed and the workbook recalculated before any cell is read, so a
    // value still being typed reaches the totals and the record.
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    rec.Btk_ID = TaxKind;
    rec.DT_LEVYTYPE = profile_.reportType;
    rec.UPLOADFILE = profile_.savedFile;
    rec.RTP_ID = Trans ? Trans->GetQYBH() : QString();
    // The period is read from row 4 of sheet 0, columns 4 and 6, where the wizard writes the start
    // and end dates. The total comes from the profile's cell, which for type A is column 6, row
    // 47.
    rec.DH_BEGINDATE = Cell_BB->GetCellString(4, 4, 0);
    rec.DH_ENDDATE = Cell_BB->GetCellString(6, 4, 0);
    rec.DH_TOTAL = Cell_BB->GetCellDouble(profile_.totalCol, profile_.totalRow, 0);
    // The save options get the schedule list of the current settlement type; in the tests only
    // those schedules are stored.
    const settlement::ScheduleList list = settlement::scheduleList(profile_, settlementType());
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(rec, check, settlement::saveOptions(profile_, list, check));
}

void TSettlementForm::btnSaveClick() { save(false); }
// A plain save skips the check. tbcheck runs the check first, and in the tests a finding leaves no
// record saved.
void TSettlementForm::tbcheckClick() { save(true); }

void TSettlementForm::tbPrintClick() {
    CoolBar1->setFocus();
    business::TWorkbookSaveOptions o = settlement::saveOptions(
        profile_, settlement::scheduleList(profile_, settlementType()), false);
    o.printTitle = cbBBSelect->currentText();
    // dropped: a preview that did not run said why
    (void)fbPrintData(TaxKind, profile_.reportType, profile_.savedFile, o);
}

void TSettlementForm::tbHelpClick() {
    TFrm_SingleParent::tbHelpClick();
    // After the base toggles HelpHidden, the caption names the next action: show while the help is
    // hidden, hide while it is shown.
    tbHelp->setText(HelpHidden ? QStringLiteral("显示填报说明") : QStringLiteral("屏蔽填报说明"));
}

void TSettlementForm::Cell_BBSelChanged(int oldcol, int oldrow, int newcol, int newrow) {
    int keyRow = newrow;
    try {
        // Type A maps the row to the row whose help it shows; after two inserted rows, row 30 of
        // sheet 15 gives 28. Type B passes the row unchanged.
        if (profile_.full) keyRow = settlement::helpKeyRow(*Cell_BB, Cell_BB->GetCurSheet(), newrow);
    } catch (...) {
        // caught: a row without a help key shows the help of the row itself
    }
    TFrm_SingleParent::Cell_BBSelChanged(oldcol, oldrow, newcol, keyRow);
}

void TSettlementForm::setNotebookPage(int page) {
    // Any page other than 1 counts as 0. Page 0 shows the sheet panels and page 1 shows the
    // navigation page.
    page_ = page == 1 ? 1 : 0;
    Panel4->setVisible(page_ == 0);
    Splitter1->setVisible(page_ == 0);
    nbMainPage1->setVisible(page_ == 1);
}

void TSettlementForm::tbwizardClick() {
    setNotebookPage(1);
    CoolBar1->hide();
}

void TSettlementForm::SpeedButton1Click() {
    setNotebookPage(0);
    CoolBar1->show();
}

void TSettlementForm::lbfbClick(int position) {
    // Positions with no schedule in the combo are ignored, so a label past the list does nothing.
    if (position < 0 || position >= cbBBSelect->count()) return;
    cbBBSelect->setCurrentIndex(position);
    // The handler is called directly because setCurrentIndex emits no change when the index is
    // already current.
    cbBBSelectChange();
    CoolBar1->show();
    setNotebookPage(0);
}

// ---------------------------------------------------------------- type A

TFrmQYSDSHJ::TFrmQYSDSHJ(QWidget *owner, common::TTrans *trans) : TSettlementForm(settlement::profileA(), owner, trans) {
    FrmQYSDSHJ = this;
    setObjectName(QStringLiteral("FrmQYSDSHJ"));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto item = [this](const char *name, const char *caption, settlement::Block b, bool insert) {
        QAction *a = PopupMenu1->addAction(QString::fromUtf8(caption));
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, b, insert] { blockItemClick(b, insert); });
        return a;
    };
    NInsert_Cell_15_1 = item("NInsert_Cell_15_1", "新增(附表11明细)", settlement::Block::Schedule11, true);
    NDEL_Cell_15_1 = item("NDEL_Cell_15_1", "删除(附表11明细)", settlement::Block::Schedule11, false);
    NInsert_cell_10_1 = item("NInsert_cell_10_1", "新增(直接减免)", settlement::Block::Direct, true);
    NDel_cell_10_1 = item("NDel_cell_10_1", "删除(直接减免)", settlement::Block::Direct, false);
    NInsert_cell_10_2 = item("NInsert_cell_10_2", "新增(间接减免)", settlement::Block::Indirect, true);
    NDel_cell_10_2 = item("NDel_cell_10_2", "删除(间接减免)", settlement::Block::Indirect, false);
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { PopupMenu1Popup(); });
    connect(Cell_BB, &cellview::TCell::OnMouseRClick, this, [this](int c, int r) { Cell_BBMouseRClick(c, r); });
}

TFrmQYSDSHJ::~TFrmQYSDSHJ() {
    if (FrmQYSDSHJ == this) FrmQYSDSHJ = nullptr;
}

void TFrmQYSDSHJ::Cell_BBMouseRClick(int, int) { PopupMenu1->popup(QCursor::pos()); }

void TFrmQYSDSHJ::PopupMenu1Popup() {
    const int pos = cbBBSelect->currentIndex();
    // These are combo positions, not sheets. Position 6 shows the direct and indirect relief items
    // and position 11 shows the schedule-11 items; any other position hides all six.
    for (QAction *a : {NInsert_cell_10_1, NDel_cell_10_1, NInsert_cell_10_2, NDel_cell_10_2}) a->setVisible(pos == 6);
    for (QAction *a : {NInsert_Cell_15_1, NDEL_Cell_15_1}) a->setVisible(pos == 11);
}

void TFrmQYSDSHJ::blockItemClick(settlement::Block block, bool insert) {
    // The items work on the sheet shown: nothing happens where the block's marker is not.
    const int sheet = Cell_BB->GetCurSheet();
    // Schedule-11 items act only on sheet 15 and the relief items only on sheet 10. For example,
    // Direct on sheet 15 gives false != true and returns, while Direct on sheet 3 passes the first
    // test but fails the second.
    if ((block == settlement::Block::Schedule11) != (sheet == 15) || (sheet != 15 && sheet != 10)) return;
    if (insert) {
        Cell_BB->setFocus();
        // A template without the block's marker takes no row: said.
        if (!settlement::insertBlockRow(*Cell_BB, block))
            ui::dialogs().warn(qx::withCause(QStringLiteral("插入行失败！"), qx::WriteCause::Damaged), ui::titleSystemInfo());
    } else {
        // An empty text means the row was removed; otherwise the text gives the reason, for
        // example when the block is already at its least number of rows.
        const QString refusal = settlement::deleteBlockRow(*Cell_BB, block);
        if (!refusal.isEmpty()) ui::dialogs().warn(refusal, ui::titleSystemInfo());
    }
    // Recalculates after either action, so the block's total, whose range follows the rows, is up
    // to date.
    Cell_BB->CalculateAll();
}

// ---------------------------------------------------------------- type B

Tfrm_QYSDSHJB::Tfrm_QYSDSHJB(QWidget *owner, common::TTrans *trans)
    : TSettlementForm(settlement::profileB(), owner, trans) {
    frm_QYSDSHJB = this;
    setObjectName(QStringLiteral("frm_QYSDSHJB"));
}

Tfrm_QYSDSHJB::~Tfrm_QYSDSHJB() {
    if (frm_QYSDSHJB == this) frm_QYSDSHJB = nullptr;
}

void Tfrm_QYSDSHJB::Cell_BBAllowMove(int oldcol, int oldrow, int, int, int &approve) {
    namespace wi = business::workbookinput;
    const QString message = wi::leaveCellMessage(*Cell_BB, oldcol, oldrow, Cell_BB->GetCurSheet(), true);
    // Moving on is approved only when the cell being left has no complaint. Otherwise the cell is
    // rejected with the message, which in the tests also empties it.
    approve = message.isEmpty() ? 1 : 0;
    if (!message.isEmpty()) wi::rejectCell(*Cell_BB, oldcol, oldrow, message);
}

// ---------------------------------------------------------------- catalogue

namespace {

template <class Form>
QWidget *openSettlement(const common::OpenState &s) {
    auto *form = new Form(nullptr, s.trans);
    business::applyOpenState(*form, s);
    // A new return (mode 0) opens the profile's template; otherwise the file name set by the open
    // state, the saved copy, is kept.
    if (form->fGetMode() == 0) form->FileName = form->profile().templateName;
    form->PsetFormInit();
    business::finishOpenState(*form, s);
    // Type B is a window of its own, not a child of the main window's area.
    if (!form->profile().full) form->showMaximized();
    return form;
}

}  // namespace

void registerForms(common::FormCatalogue &catalogue) {
    catalogue.add(QStringLiteral("TFrmQYSDSHJ"), [](const common::OpenState &s) { return openSettlement<TFrmQYSDSHJ>(s); });
    catalogue.add(QStringLiteral("Tfrm_QYSDSHJB"),
                  [](const common::OpenState &s) { return openSettlement<Tfrm_QYSDSHJB>(s); });
    catalogue.add(QStringLiteral("TFrm_Wizard_First"), [](const common::OpenState &s) -> QWidget * {
        // One wizard at a time: a second request brings the open one forward.
        if (Frm_Wizard_First) {
            Frm_Wizard_First->raise();
            Frm_Wizard_First->activateWindow();
            return nullptr;
        }
        auto *w = new TFrm_Wizard_First(nullptr);
        w->Trans = s.trans;
        w->Area = s.area;
        // The return type comes from "bbType", and a missing key gives an empty string. The filing
        // way comes from "sbfs", which defaults to "0".
        w->SetBBtype(s.args.value(QStringLiteral("bbType")).toString());
        w->SetSBFS(s.args.value(QStringLiteral("sbfs"), QStringLiteral("0")).toString());
        w->show();
        return w;
    });
}

}  // namespace qx::qysdshj
