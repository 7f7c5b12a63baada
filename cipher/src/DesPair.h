#pragma once
// The DES pair of the invoice bar code: short texts enciphered with single DES in CBC mode
// with PKCS #5 padding, the key being the first 8 bytes of the MD5 of a pass phrase. The
// enciphered form is a prefix character and the Base64 of the ciphertext; codes already
// printed on invoices decode with it, so every byte of it is fixed.
#include <QByteArray>

namespace qx::cipher::des {

enum class Pair { Barcode, Second };  // NewEncrypt/NewDecrypt and NewEncrypt1/NewDecrypt1

inline constexpr int MaxPlainBytes = 1023;

// The enciphered form, or an empty text when the text is longer than MaxPlainBytes or a step
// failed (the failed set-up step is reported as a notice).
QByteArray encrypt(Pair pair, const QByteArray &plain);

// The plain text of an enciphered form (its first character is skipped unchecked: the key
// decides), or an empty text when any step fails.
QByteArray decrypt(Pair pair, const QByteArray &form);

}  // namespace qx::cipher::des
