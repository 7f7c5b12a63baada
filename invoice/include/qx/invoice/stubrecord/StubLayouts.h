#pragma once
// Where the fields of a stub record stand on the sheets of the templates stubs are keyed on, and
// what each layout asks of the entry: one table of nine layouts (the four families of the general
// and transport templates 001 to 012, and 009, 013, 014, 021, 022). The sheet objects of the
// templates read only this table; every field is named by its slot, a position with column 0
// means the template has no such field.
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace qx::invoice {

// Head fields in slot order.
enum class StubField : int {
    SourInvoiceCode, SourStartNum, ModelType, InoviceCode, CurCode, CurNum, OldCode, OldNum, MakeOutDate, SumAmt,
    PayName, PayCode, TtId, TtName, InvoiceUserId, InvoiceUserName, ExchangeRate, MoneyTypeId, MoneyType,
    FreightBatch, ArriveleaveDate, BillNo, StartAddress, UnLoadAddress, TargetAddress, PayBank, PayAccount,
    PayTypeId, PayTypeName, InvoiceDotName, Memo, RecvName, RecvCode, BotName, BotId, HouseAddr, TaxTotal, TaxBit,
    RepRtpName, RepRtpCode, RepRtpType, TaxId, GoodInfo, BuyerName, SellerName, BuyerIdentifyId, SellerIdentifyId,
    PayerType, PayerTypeName, YJ1, SXF1, ZF1, YJ2, SXF2, ZF2, DW1, DW2, DW3, DJ1, DJ2, DJ3, SL1, SL2, SL3, JSJE1,
    JSJE2, JSJE3, DEALJEXX, TRAFFICINFO,
    Count
};
// Item fields (rows 1 to 5) in slot order.
enum class StubItem : int {
    ItId, ItName, FootItem, Unit, Price, PriceForg, Num, FootSumRmb, PayLimit, RecvTime, RepItem_Df, Unit_Df,
    Price_Df, PriceForg_Df, Num_Df,
    Count
};
constexpr int kStubFieldCount = int(StubField::Count);
constexpr int kStubItemCount = int(StubItem::Count);
constexpr int kStubItemRows = 5;

// A head field or an item field (an item field stands for its cell in every item row).
struct StubRef {
    int field = -1;  // StubField, or -1
    int item = -1;   // StubItem, or -1
    static StubRef head(StubField f) { return {int(f), -1}; }
    static StubRef row(StubItem f) { return {-1, int(f)}; }
    bool isItem() const { return item >= 0; }
};

// What a value is in the sheet.
enum class StubKind { Text, Number, Date };
StubKind stubKindOf(StubField f);
StubKind stubKindOf(StubItem f);
QString stubFieldName(StubField f);
QString stubItemName(StubItem f);

// How a stored column reaches a head field.
enum class StubConv {
    Text,          // the column as stored
    Stamp,         // a date and time, "YYYY-MM-DD HH:MM:SS"
    Day,           // a date, "YYYY-MM-DD"
    Number,        // a number
    Money,         // an amount read as currency
    TradeName,     // the trade-class name of the stored code
    PayTypeName,   // the payment-type name of the stored code
    CurrencyName,  // the currency name of the stored id
    PayerTypeName, // the payer-type name of the stored code ("dict_payertype")
    DotName,       // the invoicing point of the context (no column)
};

struct StubLoad {
    StubField field;
    const char *column;  // column of CN_UPINVOICEINFO (null for DotName)
    StubConv conv;
};

struct StubCompare {
    const char *column;
    StubField field;
    const char *label;
    StubConv conv;  // Text, Day or Number
};

struct StubMandatory {
    StubField field;
    const char *label;
    bool number;  // kind "1": empty when 0
};

struct StubIdCheck {
    StubField field;
    const char *label;
};

// How item rows are checked, shown and compared.
enum class StubItems {
    General,  // settlement rows with unit, price, quantity, and collected-on-behalf rows (001 to 012)
    Roll,     // settlement rows with unit, price, quantity only (009)
    Office,   // settlement rows with charging standard, period and amount (013, 014)
    Auction,  // six fees in head cells, by party and fee name (021)
    Vehicle,  // three fee rows in head cells, by fee name (022)
};

// Set-up steps beyond the operator list, the payment types and the invoicing point.
enum StubInit : unsigned {
    InitTradeList = 1,       // the trade-class drop list
    InitPayeeIsSelf = 2,     // the payee is the enterprise
    InitRepRtpIsSelf = 4,    // the second party is the enterprise (013)
    InitCurrencyList = 8,    // the currency drop list
    InitTaxOffice = 16,      // tax office name and id
};

struct StubLayout {
    QString name;
    QString title;  // the family's title text
    std::array<int, kStubFieldCount> col{}, row{};
    std::array<int, kStubItemCount> itemCol{};
    int itemRowOffset = 10;  // item row i (1 to 5) stands on sheet row offset + i
    StubItems items = StubItems::General;
    bool loadsItemAmount = false;  // the showing step writes the row amounts (013, 014)
    unsigned init = 0;
    std::vector<std::pair<StubRef, int>> limits;
    std::vector<StubRef> secondLocked;
    std::vector<StubMandatory> mandatory;
    std::vector<StubIdCheck> idChecks;
    bool taxBitCheck = false;
    const char *noItemsLine = nullptr;  // the line when no settlement row is filled
    // Cells the template computes in its first entry that the second entry keys again (022: the
    // three fee amounts, computed from unit price and quantity above, keyed below).
    std::vector<StubRef> secondKeyed;
    // The signed amounts: their sign rule, negation and the void checks.
    std::vector<StubRef> signCells;
    // The keyed cells a computed signed amount follows from (022: unit price and quantity of the fee
    // rows): they take the sign rule with the amount; the first `negatedInputs` of them (the unit
    // prices) are negated where the amount itself is computed.
    std::vector<StubRef> signInputs;
    int negatedInputs = 0;
    // The settlement statements stand in the collected-on-behalf column (009); its rows are tested
    // by their item name like the settlement rows of the other templates.
    bool itemsInCollectedColumn = false;
    std::vector<StubRef> clearList;
    std::vector<StubLoad> load;
    std::vector<StubCompare> compare;

    bool has(StubField f) const { return col[int(f)] > 0; }
    bool has(StubItem f) const { return itemCol[int(f)] > 0; }
};

// The layout of a template number, or null for a number stub records are not kept for.
const StubLayout *stubLayoutOf(const QString &templateCode);
// The template numbers stub records can be keyed on, ascending.
QStringList stubTemplateNumbers();
// The nine layouts, each once.
std::vector<const StubLayout *> stubLayouts();

}  // namespace qx::invoice
