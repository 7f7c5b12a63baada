#pragma once
// How forms open and close: as child windows of the main window's area (the one way such a form
// closes, asks about typed input and is activated again), or as windows of their own that get
// their size and place from the program rather than from a window manager.
#include <QList>
#include <functional>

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

// Places every window of its own as `placeWindow` does, when it is about to show. The program
// installs it once, at start.
void installWindowPlacement();

// Ties the frame `frame` of the area to `form`, the one closing path of a form in the area:
//  - closing the frame (its close button, Ctrl+F4 or Esc that no control of the form took, or
//    closeForm) asks the form first (its closeEvent may refuse) and then removes the frame;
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
bool closeOwnedWindows(const QWidget *form);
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
    bool mayClose(const std::function<bool()> &save) const;
    // The closing step of a form's closeEvent: mayClose, offering the save while `saveButton` is
    // enabled (`save` runs the form's save; the input counts as saved when nothing is pending
    // afterwards). False, with the event ignored, when the form stays open.
    bool acceptClose(QCloseEvent *event, const QWidget *saveButton, const std::function<void()> &save) const;

private:
    bool pending_ = false;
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
