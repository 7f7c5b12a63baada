// The stored-invoice reader: the sheet layouts read through their table, the stored invoice read
// back, and the reversal checked against its source invoice.
#include "InvoiceTestFixture.h"

#include "qx/cell/SheetOps.h"
#include "qx/invoice/InvoiceStub.h"
#include "qx/testing/Faults.h"

using namespace qx;
using namespace qx::invoice;

namespace {

class InvoiceStubTest : public InvoiceTest {
protected:
    void storeSource() {
        insert(QStringLiteral("CN_UPINVOICEINFO"),
               {"CUL_FILECODE", "CUL_INVOICEDATE", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_PAYNAME", "CUL_EXCHANGERATE",
                "CUL_MONEYTYPE", "CUL_TID", "CUL_BLANKOUTDATE", "CUL_MODELTYPE", "CUL_SUMRMB"},
               {{"000000000000007", "2012-05-03 09:08:07", "237020900001", "00000007", QStringLiteral("青岛海纳"), "6.80",
                 "840", "10", "2012-05-04 10:00:00", "002", 125.5}});
        insert(QStringLiteral("CN_UPINVOICEINFO_ITEM"),
               {"CUL_FILECODE", "IT_CODE", "CULS_FOOTITEM", "CULS_UNIT", "CULS_PRICE", "CULS_NUM", "CULS_ITEMINDEX"},
               {{"000000000000007", "013", QStringLiteral("咨询"), QStringLiteral("次"), 12.5, 2, 2},
                {"000000000000007", "012", QStringLiteral("代理"), QStringLiteral("次"), 100, 1, 1}});
        insert(QStringLiteral("CN_UPINVOICEINFO_REPITEM"), {"CUL_FILECODE", "CULS_REPITEM", "CULS_PRICE", "CULS_NUM", "CULS_FOOTSUMORG"},
               {{"000000000000007", QStringLiteral("邮费"), 10, 1, 3}});
    }
};

}  // namespace

// Every field of every layout: a sheet whose mapped cells each hold their own text is read, and
// each field must come from the cell the table names (or be the fixed text).
TEST(InvoiceStubLayouts, EachFieldComesFromItsCell) {
    for (int layout = 1; layout <= 4; ++layout) {
        cell::WorkbookOps sheet;
        EXPECT_TRUE(sheet.workbook().setCols(0, 31));
        EXPECT_TRUE(sheet.workbook().setRows(0, 31));
        for (int c = 1; c < 30; ++c)
            for (int r = 1; r < 30; ++r)
                if (r < 11 || r > 15) sheet.SetCellString(c, r, 0, QStringLiteral("%1,%2").arg(c).arg(r));
        TInvoiceEntity e;
        e.InvoiceMain->CUL_FILECODE = QStringLiteral("old key");
        e.InvoiceMain->CUL_BANKCODE = QStringLiteral("emptied");
        TInvoiceStub::pReadInputInfo(e, sheet, layout);
        for (const TInvoiceStub::SheetField &f : TInvoiceStub::sheetFields()) {
            const auto &src = f.layouts[layout - 1];
            const QString expected = src.fixed ? QString::fromUtf8(src.fixed) : QStringLiteral("%1,%2").arg(src.col).arg(src.row);
            EXPECT_EQ(e.InvoiceMain->text(f.field), expected) << "layout " << layout << " field " << f.field;
        }
        EXPECT_TRUE(e.InvoiceMain->CUL_FILECODE.isEmpty());
        EXPECT_TRUE(e.InvoiceMain->CUL_BANKCODE.isEmpty());
        EXPECT_TRUE(e.ItemList.empty());
    }
    // Item rows: a row whose only filled cell is the amount still becomes a settlement line; the
    // foreign layouts read their prices and yuan amounts from the hidden columns.
    cell::WorkbookOps sheet;
    EXPECT_TRUE(sheet.workbook().setCols(0, 31));
    EXPECT_TRUE(sheet.workbook().setRows(0, 31));
    sheet.SetCellString(8, 12, 0, QStringLiteral("30"));
    sheet.SetCellString(9, 13, 0, QStringLiteral("邮费"));
    sheet.SetCellString(18, 13, 0, QStringLiteral("7"));
    TInvoiceEntity rmb, wb;
    TInvoiceStub::pReadInputInfo(rmb, sheet, 1);
    ASSERT_EQ(rmb.ItemList.size(), 1u);
    EXPECT_EQ(rmb.ItemList[0]->CULS_FOOTSUMRMB, QStringLiteral("30"));
    EXPECT_EQ(rmb.ItemList[0]->CULS_FOOTSUMFORG, QStringLiteral("0"));
    TInvoiceStub::pReadInputInfo(wb, sheet, 4);
    ASSERT_EQ(wb.RepItemList.size(), 1u);
    EXPECT_EQ(wb.RepItemList[0]->CULS_PRICE, QStringLiteral("7"));
    EXPECT_EQ(wb.ItemList[0]->CULS_FOOTSUMFORG, QStringLiteral("30"));
    // Layout 5 reads nothing.
    TInvoiceEntity none;
    none.InvoiceMain->CUL_PAYNAME = QStringLiteral("kept");
    TInvoiceStub::pReadInputInfo(none, sheet, 5);
    EXPECT_EQ(none.InvoiceMain->CUL_PAYNAME, QStringLiteral("kept"));
}

TEST_F(InvoiceStubTest, ReadsTheStoredInvoiceAndChecksAReversal) {
    storeSource();
    TInvoiceStub stub(inv());
    TInvoiceEntity source;
    source.InvoiceMain->ZIC_INVOICECODE = QStringLiteral("237020900001");
    source.InvoiceMain->CUL_STARTNUM = QStringLiteral("00000007");
    ASSERT_TRUE(stub.fbSearchrinvoice(source));
    EXPECT_EQ(source.InvoiceMain->CUL_BLANKOUTDATE, QStringLiteral("2012-05-04"));
    EXPECT_EQ(source.InvoiceMain->CUL_INVOICEDATE, QStringLiteral("2012-05-03 09:08:07"));
    ASSERT_EQ(source.ItemList.size(), 2u);
    EXPECT_EQ(source.ItemList[0]->CULS_FOOTITEM, QStringLiteral("代理"));  // by item index
    ASSERT_EQ(source.RepItemList.size(), 1u);
    EXPECT_EQ(source.RepItemList[0]->CULS_FOOTSUMORG, QStringLiteral("3"));
    TInvoiceStub::Pclear(source);
    EXPECT_TRUE(source.InvoiceMain->CUL_FILECODE.isEmpty());

    // The reversal: rate 6.8 equals 6.80; prices must be the negated source prices.
    TInvoiceEntity reversal;
    auto &r = *reversal.InvoiceMain;
    r.CUL_SOURINVOICECODE = QStringLiteral("237020900001");
    r.CUL_SOURSTARTNUM = QStringLiteral("00000007");
    r.CUL_MODELTYPE = QStringLiteral("002");
    r.CUL_TID = QStringLiteral("10");
    r.CUL_PAYNAME = QStringLiteral("青岛海纳");
    r.CUL_EXCHANGERATE = QStringLiteral("6.8");
    r.CUL_MONEYTYPE = QStringLiteral("840");
    auto item = [](const char *code, const char *text, const char *price) {
        auto it = std::make_unique<common::TCN_UPINVOICEINFO_ITEM>();
        it->IT_CODE = QString::fromLatin1(code);
        it->CULS_FOOTITEM = QString::fromUtf8(text);
        it->CULS_UNIT = QStringLiteral("次");
        it->CULS_PRICE = QString::fromLatin1(price);
        it->CULS_NUM = QStringLiteral("1");
        return it;
    };
    reversal.PAddUPINVOICEINFO_ITEM(item("012", "代理", "-100"));
    reversal.PAddUPINVOICEINFO_ITEM(item("013", "咨询", "12.50"));
    auto rep = std::make_unique<common::TCN_UPINVOICEINFO_REPITEM>();
    rep->CULS_REPITEM = QStringLiteral("邮费");
    rep->CULS_PRICE = QStringLiteral("-10");
    rep->CULS_NUM = QStringLiteral("1");
    reversal.PAddUPINVOICEINFO_REPITEM(std::move(rep));
    QStringList messages;
    EXPECT_FALSE(stub.flstCheckOffset(reversal, messages));
    EXPECT_EQ(messages, QStringList({QStringLiteral("结算项目明细第2行冲销发票的【单价】应该等于原发票信息的【单价】取负"),
                                     QStringLiteral("结算项目明细第2行原发票信息的【数量】和冲销发票的【数量】不符")}));
    // Another template type ends the check at once.
    r.CUL_MODELTYPE = QStringLiteral("001");
    messages.clear();
    EXPECT_FALSE(stub.flstCheckOffset(reversal, messages));
    EXPECT_EQ(messages, QStringList{QStringLiteral("原发票信息的【模板类型】和冲销发票的【模板类型】不符")});
    // A source invoice that cannot be read is no source invoice missing: the check raises.
    {
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("from CN_UPINVOICEINFO "));
        messages.clear();
        EXPECT_THROW((void)stub.flstCheckOffset(reversal, messages), qx::db::Error);
        EXPECT_GT(locked.hits(), 0);
    }
    // No source invoice: nothing compared.
    r.CUL_SOURSTARTNUM = QStringLiteral("00000099");
    messages.clear();
    EXPECT_TRUE(stub.flstCheckOffset(reversal, messages));
}
