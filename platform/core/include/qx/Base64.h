#pragma once
#include <QByteArray>

namespace qx::base64 {

// Standard alphabet with padding; lineLength > 0 inserts CR LF after every lineLength characters.
QByteArray encode(const QByteArray &data, int lineLength = 0);
// Ignores CR, LF, spaces and tabs; `ok` is false when other invalid characters appear.
QByteArray decode(const QByteArray &text, bool *ok = nullptr);

}  // namespace qx::base64
