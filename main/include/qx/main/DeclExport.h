#pragma once
// What both declaration exports share: the batch and its month, the declaration grid's rows, the
// 563 values of trans.dat, the index FILELOG.dat, and the gathering of the container's members
// with the final check of every saved return workbook. The container itself is
// <QYBH>_trans.drg, the file container of the common library.
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TTrans;
}

namespace qx::main {

// Rows of trans.dat; the index and value steps refuse a grid shorter than kExportMinRows.
inline constexpr int kExportRows = 563;
inline constexpr int kExportMinRows = 520;

// One row of a declaration grid (16 columns; see declarationGridHeadings).
struct DeclarationRow {
    enum Column {
        TaxName, Created, Modified, BeginDate, EndDate, Total, LevyName, UploadFile,
        TaxKind, DtId, LevyType, DhDate, IfCheck, WorkbookMark, Partner, RtnId, ColumnCount
    };
    std::array<QString, ColumnCount> cols;
    QString &operator[](int c) { return cols[static_cast<size_t>(c)]; }
    const QString &operator[](int c) const { return cols[static_cast<size_t>(c)]; }
    bool isWorkbook() const { return cols[WorkbookMark] == QLatin1String("1"); }
};
QStringList declarationGridHeadings();
// The columns the declaration grids show.
[[nodiscard]] bool declarationColumnShown(int column);

// A batch's month in its two forms: "yyyy-mm" for the listing, and the text that suffixes the
// month's line files, the year and the month without a leading zero ("20243").
struct BatchMonth {
    QString listing;
    QString text;
};
// From EXP_MONTH ("yyyy-mm" or "yyyy-m"); empty forms when it holds no month.
BatchMonth batchMonthOf(const QString &expMonth);

struct OpenBatch {
    QString batchId;
    QString expMonth;
};
// The taxpayer's open (not exported) batch, the first one found; nothing when there is none;
// raises db::Error when the database cannot be read.
[[nodiscard]] std::optional<OpenBatch> readOpenBatch(const QString &qybh);

// The saved workbook returns (and financial statements, tax kind "C") of a batch whose tax kind and
// report type are marked for the export's check. Raises db::Error.
std::vector<DeclarationRow> savedWorkbookRows(const QString &batchId);
// One row per grid return whose value file of the month exists in the taxpayer's folder.
std::vector<DeclarationRow> gridReturnRows(const QString &qybh, const BatchMonth &month);

// <program folder>/OutFile/<QYBH>; empty for an enterprise number that cannot name a folder.
QString taxpayerOutFolder(const QString &qybh);

// A month's stamp-tax file (`kind` "YHSHDXX", assessed, or "YHSHZXX", aggregated) travels in an
// export only as the stamp-tax window reads it: one that is there and refused, or shorter than its
// shape, raises qx::ReadError naming the file and the place it falls short.
void checkStampTaxFile(const QString &path, const QString &kind);

// ---- trans.dat
// The grid-return kinds whose values the current export places, and those of the batch export.
const QStringList &currentExportKinds();
const QStringList &batchExportKinds();
// The fixed rows: 1 the enterprise number, 2 to 10 the nine business-tax item codes
// ("0000000000" for "////////" or a missing one), 11 the pure-profit-rate flag ("0" for "*"),
// every other row "0".
QStringList tsExpInit(const common::TTrans &trans);
// Places one grid return's values by their line codes; false when its value file or its
// line-code file is missing (nothing placed). A file that is there and cannot be read (or is no
// line file), or is shorter than its shape (cut, or a value file without a value for each of its
// line codes), raises qx::ReadError with the reader's refusal, naming the file.
[[nodiscard]] bool fnbGetExpData(QStringList &values, const common::TTrans &trans, const QString &kind, const QString &monthText);
// The same from the line files of another folder.
[[nodiscard]] bool placeLineFiles(QStringList &values, const QString &folder, const common::TTrans &trans, const QString &kind,
                    const QString &monthText);
// Row 520 by the enterprise type: 1 "NZ", 2 "YQ", 3 "WZ"; any other type leaves it.
void setEnterpriseTypeRow(QStringList &values, const QString &qylx);
// The fixed rows, the kinds in order, then row 520; raises qx::ReadError as fnbGetExpData does.
QStringList buildExportValues(const common::TTrans &trans, const QString &monthText, const QStringList &kinds);
// One line per value ("0" for an empty or blank one), each ended by CR LF, in GBK; false when there
// are no values or the file cannot be written (an older file is then left as it was).
[[nodiscard]] bool SaveData(const QStringList &values, const QString &path);

// ---- FILELOG.dat
// The seven fields of a saved workbook's index line.
QStringList workbookLogFields(const QString &qybh, const DeclarationRow &row);

// Gathers the members of <QYBH>_trans.drg in OutFile/<QYBH>/: writes FILELOG.dat, trans.dat and
// the stamp-tax copies, lists every member, and opens every saved workbook marked for checking
// for its final check. Shows its own messages.
class TDeclarationPackage {
public:
    TDeclarationPackage(common::TTrans &trans, cell::SheetOps &cell);

    // True when every member is in place and every check passed; `files` then lists the members
    // in container order. False when the export must stop (the operator has been told why).
    bool gather(const QString &batchId, const QString &monthText, const std::vector<DeclarationRow> &rows,
                const QStringList &values);

    QStringList files;
    // Shows the findings of the checks (a modal tree by default).
    std::function<void(QStringList &)> showCheckError;

    // The final check of one saved workbook (also before online filing); false stops the export.
    bool checkWorkbook(const QString &path, const DeclarationRow &row, QStringList &findings);

private:
    // Lists the stamp-tax member <kind>.dat and copies the month's file onto it byte for byte,
    // after reading that file through the stamp-tax window's own shape check; false, said with the
    // file's name and cause, when the file is refused or the copy fails.
    bool fnbSetFileList(const QString &folder, const QString &kind, const QString &monthText);

    common::TTrans &trans_;
    cell::SheetOps &cell_;
};

// Marks the batch exported by the user in one transaction on the main connection; false (rolled
// back) on a database error.
[[nodiscard]] bool markBatchExported(const QString &qybh, const QString &batchId, const QString &userId);

// The password of return templates and saved return workbooks (settings).
QString templatePassword();

}  // namespace qx::main
