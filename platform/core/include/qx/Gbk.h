#pragma once
#include <QByteArray>
#include <QString>

namespace qx::gbk {

// GBK (code page 936) at the bureau's boundary. Characters GBK cannot hold become '?'.
QByteArray encode(const QString &text);
// Invalid byte sequences become U+FFFD; `ok` tells whether the whole input was valid.
QString decode(const QByteArray &bytes, bool *ok = nullptr);

// Length of the text in GBK bytes.
int byteLength(const QString &text);

// The longest prefix of `text` that fits in `maxBytes` GBK bytes, never splitting a character.
QString left(const QString &text, int maxBytes);

// The characters lying wholly inside bytes [start, start+length) of the GBK form; a character
// straddling either edge is left out. start counts from 0.
QString mid(const QString &text, int startByte, int lengthBytes);

// Pads with spaces on the right to exactly `width` GBK bytes (cutting safely when longer).
QString padRight(const QString &text, int width);

}  // namespace qx::gbk
