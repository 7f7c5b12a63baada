// Every window of the form catalogue driven by the keys alone: it opens with the focus on an input
// of its own, Tab goes round its controls, reaching every enabled button and coming back to where
// it started (no grid, sheet or frame keeps it), and Esc closes it. The windows are found from the
// catalogue and opened through the invoice panel as the navigation opens them; the walk is cut
// into slices of the catalogue.
#include "catalogue_walk.h"

#include "qx/main/FormCatalogue.h"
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
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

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

// Where `w` is in `window`, the window itself named as such.
QString at(const QWidget *w, const QWidget *window) {
    if (!w) return QStringLiteral("nothing");
    return w == window ? QStringLiteral("the window itself (%1)").arg(className(w)) : placeOf(w, window);
}

class KeyWalkTest : public CatalogueWalk, public ::testing::WithParamInterface<size_t> {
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

        // Esc closes a window of the area and a dialog (nothing typed is pending).
        if (!frame && !qobject_cast<QDialog *>(form)) return;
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
};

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

INSTANTIATE_TEST_SUITE_P(Slices, KeyWalkTest, ::testing::Range(size_t(0), kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return "Slice" + std::to_string(info.param + 1) + "Of" + std::to_string(kSlices);
                         });

}  // namespace key_walk_test
