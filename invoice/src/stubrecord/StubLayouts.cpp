/*
 * Builds a fixed table of sheet layouts for invoice stub templates, one per template family, and
 * answers lookups on it. Each layout places every head field at a sheet column and row and every
 * item kind at a column, and lists length limits, cells locked on second entry, mandatory fields,
 * sign cells, cells to clear, database loads and database comparisons. Every builder starts from
 * base() for the housekeeping cells and then adds or moves its own fields: family covers four
 * variants of templates 001 to 012 from two flags, and roll, office and service cover the rest.
 * table() builds all nine layouts once, and template numbers map to pointers into that one object,
 * so several numbers share a layout.
 */
#include "qx/invoice/stubrecord/StubLayouts.h"

#include <map>

namespace qx::invoice {

namespace {

using F = StubField;
using I = StubItem;
using C = StubConv;

// Shorthands for StubRef::head and StubRef::row. They keep the long cell lists below to one short
// entry per field.
StubRef h(F f) { return StubRef::head(f); }
StubRef r(I f) { return StubRef::row(f); }

// stubFieldName reads this array by int(StubField), so the order here must match the enumeration's
// order, not just its length.
const char *const kFieldNames[] = {
    "SourInvoiceCode", "SourStartNum", "ModelType", "InoviceCode", "CurCode", "CurNum", "OldCode", "OldNum",
    "MakeOutDate", "SumAmt", "PayName", "PayCode", "TtId", "TtName", "InvoiceUserId", "InvoiceUserName",
    "ExchangeRate", "MoneyTypeId", "MoneyType", "FreightBatch", "ArriveleaveDate", "BillNo", "StartAddress",
    "UnLoadAddress", "TargetAddress", "PayBank", "PayAccount", "PayTypeId", "PayTypeName", "InvoiceDotName", "Memo",
    "RecvName", "RecvCode", "BotName", "BotId", "HouseAddr", "TaxTotal", "TaxBit", "RepRtpName", "RepRtpCode",
    "RepRtpType", "TaxId", "GoodInfo", "BuyerName", "SellerName", "BuyerIdentifyId", "SellerIdentifyId", "PayerType",
    "PayerTypeName", "YJ1", "SXF1", "ZF1", "YJ2", "SXF2", "ZF2", "DW1", "DW2", "DW3", "DJ1", "DJ2", "DJ3", "SL1",
    "SL2", "SL3", "JSJE1", "JSJE2", "JSJE3", "DEALJEXX", "TRAFFICINFO"};
// Checks only the count. Adding a field to StubField without a name here stops the build, but a
// name in the wrong position still compiles.
static_assert(std::size(kFieldNames) == kStubFieldCount);

// stubItemName reads this array by int(StubItem), so the order must follow that enumeration.
const char *const kItemNames[] = {"ItId", "ItName", "FootItem", "Unit", "Price", "PriceForg", "Num", "FootSumRmb",
                                  "PayLimit", "RecvTime", "RepItem_Df", "Unit_Df", "Price_Df", "PriceForg_Df",
                                  "Num_Df"};
// Same count-only guard as for the field names.
static_assert(std::size(kItemNames) == kStubItemCount);

// A later call for the same field overwrites the earlier one. Builders move base() cells this way:
// base puts CurCode at column 4, row 7, and roll moves it to column 3, row 24.
void at(StubLayout &l, F f, int col, int row) {
    l.col[int(f)] = col;
    l.row[int(f)] = row;
}

// The head shared by every layout: the housekeeping cells of row 2 and the head of rows 4 to 8.
StubLayout base() {
    // Fields that neither base nor a builder positions keep whatever col and row StubLayout gives
    // them by default.
    StubLayout l;
    at(l, F::SourInvoiceCode, 2, 2);
    at(l, F::SourStartNum, 3, 2);
    at(l, F::ModelType, 5, 2);
    at(l, F::InoviceCode, 4, 2);
    // family, office and service leave CurCode and CurNum at rows 7 and 8. Only roll moves them.
    at(l, F::CurCode, 4, 7);
    at(l, F::CurNum, 4, 8);
    // OldCode and OldNum load from the same database columns as CurCode and CurNum
    // (ZIC_INVOICECODE and CUL_STARTNUM), so column 14 holds a second copy of the loaded code and
    // number.
    at(l, F::OldCode, 14, 4);
    at(l, F::OldNum, 14, 5);
    at(l, F::MakeOutDate, 3, 6);
    // TtId and TtName both load from CUL_TID. The id is read as text and the name through
    // C::TradeName, and compare lists check only the id.
    at(l, F::TtId, 14, 6);
    at(l, F::TtName, 7, 6);
    return l;
}

// ---------------------------------------------------------------- templates 001 to 012

StubLayout family(bool foreign, bool freight) {
    // The four flag combinations give the four distinct layouts behind templates 001 to 012. For
    // example, foreign without freight names itself "general foreign currency".
    StubLayout l = base();
    l.name = QStringLiteral("%1 %2").arg(freight ? QStringLiteral("transport") : QStringLiteral("general"),
                                         foreign ? QStringLiteral("foreign currency") : QStringLiteral("CNY"));
    l.title = QStringLiteral("结算币种为%1，开票模板为%2模板")
                  .arg(foreign ? QStringLiteral("外币") : QStringLiteral("人民币"),
                       freight ? QStringLiteral("运输业") : QStringLiteral("通用"));
    // Every block under the items moves down two rows for the currency row and for the freight rows.
    const int d = (foreign ? 2 : 0) + (freight ? 2 : 0);
    at(l, F::PayName, 4, 9);
    at(l, F::PayCode, 11, 9);
    // SumAmt moves only for the currency row, to row 19 or row 17. The freight rows sit below it
    // and do not shift it.
    at(l, F::SumAmt, 11, foreign ? 19 : 17);
    at(l, F::RecvName, 4, 18 + d);
    at(l, F::RecvCode, 11, 18 + d);
    at(l, F::PayBank, 4, 19 + d);
    at(l, F::PayAccount, 11, 19 + d);
    at(l, F::PayTypeName, 4, 20 + d);
    at(l, F::InvoiceDotName, 11, 20 + d);
    at(l, F::PayTypeId, 14, 20 + d);
    at(l, F::BotName, 4, 21 + d);
    at(l, F::BotId, 11, 21 + d);
    at(l, F::Memo, 4, 22 + d);
    at(l, F::InvoiceUserName, 11, 22 + d);
    at(l, F::InvoiceUserId, 14, 22 + d);
    // The currency block takes row 18 when foreign. That is why d counts 2 for it.
    if (foreign) {
        at(l, F::ExchangeRate, 4, 18);
        at(l, F::MoneyType, 11, 18);
        at(l, F::MoneyTypeId, 14, 18);
    }
    if (freight) {
        // The two freight rows follow the currency row when there is one. With both flags they are
        // rows 20 and 21, and the payee block starts at 18 + 4 = 22.
        const int fr = foreign ? 20 : 18;
        at(l, F::FreightBatch, 5, fr);
        at(l, F::ArriveleaveDate, 9, fr);
        at(l, F::BillNo, 12, fr);
        at(l, F::StartAddress, 3, fr + 1);
        at(l, F::UnLoadAddress, 8, fr + 1);
        at(l, F::TargetAddress, 12, fr + 1);
    }
    // Column 6 holds Price or PriceForg depending on the currency, and column 11 holds Price_Df or
    // PriceForg_Df. The item not chosen gets no column set in this layout.
    const I price = foreign ? I::PriceForg : I::Price;
    const I priceDf = foreign ? I::PriceForg_Df : I::Price_Df;
    // Column 14 is also where TtId, PayTypeId, MoneyTypeId and InvoiceUserId sit, next to their
    // visible names.
    l.itemCol[int(I::ItId)] = 14;
    l.itemCol[int(I::ItName)] = 2;
    l.itemCol[int(I::FootItem)] = 4;
    l.itemCol[int(I::Unit)] = 5;
    l.itemCol[int(price)] = 6;
    l.itemCol[int(I::Num)] = 7;
    l.itemCol[int(I::FootSumRmb)] = 8;
    l.itemCol[int(I::RepItem_Df)] = 9;
    l.itemCol[int(I::Unit_Df)] = 10;
    l.itemCol[int(priceDf)] = 11;
    l.itemCol[int(I::Num_Df)] = 12;
    l.items = StubItems::General;
    // The flags combine bitwise. The 0u keeps both branches of the conditional unsigned, so the OR
    // does not mix signedness.
    l.init = InitTradeList | InitPayeeIsSelf | InitTaxOffice | (foreign ? InitCurrencyList : 0u);
    l.noItemsLine = "请至少填写一条结算项目！";

    // Each pair is a cell and its maximum length. Head cells come first, freight cells only when
    // freight is set, and then the bank and memo cells and the item columns.
    l.limits = {{h(F::CurCode), 12}, {h(F::CurNum), 8}, {h(F::PayName), 255}, {h(F::PayCode), 22},
                {h(F::RecvName), 255}, {h(F::RecvCode), 22}};
    if (freight)
        l.limits.insert(l.limits.end(), {{h(F::FreightBatch), 100}, {h(F::BillNo), 100}, {h(F::StartAddress), 255},
                                         {h(F::UnLoadAddress), 255}, {h(F::TargetAddress), 100}});
    l.limits.insert(l.limits.end(), {{h(F::PayBank), 255}, {h(F::PayAccount), 100}, {h(F::Memo), 255},
                                     {r(I::FootItem), 255}, {r(I::Unit), 100}, {r(I::RepItem_Df), 255},
                                     {r(I::Unit_Df), 100}});

    // The order differs by variant. ExchangeRate and MoneyType come before InvoiceUserName when
    // only foreign is set, and after Memo when both flags are set.
    l.secondLocked = {h(F::MakeOutDate), h(F::TtName)};
    if (foreign && !freight) l.secondLocked.insert(l.secondLocked.end(), {h(F::ExchangeRate), h(F::MoneyType)});
    l.secondLocked.insert(l.secondLocked.end(), {h(F::InvoiceUserName), h(F::Memo)});
    if (foreign && freight) l.secondLocked.insert(l.secondLocked.end(), {h(F::ExchangeRate), h(F::MoneyType)});
    if (freight)
        l.secondLocked.insert(l.secondLocked.end(), {h(F::FreightBatch), h(F::ArriveleaveDate), h(F::BillNo),
                                                     h(F::StartAddress), h(F::UnLoadAddress), h(F::TargetAddress)});
    l.secondLocked.insert(l.secondLocked.end(), {h(F::PayBank), h(F::PayAccount), h(F::PayTypeName), r(I::ItName),
                                                 r(I::FootItem), r(I::Unit), r(I::RepItem_Df), r(I::Unit_Df)});

    // Each entry holds a field, its label and a flag. The flag is true here only for SumAmt, and
    // below for ExchangeRate, both of which stubKindOf reports as numbers.
    l.mandatory = {{F::MakeOutDate, "开票日期", false},  {F::CurCode, "发票代码", false},
                   {F::CurNum, "发票号码", false},       {F::PayName, "付款方名称", false},
                   {F::TtName, "行业分类", false},       {F::InvoiceUserName, "开票人", false},
                   {F::SumAmt, "（人民币）合计金额小写", true}, {F::RecvName, "收款方名称", false},
                   {F::RecvCode, "收款方纳税人识别号", false}};
    if (foreign) l.mandatory.insert(l.mandatory.end(), {{F::ExchangeRate, "汇率", true}, {F::MoneyType, "币种", false}});
    if (freight)
        l.mandatory.insert(l.mandatory.end(),
                           {{F::FreightBatch, "船名/航次/航班/车次", false}, {F::ArriveleaveDate, "到离港日期", false},
                            {F::BillNo, "提单号", false}, {F::StartAddress, "起运地", false},
                            {F::UnLoadAddress, "卸货港", false}, {F::TargetAddress, "到达地", false}});

    // Sign cells are item columns here: the price and the price of the second-entry column,
    // whichever currency variant was chosen above.
    l.signCells = {r(price), r(priceDf)};

    // Left out on purpose, by this list's content: SumAmt, InoviceCode, OldCode, OldNum and the
    // payee cells RecvName, RecvCode, InvoiceDotName, BotName and BotId.
    l.clearList = {h(F::MakeOutDate), h(F::TtName), h(F::TtId), h(F::CurCode), h(F::CurNum), h(F::PayName),
                   h(F::PayCode)};
    if (foreign) l.clearList.insert(l.clearList.end(), {h(F::ExchangeRate), h(F::MoneyType), h(F::MoneyTypeId)});
    if (freight)
        l.clearList.insert(l.clearList.end(), {h(F::FreightBatch), h(F::ArriveleaveDate), h(F::BillNo),
                                               h(F::StartAddress), h(F::UnLoadAddress), h(F::TargetAddress)});
    l.clearList.insert(l.clearList.end(),
                       {h(F::PayBank), h(F::PayAccount), h(F::PayTypeName), h(F::PayTypeId), h(F::Memo),
                        h(F::InvoiceUserName), h(F::InvoiceUserId), r(I::ItName), r(I::ItId), r(I::FootItem),
                        r(I::Unit), r(price), r(I::Num), r(I::RepItem_Df), r(I::Unit_Df), r(priceDf), r(I::Num_Df)});

    // Each entry holds a field, a database column and a conversion. One column can feed two cells
    // through different conversions, as CUL_MONEYTYPE, CUL_TID and CUL_PAYTYPE do below.
    l.load = {{F::MakeOutDate, "CUL_INVOICEDATE", C::Stamp}, {F::InoviceCode, "ZBI_INVOICECODE", C::Text},
              {F::CurCode, "ZIC_INVOICECODE", C::Text},      {F::CurNum, "CUL_STARTNUM", C::Text},
              {F::OldCode, "ZIC_INVOICECODE", C::Text},      {F::OldNum, "CUL_STARTNUM", C::Text},
              {F::PayName, "CUL_PAYNAME", C::Text},          {F::PayCode, "CUL_PAYCODE", C::Text}};
    if (foreign)
        l.load.insert(l.load.end(), {{F::MoneyTypeId, "CUL_MONEYTYPE", C::Text},
                                     {F::MoneyType, "CUL_MONEYTYPE", C::CurrencyName},
                                     {F::ExchangeRate, "CUL_EXCHANGERATE", C::Number}});
    l.load.insert(l.load.end(), {{F::TtId, "CUL_TID", C::Text}, {F::TtName, "CUL_TID", C::TradeName},
                                 {F::Memo, "CUL_MEMO", C::Text}, {F::InvoiceUserId, "CUL_INVOICEUSER", C::Text}});
    if (freight)
        l.load.insert(l.load.end(), {{F::FreightBatch, "CUL_FREIGHTBATCH", C::Text},
                                     {F::ArriveleaveDate, "CUL_ARRIVELEAVEDATE", C::Day},
                                     {F::BillNo, "CUL_BILLNO", C::Text},
                                     {F::StartAddress, "CUL_STARTADDRESS", C::Text},
                                     {F::UnLoadAddress, "CUL_UNLOADADDRESS", C::Text},
                                     {F::TargetAddress, "CUL_TARGETADDRESS", C::Text}});
    l.load.insert(l.load.end(), {{F::PayBank, "CUL_PAYBANK", C::Text},
                                 {F::PayAccount, "CUL_PAYACCOUNT", C::Text},
                                 {F::InvoiceUserName, "CUL_INVOICEUSERNAME", C::Text},
                                 {F::PayTypeName, "CUL_PAYTYPE", C::PayTypeName},
                                 {F::PayTypeId, "CUL_PAYTYPE", C::Text},
                                 {F::InvoiceDotName, nullptr, C::DotName},
                                 {F::RecvName, "CUL_RECVNAME", C::Text},
                                 {F::RecvCode, "CUL_RECVCODE", C::Text}});

    // Comparisons use the id cells (TtId, MoneyTypeId, PayTypeId, InvoiceUserId) rather than the
    // names derived from them. Each entry holds a column, a field, a label and a conversion.
    l.compare = {{"CUL_PAYNAME", F::PayName, "付款方名称", C::Text}, {"CUL_PAYCODE", F::PayCode, "付款方纳税人识别号", C::Text}};
    if (foreign)
        l.compare.insert(l.compare.end(), {{"CUL_MONEYTYPE", F::MoneyTypeId, "币种", C::Text},
                                           {"CUL_EXCHANGERATE", F::ExchangeRate, "汇率", C::Number}});
    l.compare.push_back({"CUL_TID", F::TtId, "行业分类", C::Text});
    if (freight)
        l.compare.insert(l.compare.end(), {{"CUL_FREIGHTBATCH", F::FreightBatch, "船名/航次/航班/车次", C::Text},
                                           {"CUL_ARRIVELEAVEDATE", F::ArriveleaveDate, "到离港日期", C::Day},
                                           {"CUL_BILLNO", F::BillNo, "提单号", C::Text},
                                           {"CUL_STARTADDRESS", F::StartAddress, "起运地", C::Text},
                                           {"CUL_UNLOADADDRESS", F::UnLoadAddress, "卸货港", C::Text},
                                           {"CUL_TARGETADDRESS", F::TargetAddress, "到达地", C::Text}});
    l.compare.insert(l.compare.end(), {{"CUL_PAYBANK", F::PayBank, "开户银行", C::Text},
                                       {"CUL_PAYACCOUNT", F::PayAccount, "开户银行帐号", C::Text},
                                       {"CUL_PAYTYPE", F::PayTypeId, "付款方式", C::Text},
                                       {"CUL_INVOICEUSER", F::InvoiceUserId, "开票人", C::Text}});
    return l;
}

// The common tail of the loads of 009, 013 and 014 from the operator on.
std::vector<StubLoad> payerHeadLoad() {
    // These are the same entries, in the same order, as the start of family's load for a CNY
    // layout without freight, up to InvoiceUserId.
    return {{F::MakeOutDate, "CUL_INVOICEDATE", C::Stamp}, {F::InoviceCode, "ZBI_INVOICECODE", C::Text},
            {F::CurCode, "ZIC_INVOICECODE", C::Text},      {F::CurNum, "CUL_STARTNUM", C::Text},
            {F::OldCode, "ZIC_INVOICECODE", C::Text},      {F::OldNum, "CUL_STARTNUM", C::Text},
            {F::PayName, "CUL_PAYNAME", C::Text},          {F::PayCode, "CUL_PAYCODE", C::Text},
            {F::TtId, "CUL_TID", C::Text},                 {F::TtName, "CUL_TID", C::TradeName},
            {F::Memo, "CUL_MEMO", C::Text},                {F::InvoiceUserId, "CUL_INVOICEUSER", C::Text}};
}

std::vector<StubLoad> operatorTailLoad() {
    // This matches the last block of family's load without PayBank and PayAccount. office inserts
    // those two between this list and payerHeadLoad.
    return {{F::InvoiceUserName, "CUL_INVOICEUSERNAME", C::Text}, {F::PayTypeName, "CUL_PAYTYPE", C::PayTypeName},
            {F::PayTypeId, "CUL_PAYTYPE", C::Text},               {F::InvoiceDotName, nullptr, C::DotName},
            {F::RecvName, "CUL_RECVNAME", C::Text},               {F::RecvCode, "CUL_RECVCODE", C::Text}};
}

// Used with braced lists, which become temporary vectors that are copied onto the end of the
// target.
template <class T>
void append(std::vector<T> &to, const std::vector<T> &more) {
    to.insert(to.end(), more.begin(), more.end());
}

// ---------------------------------------------------------------- 009, the roll form

StubLayout roll() {
    StubLayout l = base();
    l.name = QStringLiteral("009");
    l.title = QStringLiteral("结算币种为人民币，开票模板为通用模板");
    // roll moves the invoice code and number to the foot of the form (rows 24 and 25) and the old
    // copies to column 9, rows 7 and 8.
    at(l, F::CurCode, 3, 24);
    at(l, F::CurNum, 3, 25);
    at(l, F::OldCode, 9, 7);
    at(l, F::OldNum, 9, 8);
    at(l, F::MakeOutDate, 3, 9);
    at(l, F::SumAmt, 4, 17);
    at(l, F::PayName, 4, 7);
    at(l, F::PayCode, 5, 8);
    at(l, F::TtId, 9, 9);
    at(l, F::TtName, 7, 9);
    at(l, F::InvoiceUserId, 9, 23);
    at(l, F::InvoiceUserName, 3, 23);
    at(l, F::PayTypeId, 9, 20);
    at(l, F::PayTypeName, 3, 20);
    at(l, F::InvoiceDotName, 6, 23);
    at(l, F::Memo, 3, 19);
    at(l, F::RecvName, 3, 21);
    at(l, F::RecvCode, 5, 22);
    l.itemCol[int(I::ItId)] = 9;
    l.itemCol[int(I::ItName)] = 2;
    l.itemCol[int(I::FootItem)] = 3;
    l.itemCol[int(I::Unit)] = 5;
    l.itemCol[int(I::Price)] = 6;
    l.itemCol[int(I::Num)] = 7;
    l.itemCol[int(I::FootSumRmb)] = 8;
    l.items = StubItems::Roll;
    // Among the builders here, only roll sets this flag.
    l.itemsInCollectedColumn = true;
    l.init = InitTradeList | InitPayeeIsSelf | InitTaxOffice;
    l.noItemsLine = "请至少填写一条结算项目！";
    // roll has no second-entry or foreign columns, so its limits stop at FootItem and Unit.
    l.limits = {{h(F::CurCode), 12},  {h(F::CurNum), 8},       {h(F::PayName), 255}, {h(F::PayCode), 22},
                {h(F::RecvName), 255}, {h(F::RecvCode), 22},   {h(F::Memo), 255},    {r(I::FootItem), 255},
                {r(I::Unit), 100}};
    l.secondLocked = {h(F::MakeOutDate), h(F::TtName), h(F::InvoiceUserName), h(F::Memo), h(F::PayBank),
                      h(F::PayAccount), h(F::PayTypeName), r(I::ItName), r(I::FootItem), r(I::Unit),
                      r(I::RepItem_Df), r(I::Unit_Df)};
    l.mandatory = {{F::MakeOutDate, "开票日期", false}, {F::CurCode, "发票代码", false},
                   {F::CurNum, "发票号码", false},      {F::PayName, "付款方名称", false},
                   {F::TtName, "行业分类", false},      {F::InvoiceUserName, "开票人", false},
                   {F::SumAmt, "（人民币）合计金额小写", true}, {F::RecvName, "收款方名称", false},
                   {F::RecvCode, "收款方纳税人识别号", false}};
    // The only sign cell is Price, because roll has neither PriceForg nor any _Df price column.
    l.signCells = {r(I::Price)};
    l.clearList = {h(F::MakeOutDate), h(F::TtName),  h(F::TtId),        h(F::CurCode),  h(F::CurNum),
                   h(F::PayName),     h(F::PayCode), h(F::PayTypeName), h(F::PayTypeId), h(F::Memo),
                   h(F::InvoiceUserName), h(F::InvoiceUserId), r(I::ItName), r(I::ItId), r(I::FootItem),
                   r(I::Unit), r(I::Price), r(I::Num)};
    // roll's load is exactly payerHeadLoad followed by operatorTailLoad, with no PayBank or
    // PayAccount entries.
    l.load = payerHeadLoad();
    append(l.load, operatorTailLoad());
    l.compare = {{"CUL_PAYNAME", F::PayName, "付款方名称", C::Text},
                 {"CUL_PAYCODE", F::PayCode, "付款方纳税人识别号", C::Text},
                 {"CUL_TID", F::TtId, "行业分类", C::Text},
                 {"CUL_PAYTYPE", F::PayTypeId, "付款方式", C::Text},
                 {"CUL_INVOICEUSER", F::InvoiceUserId, "开票人", C::Text}};
    return l;
}

// ---------------------------------------------------------------- 013 and 014, the public offices

StubLayout office(bool housing) {
    StubLayout l = base();
    // The housing flag chooses template 014; otherwise the layout is 013.
    l.name = housing ? QStringLiteral("014") : QStringLiteral("013");
    l.title = housing ? QStringLiteral("结算币种为人民币，开票模板为房管局模板")
                      : QStringLiteral("结算币种为人民币，开票模板为流动办模板");
    // Only PayName, PayCode, SumAmt and HouseAddr share a position in both offices. Every other
    // field is placed in one of the two branches.
    at(l, F::PayName, 4, 9);
    at(l, F::PayCode, 11, 9);
    at(l, F::SumAmt, 11, 18);
    at(l, F::HouseAddr, 4, 11);
    // The branches swap blocks. RecvName is on row 10 for 013 but row 19 for 014, while RepRtpName
    // is on row 21 for 013 but row 10 for 014.
    if (!housing) {
        at(l, F::InvoiceUserId, 14, 25);
        at(l, F::InvoiceUserName, 11, 25);
        at(l, F::PayBank, 4, 22);
        at(l, F::PayAccount, 11, 22);
        at(l, F::PayTypeId, 14, 23);
        at(l, F::PayTypeName, 4, 23);
        at(l, F::InvoiceDotName, 11, 23);
        at(l, F::Memo, 4, 25);
        at(l, F::RecvName, 4, 10);
        at(l, F::RecvCode, 11, 10);
        at(l, F::BotName, 4, 24);
        at(l, F::BotId, 11, 24);
        at(l, F::TaxTotal, 11, 19);
        at(l, F::TaxBit, 11, 20);
        at(l, F::RepRtpName, 4, 21);
        at(l, F::RepRtpCode, 11, 21);
        at(l, F::TaxId, 4, 20);
    } else {
        at(l, F::InvoiceUserId, 14, 23);
        at(l, F::InvoiceUserName, 11, 23);
        at(l, F::PayBank, 4, 20);
        at(l, F::PayAccount, 11, 20);
        at(l, F::PayTypeId, 14, 21);
        at(l, F::PayTypeName, 4, 21);
        at(l, F::InvoiceDotName, 11, 21);
        at(l, F::Memo, 4, 24);
        at(l, F::RecvName, 4, 19);
        at(l, F::RecvCode, 11, 19);
        at(l, F::BotName, 4, 22);
        at(l, F::BotId, 11, 22);
        at(l, F::RepRtpName, 4, 10);
        at(l, F::RepRtpCode, 11, 10);
        at(l, F::RepRtpType, 4, 23);
    }
    // Only office sets itemRowOffset. The other builders keep the default.
    l.itemRowOffset = 12;
    l.itemCol[int(I::ItId)] = 14;
    l.itemCol[int(I::ItName)] = 2;
    l.itemCol[int(I::FootItem)] = 5;
    l.itemCol[int(I::FootSumRmb)] = 11;
    l.itemCol[int(I::PayLimit)] = 8;
    l.itemCol[int(I::RecvTime)] = 9;
    l.items = StubItems::Office;
    // Among the builders, only office sets loadsItemAmount.
    l.loadsItemAmount = true;
    // 014 treats the payee as the office itself. 013 instead sets InitRepRtpIsSelf.
    l.init = InitTradeList | InitTaxOffice | (housing ? InitPayeeIsSelf : InitRepRtpIsSelf);
    l.noItemsLine = "请填写结算项目！";
    l.limits = {{h(F::CurCode), 12},   {h(F::CurNum), 8},        {h(F::PayName), 255},   {h(F::PayCode), 22},
                {h(F::RecvName), 255}, {h(F::RecvCode), 22},     {h(F::PayBank), 255},   {h(F::PayAccount), 100},
                {h(F::Memo), 255},     {h(F::HouseAddr), 255}};
    // Each office adds one extra limit: TaxId for 013 and RepRtpType for 014.
    if (!housing) l.limits.push_back({h(F::TaxId), 100});
    if (housing) l.limits.push_back({h(F::RepRtpType), 255});
    append(l.limits, {{h(F::RepRtpName), 255}, {h(F::RepRtpCode), 22}, {r(I::FootItem), 255}, {r(I::PayLimit), 255},
                      {r(I::RecvTime), 255}});
    if (!housing)
        l.secondLocked = {h(F::MakeOutDate), h(F::TtName), h(F::HouseAddr), h(F::TaxTotal), h(F::TaxId), h(F::TaxBit),
                          h(F::PayBank), h(F::PayAccount), h(F::PayTypeName), h(F::Memo), h(F::InvoiceUserName)};
    else
        l.secondLocked = {h(F::MakeOutDate), h(F::TtName), h(F::RepRtpName), h(F::RepRtpCode), h(F::HouseAddr),
                          h(F::TaxId), h(F::TaxBit), h(F::PayBank), h(F::PayAccount), h(F::PayTypeName),
                          h(F::RepRtpType), h(F::Memo), h(F::InvoiceUserName)};
    // Both offices lock the same four item columns on second entry.
    append(l.secondLocked, {r(I::ItName), r(I::FootItem), r(I::PayLimit), r(I::RecvTime)});
    l.mandatory = {{F::MakeOutDate, "开票日期", false}, {F::CurCode, "发票代码", false},
                   {F::CurNum, "发票号码", false},      {F::PayName, "付款方名称", false},
                   {F::TtName, "行业分类", false},      {F::InvoiceUserName, "开票人", false},
                   {F::SumAmt, "（人民币）合计金额小写", true}};
    if (!housing)
        append(l.mandatory, {{F::RecvName, "收款人名称", false}, {F::RecvCode, "收款方纳税人识别号", false},
                             {F::HouseAddr, "业务信息", false}, {F::TaxTotal, "税款合计", true},
                             {F::TaxId, "完税凭证号", false}});
    else
        append(l.mandatory, {{F::RecvName, "收款方名称", false}, {F::RecvCode, "收款方纳税人识别号", false},
                             {F::HouseAddr, "房屋地址", false}, {F::RepRtpType, "承租单位性质", false},
                             {F::RepRtpName, "承租方名称", false}});
    // Each entry holds a field and its label. 013 checks the payee's id and also turns on
    // taxBitCheck; 014 checks the tenant's code, RepRtpCode, instead.
    if (!housing) {
        l.idChecks = {{F::RecvCode, "收款方纳税人识别号"}};
        l.taxBitCheck = true;
    } else {
        l.idChecks = {{F::RepRtpCode, "承租方纳税人识别号"}};
    }
    // The sign cell is the amount column, because office items have no price column.
    l.signCells = {r(I::FootSumRmb)};
    l.clearList = {h(F::MakeOutDate), h(F::TtName),     h(F::TtId),        h(F::CurCode),   h(F::CurNum),
                   h(F::PayName),     h(F::PayCode),    h(F::PayBank),     h(F::PayAccount), h(F::PayTypeName),
                   h(F::PayTypeId),   h(F::Memo),       h(F::InvoiceUserName), h(F::InvoiceUserId)};
    if (!housing)
        append(l.clearList, {h(F::RecvName), h(F::RecvCode), h(F::HouseAddr), h(F::TaxTotal), h(F::TaxId), h(F::TaxBit)});
    else
        append(l.clearList, {h(F::RepRtpName), h(F::RepRtpCode), h(F::HouseAddr), h(F::RepRtpType)});
    append(l.clearList, {r(I::ItName), r(I::ItId), r(I::FootItem), r(I::PayLimit), r(I::RecvTime), r(I::FootSumRmb)});

    // The load order is payer head, bank and account, operator tail, HouseAddr, and then the
    // fields of the chosen variant.
    l.load = payerHeadLoad();
    append(l.load, {{F::PayBank, "CUL_PAYBANK", C::Text}, {F::PayAccount, "CUL_PAYACCOUNT", C::Text}});
    append(l.load, operatorTailLoad());
    l.load.push_back({F::HouseAddr, "CUL_HOUSEADDR", C::Text});
    if (!housing)
        append(l.load, {{F::TaxTotal, "CUL_TAXTOTAL", C::Number}, {F::TaxBit, "CUL_TAXBIT", C::Number},
                        {F::RepRtpName, "CUL_REPRTPNAME", C::Text}, {F::RepRtpCode, "CUL_REPRTPCODE", C::Text},
                        {F::TaxId, "CUL_TAXID", C::Text}, {F::RecvName, "CUL_RECVNAME", C::Text},
                        {F::RecvCode, "CUL_RECVCODE", C::Text}});
    else
        append(l.load, {{F::RepRtpName, "CUL_REPRTPNAME", C::Text}, {F::RepRtpCode, "CUL_REPRTPCODE", C::Text},
                        {F::RepRtpType, "CUL_REPRTPTYPE", C::Text}});

    // Payer fields come first, then the variant's own fields, then the shared id, bank, payment
    // and operator fields.
    l.compare = {{"CUL_PAYNAME", F::PayName, "付款方名称", C::Text},
                 {"CUL_PAYCODE", F::PayCode, "付款方纳税人识别号", C::Text}};
    if (!housing)
        append(l.compare, {{"CUL_RECVNAME", F::RecvName, "收款人名称", C::Text},
                           {"CUL_RECVCODE", F::RecvCode, "收款方纳税人识别号", C::Text},
                           {"CUL_HOUSEADDR", F::HouseAddr, "业务信息", C::Text},
                           {"CUL_TAXTOTAL", F::TaxTotal, "税款合计", C::Number},
                           {"CUL_TAXID", F::TaxId, "完税凭证号", C::Text},
                           {"CUL_TAXBIT", F::TaxBit, "税率", C::Number}});
    else
        append(l.compare, {{"CUL_REPRTPNAME", F::RepRtpName, "承租方名称", C::Text},
                           {"CUL_REPRTPCODE", F::RepRtpCode, "承租方纳税人识别号", C::Text},
                           {"CUL_HOUSEADDR", F::HouseAddr, "房屋地址", C::Text},
                           {"CUL_REPRTPTYPE", F::RepRtpType, "承租单位性质", C::Text}});
    append(l.compare, {{"CUL_TID", F::TtId, "行业分类", C::Text},
                       {"CUL_PAYBANK", F::PayBank, "开户银行", C::Text},
                       {"CUL_PAYACCOUNT", F::PayAccount, "开户银行帐号", C::Text},
                       {"CUL_PAYTYPE", F::PayTypeId, "付款方式", C::Text},
                       {"CUL_INVOICEUSER", F::InvoiceUserId, "开票人", C::Text}});
    return l;
}

// ---------------------------------------------------------------- 021 and 022, the service templates

StubLayout service(bool vehicle) {
    StubLayout l = base();
    // The vehicle flag chooses template 022; otherwise the layout is the auction template 021.
    l.name = vehicle ? QStringLiteral("022") : QStringLiteral("021");
    l.title = vehicle ? QStringLiteral("开票模板为车辆（船舶）交易服务") : QStringLiteral("开票模板为拍卖服务");
    // SumAmt sits on row 13 for 022 and on row 19 for 021.
    at(l, F::SumAmt, 11, vehicle ? 13 : 19);
    at(l, F::InvoiceUserId, 14, 24);
    at(l, F::InvoiceUserName, 11, 24);
    at(l, F::PayBank, 4, 21);
    at(l, F::PayAccount, 11, 21);
    at(l, F::PayTypeId, 14, 22);
    at(l, F::PayTypeName, 4, 22);
    at(l, F::InvoiceDotName, 11, 22);
    at(l, F::Memo, 4, 24);
    at(l, F::RecvName, 4, 20);
    at(l, F::RecvCode, 11, 20);
    at(l, F::BotName, 4, 23);
    at(l, F::BotId, 11, 23);
    // The party block starts on row 17 for vehicles and row 10 for auctions. For a vehicle,
    // BuyerName goes to column 4, row 17, and BuyerIdentifyId to column 4, row 18.
    const int parties = vehicle ? 17 : 10;
    at(l, F::BuyerName, 4, parties);
    at(l, F::SellerName, 11, parties);
    at(l, F::BuyerIdentifyId, 4, parties + 1);
    at(l, F::SellerIdentifyId, 11, parties + 1);
    if (!vehicle) {
        at(l, F::GoodInfo, 4, 9);
        at(l, F::YJ1, 8, 13);
        at(l, F::SXF1, 8, 14);
        at(l, F::ZF1, 8, 15);
        at(l, F::YJ2, 13, 13);
        at(l, F::SXF2, 13, 14);
        at(l, F::ZF2, 13, 15);
    } else {
        at(l, F::PayerType, 14, 19);
        at(l, F::PayerTypeName, 4, 19);
        // Relies on DW1 to DW3, DJ1 to DJ3, SL1 to SL3 and JSJE1 to JSJE3 each being consecutive
        // enumerators, as kFieldNames lists them. For i = 2, DW3 goes to column 6, row 12, and
        // JSJE3 to column 13, row 12.
        for (int i = 0; i < 3; ++i) {
            at(l, StubField(int(F::DW1) + i), 6, 10 + i);
            at(l, StubField(int(F::DJ1) + i), 9, 10 + i);
            at(l, StubField(int(F::SL1) + i), 11, 10 + i);
            at(l, StubField(int(F::JSJE1) + i), 13, 10 + i);
        }
        at(l, F::DEALJEXX, 11, 14);
        at(l, F::TRAFFICINFO, 4, 15);
    }
    // Service layouts set only the ItId item column. Their amounts live in head cells instead.
    l.itemCol[int(I::ItId)] = 14;
    l.items = vehicle ? StubItems::Vehicle : StubItems::Auction;
    // There is no InitTradeList here, and accordingly TtName is neither mandatory nor cleared for
    // these templates.
    l.init = InitPayeeIsSelf | InitTaxOffice;
    l.limits = {{h(F::CurCode), 12}, {h(F::CurNum), 8}};
    // One 255-character limit goes on whichever info cell the variant uses: TRAFFICINFO or
    // GoodInfo.
    l.limits.push_back({h(vehicle ? F::TRAFFICINFO : F::GoodInfo), 255});
    append(l.limits, {{h(F::BuyerName), 255}, {h(F::SellerName), 255}, {h(F::BuyerIdentifyId), 22},
                      {h(F::SellerIdentifyId), 22}, {h(F::PayBank), 255}, {h(F::PayAccount), 100}, {h(F::Memo), 255}});
    if (!vehicle)
        l.secondLocked = {h(F::MakeOutDate), h(F::PayBank), h(F::PayAccount), h(F::PayTypeName), h(F::Memo),
                          h(F::InvoiceUserName)};
    else
        l.secondLocked = {h(F::MakeOutDate), h(F::DEALJEXX), h(F::DW1), h(F::DW2), h(F::DW3), h(F::DJ1), h(F::DJ2),
                          h(F::DJ3), h(F::SL1), h(F::SL2), h(F::SL3), h(F::PayBank), h(F::PayAccount),
                          h(F::PayTypeName), h(F::Memo), h(F::InvoiceUserName)};
    // Every mandatory flag set to true below names a field that stubKindOf reports as a number:
    // YJ1 to ZF2 and JSJE1 to JSJE3.
    l.mandatory = {{F::MakeOutDate, "开票日期", false}, {F::CurCode, "发票代码", false}, {F::CurNum, "发票号码", false},
                   {F::BuyerName, "买方名称", false},   {F::SellerName, "卖方名称", false}};
    if (!vehicle)
        append(l.mandatory, {{F::GoodInfo, "拍品信息", false}, {F::InvoiceUserName, "开票人", false},
                             {F::YJ1, "买方佣金", true}, {F::SXF1, "买方手续费", true}, {F::ZF1, "买方杂费", true},
                             {F::YJ2, "卖方佣金", true}, {F::SXF2, "卖方手续费", true}, {F::ZF2, "卖方杂费", true}});
    else
        append(l.mandatory, {{F::PayerTypeName, "付款类型", false}, {F::TRAFFICINFO, "车辆（船舶）信息", false},
                             {F::InvoiceUserName, "开票人", false}, {F::JSJE1, "佣金结算金额", true},
                             {F::JSJE2, "手续费结算金额", true}, {F::JSJE3, "杂费结算金额", true}});
    append(l.mandatory, {{F::RecvName, "收款方名称", false}, {F::RecvCode, "收款方纳税人识别号", false}});
    // Both service templates check the two party identifiers, not the payee's code.
    l.idChecks = {{F::BuyerIdentifyId, "买方纳税人识别号"}, {F::SellerIdentifyId, "卖方纳税人识别号"}};
    if (!vehicle) {
        l.signCells = {h(F::YJ1), h(F::SXF1), h(F::ZF1), h(F::YJ2), h(F::SXF2), h(F::ZF2)};
    } else {
        // Only the vehicle layout sets secondKeyed, signInputs and negatedInputs. Its sign cells
        // are the three settlement amounts.
        l.secondKeyed = {h(F::JSJE1), h(F::JSJE2), h(F::JSJE3)};
        l.signCells = {h(F::JSJE1), h(F::JSJE2), h(F::JSJE3)};
        l.signInputs = {h(F::DJ1), h(F::DJ2), h(F::DJ3), h(F::SL1), h(F::SL2), h(F::SL3)};
        l.negatedInputs = 3;
    }
    l.clearList = {h(F::MakeOutDate), h(F::CurCode), h(F::CurNum), h(vehicle ? F::TRAFFICINFO : F::GoodInfo),
                   h(F::BuyerName), h(F::SellerName), h(F::BuyerIdentifyId), h(F::SellerIdentifyId), h(F::PayBank),
                   h(F::PayAccount), h(F::PayTypeName), h(F::PayTypeId), h(F::Memo), h(F::InvoiceUserName),
                   h(F::InvoiceUserId)};
    if (!vehicle)
        append(l.clearList, {h(F::YJ1), h(F::SXF1), h(F::ZF1), h(F::YJ2), h(F::SXF2), h(F::ZF2)});
    else
        append(l.clearList, {h(F::DW1), h(F::DW2), h(F::DW3), h(F::DJ1), h(F::DJ2), h(F::DJ3), h(F::SL1), h(F::SL2),
                             h(F::SL3), h(F::JSJE1), h(F::JSJE2), h(F::JSJE3)});

    // Service loads reuse other templates' database columns. The info cell comes from
    // CUL_HOUSEADDR, buyer and seller from CUL_STARTADDRESS and CUL_UNLOADADDRESS, their ids from
    // CUL_REPRTPNAME and CUL_REPRTPCODE, and the payer type from CUL_TARGETADDRESS.
    l.load = {{F::MakeOutDate, "CUL_INVOICEDATE", C::Stamp}, {F::InoviceCode, "ZBI_INVOICECODE", C::Text},
              {F::CurCode, "ZIC_INVOICECODE", C::Text},      {F::CurNum, "CUL_STARTNUM", C::Text},
              {F::OldCode, "ZIC_INVOICECODE", C::Text},      {F::OldNum, "CUL_STARTNUM", C::Text}};
    if (!vehicle)
        l.load.push_back({F::GoodInfo, "CUL_HOUSEADDR", C::Text});
    else
        append(l.load, {{F::TRAFFICINFO, "CUL_HOUSEADDR", C::Text}, {F::DEALJEXX, "CUL_SUMFORGMONEY", C::Money},
                        {F::PayerType, "CUL_TARGETADDRESS", C::Text},
                        {F::PayerTypeName, "CUL_TARGETADDRESS", C::PayerTypeName}});
    append(l.load, {{F::BuyerName, "CUL_STARTADDRESS", C::Text}, {F::SellerName, "CUL_UNLOADADDRESS", C::Text},
                    {F::BuyerIdentifyId, "CUL_REPRTPNAME", C::Text}, {F::SellerIdentifyId, "CUL_REPRTPCODE", C::Text},
                    {F::Memo, "CUL_MEMO", C::Text}, {F::InvoiceUserId, "CUL_INVOICEUSER", C::Text},
                    {F::PayBank, "CUL_PAYBANK", C::Text}, {F::PayAccount, "CUL_PAYACCOUNT", C::Text}});
    append(l.load, operatorTailLoad());

    // Both branches name StubCompare explicitly, because a bare braced list cannot be an operand
    // of the conditional operator.
    l.compare = {vehicle ? StubCompare{"CUL_HOUSEADDR", F::TRAFFICINFO, "车辆船舶信息", C::Text}
                         : StubCompare{"CUL_HOUSEADDR", F::GoodInfo, "拍品信息", C::Text},
                 {"CUL_STARTADDRESS", F::BuyerName, "买方名称", C::Text},
                 {"CUL_UNLOADADDRESS", F::SellerName, "卖方名称", C::Text},
                 {"CUL_REPRTPNAME", F::BuyerIdentifyId, "买方纳税人识别号", C::Text},
                 {"CUL_REPRTPCODE", F::SellerIdentifyId, "卖方纳税人识别号", C::Text},
                 {"CUL_PAYBANK", F::PayBank, "开户银行", C::Text},
                 {"CUL_PAYACCOUNT", F::PayAccount, "开户银行帐号", C::Text},
                 {"CUL_PAYTYPE", F::PayTypeId, "付款方式", C::Text},
                 {"CUL_INVOICEUSER", F::InvoiceUserId, "开票人", C::Text}};
    return l;
}

// Members are initialised in declaration order, so all nine layouts exist before byNumber takes
// their addresses. The map's pointers stay valid as long as this Table does.
struct Table {
    StubLayout generalCny = family(false, false), generalForeign = family(true, false),
               transportCny = family(false, true), transportForeign = family(true, true), roll009 = roll(),
               office013 = office(false), housing014 = office(true), auction021 = service(false),
               vehicle022 = service(true);
    // Sixteen numbers map onto nine layouts. 001 and 005 share one, as do 002, 006 and 010; 003,
    // 007 and 011; and 004, 008 and 012.
    std::map<QString, const StubLayout *> byNumber{
        {QStringLiteral("001"), &generalCny},       {QStringLiteral("005"), &generalCny},
        {QStringLiteral("002"), &generalForeign},   {QStringLiteral("006"), &generalForeign},
        {QStringLiteral("010"), &generalForeign},   {QStringLiteral("003"), &transportCny},
        {QStringLiteral("007"), &transportCny},     {QStringLiteral("011"), &transportCny},
        {QStringLiteral("004"), &transportForeign}, {QStringLiteral("008"), &transportForeign},
        {QStringLiteral("012"), &transportForeign}, {QStringLiteral("009"), &roll009},
        {QStringLiteral("013"), &office013},        {QStringLiteral("014"), &housing014},
        {QStringLiteral("021"), &auction021},       {QStringLiteral("022"), &vehicle022}};
};

const Table &table() {
    // A function-local static is built on the first call, and its initialisation is thread-safe
    // under C++11. The returned reference stays valid until the program ends.
    static const Table t;
    return t;
}

}  // namespace

// Date and number fields are listed by name, and then two ranges cover the service amounts. YJ1 to
// ZF2 spans the six auction fees, and DJ1 to JSJE3 spans the unit prices, quantities and amounts.
// DW1 to DW3 come before DJ1, so they fall through to Text.
StubKind stubKindOf(StubField f) {
    switch (f) {
    case F::MakeOutDate:
    case F::ArriveleaveDate: return StubKind::Date;
    case F::SumAmt:
    case F::ExchangeRate:
    case F::TaxTotal:
    case F::TaxBit:
    case F::DEALJEXX: return StubKind::Number;
    default: break;
    }
    if (int(f) >= int(F::YJ1) && int(f) <= int(F::ZF2)) return StubKind::Number;
    if (int(f) >= int(F::DJ1) && int(f) <= int(F::JSJE3)) return StubKind::Number;
    return StubKind::Text;
}

// Only the price, quantity and amount items are numbers. Names, units, PayLimit and RecvTime are
// text.
StubKind stubKindOf(StubItem f) {
    switch (f) {
    case I::Price:
    case I::PriceForg:
    case I::Num:
    case I::FootSumRmb:
    case I::Price_Df:
    case I::PriceForg_Df:
    case I::Num_Df: return StubKind::Number;
    default: return StubKind::Text;
    }
}

// The index is not checked, so f must be a real enumerator below its count, or the read runs past
// the array.
QString stubFieldName(StubField f) { return QString::fromLatin1(kFieldNames[int(f)]); }
QString stubItemName(StubItem f) { return QString::fromLatin1(kItemNames[int(f)]); }

// An unknown code, such as "015" or "1" without its leading zeros, yields nullptr. A found pointer
// refers into the static table and never dangles.
const StubLayout *stubLayoutOf(const QString &templateCode) {
    const auto &m = table().byNumber;
    const auto it = m.find(templateCode);
    return it == m.end() ? nullptr : it->second;
}

// std::map iterates in key order, so this returns all 16 numbers sorted, from "001" through "014",
// then "021" and "022".
QStringList stubTemplateNumbers() {
    QStringList numbers;
    for (const auto &[number, layout] : table().byNumber) numbers << number;
    return numbers;
}

// Each distinct layout appears once, nine pointers in the Table's declaration order, even where
// several template numbers share one.
std::vector<const StubLayout *> stubLayouts() {
    const Table &t = table();
    return {&t.generalCny, &t.generalForeign, &t.transportCny, &t.transportForeign, &t.roll009,
            &t.office013,  &t.housing014,     &t.auction021,   &t.vehicle022};
}

}  // namespace qx::invoice
