#pragma once
// TFrm_Prent: the base form of the grid returns, in which a return is one table with the columns
// item / line number / amount instead of a workbook. It reads the layout file that fills the item
// column and tells the line code of every row, saves and loads the two parallel line files of a
// grid return, and keeps the number-entry rules of the amount column.
//
// Layout file (<program folder>/<trans|transyq|transwz><code>.xml by the enterprise type):
//   <any root>
//     <SZ CountRows="3">
//       <StartDate><ColToRow>11</ColToRow></StartDate>   line code of the period start (optional)
//       <EndDate><ColToRow>12</ColToRow></EndDate>       line code of the period end (optional)
//       <Column><Col>caption</Col><ColToRow>13</ColToRow><Calculate>...</Calculate></Column> ...
//     </SZ>
// Element names compare exactly; other elements are skipped. UTF-8, or GBK when the declaration
// names it.
//
// Grid return files, in <program folder>/OutFile/<QYBH>/, lines ended by CR LF, written in
// parallel: the value file <code><GsSBRQ>.dat (the period start and end as "yyyymmdd" when the
// layout has their line codes, then one amount per grid row, "0" for a blank one) and the
// line-code file <code>.dat (the period line codes, then the line code of every row). The two are
// written as a pair (writeFilePair): a save that fails leaves both as they were.
//
// Activation: the first showing of the form, and every later activation of its window inside an
// MDI area while the form holds no unsaved input, runs FormActivate (subclasses extend it: base
// first, then layout and data), which reloads layout and saved data. Figures typed and not saved
// stay when the operator looks at another window and comes back.
//
// Closing ("退出", the window's close button, Esc, Ctrl+F4) asks before typed, unsaved input is
// dropped (ui::UnsavedInput); "保存" there runs btnSaveClick.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>

class QDateEdit;
class QGroupBox;
class QLabel;
class QStatusBar;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QToolButton;

namespace qx::common {
class TBB;
class TTrans;
}

namespace qx::ui {
class FormActivation;
class UnsavedInput;
}

namespace qx::business {

class GridEditDelegate;

class TFrm_Prent : public QWidget {
    Q_OBJECT
public:
    // Keeps the taxpayer context (not owned) before anything of the form is built.
    TFrm_Prent(QWidget *owner, common::TTrans *trans);
    ~TFrm_Prent() override;

    common::TTrans *Trans = nullptr;
    std::unique_ptr<common::TBB> BB;   // SumRows, QRLine, ZRLine of the layout
    QStringList CalculateList;         // texts of the layout's Calculate elements, never evaluated
    QStringList LineCodeList;          // entry k-1: the line code of grid row k

    // The grid's editable columns (from 1); the amount column 3 unless a subclass says otherwise.
    std::set<int> EditableColumns{3};

    // "trans<code>.xml" for enterprise type "1", "transyq<code>.xml" for "2", "transwz<code>.xml"
    // for "3", "" for any other type.
    static QString layoutFileName(const QString &enterpriseType, const QString &code);
    // <program folder>/OutFile/<QYBH>/<name>; nothing when the enterprise number is no taxpayer
    // id or the name is no plain file name.
    [[nodiscard]] std::optional<QString> gridFilePath(const QString &name) const;
    // The declaration month GsSBRQ: year from its first four characters, month from the (at most
    // two) characters after them; an invalid date when it is not one.
    static QDate declarationMonth(const QString &gsSbrq);

    // ---- operations
    virtual void FormActivate();
    [[nodiscard]] bool GetXMLControl(const QString &fileName);
    [[nodiscard]] bool LoadData(const QString &fileName);
    // Asks "请确认您申报的所属期限是否正确?" and writes both files as a pair; false, writing
    // nothing, when the grid has no row or the answer is No. When a file cannot be written
    // neither changes, and std::runtime_error is raised.
    [[nodiscard]] bool SaveData(const QString &valueFile, const QString &codeFile);
    virtual void btnSaveClick();
    virtual void btnsearchClick();
    virtual void btnCloseClick();
    // The key filter of the grid: digits, "-", ".", Backspace, Tab and Enter pass; any other
    // character is dropped (set to a null character).
    virtual void tgBBKeyPress(QChar &key);
    // The end of an edit of (data column, data row), both from 1: a text that is no number marks
    // the row, shows "无效的数字,请重新输入" and becomes "0".
    virtual void tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel);
    // A cell as a number: 0 for a blank cell or "."; raises common::ConvertError for another text
    // that is no number.
    double GetCellDoubleData(int dataCol, int dataRow) const;
    void ParseCalute(const QString &) {}

    // ---- the grid by (column, row), both from 1
    QString cellText(int col, int row) const;
    void setCellText(int col, int row, const QString &text);
    int rowCount() const;
    // Drops every stored value of the grid (its rows stay).
    void emptyGrid();
    // Ends an edit in progress, keeping the typed text.
    // Ends an open edit of the grid; false when its text was refused.
    [[nodiscard]] bool commitGridEdit();

    // The value file <code><GsSBRQ>.dat and the line-code file <code>.dat of a return; nothing
    // when the enterprise number can name no folder.
    [[nodiscard]] std::optional<QString> valueFilePath(const QString &code) const;
    [[nodiscard]] std::optional<QString> codeFilePath(const QString &code) const;
    // The common save of the grid returns: the period check ("申报所属期起日不能大于止日"), the
    // question first when `askFirst` (No stops silently), the taxpayer's folder, then `write`;
    // "保存成功" for true, "保存失败" for false or a file that could not be written. True when
    // saved.
    [[nodiscard]] bool saveSteps(bool askFirst, const std::function<bool()> &write);
    // The period lines of the value and line-code files: each date as "yyyymmdd" with its code,
    // when the layout has that code.
    void periodLines(QStringList &values, QStringList &codes) const;
    // How many period lines the value file holds before the rows: one for each period line code
    // the layout has.
    int periodLineCount() const;
    // The two line files of the grid's rows: period lines when the layout has their codes, then
    // one amount per row ("0" for a blank one) against the row's entry of `lineCodes`.
    void rowLines(QStringList &values, QStringList &codes, const QStringList &lineCodes) const;

    // ---- controls
    QTabWidget *PageControl = nullptr;
    QWidget *TabSheet2 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QToolButton *btnsearch = nullptr, *btnSave = nullptr, *btnClose = nullptr;
    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr;
    QDateEdit *dtqr = nullptr, *dtZR = nullptr, *dtsbrq = nullptr;
    QGroupBox *GroupBox1 = nullptr;
    QTableWidget *tgBB = nullptr;
    QStatusBar *StatusBar1 = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    GridEditDelegate *delegate_ = nullptr;
    // The operator's input not saved yet; a save that wrote the files clears it.
    ui::UnsavedInput *input_ = nullptr;  // kept by the base (ui::unsavedInputOf)

private:
    std::unique_ptr<ui::FormActivation> activation_;
};

// The grid return form of the unit while one lives.
extern TFrm_Prent *Frm_Prent;

}  // namespace qx::business
