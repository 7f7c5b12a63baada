// The grid financial statements: the subtotal table and its dispatch, both statements of every
// enterprise type through the form, and the save that refuses a balance sheet out of balance.
#include "GridFixture.h"

#include "qx/business/Cwbb.h"

#include <QDateEdit>
#include <QLabel>
#include <algorithm>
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
        if (f.routine) EXPECT_TRUE(names.insert(f.routine).second) << f.routine;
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
            const double v = cwbb::evaluate(formula, [grid](int r) { return gridAmount(gridCell(grid, 3, r)); });
            EXPECT_EQ(gridCell(grid, 3, formula.target), gridAmountText(v))
                << "type " << type << " target " << formula.target;
        }
    }
};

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
                if (item) EXPECT_EQ(bool(item->flags() & Qt::ItemIsEditable), !isComputed) << type << " row " << r;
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
    EXPECT_EQ(dialogs.messages().size(), 1);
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
