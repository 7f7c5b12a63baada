/*
 * Exports a project's unsold houses to an xlsx buyer workbook, and imports buyer details from such
 * a workbook back to the exchange and the local database. A JSON layout gives the workbook's
 * sheets, rows and columns, and load checks it against kColumns before either direction uses it.
 * The export writes a hidden, protected code sheet of dictionary names and codes, then the house
 * sheet, whose code columns are formulas that look up the name chosen beside them. The workbook is
 * written to a temporary file and only then placed at the target. The import checks each row,
 * confirms the house can be kept from this invoicing point, sends it as an A104 report, and stores
 * it locally only after the report is accepted.
 */
#include "qx/realty/RealExcel.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/TempDir.h"
#include "qx/common/DataModules.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/realty/RealBuyer.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"
#include "qx/ReadBounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <xlsxwriter.h>

#include <cerrno>
#include <memory>

namespace qx::realty {
namespace {

QString excelText(const char *text) { return QString::fromUtf8(text); }

// What every column must be for the client to write and read the workbook.
struct Expected {
    // One-based worksheet column, compared with BuyerWorkbookColumn::column.
    int column;
    // The field the layout must give that column; load refuses a layout whose column has any other
    // field.
    const char *field;
};
// Checked in BuyerWorkbookLayout::load, and BuyerRow::read relies on the same buyer_col positions
// when reading a workbook back.
const Expected kColumns[] = {
    {buyer_col::Serial, "serial"},
    {buyer_col::ProjectId, "RRIR_ID"},
    {buyer_col::HouseId, "RRIRH_HOUSEID"},
    {buyer_col::DoorId, "RRIRH_DOORID"},
    {buyer_col::ContractNo, "RRIRH_CONTRACTNO"},
    {buyer_col::BuyerName, "RRIRH_BUYERNAME"},
    {buyer_col::BuyerTypeName, "RRIRH_BUYERTYPE"},
    {buyer_col::BuyerType, "buyerTypeCode"},
    {buyer_col::CertTypeName, "RRIRH_BUYERCERTTYPE"},
    {buyer_col::CertType, "certTypeCode"},
    {buyer_col::CertNo, "RRIRH_BUYERCERTNO"},
    {buyer_col::TotalPrice, "RRIRH_TOTALPRICE"},
    {buyer_col::OldInvoiceFlagName, "RRIRH_OLDINVOICEFLAG"},
    {buyer_col::OldInvoiceFlag, "oldInvoiceFlagCode"},
};

// "A".."Z", "AA".. for a column from 1.
QString columnLetters(int column) {
    QString out;
    // Bijective base 26: for 28, (28-1)%26=1 gives "B", then c=(27)/26=1 gives "A" prepended, so
    // "AB"; zero or less gives an empty string.
    for (int c = column; c > 0; c = (c - 1) / 26) out.prepend(QChar('A' + (c - 1) % 26));
    return out;
}

// A sheet name as a formula names it.
QString quotedSheet(const QString &name) { return QLatin1Char('\'') + QString(name).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

// The pieces of a libxlsxwriter workbook that must outlive the calls that use them (texts are
// copied by the library, but the formulas of data validation are read at closing).
class XlsxWriter {
public:
    // The library's temporary files go to this process's folder; tmp_ is a member so the pointer
    // handed in options stays valid after the constructor.
    explicit XlsxWriter(const QString &path) {
        tmp_ = processTempDir().toLocal8Bit();
        lxw_workbook_options options{};
        options.tmpdir = tmp_.data();
        // book_ stays null when the library cannot create the workbook, which write checks through
        // book().
        book_ = workbook_new_opt(path.toLocal8Bit().constData(), &options);
    }
    ~XlsxWriter() {
        // Only reached with a live workbook when close() was never called; close() nulls book_ so
        // the workbook is not closed twice.
        if (book_) workbook_close(book_);
    }
    lxw_workbook *book() const { return book_; }
    // Closes (writes) the workbook; the library's error text when it fails.
    QString close() {
        // Closing is what writes the file, so most write errors surface here rather than at the
        // worksheet calls.
        const lxw_error e = workbook_close(book_);
        book_ = nullptr;
        return e == LXW_NO_ERROR ? QString() : QString::fromUtf8(lxw_strerror(e));
    }
    // A text kept until the workbook is closed.
    char *keep(const QString &text) {
        // The QByteArray's heap data keeps its address when the vector reallocates, so earlier
        // pointers returned by keep stay valid.
        kept_.push_back(text.toUtf8());
        return kept_.back().data();
    }

private:
    QByteArray tmp_;
    lxw_workbook *book_ = nullptr;
    std::vector<QByteArray> kept_;
};

QByteArray u8(const QString &text) { return text.toUtf8(); }

}  // namespace

// ---------------------------------------------------------------- layout

QString BuyerWorkbookLayout::defaultPath() {
    // Layout file in the program's xlsmod folder; both export and import read this same file.
    return programPath(QStringLiteral("xlsmod/") + excelText("导入模板_外部数据导入购房人信息.json"));
}

const BuyerWorkbookColumn *BuyerWorkbookLayout::column(int c) const {
    // Linear search; the first entry with that column number wins, and nullptr means the layout
    // has no such column.
    for (const BuyerWorkbookColumn &col : columns)
        if (col.column == c) return &col;
    return nullptr;
}

// out is assigned only when every check passes, so a failed load leaves the caller's layout
// untouched; why is optional.
bool BuyerWorkbookLayout::load(const QString &path, BuyerWorkbookLayout &out, QString *why) {
    auto fail = [why](const QString &text) {
        if (why) *why = text;
        return false;
    };
    // A layout that cannot be read leaves its cause for the export's message.
    QByteArray bytes;
    if (!readFile(path, bounds::Layout, bytes)) return fail(QStringLiteral("the layout %1 cannot be read").arg(path));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (!doc.isObject()) return fail(QStringLiteral("the layout is not a JSON object: %1").arg(error.errorString()));
    const QJsonObject o = doc.object();
    // Built in a local copy so a half-read layout never reaches out.
    BuyerWorkbookLayout l;
    l.sheet = o.value(QStringLiteral("sheet")).toString();
    l.title = o.value(QStringLiteral("title")).toString();
    l.note = o.value(QStringLiteral("note")).toString();
    l.lookupSheet = o.value(QStringLiteral("lookupSheet")).toString();
    // Defaults when a key is missing: heading on row 2, data from row 3, at most 5000 houses,
    // width 10 per column.
    l.headingRow = o.value(QStringLiteral("headingRow")).toInt(2);
    l.firstRow = o.value(QStringLiteral("firstRow")).toInt(3);
    l.maxHouses = o.value(QStringLiteral("maxHouses")).toInt(5000);
    for (const QJsonValue &v : o.value(QStringLiteral("columns")).toArray()) {
        const QJsonObject c = v.toObject();
        BuyerWorkbookColumn col;
        // A missing column number reads as 0, and a missing codeOf as 0, meaning the column is not
        // a code column.
        col.column = c.value(QStringLiteral("column")).toInt();
        col.field = c.value(QStringLiteral("field")).toString();
        col.heading = c.value(QStringLiteral("heading")).toString();
        col.dict = c.value(QStringLiteral("dict")).toString();
        col.width = c.value(QStringLiteral("width")).toDouble(10);
        col.codeOf = c.value(QStringLiteral("codeOf")).toInt();
        col.editable = c.value(QStringLiteral("editable")).toBool();
        col.text = c.value(QStringLiteral("text")).toBool();
        col.number = c.value(QStringLiteral("number")).toBool();
        l.columns.push_back(col);
    }
    // The code sheet must differ from the house sheet because both are added to the same workbook
    // by name.
    if (l.sheet.isEmpty() || l.lookupSheet.isEmpty() || l.sheet == l.lookupSheet)
        return fail(QStringLiteral("the layout names no sheet or no separate code sheet"));
    // Rows are one-based; data must start below the heading row, e.g. heading 2 and first row 3.
    if (l.headingRow < 1 || l.firstRow <= l.headingRow || l.maxHouses < 1)
        return fail(QStringLiteral("the layout's rows are not usable"));
    if (int(l.columns.size()) != buyer_col::Count) return fail(QStringLiteral("the layout has not 14 columns"));
    // Each expected column must exist and carry exactly its field, so a layout that moves or
    // renames a column is refused.
    for (const Expected &e : kColumns) {
        const BuyerWorkbookColumn *c = l.column(e.column);
        if (!c || c->field != QLatin1String(e.field))
            return fail(QStringLiteral("column %1 of the layout is not %2").arg(e.column).arg(QLatin1String(e.field)));
    }
    for (const BuyerWorkbookColumn &c : l.columns) {
        // A code column's formula looks up the name column's range in the code sheet; only
        // dictionary columns get such a range, so anything else is refused here.
        if (c.codeOf && (!l.column(c.codeOf) || l.column(c.codeOf)->dict.isEmpty()))
            return fail(QStringLiteral("column %1 looks up a column without a dictionary").arg(c.column));
    }
    out = std::move(l);
    return true;
}

BuyerWorkbookPasswords BuyerWorkbookPasswords::fromSettings() {
    // Template password protects the code sheet and sheet password the house sheet; an empty value
    // means protection without a password.
    return {Settings::value(QStringLiteral("Excel"), QStringLiteral("TemplatePassword")),
            Settings::value(QStringLiteral("Excel"), QStringLiteral("SheetPassword"))};
}

// ---------------------------------------------------------------- export

std::vector<HouseRow> RealExcelExport::unsoldHouses(const QString &projectId, int limit) {
    // Only houses with sale status '0' of the given project, in rowid order and capped at limit,
    // which run passes as layout.maxHouses.
    db::Query q(common::DM_DB->AC_Sys_Invoice(),
                QStringLiteral("select * from R_REALREG_HOUSES where RRIR_ID=:ID and RRIRH_SALESTATUS='0' "
                               "order by rowid limit :LIMIT"));
    q.bind(QStringLiteral("ID"), projectId.trimmed()).bind(QStringLiteral("LIMIT"), limit);
    std::vector<HouseRow> out;
    for (q.open(); !q.eof(); q.next()) {
        HouseRow h;
        // Column names are upper-cased so write can look fields up case-insensitively by
        // upper-casing the layout's field.
        for (int i = 0; i < q.columnCount(); ++i) h[q.columnName(i).toUpper()] = q.text(i);
        out.push_back(std::move(h));
    }
    return out;
}

bool RealExcelExport::write(const BuyerWorkbookLayout &layout, const std::vector<HouseRow> &houses,
                            const QString &target, QString *why) {
    // Read once per export; both protect calls below use these values.
    const BuyerWorkbookPasswords passwords = BuyerWorkbookPasswords::fromSettings();
    // Written in this process's temporary folder first and put in place through the one file
    // writer, so a failed write leaves no half workbook under its name and names its cause.
    const QString partial = QDir(processTempDir()).filePath(QStringLiteral("buyers.xlsx.part"));
    (void)QFile::remove(partial);  // dropped: the workbook writer makes the file anew, or fails with its cause
    // The temporary file is created at closing, so a missing or failed file shows up through
    // close() or book().
    XlsxWriter w(partial);
    if (!w.book()) {
        if (why) *why = QStringLiteral("the workbook cannot be created");
        return false;
    }
    lxw_workbook *book = w.book();
    // Sheet names are passed as temporaries; the comment on XlsxWriter states the library copies
    // texts.
    lxw_worksheet *sheet = workbook_add_worksheet(book, u8(layout.sheet).constData());
    lxw_worksheet *codes = workbook_add_worksheet(book, u8(layout.lookupSheet).constData());
    if (!sheet || !codes) {
        if (why) *why = QStringLiteral("the sheets cannot be added");
        return false;
    }

    // Formats: title, grey heading, grey locked cells for columns the operator must not change,
    // and unlocked text, number or plain cells for editable columns.
    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    format_set_font_size(title, 14);
    format_set_align(title, LXW_ALIGN_CENTER);
    format_set_align(title, LXW_ALIGN_VERTICAL_CENTER);
    lxw_format *heading = workbook_add_format(book);
    format_set_bold(heading);
    format_set_border(heading, LXW_BORDER_THIN);
    format_set_text_wrap(heading);
    format_set_align(heading, LXW_ALIGN_CENTER);
    format_set_align(heading, LXW_ALIGN_VERTICAL_CENTER);
    format_set_bg_color(heading, 0xD9D9D9);
    lxw_format *locked = workbook_add_format(book);
    format_set_border(locked, LXW_BORDER_THIN);
    format_set_bg_color(locked, 0xF2F2F2);
    lxw_format *open = workbook_add_format(book);
    format_set_border(open, LXW_BORDER_THIN);
    format_set_unlocked(open);
    lxw_format *openText = workbook_add_format(book);
    format_set_border(openText, LXW_BORDER_THIN);
    format_set_unlocked(openText);
    format_set_num_format(openText, "@");
    lxw_format *openNumber = workbook_add_format(book);
    format_set_border(openNumber, LXW_BORDER_THIN);
    format_set_unlocked(openNumber);
    format_set_num_format(openNumber, "0.00");
    lxw_format *note = workbook_add_format(book);
    format_set_font_color(note, 0x808080);

    // The code sheet: per dictionary column its names and, beside them, their codes.
    std::map<int, QString> lookupRange;        // name column -> "'代码表'!$A$1:$B$n"
    std::map<int, QString> listRange;          // name column -> "'代码表'!$A$1:$A$n"
    std::map<int, std::map<QString, QString>> nameOfCode;  // name column -> code -> name
    // Index of the next name/code column pair on the code sheet: the first dictionary column uses
    // A and B, the second C and D, and so on.
    int pair = 0;
    for (const BuyerWorkbookColumn &c : layout.columns) {
        if (c.dict.isEmpty()) continue;
        // Ids and names are paired by position; only the shorter list's length is written.
        const QStringList ids = common::TInvoiceCommonClass::GetAllDictIdByType(c.dict);
        const QStringList names = common::TInvoiceCommonClass::GetAllDictNameByType(c.dict);
        const int nameCol = pair * 2, codeCol = pair * 2 + 1;
        ++pair;
        worksheet_write_string(codes, 0, lxw_col_t(nameCol), u8(c.heading).constData(), heading);
        worksheet_write_string(codes, 0, lxw_col_t(codeCol), u8(excelText("代码")).constData(), heading);
        const int n = int(std::min(ids.size(), names.size()));
        for (int i = 0; i < n; ++i) {
            worksheet_write_string(codes, lxw_row_t(i + 1), lxw_col_t(nameCol), u8(names[i]).constData(), nullptr);
            worksheet_write_string(codes, lxw_row_t(i + 1), lxw_col_t(codeCol), u8(ids[i]).constData(), nullptr);
            // A repeated code keeps the last name written for it.
            nameOfCode[c.column][ids[i]] = names[i];
        }
        // Data starts on the second row; with 5 entries last is 6, and with none it is 2 so the
        // range still names one cell.
        const QString last = QString::number(std::max(n, 1) + 1);
        // For the second pair with 5 entries this gives "='<sheet>'!$C$2:$C$6", the drop list's
        // source; the leading '=' marks it as a formula for the validation.
        listRange[c.column] = QStringLiteral("=%1!$%2$2:$%2$%3").arg(quotedSheet(layout.lookupSheet), columnLetters(nameCol + 1), last);
        // Same rows over both columns, without '=', because it is embedded in the VLOOKUP formula
        // below.
        lookupRange[c.column] = QStringLiteral("%1!$%2$2:$%3$%4")
                                    .arg(quotedSheet(layout.lookupSheet), columnLetters(nameCol + 1),
                                         columnLetters(codeCol + 1), last);
        worksheet_set_column(codes, lxw_col_t(nameCol), lxw_col_t(codeCol), 16, nullptr);
    }
    // Protected before hiding; the password text is kept because the library may read it only at
    // closing.
    worksheet_protect(codes, passwords.templatePassword.isEmpty() ? nullptr : w.keep(passwords.templatePassword), nullptr);
    worksheet_hide(codes);

    // The house sheet: title, note, headings, one row per house.
    const lxw_row_t headingRow = lxw_row_t(layout.headingRow - 1);
    // The title is merged across the first row over all buyer_col::Count columns.
    worksheet_merge_range(sheet, 0, 0, 0, lxw_col_t(buyer_col::Count - 1), u8(layout.title).constData(), title);
    worksheet_set_row(sheet, 0, 28, nullptr);
    // A free row for the note exists only when the heading is below row 2; otherwise the note goes
    // to a cell comment on the first heading.
    if (layout.headingRow > 2 && !layout.note.isEmpty())
        worksheet_write_string(sheet, 1, 0, u8(layout.note).constData(), note);
    worksheet_set_row(sheet, headingRow, 32, nullptr);
    for (const BuyerWorkbookColumn &c : layout.columns) {
        worksheet_set_column(sheet, lxw_col_t(c.column - 1), lxw_col_t(c.column - 1), c.width, nullptr);
        worksheet_write_string(sheet, headingRow, lxw_col_t(c.column - 1), u8(c.heading).constData(), heading);
    }
    if (!layout.note.isEmpty() && layout.headingRow <= 2)
        worksheet_write_comment(sheet, headingRow, 0, w.keep(layout.note));

    // Houses beyond maxHouses are not written; unsoldHouses already caps at the same number in
    // run.
    const int count = int(std::min<size_t>(houses.size(), size_t(layout.maxHouses)));
    for (int i = 0; i < count; ++i) {
        const HouseRow &h = houses[size_t(i)];
        // firstRow 3 puts the first house at index 2, i.e. worksheet row 3.
        const lxw_row_t row = lxw_row_t(layout.firstRow - 1 + i);
        auto value = [&h](const QString &field) {
            // Field names are upper-cased to match the keys built in unsoldHouses; a missing field
            // reads as empty.
            const auto it = h.find(field.toUpper());
            return it == h.end() ? QString() : it->second;
        };
        for (const BuyerWorkbookColumn &c : layout.columns) {
            const lxw_col_t col = lxw_col_t(c.column - 1);
            // Editable number columns take "0.00" before text columns take "@"; every non-editable
            // column gets the locked grey format.
            lxw_format *f = c.editable ? (c.number ? openNumber : c.text ? openText : open) : locked;
            if (c.field == QLatin1String("serial")) {
                // The serial counts from 1 per written house, not the database's order number.
                worksheet_write_number(sheet, row, col, i + 1, f);
            } else if (c.codeOf) {
                // The code of the name chosen beside it, looked up in the code sheet; the cached
                // value is the code of the name written now.
                const QString nameCell = columnLetters(c.codeOf) + QString::number(row + 1);
                // Empty when the name cell is empty or not found; e.g.
                // =IF(G3="","",IFERROR(VLOOKUP(G3,range,2,FALSE),"")).
                const QString formula = QStringLiteral("=IF(%1=\"\",\"\",IFERROR(VLOOKUP(%1,%2,2,FALSE),\"\"))")
                                            .arg(nameCell, lookupRange[c.codeOf]);
                // load guarantees codeOf names an existing dictionary column, so named is not null
                // and lookupRange has its entry.
                const BuyerWorkbookColumn *named = layout.column(c.codeOf);
                // The named column's field holds the stored code in the house row, so it is
                // written as the formula's cached result until a spreadsheet recalculates.
                worksheet_write_formula_str(sheet, row, col, u8(formula).constData(), f,
                                            u8(value(named->field).trimmed()).constData());
            } else if (!c.dict.isEmpty()) {
                // Dictionary columns get a code from the database and show its name; an unknown or
                // empty code leaves the cell blank.
                const QString code = value(c.field).trimmed();
                const auto &names = nameOfCode[c.column];
                const auto it = names.find(code);
                const QString name = it == names.end() ? QString() : it->second;
                if (name.isEmpty()) worksheet_write_blank(sheet, row, col, f);
                else worksheet_write_string(sheet, row, col, u8(name).constData(), f);
            } else if (c.number) {
                const QString text = value(c.field).trimmed();
                bool ok = false;
                // Text that does not parse as a number leaves a blank cell rather than a text cell
                // in a number column.
                const double d = text.toDouble(&ok);
                if (ok) worksheet_write_number(sheet, row, col, d, f);
                else worksheet_write_blank(sheet, row, col, f);
            } else {
                const QString text = value(c.field);
                if (text.isEmpty()) worksheet_write_blank(sheet, row, col, f);
                else worksheet_write_string(sheet, row, col, u8(text).constData(), f);
            }
        }
    }
    // Drop lists of the dictionary names on the house rows.
    if (count > 0) {
        for (const BuyerWorkbookColumn &c : layout.columns) {
            if (c.dict.isEmpty()) continue;
            // Each dictionary column's drop list reads its names from the code sheet; its formula
            // and texts are kept because the library reads them at closing.
            lxw_data_validation v{};
            v.validate = LXW_VALIDATION_TYPE_LIST_FORMULA;
            v.value_formula = w.keep(listRange[c.column]);
            v.ignore_blank = LXW_VALIDATION_ON;
            v.show_error = LXW_VALIDATION_ON;
            v.error_title = w.keep(excelText("输入错误"));
            v.error_message = w.keep(excelText("请从下拉列表中选择"));
            // From firstRow-1 to firstRow-2+count: firstRow 3 and 10 houses give indices 2..11,
            // rows 3..12.
            worksheet_data_validation_range(sheet, lxw_row_t(layout.firstRow - 1), lxw_col_t(c.column - 1),
                                            lxw_row_t(layout.firstRow - 2 + count), lxw_col_t(c.column - 1), &v);
        }
    }
    // Freezes every row above the first house row, i.e. title, note and headings.
    worksheet_freeze_panes(sheet, lxw_row_t(layout.firstRow - 1), 0);
    lxw_protection protection{};
    protection.format_columns = 1;   // the operator may widen columns
    // Only cells with the unlocked formats stay editable on the protected house sheet.
    worksheet_protect(sheet, passwords.sheetPassword.isEmpty() ? nullptr : w.keep(passwords.sheetPassword), &protection);
    worksheet_activate(sheet);

    // Cleared so the errno read after a failed close belongs to closing, not to an earlier call.
    errno = 0;
    const QString error = w.close();
    if (!error.isEmpty()) {
        // The write cause is set before returning so run's message can name it.
        qx::setLastWriteCause(qx::causeOfErrno(errno));
        (void)QFile::remove(partial);  // dropped: it lies in the process's temporary folder
        if (why) *why = error;
        return false;
    }
    QByteArray bytes;
    // The finished file is read back and written through writeFileAtomic, so the target is only
    // replaced by a complete workbook.
    const bool placed = readFile(partial, bounds::StagedFile, bytes) && writeFileAtomic(target, bytes);
    (void)QFile::remove(partial);  // dropped: it lies in the process's temporary folder
    if (!placed) {
        if (why) *why = QStringLiteral("the workbook cannot be saved as %1").arg(target);
        return false;
    }
    return true;
}

// Returns whether the workbook was written; both outcomes end in a dialog.
bool RealExcelExport::run(const QString &projectId, const QString &target) {
    BuyerWorkbookLayout layout;
    QString why;
    // A houses' read or a workbook's write that failed leaves its cause behind.
    qx::setLastWriteCause(qx::WriteCause::None);
    bool ok = BuyerWorkbookLayout::load(BuyerWorkbookLayout::defaultPath(), layout, &why);
    if (ok) {
        try {
            // unsoldHouses runs before write, inside the try, so a database failure while reading
            // houses is also caught here.
            ok = write(layout, unsoldHouses(projectId, layout.maxHouses), target, &why);
        } catch (const db::Error &e) {
            // caught: the failure is said below with the cause kept here
            qx::setLastWriteCause(e.cause());
            ok = false;
        }
    }
    if (!ok) {
        // The message carries the last write cause, set by write, by the caught database error, or
        // left None.
        ui::dialogs().showMessage(qx::withCause(excelText("导出EXCEL异常!"), qx::lastWriteCause()));
        return false;
    }
    ui::dialogs().warn(excelText("导出EXCEL成功!"));
    return true;
}

// ---------------------------------------------------------------- import

BuyerRow BuyerRow::read(const XlsxSheet &sheet, int row) {
    // Cell text by buyer_col position; the code columns are read, not their names, so an import
    // depends on the formula cells having values.
    BuyerRow r;
    r.row = row;
    r.houseId = sheet.text(row, buyer_col::HouseId);
    r.contractNo = sheet.text(row, buyer_col::ContractNo);
    r.buyerName = sheet.text(row, buyer_col::BuyerName);
    r.buyerType = sheet.text(row, buyer_col::BuyerType);
    r.certType = sheet.text(row, buyer_col::CertType);
    r.certNo = sheet.text(row, buyer_col::CertNo);
    r.totalPrice = sheet.text(row, buyer_col::TotalPrice);
    r.oldInvoiceFlag = sheet.text(row, buyer_col::OldInvoiceFlag);
    return r;
}

RealExcelImport::RealExcelImport(common::TInvoiceTrans *trans, const QString &projectId)
    : trans_(trans), projectId_(projectId) {}

bool RealExcelImport::CheckByExpression(const QString &pattern, const QString &text) {
    // Delegates to the buyer form's pattern check, so import and form validate contracts the same
    // way.
    return Tfm_RealReg_HousesDetail::CheckByExpression(pattern, text);
}

BuyerCodes BuyerCodes::fromDictionaries() {
    BuyerCodes c;
    TRealHouseStore store(common::DM_DB->AC_Sys_Invoice());
    // A name with no dictionary id leaves the field as it was, so a missing entry yields its
    // default value.
    auto code = [&store](const char *dict, const char *name, QString &out) {
        const QString id = store.dictId(QString::fromLatin1(dict), excelText(name)).trimmed();
        if (!id.isEmpty()) out = id;
    };
    code("dict_buyertype", "个人", c.individual);
    code("dict_buyertype", "企业", c.enterprise);
    code("dict_buyercerttype", "身份证", c.identityCard);
    code("dict_buyercerttype", "组织机构代码证", c.enterpriseCerts[0]);
    code("dict_buyercerttype", "纳税人识别号", c.enterpriseCerts[1]);
    return c;
}

// Order matters: blank or malformed fields skip only this row, while a type and certificate
// mismatch or a bad identity number returns Stop and ends the whole import.
RealExcelImport::Check RealExcelImport::checkRow(const BuyerRow &r, const BuyerCodes &codes) {
    using V = Verdict;
    const QString contract = r.contractNo.trimmed(), type = r.buyerType.trimmed(), cert = r.certType.trimmed(),
                  number = r.certNo.trimmed(), price = r.totalPrice.trimmed();
    // Contract is optional but, when given, must be four digits, a dash and seven digits, e.g.
    // "1234-5678901".
    if (!contract.isEmpty() && !CheckByExpression(QStringLiteral("^(\\d{4})-(\\d{7})$"), contract))
        return {V::SkipRow, excelText("合同号格式必须为XXXX-XXXXXXX格式!")};
    if (r.buyerName.trimmed().isEmpty()) return {V::SkipRow, excelText("购房人名称不能为空!")};
    if (type.isEmpty()) return {V::SkipRow, excelText("购房人类型不能为空!")};
    // The type and certificate checks come before the empty-certificate check and stop the import
    // rather than skipping the row.
    const bool enterpriseCert = codes.enterpriseCerts.contains(cert);
    if (type == codes.individual && enterpriseCert)
        return {V::Stop, excelText("购房人类型为个人时不能选择组织机构代码证和纳税人识别号!")};
    if (type == codes.enterprise && !enterpriseCert)
        return {V::Stop, excelText("购房人类型为企业时只能选择组织机构代码证和纳税人识别号!")};
    if (cert.isEmpty()) return {V::SkipRow, excelText("购房人证照类型不能为空!")};
    if (number.isEmpty()) return {V::SkipRow, excelText("购房人证照号码不能为空!")};
    if (cert == codes.identityCard) {
        // Length is checked before the identity-number check, on the trimmed number.
        if (number.size() < 15 || number.size() > 18) return {V::Stop, excelText("购房人证照号码长度必须为15至18位!")};
        if (!common::TInvoiceCommonClass::checkIdentifyId(number)) return {V::Stop, excelText("身份证号码格式不对！")};
    }
    if (price.isEmpty()) return {V::SkipRow, excelText("总房款不能为空!")};
    bool ok = false;
    // Only parsability is checked; the untrimmed price text is what gets sent.
    price.toDouble(&ok);
    if (!ok) return {V::SkipRow, excelText("总房款不合法!")};
    if (r.oldInvoiceFlag.trimmed().isEmpty()) return {V::SkipRow, excelText("是否有老系统已开具发票不能为空!")};
    // A default Check, which run treats as passing because it is neither Stop nor SkipRow.
    return {};
}

QString RealExcelImport::rowMessage(const BuyerRow &row, const QString &text) {
    // Every per-row message starts with the row's house id.
    return excelText("房屋编号为") + row.houseId + excelText("的房屋信息保存失败:") + text;
}

// Only the first matching house by rowid is read; with none, both outputs keep whatever the caller
// passed.
void RealExcelImport::QryHouseinfo(const QString &houseId, QString &cidCode, QString &saleStatus) const {
    db::Query q(common::DM_DB->AC_Sys_Invoice(),
                QStringLiteral("select t.RRIRH_CIDCODE, t.RRIRH_SALESTATUS from R_REALREG_HOUSES t "
                               "where t.RRIRH_HOUSEID=:HOUSE order by rowid"));
    q.bind(QStringLiteral("HOUSE"), houseId).open();
    if (q.eof()) return;
    cidCode = q.text(QStringLiteral("RRIRH_CIDCODE"));
    saleStatus = q.text(QStringLiteral("RRIRH_SALESTATUS"));
}

// Three outcomes: NotSent when no A104 report is available, the exchange fails or anything throws;
// Refused when the exchange answers but does not accept; Accepted only when the first result
// reports success.
RealExcelImport::Sent RealExcelImport::SendReport(const common::Rec_UPDATE_HOUSES &rec) {
    try {
        std::unique_ptr<common::BaseReport> report = common::T_ReportFactory::GetReport(QStringLiteral("A104"), trans_);
        auto *request = dynamic_cast<common::TReport_A104 *>(report.get());
        // A factory result that is not an A104 report is treated as not sent.
        if (!request) return Sent::NotSent;
        request->RequestList().Add(rec);
        request->initData();
        QString code, message, error;
        if (!request->Send(code, message, error)) {
            ui::dialogs().showMessage(excelText("获取报文信息失败:") + error);
            return Sent::NotSent;
        }
        if (code != common::ExchangeSuccess) {
            ui::dialogs().showMessage(message);
            return Sent::Refused;
        }
        // Only the first result is inspected since the request carries one record.
        const common::THouseResult *first = request->Answer()->ResultList().Item<common::THouseResult>(0);
        if (!first) return Sent::Refused;
        if (first->result != common::ExchangeSuccess) {
            ui::dialogs().showMessage(excelText("保存失败,错误原因:[") + first->result + QLatin1Char(']') + first->remark);
            return Sent::Refused;
        }
        return Sent::Accepted;
    } catch (const std::exception &e) {
        ui::dialogs().showMessage(db::failureText(e, excelText("发送报文异常！")));
        return Sent::NotSent;
    }
}

// Runs only after the exchange accepted the row; returns false on a database error, with nothing
// committed.
bool RealExcelImport::storeRow(const common::Rec_UPDATE_HOUSES &rec) {
    try {
        // The same statements as the buyer form's: the buyer and this invoicing point, and the
        // house's remainder after its new price, together.
        db::Connection &c = common::DM_DB->AC_Sys_Invoice();
        // commit is reached only when both the buyer save and the house update succeed.
        db::Transaction t(c);
        TRealHouseStore(c).saveBuyer(rec);
        // The house id is trimmed here while the record keeps the text as read.
        common::TInvoiceCommonClass::SetHouseInfo(rec.RRIRH_HOUSEID.trimmed());
        t.commit();
    } catch (const db::Error &) {
        // caught: the cause stays in qx::lastWriteCause() for the row's message.
        return false;
    }
    return true;
}

// Maps each reader status to its message; Ok gives an empty text, and the file name is shown only
// for an oversized workbook.
QString RealExcelImport::refusal(XlsxStatus status, const XlsxLimits &limits, const QString &path) {
    switch (status) {
    case XlsxStatus::Ok: return {};
    case XlsxStatus::Missing: return excelText("文件不存在!");
    case XlsxStatus::Unreadable: return excelText("文件读取失败!");
    case XlsxStatus::LegacyXls:
        return excelText("不能导入Excel 97-2003格式(.xls)的工作簿，请在Excel中将其另存为Excel工作簿(.xlsx)后再导入！");
    case XlsxStatus::Damaged: return excelText("文件不是有效的Excel工作簿(.xlsx)，不能导入！");
    case XlsxStatus::NoSheet: return excelText("Excel工作簿中没有工作表，不能导入！");
    case XlsxStatus::TooLarge: return excelText("Excel工作簿“%1”过大，不能导入！").arg(QFileInfo(path).fileName());
    case XlsxStatus::TooManyRows:
        return excelText("Excel工作簿超过%1行，不能导入！").arg(limits.maxRows);
    case XlsxStatus::TooManyColumns:
        return excelText("Excel工作簿超过%1列，不能导入！").arg(limits.maxColumns);
    }
    return {};
}

// Returns how many rows were stored locally; the success message appears only when every row was
// read without a stop.
int RealExcelImport::run(const QString &path) {
    const QString file = path.trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        ui::dialogs().warn(excelText("文件不存在!"));
        return 0;
    }
    const XlsxLimits limits = XlsxLimits::fromSettings();
    XlsxSheet sheet;
    // The reader's limits come from settings, and refusal uses the same limits in its messages.
    const XlsxStatus status = readFirstSheet(file, sheet, limits);
    if (status == XlsxStatus::Unreadable) {
        // A workbook that is there and cannot be read is never said to be missing; the reader
        // leaves the system's cause of every refusal it answers so.
        ui::dialogs().warn(qx::withCause(excelText("文件读取失败!"), qx::lastWriteCause()));
        return 0;
    }
    if (status != XlsxStatus::Ok) {
        ui::dialogs().warn(refusal(status, limits, file));
        return 0;
    }
    BuyerWorkbookLayout layout;
    // A layout that fails to load falls back to row 3, the layout's own default first row.
    const int firstRow = BuyerWorkbookLayout::load(BuyerWorkbookLayout::defaultPath(), layout) ? layout.firstRow : 3;
    // Trimmed here only for comparing with a house's invoicing point; the record sent uses the
    // untrimmed value.
    const QString point = trans_ ? trans_->INVOICE_DOT.trimmed() : QString();
    BuyerCodes codes;
    try {
        // Codes are read once for all rows; failing to read them ends the import before any row.
        codes = BuyerCodes::fromDictionaries();
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(db::withCause(excelText("查询异常!"), e));
        return 0;
    }
    int stored = 0;
    // Every row from firstRow to the sheet's last row; rows with no house id are passed over
    // silently.
    for (int row = firstRow; row <= sheet.rows; ++row) {
        const BuyerRow r = BuyerRow::read(sheet, row);
        if (r.houseId.trimmed().isEmpty()) continue;
        const Check check = checkRow(r, codes);
        if (check.verdict == Verdict::Stop) {
            ui::dialogs().showMessage(check.text);
            return stored;
        }
        if (check.verdict == Verdict::SkipRow) {
            ui::dialogs().showMessage(rowMessage(r, check.text));
            continue;
        }
        QString cid, state;
        try {
            // cid and state start empty, so a house not found reads as not unsold and is refused
            // below.
            QryHouseinfo(r.houseId.trimmed(), cid, state);
        } catch (const db::Error &e) {
            // What the house is kept as is unknown: it is neither refused nor sent, and the import
            // stops here with the rows before it stored (the next rows would find the same database).
            ui::dialogs().showMessage(db::withCause(excelText("查询异常!"), e));
            return stored;
        }
        // A house already maintained at another invoicing point is skipped; an empty point on the
        // house allows it.
        if (!cid.trimmed().isEmpty() && cid.trimmed() != point) {
            ui::dialogs().warn(rowMessage(r, excelText("该房屋已经在") + cid.trimmed() + excelText("开票点维护过，不能进行维护！")));
            continue;
        }
        if (state.trimmed() != QLatin1String("0")) {
            ui::dialogs().warn(rowMessage(r, excelText("该房屋不是未售状态，不能进行维护！")));
            continue;
        }
        common::Rec_UPDATE_HOUSES rec;
        // UPDATETYPE "1" for every imported row; the project is the one this importer was built
        // for, not the workbook's project column.
        rec.UPDATETYPE = QStringLiteral("1");
        rec.RRIR_ID = projectId_;
        rec.RRIRH_HOUSEID = r.houseId;
        rec.RRIRH_CONTRACTNO = r.contractNo;
        rec.RRIRH_BUYERTYPE = r.buyerType;
        rec.RRIRH_BUYERCERTTYPE = r.certType;
        rec.RRIRH_BUYERCERTNO = r.certNo;
        rec.RRIRH_BUYERNAME = r.buyerName;
        rec.RRIRH_TOTALPRICE = r.totalPrice;
        rec.RRIRH_CIDCODE = trans_ ? trans_->INVOICE_DOT : QString();
        rec.RRIRH_OLDINVOICEFLAG = r.oldInvoiceFlag;
        // Reset before sending so a NotSent message names only this exchange's cause.
        qx::setLastWriteCause(qx::WriteCause::None);
        const Sent sent = SendReport(rec);
        if (sent == Sent::Refused) {
            ui::dialogs().warn(rowMessage(r, excelText("该房屋保存到服务端失败！")));
            continue;
        }
        if (sent == Sent::NotSent) {
            // The exchange itself failed (the network, or the settings it reads): so would the
            // next rows', and "导入EXCEL成功!" would follow rows never sent. The import stops here,
            // the row's message naming the cause the exchange's did.
            ui::dialogs().warn(qx::withCause(rowMessage(r, excelText("该房屋保存到服务端失败！")), qx::lastWriteCause()));
            return stored;
        }
        // Reset again so a failed local store reports its own cause, not one left by the exchange.
        qx::setLastWriteCause(qx::WriteCause::None);
        if (!storeRow(rec)) {
            // The database refused the row: the import stops with the rows before it stored, never
            // "导入EXCEL成功!" over a row that is not kept, and no more rows go to the bureau.
            ui::dialogs().warn(qx::withCause(rowMessage(r, excelText("保存到本地异常！")), qx::lastWriteCause()));
            return stored;
        }
        // Counted only after both the exchange accepted and the local store committed.
        ++stored;
    }
    ui::dialogs().warn(excelText("导入EXCEL成功!"));
    return stored;
}

}  // namespace qx::realty
