#pragma once
// Forms shown as child windows of the main window's area.
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace qx::ui {

// Adds `form` to `area` as a child window that goes when it closes, shows it (maximised when
// asked) and makes it the active one.
QMdiSubWindow *showInArea(QMdiArea &area, QWidget *form, bool maximised);

}  // namespace qx::ui
