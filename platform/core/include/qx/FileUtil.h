#pragma once
#include <QByteArray>
#include <QString>

namespace qx {

// Writes through a temporary file in the same folder and a rename, so the previous file stays
// intact when anything fails. Answers false with `error` filled on failure.
bool writeFileAtomic(const QString &path, const QByteArray &data, QString *error = nullptr);

// Reads a whole file; answers false when it cannot be read.
bool readFile(const QString &path, QByteArray &data, QString *error = nullptr);

}  // namespace qx
