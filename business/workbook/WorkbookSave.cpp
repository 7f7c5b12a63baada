/*
 * Saves a filled-in return: one header row, one database row for each sheet line whose last column
 * holds an insert statement, and an encrypted copy of the workbook on disk, all made final by a
 * single commit. save() saves pending edits, recalculates, may run the checks and reads the
 * configured delete statements; writeReturn then opens the transaction. Inside it,
 * prepareDeclaration either deletes the earlier rows of a declaration being saved again or draws
 * new ids, insertHeaderRow and insertSheetRows write the rows, and commitWithCopy stages and
 * records the copy before it commits. Any exception rolls everything back, restores Mode, Dtid,
 * Batchid and Sendsign, and is reported by reportFailure. Row statements are accepted only in the
 * shape parseRowStatement allows, and their column-letter placeholders take their values from the
 * same row's cells through cellParameter.
 */
#include "qx/business/WorkbookSave.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/business/CheckCell.h"
#include "qx/cell/Workbook.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/DataModules.h"
#include "qx/common/PrintPreview.h"
#include "qx/common/TaxpayerId.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/db/PendingSave.h"
#include "qx/ui/Dialogs.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>
#include <optional>
#include <stdexcept>

namespace qx::business {

// The same secret is set as the open workbook's file password and used to encode the saved copy in
// commitWithCopy.
QString workbookPassword() { return Settings::secret(QStringLiteral("Templates"), QStringLiteral("TemplatePassword")); }

// Builds OutFile/<qybh>/<first seven characters of fillDate>, plus /<batchId> when one is given,
// under the program folder. It gives nullopt for a taxpayer id that fails isValidTaxpayerId, for a
// fill date whose first seven characters are not four digits, a dash and two digits, or for a
// batch id that is not a safe file name.
std::optional<QString> savedReturnFolder(const QString &qybh, const QString &fillDate, const QString &batchId) {
    static const QRegularExpression month(QStringLiteral("^\\d{4}-\\d{2}$"));
    const QString ym = fillDate.left(7);
    if (!common::isValidTaxpayerId(qybh) || !month.match(ym).hasMatch()) return std::nullopt;
    QString relative = QStringLiteral("OutFile/") + qybh + QLatin1Char('/') + ym;
    if (!batchId.isEmpty()) {
        if (!isSafeFileName(batchId)) return std::nullopt;
        relative += QLatin1Char('/') + batchId;
    }
    return safeJoin(programFolder(), relative);
}

// Gives nullopt when the folder cannot be built or the file name is unsafe, so a caller never gets
// a path outside the checked folder.
std::optional<QString> savedReturnPath(const QString &qybh, const QString &fillDate, const QString &batchId,
                                       const QString &fileName) {
    const auto folder = savedReturnFolder(qybh, fillDate, batchId);
    if (!folder || !isSafeFileName(fileName)) return std::nullopt;
    return safeJoin(*folder, fileName);
}

// Looks at the plain files directly in the folder, skipping symlinks. It deletes staging files
// ending in ".saving", with or without a dot and six letters or digits after it, and renames each
// "X.previous" back to "X" when X is missing. It returns false only when such a rename fails.
bool removeSaveLeftovers(const QString &folder) {
    static const QRegularExpression staging(QStringLiteral("\\.saving(\\.[A-Za-z0-9]{6})?$"));
    static const QRegularExpression previous(QStringLiteral("^(.+)\\.previous$"));
    const QDir dir(folder);
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        const QString name = f.fileName();
        if (staging.match(name).hasMatch()) {
            // dropped: a staging file that stays is tried again at the next save into the folder
            (void)QFile::remove(f.filePath());
        } else if (const auto m = previous.match(name); m.hasMatch()) {
            const QString copy = dir.filePath(m.captured(1));
            // When X already exists, the ".previous" file is left where it is, and it is not
            // counted as a failure.
            if (!QFileInfo::exists(copy) && !qx::renameFile(f.filePath(), copy)) return false;
        }
    }
    return true;
}

// Reads column letters as a 1-based base-26 number, ignoring case: "A" gives 1, "Z" gives 26, "AB"
// gives 1*26+2 = 28, and "ZZZ" gives 18278 at most. An empty string, more than three characters or
// any non-letter gives 0, which insertSheetRows treats as no column.
int columnOfLetters(const QString &letters) {
    if (letters.isEmpty() || letters.size() > 3) return 0;
    int col = 0;
    for (const QChar ch : letters) {
        const QChar c = ch.toUpper();
        if (c < QLatin1Char('A') || c > QLatin1Char('Z')) return 0;
        col = col * 26 + (c.unicode() - 'A' + 1);
    }
    return col;
}

// Rebuilds the insert from the parsed parts. Parameters were upper-cased by the parser, so a
// template's :c comes out as :C, and columns and placeholders keep their parsed order.
QString RowStatement::sql() const {
    QStringList values;
    for (const QString &p : parameters) values << QLatin1Char(':') + p;
    return QStringLiteral("insert into %1(%2) values (%3)").arg(table, columns.join(QLatin1Char(',')),
                                                                values.join(QLatin1Char(',')));
}

// Caches by case-folded name the name db::checkedTable returns, so the same table written in
// another case is looked up only once for the whole save.
QString CheckedNames::table(const QString &name) {
    const QString folded = name.toCaseFolded();
    if (const auto found = tables_.constFind(folded); found != tables_.constEnd()) return *found;
    const QString real = db::checkedTable(conn_, name);
    tables_.insert(folded, real);
    return real;
}

// Reads a table's column list once, keyed by the exact table string, and returns the stored
// spelling of the first column that matches the name while ignoring case. A name that matches none
// throws db::Error, which aborts the save.
QString CheckedNames::column(const QString &table, const QString &name) {
    auto found = columns_.constFind(table);
    if (found == columns_.constEnd()) {
        QStringList names;
        // The table here is the name table() returned, which parseRowStatement passes in after
        // checking it against the configured tables.
        db::Query q(conn_, QStringLiteral("PRAGMA %1.table_info(\"%2\")").arg(conn_.schema(), table));
        for (q.open(); !q.eof(); q.next()) names << q.text(QStringLiteral("name"));
        found = columns_.insert(table, names);
    }
    for (const QString &c : *found)
        if (c.compare(name, Qt::CaseInsensitive) == 0) return c;
    throw db::Error(QStringLiteral("no such column: %1.%2").arg(table, name));
}

// Makes a fresh name cache for each call; insertSheetRows uses the other overload to share one
// cache across all rows.
RowStatement parseRowStatement(db::Connection &conn, const QString &text, const QStringList &tables) {
    CheckedNames names(conn);
    return parseRowStatement(names, text, tables);
}

// Accepts exactly "insert into <identifier> (columns) values (values)" with an optional trailing
// semicolon and no nested parentheses. Example: "insert into T(a, b) values (:dt_id, :C)" gives
// T's stored table name, a and b in their stored spelling, and the parameters DT_ID and C.
RowStatement parseRowStatement(CheckedNames &names, const QString &text, const QStringList &tables) {
    static const QRegularExpression shape(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(([^()]*)\\)\\s*values\\s*\\(([^()]*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    static const QRegularExpression placeholder(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_]*)$"));
    const auto m = shape.match(text);
    if (!m.hasMatch()) throw db::Error(QStringLiteral("a row statement must be one insert of placeholders"));
    // The table must appear among the configured tables, compared ignoring case, before any
    // database lookup is made for it.
    bool listed = false;
    for (const QString &t : tables)
        if (t.compare(m.captured(1), Qt::CaseInsensitive) == 0) listed = true;
    if (!listed) throw db::Error(QStringLiteral("table %1 is not one of the return's tables").arg(m.captured(1)));
    RowStatement st;
    st.table = names.table(m.captured(1));
    const QStringList columns = m.captured(2).split(QLatin1Char(','));
    const QStringList values = m.captured(3).split(QLatin1Char(','));
    // Both lists are split on commas, so "()" yields one empty name, which the identifier check
    // then refuses.
    if (columns.size() != values.size()) throw db::Error(QStringLiteral("columns and values do not pair"));
    for (const QString &c : columns) {
        const QString name = c.trimmed();
        if (!identifier.match(name).hasMatch()) throw db::Error(QStringLiteral("bad column name"));
        st.columns << names.column(st.table, name);
    }
    for (const QString &v : values) {
        const auto p = placeholder.match(v.trimmed());
        if (!p.hasMatch()) throw db::Error(QStringLiteral("a value that is no placeholder"));
        // Upper-casing happens before the duplicate check, so :c and :C count as the same
        // placeholder and are refused.
        const QString name = p.captured(1).toUpper();
        if (st.parameters.contains(name)) throw db::Error(QStringLiteral("placeholder :%1 twice").arg(name));
        st.parameters << name;
    }
    return st;
}

// ---------------------------------------------------------------- saver

namespace {

// A failure after which the transaction is rolled back: `shown` is the plain message.
struct SaveFailure : std::runtime_error {
    // The message is kept as a QString as well, so reportFailure can show it without converting it
    // back from the std::string.
    explicit SaveFailure(const QString &text) : std::runtime_error(text.toStdString()), shown(text) {}
    QString shown;
};

// The whole part of the serial counts days from the base date; the fraction, times 86400 and
// rounded, gives seconds after midnight. Example: 1.5 gives base plus one day at 12:00:00, and a
// fraction that rounds to 86400 seconds rolls into the next day at 00:00:00.
QString isoOfSerial(double serial, bool withTime) {
    const QDate base(1899, 12, 30);
    const double days = std::floor(serial);
    const QDate d = base.addDays(qint64(days));
    if (!withTime) return d.toString(QStringLiteral("yyyy-MM-dd"));
    const int secs = int(std::lround((serial - days) * 86400.0));
    return QDateTime(d, QTime(0, 0)).addSecs(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

// Numbers with a date style become ISO text, with the time only for style 3; other numbers and
// bools bind as their number. Text in a cell of data type 2 binds as a double when it parses after
// trimming, otherwise as the raw text. Error values bind as their text, and an empty cell gives
// 0.0 when its data type is 2 and null otherwise.
QVariant TWorkbookSave::cellParameter(const cell::SheetOps &cell, int col, int row, int sheet) {
    const cell::Workbook &wb = cell.workbook();
    const cell::Value v = wb.value(col, row, sheet);
    const bool numeric = wb.cellDataType(col, row, sheet) == 2;
    switch (v.type()) {
    case cell::ValueType::Number: {
        const int style = wb.cellDateStyle(col, row, sheet);
        if (style != 0) {
            // Day 0 is 1899-12-30, day 2958465 is 9999-12-31: a number outside is no date.
            const double serial = v.asNumberRaw();
            // NaN, infinity, negative serials and anything from 2958466 on are refused with
            // db::Error, which rolls back the whole save.
            if (!std::isfinite(serial) || serial < 0 || serial >= 2958466.0)
                throw db::Error(QStringLiteral("“%1”不是有效的日期").arg(v.toText()));
            return isoOfSerial(serial, style == 3);
        }
        return v.asNumberRaw();
    }
    case cell::ValueType::Bool: return v.asNumberRaw();
    case cell::ValueType::Text:
        if (numeric) {
            bool ok = false;
            const double d = v.textRaw().trimmed().toDouble(&ok);
            if (ok) return d;
        }
        return v.textRaw();
    case cell::ValueType::Error: return v.toText();
    case cell::ValueType::Empty: break;
    }
    return numeric ? QVariant(0.0) : QVariant();
}

// trans_ may be null; the methods here that read a taxpayer id, user id or type from it fall back
// to an empty string or 0.
TWorkbookSave::TWorkbookSave(cell::SheetOps &cell, common::TTrans *trans) : cell_(cell), trans_(trans) {}

// Supplies DH_DATE. StartMonth gives the first seven characters of the begin date, and CellPrefix
// gives the first headerDateLength characters of the configured cell. Empty gives an empty string
// that is not null, unlike the default QString returned after the switch.
QString TWorkbookSave::headerDate(const common::D_TaxKindRec &rec) const {
    switch (Options.headerDate) {
    case TWorkbookSaveOptions::HeaderDate::StartMonth: return rec.DH_BEGINDATE.left(7);
    case TWorkbookSaveOptions::HeaderDate::Empty: return QString(QLatin1String(""));
    case TWorkbookSaveOptions::HeaderDate::CellPrefix: {
        const CellRef &c = Options.headerDateCell;
        return cell_.GetCellString(c.col, c.row, c.sheet).left(Options.headerDateLength);
    }
    }
    return {};
}

// ---------------------------------------------------------------- printing

void shiftedPrintRange(cell::SheetOps &cell, int sheet, const std::vector<PrintRangeShift> &shifts, int &col1,
                       int &row1, int &col2, int &row2) {
    // The template's print range is read into the outputs first, so they come back unchanged
    // whenever no rule applies.
    cell.GetPrintRangeEx(sheet, col1, row1, col2, row2);
    // A rule for this exact sheet wins over a kAnySheet rule; within each kind, the first one in
    // the list is used.
    const PrintRangeShift *rule = nullptr;
    for (const PrintRangeShift &s : shifts)
        if (s.sheet == sheet) {
            rule = &s;
            break;
        }
    if (!rule)
        for (const PrintRangeShift &s : shifts)
            if (s.sheet == PrintRangeShift::kAnySheet) {
                rule = &s;
                break;
            }
    if (!rule || rule->marker.isEmpty()) return;
    // A sheet without the marker has no grown block: its range stays as the template set it. The
    // workbook's print range follows rows inserted and deleted inside it, so a block that ends
    // inside the range has moved the range's end already; only a block below the range moves it
    // here.
    const int mark = common::TCellControl::fiGetBottomMark(cell, sheet, rule->marker);
    // Example: templateRow 10, a range ending at row 20 and the marker found at row 25 give row2 =
    // 20 + (25 - 10) = 35. A missing marker (mark 0) or a marker inside the range changes nothing.
    if (mark > 0 && mark > row2) row2 += mark - rule->templateRow;
}

// Fills the global preview form with the sheet, the file path, a report code made of the prefix
// plus the sheet index, the title and the shifted print range, then runs it modally. It returns
// true only when exec returns without throwing.
bool previewSavedCopy(cell::SheetOps &cell, const QString &path, const QString &printKeyPrefix,
                      const QString &title, const std::vector<PrintRangeShift> &shifts) {
    bool done = false;
    try {
        const int sheet = cell.GetCurSheet();
        common::Frm_BBView = new common::TFrm_BBView(nullptr);
        common::Frm_BBView->SheetIndex = sheet;
        common::Frm_BBView->FileName = path;
        common::Frm_BBView->ReportCode = printKeyPrefix + QString::number(sheet);
        common::Frm_BBView->ReportName = title;
        shiftedPrintRange(cell, sheet, shifts, common::Frm_BBView->StartCol, common::Frm_BBView->StartRow,
                          common::Frm_BBView->EndCol, common::Frm_BBView->EndRow);
        common::Frm_BBView->exec();
        done = true;
    } catch (const std::exception &e) {
        // The preview says why it did not run: its callers have nothing more to undo.
        ui::dialogs().warn(db::failureText(e, QStringLiteral("打印预览失败！")));
    }
    // The form is freed on both paths, and clearing the global keeps later code from reaching a
    // deleted form.
    delete common::Frm_BBView;
    common::Frm_BBView = nullptr;
    return done;
}

// Returns false only when the checks ran and found faults, after showing them. An exception inside
// a check leaves the save going with checked set to false. citType is 0 when there is no trans_.
bool TWorkbookSave::runCheck(const common::D_TaxKindRec &rec, bool personInvest, bool &checked) {
    const int citType = trans_ ? trans_->Getqysdshjlx() : 0;
    if (Options.checkPath == TWorkbookSaveOptions::CheckPath::CellControl) {
        try {
            common::TCellControl control;
            control.Trans = trans_;
            if (!control.fCheckCell(2, citType, rec.Btk_ID, rec.DT_LEVYTYPE, cell_)) {
                control.PShowCheckResult();
                return false;
            }
        } catch (...) {
            // caught: a rule that cannot run does not stop the save, but the data then count as unchecked
            checked = false;
        }
        return true;
    }
    // Mode 2 is chosen only for Btk_ID "C" outside a person-invest save; every other return uses
    // mode 1.
    const int mode = (!personInvest && rec.Btk_ID == QLatin1String("C")) ? 2 : 1;
    QStringList lines;
    try {
        TCheckCell runner;
        if (!runner.fCheckCellData(trans_, mode, citType, rec.Btk_ID, rec.DT_LEVYTYPE, cell_, lines)) {
            common::TShowError::ShowCheckError(lines);
            return false;
        }
    } catch (...) {
        // caught: a rule that cannot run does not stop the save, but the data then count as unchecked.
        checked = false;
    }
    return true;
}

// The progress of a save, for the messages of a failure: the statement and the place of the row
// being written, and a folder that could not be made.
struct TWorkbookSave::SaveProgress {
    // statement, errSheet and errRow name the row statement being run. folderMessage is set when
    // the copy's folder cannot be made, and is shown after the rollback. copyFailure is set when
    // the rename after the commit fails.
    QString statement, folderMessage, copyFailure;
    int errSheet = 0, errRow = 0;
};

// Saves pending edits and recalculates before anything reads a cell, so the checks and the rows
// see current formula results. committed_ is reset first, so a failed save never looks committed.
bool TWorkbookSave::save(const common::D_TaxKindRec &rec, bool check, bool personInvest) {
    committed_ = false;
    cell_.SaveEdit();
    cell_.CalculateAll();

    // A save without checks reports uncheckedText; a check that throws also switches the report to
    // uncheckedText.
    bool checked = check;
    if (check && !runCheck(rec, personInvest, checked)) return false;

    QStringList deletes, keys;
    bool configured = false;
    if (!readDeleteStatements(deletes, keys, configured)) return false;
    // A file without delete configuration stops here, before any transaction is opened.
    if (!configured) {
        ui::dialogs().warn(QStringLiteral("数据库没有") + FileName + QStringLiteral("的配置信息"), ui::titleSystemInfo());
        return false;
    }
    QString copyFailure;
    if (!writeReturn(rec, personInvest, deletes, keys, copyFailure)) return false;

    // Once committed, Mode 1 makes the next save through this object delete and rewrite under the
    // same Dtid.
    Mode = 1;
    committed_ = true;
    // onCommitted runs even when the copy's rename failed. The save then returns false although
    // the rows stand, and committed_ tells the two apart.
    if (onCommitted) onCommitted();
    if (!copyFailure.isEmpty()) {
        ui::dialogs().warn(copyFailure, ui::titleSystemInfo());
        return false;
    }
    ui::dialogs().warn(checked ? Options.checkedText : Options.uncheckedText, ui::titleSystemInfo());
    return true;
}

// Only db::Error is caught here; any other exception propagates to save's caller.
bool TWorkbookSave::readDeleteStatements(QStringList &deletes, QStringList &keys, bool &configured) {
    try {
        configured = common::TCommonClass::fGetDELSQL(deletes, keys, InitCellFile);
    } catch (const db::Error &e) {
        // caught: a configuration that cannot be read saves nothing and says so, before any row.
        reportFailure(e, SaveProgress{});
        return false;
    }
    return true;
}

// The place names errSheet and errRow, both 0 for a failure outside the row loop. A write cause
// other than None or DatabaseFailure shows the SaveFailure text, if any, and then the place with
// that cause. Otherwise the statement is shown, and the cause is added to the place only for a
// db::Error the database reported, not one it refused.
void TWorkbookSave::reportFailure(const std::exception &e, const SaveProgress &progress) {
    const QString place = QStringLiteral("【报表:") + QString::number(progress.errSheet) + QStringLiteral(";行:") +
                          QString::number(progress.errRow) + QStringLiteral("数据保存错误】");
    // A database or a disk that could not be written (a full disk, a read-only medium, a locked
    // database) is named after the message, without the statement or the database's own text.
    const auto *failure = dynamic_cast<const SaveFailure *>(&e);
    const qx::WriteCause cause = db::causeOf(e);
    if (cause != qx::WriteCause::None && cause != qx::WriteCause::DatabaseFailure) {
        if (failure) ui::dialogs().showMessage(failure->shown);
        ui::dialogs().warn(qx::withCause(place, cause), ui::titleSystemInfo());
        return;
    }
    // The template's own statement of the row that failed, or the save's own reason; never the
    // database's text. A failure the database reported (a table gone, a constraint) is said with
    // its code and the library's words for it after the place; the save's own refusal of a
    // statement is told by the statement itself.
    const QString shown = progress.statement.isEmpty() && failure ? failure->shown : progress.statement;
    if (!shown.isEmpty()) ui::dialogs().showMessage(shown);
    const auto *dbError = dynamic_cast<const db::Error *>(&e);
    const bool reported = dbError && !dbError->refused();
    ui::dialogs().warn(reported ? qx::withCause(place, cause) : place, ui::titleSystemInfo());
}

bool TWorkbookSave::writeReturn(const common::D_TaxKindRec &rec, bool personInvest, const QStringList &deletes,
                                const QStringList &keys, QString &copyFailure) {
    // prepareDeclaration may draw a new Dtid, Batchid and Sendsign; these copies let a rollback
    // leave the object matching the database again.
    const int beforeMode = Mode;
    const QString beforeDtid = Dtid, beforeBatch = Batchid, beforeSend = Sendsign;
    const bool cwbb = !personInvest && rec.Btk_ID == QLatin1String("C");
    const QString qybh = trans_ ? trans_->GetQYBH() : QString();
    SaveProgress progress;
    // A cause recorded by an earlier write does not carry into this save's messages.
    qx::setLastWriteCause(qx::WriteCause::None);
    db::Connection &con = common::DM_DB->AC_CON();
    std::optional<db::Transaction> tx;
    std::optional<db::PendingSave> copy;
    try {
        const QStringList tables = configuredTables(con);
        const QString password = workbookPassword();
        // The copy's folder is noted before the transaction, so that the next opening clears what a
        // kill leaves staged there even when the transaction never commits.
        if (const auto folder = savedReturnFolder(qybh, FillDate,
                                                  Mode == 1 ? Batchid : common::TCommonClass::fGetBatch_ID(qybh)))
            db::noteStagingFolder(con, *folder);

        tx.emplace(con);
        prepareDeclaration(con, deletes, keys, cwbb, qybh);
        // Worked out again now because prepareDeclaration may just have set Batchid. A bad name
        // throws inside the transaction, so the deletes already run are rolled back.
        const auto folder = savedReturnFolder(qybh, FillDate, Batchid);
        const auto target = savedReturnPath(qybh, FillDate, Batchid, rec.UPLOADFILE);
        if (!folder || !target) throw SaveFailure(QStringLiteral("数据文件名称不正确：") + rec.UPLOADFILE);

        insertHeaderRow(con, rec, personInvest, cwbb, qybh);
        insertSheetRows(con, rec, personInvest, tables, progress);
        // Clearing the place keeps a failure while committing from being blamed on the last row
        // written.
        progress.statement.clear();
        progress.errSheet = progress.errRow = 0;
        commitWithCopy(con, rec, *folder, *target, password, *tx, copy, progress);
    } catch (const std::exception &e) {
        // caught: the save is undone here and said with its cause below (reportFailure)
        if (tx) tx->rollback();
        if (copy) copy->abandon();
        if (!progress.folderMessage.isEmpty()) ui::dialogs().warn(progress.folderMessage, ui::titleSystemInfo());
        Mode = beforeMode;
        Dtid = beforeDtid;
        Batchid = beforeBatch;
        Sendsign = beforeSend;
        reportFailure(e, progress);
        return false;
    }
    copyFailure = progress.copyFailure;
    return true;
}

// The result serves as the list of tables parseRowStatement allows; each name is passed through
// checkedTable first.
QStringList TWorkbookSave::configuredTables(db::Connection &con) const {
    // The tables the template's rows may write: those of its configuration.
    QStringList tables;
    db::Query q(con, QStringLiteral("select TABLENAME from Z_TBTOSHEET where CLLFILE=:CLLFILE"));
    q.bind(QStringLiteral("CLLFILE"), InitCellFile).open();
    for (; !q.eof(); q.next()) tables << db::checkedTable(con, q.text(0));
    return tables;
}

void TWorkbookSave::prepareDeclaration(db::Connection &con, const QStringList &deletes, const QStringList &keys,
                                       bool cwbb, const QString &qybh) {
    // A repeat save (Mode 1) needs its Dtid. deletes[i] is run with keys[i] bound to it, so keys
    // must be at least as long as deletes, and then the header row is deleted from the table that
    // matches cwbb.
    if (Mode == 1) {
        if (Dtid.isEmpty()) throw SaveFailure(QStringLiteral("申报编号为空"));
        for (int i = 0; i < deletes.size(); ++i) {
            db::Query q(con, deletes[i]);
            q.bind(keys[i], Dtid).exec();
        }
        db::Query q(con, cwbb ? QStringLiteral("Delete from D_TAXKINDCWBB where DT_ID=:DT_ID")
                              : QStringLiteral("Delete from D_TAXKIND where DT_ID=:DT_ID"));
        q.bind(QStringLiteral("DT_ID"), Dtid).exec();
    } else {
        // A new save draws its ids inside the transaction, so a failure here is rolled back and
        // the old values are restored by writeReturn.
        Dtid = common::TCommonClass::fGetDT_ID();
        if (Dtid.isEmpty()) throw SaveFailure(QStringLiteral("申报编号取号失败"));
        Batchid = common::TCommonClass::fGetBatch_ID(qybh);
        Sendsign = QStringLiteral("0");
    }
}

void TWorkbookSave::insertHeaderRow(db::Connection &con, const common::D_TaxKindRec &rec, bool personInvest,
                                    bool cwbb, const QString &qybh) {
    QString sql;
    if (personInvest)
        sql = QStringLiteral(
            "insert into D_TAXKIND(DT_ID,BTK_ID,RTP_ID,DH_TOTAL,DH_DATE,DH_BEGINDATE,DH_ENDDATE,BTOF_ID,DT_LEVYTYPE,"
            "OPT_DATE,UPLOADFILE,ZBTAX_DATE,DT_BANCHID,DH_SENDSIGN,DH_SBFS,RTN_ID) values (:DT_ID,:BTK_ID,:RTP_ID,"
            ":DH_TOTAL,:DH_DATE,:DH_BEGINDATE,:DH_ENDDATE,:BTOF_ID,:DT_LEVYTYPE,:OPT_DATE,:UPLOADFILE,:ZBTAX_DATE,"
            ":DT_BANCHID,:DH_SENDSIGN,:DH_SBFS,:RTN_ID)");
    else if (cwbb)
        sql = QStringLiteral(
            "insert into D_TAXKINDCWBB(DT_ID,RTP_ID,DH_TOTAL,DH_DATE,DH_BEGINDATE,DH_ENDDATE,BTOF_ID,DT_LEVYTYPE,"
            "OPT_DATE,UPLOADFILE,ZBTAX_DATE,DT_BANCHID,DH_SENDSIGN,DH_SBFS,DH_NBYB) values (:DT_ID,:RTP_ID,:DH_TOTAL,"
            ":DH_DATE,:DH_BEGINDATE,:DH_ENDDATE,:BTOF_ID,:DT_LEVYTYPE,:OPT_DATE,:UPLOADFILE,:ZBTAX_DATE,:DT_BANCHID,"
            ":DH_SENDSIGN,:DH_SBFS,:DH_NBYB)");
    else
        sql = QStringLiteral(
            "insert into D_TAXKIND(DT_ID,BTK_ID,RTP_ID,DH_TOTAL,DH_DATE,DH_BEGINDATE,DH_ENDDATE,BTOF_ID,DT_LEVYTYPE,"
            "OPT_DATE,UPLOADFILE,ZBTAX_DATE,DT_BANCHID,DH_SENDSIGN,DH_SBFS) values (:DT_ID,:BTK_ID,:RTP_ID,:DH_TOTAL,"
            ":DH_DATE,:DH_BEGINDATE,:DH_ENDDATE,:BTOF_ID,:DT_LEVYTYPE,:OPT_DATE,:UPLOADFILE,:ZBTAX_DATE,:DT_BANCHID,"
            ":DH_SENDSIGN,:DH_SBFS)");
    // The parameters shared by all three shapes are bound here; each shape's own extra is bound
    // below.
    db::Query q(con, sql);
    q.bind(QStringLiteral("DT_ID"), Dtid)
        .bind(QStringLiteral("RTP_ID"), qybh)
        .bind(QStringLiteral("DH_TOTAL"), rec.DH_TOTAL)
        .bind(QStringLiteral("DH_DATE"), headerDate(rec))
        .bind(QStringLiteral("DH_BEGINDATE"), rec.DH_BEGINDATE)
        .bind(QStringLiteral("DH_ENDDATE"), rec.DH_ENDDATE)
        .bind(QStringLiteral("BTOF_ID"), trans_ ? trans_->GetUserID() : QString())
        .bind(QStringLiteral("DT_LEVYTYPE"), rec.DT_LEVYTYPE)
        .bind(QStringLiteral("OPT_DATE"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")))
        .bind(QStringLiteral("UPLOADFILE"), rec.UPLOADFILE)
        .bind(QStringLiteral("ZBTAX_DATE"), FillDate)
        .bind(QStringLiteral("DT_BANCHID"), Batchid)
        .bind(QStringLiteral("DH_SENDSIGN"), Sendsign)
        .bind(QStringLiteral("DH_SBFS"), SBFS);
    if (!cwbb) q.bind(QStringLiteral("BTK_ID"), TaxKind);
    if (personInvest) q.bind(QStringLiteral("RTN_ID"), rec.RTN_ID);
    if (cwbb) {
        // Levy type 44 gives DH_NBYB "0" and 50 gives "1"; any other type stores null.
        if (rec.DT_LEVYTYPE == QLatin1String("44")) q.bind(QStringLiteral("DH_NBYB"), QStringLiteral("0"));
        else if (rec.DT_LEVYTYPE == QLatin1String("50")) q.bind(QStringLiteral("DH_NBYB"), QStringLiteral("1"));
        else q.bindNull(QStringLiteral("DH_NBYB"));
    }
    q.exec();
}

void TWorkbookSave::insertSheetRows(db::Connection &con, const common::D_TaxKindRec &rec, bool personInvest,
                                    const QStringList &tables, SaveProgress &progress) {
    // These two flags choose the fixed parameter sets used below when Options.ownParameters is not
    // set.
    const bool statementC44 = !personInvest && rec.Btk_ID == QLatin1String("C") && rec.DT_LEVYTYPE == QLatin1String("44");
    const bool house = !personInvest && rec.Btk_ID == QLatin1String("12") && rec.DT_LEVYTYPE == QLatin1String("48");
    // The mark row is looked up on sheet 0 only, and only for the house return; it is 0 when the
    // return is not the house return or the marker is not found.
    const int houseMark = house ? common::TCellControl::fiGetBottomMark(cell_, 0, QStringLiteral("cell_0_2")) : 0;
    const auto ownValue = [&](RowParameter::Value v) -> QVariant {
        switch (v) {
        case RowParameter::Value::DeclarationId: return Dtid;
        case RowParameter::Value::FillDate: return FillDate;
        case RowParameter::Value::RecordTaxpayer: return rec.RTP_ID;
        }
        return {};
    };
    // The tables and columns the rows name, checked once each for the whole save.
    CheckedNames names(con);
    std::vector<int> sheets;
    // A listed sheet outside the workbook is skipped rather than failing the save.
    if (Options.sheets) sheets = *Options.sheets;
    else
        for (int s = 0; s < cell_.GetTotalSheets(); ++s) sheets.push_back(s);
    for (size_t position = 0; position < sheets.size(); ++position) {
        const int s = sheets[position];
        if (s < 0 || s >= cell_.GetTotalSheets()) continue;
        // The statement sits in the last column. Rows 1 up to GetRows(s)-1 are read, and a row
        // whose statement text is blank writes nothing.
        const int stmtCol = cell_.GetCols(s) - 1;
        for (int r = 1; r <= cell_.GetRows(s) - 1; ++r) {
            const QString text = cell_.GetCellString(stmtCol, r, s);
            if (text.trimmed().isEmpty()) continue;
            progress.statement = text;
            // errorNamesListPosition reports the sheet's place in the list instead of its index in
            // the workbook.
            progress.errSheet = Options.errorNamesListPosition ? int(position) : s;
            progress.errRow = r;
            const RowStatement st = parseRowStatement(names, text, tables);
            db::Query q(con, st.sql());
            QStringList own;
            // Each name bound here is noted, so the cell loop below does not bind it again. These
            // names are bound whether or not the statement uses them.
            const auto bind = [&](const QString &name, const QVariant &value) {
                q.bind(name, value);
                own << name;
            };
            if (Options.ownParameters) {
                for (const RowParameter &p : *Options.ownParameters) bind(p.name, ownValue(p.value));
            } else if (statementC44 && s == 3) {
                bind(QStringLiteral("DT_ID"), Dtid);
                // DRZF_ID counts from the sheet's sixth row: row 6 gives 1 and row 7 gives 2.
                bind(QStringLiteral("DRZF_ID"), r - 5);
                bind(QStringLiteral("ZBTAX_DATE"), FillDate);
            } else if (house && houseMark > 0 && r < houseMark) {
                bind(QStringLiteral("DT_ID"), Dtid);
                bind(QStringLiteral("ZBTAX_DATE"), FillDate);
                bind(QStringLiteral("RTP_ID"), rec.RTP_ID);
            } else if (house) {
                bind(QStringLiteral("DT_ID"), Dtid);
                bind(QStringLiteral("RTP_ID"), rec.RTP_ID);
            } else {
                bind(QStringLiteral("DT_ID"), Dtid);
                bind(QStringLiteral("ZBTAX_DATE"), FillDate);
            }
            // Each placeholder not bound above names a column by its letters: :C on row r binds
            // cell (3, r, s). A name that is not one to three letters throws db::Error.
            for (const QString &p : st.parameters) {
                if (own.contains(p)) continue;
                const int col = columnOfLetters(p);
                if (col == 0) throw db::Error(QStringLiteral("unknown placeholder :%1").arg(p));
                q.bind(p, cellParameter(cell_, col, r, s));
            }
            q.exec();
        }
    }
}

// Checks the folder, clears leftovers of earlier saves, encodes the workbook, stages the copy and
// records it, and only then commits; the rename to the final name comes after the commit.
void TWorkbookSave::commitWithCopy(db::Connection &con, const common::D_TaxKindRec &rec, const QString &folder,
                                   const QString &target, const QString &password, db::Transaction &tx,
                                   std::optional<db::PendingSave> &copy, SaveProgress &progress) {
    // The copy: staged beside its place and recorded with the rows, so that the commit makes
    // both the save; the staged copy then takes its place (or, after a kill, the next opening
    // of the data puts it there). A failure before the commit leaves the earlier save whole.
    // A folder that cannot be made is told after the rollback (no dialog waits while the
    // transaction holds the database); writing the copy then fails.
    if (!qx::makePath(folder)) progress.folderMessage = QStringLiteral("数据文件transfile") + Dtid + QStringLiteral(".dat");
    const QString failed = QStringLiteral("数据文件") + rec.UPLOADFILE + QStringLiteral("保存失败");
    // An earlier copy put back that cannot be made to stay is no ground to save over.
    if (!removeSaveLeftovers(folder)) throw SaveFailure(failed);
    db::removeStrayStaged(con, folder);
    // The label flag is set to 1 only while the copy is encoded and back to 0 afterwards, so the
    // workbook on screen keeps its labels as they were.
    for (int s = 0; s < cell_.GetTotalSheets(); ++s) cell_.ShowSheetLabel(1, s);
    cell_.SetFilePassword(password);
    const QByteArray bytes = cell_.workbook().encode(password);
    for (int s = 0; s < cell_.GetTotalSheets(); ++s) cell_.ShowSheetLabel(0, s);
    copy.emplace(con, QStringLiteral("workbook"));
    // A folder standing where the file should go is recorded as the cause, so reportFailure can
    // name it.
    qx::setLastWriteCause(QFileInfo(target).isDir() ? qx::WriteCause::FolderInWay : qx::WriteCause::None);
    // An empty encoding, a folder at the target or a failed stage each throw before the commit, so
    // the rows are rolled back as well.
    if (bytes.isEmpty() || QFileInfo(target).isDir() || !copy->stage(target, bytes)) throw SaveFailure(failed);
    // The copy is recorded before the commit, so the rows and the staged copy become final
    // together.
    copy->record();
    tx.commit();
    db::saveStep(db::kStepCommitted);
    // The rows are committed: a rename that fails now fails the save, and the copy takes its place
    // when the data are opened again.
    if (!copy->finish())
        progress.copyFailure =
            qx::withCause(failed + QStringLiteral("，下次打开数据时将自动完成"), qx::lastWriteCause());
}

}  // namespace qx::business
