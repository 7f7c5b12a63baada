#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"
#include "qx/ReadBounds.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/testing/ChildRun.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <utility>

using namespace qx;

TEST(Gbk, RoundTripAndByteLength) {
    const QString text = QStringLiteral("纳税人ABC，发票123");
    const QByteArray bytes = gbk::encode(text);
    EXPECT_EQ(bytes.size(), 2 * 6 + 3 + 3);
    EXPECT_EQ(gbk::byteLength(text), bytes.size());
    bool ok = false;
    EXPECT_EQ(gbk::decode(bytes, &ok), text);
    EXPECT_TRUE(ok);
    // The known GBK form of two characters.
    EXPECT_EQ(gbk::encode(QStringLiteral("中文")), QByteArray("\xD6\xD0\xCE\xC4"));
}

TEST(Gbk, InvalidInputIsReportedAndUnencodableBecomesQuestionMark) {
    bool ok = true;
    gbk::decode(QByteArray("\xD6"), &ok);  // a lead byte without its trail
    EXPECT_FALSE(ok);
    EXPECT_EQ(gbk::encode(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), QByteArray("a?b"));
}

// A text encoded piece by piece onto what a writer has written so far comes out as the whole text
// encoded at once; a character GBK cannot hold (outside the basic plane, a Thai letter, a surrogate
// standing alone) becomes one '?' wherever it stands in a run.
TEST(Gbk, PiecesAppendedAsTheyAreWrittenEncodeAsTheWhole) {
    const QChar lone(char16_t(0xD800));
    const struct {
        const char *what;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"ASCII", QStringLiteral("<FPQD a=\"1\"/>"), QByteArray("<FPQD a=\"1\"/>")},
        {"Chinese between ASCII", QStringLiteral("a中文b"), QByteArray("a\xD6\xD0\xCE\xC4" "b")},
        {"outside the basic plane inside a run", QString::fromUtf8("中\xF0\x9F\x98\x80文"), QByteArray("\xD6\xD0?\xCE\xC4")},
        {"no GBK form", QString::fromUtf8("\xE0\xB8\x81中"), QByteArray("?\xD6\xD0")},
        {"a lone surrogate in a run", QStringLiteral("中") + lone + QStringLiteral("文"), QByteArray("\xD6\xD0?\xCE\xC4")},
        {"a lone surrogate at the end", QStringLiteral("中") + lone, QByteArray("\xD6\xD0?")},
        // U+007F is the last character copied as its byte; U+0080, the first that is not, has no
        // GBK form.
        {"the last and the first past ASCII", QStringLiteral("a\x7F") + QChar(char16_t(0x80)) + QStringLiteral("b"),
         QByteArray("a\x7F?b")},
        {"empty", QString(), QByteArray()},
    };
    QByteArray written("head:");
    QByteArray expected("head:");
    for (const auto &c : cases) {
        EXPECT_EQ(gbk::encode(c.text), c.bytes) << c.what;
        gbk::appendEncoded(written, c.text);
        expected += c.bytes;
        EXPECT_EQ(written, expected) << c.what;
    }
    // A long text of both kinds, as one piece and as pieces of every length up to 7.
    QString longText;
    for (int i = 0; i < 3000; ++i) longText += i % 3 ? QStringLiteral("税") : QStringLiteral("x&");
    const QByteArray whole = gbk::encode(longText);
    EXPECT_EQ(whole.size(), 2000 * 2 + 1000 * 2);
    for (int piece = 1; piece <= 7; ++piece) {
        QByteArray pieces;
        for (qsizetype at = 0; at < longText.size(); at += piece) gbk::appendEncoded(pieces, QStringView(longText).mid(at, piece));
        EXPECT_EQ(pieces, whole) << piece;
    }
}

// Outside text files are read within their bounds, and refused with a message naming the file
// and the line when a line is too long, the file too large, or a byte pair is not GBK.
TEST(Gbk, OutsideLineFilesAreReadWithinTheirBoundsOrRefusedNamingFileAndLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto file = [&dir](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QByteArray zhong("\xD6\xD0");   // 中
    const QByteArray longest(4096, 'x');
    QString error;
    // CR LF and LF, an empty line, a last line without its end, a line of exactly 4,096 bytes.
    auto lines = gbk::readLines(file("good.dat", "#a," + zhong + "\r\n\n*b\n" + longest + "\n*c"), 5, gbk::FileUse::Import, &error);
    ASSERT_TRUE(lines) << error.toStdString();
    EXPECT_EQ(*lines, QStringList({QStringLiteral("#a,中"), QString(), QStringLiteral("*b"), QString::fromLatin1(longest),
                                   QStringLiteral("*c")}));
    EXPECT_EQ(*gbk::readLines(file("ended.dat", "#a\n"), 1, gbk::FileUse::Import), QStringList{QStringLiteral("#a")});
    // A CR alone ends a line as LF and CR LF do, also the last one; CR LF cut by nothing counts once.
    EXPECT_EQ(*gbk::readLines(file("cr.dat", "#a\r*b\r\r\n*c\n\r*d\r"), 6, gbk::FileUse::Import),
              QStringList({QStringLiteral("#a"), QStringLiteral("*b"), QString(), QStringLiteral("*c"), QString(),
                           QStringLiteral("*d")}));

    struct Refused {
        const char *name;
        QByteArray bytes;
        QString message;
    } refused[] = {
        {"long.dat", "#a\n*" + longest + "\n*c\n", QStringLiteral("文件“long.dat”第2行超过4096字节，不是正确的文件，不能导入！")},
        {"longlast.dat", "#a\n" + longest + "y", QStringLiteral("文件“longlast.dat”第2行超过4096字节，不是正确的文件，不能导入！")},
        {"pair.dat", "#a\n*" + zhong + "\n*\x81\x20x\n", QStringLiteral("文件“pair.dat”第3行含有不是GBK编码的字符，不能导入！")},
        {"lead.dat", "#a\n*b\xD6", QStringLiteral("文件“lead.dat”第2行含有不是GBK编码的字符，不能导入！")},
        {"byteFF.dat", "\xFF\n", QStringLiteral("文件“byteFF.dat”第1行含有不是GBK编码的字符，不能导入！")},
        {"cr8.dat", "#a\r*b\r*c\r*d\r\n*e\n\r\r*\xFF\r", QStringLiteral("文件“cr8.dat”第8行含有不是GBK编码的字符，不能导入！")},
        {"crlong.dat", "#a\r*" + longest + "\r*c\r", QStringLiteral("文件“crlong.dat”第2行超过4096字节，不是正确的文件，不能导入！")},
    };
    for (const Refused &r : refused) {
        error.clear();
        EXPECT_FALSE(gbk::readLines(file(r.name, r.bytes), 10, gbk::FileUse::Import, &error)) << r.name;
        EXPECT_EQ(error, r.message) << r.name;
    }
    // A file above its bound is refused before it is read; so is one that grows past it.
    EXPECT_FALSE(gbk::readLines(file("big.dat", QByteArray(2 * 1024 * 1024 + 1, '\n')), 10, gbk::FileUse::Import, &error, {2 * 1024 * 1024, 10}));
    EXPECT_EQ(error, QStringLiteral("文件“big.dat”超过2MB，不能导入！"));
    // A file the program opens or exports, rather than imports, cannot be read.
    EXPECT_FALSE(gbk::readLines(file("read.dat", "#a\n*b\xD6"), 10, gbk::FileUse::Read, &error));
    EXPECT_EQ(error, QStringLiteral("文件“read.dat”第2行含有不是GBK编码的字符，无法读取！"));
    // The disk fails a read after the file was opened: the cause is said, and no line short of
    // the file is taken for the whole.
    // Each with the read's own cause: the medium's, or a permission taken away since the opening.
    const QString midway = file("midway.dat", "#a\n*b\n");
    for (const auto &[failure, cause] : {std::pair{EIO, "磁盘读写错误"}, std::pair{EACCES, "没有读取权限"}}) {
        {
            const qx::testing::FileFault failing(FileStep::Read, failure, QStringLiteral("midway.dat"), 1, 1);
            EXPECT_FALSE(gbk::readLines(midway, 10, gbk::FileUse::Import, &error));
            EXPECT_EQ(failing.hits(), 1);
        }
        EXPECT_EQ(error, QStringLiteral("文件“midway.dat”无法读取！\n原因：") + QString::fromUtf8(cause));
    }
    EXPECT_EQ(gbk::firstInvalidLine("a\nb\n" + zhong + "\n\xFF\xFF"), 4);
    EXPECT_EQ(gbk::firstInvalidLine("a\n" + zhong), 0);
    EXPECT_EQ(gbk::firstInvalidLine("a\rb\r\n\r" + zhong + "\r\xFF\xFF"), 5);
}

// Each bound holds exactly at its figure and refuses one past it: a line's 4,096 bytes are
// counted without its line end, a file of 16 MiB is whole, and a file of as many lines as its
// format allows (empty ones too) is read.
TEST(Gbk, OutsideFilesAreReadExactlyAtTheirBoundsAndRefusedOnePast) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray line4094(4094, 'x');
    QByteArray mib16;  // 4,096 lines of 4,096 bytes with their CR LF: 16 MiB exactly
    for (int i = 0; i < 4096; ++i) mib16 += line4094 + "\r\n";
    ASSERT_EQ(mib16.size(), 16 * 1024 * 1024);
    struct Case {
        const char *name;
        QByteArray bytes;
        int maxLines;
        int lines;         // lines read; -1: refused with `message`
        QString message;
    } cases[] = {
        {"crlf4096.dat", QByteArray(4096, 'x') + "\r\n*c\r\n", 10, 2, {}},
        {"crlf4097.dat", "#a\r\n" + QByteArray(4097, 'x') + "\r\n", 10, -1,
         QStringLiteral("文件“crlf4097.dat”第2行超过4096字节，不是正确的文件，不能导入！")},
        {"mib16.dat", mib16, 4096, 4096, {}},
        {"mib16plus1.dat", mib16 + "y", 4097, -1, QStringLiteral("文件“mib16plus1.dat”超过16MB，不能导入！")},
        {"three.dat", "a\r\nb\nc\n", 3, 3, {}},
        {"threeEmpty.dat", "\n\r\n\n", 3, 3, {}},
        {"four.dat", "a\nb\nc\nd", 3, -1, QStringLiteral("文件“four.dat”超过3行，不是正确的文件，不能导入！")},
        {"fourEmpty.dat", "\r\n\r\n\r\n\r\n", 3, -1, QStringLiteral("文件“fourEmpty.dat”超过3行，不是正确的文件，不能导入！")},
    };
    for (const Case &c : cases) {
        QFile f(dir.filePath(QString::fromLatin1(c.name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QString error;
        const std::optional<QStringList> lines = gbk::readLines(f.fileName(), c.maxLines, gbk::FileUse::Import, &error);
        if (c.lines < 0) {
            EXPECT_FALSE(lines) << c.name;
            EXPECT_EQ(error, c.message) << c.name;
        } else {
            ASSERT_TRUE(lines) << c.name << ": " << error.toStdString();
            EXPECT_EQ(lines->size(), c.lines) << c.name;
        }
    }
    // The longest line comes back whole, without its line end.
    EXPECT_EQ(gbk::readLines(dir.filePath(QStringLiteral("crlf4096.dat")), 10, gbk::FileUse::Import)->first(), QString(4096, QLatin1Char('x')));
}

// A bound is said exactly, in the largest unit it is a whole number of: never rounded, and a
// bound of nothing is nothing in bytes, not of any larger unit.
TEST(Gbk, ABoundIsSaidExactlyInTheLargestUnitItIsWhole) {
    constexpr qint64 KiB = 1024, MiB = 1024 * KiB;
    const std::pair<qint64, const char *> cases[] = {
        {0, "0字节"},           {1, "1字节"},        {1000, "1000字节"},     {KiB, "1KB"},
        {KiB + 1, "1025字节"},  {1536, "1536字节"},  {MiB - KiB, "1023KB"}, {MiB, "1MB"},
        {MiB + KiB, "1025KB"},  {MiB + 1, "1048577字节"}, {256 * MiB, "256MB"},
    };
    for (const auto &[bound, said] : cases) {
        EXPECT_EQ(gbk::fileTooLargeMessage(QStringLiteral("/in/a.dat"), bound, gbk::FileUse::Import),
                  QStringLiteral("文件“a.dat”超过%1，不能导入！").arg(QString::fromUtf8(said)))
            << bound;
    }
}

// Wherever the pieces fall, a line file is read as it is whole: each sequence the reading judges
// (a CR LF, a CR alone, a GBK character, bytes not GBK, a line at or past its bound, one line more
// than the file may hold) is read with the file cut into pieces of 1, 2, 3, 5, 8 and 13 bytes, at
// every place against them (a first line of 0 to 12 bytes moves it), and gives the answer of the
// file read in one piece.
TEST(Gbk, EverySequenceOfALineFileIsJudgedAsInTheWholeFileWhereverThePiecesFall) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cut.dat"));
    // The lines after the first, or the refusal.
    auto answer = [&path](const QByteArray &bytes, qint64 pieceBytes) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        QString error;
        const std::optional<QStringList> lines =
            gbk::readLines(path, 5, gbk::FileUse::Import, &error, {1024 * 1024, 16, pieceBytes});
        return lines ? QStringList(lines->mid(1)).join(QLatin1Char('|')) : error;
    };
    const QString tooLong = QStringLiteral("文件“cut.dat”第2行超过16字节，不是正确的文件，不能导入！");
    const QString notGbk = QStringLiteral("文件“cut.dat”第2行含有不是GBK编码的字符，不能导入！");
    const QString tooMany = QStringLiteral("文件“cut.dat”超过5行，不是正确的文件，不能导入！");
    const struct {
        const char *what;
        QByteArray bytes;  // from line 2 on
        QString answer;
    } cases[] = {
        {"a CR LF", "ab\r\ncd\n", QStringLiteral("ab|cd")},
        {"two CR alone", "ab\r\rcd", QStringLiteral("ab||cd")},
        {"a LF CR", "ab\n\rcd", QStringLiteral("ab||cd")},
        {"GBK characters", "\xD6\xD0\xCE\xC4\n", QStringLiteral("中文")},
        {"a GBK character whose second byte is a letter", "\x81\x40x\n", QStringLiteral("丂x")},
        {"bytes not GBK", "a\xD6\x7F" "b\n", notGbk},
        {"a lead byte before a line end", "ab\xD6\nx\n", notGbk},
        {"a line of 16 bytes before a CR LF", QByteArray(16, 'x') + "\r\nb", QString(16, QLatin1Char('x')) + "|b"},
        {"a line of 17 bytes", QByteArray(17, 'x') + "\n", tooLong},
        {"a last line of 17 bytes", QByteArray(17, 'x'), tooLong},
        {"a line of 8 GBK characters", QByteArray("\xD6\xD0").repeated(8) + "\n", QString(8, QChar(0x4E2D))},
        {"a line of 8 GBK characters and a byte", QByteArray("\xD6\xD0").repeated(8) + "x\n", tooLong},
        {"four lines more, the last ended by a CR", "a\r\nb\nc\rd\r", QStringLiteral("a|b|c|d")},
        {"four empty lines more", "\r\n\r\n\r\n\r\n", QStringLiteral("|||")},
        {"five lines more", "a\nb\nc\nd\ne", tooMany},
        {"five empty lines more", "\r\n\r\n\r\n\r\n\n", tooMany},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto file = [&](int first) { return QByteArray(first, '#') + "\n" + c.bytes; };
        EXPECT_EQ(answer(file(0), 1024 * 1024), c.answer) << "the whole file";
        // The first placement that answers otherwise, if any.
        std::string differs;
        for (const qint64 piece : {1, 2, 3, 5, 8, 13})
            for (int first = 0; first < piece && differs.empty(); ++first)
                if (const QString got = answer(file(first), piece); got != c.answer)
                    differs = std::to_string(piece) + "-byte pieces, a first line of " + std::to_string(first) +
                              " bytes: " + got.toStdString();
        EXPECT_EQ(differs, "");
    }
}

// The line of the first byte that is not GBK is found in a file of 16 million short lines without
// a list of them (run in a child process, so that what it costs is its own).
TEST(Gbk, TheFirstInvalidLineOfManyIsFoundInLittleMemory) {
    const QByteArray bytes = QByteArray(16 * 1024 * 1024 - 2, '\n') + "\xD6\n";
    const qx::testing::ChildRun run =
        qx::testing::runInChild([&] { return QString::number(gbk::firstInvalidLine(bytes)); });
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.answer, QString::number(16 * 1024 * 1024 - 1));
    EXPECT_GE(run.memoryGrowthKiB, 0);
    EXPECT_LT(run.memoryGrowthKiB, 64 * 1024);
}

TEST(Gbk, CutsNeverSplitACharacter) {
    const QString text = QStringLiteral("A中B文C");  // bytes: A(1) 中(2) B(1) 文(2) C(1)
    struct Case { int bytes; const char16_t *expected; };
    const Case cases[] = {{0, u""}, {1, u"A"}, {2, u"A"}, {3, u"A中"}, {4, u"A中B"}, {5, u"A中B"}, {7, u"A中B文C"}, {99, u"A中B文C"}};
    for (const auto &c : cases) EXPECT_EQ(gbk::left(text, c.bytes), QString::fromUtf16(c.expected)) << c.bytes;
    EXPECT_EQ(gbk::mid(text, 1, 2), QStringLiteral("中"));
    EXPECT_EQ(gbk::mid(text, 2, 2), QStringLiteral("B"));  // 中 straddles the start: left out
    EXPECT_EQ(gbk::mid(text, 1, 1), QString());            // 中 does not fit in one byte
    EXPECT_EQ(gbk::padRight(QStringLiteral("中"), 5), QStringLiteral("中   "));
    EXPECT_EQ(gbk::byteLength(gbk::padRight(QStringLiteral("中文字"), 5)), 5);
    // A U+FEFF in the text is a character like any other: kept, not taken for a byte order mark.
    const QString bom = QString(QChar(0xFEFF)) + QStringLiteral("A") + QChar(0xFEFF);
    const int w = gbk::byteLength(QString(QChar(0xFEFF)));
    EXPECT_EQ(gbk::left(bom, 99), bom);
    EXPECT_EQ(gbk::mid(bom, 0, 99), bom);
    EXPECT_EQ(gbk::mid(bom, w, 1 + w), bom.mid(1));
    EXPECT_EQ(gbk::padRight(bom, 2 * w + 3), bom + QStringLiteral("  "));
    // A character beyond the basic plane stays whole.
    const QString smile = QString::fromUtf8("a\xF0\x9F\x98\x80");
    EXPECT_EQ(gbk::left(smile, 99), smile);
}

TEST(Base64, LinesAndTolerantDecode) {
    const QByteArray data(100, 'x');
    const QByteArray plain = base64::encode(data);
    EXPECT_FALSE(plain.contains('\n'));
    const QByteArray wrapped = base64::encode(data, 64);
    EXPECT_EQ(wrapped.indexOf("\r\n"), 64);
    bool ok = false;
    EXPECT_EQ(base64::decode(wrapped, &ok), data);
    EXPECT_TRUE(ok);
    base64::decode("ab$d", &ok);
    EXPECT_FALSE(ok);
}

TEST(SafePath, NamesFromDataStayInTheirFolder) {
    struct Case { const char *name; bool safe; };
    const Case cases[] = {{"a.cll", true}, {"发票.xml", true}, {"", false}, {".", false}, {"..", false},
                          {"../x", false}, {"a/b", false}, {"a\\b", false}, {"/etc/passwd", false}, {"c:x", false}};
    for (const auto &c : cases) EXPECT_EQ(isSafeFileName(QString::fromUtf8(c.name)), c.safe) << c.name;
    EXPECT_TRUE(safeJoin(QStringLiteral("/f"), QStringLiteral("a/b.txt")).has_value());
    EXPECT_FALSE(safeJoin(QStringLiteral("/f"), QStringLiteral("a/../../b")).has_value());
    EXPECT_FALSE(safeJoin(QStringLiteral("/f"), QStringLiteral("/abs")).has_value());
    EXPECT_TRUE(isAsciiAlphanumeric(QStringLiteral("4401ABc9"), 8));
    EXPECT_FALSE(isAsciiAlphanumeric(QStringLiteral("4401ABc9"), 7));
    EXPECT_FALSE(isAsciiAlphanumeric(QStringLiteral("44 01"), 40));
    EXPECT_FALSE(isAsciiAlphanumeric(QStringLiteral("../1"), 40));
    EXPECT_FALSE(isAsciiAlphanumeric(QStringLiteral("4401é"), 40));
    EXPECT_FALSE(isAsciiAlphanumeric(QString(), 40));
}

TEST(Settings, ReadsTheProgramFolderFileAndOverrides) {
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/QxClient.ini"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Database]\nMainPassword=PXNKROV\nSecondPassword=\xe8\x8b\x87\xe8\x8e\x93\xe7\x94\x91\xe6\xa6\xab\n");
    f.close();
    setProgramFolder(dir.path());
    Settings::reload();
    EXPECT_EQ(programFolder(), dir.path());
    EXPECT_EQ(Settings::secret(QStringLiteral("database"), QStringLiteral("mainpassword")), QStringLiteral("PXNKROV"));
    EXPECT_EQ(Settings::value(QStringLiteral("Database"), QStringLiteral("SecondPassword")), QStringLiteral("苇莓甑榫"));
    EXPECT_EQ(Settings::value(QStringLiteral("Database"), QStringLiteral("Missing"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_THROW(Settings::secret(QStringLiteral("Database"), QStringLiteral("Missing")), std::runtime_error);
    const auto main = [] { return Settings::secret(QStringLiteral("Database"), QStringLiteral("MainPassword")); };
    {
        // Overrides set for a scope put back what was there: the outer override, then the file.
        qx::testing::ScopedSetting outer(QStringLiteral("Database"), QStringLiteral("MainPassword"), QStringLiteral("other"));
        EXPECT_EQ(main(), QStringLiteral("other"));
        {
            qx::testing::ScopedSetting inner(QStringLiteral("database"), QStringLiteral("mainpassword"), QStringLiteral("third"));
            EXPECT_EQ(main(), QStringLiteral("third"));
        }
        EXPECT_EQ(main(), QStringLiteral("other"));
    }
    EXPECT_EQ(main(), QStringLiteral("PXNKROV"));
    EXPECT_THROW(programPath(QStringLiteral("../outside")), std::invalid_argument);
    setProgramFolder(QString());
    Settings::reload();
}

// A settings file that is there and cannot be read is a failure said with its cause, never a file
// that sets nothing (every password would read as missing); it is read again once it can be.
// One that is not there sets nothing.
TEST(Settings, ASettingsFileThatCannotBeReadRaisesWithItsCause) {
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    Settings::reload();
    EXPECT_NO_THROW(Settings::load());
    EXPECT_EQ(Settings::value(QStringLiteral("Database"), QStringLiteral("MainPassword"), QStringLiteral("d")), QStringLiteral("d"));
    ASSERT_TRUE(writeFileAtomic(dir.path() + QStringLiteral("/QxClient.ini"), "[Database]\nMainPassword=PXNKROV\n"));
    Settings::reload();
    const auto main = [] { return Settings::value(QStringLiteral("Database"), QStringLiteral("MainPassword")); };
    for (const auto &[error, cause] : {std::pair{EACCES, "没有读取权限"}, std::pair{EIO, "磁盘读写错误"}}) {
        qx::testing::FileFault refused(FileStep::Read, error, QStringLiteral("QxClient.ini"));
        for (const std::function<void()> &read : std::initializer_list<std::function<void()>>{
                 [] { Settings::load(); }, [&] { (void)main(); },
                 [] { (void)Settings::secret(QStringLiteral("Database"), QStringLiteral("MainPassword")); },
                 [] { (void)Settings::intValue(QStringLiteral("Database"), QStringLiteral("Port"), 7); }}) {
            try {
                read();
                ADD_FAILURE() << "the file was taken as read";
            } catch (const ReadError &e) {
                EXPECT_EQ(e.text(), QStringLiteral("设置文件【QxClient.ini】不能读取！\n原因：") + QString::fromUtf8(cause));
            }
        }
        EXPECT_EQ(refused.hits(), 4);
    }
    EXPECT_EQ(main(), QStringLiteral("PXNKROV"));
    setProgramFolder(QString());
    Settings::reload();
    clearLastWriteCause();
}

// A settings file past its bound is refused with its name before it is read (only its opening is
// a read step); one at its bound is read.
// bound held: platform/core/src/Settings.cpp:loadLocked
TEST(Settings, ASettingsFilePastItsBoundIsRefusedBeforeItIsRead) {
    QTemporaryDir dir;
    setProgramFolder(dir.path());
    const QString file = dir.path() + QStringLiteral("/QxClient.ini");
    const QByteArray head("[Database]\nMainPassword=PXNKROV\n");
    // Short lines, the costliest shape for the parser.
    const auto settingsOf = [&](qint64 size) {
        QByteArray all = head;
        while (all.size() < size) all += "k=v\n";
        all.truncate(size);
        return all;
    };
    ASSERT_TRUE(writeFileAtomic(file, settingsOf(bounds::SettingsFile + 1)));
    Settings::reload();
    {
        const qx::testing::FileFault steps(FileStep::Read, 0, QStringLiteral("QxClient.ini"));  // counts, fails none
        try {
            Settings::load();
            ADD_FAILURE() << "the file was read";
        } catch (const ReadError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("设置文件【QxClient.ini】不能读取！\n原因：文件过大"));
        }
        EXPECT_EQ(steps.hits(), 1);
    }
    ASSERT_TRUE(writeFileAtomic(file, settingsOf(bounds::SettingsFile)));
    Settings::reload();
    EXPECT_EQ(Settings::value(QStringLiteral("Database"), QStringLiteral("MainPassword")), QStringLiteral("PXNKROV"));
    setProgramFolder(QString());
    Settings::reload();
    clearLastWriteCause();
}

TEST(IniFile, GbkSectionsAndLastKeyWins) {
    qx::IniFile ini;
    ASSERT_TRUE(ini.loadData(gbk::encode(QStringLiteral("[基本]\nname=甲\nNAME=乙\n[other]\nk=v\n")), IniFile::Encoding::Gbk));
    EXPECT_EQ(ini.value(QStringLiteral("基本"), QStringLiteral("name")), QStringLiteral("乙"));
    EXPECT_EQ(ini.keys(QStringLiteral("基本")).size(), 2);
    EXPECT_TRUE(ini.hasSection(QStringLiteral("OTHER")));
    EXPECT_EQ(ini.value(QStringLiteral("none"), QStringLiteral("k"), QStringLiteral("x")), QStringLiteral("x"));
}
