/*
 * Encodes bytes as Base64, optionally broken into lines joined by CRLF, and decodes Base64 text
 * that may hold line breaks or blanks, telling through `ok` whether it was valid.
 */
#include "qx/Base64.h"

namespace qx::base64 {

QByteArray encode(const QByteArray &data, int lineLength) {
    const QByteArray plain = data.toBase64();
    if (lineLength <= 0) return plain;
    QByteArray out;
    // Room for two bytes of CRLF per full line: 100 characters at 76 per line need one break.
    out.reserve(plain.size() + plain.size() / lineLength * 2 + 2);
    for (qsizetype i = 0; i < plain.size(); i += lineLength) {
        if (i > 0) out.append("\r\n");
        out.append(plain.mid(i, lineLength));
    }
    return out;
}

QByteArray decode(const QByteArray &text, bool *ok) {
    QByteArray clean;
    clean.reserve(text.size());
    bool valid = true;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
        const bool alpha = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '+' || c == '/' || c == '=';
        // A stray character is kept, so the strict decode below fails too and yields empty.
        if (!alpha) valid = false;
        clean.append(c);
    }
    auto result = QByteArray::fromBase64Encoding(clean, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) valid = false;
    if (ok) *ok = valid;
    return result ? *result : QByteArray();
}

}  // namespace qx::base64
