// Sheet checks: a table of cases per template family, the runner's numbering, the factory and the
// error tree.
#include "InvoiceTestFixture.h"

#include "qx/common/CheckDialogs.h"
#include "qx/invoice/InvoiceCheck.h"
#include "qx/testing/Faults.h"
#include "qx/testing/ProgramFolder.h"

#include <QDir>
#include <QLabel>
#include <QTreeWidget>
#include <cerrno>
#include <variant>

using namespace qx;
using namespace qx::invoice;

namespace {

// Wraps the text only to give it its own type in CellValue, so apply sends it to SetCellDateTime
// rather than SetCellString.
struct DateText {
    QString text;
};
using CellValue = std::variant<QString, double, DateText>;
// One cell write, at column `col` and row `row`; apply always targets sheet 0.
struct Fill {
    int col, row;
    CellValue value;
};
using Fills = std::vector<Fill>;

// The Chinese literals in this file are UTF-8, so they must go through fromUtf8, not fromLatin1.
QString s(const char *t) { return QString::fromUtf8(t); }
DateText date(const char *t) { return {QString::fromLatin1(t)}; }

// Writes each fill in order on sheet 0, so a later fill for the same cell overwrites an earlier
// one; this is what lets `with` replace a value in a base sheet. The variant's held type picks the
// setter: QString goes to SetCellString, DateText to SetCellDateTime, double to SetCellDouble.
void apply(cell::WorkbookOps &c, const Fills &fills) {
    for (const Fill &f : fills) {
        if (const auto *t = std::get_if<QString>(&f.value)) c.SetCellString(f.col, f.row, 0, *t);
        else if (const auto *d = std::get_if<DateText>(&f.value)) c.SetCellDateTime(f.col, f.row, 0, d->text);
        else c.SetCellDouble(f.col, f.row, 0, std::get<double>(f.value));
    }
}

// A complete sheet of the four shared layouts (family 1 _RMB, 2 _WB, 3 HY_RMB, 4 HY_WB).
Fills ordinary(int family, double total = 100) {
    // Cells that all four families share: codes at (12,4) and (12,5), date, machine codes, payer,
    // one settlement row on row 11, and the total at (11,17) set from `total`.
    Fills f = {{12, 4, s("237020900001")}, {12, 5, s("00000001")}, {3, 6, s("2012-05-10")}, {7, 6, s("服务业")},
               {4, 7, s("237020900001")},  {4, 8, s("00000001")},  {4, 9, s("付款单位")},    {11, 9, s("370200100000009")},
               {2, 11, s("代理业")},       {4, 11, s("代理费")},  {6, 11, 100.0},            {7, 11, 1.0},
               {11, 17, total}};
    // Families 2 and 4 add the rate at (4,18), the currency at (11,18) and a second total at
    // (11,19). The case "foreign over the limit reads (11,19)" raises only that cell and gets the
    // limit error, so the limit check reads it.
    const bool foreign = family == 2 || family == 4;
    if (foreign) {
        f.push_back({4, 18, 6.8});
        f.push_back({11, 18, s("美元")});
        f.push_back({11, 19, total});
    }
    // The payee row moves with the layout. For example, family 1 gives row 18, family 4 gives row
    // 22, and families 2 and 3 fall through to row 20.
    const int payee = family == 1 ? 18 : family == 4 ? 22 : 20;
    f.push_back({4, payee, s("收款单位")});
    f.push_back({11, payee, s("370200100000001")});
    // The freight families get a two-row block starting at row r, which is 18 for family 3 and 20
    // for family 4. In family 4 this pushes the payee down to row 22.
    if (family == 3 || family == 4) {
        const int r = family == 3 ? 18 : 20;
        for (const Fill &x : Fills{{5, r, s("东方号/0512")}, {9, r, s("2012-05-09")}, {12, r, s("TD001")},
                                   {3, r + 1, s("青岛")}, {8, r + 1, s("上海")}, {12, r + 1, s("宁波")}})
            f.push_back(x);
    }
    return f;
}

// The roll template has its own layout: the date sits at (3,9), the machine codes at (3,24) and
// (3,25), and the total is the double at (4,17).
Fills roll() {
    return {{2, 11, s("代理业")}, {3, 11, s("代理费")}, {3, 9, s("2012-05-10")}, {7, 9, s("服务业")},
            {4, 7, s("付款单位")}, {3, 24, s("237020900001")}, {3, 25, s("00000001")}, {4, 17, 100.0}};
}

// The office sheet keeps the ordinary header but puts its settlement row on row 13 and its total
// at (11,18). With `housing` it adds a payee on row 19 and the cell (4,23); without it, it fills
// rows 19 to 21 instead, including 9999.99 at (11,20), just under the 10000 bound that "office
// rate of 10000" trips.
Fills office(bool housing) {
    Fills f = {{12, 4, s("237020900001")}, {12, 5, s("00000001")}, {3, 6, s("2012-05-10")}, {7, 6, s("服务业")},
               {4, 7, s("237020900001")},  {4, 8, s("00000001")},  {4, 9, s("付款单位")},    {11, 9, s("370200100000009")},
               {2, 13, s("代理业")},       {5, 13, s("代理费")},  {8, 13, s("按月")},         {9, 13, s("2012年5月")},
               {11, 13, 100.0},            {4, 10, s("单位甲")},  {11, 10, s("370200100000002")},
               {4, 11, s("某路1号")},      {11, 18, 100.0}};
    if (housing) {
        for (const Fill &x : Fills{{4, 19, s("收款单位")}, {11, 19, s("370200100000001")}, {4, 23, s("企业")}}) f.push_back(x);
    } else {
        for (const Fill &x : Fills{{11, 19, 5.0}, {4, 20, s("WS001")}, {11, 20, 9999.99}, {4, 21, s("代开单位")},
                                   {11, 21, s("370200100000003")}})
            f.push_back(x);
    }
    return f;
}

// The hand-written sheet writes its date at (11,7) as a date-time cell and sets its total at
// (11,20) to 999.99, exactly the limit its over-limit case exceeds by 0.001.
Fills handWritten() {
    return {{11, 7, date("2012-05-10")}, {11, 20, 999.99},    {2, 11, s("餐费")},   {9, 11, 1.0}, {10, 11, 999.99},
            {4, 7, s("237020900001")}, {4, 8, s("00000001")}, {4, 9, s("客户")}, {11, 18, s("人民币")}, {4, 18, 1.0}};
}

// `name` is only streamed on failure; `expected` is compared as an ordered list, so the order of
// messages matters.
struct Case {
    const char *name;
    int templateNo;
    Fills fills;
    QStringList expected;
};

// Prefixes each message with the template number and a slash, the form the runner returns and
// fillTree splits. For example, lines(5, {"x"}) gives {"5/x"}.
QStringList lines(int n, std::initializer_list<const char *> msgs) {
    QStringList out;
    for (const char *m : msgs) out << QString::number(n) + QLatin1Char('/') + QString::fromUtf8(m);
    return out;
}

// Takes `base` by value and appends the changes after it, so apply writes them last and they
// replace any base cell at the same position.
Fills with(Fills base, const Fills &changes) {
    for (const Fill &c : changes) base.push_back(c);
    return base;
}

class SheetChecks : public InvoiceTest {
protected:
    // Every run shares this transaction, whose limit of 1000 is the value the default over-limit
    // messages quote.
    void SetUp() override {
        InvoiceTest::SetUp();
        trans = std::make_unique<common::TInvoiceTrans>(inv());
        trans->SetCCLS_SUMTOTAL(common::Currency::fromString(QStringLiteral("1000")));
    }
    // Each call builds a fresh 30-column, 45-row workbook, so no cells leak from one case into the
    // next. It also checks that the returned verdict is true exactly when no errors were added,
    // and that CheckControl is still false afterwards. `answer`, when given, receives the verdict.
    QStringList run(int templateNo, const Fills &fills, bool *answer = nullptr) {
        cell::WorkbookOps cell;
        EXPECT_TRUE(cell.workbook().setCols(0, 30));
        EXPECT_TRUE(cell.workbook().setRows(0, 45));
        apply(cell, fills);
        QStringList errors;
        TCheckInvCell runner;
        const bool ok = runner.fCheckCellData(trans.get(), templateNo, cell, errors);
        EXPECT_EQ(ok, errors.isEmpty());
        EXPECT_FALSE(runner.CheckControl);
        if (answer) *answer = ok;
        return errors;
    }
};

}  // namespace

// Numbers 5 to 8 and 10 to 12 reuse the family sheets 1 to 4 and get the same rules. Their
// messages carry the requested number, not the family's: case 5, for instance, yields "5/…".
TEST_F(SheetChecks, OrdinaryFamilies) {
    const Case cases[] = {
        {"full sheet at the limit", 1, ordinary(1, 1000), {}},
        {"over the limit", 1, ordinary(1, 1000.01), lines(1, {"开票面额超过最大面额1000！"})},
        {"heir 005 reads as 001", 5, ordinary(1, 1000.01), lines(5, {"开票面额超过最大面额1000！"})},
        {"empty sheet", 1, {},
         lines(1, {"请至少填写一条结算项目！", "发票代码不能为空！", "发票号码不能为空！", "开票日期不能为空！",
                   "行业分类不能为空！", "机打代码不能为空！", "机打号码不能为空！", "付款方名称不能为空！",
                   "收款方名称不能为空！", "收款方纳税人识别号不能为空！", "合计金额不能为空！"})},
        {"a row with only a unit counts as a line", 1,
         with(ordinary(1), {{2, 11, s("")}, {4, 11, s("")}, {6, 11, s("")}, {7, 11, s("")}, {5, 11, s("次")}}),
         lines(1, {"结算项目第1行：项目分类不能为空！"})},
        {"item class without item", 1, with(ordinary(1), {{2, 12, s("代理业")}}),
         lines(1, {"结算项目第2行：结算项目不能为空！"})},
        {"payer id of 14", 1, with(ordinary(1), {{11, 9, s("37020010000000")}}),
         lines(1, {"付款方纳税人识别号必须15位以上！"})},
        {"empty payer id passes", 1, with(ordinary(1), {{11, 9, s("")}}), {}},
        {"a blank collected item counts on 001", 1, with(ordinary(1), {{9, 12, s(" ")}}),
         lines(1, {"代收代付项目第2行：单价不能为空！", "代收代付项目第2行：数量不能为空！"})},
        {"a blank collected item does not on 003", 3, with(ordinary(3), {{9, 12, s(" ")}}), {}},
        {"collected values without item", 1, with(ordinary(1), {{10, 13, s("次")}}),
         lines(1, {"代收代付项目第3行：代收代付项目不能为空！"})},
        {"foreign full", 2, ordinary(2), {}},
        {"foreign over the limit reads (11,19)", 10, with(ordinary(2), {{11, 19, 2000.0}}),
         lines(10, {"开票面额超过最大面额1000！"})},
        {"foreign without rate and currency", 6, with(ordinary(2), {{4, 18, s("")}, {11, 18, s("")}}),
         lines(6, {"汇率不能为空！", "币种不能为空！"})},
        {"freight full", 7, ordinary(3), {}},
        {"freight block missing", 11,
         with(ordinary(3), {{5, 18, s("")}, {9, 18, s("")}, {12, 18, s("")}, {3, 19, s("")}, {8, 19, s("")}, {12, 19, s("")}}),
         lines(11, {"船名/航次/航班/车次不能为空！", "到离港日期不能为空！", "提单号不能为空！", "起运地不能为空！",
                    "卸货港不能为空！", "到达地不能为空！"})},
        {"foreign freight full", 8, ordinary(4), {}},
        {"foreign freight payee and bill missing", 12, with(ordinary(4), {{4, 22, s("")}, {12, 20, s("")}}),
         lines(12, {"收款方名称不能为空！", "提单号不能为空！"})},
    };
    // Each case builds its own sheet; the case name is attached so a failing row can be told
    // apart.
    for (const Case &c : cases) EXPECT_EQ(run(c.templateNo, c.fills), c.expected) << c.name;
}

// The limit is inclusive and quoted as it was set. With 999.5, a total of 999.51 fails and names
// 999.5, while 999.5 itself passes.
TEST_F(SheetChecks, FaceValueLimitIsShownInYuan) {
    trans->SetCCLS_SUMTOTAL(common::Currency::fromString(QStringLiteral("999.5")));
    EXPECT_EQ(run(1, ordinary(1, 999.51)), lines(1, {"开票面额超过最大面额999.5！"}));
    EXPECT_EQ(run(1, ordinary(1, 999.5)), QStringList());
    // An amount summed in binary (0.1 + 0.2) compares exactly with its limit.
    trans->SetCCLS_SUMTOTAL(common::Currency::fromString(QStringLiteral("0.3")));
    // As a double, 0.1 + 0.2 is a hair above 0.3, yet no error is expected.
    EXPECT_EQ(run(1, ordinary(1, 0.1 + 0.2)), QStringList());
}

TEST_F(SheetChecks, RollOfficeAndHandWrittenTemplates) {
    // Some rules shown here: a total of 0 is reported as empty; a date of 2012-05-11 is refused
    // where 2012-05-10 is accepted; an office row with values but no class is named by its own row
    // number.
    const Case cases[] = {
        {"roll full", 9, roll(), {}},
        {"roll empty", 9, {},
         lines(9, {"请至少填写一条结算项目！", "开票日期不能为空！", "行业分类不能为空！", "付款方名称不能为空！",
                   "机打代码不能为空！", "机打号码不能为空！", "合计金额不能为空！"})},
        {"roll row without class", 9, with(roll(), {{2, 11, s("")}}), lines(9, {"结算项目第1行：项目分类不能为空！"})},
        {"office full", 13, office(false), {}},
        {"office rate of 10000", 13, with(office(false), {{11, 20, 10000.0}}), lines(13, {"税率值的必须小于10000！"})},
        {"office total of 0", 13, with(office(false), {{11, 18, 0.0}}), lines(13, {"合计金额不能为空！"})},
        {"office item row", 13, with(office(false), {{8, 14, s("按月")}, {2, 15, s("代理业")}}),
         lines(13, {"结算项目第2行：项目分类不能为空！", "结算项目第3行：结算项目不能为空！", "结算项目第3行：收费标准不能为空！",
                    "结算项目第3行：收费时间不能为空！", "结算项目第3行：金额不能为空！"})},
        {"office short payee id", 13, with(office(false), {{11, 10, s("1234")}}),
         lines(13, {"收款方纳税人识别号必须15位以上！"})},
        {"housing full", 14, office(true), {}},
        {"housing missing", 14, with(office(true), {{4, 11, s("")}, {11, 10, s("1234")}, {4, 23, s("")}}),
         lines(14, {"承租方纳税人识别号必须15位以上！", "房屋地址不能为空！", "承租单位性质不能为空！"})},
        {"hand-written full", 18, handWritten(), {}},
        {"hand-written over 999.99", 18, with(handWritten(), {{11, 20, 999.991}}),
         lines(18, {"手工票开票面额超过最大面额999.99！"})},
        {"hand-written tomorrow", 18, with(handWritten(), {{11, 7, date("2012-05-11")}}),
         lines(18, {"开票日期不能大于当前日期!"})},
        {"hand-written rows", 18, with(handWritten(), {{9, 11, s("")}, {10, 12, 5.0}}),
         lines(18, {"第1行：数量不能为空！", "第2行：项目不能为空！"})},
        {"hand-written empty", 18, {},
         lines(18, {"发票代码不能为空！", "发票号码不能为空！", "开票日期不能为空！", "客户名称不能为空！", "币种不能为空！",
                    "汇率不能为空！"})},
    };
    // The same per-case loop as the ordinary families, with the name on failure.
    for (const Case &c : cases) EXPECT_EQ(run(c.templateNo, c.fills), c.expected) << c.name;
}

namespace {
// Map: each name on column 2, rows from 1 in the order given.
const char *const kNames[] = {"PAYNAME",       "PAYID",         "INVOICEDATE",   "ZICINVOICECODE", "CULSTARTNUM",
                              "RECVNAME",      "RRIRNAME",      "RRIRID",        "RRIRHDOORID",    "RRIRHAREATYPE",
                              "RRIRHAREA",     "CULSFOOTSUMRMB", "RRIRHPRICETYPE", "BTOID",          "BTONAME",
                              "USERNAME",      "USERID",        "RRIRHBUILDAREATMP", "RRIRHUSEDAREATMP",
                              "RRIRHUNINVOICEPRICETMP", "RRIRHCONTRACTNO", "RRIRHREMARK1", "GOODINFO", "BUYERNAME",
                              "SELLERNAME",    "YJ1",           "SXF1",          "ZF1",            "YJ2",
                              "SXF2",          "ZF2",           "TRAFFICINFO",   "PAYERTYPENAME",  "JSJE1",
                              "JSJE2",         "JSJE3"};
// Gives the 1-based position of `name` in kNames, the row the map assigns it. A name not in the
// list gives 0.
int rowOf(const char *name) {
    for (int i = 0; i < int(std::size(kNames)); ++i)
        if (QString::fromLatin1(kNames[i]) == QString::fromLatin1(name)) return i + 1;
    return 0;
}
// Places a named value in column 2 at the row the generated map assigns to that name.
Fill at(const char *name, CellValue v) { return {2, rowOf(name), std::move(v)}; }

// The amount 100000 is under the uninvoiced total of 500000, and the area 90.5 equals the building
// area. The cases below push each of these just past its bound.
Fills realEstate() {
    return {at("PAYNAME", s("购房人")), at("RRIRHAREATYPE", s("1")), at("RRIRHAREA", 90.5),
            at("CULSFOOTSUMRMB", 100000.0), at("RRIRHPRICETYPE", s("首付款")), at("RRIRHBUILDAREATMP", 90.5),
            at("RRIRHUNINVOICEPRICETMP", 500000.0)};
}
// Puts "x" into every auction field that the cases check, plus the accepted date.
Fills auction() {
    Fills f = {at("INVOICEDATE", date("2012-05-10"))};
    for (const char *n : {"GOODINFO", "BUYERNAME", "SELLERNAME", "YJ1", "SXF1", "ZF1", "YJ2", "SXF2", "ZF2"})
        f.push_back(at(n, s("x")));
    return f;
}
}  // namespace

TEST_F(SheetChecks, NamedPositionTemplates) {
    // Builds one map where each name in kNames sits at column 2, row i+1, sheet 0, with no detail
    // positions. The same text is written for all three templates.
    QString xml = QStringLiteral("<Map><Baseposes>");
    for (int i = 0; i < int(std::size(kNames)); ++i)
        xml += QStringLiteral("<Pos Dataname=\"%1\" Col=\"2\" Row=\"%2\" Sheet=\"0\"/>").arg(QLatin1String(kNames[i])).arg(i + 1);
    xml += QStringLiteral("</Baseposes><Mxposes/></Map>");
    // The map files must exist under cellpos in the program folder before any of these checks are
    // built.
    ASSERT_TRUE(QDir().mkpath(folder->file(QStringLiteral("cellpos"))));
    for (const char *name : {"fp020", "fp021", "fp022"}) {
        QFile f(folder->file(QStringLiteral("cellpos/%1.xml").arg(QLatin1String(name))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
    }
    // Each row links a template id to a cell name whose base name matches a map file written
    // above, such as fp020.cll and fp020.xml.
    exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_CELLNAME) values ('020', 'fp020.cll'), "
                        "('021', 'fp021.cll'), ('022', 'fp022.cll')"));

    Fills vehicle = {at("INVOICEDATE", date("2012-05-10"))};
    for (const char *n : {"TRAFFICINFO", "BUYERNAME", "SELLERNAME", "PAYERTYPENAME", "JSJE1", "JSJE2", "JSJE3"})
        vehicle.push_back(at(n, s("x")));

    // Numbers 101 to 103 are fed the same real-estate fills as 20. An amount equal to the 500000
    // uninvoiced total counts as settling and then needs a contract number, while 500000.01 is
    // over. 20 refuses a negative amount, and 103 refuses 0 but accepts -100.
    const Case cases[] = {
        {"real estate full", 20, realEstate(), {}},
        {"settling without contract", 20, with(realEstate(), {at("CULSFOOTSUMRMB", 500000.0)}),
         lines(20, {"已款项结清发票必须录入合同号！"})},
        {"settling with contract", 20, with(realEstate(), {at("CULSFOOTSUMRMB", 500000.0), at("RRIRHCONTRACTNO", s("HT1"))}), {}},
        {"more than the rest", 20, with(realEstate(), {at("CULSFOOTSUMRMB", 500000.01)}),
         lines(20, {"录入金额不能大于未开票房屋总额500000！"})},
        {"area over the building area", 20, with(realEstate(), {at("RRIRHAREA", 91.0)}),
         lines(20, {"录入面积不能大于限定的建筑面积90.5！"})},
        {"negative amount", 20, with(realEstate(), {at("CULSFOOTSUMRMB", -1.0)}), lines(20, {"金额必须为正数！"})},
        {"penalty without payer id", 101, with(realEstate(), {at("PAYID", s(""))}),
         lines(101, {"付款方身份证号/组织机构代码/纳税人识别号不能为空！"})},
        {"stub record misses its head", 102, realEstate(),
         lines(102, {"开票日期不能为空！", "机打代码不能为空！", "机打号码不能为空！", "收款方名称不能为空！",
                     "不动产项目名称不能为空！", "不动产项目代码不能为空！", "销售的不动产楼牌号不能为空！",
                     "税务机关代码不能为空！", "税务机关名称不能为空！", "开票人名称不能为空！", "开票人代码不能为空！"})},
        {"reversal of 0", 103, with(realEstate(), {at("CULSFOOTSUMRMB", 0.0)}), lines(103, {"金额必须为负数！"})},
        {"reversal negative", 103, with(realEstate(), {at("CULSFOOTSUMRMB", -100.0)}), {}},
        {"auction today", 21, auction(), {}},
        {"auction tomorrow without buyer", 21, with(auction(), {at("INVOICEDATE", date("2012-05-11")), at("BUYERNAME", s(""))}),
         lines(21, {"开票日期不能大于当前日期!", "买方名称不能为空！"})},
        {"vehicle full", 22, vehicle, {}},
        {"vehicle empty", 22, {},
         lines(22, {"车辆（船舶）信息不能为空！", "买方名称不能为空！", "卖方名称不能为空！", "付款类型不能为空！",
                    "佣金结算金额不能为空！", "手续费结算金额不能为空！", "杂费结算金额不能为空！"})},
    };
    // Every case here depends on the map files and template rows set up above.
    for (const Case &c : cases) EXPECT_EQ(run(c.templateNo, c.fills), c.expected) << c.name;
}

TEST_F(SheetChecks, NumbersWithoutACheckClassPassAfterAWarning) {
    // Clearing the records on each pass makes the count of one dialog hold per number. Each of
    // these passes with no errors after a single warning.
    for (int n : {0, 15, 16, 17, 19, 23, 100, 104}) {
        dialogs.clear();
        bool ok = false;
        EXPECT_TRUE(run(n, ordinary(1), &ok).isEmpty());
        EXPECT_TRUE(ok);
        ASSERT_EQ(dialogs.records().size(), 1u) << n;
        EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("没有找到对应的校验类"));
        EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
        EXPECT_EQ(dialogs.records()[0].icon, ui::Icon::Warning);
    }
    // These numbers have a check class and need no map file.
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 18})
        EXPECT_NE(T_InvoiceClassFactory::GetInvoiceClass(n), nullptr) << n;
    // The named-position checks need their map: without it (no template row names one, or its
    // file is gone or may not be read) no check is made, and the invoice check says why, never a
    // verdict from empty cells.
    const auto unavailable = [&](int n) {
        // Returns the text of whatever the factory throws for `n`, or an empty string if it builds
        // the class without throwing.
        try {
            (void)T_InvoiceClassFactory::GetInvoiceClass(n);
        } catch (const std::exception &e) {
            return checkFailureText(e);
        }
        return QString();
    };
    // At this point no template row names 020 to 022 and no map was copied, so each named-position
    // number fails with the file-missing reason.
    for (int n : {20, 21, 22, 101, 102, 103})
        EXPECT_EQ(unavailable(n), QStringLiteral("发票校验出错：校验位置不能读取！\n原因：文件不存在")) << n;
    // Copies the distributed maps into the program folder; with these and the template rows, all
    // six numbers build.
    ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QStringLiteral("/cellpos"), folder->file(QStringLiteral("cellpos"))));
    exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_CELLNAME) values ('020', 'fp020.cll'), "
                        "('021', 'fp021.cll'), ('022', 'fp022.cll')"));
    for (int n : {20, 21, 22, 101, 102, 103}) EXPECT_NE(T_InvoiceClassFactory::GetInvoiceClass(n), nullptr) << n;
    {
        // While `refused` is in scope, reading fp021.xml fails with EACCES. The error reason
        // changes to match, and one hit shows the map was read once.
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("fp021.xml"));
        EXPECT_EQ(unavailable(21), QStringLiteral("发票校验出错：校验位置不能读取！\n原因：没有读取权限"));
        EXPECT_EQ(refused.hits(), 1);
    }
    // Heirs share their parent's rules.
    EXPECT_NE(dynamic_cast<T_Check_2 *>(T_InvoiceClassFactory::GetInvoiceClass(10).get()), nullptr);
    // Templates 10 and 12 are built as T_Check_2 and T_Check_4 objects, which is how they inherit
    // the family rules.
    EXPECT_NE(dynamic_cast<T_Check_4 *>(T_InvoiceClassFactory::GetInvoiceClass(12).get()), nullptr);
}

TEST_F(SheetChecks, TheBaseOperationsAreAbstract) {
    // The base control has no sheet check or title of its own and throws logic_error for both. A
    // concrete check such as T_Check_7 fills a one-entry list of sheet indexes and titles.
    TInvoiceCellControl base;
    cell::WorkbookOps cell;
    QStringList a, b;
    EXPECT_THROW(base.PcheckSheetNew(cell, 0, a), std::logic_error);
    EXPECT_THROW(base.PSetCheckTitle(cell, 1, a, b), std::logic_error);
    T_Check_7 check;
    check.PSetCheckTitle(cell, 7, a, b);
    EXPECT_EQ(a, QStringList{QStringLiteral("0")});
    EXPECT_EQ(b, QStringList{QStringLiteral("主表")});
}

// fillTree groups lines under one top item by their number prefix. The line numbered 15 gets no
// group, so only the groups for 2 and 9 appear. Messages keep their input order inside a group.
TEST(SheetCheckDisplay, TreeGroupsFaultsByTemplateFamily) {
    QTreeWidget tree;
    const QStringList errors = {QStringLiteral("2/汇率不能为空！"), QStringLiteral("2/币种不能为空！"),
                                QStringLiteral("15/不在任何一类"), QStringLiteral("9/开票日期不能为空！")};
    TShowInvError::fillTree(&tree, errors);
    ASSERT_EQ(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *top = tree.topLevelItem(0);
    EXPECT_EQ(top->text(0), QStringLiteral("发票错误信息"));
    ASSERT_EQ(top->childCount(), 2);
    EXPECT_EQ(top->child(0)->text(0), QStringLiteral("结算币种为外币，开票模板为通用模板"));
    ASSERT_EQ(top->child(0)->childCount(), 2);
    EXPECT_EQ(top->child(0)->child(0)->text(0), QStringLiteral("汇率不能为空！"));
    EXPECT_EQ(top->child(0)->child(1)->text(0), QStringLiteral("币种不能为空！"));
    EXPECT_EQ(top->child(1)->text(0), QStringLiteral("结算币种为人民币，开票模板为通用模板"));

    QTreeWidget bad;
    // A prefix that is not a number makes fillTree throw instead of guessing a group.
    EXPECT_THROW(TShowInvError::fillTree(&bad, {QStringLiteral("x/坏行")}), std::exception);
}

TEST(SheetCheckDisplay, ShowCheckErrorShowsTheDialogModally) {
    QStringList errors = {QStringLiteral("18/发票代码不能为空！")};
    TShowInvError shower;
    // withModal runs the first callable and hands the dialog it opens to the second; `seen`
    // reports that a modal dialog appeared. Number 18 is grouped under its own template heading.
    const bool seen = InvoiceTest::withModal([&] { shower.ShowCheckError(errors); }, [](QDialog *dlg) {
        auto *d = static_cast<common::TFrm_CheckData *>(dlg);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("校验结果"));
        EXPECT_EQ(d->lbcaption->text(), QStringLiteral("数据校验有误,错误信息如下:"));
        ASSERT_EQ(d->RzTVCheck->topLevelItemCount(), 1);
        EXPECT_EQ(d->RzTVCheck->topLevelItem(0)->child(0)->text(0), QStringLiteral("开票模板为手工票模板"));
    });
    EXPECT_TRUE(seen);
}
