// The invoice queries: the three templates against the cells the reports use, the issued report's
// pages, blocks and filters, the deduction and use reports, export and printing, and the column
// widths the windows set.
#include "IssueFormSupport.h"

#include "qx/ProgramFolder.h"
#include "qx/cell/SheetOps.h"
#include "qx/cellview/TCell.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>

using namespace qx;
using namespace qx::invoice;

namespace {

class QueryTest : public IssueFixture {
protected:
    // `n` invoices of May 2012, numbers 1..n, one settlement item each; invoice k of code B sorts
    // before code A's when codes differ.
    void seedInvoices(int n, const QString &code = QStringLiteral("237020900001"), int from = 1) {
        qx::db::Transaction t(inv());
        for (int i = from; i < from + n; ++i) {
            const QString key = QStringLiteral("%1%2").arg(code.right(3)).arg(i, 12, 10, QLatin1Char('0'));
            insert(QStringLiteral("CN_UPINVOICEINFO"),
                   {"CUL_FILECODE", "CUL_INVOICEDATE", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_PAYNAME",
                    "CUL_INVOICETYPE", "CUL_TID", "CUL_TOTALRMB", "CUL_REPLACETOTALRMB", "CUL_SUMRMB", "CUL_IFPATCHINVOICE",
                    "CUL_MODELTYPE", "CUL_INVOICEUSERNAME", "CUL_PAYTYPE"},
                   {{key, QStringLiteral("2012-05-%1 09:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')), "P7112", code,
                     QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("付款方%1").arg(i), "0", "10", 100,
                     5, 105, "0", "001", QStringLiteral("张会计"), "02"}});
            insert(QStringLiteral("CN_UPINVOICEINFO_ITEM"), {"CUL_FILECODE", "IT_CODE", "CULS_FOOTITEM", "CULS_ITEMINDEX"},
                   {{key, "013", QStringLiteral("咨询%1").arg(i), 1}});
        }
        t.commit();
    }
    std::unique_ptr<TFrm_IssuedInvoice_Query> issuedForm() {
        auto f = std::make_unique<TFrm_IssuedInvoice_Query>();
        f->InvoiceTrans = trans.get();
        f->InvoiceDotName = QStringLiteral("本部开票点");
        f->dt_QueryBegin->setDate(QDate(2012, 5, 1));
        f->dt_QueryEnd->setDate(QDate(2012, 5, 31));
        return f;
    }
    static QString at(cellview::TCell &c, int col, int row) { return c.GetCellString(col, row, 0); }
};

}  // namespace

// The cells each report writes and reads against what its template holds.
TEST_F(QueryTest, TemplatesHoldTheRowsAndMarksTheReportsUse) {
    struct Case {
        const char *file;
        int headingRow, firstCol, lastCol, markRow;
        std::vector<int> totals;
    } cases[] = {{"D_IssuedInvoiceQuery.cll", 6, 2, 28, 9, {10, 12, 13}},
                 {"D_DeductionInvoiceQuery.cll", 6, 2, 16, 9, {10, 12, 13}},
                 {"D_UsedInvoiceQuery.cll", 5, 2, 7, 20, {}}};
    for (const Case &c : cases) {
        cell::WorkbookOps book;
        ASSERT_EQ(book.OpenFile(programPath(QStringLiteral("cll/") + QString::fromLatin1(c.file)), QString()), 1) << c.file;
        EXPECT_EQ(InvoiceReport::fiGetBottomMark(book, 0), c.markRow) << c.file;
        EXPECT_EQ(book.GetColWidth(1, book.GetCols(0) - 2, 0), 0) << c.file << ": the mark column is hidden";
        for (int col = c.firstCol; col <= c.lastCol; ++col)
            EXPECT_FALSE(book.GetCellString(col, c.headingRow, 0).isEmpty()) << c.file << " heading " << col;
        EXPECT_TRUE(book.GetCellString(c.lastCol + 1, c.headingRow, 0).isEmpty()) << c.file;
        for (int col : c.totals)
            EXPECT_TRUE(book.GetFormula(col, c.markRow + 1, 0)
                            .endsWith(QStringLiteral("SUM(%1%2:%1%3)")
                                          .arg(QChar('A' + col - 1))
                                          .arg(InvoiceReport::FirstDataRow)
                                          .arg(c.markRow)))
                << c.file;
        // The header values of row 5 land inside the sheet and the print range.
        int c1, r1, c2, r2;
        book.GetPrintRangeEx(0, c1, r1, c2, r2);
        EXPECT_GE(c2, c.lastCol) << c.file;
        if (c.headingRow == 6) {
            EXPECT_GE(book.GetCols(0) - 1, 15) << c.file;
        }
    }
}

TEST_F(QueryTest, IssuedReportPagesBlocksFiltersExportAndPrint) {
    seedInvoices(250);
    // Invoice 3: three settlement items and one collected item; invoice 5 voided on 2012-05-20.
    insert(QStringLiteral("CN_UPINVOICEINFO_ITEM"), {"CUL_FILECODE", "IT_CODE", "CULS_FOOTITEM", "CULS_ITEMINDEX"},
           {{"001000000000003", "012", QStringLiteral("第二项"), 2}, {"001000000000003", "012", QStringLiteral("第三项"), 3}});
    insert(QStringLiteral("CN_UPINVOICEINFO_REPITEM"), {"CUL_FILECODE", "CULS_REPITEM", "CULS_ITEMINDEX"},
           {{"001000000000003", QStringLiteral("代垫邮费"), 1}});
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICETYPE='2', CUL_BLANKOUTDATE='2012-05-20 15:30:00', "
                        "CUL_BLANKOUTUSERNAME='李' where CUL_STARTNUM='00000005'"));
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_IFPATCHINVOICE='1' where CUL_STARTNUM='00000006'"));
    auto form = issuedForm();
    cellview::TCell &c = *form->Cell_BB;
    // An end before the begin is refused and the sheet stays.
    form->dt_QueryEnd->setDate(QDate(2012, 4, 30));
    form->RzB_QueryClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("查询日期起不能大于查询日期止！"));
    form->dt_QueryEnd->setDate(QDate(2012, 5, 31));
    form->edt_QSHM->setText(QStringLiteral("00000120"));
    form->edt_JSHM->setText(QStringLiteral("00000100"));
    form->RzB_QueryClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("起始号码不能大于结束号码！"));
    form->edt_QSHM->clear();
    form->edt_JSHM->clear();

    form->RzB_QueryClick();
    EXPECT_EQ(at(c, 4, 5), QStringLiteral("Zelbar示例商贸有限公司"));
    EXPECT_EQ(at(c, 13, 5), QStringLiteral("2012-05-01  至"));
    // 250 invoices in three pages, numbered in code and number order; invoice 3 takes three rows.
    EXPECT_EQ(c.GetCellDouble(2, 8, 0), 1);
    EXPECT_EQ(at(c, 6, 10), QStringLiteral("00000003"));
    EXPECT_EQ(at(c, 9, 12), QStringLiteral("第三项"));
    // The block's first row holds its first settlement item, both its columns.
    EXPECT_EQ(at(c, 9, 10), QStringLiteral("咨询3"));
    EXPECT_FALSE(at(c, 8, 10).isEmpty());
    EXPECT_EQ(at(c, 8, 10), at(c, 8, 8));   // the same item class as invoice 1's
    EXPECT_EQ(at(c, 11, 10), QStringLiteral("代垫邮费"));
    c.SetCurSheet(0);
    int c1, r1, c2, r2;
    ASSERT_EQ(c.GetMergeRange(11, 11, c1, r1, c2, r2), 1);
    EXPECT_EQ(r1, 10);
    EXPECT_EQ(r2, 12);
    ASSERT_EQ(c.GetMergeRange(6, 12, c1, r1, c2, r2), 1);
    EXPECT_EQ(r1, 10);
    const int last = 8 + 250 + 2 - 1;
    EXPECT_EQ(c.GetCellDouble(2, last, 0), 250);
    EXPECT_EQ(at(c, 6, last), QStringLiteral("00000250"));
    EXPECT_EQ(at(c, 27, last), QStringLiteral("本部开票点"));
    EXPECT_EQ(at(c, 26, last), QStringLiteral("转帐"));
    const int mark = InvoiceReport::fiGetBottomMark(c, 0);
    EXPECT_EQ(mark, last + 1);
    EXPECT_DOUBLE_EQ(c.GetCellDouble(10, mark + 1, 0), 25000);  // the totals follow the inserted rows

    // Text export: the heading row, the data rows, the totals; a merged cell gives its text.
    QTemporaryDir out;
    dialogs.queueFile(out.filePath(QStringLiteral("issued")));
    form->RzBitBtn1Click();
    QFile txt(out.filePath(QStringLiteral("issued.txt")));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(txt.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + 252 + 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("序号\t开票日期")));
    EXPECT_EQ(lines[5].split('\t')[4], QStringLiteral("00000003"));  // the merged number on the item's third row
    EXPECT_EQ(lines[0].split('\t').size(), 27);
    // A text file the disk does not take: the path and the cause.
    {
        const qx::testing::FileFault fault(qx::FileStep::Write, ENOSPC, QStringLiteral("refused.txt"));
        dialogs.queueFile(out.filePath(QStringLiteral("refused.txt")));
        form->RzBitBtn1Click();
        EXPECT_GT(fault.hits(), 0);
    }
    EXPECT_EQ(dialogs.lastMessage(),
              QStringLiteral("文件写入失败：") + out.filePath(QStringLiteral("refused.txt")) + QStringLiteral("\n原因：磁盘空间不足"));
    // Excel export and printing.
    dialogs.queueFile(out.filePath(QStringLiteral("issued.xlsx")));
    form->rzb_ExportExcelClick();
    EXPECT_GT(QFileInfo(out.filePath(QStringLiteral("issued.xlsx"))).size(), 1000);
    ModalScript script;
    script.then([](QWidget *w) {
        auto *preview = qobject_cast<QPrintPreviewDialog *>(w);
        ASSERT_NE(preview, nullptr);
        preview->findChild<QPrintPreviewWidget *>()->print();
        preview->close();
    });
    form->RzBi_printClick();
    EXPECT_TRUE(script.done());
    ASSERT_EQ(pdfs().size(), 1);
    EXPECT_TRUE(pdfText(pdfs().first()).contains(QStringLiteral("发票开具明细查询")));

    // Filters: the voided ones by state and by the day of voiding; stub records left out.
    form->cbb_FPZT->setCurrentIndex(2);
    form->chk_IfUsedBankDate->setChecked(true);
    form->dt_BankDate->setDate(QDate(2012, 5, 20));
    form->RzB_QueryClick();
    EXPECT_EQ(at(c, 6, 8), QStringLiteral("00000005"));
    EXPECT_EQ(at(c, 22, 8), QStringLiteral("作废"));
    EXPECT_EQ(at(c, 25, 8), QStringLiteral("2012-05-20"));
    EXPECT_TRUE(at(c, 6, 9).isEmpty());
    form->cbb_FPZT->setCurrentIndex(3);
    form->chk_IfUsedBankDate->setChecked(false);
    form->cbb_SFXSCGL->setCurrentIndex(1);
    form->edt_QSHM->setText(QStringLiteral("5"));
    form->edt_JSHM->setText(QStringLiteral("7"));
    form->edt_FKFMC->setText(QStringLiteral("付款方'"));
    form->RzB_QueryClick();
    EXPECT_TRUE(at(c, 6, 8).isEmpty());  // a quote in a filter is a value like any other
    form->edt_FKFMC->clear();
    form->RzB_QueryClick();
    EXPECT_EQ(at(c, 6, 8), QStringLiteral("00000005"));
    EXPECT_EQ(at(c, 6, 9), QStringLiteral("00000007"));
}

// The pages of a month list its invoices in code and number order, and only them, however the
// other months' invoices lie among them by code and number; an invoice of the month without a
// number is listed too (in its code's place, ahead of the numbered ones).
TEST_F(QueryTest, IssuedReportPagesListTheMonthAmongOtherMonthsInKeyOrder) {
    const QString c1 = QStringLiteral("237020900001"), c2 = QStringLiteral("237020900002"),
                  c3 = QStringLiteral("237020900003");
    auto add = [&](const QString &code, const QVariant &number, const QString &day) {
        static int key = 0;
        insert(QStringLiteral("CN_UPINVOICEINFO"),
               {"CUL_FILECODE", "CUL_INVOICEDATE", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_INVOICETYPE"},
               {{QStringLiteral("K%1").arg(++key, 14, 10, QLatin1Char('0')), day + QStringLiteral(" 09:00:00"), "P7112",
                 code, number, "0"}});
    };
    auto numbered = [](int n) { return QStringLiteral("%1").arg(n, 8, 10, QLatin1Char('0')); };
    // Code 1: odd numbers in May, even ones in April and June; code 2: June only; code 3: numbers
    // 3 to 6 in May, the others in April and June.
    for (int n = 1; n <= 20; ++n)
        add(c1, numbered(n), n % 2 ? QStringLiteral("2012-05-%1").arg(n, 2, 10, QLatin1Char('0'))
                                   : n < 10 ? QStringLiteral("2012-04-30") : QStringLiteral("2012-06-01"));
    for (int n = 1; n <= 5; ++n) add(c2, numbered(n), QStringLiteral("2012-06-02"));
    for (int n = 1; n <= 8; ++n)
        add(c3, numbered(n), n >= 3 && n <= 6 ? QStringLiteral("2012-05-31") : n < 3 ? QStringLiteral("2012-04-01")
                                                                                     : QStringLiteral("2012-06-30"));
    QStringList may;
    for (int n = 1; n <= 19; n += 2) may << c1 + QLatin1Char('/') + numbered(n);
    const QStringList code3{c3 + QStringLiteral("/00000003"), c3 + QStringLiteral("/00000004"),
                            c3 + QStringLiteral("/00000005"), c3 + QStringLiteral("/00000006")};

    InvoiceQueryCriteria criteria;
    criteria.begin = QDate(2012, 5, 1);
    criteria.end = QDate(2012, 5, 31);
    // Pages of three, read until one comes back empty; `moveAfter`: after that many pages, under
    // the report's prepared statements, the connection is closed and opened on a copy of its file
    // without code 1's numbers from 13 on, as a restore puts another file in place.
    auto listed = [&](int moveAfter = -1) {
        InvoiceReport report(InvoiceReport::Issued, inv());
        const common::Statement st = report.CreateSQL(criteria);
        QStringList out;
        QString code, number;
        for (int p = 0; p < 20; ++p) {
            if (p == moveAfter) {
                const QString path = inv().path(), copy = path + QStringLiteral(".other");
                inv().close();
                EXPECT_TRUE(QFile::copy(path, copy));
                inv().open(copy, common::invoiceDbKey());
                exec(QStringLiteral("delete from CN_UPINVOICEINFO where ZIC_INVOICECODE = '") + c1 +
                     QStringLiteral("' and cast(CUL_STARTNUM as integer) >= 13"));
            }
            const std::vector<ReportInvoice> page = report.QueryInvoice(st, code, number, 3);
            if (page.empty()) break;
            for (const ReportInvoice &r : page)
                out << r.cells.at(5).toString() + QLatin1Char('/') + r.cells.at(6).toString();
        }
        return out;
    };
    EXPECT_EQ(listed(), may + code3);
    // The pages after the move read the file opened, never the one closed.
    {
        const QString path = inv().path();
        EXPECT_EQ(listed(2), may.mid(0, 6) + code3);
        inv().close();
        inv().open(path, common::invoiceDbKey());
    }

    add(c2, QVariant(), QStringLiteral("2012-05-15"));
    EXPECT_EQ(listed(), may + QStringList{c2 + QLatin1Char('/')} + code3);
}

TEST_F(QueryTest, MoreThanTenThousandDetailRowsAreRefused) {
    seedInvoices(2);
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n limit 9999) "
                        "insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE, CULS_ITEMINDEX) select '001000000000001', i + 1 from n"));
    InvoiceReport report(InvoiceReport::Issued, inv());
    InvoiceQueryCriteria c;
    c.begin = QDate(2012, 5, 1);
    c.end = QDate(2012, 5, 31);
    EXPECT_EQ(report.getSearchJSCount(report.CreateSQL(c)), 10001);
    auto form = issuedForm();
    form->RzB_QueryClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("由于数据明细记录数大于10000造成页面无法显示，您可以缩小日期查询日期范围！"));
    EXPECT_TRUE(form->Cell_BB->GetCellString(6, 8, 0).isEmpty());
    exec(QStringLiteral("delete from CN_UPINVOICEINFO_ITEM where CULS_ITEMINDEX = 10000"));
    form->RzB_QueryClick();
    EXPECT_EQ(form->Cell_BB->GetCellString(6, 8, 0), QStringLiteral("00000001"));
    // As many collected items are refused the same way.
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n limit 10001) "
                        "insert into CN_UPINVOICEINFO_REPITEM (CUL_FILECODE, CULS_ITEMINDEX) select '001000000000002', i from n"));
    dialogs.clear();
    form->RzB_QueryClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("由于数据明细记录数大于10000造成页面无法显示，您可以缩小日期查询日期范围！"));
    EXPECT_TRUE(form->Cell_BB->GetCellString(6, 8, 0).isEmpty());
}

// A report whose rows, the names of their codes or an operator named in the criteria cannot be
// read shows nothing of it (never a report cut short or with blank names), and says why.
// A report whose template is there and cannot be opened stops its form, named by its file with
// the system's cause.
TEST_F(QueryTest, AReportWhoseTemplateCannotBeOpenedSaysItsFileAndCause) {
    dialogs.clear();
    std::unique_ptr<TFrm_IssuedInvoice_Query> form;
    {
        const qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("D_IssuedInvoiceQuery.cll"));
        form = issuedForm();
        EXPECT_GE(refused.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("加载数据模板错误【D_IssuedInvoiceQuery.cll】\n原因：没有读取权限")});
    EXPECT_FALSE(form->isEnabled());
}

TEST_F(QueryTest, AReportThatCannotBeReadWholeShowsNothing) {
    seedInvoices(3);
    auto form = issuedForm();
    cellview::TCell &c = *form->Cell_BB;
    const auto query = [&] {
        dialogs.clear();
        form->RzB_QueryClick();
        EXPECT_TRUE(at(c, 6, 8).isEmpty()) << at(c, 6, 8).toStdString();
        EXPECT_TRUE(form->RzB_Query->isEnabled());
        return dialogs.messages();
    };
    form->RzB_QueryClick();
    ASSERT_EQ(at(c, 6, 8), QStringLiteral("00000001"));
    using qx::testing::DatabaseFault;
    const QString failed = QStringLiteral("数据库异常错误！");
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("payment type name"), DatabaseFault::Locked, QStringLiteral("from ZN_PAYTYPE where PAYTYPEID"),
         failed, nullptr, query},
        {QStringLiteral("item class name"), DatabaseFault::Locked, QStringLiteral("from ZN_ITEMTYPE where IT_CODE"), failed,
         nullptr, query},
        {QStringLiteral("collected items"), DatabaseFault::Locked, QStringLiteral("CULS_REPITEM from CN_UPINVOICEINFO_REPITEM"),
         failed, nullptr, query},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
    // The issuer chosen as a criterion whose code cannot be read runs no query.
    form->cbb_KPR->addItem(QStringLiteral("张会计"));
    form->cbb_KPR->setCurrentText(QStringLiteral("张会计"));
    qx::testing::expectStopsWithCause({QStringLiteral("issuer's code"), DatabaseFault::Locked,
                                       QStringLiteral("from U_USER where U_USERNAME"), failed, nullptr, query});

    // The choices of a query form that cannot be read are offered as none, and said once.
    const auto opened = [&](bool operatorsRead) {
        return [&, operatorsRead] {
            dialogs.clear();
            auto f = issuedForm();
            // The one unread list holds no choice (the issuer's blank entry aside).
            EXPECT_EQ(f->cbb_KPR->count() == 1, !operatorsRead);
            EXPECT_EQ(f->cbb_ZFR->count() == 1, !operatorsRead);
            EXPECT_EQ(f->cbb_BZ->count() + f->cbb_paytype->count() == 0, operatorsRead);
            return dialogs.messages();
        };
    };
    exec(QStringLiteral("insert into U_USER (U_USERID, U_USERNAME, U_USERTYPE) values ('009', '开票员', '1')"));
    const qx::testing::FailedRead choices[] = {
        {QStringLiteral("operators"), DatabaseFault::Locked, QStringLiteral("from U_USER where U_USERTYPE"),
         QStringLiteral("读取操作员失败！"), nullptr, opened(false)},
        {QStringLiteral("currencies"), DatabaseFault::Locked, QStringLiteral("from ZN_CURRENCYTYPE"),
         QStringLiteral("读取币种和付款方式失败！"), nullptr, opened(true)},
    };
    for (const auto &r : choices) qx::testing::expectStopsWithCause(r);

    // The use report of the month likewise.
    TFrm_UsedInvoice_Query u;
    u.InvoiceTrans = trans.get();
    u.dt_QueryMonth->setDate(QDate(2012, 5, 1));
    u.RzB_QueryClick();
    ASSERT_GT(u.NextRow, 7);
    qx::testing::expectStopsWithCause({QStringLiteral("stock"), DatabaseFault::Locked,
                                       QStringLiteral("from CN_STOREBOOK"), failed, nullptr, [&] {
                                           dialogs.clear();
                                           u.RzB_QueryClick();
                                           EXPECT_EQ(u.NextRow, 0);
                                           EXPECT_TRUE(u.Cell_BB->GetCellString(7, 6, 0).isEmpty());
                                           return dialogs.messages();
                                       }});
}

TEST_F(QueryTest, DeductionAndUseReports) {
    insert(QStringLiteral("CN_UPINVOICEINFODK"),
           {"CULD_FILECODE", "CUL_INVOICEDATE", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_TID", "CUL_TOTALRMB", "CUL_SUMRMB",
            "CUL_RECVNAME", "CUL_INVOICEUSER", "CUL_OTPID"},
           {{"000000000000001", "2012-05-08 00:00:00", "137020900001", "00000011", "10", 100, 100, QStringLiteral("收款甲"),
             QStringLiteral("王"), "001"},
            {"000000000000002", "2012-05-09 00:00:00", "137020900001", "00000012", "10", 300, 300, QStringLiteral("收款乙"),
             QStringLiteral("王"), "001"}});
    insert(QStringLiteral("CN_UPINVOICEINFODK_ITEM"), {"CULD_FILECODE", "IT_CODE", "CULS_FOOTITEM", "CULS_ITEMINDEX"},
           {{"000000000000002", "012", QStringLiteral("代理"), 1}});
    InvoiceReport deductions(InvoiceReport::Deduction, inv());
    InvoiceQueryCriteria may;
    may.begin = QDate(2012, 5, 1);
    may.end = QDate(2012, 5, 31);
    const InvoiceReport::Counts n = deductions.countAll(deductions.CreateSQL(may));
    EXPECT_EQ(std::vector<int>({n.invoices, n.settlement, n.collected, n.rows}), std::vector<int>({2, 1, 0, 2}));
    TFrm_DeductionInvoice_Query d;
    d.InvoiceTrans = trans.get();
    d.dt_QueryBegin->setDate(QDate(2012, 5, 1));
    d.dt_QueryEnd->setDate(QDate(2012, 5, 31));
    d.edt_KPJE->setText(QStringLiteral("200"));
    d.RzB_QueryClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择开票金额的比较方式！"));
    d.cbb_BJJE->setCurrentIndex(0);  // ">"
    d.RzB_QueryClick();
    EXPECT_EQ(d.Cell_BB->GetCellString(6, 8, 0), QStringLiteral("00000012"));
    EXPECT_EQ(d.Cell_BB->GetCellString(8, 8, 0), QStringLiteral("代理业"));
    EXPECT_EQ(d.Cell_BB->GetCellString(14, 8, 0), QStringLiteral("收款乙"));
    EXPECT_EQ(d.Cell_BB->GetCellString(7, 8, 0), QStringLiteral("服务业"));
    EXPECT_TRUE(d.Cell_BB->GetCellString(6, 9, 0).isEmpty());

    // The use report of May: the bought range, the stock, the issued invoice.
    exec(QStringLiteral("update CN_SELLLIST set CNSL_GAININVOICEDATE='2012-05-02 10:00:00'"));
    seedInvoices(1);
    TFrm_UsedInvoice_Query u;
    u.InvoiceTrans = trans.get();
    u.dt_QueryMonth->setDate(QDate(2012, 5, 1));
    QTemporaryDir out;
    dialogs.queueFile(out.filePath(QStringLiteral("before.txt")));
    u.RzBitBtn1Click();
    EXPECT_EQ(QFileInfo(out.filePath(QStringLiteral("before.txt"))).size(), 0);
    u.RzB_QueryClick();
    EXPECT_EQ(u.NextRow, 9);
    EXPECT_EQ(u.Cell_BB->GetCellString(7, 6, 0), QStringLiteral("领购发票"));
    EXPECT_EQ(u.Cell_BB->GetCellString(5, 7, 0), QStringLiteral("00000001"));
    EXPECT_EQ(u.Cell_BB->GetCellString(7, 7, 0), QStringLiteral("未开具发票"));
    EXPECT_EQ(u.Cell_BB->GetCellString(7, 8, 0), QStringLiteral("已开具发票"));
    dialogs.queueFile(out.filePath(QStringLiteral("used.txt")));
    u.RzBitBtn1Click();
    QFile txt(out.filePath(QStringLiteral("used.txt")));
    ASSERT_TRUE(txt.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(txt.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).size(), 4);
    // Another month still lists the stock.
    u.dt_QueryMonth->setDate(QDate(2012, 7, 1));
    u.RzB_QueryClick();
    EXPECT_EQ(u.NextRow, 7);
    EXPECT_EQ(u.Cell_BB->GetCellString(7, 6, 0), QStringLiteral("未开具发票"));
}

// The report writes each page as it reads it into rows made in one step beforehand, as many as
// the blocks take and no more (counted with the invoices and their items); written a page at a time
// instead, each page making just its own rows before the bottom mark, the sheet comes out the
// same: texts and numbers, merged blocks, row heights and styles, and the totals under the rows.
TEST_F(QueryTest, IssuedReportWrittenInOneStepEqualsItWrittenPageByPage) {
    seedInvoices(12);
    // Blocks of several heights: invoice 3 three items and one collected item, invoice 5 no item
    // and two collected items, invoice 7 one item and three collected items.
    insert(QStringLiteral("CN_UPINVOICEINFO_ITEM"), {"CUL_FILECODE", "IT_CODE", "CULS_FOOTITEM", "CULS_ITEMINDEX"},
           {{"001000000000003", "012", QStringLiteral("第二项"), 2}, {"001000000000003", "012", QStringLiteral("第三项"), 3}});
    exec(QStringLiteral("delete from CN_UPINVOICEINFO_ITEM where CUL_FILECODE = '001000000000005'"));
    insert(QStringLiteral("CN_UPINVOICEINFO_REPITEM"), {"CUL_FILECODE", "CULS_REPITEM", "CULS_ITEMINDEX"},
           {{"001000000000003", QStringLiteral("代垫邮费"), 1},
            {"001000000000005", QStringLiteral("代收甲"), 1},
            {"001000000000005", QStringLiteral("代收乙"), 2},
            {"001000000000007", QStringLiteral("代收一"), 1},
            {"001000000000007", QStringLiteral("代收二"), 2},
            {"001000000000007", QStringLiteral("代收三"), 3}});
    InvoiceQueryCriteria criteria;
    criteria.begin = QDate(2012, 5, 1);
    criteria.end = QDate(2012, 5, 31);
    const QString dot = QStringLiteral("本部开票点");
    const QString templ = programPath(QStringLiteral("cll/D_IssuedInvoiceQuery.cll"));

    cell::WorkbookOps oneStep, paged;
    ASSERT_EQ(oneStep.OpenFile(templ, QString()), 1);
    ASSERT_EQ(paged.OpenFile(templ, QString()), 1);
    const int templateMark = InvoiceReport::fiGetBottomMark(oneStep, 0);
    InvoiceReport report(InvoiceReport::Issued, inv());
    // 13 settlement items (invoice 3 three, invoice 5 none), 6 collected, blocks of 17 rows.
    const InvoiceReport::Counts n = report.countAll(report.CreateSQL(criteria));
    EXPECT_EQ(std::vector<int>({n.invoices, n.settlement, n.collected, n.rows}), std::vector<int>({12, 13, 6, 17}));
    ASSERT_EQ(report.run(oneStep, criteria, QString(), dot), InvoiceReport::Outcome::Done);
    EXPECT_EQ(report.rowsWritten(), 12);
    EXPECT_EQ(report.rowsMade(), InvoiceReport::FirstDataRow + 17 - templateMark);

    // A text left in the rows the pages write is cleared where the invoice has no text: the first
    // invoice has no void date (column 25) and no memo (column 28).
    paged.SetCellString(25, InvoiceReport::FirstDataRow, 0, QStringLiteral("遗留"));
    paged.SetCellString(28, InvoiceReport::FirstDataRow, 0, QStringLiteral("遗留"));
    InvoiceReport pager(InvoiceReport::Issued, inv());
    const common::Statement st = pager.CreateSQL(criteria);
    QString code, number;
    int row = InvoiceReport::FirstDataRow, serial = 0;
    for (int p = 0; p < 10; ++p) {
        const std::vector<ReportInvoice> page = pager.QueryInvoice(st, code, number, 4, dot);
        if (page.empty()) break;
        ASSERT_TRUE(pager.ShowInvoice(paged, page, row, serial));
    }
    paged.CalculateAll();
    EXPECT_EQ(serial, 12);

    // Nine blocks of one row, and blocks of three, two and three rows.
    const int mark = InvoiceReport::fiGetBottomMark(oneStep, 0);
    EXPECT_EQ(mark, InvoiceReport::FirstDataRow + 9 + 3 + 2 + 3);
    EXPECT_EQ(InvoiceReport::fiGetBottomMark(paged, 0), mark);
    ASSERT_EQ(paged.GetRows(0), oneStep.GetRows(0));
    ASSERT_EQ(paged.GetCols(0), oneStep.GetCols(0));
    oneStep.SetCurSheet(0);
    paged.SetCurSheet(0);
    int merged = 0;
    for (int r = InvoiceReport::FirstDataRow; r < oneStep.GetRows(0); ++r) {
        EXPECT_EQ(paged.GetRowHeight(1, r, 0), oneStep.GetRowHeight(1, r, 0)) << "row " << r;
        for (int col = 1; col < oneStep.GetCols(0); ++col) {
            EXPECT_EQ(paged.GetCellString(col, r, 0), oneStep.GetCellString(col, r, 0)) << col << "," << r;
            EXPECT_TRUE(paged.workbook().style(col, r, 0) == oneStep.workbook().style(col, r, 0)) << col << "," << r;
            int a1 = 0, a2 = 0, a3 = 0, a4 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0;
            const int inOne = oneStep.GetMergeRange(col, r, a1, a2, a3, a4);
            ASSERT_EQ(paged.GetMergeRange(col, r, b1, b2, b3, b4), inOne) << col << "," << r;
            if (inOne == 1) {
                EXPECT_EQ(QRect(QPoint(b1, b2), QPoint(b3, b4)), QRect(QPoint(a1, a2), QPoint(a3, a4))) << col << "," << r;
                ++merged;
            }
        }
    }
    EXPECT_GT(merged, 0);
    for (int col : {25, 28}) EXPECT_EQ(oneStep.GetCellString(col, InvoiceReport::FirstDataRow, 0), QString()) << col;
    EXPECT_EQ(oneStep.GetCellString(11, 15, 0), QStringLiteral("代收乙"));
    EXPECT_DOUBLE_EQ(oneStep.GetCellDouble(10, mark + 1, 0), 1200);
}

// The report's columns take the width of their widest text, each text measured in its cell's own
// font (of a text of several lines its widest line) plus 6, at least 24; a text in a merged range
// counts for no column; a column without text takes the default 72; a hidden column stays hidden.
TEST(QueryWidths, EachShownColumnTakesItsWidestTextInItsOwnFont) {
    const QStringList installed = QFontDatabase::families();
    ASSERT_FALSE(installed.isEmpty());
    cell::CellStyle small, large;
    small.font.family = installed.first();
    small.font.pointSize = 9;
    large.font.family = installed.last();
    large.font.pointSize = 15;
    large.font.bold = true;
    auto qfont = [](const cell::CellStyle &s) {
        QFont f;
        f.setFamily(s.font.family);
        f.setPixelSize(int(s.font.pointSize * 96.0 / 72.0 + 0.5));
        f.setBold(s.font.bold);
        return f;
    };
    auto widest = [&](const cell::CellStyle &s, const QString &text) {
        int w = 0;
        for (const QString &line : text.split(QLatin1Char('\n'))) w = std::max(w, QFontMetrics(qfont(s)).horizontalAdvance(line));
        return w + 6;
    };
    const QString same = QStringLiteral("同一文本 Same text");
    const QString lines = QStringLiteral("短\n第二行比第一行长得多的文本");
    struct Text {
        int col, row;
        QString text;
        const cell::CellStyle *style;
    };
    // Column 1 and 2 hold the same text in two fonts; texts repeat down the columns.
    const std::vector<Text> texts = {
        {1, 1, same, &small},  {1, 2, QStringLiteral("甲"), &small}, {1, 3, same, &small},
        {2, 1, same, &large},  {2, 2, same, &large},                  {2, 3, QStringLiteral("乙"), &small},
        {3, 1, lines, &small}, {3, 2, QStringLiteral("第二行"), &small},
        {4, 2, QStringLiteral("ab"), &small},
        {5, 1, QStringLiteral("i"), &small},
        {5, 6, QStringLiteral("合并行之后"), &small},   // below the merge, a column of its own again
        {7, 1, QStringLiteral("隐藏的列"), &small}};
    cellview::TCell cell;
    for (const Text &t : texts) {
        cell.workbook().setStyle(t.col, t.row, 0, *t.style);
        cell.SetCellString(t.col, t.row, 0, t.text);
    }
    // A long text merged over columns 4 to 6.
    cell.SetCellString(4, 5, 0, QStringLiteral("合并区域里很长很长很长很长很长的文本"));
    cell.MergeCells(4, 5, 6, 5);
    cell.SetColWidth(1, 0, 7, 0);
    // A formula's text, not yet calculated, counts as the text it shows.
    const QString formulaText = QStringLiteral("公式算出的文本");
    cell.workbook().setStyle(8, 1, 0, small);
    cell.SetFormula(8, 1, 0, QStringLiteral("=\"") + formulaText + QStringLiteral("\""));

    TFrm_InvoiceQuery_Parent::SetCellBestWidth(cell, 0);

    const int expected[] = {0,
                            std::max(widest(small, same), widest(small, QStringLiteral("甲"))),
                            std::max(widest(large, same), widest(small, QStringLiteral("乙"))),
                            std::max(widest(small, lines), widest(small, QStringLiteral("第二行"))),
                            std::max(widest(small, QStringLiteral("ab")), 24),
                            std::max({widest(small, QStringLiteral("i")), widest(small, QStringLiteral("合并行之后")), 24}),
                            72,
                            0,
                            std::max(widest(small, formulaText), 24)};
    ASSERT_EQ(cell.GetCols(0), 9);
    for (int col = 1; col < cell.GetCols(0); ++col) EXPECT_EQ(cell.GetColWidth(1, col, 0), expected[col]) << "column " << col;
    EXPECT_GT(expected[2], expected[1]);
    EXPECT_GT(widest(small, lines), widest(small, QStringLiteral("短")));
}
