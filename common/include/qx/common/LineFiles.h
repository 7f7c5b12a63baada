#pragma once
// Declaration line files of the grid returns: the stamp-tax files YHSHDXX<month>.dat and
// YHSHZXX<month>.dat and the head office's allocation table HZNSFZJG<month>.dat, and the layout
// values of a grid return.
//
// A line file is GBK text. Each line is a marker ("#" head line, "*" item line) followed by
// comma-separated fields and ends with a single line feed. Fields are written as they stand, so a
// field may hold neither a comma nor a line break: such a record is refused on writing.
#include <QString>
#include <QStringList>
#include <array>

class QObject;

namespace qx::common {

// The most lines a declaration's line file may have. A grid return's value and line-code files
// have a line for each row of its layout (at most 10,000, two lines a row in the business-tax
// return) and a few period lines; the stamp-tax and allocation files a head line and a line for
// each item or branch the initialisation file lists. A real file stays far below this; a file of
// line ends alone is refused at once instead of filling memory with empty lines.
constexpr int kMaxLineFileLines = 100000;

// A text of the taxpayer's data or of the operator written as one field of a line file: an ASCII
// comma becomes the full-width comma "，" and a line break a blank, so the line stays well formed
// and the text still reads the same.
QString lineFieldText(const QString &text);

// A record of N text fields of a line file.
template <int N>
struct LineRecord {
    static constexpr int FieldCount = N;
    std::array<QString, N> fields;
    QString &operator[](int i) { return fields[static_cast<size_t>(i)]; }
    const QString &operator[](int i) const { return fields[static_cast<size_t>(i)]; }
};

// Stamp-tax head line of both files: taxpayer id, period start, period end ("yyyymmdd").
struct TYHSHDXMSCXXMain : LineRecord<3> {};
// Assessed item line: 14 fields.
struct TYHSHDXMSCXX : LineRecord<14> {};
// Aggregated item line: 9 fields.
struct TYHSHZJNXMSCXX : LineRecord<9> {};
// Head-office line of the allocation table: 12 fields of at most 8, 8, 8, 12, 12, 22, 180, 20,
// 20, 20, 20, 20 GBK bytes.
struct THZNSFZJGMain : LineRecord<12> {
    static constexpr std::array<int, 12> MaxBytes{8, 8, 8, 12, 12, 22, 180, 20, 20, 20, 20, 20};
};
// Branch line of the allocation table: 8 fields of at most 22, 180, 20, 20, 20, 20, 20, 20 GBK bytes.
struct THZNSFZJGSub : LineRecord<8> {
    static constexpr std::array<int, 8> MaxBytes{22, 180, 20, 20, 20, 20, 20, 20};
};

// The common base of the line files: a file name, its lines and a cancel flag.
class TData {
public:
    // The owner is accepted for the callers' sake and not used.
    explicit TData(QObject *owner = nullptr);
    virtual ~TData();

    QString GetFileName() const { return fileName_; }
    void SetFileName(const QString &name) { fileName_ = name; }

    // True when the file name is not empty and the file exists.
    bool fbCheckFileExist() const;
    // Reads the file's lines (without their line ends) into DataList, letting the user interface
    // process pending events before each line and stopping when Cancelled is set; false when the
    // file does not exist, or is refused (too large, more than kMaxLineFileLines lines, a line too
    // long, bytes that are not GBK: then ReadError names the file, and the line where there is
    // one). DataList stays as it was on false.
    [[nodiscard]] bool fnbGetDatalist();
    // Copies the given lines into DataList.
    void SetDataList(const QStringList &list) { DataList = list; }

    QStringList DataList;
    bool Cancelled = false;
    QString ReadError;

protected:
    // Creates or replaces `path` with every entry of DataList, unchanged and in order (each entry
    // brings its own line end). False, and the file left as it was, when an entry is not one line
    // of the file (empty, without its marker or with a line break inside); a file error raises
    // std::runtime_error.
    bool writeLines(const QString &path) const;

private:
    QString fileName_;
};

// The stamp-tax files.
class TYHSSBB : public TData {
public:
    using TData::TData;

    // "#" head line, "*" assessed line, "*" aggregated line, each ended by a line feed. An empty
    // answer means a field held a comma or a line break.
    static QString GetHDMainStr(const TYHSHDXMSCXXMain &rec);
    static QString GetHDSubStr(const TYHSHDXMSCXX &rec);
    static QString GetHZSubStr(const TYHSHZJNXMSCXX &rec);

    // Parse a line after its marker: each piece between commas fills the next field in order, the
    // last field included, and pieces beyond the record are ignored. Fields the line does not
    // reach keep their values; the item parsers clear an unfilled last field.
    static bool fnbGetHDMainRec(const QString &line, TYHSHDXMSCXXMain &rec);
    static bool fnbGetHDSubRec(const QString &line, TYHSHDXMSCXX &rec);
    static bool fnbGetHZSubRec(const QString &line, TYHSHZJNXMSCXX &rec);

    [[nodiscard]] bool CreatFile(const QString &path) { return writeLines(path); }
};

// The head office's allocation table over its branches.
class THZNSFZJG : public TData {
public:
    using TData::TData;

    // Fields longer than their width are cut (never inside a character).
    static QString GetHZNSFZJGMainStr(const THZNSFZJGMain &rec);
    static QString GetHZNSFZJGSubStr(const THZNSFZJGSub &rec);

    // As the stamp-tax parsers, every field cut to its width; an unfilled last field keeps its value.
    static bool fnbGetMainRec(const QString &line, THZNSFZJGMain &rec);
    static bool fnbGetSubRec(const QString &line, THZNSFZJGSub &rec);

    [[nodiscard]] bool CreatFile(const QString &path) { return writeLines(path); }
};

// The layout values of a grid return.
class TBB {
public:
    QString GetSZMC() const { return SZMC; }
    void SetSZMC(const QString &v) { SZMC = v; }
    QString GetZSFS() const { return ZSFS; }
    void SetZSFS(const QString &v) { ZSFS = v; }
    QString GetQRLine() const { return QRLine; }
    void SetQRLine(const QString &v) { QRLine = v; }
    QString GetZRLine() const { return ZRLine; }
    void SetZRLine(const QString &v) { ZRLine = v; }
    QString GetSumRows() const { return SumRows; }
    void SetSumRows(const QString &v) { SumRows = v; }

private:
    QString SZMC, ZSFS, QRLine, ZRLine, SumRows;
};

}  // namespace qx::common
