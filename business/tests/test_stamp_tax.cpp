// The stamp-tax return: assessed and aggregated taxes, the check before saving, the two data
// files and their loading.
#include "GridFixture.h"

#include "qx/FileUtil.h"
#include "qx/business/StampTax.h"
#include "qx/testing/Faults.h"

#include <QDateEdit>
#include <QFontMetrics>
#include <QHeaderView>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QTest>
#include <QToolButton>

#include <cerrno>

using namespace qx;
using namespace qx::business;

class StampTax : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        trans->SetYHSSBFS(QStringLiteral("1"));
        const QStringList hd[9] = {{"01"}, {"购销合同"}, {"0101"}, {"销售收入"}, {"0.8"}, {"0102"}, {"采购支出"}, {"0.5"}, {"0.001"}};
        for (int i = 0; i < 9; ++i) trans->StampHD[i] = hd[i];
        trans->StampHZ[0] = {"1600150000", "1600050000", "1600010000"};
        trans->StampHZ[1] = {"权利许可证照", "营业账簿", "购销合同"};
        trans->StampHZ[2] = {"5", "0.0005", "0.0003"};
    }
    TFrmYHSSB *open() {
        auto *f = new TFrmYHSSB(nullptr, trans.get());
        forms << f;
        f->resize(1280, 760);
        f->show();   // the first showing activates the form
        return f;
    }
    // An aggregated row of item `name` with contracts, amount and contract numbers.
    void addItem(TFrmYHSSB *f, const QString &name, const QString &count, const QString &amount,
                 const QString &from = QString(), const QString &to = QString()) {
        f->N1Click();
        const int r = f->tsHZSBB->rowCount();
        type(f->tsHZSBB, 1, r, name);
        if (!count.isEmpty()) type(f->tsHZSBB, 3, r, count);
        if (!amount.isEmpty()) type(f->tsHZSBB, 4, r, amount);
        if (!from.isEmpty()) type(f->tsHZSBB, 5, r, from);
        if (!to.isEmpty()) type(f->tsHZSBB, 6, r, to);
    }
};

TEST_F(StampTax, AggregatedTaxByContractsByAmountAndTheMinimum) {
    const struct {
        const char *code, *rate, *contracts, *amount, *tax;
    } cases[] = {{"1600150000", "5", "3", "1000", "15.00"},    {"1600120200", "5", "2", "0", "10.00"},
                 {"1600050000", "0.0005", "0", "1000", "1.00"}, {"1600050000", "0.0005", "0", "0", "1.00"},
                 {"1600050000", "0.0005", "0", "4000", "2.00"}, {"1600010000", "0.0003", "0", "10000", "3.00"},
                 {"1600010000", "0.0003", "0", "16.5", "0.00"},   // the decimal 0.00495 rounds down
                 // The amount as typed, rounded once: 608.59375, and 240746133.4649997.
                 {"1600010000", "0.25", "0", "2434.375", "608.59"},
                 {"1600010000", "0.0003", "0", "802487111549.999", "240746133.46"}};
    const auto dec = [](const char *text) { return gridDecimal(QString::fromLatin1(text)); };
    for (const auto &c : cases)
        EXPECT_EQ(gridAmountText(TFrmYHSSB::aggregatedTax(QString::fromLatin1(c.code), dec(c.rate), dec(c.contracts),
                                                          dec(c.amount))),
                  QString::fromLatin1(c.tax))
            << c.code << " " << c.amount;
}

// A value the row's tax is computed from that is no number is refused in the grid's words, with
// what was typed as the cause, on either grid.
TEST_F(StampTax, AValueThatIsNoNumberIsRefusedWithWhatWasTyped) {
    auto *f = open();
    addItem(f, QStringLiteral("权利许可证照"), QStringLiteral("2"), QString());
    ASSERT_EQ(f->hzCell(7, 1), QStringLiteral("10.00"));
    // The cells hold what a load or a paste left; the end of the edit computes from them.
    dialogs.clear();
    f->setHzCell(3, 1, QStringLiteral("两份"));
    f->tsHZSBBEndCellEdit(3, 1);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("无效的数字,请重新输入\n原因：“两份”不是有效的数字")});
    dialogs.clear();
    f->setHdCell(4, 1, QStringLiteral("8%"));
    f->tsHDSBBEndCellEdit(4, 1);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("无效的数字,请重新输入\n原因：“8%”不是有效的数字")});
}

TEST_F(StampTax, AssessedAndAggregatedRowsComputeSaveAndLoad) {
    auto *f = open();
    EXPECT_FALSE(f->gbhdsbb->isHidden());
    ASSERT_EQ(f->tsHDSBB->rowCount(), 1);
    EXPECT_EQ(f->hdCell(1, 1), QStringLiteral("购销合同"));
    type(f->tsHDSBB, 3, 1, QStringLiteral("1000"));
    type(f->tsHDSBB, 7, 1, QStringLiteral("500"));
    type(f->tsHDSBB, 13, 1, QStringLiteral("0.05"));
    EXPECT_EQ(f->hdCell(5, 1), QStringLiteral("800.00"));
    EXPECT_EQ(f->hdCell(9, 1), QStringLiteral("250.00"));
    EXPECT_EQ(f->hdCell(10, 1), QStringLiteral("1050.00"));
    EXPECT_EQ(f->hdCell(12, 1), QStringLiteral("1.05"));
    EXPECT_EQ(f->hdCell(14, 1), QStringLiteral("1.00"));

    addItem(f, QStringLiteral("营业账簿"), QString(), QString());
    EXPECT_EQ(f->hzCell(2, 1), QStringLiteral("0.0005"));
    EXPECT_EQ(f->hzCell(7, 1), QStringLiteral("1.00"));   // the minimum
    EXPECT_EQ(f->hzCell(10, 1), QStringLiteral("1600050000"));
    // Contract numbers are free text, not numbers.
    addItem(f, QStringLiteral("购销合同"), QStringLiteral("2"), QStringLiteral("10000"), QStringLiteral("HT-2009/A"),
            QStringLiteral("HT-2009/B"));
    EXPECT_EQ(f->hzCell(7, 2), QStringLiteral("3.00"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("请确认您申报的所属期限是否正确?"), QStringLiteral("保存成功!")}));
    EXPECT_EQ(lines(out(QStringLiteral("YHSHDXX20095.dat")), "\n"),
              (QStringList{"#Q1001,20090501,20090531",
                           "*01,0101,1000.00,0.8,800.00,0102,500.00,0.5,250.00,1050.00,0.001,1.05,0.05,1.00"}));
    EXPECT_EQ(lines(out(QStringLiteral("YHSHZXX20095.dat")), "\n"),
              (QStringList{"#Q1001,20090501,20090531", "*1600050000,0.0005,0,0,,,1.00,0,0",
                           "*1600010000,0.0003,2,10000.00,HT-2009/A,HT-2009/B,3.00,0,0"}));

    auto *again = open();
    ASSERT_EQ(again->tsHZSBB->rowCount(), 2);
    EXPECT_EQ(again->hzCell(1, 2), QStringLiteral("购销合同"));
    EXPECT_EQ(again->hzCell(5, 2), QStringLiteral("HT-2009/A"));
    EXPECT_EQ(again->hdCell(14, 1), QStringLiteral("1.00"));
    EXPECT_EQ(again->dtZR->date(), QDate(2009, 5, 31));
    shot(again, QStringLiteral("grid_stamp_tax"));
}

// The item column is wide enough to read and pick the longest item; without items the form says
// what is missing.
TEST_F(StampTax, TheItemColumnIsReadableAndAMissingListIsExplained) {
    auto *f = open();
    EXPECT_TRUE(f->lbNoItems->isHidden());
    const QFontMetrics fm(f->tsHZSBB->font());
    EXPECT_GE(f->tsHZSBB->columnWidth(0), fm.horizontalAdvance(QStringLiteral("权利许可证照")) + 30);
    EXPECT_GE(f->tsHZSBB->columnWidth(0), 140);
    for (auto &list : trans->StampHZ) list.clear();
    auto *g = open();
    EXPECT_FALSE(g->lbNoItems->isHidden());
    EXPECT_TRUE(g->lbNoItems->text().contains(QStringLiteral("没有印花税税目")));
    EXPECT_GE(g->tsHZSBB->columnWidth(0), 140);
    shot(g, QStringLiteral("grid_stamp_tax_no_items"));
}

TEST_F(StampTax, TheCheckRefusesWhatTheFilesCannotCarry) {
    auto *f = open();
    addItem(f, QStringLiteral("购销合同"), QStringLiteral("1"), QStringLiteral("100"), QStringLiteral("A,1"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("印花税申报表第1行\"合同起号\"不能包含逗号\",\"!")});
    type(f->tsHZSBB, 5, 1, QStringLiteral("A1"));
    addItem(f, QStringLiteral("购销合同"), QStringLiteral("1"), QStringLiteral("100"));
    QString message;
    EXPECT_FALSE(f->fnsCheckErr(message));
    EXPECT_EQ(message, QStringLiteral("印花税汇总征收申报表第[1]行和第[2]行税目不能重复!"));
    f->tsHZSBB->setCurrentCell(1, 0);
    f->NDelClick();
    f->setHzCell(4, 1, QStringLiteral("-1"));
    EXPECT_FALSE(f->fnsCheckErr(message));
    EXPECT_EQ(message, QStringLiteral("印花税申报表表第1行\"合同金额\"不能为负数!"));
    f->setHzCell(4, 1, QStringLiteral("100"));
    f->setHdCell(3, 1, QStringLiteral("-5"));
    EXPECT_FALSE(f->fnsCheckErr(message));
    EXPECT_EQ(message, QStringLiteral("印花税核定征收申报表第1行\"收入额\"不能为负数!"));
    f->setHdCell(3, 1, QStringLiteral("5"));
    // An amount that is no number: the grid's refusal, with what the cell holds as its cause.
    f->setHzCell(8, 1, QStringLiteral("一百"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("无效的数字,请重新输入\n原因：“一百”不是有效的数字")});
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("YHSHZXX20095.dat"))));
    f->setHzCell(8, 1, QStringLiteral("0"));
    f->dtqr->setDate(QDate(2009, 5, 31));
    f->dtZR->setDate(QDate(2009, 5, 31));
    EXPECT_TRUE(f->fnsCheckErr(message)) << message.toStdString();
    f->dtqr->setDate(QDate(2009, 6, 1));
    EXPECT_FALSE(f->fnsCheckErr(message));
    EXPECT_EQ(message, QStringLiteral("申报所属期起日不能大于申报所属期止日!"));
}

TEST_F(StampTax, AggregatedOnlyWritesOneFileAndNeedsARow) {
    trans->SetYHSSBFS(QStringLiteral("0"));
    auto *f = open();
    EXPECT_TRUE(f->gbhdsbb->isHidden());
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("印花税申报表不能为空!")});
    addItem(f, QStringLiteral("权利许可证照"), QStringLiteral("3"), QStringLiteral("1000"));
    EXPECT_EQ(f->hzCell(7, 1), QStringLiteral("15.00"));
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("YHSHZXX20095.dat"))));
    EXPECT_FALSE(QFile::exists(out(QStringLiteral("YHSHDXX20095.dat"))));

    trans->SetYHSSBFS(QStringLiteral("2"));
    dialogs.clear();
    auto *none = open();
    EXPECT_FALSE(none->btnSave->isEnabled());
    EXPECT_EQ(dialogs.messages().value(0), QStringLiteral("无印花申报限定,不能填写印花税申报表"));
}

// The aggregated return alone, saved again while the disk refuses its folder's sync once its file
// took its place: the file landed, so the form says its success with the doubt about the disk
// beside it, never a failed save, and the return opened again shows the new amounts.
TEST_F(StampTax, AnAggregatedFileThatLandedBeforeItsFolderSyncWasRefusedIsSavedWithTheDoubt) {
    trans->SetYHSSBFS(QStringLiteral("0"));
    auto *f = open();
    addItem(f, QStringLiteral("权利许可证照"), QStringLiteral("3"), QStringLiteral("1000"));
    f->btnSaveClick();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    type(f->tsHZSBB, 3, 1, QStringLiteral("4"));
    EXPECT_EQ(f->hzCell(7, 1), QStringLiteral("20.00"));
    dialogs.clear();
    {
        const qx::testing::FileFault refused(FileStep::Sync, ENOSPC, outDir() + QLatin1Char('/'));
        f->btnSaveClick();
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("请确认您申报的所属期限是否正确?"),
                           QStringLiteral("保存成功!\n数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：磁盘空间不足")}));
    auto *again = open();
    ASSERT_EQ(again->tsHZSBB->rowCount(), 1);
    EXPECT_EQ(again->hzCell(3, 1), QStringLiteral("4"));
    EXPECT_EQ(again->hzCell(7, 1), QStringLiteral("20.00"));
}

TEST_F(StampTax, ALineOfAnItemNoLongerKnownIsSkippedAndTheRestLoads) {
    writeOut(QStringLiteral("YHSHZXX20095.dat"),
             {QStringLiteral("#Q1001,20090501,20090531"), QStringLiteral("*1600150000,5,1,0,,,5.00,0,0"),
              QStringLiteral("*1699999999,1,1,1,,,1.00,0,0"), QStringLiteral("*1600010000,0.0003,1,100,,,0.03,0,0")},
             "\n");
    auto *f = open();
    ASSERT_EQ(f->tsHZSBB->rowCount(), 2);
    EXPECT_EQ(f->hzCell(1, 1), QStringLiteral("权利许可证照"));
    EXPECT_EQ(f->hzCell(1, 2), QStringLiteral("购销合同"));
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("印花税申报表第2行的税目1699999999"))) << dialogs.lastMessage().toStdString();
}

// The assessed file is read in its own row shape of 14 fields: a whole row loads to its last
// column, and one cut to 13 fields stops the load with the file's words and the line.
TEST_F(StampTax, AnAssessedFileIsReadInItsOwnRowShape) {
    auto *f = open();
    const QString head = QStringLiteral("#Q1001,20090601,20090630");
    const QString whole = QStringLiteral("*01,0101,1000.00,0.8,800.00,0102,500.00,0.5,250.00,1050.00,0.001,1.05,0.05,7.00");
    writeOut(QStringLiteral("YHSHDXX20095.dat"), {head, whole}, "\n");
    f->LoadData(out(QStringLiteral("YHSHDXX20095.dat")), QString());
    ASSERT_EQ(f->tsHDSBB->rowCount(), 1);
    EXPECT_EQ(f->hdCell(14, 1), QStringLiteral("7.00"));
    EXPECT_EQ(f->dtZR->date(), QDate(2009, 6, 30));

    writeOut(QStringLiteral("YHSHDXX20095.dat"), {head, whole.section(QLatin1Char(','), 0, 12)}, "\n");
    try {
        f->LoadData(out(QStringLiteral("YHSHDXX20095.dat")), QString());
        ADD_FAILURE() << "an assessed row of 13 fields was loaded";
    } catch (const qx::ReadError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("文件“YHSHDXX20095.dat”第2行只有13项，少于应有的14项，无法读取！")))
            << e.text().toStdString();
    }
}

TEST_F(StampTax, EditingKeysPassTheAssessedGrid) {
    auto *f = open();
    for (QChar c : QStringLiteral("0123456789-.\b\t\r")) {
        QChar key = c;
        f->tsHDSBBKeyPress(key);
        EXPECT_EQ(key, c);
    }
    QChar letter('a');
    f->tsHDSBBKeyPress(letter);
    EXPECT_TRUE(letter.isNull());
    // Item column: chosen, never typed; contract numbers: any key.
    QChar k('5');
    f->tsHZSBBKeyPress(1, k);
    EXPECT_TRUE(k.isNull());
    k = QLatin1Char('x');
    f->tsHZSBBKeyPress(5, k);
    EXPECT_EQ(k, QLatin1Char('x'));
}

// Every column shows its heading, and an amount as long as the files carry shows in full, never
// with its first digits cut off: the columns are made wide enough and grow with what is typed.
TEST_F(StampTax, ColumnsShowTheirHeadingsAndWholeAmounts) {
    auto *f = open();
    addItem(f, QStringLiteral("购销合同"), QStringLiteral("2"), QStringLiteral("1234567890.12"));
    type(f->tsHDSBB, 3, 1, QStringLiteral("1234567890.12"));
    for (QTableWidget *g : {f->tsHDSBB, f->tsHZSBB}) {
        const QFontMetrics heads(g->horizontalHeader()->font()), cells(g->font());
        for (int c = 0; c < g->columnCount(); ++c) {
            if (g->isColumnHidden(c)) continue;
            EXPECT_GE(g->columnWidth(c), heads.horizontalAdvance(g->horizontalHeaderItem(c)->text()))
                << g->objectName().toStdString() << " " << c;
            for (int r = 0; r < g->rowCount(); ++r)
                if (const QTableWidgetItem *it = g->item(r, c)) {
                    EXPECT_GT(g->columnWidth(c), cells.horizontalAdvance(it->text()) + 4)
                        << g->objectName().toStdString() << " " << c << " " << it->text().toStdString();
                }
        }
    }
    EXPECT_EQ(f->hzCell(4, 1), QStringLiteral("1234567890.12"));
    EXPECT_EQ(f->hdCell(10, 1), QStringLiteral("987654312.10"));
}

// A typed amount shows as the computed amounts of its grid do, with its two decimals; what is
// saved is what the cell shows. A count and a text that is no number stay as typed.
TEST_F(StampTax, ATypedAmountShowsLikeTheComputedOnes) {
    auto *f = open();
    // Typed with the keys: the first digit opens the cell's editor, Enter ends the edit.
    f->tsHDSBB->setFocus();
    f->tsHDSBB->setCurrentCell(0, 2);
    QTest::keyClick(f->tsHDSBB, Qt::Key_2);
    QWidget *editor = f->tsHDSBB->indexWidget(f->tsHDSBB->model()->index(0, 2));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("000000"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    type(f->tsHDSBB, 7, 1, QStringLiteral("12345678.9"));
    type(f->tsHDSBB, 13, 1, QStringLiteral(".5"));
    EXPECT_EQ(f->hdCell(3, 1), QStringLiteral("2000000.00"));
    EXPECT_EQ(f->hdCell(5, 1), QStringLiteral("1600000.00"));
    EXPECT_EQ(f->hdCell(7, 1), QStringLiteral("12345678.90"));
    EXPECT_EQ(f->hdCell(13, 1), QStringLiteral("0.50"));
    addItem(f, QStringLiteral("购销合同"), QStringLiteral("3"), QStringLiteral("2000000"));
    type(f->tsHZSBB, 8, 1, QStringLiteral("1500"));
    type(f->tsHZSBB, 9, 1, QStringLiteral("-"));
    EXPECT_EQ(f->hzCell(3, 1), QStringLiteral("3"));
    EXPECT_EQ(f->hzCell(4, 1), QStringLiteral("2000000.00"));
    EXPECT_EQ(f->hzCell(7, 1), QStringLiteral("600.00"));
    EXPECT_EQ(f->hzCell(8, 1), QStringLiteral("1500.00"));
    EXPECT_EQ(f->hzCell(9, 1), QStringLiteral("-"));
}

// An amount typed with three decimals keeps them on screen, in the files and when reopened; each
// tax is computed from the typed amounts and rounded once.
TEST_F(StampTax, ATypedAmountKeepsItsDecimalsAndTheTaxIsComputedFromIt) {
    trans->StampHZ[2][2] = QStringLiteral("0.25");   // 购销合同
    auto *f = open();
    type(f->tsHDSBB, 3, 1, QStringLiteral("16.495"));
    type(f->tsHDSBB, 7, 1, QStringLiteral("0.125"));
    type(f->tsHDSBB, 13, 1, QStringLiteral("0.005"));
    addItem(f, QStringLiteral("购销合同"), QString(), QStringLiteral("2434.375"));
    const struct {
        int col;
        const char *text;
    } assessed[] = {
        {3, "16.495"}, {5, "13.20"},    // 13.196
        {7, "0.125"},  {9, "0.06"},     // 0.0625
        {10, "13.26"}, {12, "0.01"},    // 0.01326
        {13, "0.005"}, {14, "0.01"},    // 0.005
    };
    const auto check = [&](TFrmYHSSB *form) {
        for (const auto &c : assessed) EXPECT_EQ(form->hdCell(c.col, 1), QString::fromLatin1(c.text)) << "column " << c.col;
        EXPECT_EQ(form->hzCell(4, 1), QStringLiteral("2434.375"));
        EXPECT_EQ(form->hzCell(7, 1), QStringLiteral("608.59"));   // 608.59375
    };
    check(f);
    dialogs.clear();
    f->btnSaveClick();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    EXPECT_EQ(lines(out(QStringLiteral("YHSHDXX20095.dat")), "\n").value(1),
              QStringLiteral("*01,0101,16.495,0.8,13.20,0102,0.125,0.5,0.06,13.26,0.001,0.01,0.005,0.01"));
    EXPECT_EQ(lines(out(QStringLiteral("YHSHZXX20095.dat")), "\n").value(1),
              QStringLiteral("*1600010000,0.25,0,2434.375,,,608.59,0,0"));
    SCOPED_TRACE("reopened");
    check(open());
}

// Before anything is typed, each amount column of the two grids is already wide enough for an
// amount of ten whole digits and its fen.
TEST_F(StampTax, AmountColumnsAreWideEnoughForTheLargestAmountBeforeAnythingIsTyped) {
    auto *f = open();
    f->N1Click();  // an empty aggregated row
    const struct {
        QTableWidget *grid;
        std::vector<int> amountCols;  // from 1
    } grids[] = {{f->tsHDSBB, {3, 5, 7, 9, 10, 12, 13, 14}}, {f->tsHZSBB, {4, 7, 8, 9}}};
    for (const auto &g : grids) {
        // The text of a cell is drawn inside a margin on each side.
        const int margin = g.grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g.grid) + 1;
        const int amount = QFontMetrics(g.grid->font()).horizontalAdvance(QStringLiteral("9999999999.99"));
        for (int col : g.amountCols) {
            EXPECT_GE(g.grid->columnWidth(col - 1), amount + 2 * margin) << g.grid->objectName().toStdString() << " " << col;
        }
    }
}
