#pragma once
// Template sources: the readable JSON form in which workbook templates are written
// (resources/cll/*.json). The build turns each into a .cll file with the cllc tool; a source
// that does not load fails the build.
//
// {
//   "sheets": [ {
//     "label": "明细", "cols": 8, "rows": 12,            // data columns and rows (last index)
//     "hidden": false,
//     "styles": { "title": { ...style... }, "money": { ... } },    // named styles of this sheet
//     "colWidths": { "A": 80, "B:D": 120 }, "rowHeights": { "1": 32, "3:10": 22 },
//     "ranges": [ { "range": "A3:H10", "style": "grid", "input": { ... } } ],  // applied in order
//     "cells": {                                          // applied after "ranges"
//       "A1": "text",  "B2": 12.5,  "C3": "=SUM(C1:C2)",  "D4": "'=kept as text",
//       "E5": { "value": 1, "formula": "...", "date": "2024-03-05", "style": "money" or {...},
//               "input": {...}, "tip": "...", "name": "total" }
//     },
//     "merges": [ "A1:H1" ],
//     "print": { "range": "A1:H12", "margins": [left, top, right, bottom], "paper": 9,
//                "landscape": false },
//     "view": { "showGridLine": false, "fixedRows": 2, ... }
//   } ],
//   "names": { "total": "H12" or "明细!H12" },
//   "options": { "allowExtend": false, ... }
// }
// A cell with content of its own (text, a number, a formula) takes no typing unless the source
// gives it an input rule (a range's or the cell's own, as a preset the operator types over has):
// the template's titles, headings, labels, line numbers and computed cells are locked. The
// operator types only where the source opens a cell: every cell without an input rule of its own
// (the blanks of the header band, of a total row, outside the table) is locked too, and the
// cells of a merged range follow its first cell.
// Templates are compiled unencrypted: a plain workbook opens with whatever password a form passes,
// and takes that password for its later saves.
//
// A style object: "font": {"family", "size", "bold", "italic", "underline", "strike", "color"},
// "align": "left|center|right|general", "valign": "top|center|bottom", "wrap",
// "border": "thin" (all four sides) or {"left","top","right","bottom","color"} ("none", "thin",
// "medium", "thick", "dashed", "dotted", "double"), "background": "#RRGGBB",
// "numType": "general|number|currency|date|percent|text", "decimals", "dateStyle",
// "base": "<named style>" (start from it). Colours are "#RRGGBB".
// An input object: "type" (0,1,2,5 or "locked"/"editable"), "sign" (0,1,5), "limit",
// "drop": ["a","b"], "dropStyle" (4 or 6), "dataType" (1 text, 2 number), "button".
// Unknown keys are errors, so a typing mistake fails the build.
#include "qx/cell/Workbook.h"

#include <QByteArray>
#include <QString>

namespace qx::cell {

// Builds the workbook from a template source; false with a message (naming the sheet and cell)
// when the source is malformed or a formula does not parse.
[[nodiscard]] bool loadTemplateSource(const QByteArray &json, Workbook &book, QString *error = nullptr);

}  // namespace qx::cell
