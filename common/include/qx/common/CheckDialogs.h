#pragma once
// The check-result dialog and the routine that fills it from check report lines, the base of
// the sheet-check classes, and the finish page of the start wizards.
#include "qx/ui/FormDialog.h"
#include <QStringList>
#include <QWidget>

#include <functional>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qx::cell {
class SheetOps;
}

namespace qx::common {

class TTrans;

// "校验结果": a caption line over a read-only tree of check messages.
class TFrm_CheckData : public ui::FormDialog {
public:
    explicit TFrm_CheckData(QWidget *parent = nullptr);

    // "数据校验成功!" when the tree has no node, else "数据校验有误,错误信息如下:" (done whenever
    // the dialog is shown).
    void updateCaption();

    QLabel *lbcaption = nullptr;
    QPushButton *btnClose = nullptr;
    QTreeWidget *RzTVCheck = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// The dialog a TCellControl writes into (the most recently created one); null when none lives.
extern TFrm_CheckData *Frm_CheckData;

class TShowError {
public:
    // Shows check report lines ("<level>/<message>") as a tree in a new check-result dialog,
    // modally, and frees the dialog afterwards.
    static void ShowCheckError(QStringList &lines);
    // Fills the tree from the lines: levels 0 and 3 are top nodes, 1 goes under the last 0, 2
    // under the last 1, 4 under the last 3, 5 under the last 4; a node whose parent never came
    // goes to the top; any other level, and a line without "/", is left out.
    static void fillTree(QTreeWidget *tree, const QStringList &lines);
};

// The enterprise-income-tax rules of the older check path. They live with the check-rule classes
// in the returns library, which installs them when it loads; the routines of TCellControl run
// them (a routine that is not installed lists no sheet and reports no message). Check routines
// append to the message list; title routines append to both lists.
struct EitCheckRoutines {
    std::function<void(cell::SheetOps &, const TTrans *, int sheet, QStringList &errors)> checkSheet_51_13;
    std::function<void(cell::SheetOps &, const TTrans *, int sheet, QStringList &errors)> checkSheet_51_14;
    std::function<void(cell::SheetOps &, QStringList &errors)> checkSheet_51_34;
    std::function<void(cell::SheetOps &, int sheet, QStringList &errors)> checkSheet_51_35;
    std::function<void(int citType, QStringList &sheets, QStringList &titles)> setTitle_51_13;
    std::function<void(int citType, QStringList &sheets, QStringList &titles)> setTitle_51_14;
    std::function<void(cell::SheetOps &, QStringList &sheets, QStringList &titles)> setTitle_51_35;
};
// Installs the routines (replacing any installed before); answers the ones replaced.
EitCheckRoutines SetEitCheckRoutines(EitCheckRoutines routines);
const EitCheckRoutines &GetEitCheckRoutines();

// Base of the sheet-check classes, and the older check path of the enterprise income tax
// returns. The rule classes override PcheckSheetNew and PSetCheckTitle.
class TCellControl {
public:
    // Creates the check-result dialog and makes it Frm_CheckData (in a widget application; without
    // one, the dialog is made when a result is first shown).
    TCellControl();
    virtual ~TCellControl();
    TCellControl(const TCellControl &) = delete;
    TCellControl &operator=(const TCellControl &) = delete;

    // The taxpayer context (not owned), set by the caller.
    TTrans *Trans = nullptr;

    // Checks one sheet and appends its messages to `errors`. The base adds nothing.
    virtual void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors);
    // Appends the numbers (as text) of the sheets to check and their titles. The base adds
    // nothing.
    virtual void PSetCheckTitle(cell::SheetOps &cell, const QString &reportType, int citType, QStringList &sheets,
                                QStringList &titles);

    // Runs the enterprise-income-tax rules of (taxKind, reportType) over the workbook into this
    // object's dialog; mode 1 puts a heading with the tax kind and report type over every
    // failing sheet, mode 2 only the sheet's title. True when the dialog's tree has no node
    // (the tree is not cleared first: a second call adds to the first one's nodes).
    [[nodiscard]] bool fCheckCell(int mode, int citType, const QString &taxKind, const QString &reportType, cell::SheetOps &cell);
    // Shows this object's dialog modally; answers its result.
    int PShowCheckResult();
    // The first row (1 .. GetRows(sheet)) whose text in column GetCols(sheet) - 2, trimmed,
    // equals `mark` without regard to case; 0 when none.
    static int fiGetBottomMark(cell::SheetOps &cell, int sheet, const QString &mark);
    // Clears `errors`, then runs the rules of tax kind "51" with report type "13", "14", "35"
    // (the given sheet) or "34" (the whole workbook); anything else adds nothing.
    void PcheckSheet(cell::SheetOps &cell, const QString &taxKind, const QString &reportType, int sheet,
                     QStringList &errors);

    TFrm_CheckData *dialog() const { return dialog_; }

protected:
    // The enterprise-income-tax rules and sheet lists of this check path: the installed
    // EitCheckRoutines, run with this object's taxpayer context.
    virtual void PcheckSheet_51_13(cell::SheetOps &cell, int sheet, QStringList &errors);
    virtual void PcheckSheet_51_14(cell::SheetOps &cell, int sheet, QStringList &errors);
    virtual void PcheckSheet_51_34(cell::SheetOps &cell, QStringList &errors);
    virtual void PcheckSheet_51_35(cell::SheetOps &cell, int sheet, QStringList &errors);
    virtual void PSetCheckTitle_51_13(int citType, QStringList &sheets, QStringList &titles);
    virtual void PSetCheckTitle_51_14(int citType, QStringList &sheets, QStringList &titles);
    virtual void PSetCheckTitle_51_35(cell::SheetOps &cell, QStringList &sheets, QStringList &titles);

private:
    TFrm_CheckData *ensureDialog();
    TFrm_CheckData *dialog_ = nullptr;
};

// The last page of the start wizards: "设置报表初始值" with a grid of two read-only columns
// (labels, values) that the wizard fills.
class TFram_WizardFinish : public QWidget {
public:
    explicit TFram_WizardFinish(QWidget *parent = nullptr);

    // The grid by (column, row), both from 0 as the wizards address it.
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString &text);

    QGroupBox *GroupBox1 = nullptr;
    QTableWidget *tsGrid1 = nullptr;
};

}  // namespace qx::common
