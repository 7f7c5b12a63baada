#pragma once
// A plain zip of files under their bare names (libzip at its default settings).
#include <QString>
#include <QStringList>

namespace qx::main {

// Writes `zipPath` holding every file of `paths` under its file name; false with `error` filled
// (and no zip left) when a file cannot be read or the zip cannot be written.
bool zipFiles(const QStringList &paths, const QString &zipPath, QString *error = nullptr);

}  // namespace qx::main
