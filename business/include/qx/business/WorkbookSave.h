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

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TTrans;
}
namespace qx::db {
class Connection;
}

namespace qx::business {

// The password of return templates and saved copies (QxClient.ini, [Templates]
// TemplatePassword). Raises std::runtime_error when it is not configured.
QString workbookPassword();

// The folder of a declaration's saved copy; nothing when a part cannot name a folder (the
// enterprise number is no taxpayer id, the fill date does not start with "yyyy-mm", the batch id
// is no plain name). An empty batch id leaves its level out.
std::optional<QString> savedReturnFolder(const QString &qybh, const QString &fillDate, const QString &batchId);
// The saved copy itself; nothing also when the file name is no plain file name.
std::optional<QString> savedReturnPath(const QString &qybh, const QString &fillDate, const QString &batchId,
                                       const QString &fileName);

// Clears what a save cut short (the program killed while writing) left in a folder of saved
// copies: staging files ("<copy>.saving", and the writer's own "<copy>.saving.XXXXXX") are removed;
// a "<copy>.previous" whose copy is missing is put back in its place. Run before every save and
// every opening of a saved copy in that folder.
void removeSaveLeftovers(const QString &folder);

// "A" 1, "Z" 26, "AA" 27 (case ignored); 0 for anything that is not one to three letters.
int columnOfLetters(const QString &letters);

// A checked row statement.
struct RowStatement {
    QString table;           // as the schema spells it
    QStringList columns;     // as the schema spells them
    QStringList parameters;  // placeholder names without ":", in upper case
    QString sql() const;
};
// Parses a row statement; raises db::Error naming the fault when the text is not one insert of
// placeholders, when the table is not among `tables` or a column does not exist.
RowStatement parseRowStatement(db::Connection &conn, const QString &text, const QStringList &tables);

// The saver behind TFrm_SingleParent::fbSaveData and fbSaveDataPersonInvest. It works on the
// form's sheet (any cell::SheetOps: the form's control, or a workbook without a screen) and
// state; the form copies its state in and reads it back.
class TWorkbookSave {
public:
    TWorkbookSave(cell::SheetOps &cell, common::TTrans *trans);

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

    // The save. `check` runs the check rules first (a failed check shows the report and saves
    // nothing); `personInvest` is the investor summaries' variant (header with RTN_ID, always
    // into D_TAXKIND, check mode 1, every row binds DT_ID and ZBTAX_DATE). False when the check
    // failed or the save failed; true otherwise, also when the template has no configuration.
    bool save(const common::D_TaxKindRec &rec, bool check, bool personInvest = false);
    // Whether the last save committed.
    bool committed() const { return committed_; }

    // The value a column placeholder binds for (col, row, sheet).
    static QVariant cellParameter(const cell::SheetOps &cell, int col, int row, int sheet);

private:
    bool runCheck(const common::D_TaxKindRec &rec, bool personInvest, bool &checked);
    cell::SheetOps &cell_;
    common::TTrans *trans_;
    bool committed_ = false;
};

}  // namespace qx::business
