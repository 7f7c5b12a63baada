#pragma once
// Drawing of sheet cells on a QPainter, shared by the screen and the printer: backgrounds,
// pictures, texts, button cells and borders, merged ranges as one cell. Coordinates are sheet
// pixels (96 per inch); the caller scales the painter for zoom or printer resolution.
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QStringList>

#include <vector>

class QPainter;
class QWidget;

namespace qx::cellview {

// Left edges of columns and top edges of rows of one sheet, from a sheet origin of 0.
class SheetGeometry {
public:
    void build(const cell::Sheet &sheet);
    int cols() const { return int(colX_.size()) - 1; }   // same convention as Sheet::cols()
    int rows() const { return int(rowY_.size()) - 1; }
    // Left edge of column c (1..cols()-1); x(cols()) is the right edge of the last column.
    int x(int c) const;
    int y(int r) const;
    int width(int c) const { return x(c + 1) - x(c); }
    int height(int r) const { return y(r + 1) - y(r); }
    int totalWidth() const { return x(cols()); }
    int totalHeight() const { return y(rows()); }
    // The column holding sheet x (clamped to 1..cols()-1); the same for rows.
    int colAt(int px) const;
    int rowAt(int py) const;

private:
    std::vector<int> colX_{0, 0};   // colX_[c] for c in 0..cols(); colX_[0] = colX_[1] = 0
    std::vector<int> rowY_{0, 0};
};

// Decoded pictures of a workbook, by index.
class ImageCache {
public:
    const QImage &image(const cell::Workbook &wb, int index);
    void clear() { images_.clear(); }

private:
    QHash<int, QImage> images_;
};

// The installed font for a style font, in pixels (points at 96 per inch).
QFont qtFont(const cell::Font &font);
QColor qtColor(cell::Rgb c, const QColor &fallback);

struct RenderOptions {
    bool gridLines = false;
    QColor gridColor = QColor(0xD0, 0xD7, 0xE5);
    bool printing = false;        // no drop arrows, buttons drawn plainly
    const QWidget *widget = nullptr;   // style source for button cells on screen
    int currentCol = 0, currentRow = 0;  // the cursor (screen): its drop arrow shows
    bool showDropArrow = false;
};

// Paints the cells of `range` (merged ranges that reach into it as a whole) so that the
// top-left corner of cell (range.c1, range.r1) lies at `origin`. The caller clips.
void paintCells(QPainter &p, const cell::Workbook &wb, int sheet, const SheetGeometry &geo,
                const cell::Range &range, QPoint origin, const RenderOptions &opt, ImageCache &images);

// The cells of `sheet` whose text the sheet cannot show whole, by name ("B15"): a wrapped text
// taller than its cell, an unwrapped one wider than its merged range or than the room it may
// spill into, a number or date wider than its cell (shown as "#").
QStringList clippedTexts(const cell::Workbook &wb, int sheet, const SheetGeometry &geo);

// The rectangle of the drop arrow of a cell rectangle (screen).
QRect dropArrowRect(const QRect &cellRect);

// ---- pages ----
struct PageSlice {
    cell::Range cells;      // the cells on this page
};
// Splits the print range of a sheet into pages of at most `pageWidth` x `pageHeight` sheet
// pixels, down first, then across. At least one column and one row per page.
std::vector<PageSlice> paginate(const SheetGeometry &geo, const cell::Range &printRange, int pageWidth,
                                int pageHeight);

// Paper size in millimetres for a paper code; A4 for an unknown code.
QSizeF paperSizeMm(const cell::PrintSetup &setup);
constexpr double kPixelsPerMm = cell::SheetOps::kPixelsPerMm;
inline int tenthsMmToPixels(int tenths) { return cell::SheetOps::tenthsMmToPixels(tenths); }

}  // namespace qx::cellview
