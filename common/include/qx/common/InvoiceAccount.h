#pragma once
// The invoice stock book: which numbers of which invoice code the taxpayer holds and has not yet
// used (CN_STOREBOOK, one row per contiguous range), and the current number of the selling list
// in use (CN_SELLLIST). It starts no transaction: the caller runs it inside its own transaction on
// the invoice connection and commits or rolls back by the result.
//
// Numbers are compared as 64-bit integers, so ranges of different widths, and ranges around
// 09999999 / 10000000, compare as numbers. A number text that is not a number raises db::Error.
#include "qx/db/Db.h"

#include <QString>
#include <vector>

namespace qx::common {

// One range of the stock book in memory, with its pending action.
struct TInvoiceRec {
    QString INVOICE_STARTCODE;
    QString INVOICE_ENDCODE;
    QString INVOICE_CODE;
    QString INVOICSERIAL;
    qint64 INVOICE_NUM = 0;
    int USEFLAG = 0;
    QString ACTION;  // "1" insert, "2" delete, "3" update, empty: unchanged
    QString CNS_VOUCHERNUM;
};
using TInvoiceArray = std::vector<TInvoiceRec>;

class T_InvoiceAccount {
public:
    // Result codes of the booking operations.
    enum Result {
        Done = 0,
        KindEmpty = 1,
        CodeEmpty = 2,
        LastBeforeFirst = 3,
        FirstEmpty = 4,
        LastEmpty = 5,
        CountNotPositive = 6,
        NoStockRange = 9,
        WriteFailed = 10,
        CountTooLarge = 11,
        RangeNotHeld = 12,
        TakeOutFailed = 13,
        Overlaps = 14,
        RecordNotBuilt = 15,
    };

    explicit T_InvoiceAccount(db::Connection &conn);

    // Checks of every booking, in this order: kind 1, code 2, first 4, last 5, count 6, last < first 3.
    int f_checkaccount(const QString &kind, const QString &code, const QString &first, const QString &last,
                       qint64 count, const QString &text = {});

    // The booking operations take: kind code, invoice code, first and last number, count, two
    // texts carried without use, the write-suppression flag (0) and the use flag (1).
    int f_accountin(const QString &kind, const QString &code, const QString &first, const QString &last,
                    qint64 count, const QString &text1, const QString &text2, int flag, int useFlag);
    int f_accountout(const QString &kind, const QString &code, const QString &first, const QString &last,
                     qint64 count, const QString &text1, const QString &text2, int flag, int useFlag);
    // Takes every stock range overlapping first..last out without range or count checks and
    // without moving the selling list.
    int f_accountoutNoCheck(const QString &kind, const QString &code, const QString &first, const QString &last,
                            qint64 count, const QString &text1, const QString &text2, int flag, int useFlag);

    // The stock range that contains first..last, if any (database errors reach the caller). Ranges
    // of one kind and code never overlap, so there is at most one.
    TInvoiceArray f_getoutaccount(const QString &kind, const QString &code, const QString &first,
                                  const QString &last, qint64 count, int flag, int useFlag);
    // The stock ranges of the use flag that overlap first..last.
    TInvoiceArray f_getoutaccountNocheck(const QString &kind, const QString &code, const QString &first,
                                         const QString &last, qint64 count, int flag, int useFlag);
    TInvoiceArray f_getoutaccountWP(const QString &kind, const QString &code, const QString &first,
                                    const QString &last, qint64 count, int flag, int useFlag);
    // How many numbers of first..last are in stock (use flag 1).
    qint64 f_getOutSectionAccount(const QString &kind, const QString &code, const QString &first,
                                  const QString &last);
    // Keeps the selling list in use pointing at a number in stock: 1 moved (or kept), 2 the list is
    // used up (marked "3"). Raises db::Error when the list cannot be read or moved (a number that
    // is none among them).
    int f_SetNewaccount(const QString &kind, const QString &code, const QString &from, const QString &newNumber,
                        qint64 count, int flag, int useFlag);
    // The number lies in the selling list in use of the kind and code.
    [[nodiscard]] bool f_IsInSection(const QString &kind, const QString &code, const QString &number);
    // The lowest stock number of the use flag inside the selling list in use, as 8 digits.
    [[nodiscard]] bool f_HasNewaccount(const QString &kind, const QString &code, int useFlag, QString &number);

    // Helpers of the bookings.
    [[nodiscard]] bool f_isinaccount(const TInvoiceRec &range, int flag);
    void f_getinaccountlist(const TInvoiceRec &range, int flag, int useFlag, TInvoiceArray &out);
    int f_getprecederec(const TInvoiceRec &range, const TInvoiceArray &list);
    int f_getfollowrec(const TInvoiceRec &range, const TInvoiceArray &list);
    [[nodiscard]] bool f_getoutingrec(const QString &stockFirst, const QString &stockLast, const QString &first,
                        const QString &last);
    // Merges `source` into `target` (action "3": at the end when atEnd, else at the start) or makes
    // target a copy of source with a new voucher number (action "1"). Every step draws a voucher
    // number; false when the draw fails.
    [[nodiscard]] bool f_setaddrecord(TInvoiceRec &target, const TInvoiceRec &source, const QString &action, bool atEnd,
                        const QString &text = {});
    // Takes `range` out of list[0]: deletes, shortens or splits it. False when the range cannot be
    // taken out (a count that leaves no whole numbers per counted unit, or no voucher number).
    [[nodiscard]] bool f_setoutrecord(TInvoiceArray &list, const TInvoiceRec &range, bool startsEqual, bool endsEqual,
                        const QString &text1 = {}, const QString &text2 = {});
    [[nodiscard]] bool f_setoutrecordNocheck(TInvoiceArray &list, const TInvoiceRec &range, const QString &text1 = {},
                               const QString &text2 = {});
    // Writes every pending action; false at the first statement that fails (those already run
    // stay for the caller's transaction to keep or roll back).
    [[nodiscard]] bool f_updateaccount(TInvoiceArray &list, int flag, int useFlag);
    static void PSetNullToInvoice(TInvoiceRec &range);

    // An invoice number as 8 digits (longer numbers keep their digits).
    static QString toNumberText(qint64 n);

private:
    db::Connection &conn_;
};

}  // namespace qx::common
