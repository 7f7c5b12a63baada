// What a failed stub-record save leaves while its message is up, and what a save stores in the
// fields the form fills itself.
#include "StubRecordSupport.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceSave.h"
#include "qx/testing/Faults.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QRadioButton>

#include <functional>

using namespace qx::invoice;

namespace {
// Scripted dialogs that run `onMessage` as each message box comes up, before it is answered.
class WatchingDialogs : public qx::ui::ScriptedDialogs {
public:
    std::function<void()> onMessage;
    int message(const QString &text, const QString &title, qx::ui::Icon icon, int buttons, int defaultButton) override {
        if (onMessage) onMessage();
        return ScriptedDialogs::message(text, title, icon, buttons, defaultButton);
    }
};

// A stub form whose own checks of the typed entries are passed over.
template <class Form>
class Unchecked : public Form {
public:
    void CheckSaveData() override { this->Messages.clear(); }
};
using UncheckedStub = Unchecked<TFrm_IssuedInvoiceStubRecord>;
using UncheckedVoid = Unchecked<TFrm_InvalidInvoiceStubRecord>;
}  // namespace

// A change of a stored stub that fails after the old record was taken out: by the time the
// operator reads why (as a warning), the change is undone, so the stub is there again and the
// database free.
TEST_F(StubFlowTest, AFailedChangeIsUndoneBeforeItsMessageIsShown) {
    const struct {
        const char *name, *number;
        bool templateFault;  // else the disk fills on the insert of the new record
    } cases[] = {{"a template statement that cannot run", "00000005", true},
                 {"a full disk (last: it lasts with the connection)", "00000006", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::fromLatin1(c.number);
        storeGeneral(number, 1);
        auto &f = open<UncheckedStub>(QStringLiteral("001"), 1, QStringLiteral("0"));
        f.Entry1->QueryAndShowInvoice(code(), number);
        if (c.templateFault) {
            const int col = statementColumn(StatementKind::Main, f.Cell_BB_1->GetCols(0));
            int row = 1;
            while (row < f.Cell_BB_1->GetRows(0) && f.Cell_BB_1->GetCellString(col, row, 0).trimmed().isEmpty()) ++row;
            ASSERT_LT(row, f.Cell_BB_1->GetRows(0));
            f.Cell_BB_1->SetCellString(col, row, 0, QStringLiteral("delete from CN_UPINVOICEINFO"));
        } else {
            qx::testing::fillDatabaseOnInsert(inv(), QStringLiteral("CN_UPINVOICEINFO"));
        }
        WatchingDialogs watch;
        watch.queueButton(qx::ui::Ok);
        QStringList stored;
        watch.onMessage = [&] {
            stored << one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO where CUL_STARTNUM='%1'").arg(number));
        };
        EXPECT_FALSE(f.Save());
        // The confirmation, then the failure: the old record is back when the failure is said.
        ASSERT_EQ(stored.size(), 2) << watch.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(stored.last(), QStringLiteral("1")) << watch.lastMessage().toStdString();
        // A failure is said as a warning, never as a word of information.
        EXPECT_EQ(watch.records().back().icon, qx::ui::Icon::Warning) << watch.lastMessage().toStdString();
    }
}

// A stored stub changed in place keeps the kind it was stored under; one whose code alone is
// changed (the number kept) takes a number of another lot, and is stored under the kind of the lot
// in use, as a new number is.
TEST_F(StubFlowTest, AChangedStubKeepsItsKindUnlessItTakesAnotherInvoice) {
    const QString other = QStringLiteral("237020900002");
    const struct {
        const char *name, *number;
        bool newCode;
        QString kind;
    } cases[] = {{"the code changed", "00000005", true, kind()}, {"code and number kept", "00000006", false, QStringLiteral("P7100")}};
    exec(QStringLiteral("insert into CN_STOREBOOK (CNS_VOUCHERNUM, INVOICSERIAL, INVOICE_CODE, INVOICE_STARTCODE, "
                        "INVOICE_ENDCODE, INVOICE_NUM, USEFLAG) values ('S2', 'P7112', :C, '00000001', '00000100', 100, 1)"),
         {{QStringLiteral("C"), other}});
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString number = QString::fromLatin1(c.number);
        storeGeneral(number, 2);
        exec(QStringLiteral("update CN_UPINVOICEINFO set ZBI_INVOICECODE='P7100' where CUL_STARTNUM=:N"), {{QStringLiteral("N"), number}});
        auto &f = open<UncheckedStub>(QStringLiteral("001"), 1, QStringLiteral("0"));
        for (TInvoiceCell *e : {f.Entry1.get(), f.Entry2.get()}) {
            e->QueryAndShowInvoice(code(), number);
            if (c.newCode) e->SetCurCode(other);
        }
        dialogs.queueButton(qx::ui::Ok);
        ASSERT_TRUE(f.Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        const QString stored = c.newCode ? other : code();
        qx::db::Query q(inv(), QStringLiteral("select ZBI_INVOICECODE from CN_UPINVOICEINFO where ZIC_INVOICECODE=:C and "
                                              "CUL_STARTNUM=:N"));
        q.bind(QStringLiteral("C"), stored).bind(QStringLiteral("N"), number).open();
        ASSERT_FALSE(q.eof());
        EXPECT_EQ(q.text(0), c.kind);
        EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO where CUL_STARTNUM='%1'").arg(number)),
                  QStringLiteral("1"));
    }
}

// What a save fills itself, for each form and what its hidden and shown choices hold: the moment
// of the save and the batch; the void data (state, who voided it, when) for a void only, whatever
// the void row of another form holds; the answer whether the source invoice came back for a
// reversal and for the void of a reversal only, never for an issued invoice or a normal void.
TEST_F(StubFlowTest, WhatEachStubFormFillsItselfIsStoredWithIt) {
    const struct {
        const char *name;
        bool voidForm;
        const char *type;
        bool reversalVoid, sourceBack;
        const char *state, *sourceAnswer, *userId, *userName, *voidDate;  // nullptr: stored as NULL
    } cases[] = {
        {"a normal void", true, "2", false, true, "0", "", "001", "张会计", "2012-05-19"},
        {"a normal void, the source answer 否 left over", true, "2", false, false, "0", "", "001", "张会计", "2012-05-19"},
        {"an issued invoice with an operator and the reversal kind in its hidden void row", false, "0", true, false, "",
         "", "", "", nullptr},
        {"the void form keyed as an issued invoice, reversal kind chosen", true, "0", true, true, "", "", "", "", nullptr},
    };
    int n = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        setNow(QDateTime(QDate(2012, 5, 20), QTime(14, 30, 5)));
        const QString type = QString::fromLatin1(c.type);
        TFrm_InvoiceStubRecord_Parent *f = nullptr;
        if (c.voidForm) f = &open<UncheckedVoid>(QStringLiteral("001"), 0, type);
        else f = &open<UncheckedStub>(QStringLiteral("001"), 0, type);
        const QString number = QStringLiteral("000000%1").arg(n++);
        keyGeneral(*f, number, 1);
        if (f->cbb2->findText(QStringLiteral("张会计")) < 0) f->cbb2->addItem(QStringLiteral("张会计"));
        f->cbb2->setCurrentText(QStringLiteral("张会计"));
        f->dtp_ZFRQ_1->setDate(QDate(2012, 5, 19));
        f->rb_CX->setChecked(c.reversalVoid);
        f->rb_ZC->setChecked(!c.reversalVoid);
        (c.sourceBack ? f->rb_Y : f->rb_N)->setChecked(true);
        dialogs.queueButton(qx::ui::Ok);
        ASSERT_TRUE(f->Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功！"));
        qx::db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFO where CUL_STARTNUM=:N"));
        q.bind(QStringLiteral("N"), number).open();
        ASSERT_FALSE(q.eof());
        EXPECT_FALSE(q.text(QStringLiteral("CUL_FILECODE")).isEmpty());
        EXPECT_EQ(q.text(QStringLiteral("ZBTAX_DATE")), QStringLiteral("2012-05-20 14:30:05"));
        EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICEDATE")), QStringLiteral("2012-05-08 00:00:00"));
        EXPECT_EQ(q.text(QStringLiteral("CUL_CURRENTUNLOCKDATE")), unlockDate());
        EXPECT_EQ(q.text(QStringLiteral("ZBI_INVOICECODE")), kind());
        EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICETYPE")), type);
        EXPECT_EQ(q.text(QStringLiteral("CUL_IFPATCHINVOICE")), QStringLiteral("1"));
        EXPECT_EQ(q.text(QStringLiteral("CUL_IFEXCEPTION")), QStringLiteral("0"));
        EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICESTATE")), QString::fromUtf8(c.state));
        EXPECT_EQ(q.text(QStringLiteral("CUL_IFRECVSOURINVOICE")), QString::fromUtf8(c.sourceAnswer));
        EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTUSER")), QString::fromUtf8(c.userId));
        EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTUSERNAME")), QString::fromUtf8(c.userName));
        EXPECT_EQ(q.isNull(QStringLiteral("CUL_BLANKOUTDATE")), c.voidDate == nullptr);
        EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTDATE")), c.voidDate ? QString::fromLatin1(c.voidDate) : QString());
    }
}

// The statements are read down to the template's last row, and the invoice's own statements run in
// whatever row the template keeps them: only the item and collected statements wait for their row's
// item name. Each case moves the template's first main statement to another row and saves.
class StubStatementRows : public StubTest {
protected:
    // `to` answers the row the statement moves to (0: the template has none such).
    void movedAndSaved(const std::function<int(int col, int rows)> &to) {
        auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
        keyGeneral(f, QStringLiteral("00000005"), 1);
        book = f.Cell_BB_1;
        const int col = statementColumn(StatementKind::Main, book->GetCols(0));
        const int rows = book->GetRows(0);
        int row = 1;
        while (row < rows && blank(col, row)) ++row;
        ASSERT_LT(row, rows) << "the template has no main statement";
        const int target = to(col, rows);
        ASSERT_GT(target, 0) << "the template has no such row";
        ASSERT_NE(target, row);
        book->SetCellString(col, target, 0, book->GetCellString(col, row, 0));
        book->SetCellString(col, row, 0, QString());
        dialogs.queueButton(qx::ui::Ok);
        ASSERT_TRUE(f.Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(one(inv(), QStringLiteral("select CUL_STARTNUM from CN_UPINVOICEINFO")), QStringLiteral("00000005"));
    }
    bool blank(int c, int r) const { return book->GetCellString(c, r, 0).trimmed().isEmpty(); }
    decltype(std::declval<TFrm_IssuedInvoiceStubRecord &>().Cell_BB_1) book{};
};

TEST_F(StubStatementRows, AMainStatementInTheTemplatesLastRowRuns) {
    movedAndSaved([&](int col, int rows) { return blank(col, rows - 1) ? rows - 1 : 0; });
}

TEST_F(StubStatementRows, AMainStatementInARowWithoutAnItemNameRuns) {
    movedAndSaved([&](int col, int rows) {
        for (int r = 1; r < rows; ++r)
            if (blank(col, r) && blank(2, r)) return r;
        return 0;
    });
}

// A statement cell that holds only blanks (a template touched by hand) holds no statement: the
// save runs the others and stores the stub.
TEST_F(StubStatementRows, AStatementCellOfBlanksIsNone) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    keyGeneral(f, QStringLiteral("00000005"), 1);
    book = f.Cell_BB_1;
    const int col = statementColumn(StatementKind::Main, book->GetCols(0));
    int row = 1;
    while (row < book->GetRows(0) && !blank(col, row)) ++row;
    ASSERT_LT(row, book->GetRows(0)) << "the template has no row without a main statement";
    book->SetCellString(col, row, 0, QStringLiteral("  "));
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f.Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_STARTNUM from CN_UPINVOICEINFO")), QStringLiteral("00000005"));
}

// A row whose item name holds only blanks is no item: its statements do not run, and only the
// rows with a name are stored.
TEST_F(StubTest, ARowWhoseItemNameIsBlanksStoresNoItem) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    keyGeneral(f, QStringLiteral("00000005"), 2);
    key1(f, f.Entry1->GetPos_ItName(3), QStringLiteral("  "));
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f.Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM")), QStringLiteral("2"));
}

// The roll form's settlement statements sit in the collected-on-behalf column and wait for their
// row's item name, not for anything else the row holds: the first row's statement moved to a row
// where the template has no item name but a text in each other column of an item (the item-class
// code, the text beside the name, the unit, the price, the quantity, the amount) does not run, and
// only the rows keyed with a statement left are stored.
TEST_F(StubTest, ARollStatementWaitsForItsRowsItemNameAlone) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("009"));
    TInvoiceCell &e1 = *f.Entry1;
    auto &book = *f.Cell_BB_1;
    const int col = statementColumn(StatementKind::Collected, book.GetCols(0));
    const int name = e1.GetPos_ItName(1).Col;
    const int others[] = {e1.GetPos_ItId(1).Col,  e1.GetPos_FootItem(1).Col, e1.GetPos_Unit(1).Col,
                          e1.GetPos_Price(1).Col, e1.GetPos_Num(1).Col,      e1.GetPos_FootSumRmb(1).Col};
    const int from = e1.GetPos_ItName(1).Row;
    ASSERT_FALSE(book.GetCellString(col, from, 0).trimmed().isEmpty()) << "the first row has no statement";
    const auto blank = [&](int c, int r) { return book.GetCellString(c, r, 0).trimmed().isEmpty(); };
    const auto emptyRow = [&](int r) {
        if (!blank(col, r) || !blank(name, r)) return false;
        for (const int c : others)
            if (!blank(c, r)) return false;
        return true;
    };
    int to = 1;
    while (to < book.GetRows(0) && !emptyRow(to)) ++to;
    ASSERT_LT(to, book.GetRows(0)) << "the template has no empty row";
    book.SetCellString(col, to, 0, book.GetCellString(col, from, 0));
    book.SetCellString(col, from, 0, QString());
    for (const int c : others) book.SetCellString(c, to, 0, QStringLiteral("备注"));

    // The rows keyed hold what the operator keys (no unit among it): each of the two with a
    // statement left is stored, whatever else its row leaves empty.
    keyRoll(f, QStringLiteral("00000027"), {{QStringLiteral("代理业"), QStringLiteral("代理费"), 10, 1},
                                            {QStringLiteral("代理业"), QStringLiteral("代理费"), 20, 1},
                                            {QStringLiteral("代理业"), QStringLiteral("代理费"), 30, 1}});
    dialogs.queueButton(qx::ui::Ok);
    ASSERT_TRUE(f.Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM")), QStringLiteral("2"));
}

// A statement cell must hold its statement as text: one that a formula makes is refused even when
// it reads as the template's own statement, and nothing is stored.
TEST_F(StubTest, AStatementThatAFormulaMakesIsRefused) {
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    keyGeneral(f, QStringLiteral("00000005"), 1);
    const int col = statementColumn(StatementKind::Main, f.Cell_BB_1->GetCols(0));
    int row = 1;
    while (row < f.Cell_BB_1->GetRows(0) && f.Cell_BB_1->GetCellString(col, row, 0).trimmed().isEmpty()) ++row;
    ASSERT_LT(row, f.Cell_BB_1->GetRows(0)) << "the template has no main statement";
    const QString statement = f.Cell_BB_1->GetCellString(col, row, 0);
    f.Cell_BB_1->SetFormula(col, row, 0, QLatin1Char('"') + QString(statement).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QLatin1Char('"'));
    ASSERT_EQ(f.Cell_BB_1->GetCellString(col, row, 0), statement) << "the formula reads as the statement";
    dialogs.queueButton(qx::ui::Ok);
    EXPECT_FALSE(f.Save());
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存失败，保存发票信息时数据库异常！\n原因：发票模板中的保存语句无法执行"));
    EXPECT_EQ(one(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO")), QStringLiteral("0"));
}

// The issue date is stored as the day at midnight whatever form the date cell holds it in: a date,
// or a text that reads as one (a time of day in it dropped). A text that is no date is refused by
// the database with its words, and nothing is stored nor taken out of stock.
TEST_F(StubTest, TheIssueDateIsStoredAsItsDayAtMidnight) {
    const struct {
        const char *name;
        bool asDate;
        const char *keyed, *stored;  // stored nullptr: the save is refused
    } cases[] = {
        {"a date", true, "2012-05-08", "2012-05-08 00:00:00"},
        {"a text with a time of day", false, "2012-05-09 13:45:10", "2012-05-09 00:00:00"},
        {"a text with slashes", false, "2012/5/10", "2012-05-10 00:00:00"},
        {"a compact text", false, "20120511", "2012-05-11 00:00:00"},
        {"a text that is no date", false, "五月八日", nullptr},
    };
    int n = 30;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto &f = open<UncheckedStub>(QStringLiteral("001"), 0, QStringLiteral("0"));
        const QString number = QStringLiteral("000000%1").arg(n++);
        keyGeneral(f, number, 1);
        const TCellInfo date = f.Entry1->GetPos_MakeOutDate();
        if (c.asDate) f.Cell_BB_1->SetCellDateTime(date.Col, date.Row, 0, QString::fromUtf8(c.keyed));
        else f.Cell_BB_1->SetCellString(date.Col, date.Row, 0, QString::fromUtf8(c.keyed));
        dialogs.queueButton(qx::ui::Ok);
        EXPECT_EQ(f.Save(), c.stored != nullptr);
        qx::db::Query q(inv(), QStringLiteral("select CUL_INVOICEDATE, CUL_SUMRMB from CN_UPINVOICEINFO where CUL_STARTNUM=:N"));
        q.bind(QStringLiteral("N"), number).open();
        const bool inStock =
            qx::common::TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), number, inv()) == 1;
        if (!c.stored) {
            EXPECT_EQ(dialogs.lastMessage(),
                      QStringLiteral("保存失败，保存发票信息时数据库异常！\n原因：“五月八日”不是有效的日期"));
            EXPECT_EQ(q.rowCount(), 0);
            EXPECT_TRUE(inStock);
            continue;
        }
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功！"));
        ASSERT_EQ(q.rowCount(), 1);
        EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICEDATE")), QString::fromUtf8(c.stored));
        EXPECT_DOUBLE_EQ(q.number(QStringLiteral("CUL_SUMRMB")), 10);
        EXPECT_FALSE(inStock);
    }
}
