// Reversing an uploaded invoice: the list, the edit form with its options, the confirmation that
// fills the reversal invoice (negated amounts, the lot's next number, now, the memo naming the
// reversed invoice), saves it with its number taken out of stock in one transaction and prints it.
#include "test_list_support.h"

#include "qx/cellview/TCell.h"
#include "qx/invoice/InvoiceReverse.h"
#include "qx/invoice/InvoiceVoid.h"
#include "qx/testing/FailedReads.h"

#include <QPushButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace qx;
using namespace qx::invoice;

namespace {

// The unlock date of the next batch. Moving past the issued invoice's batch is what makes that
// invoice reversible, and the reversal saves this value as CUL_CURRENTUNLOCKDATE.
const QString kNextBatch = QStringLiteral("2012-06-01 00:00:00");

// Builds on ListTest with lookups over CN_UPINVOICEINFO and its detail tables, plus factories that
// build the edit and confirmation forms over a stored invoice without showing them.
class Reversal : public ListTest {
protected:
    // Reads one column of the invoice row keyed by CUL_FILECODE, as text.
    QString invoiceRow(const QString &key, const QString &col) { return column(key, col); }
    // Maps an invoice number back to its file code. The flow test asserts the result is not empty
    // before using it as the reversal's key.
    QString keyOfNumber(const QString &number) {
        return scalar(QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO where CUL_STARTNUM=:N"),
                      {{QStringLiteral("N"), number}})
            .toString();
    }
    // Collects the listed columns of every row of the table for the key, as currency strings. The
    // values go row by row and then column by column, so two rows over {a, b} give a1, b1, a2, b2.
    // The table name is concatenated into the statement and only the key is bound.
    QStringList amounts(const QString &table, const QString &key, const QStringList &columns) {
        db::Query q(inv(), QStringLiteral("select * from ") + table + QStringLiteral(" where CUL_FILECODE=:K"));
        q.bind(QStringLiteral("K"), key).open();
        QStringList values;
        for (; !q.eof(); q.next())
            for (const QString &c : columns) values << common::Currency::fromVariant(q.value(c)).toString();
        return values;
    }
    // A confirmation prepared as the edit form prepares it, driven without being shown.
    // The edit form over the stored invoice `key` on template 001, as the list opens it.
    std::unique_ptr<Tfm_InvoiceChargeOffEdit> editFor(const QString &key) {
        // No parent, and the fixture's transaction and user, as the other forms in these tests
        // take them.
        auto e = std::make_unique<Tfm_InvoiceChargeOffEdit>(nullptr, trans.get(), &user);
        // Qt would delete a form flagged WA_DeleteOnClose when it closes, while the unique_ptr
        // also owns it. Turning the flag off leaves deletion to the pointer alone.
        e->setAttribute(Qt::WA_DeleteOnClose, false);
        e->SourceFileCode = key;
        e->ModelType = QStringLiteral("001");
        // Called last, after the source key and template are assigned.
        e->PsetFormInit();
        return e;
    }
    // Builds the confirmation directly over the stored invoice, so a test can call its save
    // without going through the list and edit form.
    std::unique_ptr<Tfm_InvoiceChargeOffConfirm> confirmFor(const QString &key) {
        auto c = std::make_unique<Tfm_InvoiceChargeOffConfirm>(nullptr, trans.get(), &user);
        c->setAttribute(Qt::WA_DeleteOnClose, false);
        c->SourceFileCode = key;
        c->ModelType = QStringLiteral("001");
        // Both choices are fixed at "0" here. In the list flow the edit form's RD_SHYPYES choice
        // leads to CUL_IFRECVSOURINVOICE "1" on the saved reversal instead.
        c->IfPatchInvoice = QStringLiteral("0");
        c->IfRecvSourInvoice = QStringLiteral("0");
        c->PsetFormInit();
        return c;
    }
};

}  // namespace

// Runs the whole path in order: the list, then the edit form, then the confirmation, then the
// print hint. Each modal is answered by the next queued handler.
TEST_F(Reversal, AnUploadedInvoiceIsReversedWithNegatedAmountsAndANumberFromStock) {
    QX_NEED_PDFTOTEXT();
    // Stores one uploaded invoice numbered 00000001 and returns its file code.
    const QString source = issue();
    // Without a new batch the source stays in the current batch. TheListAndTheEditFormRefuse shows
    // that such an invoice is refused.
    nextBatch(kNextBatch);
    auto list = openList<Tfm_InvoiceChargeOff>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("发票冲销"));
    // Only the one issued invoice is listed.
    ASSERT_EQ(list->rowCount(), 1);
    list->setTicked(0, true);

    // Handlers are consumed in the order the modals open. Each one presses its button through
    // clickLater rather than directly.
    modals.then([&](QWidget *w) {
        auto *edit = ModalDriver::as<Tfm_InvoiceChargeOffEdit>(w);
        ASSERT_NE(edit, nullptr);
        // The unlock date of the batch the source was issued in, before nextBatch moved on.
        EXPECT_EQ(edit->SourceUnlockDate, QDateTime(QDate(2012, 5, 1), QTime(0, 0)));
        // Cell (4,8) of the sheet holds the source's number.
        EXPECT_EQ(edit->Cell_BB->GetCellString(4, 8, 0), QStringLiteral("00000001"));
        EXPECT_TRUE(edit->RD_SHYPNO->isChecked());
        EXPECT_TRUE(edit->RD_CGNO->isChecked());
        // The default choices are RD_SHYPNO and RD_CGNO, with RzGroupBox1 hidden.
        EXPECT_TRUE(edit->RzGroupBox1->isHidden());
        // Choosing RD_SHYPYES is what the saved CUL_IFRECVSOURINVOICE "1" below comes from.
        edit->RD_SHYPYES->setChecked(true);
        ModalDriver::clickLater(edit->btnSave);
    });
    modals.then([&](QWidget *w) {
        auto *c = ModalDriver::as<Tfm_InvoiceChargeOffConfirm>(w);
        ASSERT_NE(c, nullptr);
        auto at = [&](int col, int row) { return c->Cell_BB->GetCellString(col, row, 0); };
        EXPECT_EQ(c->OperationType, 1);
        EXPECT_EQ(c->SaveMode, 0);
        // SourceStartNum holds the lot's next number, 00000002, not the source's number 00000001.
        EXPECT_EQ(c->SourceStartNum, QStringLiteral("00000002"));
        EXPECT_EQ(at(4, 7), code());
        EXPECT_EQ(at(4, 8), QStringLiteral("00000002"));
        // Row 2 names the reversed invoice (code and number), while cells (4,7) and (4,8) name the
        // new one.
        EXPECT_EQ(at(2, 2), code());
        EXPECT_EQ(at(3, 2), QStringLiteral("00000001"));
        EXPECT_EQ(at(4, 22), QStringLiteral("原票代码：237020900001原票号码：00000001"));
        // The unit price 1500 is negated and the quantity 2 is kept, so the line comes to -1500 ×
        // 2 = -3000. The price cell's sign rule becomes 1.
        EXPECT_EQ(c->Cell_BB->GetCellDouble(6, 11, 0), -1500);
        EXPECT_EQ(c->Cell_BB->GetCellDouble(7, 11, 0), 2);
        EXPECT_EQ(c->Cell_BB->GetCellMinus(6, 11, 0), 1);
        // The total is the negated items plus the negated collected-on-behalf amount: -3000 +
        // -37.5 = -3037.5.
        EXPECT_EQ(c->Cell_BB->GetCellDouble(11, 17, 0), -3037.5);
        EXPECT_EQ(at(4, 17), QStringLiteral("负叁仟零叁拾柒元伍角整"));
        EXPECT_TRUE(at(6, 12).isEmpty());  // empty rows stay empty
        // Counts the source's settlement items, which is one.
        EXPECT_EQ(c->GetJSXMCount(), 1);
        EXPECT_FALSE(c->btnSave->isHidden());
        // On template 001 only btnSave is offered. ReversalLayouts shows btn_SaveJs only on 009.
        EXPECT_TRUE(c->btn_SaveJs->isHidden());
        ModalDriver::clickLater(c->btnSave);
    });
    modals.then([](QWidget *w) {
        auto *hint = ModalDriver::as<Tfm_PrintHint>(w);
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->edt_CurStartCode->text(), QStringLiteral("00000002"));  // the paper to put in
        ModalDriver::clickLater(hint->btn_DOIT);
    });
    // Runs the chain synchronously. When it returns, every queued handler must have been used and
    // no other modal may have appeared.
    list->btn_DOITClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(modals.unexpected, 0);
    // The confirmation's message comes before the print, and the list's final message comes last.
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("开具冲销票成功！"), QStringLiteral("打印成功！"), QStringLiteral("冲销成功！")}));

    // Finds the new invoice by the number it took from the lot.
    const QString reversal = keyOfNumber(QStringLiteral("00000002"));
    ASSERT_FALSE(reversal.isEmpty());
    // Type "1" marks a reversal, while the source keeps "0" and a voided reversal becomes "2" (see
    // below). The invoice date is the fixture's clock.
    const std::pair<const char *, QString> texts[] = {
        {"CUL_INVOICETYPE", QStringLiteral("1")},
        {"ZIC_INVOICECODE", code()},
        {"ZBI_INVOICECODE", kind()},
        {"CUL_INVOICEDATE", QStringLiteral("2012-05-10 10:00:00")},
        {"CUL_SOURINVOICECODE", code()},
        {"CUL_SOURSTARTNUM", QStringLiteral("00000001")},
        {"CUL_MEMO", QStringLiteral("原票代码：237020900001原票号码：00000001")},
        {"CUL_IFRECVSOURINVOICE", QStringLiteral("1")},
        {"CUL_IFPATCHINVOICE", QStringLiteral("0")},
        {"CUL_CURRENTUNLOCKDATE", kNextBatch},
        {"CUL_PAYNAME", QStringLiteral("青岛海川贸易有限公司")},
        {"CUL_INVOICEUSERNAME", QStringLiteral("张会计")},
    };
    // Streaming the column name makes a failing row say which column it was.
    for (const auto &[col, expected] : texts) EXPECT_EQ(invoiceRow(reversal, QString::fromLatin1(col)), expected) << col;
    // The total splits into the items and the collected-on-behalf part: -3000 + -37.5 = -3037.5.
    EXPECT_EQ(money(reversal, QStringLiteral("CUL_SUMRMB")), QStringLiteral("-3037.5"));
    EXPECT_EQ(money(reversal, QStringLiteral("CUL_TOTALRMB")), QStringLiteral("-3000"));
    EXPECT_EQ(money(reversal, QStringLiteral("CUL_REPLACETOTALRMB")), QStringLiteral("-37.5"));
    // One item row: price -1500, quantity 2, amount -3000.
    EXPECT_EQ(amounts(QStringLiteral("CN_UPINVOICEINFO_ITEM"), reversal,
                      {QStringLiteral("CULS_PRICE"), QStringLiteral("CULS_NUM"), QStringLiteral("CULS_FOOTSUMRMB")}),
              (QStringList{"-1500", "2", "-3000"}));
    EXPECT_EQ(amounts(QStringLiteral("CN_UPINVOICEINFO_REPITEM"), reversal, {QStringLiteral("CULS_FOOTSUMRMB")}),
              QStringList{"-37.5"});
    // Its code carries the negative total.
    QString dm, hm, rq, je, fsh, ssh, fmc, smc;
    // Decode2DCodeX returns 1 for a code it could split into its nine parts.
    ASSERT_EQ(common::TInvoiceCommonClass::Decode2DCodeX(invoiceRow(reversal, QStringLiteral("CUL_BANKCODE")), dm, hm,
                                                          rq, je, fsh, ssh, fmc, smc),
              1);
    // Of the decoded parts, hm must be the new number and je the negative total.
    EXPECT_EQ(QStringList({hm, je}), QStringList({QStringLiteral("00000002"), QStringLiteral("-3037.5")}));
    // The reversed invoice is unchanged and leaves the list; the lot moved on.
    EXPECT_EQ(invoiceRow(source, QStringLiteral("CUL_INVOICETYPE")), QStringLiteral("0"));
    EXPECT_EQ(money(source, QStringLiteral("CUL_SUMRMB")), QStringLiteral("3037.5"));
    // The reversed invoice leaves the list at once, without a re-query.
    EXPECT_EQ(list->rowCount(), 0);
    // The number was taken from stock, so the lot's current number moved from 00000002 to
    // 00000003.
    EXPECT_EQ(currentNumber(), QStringLiteral("00000003"));

    // Exactly one printout, carrying the new number, the memo and the amounts with two decimals.
    const QStringList printed = printedTexts();
    ASSERT_EQ(printed.size(), 1);
    for (const char *expected : {"00000002", "原票代码：237020900001原票号码：00000001", "-3037.50", "-1500.00"})
        EXPECT_TRUE(printed.front().contains(QString::fromUtf8(expected))) << expected << "\n"
                                                                           << printed.front().toStdString();


    // Voiding the reversal invoice (current batch) keeps its type and makes the reversed one reversible again.
    dialogs.clear();
    // The void list holds one row, the reversal invoice.
    auto voidList = openList<Tfm_InvDisable>();
    ASSERT_EQ(voidList->rowCount(), 1);
    voidList->setTicked(0, true);
    // Queues an Ok answer for a question box raised during the void.
    dialogs.queueButton(ui::Ok);
    // Presses save only when the modal is the void confirmation and ignores any other.
    modals.then([](QWidget *w) {
        if (auto *c = ModalDriver::as<Tfm_InvoiceDisableConfirm>(w)) ModalDriver::clickLater(c->btnSave);
    });
    voidList->btn_DOITClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("作废成功！"));
    // Voiding changes the reversal's type to "2" and its state to "1".
    EXPECT_EQ(invoiceRow(reversal, QStringLiteral("CUL_INVOICETYPE")), QStringLiteral("2"));
    EXPECT_EQ(invoiceRow(reversal, QStringLiteral("CUL_INVOICESTATE")), QStringLiteral("1"));
    // Re-querying brings the reversed invoice back into the list.
    list->QRY_CLICK();
    EXPECT_EQ(list->rowCount(), 1);
}

// The confirmation is prepared while stock exists, and then the stock book is removed. Only the
// save meets the missing stock, and everything it wrote must be undone.
TEST_F(Reversal, AStockRefusalRollsTheReversalBack) {
    const QString source = issue();
    nextBatch(kNextBatch);
    auto confirm = confirmFor(source);
    exec(QStringLiteral("delete from CN_STOREBOOK"));
    confirm->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("库存台帐不存在！")});
    // A refused save leaves the confirmation open.
    EXPECT_EQ(confirm->ModalResult, mrNone);
    // Only the source's rows remain, in each of the three tables.
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 1);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_REPITEM")), 1);
    // The lot's number is not advanced by a refused save.
    EXPECT_EQ(currentNumber(), QStringLiteral("00000002"));
    // The refused save leaves no transaction open behind it.
    EXPECT_FALSE(inv().inTransaction());
    EXPECT_TRUE(printedTexts().isEmpty());
}

// A reversal whose confirmation refuses its save keeps the edit window open with the operator's
// choices once he leaves the confirmation: he confirms again or leaves.
TEST_F(Reversal, ARefusedConfirmationKeepsTheEditWindowWithItsChoices) {
    const QString source = issue();
    nextBatch(kNextBatch);
    // The edit form is shown so that its visibility after the confirmation closes can be checked.
    const auto made = editFor(source);
    Tfm_InvoiceChargeOffEdit &edit = *made;
    edit.show();
    edit.RD_SHYPYES->setChecked(true);
    modals.then([&](QWidget *w) {
        auto *c = ModalDriver::as<Tfm_InvoiceChargeOffConfirm>(w);
        ASSERT_NE(c, nullptr);
        // Removing the stock book while the confirmation is open makes its save refuse.
        exec(QStringLiteral("delete from CN_STOREBOOK"));
        c->btnSaveClick();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("库存台帐不存在！"));
        // The refusal keeps the confirmation up, so the handler closes it with btnClose.
        EXPECT_TRUE(c->isVisible());
        ModalDriver::clickLater(c->btnClose);
    });
    edit.btnSaveClick();
    // On failure, the names of the modals seen are printed.
    EXPECT_EQ(modals.pending(), 0u) << modals.seen.join(',').toStdString();
    EXPECT_EQ(modals.unexpected, 0) << modals.seen.join(',').toStdString();
    // The edit form stays open, with no result and its radio choice intact.
    EXPECT_TRUE(edit.isVisible());
    EXPECT_EQ(edit.ModalResult, mrNone);
    EXPECT_TRUE(edit.RD_SHYPYES->isChecked());
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
}

// The trigger aborts the first insert into CN_UPINVOICEINFO_REPITEM. The rows written before it
// must go too, so the counts stay at the source's alone.
TEST_F(Reversal, AFailingStatementRollsTheReversalBack) {
    const QString source = issue();
    nextBatch(kNextBatch);
    auto confirm = confirmFor(source);
    exec(QStringLiteral("create trigger refuse_items before insert on CN_UPINVOICEINFO_REPITEM "
                        "begin select raise(abort, 'refused'); end"));
    confirm->btnSaveClick();
    // SQLite reports a RAISE(ABORT) as a constraint failure, error code 19, and the message
    // carries that cause.
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库异常错误！\n原因：数据库操作失败（错误代码 19：constraint failed）"));
    EXPECT_EQ(confirm->ModalResult, mrNone);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 1);
    EXPECT_EQ(currentNumber(), QStringLiteral("00000002"));
    // The stock book's start code is still 00000002, so no number was consumed.
    EXPECT_EQ(scalar(QStringLiteral("select INVOICE_STARTCODE from CN_STOREBOOK")).toString(), QStringLiteral("00000002"));
}

// Two refusals are checked in turn: a number already taken, and a source without settlement items.
TEST_F(Reversal, TheConfirmationRefusesADuplicateOrAnInvoiceWithoutItems) {
    const QString source = issue();
    nextBatch(kNextBatch);
    {
        // Another row already holds the lot's next number.
        exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICETYPE) "
                            "values ('900000000000001', :C, '00000002', '2')"),
             {{QStringLiteral("C"), code()}});
        // Scoped inside the block, so that the outer confirmation below can reuse the name after
        // the blocking row is deleted.
        auto confirm = confirmFor(source);
        confirm->btnSaveClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("该发票已经存在开具信息，不允许重复开具！")});
        EXPECT_EQ(confirm->ModalResult, mrNone);
        // Removes the blocking row so the second half starts from the issued state.
        exec(QStringLiteral("delete from CN_UPINVOICEINFO where CUL_FILECODE='900000000000001'"));
    }
    dialogs.clear();
    // Removes the source's only item row, so the prepared confirmation counts none.
    exec(QStringLiteral("delete from CN_UPINVOICEINFO_ITEM"));
    auto confirm = confirmFor(source);
    EXPECT_EQ(confirm->GetJSXMCount(), 0);
    confirm->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("发票结算项目分类明细记录数必须大于0！")});
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_EQ(currentNumber(), QStringLiteral("00000002"));
}

// The reversed invoice's settlement items that cannot be counted are said with the cause, never as
// a count of none: the confirmation stays open and nothing is issued.
TEST_F(Reversal, SettlementItemsThatCannotBeCountedStopTheConfirmation) {
    // Each attempt builds a fresh confirmation, clears the dialogs, saves, and checks that the
    // form stays open. It returns the messages shown.
    const QString source = issue();
    nextBatch(kNextBatch);
    std::unique_ptr<Tfm_InvoiceChargeOffConfirm> confirm;
    const auto save = [&] {
        confirm = confirmFor(source);
        dialogs.clear();
        confirm->btnSaveClick();
        EXPECT_EQ(confirm->ModalResult, mrNone);
        return dialogs.messages();
    };
    // Snapshots the rows of the invoice, lot and stock tables ordered by rowid, as the before and
    // after state of an attempt.
    const auto state = [&] {
        return rowsOf(inv(), {QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CN_SELLLIST"), QStringLiteral("CN_STOREBOOK")},
                      QStringLiteral("rowid"));
    };
    using qx::testing::DatabaseFault;
    // Each entry gives a label, the fault, a fragment of the statement to fail, the expected
    // message, and the two lambdas. The first fails the lookup of the reversed invoice, the second
    // the count of its items.
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("the reversed invoice"), DatabaseFault::Locked,
         QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO where ZIC_INVOICECODE"),
         QStringLiteral("读取发票结算项目失败！"), state, save},
        {QStringLiteral("its items"), DatabaseFault::Locked, QStringLiteral("count(0) as mycount from CN_UPINVOICEINFO_ITEM"),
         QStringLiteral("读取发票结算项目失败！"), state, save},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
    // The refusal is shown under the title 系统消息.
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统消息"));
}

// Each case alters the issued state inside a transaction that is rolled back afterwards, so the
// next case starts from the same single invoice.
TEST_F(Reversal, TheListAndTheEditFormRefuse) {
    const QString source = issue();
    nextBatch(kNextBatch);
    struct Case {
        const char *name;
        const char *setup;
        const char *message;
    } cases[] = {
        {"empty lock status", "update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS=''", "客户端已锁定，不能冲销！"},
        {"other kind in use", "update CN_SELLLIST set ZBI_INVOICECODE='P7113'",
         "当前启用号段的发票编号与您要冲销发票的发票编号不同，请启用与之匹配的号段！"},
        {"no lot in use", "update CN_SELLLIST set CNSL_USESIGN='3'", "当前没有可用的号段，请在发票资源管理中进行维护！"},
        {"hundred-yuan lot", "update CN_SELLLIST set ZBI_INVOICECODE='P7111'; update CN_UPINVOICEINFO set ZBI_INVOICECODE='P7111'",
         "当前启用号段是\"服务（百元）发票\",请使用\"手工发票录入\"功能开具冲销票！"},
        {"no template number", "update CN_UPINVOICEINFO set CUL_MODELTYPE=''", "找不到该发票的模板类型！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::Transaction t(inv());
        // execScript takes several statements separated by ';'.
        inv().execScript(QString::fromUtf8(c.setup));
        // PRefresh reloads what the transaction object holds from the altered tables. It runs
        // again after the loop so the rolled-back state is reloaded.
        trans->PRefresh();
        auto list = openList<Tfm_InvoiceChargeOff>();
        // The invoice is still listed in every case, so the refusal comes only from btn_DOITClick.
        ASSERT_EQ(list->rowCount(), 1);
        list->setTicked(0, true);
        dialogs.clear();
        list->btn_DOITClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)});
        // Undoes the setup before the next case.
        t.rollback();
    }
    trans->PRefresh();
    EXPECT_EQ(modals.unexpected, 0);

    // An invoice of the current batch never reaches the list; opened in the edit form it is refused.
    nextBatch(unlockDate());
    const auto made = editFor(source);
    Tfm_InvoiceChargeOffEdit &edit = *made;
    dialogs.clear();
    edit.btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("没跨期或上传发票不允许冲销！")});
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统消息"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
}

// prevCheck is static. It returns false and fills the message for each blocking condition.
TEST_F(Reversal, ThePreCheckOfAReversal) {
    issue();
    nextBatch(kNextBatch);
    struct Case {
        const char *name;
        std::function<void()> setup;
        const char *message;
    } cases[] = {
        {"not initialised", [&] { exec(QStringLiteral("delete from CN_LOCKINVOICE")); }, "尚未初始化，不能开票！"},
        {"locked", [&] { exec(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='1'")); },
         "客户端已锁定，不能开票！"},
        {"past the deadline", [&] { setNow(QDateTime(QDate(2012, 6, 16), QTime(8, 0))); },
         "当前日期大于客户端上传时限，不能开票"},
        {"clock before the last issue", [&] { setNow(QDateTime(QDate(2012, 5, 10), QTime(9, 0))); },
         "开票时间小于上次开票时间"},
        {"number outside the lot", [&] { exec(QStringLiteral("update CN_SELLLIST set CNSL_CURRENTINVOICECODE='00000101'")); },
         "当前发票号码不在号段内，请在发票资源管理中重新设置！"},
        {"stock used up", [&] { exec(QStringLiteral("delete from CN_STOREBOOK")); },
         "当前没有可用的号段，请在发票资源管理中进行维护！"},
        // A stock book that cannot be read is a failure, not an empty stock.
        {"stock book unreadable", [&] { exec(QStringLiteral("drop table CN_STOREBOOK")); },
         "数据库异常错误！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）"},
    };
    // The clock is kept so that each case can restore it, because setNow is not undone by the
    // rollback.
    const QDateTime start = now;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        db::Transaction t(inv());
        c.setup();
        trans->PRefresh();
        QString message;
        EXPECT_FALSE(Tfm_InvoiceChargeOffEdit::prevCheck(trans.get(), message));
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        // Passing the deadline also locks the client. The check reads the lock before the rollback
        // discards it.
        if (QByteArray(c.name) == "past the deadline") {
            EXPECT_EQ(scalar(QStringLiteral("select CNLI_UNLOCKSTATUS from CN_LOCKINVOICE")).toString(),
                      QStringLiteral("1"));
        }
        t.rollback();
        setNow(start);
    }
    trans->PRefresh();
    QString message;
    // Once every case is rolled back and reloaded, the check passes, showing that no case leaked
    // state.
    EXPECT_TRUE(Tfm_InvoiceChargeOffEdit::prevCheck(trans.get(), message)) << message.toStdString();
}
