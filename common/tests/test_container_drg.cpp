// The declaration export's file container: layout, round trips and damaged input.
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"
#include "qx/Gbk.h"
#include "qx/common/FileContainer.h"
#include "qx/common/Trans.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <cerrno>
#include <gtest/gtest.h>
#include <limits>
#include <random>

using namespace qx::common;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray le32(qint32 v) {
    const qint32 le = qToLittleEndian(v);
    return QByteArray(reinterpret_cast<const char *>(&le), 4);
}

// The zlib stream of `data` at level 9, as zlib's one-shot compression makes it.
QByteArray zlibStream(const QByteArray &data) { return qCompress(data, 9).mid(4); }

// Every file under a folder with its content, for "nothing else was written" checks.
QStringList tree(const QString &folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out << QDir(folder).relativeFilePath(p) + QLatin1Char('=') + QString::fromLatin1(readAll(p).toHex());
    }
    out.sort();
    return out;
}

QByteArray randomBytes(int n, unsigned seed) {
    std::mt19937 rng(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char &c : b) c = static_cast<char>(rng() % 7 + 'a');  // compressible but not trivial
    return b;
}

class Container : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &rel) const { return dir.filePath(rel); }
};

TEST_F(Container, LayoutIsExactlyCountThenNameSizeAndStreamPerMember) {
    const QByteArray big = randomBytes(1200 * 1024 + 17, 1);  // more than one read step
    writeAll(path(QStringLiteral("in/申报表.dat")), big);
    writeAll(path(QStringLiteral("in/empty.dat")), {});
    const QString target = path(QStringLiteral("A1000001_trans.drg"));
    ASSERT_TRUE(TTrans::CompressFiles({path(QStringLiteral("in/申报表.dat")), path(QStringLiteral("in/empty.dat"))}, target));

    const QByteArray name = qx::gbk::encode(QStringLiteral("申报表.dat"));
    ASSERT_EQ(name.size(), 10);  // L counts GBK bytes
    QByteArray expected = le32(2);
    expected += le32(10) + name + le32(big.size()) + zlibStream(big);
    expected += le32(9) + QByteArray("empty.dat") + le32(0) + QByteArray::fromHex("78da030000000001");
    EXPECT_EQ(readAll(target), expected);
}

TEST_F(Container, RoundTripsEmptyGbkNamedAndDuplicateMembers) {
    writeAll(path(QStringLiteral("a/empty.dat")), {});
    writeAll(path(QStringLiteral("a/印花税申报.dat")), qx::gbk::encode(QStringLiteral("#A1000001,20080101,20080131\n")));
    writeAll(path(QStringLiteral("a/trans.dat")), QByteArray("first"));
    writeAll(path(QStringLiteral("b/trans.dat")), randomBytes(200000, 2));
    const QStringList files{path(QStringLiteral("a/empty.dat")), path(QStringLiteral("a/印花税申报.dat")),
                            path(QStringLiteral("a/trans.dat")), path(QStringLiteral("b/trans.dat"))};
    const QString target = path(QStringLiteral("t.drg"));
    QString error;
    ASSERT_TRUE(container::pack(files, target, &error)) << error.toStdString();
    EXPECT_EQ(qFromLittleEndian<qint32>(readAll(target).constData()), 4);

    const QString out = path(QStringLiteral("out"));  // made by the reader
    ASSERT_TRUE(container::unpack(target, out, &error)) << error.toStdString();
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name),
              (QStringList{QStringLiteral("empty.dat"), QStringLiteral("trans.dat"), QStringLiteral("印花税申报.dat")}));
    EXPECT_TRUE(QFileInfo::exists(out + QStringLiteral("/empty.dat")));
    EXPECT_EQ(readAll(out + QStringLiteral("/empty.dat")).size(), 0);
    EXPECT_EQ(readAll(out + QStringLiteral("/印花税申报.dat")), readAll(files[1]));
    // Two members of one name: the later one is what stays.
    EXPECT_EQ(readAll(out + QStringLiteral("/trans.dat")), readAll(files[3]));
}

TEST_F(Container, EmptyListRemovesTheOldTargetAndWritesNothing) {
    const QString target = path(QStringLiteral("t.drg"));
    writeAll(target, "old");
    EXPECT_TRUE(TTrans::CompressFiles({}, target));
    EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(Container, WriterRefusesNamesTheReaderCouldNotPlaceAndKeepsTheOldContainer) {
    writeAll(path(QStringLiteral("ok.dat")), "x");
    const QString target = path(QStringLiteral("t.drg"));
    for (const QString &bad : {QStringLiteral("a\\..\\b.dat"), QStringLiteral("c:x.dat"), QStringLiteral("笑😀.dat")}) {
        SCOPED_TRACE(bad.toStdString());
        writeAll(path(bad), "y");
        writeAll(target, "old");
        QString error;
        EXPECT_FALSE(container::pack({path(QStringLiteral("ok.dat")), path(bad)}, target, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(readAll(target), "old");
    }
    // A source that cannot be read leaves no half-written target either.
    EXPECT_FALSE(container::pack({path(QStringLiteral("ok.dat")), path(QStringLiteral("missing.dat"))}, target));
    EXPECT_EQ(readAll(target), "old");
    // Killed while the new container is being written (a child process ended after its first
    // member): the old container stays whole.
    ASSERT_TRUE(qx::testing::killedAt(container::kStepMemberWritten, [&] {
        (void)container::pack({path(QStringLiteral("ok.dat")), path(QStringLiteral("ok.dat"))}, target);
    }));
    EXPECT_EQ(readAll(target), "old");
    EXPECT_TRUE(container::pack({path(QStringLiteral("ok.dat"))}, target));
    EXPECT_NE(readAll(target), "old");
}

// A disk that fills while the container is written: no empty or cut container takes the old one's
// place, and the error names the cause.
TEST_F(Container, AWriteTheDiskCannotHoldKeepsTheOldContainerAndNamesTheCause) {
    writeAll(path(QStringLiteral("ok.dat")), randomBytes(1085, 3));
    const QString target = path(QStringLiteral("t.drg"));
    writeAll(target, "old");
    QString error;
    {
        qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("t.drg"));
        EXPECT_FALSE(container::pack({path(QStringLiteral("ok.dat"))}, target, &error));
    }
    EXPECT_EQ(error, QStringLiteral("磁盘空间不足"));
    EXPECT_EQ(readAll(target), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("ok.dat"), QStringLiteral("t.drg")}));
}

// Hand-made containers whose member names try to leave the folder, and damaged ones.
TEST_F(Container, ReaderRefusesEscapingNamesAndDamagedStreamsWithinTheFolder) {
    const QString out = path(QStringLiteral("work/out"));
    QDir().mkpath(out);
    writeAll(path(QStringLiteral("work/keep.txt")), "outside the folder");
    const QStringList before = tree(dir.path());

    auto member = [](const QByteArray &name, const QByteArray &data) {
        return le32(name.size()) + name + le32(data.size()) + zlibStream(data);
    };
    const QByteArray good = member("good.dat", "fine");
    struct Case {
        const char *what;
        QByteArray bytes;
    };
    QByteArray damaged = le32(1) + member("bad.dat", randomBytes(5000, 3));
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x5a);
    QByteArray badTrailer = le32(1) + member("bad.dat", "payload");
    badTrailer[badTrailer.size() - 1] = static_cast<char>(badTrailer[badTrailer.size() - 1] ^ 1);
    const std::vector<Case> cases{
        {"parent folder", le32(2) + good + member("../keep.txt", "overwritten")},
        {"absolute path", le32(2) + good + member(QFile::encodeName(path(QStringLiteral("work/keep.txt"))), "overwritten")},
        {"backslash path", le32(2) + good + member("..\\keep.txt", "overwritten")},
        {"sub-folder", le32(2) + good + member("sub/x.dat", "x")},
        {"damaged stream", damaged},
        {"bad Adler-32", badTrailer},
        {"size that does not match", le32(1) + le32(7) + QByteArray("bad.dat") + le32(99) + zlibStream("short")},
        {"truncated stream", (le32(1) + member("bad.dat", randomBytes(5000, 4))).chopped(20)},
        {"truncated header", le32(3) + good},
        {"negative count", le32(-1)},
        {"huge name length", le32(1) + le32(1 << 30)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString src = path(QStringLiteral("bad.drg"));
        writeAll(src, c.bytes);
        QString error;
        EXPECT_FALSE(container::unpack(src, out, &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/bad.dat")));
        QFile::remove(out + QStringLiteral("/good.dat"));  // a member before the fault stays
        QFile::remove(src);
        EXPECT_EQ(tree(dir.path()), before);
    }
}

// A few kilobytes of container must not unpack into gigabytes, nor into countless files.
TEST_F(Container, ReaderBoundsTheMembersAndTheBytesItWrites) {
    const QString out = path(QStringLiteral("out"));
    auto member = [](const QByteArray &name, const QByteArray &data) {
        return le32(name.size()) + name + le32(data.size()) + zlibStream(data);
    };
    const QString src = path(QStringLiteral("t.drg"));
    qx::zip::Limits limits;
    limits.maxEntries = 2;
    limits.maxTotalBytes = 10000;
    const QByteArray zeros(6000, '\0');
    struct Case {
        const char *what;
        QByteArray bytes;
        bool ok;
    };
    const std::vector<Case> cases{
        {"at the limits", le32(2) + member("a.dat", zeros) + member("b.dat", QByteArray(4000, 'x')), true},
        {"one member too many", le32(3) + member("a.dat", "1") + member("b.dat", "2") + member("c.dat", "3"), false},
        {"one member too large", le32(1) + member("a.dat", QByteArray(10001, '\0')), false},
        {"all together too large", le32(2) + member("a.dat", zeros) + member("b.dat", zeros), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(out).removeRecursively();
        writeAll(src, c.bytes);
        QString error;
        EXPECT_EQ(container::unpack(src, out, limits, &error), c.ok) << error.toStdString();
        qint64 written = 0;
        for (const QFileInfo &f : QDir(out).entryInfoList(QDir::Files | QDir::Hidden)) written += f.size();
        EXPECT_LE(written, limits.maxTotalBytes);
        if (!c.ok) {
            EXPECT_FALSE(error.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/c.dat")));
        }
    }
    // The default limits are the exchange's: a container declaring a 2 GiB member is refused
    // before anything is written.
    QDir(out).removeRecursively();
    writeAll(src, le32(1) + le32(5) + QByteArray("a.dat") + le32(std::numeric_limits<qint32>::max()) +
                      zlibStream(QByteArray(1 << 20, '\0')));
    EXPECT_FALSE(container::unpack(src, out));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/a.dat")));
}

// A folder the reader cannot make fails the unpacking with the disk's cause, before any member.
TEST_F(Container, AFolderThatCannotBeMadeFailsWithItsCause) {
    writeAll(path(QStringLiteral("src/trans.dat")), "payload");
    ASSERT_TRUE(container::pack({path(QStringLiteral("src/trans.dat"))}, path(QStringLiteral("t.drg"))));
    const QString out = path(QStringLiteral("out/made"));
    QString error;
    {
        const qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("/out"));
        EXPECT_FALSE(container::unpack(path(QStringLiteral("t.drg")), out, &error));
        EXPECT_GE(full.hits(), 1);
    }
    EXPECT_EQ(error, QStringLiteral("磁盘空间不足"));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("out"))));
}

TEST_F(Container, ReaderDoesNotFollowALinkInTheFolder) {
    const QString out = path(QStringLiteral("out"));
    QDir().mkpath(out);
    writeAll(path(QStringLiteral("victim.txt")), "keep");
    ASSERT_TRUE(QFile::link(path(QStringLiteral("victim.txt")), out + QStringLiteral("/trans.dat")));
    writeAll(path(QStringLiteral("src/trans.dat")), "payload");
    ASSERT_TRUE(container::pack({path(QStringLiteral("src/trans.dat"))}, path(QStringLiteral("t.drg"))));
    EXPECT_FALSE(TTrans::DecompressFiles(path(QStringLiteral("t.drg")), out));
    EXPECT_EQ(readAll(path(QStringLiteral("victim.txt"))), QByteArray("keep"));
}

}  // namespace

// A member is judged by its whole stream wherever the pieces of 1 MiB it is read and inflated in
// end: around one piece in size (random bytes, so that the stream is as long), a member unpacks
// when its declared size is its own and is refused one byte either side, and the member after it
// is read from where its stream ends, inside a piece.
TEST_F(Container, AMemberIsJudgedWholeWhereverItsPiecesEnd) {
    const QString out = path(QStringLiteral("out"));
    const QString src = path(QStringLiteral("p.drg"));
    const qint32 piece = 1 << 20;
    std::mt19937 rng(7);
    for (const qint32 size : {piece - 1, piece, piece + 1}) {
        QByteArray data(size, Qt::Uninitialized);
        for (char &c : data) c = static_cast<char>(rng());
        for (const qint32 declared : {size - 1, size, size + 1}) {
            SCOPED_TRACE(std::to_string(size) + " bytes declared as " + std::to_string(declared));
            QDir(out).removeRecursively();
            writeAll(src, le32(2) + le32(5) + QByteArray("a.dat") + le32(declared) + zlibStream(data) + le32(5) +
                              QByteArray("b.dat") + le32(4) + zlibStream("next"));
            QString error;
            EXPECT_EQ(container::unpack(src, out, &error), declared == size) << error.toStdString();
            if (declared == size) {
                EXPECT_EQ(readAll(out + QStringLiteral("/a.dat")), data);
                EXPECT_EQ(readAll(out + QStringLiteral("/b.dat")), QByteArray("next"));
            } else {
                EXPECT_EQ(error, QStringLiteral("the container is damaged"));
                EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/a.dat")));
            }
        }
    }
}
