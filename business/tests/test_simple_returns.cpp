// The six simple grid returns: the business tax built from the taxpayer's items, the five layout
// returns with their whole-number rows and the wage brackets, and the common save.
#include "qx/testing/Support.h"
#include "GridFixture.h"

#include "qx/business/Cwbb.h"
#include "qx/business/SimpleReturns.h"
#include "qx/testing/Faults.h"

#include <QDateEdit>
#include <QFile>
#include <cerrno>
#include <QTest>
#include <QTabWidget>

using namespace qx;
using namespace qx::business;

class SimpleReturns : public GridFixture {
protected:
    template <class Form>
    Form *open() {
        auto *f = new Form(nullptr, trans.get());
        forms << f;
        f->resize(1280, 760);
        f->show();   // the first showing activates the form
        return f;
    }
};

TEST_F(SimpleReturns, BusinessTaxRowsComeFromTheItemsAndSaveNineRowsOfTwo) {
    trans->SetQYLX(QStringLiteral("1"));
    trans->ESaleNames = {QStringLiteral("服务业"), QStringLiteral("建筑业"), QStringLiteral("////////")};
    auto *f = open<TFrm_YYSSB>();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("营业税申报"));
    EXPECT_EQ(f->PageControl->tabText(0), QStringLiteral(" 营业税申报 "));
    ASSERT_EQ(f->rowCount(), 2);
    EXPECT_EQ(f->cellText(1, 2), QStringLiteral("建筑业"));
    EXPECT_EQ(f->cellText(2, 2), QStringLiteral("2"));
    type(f->tgBB, 3, 1, QStringLiteral("1000"));
    type(f->tgBB, 4, 1, QStringLiteral("200.5"));
    type(f->tgBB, 3, 2, QStringLiteral("x"));   // no number: the message, and 0
    EXPECT_EQ(f->cellText(3, 2), QStringLiteral("0"));
    dialogs.clear();

    // No to the question: nothing written, nothing said.
    dialogs.queueButton(ui::No);
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请确认您申报的所属期限是否正确?")});
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("yyssb20095.dat"))));

    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    QStringList values{"20090501", "20090531", "1000", "200.5", "0", "0"};
    QStringList codes{"70", "71"};
    for (int i = 0; i < 14; ++i) values << QStringLiteral("0");
    for (int c = 72; c <= 89; ++c) codes << QString::number(c);
    EXPECT_EQ(lines(out(QStringLiteral("yyssb20095.dat"))), values);
    EXPECT_EQ(lines(out(QStringLiteral("yyssb.dat"))), codes);

    // Loaded on the next activation.
    f->setCellText(3, 1, QStringLiteral("5"));
    f->FormActivate();
    EXPECT_EQ(f->cellText(3, 1), QStringLiteral("1000"));
    EXPECT_EQ(f->cellText(4, 1), QStringLiteral("200.5"));
    shot(f, QStringLiteral("grid_business_tax"));
}

// The file holds two amounts for each of nine rows. A file that held amounts for rows beyond the
// taxpayer's items (items he no longer has) saves those rows as "0": the export would send them
// under no item, and the window neither shows nor clears them. The rows shown keep their values,
// the typed one and the loaded one.
TEST_F(SimpleReturns, BusinessTaxSavesTheRowsBeyondItsItemsAsZero) {
    trans->SetQYLX(QStringLiteral("1"));
    trans->ESaleNames = {QStringLiteral("服务业"), QStringLiteral("建筑业"), QStringLiteral("////////")};
    QStringList held{QStringLiteral("20090501"), QStringLiteral("20090531")};
    for (int i = 1; i <= 18; ++i) held << QString::number(100 + i);
    ASSERT_TRUE(QDir().mkpath(outDir()));
    writeOut(QStringLiteral("yyssb20095.dat"), held);
    auto *f = open<TFrm_YYSSB>();
    ASSERT_EQ(f->rowCount(), 2);
    EXPECT_EQ(f->cellText(4, 2), QStringLiteral("104"));
    type(f->tgBB, 3, 1, QStringLiteral("7"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    QStringList saved{QStringLiteral("20090501"), QStringLiteral("20090531"), QStringLiteral("7"), QStringLiteral("102"),
                      QStringLiteral("103"), QStringLiteral("104")};
    for (int i = 0; i < 14; ++i) saved << QStringLiteral("0");
    EXPECT_EQ(lines(out(QStringLiteral("yyssb20095.dat"))), saved);
}

TEST_F(SimpleReturns, ForeignFundedBusinessTaxKeepsTheExportsPureProfitRow) {
    const TFrm_YYSSB::Codes c = TFrm_YYSSB::lineCodes(QStringLiteral("3"));
    EXPECT_EQ(c.end, QStringLiteral("12"));
    EXPECT_EQ(c.rows.front(), QStringLiteral("13"));
    EXPECT_EQ(c.rows.back(), QStringLiteral("30"));
    // The period start stays in the value file under a code the export places nowhere.
    EXPECT_EQ(c.start.toInt(), 0);
    EXPECT_EQ(TFrm_YYSSB::lineCodes(QStringLiteral("2")).start, QStringLiteral("70"));
}

TEST_F(SimpleReturns, EveryReturnRefusesAStartAfterItsEnd) {
    trans->SetQYLX(QStringLiteral("1"));
    trans->ESaleNames = {QStringLiteral("服务业")};
    std::vector<TFrm_Prent *> all{open<TFrm_YYSSB>(), open<TFrm_GRSDSSB>(), open<TFrm_FCSSB>(),
                                  open<TFrm_CCSSB>(), open<TFrm_TDSSB>(), open<TFrm_YGSXMSB>()};
    for (TFrm_Prent *f : all) {
        EXPECT_GT(f->rowCount(), 0) << f->objectName().toStdString();
        f->dtqr->setDate(QDate(2009, 6, 1));
        dialogs.clear();
        f->btnSaveClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("申报所属期起日不能大于止日")}) << f->objectName().toStdString();
    }
    EXPECT_FALSE(QDir(outDir()).exists());
    // A single day passes.
    TFrm_Prent *fcs = all[2];
    fcs->dtqr->setDate(QDate(2009, 5, 31));
    fcs->dtZR->setDate(QDate(2009, 5, 31));
    fcs->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
}

TEST_F(SimpleReturns, LayoutReturnsSaveThroughTheBaseAndReportNoAsAFailure) {
    trans->SetQYLX(QStringLiteral("2"));
    auto *f = open<TFrm_FCSSB>();
    ASSERT_EQ(f->rowCount(), 8);
    EXPECT_EQ(f->cellText(1, 1), QStringLiteral("房产原值"));
    type(f->tgBB, 3, 1, QStringLiteral("500000"));
    dialogs.queueButton(ui::No);
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("请确认您申报的所属期限是否正确?"), QStringLiteral("保存失败")}));
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    EXPECT_EQ(lines(out(QStringLiteral("fcs20095.dat"))).mid(0, 4),
              (QStringList{"20090501", "20090531", "500000", "0"}));
    EXPECT_EQ(lines(out(QStringLiteral("fcs.dat"))).mid(0, 3), (QStringList{"280", "281", "282"}));
    auto *g = open<TFrm_YGSXMSB>();
    EXPECT_EQ(g->tgBB->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    // An enterprise type without layouts leaves the grid empty.
    trans->SetQYLX(QStringLiteral("9"));
    EXPECT_EQ(open<TFrm_TDSSB>()->rowCount(), 0);
}

// A layout that cannot be read (gone, or refused by the system) is said with its cause when the
// return opens, and no saved value is laid over a grid without rows.
TEST_F(SimpleReturns, ALayoutThatCannotBeReadIsSaidWithItsCause) {
    trans->SetQYLX(QStringLiteral("2"));
    const QString layout = qx::programPath(QStringLiteral("transyqfcs.xml"));
    {
        const qx::testing::FileFault refused(FileStep::Read, EACCES, QStringLiteral("transyqfcs.xml"));
        dialogs.clear();
        auto *f = open<TFrm_FCSSB>();
        EXPECT_GT(refused.hits(), 0);
        EXPECT_EQ(f->rowCount(), 0);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("报表格式文件【transyqfcs.xml】不能读取！\n原因：没有读取权限")});
    }
    ASSERT_TRUE(QFile::remove(layout));
    dialogs.clear();
    EXPECT_EQ(open<TFrm_FCSSB>()->rowCount(), 0);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("报表格式文件【transyqfcs.xml】不能读取！\n原因：文件不存在")});
    // An enterprise type without layouts has nothing to read, and nothing is said.
    trans->SetQYLX(QStringLiteral("9"));
    dialogs.clear();
    EXPECT_EQ(open<TFrm_FCSSB>()->rowCount(), 0);
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// A line file the disk refuses fails the save once, with its cause, and no success follows.
TEST_F(SimpleReturns, ALineFileThatCannotBeWrittenIsSaidOnceWithItsCause) {
    trans->SetQYLX(QStringLiteral("2"));
    auto *f = open<TFrm_FCSSB>();
    type(f->tgBB, 3, 1, QStringLiteral("500000"));
    dialogs.queueButton(ui::Yes);
    {
        qx::testing::FileFault full(FileStep::Write, ENOSPC, QStringLiteral("fcs20095.dat"));
        f->btnSaveClick();
        EXPECT_GT(full.hits(), 0);
    }
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("请确认您申报的所属期限是否正确?"),
                                               QStringLiteral("保存失败\n原因：磁盘空间不足")}));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("fcs20095.dat"))));
}

TEST_F(SimpleReturns, PersonsAndVehiclesAreWholeNumbers) {
    trans->SetQYLX(QStringLiteral("1"));
    auto *wages = open<TFrm_GRSDSSB>();
    auto *vehicles = open<TFrm_CCSSB>();
    struct Case {
        TFrm_Prent *form;
        int row;
        const char *typed, *kept;
    };
    const Case cases[] = {{wages, 4, "12.7", "12"},  {wages, 1, "-3.9", "-3"},  {wages, 5, "12.7", "12.7"},
                          {vehicles, 3, "2.5", "2"}, {vehicles, 4, "2.5", "2.5"}};
    for (const Case &c : cases) {
        type(c.form->tgBB, 3, c.row, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.form->cellText(3, c.row), QString::fromUtf8(c.kept)) << c.row << " " << c.typed;
    }
}

TEST_F(SimpleReturns, WageBracketsWarnWhenTheAverageLiesOutside) {
    // Threshold 1600: 10% bracket (2100, 3600].
    EXPECT_FALSE(TFrm_GRSDSSB::bracketMessage(5, 3000, 1600));
    EXPECT_EQ(TFrm_GRSDSSB::bracketMessage(5, 4000, 1600),
              QStringLiteral("10%率工资薪金（人均收入额>2100，人均收入额<=3600）,请重新输入"));
    EXPECT_EQ(TFrm_GRSDSSB::bracketMessage(2, 2200, 1600), QStringLiteral("5%率工资薪金人均收入额<=2100请重新输入"));
    EXPECT_EQ(TFrm_GRSDSSB::bracketMessage(26, 0, 1600), QStringLiteral("45%率工资薪金（人均收入额>+101600）"));
    EXPECT_FALSE(TFrm_GRSDSSB::bracketMessage(4, 1e9, 1600));   // not a bracket row
    // Each bracket holds its top and not its bottom (threshold 1600).
    const struct {
        int row;
        double average;
        bool inside;
    } edges[] = {{2, 2100, true},      {2, 2100.01, false},   {5, 2100, false},     {5, 2100.01, true},
                 {5, 3600, true},      {5, 3600.01, false},   {8, 6600, true},      {11, 21600, true},
                 {14, 41600, true},    {17, 61600, true},     {20, 81600, true},    {23, 101600, true},
                 {23, 81600, false},   {26, 101600, false},   {26, 101600.01, true}};
    for (const auto &e : edges)
        EXPECT_EQ(!TFrm_GRSDSSB::bracketMessage(e.row, e.average, 1600).has_value(), e.inside)
            << "row " << e.row << " average " << e.average;

    trans->SetQYLX(QStringLiteral("1"));
    trans->SetQZD(1600);
    auto *f = open<TFrm_GRSDSSB>();
    f->setCellText(3, 4, QStringLiteral("10"));
    f->setCellText(3, 5, QStringLiteral("40000"));
    dialogs.clear();
    f->tgBBRowChanged(5);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("10%率工资薪金（人均收入额>2100，人均收入额<=3600）,请重新输入"));
    f->setCellText(3, 1, QStringLiteral("0"));
    f->setCellText(3, 2, QStringLiteral("100"));
    dialogs.clear();
    f->tgBBRowChanged(2);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("请输入相应的人数")});
    f->setCellText(3, 1, QString());   // no persons typed: no message
    dialogs.clear();
    f->tgBBRowChanged(2);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // Leaving the row with the cursor runs the check.
    f->setCellText(3, 4, QStringLiteral("10"));
    f->tgBB->setCurrentCell(4, 2);
    f->tgBB->setCurrentCell(6, 2);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("10%率工资薪金（人均收入额>2100，人均收入额<=3600）,请重新输入"));
    shot(f, QStringLiteral("grid_wage_tax"));
}

// Refusing a typed value ends the edit once, whichever way the operator ended it, with the
// message shown by the test's dialogs and by a real modal box, which takes the focus from the grid:
// no Qt warning about an editor the grid no longer holds, one message, and "0" in the cell.
TEST_F(SimpleReturns, RefusingAValueEndsTheEditWithoutAQtWarning) {
    trans->SetQYLX(QStringLiteral("1"));
    trans->ESaleNames = {QStringLiteral("服务业"), QStringLiteral("建筑业")};
    // The grid of the business tax (the refusal every grid return shares) and the balance sheet of
    // the grid statements, each with what it puts in place of a refused value.
    auto *yys = open<TFrm_YYSSB>();
    auto *cwbb = open<TFrm_CWBB>();
    const struct {
        QWidget *form;
        QTableWidget *grid;
        const char *zero;
    } grids[] = {{yys, yys->tgBB, "0"}, {cwbb, cwbb->tsZCFZB, "0.0"}};
    enum End { Enter, Tab, Click };
    const struct {
        const char *typed;
        End end;
    } cases[] = {{"-", Enter}, {"1-2", Tab}, {".", Click}, {"--", Enter}};
    GridFixture::ModalDialogs modal;
    struct RestoreDialogs {
        ui::Dialogs *scripted;
        ~RestoreDialogs() { ui::Dialogs::install(scripted); }
    } restore{&dialogs};
    qx::testing::QtWarnings capture;
    for (const auto &gr : grids) {
        for (bool real : {false, true}) {
            QTableWidget *g = gr.grid;
            gr.form->activateWindow();
            const auto cellCentre = [g](int col, int row) { return g->visualRect(g->model()->index(row - 1, col - 1)).center(); };
            ui::Dialogs::install(real ? static_cast<ui::Dialogs *>(&modal) : &dialogs);
            for (const auto &c : cases) {
                SCOPED_TRACE(g->objectName().toStdString() + " " + c.typed + (real ? " with a modal box" : ""));
                dialogs.clear();
                modal.shown.clear();
                const auto said = [&] { return real ? modal.shown : dialogs.messages(); };
                g->setFocus();
                g->setCurrentCell(0, 2);
                QTest::keyClick(g, Qt::Key_F2);
                QWidget *editor = g->indexWidget(g->model()->index(0, 2));
                ASSERT_NE(editor, nullptr);
                QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(editor, QString::fromLatin1(c.typed));
                if (c.end == Enter) QTest::keyClick(editor, Qt::Key_Return);
                if (c.end == Tab) QTest::keyClick(editor, Qt::Key_Tab);
                if (c.end == Click) QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(3, 2));
                // Enter ends the edit on the view's next turn.
                qx::testing::waitUntil([&] { return !said().isEmpty(); });
                QCoreApplication::processEvents();
                EXPECT_EQ(said(), QStringList{QStringLiteral("无效的数字,请重新输入")});
                EXPECT_EQ(gridCell(g, 3, 1), QString::fromLatin1(gr.zero));
                EXPECT_EQ(g->indexWidget(g->model()->index(0, 2)), nullptr);
            }
        }
    }
    EXPECT_EQ(capture.lines(), QStringList());
}

// A saved return that is there and cannot be read stops its form as it opens, naming the file, so
// that no empty return is shown to be saved over it: the business tax and the balance sheet.
TEST_F(SimpleReturns, ASavedReturnThatCannotBeReadStopsItsForm) {
    trans->SetQYLX(QStringLiteral("1"));
    trans->ESaleNames = {QStringLiteral("服务业"), QStringLiteral("建筑业")};
    const struct {
        const char *file;
        std::function<QWidget *()> open;
    } cases[] = {{"yyssb20095.dat", [this] { return static_cast<QWidget *>(open<TFrm_YYSSB>()); }},
                 {"zcfzb20095.dat", [this] { return static_cast<QWidget *>(open<TFrm_CWBB>()); }}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        const QString name = QString::fromLatin1(c.file);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(out(name)).absolutePath()));
        QFile f(out(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("7\n\x81\x7F\n");
        f.close();
        dialogs.clear();
        const QWidget *form = c.open();
        EXPECT_FALSE(form->isEnabled());
        EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("文件“%1”第2行含有不是GBK编码的字符，无法读取！").arg(name)))
            << dialogs.messages().join('\n').toStdString();
        EXPECT_EQ(bytesOf(out(name)), QByteArray("7\n\x81\x7F\n"));
        QFile::remove(out(name));
    }
}
