#pragma once
// The final check of saved return workbooks before a declaration export: where the exports reach
// the check rules of the returns. The hooks run the returns library's check runner (TCheckCell);
// tests may replace them.
#include <QString>
#include <QStringList>
#include <functional>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TTrans;
}

namespace qx::main {

struct DeclarationCheckHooks {
    // Whether the settings stored with the saved declaration still match the taxpayer; false
    // after the routine has told the operator why.
    std::function<bool(common::TTrans &trans, const QString &taxKind, const QString &reportType,
                       const QString &declarationId)>
        checkExistData;
    // Runs the check rules of (taxKind, reportType) over the workbook open in `cell` (mode 1
    // returns, 2 financial statements) and appends one "<level>/<text>" line per finding.
    std::function<bool(common::TTrans &trans, int mode, int settlementType, const QString &taxKind,
                       const QString &reportType, cell::SheetOps &cell, QStringList &findings)>
        checkCellData;
};

// The process-wide hooks; the returns library installs its runner here.
DeclarationCheckHooks &declarationCheckHooks();
// Back to the returns library's check runner.
void resetDeclarationCheckHooks();

}  // namespace qx::main
