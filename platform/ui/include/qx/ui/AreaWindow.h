#pragma once
// How forms open: as child windows of the main window's area, or as windows of their own that
// get their size and place from the program rather than from a window manager.
class QMdiArea;
class QMdiSubWindow;
class QRect;
class QWidget;

namespace qx::ui {

// Adds `form` to `area` as a child window that goes when it closes, shows it and makes it the
// active one. Maximised (filling the area, as the panels and their forms do) when `maximised` is
// set or the form asks for it (Qt::WindowMaximized); otherwise at its own size, kept inside the
// area. The area's other windows keep their state.
QMdiSubWindow *showInArea(QMdiArea &area, QWidget *form, bool maximised);

// The room of a window of its own, in screen coordinates: the viewport of the main window's area
// while a main window with an area shows, else the screen's free part.
QRect areaRoom();

// Gives a window of its own (not a child of the area) its size and place before it shows. One
// that asks to be maximised relies on a window manager for its size, and without one would open
// at a few pixels in the screen's corner: it gets the area's room instead, as its ordinary
// geometry. Any other window larger than the screen's free part is made to fit it and moved onto
// it. Popups, tool tips and child widgets are left alone.
void placeWindow(QWidget *window);

// Places every window of its own as `placeWindow` does, when it is about to show. The program
// installs it once, at start.
void installWindowPlacement();

}  // namespace qx::ui
