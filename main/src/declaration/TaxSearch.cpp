// The declaration search: its store, the reopening table and the form.
#include "qx/main/TaxSearch.h"
#include "shell/EditionSeam.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/business/CheckCell.h"
#include "qx/business/WorkbookSave.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/Trans.h"
#include "qx/db/RowMap.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/main/DeclNav.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/NavPanel.h"
#include "qx/main/ShellHooks.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/TickGrid.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include <functional>
#include <tuple>
#include <utility>

namespace qx::main {

namespace {
// Searches a taxpayer's saved declarations by batch and reopens, prints or deletes them.
// TFrm_TaxSearch lists the batches dated within the picked range through TDeclSearchStore::batches
// and fillBatchGrid. Each change of batch row loads that batch's declarations through
// declarations() and fillDeclarationRow, and the grid's hidden columns hold the keys
// currentDeclaration reads back. Edit and print check the record; reopen then takes the form class
// and button sets from reopenProfiles and opens the form through the catalogue. Delete goes
// through deleteDeclarationAsked, shared with the settlement lists: rows go in one transaction,
// then the saved copy.
const QString kCwbb = QStringLiteral("C");
const QString kNoConfiguration = QStringLiteral("数据库没有企业所得税汇缴.cll的配置信息");
}  // namespace

// Finds the code in codes and returns the name at the same index. An absent code, or an index past
// the end of names, gives back the code itself: codes {"a","b"}, names {"A"} and code "b" give
// "b".
QString codeName(const QStringList &codes, const QStringList &names, const QString &code) {
    const int i = codes.indexOf(code);
    return i >= 0 && i < names.size() ? names.at(i) : code;
}

// ---------------------------------------------------------------- store

std::vector<TDeclBatch> TDeclSearchStore::batches(const QString &taxpayerId, const QDate &from, const QDate &to) {
    // Both bounds are inclusive and bound as yyyy-MM-dd text, so ZBTAX_DATE is compared as the
    // store holds it; rows come in store order, since the query sets none.
    db::Query q(c_, QStringLiteral("select DH_BATCHID,SBFS,IFEXP from D_RTPBATCH where ZBTAX_DATE>=:FROM and "
                                   "ZBTAX_DATE<=:TO and RTP_ID=:RTP_ID"));
    q.bind(QStringLiteral("FROM"), from.toString(QStringLiteral("yyyy-MM-dd")))
        .bind(QStringLiteral("TO"), to.toString(QStringLiteral("yyyy-MM-dd")))
        .bind(QStringLiteral("RTP_ID"), taxpayerId)
        .open();
    std::vector<TDeclBatch> out;
    for (; !q.eof(); q.next())
        out.push_back({q.text(QStringLiteral("DH_BATCHID")), q.text(QStringLiteral("SBFS")), q.text(QStringLiteral("IFEXP"))});
    return out;
}

namespace {
const db::RowMap<TDeclListRow> &declarationMap() {
    static const db::RowMap<TDeclListRow> map{
        {"DT_ID", &TDeclListRow::DT_ID},           {"BTK_ID", &TDeclListRow::BTK_ID},
        {"ZBTAX_DATE", &TDeclListRow::ZBTAX_DATE}, {"OPT_DATE", &TDeclListRow::OPT_DATE},
        {"DH_BEGINDATE", &TDeclListRow::DH_BEGINDATE}, {"DH_ENDDATE", &TDeclListRow::DH_ENDDATE},
        {"DH_TOTAL", &TDeclListRow::DH_TOTAL},     {"UPLOADFILE", &TDeclListRow::UPLOADFILE},
        {"DT_LEVYTYPE", &TDeclListRow::DT_LEVYTYPE}, {"RTN_ID", &TDeclListRow::RTN_ID},
        {"RP_NAME", &TDeclListRow::RP_NAME},       {"DH_DATE", &TDeclListRow::DH_DATE}};
    return map;
}
}  // namespace

std::vector<TDeclListRow> TDeclSearchStore::declarations(const QString &batchId) {
    // Rows of one batch from both tables. Ordinary declarations carry their partner's id and name
    // when a matching R_PARTNER row exists. Financial statements are labelled BTK_ID 'C' with
    // empty partner fields. Only the batch filters; no taxpayer condition is applied.
    db::Query q(c_, QStringLiteral(
        "select D.DT_ID,D.BTK_ID,D.ZBTAX_DATE,D.OPT_DATE,D.DH_BEGINDATE,D.DH_ENDDATE,D.DH_TOTAL,D.UPLOADFILE,"
        "D.DT_LEVYTYPE,R.RTN_ID,R.RP_NAME,D.DH_DATE from D_TAXKIND AS D LEFT JOIN R_PARTNER AS R ON "
        "D.RTN_ID=R.RTN_ID AND D.RTP_ID=R.RTP_ID where D.DT_BANCHID=:BATCH "
        "union all select DT_ID,'C' as BTK_ID,ZBTAX_DATE,OPT_DATE,DH_BEGINDATE,DH_ENDDATE,DH_TOTAL,UPLOADFILE,"
        "DT_LEVYTYPE,'' as RTN_ID,'' as RP_NAME,DH_DATE from D_TAXKINDCWBB where DT_BANCHID=:BATCH"));
    q.bind(QStringLiteral("BATCH"), batchId).open();
    return declarationMap().readAll(q);
}

std::vector<TDeclListRow> TDeclSearchStore::onlineDeclarations(const QString &taxpayerId, const QString &batchId) {
    // Like declarations(), but limited to one taxpayer and to rows with a Z_BTKTOCELL entry for
    // their kind and levy type whose ZB_IFNETSEND is '1'. Statements match on kind 'C'.
    db::Query q(c_, QStringLiteral(
        "select D.DT_ID,D.BTK_ID,D.ZBTAX_DATE,D.OPT_DATE,D.DH_BEGINDATE,D.DH_ENDDATE,D.DH_TOTAL,D.UPLOADFILE,"
        "D.DT_LEVYTYPE,R.RTN_ID,R.RP_NAME,D.DH_DATE from D_TAXKIND AS D "
        "LEFT JOIN R_PARTNER AS R ON D.RTN_ID=R.RTN_ID AND D.RTP_ID=R.RTP_ID "
        "where D.DT_BANCHID=:BATCH and D.RTP_ID=:RTP_ID and exists (select 1 from Z_BTKTOCELL AS Z where "
        "Z.BTK_ID=D.BTK_ID and Z.DT_LEVYTYPE=D.DT_LEVYTYPE and Z.ZB_IFNETSEND='1') "
        "union all select C.DT_ID,'C' as BTK_ID,C.ZBTAX_DATE,C.OPT_DATE,C.DH_BEGINDATE,C.DH_ENDDATE,C.DH_TOTAL,"
        "C.UPLOADFILE,C.DT_LEVYTYPE,'' as RTN_ID,'' as RP_NAME,C.DH_DATE from D_TAXKINDCWBB AS C "
        "where C.DT_BANCHID=:BATCH and C.RTP_ID=:RTP_ID and exists (select 1 from Z_BTKTOCELL AS Z where "
        "Z.BTK_ID='C' and Z.DT_LEVYTYPE=C.DT_LEVYTYPE and Z.ZB_IFNETSEND='1')"));
    q.bind(QStringLiteral("BATCH"), batchId).bind(QStringLiteral("RTP_ID"), taxpayerId).open();
    return declarationMap().readAll(q);
}

// The order matters. A statement row must first pass fGetIfExp. Then the operator confirms; an
// empty confirm skips asking. Then the template's delete statements are fetched and the saved copy
// is checked. Only then do rows change, so each early return leaves the store and the files as
// they were.
TDeclSearchStore::DeleteResult TDeclSearchStore::deleteDeclaration(const QString &taxpayerId, const QString &batchId,
                                                                   const TDeclListRow &row,
                                                                   const std::function<bool()> &confirm) {
    if (row.BTK_ID == kCwbb) {
        common::D_TaxKindRec rec;
        rec.Btk_ID = kCwbb;
        if (!common::TCommonClass::fGetIfExp(row.DT_ID, rec)) return DeleteResult::NoStatement;
    }
    if (confirm && !confirm()) return DeleteResult::Cancelled;
    QString templateFile;
    if (!common::TCommonClass::fGetCellFileNmae(row.BTK_ID, row.DT_LEVYTYPE, templateFile))
        return DeleteResult::NoConfiguration;
    QStringList statements, keys;
    // statements and keys run in parallel: keys.at(i) names the parameter that statement i binds
    // to DT_ID.
    if (!common::TCommonClass::fGetDELSQL(statements, keys, templateFile)) return DeleteResult::NoConfiguration;
    // The saved copy goes after the rows' commit: a commit that fails (or a stop before it) leaves
    // the rows with their copy; a stop after it leaves at most a copy of rows that are gone. The
    // copy's path is built from checked parts only; a name that cannot be a saved copy names no
    // file of ours. Something other than a file in its place is refused before anything changes.
    QString copy;
    if (const auto path = business::savedReturnPath(taxpayerId, row.ZBTAX_DATE, batchId, row.UPLOADFILE)) {
        const QFileInfo info(*path);
        // exists() is false for a link whose target is gone, so isSymLink() is tested too. A
        // directory, a link, or a file in an unwritable folder is refused.
        if (info.exists() || info.isSymLink()) {
            if (!info.isFile() || info.isSymLink() || !QFileInfo(info.absolutePath()).isWritable()) {
                // A link in its place has no cause the system gave: none is named.
                if (info.isDir()) qx::setLastWriteCause(qx::WriteCause::FolderInWay);
                else if (!info.isSymLink()) qx::setLastWriteCause(qx::WriteCause::NoPermission);
                return DeleteResult::FileNotRemoved;
            }
            copy = *path;
        }
    }
    {
        // One transaction covers every delete. An exception from any statement leaves the scope
        // before commit().
        db::Transaction t(c_);
        for (int i = 0; i < statements.size(); ++i) {
            db::Query q(c_, statements.at(i));
            q.bind(keys.at(i), row.DT_ID).exec();
        }
        // The template's statements remove the dependent rows first, then this removes the head
        // row: from D_TAXKINDCWBB for kind 'C', otherwise from D_TAXKIND.
        db::Query h(c_, row.BTK_ID == kCwbb ? QStringLiteral("delete from D_TAXKINDCWBB where DT_ID=:DT_ID")
                                            : QStringLiteral("delete from D_TAXKIND where DT_ID=:DT_ID"));
        h.bind(QStringLiteral("DT_ID"), row.DT_ID).exec();
        t.commit();
    }
    // The rows are gone: a copy the system still refuses to remove is said, with its cause.
    if (!copy.isEmpty() && !qx::removeFile(copy)) return DeleteResult::FileLeft;
    return DeleteResult::Deleted;
}

// ---------------------------------------------------------------- grids

QHBoxLayout *newSearchPanel(QWidget *form, QWidget *&panel, QDateEdit *&start, QDateEdit *&end) {
    // Builds the date panel and hands back the panel and both date edits through the references.
    // The returned bar lets the caller add its buttons after the dates.
    panel = new QWidget(form);
    panel->setObjectName(QStringLiteral("Panel1"));
    // The days pick the declarations shown.
    ui::notInput(panel);
    // Strong focus lets the click handlers move focus onto the panel with setFocus, away from the
    // date edits and grids.
    panel->setFocusPolicy(Qt::StrongFocus);
    auto *bar = new QHBoxLayout(panel);
    auto dateEdit = [&](const QString &name, const QString &caption) {
        bar->addWidget(new QLabel(caption, panel));
        auto *d = new QDateEdit(panel);
        d->setObjectName(name);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
        bar->addWidget(d);
        return d;
    };
    start = dateEdit(QStringLiteral("dtStart"), QStringLiteral("查询起日："));
    end = dateEdit(QStringLiteral("dtend"), QStringLiteral("查询止日："));
    return bar;
}

void layOutSearchForm(QWidget *form, QWidget *panel, QWidget *notice, QTableWidget *batches, QTableWidget *declarations) {
    auto *split = new QSplitter(Qt::Horizontal, form);
    split->addWidget(batches);
    split->addWidget(declarations);
    split->setStretchFactor(1, 3);
    auto *layout = new QVBoxLayout(form);
    layout->addWidget(panel);
    if (notice) layout->addWidget(notice);
    layout->addWidget(split, 1);
}

// Sets the range from the first day of the current month to today, both taken from
// TInvoiceCommonClass::now.
void setCurrentMonth(QDateEdit *start, QDateEdit *end) {
    const QDate today = common::TInvoiceCommonClass::now().date();
    start->setDate(QDate(today.year(), today.month(), 1));
    end->setDate(today);
}

namespace {
// Shared grid setup: cells are read-only, selection is one whole row, and headings are fitted by
// ui::fitHeadings.
QTableWidget *readOnlyGrid(QWidget *parent, const QString &name, const QStringList &headings) {
    auto *g = new QTableWidget(0, headings.size(), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(headings);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    ui::fitHeadings(*g);
    return g;
}
}  // namespace

QTableWidget *newBatchGrid(QWidget *parent) {
    QTableWidget *g = readOnlyGrid(parent, QStringLiteral("tgMain"),
                                   {QStringLiteral("批次号"), QStringLiteral("申报方式"), QStringLiteral("是否导出"),
                                    QStringLiteral("是否导出代码")});
    // Column 3 keeps the raw IFEXP code behind the text in column 2.
    g->setColumnHidden(3, true);
    // Fitting the columns measures a sample of rows, not ten years of batches (the texts of a
    // column have one width).
    g->horizontalHeader()->setResizeContentsPrecision(100);
    return g;
}

// Columns 7 to 11 are hidden. fillDeclarationRow puts the upload file, kind code, record id and
// levy type in 7 to 10, which currentDeclaration reads back. Column 12 shows the partner; any
// extra headings start at 13 and are hidden.
QTableWidget *newDeclarationGrid(QWidget *parent, const QStringList &extraHeadings) {
    QTableWidget *g = readOnlyGrid(
        parent, QStringLiteral("tgsub"),
        QStringList{QStringLiteral("税种"), QStringLiteral("创建时间"), QStringLiteral("修改时间"),
                    QStringLiteral("税款所属期起日"), QStringLiteral("税款所属期止日"), QStringLiteral("应补退金额"),
                    QStringLiteral("申报类型"), QStringLiteral("上传文件"), QStringLiteral("税种代码"),
                    QStringLiteral("流水号"), QStringLiteral("申报类型代码"), QStringLiteral("申报属期"),
                    QStringLiteral("个人独资和合伙企业投资者")} +
            extraHeadings);
    for (int c : {7, 8, 9, 10, 11}) g->setColumnHidden(c, true);
    for (int c = 13; c < g->columnCount(); ++c) g->setColumnHidden(c, true);
    return g;
}

void fillBatchGrid(QTableWidget *grid, const std::vector<TDeclBatch> &found) {
    // The blocker lasts to the end of the function, so neither the refill nor setCurrentCell emits
    // currentCellChanged. Callers load the declarations themselves, as btnSearchClick does with
    // tgMainRowChanged.
    QSignalBlocker block(grid);
    grid->setRowCount(0);
    grid->setRowCount(static_cast<int>(found.size()));
    for (int r = 0; r < static_cast<int>(found.size()); ++r) {
        const TDeclBatch &b = found[r];
        grid->setItem(r, 0, new QTableWidgetItem(b.DH_BATCHID));
        // An SBFS or IFEXP other than "0" or "1" leaves that cell without an item.
        if (b.SBFS == QLatin1String("0")) grid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("正常申报")));
        else if (b.SBFS == QLatin1String("1")) grid->setItem(r, 1, new QTableWidgetItem(QStringLiteral("补申报")));
        if (b.IFEXP == QLatin1String("0")) grid->setItem(r, 2, new QTableWidgetItem(QStringLiteral("未导出")));
        else if (b.IFEXP == QLatin1String("1")) grid->setItem(r, 2, new QTableWidgetItem(QStringLiteral("已导出")));
        grid->setItem(r, 3, new QTableWidgetItem(b.IFEXP));
    }
    grid->resizeColumnsToContents();
    if (!found.empty()) grid->setCurrentCell(0, 0);
}

// Empties each grid with its signals blocked, so clearing the batch grid does not reload
// declarations. Then it disables the buttons and reports the store's cause.
void showListUnread(const std::exception &e, std::initializer_list<QTableWidget *> grids,
                    std::initializer_list<QPushButton *> buttons) {
    for (QTableWidget *grid : grids) {
        QSignalBlocker block(grid);
        grid->setRowCount(0);
    }
    for (QPushButton *b : buttons) b->setEnabled(false);
    invoice::sayListUnread(db::causeOf(e));
}

void fillDeclarationRow(QTableWidget *grid, int r, const TDeclListRow &d) {
    // Kind and levy type are shown by name through the data module's code lists, and the codes
    // stay as they are when DM_DB is null. Statements always show their fixed caption. The total
    // is rounded to two places by DRound. Column 12 is set only when both partner name and id
    // exist, as name(id).
    const common::TDM_DB *dm = common::DM_DB;
    auto set = [&](int col, const QString &text) { grid->setItem(r, col, new QTableWidgetItem(text)); };
    set(0, d.BTK_ID == kCwbb ? QStringLiteral("财务报表")
                             : dm ? codeName(dm->BTK_IDList, dm->BTK_NAMEList, d.BTK_ID) : d.BTK_ID);
    set(1, d.ZBTAX_DATE);
    set(2, d.OPT_DATE);
    set(3, d.DH_BEGINDATE);
    set(4, d.DH_ENDDATE);
    auto *total = new QTableWidgetItem;
    total->setData(Qt::DisplayRole, common::TCommonClass::DRound(d.DH_TOTAL, 2));
    grid->setItem(r, 5, total);
    set(6, dm ? codeName(dm->BT_CODEList, dm->BT_NAMEList, d.DT_LEVYTYPE) : d.DT_LEVYTYPE);
    set(7, d.UPLOADFILE);
    set(8, d.BTK_ID);
    set(9, d.DT_ID);
    set(10, d.DT_LEVYTYPE);
    if (!d.RP_NAME.isEmpty() && !d.RTN_ID.isEmpty()) set(12, d.RP_NAME + QLatin1Char('(') + d.RTN_ID + QLatin1Char(')'));
}

// ---------------------------------------------------------------- reopening

const std::vector<TReopenProfile> &reopenProfiles() {
    // Button sets after printing, and after showing.
    const QStringList printOn{QStringLiteral("tbPrint"), QStringLiteral("btnClose")};
    const QStringList printOffAll{QStringLiteral("tbwizard"), QStringLiteral("tbHelp"), QStringLiteral("tbcheck"),
                                  QStringLiteral("btnSave")};
    const QStringList printOffNoHelp{QStringLiteral("tbwizard"), QStringLiteral("tbcheck"), QStringLiteral("btnSave")};
    const QStringList printOffWithholding{QStringLiteral("tbHelp"), QStringLiteral("btnSave")};
    const QStringList tbPrint{QStringLiteral("tbPrint")}, btnSave{QStringLiteral("btnSave")};

    // Built once, on the first call; the button lists above are copied into the entries, so
    // rebuilding them on later calls changes nothing. Each add() takes kind, levy type, form
    // class, initialiser, owned on show, owned on print, annual settlement, then buttons off and
    // on after showing and off after printing. Every entry with a form class gets printOn as its
    // buttons to switch on after printing.
    static const std::vector<TReopenProfile> table = [&] {
        std::vector<TReopenProfile> t;
        auto add = [&](const char *kind, const char *type, const char *form, const char *init, bool ownShow,
                       bool ownPrint, bool annual, QStringList offShow, QStringList onShow, QStringList offPrint) {
            t.push_back({QString::fromLatin1(kind), QString::fromLatin1(type), QString::fromLatin1(form),
                         QString::fromLatin1(init), ownShow, ownPrint, annual, offShow, onShow, offPrint,
                         form[0] ? printOn : QStringList()});
        };
        // Enterprise income tax.
        add("51", "34", "TFrm_KJQYSDSBGB", "", true, true, false, {}, {}, printOffWithholding);
        add("51", "35", "TFrm_QYSDSGL", "", true, true, false, {}, {}, printOffAll);
        add("51", "13", "TFrmQYSDSHJ", "", false, false, true, {}, {}, printOffAll);
        add("51", "14", "Tfrm_QYSDSHJB", "", false, false, true, {}, {}, printOffAll);
        // Prepayment and the outside returns: a window of their own for editing, the search's for printing.
        for (auto [kind, type, form] : {std::tuple{"51", "37", "TFrm_QYSDSYJ"}, std::tuple{"51", "38", "TFrm_QYSDSYJB"},
                                        std::tuple{"51", "61", "TFrm_QSQYSDS"}, std::tuple{"12", "48", "TFrm_FCXXYDJ"},
                                        std::tuple{"15", "49", "TFrm_GroundReg"}})
            add(kind, type, form, "", false, true, false, tbPrint, btnSave, printOffNoHelp);
        // Financial statements.
        add("C", "44", "TFrm_CWBB1", "PsetFormInitYB", false, true, false, tbPrint, {}, printOffNoHelp);
        add("C", "50", "TFrm_CWBB1", "PsetFormInitNB", false, true, false, tbPrint, {}, printOffNoHelp);
        add("C", "45", "TFrm_YBCWBB", "", false, true, false, tbPrint, {}, printOffNoHelp);
        add("C", "46", "TFrm_YQCWBB", "", false, true, false, tbPrint, {}, printOffNoHelp);
        add("C", "47", "TFrm_SWCWBB", "", false, true, false, tbPrint, {}, printOffNoHelp);
        add("C", "70", "TFrm_JRCWBB", "PsetFormInit_JB", false, false, false, tbPrint, {}, printOffNoHelp);
        add("C", "71", "TFrm_JRCWBB", "PsetFormInit_NB", false, false, false, tbPrint, {}, printOffNoHelp);
        // Investors' returns and the business-tax deduction items: windows of their own.
        for (auto [type, form] : {std::pair{"5", "TFrm_GRDZHHHQYGRSDSSB_DE"}, std::pair{"6", "TFrm_GRDZHHHQYGRSDSSB_CZ"},
                                  std::pair{"7", "TFrm_GRDZHHHQYGRSDSSB_HD"}, std::pair{"23", "TFrm_GRDZHHHQYGRSDSSB_CZHJ"},
                                  std::pair{"41", "TFrm_GRDZHHQS"}, std::pair{"8", "TFrm_GRDZQYTZZGRSDSHZ"},
                                  std::pair{"9", "TFrm_HHQYTZZGRSDSHZ"}})
            add("05", type, form, "", false, false, false, tbPrint, btnSave, printOffNoHelp);
        add("02", "66", "TFrm_ESale_BalanceLevy", "", false, false, false, tbPrint, btnSave, printOffNoHelp);
        // Listed, and opens nothing.
        add("99", "39", "", "", false, false, false, {}, {}, {});
        return t;
    }();
    return table;
}

// Linear scan that returns the first entry with both codes equal, or nullptr. The pointer stays
// valid because the table is static.
const TReopenProfile *findReopenProfile(const QString &taxKind, const QString &levyType) {
    for (const TReopenProfile &p : reopenProfiles())
        if (p.taxKind == taxKind && p.levyType == levyType) return &p;
    return nullptr;
}

// Starts from the saved-workbook state of the record and kind, then adds printOnly and the
// initialiser when the profile has one. Annual settlement also gets the declaration kind, page 1
// and a hidden tool bar.
QVariantMap reopenArgs(const TReopenProfile &p, const common::D_TaxKindRec &rec, bool print, common::TTrans *trans) {
    TWorkbookOpening o;
    o.saved = true;
    o.rec = rec;
    o.taxKind = p.taxKind;
    o.levyType = p.levyType;
    QVariantMap m = o.state();
    m.insert(QStringLiteral("printOnly"), print);
    if (!p.initialiser.isEmpty()) m.insert(QStringLiteral("init"), p.initialiser);
    if (p.annualSettlement) {
        // The declaration kind goes into the return (type A also keeps it as its own setting);
        // the return opens on the page of its sheets with its tool-bar panel hidden.
        if (trans) m.insert(QStringLiteral("qysdssbfs"), QString::number(trans->Getqysdssblx()));
        m.insert(QStringLiteral("page"), 1);
        m.insert(QStringLiteral("hideToolBar"), true);
    }
    return m;
}

void showOpenedForm(QWidget *form, QMdiArea *area) {
    // A form already in a sub-window, or already visible, has shown itself and is left alone. Any
    // other form is set to delete on close and shown in the area, or as a top-level window when
    // there is no area.
    if (qobject_cast<QMdiSubWindow *>(form->parentWidget()) || form->isVisible()) return;
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (area) {
        ui::showInArea(*area, form, true);
    } else {
        form->show();
    }
}

void showSettlementNavigation(QWidget *form) {
    // Only a TSettlementForm is turned to page 1 with its CoolBar1 hidden; any other form is
    // untouched.
    if (auto *settlement = qobject_cast<qysdshj::TSettlementForm *>(form)) {
        settlement->setNotebookPage(1);
        settlement->CoolBar1->hide();
    }
}

// ---------------------------------------------------------------- form

namespace {
// The grid returns keep their figures in the line files of the declaration month, not as saved
// declarations: the search cannot list them, so it says where they are.
const QString kGridReturnsNotice = QStringLiteral(
    "营业税、个人所得税、印花税、房产税、车船税、土地税、原国税项目、投资者个人所得税申报及汇总纳税分支机构分配表"
    "不在本查询中列出：请在申报导航中打开该申报表，即显示登录时所选申报月份已保存的数据，可修改后保存；"
    "它们随该月的申报数据一并导出。");
}  // namespace

TFrm_TaxSearch::TFrm_TaxSearch(QWidget *owner, common::TTrans *trans, QMdiArea *area)
    : QWidget(owner), trans_(trans), area_(area) {
    ui::keepsNoInput(this, "a search: what is typed picks the declarations it shows");
    setObjectName(QStringLiteral("TFrm_TaxSearch"));
    setWindowTitle(QStringLiteral("申报数据查询"));
    setAttribute(Qt::WA_DeleteOnClose);

    QHBoxLayout *bar = newSearchPanel(this, Panel1, dtStart, dtend);
    auto button = [&](const QString &name, const QString &caption, void (TFrm_TaxSearch::*handler)()) {
        auto *b = new QPushButton(caption, Panel1);
        b->setObjectName(name);
        connect(b, &QPushButton::clicked, this, handler);
        bar->addWidget(b);
        return b;
    };
    btnSearch = button(QStringLiteral("btnSearch"), QStringLiteral("查询"), &TFrm_TaxSearch::btnSearchClick);
    btnEdit = button(QStringLiteral("btnEdit"), QStringLiteral("修改"), &TFrm_TaxSearch::btnEditClick);
    btnPrint = button(QStringLiteral("btnPrint"), QStringLiteral("打印"), &TFrm_TaxSearch::btnPrintClick);
    btnDel = button(QStringLiteral("btnDel"), QStringLiteral("删除"), &TFrm_TaxSearch::btnDelClick);
    btnClose = button(QStringLiteral("btnClose"), QStringLiteral("退出"), &TFrm_TaxSearch::btnCloseClick);
    bar->addStretch();
    // Edit, print and delete stay off until a batch with declarations is current.
    for (QPushButton *b : {btnEdit, btnPrint, btnDel}) b->setEnabled(false);

    tgMain = newBatchGrid(this);
    tgsub = newDeclarationGrid(this);
    // A change of row in the batch grid reloads the declaration grid; the column arguments are
    // dropped.
    connect(tgMain, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int oldRow, int) { tgMainRowChanged(tgMain, oldRow, row); });
    lbGridReturns = new QLabel(kGridReturnsNotice, this);
    lbGridReturns->setObjectName(QStringLiteral("lbGridReturns"));
    lbGridReturns->setWordWrap(true);
    layOutSearchForm(this, Panel1, lbGridReturns, tgMain, tgsub);
    FormActivate();
}

TFrm_TaxSearch::~TFrm_TaxSearch() = default;

void TFrm_TaxSearch::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (!activation_) activation_ = std::make_unique<ui::FormActivation>([this] { FormActivate(); });
    activation_->shown(this);
}

// Each call resets the range to the current month.
void TFrm_TaxSearch::FormActivate() { setCurrentMonth(dtStart, dtend); }

void TFrm_TaxSearch::btnSearchClick() {
    // Focus moves to the panel first; without a transaction nothing is searched.
    Panel1->setFocus();
    if (!trans_) return;
    std::vector<TDeclBatch> found;
    try {
        TDeclSearchStore store(common::DM_DB->AC_CON());
        found = store.batches(trans_->GetQYBH(), dtStart->date(), dtend->date());
    } catch (const db::Error &e) {
        showListUnread(e, {tgMain, tgsub}, {btnEdit, btnPrint, btnDel});
        return;
    }
    fillBatchGrid(tgMain, found);
    // Delete is not enabled here. The explicit tgMainRowChanged below sets all three buttons from
    // the declarations found, because fillBatchGrid's blocker kept the signal from firing.
    btnEdit->setEnabled(!found.empty());
    btnPrint->setEnabled(!found.empty());
    tgMainRowChanged(nullptr, tgMain->currentRow(), tgMain->currentRow());
}

// Returns the batch id from column 0 of the current batch row, or an empty string when there is
// none.
QString TFrm_TaxSearch::currentBatch() const {
    const int r = tgMain->currentRow();
    const QTableWidgetItem *it = r >= 0 ? tgMain->item(r, 0) : nullptr;
    return it ? it->text() : QString();
}

// With no current batch row the list stays empty, so the declaration grid is cleared and the three
// buttons are disabled. A batch that cannot be read clears only this grid.
void TFrm_TaxSearch::tgMainRowChanged(QObject *, int, int newRow) {
    const QTableWidgetItem *it = newRow >= 0 ? tgMain->item(newRow, 0) : nullptr;
    std::vector<TDeclListRow> rows;
    if (it) {
        try {
            rows = TDeclSearchStore(common::DM_DB->AC_CON()).declarations(it->text());
        } catch (const db::Error &e) {
            // Also after a delete that landed: the deleted row is not shown as if it were still there.
            showListUnread(e, {tgsub}, {btnEdit, btnPrint, btnDel});
            return;
        }
    }
    tgsub->setRowCount(0);
    tgsub->setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) fillDeclarationRow(tgsub, r, rows[r]);
    if (!rows.empty()) tgsub->setCurrentCell(0, 0);
    for (QPushButton *b : {btnEdit, btnPrint, btnDel}) b->setEnabled(!rows.empty());
}

// Reads the keys back from the grid's cells, not from a kept vector. The other fields stay empty,
// and a missing cell gives an empty string.
std::optional<TDeclListRow> TFrm_TaxSearch::currentDeclaration() const {
    const int r = tgsub->currentRow();
    if (r < 0 || r >= tgsub->rowCount()) return std::nullopt;
    auto text = [&](int col) {
        const QTableWidgetItem *it = tgsub->item(r, col);
        return it ? it->text() : QString();
    };
    TDeclListRow d;
    d.ZBTAX_DATE = text(1);
    d.UPLOADFILE = text(7);
    d.BTK_ID = text(8);
    d.DT_ID = text(9);
    d.DT_LEVYTYPE = text(10);
    return d;
}

// Runs one delete and reports its outcome. It returns true when the rows are gone (Deleted, or
// FileLeft with the copy still on disk), so the caller reloads, and false when nothing changed.
// The confirmation defaults to Yes.
bool deleteDeclarationAsked(const QString &taxpayerId, const QString &batchId, const TDeclListRow &row) {
    using R = TDeclSearchStore::DeleteResult;
    // A copy that cannot be removed names the cause its check or its removal left.
    qx::clearLastWriteCause();
    const QString notRemoved = QStringLiteral("系统物理文件删除错误");
    try {
        const R result = TDeclSearchStore(common::DM_DB->AC_CON()).deleteDeclaration(taxpayerId, batchId, row, [] {
            return ui::dialogs().message(QStringLiteral("请确认要删除本记录吗?"), ui::titleSystemInfo(), ui::Icon::None,
                                         ui::Yes | ui::No, ui::Yes) == ui::Yes;
        });
        switch (result) {
        case R::NoStatement: ui::dialogs().warn(QStringLiteral("财务报表数据查询错误")); return false;
        case R::NoConfiguration: ui::dialogs().warn(kNoConfiguration); return false;
        case R::FileNotRemoved: ui::dialogs().warn(qx::withCause(notRemoved, qx::lastWriteCause())); return false;
        // The rows are already committed here, so true tells the caller to reload even though a
        // warning was shown.
        case R::FileLeft: ui::dialogs().warn(qx::withCause(notRemoved, qx::lastWriteCause())); return true;
        case R::Cancelled: return false;
        case R::Deleted: return true;
        }
    } catch (const db::Error &e) {
        // Rolled back: the declaration stays, with its saved copy, and the operator hears why.
        ui::dialogs().warn(db::withCause(QStringLiteral("删除失败！"), e));
    }
    return false;
}

void TFrm_TaxSearch::btnDelClick() {
    Panel1->setFocus();
    const auto row = currentDeclaration();
    if (!row || !trans_) return;
    // On success the current batch's declarations are read again.
    if (deleteDeclarationAsked(trans_->GetQYBH(), currentBatch(), *row))
        tgMainRowChanged(nullptr, tgMain->currentRow(), tgMain->currentRow());
}

void TFrm_TaxSearch::btnEditClick() { showOrPrint(false); }
void TFrm_TaxSearch::btnPrintClick() { showOrPrint(true); }

// Before opening, the record must be read by fGetIfExp, with statement rows carrying kind "C" in
// rec. It must then pass TCheckCell::fCheckExistData and be allowed by the edition; any refusal
// returns without opening.
void TFrm_TaxSearch::showOrPrint(bool print) {
    Panel1->setFocus();
    const auto row = currentDeclaration();
    if (!row) return;
    common::D_TaxKindRec rec;
    if (row->BTK_ID == kCwbb) rec.Btk_ID = kCwbb;
    try {
        if (!common::TCommonClass::fGetIfExp(row->DT_ID, rec)) {
            ui::dialogs().warn(QStringLiteral("申报数据查询错误"));
            return;
        }
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("申报数据查询错误"), e));
        return;
    }
    {
        // The check object lives only for its call, before any form opens.
        business::TCheckCell check;
        if (!check.fCheckExistData(trans_, row->BTK_ID, row->DT_LEVYTYPE, row->DT_ID)) return;
    }
    // What the edition does not reopen (a refusal shows its reason).
    if (!edition::mayReopenDeclaration(trans_, row->BTK_ID, row->DT_LEVYTYPE)) return;
    reopenPair(row->BTK_ID, row->DT_LEVYTYPE, rec, print);
}

// The copy takes the selected row's kind and levy type before reopen looks them up.
void TFrm_TaxSearch::reopenPair(const QString &kind, const QString &type, const common::D_TaxKindRec &rec, bool print) {
    common::D_TaxKindRec r = rec;
    r.Btk_ID = kind;
    r.DT_LEVYTYPE = type;
    reopen(r, print);
}

// An unknown kind and levy pair, or one without a form class, opens nothing. Ownership follows the
// mode: print uses ownedOnPrint and show uses ownedOnShow.
QWidget *TFrm_TaxSearch::reopen(const common::D_TaxKindRec &rec, bool print) {
    const TReopenProfile *p = findReopenProfile(rec.Btk_ID, rec.DT_LEVYTYPE);
    if (!p || p->formClass.isEmpty()) return nullptr;
    const bool owned = print ? p->ownedOnPrint : p->ownedOnShow;
    const QVariantMap args = reopenArgs(*p, rec, print, trans_);
    QWidget *form = nullptr;
    // The opener gets the search as owner; a null form stops before anything is shown or tracked.
    if (const common::FormOpener *opener = formCatalogue().find(p->formClass)) {
        common::OpenState s;
        s.caption = windowTitle();
        s.owner = this;
        s.area = area_;
        s.trans = trans_;
        s.args = args;
        form = (*opener)(s);
        if (!form) return nullptr;
    } else {
        // The library of this form is not part of the program yet.
        auto *standIn = new TFrm_StandIn(codeName(common::DM_DB->BT_CODEList, common::DM_DB->BT_NAMEList, p->levyType));
        standIn->setProperty("target", p->formClass);
        for (auto it = args.begin(); it != args.end(); ++it) standIn->setProperty(it.key().toUtf8().constData(), it.value());
        connect(standIn, &TFrm_StandIn::closeRequested, standIn, [standIn] { windowOfForm(standIn)->close(); });
        form = standIn;
    }
    showOpenedForm(form, area_);
    auto setEnabled = [form](const QStringList &names, bool on) {
        for (const QString &n : names)
            if (QWidget *w = form->findChild<QWidget *>(n)) w->setEnabled(on);
    };
    // Buttons are found by object name. The off list is applied first, so a name in both lists
    // ends enabled; names the form lacks are skipped.
    setEnabled(print ? p->offAfterPrint : p->offAfterShow, false);
    setEnabled(print ? p->onAfterPrint : p->onAfterShow, true);
    if (p->annualSettlement) showSettlementNavigation(form);
    // Kept as a QPointer, so a form closed on its own drops out of ownedForms.
    if (owned) owned_.emplace_back(form);
    return form;
}

QList<QWidget *> TFrm_TaxSearch::ownedForms() const {
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : owned_)
        if (w) out << w.data();
    return out;
}

void TFrm_TaxSearch::btnCloseClick() { windowOfForm(this)->close(); }

void TFrm_TaxSearch::closeEvent(QCloseEvent *e) {
    // The forms opened with the search as owner go with it.
    for (QWidget *form : ownedForms()) windowOfForm(form)->close();
    // Cleared after closing, so a later close event finds nothing left to close.
    owned_.clear();
    QWidget::closeEvent(e);
}

}  // namespace qx::main
