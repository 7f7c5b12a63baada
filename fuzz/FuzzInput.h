#pragma once
// The fuzz input written to a file of the given name in a private folder (for readers that take a
// path); an empty path when it cannot be written.
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

inline QString fuzzInputFile(const QString &name, const uint8_t *data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
    if (f.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size)) return {};
    return path;
}
