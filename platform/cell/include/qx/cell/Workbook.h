#pragma once
// The workbook model behind the sheet widget: sheets, cells, styles, input rules, merges, sizes,
// print set-up, named cells, formulas with dependency-ordered recalculation, and the .cll file.
// No widgets; the widget (TCell) shows a Workbook and maps the control's operations onto it.
//
// Addressing: sheets from 0, columns and rows from 1, a cell is (col, row, sheet). Counts follow
// the control: cols(sheet) and rows(sheet) include the header index 0, so the last column is
// cols(sheet) - 1 and the last row rows(sheet) - 1. Operations on a sheet index or cell outside
// the sheet do nothing (setters answer false) and readers answer empty / 0 / defaults.
//
// Recalculation: every write records what changed; the next read of any value (or
// calculateAll) recalculates the formulas that depend on the change, in dependency order.
// Structural changes (rows, columns, sheets, names, formulas) recalculate everything on the
// next read. Not thread-safe: one workbook belongs to one thread.
#include "qx/ReadBounds.h"
#include "qx/cell/Formula.h"
#include "qx/cell/Style.h"
#include "qx/cell/Value.h"
#include "qx/WriteFailure.h"
#include "qx/ReadBounds.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace qx::cell {

// ---- limits (a file or an operation beyond them is refused) ----
constexpr int kMaxSheets = 256;
constexpr int kMaxCols = 1024;           // cols() at most kMaxCols + 1
constexpr int kMaxRows = 65536;          // rows() at most kMaxRows + 1
constexpr int kMaxTextLength = 32767;    // characters of one cell text, tip or label
constexpr int kMaxDropItems = 4096;
constexpr qint64 kMaxCellsPerFile = 2'000'000;
constexpr qint64 kMaxImageBytes = qx::bounds::Picture;
constexpr qint64 kMaxFileBytes = qx::bounds::WorkbookFile;
constexpr int kMaxJsonDepth = 32;

// ---- file answers ----
// openFile: 1 opened; otherwise nothing changes in the open workbook.
namespace OpenCode {
constexpr int Opened = 1;
constexpr int FileMissing = -1;      // no such file, or it cannot be read
constexpr int WrongPassword = -2;    // encrypted and the password does not open it (also: none given)
constexpr int Damaged = -3;          // not a workbook, truncated, altered, or beyond the limits
}
// saveFile: 1 written; below 1 not written and the previous file (if any) is left as it was.
namespace SaveCode {
constexpr int Saved = 1;
constexpr int WriteFailed = 0;       // the folder or file cannot be written
constexpr int EncodeFailed = -1;     // the encryption failed
}

// A rectangle of cells, corners included; normalised (c1 <= c2, r1 <= r2) by `normalized()`.
struct Range {
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    Range() = default;
    Range(int col1, int row1, int col2, int row2) : c1(col1), r1(row1), c2(col2), r2(row2) {}
    Range normalized() const;
    bool contains(int c, int r) const { return c >= c1 && c <= c2 && r >= r1 && r <= r2; }
    bool intersects(const Range &o) const { return c1 <= o.c2 && o.c1 <= c2 && r1 <= o.r2 && o.r1 <= r2; }
    bool isSingleCell() const { return c1 == c2 && r1 == r2; }
    int width() const { return c2 - c1 + 1; }
    int height() const { return r2 - r1 + 1; }
    bool operator==(const Range &) const = default;
};

struct CellAddress {
    int col = 0, row = 0, sheet = 0;
    bool operator==(const CellAddress &) const = default;
};

class FormulaTree;   // parsed formula (internal)

template <class T>
class SharedTable;

// A value that never changes once made, shared by every cell that holds the same one: a sheet of
// thousands of cells styled alike keeps one style, and a cell's style costs a pointer. A change
// makes a new value (the workbook hands out the one it already has for an equal value). Empty
// stands for T's default value, which costs nothing. Read it as the value: `cell.style->font`,
// `*cell.style`, or passed where a `const T &` is taken.
template <class T>
class SharedValue {
public:
    SharedValue() = default;
    // A value of its own (an allocation unless it is the default); the workbook shares equal ones.
    SharedValue(const T &v) : p_(v == defaultValue() ? nullptr : new Box{1, v}) {}
    SharedValue(const SharedValue &o) noexcept : p_(o.p_) { hold(); }
    SharedValue(SharedValue &&o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    SharedValue &operator=(const SharedValue &o) noexcept {
        SharedValue(o).swap(*this);
        return *this;
    }
    SharedValue &operator=(SharedValue &&o) noexcept {
        SharedValue(std::move(o)).swap(*this);
        return *this;
    }
    ~SharedValue() { release(); }
    void swap(SharedValue &o) noexcept { std::swap(p_, o.p_); }

    const T &get() const { return p_ ? p_->value : defaultValue(); }
    const T &operator*() const { return get(); }
    const T *operator->() const { return &get(); }
    operator const T &() const { return get(); }
    bool isDefault() const { return !p_; }
    // The same value (the same object, or equal ones).
    bool operator==(const SharedValue &o) const { return p_ == o.p_ || get() == o.get(); }
    bool operator==(const T &v) const { return get() == v; }
    static const T &defaultValue() {
        static const T d;
        return d;
    }

private:
    template <class>
    friend class SharedTable;
    // The value with the count of its holders: a cell holds a single pointer.
    struct Box {
        std::atomic<long> holders;
        const T value;
    };
    void hold() const noexcept {
        if (p_) p_->holders.fetch_add(1, std::memory_order_relaxed);
    }
    void release() noexcept {
        if (p_ && p_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete p_;
        p_ = nullptr;
    }
    long holders() const { return p_ ? p_->holders.load(std::memory_order_relaxed) : 0; }
    Box *p_ = nullptr;   // null: the default value; never a default value
};

// What a cell holds beyond its value and style: a formula, an input rule, a tip, a picture. Most
// cells of a report have none of them, and hold it as one empty pointer.
struct CellExtras {
    std::shared_ptr<const FormulaTree> formula;
    SharedValue<InputRule> input;
    SharedValue<QString> tip;
    SharedValue<CellImage> image;
    bool operator==(const CellExtras &o) const {
        return formula == o.formula && input == o.input && tip == o.tip && image == o.image;
    }
};

// A cell as a sheet holds it: its value and style, and the rest behind one pointer, so that a
// report of hundreds of thousands of cells touches as little memory as their values need (a cell
// is 48 bytes). The rest is read through `formula()`, `input()`, `tip()` and `image()`, and each
// part is changed alone through its setter; cells copied share what they hold until one changes.
struct Cell {
    Value value;                                   // for a formula cell: its last result
    SharedValue<CellStyle> style;

    // Null: no formula.
    const std::shared_ptr<const FormulaTree> &formula() const { return extras_->formula; }
    const SharedValue<InputRule> &input() const { return extras_->input; }
    const SharedValue<QString> &tip() const { return extras_->tip; }       // `*cell.tip()`, `cell.tip()->isEmpty()`
    const SharedValue<CellImage> &image() const { return extras_->image; }  // `cell.image()->index` is -1 without one
    void setFormula(std::shared_ptr<const FormulaTree> f);
    void setInput(SharedValue<InputRule> rule);
    void setTip(SharedValue<QString> tip);
    void setImage(SharedValue<CellImage> image);
    // All four at once, as a file is read.
    void setExtras(const CellExtras &e) { extras_ = SharedValue<CellExtras>(e); }
    bool sameExtras(const Cell &o) const { return extras_ == o.extras_; }
    bool hasExtras() const { return !extras_.isDefault(); }

    bool hasFormula() const { return hasExtras() && formula() != nullptr; }
    // A cell that holds nothing but its style: no value, formula, tip, image, and the default rule.
    bool holdsOnlyStyle() const;
    // A cell with nothing in it: no value, formula, tip, image, and default style and rule.
    bool isBlank() const { return style.isDefault() && holdsOnlyStyle(); }

private:
    // Gives this cell its own extras with `part` set to `v`; nothing changes when it holds `v` already.
    template <class T>
    void setPart(T CellExtras::*part, T v);
    SharedValue<CellExtras> extras_;
};

// Per-sheet display switches (ShowSheetLabel, ShowTopLabel, ... SetSelectMode, SetScreenScale).
struct SheetView {
    bool showSheetLabel = true;
    bool showTopLabel = true;       // column letters
    bool showSideLabel = true;      // row numbers
    bool showGridLine = true;
    bool showFixedLines = true;
    int fixedRows = 0;              // rows 1..fixedRows stay on screen when scrolling
    int fixedCols = 0;
    int selectMode = 0;             // 0 cells and ranges; the widget defines further modes
    double screenScale = 1.0;       // 0.1 .. 4
    int currentCol = 1;             // the cursor of this sheet
    int currentRow = 1;
    bool operator==(const SheetView &) const = default;
};

// Print set-up of a sheet. Margins in tenths of a millimetre; paper as the printer paper code
// (9 = A4, 8 = A3, 11 = A5, 1 = Letter, 256 = user size in paperWidth/paperHeight tenths mm).
struct PrintSetup {
    std::optional<Range> range;     // unset: the whole sheet (see Workbook::printRange)
    int marginLeft = 190, marginTop = 250, marginRight = 190, marginBottom = 250;
    int paper = 9;
    int paperWidth = 0, paperHeight = 0;
    bool landscape = false;
    bool operator==(const PrintSetup &) const = default;
};

// Workbook-wide switches (the control's Boolean properties and Border).
struct WorkbookOptions {
    bool readOnly = false;           // WorkbookReadonly
    bool allowDragdrop = true;
    bool allowPaste = true;
    bool allowExtend = true;         // typing past the last row/column grows the sheet
    bool allowSizeColInGrid = true;
    bool allowSizeRowInGrid = true;
    bool showCellTip = true;
    int border = 1;                  // 0 no frame around the control
    bool showPageBreak = true;
    bool undoEnabled = false;
    bool operator==(const WorkbookOptions &) const = default;
};

struct NamedCell {
    QString name;
    CellAddress cell;
};

// Paste kinds: what a paste carries from the copied block.
namespace PasteKind {
constexpr int All = 0;        // values, formulas, styles, input rules, tips, images
constexpr int Contents = 1;   // values and formulas (formulas move with the target)
constexpr int Values = 2;     // values only (formula results become constants)
constexpr int Formats = 3;    // styles, input rules, tips
}
// Clear kinds (ClearArea's last argument, Clear's argument).
namespace ClearKind {
constexpr int All = 0;        // the cell becomes blank
constexpr int Contents = 1;   // values and formulas; styles and rules stay
constexpr int Formats = 2;    // styles and input rules; the value stays
}

// A copied block of cells (CopyRange), pasted with Workbook::paste.
struct CellBlock {
    int sheet = -1;               // source sheet (-1: empty block)
    Range source;
    std::vector<std::optional<Cell>> cells;   // row-major, source.width() x source.height()
    std::vector<Range> merges;    // merges inside the source, relative to its top-left (1-based)
    bool isEmpty() const { return sheet < 0; }
};

// The merged ranges of a sheet, in the order they were made, with an index by row: finding the
// merges a cell or a range touches costs the rows it spans, not the number of merges on the sheet,
// so that a report of thousands of merged blocks is built in linear time. Every change of the
// merges goes through here and keeps the index in step; a change that moves a few merges and
// removes none re-indexes those few.
class MergeList {
public:
    const std::vector<Range> &ranges() const { return ranges_; }
    size_t size() const { return ranges_.size(); }
    bool empty() const { return ranges_.empty(); }
    // The merge holding the cell, if any.
    std::optional<Range> at(int col, int row) const;
    // Whether any merge intersects `r`.
    bool intersectsAny(const Range &r) const;
    // Adds `r` after dissolving the merges it intersects.
    void add(const Range &r);
    // Adds each column of `cols` over rows r1..r2 as `add` would one by one, in their order. Columns
    // strictly ascending over rows where nothing is merged within the block's bounds yet (rows
    // just made) take one test for all.
    void addColumns(int r1, int r2, const std::vector<int> &cols);
    // Dissolves every merge that intersects `r`.
    void removeIntersecting(const Range &r);
    // Keeps the merges `keep` answers true for, each possibly changed in place by it.
    void rewrite(const std::function<bool(Range &)> &keep);
    void clear();
    // Room for `more` merges beyond those held, so that a writer that knows how many it makes
    // grows the list once.
    void reserve(size_t more) { ranges_.reserve(ranges_.size() + more); }
    // Calls fn(range) for each merge covering row `row`.
    template <class F>
    void forEachInRow(int row, F &&fn) const {
        if (row < 0 || row >= int(byRow_.size())) return;
        for (uint32_t i : byRow_[size_t(row)]) fn(ranges_[i]);
    }

private:
    // The indices (into ranges_) of the merges intersecting `r`, ascending.
    std::vector<uint32_t> intersecting(const Range &r) const;
    // Puts `r` last and indexes it; nothing it intersects is looked for.
    void append(const Range &r);
    void index(uint32_t i);
    void unindex(uint32_t i, const Range &was);
    void reindex();
    std::vector<Range> ranges_;
    std::vector<std::vector<uint32_t>> byRow_;   // [row] -> merges covering it
};

// The cells of a sheet, held densely: an array of rows indexed by row number, and in each row its
// cells side by side in column order. A report of hundreds of thousands of cells takes one block
// a row, not one a cell, and its cells lie in the order they are written and read; inserting or
// deleting rows moves rows, not cells. Making or removing a cell may move the other cells of its
// row: a pointer to a cell holds until the next cell of that row is made or removed.
class CellStore {
public:
    struct Entry {
        int col;
        Cell cell;
    };
    using Row = std::vector<Entry>;

    const Cell *find(int col, int row) const;
    Cell *find(int col, int row);
    // The cell at (col, row), made blank when absent (`made` tells). A row grows in steps up to
    // `rowWidth` cells (the columns its sheet has), so that a row written cell by cell is sized once
    // or twice rather than at every power of two.
    Cell &at(int col, int row, bool *made = nullptr, int rowWidth = 0);
    // Room for `cells` cells in row `row` in all, for a writer that knows how many it makes there.
    void reserveRow(int row, size_t cells);
    // Adds a cell; false (nothing changes) when the place holds one already.
    bool insert(int col, int row, Cell &&cell);
    bool erase(int col, int row);
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear();

    // The rows that may hold cells are 0 .. rowSpan() - 1.
    int rowSpan() const { return int(rows_.size()); }
    const Row &row(int r) const { return rows_[size_t(r)]; }
    // The first entry of a row at or after column `col`.
    static Row::const_iterator from(const Row &row, int col);
    static Row::iterator from(Row &row, int col);

    // Every cell, row by row and in each row by column.
    template <class Fn>
    void forEach(Fn &&fn) const {
        for (size_t r = 0; r < rows_.size(); ++r)
            for (const Entry &e : rows_[r]) fn(e.col, int(r), e.cell);
    }
    template <class Fn>
    void forEach(Fn &&fn) {
        for (size_t r = 0; r < rows_.size(); ++r)
            for (Entry &e : rows_[r]) fn(e.col, int(r), e.cell);
    }

    // Rows or columns from `at` on move by `count`: inserted blank, or deleted with their cells.
    void insertRows(int at, int count);
    void deleteRows(int at, int count);
    void insertCols(int at, int count);
    void deleteCols(int at, int count);
    // Drops every cell at or beyond row (column) `n`.
    void truncateRows(int n);
    void truncateCols(int n);

private:
    std::vector<Row> rows_;
    size_t size_ = 0;
};

class Sheet {
public:
    const QString &label() const { return label_; }
    bool visible() const { return visible_; }
    int cols() const { return cols_; }          // last column + 1
    int rows() const { return rows_; }          // last row + 1
    // The cell at (col, row), or null when it holds nothing. Formula results are those of the
    // last Workbook::sheet() call; take the sheet afresh after changes.
    const Cell *cell(int col, int row) const;
    // Every cell that holds something; the order is unspecified.
    void forEachCell(const std::function<void(int col, int row, const Cell &)> &fn) const;
    // The cells stored one by one, row by row: every cell but the blanks of styled ranges, which
    // hold no value, formula, tip or picture.
    void forEachStoredCell(const std::function<void(int col, int row, const Cell &)> &fn) const;
    qsizetype cellCount() const;
    int colWidth(int col) const;                // pixels; 0 = hidden
    int rowHeight(int row) const;
    const std::vector<Range> &merges() const { return merges_.ranges(); }
    // Calls fn(range) for each merge covering row `row`.
    template <class F>
    void forEachMergeInRow(int row, F &&fn) const {
        merges_.forEachInRow(row, fn);
    }
    const SheetView &view() const { return view_; }
    const PrintSetup &print() const { return print_; }
    uint32_t id() const { return id_; }         // stable identity within the workbook

    static constexpr int kDefaultColWidth = 72;
    static constexpr int kDefaultRowHeight = 20;

private:
    friend class Workbook;
    friend struct WorkbookImpl;
    friend class Evaluator;
    // A range given one style in one call (Workbook::setStyle over a range): its cells that hold
    // nothing else are not stored one by one; they read as `blank`, a cell with only that style.
    // A stored cell inside the range is that cell (it took the range's style when it was made).
    // Ranges never overlap; anything that would cut one (a row or column inserted across it, a
    // paste, a clear of formats, a change of styles or rules over part of it) first stores its
    // cells one by one and drops the range. Rows or columns deleted across it take their part out
    // of it: what stays is still a rectangle of the same style.
    struct StyledRange {
        Range range;
        Cell blank;
    };
    // The styled range holding (col, row), if any: its blank cell.
    const Cell *styledBlank(int col, int row) const;
    // Stores the cells of every styled range that intersects `area` one by one and drops the range.
    void spreadStyledRanges(const Range &area);
    // Drops the stored cell when it holds nothing beyond what the sheet shows there without it.
    void dropIfBlank(int col, int row);
    QString label_;
    bool visible_ = true;
    int cols_ = 9, rows_ = 21;
    uint32_t id_ = 0;
    CellStore cells_;
    std::vector<StyledRange> styledRanges_;
    // The styled range found last: a writer goes along a row or down a column, and the range it
    // needs next is that one or the one after it.
    mutable size_t styledHint_ = 0;
    std::vector<int> colWidths_;                // index = column; missing = default
    std::vector<int> rowHeights_;
    MergeList merges_;
    SheetView view_;
    PrintSetup print_;
};

struct WorkbookImpl;

class Workbook {
public:
    Workbook();                 // one empty sheet "Sheet1" (8 columns, 20 rows), no file
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;
    Workbook(Workbook &&) noexcept;
    Workbook &operator=(Workbook &&) noexcept;

    // ---- file ----
    // Opens a .cll file (OpenCode). A plain file opens whatever password is given; an encrypted
    // one needs its password. On success the file name is kept and the password becomes the
    // file password for later saves.
    int openFile(const QString &path, const QString &password);
    // Why the last openFile failed: no such file, a folder in its place, a read the system refused,
    // a password that does not open it, a file too large or damaged; None after an open that
    // succeeded.
    qx::WriteCause openCause() const { return openCause_; }
    // The file the last openFile was asked to open (empty for none).
    const QString &triedFile() const { return triedFile_; }
    // Writes the workbook to `path` (SaveCode), encrypted when a file password is set, through a
    // temporary file and a rename. Keeps `path` as the file name.
    int saveFile(const QString &path);
    void setFilePassword(const QString &password) { password_ = password; }
    const QString &filePassword() const { return password_; }
    // "" when nothing is open (a new or closed workbook).
    const QString &fileName() const { return fileName_; }
    // Back to the new-workbook state, file name "".
    void closeFile();

    // The document without a file: JSON text (UTF-8), and the .cll bytes (encrypted when
    // `password` is not empty). load* answer an OpenCode and leave the workbook as it was on
    // failure. `error` gets a developer message (never shown to the operator).
    QByteArray toJson() const;
    QByteArray encode(const QString &password) const;
    int loadJson(const QByteArray &json, QString *error = nullptr);
    int decode(const QByteArray &bytes, const QString &password, QString *error = nullptr);

    // ---- sheets ----
    int sheetCount() const;
    const Sheet &sheet(int s) const;            // s must be valid; values are recalculated
    bool validSheet(int s) const { return s >= 0 && s < sheetCount(); }
    int currentSheet() const { return current_; }
    bool setCurrentSheet(int s);
    QString sheetLabel(int s) const;
    bool setSheetLabel(int s, const QString &label);
    int sheetIndex(const QString &label) const; // first sheet with that label (exact), -1 none
    bool sheetVisible(int s) const;
    bool setSheetVisible(int s, bool visible);
    // New blank sheets before `index` (== sheetCount() appends), labelled "Sheet<n>" with n the
    // lowest free number; answers false past kMaxSheets. Formulas keep their sheets.
    [[nodiscard]] bool insertSheets(int index, int count, int cols = 9, int rows = 21);
    // Replaces sheet `target` with a copy of sheet `source` (cells, sizes, merges, print set-up,
    // view); the target keeps its label and its named cells. Formulas that name no sheet now
    // point into the target.
    [[nodiscard]] bool copySheet(int target, int source);
    // Removes sheets; references into them become #REF!, named cells on them go. A workbook
    // always keeps one sheet, so deleting every sheet is refused.
    [[nodiscard]] bool deleteSheets(int index, int count);
    int cols(int s) const;
    int rows(int s) const;
    // Sets the count (control convention); shrinking drops cells, merges and names beyond it.
    [[nodiscard]] bool setCols(int s, int cols);
    [[nodiscard]] bool setRows(int s, int rows);
    bool validCell(int col, int row, int s) const;

    // ---- values ----
    Value value(int col, int row, int s) const;
    // Whether value(col, row, s) is other than empty, without copying it.
    bool holdsValue(int col, int row, int s) const;
    // The text the cell shows (its value through its number type, decimals and date style).
    QString cellString(int col, int row, int s) const;
    // The same for `cell`, the one stored at (col, row) of sheet s as a walk over the sheet's
    // cells hands it: looked up again only when a formula's result must be calculated first.
    QString cellString(const Cell &cell, int col, int row, int s) const;
    // The number: an empty cell, a text that reads as no number and an error read 0.
    double cellDouble(int col, int row, int s) const;
    // Writing a value removes the cell's formula. An empty text empties the value (style and
    // rules stay). Texts beyond kMaxTextLength are cut. setCellString keeps a text, except that a
    // cell declared numeric (data type 2, or number type Number/Currency/Percent) stores a text
    // that reads as a number as that number, and a date cell stores a date text as its date.
    bool setCellString(int col, int row, int s, const QString &text);
    bool setCellDouble(int col, int row, int s, double v);
    bool setCellValue(int col, int row, int s, const Value &v);
    // "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS" -> a date number; a cell without a date style gets
    // style 2 (date) or 3 (with time). False (cell unchanged) for a text that is no date.
    [[nodiscard]] bool setCellDateTime(int col, int row, int s, const QString &text);
    // Text typed by the operator: "=..." a formula (the widget asks OnAllowInputFormula first);
    // a text cell (data type 1 or number type Text) keeps the text; a date-style cell reads a
    // date; otherwise a number when the text reads as one, else the text. False when the text
    // is a formula that does not parse.
    [[nodiscard]] bool enterText(int col, int row, int s, const QString &text, QString *error = nullptr);

    // ---- formulas ----
    // Sets the formula (a leading "=" is optional); an empty text removes the formula and
    // empties the value. False (cell unchanged) when the text does not parse.
    [[nodiscard]] bool setFormula(int col, int row, int s, const QString &text, QString *error = nullptr);
    // The formula text without "=", "" when none. After a row or column insert or delete the
    // text shows the shifted references.
    QString formula(int col, int row, int s) const;
    // Evaluates an expression as if it stood in (col, row, s), changing nothing.
    Value evaluate(const QString &expression, int col, int row, int s, QString *error = nullptr) const;
    // Recalculates every formula (also TODAY/NOW); calculateSheet the formulas of one sheet and
    // whatever they depend on.
    void calculateAll();
    void calculateSheet(int s);

    // ---- styles ----
    CellStyle style(int col, int row, int s) const;         // default style for an empty cell
    bool setStyle(int col, int row, int s, const CellStyle &style);
    // Gives every cell of a range the style (cells are created as needed), the same as setStyle on
    // each; false when the range lies wholly outside the sheet (the part within it is styled).
    bool setStyle(int s, const Range &range, const CellStyle &style);
    // Changes the style of every cell of a range (cells are created as needed).
    bool updateStyle(int s, const Range &range, const std::function<void(CellStyle &)> &change);
    // Data type (GetCellDataType): the input rule's data type when set; else 1 for number type
    // Text, 2 for Number/Currency/Date/Percent; a General cell: 2 when it holds a number, else 1.
    int cellDataType(int col, int row, int s) const;
    // Decimal places (GetCellDigital): the style's decimals when fixed; otherwise 2 for number
    // types Number, Currency and Percent, 0 for Date, and 15 (any) for General and Text.
    int cellDigital(int col, int row, int s) const;
    int cellDateStyle(int col, int row, int s) const;

    // ---- input rules, tips, images ----
    InputRule inputRule(int col, int row, int s) const;
    bool setInputRule(int col, int row, int s, const InputRule &rule);
    bool updateInputRule(int s, const Range &range, const std::function<void(InputRule &)> &change);
    int cellInput(int col, int row, int s) const;            // GetCellInput
    bool setCellInput(int col, int row, int s, int type);
    int cellMinus(int col, int row, int s) const;            // GetCellMinus
    bool setCellMinus(int col, int row, int s, int flag);
    bool setCellLimitText(int col, int row, int s, int length);
    // Items separated by CR LF, LF or CR; empty items are dropped; an empty text removes the list.
    bool setDropList(int col, int row, int s, const QString &items, int style);
    // A drop cell that shows the name of a code kept in another cell of its sheet (a payment type
    // and its id) is declared with that cell; codeCol 0 takes the declaration back. Declarations
    // belong to the workbook shown, not to its file: opening or closing a file drops them. Like a
    // named cell, a declaration moves with its two cells when rows, columns or sheets are inserted
    // or deleted before them, and goes with either cell when that is deleted. SheetOps holds a
    // declared name and its code together.
    bool setDropCodeCell(int col, int row, int s, int codeCol, int codeRow);
    std::optional<CellAddress> dropCodeCell(int col, int row, int s) const;
    // The declared drop cells of sheet s within `range`, each with its code cell.
    std::vector<std::pair<CellAddress, CellAddress>> dropCodeCells(int s, const Range &range) const;
    QString cellTip(int col, int row, int s) const;
    bool setCellTip(int col, int row, int s, const QString &tip);
    // Adds a picture (PNG, JPEG, BMP... kept as the file's bytes); answers its index or -1.
    int addImage(const QString &file);
    int addImageData(const QByteArray &data);
    int imageCount() const { return int(images_.size()); }
    const QByteArray &imageData(int index) const;           // empty for a bad index
    // Places picture `index` in the cell with the placement values; index -1 removes the picture.
    [[nodiscard]] bool setCellImage(int col, int row, int s, int index, int style = 1, int hAlign = 2, int vAlign = 2);
    CellImage cellImage(int col, int row, int s) const;

    // ---- colours ----
    // Palette index of a colour; with `add`, a colour not yet in the palette is appended.
    // -1 when absent and not added.
    int findColorIndex(Rgb color, bool add);
    Rgb paletteColor(int index) const;                        // kNoColor for a bad index
    const std::vector<Rgb> &palette() const { return palette_; }

    // ---- rows, columns, sizes ----
    // Inserts `count` blank rows before `row` (row may be rows(s) to append). Cells, merges,
    // heights, names, print range and every formula reference at or below `row` move down; a
    // range reaching across `row` grows.
    [[nodiscard]] bool insertRows(int s, int row, int count);
    // Deletes rows row..row+count-1; references into them become #REF! (a range shrinks).
    [[nodiscard]] bool deleteRows(int s, int row, int count);
    [[nodiscard]] bool insertCols(int s, int col, int count);
    [[nodiscard]] bool deleteCols(int s, int col, int count);
    int colWidth(int s, int col) const;
    bool setColWidth(int s, int col, int width);             // 0 hides the column
    int rowHeight(int s, int row) const;
    bool setRowHeight(int s, int row, int height);

    // ---- merges ----
    // Merges a range; merged ranges it overlaps are dissolved first. A single cell is refused.
    [[nodiscard]] bool mergeCells(int s, const Range &range);
    // Merges each column of `cols` over rows r1..r2, as mergeCells would each in their order: for
    // a writer of blocks whose columns are merged one by one. False, merging nothing, where a
    // column or a row lies outside the sheet or the block is a single row.
    [[nodiscard]] bool mergeColumns(int s, int r1, int r2, const std::vector<int> &cols);
    // Dissolves every merged range that intersects `range`.
    bool unmergeCells(int s, const Range &range);
    // Room for `more` merges on the sheet beyond those it holds, and for `cells` cells in a row in
    // all: for a writer that knows its counts, so that the lists grow once.
    void reserveMerges(int s, size_t more);
    void reserveRowCells(int s, int row, size_t cells);
    // The merged range holding the cell, if any (GetMergeRange).
    std::optional<Range> mergeRange(int col, int row, int s) const;

    // ---- clear, copy, paste ----
    bool clearRange(int s, const Range &range, int kind = ClearKind::Contents);
    CellBlock copyRange(int s, const Range &range) const;
    // Pastes the block with its top-left at (col, row) of sheet s. Formulas move by the offset
    // (relative parts only); merges come with All and Formats. Cells beyond the sheet are
    // dropped unless allowExtend is on, in which case the sheet grows (within the limits).
    [[nodiscard]] bool paste(int s, int col, int row, const CellBlock &block, int kind = PasteKind::All);

    // ---- named cells ----
    // Names: a letter, "_" or CJK first, then letters, digits, "_" or "."; not a cell address,
    // not TRUE/FALSE. Case-insensitive. Redefining moves the name.
    [[nodiscard]] bool defineName(const QString &name, int col, int row, int s);
    bool removeName(const QString &name);
    std::optional<CellAddress> namedCell(const QString &name) const;
    std::vector<NamedCell> names() const;

    // ---- print set-up ----
    // The print range of the sheet: the one set, else (1, 1, cols - 1, rows - 1).
    Range printRange(int s) const;
    bool setPrintRange(int s, const Range &range);
    const PrintSetup &printSetup(int s) const;
    bool setPrintSetup(int s, const PrintSetup &setup);

    // ---- view ----
    const SheetView &view(int s) const;
    bool setView(int s, const SheetView &view);
    const WorkbookOptions &options() const { return options_; }
    void setOptions(const WorkbookOptions &o) { options_ = o; }

    // ---- notifications ----
    // Called after every change of content or layout (sheet index, or -1 for the whole
    // workbook), so a view can repaint. One handler; an empty function removes it.
    void setChangeHandler(std::function<void(int sheet)> handler);
    // Grows with every change; lets a view tell whether it is up to date.
    quint64 revision() const { return revision_; }

private:
    friend struct WorkbookImpl;
    friend class Evaluator;
    Cell *cellForWrite(int col, int row, int s);             // creates it
    // Writes `v` into `c`, the cell (col, row) of sheet s as cellForWrite gave it.
    bool writeValue(Cell &c, int col, int row, int s, Value v);
    Cell *findCell(int col, int row, int s);
    const Cell *findCellConst(int col, int row, int s) const;
    const Cell *calculatedCell(int col, int row, int s) const;
    void dropIfBlank(int col, int row, int s);
    // The shared value equal to `style` (`rule`): the one a cell already holds when there is one.
    SharedValue<CellStyle> shared(const CellStyle &style);
    SharedValue<InputRule> shared(const InputRule &rule);
    // The range clipped to the cells of sheet s; nullopt when nothing of it is on the sheet or it
    // is beyond kMaxCellsPerFile cells.
    std::optional<Range> cellsOf(int s, const Range &range) const;
    void touched(int s);
    void valueChanged(int col, int row, int s);
    void structureChanged(int s);
    void ensureCalculated() const;
    void reset();
    void shiftAxis(int s, bool onRows, int at, int count, bool insert);
    // The cells held by address (named cells, drop cells and their code cells) follow a change of
    // the structure: `move` moves one, or answers false for a cell that is gone, which takes its
    // name or declaration with it.
    void moveAddressedCells(const std::function<bool(CellAddress &)> &move);
    uint32_t sheetIdForLabel(const QString &label) const;
    int loadJsonInto(const QByteArray &json, QString *error);

    std::vector<std::unique_ptr<Sheet>> sheets_;
    uint32_t nextSheetId_ = 1;
    int current_ = 0;
    QString fileName_;
    QString password_;
    qx::WriteCause openCause_ = qx::WriteCause::None;
    QString triedFile_;
    WorkbookOptions options_;
    std::vector<QByteArray> images_;
    std::vector<Rgb> palette_;
    std::vector<NamedCell> names_;
    std::vector<std::pair<CellAddress, CellAddress>> dropCodes_;   // drop cell -> its code cell
    quint64 revision_ = 0;
    std::function<void(int)> onChange_;
    std::unique_ptr<WorkbookImpl> impl_;                     // formula graph and recalculation
};

}  // namespace qx::cell
