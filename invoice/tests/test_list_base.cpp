// The paged list of issued invoices: pages of 20 rows read by key, the page bar, the filters and
// the scanned bar code, the grid's columns.
#include "qx/testing/Support.h"
#include "test_list_support.h"

#include "qx/invoice/InvoiceVoid.h"
#include "qx/testing/FailedReads.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace qx;
using namespace qx::invoice;

namespace {

// The void list, counting the conditions it builds: each page shown builds one.
class CountingList : public Tfm_InvDisable {
public:
    using Tfm_InvDisable::Tfm_InvDisable;
    void CreateCaseStr() override {
        ++built;
        Tfm_InvDisable::CreateCaseStr();
    }
    int built = 0;
};

class ListBase : public ListTest {
protected:
    static QString key(int n) { return QStringLiteral("%1").arg(n, 15, 10, QLatin1Char('0')); }
    // `n` valid invoices of the current batch with the keys 1..n and the numbers 00000001..n.
    void rows(int n, int from = 1) {
        for (int i = from; i < from + n; ++i)
            insert(QStringLiteral("CN_UPINVOICEINFO"),
                   {"CUL_FILECODE", "CUL_INVOICEDATE", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CUL_STARTNUM",
                    "CUL_INVOICETYPE", "CUL_IFPATCHINVOICE", "CUL_CURRENTUNLOCKDATE", "CUL_MODELTYPE", "CUL_SUMRMB"},
                   {{key(i), "2012-05-10 09:00:00", "P7112", code(), QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                     "0", "0", unlockDate(), "001", 100}});
    }
    static QStringList keysShown(Tfm_InvoiceListParent &l) {
        QStringList keys;
        for (int r = 0; r < l.rowCount(); ++r) keys << l.cellText(r, Tfm_InvoiceListParent::colFileCode);
        return keys;
    }
    static QStringList keyRange(int first, int last) {
        QStringList keys;
        for (int i = first; i <= last; ++i) keys << key(i);
        return keys;
    }
    struct Bar {
        QString page, total;
        bool first, prev, next, end, action;
        bool operator==(const Bar &) const = default;
    };
    static Bar bar(Tfm_InvoiceListParent &l) {
        return {l.edt_CurNum->text(),         l.lbTotal->text(),         l.btn_first->isEnabled(),
                l.btn_Last->isEnabled(),      l.btn_Next->isEnabled(),   l.btn_End->isEnabled(),
                l.btn_DOIT->isEnabled()};
    }
};

}  // namespace

TEST_F(ListBase, PagesOfTwentyRowsReadByKey) {
    rows(41);
    auto list = openList<Tfm_InvDisable>();
    EXPECT_TRUE(bar(*list) == (Bar{"1", "3", false, false, true, true, true}));
    EXPECT_EQ(keysShown(*list), keyRange(1, 20));

    list->btn_NextClick();
    EXPECT_EQ(keysShown(*list), keyRange(21, 40));
    EXPECT_TRUE(bar(*list) == (Bar{"2", "3", true, true, true, true, true}));
    list->btn_EndClick();
    EXPECT_EQ(keysShown(*list), keyRange(41, 41));
    EXPECT_TRUE(bar(*list) == (Bar{"3", "3", true, true, false, false, true}));
    list->btn_LastClick();
    EXPECT_EQ(keysShown(*list), keyRange(21, 40));
    list->btn_firstClick();
    EXPECT_EQ(keysShown(*list), keyRange(1, 20));

    // A typed page beyond the count shows the last page; 0 shows page 1.
    list->edt_CurNum->setText(QStringLiteral("5"));
    list->edt_CurNumKeyDown(Qt::Key_Return);
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("3"));
    list->edt_CurNum->setText(QStringLiteral("0"));
    list->edt_CurNumExit();
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("1"));
    EXPECT_EQ(keysShown(*list), keyRange(1, 20));
}

TEST_F(ListBase, EnterInThePageBoxShowsThePageOnce) {
    rows(41);
    auto list = openList<CountingList>();
    list->show();
    list->edt_CurNum->setFocus();
    list->edt_CurNum->setText(QStringLiteral("2"));
    const int before = list->built;
    QTest::keyClick(list->edt_CurNum, Qt::Key_Return);
    EXPECT_EQ(list->built - before, 1);
    EXPECT_EQ(keysShown(*list), keyRange(21, 40));
    // Leaving the box without a new page shows nothing again; a new page typed shows it.
    list->edt_CurNumExit();
    EXPECT_EQ(list->built - before, 1);
    list->edt_CurNum->setText(QStringLiteral("3"));
    list->edt_CurNumExit();
    EXPECT_EQ(keysShown(*list), keyRange(41, 41));
}

// A list whose rows cannot be read is no empty list: emptied, every page turn and the action off,
// and the failure said with its cause; the next query reads anew.
TEST_F(ListBase, AListThatCannotBeReadIsSaidNotShownEmpty) {
    rows(41);
    auto list = openList<Tfm_InvDisable>();
    ASSERT_EQ(keysShown(*list), keyRange(1, 20));
    const auto query = [&] {
        dialogs.clear();
        list->QRY_CLICK();
        EXPECT_TRUE(bar(*list) == (Bar{"0", "0", false, false, false, false, false}));
        EXPECT_EQ(list->rowCount(), 0);
        return dialogs.messages();
    };
    const auto nextPage = [&] {
        dialogs.clear();
        list->btn_NextClick();
        EXPECT_EQ(list->rowCount(), 0);
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    const QString failed = QStringLiteral("数据查询失败！");
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("count"), DatabaseFault::Locked, QStringLiteral("limit :WALK_ROWS"), failed, nullptr, query},
        {QStringLiteral("page"), DatabaseFault::Locked, QStringLiteral("select t.* from CN_UPINVOICEINFO"), failed,
         nullptr, nextPage},
    };
    for (const auto &r : rows) {
        list->QRY_CLICK();
        ASSERT_EQ(keysShown(*list), keyRange(1, 20));
        qx::testing::expectStopsWithCause(r);
    }
    list->QRY_CLICK();
    EXPECT_EQ(keysShown(*list), keyRange(1, 20));
}

TEST_F(ListBase, PageCountFollowsTheRowCount) {
    auto list = openList<Tfm_InvDisable>();
    EXPECT_TRUE(bar(*list) == (Bar{"0", "0", false, false, false, false, false}));
    EXPECT_EQ(list->rowCount(), 0);
    rows(40);
    list->QRY_CLICK();
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("2"));
    rows(1, 41);
    list->QRY_CLICK();
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("3"));
}

// A list longer than the rows counted at opening shows its first page at once with the pages
// counted so far, and counts the rest while the window waits; the last page, or a page typed past
// those counted, is counted up to first.
TEST_F(ListBase, ALongListShowsItsFirstPageAtOnceAndCountsTheRestWhileItWaits) {
    const int total = Tfm_InvoiceListParent::OpeningRows + 41;  // 1,002 full pages and one of one row
    rows(1);
    exec(QStringLiteral("with recursive n(i) as (select 2 union all select i + 1 from n where i < :LAST) "
                        "insert into CN_UPINVOICEINFO (CUL_FILECODE, CUL_INVOICEDATE, ZBI_INVOICECODE, ZIC_INVOICECODE, "
                        "CUL_STARTNUM, CUL_INVOICETYPE, CUL_IFPATCHINVOICE, CUL_CURRENTUNLOCKDATE, CUL_MODELTYPE, CUL_SUMRMB) "
                        "select printf('%015d', i), CUL_INVOICEDATE, ZBI_INVOICECODE, ZIC_INVOICECODE, printf('%08d', i), "
                        "CUL_INVOICETYPE, CUL_IFPATCHINVOICE, CUL_CURRENTUNLOCKDATE, CUL_MODELTYPE, CUL_SUMRMB "
                        "from n, CN_UPINVOICEINFO where CUL_FILECODE = :FIRST"),
         {{QStringLiteral("LAST"), total}, {QStringLiteral("FIRST"), key(1)}});
    const QString opened = QString::number(Tfm_InvoiceListParent::OpeningRows / 20) + QStringLiteral("+");
    {
        auto list = openList<Tfm_InvDisable>();
        EXPECT_TRUE(bar(*list) == (Bar{"1", opened, false, false, true, true, true}));
        EXPECT_TRUE(list->counting());
        EXPECT_EQ(keysShown(*list), keyRange(1, 20));
        qx::testing::waitUntil([&] { return !list->counting(); });
        EXPECT_TRUE(bar(*list) == (Bar{"1", "1003", false, false, true, true, true}));
        list->btn_EndClick();
        EXPECT_EQ(keysShown(*list), keyRange(total, total));
    }
    {
        auto list = openList<Tfm_InvDisable>();
        list->edt_CurNum->setText(QStringLiteral("1002"));
        list->edt_CurNumKeyDown(Qt::Key_Return);
        EXPECT_EQ(keysShown(*list), keyRange(20021, 20040));
        EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("1002"));
        list->btn_NextClick();
        EXPECT_EQ(keysShown(*list), keyRange(total, total));
        EXPECT_TRUE(bar(*list) == (Bar{"1003", "1003", true, true, false, false, true}));
    }
    {
        auto list = openList<Tfm_InvDisable>();
        ASSERT_TRUE(list->counting());
        list->btn_EndClick();  // before the count has gone on
        EXPECT_TRUE(bar(*list) == (Bar{"1003", "1003", true, true, false, false, true}));
        EXPECT_EQ(keysShown(*list), keyRange(total, total));
        // A page typed past the end shows the last page.
        list->edt_CurNum->setText(QStringLiteral("5000"));
        list->edt_CurNumKeyDown(Qt::Key_Return);
        EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("1003"));
    }
    {
        // The end that cannot be counted is said with its cause; no page counted so far is shown as the last.
        auto list = openList<Tfm_InvDisable>();
        ASSERT_TRUE(list->counting());
        dialogs.clear();
        {
            qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("limit :WALK_ROWS"));
            list->btn_EndClick();
            EXPECT_GT(locked.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据查询失败！\n原因：文件被其他程序占用")});
        EXPECT_EQ(list->rowCount(), 0);
    }
}

TEST_F(ListBase, KeysetPagesNeverRepeatARow) {
    rows(45);
    // Rows of another batch interleave the keys; a condition leaves them out of every page.
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_CURRENTUNLOCKDATE='2012-04-01 00:00:00' "
                        "where cast(CUL_FILECODE as integer) % 3 = 0"));
    const ListCondition lock = lockTypeCondition(LockVoid, unlockDate(), true);
    const ListCondition cond{QStringLiteral("1=1") + lock.sql, lock.params};
    QStringList all;
    for (int page = 1;; ++page) {
        std::unique_ptr<db::Query> q;
        const int n = Tfm_InvoiceListParent::GetPartRecord(inv(), q, QStringLiteral("CN_UPINVOICEINFO"),
                                                           QStringLiteral("CUL_FILECODE"), cond, 7, page);
        if (n == 0) break;
        ASSERT_GT(n, 0);
        for (q->first(); !q->eof(); q->next()) all << q->text(QStringLiteral("CUL_FILECODE"));
    }
    QStringList expected;
    for (int i = 1; i <= 45; ++i)
        if (i % 3 != 0) expected << key(i);
    EXPECT_EQ(all, expected);

    std::unique_ptr<db::Query> q;
    EXPECT_EQ(Tfm_InvoiceListParent::GetPartRecord(inv(), q, QStringLiteral("CN_UPINVOICEINFO"),
                                                   QStringLiteral("CUL_FILECODE"), cond, 7, 0),
              0);
    EXPECT_EQ(Tfm_InvoiceListParent::GetPartRecord(inv(), q, QStringLiteral("CN_UPINVOICEINFO"),
                                                   QStringLiteral("CUL_FILECODE"), cond, 0, 3),
              30);  // page size 0: every row of the condition
    EXPECT_EQ(Tfm_InvoiceListParent::GetPartRecord(inv(), q, QStringLiteral("CN_UPINVOICEINFO x; drop table U_USER"),
                                                   QStringLiteral("CUL_FILECODE"), cond, 7, 1),
              -1);
    EXPECT_TRUE(inv().hasTable(QStringLiteral("U_USER")));
}

TEST_F(ListBase, ScannedBarCodeFillsTheFilters) {
    rows(3);
    auto list = openList<Tfm_InvDisable>();
    for (const char *bad : {"23702090000100000002123", "2370209000010000000212345"}) {
        list->edt_YWTMSMQ->setMaxLength(40);
        list->edt_YWTMSMQ->setText(QString::fromLatin1(bad));
        dialogs.clear();
        list->btn_YWTMSMCXClick();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("不是24位一维条码！")}) << bad;
        EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统消息"));
        EXPECT_TRUE(list->edt_ZIC_INVOICECODE->text().isEmpty());
    }
    list->edt_YWTMSMQ->setText(QStringLiteral(" 237020900001000000021234 "));
    list->edt_YWTMSMQKeyDown(Qt::Key_Return);
    EXPECT_EQ(list->edt_ZIC_INVOICECODE->text(), code());
    EXPECT_EQ(list->edt_CCI_INVOICENO->text(), QStringLiteral("00000002"));
    EXPECT_EQ(keysShown(*list), QStringList{key(2)});
}

TEST_F(ListBase, FiltersAreDigitsMatchedAnywhere) {
    rows(12);
    auto list = openList<Tfm_InvDisable>();
    list->edt_ZIC_INVOICECODE->setText(QStringLiteral("12A"));
    list->btn_QryClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("发票代码含有非法字符！"));
    EXPECT_EQ(list->rowCount(), 12);  // nothing was queried

    list->edt_ZIC_INVOICECODE->setText(QStringLiteral("0209"));
    list->edt_CCI_INVOICENO->setText(QStringLiteral("1"));
    list->btn_QryClick();
    EXPECT_EQ(keysShown(*list), (QStringList{key(1), key(10), key(11), key(12)}));

    // The bar-code field runs the query without the digit test; the text is a bound value.
    list->edt_ZIC_INVOICECODE->setText(QStringLiteral("%' or 1=1 --"));
    list->edt_CCI_INVOICENO->clear();
    list->edt_YWTMSMQKeyDown(Qt::Key_Return);
    EXPECT_EQ(list->rowCount(), 0);
    list->edt_ZIC_INVOICECODE->setText(QStringLiteral("%"));
    list->edt_YWTMSMQKeyDown(Qt::Key_Return);
    EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(ListBase, GridShowsTheTableColumnsWithTheirExceptions) {
    const QString k = issue();
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_EXCHANGERATE=6.6, CUL_SUMFORGMONEY=12.5"));
    auto list = openList<Tfm_InvDisable>();
    ASSERT_EQ(list->rowCount(), 1);
    auto at = [&](int col) { return list->cellText(0, col); };
    EXPECT_EQ(at(1), QStringLiteral("1"));  // not ticked
    EXPECT_EQ(at(2), k);
    EXPECT_EQ(at(3), QStringLiteral("2012-05-10 10:00:00"));
    EXPECT_EQ(at(4), kind());
    EXPECT_EQ(at(5), code());
    EXPECT_EQ(at(6), QStringLiteral("00000001"));
    EXPECT_EQ(at(10), QStringLiteral("7"));          // the rate as an integer
    EXPECT_EQ(at(17), QStringLiteral("张会计"));     // "开票人" shows the name
    EXPECT_EQ(at(41), QStringLiteral("001"));        // "开票人姓名" shows the id
    // Amounts read in yuan and fen, as on the forms.
    EXPECT_EQ(at(18), QStringLiteral("3000.00"));
    EXPECT_EQ(at(20), QStringLiteral("0.00"));
    EXPECT_EQ(at(37), QStringLiteral("3037.50"));
    EXPECT_EQ(at(38), QStringLiteral("12.50"));
    EXPECT_EQ(at(39), unlockDate());
    EXPECT_EQ(at(44), QStringLiteral("001"));
    EXPECT_EQ(list->tgBB->horizontalHeaderItem(16)->text(), QStringLiteral("开票人"));
    // The void list shows the ten columns of its screen.
    QStringList shown;
    for (int col = 0; col < list->tgBB->columnCount(); ++col)
        if (!list->tgBB->isColumnHidden(col)) shown << list->tgBB->horizontalHeaderItem(col)->text();
    EXPECT_EQ(shown, (QStringList{"选择", "开票日期", "发票编号", "发票代码", "发票号码", "付款方名称",
                                  "付款方纳税人识别号", "开票人", "合计金额(人民币)", "合计金额(外币)"}));

    // Template 021 shows its total as the settlement subtotal; 022 shows no destination nor foreign total.
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_MODELTYPE='021', CUL_STARTADDRESS='甲', CUL_TARGETADDRESS='乙'"));
    list->QRY_CLICK();
    EXPECT_EQ(at(18), QStringLiteral("3037.50"));
    EXPECT_EQ(at(20), QStringLiteral("0.00"));
    EXPECT_EQ(at(32), QString());
    EXPECT_EQ(at(34), QStringLiteral("乙"));
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_MODELTYPE='022'"));
    list->QRY_CLICK();
    EXPECT_EQ(at(18), QStringLiteral("3000.00"));
    EXPECT_EQ(at(34), QString());
    EXPECT_EQ(at(38), QStringLiteral("0.00"));
}
