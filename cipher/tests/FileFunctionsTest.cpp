// Encrypt / Decrypt, VerifySign / VerifySignforOCX and Encrypt1 / Decrypt1.
#include "CipherTestSupport.h"

#include "qx/Gbk.h"

#include <QDir>
#include "qx/Settings.h"
#include "qx/WriteFailure.h"
#include "qx/testing/Faults.h"

#include <openssl/cms.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <vector>


using namespace cipher_test;
using qx::cipher::fault::Step;

namespace {

QByteArray base64Lines(const QByteArray &der, int lineLength, const char *lineEnd) {
    const QByteArray text = der.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); i += lineLength) out += text.mid(i, lineLength) + lineEnd;
    return out;
}

using FileFn = int (*)(const char *, const char *);

}  // namespace

TEST_F(CipherTest, EncryptThenDecryptGivesTheFileBack) {
    const struct {
        const char *name;
        QByteArray data;
    } cases[] = {
        {"empty file", {}},
        {"GBK text", qx::gbk::encode(QStringLiteral("纳税人客户端\r\n"))},
        {"bytes with NUL", QByteArray("\0\x01\xff\r\n\0", 6)},
        {"1 MB", sampleText(1 << 20)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(path("plain"), c.data);
        ASSERT_EQ(Encrypt(path("plain"), path("env")), QXCIPHER_OK);
        const QByteArray envelope = readAll(path("env"));
        if (!c.data.isEmpty()) {
            EXPECT_EQ(envelope.indexOf(c.data), -1) << "content visible in the envelope";
        }
        // The bureau opens it with its own key...
        EXPECT_EQ(bureau().openEnvelope(envelope), c.data);
        // ...and so does server.pfx, which holds the same key.
        ASSERT_EQ(Decrypt(path("env"), path("out")), QXCIPHER_OK);
        EXPECT_EQ(readAll(path("out")), c.data);
    }
}

// The envelope is made in pieces around a content whose length is known first: it is DER of
// definite lengths, byte for byte what OpenSSL writes for the envelope it reads from it, wherever
// the lengths of the content and of the elements around it change their form (one byte, 0x81,
// 0x82, 0x83), and the bureau opens it.
TEST_F(CipherTest, TheEnvelopeIsDefiniteLengthDerForEveryLengthOfItsContent) {
    std::vector<qsizetype> sizes = {0, 1, 15, 16, 111, 112, 239, 240, 4000, 200000};
    // The whole envelope passes 65,535 bytes within these.
    for (qsizetype n = 64960; n <= 65600; n += 16) sizes.push_back(n);
    for (const qsizetype n : sizes) {
        SCOPED_TRACE(n);
        const QByteArray data = sampleText(int(n));
        write(path("plain"), data);
        ASSERT_EQ(Encrypt(path("plain"), path("env")), QXCIPHER_OK);
        const QByteArray envelope = readAll(path("env"));
        const auto *p = reinterpret_cast<const unsigned char *>(envelope.constData());
        CMS_ContentInfo *cms = d2i_CMS_ContentInfo(nullptr, &p, long(envelope.size()));
        ASSERT_NE(cms, nullptr);
        EXPECT_EQ(p, reinterpret_cast<const unsigned char *>(envelope.constData()) + envelope.size());
        unsigned char *der = nullptr;
        const int length = i2d_CMS_ContentInfo(cms, &der);
        EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(der), std::max(length, 0)), envelope);
        OPENSSL_free(der);
        CMS_ContentInfo_free(cms);
        EXPECT_EQ(bureau().openEnvelope(envelope), data);
    }
}

// The envelope written in pieces is put in place only whole: a read or a write the system refuses
// answers its code and leaves the earlier output as it was.
TEST_F(CipherTest, AnEnvelopeWhoseReadOrWriteIsRefusedLeavesTheEarlierOutput) {
    write(path("plain"), sampleText(200000));
    write(path("env"), "earlier");
    const struct {
        qx::FileStep step;
        const char *file;
        int code;
    } cases[] = {{qx::FileStep::Read, "plain", QXCIPHER_NO_INPUT}, {qx::FileStep::Write, "env", QXCIPHER_NO_OUTPUT}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString refused = QFile::decodeName(path(c.file).bytes);
        qx::setFileFaultHook([&](qx::FileStep step, const QString &p) { return step == c.step && p == refused ? ENOSPC : 0; });
        const int code = Encrypt(path("plain"), path("env"));
        qx::setFileFaultHook(nullptr);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(readAll(path("env")), QByteArray("earlier"));
    }
}

TEST_F(CipherTest, EveryFileFunctionAnswersMinusOneForAMissingInput) {
    const struct {
        const char *name;
        FileFn fn;
    } cases[] = {{"Encrypt", Encrypt}, {"Decrypt", Decrypt}, {"VerifySign", VerifySign},
                 {"Encrypt1", Encrypt1}, {"Decrypt1", Decrypt1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.fn(path("no-such-file"), path("out")), QXCIPHER_NO_INPUT);
        EXPECT_EQ(c.fn(nullptr, path("out")), QXCIPHER_NO_INPUT);
        EXPECT_FALSE(exists(path("out")));
    }
    EXPECT_EQ(VerifySignforOCX(path("no-such-file"), path("out"), path("")), QXCIPHER_NO_INPUT);
}

// Every file function that reads its input whole (all but Encrypt, which reads it in pieces) reads
// it up to 256 MiB: one byte more is refused as too large before it is read, as an input that
// cannot be had, and no output is written. One of 256 MiB is read (given to Decrypt, which then
// finds no envelope in it).
// bound held: cipher/src/CipherFunctions.cpp:readInput
TEST_F(CipherTest, EveryFileFunctionRefusesAnInputPastItsBound) {
    constexpr qint64 kBound = 256LL * 1024 * 1024;
    const struct {
        const char *name;
        FileFn fn;
        qint64 size;
    } cases[] = {{"Decrypt", Decrypt, kBound + 1}, {"VerifySign", VerifySign, kBound + 1},
                 {"Encrypt1", Encrypt1, kBound + 1},     {"Decrypt1", Decrypt1, kBound + 1},
                 {"VerifySignforOCX", [](const char *in, const char *out) { return VerifySignforOCX(in, out, ""); }, kBound + 1},
                 {"Decrypt at the bound", Decrypt, kBound}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(qx::testing::sparseFile(QFile::decodeName(path("big").bytes), c.size));
        ASSERT_FALSE(exists(path("out")));
        qx::clearLastWriteCause();
        const int code = c.fn(path("big"), path("out"));
        if (c.size > kBound) {
            EXPECT_EQ(code, QXCIPHER_NO_INPUT);
            EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::TooLarge);
        } else {
            EXPECT_NE(code, QXCIPHER_NO_INPUT);
            EXPECT_NE(code, QXCIPHER_OK);
        }
        EXPECT_FALSE(exists(path("out")));
    }
}

TEST_F(CipherTest, AnOutputThatCannotBeCreatedAnswersANegativeCode) {
    write(path("plain"), "content");
    ASSERT_EQ(Encrypt(path("plain"), path("env")), QXCIPHER_OK);
    write(path("signed"), bureau().signMessage("content").toBase64());
    ASSERT_EQ(Encrypt1(path("plain"), path("form")), QXCIPHER_OK);

    const Path nowhere = path("no-such-folder/out");
    const Path directory = path("");  // the folder itself, not a file
    for (const char *out : {static_cast<const char *>(nowhere), static_cast<const char *>(directory),
                            static_cast<const char *>(nullptr)}) {
        SCOPED_TRACE(out ? out : "(null)");
        EXPECT_EQ(Encrypt(path("plain"), out), QXCIPHER_NO_OUTPUT);
        EXPECT_EQ(Decrypt(path("env"), out), QXCIPHER_NO_OUTPUT);
        EXPECT_EQ(VerifySign(path("signed"), out), QXCIPHER_NO_OUTPUT);
        EXPECT_EQ(Encrypt1(path("plain"), out), QXCIPHER_NO_OUTPUT);
        EXPECT_EQ(Decrypt1(path("form"), out), QXCIPHER_NO_OUTPUT);
    }
}

TEST_F(CipherTest, CertificateProblemsAnswerTheirCodeAndLeaveTheOutputAlone) {
    write(path("plain"), "content");
    ASSERT_EQ(Encrypt(path("plain"), path("env")), QXCIPHER_OK);
    write(path("out"), "previous");

    // server.pfx under a wrong password.
    qx::Settings::setOverride(QStringLiteral("Cipher"), QStringLiteral("ServerPfxPassword"), QStringLiteral("wrong"));
    EXPECT_EQ(Decrypt(path("env"), path("out")), QXCIPHER_CERTIFICATE);
    qx::Settings::clearOverrides();

    // An envelope for another bureau's certificate.
    write(path("server.pfx"), qx::certgen::makePfx(qx::certgen::generateIdentity(), qx::certgen::settingsPfxPassword()));
    EXPECT_EQ(Decrypt(path("env"), path("out")), QXCIPHER_OPERATION);

    // A cut envelope, and bytes that are no envelope at all.
    const QByteArray envelope = readAll(path("env"));
    write(path("cut"), envelope.left(envelope.size() / 2));
    EXPECT_EQ(Decrypt(path("cut"), path("out")), QXCIPHER_OPERATION);
    write(path("junk"), "not an envelope");
    EXPECT_EQ(Decrypt(path("junk"), path("out")), QXCIPHER_OPERATION);

    // No client.cer.
    ASSERT_TRUE(QFile::remove(folder->file(QStringLiteral("client.cer"))));
    EXPECT_EQ(Encrypt(path("plain"), path("out")), QXCIPHER_CERTIFICATE);

    // No engine.
    qx::cipher::fault::inject(Step::Engine);
    EXPECT_EQ(Encrypt(path("plain"), path("out")), QXCIPHER_ENGINE);

    EXPECT_EQ(readAll(path("out")), "previous");
}

// A certificate file is read within its bound and handed to OpenSSL as bytes: the same file, in
// each form the store reads (a DER or PEM certificate, a PKCS #12 container of the key), opens at
// exactly the bound and is refused on its size one byte past it, with the file layer's cause left
// for the caller's words. The padding (zeros; line ends after PEM) is no part of what is read.
// bound held: cipher/src/CipherProfile.cpp:openCertificate
TEST_F(CipherTest, ACertificateFileOpensAtItsBoundAndIsRefusedOnItsSizeOnePast) {
    write(path("plain"), "content");
    ASSERT_EQ(Encrypt(path("plain"), path("env")), QXCIPHER_OK);
    const QByteArray der = readAll(path("client.cer"));
    const QByteArray pem = "-----BEGIN CERTIFICATE-----\n" + base64Lines(der, 64, "\n") + "-----END CERTIFICATE-----\n";
    const struct {
        const char *what, *file;
        QByteArray bytes;
        char pad;
        std::function<int()> use;
    } cases[] = {
        {"client.cer, DER", "client.cer", der, '\0', [&] { return Encrypt(path("plain"), path("out")); }},
        {"client.cer, PEM", "client.cer", pem, '\n', [&] { return Encrypt(path("plain"), path("out")); }},
        {"server.pfx", "server.pfx", readAll(path("server.pfx")), '\0', [&] { return Decrypt(path("env"), path("out")); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.bytes.size(), qx::testing::kCertificateBound);
        write(path(c.file), c.bytes + QByteArray(qx::testing::kCertificateBound - c.bytes.size(), c.pad));
        qx::clearLastWriteCause();
        EXPECT_EQ(c.use(), QXCIPHER_OK);
        ASSERT_TRUE(QFile::resize(QFile::decodeName(path(c.file).bytes), qx::testing::kCertificateBound + 1));
        EXPECT_EQ(c.use(), QXCIPHER_CERTIFICATE);
        EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::TooLarge);
        write(path(c.file), c.bytes);
    }
}

TEST_F(CipherTest, VerifySignAcceptsTheSignedTextWithOrWithoutLineBreaks) {
    const QByteArray content = qx::gbk::encode(QStringLiteral("PK\x03\x04 签名的包"));
    const QByteArray der = bureau().signMessage(content);
    const struct {
        const char *name;
        QByteArray text;
    } cases[] = {
        {"one line", der.toBase64()},
        {"64-character lines, CR LF", base64Lines(der, 64, "\r\n")},
        {"76-character lines, LF", base64Lines(der, 76, "\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(path("signed"), c.text);
        ASSERT_EQ(VerifySign(path("signed"), path("out")), QXCIPHER_OK);
        EXPECT_EQ(readAll(path("out")), content);
        QFile::remove(folder->file(QStringLiteral("out")));
    }
}

TEST_F(CipherTest, VerifySignRefusesWhatTheBureauDidNotSign) {
    const QByteArray content = "the bureau's package content";
    const QByteArray der = bureau().signMessage(content);
    QByteArray tampered = der;
    tampered[tampered.indexOf(content) + 4] = 'X';
    // Signed by another key that also brings its own certificate inside the message.
    const qx::certgen::Bureau stranger(qx::certgen::generateIdentity());
    write(path("plain"), content);
    ASSERT_EQ(Encrypt(path("plain"), path("env")), QXCIPHER_OK);

    const struct {
        const char *name;
        QByteArray text;
        int expected;
    } cases[] = {
        {"content changed", tampered.toBase64(), QXCIPHER_OPERATION},
        {"signed by another key", stranger.signMessage(content).toBase64(), QXCIPHER_OPERATION},
        {"an envelope, not a signed message", readAll(path("env")).toBase64(), QXCIPHER_OPERATION},
        {"not Base64", "this is #not# Base64", QXCIPHER_BASE64},
        {"empty", "", QXCIPHER_OPERATION},
    };
    write(path("out"), "previous");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(path("signed"), c.text);
        EXPECT_EQ(VerifySign(path("signed"), path("out")), c.expected);
        EXPECT_EQ(readAll(path("out")), "previous");
    }
}

TEST_F(CipherTest, VerifySignforOcxTakesTheCertificateFromItsFolder) {
    const QByteArray content = "signed content";
    write(path("signed"), bureau().signMessage(content).toBase64());
    ASSERT_TRUE(QDir(folder->path()).mkdir(QStringLiteral("certs")));
    ASSERT_TRUE(QFile::rename(folder->file(QStringLiteral("client.cer")), folder->file(QStringLiteral("certs/client.cer"))));

    EXPECT_EQ(VerifySign(path("signed"), path("out")), QXCIPHER_CERTIFICATE);  // the program folder has none now
    ASSERT_EQ(VerifySignforOCX(path("signed"), path("out"), path("certs")), QXCIPHER_OK);
    EXPECT_EQ(readAll(path("out")), content);
    EXPECT_EQ(VerifySignforOCX(path("signed"), path("out2"), path("")), QXCIPHER_CERTIFICATE);
    EXPECT_EQ(VerifySignforOCX(path("signed"), path("out2"), path("no-such-folder")), QXCIPHER_ENGINE);
    EXPECT_EQ(VerifySignforOCX(path("signed"), path("out2"), nullptr), QXCIPHER_ENGINE);
    EXPECT_FALSE(exists(path("out2")));
}

TEST_F(CipherTest, Encrypt1ThenDecrypt1GivesTheFileBack) {
    for (const QByteArray &data : {QByteArray(), QByteArray("one line"), sampleText(100000), QByteArray("\0\xff|", 3)}) {
        SCOPED_TRACE(data.size());
        write(path("plain"), data);
        ASSERT_EQ(Encrypt1(path("plain"), path("form")), QXCIPHER_OK);
        const QByteArray form = readAll(path("form"));
        EXPECT_EQ(form.indexOf('\n'), -1);
        ASSERT_EQ(Decrypt1(path("form"), path("out")), QXCIPHER_OK);
        EXPECT_EQ(readAll(path("out")), data);
    }
    EXPECT_TRUE(notices.take().empty());
}

TEST_F(CipherTest, Encrypt1AnswersTheCodeOfTheFailedStep) {
    const struct {
        Step step;
        int code;
        std::vector<std::string> notices;
    } cases[] = {
        {Step::Engine, -1, {}},
        {Step::GenSymKey, -2, {"GenSymKey"}},
        {Step::SymEnc, -3, {"SymEnc"}},
        {Step::ExportKey, -4, {"ExportKey"}},
    };
    write(path("plain"), "text");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        qx::cipher::fault::inject(c.step);
        EXPECT_EQ(Encrypt1(path("plain"), path("form")), c.code);
        EXPECT_EQ(notices.take(), c.notices);
        EXPECT_FALSE(exists(path("form")));
    }
    qx::cipher::fault::inject(Step::None);
    EXPECT_EQ(Encrypt1(path("no-such-file"), path("form")), -1);
}

TEST_F(CipherTest, Decrypt1AnswersTheCodeOfTheFailedStep) {
    write(path("plain"), "text to protect");
    ASSERT_EQ(Encrypt1(path("plain"), path("form")), QXCIPHER_OK);
    const QByteArray form = readAll(path("form"));
    QByteArray badKey = form;
    badKey[0] = badKey[0] == 'A' ? 'B' : 'A';
    const QByteArray cutCipher = form.left(26) + form.mid(26 + 4);  // 3 bytes fewer: no whole block

    const struct {
        const char *name;
        QByteArray text;
        int code;
        const char *notice;
    } cases[] = {
        {"empty", "", -2, "ImportKey"},
        {"shorter than the key", form.left(51), -2, "ImportKey"},
        {"key changed", badKey, -2, "ImportKey"},
        {"ciphertext cut", cutCipher, -3, "SymDec"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(path("form"), c.text);
        EXPECT_EQ(Decrypt1(path("form"), path("out")), c.code);
        EXPECT_EQ(notices.take(), std::vector<std::string>{c.notice});
        EXPECT_FALSE(exists(path("out")));
    }
    qx::cipher::fault::inject(Step::Engine);
    write(path("form"), form);
    EXPECT_EQ(Decrypt1(path("form"), path("out")), -1);
}
