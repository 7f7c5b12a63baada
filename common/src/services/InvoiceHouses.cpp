// Invoice services of real-estate developers: the invoices of each house, the cost declarations
// the bureau accepted, and the checks the real-estate screens ask for.
#include "services/InvoiceInternal.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceRows.h"

#include <QDate>

namespace qx::common {

using namespace invoice_detail;

namespace {
// The CUL_INVOICETYPE value that marks a valid invoice. The queries here test for '0' directly,
// and a type "4" request writes this value back.
const QString kValid = QStringLiteral("0");

// Two decimals, as the cost declaration writes its values.
QString twoDecimals(Currency c) {
    // Takes the sign off first, so rounding is symmetric, then rounds half away from zero at 100
    // units to the cent. For example, 123456 units gives (123456 + 50) / 100 = 1235 cents and
    // prints "12.35", and -123456 prints "-12.35".
    const qint64 a = c.units < 0 ? -c.units : c.units;
    const qint64 cents = (a + 50) / 100;
    // The minus sign is written only when the rounded cents are not zero, so -40 units (0 cents)
    // prints "0.00". The cents part is padded to two digits, so 5 cents prints "0.05".
    return QStringLiteral("%1%2.%3")
        .arg(c.units < 0 && cents != 0 ? QStringLiteral("-") : QString())
        .arg(cents / 100)
        .arg(cents % 100, 2, 10, QLatin1Char('0'));
}
}  // namespace

// ---------------------------------------------------------------- the invoices of a house

namespace {

// Sets what the house has left to invoice (its price less its valid invoices) and its sale status
// from its invoice list; raises db::Error when the house cannot be read or written, so that the
// save around it fails whole.
void updateHouse(db::Connection &c, const QString &houseId) {
    // Only type '0' rows count toward the invoiced sum. Changing a row's type in SetHasInvoice
    // therefore changes the house's remainder on the next recount.
    db::Query invoices(c, QStringLiteral("select CUL_SUMRMB from R_REALREG_HOUSESSUB where CUL_INVOICETYPE='0' "
                                         "and RRIRH_HOUSEID=:HOUSE"));
    invoices.bind(QStringLiteral("HOUSE"), houseId);
    // Summed as Currency rather than as doubles, so adding many amounts does not build up
    // floating-point error.
    Currency sum;
    for (invoices.open(); !invoices.eof(); invoices.next())
        sum = sum + Currency::fromVariant(invoices.value(QStringLiteral("CUL_SUMRMB")));
    db::Query house(c, QStringLiteral("select RRIRH_TOTALPRICE from R_REALREG_HOUSES where RRIRH_HOUSEID=:HOUSE order by rowid"));
    house.bind(QStringLiteral("HOUSE"), houseId).open();
    // With no house row nothing is written and no error is raised, so the surrounding save still
    // commits its invoice row.
    if (house.eof()) return;
    const Currency total = Currency::fromVariant(house.value(QStringLiteral("RRIRH_TOTALPRICE")));
    Currency left;
    QString status;
    // Example with a price of 100.00: nothing invoiced gives left 100.00 and status "0". Invoiced
    // 30.00 gives 70.00 and "1". Exactly 100.00 gives "2" with left at its default Currency.
    // Invoiced 120.00, or a negative sum other than the price, takes the last branch.
    if (sum.units == 0) {
        left = total;
        status = QStringLiteral("0");
    } else if (sum.units > 0 && sum < total) {
        left = total - sum;
        status = QStringLiteral("1");
    } else if (sum == total) {
        status = QStringLiteral("2");
    } else {
        return;  // more invoiced than the price: left as it is
    }
    // The remainder and the status are written in one statement. A db::Error here propagates into
    // SetHasInvoice's catch before its commit.
    db::Query q(c, QStringLiteral("update R_REALREG_HOUSES set RRIRH_UNINVOICEPRICE=:LEFT, RRIRH_SALESTATUS=:STATUS "
                                  "where RRIRH_HOUSEID=:HOUSE"));
    q.bind(QStringLiteral("LEFT"), left.toString())
        .bind(QStringLiteral("STATUS"), status)
        .bind(QStringLiteral("HOUSE"), houseId)
        .exec();
}

}  // namespace

// Types "0" and "1" add a new invoice row, and types "2", "3" and "4" change the type of existing
// rows. Any other type returns false with nothing written. After each accepted write, updateHouse
// recounts the house in the same transaction. Returns true only once the commit has run; a
// db::Error from the write or from the recount gives false.
bool TInvoiceCommonClass::SetHasInvoice(const QString &houseId, const QString &invoiceCode, const QString &number,
                                        const QString &invoiceType, const QString &amount, const QString &source,
                                        const QString &invoiceDate, const QString &settleFlag) {
    try {
        db::Connection &c = invoiceConnection();
        // A savepoint inside the caller's transaction: the invoice row and the house's remainder
        // land together or not at all.
        db::Transaction t(c);
        // On the insert path the amount must parse as Currency. It is stored as Currency::toString
        // renders it, not as the caller typed it.
        if (invoiceType == QLatin1String("0") || invoiceType == QLatin1String("1")) {
            bool ok = false;
            const Currency sum = Currency::fromString(amount, &ok);
            // An unreadable amount returns here, before any row is written and without a commit.
            if (!ok) return false;
            db::Query q(c, QStringLiteral(
                               "insert into R_REALREG_HOUSESSUB (RRIRH_HOUSEID, ZIC_INVOICECODE, CUL_STARTNUM, "
                               "CUL_INVOICETYPE, CUL_SUMRMB, CUL_INVOICESOURCE, ZBTAX_DATE, CUL_INVOICEDATE, SETTLEFLAG) "
                               "values (:HOUSE, :CODE, :NUMBER, :TYPE, :AMOUNT, :SOURCE, :NOW, :INVOICEDATE, :SETTLE)"));
            // ZBTAX_DATE records when the row was written, while the invoice's own date goes,
            // trimmed, into CUL_INVOICEDATE.
            q.bind(QStringLiteral("HOUSE"), houseId)
                .bind(QStringLiteral("CODE"), invoiceCode)
                .bind(QStringLiteral("NUMBER"), number)
                .bind(QStringLiteral("TYPE"), invoiceType)
                .bind(QStringLiteral("AMOUNT"), sum.toString())
                .bind(QStringLiteral("SOURCE"), source)
                .bind(QStringLiteral("NOW"), now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .bind(QStringLiteral("INVOICEDATE"), invoiceDate.trimmed())
                .bind(QStringLiteral("SETTLE"), settleFlag)
                .exec();
        } else if (invoiceType == QLatin1String("2") || invoiceType == QLatin1String("3") ||
                   invoiceType == QLatin1String("4")) {
            // "4" makes the invoice valid again.
            db::Query q(c, QStringLiteral("update R_REALREG_HOUSESSUB set CUL_INVOICETYPE=:TYPE where "
                                          "ZIC_INVOICECODE=:CODE and CUL_STARTNUM=:NUMBER"));
            // Rows are matched by invoice code and number alone, not by house. Every row with that
            // code and number gets the new type, but only houseId is recounted below.
            q.bind(QStringLiteral("TYPE"), invoiceType == QLatin1String("4") ? kValid : invoiceType)
                .bind(QStringLiteral("CODE"), invoiceCode)
                .bind(QStringLiteral("NUMBER"), number)
                .exec();
        } else {
            return false;
        }
        // Runs after the write, so the sum it reads already includes this row or type change. A
        // db::Error here skips the commit on the next line.
        updateHouse(c, houseId);
        t.commit();
    } catch (const db::Error &) {
        // caught: the cause stays in qx::lastWriteCause() for the caller's message.
        return false;
    }
    return true;
}

// Recounts one house with no transaction of its own. A db::Error from the look-up or the update
// reaches the caller uncaught.
void TInvoiceCommonClass::SetHouseInfo(const QString &houseId) { updateHouse(invoiceConnection(), houseId); }

// Lists the valid invoices of the house in rowid order, each as its number, a full-width comma,
// its amount and a full-width semicolon. Returns an empty text when there are none. Database
// errors reach the caller.
QString TInvoiceCommonClass::GetInvoiceHistory(const QString &houseId) {
    db::Connection &c = invoiceConnection();
    QString out;
    db::Query q(c, QStringLiteral("select CUL_STARTNUM, CUL_SUMRMB from R_REALREG_HOUSESSUB where "
                                  "CUL_INVOICETYPE='0' and RRIRH_HOUSEID=:HOUSE order by rowid"));
    q.bind(QStringLiteral("HOUSE"), houseId);
    for (q.open(); !q.eof(); q.next())
        out += q.text(QStringLiteral("CUL_STARTNUM")) + QStringLiteral("，") +
               Currency::fromVariant(q.value(QStringLiteral("CUL_SUMRMB"))).toString() + QStringLiteral("；");
    return out;
}

// Returns 0 when the house has no valid invoice with this code and number. Returns 2 when that
// invoice's SETTLEFLAG is anything but "0". Otherwise returns 1 if another valid invoice of the
// same house has SETTLEFLAG '1', and 0 if not. So 0 covers both "not found" and "nothing else
// settled". Only the first matching row by rowid is read.
int TInvoiceCommonClass::getIfcanDisable(const QString &houseId, const QString &invoiceCode, const QString &number) {
    db::Connection &c = invoiceConnection();
    db::Query q(c, QStringLiteral("select SETTLEFLAG from R_REALREG_HOUSESSUB where CUL_INVOICETYPE='0' and "
                                  "RRIRH_HOUSEID=:HOUSE and ZIC_INVOICECODE=:CODE and CUL_STARTNUM=:NUMBER order by rowid"));
    q.bind(QStringLiteral("HOUSE"), houseId).bind(QStringLiteral("CODE"), invoiceCode).bind(QStringLiteral("NUMBER"), number);
    q.open();
    if (q.eof()) return 0;
    if (q.text(QStringLiteral("SETTLEFLAG")) != QLatin1String("0")) return 2;
    // The not (...) clause keeps the invoice being asked about out of its own count.
    db::Query other(c, QStringLiteral("select count(*) from R_REALREG_HOUSESSUB where CUL_INVOICETYPE='0' and "
                                      "RRIRH_HOUSEID=:HOUSE and SETTLEFLAG='1' and "
                                      "not (ZIC_INVOICECODE=:CODE and CUL_STARTNUM=:NUMBER)"));
    other.bind(QStringLiteral("HOUSE"), houseId).bind(QStringLiteral("CODE"), invoiceCode).bind(QStringLiteral("NUMBER"), number);
    return other.scalar().toLongLong() > 0 ? 1 : 0;
}

namespace {
// The first row of `sql` (one key bound to :KEY) read into a new record; null when there is none.
template <typename Rec, typename Rows>
std::unique_ptr<Rec> firstRecord(const QString &sql, const QString &key, const Rows &rows) {
    // Returns null when the statement yields no row. Otherwise it lets rows.read fill a fresh
    // record from the first row and ignores any later rows. The Rows type must offer read(query,
    // record), and db::Error reaches the caller.
    db::Query q(invoiceConnection(), sql);
    q.bind(QStringLiteral("KEY"), key).open();
    if (q.eof()) return nullptr;
    auto r = std::make_unique<Rec>();
    rows.read(q, *r);
    return r;
}
}  // namespace

// Returns the first house row with this id by rowid, or null when there is none.
std::unique_ptr<Rec_R_REALREG_HOUSES> TInvoiceCommonClass::GetHouseInfo(const QString &houseId) {
    return firstRecord<Rec_R_REALREG_HOUSES>(
        QStringLiteral("select * from R_REALREG_HOUSES where RRIRH_HOUSEID=:KEY order by rowid"), houseId, rows::house());
}

// Returns the first project row with this id by rowid, or null when there is none.
std::unique_ptr<Rec_R_REALREG> TInvoiceCommonClass::GetRRIR(const QString &projectId) {
    return firstRecord<Rec_R_REALREG>(QStringLiteral("select * from R_REALREG where RRIR_ID=:KEY order by rowid"),
                                      projectId, rows::project());
}

// Totals the valid invoices of every house, not of one. The sum is kept in Currency and turned
// into a double only once, at the end. Database errors reach the caller.
double TInvoiceCommonClass::GetHasAmountOut() {
    db::Connection &c = invoiceConnection();
    db::Query q(c, QStringLiteral("select CUL_SUMRMB from R_REALREG_HOUSESSUB where CUL_INVOICETYPE='0'"));
    Currency sum;
    for (q.open(); !q.eof(); q.next()) sum = sum + Currency::fromVariant(q.value(QStringLiteral("CUL_SUMRMB")));
    return sum.toDouble();
}

// ---------------------------------------------------------------- further services

bool TInvoiceCommonClass::IsExistHYXMFL(const QString &kind, const QString &tradeCode, const QString &,
                                        const QString &itemCode) {
    // True when CN_INVOICEWRITE has at least one row with this invoice kind, trade code and item
    // code.
    db::Query q(invoiceConnection(), QStringLiteral("select count(*) from CN_INVOICEWRITE where CBI_INVOICECODE=:KIND "
                                                    "and TT_CODE=:TRADE and IT_CODE=:ITEM"));
    q.bind(QStringLiteral("KIND"), kind).bind(QStringLiteral("TRADE"), tradeCode).bind(QStringLiteral("ITEM"), itemCode);
    return q.scalar().toLongLong() > 0;
}

// Replaces the declaration of one project and period. The row with the same project, begin and end
// is deleted and the new one inserted in one transaction, so saving the same period twice leaves a
// single row. db::Error is not caught here; it reaches the caller before the commit.
void TInvoiceCommonClass::saveRealtyCost(const REALTY_COST &rec) {
    // A record that names no project cannot be kept: that is a failure, not "nothing to keep".
    if (rec.RRIR_ID.trimmed().isEmpty()) throw db::Error(QStringLiteral("cost record without a project"));
    db::Connection &c = invoiceConnection();
    db::Transaction t(c);
    // The delete trims its keys the same way the insert does, which is what lets a repeated
    // declaration find and replace the earlier row.
    db::Query del(c, QStringLiteral("delete from R_REALTYCOST where RRIR_ID=:ID and BEGINDATE=:BEGIN and ENDDATE=:END"));
    del.bind(QStringLiteral("ID"), rec.RRIR_ID.trimmed())
        .bind(QStringLiteral("BEGIN"), rec.BEGINDATE.trimmed())
        .bind(QStringLiteral("END"), rec.ENDDATE.trimmed())
        .exec();
    db::Query ins(c, QStringLiteral("insert into R_REALTYCOST (RRIR_ID, RRIR_NAME, BEGINDATE, ENDDATE, STATE, USERID, "
                                    "ITEMVALUES, ZBTAX_DATE) values (:ID, :NAME, :BEGIN, :END, :STATE, :USER, :VALUES, :NOW)"));
    // ITEMVALUES is stored as one text joined by ';', the form getRrirIdHisData splits back into
    // items.
    ins.bind(QStringLiteral("ID"), rec.RRIR_ID.trimmed())
        .bind(QStringLiteral("NAME"), rec.RRIR_NAME)
        .bind(QStringLiteral("BEGIN"), rec.BEGINDATE.trimmed())
        .bind(QStringLiteral("END"), rec.ENDDATE.trimmed())
        .bind(QStringLiteral("STATE"), rec.STATE)
        .bind(QStringLiteral("USER"), rec.USERID)
        .bind(QStringLiteral("VALUES"), rec.ITEMVALUES.join(QLatin1Char(';')))
        .bind(QStringLiteral("NOW"), now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .exec();
    // The bureau's cost history lists every period declared for the project in its first
    // record: the periods not kept here yet are kept without values (the sums stay those of
    // the declarations kept), so that a later declaration of any of them is known as a repeat.
    if (rec.HISLIST) {
        // One statement is rebound for each period. The not-exists guard skips any period already
        // stored, including the one inserted just above, so empty values never overwrite declared
        // ones.
        db::Query his(c, QStringLiteral("insert into R_REALTYCOST (RRIR_ID, RRIR_NAME, BEGINDATE, ENDDATE, STATE, "
                                        "USERID, ITEMVALUES, ZBTAX_DATE) select :ID, :NAME, :BEGIN, :END, :STATE, "
                                        ":USER, '', :NOW where not exists (select 1 from R_REALTYCOST where "
                                        "RRIR_ID=:ID and BEGINDATE=:BEGIN and ENDDATE=:END)"));
        for (const REALTY_COST_PERIOD &p : *rec.HISLIST) {
            // A period missing its begin or end date is skipped rather than stored with a blank
            // key.
            if (p.BEGINDATE.trimmed().isEmpty() || p.ENDDATE.trimmed().isEmpty()) continue;
            his.bind(QStringLiteral("ID"), rec.RRIR_ID.trimmed())
                .bind(QStringLiteral("NAME"), rec.RRIR_NAME)
                .bind(QStringLiteral("BEGIN"), p.BEGINDATE.trimmed())
                .bind(QStringLiteral("END"), p.ENDDATE.trimmed())
                .bind(QStringLiteral("STATE"), rec.STATE)
                .bind(QStringLiteral("USER"), rec.USERID)
                .bind(QStringLiteral("NOW"), now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .exec();
        }
    }
    // Reached only when every statement has run, so the declaration and its history rows are
    // committed together.
    t.commit();
}

std::unique_ptr<REALTY_COST> TInvoiceCommonClass::getRrirIdHisData(const QString &projectId) {
    // Always a record: the values declared so far (summed over the declarations) and, as the
    // earlier values, those of the latest declaration, which a repeated declaration replaces.
    auto rec = std::make_unique<REALTY_COST>();
    rec->RRIR_ID = projectId;
    // One slot per item. totals adds up every row, while latest is overwritten by each row and
    // ends holding the row that sorts last.
    std::vector<Currency> totals(REALTY_COST::ItemCount), latest(REALTY_COST::ItemCount);
    // Ordered on the stored text, so latest follows date order only when dates are written year
    // first with fixed width.
    db::Query q(invoiceConnection(), QStringLiteral("select * from R_REALTYCOST where RRIR_ID=:ID "
                                                    "order by ENDDATE, BEGINDATE"));
    q.bind(QStringLiteral("ID"), projectId);
    std::vector<REALTY_COST_PERIOD> periods;
    for (q.open(); !q.eof(); q.next()) {
        periods.push_back({q.text(QStringLiteral("BEGINDATE")), q.text(QStringLiteral("ENDDATE"))});
        // The name ends as that of the last row read.
        rec->RRIR_NAME = q.text(QStringLiteral("RRIR_NAME"));
        // Example: rows "10;20" then "5;7" give totals 15 and 27 and latest 5 and 7. Items past
        // the end of a row's list are taken as a default Currency.
        const QStringList values = q.text(QStringLiteral("ITEMVALUES")).split(QLatin1Char(';'));
        for (int i = 0; i < REALTY_COST::ItemCount; ++i) {
            const Currency v = i < values.size() ? Currency::fromString(values[i]) : Currency{};
            totals[static_cast<size_t>(i)] = totals[static_cast<size_t>(i)] + v;
            latest[static_cast<size_t>(i)] = v;
        }
    }
    // HISLIST stays unset when the project has no rows, and the values are then rendered from
    // default Currency values.
    if (!periods.empty()) rec->HISLIST = std::move(periods);
    for (int i = 0; i < REALTY_COST::ItemCount; ++i) rec->ITEMVALUES << twoDecimals(totals[static_cast<size_t>(i)]);
    // Only the first HistoryCount items of the latest row go into HISVALUES.
    for (int i = 0; i < REALTY_COST::HistoryCount; ++i) rec->HISVALUES << twoDecimals(latest[static_cast<size_t>(i)]);
    return rec;
}

// Accepts a 15-character all-digit id whose characters 7 to 12 form a valid date read as 19YYMMDD.
// Also accepts an 18-character id of 17 digits with a valid YYYYMMDD birth date from 1800 on and a
// matching check character. Surrounding blanks are ignored, and any other length is rejected.
bool TInvoiceCommonClass::checkIdentifyId(const QString &text) {
    const QString id = text.trimmed();
    // True when each character from index `from` for `count` places is an ASCII digit. It is only
    // called after the length test, so the indices stay inside id.
    auto digits = [&id](int from, int count) {
        for (int i = from; i < from + count; ++i)
            if (id[i] < QLatin1Char('0') || id[i] > QLatin1Char('9')) return false;
        return true;
    };
    if (id.size() == 15) {
        if (!digits(0, 15)) return false;
        // QDate rejects impossible dates, so month 13 or a day past the month's end fails the id.
        return QDate(1900 + id.mid(6, 2).toInt(), id.mid(8, 2).toInt(), id.mid(10, 2).toInt()).isValid();
    }
    if (id.size() != 18 || !digits(0, 17)) return false;
    const QDate birth(id.mid(6, 4).toInt(), id.mid(10, 2).toInt(), id.mid(12, 2).toInt());
    if (!birth.isValid() || birth.year() < 1800) return false;
    // Each of the first 17 digits is multiplied by its weight, and the sum modulo 11 picks the
    // expected last character from checks. For example, a sum of 167 gives 167 % 11 = 2, and so
    // 'X'.
    static const int weights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int i = 0; i < 17; ++i) sum += (id[i].unicode() - '0') * weights[i];
    static const char checks[] = "10X98765432";
    // toUpper lets a lower-case 'x' match as well.
    return id[17].toUpper() == QLatin1Char(checks[sum % 11]);
}

}  // namespace qx::common
