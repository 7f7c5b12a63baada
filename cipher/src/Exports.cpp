// The C interface of QxCipher. Every export catches everything: no exception crosses it.
// Text results are kept per export and per calling thread until the export is called again
// there; callers copy them at once and never free them.
#include "qx/cipher/QxCipher.h"

#include "CipherFunctions.h"
#include "DesPair.h"
#include "Notice.h"
#include "qx/ProgramFolder.h"

#include <QFile>

#include <openssl/err.h>

#include <array>
#include <string>

namespace {

using namespace qx::cipher;

enum Slot {
    SlotHash,
    SlotEncode,
    SlotDecode,
    SlotEncryptStr,
    SlotHashStr,
    SlotVerifyStr,
    SlotVerifyHashStr,
    SlotNewEncrypt,
    SlotNewDecrypt,
    SlotNewEncrypt1,
    SlotNewDecrypt1,
    SlotCount
};

thread_local std::array<std::string, SlotCount> tResults;

const char *keep(Slot slot, const QByteArray &text) {
    std::string &s = tResults[slot];
    s.assign(text.constData(), size_t(text.size()));
    return s.c_str();
}

QString pathOf(const char *path) { return path ? QFile::decodeName(path) : QString(); }

QByteArray textOf(const char *text) { return text ? QByteArray(text) : QByteArray(); }

// OpenSSL's error queue is per thread and shared with the host: leave it as it was.
class ErrorQueueMark {
public:
    ErrorQueueMark() { ERR_set_mark(); }
    ~ErrorQueueMark() { ERR_pop_to_mark(); }
};

template <class F>
int guardCode(F &&f) noexcept {
    try {
        ErrorQueueMark mark;
        return f();
    } catch (...) {
        // caught: nothing crosses the C boundary; the code says the library failed
        return QXCIPHER_INTERNAL;
    }
}

// `failure` is a literal: it stays valid without the slot.
template <class F>
const char *guardText(Slot slot, const char *failure, F &&f) noexcept {
    try {
        ErrorQueueMark mark;
        return keep(slot, f());
    } catch (...) {
        // caught: nothing crosses the C boundary; the text says the library failed
        return failure;
    }
}

}  // namespace

extern "C" {

int Encrypt(const char *inPath, const char *outPath) {
    return guardCode([&] { return encryptFile(pathOf(inPath), pathOf(outPath)); });
}

int Decrypt(const char *inPath, const char *outPath) {
    return guardCode([&] { return decryptFile(pathOf(inPath), pathOf(outPath)); });
}

int VerifySign(const char *inPath, const char *outPath) {
    return guardCode([&] { return verifySignFile(pathOf(inPath), pathOf(outPath), qx::programFolder()); });
}

int VerifySignforOCX(const char *inPath, const char *outPath, const char *certFolder) {
    return guardCode([&] { return verifySignFile(pathOf(inPath), pathOf(outPath), pathOf(certFolder)); });
}

int Encrypt1(const char *inPath, const char *outPath) {
    return guardCode([&] { return encrypt1File(pathOf(inPath), pathOf(outPath)); });
}

int Decrypt1(const char *inPath, const char *outPath) {
    return guardCode([&] { return decrypt1File(pathOf(inPath), pathOf(outPath)); });
}

const char *Hash(const char *text) {
    return guardText(SlotHash, "NG", [&] { return hashText(textOf(text)); });
}

const char *encode(const char *text) {
    return guardText(SlotEncode, "NG", [&] { return encodeText(textOf(text)); });
}

const char *decode(const char *text) {
    return guardText(SlotDecode, "NG", [&] { return decodeText(textOf(text)); });
}

const char *EncryptStr(const char *text) {
    return guardText(SlotEncryptStr, "ng3", [&] { return encryptStr(textOf(text)); });
}

const char *HashStr(const char *text) {
    return guardText(SlotHashStr, "ng3", [&] { return hashStr(textOf(text)); });
}

const char *VerifyStr(const char *text) {
    return guardText(SlotVerifyStr, "NG", [&] { return verifyStr(textOf(text)); });
}

const char *VerifyHashStr(const char *text) {
    return guardText(SlotVerifyHashStr, "ng3", [&] { return verifyHashStr(textOf(text)); });
}

const char *NewEncrypt(const char *text) {
    return guardText(SlotNewEncrypt, "", [&] { return des::encrypt(des::Pair::Barcode, textOf(text)); });
}

const char *NewDecrypt(const char *text) {
    return guardText(SlotNewDecrypt, "", [&] { return des::decrypt(des::Pair::Barcode, textOf(text)); });
}

const char *NewEncrypt1(const char *text) {
    return guardText(SlotNewEncrypt1, "", [&] { return des::encrypt(des::Pair::Second, textOf(text)); });
}

const char *NewDecrypt1(const char *text) {
    return guardText(SlotNewDecrypt1, "", [&] { return des::decrypt(des::Pair::Second, textOf(text)); });
}

void QxCipherSetNotice(QxCipherNoticeFn notice, void *context) {
    try {
        setNotice(notice, context);
    } catch (...) {
        // caught: nothing crosses the C boundary; without the notice the library only stays silent
    }
}

}  // extern "C"
