#pragma once
// The start-up trace for tests and measurements. With QX_STARTUP_TRACE set (not "0") the client
// prints its start-up steps to stderr, one line each beginning "qx-startup:", and answers message
// boxes there with their default button instead of showing them. With QX_EXIT_AFTER_LOGIN_SHOWN
// set as well, it leaves through the login window's exit once that window is shown.
#include "qx/ui/Dialogs.h"

#include <QString>

class QWidget;

namespace qx::client {

[[nodiscard]] bool traceEnabled();
void trace(const QString &line);
// Milliseconds since the process was started by the system, and since main() began.
qint64 msSinceProcessStart();
qint64 msSinceMain();
void markMain();

// Prints every message box ("message [<title> | <icon>] <text>") and answers its default button;
// choosers and input boxes cancel.
class TraceDialogs : public ui::Dialogs {
public:
    int message(const QString &text, const QString &title, ui::Icon icon, int buttons, int defaultButton) override;
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString folderName(const QString &, const QString &) override { return {}; }
    bool inputText(const QString &, const QString &, QString &, bool) override { return false; }
};

// Reports "login-shown" once `login` is drawn on screen and its activation has run; `exitAfter`
// then runs when the environment asks for it.
void watchLoginWindow(QWidget *login, void (*exitAfter)(QWidget *));

}  // namespace qx::client
