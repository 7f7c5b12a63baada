// Every form a navigation entry opens, on a 1024 x 768 screen: its window lies inside the main
// window's area (or, for a window of its own, on the screen), and no label or button of it is cut
// (each is at least as large as its size hint asks). Every entry of the three panels is picked with
// the mouse; the modal windows an entry brings up are checked the same way and then answered.
// Picked again while its form is open, an entry brings that form to the front and opens no other.
#include "test_nav_fixture.h"

#include "qx/cellview/TCell.h"
#include "qx/main/NavPanel.h"
#include "qx/main/OnlineFiling.h"
#include "qx/ui/AreaWindow.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDialog>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QTextDocument>
#include <QPointer>
#include <QScrollArea>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <unistd.h>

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

// The widest line of `text` in `fm`.
int widest(const QFontMetrics &fm, const QString &text) {
    int w = 0;
    for (const QString &line : text.split(QLatin1Char('\n'))) w = qMax(w, fm.horizontalAdvance(line));
    return w;
}

// The text a label shows (a rich text without its markup).
QString shownText(const QLabel *l) {
    if (l->textFormat() == Qt::PlainText || (l->textFormat() == Qt::AutoText && !Qt::mightBeRichText(l->text())))
        return l->text();
    QTextDocument doc;
    doc.setHtml(l->text());
    return doc.toPlainText();
}

// The texts of `form` that are wider (or, wrapped, taller) than their room: labels, button
// captions, the headings of its lists, the texts of the sheet a workbook shows, and a line box too narrow for its text that shows neither
// its start nor its whole text as its tip.
QStringList clippedTexts(const QWidget *form) {
    QStringList out;
    for (const QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(form)) continue;
        if (auto *l = qobject_cast<const QLabel *>(w)) {
            const QString t = shownText(l);
            if (t.isEmpty() || l->pixmap().cacheKey() != 0) continue;
            const QRect room = l->contentsRect().adjusted(l->margin(), l->margin(), -l->margin(), -l->margin());
            if (l->wordWrap()) {
                const int need = l->heightForWidth(l->width());
                if (need > l->height() + 1)
                    out << QStringLiteral("%1 wraps to %2 pixels high in %3").arg(describe(w)).arg(need).arg(text(l->size()));
            } else if (const int need = widest(l->fontMetrics(), t); need > room.width() + 1) {
                out << QStringLiteral("%1 is %2 pixels wide in %3").arg(describe(w)).arg(need).arg(room.width());
            }
        } else if (auto *b = qobject_cast<const QAbstractButton *>(w)) {
            QString t = b->text();
            t.remove(QRegularExpression(QStringLiteral("&(?!&)")));
            if (t.isEmpty()) continue;
            const int icon = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
            if (const int need = widest(b->fontMetrics(), t) + icon; need > b->width())
                out << QStringLiteral("%1 is %2 pixels wide in %3").arg(describe(w)).arg(need).arg(b->width());
        } else if (auto *h = qobject_cast<const QHeaderView *>(w); h && h->orientation() == Qt::Horizontal && h->model()) {
            const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
            for (int i = 0; i < h->count(); ++i) {
                if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
                const QString t = h->model()->headerData(i, Qt::Horizontal).toString();
                if (const int need = widest(h->fontMetrics(), t) + margin; need > h->sectionSize(i) + 1)
                    out << QStringLiteral("heading \"%1\" of %2 is %3 pixels wide in %4")
                               .arg(t, h->parentWidget()->objectName())
                               .arg(need)
                               .arg(h->sectionSize(i));
            }
        } else if (auto *c = dynamic_cast<const qx::cellview::TCell *>(w)) {
            const int sheet = c->GetCurSheet();
            if (const QStringList cut = c->clippedTexts(sheet); !cut.isEmpty())
                out << QStringLiteral("workbook %1, sheet %2, shows the texts of %3 cut")
                           .arg(c->objectName())
                           .arg(sheet)
                           .arg(cut.join(QStringLiteral(", ")));
        } else if (auto *e = qobject_cast<const QLineEdit *>(w); e && !e->text().isEmpty() && !e->hasFocus()) {
            // The room of its text, as the box lays it out: inside its frame and margins.
            const QMargins m = e->textMargins();
            const int frame = e->hasFrame() ? 2 * e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, e) : 0;
            const int room = e->contentsRect().width() - m.left() - m.right() - frame - 4;
            if (widest(e->fontMetrics(), e->text()) > room && (e->cursorPosition() != 0 || e->toolTip() != e->text()))
                out << QStringLiteral("line box \"%1\" is too narrow and shows %2")
                           .arg(e->text(), e->cursorPosition() != 0 ? QStringLiteral("its end") : QStringLiteral("no tip"));
        }
    }
    return out;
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
    out << clippedTexts(form);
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
            seen << className(w);
            for (const QString &f : faults(w, w, kScreen)) ADD_FAILURE() << entry << ": modal " << describe(w).toStdString() << ": " << f.toStdString();
            if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            else w->close();
        });
        poll.start();
        const QPointer<QPushButton> itemLeft = item;   // an entry may close its panel
        QTest::mouseClick(item, Qt::LeftButton);
        settle();
        if (twice && itemLeft) pickAgain(itemLeft, entry, before, topsBefore);
        poll.stop();
        for (QMdiSubWindow *s : windows()) {
            if (before.contains(s) || !s->isVisible()) continue;
            for (const QString &f : faults(s, s->widget(), area()->viewport()->rect()))
                ADD_FAILURE() << entry << ": " << describe(s->widget()).toStdString() << ": " << f.toStdString();
            seen << className(s->widget());
            ++forms;
            // A picture of the screen with the form, for looking at, when QX_SHOTS_DIR names a folder.
            if (const QString dir = qEnvironmentVariable("QX_SHOTS_DIR"); !dir.isEmpty() && QDir().mkpath(dir))
                mainFrm->grab().save(QDir(dir).filePath(className(s->widget()) + QStringLiteral(".png")));
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible() || topsBefore.contains(w) || w == mainFrm.get()) continue;
            for (const QString &f : faults(w, w, kScreen))
                ADD_FAILURE() << entry << ": window " << describe(w).toStdString() << ": " << f.toStdString();
            seen << className(w);
            ++forms;
            w->close();
        }
        // Back to the panel alone.
        for (QMdiSubWindow *s : windows())
            if (!before.contains(s)) s->close();
        settle();
    }

    // The entry picked again, from its panel in front, while what it opened is still open: no
    // second window opens, and the form it opened comes to the front.
    void pickAgain(QPushButton *item, const std::string &entry, const QList<QMdiSubWindow *> &before,
                   const QList<QWidget *> &topsBefore) {
        auto visibleTops = [] {
            QList<QWidget *> out;
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible()) out << w;
            return out;
        };
        ++pickedTwice;
        // A modal window up (a wizard that holds the program) keeps the operator from the panel.
        if (QApplication::activeModalWidget()) return;
        const QList<QMdiSubWindow *> first = windows();
        const QList<QWidget *> firstTops = visibleTops();
        QMdiSubWindow *opened = nullptr;
        for (QMdiSubWindow *s : first)
            if (!before.contains(s) && s->isVisible()) opened = s;
        // An entry that left nothing open (its window was modal, answered and gone; or it only
        // spoke) has nothing to bring to the front.
        bool ownWindow = false;
        for (QWidget *w : firstTops) ownWindow = ownWindow || !topsBefore.contains(w);
        if (!opened && !ownWindow) return;
        for (QMdiSubWindow *s : before)
            if (qobject_cast<TNavPanel *>(s->widget()) && area()->subWindowList().contains(s)) area()->setActiveSubWindow(s);
        settle();
        QTest::mouseClick(item, Qt::LeftButton);
        settle();
        for (QMdiSubWindow *s : windows())
            if (!first.contains(s) && s->isVisible()) {
                ADD_FAILURE() << entry << ": picked again, opens a second " << describe(s->widget()).toStdString();
            }
        for (QWidget *w : visibleTops())
            if (!firstTops.contains(w) && !topsBefore.contains(w)) {
                ADD_FAILURE() << entry << ": picked again, opens a second window " << describe(w).toStdString();
            }
        if (opened && area()->subWindowList().contains(opened)) {
            EXPECT_EQ(area()->activeSubWindow(), opened) << entry << ": picked again, its form is not brought to the front";
        }
    }

    static QString className(const QWidget *w) {
        return QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
    }

    bool twice = false;   // each entry is picked a second time while what it opened is open
    int entries = 0, forms = 0, pickedTwice = 0;
    QSet<QString> seen;   // the classes of the forms measured
};

// Taxpayers who, between them, reach the form behind every entry of the declaration panel: the
// prepayment returns of type A (single enterprise, head office) and B, the annual settlement's
// wizard, the investors' returns of each kind (one investor and a partnership) and the
// financial statements of each family.
struct Taxpayer {
    const char *name;
    const char *cyl;        // pure-profit-rate flag: "0" type A, "1" type B
    int declarationKind;    // 0 single enterprise, 1 head office, 2 branch
    const char *branchFlag; // "01": branches in other regions
    int investors;
    const char *investorKind;   // "01" audited, "02" fixed amount, "03" assessed
    const char *statements;     // the financial statements' family
};
const Taxpayer kTaxpayers[] = {
    {"a prepayment taxpayer of type A", "0", 0, "", 1, "01", "0"},
    {"a head office", "0", 1, "01", 2, "03", "5"},
    {"a taxpayer of type B", "1", 0, "", 1, "02", "4"},
};

void setTaxpayer(const Taxpayer &t) {
    auto *trans = qx::main::GTrans;
    trans->CYL = QString::fromLatin1(t.cyl);
    trans->qysdssblx = t.declarationKind;
    trans->EXISTFZJG = QString::fromLatin1(t.branchFlag);
    trans->qysdshjlx = 1;
    trans->SubOrgs.clear();
    if (t.declarationKind == 1)
        for (int i = 0; i < 3; ++i)
            trans->SubOrgs.push_back({QStringLiteral("33010000000%1").arg(100 + i), QStringLiteral("第%1分公司").arg(i + 1)});
    qx::common::TPartner partner;
    partner.RTN_ID = QStringLiteral("1");
    trans->PartnerInfo.assign(size_t(t.investors), partner);
    trans->GRDZHHHQYGRSDSLX = QString::fromLatin1(t.investorKind);
    trans->CWBBLX_NEW = QString::fromLatin1(t.statements);
    trans->CWBBLX = QStringLiteral("1");
}

// Each entry is picked a second time while what it opened is open: that form comes to the front
// (in the area, or a window of its own such as a wizard) and no second one opens.
TEST_F(FormGeometryTest, EveryNavigationEntryOpensOneFormThatFitsTheArea) {
    twice = true;
    operatorWith(QStringLiteral("1"), everyRight(dm->AC_Sys_Invoice()));
    everyEntryOf("invoice panel", &TFrm_MainFrm::Image3Click);
    for (const Taxpayer &t : kTaxpayers) {
        setTaxpayer(t);
        everyEntryOf((std::string("declaration panel of ") + t.name).c_str(), &TFrm_MainFrm::Image2Click);
    }
    everyEntryOf("system management panel", &TFrm_MainFrm::Image8Click);
    // The administrator's system management shows every group.
    operatorWith(QStringLiteral("0"), {});
    everyEntryOf("administrator's system management panel", &TFrm_MainFrm::Image8Click);
    EXPECT_GT(entries, 30);
    EXPECT_GT(forms, 20);
    // The forms that only some taxpayers reach were among those measured.
    for (const char *form : {"TFrm_QYSDSYJ", "TFrm_QYSDSYJB", "TFrm_Wizard_First", "TFrm_QSQYSDS",
                             "TFrm_Wizard_First_GRDZQYTZZGRSDSHZSB", "TFrm_Wiszard_First_HHQYTZZGRSDSHZ",
                             "TFrm_GRDZHHHQYGRSDSSB_CZ", "TFrm_GRDZHHHQYGRSDSSB_HD", "TFrm_GRDZHHHQYGRSDSSB_DE",
                             "TFrm_Wiszard_GRSDS_CZHJ", "TFrm_GRDZHHQS", "TFrm_WiszardGL", "TFrm_TaxSearch"})
        EXPECT_TRUE(seen.contains(QLatin1String(form))) << form << " was not opened";
    EXPECT_GT(pickedTwice, 30);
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

// A form minimised in the area and picked again from its panel comes back: shown at its size, not
// minimised, as the area's active window.
TEST_F(FormGeometryTest, AMinimisedFormPickedAgainComesBackRestoredInFront) {
    operatorWith(QStringLiteral("1"), everyRight(dm->AC_Sys_Invoice()));
    mainFrm->Image8Click();
    auto *panel = last<TNavPanel>();
    ASSERT_NE(panel, nullptr);
    QWidget *form = panel->openForm(QStringLiteral("系统设置"), QStringLiteral("TFrm_Mana"));
    ASSERT_NE(form, nullptr);
    settle();
    auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
    ASSERT_NE(frame, nullptr);
    frame->showMinimized();
    area()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(panel->parentWidget()));
    settle();
    ASSERT_TRUE(frame->isMinimized());
    EXPECT_EQ(panel->openForm(QStringLiteral("系统设置"), QStringLiteral("TFrm_Mana")), form);
    settle();
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(area()->activeSubWindow(), frame);
    EXPECT_GE(frame->height(), form->minimumSizeHint().height());
    frame->close();
    settle();
}

}  // namespace

namespace {

// The link list of the online filing shows each declaration's whole caption, however long, in a
// window that fills the area.
TEST_F(FormGeometryTest, TheOnlineFilingLinksShowTheirWholeCaptions) {
    // The browser's sandbox refuses to run as root (the test machines run as root).
    if (::geteuid() == 0) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    auto *browser = new TFrm_OnLineLevy;
    qx::ui::showInArea(*area(), browser, true);
    settle();
    const QStringList captions{QStringLiteral("企业所得税(企业所得税月（季）度预缴纳税申报表(A类))  "),
                               QStringLiteral("企业所得税(扣缴企业所得税报告表)  "),
                               QStringLiteral("财务报表(资产负债表、利润表、现金流量表)  ")};
    browser->open({QStringLiteral("about:blank"), {QStringLiteral("about:blank"), QStringLiteral("about:blank"),
                                                   QStringLiteral("about:blank")}, captions});
    settle();
    QMdiSubWindow *frame = windows().last();
    ASSERT_EQ(frame->widget(), browser);
    for (const QString &f : faults(frame, browser, area()->viewport()->rect())) ADD_FAILURE() << f.toStdString();
    ASSERT_EQ(browser->UrlLabels.size(), size_t(3));
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(shownText(browser->UrlLabels[i]).trimmed(), captions[int(i)].trimmed());
    frame->close();
    settle();
}

}  // namespace
