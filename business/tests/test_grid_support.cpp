// What the grid returns share: the pair of line files, the reading and rounding of amounts, and
// the shipped layouts with their line codes.
#include "GridFixture.h"

#include "qx/business/Allocation.h"
#include "qx/business/Cwbb.h"
#include "qx/business/StampTax.h"
#include "qx/business/Prent.h"
#include "qx/business/SimpleReturns.h"
#include "qx/common/ConvertError.h"
#include "qx/Gbk.h"
#include "qx/db/PendingSave.h"
#include "qx/testing/ChildRun.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"
#include "qx/ui/FormStop.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <map>
#include <set>
#include <cerrno>
#include <cstring>
#include <optional>

using namespace qx;
using namespace qx::business;

class GridSupport : public GridFixture {};

TEST_F(GridSupport, AmountsReadBlankAndDotAsZeroAndWriteTwoDecimals) {
    const std::pair<const char *, double> reads[] = {{"", 0}, {"  ", 0}, {" . ", 0}, {"12.5", 12.5}, {" -3 ", -3}};
    for (const auto &[text, v] : reads) EXPECT_DOUBLE_EQ(gridAmount(QString::fromUtf8(text)), v) << text;
    for (const char *bad : {"abc", "1-2", "-"}) EXPECT_THROW(gridAmount(QString::fromUtf8(bad)), common::ConvertError);
    const std::pair<double, const char *> writes[] = {
        {0, "0.00"}, {1.005, "1.01"}, {-12.5, "-12.50"}, {1.1, "1.10"}, {0.0005 * 1000, "0.50"}, {-0.001, "0.00"},
        // Computed amounts are rounded once: these lie in [x.xx495, x.xx500).
        {16.5 * 0.0003, "0.00"}, {4.95 * 0.001, "0.00"}, {9.0 / 218 * 35 + 17.5 + 15, "33.94"}, {-2.004951, "-2.00"}};
    for (const auto &[v, text] : writes) EXPECT_EQ(gridAmountText(v), QString::fromUtf8(text)) << v;
}

// A list of lines shows the first few and counts the rest; a list of no more than those shows
// them all, without a count of none.
TEST(GridSupportText, SomeLinesShowTheFirstAndCountTheRest) {
    const QStringList six{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                          QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")};
    const std::pair<int, const char *> cases[] = {
        {0, ""}, {1, "a"}, {4, "a\nb\nc\nd"}, {5, "a\nb\nc\nd\ne"}, {6, "a\nb\nc\nd\ne\n……另有1行"}};
    for (const auto &[n, text] : cases) EXPECT_EQ(someLinesText(six.mid(0, n), 5), QString::fromUtf8(text)) << n;
}

TEST_F(GridSupport, APairIsWrittenWholeOrNotAtAll) {
    const QString a = programPath(QStringLiteral("a.dat")), b = programPath(QStringLiteral("b.dat"));
    ASSERT_TRUE(writeFilePair(a, "old a", b, "old b"));
    ASSERT_TRUE(writeFilePair(a, "new a", b, "new b"));
    EXPECT_EQ(bytesOf(a), "new a");
    EXPECT_EQ(bytesOf(b), "new b");

    // The second file cannot be staged (no folder), or cannot take its place (a folder is there).
    const QString blocked = programPath(QStringLiteral("blocked"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    for (const QString &second : {programPath(QStringLiteral("none/b.dat")), blocked}) {
        QString error;
        EXPECT_FALSE(writeFilePair(a, "newer a", second, "newer b", &error)) << second.toStdString();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(bytesOf(a), "new a");
        EXPECT_EQ(bytesOf(b), "new b");
    }
    // A first file that did not exist before is gone again.
    const QString fresh = programPath(QStringLiteral("fresh.dat"));
    EXPECT_FALSE(writeFilePair(fresh, "x", blocked, "y"));
    EXPECT_FALSE(QFile::exists(fresh));
    // No staged file is left behind.
    QStringList left = QDir(programPath(QString())).entryList({QStringLiteral(".*.dat.*")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

// The four readers of a line file: no file (or a folder in its place) is nothing, said by none; a
// file there that is refused (bytes that are not GBK, more rows than the bound) is said by the
// reader of a file the operator opens, and stops the form that shows a file it saved, with the
// same words.
TEST_F(GridSupport, ALineFileRefusedIsSaidOrStopsTheFormThatSavedIt) {
    const QString path = programPath(QStringLiteral("r.dat"));
    const auto writeBytes = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // Each reader's answer: its lines (the rows after a '|'), "none" or the words it raised, then
    // each message it showed after a '/'.
    const auto show = [](const auto &lines) {
        if constexpr (std::is_same_v<std::decay_t<decltype(*lines)>, RowLines>)
            return lines->head + QLatin1Char('|') + lines->rows.join(QLatin1Char(','));
        else
            return lines->join(QLatin1Char(','));
    };
    const auto answer = [&](const auto &read) {
        dialogs.clear();
        QString said;
        try {
            const auto lines = read();
            said = lines ? show(lines) : QStringLiteral("none");
        } catch (const qx::ReadError &e) {
            said = QStringLiteral("raised ") + e.text();
            EXPECT_EQ(e.path(), path);   // the file refused, for whoever logs it
        }
        // Each refusal is said once, as a warning under the system information title.
        for (const auto &r : dialogs.records()) {
            said += QLatin1Char('/') + r.text;
            EXPECT_EQ(r.title, QStringLiteral("系统信息")) << r.text.toStdString();
            EXPECT_EQ(r.icon, qx::ui::Icon::Warning) << r.text.toStdString();
        }
        return said;
    };
    const QString notGbk = QStringLiteral("文件“r.dat”第2行含有不是GBK编码的字符，无法读取！");
    const QString overBound = QStringLiteral("文件“r.dat”超过1行明细，不是正确的文件，无法读取！");
    const QString unreadable = QStringLiteral("文件“r.dat”无法读取！\n原因：");
    const QString emptied = QStringLiteral("文件“r.dat”无法读取！\n原因：文件是空的");
    const QString blankFirst = QStringLiteral("文件“r.dat”第1行没有数据，无法读取！\n原因：文件内容已损坏");
    const QString unended = QStringLiteral("文件“r.dat”最后一行不完整，无法读取！\n原因：文件内容已损坏");
    const struct {
        const char *what;
        std::optional<QByteArray> bytes;   // none: no file
        QString lines, savedLines, rows, savedRows;
        int error = 0;       // the system's answer to one step of each reading: its opening (0) or its first read (1)
        int occurrence = 0;
    } cases[] = {
        {"no file", std::nullopt, "none", "none", "none", "none"},
        {"the rows the bound allows", QByteArray("h\n\nr\n"), "h,,r", "h,,r", "h|r", "h|r"},
        {"not GBK", QByteArray("h\n\x81\x7F\n"), "none/" + notGbk, "raised " + notGbk, "none/" + notGbk,
         "raised " + notGbk},
        {"a row past the bound", QByteArray("h\nr\ns\n"), "h,r,s", "h,r,s", "none/" + overBound, "raised " + overBound},
        // A saved file short of its shape (here one line of one field) stops its window.
        {"empty", QByteArray(), "", "raised " + emptied, "|", "raised " + emptied},
        {"blank lines alone", QByteArray("\n \r\n\n"), ", ,", "raised " + blankFirst, "|", "raised " + emptied},
        {"a head alone, no line end", QByteArray("h"), "h", "raised " + unended, "h|", "raised " + unended},
        {"unreadable", QByteArray("h\nr\n"), "none/" + unreadable + "没有读取权限", "raised " + unreadable + "没有读取权限",
         "none/" + unreadable + "没有读取权限", "raised " + unreadable + "没有读取权限", EACCES, 0},
        {"a read the disk fails", QByteArray("h\nr\n"), "none/" + unreadable + "磁盘读写错误",
         "raised " + unreadable + "磁盘读写错误", "none/" + unreadable + "磁盘读写错误", "raised " + unreadable + "磁盘读写错误",
         EIO, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(path);
        if (c.bytes) writeBytes(*c.bytes);
        const auto refusedOnce = [&](const auto &read) {
            std::optional<qx::testing::FileFault> refused;
            if (c.error) refused.emplace(qx::FileStep::Read, c.error, QStringLiteral("r.dat"), -1, c.occurrence);
            const QString said = answer(read);
            if (refused) {
                EXPECT_EQ(refused->hits(), 1);
            }
            return said;
        };
        EXPECT_EQ(refusedOnce([&] { return readLineFile(path); }), c.lines);
        EXPECT_EQ(refusedOnce([&] { return readSavedLines(path, 1); }), c.savedLines);
        EXPECT_EQ(refusedOnce([&] { return readRowLines(path, 1); }), c.rows);
        EXPECT_EQ(refusedOnce([&] { return readSavedRowLines(path, 1, 1, 1); }), c.savedRows);
        // Read or refused, the file is left as it was found.
        if (c.bytes) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), *c.bytes);  // plain read: the test checks the bytes it wrote
        }
    }
    EXPECT_EQ(answer([] { return readSavedLines(QString(), 1); }), QStringLiteral("none"));
    EXPECT_EQ(answer([] { return readSavedRowLines(QString(), 1, 1, 1); }), QStringLiteral("none"));
    // A folder where the file would be is no file: nothing, said by none.
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_EQ(answer([&] { return readLineFile(path); }), QStringLiteral("none"));
    EXPECT_EQ(answer([&] { return readSavedLines(path, 1); }), QStringLiteral("none"));
    EXPECT_EQ(answer([&] { return readRowLines(path, 1); }), QStringLiteral("none"));
    EXPECT_EQ(answer([&] { return readSavedRowLines(path, 1, 1, 1); }), QStringLiteral("none"));
}

// A saved file that is there and shorter than its own shape (the lines its window reads, the fields
// of its head and row lines) stops its window with words naming the file and where it falls
// short; a value that is no number, blank lines between rows, surplus lines and surplus fields are
// read as they stand.
TEST_F(GridSupport, ASavedFileShorterThanItsShapeStopsItsWindow) {
    const QString path = programPath(QStringLiteral("v.dat"));
    const QString damaged = QStringLiteral("，无法读取！\n原因：文件内容已损坏");
    const auto said = [&](const QByteArray &bytes, const auto &read) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        try {
            return read();
        } catch (const qx::ReadError &e) {
            EXPECT_EQ(e.path(), path);
            return QStringLiteral("raised ") + e.text();
        }
    };
    // A value file whose window reads three lines, and a file of a head line of three fields and
    // rows of two.
    const std::function<QString()> values = [&] {
        const std::optional<QStringList> lines = readSavedLines(path, 3);
        return lines ? lines->join(QLatin1Char(',')) : QStringLiteral("none");
    };
    const std::function<QString()> rows = [&] {
        const std::optional<RowLines> lines = readSavedRowLines(path, 10, 3, 2);
        return lines ? lines->head + QLatin1Char('|') + lines->rows.join(QLatin1Char(';')) : QStringLiteral("none");
    };
    // The same with its first line a date, and with the second and third fields of its head dates.
    const std::function<QString()> dated = [&] {
        const std::optional<QStringList> lines = readSavedLines(path, 3, 1);
        return lines ? lines->join(QLatin1Char(',')) : QStringLiteral("none");
    };
    const std::function<QString()> datedRows = [&] {
        const std::optional<RowLines> lines = readSavedRowLines(path, 10, 3, 2, {1, 2});
        return lines ? lines->head + QLatin1Char('|') + lines->rows.join(QLatin1Char(';')) : QStringLiteral("none");
    };
    const QString noDate = QStringLiteral("不是有效的日期") + damaged;
    const struct {
        const std::function<QString()> &read;
        QByteArray bytes;
        QString answer;
    } cases[] = {
        {dated, "20090501\r\nabc\r\n0\r\n", "20090501,abc,0"},
        {dated, "20090532\r\n7\r\n0\r\n", "raised 文件“v.dat”第1行" + noDate},
        {dated, "2009051\r\n7\r\n0\r\n", "raised 文件“v.dat”第1行" + noDate},
        {dated, "2009-5-1\r\n7\r\n0\r\n", "raised 文件“v.dat”第1行" + noDate},
        {datedRows, "#a,20090501,20090531\n*1,2\n", "#a,20090501,20090531|*1,2"},
        {datedRows, "#a,20090501,20091331\n*1,2\n", "raised 文件“v.dat”第1行第3项" + noDate},
        {datedRows, "#a,,20090531\n*1,2\n", "raised 文件“v.dat”第1行第2项" + noDate},
        {datedRows, "#a,20090501,20090531\n*20090532,2\n", "#a,20090501,20090531|*20090532,2"},
        {values, "20090501\r\n7\r\n0\r\n", "20090501,7,0"},
        {values, "20090501\r\nabc\r\n0\r\n\r\n9\n", "20090501,abc,0,,9"},
        {values, "20090501\r\n7\r\n0", "raised 文件“v.dat”最后一行不完整" + damaged},
        {values, "20090501\r\n7\r\n0\r", "raised 文件“v.dat”最后一行不完整" + damaged},
        {values, "20090501\r\n7\r\n", "raised 文件“v.dat”只有2行，少于应有的3行" + damaged},
        {values, "20090501\r\n\r\n0\r\n", "raised 文件“v.dat”第2行没有数据" + damaged},
        {values, "20090501\r\n \r\n0\r\n", "raised 文件“v.dat”第2行没有数据" + damaged},
        {values, "", "raised 文件“v.dat”无法读取！\n原因：文件是空的"},
        {rows, "#a,b,c\n*1,2\n", "#a,b,c|*1,2"},
        {rows, "#a,,\n\n*1,2,x\n*,\n", "#a,,|*1,2,x;*,"},
        {rows, "#a,b,c\n*1,2", "raised 文件“v.dat”最后一行不完整" + damaged},
        {rows, "#a,b\n*1,2\n", "raised 文件“v.dat”第1行只有2项，少于应有的3项" + damaged},
        {rows, "#a,b,c\n\n*1\n", "raised 文件“v.dat”第3行只有1项，少于应有的2项" + damaged},
        // A file short in more than one place is refused at the first.
        {rows, "#a,b,c\n*1\n*2\n", "raised 文件“v.dat”第2行只有1项，少于应有的2项" + damaged},
        {datedRows, "#a,,20090531\n*1\n", "raised 文件“v.dat”第1行第2项" + noDate},
        {rows, "\n\n", "raised 文件“v.dat”无法读取！\n原因：文件是空的"},
        {rows, "", "raised 文件“v.dat”无法读取！\n原因：文件是空的"},
    };
    for (const auto &c : cases) EXPECT_EQ(said(c.bytes, c.read), c.answer) << c.bytes.toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
}

// A grid's line file of 16 MiB of line ends alone (16 million empty lines, LF or CR LF) is
// refused at once, in little memory, with a message naming it; one of as many lines as a line file
// may have, filled with Chinese text up to the size bound, is read as quickly. Each read runs in a
// child process of the test, so that what it costs is its own.
TEST_F(GridSupport, ALineFileIsReadOrRefusedWithinItsLineBound) {
    constexpr qint64 kMiB = 1024 * 1024;
    const QString path = programPath(QStringLiteral("qysds200905.dat"));
    const QByteArray line = qx::gbk::encode(QString(82, QChar(0x4E2D))) + "\r\n";
    // A return's file is opened, not imported: it cannot be read.
    const QString refused = QStringLiteral("文件“qysds200905.dat”超过100000行，不是正确的文件，无法读取！");
    const std::tuple<const char *, QByteArray, QString> cases[] = {
        {"16 MiB of LF", QByteArray(16 * kMiB, '\n'), refused},
        {"16 MiB of CR LF", QByteArray("\r\n").repeated(8 * kMiB), refused},
        {"the most lines", line.repeated(100000), QStringLiteral("100000")},
    };
    for (const auto &[what, bytes, answer] : cases) {
        SCOPED_TRACE(what);
        ASSERT_LE(bytes.size(), 16 * kMiB);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        const qx::testing::ChildRun run = qx::testing::runInChild([&] {
            dialogs.clear();
            const std::optional<QStringList> lines = readLineFile(path);
            return lines ? QString::number(lines->size()) : dialogs.messages().join(QLatin1Char('\n'));
        });
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.answer, answer);
        EXPECT_GE(run.memoryGrowthKiB, 0);
        EXPECT_LT(run.memoryGrowthKiB * 1024, 64 * kMiB + (answer == refused ? 0 : bytes.size()));
    }
}

// The windows that make a table row of each line of their file (the allocation table's branches,
// the stamp-tax return's assessed and aggregated items) hold what the return can hold: blank
// lines make no row (a file of blank lines alone, without its head line, is refused), a file of
// more rows than the return's bound is refused as it is read, naming
// the file, and the lines a warning skips are named a few, the rest counted. Each opening runs in
// a child process of the test, so that what it costs is its own.
TEST_F(GridSupport, ARowWindowHoldsWhatItsReturnCanHold) {
    constexpr qint64 kMiB = 1024 * 1024;
    trans->SetCYL(QStringLiteral("0"));
    trans->Setqysdssblx(1);
    trans->SetYHSSBFS(QStringLiteral("1"));
    const QStringList hd[9] = {{"01"}, {"购销合同"}, {"0101"}, {"销售收入"}, {"0.8"}, {"0102"}, {"采购支出"}, {"0.5"}, {"0.001"}};
    for (int i = 0; i < 9; ++i) trans->StampHD[i] = hd[i];
    trans->StampHZ[0] = {"1600010000"};
    trans->StampHZ[1] = {"购销合同"};
    trans->StampHZ[2] = {"0.0003"};
    writeOut(QStringLiteral("qysds20095.dat"), QStringList(60, QStringLiteral("0")));

    struct Window {
        const char *file;
        int bound;
        QByteArray item;   // an item line the window loads
        int unread;        // the rows the window shows when it reads no file (the assessed grid's from the taxpayer's data)
        std::function<QString()> open;   // the rows the window made, and whether it stopped
    };
    // Opens a window of class Form on the files there are, and answers the rows of its grid and
    // whether it stopped. A saved file the window cannot read stops it, as its activation does, so
    // that no empty return is saved over the one it could not read.
    const auto opening = [this]<class Form>(QTableWidget *Form::*grid) -> std::function<QString()> {
        return [this, grid] {
            auto *f = new Form(nullptr, trans.get());
            forms << f;
            qx::ui::runOrStop(f, [f] { f->FormActivate(); });
            return QString::number((f->*grid)->rowCount()) + (f->isEnabled() ? QString() : QStringLiteral(" stopped"));
        };
    };
    const Window windows[] = {
        {"HZNSFZJG20095.dat", TFrm_HZNSFZJG::MaxBranches, "*330100000000002,b,1,2,3,6,1.0000,5.00", 0,
         opening(&TFrm_HZNSFZJG::tgfzjg)},
        {"YHSHDXX20095.dat", TFrmYHSSB::MaxItems, "*01,0101,1000,0.8,800.00,0102,0,0.5,0.00,800.00,0.001,0.80,0,0.80", 1,
         opening(&TFrmYHSSB::tsHDSBB)},
        {"YHSHZXX20095.dat", TFrmYHSSB::MaxItems, "*1600010000,0.0003,1,100,,,0.03,0,0", 0, opening(&TFrmYHSSB::tsHZSBB)},
    };
    const QByteArray head = "#Q1001,20090501,20090531,20090101,20091231,330100000000001,h,,,,,1000\n";
    for (const Window &w : windows) {
        const QString name = QString::fromLatin1(w.file);
        const QString refused = QStringLiteral("文件“%1”超过%2行明细，不是正确的文件，无法读取！").arg(name).arg(w.bound);
        // The first case is the window with a file of a few lines: what the others cost is
        // measured beyond it (the rows' own memory is allowed for a file at the bound).
        const struct {
            const char *what;
            QByteArray bytes;
            QString answer;   // rows made, then the messages shown
            qint64 allowedKiB;
        } cases[] = {
            {"blank lines between the lines", head + "\n \r\n" + w.item + "\n\n\t\n" + w.item + "\n\n", QStringLiteral("2|"), 0},
            // No head line: no file a save writes; the window stops and says so.
            {"100,000 empty lines", QByteArray(100000, '\n'),
             QStringLiteral("%1 stopped|文件“%2”无法读取！\n原因：文件是空的").arg(w.unread).arg(name), 8 * 1024},
            {"one row past the bound", head + (w.item + "\n").repeated(w.bound + 1),
             QStringLiteral("%1 stopped|").arg(w.unread) + refused, 8 * 1024},
            {"the most rows", head + (w.item + "\n").repeated(w.bound), QStringLiteral("%1|").arg(w.bound), 32 * 1024},
        };
        qint64 baseKiB = 0;
        for (const auto &c : cases) {
            SCOPED_TRACE(std::string(w.file) + ": " + c.what);
            QFile::remove(out(QStringLiteral("HZNSFZJG20095.dat")));
            QFile::remove(out(QStringLiteral("YHSHDXX20095.dat")));
            QFile::remove(out(QStringLiteral("YHSHZXX20095.dat")));
            QFile f(out(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.bytes);
            f.close();
            const qx::testing::ChildRun run = qx::testing::runInChild([&] {
                dialogs.clear();
                const QString rows = w.open();
                return rows + QLatin1Char('|') + dialogs.messages().join(QLatin1Char('\n'));
            });
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.answer, c.answer);
            EXPECT_GE(run.memoryGrowthKiB, 0);
            if (c.allowedKiB == 0) {
                baseKiB = run.memoryGrowthKiB;
                EXPECT_LT(baseKiB * 1024, 64 * kMiB);
            } else {
                EXPECT_LT(run.memoryGrowthKiB - baseKiB, c.allowedKiB) << run.memoryGrowthKiB << " beyond " << baseKiB;
            }
        }
    }

    // The stamp-tax lines of items no longer known are skipped: the warning names five and counts
    // the rest.
    QFile::remove(out(QStringLiteral("YHSHDXX20095.dat")));
    QStringList aggregated{QStringLiteral("#Q1001,20090501,20090531")};
    for (int i = 0; i < TFrmYHSSB::MaxItems; ++i) aggregated << QStringLiteral("*16999%1,1,1,1,,,1.00,0,0").arg(i, 5, 10, QLatin1Char('0'));
    writeOut(QStringLiteral("YHSHZXX20095.dat"), aggregated, "\n");
    dialogs.clear();
    EXPECT_EQ(opening(&TFrmYHSSB::tsHZSBB)(), QStringLiteral("0"));
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("印花税申报表第1行的税目1699900000\n印花税申报表第2行的税目1699900001\n"
                                         "印花税申报表第3行的税目1699900002\n印花税申报表第4行的税目1699900003\n"
                                         "印花税申报表第5行的税目1699900004\n……另有995行\n"
                                         "已不在初始化数据中，这些行未载入")});
}

// The pair's save killed at each step (a child process ended there): once the data are opened
// again, both files are the old ones or both the new ones, and nothing staged is left.
TEST_F(GridSupport, APairKilledAtAnyStepIsOldOrNewAfterTheNextOpen) {
    const QString a = programPath(QStringLiteral("a.dat")), b = programPath(QStringLiteral("b.dat"));
    const std::pair<const char *, int> steps[] = {{db::kStepStaged, 1},   {db::kStepRecorded, 1},
                                                  {db::kStepCommitted, 1}, {db::kStepRenamed, 1},
                                                  {db::kStepRenamed, 2},   {db::kStepCleared, 1}};
    for (const auto &[step, occurrence] : steps) {
        SCOPED_TRACE(std::string(step) + " #" + std::to_string(occurrence));
        ASSERT_TRUE(writeFilePair(a, "old a", b, "old b"));
        ASSERT_TRUE(qx::testing::killedAt(step, [&] { EXPECT_TRUE(writeFilePair(a, "new a", b, "new b")); }, occurrence));
        dm->reconnectAC_CON();  // the opening finishes the pair and clears what the kill staged
        con();
        const QByteArray expectA = occurrence == 1 && (std::strcmp(step, db::kStepStaged) == 0 ||
                                                       std::strcmp(step, db::kStepRecorded) == 0)
                                       ? "old a" : "new a";
        EXPECT_EQ(bytesOf(a), expectA);
        EXPECT_EQ(bytesOf(b), expectA == "old a" ? QByteArray("old b") : QByteArray("new b"));
        const QStringList left =
            QDir(programPath(QString())).entryList({QStringLiteral(".*.dat.*")}, QDir::Files | QDir::Hidden);
        EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
    }
}

TEST_F(GridSupport, TheBaseFormsSaveLeavesBothFilesWhenTheLineCodeFileCannotBeWritten) {
    auto *form = new TFrm_Prent(nullptr, trans.get());
    forms << form;
    form->FormActivate();
    ASSERT_TRUE(form->GetXMLControl(programPath(QStringLiteral("transfcs.xml"))));
    ASSERT_TRUE(QDir().mkpath(outDir()));
    const QString values = out(QStringLiteral("fcs20095.dat")), codes = out(QStringLiteral("fcs.dat"));
    form->setCellText(3, 1, QStringLiteral("100"));
    ASSERT_TRUE(form->SaveData(values, codes));
    const QByteArray before = bytesOf(values);
    form->setCellText(3, 1, QStringLiteral("200"));
    ASSERT_TRUE(QFile::remove(codes));
    ASSERT_TRUE(QDir().mkpath(codes));   // the line-code file cannot be replaced
    EXPECT_THROW((void)form->SaveData(values, codes), std::runtime_error);
    EXPECT_EQ(bytesOf(values), before);
    EXPECT_TRUE(QFileInfo(codes).isDir());
}

// Every shipped layout: rows, captions and codes agree, the codes are whole numbers inside the
// rows of the export its return may use, and the statements have the rows their formulas need.
TEST_F(GridSupport, EveryLayoutCarriesTheLineCodesOfItsReturn) {
    const QStringList names = layoutNames();
    ASSERT_EQ(names.size(), 21);
    static const QRegularExpression re(QStringLiteral("^trans(yq|wz)?(\\w+)\\.xml$"));
    std::map<QString, std::set<int>> used;   // codes by return and enterprise type
    for (const QString &name : names) {
        const QRegularExpressionMatch m = re.match(name);
        ASSERT_TRUE(m.hasMatch()) << name.toStdString();
        const QString code = m.captured(2);
        const int type = m.captured(1).isEmpty() ? 1 : m.captured(1) == QLatin1String("yq") ? 2 : 3;
        std::optional<GridLayout> l;
        ASSERT_NO_THROW(l = readGridLayout(programPath(name))) << name.toStdString();
        EXPECT_EQ(l->captions.size(), l->rows) << name.toStdString();
        EXPECT_EQ(l->lineCodes.size(), l->rows) << name.toStdString();
        QStringList codes = l->lineCodes;
        for (const QString &p : {l->QRLine, l->ZRLine})
            if (!p.isEmpty()) codes << p;
        for (const QString &c : codes) {
            bool ok = false;
            const int n = c.toInt(&ok);
            EXPECT_TRUE(ok && lineCodeAllowed(code, n)) << name.toStdString() << " " << c.toStdString();
            EXPECT_TRUE(used[code + QString::number(type)].insert(n).second) << name.toStdString() << " twice " << n;
        }
        if (code == QLatin1String("zcfzb")) {
            EXPECT_TRUE(l->QRLine.isEmpty() && l->ZRLine.isEmpty());
            EXPECT_EQ(l->rows, cwbb::enterpriseType(type)->balanceRows);
            // The writer's first line takes the code below the first row's.
            EXPECT_TRUE(lineCodeAllowed(code, l->lineCodes.first().toInt() - 1));
        }
        if (code == QLatin1String("syb")) {
            EXPECT_EQ(l->rows, cwbb::enterpriseType(type)->incomeRows);
        }
        if (code == QLatin1String("grsds")) {
            EXPECT_EQ(l->rows, 27); // nine brackets in rows of three
        }
    }
    // The business tax's codes, built in.
    for (const char *type : {"1", "2", "3"}) {
        const TFrm_YYSSB::Codes c = TFrm_YYSSB::lineCodes(QString::fromLatin1(type));
        for (const QString &code : c.rows) EXPECT_TRUE(lineCodeAllowed(QStringLiteral("yyssb"), code.toInt())) << code.toStdString();
        EXPECT_TRUE(lineCodeAllowed(QStringLiteral("yyssb"), c.end.toInt()));
    }
    // The blocks of different returns never meet.
    const auto &blocks = lineCodeAllocation();
    for (size_t i = 0; i < blocks.size(); ++i)
        for (size_t j = i + 1; j < blocks.size(); ++j)
            EXPECT_TRUE(blocks[i].last < blocks[j].first || blocks[j].last < blocks[i].first)
                << blocks[i].code << " " << blocks[j].code;
}
