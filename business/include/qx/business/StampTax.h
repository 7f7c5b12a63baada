#pragma once
// TFrmYHSSB: the monthly stamp-tax return. Two grids: the assessed levy (one fixed row per
// assessed contract type of the taxpayer) and the aggregated levy (rows the operator adds, one per
// taxable item). Taxes are computed as the operator types; the two grids are saved into
// YHSHDXX<GsSBRQ>.dat and YHSHZXX<GsSBRQ>.dat in <program folder>/OutFile/<QYBH>/ (GBK, line
// feeds), written as a pair when both are written.
//
// Declaration method (TTrans::GetYHSSBFS): "2" no return may be filed, "0" aggregated levy only,
// "1" aggregated and assessed levy.
#include "qx/Decimal.h"
#include "qx/business/GridSupport.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QDateEdit;
class QGroupBox;
class QLabel;
class QMenu;
class QAction;
class QTableWidget;
class QTabWidget;
class QToolBar;
class QToolButton;
class QStatusBar;

namespace qx::common {
class TTrans;
}

namespace qx::ui {
class FormActivation;
class UnsavedInput;
}

namespace qx::business {

class GridEditDelegate;

class TFrmYHSSB : public QWidget {
    Q_OBJECT
public:
    // Keeps the taxpayer context (not owned) before anything of the form is built.
    TFrmYHSSB(QWidget *owner, common::TTrans *trans);
    ~TFrmYHSSB() override;

    common::TTrans *Trans = nullptr;

    // The most item lines each of the two files may hold: far beyond the contract types and items
    // of any taxpayer's initialisation data. A file of more is refused when it is read.
    static constexpr int MaxItems = 1000;
    // The skipped lines a warning names; the rest are counted.
    static constexpr int SkippedShown = 5;

    // The tax of an aggregated item, exact (the row rounds it once): by the number of contracts
    // for "1600150000" and "1600120200", by the contract amount otherwise, at least 1 for
    // "1600050000".
    static Decimal aggregatedTax(const QString &itemCode, const Decimal &rate, const Decimal &contracts,
                                 const Decimal &amount);

    // The two files of the return, read as the window reads them when it opens: the head line
    // (enterprise number, period start and end as "yyyymmdd") and at most MaxItems rows, each of
    // the assessed (14) or the aggregated (9) fields. Nothing when there is no such file; one that
    // is there and refused, or shorter than that shape, raises qx::ReadError naming the file and
    // the cause (readSavedRowLines). Whoever hands a saved file on reads it through this check.
    enum class SavedFile { Assessed, Aggregated };
    [[nodiscard]] static std::optional<RowLines> readSavedFile(const QString &path, SavedFile which);

    // ---- handlers and methods
    void FormActivate();
    void PInitControl();
    void LoadData(const QString &assessedFile, const QString &aggregatedFile);
    [[nodiscard]] bool SaveData(const QString &assessedFile, const QString &aggregatedFile);
    // The first failure's message in `message`; false then.
    [[nodiscard]] bool fnsCheckErr(QString &message);
    void btnSaveClick();
    void btnCloseClick();
    void tsHDSBBEndCellEdit(int dataCol, int dataRow);
    void tsHZSBBEndCellEdit(int dataCol, int dataRow);
    void tsHDSBBKeyPress(QChar &key);
    void tsHZSBBKeyPress(int col, QChar &key);
    void N1Click();
    void NDelClick();
    void PMSubPopup();
    void PSetSRHDE(int row);
    void PSetZCHDE(int row);
    void PSetYSHDE(int row);
    void PSetYNSE(int row);
    void PSetSJSE(int row);
    void PSetYHSSBBYNSE(int row);
    double GetCellDoubleData(int col, int row) const;
    double GetHZCellDoubleData(int col, int row) const;

    // The grids by (column, row), both from 1.
    QString hdCell(int col, int row) const;
    QString hzCell(int col, int row) const;
    void setHdCell(int col, int row, const QString &text);
    void setHzCell(int col, int row, const QString &text);
    // Ends an edit in progress in either grid.
    void commitEdits();

    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet1 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *btnsearch = nullptr, *btnSave = nullptr, *btnClose = nullptr;
    QDateEdit *dtqr = nullptr, *dtZR = nullptr;
    QGroupBox *gbhdsbb = nullptr, *GroupBox1 = nullptr;
    QTableWidget *tsHDSBB = nullptr, *tsHZSBB = nullptr;
    // Shown above the aggregated grid while the initialisation data hold no stamp-tax item.
    QLabel *lbNoItems = nullptr;
    QMenu *PMSub = nullptr;
    QAction *NDel = nullptr, *N1 = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    // A computed amount of the assessed grid, from the cells' texts as typed or shown, rounded once.
    void setAmount(int col, int row, const Decimal &value);
    Decimal hdAmount(int col, int row) const;
    Decimal hzAmount(int col, int row) const;
    GridEditDelegate *hd_ = nullptr, *hz_ = nullptr;
    ui::UnsavedInput *input_ = nullptr;  // kept by the base (ui::unsavedInputOf)
    std::unique_ptr<ui::FormActivation> activation_;
};

extern TFrmYHSSB *FrmYHSSB;

}  // namespace qx::business
