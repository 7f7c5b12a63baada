/*
 * Builds a fixed invoice-like sample in sheet 0 through the public Workbook calls, so tests and
 * benchmarks all see the same content. stampPng draws the picture in memory, and must aborts the
 * process when the workbook refuses a step. fillSampleForm sizes the sheet first, then merges,
 * fills and styles each block, lays the table borders from thin to medium, adds the input cells,
 * and ends with the view and print range.
 */
#pragma once
// A sample form sheet for tests, screenshots and the print benchmark: merged title, Chinese
// texts, borders, a header row on colour, right-aligned amounts with two decimals, a formula,
// a date cell, a drop list, a button cell and a picture.
#include "qx/cell/Workbook.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

namespace qx::cellview::sample {

// A thin line with kNoColor as its colour, which the exporter's hasColor check decides whether to
// write.
inline cell::BorderLine thin() { return cell::BorderLine{cell::LineStyle::Thin, cell::kNoColor}; }

// Draws a 60×60 transparent picture with a 3-pixel red circle inset by 3 pixels and a horizontal
// stroke across its middle, then answers it as PNG bytes.
inline QByteArray stampPng() {
    QImage img(60, 60, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 30, 30), 3));
    p.drawEllipse(3, 3, 54, 54);
    p.drawLine(15, 30, 45, 30);
    // The painter must be ended before the image is saved.
    p.end();
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return png;
}

// A step of building the sample that the workbook refuses is a fault of the sample itself.
inline void must(bool done) {
    // qFatal ends the process, so a broken sample stops the run instead of feeding tests a partial
    // sheet.
    if (!done) qFatal("the sample sheet could not be built");
}

// Fills sheet 0 of `wb` (replacing what it holds) and answers the workbook for chaining.
inline cell::Workbook &fillSampleForm(cell::Workbook &wb) {
    using cell::Range;
    const int s = 0;
    must(wb.setCols(s, 7));    // columns A..F
    must(wb.setRows(s, 14));   // rows 1..13
    wb.setSheetLabel(s, QStringLiteral("发票"));
    // Slot 0 is unused so that widths[c] lines up with the 1-based column c.
    const int widths[] = {0, 44, 170, 60, 70, 90, 110};
    for (int c = 1; c <= 6; ++c) wb.setColWidth(s, c, widths[c]);
    // Row 1 is heightened for the 16-point title, and row 12 is set to 64 pixels for the picture.
    wb.setRowHeight(s, 1, 44);
    wb.setRowHeight(s, 12, 64);

    // Each merge is followed by a style update over the whole range, so every cell of the merged
    // title carries the same style.
    must(wb.mergeCells(s, Range(1, 1, 6, 1)));
    wb.setCellString(1, 1, s, QStringLiteral("增值税普通发票（样张）"));
    wb.updateStyle(s, Range(1, 1, 6, 1), [](cell::CellStyle &st) {
        st.font.pointSize = 16;
        st.font.bold = true;
        st.font.color = cell::rgb(160, 20, 20);
        st.hAlign = cell::HAlign::Center;
    });

    wb.setCellString(1, 2, s, QStringLiteral("纳税人识别号："));
    must(wb.mergeCells(s, Range(1, 2, 2, 2)));
    wb.setCellString(3, 2, s, QStringLiteral("91330100MA2XXXX8"));
    must(wb.mergeCells(s, Range(3, 2, 4, 2)));
    wb.setCellString(5, 2, s, QStringLiteral("开票日期："));
    // Setting a date can be refused, hence the check.
    must(wb.setCellDateTime(6, 2, s, QStringLiteral("2024-03-05")));
    wb.updateStyle(s, Range(5, 2, 5, 2), [](cell::CellStyle &st) { st.hAlign = cell::HAlign::Right; });

    const QString heads[] = {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("单位"),
                             QStringLiteral("数量"), QStringLiteral("单价"), QStringLiteral("金额")};
    for (int c = 1; c <= 6; ++c) wb.setCellString(c, 4, s, heads[c - 1]);
    wb.updateStyle(s, Range(1, 4, 6, 4), [](cell::CellStyle &st) {
        st.font.bold = true;
        st.hAlign = cell::HAlign::Center;
        st.background = cell::rgb(0xDD, 0xE6, 0xF0);
    });

    const QString items[] = {QStringLiteral("办公用品"), QStringLiteral("技术服务费"), QStringLiteral("打印纸 A4"),
                             QStringLiteral("会议室租赁"), QStringLiteral("差旅费")};
    const QString units[] = {QStringLiteral("批"), QStringLiteral("次"), QStringLiteral("箱"), QStringLiteral("天"),
                             QStringLiteral("人次")};
    const double qty[] = {2, 1, 10, 3, 4};
    const double price[] = {356.5, 12000, 189, 1500.25, 820};
    // Rows 5..9 each get a formula multiplying columns D and E. For example, row 7 gives 10 × 189
    // = 1890, and the total in F10 comes to 22383.75.
    for (int i = 0; i < 5; ++i) {
        const int r = 5 + i;
        wb.setCellDouble(1, r, s, i + 1);
        wb.setCellString(2, r, s, items[i]);
        wb.setCellString(3, r, s, units[i]);
        wb.setCellDouble(4, r, s, qty[i]);
        wb.setCellDouble(5, r, s, price[i]);
        must(wb.setFormula(6, r, s, QStringLiteral("D%1*E%1").arg(r)));
    }
    wb.updateStyle(s, Range(1, 5, 1, 9), [](cell::CellStyle &st) { st.hAlign = cell::HAlign::Center; });
    wb.updateStyle(s, Range(3, 5, 3, 9), [](cell::CellStyle &st) { st.hAlign = cell::HAlign::Center; });
    // This range reaches row 10, so the total in F10 also shows two decimals.
    wb.updateStyle(s, Range(4, 5, 6, 10), [](cell::CellStyle &st) {
        st.numType = cell::NumType::Number;
        st.decimals = 2;
    });

    must(wb.mergeCells(s, Range(1, 10, 5, 10)));
    wb.setCellString(1, 10, s, QStringLiteral("合计"));
    wb.updateStyle(s, Range(1, 10, 5, 10), [](cell::CellStyle &st) {
        st.hAlign = cell::HAlign::Center;
        st.font.bold = true;
    });
    must(wb.setFormula(6, 10, s, QStringLiteral("SUM(F5:F9)")));

    // Borders of the table: thin inside, medium outside.
    wb.updateStyle(s, Range(1, 4, 6, 10), [](cell::CellStyle &st) { st.left = st.top = st.right = st.bottom = thin(); });
    const cell::BorderLine medium{cell::LineStyle::Medium, cell::kNoColor};
    wb.updateStyle(s, Range(1, 4, 6, 4), [&](cell::CellStyle &st) { st.top = medium; });
    wb.updateStyle(s, Range(1, 10, 6, 10), [&](cell::CellStyle &st) { st.bottom = medium; });
    wb.updateStyle(s, Range(1, 4, 1, 10), [&](cell::CellStyle &st) { st.left = medium; });
    wb.updateStyle(s, Range(6, 4, 6, 10), [&](cell::CellStyle &st) { st.right = medium; });

    // Input cells: a drop list, a button, a picture.
    wb.setCellString(1, 11, s, QStringLiteral("付款方式："));
    must(wb.mergeCells(s, Range(1, 11, 2, 11)));
    // The list items are separated by CR LF.
    wb.setDropList(3, 11, s, QStringLiteral("现金\r\n转账\r\n支票\r\n"), 4);
    wb.setCellString(3, 11, s, QStringLiteral("转账"));
    must(wb.mergeCells(s, Range(3, 11, 4, 11)));
    wb.updateStyle(s, Range(3, 11, 4, 11), [](cell::CellStyle &st) { st.bottom = thin(); });
    wb.setCellString(6, 11, s, QStringLiteral("增加一行"));
    wb.updateInputRule(s, Range(6, 11, 6, 11), [](cell::InputRule &r) { r.button = true; });
    wb.setCellString(1, 12, s, QStringLiteral("开票单位（盖章）："));
    must(wb.mergeCells(s, Range(1, 12, 2, 12)));
    const int img = wb.addImageData(stampPng());
    must(wb.setCellImage(3, 12, s, img, 1, 2, 2));
    wb.setCellString(5, 12, s, QStringLiteral("收款人：张三"));
    must(wb.mergeCells(s, Range(5, 12, 6, 12)));

    // The view is copied, changed and set back.
    cell::SheetView v = wb.view(s);
    v.showGridLine = false;
    wb.setView(s, v);
    // The print range covers columns 1..6 of rows 1..12, leaving row 13 out.
    wb.setPrintRange(s, Range(1, 1, 6, 12));
    return wb;
}

}  // namespace qx::cellview::sample
