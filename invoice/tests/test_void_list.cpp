// Voiding an invoice of the current batch: the question, the read-only confirmation with a fresh
// sheet check, the update in place in one transaction; refusals and failures leave the row as it was.
#include "test_list_support.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/invoice/InvoiceVoid.h"
#include "qx/testing/Faults.h"

#include <QPushButton>

using namespace qx;
using namespace qx::invoice;

namespace {

class VoidList : public ListTest {
protected:
    // The row of an invoice as the void leaves or changes it.
    QStringList voidColumns(const QString &key) {
        QStringList values;
        for (const char *c : {"CUL_INVOICETYPE", "CUL_INVOICESTATE", "CUL_BLANKOUTUSER", "CUL_BLANKOUTDATE",
                              "CUL_BLANKOUTUSERNAME"})
            values << column(key, QString::fromLatin1(c));
        return values;
    }
    // Ticks the only row and asks for the void, answering the question with `answer`.
    void voidFirstRow(Tfm_InvDisable &list, int answer = ui::Ok) {
        ASSERT_GE(list.rowCount(), 1);
        list.setTicked(0, true);
        dialogs.queueButton(answer);
        list.btn_DOITClick();
    }
    static ModalDriver::Handler confirmWith(const char *button) {
        return [button](QWidget *w) {
            auto *c = ModalDriver::as<Tfm_InvoiceDisableConfirm>(w);
            if (!c) return;
            ModalDriver::clickLater(QByteArray(button) == "save" ? c->btnSave : c->btnClose);
        };
    }
};

}  // namespace

TEST_F(VoidList, AConfirmedInvoiceIsVoidedInPlace) {
    const QString key = issue();
    const QString next = currentNumber();
    auto list = openList<Tfm_InvDisable>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("作废发票"));
    EXPECT_EQ(list->btn_DOIT->text(), QStringLiteral("作废"));

    QString drawn;
    modals.then([&](QWidget *w) {
        auto *c = ModalDriver::as<Tfm_InvoiceDisableConfirm>(w);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->windowTitle(), QStringLiteral("发票作废确认"));
        EXPECT_EQ(c->OperationType, 2);
        EXPECT_EQ(c->SaveMode, 1);
        EXPECT_TRUE(c->Cell_BB->WorkbookReadonly());
        EXPECT_EQ(c->Cell_BB->GetCellString(4, 9, 0), QStringLiteral("青岛海川贸易有限公司"));
        drawn = c->DimCodeText;
        ModalDriver::clickLater(c->btnSave);
    });
    voidFirstRow(*list);
    EXPECT_EQ(modals.unexpected, 0);

    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("确认要作废发票代码是【237020900001】，发票号码是【00000001】的发票信息吗？"),
                           QStringLiteral("作废成功！")}));
    EXPECT_EQ(dialogs.records().front().icon, ui::Icon::None);
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统消息"));
    // Only the day of voiding; the operator comes from the login, not from the row.
    EXPECT_EQ(voidColumns(key), (QStringList{"2", "0", "001", "2012-05-10", "张会计"}));
    // The row stays, nothing goes back to stock, and the void list no longer shows it.
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_EQ(currentNumber(), next);
    EXPECT_EQ(list->rowCount(), 0);

    // The confirmation rebuilt the code from the loaded sheet, the amount as a number.
    QString dm, hm, rq, je, fsh, ssh, fmc, smc;
    ASSERT_EQ(common::TInvoiceCommonClass::Decode2DCodeX(drawn, dm, hm, rq, je, fsh, ssh, fmc, smc), 1);
    EXPECT_EQ(QStringList({dm, hm, rq, je, fmc}), QStringList({code(), QStringLiteral("00000001"),
                                                                QStringLiteral("20120510"), QStringLiteral("3037.5"),
                                                                QStringLiteral("青岛海川贸易有限公司")}));
}

TEST_F(VoidList, SheetFindingsKeepTheConfirmationOpenAndTheRowUnchanged) {
    const QString key = issue();
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_PAYNAME=''"));
    auto list = openList<Tfm_InvDisable>();
    modals.then(confirmWith("save"));
    // The check-result dialog comes up over the confirmation, which stays open.
    modals.then([](QWidget *w) {
        auto *check = dynamic_cast<common::TFrm_CheckData *>(w);
        EXPECT_NE(check, nullptr);
        if (check) QMetaObject::invokeMethod(check, "close", Qt::QueuedConnection);
    });
    modals.thenAgain(confirmWith("close"));
    voidFirstRow(*list);
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(modals.unexpected, 0);
    EXPECT_EQ(modals.seen, (QStringList{"qx::invoice::Tfm_InvoiceDisableConfirm", "QDialog",
                                        "qx::invoice::Tfm_InvoiceDisableConfirm"}));
    EXPECT_EQ(voidColumns(key), (QStringList{"0", "", "", "", ""}));
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("作废成功！")));
}

TEST_F(VoidList, ADatabaseFailureRollsBackAndLeavesTheRow) {
    const QString key = issue();
    exec(QStringLiteral("create trigger refuse_void before update on CN_UPINVOICEINFO "
                        "begin select raise(abort, 'refused'); end"));
    auto list = openList<Tfm_InvDisable>();
    modals.then(confirmWith("save"));
    voidFirstRow(*list);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库异常错误！\n原因：数据库操作失败（错误代码 19：constraint failed）"));
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统信息"));
    EXPECT_EQ(voidColumns(key), (QStringList{"0", "", "", "", ""}));
    EXPECT_FALSE(inv().inTransaction());
}

// A void the disk or another program refuses names the cause after the operator's words.
TEST_F(VoidList, ARefusedVoidNamesItsCause) {
    const QString key = issue();
    const struct {
        qx::testing::DatabaseFault::Kind kind;
        const char *message;
    } cases[] = {{qx::testing::DatabaseFault::DiskFull, "数据库异常错误！\n原因：磁盘空间不足"},
                 {qx::testing::DatabaseFault::Locked, "数据库异常错误！\n原因：文件被其他程序占用"},
                 {qx::testing::DatabaseFault::ReadOnlyMedium, "数据库异常错误！\n原因：介质只读，不能写入"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        auto list = openList<Tfm_InvDisable>();
        modals.then(confirmWith("save"));
        dialogs.clear();
        {
            const qx::testing::DatabaseFault fault(c.kind, QStringLiteral("update CN_UPINVOICEINFO"));
            voidFirstRow(*list);
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(qx::testing::foreignTextIn(dialogs.messages().join('|')), QString());
        EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("作废成功！")));
        EXPECT_EQ(voidColumns(key), (QStringList{"0", "", "", "", ""}));
        EXPECT_FALSE(inv().inTransaction());
    }
}

TEST_F(VoidList, RefusalsBeforeAnythingOpens) {
    const QString key = issue();
    auto list = openList<Tfm_InvDisable>();
    // Nothing ticked.
    list->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择您要作废的发票！"));
    // Cancel in the question.
    voidFirstRow(*list, ui::Cancel);
    // Cancel in the confirmation.
    modals.then(confirmWith("close"));
    voidFirstRow(*list);
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(voidColumns(key), (QStringList{"0", "", "", "", ""}));

    // No template number; a template without a file.
    dialogs.clear();
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_MODELTYPE=''"));
    list->QRY_CLICK();
    voidFirstRow(*list);
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("找不到该发票的模板类型！")});
    dialogs.clear();
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_MODELTYPE='002'"));
    list->QRY_CLICK();
    voidFirstRow(*list);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("现在尚不存在此类模板！请联系所在分局"));
    EXPECT_EQ(modals.unexpected, 0);
    EXPECT_EQ(voidColumns(key), (QStringList{"0", "", "", "", ""}));

    // A template that cannot be read is said with its cause, not taken for a missing template:
    // when the list looks for its file, and when the confirmation opens it (never an empty name).
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_MODELTYPE='001'"));
    list->QRY_CLICK();
    for (int read : {0, 1}) {
        SCOPED_TRACE(read);
        dialogs.clear();
        {
            const qx::testing::DatabaseFault fault(qx::testing::DatabaseFault::Locked, QStringLiteral("select ZPT_CELLNAME"),
                                                   read);
            voidFirstRow(*list);
            EXPECT_EQ(fault.hits(), 1);
        }
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库异常错误！\n原因：文件被其他程序占用"));
        EXPECT_EQ(modals.unexpected, 0);
        EXPECT_EQ(voidColumns(key), (QStringList{"0", "", "", "", ""}));
    }

    // The trade or item class of the stored invoice that cannot be read is said with its cause
    // as the invoice is loaded, and the confirmation does not open on a half-loaded invoice.
    for (const char *read : {"select TT_NAME from ZN_TRADETYPE", "select IT_NAME from ZN_ITEMTYPE"}) {
        SCOPED_TRACE(read);
        dialogs.clear();
        {
            const qx::testing::DatabaseFault fault(qx::testing::DatabaseFault::Locked, QString::fromUtf8(read));
            voidFirstRow(*list);
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("数据库异常错误！\n原因：文件被其他程序占用")))
            << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(modals.unexpected, 0);
        EXPECT_EQ(voidColumns(key), (QStringList{"0", "", "", "", ""}));
    }
}

TEST_F(VoidList, ListsOnlyTheCurrentBatchAndKeepsOneTick) {
    issue();
    issue(QStringLiteral("青岛蓝海物流有限公司"));
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_MODELTYPE='018' where CUL_STARTNUM='00000002'"));
    issue(QStringLiteral("青岛东方商行"));
    auto list = openList<Tfm_InvDisable>();
    ASSERT_EQ(list->rowCount(), 2);  // the hand-written one is left out
    list->setTicked(0, true);
    list->setTicked(1, true);
    EXPECT_EQ(list->tickedRows(), QList<int>{1});
    nextBatch();
    list->QRY_CLICK();
    EXPECT_EQ(list->rowCount(), 0);
}

TEST(VoidService, UpdatesOnlyARowOfItsListedType) {
    QTemporaryDir dir;
    db::Connection conn;
    conn.open(dir.filePath(QStringLiteral("void.db")), QString(), db::Connection::CreateIfMissing);
    conn.execScript(QStringLiteral("create table CN_UPINVOICEINFO (CUL_FILECODE text, CUL_INVOICETYPE text, "
                                   "CUL_INVOICESTATE text, CUL_BLANKOUTUSER text, CUL_BLANKOUTDATE text, "
                                   "CUL_BLANKOUTUSERNAME text); insert into CN_UPINVOICEINFO values "
                                   "('000000000000001', '1', null, null, null, null)"));
    // Voiding it as a valid invoice (a stale list) writes nothing.
    EXPECT_THROW(voidIssuedInvoice(conn, QStringLiteral("000000000000001"), QStringLiteral("0"), QStringLiteral("001"),
                                   QStringLiteral("张会计"), QDate(2012, 5, 10)),
                 db::Error);
    EXPECT_THROW(voidIssuedInvoice(conn, QStringLiteral("000000000000009"), QStringLiteral("1"), QStringLiteral("001"),
                                   QStringLiteral("张会计"), QDate(2012, 5, 10)),
                 db::Error);
    voidIssuedInvoice(conn, QStringLiteral("000000000000001"), QStringLiteral("1"), QStringLiteral("001"),
                      QStringLiteral("张会计"), QDate(2012, 5, 10));
    db::Query q(conn, QStringLiteral("select * from CN_UPINVOICEINFO"));
    q.open();
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICETYPE")), QStringLiteral("2"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICESTATE")), QStringLiteral("1"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTDATE")), QStringLiteral("2012-05-10"));
}
