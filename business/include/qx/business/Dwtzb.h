#pragma once
// TFrm_DWTZB "对外投资情况表": the dialog with which the operator of the related-party report adds
// and removes foreign investees. Each investee is one copy of the report's blank table eight
// (sheet 8), appended from sheet 10 on and labelled "对外投资情况表_<name>(<number>)". Only the
// workbook in memory changes; the report saves it later.
//
// The opener sets Cell (the report's workbook) and shows the dialog modally.
#include "qx/ui/FormDialog.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qx::cell {
class SheetOps;
}

namespace qx::business {

class TPageFrame;

class TFrm_DWTZB : public ui::FormDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateSheet = 8;
    static constexpr int kFirstInvestee = 10;
    static inline const QString kLabelPrefix = QStringLiteral("对外投资情况表_");

    explicit TFrm_DWTZB(QWidget *owner = nullptr);
    ~TFrm_DWTZB() override;

    // The report's workbook (not owned).
    cell::SheetOps *Cell = nullptr;

    // The label of an investee's sheet: the prefix, the name, "(", the number, ")".
    static QString investeeLabel(const QString &name, const QString &number);
    // Appends the copy of sheet 8 for an investee (name into (3, 9), number into (14, 9), the
    // label from the texts as typed); answers the new sheet's index.
    static int addInvestee(cell::SheetOps &cell, const QString &name, const QString &number);

    // True: the list panel; false: the entry panel.
    void PSetStatus(bool list);
    // Rebuilds the tree from the workbook (nothing while no workbook is set).
    void PSetTree();

    // ---- handlers
    void FormActivate();
    void btnnewClick();
    void btnSaveClick();
    void btnRetClick();
    void btnDelClick();
    void btnCloseClick() { close(); }
    void RzPageControl1Close() { close(); }

    // ---- controls
    QTabWidget *RzPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *PFrame = nullptr;
    QTreeWidget *tvBB = nullptr;
    QPushButton *btnnew = nullptr, *btnDel = nullptr, *btnClose = nullptr;
    QWidget *pnl_New = nullptr;
    QLineEdit *edtQYMC = nullptr, *edtNSRSBH = nullptr;
    QPushButton *btnSave = nullptr, *btnRet = nullptr;
    QWidget *buttonPanel = nullptr;
    TPageFrame *frame = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

// The dialog while one is shown; cleared when it is destroyed.
extern TFrm_DWTZB *Frm_DWTZB;

}  // namespace qx::business
