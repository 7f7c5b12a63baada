/*
 * Builds the fixed table of statement profiles, the form class that works from one profile, and
 * the thin shells that start each form class on its first profile. A form keeps a pointer into the
 * static table, so useProfile can switch profiles without copying anything. createStatement picks
 * the class from the profile's formClass and then switches to the requested report type.
 * initStatement then runs the initialiser for that type, which fills the chooser, loads the
 * template, writes the taxpayer cells and sets the tip. Save and check both ask savedFileFree
 * first. That method queries D_TAXKINDCWBB for another statement of the same batch and month under
 * the same file name, and only when there is none is record() handed to fbSaveData.
 */
#include "qx/cwbb/Cwbb.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"
#include "qx/common/PolicyHelp.h"
#include "qx/common/Trans.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace qx::cwbb {

// Each global is set by the opener for an editable statement. track resets it to null when that
// same form is destroyed.
TFrm_CWBB1 *Frm_CWBB1 = nullptr;
TFrm_YBCWBB *Frm_YBCWBB = nullptr;
TFrm_YQCWBB *Frm_YQCWBB = nullptr;
TFrm_SWCWBB *Frm_SWCWBB = nullptr;
TFrm_JRCWBB *Frm_JRCWBB = nullptr;

namespace {
// Turns a UTF-8 literal into a QString, so the Chinese captions and sheet names in the profile
// table stay readable in the source.
QString s(const char *text) { return QString::fromUtf8(text); }

// The name at (2,4) of each sheet, the period at `periodCol` of row 4 on sheet 0 and at the
// further sheets' `furtherCol` (sheets 1 .. count-1; `lastCol` on the last sheet when it differs).
std::vector<StatementProfile::TitleCells> titleCells(int count, int periodCol, int furtherCol, int lastCol) {
    // Worked example: titleCells(4, 5, 6, 3) puts the period cell at column 5 on sheet 0, column 6
    // on sheets 1 and 2, and column 3 on sheet 3, the last one. The name cell is at (2,4) on every
    // sheet.
    std::vector<StatementProfile::TitleCells> out;
    for (int sheet = 0; sheet < count; ++sheet) {
        // The sheet 0 test comes first, so with count 1 the only sheet takes periodCol and never
        // lastCol.
        const int col = sheet == 0 ? periodCol : (sheet == count - 1 ? lastCol : furtherCol);
        out.push_back({CellRef{2, 4, sheet}, CellRef{col, 4, sheet}});
    }
    return out;
}
}  // namespace

const std::vector<StatementProfile> &statementProfiles() {
    // The table is built once, on first use, and never changed afterwards. Pointers returned by
    // the lookups therefore stay valid for the program's life, which profile_ relies on.
    static const std::vector<StatementProfile> profiles = [] {
        const QStringList two{s("资产负债表"), s("利润表")};
        const QStringList three = two + QStringList{s("现金流量表")};
        // Fields follow StatementProfile's order: form class, report type, template, help folder,
        // saved file, caption, sheets, monthly, title cells. Only 44 is monthly and has the fourth
        // sheet. Only the two TFrm_CWBB1 rows name a help folder. 44 and 50 share ZCFZB.dat, and
        // 70 and 71 share JRCWBB.dat.
        return std::vector<StatementProfile>{
            {s("TFrm_CWBB1"), s("44"), s("D_FinanceReport2009YB.cll"), s("CWBBYB"), s("ZCFZB.dat"), s("财务报表"),
             three + QStringList{s("企业财务月份快报")}, true, titleCells(4, 5, 6, 3)},
            {s("TFrm_CWBB1"), s("50"), s("D_FinanceReport2009NB.cll"), s("CWBBNB"), s("ZCFZB.dat"), s("财务报表"), three,
             false, titleCells(3, 5, 6, 6)},
            {s("TFrm_YBCWBB"), s("45"), s("D_commReport.cll"), {}, s("YBCWBB.dat"), s("一般财务报表申报"), two, false, titleCells(2, 4, 3, 3)},
            {s("TFrm_YQCWBB"), s("46"), s("D_yuanquReport.cll"), {}, s("YQCWBB.dat"), s("园区财务报表申报"), two, false, titleCells(2, 5, 3, 3)},
            {s("TFrm_SWCWBB"), s("47"), s("D_FReport.cll"), {}, s("SWCWBB.dat"), s("涉外财务报表申报"), two, false, titleCells(2, 5, 3, 3)},
            {s("TFrm_JRCWBB"), s("70"), s("D_FinanceReportNewJB.cll"), {}, s("JRCWBB.dat"), s("金融行业财务报表"), two,
             false, titleCells(2, 6, 6, 6)},
            {s("TFrm_JRCWBB"), s("71"), s("D_FinanceReportNewNB.cll"), {}, s("JRCWBB.dat"), s("金融行业财务报表"), three,
             false, titleCells(3, 5, 5, 5)},
        };
    }();
    return profiles;
}

// Linear search in table order. Each report type appears once in the table, so at most one profile
// matches; an unknown type gives null.
const StatementProfile *profileOfReportType(const QString &reportType) {
    for (const StatementProfile &p : statementProfiles())
        if (p.reportType == reportType) return &p;
    return nullptr;
}

// Template names are compared without regard to case. A saved file name such as ZCFZB.dat matches
// no template and gives null.
const StatementProfile *profileOfTemplate(const QString &templateName) {
    for (const StatementProfile &p : statementProfiles())
        if (p.templateName.compare(templateName, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

QString plainCashFlowTip() { return s("提示：企业注册资本100万以上的企业必须填报现金流量表."); }

// Worked example: " 4 " trims to 4, and 4 % 3 == 1 gives the previous-quarter tip. "5" gives 5 % 3
// == 2 and the plain tip. "13" fails the range test, and "4.5" and "abc" fail the integer parse;
// all three give an empty string.
QString cashFlowTip(const QString &monthText) {
    bool ok = false;
    const int month = monthText.trimmed().toInt(&ok);
    if (!ok || month < 1 || month > 12) return {};
    // Months 1, 4, 7 and 10 are the first months of a quarter.
    if (month % 3 == 1) return s("提示：企业注册资本100万以上的企业必须填报上一季的现金流量表.");
    return plainCashFlowTip();
}

// ---------------------------------------------------------------- the form

TStatementForm::TStatementForm(QWidget *owner, common::TTrans *trans, const StatementProfile &profile)
    : TFrm_SingleParent(owner, trans), profile_(&profile) {
    setWindowTitle(profile.caption);
    // The label is parented to Panel4 and owned by it. It joins the bar with stretch 1 only when
    // Panel4's layout is a QHBoxLayout.
    LabelTip = new QLabel(Panel4);
    LabelTip->setObjectName(QStringLiteral("LabelTip"));
    LabelTip->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LabelTip->setStyleSheet(QStringLiteral("color: red;"));
    if (auto *bar = qobject_cast<QHBoxLayout *>(Panel4->layout())) bar->addWidget(LabelTip, 1);
}

// An unknown report type keeps the current profile, so profile_ never becomes null here. The
// caption is re-applied either way.
void TStatementForm::useProfile(const QString &reportType) {
    if (const StatementProfile *p = profileOfReportType(reportType)) profile_ = p;
    setWindowTitle(profile_->caption);
}

// SetInitCellFile must come before PcellInit, which then checks that the workbook has a file name.
// The chooser is filled by PsetListValue before sheet 0 is selected at the end.
void TStatementForm::PsetFormInit() {
    SetInitCellFile(profile_->templateName);
    if (!profile_->policyDir.isEmpty()) SetPolicyDir(profile_->policyDir);
    TaxKind = QStringLiteral("C");
    PsetListValue();
    PcellInit();
    // The help memo and its button are shown only when the profile names a help folder, which in
    // the table means the two TFrm_CWBB1 profiles.
    const bool help = !profile_->policyDir.isEmpty();
    PMemo->setVisible(help);
    tbHelp->setVisible(help);
    // After the chooser is refilled its index is already 0, so setCurrentIndex(0) emits no change.
    // The direct cbBBSelectChange call makes sure the switch to sheet 0 still runs.
    if (cbBBSelect->count() > 0) {
        cbBBSelect->setCurrentIndex(0);
        cbBBSelectChange();
    }
}

// The lists are rebuilt from scratch, so a profile switch on the same form drops the previous
// profile's sheets. Chooser item k maps to sheet k through SheetIndexList. The help key, text and
// link lists are left empty.
void TStatementForm::PsetListValue() {
    SheetIndexList.clear();
    HelpKeyList.clear();
    HelpTextList.clear();
    HelpLinkList.clear();
    cbBBSelect->clear();
    for (int i = 0; i < profile_->sheets.size(); ++i) {
        SheetIndexList << QString::number(i);
        cbBBSelect->addItem(profile_->sheets[i]);
    }
    // Created only on the first call; later calls keep the existing object.
    if (!PolicyHelp) PolicyHelp = std::make_unique<common::Tpolicy>();
    PolicyLabels = {lbpolicy1, lbpolicy2, lbpolicy3, lbpolicy4, lbpolicy5};
}

void TStatementForm::PcellInit() {
    TFrm_SingleParent::PcellInit();
    // When the base class left the workbook without a file name, the taxpayer cells, help content
    // and tip are all skipped. Without a Trans, only the taxpayer cells are skipped and they keep
    // the template's content.
    if (Cell_BB->GetFileName().isEmpty()) return;
    if (Trans) {
        // Both cells lie on sheet 0 at the hidden row 2 positions from StatementCells.
        Cell_BB->SetCellString(StatementCells::qybh.col, StatementCells::qybh.row, 0, Trans->GetQYBH());
        Cell_BB->SetCellString(StatementCells::qymc.col, StatementCells::qymc.row, 0, Trans->GetQYMC());
    }
    PSetHelpContent(HelpKeyList, HelpTextList, HelpLinkList, 0);
    setTip();
}

void TStatementForm::setTip() {
    // Only the two TFrm_CWBB1 profiles ever write a tip; for the other forms the label keeps its
    // initial empty text.
    if (profile_->formClass != QLatin1String("TFrm_CWBB1")) return;
    if (profile_->monthly) {
        // The month is read from the workbook. A reopened monthly statement therefore shows the
        // tip of its saved month, and a new one with an empty month cell shows none.
        const QString month = Cell_BB->GetCellString(StatementCells::month.col, StatementCells::month.row, 0);
        // A month that is no whole number (a damaged copy) leaves the tip as it is.
        if (!month.trimmed().isEmpty()) {
            const QString tip = cashFlowTip(month);
            // A month outside 1..12 or not an integer gives an empty tip, which is not written, so
            // the label keeps its previous text.
            if (!tip.isEmpty()) LabelTip->setText(tip);
        }
    } else {
        LabelTip->setText(plainCashFlowTip());
    }
}

common::D_TaxKindRec TStatementForm::record() const {
    common::D_TaxKindRec rec;
    // PinitDtaxkind fills the common header fields first. The lines after it set this statement's
    // tax kind, report type, saved file name and period.
    PinitDtaxkind(rec);
    rec.Btk_ID = QStringLiteral("C");
    rec.DT_LEVYTYPE = profile_->reportType;
    rec.UPLOADFILE = profile_->savedFile;
    // The period dates are stored as the raw cell text of (4,2) and (5,2), without parsing.
    rec.DH_BEGINDATE = Cell_BB->GetCellString(StatementCells::periodStart.col, StatementCells::periodStart.row, 0);
    rec.DH_ENDDATE = Cell_BB->GetCellString(StatementCells::periodEnd.col, StatementCells::periodEnd.row, 0);
    return rec;
}

std::optional<QString> savedFileTakenBy(const QString &qybh, const QString &batchId, const QString &fillDate,
                                        const QString &file, const QString &ownDtid) {
    // With no batch id or no database module the file counts as free and no query runs.
    if (batchId.isEmpty() || !common::DM_DB) return std::nullopt;
    // Matches taxpayer, batch, file name and fill month (the first seven characters of ZBTAX_DATE)
    // and excludes the statement's own DT_ID, so saving a declaration again is no conflict. Only
    // the first matching row's report type is returned.
    db::Query q(common::DM_DB->AC_CON(),
                QStringLiteral("select DT_LEVYTYPE from D_TAXKINDCWBB where RTP_ID=:RTP_ID and DT_BANCHID=:BATCH and "
                               "UPLOADFILE=:FILE and DT_ID<>:DT_ID and substr(ZBTAX_DATE,1,7)=:MONTH"));
    q.bind(QStringLiteral("RTP_ID"), qybh)
        .bind(QStringLiteral("BATCH"), batchId)
        .bind(QStringLiteral("FILE"), file)
        .bind(QStringLiteral("DT_ID"), ownDtid)
        .bind(QStringLiteral("MONTH"), fillDate.left(7))
        .open();
    if (q.eof()) return std::nullopt;
    return q.text(0);
}

bool TStatementForm::savedFileFree() {
    // For a saved statement (Mode 1), the batch and own DT_ID are those of the declaration being
    // edited. For a new one, the taxpayer's current batch is looked up and the own id is empty, so
    // any matching row counts.
    const QString qybh = Trans ? Trans->GetQYBH() : QString();
    std::optional<QString> other;
    // A db::Error from either the batch lookup or the query is caught. The operator sees the fixed
    // text with its cause, and the save is refused.
    try {
        const QString batch = Mode == 1 ? fGetbatchid() : common::TCommonClass::fGetBatch_ID(qybh);
        other = savedFileTakenBy(qybh, batch, FillDate, profile_->savedFile, Mode == 1 ? fGetdtid() : QString());
    } catch (const db::Error &e) {
        // Whether the batch already holds this statement's file is unknown: nothing is saved.
        ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误，报表未保存！"), e), ui::titleSystemInfo());
        return false;
    }
    if (!other) return true;
    // The other statement is named by its caption from the code lists when one is found there,
    // otherwise by its bare report type.
    const QString name = common::DM_DB ? common::TDM_DB::nameOf(common::DM_DB->BT_CODEList, common::DM_DB->BT_NAMEList, *other)
                                       : QString();
    ui::dialogs().warn(QStringLiteral("本申报批次已保存了") + (name.isEmpty() ? *other : name) +
                           QStringLiteral("，它的数据文件") + profile_->savedFile +
                           QStringLiteral("与本报表相同，本报表不能在同一批次保存，请导出本批次后在下一批次填报。"),
                       ui::titleSystemInfo());
    return false;
}

void TStatementForm::btnSaveClick() {
    // The base handler runs first, then the file check. The header from record() reaches
    // fbSaveData only when the file is free. The two handlers differ only in the flag they pass,
    // false here and true from the check button.
    TFrm_SingleParent::btnSaveClick();
    if (!savedFileFree()) return;
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(record(), false);
}

void TStatementForm::tbcheckClick() {
    TFrm_SingleParent::tbcheckClick();
    if (!savedFileFree()) return;
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(record(), true);
}

void TStatementForm::tbPrintClick() {
    // Printing skips the file check and passes tax kind C, the report type and the saved file
    // name.
    TFrm_SingleParent::tbPrintClick();
    // dropped: a preview that did not run said why
    (void)fbPrintData(QStringLiteral("C"), profile_->reportType, profile_->savedFile);
}

// ---------------------------------------------------------------- the shells

namespace {
template <class Form>
void track(Form *form, Form *&global) {
    QObject::connect(form, &QObject::destroyed, [form, &global] {
        if (global == form) global = nullptr;
    });
}
}  // namespace

// The constructor always starts on monthly profile 44. PsetFormInitNB or createStatement switches
// to 50 when needed.
TFrm_CWBB1::TFrm_CWBB1(QWidget *owner, common::TTrans *trans)
    : TStatementForm(owner, trans, *profileOfReportType(QStringLiteral("44"))) {
    setObjectName(QStringLiteral("Frm_CWBB1"));
    track(this, Frm_CWBB1);
}
void TFrm_CWBB1::PsetFormInitYB() {
    // Each initialiser switches profile before PsetFormInit, so the chooser, template and tip
    // follow the chosen report type.
    useProfile(QStringLiteral("44"));
    PsetFormInit();
}
void TFrm_CWBB1::PsetFormInitNB() {
    useProfile(QStringLiteral("50"));
    PsetFormInit();
}

TFrm_YBCWBB::TFrm_YBCWBB(QWidget *owner, common::TTrans *trans)
    : TStatementForm(owner, trans, *profileOfReportType(QStringLiteral("45"))) {
    setObjectName(QStringLiteral("Frm_YBCWBB"));
    track(this, Frm_YBCWBB);
}
TFrm_YQCWBB::TFrm_YQCWBB(QWidget *owner, common::TTrans *trans)
    : TStatementForm(owner, trans, *profileOfReportType(QStringLiteral("46"))) {
    setObjectName(QStringLiteral("Frm_YQCWBB"));
    track(this, Frm_YQCWBB);
}
TFrm_SWCWBB::TFrm_SWCWBB(QWidget *owner, common::TTrans *trans)
    : TStatementForm(owner, trans, *profileOfReportType(QStringLiteral("47"))) {
    setObjectName(QStringLiteral("Frm_SWCWBB"));
    track(this, Frm_SWCWBB);
}

TFrm_JRCWBB::TFrm_JRCWBB(QWidget *owner, common::TTrans *trans)
    : TStatementForm(owner, trans, *profileOfReportType(QStringLiteral("70"))) {
    setObjectName(QStringLiteral("Frm_JRCWBB"));
    track(this, Frm_JRCWBB);
}
void TFrm_JRCWBB::PsetFormInit_JB() {
    useProfile(QStringLiteral("70"));
    PsetFormInit();
}
void TFrm_JRCWBB::PsetFormInit_NB() {
    useProfile(QStringLiteral("71"));
    PsetFormInit();
}

TStatementForm *createStatement(const QString &reportType, common::TTrans *trans) {
    // An unknown report type returns null before any form is built. The final else takes every
    // remaining class name, which in the table can only be TFrm_JRCWBB.
    const StatementProfile *p = profileOfReportType(reportType);
    if (!p) return nullptr;
    const QString &c = p->formClass;
    TStatementForm *form = nullptr;
    if (c == QLatin1String("TFrm_CWBB1"))
        form = new TFrm_CWBB1(nullptr, trans);
    else if (c == QLatin1String("TFrm_YBCWBB"))
        form = new TFrm_YBCWBB(nullptr, trans);
    else if (c == QLatin1String("TFrm_YQCWBB"))
        form = new TFrm_YQCWBB(nullptr, trans);
    else if (c == QLatin1String("TFrm_SWCWBB"))
        form = new TFrm_SWCWBB(nullptr, trans);
    else
        form = new TFrm_JRCWBB(nullptr, trans);
    // The shell constructors start on their first profile. This switches to the requested one, for
    // example 50 on a TFrm_CWBB1 or 71 on a TFrm_JRCWBB.
    form->useProfile(reportType);
    return form;
}

void initStatement(TStatementForm &form) {
    // A TFrm_CWBB1 runs the 50 initialiser for report type 50 and the 44 one for any other type. A
    // TFrm_JRCWBB runs the 71 initialiser for 71 and the 70 one otherwise. The other forms have a
    // single profile and run PsetFormInit.
    const QString levy = form.reportType();
    if (auto *f = qobject_cast<TFrm_CWBB1 *>(&form))
        levy == QLatin1String("50") ? f->PsetFormInitNB() : f->PsetFormInitYB();
    else if (auto *j = qobject_cast<TFrm_JRCWBB *>(&form))
        levy == QLatin1String("71") ? j->PsetFormInit_NB() : j->PsetFormInit_JB();
    else
        form.PsetFormInit();
}

}  // namespace qx::cwbb
