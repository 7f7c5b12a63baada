/*
 * Paints a range of spreadsheet cells with a QPainter, lists cells whose text cannot show whole,
 * and splits a print range into pages. SheetGeometry turns column widths and row heights into
 * cumulative pixel edges, and every other step places cells through it. CellPainter first gathers
 * visible single cells and merged ranges as units, then draws in a fixed order: grid, fills,
 * content (pictures, buttons, drop arrows, text), and borders last so lines lie above fills and
 * text. ImageCache keeps each decoded workbook picture by index across painting calls that share
 * it. paginate cuts a range into column and row bands that fit a page, and paperSizeMm maps the
 * print setup's paper code to millimetres.
 */
#include "SheetRender.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>

#include <algorithm>

namespace qx::cellview {

using cell::Range;

// ---- geometry ----

void SheetGeometry::build(const cell::Sheet &sheet) {
    // Columns run from 1 to cols()-1, so colX_[c] is the left edge of column c and colX_[cols] the
    // right edge of the last one. Example: cols() 4 with widths 50, 0, 30 gives colX_ = [0, 0, 50,
    // 50, 80]. Negative sizes count as zero, and at least one entry is kept so back() is always
    // valid.
    const int cols = std::max(1, sheet.cols());
    const int rows = std::max(1, sheet.rows());
    colX_.assign(size_t(cols) + 1, 0);
    for (int c = 1; c < cols; ++c) colX_[size_t(c) + 1] = colX_[size_t(c)] + std::max(0, sheet.colWidth(c));
    rowY_.assign(size_t(rows) + 1, 0);
    for (int r = 1; r < rows; ++r) rowY_[size_t(r) + 1] = rowY_[size_t(r)] + std::max(0, sheet.rowHeight(r));
}

// Clamped lookup: any column before 2 starts at 0, and any index past the table returns the total
// width, so callers may ask for the edge after the last column.
int SheetGeometry::x(int c) const {
    if (c <= 1) return 0;
    if (c >= int(colX_.size())) return colX_.back();
    return colX_[size_t(c)];
}

int SheetGeometry::y(int r) const {
    if (r <= 1) return 0;
    if (r >= int(rowY_.size())) return rowY_.back();
    return rowY_[size_t(r)];
}

// Example with edges [0, 0, 50, 50, 80]: pos 10 gives column 1; pos 50 gives column 3, skipping
// the hidden column 2; a negative pos clamps to 1 and a pos past 80 clamps to the last column.
static int indexAt(const std::vector<int> &edges, int pos) {
    // The last index i in [1, size-2] with edges[i] <= pos: hidden (zero-size) entries before a
    // visible one are skipped.
    const int last = int(edges.size()) - 2;
    // A table with no real columns (size below 3) has no range to search, so column 1 is returned.
    if (last < 1) return 1;
    auto it = std::upper_bound(edges.begin() + 1, edges.begin() + last + 1, pos);
    int i = int(it - edges.begin()) - 1;
    return std::clamp(i, 1, last);
}

int SheetGeometry::colAt(int px) const { return indexAt(colX_, px); }
int SheetGeometry::rowAt(int py) const { return indexAt(rowY_, py); }

// ---- pictures, fonts, colours ----

const QImage &ImageCache::image(const cell::Workbook &wb, int index) {
    // A picture that fails to decode is stored as a null image too, so its data is decoded only
    // once per index.
    auto it = images_.find(index);
    if (it == images_.end()) it = images_.insert(index, QImage::fromData(wb.imageData(index)));
    return it.value();
}

// Returns an empty name when neither the family nor any fallback is installed; qtFont then keeps
// Qt's default family. Results, empty ones included, are cached for the process, so the font
// database is read once per family name.
static QString installedFamily(const QString &family) {
    static QHash<QString, QString> cache;
    auto it = cache.constFind(family);
    if (it != cache.constEnd()) return it.value();
    const QStringList families = QFontDatabase::families();
    QString chosen;
    if (families.contains(family, Qt::CaseInsensitive)) {
        chosen = family;
    } else {
        // Windows families of the templates (宋体, 黑体, 楷体, Arial...) are not installed here;
        // a Chinese font with Latin letters stands in for all of them.
        for (const char *f : {"WenQuanYi Zen Hei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"}) {
            // Fallbacks are tried in the listed order and the first installed one wins.
            if (families.contains(QString::fromLatin1(f), Qt::CaseInsensitive)) {
                chosen = QString::fromLatin1(f);
                break;
            }
        }
    }
    cache.insert(family, chosen);
    return chosen;
}

QFont qtFont(const cell::Font &font) {
    QFont f;
    const QString family = installedFamily(font.family);
    if (!family.isEmpty()) f.setFamily(family);
    // Points become pixels at 96 per inch, rounded: 11 pt gives 11 * 96 / 72 = 14.67, plus 0.5, so
    // 15 px. Tiny sizes still get at least 1 px.
    f.setPixelSize(std::max(1, int(font.pointSize * 96.0 / 72.0 + 0.5)));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setStrikeOut(font.strikeOut);
    return f;
}

QColor qtColor(cell::Rgb c, const QColor &fallback) {
    if (!cell::hasColor(c)) return fallback;
    return QColor(cell::rgbRed(c), cell::rgbGreen(c), cell::rgbBlue(c));
}

// The arrow box is at most 16 px wide at the cell's right edge; a cell 100 px wide starting at x 0
// gets x 84 to 99. Its height is one less than the cell's so the bottom boundary pixel stays
// uncovered.
QRect dropArrowRect(const QRect &cellRect) {
    const int w = std::min(16, cellRect.width());
    return QRect(cellRect.right() - w + 1, cellRect.top(), w, cellRect.height() - 1);
}

// ---- cells ----

namespace {

// One thing to paint: a merged range (whose rect may reach past the painted range) or a single
// visible unmerged cell.
struct Unit {
    int col, row;        // the cell that carries content (the top-left of a merge)
    Range area;          // the cells it covers
    QRect rect;
    bool merged;
};

enum class Side { Left, Top, Right, Bottom };

// Holds references to the painter, workbook, geometry, options and image cache, so it must not
// outlive any of them.
class CellPainter {
public:
    CellPainter(QPainter &p, const cell::Workbook &wb, int sheet, const SheetGeometry &geo, const Range &range,
                QPoint origin, const RenderOptions &opt, ImageCache &images)
        : p_(p), wb_(wb), sheet_(sheet), sh_(wb.sheet(sheet)), geo_(geo), range_(range), origin_(origin),
          opt_(opt), images_(images) {}

    // The grid goes first so fills can paint over it (a merged range hides its inner lines), and
    // borders go last so no fill or text covers them.
    void run() {
        collectUnits();
        if (opt_.gridLines) drawGrid();
        for (const Unit &u : units_) drawFill(u);
        for (const Unit &u : units_) drawContent(u);
        drawBorders();
    }

private:
    // Moves sheet pixels into painter coordinates, putting the left edge of the range's first
    // column at origin_.
    int X(int c) const { return origin_.x() + geo_.x(c) - geo_.x(range_.c1); }
    int Y(int r) const { return origin_.y() + geo_.y(r) - geo_.y(range_.r1); }
    // The size runs to the edge after the last column and row, so a range of hidden columns or
    // rows gets zero width or height.
    QRect rectOf(const Range &a) const { return QRect(X(a.c1), Y(a.r1), X(a.c2 + 1) - X(a.c1), Y(a.r2 + 1) - Y(a.r1)); }

    // The index (into merges_) of the merge covering (c, r), or -1.
    int mergeAt(int c, int r) const {
        // Outside the painted range: the index of an intersecting merge, -2 for a merge wholly
        // outside it, -1 for none. Callers that index merges_ test for >= 0, while overflowRect
        // stops at anything but -1.
        if (!range_.contains(c, r)) {
            for (size_t i = 0; i < merges_.size(); ++i)
                if (merges_[i].contains(c, r)) return int(i);
            for (const Range &m : sh_.merges())
                if (m.contains(c, r)) return -2;   // a merge outside the painted area
            return -1;
        }
        // cover_ is row-major over the painted range and holds a merges_ index or -1.
        return cover_[size_t((r - range_.r1) * range_.width() + (c - range_.c1))];
    }

    const cell::Cell *cellAt(int c, int r) const { return sh_.cell(c, r); }

    // Merges are listed before single cells, so their fills and contents come first. A merge whose
    // pixel size is zero (all hidden) adds no unit but still marks its cells covered.
    void collectUnits() {
        cover_.assign(size_t(range_.width()) * size_t(range_.height()), -1);
        for (const Range &m : sh_.merges()) {
            if (!m.intersects(range_)) continue;
            const int idx = int(merges_.size());
            merges_.push_back(m);
            // The part of the merge inside the painted range; only those cells have a slot in
            // cover_.
            const Range in(std::max(m.c1, range_.c1), std::max(m.r1, range_.r1), std::min(m.c2, range_.c2),
                           std::min(m.r2, range_.r2));
            for (int r = in.r1; r <= in.r2; ++r)
                for (int c = in.c1; c <= in.c2; ++c)
                    cover_[size_t((r - range_.r1) * range_.width() + (c - range_.c1))] = idx;
            const QRect rc = rectOf(m);
            if (rc.width() > 0 && rc.height() > 0) units_.push_back({m.c1, m.r1, m, rc, true});
        }
        // Single cells in hidden rows or columns, and cells under a merge, get no unit.
        for (int r = range_.r1; r <= range_.r2; ++r) {
            if (geo_.height(r) <= 0) continue;
            for (int c = range_.c1; c <= range_.c2; ++c) {
                if (geo_.width(c) <= 0) continue;
                if (cover_[size_t((r - range_.r1) * range_.width() + (c - range_.c1))] >= 0) continue;
                units_.push_back({c, r, Range(c, r, c, r), rectOf(Range(c, r, c, r)), false});
            }
        }
    }

    // A cosmetic pen of width 0 draws one device pixel whatever the painter's transform. Each line
    // sits on the last pixel of its column or row, and hidden ones are skipped so no line is drawn
    // twice.
    void drawGrid() {
        QPen pen(opt_.gridColor);
        pen.setCosmetic(true);
        pen.setWidth(0);
        p_.setPen(pen);
        const int top = Y(range_.r1), bottom = Y(range_.r2 + 1) - 1;
        const int left = X(range_.c1), right = X(range_.c2 + 1) - 1;
        for (int c = range_.c1; c <= range_.c2; ++c) {
            if (geo_.width(c) <= 0) continue;
            const int x = X(c + 1) - 1;
            p_.drawLine(x, top, x, bottom);
        }
        for (int r = range_.r1; r <= range_.r2; ++r) {
            if (geo_.height(r) <= 0) continue;
            const int y = Y(r + 1) - 1;
            p_.drawLine(left, y, right, y);
        }
    }

    // A background fills the whole rect, including its last pixel row and column where the grid
    // lines lie. A merge without one is filled white one pixel short on the right and bottom,
    // erasing its inner grid lines but keeping its own outer ones.
    void drawFill(const Unit &u) {
        const cell::Cell *cl = cellAt(u.col, u.row);
        if (cl && cell::hasColor(cl->style->background)) {
            p_.fillRect(u.rect, qtColor(cl->style->background, Qt::white));
        } else if (u.merged && opt_.gridLines) {
            p_.fillRect(u.rect.adjusted(0, 0, -1, -1), Qt::white);
        }
    }

    // A cell counts as empty only with no value, formula, picture or button; a missing cell is
    // empty.
    static bool isEmptyForOverflow(const cell::Cell *cl) {
        return !cl || (cl->value.isEmpty() && !cl->hasFormula() && cl->image()->index < 0 && !cl->input()->button);
    }

    // The area a single-cell text may spill over: empty neighbours on the side it runs to.
    QRect overflowRect(const Unit &u, int textWidth, Qt::Alignment h) const {
        QRect rc = u.rect;
        // Example: text 150 px in a 60 px cell needs 154; with 50 px neighbours the area grows to
        // 110, then 160, and stops. Centred text matches neither branch below and never spills.
        const int need = textWidth + 4;
        if (need <= rc.width()) return rc;
        // Spilling stops at the sheet's last column, after 32 neighbours, at the first non-empty
        // cell or any merge, and as soon as the area is wide enough. Hidden columns add no width
        // but do not stop it.
        const int lastCol = sh_.cols() - 1;
        if (h & Qt::AlignLeft) {
            for (int c = u.col + 1; c <= lastCol && rc.width() < need && c <= u.col + 32; ++c) {
                if (!isEmptyForOverflow(cellAt(c, u.row)) || mergeAt(c, u.row) != -1) break;
                rc.setRight(X(c + 1) - 1);
            }
        } else if (h & Qt::AlignRight) {
            for (int c = u.col - 1; c >= 1 && rc.width() < need && c >= u.col - 32; --c) {
                if (!isEmptyForOverflow(cellAt(c, u.row)) || mergeAt(c, u.row) != -1) break;
                rc.setLeft(X(c));
            }
        }
        return rc;
    }

    // The widest border line drawn on one side of a unit (0 without one), as drawBorders draws it:
    // a boundary carries the line of the cell before it, else that of the cell after it.
    int sideWidth(const Unit &u, Side side) const {
        // The span is walked cell by cell, so a merged side reports the widest line along its
        // whole length.
        int widest = 0;
        const auto take = [&](cell::BorderLine line, int c, int r, Side own) {
            // The cell after the boundary is asked only when the cell before it has no line and
            // the cell after exists in the workbook.
            if (line.style == cell::LineStyle::None && wb_.validCell(c, r, sheet_)) line = edge(own, c, r);
            if (line.style != cell::LineStyle::None) widest = std::max(widest, lineWidth(line));
        };
        const Range &a = u.area;
        for (int r = a.r1; r <= a.r2 && (side == Side::Left || side == Side::Right); ++r) {
            if (side == Side::Left) take(a.c1 > 1 ? edge(Side::Right, a.c1 - 1, r) : cell::BorderLine{}, a.c1, r, Side::Left);
            else take(edge(Side::Right, a.c2, r), a.c2 + 1, r, Side::Left);
        }
        for (int c = a.c1; c <= a.c2 && (side == Side::Top || side == Side::Bottom); ++c) {
            if (side == Side::Top) take(a.r1 > 1 ? edge(Side::Bottom, c, a.r1 - 1) : cell::BorderLine{}, c, a.r1, Side::Top);
            else take(edge(Side::Bottom, c, a.r2), c, a.r2 + 1, Side::Top);
        }
        return widest;
    }

    // A picture lies wholly inside the border lines of its cell, one pixel clear of them: a line
    // drawn over its edge would eat into it (the white margin a scanner needs around a code).
    QRectF pictureArea(const Unit &u) const {
        // A boundary line is centred on the last pixel before the boundary (see drawBorders); the
        // sheet's first row and column carry theirs just inside.
        const double left = u.area.c1 == 1 ? X(1) + sideWidth(u, Side::Left) : X(u.area.c1) - 1 + sideWidth(u, Side::Left) / 2.0;
        // Example: a column starting at X 100 with a medium (2 px) left line gives left = 99 + 1 =
        // 100, then 101 after the clearance below.
        const double top = u.area.r1 == 1 ? Y(1) + sideWidth(u, Side::Top) : Y(u.area.r1) - 1 + sideWidth(u, Side::Top) / 2.0;
        const double right = X(u.area.c2 + 1) - 1 - sideWidth(u, Side::Right) / 2.0;
        const double bottom = Y(u.area.r2 + 1) - 1 - sideWidth(u, Side::Bottom) / 2.0;
        // One pixel is kept clear inside each border line.
        return QRectF(QPointF(left + 1, top + 1), QPointF(right - 1, bottom - 1));
    }

    // Style 2 stretches the picture to the area, style 3 scales it to fit keeping its aspect
    // ratio, any other style keeps its own size. hAlign and vAlign 1 and 3 move it to the left or
    // top and right or bottom edge; other values centre it. A null (undecodable) picture or an
    // area of no size draws nothing.
    void drawImage(const Unit &u, const cell::CellImage &im) {
        const QImage &img = images_.image(wb_, im.index);
        if (img.isNull()) return;
        const QRectF cellRc = pictureArea(u);
        if (cellRc.width() <= 0 || cellRc.height() <= 0) return;
        QRectF target;
        if (im.style == 2) {
            target = cellRc;
        } else {
            QSizeF sz = img.size();
            if (im.style == 3) sz.scale(cellRc.size(), Qt::KeepAspectRatio);
            double x = cellRc.left() + (cellRc.width() - sz.width()) / 2;
            double y = cellRc.top() + (cellRc.height() - sz.height()) / 2;
            if (im.hAlign == 1) x = cellRc.left();
            if (im.hAlign == 3) x = cellRc.right() - sz.width();
            if (im.vAlign == 1) y = cellRc.top();
            if (im.vAlign == 3) y = cellRc.bottom() - sz.height();
            target = QRectF(QPointF(x, y), sz);
        }
        // Save and restore undo the clip and the smoothing hint, so later cells are not clipped to
        // this picture.
        p_.save();
        p_.setClipRect(cellRc, Qt::IntersectClip);
        p_.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p_.drawImage(target, img);
        p_.restore();
    }

    // On screen with a widget, the widget's style draws a native push button; when printing or
    // without a widget a flat grey box with centred text is drawn instead. The rect keeps clear of
    // the cell's right and bottom grid pixels.
    void drawButton(const Unit &u, const QString &text, const QFont &font) {
        const QRect rc = u.rect.adjusted(1, 1, -2, -2);
        if (!opt_.printing && opt_.widget) {
            QStyleOptionButton o;
            o.rect = rc;
            o.text = text;
            o.state = QStyle::State_Enabled | QStyle::State_Raised;
            o.fontMetrics = QFontMetrics(font);
            p_.save();
            p_.setFont(font);
            opt_.widget->style()->drawControl(QStyle::CE_PushButton, &o, &p_, opt_.widget);
            p_.restore();
            return;
        }
        p_.save();
        p_.fillRect(rc, QColor(0xF0, 0xF0, 0xF0));
        p_.setPen(QColor(0x80, 0x80, 0x80));
        p_.drawRect(rc);
        p_.setPen(Qt::black);
        p_.setFont(font);
        p_.drawText(rc, Qt::AlignCenter, text);
        p_.restore();
    }

    // Draws a grey box with a black downward triangle 8 px wide and 4 px tall, centred in the box.
    void drawDropArrow(const QRect &cellRect) {
        const QRect a = dropArrowRect(cellRect);
        p_.save();
        p_.fillRect(a, QColor(0xE8, 0xE8, 0xE8));
        p_.setPen(QColor(0x90, 0x90, 0x90));
        p_.drawRect(a.adjusted(0, 0, -1, -1));
        p_.setPen(Qt::NoPen);
        p_.setBrush(Qt::black);
        const QPoint c = a.center();
        const QPoint tri[3] = {QPoint(c.x() - 4, c.y() - 2), QPoint(c.x() + 4, c.y() - 2), QPoint(c.x(), c.y() + 2)};
        p_.drawPolygon(tri, 3);
        p_.restore();
    }

    // Where and how a cell's text is drawn: its font, the area it may use (a single cell's
    // unwrapped text spills over empty neighbours), the rectangle inside the cell's padding and
    // the alignment and wrapping flags.
    struct TextPlace {
        QFont font;
        QRect area, textRect;
        int flags;
    };
    // General alignment puts numbers on the right and everything else on the left. Only an
    // unwrapped, unmerged, non-number text may spill. The text rect is inset 2 px left, 1 top, 3
    // right and 2 bottom: a 100 x 20 area at 0,0 gives 95 x 17 at 2,1.
    TextPlace place(const Unit &u, const cell::Cell &cl, const QString &text) const {
        const cell::CellStyle &st = *cl.style;
        TextPlace at{qtFont(st.font), u.rect, QRect(), 0};
        Qt::Alignment h;
        switch (st.hAlign) {
        case cell::HAlign::Left: h = Qt::AlignLeft; break;
        case cell::HAlign::Center: h = Qt::AlignHCenter; break;
        case cell::HAlign::Right: h = Qt::AlignRight; break;
        default: h = cl.value.isNumber() ? Qt::AlignRight : Qt::AlignLeft; break;
        }
        Qt::Alignment v = Qt::AlignVCenter;
        if (st.vAlign == cell::VAlign::Top) v = Qt::AlignTop;
        if (st.vAlign == cell::VAlign::Bottom) v = Qt::AlignBottom;
        at.flags = int(h | v);
        if (st.wrap) {
            at.flags |= Qt::TextWordWrap;
        } else if (!u.merged && !cl.value.isNumber()) {
            at.area = overflowRect(u, QFontMetrics(at.font).horizontalAdvance(text), h);
        }
        at.textRect = at.area.adjusted(2, 1, -3, -2);
        return at;
    }

public:
    // The cells whose text cannot show whole: a wrapped text taller than its cell, an unwrapped
    // one wider than its merged range or than the room it may spill into, a number or date wider
    // than its cell (shown as "#").
    QStringList clipped() {
        // Buttons and blank text are skipped. Each result joins the column name and the row
        // number.
        collectUnits();
        QStringList out;
        for (const Unit &u : units_) {
            const cell::Cell *cl = cellAt(u.col, u.row);
            if (!cl || cl->input()->button) continue;
            const QString text = wb_.cellString(u.col, u.row, sheet_);
            if (text.trimmed().isEmpty()) continue;
            const TextPlace at = place(u, *cl, text);
            // Numbers are judged only by width, since drawContent then shows them as "#", whatever
            // their alignment.
            if (cl->value.isNumber()) {
                if (QFontMetrics(at.font).horizontalAdvance(text) > at.textRect.width())
                    out << cell::columnName(u.col) + QString::number(u.row);
                continue;
            }
            // boundingRect lays the text out with the same rect and flags drawContent uses, so
            // wrapping and alignment count the same way.
            const QRect need = QFontMetrics(at.font).boundingRect(at.textRect, at.flags, text);
            // What is drawn outside the clip (the area but its last pixel row and column) is lost.
            if (!at.area.adjusted(0, 0, -1, -1).contains(need))
                out << cell::columnName(u.col) + QString::number(u.row);
        }
        return out;
    }

private:
    // A picture is drawn before the text so text lies above it. A button draws its own label and
    // ends here, with no drop arrow or plain text.
    void drawContent(const Unit &u) {
        const cell::Cell *cl = cellAt(u.col, u.row);
        if (!cl) return;
        if (cl->image()->index >= 0) drawImage(u, cl->image());
        const QString text = wb_.cellString(u.col, u.row, sheet_);
        const cell::CellStyle &st = *cl->style;
        const QFont font = qtFont(st.font);
        if (cl->input()->button) {
            drawButton(u, text, font);
            return;
        }
        // The drop arrow shows only on screen, for the current cell, when the option is on and the
        // cell has drop items; text is drawn over it.
        if (!opt_.printing && opt_.showDropArrow && u.col == opt_.currentCol && u.row == opt_.currentRow &&
            !cl->input()->dropItems.isEmpty())
            drawDropArrow(u.rect);
        if (text.isEmpty()) return;

        const TextPlace at = place(u, *cl, text);
        p_.setFont(at.font);
        p_.setPen(qtColor(st.font.color, Qt::black));
        const QRect area = at.area, textRect = at.textRect;
        int flags = at.flags;
        const Qt::Alignment v = Qt::Alignment(flags) & Qt::AlignVertical_Mask;
        // A number wider than its cell shows as a row of "#" (as spreadsheets mark it), never
        // with its first digits cut off, which would read as another number.
        QString shown = text;
        // Example: a 40 px text rect and a 7 px "#" give 40 / 7 = 5 hashes, left aligned; at least
        // one is always shown.
        if (cl->value.isNumber()) {
            const QFontMetrics fm(at.font);
            if (fm.horizontalAdvance(text) > textRect.width()) {
                const int hash = qMax(1, fm.horizontalAdvance(QLatin1Char('#')));
                shown = QString(qMax(1, textRect.width() / hash), QLatin1Char('#'));
                flags = int(Qt::AlignLeft | v);
            }
        }
        p_.save();
        // The clip leaves out the area's last pixel column and row, where the grid and border
        // lines lie.
        p_.setClipRect(area.adjusted(0, 0, -1, -1), Qt::IntersectClip);
        p_.drawText(textRect, flags, shown);
        p_.restore();
    }

    // The border of one side of (c, r): its own, or for a cell inside a merged range whose side
    // lies on the range's edge, the top-left cell's.
    cell::BorderLine edge(Side side, int c, int r) const {
        // A missing cell has no border of its own; it may still take one from its merge's top-left
        // cell.
        cell::BorderLine line;
        if (const cell::Cell *cl = cellAt(c, r)) {
            switch (side) {
            case Side::Left: line = cl->style->left; break;
            case Side::Top: line = cl->style->top; break;
            case Side::Right: line = cl->style->right; break;
            case Side::Bottom: line = cl->style->bottom; break;
            }
        }
        if (line.style != cell::LineStyle::None) return line;
        const int mi = mergeAt(c, r);
        // Only merges known to this painter count; -2 (a merge outside the painted area) and -1
        // keep the cell's own line.
        if (mi < 0) return line;
        const Range &m = merges_[size_t(mi)];
        // Example: merge B2:D4 whose top-left cell has a thick bottom. C4's bottom takes that line
        // since row 4 is the last row; C3's bottom stays none.
        if (c == m.c1 && r == m.r1) return line;
        const cell::Cell *anchor = cellAt(m.c1, m.r1);
        if (!anchor) return line;
        switch (side) {
        case Side::Left: return c == m.c1 ? anchor->style->left : line;
        case Side::Top: return r == m.r1 ? anchor->style->top : line;
        case Side::Right: return c == m.c2 ? anchor->style->right : line;
        case Side::Bottom: return r == m.r2 ? anchor->style->bottom : line;
        }
        return line;
    }

    // Cells outside any painted merge (-1 or -2) are never in the same merge, so a boundary is
    // drawn between them.
    bool sameMerge(int c1, int r1, int c2, int r2) const {
        const int a = mergeAt(c1, r1);
        return a >= 0 && a == mergeAt(c2, r2);
    }

    // Widths must match drawLine's pens; Double counts 3 because its two 1 px lines one pixel
    // either side of the boundary cover 3 pixels.
    static int lineWidth(const cell::BorderLine &line) {
        switch (line.style) {
        case cell::LineStyle::Medium: return 2;
        case cell::LineStyle::Thick: return 3;
        case cell::LineStyle::Double: return 3;
        default: return 1;
        }
    }

    void drawLine(const cell::BorderLine &line, QPoint a, QPoint b, bool vertical) {
        if (line.style == cell::LineStyle::None) return;
        QPen pen(qtColor(line.color, Qt::black));
        // A square cap extends each end by half the pen width, so lines meeting at a corner join
        // without a gap.
        pen.setCapStyle(Qt::SquareCap);
        int width = 1;
        switch (line.style) {
        case cell::LineStyle::Medium: width = 2; break;
        case cell::LineStyle::Thick: width = 3; break;
        case cell::LineStyle::Dashed: pen.setStyle(Qt::DashLine); break;
        case cell::LineStyle::Dotted: pen.setStyle(Qt::DotLine); break;
        default: break;
        }
        pen.setWidth(width);
        p_.setPen(pen);
        // A double line is two 1 px lines, one pixel either side of the boundary, across its
        // direction.
        if (line.style == cell::LineStyle::Double) {
            const QPoint off = vertical ? QPoint(1, 0) : QPoint(0, 1);
            p_.drawLine(a - off, b - off);
            p_.drawLine(a + off, b + off);
            return;
        }
        p_.drawLine(a, b);
    }

    // Vertical boundaries run c1 to c2+1, so the range's right edge gets a line; y starts at the
    // previous row's last pixel so vertical and horizontal lines meet.
    void drawBorders() {
        // Vertical boundaries: the one before column c lies on the last pixel of column c-1.
        for (int r = range_.r1; r <= range_.r2; ++r) {
            if (geo_.height(r) <= 0) continue;
            const int y1 = Y(r) - 1, y2 = Y(r + 1) - 1;
            for (int c = range_.c1; c <= range_.c2 + 1; ++c) {
                // A hidden column still carries the right line of a visible column before it (the
                // last visible column of a form followed by hidden ones keeps its border).
                const bool hidden = c <= range_.c2 && geo_.width(c) <= 0;
                // Boundaries inside a merge are skipped.
                if (hidden && (c <= 1 || geo_.width(c - 1) <= 0)) continue;
                if (sameMerge(c - 1, r, c, r)) continue;
                // The left cell's right line wins; the right cell's left line is used only when it
                // is visible and inside the sheet.
                cell::BorderLine line = c > 1 ? edge(Side::Right, c - 1, r) : cell::BorderLine{};
                if (!hidden && line.style == cell::LineStyle::None && c < sh_.cols()) line = edge(Side::Left, c, r);
                // The sheet's first column has no neighbour to carry its left line: it goes
                // just inside the cell.
                const int x = c == 1 ? X(1) + lineWidth(line) / 2 : X(c) - 1;
                drawLine(line, QPoint(x, y1), QPoint(x, y2), true);
            }
        }
        // Horizontal boundaries follow the same rules with rows for columns, running r1 to r2+1
        // for each visible column.
        for (int c = range_.c1; c <= range_.c2; ++c) {
            if (geo_.width(c) <= 0) continue;
            const int x1 = X(c) - 1, x2 = X(c + 1) - 1;
            for (int r = range_.r1; r <= range_.r2 + 1; ++r) {
                const bool hidden = r <= range_.r2 && geo_.height(r) <= 0;
                if (hidden && (r <= 1 || geo_.height(r - 1) <= 0)) continue;
                if (sameMerge(c, r - 1, c, r)) continue;
                cell::BorderLine line = r > 1 ? edge(Side::Bottom, c, r - 1) : cell::BorderLine{};
                // The upper cell's bottom line wins; the lower cell's top line is used only when
                // it is visible and inside the sheet.
                if (!hidden && line.style == cell::LineStyle::None && r < sh_.rows()) line = edge(Side::Top, c, r);
                const int y = r == 1 ? Y(1) + lineWidth(line) / 2 : Y(r) - 1;
                drawLine(line, QPoint(x1, y), QPoint(x2, y), false);
            }
        }
    }

    QPainter &p_;
    const cell::Workbook &wb_;
    int sheet_;
    const cell::Sheet &sh_;
    const SheetGeometry &geo_;
    Range range_;
    QPoint origin_;
    const RenderOptions &opt_;
    ImageCache &images_;
    // merges_ holds only merges that intersect range_; cover_ indices point into it.
    std::vector<Range> merges_;
    std::vector<int> cover_;
    std::vector<Unit> units_;
};

}  // namespace

// Measures the whole sheet without drawing: the painter on a 1 x 1 scratch image only lets
// CellPainter be built, and a fresh image cache and default options are used. A sheet with no
// cells (cols() or rows() below 2) gives an empty list.
QStringList clippedTexts(const cell::Workbook &wb, int sheet, const SheetGeometry &geo) {
    if (!wb.validSheet(sheet)) return {};
    const cell::Sheet &sh = wb.sheet(sheet);
    if (sh.cols() < 2 || sh.rows() < 2) return {};
    QImage scratch(1, 1, QImage::Format_ARGB32);
    QPainter p(&scratch);
    ImageCache images;
    CellPainter measure(p, wb, sheet, geo, Range(1, 1, sh.cols() - 1, sh.rows() - 1), QPoint(), RenderOptions(), images);
    return measure.clipped();
}

void paintCells(QPainter &p, const cell::Workbook &wb, int sheet, const SheetGeometry &geo, const Range &range,
                QPoint origin, const RenderOptions &opt, ImageCache &images) {
    if (!wb.validSheet(sheet)) return;
    const cell::Sheet &sh = wb.sheet(sheet);
    // The range is normalized and clamped to columns 1 to cols()-1 and rows 1 to rows()-1; nothing
    // is drawn when nothing remains.
    Range r = range.normalized();
    r.c1 = std::max(r.c1, 1);
    r.r1 = std::max(r.r1, 1);
    r.c2 = std::min(r.c2, sh.cols() - 1);
    r.r2 = std::min(r.r2, sh.rows() - 1);
    if (r.c1 > r.c2 || r.r1 > r.r2) return;
    // The origin refers to the requested top-left; shift it when the range was clamped.
    const QPoint o(origin.x() + geo.x(r.c1) - geo.x(std::max(range.normalized().c1, 1)),
                   origin.y() + geo.y(r.r1) - geo.y(std::max(range.normalized().r1, 1)));
    // CellPainter changes pen, brush and font; save and restore hand the painter back to the
    // caller unchanged.
    p.save();
    CellPainter(p, wb, sheet, geo, r, o, opt, images).run();
    p.restore();
}

// ---- pages ----

static std::vector<std::pair<int, int>> bands(int first, int last, int limit, const std::function<int(int)> &size) {
    // Greedy split: a new band starts when the next entry would pass the limit, but each band
    // holds at least one entry even when that entry alone is bigger. Example: limit 100 and sizes
    // 40, 50, 30, 120 give bands of entries 1 to 2, 3, and 4. Zero-size entries join the current
    // band.
    std::vector<std::pair<int, int>> out;
    int start = first, acc = 0;
    for (int i = first; i <= last; ++i) {
        const int s = size(i);
        if (acc + s > limit && i > start) {
            out.emplace_back(start, i - 1);
            start = i;
            acc = 0;
        }
        acc += s;
    }
    if (start <= last) out.emplace_back(start, last);
    return out;
}

std::vector<PageSlice> paginate(const SheetGeometry &geo, const Range &printRange, int pageWidth, int pageHeight) {
    std::vector<PageSlice> pages;
    const Range r = printRange.normalized();
    // An inverted range is normalized first; one starting before row or column 1 gives no pages.
    if (r.c1 < 1 || r.r1 < 1 || r.c1 > r.c2 || r.r1 > r.r2) return pages;
    const auto colBands = bands(r.c1, r.c2, std::max(1, pageWidth), [&](int c) { return geo.width(c); });
    const auto rowBands = bands(r.r1, r.r2, std::max(1, pageHeight), [&](int row) { return geo.height(row); });
    // Pages run down all row bands of the first column band before moving across to the next one.
    for (const auto &cb : colBands)
        for (const auto &rb : rowBands) pages.push_back({Range(cb.first, rb.first, cb.second, rb.second)});
    return pages;
}

QSizeF paperSizeMm(const cell::PrintSetup &setup) {
    // Any code not listed keeps 210 x 297 mm.
    QSizeF mm(210, 297);
    switch (setup.paper) {
    case 1: mm = QSizeF(215.9, 279.4); break;
    case 5: mm = QSizeF(215.9, 355.6); break;
    case 8: mm = QSizeF(297, 420); break;
    case 11: mm = QSizeF(148, 210); break;
    case 13: mm = QSizeF(182, 257); break;
    case 256:
        // Code 256 takes its size from the setup, divided by ten into millimetres, only when both
        // sides are positive; otherwise the default stays.
        if (setup.paperWidth > 0 && setup.paperHeight > 0) mm = QSizeF(setup.paperWidth / 10.0, setup.paperHeight / 10.0);
        break;
    default: break;
    }
    // Landscape swaps width and height after the paper is chosen.
    if (setup.landscape) mm.transpose();
    return mm;
}

}  // namespace qx::cellview
