// Every form a navigation entry opens, on a 1024 x 768 screen: its window lies inside the main
// window's area (or, for a window of its own, on the screen), and no label or button of it is cut
// (each is at least as large as its size hint asks). Every entry of the three panels is picked with
// the mouse; the modal windows an entry brings up are checked the same way and then answered.
#include "test_nav_fixture.h"

#include "qx/main/NavPanel.h"
#include "qx/ui/AreaWindow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QTest>
#include <QTimer>

using namespace qx::main;

namespace {

const QRect kScreen(0, 0, 1024, 768);

QString describe(const QWidget *w) {
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (auto *l = qobject_cast<const QLabel *>(w)) text += QStringLiteral(" \"%1\"").arg(l->text().left(30));
    else if (auto *b = qobject_cast<const QAbstractButton *>(w)) text += QStringLiteral(" \"%1\"").arg(b->text());
    else if (!w->windowTitle().isEmpty()) text += QStringLiteral(" \"%1\"").arg(w->windowTitle());
    return text;
}
QString text(const QRect &r) { return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()); }
QString text(const QSize &s) { return QStringLiteral("%1x%2").arg(s.width()).arg(s.height()); }

// Whether `w` lies in a scrolled view of `form` (a grid, a list, a scroll area): it may be scrolled
// out of sight on purpose.
bool scrolled(const QWidget *w, const QWidget *form) {
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
        if (qobject_cast<const QAbstractScrollArea *>(p)) return true;
    return false;
}

// What is cut in `form`, shown in `frame` (its window in the area, or the form itself), whose
// geometry must lie inside `bounds`.
QStringList faults(const QWidget *frame, const QWidget *form, const QRect &bounds) {
    QStringList out;
    if (!bounds.contains(frame->geometry()))
        out << QStringLiteral("window %1 is not inside %2").arg(text(frame->geometry()), text(bounds));
    if (form->layout()) {
        const QSize min = form->minimumSizeHint();
        if (form->width() < min.width() || form->height() < min.height())
            out << QStringLiteral("form %1 is smaller than its layout needs (%2)").arg(text(form->size()), text(min));
    }
    for (const QWidget *w : form->findChildren<QWidget *>()) {
        if (!qobject_cast<const QLabel *>(w) && !qobject_cast<const QAbstractButton *>(w)) continue;
        if (!w->isVisibleTo(form) || scrolled(w, form)) continue;
        const QSize hint = w->minimumSizeHint();
        if (w->width() + 1 < hint.width() || w->height() + 1 < hint.height())
            out << QStringLiteral("%1 is %2, needs %3").arg(describe(w), text(w->size()), text(hint));
        else if (const QWidget *p = w->parentWidget(); p && !QRect(QPoint(), p->size()).adjusted(-1, -1, 1, 1).contains(w->geometry()))
            out << QStringLiteral("%1 at %2 lies outside its parent (%3)").arg(describe(w), text(w->geometry()), text(p->size()));
    }
    return out;
}

class FormGeometryTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        // As the program does at its start.
        qx::ui::installWindowPlacement();
        mainFrm->showNormal();
        mainFrm->setGeometry(kScreen);
        settle();
        ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QStringLiteral("/cll"), folder->file(QStringLiteral("cll"))));
        invoiceTaxpayer();
        offerTemplates({QStringLiteral("001")});
        addBatch(QStringLiteral("000000000000009"), QStringLiteral("2024-3"));
    }
    // Every right of the invoice database and the declaration right.
    static QStringList everyRight(qx::db::Connection &c) {
        QStringList out{QStringLiteral("020")};
        qx::db::Query q(c, QStringLiteral("select U_MENUID from U_MENU"));
        for (q.open(); !q.eof(); q.next()) out << q.text(0);
        return out;
    }
    QMdiArea *area() const { return mainFrm->mdiArea; }

    // Picks every entry of the panel `open` shows, one after the other; the windows each one
    // opens are checked and closed before the next.
    void everyEntryOf(const char *panelName, void (TFrm_MainFrm::*open)()) {
        QPointer<TNavPanel> panel;
        QPointer<QMdiSubWindow> panelWindow;
        auto openPanel = [&] {
            (mainFrm.get()->*open)();
            settle();
            panel = last<TNavPanel>();
            panelWindow = windows().isEmpty() ? nullptr : windows().last();
        };
        openPanel();
        ASSERT_NE(panel, nullptr) << panelName;
        EXPECT_TRUE(panelWindow->isMaximized()) << panelName;
        for (const QString &f : faults(panelWindow, panel, area()->viewport()->rect()))
            ADD_FAILURE() << panelName << ": " << f.toStdString();
        // The entries by group and caption: an entry that closes the panel leaves the others to a
        // panel opened again.
        std::vector<std::pair<QString, QString>> captions;
        for (int g = 0; g < panel->groupBar->groupCount(); ++g) {
            if (panel->groupBar->isGroupHidden(g)) continue;
            for (QPushButton *item : panel->groupBar->items(g))
                if (item->isEnabled() && !item->isHidden()) captions.emplace_back(panel->groupBar->groupCaption(g), item->text());
        }
        for (const auto &[group, caption] : captions) {
            if (!panel) openPanel();
            ASSERT_NE(panel, nullptr) << panelName;
            panel->groupBar->setGroupFolded(panel->groupBar->groupIndex(group), false);
            QPushButton *item = panel->groupBar->item(group, caption);
            if (!item || !item->isEnabled() || item->isHidden()) continue;
            const std::string entry = std::string(panelName) + " / " + caption.toStdString();
            pick(item, entry);
            ++entries;
            if (panelWindow) {
                EXPECT_TRUE(panelWindow->isMaximized()) << entry << ": the panel is no longer maximised";
            }
        }
    }

    void pick(QPushButton *item, const std::string &entry) {
        const QList<QMdiSubWindow *> before = windows();
        QList<QWidget *> topsBefore;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) topsBefore << w;
        // The modal windows the entry brings up: checked against the screen, then answered.
        int modals = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || ++modals > 20) return;
            for (const QString &f : faults(w, w, kScreen)) ADD_FAILURE() << entry << ": modal " << describe(w).toStdString() << ": " << f.toStdString();
            if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            else w->close();
        });
        poll.start();
        QTest::mouseClick(item, Qt::LeftButton);
        settle();
        poll.stop();
        for (QMdiSubWindow *s : windows()) {
            if (before.contains(s) || !s->isVisible()) continue;
            for (const QString &f : faults(s, s->widget(), area()->viewport()->rect()))
                ADD_FAILURE() << entry << ": " << describe(s->widget()).toStdString() << ": " << f.toStdString();
            ++forms;
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || topsBefore.contains(w) || w == mainFrm.get()) continue;
            for (const QString &f : faults(w, w, kScreen))
                ADD_FAILURE() << entry << ": window " << describe(w).toStdString() << ": " << f.toStdString();
            ++forms;
            w->close();
        }
        // Back to the panel alone.
        for (QMdiSubWindow *s : windows())
            if (!before.contains(s)) s->close();
        settle();
    }

    int entries = 0, forms = 0;
};

TEST_F(FormGeometryTest, EveryNavigationEntryOpensAFormThatFitsTheArea) {
    operatorWith(QStringLiteral("1"), everyRight(dm->AC_Sys_Invoice()));
    everyEntryOf("invoice panel", &TFrm_MainFrm::Image3Click);
    everyEntryOf("declaration panel", &TFrm_MainFrm::Image2Click);
    everyEntryOf("system management panel", &TFrm_MainFrm::Image8Click);
    // The administrator's system management shows every group.
    operatorWith(QStringLiteral("0"), {});
    everyEntryOf("administrator's system management panel", &TFrm_MainFrm::Image8Click);
    EXPECT_GT(entries, 30);
    EXPECT_GT(forms, 20);
}

// After a form whose frame left the area without a maximised window behind it (the area then
// shows the panel un-maximised), the panel's next form still fills the area.
TEST_F(FormGeometryTest, AfterAFormThatLeftTheAreaUnmaximisedTheNextFormFillsIt) {
    operatorWith(QStringLiteral("1"), everyRight(dm->AC_Sys_Invoice()));
    mainFrm->Image8Click();
    auto *panel = last<TNavPanel>();
    ASSERT_NE(panel, nullptr);
    QMdiSubWindow *panelWindow = windows().last();
    QWidget *first = panel->openForm(QStringLiteral("当期数据介质导出"), QStringLiteral("TFrm_CurrentTransDataExp"));
    ASSERT_NE(first, nullptr);
    settle();
    QMdiSubWindow *frame = windows().last();
    area()->removeSubWindow(frame);
    frame->deleteLater();
    settle();
    panelWindow->showNormal();
    area()->setActiveSubWindow(panelWindow);
    settle();
    ASSERT_FALSE(panelWindow->isMaximized());
    QWidget *next = panel->openForm(QStringLiteral("系统设置"), QStringLiteral("TFrm_Mana"));
    ASSERT_NE(next, nullptr);
    settle();
    QMdiSubWindow *nextFrame = windows().last();
    EXPECT_EQ(nextFrame->widget(), next);
    EXPECT_TRUE(nextFrame->isMaximized());
    EXPECT_EQ(nextFrame->geometry(), area()->viewport()->rect());
}

}  // namespace
