#pragma once
// The main window driven by the keys alone: each key goes to the control that has the focus (to
// the modal window that runs, where the focus is outside it), as the operator's keyboard sends
// it, and the helpers move the keys as the operator does: Tab to a control, the arrows to a cell
// of a sheet, Alt+Down and the arrows to an entry of a drop cell's list.
#include "test_nav_fixture.h"

#include "qx/cellview/TCell.h"
#include "qx/ui/AreaWindow.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QTest>

class KeysFixture : public NavFixture {
protected:
    using NavFixture::NavFixture;
    void SetUp() override {
        NavFixture::SetUp();
        qx::ui::installWindowPlacement();
        mainFrm->activateWindow();
        settle();
    }
    static QWidget *focus() { return QApplication::focusWidget(); }
    // Where a key goes: the control with the focus, inside the modal window when one runs.
    static QWidget *keysAt() {
        QWidget *f = focus();
        if (QWidget *modal = QApplication::activeModalWidget(); modal && !(f && modal->isAncestorOf(f))) return modal;
        return f;
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget *at = keysAt();
        QTest::keyClick(at ? at : mainFrm.get(), Qt::Key(key), mods);
        settle();
    }
    // Text typed where the keys are: Latin letters and digits key by key, other characters as
    // the input method hands them over, committed one at a time.
    void type(const QString &text) {
        for (const QChar c : text) {
            if (c.unicode() < 0x80) {
                QTest::keyClick(keysAt(), c.toLatin1());
            } else {
                QInputMethodEvent commit;
                commit.setCommitString(QString(c));
                QCoreApplication::sendEvent(keysAt(), &commit);
            }
        }
        settle();
    }
    static QString where() {
        QWidget *f = focus();
        return f ? QString::fromLatin1(f->metaObject()->className()) + QLatin1Char(':') + f->objectName() + QLatin1Char(':') +
                       f->property("text").toString()
                 : QStringLiteral("nothing");
    }
    // Tab until `target` has the keys; false when it never does.
    bool tabTo(QWidget *target) {
        QStringList seen;
        for (int tabs = 0; tabs < 120 && focus() != target; ++tabs) {
            seen << where();
            press(Qt::Key_Tab);
        }
        if (focus() != target) ADD_FAILURE() << "Tab never reaches " << target->objectName().toStdString() << ": "
                                             << seen.join(QLatin1String(" > ")).toStdString();
        return focus() == target;
    }
    // The sheet's cursor brought to (col, row) by the arrows; false when they never get it there.
    bool cursorTo(qx::cellview::TCell *sheet, int col, int row) {
        for (int presses = 0; presses < 60; ++presses) {
            const int c = sheet->GetCurrentCol(), r = sheet->GetCurrentRow();
            if (c == col && r == row) return true;
            press(r != row ? (r < row ? Qt::Key_Down : Qt::Key_Up) : (c < col ? Qt::Key_Right : Qt::Key_Left));
            if (sheet->GetCurrentCol() == c && sheet->GetCurrentRow() == r) break;   // the move was refused
        }
        const bool there = sheet->GetCurrentCol() == col && sheet->GetCurrentRow() == row;
        if (!there) ADD_FAILURE() << "the arrows stop at " << sheet->GetCurrentCol() << "," << sheet->GetCurrentRow()
                                  << " on the way to " << col << "," << row;
        return there;
    }

    // An entry of the drop cell under the cursor chosen as the operator does: Alt+Down opens the
    // list, the arrows go to the entry, Return takes it.
    bool pick(const QString &entry) {
        press(Qt::Key_Down, Qt::AltModifier);
        auto *list = qobject_cast<QListWidget *>(focus());
        if (!list || list->objectName() != QLatin1String("qx_droplist")) {
            ADD_FAILURE() << "Alt+Down opens no list; the keys are on " << where().toStdString();
            return false;
        }
        for (int presses = 0; presses < list->count() && list->currentItem() && list->currentItem()->text() != entry;
             ++presses)
            press(Qt::Key_Down);
        if (!list->currentItem() || list->currentItem()->text() != entry) {
            ADD_FAILURE() << "no entry " << entry.toStdString() << " in the list";
            press(Qt::Key_Escape);
            return false;
        }
        press(Qt::Key_Return);
        return true;
    }
    // The current cell of a grid brought to (row, col), both from 0, by the arrows; false when they
    // never get it there.
    bool currentTo(QAbstractItemView *grid, int row, int col) {
        for (int presses = 0; presses < 60; ++presses) {
            const QModelIndex at = grid->currentIndex();
            if (at.row() == row && at.column() == col) return true;
            press(at.row() != row ? (at.row() < row ? Qt::Key_Down : Qt::Key_Up)
                                  : (at.column() < col ? Qt::Key_Right : Qt::Key_Left));
            if (grid->currentIndex() == at) break;   // the move was refused
        }
        const QModelIndex at = grid->currentIndex();
        const bool there = at.row() == row && at.column() == col;
        if (!there) ADD_FAILURE() << "the arrows stop at " << at.row() << "," << at.column() << " on the way to " << row
                                  << "," << col;
        return there;
    }
};
