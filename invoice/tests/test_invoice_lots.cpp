// Number lots: the store, the lot screen, the current-number dialog, and the operation lock.
#include "InvoiceTestFixture.h"

#include "qx/common/InvoiceAccount.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

using namespace qx::invoice;
using qx::common::T_InvoiceAccount;

namespace {

class LotsTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        seedIssuing();  // lot V1 of P7112 in use, numbers 1..100 in stock
        insert(QStringLiteral("CN_SELLLIST"),
               {"CNSL_VOUCHERNUM", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CNSL_INVOICENOSTART", "CNSL_INVOICENOEND",
                "CNSL_OPERATESTYLE", "CNSL_CURRENTINVOICECODE", "CNSL_USESIGN"},
               {{"V2", "P7111", "237020900002", "00000001", "00000050", "0", "00000007", "4"},
                {"V3", "P7111", "237020900003", "00000001", "00000050", "0", "00000001", "1"},
                {"V4", "P7111", "237020900004", "00000001", "00000050", "0", "00000051", "3"}});
        exec(QStringLiteral("insert into CN_HISTORYINVOICENAME (DH_INVOICENO, DH_INVOICENAME) values "
                            "('P7111', '服务（百元）发票')"));
    }
    QString state(const QString &key) {
        return scalar(QStringLiteral("select CNSL_USESIGN from CN_SELLLIST where CNSL_VOUCHERNUM=:K"),
                      {{QStringLiteral("K"), key}})
            .toString();
    }
    Tfm_InvoiceMgr *openScreen() { return Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceMgr>(nullptr, trans.get(), &user); }
    static int rowOf(Tfm_InvoiceMgr &mgr, const QString &key) {
        for (int row = 0; row < mgr.rowCount(); ++row)
            if (mgr.cellText(row, Tfm_InvoiceMgr::colKey) == key) return row;
        return -1;
    }
};

TEST_F(LotsTest, StartingAStoppedLotStopsTheOneInUse) {
    lots::start(inv(), QStringLiteral("V2"));
    EXPECT_EQ(state("V2"), "2");
    EXPECT_EQ(state("V1"), "4");
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_SELLLIST where CNSL_USESIGN='2'")).toInt(), 1);
    // The stopped lot continues from its stored current number.
    EXPECT_EQ(scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST where CNSL_VOUCHERNUM='V2'"))
                  .toString(),
              "00000007");
    EXPECT_THROW(lots::start(inv(), QStringLiteral("NOPE")), qx::db::Error);
    EXPECT_EQ(state("V2"), "2");  // the failed start changed nothing
}

TEST_F(LotsTest, ScreenListsReceivedLotsButUsedUpOnes) {
    std::unique_ptr<Tfm_InvoiceMgr> mgr(openScreen());
    ASSERT_EQ(mgr->rowCount(), 3);
    EXPECT_EQ(rowOf(*mgr, "V4"), -1);
    const int v1 = rowOf(*mgr, "V1");
    EXPECT_EQ(mgr->cellText(v1, Tfm_InvoiceMgr::colStateText), "正在使用");
    EXPECT_EQ(mgr->tgBB->item(v1, 2)->foreground().color(), QColor(Qt::blue));
    EXPECT_EQ(mgr->tgBB->item(rowOf(*mgr, "V3"), 2)->foreground().color(), QColor(Qt::red));
    EXPECT_EQ(mgr->cellText(rowOf(*mgr, "V2"), Tfm_InvoiceMgr::colKindName), "服务（百元）发票");
    EXPECT_EQ(mgr->windowTitle(), "发票资源管理");

    // A second tick unticks the first.
    mgr->setTicked(0, true);
    mgr->setTicked(1, true);
    EXPECT_EQ(mgr->cellText(0, Tfm_InvoiceMgr::colSelect), "1");
    EXPECT_EQ(mgr->cellText(1, Tfm_InvoiceMgr::colSelect), "0");
}

// A kind name of a lot that cannot be read shows no list rather than lots without their names.
TEST_F(LotsTest, ALotsKindNameThatCannotBeReadShowsNoList) {
    std::unique_ptr<Tfm_InvoiceMgr> mgr(openScreen());
    ASSERT_EQ(mgr->rowCount(), 3);
    const qx::testing::FailedRead unread{
        QStringLiteral("kind name"), qx::testing::DatabaseFault::Locked,
        QStringLiteral("from CN_HISTORYINVOICENAME where DH_INVOICENO"), QStringLiteral("号段信息读取失败！"), nullptr, [&] {
            dialogs.clear();
            mgr->RefreshList();
            EXPECT_EQ(mgr->rowCount(), 0);
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
}

TEST_F(LotsTest, ButtonsRefuseWhatTheStateDoesNotAllow) {
    std::unique_ptr<Tfm_InvoiceMgr> mgr(openScreen());
    mgr->btn_StartClick();
    EXPECT_EQ(dialogs.lastMessage(), "请选择您要启用的号段！");
    mgr->setTicked(rowOf(*mgr, "V1"), true);
    mgr->btn_StartClick();
    EXPECT_EQ(dialogs.lastMessage(), "只能启用未启用或已停用的号段！");
    mgr->setTicked(rowOf(*mgr, "V3"), true);
    mgr->btn_StopClick();
    EXPECT_EQ(dialogs.lastMessage(), "只能停用已启用的号段！");
    EXPECT_EQ(dialogs.records().back().title, "系统管理");
    mgr->btn_AlterClick();
    EXPECT_EQ(dialogs.lastMessage(), "只能修改已启用的号段！");
    EXPECT_EQ(state("V3"), "1");
}

TEST_F(LotsTest, StartAndStopThroughTheScreenReachIssuing) {
    std::unique_ptr<Tfm_InvoiceMgr> mgr(openScreen());
    mgr->setTicked(rowOf(*mgr, "V3"), true);
    dialogs.queueButton(qx::ui::Yes);
    mgr->btn_StartClick();
    EXPECT_EQ(dialogs.lastMessage(), "启用号段成功！");
    EXPECT_EQ(state("V3"), "2");
    EXPECT_EQ(state("V1"), "4");
    ASSERT_FALSE(trans->CurInUseSellList.empty());
    EXPECT_EQ(trans->CurInUseSellList[0].ZIC_INVOICECODE, "237020900003");
    EXPECT_EQ(mgr->cellText(rowOf(*mgr, "V3"), Tfm_InvoiceMgr::colStateText), "正在使用");

    mgr->setTicked(rowOf(*mgr, "V3"), true);
    dialogs.queueButton(qx::ui::No);
    mgr->btn_StopClick();
    EXPECT_EQ(state("V3"), "2");
    dialogs.queueButton(qx::ui::Yes);
    mgr->btn_StopClick();
    EXPECT_EQ(dialogs.lastMessage(), "停用号段成功！");
    EXPECT_EQ(state("V3"), "4");
    EXPECT_TRUE(trans->CurInUseSellList.empty());
}

// A lot started whose invoice context cannot be read again: the start stands and was said, and
// the failed read is said after it with its cause; a setting of the context that cannot be read
// is no setting left at its default. The next issue reads the context again.
TEST_F(LotsTest, AContextThatCannotBeReadAfterAStartIsSaid) {
    for (const char *statement : {"from ZN_TRADETYPE", "from CN_SYSTEMSETINFO"}) {
        SCOPED_TRACE(statement);
        exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='1' where CNSL_VOUCHERNUM='V3'"));
        std::unique_ptr<Tfm_InvoiceMgr> mgr(openScreen());
        mgr->setTicked(rowOf(*mgr, "V3"), true);
        dialogs.clear();
        {
            qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QString::fromLatin1(statement));
            dialogs.queueButton(qx::ui::Yes);
            mgr->btn_StartClick();
            EXPECT_GT(locked.hits(), 0);
        }
        EXPECT_EQ(state("V3"), "2");
        EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("确定要启用吗？"), QStringLiteral("启用号段成功！"),
                                                   QStringLiteral("发票信息读取失败！\n原因：文件被其他程序占用")}));
        EXPECT_TRUE(trans->LoadFailure.has_value());
        EXPECT_TRUE(trans->refreshAfterChange());
        EXPECT_EQ(trans->CurInUseSellList.at(0).ZIC_INVOICECODE, "237020900003");
    }
}

// A table the invoice context reads that is gone (a database another version left, a damaged
// schema) fails the read with the database's own words and code for a cause, whichever of the
// context's reads finds it missing: the failure none of the operator's causes names is said too.
TEST_F(LotsTest, AContextWhoseTableIsGoneIsSaidWithTheDatabasesWords) {
    for (const char *table : {"CN_LOCKINVOICE", "ZN_TRADETYPE", "CN_CONFIRMLIST", "CN_SELLLIST", "CN_SYSTEMSETINFO"}) {
        SCOPED_TRACE(table);
        dialogs.clear();
        {
            qx::db::Transaction t(inv());
            exec(QStringLiteral("drop table %1").arg(QLatin1String(table)));
            EXPECT_FALSE(trans->refreshAfterChange());
        }
        EXPECT_EQ(dialogs.messages(),
                  QStringList{QStringLiteral("发票信息读取失败！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）")});
        EXPECT_TRUE(trans->LoadFailure.has_value());
        EXPECT_TRUE(trans->refreshAfterChange());
        EXPECT_FALSE(trans->LoadFailure.has_value());
    }
}

// A setting of the context that holds no number is the program's refusal of what the database
// holds, never a code of the library's: it is said with words of its own.
TEST_F(LotsTest, AContextSettingThatIsNoNumberIsSaidAsDataThatDoesNotServe) {
    exec(QStringLiteral("delete from CN_SYSTEMSETINFO where DS_NAME='MAX_PAGE'"));
    exec(QStringLiteral("insert into CN_SYSTEMSETINFO (DS_NAME, DS_VALUE) values ('MAX_PAGE', 'many')"));
    dialogs.clear();
    EXPECT_FALSE(trans->refreshAfterChange());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("发票信息读取失败！\n原因：数据库中的数据不能满足该操作的需要")});
    EXPECT_TRUE(trans->LoadFailure.has_value());
}

TEST_F(LotsTest, CurrentNumberMustBeEightDigitsInsideTheLotAndInStock) {
    // Number 5 was issued: it left the stock book.
    {
        qx::db::Transaction t(inv());
        T_InvoiceAccount account(inv());
        ASSERT_EQ(account.f_accountout(kind(), code(), "00000005", "00000005", 1, "", "0", 0, 1), 0);
        t.commit();
    }
    const struct {
        const char *typed;
        const char *refusal;
    } cases[] = {
        {"1234567", "当前号码为8位！"},
        {"00000101", "号码不在号段内！"},
        {"00000000", "号码不在号段内！"},
        {"00000005", "号码已使用，请重新选择！"},
        {"00000001", ""},
        {"00000100", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(lots::currentNumberRefusal(inv(), kind(), code(), "00000001", "00000100", c.typed), c.refusal)
            << c.typed;
}

TEST_F(LotsTest, CorrectingTheCurrentNumberThroughTheDialog) {
    std::unique_ptr<Tfm_InvoiceMgr> mgr(openScreen());
    mgr->setTicked(rowOf(*mgr, "V1"), true);
    bool shown = withModal([&] { mgr->btn_AlterClick(); }, [&](QDialog *d) {
        auto *dlg = qobject_cast<Tfm_MDFy *>(d);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->edt_FPCURHM->text(), "00000001");
        EXPECT_TRUE(dlg->edt_FPDM->isReadOnly());
        dlg->edt_FPCURHM->setText(QStringLiteral("12a"));
        EXPECT_EQ(dialogs.lastMessage(), "必须录入数值！");
        EXPECT_EQ(dlg->edt_FPCURHM->text(), "");
        dlg->edt_FPCURHM->setText(QStringLiteral("0000042"));
        dlg->RzBitBtn4Click();
        EXPECT_EQ(dialogs.lastMessage(), "当前号码为8位！");
        EXPECT_TRUE(dlg->isVisible());
        dlg->edt_FPCURHM->setText(QStringLiteral("00000042"));
        dlg->RzBitBtn4Click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialogs.lastMessage(), "更新号段成功！");
    EXPECT_EQ(scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST where CNSL_VOUCHERNUM='V1'"))
                  .toString(),
              "00000042");
    EXPECT_EQ(trans->CurInUseSellList[0].CNSL_CURRENTINVOICECODE, "00000042");
}

// A stock book that cannot be read says nothing about the number: the correction stops with its
// cause, the dialog stays open and the lot keeps its number.
TEST_F(LotsTest, AStockBookThatCannotBeReadIsNoNumberInUse) {
    std::unique_ptr<Tfm_InvoiceMgr> mgr(openScreen());
    mgr->setTicked(rowOf(*mgr, "V1"), true);
    const auto current = [&] {
        return QStringList{scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST where "
                                                 "CNSL_VOUCHERNUM='V1'"))
                               .toString()};
    };
    bool stayedOpen = false;
    const auto correct = [&] {
        dialogs.clear();
        withModal([&] { mgr->btn_AlterClick(); }, [&](QDialog *d) {
            auto *dlg = qobject_cast<Tfm_MDFy *>(d);
            ASSERT_NE(dlg, nullptr);
            dlg->edt_FPCURHM->setText(QStringLiteral("00000042"));  // in stock
            dlg->RzBitBtn4Click();
            stayedOpen = dlg->isVisible();
            dlg->reject();
        });
        return dialogs.messages();
    };
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("stock book locked"), qx::testing::DatabaseFault::Locked, QStringLiteral("CN_STOREBOOK"),
         QStringLiteral("更新号段失败！"), current, correct},
    };
    for (const auto &r : rows) {
        qx::testing::expectStopsWithCause(r);
        EXPECT_TRUE(stayedOpen);
    }
}

TEST_F(LotsTest, UnlockBoxClosesOnlyOnTheOperatorsPassword) {
    user.SetPASSWORD(qx::common::hashOperatorPassword(QStringLiteral("abc123")));
    Tfm_SD box(nullptr, trans.get(), &user);
    box.show();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&box, &esc);
    EXPECT_TRUE(box.isVisible());
    box.close();
    EXPECT_TRUE(box.isVisible());

    for (const char *wrong : {"ABC123", "abc12", ""}) {
        box.edt_psw->setText(QString::fromLatin1(wrong));
        box.btn_OKClick();
        EXPECT_TRUE(box.isVisible()) << wrong;
        EXPECT_EQ(dialogs.lastMessage(), "密码错误！");
        EXPECT_EQ(box.edt_psw->text(), "");
    }
    box.edt_psw->setText(QStringLiteral("abc123"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(box.edt_psw, &enter);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
}

}  // namespace

// Starting, correcting and stopping a lot that the disk or another program refuses: the lot's own
// failure text, then the cause; the lot stays as it was.
TEST_F(LotsTest, ARefusedLotChangeNamesItsCauseAndChangesNothing) {
    using qx::testing::DatabaseFault;
    const struct {
        const char *action;
        const char *key;
        DatabaseFault::Kind kind;
        const char *message;
    } cases[] = {
        {"start", "V3", DatabaseFault::DiskFull, "启用号段失败！\n原因：磁盘空间不足"},
        {"start", "V3", DatabaseFault::Locked, "启用号段失败！\n原因：文件被其他程序占用"},
        {"stop", "V1", DatabaseFault::DiskFull, "停用号段失败！\n原因：磁盘空间不足"},
        {"stop", "V1", DatabaseFault::NoPermission, "停用号段失败！\n原因：没有写入权限"},
        {"alter", "V1", DatabaseFault::ReadOnlyMedium, "更新号段失败！\n原因：介质只读，不能写入"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::unique_ptr<Tfm_InvoiceMgr> mgr(openScreen());
        const QString before = state(c.key);
        mgr->setTicked(rowOf(*mgr, c.key), true);
        dialogs.clear();
        const QByteArray action(c.action);
        if (action == "alter") {
            // The fault fails writes only: the dialog's check of the number still reads.
            const DatabaseFault fault(c.kind, QStringLiteral("update CN_SELLLIST"));
            const bool shown = withModal([&] { mgr->btn_AlterClick(); }, [&](QDialog *d) {
                auto *dlg = qobject_cast<Tfm_MDFy *>(d);
                ASSERT_NE(dlg, nullptr);
                dlg->edt_FPCURHM->setText(QStringLiteral("00000042"));
                dlg->RzBitBtn4Click();
                // The refused write keeps the dialog open with the number typed.
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_EQ(dlg->edt_FPCURHM->text(), QStringLiteral("00000042"));
            });
            EXPECT_TRUE(shown);
            EXPECT_GT(fault.hits(), 0);
        } else {
            dialogs.queueButton(qx::ui::Yes);
            const DatabaseFault fault(c.kind, QStringLiteral("CN_SELLLIST"));
            action == "start" ? mgr->btn_StartClick() : mgr->btn_StopClick();
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(qx::testing::foreignTextIn(dialogs.lastMessage()), QString());
        EXPECT_EQ(state(c.key), before);
        EXPECT_EQ(scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST where CNSL_VOUCHERNUM='V1'"))
                      .toString(),
                  "00000001");
    }
}
