// Deduction invoices: amounts in capitals, the entry form filled from the two-dimensional code an
// issued invoice carries, its checks and save, and the paged list.
#include "IssueFormSupport.h"

#include "qx/ProgramFolder.h"
#include "qx/cell/SheetOps.h"
#include "qx/invoice/Deduction.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QTableWidget>

using namespace qx;
using namespace qx::invoice;

namespace {

// 23 characters, 46 GBK bytes: the issuer's code carries it cut to 40 bytes.
const QString kLongName = QStringLiteral("青岛远洋国际物流与港口航运服务集团有限责任公司");
// The payer's taxpayer id, 15 digits long; the entry refuses 14 digits (see the first entry
// check), so this is the shortest id it accepts.
const QString kPayerId = QStringLiteral("370211200000123");

// Issues an invoice through the issue form, then lets a test act as that invoice's payer and fill
// the deduction entry; every helper works on the fixture's shared trans, user and invoice
// database.
class DeductionTest : public IssueFixture {
protected:
    // Issues an invoice to the long-named payer and answers its two-dimensional code text.
    QString issuedCode() {
        openForm(QStringLiteral("001"));
        put(4, 9, kLongName);
        put(11, 9, kPayerId);
        choose(7, 6, QStringLiteral("服务业"));
        choose(2, 11, QStringLiteral("咨询业"));
        put(4, 11, QStringLiteral("咨询服务费"));
        put(5, 11, QStringLiteral("次"));
        put(6, 11, 100.5);
        put(7, 11, 1);
        choose(4, 20, QStringLiteral("转帐"));
        ModalScript script;
        script.paper(false);
        form->btnSave->click();
        // The code is read from the stored row whose start number is 00000001, so this must be the
        // first invoice issued in the fixture's database.
        return scalar(QStringLiteral("select CUL_BANKCODE from CN_UPINVOICEINFO where CUL_STARTNUM='00000001'")).toString();
    }
    // This client now belongs to the payer of that invoice.
    void becomePayer() {
        // These two fields are what the scanned-code check compares; changing only the id is
        // enough to make a code be refused.
        trans->RTP_NAME = kLongName;
        trans->RTP_IDENTIFYID = kPayerId;
    }
    // Fills one settlement row (class, item, amount 100.50), one collected-on-behalf row at grid
    // row 1 (邮费, 5), the tax office and the issuer; the totals then come to 100.50 + 5 = 105.50.
    void fillRest(Tfm_FPDK_EDIT &e) {
        e.setCell(e.tgSubItem, 0, 1, QStringLiteral("代理业"));
        e.setCell(e.tgSubItem, 0, 2, QStringLiteral("代理费"));
        e.setCell(e.tgSubItem, 0, 3, QStringLiteral("100.50"));
        e.setCell(e.tsGrid1, 1, 1, QStringLiteral("邮费"));
        e.setCell(e.tsGrid1, 1, 2, QStringLiteral("5"));
        e.edt_ZGSWJG->setText(QStringLiteral("13702010000"));
        e.edt_ZGSWJGMC->setText(QStringLiteral("第一分局"));
        e.edt_KPR->setText(QStringLiteral("王会计"));
    }
    // File code and start number are zero-padded from i: for i = 7 they are "000000000000007" and
    // "00000007". Every row shares invoice code 137020900001 and the fixture's unlock date, so all
    // rows belong to the current batch.
    void addDeductions(int n) {
        for (int i = 1; i <= n; ++i)
            insert(QStringLiteral("CN_UPINVOICEINFODK"), {"CULD_FILECODE", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_CURRENTUNLOCKDATE"},
                   {{QStringLiteral("%1").arg(i, 15, 10, QLatin1Char('0')), "137020900001", QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')),
                     unlockDate()}});
    }
};

}  // namespace

// The cases cover zeros inside a number (1002.50), no yuan part (0.05 gives only 伍分), a zero gap
// before the fen (20000.01), 亿, zero giving an empty string, and a negative sign.
TEST(DeductionCapitals, AmountsInChineseCapitals) {
    const std::pair<const char *, const char *> cases[] = {
        {"100.00", "壹佰元整"},    {"1002.50", "壹仟零贰元伍角整"}, {"0.05", "伍分"},
        {"20000.01", "贰万元零壹分"}, {"100000000", "壹亿元整"},    {"0", ""},
        {"12.34", "壹拾贰元叁角肆分"}, {"-5", "负伍元整"}};
    // The amount is streamed into the failure message so that a failing case names itself.
    for (const auto &[amount, text] : cases)
        EXPECT_EQ(fsMoneyToCapital(Money::fromString(QString::fromLatin1(amount))), QString::fromUtf8(text)) << amount;
}

TEST_F(DeductionTest, AScannedCodeOfALongNamedPayerFillsTheFormAndIsSaved) {
    const QString code = issuedCode();
    ASSERT_FALSE(code.isEmpty());
    becomePayer();
    // A fresh entry form over the same trans and user; PsetFormInit must run before any field is
    // read, and afterwards the trade class shows 服务业.
    Tfm_FPDK_EDIT edit(nullptr, trans.get(), &user);
    edit.PsetFormInit();
    EXPECT_EQ(edit.edt_HYFL->currentText(), QStringLiteral("服务业"));
    // A code naming another taxpayer as payer fills nothing.
    trans->RTP_IDENTIFYID = QStringLiteral("370211299999999");
    edit.edt_YWTM->setPlainText(code);
    edit.EWTM_CLICK();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("付款方纳税人识别号与您本机的纳税人识别号不符"));
    EXPECT_TRUE(edit.edt_FPDM->text().isEmpty());
    EXPECT_TRUE(edit.edt_YWTM->toPlainText().isEmpty());
    // Its own code: the payer name was cut by the issuer, and still matches.
    becomePayer();
    dialogs.clear();
    // A NUL and trailing text follow the code, yet the fill gives the same fields with no message.
    edit.edt_YWTM->setPlainText(code + QChar(0) + QStringLiteral("trailing"));
    edit.EWTM_CLICK();
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    // this->code() is the fixture's invoice code; the explicit this-> is needed because the local
    // `code` holds the scanned text.
    EXPECT_EQ(edit.edt_FPDM->text(), this->code());
    EXPECT_EQ(edit.edt_FPHM->text(), QStringLiteral("00000001"));
    EXPECT_EQ(edit.edt_JDHM->text(), QStringLiteral("00000001"));
    EXPECT_EQ(edit.edt_KPRQ->date(), QDate(2012, 5, 10));
    // The full 23-character name is expected here, not the 40-byte cut carried in the code.
    EXPECT_EQ(edit.edt_FKFMC->text(), kLongName);
    EXPECT_EQ(edit.edt_SKFNSRSBH->text(), QStringLiteral("370200100000001"));
    EXPECT_EQ(edit.edt_SKFMC->text(), QStringLiteral("Zelbar示例商贸有限公司"));

    fillRest(edit);
    // 100.50 from the settlement row plus 5 from the collected row is 105.50, shown with ￥ and in
    // capitals.
    EXPECT_EQ(edit.edt_HJJEXX->text(), QStringLiteral("￥105.50"));
    EXPECT_EQ(edit.edt_HJJEDX->text(), QStringLiteral("壹佰零伍元伍角整"));
    edit.btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功！"));
    EXPECT_EQ(edit.result(), QDialog::Accepted);
    // q stays open after these checks: its CULD_FILECODE is reused below to open this row for
    // modifying.
    qx::db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFODK"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text("CUL_PAYNAME"), kLongName);
    EXPECT_EQ(q.text("CUL_INVOICETYPE"), QStringLiteral("3"));
    EXPECT_EQ(q.text("CUL_TID"), QStringLiteral("10"));
    EXPECT_EQ(q.text("CUL_INVOICEDATE"), QStringLiteral("2012-05-10 00:00:00"));
    EXPECT_EQ(q.text("CUL_CURRENTUNLOCKDATE"), unlockDate());
    EXPECT_EQ(q.text("CUL_IFEXCEPTION"), QStringLiteral("0"));
    EXPECT_TRUE(q.isNull("CUL_ARRIVELEAVEDATE"));
    EXPECT_EQ(Money::fromVariant(q.value("CUL_SUMRMB")), Money::fromString(QStringLiteral("105.5")));
    // The class 代理业 chosen in settlement row 0 is stored as item code 012 with index 1, and the
    // collected row typed at grid row 1 is stored with index 2.
    EXPECT_EQ(scalar(QStringLiteral("select IT_CODE || '/' || CULS_ITEMINDEX from CN_UPINVOICEINFODK_ITEM")).toString(),
              QStringLiteral("012/1"));
    EXPECT_EQ(scalar(QStringLiteral("select CULS_ITEMINDEX from CN_UPINVOICEINFODK_REPITEM")).toInt(), 2);
    // It is in the deduction query of the month.
    cell::WorkbookOps report;
    // OpenFile answers 1 when the report template loads from the program folder.
    ASSERT_EQ(report.OpenFile(programPath(QStringLiteral("cll/D_DeductionInvoiceQuery.cll")), QString()), 1);
    InvoiceQueryCriteria month;
    month.begin = QDate(2012, 5, 1);
    month.end = QDate(2012, 5, 31);
    // The run is limited to one month and the payer name kLongName; the saved invoice, with its
    // item, collected row and 105.5 total, must appear.
    ASSERT_EQ(InvoiceReport(InvoiceReport::Deduction, inv()).run(report, month, kLongName), InvoiceReport::Outcome::Done);
    EXPECT_EQ(report.GetCellString(5, 8, 0), this->code());
    EXPECT_EQ(report.GetCellString(8, 8, 0), QStringLiteral("代理业"));
    EXPECT_EQ(report.GetCellString(11, 8, 0), QStringLiteral("邮费"));
    EXPECT_DOUBLE_EQ(report.GetCellDouble(13, 8, 0), 105.5);

    // The same code and number again is refused; a modify that keeps them passes.
    Tfm_FPDK_EDIT again(nullptr, trans.get(), &user);
    again.PsetFormInit();
    again.edt_FPDM->setText(this->code());
    again.edt_FPHM->setText(QStringLiteral("00000001"));
    again.edt_SKFMC->setText(QStringLiteral("x"));
    fillRest(again);
    again.btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("已存在发票代码为\"") + this->code() +
                                         QStringLiteral("\"和发票号码为\"00000001\"的抵扣发票！"));
    Tfm_FPDK_EDIT modify(nullptr, trans.get(), &user);
    // Mode 1 and FileCode must both be set before PsetFormInit so that it loads the stored row.
    modify.Mode = 1;
    modify.FileCode = q.text("CULD_FILECODE");
    modify.PsetFormInit();
    EXPECT_EQ(modify.cell(modify.tgSubItem, 0, 1), QStringLiteral("代理业"));
    // The collected row typed at grid row 1 reloads at row 0, and its amount comes back with two
    // decimals.
    EXPECT_EQ(modify.cell(modify.tsGrid1, 0, 2), QStringLiteral("5.00"));  // rows fill from the first
    modify.edt_BZH->setText(QStringLiteral("已核对"));
    modify.btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("修改成功！"));
    // The modify replaces the stored rows instead of adding to them: there is still one invoice
    // and one collected row.
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK")), 1);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK_REPITEM")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select CUL_MEMO from CN_UPINVOICEINFODK")).toString(), QStringLiteral("已核对"));
}

// Each case keeps the earlier fields valid and breaks one more, so the messages come in the order
// the save checks them; no save stores a row.
TEST_F(DeductionTest, EntryChecksInTheirOrder) {
    Tfm_FPDK_EDIT e(nullptr, trans.get(), &user);
    e.PsetFormInit();
    e.edt_FPDM->setText(QStringLiteral("137020900001"));
    e.edt_FPHM->setText(QStringLiteral("00000009"));
    e.edt_SKFMC->setText(QStringLiteral("收款方"));
    fillRest(e);
    struct Case {
        std::function<void()> arrange;
        const char *message;
    } cases[] = {
        {[&] { e.edt_SKFNSRSBH->setText(QStringLiteral("37021120000012")); }, "收款方纳税人识别号必须是15位以上！"},
        {[&] {
             e.edt_SKFNSRSBH->clear();
             // Row 1 gets an item while its class is empty; the message counts rows from one, so
             // it reads 第2行.
             e.setCell(e.tgSubItem, 1, 2, QStringLiteral("无分类"));
         },
         "结算项目第2行: 项目分类不能为空！"},
        {[&] {
             e.setCell(e.tgSubItem, 1, 2, QString());
             // Three decimals are refused; "12-3" below is refused too, while "12.3" with one
             // decimal passes.
             e.setCell(e.tgSubItem, 0, 3, QStringLiteral("12.345"));
         },
         "结算项目第1行: 金额格式不对,应为两位小数！"},
        {[&] { e.setCell(e.tgSubItem, 0, 3, QStringLiteral("12-3")); }, "结算项目第1行: 金额格式不对,应为两位小数！"},
        {[&] {
             e.setCell(e.tgSubItem, 0, 3, QStringLiteral("12.3"));
             // An amount with no item name in collected row index 3 is reported as 第4行.
             e.setCell(e.tsGrid1, 3, 2, QStringLiteral("1"));
         },
         "代收代付项目第4行: 代收代付项目不能为空！"},
        {[&] {
             e.setCell(e.tsGrid1, 3, 2, QString());
             e.edt_KPR->clear();
         },
         "开票人不能为空！"},
    };
    for (const Case &c : cases) {
        c.arrange();
        e.btnSaveClick();
        EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(c.message));
    }
    // Choosing "未选择" empties the class and its code; the row leaves the sum.
    e.setCell(e.tgSubItem, 0, 1, QStringLiteral("未选择"));
    // Pending events are processed so that the form's reaction to the choice is in place before
    // the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(qobject_cast<QComboBox *>(e.tgSubItem->cellWidget(0, 0))->currentText(), QString());
    EXPECT_TRUE(e.cell(e.tgSubItem, 0, 4).isEmpty());
    // The only settlement row left the sum, so the settlement total is 0.00.
    EXPECT_EQ(e.edt_JSSUM->text(), QStringLiteral("0.00"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK")), 0);
}

TEST_F(DeductionTest, TheListPagesTheCurrentBatchAndDeletes) {
    // 41 rows of the current batch plus one with an earlier unlock date: at 20 rows a page the
    // batch fills 3 pages, the last with 1 row, and the earlier row is not listed.
    addDeductions(41);
    insert(QStringLiteral("CN_UPINVOICEINFODK"), {"CULD_FILECODE", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_CURRENTUNLOCKDATE"},
           {{"000000000000099", "137020900001", "00000099", "2012-04-01 00:00:00"}});
    auto *list = Tfm_InvoiceBaseMgr::Create<Tfm_FPDK_qry>(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_FPDK_qry> own(list);
    EXPECT_EQ(list->windowTitle(), QStringLiteral("发票抵扣查询"));
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("3"));
    EXPECT_EQ(list->tgBB->rowCount(), 20);
    list->btn_EndClick();
    EXPECT_EQ(list->tgBB->rowCount(), 1);
    EXPECT_FALSE(list->btn_Next->isEnabled());
    // Out-of-range page numbers are clamped: 9 becomes the last page, 3, and 0 becomes 1.
    list->edt_CurNum->setText(QStringLiteral("9"));
    list->refreshInvoicePage();
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("3"));
    list->edt_CurNum->setText(QStringLiteral("0"));
    list->refreshInvoicePage();
    EXPECT_EQ(list->edt_CurNum->text(), QStringLiteral("1"));
    // A 24-character code fills code and number and queries; a code filter matches anywhere.
    list->edt_YWTMSMQ->setText(QStringLiteral("137020900001000000071234"));
    list->YWTM_CLICK();
    EXPECT_EQ(list->edt_CCI_INVOICENO->text(), QStringLiteral("00000007"));
    EXPECT_EQ(list->tgBB->rowCount(), 1);
    // Any length other than 24 is refused with a message instead of being queried.
    list->edt_YWTMSMQ->setText(QStringLiteral("1370209"));
    list->YWTM_CLICK();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("不是24位一维条码！"));
    // Ticking one row unticks the others; two ticked refuse.
    list->edt_CCI_INVOICENO->clear();
    // "2090" lies inside 137020900001, so the code filter matches text anywhere in the code.
    list->edt_ZIC_INVOICECODE->setText(QStringLiteral("2090"));
    list->btn_QryClick();
    list->setTicked(0, true);
    list->setTicked(1, true);
    EXPECT_EQ(list->tickedRows(), QList<int>{1});
    // The queued 否 declines the deletion and all 42 rows stay; the next click deletes the ticked
    // row, leaving 40 batch rows, which fill 2 pages.
    dialogs.queueButton(ui::No);
    list->DELIT_CLICK();
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK")), 42);
    list->DELIT_CLICK();
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK")), 41);
    EXPECT_EQ(list->lbTotal->text(), QStringLiteral("2"));
}

// A deduction list that cannot be read is said with its cause, never shown as an empty one.
TEST_F(DeductionTest, AListThatCannotBeReadIsSaidNotShownEmpty) {
    addDeductions(41);
    auto *list = Tfm_InvoiceBaseMgr::Create<Tfm_FPDK_qry>(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_FPDK_qry> own(list);
    ASSERT_EQ(list->tgBB->rowCount(), 20);
    // After a failed read the list must show no rows, a total of 0 and a disabled Next, never the
    // page shown before.
    const auto query = [&] {
        dialogs.clear();
        list->btn_QryClick();
        EXPECT_EQ(list->tgBB->rowCount(), 0);
        EXPECT_EQ(list->lbTotal->text(), QStringLiteral("0"));
        EXPECT_FALSE(list->btn_Next->isEnabled());
        return dialogs.messages();
    };
    const auto nextPage = [&] {
        dialogs.clear();
        list->btn_NextClick();
        EXPECT_EQ(list->tgBB->rowCount(), 0);
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    const QString failed = QStringLiteral("数据查询失败！");
    // Each row names the read, the fault kind, the statement text the fault matches, the expected
    // message, an optional state snapshot and the action that triggers the read.
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("count"), DatabaseFault::Locked, QStringLiteral("count("), failed, nullptr, query},
        {QStringLiteral("page"), DatabaseFault::Locked, QStringLiteral("select t.* from CN_UPINVOICEINFODK"), failed,
         nullptr, nextPage},
    };
    for (const auto &r : rows) {
        // A working query first restores a full first page, so each failing action starts from
        // rows on screen.
        list->btn_QryClick();
        ASSERT_EQ(list->tgBB->rowCount(), 20);
        qx::testing::expectStopsWithCause(r);
    }
}

// The entry's trade classes and their items that cannot be read are offered as none (never a
// part of them), and the operator reads why once.
TEST_F(DeductionTest, ChoicesOfTheEntryThatCannotBeReadAreOfferedAsNone) {
    const auto opened = [&](bool tradesRead) {
        // tradesRead is captured by value because the inner lambda outlives opened's parameter; a
        // reference capture would dangle.
        return [&, tradesRead] {
            dialogs.clear();
            Tfm_FPDK_EDIT edit(nullptr, trans.get(), &user);
            edit.PsetFormInit();
            // The trade combo has entries only when the class read succeeds; the item names stay
            // empty in both cases.
            EXPECT_EQ(edit.edt_HYFL->count() > 0, tradesRead);
            EXPECT_TRUE(edit.ItemNames.isEmpty());
            return dialogs.messages();
        };
    };
    using qx::testing::DatabaseFault;
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("trade class name"), DatabaseFault::Locked, QStringLiteral("from ZN_TRADETYPE where TT_CODE"),
         QStringLiteral("读取行业分类失败！"), nullptr, opened(false)},
        {QStringLiteral("items of the trade class"), DatabaseFault::Locked,
         QStringLiteral("FROM ZN_ITEMTYPE a, ZN_DEDUCTIONLIMITEDINFO b"), QStringLiteral("读取品目失败！"), nullptr,
         opened(true)},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
}

// A save the database refuses rolls back and keeps the form open with what was typed; the
// operator reads the form's words and the cause, never the statement or the database's text.
TEST_F(DeductionTest, ARefusedSaveNamesItsCauseAndKeepsTheForm) {
    using qx::testing::DatabaseFault;
    // Each case fails one of the three inserts of the save; the expected text is the form's
    // message plus a cause line for that fault kind.
    const qx::testing::StatementFailure cases[] = {
        {"insert into CN_UPINVOICEINFODK(", DatabaseFault::DiskFull, "数据库异常错误！\n原因：磁盘空间不足"},
        {"insert into CN_UPINVOICEINFODK_ITEM", DatabaseFault::Locked, "数据库异常错误！\n原因：文件被其他程序占用"},
        {"insert into CN_UPINVOICEINFODK_REPITEM", DatabaseFault::NoPermission, "数据库异常错误！\n原因：没有写入权限"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.statement);
        Tfm_FPDK_EDIT edit(nullptr, trans.get(), &user);
        edit.PsetFormInit();
        edit.edt_FPDM->setText(QStringLiteral("137020900001"));
        edit.edt_FPHM->setText(QStringLiteral("00000003"));
        edit.edt_FKFMC->setText(kLongName);
        edit.edt_FKFNSRSBH->setText(kPayerId);
        edit.edt_SKFMC->setText(QStringLiteral("收款单位"));
        fillRest(edit);
        dialogs.clear();
        {
            // The fault lives only inside this block, so the table counts below read without it.
            const DatabaseFault fault(c.kind, QString::fromLatin1(c.statement));
            edit.btnSaveClick();
            // A positive hit count proves the save reached the failing statement.
            EXPECT_GT(fault.hits(), 0);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{c.shown()});
        EXPECT_EQ(qx::testing::foreignTextIn(dialogs.lastMessage()), QString());
        EXPECT_NE(edit.result(), QDialog::Accepted);
        EXPECT_EQ(edit.edt_FKFMC->text(), kLongName);
        // Even when only the last insert fails, the head and item rows are gone and no transaction
        // stays open.
        EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK")), 0);
        EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK_ITEM")), 0);
        EXPECT_FALSE(inv().inTransaction());
    }
}

// Whether the code and number are stored already is a look-up: when it cannot be read the save
// stops with its cause, and a second deduction invoice of the same code and number is never stored.
TEST_F(DeductionTest, AStoredInvoiceThatCannotBeLookedUpStopsTheSave) {
    // One stored row with code 137020900001 and number 00000001, the same pair the save below
    // types.
    addDeductions(1);
    std::unique_ptr<Tfm_FPDK_EDIT> edit;
    // Each call builds a new form, so `edit` keeps the form of the last save for the checks after
    // it; it answers that save's messages.
    const auto save = [&] {
        edit = std::make_unique<Tfm_FPDK_EDIT>(nullptr, trans.get(), &user);
        edit->PsetFormInit();
        edit->edt_FPDM->setText(QStringLiteral("137020900001"));
        edit->edt_FPHM->setText(QStringLiteral("00000001"));
        edit->edt_FKFMC->setText(kLongName);
        edit->edt_FKFNSRSBH->setText(kPayerId);
        edit->edt_SKFMC->setText(QStringLiteral("收款单位"));
        fillRest(*edit);
        dialogs.clear();
        edit->btnSaveClick();
        return dialogs.messages();
    };
    // The snapshot reads CN_UPINVOICEINFODK by file code, so the helper can compare the stored
    // rows before and after the failed look-up.
    const qx::testing::FailedRead row{QStringLiteral("stored code and number"), qx::testing::DatabaseFault::Locked,
                                      QStringLiteral("select count(*) from CN_UPINVOICEINFODK where"),
                                      QStringLiteral("数据库异常错误！"),
                                      [&] { return rowsOf(inv(), {QStringLiteral("CN_UPINVOICEINFODK")}, QStringLiteral("CULD_FILECODE")); },
                                      save};
    qx::testing::expectStopsWithCause(row);
    EXPECT_NE(edit->result(), QDialog::Accepted);
    EXPECT_EQ(edit->edt_FPHM->text(), QStringLiteral("00000001"));
    // Read, the same look-up refuses the duplicate.
    EXPECT_EQ(save().value(0), QStringLiteral("已存在发票代码为\"137020900001\"和发票号码为\"00000001\"的抵扣发票！"));
}

// A deletion the database refuses rolls back and says why: the invoice and its items stay listed.
TEST_F(DeductionTest, ADeletionTheDatabaseRefusesSaysWhyAndKeepsTheInvoice) {
    addDeductions(1);
    // The item row's file code equals the file code addDeductions gave to row 1, so it belongs to
    // that invoice.
    insert(QStringLiteral("CN_UPINVOICEINFODK_ITEM"), {"CULD_FILECODE", "IT_CODE", "CULS_ITEMINDEX"},
           {{"000000000000001", "013", 1}});
    auto *list = Tfm_InvoiceBaseMgr::Create<Tfm_FPDK_qry>(nullptr, trans.get(), &user);
    std::unique_ptr<Tfm_FPDK_qry> own(list);
    ASSERT_EQ(list->tgBB->rowCount(), 1);
    list->setTicked(0, true);
    // Yes answers the deletion question, so all three deletions run.
    dialogs.queueButton(ui::Yes);
    {
        // The last of the three deletions fails: the first two roll back with it.
        qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("CN_UPINVOICEINFODK_REPITEM"));
        list->DELIT_CLICK();
        // One hit shows the failing deletion ran exactly once.
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("删除失败！\n原因：磁盘空间不足"));
    // Head and item rows both remain, and the list still shows the invoice.
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK")), 1);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFODK_ITEM")), 1);
    EXPECT_EQ(list->tgBB->rowCount(), 1);
}
