// The form "系统设置": the parameter sheets read from and saved back to the main database and the
// invoice settings, the share rules, and the pages that are not shown (users, backup folders,
// backup and restore, local upgrade).
#include "test_settings_fixture.h"

#include "qx/common/InvoiceCommon.h"
#include "qx/Settings.h"
#include "qx/TempDir.h"
#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/main/Edition.h"
#include "qx/main/SysSettings.h"
#include "qx/testing/Faults.h"
#include "qx/ui/AreaWindow.h"

#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace qx::main;
using qx::cellview::TCell;

namespace {

QByteArray readAll(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

}  // namespace


TEST_F(SettingsFormTest, SheetShowsTheTaxpayersSettings) {
    open();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(sheet().GetCellDouble(5, 7, 0), 5000);
    EXPECT_EQ(sheet().GetCellString(5, 8, 0), QStringLiteral("是"));
    EXPECT_EQ(sheet().GetCellString(8, 1, 0), QStringLiteral("1"));
    EXPECT_EQ(sheet().GetCellString(5, 9, 0), QStringLiteral("总机构"));
    EXPECT_EQ(sheet().GetCellString(5, 10, 0), QStringLiteral("金融企业"));
    EXPECT_EQ(sheet().GetCellString(5, 11, 0), QStringLiteral("园区财务报表"));
    EXPECT_NE(sheet().GetCellInput(5, 11, 0), 5);
    EXPECT_EQ(sheet().GetCellDouble(5, 12, 0), 40);
    EXPECT_EQ(sheet().GetCellDouble(5, 13, 0), 20);
    EXPECT_EQ(sheet().GetCellDouble(5, 14, 0), 40);
    // A taxpayer without invoices does not see the invoice sheet; only the parameter page shows.
    EXPECT_FALSE(sheet().workbook().sheetVisible(1));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("系统设置"));
    for (int i = 1; i < form->RzPageControl1->count(); ++i) EXPECT_FALSE(form->RzPageControl1->isTabVisible(i));
}

// A sheet whose settings cannot be read shows the template's values for them: it says so with
// the cause and is never saved over the stored settings, nor handed to the taxpayer's context.
TEST_F(SettingsFormTest, ASheetThatCannotBeReadIsNeverSaved) {
    const auto stored = [&] {
        return QStringList{taxpayerColumn(QStringLiteral("R_STARTPOINT")), share("QYSDSYJ_ZJGYFTBL"),
                           share("QYSDSYJ_ZYCZJZFPBL"), share("QYSDSYJ_FJJGFTBL"), QString::number(trans.GetQZD())};
    };
    const QStringList before = stored();
    const QString unread = QStringLiteral("系统参数读取失败！\n原因：文件被其他程序占用");
    for (const char *statement : {"from R_TAXPAYER", "from C_RTPSYSPARA"}) {
        SCOPED_TRACE(statement);
        dialogs.clear();
        {
            qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QString::fromLatin1(statement));
            open();
            EXPECT_GT(locked.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{unread});
        sheet().SetCellDouble(5, 7, 0, 8000);
        form->btnSaveClick();
        EXPECT_EQ(dialogs.messages(), (QStringList{unread, unread}));
        EXPECT_EQ(stored(), before);
    }
}

TEST_F(SettingsFormTest, ClosingWithATypedThresholdAsksAndSavesOnYes) {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    open();
    qx::ui::showInArea(area, form.data(), true);
    // Untouched, Esc on the sheet would close it silently; typed, "退出" asks first.
    sheet().setFocus();
    sheet().MoveToCell(5, 7);
    QTest::keyClicks(&sheet(), QStringLiteral("8000"));
    QTest::keyClick(&sheet(), Qt::Key_Return);
    ASSERT_EQ(sheet().GetCellDouble(5, 7, 0), 8000);
    dialogs.queueButton(qx::ui::Cancel);
    QTest::mouseClick(form->btnClose, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    ASSERT_FALSE(form.isNull());
    // Esc asks again; 是 saves, then the form and its frame go.
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    QTest::keyClick(&sheet(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("是否保存录入的数据？"), QStringLiteral("保存成功!")}));
    EXPECT_EQ(taxpayerColumn(QStringLiteral("R_STARTPOINT")).toDouble(), 8000);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

TEST_F(SettingsFormTest, SavedSettingsReadBack) {
    open();
    sheet().SetCellDouble(5, 7, 0, 8000);
    sheet().SetCellString(5, 8, 0, QStringLiteral("否"));
    sheet().SetCellString(5, 10, 0, QStringLiteral("事业单位、社会社团、民办非企业"));
    sheet().SetCellString(5, 11, 0, QStringLiteral("涉外财务报表"));
    sheet().SetCellDouble(5, 12, 0, 50);
    sheet().SetCellDouble(5, 13, 0, 10);
    sheet().SetCellDouble(5, 14, 0, 40);
    form->btnSaveClick();
    ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(dialogs.records()[0].icon, qx::ui::Icon::Information);  // a success, not a warning

    EXPECT_EQ(taxpayerColumn(QStringLiteral("R_STARTPOINT")).toDouble(), 8000);
    EXPECT_EQ(taxpayerColumn(QStringLiteral("IF_MINI")), QStringLiteral("0"));
    EXPECT_EQ(taxpayerColumn(QStringLiteral("D_ENTERDECFLAG")), QStringLiteral("1"));  // the context's, not the sheet's
    EXPECT_EQ(taxpayerColumn(QStringLiteral("D_ENTERCOLTYPE")), QStringLiteral("3"));
    EXPECT_EQ(taxpayerColumn(QStringLiteral("RTP_CWBBTYPE")), QStringLiteral("4"));
    EXPECT_EQ(share("QYSDSYJ_ZJGYFTBL"), QStringLiteral("50"));
    EXPECT_EQ(share("QYSDSYJ_ZYCZJZFPBL"), QStringLiteral("10"));
    EXPECT_EQ(share("QYSDSYJ_FJJGFTBL"), QStringLiteral("40"));
    EXPECT_EQ(trans.GetQZD(), 8000);
    EXPECT_EQ(trans.Getsfxxwl(), 0);
    EXPECT_EQ(trans.Getqysdshjlx(), 3);
    EXPECT_EQ(trans.GetCWBBLX(), QStringLiteral("4"));
    EXPECT_EQ(trans.GetQYSDSYJ_ZJGYFTBL(), 50);
    EXPECT_EQ(trans.GetQYSDSYJ_FJJGFTBL(), 40);

    // A new form shows what was stored.
    dialogs.clear();
    open();
    EXPECT_EQ(sheet().GetCellDouble(5, 7, 0), 8000);
    EXPECT_EQ(sheet().GetCellString(5, 8, 0), QStringLiteral("否"));
    EXPECT_EQ(sheet().GetCellString(5, 10, 0), QStringLiteral("事业单位、社会社团、民办非企业"));
    EXPECT_EQ(sheet().GetCellString(5, 11, 0), QStringLiteral("涉外财务报表"));
    EXPECT_EQ(sheet().GetCellDouble(5, 12, 0), 50);
}

TEST(SettingsSharesTest, ShareRules) {
    const QString fixed = QStringLiteral("企业所得税申报类型不为总机构时，总机构应分摊的比例为25,中央财政集中分配的比例为25,分机构分摊的比例为50");
    const QString sum = QStringLiteral("企业所得税预缴比例之和必须为100,请您重新设定企业所得税预缴比例");
    struct Case {
        int kind;
        const char *branches;
        double a, b, c;
        QString expected;
    };
    for (const Case &c : std::vector<Case>{{0, "", 25, 25, 50, {}},
                                           {0, "", 30, 20, 50, fixed},
                                           {1, "00", 40, 20, 40, fixed},
                                           {1, "01", 40, 20, 40, {}},
                                           {1, "01", 40, 20, 30, sum},
                                           {2, "01", 25, 25, 50, {}}})
        EXPECT_EQ(checkPrepaymentShares(c.kind, QString::fromLatin1(c.branches), c.a, c.b, c.c), c.expected)
            << c.kind << " " << c.a << "/" << c.b << "/" << c.c;
}

TEST_F(SettingsFormTest, RefusedSharesStoreNothingButReachTheContext) {
    trans.Setqysdssblx(0);
    trans.SetEXISTFZJG(QString());
    open();
    sheet().SetCellDouble(5, 7, 0, 9000);
    sheet().SetCellDouble(5, 12, 0, 30);
    sheet().SetCellDouble(5, 13, 0, 20);
    sheet().SetCellDouble(5, 14, 0, 50);
    form->btnSaveClick();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("企业所得税申报类型不为总机构时")));
    EXPECT_EQ(taxpayerColumn(QStringLiteral("R_STARTPOINT")).toDouble(), 5000.4);
    EXPECT_EQ(share("QYSDSYJ_ZJGYFTBL"), QStringLiteral("40"));
    EXPECT_EQ(trans.GetQZD(), 9000);               // reached the context all the same
    EXPECT_EQ(trans.GetQYSDSYJ_ZJGYFTBL(), 0);     // the shares did not
}

// A declaration kind stored as no number is not shown as "一般企业" (and saved back as one): the
// sheet is said unread with the stored value, and a save keeps what is stored.
TEST_F(SettingsFormTest, ADeclarationKindStoredAsNoNumberIsSaidAndNeverSavedOver) {
    exec(dm->AC_CON(), QStringLiteral("update R_TAXPAYER set D_ENTERDECFLAG='x1' where RTP_ID='T1'"));
    open();
    const QString unread = QStringLiteral("系统参数读取失败！\n原因：申报类型【D_ENTERDECFLAG】的值【x1】不是整数");
    EXPECT_EQ(dialogs.messages(), QStringList{unread});
    form->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), (QStringList{unread, unread}));
    EXPECT_EQ(taxpayerColumn(QStringLiteral("D_ENTERDECFLAG")), QStringLiteral("x1"));
    // Stored as a number with spaces, or not at all, it reads as its kind.
    for (const auto &[stored, shown] : {std::pair{" 2 ", "分支机构"}, std::pair{"", "一般企业"}}) {
        exec(dm->AC_CON(), QStringLiteral("update R_TAXPAYER set D_ENTERDECFLAG=:K where RTP_ID='T1'"),
             {{QStringLiteral("K"), QString::fromLatin1(stored)}});
        dialogs.clear();
        open();
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(sheet().GetCellString(5, 9, 0), QString::fromUtf8(shown)) << stored;
    }
}

TEST_F(SettingsFormTest, TypeFixedByTheBureauIsLockedAndSavedWithItsCode) {
    exec(dm->AC_CON(), QStringLiteral("update R_TAXPAYER set RTP_CWBBTYPE_NEW='5', RTP_CWBBTYPE='1' where RTP_ID='T1'"));
    open();
    // The second build has no financial-industry statements: the fixed type shows no name and the
    // save stores the code of what the cell shows.
    const bool full = currentEdition() == Edition::Full;
    EXPECT_EQ(sheet().GetCellString(5, 11, 0), full ? QStringLiteral("金融行业财务报表") : QString());
    EXPECT_EQ(sheet().GetCellInput(5, 11, 0), 5);
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    EXPECT_EQ(taxpayerColumn(QStringLiteral("RTP_CWBBTYPE")), full ? QStringLiteral("5") : QStringLiteral("0"));
}

TEST_F(SettingsFormTest, InvoiceSettingsOfATaxpayerThatIssuesInvoices) {
    auto &ctx = openWithInvoiceSettings();
    EXPECT_TRUE(sheet().workbook().sheetVisible(1));
    EXPECT_EQ(sheet().GetCellString(5, 6, 1), QStringLiteral("是"));
    EXPECT_EQ(sheet().GetCellString(5, 7, 1), QStringLiteral("50"));
    EXPECT_EQ(sheet().GetCellString(5, 8, 1), QStringLiteral("否"));

    sheet().SetCellString(5, 6, 1, QStringLiteral("否"));
    sheet().SetCellString(5, 7, 1, QStringLiteral(" 80 "));
    sheet().SetCellString(5, 8, 1, QStringLiteral("是"));
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功!"));
    EXPECT_EQ(ctx.MoneyType, 0);
    EXPECT_EQ(ctx.Max_Page, 80);  // trimmed in the context, as typed in the table
    EXPECT_EQ(ctx.IfLockInvoiceMakeout_WBZL, 1);
    EXPECT_EQ(invoiceSetting("MONEYTYPE"), QStringLiteral("0"));
    EXPECT_EQ(invoiceSetting("MAX_PAGE"), QStringLiteral(" 80 "));
    EXPECT_EQ(invoiceSetting("IfLockInvoiceMakeout_WBZL"), QStringLiteral("1"));

    // A number of invoices that is no number is not kept, nor is anything else of the save.
    dialogs.clear();
    sheet().SetCellString(5, 7, 1, QStringLiteral("many"));
    sheet().SetCellString(5, 6, 1, QStringLiteral("是"));
    sheet().SetCellString(5, 8, 1, QStringLiteral("否"));
    sheet().SetCellDouble(5, 7, 0, 7000);
    form->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("每个导出文件的最大发票张数必须为整数！")});
    EXPECT_EQ(ctx.Max_Page, 80);
    EXPECT_EQ(invoiceSetting("MAX_PAGE"), QStringLiteral(" 80 "));
    EXPECT_EQ(invoiceSetting("MONEYTYPE"), QStringLiteral("0"));
    EXPECT_EQ(ctx.MoneyType, 0);
    EXPECT_EQ(invoiceSetting("IfLockInvoiceMakeout_WBZL"), QStringLiteral("1"));
    EXPECT_NE(taxpayerColumn(QStringLiteral("R_STARTPOINT")).toDouble(), 7000);   // as the first save left it
}

// A flag of the invoice sheet that is no whole number (its formula replaced by a text) is refused
// with its name and value: nothing is stored, and the context is not given a 0 nobody chose.
TEST_F(SettingsFormTest, AnInvoiceFlagThatIsNoNumberIsRefusedWithItsNameAndValue) {
    auto &ctx = openWithInvoiceSettings();
    const struct {
        int row;
        const char *name;
    } flags[] = {{2, "MONEYTYPE"}, {8, "IfLockInvoiceMakeout_WBZL"}};
    const QStringList stored = {invoiceSetting("MONEYTYPE"), invoiceSetting("IfLockInvoiceMakeout_WBZL"),
                                invoiceSetting("MAX_PAGE")};
    sheet().SetCellString(5, 7, 1, QStringLiteral("80"));
    for (const auto &f : flags) {
        SCOPED_TRACE(f.name);
        sheet().SetCellString(7, 2, 1, QStringLiteral("1"));
        sheet().SetCellString(7, 8, 1, QStringLiteral("1"));
        sheet().SetCellString(7, f.row, 1, QStringLiteral(" 1x "));
        dialogs.clear();
        form->btnSaveClick();
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("保存失败!\n原因：发票设置【%1】的值【1x】不是整数").arg(QString::fromLatin1(f.name))});
        EXPECT_EQ(QStringList({invoiceSetting("MONEYTYPE"), invoiceSetting("IfLockInvoiceMakeout_WBZL"),
                               invoiceSetting("MAX_PAGE")}),
                  stored);
        EXPECT_EQ(ctx.MoneyType, 1);
        EXPECT_EQ(ctx.IfLockInvoiceMakeout_WBZL, 0);
        EXPECT_EQ(ctx.Max_Page, 50);
    }
    // A number, or nothing (the 0 the login reads for it), is kept and reaches the context.
    sheet().SetCellString(7, 2, 1, QString());
    sheet().SetCellString(7, 8, 1, QStringLiteral(" 1"));
    dialogs.clear();
    form->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(ctx.MoneyType, 0);
    EXPECT_EQ(ctx.IfLockInvoiceMakeout_WBZL, 1);
    EXPECT_EQ(invoiceSetting("IfLockInvoiceMakeout_WBZL"), QStringLiteral("1"));
}

// Invoice settings the database refuses are not kept in the running program either: the invoice
// context holds what was stored, until the next login as after it.
TEST_F(SettingsFormTest, RefusedInvoiceSettingsLeaveTheContextAsStored) {
    auto &ctx = openWithInvoiceSettings();
    sheet().SetCellString(5, 6, 1, QStringLiteral("否"));
    sheet().SetCellString(5, 7, 1, QStringLiteral("80"));
    sheet().SetCellString(5, 8, 1, QStringLiteral("是"));
    const struct {
        const char *name;
        int occurrence;  // which write of the settings fails
    } faults[] = {{"the money type", 0}, {"the lock, after the money type", 2}, {"the page count, last", 4}};
    for (const auto &f : faults) {
        SCOPED_TRACE(f.name);
        dialogs.clear();
        {
            qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("CN_SYSTEMSETINFO"),
                                            f.occurrence);
            form->btnSaveClick();
            EXPECT_EQ(full.hits(), 1);
        }
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("保存失败!\n原因："))) << dialogs.lastMessage().toStdString();
        EXPECT_EQ(ctx.MoneyType, 1);
        EXPECT_EQ(ctx.Max_Page, 50);
        EXPECT_EQ(ctx.IfLockInvoiceMakeout_WBZL, 0);
        EXPECT_NE(invoiceSetting("MONEYTYPE"), QStringLiteral("0"));
        EXPECT_NE(invoiceSetting("MAX_PAGE"), QStringLiteral("80"));
    }
    // Stored, the context follows.
    dialogs.clear();
    form->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(ctx.MoneyType, 0);
    EXPECT_EQ(ctx.Max_Page, 80);
    EXPECT_EQ(ctx.IfLockInvoiceMakeout_WBZL, 1);
}

// A taxpayer made by the network synchronisation has no share rows: the save makes them.
TEST_F(SettingsFormTest, MissingShareRowsAreMadeBySaving) {
    exec(dm->AC_CON(), QStringLiteral("delete from C_RTPSYSPARA where RTP_ID='T1'"));
    open();
    sheet().SetCellDouble(5, 12, 0, 50);
    sheet().SetCellDouble(5, 13, 0, 10);
    sheet().SetCellDouble(5, 14, 0, 40);
    form->btnSaveClick();
    ASSERT_EQ(dialogs.messages(), QStringList{QStringLiteral("保存成功!")});
    EXPECT_EQ(share("QYSDSYJ_ZJGYFTBL"), QStringLiteral("50"));
    EXPECT_EQ(share("QYSDSYJ_ZYCZJZFPBL"), QStringLiteral("10"));
    EXPECT_EQ(share("QYSDSYJ_FJJGFTBL"), QStringLiteral("40"));
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from C_RTPSYSPARA")).toInt(), 3);
    // Saved again, the rows are updated, not added.
    dialogs.clear();
    form->btnSaveClick();
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from C_RTPSYSPARA")).toInt(), 3);
}

// The statements the template carries are read apart and rebuilt: anything but a plain update
// of the settings tables with placeholders is refused and nothing is stored.
TEST_F(SettingsFormTest, TemplateStatementsOtherThanPlainUpdatesAreRefused) {
    const QString good = QStringLiteral("update C_RTPSYSPARA set CST_VALUE=:CST_VALUE where RTP_ID=:RTP_ID and "
                                        "CST_NAME='QYSDSYJ_ZJGYFTBL'");
    const QString bad[] = {
        good + QStringLiteral("; delete from R_TAXPAYER"),
        QStringLiteral("update U_USERS set U_PASSWD=:CST_VALUE where RTP_ID=:RTP_ID"),
        QStringLiteral("update C_RTPSYSPARA set CST_VALUE=(select group_concat(name) from sqlite_master) where RTP_ID=:RTP_ID"),
        QStringLiteral("update C_RTPSYSPARA set CST_VALUE=:CST_VALUE where RTP_ID=:RTP_ID or 1=1"),
        QStringLiteral("update C_RTPSYSPARA set CST_VALUE=:CST_VALUE where RTP_ID=:RTP_ID and CST_NAME='A'' or ''1'"),
        QStringLiteral("delete from C_RTPSYSPARA where RTP_ID=:RTP_ID"),
    };
    for (const QString &statement : bad) {
        open();
        sheet().SetCellDouble(5, 7, 0, 7000);
        sheet().SetCellDouble(5, 12, 0, 50);
        sheet().SetCellDouble(5, 13, 0, 10);
        sheet().SetCellDouble(5, 14, 0, 40);
        sheet().SetCellString(8, 12, 0, statement);
        dialogs.clear();
        form->btnSaveClick();
        EXPECT_NE(dialogs.lastMessage(), QStringLiteral("保存成功!")) << statement.toStdString();
        EXPECT_EQ(taxpayerColumn(QStringLiteral("R_STARTPOINT")).toDouble(), 5000.4) << statement.toStdString();
        EXPECT_EQ(share("QYSDSYJ_ZJGYFTBL"), QStringLiteral("40")) << statement.toStdString();
        EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from C_RTPSYSPARA")).toInt(), 3);
    }
}

TEST_F(SettingsFormTest, WithoutInitialisationDataOnlyTheMessagesShow) {
    trans.SetQYBH(QStringLiteral("NOBODY"));
    open();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("不存在初始化信息!")});
    form->btnSaveClick();
    // The full build says "保存成功!" after the refusal all the same; the second build does not.
    QStringList expected{QStringLiteral("不存在初始化信息!"), QStringLiteral("不存在初始化信息!")};
    if (currentEdition() == Edition::Full) expected << QStringLiteral("保存成功!");
    EXPECT_EQ(dialogs.messages(), expected);
    EXPECT_EQ(taxpayerColumn(QStringLiteral("R_STARTPOINT")).toDouble(), 5000.4);
}

TEST_F(SettingsFormTest, MissingTemplateIsReported) {
    QFile::remove(folder->file(QStringLiteral("cll/systemParameter.cll")));
    open();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("加载数据模板错误【systemParameter.cll】\n原因：文件不存在")});
}

// A list of users that cannot be read is said with its cause, never shown empty as if there were none.
TEST_F(SettingsFormTest, AListOfUsersThatCannotBeReadIsSaid) {
    exec(dm->AC_CON(), QStringLiteral("insert into U_USERS (U_USERNAME,U_PASSWD,U_USERTYPE,RTP_ID) values ('li','','1','T1')"));
    open();
    dialogs.clear();
    {
        const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("from U_USERS where U_USERTYPE"));
        form->listUsers();
        EXPECT_EQ(locked.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("用户列表读取失败！\n原因：文件被其他程序占用")});
    EXPECT_EQ(form->DBGrid2->rowCount(), 0);
    form->listUsers();
    EXPECT_EQ(form->DBGrid2->rowCount(), 1);
}

TEST_F(SettingsFormTest, UsersOfTheMainDatabase) {
    open();
    form->cbxRtpId->addItems({QStringLiteral("T1"), QStringLiteral("T2")});
    form->RzBitBtn4Click();
    form->RzBitBtn5Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请完整输入信息！"));

    form->edtUserName->setText(QStringLiteral("zhang' or '1'='1"));
    form->cbxRtpId->setCurrentIndex(0);
    form->edtName->setText(QStringLiteral("张三"));
    form->RzBitBtn5Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("添加成功！"));
    form->edtUserName->setText(QStringLiteral("li"));
    form->cbxRtpId->setCurrentIndex(1);
    form->RzBitBtn5Click();
    ASSERT_EQ(form->DBGrid2->rowCount(), 2);
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select U_NAME||'/'||U_MOBIL||'/'||U_USERTYPE from U_USERS where U_USERNAME='li'")).toString(),
              QStringLiteral("--/--/1"));
    // The same name again is refused.
    form->edtUserName->setText(QStringLiteral("li"));
    form->cbxRtpId->setCurrentIndex(1);
    form->RzBitBtn5Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("用户名称已存在！"));
    form->RzBitBtn6Click();

    // Change the second user; taking the first user's name is refused.
    form->DBGrid2->setCurrentCell(1, 1);
    form->RzBitBtn8Click();
    EXPECT_EQ(form->edtUserName->text(), QStringLiteral("li"));
    EXPECT_FALSE(form->DBGrid2->isEnabled());
    form->edtUserName->setText(QStringLiteral("zhang' or '1'='1"));
    form->RzBitBtn5Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("用户名称已存在！"));
    form->edtUserName->setText(QStringLiteral("wang"));
    form->edtEmail->setText(QStringLiteral("w@example.org"));
    form->RzBitBtn5Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_TRUE(form->DBGrid2->isEnabled());
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select U_EMAIL from U_USERS where U_USERNAME='wang'")).toString(),
              QStringLiteral("w@example.org"));
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from U_USERS where U_USERNAME='li'")).toInt(), 0);

    // Cancel and restore: both reset the password to the configured default.
    form->DBGrid2->setCurrentCell(1, 1);
    form->DBGrid2CellClick();
    EXPECT_EQ(form->RzBitBtn9->text(), QStringLiteral("注销"));
    form->RzBitBtn9Click();
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select U_USERSTATUS from U_USERS where U_USERNAME='wang'")).toString(),
              QStringLiteral("1"));
    // The default password is stored hashed.
    const QString reset = scalar(dm->AC_CON(), QStringLiteral("select U_PASSWD from U_USERS where U_USERNAME='wang'")).toString();
    EXPECT_TRUE(qx::common::isOperatorPasswordHash(reset));
    EXPECT_TRUE(qx::common::verifyOperatorPassword(
        reset, qx::Settings::value(QStringLiteral("SystemSettings"), QStringLiteral("UserResetPassword"))));
    form->DBGrid2->setCurrentCell(1, 1);
    form->DBGrid2CellClick();
    EXPECT_EQ(form->RzBitBtn9->text(), QStringLiteral("恢复"));
    form->RzBitBtn9Click();
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select U_USERSTATUS from U_USERS where U_USERNAME='wang'")).toString(),
              QStringLiteral("2"));

    // Deleting asks first; the administrator of the taxpayer is not a user of this page.
    dialogs.queueButton(qx::ui::No);
    form->DBGrid2->setCurrentCell(0, 1);
    form->RzBitBtn7Click();
    EXPECT_EQ(form->DBGrid2->rowCount(), 2);
    form->DBGrid2->setCurrentCell(0, 1);
    form->RzBitBtn7Click();
    EXPECT_EQ(form->DBGrid2->rowCount(), 1);
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from U_USERS")).toInt(), 2);  // wang and admin
}

TEST_F(SettingsFormTest, BackupFoldersBackupAndRestore) {
    open();
    QTemporaryDir outside;
    // No folder set yet.
    form->RzBitBtn1Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请先设置备份路径！"));
    form->RzBitBtn2Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("没有备份文件"));
    {
        // A backup folder that cannot be read is no "no backup": the restore says why it failed.
        const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("BkupInfo"));
        form->RzBitBtn2Click();
        EXPECT_GT(locked.hits(), 0);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("恢复失败\n原因：文件被其他程序占用"));
    form->RzPageControl1->setCurrentWidget(form->TabSheet4);
    EXPECT_EQ(form->lblBackupPath->text(), QStringLiteral("D:\\bak"));
    // Pages whose data cannot be read show nothing as if read and say why.
    const struct {
        QWidget *page;
        const char *statement;
        std::function<bool()> showsNothing;
    } pages[] = {
        {form->TabSheet3, "from", [this] { return form->lstRightUsers->count() == 0; }},
        {form->TabSheet4, "BkupInfo",
         [this] { return form->lblBackupPath->text().isEmpty() && form->lblRestorePath->text().isEmpty(); }},
    };
    for (const auto &p : pages) {
        SCOPED_TRACE(p.statement);
        form->RzPageControl1->setCurrentWidget(form->TabSheet1);
        dialogs.clear();
        {
            const qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QString::fromLatin1(p.statement));
            form->RzPageControl1->setCurrentWidget(p.page);
            EXPECT_GT(locked.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据查询失败！\n原因：文件被其他程序占用")});
        EXPECT_TRUE(p.showsNothing());
    }
    form->RzPageControl1->setCurrentWidget(form->TabSheet1);
    form->RzPageControl1->setCurrentWidget(form->TabSheet4);
    EXPECT_EQ(form->lblBackupPath->text(), QStringLiteral("D:\\bak"));

    // Choosing the folders: the first inserts the row, the second updates it.
    dialogs.queueFile(outside.path() + QStringLiteral("/bak"));
    form->RzBitBtn12Click();
    dialogs.queueFile(outside.path() + QStringLiteral("/bak"));
    form->rzbtbtn1Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("备份路径设置完成！"));
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select count(*) from BkupInfo")).toInt(), 1);
    EXPECT_EQ(form->lblRestorePath->text(), outside.path() + QStringLiteral("/bak"));

    // Backup: the program folder arrives as <folder>/<its name>.
    writeFile(folder->file(QStringLiteral("OutFile/T1/a.txt")), "saved");
    form->RzBitBtn1Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("备份完毕，备份到：") + outside.path() + QStringLiteral("/bak"));
    const QString copy = outside.path() + QStringLiteral("/bak/") + QFileInfo(folder->path()).fileName();
    EXPECT_EQ(readAll(copy + QStringLiteral("/OutFile/T1/a.txt")), QByteArray("saved"));
    EXPECT_TRUE(QFile::exists(copy + QStringLiteral("/DB/taxdb.db")));

    // Restore: the copy replaces the program folder's files and the program is started again.
    writeFile(folder->file(QStringLiteral("OutFile/T1/a.txt")), "changed later");
    writeFile(folder->file(QStringLiteral("QxClient")), "old program");
    writeFile(copy + QStringLiteral("/QxClient"), "backed-up program");
    QStringList started;
    form->runningProgramName = [] { return QStringLiteral("QxClient"); };
    form->startProgram = [&](const QString &program, const QString &dir) {
        started << program << dir;
        return true;
    };
    form->RzBitBtn2Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("恢复完毕,系统需要重新启动程序"));
    EXPECT_EQ(readAll(folder->file(QStringLiteral("OutFile/T1/a.txt"))), QByteArray("saved"));
    EXPECT_EQ(readAll(folder->file(QStringLiteral("QxClient"))), QByteArray("backed-up program"));
    EXPECT_FALSE(QFile::exists(folder->file(QStringLiteral("QxClient.ex_"))));
    EXPECT_EQ(started, (QStringList{folder->file(QStringLiteral("QxClient")), folder->path()}));
    EXPECT_TRUE(terminationRequested());
}

// A backup folder inside the program folder is refused with its cause, before it is made.
TEST_F(SettingsFormTest, BackupIntoTheProgramFolderItselfFails) {
    open();
    exec(dm->AC_CON(), QStringLiteral("insert into BkupInfo (BackupPath) values (:P)"),
         {{QStringLiteral("P"), folder->file(QStringLiteral("bak/day1"))}});
    form->RzBitBtn1Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("备份失败\n原因：备份文件夹在程序文件夹之内"));
    EXPECT_FALSE(QFileInfo::exists(folder->file(QStringLiteral("bak"))));
}

// A backup or a restore the disk refuses half way says why, and what it says stands: the earlier
// backup whole, the program folder as it was, its program in place and not set aside.
TEST_F(SettingsFormTest, ABackupOrRestoreTheDiskRefusesSaysWhyAndKeepsWhatStood) {
    open();
    QTemporaryDir outside;
    const QString copy = backUpIn(outside.path()).copy;
    writeFile(copy + QStringLiteral("/OutFile/T1/a.txt"), "backed up");
    writeFile(copy + QStringLiteral("/OutFile/T1/z.txt"), "backed up");
    writeFile(copy + QStringLiteral("/QxClient"), "backed-up program");
    writeFile(folder->file(QStringLiteral("OutFile/T1/a.txt")), "today");
    writeFile(folder->file(QStringLiteral("OutFile/T1/z.txt")), "today");
    writeFile(folder->file(QStringLiteral("QxClient")), "program");
    {
        const qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("z.txt"));
        form->RzBitBtn1Click();
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("备份失败\n原因：磁盘空间不足"));
    EXPECT_EQ(readAll(copy + QStringLiteral("/OutFile/T1/a.txt")), QByteArray("backed up"));

    QStringList started;
    form->runningProgramName = [] { return QStringLiteral("QxClient"); };
    form->startProgram = [&](const QString &program, const QString &) {
        started << program;
        return true;
    };
    {
        const qx::testing::FileFault full(qx::FileStep::Write, ENOSPC, QStringLiteral("z.txt"));
        form->RzBitBtn2Click();
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("恢复失败，程序文件夹保持恢复前的内容\n原因：磁盘空间不足"));
    EXPECT_EQ(readAll(folder->file(QStringLiteral("OutFile/T1/a.txt"))), QByteArray("today"));
    EXPECT_EQ(readAll(folder->file(QStringLiteral("QxClient"))), QByteArray("program"));
    EXPECT_FALSE(QFileInfo::exists(folder->file(QStringLiteral("QxClient.ex_"))));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(terminationRequested());
}

// The backup to restore from was left set aside by a kill, and the disk refuses to put it back:
// the restore says so with the cause and changes nothing. Once it is back, a leftover of an
// earlier backup beside it that cannot be removed keeps no restore from the whole copy.
TEST_F(SettingsFormTest, ARestoreFromABackupSetAsideThatCannotComeBackSaysWhy) {
    open();
    QTemporaryDir outside;
    const auto [copy, aside, copying] = backUpIn(outside.path());
    writeFile(copy + QStringLiteral("/OutFile/T1/a.txt"), "backed up");
    writeFile(folder->file(QStringLiteral("OutFile/T1/a.txt")), "today");
    writeFile(folder->file(QStringLiteral("QxClient")), "program");
    form->runningProgramName = [] { return QStringLiteral("QxClient"); };
    form->startProgram = [](const QString &, const QString &) { return true; };
    ASSERT_TRUE(QDir().rename(copy, aside));
    {
        const qx::testing::FileFault refused(qx::FileStep::Rename, EACCES, copy);
        form->RzBitBtn2Click();
        EXPECT_EQ(refused.hits(), 1);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("恢复失败，程序文件夹保持恢复前的内容\n原因：没有写入权限"));
    EXPECT_EQ(readAll(folder->file(QStringLiteral("OutFile/T1/a.txt"))), QByteArray("today"));
    EXPECT_TRUE(QFileInfo(aside).isDir());
    EXPECT_FALSE(terminationRequested());

    writeFile(copying + QStringLiteral("/stale.db"), "left by an earlier backup");
    {
        const qx::testing::FileFault refused(qx::FileStep::Remove, EIO, QStringLiteral("stale.db"));
        form->RzBitBtn2Click();
        EXPECT_GT(refused.hits(), 0);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("恢复完毕,系统需要重新启动程序"));
    EXPECT_EQ(readAll(folder->file(QStringLiteral("OutFile/T1/a.txt"))), QByteArray("backed up"));
    EXPECT_TRUE(terminationRequested());
}

// The earlier backup set aside that cannot come back, for each way the disk refuses it: the
// refusal names the disk's own cause, the program folder and the copy set aside stay as they were,
// and nothing is restarted.
TEST_F(SettingsFormTest, ABackupSetAsideThatCannotComeBackNamesEachCauseOfTheDisk) {
    open();
    QTemporaryDir outside;
    const auto [copy, aside, copying] = backUpIn(outside.path());
    writeFile(aside + QStringLiteral("/OutFile/T1/a.txt"), "backed up");
    writeFile(folder->file(QStringLiteral("OutFile/T1/a.txt")), "today");
    form->runningProgramName = [] { return QStringLiteral("QxClient"); };
    form->startProgram = [](const QString &, const QString &) { return true; };
    for (const auto &[error, said] : {std::pair{EIO, "恢复失败，程序文件夹保持恢复前的内容\n原因：磁盘读写错误"},
                                      std::pair{EROFS, "恢复失败，程序文件夹保持恢复前的内容\n原因：介质只读，不能写入"},
                                      std::pair{ENOSPC, "恢复失败，程序文件夹保持恢复前的内容\n原因：磁盘空间不足"}}) {
        SCOPED_TRACE(error);
        dialogs.clear();
        {
            const qx::testing::FileFault refused(qx::FileStep::Rename, error, copy);
            form->RzBitBtn2Click();
            EXPECT_EQ(refused.hits(), 1);
        }
        EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您确定要恢复？"), QString::fromUtf8(said)}));
        EXPECT_EQ(readAll(folder->file(QStringLiteral("OutFile/T1/a.txt"))), QByteArray("today"));
        EXPECT_EQ(readAll(aside + QStringLiteral("/OutFile/T1/a.txt")), QByteArray("backed up"));
        EXPECT_EQ(QDir(outside.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(aside).fileName()});
        EXPECT_FALSE(terminationRequested());
    }
}

// No backup folder at the backup's place, only a file of that name, and what an earlier backup
// left beside it cannot be removed: the restore says the disk's cause, never that there is no
// backup, and the program folder stays as it was.
TEST_F(SettingsFormTest, ALeftoverBesideAFileInTheBackupsPlaceIsSaidWithTheDisksCause) {
    open();
    QTemporaryDir outside;
    const auto [copy, aside, copying] = backUpIn(outside.path());
    writeFile(copy, "not a folder");
    writeFile(copying + QStringLiteral("/stale.db"), "left by an earlier backup");
    writeFile(folder->file(QStringLiteral("OutFile/T1/a.txt")), "today");
    form->runningProgramName = [] { return QStringLiteral("QxClient"); };
    form->startProgram = [](const QString &, const QString &) { return true; };
    {
        const qx::testing::FileFault refused(qx::FileStep::Remove, EIO, QStringLiteral("stale.db"));
        form->RzBitBtn2Click();
        EXPECT_GT(refused.hits(), 0);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("恢复失败，程序文件夹保持恢复前的内容\n原因：磁盘读写错误"));
    EXPECT_EQ(readAll(folder->file(QStringLiteral("OutFile/T1/a.txt"))), QByteArray("today"));
    EXPECT_FALSE(terminationRequested());
}

TEST_F(SettingsFormTest, LocalUpgradeFromAPackage) {
    open();
    writeFile(folder->file(QStringLiteral("QxClient")), "old program");
    QTemporaryDir outside;
    const QString package = outside.path() + QStringLiteral("/update.exe");
    writeFile(package, "package");
    QByteArray description = "[NewVersion]\nver=1012\n[UpdateDataName]\nDNam=update C_SYSPARA set CST_VALUE='repaired' "
                             "where CST_NAME='LEVYPAGE'\n";
    QStringList runs;
    form->runPackage = [&](const QString &pkg, const QString &dir, int) {
        runs << dir;
        EXPECT_EQ(pkg, package);
        if (dir == folder->path())
            writeFile(dir + QStringLiteral("/QxClient"), "new program");  // installs
        else
            writeFile(dir + QStringLiteral("/update.ini"), description);  // unpacks its description
        return true;
    };

    // Not confirmed: the backup page comes forward.
    dialogs.queueButton(qx::ui::No);
    form->RzBitBtn11Click();
    EXPECT_EQ(form->RzPageControl1->currentWidget(), form->TabSheet4);
    EXPECT_TRUE(runs.isEmpty());

    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueFile(outside.path() + QStringLiteral("/none.exe"));
    form->RzBitBtn11Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择升级包！"));

    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueFile(package);
    form->RzBitBtn11Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("升级完成！当前版本(1.0)"));
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[0], qx::processTempDir() + QStringLiteral("/tax.tmp"));
    EXPECT_EQ(runs[1], folder->path());
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select CurrVersion from VerInf")).toString(), QStringLiteral("1012"));
    EXPECT_EQ(scalar(dm->AC_CON(), QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='LEVYPAGE'")).toString(),
              QStringLiteral("repaired"));
    EXPECT_EQ(readAll(folder->file(QStringLiteral("QxClient"))), QByteArray("new program"));
    EXPECT_FALSE(QFile::exists(folder->file(QStringLiteral("QxClient.ex_"))));

    // The same version again is refused; the package was still run once to read its description.
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueFile(package);
    form->RzBitBtn11Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("当前已是最新版本，不需要升级!"));
    EXPECT_EQ(runs.size(), 3);

    // The description is read whole up to 1 MiB: one as large is read (the version is the same
    // again), one byte more is not, and the operator hears that it could not be read.
    // bound held: main/src/system/SysSettingsBackup.cpp:RzBitBtn11Click
    const QByteArray whole = description;
    for (const auto &[size, said] : {std::pair{1024 * 1024, "当前已是最新版本，不需要升级!"}, std::pair{1024 * 1024 + 1, "升级信息读取失败，请重试"}}) {
        description = qx::testing::paddedTo(whole, size);
        dialogs.queueButton(qx::ui::Yes);
        dialogs.queueFile(package);
        form->RzBitBtn11Click();
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(said)) << size;
    }
    description = whole;

    // A database without a version row stands at 1011.
    exec(dm->AC_CON(), QStringLiteral("delete from VerInf"));
    description.replace("ver=1012", "ver=1011");
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueFile(package);
    form->RzBitBtn11Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("当前已是最新版本，不需要升级!"));
}

// Each change of the users page that the database refuses says the page's words and the cause;
// the list stays as it was.
TEST_F(SettingsFormTest, ARefusedUserChangeNamesItsCause) {
    using qx::testing::DatabaseFault;
    open();
    form->cbxRtpId->addItems({QStringLiteral("T1")});
    form->RzBitBtn4Click();
    form->edtUserName->setText(QStringLiteral("zhang"));
    form->RzBitBtn5Click();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("添加成功！"));
    const auto users = [&] {
        return scalar(dm->AC_CON(), QStringLiteral("select group_concat(U_USERNAME||'/'||ifnull(U_USERSTATUS,'')) from U_USERS "
                                                   "where U_USERTYPE='1'"))
            .toString();
    };
    const QString before = users();

    const struct {
        const char *action;
        const char *statement;
        DatabaseFault::Kind kind;
        const char *message;
    } cases[] = {
        {"add", "Insert Into U_USERS", DatabaseFault::DiskFull, "添加失败！\n原因：磁盘空间不足"},
        {"change", "UPDATE U_USERS set", DatabaseFault::Locked, "修改失败！\n原因：文件被其他程序占用"},
        {"delete", "delete from U_USERS", DatabaseFault::NoPermission, "删除用户失败！\n原因：没有写入权限"},
        {"status", "update U_USERS set U_PASSWD", DatabaseFault::ReadOnlyMedium,
         "修改用户状态失败！\n原因：介质只读，不能写入"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        const QByteArray action(c.action);
        form->RzBitBtn6Click();
        form->DBGrid2->setCurrentCell(0, 1);
        if (action == "add") {
            form->RzBitBtn4Click();
            form->edtUserName->setText(QStringLiteral("li"));
            form->cbxRtpId->setCurrentIndex(0);
        } else if (action == "change") {
            form->RzBitBtn8Click();
            form->edtUserName->setText(QStringLiteral("wang"));
        } else if (action == "status") {
            form->DBGrid2CellClick();
        }
        dialogs.clear();
        {
            const DatabaseFault fault(c.kind, QString::fromLatin1(c.statement));
            if (action == "add" || action == "change") form->RzBitBtn5Click();
            if (action == "delete") {
                dialogs.queueButton(qx::ui::Yes);
                form->RzBitBtn7Click();
            }
            if (action == "status") {
                dialogs.queueButton(qx::ui::Yes);
                form->RzBitBtn9Click();
            }
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(qx::testing::foreignTextIn(dialogs.lastMessage()), QString());
        EXPECT_EQ(users(), before);
    }
}

// A backup or a restore that cannot write names the cause after its message.
TEST_F(SettingsFormTest, ABackupOrRestoreThatCannotWriteNamesItsCause) {
    open();
    QTemporaryDir outside;
    const QString bak = outside.path() + QStringLiteral("/bak");
    exec(dm->AC_CON(), QStringLiteral("insert into BkupInfo (BackupPath, DataBackupPath) values (:P, :P)"),
         {{QStringLiteral("P"), bak}});
    // The backup folder itself, then a database file of the copy.
    const QString copiedDb = QStringLiteral("/DB/taxdb.db");
    const struct {
        QString where;
        int error;
        const char *message;
    } backups[] = {
        {bak, ENOSPC, "备份失败\n原因：磁盘空间不足"},
        {copiedDb, EACCES, "备份失败\n原因：没有写入权限"},
        {copiedDb, EROFS, "备份失败\n原因：介质只读，不能写入"},
    };
    for (const auto &c : backups) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        {
            const qx::testing::FileFault fault(qx::FileStep::Write, c.error, c.where);
            form->RzBitBtn1Click();
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(c.message));
    }

    // A whole backup to restore from; the copy back into the program folder fails.
    form->RzBitBtn1Click();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("备份完毕，备份到：") + bak);
    writeFile(folder->file(QStringLiteral("QxClient")), "running program");
    form->runningProgramName = [] { return QStringLiteral("QxClient"); };
    bool started = false;
    form->startProgram = [&](const QString &, const QString &) { return started = true; };
    // The running program cannot be set aside (the first entry of the folder the backup replaces
    // that is refused), or a database cannot be written: the folder stays as it was, and the
    // operator hears why.
    const struct {
        qx::FileStep step;
        int error;
        QString where;
        const char *message;
    } restores[] = {
        {qx::FileStep::Rename, EACCES, QStringLiteral("/QxClient"), "恢复失败，程序文件夹保持恢复前的内容\n原因：没有写入权限"},
        {qx::FileStep::Write, ENOSPC, QStringLiteral("/DB/taxdb.db"), "恢复失败，程序文件夹保持恢复前的内容\n原因：磁盘空间不足"},
    };
    for (const auto &c : restores) {
        SCOPED_TRACE(c.message);
        dialogs.clear();
        {
            const qx::testing::FileFault fault(c.step, c.error, c.where, 1);
            form->RzBitBtn2Click();
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您确定要恢复？"), QString::fromUtf8(c.message)}));
    }
    // The program keeps running as it is, under its own name.
    EXPECT_EQ(readAll(folder->file(QStringLiteral("QxClient"))), QByteArray("running program"));
    EXPECT_FALSE(QFile::exists(folder->file(QStringLiteral("QxClient.ex_"))));
    EXPECT_FALSE(started);
    EXPECT_FALSE(terminationRequested());
}

// An upgrade that fails after the program was set aside says why, raises no version (so the
// package's repair runs again with the next upgrade) and leaves a program in the folder: the
// package's new one, else the one set aside.
TEST_F(SettingsFormTest, AFailedUpgradeRaisesNoVersionAndLeavesAProgram) {
    open();
    QTemporaryDir outside;
    const QString package = outside.path() + QStringLiteral("/update.exe");
    writeFile(package, "package");
    const auto version = [&] { return scalar(dm->AC_CON(), QStringLiteral("select CurrVersion from VerInf")).toString(); };
    const auto levyPage = [&] {
        return scalar(dm->AC_CON(), QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='LEVYPAGE'")).toString();
    };
    const QString versionBefore = version(), levyPageBefore = levyPage();
    ASSERT_NE(levyPageBefore, QStringLiteral("repaired"));

    bool installs = true;  // the package puts a new program in place
    bool installFails = false;
    int runs = 0;
    form->runPackage = [&](const QString &, const QString &dir, int) {
        ++runs;
        if (dir != folder->path()) {
            writeFile(dir + QStringLiteral("/update.ini"),
                      "[NewVersion]\nver=1099\n[UpdateDataName]\nDNam=update C_SYSPARA set CST_VALUE='repaired' "
                      "where CST_NAME='LEVYPAGE'\n");
        } else {
            if (installFails) throw std::runtime_error("the package stopped");
            if (installs) writeFile(dir + QStringLiteral("/QxClient"), "new program");
        }
        return true;
    };
    std::unique_ptr<qx::testing::DatabaseFault> dbFault;
    std::unique_ptr<qx::testing::FileFault> fileFault;
    struct Case {
        const char *name;
        std::function<void()> arrange;
        bool installs;
        int runs;         // runs of the package: 1 when the program could not be set aside
        QString message;
        QByteArray program;  // what QxClient holds afterwards
    } cases[] = {
        {"the repair fails on a full disk",
         [&] { dbFault = std::make_unique<qx::testing::DatabaseFault>(qx::testing::DatabaseFault::DiskFull, QStringLiteral("C_SYSPARA")); },
         true, 2, QStringLiteral("升级失败，请联系－－\n原因：磁盘空间不足"), "new program"},
        {"the version cannot be raised on a read-only medium",
         [&] { dbFault = std::make_unique<qx::testing::DatabaseFault>(qx::testing::DatabaseFault::ReadOnlyMedium, QStringLiteral("VerInf")); },
         false, 2, QStringLiteral("升级失败，请联系－－\n原因：介质只读，不能写入"), "old program"},
        {"the package stops while installing", [&] { installFails = true; }, false, 2,
         QStringLiteral("升级失败，请联系－－"), "old program"},
        {"the program cannot be set aside",
         [&] { fileFault = std::make_unique<qx::testing::FileFault>(qx::FileStep::Rename, EACCES, QStringLiteral("QxClient.ex_")); },
         false, 1, QStringLiteral("升级失败，请联系－－\n原因：没有写入权限"), "old program"},
        // The folder the package's description is unpacked into cannot be made.
        {"the description's folder cannot be made",
         [&] {
             ASSERT_TRUE(QDir(qx::processTempDir() + QStringLiteral("/tax.tmp")).removeRecursively());
             fileFault = std::make_unique<qx::testing::FileFault>(qx::FileStep::Write, EACCES, QStringLiteral("/tax.tmp"));
         },
         false, 0, QStringLiteral("升级信息读取失败，请重试\n原因：没有写入权限"), "old program"},
        // An older description that cannot be removed would stand in for the package's own.
        {"an older description cannot be removed",
         [&] { fileFault = std::make_unique<qx::testing::FileFault>(qx::FileStep::Rename, EACCES, QStringLiteral("update.ini")); },
         false, 0, QStringLiteral("升级信息读取失败，请重试\n原因：没有写入权限"), "old program"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(folder->file(QStringLiteral("QxClient")), "old program");
        installs = c.installs;
        installFails = false;
        runs = 0;
        c.arrange();
        dialogs.clear();
        dialogs.queueButton(qx::ui::Yes);
        dialogs.queueFile(package);
        form->RzBitBtn11Click();
        dbFault.reset();
        fileFault.reset();
        EXPECT_EQ(dialogs.lastMessage(), c.message);
        EXPECT_FALSE(dialogs.messages().join(QLatin1Char('|')).contains(QStringLiteral("升级完成")));
        EXPECT_EQ(runs, c.runs);
        EXPECT_EQ(version(), versionBefore);
        EXPECT_EQ(levyPage(), levyPageBefore);
        EXPECT_EQ(readAll(folder->file(QStringLiteral("QxClient"))), c.program);
        EXPECT_FALSE(QFile::exists(folder->file(QStringLiteral("QxClient.ex_"))));
    }

    // The same package again, the disk writable: the repair runs and the version is raised.
    installs = true;
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueFile(package);
    form->RzBitBtn11Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("升级完成！当前版本(1.0)"));
    EXPECT_EQ(version(), QStringLiteral("1099"));
    EXPECT_EQ(levyPage(), QStringLiteral("repaired"));
}
