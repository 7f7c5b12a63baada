// Reversal, void and change of stub records, and the query forms they start from.
#include "StubRecordSupport.h"
#include "qx/cell/Workbook.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceSave.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace qx::invoice;
using qx::common::TInvoiceCommonClass;


TEST_F(StubFlowTest, ReversalOfAStoredStubAfterTheNextBatch) {
    storeGeneral(QStringLiteral("00000005"));
    auto *query = new TFrm_OffsetInvoiceStubRecord_Query;
    // The unique_ptr owns the query form, so it is deleted when the test ends, whichever assertion
    // stops it.
    std::unique_ptr<QWidget> keep(query);
    query->Trans = trans.get();
    // Not offered in its own batch.
    EXPECT_FALSE(query->QueryInvoiceInfo(QString(), QString()));
    // Invoices of templates without stub classes (a hand-written one among them) are not offered.
    for (const char *model : {"015", "018"})
        exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICETYPE, "
                            "CUL_MODELTYPE, CUL_CURRENTUNLOCKDATE, ZBI_INVOICECODE) values (:K, :C, '00000050', '0', :M, "
                            ":D, 'P7112')"),
             {{QStringLiteral("K"), QStringLiteral("X") + QLatin1String(model)}, {QStringLiteral("C"), code()},
              {QStringLiteral("M"), QString::fromLatin1(model)}, {QStringLiteral("D"), unlockDate()}});
    // Only after the next batch is the stub stored above offered for reversal; in its own batch
    // the query above returned false.
    nextBatch();
    // The count takes in all three stored invoices, the two inserted under templates 015 and 018
    // as well, while the grid below lists only one.
    EXPECT_EQ(query->GetAllQueryCount(QString(), QString()), 3);
    ASSERT_TRUE(query->QueryInvoiceInfo(QString(), QString()));
    EXPECT_EQ(query->tsGrid1->rowCount(), 1);
    // The second argument narrows the list by number: "0005" still finds the single invoice
    // numbered 00000005.
    ASSERT_TRUE(query->QueryInvoiceInfo(QString(), QStringLiteral("0005")));
    ASSERT_EQ(query->tsGrid1->rowCount(), 1);
    EXPECT_EQ(query->cellText(0, 8), QStringLiteral("001"));
    // With no row checked, the click opens nothing and returns null; the expected message asks for
    // a record to be chosen.
    EXPECT_EQ(query->btn_OffsetClick(), nullptr);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择要冲销的记录！"));
    query->tsGrid1->item(0, 0)->setCheckState(Qt::Checked);
    TFrm_OffsetInvoiceStubRecord *f = query->btn_OffsetClick();
    ASSERT_NE(f, nullptr);
    // The opened form goes into the fixture's forms list.
    forms << f;
    TInvoiceCell &e1 = *f->Entry1;
    // Every item is there, negated and locked; code, number, date and operator are to be keyed.
    for (int i = 1; i <= 4; ++i) {
        // Both entries carry the same negated prices: item i is -10·i, so -10, -20, -30 and -40
        // for the four rows.
        EXPECT_DOUBLE_EQ(e1.GetPrice(i), -10.0 * i) << i;
        EXPECT_DOUBLE_EQ(f->Entry2->GetPrice(i), -10.0 * i) << i;
        EXPECT_EQ(e1.GetFootItem(i), QStringLiteral("代理费%1").arg(i));
        EXPECT_EQ(f->Cell_BB_1->GetCellInput(6, 10 + i, 0), 5);
    }
    // The number is left empty for the operator to key; it is set at the loop below, before the
    // save.
    EXPECT_TRUE(e1.GetCurNum().isEmpty());
    EXPECT_EQ(f->Cell_BB_1->GetCellInput(4, 8, 0), 0);
    // The memo names the source code and number, separated by a blank; the memo of a void of a
    // reversal, checked in the next test, has no blank there.
    EXPECT_EQ(e1.GetMemo(), QStringLiteral("原票代码:%1 原票号码:00000005").arg(code()));
    EXPECT_EQ(e1.GetSourInvoiceCode(), code());

    // Sets the invoice date directly in the sheet at column 3, row 6 of sheet 0 instead of typing
    // it.
    f->Cell_BB_1->SetCellDateTime(3, 6, 0, QStringLiteral("2012-06-03"));
    choose1(*f, e1.GetPos_InvoiceUserName(), QStringLiteral("张会计"));
    // Code and number go into both entries alike, so the two entries agree when the save compares
    // them.
    for (TInvoiceCell *e : {&e1, f->Entry2.get()}) {
        e->SetCurCode(code());
        e->SetCurNum(QStringLiteral("00000009"));
    }
    f->rb_N->setChecked(true);
    // Queues the answer Ok for the confirmation the save raises.
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f->Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // A successful save disables the save button, so the same record cannot be saved twice from
    // this form.
    EXPECT_FALSE(f->btnSave->isEnabled());

    qx::db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFO where CUL_STARTNUM='00000009'"));
    q.open();
    ASSERT_FALSE(q.eof());
    // The stored reversal has type "1" and keeps the source number 00000005; its total is
    // negative.
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICETYPE")), QStringLiteral("1"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_SOURSTARTNUM")), QStringLiteral("00000005"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_IFRECVSOURINVOICE")), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(q.number(QStringLiteral("CUL_SUMRMB")), -300);
    // All four stored items of the new record are negative, counted by joining the items to their
    // invoice on CUL_FILECODE.
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM i join CN_UPINVOICEINFO u on "
                                        "u.CUL_FILECODE=i.CUL_FILECODE where u.CUL_STARTNUM='00000009' and i.CULS_PRICE<0")),
              QStringLiteral("4"));
    // The new number 00000009 comes out as 0 here; the next test on changes gives 1 for a number
    // that went back into stock.
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000009"), inv()), 0);
    // Reversed once: no longer offered.
    EXPECT_FALSE(query->QueryInvoiceInfo(QString(), QString()));
}

TEST_F(StubFlowTest, VoidedReversalIsComparedWithItsSourceInvoice) {
    // The second argument of storeGeneral is 2 here, where the reversal test above left it out.
    storeGeneral(QStringLiteral("00000005"), 2);
    nextBatch();
    // A second operator, listed after the first: the one chosen as having voided it is stored, under
    // his name as it is kept (a blank after it included).
    exec(QStringLiteral("insert into U_USER (U_USERID, U_USERNAME, U_PASSWD, U_USERTYPE, U_USERSTATUS) "
                        "values ('002', '李出纳 ', '', '1', '0')"));
    auto &f = voidOfReversal();
    // Both operator combos of the void form get the second user, so both rows of the form name
    // him.
    for (QComboBox *c : {f.cbb2, f.cbb5}) c->setCurrentText(QStringLiteral("李出纳 "));
    ASSERT_EQ(f.cbb2->currentText(), QStringLiteral("李出纳 "));
    EXPECT_EQ(f.Entry1->GetMemo(), QStringLiteral("原票代码:%1原票号码:00000005").arg(code()));
    // Prices keyed with the source invoice's sign: the price lines of both rows.
    f.CheckSaveData();
    EXPECT_TRUE(f.Messages.contains(QStringLiteral("开票金额必须小于0！")));
    EXPECT_TRUE(f.Messages.contains(QStringLiteral("结算项目第【2】行：补录的冲销作废发票的单价必须为负数！")));
    EXPECT_TRUE(f.Messages.contains(QStringLiteral("结算项目明细第2行冲销发票的【单价】应该等于原发票信息的【单价】取负")));

    // Each entry's values are negated, then both sheets are recalculated so that their totals
    // follow before the checks run again.
    for (TInvoiceCell *e : {f.Entry1.get(), f.Entry2.get()}) e->SetNegativeValue();
    f.Cell_BB_1->CalculateAll();
    f.Cell_BB_2->CalculateAll();
    f.CheckSaveData();
    ASSERT_TRUE(f.Messages.isEmpty()) << f.Messages.join(QLatin1Char('\n')).toStdString();
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f.Save());
    qx::db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFO where CUL_STARTNUM='00000011'"));
    q.open();
    ASSERT_FALSE(q.eof());
    // The stored record has type "2", state "1" and the flag marking the source invoice as
    // received.
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICETYPE")), QStringLiteral("2"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICESTATE")), QStringLiteral("1"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_IFRECVSOURINVOICE")), QStringLiteral("1"));
    // The voiding operator is stored by id "002" and by his name with its trailing blank.
    EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTUSERNAME")), QStringLiteral("李出纳 "));
    EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTUSER")), QStringLiteral("002"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTDATE")), QStringLiteral("2012-06-05"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_SOURSTARTNUM")), QStringLiteral("00000005"));
}

// The void of a reversal looks its source invoice up: a look-up that fails stops the save with its
// cause, never as "not an uploaded invoice" or "another kind".
TEST_F(StubFlowTest, AVoidedReversalsSourceThatCannotBeReadStopsTheSave) {
    // Prepares a void of a reversal that passes every check, so only the failing reads below can
    // stop its save.
    storeGeneral(QStringLiteral("00000005"), 2);
    nextBatch();
    auto &f = voidOfReversal();
    for (TInvoiceCell *e : {f.Entry1.get(), f.Entry2.get()}) e->SetNegativeValue();
    f.Cell_BB_1->CalculateAll();
    f.Cell_BB_2->CalculateAll();
    f.CheckSaveData();
    ASSERT_TRUE(f.Messages.isEmpty()) << f.Messages.join(QLatin1Char('\n')).toStdString();
    // Takes a snapshot of the invoice count and of the stock codes, to compare before and after
    // each failed save.
    const auto stored = [&] {
        return QStringList{one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO")),
                           one(inv(), QStringLiteral("select group_concat(INVOICE_STARTCODE) from CN_STOREBOOK"))};
    };
    // Each attempt clears the dialog log first, so the messages returned belong to this save
    // alone.
    const auto save = [&] {
        dialogs.clear();
        EXPECT_FALSE(f.Save());
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    const QString failed = QStringLiteral("保存失败，保存发票信息时数据库异常！");
    // Each row gives a read, the fault put on it, a piece of its SQL, the message expected, the
    // snapshot to compare and the action to run.
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("earlier upload period"), DatabaseFault::Locked, QStringLiteral("CUL_CURRENTUNLOCKDATE is null"),
         failed, stored, save},
        {QStringLiteral("source invoice's kind"), DatabaseFault::Locked,
         QStringLiteral("select ZBI_INVOICECODE from CN_UPINVOICEINFO"), failed, stored, save},
        {QStringLiteral("time of the last issue"), DatabaseFault::Locked, QStringLiteral("select CST_DATE from CN_SYSPARAM"),
         failed, stored, save},
    };
    // Every row is run as its own case; all three expect the same failure message.
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
}

// The invoices to reverse that cannot be read are no empty list: the grid is emptied and the
// failure said with its cause.
TEST_F(StubFlowTest, InvoicesToReverseThatCannotBeReadAreSaid) {
    storeGeneral(QStringLiteral("00000005"));
    nextBatch();
    // The query form is owned by the unique_ptr and gets the fixture's transaction before any
    // query runs.
    auto *query = new TFrm_OffsetInvoiceStubRecord_Query;
    std::unique_ptr<QWidget> keep(query);
    query->Trans = trans.get();
    // Fills the grid again and asserts its single row, so a later empty grid can only come from
    // the failure.
    const auto listing = [&] {
        dialogs.clear();
        ASSERT_TRUE(query->QueryInvoiceInfo(QString(), QString()));
        ASSERT_EQ(query->tsGrid1->rowCount(), 1);
    };
    listing();
    // A failed query must return false, leave zero rows and say why; the messages go back for the
    // check.
    const auto queryAgain = [&] {
        dialogs.clear();
        EXPECT_FALSE(query->QueryInvoiceInfo(QString(), QString()));
        EXPECT_EQ(query->tsGrid1->rowCount(), 0);
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    const QString failed = QStringLiteral("查询发票失败！");
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("current unlock date"), DatabaseFault::Locked, QStringLiteral("from CN_LOCKINVOICE"), failed,
         nullptr, queryAgain},
        {QStringLiteral("invoices"), DatabaseFault::Locked, QStringLiteral("from CN_UPINVOICEINFO"), failed, nullptr,
         queryAgain},
    };
    // The grid is refilled before each fault; otherwise the first failure would leave it empty and
    // the second row would prove nothing.
    for (const auto &r : rows) {
        listing();
        qx::testing::expectStopsWithCause(r);
    }
    // Whether the checked invoice was reversed before, or the reversal's choices (the trade
    // classes), cannot be read: nothing opens.
    const auto offset = [&] {
        dialogs.clear();
        TFrm_OffsetInvoiceStubRecord *f = query->btn_OffsetClick();
        if (f) forms << f;
        EXPECT_EQ(f, nullptr);
        return dialogs.messages();
    };
    const qx::testing::FailedRead opening[] = {
        {QStringLiteral("reversed before?"), DatabaseFault::Locked, QStringLiteral("CUL_SOURINVOICECODE=:CODE"),
         QStringLiteral("查询发票代码【%1】发票号码【00000005】的发票已经冲销过时出现异常").arg(code()), nullptr, offset},
        {QStringLiteral("trade classes"), DatabaseFault::Locked, QStringLiteral("w.MODEL_TYPE=:MODEL order by w.rowid"),
         QStringLiteral("数据库异常错误！"), nullptr, offset},
    };
    // The listing rebuilds the grid, so the row must be checked again before each attempt to open
    // the reversal.
    for (const auto &r : opening) {
        listing();
        query->tsGrid1->item(0, 0)->setCheckState(Qt::Checked);
        qx::testing::expectStopsWithCause(r);
    }
}

// A stub form whose choices (the operators, the trade classes, the currencies, the payment types)
// cannot be read does not open: the operator reads why, and no sheet offers empty choices.
TEST_F(StubFlowTest, AStubFormWhoseChoicesCannotBeReadDoesNotOpen) {
    // A fresh void form on the stack for each attempt, so no choice read by an earlier row carries
    // over to the next.
    const auto opening = [&] {
        dialogs.clear();
        TFrm_InvalidInvoiceStubRecord f;
        f.Trans = trans.get();
        EXPECT_FALSE(f.CellInit(QStringLiteral("001"), 0, QStringLiteral("2")));
        // A failed CellInit leaves Entry1 null: no entry exists for a sheet to offer.
        EXPECT_EQ(f.Entry1, nullptr);
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    const QString failed = QStringLiteral("数据库异常错误！");
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("operators"), DatabaseFault::Locked, QStringLiteral("from U_USER where U_USERTYPE"), failed,
         nullptr, opening},
        {QStringLiteral("currencies"), DatabaseFault::Locked, QStringLiteral("from ZN_CURRENCYTYPE"), failed, nullptr,
         opening},
        {QStringLiteral("payment types"), DatabaseFault::Locked, QStringLiteral("from ZN_PAYTYPE"), failed, nullptr,
         opening},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
}

// A template whose foreign-currency flag is stored as no number is no yuan template: the stub form
// does not open, and says the template and the value.
TEST_F(StubFlowTest, AStubFormOverATemplateFlagThatIsNoNumberDoesNotOpen) {
    // A value that is no number, put into template 001's foreign-currency flag, to reach the check
    // named in the message.
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_IFWB='RMB' where ZPT_ID='001'"));
    TFrm_InvalidInvoiceStubRecord f;
    f.Trans = trans.get();
    EXPECT_FALSE(f.CellInit(QStringLiteral("001"), 0, QStringLiteral("2")));
    EXPECT_EQ(f.Entry1, nullptr);
    // The cause follows the general database message after a line break, naming template 001 and
    // the stored value RMB.
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("数据库异常错误！\n原因：打印模板【001】的外币标志【RMB】不是数字")});
}

TEST_F(StubFlowTest, VoidOfANormalInvoiceChecksTheTemplatesSignedCells) {
    // Template 021 is the one checked here for a negative seller commission.
    auto &f = open<TFrm_InvalidInvoiceStubRecord>(QStringLiteral("021"), 0, QStringLiteral("2"));
    f.Entry1->SetYJ2(-5);
    f.CheckSaveData();
    EXPECT_TRUE(f.Messages.contains(QStringLiteral("补录的作废发票的【卖方佣金】必须为正数！")));
    // Template 013 checks the amount of settlement row 2 instead; -5 there must be refused.
    auto &g = open<TFrm_InvalidInvoiceStubRecord>(QStringLiteral("013"), 0, QStringLiteral("2"));
    g.Entry1->SetFootSumRmb(2, -5);
    g.CheckSaveData();
    EXPECT_TRUE(g.Messages.contains(QStringLiteral("结算项目第【2】行：补录的冲销作废发票的金额必须为正数！")));
}

TEST_F(StubFlowTest, ChangingTheNumberBooksOldInAndNewOutOrNothing) {
    // Stores 00000005 with the second argument 2, as the expected item count of 2 below matches.
    storeGeneral(QStringLiteral("00000005"), 2);
    // Stored under a kind of its own: the new number, taken from the lot in use, is stored under the lot's kind.
    exec(QStringLiteral("update CN_UPINVOICEINFO set ZBI_INVOICECODE='P7100'"));
    auto *query = new TFrm_ModifyInvoiceStubRecord_Query;
    std::unique_ptr<QWidget> keep(query);
    query->Trans = trans.get();
    // Type "0" lists issued stubs; a query under type "2" later in this file finds the void stub
    // instead.
    query->SetUsedInvoiceType(QStringLiteral("0"));
    ASSERT_TRUE(query->QueryInvoiceInfo(code(), QString()));
    query->tsGrid1->item(0, 0)->setCheckState(Qt::Checked);
    auto *f = query->btn_ModifyClick();
    ASSERT_NE(f, nullptr);
    forms << f;
    // The opened change keeps the stored number as the old number and shows the stored item class
    // and price.
    EXPECT_EQ(f->Entry1->GetOldNum(), QStringLiteral("00000005"));
    EXPECT_EQ(f->Entry1->GetItName(2), QStringLiteral("代理业"));
    EXPECT_DOUBLE_EQ(f->Entry2->GetPrice(2), 20);

    // The new number is set in both entries, as the save takes it from each.
    for (TInvoiceCell *e : {f->Entry1.get(), f->Entry2.get()}) e->SetCurNum(QStringLiteral("00000008"));
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f->Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // Still one record: the change rewrites it under the new number instead of adding a second
    // one, and both items stay.
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO")), QStringLiteral("1"));
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_STARTNUM from CN_UPINVOICEINFO")), QStringLiteral("00000008"));
    // The kind is now the lot's, not the 'P7100' written into the row above.
    EXPECT_EQ(one(inv(), QStringLiteral("select ZBI_INVOICECODE from CN_UPINVOICEINFO")), kind());
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM")), QStringLiteral("2"));
    // The old number 00000005 returns 1 and the new 00000008 returns 0: the old one back in stock,
    // the new one taken out.
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000005"), inv()), 1);
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000008"), inv()), 0);
    EXPECT_FALSE(f->btnSave->isEnabled());
}

namespace {
// A stub-record form whose checks pass whatever was keyed, to reach the stock booking.
class UncheckedIssued : public TFrm_IssuedInvoiceStubRecord {
public:
    // Clears the messages and runs no checks, so Save goes on even with values the checks would
    // refuse.
    void CheckSaveData() override { Messages.clear(); }
};
}  // namespace

TEST_F(StubFlowTest, AFailingTakeOutOfTheNewNumberRollsTheChangeBack) {
    storeGeneral(QStringLiteral("00000005"), 2);
    auto &f = open<UncheckedIssued>(QStringLiteral("001"), 1, QStringLiteral("0"));
    // Both entries load the stored record, so the change starts from the stored values.
    f.Entry1->QueryAndShowInvoice(code(), QStringLiteral("00000005"));
    f.Entry2->QueryAndShowInvoice(code(), QStringLiteral("00000005"));
    // 00000300 is a number the save cannot take out of stock, as the expected message shows.
    for (TInvoiceCell *e : {f.Entry1.get(), f.Entry2.get()}) e->SetCurNum(QStringLiteral("00000300"));
    dialogs.queueButton(qx::ui::Ok);
    EXPECT_FALSE(f.Save());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存失败，系统不存在该票证"));
    // The failed take-out leaves the record, its two items and the stock state of the old number
    // as they were.
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_STARTNUM from CN_UPINVOICEINFO")), QStringLiteral("00000005"));
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM")), QStringLiteral("2"));
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000005"), inv()), 0);
}

// The refusal names the record that was opened for the change, also when the operator typed
// another number over it.
TEST_F(StubFlowTest, AChangeWhoseRecordIsGoneIsRefused) {
    // Two cases: the stored number left as it is, and a stored number with another typed over it.
    const struct {
        const char *stored, *typed;
    } cases[] = {{"00000005", ""}, {"00000006", "00000008"}};
    for (const auto &c : cases) {
        const QString stored = QString::fromLatin1(c.stored), typed = QString::fromLatin1(c.typed);
        SCOPED_TRACE(c.typed);
        // Deletes earlier items first, so each case stores and counts only its own single item.
        exec(QStringLiteral("delete from CN_UPINVOICEINFO_ITEM"));
        storeGeneral(stored, 1);
        auto &f = open<UncheckedIssued>(QStringLiteral("001"), 1, QStringLiteral("0"));
        f.Entry1->QueryAndShowInvoice(code(), stored);
        // The typed number goes into both entries; the null check skips an entry that does not
        // exist.
        if (!typed.isEmpty())
            for (TInvoiceCell *e : {f.Entry1.get(), f.Entry2.get()})
                if (e) e->SetCurNum(typed);
        // Deletes the stored record after the form has loaded it, so the save finds its record
        // gone.
        exec(QStringLiteral("delete from CN_UPINVOICEINFO"));
        dialogs.queueButton(qx::ui::Ok);
        EXPECT_FALSE(f.Save());
        // The message names the stored number in both cases, 00000006 too where 00000008 was
        // typed.
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存失败，保存发票信息时数据库异常！\n原因：发票代码【") + code() +
                                             QStringLiteral("】号码【") + stored +
                                             QStringLiteral("】的补录记录已不存在，可能已被修改或删除"));
        EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO")), QStringLiteral("0"));
        // The item row stays: the refused save writes no item rows and deletes none.
        EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM")), QStringLiteral("1"));
    }
}

// The stored record is read code first, name after (the trade class, the operator, each item):
// each of the readers a form may call on its own keeps every code beside its name.
TEST_F(StubFlowTest, EachReaderOfAStoredStubKeepsTheCodesBesideTheirNames) {
    const QString key = storeGeneral(QStringLiteral("00000005"), 2);
    ASSERT_FALSE(key.isEmpty());
    // Reads the stored codes straight from the tables, to compare with what each reader shows.
    const QString trade = one(inv(), QStringLiteral("select CUL_TID from CN_UPINVOICEINFO"));
    const QString user = one(inv(), QStringLiteral("select CUL_INVOICEUSER from CN_UPINVOICEINFO"));
    // Item index 0 in the table is item row 1 of the entry, which GetItId(1) reads below.
    const QString item = one(inv(), QStringLiteral("select IT_CODE from CN_UPINVOICEINFO_ITEM where CULS_ITEMINDEX=0"));
    ASSERT_FALSE(trade.isEmpty());
    ASSERT_FALSE(user.isEmpty());
    ASSERT_FALSE(item.isEmpty());
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"), 1, QStringLiteral("0"));
    TInvoiceCell &e = *f.Entry1;
    // The main reader alone fills the trade class and the operator; each must show a name and keep
    // the stored code.
    e.QueryAndShowInvoice_main(key);
    EXPECT_FALSE(e.GetTtName().isEmpty());
    EXPECT_EQ(e.GetTtId(), trade);
    EXPECT_FALSE(e.GetInvoiceUserName().isEmpty());
    EXPECT_EQ(e.GetInvoiceUserId(), user);
    // The item reader is called separately and must keep the stored item code beside a non-empty
    // name.
    e.QueryAndShowInvoice_js(key);
    EXPECT_FALSE(e.GetItName(1).isEmpty());
    EXPECT_EQ(e.GetItId(1), item);
}

// A template whose statement is no insert the save may run: the save says so as its cause (not a
// cause an earlier failure left), and the stored stub stays as it was.
TEST_F(StubFlowTest, ATemplateStatementThatCannotRunIsTheSavesCause) {
    storeGeneral(QStringLiteral("00000005"), 1);
    auto &f = open<UncheckedIssued>(QStringLiteral("001"), 1, QStringLiteral("0"));
    f.Entry1->QueryAndShowInvoice(code(), QStringLiteral("00000005"));
    // Finds the column of the main statement, then the first non-blank row in it from row 1 on.
    const int col = statementColumn(StatementKind::Main, f.Cell_BB_1->GetCols(0));
    int row = 1;
    while (row < f.Cell_BB_1->GetRows(0) && f.Cell_BB_1->GetCellString(col, row, 0).trimmed().isEmpty()) ++row;
    ASSERT_LT(row, f.Cell_BB_1->GetRows(0)) << "the template has no main statement";
    // Replaces the template's main save statement with a delete, which the save must refuse to
    // run.
    f.Cell_BB_1->SetCellString(col, row, 0, QStringLiteral("delete from CN_UPINVOICEINFO"));
    // A stale disk-full cause is set before the save; the expected message must not report it.
    qx::setLastWriteCause(qx::WriteCause::DiskFull);  // left by an earlier failure
    dialogs.queueButton(qx::ui::Ok);
    EXPECT_FALSE(f.Save());
    // Cleared right after the save so that no later assertion or test finds the stale cause.
    qx::clearLastWriteCause();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存失败，保存发票信息时数据库异常！\n原因：发票模板中的保存语句无法执行"));
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_STARTNUM from CN_UPINVOICEINFO")), QStringLiteral("00000005"));
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM")), QStringLiteral("1"));
}

TEST_F(StubFlowTest, AFullDiskNamesItsCauseAfterTheMessageAndRollsTheChangeBack) {
    storeGeneral(QStringLiteral("00000005"), 1);
    auto &f = open<UncheckedIssued>(QStringLiteral("001"), 1, QStringLiteral("0"));
    f.Entry1->QueryAndShowInvoice(code(), QStringLiteral("00000005"));
    // Makes inserts into the invoice table fail as if the disk were full.
    qx::testing::fillDatabaseOnInsert(inv(), QStringLiteral("CN_UPINVOICEINFO"));
    dialogs.queueButton(qx::ui::Ok);
    EXPECT_FALSE(f.Save());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存失败，保存发票信息时数据库异常！\n原因：磁盘空间不足"));
    // Both counts stay at 1: the stored record and its item are untouched after the rollback.
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO")), QStringLiteral("1"));
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM")), QStringLiteral("1"));
}

// The old number of a changed stub cannot go back into stock because the disk is full: the
// form's words and the cause; the stub and the stock stay as they were.
TEST_F(StubFlowTest, AFailedBookInOfTheOldNumberNamesItsCause) {
    storeGeneral(QStringLiteral("00000005"), 2);
    auto &f = open<UncheckedIssued>(QStringLiteral("001"), 1, QStringLiteral("0"));
    f.Entry1->QueryAndShowInvoice(code(), QStringLiteral("00000005"));
    f.Entry2->QueryAndShowInvoice(code(), QStringLiteral("00000005"));
    for (TInvoiceCell *e : {f.Entry1.get(), f.Entry2.get()}) e->SetCurNum(QStringLiteral("00000008"));
    dialogs.queueButton(qx::ui::Ok);
    {
        // The fault holds only within these braces; hits above zero shows that the save did write
        // to the stock book.
        const qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("CN_STOREBOOK"));
        EXPECT_FALSE(f.Save());
        EXPECT_GT(full.hits(), 0);
    }
    // The message names the old number, whose return to stock failed, then the disk-full cause.
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存失败，发票代码【") + code() +
                                         QStringLiteral("】号码【00000005】的发票入库失败！\n原因：磁盘空间不足"));
    // The last dialog carries the error title.
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("错误"));
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_STARTNUM from CN_UPINVOICEINFO")), QStringLiteral("00000005"));
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000005"), inv()), 0);
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000008"), inv()), 1);
}

TEST_F(StubFlowTest, BarCodeFindsTheStubToChange) {
    storeGeneral(QStringLiteral("00000005"), 1);
    auto *query = new TFrm_ModifyInvoiceStubRecord_Query;
    std::unique_ptr<QWidget> keep(query);
    query->Trans = trans.get();
    // code() plus seven characters makes 19 by the note, so the code is 12 long and the required
    // 24 is missed by five.
    query->edt_OneCode->setText(code() + QStringLiteral("0000000"));  // 19 characters
    query->edt_OneCodeKeyDown(13);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("输入的一位条码必须为24位！"));
    // Right length but a '%' in it: no row is listed, and the message is not checked here.
    query->edt_OneCode->setText(code() + QStringLiteral("000000%51234"));  // not digits
    query->edt_OneCodeKeyDown(13);
    EXPECT_EQ(query->tsGrid1->rowCount(), 0);
    // 12 code characters plus number 00000005 plus "9999" make 24; the grid shows 00000005 in
    // column 4.
    query->edt_OneCode->setText(code() + QStringLiteral("000000059999"));
    query->edt_OneCodeKeyDown(13);
    ASSERT_EQ(query->tsGrid1->rowCount(), 1);
    EXPECT_EQ(query->cellText(0, 4), QStringLiteral("00000005"));
    EXPECT_EQ(query->cellText(0, 1), QStringLiteral("0"));
}

TEST_F(StubFlowTest, AStoredVoidStubOpensForAChangeWithItsVoidData) {
    auto &f = open<TFrm_InvalidInvoiceStubRecord>(QStringLiteral("001"), 0, QStringLiteral("2"));
    // Keys a void stub numbered 00000012 with one item, then sets both void dates.
    keyGeneral(f, QStringLiteral("00000012"), 1);
    f.dtp_ZFRQ_1->setDate(QDate(2012, 5, 9));
    f.dtp_ZFRQ_2->setDate(QDate(2012, 5, 9));
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f.Save()) << f.Messages.join(QLatin1Char('|')).toStdString();
    // State and void date are concatenated into one string, so a single value checks both.
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_INVOICESTATE||'/'||CUL_BLANKOUTDATE from CN_UPINVOICEINFO")),
              QStringLiteral("0/2012-05-09"));

    auto *query = new TFrm_ModifyInvoiceStubRecord_Query;
    std::unique_ptr<QWidget> keep(query);
    query->Trans = trans.get();
    query->SetUsedInvoiceType(QStringLiteral("0"));
    // The issued type "0" finds nothing here; only type "2" lists the void stub.
    EXPECT_FALSE(query->QueryInvoiceInfo(QString(), QString()));  // no issued stub of this period
    query->SetUsedInvoiceType(QStringLiteral("2"));
    ASSERT_TRUE(query->QueryInvoiceInfo(QString(), QString()));
    EXPECT_EQ(query->cellText(0, 9), QStringLiteral("0"));
    query->tsGrid1->item(0, 0)->setCheckState(Qt::Checked);
    // qobject_cast gives null unless the change opens a void form, so the assertion checks the
    // form's type too.
    auto *g = qobject_cast<TFrm_InvalidInvoiceStubRecord *>(query->btn_ModifyClick());
    ASSERT_NE(g, nullptr);
    forms << g;
    EXPECT_EQ(g->cbb2->currentText(), QStringLiteral("张会计"));
    EXPECT_EQ(g->dtp_ZFRQ_1->date(), QDate(2012, 5, 9));
    EXPECT_TRUE(g->rb_ZC->isChecked());
    EXPECT_EQ(g->Entry1->GetCurNum(), QStringLiteral("00000012"));
    EXPECT_EQ(g->Entry1->GetOldNum(), QStringLiteral("00000012"));
    // Its item cells offer the item classes of its trade class, as a changed issued record's do.
    for (int i = 1; i <= kStubItemRows; ++i) {
        const TCellInfo p = g->Entry1->GetPos_ItName(i);
        // The offered items are sorted before the comparison, so their order in the rule does not
        // matter.
        QStringList offered = g->Cell_BB_1->workbook().inputRule(p.Col, p.Row, 0).dropItems;
        offered.sort();
        EXPECT_EQ(offered, (QStringList{QStringLiteral("代理业"), QStringLiteral("咨询业")})) << i;
    }
    // Saved again unchanged: the record keeps its key and its number stays out of stock.
    const QString key = one(inv(), QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO"));
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(g->Save()) << g->Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO")), key);
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO")), QStringLiteral("1"));
    // The number still gives 0 after the second save: it was not put back into stock.
    EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QStringLiteral("00000012"), inv()), 0);
}
