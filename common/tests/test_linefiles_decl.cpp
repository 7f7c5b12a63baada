// Declaration line files: the stamp-tax and allocation lines, writing and reading.
#include "qx/Gbk.h"
#include "qx/common/LineFiles.h"
#include "qx/testing/Faults.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>

using namespace qx::common;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

template <int N>
QStringList fieldsOf(const LineRecord<N> &r) {
    QStringList out;
    for (const QString &f : r.fields) out << f;
    return out;
}

TEST(LineFiles, HeadLineParsesAndWritesBack) {
    TYHSHDXMSCXXMain head;
    ASSERT_TRUE(TYHSSBB::fnbGetHDMainRec(QStringLiteral("#A1000001,20080101,20080131"), head));
    EXPECT_EQ(fieldsOf(head), (QStringList{QStringLiteral("A1000001"), QStringLiteral("20080101"), QStringLiteral("20080131")}));
    EXPECT_EQ(TYHSSBB::GetHDMainStr(head), QStringLiteral("#A1000001,20080101,20080131\n"));
}

TEST(LineFiles, EveryPieceOfALineFillsItsFieldAndNoneIsDropped) {
    // Thirteen pieces fill thirteen fields, the one after the last comma too; the fourteenth,
    // not reached, is cleared.
    TYHSHDXMSCXX hd;
    hd[12] = QStringLiteral("old");
    hd[13] = QStringLiteral("old");
    TYHSSBB::fnbGetHDSubRec(QStringLiteral("*1,2,3,4,5,6,7,8,9,10,11,12,13"), hd);
    EXPECT_EQ(hd[0], QStringLiteral("1"));
    EXPECT_EQ(hd[12], QStringLiteral("13"));
    EXPECT_TRUE(hd[13].isEmpty());
    // Fourteen fill all; a piece beyond the record is no field's, and the last keeps its own.
    TYHSSBB::fnbGetHDSubRec(QStringLiteral("*1,2,3,4,5,6,7,8,9,10,11,12,13,14"), hd);
    EXPECT_EQ(hd[13], QStringLiteral("14"));
    TYHSSBB::fnbGetHDSubRec(QStringLiteral("*a,b,c,d,e,f,g,h,i,j,k,l,m,n,extra"), hd);
    EXPECT_EQ(hd[12], QStringLiteral("m"));
    EXPECT_EQ(hd[13], QStringLiteral("n"));

    // A short line fills what it reaches and keeps the rest; a head line keeps an unfilled last
    // field, and an empty piece is the file's empty field.
    TYHSHZJNXMSCXX hz;
    for (int i = 0; i < 9; ++i) hz[i] = QStringLiteral("k");
    TYHSSBB::fnbGetHZSubRec(QStringLiteral("*101,0.001,3"), hz);
    EXPECT_EQ(fieldsOf(hz), (QStringList{QStringLiteral("101"), QStringLiteral("0.001"), QStringLiteral("3"),
                                         QStringLiteral("k"), QStringLiteral("k"), QStringLiteral("k"),
                                         QStringLiteral("k"), QStringLiteral("k"), QString()}));
    TYHSHDXMSCXXMain head;
    head[2] = QStringLiteral("keep");
    TYHSSBB::fnbGetHDMainRec(QStringLiteral("#A1,20080101"), head);
    EXPECT_EQ(head[2], QStringLiteral("keep"));
    TYHSSBB::fnbGetHDMainRec(QStringLiteral("#A1,20080101,"), head);
    EXPECT_EQ(head[2], QString());

    // The head office's total after the last comma of a line one field short, and its share on a
    // line with a field too many, are read.
    THZNSFZJGMain office;
    THZNSFZJG::fnbGetMainRec(QStringLiteral("#A1,20090501,20090531,20090501,20090531,,N,7,,,7.00"), office);
    EXPECT_EQ(office[10], QStringLiteral("7.00"));
    THZNSFZJG::fnbGetMainRec(QStringLiteral("#A1,20090501,20090531,20090501,20090531,,N,7,,,7.00,3.50,x"), office);
    EXPECT_EQ(office[11], QStringLiteral("3.50"));
}

TEST(LineFiles, AllocationFieldsAreCutToTheirGbkWidth) {
    THZNSFZJGSub sub;
    // 181 bytes: one ASCII letter and 90 two-byte characters; the cut may not split the last one.
    const QString name = QStringLiteral("a") + QString(90, QChar(0x5206));
    ASSERT_TRUE(THZNSFZJG::fnbGetSubRec(QStringLiteral("*B2000001,%1,1,2,3,6,50,100").arg(name), sub));
    EXPECT_EQ(sub[0], QStringLiteral("B2000001"));
    EXPECT_EQ(qx::gbk::byteLength(sub[1]), 179);
    EXPECT_EQ(sub[1], name.left(90));
    EXPECT_EQ(sub[7], QStringLiteral("100"));

    THZNSFZJGMain main;
    main[0] = QStringLiteral("A100000100");  // wider than 8
    main[6] = QStringLiteral("总公司");
    const QString line = THZNSFZJG::GetHZNSFZJGMainStr(main);
    EXPECT_TRUE(line.startsWith(QStringLiteral("#A1000001,,,,,,总公司,")));
    EXPECT_TRUE(line.endsWith(QStringLiteral(",\n")));
}

TEST(LineFiles, FieldsWithSeparatorsAreRefusedOnWriting) {
    TYHSHZJNXMSCXX hz;
    hz[4] = QStringLiteral("HT-001,HT-002");
    EXPECT_TRUE(TYHSSBB::GetHZSubStr(hz).isEmpty());
    hz[4] = QStringLiteral("HT-001\nHT-002");
    EXPECT_TRUE(TYHSSBB::GetHZSubStr(hz).isEmpty());
    hz[4] = QStringLiteral("HT-001");
    EXPECT_EQ(TYHSSBB::GetHZSubStr(hz), QStringLiteral("*,,,,HT-001,,,,\n"));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("YHSHZXX20081.dat"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("previous\n");
    f.close();
    TYHSSBB file;
    for (const QStringList &entries : {QStringList{QStringLiteral("#A1,20080101,20080131\n"), QString()},
                                       QStringList{QStringLiteral("#A1,x\n*b\n")},
                                       QStringList{QStringLiteral("#A1,20080101,20080131")}}) {
        file.SetDataList(entries);
        EXPECT_FALSE(file.CreatFile(path));
        EXPECT_EQ(readAll(path), QByteArray("previous\n"));
    }
}

TEST(LineFiles, WritesGbkLinesAndReadsThemBack) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("YHSHDXX20081.dat"));
    TYHSSBB out;
    out.SetDataList({});
    ASSERT_TRUE(out.CreatFile(path));
    EXPECT_EQ(readAll(path), QByteArray());

    TYHSHDXMSCXXMain head;
    head[0] = QStringLiteral("A1000001");
    head[1] = QStringLiteral("20080101");
    head[2] = QStringLiteral("20080131");
    TYHSHDXMSCXX item;
    item[0] = QStringLiteral("01");
    item[1] = QStringLiteral("购销合同");
    out.SetDataList({TYHSSBB::GetHDMainStr(head), TYHSSBB::GetHDSubStr(item)});
    ASSERT_TRUE(out.CreatFile(path));
    EXPECT_EQ(readAll(path), qx::gbk::encode(QStringLiteral("#A1000001,20080101,20080131\n*01,购销合同,,,,,,,,,,,,\n")));

    TYHSSBB in;
    in.DataList = QStringList{QStringLiteral("stale")};
    in.SetFileName(dir.filePath(QStringLiteral("missing.dat")));
    EXPECT_FALSE(in.fbCheckFileExist());
    EXPECT_FALSE(in.fnbGetDatalist());
    EXPECT_EQ(in.DataList, QStringList{QStringLiteral("stale")});

    in.SetFileName(path);
    ASSERT_TRUE(in.fnbGetDatalist());
    EXPECT_EQ(in.DataList, (QStringList{QStringLiteral("#A1000001,20080101,20080131"), QStringLiteral("*01,购销合同,,,,,,,,,,,,")}));
    TYHSHDXMSCXX back;
    TYHSSBB::fnbGetHDSubRec(in.DataList[1], back);
    EXPECT_EQ(back[1], QStringLiteral("购销合同"));
}

TEST(LineFiles, AWriteTheDiskCannotHoldKeepsTheEarlierFileAndNamesTheCause) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("YHSHDXX20081.dat"));
    TYHSSBB out;
    out.SetDataList({QStringLiteral("#A1000001,20080101,20080131\n")});
    ASSERT_TRUE(out.CreatFile(path));
    const QByteArray before = readAll(path);
    out.SetDataList({QStringLiteral("#A1000002,20080101,20080131\n")});
    qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("YHSHDXX"));
    try {
        EXPECT_TRUE(out.CreatFile(path));
        ADD_FAILURE() << "the write did not fail";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("磁盘空间不足"));
    }
    EXPECT_EQ(readAll(path), before);
}

TEST(LineFiles, ReadingPumpsEventsAndStopsWhenCancelled) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("HZNSFZJG20081.dat"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 50; ++i) f.write("*B2000001,branch,1,2,3,6,50,100\r\n");
    f.close();

    THZNSFZJG data;
    data.SetFileName(path);
    int pumped = 0;
    // An event waiting in the queue: it runs while the file is read and cancels the read.
    QMetaObject::invokeMethod(
        qApp, [&] { ++pumped; data.Cancelled = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(data.fnbGetDatalist());
    EXPECT_EQ(pumped, 1);
    EXPECT_LT(data.DataList.size(), 50);

    data.Cancelled = false;
    ASSERT_TRUE(data.fnbGetDatalist());
    ASSERT_EQ(data.DataList.size(), 50);
    EXPECT_EQ(data.DataList.back(), QStringLiteral("*B2000001,branch,1,2,3,6,50,100"));  // CR LF read as a line end

    // A line far beyond the longest the file has (its fields at their widths), or a byte pair
    // that is not GBK, refuses the file: nothing of it reaches the list, and the refusal names
    // the file and the line.
    const std::pair<QByteArray, QString> refused[] = {
        {"#H1\n*B1," + QByteArray(100000, 'x') + "\n",
         QStringLiteral("文件“HZNSFZJG20081.dat”第2行超过4096字节，不是正确的文件，无法读取！")},
        {"#H1\n*B1\n*B2,\xD6\xD0\xD6\n", QStringLiteral("文件“HZNSFZJG20081.dat”第3行含有不是GBK编码的字符，无法读取！")},
        // CR alone, CR LF and LF each end one line.
        {"#H1\r*B1\r*B2\r*B3\r\n*B4\n*B5\r\r*B8,\xD6\n",
         QStringLiteral("文件“HZNSFZJG20081.dat”第8行含有不是GBK编码的字符，无法读取！")},
    };
    for (const auto &[bytes, message] : refused) {
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        EXPECT_FALSE(data.fnbGetDatalist());
        EXPECT_EQ(data.ReadError, message);
        EXPECT_EQ(data.DataList.size(), 50);
    }
}

}  // namespace
