/*
 * Tests for qx::zip: entries written by make() come back unchanged from read(), and files packed
 * by writeFiles() come back unchanged from extractFile(); names without the UTF-8 flag are decoded
 * as GBK unless libzip's guess is asked for; unsafe names and archives over the entry or byte
 * limits are refused with a reason before anything is written. The archive of GBK names is built
 * with libzip directly, since make() is not used to write raw name bytes.
 */
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/Gbk.h"
#include "qx/Zip.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

using namespace qx;

namespace {

// An archive whose member names are stored as given, without the UTF-8 flag, as other tools write
// the bureau's GBK names.
QByteArray rawNamedArchive(const QString &path, const std::vector<std::pair<QByteArray, QByteArray>> &members) {
    int code = 0;
    zip_t *za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!za) return {};
    for (const auto &[name, data] : members) {
        // The last argument 0 leaves the buffer with the caller; `members` outlives zip_close,
        // which is when libzip reads the data.
        zip_source_t *s = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        // ZIP_FL_ENC_CP437 stores the name bytes as given, with no UTF-8 flag. libzip keeps the
        // source only when the add succeeds, so a failed add must free it here.
        if (zip_file_add(za, name.constData(), s, ZIP_FL_ENC_CP437) < 0) zip_source_free(s);
    }
    // The archive reaches the disk only at zip_close, so the file can be read back only after this
    // call.
    zip_close(za);
    QByteArray bytes;
    if (!readFile(path, qx::bounds::StagedFile, bytes)) ADD_FAILURE() << "the archive made cannot be read back";
    return bytes;
}

}  // namespace

TEST(Zip, EntriesRoundTripInMemoryAndThroughFiles) {
    // The entries cover CRLF and LF line ends, a folder entry, a non-ASCII name inside a folder, a
    // member larger than one 64 KiB piece, and an empty member.
    const std::vector<qx::zip::Entry> in{{QStringLiteral("a.xml"), "line1\r\nline2\n", false},
                                         {QStringLiteral("sub"), {}, true},
                                         {QStringLiteral("sub/纳税人.txt"), QByteArray(100000, 'z'), false},
                                         {QStringLiteral("empty.bin"), {}, false}};
    // The round trip is run once at level 0 and once at level 9.
    for (int level : {0, 9}) {
        std::vector<qx::zip::Entry> out;
        QString why;
        ASSERT_TRUE(qx::zip::read(qx::zip::make(in, level), out, qx::zip::Limits{}, &why)) << why.toStdString();
        ASSERT_EQ(out.size(), in.size());
        for (size_t i = 0; i < in.size(); ++i) {
            EXPECT_EQ(out[i].name, in[i].name);
            EXPECT_EQ(out[i].data, in[i].data);
            EXPECT_EQ(out[i].isFolder, in[i].isFolder);
        }
    }

    // Files under their bare names, unpacked member by member from the archive file.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("x")));
    // The file is put in a subfolder so the test shows that writeFiles stores only the bare name:
    // it is looked for as dest/one.xml below.
    ASSERT_TRUE(writeFileAtomic(dir.filePath(QStringLiteral("x/one.xml")), "1"));
    ASSERT_TRUE(writeFileAtomic(dir.filePath(QStringLiteral("二.xml")), QByteArray(70000, '2')));
    const QString zipPath = dir.filePath(QStringLiteral("files.zip"));
    ASSERT_TRUE(qx::zip::writeFiles({dir.filePath(QStringLiteral("x/one.xml")), dir.filePath(QStringLiteral("二.xml"))},
                                    zipPath));
    // `dest` does not exist yet, and neither does its parent `out`; the extraction is still
    // expected to succeed and to create them.
    const QString dest = dir.filePath(QStringLiteral("out/deeper"));
    QString why;
    ASSERT_TRUE(qx::zip::extractFile(zipPath, dest, qx::zip::Limits{}, &why)) << why.toStdString();
    QByteArray one, two;
    ASSERT_TRUE(readFile(dest + QStringLiteral("/one.xml"), qx::bounds::StagedFile, one));
    ASSERT_TRUE(readFile(dest + QStringLiteral("/二.xml"), qx::bounds::StagedFile, two));
    EXPECT_EQ(one, "1");
    EXPECT_EQ(two, QByteArray(70000, '2'));

    // A file that cannot be read leaves no archive.
    EXPECT_FALSE(qx::zip::writeFiles({dir.filePath(QStringLiteral("gone.xml"))}, zipPath, &why));
    EXPECT_FALSE(QFileInfo::exists(zipPath));
}

TEST(Zip, NamesWithoutTheUtf8FlagReadAsGbkOrByLibzipsGuess) {
    QTemporaryDir dir;
    const QByteArray gbkName = gbk::encode(QStringLiteral("发票.xml"));
    const QByteArray zip = rawNamedArchive(dir.filePath(QStringLiteral("gbk.zip")), {{gbkName, "X"}, {"plain.txt", "P"}});
    std::vector<qx::zip::Entry> out;
    ASSERT_TRUE(qx::zip::read(zip, out, qx::zip::Limits{}));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].name, QStringLiteral("发票.xml"));
    EXPECT_EQ(out[1].name, QStringLiteral("plain.txt"));
    // With Names::Guess the GBK bytes are decoded by libzip's own rule, so the name comes out
    // different, while the ASCII name is the same either way.
    ASSERT_TRUE(qx::zip::read(zip, out, qx::zip::Limits{}, nullptr, qx::zip::Names::Guess));
    EXPECT_NE(out[0].name, QStringLiteral("发票.xml"));  // code page 437, not GBK
    EXPECT_EQ(out[1].name, QStringLiteral("plain.txt"));
}

TEST(Zip, HostileNamesAreRefusedBeforeAnythingIsWritten) {
    QTemporaryDir dir;
    const QString dest = dir.filePath(QStringLiteral("out"));
    const QString zipPath = dir.filePath(QStringLiteral("bad.zip"));
    // The names escape the destination by parent steps, by parent steps after a folder, by an
    // absolute path, by a backslash separator, and by a drive letter.
    for (const char *hostile : {"../escape.txt", "a/../../escape.txt", "/tmp/escape.txt", "..\\escape.txt", "C:/escape.txt"}) {
        const QByteArray zip =
            qx::zip::make({{QStringLiteral("fine.txt"), "x", false}, {QString::fromUtf8(hostile), "x", false}});
        ASSERT_FALSE(zip.isEmpty()) << hostile;
        std::vector<qx::zip::Entry> out;
        QString why;
        EXPECT_FALSE(qx::zip::read(zip, out, qx::zip::Limits{}, &why)) << hostile;
        EXPECT_TRUE(out.empty()) << hostile;
        EXPECT_TRUE(why.startsWith(QStringLiteral("unsafe entry name"))) << hostile;

        ASSERT_TRUE(writeFileAtomic(zipPath, zip));
        EXPECT_FALSE(qx::zip::extractFile(zipPath, dest, qx::zip::Limits{}, &why)) << hostile;
        // extract() from entries in memory refuses the same name as the archive readers do.
        EXPECT_FALSE(qx::zip::extract({{QString::fromUtf8(hostile), "x", false}}, dest)) << hostile;
        EXPECT_FALSE(QFileInfo::exists(dest + QStringLiteral("/fine.txt"))) << hostile;
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("escape.txt")))) << hostile;
    }
}

TEST(Zip, LimitsOnEntriesAndUnpackedBytesAreRefused) {
    // The limits are 1 MiB unpacked and 3 entries. The cases are one 4 MiB member, two 600 KiB
    // members (1200 KiB in all, over 1024 KiB), and four members against a limit of three.
    qx::zip::Limits small;
    small.maxTotalBytes = 1024 * 1024;
    small.maxEntries = 3;
    const QByteArray zeros(600 * 1024, '\0');
    struct Case {
        const char *what;
        std::vector<qx::zip::Entry> entries;
        const char *reason;
    } cases[] = {
        {"one member beyond the limit", {{QStringLiteral("bomb"), QByteArray(4 * 1024 * 1024, '\0'), false}}, "the archive unpacks"},
        {"members that together pass it", {{QStringLiteral("a"), zeros, false}, {QStringLiteral("b"), zeros, false}}, "the archive unpacks"},
        {"too many members",
         {{QStringLiteral("1"), "x", false}, {QStringLiteral("2"), "x", false}, {QStringLiteral("3"), "x", false}, {QStringLiteral("4"), "x", false}},
         "too many"},
    };
    QTemporaryDir dir;
    const QString zipPath = dir.filePath(QStringLiteral("big.zip"));
    for (const Case &c : cases) {
        const QByteArray zip = qx::zip::make(c.entries);
        std::vector<qx::zip::Entry> out;
        QString why;
        EXPECT_FALSE(qx::zip::read(zip, out, small, &why)) << c.what;
        EXPECT_TRUE(why.startsWith(QLatin1String(c.reason))) << c.what << ": " << why.toStdString();
        ASSERT_TRUE(writeFileAtomic(zipPath, zip));
        why.clear();
        EXPECT_FALSE(qx::zip::extractFile(zipPath, dir.filePath(QStringLiteral("out")), small, &why)) << c.what;
        EXPECT_TRUE(why.startsWith(QLatin1String(c.reason))) << c.what << ": " << why.toStdString();
        // Within larger limits the same archive opens.
        EXPECT_TRUE(qx::zip::read(zip, out, qx::zip::Limits{})) << c.what;
    }
    std::vector<qx::zip::Entry> out;
    // The bytes start like a local file header but are not an archive, so read() must fail rather
    // than return nothing.
    EXPECT_FALSE(qx::zip::read("PK\x03\x04 not really a zip", out, small));
}

// The unpacked bytes are counted over the whole member, and over the whole archive, wherever the
// pieces a member is read in (64 KiB) end: a member around one or two pieces in size is read with
// a budget of exactly its size and refused with one byte less, and an archive whose members
// together reach the limit exactly unpacks, one byte more does not, whatever the members' sizes
// against the pieces.
TEST(Zip, TheUnpackedBytesAreCountedWholeWhereverThePiecesEnd) {
    // 64 KiB is the piece size named above. Each member size is one byte either side of one or two
    // pieces, or an exact multiple of a piece.
    const qint64 piece = 64 * 1024;
    for (const qint64 size : {piece - 1, piece, piece + 1, 2 * piece - 1, 2 * piece, 2 * piece + 1}) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        const QByteArray zip = qx::zip::make({{QStringLiteral("m"), QByteArray(size, 'm'), false}});
        qx::zip::Reader reader;
        ASSERT_TRUE(reader.openData(zip));
        QByteArray out;
        QString why;
        // The third argument is the byte budget. With the budget equal to the member's size,
        // read() answers the size; with one byte less it answers -1 and gives the reason.
        EXPECT_EQ(reader.read(0, &out, size, &why), size) << why.toStdString();
        EXPECT_EQ(out, QByteArray(size, 'm'));
        EXPECT_EQ(reader.read(0, &out, size - 1, &why), -1);
        EXPECT_TRUE(why.startsWith(QLatin1String("the archive unpacks"))) << why.toStdString();
    }
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString zipPath = dir.filePath(QStringLiteral("pieces.zip"));
    // Two members: the first ends in its piece at `first` bytes, the second makes up the rest.
    const qint64 limit = 3 * piece;
    for (const qint64 first : {qint64(1), piece - 1, piece, piece + 1, 2 * piece}) {
        for (const qint64 over : {0, 1}) {
            SCOPED_TRACE(std::to_string(first) + " bytes first, " + std::to_string(over) + " past the limit");
            const QByteArray zip = qx::zip::make({{QStringLiteral("a"), QByteArray(first, 'a'), false},
                                                  {QStringLiteral("b"), QByteArray(limit - first + over, 'b'), false}});
            qx::zip::Limits limits;
            limits.maxTotalBytes = limit;
            std::vector<qx::zip::Entry> out;
            QString why;
            // Both read() and extractFile() must accept the archive exactly when `over` is 0.
            EXPECT_EQ(qx::zip::read(zip, out, limits, &why), over == 0) << why.toStdString();
            ASSERT_TRUE(writeFileAtomic(zipPath, zip));
            EXPECT_EQ(qx::zip::extractFile(zipPath, dir.filePath(QStringLiteral("out")), limits, &why), over == 0)
                << why.toStdString();
            if (over) {
                EXPECT_TRUE(why.startsWith(QLatin1String("the archive unpacks"))) << why.toStdString();
            }
        }
    }
}
