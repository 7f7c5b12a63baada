#pragma once
// A form that cannot go on without a file it reads (a layout, a position map, a template).
#include <QString>

#include <functional>

class QWidget;

namespace qx::ui {

// Stops the form that `inside` belongs to (the form itself or one of its controls) after a file it
// needs could not be read: the operator reads `text` (the failure with its cause), the form takes
// no input from then on and its window closes once the step that found it has returned.
void stopForm(QWidget *inside, const QString &text);

// Runs `step` of the form `inside` belongs to (its activation, a reload of what it shows): a file
// the step needs and cannot read (qx::ReadError: a layout, a position map, the saved data it
// shows) stops the form with the file's words and the cause.
void runOrStop(QWidget *inside, const std::function<void()> &step);

}  // namespace qx::ui
