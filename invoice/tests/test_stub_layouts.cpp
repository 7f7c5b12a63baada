// The layout table of the stub-record templates: the positions each layout answers, and for every
// template the cells its save statements bind for the columns the layout reads and writes.
#include "StubRecordSupport.h"
#include "qx/cell/SheetOps.h"
#include "qx/ProgramFolder.h"
#include "qx/testing/Faults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <QRegularExpression>

#include <functional>
#include <optional>
#include <type_traits>

using namespace qx::invoice;
using F = StubField;
using I = StubItem;

namespace {

QString a1(int col, int row) {
    QString letters;
    for (int c = col; c > 0; c = (c - 1) / 26) letters.prepend(QChar('A' + (c - 1) % 26));
    return letters + QString::number(row);
}

// column -> value of an insert statement ("CUL_PAYNAME" -> ":D9").
QMap<QString, QString> bindings(const QString &sql) {
    static const QRegularExpression re(QStringLiteral("^insert\\s+into\\s+\\w+\\s*\\((.*?)\\)\\s*values\\s*\\((.*)\\)\\s*$"),
                                       QRegularExpression::CaseInsensitiveOption |
                                           QRegularExpression::DotMatchesEverythingOption);
    const auto m = re.match(sql.trimmed());
    QMap<QString, QString> out;
    if (!m.hasMatch()) return out;
    const QStringList cols = m.captured(1).split(QLatin1Char(','));
    const QStringList vals = m.captured(2).split(QLatin1Char(','));
    for (int i = 0; i < cols.size() && i < vals.size(); ++i) out.insert(cols[i].trimmed(), vals[i].trimmed());
    return out;
}

struct Pos {
    int col, row;
};

}  // namespace

// One case table over the nine layouts: positions of the fields the layouts differ in.
TEST(StubLayouts, PositionsOfEachLayout) {
    struct Case {
        const char *model;
        StubField field;
        Pos at;
    };
    const Case cases[] = {
        {"001", F::SumAmt, {11, 17}},        {"002", F::SumAmt, {11, 19}},        {"003", F::SumAmt, {11, 17}},
        {"004", F::SumAmt, {11, 19}},        {"009", F::SumAmt, {4, 17}},         {"013", F::SumAmt, {11, 18}},
        {"014", F::SumAmt, {11, 18}},        {"021", F::SumAmt, {11, 19}},        {"022", F::SumAmt, {11, 13}},
        {"001", F::InvoiceUserName, {11, 22}}, {"004", F::InvoiceUserName, {11, 26}},
        {"002", F::ExchangeRate, {4, 18}},   {"001", F::ExchangeRate, {0, 0}},    {"003", F::ExchangeRate, {0, 0}},
        {"003", F::FreightBatch, {5, 18}},   {"004", F::FreightBatch, {5, 20}},   {"012", F::TargetAddress, {12, 21}},
        {"009", F::CurCode, {3, 24}},        {"009", F::CurNum, {3, 25}},         {"013", F::CurCode, {4, 7}},
        {"009", F::PayBank, {0, 0}},         {"013", F::TaxBit, {11, 20}},        {"014", F::RepRtpType, {4, 23}},
        {"021", F::PayName, {0, 0}},         {"021", F::ZF2, {13, 15}},           {"022", F::JSJE3, {13, 12}},
        {"022", F::PayerType, {14, 19}},     {"021", F::TtName, {7, 6}},          {"014", F::TaxTotal, {0, 0}},
    };
    for (const Case &c : cases) {
        const StubLayout *l = stubLayoutOf(QString::fromLatin1(c.model));
        ASSERT_NE(l, nullptr) << c.model;
        EXPECT_EQ(l->col[int(c.field)], c.at.col) << c.model << " " << stubFieldName(c.field).toStdString();
        if (c.at.col) {
            EXPECT_EQ(l->row[int(c.field)], c.at.row) << c.model << " " << stubFieldName(c.field).toStdString();
        }
    }
    // Numbers of a family share its layout; the others have none.
    EXPECT_EQ(stubLayoutOf(QStringLiteral("006")), stubLayoutOf(QStringLiteral("002")));
    EXPECT_EQ(stubLayoutOf(QStringLiteral("012")), stubLayoutOf(QStringLiteral("004")));
    for (const char *none : {"015", "016", "017", "018", "019", "020", "023", ""})
        EXPECT_EQ(stubLayoutOf(QString::fromLatin1(none)), nullptr) << none;
    EXPECT_EQ(stubLayouts().size(), 9u);
}

// For every template number: the layout's position of each field the showing step fills from a
// stored column is the cell the template's statement binds for that column, and the template
// carries its own number where the reversal check reads it.
TEST_F(StubTest, EveryLayoutPositionIsTheCellItsTemplateBinds) {
    static const std::pair<const char *, StubItem> itemColumns[] = {
        {"IT_CODE", I::ItId},   {"CULS_FOOTITEM", I::FootItem}, {"CULS_UNIT", I::Unit},
        {"CULS_PRICE", I::Price}, {"CULS_PRICEFORG", I::PriceForg}, {"CULS_NUM", I::Num},
        {"CULS_PAYLIMIT", I::PayLimit}, {"CULS_RECVTIME", I::RecvTime}, {"CULS_FOOTSUMRMB", I::FootSumRmb}};
    static const std::pair<const char *, StubItem> collectedColumns[] = {
        {"CULS_REPITEM", I::RepItem_Df}, {"CULS_UNIT", I::Unit_Df}, {"CULS_PRICE", I::Price_Df},
        {"CULS_PRICEFORG", I::PriceForg_Df}, {"CULS_NUM", I::Num_Df}};
    for (const QString &model : stubTemplateNumbers()) {
        SCOPED_TRACE(model.toStdString());
        const StubLayout &l = *stubLayoutOf(model);
        const QString file = qx::common::TInvoiceCommonClass::GetCellFileName(model);
        qx::cell::WorkbookOps book;
        ASSERT_EQ(book.OpenFile(qx::programPath(QStringLiteral("cll/") + file), QString()), 1) << file.toStdString();
        const int cols = book.GetCols(0), rows = book.GetRows(0);
        EXPECT_EQ(book.GetCellString(l.col[int(F::ModelType)], l.row[int(F::ModelType)], 0), model);

        const auto main = bindings(book.GetCellString(cols - 1, 1, 0));
        ASSERT_FALSE(main.isEmpty());
        EXPECT_EQ(main.value(QStringLiteral("CUL_MODELTYPE")), QLatin1Char('\'') + model + QLatin1Char('\''));
        auto expectBound = [&](const QMap<QString, QString> &b, const QString &column, int col, int row, const QString &what) {
            const QString value = b.value(column);
            if (!value.startsWith(QLatin1Char(':')) || value.startsWith(QStringLiteral(":CUL_")) ||
                value.startsWith(QStringLiteral(":ZB")))
                return;
            EXPECT_EQ(value, QLatin1Char(':') + a1(col, row)) << what.toStdString() << " " << column.toStdString();
        };
        int checked = 0;
        for (const StubLoad &load : l.load) {
            if (!load.column || !l.has(load.field)) continue;
            if (load.conv != StubConv::Text && load.conv != StubConv::Stamp && load.conv != StubConv::Day &&
                load.conv != StubConv::Number && load.conv != StubConv::Money)
                continue;
            if (load.field == F::OldCode || load.field == F::OldNum || load.field == F::InoviceCode) continue;
            expectBound(main, QString::fromLatin1(load.column), l.col[int(load.field)], l.row[int(load.field)],
                        stubFieldName(load.field));
            ++checked;
        }
        EXPECT_GE(checked, 8);
        for (auto [column, field] : {std::pair{"CUL_SUMRMB", F::SumAmt}, std::pair{"CUL_SOURINVOICECODE", F::SourInvoiceCode},
                                     std::pair{"CUL_SOURSTARTNUM", F::SourStartNum}})
            expectBound(main, QString::fromLatin1(column), l.col[int(field)], l.row[int(field)], stubFieldName(field));

        // Every item statement stands on a row the stub save runs (its first column is filled for
        // the fee rows); the roll form keeps its item statements in the second statement column.
        int itemStatements = 0;
        for (int row = 1; row < rows; ++row) {
            for (const int col : {cols - 3, cols - 2}) {
                const QString text = book.GetCellString(col, row, 0);
                if (text.trimmed().isEmpty()) continue;
                const auto b = bindings(text);
                const bool collected = text.contains(QStringLiteral("_REPITEM"), Qt::CaseInsensitive);
                if (!collected) ++itemStatements;
                if (l.items == StubItems::Auction || l.items == StubItems::Vehicle) {
                    EXPECT_FALSE(book.GetCellString(2, row, 0).trimmed().isEmpty()) << "fee statement on row " << row;
                    const QString fee = b.value(QStringLiteral("CULS_FOOTITEM"));
                    const int which = fee == QStringLiteral("'佣金'") ? 0 : fee == QStringLiteral("'手续费'") ? 1 : 2;
                    if (l.items == StubItems::Auction) {
                        const bool buyer = b.value(QStringLiteral("CULS_PAYLIMIT")) == QStringLiteral("'01'");
                        const StubField f = StubField(int(buyer ? F::YJ1 : F::YJ2) + which);
                        expectBound(b, QStringLiteral("CULS_FOOTSUMRMB"), l.col[int(f)], l.row[int(f)], stubFieldName(f));
                    } else {
                        for (auto [column, first] : {std::pair{"CULS_UNIT", F::DW1}, std::pair{"CULS_PRICE", F::DJ1},
                                                     std::pair{"CULS_NUM", F::SL1}, std::pair{"CULS_FOOTSUMRMB", F::JSJE1}}) {
                            const StubField f = StubField(int(first) + which);
                            expectBound(b, QString::fromLatin1(column), l.col[int(f)], l.row[int(f)], stubFieldName(f));
                        }
                    }
                    continue;
                }
                const int index = row - l.itemRowOffset;
                ASSERT_GE(index, 1) << row;
                EXPECT_EQ(b.value(QStringLiteral("CULS_ITEMINDEX")), QString::number(index - 1));
                // A foreign-currency row keeps its amount in the foreign column of the statement.
                const bool foreign = l.has(I::PriceForg);
                for (auto [column, f] : collected ? std::vector(std::begin(collectedColumns), std::end(collectedColumns))
                                                  : std::vector(std::begin(itemColumns), std::end(itemColumns))) {
                    QString c = QString::fromLatin1(column);
                    if (foreign && f == I::FootSumRmb) c = QStringLiteral("CULS_FOOTSUMFORG");
                    if (l.has(f)) expectBound(b, c, l.itemCol[int(f)], row, stubItemName(f));
                }
            }
        }
        const int expected = l.items == StubItems::Auction ? 6 : l.items == StubItems::Vehicle ? 3 : 5;
        EXPECT_EQ(itemStatements, expected);
    }
}

namespace {

// Whether an entry is an object of exactly `Class`, derived from `Base`.
template <class Class, class Base>
bool isOf(const TInvoiceCell &entry) {
    return typeid(entry) == typeid(Class) && std::is_base_of_v<Base, Class>;
}

}  // namespace

// The two entries of each template number are objects of the classes of that number: the second
// derived from the first, and a template on the layout of a lower number derived from its classes.
TEST_F(StubTest, EachTemplateNumberMakesTheEntryClassesOfItsNumber) {
    struct Case {
        const char *number;
        bool (*first)(const TInvoiceCell &);
        bool (*second)(const TInvoiceCell &);
    };
    const Case cases[] = {
        {"001", isOf<TInvoiceCell_001_01, TInvoiceCell>, isOf<TInvoiceCell_001_02, TInvoiceCell_001_01>},
        {"002", isOf<TInvoiceCell_002_01, TInvoiceCell>, isOf<TInvoiceCell_002_02, TInvoiceCell_002_01>},
        {"003", isOf<TInvoiceCell_003_01, TInvoiceCell>, isOf<TInvoiceCell_003_02, TInvoiceCell_003_01>},
        {"004", isOf<TInvoiceCell_004_01, TInvoiceCell>, isOf<TInvoiceCell_004_02, TInvoiceCell_004_01>},
        {"005", isOf<TInvoiceCell_005_01, TInvoiceCell_001_01>, isOf<TInvoiceCell_005_02, TInvoiceCell_001_02>},
        {"006", isOf<TInvoiceCell_006_01, TInvoiceCell_002_01>, isOf<TInvoiceCell_006_02, TInvoiceCell_002_02>},
        {"007", isOf<TInvoiceCell_007_01, TInvoiceCell_003_01>, isOf<TInvoiceCell_007_02, TInvoiceCell_003_02>},
        {"008", isOf<TInvoiceCell_008_01, TInvoiceCell_004_01>, isOf<TInvoiceCell_008_02, TInvoiceCell_004_02>},
        {"009", isOf<TInvoiceCell_009_01, TInvoiceCell>, isOf<TInvoiceCell_009_02, TInvoiceCell_009_01>},
        {"010", isOf<TInvoiceCell_010_01, TInvoiceCell_002_01>, isOf<TInvoiceCell_010_02, TInvoiceCell_002_02>},
        {"011", isOf<TInvoiceCell_011_01, TInvoiceCell_003_01>, isOf<TInvoiceCell_011_02, TInvoiceCell_003_02>},
        {"012", isOf<TInvoiceCell_012_01, TInvoiceCell_004_01>, isOf<TInvoiceCell_012_02, TInvoiceCell_004_02>},
        {"013", isOf<TInvoiceCell_013_01, TInvoiceCell>, isOf<TInvoiceCell_013_02, TInvoiceCell_013_01>},
        {"014", isOf<TInvoiceCell_014_01, TInvoiceCell>, isOf<TInvoiceCell_014_02, TInvoiceCell_014_01>},
        {"021", isOf<TInvoiceCell_021_01, TInvoiceCell>, isOf<TInvoiceCell_021_02, TInvoiceCell_021_01>},
        {"022", isOf<TInvoiceCell_022_01, TInvoiceCell>, isOf<TInvoiceCell_022_02, TInvoiceCell_022_01>},
    };
    auto &form = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    QStringList numbers;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.number);
        const QString number = QString::fromLatin1(c.number);
        numbers << number;
        const auto first = form.GetSelectInvoiceCell_01(number, 0, QStringLiteral("0"));
        const auto second = form.GetSelectInvoiceCell_02(number, 0, QStringLiteral("0"));
        ASSERT_TRUE(first && second);
        EXPECT_TRUE(c.first(*first)) << typeid(*first).name();
        EXPECT_TRUE(c.second(*second)) << typeid(*second).name();
        EXPECT_EQ(first->entry(), StubEntry::First);
        EXPECT_EQ(second->entry(), StubEntry::Second);
    }
    EXPECT_EQ(numbers, stubTemplateNumbers());
    EXPECT_EQ(form.GetSelectInvoiceCell_01(QStringLiteral("015"), 0, QStringLiteral("0")), nullptr);
}

// A template that is there and cannot be read is never said to be missing: the message names the
// file and the cause, as a warning. One that is not there is said to be missing. Whatever the failure, the next
// template opens as if none had failed before it.
TEST_F(StubTest, ATemplateThatDoesNotOpenIsSaidWithItsCause) {
    auto &form = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    const QString file = QStringLiteral("fp002.cll");
    const QString path = qx::programPath(QStringLiteral("cll/") + file);
    QByteArray good;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        good = f.readAll();  // plain read: the test's own copy of the template to put back
    }
    ASSERT_GT(good.size(), 16);
    const auto put = [&](const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(bytes), bytes.size());
    };
    const QString unreadable = QStringLiteral("加载数据模板错误【fp002.cll】\n原因：");
    const struct {
        const char *name;
        std::function<void()> make;
        int readError;  // the system's answer to the read, 0: none
        QString said;
    } cases[] = {
        {"unreadable", [] {}, EACCES, unreadable + QStringLiteral("没有读取权限")},
        {"a read the disk fails", [] {}, EIO, unreadable + QStringLiteral("磁盘读写错误")},
        {"a folder in its place",
         [&] { ASSERT_TRUE(QFile::remove(path) && QDir().mkdir(path)); }, 0,
         unreadable + QStringLiteral("同名文件夹占用了文件的位置")},
        {"empty", [&] { put({}); }, 0, unreadable + QStringLiteral("文件内容已损坏")},
        {"one byte", [&] { put(good.left(1)); }, 0, unreadable + QStringLiteral("文件内容已损坏")},
        {"cut short", [&] { put(good.left(good.size() / 2)); }, 0, unreadable + QStringLiteral("文件内容已损坏")},
        {"a file of another kind", [&] { put(QByteArray("PK\x03\x04", 4) + QByteArray(64, '\0')); }, 0,
         unreadable + QStringLiteral("文件内容已损坏")},
        {"not there", [&] { ASSERT_TRUE(QFile::remove(path)); }, 0,
         QStringLiteral("加载数据模板错误,文件名为【fp002.cll】的模板文件不存在！\n原因：文件不存在")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(c.make());
        dialogs.clear();
        {
            std::optional<qx::testing::FileFault> refused;
            if (c.readError) refused.emplace(qx::FileStep::Read, c.readError, QStringLiteral("cll/") + file);
            const auto cell = form.GetSelectInvoiceCell_01(QStringLiteral("002"), 0, QStringLiteral("0"));
            ASSERT_TRUE(cell);
            EXPECT_FALSE(cell->TemplateOpened);
            if (refused) {
                EXPECT_EQ(refused->hits(), 1);
            }
        }
        EXPECT_EQ(dialogs.messages(), QStringList{c.said});
        // Said as a warning: the form stays open and the operator may pick another template.
        for (const auto &r : dialogs.records()) EXPECT_EQ(r.icon, qx::ui::Icon::Warning) << r.text.toStdString();
        // The file is left as it was found, and the next template opens without a word.
        if (c.readError) {
            EXPECT_EQ(QFileInfo(path).size(), good.size());
        }
        dialogs.clear();
        const auto next = form.GetSelectInvoiceCell_01(QStringLiteral("001"), 0, QStringLiteral("0"));
        ASSERT_TRUE(next && next->TemplateOpened);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
        if (QFileInfo(path).isDir()) {
            ASSERT_TRUE(QDir(path).removeRecursively());
        }
        put(good);
        dialogs.clear();
        const auto again = form.GetSelectInvoiceCell_01(QStringLiteral("002"), 0, QStringLiteral("0"));
        ASSERT_TRUE(again && again->TemplateOpened);
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    }
    // A name stored for the template that leaves the template folder names no template there: it
    // is said to be missing, though no file was tried, whatever the sheet opened last, and though a
    // template lies where the name leads.
    const QString one = qx::programPath(QStringLiteral("cll/fp001.cll"));
    ASSERT_TRUE(QDir().mkpath(qx::programPath(QStringLiteral("cll/sub"))));
    ASSERT_TRUE(QFile::copy(one, qx::programPath(QStringLiteral("cll/sub/fp001.cll"))));
    ASSERT_TRUE(QFile::copy(one, qx::programPath(QStringLiteral("fp001.cll"))));
    for (const QString &name : {QStringLiteral("../fp001.cll"), QStringLiteral("sub/fp001.cll")}) {
        SCOPED_TRACE(name.toStdString());
        const auto opened = form.GetSelectInvoiceCell_01(QStringLiteral("001"), 0, QStringLiteral("0"));
        ASSERT_TRUE(opened && opened->TemplateOpened);
        exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLNAME=:N where ZPT_ID='002'"), {{QStringLiteral("N"), name}});
        dialogs.clear();
        const auto outside = form.GetSelectInvoiceCell_01(QStringLiteral("002"), 0, QStringLiteral("0"));
        ASSERT_TRUE(outside);
        EXPECT_FALSE(outside->TemplateOpened);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("加载数据模板错误,文件名为【%1】的模板文件不存在！\n原因：文件不存在").arg(name)});
    }
}
