// Forms opened by class name through the catalogue, the stand-in of a name nobody registered, and
// the navigation tables' edition column.
#include "test_nav_fixture.h"

#include "qx/common/FormCatalogue.h"
#include "qx/main/DeclNav.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/InvoiceNav.h"
#include "qx/db/Db.h"
#include "qx/testing/Support.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

#include <sqlite3.h>

using namespace qx::main;

namespace {

class FormCatalogueTest : public NavFixture {
protected:
    // A panel of its own in the main window's area.
    TNavPanel *newPanel() {
        auto *panel = new TNavPanel(mainFrm.get());
        panel->showIn(mainFrm->mdiArea);
        return panel;
    }
    // A panel in a window of its own (shown without an area), deleted with the test.
    TNavPanel *lonePanel() {
        lonePanels_.push_back(std::make_unique<TNavPanel>(nullptr));
        lonePanels_.back()->showIn(nullptr);
        return lonePanels_.back().get();
    }
    // A shown item of `panel` named `text`.
    static QPushButton *addItem(TNavPanel *panel, const QString &text) {
        auto *item = new QPushButton(text, panel->content);
        item->show();
        return item;
    }
    // Activates `panel` (a window of its own), gives the keys to `item` and opens from it a form
    // nobody registered, in a window of its own too.
    static void openFromFocusedItem(TNavPanel *panel, QPushButton *item, QPointer<QWidget> &form) {
        panel->activateWindow();
        ASSERT_TRUE(qx::testing::waitUntilActive(panel));
        item->setFocus();
        qx::testing::waitUntil([&] { return QApplication::focusWidget() == item; });
        form = panel->openForm(QStringLiteral("未登记功能"), QStringLiteral("TFrm_NobodyRegisteredThis"), {}, false);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->isWindow());
    }
    // Closes `form`, activates `panel` again and expects the keys on `item`.
    static void closeAndExpectKeysOn(TNavPanel *panel, const QPointer<QWidget> &form, QPushButton *item) {
        form->close();
        qx::testing::waitUntil([&] { return form.isNull(); });
        panel->activateWindow();
        qx::testing::waitUntil([&] { return QApplication::focusWidget() == item; });
    }
    static QStringList captions(const TNavPanel &p, const QString &group) {
        QStringList out;
        for (QPushButton *b : p.groupBar->items(p.groupBar->groupIndex(group))) out << b->text();
        return out;
    }

private:
    std::vector<std::unique_ptr<TNavPanel>> lonePanels_;
};

TEST_F(FormCatalogueTest, ARegisteredNameOpensItsFormWithTheOpeningState) {
    // The catalogue outlives the test: what the opener received is kept where it stays valid.
    static qx::common::OpenState got;
    got = {};
    auto probe = [](const qx::common::OpenState &s) -> QWidget * {
        got = s;
        auto *form = new QWidget;
        form->setObjectName(QStringLiteral("probe"));
        return form;
    };
    qx::common::FormCatalogue &catalogue = formCatalogue();
    // The catalogue is the program's one: the names added here leave it with the test, else every
    // later test that goes through the catalogue (the walks of its windows) would meet them too.
    const QStringList added{QStringLiteral("TFrm_CatalogueProbe"), QStringLiteral("TFrm_CatalogueRefusal"),
                            QStringLiteral("TFrm_CatalogueRaises")};
    const auto takeOut = qScopeGuard([&] {
        for (const QString &name : added) catalogue.remove(name);
    });
    // The libraries' forms are there before anything opens; a taken name stays with its first form.
    for (const char *name : {"Tfm_InvoiceMakeOut", "Tfm_InvoiceChargeOff", "TFrm_Mana", "TFrm_CurrentTransDataExp"})
        EXPECT_NE(catalogue.find(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_FALSE(catalogue.add(QStringLiteral("TFrm_Mana"), probe));
    ASSERT_TRUE(catalogue.add(added[0], probe));
    ASSERT_TRUE(catalogue.add(added[1], [](const qx::common::OpenState &) -> QWidget * { return nullptr; }));

    TNavPanel *panel = newPanel();
    QWidget *form = panel->openForm(QStringLiteral("探针"), QStringLiteral("TFrm_CatalogueProbe"),
                                    {{QStringLiteral("mode"), 2}});
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(lastForm(), form);
    EXPECT_EQ(form->objectName(), QStringLiteral("probe"));
    EXPECT_EQ(got.caption, QStringLiteral("探针"));
    EXPECT_EQ(got.args.value(QStringLiteral("mode")).toInt(), 2);
    EXPECT_EQ(got.owner, panel);
    EXPECT_EQ(got.area, mainFrm->mdiArea);
    EXPECT_TRUE(panel->ownedForms().contains(form));

    // A form that refuses to open leaves no window.
    const int before = windows().size();
    EXPECT_EQ(panel->openForm(QStringLiteral("拒绝"), QStringLiteral("TFrm_CatalogueRefusal")), nullptr);
    EXPECT_EQ(windows().size(), before);

    // One whose opening raises (a list it shows cannot be read) leaves no window either, and the
    // operator reads which function did not open and why.
    ASSERT_TRUE(catalogue.add(added[2], [](const qx::common::OpenState &) -> QWidget * {
        throw qx::db::Error(QStringLiteral("database is locked"), SQLITE_BUSY);
    }));
    dialogs.clear();
    EXPECT_EQ(panel->openForm(QStringLiteral("锁住"), QStringLiteral("TFrm_CatalogueRaises")), nullptr);
    EXPECT_EQ(windows().size(), before);
    ASSERT_EQ(dialogs.messages().size(), 1);
    const QStringList lines = dialogs.lastMessage().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("打开【锁住】失败！"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("原因："))) << lines[1].toStdString();
    EXPECT_FALSE(lines[1].contains(QStringLiteral("locked"))) << lines[1].toStdString();
}

// A form that cannot open from the item holding the keys (its opener refuses, or its opening
// raises) answers no form: the caller is not handed the item as if it were the form, the keys
// stay on the item, and nothing is tied to the form that is not there (Qt says no warning).
TEST_F(FormCatalogueTest, AFormThatCannotOpenFromAFocusedItemAnswersNoForm) {
    qx::common::FormCatalogue &catalogue = formCatalogue();
    const QStringList added{QStringLiteral("TFrm_CatalogueRefusal"), QStringLiteral("TFrm_CatalogueRaises")};
    const auto takeOut = qScopeGuard([&] {
        for (const QString &name : added) catalogue.remove(name);
    });
    ASSERT_TRUE(catalogue.add(added[0], [](const qx::common::OpenState &) -> QWidget * { return nullptr; }));
    ASSERT_TRUE(catalogue.add(added[1], [](const qx::common::OpenState &) -> QWidget * {
        throw qx::db::Error(QStringLiteral("database is locked"), SQLITE_BUSY);
    }));
    TNavPanel *panel = lonePanel();
    auto *item = addItem(panel, QStringLiteral("探针"));
    panel->activateWindow();
    ASSERT_TRUE(qx::testing::waitUntilActive(panel));
    for (const QString &formClass : added) {
        SCOPED_TRACE(formClass.toStdString());
        item->setFocus();
        qx::testing::waitUntil([&] { return QApplication::focusWidget() == item; });
        const int before = windows().size();
        QWidget *opened = nullptr;
        {
            const qx::testing::QtWarnings warnings;
            opened = panel->openForm(QStringLiteral("探针"), formClass);
        }
        EXPECT_EQ(opened, nullptr);
        const QStringList &said = qx::testing::QtWarnings::lines();
        EXPECT_TRUE(said.isEmpty()) << said.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(windows().size(), before);
        EXPECT_EQ(QApplication::focusWidget(), item);
    }
}

// A panel in a window of its own (shown without an area): a form opened from its item while the
// item held the keys closes as one of the area does, and the keys come back to the item.
TEST_F(FormCatalogueTest, APanelWithoutAnAreaTakesTheKeysBackWhenItsFormCloses) {
    TNavPanel *panel = lonePanel();
    auto *item = addItem(panel, QStringLiteral("未登记功能"));
    QPointer<QWidget> form;
    ASSERT_NO_FATAL_FAILURE(openFromFocusedItem(panel, item, form));
    ASSERT_NO_FATAL_FAILURE(closeAndExpectKeysOn(panel, form, item));
}

// The same panel whose keys went to another of its items while the form was open: once the form
// has gone, they are back on the item that opened it, not left where they were.
TEST_F(FormCatalogueTest, APanelWithoutAnAreaGivesTheKeysBackToTheItemThatOpenedTheForm) {
    TNavPanel *panel = lonePanel();
    auto *item = addItem(panel, QStringLiteral("未登记功能"));
    auto *other = addItem(panel, QStringLiteral("另一功能"));
    QPointer<QWidget> form;
    ASSERT_NO_FATAL_FAILURE(openFromFocusedItem(panel, item, form));
    other->setFocus();
    ASSERT_EQ(panel->focusWidget(), other);
    ASSERT_NO_FATAL_FAILURE(closeAndExpectKeysOn(panel, form, item));
    EXPECT_EQ(panel->focusWidget(), item);
}

// A form opened while the keys were in another window, not on an item of the panel: once it has
// gone, the keys stay where the panel's own use put them meanwhile, on its item, and the panel
// itself never takes them.
TEST_F(FormCatalogueTest, AFormOpenedWhileTheKeysWereElsewhereLeavesThePanelsKeysWhereTheyAre) {
    TNavPanel *panel = lonePanel();
    auto *item = addItem(panel, QStringLiteral("未登记功能"));
    QWidget elsewhere;
    auto *field = new QLineEdit(&elsewhere);
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(qx::testing::waitUntilActive(&elsewhere));
    field->setFocus();
    qx::testing::waitUntil([&] { return QApplication::focusWidget() == field; });
    const QPointer<QWidget> form =
        panel->openForm(QStringLiteral("未登记功能"), QStringLiteral("TFrm_NobodyRegisteredThis"), {}, false);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(form->isWindow());
    // The operator goes back to the panel and to its item while the form stays open.
    panel->activateWindow();
    ASSERT_TRUE(qx::testing::waitUntilActive(panel));
    item->setFocus();
    qx::testing::waitUntil([&] { return QApplication::focusWidget() == item; });
    form->close();
    qx::testing::waitUntil([&] { return form.isNull(); });
    // What the form's going set in motion has run once a call posted after it has.
    bool settled = false;
    QTimer::singleShot(0, panel, [&] { settled = true; });
    qx::testing::waitUntil([&] { return settled; });
    EXPECT_EQ(QApplication::focusWidget(), item)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
    EXPECT_EQ(panel->focusWidget(), item);
}

TEST_F(FormCatalogueTest, ANameNobodyRegisteredOpensTheStandIn) {
    TNavPanel *panel = newPanel();
    QWidget *form = panel->openForm(QStringLiteral("未登记功能"), QStringLiteral("TFrm_NobodyRegisteredThis"),
                                    {{QStringLiteral("levyType"), QStringLiteral("8")}}, false);
    auto *standIn = qobject_cast<TFrm_StandIn *>(form);
    ASSERT_NE(standIn, nullptr);
    EXPECT_EQ(lastForm(), form);
    EXPECT_EQ(standIn->function(), QStringLiteral("未登记功能"));
    EXPECT_EQ(TFrm_StandIn::notAvailableText(standIn->function()), QStringLiteral("“未登记功能”功能尚未提供。"));
    EXPECT_EQ(lastTarget(), QStringLiteral("TFrm_NobodyRegisteredThis"));
    EXPECT_EQ(lastState("levyType").toString(), QStringLiteral("8"));
    EXPECT_FALSE(panel->ownedForms().contains(form));
}

TEST_F(FormCatalogueTest, TheEditionColumnDecidesWhichEntriesAPanelShows) {
    EXPECT_EQ(currentEdition(), Edition::Full);
    QStringList rights;
    for (int r = 1; r <= 24; ++r) rights << QStringLiteral("%1").arg(r, 3, 10, QLatin1Char('0'));
    for (int r = 501; r <= 510; ++r) rights << QString::number(r);
    operatorWith(QStringLiteral("0"), rights);

    // The second build has no network invoicing, real estate or hand-written invoices, whatever
    // rights the operator holds.
    TFrm_InvoiceNav second(nullptr, nullptr, GUserRight, GTrans, Edition::Second);
    second.SetUserRight();
    EXPECT_EQ(visibleGroups(second), (QStringList{QStringLiteral("发票基础信息维护"), QStringLiteral("发票开具"),
                                                  QStringLiteral("发票信息配置"), QStringLiteral("查询")}));
    EXPECT_EQ(second.groupBar->groupCount(), 4);
    EXPECT_FALSE(captions(second, QStringLiteral("发票开具")).contains(QStringLiteral("手工发票录入")));
    EXPECT_EQ(captions(second, QStringLiteral("发票基础信息维护")).last(), QStringLiteral("外部资料开具默认行业分类-品目设定"));
    EXPECT_EQ(second.itemOfRight(QStringLiteral("023"))->text(), QStringLiteral("外部资料开具默认行业分类-品目设定"));
    EXPECT_EQ(second.itemOfRight(QStringLiteral("501")), nullptr);

    TFrm_InvoiceNav full(nullptr, nullptr, GUserRight, GTrans);
    full.SetUserRight();
    EXPECT_EQ(full.groupBar->groupCount(), 8);
    EXPECT_TRUE(captions(full, QStringLiteral("发票开具")).contains(QStringLiteral("手工发票录入")));
    EXPECT_EQ(full.itemOfRight(QStringLiteral("023"))->text(), QStringLiteral("发票开具默认行业分类-品目设定"));

    const QString levy = QStringLiteral("营业税差额征税扣除项目明细申报");
    {
        TFrm_Nav decl(nullptr, GTrans, Edition::Second);
        EXPECT_FALSE(captions(decl, QStringLiteral(" 申 报 表")).contains(levy));
    }
    TFrm_Nav decl(nullptr, GTrans);
    EXPECT_TRUE(captions(decl, QStringLiteral(" 申 报 表")).contains(levy));
}

}  // namespace
