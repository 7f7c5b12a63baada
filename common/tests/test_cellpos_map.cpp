// Named cell positions: reading the position map and addressing the sheet by data names.
#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CellPos.h"
#include "qx/common/ConvertError.h"
#include "qx/testing/Faults.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/ProgramFolderFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <cerrno>
#include <memory>
#include <optional>

using namespace qx;
using namespace qx::common;
using cell::WorkbookOps;

namespace {

// The map of the tests: document element and section names in other cases than the code
// asks for, a name mapped twice, a name that differs only in case, a "pos" element that must
// not count, a Pos with a broken number, and a detail block.
const char *const kMap = R"(<?xml version="1.0" encoding="UTF-8"?>
<CellPos>
  <BASEPOSES>
    <Pos Dataname="CODE" Col="5" Row="7" Sheet="0" Caption="发票代码"/>
    <Pos Dataname="NUMBER" Col="5" Row="8" Sheet="0" Caption="发票号码"/>
    <Pos Dataname="CODE" Col="1" Row="1" Sheet="0" Caption="重复"/>
    <Pos Dataname="code" Col="2" Row="2" Sheet="0"/>
    <pos Dataname="LOWER" Col="3" Row="3" Sheet="0"/>
    <Pos Dataname="AMOUNT" Col="6" Row="10" Sheet="1" Caption="金额"/>
    <Pos Dataname="BROKEN" Col="x" Row="1" Sheet="0"/>
    <Pos Dataname="DATE" Col="4" Row="6" Sheet="0"/>
    <Pos Dataname="COUNT" Col="7" Row="3" Sheet="0"/>
  </BASEPOSES>
  <mxPoses>
    <Pos Dataname="ITEM" Col="2" Startrow="12" Sheet="0"/>
    <Pos Dataname="PRICE" Col="4" Startrow="12" Sheet="1"/>
  </mxPoses>
</CellPos>
)";

class CellPosTest : public qx::testing::ProgramFolderFixture {
protected:
    void SetUp() override {
        ProgramFolderFixture::SetUp();
        ASSERT_TRUE(QDir(folder->path()).mkpath(QStringLiteral("cellpos")));
        write(QStringLiteral("cellpos/021.xml"), kMap);
        cell.InsertSheet(1, 1);
        for (int s = 0; s < 2; ++s) {
            EXPECT_TRUE(cell.workbook().setCols(s, 12));
            EXPECT_TRUE(cell.workbook().setRows(s, 30));
        }
    }
    void write(const QString &relative, const QByteArray &data) {
        QFile f(folder->file(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }

    WorkbookOps cell;
};

struct PosCase {
    const char *name;
    bool found;
    int col, row, sheet;
};

TEST_F(CellPosTest, BasePositionsByName) {
    TCellPos pos(QStringLiteral("021.xml"), &cell);
    const PosCase cases[] = {
        {"CODE", true, 5, 7, 0},      // the first of two entries wins
        {"NUMBER", true, 5, 8, 0},
        {"code", true, 2, 2, 0},      // names compare with case
        {"Number", false, 0, 0, 0},
        {"LOWER", false, 0, 0, 0},    // only "Pos" elements count
        {"AMOUNT", true, 6, 10, 1},
        {"BROKEN", false, 0, 0, 0},   // a number that does not read
        {"ITEM", false, 0, 0, 0},     // detail rows are not base positions
        {"", false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        int col = -1, row = -1, sheet = -1;
        EXPECT_EQ(pos.GetPos(QString::fromUtf8(c.name), col, row, sheet), c.found) << c.name;
        const auto want = c.found ? std::tuple{c.col, c.row, c.sheet} : std::tuple{-1, -1, -1};
        EXPECT_EQ((std::tuple{col, row, sheet}), want) << c.name;
    }
    EXPECT_EQ(pos.GetCellCaption(QStringLiteral("CODE")), QStringLiteral("发票代码"));
    EXPECT_EQ(pos.GetCellCaption(QStringLiteral("DATE")), QString());
    EXPECT_EQ(pos.GetCellCaption(QStringLiteral("NONE")), QString());
}

TEST_F(CellPosTest, DetailRowsCountFromTheBlocksFirstLine) {
    TCellPos pos(QStringLiteral("021.xml"), &cell);
    struct {
        const char *name;
        int index;
        bool found;
        int col, row, sheet;
    } const cases[] = {
        {"ITEM", 1, true, 2, 12, 0},
        {"ITEM", 3, true, 2, 14, 0},
        {"PRICE", 2, true, 4, 13, 1},
        {"CODE", 1, false, 0, 0, 0},   // base positions are not detail columns
        {"item", 1, false, 0, 0, 0},
    };
    for (const auto &c : cases) {
        int col = 0, row = 0, sheet = 0;
        EXPECT_EQ(pos.GetPosByIdx(QString::fromUtf8(c.name), c.index, col, row, sheet), c.found) << c.name << c.index;
        if (c.found) {
            EXPECT_EQ((std::tuple{col, row, sheet}), (std::tuple{c.col, c.row, c.sheet})) << c.name << c.index;
        }
    }

    pos.SetCellStringByIndex(QStringLiteral("ITEM"), QStringLiteral("技术服务费"), 3);
    pos.SetCellDoubleByIndex(QStringLiteral("PRICE"), 12.5, 2);
    pos.SetCellIntegerByIndex(QStringLiteral("PRICE"), 7, 1);
    EXPECT_EQ(cell.GetCellString(2, 14, 0), QStringLiteral("技术服务费"));
    EXPECT_EQ(pos.GetCellStringByIndex(QStringLiteral("ITEM"), 3), QStringLiteral("技术服务费"));
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(4, 13, 1), 12.5);
    EXPECT_DOUBLE_EQ(pos.GetCellDoubleByIndex(QStringLiteral("PRICE"), 2), 12.5);
    EXPECT_EQ(cell.GetCellDataType(4, 12, 1), 2);   // written as a number
    EXPECT_EQ(pos.GetCellIntegerByIndex(QStringLiteral("PRICE"), 1), 7);
}

TEST_F(CellPosTest, WritesAndReadsGoToTheMappedCell) {
    TCellPos pos(QStringLiteral("021.xml"), &cell);
    pos.SetCellString(QStringLiteral("CODE"), QStringLiteral("133011240011"));
    pos.SetCellString(QStringLiteral("code"), QStringLiteral("小写"));
    pos.SetCellDouble(QStringLiteral("AMOUNT"), 1234.5);
    pos.SetCellInteger(QStringLiteral("COUNT"), 42);
    pos.SetCellDateTime(QStringLiteral("DATE"), QStringLiteral("2012-05-06"));
    pos.SetFormula(QStringLiteral("NUMBER"), QStringLiteral("COUNT_CELL"));   // does not parse: unchanged
    pos.SetFormula(QStringLiteral("NUMBER"), QStringLiteral("G3*2"));

    EXPECT_EQ(cell.GetCellString(5, 7, 0), QStringLiteral("133011240011"));
    EXPECT_EQ(cell.GetCellString(1, 1, 0), QString());   // the second CODE entry is never used
    EXPECT_EQ(cell.GetCellString(2, 2, 0), QStringLiteral("小写"));
    EXPECT_DOUBLE_EQ(cell.GetCellDouble(6, 10, 1), 1234.5);
    EXPECT_EQ(cell.GetCellDataType(7, 3, 0), 2);
    EXPECT_EQ(cell.GetFormula(5, 8, 0), QStringLiteral("G3*2"));
    EXPECT_DOUBLE_EQ(pos.GetCellDouble(QStringLiteral("NUMBER")), 84);

    EXPECT_EQ(pos.GetCellString(QStringLiteral("CODE")), QStringLiteral("133011240011"));
    EXPECT_EQ(pos.GetCellInteger(QStringLiteral("COUNT")), 42);
    EXPECT_EQ(pos.GetCellDateTime(QStringLiteral("DATE")), QDateTime(QDate(2012, 5, 6), QTime(0, 0)));

    pos.SetFormula(QStringLiteral("NUMBER"), QString());
    EXPECT_EQ(cell.GetFormula(5, 8, 0), QString());
}

TEST_F(CellPosTest, InputRulesGoToTheMappedCell) {
    TCellPos pos(QStringLiteral("021.xml"), &cell);
    pos.SetCellInput(QStringLiteral("CODE"), 5);
    pos.SetCellMinus(QStringLiteral("AMOUNT"), 5);
    pos.SetCellLimitText(QStringLiteral("NUMBER"), 8);
    pos.SetDropListCell(QStringLiteral("DATE"), QStringLiteral("现金\n转账"));
    const int red = cell.FindColorIndex(WorkbookOps::RGB(255, 0, 0), 1);
    pos.SetCellBackColor(QStringLiteral("COUNT"), red);

    EXPECT_EQ(cell.GetCellInput(5, 7, 0), 5);
    EXPECT_EQ(cell.GetCellMinus(6, 10, 1), 5);
    const auto &wb = cell.workbook();
    EXPECT_EQ(wb.inputRule(5, 8, 0).limitText, 8);
    EXPECT_EQ(wb.inputRule(4, 6, 0).dropItems, (QStringList{QStringLiteral("现金"), QStringLiteral("转账")}));
    EXPECT_EQ(wb.inputRule(4, 6, 0).dropStyle, 4);
    EXPECT_EQ(wb.style(7, 3, 0).background, wb.paletteColor(red));
}

TEST_F(CellPosTest, UnmappedNamesChangeNothingAndReadEmpty) {
    TCellPos pos(QStringLiteral("021.xml"), &cell);
    cell.SetCellString(5, 7, 0, QStringLiteral("x"));
    const quint64 before = cell.workbook().revision();
    const QString none = QStringLiteral("NOSUCHNAME");
    pos.SetCellString(none, QStringLiteral("a"));
    pos.SetCellDouble(none, 1);
    pos.SetCellInteger(none, 1);
    pos.SetCellDateTime(none, QStringLiteral("2012-01-01"));
    pos.SetCellLimitText(none, 3);
    pos.SetDropListCell(none, QStringLiteral("a"));
    pos.SetCellMinus(none, 1);
    pos.SetCellInput(none, 5);
    pos.SetCellBackColor(none, 1);
    pos.SetFormula(none, QStringLiteral("1+1"));
    pos.SetCellStringByIndex(none, QStringLiteral("a"), 1);
    pos.SetCellDoubleByIndex(none, 1, 1);
    pos.SetCellIntegerByIndex(none, 1, 1);
    pos.SetCellString(QStringLiteral("BROKEN"), QStringLiteral("a"));
    EXPECT_EQ(cell.workbook().revision(), before);

    EXPECT_EQ(pos.GetCellString(none), QString());
    EXPECT_EQ(pos.GetCellDouble(none), 0);
    EXPECT_EQ(pos.GetCellInteger(none), 0);
    EXPECT_EQ(pos.GetCellIntegerByIndex(none, 2), 0);
    EXPECT_EQ(pos.GetCellDateTime(none), QDateTime(QDate(1899, 12, 30), QTime(0, 0)));
    EXPECT_EQ(pos.GetCellStringByIndex(none, 1), QString());
}

TEST_F(CellPosTest, IntegerReadOfATextThatIsNoWholeNumberRaises) {
    TCellPos pos(QStringLiteral("021.xml"), &cell);
    const struct {
        const char *text;
        bool ok;
        int value;
    } cases[] = {{"17", true, 17}, {" -3 ", true, -3}, {"", false, 0}, {"12.5", false, 0}, {"abc", false, 0},
                 {"99999999999", false, 0}};
    for (const auto &c : cases) {
        cell.SetCellString(7, 3, 0, QString::fromUtf8(c.text));
        if (c.ok) {
            EXPECT_EQ(pos.GetCellInteger(QStringLiteral("COUNT")), c.value) << c.text;
        } else {
            EXPECT_THROW(pos.GetCellInteger(QStringLiteral("COUNT")), ConvertError) << c.text;
        }
    }
    cell.SetCellString(2, 12, 0, QString());
    EXPECT_THROW(pos.GetCellIntegerByIndex(QStringLiteral("ITEM"), 1), ConvertError);
}

TEST_F(CellPosTest, ControlIsBoundLater) {
    TCellPos pos(QStringLiteral("021.xml"), nullptr);
    pos.SetCellString(QStringLiteral("CODE"), QStringLiteral("lost"));   // no control: nothing
    EXPECT_EQ(pos.GetCellString(QStringLiteral("CODE")), QString());
    int c, r, s;
    EXPECT_TRUE(pos.GetPos(QStringLiteral("CODE"), c, r, s));   // the map needs no control
    pos.SetCellBB(&cell);
    pos.SetCellString(QStringLiteral("CODE"), QStringLiteral("kept"));
    EXPECT_EQ(cell.GetCellString(5, 7, 0), QStringLiteral("kept"));

    WorkbookOps other;
    pos.SetCellBB(&other);
    EXPECT_EQ(pos.GetCellString(QStringLiteral("CODE")), QString());
}

// A map that cannot be had is never an empty map: the constructor raises with the cause, and what
// the operator reads names the map and the cause. A name from data never leaves cellpos/: one
// that points beside it or elsewhere loads nothing, as a missing map.
// bound held: common/src/formats/CellPos.cpp:TCellPos
TEST_F(CellPosTest, AMapThatCannotBeHadRaisesWithItsCause) {
    write(QStringLiteral("outside.xml"), kMap);
    write(QStringLiteral("cellpos/broken.xml"), "<CellPos><Baseposes><Pos Dataname=\"CODE\"");
    write(QStringLiteral("cellpos/empty.xml"), "");
    write(QStringLiteral("cellpos/huge.xml"), QByteArray(8 * 1024 * 1024 + 1, ' '));
    ASSERT_TRUE(QDir(folder->path()).mkpath(QStringLiteral("cellpos/folder.xml")));
    const QString absolute = folder->file(QStringLiteral("outside.xml"));
    const std::pair<QString, const char *> cases[] = {
        {QStringLiteral("../outside.xml"), "文件不存在"}, {absolute, "文件不存在"},
        {QStringLiteral("sub/021.xml"), "文件不存在"},    {QStringLiteral(".."), "文件不存在"},
        {QString(), "文件不存在"},                        {QStringLiteral("missing.xml"), "文件不存在"},
        {QStringLiteral("broken.xml"), "文件内容已损坏"}, {QStringLiteral("empty.xml"), "文件内容已损坏"},
        {QStringLiteral("huge.xml"), "文件过大"},         {QStringLiteral("folder.xml"), "同名文件夹占用了文件的位置"},
    };
    for (const auto &[name, cause] : cases) {
        SCOPED_TRACE(name.toStdString());
        clearLastWriteCause();
        try {
            TCellPos pos(name, &cell);
            ADD_FAILURE() << "the map was taken";
        } catch (const ReadError &e) {
            EXPECT_EQ(e.text(), QStringLiteral("加载数据位置文件错误【%1】\n原因：").arg(name) + QString::fromUtf8(cause));
            EXPECT_EQ(causeText(lastWriteCause()), QString::fromUtf8(cause));
        }
    }
    EXPECT_EQ(TCellPos::mapPath(QStringLiteral("021.xml")), folder->file(QStringLiteral("cellpos/021.xml")));
    // A read the system refuses names its cause, and a later read of the same map succeeds.
    {
        qx::testing::FileFault refused(FileStep::Read, EACCES, QStringLiteral("021.xml"));
        EXPECT_THROW(
            {
                try {
                    TCellPos pos(QStringLiteral("021.xml"), &cell);
                } catch (const ReadError &e) {
                    EXPECT_EQ(e.cause(), WriteCause::NoReadPermission);
                    throw;
                }
            },
            ReadError);
        EXPECT_EQ(refused.hits(), 1);
    }
    TCellPos again(QStringLiteral("021.xml"), &cell);
    int c, r, s;
    EXPECT_TRUE(again.GetPos(QStringLiteral("CODE"), c, r, s));
    clearLastWriteCause();
}

// Every position map and every template the program ships, found in the program folder the build
// lays out: with its read refused or the file gone, the loader answers no map and no workbook but
// a failure whose words name the file and whose cause is the system's.
TEST_F(CellPosTest, EveryShippedMapAndTemplateThatCannotBeReadIsAFailureWithItsCause) {
    const QDir dist(qx::testing::distDir());
    const QStringList maps = QDir(dist.filePath(QStringLiteral("cellpos"))).entryList(QDir::Files);
    const QStringList templates = QDir(dist.filePath(QStringLiteral("cll"))).entryList(QDir::Files);
    ASSERT_FALSE(maps.isEmpty());
    ASSERT_FALSE(templates.isEmpty());
    ASSERT_TRUE(qx::testing::copyTree(dist.filePath(QStringLiteral("cellpos")), folder->file(QStringLiteral("cellpos"))));
    const auto mapFailure = [&](const QString &name) {
        try {
            TCellPos pos(name, &cell);
        } catch (const ReadError &e) {
            return e.text();
        }
        return QString();
    };
    for (const QString &name : maps) {
        SCOPED_TRACE(name.toStdString());
        {
            qx::testing::FileFault refused(FileStep::Read, EACCES, QStringLiteral("cellpos/") + name);
            EXPECT_EQ(mapFailure(name), QStringLiteral("加载数据位置文件错误【%1】\n原因：没有读取权限").arg(name));
            EXPECT_EQ(refused.hits(), 1);
        }
        EXPECT_EQ(mapFailure(name), QString());  // the map itself is sound
        ASSERT_TRUE(QFile::remove(folder->file(QStringLiteral("cellpos/") + name)));
        EXPECT_EQ(mapFailure(name), QStringLiteral("加载数据位置文件错误【%1】\n原因：文件不存在").arg(name));
    }
    for (const QString &name : templates) {
        SCOPED_TRACE(name.toStdString());
        WorkbookOps book;
        {
            qx::testing::FileFault refused(FileStep::Read, EACCES, QStringLiteral("cll/") + name);
            EXPECT_EQ(book.OpenFile(dist.filePath(QStringLiteral("cll/") + name), QString()), qx::cell::OpenCode::FileMissing);
            EXPECT_EQ(book.OpenFailureText(), QStringLiteral("加载数据模板错误【%1】\n原因：没有读取权限").arg(name));
            EXPECT_EQ(refused.hits(), 1);
        }
        EXPECT_EQ(book.OpenFile(folder->file(QStringLiteral("removed/") + name), QString()), qx::cell::OpenCode::FileMissing);
        EXPECT_EQ(book.OpenFailureText(), QStringLiteral("加载数据模板错误【%1】\n原因：文件不存在").arg(name));
        EXPECT_TRUE(book.GetFileName().isEmpty());
    }
    clearLastWriteCause();
}

TEST_F(CellPosTest, AnIncompleteMapFindsWhatItLacksNowhere) {
    write(QStringLiteral("cellpos/nobase.xml"),
          "<CellPos><Mxposes><Pos Dataname=\"ITEM\" Col=\"2\" Startrow=\"4\" Sheet=\"0\"/></Mxposes></CellPos>");
    int c, r, s;
    TCellPos nobase(QStringLiteral("nobase.xml"), &cell);
    EXPECT_FALSE(nobase.GetPos(QStringLiteral("ITEM"), c, r, s));
    EXPECT_TRUE(nobase.GetPosByIdx(QStringLiteral("ITEM"), 2, c, r, s));
    EXPECT_EQ(r, 5);
}

TEST_F(CellPosTest, GbkMapsReadTheirCaptions) {
    const QString text = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"GBK\"?><CellPos><Baseposes>"
        "<Pos Dataname=\"RECVNAME\" Col=\"3\" Row=\"4\" Sheet=\"0\" Caption=\"付款方名称\"/>"
        "</Baseposes></CellPos>");
    write(QStringLiteral("cellpos/gbk.xml"), gbk::encode(text));
    TCellPos pos(QStringLiteral("gbk.xml"), &cell);
    EXPECT_EQ(pos.GetCellCaption(QStringLiteral("RECVNAME")), QStringLiteral("付款方名称"));
    pos.SetCellString(QStringLiteral("RECVNAME"), QStringLiteral("甲公司"));
    EXPECT_EQ(cell.GetCellString(3, 4, 0), QStringLiteral("甲公司"));
}

// A drop cell is declared by data names with the cell of its code only where both are mapped on
// one sheet: a name on another sheet than its code, or a code the map lacks, declares nothing and
// leaves a declaration made before as it was.
TEST_F(CellPosTest, ADropCellIsDeclaredByNamesOnlyWithACodeOnItsSheet) {
    TCellPos pos(QStringLiteral("021.xml"), &cell);
    const auto declared = [&](int col, int row, int sheet) { return cell.workbook().dropCodeCell(col, row, sheet); };
    pos.SetDropCodeCell(QStringLiteral("NUMBER"), QStringLiteral("CODE"));
    EXPECT_EQ(declared(5, 8, 0), (cell::CellAddress{5, 7, 0}));
    pos.SetDropCodeCell(QStringLiteral("NUMBER"), QStringLiteral("NONE"));
    EXPECT_EQ(declared(5, 8, 0), (cell::CellAddress{5, 7, 0}));
    pos.SetDropCodeCell(QStringLiteral("AMOUNT"), QStringLiteral("CODE"));
    EXPECT_FALSE(declared(6, 10, 1));
    pos.SetDropCodeCell(QStringLiteral("NONE"), QStringLiteral("CODE"));
    for (int s = 0; s < 2; ++s) EXPECT_EQ(cell.workbook().dropCodeCells(s, cell::Range(1, 1, 11, 29)).size(), s == 0 ? 1u : 0u);
}

// A map brought by a package may put a code anywhere on its name's sheet: beside the name on its
// row, below it in its column, before it on both, listed before or after the name. The code cell
// declared is the one the map names, and a name written by its data name empties it. A code on a
// later sheet than its name declares nothing.
TEST_F(CellPosTest, ADropCellTakesTheCodeCellItsMapNamesWhereverItStands) {
    struct Case {
        const char *what;
        const char *poses;   // the map's Baseposes
        cell::CellAddress name;
        std::optional<cell::CellAddress> code;   // none: nothing is declared
    };
    const Case cases[] = {
        {"the code beside the name, listed first",
         R"(<Pos Dataname="PAYID" Col="9" Row="4" Sheet="0"/><Pos Dataname="PAYNAME" Col="3" Row="4" Sheet="0"/>)",
         {3, 4, 0}, cell::CellAddress{9, 4, 0}},
        {"the code below the name", R"(<Pos Dataname="PAYNAME" Col="3" Row="4" Sheet="0"/><Pos Dataname="PAYID" Col="3" Row="6" Sheet="0"/>)",
         {3, 4, 0}, cell::CellAddress{3, 6, 0}},
        {"the code before the name on the second sheet",
         R"(<Pos Dataname="PAYNAME" Col="8" Row="9" Sheet="1"/><Pos Dataname="PAYID" Col="2" Row="5" Sheet="1"/>)",
         {8, 9, 1}, cell::CellAddress{2, 5, 1}},
        {"the code on a later sheet than the name",
         R"(<Pos Dataname="PAYNAME" Col="3" Row="4" Sheet="0"/><Pos Dataname="PAYID" Col="9" Row="4" Sheet="1"/>)", {3, 4, 0},
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        write(QStringLiteral("cellpos/pack.xml"), QByteArray("<CellPos><Baseposes>") + c.poses + "</Baseposes></CellPos>");
        WorkbookOps sheet;
        sheet.InsertSheet(1, 1);
        for (int s = 0; s < 2; ++s) ASSERT_TRUE(sheet.workbook().setCols(s, 12));
        TCellPos pos(QStringLiteral("pack.xml"), &sheet);
        pos.SetDropCodeCell(QStringLiteral("PAYNAME"), QStringLiteral("PAYID"));
        EXPECT_EQ(sheet.workbook().dropCodeCell(c.name.col, c.name.row, c.name.sheet), c.code);
        if (!c.code) continue;
        pos.SetCellString(QStringLiteral("PAYNAME"), QStringLiteral("现金"));
        pos.SetCellString(QStringLiteral("PAYID"), QStringLiteral("01"));
        pos.SetCellString(QStringLiteral("PAYNAME"), QStringLiteral("转帐"));
        EXPECT_EQ(sheet.GetCellString(c.code->col, c.code->row, c.code->sheet), QString());
        EXPECT_EQ(sheet.GetCellString(c.name.col, c.name.row, c.name.sheet), QStringLiteral("转帐"));
    }
}

}  // namespace
