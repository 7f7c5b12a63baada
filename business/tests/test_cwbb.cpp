// The grid financial statements: the subtotal table and its dispatch, both statements of every
// enterprise type through the form, and the save that refuses a balance sheet out of balance.
#include "GridFixture.h"

#include "qx/business/Cwbb.h"
#include "qx/testing/Faults.h"

#include <QDateEdit>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

using namespace qx;
using namespace qx::business;
using cwbb::Statement;

// After an edit of any row, the chain recomputes every computed row that depends on it, each one
// after the computed rows it reads.
TEST(CwbbTables, EveryChainCoversItsRowsDependenciesInOrder) {
    for (int type = 1; type <= 3; ++type)
        for (Statement s : {Statement::Income, Statement::Balance}) {
            const cwbb::EnterpriseType *t = cwbb::enterpriseType(type);
            const int rows = s == Statement::Income ? t->incomeRows : t->balanceRows;
            std::map<int, std::set<int>> readers;   // row -> computed rows that read it
            std::set<int> computed;
            for (const cwbb::Formula &f : cwbb::formulas())
                if (f.type == type && f.statement == s && !f.wholeNumber) {
                    computed.insert(f.target);
                    EXPECT_LE(f.target, rows);
                    for (int op : f.operands) readers[std::abs(op)].insert(f.target);
                }
            for (int r = 1; r <= rows; ++r) {
                std::set<int> affected, todo{r};
                while (!todo.empty()) {
                    const int x = *todo.begin();
                    todo.erase(todo.begin());
                    for (int y : readers[x])
                        if (affected.insert(y).second) todo.insert(y);
                }
                const std::vector<int> chain = cwbb::chainAfterEdit(type, s, r);
                const std::string where = "type " + std::to_string(type) + (s == Statement::Income ? " income" : " balance") +
                                          " row " + std::to_string(r);
                for (int y : affected) EXPECT_NE(std::find(chain.begin(), chain.end(), y), chain.end()) << where << " misses " << y;
                for (size_t i = 0; i < chain.size(); ++i) {
                    const cwbb::Formula *f = cwbb::formulaOf(type, s, chain[i]);
                    ASSERT_NE(f, nullptr) << where;
                    for (int op : f->operands) {
                        const int o = std::abs(op);
                        if (!affected.count(o) || !computed.count(o)) continue;
                        EXPECT_NE(std::find(chain.begin(), chain.begin() + long(i), o), chain.begin() + long(i))
                            << where << ": " << chain[i] << " before " << o;
                    }
                }
            }
        }
    // Every named routine is in the table once.
    std::set<std::string> names;
    for (const cwbb::Formula &f : cwbb::formulas())
        if (f.routine) {
            EXPECT_TRUE(names.insert(f.routine).second) << f.routine;
        }
    EXPECT_EQ(names.size(), 47u);
}

class Cwbb : public GridFixture {
protected:
    // Types an amount into column 3.
    static void type_(QTableWidget *grid, int row, const QString &text) { type(grid, 3, row, text); }
    TFrm_CWBB *open(const QString &type) {
        trans->SetQYLX(type);
        auto *f = new TFrm_CWBB(nullptr, trans.get());
        forms << f;
        f->resize(1280, 760);
        f->show();   // the first showing activates the form
        return f;
    }
    static void expectConsistent(TFrm_CWBB *f, int type) {
        for (const cwbb::Formula &formula : cwbb::formulas()) {
            if (formula.type != type || formula.wholeNumber) continue;
            QTableWidget *grid = formula.statement == Statement::Income ? f->tgBB : f->tsZCFZB;
            const Decimal v = cwbb::evaluate(formula, [grid](int r) { return gridDecimal(gridCell(grid, 3, r)); });
            EXPECT_EQ(gridCell(grid, 3, formula.target), gridAmountText(v))
                << "type " << type << " target " << formula.target;
        }
    }
};

// A subtotal is the exact sum of the amounts as typed: 8023017454213.56 + 6389702985107.02 +
// 6349177932084.76 make 20761898371405.34, sixteen digits, of which a double keeps about fifteen.
TEST_F(Cwbb, SubtotalsOfLargeAmountsAreExact) {
    auto *f = open(QStringLiteral("1"));
    const std::vector<int> locked = cwbb::computedRows(1, Statement::Balance);
    const auto leaf = [&](int r) { return std::find(locked.begin(), locked.end(), r) == locked.end(); };
    const cwbb::Formula *sum = nullptr;
    for (const cwbb::Formula &formula : cwbb::formulas())
        if (!sum && formula.type == 1 && formula.statement == Statement::Balance && !formula.wholeNumber &&
            formula.operands.size() >= 3 &&
            std::all_of(formula.operands.begin(), formula.operands.end(), [&](int op) { return op > 0 && leaf(op); }))
            sum = &formula;
    ASSERT_NE(sum, nullptr);
    type_(f->tsZCFZB, sum->operands[0], QStringLiteral("8023017454213.56"));
    type_(f->tsZCFZB, sum->operands[1], QStringLiteral("6389702985107.02"));
    type_(f->tsZCFZB, sum->operands[2], QStringLiteral("6349177932084.76"));
    EXPECT_EQ(gridCell(f->tsZCFZB, 3, sum->target), QStringLiteral("20761898371405.34"));
}

TEST_F(Cwbb, EveryLeafEditOfEveryTypeKeepsAllSubtotals) {
    for (int type = 1; type <= 3; ++type) {
        auto *f = open(QString::number(type));
        const cwbb::EnterpriseType *t = cwbb::enterpriseType(type);
        ASSERT_EQ(f->tgBB->rowCount(), t->incomeRows);
        ASSERT_EQ(f->tsZCFZB->rowCount(), t->balanceRows);
        for (auto [grid, s] : {std::pair{f->tgBB, Statement::Income}, std::pair{f->tsZCFZB, Statement::Balance}}) {
            const std::vector<int> locked = cwbb::computedRows(type, s);
            for (int r = 1; r <= grid->rowCount(); ++r) {
                const bool isComputed = std::find(locked.begin(), locked.end(), r) != locked.end();
                QTableWidgetItem *item = grid->item(r - 1, 2);
                // An amount cell without a value gets its item when typed into.
                ASSERT_TRUE(item || !isComputed) << type << " row " << r;
                if (item) {
                    EXPECT_EQ(bool(item->flags() & Qt::ItemIsEditable), !isComputed) << type << " row " << r;
                }
                if (isComputed) {
                    EXPECT_EQ(item->background().color(), QColor(0, 255, 255));
                    continue;
                }
                if (type == 2 && s == Statement::Income && r == 27) continue;
                type_(grid, r, QString::number(r * 10 + 0.25 * (r % 3)));
            }
        }
        expectConsistent(f, type);
        EXPECT_EQ(f->StatusPanels[1]->text(), f->zcfzbCell(3, t->assetsRow));
        EXPECT_EQ(f->StatusPanels[3]->text(), f->zcfzbCell(3, t->liabilitiesRow));
        EXPECT_EQ(f->StatusPanels[0]->text(), QStringLiteral("资产总计"));
        if (type == 2) {
            type_(f->tgBB, 27, QStringLiteral("12.7"));
            EXPECT_EQ(f->cellText(3, 27), QStringLiteral("12"));
        }
        shot(f, QStringLiteral("grid_statements_type%1").arg(type));
    }
}

// Per enterprise type and statement: a few rows typed through the form, and every computed row
// worked out by hand from the statements' formulas (rows that are no operand are filled too, to
// show they stay out of every total).
TEST_F(Cwbb, HandWorkedTotalsOfEveryTypeAndStatement) {
    using Rows = std::vector<std::pair<int, const char *>>;
    struct Case {
        int type;
        Statement statement;
        Rows typed, expected;
    };
    const Case cases[] = {
        // Type 1 income: 5 = 1-4; 9 = 5-6-7-8; 15 = 9+10+11-12-13-14; 22 = 15+16+17+18-19-20+21; 24 = 22-23.
        {1, Statement::Income,
         {{1, "1000"}, {2, "999"}, {3, "888"}, {4, "300"}, {6, "50"}, {7, "20"}, {8, "10"}, {10, "5"}, {12, "40"},
          {16, "7"}, {19, "3"}, {21, "2"}, {23, "25"}},
         {{5, "700.00"}, {9, "620.00"}, {15, "585.00"}, {22, "591.00"}, {24, "566.00"}}},
        // Type 2 income: 4 = 1-2-3; 6 = 1-5; 12 = 6-7-10-11; 16 = 12+13-14-15;
        // 23 = 16+17+18+19-20-21+22; 25 = 23-24.
        {2, Statement::Income,
         {{1, "2000"}, {2, "100"}, {3, "50"}, {5, "200"}, {7, "300"}, {8, "999"}, {9, "888"}, {10, "40"}, {11, "60"},
          {13, "35"}, {14, "20"}, {15, "10"}, {17, "5"}, {20, "8"}, {22, "13"}, {24, "100"}},
         {{4, "1850.00"}, {6, "1800.00"}, {12, "1400.00"}, {16, "1405.00"}, {23, "1415.00"}, {25, "1315.00"}}},
        // Type 3 income: 4 = 1-3; 8 = 4-5-6; 13 = 9-11-12; 19 = 8+13-14-15-16; 21 = 19+20;
        // 27 = 21+22+23-25+26; 29 = 27-28.
        {3, Statement::Income,
         {{1, "5000"}, {2, "999"}, {3, "1000"}, {5, "100"}, {6, "50"}, {7, "888"}, {9, "600"}, {10, "777"}, {11, "70"},
          {12, "30"}, {14, "200"}, {15, "150"}, {16, "100"}, {20, "25"}, {22, "11"}, {23, "9"}, {25, "40"}, {26, "6"},
          {28, "911"}},
         {{4, "4000.00"}, {8, "3850.00"}, {13, "500.00"}, {19, "3900.00"}, {21, "3925.00"}, {27, "3911.00"},
          {29, "3000.00"}}},
        // Type 1 balance: 7 = 5-6; 13 = 1+3+4+7+8+9+10+11+12; 17 = 15-16; 20 = 17+18+19;
        // 23 = 13+14+20+21+22; 35 = 24+..+34; 38 = 35+36+37; 43 = 39+40+41+42; 44 = 38+43.
        {1, Statement::Balance,
         {{1, "100"}, {2, "999"}, {3, "20"}, {4, "30"}, {5, "500"}, {6, "120"}, {8, "10"}, {12, "5"}, {14, "55"},
          {15, "1000"}, {16, "300"}, {18, "40"}, {19, "60"}, {21, "7"}, {22, "3"}, {24, "100"}, {30, "200"},
          {34, "50"}, {36, "60"}, {37, "40"}, {39, "800"}, {40, "100"}, {42, "60"}},
         {{7, "380.00"}, {13, "545.00"}, {17, "700.00"}, {20, "800.00"}, {23, "1410.00"}, {35, "350.00"},
          {38, "450.00"}, {43, "960.00"}, {44, "1410.00"}}},
        // Type 2 balance: 6 = 4-5; 13 = 9-10-11-12; 19 = 1+2+3+6+7+8+9+14+15+16+17+18; 23 = 21-22;
        // 27 = 23+24+25+26; 30 = 28+29; 32 = 19+20+27+30+31; 45 = 33+..+44; 52 = 46+47+48+51;
        // 53 = 45+52; 59 = 54-55-56-57-58; 65 = 54+60+61+64; 66 = 53+65.
        {2, Statement::Balance,
         {{1, "100"}, {2, "200"}, {3, "300"}, {4, "500"}, {5, "50"}, {7, "10"}, {8, "20"}, {9, "400"}, {10, "30"},
          {11, "20"}, {12, "10"}, {14, "1"}, {15, "2"}, {16, "3"}, {17, "4"}, {18, "5"}, {20, "100"}, {21, "900"},
          {22, "300"}, {24, "10"}, {25, "20"}, {26, "30"}, {28, "40"}, {29, "60"}, {31, "5"}, {33, "100"}, {44, "50"},
          {46, "10"}, {47, "20"}, {48, "30"}, {49, "999"}, {50, "888"}, {51, "40"}, {54, "2000"}, {55, "100"},
          {56, "50"}, {57, "30"}, {58, "20"}, {60, "70"}, {61, "30"}, {62, "777"}, {63, "666"}, {64, "10"}},
         {{6, "450.00"}, {13, "340.00"}, {19, "1495.00"}, {23, "600.00"}, {27, "660.00"}, {30, "100.00"},
          {32, "2360.00"}, {45, "150.00"}, {52, "100.00"}, {53, "250.00"}, {59, "1800.00"}, {65, "2110.00"},
          {66, "2360.00"}}},
        // Type 3 balance: 17 = 1+2+3+4+5-6+7+8+9+10+11-14+15+16; 22 = 20-21; 26 = 24-25;
        // 28 = 22+23+26+27; 34 = 31+32+33; 41 = 35+..+40; 42 = 17+18+19+28+29+30+34+41;
        // 55 = 43+..+54; 60 = 56+..+59; 67 = 61+..+66; 68 = 55+60+67; 79 = 69-72+73+..+78; 80 = 68+79.
        {3, Statement::Balance,
         {{1, "1000"}, {2, "10"}, {3, "20"}, {4, "30"}, {5, "40"}, {6, "50"}, {7, "60"}, {8, "70"}, {9, "80"},
          {10, "90"}, {11, "100"}, {12, "999"}, {13, "888"}, {14, "110"}, {15, "120"}, {16, "130"}, {18, "10"},
          {19, "20"}, {20, "500"}, {21, "200"}, {23, "15"}, {24, "400"}, {25, "100"}, {27, "5"}, {29, "30"},
          {30, "40"}, {31, "1"}, {32, "2"}, {33, "3"}, {35, "1"}, {36, "2"}, {37, "3"}, {38, "4"}, {39, "5"},
          {40, "6"}, {43, "100"}, {54, "200"}, {56, "10"}, {59, "20"}, {61, "5"}, {66, "15"}, {69, "2000"},
          {70, "999"}, {71, "888"}, {72, "100"}, {73, "10"}, {78, "77"}},
         {{17, "1590.00"}, {22, "300.00"}, {26, "300.00"}, {28, "620.00"}, {34, "6.00"}, {41, "21.00"},
          {42, "2337.00"}, {55, "300.00"}, {60, "30.00"}, {67, "20.00"}, {68, "350.00"}, {79, "1987.00"},
          {80, "2337.00"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << "type " << c.type << (c.statement == Statement::Income ? " income" : " balance"));
        auto *f = open(QString::number(c.type));
        QTableWidget *grid = c.statement == Statement::Income ? f->tgBB : f->tsZCFZB;
        for (const auto &[row, text] : c.typed) type_(grid, row, QString::fromLatin1(text));
        for (const auto &[row, text] : c.expected) EXPECT_EQ(gridCell(grid, 3, row), QString::fromLatin1(text)) << "row " << row;
    }
}

TEST_F(Cwbb, RoutinesWriteTwoDecimalsAndChainsReadTheWrittenText) {
    auto *f = open(QStringLiteral("1"));
    f->setZcfzbCell(3, 15, QStringLiteral("10.005"));
    f->PNZZCFZBGDZCJZ();
    EXPECT_EQ(f->zcfzbCell(3, 17), QStringLiteral("10.01"));
    f->setZcfzbCell(3, 18, QStringLiteral("."));
    f->PNZZCFZBGDZCZJ();
    EXPECT_EQ(f->zcfzbCell(3, 20), QStringLiteral("10.01"));
    f->setZcfzbCell(3, 16, QStringLiteral("250"));
    f->setZcfzbCell(3, 15, QStringLiteral("100"));
    f->PNZZCFZBGDZCJZ();
    EXPECT_EQ(f->zcfzbCell(3, 17), QStringLiteral("-150.00"));
    // An operand that is no number stops the chain with a message; the target keeps its text.
    f->setZcfzbCell(3, 16, QStringLiteral("abc"));
    dialogs.clear();
    bool cancel = false;
    f->tsZCFZBEndCellEdit(3, 15, cancel);
    EXPECT_EQ(f->zcfzbCell(3, 17), QStringLiteral("-150.00"));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("无效的数字,请重新输入\n原因：“abc”不是有效的数字")});
    // An invalid amount typed into the balance sheet becomes "0.0".
    type_(f->tsZCFZB, 2, QStringLiteral("1-2"));
    EXPECT_EQ(f->zcfzbCell(3, 2), QStringLiteral("0.0"));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("无效的数字,请重新输入"));
}

TEST_F(Cwbb, TheBalanceSheetSavesOnlyWithinOneOfBalance) {
    auto *f = open(QStringLiteral("1"));
    type_(f->tgBB, 1, QStringLiteral("5000"));
    type_(f->tsZCFZB, 1, QStringLiteral("100"));
    type_(f->tsZCFZB, 24, QStringLiteral("99"));
    EXPECT_EQ(f->StatusPanels[1]->text(), QStringLiteral("100.00"));
    EXPECT_EQ(f->StatusPanels[3]->text(), QStringLiteral("99.00"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("请确认您申报的所属期限是否正确?"), QStringLiteral("保存成功")}));
    const QStringList income = lines(out(QStringLiteral("syb20095.dat")));
    ASSERT_EQ(income.size(), 26);
    EXPECT_EQ(income.mid(0, 3), (QStringList{"20090501", "20090531", "5000"}));
    EXPECT_EQ(income[2 + 4], QStringLiteral("5000.00"));   // row 5 = row 1 - row 4
    EXPECT_EQ(lines(out(QStringLiteral("syb.dat"))).mid(0, 3), (QStringList{"200", "201", "202"}));
    const QStringList balance = lines(out(QStringLiteral("zcfzb20095.dat")));
    ASSERT_EQ(balance.size(), 45);
    EXPECT_EQ(balance[0], f->dtsbrq->date().toString(QStringLiteral("yyyyMMdd")));
    EXPECT_EQ(balance[1], QStringLiteral("100"));
    EXPECT_EQ(balance[2], QStringLiteral("0"));
    QStringList codes;
    for (int c = 100; c <= 144; ++c) codes << QString::number(c);
    EXPECT_EQ(lines(out(QStringLiteral("zcfzb.dat"))), codes);

    // 1.01 apart: the income statement is saved again, the balance sheet keeps its files.
    const QByteArray savedBalance = bytesOf(out(QStringLiteral("zcfzb20095.dat")));
    type_(f->tgBB, 1, QStringLiteral("6000"));
    type_(f->tsZCFZB, 24, QStringLiteral("98.99"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("资产不等于负债，请重新核对资产负债表"));
    EXPECT_EQ(lines(out(QStringLiteral("syb20095.dat")))[2], QStringLiteral("6000"));
    EXPECT_EQ(bytesOf(out(QStringLiteral("zcfzb20095.dat"))), savedBalance);
    // A total that is no number: the grid's refusal with the text as its cause; the balance sheet
    // keeps its files as when it is out of balance.
    const QString liabilities = f->zcfzbCell(3, cwbb::enterpriseType(1)->liabilitiesRow);
    f->setZcfzbCell(3, cwbb::enterpriseType(1)->liabilitiesRow, QStringLiteral("9 9"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("无效的数字,请重新输入\n原因：“9 9”不是有效的数字"));
    EXPECT_EQ(bytesOf(out(QStringLiteral("zcfzb20095.dat"))), savedBalance);
    f->setZcfzbCell(3, cwbb::enterpriseType(1)->liabilitiesRow, liabilities);

    // Reloaded on the next activation: the saved values, the declaration-date line skipped.
    f->FormActivate();
    EXPECT_EQ(f->zcfzbCell(3, 1), QStringLiteral("100"));
    EXPECT_EQ(f->zcfzbCell(3, 44), QStringLiteral("99.00"));
    EXPECT_EQ(f->cellText(3, 1), QStringLiteral("6000"));
    EXPECT_EQ(f->dtqr->date(), QDate(2009, 5, 1));
}

TEST_F(Cwbb, TotalsThatAreBothBlankBalanceAndAnUnknownTypeComputesNothing) {
    auto *f = open(QStringLiteral("2"));
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    auto *none = open(QStringLiteral("7"));
    EXPECT_EQ(none->tsZCFZB->rowCount(), 0);
    EXPECT_EQ(none->tgBB->rowCount(), 0);
}

// A pair of line files that cannot be written (a full disk) or cannot take its place after the
// record committed: the save fails with its cause; the operator's next save is the one the next
// opening keeps, not the older staged pair.
TEST_F(Cwbb, APairThatCannotBeWrittenOrPutInPlaceFailsWithItsCauseAndTheNextSaveStands) {
    auto *f = open(QStringLiteral("2"));
    type_(f->tgBB, 1, QStringLiteral("5000"));
    f->btnSaveClick();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    const QString values = out(QStringLiteral("syb20095.dat"));

    type_(f->tgBB, 1, QStringLiteral("6000"));
    dialogs.clear();
    {
        qx::testing::FileFault full(FileStep::Write, ENOSPC, QStringLiteral("syb20095.dat"));
        f->btnSaveClick();
    }
    // Said once, and no success after it.
    EXPECT_EQ(dialogs.messages().filter(QStringLiteral("保存")), QStringList{QStringLiteral("保存失败\n原因：磁盘空间不足")});
    EXPECT_EQ(lines(values)[2], QStringLiteral("5000"));

    {
        qx::testing::FileFault refused(FileStep::Rename, EACCES, QStringLiteral("syb20095.dat"));
        f->btnSaveClick();
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存失败\n原因：没有写入权限"));
    EXPECT_EQ(lines(values)[2], QStringLiteral("5000"));

    type_(f->tgBB, 1, QStringLiteral("7000"));
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    dm->reconnectAC_CON();
    con();
    EXPECT_EQ(lines(values)[2], QStringLiteral("7000"));
}

// A figure refused as the save ends its open edit is the only message: the save waits for the
// correction, in either statement's grid, and writes nothing.
TEST_F(Cwbb, AFigureRefusedAsTheSaveEndsItsEditStopsTheSave) {
    auto *f = open(QStringLiteral("1"));
    for (QTableWidget *grid : {f->tgBB, f->tsZCFZB}) {
        SCOPED_TRACE(grid->objectName().toStdString());
        ASSERT_NE(typeInOpenEditor(grid, 3, 1, QStringLiteral("1-2")), nullptr);
        dialogs.clear();
        f->btnSaveClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("无效的数字,请重新输入")});
        EXPECT_FALSE(QFile::exists(out(QStringLiteral("syb20095.dat"))));
        EXPECT_FALSE(QFile::exists(out(QStringLiteral("zcfzb20095.dat"))));
    }
}

// A figure still in the open editor of the balance sheet when the window's close button is
// pressed is the operator's input too: the close commits it, asks, and 是 saves it.
TEST_F(Cwbb, AFigureInAnOpenEditorIsAskedAboutAndSavedOnClosing) {
    auto *f = open(QStringLiteral("1"));
    type_(f->tsZCFZB, 1, QStringLiteral("100"));
    ASSERT_NE(typeInOpenEditor(f->tsZCFZB, 3, 24, QStringLiteral("100")), nullptr);

    dialogs.clear();
    dialogs.queueButton(ui::Yes);   // save
    dialogs.queueButton(ui::Yes);   // the period is right
    EXPECT_TRUE(f->close());
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("是否保存录入的数据？"),
                                               QStringLiteral("请确认您申报的所属期限是否正确?"), QStringLiteral("保存成功")}));
    const QStringList balance = lines(out(QStringLiteral("zcfzb20095.dat")));
    ASSERT_EQ(balance.size(), 45);
    EXPECT_EQ(balance[1], QStringLiteral("100"));
    EXPECT_EQ(balance[24], QStringLiteral("100"));
}
