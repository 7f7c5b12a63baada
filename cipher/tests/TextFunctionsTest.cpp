// encode / decode / Hash and the certificate text functions EncryptStr, HashStr,
// VerifyHashStr and VerifyStr.
#include "CipherFunctions.h"
#include "CipherProfile.h"
#include "CipherTestSupport.h"

#include "qx/Gbk.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

using namespace cipher_test;
using qx::cipher::fault::Step;

namespace {

// Both overloads turn an answer into std::string, so results compare by content.
std::string str8(const char *text) { return text; }
std::string str8(const QByteArray &b) { return b.toStdString(); }

// GBK bytes with a bar, CR LF and a lone LF, characters that some text functions split on or drop.
const QByteArray gbkText = qx::gbk::encode(QStringLiteral("<CFX><税务>纳税人|申报</CFX>\r\n第二行"));

}  // namespace

TEST_F(CipherTest, DecodeOfEncodeGivesTheTextBack) {
    const QByteArray cases[] = {"", "a", "0123456789abcdef", gbkText, "a|b|c", sampleText(10000)};
    for (const QByteArray &t : cases) {
        SCOPED_TRACE(t.left(40).constData());
        const std::string form = encode(t.constData());
        // NG is the failure answer, so any other text here is a form.
        ASSERT_NE(form, "NG");
        // 52 key characters around the ciphertext, no line feed anywhere.
        const QByteArray cipherText = QByteArray::fromStdString(form).mid(26, qsizetype(form.size()) - 52);
        EXPECT_EQ(form.find('\n'), std::string::npos);
        // Padding to 16-byte blocks always adds 1 to 16 bytes: 0 bytes give 16, 16 give 32, and
        // 10000 give (625+1)*16 = 10016.
        EXPECT_EQ(QByteArray::fromBase64(cipherText).size(), (t.size() / 16 + 1) * 16);
        EXPECT_EQ(str8(decode(form.c_str())), str8(t));
    }
    // A fresh session key every time.
    EXPECT_NE(str8(encode("same text")), str8(encode("same text")));
    EXPECT_TRUE(notices.take().empty());
}

TEST_F(CipherTest, DecodeOfATextNotInTheFormAnswersNgAndNamesTheStep) {
    const QByteArray form = encode("the bureau's answer");
    QByteArray keyChanged = form;
    // Changes the last character, inside the trailing key part, without changing the length.
    keyChanged[form.size() - 1] = keyChanged[form.size() - 1] == 'A' ? 'B' : 'A';
    QByteArray cipherChanged = form;
    // Position 30 lies past the 26 leading key characters, in the ciphertext, and '#' is not
    // Base64.
    cipherChanged[30] = '#';

    // The first five cases fail while the key is imported and the last three after it: 51
    // characters are one short of the 52 the key needs, while the first and last 26 characters
    // alone make a good key with no ciphertext.
    const struct {
        const char *name;
        QByteArray text;
        const char *step;
    } cases[] = {
        {"empty", "", "ImportKey"},
        {"short", "NG", "ImportKey"},
        {"51 characters", form.left(51), "ImportKey"},
        {"52 characters of something else", QByteArray(52, 'x'), "ImportKey"},
        {"key changed", keyChanged, "ImportKey"},
        {"ciphertext not Base64", cipherChanged, "SymDec"},
        {"ciphertext cut to no whole block", form.left(26) + form.mid(30), "SymDec"},
        {"only the key", form.left(26) + form.right(26), "SymDec"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(decode(c.text.constData()), "NG");
        EXPECT_EQ(notices.take(), std::vector<std::string>{c.step});
    }
    EXPECT_STREQ(decode(nullptr), "NG");
}

TEST_F(CipherTest, DecodeNeverReadsPastTheText) {
    // The text ends right before a page that may not be read: any read past it crashes.
    const long page = sysconf(_SC_PAGESIZE);
    auto *mem = static_cast<char *>(mmap(nullptr, size_t(2 * page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(mem, MAP_FAILED);
    ASSERT_EQ(mprotect(mem + page, size_t(page), PROT_NONE), 0);
    // The longest text has 49 characters, short of the 52 a form needs, so decode must stop at the
    // NUL rather than read a fixed length.
    for (const char *t : {"", "x", "short answer", "0123456789012345678901234567890123456789012345678"}) {
        const size_t len = std::strlen(t) + 1;
        // Puts the text with its NUL in the last bytes of the readable page, so the next byte lies
        // in the protected page.
        char *text = mem + page - len;
        std::memcpy(text, t, len);
        EXPECT_STREQ(decode(text), "NG");
    }
    munmap(mem, size_t(2 * page));
}

TEST_F(CipherTest, HashIsTheDigestTextOfTheText) {
    // The same text gives the same digest, and one added space changes it.
    const std::string a = Hash("text"), b = Hash("text "), again = Hash("text");
    EXPECT_EQ(a, again);
    EXPECT_NE(a, b);
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(a)).size(), 32);
    qx::cipher::fault::inject(Step::Engine);
    EXPECT_STREQ(Hash("text"), "NG");
}

TEST_F(CipherTest, VerifyHashStrOfHashStrGivesTheTextBack) {
    // The line feed is removed from the GBK text because VerifyHashStr drops line feeds, as
    // checked below.
    const QByteArray cases[] = {"", "<tiripPackage><CFX/></tiripPackage>", QByteArray(gbkText).replace('\n', ""), sampleText(5000)};
    for (const QByteArray &t : cases) {
        SCOPED_TRACE(t.left(40).constData());
        const std::string hashed = HashStr(t.constData());
        EXPECT_EQ(hashed.find('\n'), std::string::npos);
        EXPECT_TRUE(hashed.find(t.toStdString()) == std::string::npos || t.isEmpty());  // carried as Base64
        EXPECT_EQ(str8(VerifyHashStr(hashed.c_str())), str8(t));
    }
    // The opened text loses its line feeds.
    EXPECT_STREQ(VerifyHashStr(HashStr("one\ntwo\r\n")), "onetwo\r");
}

TEST_F(CipherTest, VerifyHashStrRefusesAnAlteredDigestEnvelope) {
    // The signed text lies in the DER as plain bytes, so changing the first character of 100.00
    // alters the signed content.
    QByteArray der = QByteArray::fromBase64(HashStr("amount=100.00"));
    der[der.indexOf("100.00")] = '9';
    // Altered content, text that is not Base64, and Base64 of bytes that are no DER all answer
    // ng3.
    EXPECT_STREQ(VerifyHashStr(der.toBase64().constData()), "ng3");
    EXPECT_STREQ(VerifyHashStr("not *Base64*"), "ng3");
    EXPECT_STREQ(VerifyHashStr(QByteArray("plain").toBase64().constData()), "ng3");
}

TEST_F(CipherTest, EncryptStrEnvelopesForTheBureauOnOneLine) {
    // A HashStr result is enveloped like any other text and opened intact by the bureau.
    for (const QByteArray &t : {QByteArray("HashStr result"), QByteArray(HashStr(gbkText.constData()))}) {
        const std::string env = EncryptStr(t.constData());
        EXPECT_EQ(env.find('\n'), std::string::npos);
        EXPECT_EQ(bureau().openEnvelope(QByteArray::fromBase64(QByteArray::fromStdString(env))), t);
    }
    // Without client.cer there is no certificate to envelope for, and the answer is ng2.
    ASSERT_TRUE(QFile::remove(folder->file(QStringLiteral("client.cer"))));
    EXPECT_STREQ(EncryptStr("text"), "ng2");
}

TEST_F(CipherTest, TextFunctionsAnswerNg1WithoutAnEngine) {
    // Without an engine the certificate functions answer ng1, and encode and decode answer NG.
    qx::cipher::fault::inject(Step::Engine);
    EXPECT_STREQ(EncryptStr("text"), "ng1");
    EXPECT_STREQ(HashStr("text"), "ng1");
    EXPECT_STREQ(VerifyHashStr("text"), "ng1");
    EXPECT_STREQ(VerifyStr("sig|text"), "ng1");
    EXPECT_STREQ(encode("text"), "NG");
    // Sixty characters pass the 52-character minimum that shorter texts fail on.
    EXPECT_STREQ(decode(QByteArray(60, 'A').constData()), "NG");
    EXPECT_TRUE(notices.take().empty());  // an engine failure shows nothing
}

TEST_F(CipherTest, VerifyStrAnswersTheDataWhenTheBureausSignatureHolds) {
    const QByteArray data = "<tiripPackage>|a|b\r\n<CFX>纳税</CFX>|</tiripPackage>";
    const QByteArray sig = bureau().signText(data);
    ASSERT_EQ(sig.size(), 172);  // 1024-bit key
    QByteArray wrapped;  // as a bureau would lay it out: 64-character lines
    // Wraps 172 characters as 64, 64 and 44, each followed by a line feed.
    for (int i = 0; i < sig.size(); i += 64) wrapped += sig.mid(i, 64) + '\n';
    QByteArray otherData = data;
    // Changes the t of tiripPackage to T, one byte of the signed data.
    otherData[1] = 'T';
    QByteArray otherSig = sig;
    otherSig[0] = sig[0] == 'A' ? 'B' : 'A';
    const qx::certgen::Bureau stranger(qx::certgen::generateIdentity());

    // Only up to 192 characters before the bar count: 172 signature characters and 20 spaces make
    // exactly 192, so the junk after them is dropped. A bar inside the signature cuts it to 100
    // characters.
    const struct {
        const char *name;
        QByteArray text;
        QByteArray expected;
    } cases[] = {
        {"signature | data", sig + '|' + data, data},
        {"signature in 64-character lines", wrapped + '|' + data, data},
        {"anything past character 192 is dropped", sig + QByteArray(20, ' ') + "!! not Base64 !!|" + data, data},
        {"no bar: the whole text is the data", data, "NG"},
        {"empty signature", '|' + data, "NG"},
        {"data changed", sig + '|' + otherData, "NG"},
        {"signature changed", otherSig + '|' + data, "NG"},
        {"signed by another key", stranger.signText(data) + '|' + data, "NG"},
        {"bar inside the signature part", sig.left(100) + '|' + sig.mid(100) + '|' + data, "NG"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(str8(VerifyStr(c.text.constData())), str8(c.expected));
    }
    ASSERT_TRUE(QFile::remove(folder->file(QStringLiteral("client.cer"))));
    EXPECT_STREQ(VerifyStr((sig + '|' + data).constData()), "NG");
}

TEST_F(CipherTest, VerifyStrCutsASignatureAt192Characters) {
    // A 2048-bit bureau key signs with 344 characters: genuine, but cut short it cannot hold.
    const qx::certgen::Identity big = qx::certgen::generateIdentity(2048);
    // Writes the program folder's certificate files for the 2048-bit identity.
    qx::certgen::writeProgramFolderFiles(big, folder->path(), qx::certgen::settingsPfxPassword());
    const QByteArray data = "answer";
    const QByteArray sig = qx::certgen::Bureau(big).signText(data);
    ASSERT_EQ(sig.size(), 344);
    // The 344 characters are cut to 192, and the cut signature fails.
    EXPECT_STREQ(VerifyStr((sig + '|' + data).constData()), "NG");

    // The whole signature does hold for that certificate.
    qx::cipher::profile::Engine engine;
    ASSERT_EQ(engine.open(folder->path()), 0);
    qx::cipher::profile::Certificate cert;
    ASSERT_EQ(engine.openCertificate("client.cer", "", cert), 0);
    // All 344 characters verify when given to the engine directly, so the NG above comes from the
    // cut alone.
    EXPECT_EQ(engine.verifySign(cert, qx::cipher::profile::AlgTextSignature, data, sig), 0);
}

TEST(VerifyStrSignature, IsRewrappedInto64CharacterPieces) {
    const QByteArray sig = sampleText(250);
    // The answer is always three pieces of up to 64 characters joined by two line feeds: 0 gives
    // two bare line feeds, 100 gives 64, 36 and an empty third, and 250 keeps only 192.
    const struct {
        int length;
        QByteArray expected;
    } cases[] = {
        {0, "\n\n"},
        {10, sig.left(10) + "\n\n"},
        {64, sig.left(64) + "\n\n"},
        {100, sig.left(64) + '\n' + sig.mid(64, 36) + '\n'},
        {172, sig.left(64) + '\n' + sig.mid(64, 64) + '\n' + sig.mid(128, 44)},
        {192, sig.left(64) + '\n' + sig.mid(64, 64) + '\n' + sig.mid(128, 64)},
        {250, sig.left(64) + '\n' + sig.mid(64, 64) + '\n' + sig.mid(128, 64)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        EXPECT_EQ(qx::cipher::wrapSignature(sig.left(c.length)), c.expected);
    }
}
