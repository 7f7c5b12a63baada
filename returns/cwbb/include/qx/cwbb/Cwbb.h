#pragma once
// The financial statement forms. Every statement is a workbook return on TFrm_SingleParent whose
// save writes its header into D_TAXKINDCWBB and checks with the statement rules of its report
// type. The forms differ only in their profile (template, report type, sheets, help folder, saved
// file); TStatementForm holds the behaviour once and the classes are thin shells over the profile
// table:
//   TFrm_CWBB1   "财务报表"          2009 enterprise statements, monthly "44" / annual "50"
//   TFrm_YBCWBB  "一般财务报表申报"  general statements "45"
//   TFrm_YQCWBB  "园区财务报表申报"  park-enterprise statements "46"
//   TFrm_SWCWBB  "涉外财务报表申报"  foreign-related statements "47"
//   TFrm_JRCWBB  "金融行业财务报表"  financial-industry statements, quarterly "70" / annual "71"
// Sheet 0 of every template carries in its hidden row 2 the enterprise number (2,2), the name
// (3,2), the period start (4,2) and end (5,2), the month of a monthly statement (6,2) and the
// statement code (7,2).
#include "qx/business/SingleParent.h"
#include "qx/business/WorkbookSave.h"

#include <QStringList>

#include <optional>

class QLabel;

namespace qx::cwbb {

using business::CellRef;

// What one kind of statement is.
struct StatementProfile {
    QString formClass;     // the class that shows it
    QString reportType;    // DT_LEVYTYPE
    QString templateName;  // InitCellFile
    QString policyDir;     // help and policy folder; empty: no help panel
    QString savedFile;     // the saved copy's file name
    QString caption;
    QStringList sheets;    // the chooser's items, sheet k for item k
    bool monthly = false;  // the 2009 monthly statements (month cell, cash-flow tip)
    // Per sheet that carries them, the cell of the enterprise name ("纳税人名称：") and of the
    // period ("报表属期："), which the statement wizards complete.
    struct TitleCells {
        CellRef name, period;
    };
    std::vector<TitleCells> titles;
};

// Every statement kind; nothing for a report type that is not one.
const std::vector<StatementProfile> &statementProfiles();
const StatementProfile *profileOfReportType(const QString &reportType);
const StatementProfile *profileOfTemplate(const QString &templateName);

// The cells of sheet 0 the forms and wizards write or read.
struct StatementCells {
    static constexpr CellRef qybh{2, 2, 0};
    static constexpr CellRef qymc{3, 2, 0};
    static constexpr CellRef periodStart{4, 2, 0};
    static constexpr CellRef periodEnd{5, 2, 0};
    static constexpr CellRef month{6, 2, 0};
    static constexpr CellRef code{7, 2, 0};
};

// The cash-flow tip of a monthly statement of `monthText`: the previous quarter's statement is
// asked for in the first month of a quarter. A text that is no whole month (empty, "abc", "13")
// gives no tip.
QString cashFlowTip(const QString &monthText);
QString plainCashFlowTip();

// The report type of another statement saved in the taxpayer's batch `batchId`, in the month
// folder of `fillDate`, under the saved file name `file` (other than declaration `ownDtid`);
// nothing when the name is free. The monthly and annual 2009 statements share "ZCFZB.dat" and the
// two financial-industry statements "JRCWBB.dat": a second one in the same folder would overwrite
// the first one's saved workbook.
[[nodiscard]] std::optional<QString> savedFileTakenBy(const QString &qybh, const QString &batchId, const QString &fillDate,
                                        const QString &file, const QString &ownDtid);

class TStatementForm : public business::TFrm_SingleParent {
    Q_OBJECT
public:
    TStatementForm(QWidget *owner, common::TTrans *trans, const StatementProfile &profile);

    // Tax kind "C", the lists, the workbook with the taxpayer's cells, the help panel, sheet 0.
    void PsetFormInit() override;
    void PsetListValue();
    void PcellInit();

    void btnSaveClick() override;
    void tbcheckClick() override;
    void tbPrintClick() override;

    const StatementProfile &profile() const { return *profile_; }
    QString reportType() const { return profile_->reportType; }
    // The header record of a save, from the workbook.
    common::D_TaxKindRec record() const;

    // The cash-flow tip (shown by the monthly and annual 2009 statements only).
    QLabel *LabelTip = nullptr;

    // Switches to another profile of the same form (the two templates of TFrm_CWBB1, TFrm_JRCWBB).
    void useProfile(const QString &reportType);

protected:
    void setTip();
    // Whether this statement may save under its file name; tells the operator when it may not.
    [[nodiscard]] bool savedFileFree();

private:
    const StatementProfile *profile_;
};

class TFrm_CWBB1 : public TStatementForm {
    Q_OBJECT
public:
    TFrm_CWBB1(QWidget *owner, common::TTrans *trans);
    void PsetFormInitYB();
    void PsetFormInitNB();
};

class TFrm_YBCWBB : public TStatementForm {
    Q_OBJECT
public:
    TFrm_YBCWBB(QWidget *owner, common::TTrans *trans);
};

class TFrm_YQCWBB : public TStatementForm {
    Q_OBJECT
public:
    TFrm_YQCWBB(QWidget *owner, common::TTrans *trans);
};

class TFrm_SWCWBB : public TStatementForm {
    Q_OBJECT
public:
    TFrm_SWCWBB(QWidget *owner, common::TTrans *trans);
};

class TFrm_JRCWBB : public TStatementForm {
    Q_OBJECT
public:
    TFrm_JRCWBB(QWidget *owner, common::TTrans *trans);
    void PsetFormInit_JB();
    void PsetFormInit_NB();
};

// The form of a report type, created through the base's constructor with the taxpayer context and
// not yet initialised; null for a report type that is no statement.
TStatementForm *createStatement(const QString &reportType, common::TTrans *trans);
// Runs the initialiser that belongs to the form's report type.
void initStatement(TStatementForm &form);

// The open statement of each form (set by the openers, cleared when the form goes).
extern TFrm_CWBB1 *Frm_CWBB1;
extern TFrm_YBCWBB *Frm_YBCWBB;
extern TFrm_YQCWBB *Frm_YQCWBB;
extern TFrm_SWCWBB *Frm_SWCWBB;
extern TFrm_JRCWBB *Frm_JRCWBB;

}  // namespace qx::cwbb
