// The invoice and project queries: the two templates against the positions the code writes, room
// for a page, the filters sent, the sheet filled, the refusals told, and the Excel export.
#include "online_fixture.h"

#include "qx/ProgramFolder.h"
#include "qx/cell/SheetOps.h"
#include "qx/cellview/TCell.h"
#include "qx/realty/RealQuery.h"
#include "qx/testing/Faults.h"

#include <cerrno>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace qx::realty;

namespace {
struct TemplateCase {
    const char *file;
    const std::vector<RealQuerySheet::Column> &(*columns)();
    int dataRows;
};
}  // namespace

class QueryTemplates : public OnlineFixture {};

// Both templates go through the same checks: the heading of each column the code writes must sit
// on row 6, and the marker must close a data area of the stated size. For the invoice template the
// marker row is FirstDataRow + 15, which is 23, since data starts on row 8.
TEST_F(QueryTemplates, HeadingsMarkerAndHeaderCellsMatchTheCode) {
    // The column list comes from the code's own definitions through a function pointer, so a
    // template that drifts from the code fails here rather than at query time.
    for (const TemplateCase &t : {TemplateCase{"D_InvoiceUseQuery_Real.cll", &RealQuerySheet::invoiceColumns, 15},
                                  TemplateCase{"D_ItemQuery_Real.cll", &RealQuerySheet::projectColumns, 25}}) {
        SCOPED_TRACE(t.file);
        qx::cell::WorkbookOps sheet;
        // OpenFile answers 1 when the template was read; anything else stops this case before the
        // cell checks.
        ASSERT_EQ(sheet.OpenFile(qx::programPath(QStringLiteral("cll/") + QString::fromLatin1(t.file)), QString()), 1);
        for (const RealQuerySheet::Column &c : t.columns())
            EXPECT_EQ(sheet.GetCellString(c.col, 6, 0), QString::fromUtf8(c.heading)) << c.col;
        // The data area ends at the marker in the second-last column; the last column is hidden.
        const int marker = RealQuerySheet::markerRow(sheet);
        // For the project template the same sum gives 8 + 25 = 33.
        EXPECT_EQ(marker, RealQuerySheet::FirstDataRow + t.dataRows);
        EXPECT_EQ(sheet.GetColWidth(1, sheet.GetCols(0) - 1, 0), 0);
        // The last written column lies three from the end, leaving the marker column and the
        // hidden column to its right.
        EXPECT_EQ(t.columns().back().col, sheet.GetCols(0) - 3);
        // The captions beside the two header cells.
        EXPECT_EQ(sheet.GetCellString(RealQuerySheet::NameCol - 2, RealQuerySheet::NameRow, 0), QStringLiteral("纳税人名称："));
        EXPECT_FALSE(sheet.GetCellString(RealQuerySheet::DateCol - 1, RealQuerySheet::DateRow, 0).isEmpty());
    }
    qx::cell::WorkbookOps projects;
    projects.OpenFile(qx::programPath(QStringLiteral("cll/D_ItemQuery_Real.cll")), QString());
    // The rows the project form clears must all lie above the marker, or a new query would wipe
    // the marker itself.
    EXPECT_LT(RealQuerySheet::ProjectClearLastRow, RealQuerySheet::markerRow(projects));
}

// makeRoom only inserts the rows a page lacks. Asking for 10 on a 15-row area changes nothing
// (marker stays at 23). Asking for 20 inserts 5, so the marker moves to 8 + 20 = 28 and the
// headings above are untouched.
TEST_F(QueryTemplates, RoomForAPageIsMadeAboveTheMarker) {
    qx::cell::WorkbookOps sheet;
    ASSERT_EQ(sheet.OpenFile(qx::programPath(QStringLiteral("cll/D_InvoiceUseQuery_Real.cll")), QString()), 1);
    EXPECT_TRUE(RealQuerySheet::makeRoom(sheet, 10));
    EXPECT_EQ(RealQuerySheet::markerRow(sheet), 23);
    EXPECT_TRUE(RealQuerySheet::makeRoom(sheet, 20));
    EXPECT_EQ(RealQuerySheet::markerRow(sheet), 28);
    EXPECT_EQ(sheet.GetCellString(3, 6, 0), QStringLiteral("开票日期"));

    // Without a marker nothing is inserted.
    qx::cell::WorkbookOps bare;
    // A workbook opened from no file has no marker, so makeRoom reports success and the row count
    // must not change.
    const int rows = bare.GetRows(0);
    EXPECT_TRUE(RealQuerySheet::makeRoom(bare, 20));
    EXPECT_EQ(bare.GetRows(0), rows);

    // A sheet that holds as many rows as a sheet can has no room for more: the answer does not fit.
    qx::cell::WorkbookOps full;
    ASSERT_EQ(full.OpenFile(qx::programPath(QStringLiteral("cll/D_InvoiceUseQuery_Real.cll")), QString()), 1);
    const int marker = RealQuerySheet::markerRow(full);
    // Rows are inserted just below the marker until the sheet holds one more than kMaxRows, so the
    // data area now spans marker - FirstDataRow rows.
    ASSERT_TRUE(full.workbook().insertRows(0, marker + 1, qx::cell::kMaxRows + 1 - full.GetRows(0)));
    // One row more than the area holds would need an insertion past the limit, so makeRoom
    // refuses; exactly the area's size needs no insertion and passes.
    EXPECT_FALSE(RealQuerySheet::makeRoom(full, marker - RealQuerySheet::FirstDataRow + 1));
    EXPECT_TRUE(RealQuerySheet::makeRoom(full, marker - RealQuerySheet::FirstDataRow));
}

class InvoiceQuery : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        // The form keeps pointers to the fixture's transport and user, so it is built after the
        // fixture's SetUp and deleted before its TearDown.
        form = new Tfm_InvoiceUseQry_real(nullptr, trans.get(), &user);
        form->FormInit();
    }
    void TearDown() override {
        delete form;
        OnlineFixture::TearDown();
    }
    // Reads sheet 0 of the form's cell control as text.
    QString cell(int col, int row) const { return form->Cell_BB->GetCellString(col, row, 0); }
    Tfm_InvoiceUseQry_real *form = nullptr;
};

TEST_F(InvoiceQuery, FiltersSentAndRowsWritten) {
    issueAtBureau(2, 1);
    issueAtBureau(1, 3, QDateTime(QDate(2012, 5, 12), QTime(9, 0, 0)), QStringLiteral("B0002"));
    // The form starts on this month, "全部" issuers and states, the amount off.
    EXPECT_EQ(form->dt_Begin->dateTime(), QDateTime(QDate(2012, 5, 1), QTime(0, 0)));
    EXPECT_EQ(form->cbb_User->itemText(0), QStringLiteral("全部"));
    EXPECT_EQ(form->cbb_User->count(), 3);
    EXPECT_EQ(form->cbb_Status->count(), 4);
    EXPECT_FALSE(form->edt_Amount->isEnabled());
    // Nothing has been queried yet, so there is no next page to go to.
    EXPECT_FALSE(form->btn_Next->isEnabled());

    form->btn_QryClick();
    EXPECT_EQ(lastField("queryType"), QStringLiteral("4"));
    // The start is the first of the month at midnight; the end carries the time of day the query
    // was made.
    EXPECT_EQ(lastField("culInvoicedateQ"), QStringLiteral("20120501000000"));
    EXPECT_EQ(lastField("culInvoicedateZ"), QStringLiteral("20120520153000"));
    // With every filter left on its first choice, the issuer, state and comparison fields go out
    // empty.
    EXPECT_TRUE(lastField("culInvoiceuser").isEmpty());
    EXPECT_TRUE(lastField("culInvoicetype").isEmpty());
    EXPECT_TRUE(lastField("culSumrmbCompareType").isEmpty());
    // Row 5 holds the header: the taxpayer name in column 4 and the queried span in column 13.
    EXPECT_EQ(cell(4, 5), QStringLiteral("示范房地产开发有限公司"));
    EXPECT_EQ(cell(13, 5), QStringLiteral("2012-05-01至2012-05-20"));
    EXPECT_EQ(form->Cell_BB->GetCellDouble(2, 8, 0), 1.0);
    EXPECT_EQ(cell(3, 8), QStringLiteral("2012-05-10 10:20:30"));
    EXPECT_EQ(cell(4, 8), QStringLiteral("233010000001"));
    EXPECT_EQ(cell(5, 8), QStringLiteral("00000001"));
    EXPECT_EQ(cell(7, 8), QStringLiteral("330100197001010011"));
    EXPECT_EQ(cell(10, 8), QStringLiteral("1-101"));
    EXPECT_DOUBLE_EQ(form->Cell_BB->GetCellDouble(11, 8, 0), 90.5);
    EXPECT_DOUBLE_EQ(form->Cell_BB->GetCellDouble(12, 8, 0), 1000.0);
    EXPECT_EQ(cell(13, 8), QStringLiteral("1.首付款"));
    EXPECT_EQ(cell(15, 8), QStringLiteral("正常发票"));
    EXPECT_EQ(cell(16, 8), QStringLiteral("第一税务所/330101"));
    EXPECT_EQ(cell(17, 8), QStringLiteral("总部"));
    // Row 10 holds the third invoice and row 11 stays blank, so nothing is written past the last
    // answer.
    EXPECT_EQ(cell(5, 10), QStringLiteral("00000003"));
    EXPECT_TRUE(cell(5, 11).isEmpty());
    EXPECT_EQ(form->lbTotal->text(), QStringLiteral("1"));
    // The hidden marker columns stay hidden after the widths are fitted.
    const int cols = form->Cell_BB->GetCols(0);
    // Fitting the widths to the content must leave both columns right of the data at zero width.
    EXPECT_EQ(form->Cell_BB->GetColWidth(1, cols - 2, 0), 0);
    EXPECT_EQ(form->Cell_BB->GetColWidth(1, cols - 1, 0), 0);

    // An issuer, a state and an amount comparison chosen, then the box switched off: the
    // comparison still goes with the query.
    form->cbb_User->setCurrentText(QStringLiteral("第二开票员"));
    form->cbb_Status->setCurrentText(QStringLiteral("正常发票"));
    form->chk_Amount->setChecked(true);
    // Index 2 of the comparison box goes out as "3" in culSumrmbCompareType.
    form->cbb_Compare->setCurrentIndex(2);
    form->edt_Amount->setText(QStringLiteral("2500"));
    form->chk_Amount->setChecked(false);
    form->btn_QryClick();
    EXPECT_EQ(lastField("culInvoiceuser"), QStringLiteral("B0002"));
    EXPECT_EQ(lastField("culInvoicetype"), QStringLiteral("0"));
    EXPECT_EQ(lastField("culSumrmbCompareType"), QStringLiteral("3"));
    EXPECT_EQ(lastField("culSumrmb"), QStringLiteral("2500"));
    // Only the invoice issued by B0002 comes back, so it moves up to the first data row.
    EXPECT_EQ(cell(5, 8), QStringLiteral("00000003"));
    EXPECT_TRUE(cell(5, 9).isEmpty());
}

TEST_F(InvoiceQuery, TwentyRowsOnAFifteenRowTemplateAndTheExport) {
    // Twenty-one invoices make two pages of twenty. The first fills rows 8 to 27, one more than
    // the template's 15 allow, so makeRoom moves the marker to 28.
    issueAtBureau(21);
    form->btn_QryClick();
    EXPECT_EQ(form->lbTotal->text(), QStringLiteral("2"));
    EXPECT_EQ(RealQuerySheet::markerRow(*form->Cell_BB), 28);
    EXPECT_EQ(cell(5, 27), QStringLiteral("00000020"));
    EXPECT_EQ(form->Cell_BB->GetCellString(3, 6, 0), QStringLiteral("开票日期"));
    qx::testing::screenshot(form, QStringLiteral("realty_invoice_query"));

    // The second page holds the twenty-first invoice alone. It is drawn on the template read
    // again, so the marker is back at 23.
    form->btn_NextClick();
    EXPECT_EQ(form->edt_CurNum->text(), QStringLiteral("2"));
    EXPECT_EQ(cell(5, 8), QStringLiteral("00000021"));
    EXPECT_TRUE(cell(5, 9).isEmpty());
    EXPECT_EQ(RealQuerySheet::markerRow(*form->Cell_BB), 23);  // a fresh sheet for every page

    const QString file = folder->file(QStringLiteral("invoices.xlsx"));
    // The queued path answers the export's file prompt, and a non-empty file shows that the
    // workbook was written.
    dialogs.queueFile(file);
    form->btn_ExportClick();
    EXPECT_TRUE(QFileInfo(file).size() > 0);
}

TEST_F(InvoiceQuery, RefusalIsToldAndTheSheetStaysEmpty) {
    issueAtBureau(1);
    // The bureau answers with this code and text, and the form shows the text as it came, without
    // the code.
    sim->setFailure(QStringLiteral("10000003"), QStringLiteral("查询条件错误"));
    form->btn_QryClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("查询条件错误"));
    EXPECT_TRUE(cell(5, 8).isEmpty());
    // After a refusal the query button is enabled again, so the user can retry.
    EXPECT_TRUE(form->btn_Qry->isEnabled());

    sim->clearFailure();
    // With the simulator stopped no answer arrives, and the message reports a failure to get the
    // reply rather than a refusal.
    sim->stop();
    form->btn_QryClick();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("获取报文信息失败:")));
}

// A page starts from its template read again: one that cannot be read stops the form with its
// cause, and the bureau is not asked for a page no sheet would show.
TEST_F(InvoiceQuery, ATemplateThatCannotBeReadAgainStopsTheQueryBeforeTheBureau) {
    issueAtBureau(1);
    const size_t asked = sim->requests().size();
    dialogs.clear();
    {
        // The fault lasts only for this block: each read of the named template fails with EACCES,
        // and hits() counts the reads it refused.
        const qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("D_InvoiceUseQuery_Real.cll"));
        form->btn_QryClick();
        EXPECT_GE(refused.hits(), 1);
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    // Exactly one message is shown, naming the template and the cause given by the failed read.
    EXPECT_EQ(dialogs.messages().front(), QStringLiteral("加载数据模板错误【D_InvoiceUseQuery_Real.cll】\n原因：没有读取权限"));
    // No request reached the bureau, since the template is read before the query goes out.
    EXPECT_EQ(sim->requests().size(), asked);
    // The form is disabled after the failure, so no further query can start.
    EXPECT_FALSE(form->isEnabled());
}

class ProjectQuery : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        form = new Tfm_ItemQryReal(nullptr, trans.get(), &user);
        form->FormInit();
    }
    void TearDown() override {
        delete form;
        OnlineFixture::TearDown();
    }
    QString cell(int col, int row) const { return form->Cell_BB->GetCellString(col, row, 0); }
    Tfm_ItemQryReal *form = nullptr;
};

TEST_F(ProjectQuery, ProjectsWithTheirFiguresAndTheDayOfTheQuery) {
    issueAtBureau(2);
    form->edt_ProjectName->setText(QStringLiteral("滨江"));
    // The text typed in the project box goes out unchanged as rrirName.
    form->btn_QryClick();
    EXPECT_EQ(lastField("rrirName"), QStringLiteral("滨江"));
    EXPECT_EQ(cell(4, 5), QStringLiteral("示范房地产开发有限公司"));
    // Column 13 of the header shows a single day, the day of the query, where the invoice form
    // shows a span.
    EXPECT_EQ(cell(13, 5), QStringLiteral("2012-05-20"));  // the day of the query
    EXPECT_EQ(cell(3, 8), QStringLiteral("2011-03-01"));
    EXPECT_EQ(cell(4, 8), QStringLiteral("滨江花园"));
    EXPECT_EQ(cell(5, 8), QStringLiteral("XM0001"));
    EXPECT_DOUBLE_EQ(form->Cell_BB->GetCellDouble(8, 8, 0), 12000.0);
    EXPECT_DOUBLE_EQ(form->Cell_BB->GetCellDouble(13, 8, 0), 2.0);
    EXPECT_EQ(cell(14, 8), QStringLiteral("在售"));
    EXPECT_EQ(form->lbTotal->text(), QStringLiteral("1"));
    qx::testing::screenshot(form, QStringLiteral("realty_project_query"));

    // A refusal keeps the page shown and says why.
    sim->setFailure(QStringLiteral("10000004"), QStringLiteral("项目不存在"));
    // A refusal leaves the rows of the earlier page in place.
    form->btn_QryClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("项目不存在"));
    EXPECT_EQ(cell(5, 8), QStringLiteral("XM0001"));
    sim->clearFailure();

    // Nothing found: the rows of the last page are emptied.
    form->edt_ProjectName->setText(QStringLiteral("没有的项目"));
    // An empty answer clears the data rows and resets the current page to 0.
    form->btn_QryClick();
    EXPECT_TRUE(cell(5, 8).isEmpty());
    EXPECT_EQ(form->edt_CurNum->text(), QStringLiteral("0"));

    const QString file = folder->file(QStringLiteral("projects.xlsx"));
    dialogs.queueFile(file);
    // Export still writes a file when the sheet shows no rows.
    form->btn_ExportClick();
    EXPECT_TRUE(QFileInfo(file).size() > 0);
}
