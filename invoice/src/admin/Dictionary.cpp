// "发票开具业务字典管理": the values of the dictionary types.
#include "qx/invoice/Dictionary.h"

#include "qx/Gbk.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/RowMap.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::invoice {

namespace {
// Builds the column-to-member map once, on first call, and reuses it; oneType reads every
// ZN_DICT_TYPE row through it, so a column left out here stays at its default in the result.
const db::RowMap<ZN_DICT_TYPE> &typeColumns() {
    using R = ZN_DICT_TYPE;
    static const db::RowMap<R> map{{"DICTTYPEID", &R::DICTTYPEID},
                                   {"DICTNAMELENGTH", &R::DICTNAMELENGTH},
                                   {"DICTTYPENAME", &R::DICTTYPENAME},
                                   {"ZN_IFCHILDNODE", &R::ZN_IFCHILDNODE},
                                   {"DICTUPTYPEID", &R::DICTUPTYPEID}};
    return map;
}

// Reads all rows the query returns and keeps only the first one. No row gives nullopt, so callers
// treat an unknown name or id as "nothing to show". When several types share a name, the first row
// returned wins.
std::optional<ZN_DICT_TYPE> oneType(db::Query &q) {
    const auto rows = typeColumns().readAll(q);
    if (rows.empty()) return std::nullopt;
    return rows.front();
}

// Opens the query itself and turns each row into a DictValue. The name column differs between
// ZN_DICT_ENTITY (DICTNAME) and ZN_DICT_DETIAL (DICTDTTAILNAME). The default flag is true only
// when IFdefault trims to exactly "1", so "0", an empty value or any other text reads as false.
std::vector<DictValue> readValues(db::Query &q, const QString &nameColumn) {
    std::vector<DictValue> out;
    for (q.open(); !q.eof(); q.next())
        out.push_back({q.text(nameColumn), q.integer(QStringLiteral("SORTNO")),
                       q.text(QStringLiteral("IFdefault")).trimmed() == QLatin1String("1")});
    return out;
}

// Whether two texts of the list are the same once trimmed; `repeated` is the first such text
// (an empty one included).
bool firstRepeated(const QStringList &list, QString &repeated) {
    // Texts are compared after trimming. For example, {" a", "b", "a"} stores "a" and "b", then
    // finds the trimmed third text "a" already seen and returns "a".
    QSet<QString> seen;
    for (const QString &s : list) {
        const QString t = s.trimmed();
        if (seen.contains(t)) {
            repeated = t;
            return true;
        }
        seen.insert(t);
    }
    return false;
}

// Stores a bool as the "1"/"0" text that readValues reads back as the default flag.
QString flag(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// Text of the single root tree node. It has no parent item, so picking it loads no values.
// kPayerId and kPayeeId are compared with the picked node in saveValues to apply the one-row and
// 15-byte rules.
const QString kRoot = QStringLiteral("字典类型");
const QString kPayerId = QStringLiteral("付款方纳税人识别号");
const QString kPayeeId = QStringLiteral("收款方纳税人识别号");
}  // namespace

// ---------------------------------------------------------------- DictionaryStore

QStringList DictionaryStore::flatTypeNames() {
    // Flat types are those with ZN_IFCHILDNODE=1, listed in rowid order. InitTreeView hangs them
    // directly under the root.
    db::Query q(conn_, QStringLiteral("select t.DICTTYPENAME from ZN_DICT_TYPE t where t.ZN_IFCHILDNODE=1 order by t.rowid"));
    QStringList out;
    for (q.open(); !q.eof(); q.next()) out << q.text(0);
    return out;
}

std::vector<std::pair<QString, QString>> DictionaryStore::childTypes() {
    // Child types (ZN_IFCHILDNODE=2) are joined to their parent through DICTUPTYPEID. A child
    // whose parent id matches no type drops out of the join. The result is a list of (child name,
    // parent name) pairs.
    db::Query q(conn_, QStringLiteral("select t.DICTTYPENAME, s.DICTTYPENAME as ParentName from ZN_DICT_TYPE t, ZN_DICT_TYPE s "
                                      "where t.DICTUPTYPEID=s.DICTTYPEID and t.ZN_IFCHILDNODE=2 order by t.rowid"));
    std::vector<std::pair<QString, QString>> out;
    for (q.open(); !q.eof(); q.next()) out.emplace_back(q.text(0), q.text(QStringLiteral("ParentName")));
    return out;
}

std::optional<ZN_DICT_TYPE> DictionaryStore::typeByName(const QString &name) {
    db::Query q(conn_, QStringLiteral("select t.* from ZN_DICT_TYPE t where t.DICTTYPENAME=:NAME"));
    q.bind(QStringLiteral("NAME"), name);
    return oneType(q);
}

std::optional<ZN_DICT_TYPE> DictionaryStore::typeById(const QString &id) {
    db::Query q(conn_, QStringLiteral("select t.* from ZN_DICT_TYPE t where t.DICTTYPEID=:ID"));
    q.bind(QStringLiteral("ID"), id);
    return oneType(q);
}

std::vector<DictValue> DictionaryStore::values(const QString &typeId) {
    // The flat values of one type, in SORTNO order, which is the order the grid shows them.
    db::Query q(conn_, QStringLiteral("select t.* from ZN_DICT_ENTITY t where t.DICTTYPEID=:ID order by t.SORTNO"));
    q.bind(QStringLiteral("ID"), typeId);
    return readValues(q, QStringLiteral("DICTNAME"));
}

std::vector<DictValue> DictionaryStore::childValues(const QString &childTypeId, const QString &parentValue) {
    // In ZN_DICT_DETIAL, DICTTYPENAME holds the parent value the rows hang under, not a type name.
    // This reads the child type's values for that one parent value.
    db::Query q(conn_, QStringLiteral("select t.DICTDTTAILNAME, t.SORTNO, t.IFdefault from ZN_DICT_DETIAL t "
                                      "where t.DICTDETAILTYPEID=:CHILD and t.DICTTYPENAME=:PARENT order by t.SORTNO"));
    q.bind(QStringLiteral("CHILD"), childTypeId).bind(QStringLiteral("PARENT"), parentValue);
    return readValues(q, QStringLiteral("DICTDTTAILNAME"));
}

// True when at least one child row exists for this parent type and value; limit 1 stops after the
// first match. Errors are raised, not turned into false.
bool DictionaryStore::hasChildValue(const QString &parentTypeId, const QString &value) {
    db::Query q(conn_, QStringLiteral("select t.DICTDETAILTYPEID from ZN_DICT_DETIAL t where t.DICTTYPEID=:TYPE and "
                                      "t.DICTTYPENAME=:VALUE limit 1"));
    q.bind(QStringLiteral("TYPE"), parentTypeId).bind(QStringLiteral("VALUE"), value).open();
    return !q.eof();
}

// Removes the child rows of every child type under this parent type and value. It has no
// transaction of its own; btn_DelClick wraps several calls in one.
void DictionaryStore::deleteChildValues(const QString &parentTypeId, const QString &value) {
    db::Query q(conn_, QStringLiteral("delete from ZN_DICT_DETIAL where DICTTYPEID=:TYPE and DICTTYPENAME=:VALUE"));
    q.bind(QStringLiteral("TYPE"), parentTypeId).bind(QStringLiteral("VALUE"), value).exec();
}

// Replaces the whole value list of the type: it deletes every stored value, then inserts the rows
// in order. An empty list leaves the type with no values.
void DictionaryStore::saveFlat(const QString &typeId, const std::vector<DictValue> &rows) {
    db::Transaction t(conn_);
    db::Query del(conn_, QStringLiteral("delete from ZN_DICT_ENTITY where DICTTYPEID=:ID"));
    del.bind(QStringLiteral("ID"), typeId).exec();
    for (const DictValue &v : rows) {
        db::Query ins(conn_, QStringLiteral("insert into ZN_DICT_ENTITY (DICTTYPEID, DICTNAME, SORTNO, IFdefault) "
                                            "values (:ID, :NAME, :SORTNO, :DEF)"));
        ins.bind(QStringLiteral("ID"), typeId)
            .bind(QStringLiteral("NAME"), v.name)
            .bind(QStringLiteral("SORTNO"), v.sortNo)
            .bind(QStringLiteral("DEF"), flag(v.isDefault))
            .exec();
    }
    // Commit is reached only after every insert ran. An error thrown earlier skips it, and
    // saveValues reports the failure.
    t.commit();
}

// Same delete-then-insert as saveFlat, but keyed by child type and parent value. Each inserted row
// also records the parent type id that hasChildValue and deleteChildValues look up by.
void DictionaryStore::saveChild(const QString &parentTypeId, const QString &parentValue, const QString &childTypeId,
                                const std::vector<DictValue> &rows) {
    db::Transaction t(conn_);
    db::Query del(conn_, QStringLiteral("delete from ZN_DICT_DETIAL where DICTDETAILTYPEID=:CHILD and DICTTYPENAME=:PARENT"));
    del.bind(QStringLiteral("CHILD"), childTypeId).bind(QStringLiteral("PARENT"), parentValue).exec();
    for (const DictValue &v : rows) {
        db::Query ins(conn_, QStringLiteral("insert into ZN_DICT_DETIAL (DICTTYPEID, DICTTYPENAME, DICTDTTAILNAME, "
                                            "DICTDETAILTYPEID, SORTNO, IFdefault) values (:TYPE, :PARENT, :NAME, :CHILD, "
                                            ":SORTNO, :DEF)"));
        ins.bind(QStringLiteral("TYPE"), parentTypeId)
            .bind(QStringLiteral("PARENT"), parentValue)
            .bind(QStringLiteral("NAME"), v.name)
            .bind(QStringLiteral("CHILD"), childTypeId)
            .bind(QStringLiteral("SORTNO"), v.sortNo)
            .bind(QStringLiteral("DEF"), flag(v.isDefault))
            .exec();
    }
    t.commit();
}

// ---------------------------------------------------------------- Tfm_DICTIONARY

Tfm_DICTIONARY::Tfm_DICTIONARY(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : ui::FormDialog(owner), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    setObjectName(QStringLiteral("fm_DICTIONARY"));
    setWindowTitle(QStringLiteral("发票开具业务字典管理"));
    tv_DICNAME = new QTreeWidget(this);
    tv_DICNAME->setHeaderHidden(true);
    tv_DICNAME->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every change of the current tree item reloads the grid through tv_DICNAMEChange.
    connect(tv_DICNAME, &QTreeWidget::currentItemChanged, this, [this] { tv_DICNAMEChange(); });
    // The values typed for the type shown are saved or dropped before another type shows.
    ui::picksWhatShows(tv_DICNAME);
    lbl_DICNAME_CAPT = new QLabel(this);
    lbl_DICTTYPENAME = new QLabel(this);
    lbl_Cap = new QLabel(this);
    grp_BB = new QGroupBox(this);
    // Four columns. The cell helpers below take 1-based numbers: 1 is the tick box, 2 the name, 3
    // the sort number, 4 the default tick.
    tgBB = new QTableWidget(0, 4, grp_BB);
    tgBB->setHorizontalHeaderLabels(
        {QStringLiteral("选择"), QStringLiteral("字典项名称"), QStringLiteral("界面排序"), QStringLiteral("默认值录入项")});
    tgBB->verticalHeader()->hide();
    tgBB->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    auto *grpLayout = new QVBoxLayout(grp_BB);
    grpLayout->addWidget(tgBB);
    btn_Add = new QPushButton(QStringLiteral("新增字典明细"), this);
    btn_Del = new QPushButton(QStringLiteral("删除字典明细"), this);
    btn_Modify = new QPushButton(QStringLiteral("修改"), this);
    btn_Save = new QPushButton(QStringLiteral("保存"), this);
    btn_Ret = new QPushButton(QStringLiteral("返回"), this);
    btn_close = new QPushButton(QStringLiteral("退出"), this);
    connect(btn_Add, &QPushButton::clicked, this, [this] { btn_AddClick(); });
    connect(btn_Del, &QPushButton::clicked, this, [this] { btn_DelClick(); });
    connect(btn_Modify, &QPushButton::clicked, this, [this] { btn_ModifyClick(); });
    connect(btn_Save, &QPushButton::clicked, this, [this] { btn_SaveClick(); });
    connect(btn_Ret, &QPushButton::clicked, this, [this] { btn_RetClick(); });
    connect(btn_close, &QPushButton::clicked, this, [this] { btn_closeClick(); });
    // "保存" saves the values of the type being edited (shown while one is). Offered by the closing
    // question, whose 是 already says to save: the save does not ask again.
    ui::offerSave(this, btn_Save, [this] { saveValues(false); });

    auto *titles = new QHBoxLayout;
    titles->addWidget(lbl_DICNAME_CAPT);
    titles->addWidget(lbl_DICTTYPENAME);
    titles->addWidget(lbl_Cap);
    titles->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {btn_Add, btn_Del, btn_Modify, btn_Save, btn_Ret, btn_close}) buttons->addWidget(b);
    auto *right = new QVBoxLayout;
    right->addLayout(titles);
    right->addWidget(grp_BB, 1);
    right->addLayout(buttons);
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(tv_DICNAME, 1);
    layout->addLayout(right, 3);
    resize(860, 520);
    // Only resets CurrentType. The tree is not filled until SetFormInit runs.
    FormCreate();
}

db::Connection &Tfm_DICTIONARY::conn() {
    // Uses the connection of the invoice transaction when one was passed in, otherwise the system
    // invoice connection of DM_DB.
    return InvoiceTrans ? InvoiceTrans->Connection() : common::DM_DB->AC_Sys_Invoice();
}

// CurrentType stays empty until a type node is picked; its DICTTYPEID and ZN_IFCHILDNODE steer the
// deletes and saves.
void Tfm_DICTIONARY::FormCreate() { CurrentType = ZN_DICT_TYPE(); }

// Rebuilds the tree and empties the grid. Mode 3 hides the grid group and all editing buttons
// until a type is picked.
void Tfm_DICTIONARY::SetFormInit() {
    InitTreeView();
    tgBB->setRowCount(0);
    SetEditType(3);
}

void Tfm_DICTIONARY::InitTreeView() {
    // Without the blocker, clear() and the refill would fire currentItemChanged and load grids for
    // half-built nodes.
    const QSignalBlocker block(tv_DICNAME);
    tv_DICNAME->clear();
    try {
        DictionaryStore store(conn());
        const QStringList flat = store.flatTypeNames();
        // With no flat types no root is made and the tree stays empty; the return inside try also
        // skips expandAll.
        if (flat.isEmpty()) return;
        auto *root = new QTreeWidgetItem(tv_DICNAME, {kRoot});
        for (const QString &name : flat) new QTreeWidgetItem(root, {name});
        // Each child type goes under the node Allovertreeview finds for its parent name. A child
        // whose parent node is not found is not shown.
        for (const auto &[child, parent] : store.childTypes())
            if (QTreeWidgetItem *node = Allovertreeview(root, parent)) new QTreeWidgetItem(node, {child});
    } catch (const db::Error &e) {
        // The tree stays as far as it was filled, and the operator knows it is not whole.
        ui::dialogs().warn(common::databaseErrorText(e));
    }
    tv_DICNAME->expandAll();
}

QTreeWidgetItem *Tfm_DICTIONARY::Allovertreeview(QTreeWidgetItem *node, const QString &name) {
    if (!node) return nullptr;
    // Matching is by containment in the trimmed text, searching depth-first with the node itself
    // before its children. A parent name "A" therefore attaches to a node "AB" if that node is
    // reached first.
    if (node->text(0).trimmed().contains(name)) return node;
    for (int i = 0; i < node->childCount(); ++i)
        if (QTreeWidgetItem *found = Allovertreeview(node->child(i), name)) return found;
    return nullptr;
}

bool Tfm_DICTIONARY::chooseNode(const QString &text) {
    // Exact, recursive match, and the first hit becomes current. That fires currentItemChanged,
    // which loads its values. Returns false when no node has the text.
    const auto found = tv_DICNAME->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    if (found.isEmpty()) return false;
    tv_DICNAME->setCurrentItem(found.front());
    return true;
}

void Tfm_DICTIONARY::tv_DICNAMEChange() {
    // Clears the grid and hides editing before loading, so the root node or a name with no stored
    // type leaves an empty, hidden grid.
    tgBB->setRowCount(0);
    SetEditEnable(false);
    SetEditType(3);
    QTreeWidgetItem *node = tv_DICNAME->currentItem();
    if (node && node->parent()) InitCell(node->text(0).trimmed());
    // The values of the type picked, as stored.
    ui::unsavedInputOf(this).saved();
}

// Appends at the end: an unticked choice box, the name, the sort number as text, and the default
// tick.
void Tfm_DICTIONARY::addRow(const DictValue &v) {
    const int r = tgBB->rowCount();
    tgBB->insertRow(r);
    setTicked(r, 1, false);
    setCellText(r, 2, v.name);
    setCellText(r, 3, QString::number(v.sortNo));
    setTicked(r, 4, v.isDefault);
}

void Tfm_DICTIONARY::fillGrid(const std::vector<DictValue> &values) {
    tgBB->setRowCount(0);
    for (const DictValue &v : values) addRow(v);
}

// A flat type (1) shows its own values for editing in mode 1. A child type (2) shows its parent
// type's values in mode 2, where one is ticked and 修改 opens the child values stored under it. Any
// other level leaves the grid empty.
void Tfm_DICTIONARY::InitCell(const QString &typeName) {
    tgBB->setRowCount(0);
    try {
        DictionaryStore store(conn());
        const auto type = store.typeByName(typeName.trimmed());
        if (!type) return;
        CurrentType = *type;
        if (type->ZN_IFCHILDNODE == 1) {
            lbl_DICNAME_CAPT->setText(QStringLiteral("字典名称:"));
            lbl_DICTTYPENAME->setText(type->DICTTYPENAME);
            grp_BB->setTitle(type->DICTTYPENAME + QStringLiteral("字典信息"));
            tgBB->horizontalHeaderItem(1)->setText(type->DICTTYPENAME);
            SetDICT_ENTITY(type->DICTTYPEID);
            SetEditEnable(true);
            SetEditType(1);
            // A flat type's own list has no upper level to return to.
            btn_Ret->setEnabled(false);
            // The payer and payee names keep their stored defaults unchanged.
            const bool noDefault = type->DICTTYPEID == QLatin1String("002") || type->DICTTYPEID == QLatin1String("004");
            // Must follow SetEditType(1), which shows the default column again; here it is hidden
            // for types 002 and 004.
            tgBB->setColumnHidden(3, noDefault);
        } else if (type->ZN_IFCHILDNODE == 2) {
            const auto parent = store.typeById(type->DICTUPTYPEID);
            if (!parent) return;
            lbl_Cap->setText(parent->DICTTYPENAME + QStringLiteral("-") + type->DICTTYPENAME);
            grp_BB->setTitle(parent->DICTTYPENAME + QStringLiteral("字典信息"));
            tgBB->horizontalHeaderItem(1)->setText(parent->DICTTYPENAME);
            // Kept for 修改 and for saveChild, which store child values under this parent type.
            ParentName = parent->DICTTYPENAME;
            ParentId = parent->DICTTYPEID;
            SetDICT_ENTITY(parent->DICTTYPEID);
            SetEditEnable(true);
            SetEditType(2);
        }
    } catch (const db::Error &e) {
        // The grid stays as far as it was filled, and the operator knows it is not whole.
        ui::dialogs().warn(common::databaseErrorText(e));
    }
}

// Database errors are not caught here; they reach the caller, and InitCell reports them.
void Tfm_DICTIONARY::SetDICT_ENTITY(const QString &typeId) { fillGrid(DictionaryStore(conn()).values(typeId)); }

void Tfm_DICTIONARY::SetEditEnable(bool enabled) {
    for (QPushButton *b : {btn_Add, btn_Del, btn_Save, btn_Ret}) b->setEnabled(enabled);
    // 修改 needs at least one row. It is called before the grid fills in tv_DICNAMEChange, so it
    // stays disabled there.
    btn_Modify->setEnabled(enabled && tgBB->rowCount() > 0);
}

// Mode 1 edits a value list: add, delete, save and return buttons, the name labels, and the sort
// and default columns. Mode 2 picks a parent value: only 修改 and lbl_Cap show. Any other mode hides
// the grid group. layout_ keeps the mode for saveValues.
void Tfm_DICTIONARY::SetEditType(int type) {
    layout_ = type;
    const bool editing = type == 1, choosing = type == 2;
    for (QPushButton *b : {btn_Add, btn_Del, btn_Save, btn_Ret}) b->setVisible(editing);
    lbl_DICNAME_CAPT->setVisible(editing);
    lbl_DICTTYPENAME->setVisible(editing);
    btn_Modify->setVisible(choosing);
    lbl_Cap->setVisible(choosing);
    tgBB->setColumnHidden(2, !editing);
    tgBB->setColumnHidden(3, !editing);
    grp_BB->setVisible(editing || choosing);
}

// Returns the first repeated trimmed text, or empty when none is found. An empty return can also
// mean two blank texts.
QString Tfm_DICTIONARY::IsHasSameStr(const QStringList &list) {
    QString repeated;
    firstRepeated(list, repeated);
    return repeated;
}

bool Tfm_DICTIONARY::IsHasChildValue(const QString &value) {
    // Child values belong to a value of this very type: another type's value of the same text
    // keeps its own. A database error is raised: no answer is no "none".
    return DictionaryStore(conn()).hasChildValue(CurrentType.DICTTYPEID, value);
}

// Trims the value, then removes every child value stored under it for the current type.
void Tfm_DICTIONARY::DelChildValue(const QString &value) {
    DictionaryStore(conn()).deleteChildValues(CurrentType.DICTTYPEID, value.trimmed());
}

// Renumbers the sort column in grid order; three rows get 1, 2 and 3.
void Tfm_DICTIONARY::RefreshIndex() {
    for (int r = 0; r < tgBB->rowCount(); ++r) setCellText(r, 3, QString::number(r + 1));
}


// col is 1-based, so it maps to item index col-1. A cell with no item counts as unticked.
bool Tfm_DICTIONARY::ticked(int row, int col) const {
    const QTableWidgetItem *item = tgBB->item(row, col - 1);
    return item && item->checkState() == Qt::Checked;
}

// Puts a fresh checkable item in the cell. It has no editable flag, so only the tick can change.
void Tfm_DICTIONARY::setTicked(int row, int col, bool on) {
    auto *item = new QTableWidgetItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    tgBB->setItem(row, col - 1, item);
}

QString Tfm_DICTIONARY::cellText(int row, int col) const {
    const QTableWidgetItem *item = tgBB->item(row, col - 1);
    return item ? item->text() : QString();
}

// A plain QTableWidgetItem keeps Qt's default editable flag, so names and sort numbers can be
// typed over in the grid.
void Tfm_DICTIONARY::setCellText(int row, int col, const QString &text) {
    tgBB->setItem(row, col - 1, new QTableWidgetItem(text));
}

void Tfm_DICTIONARY::btn_ModifyClick() {
    auto &dlg = ui::dialogs();
    // Exactly one ticked row is needed. It is the parent value whose child values are opened.
    if (tgBB->rowCount() == 0) return dlg.warn(QStringLiteral("没有要修改的字典项！"));
    int chosen = -1, count = 0;
    for (int r = 0; r < tgBB->rowCount(); ++r)
        if (ticked(r, 1)) {
            chosen = r;
            ++count;
        }
    if (count == 0) return dlg.warn(QStringLiteral("请选择您要修改的字典项！"));
    if (count > 1) return dlg.warn(QStringLiteral("只能选择一条字典项进行修改！"));
    // The parent value is taken as shown, untrimmed, and becomes the key under which saveChild
    // stores the rows.
    ParentValue = cellText(chosen, 2);
    lbl_DICNAME_CAPT->setText(ParentName + QStringLiteral(":"));
    lbl_DICTTYPENAME->setText(ParentValue);
    grp_BB->setTitle(CurrentType.DICTTYPENAME);
    tgBB->horizontalHeaderItem(1)->setText(CurrentType.DICTTYPENAME);
    try {
        // CurrentType is the child type here, so this lists its values under the chosen parent
        // value. On error the grid is emptied but still switches to mode 1.
        fillGrid(DictionaryStore(conn()).childValues(CurrentType.DICTTYPEID, ParentValue));
    } catch (const db::Error &e) {
        tgBB->setRowCount(0);
        ui::dialogs().warn(common::databaseErrorText(e));
    }
    SetEditEnable(true);
    SetEditType(1);
}

// Back to the type's own values: a value typed for the payer shown goes through the question
// first, as when another type is picked.
void Tfm_DICTIONARY::btn_RetClick() {
    // A false answer from the unsaved-input question keeps the child values on screen. Otherwise
    // InitCell reloads the parent values in mode 2.
    if (!ui::mayReplaceInput(this)) return;
    InitCell(CurrentType.DICTTYPENAME);
}

void Tfm_DICTIONARY::btn_AddClick() {
    // The new row's sort number is one past the current count; with 3 rows it gets 4.
    addRow({QString(), tgBB->rowCount() + 1, false});
    tgBB->setCurrentCell(tgBB->rowCount() - 1, 1);
    // The keys go to the new row's value: what is typed next fills it.
    tgBB->setFocus(Qt::OtherFocusReason);
    // Marks the grid as holding unsaved input, so switching type or closing asks first.
    ui::operatorTyped(tgBB);
}

void Tfm_DICTIONARY::btn_DelClick() {
    auto &dlg = ui::dialogs();
    if (tgBB->rowCount() == 0) return dlg.warn(QStringLiteral("没有要删除的字典项！"));
    std::vector<int> rows;
    for (int r = 0; r < tgBB->rowCount(); ++r)
        if (ticked(r, 1)) rows.push_back(r);
    if (rows.empty()) return dlg.warn(QStringLiteral("请选择您要删除的字典项！"));
    if (!dlg.askYesNo(QStringLiteral("确定删除吗？"))) return;
    // The child values of a flat type's values go at once, after a question for each, all
    // together or none; the values themselves leave the database at the next save.
    if (!editingChildValues()) {
        try {
            QStringList withChildren;
            for (int r : rows) {
                const QString value = cellText(r, 2).trimmed();
                if (!IsHasChildValue(value)) continue;
                // A 否 to any question returns before anything is deleted, and every row stays.
                if (!dlg.askYesNo(QStringLiteral("字典项【%1】包含子字典项数据,这些数据将会丢失,确定删除吗？").arg(value))) return;
                withChildren << value;
            }
            // The questions are all answered before this transaction starts. Each DelChildValue
            // runs on the same conn(), so every child delete commits together or not at all.
            db::Transaction t(conn());
            for (const QString &value : withChildren) DelChildValue(value);
            t.commit();
        } catch (const db::Error &e) {
            // The rows stay, and so do their child values.
            return dlg.warn(db::withCause(QStringLiteral("删除失败!"), e));
        }
    }
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) tgBB->removeRow(*it);
    // The values leave the database at the next save.
    ui::operatorTyped(tgBB);
    dlg.warn(QStringLiteral("删除成功！"));
}

void Tfm_DICTIONARY::btn_SaveClick() { saveValues(true); }

// confirm is false when called from the closing question, which already asked whether to save.
void Tfm_DICTIONARY::saveValues(bool confirm) {
    auto &dlg = ui::dialogs();
    const QTreeWidgetItem *node = tv_DICNAME->currentItem();
    const QString nodeText = node ? node->text(0).trimmed() : QString();
    const int rows = tgBB->rowCount();
    // The payer and payee id nodes allow at most one row in the grid.
    if (rows > 1 && nodeText == kPayerId) return dlg.warn(QStringLiteral("付款方纳税人名称只能有一个纳税人识别号!"));
    if (rows > 1 && nodeText == kPayeeId) return dlg.warn(QStringLiteral("收款方纳税人名称只能有一个纳税人识别号!"));

    std::vector<DictValue> values;
    QStringList names;
    int defaults = 0;
    for (int r = 0; r < rows; ++r) {
        const QString typed = cellText(r, 2), v = typed.trimmed();
        // Stops the save without a further message from this method when the text is refused by
        // IsHasInvalidStr.
        if (common::TInvoiceCommonClass::IsHasInvalidStr(v)) return;
        // The length counts the bytes of the GBK text, as the bureau's files hold it.
        if (gbk::byteLength(v) > CurrentType.DICTNAMELENGTH)
            return dlg.warn(QStringLiteral("字典项名称【%1】超过了字典项名称最大长度【%2】!").arg(v).arg(CurrentType.DICTNAMELENGTH));
        // The 15-byte minimum applies only to the two id nodes and only to non-empty values; a
        // blank id passes this check.
        if (!v.isEmpty() && gbk::byteLength(v) < 15) {
            if (nodeText == kPayerId) return dlg.warn(QStringLiteral("付款方纳税人识别号不能小于15位!"));
            if (nodeText == kPayeeId) return dlg.warn(QStringLiteral("收款方纳税人识别号不能小于15位!"));
        }
        bool isNumber = false;
        // The sort number must parse as an integer once trimmed. " 3 " gives 3, while an empty or
        // "3a" cell stops the save.
        const qint64 sortNo = cellText(r, 3).trimmed().toLongLong(&isNumber);
        if (!isNumber) return dlg.warn(QStringLiteral("字典项【%1】的界面排序【%2】不是整数,无法保存!").arg(v, cellText(r, 3)));
        if (ticked(r, 4)) ++defaults;
        // Names are stored as typed, untrimmed, while the repeat check trims them, so " a" and "a"
        // are refused as the same name.
        names << typed;
        values.push_back({typed, sortNo, ticked(r, 4)});
    }
    QString repeated;
    if (firstRepeated(names, repeated)) return dlg.warn(QStringLiteral("字典项名称【%1】重复,无法保存!").arg(repeated));
    // At most one row may carry the default tick.
    if (defaults > 1) return dlg.warn(QStringLiteral("默认值个数大于1,无法保存!"));
    if (confirm && !dlg.askYesNo(QStringLiteral("确定保存吗？"))) return;
    try {
        DictionaryStore store(conn());
        // A flat type in mode 1 saves its own list. Child values opened by 修改 save under ParentId
        // and ParentValue. Any other state saves nothing.
        if (CurrentType.ZN_IFCHILDNODE == 1 && layout_ == 1)
            store.saveFlat(CurrentType.DICTTYPEID, values);
        else if (editingChildValues())
            store.saveChild(ParentId, ParentValue, CurrentType.DICTTYPEID, values);
        else
            return dlg.warn(QStringLiteral("字典级次不对!"));
    } catch (const db::Error &e) {
        // Nothing of the save stays: the type keeps the values it had.
        return dlg.warn(db::withCause(QStringLiteral("保存失败!"), e));
    }
    // Marks the grid as saved, so a later switch of type or closing does not ask about it again.
    ui::unsavedInputOf(this).saved();
    dlg.warn(QStringLiteral("保存成功!"));
}

// Closes the same way as the window's own close button, so the closing question set up with
// offerSave applies here too.
void Tfm_DICTIONARY::btn_closeClick() { close(); }

}  // namespace qx::invoice
