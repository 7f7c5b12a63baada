// The input checks of the stub-record sheet objects: one case table over the layouts for the
// template's mandatory fields and item rows, the gates, the party ids and the signed amounts.
#include "StubRecordSupport.h"

using namespace qx::invoice;

namespace {
// Turns UTF-8 literals into a QStringList, keeping their order.
QStringList lines(std::initializer_list<const char *> texts) {
    QStringList out;
    for (const char *t : texts) out << QString::fromUtf8(t);
    return out;
}
// Wraps each label in the empty-field message. The expected lists depend on the labels' order
// matching the order of the check.
QStringList mandatory(std::initializer_list<const char *> labels) {
    QStringList out;
    for (const char *l : labels) out << QStringLiteral("录入发票的【") + QString::fromUtf8(l) + QStringLiteral("】不能为空");
    return out;
}
}  // namespace

// The expected lists are compared as wholes, so both the set of lines and their order matter for
// each layout.
TEST_F(StubTest, EmptyFirstEntryOfEachLayoutNamesItsMandatoryFieldsAndRows) {
    struct Case {
        const char *model;
        QStringList expected;
    };
    // The item-row line differs on 013 and 014, and 021 and 022 report no item line at all.
    const QString noRow = QStringLiteral("请至少填写一条结算项目！");
    const Case cases[] = {
        {"001", mandatory({"开票日期", "发票代码", "发票号码", "付款方名称", "行业分类", "开票人", "（人民币）合计金额小写"}) << noRow},
        {"006", mandatory({"开票日期", "发票代码", "发票号码", "付款方名称", "行业分类", "开票人", "（人民币）合计金额小写",
                           "汇率", "币种"}) << noRow},
        {"007", mandatory({"开票日期", "发票代码", "发票号码", "付款方名称", "行业分类", "开票人", "（人民币）合计金额小写",
                           "船名/航次/航班/车次", "到离港日期", "提单号", "起运地", "卸货港", "到达地"}) << noRow},
        {"009", mandatory({"开票日期", "发票代码", "发票号码", "付款方名称", "行业分类", "开票人", "（人民币）合计金额小写"}) << noRow},
        {"013", mandatory({"开票日期", "发票代码", "发票号码", "付款方名称", "行业分类", "开票人", "（人民币）合计金额小写",
                           "收款人名称", "收款方纳税人识别号", "业务信息", "税款合计", "完税凭证号"})
                    << QStringLiteral("请填写结算项目！")},
        {"014", mandatory({"开票日期", "发票代码", "发票号码", "付款方名称", "行业分类", "开票人", "（人民币）合计金额小写",
                           "房屋地址", "承租单位性质", "承租方名称"}) << QStringLiteral("请填写结算项目！")},
        {"021", mandatory({"开票日期", "发票代码", "发票号码", "买方名称", "卖方名称", "拍品信息", "开票人", "买方佣金",
                           "买方手续费", "买方杂费", "卖方佣金", "卖方手续费", "卖方杂费"})},
        {"022", mandatory({"开票日期", "发票代码", "发票号码", "买方名称", "卖方名称", "付款类型", "车辆（船舶）信息", "开票人",
                           "佣金结算金额", "手续费结算金额", "杂费结算金额"})},
    };
    for (const Case &c : cases) {
        auto &f = open<TFrm_IssuedInvoiceStubRecord>(QString::fromLatin1(c.model));
        QStringList found;
        // Both checks append into the same list, so the field lines come before the item-row line.
        f.Entry1->CellInputCheck_IfMustInputFieldIsNotNull(found);
        f.Entry1->CellInputCheck_IfInputSubIsFull(found);
        EXPECT_EQ(found, c.expected) << c.model;
        QStringList second;
        f.Entry2->CellInputCheck_IfMustInputFieldIsNotNull(second);
        // The second entry reports no mandatory fields on any layout.
        EXPECT_TRUE(second.isEmpty()) << c.model;
    }
}

// Row 1 is complete. Settlement row 3 has a name but no item. Collected row 2 has an item and
// quantity but a price of 0. Collected row 4 holds only a unit and yields no line. The
// collected-on-behalf line comes before the settlement line.
TEST_F(StubTest, ItemRowsOfTheGeneralLayout) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    TInvoiceCell &e = *f.Entry1;
    e.SetItName(1, QStringLiteral("代理业"));
    e.SetFootItem(1, QStringLiteral("代理费"));
    e.SetItName(3, QStringLiteral("代理业"));            // no settlement item
    e.SetRepItem_Df(2, QStringLiteral("代收款"));        // price 0
    e.SetNum_Df(2, 1);
    e.SetUnit_Df(4, QStringLiteral("次"));               // only a unit: nothing
    QStringList found;
    e.CellInputCheck_IfInputSubIsFull(found);
    EXPECT_EQ(found, lines({"代收代付项目明细信息第【2】行:信息不完整，请检查！", "结算项目明细信息第【3】行:信息不完整，请检查！"}));
}

// With a gate closed, the later checks are not reported, but both party ids are still checked
// after the gate.
TEST_F(StubTest, GatesStopTheCheckAndPartyIdsAreCheckedAfterThem) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("021"));
    f.Entry1->SetBuyerIdentifyId(QStringLiteral("37021120000011"));
    f.Entry1->SetSellerIdentifyId(QStringLiteral("３７０２１１２０００００７７７"));
    // Changes only the lock status held in memory, not the table.
    trans->LockInvoice->CNLI_UNLOCKSTATUS = QStringLiteral("1");
    QStringList found;
    f.Entry1->CellInputCheck(found);
    // The buyer id has 14 digits, one short of 15. The seller id is written in fullwidth digits.
    EXPECT_EQ(found, lines({"客户端已锁定，不允许存根联补录！", "录入发票的【买方纳税人识别号】必须为15位以上",
                            "录入发票的【卖方纳税人识别号】不能含有全角字"}));

    trans->LockInvoice->CNLI_UNLOCKSTATUS = QStringLiteral("2");
    // With no lot in use held in memory, the lot gate refuses instead.
    trans->CurInUseSellList.clear();
    found.clear();
    f.Entry1->SetSellerIdentifyId(QString());
    f.Entry1->CellInputCheck(found);
    // The cleared seller id gives no line, while the 14-digit buyer id is still reported.
    EXPECT_EQ(found, lines({"当前没有可用的号段，请在发票资源管理中进行维护！", "录入发票的【买方纳税人识别号】必须为15位以上"}));
}

TEST_F(StubTest, LotGateAndDateRule) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    TInvoiceCell &e = *f.Entry1;
    e.SetCurCode(code());
    struct Case {
        const char *number, *date;
        QStringList expected;
    };
    const QString notInLot = QStringLiteral("录入的发票不在当前启用号段，请检查！");
    const QString ninety = QStringLiteral("不允许补录本次解锁批次90天之前的开票信息！");
    // The stock holds 1 to 200, the lot 1 to 100; the unlock date is 2012-05-01.
    exec(QStringLiteral("update CN_STOREBOOK set INVOICE_ENDCODE='00000200', INVOICE_NUM=200"));
    // The lot ends at 100 and the stock at 200. 00000101 is in stock but not in the lot, while
    // 0000010x and 00000300 are found in neither. From 2012-02-01 to 2012-05-01 is 29 + 31 + 30 =
    // 90 days, which is accepted; 2012-01-31 is 91 days and is refused.
    const Case cases[] = {
        {"00000100", "2012-02-01", {}},
        {"00000101", "2012-02-01", {notInLot}},
        {"0000010x", "2012-02-01", {QStringLiteral("录入的发票不存在，请检查发票代码、发票号码！")}},
        {"00000300", "2012-02-01", {QStringLiteral("录入的发票不存在，请检查发票代码、发票号码！")}},
        {"00000100", "2012-01-31", {ninety}},
    };
    for (const Case &c : cases) {
        e.SetCurNum(QString::fromLatin1(c.number));
        e.SetMakeOutDate(QString::fromLatin1(c.date));
        QStringList found;
        e.CellInputCheck(found);
        // Drops the mandatory-field and item lines, leaving only the lot and date outcome.
        found.removeIf([&](const QString &l) { return l.contains(QStringLiteral("不能为空")) || l.contains(QStringLiteral("结算项目")); });
        EXPECT_EQ(found, c.expected) << c.number << " " << c.date;
    }
}

// Negating twice must restore the value. SetCellMinus must reach the cell named in each case and
// leave the total's position alone.
TEST_F(StubTest, SignedAmountsNegateAndTakeTheirSignRule) {
    struct Case {
        const char *model;
        std::function<void(TInvoiceCell &)> fill;
        std::function<double(TInvoiceCell &)> read;
        TCellInfo signed_;
    };
    const Case cases[] = {
        {"001", [](TInvoiceCell &e) { e.SetPrice(2, 12.5); }, [](TInvoiceCell &e) { return e.GetPrice(2); }, {6, 12, 0}},
        {"002", [](TInvoiceCell &e) { e.SetPriceForg_Df(5, 3); }, [](TInvoiceCell &e) { return e.GetPriceForg_Df(5); }, {11, 15, 0}},
        {"013", [](TInvoiceCell &e) { e.SetFootSumRmb(1, 300); }, [](TInvoiceCell &e) { return e.GetFootSumRmb(1); }, {11, 13, 0}},
        {"021", [](TInvoiceCell &e) { e.SetZF2(7); }, [](TInvoiceCell &e) { return e.GetZF2(); }, {13, 15, 0}},
        // The fee amount of 022 is computed: it turns with its unit price, which carries the rule.
        {"022", [](TInvoiceCell &e) { e.SetDJ3(9); e.SetSL3(2); }, [](TInvoiceCell &e) { return e.GetJSJE3(); }, {9, 12, 0}},
    };
    for (const Case &c : cases) {
        auto &f = open<TFrm_IssuedInvoiceStubRecord>(QString::fromLatin1(c.model));
        TInvoiceCell &e = *f.Entry1;
        c.fill(e);
        const double before = c.read(e);
        e.SetNegativeValue();
        EXPECT_EQ(c.read(e), -before) << c.model;
        e.SetNegativeValue();
        EXPECT_EQ(c.read(e), before) << c.model;
        const TCellInfo other = e.GetPos_SumAmt();
        e.SetCellMinus(5);
        // GetCellMinus reads back the sign rule at the cell named for the layout.
        EXPECT_EQ(f.Cell_BB_1->GetCellMinus(c.signed_.Col, c.signed_.Row, 0), 5) << c.model;
        EXPECT_NE(f.Cell_BB_1->GetCellMinus(other.Col, other.Row, 0), 5) << c.model;  // the total keeps its rule
    }
}

// Template 015 has no stub classes. Initialisation fails with a message and leaves Entry1 null.
TEST_F(StubTest, ATemplateWithoutStubClassesIsRefused) {
    auto *f = new TFrm_IssuedInvoiceStubRecord;
    forms << f;
    f->Trans = trans.get();
    EXPECT_FALSE(f->CellInit(QStringLiteral("015"), 0, QStringLiteral("0")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("模板类型为【015】的发票不能进行存根联补录！"));
    EXPECT_EQ(f->Entry1, nullptr);
}

// Keying the memo in the first entry and calling CellValueChange copies it into the second entry
// and locks it there (input flag 5). The price is not copied.
TEST_F(StubTest, SecondEntryTakesOverWhatIsKeyedOnceAndLocksIt) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    TInvoiceCell &e1 = *f.Entry1, &e2 = *f.Entry2;
    key1(f, e1.GetPos_Memo(), QStringLiteral("补录备注"));
    e1.SetPrice(1, 7);
    f.CellValueChange();
    EXPECT_EQ(e2.GetMemo(), QStringLiteral("补录备注"));
    EXPECT_EQ(e2.GetPrice(1), 0);
    for (const TCellInfo &locked : {e2.GetPos_Memo(), e2.GetPos_ItName(3), e2.GetPos_MakeOutDate()})
        EXPECT_EQ(f.Cell_BB_2->GetCellInput(locked.Col, locked.Row, 0), 5) << locked.Col << "," << locked.Row;
    // Code and number stay open in the second entry, so they are keyed twice.
    for (const TCellInfo &open : {e2.GetPos_CurCode(), e2.GetPos_CurNum()})
        EXPECT_EQ(f.Cell_BB_2->GetCellInput(open.Col, open.Row, 0), 0);
    // Only the second entry's copy is locked.
    EXPECT_NE(f.Cell_BB_1->GetCellInput(e1.GetPos_Memo().Col, e1.GetPos_Memo().Row, 0), 5);
}

// Cell (6,11) is row 1's unit price on 001. A refusal sets approve to 0, shows one message and
// resets the cell to 0.
TEST_F(StubTest, NumberCellsRefuseTooManyDecimalsTooLargeAndWrongSign) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    struct Case {
        double value;
        const char *message;
    };
    const Case cases[] = {
        {1e-11, "单元格小数长度太长请重新输入"},
        {123.456, "单元格小数长度为：2,而您输入的小数长度:3"},
        {1e11, "单元格整数位数太长请重新输入"},
        {-2, "您输入的数据必须为正数"},
        {12.25, nullptr},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        f.Cell_BB_1->SetCellDouble(6, 11, 0, c.value);
        int approve = 1;
        // approve is passed in as 1 and is left at 1 only when the value is accepted.
        f.Cell_BBAllowMove(f.Cell_BB_1, 6, 11, approve);
        if (!c.message) {
            EXPECT_EQ(approve, 1);
            EXPECT_TRUE(dialogs.messages().isEmpty());
            continue;
        }
        EXPECT_EQ(approve, 0) << c.value;
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.value;
        EXPECT_EQ(f.Cell_BB_1->GetCellDouble(6, 11, 0), 0) << c.value;
    }
}

// Every field the two entries both key: a difference in it alone yields its line alone. The total
// is computed in both entries of every template, so it is compared through what it is computed from.
TEST_F(StubTest, DoubleEntryNamesEachFieldKeyedTwiceThatDiffers) {
    struct Case {
        const char *model;
        std::function<void(TInvoiceCell &)> second;
        const char *line;
    };
    const QString id = QStringLiteral("370211200000999");
    const Case cases[] = {
        {"001", [](TInvoiceCell &e) { e.SetCurCode(QStringLiteral("237020900009")); }, "两次录入的【发票代码】不一致"},
        {"001", [](TInvoiceCell &e) { e.SetCurNum(QStringLiteral("00000009")); }, "两次录入的【发票号码】不一致"},
        {"001", [](TInvoiceCell &e) { e.SetMakeOutDate(QStringLiteral("2012-05-07")); }, "两次录入的【开票日期】不一致"},
        {"001", [&](TInvoiceCell &e) { e.SetPayCode(id); }, "两次录入的【付款方纳税人识别号】不一致"},
        {"001", [](TInvoiceCell &e) { e.SetPayName(QStringLiteral("付款方")); }, "两次录入的【付款方名称】不一致"},
        {"013", [](TInvoiceCell &e) { e.SetRecvName(QStringLiteral("收款人")); }, "两次录入的【收款方名称】不一致"},
        {"013", [&](TInvoiceCell &e) { e.SetRecvCode(id); }, "两次录入的【收款方纳税人识别号】不一致"},
        {"021", [](TInvoiceCell &e) { e.SetBuyerName(QStringLiteral("买方")); }, "两次录入的【买方名称】不一致"},
        {"022", [](TInvoiceCell &e) { e.SetSellerName(QStringLiteral("卖方")); }, "两次录入的【卖方名称】不一致"},
        {"021", [&](TInvoiceCell &e) { e.SetBuyerIdentifyId(id); }, "两次录入的【买方纳税人识别号】不一致"},
        {"022", [&](TInvoiceCell &e) { e.SetSellerIdentifyId(id); }, "两次录入的【卖方纳税人识别号】不一致"},
        {"021", [](TInvoiceCell &e) { e.SetGoodInfo(QStringLiteral("字画")); }, "两次录入的【拍卖信息】不一致"},
        {"022", [](TInvoiceCell &e) { e.SetTRAFFICINFO(QStringLiteral("鲁B1")); }, "两次录入的【车辆（船舶）信息】不一致"},
        {"021", [](TInvoiceCell &e) { e.SetYJ1(1); }, "两次录入的【买方佣金】不一致"},
        {"021", [](TInvoiceCell &e) { e.SetSXF1(1); }, "两次录入的【买方手续费】不一致"},
        {"021", [](TInvoiceCell &e) { e.SetZF1(1); }, "两次录入的【买方杂费】不一致"},
        {"021", [](TInvoiceCell &e) { e.SetYJ2(1); }, "两次录入的【卖方佣金】不一致"},
        {"021", [](TInvoiceCell &e) { e.SetSXF2(1); }, "两次录入的【卖方手续费】不一致"},
        {"021", [](TInvoiceCell &e) { e.SetZF2(1); }, "两次录入的【卖方杂费】不一致"},
        {"022", [](TInvoiceCell &e) { e.SetJSJE1(1); }, "两次录入的【佣金结算金额】不一致"},
        {"022", [](TInvoiceCell &e) { e.SetJSJE2(1); }, "两次录入的【手续费结算金额】不一致"},
        {"022", [](TInvoiceCell &e) { e.SetJSJE3(1); }, "两次录入的【杂费结算金额】不一致"},
        {"022", [](TInvoiceCell &e) { e.SetPayerTypeName(QStringLiteral("卖方")); }, "两次录入的【付款类型】不一致"},
        {"001", [](TInvoiceCell &e) { e.SetPrice(3, 1); }, "两次录入的结算项目的第【3】行的【单价】不一致"},
        {"002", [](TInvoiceCell &e) { e.SetPriceForg(2, 1); }, "两次录入的结算项目的第【2】行的【单价】不一致"},
        {"001", [](TInvoiceCell &e) { e.SetNum(4, 1); }, "两次录入的结算项目的第【4】行的【数量】不一致"},
        {"013", [](TInvoiceCell &e) { e.SetFootSumRmb(5, 1); }, "两次录入的结算项目的第【5】行的【金额】不一致"},
        {"001", [](TInvoiceCell &e) { e.SetPrice_Df(1, 1); }, "两次录入的代收代付项目的第【1】行的【单价】不一致"},
        {"002", [](TInvoiceCell &e) { e.SetPriceForg_Df(5, 1); }, "两次录入的代收代付项目的第【5】行的【单价】不一致"},
        {"001", [](TInvoiceCell &e) { e.SetNum_Df(2, 1); }, "两次录入的代收代付项目的第【2】行的【数量】不一致"},
    };
    // A fresh form per case keeps earlier changes from adding lines.
    for (const Case &c : cases) {
        auto &f = open<TFrm_IssuedInvoiceStubRecord>(QString::fromLatin1(c.model));
        c.second(*f.Entry2);
        QStringList found;
        f.CheckIfConsistency(found);
        EXPECT_EQ(found, QStringList{QString::fromUtf8(c.line)}) << c.model << " " << c.line;
    }
}

// The approval allows 10000 on one invoice: a total may reach it, not pass it.
TEST_F(StubTest, TheTotalMayReachTheMaximumAmountButNotPassIt) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    TInvoiceCell &e = *f.Entry1;
    e.SetCurCode(code());
    e.SetCurNum(QStringLiteral("00000005"));
    const QString over = QStringLiteral("开票金额必须小于等于最大开票金额【10000】！");
    for (const auto &[price, refused] : {std::pair{9999.99, false}, std::pair{10000.0, false}, std::pair{10000.01, true}}) {
        e.SetPrice(1, price);
        e.SetNum(1, 1);
        QStringList found;
        e.CellInputCheck(found);
        EXPECT_EQ(found.contains(over), refused) << price;
        // The limit's message must appear once when refused and never otherwise.
        EXPECT_EQ(found.filter(QStringLiteral("最大开票金额")).size(), refused ? 1 : 0) << price;
    }
}
