// The business dictionary form: the tree of types, flat values, child values per parent value,
// the checks of a save and the deletion of a value with its child values.
#include "qx/testing/Support.h"
#include "InvoiceTestFixture.h"
#include "qx/invoice/Dictionary.h"
#include "qx/testing/Picks.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <tuple>

using namespace qx::invoice;

namespace {

class DictionaryTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        form = std::make_unique<Tfm_DICTIONARY>(nullptr, nullptr, &user);
        form->SetFormInit();
    }
    void TearDown() override {
        form.reset();
        InvoiceTest::TearDown();
    }
    void choose(const char *node) { ASSERT_TRUE(form->chooseNode(QString::fromUtf8(node))) << node; }
    // A value added with "新增字典明细" and `text` typed into its cell, the edit left open or ended
    // with Return; answers its row (-1 when no editor opened).
    int typeNewValue(const QString &text, bool endEdit) {
        QTest::mouseClick(form->btn_Add, Qt::LeftButton);
        const int row = form->tgBB->rowCount() - 1;
        const QModelIndex cell = form->tgBB->model()->index(row, 1);
        form->tgBB->setFocus();
        form->tgBB->setCurrentIndex(cell);
        form->tgBB->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(form->tgBB->indexWidget(cell));
        if (!editor) return -1;
        QTest::keyClicks(editor, text);
        if (endEdit) QTest::keyClick(editor, Qt::Key_Return);
        return row;
    }
    // Replaces the grid by rows of (value, sort number, default).
    void typeRows(const std::vector<std::tuple<QString, QString, bool>> &rows) {
        form->tgBB->setRowCount(0);
        for (const auto &[value, sort, def] : rows) {
            form->btn_AddClick();
            const int r = form->tgBB->rowCount() - 1;
            form->setCellText(r, 2, value);
            if (!sort.isEmpty()) form->setCellText(r, 3, sort);
            form->setTicked(r, 4, def);
        }
    }
    int rowOf(const QString &value) {
        for (int r = 0; r < form->tgBB->rowCount(); ++r)
            if (form->cellText(r, 2) == value) return r;
        return -1;
    }
    QStringList stored(const char *typeId) {
        QStringList out;
        qx::db::Query q(inv(), QStringLiteral("select DICTNAME||'/'||SORTNO||'/'||IFdefault from ZN_DICT_ENTITY where DICTTYPEID=:T "
                                              "order by SORTNO"));
        q.bind(QStringLiteral("T"), QString::fromUtf8(typeId));
        for (q.open(); !q.eof(); q.next()) out << q.text(0);
        return out;
    }
    QStringList children(const char *parentType, const QString &parentValue) {
        QStringList out;
        qx::db::Query q(inv(), QStringLiteral("select DICTDTTAILNAME from ZN_DICT_DETIAL where DICTTYPEID=:T and DICTTYPENAME=:V "
                                              "order by SORTNO"));
        q.bind(QStringLiteral("T"), QString::fromUtf8(parentType)).bind(QStringLiteral("V"), parentValue);
        for (q.open(); !q.eof(); q.next()) out << q.text(0);
        return out;
    }
    void addChild(const char *parentType, const QString &parentValue, const char *childType, const QString &value) {
        insert(QStringLiteral("ZN_DICT_DETIAL"),
               {QStringLiteral("DICTTYPEID"), QStringLiteral("DICTTYPENAME"), QStringLiteral("DICTDTTAILNAME"),
                QStringLiteral("DICTDETAILTYPEID"), QStringLiteral("SORTNO"), QStringLiteral("IFdefault")},
               {{QString::fromUtf8(parentType), parentValue, value, QString::fromUtf8(childType), 1, QStringLiteral("0")}});
    }
    // Saves, answering every question with Yes; the last message.
    QString save() {
        dialogs.clear();
        dialogs.queueButton(qx::ui::Yes);
        form->btn_SaveClick();
        return dialogs.lastMessage();
    }

    std::unique_ptr<Tfm_DICTIONARY> form;
};

TEST_F(DictionaryTest, TreeFilesChildTypesUnderTheirParents) {
    ASSERT_EQ(form->tv_DICNAME->topLevelItemCount(), 1);
    QTreeWidgetItem *root = form->tv_DICNAME->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("字典类型"));
    QStringList flat;
    for (int i = 0; i < root->childCount(); ++i) flat << root->child(i)->text(0);
    EXPECT_EQ(flat, (QStringList{QStringLiteral("结算项目"), QStringLiteral("付款方名称"), QStringLiteral("收款方名称"),
                                 QStringLiteral("单位")}));
    ASSERT_EQ(root->child(1)->childCount(), 1);
    EXPECT_EQ(root->child(1)->child(0)->text(0), QStringLiteral("付款方纳税人识别号"));
    EXPECT_EQ(root->child(2)->child(0)->text(0), QStringLiteral("收款方纳税人识别号"));
    // Nothing chosen: only "退出".
    EXPECT_TRUE(form->grp_BB->isHidden());
    EXPECT_TRUE(form->btn_Save->isHidden());
}

TEST_F(DictionaryTest, FlatValuesAreCheckedAndReplacedTogether) {
    choose("结算项目");
    EXPECT_EQ(form->lbl_DICTTYPENAME->text(), QStringLiteral("结算项目"));
    EXPECT_FALSE(form->btn_Ret->isEnabled());
    typeRows({{QStringLiteral("运费 "), QString(), true}, {QStringLiteral("杂费"), QString(), false}});
    EXPECT_EQ(save(), QStringLiteral("保存成功!"));
    // Written as typed (the trailing blank stays); the sort numbers are the row numbers.
    EXPECT_EQ(stored("001"), (QStringList{QStringLiteral("运费 /1/1"), QStringLiteral("杂费/2/0")}));

    struct Case {
        std::vector<std::tuple<QString, QString, bool>> rows;
        const char *message;
    };
    const Case refusals[] = {
        {{{QStringLiteral("运费"), QString(), false}, {QStringLiteral("运费 "), QString(), false}}, "字典项名称【运费】重复,无法保存!"},
        {{{QStringLiteral("甲"), QString(), true}, {QStringLiteral("乙"), QString(), true}}, "默认值个数大于1,无法保存!"},
        {{{QStringLiteral("a,b"), QString(), false}}, "＂,＂在本系统为非法字符!"},
        // The failing sort number of the second row leaves the stored values as they were.
        {{{QStringLiteral("甲"), QString(), false}, {QStringLiteral("乙"), QStringLiteral("x"), false}},
         "字典项【乙】的界面排序【x】不是整数,无法保存!"},
    };
    for (const Case &c : refusals) {
        typeRows(c.rows);
        EXPECT_EQ(save(), QString::fromUtf8(c.message));
        EXPECT_EQ(stored("001").size(), 2) << c.message;
    }
    // An emptied grid deletes every value of the type.
    typeRows({});
    EXPECT_EQ(save(), QStringLiteral("保存成功!"));
    EXPECT_TRUE(stored("001").isEmpty());
}

TEST_F(DictionaryTest, LengthsCountGbkBytes) {
    exec(QStringLiteral("update ZN_DICT_TYPE set DICTNAMELENGTH=19 where DICTTYPEID='006'"));
    const QString tenChinese = QStringLiteral("一二三四五六七八九十");
    form->SetFormInit();
    choose("单位");
    typeRows({{tenChinese, QString(), false}});
    EXPECT_EQ(save(), QStringLiteral("字典项名称【一二三四五六七八九十】超过了字典项名称最大长度【19】!"));
    exec(QStringLiteral("update ZN_DICT_TYPE set DICTNAMELENGTH=20 where DICTTYPEID='006'"));
    // The types shown afresh replace the refused value: dropped.
    dialogs.queueButton(qx::ui::No);
    form->SetFormInit();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("是否保存录入的数据？"));
    choose("单位");
    typeRows({{tenChinese, QString(), false}});
    EXPECT_EQ(save(), QStringLiteral("保存成功!"));
}

TEST_F(DictionaryTest, ChildValuesOfOnePayer) {
    insert(QStringLiteral("ZN_DICT_ENTITY"), {QStringLiteral("DICTTYPEID"), QStringLiteral("DICTNAME"), QStringLiteral("SORTNO")},
           {{QStringLiteral("002"), QStringLiteral("甲公司"), 1}, {QStringLiteral("002"), QStringLiteral("乙公司"), 2}});
    choose("付款方纳税人识别号");
    EXPECT_EQ(form->lbl_Cap->text(), QStringLiteral("付款方名称-付款方纳税人识别号"));
    EXPECT_FALSE(form->btn_Modify->isHidden());
    ASSERT_EQ(form->tgBB->rowCount(), 2);
    dialogs.clear();
    form->btn_ModifyClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择您要修改的字典项！"));
    form->setTicked(0, 1, true);
    form->setTicked(1, 1, true);
    form->btn_ModifyClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("只能选择一条字典项进行修改！"));
    form->setTicked(1, 1, false);
    form->btn_ModifyClick();
    EXPECT_EQ(form->lbl_DICTTYPENAME->text(), QStringLiteral("甲公司"));
    EXPECT_EQ(form->tgBB->rowCount(), 0);

    typeRows({{QStringLiteral("37020010000000"), QString(), false}});  // 14 digits
    EXPECT_EQ(save(), QStringLiteral("付款方纳税人识别号不能小于15位!"));
    typeRows({{QStringLiteral("370200100000001"), QString(), false}, {QStringLiteral("370200100000002"), QString(), false}});
    EXPECT_EQ(save(), QStringLiteral("付款方纳税人名称只能有一个纳税人识别号!"));
    typeRows({{QString(), QString(), false}});  // an empty one is accepted
    EXPECT_EQ(save(), QStringLiteral("保存成功!"));
    typeRows({{QStringLiteral("370200100000001"), QString(), false}});
    EXPECT_EQ(save(), QStringLiteral("保存成功!"));
    EXPECT_EQ(children("002", QStringLiteral("甲公司")), QStringList{QStringLiteral("370200100000001")});
    EXPECT_TRUE(children("002", QStringLiteral("乙公司")).isEmpty());

    // "返回" goes back to the payers.
    form->btn_RetClick();
    EXPECT_EQ(form->tgBB->rowCount(), 2);
    EXPECT_FALSE(form->btn_Modify->isHidden());
}

TEST_F(DictionaryTest, DeletingAPayerKeepsThePayeeOfTheSameName) {
    insert(QStringLiteral("ZN_DICT_ENTITY"), {QStringLiteral("DICTTYPEID"), QStringLiteral("DICTNAME"), QStringLiteral("SORTNO")},
           {{QStringLiteral("002"), QStringLiteral("X"), 1}, {QStringLiteral("002"), QStringLiteral("Y"), 2},
            {QStringLiteral("004"), QStringLiteral("X"), 1}});
    addChild("002", QStringLiteral("X"), "003", QStringLiteral("370200100000001"));
    addChild("002", QStringLiteral("X"), "003", QStringLiteral("370200100000002"));
    addChild("004", QStringLiteral("X"), "005", QStringLiteral("370200100000009"));

    choose("付款方名称");
    form->setTicked(rowOf(QStringLiteral("X")), 1, true);
    // "No" to the question about the child values ends the deletion with nothing gone.
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueButton(qx::ui::No);
    form->btn_DelClick();
    EXPECT_EQ(form->tgBB->rowCount(), 2);
    EXPECT_EQ(children("002", QStringLiteral("X")).size(), 2);

    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueButton(qx::ui::Yes);
    form->btn_DelClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("确定删除吗？"),
                                               QStringLiteral("字典项【X】包含子字典项数据,这些数据将会丢失,确定删除吗？"),
                                               QStringLiteral("删除成功！")}));
    EXPECT_EQ(form->tgBB->rowCount(), 1);
    EXPECT_TRUE(children("002", QStringLiteral("X")).isEmpty());
    EXPECT_EQ(children("004", QStringLiteral("X")), QStringList{QStringLiteral("370200100000009")});
    EXPECT_EQ(save(), QStringLiteral("保存成功!"));
    EXPECT_EQ(stored("002"), QStringList{QStringLiteral("Y/2/0")});
    EXPECT_EQ(stored("004"), QStringList{QStringLiteral("X/1/0")});
}

}  // namespace

namespace {

// A value added with "新增字典明细" and typed into its cell: "退出", Esc and the window's close
// button each ask first (取消 keeps the row); 是 saves it and the window goes.
TEST_F(DictionaryTest, ANewValueIsAskedAboutOnEveryClosePath) {
    choose("结算项目");
    form->show();
    const int row = typeNewValue(QStringLiteral("TestItem"), false);
    ASSERT_GE(row, 0);
    // The edit stays open: the close ends it first.
    const QString ask = QStringLiteral("是否保存录入的数据？");
    Tfm_DICTIONARY *f = form.get();
    const qx::testing::ClosePaths paths{
        {"退出", [f] { QTest::mouseClick(f->btn_close, Qt::LeftButton); }},
        {"Esc", [f] { QTest::keyClick(f->tgBB, Qt::Key_Escape); }},
        {"the window's close button", [f] { f->close(); }},
    };
    qx::testing::expectEveryCloseAsks(dialogs, paths, [&] {
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(form->cellText(row, 2), QStringLiteral("TestItem"));
    });
    dialogs.clear();
    // 是 to the closing question saves: it is not asked again ("确定保存吗？").
    dialogs.queueButton(qx::ui::Yes);
    form->close();
    EXPECT_EQ(dialogs.messages(), (QStringList{ask, QStringLiteral("保存成功!")}));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(stored("001").contains(QStringLiteral("TestItem/%1/0").arg(row + 1)));
}

// By keys alone: "新增字典明细" pressed with Space leaves the keys on the new row's value cell, so
// that the value is typed at once and Return ends its edit; a second Space types, it adds no row.
TEST_F(DictionaryTest, ANewValueIsTypedByKeysRightAfterItsButton) {
    choose("结算项目");
    form->show();
    form->activateWindow();
    ASSERT_TRUE(qx::testing::waitUntilActive(form.get()));
    form->btn_Add->setFocus();
    const int rows = form->tgBB->rowCount();
    QTest::keyClick(form->btn_Add, Qt::Key_Space);
    ASSERT_EQ(form->tgBB->rowCount(), rows + 1);
    for (const QChar c : QStringLiteral("Key Item")) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The view ends the edit once the key is handled.
    qx::testing::waitUntil([&] { return form->cellText(rows, 2) == QLatin1String("Key Item"); });
    EXPECT_EQ(form->tgBB->rowCount(), rows + 1);
}

// A value typed for one payer, then "返回": the question comes first; 取消 keeps the payer and the
// typed value, 否 shows the payers again without it.
TEST_F(DictionaryTest, ReturningFromAPayersValuesAsksBeforeTheTypedValueGoes) {
    insert(QStringLiteral("ZN_DICT_ENTITY"), {QStringLiteral("DICTTYPEID"), QStringLiteral("DICTNAME"), QStringLiteral("SORTNO")},
           {{QStringLiteral("002"), QStringLiteral("甲公司"), 1}, {QStringLiteral("002"), QStringLiteral("乙公司"), 2}});
    choose("付款方纳税人识别号");
    form->show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(form.get()));
    form->setTicked(0, 1, true);
    form->btn_ModifyClick();
    ASSERT_EQ(form->lbl_DICTTYPENAME->text(), QStringLiteral("甲公司"));
    const int row = typeNewValue(QStringLiteral("370200100000001"), true);
    ASSERT_GE(row, 0);

    dialogs.clear();
    dialogs.queueButton(qx::ui::Cancel);
    QTest::mouseClick(form->btn_Ret, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    EXPECT_EQ(form->lbl_DICTTYPENAME->text(), QStringLiteral("甲公司"));
    EXPECT_EQ(form->cellText(row, 2), QStringLiteral("370200100000001"));

    dialogs.clear();
    dialogs.queueButton(qx::ui::No);
    QTest::mouseClick(form->btn_Ret, Qt::LeftButton);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    EXPECT_EQ(form->tgBB->rowCount(), 2);
    EXPECT_EQ(rowOf(QStringLiteral("370200100000001")), -1);
    EXPECT_TRUE(children("002", QStringLiteral("甲公司")).isEmpty());
}

// A value typed for one type, then the button pressed on the type and held down to the next one:
// the question comes first; 取消 keeps the type and the typed row, 否 shows the other type's own
// values.
TEST_F(DictionaryTest, ADragToAnotherTypeAsksBeforeTheTypedValueGoes) {
    choose("结算项目");
    form->show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(form.get()));
    const int row = typeNewValue(QStringLiteral("TestItem"), true);
    ASSERT_GE(row, 0);
    QTreeWidget *tree = form->tv_DICNAME;
    QTreeWidgetItem *shown = tree->currentItem();
    ASSERT_NE(shown, nullptr);
    QTreeWidgetItem *next = tree->itemBelow(shown);
    ASSERT_NE(next, nullptr);
    const auto dragAnswering = [&](qx::ui::Button answer) {
        dialogs.clear();
        dialogs.queueButton(answer);
        qx::testing::dragInView(tree, tree->visualItemRect(shown).center(), tree->visualItemRect(next).center());
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    };
    dragAnswering(qx::ui::Cancel);
    EXPECT_EQ(tree->currentItem(), shown);
    EXPECT_EQ(form->cellText(row, 2), QStringLiteral("TestItem"));

    dragAnswering(qx::ui::No);
    EXPECT_EQ(tree->currentItem(), next);
    EXPECT_EQ(rowOf(QStringLiteral("TestItem")), -1);
    EXPECT_FALSE(stored("001").join(QLatin1Char(',')).contains(QStringLiteral("TestItem")));
}

}  // namespace
