// "发票默认打印模板设定" and "发票默认行业分类品目设定".
#include "qx/invoice/DefaultTemplates.h"
#include "qx/ui/AreaWindow.h"

#include "qx/common/DataModules.h"
#include "qx/db/RowMap.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/ui/Dialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::invoice {

namespace {
// Heading of each database failure message in both forms; db::withCause joins it with the caught
// error.
const QString kDbFault = QStringLiteral("数据库异常");

// Column-to-member map for kinds(), built once on first call; MODEL_TYPE is left out because that
// query selects only the kind number and name.
const db::RowMap<KindRow> &kindColumns() {
    static const db::RowMap<KindRow> map{{"DH_INVOICENO", &KindRow::DH_INVOICENO},
                                         {"DH_INVOICENAME", &KindRow::DH_INVOICENAME}};
    return map;
}
// The same map plus MODEL_TYPE, for the grouped query of kindModelTypes().
const db::RowMap<KindRow> &kindModelColumns() {
    static const db::RowMap<KindRow> map{{"DH_INVOICENO", &KindRow::DH_INVOICENO},
                                         {"DH_INVOICENAME", &KindRow::DH_INVOICENAME},
                                         {"MODEL_TYPE", &KindRow::MODEL_TYPE}};
    return map;
}
// Only these five columns are read into TemplateUseRow, although templates() selects every
// template column with t.*.
const db::RowMap<TemplateUseRow> &templateColumns() {
    using R = TemplateUseRow;
    static const db::RowMap<R> map{{"ZPT_ID", &R::ZPT_ID},     {"ZPT_NAME", &R::ZPT_NAME},
                                   {"ZPT_IFWB", &R::ZPT_IFWB}, {"ZPT_IFHD", &R::ZPT_IFHD},
                                   {"CNI_USEFLAG", &R::CNI_USEFLAG}};
    return map;
}
const db::RowMap<ItemPairRow> &pairColumns() {
    using R = ItemPairRow;
    static const db::RowMap<R> map{{"TT_CODE", &R::TT_CODE}, {"TT_NAME", &R::TT_NAME}, {"IT_CODE", &R::IT_CODE},
                                   {"IT_NAME", &R::IT_NAME}, {"IFdefault", &R::IFdefault}};
    return map;
}

// Builds an empty read-only table with one column per heading and single whole-row selection. With
// no edit triggers, the only change an operator can make is the check box that addLowerRow puts in
// the last column.
QTableWidget *grid(QWidget *parent, const QStringList &headings) {
    auto *g = new QTableWidget(0, int(headings.size()), parent);
    g->setHorizontalHeaderLabels(headings);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->hide();
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

QLineEdit *readOnlyEdit(QWidget *parent) {
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    return e;
}
}  // namespace

// ---------------------------------------------------------------- DefaultSettingsStore

std::vector<KindRow> DefaultSettingsStore::kinds() {
    // Every kind in CN_HISTORYINVOICENAME, in rowid order, whether or not it has any template or
    // item rows.
    db::Query q(conn_, QStringLiteral("select t.DH_INVOICENO, t.DH_INVOICENAME from CN_HISTORYINVOICENAME t order by t.rowid"));
    return kindColumns().readAll(q);
}

std::vector<KindRow> DefaultSettingsStore::kindModelTypes() {
    // Inner join: one row per distinct kind number, kind name and model type found in
    // CN_INVOICEWRITE, so a kind with no write rows is not listed. There is no order by, so the
    // row order is the database's.
    db::Query q(conn_, QStringLiteral("select t1.DH_INVOICENO, t1.DH_INVOICENAME, t.MODEL_TYPE from CN_INVOICEWRITE t, "
                                      "CN_HISTORYINVOICENAME t1 where t.CBI_INVOICECODE=t1.DH_INVOICENO "
                                      "group by t1.DH_INVOICENO, t1.DH_INVOICENAME, t.MODEL_TYPE"));
    return kindModelColumns().readAll(q);
}

std::vector<TemplateUseRow> DefaultSettingsStore::templates(const QString &kind) {
    // Only templates linked to the kind in CN_INVOICECODETOCELL are returned, each with that
    // link's use flag, ordered by template id.
    db::Query q(conn_, QStringLiteral("select t.*, t1.CNI_USEFLAG from ZN_PRINTTEMPLATE t, CN_INVOICECODETOCELL t1 "
                                      "where t.ZPT_ID=t1.ZPT_ID and t1.ZBI_INVOICECODE=:ZBI_INVOICECODE order by t.ZPT_ID"));
    q.bind(QStringLiteral("ZBI_INVOICECODE"), kind);
    return templateColumns().readAll(q);
}

std::vector<ItemPairRow> DefaultSettingsStore::itemPairs(const QString &kind, const QString &modelType) {
    // A pair whose trade or item code has no row in ZN_TRADETYPE or ZN_ITEMTYPE is dropped by the
    // join, so it is neither shown nor saved.
    db::Query q(conn_, QStringLiteral("select t.TT_CODE, t1.TT_NAME, t.IT_CODE, t2.IT_NAME, t.IFdefault "
                                      "from CN_INVOICEWRITE t, ZN_TRADETYPE t1, ZN_ITEMTYPE t2 where t.TT_CODE=t1.TT_CODE "
                                      "and t.IT_CODE=t2.IT_CODE and t.CBI_INVOICECODE=:CBI_INVOICECODE "
                                      "and t.MODEL_TYPE=:MODEL_TYPE order by t.rowid"));
    q.bind(QStringLiteral("CBI_INVOICECODE"), kind).bind(QStringLiteral("MODEL_TYPE"), modelType);
    return pairColumns().readAll(q);
}

void DefaultSettingsStore::setTemplateUse(const QString &kind, const QString &templateId, const QString &flag) {
    // Sets the flag of one kind-template link; when no link matches, the update changes no row.
    db::Query q(conn_, QStringLiteral("update CN_INVOICECODETOCELL set CNI_USEFLAG=:CNI_USEFLAG "
                                      "where ZBI_INVOICECODE=:ZBI_INVOICECODE and ZPT_ID=:ZPT_ID"));
    q.bind(QStringLiteral("CNI_USEFLAG"), flag)
        .bind(QStringLiteral("ZBI_INVOICECODE"), kind)
        .bind(QStringLiteral("ZPT_ID"), templateId)
        .exec();
}

void DefaultSettingsStore::setItemDefault(const QString &kind, const QString &modelType, const QString &flag,
                                          const QString &itemCode, const QString &tradeCode) {
    // The item code comes before the trade code in the parameters, and callers pass them in that
    // order.
    db::Query q(conn_, QStringLiteral("update CN_INVOICEWRITE set IFdefault=:IFdefault where CBI_INVOICECODE=:CBI_INVOICECODE "
                                      "and MODEL_TYPE=:MODEL_TYPE and TT_CODE=:TT_CODE and IT_CODE=:IT_CODE"));
    q.bind(QStringLiteral("IFdefault"), flag)
        .bind(QStringLiteral("CBI_INVOICECODE"), kind)
        .bind(QStringLiteral("MODEL_TYPE"), modelType)
        .bind(QStringLiteral("TT_CODE"), tradeCode)
        .bind(QStringLiteral("IT_CODE"), itemCode)
        .exec();
}

// ---------------------------------------------------------------- TDefaultSettingForm

TDefaultSettingForm::TDefaultSettingForm(QWidget *owner, const QString &caption, const QStringList &upperHeadings,
                                         const QStringList &lowerHeadings)
    : ui::FormDialog(owner) {
    setWindowTitle(caption);
    tsGrid_InvoiceInfo = grid(this, upperHeadings);
    tsGrid_CellInfo = grid(this, lowerHeadings);
    edt_InvoiceNo = readOnlyEdit(this);
    btn_Save = new QPushButton(QStringLiteral("保存"), this);
    btn_Exit = new QPushButton(QStringLiteral("退出"), this);
    connect(btn_Save, &QPushButton::clicked, this, [this] { btn_SaveClick(); });
    connect(btn_Exit, &QPushButton::clicked, this, [this] { btn_ExitClick(); });
    ui::offerSave(this, btn_Save, [this] { btn_SaveClick(); });
    // currentCellChanged reports the new cell first; the lambda hands the rows over in old, new
    // order, and the handler ignores moves within one row.
    connect(tsGrid_InvoiceInfo, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int oldRow, int) { tsGrid_InvoiceInfoRowChanged(oldRow, row); });
    // The ticks changed for the kind shown are saved or dropped before another kind shows.
    ui::picksWhatShows(tsGrid_InvoiceInfo);
    resize(760, 560);
}

// Called by each subclass constructor once its own edits exist. From top to bottom it places the
// upper grid, the labelled edits, the lower grid and the button row; both grids take stretch 1, so
// they share spare height.
void TDefaultSettingForm::arrange(const std::vector<std::pair<QString, QLineEdit *>> &edits) {
    auto *form = new QFormLayout;
    for (const auto &[label, edit] : edits) form->addRow(label, edit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btn_Save);
    buttons->addWidget(btn_Exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(tsGrid_InvoiceInfo, 1);
    layout->addLayout(form);
    layout->addWidget(tsGrid_CellInfo, 1);
    layout->addLayout(buttons);
}

// Each store in this form is built on this connection, and SaveSetValue opens its transaction on
// it, so the per-row updates of saveRow run inside that transaction.
db::Connection &TDefaultSettingForm::conn() { return common::DM_DB->AC_Sys_Invoice(); }

// Reads the tick in the last column as the stored flag text: "1" when checked, "0" when unchecked
// or when the row has no item there.
QString TDefaultSettingForm::tickOf(int row) const {
    const QTableWidgetItem *item = tsGrid_CellInfo->item(row, tsGrid_CellInfo->columnCount() - 1);
    return item && item->checkState() == Qt::Checked ? QStringLiteral("1") : QStringLiteral("0");
}

// Does nothing for a row without a tick item; its caller blocks the grid's signals first so
// itemChanged does not fire.
void TDefaultSettingForm::setTick(int row, bool on) {
    if (QTableWidgetItem *item = tsGrid_CellInfo->item(row, tsGrid_CellInfo->columnCount() - 1))
        item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// col is 1-based: lowerText(r, 3) reads column 2. A missing item gives an empty string.
QString TDefaultSettingForm::lowerText(int row, int col) const {
    const QTableWidgetItem *item = tsGrid_CellInfo->item(row, col - 1);
    return item ? item->text() : QString();
}

// Also 1-based: upperText(r, 1) is the kind number in column 0.
QString TDefaultSettingForm::upperText(int row, int col) const {
    const QTableWidgetItem *item = tsGrid_InvoiceInfo->item(row, col - 1);
    return item ? item->text() : QString();
}

void TDefaultSettingForm::addLowerRow(const QStringList &texts, bool ticked) {
    // Signals stay blocked while the row is built, so setting the tick does not reach
    // TFrm_SetUsedWrite's itemChanged handler and clear the other rows' ticks.
    const QSignalBlocker block(tsGrid_CellInfo);
    const int row = tsGrid_CellInfo->rowCount();
    tsGrid_CellInfo->insertRow(row);
    // texts fill the leading columns; with five headings and four texts, columns 0 to 3 hold text
    // and column 4 the tick.
    for (int c = 0; c < texts.size(); ++c) tsGrid_CellInfo->setItem(row, c, new QTableWidgetItem(texts[c]));
    auto *tick = new QTableWidgetItem;
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    tick->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
    tsGrid_CellInfo->setItem(row, tsGrid_CellInfo->columnCount() - 1, tick);
}

// Replaces the upper rows and shows the first one's details; an empty list leaves the lower grid
// as it was.
void TDefaultSettingForm::fillUpper(const std::vector<QStringList> &rows) {
    {
        // Blocked so that resizing and selecting row 0 do not call tsGrid_InvoiceInfoRowChanged;
        // loadRow(0) is called once, after the blocker ends.
        const QSignalBlocker block(tsGrid_InvoiceInfo);
        tsGrid_InvoiceInfo->setRowCount(int(rows.size()));
        for (int r = 0; r < int(rows.size()); ++r)
            for (int c = 0; c < rows[size_t(r)].size(); ++c)
                tsGrid_InvoiceInfo->setItem(r, c, new QTableWidgetItem(rows[size_t(r)][c]));
        if (!rows.empty()) tsGrid_InvoiceInfo->setCurrentCell(0, 0);
    }
    if (!rows.empty()) loadRow(0);
}

void TDefaultSettingForm::tsGrid_InvoiceInfoRowChanged(int oldRow, int newRow) {
    // The ticks of the kind picked are as stored: those changed for the kind left were saved or
    // dropped when the operator picked another kind.
    if (newRow >= 0 && newRow != oldRow) {
        // After loading, the shown ticks equal the stored flags, so the form has nothing unsaved.
        loadRow(newRow);
        ui::unsavedInputOf(this).saved();
    }
}

void TDefaultSettingForm::SaveSetValue() {
    // Each row is written by its own statement, all of them together: a row that fails leaves every
    // flag of the kind as it was, and the operator reads why.
    try {
        db::Transaction t(conn());
        // Every row is written, unticked ones as "0", so after a save each shown row's flag
        // matches its tick.
        for (int r = 0; r < tsGrid_CellInfo->rowCount(); ++r) saveRow(r);
        t.commit();
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(kDbFault, e));
        return;
    }
    // Marked saved only after the commit; on failure the early return keeps the changes pending.
    ui::unsavedInputOf(this).saved();
    ui::dialogs().showMessage(QStringLiteral("保存成功！"));
}

void TDefaultSettingForm::btn_SaveClick() { SaveSetValue(); }

void TDefaultSettingForm::btn_ExitClick() { close(); }

// ---------------------------------------------------------------- TFrm_SetUsedCell

TFrm_SetUsedCell::TFrm_SetUsedCell(QWidget *owner)
    : TDefaultSettingForm(owner, QStringLiteral("发票默认打印模板设定"), {QStringLiteral("发票编号"), QStringLiteral("发票名称")},
                          {QStringLiteral("模板编号"), QStringLiteral("模板名称"), QStringLiteral("是否外币"),
                           QStringLiteral("模板种类"), QStringLiteral("默认打印模板")}) {
    setObjectName(QStringLiteral("Frm_SetUsedCell"));
    edt_InvoiceName = readOnlyEdit(this);
    arrange({{QStringLiteral("发票编号："), edt_InvoiceNo}, {QStringLiteral("发票名称："), edt_InvoiceName}});
}

QString TFrm_SetUsedCell::GetIfWbByCode(int code) { return TFrm_Wizard_SelectInvoiceCell::GetIfWbByCode(code); }

QString TFrm_SetUsedCell::GetMblxBycode(int code) { return TFrm_Wizard_SelectInvoiceCell::GetMblxBycode(code); }

// Not called by the constructor. On a failed read the upper grid is emptied and the lower grid
// keeps its rows.
void TFrm_SetUsedCell::InitCell() {
    std::vector<QStringList> rows;
    try {
        for (const KindRow &k : DefaultSettingsStore(conn()).kinds()) rows.push_back({k.DH_INVOICENO, k.DH_INVOICENAME});
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(kDbFault, e));
    }
    fillUpper(rows);
}

// Upper column 1 is the kind number and column 2 its name.
void TFrm_SetUsedCell::loadRow(int upperRow) { LoadCellInfo(upperText(upperRow, 1), upperText(upperRow, 2)); }

void TFrm_SetUsedCell::LoadCellInfo(const QString &kind, const QString &kindName) {
    edt_InvoiceNo->setText(kind);
    edt_InvoiceName->setText(kindName);
    // Cleared before the read, so a read that fails leaves the lower grid without rows.
    tsGrid_CellInfo->setRowCount(0);
    try {
        // A flag counts as ticked only when it is "1" after trimming; any other value, empty
        // included, shows unticked and is saved back as "0".
        for (const TemplateUseRow &t : DefaultSettingsStore(conn()).templates(kind))
            addLowerRow({t.ZPT_ID, t.ZPT_NAME, GetIfWbByCode(int(t.ZPT_IFWB)), GetMblxBycode(int(t.ZPT_IFHD))},
                        t.CNI_USEFLAG.trimmed() == QLatin1String("1"));
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(kDbFault, e));
    }
}

void TFrm_SetUsedCell::saveRow(int lowerRow) {
    // The kind comes from the read-only edit filled by LoadCellInfo, and the template id from
    // column 0.
    SaveSetValue_toDB(edt_InvoiceNo->text(), lowerText(lowerRow, 1), tickOf(lowerRow));
}

void TFrm_SetUsedCell::SaveSetValue_toDB(const QString &kind, const QString &templateId, const QString &flag) {
    DefaultSettingsStore(conn()).setTemplateUse(kind, templateId, flag);
}

// ---------------------------------------------------------------- TFrm_SetUsedWrite

TFrm_SetUsedWrite::TFrm_SetUsedWrite(QWidget *owner)
    : TDefaultSettingForm(owner, QStringLiteral("发票默认行业分类品目设定"),
                          {QStringLiteral("发票编号"), QStringLiteral("发票名称"), QStringLiteral("模板种类代码"),
                           QStringLiteral("模板种类")},
                          {QStringLiteral("行业分类代码"), QStringLiteral("行业分类"), QStringLiteral("品目代码"),
                           QStringLiteral("品目"), QStringLiteral("默认显示")}) {
    setObjectName(QStringLiteral("Frm_SetUsedWrite"));
    // Column 2 (the model type code) is hidden but still read by loadRow through upperText(row,
    // 3).
    tsGrid_InvoiceInfo->setColumnHidden(2, true);
    // The trade code (column 0) and item code (column 2) are hidden; saveRow reads them to pick
    // the row to update.
    tsGrid_CellInfo->setColumnHidden(0, true);
    tsGrid_CellInfo->setColumnHidden(2, true);
    edt_ModeTypeName = readOnlyEdit(this);
    // Hidden holder of the model type code that saveRow writes with; only its name is shown.
    edt_ModeTypeId = readOnlyEdit(this);
    edt_ModeTypeId->hide();
    arrange({{QStringLiteral("发票编号："), edt_InvoiceNo}, {QStringLiteral("模板种类:"), edt_ModeTypeName}});
    // Only user ticks arrive here, since addLowerRow and SetSelectStatus block signals. Making the
    // ticked row current lets tsGrid_CellInfoClick find it: ticking row B while row A is ticked
    // unticks A.
    connect(tsGrid_CellInfo, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (item->column() == tsGrid_CellInfo->columnCount() - 1) {
            tsGrid_CellInfo->setCurrentCell(item->row(), item->column());
            tsGrid_CellInfoClick();
        }
    });
}

QString TFrm_SetUsedWrite::GetMblxBycode(int code) { return TFrm_Wizard_SelectInvoiceCell::GetMblxBycode(code); }

// Model type codes are turned into their display name via toInt; a code that is not a number
// becomes 0.
void TFrm_SetUsedWrite::InitCell() {
    std::vector<QStringList> rows;
    try {
        for (const KindRow &k : DefaultSettingsStore(conn()).kindModelTypes())
            rows.push_back({k.DH_INVOICENO, k.DH_INVOICENAME, k.MODEL_TYPE, GetMblxBycode(k.MODEL_TYPE.toInt())});
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(kDbFault, e));
    }
    fillUpper(rows);
}

void TFrm_SetUsedWrite::loadRow(int upperRow) {
    // Upper columns 1, 3 and 4 hold the kind number, the hidden model type code and its name.
    LoadCellInfo(upperText(upperRow, 1), upperText(upperRow, 3), upperText(upperRow, 4));
}

void TFrm_SetUsedWrite::LoadCellInfo(const QString &kind, const QString &modelType, const QString &modelTypeName) {
    edt_InvoiceNo->setText(kind);
    edt_ModeTypeId->setText(modelType);
    edt_ModeTypeName->setText(modelTypeName);
    tsGrid_CellInfo->setRowCount(0);
    try {
        for (const ItemPairRow &p : DefaultSettingsStore(conn()).itemPairs(kind, modelType))
            addLowerRow({p.TT_CODE, p.TT_NAME, p.IT_CODE, p.IT_NAME}, p.IFdefault.trimmed() == QLatin1String("1"));
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(kDbFault, e));
    }
}

void TFrm_SetUsedWrite::tsGrid_CellInfoClick() {
    const int row = tsGrid_CellInfo->currentRow();
    // Acts only when the current row is now ticked. Unticking a row leaves the others as they are,
    // so it is possible for no row to be the default.
    if (row >= 0 && tickOf(row) == QLatin1String("1")) SetSelectStatus(row);
}

void TFrm_SetUsedWrite::SetSelectStatus(int row) {
    // Blocked so that clearing ticks does not re-enter the itemChanged handler.
    const QSignalBlocker block(tsGrid_CellInfo);
    for (int r = 0; r < tsGrid_CellInfo->rowCount(); ++r)
        if (r != row) setTick(r, false);
}

void TFrm_SetUsedWrite::saveRow(int lowerRow) {
    // Item code from column 2 and trade code from column 0, in setItemDefault's order.
    SaveSetValue_toDB(edt_InvoiceNo->text(), edt_ModeTypeId->text(), tickOf(lowerRow), lowerText(lowerRow, 3),
                      lowerText(lowerRow, 1));
}

void TFrm_SetUsedWrite::SaveSetValue_toDB(const QString &kind, const QString &modelType, const QString &flag,
                                          const QString &itemCode, const QString &tradeCode) {
    DefaultSettingsStore(conn()).setItemDefault(kind, modelType, flag, itemCode, tradeCode);
}

}  // namespace qx::invoice
