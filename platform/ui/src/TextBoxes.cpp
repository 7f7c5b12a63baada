// The guard over pastes into the program's multi-line text boxes (see TextBoxes.h).
#include "qx/ui/TextBoxes.h"
#include "AppFilter.h"
#include "qx/ui/AreaWindow.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace qx::ui {

namespace {

// The multi-line box `w` is, or is the viewport of.
QAbstractScrollArea *multiLineBox(QObject *w) {
    for (QObject *o : {w, w ? w->parent() : nullptr}) {
        if (qobject_cast<QTextEdit *>(o) || qobject_cast<QPlainTextEdit *>(o)) return static_cast<QAbstractScrollArea *>(o);
    }
    return nullptr;
}

bool readOnly(const QAbstractScrollArea *box) {
    if (auto *text = qobject_cast<const QTextEdit *>(box)) return text->isReadOnly();
    if (auto *plain = qobject_cast<const QPlainTextEdit *>(box)) return plain->isReadOnly();
    return true;
}

// Puts the text cursor of `box` where the viewport point `pos` is.
void moveCursorTo(QAbstractScrollArea *box, const QPoint &pos) {
    if (auto *text = qobject_cast<QTextEdit *>(box)) text->setTextCursor(text->cursorForPosition(pos));
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) plain->setTextCursor(plain->cursorForPosition(pos));
}

QMenu *standardMenu(QAbstractScrollArea *box, const QPoint &pos) {
    if (auto *text = qobject_cast<QTextEdit *>(box)) return text->createStandardContextMenu(pos);
    if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) return plain->createStandardContextMenu(pos);
    return nullptr;
}

class TextBoxGuard : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        switch (event->type()) {
        case QEvent::Polish:
            // Plain text only: a paste or a drop never brings rich text along.
            if (auto *text = qobject_cast<QTextEdit *>(watched)) text->setAcceptRichText(false);
            return false;
        case QEvent::KeyPress: {
            auto *ke = static_cast<QKeyEvent *>(event);
            if (!ke->matches(QKeySequence::Paste)) return false;
            QAbstractScrollArea *box = multiLineBox(watched);
            if (!box) return false;
            // Ctrl+Shift+Insert pastes the selection where the platform has one, as Qt does.
            const bool selection = ke->key() == Qt::Key_Insert &&
                                   ke->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                                   QGuiApplication::clipboard()->supportsSelection();
            if (!readOnly(box)) pastePlainText(box, selection ? QClipboard::Selection : QClipboard::Clipboard);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto *me = static_cast<QMouseEvent *>(event);
            if (me->button() != Qt::MiddleButton || !QGuiApplication::clipboard()->supportsSelection()) return false;
            QAbstractScrollArea *box = multiLineBox(watched);
            if (!box || watched != box->viewport()) return false;
            if (!readOnly(box)) {
                moveCursorTo(box, me->position().toPoint());
                pastePlainText(box, QClipboard::Selection);
            }
            return true;
        }
        case QEvent::ContextMenu: {
            QAbstractScrollArea *box = multiLineBox(watched);
            if (!box || box->contextMenuPolicy() != Qt::DefaultContextMenu) return false;
            auto *ce = static_cast<QContextMenuEvent *>(event);
            const QPoint pos = watched == box ? box->viewport()->mapFrom(box, ce->pos()) : ce->pos();
            QPointer<QMenu> menu = standardMenu(box, pos);
            if (!menu) return false;
            // The menu's 粘贴 pastes as the keys do; it is offered only while there is text.
            if (auto *paste = menu->findChild<QAction *>(QStringLiteral("edit-paste"))) {
                QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
                paste->setEnabled(!readOnly(box) && !QGuiApplication::clipboard()->text().isEmpty());
                const QPointer<QAbstractScrollArea> target(box);
                connect(paste, &QAction::triggered, box, [target] {
                    if (target) pastePlainText(target);
                });
            }
            menu->exec(ce->globalPos());
            delete menu.data();
            return true;
        }
        default: return false;
        }
    }
};

}  // namespace

bool pastePlainText(QWidget *box, QClipboard::Mode mode) {
    auto *area = multiLineBox(box);
    if (!area || area != box || readOnly(area)) return false;
    // The text is read once, as a copy: the clipboard's data may change or go while it is pasted.
    const QMimeData *data = QGuiApplication::clipboard()->mimeData(mode);
    const QString text = data && data->hasText() ? data->text() : QString();
    if (text.isEmpty()) return false;
    if (auto *edit = qobject_cast<QTextEdit *>(box)) {
        edit->insertPlainText(text);
        edit->ensureCursorVisible();
    } else if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
        plain->insertPlainText(text);
        plain->ensureCursorVisible();
    }
    operatorTyped(box);
    return true;
}

void installTextBoxGuard() { installAppFilterOnce<TextBoxGuard>(); }

}  // namespace qx::ui
