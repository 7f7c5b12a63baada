// Formulas: a table of expressions and results, errors, circular references, named cells, other
// sheets, and recalculation after changes.
#include "qx/cell/Workbook.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <utility>

using namespace qx::cell;

namespace {

// Sheet 0 "主表": A1=10 A2=20 A3=30.5 A4="abc" A5 empty A6="12" B1=1.005 B2=-2.5 B3=0.1 B4=0.2
// Sheet 1 "税收优惠明细表": D41=7
struct Book {
    // A fresh workbook for each Book, so every table case starts from the same cells and a formula
    // written by one case never reaches another.
    Workbook wb;
    Book() {
        wb.setSheetLabel(0, QStringLiteral("主表"));
        // Arguments are column, row, sheet, then value: (1, 1, 0) is A1 and (2, 1, 0) is B1, as
        // the layout comment above lists them.
        wb.setCellDouble(1, 1, 0, 10);
        wb.setCellDouble(1, 2, 0, 20);
        wb.setCellDouble(1, 3, 0, 30.5);
        wb.setCellString(1, 4, 0, QStringLiteral("abc"));
        // A5 is never written, so it stays empty; A6 holds the text "12", which the aggregate and
        // arithmetic cases expect to read as a number.
        wb.setCellString(1, 6, 0, QStringLiteral("12"));
        wb.setCellDouble(2, 1, 0, 1.005);
        wb.setCellDouble(2, 2, 0, -2.5);
        wb.setCellDouble(2, 3, 0, 0.1);
        wb.setCellDouble(2, 4, 0, 0.2);
        // Sheet 1 and its D41 below depend on this insertion; EXPECT rather than ASSERT lets the
        // constructor carry on and report the failure.
        EXPECT_TRUE(wb.insertSheets(1, 1, 9, 60));
        wb.setSheetLabel(1, QStringLiteral("税收优惠明细表"));
        // Column 4, row 41 of sheet 1 is D41, read by the cross-sheet cases both by its label and
        // in quoted form.
        wb.setCellDouble(4, 41, 1, 7);
    }
};

// One row of the table: an expression and the text cellString must give back for it.
struct Case {
    // Passed to setFormula as UTF-8; it may start with "=", which the formula accepts and drops.
    const char *expr;
    const char *shown;   // the result as the cell shows it (general format)
};

// Holds no state of its own; each Case in the table below becomes one test named by caseName.
class FormulaTable : public ::testing::TestWithParam<Case> {};

// A case's name: its place in the table and its expression spelled in letters and digits
// ("12_A1plusA2"), the same in every build, so that CTest keeps each case's cost from run to run.
std::string caseName(const ::testing::TestParamInfo<Case> &info) {
    // Maps a sign to a word for the test name. A character that is neither alphanumeric nor in
    // this table adds nothing, so spaces, apostrophes, underscores and every byte of a Chinese
    // label vanish.
    static const std::pair<char, const char *> words[] = {
        {'+', "plus"}, {'-', "minus"}, {'*', "times"}, {'/', "over"}, {'^', "pow"},  {'%', "pct"},
        {'=', "eq"},   {'<', "lt"},    {'>', "gt"},    {'&', "and"},  {':', "to"},   {'.', "p"},
        {',', "_"},    {'(', "_"},     {'"', "q"},     {'!', "of"},   {'$', "abs"},  {'#', "err"},
    };
    // The index prefix keeps names distinct when two expressions spell alike, since ',' and '('
    // both become "_". Example: case 0, "1+2*3", becomes "0_1plus2times3".
    std::string name = std::to_string(info.index) + '_';
    // The length is checked before each character, so a word appended at 47 characters can carry
    // the name to at most 52.
    for (const char *c = info.param.expr; *c && name.size() < 48; ++c) {
        // The cast to unsigned char keeps isalnum defined for the high bytes of UTF-8 text; those
        // bytes are never alphanumeric in the default locale.
        if (std::isalnum(static_cast<unsigned char>(*c))) {
            name += *c;
            continue;
        }
        // Scans the whole table for each character; at most one entry matches, because the signs
        // are distinct.
        for (const auto &[sign, word] : words)
            if (sign == *c) name += word;
    }
    return name;
}

// The formula goes into E5 on sheet 0. No case reads E5, so no expression refers to its own cell.
TEST_P(FormulaTable, EvaluatesAsSpreadsheet) {
    Book b;
    const Case &c = GetParam();
    QString err;
    // On refusal, err carries the parser's message, printed next to the expression.
    ASSERT_TRUE(b.wb.setFormula(5, 5, 0, QString::fromUtf8(c.expr), &err)) << c.expr << ": " << err.toStdString();
    EXPECT_EQ(b.wb.cellString(5, 5, 0).toStdString(), std::string(c.shown)) << c.expr;
}

// Traced examples: "-2^2" is 4 and "2^3^2" is 64, so unary minus binds tighter than ^ and ^ groups
// from the left. SUM(A1:A6) = 10+20+30.5+12 = 72.5 counts A6's numeric text, and COUNT gives 4
// while COUNTA gives 5 because A5 is empty. SUM(A1:B2) = 10+20+1.005-2.5 = 28.505. AVERAGE(A1:A3)
// = 60.5/3 and is shown to 15 significant digits. DATE(2024,13,1) rolls over to the first day of
// 2025.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormulaTable,
    ::testing::Values(
        // arithmetic and precedence
        Case{"1+2*3", "7"}, Case{"(1+2)*3", "9"}, Case{"-2^2", "4"}, Case{"2^3^2", "64"}, Case{"10/4", "2.5"},
        Case{"50%", "0.5"}, Case{"A1*10%", "1"}, Case{"-A2+A1", "-10"}, Case{"1/0", "#DIV/0!"},
        Case{"A1/A5", "#DIV/0!"}, Case{"A4+1", "#VALUE!"}, Case{"A6+1", "13"}, Case{"A5+1", "1"},
        Case{"0.1+0.2", "0.3"}, Case{"B3+B4-0.3", "0"}, Case{"=A1+A2", "30"},
        // comparison: amounts compare at 15 digits, text without case
        Case{"B3+B4=0.3", "TRUE"}, Case{"0.1*3=0.3", "TRUE"}, Case{"A1<A2", "TRUE"}, Case{"A1>=A2", "FALSE"},
        Case{"A1<>10", "FALSE"}, Case{"\"ABC\"=A4", "TRUE"}, Case{"A5=0", "TRUE"}, Case{"A5=\"\"", "TRUE"},
        Case{"1<\"a\"", "TRUE"},
        // text
        Case{"\"a\"&\"b\"", "ab"}, Case{"A1&\"元\"", "10元"}, Case{"A3&\"\"", "30.5"}, Case{"\"say \"\"hi\"\"\"", "say \"hi\""},
        Case{"LEFT(\"中文字符\",2)", "中文"}, Case{"RIGHT(\"abcdef\",3)", "def"}, Case{"MID(\"abcdef\",2,3)", "bcd"},
        Case{"LEN(\"中文ab\")", "4"}, Case{"LENB(\"中文ab\")", "6"}, Case{"TRIM(\"  a   b  \")", "a b"},
        Case{"RMBCAPITAL(20000.01)", "贰万元零壹分"}, Case{"RMBCAPITAL(0)", ""},
        Case{"RMBCAPITAL(\"x\")", "#VALUE!"},
        Case{"UPPER(\"abc\")", "ABC"}, Case{"VALUE(\"12.5\")", "12.5"}, Case{"VALUE(\"x\")", "#VALUE!"},
        Case{"TEXT(1234.5,\"#,##0.00\")", "1,234.50"}, Case{"TEXT(0.256,\"0.0%\")", "25.6%"},
        Case{"TEXT(7,\"000\")", "007"}, Case{"TEXT(DATE(2024,3,5),\"yyyy年mm月dd日\")", "2024年03月05日"},
        Case{"CONCATENATE(\"a\",1,\"b\")", "a1b"},
        // rounding half away from zero on the decimal value
        Case{"ROUND(1.005,2)", "1.01"}, Case{"ROUND(B1,2)", "1.01"}, Case{"ROUND(2.675,2)", "2.68"},
        Case{"ROUND(-2.5,0)", "-3"}, Case{"ROUND(B2,0)", "-3"}, Case{"ROUND(1234.5,-2)", "1200"},
        Case{"ROUND(1.1,2)", "1.1"}, Case{"ROUNDUP(1.001,2)", "1.01"}, Case{"ROUNDDOWN(-1.999,2)", "-1.99"},
        Case{"TRUNC(8.9)", "8"}, Case{"INT(-8.1)", "-9"}, Case{"INT((0.1+0.7)*10)", "8"}, Case{"ABS(-3)", "3"},
        Case{"MOD(10,3)", "1"}, Case{"MOD(-1,3)", "2"}, Case{"MOD(1,0)", "#DIV/0!"}, Case{"SQRT(-1)", "#NUM!"},
        Case{"POWER(2,10)", "1024"}, Case{"SIGN(-4)", "-1"},
        // aggregates over ranges skip empty cells and text, but count text that reads as a number
        Case{"SUM(A1:A6)", "72.5"}, Case{"SUM(A1,A2,5)", "35"}, Case{"SUM(A1:B2)", "28.505"},
        Case{"AVERAGE(A1:A3)", "20.1666666666667"}, Case{"COUNT(A1:A6)", "4"}, Case{"COUNTA(A1:A6)", "5"},
        Case{"MAX(A1:A3)", "30.5"}, Case{"MIN(A1:A3,B2)", "-2.5"}, Case{"AVERAGE(A5:A5)", "#DIV/0!"},
        // logic
        Case{"IF(A1>5,\"big\",\"small\")", "big"}, Case{"if((round(A3,2)>round(A2*0.14,2)),1,0)", "1"},
        Case{"IF(A1>50,1)", "FALSE"}, Case{"IF(A4,1,0)", "#VALUE!"}, Case{"AND(A1>5,A2>5)", "TRUE"},
        Case{"OR(A1>50,A2>50)", "FALSE"}, Case{"NOT(A1=10)", "FALSE"}, Case{"ISBLANK(A5)", "TRUE"},
        Case{"ISNUMBER(A4)", "FALSE"}, Case{"ISERROR(1/0)", "TRUE"}, Case{"IFERROR(1/0,\"x\")", "x"},
        Case{"IF(1,2,1/0)", "2"},
        // dates as serial days since 1899-12-30
        Case{"DATE(1900,1,1)", "2"}, Case{"DATE(2024,13,1)-DATE(2025,1,1)", "0"}, Case{"YEAR(45356)", "2024"},
        Case{"MONTH(45356)", "3"}, Case{"DAY(45356)", "5"},
        // other sheets, by label (Chinese, quoted, unknown)
        Case{"税收优惠明细表!D41*2", "14"}, Case{"'税收优惠明细表'!D41+主表!A1", "17"},
        Case{"if((round(税收优惠明细表!D41,2)=(round(主表!A1*0.7,2))),1,0)", "1"}, Case{"SUM(税收优惠明细表!D40:D41)", "7"},
        Case{"不存在!A1", "#REF!"}, Case{"$A$1+A$2+$A3", "60.5"},
        // unknown function and name
        Case{"NOSUCH(1)", "#NAME?"}, Case{"no_such_name+1", "#NAME?"}, Case{"#N/A", "#N/A"}),
    caseName);

// Refused formulas must leave the cell exactly as it was: its value stays, and no formula text is
// stored.
TEST(Formula, SyntaxErrorsAreRefusedAndKeepTheCell) {
    Workbook wb;
    wb.setCellDouble(1, 1, 0, 5);
    // Each string is refused for its own reason: a dangling operator, an unclosed bracket or
    // quote, an extra bracket, two adjacent operands, or a malformed sheet or absolute reference.
    for (const char *bad : {"1+", "SUM(A1", "\"open", "A1:", "(1))", "1 2", "'x", "A1!B2!C3", "$$A1", ""}) {
        QString err;
        // The empty string is skipped, so this test asserts nothing about an empty formula.
        if (QByteArray(bad).isEmpty()) continue;
        EXPECT_FALSE(wb.setFormula(1, 1, 0, QString::fromUtf8(bad), &err)) << bad;
        EXPECT_FALSE(err.isEmpty()) << bad;
    }
    // A1 still holds 5 after all nine refusals.
    EXPECT_EQ(wb.cellDouble(1, 1, 0), 5);
    EXPECT_TRUE(wb.formula(1, 1, 0).isEmpty());
    // Length and nesting limits are checked by the free function checkFormulaSyntax: one character
    // past kMaxFormulaLength, 200 nested brackets, and 300 stacked unary minuses are each refused.
    EXPECT_FALSE(checkFormulaSyntax(QString(kMaxFormulaLength + 1, QLatin1Char('1'))));
    EXPECT_FALSE(checkFormulaSyntax(QString(200, QLatin1Char('(')) + QStringLiteral("1") + QString(200, QLatin1Char(')'))));
    EXPECT_FALSE(checkFormulaSyntax(QString(300, QLatin1Char('-')) + QStringLiteral("1")));
}

// The stored text keeps the writer's casing ("if", "Round") and spacing, but it drops quotes
// around a sheet label that doesn't need them.
TEST(Formula, TextRoundTripsAndKeepsItsSpelling) {
    Book b;
    const QString f = QStringLiteral("if(Round(A1*0.6-'税收优惠明细表'!D41*0.005,2)>0,\"是\",\"否\")");
    ASSERT_TRUE(b.wb.setFormula(3, 3, 0, f));
    // the label needs no quotes, everything else stays as written
    EXPECT_EQ(b.wb.formula(3, 3, 0), QStringLiteral("if(Round(A1*0.6-税收优惠明细表!D41*0.005,2)>0,\"是\",\"否\")"));
    // The leading "=" is dropped. The quotes stay because the label contains a space, and because
    // no sheet has that label the cell shows #REF!.
    ASSERT_TRUE(b.wb.setFormula(3, 4, 0, QStringLiteral("='a b'!A1")));
    EXPECT_EQ(b.wb.formula(3, 4, 0), QStringLiteral("'a b'!A1"));
    EXPECT_EQ(b.wb.cellString(3, 4, 0), QStringLiteral("#REF!"));
    // Renaming sheet 1 rewrites formulas that name it, and the new label takes quotes because it
    // contains brackets.
    b.wb.setSheetLabel(1, QStringLiteral("附表(1)"));
    EXPECT_EQ(b.wb.formula(3, 3, 0), QStringLiteral("if(Round(A1*0.6-'附表(1)'!D41*0.005,2)>0,\"是\",\"否\")"));
    // 10*0.6 - 7*0.005 = 6 - 0.035 = 5.965, which is above 0, so the result is the "是" branch.
    EXPECT_EQ(b.wb.cellString(3, 3, 0), QStringLiteral("是"));
}

// A1, B1 and C1 form a loop. D1 reads the loop, E1 reads itself through E2 inside its own range,
// and F1 reads itself directly. B3 reads none of them.
TEST(Formula, CircularReferencesGiveAnErrorValue) {
    Workbook wb;
    ASSERT_TRUE(wb.setFormula(1, 1, 0, QStringLiteral("B1+1")));
    ASSERT_TRUE(wb.setFormula(2, 1, 0, QStringLiteral("C1+1")));
    ASSERT_TRUE(wb.setFormula(3, 1, 0, QStringLiteral("A1+1")));
    ASSERT_TRUE(wb.setFormula(4, 1, 0, QStringLiteral("A1*2")));        // reads the loop
    ASSERT_TRUE(wb.setFormula(5, 1, 0, QStringLiteral("SUM(A2:E2)")));  // reads itself through a range
    ASSERT_TRUE(wb.setFormula(5, 2, 0, QStringLiteral("E1")));
    ASSERT_TRUE(wb.setFormula(6, 1, 0, QStringLiteral("F1")));          // reads itself
    wb.setCellDouble(1, 3, 0, 4);
    // B3 = 4*2 = 8 and must not catch the Circular error from the loops above it.
    ASSERT_TRUE(wb.setFormula(2, 3, 0, QStringLiteral("A3*2")));        // unaffected
    for (int c : {1, 2, 3, 5, 6}) EXPECT_EQ(wb.value(c, 1, 0).errorCode(), ErrorCode::Circular) << c;
    EXPECT_EQ(wb.value(4, 1, 0).errorCode(), ErrorCode::Circular);
    EXPECT_EQ(wb.cellDouble(2, 3, 0), 8);
    // breaking the loop recovers
    ASSERT_TRUE(wb.setCellDouble(3, 1, 0, 1));
    EXPECT_EQ(wb.cellDouble(1, 1, 0), 3);
    EXPECT_EQ(wb.cellDouble(4, 1, 0), 6);
}

// The chain runs A1 to A100 with A(r) = A(r-1)+1. B1 sums the chain and C1 halves B1.
TEST(Formula, RecalculatesDependentsInOrderAfterAChange) {
    Workbook wb;
    EXPECT_TRUE(wb.setCols(0, 30));
    EXPECT_TRUE(wb.setRows(0, 200));
    // a chain written bottom-up, so storage order is not dependency order
    for (int r = 100; r >= 2; --r) ASSERT_TRUE(wb.setFormula(1, r, 0, QStringLiteral("A%1+1").arg(r - 1)));
    ASSERT_TRUE(wb.setFormula(2, 1, 0, QStringLiteral("SUM(A1:A100)")));
    ASSERT_TRUE(wb.setFormula(3, 1, 0, QStringLiteral("B1/2")));
    // With A1 = 0, A(r) = r-1, so A100 is 99, B1 is 0+1+…+99 = 4950, and C1 is 2475.
    wb.setCellDouble(1, 1, 0, 0);
    EXPECT_EQ(wb.cellDouble(1, 100, 0), 99);
    EXPECT_EQ(wb.cellDouble(3, 1, 0), 2475);
    // With A1 = 1, A(r) = r, so A100 is 100, B1 is 5050, and C1 is 2525.
    wb.setCellDouble(1, 1, 0, 1);   // incremental: one input changes
    EXPECT_EQ(wb.cellDouble(1, 100, 0), 100);
    EXPECT_EQ(wb.cellDouble(2, 1, 0), 5050);
    EXPECT_EQ(wb.cellDouble(3, 1, 0), 2525);
    // a value into a range read by SUM only
    wb.setCellDouble(1, 150, 0, 1000);
    ASSERT_TRUE(wb.setFormula(4, 1, 0, QStringLiteral("SUM(A101:A200)")));
    EXPECT_EQ(wb.cellDouble(4, 1, 0), 1000);
    wb.setCellDouble(1, 199, 0, 5);
    EXPECT_EQ(wb.cellDouble(4, 1, 0), 1005);
    // writing a value over a formula replaces it, and its readers follow
    wb.setCellDouble(1, 50, 0, 0);
    EXPECT_TRUE(wb.formula(1, 50, 0).isEmpty());
    EXPECT_EQ(wb.cellDouble(1, 100, 0), 50);
}

// Reading a cell without a formula reckons nothing: a formula waiting for its calculation keeps its
// last result until a formula cell or the sheet is read, which then gives the current results.
TEST(Formula, OnlyAFormulaCellReadWaitsForTheCalculation) {
    // The test reads the stored value through sheet().cell() and asNumberRaw, which do not trigger
    // a calculation, to see when A2 is actually computed.
    Workbook wb;
    wb.setCellDouble(1, 1, 0, 1);
    wb.setCellString(2, 1, 0, QStringLiteral("mark"));
    ASSERT_TRUE(wb.setFormula(1, 2, 0, QStringLiteral("SUM(A1)")));
    const Sheet &sheet = wb.sheet(0);
    // setFormula has already stored a result: SUM(A1) = 1.
    ASSERT_EQ(sheet.cell(1, 2)->value.asNumberRaw(), 1);
    // Changing A1 leaves A2 waiting. The reads of B1 and A1 that follow are of cells without
    // formulas, so A2's stored value stays 1.
    wb.setCellDouble(1, 1, 0, 5);
    EXPECT_EQ(wb.cellString(2, 1, 0), QStringLiteral("mark"));
    EXPECT_EQ(wb.value(1, 1, 0).asNumberRaw(), 5);
    EXPECT_EQ(sheet.cell(1, 2)->value.asNumberRaw(), 1);   // not reckoned yet
    // Reading the formula cell itself through cellString runs the pending calculation and shows 5.
    EXPECT_EQ(wb.cellString(1, 2, 0), QStringLiteral("5"));
    wb.setCellDouble(1, 1, 0, 7);
    // value() on the formula cell also gives the current result.
    EXPECT_EQ(wb.value(1, 2, 0).asNumberRaw(), 7);
}

// Incremental recalculation after random edits agrees with a full recalculation of the same
// workbook (narrow and wide ranges, other sheets, chains).
TEST(Formula, IncrementalAgreesWithFullRecalculation) {
    Workbook wb;
    // Each random edit is checked against a workbook rebuilt from JSON, whose results come from a
    // full calculation.
    EXPECT_TRUE(wb.insertSheets(1, 1, 90, 30));
    EXPECT_TRUE(wb.setCols(0, 90));
    EXPECT_TRUE(wb.setRows(0, 30));
    // The fixed seed makes the same edits on every run, so a failure at a given step can be
    // reproduced.
    std::mt19937 rng(11);
    // pick(n) returns a value in 1..n.
    auto pick = [&](int n) { return int(rng() % uint32_t(n)) + 1; };
    for (int s = 0; s < 2; ++s)
        for (int k = 0; k < 40; ++k) wb.setCellDouble(pick(80), pick(20), s, pick(100));
    // CB is column 80 and BZ is column 78, so the wide shapes span almost every column that holds
    // values, while A1:E20 spans five.
    const QStringList shapes = {
        QStringLiteral("SUM(A1:E20)"),          QStringLiteral("SUM(A1:CB20)"),   // narrow, wide
        QStringLiteral("Sheet2!C3*2+B5"),       QStringLiteral("MAX(B2:BZ3)-MIN(C1:C20)"),
        QStringLiteral("IF(D4>50,D4,E5)"),      QStringLiteral("ROUND(AVERAGE(A1:J10),2)"),
    };
    // The formula block is rows 22..28, columns A..F, on both sheets; shape (r+c) mod 6 is chosen
    // for each cell.
    for (int s = 0; s < 2; ++s)
        for (int r = 22; r <= 28; ++r)
            for (int c = 1; c <= 6; ++c) {
                // also let formulas read earlier formula rows
                const QString f = (r > 22 && c == 6) ? QStringLiteral("A%1+F%2").arg(r - 1).arg(r - 1)
                                                     : shapes[(r + c) % shapes.size()];
                ASSERT_TRUE(wb.setFormula(c, r, s, f));
            }
    for (int step = 0; step < 60; ++step) {
        const int s = pick(2) - 1;
        // Edits reach rows 1..21, where the formulas read, and never touch the formula block.
        // Values run from -499 to 500.
        wb.setCellDouble(pick(80), pick(21), s, pick(1000) - 500);
        // The comparison runs on steps 0, 3, …, 57, which is 20 times, and each covers all 84
        // formula cells.
        if (step % 3 == 0) {
            Workbook full;
            ASSERT_EQ(full.loadJson(wb.toJson()), OpenCode::Opened);
            for (int t = 0; t < 2; ++t)
                for (int r = 22; r <= 28; ++r)
                    for (int c = 1; c <= 6; ++c)
                        ASSERT_EQ(wb.value(c, r, t), full.value(c, r, t)) << "step " << step << " " << t << ":" << c << "," << r;
        }
    }
}

// defineName takes a name, then column, row and sheet: fb3_R26_1 is B3 on sheet 1 and fb1_1_R1_1
// is A1 on sheet 0.
TEST(Formula, NamedCellsAndOtherSheets) {
    Workbook wb;
    EXPECT_TRUE(wb.insertSheets(1, 1, 12, 60));
    wb.setSheetLabel(1, QStringLiteral("附表三"));
    ASSERT_TRUE(wb.defineName(QStringLiteral("fb3_R26_1"), 2, 3, 1));
    ASSERT_TRUE(wb.defineName(QStringLiteral("fb1_1_R1_1"), 1, 1, 0));
    // A name that reads as a cell address, or one that begins with a digit, is refused.
    EXPECT_FALSE(wb.defineName(QStringLiteral("AB12"), 1, 1, 0));   // looks like a cell
    EXPECT_FALSE(wb.defineName(QStringLiteral("1x"), 1, 1, 0));
    wb.setCellDouble(2, 3, 1, 1000);
    wb.setCellDouble(1, 1, 0, 50000);
    const QString f = QStringLiteral(
        "if(Round(fb3_R26_1*0.6-fb1_1_R1_1*0.005,2)>0,Round(fb1_1_R1_1*0.005,2),Round(fb3_R26_1*0.6,2))");
    // F33 on sheet 1.
    ASSERT_TRUE(wb.setFormula(6, 33, 1, f));
    // 1000*0.6 - 50000*0.005 = 600 - 250 = 350, which is above 0, so the result is Round(250) =
    // 250.
    EXPECT_EQ(wb.cellDouble(6, 33, 1), 250);
    wb.setCellDouble(2, 3, 1, 100);   // through the name
    // 100*0.6 - 250 = -190, so the result is Round(60) = 60.
    EXPECT_EQ(wb.cellDouble(6, 33, 1), 60);
    // evaluate computes an expression in the context of a cell without storing it; the name is
    // matched regardless of case, giving 100 + 1 = 101.
    EXPECT_EQ(wb.evaluate(QStringLiteral("FB3_r26_1+1"), 1, 1, 0).toDouble(), 101);   // names ignore case
    EXPECT_TRUE(wb.removeName(QStringLiteral("fb3_R26_1")));
    // Once the name is removed, the next read of the formula gives the Name error.
    EXPECT_EQ(wb.value(6, 33, 1).errorCode(), ErrorCode::Name);
}

TEST(Formula, ValuesReadBackAsTheControlReadsThem) {
    Workbook wb;
    // An empty cell reads as 0 and as a null string.
    EXPECT_EQ(wb.cellDouble(1, 1, 0), 0);          // empty
    EXPECT_EQ(wb.cellString(1, 1, 0), QString());
    // Spaces around numeric text do not stop it from reading as a number.
    wb.setCellString(1, 1, 0, QStringLiteral(" 12.5 "));
    EXPECT_EQ(wb.cellDouble(1, 1, 0), 12.5);       // numeric text reads as a number
    wb.setCellString(1, 1, 0, QString());
    EXPECT_TRUE(wb.value(1, 1, 0).isEmpty());
    // Writing an empty string removes the cell from storage rather than keeping an empty entry.
    EXPECT_EQ(wb.sheet(0).cellCount(), 0);         // an emptied plain cell is dropped
    ASSERT_TRUE(wb.setCellDateTime(2, 1, 0, QStringLiteral("2024-03-05")));
    // 2024-03-05 is serial day 45356, the same serial the table's YEAR, MONTH and DAY cases use.
    EXPECT_EQ(wb.cellDouble(2, 1, 0), 45356);
    EXPECT_EQ(wb.cellString(2, 1, 0), QStringLiteral("2024-03-05"));
    EXPECT_EQ(wb.cellDateStyle(2, 1, 0), DateStyle::IsoDate);
    ASSERT_TRUE(wb.setCellDateTime(3, 1, 0, QStringLiteral("2024-03-05 14:30:15")));
    EXPECT_EQ(wb.cellString(3, 1, 0), QStringLiteral("2024-03-05 14:30:15"));
    // A date that does not exist on the calendar is refused.
    EXPECT_FALSE(wb.setCellDateTime(4, 1, 0, QStringLiteral("2024-02-30")));
    // number formats
    wb.setCellDouble(5, 1, 0, 1234.5);
    // Currency shows two places with thousands separators, and cellDigital reports those 2 places.
    wb.updateStyle(0, Range(5, 1, 5, 1), [](CellStyle &s) { s.numType = NumType::Currency; });
    EXPECT_EQ(wb.cellString(5, 1, 0), QStringLiteral("1,234.50"));
    EXPECT_EQ(wb.cellDataType(5, 1, 0), DataType::Number);
    EXPECT_EQ(wb.cellDigital(5, 1, 0), 2);
    wb.setCellDouble(6, 1, 0, 2.675);
    // Two decimals display 2.675 rounded half away from zero, while the stored value is untouched.
    wb.updateStyle(0, Range(6, 1, 6, 1), [](CellStyle &s) { s.decimals = 2; });
    EXPECT_EQ(wb.cellString(6, 1, 0), QStringLiteral("2.68"));
    EXPECT_EQ(wb.cellDouble(6, 1, 0), 2.675);      // the value keeps its places
    // a numeric cell turns numeric text into a number; a text cell keeps it
    wb.updateStyle(0, Range(7, 1, 7, 1), [](CellStyle &s) { s.numType = NumType::Number; });
    wb.setCellString(7, 1, 0, QStringLiteral("3.5"));
    EXPECT_TRUE(wb.value(7, 1, 0).isNumber());
    EXPECT_EQ(wb.cellDataType(8, 1, 0), DataType::Text);
    wb.setCellString(8, 1, 0, QStringLiteral("3.5"));
    EXPECT_TRUE(wb.value(8, 1, 0).isText());
    // typed input
    ASSERT_TRUE(wb.enterText(1, 2, 0, QStringLiteral("1,234.5")));
    EXPECT_EQ(wb.cellDouble(1, 2, 0), 1234.5);
    ASSERT_TRUE(wb.enterText(2, 2, 0, QStringLiteral("=A2*2")));
    EXPECT_EQ(wb.cellDouble(2, 2, 0), 2469);
    EXPECT_FALSE(wb.enterText(3, 2, 0, QStringLiteral("=1+")));
    // outside the sheet: nothing happens
    EXPECT_FALSE(wb.setCellDouble(wb.cols(0), 1, 0, 1));
    EXPECT_FALSE(wb.setCellDouble(1, 1, 5, 1));
}

TEST(Formula, AWorkbookTooLargeToFollowAnswersAnErrorInsteadOfHanging) {
    Workbook wb;
    EXPECT_TRUE(wb.setCols(0, 10));
    EXPECT_TRUE(wb.setRows(0, 3001));
    for (int r = 1; r <= 3000; ++r) {
        // C1:C3000 all hold 1. Each of the 3000 B formulas reads all 3000 of them, so following
        // every reference means 9 million reads.
        EXPECT_TRUE(wb.setFormula(3, r, 0, QStringLiteral("1")));
        EXPECT_TRUE(wb.setFormula(2, r, 0, QStringLiteral("SUM(C1:C3000)")));   // 9 million references in all
    }
    // The bound on references followed answers an error; the sum it stops would be 3000.
    EXPECT_EQ(wb.value(2, 1, 0).errorCode(), ErrorCode::Num);
    // a long concatenation chain stops at the text limit
    Workbook texts;
    // Each row doubles the text above it, so A20 would reach 8 × 2^19 = 4,194,304 characters; the
    // text limit turns the chain into a Value error before that.
    texts.setCellString(1, 1, 0, QStringLiteral("xxxxxxxx"));
    for (int r = 2; r <= 20; ++r) EXPECT_TRUE(texts.setFormula(1, r, 0, QStringLiteral("A%1&A%1").arg(r - 1)));
    EXPECT_EQ(texts.value(1, 20, 0).errorCode(), ErrorCode::Value);
}

TEST(Formula, ScratchFormulaOnOneSheet) {
    // a check writes a condition into a cell, recalculates that sheet and reads the text back
    Book b;
    // D41 carries no label, so it refers to the formula's own sheet 1 (7); 10*0.7 = 7, so the
    // condition holds and the result is 1.
    ASSERT_TRUE(b.wb.setFormula(2, 2, 1, QStringLiteral("if((round(D41,2)=(round(主表!A1*0.7,2))),1,0)")));
    // calculateSheet(1) brings sheet 1 up to date before the text is read back.
    b.wb.calculateSheet(1);
    EXPECT_EQ(b.wb.cellString(2, 2, 1), QStringLiteral("1"));
    // 11*0.7 = 7.7, which no longer equals 7, so the result becomes 0.
    b.wb.setCellDouble(1, 1, 0, 11);
    b.wb.calculateSheet(1);
    EXPECT_EQ(b.wb.cellString(2, 2, 1), QStringLiteral("0"));
    // Recalculation leaves the stored formula text, including its lower-case function names,
    // unchanged.
    EXPECT_EQ(b.wb.formula(2, 2, 1), QStringLiteral("if((round(D41,2)=(round(主表!A1*0.7,2))),1,0)"));
}

TEST(Formula, DisplayFollowsTheCellFormat) {
    // decimals -1 and dateStyle 0 are the values the cases use where the format sets no places or
    // date style.
    struct Fmt {
        NumType type;
        int decimals;
        int dateStyle;
        double value;
        const char *shown;
    };
    // Some traced rows: Number with no places shows 3 as "3.00", and Number with 0 places rounds
    // -2.5 half away to "-3". SlashDate drops the half day of 45356.5, and Time turns 0.75 of a
    // day into 18:00:00.
    const Fmt cases[] = {
        {NumType::General, -1, 0, 1234.5, "1234.5"},      {NumType::General, 2, 0, 2.005, "2.01"},
        {NumType::Number, -1, 0, 3, "3.00"},              {NumType::Number, 0, 0, -2.5, "-3"},
        {NumType::Currency, 2, 0, 1234567.125, "1,234,567.13"}, {NumType::Percent, 1, 0, 0.1234, "12.3%"},
        {NumType::Date, -1, 0, 45356, "2024-03-05"},      {NumType::General, -1, DateStyle::ChineseDate, 45356, "2024年3月5日"},
        {NumType::General, -1, DateStyle::ChineseMonth, 45356, "2024年03月"},
        {NumType::General, -1, DateStyle::SlashDate, 45356.5, "2024/03/05"},
        {NumType::General, -1, DateStyle::Time, 45356.75, "18:00:00"},
        {NumType::General, -1, DateStyle::PickedDate, 45356, "2024-03-05"},
        {NumType::Text, -1, 0, 7, "7"},
    };
    Workbook wb;
    // Every case restyles and rewrites the same A1, so the style is set before the value goes in.
    for (const Fmt &f : cases) {
        wb.updateStyle(0, Range(1, 1, 1, 1), [&](CellStyle &s) {
            s.numType = f.type;
            s.decimals = f.decimals;
            s.dateStyle = f.dateStyle;
        });
        wb.setCellDouble(1, 1, 0, f.value);
        EXPECT_EQ(wb.cellString(1, 1, 0).toStdString(), std::string(f.shown)) << f.shown;
    }
    // typing into a text cell keeps the text; into a date cell reads the date
    ASSERT_TRUE(wb.enterText(1, 1, 0, QStringLiteral("2024/3/6")));
    EXPECT_TRUE(wb.value(1, 1, 0).isText());
    wb.updateStyle(0, Range(1, 1, 1, 1), [](CellStyle &s) {
        s.numType = NumType::General;
        s.dateStyle = DateStyle::IsoDate;
    });
    // Under a date style, the same input reads as 2024-03-06, one day after 45356, which is 45357.
    ASSERT_TRUE(wb.enterText(1, 1, 0, QStringLiteral("2024/3/6")));
    EXPECT_EQ(wb.cellDouble(1, 1, 0), 45357);
}

TEST(Formula, NumberRules) {
    // 1.005 is not exact in binary, yet it still rounds up, which shows rounding works on the
    // decimal value.
    EXPECT_EQ(roundHalfAway(1.005, 2), 1.01);
    EXPECT_EQ(roundHalfAway(-1.005, 2), -1.01);
    EXPECT_EQ(roundHalfAway(1.1, 2), 1.1);
    EXPECT_EQ(roundHalfAway(0.285, 2), 0.29);
    // A value beyond the digits that double precision can carry comes back unchanged.
    EXPECT_EQ(roundHalfAway(1e20, 2), 1e20);
    EXPECT_EQ(roundHalfAway(0.4999999999, 0), 0);
    EXPECT_TRUE(nearlyEqual(0.1 + 0.2, 0.3));
    // These differ in their 11th significant digit, which lies inside the 15 digits that are
    // compared, so they are unequal.
    EXPECT_FALSE(nearlyEqual(100000000.01, 100000000.02));
    // General format switches to exponent form for 1e20 and keeps 15 significant digits for 1/3.
    EXPECT_EQ(formatGeneral(1e20), QStringLiteral("1E+20"));
    EXPECT_EQ(formatGeneral(-0.000123), QStringLiteral("-0.000123"));
    EXPECT_EQ(formatGeneral(1.0 / 3), QStringLiteral("0.333333333333333"));
    // -0.004 rounds to zero and is shown without a minus sign; the third argument adds thousands
    // separators.
    EXPECT_EQ(formatFixed(-0.004, 2), QStringLiteral("0.00"));
    EXPECT_EQ(formatFixed(-1234567.891, 2, true), QStringLiteral("-1,234,567.89"));
    double d = 0;
    // Commas are accepted in groups of three, and a trailing % divides by 100.
    EXPECT_TRUE(parseNumber(QStringLiteral("1,234,567.5"), &d));
    EXPECT_EQ(d, 1234567.5);
    EXPECT_TRUE(parseNumber(QStringLiteral("12%"), &d));
    EXPECT_EQ(d, 0.12);
    // Refused: a misplaced group, a bare exponent, inf and nan, empty text, a doubled sign, two
    // points, and hex.
    for (const char *bad : {"1,23", "abc", "1e", "inf", "nan", "", "--1", "1.2.3", "0x10"})
        EXPECT_FALSE(parseNumber(QString::fromLatin1(bad), &d)) << bad;
}

}  // namespace
