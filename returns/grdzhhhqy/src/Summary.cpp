/*
 * Defines two investor summary returns, one for sole proprietorships and one for partnerships,
 * which share one form class and one wizard class driven by a table of SummaryProfile entries. The
 * wizard lists the enterprise's partners and fixes the period to the previous calendar year. It
 * previews the values it will fill, and on finish either reopens the investor's saved summary in
 * the open batch or creates a new one prefilled from the partner record. The form saves, checks
 * and prints using the profile's report type and a file name built from the investor number.
 * registerSummaryForms adds each profile's form opener and wizard opener to the catalogue under
 * the profile's class names.
 */
#include "qx/grdzhhhqy/Summary.h"
#include "qx/ui/AreaWindow.h"

#include "qx/business/CheckCell.h"
#include "qx/business/Forms.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/CommonClass.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/PolicyHelp.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::grdzhhhqy {

namespace {
QString summaryText(const char *text) { return QString::fromUtf8(text); }
QString iso(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
}  // namespace

// The table is built once, on the first call, by an immediately run lambda. The returned reference
// and pointers into it stay valid for the program's life, which forms and wizards depend on
// because they keep a pointer to their profile.
const std::vector<SummaryProfile> &summaryProfiles() {
    static const std::vector<SummaryProfile> profiles = [] {
        SummaryProfile sole;
        sole.formClass = QStringLiteral("TFrm_GRDZQYTZZGRSDSHZ");
        sole.wizardClass = QStringLiteral("TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB");
        sole.reportType = QStringLiteral("8");
        sole.caption = summaryText("个人独资企业投资者个人所得税汇总申报");
        sole.wizardCaption = summaryText("个人独资企业投资者个人所得税汇总申报");
        sole.templateName = QStringLiteral("D_PINVEHZ.CLL");
        sole.savedPrefix = QStringLiteral("D_PINVEHZ");
        sole.policyDir = QStringLiteral("D_PINVEHZ");
        sole.sheetCaption = summaryText("个人独资企业投资者个人所得税汇总申报表");
        // total is the cell the summary total is read from when the return record is built.
        sole.total = {8, 24, 0};
        // When this is set, the wizard preview and the new form both add the enterprise name.
        sole.soleProprietorship = true;
        SummaryProfile partner;
        partner.formClass = QStringLiteral("TFrm_HHQYTZZGRSDSHZ");
        partner.wizardClass = QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ");
        partner.reportType = QStringLiteral("9");
        partner.caption = summaryText("合伙企业投资者个人所得税汇总申报");
        partner.wizardCaption = summaryText("合伙企业投资者个人所得税汇总申报表填写向导");
        partner.templateName = QStringLiteral("D_INVESTHZ.CLL");
        partner.savedPrefix = QStringLiteral("D_INVESTHZ");
        partner.policyDir = QStringLiteral("D_INVESTHZ");
        partner.sheetCaption = summaryText("合伙企业投资者个人所得税汇总申报表");
        partner.total = {8, 20, 0};
        return std::vector<SummaryProfile>{sole, partner};
    }();
    return profiles;
}

// Matches either class name, so a form and its wizard find the same profile. An unknown name gives
// nullptr, and the subclass constructors below dereference the result, so they must pass names
// present in the table.
const SummaryProfile *summaryProfile(const QString &name) {
    for (const SummaryProfile &p : summaryProfiles())
        if (p.formClass == name || p.wizardClass == name) return &p;
    return nullptr;
}

// ---------------------------------------------------------------- the summary forms

TFrm_InvestorSummary::TFrm_InvestorSummary(QWidget *owner, common::TTrans *trans, const SummaryProfile &profile)
    : TFrm_SingleParent(owner, trans), profile_(&profile) {
    setWindowTitle(profile.caption);
}

// Order matters: the sheet list must be filled before index 0 is selected, and PcellInit runs
// before the sheet change is applied.
void TFrm_InvestorSummary::PsetFormInit() {
    SetInitCellFile(profile_->templateName);
    TaxKind = QStringLiteral("05");
    SetPolicyDir(profile_->policyDir);
    PsetListValue();
    PcellInit();
    if (cbBBSelect->count() > 0) cbBBSelect->setCurrentIndex(0);
    Panel4->hide();
    PMemo->hide();
    tbHelp->hide();
    cbBBSelectChange();
}

void TFrm_InvestorSummary::PsetListValue() {
    SheetIndexList.clear();
    HelpKeyList.clear();
    HelpTextList.clear();
    HelpLinkList.clear();
    cbBBSelect->clear();
    // The summary has a single sheet, index 0.
    SheetIndexList << QStringLiteral("0");
    cbBBSelect->addItem(profile_->sheetCaption);
    // The policy helper is created only once per form; later calls keep the existing one.
    if (!PolicyHelp) PolicyHelp = std::make_unique<common::Tpolicy>();
    PolicyLabels = {lbpolicy1, lbpolicy2, lbpolicy3, lbpolicy4, lbpolicy5};
}

void TFrm_InvestorSummary::PcellInit() {
    TFrm_SingleParent::PcellInit();
    // A saved summary names its investor in (4,2): the next save writes the same file.
    if (Mode == 1 && !Cell_BB->GetFileName().isEmpty()) {
        const business::CellRef &at = summarycell::investorNo;
        // In edit mode, this replaces any InvestorNo the opener set with the value stored in the
        // file.
        InvestorNo = Cell_BB->GetCellString(at.col, at.row, at.sheet).trimmed();
    }
}

void TFrm_InvestorSummary::cbBBSelectChange() {
    TFrm_SingleParent::cbBBSelectChange();
    // Puts the cursor on the top-left cell after each sheet change.
    Cell_BB->MoveToCell(1, 1);
}

QString TFrm_InvestorSummary::savedFileName() const {
    // For example, the sole proprietorship profile with investor number 123 gives
    // D_PINVEHZ_123.dat; an empty number gives D_PINVEHZ_.dat.
    return profile_->savedPrefix + QLatin1Char('_') + InvestorNo + QStringLiteral(".dat");
}

common::D_TaxKindRec TFrm_InvestorSummary::record() const {
    common::D_TaxKindRec rec;
    // Base fields are filled first, and the summary's own values then override them.
    PinitDtaxkind(rec);
    rec.Btk_ID = QStringLiteral("05");
    rec.DT_LEVYTYPE = profile_->reportType;
    rec.UPLOADFILE = savedFileName();
    rec.RTN_ID = InvestorNo;
    // The period dates are read as cell text, and the total is read as a number from the profile's
    // total cell.
    const business::CellRef &a = summarycell::periodStart, &b = summarycell::periodEnd, &t = profile_->total;
    rec.DH_BEGINDATE = Cell_BB->GetCellString(a.col, a.row, a.sheet);
    rec.DH_ENDDATE = Cell_BB->GetCellString(b.col, b.row, b.sheet);
    rec.DH_TOTAL = Cell_BB->GetCellDouble(t.col, t.row, t.sheet);
    // Without Trans the taxpayer number is left empty.
    rec.RTP_ID = Trans ? Trans->GetQYBH() : QString();
    return rec;
}

void TFrm_InvestorSummary::btnSaveClick() {
    TFrm_SingleParent::btnSaveClick();
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveDataPersonInvest(record(), false);
}

void TFrm_InvestorSummary::tbcheckClick() {
    TFrm_SingleParent::tbcheckClick();
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveDataPersonInvest(record(), true);
}

void TFrm_InvestorSummary::tbPrintClick() {
    TFrm_SingleParent::tbPrintClick();
    // dropped: a preview that did not run said why
    (void)fbPrintData(QStringLiteral("05"), profile_->reportType, savedFileName());
}

TFrm_GRDZQYTZZGRSDSHZ::TFrm_GRDZQYTZZGRSDSHZ(QWidget *owner, common::TTrans *trans)
    : TFrm_InvestorSummary(owner, trans, *summaryProfile(QStringLiteral("TFrm_GRDZQYTZZGRSDSHZ"))) {}
TFrm_HHQYTZZGRSDSHZ::TFrm_HHQYTZZGRSDSHZ(QWidget *owner, common::TTrans *trans)
    : TFrm_InvestorSummary(owner, trans, *summaryProfile(QStringLiteral("TFrm_HHQYTZZGRSDSHZ"))) {}

// Returns a new form with no parent for either known class name, and nullptr for any other name.
TFrm_InvestorSummary *createSummary(const QString &formClass, common::TTrans *trans) {
    if (formClass == QLatin1String("TFrm_GRDZQYTZZGRSDSHZ")) return new TFrm_GRDZQYTZZGRSDSHZ(nullptr, trans);
    if (formClass == QLatin1String("TFrm_HHQYTZZGRSDSHZ")) return new TFrm_HHQYTZZGRSDSHZ(nullptr, trans);
    return nullptr;
}

// ---------------------------------------------------------------- the wizards

TFram_WizardFirst_GRDZQYTZZGRSDSHZSB::TFram_WizardFirst_GRDZQYTZZGRSDSHZSB(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fram_WizardFirst_GRDZQYTZZGRSDSHZSB"));
    // The investor and the period the summary opens for: a choice, nothing kept.
    ui::notInput(this);
    auto *v = new QVBoxLayout(this);
    Label2 = new QLabel(summaryText("请选择投资者:"), this);
    v->addWidget(Label2);
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    v->addWidget(ListBox1, 1);
    auto *period = new QHBoxLayout;
    Label1 = new QLabel(summaryText("报表属期："), this);
    cxSpinEdit1 = new QSpinBox(this);
    cxSpinEdit1->setObjectName(QStringLiteral("cxSpinEdit1"));
    // The year range covers four-digit years; the summary wizard sets the value and then locks it.
    cxSpinEdit1->setRange(1900, 9999);
    RzLabel6 = new QLabel(summaryText("年"), this);
    cxSpinEdit2 = new QSpinBox(this);
    cxSpinEdit2->setObjectName(QStringLiteral("cxSpinEdit2"));
    // The summary wizard hides the month, since it always uses whole years.
    cxSpinEdit2->setRange(1, 12);
    cxSpinEdit2->setValue(1);
    RzLabel7 = new QLabel(summaryText("月"), this);
    period->addWidget(Label1);
    period->addWidget(cxSpinEdit1);
    period->addWidget(RzLabel6);
    period->addWidget(cxSpinEdit2);
    period->addWidget(RzLabel7);
    period->addStretch(1);
    v->addLayout(period);
}

TSummaryWizard::TSummaryWizard(const SummaryProfile &profile, QWidget *owner)
    : TFrm_WiszardParent(owner), profile_(&profile) {
    setWindowTitle(profile.wizardCaption);
    // Centred on the main window (or on the screen without one).
    QWidget *main = nullptr;
    // Keeps the last visible main window found among the top-level widgets. With none, area is an
    // empty rectangle and the wizard is not moved.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow") && w->isVisible()) main = w;
    const QRect area = main ? main->frameGeometry() : QRect();
    if (area.isValid()) move(area.center() - rect().center());
}

// The cast yields nullptr when opened_ does not hold a summary form.
TFrm_InvestorSummary *TSummaryWizard::opened() const { return qobject_cast<TFrm_InvestorSummary *>(opened_.data()); }

void TSummaryWizard::FormShow() {
    SetLevyType(profile_->reportType);
    // The frames are created on each show and handed to SetStepFrames; FormClose only drops the
    // pointers to them.
    first = new TFram_WizardFirst_GRDZQYTZZGRSDSHZSB;
    finish = new common::TFram_WizardFinish;
    SetStepFrames({first, finish});
    if (Trans && !Trans->PartnerInfo.empty()) {
        first->ListBox1->clear();
        // List rows must follow PartnerInfo's order, because selected() indexes PartnerInfo by the
        // current row.
        for (const common::TPartner &p : Trans->PartnerInfo) first->ListBox1->addItem(p.RP_NAME);
    }
    // Preselects the first investor. An empty list has no current row, so selected() returns
    // nullptr.
    if (first->ListBox1->count() > 0) first->ListBox1->setCurrentRow(0);
    first->Label1->setText(summaryText("报表属期："));
    // The summary is always of the whole previous calendar year.
    first->cxSpinEdit1->setValue(Today.year() - 1);
    first->cxSpinEdit1->setEnabled(false);
    first->cxSpinEdit2->hide();
    first->RzLabel7->hide();
    // Starts on the first step; SPNextClick acts only there.
    PsetWizardStatu(0);
}

const common::TPartner *TSummaryWizard::selected() const {
    if (!Trans || !first) return nullptr;
    const int row = first->ListBox1->currentRow();
    // Covers both no selection (row -1) and a list longer than PartnerInfo. The returned pointer
    // is valid only while PartnerInfo is unchanged.
    if (row < 0 || row >= int(Trans->PartnerInfo.size())) return nullptr;
    return &Trans->PartnerInfo[size_t(row)];
}

// After FormClose has cleared the frame, the previous year is used.
int TSummaryWizard::year() const { return first ? first->cxSpinEdit1->value() : Today.year() - 1; }

void TSummaryWizard::SPNextClick() {
    PFrame->setFocus();
    // Acts only on the first step, so the preview is filled once per pass.
    if (Step() != 0) return;
    const common::TPartner *p = selected();
    // Without a picked investor, the wizard stays on the first step.
    if (!p) return;
    const int y = year();
    PsetWizardStatu(1);
    // heads and values are written pairwise by index, so each entry added to one list needs its
    // partner in the other.
    QStringList heads{summaryText("投资者身份证号码"), summaryText("投资者姓名"), summaryText("投资者经常居住地址"), summaryText("投资者电话"), summaryText("纳税人编码")};
    QStringList values{p->RP_CERTID, p->RP_NAME, p->RP_ADDRESS, p->RP_TEL, Trans->GetQYBH()};
    if (profile_->soleProprietorship) {
        heads << summaryText("独资企业名称");
        values << Trans->GetQYMC();
    }
    heads << summaryText("申报开始日期") << summaryText("申报结束日期");
    values << iso(QDate(y, 1, 1)) << iso(QDate(y, 12, 31));
    // The row count follows the lists: 8 rows for a sole proprietorship, 7 for a partnership.
    finish->tsGrid1->setRowCount(int(heads.size()));
    for (int i = 0; i < heads.size(); ++i) {
        finish->setCell(0, i, heads[i]);
        finish->setCell(1, i, values[i]);
    }
}

void TSummaryWizard::SPFinishClick() {
    // Re-reads the current row rather than relying on the preview, so the finish uses whichever
    // investor is selected now.
    const common::TPartner *p = selected();
    if (!p) return;
    const int y = year();
    const QString start = iso(QDate(y, 1, 1)), end = iso(QDate(y, 12, 31));
    const QString qybh = Trans->GetQYBH();
    common::D_TaxKindRec found;
    found.DT_LEVYTYPE = profile_->reportType;
    bool exists = false;
    try {
        // An empty batch id means there is no open batch, so the summary counts as new without a
        // further query.
        const QString batch = common::TCommonClass::fGetBatch_ID(qybh);
        // fGetIfExp fills found with the saved record that the reopen branch reads.
        exists = !batch.isEmpty() &&
                 common::TCommonClass::fGetIfExp(qybh, QStringLiteral("05"), batch, found, p->RTN_ID);
    } catch (const db::Error &e) {
        // An investor's summary that may be saved is never begun again as a new one.
        ui::dialogs().warn(db::withCause(QStringLiteral("申报数据查询错误"), e));
        return;
    }
    // state carries the transaction and area used by both branches; only the reopen branch adds
    // arguments to it.
    common::OpenState state;
    state.trans = Trans;
    state.area = Area;
    TFrm_InvestorSummary *form = nullptr;
    if (exists) {
        // The investor's summary of the open batch is reopened as it was saved, whatever the year.
        business::TCheckCell check;
        // If the saved data fails its check, nothing opens and the wizard stays open.
        if (!check.fCheckExistData(Trans, found.Btk_ID, profile_->reportType, found.DT_ID)) return;
        form = createSummary(profile_->formClass, Trans);
        common::OpenState saved = state;
        // Mode 1 makes PcellInit read the investor number back from the saved file.
        saved.args = {{QStringLiteral("mode"), 1},
                      {QStringLiteral("sbfs"), found.DH_SBFS},
                      {QStringLiteral("fileName"), found.UPLOADFILE},
                      {QStringLiteral("fillDate"), found.ZBTAX_DATE},
                      {QStringLiteral("dtid"), found.DT_ID},
                      {QStringLiteral("taxKind"), found.Btk_ID},
                      {QStringLiteral("batchId"), found.DT_BANCHID},
                      {QStringLiteral("sendSign"), found.DH_SENDSIGN}};
        business::applyOpeningState(*form, saved);
        // Set before init as a fallback; PcellInit replaces it with the file's value in edit mode.
        form->InvestorNo = found.RTN_ID;
        form->PsetFormInit();
    } else {
        form = createSummary(profile_->formClass, Trans);
        // A new summary starts in mode 0 from the blank template, so PcellInit leaves the
        // InvestorNo set here unchanged.
        form->SetSBFS(QStringLiteral("0"));
        form->FileName = profile_->templateName;
        form->PSetMode(0);
        form->InvestorNo = p->RTN_ID;
        form->PsetFormInit();
        // Cells are written only after PsetFormInit has set up the template.
        cell::SheetOps &c = *form->Cell_BB;
        const auto text = [&](const business::CellRef &at, const QString &v) { c.SetCellString(at.col, at.row, at.sheet, v); };
        text(summarycell::investorNo, p->RTN_ID);
        form->FillDate = iso(Today);
        text(summarycell::qybh, qybh);
        // Both period cells get a date value and input type 5, and together they cover the whole
        // chosen year.
        for (const auto &[at, value] : {std::pair{summarycell::periodStart, start}, std::pair{summarycell::periodEnd, end}}) {
            c.SetCellDateTime(at.col, at.row, at.sheet, value);
            c.SetCellInput(at.col, at.row, at.sheet, 5);
        }
        text(summarycell::name, p->RP_NAME);
        text(summarycell::certId, p->RP_CERTID);
        text(summarycell::address, p->RP_ADDRESS);
        text(summarycell::phone, p->RP_TEL);
        if (profile_->soleProprietorship) text(summarycell::enterpriseName, Trans->GetQYMC());
        // Recalculates after all prefilled values are in, so dependent cells show them before the
        // form is displayed.
        c.CalculateAll();
    }
    // Both branches end here, and the wizard closes after handing over the form.
    opened_ = business::showReturnForm(form, state);
    close();
}

// With the pointers cleared, selected() returns nullptr and year() falls back to its default.
void TSummaryWizard::FormClose() {
    // The frames are the wizard's children and go with it; nothing refers to them after closing.
    first = nullptr;
    finish = nullptr;
}

TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB::TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB(QWidget *owner)
    : TSummaryWizard(*summaryProfile(QStringLiteral("TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB")), owner) {}
TFrm_Wiszard_First_HHQYTZZGRSDSHZ::TFrm_Wiszard_First_HHQYTZZGRSDSHZ(QWidget *owner)
    : TSummaryWizard(*summaryProfile(QStringLiteral("TFrm_Wiszard_First_HHQYTZZGRSDSHZ")), owner) {}

void registerSummaryForms(common::FormCatalogue &catalogue) {
    for (const SummaryProfile &p : summaryProfiles()) {
        // Copies the names so that each opener lambda owns its own.
        const QString formClass = p.formClass, wizardClass = p.wizardClass;
        catalogue.add(formClass, [formClass](const common::OpenState &st) -> QWidget * {
            TFrm_InvestorSummary *form = createSummary(formClass, st.trans);
            business::applyOpeningState(*form, st);
            // An opener that names no file gets the profile's blank template.
            if (form->FileName.isEmpty()) form->FileName = form->profile().templateName;
            form->PsetFormInit();
            // Print-only handling is applied after init, once the cells are set up.
            business::applyPrintOnly(*form, st);
            return business::showReturnForm(form, st);
        });
        catalogue.add(wizardClass, [wizardClass](const common::OpenState &st) -> QWidget * {
            TSummaryWizard *wizard = nullptr;
            if (wizardClass == QLatin1String("TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB"))
                wizard = new TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB(nullptr);
            else
                wizard = new TFrm_Wiszard_First_HHQYTZZGRSDSHZ(nullptr);
            // The wizard deletes itself when it closes.
            wizard->setAttribute(Qt::WA_DeleteOnClose);
            // Trans and Area are set before show, so they are in place when the wizard first
            // appears.
            wizard->Trans = st.trans;
            wizard->Area = st.area;
            // Modal for the application while it is open, as its opener shows it; the window
            // closes itself at its end.
            wizard->setWindowModality(Qt::ApplicationModal);
            wizard->show();
            return wizard;
        });
    }
}

}  // namespace qx::grdzhhhqy
