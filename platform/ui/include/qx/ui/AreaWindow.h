#pragma once
// How forms open and close: as child windows of the main window's area (the one way such a form
// closes, asks about typed input and is activated again), or as windows of their own that get
// their size and place from the program rather than from a window manager.
#include <QList>
#include <QString>
#include <functional>

class QAbstractItemView;
class QCloseEvent;
class QMdiArea;
class QMdiSubWindow;
class QRect;
class QWidget;

namespace qx::ui {

// Adds `form` to `area` as a child window that goes when it closes, shows it and makes it the
// active one. Maximised (filling the area, as the panels and their forms do) when `maximised` is
// set or the form asks for it (Qt::WindowMaximized); otherwise at its own size, kept inside the
// area. The area's other windows keep their state. The frame follows the form (followFrame).
QMdiSubWindow *showInArea(QMdiArea &area, QWidget *form, bool maximised);

// The room of a window of its own, in screen coordinates: the viewport of the main window's area
// while a main window with an area shows, else the screen's free part.
QRect areaRoom();

// Gives a window of its own (not a child of the area) its size and place before it shows. One
// that asks to be maximised relies on a window manager for its size, and without one would open
// at a few pixels in the screen's corner: it gets the area's room instead, as its ordinary
// geometry. Any other window that nobody placed (no move) opens centred on its parent's window,
// or on the area's room when it has none; one larger than the screen's free part is made to fit
// it and moved onto it. Popups, tool tips and child widgets are left alone.
void placeWindow(QWidget *window);

// Places every window of its own as `placeWindow` does, when it is about to show, and makes it
// the active window (the keys go to it, with or without a window manager) unless a modal window
// blocks it. The program installs it once, at start.
void installWindowPlacement();

// Ties the frame `frame` of the area to `form`, the one closing path of a form in the area:
//  - closing the frame (its close button, Ctrl+F4 or Esc that no control of the form took, or
//    closeForm) asks the form first (the closing step of every form, mayCloseForm, then its
//    closeEvent; either may refuse) and then removes the frame;
//  - a form that closes itself takes its frame along: no empty frame stays in the area.
void followFrame(QWidget *form, QMdiSubWindow *frame);

// The window that closes a form: its frame in the area, or the form itself.
QWidget *windowOf(QWidget *form);
// Closes a form through its window; false when the form refused (it stays open).
bool closeForm(QWidget *form);

// The windows of their own that `form` owns (made with the form or one of its controls as
// parent), nested ones after their owner: those that show and those set aside while another
// window of the area was in front. Popups, menus, tool tips and modal windows are no such
// windows.
QList<QWidget *> ownedWindows(const QWidget *form);
// Closes the windows of their own that `form` owns through their own closing step, the innermost
// first, each brought to the front before it is asked; false when one stays open.
[[nodiscard]] bool closeOwnedWindows(const QWidget *form);
// Brings a window of its own to the front and gives it the focus.
void bringToFront(QWidget *window);
// Makes `frame` the active window of `area`, with the area's own window active first.
void activateFrame(QMdiArea &area, QMdiSubWindow *frame);

// How the operator reaches every window of `area` again, with or without a window manager:
//  - Ctrl+Tab activates the next window in the order the windows were opened, Ctrl+Shift+Tab the
//    one before, round the ends; the windows of their own that a form owns come right after it;
//  - a form's windows of their own come to the front with it when its window becomes the active
//    one of the area, and are set aside (hidden, nothing they hold is lost) while another window
//    of the area is in front, so they never cover a window opened after them.
// The main window installs it once for its area.
void keepAreaWindowsReachable(QMdiArea &area);

// Typed input of a form that is not saved yet, and the question before it is dropped.
class UnsavedInput {
public:
    // The operator changed something the form can save.
    void typed() { pending_ = true; }
    // What the form holds is saved or freshly loaded.
    void saved() { pending_ = false; }
    bool pending() const { return pending_; }

    // Whether the form may close. Nothing pending: yes, without a word. Else, where the form can
    // save (`save` set; it answers whether the input is saved afterwards), "是否保存…" with
    // 是 (save, then close only when saved), 否 (drop the input and close), 取消 (stay open);
    // where it cannot, whether to drop the input (是 closes, 否 stays open).
    [[nodiscard]] bool mayClose(const std::function<bool()> &save) const;

private:
    bool pending_ = false;
};

// ---- the closing rule of every form
// A form is a window's content the operator works in: the widget a frame of the area holds, or a
// window of its own (a dialog of the program: FormDialog). Every close of a form, by any path (its
// own button, Esc, the window's close button, Ctrl+F4, Alt+F4, closing the main window, leaving
// the program), takes one step first (mayCloseForm): the windows of its own the form owns close
// through their own step; an edit still open in one of its controls is committed (a control that
// refuses the typed text keeps the form open, its refusal the only message); then, when the
// operator typed something the form has not saved, the question of UnsavedInput::mayClose.
//
// The base sees the operator's typing by itself, for every form (installInputWatch): every change
// of a control's value that the operator makes, with the keys or the mouse: text typed, pasted,
// cut or dropped into a line or text box, a number or date stepped with the arrows or the wheel
// or chosen in its calendar, a choice picked from a drop list, a box ticked, a slider dragged,
// and what a control reports through operatorTyped (a grid's edit, a workbook's input). A change
// counts while the operator's key, click, wheel or drop is being delivered to that control (or
// held on it); what the program writes into its controls never counts, nor does a button that
// only acts (a query, a save). A form tells the base its save (offerSave) and
// marks its input saved when a save succeeded or fresh data are loaded.

// The unsaved input of `form`, kept by the base (made on first use).
UnsavedInput &unsavedInputOf(QWidget *form);
// The form that `widget` belongs to: the widget a frame of the area holds, or the window.
QWidget *formOf(QWidget *widget);
// The operator changed what `control` shows: its form's input is typed (unless the control or
// its form takes no input, see notInput and keepsNoInput).
void operatorTyped(QWidget *control);
// The form's save, offered by the closing question while `saveButton` is enabled and not hidden
// (always when it is null). `save` answers whether the input is saved afterwards (it may close the window itself).
void offerSave(QWidget *form, const QWidget *saveButton, std::function<bool()> save);
// The same for a save that marks the input saved itself when it succeeded (unsavedInputOf).
void offerSave(QWidget *form, const QWidget *saveButton, std::function<void()> save);
// `form` keeps nothing a close could lose (it shows, searches or runs one step): the base never
// asks for it. `why` says so, in the developer's words.
void keepsNoInput(QWidget *form, const char *why);
// Why `form` keeps no input; empty when it takes part in the closing rule.
QString keepsNoInputWhy(const QWidget *form);
// `control` (and what it holds) chooses what its form shows or does rather than taking input to
// keep: a picker of the record, the template or the period to show, the terms of a search, the
// entry of a step the form runs at once and keeps nothing of (a password checked by 确定). Changing
// it is no typing.
void notInput(QWidget *control);
// Whether a change of `control` counts as typing in its form (it is no chooser, see notInput).
bool countsAsInput(const QWidget *control);
// The closing step of `form` (see above); false when the form stays open. Nothing is left pending
// once it answers true: the input was saved or dropped.
[[nodiscard]] bool mayCloseForm(QWidget *form);
// The same question before the form shows other data in place of what the operator typed (another
// template, record or period picked): an open edit is committed, then 是 saves, 否 drops the input,
// 取消 (or a save that fails) keeps it; false when the input stays.
[[nodiscard]] bool mayReplaceInput(QWidget *form);
// `view` (a tree, list or grid) picks what its form shows in its editing area: a type, a kind, a
// record. Whatever moves its current row to another (the operator's click, arrow or page key,
// Home, End, a letter that finds a row, a drag with the button held; the program selecting a row;
// the list cleared, reloaded or losing the row) replaces what the form shows, and the form's input
// goes through mayReplaceInput first. When the input stays (取消, or a save that failed) the row
// stays too and the click or key is dropped; where the list itself changes, the form keeps what it
// shows with the input, and the entry it belongs to is current again as soon as the list shows
// it. Expanding or collapsing a node of a tree picks nothing.
void picksWhatShows(QAbstractItemView *view);
// Whether picksWhatShows guards `view`.
bool picksWhatShowsIn(const QAbstractItemView *view);
// Commits the edits open in the controls of `form` (grid editors, a workbook's cell editor);
// false when a control refused what was typed (it said why).
[[nodiscard]] bool commitOpenEdits(QWidget *form);
// Watches the operator's typing in every form and runs the closing step on every close of a form
// that comes as a close event. Installed once, by the first form that shows through the base and
// by the program at start.
void installInputWatch();

// A control (or the delegate of a grid) whose edit stays open until committed.
class OpenEdit {
public:
    virtual ~OpenEdit() = default;
    // Ends an open edit, keeping the typed text; false when the text was refused.
    [[nodiscard]] virtual bool commitOpenEdit() = 0;
};

// The activation of a form: `activate` runs when the form is first shown and, when the form is
// a window of an area, each time that window becomes the active one of the area again (the
// area's subWindowActivated, the same for every form). With `input` given, a later activation
// runs only while the form holds no unsaved input, so nothing typed is lost by looking at another
// window. The form calls shown() from its showEvent.
class FormActivation {
public:
    explicit FormActivation(std::function<void()> activate, const UnsavedInput *input = nullptr)
        : activate_(std::move(activate)), input_(input) {}
    void shown(QWidget *form);

private:
    void again();
    std::function<void()> activate_;
    const UnsavedInput *input_ = nullptr;
    bool shownOnce_ = false;
    bool areaHooked_ = false;
};

}  // namespace qx::ui
