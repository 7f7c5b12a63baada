#pragma once
// TFrm_HZNSFZJG: the table in which a head office divides the branches' share of its corporate
// income tax among the branches by income (35%), wages (35%) and assets (30%). The share comes from
// the head office's income-tax return file qysds<GsSBRQ>.dat (its 24th line with the prepayment
// flag "1", else its 48th); the table is saved as HZNSFZJG<GsSBRQ>.dat through THZNSFZJG, in
// <program folder>/OutFile/<QYBH>/. Only a head office (income-tax filing kind 1) without the
// pure-profit rate (flag "0") may save it.
#include "qx/Decimal.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

#include <array>
#include <vector>

class QAction;
class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace qx::common {
class TTrans;
}

namespace qx::ui {
class FormActivation;
class UnsavedInput;
}

namespace qx::business {

class GridEditDelegate;

// The allocation over the branches: each branch's ratio in percent and its tax, both "0.00"; the
// last branch takes what the others leave of 100 and of the share. The factors weigh income 35,
// wages 35 and assets 30, each a branch's total divided by the total over the branches. With more
// than one branch and a factor whose total over the branches is 0, that division has no value:
// no ratio or tax is computed (the allocation is empty) and zeroFactors names the factors
// ("收入总额", "工资总额", "资产总额"), which note() says to the operator. One branch takes 100
// and the whole share without dividing. The totals and the share are the cells' texts, read as
// exact decimals (gridDecimal: common::ConvertError for a text that is no number); every tax is
// exact and rounded once.
struct BranchAllocation {
    std::vector<QString> ratios, taxes;
    QStringList zeroFactors;
    QString note() const;
};
BranchAllocation allocateBranches(const std::vector<std::array<QString, 3>> &totals, const QString &share);

class TFrm_HZNSFZJG : public QWidget {
    Q_OBJECT
public:
    TFrm_HZNSFZJG(QWidget *owner, common::TTrans *trans);
    ~TFrm_HZNSFZJG() override;

    common::TTrans *Trans = nullptr;

    // The most branch lines a table's file may hold: far beyond any head office's branches. A
    // file of more is refused when it is read.
    static constexpr int MaxBranches = 10000;

    // Whether the taxpayer may keep the table: head office, pure-profit flag "0".
    [[nodiscard]] static bool eligible(const common::TTrans *trans);

    void FormActivate();
    void PGetFZJGSDSE(const QString &fileName);
    [[nodiscard]] bool fnsCheckErr(QString &message);
    [[nodiscard]] bool SaveData(const QString &fileName);
    [[nodiscard]] bool LoadData(const QString &fileName);
    void ToolButton1Click();
    void btnSaveClick();
    void btnCloseClick();
    void tgZJGEndCellEdit(int dataCol, int dataRow);
    void tgfzjgEndCellEdit(int dataCol, int dataRow);
    void tgfzjgKeyPress(int col, QChar &key);
    void PMSubPopup();
    void NDelClick();
    double GetCellDoubleData(const QTableWidget *grid, int col, int row) const;

    QString headCell(int col) const;
    QString branchCell(int col, int row) const;
    void setHeadCell(int col, const QString &text);
    void setBranchCell(int col, int row, const QString &text);
    void commitEdits();
    QString dataFile() const;

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet2 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *ToolButton1 = nullptr, *ToolButton2 = nullptr, *btnSave = nullptr, *btnClose = nullptr;
    QDateEdit *dtfpblqr = nullptr, *dtfpblzr = nullptr, *dtqr = nullptr, *dtZR = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QLabel *stzjg = nullptr, *stfz = nullptr;
    // Under the branches: why no ratio was computed, when none was.
    QLabel *lblNote = nullptr;
    QTableWidget *tgZJG = nullptr, *tgfzjg = nullptr;
    QMenu *PMSub = nullptr;
    QAction *NDel = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void recompute(int row);
    // Columns 3 to 5 of a row of `grid`, summed exactly (common::ConvertError for a cell that is no number).
    Decimal totalOf(const QTableWidget *grid, int row) const;
    void showNote(const QString &note);
    GridEditDelegate *head_ = nullptr, *branch_ = nullptr;
    ui::UnsavedInput *input_ = nullptr;  // kept by the base (ui::unsavedInputOf)
    std::unique_ptr<ui::FormActivation> activation_;
};

extern TFrm_HZNSFZJG *Frm_HZNSFZJG;

}  // namespace qx::business
