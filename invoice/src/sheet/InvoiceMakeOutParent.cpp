/*
 * Builds the base invoice-issuing window: a caption, a single-page tab control holding the visible
 * workbook sheet Cell_BB and a hidden print sheet Celltmp, and a bar with issue and exit buttons.
 * Most steps (record loading, sheet setup, value filling, clearing, text limits, list changes and
 * cell-leaving checks) parse ModelType into a template number and call the matching numbered
 * member. The shared _GLOB and _Common members do the work that several layouts have in common.
 * Cell_BB's events reach handlers through direct connections, and each handler answers the sheet
 * by writing an approve flag by reference. Saving builds SaveOptions from InvoiceTrans and this
 * form's fields, and marks the input cleared once the invoice is stored.
 */
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "issue/IssueStore.h"
#include "qx/invoice/ExtData.h"

#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cell/Value.h"
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/CellDict.h"
#include "qx/invoice/InvoiceCheck.h"
#include "qx/invoice/InvoiceSave.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/invoice/SheetPick.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// Sheet index used by every fixed-position read and write in this file; the leaving checks instead
// ask the sheet for its current sheet.
constexpr int kBaseSheet = 0;

}  // namespace

// ---------------------------------------------------------------- construction

bool refusedAsIssued(const QString &code, const QString &number, const QString &refusal, const QString &title) {
    // Returns false only when the lookup finds the code and number pair absent. A hit warns with
    // the refusal text, and a database error warns with its cause; both return true, so a lookup
    // that cannot run also refuses.
    try {
        if (!common::TInvoiceCommonClass::checkInvoiceIfInUpInvoiceinfo(code, number)) return false;
        ui::dialogs().warn(refusal, title);
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("读取发票开具信息失败！"), e), title);
    }
    return true;
}

// Runs the step through sayingFailure with the generic database-error text and returns its result.
// The optional approve pointer is handed on, which is how bindLeavingCheck lets a failing check
// refuse a move.
bool Tfm_InvoiceMakeOutParent::sheetStep(const std::function<void()> &step, int *approve) {
    return common::sayingFailure(QStringLiteral("数据库异常错误！"), step, approve);
}

// With an owner the form still opens as its own top-level window (Qt::Window), not as an embedded
// child.
Tfm_InvoiceMakeOutParent::Tfm_InvoiceMakeOutParent(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                   common::TUserRight *userRight)
    : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    // Closing destroys the form, so closeEvent is the last point at which the workbook file can be
    // closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("发票开具父类"));
    setWindowState(Qt::WindowMaximized);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    RzPanel1 = new QLabel(QStringLiteral("发票开具"), this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setMargin(6);
    QFont f = RzPanel1->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 2);
    RzPanel1->setFont(f);
    RzPanel1->setFrameShape(QFrame::StyledPanel);
    layout->addWidget(RzPanel1);

    RzPageControl1 = new QTabWidget(this);
    // The control holds only one page, so the hidden tab bar leaves it as a plain container.
    RzPageControl1->tabBar()->hide();
    TabSheet1 = new QWidget(RzPageControl1);
    RzPageControl1->addTab(TabSheet1, QString());
    auto *tabLayout = new QVBoxLayout(TabSheet1);
    tabLayout->setContentsMargins(0, 0, 0, 0);
    RzP_Edit = new QWidget(TabSheet1);
    tabLayout->addWidget(RzP_Edit);
    auto *editLayout = new QVBoxLayout(RzP_Edit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    RzPanel2 = new QWidget(RzP_Edit);
    editLayout->addWidget(RzPanel2);
    auto *sheetLayout = new QVBoxLayout(RzPanel2);
    sheetLayout->setContentsMargins(0, 0, 0, 0);
    Cell_BB = new cellview::TCell(RzPanel2);
    Cell_BB->setObjectName(QStringLiteral("Cell_BB"));
    sheetLayout->addWidget(Cell_BB);
    Celltmp = new cellview::TCell(RzPanel2);
    Celltmp->setObjectName(QStringLiteral("Celltmp"));
    // Celltmp is never added to a layout; it only carries the print template that PcellInit_GLOB
    // opens.
    Celltmp->hide();
    // Stretch factor 1 gives the sheet area all spare height, while the caption and button bar
    // keep their natural size.
    layout->addWidget(RzPageControl1, 1);

    CoolBar1 = new QWidget(this);
    auto *bar = new QHBoxLayout(CoolBar1);
    bar->addStretch(1);
    btnSave = new QPushButton(QStringLiteral("开票"), CoolBar1);
    btnClose = new QPushButton(QStringLiteral("退出"), CoolBar1);
    bar->addWidget(btnSave);
    bar->addWidget(btnClose);
    layout->addWidget(CoolBar1);

    // The click goes through sheetStep, so an exception from btnSaveClick is reported with the
    // database-error text instead of leaving the Qt slot.
    connect(btnSave, &QPushButton::clicked, this, [this] {
        // dropped: a step that failed said so with its cause, and the button has nothing to undo
        (void)sheetStep([this] { btnSaveClick(); });
    });
    // The leaving check is bound through a helper so that any sheet can get it with itself as the
    // sender.
    bindLeavingCheck(Cell_BB);
    // Every sheet event uses Qt::DirectConnection because the handlers write approve through a
    // reference; only a direct call sets the value before the emitting sheet goes on.
    connect(Cell_BB, &cellview::TCell::OnAllowSizeCol, this,
            [this](int col, int row, int &approve) { Cell_BBAllowSizeCol(Cell_BB, col, row, approve); },
            Qt::DirectConnection);
    connect(Cell_BB, &cellview::TCell::OnAllowInputFormula, this,
            [this](int col, int row, int &approve) { Cell_BBAllowInputFormula(Cell_BB, col, row, approve); },
            Qt::DirectConnection);
    connect(Cell_BB, &cellview::TCell::OnKeyDown2, this,
            [this](int col, int row, int sheet, int key, int shift, int &approve) {
                Cell_BBKeyDown2(Cell_BB, col, row, sheet, key, shift, approve);
            },
            Qt::DirectConnection);
    connect(Cell_BB, &cellview::TCell::OnEditFinish, this,
            [this](QString &text, int &approve) { Cell_BBEditFinish(Cell_BB, text, approve); }, Qt::DirectConnection);
    connect(Cell_BB, &cellview::TCell::OnDropCellSelected, this,
            [this](int col, int row) {
                // A drop-list choice reaches DropCellChange through Cell_BBDropCellSelected, with
                // failures reported under the database-error text.
                pickWhole(*Cell_BB, QStringLiteral("数据库异常错误！"), [&] { Cell_BBDropCellSelected(Cell_BB, col, row); });
            },
            Qt::DirectConnection);

    // The creation handler: Chinese texts in both controls, empty records.
    Cell_BB->LocalizeControl(2052);
    Celltmp->LocalizeControl(2052);
    // The three records are owned by the form through unique_ptr. SaveInvoice dereferences
    // InvoiceInfo, and this file never resets it, so it stays valid for the form's lifetime.
    InvoiceInfo = std::make_unique<common::TCN_UPINVOICEINFO>();
    InvoiceItem = std::make_unique<common::TCN_UPINVOICEINFO_ITEM>();
    InvoiceRepItem = std::make_unique<common::TCN_UPINVOICEINFO_REPITEM>();
    TInvoiceCommonClass::Cls_UPINVOICEINFO_Entry(InvoiceInfo.get());
    TInvoiceCommonClass::Cls_UPINVOICEINFO_ITEM_Entry(InvoiceItem.get());
    TInvoiceCommonClass::Cls_UPINVOICEINFO_REPITEM_Entry(InvoiceRepItem.get());
}

// The records go with their unique_ptrs; the widgets go with their Qt parent.
Tfm_InvoiceMakeOutParent::~Tfm_InvoiceMakeOutParent() = default;

// The lambda captures the sheet so it is passed on as the sender. The number and character checks
// in Cell_BBAllowMove still read Cell_BB, so the sheet reaches only the numbered template members.
void Tfm_InvoiceMakeOutParent::bindLeavingCheck(cellview::TCell *sheet) {
    connect(sheet, &cellview::TCell::OnAllowMove, this,
            [this, sheet](int oc, int orow, int nc, int nr, int &approve) {
                // dropped: a check that failed said so with its cause and refused the move through `approve`
                (void)sheetStep([&] { Cell_BBAllowMove(sheet, oc, orow, nc, nr, approve); }, &approve);
            },
            Qt::DirectConnection);
}

// Cell_BB's workbook file is closed before the base class handles the close.
void Tfm_InvoiceMakeOutParent::closeEvent(QCloseEvent *event) {
    Cell_BB->closefile();
    QWidget::closeEvent(event);
}

// Trims ModelType and parses it: " 3 " gives 3, while "" or "A" throws ConvertError. A number with
// no case, such as 15, parses and makes each dispatch do nothing.
int Tfm_InvoiceMakeOutParent::templateNumber() const {
    bool ok = false;
    const int n = ModelType.trimmed().toInt(&ok);
    if (!ok) throw common::ConvertError::notInteger(ModelType);
    return n;
}

// ---------------------------------------------------------------- dispatch

#define QX_DISPATCH(Family, Args)                                                                        \
    switch (templateNumber()) {                                                                          \
    case 1: Family##_001 Args; break;                                                                    \
    case 2: Family##_002 Args; break;                                                                    \
    case 3: Family##_003 Args; break;                                                                    \
    case 4: Family##_004 Args; break;                                                                    \
    case 5: Family##_005 Args; break;                                                                    \
    case 6: Family##_006 Args; break;                                                                    \
    case 7: Family##_007 Args; break;                                                                    \
    case 8: Family##_008 Args; break;                                                                    \
    case 9: Family##_009 Args; break;                                                                    \
    case 10: Family##_010 Args; break;                                                                   \
    case 11: Family##_011 Args; break;                                                                   \
    case 12: Family##_012 Args; break;                                                                   \
    case 13: Family##_013 Args; break;                                                                   \
    case 14: Family##_014 Args; break;                                                                   \
    case 21: Family##_021 Args; break;                                                                   \
    case 22: Family##_022 Args; break;                                                                   \
    default: break;                                                                                      \
    }

// SetCellRecord
// A stored invoice is written name and code together, whatever order its reader keeps.
void Tfm_InvoiceMakeOutParent::SetCellRecord(const QString &fileCode) {
    const cell::SheetOps::NamesTogether together(*Cell_BB);
    QX_DISPATCH(SetCellRecord, (fileCode))
}

// PcellInit
void Tfm_InvoiceMakeOutParent::PcellInit() {
    // The template's own setup runs only after both workbooks opened. On failure the form has
    // already been stopped, and no layout code runs on an empty sheet.
    const cell::SheetOps::NamesTogether together(*Cell_BB);
    if (PcellInit_GLOB()) PcellInit_Template();
}
void Tfm_InvoiceMakeOutParent::PcellInit_Template() { QX_DISPATCH(PcellInit, ()) }

// PSetValue
void Tfm_InvoiceMakeOutParent::PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                         common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    // The template fills the records first. When info is given, the common values below are then
    // written over whatever the template put in those fields.
    QX_DISPATCH(PSetValue, (info, item, repItem))
    if (!info) return;
    // The common values of an issued invoice. The key is drawn by the save, inside its transaction.
    info->CUL_FILECODE.clear();
    // The invoice code is taken from the first entry of the in-use sale list, or left empty when
    // the list is empty.
    info->ZBI_INVOICECODE =
        InvoiceTrans->CurInUseSellList.empty() ? QString() : InvoiceTrans->CurInUseSellList.front().ZBI_INVOICECODE;
    info->CUL_BANKCODE = DimCodeText;
    info->CUL_INVOICETYPE = kInvoiceValid;
    info->CUL_IFRECVSOURINVOICE.clear();
    info->CUL_IFPATCHINVOICE = kIssuedByProgram;
    info->CUL_IFEXCEPTION = QStringLiteral("0");
    // The unlock stamp is copied only while a lock record exists; otherwise it stays empty.
    info->CUL_CURRENTUNLOCKDATE =
        InvoiceTrans->LockInvoice ? stampText(InvoiceTrans->LockInvoice->CUL_CURRENTUNLOCKDATE) : QString();
    info->ZBTAX_DATE = TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    info->CUL_MODELTYPE = ModelType;
}

// SetCellRecord_KPSJ: an invoice from an external invoice data record
void Tfm_InvoiceMakeOutParent::SetCellRecord_KPSJ(const QString &recordKey) {
    const cell::SheetOps::NamesTogether together(*Cell_BB);
    QX_DISPATCH(SetCellRecord_KPSJ, (recordKey))
}

// clearCell
void Tfm_InvoiceMakeOutParent::clearCell() {
    const cell::SheetOps::NamesTogether together(*Cell_BB);
    // Marked cleared after the template emptied its cells, so a fresh sheet does not count as
    // unsaved input.
    QX_DISPATCH(clearCell, ())
    inputCleared();
}

// SetCellLimitForText
void Tfm_InvoiceMakeOutParent::SetCellLimitForText() { QX_DISPATCH(SetCellLimitForText, ()) }

// DropCellChange
void Tfm_InvoiceMakeOutParent::DropCellChange(int col, int row) {
    // After the template's own handling, the dictionary is asked by position: workbook file name,
    // base sheet, column and row of the changed cell, together with its trimmed text.
    QX_DISPATCH(DropCellChange, (col, row))
    // A choice in a parent list refreshes the dependent child lists and writes their defaults.
    TZN_DICT_CELL chosen;
    chosen.CELL_NAME = CellFileName;
    chosen.SHEETNUM = kBaseSheet;
    chosen.STARTROWNUM = row;
    chosen.STARTCOLNUM = col;
    const QString value = trimmedCell(*Cell_BB, col, row);
    db::Connection &conn = InvoiceTrans->Connection();
    // Child lists are rebuilt before their defaults are written, both on the transaction's
    // connection.
    InitCellChildDorplistByPos(*Cell_BB, chosen, value, conn);
    initCellChildDefaultValueByPos(*Cell_BB, chosen, value, conn);
}


// Both hooks do nothing here; PsetFormInit is reached through prepared.
void Tfm_InvoiceMakeOutParent::PsetListValue() {}
void Tfm_InvoiceMakeOutParent::PsetFormInit() {}

// On success the form is returned to the caller's use. On failure it is deleted, so after false
// the caller must not touch the pointer.
bool Tfm_InvoiceMakeOutParent::prepared(Tfm_InvoiceMakeOutParent *form) {
    if (sheetStep([form] { form->PsetFormInit(); })) return true;
    delete form;
    return false;
}

// ---------------------------------------------------------------- shared members

bool Tfm_InvoiceMakeOutParent::PcellInit_GLOB() {
    // A sheet that already has a file is left alone, so calling PcellInit again keeps the workbook
    // and the user's entries.
    if (Cell_BB->GetFileName().isEmpty()) {
        const auto path = safeJoin(programPath(QStringLiteral("cll")), CellFileName);
        // A name that leaves cll/ names no template: opened as none, so the message names that cause.
        const int r = Cell_BB->OpenFile(path && isSafeFileName(CellFileName) ? *path : QString(), QString());
        // A form without its workbook or its print template issues nothing: it stops.
        if (r != 1) {
            ui::stopForm(this, Cell_BB->OpenFailureText());
            return false;
        }
    }
    if (Celltmp->GetFileName().isEmpty()) {
        // The print sheet always loads the same fixed template under cll/.
        const int r = Celltmp->OpenFile(programPath(QStringLiteral("cll/celljsjdmodal.cll")), QString());
        if (r != 1) {
            ui::stopForm(this, Celltmp->OpenFailureText(QStringLiteral("加载打印模板错误")));
            return false;
        }
    }
    // Form display is set only once both workbooks are open.
    cell::showAsForm(*Cell_BB);
    return true;
}

// Cell positions come from named layout entries of the template. A column or row of zero or less
// means the layout lacks that cell, and the write is skipped.
void Tfm_InvoiceMakeOutParent::SetDefaultTTAndITName(const QString &kindCode, const QString &templateNo, int rows) {
    const QString trade = TInvoiceCommonClass::GetDefaultTTName(templateNo, kindCode);
    const QString item = TInvoiceCommonClass::GetDefaultITName(templateNo, kindCode);
    const int tradeCol = TInvoiceCommonClass::GetCellPosInfoByName(templateNo, QStringLiteral("TTName_C"));
    const int tradeRow = TInvoiceCommonClass::GetCellPosInfoByName(templateNo, QStringLiteral("TTName_R"));
    if (tradeCol > 0 && tradeRow > 0) {
        // Each write goes through DropCellChange, so the dependent lists and defaults follow
        // exactly as if the user had chosen the value.
        Cell_BB->SetCellInput(tradeCol, tradeRow, kBaseSheet, 0);
        Cell_BB->SetCellString(tradeCol, tradeRow, kBaseSheet, trade);
        DropCellChange(tradeCol, tradeRow);
    }
    const int itemCol = TInvoiceCommonClass::GetCellPosInfoByName(templateNo, QStringLiteral("ITName_C"));
    const int itemRow = TInvoiceCommonClass::GetCellPosInfoByName(templateNo, QStringLiteral("ITName_R"));
    if (itemCol > 0 && itemRow > 0) {
        // Fills rows consecutive rows from itemRow: itemRow 11 with rows 3 writes rows 11, 12 and
        // 13.
        for (int row = itemRow; row < itemRow + rows; ++row) {
            Cell_BB->SetCellInput(itemCol, row, kBaseSheet, 0);
            Cell_BB->SetCellString(itemCol, row, kBaseSheet, item);
            DropCellChange(itemCol, row);
        }
    }
}

// Empties the item rows 11 to 15 in eight columns. Columns 2 and 14 are emptied only from row 12,
// so row 11 keeps its item class and code.
void Tfm_InvoiceMakeOutParent::clearCell_GLOB() {
    for (int row = 11; row <= 15; ++row) {
        for (int col : {4, 5, 6, 7, 9, 10, 11, 12}) Cell_BB->SetCellString(col, row, kBaseSheet, QString());
        if (row >= 12) {
            Cell_BB->SetCellString(2, row, kBaseSheet, QString());
            Cell_BB->SetCellString(14, row, kBaseSheet, QString());
        }
    }
    Cell_BB->SetCellString(4, 9, kBaseSheet, QString());
    Cell_BB->SetCellString(11, 9, kBaseSheet, QString());
    // The image cell at column 9, row 7 is reset with index -1.
    Cell_BB->SetCellImage(9, 7, kBaseSheet, -1, 1, 2, 2);
}

// Per-cell text limits on the base sheet. The payer id cell (11,9) takes at most 22, and
// Cell_BBAllowMove_Common asks for at least 15 when it is filled.
void Tfm_InvoiceMakeOutParent::SetCellLimitForText_GLOB() {
    Cell_BB->SetCellLimitText(4, 7, kBaseSheet, 12);
    Cell_BB->SetCellLimitText(4, 8, kBaseSheet, 8);
    Cell_BB->SetCellLimitText(4, 9, kBaseSheet, 255);
    Cell_BB->SetCellLimitText(11, 9, kBaseSheet, 22);
    for (int row = 11; row <= 15; ++row) {
        Cell_BB->SetCellLimitText(4, row, kBaseSheet, 255);
        Cell_BB->SetCellLimitText(5, row, kBaseSheet, 100);
        Cell_BB->SetCellLimitText(9, row, kBaseSheet, 255);
        Cell_BB->SetCellLimitText(10, row, kBaseSheet, 100);
    }
}

void Tfm_InvoiceMakeOutParent::DropCellChange_GLOB(int col, int row) {
    db::Connection &conn = InvoiceTrans->Connection();
    // Cell (7,6) holds the trade. Its code goes to (14,6), and the item class lists of rows 11 to
    // 15 are rebuilt from it.
    if (col == 7 && row == 6) {
        const QString trade = trimmedCell(*Cell_BB, 7, 6);
        Cell_BB->SetCellString(14, 6, kBaseSheet, TInvoiceCommonClass::GetCUL_TID(trade, conn));
        // GetIsHD takes ModelType, and its numeric result is passed on as text.
        const QString items = TInvoiceCommonClass::GetAllXMFL(
            KindCode, QString::number(TInvoiceCommonClass::GetIsHD(ModelType)), trade, conn);
        // The item classes of another trade go, their codes with them (each is declared with the
        // cell of its code when the layout's sheet is set up).
        for (int r = 11; r <= 15; ++r) {
            Cell_BB->SetCellString(2, r, kBaseSheet, QString());
            // A trade without item classes leaves the rows without a list.
            Cell_BB->SetDroplistCell(2, r, kBaseSheet, items, 4);
        }
    } else if (col == 2 && row >= 11 && row <= 15) {
        // An item class chosen in column 2 writes its code into column 14 of the same row.
        Cell_BB->SetCellString(14, row, kBaseSheet, TInvoiceCommonClass::GetIT_CODE(trimmedCell(*Cell_BB, 2, row), conn));
    }
}

// ---------------------------------------------------------------- checks and saving

bool Tfm_InvoiceMakeOutParent::CheckCell() {
    // Fails the sheet when any check reports errors; those errors are shown together by
    // TShowInvError.
    try {
        TCheckInvCell runner;
        TShowInvError shower;
        QStringList errors;
        if (!runner.fCheckCellData(InvoiceTrans, templateNumber(), *Cell_BB, errors)) {
            shower.ShowCheckError(errors);
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        // A check that could not run has not passed the sheet.
        ui::dialogs().warn(checkFailureText(e));
        return false;
    }
}

// Uses the default SaveOptions except for mode, tax office and the alongside setting.
bool Tfm_InvoiceMakeOutParent::SaveInvoice() {
    SaveOptions opt;
    opt.saveMode = SaveMode;
    opt.taxOfficeId = InvoiceTrans->BTO_ID;
    opt.alongside = SaveAlongside;
    return savedSheet(saveInvoiceSheet(InvoiceTrans->Connection(), Cell_BB->workbook(), *InvoiceInfo, opt));
}

// The roll variant turns the sum check off and reads the invoice code from column 3, row 24 and
// the number from column 3, row 25.
bool Tfm_InvoiceMakeOutParent::SaveInvoice_JSJD() {
    SaveOptions opt;
    opt.saveMode = SaveMode;
    opt.sumCheck = false;
    opt.codeCol = 3;
    opt.codeRow = 24;
    opt.numberCol = 3;
    opt.numberRow = 25;
    opt.taxOfficeId = InvoiceTrans->BTO_ID;
    opt.alongside = SaveAlongside;
    return savedSheet(saveInvoiceSheet(InvoiceTrans->Connection(), Cell_BB->workbook(), *InvoiceInfo, opt));
}

// A stored invoice is no unsaved input, whether the sheet is then emptied for the next one (the
// form templates) or stays for printing (the roll template).
bool Tfm_InvoiceMakeOutParent::savedSheet(bool saved) {
    // Only a successful save clears the unsaved-input mark; a failed save leaves it set.
    if (saved) inputCleared();
    return saved;
}

bool Tfm_InvoiceMakeOutParent::CheckInvoiceTax(const QString &fileCode) {
    return invoice::CheckInvoiceTax(InvoiceTrans->Connection(), fileCode);
}

// Commits the cell being edited and recalculates, then moves one row down from the current cell,
// away from the cell just edited. Nothing is stored by this method.
void Tfm_InvoiceMakeOutParent::btnSaveClick() {
    Cell_BB->SaveEdit();
    Cell_BB->CalculateAll();
    Cell_BB->MoveToCell(Cell_BB->GetCurrentCol(), Cell_BB->GetCurrentRow() + 1);
}

void Tfm_InvoiceMakeOutParent::SetPrintMode() { cell::showAsForm(*Cell_BB, cell::kPrintDisplay); }

// Only flag 1 acts: every cell of the base sheet gets input mode 5. Any other value leaves the
// sheet unchanged and does not undo an earlier call.
void Tfm_InvoiceMakeOutParent::SetCellReadOnly(int flag) {
    if (flag != 1) return;
    const int cols = Cell_BB->GetCols(kBaseSheet), rows = Cell_BB->GetRows(kBaseSheet);
    for (int col = 1; col <= cols; ++col)
        for (int row = 1; row <= rows; ++row) Cell_BB->SetCellInput(col, row, kBaseSheet, 5);
}

// ---------------------------------------------------------------- sheet events

void Tfm_InvoiceMakeOutParent::refuseMove(int col, int row, int &approve, const QString &message, cellview::TCell *sheet) {
    // Warns only when a message is given; the invalid-character case passes an empty one and
    // refuses silently. The cell is then re-entered, zeroed and cleared, and the move is refused.
    if (!message.isEmpty()) ui::dialogs().warn(message);
    cellview::TCell &sh = sheet ? *sheet : *Cell_BB;
    const int s = sh.GetCurSheet();
    sh.MoveToCell(col, row);
    sh.SetCellDouble(col, row, s, 0);
    sh.ClearArea(col, row, col, row, s, 1);
    approve = 0;
}

// Returns true when the move may go on. A date cell of data type 2 returns false without refusing,
// so Cell_BBAllowMove stops there and leaves approve untouched.
bool Tfm_InvoiceMakeOutParent::checkLeftNumber(int oldCol, int oldRow, int &approve, cellview::TCell *sheet) {
    cellview::TCell &sh = sheet ? *sheet : *Cell_BB;
    const int s = sh.GetCurSheet();
    if (sh.GetCellDataType(oldCol, oldRow, s) == 2) {
        if (sh.GetCellDateStyle(oldCol, oldRow, s) != 0) return false;  // a date: nothing more is tested
        const double v = sh.GetCellDouble(oldCol, oldRow, s);
        // Non-zero values below 1e-10 in size are refused as having too many decimals.
        if (v != 0 && std::fabs(v) < 1e-10) {
            refuseMove(oldCol, oldRow, approve, QStringLiteral("单元格小数长度太长请重新输入"), sheet);
            return false;
        }
        // Only the positive side is bounded: 1e11 and above are refused, while negatives fall to
        // the sign rule.
        if (v >= 1e11) {
            refuseMove(oldCol, oldRow, approve, QStringLiteral("单元格整数位数太长请重新输入"), sheet);
            return false;
        }
        // Counts decimals on v+1. For v = 2.345 the text is "3.345", which has 3 decimals; with 2
        // allowed the move is refused.
        const QString text = cell::formatGeneral(v + 1);
        const qsizetype dot = text.indexOf(QLatin1Char('.'));
        const int allowed = sh.GetCellDigital(oldCol, oldRow, s);
        if (dot >= 0 && text.size() - dot - 1 > allowed) {
            refuseMove(oldCol, oldRow, approve,
                       QStringLiteral("单元格小数长度为：") + QString::number(allowed) +
                           QStringLiteral(",而您输入的小数长度:") + QString::number(text.size() - dot - 1),
                       sheet);
            return false;
        }
    }
    // The sign rule applies to every cell, numeric or not. Minus setting 0 refuses negatives, 5
    // refuses positives, and any other value allows both.
    const double v = sh.GetCellDouble(oldCol, oldRow, s);
    const int sign = sh.GetCellMinus(oldCol, oldRow, s);
    if (sign == 0 && v < 0) {
        refuseMove(oldCol, oldRow, approve, QStringLiteral("您输入的数据必须为正数"), sheet);
        return false;
    }
    if (sign == 5 && v > 0) {
        refuseMove(oldCol, oldRow, approve, QStringLiteral("您输入的数据必须为负数"), sheet);
        return false;
    }
    return true;
}

void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove(QObject *sender, int oldCol, int oldRow, int newCol, int newRow,
                                                int &approve) {
    // Order: the number rules, then invalid characters, then the template's own check. A refusal
    // at any stage skips the rest.
    if (!checkLeftNumber(oldCol, oldRow, approve)) return;
    if (TInvoiceCommonClass::IsHasInvalidStr(Cell_BB->GetCellString(oldCol, oldRow, Cell_BB->GetCurSheet()))) {
        refuseMove(oldCol, oldRow, approve, QString());
        return;
    }
    Cell_BBAllowMove_all(sender, oldCol, oldRow, newCol, newRow, approve);
}

void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_all(QObject *sender, int oc, int orow, int nc, int nr, int &approve) {
    // The same template numbers as QX_DISPATCH, written out by hand; an unlisted number skips the
    // template check.
    switch (templateNumber()) {
    case 1: Cell_BBAllowMove_001(sender, oc, orow, nc, nr, approve); break;
    case 2: Cell_BBAllowMove_002(sender, oc, orow, nc, nr, approve); break;
    case 3: Cell_BBAllowMove_003(sender, oc, orow, nc, nr, approve); break;
    case 4: Cell_BBAllowMove_004(sender, oc, orow, nc, nr, approve); break;
    case 5: Cell_BBAllowMove_005(sender, oc, orow, nc, nr, approve); break;
    case 6: Cell_BBAllowMove_006(sender, oc, orow, nc, nr, approve); break;
    case 7: Cell_BBAllowMove_007(sender, oc, orow, nc, nr, approve); break;
    case 8: Cell_BBAllowMove_008(sender, oc, orow, nc, nr, approve); break;
    case 9: Cell_BBAllowMove_009(sender, oc, orow, nc, nr, approve); break;
    case 10: Cell_BBAllowMove_010(sender, oc, orow, nc, nr, approve); break;
    case 11: Cell_BBAllowMove_011(sender, oc, orow, nc, nr, approve); break;
    case 12: Cell_BBAllowMove_012(sender, oc, orow, nc, nr, approve); break;
    case 13: Cell_BBAllowMove_013(sender, oc, orow, nc, nr, approve); break;
    case 14: Cell_BBAllowMove_014(sender, oc, orow, nc, nr, approve); break;
    case 21: Cell_BBAllowMove_021(sender, oc, orow, nc, nr, approve); break;
    case 22: Cell_BBAllowMove_022(sender, oc, orow, nc, nr, approve); break;
    default: break;
    }
}

void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_Common(QObject *, int oldCol, int oldRow, int, int, int &approve) {
    // Only leaving the payer id cell (11,9) is checked. For example, "12345" trims to 5 characters
    // and is refused, while an empty cell passes. A refusal empties the cell but, unlike
    // refuseMove, does not move back to it.
    if (oldCol != 11 || oldRow != 9) return;
    const QString id = Cell_BB->GetCellString(11, 9, kBaseSheet);
    QString message;
    if (TInvoiceCommonClass::isHasSignQJZF(id)) message = QStringLiteral("付款方纳税人识别号不能含有全角字!");
    else if (!id.trimmed().isEmpty() && id.trimmed().size() < 15)
        message = QStringLiteral("付款方纳税人识别号应该是15位以上！");
    if (message.isEmpty()) return;
    ui::dialogs().warn(message);
    Cell_BB->SetCellString(11, 9, kBaseSheet, QString());
    approve = 0;
}

// The ordinary templates check only the payer id when a cell is left.
// BEGIN written names: leaving checks
// Written by qx_invoice_names (invoice/tools/written_names.cpp) from the template numbers of the stub layout table. Do
// not edit these lines: change the tables, then run build/tools/qx_invoice_names <source folder>.
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_001(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    // Each numbered member passes all its arguments unchanged to the common payer id check.
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_002(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_003(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_004(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_005(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_006(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_007(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_008(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_010(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_011(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_012(QObject *s, int oc, int orow, int nc, int nr, int &approve) {
    Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);
}
// END written names: leaving checks

void Tfm_InvoiceMakeOutParent::Cell_BBAllowSizeCol(QObject *, int, int, int &approve) { approve = 1; }

// Formulas are refused in every cell.
void Tfm_InvoiceMakeOutParent::Cell_BBAllowInputFormula(QObject *, int, int, int &approve) { approve = 0; }

void Tfm_InvoiceMakeOutParent::Cell_BBKeyDown2(QObject *, int col, int row, int sheet, int key, int shift, int &approve) {
    // Keys are filtered only in cells whose data type is not 1 and whose date style is 2 or 22;
    // all other keys pass.
    const int style = Cell_BB->GetCellDateStyle(col, row, sheet);
    if (Cell_BB->GetCellDataType(col, row, sheet) != 1 && (style == 2 || style == 22))
        approve = cellview::passesDateCellKey(key, shift) ? 1 : 0;
    else
        approve = 1;
}

void Tfm_InvoiceMakeOutParent::Cell_BBEditFinish(QObject *, QString &text, int &approve) {
    // Only text with invalid characters is refused; otherwise approve keeps the value the sheet
    // gave it.
    if (TInvoiceCommonClass::IsHasInvalidStr(text)) approve = 0;
}

// A drop-list choice takes the same path as a programmatic DropCellChange, template part included.
void Tfm_InvoiceMakeOutParent::Cell_BBDropCellSelected(QObject *, int col, int row) { DropCellChange(col, row); }

}  // namespace qx::invoice
