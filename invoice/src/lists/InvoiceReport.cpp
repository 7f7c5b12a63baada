// The invoice query reports without a screen: statements, pages and the report sheet.
#include "qx/invoice/InvoiceQuery.h"

#include "qx/FileUtil.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/InvoiceCommon.h"

#include <QRegularExpression>

namespace qx::invoice {

using common::TInvoiceCommonClass;

namespace {

// The two invoice tables: the issued invoices and the deduction invoices. CreateSQL picks one by
// kind_, and indexedBy and narrowed later rewrite the statement by finding the exact text " from
// <table> t " that CreateSQL writes.
const QString kIssuedTable = QStringLiteral("CN_UPINVOICEINFO");
const QString kDeductionTable = QStringLiteral("CN_UPINVOICEINFODK");

// Gives a day's start as "yyyy-MM-dd 00:00:00". Using the next day's start as the upper bound
// makes every date range half-open, so it covers whole days whatever the time part.
QString dayStart(const QDate &d) { return d.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"); }

QString dateTimeText(const QString &stored) {
    // Stored as the column defines it: taken as it is.
    static const QRegularExpression exact(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    // The size test rejects most other forms before the regular expression runs. Text of exactly
    // 19 characters in the stored layout is returned without parsing.
    if (stored.size() == 19 && exact.match(stored).hasMatch()) return stored;
    // Any other form is parsed by StrToDateTimeX. Text it cannot parse is returned as stored
    // rather than dropped.
    const QDateTime d = TInvoiceCommonClass::StrToDateTimeX(stored);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : stored;
}

// Reads the column as Money and gives it back as a double, so the sheet receives a number cell.
double amountOf(const db::Query &q, const char *column) { return Money::fromVariant(q.value(QLatin1String(column))).toDouble(); }

// Each condition is appended with a leading " and ", so the base statement must already have a
// where clause. If a parameter name is added twice, the map keeps only the last value.
void add(common::Statement &s, const QString &condition, const QString &param, const QVariant &value) {
    s.sql += QStringLiteral(" and ") + condition;
    s.params[param] = value;
}

// Wraps the text for a contains match. Any % or _ inside the text still acts as a LIKE wildcard.
QString like(const QString &text) { return QStringLiteral("%") + text + QStringLiteral("%"); }

// Inserts `count` rows before `at` that look like the template's data row `model` (styles of
// columns 1 to lastCol, row height). Each column's style is given to all the new rows at once.
void insertDataRows(cell::SheetOps &sheet, int at, int count, int model, int lastCol) {
    // The new rows are inserted before `at`, so the row at `at` (usually the bottom mark) moves
    // down by `count`.
    sheet.InsertRow(at, count, 0);
    cell::Workbook &book = sheet.workbook();
    // For each column, one range call covers rows at through at+count-1. For example, at=20 and
    // count=3 styles rows 20 to 22 from that column's cell in the model row.
    for (int c = 1; c <= lastCol; ++c) book.setStyle(0, cell::Range(c, at, c, at + count - 1), book.style(c, model, 0));
    // All the new rows get the model row's height.
    const int height = sheet.GetRowHeight(0, model, 0);
    for (int r = at; r < at + count; ++r) sheet.SetRowHeight(0, height, r, 0);
}

}  // namespace

// This is the marker text that ends the data area. isBottomMark compares it, trimmed and without
// regard to case, with the second-to-last column of a row.
const QString &InvoiceReport::BottomMark() {
    static const QString m = QStringLiteral("cell_1_1");
    return m;
}

// Builds the statement text and its named parameters together. Every criterion left empty adds
// nothing. The date bounds cover c.begin through the whole of c.end; when begin and end are the
// same day, that gives one full day.
common::Statement InvoiceReport::CreateSQL(const InvoiceQueryCriteria &c) const {
    const bool issued = kind_ == Issued;
    common::Statement s;
    s.sql = QStringLiteral("select t.* from ") + (issued ? kIssuedTable : kDeductionTable) +
            QStringLiteral(" t where t.CUL_INVOICEDATE >= :Q_BEGIN and t.CUL_INVOICEDATE < :Q_END");
    s.params[QStringLiteral("Q_BEGIN")] = dayStart(c.begin);
    s.params[QStringLiteral("Q_END")] = dayStart(c.end.addDays(1));
    // A criterion counts as given when its text is not empty. Text made only of spaces still
    // counts.
    auto given = [](const QString &t) { return !t.isEmpty(); };
    if (given(c.code)) add(s, QStringLiteral("t.ZIC_INVOICECODE like :Q_CODE"), QStringLiteral("Q_CODE"), like(c.code));
    // Deduction invoices take only the number, amount comparison and issuer filters, and return
    // early.
    if (!issued) {
        if (given(c.number)) add(s, QStringLiteral("t.CUL_STARTNUM like :Q_NUM"), QStringLiteral("Q_NUM"), like(c.number));
        // The comparison comes only from its fixed list.
        static const QStringList comparisons = {QStringLiteral(">"), QStringLiteral("<"), QStringLiteral("=")};
        // The comparison text is spliced into the SQL rather than bound. If it is not exactly one
        // of the three listed values, the amount filter is dropped even though an amount was
        // given.
        if (given(c.amount) && comparisons.contains(c.compare))
            add(s, QStringLiteral("t.CUL_SUMRMB ") + c.compare + QStringLiteral(" :Q_AMOUNT"), QStringLiteral("Q_AMOUNT"),
                Money::fromString(c.amount.trimmed()).toDouble());
        // Q_USER filters on CUL_OTPID here, but on CUL_INVOICEUSER for issued invoices.
        if (given(c.issuerId)) add(s, QStringLiteral("t.CUL_OTPID = :Q_USER"), QStringLiteral("Q_USER"), c.issuerId);
        return s;
    }
    // The cast makes the number range numeric. As text, "100" would sort before "99". toLongLong
    // gives 0 for text that is not a number.
    if (given(c.startNumber))
        add(s, QStringLiteral("cast(t.CUL_STARTNUM as integer) >= :Q_FROMNO"), QStringLiteral("Q_FROMNO"),
            c.startNumber.trimmed().toLongLong());
    if (given(c.endNumber))
        add(s, QStringLiteral("cast(t.CUL_STARTNUM as integer) <= :Q_TONO"), QStringLiteral("Q_TONO"),
            c.endNumber.trimmed().toLongLong());
    if (given(c.payName)) add(s, QStringLiteral("t.CUL_PAYNAME like :Q_PAYER"), QStringLiteral("Q_PAYER"), like(c.payName));
    if (given(c.currencyId)) add(s, QStringLiteral("t.CUL_MONEYTYPE = :Q_BZ"), QStringLiteral("Q_BZ"), c.currencyId);
    // Each pair is a criterion field and the column it is matched against with LIKE. The parameter
    // name comes from the column, so CUL_PAYBANK binds :Q_CUL_PAYBANK.
    const std::pair<const QString *, const char *> likes[] = {
        {&c.bank, "CUL_PAYBANK"}, {&c.ship, "CUL_FREIGHTBATCH"}, {&c.billNo, "CUL_BILLNO"},
        {&c.startPlace, "CUL_STARTADDRESS"}, {&c.unloadPort, "CUL_UNLOADADDRESS"}, {&c.destination, "CUL_TARGETADDRESS"}};
    for (const auto &[text, column] : likes)
        if (given(*text)) {
            const QString param = QStringLiteral("Q_") + QLatin1String(column);
            add(s, QStringLiteral("t.") + QLatin1String(column) + QStringLiteral(" like :") + param, param, like(*text));
        }
    if (given(c.amountFrom))
        add(s, QStringLiteral("t.CUL_SUMRMB >= :Q_AMOUNTFROM"), QStringLiteral("Q_AMOUNTFROM"),
            Money::fromString(c.amountFrom.trimmed()).toDouble());
    if (given(c.amountTo))
        add(s, QStringLiteral("t.CUL_SUMRMB <= :Q_AMOUNTTO"), QStringLiteral("Q_AMOUNTTO"),
            Money::fromString(c.amountTo.trimmed()).toDouble());
    // Only states 0, 1 and 2 filter anything; any other value, such as -1, means no state filter.
    // The state is bound as text.
    if (c.state >= 0 && c.state <= 2)
        add(s, QStringLiteral("t.CUL_INVOICETYPE = :Q_STATE"), QStringLiteral("Q_STATE"), QString::number(c.state));
    if (given(c.issuerId)) add(s, QStringLiteral("t.CUL_INVOICEUSER = :Q_USER"), QStringLiteral("Q_USER"), c.issuerId);
    if (given(c.voiderId)) add(s, QStringLiteral("t.CUL_BLANKOUTUSER = :Q_VOIDER"), QStringLiteral("Q_VOIDER"), c.voiderId);
    // The void date is stored with its time: the day part is compared.
    if (c.voidDateOn)
        add(s, QStringLiteral("substr(t.CUL_BLANKOUTDATE, 1, 10) = :Q_VOIDDAY"), QStringLiteral("Q_VOIDDAY"),
            c.voidDate.toString(QStringLiteral("yyyy-MM-dd")));
    if (given(c.payTypeId)) add(s, QStringLiteral("t.CUL_PAYTYPE = :Q_PAYTYPE"), QStringLiteral("Q_PAYTYPE"), c.payTypeId);
    if (given(c.memo)) add(s, QStringLiteral("t.CUL_MEMO = :Q_MEMO"), QStringLiteral("Q_MEMO"), c.memo);
    // Stub records are excluded by requiring the flag "0" unless they were asked for.
    if (!c.withStubRecords) add(s, QStringLiteral("t.CUL_IFPATCHINVOICE = :Q_STUB"), QStringLiteral("Q_STUB"), QStringLiteral("0"));
    return s;
}

namespace {
// Runs a statement and returns the first column of its single row as an int.
int countOf(db::Connection &conn, const QString &sql, const QVariantMap &params) {
    db::Query q(conn, sql);
    common::bindAll(q, params);
    return q.scalar().toInt();
}
}  // namespace

// Counts the statement's invoices by wrapping the statement as a subquery, so its parameters bind
// unchanged.
int InvoiceReport::getSearchCount(const common::Statement &s) {
    return countOf(conn_, QStringLiteral("select count(0) from (") + s.sql + QLatin1Char(')'), s.params);
}

// Counts the item rows of the matched invoices by joining on the file code. The deduction tables
// use the CULD_FILECODE key.
int InvoiceReport::getSearchJSCount(const common::Statement &s) {
    const QString sql = kind_ == Issued
                            ? QStringLiteral("select count(0) from (%1) a, CN_UPINVOICEINFO_ITEM b where a.CUL_FILECODE=b.CUL_FILECODE")
                            : QStringLiteral("select count(0) from (%1) a, CN_UPINVOICEINFODK_ITEM b where a.CULD_FILECODE=b.CULD_FILECODE");
    return countOf(conn_, sql.arg(s.sql), s.params);
}

namespace {
// The statement with its invoices (`table` t) found through `index`.
QString indexedBy(QString sql, const QString &table, const QString &index) {
    // QString::replace changes every match. If the exact text is not found, the statement is
    // returned unchanged and no index hint is added.
    return sql.replace(QStringLiteral(" from ") + table + QStringLiteral(" t "),
                       QStringLiteral(" from ") + table + QStringLiteral(" t indexed by ") + index + QLatin1Char(' '));
}

// The statement's invoices with only `columns` of each; the issued ones found through the query's
// index by period, which holds every column the default conditions, the counts and the key range
// read, so that these read the index alone and not the invoices' rows.
QString narrowed(const QString &sql, bool issued, const QString &columns) {
    QString out = sql;
    const QString all = QStringLiteral("select t.* ");
    // Only a statement that starts with "select t.* " has its column list narrowed. The deduction
    // statement gets no index hint.
    if (out.startsWith(all)) out.replace(0, all.size(), QStringLiteral("select ") + columns + QLatin1Char(' '));
    return issued ? indexedBy(out, kIssuedTable, QStringLiteral("IX_CN_UPINVOICEINFO_QUERY")) : out;
}
}  // namespace

// One statement returns four numbers in the select's order: the invoices, their item rows, their
// repitem rows, and the sheet rows. Each invoice takes max(1, j, d) rows; for example, j=3 and d=1
// give 3 rows, and j=0 and d=0 still give 1. coalesce turns an empty result into 0.
InvoiceReport::Counts InvoiceReport::countAll(const common::Statement &s) {
    const bool issued = kind_ == Issued;
    const QString key = issued ? QStringLiteral("CUL_FILECODE") : QStringLiteral("CULD_FILECODE");
    const auto itemsOf = [&](const QString &table) {
        return QStringLiteral("(select count(0) from %1 b where b.%2=a.%2)").arg(table, key);
    };
    // One pass over the invoices' keys (the issued ones in the query's index alone); the items are
    // counted through the key index of each item table.
    const QString sql =
        QStringLiteral("select count(0), coalesce(sum(j),0), coalesce(sum(d),0), coalesce(sum(max(1,j,d)),0) "
                       "from (select %1 j, %2 d from (%3) a)")
            .arg(itemsOf(issued ? QStringLiteral("CN_UPINVOICEINFO_ITEM") : QStringLiteral("CN_UPINVOICEINFODK_ITEM")),
                 issued ? itemsOf(QStringLiteral("CN_UPINVOICEINFO_REPITEM")) : QStringLiteral("0"),
                 narrowed(s.sql, issued, QStringLiteral("t.") + key));
    // The statement keeps the parameters of s, since the narrowed text still names them.
    db::Query q(conn_, sql);
    common::bindAll(q, s.params);
    q.open();
    return {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toInt()};
}

// Counts the repitem rows of the matched invoices, joining on the file code key.
int InvoiceReport::getSearchDDCount(const common::Statement &s) {
    const QString sql = kind_ == Issued
                            ? QStringLiteral("select count(0) from (%1) a, CN_UPINVOICEINFO_REPITEM b where a.CUL_FILECODE=b.CUL_FILECODE")
                            : QStringLiteral("select count(0) from (%1) a, CN_UPINVOICEINFODK_REPITEM b where a.CULD_FILECODE=b.CULD_FILECODE");
    return countOf(conn_, sql.arg(s.sql), s.params);
}

// Looks up a display name, with one cache per kind of lookup. `what` 0 to 2 query through the
// connection; any other value uses GetPayTypeName. An empty key returns empty text without a
// lookup. Empty results are cached too, so a failed lookup is not repeated.
QString InvoiceReport::name(QHash<QString, QString> &cache, const QString &key, int what) {
    if (key.isEmpty()) return {};
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QString v;
    switch (what) {
    case 0: v = TInvoiceCommonClass::GetZhInvoiceName(key, conn_); break;
    case 1: v = TInvoiceCommonClass::GetZhCUL_TID(key, conn_); break;
    case 2: v = TInvoiceCommonClass::GetZhIT_CODE(key, conn_); break;
    default: v = TInvoiceCommonClass::GetPayTypeName(key); break;
    }
    cache.insert(key, v);
    return v;
}

const InvoiceReport::KeyRange &InvoiceReport::keyRange(const common::Statement &s) {
    // The range is memoized for one statement. A different statement text or different parameters
    // reset it.
    if (keyRange_.of.sql == s.sql && keyRange_.of.params == s.params) return keyRange_;
    keyRange_ = KeyRange();
    keyRange_.of = s;
    // Only the issued invoices have an index by date to find the period's rows by.
    if (kind_ != Issued) return keyRange_;
    const QString byDate = narrowed(s.sql, true, QStringLiteral("t.ZIC_INVOICECODE, t.CUL_STARTNUM"));
    // If any matched row has a null code or number, ordering by key could not bound every row. The
    // range is then left unbounded.
    if (countOf(conn_, QStringLiteral("select count(0) from (") + byDate +
                           QStringLiteral(" and (t.ZIC_INVOICECODE is null or t.CUL_STARTNUM is null))"),
                s.params) > 0)
        return keyRange_;
    // Reads the first key of the matched rows in the given order into code and number. It returns
    // false when no row matches.
    auto end = [&](const char *codeOrder, const char *numberOrder, QString &code, QString &number) {
        db::Query q(conn_, QStringLiteral("select a.ZIC_INVOICECODE, a.CUL_STARTNUM from (%1) a order by "
                                          "a.ZIC_INVOICECODE %2, a.CUL_STARTNUM %3 limit 1")
                               .arg(byDate, QLatin1String(codeOrder), QLatin1String(numberOrder)));
        common::bindAll(q, s.params);
        q.open();
        if (q.eof()) return false;
        code = q.text(0);
        number = q.text(1);
        return true;
    };
    QString highCode;
    // The three lookups give the lowest key, the highest key, and the lowest number within the
    // highest code. Because && stops at the first false, an empty result skips the rest and leaves
    // the range unbounded. The third lookup's code equals highCode and is discarded.
    keyRange_.bounded = end("asc", "asc", keyRange_.lowCode, keyRange_.lowNumber) &&
                        end("desc", "desc", keyRange_.highCode, keyRange_.highNumber) &&
                        end("desc", "asc", highCode, keyRange_.highCodeLowNumber);
    return keyRange_;
}

// Caches prepared queries by their SQL text. The cache is cleared when the connection's handle
// changes. A caller using the same text gets the same query back, and its new bindings replace the
// old ones.
db::Query &InvoiceReport::kept(const QString &sql) {
    if (keptOn_ != conn_.handle()) {
        kept_.clear();
        keptOn_ = conn_.handle();
    }
    std::unique_ptr<db::Query> &q = kept_[sql];
    // The unique_ptr keeps each query at a fixed address, so a returned reference stays usable
    // while other entries are added.
    if (!q) q = std::make_unique<db::Query>(conn_, sql);
    return *q;
}

// This is keyset paging. lastCode and lastNumber are both empty for the first page; on return they
// hold the key of the page's last row, which is where the next call starts. It returns at most
// pageSize invoices, each with its items attached.
std::vector<ReportInvoice> InvoiceReport::QueryInvoice(const common::Statement &s, QString &lastCode,
                                                       QString &lastNumber, int pageSize, const QString &dotName) {
    std::vector<ReportInvoice> page;
    page.reserve(size_t(std::max(0, pageSize)));
    const bool issued = kind_ == Issued;
    // The page walks the (code, number) index from the last key on, so that each page reads
    // only as far as its rows lie.
    const QString table = issued ? kIssuedTable : kDeductionTable;
    const QString sql = indexedBy(s.sql, table,
                                  issued ? QStringLiteral("IX_CN_UPINVOICEINFO_NUMBERDATE")
                                         : QStringLiteral("IX_CN_UPINVOICEINFODK_NUMBER"));
    // Past the last key: the rest of its code by number, then the codes after it. Each part is
    // a statement of its own that walks the index from where it starts.
    struct Part {
        QString condition, order;
    };
    std::vector<Part> parts;
    QString fromCode = lastCode, fromNumber = lastNumber;
    const KeyRange &range = keyRange(s);
    if (range.bounded) {
        // The walk stays within the (code, number) range of the statement's own rows, however
        // long the history around them: from the lowest key (or past the last one) to the highest.
        const bool first = lastCode.isEmpty() && lastNumber.isEmpty();
        if (first) {
            fromCode = range.lowCode;
            fromNumber = range.lowNumber;
        }
        const QString from = first ? QStringLiteral(" and t.CUL_STARTNUM >= :Q_LASTNO")
                                   : QStringLiteral(" and t.CUL_STARTNUM > :Q_LASTNO");
        const QString byNumber = QStringLiteral(" order by t.CUL_STARTNUM");
        // The current code is compared with the highest code without regard to case. Equal gives
        // one part, capped at highNumber. Lower gives three parts. Higher gives no parts, so the
        // page is empty. For example, going from code A toward highest code C reads the rest of A,
        // then codes strictly between A and C, then C from highCodeLowNumber to highNumber.
        const int toHigh = QString::compare(fromCode, range.highCode, Qt::CaseInsensitive);
        if (toHigh == 0) {
            parts.push_back({QStringLiteral(" and t.ZIC_INVOICECODE = :Q_LASTCODE") + from +
                                 QStringLiteral(" and t.CUL_STARTNUM <= :Q_HIGHNO"),
                             byNumber});
        } else if (toHigh < 0) {
            parts.push_back({QStringLiteral(" and t.ZIC_INVOICECODE = :Q_LASTCODE") + from, byNumber});
            parts.push_back({QStringLiteral(" and t.ZIC_INVOICECODE > :Q_LASTCODE and t.ZIC_INVOICECODE < :Q_HIGHCODE"),
                             QStringLiteral(" order by t.ZIC_INVOICECODE, t.CUL_STARTNUM")});
            parts.push_back({QStringLiteral(" and t.ZIC_INVOICECODE = :Q_HIGHCODE and t.CUL_STARTNUM >= :Q_HIGHLOWNO"
                                            " and t.CUL_STARTNUM <= :Q_HIGHNO"),
                             byNumber});
        }
    } else if (lastCode.isEmpty() && lastNumber.isEmpty()) {
        // Without a bounded range, the first page reads the whole statement in key order.
        parts.push_back({QString(), QStringLiteral(" order by t.ZIC_INVOICECODE, t.CUL_STARTNUM")});
    } else {
        // Without a bounded range, later pages read the rest of the last code, then every later
        // code.
        parts.push_back({QStringLiteral(" and t.ZIC_INVOICECODE = :Q_LASTCODE and t.CUL_STARTNUM > :Q_LASTNO"),
                         QStringLiteral(" order by t.CUL_STARTNUM")});
        parts.push_back({QStringLiteral(" and t.ZIC_INVOICECODE > :Q_LASTCODE"),
                         QStringLiteral(" order by t.ZIC_INVOICECODE, t.CUL_STARTNUM")});
    }
    QStringList keys;
    keys.reserve(std::max(0, pageSize));
    for (const Part &part : parts) {
        // `want` shrinks as parts fill the page. Once the page is full, later parts are not run at
        // all.
        const int want = pageSize - int(page.size());
        if (want <= 0) break;
        // The row limit is bound rather than written into the text, so every page reuses the same
        // kept query.
        db::Query &q = kept(sql + part.condition + part.order + QStringLiteral(" limit :Q_ROWS"));
        QVariantMap params = s.params;
        params[QStringLiteral("Q_ROWS")] = want;
        // Only the parameters that a part's condition names are set. For example, the middle part
        // binds Q_LASTCODE and Q_HIGHCODE but not Q_LASTNO.
        if (part.condition.contains(QLatin1String(":Q_LASTCODE"))) params[QStringLiteral("Q_LASTCODE")] = fromCode;
        if (part.condition.contains(QLatin1String(":Q_LASTNO"))) params[QStringLiteral("Q_LASTNO")] = fromNumber;
        if (part.condition.contains(QLatin1String(":Q_HIGHCODE"))) params[QStringLiteral("Q_HIGHCODE")] = range.highCode;
        if (part.condition.contains(QLatin1String(":Q_HIGHNO"))) params[QStringLiteral("Q_HIGHNO")] = range.highNumber;
        if (part.condition.contains(QLatin1String(":Q_HIGHLOWNO")))
            params[QStringLiteral("Q_HIGHLOWNO")] = range.highCodeLowNumber;
        common::bindAll(q, params);
        q.open();
        for (; !q.eof(); q.next()) {
            ReportInvoice inv;
            auto text = [&q](const char *c) { return q.text(QLatin1String(c)); };
            const QString key = text(issued ? "CUL_FILECODE" : "CULD_FILECODE");
            // These are updated on every row, so after the loop they hold the last row's key.
            lastCode = text("ZIC_INVOICECODE");
            lastNumber = text("CUL_STARTNUM");
            auto &cells = inv.cells;
            // The cell indices are fixed sheet columns. Column 2 is left unset here and gets the
            // serial number in ShowInvoice.
            cells[3] = dateTimeText(text("CUL_INVOICEDATE"));
            cells[4] = name(kindNames_, text("ZBI_INVOICECODE"), 0);
            cells[5] = lastCode;
            cells[6] = lastNumber;
            cells[7] = name(tradeNames_, text("CUL_TID"), 1);
            cells[12] = amountOf(q, "CUL_REPLACETOTALRMB");
            cells[13] = amountOf(q, "CUL_SUMRMB");
            if (issued) {
                const QString model = text("CUL_MODELTYPE");
                const QString type = text("CUL_INVOICETYPE");
                // Models 021 and 022 blank the start and unload addresses. Only 022 blanks the
                // target address. Only 021 takes column 10 from CUL_SUMRMB instead of
                // CUL_TOTALRMB.
                const bool named = model == QLatin1String("021") || model == QLatin1String("022");
                cells[10] = model == QLatin1String("021") ? amountOf(q, "CUL_SUMRMB") : amountOf(q, "CUL_TOTALRMB");
                cells[14] = text("CUL_PAYNAME");
                cells[15] = text("CUL_PAYCODE");
                cells[16] = text("CUL_FREIGHTBATCH");
                cells[17] = text("CUL_BILLNO");
                cells[18] = named ? QString() : text("CUL_STARTADDRESS");
                cells[19] = named ? QString() : text("CUL_UNLOADADDRESS");
                cells[20] = model == QLatin1String("022") ? QString() : text("CUL_TARGETADDRESS");
                cells[21] = text("CUL_INVOICEUSERNAME");
                // Type codes 2, 1 and 0 each map to a fixed label. Any other code leaves the cell
                // empty.
                cells[22] = type == QLatin1String("2")   ? QStringLiteral("作废")
                            : type == QLatin1String("1") ? QStringLiteral("冲销")
                            : type == QLatin1String("0") ? QStringLiteral("正常开具")
                                                         : QString();
                const QString stub = text("CUL_IFPATCHINVOICE");
                cells[23] = stub == QLatin1String("1") ? QStringLiteral("是") : stub == QLatin1String("0") ? QStringLiteral("否") : QString();
                cells[24] = text("CUL_BLANKOUTUSERNAME");
                const QString voidDate = text("CUL_BLANKOUTDATE").trimmed();
                // A blank void date or "0" shows nothing. Any other value shows its first ten
                // characters, the day part.
                cells[25] = voidDate.isEmpty() || voidDate == QLatin1String("0") ? QString() : voidDate.left(10);
                cells[26] = name(payNames_, text("CUL_PAYTYPE"), 3);
                cells[27] = dotName;
                cells[28] = text("CUL_MEMO");
            } else {
                cells[10] = amountOf(q, "CUL_TOTALRMB");
                cells[14] = text("CUL_RECVNAME");
                cells[15] = text("CUL_RECVCODE");
                cells[16] = text("CUL_INVOICEUSER");
            }
            // keys stays parallel to page, so the key at index i is the invoice at page[i].
            keys << key;
            page.push_back(std::move(inv));
        }
    }
    // The items of the whole page, two statements, in item order.
    if (keys.isEmpty()) return page;
    QHash<QString, size_t> at;
    QStringList names;
    QVariantMap values;
    // Each invoice gets its own placeholder. Three keys, for example, give "in (:K0,:K1,:K2)" with
    // K0 to K2 bound. The text differs with the page's size, so each size keeps its own query.
    for (int i = 0; i < keys.size(); ++i) {
        at.insert(keys[i], size_t(i));
        names << QStringLiteral(":K%1").arg(i);
        values[QStringLiteral("K%1").arg(i)] = keys[i];
    }
    const QString keyColumn = issued ? QStringLiteral("CUL_FILECODE") : QStringLiteral("CULD_FILECODE");
    const QString in = keyColumn + QStringLiteral(" in (") + names.join(QLatin1Char(',')) + QStringLiteral(")");
    db::Query &items = kept(QStringLiteral("select ") + keyColumn + QStringLiteral(", IT_CODE, CULS_FOOTITEM from ") +
                            (issued ? QStringLiteral("CN_UPINVOICEINFO_ITEM") : QStringLiteral("CN_UPINVOICEINFODK_ITEM")) +
                            QStringLiteral(" where ") + in + QStringLiteral(" order by ") + keyColumn +
                            QStringLiteral(", CULS_ITEMINDEX asc"));
    common::bindAll(items, values);
    // Rows come ordered by key and then item index, so each invoice's items are appended in item
    // order. Each item is a pair of the item's name and its foot text.
    for (items.open(); !items.eof(); items.next())
        page[at.value(items.text(0))].items.emplace_back(name(itemNames_, items.text(1), 2), items.text(2));
    db::Query &reps = kept(QStringLiteral("select ") + keyColumn + QStringLiteral(", CULS_REPITEM from ") +
                           (issued ? QStringLiteral("CN_UPINVOICEINFO_REPITEM") : QStringLiteral("CN_UPINVOICEINFODK_REPITEM")) +
                           QStringLiteral(" where ") + in + QStringLiteral(" order by ") + keyColumn +
                           QStringLiteral(", CULS_ITEMINDEX asc"));
    common::bindAll(reps, values);
    for (reps.open(); !reps.eof(); reps.next()) page[at.value(reps.text(0))].repItems << reps.text(1);
    return page;
}

namespace {
// The text a value read from the database holds, without a copy; null for a value of another type.
const QString *textIn(const QVariant &v) {
    // The returned pointer points into the variant's own storage. It stays valid only while that
    // variant lives and is unchanged.
    return v.typeId() == QMetaType::QString ? static_cast<const QString *>(v.constData()) : nullptr;
}
}  // namespace

// Writes one page starting at `row`. `row` advances by each invoice's block height and `serial` by
// one per invoice. It returns false when no bottom mark can be found.
bool InvoiceReport::ShowInvoice(cell::SheetOps &sheet, const std::vector<ReportInvoice> &page, int &row,
                                int &serial) const {
    int total = 0;
    for (const ReportInvoice &inv : page) total += inv.height();
    // The cached mark is used while it still lies at or after `row` and still holds the marker.
    // Otherwise the sheet is searched from `row`.
    int mark = bottomMark_ >= row && isBottomMark(sheet, bottomMark_) ? bottomMark_ : fiGetBottomMark(sheet, 0, row);
    if (mark == 0) return false;
    // If the page needs more rows than remain, rows are inserted so the mark ends up just below
    // the page. For example, row=10, total=5 and mark=12 insert 3 rows, and the mark becomes 15.
    if (mark < row + total) {
        insertDataRows(sheet, mark, row + total - mark, FirstDataRow, lastColumn());
        mark = row + total;
    }
    bottomMark_ = mark;
    sheet.SetCurSheet(0);
    // A block taller than a row merges each of its columns but those of the items.
    std::vector<int> merged;
    // The merged columns run 2 to 28 for issued invoices and 2 to 18 for deduction invoices,
    // leaving out item columns 8 and 9 and repitem column 11.
    for (int c = 2; c <= (kind_ == Issued ? 28 : 18); ++c)
        if (c != 8 && c != 9 && c != 11) merged.push_back(c);
    for (const ReportInvoice &inv : page) {
        const int s = row, w = inv.height();
        // dropped: the block's rows were made above and its columns are the template's: nothing refuses it
        if (w > 1) (void)sheet.workbook().mergeColumns(0, s, s + w - 1, merged);
        const int settle = int(inv.items.size()), collected = int(inv.repItems.size());
        // When the block has fewer items than repitems, the last item cell stretches down to the
        // block's bottom. For example, s=10, w=4 and settle=2 merge columns 8 and 9 over rows 11
        // to 13. With no items, the whole column is merged.
        if (settle < collected) {
            const int from = settle == 0 ? s : s + settle - 1;
            // A merge is made only when it spans at least two rows.
            if (from < s + w - 1) {
                sheet.MergeCells(8, from, 8, s + w - 1);
                sheet.MergeCells(9, from, 9, s + w - 1);
            }
        } else if (collected < settle) {
            const int from = collected == 0 ? s : s + collected - 1;
            if (from < s + w - 1) sheet.MergeCells(11, from, 11, s + w - 1);
        }
        // serial is run's counter passed by reference, so numbering continues across pages.
        ++serial;
        // Each row is written in column order, so that every cell is added at its row's end: the
        // serial number unless the invoice gives column 2 a value, the first items in their columns.
        // An empty text over a cell that holds no value changes nothing and is not written.
        const auto firstItem = [&](int col) -> const QString * {
            if (settle > 0 && col == 8) return &inv.items.front().first;
            if (settle > 0 && col == 9) return &inv.items.front().second;
            if (collected > 0 && col == 11) return &inv.repItems.front();
            return nullptr;
        };
        // This counts the cells the first row will receive, so the row's cell storage is reserved
        // once before writing.
        int firstRowCells = 0;
        const auto written = [](const QVariant &v) {
            const QString *text = textIn(v);
            return v.isValid() && (!text || !text->isEmpty());
        };
        for (int col = 1; col < ReportInvoice::Columns; ++col)
            if (col == 2 || firstItem(col) || written(inv.cells[size_t(col)])) ++firstRowCells;
        sheet.workbook().reserveRowCells(0, s, size_t(firstRowCells));
        for (int col = 0; col < ReportInvoice::Columns; ++col) {
            if (const QString *item = firstItem(col)) {
                sheet.SetCellString(col, s, 0, *item);
                continue;
            }
            const QVariant &value = inv.cells[size_t(col)];
            if (!value.isValid()) {
                // A cell the invoice left unset is written only in column 2, as the serial number.
                if (col == 2) sheet.SetCellDouble(2, s, 0, serial);
            } else if (value.typeId() == QMetaType::Double) {
                sheet.SetCellDouble(col, s, 0, value.toDouble());
            } else if (written(value) || sheet.workbook().holdsValue(col, s, 0)) {
                const QString *text = textIn(value);
                sheet.SetCellString(col, s, 0, text ? *text : value.toString());
            }
        }
        // Item rows after the first go below it, each list stopping at its own length.
        for (int i = 1; i < std::max(settle, collected); ++i) {
            if (i < settle) {
                sheet.SetCellString(8, s + i, 0, inv.items[size_t(i)].first);
                sheet.SetCellString(9, s + i, 0, inv.items[size_t(i)].second);
            }
            if (i < collected) sheet.SetCellString(11, s + i, 0, inv.repItems[i]);
        }
        row += w;
    }
    return true;
}

// Each run starts from reset counters and the bottom mark. It checks the detail limits before
// writing anything to the sheet. It then writes the header, makes all the rows, fills them page by
// page, and trims the rows left over.
InvoiceReport::Outcome InvoiceReport::run(cell::SheetOps &sheet, const InvoiceQueryCriteria &c,
                                          const QString &taxpayerName, const QString &dotName) {
    serial_ = 0;
    bottomMark_ = 0;
    rowsMade_ = 0;
    // One read transaction over the whole run: every statement of it reads the same state.
    db::ReadTransaction snapshot(conn_);
    const common::Statement s = CreateSQL(c);
    const Counts n = countAll(s);
    // Either detail count above DetailLimit stops the run before the sheet is touched.
    if (n.settlement > DetailLimit || n.collected > DetailLimit) return Outcome::TooManyDetails;
    // Header cells in row 5: the taxpayer in column 4, the begin date in column 13, and the end
    // date in column 15.
    sheet.SetCellString(4, 5, 0, taxpayerName);
    sheet.SetCellString(13, 5, 0, c.begin.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("  至"));
    sheet.SetCellString(15, 5, 0, c.end.toString(QStringLiteral("yyyy-MM-dd")));
    // Each page goes into the sheet as soon as it is read, so the report is never held a second
    // time beside the sheet. The rows of all the blocks are made in one step first, as many as the
    // blocks take: each insertion moves every merge and formula below it, so making rows a page at
    // a time would cost the square of the report's length. Rows the pages leave unfilled are
    // deleted at the end.
    const int mark = fiGetBottomMark(sheet, 0, FirstDataRow);
    if (mark == 0) return Outcome::NoBottomMark;
    const qint64 most = qint64(FirstDataRow) + n.rows;
    // The rows needed end at FirstDataRow + n.rows. For example, a template with two data rows
    // (mark = FirstDataRow + 2) and 100 report rows needs 98 new rows. The count is clamped to
    // zero or more and to the rows the sheet can still hold.
    const int made = int(std::clamp<qint64>(most - mark, 0, cell::kMaxRows + 1 - sheet.GetRows(0)));
    if (made > 0) insertDataRows(sheet, mark, made, FirstDataRow, lastColumn());
    rowsMade_ = made;
    bottomMark_ = mark + made;
    // Each block taller than a row merges its columns; at most one block in each row beyond the
    // invoices' first rows is that tall. The merge list is sized for them once.
    const qint64 tallBlocks = std::min<qint64>(n.invoices, std::max<qint64>(0, qint64(n.rows) - n.invoices));
    sheet.workbook().reserveMerges(0, size_t(tallBlocks) * size_t(lastColumn() + 1));
    QString lastCode, lastNumber;
    int row = FirstDataRow;
    // There is one page more than the full pages, so the remainder is read. When the invoice count
    // divides evenly, the last page is empty and writes nothing.
    const int pages = n.invoices / PageSize + 1;
    for (int p = 0; p < pages; ++p)
        if (!ShowInvoice(sheet, QueryInvoice(s, lastCode, lastNumber, PageSize, dotName), row, serial_))
            return Outcome::NoBottomMark;
    // The rows made and not written go; the template's own rows stay as they were.
    const int keep = std::max(mark, row);
    if (bottomMark_ > keep) {
        sheet.DeleteRow(keep, bottomMark_ - keep, 0);
        bottomMark_ = keep;
    }
    // Formulas are calculated once, after the rows are final.
    sheet.CalculateAll();
    return Outcome::Done;
}

// Rows are searched from at least row 1, so 0 can mean that no mark was found.
int InvoiceReport::fiGetBottomMark(const cell::SheetOps &sheet, int sheetNo, int fromRow) {
    for (int r = std::max(1, fromRow); r < sheet.GetRows(sheetNo); ++r)
        if (isBottomMark(sheet, r, sheetNo)) return r;
    return 0;
}

bool InvoiceReport::isBottomMark(const cell::SheetOps &sheet, int row, int sheetNo) {
    // The marker is looked for in the second-to-last column of the row. Rows outside 1 to
    // GetRows−1 never match.
    return row > 0 && row < sheet.GetRows(sheetNo) &&
           sheet.GetCellString(sheet.GetCols(sheetNo) - 2, row, sheetNo).trimmed().compare(BottomMark(), Qt::CaseInsensitive) == 0;
}

// Gives one tab-joined line per row from startRow to endRow, both inclusive. The current sheet is
// switched to sheetNo while reading and restored before returning.
QStringList InvoiceReport::CellToStrList(const cell::SheetOps &sheet, int sheetNo, int startCol, int startRow,
                                         int endCol, int endRow) {
    QStringList lines;
    auto &ops = const_cast<cell::SheetOps &>(sheet);
    const int current = ops.GetCurSheet();
    ops.SetCurSheet(sheetNo);
    for (int r = startRow; r <= endRow; ++r) {
        QStringList fields;
        for (int c = startCol; c <= endCol; ++c) {
            int c1 = c, r1 = r, c2 = c, r2 = r;
            // A merged range shows its text once, from its top-left cell.
            if (ops.GetMergeRange(c, r, c1, r1, c2, r2) == 1) fields << ops.GetCellString(c1, r1, sheetNo);
            else fields << ops.GetCellString(c, r, sheetNo);
        }
        lines << fields.join(QLatin1Char('\t'));
    }
    ops.SetCurSheet(current);
    return lines;
}

bool InvoiceReport::CellToTxt(const QStringList &lines, const QString &fileName) {
    QByteArray data;
    // Every line, including the last, is written as UTF-8 ending in CR LF.
    for (const QString &l : lines) data += l.toUtf8() + "\r\n";
    return writeFileAtomic(fileName, data);
}

bool InvoiceReport::CellToTxt(const cell::SheetOps &sheet, int sheetNo, int startCol, int startRow, int endCol,
                              int endRow, const QString &fileName) {
    return CellToTxt(CellToStrList(sheet, sheetNo, startCol, startRow, endCol, endRow), fileName);
}

QStringList InvoiceReport::textLines(const cell::SheetOps &sheet) const {
    // Writes the header row 6, then the data rows between FirstDataRow and the mark, then the
    // totals row just after the mark. The mark row itself is skipped. Without a mark, only the
    // header is written.
    const int mark = fiGetBottomMark(sheet, 0);
    QStringList lines = CellToStrList(sheet, 0, 2, 6, lastColumn(), 6);
    // The data rows, then the totals row after the bottom mark.
    if (mark > FirstDataRow) lines += CellToStrList(sheet, 0, 2, FirstDataRow, lastColumn(), mark - 1);
    if (mark > 0) lines += CellToStrList(sheet, 0, 2, mark + 1, lastColumn(), mark + 1);
    return lines;
}

// ---------------------------------------------------------------- the use report

int UsedInvoiceReport::run(cell::SheetOps &sheet, const QDate &month, const QString &codeFilter, int kind) {
    // The month is reduced to its first day. The range runs from that day's start up to the start
    // of the next month.
    const QDate first(month.year(), month.month(), 1);
    const QString begin = dayStart(first), end = dayStart(first.addMonths(1));
    // `available` starts at the template's provided rows and grows with each insertion. `row`
    // continues across the sections.
    int row = FirstDataRow, total = 0, available = ProvidedRows;
    struct Section {
        QString sql, codeColumn, count, start, end, label;
        bool dated;
    };
    // The three sections are read in order. `kind` 0 takes all of them, and 1 to 3 take just one.
    // The stock book has no date condition, and its "1=1" lets any appended " and" clause follow.
    const Section sections[] = {
        {QStringLiteral("select * from CN_SELLLIST where CNSL_GAININVOICEDATE >= :B and CNSL_GAININVOICEDATE < :E"),
         QStringLiteral("ZIC_INVOICECODE"), QStringLiteral("CNSL_NUM"), QStringLiteral("CNSL_INVOICENOSTART"),
         QStringLiteral("CNSL_INVOICENOEND"), QStringLiteral("领购发票"), true},
        {QStringLiteral("select * from CN_STOREBOOK where 1=1"), QStringLiteral("INVOICE_CODE"),
         QStringLiteral("INVOICE_NUM"), QStringLiteral("INVOICE_STARTCODE"), QStringLiteral("INVOICE_ENDCODE"),
         QStringLiteral("未开具发票"), false},
        {QStringLiteral("select * from CN_UPINVOICEINFO where CUL_INVOICEDATE >= :B and CUL_INVOICEDATE < :E"),
         QStringLiteral("ZIC_INVOICECODE"), QString(), QStringLiteral("CUL_STARTNUM"), QStringLiteral("CUL_STARTNUM"),
         QStringLiteral("已开具发票"), true},
    };
    for (int i = 0; i < 3; ++i) {
        if (kind != 0 && kind != i + 1) continue;
        const Section &sec = sections[i];
        QString sql = sec.sql;
        if (!codeFilter.isEmpty()) sql += QStringLiteral(" and ") + sec.codeColumn + QStringLiteral(" like :CODE");
        sql += QStringLiteral(" order by ") + sec.codeColumn + QLatin1Char(',') + sec.start;
        db::Query q(conn_, sql);
        if (sec.dated) q.bind(QStringLiteral("B"), begin).bind(QStringLiteral("E"), end);
        if (!codeFilter.isEmpty()) q.bind(QStringLiteral("CODE"), like(codeFilter));
        q.open();
        // `total` adds up the rows of every section read so far. Only the shortfall is inserted;
        // for example, with 20 provided rows and sections of 15 and 30, the second section inserts
        // 25 rows.
        total += q.rowCount();
        if (total > available) {
            const int mark = InvoiceReport::fiGetBottomMark(sheet, 0);
            // A missing mark returns 0, which a normal run never returns because that is at least
            // FirstDataRow.
            if (mark == 0) return 0;
            insertDataRows(sheet, mark, total - available, FirstDataRow, 7);
            available = total;
        }
        for (; !q.eof(); q.next(), ++row) {
            // The serial number is the row's position from the first data row, so it keeps
            // counting across sections.
            sheet.SetCellDouble(2, row, 0, row - FirstDataRow + 1);
            sheet.SetCellString(3, row, 0, q.text(sec.codeColumn));
            if (sec.count.isEmpty()) sheet.SetCellString(4, row, 0, QStringLiteral("1"));
            else sheet.SetCellString(4, row, 0, q.text(sec.count));
            sheet.SetCellString(5, row, 0, q.text(sec.start));
            sheet.SetCellString(6, row, 0, q.text(sec.end));
            sheet.SetCellString(7, row, 0, sec.label);
        }
    }
    // Returns the row just after the last one written.
    return row;
}

}  // namespace qx::invoice
