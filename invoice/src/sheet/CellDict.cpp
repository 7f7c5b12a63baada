/*
 * Fills spreadsheet cells from dictionary tables: for each template range recorded in ZN_DICT_CELL
 * it either installs a drop-down list of dictionary names or writes the one default entry. A child
 * range takes its entries from ZN_DICT_DETIAL, filtered by the text of its parent cell. Every
 * public function first resolves its ranges through the query helpers and only then writes through
 * cell::SheetOps, one cell at a time via eachCell. initCellDefaultValue writes a parent's default
 * before reading the parent cell back, so the children are filtered by that newly written value.
 */
#include "qx/invoice/CellDict.h"

#include "qx/cell/SheetOps.h"

#include <QStringList>
#include <vector>

namespace qx::invoice {

namespace {

// Ends every drop-down item, the last one included: the entries A and B give "A\r\nB\r\n".
const QString kCrLf = QStringLiteral("\r\n");

// Copies the ZN_DICT_CELL row at the query's current position into the struct; the five
// coordinates are narrowed to int.
TZN_DICT_CELL rowOf(const db::Query &q) {
    TZN_DICT_CELL d;
    d.DICTTYPEID = q.text(QStringLiteral("DICTTYPEID"));
    d.CELL_NAME = q.text(QStringLiteral("CELL_NAME"));
    d.SHEETNUM = int(q.integer(QStringLiteral("SHEETNUM")));
    d.STARTROWNUM = int(q.integer(QStringLiteral("STARTROWNUM")));
    d.STARTCOLNUM = int(q.integer(QStringLiteral("STARTCOLNUM")));
    d.ENDROWNUM = int(q.integer(QStringLiteral("ENDROWNUM")));
    d.ENDCOLNUM = int(q.integer(QStringLiteral("ENDCOLNUM")));
    d.IFCHANGE = q.text(QStringLiteral("IFCHANGE"));
    return d;
}

// Every dictionary range of a template, in table order.
std::vector<TZN_DICT_CELL> rangesOf(db::Connection &conn, const QString &cellName) {
    db::Query q(conn, QStringLiteral("select t.* from ZN_DICT_CELL t where t.CELL_NAME = :NAME order by t.rowid"));
    q.bind(QStringLiteral("NAME"), cellName).open();
    std::vector<TZN_DICT_CELL> ranges;
    for (; !q.eof(); q.next()) ranges.push_back(rowOf(q));
    return ranges;
}

// The range bound exactly as `pos` describes it, if any.
bool exactRange(db::Connection &conn, const TZN_DICT_CELL &pos, TZN_DICT_CELL &found) {
    // Matches the template, the sheet and all four corners; when several rows match, the first by
    // rowid wins. With no match, found is left untouched and false is returned.
    db::Query q(conn, QStringLiteral("select t.* from ZN_DICT_CELL t where t.CELL_NAME = :NAME and t.SHEETNUM = :SHEET "
                                     "and t.STARTROWNUM = :R1 and t.STARTCOLNUM = :C1 and t.ENDROWNUM = :R2 "
                                     "and t.ENDCOLNUM = :C2 order by t.rowid"));
    q.bind(QStringLiteral("NAME"), pos.CELL_NAME)
        .bind(QStringLiteral("SHEET"), pos.SHEETNUM)
        .bind(QStringLiteral("R1"), pos.STARTROWNUM)
        .bind(QStringLiteral("C1"), pos.STARTCOLNUM)
        .bind(QStringLiteral("R2"), pos.ENDROWNUM)
        .bind(QStringLiteral("C2"), pos.ENDCOLNUM)
        .open();
    if (q.eof()) return false;
    found = rowOf(q);
    return true;
}

// The first range of each child type of the type bound to the parent cell.
std::vector<TZN_DICT_CELL> childRanges(db::Connection &conn, const TZN_DICT_CELL &parent) {
    std::vector<TZN_DICT_CELL> children;
    // The parent's type is that of the first range, by rowid, whose rectangle on the parent's
    // sheet holds the parent's top-left cell; if no range holds it, there are no children.
    db::Query type(conn, QStringLiteral("select t.DICTTYPEID from ZN_DICT_CELL t where t.CELL_NAME = :NAME "
                                        "and t.SHEETNUM = :SHEET and t.STARTROWNUM <= :ROW and t.STARTCOLNUM <= :COL "
                                        "and t.ENDROWNUM >= :ROW and t.ENDCOLNUM >= :COL order by t.rowid"));
    type.bind(QStringLiteral("NAME"), parent.CELL_NAME)
        .bind(QStringLiteral("SHEET"), parent.SHEETNUM)
        .bind(QStringLiteral("ROW"), parent.STARTROWNUM)
        .bind(QStringLiteral("COL"), parent.STARTCOLNUM)
        .open();
    if (type.eof()) return children;
    // Child types are those marked ZN_IFCHILDNODE = 2 whose DICTUPTYPEID is the parent's type.
    db::Query kids(conn, QStringLiteral("select t.DICTTYPEID from ZN_DICT_TYPE t where t.ZN_IFCHILDNODE = 2 "
                                        "and t.DICTUPTYPEID = :TYPE order by t.rowid"));
    kids.bind(QStringLiteral("TYPE"), type.text(QStringLiteral("DICTTYPEID"))).open();
    for (; !kids.eof(); kids.next()) {
        // Only the first range of each child type in the template is taken, on whatever sheet it
        // lies; a child type with no range adds nothing.
        db::Query range(conn, QStringLiteral("select t.* from ZN_DICT_CELL t where t.DICTTYPEID = :TYPE "
                                             "and t.CELL_NAME = :NAME order by t.rowid limit 1"));
        range.bind(QStringLiteral("TYPE"), kids.text(QStringLiteral("DICTTYPEID")))
            .bind(QStringLiteral("NAME"), parent.CELL_NAME)
            .open();
        if (!range.eof()) children.push_back(rowOf(range));
    }
    return children;
}

template <typename F>
void eachCell(const TZN_DICT_CELL &r, F &&f) {
    // Visits every cell of the inclusive rectangle, column by column; a range whose end lies
    // before its start visits nothing. Columns 2 to 3 and rows 3 to 4 give (2,3), (2,4), (3,3),
    // (3,4).
    for (int col = r.STARTCOLNUM; col <= r.ENDCOLNUM; ++col)
        for (int row = r.STARTROWNUM; row <= r.ENDROWNUM; ++row) f(col, row);
}

}  // namespace

// The dictionaries are read before the sheet is touched: a read that fails raises db::Error to the
// form's step, which says it with its cause, and the cells keep what they held.

void InitCellDorplist(cell::SheetOps &cell, const QString &cellName, db::Connection &conn) {
    // Each range is filled as a top-level list with no parent value.
    for (const TZN_DICT_CELL &r : rangesOf(conn, cellName)) InitCellDorplistByPos(cell, r, QString(), DictList, conn);
}

void InitCellDorplistByPos(cell::SheetOps &cell, const TZN_DICT_CELL &pos, const QString &parentValue, int mode,
                           db::Connection &conn) {
    // range stays default-built when exactRange fails; values then stays empty and the function
    // returns before range is used.
    TZN_DICT_CELL range;
    QStringList values;
    if (exactRange(conn, pos, range)) {
        // DictList lists every entity name of the type; any other mode lists the detail names of
        // the type whose DICTTYPENAME equals parentValue.
        if (mode == DictList) {
            db::Query q(conn, QStringLiteral("select t.DICTNAME from ZN_DICT_ENTITY t where t.DICTTYPEID = :TYPE "
                                             "order by t.DICTNAME"));
            q.bind(QStringLiteral("TYPE"), range.DICTTYPEID).open();
            for (; !q.eof(); q.next()) values << q.text(QStringLiteral("DICTNAME"));
        } else {
            db::Query q(conn, QStringLiteral("select t.DICTDTTAILNAME from ZN_DICT_DETIAL t where t.DICTDETAILTYPEID = "
                                             ":TYPE and t.DICTTYPENAME = :PARENT order by t.DICTDTTAILNAME"));
            q.bind(QStringLiteral("TYPE"), range.DICTTYPEID).bind(QStringLiteral("PARENT"), parentValue).open();
            for (; !q.eof(); q.next()) values << q.text(QStringLiteral("DICTDTTAILNAME"));
        }
    }
    // The cells of pos are cleared even when no range matches or the list is empty, so a child
    // whose parent value changed loses its old text.
    eachCell(pos, [&](int col, int row) { cell.SetCellString(col, row, pos.SHEETNUM, QString()); });
    if (values.isEmpty()) return;
    QString items;
    for (const QString &v : values) items += v + kCrLf;
    // IFCHANGE "1" gives style 6; any other value gives style 4.
    const int style = range.IFCHANGE == QLatin1String("1") ? 6 : 4;
    eachCell(range, [&](int col, int row) {
        // Each cell is first set with an empty list at style 6 and then given the items with the
        // chosen style.
        cell.SetDroplistCell(col, row, range.SHEETNUM, QString(), 6);
        cell.SetDroplistCell(col, row, range.SHEETNUM, items, style);
    });
}

void InitCellChildDorplistByPos(cell::SheetOps &cell, const TZN_DICT_CELL &parent, const QString &parentValue,
                                db::Connection &conn) {
    // Each child range is refilled from the details that belong to parentValue.
    for (const TZN_DICT_CELL &child : childRanges(conn, parent))
        InitCellDorplistByPos(cell, child, parentValue, DictChildList, conn);
}

void initCellDefaultValue(cell::SheetOps &cell, const QString &cellName, db::Connection &conn) {
    for (const TZN_DICT_CELL &r : rangesOf(conn, cellName)) {
        initCellDefaultValueByPos(cell, r, QString(), DictList, conn);
        // Read after the parent's default is written, so the children are filtered by the new
        // value; when no default was found, this is whatever the cell already held.
        const QString parentValue = cell.GetCellString(r.STARTCOLNUM, r.STARTROWNUM, r.SHEETNUM);
        initCellChildDefaultValueByPos(cell, r, parentValue, conn);
    }
}

void initCellDefaultValueByPos(cell::SheetOps &cell, const TZN_DICT_CELL &pos, const QString &parentValue, int mode,
                               db::Connection &conn) {
    TZN_DICT_CELL range;
    // A pos with no exact row in ZN_DICT_CELL is left as it is.
    if (!exactRange(conn, pos, range)) return;
    QVariant value;
    if (mode == DictList) {
        // Only entries flagged IFdefault = '1' count; when several are flagged, the alphabetically
        // first name is used.
        db::Query q(conn, QStringLiteral("select t.DICTNAME from ZN_DICT_ENTITY t where t.IFdefault = '1' "
                                         "and t.DICTTYPEID = :TYPE order by t.DICTNAME limit 1"));
        value = q.bind(QStringLiteral("TYPE"), range.DICTTYPEID).scalar();
    } else {
        db::Query q(conn, QStringLiteral("select t.DICTDTTAILNAME from ZN_DICT_DETIAL t where t.IFdefault = '1' "
                                         "and t.DICTDETAILTYPEID = :TYPE and t.DICTTYPENAME = :PARENT "
                                         "order by t.DICTDTTAILNAME limit 1"));
        value = q.bind(QStringLiteral("TYPE"), range.DICTTYPEID).bind(QStringLiteral("PARENT"), parentValue).scalar();
    }
    // When scalar gives no valid value, the cells are not cleared and keep their text.
    if (!value.isValid()) return;
    const QString text = value.toString();
    eachCell(range, [&](int col, int row) { cell.SetCellString(col, row, range.SHEETNUM, text); });
}

void initCellChildDefaultValueByPos(cell::SheetOps &cell, const TZN_DICT_CELL &parent, const QString &parentValue,
                                    db::Connection &conn) {
    // Writes into each child range the default detail found under parentValue.
    for (const TZN_DICT_CELL &child : childRanges(conn, parent))
        initCellDefaultValueByPos(cell, child, parentValue, DictChildList, conn);
}

}  // namespace qx::invoice
