// The issue form: opening it for the lot in use (pre-check, template choice, the template's file),
// and issuing end to end: fill, check, confirm, save with the number taken out of stock, print
// after the paper prompt, and the next invoice prepared.
#include "IssueFormSupport.h"

#include "qx/cell/Workbook.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QStandardPaths>
#include <QTableWidget>
#include <QTest>

using namespace qx;
using namespace qx::invoice;

namespace {

class MakeOutTest : public IssueFixture {
protected:
    // Opens the form as the invoice navigation does, answering the modal windows with `script`.
    Tfm_InvoiceMakeOut *openFromNav(ModalScript &script) {
        form = OpenInvoiceMakeOut(nullptr, trans.get(), &user);
        EXPECT_EQ(script.unexpected(), 0);
        return form.data();
    }
    QString stored(const QString &column, const QString &number = QStringLiteral("00000001")) {
        return scalar(QStringLiteral("select ") + column + QStringLiteral(" from CN_UPINVOICEINFO where CUL_STARTNUM=:N"),
                      {{QStringLiteral("N"), number}})
            .toString();
    }
    QString counter() { return scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CUL_FILECODE'")).toString(); }
};

}  // namespace

TEST_F(MakeOutTest, TheOnlyTemplateOfTheLotOpensWithoutAChoice) {
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLPOSINFO='TTName_C=7;TTName_R=6;ITName_C=2;ITName_R=11' "
                        "where ZPT_ID='001'"));
    ModalScript script;
    Tfm_InvoiceMakeOut *f = openFromNav(script);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(script.seen(), 0);
    EXPECT_EQ(f->ModelType, QStringLiteral("001"));
    EXPECT_EQ(f->windowTitle(), QStringLiteral("发票开具"));
    EXPECT_EQ(f->SaveMode, 0);
    EXPECT_EQ(f->OperationType, 0);
    EXPECT_FALSE(f->btnSave->isHidden());
    EXPECT_EQ(f->btnSave->text(), QStringLiteral("开票(&K)"));
    EXPECT_TRUE(f->btn_Save->isHidden());
    EXPECT_TRUE(f->btn_Print->isHidden());
    EXPECT_EQ(text(4, 8), QStringLiteral("00000001"));
    // The default trade class and item were written and their codes followed.
    EXPECT_EQ(text(7, 6), QStringLiteral("服务业"));
    EXPECT_EQ(text(14, 6), QStringLiteral("10"));
    EXPECT_EQ(text(2, 11), QStringLiteral("代理业"));
    EXPECT_EQ(text(14, 11), QStringLiteral("012"));
}

// A template that cannot be read is said with its cause, and the opening stops there: nothing of
// the template's own set-up runs on the sheet that did not open.
TEST_F(MakeOutTest, ATemplateThatCannotBeReadIsSaidAndNothingRunsAfterIt) {
    ModalScript script;
    {
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("fp001.cll"));
        openFromNav(script);
        EXPECT_EQ(refused.hits(), 1);
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("加载数据模板错误【"))) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].endsWith(QStringLiteral("】\n原因：没有读取权限"))) << dialogs.messages()[0].toStdString();
    if (form) {
        EXPECT_EQ(text(4, 8), QString());
    }
}

TEST_F(MakeOutTest, SeveralTemplatesAreChosenInTheDialog) {
    offerTemplates({QStringLiteral("002"), QStringLiteral("003")});
    ModalScript script;
    script.then([](QWidget *w) {
        auto *d = qobject_cast<TFrm_Wizard_SelectInvoiceCell_MAKEOUT *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("发票开具模板导航"));
        EXPECT_EQ(d->edt_InvoiceNo->text(), QStringLiteral("P7112"));
        EXPECT_EQ(d->edt_InvoiceName->text(), QStringLiteral("Zelbar市服务业统一发票"));
        ASSERT_EQ(d->GetCount(), 3);
        EXPECT_EQ(d->tsGrid_CellInfo->item(1, 3)->text(), QStringLiteral("是"));
        EXPECT_EQ(d->tsGrid_CellInfo->item(2, 4)->text(), QStringLiteral("货代模板"));
        EXPECT_EQ(d->tickOf(0), QStringLiteral("1"));
        // Ticking a row unticks the others.
        d->tsGrid_CellInfo->item(2, 0)->setCheckState(Qt::Checked);
        EXPECT_EQ(d->tickOf(0), QStringLiteral("0"));
        EXPECT_EQ(d->GetCurSelectInvoiceNo(), QStringLiteral("003"));
        d->btn_Ok->click();
    });
    Tfm_InvoiceMakeOut *f = openFromNav(script);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ModelType, QStringLiteral("003"));
    EXPECT_EQ(f->CellFileName, QStringLiteral("fp003.cll"));

    // Leaving the dialog opens nothing.
    delete form.data();
    script.then([](QWidget *w) { static_cast<TFrm_Wizard_SelectInvoiceCell *>(w)->btn_Exit->click(); });
    EXPECT_EQ(openFromNav(script), nullptr);
}

TEST_F(MakeOutTest, WithoutAnAllowedTemplateTheDialogInsistsOnAChoice) {
    exec(QStringLiteral("update CN_INVOICECODETOCELL set CNI_USEFLAG='0'"));
    ModalScript script;
    script.then([this](QWidget *w) {
        auto *d = static_cast<TFrm_Wizard_SelectInvoiceCell_MAKEOUT *>(w);
        EXPECT_EQ(d->GetCount(), 0);
        d->btn_Ok->click();
        EXPECT_TRUE(d->isVisible());
        ASSERT_EQ(dialogs.records().size(), 1u);
        EXPECT_EQ(dialogs.records()[0].text, QStringLiteral("没有选择模板,请勾选开具发票的模板"));
        EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统提示"));
        d->btn_Exit->click();
    });
    EXPECT_EQ(openFromNav(script), nullptr);
    EXPECT_TRUE(script.done());
}

TEST_F(MakeOutTest, RefusalsBeforeTheFormOpens) {
    struct Case {
        const char *what;
        std::function<void()> arrange;
        const char *message;
    };
    const Case cases[] = {
        {"client locked", [this] { exec(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='1'")); },
         "客户端已锁定，不能开票！"},
        {"template file missing",
         [this] { exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLNAME='fp099.cll' where ZPT_ID='001'")); },
         "现在尚不存在此类模板！请联系所在分局"},
        {"auction template without its item class",
         [this] {
             exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_ID='021' where ZPT_ID='001'"));
             exec(QStringLiteral("update CN_INVOICECODETOCELL set ZPT_ID='021'"));
         },
         "当前启用的发票没有限定拍卖服务品目，请启用正确的号段或去地税大厅限定！"},
    };
    for (const Case &c : cases) {
        TearDown();
        SetUp();
        c.arrange();
        trans->PRefresh();
        dialogs.clear();
        ModalScript script;
        EXPECT_EQ(openFromNav(script), nullptr) << c.what;
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << c.what;
        EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息")) << c.what;
    }
    // The auction template's approval that cannot be read is said as such: no form, and no
    // "没有限定" either.
    TearDown();
    SetUp();
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_ID='021' where ZPT_ID='001'"));
    exec(QStringLiteral("update CN_INVOICECODETOCELL set ZPT_ID='021'"));
    trans->PRefresh();
    const qx::testing::FailedRead unread{
        QStringLiteral("auction approval"), qx::testing::DatabaseFault::Locked,
        QStringLiteral("TT_CODE=:TRADE and IT_CODE=:ITEM"), QStringLiteral("读取发票核定品目失败！"), nullptr, [&] {
            dialogs.clear();
            ModalScript script;
            EXPECT_EQ(openFromNav(script), nullptr);
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
}

// The sheet's choices and defaults (the template's kind and positions, the trade classes, the
// payment types, the default class) that cannot be read open no form: the operator reads why.
TEST_F(MakeOutTest, ASheetWhoseChoicesCannotBeReadDoesNotOpen) {
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLPOSINFO='TTName_C=7;TTName_R=6;ITName_C=2;ITName_R=11' "
                        "where ZPT_ID='001'"));
    const auto open = [&] {
        dialogs.clear();
        ModalScript script;
        EXPECT_EQ(openFromNav(script), nullptr);
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    const QString failed = QStringLiteral("数据库异常错误！");
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("template kind"), DatabaseFault::Locked, QStringLiteral("select ZPT_IFHD from ZN_PRINTTEMPLATE"),
         failed, nullptr, open},
        {QStringLiteral("trade classes"), DatabaseFault::Locked, QStringLiteral("w.MODEL_TYPE=:MODEL order by w.rowid"),
         failed, nullptr, open},
        {QStringLiteral("payment types"), DatabaseFault::Locked, QStringLiteral("from ZN_PAYTYPE order by"), failed,
         nullptr, open},
        {QStringLiteral("default trade class"), DatabaseFault::Locked, QStringLiteral("w.IFdefault='1'"), failed, nullptr,
         open},
        {QStringLiteral("template positions"), DatabaseFault::Locked, QStringLiteral("select ZPT_CELLPOSINFO"), failed,
         nullptr, open},
        {QStringLiteral("dictionary ranges"), DatabaseFault::Locked,
         QStringLiteral("from ZN_DICT_CELL t where t.CELL_NAME = :NAME order by"), failed, nullptr, open},
        {QStringLiteral("dictionary values"), DatabaseFault::Locked,
         QStringLiteral("from ZN_DICT_ENTITY t where t.DICTTYPEID = :TYPE order by"), failed, nullptr, open},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
}

// The template's file name is read when its file is looked for and again when the form opens it:
// either read failing stops the opening with its cause; no form opens on an empty name.
TEST_F(MakeOutTest, ATemplateNameThatCannotBeReadOpensNoForm) {
    for (int read : {0, 1}) {
        SCOPED_TRACE(read);
        dialogs.clear();
        ModalScript script;
        {
            const qx::testing::DatabaseFault fault(qx::testing::DatabaseFault::Locked, QStringLiteral("select ZPT_CELLNAME"),
                                                   read);
            EXPECT_EQ(openFromNav(script), nullptr);
            EXPECT_EQ(fault.hits(), 1);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据库异常错误！\n原因：文件被其他程序占用")});
    }
}

// Whether the number was issued before cannot be told: nothing is issued, no number leaves the
// stock, and the operator reads why.
TEST_F(MakeOutTest, ANumberWhoseIssueCannotBeLookedUpIsNotIssued) {
    openForm(QStringLiteral("001"));
    fill001();
    const auto kept = [&] {
        return QStringList{QString::number(count(QStringLiteral("CN_UPINVOICEINFO"))),
                           scalar(QStringLiteral("select group_concat(INVOICE_STARTCODE) from CN_STOREBOOK")).toString()};
    };
    const qx::testing::FailedRead unread{
        QStringLiteral("issued before?"), qx::testing::DatabaseFault::Locked,
        QStringLiteral("select count(*) from CN_UPINVOICEINFO where ZIC_INVOICECODE=:CODE"),
        QStringLiteral("读取发票开具信息失败！"), kept, [&] {
            dialogs.clear();
            ModalScript script;
            form->btnSave->click();
            EXPECT_EQ(script.unexpected(), 0);
            return dialogs.messages();
        }};
    qx::testing::expectStopsWithCause(unread);
}

TEST_F(MakeOutTest, IssuingSavesTakesTheNumberOutOfStockPrintsAndPreparesTheNext) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext missing";
    }
    openForm(QStringLiteral("001"));
    fill001();
    ModalScript script;
    script.paper(true, QStringLiteral("00000001"));
    form->btnSave->click();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(script.unexpected(), 0);

    // The confirmation, then the results.
    ASSERT_GE(dialogs.records().size(), 3u) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.records()[0].text,
              QStringLiteral("确认要保存发票代码是【237020900001】，发票号码是【00000001】的发票信息吗？"));
    EXPECT_EQ(dialogs.records()[0].buttons, ui::Ok | ui::Cancel);
    EXPECT_EQ(dialogs.records()[0].icon, ui::Icon::None);
    EXPECT_EQ(dialogs.records()[1].text, QStringLiteral("开票成功！"));
    EXPECT_EQ(dialogs.records()[2].text, QStringLiteral("打印成功！"));

    // The stored invoice.
    EXPECT_EQ(stored(QStringLiteral("CUL_PAYNAME")), QStringLiteral("青岛海纳贸易有限公司"));
    EXPECT_EQ(stored(QStringLiteral("CUL_TID")), QStringLiteral("10"));
    EXPECT_EQ(stored(QStringLiteral("CUL_PAYTYPE")), QStringLiteral("02"));
    EXPECT_EQ(stored(QStringLiteral("CUL_MEMO")), QStringLiteral("五月服务"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMRMB")).toDouble(), 251.0);
    EXPECT_EQ(stored(QStringLiteral("CUL_MODELTYPE")), QStringLiteral("001"));
    EXPECT_EQ(stored(QStringLiteral("CUL_CURRENTUNLOCKDATE")), unlockDate());
    EXPECT_EQ(stored(QStringLiteral("CUL_INVOICEUSER")), QStringLiteral("001"));
    EXPECT_FALSE(stored(QStringLiteral("CUL_BANKCODE")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 1);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_REPITEM")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select IT_CODE from CN_UPINVOICEINFO_ITEM")).toString(), QStringLiteral("013"));
    // The number left the stock and the lot moved on.
    EXPECT_EQ(scalar(QStringLiteral("select INVOICE_STARTCODE from CN_STOREBOOK")).toString(), QStringLiteral("00000002"));
    EXPECT_EQ(scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(),
              QStringLiteral("00000002"));

    // What was printed.
    ASSERT_EQ(pdfs().size(), 1);
    const QString printed = pdfText(pdfs().front());
    for (const char *t : {"00000001", "青岛海纳贸易有限公司", "咨询服务费", "代垫邮费", "251.00", "五月服务"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << "\n" << printed.toStdString();

    // The next invoice: its number, and the last one's entries gone.
    EXPECT_EQ(text(4, 8), QStringLiteral("00000002"));
    EXPECT_EQ(form->SourceStartNum, QStringLiteral("00000002"));
    EXPECT_TRUE(text(4, 9).isEmpty());
    EXPECT_TRUE(text(4, 11).isEmpty());
    EXPECT_TRUE(text(4, 22).isEmpty());
    EXPECT_FALSE(form->ResultCancelled);
}

// An invoice typed in and not issued yet is not dropped without a word when the form closes;
// an untouched form, or one whose invoice was just issued, closes at once.
TEST_F(MakeOutTest, ClosingAsksBeforeDroppingATypedInvoiceUntilItIsIssued) {
    const QString ask = QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？");
    const auto type = [&](const QString &value) {
        form->show();
        sheet().setFocus();
        sheet().MoveToCell(4, 9);
        QTest::keyClicks(&sheet(), value);
        QTest::keyClick(&sheet(), Qt::Key_Return);
        ASSERT_EQ(text(4, 9), value);
    };
    openForm(QStringLiteral("001"));
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.messages().isEmpty());

    openForm(QStringLiteral("001"));
    type(QStringLiteral("Zelbar"));
    dialogs.queueButton(ui::No);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    EXPECT_EQ(text(4, 9), QStringLiteral("Zelbar"));

    // Issued: the form is ready for the next invoice and closes without a question.
    fill001();
    dialogs.clear();
    ModalScript script;
    script.paper(false);
    form->btnSave->click();
    ASSERT_EQ(scalar(QStringLiteral("select count(*) from CN_UPINVOICEINFO")).toInt(), 1);
    dialogs.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.messages().isEmpty());

    // Typed again and dropped on the operator's word.
    openForm(QStringLiteral("001"));
    type(QStringLiteral("Other"));
    dialogs.queueButton(ui::Yes);
    EXPECT_TRUE(form->close());
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
}

// On every template family a stored invoice is no unsaved input: the form templates empty the
// sheet for the next invoice, the roll template keeps the saved one for printing and the next;
// either closes without a question, the roll template also once its invoice is printed.
TEST_F(MakeOutTest, ASavedInvoiceClosesWithoutAQuestionOnEveryTemplateFamily) {
    addOwnTemplates();
    ASSERT_TRUE(common::TInvoiceCommonClass::SetSystemSetInfo(inv(), QStringLiteral("PrintType"), QStringLiteral("TM-U220D")));
    const struct {
        const char *model;
        bool roll, printed;
    } families[] = {{"001", false, false}, {"009", true, false}, {"009", true, true},
                    {"013", false, false}, {"014", false, false}, {"021", false, false}};
    for (const auto &f : families) {
        const QString model = QString::fromLatin1(f.model);
        SCOPED_TRACE(model.toStdString() + (f.printed ? " printed" : ""));
        delete form.data();
        trans->PRefresh();   // the lot in use moved on with the last save
        openForm(model);
        form->show();
        // The operator types the payer, then fills the rest.
        int col = 4, row = model == QLatin1String("009") ? 7 : 9, s = 0;
        if (model == QLatin1String("021")) {
            ASSERT_TRUE(pos().GetPos(QStringLiteral("BUYERNAME"), col, row, s));
        }
        sheet().setFocus();
        sheet().MoveToCell(col, row);
        QTest::keyClicks(&sheet(), QStringLiteral("Zelbar"));
        QTest::keyClick(&sheet(), Qt::Key_Return);
        ASSERT_EQ(text(col, row), QStringLiteral("Zelbar"));
        if (model == QLatin1String("001")) fill001();
        else if (model == QLatin1String("009")) fill009();
        else if (model == QLatin1String("021")) fill021();
        else fill013or014(model);

        const qint64 saved = count(QStringLiteral("CN_UPINVOICEINFO"));
        dialogs.clear();
        if (f.roll) {
            form->btn_SaveClick();
        } else {
            ModalScript script;
            script.paper(false);
            form->btnSaveClick();
        }
        ASSERT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), saved + 1) << dialogs.messages().join('|').toStdString();
        if (f.printed) {
            ModalScript script;
            script.paper(true);
            form->btn_PrintClick();
            EXPECT_TRUE(script.done());
        }
        dialogs.clear();
        EXPECT_TRUE(form->close());
        EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join('|').toStdString();
    }
}

TEST_F(MakeOutTest, RefusedOrCancelledSavesLeaveNothingBehind) {
    openForm(QStringLiteral("001"));
    fill001();
    // Cancelling the confirmation draws no key.
    dialogs.queueButton(ui::Cancel);
    form->btnSaveClick();
    EXPECT_EQ(counter(), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 0);
    EXPECT_EQ(dialogs.messages().size(), 1);

    // An invoice number already issued is refused before the confirmation.
    exec(QStringLiteral("insert into CN_UPINVOICEINFO (CUL_FILECODE, ZIC_INVOICECODE, CUL_STARTNUM) values "
                        "('000000000000099', :C, '00000001')"),
         {{QStringLiteral("C"), code()}});
    dialogs.clear();
    form->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("该发票已经存在开具信息，不允许重复开具!")});
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统消息"));
    exec(QStringLiteral("delete from CN_UPINVOICEINFO"));

    // The sheet check stops the save: no payer.
    put(4, 9, QString());
    ModalScript script;
    script.then([](QWidget *w) { w->close(); });  // the check-result dialog
    dialogs.clear();
    form->btnSaveClick();
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 0);

    // Past the upload deadline the pre-check refuses and locks the client.
    put(4, 9, QStringLiteral("青岛海纳贸易有限公司"));
    setNow(QDateTime(QDate(2012, 6, 16), QTime(9, 0)));
    dialogs.clear();
    form->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("当前日期大于客户端上传时限，不能开票")});
    EXPECT_EQ(scalar(QStringLiteral("select CNLI_UNLOCKSTATUS from CN_LOCKINVOICE")).toString(), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 0);
    EXPECT_EQ(counter(), QStringLiteral("1"));
}

TEST_F(MakeOutTest, TheLastNumberOfTheLotEndsIssuingOnThisForm) {
    exec(QStringLiteral("update CN_SELLLIST set CNSL_INVOICENOEND='00000001', CNSL_NUM=1"));
    exec(QStringLiteral("update CN_STOREBOOK set INVOICE_ENDCODE='00000001', INVOICE_NUM=1"));
    trans->PRefresh();
    openForm(QStringLiteral("001"));
    fill001();
    ModalScript script;
    script.paper(false);
    form->btnSaveClick();
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！"));
    EXPECT_TRUE(form->ResultCancelled);
    // A further save is refused by the pre-check.
    dialogs.clear();
    form->btnSaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！")});
}

// After a booked issue the lot in use is moved on again before the next number is offered. When
// the database refuses that move the issue stands, and the operator hears why after "开票成功！"
// instead of being offered a number judged by a lot that never moved.
TEST_F(MakeOutTest, ALotThatCannotMoveOnAfterAnIssueSaysWhy) {
    openForm(QStringLiteral("001"));
    fill001();
    ModalScript script;
    script.paper(false);
    {
        // The lot moves in the pre-check of the save (0), in the booking (1), and in the pre-check
        // of the next number (2).
        qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update CN_SELLLIST"), 2);
        form->btnSaveClick();
        EXPECT_EQ(full.hits(), 1);
    }
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    const QStringList messages = dialogs.messages();
    ASSERT_TRUE(messages.contains(QStringLiteral("开票成功！"))) << messages.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(messages.last(), QStringLiteral("数据库异常错误！\n原因：磁盘空间不足"));
    EXPECT_TRUE(form->ResultCancelled);
    // What the booking moved stays: the next number in stock.
    EXPECT_EQ(scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(), QStringLiteral("00000002"));
}
