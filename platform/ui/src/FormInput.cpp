// The closing rule every form goes through: the operator's typing seen by the base, the commit of
// an open edit and the question before typed input is dropped.
#include "qx/ui/AreaWindow.h"
#include "qx/ui/FormDialog.h"
#include "qx/ui/TextBoxes.h"
#include "AppFilter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

namespace qx::ui {

namespace {

constexpr char kNotInput[] = "qx_notInput";
constexpr char kHooked[] = "qx_inputHooked";

// What the base keeps for one form: its input, its save and whether it takes part.
class FormInput : public QObject {
public:
    explicit FormInput(QWidget *form) : QObject(form) {}
    UnsavedInput input;
    std::function<bool()> save;
    QPointer<const QWidget> saveButton;
    bool saveAlways = true;
    QString noInput;
    bool closing = false;
};

FormInput *findInput(const QWidget *form) {
    if (!form) return nullptr;
    for (QObject *child : form->children())
        if (auto *f = dynamic_cast<FormInput *>(child)) return f;
    return nullptr;
}

FormInput &inputOf(QWidget *form) {
    if (FormInput *f = findInput(form)) return *f;
    installInputWatch();
    return *new FormInput(form);
}

// The state of a view (an edit in progress or not), which the view keeps to itself.
struct ViewState : QAbstractItemView {
    static bool editing(const QAbstractItemView *view) { return (view->*&ViewState::state)() == EditingState; }
};

bool isAreaForm(const QWidget *w) { return w && qobject_cast<const QMdiSubWindow *>(w->parentWidget()); }

// A key that changes the text of a box that takes typing.
bool editsText(const QKeyEvent *ke) {
    if (ke->matches(QKeySequence::Paste) || ke->matches(QKeySequence::Cut)) return true;
    if (ke->key() == Qt::Key_Backspace || ke->key() == Qt::Key_Delete) return true;
    const QString text = ke->text();
    return !text.isEmpty() && text.at(0).isPrint() && !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

class InputWatch : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::KeyPress:
            hook(w);
            acting(w);
            keyTyped(w, static_cast<QKeyEvent *>(event));
            break;
        case QEvent::MouseButtonRelease: acting(w); break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::FocusIn:
        case QEvent::InputMethod: hook(w); break;
        case QEvent::Close: return closing(w, static_cast<QCloseEvent *>(event));
        default: break;
        }
        return false;
    }

private:
    // Ties the signals a control raises only for the operator to its form's input, once, before
    // the control takes the first key or click that may change it.
    void hook(QWidget *w) {
        if (w->property(kHooked).toBool()) return;
        w->setProperty(kHooked, true);
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            connect(line, &QLineEdit::textEdited, this, [line] { operatorTyped(line); });
        } else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            connect(combo, &QComboBox::activated, this, [combo] { operatorTyped(combo); });
            if (QLineEdit *line = combo->lineEdit()) hook(line);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            connect(button, &QAbstractButton::clicked, this, [button] {
                if (button->isCheckable()) operatorTyped(button);
            });
        } else if (QAbstractItemView *view = viewOf(w); view && view->model() && !view->property(kHooked).toBool()) {
            // A box of a list or grid item ticked by the operator (a click or Space on the view).
            view->setProperty(kHooked, true);
            const QPointer<QAbstractItemView> v(view);
            connect(view->model(), &QAbstractItemModel::dataChanged, this,
                    [this, v](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                        if (v && actingView_ == v && roles.contains(Qt::CheckStateRole)) operatorTyped(v);
                    });
        }
    }

    // The list or grid `w` is (or is the viewport of).
    static QAbstractItemView *viewOf(QWidget *w) {
        if (auto *view = qobject_cast<QAbstractItemView *>(w)) return view;
        auto *view = qobject_cast<QAbstractItemView *>(w->parentWidget());
        return view && view->viewport() == w ? view : nullptr;
    }

    // The view the operator's click or key is being delivered to, until the event has been handled.
    void acting(QWidget *w) {
        QAbstractItemView *view = viewOf(w);
        if (!view) return;
        hook(w);
        actingView_ = view;
        QMetaObject::invokeMethod(this, [this] { actingView_ = nullptr; }, Qt::QueuedConnection);
    }
    QPointer<QAbstractItemView> actingView_;

    // Keys into the boxes whose changes raise no signal of the operator's own.
    static void keyTyped(QWidget *w, const QKeyEvent *ke) {
        for (QWidget *box : {w, w->parentWidget()}) {
            if (!box) continue;
            if (auto *text = qobject_cast<QTextEdit *>(box)) {
                if (!text->isReadOnly() && editsText(ke)) operatorTyped(text);
                return;
            }
            if (auto *plain = qobject_cast<QPlainTextEdit *>(box)) {
                if (!plain->isReadOnly() && editsText(ke)) operatorTyped(plain);
                return;
            }
            if (auto *spin = qobject_cast<QAbstractSpinBox *>(box)) {
                const int k = ke->key();
                const bool steps = k == Qt::Key_Up || k == Qt::Key_Down || k == Qt::Key_PageUp || k == Qt::Key_PageDown;
                if (!spin->isReadOnly() && (steps || editsText(ke))) operatorTyped(spin);
                return;
            }
        }
    }

    // The close of a form: of a window of the area or of a window of its own. Dialogs other than
    // the program's (message boxes, choosers) are no forms.
    static bool closing(QWidget *w, QCloseEvent *event) {
        if (qobject_cast<QMdiSubWindow *>(w)) return false;
        if (!isAreaForm(w)) {
            if (!w->isWindow()) return false;
            const Qt::WindowType type = w->windowType();
            if (type != Qt::Window && type != Qt::Dialog && type != Qt::Sheet && type != Qt::Tool) return false;
            if (qobject_cast<QDialog *>(w) && !dynamic_cast<FormDialog *>(w)) return false;
        }
        if (mayCloseForm(w)) return false;
        event->ignore();
        return true;
    }
};

}  // namespace

UnsavedInput &unsavedInputOf(QWidget *form) { return inputOf(form).input; }

QWidget *formOf(QWidget *widget) {
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (isAreaForm(w) || w->isWindow()) return w;
    return nullptr;
}

bool countsAsInput(const QWidget *control) {
    const QWidget *form = formOf(const_cast<QWidget *>(control));
    for (const QWidget *w = control; w; w = w->parentWidget()) {
        if (w->property(kNotInput).toBool()) return false;
        if (w == form) break;
    }
    return true;
}

void operatorTyped(QWidget *control) {
    QWidget *form = formOf(control);
    if (!form || !countsAsInput(control)) return;
    FormInput &f = inputOf(form);
    if (f.noInput.isEmpty()) f.input.typed();
}

void offerSave(QWidget *form, const QWidget *saveButton, std::function<bool()> save) {
    FormInput &f = inputOf(form);
    f.save = std::move(save);
    f.saveButton = saveButton;
    f.saveAlways = saveButton == nullptr;
}

void offerSave(QWidget *form, const QWidget *saveButton, std::function<void()> save) {
    const QPointer<QWidget> guard(form);
    offerSave(form, saveButton, std::function<bool()>([guard, save] {
                  save();
                  const FormInput *f = guard ? findInput(guard) : nullptr;
                  return !f || !f->input.pending();
              }));
}

void keepsNoInput(QWidget *form, const char *why) { inputOf(form).noInput = QString::fromUtf8(why); }

QString keepsNoInputWhy(const QWidget *form) {
    const FormInput *f = findInput(form);
    return f ? f->noInput : QString();
}

void notInput(QWidget *control) { control->setProperty(kNotInput, true); }

bool commitOpenEdits(QWidget *form) {
    bool accepted = true;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (formOf(w) != form) continue;  // a window of its own the form owns closes by its own step
        if (auto *open = dynamic_cast<OpenEdit *>(w)) {
            accepted = open->commitOpenEdit() && accepted;
            continue;
        }
        auto *view = qobject_cast<QAbstractItemView *>(w);
        if (!view) continue;
        if (auto *open = dynamic_cast<OpenEdit *>(view->itemDelegate())) {
            accepted = open->commitOpenEdit() && accepted;
            continue;
        }
        // Only an edit in progress: the widgets a grid keeps in its cells (drop lists) are no
        // editors to end.
        if (!ViewState::editing(view)) continue;
        const QModelIndex index = view->currentIndex();
        QWidget *editor = index.isValid() ? view->indexWidget(index) : nullptr;
        if (!editor) continue;
        QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index);
        emit delegate->commitData(editor);
        if (view->indexWidget(index) == editor) emit delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
    return accepted;
}

bool mayCloseForm(QWidget *form) {
    if (!form) return true;
    // A close that the form's own save starts while its question is answered goes ahead.
    if (const FormInput *f = findInput(form); f && f->closing) return true;
    // The windows of their own the form owns (an entry opened from a list) go through their own
    // closing step first; one kept open keeps the form open too.
    if (isAreaForm(form) && !closeOwnedWindows(form)) return false;
    if (!commitOpenEdits(form)) return false;
    FormInput *f = findInput(form);
    if (!f || !f->noInput.isEmpty() || !f->input.pending()) return true;
    const QPointer<FormInput> guard(f);
    std::function<bool()> save;
    const QWidget *button = f->saveButton;
    if (f->save && (f->saveAlways || (button && button->isEnabled() && button->isVisibleTo(button->window()))))
        save = f->save;
    f->closing = true;
    const bool leave = f->input.mayClose(save);
    if (guard) {
        guard->closing = false;
        // Saved or dropped: nothing is left to ask about.
        if (leave) guard->input.saved();
    }
    return leave;
}

void installInputWatch() {
    installAppFilterOnce<InputWatch>();
    installTextBoxGuard();
}

// ---------------------------------------------------------------- dialogs

FormDialog::FormDialog(QWidget *parent, Qt::WindowFlags flags) : QDialog(parent, flags) { installInputWatch(); }

void FormDialog::reject() {
    const bool wasVisible = isVisible();
    if (!mayCloseForm(this)) return;
    // A save answered from the question may have ended the window already.
    if (wasVisible && !isVisible()) return;
    QDialog::reject();
}

}  // namespace qx::ui
