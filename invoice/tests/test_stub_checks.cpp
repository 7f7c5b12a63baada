// The input checks of the stub-record sheet objects: one case table over the layouts for the
// template's mandatory fields and item rows, the gates, the party ids and the signed amounts.
#include "StubRecordSupport.h"

using namespace qx::invoice;

namespace {
QStringList lines(std::initializer_list<const char *> texts) {
    QStringList out;
    for (const char *t : texts) out << QString::fromUtf8(t);
    return out;
}
QStringList mandatory(std::initializer_list<const char *> labels) {
    QStringList out;
    for (const char *l : labels) out << QStringLiteral("录入发票的【") + QString::fromUtf8(l) + QStringLiteral("】不能为空");
    return out;
}
}  // namespace

TEST_F(StubTest, EmptyFirstEntryOfEachLayoutNamesItsMandatoryFieldsAndRows) {
    struct Case {
        const char *model;
        QStringList expected;
    };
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
        f.Entry1->CellInputCheck_IfMustInputFieldIsNotNull(found);
        f.Entry1->CellInputCheck_IfInputSubIsFull(found);
        EXPECT_EQ(found, c.expected) << c.model;
        QStringList second;
        f.Entry2->CellInputCheck_IfMustInputFieldIsNotNull(second);
        EXPECT_TRUE(second.isEmpty()) << c.model;
    }
}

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

TEST_F(StubTest, GatesStopTheCheckAndPartyIdsAreCheckedAfterThem) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("021"));
    f.Entry1->SetBuyerIdentifyId(QStringLiteral("37021120000011"));
    f.Entry1->SetSellerIdentifyId(QStringLiteral("３７０２１１２０００００７７７"));
    trans->LockInvoice->CNLI_UNLOCKSTATUS = QStringLiteral("1");
    QStringList found;
    f.Entry1->CellInputCheck(found);
    EXPECT_EQ(found, lines({"客户端已锁定，不允许存根联补录！", "录入发票的【买方纳税人识别号】必须为15位以上",
                            "录入发票的【卖方纳税人识别号】不能含有全角字"}));

    trans->LockInvoice->CNLI_UNLOCKSTATUS = QStringLiteral("2");
    trans->CurInUseSellList.clear();
    found.clear();
    f.Entry1->SetSellerIdentifyId(QString());
    f.Entry1->CellInputCheck(found);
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
        found.removeIf([&](const QString &l) { return l.contains(QStringLiteral("不能为空")) || l.contains(QStringLiteral("结算项目")); });
        EXPECT_EQ(found, c.expected) << c.number << " " << c.date;
    }
}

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
        {"022", [](TInvoiceCell &e) { e.SetJSJE3(9); }, [](TInvoiceCell &e) { return e.GetJSJE3(); }, {13, 12, 0}},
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
        EXPECT_EQ(f.Cell_BB_1->GetCellMinus(c.signed_.Col, c.signed_.Row, 0), 5) << c.model;
        EXPECT_NE(f.Cell_BB_1->GetCellMinus(other.Col, other.Row, 0), 5) << c.model;  // the total keeps its rule
    }
}

TEST_F(StubTest, ATemplateWithoutStubClassesIsRefused) {
    auto *f = new TFrm_IssuedInvoiceStubRecord;
    forms << f;
    f->Trans = trans.get();
    EXPECT_FALSE(f->CellInit(QStringLiteral("015"), 0, QStringLiteral("0")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("模板类型为【015】的发票不能进行存根联补录！"));
    EXPECT_EQ(f->Entry1, nullptr);
}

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
    for (const TCellInfo &open : {e2.GetPos_CurCode(), e2.GetPos_CurNum()})
        EXPECT_EQ(f.Cell_BB_2->GetCellInput(open.Col, open.Row, 0), 0);
    EXPECT_NE(f.Cell_BB_1->GetCellInput(e1.GetPos_Memo().Col, e1.GetPos_Memo().Row, 0), 5);
}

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
