#pragma once
// What the finders of the write walk share when they read the program's sources.
#include <QRegularExpression>
#include <QString>

namespace walk {

// Whether the file at `relative` (to the sources' root) lies in a folder whose code is no operation
// of the program: the mechanism below the forms (the database layer, the dialogs, the closing
// rule), tests, benchmarks, fuzzers and the build's own tools.
[[nodiscard]] bool outsideTheProgram(const QString &relative);

// A line that starts a function's definition: it starts at the line's first column (the project's
// layout); its first capture is the name before the parameter list, with its class.
const QRegularExpression &definitionLine();

}  // namespace walk
