#pragma once
// The parsed form of a formula: a flat vector of nodes, the root last. References carry the id
// of their sheet (0: the sheet the formula stands on), so sheet inserts, deletes and renames need
// no rewriting; row and column shifts rewrite the numbers in a copy of the tree.
#include "qx/cell/Value.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qx::cell {

constexpr uint32_t kOwnSheet = 0;            // reference without a sheet label
constexpr uint32_t kUnknownSheet = 0xFFFFFFFFu;  // label that named no sheet when parsed

enum class Op : uint8_t {
    Number, String, Bool, Error,
    Ref, Area, Name, Func, Paren,
    Neg, Pos, Percent,
    Add, Sub, Mul, Div, Pow, Concat,
    Eq, Ne, Lt, Le, Gt, Ge,
};

enum class Fn : uint8_t {
    Unknown,
    Sum, Average, Count, CountA, Max, Min,
    Round, RoundUp, RoundDown, Trunc, Int, Abs, Mod, Power, Sqrt, Sign,
    If, And, Or, Not, IsBlank, IsNumber, IsText, IsError, IfError,
    Left, Right, Mid, Len, LenB, Trim, Upper, Lower, Value, Text, Concatenate, Capital,
    Today, Now, Date, Year, Month, Day,
};

struct RefPart {
    int32_t col = 0, row = 0;
    bool absCol = false, absRow = false;
};

struct Node {
    Op op = Op::Number;
    Fn fn = Fn::Unknown;
    bool bad = false;                 // Ref/Area: points at deleted cells -> #REF!
    ErrorCode err = ErrorCode::None;  // Error literal
    uint32_t sheet = kOwnSheet;       // Ref/Area
    RefPart a, b;                     // Ref uses a; Area a..b
    double num = 0;                   // Number, Bool
    int32_t lhs = -1, rhs = -1;       // operands (unary: lhs)
    int32_t firstArg = 0, argCount = 0;  // Func: indices into FormulaTree::args
    QString text;                     // String value; Name; Func name as written; label of an unknown sheet
};

class FormulaTree {
public:
    std::vector<Node> nodes;
    std::vector<int32_t> args;
    int32_t root = -1;
    bool volatileFn = false;          // TODAY / NOW
    bool usesNames = false;
};

using SheetLookup = std::function<uint32_t(const QString &label)>;   // label -> id, kUnknownSheet
using SheetLabel = std::function<QString(uint32_t id, bool *exists)>;  // id -> label

// Parses a formula (leading "=" optional); null with `error` set when the text is no formula.
std::shared_ptr<FormulaTree> parseFormula(const QString &text, const SheetLookup &lookup, QString *error);
// The text of the tree, without "=".
QString renderFormula(const FormulaTree &tree, const SheetLabel &label);

// Shifts of the references that point into sheet `sheetId` (a formula standing on sheet `hostId`
// reads its own-sheet references as `hostId`). `onRows` picks rows or columns. Insert: every
// index >= at moves by count. Delete of at..at+count-1: a single reference into them becomes bad,
// a range shrinks, a range wholly inside becomes bad. Answers a new tree when anything changed,
// else null.
std::shared_ptr<FormulaTree> shiftTree(const FormulaTree &tree, uint32_t hostId, uint32_t sheetId, bool onRows,
                                       int at, int count, bool insert);
// Moves the relative parts of every reference by (dc, dr) (paste); parts that leave the sheet
// (below 1 or beyond the limits) become bad.
std::shared_ptr<FormulaTree> offsetTree(const FormulaTree &tree, int dc, int dr);

Fn functionByName(const QString &upperName);

}  // namespace qx::cell
