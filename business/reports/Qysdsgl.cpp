/*
 * Runs the annual related-party report form: a fill guide of links to the tables, a chooser of the
 * sheets, and detail blocks that grow and shrink inside tables one, three, four, seven, eight and
 * nine. Each block ends at a marker cell that markRow finds. The block's first row is either fixed
 * or counted from the marker of the block above it. detailBlocks holds these rules for insert,
 * delete, drop lists and the pop-up menu. Table eight's template sheet stays out of the chooser,
 * and its investee copies, added through the TFrm_DWTZB dialog, follow the other sheets. Help keys
 * and print ranges map the rows of grown blocks back to the template's numbering.
 */
#include "qx/business/Qysdsgl.h"

#include "qx/business/Dwtzb.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/DataModules.h"
#include "qx/common/PolicyHelp.h"
#include "qx/common/Trans.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace qx::business {

namespace {

const QString kMin3 = QStringLiteral("您不能再删除了,最小明细行数为3行");
const QString kMin4 = QStringLiteral("您不能再删除了,最小明细行数为4行");

// The chooser items that show each block's menu items: 1, 3, 4, 7 the tables of that number,
// 8 table nine, 9 and on the investee copies.
int menuItemOfSheet(int sheet) { return sheet == 9 ? 8 : sheet >= TFrm_QYSDSGL::kFirstInvestee ? 9 : sheet; }

}  // namespace

// The default runs the investee dialog modally on the form's own workbook; constructing and
// destroying the dialog sets and clears the global Frm_DWTZB. A null function makes btnfb8Click
// skip the dialog.
std::function<void(TFrm_QYSDSGL &)> TFrm_QYSDSGL::showInvesteeDialog = [](TFrm_QYSDSGL &form) {
    TFrm_DWTZB dialog(nullptr);
    dialog.Cell = form.Cell_BB;
    dialog.exec();
};

// Each entry reads: marker, sheet, menu text, first row, the marker the first row counts from
// (empty: the first row is absolute), the least number of rows, the message at that least, the
// label row and the marker that row counts from (the last two for table seven only). Example:
// cell_3_2's first row is the row of cell_3_1 plus 1.
const std::vector<GLDetailBlock> &TFrm_QYSDSGL::detailBlocks() {
    // Table seven's foreign block starts on row 8, as its check rules and its help read it (row 7
    // carries the column numbers of the heading).
    static const std::vector<GLDetailBlock> blocks{
        {QStringLiteral("cell_1_1"), 1, QStringLiteral("关联关系表（表一）"), 5, {}, 16,
         QStringLiteral("您不能再删除了,附表明细最小明细行数为16行"), 0, {}},
        {QStringLiteral("cell_3_1"), 3, QStringLiteral("购销表（表三）按出口销售境外关联方"), 19, {}, 3, kMin3, 0, {}},
        {QStringLiteral("cell_3_2"), 3, QStringLiteral("购销表（表三）按出口销售境外非关联方"), 1, QStringLiteral("cell_3_1"), 3, kMin3, 0, {}},
        {QStringLiteral("cell_3_3"), 3, QStringLiteral("购销表（表三）按进口采购境外关联方"), 2, QStringLiteral("cell_3_2"), 3, kMin3, 0, {}},
        {QStringLiteral("cell_3_4"), 3, QStringLiteral("购销表（表三）按进口采购境外非关联方"), 1, QStringLiteral("cell_3_3"), 3, kMin3, 0, {}},
        {QStringLiteral("cell_4_1"), 4, QStringLiteral("劳务表（表四）境外劳务收入境外关联方"), 16, {}, 4, kMin4, 0, {}},
        {QStringLiteral("cell_4_2"), 4, QStringLiteral("劳务表（表四）境外劳务收入境外非关联方"), 1, QStringLiteral("cell_4_1"), 4, kMin4, 0, {}},
        {QStringLiteral("cell_4_3"), 4, QStringLiteral("劳务表（表四）境外劳务支出境外关联方"), 2, QStringLiteral("cell_4_2"), 4, kMin4, 0, {}},
        {QStringLiteral("cell_4_4"), 4, QStringLiteral("劳务表（表四）境外劳务支出境外非关联方"), 1, QStringLiteral("cell_4_3"), 3, kMin3, 0, {}},
        {QStringLiteral("cell_7_1"), 7, QStringLiteral("融通资金表（表七）境外关联方"), 8, {}, 5,
         QStringLiteral("您不能再删除了,最小明细行数为5行"), 6, {}},
        {QStringLiteral("cell_7_2"), 7, QStringLiteral("融通资金表（表七）境内关联方"), 5, QStringLiteral("cell_7_1"), 3, kMin3, 3,
         QStringLiteral("cell_7_1")},
        {QStringLiteral("cell_8_1"), 8, QStringLiteral("对外投资情况表（表八）被投资外国企业基本信息"), 18, {}, 3, kMin3, 0, {}},
        {QStringLiteral("cell_8_2"), 8, QStringLiteral("对外投资情况表（表八）被投资外国企业全部股东信息"), 8, QStringLiteral("cell_8_1"),
         5, QStringLiteral("您不能再删除了,最小明细行数为5行"), 0, {}},
        {QStringLiteral("cell_9_1"), 9, QStringLiteral("对外支付款项情况表（表九）"), 26, {}, 2,
         QStringLiteral("您不能再删除了,最小明细行数为2行"), 0, {}},
    };
    return blocks;
}

// Markers are compared without case. The result is null when none matches, which every caller but
// PsetList tests.
const GLDetailBlock *TFrm_QYSDSGL::block(const QString &marker) {
    for (const GLDetailBlock &b : detailBlocks())
        if (b.marker.compare(marker, Qt::CaseInsensitive) == 0) return &b;
    return nullptr;
}

TFrm_QYSDSGL::TFrm_QYSDSGL(QWidget *owner, common::TTrans *trans) : TFrm_SingleParent(owner, trans) {
    setObjectName(QStringLiteral("Frm_QYSDSGL"));
    setWindowTitle(kCaption);
    SetInitCellFile(kTemplate);
    tbwizard->show();

    // The fill guide, in the place of the editing panel.
    rzpWizard = new QWidget(TabSheet1);
    rzpWizard->setObjectName(QStringLiteral("rzpWizard"));
    auto *page = new QVBoxLayout(rzpWizard);
    grpwizard = new QGroupBox(QStringLiteral("企业年度关联业务往来报告表填报导航"), rzpWizard);
    grpwizard->setObjectName(QStringLiteral("grpwizard"));
    page->addWidget(grpwizard, 1);
    auto *grid = new QGridLayout(grpwizard);
    const QStringList captions{QStringLiteral("主表"), QStringLiteral("表一：关联关系表"), QStringLiteral("表二：关联交易汇总表"),
                               QStringLiteral("表三：购销表"), QStringLiteral("表四：劳务表"), QStringLiteral("表五：无形资产表"),
                               QStringLiteral("表六：固定资产表"), QStringLiteral("表七：融通资金表"),
                               QStringLiteral("表八：对外投资情况表"), QStringLiteral("表九：对外支付款项情况表")};
    QFont linkFont = font();
    linkFont.setPointSize(linkFont.pointSize() + 2);
    linkFont.setUnderline(true);
    for (int i = 0; i < captions.size(); ++i) {
        auto *l = new QLabel(captions[i], grpwizard);
        l->setObjectName(QStringLiteral("lblfb%1").arg(i));
        // A label's tag is its chooser item. PsetListValue leaves table eight's template sheet out
        // of the chooser, so table nine is item 8.
        l->setProperty("tag", i == 9 ? 8 : i);
        // Table eight's label gets no link look.
        if (i != 8) {
            l->setFont(linkFont);
            l->setCursor(Qt::PointingHandCursor);
        }
        l->installEventFilter(this);
        lblfb.push_back(l);
    }
    // Tables zero to seven fill four rows of two labels each (grid columns 0 and 2), and table
    // nine takes row 4. Table eight's label moves into GroupBox1, beside its chooser and button.
    for (int i = 0; i < 8; ++i) grid->addWidget(lblfb[size_t(i)], i / 2, (i % 2) * 2);
    grid->addWidget(lblfb[9], 4, 0);
    GroupBox1 = new QGroupBox(grpwizard);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto *g1 = new QVBoxLayout(GroupBox1);
    auto *row = new QHBoxLayout;
    lblfb[8]->setParent(GroupBox1);
    row->addWidget(lblfb[8]);
    cbbFB8 = new QComboBox(GroupBox1);
    cbbFB8->setObjectName(QStringLiteral("cbbFB8"));
    cbbFB8->setEditable(false);
    cbbFB8->setMinimumWidth(280);
    row->addWidget(cbbFB8, 1);
    btnfb8 = new QPushButton(QStringLiteral("对外投资情况表"), GroupBox1);
    btnfb8->setObjectName(QStringLiteral("btnfb8"));
    row->addWidget(btnfb8);
    g1->addLayout(row);
    RichEdit1 = new QTextEdit(GroupBox1);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setPlainText(QStringLiteral("    填报企业所投资的外国企业的基本信息，如企业投资多个外国企业的，应分别填报。\n"
                                           "    请点击【对外投资情况表】按钮进行增加或删除被投资外国企业基本信息；然后从上面\n"
                                           "下拉框中选择被投资外国企业进行维护对外投资情况表信息。"));
    RichEdit1->setMaximumHeight(90);
    g1->addWidget(RichEdit1);
    grid->addWidget(GroupBox1, 5, 0, 1, 4);
    btn1 = new QPushButton(QStringLiteral("返回"), grpwizard);
    btn1->setObjectName(QStringLiteral("btn1"));
    grid->addWidget(btn1, 6, 3, Qt::AlignRight);
    grid->setRowStretch(7, 1);
    // The guide goes at the top of TabSheet1's layout, which this cast takes to be a vertical box.
    static_cast<QVBoxLayout *>(TabSheet1->layout())->insertWidget(0, rzpWizard, 1);

    // The pop-up menu: one insert and one delete item per marker.
    pmQYSDSGLB = new QMenu(this);
    pmQYSDSGLB->setObjectName(QStringLiteral("pmQYSDSGLB"));
    for (const GLDetailBlock &b : detailBlocks()) {
        for (const bool insert : {true, false}) {
            QAction *a = pmQYSDSGLB->addAction((insert ? QStringLiteral("新增（") : QStringLiteral("删除（")) + b.text +
                                               QStringLiteral("）明细"));
            a->setObjectName((insert ? QStringLiteral("NInsert_") : QStringLiteral("NDel_")) + b.marker);
            connect(a, &QAction::triggered, this, [this, a] {
                // The marker is the part of the item's name after its first "_".
                const QString name = a->objectName();
                // Example: NInsert_cell_3_2 gives cell_3_2. The marker's own underscores stay,
                // because only the text up to the first one is cut.
                const QString marker = name.mid(name.indexOf(QLatin1Char('_')) + 1);
                if (name.startsWith(QLatin1String("NInsert_"))) NInsertClick(marker);
                else NDelClick(marker);
            });
            menuItems.push_back(a);
        }
    }
    // Which items show is decided each time the menu opens, from the sheet chosen at that moment.
    connect(pmQYSDSGLB, &QMenu::aboutToShow, this, [this] { pmQYSDSGLBPopup(); });

    connect(tbwizard, &QPushButton::clicked, this, [this] { tbwizardClick(); });
    connect(btn1, &QPushButton::clicked, this, [this] { btn1Click(); });
    connect(btnfb8, &QPushButton::clicked, this, [this] { btnfb8Click(); });
    connect(cbbFB8, &QComboBox::activated, this, [this](int) { cbbFB8Select(); });
    connect(Cell_BB, &cellview::TCell::OnMouseRClick, this, [this](int c, int r) { Cell_BBMouseRClick(c, r); });
    // The form opens on the guide.
    PSetWizard(true);
}

// ---------------------------------------------------------------- set-up

void TFrm_QYSDSGL::PsetFormInit() {
    // The cells are set up first so that the lists read the loaded sheets; then the first chooser
    // item is shown.
    PcellInit();
    PsetListValue();
    PsetList();
    if (cbBBSelect->count() > 0) {
        cbBBSelect->setCurrentIndex(0);
        cbBBSelectChange();
    }
}

void TFrm_QYSDSGL::PsetListValue() {
    SheetIndexList.clear();
    HelpKeyList.clear();
    HelpTextList.clear();
    HelpLinkList.clear();
    cbBBSelect->clear();
    cbbFB8->clear();
    for (int s = 0; s < Cell_BB->GetTotalSheets(); ++s) {
        // The template of the investee copies is never chosen itself. Its index is skipped, so
        // each later sheet sits one chooser item below its sheet index.
        if (s == kInvesteeTemplate) continue;
        SheetIndexList << QString::number(s);
        cbBBSelect->addItem(Cell_BB->GetSheetLabel(s));
        if (s >= kFirstInvestee) cbbFB8->addItem(Cell_BB->GetSheetLabel(s));
    }
    // No item is current until PsetFormInit or another caller chooses one.
    cbBBSelect->setCurrentIndex(-1);
    if (!PolicyHelp) PolicyHelp = std::make_unique<common::Tpolicy>();
    PolicyLabels = {lbpolicy1, lbpolicy2, lbpolicy3, lbpolicy4, lbpolicy5};
}

int TFrm_QYSDSGL::markRow(int sheet, const QString &marker) {
    return common::TCellControl::fiGetBottomMark(*Cell_BB, sheet, marker);
}

int TFrm_QYSDSGL::firstRow(int sheet, const GLDetailBlock &b) {
    return b.after.isEmpty() ? b.firstRow : markRow(sheet, b.after) + b.firstRow;
}

void TFrm_QYSDSGL::PsetList() {
    // Nothing is set without the code lists, or when the workbook is too short to hold table
    // eight's template.
    if (!common::DM_DB || Cell_BB->GetTotalSheets() <= kInvesteeTemplate) return;
    const QString countries = common::DM_DB->CountryItems, currencies = common::DM_DB->CurrTypeItems,
                  shares = common::DM_DB->StockKindItems;
    struct Lists {
        const char *marker;
        std::vector<std::pair<int, QString>> columns;
    };
    const std::vector<Lists> lists{
        {"cell_1_1", {{4, countries}}},
        {"cell_3_1", {{5, countries}}}, {"cell_3_2", {{5, countries}}}, {"cell_3_3", {{5, countries}}},
        {"cell_3_4", {{5, countries}}},
        {"cell_4_1", {{5, countries}}}, {"cell_4_2", {{5, countries}}}, {"cell_4_3", {{5, countries}}},
        {"cell_4_4", {{5, countries}}},
        {"cell_7_1", {{4, countries}, {5, currencies}}}, {"cell_7_2", {{4, countries}, {5, currencies}}},
        {"cell_8_1", {{5, shares}}}, {"cell_8_2", {{5, shares}, {3, countries}}},
    };
    for (const Lists &l : lists) {
        const GLDetailBlock *b = block(QString::fromLatin1(l.marker));
        // Every marker in this list is in detailBlocks, so block finds each one. The rows run from
        // the block's first row to the row above its marker; a missing marker gives a last row of
        // -1 and so no rows. Table eight's lists go on its template sheet only.
        const int last = markRow(b->sheet, b->marker) - 1;
        for (int r = firstRow(b->sheet, *b); r >= 1 && r <= last; ++r)
            for (const auto &[col, items] : l.columns) Cell_BB->SetDroplistCell(col, r, b->sheet, items, 4);
    }
    // Table eight's single currency cell gets its list on the template too.
    Cell_BB->SetDroplistCell(Cells::t8Currency.col, Cells::t8Currency.row, kInvesteeTemplate, currencies, 4);
}

// ---------------------------------------------------------------- pages and sheets

void TFrm_QYSDSGL::PSetWizard(bool show) {
    rzpWizard->setVisible(show);
    // The guide and the editing panel take turns.
    RzP_Edit->setVisible(!show);
}

// True hides the whole guide group, not only table eight's part.
void TFrm_QYSDSGL::PShowFB8(bool hide) { grpwizard->setVisible(!hide); }

void TFrm_QYSDSGL::tbwizardClick() { PSetWizard(true); }
void TFrm_QYSDSGL::btn1Click() { PSetWizard(false); }

int TFrm_QYSDSGL::sheetOfItem(int item) const {
    // Returns -1 for an item outside the list or for an entry that is no number.
    if (item < 0 || item >= SheetIndexList.size()) return -1;
    bool ok = false;
    const int sheet = SheetIndexList[item].trimmed().toInt(&ok);
    return ok ? sheet : -1;
}

// Returns -1 for a sheet that is not listed, such as table eight's template.
int TFrm_QYSDSGL::itemOfSheet(int sheet) const { return int(SheetIndexList.indexOf(QString::number(sheet))); }

void TFrm_QYSDSGL::lblfbClick(int item) {
    // Shows the sheet of the guide's item, keeps the chooser in step and leaves the guide.
    const int sheet = sheetOfItem(item);
    if (sheet < 0) return;
    Cell_BB->SetCurSheet(sheet);
    Cell_BB->ShowSheetLabel(0, sheet);
    PSetHelpContentGL(sheet);
    cbBBSelect->setCurrentIndex(item);
    PSetWizard(false);
}

void TFrm_QYSDSGL::cbBBSelectChange() {
    const int sheet = sheetOfItem(cbBBSelect->currentIndex());
    // An item without a sheet changes nothing.
    if (sheet < 0) return;
    Cell_BB->SetCurSheet(sheet);
    Cell_BB->ShowSheetLabel(0, sheet);
    PSetHelpContentGL(sheet);
}

void TFrm_QYSDSGL::cbbFB8Select() {
    if (cbbFB8->count() == 0 || cbbFB8->currentIndex() < 0) return;
    PSetWizard(false);
    // The code takes the copies to start at chooser item 9, after tables zero to seven and table
    // nine, so entry i of cbbFB8 is chooser item i + 9.
    cbBBSelect->setCurrentIndex(cbbFB8->currentIndex() + 9);
    cbBBSelectChange();
}

void TFrm_QYSDSGL::btnfb8Click() {
    // The sheet shown before the dialog is shown again after it (found by its label, since adding
    // and removing investees moves the copies); when it is gone, the first sheet.
    const int before = sheetOfItem(cbBBSelect->currentIndex());
    const QString label = before >= 0 ? Cell_BB->GetSheetLabel(before) : QString();
    // The investees the dialog adds or removes change the report's workbook in memory only: they
    // are the report's unsaved input until the report is saved, and its close asks for them.
    const quint64 revision = Cell_BB->workbook().revision();
    if (showInvesteeDialog) showInvesteeDialog(*this);
    // Only a change of the workbook's revision marks the report's input as typed; a dialog closed
    // without a change leaves it as it was.
    if (Cell_BB->workbook().revision() != revision) unsavedInput().typed();
    // The lists are rebuilt and the workbook recalculated, since copies may have been added or
    // removed.
    PsetListValue();
    Cell_BB->CalculateAll();
    int item = 0;
    // The last item whose sheet still carries the earlier label wins; with none, item 0 is shown.
    for (int i = 0; i < SheetIndexList.size(); ++i)
        if (!label.isEmpty() && Cell_BB->GetSheetLabel(sheetOfItem(i)) == label) item = i;
    try {
        if (cbBBSelect->count() > 0) {
            cbBBSelect->setCurrentIndex(item);
            cbBBSelectChange();
        }
    } catch (...) {
        // caught: showing the earlier sheet again is a convenience; the workbook keeps what the dialog did
    }
}

void TFrm_QYSDSGL::PSetHelpContentGL(int sheet) {
    // Investee copies share the help of their template.
    PSetHelpContent(HelpKeyList, HelpTextList, HelpLinkList, sheet >= kFirstInvestee ? kInvesteeTemplate : sheet);
}

bool TFrm_QYSDSGL::eventFilter(QObject *watched, QEvent *event) {
    auto *label = qobject_cast<QLabel *>(watched);
    if (label && std::find(lblfb.begin(), lblfb.end(), label) != lblfb.end()) {
        if (label == lblfb[8]) return false;   // table eight opens through its investees
        if (event->type() == QEvent::MouseButtonRelease) lblfbClick(label->property("tag").toInt());
        else if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
            hoverLink(label, event->type() == QEvent::Enter);
        // Returning false lets the labels go on handling the event themselves.
        return false;
    }
    return TFrm_SingleParent::eventFilter(watched, event);
}

// ---------------------------------------------------------------- help

QString TFrm_QYSDSGL::helpKey(int sheet, int col, int row) {
    // Returns "col,row" in the template's numbering. The rows of a grown block share the key of
    // its first row, and the rows below a block are counted back from its marker; an empty key, as
    // on a marker row, means no help. Example on table three: with cell_3_4 moved from row 35 to
    // row 40, row 42 gives the key of column and row 37, as in the template.
    const auto key = [col](int r) { return QString::number(col) + QLatin1Char(',') + QString::number(r); };
    const auto m = [&](const char *marker) { return markRow(sheet, QString::fromLatin1(marker)); };
    switch (sheet) {
    case 1: {
        const int m1 = m("cell_1_1");
        // On table one only the block's rows, from 5 to the row above its marker, have help, all
        // under row 5's key.
        return row >= 5 && row < m1 ? key(5) : QString();
    }
    case 3:
    case 4: {
        const bool three = sheet == 3;
        const int first = three ? 19 : 16;
        const char *const names3[] = {"cell_3_1", "cell_3_2", "cell_3_3", "cell_3_4"};
        const char *const names4[] = {"cell_4_1", "cell_4_2", "cell_4_3", "cell_4_4"};
        const int m1 = m(three ? names3[0] : names4[0]), m2 = m(three ? names3[1] : names4[1]),
                  m3 = m(three ? names3[2] : names4[2]), m4 = m(three ? names3[3] : names4[3]);
        if (row < first) return key(row);
        if (row < m1) return key(first);
        // Between the first and second markers every row shares key 23 (21 on table four). The
        // third block starts two rows below the second marker; the row between them has its own
        // key further down.
        if (row > m1 && row < m2) return key(three ? 23 : 21);
        if (row >= m2 + 2 && row < m3) return key(three ? 28 : 27);
        if (row > m3 && row < m4) return key(32);
        // The rows around the blocks keep their own help, counted from the last block's end.
        if (m4 > 0 && row > m4) return key(row - m4 + 35);
        if (m2 > 0 && row == m2 + 1) return key(three ? 27 : 26);
        return QString();
    }
    case 7: {
        const int m1 = m("cell_7_1"), m2 = m("cell_7_2");
        // Table seven: the foreign block shares row 8's key, the four rows after its marker keep
        // keys 14 to 17, and the rows from there to the second marker share 18.
        if (row < 8) return key(row);
        if (row < m1) return key(8);
        if (row > m1 && row < m1 + 5) return key(row - m1 + 13);
        if (row >= m1 + 5 && row < m2) return key(18);
        if (m2 > 0 && row > m2) return key(row - m2 + 21);
        return QString();
    }
    case 9: {
        const int m1 = m("cell_9_1");
        // Table nine has one block, from row 26 to its marker, keyed 26.
        if (row < 26) return key(row);
        if (row < m1) return key(26);
        if (m1 > 0 && row > m1) return key(row - m1 + 28);
        return QString();
    }
    default: break;
    }
    if (sheet == kInvesteeTemplate || sheet >= kFirstInvestee) {
        // Table eight and its copies: rows in the template's numbering.
        const int m1 = m("cell_8_1"), m2 = m("cell_8_2");
        // Without either marker the rows keep their own numbers. The eight rows from cell_8_1's
        // marker take the template's 21 to 28, the shareholder block shares 29, and the rows below
        // cell_8_2 count on from 34.
        if (m1 == 0 || m2 == 0 || row < 18) return key(row);
        if (row < m1) return key(18);
        if (row < m1 + 8) return key(row - m1 + 21);
        if (row < m2) return key(29);
        if (row > m2) return key(row - m2 + 34);
        return QString();
    }
    // The main table and tables two, five and six have no growing blocks.
    return key(row);
}

void TFrm_QYSDSGL::Cell_BBSelChanged(int, int, int newcol, int newrow) {
    QString key;
    try {
        key = helpKey(Cell_BB->GetCurSheet(), newcol, newrow);
    } catch (...) {
        // caught: a cell without a help key shows no help; help is a convenience
        key.clear();
    }
    showCellHelp(key, newcol, newrow);
}

// ---------------------------------------------------------------- detail rows

void TFrm_QYSDSGL::Cell_BBMouseRClick(int, int) { pmQYSDSGLB->popup(QCursor::pos()); }

void TFrm_QYSDSGL::pmQYSDSGLBPopup() {
    const int item = cbBBSelect->currentIndex();
    for (QAction *a : menuItems) {
        const QString name = a->objectName();
        const GLDetailBlock *b = block(name.mid(name.indexOf(QLatin1Char('_')) + 1));
        // An item shows only on its own block's chooser item. Table eight's blocks, defined on the
        // template, show on every investee copy (items 9 and on).
        a->setVisible(b && item >= 0 && menuItemOfSheet(b->sheet == kInvesteeTemplate ? kFirstInvestee : b->sheet) ==
                                            (item >= 9 ? 9 : item));
    }
}

void TFrm_QYSDSGL::NInsertClick(const QString &marker) {
    Cell_BB->setFocus();
    const int sheet = Cell_BB->GetCurSheet();
    // The marker is looked up on the current sheet, so the same block works on any investee copy.
    // A sheet without the marker (0) gets no row.
    const int r = markRow(sheet, marker);
    if (r == 0) return;
    // The new row is asked for at the marker's row, across all columns of the sheet.
    Pinsertintorow(sheet, Cell_BB->GetCols(sheet), r);
    const GLDetailBlock *b = block(marker);
    if (b && b->labelRow > 0) {
        // Table seven: the block's label cell reaches down to the new row.
        const int label = b->labelAfter.isEmpty() ? b->labelRow : markRow(sheet, b->labelAfter) + b->labelRow;
        Cell_BB->MergeCells(2, label, 2, r);
        Cell_BB->MoveToCell(3, r);
    }
}

void TFrm_QYSDSGL::NDelClick(const QString &marker) {
    const GLDetailBlock *b = block(marker);
    if (!b) return;
    const int sheet = Cell_BB->GetCurSheet();
    const int r = markRow(sheet, marker);
    // The block runs from its first row to the row above its marker.
    if (r > 0 && r - firstRow(sheet, *b) > b->minRows) {
        Cell_BB->DeleteRow(r - 1, 1, sheet);
        return;
    }
    ui::dialogs().warn(b->minMessage, ui::titleSystemInfo());
}

// ---------------------------------------------------------------- save, check, print

std::vector<PrintRangeShift> TFrm_QYSDSGL::PrintShifts() {
    // Each numbered sheet with blocks moves by its last marker from that marker's template row.
    // Sheets 0, 2, 5 and 6 are named with no marker so that the any-sheet entry leaves them alone.
    // That entry thus covers the unnamed sheets: table eight's template and its copies.
    return {{1, QStringLiteral("cell_1_1"), 21}, {3, QStringLiteral("cell_3_4"), 35}, {4, QStringLiteral("cell_4_4"), 35},
            {7, QStringLiteral("cell_7_2"), 21}, {9, QStringLiteral("cell_9_1"), 28}, {2, {}, 0},
            {5, {}, 0},                          {6, {}, 0},
            // The main table has no block; the investee copies grow with their shareholders.
            {0, {}, 0}, {PrintRangeShift::kAnySheet, QStringLiteral("cell_8_2"), 34}};
}

// An empty closing, as print passes, keeps the default unchecked text.
TWorkbookSaveOptions TFrm_QYSDSGL::SaveOptions(const std::vector<int> &sheets, const QString &closing) {
    TWorkbookSaveOptions o;
    o.headerDate = TWorkbookSaveOptions::HeaderDate::Empty;
    o.sheets = sheets;
    o.errorNamesListPosition = true;
    o.ownParameters = std::vector<RowParameter>{{QStringLiteral("DEG_ID"), RowParameter::Value::DeclarationId},
                                                {QStringLiteral("ZBTAX_DATE"), RowParameter::Value::FillDate}};
    o.checkPath = TWorkbookSaveOptions::CheckPath::CellControl;
    o.checkedText = closing;
    if (!closing.isEmpty()) o.uncheckedText = closing;
    o.printTitle = kCaption;
    o.printShifts = PrintShifts();
    return o;
}

TWorkbookSaveOptions TFrm_QYSDSGL::SaveOptions(const QString &closing) const {
    std::vector<int> sheets;
    // The sheets run in chooser order, which is every sheet but table eight's template. A failing
    // row's error names its chooser position.
    for (const QString &s : SheetIndexList) sheets.push_back(s.toInt());
    TWorkbookSaveOptions o = SaveOptions(sheets, closing);
    // The preview takes the window's title in place of kCaption.
    o.printTitle = windowTitle();
    return o;
}

common::D_TaxKindRec TFrm_QYSDSGL::record() const {
    common::D_TaxKindRec rec;
    PinitDtaxkind(rec);
    rec.Btk_ID = TaxKind;
    rec.DT_LEVYTYPE = QStringLiteral("35");
    rec.UPLOADFILE = kSavedFile;
    // The header of this report carries no total.
    rec.DH_TOTAL = 0;
    return rec;
}

void TFrm_QYSDSGL::save(const QString &closing, bool check) {
    TWorkbookSaveOptions o = SaveOptions(closing);
    // A check-and-save whose rules could not run has saved unchecked data: it says so.
    if (check) o.uncheckedText = TWorkbookSaveOptions().uncheckedText;
    // dropped: the save says its outcome, saved or not, to the operator
    (void)fbSaveData(record(), check, o);
}

void TFrm_QYSDSGL::btnSaveClick() {
    TFrm_SingleParent::btnSaveClick();
    // The closing message names the save button's own caption, and no check runs.
    save(QStringLiteral("数据") + btnSave->text() + QStringLiteral("成功!"), false);
}

void TFrm_QYSDSGL::tbcheckClick() {
    TFrm_SingleParent::tbcheckClick();
    // The check button saves as well, with the check run first.
    save(QStringLiteral("数据") + tbcheck->text() + QStringLiteral("成功!"), true);
}

void TFrm_QYSDSGL::tbPrintClick() {
    TFrm_SingleParent::tbPrintClick();
    // dropped: a preview that did not run said why
    (void)fbPrintData(TaxKind, QStringLiteral("35"), kSavedFile, SaveOptions(QString()));
}

}  // namespace qx::business
