#pragma once
// The keyboard's ways through a form, the same for every form:
//  - a form opens with the focus on its first input (focusFirstInput), done by the base every
//    form shows through: the area's windows (showInArea) and the windows of their own
//    (installWindowPlacement);
//  - Tab and Shift+Tab go round the form's controls; a grid or a sheet keeps Tab for its cells
//    only while there is a cell to go to: from its last cell Tab goes on to the next control, from
//    its first cell Shift+Tab to the one before (a list that takes no typing, a read-only sheet,
//    passes Tab on at once: one stop, its rows moved by the arrows). A text box of several lines takes no tab character, and the
//    frame of a window of the area hands the focus on to the form. Ctrl+Tab stays the way between
//    the area's windows;
//  - Return or Enter on the button that has the focus presses it.
#include <QtGlobal>

class QKeySequence;
class QShortcut;
class QWidget;

namespace qx::ui {

// Whether `w` is an input of its form that the focus may start on: a box the operator types into
// or chooses in, a box to tick, a list, a grid or a sheet, that shows, is enabled and takes the
// focus by Tab. A read-only box that only shows a value is none, nor is a button.
bool isKeyInput(const QWidget *w);
// Whether Tab stops at `w` inside `root` (its window or its window of the area): it shows, is
// enabled, takes the focus by Tab and hands it to no other control.
bool takesTab(const QWidget *w, const QWidget *root);
// The focus on the first input of `form` in its focus chain, unless the focus or the form's own
// choice of it is already on one of the form's controls. A form without an input gets the focus on
// its first button (else its first control that takes Tab) when `orFirstControl` is set (a window
// of the area, whose frame would keep it otherwise); else it is left where it is.
void focusFirstInput(QWidget *form, bool orFirstControl);
// Moves the focus from `from` (and what it holds) to the next control of its form that takes Tab,
// or to the one before; round the form's end. False when there is none.
bool focusNextControl(QWidget *from, bool next);
// Whether a shortcut or an action other than `besides` answers `key` while the focus is on `focus`
// (a form's own key, which a window-wide key of the same keys leaves to it).
bool keyBoundAt(const QWidget *focus, const QKeySequence &key, const QShortcut *besides);
// Tab at the end of a grid (Shift+Tab at its start), in a text box or on a frame moves the focus
// on, and Return presses the focused button, for every window of the program; installed once, by
// the window base.
void installGridTabExit();

}  // namespace qx::ui
