#pragma once
// Formula text and cell addresses. Formulas are parsed once into a tree (held by the cell) and
// evaluated by the workbook in dependency order.
//
// Syntax (case-insensitive, a leading "=" is optional and not kept):
//   numbers 12, 1.5, 1E3; text "a ""quoted"" word"; TRUE, FALSE
//   references A1, $A$1, A$1, ranges A1:B3, another sheet by its label: 主表!F32,
//   'Sheet with blanks'!A1:B3 (a quote inside a quoted label is doubled)
//   named cells of the workbook by name (fb1_1_R1_1)
//   operators, lowest first: = <> < > <= >= ; & ; + - ; * / ; ^ ; unary - + ; postfix %
//   functions: SUM AVERAGE COUNT COUNTA MAX MIN ROUND ROUNDUP ROUNDDOWN TRUNC INT ABS MOD POWER
//   SQRT SIGN IF AND OR NOT ISBLANK ISNUMBER ISTEXT ISERROR IFERROR LEFT RIGHT MID LEN LENB TRIM
//   UPPER LOWER VALUE TEXT CONCATENATE TODAY NOW DATE YEAR MONTH DAY
// Numbers compare at 15 significant digits; text compares without regard to ASCII case; an
// empty cell is 0 to arithmetic and "" to text. A text that reads as a number ("12.5") counts as
// that number, also inside the ranges of SUM, AVERAGE, COUNT, MAX and MIN (other text and empty
// cells are skipped there), so an amount written as text is never silently left out of a total. An unknown function or name gives #NAME?, a
// reference to a deleted row or sheet #REF!, a circular reference #CIRC!.
#include <QString>

namespace qx::cell {

constexpr int kMaxFormulaLength = 8192;   // characters
constexpr int kMaxFormulaDepth = 64;      // nesting of brackets and function calls

// "A" for 1, "Z" for 26, "AA" for 27; "" for a column < 1.
QString columnName(int col);
// "A" -> 1, "AB" -> 28; 0 for anything else.
int columnNumber(const QString &letters);
// "B3" -> (2, 3); "$B$3" too. False for anything else.
[[nodiscard]] bool parseA1(const QString &text, int *col, int *row);
// (2, 3) -> "B3".
QString a1(int col, int row);

// Syntax check without a workbook: false with a message naming the position when the text is
// no formula. Unknown names and sheet labels are not errors here (they evaluate to #NAME? /
// #REF!).
[[nodiscard]] bool checkFormulaSyntax(const QString &text, QString *error = nullptr);

}  // namespace qx::cell
