#pragma once
// What the operator types into the hand-written invoice's sheet (template 018): the customer, two
// item lines in yuan and a memo.
#include "qx/cellview/TCell.h"

#include <QString>

inline void fillTwoHandWrittenLines(qx::cellview::TCell &s, const QString &payer = QStringLiteral("青岛海川贸易有限公司")) {
    s.SetCellString(4, 9, 0, payer);
    s.SetCellString(2, 11, 0, QStringLiteral("咨询费"));
    s.SetCellString(5, 11, 0, QStringLiteral("五月"));
    s.SetCellDouble(9, 11, 0, 2);
    s.SetCellDouble(10, 11, 0, 100);
    s.SetCellString(2, 12, 0, QStringLiteral("资料费"));
    s.SetCellDouble(9, 12, 0, 1);
    s.SetCellDouble(10, 12, 0, 150);
    s.SetCellString(4, 25, 0, QStringLiteral("手写补录"));
}
