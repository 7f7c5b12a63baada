#pragma once
// The drop list and the calendar a cell opens: a child of the sheet laid over the cell (of the
// form round the sheet, where the sheet is too low to hold it whole), with no window of its own, so that the window's close button, its keys and every other control stay
// reachable while it is open (a pop-up window would take every key and click until an item is
// picked). It closes on Esc, on a click, a turn of the wheel or the focus anywhere outside it, and
// when the sheet hides; the cell then keeps what it held. Keys it does not use stay with it, except
// those that close the window, which go on to the window once it has closed.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QWidget>

#include <functional>

namespace qx::cellview {

// Whether `w` is `popup` or lies inside it, also in a window of its own it opened (the calendar's
// month menu).
inline bool insidePopup(const QWidget *popup, const QWidget *w) {
    for (; w; w = w->parentWidget())
        if (w == popup) return true;
    return false;
}

// The key that closes the window of the area the sheet is in (Alt+F4 belongs to the desktop).
inline bool closesWindow(const QKeyEvent *ke) {
    return ke->key() == Qt::Key_F4 && ke->modifiers() == Qt::ControlModifier;
}

// Watches the whole application while a pop-up is open: a press, a turn of the wheel or the
// focus outside the pop-up closes it.
class PopupWatch : public QObject {
public:
    // `closeBy` runs with whether a press on the sheet's cells was what closed it.
    PopupWatch(QWidget *popup, QAbstractScrollArea *sheet, std::function<void(bool)> closeBy)
        : QObject(popup), popup_(popup), sheet_(sheet), closeBy_(std::move(closeBy)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            if (!insidePopup(popup_, w)) closeBy_(event->type() == QEvent::MouseButtonPress && w == sheet_->viewport());
            break;
        case QEvent::Hide:
            // Laid over the form round the sheet, it goes when the sheet hides.
            if (w == sheet_) closeBy_(false);
            break;
        case QEvent::FocusIn:
            // The focus a click gives comes before its press, which closes the pop-up knowing
            // where it landed.
            if (static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason && !insidePopup(popup_, w))
                closeBy_(false);
            break;
        default: break;
        }
        return false;
    }

private:
    QWidget *popup_;
    QAbstractScrollArea *sheet_;
    std::function<void(bool)> closeBy_;
};

// What the sheet closes its pop-up through, whichever kind it is.
class Dismissable {
public:
    virtual ~Dismissable() = default;
    virtual void dismiss() = 0;
};

template <class Base>
class CellPopup : public Base, public Dismissable {
public:
    // `sheet`: the sheet it belongs to (its parent); `pressedSheet` runs when a press on the
    // sheet's cells closed it (that press must not open it again).
    CellPopup(QAbstractScrollArea *sheet, std::function<void()> pressedSheet) : Base(sheet), sheet_(sheet) {
        this->setAttribute(Qt::WA_DeleteOnClose);
        this->setAutoFillBackground(true);
        watch_ = new PopupWatch(this, sheet, [this, pressedSheet = std::move(pressedSheet)](bool onSheet) {
            dismiss();
            if (onSheet && pressedSheet) pressedSheet();
        });
        // Laid over the form round the sheet, it does not outlive the sheet. Hidden, it is closing
        // (hideEvent); the watch stops at once even where it was never shown.
        QObject::connect(sheet, &QObject::destroyed, this, [this] {
            qApp->removeEventFilter(watch_);
            this->hide();
            this->deleteLater();
        });
    }

    // Going (with its sheet, or after it closed), it watches no more: nothing it hears then may
    // reach the part of it already gone.
    ~CellPopup() override { qApp->removeEventFilter(watch_); }

    // Shows it below the cell rectangle `cell` (the sheet's own coordinates), or above it when
    // there is more room there, within the sheet; where the sheet holds it whole on neither side,
    // within the nearest widget round the sheet that does (else the window). It takes the focus.
    void open(QRect cell, QSize size) {
        QWidget *host = sheet_;
        for (QWidget *w = sheet_; w; w = w->parentWidget()) {
            const QRect there(sheet_->mapTo(w, cell.topLeft()), cell.size());
            const bool holds = w->width() >= size.width() &&
                               (w->rect().bottom() - there.bottom() >= size.height() || there.top() >= size.height());
            if (holds || w->isWindow()) {
                // A small sheet that holds it on neither side keeps it, cut to its larger side.
                if (holds) {
                    host = w;
                    cell = there;
                }
                break;
            }
        }
        if (this->parentWidget() != host) this->setParent(host);
        const QRect room = host->rect();
        size.setWidth(std::min(size.width(), room.width()));
        const int below = room.bottom() - cell.bottom(), above = cell.top() - room.top();
        const bool down = below >= size.height() || below >= above;
        size.setHeight(std::max(1, std::min(size.height(), down ? below : above)));
        QPoint at(std::min(cell.left(), room.right() + 1 - size.width()), down ? cell.bottom() + 1 : cell.top() - size.height());
        at.setX(std::max(at.x(), room.left()));
        this->setGeometry(QRect(at, size));
        this->show();
        this->raise();
        this->setFocus(Qt::PopupFocusReason);
    }

    // Closes it; the focus, when it held it, goes back to the sheet.
    void dismiss() override {
        if (closing_) return;
        closing_ = true;
        // The watch may be what runs this: it stops watching and goes with the pop-up.
        qApp->removeEventFilter(watch_);
        if (insidePopup(this, QApplication::focusWidget())) sheet_->setFocus(Qt::OtherFocusReason);
        this->close();
    }

protected:
    void keyPressEvent(QKeyEvent *event) override {
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            dismiss();
            event->accept();
            return;
        }
        if (closesWindow(event)) {
            // Climbs on through the sheet to the window, which closes.
            dismiss();
            event->ignore();
            return;
        }
        Base::keyPressEvent(event);
        // What the list or calendar leaves unused is no key for the sheet under it.
        event->accept();
    }

    void hideEvent(QHideEvent *event) override {
        Base::hideEvent(event);
        // The sheet or its window went away under it: it does not come back with them.
        if (!closing_) {
            closing_ = true;
            qApp->removeEventFilter(watch_);
            this->deleteLater();
        }
    }

private:
    QAbstractScrollArea *sheet_;
    PopupWatch *watch_ = nullptr;
    bool closing_ = false;
};

}  // namespace qx::cellview
