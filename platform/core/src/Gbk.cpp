#include "qx/Gbk.h"
#include "qx/FileUtil.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <algorithm>
#include <iconv.h>
#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

namespace qx::gbk {
namespace {

// One conversion; unconvertible input is replaced by `replacement` and conversion goes on.
QByteArray convert(const char *to, const char *from, const QByteArray &in, const QByteArray &replacement,
                   int unitSize, bool *ok) {
    if (ok) *ok = true;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (ok) *ok = false;
        return {};
    }
    QByteArray out;
    out.reserve(in.size() * 2 + 16);
    char *src = const_cast<char *>(in.constData());
    size_t srcLeft = static_cast<size_t>(in.size());
    std::vector<char> buf(4096);
    while (srcLeft > 0) {
        char *dst = buf.data();
        size_t dstLeft = buf.size();
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        out.append(buf.data(), static_cast<qsizetype>(buf.size() - dstLeft));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: skip one input unit and put the replacement in its place.
            if (ok) *ok = false;
            out.append(replacement);
            const size_t skip = std::min<size_t>(static_cast<size_t>(unitSize), srcLeft);
            src += skip;
            srcLeft -= skip;
        }
    }
    // Flush any shift state.
    char *dst = buf.data();
    size_t dstLeft = buf.size();
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.append(buf.data(), static_cast<qsizetype>(buf.size() - dstLeft));
    iconv_close(cd);
    return out;
}

// GBK byte width of one Unicode code point: 1 for ASCII, 2 for any other character GBK holds,
// 1 for a character it cannot hold (it becomes '?').
int charWidth(char32_t cp) {
    if (cp < 0x80) return 1;
    thread_local iconv_t cd = iconv_open("GBK", "UTF-32LE");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 1;
    char in[4];
    std::memcpy(in, &cp, 4);
    char out[8];
    char *src = in;
    char *dst = out;
    size_t srcLeft = 4, dstLeft = sizeof out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    if (r == static_cast<size_t>(-1)) return 1;
    return static_cast<int>(sizeof out - dstLeft);
}

}  // namespace

namespace {

// The converter from UTF-16 to GBK of this thread, opened once.
iconv_t toGbk() {
    thread_local const iconv_t cd = iconv_open("GBK", "UTF-16LE");
    return cd;
}

// Converts a run of characters none of which is ASCII, appending to `out`.
void appendRun(QByteArray &out, QStringView run) {
    const iconv_t cd = toGbk();
    // A character GBK holds takes two bytes, one it cannot hold becomes one '?'.
    const qsizetype start = out.size();
    out.resize(start + 2 * run.size());
    char *dst = out.data() + start;
    size_t dstLeft = static_cast<size_t>(2 * run.size());
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        out.resize(start);
        out.append(run.size(), '?');
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const char16_t *units = run.utf16();
    qsizetype at = 0;
    while (at < run.size()) {
        char *src = reinterpret_cast<char *>(const_cast<char16_t *>(units + at));
        size_t srcLeft = static_cast<size_t>(run.size() - at) * 2;
        const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        at = run.size() - static_cast<qsizetype>(srcLeft / 2);
        if (r != static_cast<size_t>(-1)) break;
        // A character GBK cannot hold (EILSEQ), or a lone surrogate (EILSEQ, or EINVAL at the
        // end): one '?' in place of the whole character, and on.
        *dst++ = '?';
        --dstLeft;
        const bool pair = QChar::isHighSurrogate(units[at]) && at + 1 < run.size() && QChar::isLowSurrogate(units[at + 1]);
        at += pair ? 2 : 1;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(out.size() - static_cast<qsizetype>(dstLeft));
}

}  // namespace

void appendEncoded(QByteArray &out, QStringView text) {
    const char16_t *units = text.utf16();
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        // ASCII is GBK as it is: copied a byte a character.
        qsizetype j = i;
        while (j < n && units[j] < 0x80) ++j;
        if (j > i) {
            const qsizetype at = out.size();
            out.resize(at + (j - i));
            char *dst = out.data() + at;
            for (qsizetype k = i; k < j; ++k) *dst++ = char(units[k]);
            i = j;
        }
        while (j < n && units[j] >= 0x80) ++j;
        if (j > i) {
            appendRun(out, text.sliced(i, j - i));
            i = j;
        }
    }
}

QByteArray encode(const QString &text) {
    QByteArray out;
    if (text.isEmpty()) return out;
    out.reserve(text.size() + 16);
    appendEncoded(out, text);
    return out;
}

QString decode(const QByteArray &bytes, bool *ok) {
    if (bytes.isEmpty()) {
        if (ok) *ok = true;
        return {};
    }
    const QByteArray utf8 = convert("UTF-8", "GBK", bytes, QByteArray("\xEF\xBF\xBD"), 1, ok);
    return QString::fromUtf8(utf8);
}

int byteLength(const QString &text) { return static_cast<int>(encode(text).size()); }

namespace {
// Appends one code point as it is (QString::fromUcs4 would take a leading U+FEFF for a byte order
// mark and drop it).
void appendCodePoint(QString &out, uint cp) {
    if (QChar::requiresSurrogates(cp)) {
        out += QChar(QChar::highSurrogate(cp));
        out += QChar(QChar::lowSurrogate(cp));
    } else {
        out += QChar(char16_t(cp));
    }
}
}  // namespace

QString left(const QString &text, int maxBytes) {
    if (maxBytes <= 0) return {};
    int used = 0;
    QString out;
    const QList<uint> cps = text.toUcs4();
    for (uint cp : cps) {
        const int w = charWidth(cp);
        if (used + w > maxBytes) break;
        used += w;
        appendCodePoint(out, cp);
    }
    return out;
}

QString mid(const QString &text, int startByte, int lengthBytes) {
    if (lengthBytes <= 0 || startByte < 0) return {};
    int pos = 0;
    QString out;
    const int end = startByte + lengthBytes;
    for (uint cp : text.toUcs4()) {
        const int w = charWidth(cp);
        // Only characters lying wholly inside the byte range are taken.
        if (pos >= startByte && pos + w <= end) appendCodePoint(out, cp);
        pos += w;
        if (pos >= end) break;
    }
    return out;
}

QString padRight(const QString &text, int width) {
    QString cut = left(text, width);
    const int len = byteLength(cut);
    if (len < width) cut += QString(width - len, ' ');
    return cut;
}

// ---- text files from outside

namespace {
QString nameOf(const QString &path) { return QFileInfo(path).fileName(); }

bool isAscii(const QByteArray &bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}
}  // namespace

namespace {
QString refusal(FileUse use) { return use == FileUse::Import ? QStringLiteral("不能导入！") : QStringLiteral("无法读取！"); }
}  // namespace

QString sizeText(qint64 bytes) {
    constexpr qint64 KiB = 1024, MiB = 1024 * KiB;
    if (bytes > 0 && bytes % MiB == 0) return QStringLiteral("%1MB").arg(bytes / MiB);
    if (bytes > 0 && bytes % KiB == 0) return QStringLiteral("%1KB").arg(bytes / KiB);
    return QStringLiteral("%1字节").arg(bytes);
}

QString fileTooLargeMessage(const QString &path, qint64 maxBytes, FileUse use) {
    return QStringLiteral("文件“%1”超过%2，").arg(nameOf(path), sizeText(maxBytes)) + refusal(use);
}

QString tooManyLinesMessage(const QString &path, int maxLines, FileUse use) {
    return QStringLiteral("文件“%1”超过%2行，不是正确的文件，").arg(nameOf(path)).arg(maxLines) + refusal(use);
}

QString lineTooLongMessage(const QString &path, int line, int maxBytes, FileUse use) {
    return QStringLiteral("文件“%1”第%2行超过%3字节，不是正确的文件，").arg(nameOf(path)).arg(line).arg(maxBytes) +
           refusal(use);
}

QString notGbkMessage(const QString &path, int line, FileUse use) {
    return QStringLiteral("文件“%1”第%2行含有不是GBK编码的字符，").arg(nameOf(path)).arg(line) + refusal(use);
}

namespace {
// Whether the bytes are GBK throughout; the conversion's output goes to one small buffer and is
// dropped, so a large file costs no copy of itself.
bool isGbk(const char *data, qsizetype size) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1)) return false;
    char *src = const_cast<char *>(data);
    size_t srcLeft = static_cast<size_t>(size);
    char buf[4096];
    bool ok = true;
    while (ok && srcLeft > 0) {
        char *dst = buf;
        size_t dstLeft = sizeof buf;
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) && errno != E2BIG) ok = false;
    }
    iconv_close(cd);
    return ok;
}
}  // namespace

// The lines of `bytes` split where they end: LF, CR LF and a CR alone each end one line (a CR LF
// cut by the end of one piece of bytes and the start of the next counts once). A GBK character's
// second byte is never a line end, so the bytes are split as they are.
class LineSplitter {
public:
    // Hands each whole line of `bytes` to `line` and keeps the unended rest for the next piece;
    // stops when `line` answers false, or `fits` (the size a line has reached) does.
    template <typename Line, typename Fits>
    bool split(const char *bytes, qsizetype size, Line &&line, Fits &&fits) {
        qsizetype i = 0;
        while (i < size) {
            if (afterCr_ && bytes[i] == '\n') ++i;  // the LF of a CR LF
            afterCr_ = false;
            qsizetype end = i;
            while (end < size && bytes[end] != '\n' && bytes[end] != '\r') ++end;
            if (!fits(rest_.size() + (end - i))) return false;
            if (end == size) {
                rest_.append(bytes + i, end - i);
                break;
            }
            afterCr_ = bytes[end] == '\r';
            // A line wholly in these bytes is handed out where it lies.
            if (!line(rest_.isEmpty() ? QByteArray::fromRawData(bytes + i, end - i)
                                      : std::exchange(rest_, QByteArray()).append(bytes + i, end - i)))
                return false;
            i = end + 1;
        }
        return true;
    }
    // The last line, when the bytes did not end with a line end.
    bool hasRest() const { return !rest_.isEmpty(); }
    QByteArray takeRest() { return std::exchange(rest_, QByteArray()); }

private:
    QByteArray rest_;
    bool afterCr_ = false;
};

int firstInvalidLine(const QByteArray &bytes) {
    if (isGbk(bytes.constData(), bytes.size())) return 0;
    // Only a file that fails is looked at line by line; each line decodes on its own. The lines
    // are looked at where they lie, one at a time: a file of many short lines costs no list of
    // them.
    int line = 0;
    bool afterCr = false;
    for (qsizetype start = 0; start <= bytes.size();) {
        if (afterCr && start < bytes.size() && bytes[start] == '\n') ++start;  // the LF of a CR LF
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
        ++line;
        const QByteArray l = QByteArray::fromRawData(bytes.constData() + start, end - start);
        if (!isAscii(l) && !isGbk(l.constData(), l.size())) return line;
        afterCr = end < bytes.size() && bytes[end] == '\r';
        start = end + 1;
    }
    return line;
}

bool forEachLine(const QString &path, int maxLines, FileUse use, const std::function<bool(QString &&, int)> &line,
                 QString *error, const FileLimits &limits, bool *endsWithLineFeed) {
    if (endsWithLineFeed) *endsWithLineFeed = false;
    auto fail = [error](const QString &why) {
        if (error) *error = why;
        return false;
    };
    FileReader reader(path);
    if (!reader.open())
        return fail(withCause(QStringLiteral("文件“%1”无法读取！").arg(nameOf(path)), lastWriteCause()));
    QIODevice &f = reader.device();
    if (f.size() > limits.maxFileBytes) return fail(fileTooLargeMessage(path, limits.maxFileBytes, use));
    qint64 total = 0;
    int number = 0;
    QString refusal;  // why the reading stopped, when the file is refused
    bool stopped = false;  // the consumer asked for no more lines
    // One line: refused past the bound of lines or when its bytes are not GBK, else handed out.
    auto oneLine = [&](QByteArray &&l) {
        if (number >= maxLines) {
            refusal = tooManyLinesMessage(path, maxLines, use);
            return false;
        }
        ++number;
        QString text;
        if (isAscii(l)) {
            text = QString::fromLatin1(l);
        } else {
            bool ok = true;
            text = decode(l, &ok);
            if (!ok) {
                refusal = notGbkMessage(path, number, use);
                return false;
            }
        }
        stopped = !line(std::move(text), number);
        return !stopped;
    };
    // A line is refused as soon as it passes its bound, before any more of it is read.
    auto fits = [&](qsizetype size) {
        if (size <= limits.maxLineBytes) return true;
        refusal = lineTooLongMessage(path, number + 1, limits.maxLineBytes, use);
        return false;
    };
    LineSplitter lines;
    std::vector<char> buffer(size_t(std::max<qint64>(1, limits.pieceBytes)));
    for (;;) {
        const qint64 got = reader.read(buffer.data(), qint64(buffer.size()));
        if (got < 0) return fail(withCause(QStringLiteral("文件“%1”无法读取！").arg(nameOf(path)), lastWriteCause()));
        if (got == 0) break;
        if (endsWithLineFeed) *endsWithLineFeed = buffer[size_t(got - 1)] == '\n';
        total += got;
        if (total > limits.maxFileBytes) return fail(fileTooLargeMessage(path, limits.maxFileBytes, use));
        if (!lines.split(buffer.data(), qsizetype(got), oneLine, fits)) return stopped || fail(refusal);
    }
    if (lines.hasRest() && !oneLine(lines.takeRest())) return stopped || fail(refusal);
    return true;
}

std::optional<QStringList> readLines(const QString &path, int maxLines, FileUse use, QString *error,
                                     const FileLimits &limits, bool *endsWithLineFeed) {
    QStringList lines;
    const bool read = forEachLine(
        path, maxLines, use,
        [&lines](QString &&text, int) {
            // A decoded line comes with room for its UTF-8 form; kept, it holds only its text.
            text.squeeze();
            lines << std::move(text);
            return true;
        },
        error, limits, endsWithLineFeed);
    if (!read) return std::nullopt;
    return lines;
}

}  // namespace qx::gbk
