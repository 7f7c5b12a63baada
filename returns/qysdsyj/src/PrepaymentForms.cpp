/*
 * Builds the two prepayment return forms on the shared single-return form and registers them by
 * class name. Type A opens the A template and lists the main sheet, the branch allocation sheet
 * and the relief schedule as the taxpayer's case allows. Its PcellInit writes the taxpayer's
 * settings into a new return, sets which cells take typing for the case, fills the allocation
 * sheet, then shades and recalculates. Type B writes a few header cells of the B template. Both
 * save through fbSaveData with a header record built from the period cells (4,4) and (6,4) of
 * sheet 0 and a total read off the sheet.
 */
#include "qx/business/FormOpening.h"
#include "qx/cell/SheetOps.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/DataModules.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/qysdsyj/Prepayment.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace qx::qysdsyj {

// Each constructor sets its pointer; each destructor clears it only while it still points at that
// form, so closing an older form leaves a newer one's pointer in place.
TFrm_QYSDSYJ *Frm_QYSDSYJ = nullptr;
TFrm_QYSDSYJB *Frm_QYSDSYJB = nullptr;

namespace {

constexpr int kLocked = 5, kEditable = 2, kPeriodInput = 0, kPickedDate = 22;
// These name sheet 0 in the combo and match the templates' sheet labels.
const QString kCaptionA = QStringLiteral("企业所得税预缴申报表(A类)");
const QString kCaptionB = QStringLiteral("企业所得税预缴申报表(B类)");

// Writes the period of a new return into (4,4) and (6,4) of sheet 0 as "yyyy-mm-dd" text.
void writePeriod(cell::SheetOps &cell, const QString &declarationMethod) {
    // headerRecord reads these two cells back as the begin and end dates, so a new return saves
    // the period computed here.
    const auto [start, end] = prepayment::periodFor(QDate::currentDate(), declarationMethod);
    for (const auto &[col, date] : {std::pair{4, start}, std::pair{6, end}}) {
        cell.SetCellInput(col, 4, 0, kPeriodInput);
        cell.SetCellDateStyle(col, 4, 0, kPickedDate);
        cell.SetCellString(col, 4, 0, date.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

// Mode 5 is the one shadeByInput greys and the tests treat as taking no input.
void lock(cell::SheetOps &cell, int sheet, std::initializer_list<std::pair<int, int>> cells) {
    for (const auto &[c, r] : cells) cell.SetCellInput(c, r, sheet, kLocked);
}

// A whole number from a setting's text, or nothing (a setting that holds no number writes no value).
std::optional<int> wholeNumber(const QString &text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

// Empties the sheet list, the help lists and the combo, then lists sheet 0 under `caption`.
void startList(business::TFrm_SingleParent &form, const QString &caption) {
    form.SheetIndexList.clear();
    form.HelpKeyList.clear();
    form.HelpTextList.clear();
    form.HelpLinkList.clear();
    form.cbBBSelect->clear();
    // Entry i of SheetIndexList is the sheet shown for combo item i, so callers append to both
    // together.
    form.SheetIndexList << QStringLiteral("0");
    form.cbBBSelect->addItem(caption);
}

// The header record of a prepayment save: tax kind "51", the period of sheet 0 and the total.
common::D_TaxKindRec headerRecord(business::TFrm_SingleParent &form, const QString &levyType, const QString &file,
                                  double total) {
    common::D_TaxKindRec rec;
    // Fields not set below keep what PinitDtaxkind gave them; the period is taken as sheet text,
    // in the yyyy-MM-dd form that writePeriod writes.
    business::TFrm_SingleParent::PinitDtaxkind(rec);
    rec.Btk_ID = QStringLiteral("51");
    rec.DT_LEVYTYPE = levyType;
    rec.UPLOADFILE = file;
    rec.DH_BEGINDATE = form.Cell_BB->GetCellString(4, 4, 0);
    rec.DH_ENDDATE = form.Cell_BB->GetCellString(6, 4, 0);
    rec.DH_TOTAL = total;
    return rec;
}

void prepareForm(business::TFrm_SingleParent &form, const QString &caption) {
    form.setWindowTitle(caption);
    form.RzPageControl1->setTabText(0, QLatin1Char(' ') + caption + QLatin1Char(' '));
    form.tbHelp->hide();
    form.tbcheck->hide();
    form.tbwizard->hide();
    // Print starts disabled; the tests find it enabled after a save and in a print-only opening.
    form.tbPrint->setEnabled(false);
}

}  // namespace

// ---------------------------------------------------------------- type A

TFrm_QYSDSYJ::TFrm_QYSDSYJ(QWidget *owner, common::TTrans *trans) : TFrm_SingleParent(owner, trans) {
    Frm_QYSDSYJ = this;
    setObjectName(QStringLiteral("Frm_QYSDSYJ"));
    prepareForm(*this, QStringLiteral("企业所得税预缴(A类)"));
    Label1 = new QLabel(QStringLiteral("如果您作为总机构或分支机构申报企业所得税，请到主管地税局下载新的初始化文件重新进行客户端初始化."),
                        Panel4);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color: red"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Beside the sheet chooser the note takes two lines where one is too long for the screen.
    Label1->setWordWrap(true);
    // The note joins the sheet chooser's row, stretching, only when that panel's layout is a
    // horizontal box.
    if (auto *row = qobject_cast<QHBoxLayout *>(Panel4->layout())) row->addWidget(Label1, 1);
    pmOpt = new QMenu(this);
    pmOpt->setObjectName(QStringLiteral("pmOpt"));
    NInsert_Cell_1_1 = pmOpt->addAction(QStringLiteral("新增分支机构情况信息"));
    NInsert_Cell_1_1->setObjectName(QStringLiteral("NInsert_Cell_1_1"));
    NDel_Cell_1_1 = pmOpt->addAction(QStringLiteral("删除分支机构情况信息"));
    NDel_Cell_1_1->setObjectName(QStringLiteral("NDel_Cell_1_1"));
    // The two branch-row actions are shown or hidden each time the menu opens.
    connect(pmOpt, &QMenu::aboutToShow, this, [this] { pmOptPopup(); });
    connect(NInsert_Cell_1_1, &QAction::triggered, this, [this] { NInsert_Cell_1_1Click(); });
    connect(NDel_Cell_1_1, &QAction::triggered, this, [this] { NDel_Cell_1_1Click(); });
    connect(Cell_BB, &cellview::TCell::OnMouseRClick, this, [this](int c, int r) { Cell_BBMouseRClick(c, r); });
}

TFrm_QYSDSYJ::~TFrm_QYSDSYJ() {
    if (Frm_QYSDSYJ == this) Frm_QYSDSYJ = nullptr;
}

void TFrm_QYSDSYJ::PsetFormInit() {
    SetInitCellFile(QStringLiteral("DEnterpriseCZ.cll"));
    TaxKind = QStringLiteral("51");
    PsetListValue();
    PcellInit();
    PMemo->hide();
    // The handler is also called directly, since setting an index the combo already holds emits no
    // change.
    cbBBSelect->setCurrentIndex(0);
    cbBBSelectChange();
}

void TFrm_QYSDSYJ::PsetListValue() {
    startList(*this, kCaptionA);
    // Without Trans the form counts as kind 0 with no flag, a single enterprise.
    const int kind = Trans ? Trans->Getqysdssblx() : 0;
    const QString flag = Trans ? Trans->GetEXISTFZJG() : QString();
    // The allocation sheet is listed for any nonzero kind with flag "01", and the relief schedule
    // for every case but a branch. A head office gets three entries, a branch and a single
    // enterprise two each, so combo index 1 is sheet 1 or sheet 2 depending on the case.
    if (kind != 0 && flag == QLatin1String("01")) {
        SheetIndexList << QStringLiteral("1");
        cbBBSelect->addItem(QStringLiteral("企业所得税汇总纳税分支机构分配表"));
    }
    if (prepayment::caseOf(kind, flag) != prepayment::Case::Branch) {
        SheetIndexList << QStringLiteral("2");
        cbBBSelect->addItem(QStringLiteral("企业所得税备案类减免项目表"));
    }
}

void TFrm_QYSDSYJ::PcellInit() {
    TFrm_SingleParent::PcellInit();
    // Nothing is written when the template failed to load or there is no taxpayer.
    if (Cell_BB->GetFileName().isEmpty() || !Trans) return;
    cell::SheetOps &c = *Cell_BB;
    const common::TTrans &t = *Trans;
    // Mode 0 is a new return: only it gets the taxpayer's settings, names and period, and a
    // reopened return keeps its saved cells.
    if (fGetMode() == 0) {
        c.SetCellDouble(2, 2, 0, t.Getqysdssblx());
        if (const auto flag = wholeNumber(t.GetSDSYJBZ())) c.SetCellDouble(3, 2, 0, *flag);
        // The enterprise number as a number only when it is one: taxpayer numbers may hold letters.
        const QString qybh = t.GetQYBH();
        bool digits = !qybh.isEmpty();
        for (const QChar ch : qybh) digits = digits && ch.isDigit();
        // Any 15-digit value is exact in a double, so such a number is stored without loss; longer
        // numbers and numbers with letters stay text.
        if (digits && qybh.size() <= 15) c.SetCellDouble(5, 2, 0, qybh.toDouble());
        else c.SetCellString(5, 2, 0, qybh);
        c.SetCellString(6, 2, 0, t.GetEXISTFZJG());
        // The settings are percentages: 25 is written as 0.25.
        c.SetCellDouble(5, 25, 0, t.GetQYSDSYJ_ZJGYFTBL() / 100.0);
        c.SetCellDouble(5, 27, 0, t.GetQYSDSYJ_ZYCZJZFPBL() / 100.0);
        c.SetCellDouble(5, 29, 0, t.GetQYSDSYJ_FJJGFTBL() / 100.0);
        c.SetCellString(4, 5, 0, t.GetQYMC());
        c.SetCellString(4, 6, 0, t.GetSWDJZH());
        writePeriod(c, t.GetSDSSBFS());
    }
    // The case rules run in both modes, so a reopened return gets the instalment of the taxpayer's
    // current yearly amount and the input modes of the current case.
    const bool instalments = t.GetSDSYJBZ() == QLatin1String("1");
    switch (prepayment::caseOf(t)) {
    case prepayment::Case::HeadOffice:
        c.SetCellString(4, 5, prepayment::kAllocationSheet, t.GetSWDJZH());
        c.SetCellString(8, 5, prepayment::kAllocationSheet, t.GetQYMC());
        for (int r : {25, 27, 29}) c.SetCellInput(5, r, 0, kEditable);
        PSetCellYJ(instalments);
        PSetCellFZJG(false);
        break;
    case prepayment::Case::Branch:
        lock(c, 0, {{5, 25}, {5, 27}, {5, 29}});
        PSetCellFZJG(true);
        break;
    case prepayment::Case::SingleEnterprise:
        lock(c, 0, {{5, 25}, {5, 27}, {5, 29}});
        PSetCellYJ(instalments);
        PSetCellFZJG(false);
        break;
    }
    // These computed rows are locked after the case rules so that no case leaves them open.
    // Shading comes next because shadeByInput reads the final input modes, and CalculateAll runs
    // last so formulas see the written values.
    lock(c, 0, {{5, 13}, {6, 13}, {6, 14}, {5, 16}, {6, 16}, {5, 26}, {6, 26}, {5, 28}, {6, 28}, {5, 32}, {6, 32}});
    if (fGetMode() == 0) PSetCellMainSubInfo(t.Getqysdssblx(), t.GetEXISTFZJG());
    prepayment::shadeByInput(c);
    c.CalculateAll();
}

void TFrm_QYSDSYJ::PSetCellYJ(bool instalments) {
    if (!instalments) {
        PSetCellInitFormula();
        return;
    }
    lock(*Cell_BB, 0, {{5, 15}, {6, 15}});
    // Method "0" divides the yearly amount by 12, any other by 4. An amount that is not a number
    // leaves (5,23) as it was.
    const bool monthly = Trans && Trans->GetSDSSBFS() == QLatin1String("0");
    if (const auto share = prepayment::instalment(Trans ? Trans->GetSDSYJJE() : QString(), monthly))
        Cell_BB->SetCellDouble(5, 23, 0, *share);
}

// Without instalments, (5,14) loses its template formula and takes typing; of row 15 only column 6
// takes typing.
void TFrm_QYSDSYJ::PSetCellInitFormula() {
    Cell_BB->SetCellInput(5, 15, 0, kLocked);
    Cell_BB->SetCellInput(6, 15, 0, kEditable);
    Cell_BB->SetCellInput(5, 14, 0, kEditable);
    Cell_BB->SetFormula(5, 14, 0, QString());
}

// A branch types rows 30-31, with the row 30 formulas removed, and has rows 9-11 locked; every
// other case types rows 9-11 and has rows 30-31 locked.
void TFrm_QYSDSYJ::PSetCellFZJG(bool isBranch) {
    for (int col : {5, 6}) {
        for (int row : {9, 10, 11}) Cell_BB->SetCellInput(col, row, 0, isBranch ? kLocked : kEditable);
        for (int row : {30, 31}) Cell_BB->SetCellInput(col, row, 0, isBranch ? kEditable : kLocked);
    }
    if (isBranch) {
        Cell_BB->SetFormula(5, 30, 0, QString());
        Cell_BB->SetFormula(6, 30, 0, QString());
    }
}

void TFrm_QYSDSYJ::PSetCellMainSubInfo(int declarationKind, const QString &branchFlag) {
    if (!Trans) return;
    switch (prepayment::caseOf(declarationKind, branchFlag)) {
    case prepayment::Case::HeadOffice: {
        // MoveToCell, used while branch rows are inserted, takes no sheet, so the allocation sheet
        // is made current first.
        Cell_BB->SetCurSheet(prepayment::kAllocationSheet);
        for (const auto &[col, text] : {std::pair{4, Trans->GetSWDJZH()}, std::pair{8, Trans->GetQYMC()}}) {
            Cell_BB->SetCellString(col, 5, prepayment::kAllocationSheet, text);
            Cell_BB->SetCellInput(col, 5, prepayment::kAllocationSheet, kLocked);
        }
        // A template without the branch block's marker takes no branch: said.
        if (!prepayment::fillHeadOfficeBranches(*Cell_BB, *Trans))
            ui::dialogs().warn(qx::withCause(QStringLiteral("填写分支机构信息失败！"), qx::WriteCause::Damaged),
                               ui::titleSystemInfo());
        break;
    }
    case prepayment::Case::Branch: prepayment::fillBranchRow(*Cell_BB, *Trans); break;
    case prepayment::Case::SingleEnterprise: break;
    }
}

void TFrm_QYSDSYJ::btnSaveClick() {
    if (!Trans) return;
    const prepayment::Case c = prepayment::caseOf(*Trans);
    // A head office must have at least one branch row written, and an empty first identification
    // cell means none was; in that case nothing is saved.
    if (c == prepayment::Case::HeadOffice &&
        Cell_BB->GetCellString(2, prepayment::kFirstBranchRow, prepayment::kAllocationSheet).isEmpty()) {
        ui::dialogs().warn(QStringLiteral("你没有填写总分支机构分配表！"), ui::titleSystemInfo());
        return;
    }
    // Ends any typing in progress and recalculates, so declaredTotal reads current totals.
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(headerRecord(*this, QStringLiteral("37"), QStringLiteral("51YJA.dat"),
                            prepayment::declaredTotal(*Cell_BB, c, Trans->GetSDSYJBZ() == QLatin1String("1"))),
               true);
}

void TFrm_QYSDSYJ::tbPrintClick() {
    // dropped: a preview that did not run said why
    (void)fbPrintData(QStringLiteral("51"), QStringLiteral("37"), QStringLiteral("51YJA.dat"));
}

void TFrm_QYSDSYJ::pmOptPopup() {
    // Combo index 1 is the allocation sheet only for a head office, and a head office is the only
    // case that may add or remove branch rows.
    const bool show = cbBBSelect->currentIndex() == 1 && Trans && prepayment::caseOf(*Trans) == prepayment::Case::HeadOffice;
    NInsert_Cell_1_1->setVisible(show);
    NDel_Cell_1_1->setVisible(show);
}

void TFrm_QYSDSYJ::NInsert_Cell_1_1Click() {
    Cell_BB->setFocus();
    const int sheet = Cell_BB->GetCurSheet();
    // The new branch row sits just above the moved marker, and the cursor goes there.
    if (const int marker = prepayment::insertBranchRow(*Cell_BB, sheet)) Cell_BB->MoveToCell(2, marker - 1);
}

void TFrm_QYSDSYJ::NDel_Cell_1_1Click() {
    const int sheet = Cell_BB->GetCurSheet();
    // Without a marker nothing happens and nothing is said, so a false from deleteBranchRow means
    // the block is at its template size.
    const int marker = fiGetBottomMark(sheet, QLatin1String(prepayment::kMarker));
    if (marker == 0) return;
    if (!prepayment::deleteBranchRow(*Cell_BB, sheet))
        ui::dialogs().warn(QStringLiteral("已经到达最小行数，不能再继续删除！"), ui::titleSystemInfo());
}

// ---------------------------------------------------------------- type B

TFrm_QYSDSYJB::TFrm_QYSDSYJB(QWidget *owner, common::TTrans *trans) : TFrm_SingleParent(owner, trans) {
    Frm_QYSDSYJB = this;
    setObjectName(QStringLiteral("Frm_QYSDSYJB"));
    prepareForm(*this, QStringLiteral("企业所得税预缴B"));
}

TFrm_QYSDSYJB::~TFrm_QYSDSYJB() {
    if (Frm_QYSDSYJB == this) Frm_QYSDSYJB = nullptr;
}

void TFrm_QYSDSYJB::PsetFormInit() {
    SetInitCellFile(QStringLiteral("D_EnterpriseHD.cll"));
    TaxKind = QStringLiteral("51");
    PsetListValue();
    PcellInit();
    PMemo->hide();
    // Hides the panel beside the sheet chooser, whose only entry here is sheet 0.
    Panel4->hide();
}

void TFrm_QYSDSYJB::PsetListValue() {
    startList(*this, kCaptionB);
}

void TFrm_QYSDSYJB::PcellInit() {
    TFrm_SingleParent::PcellInit();
    // Only a new return is written; a reopened one shows its saved cells.
    if (Cell_BB->GetFileName().isEmpty() || !Trans || fGetMode() != 0) return;
    Cell_BB->SetCellString(2, 2, 0, Trans->GetQYBH());
    // The year is the first four characters of GsSBRQ: "20095" gives "2009".
    Cell_BB->SetCellString(3, 2, 0, common::GsSBRQ.left(4));
    Cell_BB->SetCellString(4, 6, 0, Trans->GetSWDJZH());
    Cell_BB->SetCellString(4, 5, 0, Trans->GetQYMC());
    writePeriod(*Cell_BB, Trans->GetSDSSBFS());
    Cell_BB->CalculateAll();
}

// Saves under levy type 38 with the total at (6,27), where the A form uses 37 and a total that
// depends on the case.
void TFrm_QYSDSYJB::btnSaveClick() {
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(headerRecord(*this, QStringLiteral("38"), QStringLiteral("51YJB.dat"), Cell_BB->GetCellDouble(6, 27, 0)),
               true);
}

void TFrm_QYSDSYJB::tbPrintClick() {
    // dropped: a preview that did not run said why
    (void)fbPrintData(QStringLiteral("51"), QStringLiteral("38"), QStringLiteral("51YJB.dat"));
}

// ---------------------------------------------------------------- catalogue

namespace {

// The open state is applied first, since fGetMode reads the mode it sets. Only a new return is
// pointed at the blank template, and PsetFormInit then builds the sheet list and cells before
// finishOpenState runs.
template <class Form>
QWidget *openPrepayment(const common::OpenState &s, const char *templateName) {
    auto *form = new Form(nullptr, s.trans);
    business::applyOpenState(*form, s);
    if (form->fGetMode() == 0) form->FileName = QLatin1String(templateName);
    form->PsetFormInit();
    business::finishOpenState(*form, s);
    return form;
}

}  // namespace

// The template names match those PsetFormInit passes to SetInitCellFile.
void registerForms(common::FormCatalogue &catalogue) {
    catalogue.add(QStringLiteral("TFrm_QYSDSYJ"),
                  [](const common::OpenState &s) { return openPrepayment<TFrm_QYSDSYJ>(s, "DEnterpriseCZ.cll"); });
    catalogue.add(QStringLiteral("TFrm_QYSDSYJB"),
                  [](const common::OpenState &s) { return openPrepayment<TFrm_QYSDSYJB>(s, "D_EnterpriseHD.cll"); });
}

}  // namespace qx::qysdsyj
