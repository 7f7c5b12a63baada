#pragma once
// TFrm_QYSDSGL "企业年度关联业务往来报告表": the annual related-party transactions report (tax kind
// "51", report type "35") over the template QYSDSGLB.cll, saved as 51GL.dat.
//
// Sheets: 0 the main table, 1 to 7 tables one to seven, 8 the blank table eight (never shown or
// stored), 9 table nine, 10 onward one copy of table eight per foreign investee (TFrm_DWTZB). The
// sheet chooser lists every sheet but 8: item k shows sheet k for k <= 7 and sheet k + 1 after.
//
// Growable detail blocks end at region markers (column GetCols - 2); the pop-up menu of the
// workbook inserts a row before a block's marker or deletes the block's last row down to the
// block's minimum. Their rules live in one table (detailBlocks()); the check rules of 51/35 read
// the same first rows.
#include "qx/business/SingleParent.h"
#include "qx/business/WorkbookSave.h"

#include <vector>

class QGroupBox;
class QMenu;
class QAction;
class QTextEdit;

namespace qx::business {

// A growable detail block of the report.
struct GLDetailBlock {
    QString marker;       // "cell_3_2"
    int sheet = 0;        // the template sheet (8 for the investee copies)
    QString text;         // the menu's block text
    int firstRow = 0;     // the first detail row: a row of the template, or an offset from...
    QString after;        // ...the row of this marker, when not empty
    int minRows = 0;      // a delete stops at this many rows
    QString minMessage;   // what a refused delete says
    int labelRow = 0;     // table seven: the label cell of column 2 merged down to a new row
    QString labelAfter;   // ...counted from this marker's row, when not empty
};

class TFrm_QYSDSGL : public TFrm_SingleParent {
    Q_OBJECT
public:
    static inline const QString kTemplate = QStringLiteral("QYSDSGLB.cll");
    static inline const QString kSavedFile = QStringLiteral("51GL.dat");
    static inline const QString kPolicyDir = QStringLiteral("QYSDSGLB");
    static inline const QString kCaption = QStringLiteral("企业年度关联业务往来报告表");
    static constexpr int kInvesteeTemplate = 8;   // the blank table eight
    static constexpr int kFirstInvestee = 10;     // the first investee copy

    // The cells the wizard writes (column, row, sheet).
    struct Cells {
        static constexpr CellRef qybh{3, 2, 0};
        static constexpr CellRef year{8, 4, 0};
        static constexpr CellRef name{7, 5, 0};
        static constexpr CellRef swdjzh{6, 6, 0};
        static constexpr CellRef legal{6, 7, 0};
        static constexpr CellRef phone{6, 8, 0};
        static constexpr CellRef date{6, 9, 0};
        static constexpr CellRef t8Name{3, 6, 8};
        static constexpr CellRef t8Swdjzh{14, 6, 8};
        static constexpr CellRef t8Address{3, 7, 8};
        static constexpr CellRef t8Legal{14, 7, 8};
        static constexpr CellRef t8Currency{14, 12, 8};
    };

    TFrm_QYSDSGL(QWidget *owner, common::TTrans *trans);

    // The rules of the detail blocks, one entry per marker.
    static const std::vector<GLDetailBlock> &detailBlocks();
    static const GLDetailBlock *block(const QString &marker);

    // PcellInit, the lists, the drop lists, chooser item 0 shown; the guide page stays in front.
    void PsetFormInit() override;
    // The chooser (every sheet but 8), the investee list (sheets 10 on), PolicyHelp, PolicyLabels.
    void PsetListValue();
    // The drop lists of the detail rows that exist now.
    void PsetList();
    // The guide page in front (true) or the editing panel (false).
    void PSetWizard(bool show);
    // Hides the guide group (true).
    void PShowFB8(bool hide);
    // The help of `sheet`; the investee copies share the help of sheet 8.
    void PSetHelpContentGL(int sheet);
    // The help key of (col, row) on `sheet` in the template's numbering; empty: no entry.
    QString helpKey(int sheet, int col, int row);

    // The sheet of a chooser item, and the chooser item of a sheet (-1 when not listed).
    int sheetOfItem(int item) const;
    int itemOfSheet(int sheet) const;

    // ---- handlers
    void tbwizardClick();
    void btn1Click();
    void lblfbClick(int item);    // the guide labels lblfb0 .. lblfb9 (item = their tag)
    void cbBBSelectChange() override;
    void cbbFB8Select();
    void btnfb8Click();
    void btnSaveClick() override;
    void tbcheckClick() override;
    void tbPrintClick() override;
    void Cell_BBMouseRClick(int col, int row);
    void Cell_BBSelChanged(int oldcol, int oldrow, int newcol, int newrow) override;
    // Shows only the menu items of the current chooser item.
    void pmQYSDSGLBPopup();
    // The menu's items: insert before and delete above the marker of the current sheet.
    void NInsertClick(const QString &marker);
    void NDelClick(const QString &marker);

    // How this report saves and prints: the rows of `sheets` (the chooser's), DEG_ID and ZBTAX_DATE
    // bound, failures named by chooser position, the older check path; `closing` is the message
    // after a commit.
    static TWorkbookSaveOptions SaveOptions(const std::vector<int> &sheets, const QString &closing);
    TWorkbookSaveOptions SaveOptions(const QString &closing) const;
    static std::vector<PrintRangeShift> PrintShifts();
    common::D_TaxKindRec record() const;

    // Shows the investee dialog over this workbook (tests replace it; the default shows
    // TFrm_DWTZB modally).
    static std::function<void(TFrm_QYSDSGL &)> showInvesteeDialog;

    // ---- controls
    QWidget *rzpWizard = nullptr;
    QGroupBox *grpwizard = nullptr;
    std::vector<QLabel *> lblfb;   // lblfb0 .. lblfb9 (index = the label's number)
    QPushButton *btn1 = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QComboBox *cbbFB8 = nullptr;
    QPushButton *btnfb8 = nullptr;
    QTextEdit *RichEdit1 = nullptr;
    QMenu *pmQYSDSGLB = nullptr;
    std::vector<QAction *> menuItems;   // NInsert_<marker>, NDel_<marker> (object names)

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save(const QString &closing, bool check);
    int markRow(int sheet, const QString &marker);
    int firstRow(int sheet, const GLDetailBlock &b);
};

}  // namespace qx::business
