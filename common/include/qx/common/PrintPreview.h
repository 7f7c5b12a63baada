#pragma once
// The print preview of a saved return workbook, and print cell maps.
//
// The opener creates TFrm_BBView, sets the sheet, the workbook file, the print range (as
// GetPrintRangeEx of the sheet answers it), the report code and name, and shows it modally. When
// it is shown, and again after its print preview closes, the window opens the workbook read-only
// with the template password and shows
// the margins kept for the report code (C_PRINTDESIGN) and the paper's name (B_PAPERSET). The
// operator can change and keep the margins, preview and print.
//
// Returns that print one page per data row (one per investor) fill a separate print template
// from the data workbook through a print cell map: an INI file with the sections "Source" and
// "Target", each a list of key=value lines; line i of Source names the data cell whose text goes
// to the template cell named by line i of Target. A value is sheet_column_row, sheet_column (the
// row is the data row being printed) or column (sheet 0, the data row); sheets count from 0,
// columns and rows from 1.
#include "qx/ui/FormDialog.h"
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QSpinBox;

namespace qx::cell {
class SheetOps;
}
namespace qx::cellview {
class TCell;
}

namespace qx::common {

// One cell named by a print cell map line.
struct PrintCellRef {
    int sheet = 0;
    int col = 0;
    int row = 0;
    bool operator==(const PrintCellRef &) const = default;
};

// The cell of a map line ("key=value", or a bare value); `row` fills in a missing row. Raises
// ConvertError when the value is not one, two or three whole numbers joined by "_".
PrintCellRef parsePrintCellRef(const QString &line, int row);

// Reads the lines of the sections Source and Target (section names in any case) as "key=value"
// texts, in file order; blank lines and comment lines (";" or "#" first) are left out, the rest
// of a line is kept whole however long it is. UTF-8, or GBK when the file is not UTF-8. False
// when the file cannot be read.
[[nodiscard]] bool readPrintCellMap(const QString &path, QStringList &source, QStringList &target);

class TFrm_BBView : public ui::FormDialog {
    Q_OBJECT
public:
    explicit TFrm_BBView(QWidget *parent = nullptr);
    ~TFrm_BBView() override;

    // ---- set by the opener before showing the window
    int SheetIndex = 0;
    QString FileName;                        // full path of the workbook
    int StartCol = 0, StartRow = 0, EndCol = 0, EndRow = 0;   // the print range
    QString ReportCode;                      // key of the kept margins (C_PRINTDESIGN.CP_BBDM)
    QString ReportName;
    QStringList Source, Target;              // the print cell map's lines (GetMapString)
    QString MapFile;                         // full path of the print cell map

    // ---- controls
    cellview::TCell *CeLL_View = nullptr;
    QSpinBox *edtLeft = nullptr;             // tenths of a millimetre
    QSpinBox *edtTop = nullptr;
    QLabel *lbPaper = nullptr;
    QPushButton *btnSave = nullptr;          // "保存设置"
    QPushButton *btnPreview = nullptr;       // "预览"
    QPushButton *btnPrint = nullptr;         // "打印"
    QPushButton *btnClose = nullptr;         // "退出"

    // What runs when the window is activated: when it is shown, and again when the print
    // preview it opened closes. FormActivate unless a caller replaces it (a view whose template
    // is already filled must not open it again).
    std::function<void()> OnActivate;

    // Opens the workbook with the template password; then the sheet, the display, the kept
    // margins and the paper name. Another answer shows "加载数据模板错误【<answer>】".
    void FormActivate();
    // Read-only display without labels, grid lines or page breaks.
    void PcellInit();
    // The kept margins of the report code in the edits; the control's own without a kept row.
    // Kept margins that cannot be read are said ("打印设置读取失败!" and the cause), the control's
    // own staying in the edits.
    void PSearchPrintDesign(const QString &code);
    // The name of the control's paper, empty when unknown or when it cannot be read (said as the
    // margins' are, once for one activation).
    void PSetPrintPaper();

    // Reads the map file into Source and Target: true when Source holds a line and both hold as
    // many. A missing file or an unbalanced map shows its warning; an unreadable file answers
    // false without one.
    [[nodiscard]] bool GetMapString();
    // Copies the mapped cells of `source` into the template for data row `row`. Raises
    // ConvertError (before anything is copied) when a map line is no cell.
    void SetPreData(const cell::SheetOps *source, int row);
    // For i = 0 .. count-1: SetPreData with data row 5 + i, then prints the template's sheet
    // with the range and the margins, one page per data row. Blank margins show their warning
    // and print nothing. Map and printing errors reach the caller.
    void PrintAll(const cell::SheetOps *source, int count);

    // The buttons.
    void btnSaveClick();
    void btnPreviewClick();
    void btnPrintClick();

    // The template password of return workbooks (settings).
    static QString templatePassword();

protected:
    void showEvent(QShowEvent *e) override;
    void done(int r) override;

private:
    // The blank checks of the margin edits; false after the warning.
    [[nodiscard]] bool marginsGiven();
    // Print range, margins and printer for the next print or preview.
    void preparePrint();
    // Says a failed read of the print settings, once until the next activation.
    void readFailed(const std::exception &e);
    bool readFailureSaid_ = false;
};

// The preview window while one is open (the openers keep it here).
extern TFrm_BBView *Frm_BBView;

}  // namespace qx::common
