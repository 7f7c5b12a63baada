// Every window the form catalogue opens, closed by every path after the operator typed into it:
// each asks before the typed input is dropped, unless it says why it keeps none. The windows are
// found from the catalogue, each opened through the invoice panel as the navigation opens it; a
// modal window is checked while it runs.
#include "test_nav_fixture.h"

#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/NavPanel.h"
#include "qx/ui/AreaWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <iostream>

using namespace qx::main;

namespace {

const QString kSaveQuestion = QStringLiteral("是否保存录入的数据？");
const QString kDropQuestion = QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？");
const QString kExitQuestion = QStringLiteral("您确认退出系统吗？");

bool asked(const QStringList &messages) {
    return messages.contains(kSaveQuestion) || messages.contains(kDropQuestion);
}

QString className(const QWidget *w) {
    return QString::fromLatin1(w->metaObject()->className()).section(QStringLiteral("::"), -1);
}

// A character typed into `w`, a control that takes typing: true when what it shows changed (a
// grid's cell editor stays open, as the operator leaves it before closing).
bool typeInto(QWidget *w) {
    const QList<QString> keys{QStringLiteral("7"), QStringLiteral("a")};
    if (auto *line = qobject_cast<QLineEdit *>(w)) {
        if (line->isReadOnly() || qobject_cast<QAbstractSpinBox *>(line->parentWidget())) return false;
        if (auto *combo = qobject_cast<QComboBox *>(line->parentWidget()); combo && combo->lineEdit() != line) return false;
        for (const QString &k : keys) {
            const QString before = line->text();
            line->setFocus();
            QTest::keyClicks(line, k);
            if (line->text() != before) return true;
        }
        return false;
    }
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
        if (spin->isReadOnly()) return false;
        const QString before = spin->text();
        spin->setFocus();
        QTest::keyClick(spin, Qt::Key_Up);
        if (spin->text() == before) QTest::keyClick(spin, Qt::Key_Down);
        return spin->text() != before;
    }
    if (auto *text = qobject_cast<QTextEdit *>(w)) {
        if (text->isReadOnly()) return false;
        text->setFocus();
        QTest::keyClicks(text, keys.front());
        return true;
    }
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
        if (plain->isReadOnly()) return false;
        plain->setFocus();
        QTest::keyClicks(plain, keys.front());
        return true;
    }
    if (auto *cell = dynamic_cast<qx::cellview::TCell *>(w)) {
        // The first cell of the sheet shown that takes typing (not locked, no button, no list to
        // pick from only): the cursor goes there as the operator's click or arrow takes it.
        const qx::cell::Workbook &wb = cell->workbook();
        if (wb.options().readOnly) return false;
        const int sheet = cell->GetCurSheet();
        cell->setFocus();
        for (int r = 1; r < cell->GetRows(sheet); ++r)
            for (int c = 1; c < cell->GetCols(sheet); ++c) {
                const qx::cell::InputRule rule = wb.inputRule(c, r, sheet);
                if (rule.locked() || rule.button || (!rule.dropItems.isEmpty() && rule.dropStyle == 4)) continue;
                if (wb.colWidth(sheet, c) == 0 || wb.rowHeight(sheet, r) == 0) continue;
                cell->MoveToCell(c, r);
                if (cell->GetCurrentCol() != c || cell->GetCurrentRow() != r) continue;
                // The edit is ended with Return, as the operator leaves a cell: a text the cell's
                // rules refuse leaves it as it was, and the next key or cell is tried; a value that
                // changed is the form's typed input.
                const QString before = cell->GetCellString(c, r, sheet);
                for (const QString &k : keys) {
                    QTest::keyClicks(cell, k);
                    if (!cell->isEditing()) continue;
                    QLineEdit *editor = nullptr;
                    for (QLineEdit *e : cell->findChildren<QLineEdit *>())
                        if (e->isVisible()) editor = e;
                    if (!editor) continue;
                    QTest::keyClick(editor, Qt::Key_Return);
                    if (cell->GetCellString(c, r, sheet) == before) continue;
                    EXPECT_TRUE(qx::ui::unsavedInputOf(qx::ui::formOf(cell)).pending())
                        << className(qx::ui::formOf(cell)).toStdString() << ": cell (" << c << ", " << r
                        << ") changed by typing and not counted";
                    return true;
                }
            }
        return false;
    }
    if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model() &&
                                                          view->editTriggers() != QAbstractItemView::NoEditTriggers) {
        const QAbstractItemModel *m = view->model();
        auto *table = qobject_cast<QTableWidget *>(view);
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex index = m->index(r, c);
                if (!(m->flags(index) & Qt::ItemIsEditable) || view->indexWidget(index)) continue;
                if (table && (table->isColumnHidden(c) || table->isRowHidden(r))) continue;
                view->setFocus();
                view->setCurrentIndex(index);
                view->edit(index);
                auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(index));
                if (!editor) continue;
                for (const QString &k : keys) {
                    const QString before = editor->text();
                    QTest::keyClicks(editor, k);
                    if (editor->text() != before) return true;
                }
                QTest::keyClick(editor, Qt::Key_Escape);
            }
        return false;
    }
    return false;
}

// A choice the operator makes in `w` (a drop list, a box to tick): true when it changed.
bool chooseIn(QWidget *w) {
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && !combo->isEditable() && combo->count() > 1) {
        const int before = combo->currentIndex();
        combo->setFocus();
        QTest::keyClick(combo, before + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up);
        return combo->currentIndex() != before;
    }
    if (auto *box = qobject_cast<QCheckBox *>(w)) {
        const bool before = box->isChecked();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        return box->isChecked() != before;
    }
    return false;
}

// Whether the operator can change what `w` holds: a box that takes typing, a number or date, a
// choice of more than one entry, a box to tick, a slider, a grid or list whose items take typing or
// ticks, a workbook that is not read-only. The line inside a spin box or a drop list is its part.
bool operatorCanChange(QWidget *w) {
    if (auto *line = qobject_cast<QLineEdit *>(w))
        return !line->isReadOnly() && !qobject_cast<QAbstractSpinBox *>(line->parentWidget()) &&
               !qobject_cast<QComboBox *>(line->parentWidget());
    if (auto *text = qobject_cast<QTextEdit *>(w)) return !text->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) return !plain->isReadOnly();
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) return !spin->isReadOnly();
    if (auto *combo = qobject_cast<QComboBox *>(w)) return combo->isEditable() || combo->count() > 1;
    if (auto *button = qobject_cast<QAbstractButton *>(w)) return button->isCheckable();
    if (auto *slider = qobject_cast<QAbstractSlider *>(w)) return !qobject_cast<QScrollBar *>(slider);
    if (auto *cell = dynamic_cast<qx::cellview::TCell *>(w)) return !cell->workbook().options().readOnly;
    if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model() && !qobject_cast<QHeaderView *>(view)) {
        // A drop list's own list is its part (as a grid's headers are the grid's).
        if (qobject_cast<QComboBox *>(view->window()->parentWidget())) return false;
        const QAbstractItemModel *m = view->model();
        const bool edits = view->editTriggers() != QAbstractItemView::NoEditTriggers;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(r, c);
                const Qt::ItemFlags f = m->flags(i);
                const bool tick = (f & Qt::ItemIsUserCheckable) && i.data(Qt::CheckStateRole).isValid();
                if (tick || (edits && (f & Qt::ItemIsEditable))) return true;
            }
    }
    return false;
}

// Where `w` is in `form`: its class and name, then those of each widget around it.
QString placeOf(const QWidget *w, const QWidget *form) {
    QStringList out;
    for (; w && w != form; w = w->parentWidget()) out << className(w) + QLatin1Char(' ') + w->objectName();
    return out.join(QStringLiteral(" in "));
}

// The controls of `form` in the order the focus chain visits them (the rest after), only those of
// the form itself that show.
QList<QWidget *> controlsOf(QWidget *form) {
    QList<QWidget *> out;
    QSet<QWidget *> seen;
    auto take = [&](QWidget *w) {
        if (seen.contains(w)) return;
        seen.insert(w);
        if (qx::ui::formOf(w) == form && w->isVisibleTo(form) && w->isEnabled() && qx::ui::countsAsInput(w)) out << w;
    };
    for (QWidget *w = form->nextInFocusChain(); w && w != form && !seen.contains(w); w = w->nextInFocusChain()) take(w);
    for (QWidget *w : form->findChildren<QWidget *>()) take(w);
    return out;
}

// Types into the first control of `form` that takes typing, else makes a choice in the first
// that offers one; the control, or null.
QWidget *typeIntoFirstInput(QWidget *form) {
    const QList<QWidget *> controls = controlsOf(form);
    for (QWidget *w : controls)
        if (typeInto(w)) return w;
    for (QWidget *w : controls)
        if (chooseIn(w)) return w;
    return nullptr;
}

// Whether `form` holds a control that takes input at all, shown or not (one that shows only after
// a step of the form, such as picking a record).
bool hasHiddenInput(QWidget *form) {
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (qx::ui::formOf(w) != form || !qx::ui::countsAsInput(w)) continue;
        if (operatorCanChange(w)) return true;
        // A grid that takes typing once it has rows.
        if (auto *view = qobject_cast<QAbstractItemView *>(w);
            view && !qobject_cast<QHeaderView *>(view) && view->editTriggers() != QAbstractItemView::NoEditTriggers)
            return true;
    }
    return false;
}

// The first button of `form` that shows and whose caption starts with one of `captions`.
QAbstractButton *buttonOf(QWidget *form, const QStringList &captions) {
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>()) {
        if (qx::ui::formOf(b) != form || !b->isVisibleTo(form) || !b->isEnabled()) continue;
        QString t = b->text();
        t.remove(QLatin1Char('&')).remove(QLatin1Char(' '));
        for (const QString &c : captions)
            if (t.startsWith(c)) return b;
    }
    return nullptr;
}
// Its OK button, and its own exit button.
QAbstractButton *okButton(QWidget *form) { return buttonOf(form, {QStringLiteral("确定")}); }
QAbstractButton *exitButton(QWidget *form) { return buttonOf(form, {QStringLiteral("退出"), QStringLiteral("关闭")}); }

class CloseAsksTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        qx::ui::installWindowPlacement();
        mainFrm->showNormal();
        mainFrm->setGeometry(0, 0, 1024, 768);
        settle();
        ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QStringLiteral("/cll"), folder->file(QStringLiteral("cll"))));
        invoiceTaxpayer();
        offerTemplates({QStringLiteral("001")});
        addBatch(QStringLiteral("000000000000009"), QStringLiteral("2024-3"));
        QStringList rights{QStringLiteral("020")};
        qx::db::Query q(dm->AC_Sys_Invoice(), QStringLiteral("select U_MENUID from U_MENU"));
        for (q.open(); !q.eof(); q.next()) rights << q.text(0);
        operatorWith(QStringLiteral("1"), rights);
    }

    TNavPanel *panel() {
        if (!panel_) {
            mainFrm->Image3Click();
            settle();
            panel_ = last<TNavPanel>();
        }
        return panel_;
    }

    struct Path {
        const char *name;
        bool areaOnly;
        bool leavesProgram = false;
        std::function<bool(QWidget *form, QWidget *window)> run;
        // Whether the window offers the path (all do when unset).
        std::function<bool(QWidget *form)> applies = {};
    };

    std::vector<Path> paths() {
        // A key no control of the form takes (sent to the form, it climbs to its window).
        auto key = [](QWidget *form, int k, Qt::KeyboardModifiers m) {
            QTest::keyClick(form, Qt::Key(k), m);
            return true;
        };
        return {
            {"the window's close button", false, false, [](QWidget *, QWidget *window) { window->close(); return true; }},
            {"Ctrl+F4", true, false, [key](QWidget *form, QWidget *) { return key(form, Qt::Key_F4, Qt::ControlModifier); }},
            {"its exit button", false, false,
             [](QWidget *form, QWidget *) {
                 QTest::mouseClick(exitButton(form), Qt::LeftButton);
                 return true;
             },
             [](QWidget *form) { return exitButton(form) != nullptr; }},
            // Esc closes a window of the area and a dialog (a window of its own of another kind
            // keeps Esc for its controls).
            {"Esc", false, false, [key](QWidget *form, QWidget *) { return key(form, Qt::Key_Escape, Qt::NoModifier); },
             [](QWidget *form) { return qobject_cast<QMdiSubWindow *>(form->parentWidget()) || qobject_cast<QDialog *>(form); }},
            {"closing the main window", true, true,
             [this](QWidget *, QWidget *) {
                 mainFrm->close();
                 return true;
             }},
        };
    }

    // Types into the window and closes it by every path, keeping it open (取消) each time; at
    // the end 否 drops the input and it goes.
    void check(QWidget *form) {
        QString name = className(form);
        if (checked.contains(name)) return;
        checked << name;
        if (const QByteArray only = qgetenv("QX_CLOSE_ONLY"); !only.isEmpty() && only != "*" && !QString::fromLatin1(only).split(QLatin1Char(',')).contains(name)) return;
        if (const QString why = qx::ui::keepsNoInputWhy(form); !why.isEmpty()) {
            // Only a window whose every control the operator can change picks what it shows
            // (notInput) keeps nothing a close could lose.
            optedOut << name + QStringLiteral(": ") + why;
            for (QWidget *w : controlsOf(form))
                EXPECT_FALSE(operatorCanChange(w))
                    << name.toStdString() << " keeps no input (" << why.toStdString() << ") yet takes it in "
                    << placeOf(w, form).toStdString();
            return;
        }
        auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QWidget *window = frame ? static_cast<QWidget *>(frame) : form;
        const QPointer<QWidget> alive(form);
        QWidget *input = typeIntoFirstInput(form);
        if (input) name += QStringLiteral(" (typed into %1 %2)").arg(className(input), input->objectName());
        if (!input) {
            // A window with nothing to type into has nothing to lose; one whose boxes show only
            // after a step of its own (picking a record, "增加") has its own test.
            if (hasHiddenInput(form)) notReached << name;
            else noInput << name;
            return;
        }
        ++typedInto;
        const char *current = "";
        if (qEnvironmentVariableIsSet("QX_CLOSE_ONLY"))
            QObject::connect(form, &QObject::destroyed, [&current] { std::cout << "destroyed during " << current << std::endl; });
        for (const Path &p : paths()) {
            if ((p.areaOnly && !frame) || (p.applies && !p.applies(form))) continue;
            current = p.name;
            dialogs.clear();
            // Closing the main window asks whether to leave the program first.
            if (p.leavesProgram) dialogs.queueButton(qx::ui::Yes);
            dialogs.queueButton(qx::ui::Cancel);
            if (!p.run(form, window)) continue;
            settle();
            const QStringList said = dialogs.messages();
            if (qEnvironmentVariableIsSet("QX_CLOSE_ONLY"))
                std::cout << name.toStdString() << ", " << p.name << ": " << said.join(QStringLiteral(" | ")).toStdString() << std::endl;
            EXPECT_TRUE(asked(said)) << name.toStdString() << ", " << p.name << ": asked "
                                     << said.join(QStringLiteral(" | ")).toStdString();
            if (said.contains(kDropQuestion)) dropOnly.insert(name);
            if (!alive) {
                ADD_FAILURE() << name.toStdString() << ", " << p.name << ": closed without keeping the input";
                return;
            }
            EXPECT_TRUE(window->isVisible()) << name.toStdString() << ", " << p.name << ": 取消 did not keep it open";
            if (!window->isVisible()) return;
            // A path that closed other windows (the main window's) leaves the panel to be opened again.
        }
        // 否 to "是否保存…", 是 to "是否放弃…": the input is dropped and the window goes.
        const bool dropOnly = dialogs.messages().contains(kDropQuestion);
        dialogs.clear();
        dialogs.queueButton(dropOnly ? qx::ui::Yes : qx::ui::No);
        window->close();
        settle();
        EXPECT_TRUE(asked(dialogs.messages())) << name.toStdString() << ": the last close did not ask";
        EXPECT_TRUE(!alive || !window->isVisible()) << name.toStdString() << ": 否 did not close it";
    }

    // Opens `formClass` through the panel and checks every window it brings up.
    void openAndCheck(const QString &formClass) {
        TNavPanel *p = panel();
        ASSERT_NE(p, nullptr);
        const QList<QMdiSubWindow *> before = windows();
        QList<QWidget *> topsBefore;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible()) topsBefore << w;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget *w = QApplication::activeModalWidget();
            // A window that one being checked brings up (its OK opening the next) is checked
            // inside that one's step.
            if (!w || topsBefore.contains(w)) return;
            topsBefore << w;
            // A window made later at the same address is another one.
            QObject::connect(w, &QObject::destroyed, [&topsBefore, w] { topsBefore.removeAll(w); });
            const QPointer<QWidget> modal(w);
            check(w);
            // A window kept open by its own rules (or never typed into) ends here.
            // One that keeps no input (a choice, a prompt) is answered with OK, so that the
            // window it leads to is reached too.
            if (modal && modal->isVisible() && !qx::ui::keepsNoInputWhy(modal).isEmpty())
                if (QAbstractButton *ok = okButton(modal)) QTest::mouseClick(ok, Qt::LeftButton);
            if (modal && modal->isVisible()) {
                if (auto *d = qobject_cast<QDialog *>(modal.data())) d->done(QDialog::Rejected);
                else modal->hide();
            }
        });
        poll.start();
        dialogs.clear();
        p->openForm(formClass, formClass);
        settle();
        poll.stop();
        for (QMdiSubWindow *s : windows())
            if (!before.contains(s) && s->isVisible() && s->widget()) check(s->widget());
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !topsBefore.contains(w) && w != mainFrm.get() && w->isWindow() &&
                (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                check(w);
        // What is left goes without a word.
        for (QMdiSubWindow *s : windows())
            if (!before.contains(s) && s != panelWindow()) {
                if (s->widget()) qx::ui::unsavedInputOf(s->widget()).saved();
                s->close();
            }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && !topsBefore.contains(w) && w != mainFrm.get()) {
                qx::ui::unsavedInputOf(w).saved();
                w->close();
            }
        settle();
    }
    QMdiSubWindow *panelWindow() const { return panel_ ? qobject_cast<QMdiSubWindow *>(panel_->parentWidget()) : nullptr; }

    QPointer<TNavPanel> panel_;
    QSet<QString> checked;
    QStringList optedOut, notReached, noInput;
    QSet<QString> dropOnly;   // the windows that offer no save, only to drop the input
    int typedInto = 0;
};

TEST_F(CloseAsksTest, EveryWindowOfTheCatalogueAsksBeforeTypedInputIsDroppedOnEveryPath) {
    for (const QString &name : formCatalogue().names()) {
        SCOPED_TRACE(name.toStdString());
        openAndCheck(name);
    }
    // The windows the operator reaches with typing first were among them.
    for (const char *form : {"TFrm_YYSSB", "Tfm_InvoiceMakeOut", "TFrm_Mana", "Tfm_Invoice_PrintSet_Bun"})
        EXPECT_TRUE(checked.contains(QLatin1String(form))) << form << " was not opened";
    EXPECT_GT(typedInto, 5);
    std::cout << "keep no input:\n  " << optedOut.join(QStringLiteral("\n  ")).toStdString()
              << "\ninput only after a step of the window: " << notReached.join(QStringLiteral(", ")).toStdString()
              << "\nno input at all: " << noInput.join(QStringLiteral(", ")).toStdString()
              << "\noffer no save: " << QStringList(dropOnly.values()).join(QStringLiteral(", ")).toStdString()
              << std::endl;
}

}  // namespace
