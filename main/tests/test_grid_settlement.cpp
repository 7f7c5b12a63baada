// The annual settlement summary grid and the adjustment grid: layouts, files, derived lines.
#include "test_nav_fixture.h"

#include "qx/FileUtil.h"
#include "qx/business/GridSupport.h"
#include "qx/common/DataModules.h"
#include "qx/common/FileContainer.h"
#include "qx/main/DeclExport.h"
#include "qx/main/GridSettlement.h"
#include "qx/main/OlderExport.h"
#include "qx/testing/Faults.h"
#include "qx/testing/ProgramFolder.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QTableWidget>
#include <QPushButton>
#include <QToolButton>

#include <tuple>

using namespace qx::main;

class GridSettlementTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        qx::common::GsSBRQ = QStringLiteral("20089");
        GTrans->CYL = QStringLiteral("0");
        // The layouts of the installation, in the program folder.
        for (const char *name : {"transqysds.xml", "transsdsyssdl.xml", "transsdstz.xml"})
            QFile::copy(qx::testing::distDir() + QLatin1Char('/') + QString::fromLatin1(name),
                        qx::programPath(QString::fromLatin1(name)));
    }
    void edit(TFrm_QYSDSHJ &f, int row, const QString &value) {
        f.setCellText(3, row, value);
        bool cancel = false;
        f.tgBBEndCellEdit(3, row, cancel);
    }
    static QStringList lines(const QString &name) {
        return qx::business::readLineFile(qx::programPath(name)).value_or(QStringList());
    }
};

TEST_F(GridSettlementTest, LayoutsHoldTheLinesTheRulesUse) {
    // The flag column first, then at least the 46 lines of the ordinary rules; 25 lines of the
    // pure-profit-rate rules; two period lines and 75 adjustment rows.
    struct Case {
        const char *file;
        int rows;
        bool flag;
    };
    for (const Case c : {Case{"transqysds.xml", 46, true}, Case{"transsdsyssdl.xml", 25, true},
                         Case{"transyqsdsyssdl.xml", 25, true}, Case{"transsdstz.xml", 75, false},
                         Case{"transyqsdstz.xml", 75, false}}) {
        std::optional<qx::business::GridLayout> layout;
        ASSERT_NO_THROW(layout = qx::business::readGridLayout(qx::testing::distDir() + QLatin1Char('/') + QString::fromLatin1(c.file)))
            << c.file;
        EXPECT_EQ(layout->rows, c.rows) << c.file;
        EXPECT_EQ(layout->captions.size(), c.rows + (c.flag ? 1 : 0)) << c.file;
        EXPECT_EQ(layout->captions.first() == TFrm_QYSDSHJ::kFlagColumn, c.flag) << c.file;
        EXPECT_FALSE(layout->QRLine.isEmpty());
        EXPECT_FALSE(layout->ZRLine.isEmpty());
    }
}

TEST_F(GridSettlementTest, SavesTheFlagLineAndReadsItBack) {
    TFrm_QYSDSHJ form(nullptr, GTrans);
    form.FormActivate();
    ASSERT_EQ(form.tgBB->rowCount(), 46);
    EXPECT_TRUE(form.btnSDSTZB->isVisibleTo(&form));
    form.dtqr->setDate(QDate(2008, 1, 1));
    form.dtZR->setDate(QDate(2008, 9, 30));
    form.setCellText(3, 1, QStringLiteral("100"));
    form.cbhjbz->setChecked(false);
    dialogs.queueButton(qx::ui::Yes);
    form.btnSaveClick();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("保存成功"));
    const QStringList values = lines(QStringLiteral("qysdshj20089.dat")), codes = lines(QStringLiteral("qysdshj.dat"));
    ASSERT_EQ(values.size(), 2 + 1 + 46);
    EXPECT_EQ(values.mid(0, 4), (QStringList{"20080101", "20080930", "0", "100"}));
    EXPECT_EQ(codes.mid(0, 4), (QStringList{"600", "601", "602", "603"}));

    // Read back: flag, amounts and the period.
    TFrm_QYSDSHJ again(nullptr, GTrans);
    again.FormActivate();
    EXPECT_FALSE(again.cbhjbz->isChecked());
    EXPECT_EQ(again.cellText(3, 1), QStringLiteral("100"));
    EXPECT_EQ(again.dtZR->date(), QDate(2008, 9, 30));

    // A start after the end stops the save.
    again.dtqr->setDate(QDate(2008, 10, 1));
    again.btnSaveClick();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("申报所属期起日不能大于止日"));
}

// A search that finds its saved return unreadable stops the form with the file's cause, as its
// opening does, for the settlement grid and the adjustment grid alike.
TEST_F(GridSettlementTest, ASearchThatCannotReadTheSavedReturnStopsTheForm) {
    const auto searchUnreadable = [&](qx::business::TFrm_Prent &form, const char *file) {
        SCOPED_TRACE(file);
        form.FormActivate();
        dialogs.queueButton(qx::ui::Yes);
        form.btnSaveClick();
        dialogs.clear();
        {
            const qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QString::fromLatin1(file));
            form.btnsearchClick();
            EXPECT_GT(refused.hits(), 0);
        }
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(dialogs.messages()[0].endsWith(QStringLiteral("原因：没有读取权限"))) << dialogs.messages()[0].toStdString();
        EXPECT_FALSE(form.isEnabled());
    };
    TFrm_QYSDSHJ settlement(nullptr, GTrans);
    searchUnreadable(settlement, "qysdshj2");
    TFrm_QYSDSTZ adjustment(nullptr, GTrans);
    searchUnreadable(adjustment, "sdstz2");
    // The investors' returns read their saved values again the same way.
    for (const char *name : {"transgrdzqyhhhqytzzgrsdshdsb.xml", "transgrdzqyhhhqytzzgrsdsczsb.xml"})
        ASSERT_TRUE(QFile::copy(qx::testing::distDir() + QLatin1Char('/') + QString::fromLatin1(name),
                                qx::programPath(QString::fromLatin1(name))));
    TFrm_GRTZQYHH audited(nullptr, GTrans);
    searchUnreadable(audited, "transgrdzqyhhhqy2");
    TFrm_GRTZQYHD assessed(nullptr, GTrans);
    searchUnreadable(assessed, "transgrdzqyhhh2");
}

TEST_F(GridSettlementTest, OrdinaryDerivedLinesAndTheRate) {
    TFrm_QYSDSHJ form(nullptr, GTrans);
    form.FormActivate();
    form.dtZR->setDate(QDate(2008, 6, 30));
    edit(form, 1, QStringLiteral("20000"));
    edit(form, 2, QStringLiteral("5000"));
    EXPECT_EQ(form.cellText(3, 7), QStringLiteral("15000.00"));
    EXPECT_EQ(form.cellText(3, 31), QStringLiteral("15000.00"));
    // Six months: 15000 is the annual 30000, the top of the first bracket.
    EXPECT_EQ(form.cellText(3, 32), QStringLiteral("18.00"));
    EXPECT_EQ(form.cellText(3, 33), QStringLiteral("2700.00"));
    edit(form, 1, QStringLiteral("20000.5"));
    EXPECT_EQ(form.cellText(3, 32), QStringLiteral("27.00"));
    edit(form, 30, QStringLiteral("99999"));
    EXPECT_EQ(form.cellText(3, 32), QStringLiteral("0.00"));
    EXPECT_EQ(form.cellText(3, 33), QStringLiteral("0.00"));
    // Lines 10 and 24 derive nothing; 44 to 46 keep whole numbers.
    const QString before = form.cellText(3, 42);
    edit(form, 10, QStringLiteral("5"));
    EXPECT_EQ(form.cellText(3, 42), before);
    edit(form, 45, QStringLiteral("12.9"));
    EXPECT_EQ(form.cellText(3, 45), QStringLiteral("12"));
    edit(form, 45, QStringLiteral("-3.7"));
    EXPECT_EQ(form.cellText(3, 45), QStringLiteral("-3"));
    // The bounds hold exactly: 25000 of three months is 100000 a year, 25000.0025 is 100000.01, and
    // 17500.00000000005 of seven months passes 30000 by less than a billionth.
    const std::tuple<const char *, int, int> rates[] = {
        {"25000", 3, 27}, {"25000.0025", 3, 33}, {"17500", 7, 18}, {"17500.00000000005", 7, 27}, {"-0.01", 12, 0}};
    for (const auto &[v, month, rate] : rates) EXPECT_EQ(settlementRate(*qx::Decimal::fromText(QString::fromLatin1(v)), month), rate) << v;
}

// Every derived line is the exact result of the amounts as typed, rounded once, half away from
// zero: 12345.25 x 18% is 2222.145, 28.75 x 18% is 5.175, and 1.005 summed alone is 1.005, each a
// tie that a double holds a little below. The adjustment totals are carried as the plain numbers
// they are, whatever their size.
TEST_F(GridSettlementTest, DerivedAmountsAreExactAndRoundedOnce) {
    // The ordinary chain to line 33 and the pure-profit-rate one to line 11, both at the rate 18.
    const struct {
        const char *cyl;
        int edited, rate, tax;
        const char *typed, *expected;
    } modes[] = {{"0", 1, 32, 33, "12345.25", "2222.15"}, {"1", 7, 10, 11, "28.75", "5.18"}};
    for (const auto &m : modes) {
        SCOPED_TRACE(m.cyl);
        GTrans->CYL = QString::fromLatin1(m.cyl);
        TFrm_QYSDSHJ form(nullptr, GTrans);
        form.FormActivate();
        form.dtZR->setDate(QDate(2008, 12, 31));
        edit(form, m.edited, QString::fromLatin1(m.typed));
        EXPECT_EQ(form.cellText(3, m.rate), QStringLiteral("18.00"));
        EXPECT_EQ(form.cellText(3, m.tax), QLatin1String(m.expected));
    }
    GTrans->CYL = QStringLiteral("0");
    {
        QFile::copy(qx::testing::distDir() + QStringLiteral("/transgrdzqyhhhqytzzgrsdsczsb.xml"),
                    qx::programPath(QStringLiteral("transgrdzqyhhhqytzzgrsdsczsb.xml")));
        TFrm_GRTZQYHH audited(nullptr, GTrans);
        audited.FormActivate();
        audited.setCellText(3, 8, QStringLiteral("1.005"));
        bool cancel = false;
        audited.tgBBEndCellEdit(3, 8, cancel);
        EXPECT_EQ(audited.cellText(3, 7), QStringLiteral("1.01"));
    }
    QFile f(qx::programPath(QStringLiteral("sdstz20089.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("20080101\r\n20081231\r\n1234567.89\r\n0.1\r\n0.2\r\n");
    for (int i = 5; i < 77; ++i) f.write("0\r\n");
    f.close();
    TFrm_QYSDSHJ form(nullptr, GTrans);
    form.FormActivate();
    form.openAdjustment = [] {};
    form.btnSDSTZBClick();
    EXPECT_EQ(form.cellText(3, 27), QStringLiteral("1234568.19"));
    EXPECT_EQ(form.cellText(3, 28), QStringLiteral("0"));
    // Sixteen digits stay sixteen: 8023017454213.56 + 6389702985107.02 + 6349177932084.76 taken from 0.
    edit(form, 2, QStringLiteral("8023017454213.56"));
    edit(form, 3, QStringLiteral("6389702985107.02"));
    edit(form, 4, QStringLiteral("6349177932084.76"));
    EXPECT_EQ(form.cellText(3, 7), QStringLiteral("-20761898371405.34"));
}

TEST_F(GridSettlementTest, PureProfitRateMode) {
    GTrans->CYL = QStringLiteral("1");
    TFrm_QYSDSHJ form(nullptr, GTrans);
    form.FormActivate();
    EXPECT_EQ(form.tgBB->rowCount(), 25);
    EXPECT_FALSE(form.btnSDSTZB->isVisibleTo(&form));
    form.dtZR->setDate(QDate(2008, 12, 31));
    edit(form, 7, QStringLiteral("200000"));
    EXPECT_EQ(form.cellText(3, 9), QStringLiteral("200000.00"));
    EXPECT_EQ(form.cellText(3, 10), QStringLiteral("33.00"));
    EXPECT_EQ(form.cellText(3, 11), QStringLiteral("66000.00"));
    edit(form, 19, QStringLiteral("1000"));
    EXPECT_EQ(form.cellText(3, 20), QStringLiteral("65000.00"));
    edit(form, 24, QStringLiteral("7.5"));
    EXPECT_EQ(form.cellText(3, 24), QStringLiteral("7"));
}

TEST_F(GridSettlementTest, AdjustmentsSavedAndCarriedIntoTheSettlement) {
    // The adjustment grid saves its own pair of files in the program folder.
    {
        TFrm_QYSDSTZ tz(nullptr, GTrans);
        tz.FormActivate();
        ASSERT_EQ(tz.tgBB->rowCount(), 75);
        tz.setCellText(3, 1, QStringLiteral("10"));   // increase
        tz.setCellText(3, 19, QStringLiteral("5"));   // increase
        tz.setCellText(3, 10, QStringLiteral("1000")); // neither
        tz.setCellText(3, 30, QStringLiteral("3"));   // decrease
        tz.setCellText(3, 74, QStringLiteral("2"));   // decrease
        dialogs.queueButton(qx::ui::Yes);
        tz.btnSaveClick();
        EXPECT_EQ(lines(QStringLiteral("sdstz20089.dat")).size(), 77);
        EXPECT_EQ(lines(QStringLiteral("sdstz.dat")).size(), 77);
    }
    TFrm_QYSDSHJ form(nullptr, GTrans);
    form.FormActivate();
    int opened = 0;
    form.openAdjustment = [&] { ++opened; };
    form.btnSDSTZBClick();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(form.cellText(3, 27), QStringLiteral("15"));
    EXPECT_EQ(form.cellText(3, 28), QStringLiteral("5"));
    EXPECT_EQ(form.cellText(3, 29), QStringLiteral("10.00"));

    // A file cut short of the lines the sums read is said with its name, and the settlement keeps
    // its lines: no sums of lines the file does not hold.
    QFile f(qx::programPath(QStringLiteral("sdstz20089.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("20080101\r\n20081231\r\n4\r\n");
    f.close();
    dialogs.clear();
    form.btnSDSTZBClick();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("文件“sdstz20089.dat”只有3行，少于应有的76行，无法读取！\n原因：文件内容已损坏")});
    EXPECT_EQ(form.cellText(3, 27), QStringLiteral("15"));
    EXPECT_EQ(form.cellText(3, 28), QStringLiteral("5"));
    qx::Decimal inc, dec;
    EXPECT_THROW((void)adjustmentTotals(f.fileName(), inc, dec), qx::ReadError);
    EXPECT_FALSE(adjustmentTotals(qx::programPath(QStringLiteral("none.dat")), inc, dec));
}

TEST_F(GridSettlementTest, InvestorGridsSaveInTheTaxpayerFolderAndDeriveTheAuditedLines) {
    for (const char *name : {"transgrdzqyhhhqytzzgrsdshdsb.xml", "transgrdzqyhhhqytzzgrsdsczsb.xml"})
        QFile::copy(qx::testing::distDir() + QLatin1Char('/') + QString::fromLatin1(name),
                    qx::programPath(QString::fromLatin1(name)));
    TFrm_GRTZQYHH audited(nullptr, GTrans);
    audited.FormActivate();
    ASSERT_GE(audited.tgBB->rowCount(), 38);
    auto edit = [&](int row, const QString &v) {
        audited.setCellText(3, row, v);
        bool cancel = false;
        audited.tgBBEndCellEdit(3, row, cancel);
    };
    for (int r = 8; r <= 18; ++r) edit(r, QStringLiteral("1"));
    EXPECT_EQ(audited.cellText(3, 7), QStringLiteral("11.00"));
    EXPECT_EQ(audited.cellText(3, 6), QStringLiteral("11.00"));
    edit(1, QStringLiteral("100"));
    edit(25, QStringLiteral("4"));
    EXPECT_EQ(audited.cellText(3, 19), QStringLiteral("4.00"));
    EXPECT_EQ(audited.cellText(3, 6), QStringLiteral("15.00"));
    edit(36, QStringLiteral("5"));
    EXPECT_EQ(audited.cellText(3, 33), QStringLiteral("5.00"));
    EXPECT_EQ(audited.cellText(3, 38), QStringLiteral("110.00"));  // 100 + 15 - 5
    // A line outside the rules derives nothing.
    edit(40, QStringLiteral("9"));
    EXPECT_EQ(audited.cellText(3, 38), QStringLiteral("110.00"));

    // The save makes the taxpayer's folder first.
    ASSERT_FALSE(QDir(qx::programPath(QStringLiteral("OutFile/") + qybh())).exists());
    dialogs.queueButton(qx::ui::Yes);
    audited.btnSaveClick();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("保存成功"));
    const QString folder = QStringLiteral("OutFile/") + qybh() + QLatin1Char('/');
    EXPECT_EQ(lines(folder + QStringLiteral("transgrdzqyhhhqy20089.dat")).value(2 + 37), QStringLiteral("110.00"));
    EXPECT_EQ(lines(folder + QStringLiteral("transgrdzqyhhhqy.dat")).size(), 2 + audited.tgBB->rowCount());

    // The assessed return derives nothing.
    TFrm_GRTZQYHD assessed(nullptr, GTrans);
    assessed.FormActivate();
    ASSERT_GT(assessed.tgBB->rowCount(), 3);
    assessed.setCellText(3, 1, QStringLiteral("7"));
    bool cancel = false;
    assessed.tgBBEndCellEdit(3, 1, cancel);
    for (int r = 2; r <= assessed.tgBB->rowCount(); ++r) EXPECT_EQ(assessed.cellText(3, r), QString()) << r;
}

TEST_F(GridSettlementTest, OlderSettlementExportPacksIntoAChosenFolder) {
    GTrans->QYBH = qybh();
    GTrans->QYLX = QStringLiteral("2");
    TFrm_EXPHJ dialog(nullptr, GTrans);
    // Without the settlement's file: "保存" stays off.
    dialog.btnExpClick();
    EXPECT_FALSE(dialog.btnSave->isEnabled());
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("请录入企业所得税汇缴报表,再进行本操作."));

    // The settlement grid's files (codes 600.. of its layout are no rows of this grid: a line
    // file with codes inside the grid is placed).
    auto write = [](const QString &name, const QByteArray &bytes) {
        QFile f(qx::programPath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("qysdshj20089.dat"), "20080101\r\n20081231\r\n1\r\n123.45\r\n");
    write(QStringLiteral("qysdshj.dat"), "12\r\n13\r\n14\r\n15\r\n");
    // A file that cannot be read is said with its cause, and the values read before go: nothing is
    // offered to save.
    for (const char *file : {"qysdshj20089.dat", "qysdshj.dat"}) {
        dialog.btnExpClick();
        ASSERT_TRUE(dialog.btnSave->isEnabled());
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QString::fromLatin1(file));
        dialog.btnExpClick();
        EXPECT_EQ(refused.hits(), 1) << file;
        EXPECT_FALSE(dialog.btnSave->isEnabled()) << file;
        EXPECT_EQ(dialog.tsExp->rowCount(), 0) << file;
        EXPECT_EQ(dialogs.messages().last(),
                  QStringLiteral("文件“%1”无法读取！\n原因：没有读取权限").arg(QString::fromLatin1(file)));
    }
    dialog.btnExpClick();
    ASSERT_TRUE(dialog.btnSave->isEnabled());
    EXPECT_EQ(dialog.tsExp->rowCount(), 520);
    EXPECT_EQ(dialog.tsExp->item(0, 1)->text(), qybh());
    EXPECT_EQ(dialog.tsExp->item(1, 1)->text(), QStringLiteral("00000000"));
    EXPECT_EQ(dialog.tsExp->item(10, 1)->text(), QStringLiteral("0"));  // the flag "0"
    EXPECT_EQ(dialog.tsExp->item(14, 1)->text(), QStringLiteral("123.45"));
    EXPECT_EQ(dialog.tsExp->item(519, 1)->text(), QStringLiteral("YQ"));

    // The container goes to the folder the operator picks; nothing is written into the program
    // folder.
    const QString target = qx::programPath(QStringLiteral("media"));
    QDir().mkpath(target);
    dialogs.queueFile(target);
    dialog.btnSaveClick();
    ASSERT_TRUE(QFile::exists(target + QStringLiteral("/transHJ.drg")));
    EXPECT_FALSE(QFile::exists(qx::programPath(QStringLiteral("FILELOG.dat"))));
    EXPECT_FALSE(QFile::exists(qx::programPath(QStringLiteral("transhj.dat"))));
    const QString out = qx::programPath(QStringLiteral("unpacked"));
    ASSERT_TRUE(qx::common::container::unpack(target + QStringLiteral("/transHJ.drg"), out));
    EXPECT_EQ(lines(QStringLiteral("unpacked/FILELOG.dat")).value(0), QStringLiteral("transHJ.dat"));
    EXPECT_EQ(lines(QStringLiteral("unpacked/transhj.dat")).size(), 520);

    // A container the disk does not take: the export's words and the cause, each time its own.
    for (const auto &[error, cause] : {std::pair{ENOSPC, "磁盘空间不足"}, std::pair{EROFS, "介质只读，不能写入"}}) {
        qx::testing::FileFault fault(qx::FileStep::Write, error, QStringLiteral("transHJ.drg"));
        dialog.btnSaveClick();
        EXPECT_GT(fault.hits(), 0);
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("导出失败\n原因：") + QString::fromUtf8(cause));
    }
}

TEST_F(GridSettlementTest, OlderDeclarationExportPacksTheMonthsFilesIntoAChosenFolder) {
    qx::common::GsSBRQ = QStringLiteral("20095");
    GTrans->QYBH = qybh();
    GTrans->QYLX = QStringLiteral("1");
    GTrans->ESaleCodes = QStringList(9, QStringLiteral("////////"));
    GTrans->Setqysdssblx(1);
    GTrans->Setsfxxwl(1);
    GTrans->SetYHSSBFS(QStringLiteral("1"));
    const QString folder = taxpayerOutFolder(qybh());
    QDir().mkpath(folder);
    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    TFrm_ExpData dialog(nullptr, GTrans);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("申报数据导出"));
    // Without a business-tax item the business-tax return must be there, and a head office's
    // branch-allocation table.
    dialog.btnExpClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请录入营业税申报表"));
    write(QStringLiteral("yyssb20095.dat"), "500\r\n");
    write(QStringLiteral("yyssb.dat"), "30\r\n");
    dialog.btnExpClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请录入汇总纳税分支机构企业所得税分配表"));
    EXPECT_FALSE(dialog.btnSave->isEnabled());

    write(QStringLiteral("HZNSFZJG20095.dat"), "branches");
    write(QStringLiteral("qysds20095.dat"), "7\r\n");
    write(QStringLiteral("qysds.dat"), "60\r\n");
    // A month's copy is carried whole whatever its size: this one is larger than a file read for
    // a single line may be.
    QByteArray stamps = "#" + qybh().toLatin1() + ",20090501,20090531\n";
    for (int i = 0; stamps.size() <= 100 * 1024; ++i)
        stamps += "*01,0101,1000." + QByteArray::number(i) + ",0.5,500,0201,2000,0.25,500,1000,0.0003,0.3,0,0.3" +
                  QByteArray(60, ' ') + "\n";
    write(QStringLiteral("YHSHDXX20095.dat"), stamps);
    {
        // A return's file that cannot be read: said with its cause, and the values read before go.
        dialog.btnExpClick();
        ASSERT_TRUE(dialog.btnSave->isEnabled());
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("qysds20095.dat"));
        dialogs.clear();
        dialog.btnExpClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("文件“qysds20095.dat”无法读取！\n原因：没有读取权限")});
        EXPECT_FALSE(dialog.btnSave->isEnabled());
        EXPECT_EQ(dialog.tsExp->rowCount(), 0);
    }
    dialogs.clear();
    dialog.btnExpClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    ASSERT_TRUE(dialog.btnSave->isEnabled());
    ASSERT_EQ(dialog.tsExp->rowCount(), kExportRows);
    EXPECT_EQ(dialog.tsExp->item(29, 1)->text(), QStringLiteral("500"));
    EXPECT_EQ(dialog.tsExp->item(59, 1)->text(), QStringLiteral("7"));
    EXPECT_EQ(dialog.tsExp->item(68, 1)->text(), QStringLiteral("1"));  // the low-profit flag after the income tax
    EXPECT_EQ(dialog.tsExp->item(519, 1)->text(), QStringLiteral("NZ"));

    // The operator cancels the folder: nothing is written; then picks one.
    dialogs.queueFile(QString());
    dialog.btnSaveClick();
    const QString target = qx::programPath(QStringLiteral("media"));
    QDir().mkpath(target);
    dialogs.queueFile(target);
    dialog.btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("导出成功"));
    for (const char *fixed : {"FILELOG.dat", "trans.dat", "HZNSFZJG.dat", "YHSHDXX.dat"}) {
        EXPECT_FALSE(QFile::exists(qx::programPath(QString::fromLatin1(fixed)))) << fixed;
        EXPECT_FALSE(QFile::exists(folder + QLatin1Char('/') + QString::fromLatin1(fixed))) << fixed;
    }
    const QString out = qx::programPath(QStringLiteral("unpacked"));
    ASSERT_TRUE(qx::common::container::unpack(target + QStringLiteral("/trans.drg"), out));
    EXPECT_EQ(lines(QStringLiteral("unpacked/FILELOG.dat")),
              (QStringList{QStringLiteral("trans.dat"), QStringLiteral("HZNSFZJG.dat"), QStringLiteral("YHSHDXX.dat")}));
    EXPECT_EQ(lines(QStringLiteral("unpacked/trans.dat")).size(), kExportRows);
    QFile branches(out + QStringLiteral("/HZNSFZJG.dat"));
    ASSERT_TRUE(branches.open(QIODevice::ReadOnly));
    EXPECT_EQ(branches.readAll(), QByteArray("branches"));
    QFile stampCopy(out + QStringLiteral("/YHSHDXX.dat"));
    ASSERT_TRUE(stampCopy.open(QIODevice::ReadOnly));
    EXPECT_EQ(stampCopy.readAll(), stamps);

    // A stamp-tax file the stamp-tax window would refuse does not travel: said with its name and
    // where it falls short, and no container is written.
    ASSERT_TRUE(QFile::remove(target + QStringLiteral("/trans.drg")));
    QByteArray cut = stamps;
    cut.truncate(cut.indexOf("\n*01", 10) + 1);
    cut += "*01,0101,1000,0.5,500,0201,2000,0.25,500,1000,0.0003,0.3,0\n";
    write(QStringLiteral("YHSHDXX20095.dat"), cut);
    dialogs.clear();
    dialog.btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral(
                                      "文件“YHSHDXX20095.dat”第2行只有13项，少于应有的14项，无法读取！\n原因：文件内容已损坏")});
    EXPECT_FALSE(QFile::exists(target + QStringLiteral("/trans.drg")));
    write(QStringLiteral("YHSHDXX20095.dat"), stamps);

    // The container, then the branch table's copy, refused by the disk: each said with its cause.
    for (const auto &[part, shown] : {std::pair{"trans.drg", "导出失败\n原因：磁盘空间不足"},
                                      std::pair{"HZNSFZJG.dat", "汇总纳税分支机构企业所得税分配表导出失败\n原因：磁盘空间不足"}}) {
        qx::testing::FileFault fault(qx::FileStep::Write, ENOSPC, QString::fromLatin1(part));
        dialog.btnSaveClick();
        EXPECT_GT(fault.hits(), 0) << part;
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(shown));
    }
    // A month's copy is read whole up to 512 MiB: one byte more stops the export with the cause.
    // bound held: main/src/export/OlderExport.cpp:writeOlderDeclarationExport
    ASSERT_TRUE(qx::testing::sparseFile(folder + QStringLiteral("/HZNSFZJG20095.dat"), 512LL * 1024 * 1024 + 1, "branches"));
    dialog.btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("汇总纳税分支机构企业所得税分配表导出失败\n原因：文件过大"));
    // A stamp-tax file is read as the stamp-tax window reads it, up to 16 MiB, before it is copied.
    ASSERT_TRUE(qx::testing::sparseFile(folder + QStringLiteral("/HZNSFZJG20095.dat"), 8, "branches"));
    ASSERT_TRUE(qx::testing::sparseFile(folder + QStringLiteral("/YHSHDXX20095.dat"), 16LL * 1024 * 1024 + 1, stamps));
    dialog.btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("文件“YHSHDXX20095.dat”超过16MB，无法读取！"));
}
