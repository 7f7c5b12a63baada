/*
 * Holds the screen-free rules of both settlement returns: their fixed profiles, the schedule list
 * by settlement type, type A's type-dependent formulas and locks, its growable blocks, help
 * lookup, the wizard's cell writes and the save options. A profile's `full` flag switches on every
 * type-A-only step. scheduleList feeds storedSheets, which becomes the stored sheets of
 * saveOptions. The block functions find a block's current end by its bottom marker on each call,
 * so they act on whatever size earlier inserts and deletions left, and rewrite the SUM totals
 * after changing rows.
 */
#include "qx/qysdshj/Settlement.h"

#include "qx/business/WorkbookInput.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/Trans.h"

namespace qx::qysdshj::settlement {

namespace {

// Input modes for SetCellInput; applyTypeFormulas unlocks a cell, writes its formula, then locks
// it again.
constexpr int kLocked = 5, kEditable = 1;

// Captions of list position 1, indexed by settlement type minus one; kCosts does the same for
// position 2 of type A.
const char *const kIncome[3] = {
    "企业所得税年度纳税申报表附表一(1):收入明细表",
    "企业所得税年度纳税申报表附表一(2):金融企业收入明细表",
    "企业所得税年度纳税申报表附表一(3):事业单位、社会团体、民办非企业单位收入明细表",
};
const char *const kCosts[3] = {
    "企业所得税年度纳税申报表附表二(1):成本费用明细表",
    "企业所得税年度纳税申报表附表二(2):金融企业成本费用明细表",
    "企业所得税年度纳税申报表附表二(3):事业单位、社会团体、民办非企业单位支出明细表",
};
// List positions 3 to 12 of type A: sheets 7 to 16.
const char *const kFixed[10] = {
    "企业所得税年度纳税申报表附表三:纳税调整项目明细表",
    "企业所得税年度纳税申报表附表四:企业所得税弥补亏损明细表",
    "企业所得税年度纳税申报表附表五:税收优惠明细表",
    "企业所得税年度纳税申报表附表六:境外所得税抵免计算明细表",
    "企业所得税年度纳税申报表附表七:以公允价值计量资产纳税调整表",
    "企业所得税年度纳税申报表附表八:广告费和业务宣传费跨年度纳税调整表",
    "企业所得税年度纳税申报表附表九:资产折旧、摊销纳税调整明细表 ",
    "企业所得税年度纳税申报表附表十:资产减值准备项目调整明细表",
    "企业所得税年度纳税申报表附表十一:长期股权投资所得（损失）明细表",
    "企业所得税年度纳税申报表:企业所得税备案类减免项目表",
};

QString u(const char *s) { return QString::fromUtf8(s); }
// Maps a 1-based column to its letter: 4 gives D, 19 gives S.
QString letter(int col) { return QString(QChar(u'A' + col - 1)); }

struct BlockShape {
    int sheet;
    const char *marker;      // the marker the item works on
    int firstRow;            // the first detail row
    int minMarkerRow;        // at or below this marker row the deletion is refused
    const char *refusal;
};
// Indirect reaches the return after the switch. The minimum marker rows match the refusals:
// schedule 11 details start at row 10, so a marker at 28 leaves rows 10 to 27, 18 rows; direct
// details start at 9, so a marker at 24 leaves 15.
BlockShape shapeOf(Block b) {
    switch (b) {
    case Block::Schedule11: return {15, "cell_15_1", 10, 28, "您不能再删除了,附表明细最小明细行数为18行"};
    case Block::Direct: return {10, "cell_10_1", 9, 24, "您不能再删除了,直接减免明细最小行数为15行"};
    case Block::Indirect: break;
    }
    return {10, "cell_10_2", 9, 39, "您不能再删除了,间接减免明细最小行数为15行"};
}

int mark(cell::SheetOps &cell, int sheet, const char *m) {
    return common::TCellControl::fiGetBottomMark(cell, sheet, QLatin1String(m));
}

// The total row of a block gets SUM(<X><first>:<X><last>) in its summed columns.
void writeTotals(cell::SheetOps &cell, int sheet, int totalRow, int first, int last) {
    // Sheet 15 sums columns D to R; sheet 10 sums D to S except K. For column 4 over rows 10 to 30
    // the formula is SUM(D10:D30).
    std::vector<int> cols;
    if (sheet == 15)
        for (int c = 4; c <= 18; ++c) cols.push_back(c);
    else
        for (int c = 4; c <= 19; ++c)
            if (c != 11) cols.push_back(c);
    for (int c : cols)
        cell.SetFormula(c, totalRow, sheet, QStringLiteral("SUM(%1%2:%1%3)").arg(letter(c)).arg(first).arg(last));
}

void grey(cell::SheetOps &cell, int col, int row, int sheet) {
    cell.SetCellBackColor(col, row, sheet, cell.FindColorIndex(0xE0E0E0, 1));
}

void lockedFormula(cell::SheetOps &cell, int col, int row, int sheet, const QString &f, bool makeGrey) {
    cell.SetFormula(col, row, sheet, f);
    cell.SetCellInput(col, row, sheet, kLocked);
    if (makeGrey) grey(cell, col, row, sheet);
}

}  // namespace

// Built once on first call and returned by reference; the forms hold that reference.
const Profile &profileA() {
    static const Profile p{QStringLiteral("QYSDSHJA.cll"), QStringLiteral("51HJA.dat"), QStringLiteral("13"),
                           QStringLiteral("QYSDSHJA"), QStringLiteral("企业所得税汇缴(A类)"), 6, 47, true,
                           QStringLiteral("校验并且保存成功!")};
    return p;
}

const Profile &profileB() {
    static const Profile p{QStringLiteral("QYSDSHJB.cll"), QStringLiteral("51HJB.dat"), QStringLiteral("14"),
                           QStringLiteral("QYSDSHJB"), QStringLiteral("企业所得税汇缴(B类)"), 6, 26, false,
                           QStringLiteral("保存成功!")};
    return p;
}

// Type A lists 13 positions (0, the type, the type plus 3, then sheets 7 to 16); type B stops
// after two. An unknown type leaves positions 1 and 2 as empty strings, so later positions keep
// their numbers, and the ternaries never index the tables with it.
ScheduleList scheduleList(const Profile &p, int type) {
    ScheduleList l;
    const bool known = type >= 1 && type <= 3;
    l.sheets << QStringLiteral("0") << (known ? QString::number(type) : QString());
    l.captions << QStringLiteral("主表") << (known ? u(kIncome[type - 1]) : QString());
    if (!p.full) return l;
    l.sheets << (known ? QString::number(type + 3) : QString());
    l.captions << (known ? u(kCosts[type - 1]) : QString());
    for (int i = 0; i < 10; ++i) {
        l.sheets << QString::number(7 + i);
        l.captions << u(kFixed[i]);
    }
    return l;
}

// Empty entries fail toInt and are skipped: type 2 stores 0, 2, 5, 7 to 16; an unknown type stores
// 0 and 7 to 16.
std::vector<int> storedSheets(const ScheduleList &list) {
    std::vector<int> sheets;
    for (const QString &s : list.sheets) {
        bool ok = false;
        const int n = s.toInt(&ok);
        if (ok) sheets.push_back(n);
    }
    return sheets;
}

QString versionSheetLabel() { return QStringLiteral("企业所得税备案类减免项目表"); }

bool hasVersionSheet(const cell::SheetOps &cell) {
    for (int s = 0; s < cell.GetTotalSheets(); ++s)
        if (cell.GetSheetLabel(s).trimmed() == versionSheetLabel()) return true;
    return false;
}

// Both cells are greyed for any type, even one the early return then leaves without formulas. With
// fb3_R26_1 at 1000 and fb1_1_R1_1 at 100000, the type 1 formula tests 600 - 500 = 100 > 0 and
// yields 500, the smaller of the two limits.
void applyTypeFormulas(cell::SheetOps &cell, int type) {
    grey(cell, 6, 33, 7);
    grey(cell, 4, 10, 12);
    static const char *const entertainment[3] = {
        "if(Round(fb3_R26_1*0.6-fb1_1_R1_1*0.005,2)>0,Round(fb1_1_R1_1*0.005,2),Round(fb3_R26_1*0.6,2))",
        "if(Round(fb3_R26_1*0.6-(fb1_2_R1_1+fb1_2_R38_1)*0.005,2)>0,Round((fb1_2_R1_1+fb1_2_R38_1)*0.005,2),"
        "Round(fb3_R26_1*0.6,2))",
        "if(Round(fb3_R26_1*0.6-(fb1_3_R2_1+fb1_3_R3_1+fb1_3_R4_1+fb1_3_R5_1+fb1_3_R6_1+fb1_3_R7_1)*0.005,2)>0,"
        "Round((fb1_3_R2_1+fb1_3_R3_1+fb1_3_R4_1+fb1_3_R5_1+fb1_3_R6_1+fb1_3_R7_1)*0.005,2),Round(fb3_R26_1*0.6,2))",
    };
    static const char *const sales[3] = {"fb1_1_R1_1", "fb1_2_R1_1+fb1_2_R38_1", "main_R1_1"};
    if (type < 1 || type > 3) return;
    cell.SetCellInput(6, 33, 7, kEditable);
    cell.SetFormula(6, 33, 7, u(entertainment[type - 1]));
    cell.SetCellInput(6, 33, 7, kLocked);
    cell.SetCellInput(4, 10, 12, kEditable);
    cell.SetFormula(4, 10, 12, u(sales[type - 1]));
    cell.SetCellInput(4, 10, 12, kLocked);
    switch (type) {
    case 1:
        lockedFormula(cell, 7, 9, 7, QStringLiteral("fb1_1_R13_1"), true);
        lockedFormula(cell, 8, 28, 7, QStringLiteral("fb2_1_R12_1"), true);
        break;
    case 2:
        lockedFormula(cell, 7, 9, 7, QStringLiteral("fb1_2_R38_1"), true);
        lockedFormula(cell, 8, 28, 7, QStringLiteral("fb2_2_R41_1"), true);
        break;
    default:
        // Only type 3 gets here: the two sheet-7 cells lose their formulas and become editable.
        for (const auto &[c, r] : {std::pair{7, 9}, std::pair{8, 28}}) {
            cell.SetFormula(c, r, 7, QString());
            cell.SetCellInput(c, r, 7, kEditable);
        }
        lockedFormula(cell, 6, 16, 0, QStringLiteral("fb1_3_R8_1"), true);
        break;
    }
}

// Both paths read the markers before inserting and write the totals one row below the old marker,
// summed from the first detail row to the old marker row.
bool insertBlockRow(cell::SheetOps &cell, Block block) {
    const BlockShape b = shapeOf(block);
    const int cols = cell.GetCols(b.sheet);
    if (block == Block::Schedule11) {
        const int m = mark(cell, b.sheet, "cell_15_1");
        if (m == 0) return false;
        business::workbookinput::insertDetailRow(cell, b.sheet, cols, m);
        writeTotals(cell, b.sheet, m + 1, 10, m);
        return true;
    }
    // Sheet 10 needs both markers even for a direct insert: the total rewritten is the one under
    // cell_10_2, summed from row 9, and the column-B merges run between the markers.
    const int m1 = mark(cell, b.sheet, "cell_10_1"), m2 = mark(cell, b.sheet, "cell_10_2");
    if (m1 == 0 || m2 == 0) return false;
    business::workbookinput::insertDetailRow(cell, b.sheet, cols, block == Block::Direct ? m1 : m2);
    writeTotals(cell, b.sheet, m2 + 1, 9, m2);
    // The label cell of column B spans the grown block.
    cell.SetCurSheet(b.sheet);
    // MergeCells takes no sheet, so the current sheet is set first.
    if (block == Block::Direct) cell.MergeCells(2, 9, 2, m1);
    else cell.MergeCells(2, m1, 2, m2);
    return true;
}

// Removes the row just above the marker, the last detail row. Example: direct with cell_10_1 at 25
// deletes row 24; at 24 the refusal comes back and nothing changes.
QString deleteBlockRow(cell::SheetOps &cell, Block block) {
    const BlockShape b = shapeOf(block);
    const int m = mark(cell, b.sheet, b.marker);
    if (m == 0) return {};
    if (m <= b.minMarkerRow) return u(b.refusal);
    cell.DeleteRow(m - 1, 1, b.sheet);
    // The total is written after the deletion, over every detail row that is left (written
    // before it, a deletion inside the range would leave the last detail row out of the sum).
    const int total = mark(cell, b.sheet, block == Block::Schedule11 ? "cell_15_1" : "cell_10_2");
    // For both sheet-10 blocks the total is the one under cell_10_2, summed from row 9; without
    // that marker the sums stay as they were.
    if (total > 0) writeTotals(cell, b.sheet, total, b.firstRow, total - 1);
    return {};
}

int helpKeyRow(cell::SheetOps &cell, int sheet, int row) {
    // Example: with cell_10_2 grown from 39 to 42, row 42 maps to 39 and row 45 to 42.
    if (sheet == 10 && row >= 39) return row + 39 - mark(cell, 10, "cell_10_2");
    if (sheet == 15 && row >= 28) return row + 28 - mark(cell, 15, "cell_15_1");
    return row;
}

std::vector<business::PrintRangeShift> printShifts() {
    return {{10, QStringLiteral("cell_10_2"), 39}, {15, QStringLiteral("cell_15_1"), 28}};
}

// Type A sheet 7 with settlement type 2 gives cellhelp7_2.txt; type B sheet 3 gives
// cellhelpB3.txt.
QString helpFileName(const Profile &p, int sheet, int type) {
    if (!p.full) return sheet == 0 ? QStringLiteral("cellhelpB.txt") : QStringLiteral("cellhelpB%1.txt").arg(sheet);
    if (sheet == 0 || sheet == 7) return QStringLiteral("cellhelp%1_%2.txt").arg(sheet).arg(type);
    return QStringLiteral("cellhelp%1.txt").arg(sheet);
}

void writeWizardCells(cell::SheetOps &cell, const Profile &p, const QDate &start, const QDate &end,
                      const common::TTrans &trans, const QDate &today) {
    const QString iso = QStringLiteral("yyyy-MM-dd");
    cell.SetCellString(4, 4, 0, start.toString(iso));
    cell.SetCellString(6, 4, 0, end.toString(iso));
    cell.SetCellString(4, 5, 0, trans.GetQYMC());
    cell.SetCellString(4, 6, 0, trans.GetSWDJZH());
    cell.SetCellString(6, 2, 0, p.full ? QStringLiteral("0") : QStringLiteral("1"));
    const QString todayText = today.toString(iso);
    if (!p.full) {
        for (int s = 1; s <= 3; ++s) cell.SetCellDateTime(3, 5, s, todayText);
        return;
    }
    cell.SetCellDouble(7, 2, 0, trans.Getqysdssblx());
    for (int s = 1; s <= 14; ++s) cell.SetCellDateTime(3, 5, s, todayText);
    cell.SetCellDateTime(4, 5, 15, todayText);
    const int y = start.year();
    // Years count back from the start year: with 2008, sheet 15 rows 35 to 31 get 2007 to 2003 and
    // sheet 8 rows 10 to 15 get 2003 to 2008.
    for (int i = 1; i <= 5; ++i) cell.SetCellDouble(4, 36 - i, 15, y - i);       // rows 35 .. 31
    for (int i = 0; i <= 5; ++i) cell.SetCellDouble(4, 10 + i, 8, y - 5 + i);   // rows 10 .. 15
}

// The header date is the first 4 characters of sheet-0 cell (4,4), where the wizard writes the
// period start, so 2008-01-01 gives 2008. Type B reports the same text checked or not.
business::TWorkbookSaveOptions saveOptions(const Profile &p, const ScheduleList &list, bool check) {
    business::TWorkbookSaveOptions o;
    o.headerDate = business::TWorkbookSaveOptions::HeaderDate::CellPrefix;
    o.headerDateCell = {4, 4, 0};
    o.headerDateLength = 4;
    o.sheets = storedSheets(list);
    o.errorNamesListPosition = true;
    o.checkPath = business::TWorkbookSaveOptions::CheckPath::CellControl;
    o.checkedText = p.checkedText;
    o.uncheckedText = p.full ? QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!") : p.checkedText;
    (void)check;
    if (p.full) o.printShifts = printShifts();
    return o;
}

}  // namespace qx::qysdshj::settlement
