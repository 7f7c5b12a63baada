// Template sources: what they build, and that mistakes are caught.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/cell/TemplateSource.h"

#include <gtest/gtest.h>

using namespace qx::cell;

namespace {

// Loads the sample template from the source tree and checks what it builds: label, size, texts,
// merges, styles, computed values, names, input rules, print range, view and options. Cells are
// addressed as (col, row, sheet).
TEST(TemplateSource, TheSampleTemplateHasItsLook) {
    QByteArray src;
    // ASSERT stops the test here when the file cannot be read, since every later check needs the
    // workbook.
    ASSERT_TRUE(qx::readFile(QStringLiteral(QX_SOURCE_DIR "/resources/cll/cell_sample.json"), qx::bounds::StagedFile, src));
    Workbook wb;
    QString err;
    ASSERT_TRUE(loadTemplateSource(src, wb, &err)) << err.toStdString();
    EXPECT_EQ(wb.sheetLabel(0), QStringLiteral("样例"));
    EXPECT_EQ(wb.cols(0), 6);   // five columns, the last is cols - 1
    EXPECT_EQ(wb.rows(0), 10);
    EXPECT_EQ(wb.cellString(1, 1, 0), QStringLiteral("服务业统一发票（样例）"));
    // Asking at a covered cell (3, 1) answers the whole merge, from its first cell (1, 1) to (5,
    // 1).
    EXPECT_EQ(wb.mergeRange(3, 1, 0), Range(1, 1, 5, 1));
    EXPECT_TRUE(wb.style(1, 1, 0).font.bold);
    EXPECT_EQ(wb.style(3, 4, 0).hAlign, HAlign::Right);
    EXPECT_EQ(wb.style(2, 3, 0).bottom.style, LineStyle::Thin);
    EXPECT_EQ(wb.style(5, 7, 0).bottom.style, LineStyle::Double);
    EXPECT_EQ(wb.style(5, 7, 0).background, rgb(0xF0, 0xF0, 0xF0));   // computed, so shaded
    EXPECT_EQ(wb.cellString(5, 5, 0), QStringLiteral("37.04"));
    EXPECT_EQ(wb.cellString(5, 7, 0), QStringLiteral("3037.04"));
    EXPECT_EQ(wb.namedCell(QStringLiteral("total"))->row, 7);
    EXPECT_EQ(wb.cellInput(5, 7, 0), InputType::Locked);
    EXPECT_EQ(wb.cellMinus(4, 4, 0), SignRule::NotNegative);
    EXPECT_EQ(wb.inputRule(2, 5, 0).dropItems.size(), 3);
    EXPECT_EQ(wb.printRange(0), Range(1, 1, 5, 9));
    EXPECT_FALSE(wb.view(0).showGridLine);
    EXPECT_FALSE(wb.options().allowExtend);
    // typing a quantity updates the total
    wb.setCellDouble(3, 6, 0, 1);
    wb.setCellDouble(4, 6, 0, 0.5);
    // The total goes from 3037.04 to 3037.54, up by 0.5, so the two writes recompute the cell at
    // (5, 7) before it is read.
    EXPECT_EQ(wb.cellDouble(5, 7, 0), 3037.54);
}

// A template's own texts and formulas take no typing; a cell its source opens keeps its preset
// open for typing over. Every other cell takes no typing either (a blank above the table, beside
// a total, in a sheet that opens no cell); the covered cells of a merge follow its first cell.
TEST(TemplateSource, ContentIsLockedUnlessTheSourceOpensIt) {
    const QByteArray src = R"js({"sheets":[{"label":"A","cols":8,"rows":3,
        "ranges":[{"range":"E1:F1","input":{"type":"editable"}},{"range":"B3:C3","input":{"sign":0}}],
        "cells":{"A1":"项目","B1":"=A2+1","C1":7,"D1":{"value":0,"input":{"type":"editable"}},
                 "E1":"请选择","G1":{"value":"x","input":{"type":"locked"}},"H1":{"style":{"border":"thin"}},
                 "A3":"合计","D3":"=SUM(D1:D2)","E2":{"input":{"type":"editable"}}},
        "merges":["E2:F2"]},
        {"label":"B","cols":3,"rows":2,"cells":{"A1":"查询结果","B2":{"style":{"border":"thin"}}}}]})js";
    Workbook wb;
    QString err;
    ASSERT_TRUE(loadTemplateSource(src, wb, &err)) << err.toStdString();
    // Each case is a cell (sheet, column, row) and the input type it must have. B3 (2, 3), under a
    // range that sets only a sign rule, and F2 (6, 2), covered by the merge E2:F2, expect
    // AsWritten; G1 is locked by its source, and H1 has a style only.
    const struct {
        int sheet, col, row;
        int input;
    } cases[] = {{0, 1, 1, InputType::Locked},   {0, 2, 1, InputType::Locked},   {0, 3, 1, InputType::Locked},
                 {0, 4, 1, InputType::Editable}, {0, 5, 1, InputType::Editable}, {0, 6, 1, InputType::Editable},
                 {0, 7, 1, InputType::Locked},   {0, 8, 1, InputType::Locked},   {0, 1, 2, InputType::Locked},
                 {0, 5, 2, InputType::Editable}, {0, 6, 2, InputType::AsWritten},{0, 8, 2, InputType::Locked},
                 {0, 1, 3, InputType::Locked},   {0, 2, 3, InputType::AsWritten},{0, 4, 3, InputType::Locked},
                 {0, 5, 3, InputType::Locked},   {1, 1, 1, InputType::Locked},   {1, 2, 2, InputType::Locked},
                 {1, 2, 1, InputType::Locked}};
    // EXPECT keeps going after a miss, and the message names the cell, so every wrong case shows
    // in one run.
    for (const auto &c : cases)
        EXPECT_EQ(wb.cellInput(c.col, c.row, c.sheet), c.input) << "sheet " << c.sheet << " column " << c.col << " row " << c.row;
}

TEST(TemplateSource, MistakesAreReportedWithTheirPlace) {
    struct Bad {
        const char *source;
        const char *mentions;
    };
    // Each source is paired with a word its error must contain: an empty sheet list, an unknown
    // key, an unclosed formula, a cell beyond three columns, an unknown or self-based style, an
    // unknown border, overlapping merges, a repeated label, a name on a missing sheet, a sign rule
    // of 3 and text that is not JSON.
    const Bad cases[] = {
        {R"({"sheets":[]})", "sheets"},
        {R"({"sheets":[{"label":"A","colour":1}]})", "colour"},
        {R"({"sheets":[{"label":"A","cells":{"B2":"=SUM(A1"}}]})", "B2"},
        {R"({"sheets":[{"label":"A","cols":3,"cells":{"D1":1}}]})", "D1"},
        {R"({"sheets":[{"label":"A","cells":{"A1":{"style":"nope"}}}]})", "nope"},
        {R"({"sheets":[{"label":"A","styles":{"x":{"base":"x"}},"cells":{"A1":{"style":"x"}}}]})", "x"},
        {R"({"sheets":[{"label":"A","cells":{"A1":{"style":{"border":"wavy"}}}}]})", "wavy"},
        {R"({"sheets":[{"label":"A","merges":["A1:B1","B1:C1"]}]})", "B1:C1"},
        {R"({"sheets":[{"label":"A"},{"label":"A"}]})", "repeated"},
        {R"({"sheets":[{"label":"A"}],"names":{"t":"B!A1"}})", "B"},
        {R"({"sheets":[{"label":"A","cells":{"A1":{"input":{"sign":3}}}}]})", "sign"},
        {"{not json", "JSON"},
    };
    for (const Bad &b : cases) {
        Workbook wb;
        QString err;
        // Each case loads into a fresh Workbook, so one case's partial load cannot change the
        // next.
        EXPECT_FALSE(loadTemplateSource(QByteArray(b.source), wb, &err)) << b.source;
        EXPECT_TRUE(err.contains(QString::fromUtf8(b.mentions))) << b.source << " -> " << err.toStdString();
    }
}

}  // namespace
