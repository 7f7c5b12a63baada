// What the grid returns share: the pair of line files, the reading and rounding of amounts, and
// the shipped layouts with their line codes.
#include "GridFixture.h"

#include "qx/business/Cwbb.h"
#include "qx/business/Prent.h"
#include "qx/business/SimpleReturns.h"
#include "qx/common/ConvertError.h"
#include "qx/Gbk.h"
#include "qx/db/PendingSave.h"
#include "qx/testing/ChildRun.h"
#include "qx/testing/KilledAt.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <map>
#include <set>
#include <cstring>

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

// A grid's line file of 16 MiB of line ends alone (16 million empty lines, LF or CR LF) is
// refused at once, in little memory, with a message naming it; one of as many lines as a line file
// may have, filled with Chinese text up to the size bound, is read as quickly. Each read runs in a
// child process of the test, so that what it costs is its own.
TEST_F(GridSupport, ALineFileIsReadOrRefusedWithinItsLineBound) {
    constexpr qint64 kMiB = 1024 * 1024;
    const QString path = programPath(QStringLiteral("qysds200905.dat"));
    const QByteArray line = qx::gbk::encode(QString(82, QChar(0x4E2D))) + "\r\n";
    const QString refused = QStringLiteral("文件“qysds200905.dat”超过100000行，不是正确的文件，不能导入！");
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
        EXPECT_LT(run.cpuMs, 2000);
        EXPECT_GE(run.memoryGrowthKiB, 0);
        EXPECT_LT(run.memoryGrowthKiB * 1024, 64 * kMiB + (answer == refused ? 0 : bytes.size()));
    }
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
        ASSERT_TRUE(qx::testing::killedAt(step, [&] { writeFilePair(a, "new a", b, "new b"); }, occurrence));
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
    EXPECT_THROW(form->SaveData(values, codes), std::runtime_error);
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
        bool complete = false;
        const std::optional<GridLayout> l = readGridLayout(programPath(name), &complete);
        ASSERT_TRUE(l && complete) << name.toStdString();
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
        if (code == QLatin1String("syb")) EXPECT_EQ(l->rows, cwbb::enterpriseType(type)->incomeRows);
        if (code == QLatin1String("grsds")) EXPECT_EQ(l->rows, 27);   // nine brackets in rows of three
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
