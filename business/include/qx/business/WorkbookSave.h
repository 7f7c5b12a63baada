#pragma once
// Saving a workbook return: one transaction on the main database holds the deletes of an earlier
// save, the header row of the declaration (D_TAXKIND, or D_TAXKINDCWBB for financial
// statements) and the data rows whose statements the template carries; it commits only when the
// password-protected copy of the workbook was written to
//   <program folder>/OutFile/<QYBH>/<yyyy-mm of the fill date>/<batch id>/<saved file>.
//
// Row statements. The statement column (the last column) of every row of every sheet may hold
// the text of one statement, usually built by a formula from the row's cells so that an empty
// row gives an empty text. A statement is one insert of placeholders into a table that the
// template's configuration (Z_TBTOSHEET) lists:
//   insert into <table>(<column>,...) values (:<name>,...)
// The values are bound, never written into the text: :DT_ID, :ZBTAX_DATE and, for some returns,
// :DRZF_ID or :RTP_ID are the saver's (a statement must use exactly those of its row); any other
// placeholder is a column letter (":B", ":AA") and takes the value of that column of the
// statement's own row: a number as a number (0 for an empty numeric cell), a date cell as its
// "yyyy-mm-dd" text, a text as the text, an empty cell as NULL. Table and column names are
// checked against the schema.
#include "qx/common/CommonClass.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TTrans;
}
namespace qx::db {
class Connection;
class PendingSave;
class Transaction;
}

namespace qx::business {

// The password of return templates and saved copies (QxClient.ini, [Templates]
// TemplatePassword). Raises std::runtime_error when it is not configured.
QString workbookPassword();

// The folder of a declaration's saved copy; nothing when a part cannot name a folder (the
// enterprise number is no taxpayer id, the fill date does not start with "yyyy-mm", the batch id
// is no plain name). An empty batch id leaves its level out.
[[nodiscard]] std::optional<QString> savedReturnFolder(const QString &qybh, const QString &fillDate, const QString &batchId);
// The saved copy itself; nothing also when the file name is no plain file name.
[[nodiscard]] std::optional<QString> savedReturnPath(const QString &qybh, const QString &fillDate, const QString &batchId,
                                       const QString &fileName);

// Clears what a save cut short (the program killed while writing) left in a folder of saved
// copies: staging files ("<copy>.saving", and the writer's own "<copy>.saving.XXXXXX") are removed;
// a "<copy>.previous" whose copy is missing is put back in its place. Run before every save and
// every opening of a saved copy in that folder. False (with lastWriteCause()) when a copy could
// not be put back to stay (its rename or the folder's sync refused).
[[nodiscard]] bool removeSaveLeftovers(const QString &folder);

// "A" 1, "Z" 26, "AA" 27 (case ignored); 0 for anything that is not one to three letters.
int columnOfLetters(const QString &letters);

// A checked row statement.
struct RowStatement {
    QString table;           // as the schema spells it
    QStringList columns;     // as the schema spells them
    QStringList parameters;  // placeholder names without ":", in upper case
    QString sql() const;
};
// The tables and columns the row statements of one save name, each checked against the schema
// once: a workbook of many rows into a few tables reads the catalogue once per table, not once per
// column of every row. A check that fails raises db::Error and is remembered by nothing.
class CheckedNames {
public:
    explicit CheckedNames(db::Connection &conn) : conn_(conn) {}
    // The table as the schema spells it (db::checkedTable).
    QString table(const QString &name);
    // The column of `table` (as the schema spells the table) as the schema spells it
    // (db::checkedColumn).
    QString column(const QString &table, const QString &name);

private:
    db::Connection &conn_;
    QHash<QString, QString> tables_;       // by the name folded
    QHash<QString, QStringList> columns_;  // by the table as spelt
};

// Parses a row statement; raises db::Error naming the fault when the text is not one insert of
// placeholders, when the table is not among `tables` or a column does not exist.
RowStatement parseRowStatement(CheckedNames &names, const QString &text, const QStringList &tables);
RowStatement parseRowStatement(db::Connection &conn, const QString &text, const QStringList &tables);

// A cell of the workbook: column and row from 1, sheet from 0.
struct CellRef {
    int col = 0;
    int row = 0;
    int sheet = 0;
};

// A placeholder of the row statements that the saver binds itself (not a column letter).
struct RowParameter {
    enum class Value {
        DeclarationId,   // the declaration id (DT_ID of the header)
        FillDate,        // the form's fill date, "yyyy-mm-dd"
        RecordTaxpayer,  // the record's RTP_ID
    };
    QString name;  // without ":", in upper case
    Value value = Value::DeclarationId;
};

// How the last row of a sheet's print range follows the growth of its detail blocks: on `sheet`
// the last row moves by (row of `marker`) - `templateRow`, the marker's row in the template. An
// empty marker, or a sheet that does not carry the marker, moves nothing. `sheet` kAnySheet
// applies to every sheet that no other entry names. The workbook's own print range already
// follows rows inserted or deleted inside it: a marker that lies within the range (the usual
// template) has moved the range with it, and the shift adds nothing more; only a marker below the
// range's last row moves it.
struct PrintRangeShift {
    static constexpr int kAnySheet = -1;
    int sheet = kAnySheet;
    QString marker;
    int templateRow = 0;
};

// What differs between the returns that the one saver serves. A default-constructed value is
// the ordinary workbook return (TFrm_SingleParent::fbSaveData); a return that saves otherwise
// changes only the members it needs, for example
//   withholding report:   headerDate Empty, sheets {0}, checkPath CellControl;
//   related-party report: headerDate Empty, sheets = the chooser's sheets, errorNamesListPosition,
//                         ownParameters {DEG_ID = declaration id, ZBTAX_DATE = fill date},
//                         checkPath CellControl, its own closing texts;
//   annual settlement:    headerDate CellPrefix with cell (4,4) of sheet 0, sheets = the sheets of
//                         the schedule list, errorNamesListPosition, checkPath CellControl.
struct TWorkbookSaveOptions {
    // DH_DATE of the header row.
    enum class HeaderDate {
        StartMonth,  // the first seven characters of the record's start date
        Empty,       // an empty text
        CellPrefix,  // the first headerDateLength characters of the text of headerDateCell
    };
    HeaderDate headerDate = HeaderDate::StartMonth;
    CellRef headerDateCell{4, 4, 0};
    int headerDateLength = 4;

    // The sheets whose row statements run, in this order; nothing: every sheet from 0 to the last.
    std::optional<std::vector<int>> sheets;
    // A failing row names the position of its sheet in `sheets` ("【报表:<position>;行:...") instead
    // of the sheet index.
    bool errorNamesListPosition = false;

    // The placeholders the saver binds in every row statement (each statement must use exactly
    // these, plus column letters). Nothing: the built-in set, DT_ID and ZBTAX_DATE, with the
    // special rows of the statements (tax kind "C", report type "44", sheet 3: DT_ID, DRZF_ID =
    // row - 5, ZBTAX_DATE) and of the house registration ("12"/"48": RTP_ID, and ZBTAX_DATE only
    // above the marker "cell_0_2" of sheet 0).
    std::optional<std::vector<RowParameter>> ownParameters;

    // The check that a save with check runs first.
    enum class CheckPath {
        // TCheckCell::fCheckCellData with the record's tax kind and report type; failures are
        // shown as the check report (TShowError::ShowCheckError).
        Runner,
        // TCellControl::fCheckCell in mode 2 with the settlement type, the record's tax kind and
        // report type; failures are shown in its dialog (TCellControl::PShowCheckResult).
        CellControl,
    };
    CheckPath checkPath = CheckPath::Runner;

    // The closing message after a commit (warning box "系统信息"): `checkedText` when the check ran
    // and passed, `uncheckedText` when no check ran or a rule could not run.
    QString checkedText = QStringLiteral("数据保存成功!");
    QString uncheckedText = QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!");

    // Printing the saved copy: the title of the preview (empty: the name of the report type in the
    // code list) and the shifts of the print range.
    QString printTitle;
    std::vector<PrintRangeShift> printShifts;
};

// The print range of `sheet` as the workbook holds it, its last row moved by the shift of `shifts`
// that applies to the sheet.
void shiftedPrintRange(cell::SheetOps &cell, int sheet, const std::vector<PrintRangeShift> &shifts, int &col1,
                       int &row1, int &col2, int &row2);

// The print preview of a saved copy: TFrm_BBView (made into the global Frm_BBView and freed again)
// opens `path` itself, on the current sheet of `cell`, with the shifted print range of that sheet,
// the print key `printKeyPrefix` + the sheet index and `title`; shown modally. False after an error.
[[nodiscard]] bool previewSavedCopy(cell::SheetOps &cell, const QString &path, const QString &printKeyPrefix,
                      const QString &title, const std::vector<PrintRangeShift> &shifts);

// The saver behind TFrm_SingleParent::fbSaveData and fbSaveDataPersonInvest, and behind the
// returns with a save of their own (Options). It works on the form's sheet (any cell::SheetOps:
// the form's control, or a workbook without a screen) and state; the form copies its state in and
// reads it back.
class TWorkbookSave {
public:
    TWorkbookSave(cell::SheetOps &cell, common::TTrans *trans);

    // What this return saves otherwise than the ordinary return (see TWorkbookSaveOptions).
    TWorkbookSaveOptions Options;

    // The form's state (in), and after a save (out).
    QString TaxKind;        // BTK_ID of the header
    QString FillDate;       // "yyyy-mm-dd": ZBTAX_DATE and the month folder
    QString SBFS;           // DH_SBFS
    QString InitCellFile;   // the template name the configuration lists the tables under
    QString FileName;       // the form's file name (named in the message of a missing configuration)
    int Mode = 0;           // 0 new, 1 saved before
    QString Dtid, Batchid, Sendsign;

    // Called right after the commit, before the success message.
    std::function<void()> onCommitted;

    // The save. `check` runs the check of Options.checkPath first (a failed check shows its
    // findings and saves nothing); `personInvest` is the investor summaries' variant (header with
    // RTN_ID, always into D_TAXKIND, check mode 1, every row binds DT_ID and ZBTAX_DATE unless
    // Options name other placeholders). True when the return was saved; false when the check
    // failed, the save failed or the template has no configuration (nothing saved, said to the
    // operator). The record gives the header:
    // Btk_ID ("C": D_TAXKINDCWBB), DT_LEVYTYPE, UPLOADFILE (the saved copy's name in the folder
    // of savedReturnFolder), DH_BEGINDATE, DH_ENDDATE, DH_TOTAL, RTP_ID and RTN_ID.
    [[nodiscard]] bool save(const common::D_TaxKindRec &rec, bool check, bool personInvest = false);
    // Whether the last save committed.
    bool committed() const { return committed_; }

    // The value a column placeholder binds for (col, row, sheet).
    static QVariant cellParameter(const cell::SheetOps &cell, int col, int row, int sheet);

private:
    [[nodiscard]] bool runCheck(const common::D_TaxKindRec &rec, bool personInvest, bool &checked);
    QString headerDate(const common::D_TaxKindRec &rec) const;

    // ---- the steps of save, in their order
    struct SaveProgress;
    // The statements that delete a saved return's rows; false (said) when they cannot be read.
    [[nodiscard]] bool readDeleteStatements(QStringList &deletes, QStringList &keys, bool &configured);
    // Tells the operator that the save failed: where, and why when a disk or the database could
    // not be written; else the statement being run.
    static void reportFailure(const std::exception &e, const SaveProgress &progress);
    // The rows and the copy in one transaction; false (said, the state as before) on a failure.
    // True with `copyFailure` set when the rows committed but the copy could not take its place
    // (it does when the data are opened again): the save has failed, and says so.
    bool writeReturn(const common::D_TaxKindRec &rec, bool personInvest, const QStringList &deletes,
                     const QStringList &keys, QString &copyFailure);
    // Inside writeReturn; each raises on a failure.
    QStringList configuredTables(db::Connection &con) const;
    // Deletes the rows of the earlier save, or draws the numbers of a new one.
    void prepareDeclaration(db::Connection &con, const QStringList &deletes, const QStringList &keys, bool cwbb,
                            const QString &qybh);
    void insertHeaderRow(db::Connection &con, const common::D_TaxKindRec &rec, bool personInvest, bool cwbb,
                         const QString &qybh);
    // The row statements of the sheets; `progress` names the row being written.
    void insertSheetRows(db::Connection &con, const common::D_TaxKindRec &rec, bool personInvest,
                         const QStringList &tables, SaveProgress &progress);
    // Stages the copy, records it with the rows, commits, and lets the copy take its place; a copy
    // that cannot take its place after the commit leaves its message in `progress`.
    void commitWithCopy(db::Connection &con, const common::D_TaxKindRec &rec, const QString &folder,
                        const QString &target, const QString &password, db::Transaction &tx,
                        std::optional<db::PendingSave> &copy, SaveProgress &progress);

    cell::SheetOps &cell_;
    common::TTrans *trans_;
    bool committed_ = false;
};

}  // namespace qx::business
