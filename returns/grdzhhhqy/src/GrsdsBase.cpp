/*
 * Builds the five investor income tax returns from one table of profiles and gives their shared
 * behaviour in TFrm_GRSDSBase. A form opened through the catalogue gets its opening state, then
 * PsetFormInit. That opens the template and, for a new return, fills the enterprise header on
 * sheet 0 and one row per investor on sheet 1 from the TTrans data. Saving, checking and printing
 * all read the same profile cells back into a tax kind record or hand them to the per-investor
 * print. The profiles live in a static table built once, so every profile pointer stays valid for
 * the life of the program.
 */
#include "qx/grdzhhhqy/GrsdsBase.h"

#include "qx/business/Forms.h"
#include "qx/grdzhhhqy/Summary.h"
#include "qx/grdzhhhqy/WizardCzhj.h"

#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/PolicyHelp.h"
#include "qx/common/Trans.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace qx::grdzhhhqy {

namespace {
QString s(const char *text) { return QString::fromUtf8(text); }
// A cell of column 0 marks a cell the return lacks; every write through has() skips it, so an
// absent header cell is never touched.
constexpr CellRef none{0, 0, 0};
bool has(const CellRef &c) { return c.col > 0; }
}  // namespace

const std::vector<InvestorProfile> &investorProfiles() {
    // Built once on the first call; the vector never changes afterwards, so the addresses
    // investorProfile hands out stay valid.
    static const std::vector<InvestorProfile> profiles = [] {
        const QString investors = s("投资企业的投资者信息");
        std::vector<InvestorProfile> p;
        // DE, CZ and HD share the header layout but for the period columns.
        auto common3 = [&](const char *shortName, const char *formClass, const char *type, const char *caption,
                           const char *tmpl, const char *sheet0, const char *saved, const char *printMap, CellRef start,
                           CellRef end, const char *code) {
            InvestorProfile x;
            x.shortName = s(shortName);
            x.formClass = s(formClass);
            x.reportType = s(type);
            x.caption = s(caption);
            x.templateName = s(tmpl) + s(".cll");
            x.sheet0 = s(sheet0);
            x.sheet1 = investors;
            x.savedFile = s(saved);
            // For example "D_pineckonQS" loses its first two characters and becomes
            // "D_PRINT_pineckonQS.cll".
            x.printTemplate = s("D_PRINT_") + s(tmpl).mid(2) + s(".cll");   // D_PINVESTDE: D_PRINT_PINVESTDE.cll
            x.printMap = s(printMap);
            x.qybh = {2, 2, 0};
            x.declType = {3, 2, 0};
            x.taxYear = none;
            x.periodStart = start;
            x.periodEnd = end;
            x.fillDate = {11, 4, 0};
            x.qybhAgain = {{3, 5, 0}, {8, 6, 0}};
            x.name = {3, 6, 0};
            x.swdjzh = {3, 7, 0};
            x.industry = {8, 7, 0};
            x.phone = {12, 7, 0};
            x.address = {3, 8, 0};
            x.quota = none;
            x.rate = none;
            x.declTypeCode = s(code);
            return x;
        };
        // Of the five, only DE carries a quota cell. DE and HD carry a rate cell, and CZ has
        // neither, so PcellInit writes those two bureau values only where they exist.
        InvestorProfile de = common3("DE", "TFrm_GRDZHHHQYGRSDSSB_DE", "5", "个人独资企业和合伙企业投资者个人所得税定额申报",
                                     "D_PINVESTDE", "个人独资企业和合伙企业投资者个人所得税定额申报表", "D_PINVESTDE.dat",
                                     "D_PINVESTDE.ini", {3, 4, 0}, {6, 4, 0}, "02");
        de.quota = {7, 10, 0};
        de.rate = {7, 16, 0};
        de.certCol = 2, de.nameCol = 3, de.ratioCol = 5, de.reliefCol = 4, de.rtnCol = 14, de.certTypeCol = 15;
        de.lockFrom = 2, de.lockTo = 13, de.total = {12, 2, 1};
        InvestorProfile cz = common3("CZ", "TFrm_GRDZHHHQYGRSDSSB_CZ", "6", "个人独资企业和合伙企业投资者个人所得税查账申报",
                                     "D_PINVESTCOM", "个人独资企业和合伙企业投资者个人所得税查账申报表", "D_PINVESTCOM.dat",
                                     "D_PINVESTCOM.INI", {4, 4, 0}, {7, 4, 0}, "01");
        cz.certCol = 2, cz.nameCol = 3, cz.ratioCol = 8, cz.reliefCol = 5, cz.rtnCol = 18, cz.certTypeCol = 19;
        cz.lockFrom = 2, cz.lockTo = 17, cz.total = {16, 2, 1};
        InvestorProfile hd = common3("HD", "TFrm_GRDZHHHQYGRSDSSB_HD", "7", "个人独资企业和合伙企业投资者个人所得税核定申报",
                                     "D_PINVESTHD", "个人独资企业和合伙企业投资者个人所得税核定申报表", "D_PINVESTHD.dat",
                                     "D_PINVESTHD.ini", {3, 4, 0}, {6, 4, 0}, "03");
        hd.rate = {7, 16, 0};
        hd.certCol = 2, hd.nameCol = 3, hd.ratioCol = 5, hd.reliefCol = 4, hd.rtnCol = 14, hd.certTypeCol = 15;
        hd.lockFrom = 2, hd.lockTo = 13, hd.total = {12, 2, 1};
        InvestorProfile hj = common3("CZHJ", "TFrm_GRDZHHHQYGRSDSSB_CZHJ", "23",
                                     "个人独资企业和合伙企业投资者个人所得说申报（查账汇缴）", "D_PINVESTCOMHJ",
                                     "个人独资企业和合伙企业投资者个人所得税申报表", "D_PINVESTCOMHJ.dat", "D_PINVESTCOMHJ.INI",
                                     {4, 5, 0}, {7, 5, 0}, "");
        // The settlement return has no declaration type cell and an empty code, so nothing is
        // written there; its tax year cell at (3,2) takes the wizard's year instead.
        hj.declType = none;
        hj.taxYear = {3, 2, 0};
        hj.fillDate = {12, 5, 0};
        hj.qybhAgain = {{4, 6, 0}, {9, 9, 0}};
        hj.name = {3, 8, 0};
        hj.swdjzh = {3, 9, 0};
        hj.industry = {9, 8, 0};
        hj.phone = {13, 9, 0};
        hj.address = {3, 10, 0};
        hj.certCol = 2, hj.nameCol = 3, hj.ratioCol = 5, hj.reliefCol = 4, hj.rtnCol = 15, hj.certTypeCol = 16;
        hj.lockFrom = 2, hj.lockTo = 18, hj.total = {14, 2, 1};
        InvestorProfile qs = common3("QS", "TFrm_GRDZHHQS", "41", "个人独资企业、合伙企业清算所得", "D_pineckonQS",
                                     "个人独资企业、合伙企业清算所得", "D_pineckonQS.dat", "D_pineckonQS.INI", {4, 4, 0},
                                     {7, 4, 0}, "");
        qs.sheet1 = s("投资者信息");
        // The liquidation return has no enterprise number, type or fill date cell. Its relief
        // column of 0 means no relief is written per investor.
        qs.qybh = none;
        qs.declType = none;
        qs.fillDate = none;
        qs.qybhAgain = {{3, 5, 0}, {4, 8, 0}};
        qs.name = {4, 6, 0};
        qs.swdjzh = {9, 6, 0};
        qs.industry = {9, 7, 0};
        qs.phone = {9, 8, 0};
        qs.address = {4, 7, 0};
        qs.certCol = 2, qs.nameCol = 3, qs.ratioCol = 4, qs.reliefCol = 0, qs.rtnCol = 9, qs.certTypeCol = 10;
        qs.lockFrom = 2, qs.lockTo = 8, qs.total = {8, 2, 1};
        qs.periodAsDate = true;
        return std::vector<InvestorProfile>{de, cz, hd, hj, qs};
    }();
    return profiles;
}

// A linear search over the five profiles; null for any other class name.
const InvestorProfile *investorProfile(const QString &formClass) {
    for (const InvestorProfile &p : investorProfiles())
        if (p.formClass == formClass) return &p;
    return nullptr;
}

// Surrounding spaces are ignored: " 12.5 " gives 12.5, while "" or "abc" give nothing.
std::optional<double> numberOf(const QString &text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

TFrm_GRSDSBase::TFrm_GRSDSBase(QWidget *owner, common::TTrans *trans, const InvestorProfile &profile)
    : TFrm_SingleParent(owner, trans), profile_(&profile) {
    setWindowTitle(profile.caption);
    // Each switch of sheet recalculates the whole workbook, so the totals on either sheet show
    // values entered on the other.
    connect(Cell_BB, &cellview::TCell::OnSheetChanged, this, [this](int) { Cell_BBSheetChanged(); });
}

void TFrm_GRSDSBase::Cell_BBSheetChanged() { Cell_BB->CalculateAll(); }

// The order matters: the template name must be set before PcellInit opens it, and the chooser is
// filled only after the cells exist.
void TFrm_GRSDSBase::PsetFormInit() {
    SetInitCellFile(profile_->templateName);
    TaxKind = QStringLiteral("05");
    PMemo->hide();
    tbHelp->hide();
    PcellInit();
    PsetListValue();
    if (cbBBSelect->count() > 0) {
        cbBBSelect->setCurrentIndex(0);
        // Called by hand because QComboBox signals nothing when the index is already 0, and the
        // first sheet must still be shown.
        cbBBSelectChange();
    }
}

void TFrm_GRSDSBase::PsetListValue() {
    // All lists are cleared first, so a repeated call does not duplicate the chooser's two items;
    // chooser item k shows sheet k.
    SheetIndexList.clear();
    HelpKeyList.clear();
    HelpTextList.clear();
    HelpLinkList.clear();
    cbBBSelect->clear();
    SheetIndexList << QStringLiteral("0") << QStringLiteral("1");
    cbBBSelect->addItem(profile_->sheet0);
    cbBBSelect->addItem(profile_->sheet1);
    if (!PolicyHelp) PolicyHelp = std::make_unique<common::Tpolicy>();
    PolicyLabels = {lbpolicy1, lbpolicy2, lbpolicy3, lbpolicy4, lbpolicy5};
}

void TFrm_GRSDSBase::PcellInit() {
    TFrm_SingleParent::PcellInit();
    // Defaults are written only when a file is open and Mode is 0. In any other Mode the
    // workbook's contents are left as they are.
    if (Cell_BB->GetFileName().isEmpty() || Mode != 0) return;
    const InvestorProfile &p = *profile_;
    cell::SheetOps &c = *Cell_BB;
    const auto text = [&](const CellRef &at, const QString &v) {
        if (has(at)) c.SetCellString(at.col, at.row, at.sheet, v);
    };
    const auto date = [&](const CellRef &at, const QString &v) {
        if (has(at)) c.SetCellDateTime(at.col, at.row, at.sheet, v);
    };
    // The default period.
    QString start, end;
    if (p.shortName == QLatin1String("QS")) {
        start = QDate(Today.year(), 1, 1).toString(QStringLiteral("yyyy-MM-dd"));
        end = Today.toString(QStringLiteral("yyyy-MM-dd"));
    } else if (auto *hj = qobject_cast<TFrm_GRDZHHHQYGRSDSSB_CZHJ *>(this)) {
        start = hj->beginDate;
        end = hj->endDate;
        // The tax year reads as the four-digit year ("2008"), not as a day of it.
        if (!hj->levyYear.isEmpty()) text(p.taxYear, hj->levyYear);
    } else {
        // Monthly returns default to the previous calendar month: any day in March gives the first
        // to the last day of February, and a January day falls back into December of the year
        // before.
        const QDate first = QDate(Today.year(), Today.month(), 1).addMonths(-1);
        start = first.toString(QStringLiteral("yyyy-MM-dd"));
        end = first.addMonths(1).addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    }
    const QString qybh = Trans ? Trans->GetQYBH() : QString();
    text(p.qybh, qybh);
    if (!p.declTypeCode.isEmpty()) text(p.declType, p.declTypeCode);
    // An empty settlement period from the wizard leaves the template's period cells unchanged.
    if (!start.isEmpty()) date(p.periodStart, start);
    if (!end.isEmpty()) date(p.periodEnd, end);
    date(p.fillDate, Today.toString(QStringLiteral("yyyy-MM-dd")));
    for (const CellRef &at : p.qybhAgain) text(at, qybh);
    if (Trans) {
        text(p.name, Trans->GetQYMC());
        text(p.swdjzh, Trans->GetSWDJZH());
        text(p.industry, Trans->QYHYLB);
        text(p.phone, Trans->QYDH);
        text(p.address, Trans->QYDZ);
        // The quota and rate of the bureau; one that is no number is written as 0.
        if (has(p.quota)) c.SetCellDouble(p.quota.col, p.quota.row, 0, numberOf(Trans->GRDZHHHQYGRSDSSRZE).value_or(0));
        if (has(p.rate)) c.SetCellDouble(p.rate.col, p.rate.row, 0, numberOf(Trans->GRDZHHHQYGRSDSYSSDL).value_or(0));
    }
    // A template without its investor rows' marker cannot take the partners: said, the rest stands.
    if (!PsetPartnerInfo())
        ui::dialogs().warn(qx::withCause(s("填写投资者信息失败！"), qx::WriteCause::Damaged), ui::titleSystemInfo());
    // Recalculation runs even after a failed investor fill, so the header's formulas still reflect
    // what was written.
    c.CalculateAll();
}

// Leaves sheet 1 current. With no TTrans or no partners it returns true at once, writing no rows
// and locking none.
bool TFrm_GRSDSBase::PsetPartnerInfo() {
    cell::SheetOps &c = *Cell_BB;
    const InvestorProfile &p = *profile_;
    c.SetCurSheet(1);
    if (!Trans) return true;
    const auto &partners = Trans->PartnerInfo;
    const int n = int(partners.size());
    if (n <= 0) return true;
    // The template has five investor rows; each pass inserts one more at the bottom marker. Seven
    // partners give two passes, while five or fewer give none.
    for (int k = 0; k < n - kTemplateInvestorRows; ++k) {
        const int marker = fiGetBottomMark(1, QStringLiteral("cell_1_1"));
        // A missing marker stops the fill before any investor is written; rows inserted on earlier
        // passes remain.
        if (marker == 0) return false;
        Pinsertintorow(1, c.GetCols(1), marker);
        c.MoveToCell(2, marker);
    }
    bool unreadable = false;
    const auto number = [&](const QString &t) {
        const auto v = numberOf(t);
        // An empty text counts as 0 silently; only a non-empty text that is no number raises the
        // single warning below.
        if (!v && !t.trimmed().isEmpty()) unreadable = true;
        return v.value_or(0);
    };
    for (int i = 0; i < n; ++i) {
        const common::TPartner &x = partners[size_t(i)];
        const int r = kFirstInvestorRow + i;
        c.SetCellString(p.certCol, r, 1, x.RP_CERTID);
        c.SetCellString(p.nameCol, r, 1, x.RP_NAME);
        c.SetCellDouble(p.ratioCol, r, 1, number(x.RP_ALLOSCALE));
        c.SetCellString(p.rtnCol, r, 1, x.RTN_ID);
        c.SetCellString(p.certTypeCol, r, 1, x.RP_CERTTYPE);
        // Every relief record whose THRC_CJRID equals the investor's RTN_ID is written to the same
        // cell, so with several matches the last one stays.
        if (p.reliefCol > 0)
            for (const common::TEnsure &e : Trans->EnsureInfo)
                if (e.THRC_CJRID == x.RTN_ID) c.SetCellDouble(p.reliefCol, r, 1, number(e.derateTax));
    }
    // Unused template rows are set to input kind 5 across lockFrom..lockTo: three partners touch
    // rows 8 and 9, and five or more touch none.
    for (int r = n + kFirstInvestorRow; r < kFirstInvestorRow + kTemplateInvestorRows; ++r)
        for (int col = p.lockFrom; col <= p.lockTo; ++col) c.SetCellInput(col, r, 1, 5);
    // A ratio or relief of the initialisation data that is no number is written as 0 and named once.
    if (unreadable)
        ui::dialogs().warn(s("投资者的分配比例或减免税额不是有效的数字，已按0填写，请核对初始化信息。"), ui::titleSystemInfo());
    return true;
}

common::D_TaxKindRec TFrm_GRSDSBase::record() const {
    const InvestorProfile &p = *profile_;
    common::D_TaxKindRec rec;
    PinitDtaxkind(rec);
    rec.Btk_ID = QStringLiteral("05");
    rec.DT_LEVYTYPE = p.reportType;
    rec.UPLOADFILE = p.savedFile;
    // The period comes back as the cell's text from sheet 0. The total is read from sheet 1 at the
    // profile's total cell.
    rec.DH_BEGINDATE = Cell_BB->GetCellString(p.periodStart.col, p.periodStart.row, 0);
    rec.DH_ENDDATE = Cell_BB->GetCellString(p.periodEnd.col, p.periodEnd.row, 0);
    rec.DH_TOTAL = Cell_BB->GetCellDouble(p.total.col, p.total.row, p.total.sheet);
    // Without TTrans the record carries an empty enterprise number.
    rec.RTP_ID = Trans ? Trans->GetQYBH() : QString();
    return rec;
}

void TFrm_GRSDSBase::btnSaveClick() {
    // The base handler runs first, before the period check below can stop the save.
    TFrm_SingleParent::btnSaveClick();
    common::D_TaxKindRec rec = record();
    if (profile_->periodAsDate) {
        // The liquidation return stores its period as dates: a period that is no date saves nothing.
        for (QString *t : {&rec.DH_BEGINDATE, &rec.DH_ENDDATE}) {
            // The text is trimmed before parsing, so a padded date is stored without spaces. A
            // text in any other format aborts with a warning that names it.
            const QDate d = QDate::fromString(t->trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid()) {
                ui::dialogs().warn(s("税款所属期不是有效的日期：") + *t, ui::titleSystemInfo());
                return;
            }
            *t = d.toString(QStringLiteral("yyyy-MM-dd"));
        }
    }
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(rec, false);
}

void TFrm_GRSDSBase::tbcheckClick() {
    TFrm_SingleParent::tbcheckClick();
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(record(), true);
}

void TFrm_GRSDSBase::tbPrintClick() {
    TFrm_SingleParent::tbPrintClick();
    // Hands over the profile's saved data file, print template and cell map, so printing uses the
    // last saved data, not unsaved edits.
    fbPrintDataPersonInvest(QStringLiteral("05"), profile_->reportType, profile_->savedFile, profile_->printTemplate,
                            profile_->printMap);
}

// Each constructor looks up its own class name in the table; all five names are present, so the
// dereference finds a profile.
TFrm_GRDZHHHQYGRSDSSB_DE::TFrm_GRDZHHHQYGRSDSSB_DE(QWidget *owner, common::TTrans *trans)
    : TFrm_GRSDSBase(owner, trans, *investorProfile(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_DE"))) {}
TFrm_GRDZHHHQYGRSDSSB_CZ::TFrm_GRDZHHHQYGRSDSSB_CZ(QWidget *owner, common::TTrans *trans)
    : TFrm_GRSDSBase(owner, trans, *investorProfile(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZ"))) {}
TFrm_GRDZHHHQYGRSDSSB_HD::TFrm_GRDZHHHQYGRSDSSB_HD(QWidget *owner, common::TTrans *trans)
    : TFrm_GRSDSBase(owner, trans, *investorProfile(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_HD"))) {}
TFrm_GRDZHHHQYGRSDSSB_CZHJ::TFrm_GRDZHHHQYGRSDSSB_CZHJ(QWidget *owner, common::TTrans *trans)
    : TFrm_GRSDSBase(owner, trans, *investorProfile(QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZHJ"))) {}
TFrm_GRDZHHQS::TFrm_GRDZHHQS(QWidget *owner, common::TTrans *trans)
    : TFrm_GRSDSBase(owner, trans, *investorProfile(QStringLiteral("TFrm_GRDZHHQS"))) {}

// The form has no parent and is not initialised; the caller must apply opening state and call
// PsetFormInit.
TFrm_GRSDSBase *createInvestorReturn(const QString &formClass, common::TTrans *trans) {
    if (formClass == QLatin1String("TFrm_GRDZHHHQYGRSDSSB_DE")) return new TFrm_GRDZHHHQYGRSDSSB_DE(nullptr, trans);
    if (formClass == QLatin1String("TFrm_GRDZHHHQYGRSDSSB_CZ")) return new TFrm_GRDZHHHQYGRSDSSB_CZ(nullptr, trans);
    if (formClass == QLatin1String("TFrm_GRDZHHHQYGRSDSSB_HD")) return new TFrm_GRDZHHHQYGRSDSSB_HD(nullptr, trans);
    if (formClass == QLatin1String("TFrm_GRDZHHHQYGRSDSSB_CZHJ")) return new TFrm_GRDZHHHQYGRSDSSB_CZHJ(nullptr, trans);
    if (formClass == QLatin1String("TFrm_GRDZHHQS")) return new TFrm_GRDZHHQS(nullptr, trans);
    return nullptr;
}

void registerForms(common::FormCatalogue &catalogue) {
    // The settlement wizard shows itself; "结束" opens the return through the same catalogue.
    catalogue.add(QStringLiteral("TFrm_Wiszard_GRSDS_CZHJ"), [&catalogue](const common::OpenState &st) -> QWidget * {
        auto *wizard = new TFrm_Wiszard_GRSDS_CZHJ(nullptr);
        wizard->setAttribute(Qt::WA_DeleteOnClose);
        wizard->Settrans(st.trans);
        wizard->Catalogue = &catalogue;
        wizard->Area = st.area;
        wizard->show();
        return wizard;
    });
    for (const InvestorProfile &p : investorProfiles()) {
        const QString formClass = p.formClass;
        catalogue.add(formClass, [formClass](const common::OpenState &st) -> QWidget * {
            // Never null here, since formClass comes from the same profile table that
            // createInvestorReturn recognises.
            TFrm_GRSDSBase *form = createInvestorReturn(formClass, st.trans);
            const QVariantMap &a = st.args;
            business::applyOpeningState(*form, st);
            // A form opened without a saved file name opens the profile's template.
            if (form->FileName.isEmpty()) form->FileName = form->profile().templateName;
            // The settlement period and year must be set before PsetFormInit, because PcellInit
            // reads them when it writes the defaults.
            if (auto *hj = qobject_cast<TFrm_GRDZHHHQYGRSDSSB_CZHJ *>(form)) {
                hj->SetbeginDate(a.value(QStringLiteral("beginDate")).toString());
                hj->SetendDate(a.value(QStringLiteral("endDate")).toString());
                hj->SetlevyYear(a.value(QStringLiteral("levyYear")).toString());
            }
            form->PsetFormInit();
            business::applyPrintOnly(*form, st);
            return business::showReturnForm(form, st);
        });
    }
    // The summary forms and their wizards join the same catalogue after the five returns.
    registerSummaryForms(catalogue);
}

}  // namespace qx::grdzhhhqy
