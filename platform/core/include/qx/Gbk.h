#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace qx::gbk {

// GBK (code page 936) at the bureau's boundary. Characters GBK cannot hold become '?'.
QByteArray encode(const QString &text);
// Invalid byte sequences become U+FFFD; `ok` tells whether the whole input was valid.
QString decode(const QByteArray &bytes, bool *ok = nullptr);

// Length of the text in GBK bytes.
int byteLength(const QString &text);

// The longest prefix of `text` that fits in `maxBytes` GBK bytes, never splitting a character.
QString left(const QString &text, int maxBytes);

// The characters lying wholly inside bytes [start, start+length) of the GBK form; a character
// straddling either edge is left out. start counts from 0.
QString mid(const QString &text, int startByte, int lengthBytes);

// Pads with spaces on the right to exactly `width` GBK bytes (cutting safely when longer).
QString padRight(const QString &text, int width);

// ---- text files from outside (line files, the initialisation file, data files)

// The bounds of an outside text file: its size, and the longest line any of these formats has
// (their longest line, every field at its width, stays well below it).
struct FileLimits {
    qint64 maxFileBytes = 16 * 1024 * 1024;
    int maxLineBytes = 4096;
};

// The lines of a GBK text file without their line ends (LF or CR LF; a last line without one
// counts, a line end at the very end adds no empty line). Memory stays bounded: the size is
// checked before reading, and a line is refused as soon as it passes maxLineBytes. Nothing, with
// `error` saying why in the operator's words and naming the file (and the line, counted from 1),
// when the file cannot be read, is too large, has a line too long, or holds bytes that are not GBK.
std::optional<QStringList> readLines(const QString &path, QString *error = nullptr, const FileLimits &limits = {});

// The line (from 1) that holds the first byte sequence of `bytes` that is not GBK; 0 when all are.
int firstInvalidLine(const QByteArray &bytes);

// The operator's messages of outside files: too large, a line too long, bytes not GBK.
QString fileTooLargeMessage(const QString &path, qint64 maxBytes);
QString lineTooLongMessage(const QString &path, int line, int maxBytes);
QString notGbkMessage(const QString &path, int line);

}  // namespace qx::gbk
