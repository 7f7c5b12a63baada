#pragma once
// The keyboard on an X display that no window manager runs (a bare X server, a kiosk or remote
// display). There nobody hands the keys on: when the window that had them goes, X leaves them with
// the screen's root, where no window of the program gets them. A window that shows asks for them
// itself (Qt's request), unless a modal window blocks it then (the main window, shown while the
// login still runs); one that goes does not give them back. The window base hands them on when a
// window goes, as a window manager would: to the modal window that runs, else to the window that
// showed or had them last. It asks at the display's current time, as a request stamped with the
// operator's last key is ignored when X changed the keys' window after that key.
#include <qwindowdefs.h>

class QWidget;

namespace qx::ui {

// Whether the program shows on an X display that no window manager runs.
bool bareXDisplay();
// Whether no window manager hands the keys on: a bare X display, or a platform that draws the
// windows itself (offscreen, a frame buffer), where a window that goes leaves the keys nowhere too.
bool withoutWindowManager();
// Notes that `window` (a window of its own) showed or took the keys: it is the first to take them
// back when a later one goes.
void keysTaken(QWidget *window);
// After the window whose native window was `gone` was hidden or closed (the window itself may be
// gone by then): without a window manager, where the keys went with it, gives them to the modal
// window that runs, else to the window that showed or had them last and still shows.
void keysAfterGone(WId gone);

}  // namespace qx::ui
