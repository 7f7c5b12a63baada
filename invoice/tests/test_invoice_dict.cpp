// Drop lists and default values of the business dictionary on an invoice sheet: the lists and
// defaults a new invoice gets, and the child list a choice in a parent cell refreshes.
#include "IssueFormSupport.h"

#include "qx/cell/Workbook.h"
#include "qx/invoice/CellDict.h"
#include "qx/testing/Faults.h"

using namespace qx;
using namespace qx::invoice;

namespace {

class DictTest : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        // Payers (no default) with their identification numbers, and settlement items offered in
        // (4,11) only from the list, with a default.
        exec(QStringLiteral("insert into ZN_DICT_ENTITY values ('002', '甲公司', 1, '0'), ('002', '乙公司', 2, '0'), "
                            "('001', '咨询费', 1, '1'), ('001', '代理费', 2, '0')"));
        exec(QStringLiteral("insert into ZN_DICT_DETIAL values ('002', '甲公司', '370200100000112', '003', 2, '0'), "
                            "('002', '甲公司', '370200100000111', '003', 1, '1')"));
        exec(QStringLiteral("insert into ZN_DICT_CELL values ('001', 'fp001.cll', 0, 11, 4, 11, 4, '0', '')"));
    }
    cell::InputRule rule(int col, int row) { return sheet().workbook().inputRule(col, row, 0); }
};

}  // namespace

TEST_F(DictTest, ANewInvoiceGetsTheDictionaryListsAndDefaults) {
    openForm(QStringLiteral("001"));
    struct Case {
        const char *what;
        int col, row;
        QStringList items;
        int style;
        QString value;
    };
    const Case cases[] = {
        {"payer names, choose or type, no default", 4, 9, {QStringLiteral("乙公司"), QStringLiteral("甲公司")}, 6, {}},
        {"settlement items, from the list, default written", 4, 11,
         {QStringLiteral("代理费"), QStringLiteral("咨询费")}, 4, QStringLiteral("咨询费")},
        {"payer number: a child list waits for a payer", 11, 9, {}, 0, {}},
        {"a cell without a dictionary range", 5, 11, {}, 0, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(rule(c.col, c.row).dropItems, c.items) << c.what;
        if (!c.items.isEmpty()) {
            EXPECT_EQ(rule(c.col, c.row).dropStyle, c.style) << c.what;
        }
        EXPECT_EQ(text(c.col, c.row), c.value) << c.what;
    }
}

TEST_F(DictTest, ChoosingAParentRefreshesItsChildListAndDefault) {
    openForm(QStringLiteral("001"));
    choose(4, 9, QStringLiteral("甲公司"));
    EXPECT_EQ(rule(11, 9).dropItems, (QStringList{QStringLiteral("370200100000111"), QStringLiteral("370200100000112")}));
    EXPECT_EQ(rule(11, 9).dropStyle, 6);
    EXPECT_EQ(text(11, 9), QStringLiteral("370200100000111"));

    // A payer without numbers empties the child cell and leaves its previous list.
    choose(4, 9, QStringLiteral("乙公司"));
    EXPECT_TRUE(text(11, 9).isEmpty());
    EXPECT_EQ(rule(11, 9).dropItems.size(), 2);

    // The trade class choice still does its own work besides the dictionary refresh.
    choose(7, 6, QStringLiteral("服务业"));
    EXPECT_EQ(text(14, 6), QStringLiteral("10"));
}

TEST_F(DictTest, RangesBoundOtherwiseOrMissingGiveNothing) {
    openForm(QStringLiteral("001"));
    db::Connection &conn = inv();
    // A template without dictionary ranges: nothing happens to the sheet.
    put(4, 9, QStringLiteral("手写的付款方"));
    InitCellDorplist(sheet(), QStringLiteral("other.cll"), conn);
    initCellDefaultValue(sheet(), QStringLiteral("other.cll"), conn);
    EXPECT_EQ(text(4, 9), QStringLiteral("手写的付款方"));

    // A range not bound exactly is emptied but gets no list.
    TZN_DICT_CELL wider{QStringLiteral("002"), QStringLiteral("fp001.cll"), 0, 9, 4, 9, 5, QStringLiteral("1")};
    put(5, 9, QStringLiteral("x"));
    InitCellDorplistByPos(sheet(), wider, QString(), DictList, conn);
    EXPECT_TRUE(text(4, 9).isEmpty());
    EXPECT_TRUE(text(5, 9).isEmpty());
    EXPECT_TRUE(rule(5, 9).dropItems.isEmpty());

    // A type without a default writes nothing; the default of a child follows its parent value.
    TZN_DICT_CELL payerId{QString(), QStringLiteral("fp001.cll"), 0, 9, 11, 9, 11, QString()};
    initCellDefaultValueByPos(sheet(), payerId, QStringLiteral("乙公司"), DictChildList, conn);
    EXPECT_TRUE(text(11, 9).isEmpty());
    initCellDefaultValueByPos(sheet(), payerId, QStringLiteral("甲公司"), DictChildList, conn);
    EXPECT_EQ(text(11, 9), QStringLiteral("370200100000111"));
}

// A dictionary that cannot be read when a parent is chosen is said with its cause, and the child
// cell keeps the value it held: nothing is cleared on a list that was not read.
TEST_F(DictTest, AChildListThatCannotBeReadIsSaidAndTheCellKeepsItsValue) {
    openForm(QStringLiteral("001"));
    choose(4, 9, QStringLiteral("甲公司"));
    ASSERT_EQ(text(11, 9), QStringLiteral("370200100000111"));
    const char *statements[] = {"from ZN_DICT_DETIAL t where t.DICTDETAILTYPEID", "from ZN_DICT_TYPE t where"};
    for (const char *statement : statements) {
        SCOPED_TRACE(statement);
        dialogs.clear();
        {
            const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QString::fromLatin1(statement));
            // The choice as the sheet reports it, through the form's own handling of its events.
            put(4, 9, QStringLiteral("乙公司"));
            emit sheet().OnDropCellSelected(4, 9);
            EXPECT_GT(locked.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据库异常错误！\n原因：文件被其他程序占用")});
        EXPECT_EQ(text(11, 9), QStringLiteral("370200100000111"));
    }
}
