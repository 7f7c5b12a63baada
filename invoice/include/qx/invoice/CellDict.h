#pragma once
// Drop lists and default values that the business dictionary gives an invoice sheet.
//
// A row of ZN_DICT_CELL binds a dictionary type to a cell range of a template file: every cell of
// the range offers the type's values as a drop list (style 6, choose or type, when IFCHANGE is
// "1"; otherwise style 4, choose only) and receives the type's default value. A type may be the
// child of another (ZN_DICT_TYPE.ZN_IFCHILDNODE 2): its values then depend on the value chosen in
// the parent's cell (ZN_DICT_DETIAL), and a choice in the parent refreshes the child's list and
// writes its default.
//
// The routines read the invoice connection they are given; a query that fails raises db::Error
// for the form's step to say with its cause. A range's cells are changed only once its values
// were read.
#include "qx/db/Db.h"

#include <QString>

namespace qx::cell {
class SheetOps;
}

namespace qx::invoice {

// One dictionary cell range (a row of ZN_DICT_CELL, or the description of one chosen cell).
struct TZN_DICT_CELL {
    QString DICTTYPEID;
    QString CELL_NAME;   // template file name
    int SHEETNUM = 0;
    int STARTROWNUM = 0;
    int STARTCOLNUM = 0;
    int ENDROWNUM = 0;
    int ENDCOLNUM = 0;
    QString IFCHANGE;    // "1": drop-list style 6
};

// Modes of the range routines: a list of the type's own values, or a child list under a parent value.
enum DictMode { DictList = 1, DictChildList = 2 };

// Drop lists for every dictionary range of the template.
void InitCellDorplist(cell::SheetOps &cell, const QString &cellName, db::Connection &conn);
// The drop list of one range: its cells are emptied first; a range that is not bound exactly to a
// type, or a type without values, keeps its cells empty and their previous list.
void InitCellDorplistByPos(cell::SheetOps &cell, const TZN_DICT_CELL &pos, const QString &parentValue, int mode,
                           db::Connection &conn);
// The child lists of the parent cell (start column and row of `parent`) under `parentValue`.
void InitCellChildDorplistByPos(cell::SheetOps &cell, const TZN_DICT_CELL &parent, const QString &parentValue,
                                db::Connection &conn);
// Default values for every dictionary range of the template, then the defaults of their children.
void initCellDefaultValue(cell::SheetOps &cell, const QString &cellName, db::Connection &conn);
// The default value of one range, written into each of its cells; nothing without a default.
void initCellDefaultValueByPos(cell::SheetOps &cell, const TZN_DICT_CELL &pos, const QString &parentValue, int mode,
                               db::Connection &conn);
// The defaults of the child ranges of the parent cell under `parentValue`.
void initCellChildDefaultValueByPos(cell::SheetOps &cell, const TZN_DICT_CELL &parent, const QString &parentValue,
                                    db::Connection &conn);

}  // namespace qx::invoice
