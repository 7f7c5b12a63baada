#pragma once
// The base window of every invoice sheet of the invoice library: it owns the invoice sheet and a
// hidden sheet for roll printing, holds the invoice context, the operator and the record of the
// invoice being issued, and routes each sheet operation to the member of the current print
// template through seven families of virtual operations:
//
//   dispatcher   layout members (shared sheet layouts)            template members
//   PcellInit    PcellInit_RMB  _WB  HY_RMB  HY_WB                PcellInit_001 .. _014, _021, _022
//   ... and likewise SetCellRecord, PSetValue, SetCellRecord_KPSJ, clearCell, SetCellLimitForText,
//   DropCellChange.
//
// Templates 001/005 use the _RMB layout, 002/006/010 _WB, 003/007/011 HY_RMB, 004/008/012 HY_WB;
// their template members only forward to the layout member. Templates 009, 013, 014, 021 and 022
// have members of their own; any other number reaches no member. A template number that is not a
// number raises common::ConvertError from the dispatcher that reads it.
//
// An opener constructs a subclass, writes ModelType, calls PsetFormInit and shows the form.
#include "qx/common/InvoiceRecords.h"
#include "qx/ui/AreaWindow.h"

#include <QDateTime>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;

namespace qx::cellview {
class TCell;
}
namespace qx::db {
class Connection;
}
namespace qx::common {
class TInvoiceTrans;
class TUserRight;
class TCellPos;
}  // namespace qx::common

namespace qx::invoice {

class Tfm_InvoiceMakeOutParent : public QWidget {
    Q_OBJECT
public:
    Tfm_InvoiceMakeOutParent(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    ~Tfm_InvoiceMakeOutParent() override;

    // ---- controls
    QLabel *RzPanel1 = nullptr;             // "发票开具"
    QTabWidget *RzPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *RzP_Edit = nullptr;
    QWidget *RzPanel2 = nullptr;
    cellview::TCell *Cell_BB = nullptr;     // the invoice sheet
    cellview::TCell *Celltmp = nullptr;     // hidden: the roll-printing layout
    QWidget *CoolBar1 = nullptr;
    QPushButton *btnSave = nullptr;         // "开票", bound to btnSaveClick
    QPushButton *btnClose = nullptr;        // "退出", bound by the subclasses

    // ---- state
    common::TInvoiceTrans *InvoiceTrans = nullptr;   // not owned
    common::TUserRight *UserRight = nullptr;         // not owned
    QString CellFileName;       // template file under cll/
    QString ModelType;          // "001" .. "022"
    QString SourceFileCode;     // CUL_FILECODE of a stored invoice shown
    int OperationType = 0;      // 0 issue, 1 reversal, 2 void or change, 3 reprint view
    QDateTime SourceUnlockDate; // unlock date stamped on a stored invoice shown
    QString SourceStartNum;     // the invoice number shown
    QString &CurrentNo = SourceStartNum;  // the number the print step's paper prompt shows
    QString SourceInvoiceDate;  // the issue date of the stored invoice shown, as it is stored
    int SaveMode = 0;           // 0 new invoice (number out of stock), 1 re-save of a stored invoice
    QString DimCodeText;        // the two-dimensional code text, saved as CUL_BANKCODE
    QString PrevCheckMessage;
    QString KindCode;           // kind code of the lot in use
    QString KpsjFileCode;       // key of an external invoice data record shown
    QString IfPatchInvoice;     // "1" / "0": stub re-entry option of a reversal
    QString IfRecvSourInvoice;  // "1" / "0": take-back option of a reversal
    std::unique_ptr<common::TCN_UPINVOICEINFO> InvoiceInfo;
    std::unique_ptr<common::TCN_UPINVOICEINFO_ITEM> InvoiceItem;
    std::unique_ptr<common::TCN_UPINVOICEINFO_REPITEM> InvoiceRepItem;
    std::unique_ptr<common::TCellPos> CellPos;      // named positions (templates 021, 022)

    // The template number as an integer; raises common::ConvertError when ModelType is no number.
    int templateNumber() const;

    // ---- families: for each, the dispatcher, the layout members and the template members
    // The shared set-up every template's PcellInit runs first: opens the template and the print
    // template. False after it said that one cannot be opened; the set-up stops there.
    [[nodiscard]] virtual bool PcellInit_GLOB();
    // BEGIN written names: family members
    // Written by qx_invoice_names (invoice/tools/written_names.cpp) from the template numbers of the stub layout table
    // and the families of the issue form. Do not edit these lines: change the tables, then run
    // build/tools/qx_invoice_names <source folder>.
    virtual void SetCellRecord(const QString &fileCode);
    virtual void SetCellRecord_RMB(const QString &fileCode);
    virtual void SetCellRecord_WB(const QString &fileCode);
    virtual void SetCellRecordHY_RMB(const QString &fileCode);
    virtual void SetCellRecordHY_WB(const QString &fileCode);
    virtual void SetCellRecord_001(const QString &fileCode);
    virtual void SetCellRecord_002(const QString &fileCode);
    virtual void SetCellRecord_003(const QString &fileCode);
    virtual void SetCellRecord_004(const QString &fileCode);
    virtual void SetCellRecord_005(const QString &fileCode);
    virtual void SetCellRecord_006(const QString &fileCode);
    virtual void SetCellRecord_007(const QString &fileCode);
    virtual void SetCellRecord_008(const QString &fileCode);
    virtual void SetCellRecord_009(const QString &fileCode);
    virtual void SetCellRecord_010(const QString &fileCode);
    virtual void SetCellRecord_011(const QString &fileCode);
    virtual void SetCellRecord_012(const QString &fileCode);
    virtual void SetCellRecord_013(const QString &fileCode);
    virtual void SetCellRecord_014(const QString &fileCode);
    virtual void SetCellRecord_021(const QString &fileCode);
    virtual void SetCellRecord_022(const QString &fileCode);

    virtual void PcellInit();
    virtual void PcellInit_RMB();
    virtual void PcellInit_WB();
    virtual void PcellInitHY_RMB();
    virtual void PcellInitHY_WB();
    virtual void PcellInit_001();
    virtual void PcellInit_002();
    virtual void PcellInit_003();
    virtual void PcellInit_004();
    virtual void PcellInit_005();
    virtual void PcellInit_006();
    virtual void PcellInit_007();
    virtual void PcellInit_008();
    virtual void PcellInit_009();
    virtual void PcellInit_010();
    virtual void PcellInit_011();
    virtual void PcellInit_012();
    virtual void PcellInit_013();
    virtual void PcellInit_014();
    virtual void PcellInit_021();
    virtual void PcellInit_022();

    virtual void PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                           common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_RMB(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_WB(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                              common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValueHY_RMB(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                 common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValueHY_WB(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_001(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_002(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_003(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_004(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_005(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_006(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_007(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_008(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_009(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_010(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_011(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_012(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_013(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_014(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_021(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);
    virtual void PSetValue_022(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                               common::TCN_UPINVOICEINFO_REPITEM *repItem);

    virtual void SetCellRecord_KPSJ(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_RMB(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_WB(const QString &recordKey);
    virtual void SetCellRecord_KPSJHY_RMB(const QString &recordKey);
    virtual void SetCellRecord_KPSJHY_WB(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_001(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_002(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_003(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_004(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_005(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_006(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_007(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_008(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_009(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_010(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_011(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_012(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_013(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_014(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_021(const QString &recordKey);
    virtual void SetCellRecord_KPSJ_022(const QString &recordKey);

    virtual void clearCell();
    virtual void clearCell_RMB();
    virtual void clearCell_WB();
    virtual void clearCellHY_RMB();
    virtual void clearCellHY_WB();
    virtual void clearCell_001();
    virtual void clearCell_002();
    virtual void clearCell_003();
    virtual void clearCell_004();
    virtual void clearCell_005();
    virtual void clearCell_006();
    virtual void clearCell_007();
    virtual void clearCell_008();
    virtual void clearCell_009();
    virtual void clearCell_010();
    virtual void clearCell_011();
    virtual void clearCell_012();
    virtual void clearCell_013();
    virtual void clearCell_014();
    virtual void clearCell_021();
    virtual void clearCell_022();

    virtual void SetCellLimitForText();
    virtual void SetCellLimitForText_RMB();
    virtual void SetCellLimitForText_WB();
    virtual void SetCellLimitForTextHY_RMB();
    virtual void SetCellLimitForTextHY_WB();
    virtual void SetCellLimitForText_001();
    virtual void SetCellLimitForText_002();
    virtual void SetCellLimitForText_003();
    virtual void SetCellLimitForText_004();
    virtual void SetCellLimitForText_005();
    virtual void SetCellLimitForText_006();
    virtual void SetCellLimitForText_007();
    virtual void SetCellLimitForText_008();
    virtual void SetCellLimitForText_009();
    virtual void SetCellLimitForText_010();
    virtual void SetCellLimitForText_011();
    virtual void SetCellLimitForText_012();
    virtual void SetCellLimitForText_013();
    virtual void SetCellLimitForText_014();
    virtual void SetCellLimitForText_021();
    virtual void SetCellLimitForText_022();

    virtual void DropCellChange(int col, int row);
    virtual void DropCellChange_RMB(int col, int row);
    virtual void DropCellChange_WB(int col, int row);
    virtual void DropCellChangeHY_RMB(int col, int row);
    virtual void DropCellChangeHY_WB(int col, int row);
    virtual void DropCellChange_001(int col, int row);
    virtual void DropCellChange_002(int col, int row);
    virtual void DropCellChange_003(int col, int row);
    virtual void DropCellChange_004(int col, int row);
    virtual void DropCellChange_005(int col, int row);
    virtual void DropCellChange_006(int col, int row);
    virtual void DropCellChange_007(int col, int row);
    virtual void DropCellChange_008(int col, int row);
    virtual void DropCellChange_009(int col, int row);
    virtual void DropCellChange_010(int col, int row);
    virtual void DropCellChange_011(int col, int row);
    virtual void DropCellChange_012(int col, int row);
    virtual void DropCellChange_013(int col, int row);
    virtual void DropCellChange_014(int col, int row);
    virtual void DropCellChange_021(int col, int row);
    virtual void DropCellChange_022(int col, int row);
    // END written names: family members

    virtual void PsetListValue();
    // Raises db::Error when what the form shows cannot be read (its template's file name, a
    // stored invoice).
    virtual void PsetFormInit();
    // Runs a step of opening or filling the form (PsetFormInit, the default classes): a list or
    // value it could not read is said with its cause under "数据库异常错误！" and the answer is
    // false, so that the opener shows no form. The event handlers of the sheet run the same way;
    // a leaving check the failure ends refuses the move (`approve` 0).
    [[nodiscard]] static bool sheetStep(const std::function<void()> &step, int *approve = nullptr);
    // What an opener runs: PsetFormInit, and when what the form shows cannot be read, the failure
    // said with its cause ("数据库异常错误！") and the form freed. True when the form is ready.
    [[nodiscard]] static bool prepared(Tfm_InvoiceMakeOutParent *form);
    // Saves the invoice of the sheet with the common values of InvoiceInfo: true when committed.
    [[nodiscard]] virtual bool SaveInvoice();
    // The same for the roll template: no sum check; code and number from (3,24) and (3,25).
    [[nodiscard]] virtual bool SaveInvoice_JSJD();
    // The sheet check of the template: false (after showing the findings) when it found faults.
    [[nodiscard]] virtual bool CheckCell();

    // The sum check inside the save's transaction; raises db::Error when the sums cannot be read.
    [[nodiscard]] bool CheckInvoiceTax(const QString &fileCode);

    // ---- printing
    // The roll template (template 009) prints on a roll receipt printer; every other template on
    // the form printer.
    static const QString &RollTemplateFile();  // "D_InvoiceMakeOut_RMB_JSJD.cll"
    [[nodiscard]] bool isRollTemplate() const;
    // PrintInvoice_JSJD for the roll template, PrintInvoice_Common otherwise: true when printed.
    [[nodiscard]] virtual bool PrintInvoice();
    // Form print after the paper prompt, with the template's print offsets: true when printed
    // ("打印成功！"); false when the prompt was cancelled or the printer failed
    // ("打印机未安装或打印错误！").
    [[nodiscard]] virtual bool PrintInvoice_Common();
    // The roll print (PrintInvoice_JSJD2).
    [[nodiscard]] virtual bool PrintInvoice_JSJD();
    // Roll print after the paper prompt: the sheet's values copied into the roll layout Celltmp,
    // a pre-feed job for the model "TM-U220D", the roll sheet, then the cut job.
    [[nodiscard]] virtual bool PrintInvoice_JSJD2();
    // Roll printing through the serial port of the setting "PrintPort" (9600 8N1): ESC/POS set-up,
    // the invoice as text lines (JSJD1: one labelled line per value; JSJD3: the items as a table
    // under one heading line), then the cut. "打印异常!" when the port cannot be opened or written.
    // No screen calls them.
    [[nodiscard]] virtual bool PrintInvoice_JSJD1();
    [[nodiscard]] virtual bool PrintInvoice_JSJD3();
    // Reprints: PrintInvoice_Hint_JSJD for the roll template, else PrintInvoice_Hint_Common.
    [[nodiscard]] virtual bool PrintInvoice_Hint();
    // Form print without the prompt and without a success message.
    [[nodiscard]] virtual bool PrintInvoice_Hint_Common();
    // A roll reprint still shows the prompt (PrintInvoice_JSJD).
    [[nodiscard]] virtual bool PrintInvoice_Hint_JSJD();
    // The bytes of a file as text, each byte as a blank and two hexadecimal digits.
    [[nodiscard]] static bool GetDecStrFromImange(const QString &fileName, QString &text);

    // The default trade class and item of the kind and template into the cells the template's
    // position list names ("TTName_C"/"TTName_R", "ITName_C"/"ITName_R"), for `rows` item rows;
    // each then runs the drop-list choice handling of its cell.
    void SetDefaultTTAndITName(const QString &kindCode, const QString &templateNo, int rows);

    // Shared members of the ordinary layouts (item rows, payer, trade and item classes).
    void clearCell_GLOB();
    void SetCellLimitForText_GLOB();
    void DropCellChange_GLOB(int col, int row);

    // Memo helpers of the layouts (no screen uses them).
    QString AddInvoiceDOT();
    void SetInvoiceDOT(const QString &memo);
    QString AddInvoiceDOT_RMB();
    QString AddInvoiceDOT_WB();
    QString AddInvoiceDOTHY_RMB();
    QString AddInvoiceDOTHY_WB();
    void SetInvoiceDOT_RMB(const QString &memo);
    void SetInvoiceDOT_WB(const QString &memo);
    void SetInvoiceDOTHY_RMB(const QString &memo);
    void SetInvoiceDOTHY_WB(const QString &memo);
    QString AddInvoiceDOT_009();
    QString AddInvoiceDOT_013();
    QString AddInvoiceDOT_014();
    void SetInvoiceDOT_009(const QString &memo);
    void SetInvoiceDOT_013(const QString &memo);
    void SetInvoiceDOT_014(const QString &memo);
    QString AddInvoiceDOT_021();
    QString AddInvoiceDOT_022();
    void SetInvoiceDOT_021(const QString &memo);
    void SetInvoiceDOT_022(const QString &memo);

    // ---- leaving checks
    void Cell_BBAllowMove_all(QObject *sender, int oldCol, int oldRow, int newCol, int newRow, int &approve);
    void Cell_BBAllowMove_Common(QObject *sender, int oldCol, int oldRow, int newCol, int newRow, int &approve);
    void Cell_BBAllowMove_001(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_002(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_003(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_004(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_005(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_006(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_007(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_008(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_009(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_010(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_011(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_012(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_013(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_014(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_021(QObject *s, int oc, int orow, int nc, int nr, int &approve);
    void Cell_BBAllowMove_022(QObject *s, int oc, int orow, int nc, int nr, int &approve);

    // ---- sheet events
    virtual void Cell_BBAllowMove(QObject *sender, int oldCol, int oldRow, int newCol, int newRow, int &approve);
    void Cell_BBAllowSizeCol(QObject *sender, int col, int row, int &approve);
    void Cell_BBAllowInputFormula(QObject *sender, int col, int row, int &approve);
    void Cell_BBKeyDown2(QObject *sender, int col, int row, int sheet, int key, int shift, int &approve);
    virtual void Cell_BBEditFinish(QObject *sender, QString &text, int &approve);
    void Cell_BBDropCellSelected(QObject *sender, int col, int row);

    // Ends the edit in progress, recalculates and moves the cursor one row down (so that the
    // leaving checks of the current cell run).
    virtual void btnSaveClick();
    // The sheet becomes a read-only view.
    void SetPrintMode();
    // Flag 1 locks every cell of sheet 0.
    void SetCellReadOnly(int flag);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Leaving a cell of `sheet` runs the form's leaving check (Cell_BBAllowMove) with the sheet as
    // sender; an error it raises is shown and refuses the move. The constructor binds Cell_BB; a
    // form with a second sheet binds that one too.
    void bindLeavingCheck(cellview::TCell *sheet);
    // The form counts as fresh again when it is cleared for the next invoice (a close asks before
    // typed input that is not issued yet is dropped, as every form's close does).
    void inputCleared() { ui::unsavedInputOf(this).saved(); }
    // `saved`, after clearing the typed mark when the sheet was stored.
    [[nodiscard]] bool savedSheet(bool saved);
    // Writes that belong to every invoice this form saves, inside the save's transaction (see
    // SaveOptions::alongside); none by default.
    std::function<void(db::Connection &)> SaveAlongside;
    // The leaving checks of a number cell (decimals, size, sign rule) on the cell left of `sheet`
    // (Cell_BB when none): false, after the refusal, when the move is refused or (a date cell)
    // nothing more is to be tested.
    [[nodiscard]] bool checkLeftNumber(int oldCol, int oldRow, int &approve, cellview::TCell *sheet = nullptr);
    // The leaving check's refusal: message (if any), cursor back, cell reset, approve 0.
    void refuseMove(int col, int row, int &approve, const QString &message, cellview::TCell *sheet = nullptr);
    // The member of the template number of the PcellInit family (without PcellInit_GLOB).
    void PcellInit_Template();
    // The paper prompt with SourceStartNum: true when the operator chose to print.
    [[nodiscard]] bool askForPaper();
    // The form print of Cell_BB with the template's offsets (PrintError on a printer failure).
    void printSheetWithOffsets();
    // Prints the sheet at the template's offsets; false after saying why it did not.
    [[nodiscard]] bool printedWithOffsets();

private:
    // Shared work of the layout members.
    enum class Layout { Rmb, Wb, HyRmb, HyWb };
    void pcellInitLayout(Layout layout);
    void pSetValueLayout(Layout layout);
    void setCellRecordLayout(Layout layout, const QString &fileCode);
    void setCellRecordKpsjLayout(Layout layout, const QString &recordKey);
    void clearCellLayout(Layout layout);
    void limitsLayout(Layout layout);
    void dropCellChangeLayout(Layout layout, int col, int row);
    QString addInvoiceDotLayout(Layout layout);
    void setInvoiceDotLayout(Layout layout, const QString &memo);
    // Shared work of the members of templates 009, 013 and 014.
    void pcellInitOwn(int templateNo);
    void setCellRecordOwn(int templateNo, const QString &fileCode);
    void pSetValueOwn(int templateNo);
    void setCellRecordKpsjOwn(int templateNo, const QString &recordKey);
    void clearCellOwn(int templateNo);
    void limitsOwn(int templateNo);
    void dropCellChangeOwn(int templateNo, int col, int row);
    // Shared work of the members of templates 021 and 022 (positions by name).
    common::TCellPos &namedPositions();
    [[nodiscard]] bool isAtPosition(const QString &name, int col, int row);
    void pcellInitNamed();
    void setCellRecordNamed(bool vehicle, const QString &fileCode);
    void setCellRecordKpsjNamed(const QString &recordKey);
    // A taxpayer id left at (col, row): a full-width text gives `fullWidth` (when not empty), a
    // non-empty text shorter than 15 characters `tooShort`; either empties the cell, approve 0.
    void checkLeftId(int col, int row, int &approve, const QString &fullWidth, const QString &tooShort);

};

// Whether the save of the invoice `code`/`number` stops because the invoice is stored already:
// says `refusal` (under `title`) when it is, and "读取发票开具信息失败！" with the cause when that
// cannot be read (never taken for an invoice not issued).
[[nodiscard]] bool refusedAsIssued(const QString &code, const QString &number, const QString &refusal, const QString &title);

}  // namespace qx::invoice
