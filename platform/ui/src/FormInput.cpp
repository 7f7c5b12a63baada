// The closing rule every form goes through: the operator's typing seen by the base, the commit of
// an open edit and the question before typed input is dropped.
#include "qx/ui/AreaWindow.h"
#include "qx/ui/KeyPaths.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormDialog.h"
#include "qx/ui/TextBoxes.h"
#include "AppFilter.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextEdit>
#include <QStyle>
#include <QTreeView>

#include <memory>
#include <optional>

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

// The state of a view (an edit in progress or not) and where a key would move its cursor, which
// the view keeps to itself.
struct ViewState : QAbstractItemView {
    static bool editing(const QAbstractItemView *view) { return (view->*&ViewState::state)() == EditingState; }
    // The cursor move a key makes in `view` (as its key handling maps it), and whether it is a side
    // key (-1 left, 1 right, 0 other); none for a key that moves no cursor.
    static std::optional<std::pair<int, int>> cursorMove(const QAbstractItemView *view, int key) {
        switch (key) {
        case Qt::Key_Up: return std::pair(int(MoveUp), 0);
        case Qt::Key_Down: return std::pair(int(MoveDown), 0);
        case Qt::Key_PageUp: return std::pair(int(MovePageUp), 0);
        case Qt::Key_PageDown: return std::pair(int(MovePageDown), 0);
        case Qt::Key_Home: return std::pair(int(MoveHome), 0);
        case Qt::Key_End: return std::pair(int(MoveEnd), 0);
        case Qt::Key_Left: return std::pair(int(MoveLeft), -1);
        case Qt::Key_Right: return std::pair(int(MoveRight), 1);
        case Qt::Key_Tab:
            if (view->tabKeyNavigation()) return std::pair(int(MoveNext), 0);
            return std::nullopt;
        case Qt::Key_Backtab:
            if (view->tabKeyNavigation()) return std::pair(int(MovePrevious), 0);
            return std::nullopt;
        default: return std::nullopt;
        }
    }
    static QModelIndex movedTo(QAbstractItemView *view, int action, Qt::KeyboardModifiers modifiers) {
        return (view->*&ViewState::moveCursor)(CursorAction(action), modifiers);
    }
};

bool isAreaForm(const QWidget *w) { return w && qobject_cast<const QMdiSubWindow *>(w->parentWidget()); }

class InputWatch : public QObject {
protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (!watched->isWidgetType()) return false;
        auto *w = static_cast<QWidget *>(watched);
        switch (event->type()) {
        // A key or a button held down: the operator acts on the control until it is let go (a
        // spin box held on its arrow steps on by itself meanwhile).
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            hook(w);
            acting(w, true);
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonRelease: acting(w, false); break;
        // One step of the operator's own: the wheel, a drop, composed text.
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::InputMethod:
            hook(w);
            acting(w, false);
            break;
        case QEvent::FocusIn:
        case QEvent::DragEnter: hook(w); break;
        case QEvent::Close: return closing(w, static_cast<QCloseEvent *>(event));
        default: break;
        }
        return false;
    }

private:
    // Ties the signals by which a control tells that what it shows changed to its form's input,
    // once, before the control takes the first key, click, turn of the wheel or drop that may
    // change it; the controls around it (a spin box around its text, a date box around its
    // calendar) too.
    void hook(QWidget *w) {
        for (QWidget *c = w; c && !c->property(kHooked).toBool(); c = c->isWindow() ? nullptr : c->parentWidget()) {
            c->setProperty(kHooked, true);
            watch(c);
        }
    }

    void watch(QWidget *w) {
        // The parts of a control that open as a window of their own (the list of a drop list, the
        // calendar of a date box) change only the control that opened them.
        if (w->window()->windowType() == Qt::Popup) return;
        // A scroll bar moves the view, not a value.
        if (qobject_cast<QScrollBar *>(w)) return;
        // Signals that only the operator raises count whenever they come.
        if (auto *line = qobject_cast<QLineEdit *>(w)) {
            connect(line, &QLineEdit::textEdited, this, [line] { operatorTyped(line); });
            return;
        }
        if (auto *combo = qobject_cast<QComboBox *>(w))
            connect(combo, &QComboBox::activated, this, [combo] { operatorTyped(combo); });
        // An editable list and a number or date box take their keys through their line, which sees
        // no event of its own: text typed, pasted or cut there counts as in any line.
        if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w))
            if (auto *line = w->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly)) hook(line);
        if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            connect(button, &QAbstractButton::clicked, this, [button] {
                if (button->isCheckable()) operatorTyped(button);
            });
        }
        // The others change as well when the program writes into them: a change counts while the
        // operator acts on the control (a key, a click, the wheel, a drag or a drop delivered to it
        // or to a part of it, such as its arrows, its calendar or its list).
        const auto byOperator = [this, w] {
            if (actsOn(w)) operatorTyped(w);
        };
        if (auto *spin = qobject_cast<QSpinBox *>(w)) connect(spin, &QSpinBox::valueChanged, this, byOperator);
        else if (auto *dspin = qobject_cast<QDoubleSpinBox *>(w)) connect(dspin, &QDoubleSpinBox::valueChanged, this, byOperator);
        else if (auto *date = qobject_cast<QDateTimeEdit *>(w)) connect(date, &QDateTimeEdit::dateTimeChanged, this, byOperator);
        else if (auto *slider = qobject_cast<QAbstractSlider *>(w)) connect(slider, &QAbstractSlider::valueChanged, this, byOperator);
        else if (auto *text = qobject_cast<QTextEdit *>(w)) connect(text, &QTextEdit::textChanged, this, byOperator);
        else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) connect(plain, &QPlainTextEdit::textChanged, this, byOperator);
        else if (auto *calendar = qobject_cast<QCalendarWidget *>(w)) connect(calendar, &QCalendarWidget::selectionChanged, this, byOperator);
        else if (auto *combo = qobject_cast<QComboBox *>(w)) connect(combo, &QComboBox::currentIndexChanged, this, byOperator);
        else if (auto *button = qobject_cast<QAbstractButton *>(w)) connect(button, &QAbstractButton::toggled, this, byOperator);
        else if (auto *view = qobject_cast<QAbstractItemView *>(w); view && view->model()) {
            // A box of a list or grid item ticked by the operator (a click or Space on the view).
            const QPointer<QAbstractItemView> v(view);
            connect(view->model(), &QAbstractItemModel::dataChanged, this,
                    [this, v](const QModelIndex &, const QModelIndex &, const QList<int> &roles) {
                        if (v && roles.contains(Qt::CheckStateRole) && actsOn(v)) operatorTyped(v);
                    });
        }
    }

    // The control the operator's key, click or turn of the wheel is being delivered to: kept while
    // a key or button is held (`held`), and until the event has been handled.
    void acting(QWidget *w, bool held) {
        acting_ = w;
        held_ = held;
        if (clearQueued_) return;
        clearQueued_ = true;
        QMetaObject::invokeMethod(this, [this] {
            clearQueued_ = false;
            if (!held_) acting_ = nullptr;
        }, Qt::QueuedConnection);
    }
    // Whether the operator acts on `control`: on it or on a part of it (one of its windows, such
    // as the list of a drop list or the calendar of a date box, included).
    bool actsOn(const QWidget *control) const {
        for (const QWidget *w = acting_; w; w = w->parentWidget())
            if (w == control) return true;
        return false;
    }
    QPointer<QWidget> acting_;
    bool held_ = false;
    bool clearQueued_ = false;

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

// The pick of a view that chooses what its form shows (picksWhatShows): the operator's click or
// key that would move it to another row waits for mayReplaceInput, and is delivered again when
// the input was saved or dropped.
class PickGuard : public QObject {
public:
    explicit PickGuard(QAbstractItemView *view) : QObject(view), view_(view) {
        view->installEventFilter(this);
        view->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (delivering_) return false;
        QModelIndex target;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (watched != view_->viewport()) return false;
            swallowRelease_ = false;
            refusedDrag_ = false;
            pressedAt_ = static_cast<QMouseEvent *>(event)->position();
            target = clicked(pressedAt_.toPoint());
            break;
        // A move with the button held drags the current row along (the view makes the row under
        // the pointer current): to another row it waits for the question like a click.
        case QEvent::MouseMove: {
            if (watched != view_->viewport()) return false;
            const auto *move = static_cast<QMouseEvent *>(event);
            if (move->buttons() == Qt::NoButton) return false;
            // The press was answered already (its release was delivered with it), or the drag was
            // refused: the rest of it moves nothing until the button is let go.
            if (swallowRelease_ || refusedDrag_) return true;
            target = clicked(move->position().toPoint());
            if (!target.isValid() || sameRow(target, view_->currentIndex())) return false;
            const QPointer<QAbstractItemView> view(view_);
            const bool replace = mayReplaceInput(formOf(view_));
            if (!view) return true;
            if (replace) return false;
            refusedDrag_ = true;
            return true;
        }
        // The release of a click that waited for the question was delivered with it (unless the
        // window that asked took it: the next press forgets it then).
        case QEvent::MouseButtonRelease: {
            if (watched != view_->viewport()) return false;
            if (refusedDrag_) {
                // A refused drag ends where it began, on the row it started from.
                refusedDrag_ = false;
                const auto *release = static_cast<QMouseEvent *>(event);
                QMouseEvent back(QEvent::MouseButtonRelease, pressedAt_, view_->viewport()->mapToGlobal(pressedAt_),
                                 release->button(), release->buttons(), release->modifiers());
                QCoreApplication::sendEvent(watched, &back);
                return true;
            }
            if (!swallowRelease_) return false;
            swallowRelease_ = false;
            return true;
        }
        case QEvent::KeyPress:
            if (watched != view_) return false;
            target = keyed(static_cast<QKeyEvent *>(event));
            break;
        default: return false;
        }
        if (!target.isValid() || sameRow(target, view_->currentIndex())) return false;
        const QPointer<QAbstractItemView> view(view_);
        const bool replace = mayReplaceInput(formOf(view_));
        if (!view) return true;
        // Delivered again after the question (a window that asked may have taken the release).
        std::unique_ptr<QEvent> again(event->clone());
        if (replace) {
            delivering_ = true;
            QCoreApplication::sendEvent(watched, again.get());
            if (event->type() != QEvent::KeyPress) {
                auto *press = static_cast<QMouseEvent *>(event);
                QMouseEvent release(QEvent::MouseButtonRelease, press->position(), press->globalPosition(),
                                    press->button(), press->buttons() & ~press->button(), press->modifiers());
                QCoreApplication::sendEvent(watched, &release);
                swallowRelease_ = true;
            }
            delivering_ = false;
        } else if (event->type() != QEvent::KeyPress) {
            swallowRelease_ = true;
        }
        return true;
    }

private:
    static bool sameRow(const QModelIndex &a, const QModelIndex &b) {
        return b.isValid() && a.row() == b.row() && a.parent() == b.parent();
    }

    // The row a click at `pos` picks: none on a tree's expand mark, which only opens or closes the
    // node.
    QModelIndex clicked(const QPoint &pos) const {
        const QModelIndex index = view_->indexAt(pos);
        if (!index.isValid() || !(index.flags() & Qt::ItemIsEnabled)) return {};
        if (auto *tree = qobject_cast<QTreeView *>(view_); tree && view_->model()->hasChildren(index)) {
            const QRect item = view_->visualRect(index);
            const int mark = tree->indentation();
            const bool onMark = tree->layoutDirection() == Qt::RightToLeft
                                    ? pos.x() > item.right() && pos.x() <= item.right() + mark
                                    : pos.x() < item.left() && pos.x() >= item.left() - mark;
            if (onMark && (tree->rootIsDecorated() || index.parent().isValid())) return {};
        }
        return index;
    }

    // The row a key moves the view to, as the view moves it.
    QModelIndex keyed(const QKeyEvent *key) const {
        if (ViewState::editing(view_)) return {};
        const QModelIndex current = view_->currentIndex();
        auto *tree = qobject_cast<QTreeView *>(view_);
        const auto move = ViewState::cursorMove(view_, key->key());
        if (move) {
            // A tree opens or closes a node with the side keys, and moves into it or out to its
            // parent (where its style does so) only when it is open or closed already: its own
            // move would open or close it.
            const bool left = move->second < 0, right = move->second > 0;
            if (tree && (left || right) && current.isValid()) {
                if (!tree->style()->styleHint(QStyle::SH_ItemView_ArrowKeysNavigateIntoChildren, nullptr, tree))
                    return {};
                const bool open = tree->isExpanded(current) && view_->model()->hasChildren(current);
                if (tree->layoutDirection() == Qt::RightToLeft ? right : left)
                    return open || current.parent() == view_->rootIndex() ? QModelIndex() : current.parent();
                return open ? view_->model()->index(0, current.column(), current) : QModelIndex();
            }
            return ViewState::movedTo(view_, move->first, key->modifiers());
        }
        // A letter finds the next row whose text starts with it.
        if (key->text().isEmpty() || !key->text().at(0).isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return {};
        const QAbstractItemModel *model = view_->model();
        if (!model || model->rowCount(view_->rootIndex()) == 0) return {};
        const QModelIndex start = current.isValid() ? current : model->index(0, 0, view_->rootIndex());
        // The search starts after the current row and comes round to it last.
        const QModelIndexList found =
            model->match(start, Qt::DisplayRole, key->text(), 2,
                         Qt::MatchStartsWith | Qt::MatchWrap | (tree ? Qt::MatchRecursive : Qt::MatchFlags()));
        for (const QModelIndex &i : found)
            if (!sameRow(i, current)) return i;
        return {};
    }

    QAbstractItemView *view_;
    bool delivering_ = false;
    bool swallowRelease_ = false;
    bool refusedDrag_ = false;   // a drag to another row was refused: moves go nowhere until the release
    QPointF pressedAt_;          // where the button went down
};

// The current row of a view that picks what its form shows (picksWhatShows), as its selection
// model: every change of it, whatever makes it (the operator's click or key, a letter search, the
// program selecting a row, a button's step, the list cleared or reloaded, the row removed), goes
// through mayReplaceInput first while the form holds typed input. A move that can be refused is
// refused when the input stays; a change the program cannot take back (the list cleared, reset or
// the row removed) happens, but the form is not told of it: what it shows stays whole with the
// typed input, and the entry it belongs to becomes current again, silently, once the list shows it.
class PickedRow : public QItemSelectionModel {
public:
    PickedRow(QAbstractItemView *view, QItemSelectionModel *former)
        : QItemSelectionModel(nullptr, view), view_(view), former_(former) {
        QAbstractItemModel *model = view->model();
        // Connected before the selection's own handlers of the model, so the question comes first.
        connect(model, &QAbstractItemModel::modelAboutToBeReset, this, [this] { leaving(); });
        connect(model, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (removes(parent, first, last, currentIndex())) leaving();
                });
        connect(model, &QAbstractItemModel::rowsRemoved, this, [this] {
            withhold_ = false;
            comeBack(true);
        });
        connect(model, &QAbstractItemModel::modelReset, this, [this] {
            withhold_ = false;
            comeBack();
        });
        connect(model, &QAbstractItemModel::rowsInserted, this, [this] { comeBack(); });
        connect(model, &QAbstractItemModel::dataChanged, this, [this] { comeBack(); });
        connect(model, &QAbstractItemModel::layoutChanged, this, [this] { comeBack(); });
        setModel(model);
        // The view's widget (a tree or table widget) hears the current item through the selection
        // model it was made with: this one tells it, except for a change the form must not follow.
        if (former_) {
            connect(this, &QItemSelectionModel::currentChanged, former_, [this](const QModelIndex &c, const QModelIndex &p) {
                if (!withhold_) emit former_->currentChanged(c, p);
            });
            connect(this, &QItemSelectionModel::currentRowChanged, former_, [this](const QModelIndex &c, const QModelIndex &p) {
                if (!withhold_) emit former_->currentRowChanged(c, p);
            });
            connect(this, &QItemSelectionModel::currentColumnChanged, former_,
                    [this](const QModelIndex &c, const QModelIndex &p) {
                        if (!withhold_) emit former_->currentColumnChanged(c, p);
                    });
            connect(this, &QItemSelectionModel::selectionChanged, former_,
                    [this](const QItemSelection &s, const QItemSelection &d) { emit former_->selectionChanged(s, d); });
        }
    }

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override {
        if (mayMoveTo(index)) QItemSelectionModel::setCurrentIndex(index, command);
    }
    void clearCurrentIndex() override {
        if (mayMoveTo(QModelIndex())) QItemSelectionModel::clearCurrentIndex();
    }
    void clear() override {
        if (mayMoveTo(QModelIndex())) QItemSelectionModel::clear();
    }

private:
    static bool sameRow(const QModelIndex &a, const QModelIndex &b) {
        return a.row() == b.row() && a.parent() == b.parent() && a.isValid() == b.isValid();
    }
    static bool removes(const QModelIndex &parent, int first, int last, QModelIndex index) {
        for (; index.isValid(); index = index.parent())
            if (index.parent() == parent && index.row() >= first && index.row() <= last) return true;
        return false;
    }
    // The entry of `index`: its row and text at each level from the top.
    static QList<std::pair<int, QString>> entryOf(QModelIndex index) {
        QList<std::pair<int, QString>> out;
        for (index = index.siblingAtColumn(0); index.isValid(); index = index.parent())
            out.prepend({index.row(), index.data().toString()});
        return out;
    }
    // Where the list shows `entry` now: at each level the row of its text, the same row first.
    QModelIndex find(const QList<std::pair<int, QString>> &entry) const {
        QModelIndex at = view_->rootIndex();
        for (const auto &[row, text] : entry) {
            const int rows = model()->rowCount(at);
            QModelIndex found;
            if (row < rows && model()->index(row, 0, at).data().toString() == text) found = model()->index(row, 0, at);
            for (int r = 0; r < rows && !found.isValid(); ++r)
                if (model()->index(r, 0, at).data().toString() == text) found = model()->index(r, 0, at);
            if (!found.isValid()) return {};
            at = found;
        }
        return at;
    }

    QWidget *form() const { return formOf(view_); }
    // Whether the view or a widget around it is being destroyed (its model resets on the way):
    // nothing is shown any more, and nothing is asked. A widget deleting its children has them
    // taken out of its list one by one.
    bool ending() const {
        for (const QWidget *w = view_; w; w = w->parentWidget())
            if (w->children().contains(nullptr)) return true;
        return false;
    }
    bool holdsInput() const {
        if (ending()) return false;
        const FormInput *f = findInput(form());
        return f && f->noInput.isEmpty() && f->input.pending();
    }

    // Whether the current row may move to `index`; false when the input stays (the row too).
    bool mayMoveTo(const QModelIndex &index) {
        if (quiet_ || sameRow(index, currentIndex())) return true;
        if (!holdsInput()) {
            kept_.clear();
            return true;
        }
        // The form's own question is being answered: its save may show its rows afresh.
        if (const FormInput *f = findInput(form()); f && f->closing) return true;
        // The list is being changed after 取消 kept the input (cleared, filled again, its pick made):
        // the entry the input belongs to becomes current again, the form not told, and no other.
        if (settling_) {
            comeBack();
            return false;
        }
        if (!kept_.isEmpty() && index.isValid() && find(kept_) == index.siblingAtColumn(0)) {
            restore(index);
            return false;
        }
        const QPersistentModelIndex from(currentIndex());
        if (mayReplaceInput(form())) return true;
        if (from.isValid()) {
            kept_ = entryOf(from);
            // The rest of the step that asked (the list's own changes) is part of the same change.
            settling_ = true;
            QMetaObject::invokeMethod(this, [this] { settling_ = false; }, Qt::QueuedConnection);
        }
        return false;
    }

    // The current row goes whatever is answered (the list is cleared, reset or loses the row):
    // asked first; when the input stays, the form is not told and the entry is kept.
    void leaving() {
        const QModelIndex current = currentIndex();
        if (!current.isValid()) return;
        if (settling_ && !kept_.isEmpty() && find(kept_) == current.siblingAtColumn(0)) {
            withhold_ = true;  // asked already, by the move the view or the program tried first
            return;
        }
        if (!mayMoveTo(QModelIndex())) withhold_ = true;
    }

    // The entry kept, current again when the list shows it; with `gone` (its row removed) no other
    // row stays current in its place meanwhile.
    void comeBack(bool gone = false) {
        if (kept_.isEmpty()) return;
        if (!holdsInput()) {
            kept_.clear();
            return;
        }
        const QModelIndex at = find(kept_);
        if (at.isValid()) {
            if (!sameRow(at, currentIndex())) restore(at);
        } else if (gone && currentIndex().isValid()) {
            Quiet q(*this);
            QItemSelectionModel::clear();
            view_->viewport()->update();
        }
    }

    void restore(const QModelIndex &index) {
        if (!settling_) kept_.clear();
        {
            Quiet q(*this);
            QItemSelectionModel::setCurrentIndex(index, NoUpdate);
        }
        // The selection shows it, as the view's widget is told (its items' selected state).
        select(index, ClearAndSelect | (view_->selectionBehavior() == QAbstractItemView::SelectRows ? Rows : NoUpdate));
        view_->viewport()->update();
    }

    QAbstractItemView *view_;
    QPointer<QItemSelectionModel> former_;
    // A change of the selection's own that asks nothing and tells nobody.
    struct Quiet {
        explicit Quiet(PickedRow &r) : row(r), blocker(&r) { row.quiet_ = true; }
        ~Quiet() { row.quiet_ = false; }
        PickedRow &row;
        QSignalBlocker blocker;
    };

    QList<std::pair<int, QString>> kept_;  // the entry whose typed input stays while the list changes
    bool withhold_ = false;
    bool settling_ = false;  // the step in which 取消 kept the input goes on
    bool quiet_ = false;
};

}  // namespace

void picksWhatShows(QAbstractItemView *view) {
    if (dynamic_cast<PickedRow *>(view->selectionModel())) return;
    new PickGuard(view);
    // The selection the view was made with keeps what its widget listens to; it holds nothing
    // more itself. The view keeps its model from here on: a model set later would bring a
    // selection of its own, without the guard.
    QItemSelectionModel *former = view->selectionModel();
    auto *picked = new PickedRow(view, former);
    if (former) {
        {
            const QSignalBlocker quiet(picked);
            picked->select(former->selection(), QItemSelectionModel::Select);
            picked->QItemSelectionModel::setCurrentIndex(former->currentIndex(), QItemSelectionModel::NoUpdate);
        }
        const QSignalBlocker quiet(former);
        former->clear();
    }
    view->setSelectionModel(picked);
}

bool picksWhatShowsIn(const QAbstractItemView *view) { return dynamic_cast<PickedRow *>(view->selectionModel()); }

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
    return mayReplaceInput(form);
}

bool mayReplaceInput(QWidget *form) {
    if (!form) return true;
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
    installGridTabExit();
    installDiskDoubtWatch();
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

void FormDialog::done(int r) {
    // Accepted, the dialog hands what it holds to the step that runs it (its close follows).
    if (r == QDialog::Accepted)
        if (FormInput *f = findInput(this)) f->input.saved();
    QDialog::done(r);
}

}  // namespace qx::ui
