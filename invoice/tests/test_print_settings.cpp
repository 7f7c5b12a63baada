// Print settings: the offsets form (template list, sample, dragging, save, test print), the
// black-mark values and jobs of the roll-printer set-up, and serial roll printing on a
// pseudo-terminal.
#include "IssueFormSupport.h"

#include "qx/Gbk.h"
#include "qx/Settings.h"
#include "qx/common/CellPos.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/invoice/PrintSettings.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Pdf417Scan.h"
#include "qx/ui/AreaWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPort>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using namespace qx;
using namespace qx::invoice;
using qx::testing::wordPosition;

namespace {

class OffsetsTest : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        offerTemplates({"002", "013"});
        // Templates that are never offered, and one whose file is missing.
        insert(QStringLiteral("ZN_PRINTTEMPLATE"), {"ZPT_ID", "ZPT_NAME", "ZPT_LEFT", "ZPT_TOP", "ZPT_CELLNAME"},
               {{"009", "卷式", 0, 0, "D_InvoiceMakeOut_RMB_JSJD.cll"},
                {"018", "手工", 0, 0, "fp018.cll"},
                {"019", "缺失", 0, 0, "fp019.cll"}});
        exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=155, ZPT_TOP=50 where ZPT_ID='001'"));
    }
    std::unique_ptr<Tfm_Invoice_PrintSet_Bun> open() {
        auto f = std::make_unique<Tfm_Invoice_PrintSet_Bun>(nullptr, trans.get(), &user);
        f->setAttribute(Qt::WA_DeleteOnClose, false);
        f->resize(1500, 1100);
        f->show();
        return f;
    }
    QVariant stored(const char *column, const char *id) {
        return scalar(QStringLiteral("select %1 from ZN_PRINTTEMPLATE where ZPT_ID=:ID").arg(QLatin1String(column)),
                      {{QStringLiteral("ID"), QString::fromLatin1(id)}});
    }
    // A mouse event on the sheet with the pointer at a screen position.
    static void mouse(Tfm_Invoice_PrintSet_Bun &f, QEvent::Type type, QPoint global,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget *target = f.cell_bb;
        QMouseEvent e(type, target->mapFromGlobal(global), global, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QCoreApplication::sendEvent(target, &e);
    }
};

TEST_F(OffsetsTest, ListsFormTemplatesWithFilesAndShowsStoredOffsets) {
    auto f = open();
    QStringList codes;
    for (int i = 0; i < f->cmb_code->count(); ++i) codes << f->cmb_code->itemText(i);
    EXPECT_EQ(codes, (QStringList{"001", "002", "013"}));
    EXPECT_TRUE(f->cmb_code->isHidden());
    EXPECT_EQ(f->windowTitle(), "发票打印设置");
    // A stored 155 shows 15 (the remainder dropped); the frame follows the edits.
    EXPECT_EQ(f->edtLeft->value(), 15);
    EXPECT_EQ(f->edtTop->value(), 5);
    EXPECT_EQ(f->r2->pos(), QPoint(15, 5));
    EXPECT_EQ(f->cell_bb->GetCellString(4, 9, 0), "XXX股份有限公司");
    EXPECT_EQ(f->cell_bb->GetCellString(11, 22, 0), "发票员X");
    EXPECT_FALSE(f->DimCodeText.isEmpty());
    // The foreign-currency layout's sample.
    f->cmbType->setCurrentIndex(1);
    EXPECT_EQ(f->cell_bb->GetCellString(11, 18, 0), "美元");
    EXPECT_EQ(f->cell_bb->GetCellString(4, 24, 0), "XXX备注说明");
    f->edtTop->setValue(20);
    EXPECT_EQ(f->r2->y(), 20);
}

// A template whose stored offsets cannot be read shows none as its own, and none can be saved
// for it until they are read.
TEST_F(OffsetsTest, OffsetsThatCannotBeReadAreNeitherShownNorSaved) {
    auto f = open();
    ASSERT_EQ(f->edtLeft->value(), 15);
    const auto offsets = [&] {
        return QStringList{stored("ZPT_LEFT", "001").toString(), stored("ZPT_TOP", "001").toString(),
                           stored("ZPT_LEFT", "002").toString(), stored("ZPT_TOP", "002").toString()};
    };
    const qx::testing::FailedRead unread{
        QStringLiteral("offsets of the template picked"), qx::testing::DatabaseFault::Locked,
        QStringLiteral("select ZPT_LEFT, ZPT_TOP from ZN_PRINTTEMPLATE"), QStringLiteral("读取打印位置失败！"), offsets, [&] {
            dialogs.clear();
            f->cmbType->setCurrentIndex(1);
            EXPECT_FALSE(f->edtLeft->isEnabled());
            EXPECT_FALSE(f->RzBitBtn4->isEnabled());
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
    // Read again, they show and may be saved.
    f->cmbType->setCurrentIndex(0);
    EXPECT_TRUE(f->RzBitBtn4->isEnabled());
    EXPECT_EQ(f->edtLeft->value(), 15);
}

// The template picked that is there and cannot be opened stops the form, named by its file with
// the system's cause.
TEST_F(OffsetsTest, APickedTemplateThatCannotBeOpenedStopsTheFormWithItsFileAndCause) {
    auto f = open();
    dialogs.clear();
    {
        const qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("fp002.cll"));
        f->cmbType->setCurrentIndex(1);
        EXPECT_GE(refused.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("加载数据模板错误【fp002.cll】\n原因：没有读取权限")});
    EXPECT_FALSE(f->isEnabled());
}

TEST_F(OffsetsTest, TheRealEstateTemplateShowsItsSampleAndItsCode) {
    offerTemplates({"020"});
    trans->INVOICE_DOTNAME = QStringLiteral("本部开票点");
    auto f = open();
    const int at = f->cmb_code->findText(QStringLiteral("020"));
    ASSERT_GE(at, 0);
    f->cmbType->setCurrentIndex(at);
    ASSERT_NE(f->CellPos, nullptr);
    const std::pair<const char *, const char *> cells[] = {
        {"PAYNAME", "XXX股份有限公司"}, {"RECVNAME", "YYY股份有限公司"}, {"DOTNAME", "本部开票点"},
        {"RRIRNAME", "XXX项目"},        {"RRIRHPRICETYPENAME", "预售定金"}, {"USERNAME", "操作员1"}};
    for (const auto &[name, value] : cells)
        EXPECT_EQ(f->CellPos->GetCellString(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
    // The sample's code is drawn into its cell and carries the sample's amount and parties.
    const auto placed = f->cell_bb->workbook().cellImage(9, 7, 0);
    ASSERT_GE(placed.index, 0);
    const auto scanned = qx::testing::scanPdf417(QImage::fromData(f->cell_bb->workbook().imageData(placed.index)));
    ASSERT_TRUE(scanned.has_value());
    EXPECT_EQ(*scanned, f->DimCodeText.toLatin1());
    QString DM, HM, RQ, JE, FSH, SSH, FMC, SMC;
    ASSERT_EQ(common::TInvoiceCommonClass::Decode2DCodeX(f->DimCodeText, DM, HM, RQ, JE, FSH, SSH, FMC, SMC), 1);
    EXPECT_EQ(JE, QStringLiteral("230000.21"));
    EXPECT_EQ(FMC, QStringLiteral("XXX股份有限公司"));
    EXPECT_EQ(SMC, QStringLiteral("YYY股份有限公司"));
}

TEST_F(OffsetsTest, DraggingMovesTheFrameAndTheEdits) {
    auto f = open();
    f->edtLeft->setValue(10);
    f->edtTop->setValue(5);
    const QPoint at = f->r2->mapToGlobal(QPoint(100, 100));
    mouse(*f, QEvent::MouseButtonPress, at);
    mouse(*f, QEvent::MouseMove, at + QPoint(7, 3));
    EXPECT_EQ(f->edtLeft->value(), 17);
    EXPECT_EQ(f->edtTop->value(), 8);
    EXPECT_EQ(f->r2->pos(), QPoint(17, 8));
    // A release outside the active area does not end the drag.
    const QPoint nearEdge = f->r2->mapToGlobal(QPoint(f->r2->width() - 10, 50));
    mouse(*f, QEvent::MouseButtonRelease, nearEdge);
    mouse(*f, QEvent::MouseMove, at + QPoint(8, 4));
    EXPECT_EQ(f->r2->pos(), QPoint(18, 9));
    mouse(*f, QEvent::MouseButtonRelease, at + QPoint(8, 4));
    mouse(*f, QEvent::MouseMove, at + QPoint(50, 50));
    EXPECT_EQ(f->r2->pos(), QPoint(18, 9));
    // Within the last 50 pixels of the frame, or with Ctrl held, no drag starts.
    const QPoint edge = f->r2->mapToGlobal(QPoint(f->r2->width() - 20, 100));
    mouse(*f, QEvent::MouseButtonPress, edge);
    mouse(*f, QEvent::MouseMove, edge - QPoint(40, 0));
    mouse(*f, QEvent::MouseButtonPress, at, Qt::ControlModifier);
    mouse(*f, QEvent::MouseMove, at + QPoint(20, 20));
    EXPECT_EQ(f->r2->pos(), QPoint(18, 9));
}

TEST_F(OffsetsTest, SaveStoresTenfoldWithinZeroToThirtyEight) {
    auto f = open();
    f->edtLeft->setValue(39);
    f->RzBitBtn4Click();
    EXPECT_EQ(dialogs.lastMessage(), "左边距只能录入 0 到 38 范围内的数字");
    f->edtLeft->setValue(-1);
    f->RzBitBtn4Click();
    EXPECT_EQ(dialogs.lastMessage(), "左边距只能录入 0 到 38 范围内的数字");
    f->edtLeft->setValue(38);
    f->edtTop->setValue(40);
    f->RzBitBtn4Click();
    EXPECT_EQ(dialogs.lastMessage(), "上边距只能录入 0 到 38 范围内的数字");
    EXPECT_EQ(stored("ZPT_LEFT", "001").toInt(), 155);
    f->edtTop->setValue(20);
    f->RzBitBtn4Click();
    EXPECT_EQ(dialogs.lastMessage(), "保存成功！");
    EXPECT_EQ(stored("ZPT_LEFT", "001").toInt(), 380);
    EXPECT_EQ(stored("ZPT_TOP", "001").toInt(), 200);
}

// The offsets are stored for the template chosen in the list, and for no other, whatever its name
// (one of blanks shows no sample, and is still the one chosen).
TEST_F(OffsetsTest, ASaveStoresTheOffsetsOfTheTemplateChosen) {
    const struct {
        const char *what, *name;
        int left, top;
    } cases[] = {{"a named template", nullptr, 21, 12}, {"a template whose name is blanks", "  ", 33, 7}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.name) exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_NAME=:N where ZPT_ID='013'"), {{QStringLiteral("N"), QString::fromLatin1(c.name)}});
        auto f = open();
        const int at = f->cmb_code->findText(QStringLiteral("013"));
        ASSERT_GT(at, 0);
        f->cmbType->setCurrentIndex(at);
        f->edtLeft->setValue(c.left);
        f->edtTop->setValue(c.top);
        dialogs.clear();
        f->RzBitBtn4Click();
        EXPECT_EQ(dialogs.lastMessage(), "保存成功！");
        EXPECT_EQ(stored("ZPT_LEFT", "013").toInt(), c.left * 10);
        EXPECT_EQ(stored("ZPT_TOP", "013").toInt(), c.top * 10);
        EXPECT_EQ(stored("ZPT_LEFT", "001").toInt(), 155);
    }
}

// A template listed under an id that carries a blank (a row written by hand or brought by a
// package) is found by no lookup of its id: the form shows no sheet for it, and offsets typed while
// it is chosen are stored for no template, never said as saved.
TEST_F(OffsetsTest, ATemplateListedUnderAnIdWithABlankStoresNoOffsets) {
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_ID='013 ' where ZPT_ID='013'"));
    auto f = open();
    const int at = f->cmb_code->findText(QStringLiteral("013 "));
    ASSERT_GT(at, 0);
    dialogs.clear();
    f->cmbType->setCurrentIndex(at);
    f->edtLeft->setValue(21);
    f->edtTop->setValue(12);
    dialogs.clear();
    f->RzBitBtn4Click();
    EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("保存成功！"))) << dialogs.messages().join('|').toStdString();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("保存失败！")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZN_PRINTTEMPLATE where ZPT_LEFT=210 or ZPT_TOP=120")).toInt(), 0);
}

// The offsets are stored under the exact id asked for: an id with a blank names no template.
TEST_F(OffsetsTest, OffsetsAreStoredUnderTheExactIdAskedFor) {
    using qx::common::TInvoiceCommonClass;
    qx::db::Connection &conn = trans->Connection();
    EXPECT_FALSE(TInvoiceCommonClass::SetPrintProp(210, 120, QStringLiteral("013 "), conn));
    EXPECT_FALSE(TInvoiceCommonClass::SetPrintProp(210, 120, QStringLiteral(" 013"), conn));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZN_PRINTTEMPLATE where ZPT_LEFT=210 or ZPT_TOP=120")).toInt(), 0);
    EXPECT_TRUE(TInvoiceCommonClass::SetPrintProp(210, 120, QStringLiteral("013"), conn));
    EXPECT_EQ(scalar(QStringLiteral("select ZPT_ID from ZN_PRINTTEMPLATE where ZPT_LEFT=210 and ZPT_TOP=120")).toString(),
              QStringLiteral("013"));
}

// A database that refuses the offsets (a full disk, another program holding it) stores nothing and
// says so with the cause, never without a word.
TEST_F(OffsetsTest, ARefusedSaveStoresNothingAndNamesTheCause) {
    auto f = open();
    f->edtLeft->setValue(20);
    f->edtTop->setValue(20);
    const struct {
        qx::testing::DatabaseFault::Kind kind;
        QString message;
    } cases[] = {{qx::testing::DatabaseFault::DiskFull, "保存失败！\n原因：磁盘空间不足"},
                 {qx::testing::DatabaseFault::Locked, "保存失败！\n原因：文件被其他程序占用"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        dialogs.clear();
        {
            const qx::testing::DatabaseFault fault(c.kind);
            f->RzBitBtn4Click();
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{c.message});
        EXPECT_EQ(stored("ZPT_LEFT", "001").toInt(), 155);
    }
}

// A template removed from the database after the form listed it stores nothing: the save says
// which template is not there, never "保存成功！", and the database is free again while it says so.
TEST_F(OffsetsTest, ASaveForATemplateNoLongerStoredSaysWhichIsMissing) {
    // Scripted dialogs that note, as each message comes up, whether the save still holds the database.
    class Watching : public qx::ui::ScriptedDialogs {
    public:
        qx::db::Connection *conn = nullptr;
        QList<bool> held;
        int message(const QString &text, const QString &title, qx::ui::Icon icon, int buttons, int defaultButton) override {
            held << conn->inTransaction();
            return ScriptedDialogs::message(text, title, icon, buttons, defaultButton);
        }
    } watch;
    watch.conn = &trans->Connection();
    auto f = open();
    f->edtLeft->setValue(20);
    exec(QStringLiteral("delete from ZN_PRINTTEMPLATE where ZPT_ID='001'"));
    f->RzBitBtn4Click();
    EXPECT_EQ(watch.messages(), QStringList{QStringLiteral("保存失败！\n原因：打印模板【001】已不在数据库中")});
    // Said as the plain note a refused save of the offsets is, not as a warning.
    ASSERT_FALSE(watch.records().empty());
    EXPECT_EQ(watch.records().back().icon, qx::ui::Icon::None);
    EXPECT_EQ(watch.held, QList<bool>{false});
    EXPECT_FALSE(trans->Connection().inTransaction());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ZN_PRINTTEMPLATE where ZPT_LEFT=200")).toInt(), 0);
}

TEST_F(OffsetsTest, DraggedOffsetsSaveAndMoveTheTestPrint) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext missing";
    }
    auto f = open();
    f->edtLeft->setValue(0);
    f->edtTop->setValue(0);
    f->btn_PrintClick();
    const QPoint at = f->r2->mapToGlobal(QPoint(200, 200));
    mouse(*f, QEvent::MouseButtonPress, at);
    mouse(*f, QEvent::MouseMove, at + QPoint(7, 3));
    mouse(*f, QEvent::MouseButtonRelease, at + QPoint(7, 3));
    EXPECT_EQ(f->edtLeft->value(), 7);
    EXPECT_EQ(f->edtTop->value(), 3);
    f->RzBitBtn4Click();
    EXPECT_EQ(stored("ZPT_LEFT", "001").toInt(), 70);
    EXPECT_EQ(stored("ZPT_TOP", "001").toInt(), 30);
    f->btn_PrintClick();
    const QStringList files = pdfs();
    ASSERT_EQ(files.size(), 2);
    // The two pages, for a look, when pictures are wanted.
    if (const QByteArray dir = qgetenv("QX_SCREENSHOT_DIR"); !dir.isEmpty())
        for (int i = 0; i < 2; ++i)
            QFile::copy(files[i], QString::fromLocal8Bit(dir) + QStringLiteral("/offset_test_print_%1.pdf").arg(i));
    const QPointF before = wordPosition(files[0], QStringLiteral("XXX股份有限公司"));
    const QPointF after = wordPosition(files[1], QStringLiteral("XXX股份有限公司"));
    ASSERT_GT(before.x(), 0);
    // 70 and 30 tenths of a millimetre: 19.84 and 8.50 points.
    EXPECT_NEAR(after.x() - before.x(), 19.84, 1.0);
    EXPECT_NEAR(after.y() - before.y(), 8.50, 1.0);
}

TEST_F(OffsetsTest, EmptyTemplateListRefusesToSave) {
    exec(QStringLiteral("delete from ZN_PRINTTEMPLATE"));
    auto f = open();
    EXPECT_EQ(f->cmbType->count(), 0);
    EXPECT_EQ(f->edtLeft->value(), Tfm_Invoice_PrintSet_Bun::kDesignLeft);
    EXPECT_EQ(f->edtTop->value(), Tfm_Invoice_PrintSet_Bun::kDesignTop);
    f->RzBitBtn4Click();
    EXPECT_EQ(dialogs.lastMessage(), "类型不能为空！");
}

// ---------------------------------------------------------------- roll printers

TEST(RollPrinterValues, BlackMarkValuesOfTheModels) {
    const struct {
        const char *model;
        int position, height;
        bool ok;
        int v116, v117;
    } cases[] = {
        {"TM-U220A", 55, 127, true, 0, 0},     {"TM-U220A", 40, 127, true, 85, 0},
        {"TM-U220B", 60, 127, true, 693, 28},  {"tm-u220b", 92, 127, true, 511, 0},
        {"TM-U220D", 40, 175, true, 56, 0},    {"TM-U220D", 60, 175, true, 937, 56},
        {"TM-U220B", 200, 127, false, 0, 0},   {"TM-U220C", 55, 127, false, 0, 0},
    };
    for (const auto &c : cases) {
        int a = -1, b = -1;
        EXPECT_EQ(rollprinter::GetBmSet("EPSON", c.model, c.position, c.height, a, b), c.ok) << c.model << c.position;
        EXPECT_EQ(a, c.v116) << c.model << c.position;
        EXPECT_EQ(b, c.v117) << c.model << c.position;
    }
    int a = 0, b = 0;
    EXPECT_FALSE(rollprinter::GetBmSet("STAR", "TM-U220A", 55, 127, a, b));
    EXPECT_EQ(rollprinter::blackMarkCommand(693, 28).mid(10, 5), QByteArray::fromHex("B502751C00"));
}

class RollSetUpTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        seedIssuing();
    }
    QString setting(const char *name) {
        return common::TInvoiceCommonClass::GetSystemSetInfo(inv(), QString::fromLatin1(name));
    }
    RecordingRawPrinter raw;
};

TEST_F(RollSetUpTest, SaveSendsTheBlackMarkJobAndStoresTheSettings) {
    Tfrm_JSJDPrintSet f(nullptr, trans.get());
    EXPECT_TRUE(f.PFormInit());
    EXPECT_TRUE(f.rb_TM_U220A->isChecked());
    EXPECT_EQ(f.cb_COM->currentIndex(), -1);
    f.rb_TM_U220B->setChecked(true);
    f.edt_Pos->setText(QStringLiteral(" 60 "));
    f.edt_Height->setText(QStringLiteral("127"));
    f.cb_COM->setCurrentText(QStringLiteral("COM2"));
    f.btn_SavePortClick();
    EXPECT_EQ(dialogs.lastMessage(), "保存设置成功");
    ASSERT_EQ(raw.jobs.size(), 1);
    EXPECT_EQ(raw.docs, QStringList{"test doc"});
    EXPECT_EQ(raw.jobs[0], (QList<QByteArray>{QByteArray::fromHex("0D1B40"), QByteArray::fromHex("1D284503000149 4E"),
                                              QByteArray::fromHex("1D28450A0005030500 74B502751C00"),
                                              QByteArray::fromHex("1D2845040002 4F5554")}));
    EXPECT_EQ(setting("PrintType"), "TM-U220B");
    EXPECT_EQ(setting("PrintPos"), "60");
    EXPECT_EQ(setting("PrintHeight"), "127");
    EXPECT_EQ(setting("PrintPort"), "COM2");

    // The set-up reads back what was stored.
    Tfrm_JSJDPrintSet again(nullptr, trans.get());
    EXPECT_TRUE(again.PFormInit());
    EXPECT_TRUE(again.rb_TM_U220B->isChecked());
    EXPECT_EQ(again.cb_COM->currentText(), "COM2");
    EXPECT_EQ(again.edt_Pos->text(), "60");
}

// Settings that cannot be read are never shown as blank ones: the set-up says so with the cause
// and does not open; a roll print that cannot read its port prints nothing and says why.
TEST_F(RollSetUpTest, SettingsThatCannotBeReadOpenNothingAndPrintNothing) {
    ASSERT_TRUE(common::TInvoiceCommonClass::SetSystemSetInfo(inv(), QStringLiteral("PrintPos"), QStringLiteral("60")));
    Tfrm_JSJDPrintSet f(nullptr, trans.get());
    dialogs.clear();
    {
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("from CN_SYSTEMSETINFO"));
        EXPECT_FALSE(f.PFormInit());
        EXPECT_GT(locked.hits(), 0);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("打印设置读取失败！\n原因：文件被其他程序占用")});
    EXPECT_TRUE(f.edt_Pos->text().isEmpty());
    EXPECT_EQ(setting("PrintPos"), "60");
    EXPECT_TRUE(f.PFormInit());
    EXPECT_EQ(f.edt_Pos->text(), "60");
}

TEST_F(RollSetUpTest, BadDistancesStoreAndSendNothing) {
    Tfrm_JSJDPrintSet f(nullptr, trans.get());
    EXPECT_TRUE(f.PFormInit());
    const struct {
        const char *pos, *height, *message;
    } cases[] = {{"6x", "127", "切撕纸线到黑标上沿距离填写不正确!"},
                 {"60", "", "单张票据长度填写不正确!"},
                 {"200", "127", "切撕纸线到黑标上沿距离填写不正确!"},
                 {"-20000", "127", "切撕纸线到黑标上沿距离填写不正确!"},
                 // A length that is not positive, or that no 16-bit value can carry, is named.
                 {"60", "-5", "单张票据长度填写不正确!"},
                 {"60", "0", "单张票据长度填写不正确!"},
                 {"60", "20000", "单张票据长度填写不正确!"}};
    for (const auto &c : cases) {
        dialogs.clear();
        f.edt_Pos->setText(QString::fromLatin1(c.pos));
        f.edt_Height->setText(QString::fromLatin1(c.height));
        f.btn_SavePortClick();
        EXPECT_EQ(dialogs.messages(), (QStringList{QString::fromUtf8(c.message), "保存设置失败"})) << c.pos;
    }
    EXPECT_TRUE(raw.jobs.isEmpty());
    EXPECT_EQ(setting("PrintType"), "");
}

// The distances, the port and the model are stored together: when the database refuses any of
// them (here the first, the black mark's distance, or the beginning of the save), none is stored
// and the operator is told why.
TEST_F(RollSetUpTest, SettingsAreStoredTogetherOrNotAtAll) {
    Tfrm_JSJDPrintSet f(nullptr, trans.get());
    EXPECT_TRUE(f.PFormInit());
    f.chk_Alter->setChecked(true);
    f.edt_Pos->setText(QStringLiteral("60"));
    f.edt_Height->setText(QStringLiteral("127"));
    f.cb_COM->setCurrentText(QStringLiteral("COM2"));
    const struct {
        qx::testing::DatabaseFault::Kind kind;
        int occurrence;
        QString message;
    } cases[] = {{qx::testing::DatabaseFault::DiskFull, 0, "保存设置失败\n原因：磁盘空间不足"},
                 {qx::testing::DatabaseFault::Locked, -1, "保存设置失败\n原因：文件被其他程序占用"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        dialogs.clear();
        {
            const qx::testing::DatabaseFault fault(c.kind, QString(), c.occurrence);
            f.btn_SavePortClick();
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{c.message});
        for (const char *name : {"PrintPos", "PrintHeight", "PrintPort", "PrintType"}) EXPECT_EQ(setting(name), "") << name;
    }
}

TEST_F(RollSetUpTest, PrinterThatCannotOpenStillStoresAndSamplePrintIsOneJob) {
    Tfrm_JSJDPrintSet f(nullptr, trans.get());
    EXPECT_TRUE(f.PFormInit());
    f.edt_Pos->setText(QStringLiteral("55"));
    f.edt_Height->setText(QStringLiteral("127"));
    raw.failWith = 1030;
    f.btn_SavePortClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{"打开默认打印机失败（错误号 1030）！\n原因：没有找到默认打印机", "保存设置成功"}));
    EXPECT_EQ(setting("PrintType"), "TM-U220A");
    raw.failWith = 0;
    f.btn_SamplePrintClick();
    ASSERT_EQ(raw.jobs.size(), 1);
    const QList<QByteArray> &w = raw.jobs[0];
    ASSERT_EQ(w.size(), 6 + 10 + 4);
    EXPECT_EQ(w.front(), QByteArray::fromHex("1B40"));
    EXPECT_EQ(w[7], gbk::encode(QStringLiteral("爱普生中国有限公司")));
    EXPECT_EQ(w.back(), QByteArray::fromHex("1D5631"));
    EXPECT_EQ(w[w.size() - 2], QByteArray::fromHex("1C284C02004230"));
}

TEST_F(RollSetUpTest, KindQuestionAnswersThroughTheCallersInteger) {
    int answer = -1;
    Tfrm_PrintSet_Sel sel;
    sel.Answer = &answer;
    sel.btn_CancelClick();
    EXPECT_EQ(answer, -1);
    sel.rb_JSPrinter->setChecked(true);
    sel.btn_OKClick();
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(sel.result(), QDialog::Accepted);
}

// ---------------------------------------------------------------- serial roll printing

class SerialTest : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(grantpt(master), 0);
        ASSERT_EQ(unlockpt(master), 0);
        slave = QString::fromLocal8Bit(ptsname(master));
        Settings::setOverride(QStringLiteral("RollPrinter"), QStringLiteral("COM1"), slave);
        ASSERT_TRUE(common::TInvoiceCommonClass::SetSystemSetInfo(inv(), QStringLiteral("PrintPort"), "COM1"));
    }
    void TearDown() override {
        if (master >= 0) ::close(master);
        IssueFixture::TearDown();
    }
    QByteArray drain() {
        QByteArray out;
        char buf[4096];
        pollfd p{master, POLLIN, 0};
        while (::poll(&p, 1, 200) > 0) {
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, n);
        }
        return out;
    }
    int master = -1;
    QString slave;
};

TEST_F(SerialTest, PortOpensAt9600EightNoneOne) {
    QSerialPort port;
    ASSERT_TRUE(rollprinter::openPort(port, QStringLiteral("com1")));
    EXPECT_EQ(port.baudRate(), 9600);
    EXPECT_EQ(port.dataBits(), QSerialPort::Data8);
    EXPECT_EQ(port.parity(), QSerialPort::NoParity);
    EXPECT_EQ(port.stopBits(), QSerialPort::OneStop);
    EXPECT_EQ(rollprinter::portDevice(QStringLiteral("COM9")), "");
    Tfrm_JSJDPrintSet f(nullptr, trans.get());
    EXPECT_TRUE(f.Send_Char(port, QStringLiteral("测试")));
    EXPECT_EQ(drain(), gbk::encode(QStringLiteral("测试")));
}

TEST_F(SerialTest, RollInvoicesGoOutAsTextLinesFramedByTheCommands) {
    insert(QStringLiteral("ZN_PRINTTEMPLATE"), {"ZPT_ID", "ZPT_NAME", "ZPT_LEFT", "ZPT_TOP", "ZPT_CELLNAME"},
           {{"009", "卷式", 0, 0, "D_InvoiceMakeOut_RMB_JSJD.cll"}});
    openForm(QStringLiteral("009"));
    put(3, 24, QStringLiteral("237020900001"));
    put(3, 25, QStringLiteral("00000007"));
    put(4, 7, QStringLiteral("零售顾客"));
    put(2, 11, QStringLiteral("咨询业"));
    put(3, 11, QStringLiteral("咨询服务"));
    put(4, 17, QStringLiteral("88.00"));
    ASSERT_TRUE(form->PrintInvoice_JSJD3());
    const QByteArray table = drain();
    EXPECT_TRUE(table.startsWith(QByteArray::fromHex("1B401C26")));
    EXPECT_TRUE(table.endsWith(QByteArray::fromHex("1B64031C284C020042301D5631")));
    EXPECT_TRUE(table.contains(gbk::encode(QStringLiteral("发票号码:00000007\n"))));
    EXPECT_TRUE(table.contains(gbk::encode(QStringLiteral("项目分类 结算项目 单位 单价 数量 结算金额\n"))));
    ASSERT_TRUE(form->PrintInvoice_JSJD1());
    const QByteArray labelled = drain();
    EXPECT_TRUE(labelled.contains(gbk::encode(QStringLiteral("项目分类:咨询业\n结算项目:咨询服务\n"))));
    EXPECT_TRUE(labelled.contains(gbk::encode(QStringLiteral("合计:88.00\n"))));

    // A port that cannot be opened.
    Settings::setOverride(QStringLiteral("RollPrinter"), QStringLiteral("COM1"), QStringLiteral("/nonexistent/tty"));
    EXPECT_FALSE(form->PrintInvoice_JSJD1());
    EXPECT_EQ(dialogs.lastMessage(), "打印异常!");
    Tfrm_JSJDPrintSet f(nullptr, trans.get());
    EXPECT_TRUE(f.PFormInit());
    f.btn_PrintSelfClick();
    EXPECT_EQ(dialogs.lastMessage(), "打开端口失败,请查看是否已在该端口连接打印机!");
}

}  // namespace

// A margin changed and left, in the area, whether typed, stepped with the mouse on the arrow or
// turned with the wheel: Esc, "退出", the window's close button and Ctrl+F4 each ask first (取消
// keeps the window and the figure); 是 saves it and the window goes.
TEST_F(OffsetsTest, AChangedMarginIsAskedAboutOnEveryClosePath) {
    struct Way {
        const char *name;
        std::function<void(QSpinBox *)> change;
        int value;
    };
    const Way ways[] = {
        {"typed", [](QSpinBox *e) {
             e->setFocus();
             e->selectAll();
             QTest::keyClicks(e, QStringLiteral("25"));
             QTest::keyClick(e, Qt::Key_Tab);
         }, 25},
        {"the up arrow clicked", [](QSpinBox *e) {
             for (int i = 0; i < 3; ++i) qx::testing::clickSpinArrow(e, true);
         }, 18},
        {"the wheel", [](QSpinBox *e) { qx::testing::turnWheel(e, 3); }, 18},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_LEFT=155, ZPT_TOP=50 where ZPT_ID='001'"));
        QMdiArea area;
        area.resize(1280, 1000);
        area.show();
        auto *f = new Tfm_Invoice_PrintSet_Bun(nullptr, trans.get(), &user);
        f->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<QWidget> alive(f);
        QMdiSubWindow *frame = qx::ui::showInArea(area, f, true);
        QCoreApplication::processEvents();
        ASSERT_EQ(f->edtLeft->value(), 15);
        way.change(f->edtLeft);
        QCoreApplication::processEvents();
        ASSERT_EQ(f->edtLeft->value(), way.value);
        const QString ask = QStringLiteral("是否保存录入的数据？");
        const qx::testing::ClosePaths paths{
            {"Esc", [f] { QTest::keyClick(f->edtTop, Qt::Key_Escape); }},
            {"退出", [f] { QTest::mouseClick(f->RzBitBtn7, Qt::LeftButton); }},
            {"the window's close button", [frame] { frame->close(); }},
            {"Ctrl+F4", [f] { QTest::keyClick(f->edtTop, Qt::Key_F4, Qt::ControlModifier); }},
        };
        qx::testing::expectEveryCloseAsks(dialogs, paths, [&] {
            ASSERT_FALSE(alive.isNull());
            EXPECT_EQ(f->edtLeft->value(), way.value);
        });
        dialogs.clear();
        dialogs.queueButton(qx::ui::Yes);
        frame->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(dialogs.messages(), (QStringList{ask, QStringLiteral("保存成功！")}));
        EXPECT_TRUE(alive.isNull());
        EXPECT_EQ(stored("ZPT_LEFT", "001").toInt(), way.value * 10);
    }
}

// Another template picked while a margin typed for the one shown is not saved: the question comes
// before the switch. 取消 keeps the template and the margin; 是 saves the margin for the template it
// was typed for, then the other shows with its own offsets and a later close asks nothing.
TEST_F(OffsetsTest, PickingAnotherTemplateAsksAboutTheMarginTypedForTheOneShown) {
    auto f = open();
    ASSERT_EQ(f->cmb_code->currentText(), QStringLiteral("001"));
    f->edtLeft->setFocus();
    f->edtLeft->selectAll();
    QTest::keyClicks(f->edtLeft, QStringLiteral("30"));
    ASSERT_EQ(f->edtLeft->value(), 30);
    const QString ask = QStringLiteral("是否保存录入的数据？");
    auto pickNext = [&] {
        f->cmbType->setFocus();
        QTest::keyClick(f->cmbType, Qt::Key_Down);
    };

    dialogs.queueButton(qx::ui::Cancel);
    pickNext();
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    EXPECT_EQ(f->cmbType->currentIndex(), 0);
    EXPECT_EQ(f->cmb_code->currentText(), QStringLiteral("001"));
    EXPECT_EQ(f->edtLeft->value(), 30);
    EXPECT_EQ(stored("ZPT_LEFT", "001").toInt(), 155);

    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    pickNext();
    EXPECT_EQ(dialogs.messages(), (QStringList{ask, QStringLiteral("保存成功！")}));
    EXPECT_EQ(stored("ZPT_LEFT", "001").toInt(), 300);
    EXPECT_EQ(stored("ZPT_LEFT", "002").toInt(), 0);
    EXPECT_EQ(f->cmbType->currentIndex(), 1);
    EXPECT_EQ(f->cmb_code->currentText(), QStringLiteral("002"));
    EXPECT_EQ(f->cell_bb->GetCellString(11, 18, 0), "美元");

    dialogs.clear();
    EXPECT_TRUE(f->close());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}
