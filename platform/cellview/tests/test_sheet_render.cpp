// Borders drawn by the sheet renderer next to hidden columns and rows.
#include "../src/SheetRender.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace qx;

namespace {
// Paints columns 1..3 and rows 1..3 of sheet 0 on white and answers the picture.
QImage paint(const cell::Workbook &wb, cellview::SheetGeometry &geo) {
    geo.build(wb.sheet(0));
    QImage img(geo.totalWidth() + 10, geo.totalHeight() + 10, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    cellview::ImageCache images;
    cellview::paintCells(p, wb, 0, geo, cell::Range(1, 1, 3, 3), QPoint(0, 0), cellview::RenderOptions{}, images);
    return img;
}
bool darkColumn(const QImage &img, int x, int y1, int y2) {
    for (int y = y1; y < y2; ++y)
        if (qGray(img.pixel(x, y)) > 100) return false;
    return true;
}
}  // namespace

TEST(SheetRender, TheLastVisibleColumnAndRowKeepTheirLinesBeforeHiddenOnes) {
    cell::Workbook wb;
    ASSERT_TRUE(wb.setCols(0, 4));  // columns 1..3
    ASSERT_TRUE(wb.setRows(0, 4));  // rows 1..3
    ASSERT_TRUE(wb.updateStyle(0, cell::Range(1, 1, 2, 2), [](cell::CellStyle &s) {
        s.left.style = s.top.style = s.right.style = s.bottom.style = cell::LineStyle::Thin;
    }));
    ASSERT_TRUE(wb.setColWidth(0, 3, 0));  // column 3 hidden after the bordered block
    ASSERT_TRUE(wb.setRowHeight(0, 3, 0));  // row 3 hidden below it
    cellview::SheetGeometry geo;
    const QImage img = paint(wb, geo);
    // The right line of column 2 lies on its last pixel, the bottom line of row 2 likewise.
    const int right = geo.x(3) - 1, bottom = geo.y(3) - 1;
    EXPECT_TRUE(darkColumn(img, right, geo.y(1) + 2, geo.y(3) - 2));
    bool bottomDark = true;
    for (int x = geo.x(1) + 2; x < geo.x(3) - 2; ++x)
        if (qGray(img.pixel(x, bottom)) > 100) bottomDark = false;
    EXPECT_TRUE(bottomDark);
}
