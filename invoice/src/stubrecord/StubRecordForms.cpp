/*
 * Runs a form where one invoice stub is keyed twice, in two sheet views stacked one above the
 * other, and saved only when both entries agree. Edits, picks and moves in the first sheet copy
 * the head fields and item columns that are keyed once into the second entry. The move event in
 * either sheet checks the cell being left. Save copies once more, runs the first entry's own
 * checks and a field-by-field comparison of the two entries, and asks the operator to confirm. It
 * then runs the template's save statements in one database transaction and takes the invoice
 * number out of the stock book, or puts an old one back in. The issued, reversal and void forms
 * share this flow: they hide panels, and the void form adds its own rules on signs and on the
 * original invoice.
 */
#include "qx/invoice/stubrecord/StubRecordForms.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/invoice/SheetPick.h"
#include "stubrecord/StubRecordStore.h"

#include "qx/common/InvoiceSchema.h"

#include "qx/Money.h"
#include "qx/cell/Value.h"
#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceCheckDialog.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceSave.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <functional>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace qx::invoice {

using common::TInvoiceCommonClass;
using F = StubField;
using I = StubItem;

namespace {


// "D9" for column 4, row 9.
QString a1(const TCellInfo &p) {
    QString letters;
    // The column is written in bijective base 26. Column 28 gives (27 % 26) = 1 → 'B', then c = 27
    // / 26 = 1 gives 'A', so the result is "AB". Column 26 gives 'Z' alone, since 25 / 26 = 0. A
    // column of 0 or less adds no letters.
    for (int c = p.Col; c > 0; c = (c - 1) / 26) letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(p.Row);
}

QString unlockDateOf(const common::TInvoiceTrans *trans) {
    // An empty text is returned when there is no transaction context or it holds no lock record.
    // Otherwise the lock's current unlock date is formatted by batchStamp.
    if (!trans || !trans->LockInvoice) return {};
    return common::batchStamp(trans->LockInvoice->CUL_CURRENTUNLOCKDATE);
}

QLabel *label(const QString &text, QWidget *parent) { return new QLabel(text, parent); }

// Head fields keyed once: copied from the first entry into the second.
const StubField kCopied[] = {F::MakeOutDate, F::TtName, F::RepRtpName, F::RepRtpCode, F::HouseAddr, F::TaxTotal,
                             F::TaxId, F::TaxBit, F::RepRtpType, F::ExchangeRate, F::MoneyType, F::FreightBatch,
                             F::ArriveleaveDate, F::BillNo, F::StartAddress, F::UnLoadAddress, F::TargetAddress,
                             F::PayBank, F::PayAccount, F::PayTypeName, F::Memo, F::InvoiceUserName, F::DEALJEXX,
                             F::DW1, F::DW2, F::DW3, F::DJ1, F::DJ2, F::DJ3, F::SL1, F::SL2, F::SL3};
// These item columns are copied for every row from 1 to kStubItemRows, always as text. Head
// fields, by contrast, go across as numbers when their kind is Number.
const StubItem kCopiedItems[] = {I::ItName, I::FootItem, I::Unit, I::PayLimit, I::RecvTime, I::RepItem_Df, I::Unit_Df};

// Head fields keyed twice, with the name of each in the line of a difference.
const std::pair<StubField, const char *> kTwice[] = {
    {F::CurCode, "发票代码"},           {F::CurNum, "发票号码"},          {F::MakeOutDate, "开票日期"},
    {F::SumAmt, "开票金额"},            {F::PayCode, "付款方纳税人识别号"}, {F::PayName, "付款方名称"},
    {F::RecvName, "收款方名称"},        {F::RecvCode, "收款方纳税人识别号"}, {F::BuyerName, "买方名称"},
    {F::SellerName, "卖方名称"},        {F::BuyerIdentifyId, "买方纳税人识别号"},
    {F::SellerIdentifyId, "卖方纳税人识别号"}, {F::GoodInfo, "拍卖信息"}, {F::TRAFFICINFO, "车辆（船舶）信息"},
    {F::YJ1, "买方佣金"},               {F::SXF1, "买方手续费"},          {F::ZF1, "买方杂费"},
    {F::YJ2, "卖方佣金"},               {F::SXF2, "卖方手续费"},          {F::ZF2, "卖方杂费"},
    {F::JSJE1, "佣金结算金额"},          {F::JSJE2, "手续费结算金额"},      {F::JSJE3, "杂费结算金额"},
    {F::PayerTypeName, "付款类型"}};

// Runs an event of the first sheet: a look-up that fails is said with its cause and ends it.
bool lookingUp(const std::function<void()> &handler, int *approve = nullptr) {
    // The approval flag is handed through unchanged. The move handler in the constructor passes
    // its own flag; other callers pass none.
    return common::sayingFailure(QStringLiteral("数据库异常"), handler, approve);
}

}  // namespace

// ---------------------------------------------------------------- the double-entry parent

TFrm_InvoiceStubRecord_Parent::TFrm_InvoiceStubRecord_Parent(QWidget *parent)
    : QWidget(parent), input_(&ui::unsavedInputOf(this)) {
    // With WA_DeleteOnClose, closing the form deletes the widget, so the destructor below runs on
    // close.
    setWindowTitle(QStringLiteral("发票存根联补录入父类"));
    setAttribute(Qt::WA_DeleteOnClose);
    Cell_BB_1 = new cellview::TCell(this);
    Cell_BB_2 = new cellview::TCell(this);
    Cell_BB_1->setObjectName(QStringLiteral("Cell_BB_1"));
    Cell_BB_2->setObjectName(QStringLiteral("Cell_BB_2"));
    Cell_BB_1->LocalizeControl(2052);
    Cell_BB_2->LocalizeControl(2052);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);

    pnlSource = new QWidget(this);
    lblRecv = label(QStringLiteral("是否收回原票："), pnlSource);
    rb_Y = new QRadioButton(QStringLiteral("是"), pnlSource);
    rb_N = new QRadioButton(QStringLiteral("否"), pnlSource);
    // "Yes" is the starting answer for whether the original invoice was taken back. Save stores it
    // only for invoice type "1" or a voided reversal.
    rb_Y->setChecked(true);
    lblYFPDM = label(QStringLiteral("原发票代码："), pnlSource);
    edt_YFPDM = new QLineEdit(pnlSource);
    // The original code is capped at 12 characters and the original number at 8. Each change is
    // written straight into first-sheet cells (2,2) and (3,2) by the change handlers.
    edt_YFPDM->setMaxLength(12);
    lblYFPHM = label(QStringLiteral("原发票号码："), pnlSource);
    edt_YFPHM = new QLineEdit(pnlSource);
    edt_YFPHM->setMaxLength(8);
    auto *src = new QHBoxLayout(pnlSource);
    src->setContentsMargins(0, 0, 0, 0);
    for (QWidget *w : {static_cast<QWidget *>(lblYFPDM), static_cast<QWidget *>(edt_YFPDM),
                       static_cast<QWidget *>(lblYFPHM), static_cast<QWidget *>(edt_YFPHM),
                       static_cast<QWidget *>(lblRecv), static_cast<QWidget *>(rb_Y), static_cast<QWidget *>(rb_N)})
        src->addWidget(w);
    src->addStretch(1);

    pnlVoidKind = new QWidget(this);
    rb_ZC = new QRadioButton(QStringLiteral("正常开具作废票"), pnlVoidKind);
    rb_CX = new QRadioButton(QStringLiteral("冲销发票作废票"), pnlVoidKind);
    // Normal void is the starting kind. The void form's check and its stored state follow
    // whichever of rb_ZC and rb_CX is checked.
    rb_ZC->setChecked(true);
    auto *kinds = new QHBoxLayout(pnlVoidKind);
    kinds->setContentsMargins(0, 0, 0, 0);
    kinds->addWidget(label(QStringLiteral("请选择录入的作废发票类型:"), pnlVoidKind));
    kinds->addWidget(rb_ZC);
    kinds->addWidget(rb_CX);
    kinds->addStretch(1);

    // The lambda takes references to the member pointers, so each call fills one pair. The first
    // call gives cbb2 and dtp_ZFRQ_1 for the first entry; the second gives cbb5 and dtp_ZFRQ_2.
    // The void check compares the two pairs, and save stores only the first.
    auto voidRow = [this](QComboBox *&user, QDateEdit *&day) {
        auto *panel = new QWidget(this);
        auto *row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        user = new QComboBox(panel);
        day = new QDateEdit(panel);
        day->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        day->setCalendarPopup(true);
        row->addWidget(label(QStringLiteral("作废人："), panel));
        row->addWidget(user);
        row->addWidget(label(QStringLiteral("作废日期："), panel));
        row->addWidget(day);
        row->addStretch(1);
        return panel;
    };
    pnlVoid1 = voidRow(cbb2, dtp_ZFRQ_1);
    pnlVoid2 = voidRow(cbb5, dtp_ZFRQ_2);
    lblSecond = label(QStringLiteral("再次确认录入存根联发票信息："), this);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(pnlVoidKind);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);
    // Both sheets get stretch 1, so they share the spare height equally. The second sheet's voider
    // row and heading sit between them.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(pnlSource);
    layout->addWidget(pnlVoid1);
    layout->addWidget(Cell_BB_1, 1);
    layout->addWidget(lblSecond);
    layout->addWidget(pnlVoid2);
    layout->addWidget(Cell_BB_2, 1);

    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { ui::closeForm(this); });
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });
    connect(edt_YFPDM, &QLineEdit::textChanged, this, [this] { edt_YFPDMChange(); });
    connect(edt_YFPHM, &QLineEdit::textChanged, this, [this] { edt_YFPHMChange(); });
    // Edit-finish, selection, drop-pick and key events are connected for the first sheet only. The
    // second sheet gets only the formula and move events below, so the once-keyed fields flow from
    // the first entry to the second and never back.
    connect(Cell_BB_1, &cellview::TCell::OnEditFinish, this,
            [this](QString &text, int &approve) { Cell_BB_1EditFinish(text, approve); });
    connect(Cell_BB_1, &cellview::TCell::OnSelChanged, this, [this](int, int, int, int) { CellValueChange(); });
    // A code looked up for a picked name that cannot be read undoes the pick whole and is said
    // with its cause.
    connect(Cell_BB_1, &cellview::TCell::OnDropCellSelected, this, [this](int col, int row) {
        pickWhole(*Cell_BB_1, QStringLiteral("数据库异常"), [&] { Cell_BB_1DropCellSelected(col, row); });
    });
    connect(Cell_BB_1, &cellview::TCell::OnKeyDown2, this,
            [this](int col, int row, int sheet, int key, int shift, int &approve) {
                Cell_BB_1KeyDown2(col, row, sheet, key, shift, approve);
            });
    for (cellview::TCell *c : {Cell_BB_1, Cell_BB_2}) {
        // Formula input is refused in both sheets by clearing the approval flag.
        connect(c, &cellview::TCell::OnAllowInputFormula, this, [](int, int, int &approve) { approve = 0; });
        connect(c, &cellview::TCell::OnAllowMove, this,
                [this, c](int oc, int orow, int, int, int &approve) {
                    // c is captured by value, so each connection checks the sheet that raised the
                    // event.
                    lookingUp([&] { Cell_BBAllowMove(c, oc, orow, approve); }, &approve);
                });
    }
}

TFrm_InvoiceStubRecord_Parent::~TFrm_InvoiceStubRecord_Parent() {
    // The entries are built over the sheet views (makeStubCell is given *Cell_BB_1 and
    // *Cell_BB_2), so they are dropped before the sheets close their files.
    Entry1.reset();
    Entry2.reset();
    if (Cell_BB_1) Cell_BB_1->closefile();
    if (Cell_BB_2) Cell_BB_2->closefile();
}

std::unique_ptr<TInvoiceCell> TFrm_InvoiceStubRecord_Parent::GetSelectInvoiceCell_01(const QString &templateCode,
                                                                                    int mode, const QString &type) {
    // This differs from GetSelectInvoiceCell_02 only in the entry tag and the sheet view. Both
    // entries share the same Trans.
    return makeStubCell(StubEntry::First, *Cell_BB_1, templateCode, Trans, mode, type);
}

std::unique_ptr<TInvoiceCell> TFrm_InvoiceStubRecord_Parent::GetSelectInvoiceCell_02(const QString &templateCode,
                                                                                    int mode, const QString &type) {
    return makeStubCell(StubEntry::Second, *Cell_BB_2, templateCode, Trans, mode, type);
}

bool TFrm_InvoiceStubRecord_Parent::CellInit(const QString &templateCode, int mode, const QString &invoiceType) {
    // A template number without sheet classes is refused here instead of leaving a form with no sheets.
    if (!stubLayoutOf(templateCode) || !Trans) {
        ui::dialogs().warn(QStringLiteral("模板类型为【") + templateCode + QStringLiteral("】的发票不能进行存根联补录！"));
        return false;
    }
    try {
        // A template that did not open (the entry said why) leaves no sheet to key into: the
        // form does not open, and the second entry does not say it again.
        Entry1 = GetSelectInvoiceCell_01(templateCode, mode, invoiceType);
        Entry2 = Entry1->TemplateOpened ? GetSelectInvoiceCell_02(templateCode, mode, invoiceType) : nullptr;
        if (!Entry2 || !Entry2->TemplateOpened) {
            // The first entry is dropped as well. Handlers that test Entry1 && Entry2, such as
            // CellValueChange and Save, then find neither.
            Entry1.reset();
            Entry2.reset();
            return false;
        }
        // Each entry is initialised only after both templates have opened, so a failed second open
        // leaves no half-initialised first sheet.
        Entry1->CellInit();
        Entry2->CellInit();
    } catch (const std::exception &e) {
        // The template's file name, its flags or the sheets' choices (classes, operators,
        // currencies, payment types) could not be read, or a flag is stored as no number: no
        // sheet is offered for entry.
        Entry1.reset();
        Entry2.reset();
        ui::dialogs().warn(db::failureText(e, QStringLiteral("数据库异常错误！")));
        return false;
    }
    return true;
}

void TFrm_InvoiceStubRecord_Parent::CheckSaveData() {
    // Messages is cleared first. Only the first entry's own input rules run; the second entry is
    // checked solely by comparison with the first.
    Messages.clear();
    Entry1->CellInputCheck(Messages);
    CheckIfConsistency(Messages);
}

void TFrm_InvoiceStubRecord_Parent::CellValueChange() {
    // Events can fire before CellInit has built both entries or after it failed, so nothing is
    // copied then.
    if (!Entry1 || !Entry2) return;
    auto copyField = [this](StubField f) {
        if (stubKindOf(f) == StubKind::Number)
            Entry2->setNumber(f, Entry1->number(f));
        else
            Entry2->setText(f, Entry1->text(f));
    };
    for (StubField f : kCopied) copyField(f);
    for (int i = 1; i <= kStubItemRows; ++i)
        for (StubItem f : kCopiedItems) Entry2->setText(f, i, Entry1->text(f, i));
}

// A cell both entries compute (a row amount, a total) follows from the keyed cells it is computed
// from; those are compared, so a difference is reported once, where it was keyed. A cell the second
// entry keys again (the fee amounts of 022) is compared with what the first entry computes.
void TFrm_InvoiceStubRecord_Parent::CheckIfConsistency(QStringList &messages) {
    // A position is skipped only when both entries compute it. A cell the second entry keys while
    // the first computes it is still compared.
    auto computed = [this](const TCellInfo &p) { return Entry1->IsComputed(p) && Entry2->IsComputed(p); };
    for (const auto &[f, name] : kTwice) {
        if (computed(Entry1->position(f))) continue;
        bool same = true;
        // The invoice amount is compared through GetSumAmt rather than the field's number.
        if (f == F::SumAmt)
            same = Entry1->GetSumAmt() == Entry2->GetSumAmt();
        else if (stubKindOf(f) == StubKind::Number)
            same = Entry1->number(f) == Entry2->number(f);
        else
            same = Entry1->text(f) == Entry2->text(f);
        // Each differing field adds one line naming it, so several differences are all listed in
        // the check dialog.
        if (!same) messages << QStringLiteral("两次录入的【") + QString::fromUtf8(name) + QStringLiteral("】不一致");
    }
    for (int i = 1; i <= kStubItemRows; ++i) {
        const QString n = QString::number(i);
        // Item cells are compared as numbers only. A cell computed in both entries for that row is
        // left out.
        auto differs = [&](StubItem f) {
            return !computed(Entry1->position(f, i)) && Entry1->number(f, i) != Entry2->number(f, i);
        };
        const QString settle = QStringLiteral("两次录入的结算项目的第【") + n + QStringLiteral("】行的【");
        const QString collect = QStringLiteral("两次录入的代收代付项目的第【") + n + QStringLiteral("】行的【");
        if (differs(I::Price)) messages << settle + QStringLiteral("单价】不一致");
        if (differs(I::PriceForg)) messages << settle + QStringLiteral("单价】不一致");
        if (differs(I::Num)) messages << settle + QStringLiteral("数量】不一致");
        if (differs(I::FootSumRmb)) messages << settle + QStringLiteral("金额】不一致");
        if (differs(I::Price_Df)) messages << collect + QStringLiteral("单价】不一致");
        if (differs(I::PriceForg_Df)) messages << collect + QStringLiteral("单价】不一致");
        if (differs(I::Num_Df)) messages << collect + QStringLiteral("数量】不一致");
    }
}

// ---------------------------------------------------------------- events

void TFrm_InvoiceStubRecord_Parent::Cell_BB_1EditFinish(QString &text, int &approve) {
    // Text the common class marks as invalid refuses the edit, and the copy to the second entry
    // does not run.
    if (TInvoiceCommonClass::IsHasInvalidStr(text)) {
        approve = 0;
        return;
    }
    CellValueChange();
}

void TFrm_InvoiceStubRecord_Parent::Cell_BB_1DropCellSelected(int col, int row) {
    if (!Entry1) return;
    // Every list handler is given the same picked cell. Afterwards the copy runs, so a picked name
    // and its looked-up code reach the second entry.
    Entry1->SelectTtNameList(col, row, 0);
    Entry1->SelectItNameList(col, row, 0);
    Entry1->SelectInvoiceUserNameList(col, row, 0);
    Entry1->SelectMoneyTypeList(col, row, 0);
    Entry1->SelectPayTypeNameList(col, row, 0);
    Entry1->SelectPayerTypeNameList(col, row, 0);
    CellValueChange();
}

void TFrm_InvoiceStubRecord_Parent::Cell_BB_1KeyDown2(int col, int row, int sheet, int key, int shift, int &approve) {
    const int style = Cell_BB_1->GetCellDateStyle(col, row, sheet);
    // Key filtering applies only to cells whose data type is not 1 and whose date style is 2 or
    // 22. Other cells accept every key.
    const bool dateCell = Cell_BB_1->GetCellDataType(col, row, sheet) != 1 && (style == 2 || style == 22);
    if (dateCell && !cellview::passesDateCellKey(key, shift)) approve = 0;
}

void TFrm_InvoiceStubRecord_Parent::refuseMove(cellview::TCell *cell, int col, int row, int &approve,
                                               const QString &message) {
    // An empty message refuses silently. The cursor is put back on the rejected cell before it is
    // zeroed and cleared, and the move is then refused.
    if (!message.isEmpty()) ui::dialogs().warn(message);
    const int s = cell->GetCurSheet();
    cell->MoveToCell(col, row);
    cell->SetCellDouble(col, row, s, 0);
    cell->ClearArea(col, row, col, row, s, 1);
    approve = 0;
}

void TFrm_InvoiceStubRecord_Parent::Cell_BBAllowMove(cellview::TCell *cell, int oldCol, int oldRow, int &approve) {
    const int s = cell->GetCurSheet();
    // The cell checked is the one being left, read in the sheet currently shown.
    const double v = cell->GetCellDouble(oldCol, oldRow, s);
    if (cell->GetCellDataType(oldCol, oldRow, s) == 2) {
        // A number cell with any date style returns here, so it also skips the sign, text and list
        // checks below.
        if (cell->GetCellDateStyle(oldCol, oldRow, s) != 0) return;
        // Nonzero magnitudes below 1e-10 are refused, and values of 1e11 and above are refused.
        // Zero passes.
        if ((v > 0 && v < 1e-10) || (v < 0 && v > -1e-10))
            return refuseMove(cell, oldCol, oldRow, approve, QStringLiteral("单元格小数长度太长请重新输入"));
        if (v >= 1e11)
            return refuseMove(cell, oldCol, oldRow, approve, QStringLiteral("单元格整数位数太长请重新输入"));
        // The decimals are counted on v + 1. For v = 3.14159 with 2 allowed digits, the text is
        // "4.14159", the dot is at index 1, and 7 - 1 - 1 = 5 > 2, so the move is refused and the
        // message reports 2 and 5.
        const QString t = cell::formatGeneral(v + 1);
        const qsizetype dot = t.indexOf(QLatin1Char('.'));
        const int digits = cell->GetCellDigital(oldCol, oldRow, s);
        if (dot >= 0 && t.size() - dot - 1 > digits)
            return refuseMove(cell, oldCol, oldRow, approve,
                              QStringLiteral("单元格小数长度为：") + QString::number(digits) +
                                  QStringLiteral(",而您输入的小数长度:") + QString::number(t.size() - dot - 1));
    }
    // A cell whose minus setting is 0 refuses negative values and one set to 5 refuses positive
    // values. Any other setting allows both signs, and zero always passes.
    const int sign = cell->GetCellMinus(oldCol, oldRow, s);
    if (sign == 0 && v < 0) return refuseMove(cell, oldCol, oldRow, approve, QStringLiteral("您输入的数据必须为正数"));
    if (sign == 5 && v > 0) return refuseMove(cell, oldCol, oldRow, approve, QStringLiteral("您输入的数据必须为负数"));
    // Invalid text is emptied rather than zeroed, and no message is shown.
    if (TInvoiceCommonClass::IsHasInvalidStr(cell->GetCellString(oldCol, oldRow, s))) {
        cell->MoveToCell(oldCol, oldRow);
        cell->SetCellString(oldCol, oldRow, s, QString());
        cell->ClearArea(oldCol, oldRow, oldCol, oldRow, s, 1);
        approve = 0;
        return;
    }
    // The list look-ups run only for the first sheet once its entry exists. The second sheet ends
    // here.
    if (cell != Cell_BB_1 || !Entry1) return;
    Entry1->SelectItNameList(oldCol, oldRow, 0);
    Entry1->SelectInvoiceUserNameList(oldCol, oldRow, 0);
    Entry1->SelectMoneyTypeList(oldCol, oldRow, 0);
    Entry1->SelectPayTypeNameList(oldCol, oldRow, 0);
    Entry1->SelectPayerTypeNameList(oldCol, oldRow, 0);
}

void TFrm_InvoiceStubRecord_Parent::edt_YFPDMChange() {
    // Nothing is written while the first sheet has no sheets open. Otherwise the text lands in
    // cell (2,2) of sheet 0.
    if (Cell_BB_1->GetTotalSheets() > 0) Cell_BB_1->SetCellString(2, 2, 0, edt_YFPDM->text());
}

void TFrm_InvoiceStubRecord_Parent::edt_YFPHMChange() {
    // This writes the original number into cell (3,2) of sheet 0 under the same rule.
    if (Cell_BB_1->GetTotalSheets() > 0) Cell_BB_1->SetCellString(3, 2, 0, edt_YFPHM->text());
}

// ---------------------------------------------------------------- saving

void TFrm_InvoiceStubRecord_Parent::btnSaveClick() {
    // Pending in-place edits in both sheets are committed and both cursors sent to the first cell
    // before the first sheet is recalculated. Save then copies and recalculates both sheets again.
    Cell_BB_1->SaveEdit();
    Cell_BB_2->SaveEdit();
    Cell_BB_1->MoveToCell(1, 1);
    Cell_BB_2->MoveToCell(1, 1);
    Cell_BB_1->CalculateAll();
    // A save that did not store said why; nothing changed that the context must follow.
    if (!Save()) return;
    // The context refreshes only after a save that committed.
    if (Trans) Trans->refreshAfterChange();
}

bool TFrm_InvoiceStubRecord_Parent::Save() {
    if (!Entry1 || !Entry2) return false;
    // The copy runs once more so the second entry holds the latest once-keyed fields before the
    // two entries are compared.
    CellValueChange();
    Cell_BB_1->CalculateAll();
    Cell_BB_2->CalculateAll();
    Messages.clear();
    const QString failed = QStringLiteral("保存失败，保存发票信息时数据库异常！");
    // A check whose read failed (a locked database, a failed disk) finds nothing about the stub:
    // the save stops and says why.
    qx::setLastWriteCause(qx::WriteCause::None);
    try {
        CheckSaveData();
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(failed, e));
        return false;
    }
    if (qx::lastWriteCause() != qx::WriteCause::None) {
        ui::dialogs().warn(qx::withCause(failed, qx::lastWriteCause()));
        return false;
    }
    // Any message stops the save: the list is shown in the check dialog and nothing is written.
    if (!Messages.isEmpty()) {
        common::TFrm_CheckInvoiceData dialog(this);
        dialog.initCheckResult(Messages, QStringLiteral("存根联补录"));
        dialog.exec();
        return false;
    }
    // The code and number asked about, and booked in the stock book, come from the first entry.
    const QString code = Entry1->GetCurCode(), number = Entry1->GetCurNum();
    if (!ui::dialogs().askOkCancel(QStringLiteral("确认要保存发票代码是【") + code + QStringLiteral("】，发票号码是【") +
                                       number + QStringLiteral("】的发票信息?"),
                                   QStringLiteral("提示")))
        return false;
    qx::setLastWriteCause(qx::WriteCause::None);
    // A database another program holds cannot even begin the save.
    std::optional<db::Transaction> tx;
    try {
        tx.emplace(Trans->Connection());
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(failed, e));
        return false;
    }
    try {
        // A template statement error and any other exception both roll back everything SaveInvoice
        // ran. They are reported with different texts.
        SaveInvoice();
    } catch (const TemplateStatementError &) {
        // caught: said below with its cause in the operator's words; the error's own text names the
        // statement's fault in a developer's terms
        tx->rollback();
        ui::dialogs().warn(qx::withCauseText(failed, QStringLiteral("发票模板中的保存语句无法执行")));
        return false;
    } catch (const std::exception &e) {
        tx->rollback();
        ui::dialogs().warn(db::failureText(e, failed));
        return false;
    }
    const QString kind = Entry1->KindCode, office = Entry1->TaxOfficeId;
    bool booked = true;
    // A new stub (Mode 0) takes its number out. An edited stub whose code or number changed puts
    // the old number back in and then takes the new one out; the && skips the take-out when the
    // put-in fails. An edited stub with the same code and number books nothing.
    if (Entry1->Mode == 0) {
        booked = MakeOutInvoice(kind, code, number, office);
    } else if (code != Entry1->GetOldCode() || number != Entry1->GetOldNum()) {
        booked = MakeInInvoice(kind, Entry1->GetOldCode(), Entry1->GetOldNum(), office) &&
                 MakeOutInvoice(kind, code, number, office);
    }
    if (!booked) {
        // The booking functions have already told the operator why, so the rollback happens here
        // without another message.
        tx->rollback();
        return false;
    }
    try {
        tx->commit();
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(failed, e));
        return false;
    }
    ui::dialogs().info(QStringLiteral("保存成功！"));
    afterSave();
    return true;
}

QString TFrm_InvoiceStubRecord_Parent::CreateBankCode() const {
    // The code is built from the first entry only. The amount is passed as text through
    // Money::fromUnits(GetSumAmt()).
    return TInvoiceCommonClass::Encode2DCode(Entry1->GetCurCode(), Entry1->GetCurNum(), Entry1->GetMakeOutDate(),
                                             Money::fromUnits(Entry1->GetSumAmt()).toString(), Entry1->GetPayCode(),
                                             Entry1->GetRecvCode(), Entry1->GetPayName(), Entry1->GetRecvName());
}

void TFrm_InvoiceStubRecord_Parent::SaveInvoice() {
    db::Connection &conn = Trans->Connection();
    cell::Workbook &book = Cell_BB_1->workbook();
    // The kind code is taken from the first in-use sell-list entry, or left empty when the list is
    // empty.
    const QString kind = Trans->CurInUseSellList.empty() ? QString() : Trans->CurInUseSellList.front().ZBI_INVOICECODE;
    QString fileCode;
    QString kindCode = kind;
    // When an existing stub is edited (Mode 1), its file code is looked up by the old code and
    // number, its stored rows are removed, and the same file code is reused for the rewrite.
    if (Entry1->Mode == 1) {
        StubRecordStore store(conn);
        // The record changed must still be there: rows under an empty key would be orphans.
        fileCode = store.fileCodeOf(Entry1->GetOldCode(), Entry1->GetOldNum());
        if (fileCode.isEmpty())
            throw std::runtime_error(QStringLiteral("发票代码【%1】号码【%2】的补录记录已不存在，可能已被修改或删除")
                                         .arg(Entry1->GetOldCode(), Entry1->GetOldNum())
                                         .toStdString());
        store.removeInvoice(fileCode);
        // If the code and number are unchanged, the entry's own invoice code is kept. Otherwise
        // the sell-list kind is stored.
        if (Entry1->GetCurCode() == Entry1->GetOldCode() && Entry1->GetCurNum() == Entry1->GetOldNum())
            kindCode = Entry1->GetInoviceCode();
    } else {
        // A new stub gets a fresh key for CUL_FILECODE.
        fileCode = TInvoiceCommonClass::fGetKey_ID(conn, QStringLiteral("CUL_FILECODE"));
    }
    const QString type = Entry1->InvoiceType;
    const bool isVoid = type == QLatin1String("2");
    // Only the void form is opened for type 2: its kind of void is the one shown.
    const bool voidedReversal = isVoid && rb_CX->isChecked();
    SaveOptions opt;
    // These values go to prepareTemplateStatement with every statement. The void fields are filled
    // only for type "2": state "1" for a voided reversal and "0" for a normal void. The voider and
    // date come from the first row (cbb2, dtp_ZFRQ_1). Fields that do not apply are left empty.
    opt.values = {
        {QStringLiteral("CUL_FILECODE"), fileCode},
        {QStringLiteral("ZBTAX_DATE"), TInvoiceCommonClass::now().toString(kStampFormat)},
        {QStringLiteral("ZBI_INVOICECODE"), kindCode},
        {QStringLiteral("CUL_BANKCODE"), CreateBankCode()},
        {QStringLiteral("CUL_INVOICETYPE"), type},
        {QStringLiteral("CUL_IFRECVSOURINVOICE"),
         type == QLatin1String("1") || voidedReversal ? QString(rb_Y->isChecked() ? "1" : "0") : QString()},
        {QStringLiteral("CUL_INVOICESTATE"), isVoid ? QString(rb_CX->isChecked() ? "1" : "0") : QString()},
        {QStringLiteral("CUL_IFPATCHINVOICE"), QStringLiteral("1")},
        {QStringLiteral("CUL_BLANKOUTUSER"),
         isVoid ? TInvoiceCommonClass::GetUserID(cbb2->currentText(), conn) : QString()},
        {QStringLiteral("CUL_BLANKOUTUSERNAME"), isVoid ? cbb2->currentText() : QString()},
        {QStringLiteral("CUL_BLANKOUTDATE"),
         isVoid ? QVariant(dtp_ZFRQ_1->date().toString(QStringLiteral("yyyy-MM-dd"))) : QVariant()},
        {QStringLiteral("CUL_CURRENTUNLOCKDATE"), unlockDateOf(Trans)},
        {QStringLiteral("CUL_IFEXCEPTION"), QStringLiteral("0")},
    };
    // The issue date is stored as the day at midnight, as issued invoices store theirs. The bank
    // code above has read it as a date already: one that is none does not get here.
    const QDate day = TInvoiceCommonClass::StrToDateTimeX(Entry1->GetMakeOutDate()).date();
    // The value is stored under the date cell's A1 name; a date cell at column 4, row 9 gives the
    // key "D9".
    opt.values.insert(a1(Entry1->GetPos_MakeOutDate()), QDateTime(day, QTime(0, 0)).toString(kStampFormat));

    const common::TCN_UPINVOICEINFO rec;
    const int cols = book.cols(0), rows = book.rows(0);
    // A row of sheet 0, from 1 to rows - 1, runs when its statement cell is not blank and, if
    // markerCol > 0, its marker cell in the same row is not blank too. A formula in a statement
    // cell stops the whole save with TemplateStatementError, which Save rolls back.
    auto run = [&](StatementKind kind, int markerCol) {
        const int col = statementColumn(kind, cols);
        for (int row = 1; row <= rows - 1; ++row) {
            const QString text = book.value(col, row, 0).toText();
            if (text.trimmed().isEmpty()) continue;
            if (markerCol > 0 && book.cellString(markerCol, row, 0).trimmed().isEmpty()) continue;
            if (!book.formula(col, row, 0).isEmpty()) throw TemplateStatementError(QStringLiteral("formula"));
            prepareTemplateStatement(conn, book, text, kind, rec, opt).exec();
        }
    };
    // A row's statements run when its item name is filled; the roll form keeps its settlement
    // statements in the collected-on-behalf column, so its rows are tested by their item name
    // there too (the item-class code may be empty when the lookup finds no single class).
    const int itemName = Entry1->layout().itemCol[int(I::ItName)];
    // Main statements run first, then item statements keyed on column 2, then collected statements
    // keyed on the item-name column or column 9.
    run(StatementKind::Main, 0);
    run(StatementKind::Item, 2);
    run(StatementKind::Collected, Entry1->layout().itemsInCollectedColumn ? itemName : 9);
}

bool TFrm_InvoiceStubRecord_Parent::MakeOutInvoice(const QString &kind, const QString &code, const QString &number,
                                                   const QString &taxOffice) {
    // Zero means the take-out succeeded. The -1 start value is only seen when the call returns
    // without setting it.
    int result = -1;
    // A take-out the database could not write is named with its cause.
    qx::setLastWriteCause(qx::WriteCause::None);
    try {
        result = TInvoiceCommonClass::InvoiceAcountOut(kind, code, number, taxOffice);
    } catch (const std::exception &) {
        // caught: 10 is the booking's own failure code; its message is said below with lastWriteCause
        result = 10;
    }
    if (result == 0) return true;
    static const char *const texts[] = {"保存失败，发票代码空值", "保存失败，发票字轨空值", "保存失败，发票起号大于止号",
                                        "保存失败，发票起号为空", "保存失败，发票止号为空", "保存失败，数量为0",
                                        "保存失败，库房为空",     "保存失败，税务机关为空", "保存失败，系统不存在该票证",
                                        "保存失败，系统出库错误"};
    // Codes the stock book has beyond the ten (a number no longer held, a count too large) are
    // take-out failures too: the operator is told, never left without a word.
    ui::dialogs().warn(
        qx::withCause(QString::fromUtf8(result >= 1 && result <= 10 ? texts[result - 1] : texts[9]), qx::lastWriteCause()));
    return false;
}

bool TFrm_InvoiceStubRecord_Parent::MakeInInvoice(const QString &kind, const QString &code, const QString &number,
                                                  const QString &taxOffice) {
    int result = -1;
    // The stock book answers only a code: a write it could not make leaves its cause behind.
    qx::setLastWriteCause(qx::WriteCause::None);
    try {
        // If the call throws, result stays -1, so the failure is reported with the cause kept
        // below.
        result = TInvoiceCommonClass::InvocieAcountIn(kind, code, number, taxOffice);
    } catch (const std::exception &e) {
        // caught: the failure is said below with the cause kept here
        qx::setLastWriteCause(db::causeOf(e));
    }
    if (result == 0) return true;
    ui::dialogs().error(qx::withCause(QStringLiteral("保存失败，发票代码【") + code + QStringLiteral("】号码【") + number +
                                          QStringLiteral("】的发票入库失败！"),
                                      qx::lastWriteCause()),
                        QStringLiteral("错误"));
    return false;
}

void TFrm_InvoiceStubRecord_Parent::lockAfterSave() {
    // The save button is disabled and both workbooks are made read-only, so the stub cannot be
    // saved a second time from this form.
    btnSave->setEnabled(false);
    Cell_BB_1->SetWorkbookReadonly(true);
    Cell_BB_2->SetWorkbookReadonly(true);
}


void TFrm_InvoiceStubRecord_Parent::afterSave() {
    // The form's unsaved-input tracker is told the input was saved before anything is cleared or
    // locked.
    input_->saved();
    // An edited stub stays on screen, locked, with all source and void controls disabled.
    if (Entry1->Mode == 1) {
        lockAfterSave();
        for (QWidget *w : std::initializer_list<QWidget *>{rb_ZC, rb_CX, cbb2, cbb5, edt_YFPDM, edt_YFPHM, rb_N, rb_Y,
                                                           dtp_ZFRQ_1, dtp_ZFRQ_2})
            w->setEnabled(false);
        return;
    }
    // A new invoice of type "1" is locked after its save. Other types clear both entries so the
    // next stub can be keyed.
    if (Entry1->InvoiceType == QLatin1String("1")) {
        rb_N->setEnabled(false);
        rb_Y->setEnabled(false);
        lockAfterSave();
    } else {
        Entry1->ClearInputInfo();
        Entry2->ClearInputInfo();
    }
    if (cbb2->count()) cbb2->setCurrentIndex(0);
    if (cbb5->count()) cbb5->setCurrentIndex(0);
    dtp_ZFRQ_1->setDate(TInvoiceCommonClass::now().date());
    dtp_ZFRQ_2->setDate(TInvoiceCommonClass::now().date());
    // Clearing the edits emits textChanged, so the change handlers also empty cells (2,2) and
    // (3,2).
    edt_YFPDM->clear();
    edt_YFPHM->clear();
}

// ---------------------------------------------------------------- issued, reversal, void

TFrm_IssuedInvoiceStubRecord::TFrm_IssuedInvoiceStubRecord(QWidget *parent) : TFrm_InvoiceStubRecord_Parent(parent) {
    setWindowTitle(QStringLiteral("开具发票存根联补录"));
    // The issued form shows neither the original-invoice panel nor the void panels.
    pnlSource->hide();
    pnlVoidKind->hide();
    pnlVoid1->hide();
    pnlVoid2->hide();
}

TFrm_OffsetInvoiceStubRecord::TFrm_OffsetInvoiceStubRecord(QWidget *parent) : TFrm_InvoiceStubRecord_Parent(parent) {
    setWindowTitle(QStringLiteral("冲销发票存根联补录"));
    // From the source panel, the reversal form keeps only the taken-back question visible. The
    // original code and number edits and all void panels are hidden.
    for (QWidget *w : std::initializer_list<QWidget *>{lblYFPDM, lblYFPHM, edt_YFPDM, edt_YFPHM, pnlVoidKind,
                                                       pnlVoid1, pnlVoid2})
        w->hide();
}

void TFrm_OffsetInvoiceStubRecord::PcellInit() {
    // Both entries get minus setting 1 in their signed cells.
    Entry1->SetCellMinus(1);
    Entry2->SetCellMinus(1);
}

void TFrm_OffsetInvoiceStubRecord::ClearInfo() {
    // The code, number, old code, old number and user fields, plus the issue date, are emptied in
    // both entries.
    for (TInvoiceCell *e : {Entry1.get(), Entry2.get()}) {
        for (StubField f : {F::CurCode, F::CurNum, F::OldCode, F::OldNum, F::InvoiceUserName, F::InvoiceUserId})
            e->setText(f, QString());
        e->ClearMakeOutDate();
    }
}

void TFrm_OffsetInvoiceStubRecord::setLReadOnly() {
    // The column count comes from the first sheet and the row count from the second.
    const int cols = Cell_BB_1->GetCols(0), rows = Cell_BB_2->GetRows(0);
    for (cellview::TCell *c : {Cell_BB_1, Cell_BB_2})
        for (int col = 1; col < cols; ++col)
            for (int row = 1; row < rows; ++row) c->SetCellInput(col, row, 0, 5);
    Entry1->SetMakeOutDateReadOnly(0);
    Entry1->SetCurCodeReadOnly(0);
    Entry1->SetCurNumReadOnly(0);
    Entry1->SetInvoiceUserNameReadOnly(0);
    Entry2->SetCurCodeReadOnly(0);
    Entry2->SetCurNumReadOnly(0);
    PcellInit();
}

TFrm_InvalidInvoiceStubRecord::TFrm_InvalidInvoiceStubRecord(QWidget *parent) : TFrm_InvoiceStubRecord_Parent(parent) {
    setWindowTitle(QStringLiteral("作废发票存根联补录"));
    // The source panel starts hidden because normal void is the starting kind. rb2Click shows it.
    pnlSource->hide();
    connect(rb_ZC, &QRadioButton::clicked, this, [this] { rb1Click(); });
    connect(rb_CX, &QRadioButton::clicked, this, [this] { rb2Click(); });
}

bool TFrm_InvalidInvoiceStubRecord::CellInit(const QString &templateCode, int mode, const QString &invoiceType) {
    // The users are read only after both entries opened. A failed read leaves the form unopened,
    // like a failed template.
    if (!TFrm_InvoiceStubRecord_Parent::CellInit(templateCode, mode, invoiceType)) return false;
    // The operators who may have voided it; unread, the form does not open.
    QStringList users;
    if (!common::sayingFailure(QStringLiteral("数据库异常错误！"),
                               [&] { users = TInvoiceCommonClass::GetAllUser(Trans->Connection()); }))
        return false;
    // Both voider boxes get the same list, and the void check requires the two picks to match.
    cbb2->addItems(users);
    cbb5->addItems(users);
    dtp_ZFRQ_1->setDate(TInvoiceCommonClass::now().date());
    dtp_ZFRQ_2->setDate(TInvoiceCommonClass::now().date());
    return true;
}

void TFrm_InvalidInvoiceStubRecord::rb1Click() {
    pnlSource->hide();
    // Normal void sets both entries back to minus setting 0 and empties the original code and
    // number cells. Clearing the edits then runs the change handlers, which leave the memo alone
    // because rb_CX is unchecked.
    Entry1->SetCellMinus(0);
    Entry2->SetCellMinus(0);
    Cell_BB_1->SetCellString(2, 2, 0, QString());
    Cell_BB_1->SetCellString(3, 2, 0, QString());
    edt_YFPDM->clear();
    edt_YFPHM->clear();
    Entry1->SetMemo(QString());
    Entry1->SetMemoReadOnly(0);
}

void TFrm_InvalidInvoiceStubRecord::rb2Click() {
    pnlSource->show();
    // A voided reversal takes minus setting 1 and copies the current original code and number into
    // the sheet. The memo is set to 5 here and rewritten by the change handlers.
    Entry1->SetCellMinus(1);
    Entry2->SetCellMinus(1);
    Cell_BB_1->SetCellString(2, 2, 0, edt_YFPDM->text());
    Cell_BB_1->SetCellString(3, 2, 0, edt_YFPHM->text());
    Entry1->SetMemoReadOnly(5);
}

void TFrm_InvalidInvoiceStubRecord::edt_YFPDMChange() {
    TFrm_InvoiceStubRecord_Parent::edt_YFPDMChange();
    // The number handler also runs, so the memo is rebuilt from both edits whichever one changed.
    edt_YFPHMChange();
}

void TFrm_InvalidInvoiceStubRecord::edt_YFPHMChange() {
    TFrm_InvoiceStubRecord_Parent::edt_YFPHMChange();
    // The memo is written only while the reversal kind is checked and entries exist. It is written
    // into both entries, so the comparison on save does not flag it.
    if (!rb_CX->isChecked() || !Entry1) return;
    const QString memo = QStringLiteral("原票代码:") + edt_YFPDM->text() + QStringLiteral("原票号码:") + edt_YFPHM->text();
    Entry1->SetMemo(memo);
    Entry2->SetMemo(memo);
}

void TFrm_InvalidInvoiceStubRecord::CheckSaveData() {
    TFrm_InvoiceStubRecord_Parent::CheckSaveData();
    // The two voider picks and the two void dates must match, and the first voider must not be
    // empty.
    if (cbb2->currentText() != cbb5->currentText()) Messages << QStringLiteral("两次录入的【作废人】不一致");
    if (dtp_ZFRQ_1->date() != dtp_ZFRQ_2->date()) Messages << QStringLiteral("两次录入的【作废日期】不一致");
    if (cbb2->currentText().isEmpty()) Messages << QStringLiteral("作废人不能为空");
    const StubLayout &l = Entry1->layout();
    if (rb_ZC->isChecked()) {
        // A voided normal invoice holds no negative amount in the template's signed cells.
        for (int i = 1; i <= kStubItemRows; ++i)
            for (const StubRef &ref : l.signCells) {
                // For a normal void, each item cell listed as signed is checked on every row, and
                // a negative value adds a line. The line names the row, the collected or
                // settlement group, and amount or price.
                if (!ref.isItem() || Entry1->number(StubItem(ref.item), i) >= 0) continue;
                const StubItem f = StubItem(ref.item);
                const bool collected = f == I::Price_Df || f == I::PriceForg_Df;
                Messages << (collected ? QStringLiteral("代收代付项目第【") : QStringLiteral("结算项目第【")) +
                                QString::number(i) +
                                (f == I::FootSumRmb ? QStringLiteral("】行：补录的冲销作废发票的金额必须为正数！")
                                                    : QStringLiteral("】行：补录的冲销作废发票的单价必须为正数！"));
            }
        for (const StubRef &ref : l.signCells) {
            if (ref.isItem() || Entry1->number(StubField(ref.field)) >= 0) continue;
            QString name = stubFieldName(StubField(ref.field));
            // When a mandatory entry names the same field, its label replaces the field name; the
            // last match wins.
            for (const StubMandatory &m : l.mandatory)
                if (m.field == StubField(ref.field)) name = QString::fromUtf8(m.label);
            Messages << QStringLiteral("补录的作废发票的【") + name + QStringLiteral("】必须为正数！");
        }
        return;
    }
    const QString code = edt_YFPDM->text(), number = edt_YFPHM->text();
    // A result of zero or less means the original was not found as issued and uploaded. Only when
    // it passes is its kind compared with the first entry's kind code.
    if (TInvoiceCommonClass::IfNotCurLockDate(code, number, unlockDateOf(Trans)) <= 0) {
        Messages << QStringLiteral("原发票代码为【") + code + QStringLiteral("】原发票号码为【") + number +
                        QStringLiteral("】的发票不是已开具并上传的发票，请核对发票代码和号码！");
    } else if (TInvoiceCommonClass::getUsedInvoicePFBH(code, number) != Entry1->KindCode) {
        Messages << QStringLiteral("当录入发票的发票编号与您要冲销发票的发票编号不同，请录入与要冲销发票\"发票编号\"相匹配的发票！");
    }
    // A zero amount fails as well: a voided reversal must be below 0.
    if (Entry1->GetSumAmt() >= 0) Messages << QStringLiteral("开票金额必须小于0！");
    const bool office = l.items == StubItems::Office;
    // Only columns present in the layout are checked. A positive price in any row adds a line, and
    // rows of the Office layout also refuse a positive foot amount.
    for (int i = 1; i <= kStubItemRows; ++i) {
        const QString n = QString::number(i);
        for (StubItem f : {I::Price, I::PriceForg})
            if (l.has(f) && Entry1->number(f, i) > 0)
                Messages << QStringLiteral("结算项目第【") + n + QStringLiteral("】行：补录的冲销作废发票的单价必须为负数！");
        for (StubItem f : {I::Price_Df, I::PriceForg_Df})
            if (l.has(f) && Entry1->number(f, i) > 0)
                Messages << QStringLiteral("代收代付项目第【") + n + QStringLiteral("】行：补录的冲销作废发票的单价必须为负数！");
        if (office && Entry1->GetFootSumRmb(i) > 0)
            Messages << QStringLiteral("结算项目第【") + n + QStringLiteral("】行：补录的冲销作废发票的金额必须为负数！");
    }
    // Further checks of the original and its reversal are left to the entry, which appends to the
    // same list.
    Entry1->CheckInputAndOffSetInvoice(code, number, Messages);
}

}  // namespace qx::invoice
