// Invoice services: approval, selling lists, issued invoices, print templates, dictionaries,
// currencies, payment types and operators.
#include "services/InvoiceInternal.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceClientStore.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/ui/Dialogs.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>

namespace qx::common {

namespace invoice_detail {

db::Connection &invoiceConnection() {
    // Raises rather than returning, so a missing data module surfaces as the same db::Error the
    // callers already catch.
    if (!DM_DB) throw db::Error(QStringLiteral("no data module"));
    return DM_DB->AC_Sys_Invoice();
}

// A failed statement, no row and several rows all give an empty text here, so callers cannot tell
// these cases apart.
QString onlyValue(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column) {
    try {
        db::Query q(conn, sql);
        bindAll(q, params);
        q.open();
        return q.rowCount() == 1 ? q.text(column) : QString();
    } catch (const db::Error &) {
        return {};
    }
}

// A failed statement gives an empty text, the same as when no row is found.
QString firstValue(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &column) {
    try {
        db::Query q(conn, sql);
        bindAll(q, params);
        q.open();
        return q.eof() ? QString() : q.text(column);
    } catch (const db::Error &) {
        return {};
    }
}

// Returns fallback when the statement fails. A caller that needs to tell a failure from a count of
// zero passes a negative fallback, as IsInvoiceChageOff does with -1.
qint64 countOf(db::Connection &conn, const QString &sql, const QVariantMap &params, qint64 fallback) {
    try {
        db::Query q(conn, sql);
        bindAll(q, params);
        return q.scalar().toLongLong();
    } catch (const db::Error &) {
        return fallback;
    }
}

bool parseNumber(const QString &text, qint64 &n) {
    const QString t = text.trimmed();
    // The limit of 18 characters keeps every accepted number inside qint64. Blank, signed or
    // non-digit input is refused.
    if (t.isEmpty() || t.size() > 18) return false;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    n = t.toLongLong();
    return true;
}

}  // namespace invoice_detail

using namespace invoice_detail;

namespace {

// Every text, the last included, is followed by end; an empty list gives an empty text.
QString joinedLines(const QStringList &list, const QString &end) {
    QString out;
    for (const QString &s : list) out += s + end;
    return out;
}

// Unlike the look-ups above, this lets db::Error reach the caller, so each caller wraps it in its
// own try or in onInvoice.
QStringList column(db::Connection &conn, const QString &sql, const QVariantMap &params, const QString &col) {
    QStringList out;
    db::Query q(conn, sql);
    bindAll(q, params);
    for (q.open(); !q.eof(); q.next()) out << q.text(col);
    return out;
}
}  // namespace

// ---------------------------------------------------------------- approval, selling lists and stock

std::unique_ptr<TConfirmRec> TInvoiceCommonClass::GetConfirmRec(db::Connection &conn) {
    // Returns null both when the store has no approval record and when reading it fails.
    try {
        std::optional<TConfirmRec> r = InvoiceClientStore(conn).approval();
        return r ? std::make_unique<TConfirmRec>(std::move(*r)) : nullptr;
    } catch (const db::Error &) {
        return nullptr;
    }
}

// Returns null both when no single selling list is in use and when reading fails.
std::unique_ptr<TTInvoiceRec> TInvoiceCommonClass::GetInvoiceRec(db::Connection &conn) {
    try {
        std::optional<TTInvoiceRec> r = InvoiceClientStore(conn).onlySellListInUse();
        return r ? std::make_unique<TTInvoiceRec>(std::move(*r)) : nullptr;
    } catch (const db::Error &) {
        return nullptr;
    }
}

bool TInvoiceCommonClass::Is_InvCode_PartIN_DB(const QString &kind, const QString &invoiceCode,
                                               const QString &first, const QString &last, db::Connection &conn) {
    qint64 f = 0, l = 0;
    // Bounds that are not plain digits give false, as if nothing overlapped.
    if (!parseNumber(first, f) || !parseNumber(last, l)) return false;
    // Counts sold ranges of style '0' that overlap the asked range: stored start ≤ last and stored
    // end ≥ first. For example, stored 101–200 against asked 150–250 gives 101 ≤ 250 and 200 ≥
    // 150, so it counts. CAST makes "0099" and "99" compare equal.
    return countOf(conn,
                   QStringLiteral("select count(*) from CN_SELLLIST where CNSL_OPERATESTYLE='0' and "
                                  "ZBI_INVOICECODE=:KIND and ZIC_INVOICECODE=:CODE and "
                                  "CAST(CNSL_INVOICENOSTART AS INTEGER)<=:LAST and CAST(CNSL_INVOICENOEND AS INTEGER)>=:FIRST"),
                   {{QStringLiteral("KIND"), kind}, {QStringLiteral("CODE"), invoiceCode},
                    {QStringLiteral("FIRST"), f}, {QStringLiteral("LAST"), l}}) > 0;
}

bool TInvoiceCommonClass::Is_InvCode_PartIn(const QString &first1, const QString &last1, const QString &first2,
                                            const QString &last2) {
    // Two ranges overlap when each one starts no later than the other ends. The comparison is on
    // text, which follows numeric order only for numbers of the same width. For example,
    // "0001"–"0010" and "0005"–"0020" overlap, since "0001" ≤ "0020" and "0005" ≤ "0010".
    return first1.compare(last2) <= 0 && first2.compare(last1) <= 0;
}

QString TInvoiceCommonClass::GetLastInvoiceSellTime(db::Connection &conn) {
    const QString latest =
        firstValue(conn, QStringLiteral("select max(CNSL_GAININVOICEDATE) as D from CN_SELLLIST"), {}, QStringLiteral("D"));
    // An empty result, whether from no rows or a failed read, or a text StrToDateTimeX cannot
    // parse, gives an empty string rather than a date.
    const QDateTime dt = StrToDateTimeX(latest);
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

int TInvoiceCommonClass::CheckInvoiceEnabled(const QString &, const QString &invoiceCode, const QString &number,
                                             db::Connection &conn) {
    qint64 n = 0;
    // A number that is not plain digits gives 0, as if no stock book held it.
    if (!parseNumber(number, n)) return 0;
    // Counts the stock book entries of this invoice code whose integer range contains the number.
    return static_cast<int>(countOf(conn,
                                    QStringLiteral("select count(*) from CN_STOREBOOK where INVOICE_CODE=:CODE and "
                                                   "CAST(INVOICE_STARTCODE AS INTEGER)<=:N and CAST(INVOICE_ENDCODE AS INTEGER)>=:N"),
                                    {{QStringLiteral("CODE"), invoiceCode}, {QStringLiteral("N"), n}}));
}

// ---------------------------------------------------------------- issued invoices

int TInvoiceCommonClass::IsInvoiceChageOff(const QString &invoiceCode, const QString &number, db::Connection &conn) {
    // The fallback of -1 separates a failed read, reported as 2, from "not written off" (0). A
    // result of 1 means some type '1' invoice names this code and number as its source.
    const qint64 n = countOf(conn,
                             QStringLiteral("select count(*) from CN_UPINVOICEINFO where CUL_INVOICETYPE='1' and "
                                            "CUL_SOURINVOICECODE=:CODE and CUL_SOURSTARTNUM=:NUMBER"),
                             {{QStringLiteral("CODE"), invoiceCode}, {QStringLiteral("NUMBER"), number}}, -1);
    if (n < 0) return 2;
    return n > 0 ? 1 : 0;
}

QString TInvoiceCommonClass::getUsedInvoicePFBH(const QString &invoiceCode, const QString &number) {
    // Returns the invoice kind under which this code and number was issued, or an empty text when
    // none is recorded.
    return onInvoice(QString(), [&](db::Connection &c) {
        return firstValue(c,
                          QStringLiteral("select ZBI_INVOICECODE from CN_UPINVOICEINFO where ZIC_INVOICECODE=:CODE and "
                                         "CUL_STARTNUM=:NUMBER"),
                          {{QStringLiteral("CODE"), invoiceCode}, {QStringLiteral("NUMBER"), number}},
                          QStringLiteral("ZBI_INVOICECODE"));
    });
}

bool TInvoiceCommonClass::checkInvoiceIfInUpInvoiceinfo(const QString &invoiceCode, const QString &number) {
    return onInvoice(false, [&](db::Connection &c) {
        // True when at least one issued-invoice row has this code and number.
        return countOf(c,
                       QStringLiteral("select count(*) from CN_UPINVOICEINFO where ZIC_INVOICECODE=:CODE and "
                                      "CUL_STARTNUM=:NUMBER"),
                       {{QStringLiteral("CODE"), invoiceCode}, {QStringLiteral("NUMBER"), number}}) > 0;
    });
}

int TInvoiceCommonClass::GetCurMonthCount(db::Connection &conn) {
    // The interval is half-open: from the 1st of the current month up to, but not including, the
    // 1st of the next. addMonths carries December into January of the next year.
    const QDate today = now().date();
    const QDate from(today.year(), today.month(), 1);
    // The bounds are compared as text, so a ZBTAX_DATE that begins with a yyyy-MM-dd day and
    // carries a time after it still falls inside its month.
    return static_cast<int>(countOf(conn,
                                    QStringLiteral("select count(*) from CN_UPINVOICEINFO where ZBTAX_DATE>=:FROM and "
                                                   "ZBTAX_DATE<:TO"),
                                    {{QStringLiteral("FROM"), from.toString(QStringLiteral("yyyy-MM-dd"))},
                                     {QStringLiteral("TO"), from.addMonths(1).toString(QStringLiteral("yyyy-MM-dd"))}}));
}

int TInvoiceCommonClass::GetJsCount_WBZL(const QString &fileCode) {
    // Counts the items recorded under this file code.
    return onInvoice(0, [&](db::Connection &c) {
        return static_cast<int>(countOf(
            c, QStringLiteral("select count(*) from CN_INVOICEINFOMODEINFO_ITEM where CIMI_FILECODE=:KEY"),
            {{QStringLiteral("KEY"), fileCode}}));
    });
}

namespace {
template <typename R>
void clearTexts(R *rec, int count) {
    if (!rec) return;
    for (int i = 0; i < count; ++i) rec->text(i).clear();
}
}  // namespace

// Each count is the number of leading text fields of that record type that are cleared.
void TInvoiceCommonClass::Cls_UPINVOICEINFO_Entry(TCN_UPINVOICEINFO *rec) { clearTexts(rec, 42); }
void TInvoiceCommonClass::Cls_UPINVOICEINFO_ITEM_Entry(TCN_UPINVOICEINFO_ITEM *rec) { clearTexts(rec, 9); }
void TInvoiceCommonClass::Cls_UPINVOICEINFO_REPITEM_Entry(TCN_UPINVOICEINFO_REPITEM *rec) { clearTexts(rec, 8); }
void TInvoiceCommonClass::Cls_UPINVOICEINFODK_Entry(TCN_UPINVOICEINFODK *rec) { clearTexts(rec, 40); }
void TInvoiceCommonClass::Cls_UPINVOICEINFODK_ITEM_Entry(TCN_UPINVOICEINFODK_ITEM *rec) { clearTexts(rec, 8); }

// ---------------------------------------------------------------- print templates

QString TInvoiceCommonClass::GetCellFileName(const QString &templateId) {
    return onInvoice(QString(), [&](db::Connection &c) {
        // Returns the cell file name of the template, or an empty text when the template is
        // unknown.
        return firstValue(c, QStringLiteral("select ZPT_CELLNAME from ZN_PRINTTEMPLATE where ZPT_ID=:ID"),
                          {{QStringLiteral("ID"), templateId}}, QStringLiteral("ZPT_CELLNAME"));
    });
}

QString TInvoiceCommonClass::GetCellFileType(const QString &kind, int foreignCurrency, int model) {
    return onInvoice(QString(), [&](db::Connection &c) {
        // Picks the first template linked to this invoice kind, by link rowid, whose
        // foreign-currency and model flags equal the given ones.
        return firstValue(c,
                          QStringLiteral("select t.ZPT_ID from CN_INVOICECODETOCELL c, ZN_PRINTTEMPLATE t where "
                                         "c.ZPT_ID=t.ZPT_ID and c.ZBI_INVOICECODE=:KIND and t.ZPT_IFWB=:WB and "
                                         "t.ZPT_IFHD=:HD order by c.rowid"),
                          {{QStringLiteral("KIND"), kind}, {QStringLiteral("WB"), foreignCurrency},
                           {QStringLiteral("HD"), model}},
                          QStringLiteral("ZPT_ID"));
    });
}

int TInvoiceCommonClass::GetIsHD(const QString &templateId) {
    return onInvoice(0, [&](db::Connection &c) {
        // The flag is read as text and converted with toInt, so an unknown template or an empty
        // value reads as 0.
        return firstValue(c, QStringLiteral("select ZPT_IFHD from ZN_PRINTTEMPLATE where ZPT_ID=:ID"),
                          {{QStringLiteral("ID"), templateId}}, QStringLiteral("ZPT_IFHD"))
            .toInt();
    });
}

int TInvoiceCommonClass::GetMoneyType(const QString &templateId) {
    return onInvoice(0, [&](db::Connection &c) {
        // Read the same way as GetIsHD: an unknown template gives 0.
        return firstValue(c, QStringLiteral("select ZPT_IFWB from ZN_PRINTTEMPLATE where ZPT_ID=:ID"),
                          {{QStringLiteral("ID"), templateId}}, QStringLiteral("ZPT_IFWB"))
            .toInt();
    });
}

int TInvoiceCommonClass::GetCellFileMode(const QString &templateId) {
    // Each flag is fetched by its own query. Both set gives 4, model only gives 3, foreign
    // currency only gives 2, and neither gives 1.
    const bool wb = GetMoneyType(templateId) != 0, hd = GetIsHD(templateId) != 0;
    if (wb && hd) return 4;
    if (hd) return 3;
    if (wb) return 2;
    return 1;
}

bool TInvoiceCommonClass::SetPrintProp(int left, int top, const QString &templateId, db::Connection &conn) {
    try {
        // Returns true whenever the statement runs, whether or not a template has that id.
        db::Query q(conn, QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=:LEFT, ZPT_TOP=:TOP where ZPT_ID=:ID"));
        q.bind(QStringLiteral("LEFT"), left).bind(QStringLiteral("TOP"), top).bind(QStringLiteral("ID"), templateId);
        q.exec();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

bool TInvoiceCommonClass::GetPrintProp(int &left, int &top, const QString &templateId, db::Connection &conn) {
    try {
        db::Query q(conn, QStringLiteral("select ZPT_LEFT, ZPT_TOP from ZN_PRINTTEMPLATE where ZPT_ID=:ID"));
        q.bind(QStringLiteral("ID"), templateId).open();
        // Anything but exactly one row gives false, and left and top are then left unchanged.
        if (q.rowCount() != 1) return false;
        left = static_cast<int>(q.integer(QStringLiteral("ZPT_LEFT")));
        top = static_cast<int>(q.integer(QStringLiteral("ZPT_TOP")));
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

std::optional<QStringList> TInvoiceCommonClass::GetCellPosInfoListByCellNo(const QString &templateId) {
    try {
        // invoiceConnection may itself raise db::Error, which the catch below turns into nullopt.
        const QString info = firstValue(invoiceConnection(),
                                        QStringLiteral("select ZPT_CELLPOSINFO from ZN_PRINTTEMPLATE where ZPT_ID=:ID"),
                                        {{QStringLiteral("ID"), templateId}}, QStringLiteral("ZPT_CELLPOSINFO"));
        // A blank or missing position text gives nullopt rather than an empty list.
        if (info.trimmed().isEmpty()) return std::nullopt;
        // Items "name=value" separated by ";" (line breaks are accepted as well).
        QStringList items;
        // Runs of ';', CR and LF all split the text, and blank pieces are dropped. For example,
        // "left=10; top=20\r\n" gives "left=10" and "top=20".
        for (QString item : info.split(QRegularExpression(QStringLiteral("[;\\r\\n]+")), Qt::SkipEmptyParts)) {
            item = item.trimmed();
            if (!item.isEmpty()) items << item;
        }
        return items;
    } catch (const db::Error &) {
        return std::nullopt;
    }
}

int TInvoiceCommonClass::GetCellPosInfoByName(const QString &templateId, const QString &name) {
    const auto items = GetCellPosInfoListByCellNo(templateId);
    if (!items) return 0;
    for (const QString &item : *items) {
        const int eq = item.indexOf(QLatin1Char('='));
        // Uses the first item whose name before the first '=' matches once trimmed; eq > 0 skips
        // items that start with '='. For example, "top = 20" with name "top" gives 20. Returns 0
        // when no item matches or the value is not a number.
        if (eq > 0 && item.left(eq).trimmed() == name) return item.mid(eq + 1).trimmed().toInt();
    }
    return 0;
}

// ---------------------------------------------------------------- trade and item classes

QString TInvoiceCommonClass::GetCUL_TID(const QString &tradeName, db::Connection &conn) {
    // Returns an empty text when no trade type or several trade types have this name.
    return onlyValue(conn, QStringLiteral("select TT_CODE from ZN_TRADETYPE where TT_NAME=:NAME"),
                     {{QStringLiteral("NAME"), tradeName}}, QStringLiteral("TT_CODE"));
}

QString TInvoiceCommonClass::GetZhCUL_TID(const QString &tradeCode, db::Connection &conn) {
    // Returns an empty text unless exactly one trade type has this code.
    return onlyValue(conn, QStringLiteral("select TT_NAME from ZN_TRADETYPE where TT_CODE=:CODE"),
                     {{QStringLiteral("CODE"), tradeCode}}, QStringLiteral("TT_NAME"));
}

QString TInvoiceCommonClass::GetIT_CODE(const QString &itemName, db::Connection &conn) {
    // Returns an empty text unless exactly one item type has this name.
    return onlyValue(conn, QStringLiteral("select IT_CODE from ZN_ITEMTYPE where IT_NAME=:NAME"),
                     {{QStringLiteral("NAME"), itemName}}, QStringLiteral("IT_CODE"));
}

QString TInvoiceCommonClass::GetZhIT_CODE(const QString &itemCode, db::Connection &conn) {
    // Returns an empty text unless exactly one item type has this code.
    return onlyValue(conn, QStringLiteral("select IT_NAME from ZN_ITEMTYPE where IT_CODE=:CODE"),
                     {{QStringLiteral("CODE"), itemCode}}, QStringLiteral("IT_NAME"));
}

namespace {
// The distinct codes of `codeCol` of the rows, in first-seen order, each as its name (codes
// without a name are left out), each followed by CR LF.
QString namesOfCodes(db::Query &q, const QString &nameCol) {
    QSet<QString> seen;
    QString out;
    for (q.open(); !q.eof(); q.next()) {
        const QString code = q.text(QStringLiteral("CODE"));
        // The code is marked as seen before the name test, so each code is considered once, at its
        // first row.
        if (seen.contains(code)) continue;
        seen.insert(code);
        // A null name, meaning the subquery found no name for the code, leaves the code out of the
        // text.
        if (q.isNull(nameCol)) continue;
        out += q.text(nameCol) + QStringLiteral("\r\n");
    }
    return out;
}
}  // namespace

QString TInvoiceCommonClass::GetAllXMFL(const QString &kind, const QString &modelType, const QString &tradeName,
                                        db::Connection &conn) {
    try {
        // For each allowed row, the subquery fetches the first item name by rowid, so duplicated
        // item-type rows still give one name per code.
        db::Query q(conn, QStringLiteral(
                              "select w.IT_CODE as CODE, (select i.IT_NAME from ZN_ITEMTYPE i where i.IT_CODE=w.IT_CODE "
                              "order by i.rowid limit 1) as NAME from CN_INVOICEWRITE w where w.CBI_INVOICECODE=:KIND "
                              "and w.MODEL_TYPE=:MODEL and w.TT_CODE in (select TT_CODE from ZN_TRADETYPE where "
                              "TT_NAME=:TRADE) order by w.rowid"));
        q.bind(QStringLiteral("KIND"), kind).bind(QStringLiteral("MODEL"), modelType).bind(QStringLiteral("TRADE"), tradeName);
        return namesOfCodes(q, QStringLiteral("NAME"));
    } catch (const db::Error &) {
        return {};
    }
}

QString TInvoiceCommonClass::GetAllHYFL(const QString &kind, const QString &modelType, db::Connection &conn) {
    try {
        db::Query q(conn, QStringLiteral(
                              "select w.TT_CODE as CODE, (select t.TT_NAME from ZN_TRADETYPE t where t.TT_CODE=w.TT_CODE "
                              "order by t.rowid limit 1) as NAME from CN_INVOICEWRITE w where w.CBI_INVOICECODE=:KIND "
                              "and w.MODEL_TYPE=:MODEL order by w.rowid"));
        q.bind(QStringLiteral("KIND"), kind).bind(QStringLiteral("MODEL"), modelType);
        return namesOfCodes(q, QStringLiteral("NAME"));
    } catch (const db::Error &) {
        return {};
    }
}

QString TInvoiceCommonClass::GetModeType(const QString &kind, db::Connection &conn) {
    try {
        const QStringList types =
            column(conn, QStringLiteral("select distinct MODEL_TYPE from CN_INVOICEWRITE where CBI_INVOICECODE=:KIND"),
                   {{QStringLiteral("KIND"), kind}}, QStringLiteral("MODEL_TYPE"));
        // A single model type is returned as stored, and exactly two give "2". No rows, more than
        // two, or a failed read give "-1".
        if (types.size() == 1) return types.first();
        if (types.size() == 2) return QStringLiteral("2");
        return QStringLiteral("-1");
    } catch (const db::Error &) {
        return QStringLiteral("-1");
    }
}

namespace {
QString defaultName(const QString &templateId, const QString &kind, bool item) {
    // The template's model flag, as text, selects which MODEL_TYPE rows count toward the default.
    const QString model = QString::number(TInvoiceCommonClass::GetIsHD(templateId));
    const QString sql =
        item ? QStringLiteral("select i.IT_NAME as NAME from CN_INVOICEWRITE w, ZN_ITEMTYPE i where i.IT_CODE=w.IT_CODE "
                              "and w.CBI_INVOICECODE=:KIND and w.MODEL_TYPE=:MODEL and w.IFdefault='1' order by w.rowid")
             : QStringLiteral("select t.TT_NAME as NAME from CN_INVOICEWRITE w, ZN_TRADETYPE t where t.TT_CODE=w.TT_CODE "
                              "and w.CBI_INVOICECODE=:KIND and w.MODEL_TYPE=:MODEL and w.IFdefault='1' order by w.rowid");
    return onInvoice(QString(), [&](db::Connection &c) {
        // Takes the first row marked IFdefault='1' by rowid; an empty text when none is marked.
        return firstValue(c, sql, {{QStringLiteral("KIND"), kind}, {QStringLiteral("MODEL"), model}},
                          QStringLiteral("NAME"));
    });
}
}  // namespace

QString TInvoiceCommonClass::GetDefaultITName(const QString &templateId, const QString &kind) {
    return defaultName(templateId, kind, true);
}

QString TInvoiceCommonClass::GetDefaultTTName(const QString &templateId, const QString &kind) {
    return defaultName(templateId, kind, false);
}

QString TInvoiceCommonClass::GetZhInvoiceName(const QString &kindNo, db::Connection &conn) {
    // Returns the first recorded name of this invoice kind number, or an empty text.
    return firstValue(conn, QStringLiteral("select DH_INVOICENAME from CN_HISTORYINVOICENAME where DH_INVOICENO=:NO"),
                      {{QStringLiteral("NO"), kindNo}}, QStringLiteral("DH_INVOICENAME"));
}

bool TInvoiceCommonClass::isHistoryInvNameExists(const QString &kindNo, const QString &name, db::Connection &conn) {
    // True when this exact kind number and name pair is already recorded.
    return countOf(conn,
                   QStringLiteral("select count(*) from CN_HISTORYINVOICENAME where DH_INVOICENO=:NO and "
                                  "DH_INVOICENAME=:NAME"),
                   {{QStringLiteral("NO"), kindNo}, {QStringLiteral("NAME"), name}}) > 0;
}

// ---------------------------------------------------------------- dictionaries

namespace {
QStringList dictColumn(const QString &dictType, const QString &col, bool leaveOutPriceType5) {
    return onInvoice(QStringList(), [&](db::Connection &c) {
        QStringList out;
        db::Query q(c, QStringLiteral("select DICTID, DICTNAME from SYS_DICT_ENTRY where DICTTYPEID=:TYPE "
                                      "order by SORTNO, rowid"));
        q.bind(QStringLiteral("TYPE"), dictType);
        for (q.open(); !q.eof(); q.next()) {
            // Entry "5" is dropped only for the price-type dictionary, and only when the caller
            // asks; GetAllDictNameStrByType is the one that does.
            if (leaveOutPriceType5 && dictType == QLatin1String("dict_pricetype") &&
                q.text(QStringLiteral("DICTID")) == QLatin1String("5"))
                continue;
            out << q.text(col);
        }
        return out;
    });
}
}  // namespace

QStringList TInvoiceCommonClass::GetAllDictIdByType(const QString &dictType) {
    // Ids in SORTNO order, ties broken by rowid.
    return dictColumn(dictType, QStringLiteral("DICTID"), false);
}

QStringList TInvoiceCommonClass::GetAllDictNameByType(const QString &dictType) {
    return dictColumn(dictType, QStringLiteral("DICTNAME"), false);
}

QString TInvoiceCommonClass::GetAllDictIdStrByType(const QString &dictType) {
    return joinedLines(dictColumn(dictType, QStringLiteral("DICTID"), false), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetAllDictNameStrByType(const QString &dictType) {
    // Names joined one per line, each line ending in "\n".
    return joinedLines(dictColumn(dictType, QStringLiteral("DICTNAME"), true), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetDictByTypeAndId(const QString &dictType, const QString &id) {
    return onInvoice(QString(), [&](db::Connection &c) {
        // Returns an empty text when the id is unknown or appears more than once in the type.
        return onlyValue(c, QStringLiteral("select DICTNAME from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTID=:ID"),
                         {{QStringLiteral("TYPE"), dictType}, {QStringLiteral("ID"), id}}, QStringLiteral("DICTNAME"));
    });
}

QString TInvoiceCommonClass::GetDictByTypeAndName(const QString &dictType, const QString &name) {
    return onInvoice(QString(), [&](db::Connection &c) {
        // Returns an empty text unless exactly one entry of the type has this name.
        return onlyValue(c, QStringLiteral("select DICTID from SYS_DICT_ENTRY where DICTTYPEID=:TYPE and DICTNAME=:NAME"),
                         {{QStringLiteral("TYPE"), dictType}, {QStringLiteral("NAME"), name}}, QStringLiteral("DICTID"));
    });
}

// ---------------------------------------------------------------- currencies and payment types

QStringList TInvoiceCommonClass::GetAllMCT_NAMEStrList(db::Connection &conn) {
    try {
        // Leaves out the one currency whose name is bound to :YUAN and keeps the others in rowid
        // order. A failed read gives an empty list.
        return column(conn, QStringLiteral("select MCT_NAME from ZN_CURRENCYTYPE where MCT_NAME<>:YUAN order by rowid"),
                      {{QStringLiteral("YUAN"), QStringLiteral("人民币元")}}, QStringLiteral("MCT_NAME"));
    } catch (const db::Error &) {
        return {};
    }
}

QString TInvoiceCommonClass::GetAllMCT_NAME(db::Connection &conn) {
    // One name per line; an empty text when there are none or the read failed.
    return joinedLines(GetAllMCT_NAMEStrList(conn), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetMCT_ID(const QString &name, db::Connection &conn) {
    // Returns an empty text unless exactly one currency has this name.
    return onlyValue(conn, QStringLiteral("select MCT_ID from ZN_CURRENCYTYPE where MCT_NAME=:NAME"),
                     {{QStringLiteral("NAME"), name}}, QStringLiteral("MCT_ID"));
}

QString TInvoiceCommonClass::GetMCT_NAME(const QString &id, db::Connection &conn) {
    // Returns an empty text unless exactly one currency has this id.
    return onlyValue(conn, QStringLiteral("select MCT_NAME from ZN_CURRENCYTYPE where MCT_ID=:ID"),
                     {{QStringLiteral("ID"), id}}, QStringLiteral("MCT_NAME"));
}

bool TInvoiceCommonClass::IsMCT_VALID(const QString &id, db::Connection &conn) {
    // True when the id is in the currency table.
    return countOf(conn, QStringLiteral("select count(*) from ZN_CURRENCYTYPE where MCT_ID=:ID"),
                   {{QStringLiteral("ID"), id}}) > 0;
}

double TInvoiceCommonClass::GetHLByMCT_Id(const QString &id, db::Connection &conn) {
    try {
        db::Query q(conn, QStringLiteral("select MCT_VALUE from ZN_MCTHISTORY where MCT_ID=:ID order by rowid"));
        q.bind(QStringLiteral("ID"), id).open();
        // Uses the first history row by rowid. No row and a failed read both give 0.0, the same as
        // a stored rate of zero.
        return q.eof() ? 0.0 : q.number(QStringLiteral("MCT_VALUE"));
    } catch (const db::Error &) {
        return 0.0;
    }
}

bool TInvoiceCommonClass::SetHLByMCT_Id(const QString &id, double rate, db::Connection &conn) {
    try {
        const QString today = now().toString(QStringLiteral("yyyy-MM-dd"));
        db::Transaction t(conn);
        // Chooses insert or update by whether the currency already has history rows. The update
        // rewrites every row of that id with today's date.
        db::Query count(conn, QStringLiteral("select count(*) from ZN_MCTHISTORY where MCT_ID=:ID"));
        count.bind(QStringLiteral("ID"), id);
        if (count.scalar().toLongLong() == 0) {
            db::Query q(conn, QStringLiteral("insert into ZN_MCTHISTORY (MCT_ID, MCT_VALUE, MCT_DATE) values (:ID, :RATE, :DAY)"));
            q.bind(QStringLiteral("ID"), id).bind(QStringLiteral("RATE"), rate).bind(QStringLiteral("DAY"), today).exec();
        } else {
            db::Query q(conn, QStringLiteral("update ZN_MCTHISTORY set MCT_VALUE=:RATE, MCT_DATE=:DAY where MCT_ID=:ID"));
            q.bind(QStringLiteral("ID"), id).bind(QStringLiteral("RATE"), rate).bind(QStringLiteral("DAY"), today).exec();
        }
        // Returns true only after the commit; a failure before it gives false.
        t.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

QString TInvoiceCommonClass::GetAllPayTypeStr() {
    return onInvoice(QString(), [&](db::Connection &c) {
        // Payment type names in rowid order, one per line.
        return joinedLines(column(c, QStringLiteral("select PAYTYPENAME from ZN_PAYTYPE order by rowid"), {},
                                  QStringLiteral("PAYTYPENAME")),
                           QStringLiteral("\n"));
    });
}

QString TInvoiceCommonClass::GetPayTypeIdByName(const QString &name) {
    return onInvoice(QString(), [&](db::Connection &c) {
        // The first id by rowid when several payment types share the name.
        return firstValue(c, QStringLiteral("select PAYTYPEID from ZN_PAYTYPE where PAYTYPENAME=:NAME order by rowid"),
                          {{QStringLiteral("NAME"), name}}, QStringLiteral("PAYTYPEID"));
    });
}

QString TInvoiceCommonClass::GetPayTypeName(const QString &id) {
    return onInvoice(QString(), [&](db::Connection &c) {
        // The first name by rowid for this id, or an empty text.
        return firstValue(c, QStringLiteral("select PAYTYPENAME from ZN_PAYTYPE where PAYTYPEID=:ID order by rowid"),
                          {{QStringLiteral("ID"), id}}, QStringLiteral("PAYTYPENAME"));
    });
}

// ---------------------------------------------------------------- operators

namespace {
std::optional<QStringList> usersOfType(db::Connection &conn, const QString &type) {
    try {
        // Returns nullopt on a failed read, which sets it apart from an empty list when no user of
        // the type exists.
        return column(conn, QStringLiteral("select U_USERNAME from U_USER where U_USERTYPE=:TYPE order by rowid"),
                      {{QStringLiteral("TYPE"), type}}, QStringLiteral("U_USERNAME"));
    } catch (const db::Error &) {
        return std::nullopt;
    }
}
}  // namespace

std::optional<QStringList> TInvoiceCommonClass::GetAllUser(db::Connection &conn) {
    // Users of type "1".
    return usersOfType(conn, QStringLiteral("1"));
}

std::optional<QStringList> TInvoiceCommonClass::GetAllUserWP(db::Connection &conn) {
    // Users of type "2".
    return usersOfType(conn, QStringLiteral("2"));
}

QString TInvoiceCommonClass::GetAllUserStr(db::Connection &conn) {
    // Both a failed read and no users give an empty text.
    return joinedLines(GetAllUser(conn).value_or(QStringList()), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetAllUserStrWP(db::Connection &conn) {
    return joinedLines(GetAllUserWP(conn).value_or(QStringList()), QStringLiteral("\n"));
}

QString TInvoiceCommonClass::GetUserID(const QString &userName, db::Connection &conn) {
    // Returns an empty text unless exactly one user has this name.
    return onlyValue(conn, QStringLiteral("select U_USERID from U_USER where U_USERNAME=:NAME"),
                     {{QStringLiteral("NAME"), userName}}, QStringLiteral("U_USERID"));
}

bool TInvoiceCommonClass::U_Logined(const QString &userId, const QString &password) {
    // The prompt shows only when both fields are empty; a single empty field goes on to the check
    // and fails there.
    if (userId.isEmpty() && password.isEmpty()) {
        ui::dialogs().showMessage(QStringLiteral("请输入用户名密码！"));
        return false;
    }
    const bool ok = onInvoice(false, [&](db::Connection &c) {
        db::Query q(c, QStringLiteral("select U_PASSWD from U_USER where U_USERID=:ID and U_USERTYPE='0'"));
        q.bind(QStringLiteral("ID"), userId);
        // Only users of type '0' are checked. Every row with this id is tried, and the first
        // password that verifies ends the loop with true.
        for (q.open(); !q.eof(); q.next())
            if (verifyOperatorPassword(q.text(QStringLiteral("U_PASSWD")), password)) return true;
        return false;
    });
    // A wrong password and a failed read show the same message.
    if (!ok) ui::dialogs().showMessage(QStringLiteral("用户名密码错误！"));
    return ok;
}

bool TInvoiceCommonClass::SetAdminUser(const QString &taxpayerId, db::Connection &conn) {
    try {
        // Only the row whose id is 'admin' is changed. Returns true whenever the statement runs,
        // even if no such row exists.
        db::Query q(conn, QStringLiteral("update U_USER set RTP_ID=:ID, U_USERTYPE='0', U_USERSTATUS='0' where U_USERID='admin'"));
        q.bind(QStringLiteral("ID"), taxpayerId).exec();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

bool TInvoiceCommonClass::ResetPassWd(const QString &password, db::Connection &conn) {
    try {
        db::Query q(conn, QStringLiteral("update U_USER set U_PASSWD=:PASSWD where U_USERID='admin'"));
        q.bind(QStringLiteral("PASSWD"), hashOperatorPassword(password));
        // The password is stored hashed. Returns true only when exec reports a positive count.
        return q.exec() > 0;
    } catch (const db::Error &) {
        return false;
    }
}

QString TInvoiceCommonClass::GetTaxPWD(const QString &taxpayerId) {
    try {
        // Reads from AC_CON, not from the invoice connection, and gives an empty text when there
        // is no data module.
        if (!DM_DB) return {};
        return firstValue(DM_DB->AC_CON(), QStringLiteral("select U_PASSWD from U_USERS where RTP_ID=:ID"),
                          {{QStringLiteral("ID"), taxpayerId}}, QStringLiteral("U_PASSWD"));
    } catch (const db::Error &) {
        return {};
    }
}

bool TInvoiceCommonClass::IsHasTaxPayer(const QString &taxpayerId, db::Connection &conn) {
    // True when the taxpayer id is in R_TAXPAYER.
    return countOf(conn, QStringLiteral("select count(*) from R_TAXPAYER where RTP_ID=:ID"),
                   {{QStringLiteral("ID"), taxpayerId}}) > 0;
}

}  // namespace qx::common
