#pragma once
// Printing the investor returns one investor at a time: the saved workbook keeps every investor
// (investor i at row i + 5 of sheet 1); each print fills a print template from it through a print
// cell map (sections "Source" and "Target", values "sheet_column_row", "sheet_column" or
// "column"; without a row, the investor's row) and prints or previews that template.
#include "qx/common/PrintPreview.h"

#include "qx/ui/FormDialog.h"
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;

namespace qx::cellview {
class TCell;
}

namespace qx::grdzhhhqy {

// "打印导航": choose an investor for a single print, or print all of them one after the other.
class TFrm_PrintSet : public ui::FormDialog {
    Q_OBJECT
public:
    explicit TFrm_PrintSet(QWidget *parent = nullptr);
    void Button1Click();   // "单个打印"
    void Button2Click();   // "连续打印"
    void Button3Click();   // "退出"
    int Mode = 0;          // 0 single, 1 continuous
    QLabel *Label1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr;
};

// The print view over a print template that also holds the saved data workbook in a second sheet
// control, never shown.
class TFrm_GRSDS_BBView : public common::TFrm_BBView {
    Q_OBJECT
public:
    explicit TFrm_GRSDS_BBView(QWidget *parent = nullptr);
    ~TFrm_GRSDS_BBView() override;
    QString DataFile;   // full path of the saved data workbook
    cellview::TCell *DataCell = nullptr;
    // Opens the print template (the preview's own steps), then the data workbook.
    void FormActivate();
    // The single print's activation: display, margins and paper only (both files are open).
    void OnGRSDSActive();
};

}  // namespace qx::grdzhhhqy
