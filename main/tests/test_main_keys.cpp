// The main window by the keys alone: its four entries take the focus, Tab goes round them, and
// Return, Enter or Space opens each; the invoice panel's Ctrl+K, Ctrl+W and Ctrl+I answer from
// anywhere in the window, leaving a form's own Ctrl+K to the form.
#include "qx/testing/Support.h"
#include "keys_fixture.h"

#include "qx/main/InvoiceNav.h"
#include "qx/main/SysManaNav.h"
#include "qx/main/DeclNav.h"
#include "qx/ui/AreaWindow.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QSet>
#include <QScopeGuard>
#include <QTest>

#include <functional>

using namespace qx::main;

namespace main_keys_test {

class MainKeysTest : public KeysFixture {
protected:
    // The declaration panel, opened by keys from the first entry with a return's batch to declare.
    TFrm_Nav *openDeclarationPanel() {
        installProgramFiles();
        addBatch(QStringLiteral("000000000000009"), QStringLiteral("2024-3"));
        mainFrm->Image2->setFocus();
        press(Qt::Key_Return);
        return last<TFrm_Nav>();
    }
    // The return of the panel's `item` opened by Tab to it and Return, its input taken as saved;
    // `open` is the number of windows before it.
    void openReturnByKeys(QPushButton *item, int *open, QWidget **form) {
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(tabTo(item));
        *open = int(windows().size());
        withModal([&] { press(Qt::Key_Return); }, [](QWidget *w) { w->close(); });
        ASSERT_EQ(int(windows().size()), *open + 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        *form = lastForm();
        ASSERT_TRUE(focus() && (*form)->isAncestorOf(focus()));
        qx::ui::unsavedInputOf(*form).saved();
    }

    // The declaration panel opened, and its stamp-tax return opened from it by keys.
    struct OpenedReturn {
        TFrm_Nav *panel = nullptr;
        QPushButton *item = nullptr;
        int open = 0;
        QWidget *form = nullptr;
    };
    void openStampReturnByKeys(OpenedReturn *r) {
        r->panel = openDeclarationPanel();
        ASSERT_NE(r->panel, nullptr);
        r->item = r->panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("印花税申报"));
        ASSERT_NO_FATAL_FAILURE(openReturnByKeys(r->item, &r->open, &r->form));
    }

    bool modalSeen = false;
};

TEST_F(MainKeysTest, TheEntriesTakeTheFocusAndOpenByKeys) {
    // The keys start on the first entry; Tab and Shift+Tab go round the four.
    EXPECT_EQ(focus(), mainFrm->Image2);
    const QList<QWidget *> order{mainFrm->Image3, mainFrm->Image8, mainFrm->Image9, mainFrm->Image2};
    for (QWidget *next : order) {
        press(Qt::Key_Tab);
        EXPECT_EQ(focus(), next) << next->objectName().toStdString();
    }
    press(Qt::Key_Backtab);
    EXPECT_EQ(focus(), mainFrm->Image9);

    // Each entry opens with Return, Enter or Space, as its click does.
    invoiceTaxpayer();
    operatorWith(QStringLiteral("1"), {QStringLiteral("003")});
    struct Case {
        TImageButton *entry;
        int key;
        Qt::KeyboardModifiers mods;
        std::function<bool()> opened;
    };
    const Case cases[] = {
        {mainFrm->Image3, Qt::Key_Return, Qt::NoModifier, [this] { return last<TFrm_InvoiceNav>() != nullptr; }},
        {mainFrm->Image8, Qt::Key_Space, Qt::NoModifier, [this] { return last<TFrm_SysManaNav>() != nullptr; }},
        {mainFrm->Image2, Qt::Key_Enter, Qt::KeypadModifier, [this] {
             // The declaration entry asks for the month first when no batch is open: its chooser
             // or its panel came up.
             return last<TFrm_Nav>() != nullptr || !dialogs.messages().isEmpty() || modalSeen;
         }},
    };
    for (const Case &c : cases) {
        modalSeen = false;
        dialogs.clear();
        c.entry->setFocus();
        withModal([&] { press(c.key, c.mods); }, [this](QWidget *w) {
            modalSeen = true;
            w->close();
        });
        EXPECT_TRUE(c.opened()) << c.entry->objectName().toStdString();
    }
    // A key of no meaning to the entry does nothing; the exit entry asks before it leaves.
    const int open = int(windows().size());
    mainFrm->Image9->setFocus();
    press(Qt::Key_A);
    EXPECT_EQ(int(windows().size()), open);
    dialogs.clear();
    dialogs.queueButton(qx::ui::No);
    press(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("您确认退出系统吗？")});
    EXPECT_TRUE(mainFrm->isVisible());
}

// A panel opened from its entry by a key takes the keys itself: Tab goes from its first control
// to its items, and Return on an item opens the item's form.
TEST_F(MainKeysTest, APanelOpenedByKeysTakesTheKeysAndItsItemsOpenByReturn) {
    installProgramFiles();   // the settings form opens over its template
    mainFrm->Image8->setFocus();
    press(Qt::Key_Return);
    TFrm_SysManaNav *panel = last<TFrm_SysManaNav>();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(focus(), nullptr);
    EXPECT_TRUE(panel->isAncestorOf(focus())) << focus()->metaObject()->className();
    QPushButton *item = panel->groupBar->item(QStringLiteral("系统设置维护"), QStringLiteral("系统设置"));
    ASSERT_NE(item, nullptr);
    QStringList seen;
    for (int tabs = 0; tabs < 10 && focus() != item; ++tabs) {
        seen << QString::fromLatin1(focus()->metaObject()->className()) + QLatin1Char(':') + focus()->objectName() +
                    QLatin1Char(':') + focus()->property("text").toString();
        press(Qt::Key_Tab);
    }
    ASSERT_EQ(focus(), item) << seen.join(QLatin1String(" > ")).toStdString();
    press(Qt::Key_Return);
    EXPECT_EQ(lastTarget(), QStringLiteral("TFrm_Mana"));
    // The panel and its form left by keys (the form's Esc, the panel's 返回 pressed with Return),
    // the keys are back on the entry that opened it, not nowhere.
    ASSERT_TRUE(panel->isAncestorOf(focus()) || lastForm()->isAncestorOf(focus()));
    if (!panel->isAncestorOf(focus())) press(Qt::Key_Escape);
    ASSERT_TRUE(focus() && panel->isAncestorOf(focus()));
    for (int tabs = 0; tabs < 30 && focus() != panel->btnReturn; ++tabs) press(Qt::Key_Backtab);
    ASSERT_EQ(focus(), panel->btnReturn);
    press(Qt::Key_Return);
    EXPECT_TRUE(windows().isEmpty());
    EXPECT_EQ(focus(), mainFrm->Image8);
}

// Every panel is left by keys as by its 返回: Esc closes it and hands the keys back to the entry
// that opened it; Tab from its last control and Shift+Tab from its first go on to the main
// window's entries, and Tab from the entries comes back into it.
TEST_F(MainKeysTest, APanelIsLeftByEscAndByTabAtItsEnds) {
    invoiceTaxpayer();
    operatorWith(QStringLiteral("1"), {QStringLiteral("003")});
    const struct {
        TImageButton *entry;
        std::function<TNavPanel *()> panel;
    } panels[] = {{mainFrm->Image3, [this] { return last<TFrm_InvoiceNav>(); }},
                  {mainFrm->Image8, [this] { return last<TFrm_SysManaNav>(); }}};
    for (const auto &p : panels) {
        SCOPED_TRACE(p.entry->objectName().toStdString());
        p.entry->setFocus();
        press(Qt::Key_Return);
        const QPointer<TNavPanel> panel = p.panel();
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(focus() && panel->isAncestorOf(focus()));
        // Shift+Tab round the panel's controls to the last entry, Tab back into the panel.
        QStringList seen;
        for (int tabs = 0; tabs < 60 && focus() && panel->isAncestorOf(focus()); ++tabs) {
            seen << focus()->objectName() + QLatin1Char(':') + focus()->property("text").toString();
            press(Qt::Key_Backtab);
        }
        EXPECT_EQ(focus(), mainFrm->Image9) << seen.join(QLatin1String(" < ")).toStdString();
        press(Qt::Key_Tab);
        ASSERT_TRUE(focus() && panel->isAncestorOf(focus()));
        // Tab through the panel, reaching 返回 and its items on the way, out to the first entry.
        QWidget *item = nullptr;
        for (QPushButton *b : panel->groupBar->findChildren<QPushButton *>())
            if (!item && b->isVisible() && b->isEnabled()) item = b;
        ASSERT_NE(item, nullptr);
        QSet<QWidget *> reached;
        for (int tabs = 0; tabs < 60 && focus() && panel->isAncestorOf(focus()); ++tabs) {
            reached << focus();
            press(Qt::Key_Tab);
        }
        EXPECT_TRUE(reached.contains(panel->btnReturn));
        EXPECT_TRUE(reached.contains(item));
        EXPECT_EQ(focus(), mainFrm->Image2);
        EXPECT_TRUE(panel);
        // Back into the panel by Shift+Tab from the first entry; Esc on an item closes the panel.
        press(Qt::Key_Backtab);
        ASSERT_TRUE(focus() && panel->isAncestorOf(focus()));
        item->setFocus();
        press(Qt::Key_Escape);
        EXPECT_FALSE(panel);
        EXPECT_TRUE(windows().isEmpty());
        EXPECT_EQ(focus(), p.entry) << (focus() ? focus()->metaObject()->className() : "none") << " " << (focus() ? focus()->objectName().toStdString() : "");
    }
}

TEST_F(MainKeysTest, TheInvoiceKeysAnswerFromAnywhereInTheWindow) {
    invoiceTaxpayer();
    operatorWith(QStringLiteral("1"), {QStringLiteral("004")});
    // From the first entry, with no panel open: the invoice entry opens the panel, and its item
    // opens the external-data issue list.
    ASSERT_EQ(focus(), mainFrm->Image2);
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_NE(last<QWidget>(), nullptr);
    EXPECT_EQ(lastTarget(), QStringLiteral("Tfm_CSH_KPSJ_ListKJ"));
    const int lists = int(windows().size());
    ASSERT_NE(focus(), nullptr);
    QWidget *list = lastForm();
    EXPECT_TRUE(list->isAncestorOf(focus())) << "the list opens with the focus in it";

    // In the list, Ctrl+K is the list's own (its issue button, which asks for a ticked row), not
    // the panel's issue, which this operator may not use.
    dialogs.clear();
    press(Qt::Key_K, Qt::ControlModifier);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请选择您要开具的模板信息！")});
    EXPECT_EQ(int(windows().size()), lists);

    // From another panel, Ctrl+W brings the list back through the open invoice panel.
    mainFrm->Image8Click();
    settle();
    const QPointer<TFrm_SysManaNav> system = last<TFrm_SysManaNav>();
    ASSERT_NE(system, nullptr);
    ASSERT_NE(mainFrm->mdiArea->activeSubWindow()->widget(), list);
    dialogs.clear();
    press(Qt::Key_W, Qt::ControlModifier);
    ASSERT_NE(mainFrm->mdiArea->activeSubWindow(), nullptr);
    EXPECT_EQ(mainFrm->mdiArea->activeSubWindow()->widget(), list);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_TRUE(system) << "Ctrl+W is the invoice key, not the close of the window it was pressed in";
    // The items the operator may not use answer nothing.
    const int now = int(windows().size());
    mainFrm->Image2->setFocus();
    press(Qt::Key_K, Qt::ControlModifier);
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_EQ(int(windows().size()), now);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

}  // namespace main_keys_test

namespace main_keys_test {

// A return opened from the declaration panel by keys and closed by Esc gives the keys back to the
// item that opened it, for each of the panel's returns the keys open in turn.
TEST_F(MainKeysTest, AReturnClosedByEscGivesTheKeysBackToItsItem) {
    TFrm_Nav *panel = openDeclarationPanel();
    ASSERT_NE(panel, nullptr);
    for (const char *caption : {"印花税申报", "营业税申报"}) {
        SCOPED_TRACE(caption);
        QPushButton *item = panel->groupBar->item(QStringLiteral(" 申 报 表"), QString::fromUtf8(caption));
        int open = 0;
        QWidget *form = nullptr;
        ASSERT_NO_FATAL_FAILURE(openReturnByKeys(item, &open, &form));
        press(Qt::Key_Escape);
        ASSERT_EQ(int(windows().size()), open);
        EXPECT_EQ(focus(), item) << (focus() ? focus()->objectName().toStdString() + " " +
                                                   focus()->property("text").toString().toStdString()
                                             : "none");
    }
}

// A return that closes while another window of the area is in front, with the keys on nothing,
// leaves them there: its item behind that window does not take them.
TEST_F(MainKeysTest, AReturnClosedBehindAnotherWindowGivesTheKeysToNoItemBehindIt) {
    OpenedReturn r;
    ASSERT_NO_FATAL_FAILURE(openStampReturnByKeys(&r));
    mainFrm->Image8Click();
    settle();
    const QPointer<TFrm_SysManaNav> system = last<TFrm_SysManaNav>();
    ASSERT_NE(system, nullptr);
    QMdiSubWindow *front = mainFrm->mdiArea->activeSubWindow();
    ASSERT_NE(front, nullptr);
    ASSERT_EQ(front->widget(), system.data());
    if (focus()) focus()->clearFocus();
    settle();
    ASSERT_EQ(focus(), nullptr);
    const QPointer<QWidget> closing(r.form);
    r.form->close();
    qx::testing::waitUntil([&] { return closing.isNull(); });
    settle();
    EXPECT_EQ(mainFrm->mdiArea->activeSubWindow(), front);
    EXPECT_NE(focus(), r.item);
    EXPECT_TRUE(!focus() || !r.panel->isAncestorOf(focus())) << focus()->objectName().toStdString();
}

// A return that closes while its panel is in front and no control holds the keys (its frame gave
// them to nothing) gives them back to its item.
TEST_F(MainKeysTest, AReturnClosedWithTheKeysOnNothingGivesThemBackToItsItem) {
    OpenedReturn r;
    ASSERT_NO_FATAL_FAILURE(openStampReturnByKeys(&r));
    // The keys leave every control as the form goes, before the panel hands them back.
    QObject::connect(r.form, &QObject::destroyed, r.panel, [] {
        if (QWidget *f = QApplication::focusWidget()) f->clearFocus();
    });
    const QPointer<QWidget> closing(r.form);
    r.form->close();
    qx::testing::waitUntil([&] { return closing.isNull(); });
    qx::testing::waitUntil([&] { return focus() == r.item; });
    ASSERT_EQ(int(windows().size()), r.open);
    ASSERT_NE(mainFrm->mdiArea->activeSubWindow(), nullptr);
    EXPECT_EQ(mainFrm->mdiArea->activeSubWindow()->widget(), r.panel);
}

// A return whose closing the operator follows at once by a key elsewhere (an entry of the main
// window) leaves the keys where he put them.
TEST_F(MainKeysTest, AReturnClosedWhileTheKeysMoveOutOfThePanelLeavesThemThere) {
    OpenedReturn r;
    ASSERT_NO_FATAL_FAILURE(openStampReturnByKeys(&r));
    const QPointer<QWidget> closing(r.form);
    r.form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closing.isNull());
    mainFrm->Image2->setFocus();
    settle();
    ASSERT_EQ(int(windows().size()), r.open);
    EXPECT_EQ(focus(), mainFrm->Image2) << (focus() ? focus()->objectName().toStdString() : "none");
}

// A return that closes while the main window is minimised (still the active window, its area
// then with no sub-window in front) leaves the keys on the panel's control that holds them: the
// panel is not in front, so its item does not take them.
TEST_F(MainKeysTest, AReturnClosedWhileTheMainWindowIsMinimisedLeavesTheKeysWhereTheyAre) {
    OpenedReturn r;
    ASSERT_NO_FATAL_FAILURE(openStampReturnByKeys(&r));
    QPushButton *other = r.panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("营业税申报"));
    ASSERT_NE(other, nullptr);
    ASSERT_NE(other, r.item);
    mainFrm->showMinimized();
    const auto restore = qScopeGuard([&] { mainFrm->showNormal(); });
    settle();
    ASSERT_EQ(mainFrm->mdiArea->activeSubWindow(), nullptr);
    const QPointer<QWidget> closing(r.form);
    r.form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(closing.isNull());
    other->setFocus();
    ASSERT_EQ(focus(), other);
    ASSERT_EQ(mainFrm->mdiArea->activeSubWindow(), nullptr);
    settle();
    ASSERT_EQ(int(windows().size()), r.open);
    EXPECT_EQ(focus(), other) << (focus() ? focus()->objectName().toStdString() : "none");
}

// A return whose item was folded away under its heading while it was open gives the keys to no
// hidden item when it closes: they stay on what the operator can see.
TEST_F(MainKeysTest, AReturnWhoseItemWasFoldedAwayGivesTheKeysToNoHiddenItem) {
    TFrm_Nav *panel = openDeclarationPanel();
    ASSERT_NE(panel, nullptr);
    const QString group = QStringLiteral(" 申 报 表");
    QPushButton *item = panel->groupBar->item(group, QStringLiteral("印花税申报"));
    int open = 0;
    QWidget *form = nullptr;
    ASSERT_NO_FATAL_FAILURE(openReturnByKeys(item, &open, &form));
    panel->groupBar->setGroupFolded(panel->groupBar->groupIndex(group), true);
    ASSERT_FALSE(item->isVisible());
    ASSERT_TRUE(focus() && form->isAncestorOf(focus()));
    press(Qt::Key_Escape);
    ASSERT_EQ(int(windows().size()), open);
    EXPECT_NE(focus(), item);
    EXPECT_TRUE(!focus() || focus()->isVisible()) << focus()->metaObject()->className();
}

// A form opened from a control of the panel that is gone by the time the form closes (the panel
// rebuilt it meanwhile) closes as any other: the panel stays in front, and the keys go to nothing
// outside it.
TEST_F(MainKeysTest, AFormWhoseItemWentWhileItWasOpenClosesWithoutIt) {
    TFrm_Nav *panel = openDeclarationPanel();
    ASSERT_NE(panel, nullptr);
    auto *item = new QLineEdit(panel->content);
    item->show();
    item->setFocus();
    settle();
    ASSERT_EQ(focus(), item);
    const int open = int(windows().size());
    QWidget *form = panel->openForm(QStringLiteral("系统设置"), QStringLiteral("TFrm_Mana"));
    ASSERT_NE(form, nullptr);
    settle();
    ASSERT_EQ(int(windows().size()), open + 1);
    delete item;
    form->setFocus();
    press(Qt::Key_Escape);
    ASSERT_EQ(int(windows().size()), open);
    settle();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_TRUE(!focus() || focus()->window() == panel->window()) << focus()->objectName().toStdString();
}

// A return opened from the panel while the keys were outside it (a click on its item) hands them to
// no control outside the panel when it closes.
TEST_F(MainKeysTest, AReturnOpenedWithTheKeysOutsideThePanelGivesThemNothingOutside) {
    TFrm_Nav *panel = openDeclarationPanel();
    ASSERT_NE(panel, nullptr);
    QPushButton *item = panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("印花税申报"));
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(tabTo(item));
    mainFrm->Image2->setFocus();
    ASSERT_EQ(focus(), mainFrm->Image2);
    const int open = int(windows().size());
    withModal([&] { item->click(); }, [](QWidget *w) { w->close(); });
    ASSERT_EQ(int(windows().size()), open + 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    QWidget *form = lastForm();
    qx::ui::unsavedInputOf(form).saved();
    form->setFocus();
    press(Qt::Key_Escape);
    ASSERT_EQ(int(windows().size()), open);
    EXPECT_NE(focus(), mainFrm->Image2);
}

}  // namespace main_keys_test
