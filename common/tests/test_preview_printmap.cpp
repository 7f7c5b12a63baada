// Print cell maps: reading the map, copying one data row into the print template, printing one
// page per data row.
#include "test_preview_support.h"

#include "qx/Gbk.h"
#include "qx/cellview/TCell.h"
#include "qx/common/ConvertError.h"
#include "qx/testing/Faults.h"

#include <cerrno>

using namespace qx;
using namespace qx::common;

namespace {

TEST(PrintCellRef, ValuesNameACellWithTheDataRowFillingIn) {
    const struct {
        const char *line;
        PrintCellRef cell;
    } ok[] = {
        {"a=0_3_5", {0, 3, 5}},     // sheet, column and row: always that cell
        {"b=1_2", {1, 2, 9}},       // sheet and column: the data row
        {"c=7", {0, 7, 9}},         // column: sheet 0, the data row
        {"名称 = 2_10_4 ", {2, 10, 4}},
        {"0_1_1", {0, 1, 1}},       // a bare value
    };
    for (const auto &c : ok) EXPECT_EQ(parsePrintCellRef(QString::fromUtf8(c.line), 9), c.cell) << c.line;
    for (const char *bad : {"d=x_1", "e=", "f=0_1_2_3", "g=1__2", "h=-1_2", "i=1_2 ;note", "=_"})
        EXPECT_THROW(parsePrintCellRef(QString::fromUtf8(bad), 9), ConvertError) << bad;
    // Only the first "=" separates the key.
    EXPECT_THROW(parsePrintCellRef(QStringLiteral("x=1=1_2"), 9), ConvertError);
}

class PrintMapTest : public PreviewFixture {
protected:
    void writeMap(const QByteArray &data) {
        map = out.filePath(QStringLiteral("GRSDS_MAP.ini"));
        QFile f(map);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    QString map;
};

TEST_F(PrintMapTest, SectionsAreReadWholeLineByLine) {
    // A key longer than an INI line buffer, a " ;" inside a key, comments, another section,
    // section names in other cases and GBK keys.
    const QByteArray longKey(300, 'k');
    writeMap("; print cell map\r\n[other]\r\nx=1\r\n[SOURCE]\r\n" + longKey + "=0_3\r\n\r\n" +
             gbk::encode(QStringLiteral("投资者 ;姓名=0_4\r\n")) + "# note\r\n[target]\r\nt1=0_2_6\r\nt2=0_3_6\r\n");
    QStringList source, target;
    ASSERT_TRUE(readPrintCellMap(map, source, target));
    EXPECT_EQ(source, (QStringList{QString::fromLatin1(longKey) + QStringLiteral("=0_3"), QStringLiteral("投资者 ;姓名=0_4")}));
    EXPECT_EQ(target, (QStringList{QStringLiteral("t1=0_2_6"), QStringLiteral("t2=0_3_6")}));
    EXPECT_FALSE(readPrintCellMap(out.filePath(QStringLiteral("none.ini")), source, target));
}

TEST_F(PrintMapTest, MapsAreCheckedBeforeAnythingIsPrinted) {
    TFrm_BBView view;
    view.MapFile = out.filePath(QStringLiteral("none.ini"));
    EXPECT_FALSE(view.GetMapString());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请检查映射目录文件是否存在！"));
    EXPECT_EQ(dialogs.records().back().icon, ui::Icon::Warning);

    const struct {
        const char *map;
        bool ok;
    } cases[] = {
        {"[Source]\na=0_1\nb=0_2\nc=0_3\n[Target]\na=0_1\nb=0_2\n", false},   // 3 Source lines, 2 Target lines
        {"[Source]\n[Target]\n", false},                                      // an empty Source
        {"[Target]\na=0_1\n", false},
        {"[Source]\na=0_1\n[Target]\nb=0_1_1\n", true},
    };
    for (const auto &c : cases) {
        dialogs.clear();
        writeMap(c.map);
        view.MapFile = map;
        EXPECT_EQ(view.GetMapString(), c.ok) << c.map;
        if (c.ok) {
            EXPECT_TRUE(dialogs.messages().isEmpty());
        } else {
            EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请检查您的映射文件是否正确")) << c.map;
            EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统信息"));
            EXPECT_EQ(dialogs.records().back().icon, ui::Icon::Warning);
        }
    }
}

// A map that is there but cannot be read is said with its cause, and one refused past its bound
// with no cause of a failure before it.
// bound held: common/src/dialogs/PrintPreview.cpp:readPrintCellMap
TEST_F(PrintMapTest, AMapThatCannotBeReadIsSaidWithItsCause) {
    writeMap("[Source]\na=0_1\n[Target]\nb=0_1_1\n");
    TFrm_BBView view;
    view.MapFile = map;
    {
        const qx::testing::FileFault unreadable(qx::FileStep::Read, EACCES, QStringLiteral("GRSDS_MAP.ini"));
        EXPECT_FALSE(view.GetMapString());
        EXPECT_GE(unreadable.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("映射文件【GRSDS_MAP.ini】不能读取！\n原因：没有读取权限")});
    EXPECT_EQ(dialogs.records().back().icon, ui::Icon::Warning);

    // Read whole up to 1 MiB: one as large is read, one byte more is refused as too large.
    writeMap(qx::testing::paddedTo("[Source]\na=0_1\n[Target]\nb=0_1_1\n", 1024 * 1024));
    dialogs.clear();
    EXPECT_TRUE(view.GetMapString());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    writeMap(qx::testing::paddedTo("[Source]\na=0_1\n[Target]\nb=0_1_1\n", 1024 * 1024 + 1));
    dialogs.clear();
    qx::setLastWriteCause(qx::WriteCause::DiskFull);
    EXPECT_FALSE(view.GetMapString());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("映射文件【GRSDS_MAP.ini】不能读取！\n原因：文件过大")});
    EXPECT_EQ(dialogs.records().back().icon, ui::Icon::Warning);
}

// A data workbook with the enterprise's name in (2, 2) and one investor per row from row 5:
// name in column 2, share on sheet 1 column 3; and a print template with its own heading.
class InvestorPrintTest : public PrintMapTest {
protected:
    void SetUp() override {
        PrintMapTest::SetUp();
        data.InsertSheet(1, 1);
        data.SetCellString(2, 2, 0, QStringLiteral("甲有限合伙企业"));
        const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
        for (int i = 0; i < names.size(); ++i) {
            data.SetCellString(2, 5 + i, 0, names[i]);
            data.SetCellString(3, 5 + i, 1, QStringLiteral("%1%").arg(10 * (i + 1)));
        }
        qx::cell::Workbook tpl;
        EXPECT_TRUE(tpl.setCols(0, 8));
        EXPECT_TRUE(tpl.setRows(0, 12));
        tpl.setCellString(1, 1, 0, QStringLiteral("投资者所得税申报表"));
        tpl.setCellString(1, 2, 0, QStringLiteral("企业："));
        tpl.setCellString(1, 3, 0, QStringLiteral("投资者："));
        tpl.setCellString(1, 4, 0, QStringLiteral("比例："));
        tpl.setColWidth(0, 2, 160);
        tpl.setFilePassword(TFrm_BBView::templatePassword());
        ASSERT_EQ(tpl.saveFile(out.filePath(QStringLiteral("print.cll"))), 1);
        writeMap("[Source]\nqy=0_2_2\nxm=2\nbl=1_3\n[Target]\nqy=0_2_2\nxm=0_2_3\nbl=0_2_4\n");

        view.SheetIndex = 0;
        view.FileName = out.filePath(QStringLiteral("print.cll"));
        view.MapFile = map;
        view.ReportCode = QStringLiteral("0560");
        view.FormActivate();
        view.CeLL_View->GetPrintRangeEx(0, view.StartCol, view.StartRow, view.EndCol, view.EndRow);
        ASSERT_TRUE(view.GetMapString());
    }
    QString templateCell(int col, int row) const { return view.CeLL_View->GetCellString(col, row, 0); }

    cell::WorkbookOps data;
    TFrm_BBView view;
};

TEST_F(InvestorPrintTest, OneDataRowIsCopiedIntoTheTemplate) {
    view.SetPreData(&data, 6);   // the second investor
    EXPECT_EQ(templateCell(2, 2), QStringLiteral("甲有限合伙企业"));
    EXPECT_EQ(templateCell(2, 3), QStringLiteral("李四"));
    EXPECT_EQ(templateCell(2, 4), QStringLiteral("20%"));
    EXPECT_EQ(templateCell(1, 3), QStringLiteral("投资者："));   // cells the map does not name stay

    // A map line that is no cell: nothing is copied.
    view.SetPreData(&data, 5);
    view.Source[1] = QStringLiteral("xm=two");
    EXPECT_THROW(view.SetPreData(&data, 7), ConvertError);
    EXPECT_EQ(templateCell(2, 3), QStringLiteral("张三"));
}

TEST_F(InvestorPrintTest, EveryInvestorGetsAPageOfHisOwn) {
    QTemporaryDir pdfs;
    ScopedEnv env("QX_PRINT_PDF", QFile::encodeName(pdfs.path()));
    view.PrintAll(&data, 3);
    const QStringList files = QDir(pdfs.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 3);
    const QStringList names{QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")};
    for (int i = 0; i < 3; ++i) {
        const QString text = pdfText(QDir(pdfs.path()).filePath(files[i]));
        EXPECT_TRUE(text.contains(QStringLiteral("投资者所得税申报表"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("甲有限合伙企业")));
        EXPECT_TRUE(text.contains(names[i])) << i << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("%1%").arg(10 * (i + 1)))) << i;
        for (int j = 0; j < 3; ++j) {
            if (j == i) continue;
            EXPECT_FALSE(text.contains(names[j])) << i << j;
        }
    }
}

}  // namespace
