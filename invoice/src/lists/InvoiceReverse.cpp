/*
 * Reverses an issued invoice by issuing a new one with negated amounts, through three forms opened
 * in turn. Tfm_InvoiceChargeOff checks the ticked row, the client's unlock status and the current
 * number lot, then opens Tfm_InvoiceChargeOffEdit on the stored invoice. Its save collects two
 * yes/no choices, checks them with reversalRefusal and opens Tfm_InvoiceChargeOffConfirm. The
 * confirmation rewrites the loaded sheet with the original code and number in the memo, the
 * current lot's code and number, the current time and negated amounts, then saves and prints it.
 * All three forms share InvoiceTrans and take the front lot of CurInUseSellList.
 */
#include "qx/invoice/InvoiceReverse.h"
#include "lists/InvoiceListStore.h"

#include "sheet/InvoiceListSheet.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/ui/Dialogs.h"

#include <QGroupBox>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <vector>

namespace qx::invoice {

using common::TInvoiceCommonClass;
using sheet::At;

namespace {

const QString kUnlocked = QStringLiteral("2");


// The client is unlocked for reversals only with status "2" (an empty status refuses too).
bool unlockedForReversal(const common::TInvoiceTrans *trans) {
    return trans && trans->LockInvoice && trans->LockInvoice->CNLI_UNLOCKSTATUS.trimmed() == kUnlocked;
}

// Lists cells column by column: columnRows({6, 11}, 11, 15) gives (6,11) to (6,15), then (11,11)
// to (11,15), ten cells in all; a reversed row range gives none.
std::vector<At> columnRows(std::initializer_list<int> cols, int firstRow, int lastRow) {
    std::vector<At> cells;
    for (int col : cols)
        for (int row = firstRow; row <= lastRow; ++row) cells.push_back({col, row});
    return cells;
}

// Appends the listed cells to a copy of a, so that a layout can add single cells to a columnRows
// result.
std::vector<At> operator+(std::vector<At> a, std::initializer_list<At> b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

}  // namespace

// Builds two radio pairs, each with its "no" button checked, and inserts label, box, label, box
// starting at index at of bar. The rd_CGYES/RD_CGNO pair is hidden but still inserted and read;
// the RD_SHYPYES/RD_SHYPNO pair is shown.
ReversalChoices addReversalChoices(QWidget *parent, QBoxLayout *bar, int at) {
    ReversalChoices c;
    c.lbl_CG = new QLabel(QStringLiteral("是否存根联补录："), parent);
    c.RzGroupBox1 = new QGroupBox(parent);
    auto *g1 = new QHBoxLayout(c.RzGroupBox1);
    c.rd_CGYES = new QRadioButton(QStringLiteral("是"), c.RzGroupBox1);
    c.RD_CGNO = new QRadioButton(QStringLiteral("否"), c.RzGroupBox1);
    g1->addWidget(c.rd_CGYES);
    g1->addWidget(c.RD_CGNO);
    c.RD_CGNO->setChecked(true);
    c.lbl_CG->hide();
    c.RzGroupBox1->hide();
    c.lbl_SHYP = new QLabel(QStringLiteral("是否收回原票："), parent);
    c.RzGroupBox2 = new QGroupBox(parent);
    auto *g2 = new QHBoxLayout(c.RzGroupBox2);
    c.RD_SHYPYES = new QRadioButton(QStringLiteral("是"), c.RzGroupBox2);
    c.RD_SHYPNO = new QRadioButton(QStringLiteral("否"), c.RzGroupBox2);
    g2->addWidget(c.RD_SHYPYES);
    g2->addWidget(c.RD_SHYPNO);
    c.RD_SHYPNO->setChecked(true);
    for (QWidget *w : std::initializer_list<QWidget *>{c.lbl_CG, c.RzGroupBox1, c.lbl_SHYP, c.RzGroupBox2})
        bar->insertWidget(at++, w);
    return c;
}

QString reversalRefusal(const common::TInvoiceTrans *trans, const ReversalChoices &c, const QDateTime &sourceUnlockDate) {
    // Returns the first refusal, or an empty string when the reversal may go on. The choices are
    // tested first, then the period, then the lock status.
    if (!c.rd_CGYES->isChecked() && !c.RD_CGNO->isChecked()) return QStringLiteral("请选择是否存根联补录！");
    if (!c.RD_SHYPYES->isChecked() && !c.RD_SHYPNO->isChecked()) return QStringLiteral("请选择是否收回原票，不能冲销！");
    // Refused when the stored invoice's unlock date equals the client's current unlock date. An
    // invalid stored date or no lock record skips this test.
    if (trans && trans->LockInvoice && sourceUnlockDate.isValid() &&
        TInvoiceCommonClass::StrToDateTimeX(trans->LockInvoice->CUL_CURRENTUNLOCKDATE.trimmed()) == sourceUnlockDate)
        return QStringLiteral("没跨期或上传发票不允许冲销！");
    if (!unlockedForReversal(trans)) return QStringLiteral("客户端已锁定，不能冲销！");
    return {};
}

// ---------------------------------------------------------------- the reversal list

Tfm_InvoiceChargeOff::Tfm_InvoiceChargeOff(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                           common::TUserRight *userRight)
    : Tfm_InvoiceOneRowList(owner, invoiceTrans, userRight, LockReversal) {
    setTitle(QStringLiteral("发票冲销"));
    resize(763, 541);
    btn_DOIT->setText(QStringLiteral("冲销"));
    btn_YWTMSMCX->setText(QStringLiteral("一维条码查询"));
    showColumns({colSelect, colInvoiceDate, colKindCode, colInvoiceCode, colNumber, colPayName, colPayCode,
                 colInvoiceUser, colSumRmb, colSumForeign});
}

void Tfm_InvoiceChargeOff::DOIT_CLICK() {
    Tfm_InvoiceListParent::DOIT_CLICK();
    // The edit opens only after all of these checks pass, in order: one ticked row, an unlocked
    // client, a template type, a current lot whose kind code equals the row's, the issue pre-check
    // and the template file.
    if (rowCount() == 0) return;
    const int row = oneTickedRow(QStringLiteral("冲销"));
    if (row < 0) return;
    if (!unlockedForReversal(InvoiceTrans)) {
        ui::dialogs().warn(QStringLiteral("客户端已锁定，不能冲销！"), ui::titleSystemMessage());
        return;
    }
    const QString model = cellText(row, colModelType).trimmed();
    if (model.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("找不到该发票的模板类型！"));
        return;
    }
    if (InvoiceTrans->CurInUseSellList.empty()) {
        ui::dialogs().warn(QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！"));
        return;
    }
    // Only the front lot is compared, because the confirmation numbers the reversal from that lot.
    if (cellText(row, colKindCode).trimmed() != InvoiceTrans->CurInUseSellList.front().ZBI_INVOICECODE) {
        ui::dialogs().warn(
            QStringLiteral("当前启用号段的发票编号与您要冲销发票的发票编号不同，请启用与之匹配的号段！"));
        return;
    }
    QString message;
    // The shared context is refreshed before the pre-check's message is shown.
    if (!Tfm_InvoiceChargeOffEdit::prevCheck(InvoiceTrans, message)) {
        InvoiceTrans->PRefresh();
        ui::dialogs().warn(message);
        return;
    }
    if (!templateFilePresent(model)) return;

    auto *edit = new Tfm_InvoiceChargeOffEdit(this, InvoiceTrans, UserRight);
    edit->SourceFileCode = cellText(row, colFileCode).trimmed();
    edit->ModelType = model;
    if (!Tfm_InvoiceMakeOutParent::prepared(edit)) return;
    // The list refreshes and reports success only when the edit ends with mrOk, which its save
    // sets after a stored reversal.
    if (edit->ShowModal() != mrOk) return;
    refresh();
    ui::dialogs().warn(QStringLiteral("冲销成功！"), ui::titleSystemMessage());
}

// ---------------------------------------------------------------- the edit form

Tfm_InvoiceChargeOffEdit::Tfm_InvoiceChargeOffEdit(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                   common::TUserRight *userRight)
    : Tfm_StoredInvoiceForm(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票冲销"));
    RzPanel1->setText(QStringLiteral("发票冲销"));
    btnSave->setText(QStringLiteral("冲销"));

    // This form is itself a ReversalChoices: the assignment fills its radio and group pointers,
    // with the widgets placed at the front of CoolBar1.
    static_cast<ReversalChoices &>(*this) =
        addReversalChoices(CoolBar1, static_cast<QHBoxLayout *>(CoolBar1->layout()), 0);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// The shared issue pre-check with the reversal lots, also called from the list before this form
// opens.
bool Tfm_InvoiceChargeOffEdit::prevCheck(common::TInvoiceTrans *trans, QString &message) {
    return common::invoiceIssuePrevCheck(trans, message, common::IssueLots::Reversal);
}

// Loads the stored record into the opened template and sets print mode; the radio choices are this
// form's only input.
void Tfm_InvoiceChargeOffEdit::PsetFormInit() {
    sheet::openTemplate(*this);
    SetCellRecord(SourceFileCode);
    Cell_BB->CalculateAll();
    SetPrintMode();
}

void Tfm_InvoiceChargeOffEdit::PRefresh() { InvoiceTrans->PRefresh(); }

void Tfm_InvoiceChargeOffEdit::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    const QString refusal = reversalRefusal(InvoiceTrans, *this, SourceUnlockDate);
    if (!refusal.isEmpty()) {
        ui::dialogs().warn(refusal, ui::titleSystemMessage());
        return;
    }
    auto *confirm = new Tfm_InvoiceChargeOffConfirm(this, InvoiceTrans, UserRight);
    confirm->SourceFileCode = SourceFileCode;
    confirm->ModelType = ModelType;
    // The choices travel as "1" or "0" strings and reach the stored record through PSetValue.
    confirm->IfPatchInvoice = rd_CGYES->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    confirm->IfRecvSourInvoice = RD_SHYPYES->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (!prepared(confirm)) return;
    // The guarded pointer is tested after ShowModal, as the confirmation may no longer exist by
    // then.
    const QPointer<Tfm_InvoiceChargeOffConfirm> shown(confirm);
    if (confirm->ShowModal() == mrOk) {
        // The reversal is stored: a context that cannot be read again is said with its cause.
        InvoiceTrans->refreshAfterChange();
        ModalResult = mrOk;
    } else if (shown && shown->saveRefused()) {
        // The confirmation's save was refused (its failure said) and the operator left it: this
        // window stays open with his choices, to confirm again or to be left through its close.
        return;
    } else {
        ModalResult = mrCancel;
    }
    close();
}

// ---------------------------------------------------------------- the confirmation

// Where a layout keeps what the reversal writes over the reversed invoice.
struct Tfm_InvoiceChargeOffConfirm::Layout {
    // Field order matches the aggregate entries in storedLoaded. Memo, code, number and date are
    // always written; the others go through put, which skips any cell whose column is not above 0,
    // and T013, T014 and T009 pass {} for fields their template lacks.
    At memo, code, number, date, payeeName, payeeId, operatorId, operatorName, taxOfficeName, taxOfficeId, point;
    std::vector<At> negated;   // entered amounts: sign rule 1 and the value negated
    std::vector<At> signOnly;  // formula cells: sign rule 1 only
};

Tfm_InvoiceChargeOffConfirm::Tfm_InvoiceChargeOffConfirm(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                         common::TUserRight *userRight)
    : Tfm_StoredInvoiceView(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("发票冲销确认"));
    RzPanel1->setText(QStringLiteral("发票冲销"));
    btnSave->setText(QStringLiteral("确认"));
    // A second confirm button at index 2 of the bar, shown only for model "009". Any exception
    // from its click is caught and shown as a database failure instead of leaving the slot.
    btn_SaveJs = new QPushButton(QStringLiteral("确认"), CoolBar1);
    static_cast<QHBoxLayout *>(CoolBar1->layout())->insertWidget(2, btn_SaveJs);
    btn_SaveJs->hide();
    connect(btn_SaveJs, &QPushButton::clicked, this, [this] {
        try {
            btn_SaveJsClick();
        } catch (const std::exception &e) {
            ui::dialogs().warn(db::failureText(e, QStringLiteral("数据库异常错误！")));
        }
    });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void Tfm_InvoiceChargeOffConfirm::PsetFormInit() {
    sheet::loadStoredInvoice(*this, 1, 0);
    SetPrintMode();
    // Model "009" swaps the buttons: btn_SaveJs saves through SaveInvoice_JSJD with its own cell
    // positions, and btnSave saves through SaveInvoice.
    const bool roll = ModelType == QLatin1String("009");
    btn_SaveJs->setVisible(roll);
    btnSave->setVisible(!roll);
}

void Tfm_InvoiceChargeOffConfirm::fillReversal(const Layout &l) {
    cellview::TCell &cell = *Cell_BB;
    // The original code and number are read before their cells are overwritten; in the other order
    // the memo would hold the new numbers.
    const QString sourceCode = sheet::text(*this, l.code);
    const QString sourceNumber = sheet::text(*this, l.number);
    cell.SetCellString(l.memo.col, l.memo.row, 0,
                       QStringLiteral("原票代码：") + sourceCode + QStringLiteral("原票号码：") + sourceNumber);
    // With no current lot, the original code and number stay in their cells, and KindCode and
    // SourceStartNum keep their values.
    if (!InvoiceTrans->CurInUseSellList.empty()) {
        const common::TTInvoiceRec &lot = InvoiceTrans->CurInUseSellList.front();
        KindCode = lot.ZBI_INVOICECODE;
        cell.SetCellString(l.code.col, l.code.row, 0, lot.ZIC_INVOICECODE);
        cell.SetCellString(l.number.col, l.number.row, 0, lot.CNSL_CURRENTINVOICECODE);
        SourceStartNum = lot.CNSL_CURRENTINVOICECODE;
    }
    cell.SetCellDateTime(l.date.col, l.date.row, 0, nowStampText());
    auto put = [&](At at, const QString &value) {
        if (at.col > 0) cell.SetCellString(at.col, at.row, 0, value);
    };
    put(l.payeeName, InvoiceTrans->RTP_NAME);
    put(l.payeeId, InvoiceTrans->RTP_IDENTIFYID);
    put(l.operatorId, UserRight ? UserRight->USERID : QString());
    put(l.operatorName, UserRight ? UserRight->USERNAME : QString());
    put(l.taxOfficeName, InvoiceTrans->BTO_NAME);
    put(l.taxOfficeId, InvoiceTrans->BTO_ID);
    put(l.point, InvoiceTrans->INVOICE_DOTNAME);
    // Entered amounts get sign rule 1 and their value flipped, so 150 becomes -150 and -20 becomes
    // 20.
    for (const At &at : l.negated) {
        cell.SetCellMinus(at.col, at.row, 0, 1);
        // Empty cells stay empty.
        if (!cell.GetCellString(at.col, at.row, 0).trimmed().isEmpty())
            cell.SetCellDouble(at.col, at.row, 0, -cell.GetCellDouble(at.col, at.row, 0));
    }
    // Formula cells get only the sign rule; CalculateAll then recomputes them from the negated
    // inputs.
    for (const At &at : l.signOnly) cell.SetCellMinus(at.col, at.row, 0, 1);
    cell.CalculateAll();
}

// Does the same rewrite as fillReversal for templates addressed by cell names. auction picks the
// YJ/SXF/ZF names over the JSJE names, and the memo again reads the original code and number
// before they are replaced.
void Tfm_InvoiceChargeOffConfirm::fillNamedReversal(bool auction) {
    common::TCellPos &pos = *CellPos;
    pos.SetCellString(QStringLiteral("REMARK"), QStringLiteral("原票代码：") +
                                                    pos.GetCellString(QStringLiteral("ZICINVOICECODE")).trimmed() +
                                                    QStringLiteral("原票号码：") +
                                                    pos.GetCellString(QStringLiteral("CULSTARTNUM")).trimmed());
    if (!InvoiceTrans->CurInUseSellList.empty()) {
        const common::TTInvoiceRec &lot = InvoiceTrans->CurInUseSellList.front();
        KindCode = lot.ZBI_INVOICECODE;
        pos.SetCellString(QStringLiteral("ZICINVOICECODE"), lot.ZIC_INVOICECODE);
        pos.SetCellString(QStringLiteral("CULSTARTNUM"), lot.CNSL_CURRENTINVOICECODE);
        SourceStartNum = lot.CNSL_CURRENTINVOICECODE;
    }
    pos.SetCellDateTime(QStringLiteral("INVOICEDATE"), nowStampText());
    pos.SetCellString(QStringLiteral("RECVNAME"), InvoiceTrans->RTP_NAME);
    pos.SetCellString(QStringLiteral("RECVID"), InvoiceTrans->RTP_IDENTIFYID);
    pos.SetCellString(QStringLiteral("USERNAME"), UserRight ? UserRight->USERNAME : QString());
    pos.SetCellString(QStringLiteral("USERID"), UserRight ? UserRight->USERID : QString());
    pos.SetCellString(QStringLiteral("BTONAME"), InvoiceTrans->BTO_NAME);
    pos.SetCellString(QStringLiteral("BTOID"), InvoiceTrans->BTO_ID);
    const QStringList negated = auction ? QStringList{QStringLiteral("YJ1"), QStringLiteral("SXF1"), QStringLiteral("ZF1"),
                                                      QStringLiteral("YJ2"), QStringLiteral("SXF2"), QStringLiteral("ZF2")}
                                        : QStringList{QStringLiteral("JSJE1"), QStringLiteral("JSJE2"),
                                                      QStringLiteral("JSJE3"), QStringLiteral("DEALJEXX")};
    const QStringList signOnly = auction ? QStringList{QStringLiteral("BUYERJEXJ"), QStringLiteral("SELLERJEXJ"),
                                                       QStringLiteral("JEXJXX")}
                                         : QStringList{QStringLiteral("JEHJXX")};
    for (const QString &name : negated) {
        pos.SetCellMinus(name, 1);
        if (!pos.GetCellString(name).trimmed().isEmpty()) pos.SetCellDouble(name, -pos.GetCellDouble(name));
    }
    for (const QString &name : signOnly) pos.SetCellMinus(name, 1);
    Cell_BB->CalculateAll();
}

// Picks each template's cell positions; T021 and T022 use names instead. Rmb, for example, negates
// columns 6 and 11 of rows 11 to 15, and only re-signs columns 8 and 13 of those rows plus (5,16),
// (10,16) and (11,17).
void Tfm_InvoiceChargeOffConfirm::storedLoaded(StoredTemplate t) {
    switch (t) {
    case StoredTemplate::Rmb:
        return fillReversal(
            {{4, 22}, {4, 7}, {4, 8}, {3, 6}, {4, 18}, {11, 18}, {14, 22}, {11, 22}, {4, 21}, {11, 21}, {11, 20},
             columnRows({6, 11}, 11, 15),
             columnRows({8, 13}, 11, 15) + std::initializer_list<At>{{5, 16}, {10, 16}, {11, 17}}});
    case StoredTemplate::Wb:
        return fillReversal(
            {{4, 24}, {4, 7}, {4, 8}, {3, 6}, {4, 20}, {11, 20}, {14, 24}, {11, 24}, {4, 23}, {11, 23}, {11, 22},
             columnRows({6, 11}, 11, 15),
             columnRows({8, 13}, 11, 15) + std::initializer_list<At>{{5, 16}, {10, 16}, {11, 17}, {11, 19}}});
    case StoredTemplate::HyRmb:
        return fillReversal(
            {{4, 24}, {4, 7}, {4, 8}, {3, 6}, {4, 20}, {11, 20}, {14, 24}, {11, 24}, {4, 23}, {11, 23}, {11, 22},
             columnRows({6, 11}, 11, 15),
             columnRows({8, 13}, 11, 15) + std::initializer_list<At>{{5, 16}, {10, 16}, {11, 17}}});
    case StoredTemplate::HyWb:
        return fillReversal(
            {{4, 26}, {4, 7}, {4, 8}, {3, 6}, {4, 22}, {11, 22}, {14, 26}, {11, 26}, {4, 25}, {11, 25}, {11, 24},
             columnRows({6, 11}, 11, 15),
             columnRows({8, 13}, 11, 15) + std::initializer_list<At>{{5, 16}, {10, 16}, {11, 17}, {11, 19}}});
    case StoredTemplate::T013:
        return fillReversal(
            {{4, 25}, {4, 7}, {4, 8}, {3, 6}, {4, 21}, {11, 21}, {14, 25}, {11, 25}, {4, 24}, {11, 24}, {},
             columnRows({11}, 13, 17) + std::initializer_list<At>{{11, 19}}, {{11, 18}}});
    case StoredTemplate::T014:
        return fillReversal(
            {{4, 24}, {4, 7}, {4, 8}, {3, 6}, {4, 19}, {11, 19}, {14, 23}, {11, 23}, {4, 22}, {11, 22}, {},
             columnRows({11}, 13, 17), {{11, 18}}});
    case StoredTemplate::T009:
        return fillReversal(
            {{3, 19}, {3, 24}, {3, 25}, {3, 9}, {3, 21}, {5, 22}, {9, 23}, {3, 23}, {}, {}, {6, 23},
             columnRows({6}, 11, 15), columnRows({8}, 11, 15)});
    case StoredTemplate::T021: return fillNamedReversal(true);
    case StoredTemplate::T022: return fillNamedReversal(false);
    }
}

void Tfm_InvoiceChargeOffConfirm::PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                            common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    Tfm_InvoiceMakeOutParent::PSetValue(info, item, repItem);
    if (!info) return;
    // After the base has filled the record, marks it as a reversal and stores the two operator
    // choices.
    info->CUL_INVOICETYPE = kInvoiceReversal;
    info->CUL_IFRECVSOURINVOICE = IfRecvSourInvoice;
    info->CUL_IFPATCHINVOICE = IfPatchInvoice;
}

int Tfm_InvoiceChargeOffConfirm::GetJSXMCount() {
    const QString code = Cell_BB->GetCellString(2, 2, 0).trimmed();
    const QString number = Cell_BB->GetCellString(3, 2, 0).trimmed();
    // A count that cannot be read raises: it is no count of 0.
    return InvoiceListStore(InvoiceTrans->Connection()).settlementItemCount(code, number);
}

void Tfm_InvoiceChargeOffConfirm::confirmSave(int codeCol, int codeRow, int numberCol, int numberRow, bool roll) {
    // Both confirm buttons end here; they differ only in where the new code and number sit and in
    // which save routine runs.
    const QString title = ui::titleSystemMessage();
    // Every way out below but a stored reversal refuses the save (saveRefused).
    saveTried();
    // The new key is drawn by the save, inside its transaction: a test below that refuses uses none.
    PSetValue(InvoiceInfo.get(), InvoiceItem.get(), InvoiceRepItem.get());
    const QString code = Cell_BB->GetCellString(codeCol, codeRow, 0).trimmed();
    const QString number = Cell_BB->GetCellString(numberCol, numberRow, 0).trimmed();
    // A code and number that already have an issued record are refused.
    if (refusedAsIssued(code, number, QStringLiteral("该发票已经存在开具信息，不允许重复开具！"), title)) return;
    int items = 0;
    try {
        items = GetJSXMCount();
    } catch (const db::Error &e) {
        // A failed count read is shown with its cause; a count of 0 or less is refused below as
        // its own case.
        return ui::dialogs().warn(db::withCause(QStringLiteral("读取发票结算项目失败！"), e), title);
    }
    if (items <= 0) {
        ui::dialogs().warn(QStringLiteral("发票结算项目分类明细记录数必须大于0！"), title);
        return;
    }
    // Only the non-roll save of model "013" checks cell (11,20), refusing 10000 or more.
    if (!roll && ModelType == QLatin1String("013") && Cell_BB->GetCellDouble(11, 20, 0) >= 10000) {
        ui::dialogs().warn(QStringLiteral("税率值的必须小于10000！"), title);
        return;
    }
    // The success message and the print follow a stored save only; closeWhenSaved gets the result
    // either way.
    const bool saved = roll ? SaveInvoice_JSJD() : SaveInvoice();
    if (saved) {
        ui::dialogs().warn(QStringLiteral("开具冲销票成功！"), title);
        PrintInvoice();
    }
    closeWhenSaved(saved);
}

void Tfm_InvoiceChargeOffConfirm::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    // Non-roll templates read the new code and number from (12,4) and (12,5).
    confirmSave(12, 4, 12, 5, false);
}

// The roll template reads them from (3,24) and (3,25), where fillReversal's T009 layout wrote the
// lot's code and number.
void Tfm_InvoiceChargeOffConfirm::btn_SaveJsClick() { confirmSave(3, 24, 3, 25, true); }

}  // namespace qx::invoice
