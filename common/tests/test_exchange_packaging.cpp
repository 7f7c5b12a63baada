// Packing of the exchange: zip, envelope for the bureau, Base64, and the bureau's signed answers.
#include "exchange_fixture.h"
#include "qx/ReadBounds.h"

#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/cipher/QxCipher.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/testing/Faults.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>


using namespace qx::common;

namespace {

// What the bureau puts into an answer's content: Base64 of the Base64 text of its signed message.
QByteArray bureauContent(const qx::certgen::Bureau &bureau, const std::vector<zipmem::Entry> &files) {
    // The zip is built in memory from the given entries, signed with the bureau's identity, then
    // Base64-encoded twice; the result is the form that String2UnZipDecodeBase64String,
    // Str2UnZipDecBase64 and OpenSignedContent take below.
    return qx::base64::encode(qx::base64::encode(bureau.signMessage(zipmem::make(files))));
}

// Reads the whole archive under default UnpackLimits and returns the first entry whose name
// matches exactly. A missing name adds a non-fatal failure and returns an empty array, so the
// caller's own comparison fails as well instead of stopping the test.
QByteArray unzipOne(const QByteArray &zip, const QString &name) {
    std::vector<zipmem::Entry> entries;
    EXPECT_TRUE(zipmem::read(zip, entries, UnpackLimits{}));
    for (const auto &e : entries)
        if (e.name == name) return e.data;
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

}  // namespace

// RemoveSpaceFromStr removes every CR and every LF wherever it stands, paired or alone, and keeps
// spaces and tabs: "a\rb\nc\r\n" gives "abc", a text of only line breaks gives an empty array, and
// an empty input stays empty.
TEST(ExchangeText, RemoveSpaceFromStrDropsOnlyLineBreaks) {
    const std::pair<QByteArray, QByteArray> cases[] = {
        {"a b\r\nc", "a bc"},
        {"a\rb\nc\r\n", "abc"},
        {"\r\n\r\n", ""},
        {"  x  \t", "  x  \t"},
        {"", ""},
    };
    // Each case streams its input on failure, so a broken row can be told apart from the others.
    for (const auto &[in, out] : cases) EXPECT_EQ(RemoveSpaceFromStr(in), out) << in.toStdString();
}

// The entries cover a plain file with mixed CRLF and LF, a folder entry with no data, and a member
// whose name has non-ASCII characters; the bytes of the last one are just GBK text used as data.
// The loop compares entries by index, so read must give them back in the order make wrote them.
TEST(ExchangeZip, RoundTripKeepsNamesFoldersAndBytes) {
    const QByteArray gbkName = qx::gbk::encode(QStringLiteral("发票.xml"));
    std::vector<zipmem::Entry> in{{QStringLiteral("a.xml"), "line1\r\nline2\n", false},
                                  {QStringLiteral("sub"), {}, true},
                                  {QStringLiteral("sub/发票.xml"), gbkName, false}};
    std::vector<zipmem::Entry> out;
    // ASSERT rather than EXPECT on the count, so the loop below never indexes past a shorter
    // result.
    ASSERT_TRUE(zipmem::read(zipmem::make(in, 9), out, UnpackLimits{}));
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < in.size(); ++i) {
        EXPECT_EQ(out[i].name, in[i].name);
        EXPECT_EQ(out[i].data, in[i].data);
        EXPECT_EQ(out[i].isFolder, in[i].isFolder);
    }
}

// Every case breaks exactly one rule of the small limits: 1 MiB unpacked in total and at most 3
// entries. The split case is 600 KiB + 600 KiB = 1200 KiB, each member under 1024 KiB but their
// sum over it, so the total is checked across members and not only per member. Names with a parent
// step, a root, a backslash or a drive letter are refused as well.
TEST(ExchangeZip, RefusesArchivesBeyondTheLimitsOrWithUnsafeNames) {
    // Zeros compress to a small archive but unpack to 4 MiB, four times the limit, so the refusal
    // has to come from the unpacked size and not the archive's size.
    const QByteArray zeros(4 * 1024 * 1024, '\0');
    UnpackLimits small;
    small.maxTotalBytes = 1024 * 1024;
    small.maxEntries = 3;
    struct Case {
        const char *what;
        std::vector<zipmem::Entry> entries;
    } cases[] = {
        {"a member that unpacks beyond the limit", {{QStringLiteral("bomb.xml"), zeros, false}}},
        {"members that together pass the limit",
         {{QStringLiteral("a"), zeros.left(600 * 1024), false}, {QStringLiteral("b"), zeros.left(600 * 1024), false}}},
        {"too many members",
         {{QStringLiteral("1"), "x", false}, {QStringLiteral("2"), "x", false}, {QStringLiteral("3"), "x", false},
          {QStringLiteral("4"), "x", false}}},
        {"a parent step", {{QStringLiteral("../escape.xml"), "x", false}}},
        {"a parent step inside", {{QStringLiteral("a/../../escape.xml"), "x", false}}},
        {"an absolute name", {{QStringLiteral("/tmp/escape.xml"), "x", false}}},
        {"a backslash", {{QStringLiteral("..\\escape.xml"), "x", false}}},
        {"a drive", {{QStringLiteral("C:/escape.xml"), "x", false}}},
    };
    for (const Case &c : cases) {
        std::vector<zipmem::Entry> out;
        QString why;
        // A refused archive yields false, leaves the output vector empty even when earlier members
        // were fine, and fills the optional reason text.
        EXPECT_FALSE(zipmem::read(zipmem::make(c.entries), out, small, &why)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    std::vector<zipmem::Entry> out;
    // Bytes that open with the zip local header signature but hold no archive are refused; the
    // reason argument is optional and left out here.
    EXPECT_FALSE(zipmem::read("PK\x03\x04 not really a zip", out, small));
}

// Zip2File returns -1 when there is no archive, 1 when every member was written and the archive
// deleted, and 0 when a member escapes the destination, in which case nothing is written and the
// archive stays on disk.
TEST(ExchangeZip, Zip2FileUnpacksAndRemovesTheArchive) {
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("in.zip"));
    const QString dest = dir.filePath(QStringLiteral("out/deeper"));

    // With no archive yet, the call also leaves the destination folder uncreated.
    EXPECT_EQ(Zip2File(zipPath, dest), -1);
    EXPECT_FALSE(QFileInfo::exists(dest));

    ASSERT_TRUE(QDir().mkpath(dest));
    // A file already in the destination, so the unpack can be seen to overwrite it with the
    // archive's copy.
    ASSERT_TRUE(qx::writeFileAtomic(dest + QStringLiteral("/b.txt"), "old"));
    ASSERT_TRUE(qx::writeFileAtomic(zipPath, zipmem::make({{QStringLiteral("a.txt"), "A", false},
                                                           {QStringLiteral("b.txt"), "new", false}})));
    EXPECT_EQ(Zip2File(zipPath, dest), 1);
    EXPECT_FALSE(QFileInfo::exists(zipPath));
    QByteArray a, b;
    ASSERT_TRUE(qx::readFile(dest + QStringLiteral("/a.txt"), qx::bounds::StagedFile, a));
    ASSERT_TRUE(qx::readFile(dest + QStringLiteral("/b.txt"), qx::bounds::StagedFile, b));
    EXPECT_EQ(a, "A");
    EXPECT_EQ(b, "new");

    // An archive with an escaping member writes nothing at all and is kept.
    ASSERT_TRUE(qx::writeFileAtomic(zipPath, zipmem::make({{QStringLiteral("fine.txt"), "x", false},
                                                           {QStringLiteral("../escape.txt"), "x", false}})));
    // fine.txt comes first in the archive and is still not written, so the names are checked
    // before any member reaches the disk.
    EXPECT_EQ(Zip2File(zipPath, dest), 0);
    EXPECT_TRUE(QFileInfo::exists(zipPath));
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/fine.txt")));
    // Resolved against "out/deeper", the member "../escape.txt" would land in "out", which is the
    // place checked here.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("out/escape.txt"))));
}

// File2Zip keeps only each file's own name: "x/one.xml" is stored as "one.xml". A source file that
// does not exist makes it return false.
TEST(ExchangeZip, File2ZipStoresBareNames) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x")) && QDir(dir.path()).mkpath(QStringLiteral("y")));
    ASSERT_TRUE(qx::writeFileAtomic(dir.filePath(QStringLiteral("x/one.xml")), "1"));
    ASSERT_TRUE(qx::writeFileAtomic(dir.filePath(QStringLiteral("y/two.xml")), "2"));
    const QString zipPath = dir.filePath(QStringLiteral("list.zip"));
    ASSERT_TRUE(File2Zip({dir.filePath(QStringLiteral("x/one.xml")), dir.filePath(QStringLiteral("y/two.xml"))}, zipPath));
    QByteArray zip;
    ASSERT_TRUE(qx::readFile(zipPath, qx::bounds::StagedFile, zip));
    EXPECT_EQ(unzipOne(zip, QStringLiteral("one.xml")), "1");
    EXPECT_EQ(unzipOne(zip, QStringLiteral("two.xml")), "2");
    EXPECT_FALSE(File2Zip({dir.filePath(QStringLiteral("missing.xml"))}, zipPath + QStringLiteral("2")));
}

using ExchangePacking = CertFixture;

// String2ZipEncodeBase64String zips the text under the entry name "DummyFileName", envelopes the
// zip for the bureau's certificate and Base64-encodes it on one line. The bureau opening the
// envelope must find the GBK bytes unchanged, mixed CRLF and LF included.
TEST_F(ExchangePacking, PackedTextOpensAtTheBureauByteForByte) {
    const QStringList before = tempEntries();
    const QByteArray text = qx::gbk::encode(QStringLiteral("<CFX>\r\n<A>纳税人</A>\n</CFX>"));
    const QByteArray packed = String2ZipEncodeBase64String(text);
    ASSERT_FALSE(packed.isEmpty());
    EXPECT_FALSE(packed.contains('\n'));
    EXPECT_FALSE(packed.contains('\r'));
    bool ok = false;
    const QByteArray enveloped = qx::base64::decode(packed, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(unzipOne(bureau().openEnvelope(enveloped), QStringLiteral("DummyFileName")), text);
    // The temporary folder lists the same entries as before, so packing leaves no file behind.
    EXPECT_EQ(tempEntries(), before);
}

// A packing that fails says why in the operator's words, also when no file failed.
TEST_F(ExchangePacking, PackingFailsWithoutTheBureauCertificate) {
    // Without client.cer in the fixture's folder, packing returns an empty array and the reason
    // goes to the optional failure text, in the operator's words.
    ASSERT_TRUE(QFile::remove(folder->file(QStringLiteral("client.cer"))));
    QString failure;
    EXPECT_TRUE(String2ZipEncodeBase64String("<CFX/>", &failure).isEmpty());
    EXPECT_EQ(failure, QStringLiteral("报文打包失败\n原因：税务机关的证书不能读取"));
}

// The bureau's certificate past its bound is said by its name and bound wherever the exchange
// needs it: packing a document, opening a signed answer.
TEST_F(ExchangePacking, ACertificatePastItsBoundIsSaidByItsNameWhereTheExchangeNeedsIt) {
    // The answer is signed before the certificate file is resized to one byte past
    // kCertificateBound.
    const QByteArray content = bureauContent(bureau(), {{QStringLiteral("B111_1.xml"), "<CFX/>", false}});
    ASSERT_TRUE(QFile::resize(folder->file(QStringLiteral("client.cer")), qx::testing::kCertificateBound + 1));
    const QString words = QStringLiteral("文件“client.cer”超过1MB，无法读取！");
    QString failure;
    EXPECT_TRUE(String2ZipEncodeBase64String("<CFX/>", &failure).isEmpty());
    EXPECT_EQ(failure, QStringLiteral("报文打包失败\n原因：") + words);
    // Unpacking reports through the dialogs and not through a return text: it gives an empty array
    // and one message carrying the same size words under the deciphering header.
    EXPECT_EQ(String2UnZipDecodeBase64String(content, QStringLiteral("B111_1.xml")), "");
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("解密失败\n原因：") + words});
}

// The certificate is named only when the cipher library refused it and its read was refused on
// its size: a read past its bound that the library answered otherwise (its own input, which it
// reads whole) is no certificate's, and a certificate refused for another reason says no size.
TEST(ExchangeText, OnlyACertificateRefusedOnItsSizeIsSaidByItsNameAndBound) {
    // Each row sets the recorded last write cause, then asks for the text: only a certificate that
    // the library refused and whose read recorded TooLarge gives the size words; TooLarge without
    // a refusal, or a refusal with any other cause, gives an empty text.
    const struct {
        bool refused;
        qx::WriteCause cause;
        const char *said;
    } cases[] = {
        {true, qx::WriteCause::TooLarge, "文件“client.cer”超过1MB，无法读取！"},
        {false, qx::WriteCause::TooLarge, ""},
        {true, qx::WriteCause::None, ""},
        {true, qx::WriteCause::NoFile, ""},
    };
    for (const auto &c : cases) {
        // certificateTooLargeText reads the cause that setLastWriteCause stores, so each row must
        // set it before the call.
        qx::setLastWriteCause(c.cause);
        EXPECT_EQ(certificateTooLargeText(c.refused, "client.cer"), QString::fromUtf8(c.said))
            << c.refused << " " << static_cast<int>(c.cause);
    }
    // The stored cause is shared state, cleared here so later tests do not read this test's last
    // row.
    qx::clearLastWriteCause();
}

// String2UnZipDecodeBase64String turns each bare LF or CR into CRLF and ends a non-empty entry
// with CRLF: "<a>\n<b/>\r</a>" gives "<a>\r\n<b/>\r\n</a>\r\n". An empty entry gives an empty
// array, and so does a name the archive lacks, without a dialog. Str2UnZipDecBase64 returns the
// entry's bytes as they are.
TEST_F(ExchangePacking, SignedAnswerContentOpensIntoItsFiles) {
    const QStringList before = tempEntries();
    const QByteArray content = bureauContent(bureau(), {{QStringLiteral("B111_1.xml"), "<a>\n<b/>\r</a>", false},
                                                        {QStringLiteral("B111_2.xml"), "", false}});
    EXPECT_EQ(String2UnZipDecodeBase64String(content, QStringLiteral("B111_1.xml")), "<a>\r\n<b/>\r\n</a>\r\n");
    EXPECT_EQ(String2UnZipDecodeBase64String(content, QStringLiteral("B111_2.xml")), "");
    EXPECT_EQ(String2UnZipDecodeBase64String(content, QStringLiteral("missing.xml")), "");
    EXPECT_EQ(Str2UnZipDecBase64(content, QStringLiteral("B111_1.xml")), "<a>\n<b/>\r</a>");
    // The dialogs are checked after all four calls, so a missing entry is no failure that reaches
    // the operator.
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(tempEntries(), before);
}

// A valid signature from an identity other than the bureau's is refused by every entry point:
// empty arrays, a single bare failure message, and ExchangeError from OpenSignedContent.
TEST_F(ExchangePacking, ContentSignedByAnotherKeyIsRefused) {
    const qx::certgen::Bureau stranger(qx::certgen::generateIdentity());
    const QByteArray content = bureauContent(stranger, {{QStringLiteral("B111_1.xml"), "<CFX/>", false}});
    EXPECT_EQ(String2UnZipDecodeBase64String(content, QStringLiteral("B111_1.xml")), "");
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("解密失败")});
    EXPECT_EQ(Str2UnZipDecBase64(content, QStringLiteral("B111_1.xml")), "");
    EXPECT_THROW(OpenSignedContent(content), ExchangeError);
}

// Signed content the disk cannot take is the disk's failure, said with its cause: never taken
// for a signature that does not hold.
TEST_F(ExchangePacking, SignedContentThatCannotBeWrittenOutIsTheDisksFailure) {
    const QByteArray content = bureauContent(bureau(), {{QStringLiteral("B111_1.xml"), "<CFX/>", false}});
    {
        // The fault fails the write of the temporary file named "tmp.rar" with ENOSPC while this
        // object lives; hits() counts the writes it caught, one here.
        const qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("tmp.rar"));
        EXPECT_EQ(String2UnZipDecodeBase64String(content, QStringLiteral("B111_1.xml")), "");
        EXPECT_EQ(full.hits(), 1);
        // Still inside the fault's scope, OpenSignedContent throws the write error type and not
        // the general exchange error, so callers can tell a full disk from a bad signature.
        EXPECT_THROW(OpenSignedContent(content), ExchangeWriteError);
    }
    // The list holds one message after both failing calls, the disk cause in the operator's words,
    // so OpenSignedContent throws without adding a dialog.
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("报文临时文件不能写入\n原因：磁盘空间不足")});
    // Once the fault is gone, the same content opens, proving the earlier failure came from the
    // disk alone.
    EXPECT_EQ(String2UnZipDecodeBase64String(content, QStringLiteral("B111_1.xml")), "<CFX/>\r\n");
}

// Signed content the cipher library refuses to read whole (it grew past what the library reads
// once it was written) is a content that could not be deciphered: its size refused is not the
// certificate's, which is never named for it.
TEST_F(ExchangePacking, SignedContentTooLargeForTheCipherLibraryIsNoCertificatesRefusal) {
    const QByteArray content = bureauContent(bureau(), {{QStringLiteral("B111_1.xml"), "<CFX/>", false}});
    {
        // The file ending in "/DummyFileName" appears at read time one byte past 256 MiB; the
        // message is the bare failure header with no certificate named, matching the rule that a
        // TooLarge cause alone names none.
        const qx::testing::GrownAtRead grown(QStringLiteral("/DummyFileName"), 256LL * 1024 * 1024 + 1);
        EXPECT_EQ(String2UnZipDecodeBase64String(content, QStringLiteral("B111_1.xml")), "");
        EXPECT_EQ(grown.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("解密失败")});
}

TEST_F(ExchangePacking, SignedContentThatDoesNotUnpackCannotBeDeciphered) {
    // The unpack limit here comes from the setting MaxUnpackedBytes, 1048576 bytes, so the 2 MiB
    // member below is twice over it.
    const qx::testing::ScopedSetting limit(QStringLiteral("Exchange"), QStringLiteral("MaxUnpackedBytes"), QStringLiteral("1048576"));
    const QByteArray bomb = bureauContent(bureau(), {{QStringLiteral("B111_1.xml"), QByteArray(2 * 1024 * 1024, '\0'), false}});
    // Signed by the bureau itself, but what it signed is no zip archive.
    const QByteArray notZip = qx::base64::encode(qx::base64::encode(bureau().signMessage("<CFX/> not an archive")));
    const struct {
        const char *what;
        QByteArray content;
    } cases[] = {
        {"an archive that unpacks beyond the limit", bomb},
        {"signed content that is no archive", notZip},
        {"signed content of no bytes at all", qx::base64::encode(qx::base64::encode(bureau().signMessage("")))},
        {"a member named outside its folder",
         bureauContent(bureau(), {{QStringLiteral("../B111_1.xml"), "<CFX/>", false}})},
        {"no Base64 text", "*** not base64 ***"},
    };
    // dialogs.clear() on each pass makes every case count only its own message: each one must
    // yield an empty array and exactly one bare failure message.
    for (const auto &c : cases) {
        dialogs.clear();
        EXPECT_EQ(String2UnZipDecodeBase64String(c.content, QStringLiteral("B111_1.xml")), "") << c.what;
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("解密失败")}) << c.what;
    }
}

// VerifySignFile reads one Base64 layer, not the two of an answer's content, and unpacks the
// signed zip into dest, keeping subfolders such as "d".
TEST_F(ExchangePacking, VerifySignFileUnpacksOnlyInsideItsFolder) {
    QTemporaryDir dir;
    const QString signedFile = dir.filePath(QStringLiteral("signed.txt"));
    const QString dest = dir.filePath(QStringLiteral("dest"));
    auto writeSigned = [&](const std::vector<zipmem::Entry> &files) {
        // Each call rewrites the same signed file, so the three parts below check one file name
        // with different contents.
        return qx::writeFileAtomic(signedFile, qx::base64::encode(bureau().signMessage(zipmem::make(files)), 76));
    };

    ASSERT_TRUE(writeSigned({{QStringLiteral("a.xml"), "A", false}, {QStringLiteral("d/b.xml"), "B", false}}));
    ASSERT_TRUE(VerifySignFile(signedFile, dest));
    QByteArray b;
    ASSERT_TRUE(qx::readFile(dest + QStringLiteral("/d/b.xml"), qx::bounds::StagedFile, b));
    EXPECT_EQ(b, "B");

    ASSERT_TRUE(writeSigned({{QStringLiteral("c.xml"), "C", false}, {QStringLiteral("../escape.xml"), "E", false}}));
    // c.xml precedes the escaping member and is still not written, and the escape target beside
    // dest stays absent too.
    EXPECT_FALSE(VerifySignFile(signedFile, dest));
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/c.xml")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escape.xml"))));

    const qx::certgen::Bureau stranger(qx::certgen::generateIdentity());
    ASSERT_TRUE(qx::writeFileAtomic(signedFile, qx::base64::encode(stranger.signMessage(zipmem::make({{QStringLiteral("s.xml"), "S", false}})))));
    // A stranger's signature is refused before anything is unpacked.
    EXPECT_FALSE(VerifySignFile(signedFile, dest));
    EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/s.xml")));
}

// HashAndEncryptStr returns Base64 of an envelope for the bureau; the bureau opens it into digest
// text, and VerifyHashStr on that text must give back the original line byte for byte.
TEST_F(ExchangePacking, EnvelopeTextHashedAndEncipheredForTheBureau) {
    const QByteArray line = qx::gbk::encode(QStringLiteral("<?xml version=\"1.0\"?><tiripPackage>税</tiripPackage>"));
    const QByteArray body = HashAndEncryptStr(line);
    // The result is first checked not to be the cipher's failure text, so a failure is not
    // mistaken for an envelope.
    ASSERT_FALSE(IsCipherFailureText(body));
    bool ok = false;
    const QByteArray digestText = bureau().openEnvelope(qx::base64::decode(body, &ok));
    ASSERT_TRUE(ok);
    EXPECT_EQ(QByteArray(VerifyHashStr(digestText.constData())), line);
}

// UnHashAndEncryptStr takes encode() of "signature|text" and returns the text only when the
// bureau's signature over it holds; the text carries a '|' of its own and still comes back whole.
TEST_F(ExchangePacking, AnswerTextOpensOnlyWithTheBureauSignature) {
    const QByteArray text = qx::gbk::encode(QStringLiteral("<tiripPackage version=\"1.0\">答复|</tiripPackage>"));
    const QByteArray good(encode((bureau().signText(text) + '|' + text).constData()));
    EXPECT_EQ(UnHashAndEncryptStr(good), text);

    QByteArray changed = text;
    // The second-to-last byte, inside the closing tag, becomes 'X' while the signature stays that
    // of the original text.
    changed[changed.size() - 2] = 'X';
    const QByteArray tampered(encode((bureau().signText(text) + '|' + changed).constData()));
    EXPECT_EQ(UnHashAndEncryptStr(tampered), "NG");

    const qx::certgen::Bureau stranger(qx::certgen::generateIdentity());
    const QByteArray foreign(encode((stranger.signText(text) + '|' + text).constData()));
    EXPECT_EQ(UnHashAndEncryptStr(foreign), "NG");
    // Every refusal, whether a changed text, a foreign signer or input that is not in cipher form,
    // gives the literal "NG".
    EXPECT_EQ(UnHashAndEncryptStr("not the cipher form"), "NG");
}
