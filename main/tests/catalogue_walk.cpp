// The walks over every window of the form catalogue: the operator's steps in a window and the
// opening of each window through the invoice panel.
#include "catalogue_walk.h"

#include "qx/cellview/TCell.h"
#include "qx/main/NavPanel.h"
#include "qx/ui/AreaWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

using namespace qx::main;

namespace catalogue_walk {

const QString kSaveQuestion = QStringLiteral("是否保存录入的数据？");
const QString kDropQuestion = QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？");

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
QAbstractButton *okButton(QWidget *form) { return buttonOf(form, {QStringLiteral("确定")}); }
QAbstractButton *exitButton(QWidget *form) { return buttonOf(form, {QStringLiteral("退出"), QStringLiteral("关闭")}); }

}  // namespace catalogue_walk

using namespace catalogue_walk;

void CatalogueWalk::SetUp() {
    NavFixture::SetUp();
        qx::ui::installWindowPlacement();
        mainFrm->showNormal();
        mainFrm->setGeometry(0, 0, 1024, 768);
        settle();
        installProgramFiles();
        invoiceTaxpayer();
        offerTemplates({QStringLiteral("001")});
        addBatch(QStringLiteral("000000000000009"), QStringLiteral("2024-3"));
        QStringList rights{QStringLiteral("020")};
        qx::db::Query q(dm->AC_Sys_Invoice(), QStringLiteral("select U_MENUID from U_MENU"));
        for (q.open(); !q.eof(); q.next()) rights << q.text(0);
        operatorWith(QStringLiteral("1"), rights);
}

TNavPanel *CatalogueWalk::panel() {
    if (!panel_) {
        mainFrm->Image3Click();
        settle();
        panel_ = last<TNavPanel>();
    }
    return panel_;
}

QMdiSubWindow *CatalogueWalk::panelWindow() const {
    return panel_ ? qobject_cast<QMdiSubWindow *>(panel_->parentWidget()) : nullptr;
}

void CatalogueWalk::openAndVisit(const QString &formClass, const QVariantMap &args) {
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
        // A window that one being visited brings up (its OK opening the next) is visited
        // inside that one's visit.
        if (!w || topsBefore.contains(w)) return;
        topsBefore << w;
        // A window made later at the same address is another one.
        QObject::connect(w, &QObject::destroyed, [&topsBefore, w] { topsBefore.removeAll(w); });
        const QPointer<QWidget> modal(w);
        visit(w);
        // A window kept open by its own rules (or left as it was) ends here.
        // One that keeps no input (a choice, a prompt) is answered with OK, so that the
        // window it leads to is reached too.
        if (modal && modal->isVisible() && !qx::ui::keepsNoInputWhy(modal).isEmpty())
            if (QAbstractButton *ok = okButton(modal)) QTest::mouseClick(ok, Qt::LeftButton);
        // A window of its own (a statement wizard) is closed, not hidden: hidden, it would live on
        // past the test, and a wizard keeps itself in a global while it lives.
        if (modal && modal->isVisible()) {
            if (auto *d = qobject_cast<QDialog *>(modal.data())) {
                d->done(QDialog::Rejected);
            } else {
                qx::ui::unsavedInputOf(modal).saved();
                modal->close();
            }
        }
    });
    poll.start();
    dialogs.clear();
    p->openForm(formClass, formClass, args);
    settle();
    poll.stop();
    for (QMdiSubWindow *s : windows())
        if (!before.contains(s) && s->isVisible() && s->widget()) visit(s->widget());
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && !topsBefore.contains(w) && w != mainFrm.get() && w->isWindow() &&
            (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
            visit(w);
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
