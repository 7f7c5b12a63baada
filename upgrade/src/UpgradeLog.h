#pragma once
#include <QString>

namespace qx::upgrade {

// Appends one line to the update log QxRenew.log in the program folder: the local time as
// "yyyy-MM-dd HH:mm:ss", a colon, the text and a line feed (UTF-8). A log that cannot be
// written is skipped: logging never fails a task.
void WriteLog(const QString &text);

// The update log's path.
QString LogPath();

}  // namespace qx::upgrade
