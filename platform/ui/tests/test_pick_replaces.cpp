// A tree whose pick decides what its form shows (picksWhatShows): the operator's click or key
// that moves it to another row asks about typed input first; what only opens or closes a node, or
// stays on the row, asks nothing.
#include "qx/testing/Support.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace qx::ui;

namespace {

// Types with their value: the tree picks the type, the box shows and edits its value.
class TypesForm : public QWidget {
public:
    // `beforeGuard` runs on the tree before the pick guard takes it (an event filter installed
    // then sees what the guard lets through).
    explicit TypesForm(const std::function<void(QTreeWidget *)> &beforeGuard = {}) {
        tree = new QTreeWidget(this);
        if (beforeGuard) beforeGuard(tree);
        tree->setHeaderHidden(true);
        auto *settlement = new QTreeWidgetItem(tree, {QStringLiteral("结算项目")});
        for (const char *name : {"房租", "物业费", "停车费"}) new QTreeWidgetItem(settlement, {QString::fromUtf8(name)});
        auto *payer = new QTreeWidgetItem(tree, {QStringLiteral("付款方名称")});
        new QTreeWidgetItem(payer, {QStringLiteral("付款方纳税人识别号")});
        tree->expandItem(settlement);
        value = new QLineEdit(this);
        auto *layout = new QHBoxLayout(this);
        layout->addWidget(tree);
        layout->addWidget(value);
        connect(tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            value->setText(item ? item->text(0) + QStringLiteral("的值") : QString());
            unsavedInputOf(this).saved();
        });
        offerSave(this, nullptr, std::function<bool()>([this] {
                      ++saves;
                      if (onSave) onSave();
                      if (saveWorks) unsavedInputOf(this).saved();
                      return saveWorks;
                  }));
        picksWhatShows(tree);
        tree->setCurrentItem(settlement->child(0));
        resize(500, 300);
    }
    QTreeWidgetItem *node(const QString &text) const {
        return tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    }
    QPoint centreOf(const QString &text) const { return tree->visualItemRect(node(text)).center(); }
    // The expand mark of a node, left of its text.
    QPoint markOf(const QString &text) const {
        const QRect r = tree->visualItemRect(node(text));
        return QPoint(r.left() - tree->indentation() / 2, r.center().y());
    }
    QTreeWidget *tree;
    QLineEdit *value;
    int saves = 0;
    bool saveWorks = true;
    std::function<void()> onSave;  // what the save does before it tells its input saved
};

}  // namespace

TEST(PickReplaces, AnotherRowPickedAsksAboutTypedInputAndKeepsItOnCancel) {
    const QString typed = QStringLiteral("房租的值x");
    struct Case {
        const char *name;
        bool type;                                 // the operator typed into the value first
        std::function<void(TypesForm &)> act;      // his click or key on the tree
        int answer;                                // the answer to the question; NoButton: none asked
        QString row;                               // the row current afterwards
        QString value;                             // what the box shows afterwards
        bool saveWorks = true;
        QString start = QStringLiteral("房租");     // the row shown when the operator types
    };
    const auto click = [](const QString &text) {
        return [text](TypesForm &f) { QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.centreOf(text)); };
    };
    const auto key = [](Qt::Key k) { return [k](TypesForm &f) { QTest::keyClick(f.tree, k); }; };
    // The button pressed on the row shown, held down to `text`, let go there.
    const auto drag = [](const QString &text) {
        return [text](TypesForm &f) {
            const QPoint from = f.tree->visualItemRect(f.tree->currentItem()).center();
            QTest::mousePress(f.tree->viewport(), Qt::LeftButton, {}, from);
            QTest::mouseMove(f.tree->viewport(), from + QPoint(0, 2));
            QTest::mouseMove(f.tree->viewport(), f.centreOf(text));
            QTest::mouseRelease(f.tree->viewport(), Qt::LeftButton, {}, f.centreOf(text));
        };
    };
    const auto tabbing = [](TypesForm &f) {
        f.tree->setTabKeyNavigation(true);
        QTest::keyClick(f.tree, Qt::Key_Tab);
    };
    const QString typedAtTop = QStringLiteral("结算项目的值x"), typedAtPayer = QStringLiteral("付款方名称的值x");
    const Case cases[] = {
        {"a click on another row, kept", true, click(QStringLiteral("物业费")), Cancel, QStringLiteral("房租"), typed},
        {"a click on another row, dropped", true, click(QStringLiteral("物业费")), No, QStringLiteral("物业费"),
         QStringLiteral("物业费的值")},
        {"a click on another row, saved", true, click(QStringLiteral("停车费")), Yes, QStringLiteral("停车费"),
         QStringLiteral("停车费的值")},
        {"a save that fails keeps the row", true, click(QStringLiteral("停车费")), Yes, QStringLiteral("房租"), typed, false},
        {"the arrow down, kept", true, key(Qt::Key_Down), Cancel, QStringLiteral("房租"), typed},
        {"the arrow down, dropped", true, key(Qt::Key_Down), No, QStringLiteral("物业费"), QStringLiteral("物业费的值")},
        {"the arrow up to the parent type", true, key(Qt::Key_Up), Cancel, QStringLiteral("房租"), typed},
        {"End", true, key(Qt::Key_End), Cancel, QStringLiteral("房租"), typed},
        {"a letter that finds another row", true, [](TypesForm &f) {
             QTest::sendKeyEvent(QTest::Click, f.tree, Qt::Key_unknown, QStringLiteral("物"), Qt::NoModifier);
         },
         Cancel, QStringLiteral("房租"), typed},
        {"a click on the row shown", true, click(QStringLiteral("房租")), NoButton, QStringLiteral("房租"), typed},
        {"a click that opens a closed node", true,
         [](TypesForm &f) { QTest::mouseClick(f.tree->viewport(), Qt::LeftButton, {}, f.markOf(QStringLiteral("付款方名称"))); },
         NoButton, QStringLiteral("房租"), typed},
        {"nothing typed", false, click(QStringLiteral("物业费")), NoButton, QStringLiteral("物业费"),
         QStringLiteral("物业费的值")},
        {"a drag to another row, kept", true, drag(QStringLiteral("物业费")), Cancel, QStringLiteral("房租"), typed},
        {"a drag to another row, dropped", true, drag(QStringLiteral("物业费")), No, QStringLiteral("物业费"),
         QStringLiteral("物业费的值")},
        {"a drag to another row, saved", true, drag(QStringLiteral("停车费")), Yes, QStringLiteral("停车费"),
         QStringLiteral("停车费的值")},
        {"Tab where it moves the cursor", true, tabbing, Cancel, QStringLiteral("房租"), typed},
        {"Tab where it leaves the tree", true, key(Qt::Key_Tab), NoButton, QStringLiteral("房租"), typed},
        {"Alt with a letter", true, [](TypesForm &f) {
             QTest::sendKeyEvent(QTest::Click, f.tree, Qt::Key_unknown, QStringLiteral("物"), Qt::AltModifier);
         },
         NoButton, QStringLiteral("房租"), typed},
        {"Right into an open node", true, key(Qt::Key_Right), Cancel, QStringLiteral("结算项目"), typedAtTop, true,
         QStringLiteral("结算项目")},
        {"Right on a closed node opens it", true, key(Qt::Key_Right), NoButton, QStringLiteral("付款方名称"), typedAtPayer,
         true, QStringLiteral("付款方名称")},
        {"Left out to the parent", true, key(Qt::Key_Left), Cancel, QStringLiteral("房租"), typed},
        {"Left on an open node closes it", true, key(Qt::Key_Left), NoButton, QStringLiteral("结算项目"), typedAtTop, true,
         QStringLiteral("结算项目")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs d;
        TypesForm form;
        form.show();
        ASSERT_TRUE(qx::testing::waitUntilExposed(&form));
        form.saveWorks = c.saveWorks;
        form.tree->setCurrentItem(form.node(c.start));
        if (c.type) {
            form.value->setFocus();
            QTest::keyClicks(form.value, QStringLiteral("x"));
            ASSERT_TRUE(unsavedInputOf(&form).pending());
        }
        form.tree->setFocus();
        if (c.answer != NoButton) d.queueButton(c.answer);
        c.act(form);
        const QStringList asked = c.answer == NoButton ? QStringList() : QStringList{QStringLiteral("是否保存录入的数据？")};
        EXPECT_EQ(d.messages(), asked);
        ASSERT_NE(form.tree->currentItem(), nullptr);
        EXPECT_EQ(form.tree->currentItem()->text(0), c.row);
        EXPECT_EQ(form.value->text(), c.value);
        EXPECT_EQ(form.saves, c.answer == Yes ? 1 : 0);
    }
}

// A row moved with no key or click of the operator's asks as well: the program selecting a row, a
// letter search, a step of a button, the selection itself cleared (取消 keeps the row and the
// input, 否 shows the other row, 是 saves first); and the list itself cleared and filled again, or
// the row shown removed, by the program: 取消 keeps what the box shows with the input, and the
// entry it belongs to is current again when the list shows it (no other row takes its place
// meanwhile).
TEST(PickReplaces, ARowMovedByCodeOrAListChangedAsksFirst) {
    struct Case {
        const char *name;
        std::function<void(TypesForm &)> move;
        int answer;
        QString row;    // current afterwards; empty: none
        QString value;  // what the box shows afterwards
    };
    const QString typed = QStringLiteral("房租的值x");
    const auto toParking = [](TypesForm &f) { f.tree->setCurrentItem(f.node(QStringLiteral("停车费"))); };
    const auto refill = [](TypesForm &f) {
        f.tree->clear();
        auto *settlement = new QTreeWidgetItem(f.tree, {QStringLiteral("结算项目")});
        for (const char *name : {"停车费", "房租"}) new QTreeWidgetItem(settlement, {QString::fromUtf8(name)});
        f.tree->expandAll();
        f.tree->setCurrentItem(settlement->child(0));
    };
    const auto removeShown = [](TypesForm &f) { delete f.node(QStringLiteral("房租")); };
    const Case cases[] = {
        {"the program selects a row, kept", toParking, Cancel, QStringLiteral("房租"), typed},
        {"the program selects a row, dropped", toParking, No, QStringLiteral("停车费"), QStringLiteral("停车费的值")},
        {"the program selects a row, saved", toParking, Yes, QStringLiteral("停车费"), QStringLiteral("停车费的值")},
        {"a letter search", [](TypesForm &f) { f.tree->keyboardSearch(QStringLiteral("物")); }, Cancel,
         QStringLiteral("房租"), typed},
        {"the selection model's own move",
         [](TypesForm &f) {
             f.tree->selectionModel()->setCurrentIndex(f.tree->indexFromItem(f.node(QStringLiteral("物业费"))),
                                                       QItemSelectionModel::ClearAndSelect);
         },
         Cancel, QStringLiteral("房租"), typed},
        {"a button whose step selects a row",
         [](TypesForm &f) {
             QPushButton button;
             QObject::connect(&button, &QPushButton::clicked, &f,
                              [&f] { f.tree->setCurrentItem(f.node(QStringLiteral("付款方名称"))); });
             button.click();
         },
         Cancel, QStringLiteral("房租"), typed},
        {"the current row cleared, kept", [](TypesForm &f) { f.tree->selectionModel()->clearCurrentIndex(); }, Cancel,
         QStringLiteral("房租"), typed},
        {"the selection cleared, kept", [](TypesForm &f) { f.tree->selectionModel()->clear(); }, Cancel,
         QStringLiteral("房租"), typed},
        // The save the question runs shows the list afresh from its first type before it is done:
        // that is the answer's own step, asked once.
        {"a save that shows the list afresh",
         [toParking](TypesForm &f) {
             f.onSave = [&f] { f.tree->setCurrentItem(f.node(QStringLiteral("结算项目"))); };
             toParking(f);
         },
         Yes, QStringLiteral("停车费"), QStringLiteral("停车费的值")},
        {"the list cleared and filled again, kept", refill, Cancel, QStringLiteral("房租"), typed},
        {"the list cleared and filled again, dropped", refill, No, QStringLiteral("停车费"), QStringLiteral("停车费的值")},
        {"the row shown removed, kept", removeShown, Cancel, QString(), typed},
        {"the row shown removed, dropped", removeShown, No, QStringLiteral("物业费"), QStringLiteral("物业费的值")},
        // The type above the row shown removed with it: the view itself moves nothing first.
        {"the type above it removed, kept", [](TypesForm &f) { delete f.node(QStringLiteral("结算项目")); }, Cancel,
         QString(), typed},
        // A view of several picks moves nothing itself before its row goes.
        {"the row shown removed from a view of several picks, kept",
         [removeShown](TypesForm &f) {
             f.tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
             removeShown(f);
         },
         Cancel, QString(), typed},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDialogs d;
        TypesForm form;
        form.show();
        form.value->setFocus();
        QTest::keyClicks(form.value, QStringLiteral("x"));
        ASSERT_TRUE(unsavedInputOf(&form).pending());
        d.queueButton(c.answer);
        c.move(form);
        EXPECT_EQ(d.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
        EXPECT_EQ(form.tree->currentItem() ? form.tree->currentItem()->text(0) : QString(), c.row);
        if (form.tree->currentItem()) {
            EXPECT_TRUE(form.tree->currentItem()->isSelected());
        }
        EXPECT_EQ(form.value->text(), c.value);
        EXPECT_EQ(form.saves, c.answer == Yes ? 1 : 0);
        EXPECT_EQ(unsavedInputOf(&form).pending(), c.answer == Cancel);
        // Once the input is saved, what the program picks shows again, without a question.
        unsavedInputOf(&form).saved();
        QTreeWidgetItem *top = form.tree->topLevelItem(0);
        form.tree->setCurrentItem(top);
        EXPECT_EQ(form.value->text(), top->text(0) + QStringLiteral("的值"));
        EXPECT_EQ(d.messages().size(), 1);
    }
    // Nothing typed: the program's pick goes without a word.
    ScriptedDialogs d;
    TypesForm form;
    form.tree->setCurrentItem(form.node(QStringLiteral("停车费")));
    EXPECT_TRUE(d.messages().isEmpty());
    EXPECT_EQ(form.value->text(), QStringLiteral("停车费的值"));
}

// What reaches the tree of a click that waited for the question: nothing after 取消, the press and
// one release after 是; a drag refused ends with its release where it began, and the moves in
// between reach the tree no more.
TEST(PickReplaces, TheTreeSeesTheClickOnlyAsTheAnswerLetsIt) {
    struct Seen : QObject {
        std::vector<QEvent::Type> events;
        QPoint releasedAt;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease ||
                (e->type() == QEvent::MouseMove && static_cast<QMouseEvent *>(e)->buttons() != Qt::NoButton)) {
                events.push_back(e->type());
                if (e->type() == QEvent::MouseButtonRelease) releasedAt = static_cast<QMouseEvent *>(e)->position().toPoint();
            }
            return false;
        }
    } seen;
    ScriptedDialogs d;
    TypesForm form([&](QTreeWidget *tree) { tree->viewport()->installEventFilter(&seen); });
    form.show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(&form));
    const auto typeX = [&] {
        form.value->setFocus();
        QTest::keyClicks(form.value, QStringLiteral("x"));
        form.tree->setFocus();
        seen.events.clear();
    };
    using T = std::vector<QEvent::Type>;
    // Pressed on the row shown and moved within it: nothing is asked, the tree sees it all.
    typeX();
    const QPoint shown = form.centreOf(QStringLiteral("房租"));
    QTest::mousePress(form.tree->viewport(), Qt::LeftButton, {}, shown);
    QTest::mouseMove(form.tree->viewport(), shown + QPoint(3, 1));
    QTest::mouseRelease(form.tree->viewport(), Qt::LeftButton, {}, shown + QPoint(3, 1));
    EXPECT_TRUE(d.messages().isEmpty());
    EXPECT_EQ(seen.events, (T{QEvent::MouseButtonPress, QEvent::MouseMove, QEvent::MouseButtonRelease}));
    EXPECT_EQ(form.value->text(), QStringLiteral("房租的值x"));

    typeX();
    d.queueButton(Cancel);
    QTest::mousePress(form.tree->viewport(), Qt::LeftButton, {}, form.centreOf(QStringLiteral("物业费")));
    QTest::mouseMove(form.tree->viewport(), form.centreOf(QStringLiteral("停车费")));
    QTest::mouseRelease(form.tree->viewport(), Qt::LeftButton, {}, form.centreOf(QStringLiteral("停车费")));
    EXPECT_EQ(seen.events, T{});
    EXPECT_EQ(d.messages().size(), 1);
    d.queueButton(Yes);
    QTest::mouseClick(form.tree->viewport(), Qt::LeftButton, {}, form.centreOf(QStringLiteral("物业费")));
    EXPECT_EQ(seen.events, (T{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    EXPECT_EQ(form.tree->currentItem(), form.node(QStringLiteral("物业费")));

    typeX();
    d.clear();
    d.queueButton(Cancel);
    const QPoint from = form.centreOf(QStringLiteral("物业费")), to = form.centreOf(QStringLiteral("停车费"));
    QTest::mousePress(form.tree->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(form.tree->viewport(), to);
    QTest::mouseMove(form.tree->viewport(), form.centreOf(QStringLiteral("房租")));
    QTest::mouseRelease(form.tree->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(seen.events, (T{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
    EXPECT_EQ(seen.releasedAt, from);
    EXPECT_EQ(d.messages().size(), 1);
    EXPECT_EQ(form.tree->currentItem(), form.node(QStringLiteral("物业费")));
    EXPECT_EQ(form.value->text(), QStringLiteral("物业费的值x"));

    // A drag refused whose release the window that asked took: the next press starts afresh, and
    // its drag asks again.
    d.queueButton(Cancel);
    QTest::mousePress(form.tree->viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(form.tree->viewport(), to);
    QTest::mousePress(form.tree->viewport(), Qt::LeftButton, {}, from);
    d.queueButton(Cancel);
    QTest::mouseMove(form.tree->viewport(), to);
    QTest::mouseRelease(form.tree->viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(d.messages().size(), 3);
    EXPECT_EQ(form.tree->currentItem(), form.node(QStringLiteral("物业费")));
}
