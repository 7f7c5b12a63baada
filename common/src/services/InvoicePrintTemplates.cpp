// Invoice services: the print templates and the trade and item classes of the invoice kinds.
#include "services/InvoiceInternal.h"
#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCommon.h"

#include <QRegularExpression>
#include <QSet>

namespace qx::common {

using namespace invoice_detail;

// ---------------------------------------------------------------- print templates

QString TInvoiceCommonClass::GetCellFileName(const QString &templateId) {
    db::Query q(invoiceConnection(), QStringLiteral("select ZPT_CELLNAME from ZN_PRINTTEMPLATE where ZPT_ID=:ID"));
    q.bind(QStringLiteral("ID"), templateId).open();
    // The id is bound as a parameter; an unknown id leaves the query at eof and gives an empty
    // string rather than raising.
    return q.eof() ? QString() : q.text(QStringLiteral("ZPT_CELLNAME"));
}

// The template is chosen by invoice kind plus the two template flags, foreign currency (ZPT_IFWB)
// and model (ZPT_IFHD), the same columns GetMoneyType and GetIsHD read. Candidates linked through
// CN_INVOICECODETOCELL come ordered by the link rows' rowid.
QString TInvoiceCommonClass::GetCellFileType(const QString &kind, int foreignCurrency, int model) {
    db::Connection &c = invoiceConnection();
    return firstValue(c,
                      QStringLiteral("select t.ZPT_ID from CN_INVOICECODETOCELL c, ZN_PRINTTEMPLATE t where "
                                     "c.ZPT_ID=t.ZPT_ID and c.ZBI_INVOICECODE=:KIND and t.ZPT_IFWB=:WB and "
                                     "t.ZPT_IFHD=:HD order by c.rowid"),
                      {{QStringLiteral("KIND"), kind}, {QStringLiteral("WB"), foreignCurrency},
                       {QStringLiteral("HD"), model}},
                      QStringLiteral("ZPT_ID"));
}

namespace {
// A flag of a print template: 0 when the template is not stored or holds no value for it; a
// stored value that is no number raises, never taken as 0 (a freight template read as an
// ordinary one, a foreign-currency one as yuan).
int templateFlag(const QString &templateId, const QString &column, const QString &what) {
    // The column name is spliced into the SQL text with arg, because a placeholder can stand only
    // for a value. In this file the callers pass only fixed column literals.
    const QString stored = firstValue(invoiceConnection(),
                                      QStringLiteral("select %1 from ZN_PRINTTEMPLATE where ZPT_ID=:ID").arg(column),
                                      {{QStringLiteral("ID"), templateId}}, column)
                               .trimmed();
    // Trimming first makes a value of only spaces count as absent too.
    if (stored.isEmpty()) return 0;
    bool number = false;
    // Parsed in base 10: a stored "1" gives 1. A stored "abc" raises ConvertError naming the
    // template, the flag description and the stored text.
    const int flag = stored.toInt(&number, 10);
    if (!number)
        throw ConvertError(QStringLiteral("打印模板【%1】的%2【%3】不是数字").arg(templateId, what, stored));
    return flag;
}
}  // namespace

int TInvoiceCommonClass::GetIsHD(const QString &templateId) {
    return templateFlag(templateId, QStringLiteral("ZPT_IFHD"), QStringLiteral("模板类型"));
}

int TInvoiceCommonClass::GetMoneyType(const QString &templateId) {
    return templateFlag(templateId, QStringLiteral("ZPT_IFWB"), QStringLiteral("外币标志"));
}

// Maps the two flags to a mode from 1 to 4: neither set gives 1, foreign currency only gives 2,
// model only gives 3, both give 4. For example IFWB "1" and IFHD "0" give 2. Any nonzero flag
// counts as set, so a stored 2 acts like 1. Each call reads the template twice and raises if
// either flag is not a number.
int TInvoiceCommonClass::GetCellFileMode(const QString &templateId) {
    const bool wb = GetMoneyType(templateId) != 0, hd = GetIsHD(templateId) != 0;
    if (wb && hd) return 4;
    if (hd) return 3;
    if (wb) return 2;
    return 1;
}

bool TInvoiceCommonClass::SetPrintProp(int left, int top, const QString &templateId, db::Connection &conn) {
    db::Query q(conn, QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=:LEFT, ZPT_TOP=:TOP where ZPT_ID=:ID"));
    q.bind(QStringLiteral("LEFT"), left).bind(QStringLiteral("TOP"), top).bind(QStringLiteral("ID"), templateId);
    // The result is true only when exec reports a count above zero.
    return q.exec() > 0;
}

bool TInvoiceCommonClass::GetPrintProp(int &left, int &top, const QString &templateId, db::Connection &conn) {
    db::Query q(conn, QStringLiteral("select ZPT_LEFT, ZPT_TOP from ZN_PRINTTEMPLATE where ZPT_ID=:ID"));
    q.bind(QStringLiteral("ID"), templateId).open();
    // Exactly one row is required. With no row, or with several rows for the id, left and top are
    // left untouched and false is returned.
    if (q.rowCount() != 1) return false;
    left = static_cast<int>(q.integer(QStringLiteral("ZPT_LEFT")));
    top = static_cast<int>(q.integer(QStringLiteral("ZPT_TOP")));
    return true;
}

std::optional<QStringList> TInvoiceCommonClass::GetCellPosInfoListByCellNo(const QString &templateId) {
    const QString info = firstValue(invoiceConnection(),
                                    QStringLiteral("select ZPT_CELLPOSINFO from ZN_PRINTTEMPLATE where ZPT_ID=:ID"),
                                    {{QStringLiteral("ID"), templateId}}, QStringLiteral("ZPT_CELLPOSINFO"));
    // A blank or missing value gives nullopt. A value holding only separators and spaces, such as
    // " ; ", passes this check and yields an empty list instead.
    if (info.trimmed().isEmpty()) return std::nullopt;
    // Items "name=value" separated by ";" (line breaks are accepted as well).
    QStringList items;
    // Runs of separators count as one, so "L=10;\r\nT=5;" yields "L=10" and "T=5".
    for (QString item : info.split(QRegularExpression(QStringLiteral("[;\\r\\n]+")), Qt::SkipEmptyParts)) {
        item = item.trimmed();
        if (!item.isEmpty()) items << item;
    }
    return items;
}

int TInvoiceCommonClass::GetCellPosInfoByName(const QString &templateId, const QString &name) {
    const auto items = GetCellPosInfoListByCellNo(templateId);
    if (!items) return 0;
    for (const QString &item : *items) {
        // With eq > 0, items with no "=" or with an empty name before it are skipped. Names are
        // compared after trimming and case-sensitively, and the first match wins. For example,
        // "Left = 12" asked for "Left" gives 12. A value that is not a number gives 0 through
        // toInt, the same as a missing name.
        const int eq = item.indexOf(QLatin1Char('='));
        if (eq > 0 && item.left(eq).trimmed() == name) return item.mid(eq + 1).trimmed().toInt();
    }
    return 0;
}

// ---------------------------------------------------------------- trade and item classes

QString TInvoiceCommonClass::GetCUL_TID(const QString &tradeName, db::Connection &conn) {
    // Exact-name lookup of the trade code; GetZhCUL_TID reverses it. GetIT_CODE and GetZhIT_CODE
    // do the same over ZN_ITEMTYPE. All four go through onlyValue on the caller's connection.
    return onlyValue(conn, QStringLiteral("select TT_CODE from ZN_TRADETYPE where TT_NAME=:NAME"),
                     {{QStringLiteral("NAME"), tradeName}}, QStringLiteral("TT_CODE"));
}

QString TInvoiceCommonClass::GetZhCUL_TID(const QString &tradeCode, db::Connection &conn) {
    return onlyValue(conn, QStringLiteral("select TT_NAME from ZN_TRADETYPE where TT_CODE=:CODE"),
                     {{QStringLiteral("CODE"), tradeCode}}, QStringLiteral("TT_NAME"));
}

QString TInvoiceCommonClass::GetIT_CODE(const QString &itemName, db::Connection &conn) {
    return onlyValue(conn, QStringLiteral("select IT_CODE from ZN_ITEMTYPE where IT_NAME=:NAME"),
                     {{QStringLiteral("NAME"), itemName}}, QStringLiteral("IT_CODE"));
}

QString TInvoiceCommonClass::GetZhIT_CODE(const QString &itemCode, db::Connection &conn) {
    return onlyValue(conn, QStringLiteral("select IT_NAME from ZN_ITEMTYPE where IT_CODE=:CODE"),
                     {{QStringLiteral("CODE"), itemCode}}, QStringLiteral("IT_NAME"));
}

namespace {
// The distinct codes of `codeCol` of the rows, in first-seen order, each as its name (codes
// without a name are left out), each followed by CR LF.
QString namesOfCodes(db::Query &q, const QString &nameCol) {
    // The code column must be aliased CODE in the query, as both callers do. The function opens
    // the query itself, so callers only bind.
    QSet<QString> seen;
    QString out;
    for (q.open(); !q.eof(); q.next()) {
        const QString code = q.text(QStringLiteral("CODE"));
        if (seen.contains(code)) continue;
        // A code is marked seen before its name is checked, so when the first row of a code has a
        // null name, later rows of that code are skipped as well. Deduplication is by code, not by
        // name, so two codes sharing a name both appear.
        seen.insert(code);
        if (q.isNull(nameCol)) continue;
        out += q.text(nameCol) + QStringLiteral("\r\n");
    }
    return out;
}
}  // namespace

QString TInvoiceCommonClass::GetAllXMFL(const QString &kind, const QString &modelType, const QString &tradeName,
                                        db::Connection &conn) {
    // The correlated subquery takes one name per code, the one with the lowest rowid, so duplicate
    // names in ZN_ITEMTYPE do not multiply rows. A code with no item row gets a null NAME, which
    // namesOfCodes drops. The trade filter uses in, so every code carrying that trade name is
    // included. For example, rows with codes 01, 01, 02 give "name01\r\nname02\r\n".
    db::Query q(conn, QStringLiteral(
                          "select w.IT_CODE as CODE, (select i.IT_NAME from ZN_ITEMTYPE i where i.IT_CODE=w.IT_CODE "
                          "order by i.rowid limit 1) as NAME from CN_INVOICEWRITE w where w.CBI_INVOICECODE=:KIND "
                          "and w.MODEL_TYPE=:MODEL and w.TT_CODE in (select TT_CODE from ZN_TRADETYPE where "
                          "TT_NAME=:TRADE) order by w.rowid"));
    q.bind(QStringLiteral("KIND"), kind).bind(QStringLiteral("MODEL"), modelType).bind(QStringLiteral("TRADE"), tradeName);
    return namesOfCodes(q, QStringLiteral("NAME"));
}

QString TInvoiceCommonClass::GetAllHYFL(const QString &kind, const QString &modelType, db::Connection &conn) {
    // Same scheme as GetAllXMFL, over trade codes and without a trade filter.
    db::Query q(conn, QStringLiteral(
                          "select w.TT_CODE as CODE, (select t.TT_NAME from ZN_TRADETYPE t where t.TT_CODE=w.TT_CODE "
                          "order by t.rowid limit 1) as NAME from CN_INVOICEWRITE w where w.CBI_INVOICECODE=:KIND "
                          "and w.MODEL_TYPE=:MODEL order by w.rowid"));
    q.bind(QStringLiteral("KIND"), kind).bind(QStringLiteral("MODEL"), modelType);
    return namesOfCodes(q, QStringLiteral("NAME"));
}

QString TInvoiceCommonClass::GetModeType(const QString &kind, db::Connection &conn) {
    const QStringList types =
        column(conn, QStringLiteral("select distinct MODEL_TYPE from CN_INVOICEWRITE where CBI_INVOICECODE=:KIND"),
               {{QStringLiteral("KIND"), kind}}, QStringLiteral("MODEL_TYPE"));
    // One distinct model type is returned as stored. Any two distinct types give "2" whatever
    // their values, for example "0" and "1". None, or more than two, give "-1".
    if (types.size() == 1) return types.first();
    if (types.size() == 2) return QStringLiteral("2");
    return QStringLiteral("-1");
}

namespace {
QString defaultName(const QString &templateId, const QString &kind, bool item) {
    // The model is the template's IFHD flag as text, for example 1 becomes "1", matched against
    // MODEL_TYPE. If that flag is not a number, this raises just as GetIsHD does.
    const QString model = QString::number(TInvoiceCommonClass::GetIsHD(templateId));
    // Only rows flagged IFdefault '1' count. Because these are inner joins, a default row whose
    // code has no name row is dropped. The query uses the invoice connection, unlike the GetAll
    // functions, which take the caller's.
    const QString sql =
        item ? QStringLiteral("select i.IT_NAME as NAME from CN_INVOICEWRITE w, ZN_ITEMTYPE i where i.IT_CODE=w.IT_CODE "
                              "and w.CBI_INVOICECODE=:KIND and w.MODEL_TYPE=:MODEL and w.IFdefault='1' order by w.rowid")
             : QStringLiteral("select t.TT_NAME as NAME from CN_INVOICEWRITE w, ZN_TRADETYPE t where t.TT_CODE=w.TT_CODE "
                              "and w.CBI_INVOICECODE=:KIND and w.MODEL_TYPE=:MODEL and w.IFdefault='1' order by w.rowid");
    db::Connection &c = invoiceConnection();
    return firstValue(c, sql, {{QStringLiteral("KIND"), kind}, {QStringLiteral("MODEL"), model}},
                      QStringLiteral("NAME"));
}
}  // namespace

QString TInvoiceCommonClass::GetDefaultITName(const QString &templateId, const QString &kind) {
    return defaultName(templateId, kind, true);
}

QString TInvoiceCommonClass::GetDefaultTTName(const QString &templateId, const QString &kind) {
    return defaultName(templateId, kind, false);
}

QString TInvoiceCommonClass::GetZhInvoiceName(const QString &kindNo, db::Connection &conn) {
    return firstValue(conn, QStringLiteral("select DH_INVOICENAME from CN_HISTORYINVOICENAME where DH_INVOICENO=:NO"),
                      {{QStringLiteral("NO"), kindNo}}, QStringLiteral("DH_INVOICENAME"));
}

// True when at least one history row matches both the kind number and the name.
bool TInvoiceCommonClass::isHistoryInvNameExists(const QString &kindNo, const QString &name, db::Connection &conn) {
    return countOf(conn,
                   QStringLiteral("select count(*) from CN_HISTORYINVOICENAME where DH_INVOICENO=:NO and "
                                  "DH_INVOICENAME=:NAME"),
                   {{QStringLiteral("NO"), kindNo}, {QStringLiteral("NAME"), name}}) > 0;
}

}  // namespace qx::common
