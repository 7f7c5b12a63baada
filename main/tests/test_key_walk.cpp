// Every window of the form catalogue driven by the keys alone: it opens with the focus on an input
// of its own, Tab goes round its controls, reaching every enabled button and coming back to where
// it started (no grid, sheet or frame keeps it), and Esc closes it. The windows are found from the
// catalogue and opened through the invoice panel as the navigation opens them; the walk is cut
// into slices of the catalogue.
#include "catalogue_walk.h"

#include "qx/main/FormCatalogue.h"
#include "qx/main/InvoiceNav.h"
#include "qx/invoice/InvoiceManual.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/KeyPaths.h"

#include "qx/cellview/TCell.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <iostream>

using namespace qx::main;
using namespace catalogue_walk;

namespace key_walk_test {

constexpr size_t kSlices = 4;

// The buttons of `form` the operator presses: push and tool buttons of the form itself that show
// and are enabled, not the parts of another control (a sheet's tabs, a spin box's arrows, a
// calendar's pages, a grid's cells).
QList<QAbstractButton *> buttonsOf(QWidget *form) {
    QList<QAbstractButton *> out;
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
        if (!qobject_cast<QPushButton *>(b) && !qobject_cast<QToolButton *>(b)) continue;
        if (qx::ui::formOf(b) != form || !b->isVisibleTo(form) || !b->isEnabled()) continue;
        bool part = false;
        for (QWidget *p = b->parentWidget(); p && p != form && !part; p = p->parentWidget())
            part = qobject_cast<QTabBar *>(p) || qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QCalendarWidget *>(p) ||
                   qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractItemView *>(p) ||
                   dynamic_cast<qx::cellview::TCell *>(p);
        if (!part) out << b;
    }
    return out;
}

// Where the cursor of a grid or sheet stands, for the control that has the focus (or holds it in
// an open edit): with the control, the state one Tab leaves behind.
QString stateOf(QWidget *focus) {
    QString s = QString::number(quintptr(focus), 16);
    for (QWidget *w = focus; w; w = w->parentWidget()) {
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) {
            const QModelIndex i = view->currentIndex();
            return s + QStringLiteral(" %1,%2").arg(i.row()).arg(i.column());
        }
        // A date box goes through its parts (day, month, year) with Tab before it lets go.
        if (auto *date = qobject_cast<QDateTimeEdit *>(w)) return s + QStringLiteral(" part %1").arg(date->currentSectionIndex());
        if (auto *cell = dynamic_cast<qx::cellview::TCell *>(w))
            return s + QStringLiteral(" %1,%2").arg(cell->GetCurrentCol()).arg(cell->GetCurrentRow());
        if (w->isWindow()) break;
    }
    return s;
}

// The sheet that has the focus in `focus` (or holds it in an open edit), else none.
qx::cellview::TCell *sheetOf(QWidget *focus) {
    for (QWidget *w = focus; w && !w->isWindow(); w = w->parentWidget())
        if (auto *cell = dynamic_cast<qx::cellview::TCell *>(w)) return cell;
    return nullptr;
}

// Whether the operator can type into the cell at (col, row) of the sheet's current sheet: the
// workbook is not read-only, the cell is not locked (input type 5), is no button, and its column
// and row show.
bool takesTyping(const qx::cellview::TCell *cell, int col, int row) {
    const int s = cell->GetCurSheet();
    return !cell->WorkbookReadonly() && cell->GetCellInput(col, row, s) != 5 &&
           !cell->workbook().inputRule(col, row, s).button && cell->GetColWidth(1, col, s) > 0 &&
           cell->GetRowHeight(1, row, s) > 0;
}

// The list or sheet that has the focus in `focus` when the operator types into none of its cells
// (a read-only sheet, a view that opens no editor): one stop of Tab, its rows moved by the arrows.
QWidget *readOnlyListOf(QWidget *focus) {
    if (qx::cellview::TCell *cell = sheetOf(focus)) return cell->WorkbookReadonly() ? cell : nullptr;
    auto *view = qobject_cast<QAbstractItemView *>(focus);
    return view && view->editTriggers() == QAbstractItemView::NoEditTriggers ? view : nullptr;
}

// Where `w` is in `window`, the window itself named as such.
QString at(const QWidget *w, const QWidget *window) {
    if (!w) return QStringLiteral("nothing");
    return w == window ? QStringLiteral("the window itself (%1)").arg(className(w)) : placeOf(w, window);
}

class KeyWalk : public CatalogueWalk {
protected:
    void visit(QWidget *form) override {
        const QString name = className(form);
        if (visited.contains(name)) return;
        visited << name;
        auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QWidget *window = frame ? static_cast<QWidget *>(frame) : form;
        settle();

        // The focus starts on an input of the form (on a control of it, where it has no input).
        bool hasInput = false;
        for (QWidget *w : form->findChildren<QWidget *>())
            hasInput = hasInput || (qx::ui::formOf(w) == form && qx::ui::takesTab(w, form) && qx::ui::isKeyInput(w));
        QWidget *start = QApplication::focusWidget();
        const bool inside = start && form->isAncestorOf(start);
        if (!inside || (hasInput && !qx::ui::isKeyInput(start))) {
            stuck << QStringLiteral("%1: opens with the focus on %2").arg(name, at(start, window));
            if (!inside) return;
        }

        // A sheet the form opens on has its cursor on a cell that takes typing, where the sheet
        // has one (a label, a title or a locked cell is no start).
        if (qx::cellview::TCell *cell = sheetOf(start)) {
            const int col = cell->GetCurrentCol(), row = cell->GetCurrentRow(), s = cell->GetCurSheet();
            bool typable = false;
            for (int r = 1; r < cell->GetRows(s) && !typable; ++r)
                for (int c = 1; c < cell->GetCols(s) && !typable; ++c) typable = takesTyping(cell, c, r);
            if (typable && !takesTyping(cell, col, row))
                stuck << QStringLiteral("%1: its sheet opens with the cursor on %2,%3 (\"%4\"), a cell that takes no typing")
                             .arg(name)
                             .arg(col)
                             .arg(row)
                             .arg(cell->GetCellString(col, row, s));
        }

        // Tab round the form until the focus is back where it started.
        QSet<QWidget *> reached{start};
        QSet<QString> states{stateOf(start)};
        QString trapped;
        bool back = false;
        for (int press = 0; press < 2000 && !back && trapped.isEmpty(); ++press) {
            QWidget *from = QApplication::focusWidget();
            QTest::keyClick(from, Qt::Key_Tab);
            QCoreApplication::processEvents();
            QWidget *to = QApplication::focusWidget();
            if (!to || !window->isAncestorOf(to)) {
                trapped = QStringLiteral("Tab from %1 leaves the window").arg(at(from, window));
                break;
            }
            if (to == window && frame) {
                trapped = QStringLiteral("Tab from %1 goes to the window's frame").arg(at(from, window));
                break;
            }
            reached << to;
            if (QWidget *list = readOnlyListOf(from); list && list == readOnlyListOf(to)) {
                trapped = QStringLiteral("Tab stays in the read-only list %1").arg(at(list, window));
                break;
            }
            if (to == start && to != from) back = true;
            else if (states.contains(stateOf(to)))
                trapped = QStringLiteral("Tab from %1 goes round without leaving %2").arg(at(from, window), at(to, window));
            states << stateOf(to);
            // A press that moved the focus back to where it started from a cell of the same
            // control (the start is a grid): one more round of its cells brings it back.
        }
        if (!back && trapped.isEmpty()) trapped = QStringLiteral("2000 presses of Tab never came back");
        if (!trapped.isEmpty()) stuck << name + QStringLiteral(": ") + trapped;
        for (QAbstractButton *b : buttonsOf(form))
            if (!reached.contains(b))
                stuck << QStringLiteral("%1: Tab never reaches the button \"%2\" (%3)").arg(name, b->text(), at(b, window));

        // Esc closes a window of the area, a dialog and a window of its own (nothing typed is
        // pending).
        if (!frame && !form->isWindow()) return;
        qx::ui::unsavedInputOf(form).saved();
        const QPointer<QWidget> alive(window);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus && window->isAncestorOf(focus) ? focus : form, Qt::Key_Escape);
        settle();
        if (alive && alive->isVisible()) stuck << name + QStringLiteral(": Esc does not close it");
        ++walked;
    }

    QSet<QString> visited;
    QStringList stuck;
    int walked = 0;

    // The operator's way to `target` and its press: Tab from where the keys are until it has
    // them, then Return. False (and said among the stuck) when Tab never gets there.
    bool pressByKeys(QWidget *target) {
        QWidget *window = target->window();
        for (int press = 0; press < 200 && QApplication::focusWidget() != target; ++press) {
            QWidget *from = QApplication::focusWidget();
            QTest::keyClick(from && from->window() == window ? from : window, Qt::Key_Tab);
            QCoreApplication::processEvents();
        }
        if (QApplication::focusWidget() != target) {
            QWidget *at = QApplication::focusWidget();
            stuck << QStringLiteral("%1: Tab never reaches \"%2\" (the keys are on %3)")
                         .arg(className(qx::ui::formOf(target)), target->property("text").toString(),
                              at ? placeOf(at, at->window()) : QStringLiteral("nothing"));
            return false;
        }
        QTest::keyClick(target, Qt::Key_Return);
        return true;
    }

    // Visits the windows that `step` opens in the area or as windows of their own.
    void visitWhatOpens(const std::function<void()> &step) {
        const QList<QMdiSubWindow *> before = windows();
        QList<QWidget *> topsBefore;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) topsBefore << w;
        step();
        settle();
        for (QMdiSubWindow *s : windows())
            if (!before.contains(s) && s->isVisible() && s->widget()) visit(s->widget());
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !topsBefore.contains(w) && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                visit(w);
    }
};

class KeyWalkTest : public KeyWalk, public ::testing::WithParamInterface<size_t> {};

TEST_P(KeyWalkTest, EveryWindowIsUsedByKeysAlone) {
    const QStringList names = formCatalogue().names();
    for (int i = 0; i < names.size(); ++i) {
        if (size_t(i) % kSlices != GetParam()) continue;
        SCOPED_TRACE(names[i].toStdString());
        openAndVisit(names[i]);
    }
    EXPECT_GT(walked, 0);
    std::cout << "walked by keys: " << QStringList(visited.values()).join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_TRUE(stuck.isEmpty()) << "the keys are stuck in:\n  " << stuck.join(QStringLiteral("\n  ")).toStdString();
}

// The windows that open through a step of their own, walked by keys as the catalogue's are, the
// step taken by keys too: the stub template chooser the panel's "存根联补录" opens (modally), the
// issued and the voided stub-record forms its "新增" opens for the template ticked, and the
// hand-written entry that "手工票录入" of the hand-written list opens.
TEST_F(KeyWalk, TheWindowsBehindAChooserAreReachedAndUsedByKeys) {
    ASSERT_NE(panel(), nullptr);
    QPushButton *stubItem = panel()->groupBar->item(QStringLiteral("发票开具"), QStringLiteral("存根联补录"));
    ASSERT_TRUE(stubItem && stubItem->isEnabled());
    // The chooser itself, walked as it runs.
    bool chooserSeen = false;
    withModal([&] { ASSERT_TRUE(pressByKeys(stubItem)) << stuck.join(QLatin1Char('\n')).toStdString(); }, [&](QWidget *chooser) {
        chooserSeen = qobject_cast<TFrm_Wizard_SelectInvoiceCell_stub *>(chooser) != nullptr;
        visit(chooser);
        if (chooser->isVisible()) chooser->close();
    });
    EXPECT_TRUE(chooserSeen) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // Each kind of stub by keys: its choice (an arrow in the kinds) and "新增" on the template
    // the chooser ticks first.
    const struct {
        int arrows;
        const char *form;
    } kinds[] = {{0, "TFrm_IssuedInvoiceStubRecord"}, {1, "TFrm_InvalidInvoiceStubRecord"}};
    for (const auto &kind : kinds) {
        visitWhatOpens([&] {
            withModal([&] { ASSERT_TRUE(pressByKeys(stubItem)) << stuck.join(QLatin1Char('\n')).toStdString(); }, [&](QWidget *w) {
                auto *chooser = qobject_cast<TFrm_Wizard_SelectInvoiceCell_stub *>(w);
                if (!chooser) {
                    w->close();
                    return;
                }
                if (kind.arrows > 0) {
                    pressByKeys(chooser->rb_Issued);
                    for (int i = 0; i < kind.arrows; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
                }
                if (!pressByKeys(chooser->btn_Add) && chooser->isVisible()) chooser->close();
            });
        });
        EXPECT_TRUE(visited.contains(QString::fromLatin1(kind.form)))
            << kind.form << " not reached: " << dialogs.messages().join(QLatin1Char('|')).toStdString();
    }
#ifndef QX_SECOND_LIBRARY
    // The hand-written entry: its lot in use, its template, and "手工票录入" pressed by keys in its list.
    execInv(QStringLiteral("update CN_SELLLIST set ZBI_INVOICECODE='P7111'"));
    execInv(QStringLiteral("update CN_STOREBOOK set INVOICSERIAL='P7111'"));
    execInv(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID,ZPT_NAME,ZPT_IFWB,ZPT_IFHD,ZPT_CELLNAME) "
                           "values ('018','手工发票（服务百元）',0,0,'fp018.cll')"));
    ASSERT_EQ(GTrans_Invoice->PRefresh(), 1);
    QPushButton *handItem = panel()->groupBar->item(QStringLiteral("发票开具"), QStringLiteral("手工发票录入"));
    ASSERT_TRUE(handItem && handItem->isEnabled());
    // The list was walked before (its visit ends with Esc): opened again for its button.
    pressByKeys(handItem);
    settle();
    auto *list = last<qx::invoice::Tfm_InvoiceListMgr>();
    ASSERT_NE(list, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString() << "\n"
                             << stuck.join(QLatin1Char('\n')).toStdString();
    visitWhatOpens([&] { pressByKeys(list->btn_Add); });
    EXPECT_TRUE(visited.contains(QStringLiteral("Tfm_InvoiceMakeOutManual")))
        << dialogs.messages().join(QLatin1Char('|')).toStdString();
#endif
    std::cout << "walked by keys: " << QStringList(visited.values()).join(QStringLiteral(", ")).toStdString() << std::endl;
    EXPECT_TRUE(stuck.isEmpty()) << "the keys are stuck in:\n  " << stuck.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Slices, KeyWalkTest, ::testing::Range(size_t(0), kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return "Slice" + std::to_string(info.param + 1) + "Of" + std::to_string(kSlices);
                         });

}  // namespace key_walk_test
