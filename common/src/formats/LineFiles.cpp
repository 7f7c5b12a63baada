// Declaration line files: writing and parsing the stamp-tax and allocation lines.
#include "qx/common/LineFiles.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>

namespace qx::common {
namespace {

bool holdsSeparator(const QString &field) {
    return field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('\n')) || field.contains(QLatin1Char('\r'));
}

// The marker, the fields joined by commas and a line feed; empty when a field cannot be written.
template <size_t N>
QString joinLine(QChar marker, const std::array<QString, N> &fields) {
    QString line(marker);
    for (size_t i = 0; i < N; ++i) {
        if (holdsSeparator(fields[i])) return {};
        if (i > 0) line += QLatin1Char(',');
        line += fields[i];
    }
    line += QLatin1Char('\n');
    return line;
}

template <size_t N>
std::array<QString, N> cut(const std::array<QString, N> &fields, const std::array<int, N> &widths) {
    std::array<QString, N> out;
    for (size_t i = 0; i < N; ++i) out[i] = gbk::left(fields[i], widths[i]);
    return out;
}

// Each piece of the line after its marker, split at commas, fills the next field, the last field
// too: no piece the line holds within the record is dropped. Pieces beyond the record are
// ignored; fields the line does not reach keep their values, an unfilled last field cleared with
// `clearLast`.
template <int N>
void parse(const QString &line, LineRecord<N> &rec, bool clearLast) {
    const QStringList pieces = line.mid(1).split(QLatin1Char(','));
    const int filled = std::min(int(pieces.size()), N);
    for (int i = 0; i < filled; ++i) rec[i] = pieces[i];
    if (filled < N && clearLast) rec[N - 1].clear();
}

// One line of a line file: a marker, no line break inside, and its own line feed at the end.
bool isFileLine(const QString &entry) {
    if (entry.size() < 2 || (entry.front() != QLatin1Char('#') && entry.front() != QLatin1Char('*'))) return false;
    if (!entry.endsWith(QLatin1Char('\n'))) return false;
    const QStringView body = QStringView(entry).chopped(1);
    return !body.contains(QLatin1Char('\n')) && !body.contains(QLatin1Char('\r'));
}

}  // namespace

QString lineFieldText(const QString &text) {
    QString out = text;
    out.replace(QLatin1Char(','), QChar(0xFF0C));
    out.replace(QLatin1String("\r\n"), QLatin1String(" "));
    out.replace(QLatin1Char('\n'), QLatin1Char(' '));
    out.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return out;
}

// ---------------------------------------------------------------- TData

TData::TData(QObject *) {}
TData::~TData() = default;

bool TData::fbCheckFileExist() const { return !fileName_.isEmpty() && QFileInfo(fileName_).isFile(); }

bool TData::fnbGetDatalist() {
    if (!fbCheckFileExist()) return false;
    ReadError.clear();
    // The file is read within its bounds first: an oversized one, or one whose bytes are not GBK,
    // is refused before any of it reaches the list.
    const std::optional<QStringList> lines = gbk::readLines(fileName_, kMaxLineFileLines, gbk::FileUse::Read, &ReadError);
    if (!lines) return false;
    DataList.clear();
    for (const QString &line : *lines) {
        // Lets the operator cancel a long read from the user interface.
        QCoreApplication::processEvents();
        if (Cancelled) break;
        DataList << line;
    }
    return true;
}

bool TData::writeLines(const QString &path) const {
    QByteArray bytes;
    for (const QString &entry : DataList) {
        if (!isFileLine(entry)) return false;
        bytes += gbk::encode(entry);
    }
    QString error;
    if (!writeFileAtomic(path, bytes, &error)) throw std::runtime_error(error.toStdString());
    return true;
}

// ---------------------------------------------------------------- TYHSSBB

QString TYHSSBB::GetHDMainStr(const TYHSHDXMSCXXMain &rec) { return joinLine(QLatin1Char('#'), rec.fields); }
QString TYHSSBB::GetHDSubStr(const TYHSHDXMSCXX &rec) { return joinLine(QLatin1Char('*'), rec.fields); }
QString TYHSSBB::GetHZSubStr(const TYHSHZJNXMSCXX &rec) { return joinLine(QLatin1Char('*'), rec.fields); }

bool TYHSSBB::fnbGetHDMainRec(const QString &line, TYHSHDXMSCXXMain &rec) {
    parse(line, rec, false);
    return true;
}

bool TYHSSBB::fnbGetHDSubRec(const QString &line, TYHSHDXMSCXX &rec) {
    parse(line, rec, true);
    return true;
}

bool TYHSSBB::fnbGetHZSubRec(const QString &line, TYHSHZJNXMSCXX &rec) {
    parse(line, rec, true);
    return true;
}

// ---------------------------------------------------------------- THZNSFZJG

QString THZNSFZJG::GetHZNSFZJGMainStr(const THZNSFZJGMain &rec) {
    return joinLine(QLatin1Char('#'), cut(rec.fields, THZNSFZJGMain::MaxBytes));
}

QString THZNSFZJG::GetHZNSFZJGSubStr(const THZNSFZJGSub &rec) {
    return joinLine(QLatin1Char('*'), cut(rec.fields, THZNSFZJGSub::MaxBytes));
}

bool THZNSFZJG::fnbGetMainRec(const QString &line, THZNSFZJGMain &rec) {
    parse(line, rec, false);
    rec.fields = cut(rec.fields, THZNSFZJGMain::MaxBytes);
    return true;
}

bool THZNSFZJG::fnbGetSubRec(const QString &line, THZNSFZJGSub &rec) {
    parse(line, rec, false);
    rec.fields = cut(rec.fields, THZNSFZJGSub::MaxBytes);
    return true;
}

}  // namespace qx::common
