// Operator passwords of the invoice database: stored as salted PBKDF2-SHA256 hashes.
#include "qx/common/InvoiceCommon.h"

#include <QByteArray>
#include <QStringList>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace qx::common {

namespace {
// Every stored hash starts with this field, and isOperatorPasswordHash tells hashed rows from
// plain ones by it.
const QString kScheme = QStringLiteral("pbkdf2_sha256");
// Only new hashes use this count. Verification reads the count stored in each hash, so changing
// this value leaves existing rows verifiable.
constexpr int kIterations = 60000;
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

// Returns an empty array when OpenSSL reports failure. sameBytes never matches an empty array, so
// a failed derivation can never verify.
QByteArray derive(const QString &typed, const QByteArray &salt, int iterations) {
    const QByteArray pass = typed.toUtf8();
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(pass.constData(), static_cast<int>(pass.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char *>(out.data())) != 1)
        return {};
    return out;
}

// CRYPTO_memcmp's running time does not depend on where the bytes differ. The size check must come
// first because it compares only a.size() bytes.
bool sameBytes(const QByteArray &a, const QByteArray &b) {
    return a.size() == b.size() && !a.isEmpty() && CRYPTO_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}
}  // namespace

bool isOperatorPasswordHash(const QString &stored) {
    // Output of hashOperatorPassword splits into scheme, iterations, salt and hash, e.g.
    // "pbkdf2_sha256$60000$<salt>$<hash>". Base64 text holds no '$', so there are exactly four
    // parts.
    const QStringList parts = stored.split('$');
    return parts.size() == 4 && parts[0] == kScheme;
}

QString hashOperatorPassword(const QString &typed) {
    // A fresh random salt on each call gives a different stored string every time for the same
    // password. If RAND_bytes fails, the function throws and returns nothing.
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), kSaltBytes) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    const QByteArray hash = derive(typed, salt, kIterations);
    if (hash.isEmpty()) throw std::runtime_error("password hashing failed");
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

bool verifyOperatorPassword(const QString &stored, const QString &typed) {
    if (!isOperatorPasswordHash(stored)) {
        // An empty password, or a row written before passwords were hashed.
        const QByteArray a = stored.toUtf8(), b = typed.toUtf8();
        // An empty value on either side matches only when both are empty: stored "" with typed ""
        // gives true, stored "" with typed "abc" gives false.
        if (a.isEmpty() || b.isEmpty()) return a.isEmpty() && b.isEmpty();
        return sameBytes(a, b);
    }
    const QStringList parts = stored.split('$');
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // A count that is not a number, or lies outside 1 to 10,000,000, rejects the password before
    // any derivation runs.
    if (!ok || iterations < 1 || iterations > 10000000) return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // The hash must decode to exactly 32 bytes, while a salt of any non-empty length is accepted.
    if (salt.isEmpty() || expected.size() != kHashBytes) return false;
    return sameBytes(derive(typed, salt, iterations), expected);
}

}  // namespace qx::common
