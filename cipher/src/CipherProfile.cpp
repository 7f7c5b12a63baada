#include "CipherProfile.h"

#include "FaultInjection.h"
#include "LibraryContext.h"
#include "Ossl.h"
#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"

#include <QFile>
#include <QFileInfo>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>

#include <climits>
#include <cstring>

// The profile:
//   306  envelope          CMS EnvelopedData (RFC 5652): AES-256-CBC content, the content key
//                          transported with RSA (PKCS #1 v1.5) to the recipient certificate.
//   0    open (mode 0)     the same EnvelopedData, opened with the private key of server.pfx.
//   0    verify (mode 1)   CMS SignedData with the content inside, signed with the key of
//                          client.cer; certificates carried inside the message are ignored.
//   528  digest envelope   CMS DigestedData with SHA-256, the content inside.
//   544  digest            SHA-256.
//   6    text signature    RSA PKCS #1 v1.5 with SHA-256, detached, over the data bytes.
//   289  session key       AES-128-CBC with PKCS #7 padding; a fresh key and IV per key. The
//                          length 8 is the engine's own key size and has no OpenSSL meaning.
//   key text               Base64 of 39 bytes (52 characters): 0x01, key (16), IV (16), the
//                          first 6 bytes of SHA-256 of those 33 bytes; then a line feed.
//   texts                  Base64 on one line, then a line feed.

namespace qx::cipher::profile {
namespace {

constexpr const char *EnvelopeCipher = "AES-256-CBC";
constexpr const char *DigestName = "SHA256";
constexpr const char *SessionCipher = "AES-128-CBC";
constexpr unsigned char SessionKeyTag = 0x01;
constexpr int SessionKeyCheckBytes = 6;
constexpr int SessionKeyBytes = 1 + 16 + 16 + SessionKeyCheckBytes;  // 39 bytes: 52 Base64 characters
static_assert(SessionKeyBytes % 3 == 0 && SessionKeyBytes / 3 * 4 + 1 == SessionKeyTextLength);
static_assert(2 * SessionKeyHalf + 1 == SessionKeyTextLength);
constexpr unsigned int CmsFlags = CMS_BINARY;  // bytes as they are: no MIME text translation

bool fitsInt(const QByteArray &b) { return b.size() <= INT_MAX; }

BIO *readBio(const QByteArray &in) { return BIO_new_mem_buf(in.constData(), int(in.size())); }

bool takeBio(BIO *bio, QByteArray &out) {
    BUF_MEM *mem = nullptr;
    if (BIO_get_mem_ptr(bio, &mem) != 1 || !mem) return false;
    out = QByteArray(mem->data, qsizetype(mem->length));
    return true;
}

bool toDer(CMS_ContentInfo *cms, QByteArray &out) {
    const int len = i2d_CMS_ContentInfo(cms, nullptr);
    if (len <= 0) return false;
    out.resize(len);
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    return i2d_CMS_ContentInfo(cms, &p) == len;
}

// The header of a DER element: its tag and its length in the definite form.
QByteArray derHeader(unsigned char tag, qint64 length) {
    const QByteArray head(1, char(tag));
    if (length < 0x80) return head + char(length);
    QByteArray digits;
    for (qint64 l = length; l > 0; l >>= 8) digits.prepend(char(l & 0xFF));
    return head + char(0x80 | digits.size()) + digits;
}

// A DER element of `der` at `at`: its tag, where its body begins and ends; false when there is no
// definite-length element there that ends inside `der`.
struct Element {
    unsigned char tag = 0;
    qsizetype at = 0, body = 0, end = 0;
};
bool elementAt(const QByteArray &der, qsizetype at, Element &e) {
    if (at < 0 || at + 2 > der.size()) return false;
    e.at = at;
    e.tag = static_cast<unsigned char>(der[at]);
    const auto first = static_cast<unsigned char>(der[at + 1]);
    qsizetype p = at + 2;
    qint64 length = first;
    if (first >= 0x80) {
        const int n = first & 0x7F;
        if (n == 0 || n > 4 || p + n > der.size()) return false;
        length = 0;
        for (int i = 0; i < n; ++i) length = (length << 8) | static_cast<unsigned char>(der[p++]);
    }
    e.body = p;
    e.end = p + qsizetype(length);
    return e.end <= der.size();
}

// The envelope `detached` (DER, without its enciphered content) up to where its content of
// `contentBytes` bytes goes: the content is the last element of the enciphered-content
// information, which ends the envelope's data, which ends the content information, so each of
// these four takes the content's element into its length and nothing follows it.
bool headUpToContent(const QByteArray &detached, qint64 contentBytes, QByteArray &head) {
    Element info, type, explicitData, data, child, encrypted;
    if (!elementAt(detached, 0, info) || info.tag != 0x30 || info.end != detached.size()) return false;
    if (!elementAt(detached, info.body, type) || type.tag != 0x06) return false;
    if (!elementAt(detached, type.end, explicitData) || explicitData.tag != 0xA0 || explicitData.end != info.end) return false;
    if (!elementAt(detached, explicitData.body, data) || data.tag != 0x30 || data.end != info.end) return false;
    for (qsizetype at = data.body; at < data.end; at = child.end) {
        if (!elementAt(detached, at, child)) return false;
        encrypted = child;
    }
    if (encrypted.tag != 0x30 || encrypted.end != info.end) return false;
    const QByteArray content = derHeader(0x80, contentBytes);
    const qint64 encryptedLength = encrypted.end - encrypted.body + content.size() + contentBytes;
    const QByteArray encryptedHead = derHeader(0x30, encryptedLength);
    const qint64 dataLength = encrypted.at - data.body + encryptedHead.size() + encryptedLength;
    const QByteArray dataHead = derHeader(0x30, dataLength);
    const qint64 explicitLength = dataHead.size() + dataLength;
    const QByteArray explicitHead = derHeader(0xA0, explicitLength);
    const qint64 infoLength = type.end - type.at + explicitHead.size() + explicitLength;
    head = derHeader(0x30, infoLength) + detached.mid(type.at, type.end - type.at) + explicitHead + dataHead +
           detached.mid(data.body, encrypted.at - data.body) + encryptedHead +
           detached.mid(encrypted.body, encrypted.end - encrypted.body) + content;
    return true;
}

// Frees a BIO chain down to (not including) `sink`.
struct ChainFree {
    BIO *sink = nullptr;
    void operator()(BIO *chain) const {
        while (chain && chain != sink) {
            BIO *next = BIO_pop(chain);
            BIO_free(chain);
            chain = next;
        }
    }
};

Owned<CMS_ContentInfo> fromDer(const QByteArray &der, int expectedType) {
    if (!fitsInt(der) || der.isEmpty()) return nullptr;
    // Created in the library context first, so the parsed message fetches its algorithms there.
    CMS_ContentInfo *cms = CMS_ContentInfo_new_ex(libraryContext(), nullptr);
    if (!cms) return nullptr;
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    if (!d2i_CMS_ContentInfo(&cms, &p, long(der.size()))) {
        CMS_ContentInfo_free(cms);  // d2i has already freed it and set it to null
        return nullptr;
    }
    Owned<CMS_ContentInfo> owned(cms);
    if (OBJ_obj2nid(CMS_get0_type(cms)) != expectedType) return nullptr;
    // Nothing may follow the message.
    if (p != reinterpret_cast<const unsigned char *>(der.constData()) + der.size()) return nullptr;
    return owned;
}

bool sha256(const unsigned char *data, size_t len, unsigned char out[32]) {
    Owned<EVP_MD> md(EVP_MD_fetch(libraryContext(), DigestName, nullptr));
    unsigned int outLen = 0;
    return md && EVP_Digest(data, len, out, &outLen, md.get(), nullptr) == 1 && outLen == 32;
}

int passwordCallback(char *buf, int size, int, void *u) {
    const auto *password = static_cast<const QByteArray *>(u);
    if (!password || password->size() >= size) return -1;
    std::memcpy(buf, password->constData(), size_t(password->size()));
    return int(password->size());
}

bool aes128cbc(bool encrypt, const SessionKey &key, const QByteArray &in, QByteArray &out) {
    if (!key.valid || !fitsInt(in)) return false;
    Owned<EVP_CIPHER> cipher(EVP_CIPHER_fetch(libraryContext(), SessionCipher, nullptr));
    Owned<EVP_CIPHER_CTX> ctx(EVP_CIPHER_CTX_new());
    if (!cipher || !ctx) return false;
    if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), key.key.data(), key.iv.data(), encrypt ? 1 : 0, nullptr) != 1)
        return false;
    QByteArray buf(in.size() + 16, Qt::Uninitialized);
    auto *o = reinterpret_cast<unsigned char *>(buf.data());
    int n1 = 0, n2 = 0;
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char *>(in.constData()), int(in.size())) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) return false;
    buf.resize(n1 + n2);
    out = buf;
    return true;
}

}  // namespace

struct Certificate::Data {
    Owned<X509> cert;
    Owned<EVP_PKEY> key;
};

Certificate::Certificate() : d_(std::make_unique<Data>()) {}
Certificate::~Certificate() = default;
Certificate::Certificate(Certificate &&) noexcept = default;
Certificate &Certificate::operator=(Certificate &&) noexcept = default;

SessionKey::~SessionKey() {
    OPENSSL_cleanse(key.data(), key.size());
    OPENSSL_cleanse(iv.data(), iv.size());
}

QByteArray toText(const QByteArray &bytes) { return qx::base64::encode(bytes) + '\n'; }

bool fromText(const QByteArray &text, QByteArray &bytes) {
    bool ok = false;
    bytes = qx::base64::decode(text, &ok);
    return ok;
}

int Engine::open(const QString &folder) {
    open_ = false;
    folder_ = folder;
    if (fault::fails(fault::Step::Engine)) return ErrEngine;
    if (!libraryContext()) return ErrEngine;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) return ErrEngine;
    open_ = true;
    return 0;
}

int Engine::openCertificate(const char *fileName, const QByteArray &password, Certificate &cert) const {
    if (!open_) return ErrEngine;
    const QString path = folder_ + QLatin1Char('/') + QLatin1String(fileName);
    if (!QFileInfo(path).isFile()) return ErrCertificate;
    // The file is read through the file layer within the bound of a certificate file: one past it
    // is refused on its size before a byte is read, with TooLarge left in lastWriteCause(), as a
    // file the system will not read leaves its cause there. OpenSSL, given the path, would read as
    // much as the file's own length fields claim.
    QByteArray bytes;
    if (!qx::readFile(path, qx::bounds::CertificateFile, bytes)) return ErrCertificate;

    // The file may be a certificate (DER or PEM) or a PKCS #12 container with its key; the
    // store reads either from memory as the file's loader reads it from the disk, and asks for
    // the password only when the container needs one.
    Owned<UI_METHOD> ui(UI_UTIL_wrap_read_pem_callback(&passwordCallback, 0));
    if (!ui) return ErrCertificate;
    Owned<BIO> source(readBio(bytes));
    if (!source) return ErrCertificate;
    QByteArray pw = password;
    Owned<OSSL_STORE_CTX> store(OSSL_STORE_attach(source.get(), "file", libraryContext(), nullptr, ui.get(), &pw,
                                                  nullptr, nullptr, nullptr));
    if (!store) return ErrCertificate;
    Owned<X509> x509;
    Owned<EVP_PKEY> pkey;
    for (int i = 0; i < 64 && !OSSL_STORE_eof(store.get()); ++i) {
        Owned<OSSL_STORE_INFO> info(OSSL_STORE_load(store.get()));
        if (!info) {
            if (OSSL_STORE_error(store.get())) break;
            continue;
        }
        switch (OSSL_STORE_INFO_get_type(info.get())) {
        case OSSL_STORE_INFO_CERT:
            if (!x509) x509.reset(OSSL_STORE_INFO_get1_CERT(info.get()));
            break;
        case OSSL_STORE_INFO_PKEY:
            if (!pkey) pkey.reset(OSSL_STORE_INFO_get1_PKEY(info.get()));
            break;
        default:
            break;
        }
    }
    OPENSSL_cleanse(pw.data(), size_t(pw.size()));
    if (!x509) return ErrCertificate;
    if (pkey && X509_check_private_key(x509.get(), pkey.get()) != 1) return ErrCertificate;
    cert = Certificate();
    cert.data()->cert = std::move(x509);
    cert.data()->key = std::move(pkey);
    return 0;
}

int Engine::signEncEvp(int mode, const Certificate *signer, const Certificate *recipient, int alg,
                       const QByteArray &in, QByteArray &out, int flag) const {
    if (!open_) return ErrEngine;
    if (!fitsInt(in)) return ErrOperation;
    OSSL_LIB_CTX *ctx = libraryContext();
    Owned<BIO> inBio(readBio(in));
    if (!inBio) return ErrOperation;

    if (mode == ModeSigned && !signer && recipient && recipient->data() && alg == AlgEnvelope && flag == FlagSet) {
        Owned<EVP_CIPHER> cipher(EVP_CIPHER_fetch(ctx, EnvelopeCipher, nullptr));
        Owned<STACK_OF(X509)> recipients(sk_X509_new_null());
        if (!cipher || !recipients || !recipient->data()->cert) return ErrOperation;
        if (!sk_X509_push(recipients.get(), recipient->data()->cert.get())) return ErrOperation;
        Owned<CMS_ContentInfo> cms(CMS_encrypt_ex(recipients.get(), inBio.get(), cipher.get(), CmsFlags, ctx, nullptr));
        return cms && toDer(cms.get(), out) ? 0 : ErrOperation;
    }
    if (mode == ModeDigest && !signer && !recipient && alg == AlgDigestEnvelope && flag == FlagSet) {
        Owned<EVP_MD> md(EVP_MD_fetch(ctx, DigestName, nullptr));
        if (!md) return ErrOperation;
        Owned<CMS_ContentInfo> cms(CMS_digest_create_ex(inBio.get(), md.get(), CmsFlags, ctx, nullptr));
        return cms && toDer(cms.get(), out) ? 0 : ErrOperation;
    }
    return ErrOperation;  // not an operation of this profile
}

int Engine::envelopeInPieces(const Certificate &recipient, qint64 size, const std::function<qint64(char *, qint64)> &read,
                             const std::function<bool(const QByteArray &)> &write) const {
    if (!open_) return ErrEngine;
    if (!recipient.data() || !recipient.data()->cert || size < 0) return ErrOperation;
    OSSL_LIB_CTX *ctx = libraryContext();
    Owned<EVP_CIPHER> cipher(EVP_CIPHER_fetch(ctx, EnvelopeCipher, nullptr));
    Owned<STACK_OF(X509)> recipients(sk_X509_new_null());
    if (!cipher || !recipients || !sk_X509_push(recipients.get(), recipient.data()->cert.get())) return ErrOperation;
    // The envelope without its content: the content key is made and enciphered for the recipient
    // when the enciphering starts, so the elements before the content are all known then.
    Owned<CMS_ContentInfo> cms(CMS_encrypt_ex(recipients.get(), nullptr, cipher.get(),
                                              CmsFlags | CMS_DETACHED | CMS_PARTIAL, ctx, nullptr));
    Owned<BIO> sink(BIO_new(BIO_s_mem()));
    if (!cms || !sink) return ErrOperation;
    std::unique_ptr<BIO, ChainFree> chain(CMS_dataInit(cms.get(), sink.get()), ChainFree{sink.get()});
    QByteArray detached, head;
    if (!chain || !toDer(cms.get(), detached)) return ErrOperation;
    // CBC with its padding: whole blocks, one more than the content fills.
    const qint64 block = EVP_CIPHER_get_block_size(cipher.get());
    const qint64 contentBytes = (size / block + 1) * block;
    if (!headUpToContent(detached, contentBytes, head) || !write(head)) return ErrOperation;
    qint64 given = 0, written = 0;
    auto drain = [&] {
        QByteArray piece(qsizetype(BIO_ctrl_pending(sink.get())), Qt::Uninitialized);
        if (piece.isEmpty()) return true;
        if (BIO_read(sink.get(), piece.data(), int(piece.size())) != int(piece.size())) return false;
        written += piece.size();
        return write(piece);
    };
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = read(piece.data(), piece.size());
        if (got < 0 || given + got > size) return ErrOperation;
        if (got == 0) break;
        given += got;
        if (BIO_write(chain.get(), piece.constData(), int(got)) != int(got) || !drain()) return ErrOperation;
    }
    if (given != size || BIO_flush(chain.get()) != 1 || !drain() || written != contentBytes) return ErrOperation;
    // Finishing the envelope changes none of the elements already written.
    QByteArray finished;
    if (CMS_dataFinal(cms.get(), chain.get()) != 1 || !toDer(cms.get(), finished) || finished != detached)
        return ErrOperation;
    return 0;
}

int Engine::vfyDecEvp(int mode, const Certificate *verifier, const Certificate *decrypter, int alg,
                      const QByteArray &in, QByteArray &out, int flag) const {
    if (!open_) return ErrEngine;
    Owned<BIO> outBio(BIO_new(BIO_s_mem()));
    if (!outBio) return ErrOperation;

    if (mode == ModeSigned && verifier && verifier->data() && !decrypter && alg == AlgNone && flag == FlagNone) {
        Owned<CMS_ContentInfo> cms = fromDer(in, NID_pkcs7_signed);
        Owned<STACK_OF(X509)> signers(sk_X509_new_null());
        if (!cms || !signers || !verifier->data()->cert) return ErrOperation;
        if (!sk_X509_push(signers.get(), verifier->data()->cert.get())) return ErrOperation;
        // Every signer must be the verifier: certificates the message brings are not searched,
        // and nothing but the verifier's key is trusted.
        const unsigned int flags = CmsFlags | CMS_NOINTERN | CMS_NO_SIGNER_CERT_VERIFY;
        if (CMS_verify(cms.get(), signers.get(), nullptr, nullptr, outBio.get(), flags) != 1) return ErrOperation;
        return takeBio(outBio.get(), out) ? 0 : ErrOperation;
    }
    if (mode == ModeOpen && !verifier && decrypter && decrypter->data() && alg == AlgNone && flag == FlagSet) {
        const Certificate::Data *d = decrypter->data();
        Owned<CMS_ContentInfo> cms = fromDer(in, NID_pkcs7_enveloped);
        if (!cms || !d->cert || !d->key) return ErrOperation;
        // With the certificate named, only its recipient entry is tried.
        if (CMS_decrypt(cms.get(), d->key.get(), d->cert.get(), nullptr, outBio.get(), CmsFlags) != 1)
            return ErrOperation;
        return takeBio(outBio.get(), out) ? 0 : ErrOperation;
    }
    if (mode == ModeDigest && !verifier && !decrypter && alg == AlgDigestEnvelope && flag == FlagSet) {
        Owned<CMS_ContentInfo> cms = fromDer(in, NID_pkcs7_digest);
        if (!cms) return ErrOperation;
        if (CMS_digest_verify(cms.get(), nullptr, outBio.get(), CmsFlags) != 1) return ErrOperation;
        return takeBio(outBio.get(), out) ? 0 : ErrOperation;
    }
    return ErrOperation;
}

int Engine::verifySign(const Certificate &cert, int alg, const QByteArray &data, const QByteArray &signature) const {
    if (!open_) return ErrEngine;
    if (alg != AlgTextSignature || !cert.data() || !cert.data()->cert) return ErrOperation;
    QByteArray sig;
    if (!fromText(signature, sig) || sig.isEmpty()) return ErrOperation;
    EVP_PKEY *pub = X509_get0_pubkey(cert.data()->cert.get());
    if (!pub || !EVP_PKEY_is_a(pub, "RSA")) return ErrOperation;
    Owned<EVP_MD_CTX> md(EVP_MD_CTX_new());
    EVP_PKEY_CTX *pctx = nullptr;
    if (!md || EVP_DigestVerifyInit_ex(md.get(), &pctx, DigestName, libraryContext(), nullptr, pub, nullptr) != 1)
        return ErrOperation;
    if (EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1) return ErrOperation;
    const int r = EVP_DigestVerify(md.get(), reinterpret_cast<const unsigned char *>(sig.constData()), size_t(sig.size()),
                                   reinterpret_cast<const unsigned char *>(data.constData()), size_t(data.size()));
    return r == 1 ? 0 : ErrOperation;
}

int Engine::digest(int alg, const QByteArray &in, QByteArray &outText) const {
    if (!open_) return ErrEngine;
    if (alg != AlgDigest) return ErrOperation;
    unsigned char md[32];
    if (!sha256(reinterpret_cast<const unsigned char *>(in.constData()), size_t(in.size()), md)) return ErrOperation;
    outText = toText(QByteArray(reinterpret_cast<const char *>(md), sizeof md));
    return 0;
}

int Engine::genSymKey(int alg, int length, SessionKey &key) const {
    key.valid = false;
    if (!open_) return ErrEngine;
    if (fault::fails(fault::Step::GenSymKey)) return ErrOperation;
    if (alg != AlgSessionKey || length != SessionKeyLength) return ErrOperation;
    if (RAND_bytes_ex(libraryContext(), key.key.data(), key.key.size(), 0) != 1 ||
        RAND_bytes_ex(libraryContext(), key.iv.data(), key.iv.size(), 0) != 1)
        return ErrOperation;
    key.valid = true;
    return 0;
}

int Engine::symEnc(const SessionKey &key, const QByteArray &in, QByteArray &outText) const {
    if (!open_) return ErrEngine;
    if (fault::fails(fault::Step::SymEnc)) return ErrOperation;
    QByteArray cipherText;
    if (!aes128cbc(true, key, in, cipherText)) return ErrOperation;
    outText = toText(cipherText);
    return 0;
}

int Engine::symDec(const SessionKey &key, const QByteArray &inText, QByteArray &out) const {
    if (!open_) return ErrEngine;
    QByteArray cipherText;
    if (!fromText(inText, cipherText)) return ErrBase64;
    return aes128cbc(false, key, cipherText, out) ? 0 : ErrOperation;
}

int Engine::exportKey(const SessionKey &key, QByteArray &keyText) const {
    if (!open_) return ErrEngine;
    if (fault::fails(fault::Step::ExportKey) || !key.valid) return ErrOperation;
    unsigned char raw[SessionKeyBytes];
    raw[0] = SessionKeyTag;
    std::memcpy(raw + 1, key.key.data(), 16);
    std::memcpy(raw + 17, key.iv.data(), 16);
    unsigned char check[32];
    if (!sha256(raw, 33, check)) return ErrOperation;
    std::memcpy(raw + 33, check, SessionKeyCheckBytes);
    keyText = toText(QByteArray(reinterpret_cast<const char *>(raw), sizeof raw));
    OPENSSL_cleanse(raw, sizeof raw);
    return keyText.size() == SessionKeyTextLength ? 0 : ErrOperation;
}

int Engine::importKey(const QByteArray &keyText, int alg, SessionKey &key) const {
    key.valid = false;
    if (!open_) return ErrEngine;
    if (alg != AlgSessionKey) return ErrOperation;
    QByteArray raw;
    if (!fromText(keyText, raw)) return ErrBase64;
    if (raw.size() != SessionKeyBytes || static_cast<unsigned char>(raw[0]) != SessionKeyTag) return ErrOperation;
    const auto *r = reinterpret_cast<const unsigned char *>(raw.constData());
    unsigned char check[32];
    if (!sha256(r, 33, check) || CRYPTO_memcmp(check, r + 33, SessionKeyCheckBytes) != 0) return ErrOperation;
    std::memcpy(key.key.data(), r + 1, 16);
    std::memcpy(key.iv.data(), r + 17, 16);
    OPENSSL_cleanse(raw.data(), size_t(raw.size()));
    key.valid = true;
    return 0;
}

}  // namespace qx::cipher::profile
