/*
 * Keeps invoice stock as numbered ranges in CN_STOREBOOK, one row per range keyed by
 * CNS_VOUCHERNUM and grouped by kind, code and use flag. It also moves the current number of the
 * active selling list in CN_SELLLIST. A booking checks its arguments, looks up the stock ranges
 * involved, marks them with pending actions ("1" insert, "2" delete, "3" update), and lets
 * f_updateaccount write those actions. Booking in merges the new range with the ranges that touch
 * it; booking out shortens, deletes or splits the range it takes from. Numbers are compared as
 * integers and stored as 8-digit text; any transaction belongs to the caller.
 */
#include "qx/common/InvoiceAccount.h"

#include "qx/common/InvoiceCommon.h"
#include "qx/db/RowMap.h"

#include <algorithm>

namespace qx::common {

namespace {

// Every range look-up compares numbers as integers. The expressions match the index
// IX_CN_STOREBOOK_RANGE (INVOICE_CODE, INVOICSERIAL, USEFLAG, start, end).
const QString kStart = QStringLiteral("CAST(INVOICE_STARTCODE AS INTEGER)");
// Both casts compare "00000101" and "101" as the same number.
const QString kEnd = QStringLiteral("CAST(INVOICE_ENDCODE AS INTEGER)");

// Ends in a space, so callers append "and ..." directly. Every user binds :CODE and :KIND.
const QString kSelectRanges = QStringLiteral(
    "select CNS_VOUCHERNUM, INVOICSERIAL, INVOICE_CODE, INVOICE_STARTCODE, INVOICE_ENDCODE, INVOICE_NUM, USEFLAG "
    "from CN_STOREBOOK where INVOICE_CODE=:CODE and INVOICSERIAL=:KIND ");

// Reads a number of a range. Blanks around it are allowed; anything but digits is an error that
// reaches the caller, whose transaction then rolls back.
qint64 num(const QString &text) {
    // Accepts 1 to 18 digits, so the value always fits qint64; "00000123" reads as 123. A sign, a
    // decimal point or a blank inside the number throws.
    const QString t = text.trimmed();
    bool ok = !t.isEmpty() && t.size() <= 18;
    for (QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) ok = false;
    if (!ok) throw db::Error(QStringLiteral("invoice number is not a number: \"%1\"").arg(text));
    return t.toLongLong();
}

// The stored columns of a stock range (its pending action is not one).
const db::RowMap<TInvoiceRec> &rangeColumns() {
    using R = TInvoiceRec;
    // Built once; readAll fills these seven fields of each row and leaves ACTION at its default.
    static const db::RowMap<R> map{{"CNS_VOUCHERNUM", &R::CNS_VOUCHERNUM},
                                   {"INVOICSERIAL", &R::INVOICSERIAL},
                                   {"INVOICE_CODE", &R::INVOICE_CODE},
                                   {"INVOICE_STARTCODE", &R::INVOICE_STARTCODE},
                                   {"INVOICE_ENDCODE", &R::INVOICE_ENDCODE},
                                   {"INVOICE_NUM", &R::INVOICE_NUM},
                                   {"USEFLAG", &R::USEFLAG}};
    return map;
}

TInvoiceArray readRanges(db::Query &q) { return rangeColumns().readAll(q); }

// The count of a range shortened without a count check: a range whose count tracks its numbers
// keeps doing so; otherwise the count drops by the count taken out.
qint64 shortenedCount(const TInvoiceRec &r, qint64 newNumbers, qint64 count) {
    // A row 101..200 with count 100 tracks its numbers, so shortening it to 50 numbers gives 50.
    // The same row with count 4, losing a count of 1, gives 3.
    const qint64 oldNumbers = num(r.INVOICE_ENDCODE) - num(r.INVOICE_STARTCODE) + 1;
    if (r.INVOICE_NUM == oldNumbers) return newNumbers;
    return r.INVOICE_NUM - count;
}

}  // namespace

// conn_ is a reference, so the connection must outlive this object.
T_InvoiceAccount::T_InvoiceAccount(db::Connection &conn) : conn_(conn) {}

// Pads to at least 8 digits: 123 becomes "00000123".
QString T_InvoiceAccount::toNumberText(qint64 n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); }

void T_InvoiceAccount::PSetNullToInvoice(TInvoiceRec &r) { r = TInvoiceRec{}; }

int T_InvoiceAccount::f_checkaccount(const QString &kind, const QString &code, const QString &first,
                                     const QString &last, qint64 count, const QString &) {
    // Checks run in this order and the first that fails gives its code. The bookings treat any
    // non-zero answer as a failure to pass on. Text that is not digits throws db::Error from num
    // instead of returning a code.
    if (kind.trimmed().isEmpty()) return KindEmpty;
    if (code.trimmed().isEmpty()) return CodeEmpty;
    if (first.trimmed().isEmpty()) return FirstEmpty;
    if (last.trimmed().isEmpty()) return LastEmpty;
    if (count <= 0) return CountNotPositive;
    if (num(last) < num(first)) return LastBeforeFirst;
    return Done;
}

// ---------------------------------------------------------------- look-ups

TInvoiceArray T_InvoiceAccount::f_getoutaccount(const QString &kind, const QString &code, const QString &first,
                                                const QString &last, qint64, int flag, int useFlag) {
    // Any flag but 0 gives an empty list, which f_accountout reports as NoStockRange.
    if (flag != 0) return {};
    // The book never holds two overlapping ranges of one kind and code (booking in refuses any
    // overlap, under any use flag; booking out only shortens or splits), so the only range that can
    // contain first..last is the one that begins last at or before `first`: one index step.
    db::Query q(conn_, kSelectRanges + QStringLiteral("and USEFLAG=:USEFLAG and ") + kStart +
                           QStringLiteral("<=:FIRST order by ") + kStart + QStringLiteral(" desc limit 1"));
    q.bind(QStringLiteral("CODE"), code.trimmed())
        .bind(QStringLiteral("KIND"), kind.trimmed())
        .bind(QStringLiteral("USEFLAG"), useFlag)
        .bind(QStringLiteral("FIRST"), num(first));
    TInvoiceArray found = readRanges(q);
    const qint64 l = num(last);
    // With ranges 1..50 and 80..120, asking for 90..100 finds 80..120 and keeps it. Asking for
    // 40..60 finds 1..50, whose end 50 is below 60, so nothing is returned.
    if (!found.empty() && num(found.front().INVOICE_ENDCODE) < l) found.clear();
    return found;
}

TInvoiceArray T_InvoiceAccount::f_getoutaccountNocheck(const QString &kind, const QString &code,
                                                       const QString &first, const QString &last, qint64, int,
                                                       int useFlag) {
    // Two ranges overlap when each begins no later than the other ends.
    db::Query q(conn_, kSelectRanges + QStringLiteral("and USEFLAG=:USEFLAG and ") + kStart +
                           QStringLiteral("<=:LAST and ") + kEnd + QStringLiteral(">=:FIRST order by ") + kStart);
    q.bind(QStringLiteral("CODE"), code.trimmed())
        .bind(QStringLiteral("KIND"), kind.trimmed())
        .bind(QStringLiteral("USEFLAG"), useFlag)
        .bind(QStringLiteral("FIRST"), num(first))
        .bind(QStringLiteral("LAST"), num(last));
    // All overlapping ranges with this use flag, ordered by start; count and flag play no part.
    return readRanges(q);
}

TInvoiceArray T_InvoiceAccount::f_getoutaccountWP(const QString &kind, const QString &code, const QString &first,
                                                  const QString &last, qint64 count, int flag, int useFlag) {
    return f_getoutaccountNocheck(kind, code, first, last, count, flag, useFlag);
}

qint64 T_InvoiceAccount::f_getOutSectionAccount(const QString &kind, const QString &code, const QString &first,
                                                const QString &last) {
    const qint64 f = num(first), l = num(last);
    qint64 total = 0;
    // Sums only the overlap of each range with first..last, using use flag 1. For 10..30 with
    // ranges 5..12 and 20..40 the total is 3 + 11 = 14.
    for (const TInvoiceRec &r : f_getoutaccountNocheck(kind, code, first, last, 0, 0, 1))
        total += std::min(l, num(r.INVOICE_ENDCODE)) - std::max(f, num(r.INVOICE_STARTCODE)) + 1;
    return total;
}

bool T_InvoiceAccount::f_isinaccount(const TInvoiceRec &range, int flag) {
    // Any flag but 0 answers false, so no overlap is reported.
    if (flag != 0) return false;
    // Any use flag counts: a number is held once whatever its flag.
    db::Query q(conn_, QStringLiteral("select count(*) as SL from CN_STOREBOOK where INVOICE_CODE=:CODE and "
                                      "INVOICSERIAL=:KIND and ") +
                           kStart + QStringLiteral("<=:LAST and ") + kEnd + QStringLiteral(">=:FIRST"));
    q.bind(QStringLiteral("CODE"), range.INVOICE_CODE)
        .bind(QStringLiteral("KIND"), range.INVOICSERIAL)
        .bind(QStringLiteral("FIRST"), num(range.INVOICE_STARTCODE))
        .bind(QStringLiteral("LAST"), num(range.INVOICE_ENDCODE));
    return q.scalar().toLongLong() > 0;
}

void T_InvoiceAccount::f_getinaccountlist(const TInvoiceRec &range, int, int useFlag, TInvoiceArray &out) {
    out.clear();
    // The search is widened by one on each side, so ranges that only touch are found too. For
    // 101..200 that includes 51..100 and 201..300.
    db::Query q(conn_, kSelectRanges + QStringLiteral("and USEFLAG=:USEFLAG and ") + kStart +
                           QStringLiteral("<=:LASTNEXT and ") + kEnd + QStringLiteral(">=:FIRSTPREV order by ") +
                           kStart);
    q.bind(QStringLiteral("CODE"), range.INVOICE_CODE)
        .bind(QStringLiteral("KIND"), range.INVOICSERIAL)
        .bind(QStringLiteral("USEFLAG"), useFlag)
        .bind(QStringLiteral("FIRSTPREV"), num(range.INVOICE_STARTCODE) - 1)
        .bind(QStringLiteral("LASTNEXT"), num(range.INVOICE_ENDCODE) + 1);
    out = readRanges(q);
    for (TInvoiceRec &r : out) {
        // The rows take the kind and code of the range given and the use flag argument, so the
        // rows written back carry those values.
        r.INVOICSERIAL = range.INVOICSERIAL;
        r.INVOICE_CODE = range.INVOICE_CODE;
        r.USEFLAG = useFlag;
    }
}

int T_InvoiceAccount::f_getprecederec(const TInvoiceRec &range, const TInvoiceArray &list) {
    const qint64 first = num(range.INVOICE_STARTCODE);
    // Index of the first range ending right before the new range's first number, or -1 when there
    // is none.
    for (size_t i = 0; i < list.size(); ++i)
        if (num(list[i].INVOICE_ENDCODE) + 1 == first) return static_cast<int>(i);
    return -1;
}

int T_InvoiceAccount::f_getfollowrec(const TInvoiceRec &range, const TInvoiceArray &list) {
    const qint64 last = num(range.INVOICE_ENDCODE);
    // Index of the first range starting right after the new range's last number, or -1 when there
    // is none.
    for (size_t i = 0; i < list.size(); ++i)
        if (num(list[i].INVOICE_STARTCODE) == last + 1) return static_cast<int>(i);
    return -1;
}

bool T_InvoiceAccount::f_getoutingrec(const QString &stockFirst, const QString &stockLast, const QString &first,
                                      const QString &last) {
    // A stock start of "0" is taken as holding any range.
    if (stockFirst.trimmed() == QLatin1String("0")) return true;
    return num(stockFirst) <= num(first) && num(stockLast) >= num(last);
}

// ---------------------------------------------------------------- building the pending actions

bool T_InvoiceAccount::f_setaddrecord(TInvoiceRec &target, const TInvoiceRec &source, const QString &action,
                                      bool atEnd, const QString &) {
    QString voucher;
    try {
        // A key is drawn on every call, and only action "1" stores it. A failed draw leaves target
        // untouched.
        voucher = TInvoiceCommonClass::fGetKey_ID(conn_, QStringLiteral("CSB_VOUCHERNUM"));
    } catch (const db::Error &) {
        // caught: false fails the booking; the database's cause stays in lastWriteCause for its message
        return false;
    }
    if (action == QLatin1String("1")) {
        target = source;
        target.CNS_VOUCHERNUM = voucher;
    } else {
        // Action "3" grows target by source. atEnd takes source's end, the case where source
        // follows target; otherwise it takes source's start. Counts add: 51..100 (50) grown by
        // 101..200 (100) at the end gives 51..200 (150).
        if (atEnd)
            target.INVOICE_ENDCODE = source.INVOICE_ENDCODE;
        else
            target.INVOICE_STARTCODE = source.INVOICE_STARTCODE;
        target.INVOICE_NUM += source.INVOICE_NUM;
    }
    target.ACTION = action;
    return true;
}

bool T_InvoiceAccount::f_setoutrecord(TInvoiceArray &list, const TInvoiceRec &range, bool startsEqual,
                                      bool endsEqual, const QString &, const QString &) {
    if (list.empty()) return false;
    // Only list[0] is worked on; f_accountout has already cut the list to one range.
    TInvoiceRec &stock = list[0];
    const qint64 first = num(range.INVOICE_STARTCODE), last = num(range.INVOICE_ENDCODE);
    if (startsEqual && endsEqual) {
        stock.ACTION = QStringLiteral("2");
    } else if (startsEqual) {
        // Stock 101..200 (count 100) giving 101..120 (count 20) keeps "00000121"..200 with count
        // 80.
        stock.INVOICE_STARTCODE = toNumberText(last + 1);
        stock.INVOICE_NUM -= range.INVOICE_NUM;
        stock.ACTION = QStringLiteral("3");
    } else if (endsEqual) {
        stock.INVOICE_ENDCODE = toNumberText(first - 1);
        stock.INVOICE_NUM -= range.INVOICE_NUM;
        stock.ACTION = QStringLiteral("3");
    } else {
        // Split: the numbers after the range become a new row; the row keeps those before it.
        const qint64 perUnit = (last - first + 1) / range.INVOICE_NUM;
        if (perUnit <= 0) return false;
        TInvoiceRec tail;
        tail.INVOICSERIAL = stock.INVOICSERIAL;
        tail.INVOICE_CODE = stock.INVOICE_CODE;
        tail.USEFLAG = stock.USEFLAG;
        tail.INVOICE_STARTCODE = toNumberText(last + 1);
        tail.INVOICE_ENDCODE = stock.INVOICE_ENDCODE;
        tail.INVOICE_NUM = (num(stock.INVOICE_ENDCODE) - last) / perUnit;
        try {
            tail.CNS_VOUCHERNUM = TInvoiceCommonClass::fGetKey_ID(conn_, QStringLiteral("CSB_VOUCHERNUM"));
        } catch (const db::Error &) {
            // caught: false fails the booking; the database's cause stays in lastWriteCause for its message
            return false;
        }
        tail.ACTION = QStringLiteral("1");
        // The remaining count is derived from the numbers kept, not from the old count minus the
        // count taken.
        stock.INVOICE_NUM = (first - num(stock.INVOICE_STARTCODE)) / perUnit;
        stock.INVOICE_ENDCODE = toNumberText(first - 1);
        stock.ACTION = QStringLiteral("3");
        list.push_back(tail);  // `stock` is not used after this
    }
    return true;
}

bool T_InvoiceAccount::f_setoutrecordNocheck(TInvoiceArray &list, const TInvoiceRec &range, const QString &,
                                             const QString &) {
    const qint64 f = num(range.INVOICE_STARTCODE), l = num(range.INVOICE_ENDCODE), k = range.INVOICE_NUM;
    // Every range from the overlap look-up is handled; f, l and k are the first number, last
    // number and count taken out.
    auto inside = [&](const TInvoiceRec &r) {
        const qint64 s = num(r.INVOICE_STARTCODE), e = num(r.INVOICE_ENDCODE);
        // A range counts as taken out whole when it lies within f..l or has the same start and end
        // text after trimming.
        return (s >= f && e <= l) || (r.INVOICE_STARTCODE.trimmed() == range.INVOICE_STARTCODE.trimmed() &&
                                      r.INVOICE_ENDCODE.trimmed() == range.INVOICE_ENDCODE.trimmed());
    };
    // Cuts r to end at newEnd, or marks it for deletion when nothing would be left. For 101..150
    // (50) and f = 131, r becomes 101..130 with count 30.
    auto endAt = [&](TInvoiceRec &r, qint64 newEnd) {
        const qint64 s = num(r.INVOICE_STARTCODE);
        if (newEnd < s) {
            r.ACTION = QStringLiteral("2");
            return;
        }
        r.INVOICE_NUM = shortenedCount(r, newEnd - s + 1, k);
        r.INVOICE_ENDCODE = toNumberText(newEnd);
        r.ACTION = QStringLiteral("3");
    };
    auto startAt = [&](TInvoiceRec &r, qint64 newStart) {
        const qint64 e = num(r.INVOICE_ENDCODE);
        if (newStart > e) {
            r.ACTION = QStringLiteral("2");
            return;
        }
        r.INVOICE_NUM = shortenedCount(r, e - newStart + 1, k);
        r.INVOICE_STARTCODE = toNumberText(newStart);
        r.ACTION = QStringLiteral("3");
    };

    if (list.size() == 1) {
        TInvoiceRec &r = list[0];
        const qint64 s = num(r.INVOICE_STARTCODE), e = num(r.INVOICE_ENDCODE);
        if (inside(r)) {
            r.ACTION = QStringLiteral("2");
        } else if (s == f && e > l) {
            startAt(r, l + 1);
        } else if (e == l && s < f) {
            endAt(r, f - 1);
        } else if (s < f && e > l) {
            const qint64 oldNumbers = e - s + 1;
            const bool tracksNumbers = r.INVOICE_NUM == oldNumbers;
            // A range that tracks its numbers spans one number per unit; otherwise perUnit comes
            // from the range taken. Taking 41..50 (count 1) from 1..100 (count 10) gives perUnit
            // 10, a tail 51..100 of 5 and a head 1..40 of 4.
            const qint64 perUnit = tracksNumbers ? 1 : (l - f + 1) / k;
            if (perUnit <= 0) return false;
            TInvoiceRec tail;
            tail.INVOICSERIAL = r.INVOICSERIAL;
            tail.INVOICE_CODE = r.INVOICE_CODE;
            tail.USEFLAG = r.USEFLAG;
            tail.INVOICE_STARTCODE = toNumberText(l + 1);
            tail.INVOICE_ENDCODE = r.INVOICE_ENDCODE;
            tail.INVOICE_NUM = (e - l) / perUnit;
            try {
                tail.CNS_VOUCHERNUM = TInvoiceCommonClass::fGetKey_ID(conn_, QStringLiteral("CSB_VOUCHERNUM"));
            } catch (const db::Error &) {
                // caught: false fails the booking; the database's cause stays in lastWriteCause for its message
                return false;
            }
            tail.ACTION = QStringLiteral("1");
            r.INVOICE_NUM = (f - s) / perUnit;
            r.INVOICE_ENDCODE = toNumberText(f - 1);
            r.ACTION = QStringLiteral("3");
            list.push_back(tail);
        } else if (s < f && f <= e) {
            endAt(r, f - 1);  // holds the first number only
        } else if (s <= l && l < e) {
            startAt(r, l + 1);  // holds the last number only
        }
        return true;
    }
    // With several ranges, each wholly inside is deleted, the one holding f is cut to end at f -
    // 1, and the one holding l is cut to start at l + 1.
    for (TInvoiceRec &r : list) {
        const qint64 s = num(r.INVOICE_STARTCODE), e = num(r.INVOICE_ENDCODE);
        if (inside(r))
            r.ACTION = QStringLiteral("2");
        else if (s <= f && f <= e)
            endAt(r, f - 1);
        else if (s <= l && l <= e)
            startAt(r, l + 1);
    }
    return true;
}

// ---------------------------------------------------------------- writing

bool T_InvoiceAccount::f_updateaccount(TInvoiceArray &list, int flag, int useFlag) {
    // Any flag but 0 writes nothing and fails.
    if (flag != 0) return false;
    try {
        for (const TInvoiceRec &r : list) {
            // Entries with a blank code are skipped whatever their action.
            if (r.INVOICE_CODE.trimmed().isEmpty()) continue;
            if (r.ACTION == QLatin1String("2")) {
                // The row is matched by key and by the use flag argument, not by the entry's own
                // USEFLAG.
                db::Query q(conn_, QStringLiteral("DELETE FROM CN_STOREBOOK where CNS_VOUCHERNUM=:VOUCHER AND USEFLAG=:USEFLAG"));
                q.bind(QStringLiteral("VOUCHER"), r.CNS_VOUCHERNUM).bind(QStringLiteral("USEFLAG"), useFlag);
                // A row that is no longer there means the numbers were not taken out.
                if (q.exec() != 1) return false;
            } else if (r.ACTION == QLatin1String("3")) {
                db::Query q(conn_, QStringLiteral("UPDATE CN_STOREBOOK set INVOICE_STARTCODE=:FIRST, INVOICE_ENDCODE=:LAST, "
                                                  "INVOICE_NUM=:NUM where CNS_VOUCHERNUM=:VOUCHER AND USEFLAG=:USEFLAG"));
                q.bind(QStringLiteral("FIRST"), r.INVOICE_STARTCODE.trimmed())
                    .bind(QStringLiteral("LAST"), r.INVOICE_ENDCODE.trimmed())
                    .bind(QStringLiteral("NUM"), r.INVOICE_NUM)
                    .bind(QStringLiteral("VOUCHER"), r.CNS_VOUCHERNUM)
                    .bind(QStringLiteral("USEFLAG"), useFlag);
                // Exactly one row must change.
                if (q.exec() != 1) return false;
            } else if (r.ACTION == QLatin1String("1")) {
                if (r.CNS_VOUCHERNUM.trimmed().isEmpty()) return false;  // never a row without a key
                db::Query q(conn_, QStringLiteral("INSERT INTO CN_STOREBOOK (CNS_VOUCHERNUM, INVOICSERIAL, INVOICE_CODE, "
                                                  "INVOICE_NUM, USEFLAG, INVOICE_STARTCODE, INVOICE_ENDCODE) VALUES "
                                                  "(:VOUCHER, :KIND, :CODE, :NUM, :USEFLAG, :FIRST, :LAST)"));
                q.bind(QStringLiteral("VOUCHER"), r.CNS_VOUCHERNUM.trimmed())
                    .bind(QStringLiteral("KIND"), r.INVOICSERIAL.trimmed())
                    .bind(QStringLiteral("CODE"), r.INVOICE_CODE.trimmed())
                    .bind(QStringLiteral("NUM"), r.INVOICE_NUM)
                    .bind(QStringLiteral("USEFLAG"), useFlag)
                    .bind(QStringLiteral("FIRST"), r.INVOICE_STARTCODE.trimmed())
                    .bind(QStringLiteral("LAST"), r.INVOICE_ENDCODE.trimmed());
                // Only a thrown db::Error fails an insert; its row count is not checked.
                q.exec();
            }
        }
    } catch (const db::Error &) {
        // caught: false fails the booking; the database's cause stays in lastWriteCause for its message
        return false;
    }
    // Entries already written stay written when a later one fails; nothing here undoes them.
    return true;
}

// ---------------------------------------------------------------- bookings

int T_InvoiceAccount::f_accountin(const QString &kind, const QString &code, const QString &first,
                                  const QString &last, qint64 count, const QString &, const QString &, int flag,
                                  int useFlag) {
    if (const int c = f_checkaccount(kind, code, first, last, count)) return c;

    // Numbers are kept as 8 digits, so that the rows read back the same way everywhere.
    TInvoiceRec range;
    range.INVOICSERIAL = kind.trimmed();
    range.INVOICE_CODE = code.trimmed();
    // Stored as 8 digits: "123" becomes "00000123".
    range.INVOICE_STARTCODE = toNumberText(num(first));
    range.INVOICE_ENDCODE = toNumberText(num(last));
    range.INVOICE_NUM = count;
    range.USEFLAG = useFlag;

    // The overlap check runs only for flag 0. Any other flag reaches f_updateaccount, which
    // refuses it, so the booking ends as WriteFailed.
    if (flag == 0 && f_isinaccount(range, flag)) return Overlaps;

    TInvoiceArray list;
    f_getinaccountlist(range, flag, useFlag, list);
    const int p = f_getprecederec(range, list);
    const int f = f_getfollowrec(range, list);
    // No neighbour, so the range becomes a new row (action "1") with a freshly drawn key.
    if (p < 0 && f < 0) {
        TInvoiceRec fresh;
        if (!f_setaddrecord(fresh, range, QStringLiteral("1"), false)) return RecordNotBuilt;
        list.push_back(fresh);
    } else if (p < 0) {
        // Only a follower: its start moves back to the new range's first number.
        if (!f_setaddrecord(list[static_cast<size_t>(f)], range, QStringLiteral("3"), false)) return RecordNotBuilt;
    } else if (f < 0) {
        // Only a predecessor: its end moves forward to the new range's last number.
        if (!f_setaddrecord(list[static_cast<size_t>(p)], range, QStringLiteral("3"), true)) return RecordNotBuilt;
    } else {
        TInvoiceRec &prev = list[static_cast<size_t>(p)];
        TInvoiceRec &next = list[static_cast<size_t>(f)];
        // Both neighbours, for example 51..100 (50), the new 101..200 (100) and 201..300 (100).
        // prev grows to 51..200 (150), next takes prev's start to become 51..300 (250), and prev
        // is deleted, leaving next's row and key.
        if (!f_setaddrecord(prev, range, QStringLiteral("3"), true)) return RecordNotBuilt;
        if (!f_setaddrecord(next, prev, QStringLiteral("3"), false)) return RecordNotBuilt;
        prev.ACTION = QStringLiteral("2");
    }
    if (!f_updateaccount(list, flag, useFlag)) return WriteFailed;
    return Done;
}

int T_InvoiceAccount::f_accountout(const QString &kind, const QString &code, const QString &first,
                                   const QString &last, qint64 count, const QString &text1, const QString &text2,
                                   int flag, int useFlag) {
    if (const int c = f_checkaccount(kind, code, first, last, count)) return c;

    // This look-up gives at most one range, so the resize below keeps what was found.
    TInvoiceArray list = f_getoutaccount(kind, code, first, last, count, flag, useFlag);
    if (list.empty()) return NoStockRange;
    list.resize(1);  // the first range found is the one booked from
    const TInvoiceRec &stock = list[0];
    // Confirms the stock range holds first..last, unless its start is "0".
    if (!f_getoutingrec(stock.INVOICE_STARTCODE, stock.INVOICE_ENDCODE, first, last)) return RangeNotHeld;
    // The count cannot exceed the range's stored count.
    if (count > stock.INVOICE_NUM) return CountTooLarge;

    TInvoiceRec range;
    range.INVOICSERIAL = kind.trimmed();
    range.INVOICE_CODE = code.trimmed();
    range.INVOICE_STARTCODE = first.trimmed();
    range.INVOICE_ENDCODE = last.trimmed();
    range.INVOICE_NUM = count;
    // Compared as integers, so "0101" and "101" are equal ends.
    const bool startsEqual = num(stock.INVOICE_STARTCODE) == num(first);
    const bool endsEqual = num(stock.INVOICE_ENDCODE) == num(last);
    if (!f_setoutrecord(list, range, startsEqual, endsEqual, text1, text2)) return TakeOutFailed;
    if (!f_updateaccount(list, flag, useFlag)) return WriteFailed;

    // The selling list moves on inside the booking: a move the database refuses fails the booking
    // as a write (its cause left in lastWriteCause()).
    try {
        // Moves the selling list from first + 1 to last + 1: booking out 101..120 passes
        // "00000102" and "00000121". The returned 1 or 2 is not looked at.
        f_SetNewaccount(kind, code, toNumberText(num(first) + 1), toNumberText(num(last) + 1), count, flag, useFlag);
    } catch (const db::Error &) {
        // caught: WriteFailed fails the booking; the database's cause stays in lastWriteCause for its message
        return WriteFailed;
    }
    return Done;
}

int T_InvoiceAccount::f_accountoutNoCheck(const QString &kind, const QString &code, const QString &first,
                                          const QString &last, qint64 count, const QString &text1,
                                          const QString &text2, int flag, int useFlag) {
    // Unlike f_accountout, this checks neither containment nor count and does not move the selling
    // list; it takes the numbers from every overlapping range.
    if (const int c = f_checkaccount(kind, code, first, last, count)) return c;
    TInvoiceArray list = f_getoutaccountNocheck(kind, code, first, last, count, flag, useFlag);
    if (list.empty()) return NoStockRange;
    TInvoiceRec range;
    range.INVOICSERIAL = kind.trimmed();
    range.INVOICE_CODE = code.trimmed();
    range.INVOICE_STARTCODE = first.trimmed();
    range.INVOICE_ENDCODE = last.trimmed();
    range.INVOICE_NUM = count;
    if (!f_setoutrecordNocheck(list, range, text1, text2)) return TakeOutFailed;
    if (!f_updateaccount(list, flag, useFlag)) return WriteFailed;
    return Done;
}

// ---------------------------------------------------------------- the selling list in use

bool T_InvoiceAccount::f_IsInSection(const QString &kind, const QString &code, const QString &number) {
    // Only the first active list row (CNSL_USESIGN '2') in rowid order is checked; no active row
    // gives false.
    db::Query q(conn_, QStringLiteral("select CNSL_INVOICENOSTART, CNSL_INVOICENOEND from CN_SELLLIST where "
                                      "ZIC_INVOICECODE=:CODE and ZBI_INVOICECODE=:KIND and CNSL_USESIGN='2' order by rowid"));
    q.bind(QStringLiteral("CODE"), code.trimmed()).bind(QStringLiteral("KIND"), kind.trimmed()).open();
    if (q.eof()) return false;
    const qint64 n = num(number);
    return num(q.text(QStringLiteral("CNSL_INVOICENOSTART"))) <= n && n <= num(q.text(QStringLiteral("CNSL_INVOICENOEND")));
}

bool T_InvoiceAccount::f_HasNewaccount(const QString &kind, const QString &code, int useFlag, QString &number) {
    db::Query q(conn_, QStringLiteral("select CNSL_INVOICENOSTART, CNSL_INVOICENOEND from CN_SELLLIST where "
                                      "ZIC_INVOICECODE=:CODE and ZBI_INVOICECODE=:KIND and CNSL_USESIGN='2' order by rowid"));
    q.bind(QStringLiteral("CODE"), code.trimmed()).bind(QStringLiteral("KIND"), kind.trimmed()).open();
    // Without an active list there is no next number.
    if (q.eof()) return false;
    const qint64 s = num(q.text(QStringLiteral("CNSL_INVOICENOSTART")));
    const qint64 e = num(q.text(QStringLiteral("CNSL_INVOICENOEND")));
    // The lowest stock range inside the list, so no number still held is passed over.
    db::Query r(conn_, kSelectRanges + QStringLiteral("and USEFLAG=:USEFLAG and ") + kStart +
                           QStringLiteral("<=:LAST and ") + kEnd + QStringLiteral(">=:FIRST order by ") + kStart +
                           QStringLiteral(" limit 1"));
    r.bind(QStringLiteral("CODE"), code.trimmed())
        .bind(QStringLiteral("KIND"), kind.trimmed())
        .bind(QStringLiteral("USEFLAG"), useFlag)
        .bind(QStringLiteral("FIRST"), s)
        .bind(QStringLiteral("LAST"), e);
    const TInvoiceArray ranges = readRanges(r);
    if (ranges.empty()) return false;
    // The later of the list's start and the lowest held range's start. For list 1..500 and stock
    // 301..400 that is "00000301"; for list 20..500 and stock 1..50 it is "00000020".
    number = toNumberText(std::max(num(ranges.front().INVOICE_STARTCODE), s));
    return true;
}

int T_InvoiceAccount::f_SetNewaccount(const QString &kind, const QString &code, const QString &from,
                                  const QString &newNumber, qint64 count, int flag, int useFlag) {
    // Both numbers are normalised to 8 digits before any look-up or write.
    const QString f8 = toNumberText(num(from));
    const QString n8 = toNumberText(num(newNumber));
    // Updates every active list row of this kind and code.
    auto setCurrent = [&](const QString &number) {
        db::Query q(conn_, QStringLiteral("update CN_SELLLIST set CNSL_CURRENTINVOICECODE=:NUMBER where "
                                          "CNSL_USESIGN='2' and ZBI_INVOICECODE=:KIND and ZIC_INVOICECODE=:CODE"));
        q.bind(QStringLiteral("NUMBER"), number)
            .bind(QStringLiteral("KIND"), kind.trimmed())
            .bind(QStringLiteral("CODE"), code.trimmed())
            .exec();
    };
    // The first outcome, returning 1, needs a single stock range holding f8..n8 and f8 inside the
    // active list. The current number then becomes n8.
    if (!f_getoutaccount(kind, code, f8, n8, count, flag, useFlag).empty() && f_IsInSection(kind, code, f8)) {
        setCurrent(n8);
        return 1;
    }
    QString next;
    // Otherwise the current number moves to the next number still held inside the list, and 1 is
    // returned.
    if (f_HasNewaccount(kind, code, useFlag, next)) {
        setCurrent(next);
        return 1;
    }
    // No held number is left inside the list, so every active row of this kind and code is closed
    // to '3' and 2 is returned.
    db::Query q(conn_, QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='3' where CNSL_USESIGN='2' and "
                                      "ZBI_INVOICECODE=:KIND and ZIC_INVOICECODE=:CODE"));
    q.bind(QStringLiteral("KIND"), kind.trimmed()).bind(QStringLiteral("CODE"), code.trimmed()).exec();
    return 2;
}

}  // namespace qx::common
