// The workbook model: sheets, cells and their operations. Formula bookkeeping lives in Calc.cpp,
// the file format in CllFile.cpp.
#include "qx/cell/Workbook.h"

#include "Calc.h"
#include "qx/FileUtil.h"

#include <QFileInfo>

#include <algorithm>

namespace qx::cell {

namespace {

// The shared default instances. Cells without a style or rule point at these, and isDefault tests
// compare against them.
const CellStyle &defaultStyle() { return SharedValue<CellStyle>::defaultValue(); }
const InputRule &defaultRule() { return SharedValue<InputRule>::defaultValue(); }

size_t hashOf(const BorderLine &b) { return qHashMulti(0, int(b.style), b.color); }

// Hash used when interning styles. It mixes every font, alignment, border, fill and number-format
// field, so equal styles hash alike for intern's lookup.
size_t hashStyle(const CellStyle &s) {
    const Font &f = s.font;
    return qHashMulti(0, f.family, f.pointSize, f.bold, f.italic, f.underline, f.strikeOut, f.color, int(s.hAlign),
                      int(s.vAlign), s.wrap, hashOf(s.left), hashOf(s.top), hashOf(s.right), hashOf(s.bottom),
                      s.background, int(s.numType), s.decimals, s.dateStyle);
}

// Hash used when interning input rules, covering every field of InputRule listed here.
size_t hashRule(const InputRule &r) {
    return qHashMulti(0, r.inputType, r.sign, r.limitText, r.dropItems, r.dropStyle, r.dataType, r.button);
}
const SheetView &defaultView() {
    static const SheetView v;
    return v;
}
const PrintSetup &defaultPrint() {
    static const PrintSetup p;
    return p;
}

// The 16 colours a reset workbook starts with. findColorIndex appends further colours after them.
std::vector<Rgb> defaultPalette() {
    return {rgb(0, 0, 0),       rgb(255, 255, 255), rgb(255, 0, 0),     rgb(0, 255, 0),
            rgb(0, 0, 255),     rgb(255, 255, 0),   rgb(255, 0, 255),   rgb(0, 255, 255),
            rgb(128, 0, 0),     rgb(0, 128, 0),     rgb(0, 0, 128),     rgb(128, 128, 0),
            rgb(128, 0, 128),   rgb(0, 128, 128),   rgb(192, 192, 192), rgb(128, 128, 128)};
}

// Letters beyond ASCII count through QChar::isLetter, so names in other scripts are allowed.
bool isNameStart(QChar c) {
    const ushort u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_' || (u > 127 && c.isLetter());
}
bool isNamePart(QChar c) {
    const ushort u = c.unicode();
    return isNameStart(c) || (u >= '0' && u <= '9') || u == '.' || (u > 127 && c.isLetterOrNumber());
}

// A name must start with a letter or underscore, may then use digits and '.', and is at most 255
// characters. It may not be TRUE or FALSE in any case.
bool validName(const QString &name) {
    if (name.isEmpty() || name.size() > 255 || !isNameStart(name[0])) return false;
    for (QChar c : name)
        if (!isNamePart(c)) return false;
    int c = 0, r = 0;
    // Text that parseA1 reads as a cell address is refused, so a name can never hide a reference.
    if (parseA1(name, &c, &r)) return false;
    const QString u = name.toUpper();
    return u != QLatin1String("TRUE") && u != QLatin1String("FALSE");
}

// Shift of one index for a structural change (see shiftTree). False: the index was deleted.
bool shiftOne(int &v, int at, int count, bool insert) {
    // Example: inserting 2 at 5 moves 5 to 7 and leaves 4 alone. Deleting 3 at 5 removes 5..7,
    // moves 9 to 6 and leaves 4.
    if (insert) {
        if (v >= at) v += count;
        return true;
    }
    const int last = at + count - 1;
    if (v < at) return true;
    if (v > last) {
        v -= count;
        return true;
    }
    return false;
}

// Shift of a span lo..hi. False: the span was wholly deleted.
bool shiftSpan(int &lo, int &hi, int at, int count, bool insert) {
    // Example, deleting 3 at 5 (5..7): span 3..6 becomes 3..4, 6..10 becomes 5..7, 3..10 becomes
    // 3..7, and 5..7 is deleted. Inserting 2 at 5 turns 3..6 into 3..8, so a span that straddles
    // the point grows.
    if (insert) {
        if (lo >= at) lo += count;
        if (hi >= at) hi += count;
        return true;
    }
    const int last = at + count - 1;
    if (lo >= at && hi <= last) return false;
    // A surviving end inside the deleted block snaps to its edge: lo moves to at and hi to at - 1.
    // So a deletion always leaves lo <= hi.
    const int nlo = lo < at ? lo : (lo > last ? lo - count : at);
    const int nhi = hi < at ? hi : (hi > last ? hi - count : at - 1);
    lo = nlo;
    hi = nhi;
    return true;
}

}  // namespace

// Swaps corners so that c1 <= c2 and r1 <= r2. Range's arguments are (c1, r1, c2, r2).
Range Range::normalized() const {
    return Range(std::min(c1, c2), std::min(r1, r2), std::max(c1, c2), std::max(r1, r2));
}

// A report's cells are most of the memory its first showing touches.
static_assert(sizeof(void *) != 8 || sizeof(Cell) == 48, "a cell is its value, its style and one pointer");

// True when the cell carries nothing but its style: no value, and either no extras or extras with
// no formula, empty tip, no image and the default rule. dropIfBlank uses it under styled ranges.
bool Cell::holdsOnlyStyle() const {
    return value.isEmpty() &&
           (!hasExtras() || (!formula() && tip()->isEmpty() && image()->index < 0 && input().isDefault()));
}

// Copy-on-write for the shared extras. An unchanged part returns early, so extras shared by other
// cells are not copied. A changed part gets a fresh SharedValue.
template <class T>
void Cell::setPart(T CellExtras::*part, T v) {
    if (v == (*extras_).*part) return;
    CellExtras e = *extras_;
    e.*part = std::move(v);
    extras_ = SharedValue<CellExtras>(e);
}

void Cell::setFormula(std::shared_ptr<const FormulaTree> f) { setPart(&CellExtras::formula, std::move(f)); }
void Cell::setInput(SharedValue<InputRule> rule) { setPart(&CellExtras::input, std::move(rule)); }
void Cell::setTip(SharedValue<QString> t) { setPart(&CellExtras::tip, std::move(t)); }
void Cell::setImage(SharedValue<CellImage> i) { setPart(&CellExtras::image, std::move(i)); }

// ---- the cell store ----

CellStore::Row::const_iterator CellStore::from(const Row &row, int col) {
    // Each row is kept sorted by column, so this finds the first entry at or after col by binary
    // search.
    return std::lower_bound(row.begin(), row.end(), col, [](const Entry &e, int c) { return e.col < c; });
}

// Rows past the stored ones hold no cells. A negative row is refused as well.
const Cell *CellStore::find(int col, int row) const {
    if (row < 0 || row >= int(rows_.size())) return nullptr;
    const Row &cells = rows_[size_t(row)];
    const auto it = from(cells, col);
    return it != cells.end() && it->col == col ? &it->cell : nullptr;
}

CellStore::Row::iterator CellStore::from(Row &row, int col) {
    return std::lower_bound(row.begin(), row.end(), col, [](const Entry &e, int c) { return e.col < c; });
}

Cell *CellStore::find(int col, int row) { return const_cast<Cell *>(std::as_const(*this).find(col, row)); }

// Finds the cell at (col, row) or inserts an empty one in column order, reporting which through
// made. Rows are grown on demand. The reference stays valid only until the row is next changed.
Cell &CellStore::at(int col, int row, bool *made, int rowWidth) {
    if (row >= int(rows_.size())) rows_.resize(size_t(row) + 1);
    Row &cells = rows_[size_t(row)];
    // Cells are mostly written left to right: the end is looked at first.
    auto it = cells.empty() || cells.back().col < col ? cells.end() : from(cells, col);
    // The appended-to-the-end case sets it to end(), so an existing cell is found only through the
    // binary search.
    if (it != cells.end() && it->col == col) {
        if (made) *made = false;
        return it->cell;
    }
    // Example: an empty row with width 3 reserves max(1, min(4, 3)) = 3 places. A full row of 8
    // with width 10 reserves 10.
    if (cells.size() == cells.capacity()) {
        // Grows to the row's width in a few steps, never past it when the width is known.
        const size_t want = std::max<size_t>(4, cells.capacity() * 2);
        const size_t width = rowWidth > 0 ? size_t(rowWidth) : want;
        // reserve invalidates iterators, so the insertion point is kept as an index and rebuilt
        // afterwards.
        const size_t pos = size_t(it - cells.begin());
        cells.reserve(std::max(cells.size() + 1, std::min(want, width)));
        it = cells.begin() + qsizetype(pos);
    }
    it = cells.insert(it, Entry{col, Cell()});
    ++size_;
    if (made) *made = true;
    return it->cell;
}

void CellStore::reserveRow(int row, size_t cells) {
    if (row < 0) return;
    if (row >= int(rows_.size())) rows_.resize(size_t(row) + 1);
    rows_[size_t(row)].reserve(cells);
}

// Moves cell in only when the place was empty. An existing cell is kept unchanged and false is
// returned.
bool CellStore::insert(int col, int row, Cell &&cell) {
    bool made = false;
    Cell &c = at(col, row, &made);
    if (made) c = std::move(cell);
    return made;
}

bool CellStore::erase(int col, int row) {
    if (row < 0 || row >= int(rows_.size())) return false;
    Row &cells = rows_[size_t(row)];
    const auto it = from(cells, col);
    if (it == cells.end() || it->col != col) return false;
    cells.erase(it);
    --size_;
    return true;
}

void CellStore::clear() {
    rows_.clear();
    size_ = 0;
}

// Only rows already stored need moving. An insertion below them changes nothing, since absent rows
// are empty.
void CellStore::insertRows(int at, int count) {
    if (at < int(rows_.size())) rows_.insert(rows_.begin() + at, size_t(count), Row());
}

// Cells in the removed rows are subtracted from the running size before the rows go. The end is
// clamped to the stored rows.
void CellStore::deleteRows(int at, int count) {
    if (at >= int(rows_.size())) return;
    const auto first = rows_.begin() + at, last = rows_.begin() + std::min<qsizetype>(qsizetype(rows_.size()), qsizetype(at) + count);
    for (auto r = first; r != last; ++r) size_ -= r->size();
    rows_.erase(first, last);
}

// Each entry from column at onward moves right by count. Shifting them all keeps every row sorted.
void CellStore::insertCols(int at, int count) {
    for (Row &cells : rows_)
        for (auto it = from(cells, at); it != cells.end(); ++it) it->col += count;
}

// Entries in [at, at + count) are removed and the later ones shifted left by count. Example:
// deleting 2 at column 3 turns columns 3 and 4 away and 6 into 4.
void CellStore::deleteCols(int at, int count) {
    for (Row &cells : rows_) {
        const auto first = from(cells, at);
        const auto last = from(cells, at + count);
        for (auto it = last; it != cells.end(); ++it) it->col -= count;
        size_ -= size_t(last - first);
        cells.erase(first, last);
    }
}

// Keeps rows 0..n-1. When n is past the stored rows nothing changes.
void CellStore::truncateRows(int n) {
    if (n >= int(rows_.size())) return;
    deleteRows(n, int(rows_.size()) - n);
}

// Drops every entry whose column is n or more, in each row.
void CellStore::truncateCols(int n) {
    for (Row &cells : rows_) {
        const auto first = from(cells, n);
        size_ -= size_t(cells.end() - first);
        cells.erase(first, cells.end());
    }
}

// ---- sheets ----

const Cell *Sheet::cell(int col, int row) const {
    // A place with no stored cell but inside a styled range returns the range's single shared
    // blank cell. Callers must not write through it, so writes go through cellForWrite.
    if (const Cell *c = cells_.find(col, row)) return c;
    return styledRanges_.empty() ? nullptr : styledBlank(col, row);
}

namespace {
// Calls fn(col, row) for each place of the styled range that holds no stored cell. A row's cells
// lie in column order, so each row is walked once beside them rather than searched place by place.
template <class Fn>
void forEachStyledBlank(const CellStore &cells, const Range &range, Fn &&fn) {
    // Rows outside the stored span have no cells, so every place in them is reported without a
    // lookup.
    for (int r = range.r1; r <= range.r2; ++r) {
        if (r < 0 || r >= cells.rowSpan()) {
            for (int c = range.c1; c <= range.c2; ++c) fn(c, r);
            continue;
        }
        const CellStore::Row &row = cells.row(r);
        // it only moves forward as c rises, so each row's entries are walked once for the whole
        // range.
        auto it = CellStore::from(row, range.c1);
        for (int c = range.c1; c <= range.c2; ++c) {
            while (it != row.end() && it->col < c) ++it;
            if (it == row.end() || it->col != c) fn(c, r);
        }
    }
}
}  // namespace

// Visits only the cells held in the store, not the places covered by styled ranges.
void Sheet::forEachStoredCell(const std::function<void(int, int, const Cell &)> &fn) const {
    cells_.forEach([&](int c, int r, const Cell &cell) { fn(c, r, cell); });
}

// Stored cells come first and then each styled range's blank places, all sharing that range's
// blank cell. The visit is not in one overall row or column order.
void Sheet::forEachCell(const std::function<void(int, int, const Cell &)> &fn) const {
    forEachStoredCell(fn);
    for (const StyledRange &s : styledRanges_) forEachStyledBlank(cells_, s.range, [&](int c, int r) { fn(c, r, s.blank); });
}

// Counts stored cells plus every place that a styled range covers without a stored cell.
qsizetype Sheet::cellCount() const {
    qsizetype n = qsizetype(cells_.size());
    for (const StyledRange &s : styledRanges_) forEachStyledBlank(cells_, s.range, [&](int, int) { ++n; });
    return n;
}

// Starts at the range that last matched, so a run of lookups in one range finds it on the first
// test. Ranges are tried in order from there, and the first that contains the place wins.
const Cell *Sheet::styledBlank(int col, int row) const {
    const size_t n = styledRanges_.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (styledHint_ + k) % n;
        if (styledRanges_[i].range.contains(col, row)) {
            styledHint_ = i;
            return &styledRanges_[i].blank;
        }
    }
    return nullptr;
}

// Each range touching area is turned wholly into stored cells and removed, including its parts
// outside area. Places that already held a cell keep their own style, since only newly made cells
// take the range's style.
void Sheet::spreadStyledRanges(const Range &area) {
    for (size_t i = 0; i < styledRanges_.size();) {
        const StyledRange &s = styledRanges_[i];
        if (!s.range.intersects(area)) {
            ++i;
            continue;
        }
        for (int r = s.range.r1; r <= s.range.r2; ++r)
            for (int c = s.range.c1; c <= s.range.c2; ++c) {
                bool made = false;
                Cell &cell = cells_.at(c, r, &made, cols_ - 1);
                if (made) cell.style = s.blank.style;
            }
        // The range at index i is erased, so i is not advanced: the next range has moved into this
        // slot.
        styledRanges_.erase(styledRanges_.begin() + qsizetype(i));
    }
}

// Inside a styled range a cell is redundant when it holds only the range's own style, since the
// range shows that style anyway. Outside any range the cell's isBlank decides.
void Sheet::dropIfBlank(int col, int row) {
    const Cell *c = cells_.find(col, row);
    if (!c) return;
    const Cell *under = styledRanges_.empty() ? nullptr : styledBlank(col, row);
    const bool blank = under ? c->holdsOnlyStyle() && c->style == under->style : c->isBlank();
    if (blank) cells_.erase(col, row);
}

namespace {

// A range styled in one call is kept as a range from this many cells on, and a sheet keeps at
// most so many of them (beyond, the cells are stored one by one).
constexpr qint64 kMinStyledRangeCells = 64;
// Example: an 8 by 8 range of 64 cells is kept as a range when fewer than 64 ranges exist. A 7 by
// 9 range of 63 cells is stored cell by cell.
constexpr size_t kMaxStyledRanges = 64;

// The (column, row) of the cells stored within `r`, row by row.
std::vector<std::pair<int, int>> storedCells(const CellStore &cells, const Range &r) {
    // The places are collected before any change, so callers can modify or erase those cells
    // without walking a row that is changing.
    std::vector<std::pair<int, int>> found;
    for (int row = std::max(0, r.r1); row <= r.r2 && row < cells.rowSpan(); ++row) {
        const CellStore::Row &entries = cells.row(row);
        for (auto it = CellStore::from(entries, r.c1); it != entries.end() && it->col <= r.c2; ++it)
            found.emplace_back(it->col, row);
    }
    return found;
}

}  // namespace

// Negative entries mark unset sizes. Column 0 is the header column, with its own default width of
// 40.
int Sheet::colWidth(int col) const {
    if (col >= 0 && col < int(colWidths_.size()) && colWidths_[size_t(col)] >= 0) return colWidths_[size_t(col)];
    return col == 0 ? 40 : kDefaultColWidth;
}

int Sheet::rowHeight(int row) const {
    if (row >= 0 && row < int(rowHeights_.size()) && rowHeights_[size_t(row)] >= 0) return rowHeights_[size_t(row)];
    return kDefaultRowHeight;
}

// ---- construction ----

Workbook::Workbook() : impl_(std::make_unique<WorkbookImpl>(*this)) { reset(); }

// Move construction builds its own implementation object first, because the assignment operator
// expects one to replace.
Workbook::~Workbook() = default;

Workbook::Workbook(Workbook &&o) noexcept : impl_(std::make_unique<WorkbookImpl>(*this)) { *this = std::move(o); }

// Moves every document field across. onChange_ and the revision counter stay with each object, and
// the counter is bumped so observers see a change.
Workbook &Workbook::operator=(Workbook &&o) noexcept {
    if (this == &o) return *this;
    sheets_ = std::move(o.sheets_);
    nextSheetId_ = o.nextSheetId_;
    current_ = o.current_;
    fileName_ = std::move(o.fileName_);
    password_ = std::move(o.password_);
    openCause_ = o.openCause_;
    triedFile_ = o.triedFile_;
    options_ = o.options_;
    images_ = std::move(o.images_);
    palette_ = std::move(o.palette_);
    names_ = std::move(o.names_);
    dropCodes_ = std::move(o.dropCodes_);
    ++revision_;
    // WorkbookImpl is rebuilt for this object, since it is constructed from a reference to its
    // workbook. The source is reset to a fresh one-sheet workbook.
    impl_ = std::make_unique<WorkbookImpl>(*this);
    o.reset();
    touched(-1);
    return *this;
}

// Leaves one sheet, labelled Sheet1, with id 1 and the default palette. The revision is not reset.
// The calculation state is invalidated, so the next read recalculates fully.
void Workbook::reset() {
    sheets_.clear();
    nextSheetId_ = 1;
    auto sh = std::make_unique<Sheet>();
    sh->id_ = nextSheetId_++;
    sh->label_ = QStringLiteral("Sheet1");
    sheets_.push_back(std::move(sh));
    current_ = 0;
    fileName_.clear();
    password_.clear();
    options_ = WorkbookOptions();
    images_.clear();
    palette_ = defaultPalette();
    names_.clear();
    dropCodes_.clear();
    impl_->invalidate();
}

void Workbook::closeFile() {
    reset();
    touched(-1);
}

// ---- change bookkeeping ----

void Workbook::touched(int s) {
    // s is the sheet index that changed, or -1 for a change to the workbook as a whole.
    ++revision_;
    if (onChange_) onChange_(s);
}

// Queues the changed cell for an incremental recalculation only while the dependency graph is
// valid and no full recalculation is due. Otherwise the next ensureCalculated does a full pass
// anyway.
void Workbook::valueChanged(int col, int row, int s) {
    if (impl_->graphValid && !impl_->needFull) {
        impl_->pending.push_back(gkey(s, col, row));
        // Past 200000 queued cells the queue is dropped, and a full recalculation is requested
        // instead.
        if (impl_->pending.size() > 200000) {
            impl_->needFull = true;
            impl_->pending.clear();
        }
    }
    touched(s);
}

void Workbook::structureChanged(int s) {
    impl_->invalidate();
    touched(s);
}

// Lazy calculation run from const readers. A full pass when the graph is invalid or marked stale,
// otherwise only the queued cells, and nothing when the queue is empty.
void Workbook::ensureCalculated() const {
    WorkbookImpl &impl = *impl_;
    if (!impl.graphValid || impl.needFull) impl.recalcAll();
    else if (!impl.pending.empty()) impl.recalcPending();
}

void Workbook::setChangeHandler(std::function<void(int)> handler) { onChange_ = std::move(handler); }

// ---- cells ----

bool Workbook::validCell(int col, int row, int s) const {
    // Index 0 of each axis is the header, and cols_ and rows_ count it. So data cells run from 1
    // to cols_ - 1 and from 1 to rows_ - 1.
    if (!validSheet(s)) return false;
    const Sheet &sh = *sheets_[size_t(s)];
    return col >= 1 && row >= 1 && col < sh.cols_ && row < sh.rows_;
}

// Returns the stored cell at a valid place, creating it when absent. The row width passed is cols_
// - 1, the count of data columns.
Cell *Workbook::cellForWrite(int col, int row, int s) {
    if (!validCell(col, row, s)) return nullptr;
    Sheet &sh = *sheets_[size_t(s)];
    bool made = false;
    Cell &cell = sh.cells_.at(col, row, &made, sh.cols_ - 1);
    // A cell made inside a styled range starts with the range's style.
    if (made && !sh.styledRanges_.empty())
        if (const Cell *under = sh.styledBlank(col, row)) cell.style = under->style;
    return &cell;
}

// Returns only stored cells, never the shared blank of a styled range, so the result may be
// written.
Cell *Workbook::findCell(int col, int row, int s) {
    if (!validSheet(s)) return nullptr;
    return sheets_[size_t(s)]->cells_.find(col, row);
}

// Unlike findCell, this also returns a styled range's shared blank for places with no stored cell.
const Cell *Workbook::findCellConst(int col, int row, int s) const {
    if (!validSheet(s)) return nullptr;
    return sheets_[size_t(s)]->cell(col, row);
}

SharedValue<CellStyle> Workbook::shared(const CellStyle &style) { return impl_->styles.intern(style, hashStyle); }

SharedValue<InputRule> Workbook::shared(const InputRule &rule) { return impl_->rules.intern(rule, hashRule); }

// Normalises and clips the range to the data cells. Example: (0,0)-(5,3) on a sheet with cols_ = 4
// becomes (1,1)-(3,3). An empty result, or one over kMaxCellsPerFile cells, gives nullopt.
std::optional<Range> Workbook::cellsOf(int s, const Range &range) const {
    if (!validSheet(s)) return std::nullopt;
    const Sheet &sh = *sheets_[size_t(s)];
    Range r = range.normalized();
    r.c1 = std::max(1, r.c1);
    r.r1 = std::max(1, r.r1);
    r.c2 = std::min(sh.cols_ - 1, r.c2);
    r.r2 = std::min(sh.rows_ - 1, r.r2);
    if (r.c1 > r.c2 || r.r1 > r.r2) return std::nullopt;
    if (qint64(r.width()) * r.height() > kMaxCellsPerFile) return std::nullopt;
    return r;
}

void Workbook::dropIfBlank(int col, int row, int s) { sheets_[size_t(s)]->dropIfBlank(col, row); }

// ---- sheets ----

int Workbook::sheetCount() const { return int(sheets_.size()); }

// Calculates first so that the returned sheet's formula values are current. An out-of-range index
// is clamped to the first or last sheet.
const Sheet &Workbook::sheet(int s) const {
    ensureCalculated();
    return *sheets_[size_t(std::clamp(s, 0, sheetCount() - 1))];
}

bool Workbook::setCurrentSheet(int s) {
    if (!validSheet(s)) return false;
    current_ = s;
    touched(-1);
    return true;
}

QString Workbook::sheetLabel(int s) const { return validSheet(s) ? sheets_[size_t(s)]->label_ : QString(); }

// Labels are not checked for uniqueness here. sheetIndex returns the first sheet with a given
// label.
bool Workbook::setSheetLabel(int s, const QString &label) {
    if (!validSheet(s) || label.size() > 255) return false;
    sheets_[size_t(s)]->label_ = label;
    touched(-1);
    return true;
}

int Workbook::sheetIndex(const QString &label) const {
    for (int s = 0; s < sheetCount(); ++s)
        if (sheets_[size_t(s)]->label_ == label) return s;
    return -1;
}

bool Workbook::sheetVisible(int s) const { return validSheet(s) && sheets_[size_t(s)]->visible_; }

bool Workbook::setSheetVisible(int s, bool visible) {
    if (!validSheet(s)) return false;
    sheets_[size_t(s)]->visible_ = visible;
    touched(-1);
    return true;
}

// New sheets take the lowest free labels of the form SheetN. Example: with Sheet1 and Sheet3
// present, inserting two adds Sheet2 and Sheet4. Each gets a fresh id, which formulas use to refer
// to sheets.
bool Workbook::insertSheets(int index, int count, int cols, int rows) {
    if (index < 0 || index > sheetCount() || count < 1 || sheetCount() + count > kMaxSheets) return false;
    if (cols < 2 || cols > kMaxCols + 1 || rows < 2 || rows > kMaxRows + 1) return false;
    std::vector<std::unique_ptr<Sheet>> fresh;
    int n = 1;
    for (int k = 0; k < count; ++k) {
        QString label;
        // n is not reset between new sheets, so later labels search on from the last one found.
        // The new sheets are checked against the existing ones and against each other.
        for (;; ++n) {
            label = QStringLiteral("Sheet%1").arg(n);
            bool used = sheetIndex(label) >= 0;
            for (const auto &f : fresh) used = used || f->label_ == label;
            if (!used) break;
        }
        auto sh = std::make_unique<Sheet>();
        sh->id_ = nextSheetId_++;
        sh->label_ = label;
        sh->cols_ = cols;
        sh->rows_ = rows;
        fresh.push_back(std::move(sh));
    }
    sheets_.insert(sheets_.begin() + index, std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
    // Named cells and drop-code entries on sheets at or after index move up by count.
    moveAddressedCells([&](CellAddress &at) { return shiftOne(at.sheet, index, count, true); });
    // The current sheet index follows its sheet when the new sheets are inserted before or at it.
    if (current_ >= index && sheetCount() > count) current_ += count;
    structureChanged(-1);
    return true;
}

// Copies contents, sizes, merges, view, print set-up and visibility into an existing sheet. The
// target keeps its own id and label.
bool Workbook::copySheet(int target, int source) {
    if (!validSheet(target) || !validSheet(source)) return false;
    if (target == source) return true;
    // Calculated first, so the copied cells carry current formula values.
    ensureCalculated();
    const Sheet &src = *sheets_[size_t(source)];
    Sheet &dst = *sheets_[size_t(target)];
    dst.cells_ = src.cells_;
    dst.styledRanges_ = src.styledRanges_;
    dst.cols_ = src.cols_;
    dst.rows_ = src.rows_;
    dst.colWidths_ = src.colWidths_;
    dst.rowHeights_ = src.rowHeights_;
    dst.merges_ = src.merges_;
    dst.view_ = src.view_;
    dst.print_ = src.print_;
    dst.visible_ = src.visible_;
    structureChanged(target);
    return true;
}

// Deleting every sheet is refused, so a workbook always keeps at least one.
bool Workbook::deleteSheets(int index, int count) {
    if (!validSheet(index) || count < 1) return false;
    // Clamped to the sheets from index to the end. Example: 5 sheets, deleting 5 at index 3
    // deletes 2.
    count = std::min(count, sheetCount() - index);
    if (count >= sheetCount()) return false;
    sheets_.erase(sheets_.begin() + index, sheets_.begin() + index + count);
    moveAddressedCells([&](CellAddress &at) { return shiftOne(at.sheet, index, count, false); });
    // A current sheet after the block moves down by count. One inside the block becomes index, or
    // the last sheet when index is now past the end. With 3 left and index 3, that is 2.
    if (current_ >= index + count) current_ -= count;
    else if (current_ >= index) current_ = std::min(index, sheetCount() - 1);
    structureChanged(-1);
    return true;
}

int Workbook::cols(int s) const { return validSheet(s) ? sheets_[size_t(s)]->cols_ : 0; }
int Workbook::rows(int s) const { return validSheet(s) ? sheets_[size_t(s)]->rows_ : 0; }

// n counts the header column, so it must be at least 2 to keep one data column.
bool Workbook::setCols(int s, int n) {
    if (!validSheet(s) || n < 2 || n > kMaxCols + 1) return false;
    Sheet &sh = *sheets_[size_t(s)];
    if (n < sh.cols_) {
        // Styled ranges reaching the removed columns are spread into cells first, so truncation
        // removes their cut part and keeps the rest as plain cells.
        sh.spreadStyledRanges(Range(n, 1, sh.cols_, sh.rows_));
        sh.cells_.truncateCols(n);
        // Merges are clipped to the remaining columns. Those that start past the edge or shrink to
        // one cell are dropped.
        sh.merges_.rewrite([n](Range &m) {
            m.c2 = std::min(m.c2, n - 1);
            return m.c1 < n && !m.isSingleCell();
        });
        // Named cells and drop-code entries on the removed columns of this sheet are dropped.
        moveAddressedCells([&](const CellAddress &at) { return at.sheet != s || at.col < n; });
        if (int(sh.colWidths_.size()) > n) sh.colWidths_.resize(size_t(n));
    }
    sh.cols_ = n;
    structureChanged(s);
    return true;
}

// Same as setCols, applied to rows: spreads styled ranges, truncates cells, clips merges, drops
// addresses past the edge, and trims stored heights.
bool Workbook::setRows(int s, int n) {
    if (!validSheet(s) || n < 2 || n > kMaxRows + 1) return false;
    Sheet &sh = *sheets_[size_t(s)];
    if (n < sh.rows_) {
        sh.spreadStyledRanges(Range(1, n, sh.cols_, sh.rows_));
        sh.cells_.truncateRows(n);
        sh.merges_.rewrite([n](Range &m) {
            m.r2 = std::min(m.r2, n - 1);
            return m.r1 < n && !m.isSingleCell();
        });
        moveAddressedCells([&](const CellAddress &at) { return at.sheet != s || at.row < n; });
        if (int(sh.rowHeights_.size()) > n) sh.rowHeights_.resize(size_t(n));
    }
    sh.rows_ = n;
    structureChanged(s);
    return true;
}

// ---- values ----

// A cell read for its value. Only a formula cell waits for the calculation: a writer that reads a
// plain cell between its writes (a mark it looks for) does not have every formula reckoned again.
const Cell *Workbook::calculatedCell(int col, int row, int s) const {
    const Cell *c = findCellConst(col, row, s);
    if (!c || !c->hasFormula()) return c;
    ensureCalculated();
    // The cell is looked up again after the calculation instead of reusing the earlier pointer.
    return findCellConst(col, row, s);
}

Value Workbook::value(int col, int row, int s) const {
    const Cell *c = calculatedCell(col, row, s);
    return c ? c->value : Value();
}

bool Workbook::holdsValue(int col, int row, int s) const {
    const Cell *c = calculatedCell(col, row, s);
    return c && !c->value.isEmpty();
}

QString Workbook::cellString(int col, int row, int s) const {
    const Cell *c = calculatedCell(col, row, s);
    return c ? displayText(c->value, c->style) : QString();
}

// For a cell the caller already holds: only a formula cell is read again through the calculation
// path.
QString Workbook::cellString(const Cell &cell, int col, int row, int s) const {
    return cell.hasFormula() ? cellString(col, row, s) : displayText(cell.value, cell.style);
}

double Workbook::cellDouble(int col, int row, int s) const { return value(col, row, s).toDouble(); }

bool Workbook::setCellValue(int col, int row, int s, const Value &v) {
    Cell *c = cellForWrite(col, row, s);
    return c && writeValue(*c, col, row, s, v);
}

// Overwrites the cell's value, removing any formula first. Text longer than kMaxTextLength is cut
// to that length.
bool Workbook::writeValue(Cell &c, int col, int row, int s, Value v) {
    if (v.isText() && v.textRaw().size() > kMaxTextLength) v = Value::text(v.textRaw().left(kMaxTextLength));
    const bool hadFormula = c.hasFormula();
    if (hadFormula) c.setFormula(nullptr);
    // A formula cell always counts as changed, and so does any new value differing from the old
    // one. Writing an equal plain value notifies nobody.
    const bool same = !hadFormula && c.value == v;
    const bool emptied = v.isEmpty();
    c.value = std::move(v);
    // Only a cell left without a value may hold nothing any more.
    if (emptied) dropIfBlank(col, row, s);
    // Removing a formula changes the dependency graph, so it needs a structural change and not an
    // incremental queue entry.
    if (hadFormula) structureChanged(s);
    else if (!same) valueChanged(col, row, s);
    return true;
}

// Used for programmatic writes: text is kept as text unless the cell's style or rule calls for a
// date or a number. enterText parses numbers more eagerly.
bool Workbook::setCellString(int col, int row, int s, const QString &text) {
    if (!validCell(col, row, s)) return false;
    if (text.isEmpty()) return setCellValue(col, row, s, Value());
    // A text is written whatever it reads as: the cell is made once, and its style and rule read
    // there. A cell declared numeric (or a date cell) keeps a number when the text reads as one.
    Cell &c = *cellForWrite(col, row, s);
    const CellStyle &st = *c.style;
    const int declared = c.input()->dataType;
    // Date-styled cells try the date form first. Example: "2020-01-05" in such a cell becomes its
    // serial number.
    if (st.dateStyle != DateStyle::None || st.numType == NumType::Date) {
        double serial = 0;
        if (parseDateTimeText(text, &serial)) return writeValue(c, col, row, s, Value::number(serial));
    }
    // Numeric when the rule declares Number, or when it is Auto and the number format is neither
    // General nor Text. Example: a Percent-formatted Auto cell turns "12%" into 0.12.
    const bool numeric = declared == DataType::Number ||
                         (declared == DataType::Auto && st.numType != NumType::General && st.numType != NumType::Text);
    double d = 0;
    if (numeric && parseNumber(text, &d)) return writeValue(c, col, row, s, Value::number(d));
    return writeValue(c, col, row, s, Value::text(text));
}

bool Workbook::setCellDouble(int col, int row, int s, double v) { return setCellValue(col, row, s, Value::number(v)); }

// The text is parsed before any cell is created, so a failed parse leaves the sheet untouched.
bool Workbook::setCellDateTime(int col, int row, int s, const QString &text) {
    double serial = 0;
    if (!validCell(col, row, s) || !parseDateTimeText(text, &serial)) return false;
    Cell *c = cellForWrite(col, row, s);
    // A cell with no date style gets one chosen from the text: a ':' means a time was given, which
    // selects IsoDateTime.
    if (c->style->dateStyle == DateStyle::None) {
        CellStyle st = c->style;
        st.dateStyle = text.contains(QLatin1Char(':')) ? DateStyle::IsoDateTime : DateStyle::IsoDate;
        c->style = shared(st);
    }
    return setCellValue(col, row, s, Value::number(serial));
}

// Interprets typed input. A leading '=' with more after it is a formula, empty text clears the
// value, a Text rule or format keeps text, date cells try a date, and any cell then tries a number
// before falling back to text.
bool Workbook::enterText(int col, int row, int s, const QString &text, QString *error) {
    if (!validCell(col, row, s)) return false;
    // A lone "=" is not a formula. It fails parseNumber further down and is stored as the text
    // "=".
    if (text.startsWith(QLatin1Char('=')) && text.size() > 1) return setFormula(col, row, s, text.mid(1), error);
    if (text.isEmpty()) return setCellValue(col, row, s, Value());
    const Cell *c = findCellConst(col, row, s);
    const CellStyle &st = c ? *c->style : defaultStyle();
    const int type = cellDataType(col, row, s);
    const int declared = c ? c->input()->dataType : DataType::Auto;
    // Text-typed cells store the input verbatim, so "007" keeps its zeros.
    if (declared == DataType::Text || st.numType == NumType::Text) return setCellValue(col, row, s, Value::text(text));
    if (st.dateStyle != DateStyle::None || st.numType == NumType::Date) {
        double serial = 0;
        if (parseDateTimeText(text, &serial)) return setCellValue(col, row, s, Value::number(serial));
    }
    double d = 0;
    // Unlike setCellString, any cell that is not text-typed turns numeric text into a number here,
    // whatever its format.
    if (parseNumber(text, &d)) return setCellValue(col, row, s, Value::number(d));
    Q_UNUSED(type);
    return setCellValue(col, row, s, Value::text(text));
}

// ---- formulas ----

// A sheet named in a formula: the exact label first, else one that differs only in case.
uint32_t Workbook::sheetIdForLabel(const QString &label) const {
    // An exact label match wins, even when another sheet's label differs from it only in case.
    int idx = sheetIndex(label);
    if (idx < 0)
        for (int k = 0; k < sheetCount(); ++k)
            if (sheets_[size_t(k)]->label_.compare(label, Qt::CaseInsensitive) == 0) {
                idx = k;
                break;
            }
    return idx < 0 ? kUnknownSheet : sheets_[size_t(idx)]->id_;
}

// Sets or removes the formula of a cell. The text is parsed into a tree with sheet names resolved
// to ids, and the cell's value is cleared until the next calculation. Any change here rebuilds the
// graph.
bool Workbook::setFormula(int col, int row, int s, const QString &text, QString *error) {
    if (!validCell(col, row, s)) {
        if (error) *error = QStringLiteral("no such cell");
        return false;
    }
    // A leading '=' is optional. Example: " = A1+1 " is parsed as "A1+1".
    QString t = text.trimmed();
    if (t.startsWith(QLatin1Char('='))) t = t.mid(1).trimmed();
    if (t.isEmpty()) {
        Cell *c = findCell(col, row, s);
        if (!c) return true;
        // Removing the formula of a cell that has none leaves its value: a form that opens a saved
        // copy and frees a computed cell for typing again must not lose what was typed there.
        if (!c->formula()) return true;
        c->setFormula(nullptr);
        c->value = Value();
        dropIfBlank(col, row, s);
        structureChanged(s);
        return true;
    }
    SheetLookup lookup = [this](const QString &label) { return sheetIdForLabel(label); };
    // The text is parsed before the cell is created, so a bad formula leaves no new cell behind.
    auto tree = parseFormula(t, lookup, error);
    if (!tree) return false;
    Cell *c = cellForWrite(col, row, s);
    c->setFormula(std::move(tree));
    c->value = Value();
    structureChanged(s);
    return true;
}

QString Workbook::formula(int col, int row, int s) const {
    const Cell *c = findCellConst(col, row, s);
    if (!c || !c->formula()) return {};
    // Maps the sheet ids in the tree back to current labels, reporting through exists when a
    // referenced sheet no longer exists.
    SheetLabel label = [this](uint32_t id, bool *exists) -> QString {
        for (const auto &sh : sheets_)
            if (sh->id_ == id) {
                *exists = true;
                return sh->label_;
            }
        *exists = false;
        return {};
    };
    return renderFormula(*c->formula(), label);
}

// Evaluates an expression as if it stood at (col, row) of sheet s, without storing it. A parse
// failure gives #VALUE! and an invalid sheet gives #REF!.
Value Workbook::evaluate(const QString &expression, int col, int row, int s, QString *error) const {
    if (!validSheet(s)) return Value::error(ErrorCode::Ref);
    // Stored formulas are calculated first so that references read current values.
    ensureCalculated();
    SheetLookup lookup = [this](const QString &label) { return sheetIdForLabel(label); };
    auto tree = parseFormula(expression, lookup, error);
    if (!tree) return Value::error(ErrorCode::Value);
    // The work counter is reset before each separate evaluation.
    impl_->work = 0;
    Evaluator ev(*this, *impl_, s, col, row);
    return ev.run(*tree);
}

void Workbook::calculateAll() {
    impl_->recalcAll();
    touched(-1);
}

void Workbook::calculateSheet(int s) {
    if (!validSheet(s)) return;
    impl_->recalcSheet(s);
    touched(s);
}

// ---- styles ----

CellStyle Workbook::style(int col, int row, int s) const {
    // A place with no cell reports the default style. The result is a copy, so changing it does
    // not affect the sheet.
    const Cell *c = findCellConst(col, row, s);
    return c ? *c->style : defaultStyle();
}

// Setting the default style on a cell that holds nothing else lets dropIfBlank remove it again.
bool Workbook::setStyle(int col, int row, int s, const CellStyle &st) {
    Cell *c = cellForWrite(col, row, s);
    if (!c) return false;
    c->style = shared(st);
    dropIfBlank(col, row, s);
    touched(s);
    return true;
}

// Styles a whole range: large ranges with a non-default style are kept as one styled range, and
// the rest is styled cell by cell.
bool Workbook::setStyle(int s, const Range &range, const CellStyle &st) {
    const std::optional<Range> r = cellsOf(s, range);
    if (!r) return false;
    Sheet &sh = *sheets_[size_t(s)];
    const SharedValue<CellStyle> style = shared(st);
    // Ranges overlapping the target are spread into cells first, so styled ranges never overlap
    // the one added below.
    sh.spreadStyledRanges(*r);
    // Example: a 10 by 10 range is 100 cells, at least 64, so it is kept as a range when the sheet
    // has fewer than 64 ranges.
    if (!style.isDefault() && qint64(r->width()) * r->height() >= kMinStyledRangeCells &&
        sh.styledRanges_.size() < kMaxStyledRanges) {
        // The cells stored in the range take the style; the others read it from the range.
        const std::vector<std::pair<int, int>> inside = storedCells(sh.cells_, *r);
        for (const auto &[c, row] : inside) sh.cells_.find(c, row)->style = style;
        Sheet::StyledRange styled{*r, Cell()};
        styled.blank.style = style;
        sh.styledRanges_.push_back(std::move(styled));
        for (const auto &[c, row] : inside) sh.dropIfBlank(c, row);
        touched(s);
        return true;
    }
    // Fallback path, cell by cell: below the size limit, past the range limit, or for the default
    // style.
    for (int c = r->c1; c <= r->c2; ++c)
        for (int row = r->r1; row <= r->r2; ++row) {
            if (style.isDefault()) {
                // The default style creates no cell: only those there already change.
                if (Cell *cell = findCell(c, row, s)) {
                    cell->style = style;
                    dropIfBlank(c, row, s);
                }
                continue;
            }
            cellForWrite(c, row, s)->style = style;
        }
    touched(s);
    return true;
}

// Applies change to each cell's own style in turn, so each cell keeps its other settings. Every
// place is created and then dropped again if it ends blank.
bool Workbook::updateStyle(int s, const Range &range, const std::function<void(CellStyle &)> &change) {
    const std::optional<Range> r = cellsOf(s, range);
    if (!r) return false;
    // Spread first so that the cells of an overlapping styled range are stored and carry the
    // range's style into change.
    sheets_[size_t(s)]->spreadStyledRanges(*r);
    for (int c = r->c1; c <= r->c2; ++c)
        for (int row = r->r1; row <= r->r2; ++row) {
            Cell *cell = cellForWrite(c, row, s);
            CellStyle st = cell->style;
            change(st);
            cell->style = shared(st);
            dropIfBlank(c, row, s);
        }
    touched(s);
    return true;
}

// A place with no cell counts as Text. A rule declaring Text or Number wins. Otherwise the number
// format decides, and General goes by whether the calculated value is a number.
int Workbook::cellDataType(int col, int row, int s) const {
    const Cell *c = findCellConst(col, row, s);
    if (!c) return DataType::Text;
    if (c->input()->dataType == DataType::Text || c->input()->dataType == DataType::Number) return c->input()->dataType;
    switch (c->style->numType) {
    case NumType::Text: return DataType::Text;
    case NumType::General:
        ensureCalculated();
        return c->value.isNumber() ? DataType::Number : DataType::Text;
    default: return DataType::Number;
    }
}

// An explicit decimals value of 0 or more wins. Otherwise Number, Currency and Percent give 2,
// Date gives 0, and the rest give 15.
int Workbook::cellDigital(int col, int row, int s) const {
    const CellStyle st = style(col, row, s);
    if (st.decimals >= 0) return st.decimals;
    switch (st.numType) {
    case NumType::Number:
    case NumType::Currency:
    case NumType::Percent: return 2;
    case NumType::Date: return 0;
    default: return 15;
    }
}

int Workbook::cellDateStyle(int col, int row, int s) const {
    const Cell *c = findCellConst(col, row, s);
    return c ? c->style->dateStyle : DateStyle::None;
}

// ---- input rules ----

InputRule Workbook::inputRule(int col, int row, int s) const {
    const Cell *c = findCellConst(col, row, s);
    return c ? *c->input() : defaultRule();
}

bool Workbook::setInputRule(int col, int row, int s, const InputRule &rule) {
    Cell *c = cellForWrite(col, row, s);
    if (!c) return false;
    c->setInput(shared(rule));
    dropIfBlank(col, row, s);
    touched(s);
    return true;
}

bool Workbook::updateInputRule(int s, const Range &range, const std::function<void(InputRule &)> &change) {
    const std::optional<Range> r = cellsOf(s, range);
    if (!r) return false;
    sheets_[size_t(s)]->spreadStyledRanges(*r);
    for (int c = r->c1; c <= r->c2; ++c)
        for (int row = r->r1; row <= r->r2; ++row) {
            Cell *cell = cellForWrite(c, row, s);
            InputRule rule = cell->input();
            change(rule);
            cell->setInput(shared(rule));
            dropIfBlank(c, row, s);
        }
    touched(s);
    return true;
}

int Workbook::cellInput(int col, int row, int s) const { return inputRule(col, row, s).inputType; }

bool Workbook::setCellInput(int col, int row, int s, int type) {
    InputRule r = inputRule(col, row, s);
    r.inputType = type;
    return setInputRule(col, row, s, r);
}

int Workbook::cellMinus(int col, int row, int s) const { return inputRule(col, row, s).sign; }

bool Workbook::setCellMinus(int col, int row, int s, int flag) {
    InputRule r = inputRule(col, row, s);
    r.sign = flag;
    return setInputRule(col, row, s, r);
}

bool Workbook::setCellLimitText(int col, int row, int s, int length) {
    InputRule r = inputRule(col, row, s);
    r.limitText = std::clamp(length, 0, 65535);
    return setInputRule(col, row, s, r);
}

// items holds one entry per line. Example: "a\r\nb\r\n\r\nc" gives a, b and c, since empty lines
// are dropped.
bool Workbook::setDropList(int col, int row, int s, const QString &items, int style) {
    InputRule r = inputRule(col, row, s);
    QString t = items;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList list = t.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Entries past kMaxDropItems are cut off without an error.
    if (list.size() > kMaxDropItems) list = list.mid(0, kMaxDropItems);
    r.dropItems = list;
    // An empty list turns the drop-down off, whatever style was asked for.
    r.dropStyle = list.isEmpty() ? DropStyle::None : style;
    return setInputRule(col, row, s, r);
}

// Links a drop-down cell to a code cell on the same sheet. codeCol 0 removes the link, and any
// earlier link for the cell is replaced.
bool Workbook::setDropCodeCell(int col, int row, int s, int codeCol, int codeRow) {
    if (!validCell(col, row, s) || (codeCol != 0 && !validCell(codeCol, codeRow, s))) return false;
    const CellAddress at{col, row, s};
    std::erase_if(dropCodes_, [&](const auto &d) { return d.first == at; });
    if (codeCol != 0) dropCodes_.emplace_back(at, CellAddress{codeCol, codeRow, s});
    return true;
}

std::optional<CellAddress> Workbook::dropCodeCell(int col, int row, int s) const {
    for (const auto &[at, code] : dropCodes_)
        if (at == CellAddress{col, row, s}) return code;
    return std::nullopt;
}

std::vector<std::pair<CellAddress, CellAddress>> Workbook::dropCodeCells(int s, const Range &range) const {
    std::vector<std::pair<CellAddress, CellAddress>> found;
    for (const auto &d : dropCodes_)
        if (d.first.sheet == s && range.contains(d.first.col, d.first.row)) found.push_back(d);
    return found;
}

QString Workbook::cellTip(int col, int row, int s) const {
    const Cell *c = findCellConst(col, row, s);
    return c ? *c->tip() : QString();
}

bool Workbook::setCellTip(int col, int row, int s, const QString &tip) {
    Cell *c = cellForWrite(col, row, s);
    if (!c) return false;
    c->setTip(tip.left(kMaxTextLength));
    dropIfBlank(col, row, s);
    touched(s);
    return true;
}

// ---- images ----

int Workbook::addImage(const QString &file) {
    // The size is checked before reading, and readFile is given the same limit.
    QFileInfo fi(file);
    if (!fi.isFile() || fi.size() > kMaxImageBytes) return -1;
    QByteArray data;
    if (!qx::readFile(file, kMaxImageBytes, data)) return -1;
    return addImageData(data);
}

int Workbook::addImageData(const QByteArray &data) {
    // At most 4096 images. The returned index is what setCellImage expects. Images are never
    // removed, so indices stay stable.
    if (data.isEmpty() || data.size() > kMaxImageBytes || images_.size() >= 4096) return -1;
    images_.push_back(data);
    touched(-1);
    return int(images_.size()) - 1;
}

const QByteArray &Workbook::imageData(int index) const {
    static const QByteArray none;
    return index >= 0 && index < int(images_.size()) ? images_[size_t(index)] : none;
}

// index < 0 clears the image of an existing cell without creating one. A non-negative index must
// name an image already added.
bool Workbook::setCellImage(int col, int row, int s, int index, int style, int hAlign, int vAlign) {
    if (!validCell(col, row, s)) return false;
    if (index < 0) {
        Cell *c = findCell(col, row, s);
        if (c) {
            c->setImage(CellImage());
            dropIfBlank(col, row, s);
            touched(s);
        }
        return true;
    }
    if (index >= int(images_.size())) return false;
    Cell *c = cellForWrite(col, row, s);
    c->setImage(CellImage{index, style, hAlign, vAlign});
    touched(s);
    return true;
}

CellImage Workbook::cellImage(int col, int row, int s) const {
    const Cell *c = findCellConst(col, row, s);
    return c ? *c->image() : CellImage();
}

// ---- colours ----

int Workbook::findColorIndex(Rgb color, bool add) {
    // Alpha is forced opaque before comparing, so colours that differ only in alpha share an
    // index. The palette holds at most 1024 colours, and -1 means not found, or full, or add was
    // false.
    color |= 0xFF000000u;
    for (size_t i = 0; i < palette_.size(); ++i)
        if (palette_[i] == color) return int(i);
    if (!add || palette_.size() >= 1024) return -1;
    palette_.push_back(color);
    return int(palette_.size()) - 1;
}

Rgb Workbook::paletteColor(int index) const {
    return index >= 0 && index < int(palette_.size()) ? palette_[size_t(index)] : kNoColor;
}

// ---- rows and columns ----

void Workbook::moveAddressedCells(const std::function<bool(CellAddress &)> &move) {
    // move shifts an address in place and returns false when its cell was deleted. The entries for
    // deleted cells are removed.
    std::erase_if(names_, [&](NamedCell &nc) { return !move(nc.cell); });
    std::erase_if(dropCodes_, [&](std::pair<CellAddress, CellAddress> &d) {
        // Both ends are shifted before the test, so a link whose other end survives is still
        // updated even when it is then dropped.
        const bool name = move(d.first);
        const bool code = move(d.second);
        return !name || !code;
    });
}


bool Workbook::insertRows(int s, int row, int count) {
    if (!validSheet(s) || count < 1) return false;
    Sheet &sh = *sheets_[size_t(s)];
    // row may equal rows_, which appends after the last row. The total, including the header, may
    // not exceed kMaxRows + 1.
    if (row < 1 || row > sh.rows_ || sh.rows_ + count > kMaxRows + 1) return false;
    shiftAxis(s, true, row, count, true);
    structureChanged(s);
    return true;
}

bool Workbook::deleteRows(int s, int row, int count) {
    if (!validSheet(s) || count < 1) return false;
    Sheet &sh = *sheets_[size_t(s)];
    if (row < 1 || row >= sh.rows_) return false;
    // Clamped so that at least one data row remains. Example: with rows_ = 10 (rows 1..9),
    // deleting 20 at row 1 becomes 9 and then 8, leaving rows_ = 2.
    count = std::min(count, sh.rows_ - row);
    if (count >= sh.rows_ - 1) count = sh.rows_ - 2;   // a sheet keeps one row
    if (count < 1) return false;
    shiftAxis(s, true, row, count, false);
    structureChanged(s);
    return true;
}

bool Workbook::insertCols(int s, int col, int count) {
    if (!validSheet(s) || count < 1) return false;
    Sheet &sh = *sheets_[size_t(s)];
    if (col < 1 || col > sh.cols_ || sh.cols_ + count > kMaxCols + 1) return false;
    shiftAxis(s, false, col, count, true);
    structureChanged(s);
    return true;
}

// Same clamping as deleteRows, applied to columns, so at least one data column remains.
bool Workbook::deleteCols(int s, int col, int count) {
    if (!validSheet(s) || count < 1) return false;
    Sheet &sh = *sheets_[size_t(s)];
    if (col < 1 || col >= sh.cols_) return false;
    count = std::min(count, sh.cols_ - col);
    if (count >= sh.cols_ - 1) count = sh.cols_ - 2;
    if (count < 1) return false;
    shiftAxis(s, false, col, count, false);
    structureChanged(s);
    return true;
}

// Common body of row and column insert and delete: cells, sizes, merges, print range, cursor,
// named cells, drop cells and their code cells, and the references of every formula on every sheet.
void Workbook::shiftAxis(int s, bool onRows, int at, int count, bool insert) {
    // The same steps serve both axes: onRows picks the row or column fields through references, so
    // each step below is written once.
    auto &sheets = sheets_;
    Sheet &sh = *sheets[size_t(s)];
    const uint32_t sheetId = sh.id();

    // styled ranges: one an insertion cuts through is stored cell by cell (its cells then move as
    // cells do), since the rows or columns inserted in it must stay blank; a deletion takes its
    // rows or columns out of a range, which stays a rectangle; the others move whole
    for (size_t i = 0; i < sh.styledRanges_.size();) {
        const Range r = sh.styledRanges_[i].range;
        const int lo = onRows ? r.r1 : r.c1, hi = onRows ? r.r2 : r.c2;
        // An insertion strictly inside a range spreads it into cells. The spread erases the range
        // from index i, so i stays put.
        if (insert && lo < at && hi >= at) sh.spreadStyledRanges(r);
        else ++i;
    }
    // The remaining ranges shift. Ones wholly deleted are removed, and a deletion that cuts
    // through a range shrinks it in place.
    std::erase_if(sh.styledRanges_, [&](Sheet::StyledRange &styled) {
        int &lo = onRows ? styled.range.r1 : styled.range.c1;
        int &hi = onRows ? styled.range.r2 : styled.range.c2;
        return !shiftSpan(lo, hi, at, count, insert) || lo > hi;
    });

    // cells: rows (columns) from `at` on move; those deleted go
    if (onRows) {
        // CellStore's row and column operations move entries by index, matching shiftOne's rule
        // for insert and delete.
        if (insert) sh.cells_.insertRows(at, count);
        else sh.cells_.deleteRows(at, count);
    } else {
        if (insert) sh.cells_.insertCols(at, count);
        else sh.cells_.deleteCols(at, count);
    }

    // sizes
    std::vector<int> &sizes = onRows ? sh.rowHeights_ : sh.colWidths_;
    // Stored sizes exist only up to the last explicitly sized index. Inserted entries are -1,
    // meaning unset and shown at the default.
    if (int(sizes.size()) > at) {
        if (insert) sizes.insert(sizes.begin() + at, size_t(count), -1);
        else sizes.erase(sizes.begin() + at, sizes.begin() + std::min<size_t>(sizes.size(), size_t(at + count)));
    }
    if (onRows) sh.rows_ += insert ? count : -count;
    else sh.cols_ += insert ? count : -count;

    // merges
    sh.merges_.rewrite([&](Range &m) {
        int &lo = onRows ? m.r1 : m.c1;
        int &hi = onRows ? m.r2 : m.c2;
        return shiftSpan(lo, hi, at, count, insert) && lo <= hi && !m.isSingleCell();
    });

    // print range
    if (sh.print_.range) {
        Range r = sh.print_.range->normalized();
        int &lo = onRows ? r.r1 : r.c1;
        int &hi = onRows ? r.r2 : r.c2;
        if (shiftSpan(lo, hi, at, count, insert) && lo <= hi) sh.print_.range = r;
        else sh.print_.range.reset();
    }

    // cursor
    int &cur = onRows ? sh.view_.currentRow : sh.view_.currentCol;
    // A cursor on a deleted row or column moves to at and is then clamped into the data area.
    if (!shiftOne(cur, at, count, insert)) cur = at;
    cur = std::clamp(cur, 1, std::max(1, (onRows ? sh.rows_ : sh.cols_) - 1));

    // named cells, drop cells and their code cells
    moveAddressedCells([&](CellAddress &cell) { return cell.sheet != s || shiftOne(onRows ? cell.row : cell.col, at, count, insert); });

    // formula references on every sheet
    for (auto &other : sheets)
        other->cells_.forEach([&](int, int, Cell &cell) {
            // Every sheet's formulas are rewritten, since a formula on another sheet may refer to
            // the one that changed. shiftTree is given both the formula's own sheet id and the
            // changed sheet's id.
            if (!cell.formula()) return;
            auto shifted = shiftTree(*cell.formula(), other->id(), sheetId, onRows, at, count, insert);
            // The cell's formula is replaced only when shiftTree returns a tree.
            if (shifted) cell.setFormula(std::move(shifted));
        });
}

int Workbook::colWidth(int s, int col) const { return validSheet(s) ? sheets_[size_t(s)]->colWidth(col) : 0; }

// Column 0, the header, may also be sized. Unsized columns in between are filled with -1, meaning
// default width.
bool Workbook::setColWidth(int s, int col, int width) {
    if (!validSheet(s) || col < 0 || col >= cols(s) || width < 0 || width > 4000) return false;
    auto &w = sheets_[size_t(s)]->colWidths_;
    if (int(w.size()) <= col) w.resize(size_t(col) + 1, -1);
    w[size_t(col)] = width;
    touched(s);
    return true;
}

int Workbook::rowHeight(int s, int row) const { return validSheet(s) ? sheets_[size_t(s)]->rowHeight(row) : 0; }

bool Workbook::setRowHeight(int s, int row, int height) {
    if (!validSheet(s) || row < 0 || row >= rows(s) || height < 0 || height > 4000) return false;
    auto &h = sheets_[size_t(s)]->rowHeights_;
    if (int(h.size()) <= row) h.resize(size_t(row) + 1, -1);
    h[size_t(row)] = height;
    touched(s);
    return true;
}

// ---- merges ----

bool Workbook::mergeCells(int s, const Range &range) {
    const Range r = range.normalized();
    // Both corners must be data cells and the range must span more than one cell.
    if (!validCell(r.c1, r.r1, s) || !validCell(r.c2, r.r2, s) || r.isSingleCell()) return false;
    sheets_[size_t(s)]->merges_.add(r);
    touched(s);
    return true;
}

// Merges each listed column from r1 to r2. It is refused if any column is outside the sheet or r1
// is not above r2.
bool Workbook::mergeColumns(int s, int r1, int r2, const std::vector<int> &cols) {
    if (r1 >= r2 || !validCell(1, r1, s) || !validCell(1, r2, s)) return false;
    for (int c : cols)
        if (!validCell(c, r1, s)) return false;
    sheets_[size_t(s)]->merges_.addColumns(r1, r2, cols);
    touched(s);
    return true;
}

void Workbook::reserveMerges(int s, size_t more) {
    if (validSheet(s)) sheets_[size_t(s)]->merges_.reserve(more);
}

void Workbook::reserveRowCells(int s, int row, size_t cells) {
    // The reservation is capped at the sheet's column count.
    if (validCell(1, row, s)) sheets_[size_t(s)]->cells_.reserveRow(row, std::min(cells, size_t(sheets_[size_t(s)]->cols_)));
}

bool Workbook::unmergeCells(int s, const Range &range) {
    if (!validSheet(s)) return false;
    const Range r = range.normalized();
    // Every merge that intersects the range is removed, even one that reaches outside it.
    sheets_[size_t(s)]->merges_.removeIntersecting(r);
    touched(s);
    return true;
}

std::optional<Range> Workbook::mergeRange(int col, int row, int s) const {
    if (!validSheet(s)) return std::nullopt;
    return sheets_[size_t(s)]->merges_.at(col, row);
}

// ---- clear, copy, paste ----

bool Workbook::clearRange(int s, const Range &range, int kind) {
    if (!validSheet(s)) return false;
    Sheet &sh = *sheets_[size_t(s)];
    const Range r = range.normalized();
    // Formats cleared over part of a styled range: its cells are stored one by one first.
    if (kind != ClearKind::Contents) sh.spreadStyledRanges(r);
    // Only stored cells are cleared. A place covered only by a styled range holds no content to
    // clear.
    const std::vector<std::pair<int, int>> stored = storedCells(sh.cells_, r);
    bool structural = false;
    for (const auto &[c, row] : stored) {
        Cell &cell = *sh.cells_.find(c, row);
        const bool hadValue = !cell.value.isEmpty();
        if (kind == ClearKind::Formats) {
            cell.style = {};
            cell.setInput({});
        } else {
            // A cleared formula changes the dependency graph. From then on the graph is rebuilt
            // once at the end, instead of queuing each cell.
            if (cell.formula()) structural = true;
            if (kind == ClearKind::All) {
                // All replaces the cell outright, removing value, formula, style, rule, tip and
                // image.
                cell = Cell();
            } else {
                cell.setFormula(nullptr);
                cell.value = Value();
            }
            // Only cells that held a value are queued, and only while no formula has been met.
            if (hadValue && !structural) valueChanged(c, row, s);
        }
        dropIfBlank(c, row, s);
    }
    if (structural) structureChanged(s);
    else touched(s);
    return true;
}

// Copies the clipped range into a row-major block, with places that hold no cell left empty.
// Merges wholly inside are stored 1-based relative to the block. Example: merge (5,5)-(6,6) copied
// from (4,4) becomes (2,2)-(3,3).
CellBlock Workbook::copyRange(int s, const Range &range) const {
    CellBlock b;
    const std::optional<Range> clipped = cellsOf(s, range);
    if (!clipped) return b;
    // Calculated first so that copied formula cells carry current values.
    ensureCalculated();
    const Sheet &sh = *sheets_[size_t(s)];
    const Range r = *clipped;
    b.sheet = s;
    b.source = r;
    b.cells.resize(size_t(r.width()) * size_t(r.height()));
    for (int row = r.r1; row <= r.r2; ++row)
        for (int c = r.c1; c <= r.c2; ++c)
            if (const Cell *cell = sh.cell(c, row))
                b.cells[size_t(row - r.r1) * size_t(r.width()) + size_t(c - r.c1)] = *cell;
    for (const Range &m : sh.merges_.ranges())
        if (m.c1 >= r.c1 && m.c2 <= r.c2 && m.r1 >= r.r1 && m.r2 <= r.r2)
            b.merges.push_back(Range(m.c1 - r.c1 + 1, m.r1 - r.r1 + 1, m.c2 - r.c1 + 1, m.r2 - r.r1 + 1));
    return b;
}

// Pastes a copied block with its top-left at (col, row). Cells falling past the sheet edge are
// skipped. kind chooses everything, contents, values only or formats.
bool Workbook::paste(int s, int col, int row, const CellBlock &block, int kind) {
    if (!validSheet(s) || block.isEmpty() || col < 1 || row < 1) return false;
    Sheet &sh = *sheets_[size_t(s)];
    const int w = block.source.width(), h = block.source.height();
    // With extension allowed, the sheet grows to fit the block, up to the axis limits.
    if (options_.allowExtend) {
        const int needCols = std::min(col + w, kMaxCols + 1), needRows = std::min(row + h, kMaxRows + 1);
        if (needCols > sh.cols_) sh.cols_ = needCols;
        if (needRows > sh.rows_) sh.rows_ = needRows;
    }
    if (col >= sh.cols_ || row >= sh.rows_) return false;
    // Styled ranges under the target are spread into cells first, since cells are set directly in
    // the store below.
    sh.spreadStyledRanges(Range(col, row, col + w - 1, row + h - 1));
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const int tc = col + i, tr = row + j;
            if (tc >= sh.cols_ || tr >= sh.rows_) continue;
            const std::optional<Cell> &src = block.cells[size_t(j) * size_t(w) + size_t(i)];
            if (kind == PasteKind::All) {
                // An empty place in the block clears the target place in full.
                if (!src) {
                    sh.cells_.erase(tc, tr);
                    continue;
                }
                Cell c = *src;
                if (c.formula()) {
                    // The offset is the distance from the copied place to its target. Example:
                    // source column 2 pasted to column 5 moves the formula's references by +3
                    // columns.
                    auto moved = offsetTree(*c.formula(), tc - (block.source.c1 + i), tr - (block.source.r1 + j));
                    if (moved) c.setFormula(std::move(moved));
                }
                sh.cells_.at(tc, tr, nullptr, sh.cols_ - 1) = std::move(c);
                continue;
            }
            Cell &dst = sh.cells_.at(tc, tr, nullptr, sh.cols_ - 1);
            // Contents carries value and formula but keeps the target's style, rule and tip.
            // Values drops any formula.
            if (kind == PasteKind::Contents) {
                dst.value = src ? src->value : Value();
                dst.setFormula(src ? src->formula() : nullptr);
                if (dst.formula()) {
                    auto moved = offsetTree(*dst.formula(), tc - (block.source.c1 + i), tr - (block.source.r1 + j));
                    if (moved) dst.setFormula(std::move(moved));
                }
            } else if (kind == PasteKind::Values) {
                dst.setFormula(nullptr);
                dst.value = src ? src->value : Value();
            } else {   // Formats
                dst.style = src ? src->style : SharedValue<CellStyle>();
                dst.setInput(src ? src->input() : SharedValue<InputRule>());
                dst.setTip(src ? src->tip() : SharedValue<QString>());
            }
            // A place left blank by the paste is removed from the store.
            if (dst.isBlank()) sh.cells_.erase(tc, tr);
        }
    // Merges travel only with All or Formats. Those reaching past the sheet edge are skipped.
    if (kind == PasteKind::All || kind == PasteKind::Formats) {
        for (const Range &m : block.merges) {
            const Range t(col + m.c1 - 1, row + m.r1 - 1, col + m.c2 - 1, row + m.r2 - 1);
            if (t.c2 >= sh.cols_ || t.r2 >= sh.rows_) continue;
            sh.merges_.add(t);
        }
    }
    structureChanged(s);
    return true;
}

// ---- named cells ----

bool Workbook::defineName(const QString &name, int col, int row, int s) {
    // An existing name that differs only in case is replaced. Each name points at one cell.
    if (!validName(name) || !validCell(col, row, s)) return false;
    std::erase_if(names_, [&](const NamedCell &n) { return n.name.compare(name, Qt::CaseInsensitive) == 0; });
    names_.push_back(NamedCell{name, CellAddress{col, row, s}});
    structureChanged(s);
    return true;
}

bool Workbook::removeName(const QString &name) {
    const auto before = names_.size();
    std::erase_if(names_, [&](const NamedCell &n) { return n.name.compare(name, Qt::CaseInsensitive) == 0; });
    if (names_.size() == before) return false;
    structureChanged(-1);
    return true;
}

std::optional<CellAddress> Workbook::namedCell(const QString &name) const {
    for (const NamedCell &n : names_)
        if (n.name.compare(name, Qt::CaseInsensitive) == 0) return n.cell;
    return std::nullopt;
}

std::vector<NamedCell> Workbook::names() const { return names_; }

// ---- print set-up and view ----

Range Workbook::printRange(int s) const {
    if (!validSheet(s)) return {};
    const Sheet &sh = *sheets_[size_t(s)];
    // Without a set print range the whole data area is printed.
    if (sh.print_.range) return *sh.print_.range;
    return Range(1, 1, sh.cols_ - 1, sh.rows_ - 1);
}

bool Workbook::setPrintRange(int s, const Range &range) {
    if (!validSheet(s)) return false;
    const Range n = range.normalized();
    // Only the normalised corners are checked. The stored range may still have its corners
    // swapped.
    if (n.c1 < 1 || n.r1 < 1 || n.c2 > kMaxCols || n.r2 > kMaxRows) return false;
    sheets_[size_t(s)]->print_.range = range;   // kept in the order given
    touched(s);
    return true;
}

const PrintSetup &Workbook::printSetup(int s) const {
    return validSheet(s) ? sheets_[size_t(s)]->print_ : defaultPrint();
}

bool Workbook::setPrintSetup(int s, const PrintSetup &setup) {
    if (!validSheet(s)) return false;
    auto inRange = [](int v) { return v >= 0 && v <= 10000; };
    // Margins must lie in 0..10000 and the paper values may not be negative. Otherwise the set-up
    // is refused as a whole.
    if (!inRange(setup.marginLeft) || !inRange(setup.marginTop) || !inRange(setup.marginRight) ||
        !inRange(setup.marginBottom) || setup.paper < 0 || setup.paperWidth < 0 || setup.paperHeight < 0)
        return false;
    sheets_[size_t(s)]->print_ = setup;
    touched(s);
    return true;
}

const SheetView &Workbook::view(int s) const { return validSheet(s) ? sheets_[size_t(s)]->view_ : defaultView(); }

bool Workbook::setView(int s, const SheetView &v) {
    if (!validSheet(s)) return false;
    SheetView nv = v;
    // Out-of-range values are clamped instead of refused: the scale to 0.1..4 and the frozen row
    // and column counts to zero or more.
    nv.screenScale = std::clamp(nv.screenScale, 0.1, 4.0);
    nv.fixedRows = std::max(0, nv.fixedRows);
    nv.fixedCols = std::max(0, nv.fixedCols);
    sheets_[size_t(s)]->view_ = nv;
    touched(s);
    return true;
}

}  // namespace qx::cell
