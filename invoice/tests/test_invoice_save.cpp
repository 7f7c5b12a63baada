// The invoice save over a fixture invoice database: an invoice filled on template 001 is checked,
// read into its record and saved with its number taken out of stock, in one transaction; every
// refusal leaves no row and the stock as it was.
#include "InvoiceTestFixture.h"
#include "IssueSheet.h"

#include "qx/cell/Workbook.h"
#include "qx/invoice/InvoiceSave.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/testing/Faults.h"

#include <string_view>

using namespace qx;
using namespace qx::invoice;

namespace {

// Fixture that opens an issue sheet on template 001 over the fixture database. Its helpers write
// cells, run the save in the form's own order, and snapshot the stock ledger and the key counter,
// so each test can compare the database before and after a save.
class InvoiceSave : public InvoiceTest {
protected:
    // Base SetUp runs first because the form is built from trans and user. ModelType must be set
    // before PsetFormInit, which lays the sheet out for that template.
    void SetUp() override {
        InvoiceTest::SetUp();
        seedIssuing();
        form = std::make_unique<IssueSheet>(nullptr, trans.get(), &user);
        form->ModelType = QStringLiteral("001");
        form->PsetFormInit();
        // Initialising the sheet must raise no dialog. Otherwise the test stops at once and prints
        // the last message.
        ASSERT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
    }
    void TearDown() override {
        // The sheet is released before the base teardown, while the transaction object and user it
        // was given still exist.
        form.reset();
        InvoiceTest::TearDown();
    }
    // Dereferences the form's Cell_BB with no check, so it is only valid between SetUp and
    // TearDown.
    cellview::TCell &sheet() { return *form->Cell_BB; }
    // Both set overloads write on sheet 0, the only sheet this file touches; one takes text and
    // the other a number.
    void set(int col, int row, const QString &t) { sheet().SetCellString(col, row, 0, t); }
    void set(int col, int row, double v) { sheet().SetCellDouble(col, row, 0, v); }
    // Writes the text and then calls the form's drop-list handler for that cell, so the form
    // reacts as it does when the operator picks the entry.
    void choose(int col, int row, const QString &t) {
        set(col, row, t);
        form->Cell_BBDropCellSelected(form->Cell_BB, col, row);
    }

    // An invoice of one settlement item (1500 x 2) and one collected-on-behalf row (12.5 x 3).
    void fill(const QString &payer = QStringLiteral("青岛海川贸易有限公司")) {
        set(4, 9, payer);
        set(11, 9, QStringLiteral("370200100000009"));
        // These three cells are filled through choose rather than set, so the form's pick handler
        // runs for each of them.
        choose(7, 6, QStringLiteral("服务业"));
        choose(2, 11, QStringLiteral("代理业"));
        set(4, 11, QStringLiteral("代理服务费"));
        set(5, 11, QStringLiteral("次"));
        set(6, 11, 1500);
        set(7, 11, 2);
        set(9, 11, QStringLiteral("代收工本费"));
        set(10, 11, QStringLiteral("份"));
        set(11, 11, 12.5);
        set(12, 11, 3);
        set(4, 19, QStringLiteral("中国银行青岛分行"));
        set(11, 19, QStringLiteral("6216600000001"));
        choose(4, 20, QStringLiteral("转帐"));
        set(4, 22, QStringLiteral("五月代理费"));
    }

    // The issue form's order: end the edit, check, read the record, save.
    bool issue() {
        // btnSaveClick ends the cell edit so the last typed value reaches the sheet. A false
        // CheckCell stops the save before the record is read, and PSetValue fills the three
        // records that SaveInvoice writes.
        form->btnSaveClick();
        if (!form->CheckCell()) return false;
        form->PSetValue(form->InvoiceInfo.get(), form->InvoiceItem.get(), form->InvoiceRepItem.get());
        return form->SaveInvoice();
    }

    // A snapshot of the first stock row (first code, last code, count) plus the sell list's
    // current code. The defaulted == compares all four fields.
    struct Stock {
        QString first, last;
        qint64 count;
        QString current;
        bool operator==(const Stock &) const = default;
    };
    // Only the first CN_STOREBOOK row is read. With no row, Stock{} leaves empty codes and a count
    // of 0, and the current code is still read on its own.
    Stock stockNow() {
        db::Query q(inv(), QStringLiteral("select INVOICE_STARTCODE, INVOICE_ENDCODE, INVOICE_NUM from CN_STOREBOOK"));
        q.open();
        Stock s{};
        if (!q.eof()) s = {q.text(0), q.text(1), q.integer(QStringLiteral("INVOICE_NUM")), QString()};
        s.current = scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString();
        return s;
    }
    // Reads the stored key counter as text.
    QString keyCounter() {
        return scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CUL_FILECODE'")).toString();
    }
    // Nothing of the refused invoice stays, and no key was used up: the next invoice saved takes
    // the key the refused one would have had.
    void expectNothingWritten(const Stock &before) {
        // After a refusal, none of the three invoice tables may hold a row.
        EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 0);
        EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 0);
        EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_REPITEM")), 0);
        // The stock snapshot must match the one taken before the attempt.
        EXPECT_TRUE(stockNow() == before);
        // The key counter must still read "1", so a refusal spends no key.
        EXPECT_EQ(keyCounter(), QStringLiteral("1"));
        // The form's record must not have been given a key either.
        EXPECT_TRUE(form->InvoiceInfo->CUL_FILECODE.isEmpty());
    }

    // Rebuilt in every SetUp, so no test sees another test's sheet.
    std::unique_ptr<IssueSheet> form;
};

}  // namespace

TEST_F(InvoiceSave, AFilledInvoiceIsSavedAndItsNumberTakenOutOfStock) {
    fill();
    // On failure, every dialog message is printed, joined by '|'.
    ASSERT_TRUE(issue()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // The save must produce exactly one header row; its columns are then read by name.
    db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFO"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    const QString key = q.text(QStringLiteral("CUL_FILECODE"));
    // The first key handed out is 15 digits, ending in 1.
    EXPECT_EQ(key, QStringLiteral("000000000000001"));
    // Column name paired with the text expected in it; kind(), code() and unlockDate() are fixture
    // values.
    const std::pair<const char *, QString> texts[] = {
        {"CUL_INVOICEDATE", QStringLiteral("2012-05-10 10:00:00")},
        {"ZBI_INVOICECODE", kind()},
        {"ZIC_INVOICECODE", code()},
        {"CUL_STARTNUM", QStringLiteral("00000001")},
        {"CUL_PAYNAME", QStringLiteral("青岛海川贸易有限公司")},
        {"CUL_PAYCODE", QStringLiteral("370200100000009")},
        {"CUL_RECVNAME", QStringLiteral("Zelbar示例商贸有限公司")},
        {"CUL_RECVCODE", QStringLiteral("370200100000001")},
        {"CUL_INVOICETYPE", QStringLiteral("0")},
        {"CUL_TID", QStringLiteral("10")},
        {"CUL_MEMO", QStringLiteral("五月代理费")},
        {"CUL_INVOICEUSER", QStringLiteral("001")},
        {"CUL_INVOICEUSERNAME", QStringLiteral("张会计")},
        {"CUL_IFRECVSOURINVOICE", QString()},
        {"CUL_IFPATCHINVOICE", QStringLiteral("0")},
        {"CUL_IFEXCEPTION", QStringLiteral("0")},
        {"CUL_SOURINVOICECODE", QString()},
        {"CUL_PAYBANK", QStringLiteral("中国银行青岛分行")},
        {"CUL_PAYACCOUNT", QStringLiteral("6216600000001")},
        {"CUL_CURRENTUNLOCKDATE", unlockDate()},
        {"ZBTAX_DATE", QStringLiteral("2012-05-10 10:00:00")},
        {"CUL_MODELTYPE", QStringLiteral("001")},
        {"CUL_PAYTYPE", QStringLiteral("02")},
    };
    // The column name is streamed into each failure, so a mismatch says which column it was.
    for (const auto &[column, expected] : texts) EXPECT_EQ(q.text(QString::fromLatin1(column)), expected) << column;
    // A fresh issue leaves the blank-out date NULL.
    EXPECT_TRUE(q.isNull(QStringLiteral("CUL_BLANKOUTDATE")));
    // Money columns are compared as Currency text, not as raw doubles.
    auto money = [&](const char *column) { return common::Currency::fromVariant(q.value(QString::fromLatin1(column))).toString(); };
    // 1500 x 2 = 3000 for the item, 12.5 x 3 = 37.5 for the collected row, and the sum is 3000 +
    // 37.5 = 3037.5.
    EXPECT_EQ(money("CUL_TOTALRMB"), QStringLiteral("3000"));
    EXPECT_EQ(money("CUL_REPLACETOTALRMB"), QStringLiteral("37.5"));
    EXPECT_EQ(money("CUL_SUMRMB"), QStringLiteral("3037.5"));
    // The two-dimensional code of the invoice reads back to its values and is drawn on the sheet.
    QString dm, hm, rq, je, fsh, ssh, fmc, smc;
    // Decode2DCodeX returns 1 when the stored code parses, and it fills the eight outputs in the
    // order compared below: code, number, date as yyyyMMdd, amount, payer code, receiver code,
    // payer name, receiver name.
    ASSERT_EQ(common::TInvoiceCommonClass::Decode2DCodeX(q.text(QStringLiteral("CUL_BANKCODE")), dm, hm, rq, je, fsh,
                                                          ssh, fmc, smc),
              1);
    EXPECT_EQ(QStringList({dm, hm, rq, je, fsh, ssh, fmc, smc}),
              QStringList({code(), QStringLiteral("00000001"), QStringLiteral("20120510"), QStringLiteral("3037.5"),
                           QStringLiteral("370200100000009"), QStringLiteral("370200100000001"),
                           QStringLiteral("青岛海川贸易有限公司"), QStringLiteral("Zelbar示例商贸有限公司")}));
    // A non-negative image index at (9,7) means the code image was placed on the sheet.
    EXPECT_GE(sheet().workbook().cellImage(9, 7, 0).index, 0);

    // One settlement line gives one item row under the same key, with index 0 for the first row.
    db::Query items(inv(), QStringLiteral("select * from CN_UPINVOICEINFO_ITEM"));
    items.open();
    ASSERT_EQ(items.rowCount(), 1);
    EXPECT_EQ(items.text(QStringLiteral("CUL_FILECODE")), key);
    EXPECT_EQ(items.text(QStringLiteral("IT_CODE")), QStringLiteral("012"));
    EXPECT_EQ(items.text(QStringLiteral("CULS_FOOTITEM")), QStringLiteral("代理服务费"));
    EXPECT_EQ(items.text(QStringLiteral("CULS_UNIT")), QStringLiteral("次"));
    EXPECT_EQ(common::Currency::fromVariant(items.value(QStringLiteral("CULS_FOOTSUMRMB"))).toString(), QStringLiteral("3000"));
    EXPECT_EQ(items.integer(QStringLiteral("CULS_ITEMINDEX")), 0);
    // The one collected-on-behalf line gives one repitem row holding 37.5.
    db::Query reps(inv(), QStringLiteral("select * from CN_UPINVOICEINFO_REPITEM"));
    reps.open();
    ASSERT_EQ(reps.rowCount(), 1);
    EXPECT_EQ(reps.text(QStringLiteral("CULS_REPITEM")), QStringLiteral("代收工本费"));
    EXPECT_EQ(common::Currency::fromVariant(reps.value(QStringLiteral("CULS_FOOTSUMRMB"))).toString(), QStringLiteral("37.5"));

    // Number 00000001 was used, so stock now starts at 00000002. 00000002 to 00000100 inclusive is
    // 100 - 2 + 1 = 99 numbers, and the sell list's current code moves to 00000002 as well.
    EXPECT_TRUE(stockNow() == (Stock{QStringLiteral("00000002"), QStringLiteral("00000100"), 99, QStringLiteral("00000002")}));
    // Issued in the current batch: not uploaded.
    EXPECT_FALSE(isUploaded(q.text(QStringLiteral("CUL_CURRENTUNLOCKDATE")), trans->LockInvoice->CUL_CURRENTUNLOCKDATE));

    // The stored invoice shows again on a fresh sheet.
    IssueSheet view(nullptr, trans.get(), &user);
    // A second sheet, prepared the same way, loads the stored invoice by key through
    // SetCellRecord.
    view.ModelType = QStringLiteral("001");
    view.PsetFormInit();
    view.SetCellRecord(key);
    auto at = [&](int c, int r) { return view.Cell_BB->GetCellString(c, r, 0); };
    EXPECT_EQ(at(2, 2), code());
    EXPECT_EQ(at(3, 2), QStringLiteral("00000001"));
    EXPECT_EQ(at(4, 9), QStringLiteral("青岛海川贸易有限公司"));
    EXPECT_EQ(at(7, 6), QStringLiteral("服务业"));
    EXPECT_EQ(at(2, 11), QStringLiteral("代理业"));
    EXPECT_EQ(view.Cell_BB->GetCellDouble(6, 11, 0), 1500);
    EXPECT_EQ(at(9, 11), QStringLiteral("代收工本费"));
    EXPECT_EQ(at(4, 20), QStringLiteral("转帐"));
    // The stored total comes back at (11,17), and its amount in words comes back at (4,17).
    EXPECT_EQ(view.Cell_BB->GetCellDouble(11, 17, 0), 3037.5);
    EXPECT_EQ(at(4, 17), QStringLiteral("叁仟零叁拾柒元伍角整"));  // the total in words beside it
    // The unlock date the sheet reads from the stored record.
    EXPECT_EQ(view.SourceUnlockDate, QDateTime(QDate(2012, 5, 1), QTime(0, 0)));
}

// With the stock ledger emptied, the save must refuse with a warning and write nothing.
TEST_F(InvoiceSave, AStockRefusalLeavesNothing) {
    fill();
    exec(QStringLiteral("delete from CN_STOREBOOK"));
    // Taken after the delete, so it records empty codes and a count of 0.
    const Stock before = stockNow();
    EXPECT_FALSE(issue());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("库存台帐不存在！"));
    EXPECT_EQ(dialogs.records().back().icon, ui::Icon::Warning);
    expectNothingWritten(before);
}

// Writes into the (15,11) statement cell an insert that names a column the table lacks. The save
// must fail and show the statement text first, followed by the database's error code 1 and its
// message.
TEST_F(InvoiceSave, AFailingStatementLeavesNothingAndShowsTheStatement) {
    fill();
    const QString broken = QStringLiteral("insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE, NO_SUCH_COLUMN) values "
                                          "(:CUL_FILECODE, :ZBTAX_DATE)");
    set(15, 11, broken);
    const Stock before = stockNow();
    EXPECT_FALSE(issue());
    EXPECT_EQ(dialogs.messages(),
              (QStringList{broken, QStringLiteral("数据库异常错误！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）")}));
    expectNothingWritten(before);
}

// A database with no room left: the operator reads the cause, not the statement or the database's
// own text, and nothing is written.
TEST_F(InvoiceSave, AFullDiskNamesItsCauseWithoutTheStatement) {
    // Here the fault raised when CN_UPINVOICEINFO is inserted into makes the database report no
    // room. Only the cause is shown, with no statement and no database text.
    fill();
    const Stock before = stockNow();
    qx::testing::fillDatabaseOnInsert(inv(), QStringLiteral("CN_UPINVOICEINFO"));
    EXPECT_FALSE(issue());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据库异常错误！\n原因：磁盘空间不足")});
    expectNothingWritten(before);
}

// The total cell's formula is replaced. A total larger than the two sums by exactly 1 is refused,
// while 0.99 is accepted, so only a difference below one passes.
TEST_F(InvoiceSave, TheSumCheckAllowsLessThanOneYuan) {
    fill();
    sheet().SetFormula(11, 17, 0, QStringLiteral("E16+J16+1"));
    Stock before = stockNow();
    EXPECT_FALSE(issue());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库插入不正确,总金额不等于结算项目合计和代垫项目合计的和！"));
    expectNothingWritten(before);

    sheet().SetFormula(11, 17, 0, QStringLiteral("E16+J16+0.99"));
    // Cleared so that lastMessage reports only the second attempt. That attempt succeeding also
    // shows the refusal left nothing that blocks a later save.
    dialogs.clear();
    EXPECT_TRUE(issue()) << dialogs.lastMessage().toStdString();
}

TEST_F(InvoiceSave, AMissingSumOfRowsCountsAsZero) {
    // Items but no collected-on-behalf rows: the total must still match the items.
    fill();
    // Emptying columns 9 to 12 of row 11 removes the only collected-on-behalf line.
    for (int col : {9, 10, 11, 12}) set(col, 11, QString());
    // 3000 + 0 against a total of 3050 is 50 apart, so the save is refused rather than the missing
    // sum being skipped.
    sheet().SetFormula(11, 17, 0, QStringLiteral("E16+J16+50"));
    const Stock before = stockNow();
    EXPECT_FALSE(issue());
    expectNothingWritten(before);
}

// CheckInvoiceTax is called directly on rows written by hand, compared against each stored total.
TEST_F(InvoiceSave, CheckInvoiceTaxAnswersFromTheStoredRows) {
    // Writes only a key and a total, which may be NULL.
    auto invoice = [&](const QString &key, const QVariant &total) {
        exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, CUL_SUMRMB) values (:K, :T)"),
             {{QStringLiteral("K"), key}, {QStringLiteral("T"), total}});
    };
    // The table name is spliced into the text, while the key and amount are bound.
    auto item = [&](const char *table, const QString &key, double amount) {
        exec(QStringLiteral("insert into %1 (CUL_FILECODE, CULS_FOOTSUMRMB) values (:K, :A)").arg(QLatin1String(table)),
             {{QStringLiteral("K"), key}, {QStringLiteral("A"), amount}});
    };
    invoice(QStringLiteral("A"), 100.99);
    item("CN_UPINVOICEINFO_ITEM", QStringLiteral("A"), 60);
    item("CN_UPINVOICEINFO_REPITEM", QStringLiteral("A"), 40);
    invoice(QStringLiteral("B"), 101);
    item("CN_UPINVOICEINFO_ITEM", QStringLiteral("B"), 60);
    item("CN_UPINVOICEINFO_REPITEM", QStringLiteral("B"), 40);
    invoice(QStringLiteral("C"), 99.01);
    item("CN_UPINVOICEINFO_ITEM", QStringLiteral("C"), 100);
    invoice(QStringLiteral("D"), QVariant());
    // For A, 60 + 40 = 100 against 100.99: within one, so true.
    EXPECT_TRUE(CheckInvoiceTax(inv(), QStringLiteral("A")));
    // For B, 100 against 101: exactly one apart, so false.
    EXPECT_FALSE(CheckInvoiceTax(inv(), QStringLiteral("B")));
    // For C, no repitem rows means 100 + 0 against 99.01, so true.
    EXPECT_TRUE(CheckInvoiceTax(inv(), QStringLiteral("C")));
    EXPECT_FALSE(CheckInvoiceTax(inv(), QStringLiteral("D")));       // no total
    EXPECT_FALSE(CheckInvoiceTax(inv(), QStringLiteral("NONE")));    // no invoice row
}

// A stored invoice under key 77 is saved again with SaveMode 1, skipping CheckCell. Its header,
// item and repitem rows must each be replaced by the sheet's, the payer must change, and the stock
// must stay untouched.
TEST_F(InvoiceSave, ReSavingAStoredInvoiceReplacesItsRowsWithoutStock) {
    fill();
    exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, CUL_PAYNAME, CUL_SUMRMB) values ('000000000000077', '旧', 1)"));
    exec(QStringLiteral("insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE, CULS_FOOTSUMRMB) values ('000000000000077', 1)"));
    exec(QStringLiteral("insert into CN_UPINVOICEINFO_REPITEM (CUL_FILECODE, CULS_FOOTSUMRMB) values ('000000000000077', 0)"));
    const Stock before = stockNow();
    form->btnSaveClick();
    form->PSetValue(form->InvoiceInfo.get(), form->InvoiceItem.get(), form->InvoiceRepItem.get());
    // The key is set after PSetValue, so it is the one the save sees.
    form->InvoiceInfo->CUL_FILECODE = QStringLiteral("000000000000077");
    form->SaveMode = 1;
    ASSERT_TRUE(form->SaveInvoice()) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select CUL_PAYNAME from CN_UPINVOICEINFO")).toString(),
              QStringLiteral("青岛海川贸易有限公司"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 1);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_REPITEM")), 1);
    EXPECT_TRUE(stockNow() == before);
}

// The payer holds a quote, a semicolon and a comment marker. It must be stored exactly as typed,
// and the stock row must still be there.
TEST_F(InvoiceSave, OperatorTextIsBoundNeverPartOfTheStatement) {
    const QString payer = QStringLiteral("X'); delete from CN_STOREBOOK; --");
    fill(payer);
    form->PSetValue(form->InvoiceInfo.get(), form->InvoiceItem.get(), form->InvoiceRepItem.get());
    ASSERT_TRUE(form->SaveInvoice()) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select CUL_PAYNAME from CN_UPINVOICEINFO")).toString(), payer);
    EXPECT_EQ(count(QStringLiteral("CN_STOREBOOK")), 1);
}

// A row with an item name but no class code must not stop the save; only the filled row becomes an
// item row.
TEST_F(InvoiceSave, AnItemRowWithoutItsClassCodeIsNotSaved) {
    fill();
    set(4, 12, QStringLiteral("无分类的项目"));   // statement in its row, column 14 empty
    form->btnSaveClick();
    form->PSetValue(form->InvoiceInfo.get(), form->InvoiceItem.get(), form->InvoiceRepItem.get());
    ASSERT_TRUE(form->SaveInvoice());
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 1);
}

// Each case rewrites the main statement at (17,1), expects the save to fail with nothing written,
// and then restores the statement. The final save shows the refusals left the form able to save.
TEST_F(InvoiceSave, TemplateStatementsThatAreNotPlainInsertsAreRefused) {
    fill();
    form->btnSaveClick();
    form->PSetValue(form->InvoiceInfo.get(), form->InvoiceItem.get(), form->InvoiceRepItem.get());
    // The template's own main statement, captured after PSetValue to restore it after each case.
    const QString good = sheet().GetCellString(17, 1, 0);
    const std::pair<const char *, std::function<void()>> cases[] = {
        {"a formula", [&] { sheet().SetFormula(17, 1, 0, QStringLiteral("\"insert into CN_UPINVOICEINFO (CUL_PAYNAME) values ('\"&D9&\"')\"")); }},
        {"another table", [&] { set(17, 1, QStringLiteral("insert into U_USER (U_USERID, U_USERNAME) values (:D9, :ZBTAX_DATE)")); }},
        {"two statements", [&] { set(17, 1, good + QStringLiteral("; delete from CN_STOREBOOK")); }},
        {"not an insert", [&] { set(17, 1, QStringLiteral("delete from CN_STOREBOOK where :CUL_FILECODE=:ZBTAX_DATE")); }},
        {"an unknown value", [&] { set(17, 1, QString(good).replace(QStringLiteral(":D9,"), QStringLiteral(":PAYER,"))); }},
        {"a common value missing", [&] { set(17, 1, QString(good).replace(QStringLiteral(":CUL_BANKCODE"), QStringLiteral("''"))); }},
        {"a table that does not exist", [&] { set(17, 1, QString(good).replace(QStringLiteral("CN_UPINVOICEINFO "), QStringLiteral("CN_NOPE "))); }},
        // Values other than placeholders and constants: a sub-select, an expression, a column.
        {"a sub-select", [&] { set(17, 1, QString(good).replace(QStringLiteral(":D9,"), QStringLiteral("(select group_concat(name) from sqlite_master),"))); }},
        {"an expression", [&] { set(17, 1, QString(good).replace(QStringLiteral(":D9,"), QStringLiteral(":D9 || :D9,"))); }},
        {"a column for a value", [&] { set(17, 1, QString(good).replace(QStringLiteral(":D9,"), QStringLiteral("CUL_FILECODE,"))); }},
        {"a text not closed", [&] { set(17, 1, QString(good).replace(QStringLiteral(":D9,"), QStringLiteral("'x,"))); }},
    };
    const Stock before = stockNow();
    for (const auto &[name, change] : cases) {
        change();
        // Cleared so that each case's message is its own.
        dialogs.clear();
        EXPECT_FALSE(form->SaveInvoice()) << name;
        // The table the database does not know is its failure, said with its words; the others
        // are the save's own refusals.
        const bool gone = std::string_view(name) == "a table that does not exist";
        EXPECT_EQ(dialogs.lastMessage(),
                  QStringLiteral("数据库异常错误！") +
                      (gone ? QStringLiteral("\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）") : QString()))
            << name;
        expectNothingWritten(before);
        set(17, 1, good);
    }
    EXPECT_TRUE(form->SaveInvoice()) << dialogs.lastMessage().toStdString();
}

// Constants of a template statement travel as values: a quoted text stays the text it quotes.
TEST_F(InvoiceSave, ConstantsOfATemplateStatementAreBoundAsValues) {
    // The constant quoted in the statement, with a doubled quote and parentheses inside it, is
    // stored as the literal text it quotes.
    fill();
    form->btnSaveClick();
    form->PSetValue(form->InvoiceInfo.get(), form->InvoiceItem.get(), form->InvoiceRepItem.get());
    const QString good = sheet().GetCellString(17, 1, 0);
    // The replacement below only makes sense if the template uses :D9.
    ASSERT_TRUE(good.contains(QStringLiteral(":D9,")));
    set(17, 1, QString(good).replace(QStringLiteral(":D9,"), QStringLiteral("'it''s (select 1)',")));
    ASSERT_TRUE(form->SaveInvoice()) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select CUL_PAYNAME from CN_UPINVOICEINFO")).toString(),
              QStringLiteral("it's (select 1)"));
}

// saveInvoiceSheet is driven directly on a workbook built in place. Placeholders such as :D7 and
// :C24 name cells by column letter and row: :D7 is (4,7), :D17 is (4,17) and :I11 is (9,11). Names
// such as :CUL_FILECODE come from the record.
TEST_F(InvoiceSave, RollTemplateSavesWithoutSumCheckFromItsOwnCells) {
    // A roll-style sheet built in place: code and number in (3,24) and (3,25), the item statement
    // in column C-2 run for rows whose column 9 is filled.
    cell::Workbook book;
    // 18 columns and 26 rows, enough to reach column 17 and row 25.
    EXPECT_TRUE(book.setCols(0, 18));
    EXPECT_TRUE(book.setRows(0, 26));
    book.setCellString(3, 24, 0, code());
    book.setCellString(3, 25, 0, QStringLiteral("00000001"));
    book.setCellString(4, 7, 0, QStringLiteral("付款人"));
    // 999 matches no item sum, which only matters while the sum check is on.
    book.setCellDouble(4, 17, 0, 999);  // total that matches nothing
    book.setCellString(17, 1, 0, QStringLiteral(
        "insert into CN_UPINVOICEINFO (CUL_FILECODE, ZBI_INVOICECODE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_BANKCODE, "
        "CUL_PAYNAME, CUL_INVOICETYPE, CUL_IFRECVSOURINVOICE, CUL_INVOICESTATE, CUL_IFPATCHINVOICE, CUL_BLANKOUTUSER, "
        "CUL_BLANKOUTDATE, CUL_SUMRMB, CUL_CURRENTUNLOCKDATE, CUL_IFEXCEPTION, CUL_BLANKOUTUSERNAME, ZBTAX_DATE, "
        "CUL_MODELTYPE) values (:CUL_FILECODE, :ZBI_INVOICECODE, :C24, :C25, :CUL_BANKCODE, :D7, :CUL_INVOICETYPE, "
        ":CUL_IFRECVSOURINVOICE, :CUL_INVOICESTATE, :CUL_IFPATCHINVOICE, :CUL_BLANKOUTUSER, :CUL_BLANKOUTDATE, :D17, "
        ":CUL_CURRENTUNLOCKDATE, :CUL_IFEXCEPTION, :CUL_BLANKOUTUSERNAME, :ZBTAX_DATE, '009')"));
    // Rows 11 and 12 both carry class code 012 in column 9, so both item statements run and give
    // two item rows.
    for (int row : {11, 12}) {
        book.setCellString(9, row, 0, QStringLiteral("012"));
        book.setCellString(3, row, 0, QStringLiteral("服务%1").arg(row));
        book.setCellString(16, row, 0, QStringLiteral("insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE, IT_CODE, "
                                                      "CULS_FOOTITEM, ZBTAX_DATE) values (:CUL_FILECODE, :I%1, :C%1, :ZBTAX_DATE)")
                                           .arg(row));
    }
    // Supplies the values of the placeholders named after columns.
    common::TCN_UPINVOICEINFO rec;
    rec.CUL_FILECODE = QStringLiteral("000000000000005");
    rec.ZBI_INVOICECODE = kind();
    rec.CUL_INVOICETYPE = QStringLiteral("0");
    rec.CUL_IFPATCHINVOICE = QStringLiteral("0");
    rec.CUL_IFEXCEPTION = QStringLiteral("0");
    rec.CUL_CURRENTUNLOCKDATE = unlockDate();
    rec.ZBTAX_DATE = QStringLiteral("2012-05-10 10:00:00");
    // With the sum check off, the 999 total is accepted. The options point the code and number at
    // (3,24) and (3,25).
    SaveOptions opt;
    opt.sumCheck = false;
    opt.codeCol = 3;
    opt.codeRow = 24;
    opt.numberCol = 3;
    opt.numberRow = 25;
    ASSERT_TRUE(saveInvoiceSheet(inv(), book, rec, opt)) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    // The start number is read from (3,25).
    EXPECT_EQ(scalar(QStringLiteral("select CUL_STARTNUM from CN_UPINVOICEINFO")).toString(), QStringLiteral("00000001"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 2);
    // Saving number 00000001 moves the stock's first code on to 00000002.
    EXPECT_EQ(stockNow().first, QStringLiteral("00000002"));
    // With the sum check the same sheet is refused.
    rec.CUL_FILECODE = QStringLiteral("000000000000006");
    // A new key and the next number, so only the sum check can refuse this save.
    book.setCellString(3, 25, 0, QStringLiteral("00000002"));
    opt.sumCheck = true;
    EXPECT_FALSE(saveInvoiceSheet(inv(), book, rec, opt));
    // Still only the first header row.
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
}

// With the main statement cleared, the save is refused with the sum-check message and nothing is
// written.
TEST_F(InvoiceSave, ASheetWithoutAMainStatementIsRolledBack) {
    fill();
    set(17, 1, QString());
    const Stock before = stockNow();
    EXPECT_FALSE(issue());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库插入不正确,总金额不等于结算项目合计和代垫项目合计的和！"));
    expectNothingWritten(before);
}
