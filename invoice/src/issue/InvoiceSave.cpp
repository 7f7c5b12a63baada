/*
 * Saves an issued invoice from a filled-in workbook by running the insert statements written in
 * its last columns inside one database transaction. saveInvoiceSheet draws a key or deletes the
 * stored rows as the save mode asks, then hands each statement cell to prepareTemplateStatement.
 * That function parses the text into table, columns and values, checks them against the schema and
 * the allowed tables, and rebuilds a parameterised insert. Its placeholders are bound from caller
 * values, the record's common fields or the addressed cells. Afterwards the amounts may be checked
 * with CheckInvoiceTax and a new invoice is passed to the stock book; any refusal or exception
 * rolls everything back and warns the user.
 */
#include "qx/invoice/InvoiceSave.h"

#include "qx/cell/Value.h"
#include "qx/cell/Workbook.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceSchema.h"
#include "qx/ui/Dialogs.h"

#include <QDateTime>
#include <QVariant>

#include <algorithm>
#include <vector>
#include <QRegularExpression>

namespace qx::invoice {

namespace {

// Placeholders every Main statement must contain; the same names are also the ones commonValue
// fills from the invoice record.
const QStringList &mainParameters() {
    static const QStringList names{
        QStringLiteral("CUL_FILECODE"),          QStringLiteral("ZBI_INVOICECODE"),
        QStringLiteral("CUL_BANKCODE"),          QStringLiteral("CUL_INVOICETYPE"),
        QStringLiteral("CUL_IFRECVSOURINVOICE"), QStringLiteral("CUL_INVOICESTATE"),
        QStringLiteral("CUL_IFPATCHINVOICE"),    QStringLiteral("CUL_BLANKOUTUSER"),
        QStringLiteral("CUL_BLANKOUTDATE"),      QStringLiteral("CUL_CURRENTUNLOCKDATE"),
        QStringLiteral("CUL_IFEXCEPTION"),       QStringLiteral("CUL_BLANKOUTUSERNAME"),
        QStringLiteral("ZBTAX_DATE")};
    return names;
}

// The placeholders every Item and Collected statement must contain: the invoice key and the tax
// date tie each row to its main record.
const QStringList &rowParameters() {
    static const QStringList names{QStringLiteral("CUL_FILECODE"), QStringLiteral("ZBTAX_DATE")};
    return names;
}

// Names are compared exactly here, so the caller passes the spelling from the required list rather
// than the template's own; CUL_BLANKOUTDATE is always bound as null, and an empty unlock date
// becomes null instead of a stamp.
QVariant commonValue(const QString &name, const common::TCN_UPINVOICEINFO &rec) {
    if (name == QLatin1String("CUL_FILECODE")) return rec.CUL_FILECODE;
    if (name == QLatin1String("ZBI_INVOICECODE")) return rec.ZBI_INVOICECODE;
    if (name == QLatin1String("CUL_BANKCODE")) return rec.CUL_BANKCODE;
    if (name == QLatin1String("CUL_INVOICETYPE")) return rec.CUL_INVOICETYPE;
    if (name == QLatin1String("CUL_IFRECVSOURINVOICE")) return rec.CUL_IFRECVSOURINVOICE;
    if (name == QLatin1String("CUL_IFPATCHINVOICE")) return rec.CUL_IFPATCHINVOICE;
    if (name == QLatin1String("CUL_BLANKOUTDATE")) return QVariant();
    if (name == QLatin1String("CUL_CURRENTUNLOCKDATE"))
        return rec.CUL_CURRENTUNLOCKDATE.isEmpty() ? QVariant() : QVariant(common::batchStamp(rec.CUL_CURRENTUNLOCKDATE));
    if (name == QLatin1String("CUL_IFEXCEPTION")) return rec.CUL_IFEXCEPTION;
    if (name == QLatin1String("ZBTAX_DATE")) return rec.ZBTAX_DATE;
    return QString();  // CUL_INVOICESTATE, CUL_BLANKOUTUSER, CUL_BLANKOUTUSERNAME: empty text
}

// "D9" -> column 4, row 9.
bool cellAddress(const QString &name, int &col, int &row) {
    static const QRegularExpression re(QStringLiteral("^([A-Za-z]{1,3})([0-9]{1,6})$"));
    const auto m = re.match(name);
    if (!m.hasMatch()) return false;
    col = 0;
    for (QChar ch : m.captured(1).toUpper()) col = col * 26 + (ch.unicode() - 'A' + 1);
    row = m.captured(2).toInt();
    return col > 0 && row > 0;
}

// A cell counts as numeric by its input rule or its number format, so an empty numeric cell can be
// bound as null rather than as empty text.
bool numericCell(const cell::Workbook &book, int col, int row) {
    const cell::NumType t = book.style(col, row, 0).numType;
    return book.inputRule(col, row, 0).dataType == cell::DataType::Number || t == cell::NumType::Number ||
           t == cell::NumType::Currency || t == cell::NumType::Percent || t == cell::NumType::Date;
}

// The checks run in order: a bad address or an error value throws, empty gives null or empty text,
// a boolean gives 1 or 0, text passes as is, a date-styled number not formatted as text becomes
// "yyyy-MM-dd" text (with the time for the IsoDateTime and Time styles), and any other number is
// bound as its raw double.
QVariant cellValue(const cell::Workbook &book, int col, int row, const QString &name) {
    if (!book.validCell(col, row, 0))
        throw TemplateStatementError(QStringLiteral("the value :%1 names no cell of the sheet").arg(name));
    const cell::Value v = book.value(col, row, 0);
    if (v.isError()) throw TemplateStatementError(QStringLiteral("the cell %1 holds %2").arg(name, v.toText()));
    if (v.isEmpty()) return numericCell(book, col, row) ? QVariant() : QVariant(QString());
    if (v.isBool()) return qint64(v.asNumberRaw() != 0 ? 1 : 0);
    if (v.isText()) return v.textRaw();
    const int dateStyle = book.cellDateStyle(col, row, 0);
    if (dateStyle != cell::DateStyle::None && book.style(col, row, 0).numType != cell::NumType::Text) {
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        if (!cell::serialToDateTime(v.asNumberRaw(), &y, &mo, &d, &h, &mi, &s))
            throw TemplateStatementError(QStringLiteral("the cell %1 holds no date").arg(name));
        const QDateTime dt(QDate(y, mo, d), QTime(h, mi, s));
        const bool withTime = dateStyle == cell::DateStyle::IsoDateTime || dateStyle == cell::DateStyle::Time;
        return dt.toString(withTime ? QStringLiteral("yyyy-MM-dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd"));
    }
    return v.asNumberRaw();
}

// Only characters at or below 0x20 (space and control characters) are stripped from both ends,
// unlike QString::trimmed.
QString trimBlanks(const QString &text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20) ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20) --e;
    return text.mid(b, e - b);
}

}  // namespace

// The statements stand in the last three columns: with 16 columns, Main statements are read from
// column 15, Collected from 14 and Item from 13.
int statementColumn(StatementKind kind, int cols) {
    switch (kind) {
    case StatementKind::Main: return cols - 1;
    case StatementKind::Collected: return cols - 2;
    case StatementKind::Item: return cols - 3;
    }
    return cols - 1;
}

namespace {

// The values list of an insert, split at the commas that stand outside quotes.
QStringList splitValues(const QString &text) {
    QStringList out;
    QString current;
    bool quoted = false;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\'')) quoted = !quoted;
        if (ch == QLatin1Char(',') && !quoted) {
            out << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    if (quoted) throw TemplateStatementError(QStringLiteral("a text value is not closed"));
    out << current.trimmed();
    return out;
}

// One value of a template statement: a placeholder, or a constant that is bound as a value.
struct StatementValue {
    // The name a cell or common value is looked up by.
    QString placeholder;  // without ":"; empty for a constant
    // Bound as is when placeholder is empty; a null QVariant stands for the constant null.
    QVariant constant;
};

// The forms are tried in order: ":NAME", a plain decimal (integer as qint64, with a point as
// double), the word null in any case, then quoted text with '' turned into '; anything else, such
// as an expression or 1e5, throws.
StatementValue parseValue(const QString &v) {
    static const QRegularExpression placeholder(QStringLiteral("^:([A-Za-z_][A-Za-z0-9_]*)$"));
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression text(QStringLiteral("^'((?:[^']|'')*)'$"));
    if (const auto m = placeholder.match(v); m.hasMatch()) return {m.captured(1), {}};
    if (number.match(v).hasMatch()) {
        if (v.contains(QLatin1Char('.'))) return {QString(), v.toDouble()};
        return {QString(), v.toLongLong()};
    }
    if (v.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0) return {QString(), QVariant()};
    if (const auto m = text.match(v); m.hasMatch()) return {QString(), m.captured(1).replace(QStringLiteral("''"), QStringLiteral("'"))};
    throw TemplateStatementError(QStringLiteral("the value %1 is neither a placeholder nor a constant").arg(v));
}

}  // namespace

db::Query prepareTemplateStatement(db::Connection &conn, const cell::Workbook &book, const QString &text,
                                   StatementKind kind, const common::TCN_UPINVOICEINFO &rec, const SaveOptions &opt) {
    // The statement is read apart and run as rebuilt from the schema's own names, placeholders
    // and bound constants: nothing of the template's text reaches the database as SQL.
    static const QRegularExpression shape(
        QStringLiteral("^\\s*insert\\s+into\\s+([A-Za-z_][A-Za-z0-9_]*)\\s*\\(([^()']*)\\)\\s*values\\s*\\((.*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const auto m = shape.match(text);
    if (!m.hasMatch()) throw TemplateStatementError(QStringLiteral("not one plain insert statement"));
    // The table name goes through db::checkedTable and must then be one of opt.tables, case
    // ignored, before the statement is built.
    const QString table = db::checkedTable(conn, m.captured(1));
    if (!opt.tables.contains(table, Qt::CaseInsensitive))
        throw TemplateStatementError(QStringLiteral("inserts into %1").arg(table));
    const QStringList columnTexts = m.captured(2).split(QLatin1Char(','));
    const QStringList valueTexts = splitValues(m.captured(3));
    // Columns are split at every comma but values only outside quotes, so a quoted comma still
    // pairs one value with one column.
    if (columnTexts.size() != valueTexts.size()) throw TemplateStatementError(QStringLiteral("columns and values do not pair"));

    QStringList columns, names;
    std::vector<StatementValue> values;
    for (int i = 0; i < columnTexts.size(); ++i) {
        const QString c = columnTexts[i].trimmed();
        if (!identifier.match(c).hasMatch()) throw TemplateStatementError(QStringLiteral("bad column name %1").arg(c));
        columns << db::checkedColumn(conn, table, c);
        StatementValue v = parseValue(valueTexts[i]);   // a placeholder may stand twice: one value
        // Constants get a name from their position, e.g. a constant third value binds as :V_2.
        names << (v.placeholder.isEmpty() ? QStringLiteral("V_%1").arg(i) : v.placeholder);
        values.push_back(std::move(v));
    }
    QStringList marks;
    for (const QString &n : names) marks << QLatin1Char(':') + n;
    db::Query q(conn, QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(QStringLiteral(", ")),
                                                                            marks.join(QStringLiteral(", "))));
    // Every required name must be one of the statement's placeholders, case ignored, or nothing is
    // bound and the statement is refused.
    const QStringList &required = kind == StatementKind::Main ? mainParameters() : rowParameters();
    for (const QString &name : required)
        if (!names.contains(name, Qt::CaseInsensitive))
            throw TemplateStatementError(QStringLiteral("the value :%1 is missing").arg(name));
    // Each value is bound from the first source that has it: its constant, the caller's values,
    // the record's common values, then the cell its name addresses, e.g. :D9 reads column 4, row
    // 9.
    for (size_t i = 0; i < values.size(); ++i) {
        const StatementValue &v = values[i];
        const QString &name = names[int(i)];
        if (v.placeholder.isEmpty()) {
            q.bind(name, v.constant);
            continue;
        }
        // Values the caller gives stand in for the common values and the cells alike.
        if (opt.values.contains(name)) {
            q.bind(name, opt.values.value(name));
            continue;
        }
        const auto common = std::find_if(required.begin(), required.end(),
                                         [&](const QString &r) { return r.compare(name, Qt::CaseInsensitive) == 0; });
        if (common != required.end()) {
            q.bind(name, commonValue(*common, rec));
            continue;
        }
        int col = 0, row = 0;
        if (!cellAddress(name, col, row))
            throw TemplateStatementError(QStringLiteral("the value :%1 is neither a common value nor a cell").arg(name));
        q.bind(name, cellValue(book, col, row, name));
    }
    return q;
}

// Cross-joins the invoice total with the two item sums; ifnull counts a table without rows as 0,
// while a missing invoice row leaves no result and the check fails.
bool CheckInvoiceTax(db::Connection &conn, const QString &fileCode) {
    // A sum that cannot be read raises: it is no verdict on the invoice's rows.
    db::Query q(conn,
                QStringLiteral("select a.sum1-ifnull(b.sum2,0)-ifnull(c.sum3,0) as sumsum from "
                               "(select CUL_SUMRMB as sum1 from CN_UPINVOICEINFO t where t.CUL_FILECODE=:KEY) a, "
                               "(select sum(m.CULS_FOOTSUMRMB) as sum2 from CN_UPINVOICEINFO_ITEM m "
                               "where m.CUL_FILECODE=:KEY) b, "
                               "(select sum(n.CULS_FOOTSUMRMB) as sum3 from CN_UPINVOICEINFO_REPITEM n "
                               "where n.CUL_FILECODE=:KEY) c"));
    q.bind(QStringLiteral("KEY"), fileCode).open();
    if (q.eof() || q.isNull(QStringLiteral("sumsum"))) return false;
    bool ok = false;
    const common::Currency diff = common::Currency::fromVariant(q.value(QStringLiteral("sumsum")), &ok);
    // The difference must lie strictly between -10000 and 10000 Currency units, and an unreadable
    // value fails the check.
    return ok && diff.units > -10000 && diff.units < 10000;
}

// Done maps to empty text, and any code not listed maps to a general stock-out error message.
QString stockOutMessage(int result) {
    using A = common::T_InvoiceAccount;
    switch (result) {
    case A::Done: return {};
    case A::KindEmpty: return QStringLiteral("发票代码空值！");
    case A::CodeEmpty: return QStringLiteral("发票字轨空值！");
    case A::LastBeforeFirst: return QStringLiteral("发票起号大于止号！");
    case A::FirstEmpty: return QStringLiteral("发票起号为空！");
    case A::CountNotPositive: return QStringLiteral("数量为0！");
    case A::NoStockRange: return QStringLiteral("库存台帐不存在！");
    case A::CountTooLarge: return QStringLiteral("出库数量大于库存数量！");
    case A::RangeNotHeld: return QStringLiteral("发票号码不在库存台帐中！");
    default: return QStringLiteral("系统出库错误！");
    }
}

bool saveInvoiceSheet(db::Connection &conn, const cell::Workbook &book, common::TCN_UPINVOICEINFO &rec,
                      const SaveOptions &opt) {
    // The statement text being run, kept so a failure can show which template statement was
    // refused.
    QString lastStatement;
    // A refusal that is not an exception; when set, the transaction rolls back and this text is
    // shown.
    QString refusal;
    // A new invoice without a key draws it inside the save's transaction, so a refused or failed
    // save uses up no key.
    const bool drawKey = opt.saveMode == 0 && rec.CUL_FILECODE.isEmpty();
    try {
        db::Transaction tx(conn);
        if (drawKey) rec.CUL_FILECODE = common::TInvoiceCommonClass::fGetKey_ID(conn, QStringLiteral("CUL_FILECODE"));
        // Save mode 1 deletes the stored rows of all three tables for the key first, so the
        // inserts replace the invoice.
        if (opt.saveMode == 1) {
            for (const char *table : {"CN_UPINVOICEINFO", "CN_UPINVOICEINFO_ITEM", "CN_UPINVOICEINFO_REPITEM"}) {
                db::Query del(conn, QStringLiteral("delete from %1 where CUL_FILECODE=:CUL_FILECODE").arg(QLatin1String(table)));
                del.bind(QStringLiteral("CUL_FILECODE"), rec.CUL_FILECODE).exec();
            }
        }
        const int cols = book.cols(0), rows = book.rows(0);
        auto run = [&](StatementKind kind, int markerCol) {
            const int col = statementColumn(kind, cols);
            if (col < 1) return;
            // The last sheet row is not scanned; a marker column above 0 (14 for items, 9 for
            // collected rows) runs a row only when that marker cell is not blank.
            for (int row = 1; row <= rows - 1; ++row) {
                if (markerCol > 0 && trimBlanks(book.cellString(markerCol, row, 0)).isEmpty()) continue;
                const QString formula = book.formula(col, row, 0);
                if (!formula.isEmpty()) {
                    // The formula is kept with a leading "=" so the message shows the cell as it
                    // was written.
                    lastStatement = QLatin1Char('=') + formula;
                    throw TemplateStatementError(QStringLiteral("a statement cell holds a formula"));
                }
                const QString text = book.value(col, row, 0).toText();
                if (text.trimmed().isEmpty()) continue;
                lastStatement = text;
                prepareTemplateStatement(conn, book, text, kind, rec, opt).exec();
            }
        };
        // Main statements run first, then items, then collected rows.
        run(StatementKind::Main, 0);
        run(StatementKind::Item, 14);
        run(StatementKind::Collected, 9);

        // The stock book is only asked for a new invoice whose amounts passed the check, when that
        // check is on.
        if (opt.sumCheck && !CheckInvoiceTax(conn, rec.CUL_FILECODE)) {
            refusal = QStringLiteral("数据库插入不正确,总金额不等于结算项目合计和代垫项目合计的和！");
        } else if (opt.saveMode == 0) {
            common::T_InvoiceAccount account(conn);
            // The same number is given as first and last with a count of 1, so exactly one invoice
            // leaves the stock.
            const QString code = trimBlanks(book.cellString(opt.codeCol, opt.codeRow, 0));
            const QString number = trimBlanks(book.cellString(opt.numberCol, opt.numberRow, 0));
            // The stock book answers a write it could not make as a refusal: its cause is named.
            qx::setLastWriteCause(qx::WriteCause::None);
            const int result = account.f_accountout(rec.ZBI_INVOICECODE, code, number, number, 1, opt.taxOfficeId,
                                                    QStringLiteral("0"), 0, 1);
            if (result != common::T_InvoiceAccount::Done)
                refusal = qx::withCause(stockOutMessage(result), qx::lastWriteCause());
        }
        if (refusal.isEmpty()) {
            lastStatement.clear();  // what fails now is no template statement
            // The alongside work runs inside the same transaction, so its failure goes to the
            // catch and rolls back the invoice too.
            if (opt.alongside) opt.alongside(conn);
            tx.commit();
            return true;
        }
        tx.rollback();
        // The drawn key is dropped so a retry draws a fresh one.
        if (drawKey) rec.CUL_FILECODE.clear();
    } catch (const std::exception &e) {
        // The transaction has rolled back: nothing of this invoice stays, its key included.
        if (drawKey) rec.CUL_FILECODE.clear();
        // A database that could not be written is named as such, without the statement.
        if (const auto *d = dynamic_cast<const db::Error *>(&e); d && d->cause() != qx::WriteCause::None) {
            ui::dialogs().warn(db::withCause(QStringLiteral("数据库异常错误！"), e));
            return false;
        }
        // Any other refusal shows the template's statement that failed, and the database's words
        // for it after the message.
        if (!lastStatement.isEmpty()) ui::dialogs().showMessage(lastStatement);
        ui::dialogs().warn(dynamic_cast<const db::Error *>(&e) ? db::withCause(QStringLiteral("数据库异常错误！"), e)
                                                               : QStringLiteral("数据库异常错误！"));
        return false;
    }
    // Reached only after a refusal and rollback; the refusal text names the amount mismatch or the
    // stock-out cause.
    ui::dialogs().warn(refusal);
    return false;
}

}  // namespace qx::invoice
