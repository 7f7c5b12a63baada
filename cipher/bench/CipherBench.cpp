// Encrypt then Decrypt of a 10 MB file through QxCipher, against the same CMS operations
// (EnvelopedData, AES-256-CBC, RSA key transport, files in and out) made directly with
// OpenSSL in this program. The library opens its engine and certificates on every call; the
// direct version loads the certificate and key once, outside the timing.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/certgen/CertGen.h"
#include "qx/cipher/QxCipher.h"
#include "qx/testing/ProgramFolder.h"

#include <QByteArray>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <stdexcept>

namespace {

constexpr qsizetype FileSize = 10 * 1024 * 1024;

struct Setup {
    qx::testing::TempProgramFolder folder;
    QString plain, envelope, opened;
    X509 *cert = nullptr;
    EVP_PKEY *key = nullptr;

    Setup() {
        qx::certgen::installDevCertificates(folder.path());
        plain = folder.file(QStringLiteral("plain.bin"));
        envelope = folder.file(QStringLiteral("envelope.bin"));
        opened = folder.file(QStringLiteral("opened.bin"));
        QByteArray data(FileSize, Qt::Uninitialized);
        QRandomGenerator gen(42);
        // Fills data.size() / 4 words, so a size divisible by 4 covers every byte: 10 MiB / 4 =
        // 2,621,440 words. Seed 42 makes both benchmarks work on the same bytes on every run.
        gen.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        if (!qx::writeFileAtomic(plain, data)) throw std::runtime_error("cannot write the input");
        const qx::certgen::Identity &id = qx::certgen::devIdentity();
        const auto *p = reinterpret_cast<const unsigned char *>(id.certificateDer.constData());
        // d2i_X509 advances p past the parsed certificate and answers null on bad DER; the check
        // below turns either null into an exception.
        cert = d2i_X509(nullptr, &p, long(id.certificateDer.size()));
        BIO *kb = BIO_new_mem_buf(id.privateKeyPem.constData(), int(id.privateKeyPem.size()));
        key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(kb);
        if (!cert || !key) throw std::runtime_error("cannot load the bureau identity");
    }
    ~Setup() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
};

// The function-local static is built on the first call from either benchmark. That call comes
// before the timed loop, so writing the file and loading the identity are never timed. Both
// benchmarks then share the same folder and handles.
Setup &setup() {
    static Setup s;
    return s;
}

// Copies the memory BIO's current contents.
QByteArray bioBytes(BIO *bio) {
    BUF_MEM *mem = nullptr;
    BIO_get_mem_ptr(bio, &mem);
    return QByteArray(mem->data, qsizetype(mem->length));
}

// Reads the whole input into memory, then envelopes it for the one certificate in Setup.
// sk_X509_free releases only the stack, so the certificate stays owned by Setup.
bool directEncrypt(const Setup &s) {
    QByteArray in;
    if (!qx::readFile(s.plain, qx::bounds::CipherInput, in)) return false;
    BIO *bio = BIO_new_mem_buf(in.constData(), int(in.size()));
    STACK_OF(X509) *certs = sk_X509_new_null();
    sk_X509_push(certs, s.cert);
    CMS_ContentInfo *cms = CMS_encrypt(certs, bio, EVP_aes_256_cbc(), CMS_BINARY);
    sk_X509_free(certs);
    BIO_free(bio);
    if (!cms) return false;
    // Two-pass DER encoding: the call with a null pointer gives the length, and the second writes
    // the bytes and advances p.
    const int len = i2d_CMS_ContentInfo(cms, nullptr);
    QByteArray der(len, Qt::Uninitialized);
    auto *p = reinterpret_cast<unsigned char *>(der.data());
    i2d_CMS_ContentInfo(cms, &p);
    CMS_ContentInfo_free(cms);
    return qx::writeFileAtomic(s.envelope, der);
}

// Opens the envelope that directEncrypt last wrote, so it must run after it. Naming the
// certificate limits CMS_decrypt to that recipient's entry.
bool directDecrypt(const Setup &s) {
    QByteArray der;
    if (!qx::readFile(s.envelope, qx::bounds::CipherInput, der)) return false;
    const auto *p = reinterpret_cast<const unsigned char *>(der.constData());
    CMS_ContentInfo *cms = d2i_CMS_ContentInfo(nullptr, &p, long(der.size()));
    if (!cms) return false;
    BIO *out = BIO_new(BIO_s_mem());
    const bool ok = CMS_decrypt(cms, s.key, s.cert, nullptr, out, CMS_BINARY) == 1;
    CMS_ContentInfo_free(cms);
    // The content is taken even when decryption failed, but it is written only when ok holds.
    const QByteArray content = bioBytes(out);
    BIO_free(out);
    return ok && qx::writeFileAtomic(s.opened, content);
}

// The paths are converted once with QFile::encodeName, outside the timed loop. The first failing
// call ends the run with an error.
void BM_QxCipher_EncryptDecrypt10MB(benchmark::State &state) {
    Setup &s = setup();
    const QByteArray plain = QFile::encodeName(s.plain), env = QFile::encodeName(s.envelope),
                     opened = QFile::encodeName(s.opened);
    for (auto _ : state) {
        if (Encrypt(plain.constData(), env.constData()) != 0 || Decrypt(env.constData(), opened.constData()) != 0) {
            state.SkipWithError("QxCipher failed");
            break;
        }
    }
    // Counts the plaintext once per iteration, though each iteration both encrypts and decrypts
    // it: 3 iterations report 30 MiB.
    state.SetBytesProcessed(state.iterations() * FileSize);
}

void BM_DirectOpenSSL_EncryptDecrypt10MB(benchmark::State &state) {
    Setup &s = setup();
    for (auto _ : state) {
        if (!directEncrypt(s) || !directDecrypt(s)) {
            state.SkipWithError("OpenSSL failed");
            break;
        }
    }
    state.SetBytesProcessed(state.iterations() * FileSize);
}

}  // namespace

// Each benchmark runs for at least 2 seconds and reports its times in milliseconds.
BENCHMARK(BM_DirectOpenSSL_EncryptDecrypt10MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_QxCipher_EncryptDecrypt10MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
