#pragma once
// TFrm_SingleParent: the base form of every workbook return, a return or statement that the
// operator fills in a workbook of the sheet control, opened from its template under cll/ or from
// the saved copy of an earlier save.
//
// Opening (what every opener does):
//   1. create the concrete form with (owner, taxpayer context);
//   2. SetPolicyDir (the return's help and policy folder);
//   3. a new return: SetSBFS("0"), FillDate = today "yyyy-mm-dd", FileName = the template name,
//      PSetMode(0); a saved one, from its D_TaxKindRec: SetSBFS(DH_SBFS), PSetMode(1),
//      FileName = UPLOADFILE, PSetdtid(DT_ID), TaxKind = Btk_ID, PSetbatchid(DT_BANCHID),
//      SetSendsign(DH_SENDSIGN), FillDate = ZBTAX_DATE;
//   4. call the class's PsetFormInit (sets InitCellFile and TaxKind, fills the lists, PcellInit,
//      writes the header cells, shows the first sheet);
//   5. for printing only, disable tbHelp, btnSave (tbcheck, tbwizard) and enable tbPrint;
//   6. show it maximised as a child window of the main window, not modally. Closing frees it
//      (and closes its workbook).
//
// Closing ("退出", the window's close button, Esc, Ctrl+F4) takes one path (ui::closeForm): when
// the operator changed the workbook since it was opened or saved, it asks first (ui::UnsavedInput;
// "保存" runs btnSaveClick where the form can save). Ctrl+V pastes into the current cell under the
// same rules as typing.
//
// The four string lists, PolicyHelp and PolicyLabels always exist (the base makes them); a
// subclass clears and fills the lists in its PsetFormInit.
#include "qx/business/WorkbookSave.h"
#include "qx/common/CommonClass.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTextEdit;

namespace qx::cellview {
class TCell;
}
namespace qx::common {
class TTrans;
class Tpolicy;
}

namespace qx::ui {
class UnsavedInput;
}

namespace qx::business {

class TFrm_SingleParent : public QWidget {
    Q_OBJECT
public:
    // Keeps the taxpayer context (not owned) before anything of the form is built.
    TFrm_SingleParent(QWidget *owner, common::TTrans *trans);
    ~TFrm_SingleParent() override;

    // The initialiser; empty in the base.
    virtual void PsetFormInit() {}

    // ---- opening state
    void PSetMode(int mode) { Mode = mode; }
    int fGetMode() const { return Mode; }
    void PSetdtid(const QString &v) { dtid_ = v; }
    QString fGetdtid() const { return dtid_; }
    void PSetbatchid(const QString &v) { batchid_ = v; }
    QString fGetbatchid() const { return batchid_; }
    void SetSendsign(const QString &v) { sendsign_ = v; }
    QString GetSendsign() const { return sendsign_; }
    void SetSBFS(const QString &v) { SBFS_ = v; }
    QString GetSBFS() const { return SBFS_; }
    void SetQYSDSSBFS(const QString &v) { QYSDSSBFS_ = v; }
    QString GetQYSDSSBFS() const { return QYSDSSBFS_; }
    void SetInitCellFile(const QString &v) { initCellFile_ = v; }
    QString GetInitCellFile() const { return initCellFile_; }
    void SetPolicyDir(const QString &v) { policyDir_ = v; }
    QString GetPolicyDir() const { return policyDir_; }

    // Written directly by openers and subclasses.
    int Mode = 0;       // 0 a new return opened from the template, 1 a saved one from its saved copy
    QString FileName;   // template name (mode 0) or saved file name (mode 1)
    QString FillDate;   // "yyyy-mm-dd"
    QString TaxKind;    // BTK_ID
    common::TTrans *Trans = nullptr;

    // Per item of cbBBSelect, the sheet index it shows (decimal text); the help entries of the
    // current sheet: key "column,row", text, link ("item,column,row,caption" or empty).
    QStringList SheetIndexList, HelpKeyList, HelpTextList, HelpLinkList;
    std::unique_ptr<common::Tpolicy> PolicyHelp;
    std::vector<QLabel *> PolicyLabels;   // lbpolicy1 .. lbpolicy5
    int LinkItemIndex = 0, LinkCol = 0, LinkRow = 0;
    bool HelpHidden = false;

    // ---- operations for subclasses
    // Opens the workbook (when the control has none open) and sets the display.
    void PcellInit();
    // Shows the sheet of the chosen combo item and loads its help (the chooser's handler; a return
    // whose items map to sheets otherwise replaces it).
    virtual void cbBBSelectChange();
    // Loads the help entries of one sheet (help/<PolicyDir>/cellhelp<sheet>.txt, GBK) and its
    // policy notes.
    void PSetHelpContent(QStringList &keys, QStringList &texts, QStringList &links, int sheet);
    void PsetMemoWithLink(const QString &text, bool show, const QString &caption, int item, int col, int row);
    // The cell's text, or "0" when it is empty.
    QString fGetCellNvl(int col, int row, int sheet) const;

    // Where the saved copy of this return lives (nothing when a part of the path is unusable).
    [[nodiscard]] std::optional<QString> savedCopyPath(const QString &fileName) const;
    // The path PcellInit opens: the template in mode 0, the saved copy otherwise.
    [[nodiscard]] std::optional<QString> workbookPath() const;

    // ---- saving and printing
    // True when the return was saved (TWorkbookSave::save); a refusal or a failure is said to the
    // operator and answers false.
    [[nodiscard]] bool fbSaveData(const common::D_TaxKindRec &rec, bool check);
    // The same save for a return that saves otherwise than the ordinary one (TWorkbookSaveOptions:
    // header date, stored sheets, own placeholders, check path, closing texts).
    [[nodiscard]] bool fbSaveData(const common::D_TaxKindRec &rec, bool check, const TWorkbookSaveOptions &options);
    [[nodiscard]] bool fbSaveDataPersonInvest(const common::D_TaxKindRec &rec, bool check);
    static void PinitDtaxkind(common::D_TaxKindRec &rec);
    // Print preview of the saved copy `fileName` (not of the workbook in the form): print key
    // taxKind + reportType + the current sheet, title the name of the report type. False when the
    // preview did not run, said to the operator with its cause.
    [[nodiscard]] bool fbPrintData(const QString &taxKind, const QString &reportType, const QString &fileName);
    // The same with the title and print-range shifts of `options` (an empty printTitle: the name of
    // the report type).
    [[nodiscard]] bool fbPrintData(const QString &taxKind, const QString &reportType, const QString &fileName,
                     const TWorkbookSaveOptions &options);

    // ---- input rules and detail rows
    void PinserRowInCellButton(int &col, int &row);
    void PDelRowInCellButton(int &row);
    void Pinsertintorow(int sheet, int colCount, int row);
    int fiGetBottomMark(int sheet, const QString &mark);

    // ---- event handlers (subclasses run the base handler first where they extend one)
    virtual void btnCloseClick();
    virtual void tbHelpClick();
    virtual void Image1Click() { tbHelpClick(); }
    virtual void btnSaveClick() {}
    virtual void tbcheckClick() {}
    virtual void tbPrintClick();
    virtual void lblinkClick();
    virtual void lbpolicyClick(int index);   // 1 .. 5
    virtual void Cell_BBSelChanged(int oldcol, int oldrow, int newcol, int newrow);
    virtual void Cell_BBAllowMove(int oldcol, int oldrow, int newcol, int newrow, int &approve);
    virtual void Cell_BBKeyDown2(int col, int row, int sheet, int keycode, int shift, int &approve);
    virtual void Cell_BBAllowSizeCol(int col, int row, int &approve) { approve = 1; }
    virtual void Cell_BBAllowInputFormula(int col, int row, int &approve) { approve = 0; }
    virtual void Cell_BBButtonCellClicked(int col, int row, int sheetindex);

    // Opens a policy document (tests replace it; the default hands the file to the desktop).
    static std::function<void(const QString &path)> openDocument;

    // ---- controls
    QTabWidget *RzPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *CoolBar1 = nullptr;
    // The editing panel (Panel4 over Splitter1); the button bar stays below it.
    QWidget *RzP_Edit = nullptr;
    QPushButton *tbHelp = nullptr, *tbcheck = nullptr, *btnSave = nullptr, *tbPrint = nullptr, *btnClose = nullptr,
                *tbwizard = nullptr;
    QWidget *Panel4 = nullptr;
    QLabel *Label2 = nullptr;
    QComboBox *cbBBSelect = nullptr;
    cellview::TCell *Cell_BB = nullptr;
    QSplitter *Splitter1 = nullptr;
    QWidget *PMemo = nullptr;
    QWidget *Panel1 = nullptr;
    QLabel *Image1 = nullptr;
    QTextEdit *Memo1 = nullptr;
    QWidget *Plink = nullptr;
    QLabel *lblink = nullptr;
    QWidget *PanelPolicy = nullptr;
    QLabel *lbpolicy1 = nullptr, *lbpolicy2 = nullptr, *lbpolicy3 = nullptr, *lbpolicy4 = nullptr, *lbpolicy5 = nullptr;
    QLabel *Image2 = nullptr;

    // The operator's input not saved yet; a committed save clears it.
    ui::UnsavedInput &unsavedInput() { return *input_; }

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The name of the help file of a sheet in help/<PolicyDir>/: "cellhelp<sheet>.txt".
    virtual QString helpFileName(int sheet) const;
    // Ends the edit of the control and moves the focus to the button bar.
    void commitEdit();
    // The help steps of a selection of (newcol, newrow) with the help entry of `key` ("column,row";
    // empty: no entry): the memo, the link and the policy links of the cell.
    void showCellHelp(const QString &key, int newcol, int newrow);
    // A link label under the mouse (blue, arrow picture) or not (black).
    void hoverLink(QLabel *label, bool over);

private:
    [[nodiscard]] bool save(const common::D_TaxKindRec &rec, bool check, bool personInvest, const TWorkbookSaveOptions &options);

    QString dtid_, batchid_, sendsign_, SBFS_, QYSDSSBFS_, initCellFile_, policyDir_;
    ui::UnsavedInput *input_ = nullptr;  // kept by the base (ui::unsavedInputOf)
};

}  // namespace qx::business
