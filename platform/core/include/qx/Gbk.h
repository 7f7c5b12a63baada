#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace qx::gbk {

// GBK (code page 936) at the bureau's boundary. Characters GBK cannot hold become '?'.
QByteArray encode(const QString &text);
// Appends the GBK form of `text` to `out`, as encode gives it, converting straight from the text:
// a writer encodes each piece as it writes it, with no copy of the whole text in another form.
void appendEncoded(QByteArray &out, QStringView text);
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
// (their longest line, every field at its width, stays well below it). A line's bytes are
// counted without its line end.
struct FileLimits {
    qint64 maxFileBytes = 16 * 1024 * 1024;
    int maxLineBytes = 4096;
    // The size of the pieces the file is read in; what the reading answers never depends on it
    // (the tests make it a few bytes to move where the pieces fall).
    qint64 pieceBytes = 64 * 1024;
};

// What an outside file is read for, which its refusal names: a file being imported "cannot be
// imported" (不能导入); a file the program opens or exports (a saved return) "cannot be read" (无法读取).
enum class FileUse { Import, Read };

// Reads a GBK text file one line at a time and hands each to `line` with its number (from 1),
// without its line end (LF, CR LF and a CR alone each end one line, as XML counts them; a last
// line without one counts, a line end at the very end adds no empty line); `line` answers false to stop reading early. Memory stays bounded by one
// line: the size is checked before reading, a line is refused as soon as it passes maxLineBytes,
// and the file as soon as it has more than `maxLines` lines (each format has a known number of
// lines that a real file never comes near). False, with `error` saying why in the operator's
// words and naming the file (and the line, counted from 1), when the file cannot be read, is too
// large, has too many lines or a line too long, or holds bytes that are not GBK; lines handed out
// before a refusal are the consumer's to drop. `endsWithLineFeed`, when given, tells after a whole
// reading whether the file's last byte is a line feed: false for an empty file and for one whose
// last line has no line end or a CR alone (a file of CR LF lines cut short).
[[nodiscard]] bool forEachLine(const QString &path, int maxLines, FileUse use,
                 const std::function<bool(QString &&text, int number)> &line, QString *error = nullptr,
                 const FileLimits &limits = {}, bool *endsWithLineFeed = nullptr);

// The lines of a GBK text file read as forEachLine reads them; nothing, with `error` set, when it
// is refused.
[[nodiscard]] std::optional<QStringList> readLines(const QString &path, int maxLines, FileUse use, QString *error = nullptr,
                                     const FileLimits &limits = {}, bool *endsWithLineFeed = nullptr);

// The line (from 1, counted as forEachLine counts them) that holds the first byte sequence of
// `bytes` that is not GBK; 0 when all are.
int firstInvalidLine(const QByteArray &bytes);

// A size in the operator's words, exact: whole megabytes as "32MB", whole kilobytes as "64KB",
// any other size in bytes ("1000字节"), so that no bound is said rounded.
QString sizeText(qint64 bytes);

// The operator's messages of outside files: too large, too many lines, a line too long, bytes not
// GBK; each ends in what the refusal means for the file's use.
QString fileTooLargeMessage(const QString &path, qint64 maxBytes, FileUse use);
QString tooManyLinesMessage(const QString &path, int maxLines, FileUse use);
QString lineTooLongMessage(const QString &path, int line, int maxBytes, FileUse use);
QString notGbkMessage(const QString &path, int line, FileUse use);

}  // namespace qx::gbk
