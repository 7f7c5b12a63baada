/*
 * Enciphers and deciphers the bar code's short texts with one of two DES pairs. Both directions
 * first call setUp, which reads the pair's pass phrase and IV from the settings, hashes the phrase
 * with MD5 and fetches DES-CBC. Then run makes one CBC pass with OpenSSL's default PKCS padding.
 * Key material lives in a Key that wipes itself when it goes out of scope, and every failure ends
 * in an empty text.
 */
#include "DesPair.h"

#include "FaultInjection.h"
#include "LibraryContext.h"
#include "Notice.h"
#include "Ossl.h"
#include "qx/Base64.h"
#include "qx/Settings.h"
#include "qx/cipher/CipherSettings.h"

#include <openssl/crypto.h>

#include <cstring>
#include <optional>

namespace qx::cipher::des {
namespace {

struct Key {
    unsigned char key[8];
    unsigned char iv[8];
    ~Key() { OPENSSL_cleanse(this, sizeof *this); }
};

struct PairSettings {
    const char *passPhrase;
    const char *iv;
    char prefix;
};

// Any pair other than Barcode gets the second pass phrase, IV and the '#' prefix.
PairSettings settingsOf(Pair pair) {
    if (pair == Pair::Barcode) return {settings::BarcodePassPhrase, settings::BarcodeIv, '*'};
    return {settings::BarcodePassPhrase1, settings::BarcodeIv1, '#'};
}

QByteArray setting(const char *key) {
    return qx::Settings::value(QLatin1String(settings::Section), QLatin1String(key)).toUtf8();
}

// Key set-up: MD5 of the pass phrase, its first 8 bytes as the DES key, the pair's IV.
// Each failing step is reported under the name the host knows it by, and stops the call.
bool setUp(Pair pair, Key &k, Owned<EVP_CIPHER> &cipher) {
    OSSL_LIB_CTX *ctx = libraryContext();
    if (!ctx) {
        notice("ng1");
        return false;
    }
    const PairSettings ps = settingsOf(pair);
    QByteArray phrase = setting(ps.passPhrase);
    Owned<EVP_MD> md5(EVP_MD_fetch(ctx, "MD5", nullptr));
    unsigned char digest[16];
    unsigned int digestLen = 0;
    // The checks short-circuit, so an empty pass phrase or a missing MD5 is reported as
    // CryptHashData, the same as a failed digest.
    const bool hashed = !fault::fails(fault::Step::HashData) && md5 && !phrase.isEmpty() &&
                        EVP_Digest(phrase.constData(), size_t(phrase.size()), digest, &digestLen, md5.get(), nullptr) == 1 &&
                        digestLen == sizeof digest;
    // The phrase is wiped whether hashing succeeded or not.
    OPENSSL_cleanse(phrase.data(), size_t(phrase.size()));
    if (!hashed) {
        notice("CryptHashData");
        return false;
    }
    std::memcpy(k.key, digest, sizeof k.key);
    OPENSSL_cleanse(digest, sizeof digest);

    // DES-CBC is fetched only when the legacy provider is loaded; otherwise the null cipher is
    // reported as CryptDeriveKey.
    cipher.reset(legacyProviderLoaded() ? EVP_CIPHER_fetch(ctx, "DES-CBC", nullptr) : nullptr);
    if (fault::fails(fault::Step::DeriveKey) || !cipher) {
        notice("CryptDeriveKey");
        return false;
    }

    const QByteArray iv = setting(ps.iv);
    // The IV setting must be exactly 8 bytes, one DES block; any other length stops the call.
    if (fault::fails(fault::Step::SetKeyParam) || iv.size() != int(sizeof k.iv)) {
        notice("CryptSetKeyParam");
        return false;
    }
    std::memcpy(k.iv, iv.constData(), sizeof k.iv);
    return true;
}

std::optional<QByteArray> run(const EVP_CIPHER *cipher, const Key &k, bool encrypt, const QByteArray &in) {
    Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex2(ctx.get(), cipher, k.key, k.iv, encrypt ? 1 : 0, nullptr) != 1) return std::nullopt;
    // Padding adds at most one 8-byte block, so in.size()+8 holds any result. For example, 5 plain
    // bytes give 8, and 8 give 16.
    QByteArray out(in.size() + 8, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(out.data());
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char *>(in.constData()), int(in.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1)
        return std::nullopt;
    out.resize(n1 + n2);
    return out;
}

}  // namespace

QByteArray encrypt(Pair pair, const QByteArray &plain) {
    // The enciphered text must fit the form's 1024-byte frame with its padding.
    if (plain.size() > MaxPlainBytes) return {};
    Key k;
    Owned<EVP_CIPHER> cipher;
    if (!setUp(pair, k, cipher)) return {};
    const auto cipherText = run(cipher.get(), k, true, plain);
    if (!cipherText) return {};
    // At MaxPlainBytes, 1023 bytes pad to 1024, whose Base64 is 1368 characters, plus the prefix.
    return settingsOf(pair).prefix + qx::base64::encode(*cipherText);
}

QByteArray decrypt(Pair pair, const QByteArray &form) {
    Key k;
    Owned<EVP_CIPHER> cipher;
    if (!setUp(pair, k, cipher)) return {};
    bool ok = false;
    // mid(1) drops the prefix character. An empty or one-character form decodes to nothing and is
    // rejected on the next line.
    const QByteArray cipherText = qx::base64::decode(form.mid(1), &ok);
    if (!ok || cipherText.isEmpty()) return {};
    const auto plain = run(cipher.get(), k, false, cipherText);
    return plain ? *plain : QByteArray();
}

}  // namespace qx::cipher::des
