// The buyer workbook: the small .xlsx reader, the export of a project's unsold houses, and the
// import of an operator's filled workbook (checks, the bureau's registration, the local store),
// with the hostile workbooks an operator might hand over.
#include "excel_fixture.h"

#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"
#include "qx/FileUtil.h"
#include "qx/Zip.h"
#include "qx/realty/RealExcel.h"
#include "qx/realty/XlsxReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <optional>
#include <xlsxwriter.h>

using namespace qx::realty;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// Decodes the UTF-8 literals in this file, such as the Chinese messages, into QStrings.
QString excelText(const char *text) { return QString::fromUtf8(text); }
// The returned QByteArray is a temporary, so its constData is used only within the same full
// expression as the libxlsxwriter call.
QByteArray u8(const QString &t) { return t.toUtf8(); }

// A workbook written as an operator's spreadsheet program would: one sheet filled by `fill`.
bool writeWorkbook(const QString &path, const std::function<void(lxw_workbook *, lxw_worksheet *)> &fill,
                   bool constantMemory = false) {
    // Zero-initialised, so every option except constant_memory keeps libxlsxwriter's default.
    lxw_workbook_options options{};
    // In constant-memory mode libxlsxwriter flushes each row once a later one is started, so cells
    // must be written in row order. The 100,000-row case below does so.
    options.constant_memory = constantMemory ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(path.toLocal8Bit().constData(), &options);
    if (!book) return false;
    // Each workbook written here has one sheet under this name, which is the name the reader test
    // expects back in sheet.name.
    lxw_worksheet *sheet = workbook_add_worksheet(book, u8(excelText("购房人信息")).constData());
    fill(book, sheet);
    // workbook_close writes the file and frees the workbook. Only its result tells whether the
    // file was written.
    return workbook_close(book) == LXW_NO_ERROR;
}

void text(lxw_worksheet *sheet, int row, int col, const QString &t) {
    // `row` and `col` are 1-based, as in XlsxSheet::text and buyer_col; libxlsxwriter is 0-based.
    // For example, text(sheet, 3, 1, t) writes cell A3 at index (2, 0).
    worksheet_write_string(sheet, lxw_row_t(row - 1), lxw_col_t(col - 1), u8(t).constData(), nullptr);
}

// A filled house row: the cells the import reads.
struct Filled {
    QString house, contract, name, type, cert, number, price, flag;
};
void fillRow(lxw_worksheet *sheet, int row, const Filled &f) {
    // Every row written this way belongs to project XM0001, whatever house it names.
    text(sheet, row, buyer_col::ProjectId, QStringLiteral("XM0001"));
    text(sheet, row, buyer_col::HouseId, f.house);
    text(sheet, row, buyer_col::ContractNo, f.contract);
    text(sheet, row, buyer_col::BuyerName, f.name);
    text(sheet, row, buyer_col::BuyerType, f.type);
    text(sheet, row, buyer_col::CertType, f.cert);
    text(sheet, row, buyer_col::CertNo, f.number);
    bool isNumber = false;
    const double price = f.price.toDouble(&isNumber);
    // A price that parses, such as "880000.5", goes in as a numeric cell, like a typed amount.
    // Anything else, including an empty price, goes in as text.
    if (isNumber) worksheet_write_number(sheet, lxw_row_t(row - 1), buyer_col::TotalPrice - 1, price, nullptr);
    else text(sheet, row, buyer_col::TotalPrice, f.price);
    text(sheet, row, buyer_col::OldInvoiceFlag, f.flag);
}

// The text of one member of an .xlsx archive.
QString member(const QString &path, const QString &name) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    std::vector<qx::zip::Entry> entries;
    // Default limits. A member that cannot be opened, unpacked or found gives an empty string, so
    // the HasSubstr checks fail instead of crashing.
    if (!qx::zip::read(f.readAll(), entries, qx::zip::Limits{})) return {};
    for (const auto &e : entries)
        if (e.name == name) return QString::fromUtf8(e.data);
    return {};
}

// A valid individual: type "1", certificate "01" with an 18-character number, and a contract in
// the XXXX-XXXXXXX form. BuyerRowCheckTest changes one field of it per case.
const Filled kPerson{QStringLiteral("FW0001"), QStringLiteral("2011-0000001"), excelText("张三"), QStringLiteral("1"),
                     QStringLiteral("01"), QStringLiteral("11010519491231002X"), QStringLiteral("905000"),
                     QStringLiteral("0")};
// A valid enterprise with no contract number (checkRow passes that) and a price with a fraction.
const Filled kCompany{QStringLiteral("FW0002"), QString(), excelText("示范贸易有限公司"), QStringLiteral("2"),
                      QStringLiteral("12"), QStringLiteral("330100000000099"), QStringLiteral("880000.5"),
                      QStringLiteral("1")};

}  // namespace

// ---------------------------------------------------------------- the reader

TEST(XlsxReaderTest, ReadsSharedAndInlineStringsNumbersAndCachedFormulaValues) {
    // libxlsxwriter writes shared strings normally and inline strings in constant-memory mode.
    for (bool constantMemory : {false, true}) {
        SCOPED_TRACE(constantMemory ? "inline strings" : "shared strings");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("book.xlsx"));
        // libxlsxwriter indexes are 0-based: (2, 2) is C3, which the reader returns as text(3, 3).
        ASSERT_TRUE(writeWorkbook(path, [](lxw_workbook *, lxw_worksheet *sheet) {
            text(sheet, 1, 1, excelText("标题"));
            worksheet_write_number(sheet, 2, 2, 905000, nullptr);      // C3
            worksheet_write_number(sheet, 2, 3, 0.25, nullptr);        // D3
            // The cached result given as the last argument is what text(4, 2) must return, so the
            // leading zero survives as "01".
            worksheet_write_formula_str(sheet, 3, 1, "=\"0\"&\"1\"", nullptr, "01");  // B4
            worksheet_write_formula_num(sheet, 3, 4, "=C3*2", nullptr, 1810000);       // E4
            // A boolean cell reads back as the word "TRUE".
            worksheet_write_boolean(sheet, 4, 0, 1, nullptr);          // A5
            // J10 only has a format. If it counted, rows and columns would both be 10 instead of
            // 5.
            worksheet_write_blank(sheet, 9, 9, nullptr);               // J10: formatted, no value
        }, constantMemory));
        XlsxSheet sheet;
        ASSERT_EQ(readFirstSheet(path, sheet), XlsxStatus::Ok);
        EXPECT_EQ(sheet.name, excelText("购房人信息"));
        EXPECT_EQ(sheet.text(1, 1), excelText("标题"));
        EXPECT_EQ(sheet.text(3, 3), QStringLiteral("905000"));
        EXPECT_EQ(sheet.text(3, 4), QStringLiteral("0.25"));
        EXPECT_EQ(sheet.text(4, 2), QStringLiteral("01"));
        EXPECT_EQ(sheet.text(4, 5), QStringLiteral("1810000"));
        EXPECT_EQ(sheet.text(5, 1), QStringLiteral("TRUE"));
        // The used range ends at the last cell with a value.
        EXPECT_EQ(sheet.rows, 5);
        // Columns 5 comes from E4 and rows 5 from A5.
        EXPECT_EQ(sheet.columns, 5);
    }
}

namespace {
// A package made of the given parts.
QString package(const QTemporaryDir &dir, const char *name, const std::vector<qx::zip::Entry> &parts) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    const QByteArray zip = qx::zip::make(parts, 9);
    // On an open or write failure the path is empty, which the callers' assertions on the result
    // then catch.
    return f.open(QIODevice::WriteOnly) && f.write(zip) == zip.size() ? path : QString();
}
const char kOfficeDocument[] =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument";
}  // namespace

// The parts are found through the package's relationships, whatever their names.
TEST(XlsxReaderTest, FollowsThePackagesRelationshipsToItsParts) {
    QTemporaryDir dir;
    const QByteArray rels = QByteArray("<Relationships><Relationship Id=\"r1\" Type=\"") + kOfficeDocument +
                            "\" Target=\"/book/main.xml\"/></Relationships>";
    // The package relationship targets "/book/main.xml". The workbook's own relationships are
    // relative to book/, so "data/one.xml" becomes book/data/one.xml and "words.xml" becomes
    // book/words.xml. The sheet and shared-strings types use another namespace than the package
    // relationship, and both must be followed.
    const QString path = package(dir, "named.xlsx", {
        {QStringLiteral("_rels/.rels"), rels, false},
        {QStringLiteral("book/main.xml"), "<workbook><sheets><sheet name=\"s\" r:id=\"x7\"/></sheets></workbook>", false},
        {QStringLiteral("book/_rels/main.xml.rels"),
         "<Relationships><Relationship Id=\"x7\" Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/worksheet\" "
         "Target=\"data/one.xml\"/><Relationship Id=\"x8\" "
         "Type=\"http://purl.oclc.org/ooxml/officeDocument/relationships/sharedStrings\" Target=\"words.xml\"/>"
         "</Relationships>", false},
        {QStringLiteral("book/words.xml"), "<sst><si><t>甲</t></si></sst>", false},
        // A part of the usual name that the package does not name is not read.
        {QStringLiteral("xl/sharedStrings.xml"), "<sst><si><t>wrong</t></si></sst>", false},
        {QStringLiteral("book/data/one.xml"),
         "<worksheet><sheetData><row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c></row></sheetData></worksheet>", false}});
    ASSERT_FALSE(path.isEmpty());
    XlsxSheet sheet;
    QString why;
    // `why` carries the reader's reason on failure; it is printed only if the status is not Ok.
    ASSERT_EQ(readFirstSheet(path, sheet, XlsxLimits(), &why), XlsxStatus::Ok) << why.toStdString();
    EXPECT_EQ(sheet.name, QStringLiteral("s"));
    EXPECT_EQ(sheet.text(2, 2), excelText("甲"));
}

// A workbook that cannot be opened says so, whether it is missing or a folder stands in its place,
// and is not said to be one that opened and then could not be read.
TEST(XlsxReaderTest, SaysThatTheFileCouldNotBeOpened) {
    QTemporaryDir dir;
    // A folder under the workbook's name exists, so opening it fails on a path that is there. That
    // must give Unreadable, not Missing.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.xlsx")));
    const struct {
        QString path;
        XlsxStatus status;
        QString why;
    } cases[] = {
        {dir.filePath(QStringLiteral("none.xlsx")), XlsxStatus::Missing, QStringLiteral("cannot open the file")},
        {dir.filePath(QStringLiteral("folder.xlsx")), XlsxStatus::Unreadable, QStringLiteral("cannot open the file")},
    };
    for (const auto &c : cases) {
        XlsxSheet sheet;
        QString why;
        EXPECT_EQ(readFirstSheet(c.path, sheet, XlsxLimits(), &why), c.status) << c.path.toStdString();
        EXPECT_EQ(why, c.why) << c.path.toStdString();
    }
    // Opened, then failing at its first read: unreadable, and the read is the step named.
    const QString there = dir.filePath(QStringLiteral("there.xlsx"));
    {
        QFile f(there);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_GT(f.write("PK\x03\x04 and the rest"), 0);
    }
    // The open succeeds and the first read of there.xlsx fails with EIO. `why` must then name the
    // read, not the open.
    const qx::testing::FileFault failed(qx::FileStep::Read, EIO, QStringLiteral("there.xlsx"), -1, 1);
    XlsxSheet sheet;
    QString why;
    EXPECT_EQ(readFirstSheet(there, sheet, XlsxLimits(), &why), XlsxStatus::Unreadable);
    EXPECT_EQ(why, QStringLiteral("cannot read the file"));
    EXPECT_GT(failed.hits(), 0);
}

// Parts of many tiny elements are refused before they are parsed; a row after the largest row
// number is refused (its number would overflow).
TEST(XlsxReaderTest, BoundsTheElementsOfEachPartAndTheRowNumbers) {
    QTemporaryDir dir;
    // rId1 has no Type; the reader finds the sheet through the workbook's r:id.
    const QByteArray rels = "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/>"
                            "<Relationship Id=\"rId2\" Type=\"x/sharedStrings\" Target=\"sharedStrings.xml\"/>"
                            "</Relationships>";
    const auto book = [&](const char *name, const QByteArray &strings, const QByteArray &sheetData) {
        return package(dir, name, {
            {QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\"/></sheets></workbook>", false},
            {QStringLiteral("xl/_rels/workbook.xml.rels"), rels, false},
            {QStringLiteral("xl/sharedStrings.xml"), "<sst>" + strings + "</sst>", false},
            {QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>", false}});
    };
    XlsxLimits limits;
    // A part of 1000 elements plus the ones enclosing them passes this bound, while 900 stays
    // under it.
    limits.maxElements = 1000;
    XlsxSheet sheet;
    EXPECT_EQ(readFirstSheet(book("strings.xlsx", QByteArray("<si/>").repeated(1000), ""), sheet, limits), XlsxStatus::TooLarge);
    EXPECT_EQ(readFirstSheet(book("cells.xlsx", "", "<row r=\"1\">" + QByteArray("<c/>").repeated(1000) + "</row>"), sheet, limits),
              XlsxStatus::TooLarge);
    // A row and a cell without an r attribute are numbered from the start, so the value lands at
    // (1, 1).
    EXPECT_EQ(readFirstSheet(book("fits.xlsx", QByteArray("<si/>").repeated(900), "<row><c><v>1</v></c></row>"), sheet, limits),
              XlsxStatus::Ok);
    EXPECT_EQ(sheet.text(1, 1), QStringLiteral("1"));
    // Default limits. The first row takes the largest int as its number, so the next, unnumbered
    // row would be one past it. That is refused as TooManyRows rather than wrapping around.
    EXPECT_EQ(readFirstSheet(book("last.xlsx", "", "<row r=\"2147483647\"/><row><c><v>1</v></c></row>"), sheet),
              XlsxStatus::TooManyRows);
    // A shared string is named by its place in the list: the last one reads, one past it is damage.
    const QByteArray two = "<si><t>甲</t></si><si><t>乙</t></si>";
    // Index 1 is the second of two strings, "乙". Index 2 in the next workbook is past the end.
    ASSERT_EQ(readFirstSheet(book("lastString.xlsx", two, "<row><c t=\"s\"><v>1</v></c></row>"), sheet), XlsxStatus::Ok);
    EXPECT_EQ(sheet.text(1, 1), excelText("乙"));
    EXPECT_EQ(readFirstSheet(book("pastStrings.xlsx", two, "<row><c t=\"s\"><v>2</v></c></row>"), sheet),
              XlsxStatus::Damaged);
}

// ---------------------------------------------------------------- the row checks

// A workbook refused for the state of its file is said as the operator knows it: a file that is
// there and cannot be read is never said to be missing, and an accepted one is said nothing of.
TEST(XlsxReaderTest, TheRefusalOfAFileStateNamesThatState) {
    const struct {
        XlsxStatus status;
        const char *said;
    } cases[] = {{XlsxStatus::Ok, ""}, {XlsxStatus::Missing, "文件不存在!"}, {XlsxStatus::Unreadable, "文件读取失败!"}};
    // Ok gives an empty text, so the caller shows nothing for an accepted file.
    for (const auto &c : cases)
        EXPECT_EQ(RealExcelImport::refusal(c.status, XlsxLimits(), QStringLiteral("/any/buyers.xlsx")),
                  QString::fromUtf8(c.said))
            << c.said;
}

TEST(BuyerRowCheckTest, DecidesPerRowAsTheBuyerFormDoes) {
    using V = RealExcelImport::Verdict;
    // `change` alters one field of the kPerson row. `verdict` and `text` are what checkRow must
    // return for it.
    struct Case {
        const char *what;
        std::function<void(BuyerRow &)> change;
        V verdict;
        const char *text;
    };
    // Empty fields, a contract not of 4 digits, a hyphen and 7 digits, and a price that is no
    // number give SkipRow. A type and certificate that disagree, or an identity number of the
    // wrong length or check character, give Stop.
    const Case cases[] = {
        {"a complete individual", [](BuyerRow &) {}, V::Pass, ""},
        {"no contract number", [](BuyerRow &r) { r.contractNo.clear(); }, V::Pass, ""},
        {"three digits before the hyphen", [](BuyerRow &r) { r.contractNo = QStringLiteral("201-0000001"); }, V::SkipRow,
         "合同号格式必须为XXXX-XXXXXXX格式!"},
        {"six digits after it", [](BuyerRow &r) { r.contractNo = QStringLiteral("2011-000001"); }, V::SkipRow,
         "合同号格式必须为XXXX-XXXXXXX格式!"},
        {"no buyer", [](BuyerRow &r) { r.buyerName = QStringLiteral("  "); }, V::SkipRow, "购房人名称不能为空!"},
        {"no buyer type", [](BuyerRow &r) { r.buyerType.clear(); }, V::SkipRow, "购房人类型不能为空!"},
        {"an individual with an enterprise certificate", [](BuyerRow &r) { r.certType = QStringLiteral("12"); }, V::Stop,
         "购房人类型为个人时不能选择组织机构代码证和纳税人识别号!"},
        {"an enterprise with an identity card", [](BuyerRow &r) { r.buyerType = QStringLiteral("2"); }, V::Stop,
         "购房人类型为企业时只能选择组织机构代码证和纳税人识别号!"},
        {"no certificate type", [](BuyerRow &r) { r.certType.clear(); }, V::SkipRow, "购房人证照类型不能为空!"},
        {"no certificate number", [](BuyerRow &r) { r.certNo.clear(); }, V::SkipRow, "购房人证照号码不能为空!"},
        {"an identity card of 14 characters", [](BuyerRow &r) { r.certNo = QStringLiteral("11010519491231"); }, V::Stop,
         "购房人证照号码长度必须为15至18位!"},
        {"an identity card of 19 characters", [](BuyerRow &r) { r.certNo += QStringLiteral("1"); }, V::Stop,
         "购房人证照号码长度必须为15至18位!"},
        {"a wrong check character", [](BuyerRow &r) { r.certNo = QStringLiteral("110105194912310021"); }, V::Stop,
         "身份证号码格式不对！"},
        {"a passport is not checked as an identity card", [](BuyerRow &r) {
             r.certType = QStringLiteral("04");
             // The length and check-character rules apply to identity cards only, so a 4-character
             // passport number passes.
             r.certNo = QStringLiteral("E123");
         }, V::Pass, ""},
        {"no price", [](BuyerRow &r) { r.totalPrice.clear(); }, V::SkipRow, "总房款不能为空!"},
        {"a price that is no number", [](BuyerRow &r) { r.totalPrice = excelText("九十万"); }, V::SkipRow, "总房款不合法!"},
        {"no old-invoice flag", [](BuyerRow &r) { r.oldInvoiceFlag.clear(); }, V::SkipRow, "是否有老系统已开具发票不能为空!"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BuyerRow r{3, kPerson.house, kPerson.contract, kPerson.name, kPerson.type, kPerson.cert, kPerson.number,
                   kPerson.price, kPerson.flag};
        c.change(r);
        // Without a BuyerCodes argument the row is judged against the workbook's usual codes:
        // individual "1", enterprise "2", enterprise certificates "11" and "12".
        const RealExcelImport::Check check = RealExcelImport::checkRow(r);
        EXPECT_EQ(check.verdict, c.verdict);
        EXPECT_EQ(check.text, excelText(c.text));
    }
}

TEST(BuyerRowCheckTest, TheTypeRulesFollowTheCodesOfTheDictionaries) {
    BuyerCodes codes;
    codes.individual = QStringLiteral("0");
    codes.enterprise = QStringLiteral("1");
    codes.enterpriseCerts = QStringList{QStringLiteral("06"), QStringLiteral("07")};
    // Under these codes, type "0" is an individual and "07" is an enterprise certificate, so this
    // row must Stop.
    BuyerRow r{3, kPerson.house, kPerson.contract, kPerson.name, QStringLiteral("0"), QStringLiteral("07"),
               kPerson.number, kPerson.price, kPerson.flag};
    EXPECT_EQ(RealExcelImport::checkRow(r, codes).verdict, RealExcelImport::Verdict::Stop);
    r.buyerType = QStringLiteral("1");
    EXPECT_EQ(RealExcelImport::checkRow(r, codes).verdict, RealExcelImport::Verdict::Pass);
    // With the workbook's usual codes an enterprise certificate "07" is no enterprise certificate.
    EXPECT_EQ(RealExcelImport::checkRow(r).verdict, RealExcelImport::Verdict::Pass);
    r.buyerType = QStringLiteral("2");
    // Type "2" is an enterprise under the usual codes, and "07" is not one of its certificates.
    EXPECT_EQ(RealExcelImport::checkRow(r).text, excelText("购房人类型为企业时只能选择组织机构代码证和纳税人识别号!"));
}

// ---------------------------------------------------------------- export and import

class BuyerWorkbookTest : public RealtyExchangeFixture {
protected:
    void SetUp() override {
        RealtyExchangeFixture::SetUp();
        ASSERT_TRUE(dir.isValid());
        // Two unsold houses of XM0001, one at no invoicing point and one at this point, plus a
        // house being sold and a house of another project. The export must leave out the last two.
        addHouse(QStringLiteral("FW0001"), QStringLiteral("XM0001"), QStringLiteral("0"), QString(), QStringLiteral("1-101"));
        addHouse(QStringLiteral("FW0002"), QStringLiteral("XM0001"), QStringLiteral("0"), point(), QStringLiteral("1-102"));
        addHouse(QStringLiteral("FW0009"), QStringLiteral("XM0001"), QStringLiteral("1"));  // being sold
        addHouse(QStringLiteral("FX0001"), QStringLiteral("XM0002"), QStringLiteral("0"));  // another project
    }
    QString path(const char *name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Builds a fresh import for XM0001 on each call. The result is the number of rows imported.
    int import(const QString &file) { return RealExcelImport(trans.get(), QStringLiteral("XM0001")).run(file); }
    // The local buyers of the project's houses, to see that nothing changed.
    QString buyers() {
        QStringList out;
        qx::db::Query q(inv(), QStringLiteral("select RRIRH_HOUSEID, RRIRH_BUYERNAME, RRIRH_CIDCODE, RRIRH_SALESTATUS "
                                              "from R_REALREG_HOUSES order by RRIRH_HOUSEID"));
        for (q.open(); !q.eof(); q.next())
            out << q.text(0) + QLatin1Char('|') + q.text(1) + QLatin1Char('|') + q.text(2) + QLatin1Char('|') + q.text(3);
        return out.join(QLatin1Char(';'));
    }
    QTemporaryDir dir;
};

TEST_F(BuyerWorkbookTest, ExportWritesTheUnsoldHousesWithDropListsLookUpsAndAProtectedSheet) {
    const QString file = path("buyers.xlsx");
    ASSERT_TRUE(RealExcelExport::run(QStringLiteral("XM0001"), file));
    EXPECT_EQ(dialogs.lastMessage(), excelText("导出EXCEL成功!"));

    XlsxSheet sheet;
    ASSERT_EQ(readFirstSheet(file, sheet), XlsxStatus::Ok);
    EXPECT_EQ(sheet.text(1, 1), excelText("外部数据导入购房人信息"));
    EXPECT_EQ(sheet.text(2, buyer_col::HouseId), excelText("房屋唯一标识"));
    EXPECT_EQ(sheet.text(2, buyer_col::OldInvoiceFlag), excelText("老系统发票标志代码"));
    // Only the two unsold houses of the project, in table order.
    EXPECT_EQ(sheet.rows, 4);
    EXPECT_EQ(sheet.text(3, buyer_col::Serial), QStringLiteral("1"));
    EXPECT_EQ(sheet.text(3, buyer_col::ProjectId), QStringLiteral("XM0001"));
    EXPECT_EQ(sheet.text(3, buyer_col::HouseId), QStringLiteral("FW0001"));
    EXPECT_EQ(sheet.text(4, buyer_col::HouseId), QStringLiteral("FW0002"));
    EXPECT_EQ(sheet.text(4, buyer_col::DoorId), QStringLiteral("1-102"));
    EXPECT_EQ(sheet.text(3, buyer_col::TotalPrice), QStringLiteral("905000"));
    // The flag's name, and beside it its code by look-up (cached value written with it).
    EXPECT_EQ(sheet.text(3, buyer_col::OldInvoiceFlagName), excelText("否"));
    EXPECT_EQ(sheet.text(3, buyer_col::OldInvoiceFlag), QStringLiteral("0"));

    const QString xml = member(file, QStringLiteral("xl/worksheets/sheet1.xml"));
    EXPECT_THAT(xml.toStdString(), HasSubstr("<sheetProtection"));
    EXPECT_THAT(xml.toStdString(), HasSubstr("VLOOKUP(M3,"));
    // Drop lists on the three name columns of the house rows, from the hidden code sheet.
    for (const char *range : {"sqref=\"G3:G4\"", "sqref=\"I3:I4\"", "sqref=\"M3:M4\""})
        EXPECT_THAT(xml.toStdString(), HasSubstr(range));
    EXPECT_THAT(member(file, QStringLiteral("xl/workbook.xml")).toStdString(), HasSubstr("state=\"hidden\""));
    const QString codes = member(file, QStringLiteral("xl/worksheets/sheet2.xml"));
    EXPECT_THAT(codes.toStdString(), HasSubstr("<sheetProtection"));
    // The passwords of the settings, as the spreadsheet's hash of them.
    EXPECT_EQ(BuyerWorkbookPasswords::fromSettings().sheetPassword, QStringLiteral("740918"));
    EXPECT_EQ(BuyerWorkbookPasswords::fromSettings().templatePassword, QStringLiteral("QMVX5381"));
}

// An export that cannot read the houses or write the workbook names the cause after the message,
// and leaves no workbook (nor an older one half replaced) under the name.
TEST_F(BuyerWorkbookTest, AnExportThatCannotReadOrWriteNamesItsCause) {
    const QString file = path("buyers.xlsx");
    // An earlier workbook under the target name. Each failing export must leave its content whole.
    ASSERT_TRUE(qx::writeFileAtomic(file, "an older export"));
    const struct {
        bool database;
        int error;
        const char *message;
    } cases[] = {
        {true, 0, "导出EXCEL异常!\n原因：文件被其他程序占用"},
        {false, ENOSPC, "导出EXCEL异常!\n原因：磁盘空间不足"},
        {false, EACCES, "导出EXCEL异常!\n原因：没有写入权限"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        {
            std::optional<qx::testing::DatabaseFault> locked;
            std::optional<qx::testing::FileFault> full;
            // A locked R_REALREG stops the export at the read of houses. The other cases fail the
            // write of the file with the given errno.
            if (c.database) locked.emplace(qx::testing::DatabaseFault::Locked, QStringLiteral("R_REALREG"));
            else full.emplace(qx::FileStep::Write, c.error, file);
            EXPECT_FALSE(RealExcelExport::run(QStringLiteral("XM0001"), file));
            EXPECT_GT(locked ? locked->hits() : full->hits(), 0);
        }
        // The whole message is the text and the cause: no statement, no library's text.
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("an older export"));
    }
}

TEST_F(BuyerWorkbookTest, ExportOfAProjectWithoutUnsoldHousesWritesOnlyTheHeadings) {
    const QString file = path("none.xlsx");
    // XM9999 has no houses, so only the title and heading rows are written: rows is 2.
    ASSERT_TRUE(RealExcelExport::run(QStringLiteral("XM9999"), file));
    XlsxSheet sheet;
    ASSERT_EQ(readFirstSheet(file, sheet), XlsxStatus::Ok);
    EXPECT_EQ(sheet.rows, 2);
    // Importing it back imports nothing and still reports success.
    dialogs.clear();
    // A workbook with no house rows imports 0 rows and still ends with the success message.
    EXPECT_EQ(import(file), 0);
    EXPECT_EQ(dialogs.messages(), QStringList{excelText("导入EXCEL成功!")});
}

TEST_F(BuyerWorkbookTest, ImportRegistersTheBuyersAndStoresThemWithThisInvoicingPoint) {
    const QString file = path("filled.xlsx");
    ASSERT_TRUE(writeWorkbook(file, [](lxw_workbook *, lxw_worksheet *sheet) {
        // A heading cell in row 2; the import starts at row 3.
        text(sheet, 2, buyer_col::HouseId, excelText("房屋唯一标识"));
        fillRow(sheet, 3, kPerson);
        fillRow(sheet, 4, kCompany);
        // FW0009 is being sold, so the client refuses it with a message and goes on to the next
        // row.
        fillRow(sheet, 5, Filled{QStringLiteral("FW0009"), QString(), excelText("李四"), QStringLiteral("1"), QStringLiteral("04"),
                                 QStringLiteral("E1"), QStringLiteral("1"), QStringLiteral("0")});
        // No house id: the row is passed over without any message.
        fillRow(sheet, 6, Filled{QString(), QString(), excelText("无房屋"), QStringLiteral("1"), {}, {}, {}, {}});  // skipped: no house id
    }));
    // Rows 3 and 4 are imported; rows 5 and 6 are not.
    EXPECT_EQ(import(file), 2);
    // The house being sold is refused; then the closing message.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{excelText("房屋编号为FW0009的房屋信息保存失败:该房屋不是未售状态，不能进行维护！"), excelText("导入EXCEL成功!")}));
    EXPECT_EQ(houseField(QStringLiteral("FW0001"), QStringLiteral("RRIRH_BUYERNAME")), excelText("张三"));
    EXPECT_EQ(houseField(QStringLiteral("FW0001"), QStringLiteral("RRIRH_CONTRACTNO")), QStringLiteral("2011-0000001"));
    EXPECT_EQ(houseField(QStringLiteral("FW0001"), QStringLiteral("RRIRH_BUYERCERTNO")), QStringLiteral("11010519491231002X"));
    EXPECT_EQ(houseField(QStringLiteral("FW0002"), QStringLiteral("RRIRH_BUYERTYPE")), QStringLiteral("2"));
    EXPECT_EQ(houseField(QStringLiteral("FW0002"), QStringLiteral("RRIRH_TOTALPRICE")), QStringLiteral("880000.5"));
    EXPECT_EQ(houseField(QStringLiteral("FW0002"), QStringLiteral("RRIRH_OLDINVOICEFLAG")), QStringLiteral("1"));
    // The house is kept at this invoicing point from now on, as the buyer form keeps it.
    EXPECT_EQ(houseField(QStringLiteral("FW0001"), QStringLiteral("RRIRH_CIDCODE")), point());
    // The bureau has the buyers.
    const auto houses = realty->houses(QStringLiteral("XM0001"));
    ASSERT_EQ(houses.size(), 2u);
    EXPECT_EQ(houses[0].buyerName, excelText("张三"));
    EXPECT_EQ(houses[1].buyerCertNo, QStringLiteral("330100000000099"));
}

TEST_F(BuyerWorkbookTest, ARowOfAnotherInvoicingPointIsSkippedAndAStopEndsTheImportKeepingEarlierRows) {
    // FW0002 is now kept at invoicing point 02, so this point may not maintain it.
    exec(inv(), QStringLiteral("update R_REALREG_HOUSES set RRIRH_CIDCODE='02' where RRIRH_HOUSEID='FW0002'"));
    const QString file = path("stop.xlsx");
    ASSERT_TRUE(writeWorkbook(file, [](lxw_workbook *, lxw_worksheet *sheet) {
        fillRow(sheet, 3, kCompany);  // kept at invoicing point 02
        fillRow(sheet, 4, kPerson);
        Filled wrong = kPerson;       // an individual with an enterprise certificate: the end
        wrong.cert = QStringLiteral("12");
        // The Stop verdict ends the import here. Row 4 stays stored, row 6 is never read, and the
        // success message is not shown.
        fillRow(sheet, 5, wrong);
        fillRow(sheet, 6, kPerson);   // never read
    }));
    // Only row 4 counts.
    EXPECT_EQ(import(file), 1);
    ASSERT_EQ(dialogs.messages(),
              (QStringList{excelText("房屋编号为FW0002的房屋信息保存失败:该房屋已经在02开票点维护过，不能进行维护！"),
                           excelText("购房人类型为个人时不能选择组织机构代码证和纳税人识别号!")}));
    EXPECT_EQ(dialogs.records()[0].title, excelText("系统信息"));
    EXPECT_EQ(houseField(QStringLiteral("FW0001"), QStringLiteral("RRIRH_BUYERNAME")), excelText("张三"));
    EXPECT_TRUE(houseField(QStringLiteral("FW0002"), QStringLiteral("RRIRH_BUYERNAME")).isEmpty());
}

// The database failing on the second row (its house unreadable, its buyer not storable) or its
// exchange failing stops the import there: the first row stays stored, no later row goes to the
// bureau, the failure is said with its cause and "导入EXCEL成功!" is not.
TEST_F(BuyerWorkbookTest, ADatabaseOrExchangeFailureStopsTheImportWithItsCause) {
    const QString file = path("three.xlsx");
    ASSERT_TRUE(writeWorkbook(file, [](lxw_workbook *, lxw_worksheet *sheet) {
        fillRow(sheet, 3, kPerson);
        fillRow(sheet, 4, kCompany);
        fillRow(sheet, 5, kPerson);  // never read
    }));
    const struct {
        const char *what;
        qx::testing::DatabaseFault::Kind kind;
        const char *statement;
        int occurrence;
        // `sent` counts the A104 requests the simulator received during one run. 2 means the
        // second row reached the bureau before its local store failed.
        int sent;  // A104 messages sent
        const char *message;
        bool secondAtBureau;
    } cases[] = {
        {"house unreadable", qx::testing::DatabaseFault::Locked, "RRIRH_SALESTATUS from R_REALREG_HOUSES", 1, 1,
         "查询异常!\n原因：文件被其他程序占用", false},
        {"buyer not storable", qx::testing::DatabaseFault::DiskFull, "update R_REALREG_HOUSES set RRIRH_CONTRACTNO", 1, 2,
         "房屋编号为FW0002的房屋信息保存失败:保存到本地异常！\n原因：磁盘空间不足", true},
        {"exchange's settings unreadable", qx::testing::DatabaseFault::Locked, "CST_NAME", 1, 1,
         "房屋编号为FW0002的房屋信息保存失败:该房屋保存到服务端失败！\n原因：文件被其他程序占用", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from no local buyers and fresh bureau data, and counts only the
        // requests from `before` onwards.
        exec(inv(), QStringLiteral("update R_REALREG_HOUSES set RRIRH_BUYERNAME=''"));
        realty->clear();
        qx::bureau::addRealtySampleData(*realty);
        const size_t before = sim->requests().size();
        dialogs.clear();
        {
            qx::testing::DatabaseFault fault(c.kind, QString::fromUtf8(c.statement), c.occurrence);
            // Row 3 is imported before the injected failure stops the run, so the count is 1 in
            // every case.
            EXPECT_EQ(import(file), 1);
            EXPECT_EQ(fault.hits(), 1);
        }
        EXPECT_EQ(dialogs.lastMessage(), excelText(c.message));
        EXPECT_FALSE(dialogs.messages().contains(excelText("导入EXCEL成功!")));
        int sent = 0;
        for (size_t i = before; i < sim->requests().size(); ++i) sent += sim->requests()[i].serviceId == QLatin1String("A104");
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(houseField(QStringLiteral("FW0001"), QStringLiteral("RRIRH_BUYERNAME")), excelText("张三"));
        EXPECT_TRUE(houseField(QStringLiteral("FW0002"), QStringLiteral("RRIRH_BUYERNAME")).isEmpty());
        // What the bureau accepted before the local store failed stays there.
        EXPECT_EQ(realty->houses(QStringLiteral("XM0001"))[1].buyerName.isEmpty(), !c.secondAtBureau);
    }
    // The codes the rows are checked against cannot be read: no row is checked, sent or stored.
    exec(inv(), QStringLiteral("update R_REALREG_HOUSES set RRIRH_BUYERNAME=''"));
    const size_t before = sim->requests().size();
    // The failing read is the one that gives the codes from SYS_DICT_ENTRY. The import's messages
    // are judged against the query error text, and the buyers snapshot is given for the
    // comparison.
    qx::testing::expectStopsWithCause({QStringLiteral("codes"), qx::testing::DatabaseFault::Locked,
                                       QStringLiteral("from SYS_DICT_ENTRY"), excelText("查询异常!"),
                                       [this] { return QStringList{buyers()}; },
                                       [&] {
                                           dialogs.clear();
                                           // No row may be imported when the codes cannot be read.
                                           EXPECT_EQ(import(file), 0);
                                           return dialogs.messages();
                                       }});
    // No request reached the simulator, so nothing was sent to the bureau.
    EXPECT_EQ(sim->requests().size(), before);
}

TEST_F(BuyerWorkbookTest, TheBureausRefusalSkipsTheRowAndLeavesTheHouseAsItWas) {
    // Exists locally but not at the bureau, so only the bureau refuses it.
    addHouse(QStringLiteral("FW0404"), QStringLiteral("XM0001"), QStringLiteral("0"));  // unknown at the bureau
    const QString file = path("refused.xlsx");
    ASSERT_TRUE(writeWorkbook(file, [](lxw_workbook *, lxw_worksheet *sheet) {
        Filled f = kPerson;
        f.house = QStringLiteral("FW0404");
        fillRow(sheet, 3, f);
    }));
    EXPECT_EQ(import(file), 0);
    // Two messages: the bureau's refusal with its code, then the row's failure naming the house.
    EXPECT_THAT(dialogs.messages(), Contains(excelText("保存失败,错误原因:[10000010]房屋不存在")));
    EXPECT_THAT(dialogs.messages(), Contains(excelText("房屋编号为FW0404的房屋信息保存失败:该房屋保存到服务端失败！")));
    EXPECT_TRUE(houseField(QStringLiteral("FW0404"), QStringLiteral("RRIRH_BUYERNAME")).isEmpty());
}

TEST_F(BuyerWorkbookTest, HostileWorkbooksAnswerTheirMessageAndChangeNothing) {
    const QString before = buyers();
    struct Case {
        const char *what;
        std::function<bool(const QString &)> make;
        const char *message;
        // 64 MiB, the setting each case runs with unless it gives its own.
        const char *maxUnpackedBytes = "67108864";
    };
    const Case cases[] = {
        {"a legacy .xls",
         [](const QString &p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8) + QByteArray(504, '\0')) > 0;
         },
         "不能导入Excel 97-2003格式(.xls)的工作簿，请在Excel中将其另存为Excel工作簿(.xlsx)后再导入！"},
        {"a zip bomb: a sheet of 16 MB of blanks in a few KB",
         [](const QString &p) {
             std::vector<qx::zip::Entry> e{
                 {QStringLiteral("xl/workbook.xml"),
                  "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\"/></sheets></workbook>", false},
                 {QStringLiteral("xl/_rels/workbook.xml.rels"),
                  "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>", false},
                 {QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray(16 * 1024 * 1024, ' '), false}};
             QFile f(p);
             const QByteArray zip = qx::zip::make(e, 9);
             return zip.size() < 100000 && f.open(QIODevice::WriteOnly) && f.write(zip) == zip.size();
         },
         "Excel工作簿“hostile2.xlsx”过大，不能导入！", "4194304"},
        {"100,000 rows",
         [](const QString &p) {
             // Written in constant-memory mode, so the rows go out in increasing order without
             // holding the sheet in memory. The 100,000 rows exceed the 10000-row bound.
             return writeWorkbook(p, [](lxw_workbook *, lxw_worksheet *sheet) {
                 for (int r = 3; r <= 100000; ++r)
                     worksheet_write_string(sheet, lxw_row_t(r - 1), buyer_col::HouseId - 1, "FW0001", nullptr);
             }, true);
         },
         "Excel工作簿超过10000行，不能导入！"},
        {"a workbook without its sheet",
         [](const QString &p) {
             // The relationship names worksheets/sheet1.xml, but no such member is packed.
             std::vector<qx::zip::Entry> e{
                 {QStringLiteral("xl/workbook.xml"),
                  "<workbook><sheets><sheet name=\"a\" r:id=\"rId1\"/></sheets></workbook>", false},
                 {QStringLiteral("xl/_rels/workbook.xml.rels"),
                  "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>", false}};
             QFile f(p);
             const QByteArray zip = qx::zip::make(e);
             return f.open(QIODevice::WriteOnly) && f.write(zip) == zip.size();
         },
         "Excel工作簿中没有工作表，不能导入！"},
        {"a text file named .xlsx",
         [](const QString &p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write("house,buyer\n") > 0;
         },
         "文件不是有效的Excel工作簿(.xlsx)，不能导入！"},
        {"an empty file named .xlsx",
         [](const QString &p) {
             QFile f(p);
             // Opening for writing creates an empty file.
             return f.open(QIODevice::WriteOnly);
         },
         "文件不是有效的Excel工作簿(.xlsx)，不能导入！"},
        {"no file at all", [](const QString &) { return true; }, "文件不存在!"},
    };
    int i = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The cases are numbered from 1 in table order: hostile1.xlsx, hostile2.xlsx and so on.
        const QString file = path("hostile") + QString::number(++i) + QStringLiteral(".xlsx");
        ASSERT_TRUE(c.make(file));
        // Sets Excel/MaxUnpackedBytes to this case's value while `limit` lives.
        const qx::testing::ScopedSetting limit(QStringLiteral("Excel"), QStringLiteral("MaxUnpackedBytes"),
                                               QString::fromLatin1(c.maxUnpackedBytes));
        dialogs.clear();
        EXPECT_EQ(import(file), 0);
        EXPECT_EQ(dialogs.messages(), QStringList{excelText(c.message)});
        // a refusal is a warning, not a note
        ASSERT_FALSE(dialogs.records().empty());
        EXPECT_EQ(dialogs.records().back().icon, qx::ui::Icon::Warning);
        EXPECT_EQ(buyers(), before);
        // The bureau's first house of XM0001 still has no buyer, so nothing was sent.
        EXPECT_TRUE(realty->houses(QStringLiteral("XM0001"))[0].buyerName.isEmpty());
    }
    // A workbook that is there and that the system will not read is never said to be missing.
    const QString unreadable = path("unreadable.xlsx");
    ASSERT_TRUE(writeWorkbook(unreadable, [](lxw_workbook *, lxw_worksheet *sheet) { fillRow(sheet, 3, kPerson); }));
    // Refused at its opening, or failing at its first read after the opening.
    const struct {
        int error, occurrence;
        const char *said;
    } failures[] = {{EACCES, -1, "文件读取失败!\n原因：没有读取权限"}, {EIO, 1, "文件读取失败!\n原因：磁盘读写错误"}};
    for (const auto &r : failures) {
        SCOPED_TRACE(r.said);
        dialogs.clear();
        {
            const qx::testing::FileFault refused(qx::FileStep::Read, r.error, QStringLiteral("unreadable.xlsx"), -1, r.occurrence);
            EXPECT_EQ(import(unreadable), 0);
            EXPECT_GT(refused.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{excelText(r.said)});
        ASSERT_FALSE(dialogs.records().empty());
        EXPECT_EQ(dialogs.records().back().icon, qx::ui::Icon::Warning);
        EXPECT_EQ(buyers(), before);
    }
}

TEST_F(BuyerWorkbookTest, TheDialogImportsTheChosenWorkbookForItsProject) {
    const QString file = path("dialog.xlsx");
    ASSERT_TRUE(writeWorkbook(file, [](lxw_workbook *, lxw_worksheet *sheet) { fillRow(sheet, 3, kPerson); }));
    Tfm_HouseImp dialog(nullptr, trans.get(), nullptr);
    // The project id is set in code; the field is read-only to the operator.
    dialog.edt_RRIRID->setText(QStringLiteral("XM0001"));
    dialog.edt_RRIRNAME->setText(excelText("滨江花园"));
    EXPECT_TRUE(dialog.edt_RRIRID->isReadOnly());
    // Answers the file chooser that btnSelectPath opens, so edtPath gets this path.
    dialogs.queueFile(file);
    dialog.btnSelectPath->click();
    EXPECT_EQ(dialog.edtPath->text(), file);
    qx::testing::screenshot(&dialog, QStringLiteral("realty_house_import"));
    dialog.btnImp->click();
    EXPECT_EQ(dialogs.lastMessage(), excelText("导入EXCEL成功!"));
    EXPECT_EQ(houseField(QStringLiteral("FW0001"), QStringLiteral("RRIRH_BUYERNAME")), excelText("张三"));
}

TEST_F(BuyerWorkbookTest, TheCheckedCodesAreThoseTheDictionariesGiveTheNames) {
    // The codes are found from the dictionary names. Individual is "1" and the enterprise
    // certificates are "11" and "12".
    BuyerCodes codes = BuyerCodes::fromDictionaries();
    EXPECT_EQ(codes.individual, QStringLiteral("1"));
    EXPECT_EQ(codes.enterpriseCerts, (QStringList{QStringLiteral("11"), QStringLiteral("12")}));
    // Both updates keep the names and move them to new codes: the certificate named under "12"
    // moves to "07", and the individual type moves from "1" to "0". The next read must follow the
    // names.
    exec(inv(), QStringLiteral("update SYS_DICT_ENTRY set DICTID='07' where DICTTYPEID='dict_buyercerttype' and DICTID='12'"));
    exec(inv(), QStringLiteral("update SYS_DICT_ENTRY set DICTID='0' where DICTTYPEID='dict_buyertype' and DICTID='1'"));
    codes = BuyerCodes::fromDictionaries();
    EXPECT_EQ(codes.individual, QStringLiteral("0"));
    EXPECT_EQ(codes.enterprise, QStringLiteral("2"));
    EXPECT_EQ(codes.enterpriseCerts, (QStringList{QStringLiteral("11"), QStringLiteral("07")}));
}

TEST_F(BuyerWorkbookTest, TheLayoutOfTheResourcesIsTheOneTheClientReads) {
    BuyerWorkbookLayout layout;
    QString why;
    ASSERT_TRUE(BuyerWorkbookLayout::load(BuyerWorkbookLayout::defaultPath(), layout, &why)) << why.toStdString();
    EXPECT_EQ(layout.firstRow, 3);
    EXPECT_EQ(layout.maxHouses, 5000);
    EXPECT_EQ(layout.column(buyer_col::BuyerType)->codeOf, buyer_col::BuyerTypeName);
    EXPECT_EQ(layout.column(buyer_col::CertTypeName)->dict, QStringLiteral("dict_buyercerttype"));
    // A layout whose columns moved is refused rather than read in the wrong places.
    QFile f(BuyerWorkbookLayout::defaultPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // QByteArray::replace changes every occurrence, so each column given as 3 becomes 30.
    QByteArray moved = f.readAll().replace("\"column\": 3,", "\"column\": 30,");
    const QString other = path("moved.json");
    QFile out(other);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(moved);
    out.close();
    // A layout whose columns no longer match is refused, so nothing is read from the wrong places.
    EXPECT_FALSE(BuyerWorkbookLayout::load(other, layout, &why));
}

// The files the export reads whole, each given one byte past its bound: the workbook layout (16 MiB;
// one of that size, the layout padded with blanks, is read) and the workbook the export wrote to
// its temporary file, read back to be put in place (512 MiB; one of that size is left out: it
// would be copied whole). Past its bound each is refused as too large, said with the cause, and
// an older export under the name is kept.
// bound held: realty/src/RealExcel.cpp:load
// bound held: realty/src/RealExcel.cpp:write
TEST_F(BuyerWorkbookTest, FilesThatTheExportReadsArePastTheirBoundsRefused) {
    QFile f(BuyerWorkbookLayout::defaultPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray layoutText = f.readAll();
    const QString other = path("padded.json");
    // Padding with blanks keeps the JSON valid. At exactly 16 MiB it loads; one byte more fails on
    // size alone.
    for (const auto &[size, read] : {std::pair{16 * 1024 * 1024, true}, std::pair{16 * 1024 * 1024 + 1, false}}) {
        QFile out(other);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(out.write(layoutText + QByteArray(size - layoutText.size(), ' ')), size);
        out.close();
        BuyerWorkbookLayout layout;
        QString why;
        // Cleared first, so the TooLarge checked below comes from this load and not from an
        // earlier call.
        qx::clearLastWriteCause();
        EXPECT_EQ(BuyerWorkbookLayout::load(other, layout, &why), read) << size << why.toStdString();
        if (!read) {
            EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::TooLarge);
        }
    }

    const QString file = path("buyers.xlsx");
    ASSERT_TRUE(qx::writeFileAtomic(file, "an older export"));
    dialogs.clear();
    {
        // The export's temporary file buyers.xlsx.part appears one byte past 512 MiB when it is
        // read back, so the export stops before putting it in place.
        const qx::testing::GrownAtRead grown(QStringLiteral("buyers.xlsx.part"), 512LL * 1024 * 1024 + 1);
        EXPECT_FALSE(RealExcelExport::run(QStringLiteral("XM0001"), file));
        EXPECT_EQ(grown.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("导出EXCEL异常!\n原因：文件过大")});
    QFile older(file);
    ASSERT_TRUE(older.open(QIODevice::ReadOnly));
    EXPECT_EQ(older.readAll(), QByteArray("an older export"));
}
