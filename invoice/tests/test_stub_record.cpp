// Stub records keyed twice on the forms, checked, saved with the stock booked, changed, reversed
// and voided, on a taxpayer ready for issuing.
#include "StubRecordSupport.h"
#include "qx/db/Db.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QRadioButton>

using namespace qx::invoice;
using qx::common::TInvoiceCommonClass;


// Keys stub 00000005 on the general layout, makes the two entries differ in a single cell, then
// saves. It checks the stored header and item rows, that only this number leaves stock, what the
// form keeps for the next stub, and that the same number is refused afterwards.
TEST_F(StubTest, IssuedStubOf001IsComparedCheckedSavedAndTakenOutOfStock) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    keyGeneral(f, QStringLiteral("00000005"));
    // Only the price of row 4 of the second entry differs: exactly that line.
    f.Entry2->SetPrice(4, 41);
    // CheckSaveData compares the two entries and fills Messages. It reports only the one differing
    // cell, with its row and column named.
    f.CheckSaveData();
    EXPECT_EQ(f.Messages, QStringList{QStringLiteral("两次录入的结算项目的第【4】行的【单价】不一致")});

    // Row 4's price in the first entry is 40, as the stored prices show (10 × row), so this makes
    // the entries agree again.
    f.Entry2->SetPrice(4, 40);
    // Recalculates the second sheet so the cells derived from the price follow the restored value
    // before the check runs again.
    f.Cell_BB_2->CalculateAll();
    f.CheckSaveData();
    ASSERT_TRUE(f.Messages.isEmpty()) << f.Messages.join(QLatin1Char('\n')).toStdString();

    // Save asks for confirmation. Queuing Ok lets it go on; the cancel test below shows what
    // Cancel does.
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f.Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功！"));

    // With one stub saved into an empty table, select * must return exactly one header row.
    qx::db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFO"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text(QStringLiteral("ZIC_INVOICECODE")), code());
    EXPECT_EQ(q.text(QStringLiteral("CUL_STARTNUM")), QStringLiteral("00000005"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICEDATE")), QStringLiteral("2012-05-08 00:00:00"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_IFPATCHINVOICE")), QStringLiteral("1"));
    // A stub keyed from paper is no exception: only an upload that found faults marks one.
    EXPECT_EQ(q.text(QStringLiteral("CUL_IFEXCEPTION")), QStringLiteral("0"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICETYPE")), QStringLiteral("0"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICESTATE")), QString());
    EXPECT_EQ(q.text(QStringLiteral("CUL_IFRECVSOURINVOICE")), QString());
    EXPECT_TRUE(q.isNull(QStringLiteral("CUL_BLANKOUTDATE")));
    EXPECT_EQ(q.text(QStringLiteral("CUL_MODELTYPE")), QStringLiteral("001"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_TID")), QStringLiteral("10"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICEUSER")), QStringLiteral("001"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_RECVNAME")), QStringLiteral("Zelbar示例商贸有限公司"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_CURRENTUNLOCKDATE")), unlockDate());
    // The four rows' amounts are 10, 40, 90 and 160, which sum to 300.
    EXPECT_DOUBLE_EQ(q.number(QStringLiteral("CUL_SUMRMB")), 10 + 40 + 90 + 160);
    EXPECT_FALSE(q.text(QStringLiteral("CUL_BANKCODE")).isEmpty());
    // CUL_FILECODE is the key that joins the header to its item rows.
    const QString key = q.text(QStringLiteral("CUL_FILECODE"));

    qx::db::Query items(inv(), QStringLiteral("select * from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K "
                                              "order by CULS_ITEMINDEX"));
    items.bind(QStringLiteral("K"), key).open();
    ASSERT_EQ(items.rowCount(), 4);
    // The loop's increment also advances the query, so row i is read at CULS_ITEMINDEX i, which
    // counts from 0.
    for (int i = 0; i < 4; ++i, items.next()) {
        EXPECT_EQ(items.integer(QStringLiteral("CULS_ITEMINDEX")), i);
        EXPECT_EQ(items.text(QStringLiteral("IT_CODE")), QStringLiteral("012"));
        EXPECT_DOUBLE_EQ(items.number(QStringLiteral("CULS_PRICE")), 10.0 * (i + 1));
    }
    // This layout stores no collected rows.
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_REPITEM")), QStringLiteral("0"));
    // The number is out of stock; its neighbours are not.
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000005"), inv()), 0);
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000004"), inv()), 1);
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000006"), inv()), 1);
    // The form is cleared for the next stub; the payee stays.
    EXPECT_TRUE(f.Entry1->GetCurNum().isEmpty());
    EXPECT_TRUE(f.Entry1->GetItName(1).isEmpty());
    EXPECT_EQ(f.Entry1->GetRecvName(), QStringLiteral("Zelbar示例商贸有限公司"));

    // The same number again is refused: it is no longer in stock.
    keyGeneral(f, QStringLiteral("00000005"), 1);
    // The check now fails on stock. The stock message is the last one, so it is read with last()
    // rather than as the whole list.
    f.CheckSaveData();
    ASSERT_FALSE(f.Messages.isEmpty());
    EXPECT_EQ(f.Messages.last(), QStringLiteral("录入的发票不存在，请检查发票代码、发票号码！"));
}

// With a lot of another kind in use behind it, the stub is stored under the kind of the lot
// first in use, the one issuing takes its numbers from.
TEST_F(StubTest, StubIsStoredUnderTheKindOfTheLotFirstInUse) {
    // Adds a second lot, of kind V2 with code P7113, behind the fixture's own lot.
    addLotInUse(QStringLiteral("V2"), QStringLiteral("P7113"), QStringLiteral("237020900002"));
    // PRefresh reloads the lots in use, so CurInUseSellList holds both before the form opens.
    ASSERT_GE(trans->PRefresh(), 0);
    ASSERT_EQ(trans->CurInUseSellList.size(), 2U);
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    keyGeneral(f, QStringLiteral("00000006"), 1);
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f.Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // P7112, not the added P7113: the stub takes the code of the lot first in use.
    EXPECT_EQ(one(inv(), QStringLiteral("select ZBI_INVOICECODE from CN_UPINVOICEINFO where CUL_STARTNUM='00000006'")),
              QStringLiteral("P7112"));
}

// Cancelling the confirmation stores no header and leaves the number in stock. The keyed number
// stays on the form.
TEST_F(StubTest, CancellingTheConfirmationWritesAndBooksNothing) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    keyGeneral(f, QStringLiteral("00000007"), 2);
    dialogs.queueButton(qx::ui::Cancel);
    EXPECT_FALSE(f.Save());
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO")), QStringLiteral("0"));
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000007"), inv()), 1);
    EXPECT_EQ(f.Entry1->GetCurNum(), QStringLiteral("00000007"));
}

// The other layouts end to end: keyed twice, saved, the rows and the stock as keyed.
TEST_F(StubTest, StubsOfTheOtherLayoutsAreSavedWithTheirRowsAndStock) {
    // For each case: the layout, the stub number, a keying step, the expected CUL_SUMRMB, and the
    // expected count of item rows.
    struct Case {
        const char *model, *number;
        std::function<void(TFrm_InvoiceStubRecord_Parent &)> key;
        double total;
        int items;
    };
    // Applies one setter to both entries, so the two keyings agree on these fields. The fields set
    // through choose1 and key1 are given on the first entry only.
    auto both = [](TFrm_InvoiceStubRecord_Parent &f, const std::function<void(TInvoiceCell &)> &set) {
        set(*f.Entry1);
        set(*f.Entry2);
    };
    // Expected totals: 009 is 12.5×2 + 5×1 = 30; 013 is 300 + 45 = 345 over rows 1 and 3; 021 is
    // 500+20+5+300+10+1 = 836 over six fee rows; 022 is 100+200+300 = 600 over three rows.
    const Case cases[] = {
        {"009", "00000021",
         [&](TFrm_InvoiceStubRecord_Parent &f) {
             choose1(f, f.Entry1->GetPos_TtName(), QStringLiteral("服务业"));
             both(f, [](TInvoiceCell &e) {
                 e.SetPayName(QStringLiteral("卷式付款方"));
                 e.SetPrice(1, 12.5);
                 e.SetNum(1, 2);
                 e.SetPrice(2, 5);
                 e.SetNum(2, 1);
             });
             for (int i = 1; i <= 2; ++i) {
                 choose1(f, f.Entry1->GetPos_ItName(i), QStringLiteral("咨询业"));
                 key1(f, f.Entry1->GetPos_FootItem(i), QStringLiteral("咨询费"));
             }
         },
         30, 2},
        {"013", "00000022",
         [&](TFrm_InvoiceStubRecord_Parent &f) {
             choose1(f, f.Entry1->GetPos_TtName(), QStringLiteral("服务业"));
             both(f, [](TInvoiceCell &e) {
                 e.SetPayName(QStringLiteral("流动付款方"));
                 e.SetRecvName(QStringLiteral("个体收款人"));
                 e.SetRecvCode(QStringLiteral("370211200000999"));
                 e.SetFootSumRmb(1, 300);
                 e.SetFootSumRmb(3, 45);
             });
             key1(f, f.Entry1->GetPos_HouseAddr(), QStringLiteral("临时经营"));
             key1(f, f.Entry1->GetPos_TaxId(), QStringLiteral("WS001"));
             f.Entry1->SetTaxTotal(12);
             f.Entry1->SetTaxBit(3);
             for (int i : {1, 3}) {
                 choose1(f, f.Entry1->GetPos_ItName(i), QStringLiteral("代理业"));
                 key1(f, f.Entry1->GetPos_FootItem(i), QStringLiteral("摊位费"));
                 key1(f, f.Entry1->GetPos_PayLimit(i), QStringLiteral("每月"));
                 key1(f, f.Entry1->GetPos_RecvTime(i), QStringLiteral("2012年5月"));
             }
         },
         345, 2},
        {"021", "00000023",
         [&](TFrm_InvoiceStubRecord_Parent &f) {
             both(f, [](TInvoiceCell &e) {
                 e.SetGoodInfo(QStringLiteral("字画一幅"));
                 e.SetBuyerName(QStringLiteral("买方公司"));
                 e.SetSellerName(QStringLiteral("卖方公司"));
                 e.SetBuyerIdentifyId(QStringLiteral("370211200000111"));
                 e.SetSellerIdentifyId(QStringLiteral("370211200000222"));
                 e.SetYJ1(500);
                 e.SetSXF1(20);
                 e.SetZF1(5);
                 e.SetYJ2(300);
                 e.SetSXF2(10);
                 e.SetZF2(1);
             });
         },
         836, 6},
        {"022", "00000024",
         [&](TFrm_InvoiceStubRecord_Parent &f) {
             both(f, [](TInvoiceCell &e) {
                 e.SetTRAFFICINFO(QStringLiteral("鲁B12345"));
                 e.SetBuyerName(QStringLiteral("买方"));
                 e.SetSellerName(QStringLiteral("卖方"));
                 e.SetPayerTypeName(QStringLiteral("买方"));
             });
             choose1(f, f.Entry1->GetPos_PayerTypeName(), QStringLiteral("买方"));
             for (int i = 0; i < 3; ++i) {
                 key1(f, f.Entry1->position(StubField(int(StubField::DW1) + i)), QStringLiteral("次"));
                 f.Entry1->setNumber(StubField(int(StubField::DJ1) + i), 100.0 * (i + 1));
                 f.Entry1->setNumber(StubField(int(StubField::SL1) + i), 1);
                 // The amounts go to the second entry, while the prices and counts go to the
                 // first.
                 f.Entry2->setNumber(StubField(int(StubField::JSJE1) + i), 100.0 * (i + 1));
             }
         },
         600, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.model);
        auto &f = open<TFrm_IssuedInvoiceStubRecord>(QString::fromLatin1(c.model));
        const QString number = QString::fromLatin1(c.number);
        // The make-out date is written at the layout's own position on sheet 0 of the first sheet.
        // It comes back as 2012-05-09 00:00:00.
        const TCellInfo date = f.Entry1->GetPos_MakeOutDate();
        f.Cell_BB_1->SetCellDateTime(date.Col, date.Row, 0, QStringLiteral("2012-05-09"));
        choose1(f, f.Entry1->GetPos_InvoiceUserName(), QStringLiteral("张会计"));
        // The invoice code and number are set on both entries, so the comparison has nothing to
        // report for them.
        for (TInvoiceCell *e : {f.Entry1.get(), f.Entry2.get()}) {
            e->SetCurCode(code());
            e->SetCurNum(number);
        }
        c.key(f);
        // CellValueChange runs first, then both sheets are recalculated. Derived cells such as
        // totals are filled before Save reads them.
        f.CellValueChange();
        f.Cell_BB_1->CalculateAll();
        f.Cell_BB_2->CalculateAll();
        dialogs.queueButton(qx::ui::Ok);
        ASSERT_TRUE(f.Save()) << f.Messages.join(QLatin1Char('|')).toStdString();
        qx::db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFO where CUL_STARTNUM=:N"));
        q.bind(QStringLiteral("N"), number).open();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.text(QStringLiteral("CUL_MODELTYPE")), QString::fromLatin1(c.model));
        EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICEDATE")), QStringLiteral("2012-05-09 00:00:00"));
        EXPECT_DOUBLE_EQ(q.number(QStringLiteral("CUL_SUMRMB")), c.total);
        if (QLatin1String(c.model) == QLatin1String("022")) {
            EXPECT_EQ(q.text(QStringLiteral("CUL_TARGETADDRESS")), QStringLiteral("01"));  // the payer type 买方
        }
        qx::db::Query items(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K"));
        items.bind(QStringLiteral("K"), q.text(QStringLiteral("CUL_FILECODE"))).open();
        // count(*) gives one value. It is the number of item rows saved under this header's key.
        EXPECT_EQ(items.value(0).toInt(), c.items);
        EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), number, inv()), 0);
        // What was stored shows again as it was keyed.
        auto &shown = open<TFrm_IssuedInvoiceStubRecord>(QString::fromLatin1(c.model), 1);
        // Reads the stored stub back into the first entry by code and number. One keyed value per
        // layout is then checked against what was entered.
        shown.Entry1->QueryAndShowInvoice(code(), number);
        EXPECT_EQ(shown.Entry1->GetCurNum(), number);
        if (QLatin1String(c.model) == QLatin1String("021")) {
            EXPECT_DOUBLE_EQ(shown.Entry1->GetSXF2(), 10);
        }
        if (QLatin1String(c.model) == QLatin1String("022")) {
            EXPECT_DOUBLE_EQ(shown.Entry1->GetDJ3(), 300);
        }
        if (QLatin1String(c.model) == QLatin1String("013")) {
            EXPECT_EQ(shown.Entry1->GetRecvTime(3), QStringLiteral("2012年5月"));
        }
        if (QLatin1String(c.model) == QLatin1String("009")) {
            EXPECT_DOUBLE_EQ(shown.Entry1->GetPrice(2), 5);
        }
    }
}

// The program's write of an item's name alone empties the item-class code of that row and of no
// other, on every item row: each row's name is declared with its own row's code.
TEST_F(StubTest, AnItemNameWrittenAloneEmptiesTheCodeOfItsOwnRowOnly) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    TInvoiceCell &e1 = *f.Entry1;
    // Collects the item-class code of every item row, from 1 to kStubItemRows, in row order.
    const auto ids = [&] {
        QStringList out;
        for (int i = 1; i <= kStubItemRows; ++i) out << e1.GetItId(i);
        return out;
    };
    for (int i = 1; i <= kStubItemRows; ++i) choose1(f, e1.GetPos_ItName(i), QStringLiteral("代理业"));
    const QStringList chosen = ids();
    // Choosing 代理业 gives code 012 on every row. This is the baseline each step compares against.
    ASSERT_EQ(chosen, QStringList(kStubItemRows, QStringLiteral("012")));
    for (int i = 1; i <= kStubItemRows; ++i) {
        SCOPED_TRACE(i);
        const TCellInfo p = e1.GetPos_ItName(i);
        // Writes the name straight into the cell, bypassing the choice. Only row i's code should
        // then be emptied.
        f.Cell_BB_1->SetCellString(p.Col, p.Row, p.Sheet, QStringLiteral("咨询业"));
        QStringList expected = chosen;
        expected[i - 1] = QString();
        EXPECT_EQ(ids(), expected);
        // Choosing 代理业 again restores row i's code. Without this, the next iteration would start
        // from a baseline that differs from chosen.
        choose1(f, p, QStringLiteral("代理业"));
    }
}

// Two item types share the name 咨询业, so its item-class code is not found: the roll form's row is
// stored all the same, with the item it names and its amount, as the other templates store theirs.
TEST_F(StubTest, RollStubKeepsARowWhoseItemClassHasNoSingleCode) {
    // A second item type under code 014 with the same name makes 咨询业 map to two codes.
    exec(QStringLiteral("insert into ZN_ITEMTYPE (IT_CODE, IT_NAME) values ('014', '咨询业')"));
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("009"));
    TInvoiceCell &e1 = *f.Entry1;
    keyRoll(f, QStringLiteral("00000026"), {{QStringLiteral("咨询业"), QStringLiteral("咨询费"), 12.5, 2},
                                            {QStringLiteral("代理业"), QStringLiteral("代理费"), 5, 1}});
    f.Cell_BB_1->CalculateAll();
    f.Cell_BB_2->CalculateAll();
    // Row 1 names the ambiguous item and gets no code. Row 2's 代理业 still resolves to 012.
    EXPECT_TRUE(e1.GetItId(1).isEmpty());
    EXPECT_EQ(e1.GetItId(2), QStringLiteral("012"));
    f.CheckSaveData();
    ASSERT_TRUE(f.Messages.isEmpty()) << f.Messages.join(QLatin1Char('\n')).toStdString();
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f.Save());
    // Columns by index: 0 is the item index, 1 the item-class code, 2 the item, 3 the row amount,
    // 4 the header total.
    qx::db::Query q(inv(), QStringLiteral("select i.CULS_ITEMINDEX, i.IT_CODE, i.CULS_FOOTITEM, i.CULS_FOOTSUMRMB, "
                                          "u.CUL_SUMRMB from CN_UPINVOICEINFO_ITEM i join CN_UPINVOICEINFO u on "
                                          "u.CUL_FILECODE=i.CUL_FILECODE where u.CUL_STARTNUM='00000026' "
                                          "order by i.CULS_ITEMINDEX"));
    q.open();
    ASSERT_EQ(q.rowCount(), 2);
    EXPECT_EQ(q.text(1), QString());
    EXPECT_EQ(q.text(2), QStringLiteral("咨询费"));
    // 12.5 × 2 = 25 for the row with no code.
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 25);
    // The header total is 25 + 5 = 30, so the row with no code counts toward it.
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 30);
    q.next();
    EXPECT_EQ(q.text(1), QStringLiteral("012"));
    // The second row's amount is 5 × 1 = 5.
    EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 5);
}
