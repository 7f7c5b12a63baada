// The invoice's two-dimensional code: built, enciphered, drawn as PDF417, scanned back with
// ZXing, deciphered and read.
#include "qx/testing/Pdf417Scan.h"

#include "qx/Gbk.h"
#include "qx/TempDir.h"
#include "qx/cell/SheetOps.h"
#include "qx/cipher/QxCipher.h"
#include "qx/common/ConvertError.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/TwoDCode.h"
#include "qx/testing/ProgramFolderFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::common;
using qx::testing::scanPdf417;
using cell::WorkbookOps;

namespace {

// The eight fields in the argument order of Decode2DCodeX; one instance feeds Encode2DCode and
// another holds what decoding should answer.
struct Values {
    QString code, number, date, amount, payerNo, payeeNo, payerName, payeeName;
};

// Everything Decode2DCodeX answers, in its argument order.
Values decodeX(const QString &text, int *rc) {
    // Starts with empty strings, so any field the decoder does not assign comes back empty.
    Values v;
    *rc = TInvoiceCommonClass::Decode2DCodeX(text, v.code, v.number, v.date, v.amount, v.payerNo, v.payeeNo,
                                             v.payerName, v.payeeName);
    return v;
}

// Compares field by field so that a failure names the field that differs; the label names the
// case.
void expectSame(const Values &got, const Values &want, const char *label) {
    EXPECT_EQ(got.code, want.code) << label;
    EXPECT_EQ(got.number, want.number) << label;
    EXPECT_EQ(got.date, want.date) << label;
    EXPECT_EQ(got.amount, want.amount) << label;
    EXPECT_EQ(got.payerNo, want.payerNo) << label;
    EXPECT_EQ(got.payeeNo, want.payeeNo) << label;
    EXPECT_EQ(got.payerName, want.payerName) << label;
    EXPECT_EQ(got.payeeName, want.payeeName) << label;
}

// The program folder holds the DES pair's settings.
class TwoDCodeTest : public qx::testing::ProgramFolderFixture {};

// Bytes 1..39 single-byte, then a double-byte character at bytes 40-41: 45 bytes in all.
const QString kSplitAt40 = QString(39, QLatin1Char('A')) + QStringLiteral("公司甲");
// Exactly 40 single-byte characters, the limit itself, so the name case expects it kept whole.
// kSplitAt40, by contrast, must come back as its 39 'A's, because its 40th byte would cut a
// character in half.
const QString kForty = QString(40, QLatin1Char('B'));

// Each case encodes the values, draws the code into a sheet, scans the placed image back and
// decodes the scan. Every case expects the date as eight digits with no separators, for example
// 2012-5-6 10:11:12 reads as 20120506.
TEST_F(TwoDCodeTest, CodesScanBackToTheValuesGiven) {
    const struct {
        const char *label;
        Values in;
        Values out;   // what reading the scanned code answers
    } cases[] = {
        {"plain",
         {"133011240011", "00012345", "2012-05-06", "1234.50", "330100555666777", "330100123456789",
          "杭州某某科技有限公司", "浙江某某贸易有限公司"},
         {"133011240011", "00012345", "20120506", "1234.50", "330100555666777", "330100123456789",
          "杭州某某科技有限公司", "浙江某某贸易有限公司"}},
        {"date without leading zeros, time ignored",
         {"1", "2", "2012-5-6 10:11:12", "-8", "", "P", "", "payee"},
         {"1", "2", "20120506", "-8", "", "P", "", "payee"}},
        {"names cut at 40 bytes without splitting a character",
         {"C", "N", "2011-12-31", "0", "A", "B", kSplitAt40, kForty},
         {"C", "N", "20111231", "0", "A", "B", QString(39, QLatin1Char('A')), kForty}},
        {"markup characters survive",
         {"C&D", "<1>", "2013-01-01", "1\"2", "a'b", "x&y", "甲<乙>公司", "\"丙\"&丁"},
         {"C&D", "<1>", "20130101", "1\"2", "a'b", "x&y", "甲<乙>公司", "\"丙\"&丁"}},
    };
    for (const auto &c : cases) {
        const Values &in = c.in;
        // The expected result is that the enciphered text starts with '*' and holds only Latin-1
        // characters. That is why it is compared with the scan as bytes.
        const QString text = TInvoiceCommonClass::Encode2DCode(in.code, in.number, in.date, in.amount, in.payerNo,
                                                               in.payeeNo, in.payerName, in.payeeName);
        ASSERT_TRUE(text.startsWith(QLatin1Char('*'))) << c.label;

        // create2DCode places its image at column 9, row 7 of sheet 0, so the sheet is given 12
        // columns and 12 rows to hold that cell.
        WorkbookOps cell;
        EXPECT_TRUE(cell.workbook().setCols(0, 12));
        EXPECT_TRUE(cell.workbook().setRows(0, 12));
        ASSERT_TRUE(TInvoiceCommonClass::create2DCode(text, cell)) << c.label;
        // A negative index means no image stands at that cell.
        const auto placed = cell.workbook().cellImage(9, 7, 0);
        ASSERT_GE(placed.index, 0) << c.label;
        const auto scanned = scanPdf417(QImage::fromData(cell.workbook().imageData(placed.index)));
        ASSERT_TRUE(scanned.has_value()) << c.label;
        EXPECT_EQ(*scanned, text.toLatin1()) << c.label;

        int rc = -1;
        const Values got = decodeX(QString::fromLatin1(*scanned), &rc);
        // Decode2DCodeX answers 1 for a code it could read and 0 otherwise; see
        // TextsThatAreNoCodeReadAsZero.
        EXPECT_EQ(rc, 1) << c.label;
        expectSame(got, c.out, c.label);
    }
}

// Deciphering gives one GBK-encoded XML line. The attributes appear payee before payer (SSH, FSH,
// then SMC, FMC), although Encode2DCode takes the payer's number and name first. For example, FSH1
// as the payer's number lands in FSH after SSH1.
TEST_F(TwoDCodeTest, TheCodeTextIsOneGbkLineInTheBureausLayout) {
    const QString text = TInvoiceCommonClass::Encode2DCode(
        QStringLiteral("133011240011"), QStringLiteral("00012345"), QStringLiteral("2012-5-6"), QStringLiteral("100"),
        QStringLiteral("FSH1"), QStringLiteral("SSH1"), QStringLiteral("付款方"), QStringLiteral("收款方"));
    const QByteArray plain = QByteArray(NewDecrypt(text.toLatin1().constData()));
    EXPECT_EQ(plain, gbk::encode(QStringLiteral(
                         "<?xml version=\"1.0\" encoding=\"GBK\" ?><TYFP><MAIN DM=\"133011240011\" HM=\"00012345\" "
                         "RQ=\"20120506\" JE=\"100\" SSH=\"SSH1\" FSH=\"FSH1\" SMC=\"收款方\" FMC=\"付款方\"/></TYFP>")));
    // Decode2DCode answers the whole deciphered line as text, not the separate fields.
    EXPECT_EQ(TInvoiceCommonClass::Decode2DCode(text), gbk::decode(plain));
}

// A month of 13, a letter among the digits, an empty date and a date in Chinese numerals each
// raise ConvertError rather than yielding a code.
TEST_F(TwoDCodeTest, ADateThatIsNoDateRaises) {
    for (const QString &date : {QStringLiteral("2012-13-01"), QStringLiteral("20120a06"), QString(), QStringLiteral("二〇一二年")})
        EXPECT_THROW(TInvoiceCommonClass::Encode2DCode(QStringLiteral("1"), QStringLiteral("2"), date, QStringLiteral("3"),
                                                       QString(), QString(), QString(), QString()),
                     ConvertError)
            << date.toStdString();
}

TEST_F(TwoDCodeTest, TextsThatAreNoCodeReadAsZero) {
    const QString noXml = QString::fromLatin1(NewEncrypt("not xml at all"));
    const QString noMain = QString::fromLatin1(NewEncrypt("<?xml version=\"1.0\"?><TYFP><OTHER DM=\"1\"/></TYFP>"));
    // "*AAAA" has the leading star but deciphers to nothing usable. noXml deciphers to text that
    // is not XML, and noMain is XML without a MAIN element.
    for (const QString &t : {QStringLiteral("garbage"), QString(), QStringLiteral("*AAAA"), noXml, noMain}) {
        Values v{"keep", "keep", "keep", "keep", "keep", "keep", "keep", "keep"};
        EXPECT_EQ(TInvoiceCommonClass::Decode2DCodeX(t, v.code, v.number, v.date, v.amount, v.payerNo, v.payeeNo,
                                                     v.payerName, v.payeeName),
                  0)
            << t.toStdString();
        // Only the code field is checked, and it must still hold its value from before the call.
        EXPECT_EQ(v.code, QStringLiteral("keep"));
    }
    // A code without some attributes reads them as empty.
    const QString partial = QString::fromLatin1(NewEncrypt("<TYFP><MAIN DM=\"9\" HM=\"8\"/></TYFP>"));
    int rc = 0;
    const Values v = decodeX(partial, &rc);
    EXPECT_EQ(rc, 1);
    expectSame(v, Values{"9", "8", "", "", "", "", "", ""}, "partial");
}

// create2DCodeForWP takes the column, row and sheet from its caller; here that is column 3, row 4
// of the second sheet, which InsertSheet adds.
TEST_F(TwoDCodeTest, TheCodeGoesToTheGivenCell) {
    const QString text = TInvoiceCommonClass::Encode2DCode(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2012-01-02"),
                                                           QStringLiteral("3"), QString(), QString(), QString(), QString());
    WorkbookOps cell;
    cell.InsertSheet(1, 1);
    ASSERT_TRUE(TInvoiceCommonClass::create2DCodeForWP(text, 3, 4, 1, cell));
    // The default place of create2DCode at (9, 7, 0) stays empty.
    EXPECT_LT(cell.workbook().cellImage(9, 7, 0).index, 0);
    const auto placed = cell.workbook().cellImage(3, 4, 1);
    ASSERT_GE(placed.index, 0);
    EXPECT_EQ(scanPdf417(QImage::fromData(cell.workbook().imageData(placed.index))), text.toLatin1());
    // Nothing was left in the program folder.
    EXPECT_EQ(QDir(folder->path()).entryList({QStringLiteral("*.bmp"), QStringLiteral("*.png")}, QDir::Files), QStringList());
}

// Two calls answer different paths with the same file name, both below the process temporary
// folder, so each call writes into a folder of its own.
TEST_F(TwoDCodeTest, TheBitmapFileLandsInTheProcessTemporaryFolder) {
    const QString text = TInvoiceCommonClass::Encode2DCode(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("2012-01-02"),
                                                           QStringLiteral("3"), QString(), QString(), QStringLiteral("甲"),
                                                           QStringLiteral("乙"));
    QString first, second;
    ASSERT_TRUE(TInvoiceCommonClass::create2DCodeForJSJD(text, first));
    ASSERT_TRUE(TInvoiceCommonClass::create2DCodeForJSJD(text, second));
    EXPECT_NE(first, second);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("JStmp.bmp"));
    EXPECT_TRUE(QFileInfo(first).absoluteFilePath().startsWith(QFileInfo(qx::processTempDir()).absoluteFilePath() + '/'));
    QFile f(first);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "BM" is the signature that opens every BMP file.
    EXPECT_TRUE(f.read(2) == "BM");
    EXPECT_EQ(scanPdf417(QImage(first)), text.toLatin1());
    EXPECT_FALSE(QFile::exists(folder->file(QStringLiteral("JStmp.bmp"))));

    // The path is preset so the test can see that a failed call empties it.
    QString none = QStringLiteral("x");
    EXPECT_FALSE(TInvoiceCommonClass::create2DCodeForJSJD(QString(), none));
    EXPECT_TRUE(none.isEmpty());
}

// Only a text of exactly 24 characters is read: the first 12 are the code and the next 8 the
// number. For example, 133011240011|00012345|9999 gives code 133011240011 and number 00012345, and
// the last four characters are not returned.
TEST(OneDimensionalCode, OnlyTwentyFourCharactersAreRead) {
    QString code = QStringLiteral("old"), number = QStringLiteral("old");
    EXPECT_FALSE(readOneDimensionalCode(QStringLiteral("13301124001100012345999"), code, number));   // 23
    EXPECT_FALSE(readOneDimensionalCode(QStringLiteral("1330112400110001234599990"), code, number)); // 25
    // Rejected texts leave the outputs as they were.
    EXPECT_EQ(code, QStringLiteral("old"));
    ASSERT_TRUE(readOneDimensionalCode(QStringLiteral("133011240011000123459999"), code, number));
    EXPECT_EQ(code, QStringLiteral("133011240011"));
    EXPECT_EQ(number, QStringLiteral("00012345"));
}

}  // namespace
