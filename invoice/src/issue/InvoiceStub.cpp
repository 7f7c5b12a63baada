/*
 * Loads an issued invoice with its settlement and collected item lines from the database, reads an
 * invoice typed on a sheet in one of four layouts, and checks a reversal invoice against the
 * invoice it reverses. TInvoiceEntity owns one main record and two lists of item lines through
 * unique_ptr. fbSearchrinvoice and pReadInputInfo both fill an entity. flstCheckOffset loads the
 * source invoice through fbSearchrinvoice and compares it with the reversal field by field and
 * line by line, collecting one message per difference. sheetFields is the table that
 * pReadInputInfo reads the main fields from.
 */
#include "qx/invoice/InvoiceStub.h"

#include "qx/cell/SheetOps.h"

#include <QDateTime>

namespace qx::invoice {

using common::TCN_UPINVOICEINFO;
using common::TCN_UPINVOICEINFO_ITEM;
using common::TCN_UPINVOICEINFO_REPITEM;

// InvoiceMain is created here, so every entity has a main record; the methods below dereference it
// without checking.
TInvoiceEntity::TInvoiceEntity() : InvoiceMain(std::make_unique<TCN_UPINVOICEINFO>()) {}

void TInvoiceEntity::PAddUPINVOICEINFO_ITEM(std::unique_ptr<TCN_UPINVOICEINFO_ITEM> item) {
    ItemList.push_back(std::move(item));
}

void TInvoiceEntity::PAddUPINVOICEINFO_REPITEM(std::unique_ptr<TCN_UPINVOICEINFO_REPITEM> item) {
    RepItemList.push_back(std::move(item));
}

// The lists hold unique_ptr, so clearing them frees every item line; the main record keeps all its
// values.
void TInvoiceEntity::P_freeList() {
    ItemList.clear();
    RepItemList.clear();
}

// Only the file code is emptied; every other field of the main record keeps its value.
void TInvoiceStub::Pclear(TInvoiceEntity &entity) { entity.InvoiceMain->CUL_FILECODE.clear(); }

namespace {

constexpr int kModelType = 42;  // the last column of CN_UPINVOICEINFO in the record

// A stored value as text; the date columns in their fixed forms.
QString storedText(const db::Query &q, const QString &column) {
    const QString v = q.text(column);
    // An empty value stays empty, so a missing date is never turned into a formatted one.
    if (v.isEmpty()) return v;
    auto dateTime = [&v](const char *format) {
        // The date-time parse looks at the first 19 characters and the day parse at the first 10,
        // so a stored value with a trailing fraction still matches. When both parse, the date-time
        // form wins; text that fits neither comes back unchanged.
        const QDateTime d = QDateTime::fromString(v.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        const QDate day = QDate::fromString(v.left(10), QStringLiteral("yyyy-MM-dd"));
        if (d.isValid()) return d.toString(QString::fromLatin1(format));
        if (day.isValid()) return QDateTime(day, QTime(0, 0)).toString(QString::fromLatin1(format));
        return v;
    };
    // Invoice and operation dates keep their time of day; voiding and arrival dates are cut to the
    // day. Every other column is returned exactly as read.
    if (column == QLatin1String("CUL_INVOICEDATE") || column == QLatin1String("ZBTAX_DATE"))
        return dateTime("yyyy-MM-dd HH:mm:ss");
    if (column == QLatin1String("CUL_BLANKOUTDATE") || column == QLatin1String("CUL_ARRIVELEAVEDATE"))
        return dateTime("yyyy-MM-dd");
    return v;
}

// Numbers compared as numbers; a text that is no number never equals anything.
bool sameNumber(const QString &a, const QString &b) {
    bool okA = false, okB = false;
    // Whitespace around either text is ignored and Money's own comparison decides, so " 1.0" and
    // "1" count as equal when Money reads them as the same amount.
    const Money x = Money::fromString(a.trimmed(), &okA), y = Money::fromString(b.trimmed(), &okB);
    return okA && okB && x == y;
}

bool pricesCancel(const QString &a, const QString &b) {
    bool okA = false, okB = false;
    const Money x = Money::fromString(a.trimmed(), &okA), y = Money::fromString(b.trimmed(), &okB);
    // True when both texts parse and the amounts add up to zero, as "12.50" against "-12.50".
    return okA && okB && (x + y) == Money{};
}

}  // namespace

// Looks the invoice up by the invoice code and start number already in the entity's main record.
// It returns false unless exactly one row matches, and in that case leaves the entity untouched.
bool TInvoiceStub::fbSearchrinvoice(TInvoiceEntity &entity) {
    TCN_UPINVOICEINFO &m = *entity.InvoiceMain;
    // An invoice that cannot be read raises: it is never taken for one that is not there.
    db::Query q(Connection, QStringLiteral("select * from CN_UPINVOICEINFO where ZIC_INVOICECODE=:CODE and CUL_STARTNUM=:NUM"));
    q.bind(QStringLiteral("CODE"), m.ZIC_INVOICECODE).bind(QStringLiteral("NUM"), m.CUL_STARTNUM).open();
    if (q.rowCount() != 1) return false;
    // Copies result columns 0 through kModelType, the 43 columns of the record, by position into
    // the main record's text indexes; storedText formats the date columns by their names.
    for (int i = 0; i <= kModelType; ++i) {
        const QString column = q.columnName(i);
        m.text(i) = storedText(q, column);
    }
    // The old item lines are dropped before the stored ones are added, so reading the same entity
    // twice never doubles them.
    entity.P_freeList();
    // Item lines come back in CULS_ITEMINDEX order, and flstCheckOffset pairs lines by that order.
    db::Query items(Connection, QStringLiteral("select * from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K order by CULS_ITEMINDEX asc"));
    items.bind(QStringLiteral("K"), m.CUL_FILECODE).open();
    // Text index i of an item line is filled from itemColumns[i], so the order of this list sets
    // which field each column lands in.
    static const QStringList itemColumns = {"CUL_FILECODE", "IT_CODE", "CULS_FOOTITEM", "CULS_UNIT", "CULS_PRICE",
                                            "CULS_NUM", "CULS_FOOTSUMRMB", "CULS_FOOTSUMFORG", "CULS_PRICEFORG"};
    for (; !items.eof(); items.next()) {
        auto it = std::make_unique<TCN_UPINVOICEINFO_ITEM>();
        for (int i = 0; i < itemColumns.size(); ++i) it->text(i) = items.text(itemColumns[i]);
        entity.PAddUPINVOICEINFO_ITEM(std::move(it));
    }
    db::Query reps(Connection, QStringLiteral("select * from CN_UPINVOICEINFO_REPITEM where CUL_FILECODE=:K order by CULS_ITEMINDEX asc"));
    reps.bind(QStringLiteral("K"), m.CUL_FILECODE).open();
    // The same scheme as itemColumns; collected lines have no IT_CODE, so the indexes after the
    // file code shift by one.
    static const QStringList repColumns = {"CUL_FILECODE", "CULS_REPITEM", "CULS_UNIT", "CULS_PRICE",
                                           "CULS_NUM", "CULS_FOOTSUMRMB", "CULS_FOOTSUMORG", "CULS_PRICEFORG"};
    for (; !reps.eof(); reps.next()) {
        auto it = std::make_unique<TCN_UPINVOICEINFO_REPITEM>();
        for (int i = 0; i < repColumns.size(); ++i) it->text(i) = reps.text(repColumns[i]);
        entity.PAddUPINVOICEINFO_REPITEM(std::move(it));
    }
    return true;
}

// Each entry names a text index of the main record and, for layouts 1 to 4 in order, where its
// value comes from: a sheet cell (column, row) or a fixed text. Layouts 2 and 4 read the currency,
// exchange rate and foreign totals from cells, while 1 and 3 fix them to "156", "1" and "0". Only
// layouts 3 and 4 read the freight, address and bank fields. Rows below the item lines move by
// layout: MEMO sits at row 20, 22, 23 or 25.
const std::vector<TInvoiceStub::SheetField> &TInvoiceStub::sheetFields() {
    // Text indexes of TCN_UPINVOICEINFO.
    enum {
        INVOICEDATE = 1, INVOICECODE = 3, STARTNUM = 4, PAYNAME = 6, MONEYTYPE = 7, EXCHANGERATE = 8, PAYCODE = 9,
        RECVNAME = 10, RECVCODE = 11, TID = 13, MEMO = 14, INVOICEUSER = 15, TOTALRMB = 16, REPLACETOTALRMB = 17,
        TOTALFORG = 18, REPLACETOTALFORG = 19, FREIGHTBATCH = 27, ARRIVELEAVEDATE = 28, BILLNO = 29,
        STARTADDRESS = 30, UNLOADADDRESS = 31, TARGETADDRESS = 32, PAYBANK = 33, PAYACCOUNT = 34, SUMRMB = 35,
        SUMFORG = 36, INVOICEUSERNAME = 39, MODELTYPE = 42
    };
    // same takes a cell position; fixed takes a text and leaves the position at zero, which
    // pReadInputInfo then never reads.
    auto same = [](int c, int r) { return SheetField::Source{c, r, nullptr}; };
    auto fixed = [](const char *t) { return SheetField::Source{0, 0, t}; };
    // Built on the first call and shared by every later one.
    static const std::vector<SheetField> fields = {
        {INVOICEDATE, {same(3, 6), same(3, 6), same(3, 6), same(3, 6)}},
        {INVOICECODE, {same(4, 7), same(4, 7), same(4, 7), same(4, 7)}},
        {STARTNUM, {same(4, 8), same(4, 8), same(4, 8), same(4, 8)}},
        {PAYNAME, {same(4, 9), same(4, 9), same(4, 9), same(4, 9)}},
        {PAYCODE, {same(11, 9), same(11, 9), same(11, 9), same(11, 9)}},
        {MONEYTYPE, {fixed("156"), same(14, 18), fixed("156"), same(14, 18)}},
        {EXCHANGERATE, {fixed("1"), same(4, 18), fixed("1"), same(4, 18)}},
        {RECVNAME, {same(4, 18), same(4, 20), same(4, 20), same(4, 22)}},
        {RECVCODE, {same(11, 18), same(11, 20), same(11, 20), same(11, 22)}},
        {TID, {same(14, 6), same(14, 6), same(14, 6), same(14, 6)}},
        {MEMO, {same(4, 20), same(4, 22), same(4, 23), same(4, 25)}},
        {INVOICEUSER, {same(14, 20), same(14, 22), same(14, 23), same(14, 25)}},
        {TOTALRMB, {same(5, 16), same(15, 16), same(5, 16), same(15, 16)}},
        {REPLACETOTALRMB, {same(10, 16), same(16, 16), same(10, 16), same(16, 16)}},
        {TOTALFORG, {fixed("0"), same(5, 16), fixed("0"), same(5, 16)}},
        {REPLACETOTALFORG, {fixed("0"), same(10, 16), fixed("0"), same(10, 16)}},
        {FREIGHTBATCH, {fixed(""), fixed(""), same(5, 18), same(5, 20)}},
        {ARRIVELEAVEDATE, {fixed(""), fixed(""), same(9, 18), same(9, 20)}},
        {BILLNO, {fixed(""), fixed(""), same(12, 18), same(12, 20)}},
        {STARTADDRESS, {fixed(""), fixed(""), same(3, 19), same(3, 21)}},
        {UNLOADADDRESS, {fixed(""), fixed(""), same(8, 19), same(8, 21)}},
        {TARGETADDRESS, {fixed(""), fixed(""), same(12, 19), same(12, 21)}},
        {PAYBANK, {fixed(""), fixed(""), same(4, 21), same(4, 23)}},
        {PAYACCOUNT, {fixed(""), fixed(""), same(11, 21), same(11, 23)}},
        {SUMRMB, {same(11, 17), same(11, 19), same(11, 17), same(11, 19)}},
        {SUMFORG, {fixed("0"), same(11, 17), fixed("0"), same(11, 17)}},
        {INVOICEUSERNAME, {same(11, 20), same(11, 22), same(11, 23), same(11, 25)}},
        {MODELTYPE, {same(5, 2), same(5, 2), same(5, 2), same(5, 2)}},
    };
    return fields;
}

void TInvoiceStub::pReadInputInfo(TInvoiceEntity &entity, const cell::SheetOps &cell, int layout) {
    // A layout outside 1 to 4 leaves the entity exactly as it was.
    if (layout < 1 || layout > 4) return;
    TCN_UPINVOICEINFO &m = *entity.InvoiceMain;
    // Emptied so that no file code from an earlier read stays with a sheet invoice.
    m.CUL_FILECODE.clear();
    // L turns the 1-based layout into an index of SheetField::layouts; layout 3 reads layouts[2].
    const int L = layout - 1;
    for (const SheetField &f : sheetFields()) {
        const SheetField::Source &s = f.layouts[L];
        // A fixed text takes precedence over the cell position. An empty fixed text still clears
        // the field, as happens to the freight fields in layouts 1 and 2.
        m.text(f.field) = s.fixed ? QString::fromUtf8(s.fixed) : cell.GetCellString(s.col, s.row, 0);
    }
    // Emptied in every layout.
    for (int i : {2, 5, 12, 20, 21, 22, 23, 24, 25, 26, 37, 38, 40, 41}) m.text(i).clear();
    const bool foreign = layout == 2 || layout == 4;
    auto text = [&cell](int col, int row) { return cell.GetCellString(col, row, 0); };
    // Rows 11 to 15 each hold at most one settlement line (columns 2 and 4 to 8) and one collected
    // line (columns 9 to 13). A row adds a line of a kind when any of those cells is non-empty.
    // Lines are appended to the entity's lists, which this method does not empty first.
    for (int row = 11; row <= 15; ++row) {
        bool settle = false, collected = false;
        for (int c : {2, 4, 5, 6, 7, 8}) settle = settle || !text(c, row).isEmpty();
        for (int c = 9; c <= 13; ++c) collected = collected || !text(c, row).isEmpty();
        if (settle) {
            auto it = std::make_unique<TCN_UPINVOICEINFO_ITEM>();
            it->IT_CODE = text(14, row);
            it->CULS_FOOTITEM = text(4, row);
            it->CULS_UNIT = text(5, row);
            // In foreign layouts the RMB price and sum come from columns 17 and 15, and the
            // sheet's price and sum columns 6 and 8 become the foreign amounts. Other layouts set
            // both foreign amounts to "0".
            it->CULS_PRICE = text(foreign ? 17 : 6, row);
            it->CULS_NUM = text(7, row);
            it->CULS_FOOTSUMRMB = text(foreign ? 15 : 8, row);
            it->CULS_FOOTSUMFORG = foreign ? text(8, row) : QStringLiteral("0");
            it->CULS_PRICEFORG = foreign ? text(6, row) : QStringLiteral("0");
            entity.PAddUPINVOICEINFO_ITEM(std::move(it));
        }
        if (collected) {
            auto it = std::make_unique<TCN_UPINVOICEINFO_REPITEM>();
            it->CULS_REPITEM = text(9, row);
            it->CULS_UNIT = text(10, row);
            // Same split as the settlement line: foreign layouts take RMB from columns 18 and 16
            // and the foreign amounts from 11 and 13.
            it->CULS_PRICE = text(foreign ? 18 : 11, row);
            it->CULS_NUM = text(12, row);
            it->CULS_FOOTSUMRMB = text(foreign ? 16 : 13, row);
            it->CULS_FOOTSUMORG = foreign ? text(13, row) : QStringLiteral("0");
            it->CULS_PRICEFORG = foreign ? text(11, row) : QStringLiteral("0");
            entity.PAddUPINVOICEINFO_REPITEM(std::move(it));
        }
    }
}

// Finds the source invoice through the reversal's source code and source number and appends a
// message for every mismatch. The result is true only when messages is empty afterwards, which
// includes any messages it held before the call.
bool TInvoiceStub::flstCheckOffset(TInvoiceEntity &reversal, QStringList &messages) {
    TInvoiceEntity source;
    const TCN_UPINVOICEINFO &r = *reversal.InvoiceMain;
    source.InvoiceMain->ZIC_INVOICECODE = r.CUL_SOURINVOICECODE;
    source.InvoiceMain->CUL_STARTNUM = r.CUL_SOURSTARTNUM;
    // When the source is not found, no message is added, and the answer depends only on what
    // messages already held.
    if (!fbSearchrinvoice(source)) return messages.isEmpty();
    const TCN_UPINVOICEINFO &s = *source.InvoiceMain;
    auto differ = [&messages](const QString &a, const QString &b, const char *what) {
        if (a != b)
            messages << QStringLiteral("原发票信息的【") + QString::fromUtf8(what) + QStringLiteral("】和冲销发票的【") +
                            QString::fromUtf8(what) + QStringLiteral("】不符");
    };
    // A different template type ends the check at once with false; no other field and no item line
    // is compared.
    if (s.CUL_MODELTYPE != r.CUL_MODELTYPE) {
        differ(s.CUL_MODELTYPE, r.CUL_MODELTYPE, "模板类型");
        return false;
    }
    differ(s.CUL_TID, r.CUL_TID, "行业分类");
    differ(s.CUL_PAYNAME, r.CUL_PAYNAME, "付款方名称");
    differ(s.CUL_PAYCODE, r.CUL_PAYCODE, "付款方纳税人识别号");
    // The exchange rate is compared as a number. The two texts passed to differ always differ, so
    // this call only adds the message.
    if (!sameNumber(s.CUL_EXCHANGERATE, r.CUL_EXCHANGERATE)) differ(QStringLiteral("a"), QString(), "汇率");
    differ(s.CUL_MONEYTYPE, r.CUL_MONEYTYPE, "币种");
    differ(s.CUL_FREIGHTBATCH, r.CUL_FREIGHTBATCH, "船名/航次/航班/车次");
    differ(s.CUL_ARRIVELEAVEDATE, r.CUL_ARRIVELEAVEDATE, "到（离）港日期");
    differ(s.CUL_BILLNO, r.CUL_BILLNO, "提单号");
    differ(s.CUL_STARTADDRESS, r.CUL_STARTADDRESS, "起运地");
    differ(s.CUL_UNLOADADDRESS, r.CUL_UNLOADADDRESS, "卸货港");
    differ(s.CUL_TARGETADDRESS, r.CUL_TARGETADDRESS, "到达地");
    differ(s.CUL_PAYBANK, r.CUL_PAYBANK, "付款方开户银行");
    differ(s.CUL_PAYACCOUNT, r.CUL_PAYACCOUNT, "付款方开户银行帐号");

    auto line = [&messages](const char *prefix, size_t n, const QString &suffix) {
        messages << QString::fromUtf8(prefix) + QString::number(n + 1) + suffix;
    };
    auto lineDiffer = [&](const char *prefix, size_t n, const QString &a, const QString &b, const char *what) {
        if (a != b)
            line(prefix, n, QStringLiteral("行原发票信息的【") + QString::fromUtf8(what) + QStringLiteral("】和冲销发票的【") +
                                QString::fromUtf8(what) + QStringLiteral("】不符"));
    };
    const QString priceRule = QStringLiteral("行冲销发票的【单价】应该等于原发票信息的【单价】取负");
    const QString countsDiffer = QStringLiteral("原发票信息的结算项目明细条数和冲销发票的结算项目明细条数不符");
    // Both kinds of item lines: compared line by line when their counts agree.
    auto lines = [&](const auto &from, const auto &to, const char *prefix, auto &&compareTexts) {
        if (from.size() != to.size()) {
            messages << countsDiffer;
            return;
        }
        for (size_t n = 0; n < from.size(); ++n) {
            const auto &a = *from[n];
            const auto &b = *to[n];
            compareTexts(n, a, b);
            lineDiffer(prefix, n, a.CULS_UNIT, b.CULS_UNIT, "单位");
            // The reversal's unit price must be the source price negated (12.50 against -12.50),
            // while the quantity must be the same number.
            if (!pricesCancel(a.CULS_PRICE, b.CULS_PRICE)) line(prefix, n, priceRule);
            if (!sameNumber(a.CULS_NUM, b.CULS_NUM)) lineDiffer(prefix, n, QStringLiteral("a"), QString(), "数量");
        }
    };
    const char *settle = "结算项目明细第";
    lines(source.ItemList, reversal.ItemList, settle, [&](size_t n, const auto &a, const auto &b) {
        lineDiffer(settle, n, a.IT_CODE, b.IT_CODE, "项目分类");
        lineDiffer(settle, n, a.CULS_FOOTITEM, b.CULS_FOOTITEM, "结算项目");
    });
    const char *collected = "代收代付项目明细第";
    lines(source.RepItemList, reversal.RepItemList, collected, [&](size_t n, const auto &a, const auto &b) {
        lineDiffer(collected, n, a.CULS_REPITEM, b.CULS_REPITEM, "代收代付项目");
    });
    return messages.isEmpty();
}

}  // namespace qx::invoice
