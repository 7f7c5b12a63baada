/*
 * Generates a throwaway RSA key with a self-signed X.509 certificate, keeps them as an Identity
 * (DER certificate, PEM private key), derives the PEM certificate and the PKCS #12 container from
 * that pair on demand, and writes them into a program folder or a bureau folder. Each OpenSSL
 * object is held in an Owned pointer whose Free deleter picks the matching free call, and each
 * failed call goes through fail. Bureau parses an Identity once, checks that key and certificate
 * match, and shares the parsed pair through a const shared_ptr, so copies reuse it and the signing
 * and decrypting methods only read it. devIdentity makes the test identity once per process.
 */
#include "qx/certgen/CertGen.h"
#include "qx/ReadBounds.h"

#include "qx/FileUtil.h"
#include "qx/Settings.h"
#include "qx/cipher/CipherSettings.h"

#include <QDir>
#include <QFile>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

namespace qx::certgen {
namespace {

// Overload resolution on the pointer type picks the OpenSSL free call, so one deleter serves every
// Owned handle; a new OpenSSL type used with Owned needs its own overload here.
struct Free {
    void operator()(BIO *p) const { BIO_free_all(p); }
    void operator()(X509 *p) const { X509_free(p); }
    void operator()(EVP_PKEY *p) const { EVP_PKEY_free(p); }
    void operator()(EVP_MD_CTX *p) const { EVP_MD_CTX_free(p); }
    void operator()(PKCS12 *p) const { PKCS12_free(p); }
    void operator()(CMS_ContentInfo *p) const { CMS_ContentInfo_free(p); }
    void operator()(BIGNUM *p) const { BN_free(p); }
    void operator()(X509_EXTENSION *p) const { X509_EXTENSION_free(p); }
};
template <class T>
using Owned = std::unique_ptr<T, Free>;

// Reports only the earliest queued OpenSSL error, then clears the whole queue so a later failure
// does not carry this one's leftovers; it never returns, so callers use it as the last step of an
// if.
[[noreturn]] void fail(const char *what) {
    char buf[256] = {};
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    ERR_clear_error();
    throw std::runtime_error(std::string("certgen: ") + what + ": " + buf);
}

// Copies the memory BIO's current contents; a BIO without a buffer gives an empty array.
QByteArray bioBytes(BIO *bio) {
    BUF_MEM *mem = nullptr;
    BIO_get_mem_ptr(bio, &mem);
    return mem ? QByteArray(mem->data, qsizetype(mem->length)) : QByteArray();
}

// The BIO reads the array's bytes in place, so the array must outlive it.
Owned<BIO> readBio(const QByteArray &b) { return Owned<BIO>(BIO_new_mem_buf(b.constData(), int(b.size()))); }

// Tries DER first and falls back to PEM, so both client.cer bytes and a bureau.pem read by
// fromFiles parse; d2i_X509 advances p, which is why a local pointer is passed.
Owned<X509> parseCertificate(const QByteArray &der) {
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    Owned<X509> x(d2i_X509(nullptr, &p, long(der.size())));
    if (!x) {
        Owned<BIO> bio = readBio(der);
        x.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    }
    if (!x) fail("reading the certificate");
    return x;
}

// No passphrase is supplied, so the key is expected unencrypted, as generateIdentity writes it.
Owned<EVP_PKEY> parseKey(const QByteArray &pem) {
    Owned<BIO> bio = readBio(pem);
    Owned<EVP_PKEY> k(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
    if (!k) fail("reading the private key");
    return k;
}

// Issuer and subject context are both x because the certificate is self-signed; the hash subject
// key identifier reads the public key from this context, so it must run after X509_set_pubkey.
void addExtension(X509 *x, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    Owned<X509_EXTENSION> ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    if (!ext || !X509_add_ext(x, ext.get(), -1)) fail("adding a certificate extension");
}

// Private material is narrowed to owner read and write after the atomic write has put the file in
// place.
void writeFile(const QString &path, const QByteArray &data, bool privateFile) {
    QString error;
    if (!qx::writeFileAtomic(path, data, &error))
        throw std::runtime_error("certgen: cannot write " + path.toStdString() + ": " + error.toStdString());
    if (privateFile) QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

}  // namespace

// Fields are filled in order and X509_sign runs last, because the signature covers everything set
// before it.
Identity generateIdentity(int bits, const QString &commonName) {
    Owned<EVP_PKEY> key(EVP_RSA_gen(static_cast<unsigned int>(bits)));
    if (!key) fail("generating the RSA key");
    Owned<X509> x(X509_new());
    if (!x || !X509_set_version(x.get(), X509_VERSION_3)) fail("making the certificate");

    // A value below 2^63 encodes in at most eight DER bytes with no leading sign byte.
    Owned<BIGNUM> serial(BN_new());
    if (!serial || !BN_rand(serial.get(), 63, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(x.get())))
        fail("making the serial number");
    // Validity starts an hour in the past, so a peer whose clock runs up to an hour behind still
    // accepts it, and ends 3650 days from now.
    if (!X509_gmtime_adj(X509_getm_notBefore(x.get()), -3600L) ||
        !X509_time_adj_ex(X509_getm_notAfter(x.get()), 3650, 0, nullptr))
        fail("setting the validity");
    if (!X509_set_pubkey(x.get(), key.get())) fail("setting the public key");

    // The subject name is copied as the issuer, making the certificate self-signed; the CN length
    // comes from the UTF-8 bytes, while -1 for O means a NUL-terminated string.
    X509_NAME *name = X509_get_subject_name(x.get());
    const QByteArray cn = commonName.toUtf8();
    if (!X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                                    reinterpret_cast<const unsigned char *>("Zelbar Local Tax Bureau"), -1, -1, 0) ||
        !X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char *>(cn.constData()),
                                    int(cn.size()), -1, 0) ||
        !X509_set_issuer_name(x.get(), name))
        fail("setting the names");
    // These mark an end-entity certificate usable to sign and to wrap keys, which signMessage,
    // signText and openEnvelope rely on.
    addExtension(x.get(), NID_basic_constraints, "critical,CA:FALSE");
    addExtension(x.get(), NID_key_usage, "critical,digitalSignature,keyEncipherment");
    addExtension(x.get(), NID_subject_key_identifier, "hash");
    if (X509_sign(x.get(), key.get(), EVP_sha256()) <= 0) fail("signing the certificate");

    Identity id;
    // Two-pass encoding: a null output returns only the length, then the second call writes into
    // the sized array.
    const int len = i2d_X509(x.get(), nullptr);
    if (len <= 0) fail("encoding the certificate");
    id.certificateDer.resize(len);
    auto *p = reinterpret_cast<unsigned char *>(id.certificateDer.data());
    i2d_X509(x.get(), &p);

    // No cipher is given, so the key is written as unencrypted PKCS #8 PEM.
    Owned<BIO> pem(BIO_new(BIO_s_mem()));
    if (!pem || !PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr))
        fail("encoding the private key");
    id.privateKeyPem = bioBytes(pem.get());
    return id;
}

// Recomputed from the DER on each call rather than stored in Identity.
QByteArray certificatePem(const Identity &identity) {
    Owned<X509> x = parseCertificate(identity.certificateDer);
    Owned<BIO> pem(BIO_new(BIO_s_mem()));
    if (!pem || !PEM_write_bio_X509(pem.get(), x.get())) fail("encoding the certificate");
    return bioBytes(pem.get());
}

// The zero arguments leave algorithms, iteration and MAC counts to OpenSSL; the password is read
// as a NUL-terminated string, so bytes after an embedded NUL are ignored.
QByteArray makePfx(const Identity &identity, const QByteArray &password) {
    Owned<X509> x = parseCertificate(identity.certificateDer);
    Owned<EVP_PKEY> key = parseKey(identity.privateKeyPem);
    // OpenSSL 3's defaults: AES-256-CBC with PBKDF2, a SHA-256 MAC.
    Owned<PKCS12> p12(PKCS12_create(password.constData(), "bureau", key.get(), x.get(), nullptr, 0, 0, 0, 0, 0));
    if (!p12) fail("making the PKCS #12 container");
    const int len = i2d_PKCS12(p12.get(), nullptr);
    if (len <= 0) fail("encoding the PKCS #12 container");
    QByteArray out(len, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    i2d_PKCS12(p12.get(), &p);
    return out;
}

// mkpath's result is not checked; a folder that cannot be made shows up as writeFile's exception.
// client.cer keeps default permissions, server.pfx is owner-only.
void writeProgramFolderFiles(const Identity &identity, const QString &folder, const QByteArray &pfxPassword) {
    QDir().mkpath(folder);
    writeFile(folder + '/' + QLatin1String(qx::cipher::ClientCertificateFile), identity.certificateDer, false);
    writeFile(folder + '/' + QLatin1String(qx::cipher::ServerKeyFile), makePfx(identity, pfxPassword), true);
}

void writeBureauFiles(const Identity &identity, const QString &folder) {
    QDir().mkpath(folder);
    writeFile(folder + '/' + QLatin1String(BureauKeyFile), identity.privateKeyPem, true);
    writeFile(folder + '/' + QLatin1String(BureauCertificateFile), certificatePem(identity), false);
}

// Read from the current settings on each call, so installDevCertificates follows whichever
// settings are active.
QByteArray settingsPfxPassword() {
    return qx::Settings::secret(QLatin1String(qx::cipher::settings::Section),
                                QLatin1String(qx::cipher::settings::ServerPfxPassword))
        .toUtf8();
}

// Concurrent first callers wait for a single generation; if generateIdentity throws, the flag
// stays unset and the next call retries.
const Identity &devIdentity() {
    static std::once_flag once;
    static Identity identity;
    std::call_once(once, [] { identity = generateIdentity(); });
    return identity;
}

void installDevCertificates(const QString &folder) {
    writeProgramFolderFiles(devIdentity(), folder, settingsPfxPassword());
}

// ---- the bureau's side ----

struct Bureau::Data {
    // Both are set once in the constructor and never replaced, so Bureau copies share them through
    // d_.
    Owned<X509> cert;
    Owned<EVP_PKEY> key;
};

Bureau::Bureau(const Identity &identity) {
    auto d = std::make_shared<Data>();
    d->cert = parseCertificate(identity.certificateDer);
    d->key = parseKey(identity.privateKeyPem);
    // Rejects a bureau.key and bureau.pem that do not belong together before any signing or
    // decrypting.
    if (X509_check_private_key(d->cert.get(), d->key.get()) != 1) fail("the key does not match the certificate");
    d_ = std::move(d);
}

Bureau Bureau::fromFiles(const QString &keyPath, const QString &certificatePath) {
    Identity id;
    // The certificate may be PEM here since parseCertificate falls back to it.
    if (!qx::readFile(keyPath, qx::bounds::StagedFile, id.privateKeyPem) || !qx::readFile(certificatePath, qx::bounds::StagedFile, id.certificateDer))
        throw std::runtime_error("certgen: cannot read the bureau's files");
    return Bureau(id);
}

QByteArray Bureau::signMessage(const QByteArray &content) const {
    Owned<BIO> in = readBio(content);
    // Only the signer certificate is embedded; CMS_BINARY keeps content bytes unchanged instead of
    // converting line endings, and without CMS_DETACHED the content travels inside the message.
    Owned<CMS_ContentInfo> cms(CMS_sign(d_->cert.get(), d_->key.get(), nullptr, in.get(), CMS_BINARY));
    if (!cms) fail("signing the message");
    const int len = i2d_CMS_ContentInfo(cms.get(), nullptr);
    if (len <= 0) fail("encoding the signed message");
    QByteArray out(len, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(out.data());
    i2d_CMS_ContentInfo(cms.get(), &p);
    return out;
}

QByteArray Bureau::signText(const QByteArray &data) const {
    Owned<EVP_MD_CTX> md(EVP_MD_CTX_new());
    EVP_PKEY_CTX *pctx = nullptr;
    // DigestSignInit fills pctx, which md owns, so it is not freed separately; the padding is set
    // on it explicitly.
    if (!md || EVP_DigestSignInit(md.get(), &pctx, EVP_sha256(), nullptr, d_->key.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) != 1)
        fail("starting the signature");
    size_t len = 0;
    const auto *in = reinterpret_cast<const unsigned char *>(data.constData());
    // The first call gives the maximum size, the second the actual length, to which sig is shrunk.
    // A 1024-bit key gives 128 bytes, which Base64 turns into 172 characters on one line.
    if (EVP_DigestSign(md.get(), nullptr, &len, in, size_t(data.size())) != 1) fail("sizing the signature");
    QByteArray sig(qsizetype(len), Qt::Uninitialized);
    if (EVP_DigestSign(md.get(), reinterpret_cast<unsigned char *>(sig.data()), &len, in, size_t(data.size())) != 1)
        fail("signing");
    sig.resize(qsizetype(len));
    return sig.toBase64();
}

QByteArray Bureau::openEnvelope(const QByteArray &envelope) const {
    const auto *p = reinterpret_cast<const unsigned char *>(envelope.constData());
    Owned<CMS_ContentInfo> cms(d2i_CMS_ContentInfo(nullptr, &p, long(envelope.size())));
    // Any CMS type other than EnvelopedData is rejected before decrypting; passing the certificate
    // lets OpenSSL pick the recipient entry made for it.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_enveloped) fail("reading the envelope");
    Owned<BIO> out(BIO_new(BIO_s_mem()));
    if (CMS_decrypt(cms.get(), d_->key.get(), d_->cert.get(), nullptr, out.get(), CMS_BINARY) != 1)
        fail("opening the envelope");
    return bioBytes(out.get());
}

}  // namespace qx::certgen
