#pragma once
// Writes a workbook as an Excel .xlsx file: every sheet with its shown values (formula results,
// not the formulas), styles, merged ranges, column widths, row heights and pictures.
#include "qx/cell/Workbook.h"

#include <QString>

namespace qx::cellview {

// False with `error` filled when the file cannot be written; an existing file is then left as
// it was.
[[nodiscard]] bool exportXlsx(const cell::Workbook &workbook, const QString &path, QString *error = nullptr);

}  // namespace qx::cellview
