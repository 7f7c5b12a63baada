// The DES pair of the invoice bar code: NewEncrypt / NewDecrypt and NewEncrypt1 / NewDecrypt1.
#include "CipherTestSupport.h"

#include "qx/Settings.h"

using namespace cipher_test;
using qx::cipher::fault::Step;

namespace {
// Copies a returned C string into std::string so EXPECT_EQ compares text, not pointers.
std::string s(const char *text) { return text; }
const std::string gbkTag = "<TYFP>\xcb\xb0\xbf\xee</TYFP>";  // GBK bytes as the bar code carries them
}  // namespace

TEST_F(CipherTest, DesPairEnciphersExactlyAsTheCodesAlreadyPrinted) {
    // Known answers made independently with the openssl command line: DES-CBC, PKCS #5,
    // key = first 8 bytes of MD5 of the pass phrase, the pair's IV.
    const struct {
        // NewEncrypt and NewEncrypt1 share this signature, so one table checks both.
        const char *(*fn)(const char *);
        std::string plain, expected;
    } cases[] = {
        {NewEncrypt, "12345678", "*GSDL05Ic+GKlo7ugKmIbuQ=="},
        {NewEncrypt, "Zelbar", "*84GI45+yi0Q="},
        {NewEncrypt, "", "*QHqWa5rYm0E="},
        {NewEncrypt, gbkTag, "*EiYnIaPTo3Lh+zDw4SDxfHEuzs5U02K8"},
        {NewEncrypt1, "12345678", "#2OT+Pxnk/wVEjaH00E1cwQ=="},
        {NewEncrypt1, "Zelbar", "#gDAxoDtA6NM="},
        {NewEncrypt1, "", "#+mvc9ZxoTYE="},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(s(c.fn(c.plain.c_str())), c.expected);
    }
    EXPECT_EQ(s(NewDecrypt("*EiYnIaPTo3Lh+zDw4SDxfHEuzs5U02K8")), gbkTag);
    EXPECT_TRUE(notices.take().empty());
}

TEST_F(CipherTest, DesPairRoundTripsEveryLengthUpTo1023Bytes) {
    for (int length : {0, 1, 7, 8, 9, 15, 16, 500, 1016, 1023}) {
        SCOPED_TRACE(length);
        const std::string t = sampleText(length, length).toStdString();
        const std::string first = NewEncrypt(t.c_str()), second = NewEncrypt1(t.c_str());
        EXPECT_EQ(first[0], '*');
        EXPECT_EQ(second[0], '#');
        // PKCS #5 always pads with 1 to 8 bytes, and Base64 then gives 4 characters per started 3
        // bytes: 9 bytes encipher to 16, (16+2)/3*4 = 24 characters, 25 with the prefix.
        const int cipherBytes = (length / 8 + 1) * 8;
        EXPECT_EQ(first.size(), size_t(1 + (cipherBytes + 2) / 3 * 4));
        // The form stays on one line even at 1023 bytes, where it is 1369 characters long.
        EXPECT_EQ(first.find('\n'), std::string::npos);
        EXPECT_EQ(s(NewDecrypt(first.c_str())), t);
        EXPECT_EQ(s(NewDecrypt1(second.c_str())), t);
    }
    // Eight bytes encipher to 16: "*" and 24 Base64 characters.
    EXPECT_EQ(s(NewEncrypt("ABCDEFGH")).size(), 25u);
}

TEST_F(CipherTest, DesPairRefusesATextLongerThan1023Bytes) {
    const std::string t(1024, 'x');
    // 1024 bytes is one past the limit, and the answer is an empty text, not a shortened form.
    EXPECT_STREQ(NewEncrypt(t.c_str()), "");
    EXPECT_STREQ(NewEncrypt1(t.c_str()), "");
}

TEST_F(CipherTest, DesPairTheKeyDecidesNotThePrefix) {
    const std::string t = "<TYFP><MAIN DM=\"1\"/></TYFP>";
    const std::string first = NewEncrypt(t.c_str()), second = NewEncrypt1(t.c_str());
    // With the prefix swapped each form still opens, so each function decrypts with its own key
    // whatever the prefix says.
    EXPECT_EQ(s(NewDecrypt(("#" + first.substr(1)).c_str())), t);
    EXPECT_EQ(s(NewDecrypt1(("*" + second.substr(1)).c_str())), t);
    // Given the other pair's form, each function gets other bytes or a padding failure, never the
    // text.
    EXPECT_NE(s(NewDecrypt(second.c_str())), t);
    EXPECT_NE(s(NewDecrypt1(first.c_str())), t);
}

TEST_F(CipherTest, DesPairFailuresAnswerAnEmptyText) {
    // The forms fail at successive stages: no input, a prefix with nothing after it, bad Base64, a
    // part block, and bad padding.
    for (const char *form : {"", "*", "*not Base64!", "*QUJD" /* 3 bytes: no whole block */, "*QUJDREVGR0g=" /* bad padding */}) {
        SCOPED_TRACE(form);
        EXPECT_STREQ(NewDecrypt(form), "");
    }
    EXPECT_STREQ(NewDecrypt(nullptr), "");

    const struct {
        Step step;
        const char *notice;
    } steps[] = {{Step::HashData, "CryptHashData"}, {Step::DeriveKey, "CryptDeriveKey"}, {Step::SetKeyParam, "CryptSetKeyParam"}};
    // Made before any fault is injected, so the decrypt below has a good form to fail on.
    const std::string form = NewEncrypt("12345678");
    for (const auto &c : steps) {
        SCOPED_TRACE(c.notice);
        qx::cipher::fault::inject(c.step);
        EXPECT_STREQ(NewEncrypt("12345678"), "");
        EXPECT_STREQ(NewDecrypt(form.c_str()), "");
        // The encrypt and the decrypt each report the injected step once.
        EXPECT_EQ(notices.take(), (std::vector<std::string>{c.notice, c.notice}));
    }
}

TEST_F(CipherTest, DesPairKeysComeFromTheSettings) {
    const std::string before = NewEncrypt("12345678");
    qx::Settings::setOverride(QStringLiteral("Cipher"), QStringLiteral("BarcodeIv"), QStringLiteral("12345678"));
    const std::string otherIv = NewEncrypt("12345678");
    EXPECT_NE(otherIv, before);
    EXPECT_EQ(s(NewDecrypt(otherIv.c_str())), "12345678");
    // In CBC the IV alters only the first block on decryption, and that block holds all eight text
    // bytes here, so the old form no longer gives the text.
    EXPECT_NE(s(NewDecrypt(before.c_str())), "12345678");

    // A five-character IV is refused at CryptSetKeyParam and an empty pass phrase at
    // CryptHashData, in the order the notices are checked below.
    qx::Settings::setOverride(QStringLiteral("Cipher"), QStringLiteral("BarcodeIv"), QStringLiteral("short"));
    EXPECT_STREQ(NewEncrypt("12345678"), "");
    qx::Settings::setOverride(QStringLiteral("Cipher"), QStringLiteral("BarcodePassPhrase"), QString());
    EXPECT_STREQ(NewEncrypt("12345678"), "");
    EXPECT_EQ(notices.take(), (std::vector<std::string>{"CryptSetKeyParam", "CryptHashData"}));
    // With the overrides cleared, the form matches the first one again.
    qx::Settings::clearOverrides();
    EXPECT_EQ(s(NewEncrypt("12345678")), before);
}
