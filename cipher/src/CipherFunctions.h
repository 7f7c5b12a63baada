#pragma once
// The library's functions behind its C exports, in C++: byte strings in and out, no
// exceptions expected (the exports still catch everything).
#include <QByteArray>
#include <QString>

namespace qx::cipher {

// File functions: 0 or a negative QxCipherResult.
int encryptFile(const QString &inPath, const QString &outPath);
int decryptFile(const QString &inPath, const QString &outPath);
int verifySignFile(const QString &inPath, const QString &outPath, const QString &certFolder);
int encrypt1File(const QString &inPath, const QString &outPath);
int decrypt1File(const QString &inPath, const QString &outPath);

// Symmetric text functions: the answer or "NG".
QByteArray hashText(const QByteArray &text);
QByteArray encodeText(const QByteArray &text);
QByteArray decodeText(const QByteArray &text);

// Certificate text functions: the answer or "ng1", "ng2", "ng3", "NG".
QByteArray encryptStr(const QByteArray &text);
QByteArray hashStr(const QByteArray &text);
QByteArray verifyHashStr(const QByteArray &text);
QByteArray verifyStr(const QByteArray &text);

// The signature part of a VerifyStr text laid out as the engine reads it: characters 0-63,
// a line feed, 64-127, a line feed, 128-191; what follows character 191 is dropped.
QByteArray wrapSignature(const QByteArray &signature);

}  // namespace qx::cipher
