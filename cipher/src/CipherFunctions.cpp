#include "CipherFunctions.h"

#include "CipherProfile.h"
#include "Notice.h"
#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/cipher/CipherSettings.h"
#include "qx/cipher/QxCipher.h"
#include "qx/ReadBounds.h"

#include <QFile>

namespace qx::cipher {
namespace {

using namespace profile;

const QByteArray NG = QByteArrayLiteral("NG");
const QByteArray Ng1 = QByteArrayLiteral("ng1");
const QByteArray Ng2 = QByteArrayLiteral("ng2");
const QByteArray Ng3 = QByteArrayLiteral("ng3");

QByteArray password(const char *key) {
    return qx::Settings::value(QLatin1String(settings::Section), QLatin1String(key)).toUtf8();
}

int openClientCertificate(const Engine &engine, Certificate &cert) {
    return engine.openCertificate(ClientCertificateFile, password(settings::ClientCertPassword), cert);
}

bool readInput(const QString &path, QByteArray &data) {
    return !path.isEmpty() && qx::readFile(path, qx::bounds::CipherInput, data);
}

// The output is written in one piece once everything before it succeeded: an existing file
// is replaced, a failed write leaves it as it was.
int writeOutput(const QString &path, const QByteArray &data) {
    if (path.isEmpty()) return QXCIPHER_NO_OUTPUT;
    return qx::writeFileAtomic(path, data) ? QXCIPHER_OK : QXCIPHER_NO_OUTPUT;
}

QByteArray withoutLineFeeds(QByteArray text) {
    text.replace('\n', QByteArray());
    return text;
}

// The key-around-ciphertext form. K (n characters) is the exported key text, C (m characters)
// the ciphertext text; both end with the engine's line end, which the form leaves out:
// K[0, n-27) + C[0, m-1) + K[26, n-1).
QByteArray keyAround(const QByteArray &k, const QByteArray &c) {
    const qsizetype n = k.size(), m = c.size();
    return k.left(n - 27) + c.left(m - 1) + k.mid(SessionKeyHalf, n - 1 - SessionKeyHalf);
}

struct Symmetric {
    int code = 0;             // 0, or the file function's code of the failed step
    const char *step = nullptr;  // the failed step the host hears of
    QByteArray result;
};

// encode / Encrypt1 over bytes.
Symmetric encodeBytes(const QByteArray &plain) {
    Engine engine;
    if (engine.open(qx::programFolder()) != 0) return {QXCIPHER_NO_INPUT, nullptr, {}};
    SessionKey key;
    if (engine.genSymKey(AlgSessionKey, SessionKeyLength, key) != 0) return {QXCIPHER_KEY_FAILED, "GenSymKey", {}};
    QByteArray cipherText;
    if (engine.symEnc(key, plain, cipherText) != 0) return {QXCIPHER_CIPHER_FAILED, "SymEnc", {}};
    QByteArray keyText;
    if (engine.exportKey(key, keyText) != 0 || keyText.size() != SessionKeyTextLength)
        return {QXCIPHER_EXPORT_FAILED, "ExportKey", {}};
    return {0, nullptr, keyAround(keyText, cipherText)};
}

// decode / Decrypt1 over a text in the key-around-ciphertext form.
Symmetric decodeBytes(const QByteArray &form) {
    Engine engine;
    if (engine.open(qx::programFolder()) != 0) return {QXCIPHER_NO_INPUT, nullptr, {}};
    // A text shorter than the two key halves holds no key: nothing is read outside it.
    if (form.size() < 2 * SessionKeyHalf) return {QXCIPHER_KEY_FAILED, "ImportKey", {}};
    const QByteArray keyText = form.left(SessionKeyHalf) + form.right(SessionKeyHalf);
    const QByteArray cipherText = form.mid(SessionKeyHalf, form.size() - 2 * SessionKeyHalf);
    SessionKey key;
    if (engine.importKey(keyText, AlgSessionKey, key) != 0) return {QXCIPHER_KEY_FAILED, "ImportKey", {}};
    QByteArray plain;
    if (engine.symDec(key, cipherText, plain) != 0) return {QXCIPHER_CIPHER_FAILED, "SymDec", {}};
    return {0, nullptr, plain};
}

}  // namespace

// The envelope is made in pieces, read from the input and written to the output as it goes: a
// file of any size is never held whole. The output is put in place only when all of it was
// written; a failure leaves an existing file as it was.
int encryptFile(const QString &inPath, const QString &outPath) {
    qx::FileReader in(inPath);
    if (inPath.isEmpty() || !in.open()) return QXCIPHER_NO_INPUT;
    Engine engine;
    if (const int e = engine.open(qx::programFolder())) return e;
    Certificate cert;
    if (const int e = openClientCertificate(engine, cert)) return e;
    if (outPath.isEmpty()) return QXCIPHER_NO_OUTPUT;
    qx::FileWriter out(outPath);
    if (!out.open()) return QXCIPHER_NO_OUTPUT;
    bool readFailed = false, writeFailed = false;
    const int e = engine.envelopeInPieces(
        cert, in.size(),
        [&](char *data, qint64 max) {
            const qint64 got = in.read(data, max);
            readFailed = got < 0;
            return got;
        },
        [&](const QByteArray &piece) {
            writeFailed = !out.write(piece);
            return !writeFailed;
        });
    if (readFailed) return QXCIPHER_NO_INPUT;
    if (writeFailed) return QXCIPHER_NO_OUTPUT;
    if (e) return e;
    return out.commit() ? QXCIPHER_OK : QXCIPHER_NO_OUTPUT;
}

int decryptFile(const QString &inPath, const QString &outPath) {
    QByteArray data;
    if (!readInput(inPath, data)) return QXCIPHER_NO_INPUT;
    Engine engine;
    if (const int e = engine.open(qx::programFolder())) return e;
    Certificate key;
    if (const int e = engine.openCertificate(ServerKeyFile, password(settings::ServerPfxPassword), key)) return e;
    QByteArray content;
    if (const int e = engine.vfyDecEvp(ModeOpen, nullptr, &key, AlgNone, data, content, FlagSet)) return e;
    return writeOutput(outPath, content);
}

int verifySignFile(const QString &inPath, const QString &outPath, const QString &certFolder) {
    QByteArray data;
    if (!readInput(inPath, data)) return QXCIPHER_NO_INPUT;
    Engine engine;
    if (const int e = engine.open(certFolder)) return e;
    Certificate cert;
    if (const int e = openClientCertificate(engine, cert)) return e;
    // The file holds the Base64 text of the signed message, with or without line breaks.
    QByteArray message;
    if (!fromText(data, message)) return QXCIPHER_BASE64;
    QByteArray content;
    if (const int e = engine.vfyDecEvp(ModeSigned, &cert, nullptr, AlgNone, message, content, FlagNone)) return e;
    return writeOutput(outPath, content);
}

int encrypt1File(const QString &inPath, const QString &outPath) {
    QByteArray data;
    if (!readInput(inPath, data)) return QXCIPHER_NO_INPUT;
    const Symmetric r = encodeBytes(data);
    if (r.step) notice(r.step);
    if (r.code) return r.code;
    return writeOutput(outPath, r.result);
}

int decrypt1File(const QString &inPath, const QString &outPath) {
    QByteArray data;
    if (!readInput(inPath, data)) return QXCIPHER_NO_INPUT;
    const Symmetric r = decodeBytes(data);
    if (r.step) notice(r.step);
    if (r.code) return r.code;
    return writeOutput(outPath, r.result);
}

QByteArray hashText(const QByteArray &text) {
    Engine engine;
    if (engine.open(qx::programFolder()) != 0) return NG;
    QByteArray digest;
    if (engine.digest(AlgDigest, text, digest) != 0) return NG;
    return digest;
}

QByteArray encodeText(const QByteArray &text) {
    const Symmetric r = encodeBytes(text);
    if (r.step) notice(r.step);
    return r.code ? NG : r.result;
}

QByteArray decodeText(const QByteArray &text) {
    const Symmetric r = decodeBytes(text);
    if (r.step) notice(r.step);
    return r.code ? NG : r.result;
}

QByteArray encryptStr(const QByteArray &text) {
    Engine engine;
    if (engine.open(qx::programFolder()) != 0) return Ng1;
    Certificate cert;
    if (openClientCertificate(engine, cert) != 0) return Ng2;
    QByteArray envelope;
    if (engine.signEncEvp(ModeSigned, nullptr, &cert, AlgEnvelope, text, envelope, FlagSet) != 0) return Ng3;
    return withoutLineFeeds(toText(envelope));
}

QByteArray hashStr(const QByteArray &text) {
    Engine engine;
    if (engine.open(qx::programFolder()) != 0) return Ng1;
    QByteArray envelope;
    if (engine.signEncEvp(ModeDigest, nullptr, nullptr, AlgDigestEnvelope, text, envelope, FlagSet) != 0) return Ng3;
    return withoutLineFeeds(toText(envelope));
}

QByteArray verifyHashStr(const QByteArray &text) {
    Engine engine;
    if (engine.open(qx::programFolder()) != 0) return Ng1;
    QByteArray envelope;
    if (!fromText(text, envelope)) return Ng3;
    QByteArray content;
    if (engine.vfyDecEvp(ModeDigest, nullptr, nullptr, AlgDigestEnvelope, envelope, content, FlagSet) != 0) return Ng3;
    return withoutLineFeeds(content);
}

QByteArray wrapSignature(const QByteArray &signature) {
    return signature.mid(0, 64) + '\n' + signature.mid(64, 64) + '\n' + signature.mid(128, 64);
}

QByteArray verifyStr(const QByteArray &text) {
    Engine engine;
    if (engine.open(qx::programFolder()) != 0) return Ng1;
    Certificate cert;
    if (openClientCertificate(engine, cert) != 0) return NG;
    // Only the first "|" splits: the data may hold more of them.
    const qsizetype bar = text.indexOf('|');
    const QByteArray signature = bar < 0 ? QByteArray() : text.left(bar);
    const QByteArray data = bar < 0 ? text : text.mid(bar + 1);
    if (engine.verifySign(cert, AlgTextSignature, data, wrapSignature(signature)) != 0) return NG;
    return data;
}

}  // namespace qx::cipher
