// The two query forms of stub-record entry: the invoices a reversal can start from, and the stub
// records of the current period that can be changed.
#include "qx/Money.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/invoice/stubrecord/StubRecordForms.h"
#include "stubrecord/StubRecordStore.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// What the operator reads when the invoices to pick from cannot be read.
const QString kQueryFailed = QStringLiteral("查询发票失败！");

// The statement's columns in grid order (columns 2 to 9; column 1 is the check box).
QList<QStringList> readRows(db::Query &q, const QString &lastColumn) {
    // Each row holds eight texts for grid columns 1 to 8, in header order. The date is reformatted
    // with kStampFormat when it parses; otherwise the raw database text is shown unchanged. The
    // sum goes through Money for its display text. The last value comes from the caller's column,
    // so each query form picks what its hidden final column holds.
    QList<QStringList> rows;
    for (; !q.eof(); q.next()) {
        const QDateTime made = TInvoiceCommonClass::StrToDateTimeX(q.text(QStringLiteral("CUL_INVOICEDATE")));
        rows << QStringList{made.isValid() ? made.toString(kStampFormat) : q.text(QStringLiteral("CUL_INVOICEDATE")),
                            q.text(QStringLiteral("ZIC_INVOICECODE")),
                            q.text(QStringLiteral("CUL_STARTNUM")),
                            Money::fromVariant(q.value(QStringLiteral("CUL_SUMRMB"))).toString(),
                            q.text(QStringLiteral("CUL_PAYNAME")),
                            q.text(QStringLiteral("CUL_RECVNAME")),
                            q.text(QStringLiteral("CUL_MODELTYPE")),
                            q.text(lastColumn)};
    }
    // An empty result gives an empty list, which fillGrid turns into a grid with no rows.
    return rows;
}

// Opens a new form inside the nearest QMdiArea found among the owner's ancestors, or as a separate
// window when the owner sits in no MDI area.
void showForm(QWidget *owner, QWidget *form) {
    QMdiArea *area = nullptr;
    // The loop stops at the first QMdiArea, so the innermost enclosing area wins.
    for (QWidget *w = owner; w && !area; w = w->parentWidget()) area = qobject_cast<QMdiArea *>(w);
    if (area) {
        ui::showInArea(*area, form, true);
        return;
    }
    form->show();
}

}  // namespace

// ---------------------------------------------------------------- the grid

TFrm_StubRecordQueryBase::TFrm_StubRecordQueryBase(QWidget *parent) : QWidget(parent) {
    ui::keepsNoInput(this, "a search: what is typed picks the invoices it shows");
    // close(), wired to the exit button below, therefore also destroys the form.
    setAttribute(Qt::WA_DeleteOnClose);
    edt_OneCode = new QLineEdit(this);
    edt_OneCode->setMaxLength(24);
    edt_FPDM = new QLineEdit(this);
    edt_FPDM->setMaxLength(12);
    edt_FPHM = new QLineEdit(this);
    edt_FPHM->setMaxLength(8);
    // The code and numbers pick the invoices shown.
    for (QWidget *term : {edt_OneCode, edt_FPDM, edt_FPHM}) ui::notInput(term);
    btn_Query = new QPushButton(QStringLiteral("查询"), this);
    btn_Cancel = new QPushButton(QStringLiteral("退出"), this);
    // Nine columns: column 0 is the check box and columns 1 to 8 hold the eight values readRows
    // produces.
    tsGrid1 = new QTableWidget(0, 9, this);
    tsGrid1->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("开票日期"), QStringLiteral("发票代码"),
                                        QStringLiteral("发票号码"), QStringLiteral("开票金额"), QStringLiteral("付款方名称"),
                                        QStringLiteral("收款方名称"), QStringLiteral("模板类型"), QString()});
    tsGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    tsGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Columns 7 (template type) and 8 (the per-form last value) stay hidden, but cellText still
    // reads them as columns 8 and 9 when a record is opened.
    tsGrid1->setColumnHidden(7, true);
    tsGrid1->setColumnHidden(8, true);
    tsGrid1->horizontalHeader()->setStretchLastSection(true);

    auto *filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("24位一维条码扫描区："), this));
    filters->addWidget(edt_OneCode);
    filters->addWidget(new QLabel(QStringLiteral("发票代码："), this));
    filters->addWidget(edt_FPDM);
    filters->addWidget(new QLabel(QStringLiteral("发票号码："), this));
    filters->addWidget(edt_FPHM);
    filters->addWidget(btn_Query);
    filters->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(tsGrid1, 1);

    // btn_Cancel is created here but only laid out by setUpAs, so every subclass must call setUpAs
    // for the exit button to appear.
    connect(btn_Query, &QPushButton::clicked, this, [this] { btn_QueryClick(); });
    connect(btn_Cancel, &QPushButton::clicked, this, [this] { close(); });
    // Enter in the scan field arrives as key code 13, the only key edt_OneCodeKeyDown acts on.
    connect(edt_OneCode, &QLineEdit::returnPressed, this, [this] { edt_OneCodeKeyDown(13); });
    connect(tsGrid1, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // setCheckState also emits itemChanged, so inEdit_ keeps fillGrid, setAllUnchecked and
        // tsGrid1CellEdit from re-entering this handler. Only a box turning checked triggers
        // tsGrid1CellEdit, so unchecking a box leaves the others alone.
        if (!inEdit_ && item->column() == 0 && item->checkState() == Qt::Checked) tsGrid1CellEdit(item->row());
    });
}

// Gives the form its caption and last column heading, and adds its action button plus the exit
// button to the end of the filter row. It returns the button so the subclass can connect it.
QPushButton *TFrm_StubRecordQueryBase::setUpAs(const QString &caption, const QString &lastHeading,
                                              const QString &action) {
    setWindowTitle(caption);
    tsGrid1->setHorizontalHeaderItem(8, new QTableWidgetItem(lastHeading));
    auto *button = new QPushButton(action, this);
    // itemAt(0) is the filter row, because the constructor adds that layout to the vertical layout
    // first.
    if (auto *row = qobject_cast<QHBoxLayout *>(layout()->itemAt(0)->layout())) {
        row->addWidget(button);
        row->addWidget(btn_Cancel);
    }
    return button;
}

// Builds the common statement for the code, number and kind, adds the caller's parameters and
// where-text, and loads the result into the grid. It returns true only when at least one row was
// listed, so an empty result and a failure both return false.
bool TFrm_StubRecordQueryBase::listInvoices(int kind, const QString &code, const QString &number, const QString &where,
                                            const QVariantMap &params, const QString &lastColumn) {
    try {
        QString lockDate;
        TInvoiceCommonClass::GetCurrentUnlockDate(lockDate);
        common::Statement s = TInvoiceCommonClass::CreateSQLStr(code, number, kind, lockDate);
        // QVariantMap-style insert replaces an existing key, so a caller parameter overrides one
        // of the same name from CreateSQLStr.
        for (auto it = params.begin(); it != params.end(); ++it) s.params.insert(it.key(), it.value());
        db::Query q = StubRecordStore(Trans->Connection()).listed(s, where);
        fillGrid(readRows(q, lastColumn));
        return tsGrid1->rowCount() > 0;
    } catch (const db::Error &e) {
        // A list that cannot be read is no empty list: it is emptied and the failure said.
        fillGrid({});
        ui::dialogs().warn(db::withCause(kQueryFailed, e));
        return false;
    }
}

// Replaces the grid contents with the given rows, each with an unchecked box in column 0 and
// read-only text cells.
void TFrm_StubRecordQueryBase::fillGrid(const QList<QStringList> &rows) {
    inEdit_ = true;
    // Setting the count to zero first drops every item of the previous listing, so no old check
    // box or cell survives into the new rows.
    tsGrid1->setRowCount(0);
    tsGrid1->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        auto *check = new QTableWidgetItem;
        check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        check->setCheckState(Qt::Unchecked);
        tsGrid1->setItem(r, 0, check);
        // Values beyond eight in a row are ignored, because the grid has only columns 1 to 8 for
        // them.
        for (int c = 0; c < rows[r].size() && c < 8; ++c) {
            auto *item = new QTableWidgetItem(rows[r][c]);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            tsGrid1->setItem(r, c + 1, item);
        }
    }
    inEdit_ = false;
}

// Scans from the bottom and returns the last checked row, or -1 when none is checked. Because
// tsGrid1CellEdit keeps at most one box checked, this is normally the only checked row.
int TFrm_StubRecordQueryBase::checkedRow() const {
    for (int r = tsGrid1->rowCount() - 1; r >= 0; --r)
        if (tsGrid1->item(r, 0) && tsGrid1->item(r, 0)->checkState() == Qt::Checked) return r;
    return -1;
}

// Uses 1-based column numbers: column 1 gives the check state as "1" or "0", and column n gives
// the text of grid column n-1. For example, cellText(row, 3) reads grid column 2, the invoice
// code, and cellText(row, 9) reads the hidden last column. A missing cell reads as an empty
// string.
QString TFrm_StubRecordQueryBase::cellText(int row, int col) const {
    if (col == 1) return tsGrid1->item(row, 0) && tsGrid1->item(row, 0)->checkState() == Qt::Checked ? "1" : "0";
    const QTableWidgetItem *item = tsGrid1->item(row, col - 1);
    return item ? item->text() : QString();
}

void TFrm_StubRecordQueryBase::setAllUnchecked() {
    inEdit_ = true;
    for (int r = 0; r < tsGrid1->rowCount(); ++r)
        if (tsGrid1->item(r, 0)) tsGrid1->item(r, 0)->setCheckState(Qt::Unchecked);
    inEdit_ = false;
}

// Unchecks every row except the given one, so at most one row stays checked at a time.
void TFrm_StubRecordQueryBase::tsGrid1CellEdit(int row) {
    inEdit_ = true;
    for (int r = 0; r < tsGrid1->rowCount(); ++r)
        if (r != row && tsGrid1->item(r, 0)) tsGrid1->item(r, 0)->setCheckState(Qt::Unchecked);
    inEdit_ = false;
}

// The scanned code must be exactly 24 digits after trimming. For example, "123456789012" +
// "34567890" + "1234" queries code 123456789012 and number 34567890, and the last four digits are
// not used.
void TFrm_StubRecordQueryBase::edt_OneCodeKeyDown(int key) {
    if (key != 13) return;
    const QString code = edt_OneCode->text().trimmed();
    // The code is 24 digits: 12 of the invoice code, 8 of the number, 4 more.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{24}$"));
    if (!digits.match(code).hasMatch()) {
        ui::dialogs().warn(QStringLiteral("输入的一位条码必须为24位！"));
        return;
    }
    // The old rows are cleared before querying, so a refused or failed query leaves an empty grid
    // rather than a stale one.
    tsGrid1->setRowCount(0);
    QueryInvoiceInfo(code.left(12), code.mid(12, 8));
    setAllUnchecked();
}

// ---------------------------------------------------------------- the invoices to reverse

TFrm_OffsetInvoiceStubRecord_Query::TFrm_OffsetInvoiceStubRecord_Query(QWidget *parent)
    : TFrm_StubRecordQueryBase(parent) {
    // The hidden last column holds ZBI_INVOICECODE. btn_OffsetClick later compares it with the
    // segment currently in use.
    btn_Offset = setUpAs(QStringLiteral("冲销发票存根联补录-查询要冲销发票"), QStringLiteral("发票编号"), QStringLiteral("冲销"));
    connect(btn_Offset, &QPushButton::clicked, this, [this] { btn_OffsetClick(); });
}

// Counts the matching invoices that have not been reversed, using the same base statement (kind 4)
// as the listing. A database error propagates to the caller.
int TFrm_OffsetInvoiceStubRecord_Query::GetAllQueryCount(const QString &code, const QString &number) {
    QString lockDate;
    TInvoiceCommonClass::GetCurrentUnlockDate(lockDate);
    const common::Statement base = TInvoiceCommonClass::CreateSQLStr(code, number, 4, lockDate);
    return StubRecordStore(Trans->Connection()).notReversedCount(base);
}

bool TFrm_OffsetInvoiceStubRecord_Query::QueryInvoiceInfo(const QString &code, const QString &number) {
    if (!Trans) return false;
    int count = 0;
    try {
        count = GetAllQueryCount(code, number);
    } catch (const db::Error &e) {
        fillGrid({});
        ui::dialogs().warn(db::withCause(kQueryFailed, e));
        return false;
    }
    // More than 5000 matches are refused before any rows are read. In that case the grid keeps
    // whatever it showed before, and the method returns false.
    if (count >= 5001) {
        ui::dialogs().warn(QStringLiteral("您查询的结果记录数大于5000条，无法显示查询结果，请修改查询条件，缩小查询范围重新查询!"));
        return false;
    }
    return listInvoices(4, code, number, StubRecordStore::notReversed(), {}, QStringLiteral("ZBI_INVOICECODE"));
}

void TFrm_OffsetInvoiceStubRecord_Query::btn_QueryClick() {
    QueryInvoiceInfo(edt_FPDM->text().trimmed(), edt_FPHM->text().trimmed());
    setAllUnchecked();
}

// Opens the reversal entry form for the checked invoice. The order is: check the invoice has not
// already been reversed, check the in-use segment matches it, then build the form. Each failed
// step warns the operator and returns null without opening anything.
TFrm_OffsetInvoiceStubRecord *TFrm_OffsetInvoiceStubRecord_Query::btn_OffsetClick() {
    const int row = checkedRow();
    if (row < 0) {
        ui::dialogs().warn(QStringLiteral("请选择要冲销的记录！"));
        return nullptr;
    }
    const QString templateNo = cellText(row, 8), code = cellText(row, 3), number = cellText(row, 4),
                  kind = cellText(row, 9);
    int reversed = 0;
    try {
        reversed = TInvoiceCommonClass::IsInvoiceChageOff(code, number, Trans->Connection());
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("查询发票代码【") + code + QStringLiteral("】发票号码【") + number +
                                             QStringLiteral("】的发票已经冲销过时出现异常"),
                                         e));
        return nullptr;
    }
    if (reversed == 1) {
        ui::dialogs().warn(QStringLiteral("发票代码【") + code + QStringLiteral("】发票号码【") + number +
                           QStringLiteral("】的发票已经冲销过，不允许重复冲销"));
        return nullptr;
    }
    // With no segment in use, the list is empty and the front() call is never reached, because the
    // empty() test short-circuits.
    if (Trans->CurInUseSellList.empty() || kind != Trans->CurInUseSellList.front().ZBI_INVOICECODE) {
        ui::dialogs().warn(QStringLiteral("当前启用号段的发票编号与您要冲销发票的发票编号不同，请启用与之匹配的号段！"));
        return nullptr;
    }
    auto *form = new TFrm_OffsetInvoiceStubRecord;
    form->Trans = Trans;
    // The form is not shown yet. If CellInit fails, it is deleted here so that nothing leaks.
    if (!form->CellInit(templateNo, 0, QStringLiteral("1"))) {
        delete form;
        return nullptr;
    }
    // Both entries load the original invoice before PcellInit and SetNegativeValue run. The source
    // code, number and memo are written only after ClearInfo.
    form->Entry1->QueryAndShowInvoice(code, number);
    form->Entry2->QueryAndShowInvoice(code, number);
    form->PcellInit();
    form->Entry1->SetNegativeValue();
    form->Entry2->SetNegativeValue();
    form->ClearInfo();
    form->Entry1->SetSourInvoiceCode(code);
    form->Entry1->SetSourStartNum(number);
    form->edt_YFPDM->setText(code);
    form->edt_YFPHM->setText(number);
    const QString memo = QStringLiteral("原票代码:") + code + QStringLiteral(" 原票号码:") + number;
    form->Entry1->SetMemo(memo);
    form->Entry2->SetMemo(memo);
    form->setLReadOnly();
    showForm(this, form);
    // The grid is emptied once the form opens, so reversing another invoice needs a new query.
    tsGrid1->setRowCount(0);
    return form;
}

// ---------------------------------------------------------------- the stub records to change

TFrm_ModifyInvoiceStubRecord_Query::TFrm_ModifyInvoiceStubRecord_Query(QWidget *parent)
    : TFrm_StubRecordQueryBase(parent) {
    btn_Modify = setUpAs(QStringLiteral("存根联补录修改-查询要修改的发票"), QStringLiteral("作废发票状态"), QStringLiteral("修改"));
    connect(btn_Modify, &QPushButton::clicked, this, [this] { btn_ModifyClick(); });
}

// Lists records of kind 5 filtered by the form's UsedInvoiceType, bound as USEDTYPE. The hidden
// last column carries CUL_INVOICESTATE, which btn_ModifyClick reads as state.
bool TFrm_ModifyInvoiceStubRecord_Query::QueryInvoiceInfo(const QString &code, const QString &number) {
    if (!Trans) return false;
    return listInvoices(5, code, number, StubRecordStore::ofUsedType(),
                        {{QStringLiteral("USEDTYPE"), UsedInvoiceType}}, QStringLiteral("CUL_INVOICESTATE"));
}

void TFrm_ModifyInvoiceStubRecord_Query::btn_QueryClick() {
    tsGrid1->setRowCount(0);
    QueryInvoiceInfo(edt_FPDM->text().trimmed(), edt_FPHM->text().trimmed());
    setAllUnchecked();
}

// Opens the edit form that matches UsedInvoiceType: "2" builds an invalid-invoice form, "1" an
// offset form, and any other value an issued-invoice form. Each form then loads the checked record
// into both entries before its type-specific fields are filled.
TFrm_InvoiceStubRecord_Parent *TFrm_ModifyInvoiceStubRecord_Query::btn_ModifyClick() {
    const int row = checkedRow();
    if (row < 0) {
        ui::dialogs().warn(QStringLiteral("请选择要修改的记录！"));
        return nullptr;
    }
    const QString code = cellText(row, 3), number = cellText(row, 4), templateNo = cellText(row, 8),
                  state = cellText(row, 9);
    TFrm_InvoiceStubRecord_Parent *form = nullptr;
    if (UsedInvoiceType == QLatin1String("2"))
        form = new TFrm_InvalidInvoiceStubRecord;
    else if (UsedInvoiceType == QLatin1String("1"))
        form = new TFrm_OffsetInvoiceStubRecord;
    else
        form = new TFrm_IssuedInvoiceStubRecord;
    form->Trans = Trans;
    // Mode 1 and the used type go to CellInit. A refused init deletes the unshown form.
    if (!form->CellInit(templateNo, 1, UsedInvoiceType)) {
        delete form;
        return nullptr;
    }
    form->Entry1->QueryAndShowInvoice(code, number);
    form->Entry2->QueryAndShowInvoice(code, number);
    TInvoiceCell &e = *form->Entry1;
    // A void record is keyed as freely as an issued one: its item cells get the item classes. A
    // list that cannot be read leaves no form.
    if ((UsedInvoiceType == QLatin1String("0") || UsedInvoiceType == QLatin1String("2")) &&
        !common::sayingFailure(QStringLiteral("数据库异常错误！"), [&] { e.InitItNameList(); })) {
        delete form;
        return nullptr;
    }
    if (UsedInvoiceType == QLatin1String("2")) {
        // This cast, like the one for the offset form below, is sound because the object was
        // created as that type above for the same UsedInvoiceType.
        auto *v = static_cast<TFrm_InvalidInvoiceStubRecord *>(form);
        // If the loaded user name is not in cbb2, findText gives -1, and both combo boxes are left
        // with no selection.
        const int at = v->cbb2->findText(e.LoadedBlankOutUserName);
        v->cbb2->setCurrentIndex(at);
        v->cbb5->setCurrentIndex(at);
        // A date not in yyyy-MM-dd form gives an invalid QDate.
        const QDate day = QDate::fromString(e.LoadedBlankOutDate, QStringLiteral("yyyy-MM-dd"));
        v->dtp_ZFRQ_1->setDate(day);
        v->dtp_ZFRQ_2->setDate(day);
        v->edt_YFPDM->setText(e.LoadedSourInvoiceCode);
        v->edt_YFPHM->setText(e.LoadedSourStartNum);
        // Only a record whose state cell reads "1" selects rb_CX and runs rb2Click. The receipt
        // choice is set afterwards: "0" selects rb_N, and any other value selects rb_Y.
        if (state == QLatin1String("1")) {
            v->rb_CX->setChecked(true);
            v->rb2Click();
            (e.LoadedIfRecvSourInvoice == QLatin1String("0") ? v->rb_N : v->rb_Y)->setChecked(true);
        }
    } else if (UsedInvoiceType != QLatin1String("0")) {
        auto *r = static_cast<TFrm_OffsetInvoiceStubRecord *>(form);
        // An offset record repeats the reversal setup: PcellInit, the source code and number, the
        // receipt choice, then setLReadOnly last. Type "0" skips both branches and opens as
        // loaded.
        r->PcellInit();
        r->edt_YFPDM->setText(e.LoadedSourInvoiceCode);
        r->edt_YFPHM->setText(e.LoadedSourStartNum);
        (e.LoadedIfRecvSourInvoice == QLatin1String("0") ? r->rb_N : r->rb_Y)->setChecked(true);
        r->setLReadOnly();
    }
    showForm(this, form);
    tsGrid1->setRowCount(0);
    return form;
}

}  // namespace qx::invoice
