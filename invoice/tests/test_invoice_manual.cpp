// Hand-written invoices on template 018: the template against the cells the forms use, the
// pre-check, the entry with its confirmation, the change, the delete, and the list's filters.
#include "qx/testing/Support.h"
#include "test_manual_support.h"

#include "qx/testing/Faults.h"
#include "qx/testing/Picks.h"

#include <QApplication>
#include <QClipboard>
#include <QPointer>
#include <QTest>

namespace {

TEST_F(ManualTest, TemplateHoldsTheCellsAndStatementsTheFormsUse) {
    qx::cell::Workbook book;
    ASSERT_EQ(book.openFile(folder->file(QStringLiteral("cll/fp018.cll")), QString()), 1);
    const int cols = book.cols(0);
    // The editable cells of an entry, the locked ones filled by the form.
    for (m::Cell018 at : {m::Code, m::Number, m::Date, m::Payer, m::Memo, m::CurrencyName})
        EXPECT_NE(book.inputRule(at.col, at.row, 0).inputType, qx::cell::InputType::Locked) << at.col << "," << at.row;
    for (int row = m::FirstItemRow; row <= m::LastItemRow; ++row)
        for (int col : {m::ItemCol, m::ItemTextCol, m::QuantityCol, m::PriceCol})
            EXPECT_NE(book.inputRule(col, row, 0).inputType, qx::cell::InputType::Locked) << col << "," << row;
    for (m::Cell018 at : {m::PayeeName, m::PayeeId, m::Dot, m::OfficeName, m::OfficeId, m::UserId, m::UserName})
        EXPECT_EQ(book.inputRule(at.col, at.row, 0).inputType, qx::cell::InputType::Locked) << at.col << "," << at.row;
    for (m::Cell018 at : {m::TotalRmb, m::TotalForeign, m::TotalShown, m::TotalRmbShown})
        EXPECT_FALSE(book.formula(at.col, at.row, 0).isEmpty()) << at.col << "," << at.row;
    EXPECT_EQ(book.formula(m::AmountCol, 11, 0), "ROUND(I11*J11,2)");
    // The main statement declares the fifteen values of the record and nothing but cells besides.
    const QString main = book.value(statementColumn(StatementKind::Main, cols), 1, 0).toText();
    for (const char *p : {"CUL_FILECODE", "ZBI_INVOICECODE", "CUL_BANKCODE", "CUL_INVOICETYPE", "CUL_IFRECVSOURINVOICE",
                          "CUL_INVOICESTATE", "CUL_IFPATCHINVOICE", "CUL_BLANKOUTUSER", "CUL_CURRENTUNLOCKDATE",
                          "CUL_IFEXCEPTION", "CUL_BLANKOUTUSERNAME", "CUL_SOURINVOICECODE", "CUL_SOURSTARTNUM",
                          "CUL_BLANKOUTDATE", "ZBTAX_DATE"})
        EXPECT_TRUE(main.contains(QLatin1Char(':') + QLatin1String(p) + QLatin1Char(','))) << p;
    for (int row : {11, 12})
        EXPECT_TRUE(book.value(statementColumn(StatementKind::Item, cols), row, 0).toText().contains("CN_UPINVOICEINFO_ITEM"));
    EXPECT_TRUE(book.value(statementColumn(StatementKind::Item, cols), 13, 0).toText().isEmpty());
}

TEST_F(ManualTest, PreCheckWantsTheHandWrittenLotInsideItsNumbers) {
    QString message;
    EXPECT_TRUE(m::prevCheck(*trans, message)) << message.toStdString();
    {
        // A stock book that cannot be read is a failure, not an empty stock.
        qx::db::Transaction t(inv());
        exec(QStringLiteral("drop table CN_STOREBOOK"));
        EXPECT_FALSE(m::prevCheck(*trans, message));
        EXPECT_EQ(message, QStringLiteral("数据库异常错误！\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）"));
        t.rollback();
        trans->PRefresh();
    }
    // The ordinary issue refuses this lot and sends the operator here.
    EXPECT_FALSE(qx::common::invoiceIssuePrevCheck(*trans, message));
    exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='4' where CNSL_VOUCHERNUM='V7'"));
    exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='2' where CNSL_VOUCHERNUM='V1'"));
    trans->PRefresh();
    EXPECT_FALSE(m::prevCheck(*trans, message));
    EXPECT_EQ(message, "当前启用号段不是\"服务（百元）发票\",请在发票资源管理中启用\"服务（百元）发票\"！");
    EXPECT_TRUE(m::prevCheck(*trans, message, false));  // the reversal's variant has no kind test
    exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='2' where CNSL_VOUCHERNUM='V7'"));
    exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='4', CNSL_CURRENTINVOICECODE='00000051' "
                        "where CNSL_VOUCHERNUM<>'V1'"));
    exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='4' where CNSL_VOUCHERNUM='V1'"));
    exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='2' where CNSL_VOUCHERNUM='V7'"));
    trans->PRefresh();
    EXPECT_FALSE(m::prevCheck(*trans, message));
    EXPECT_EQ(message, "当前发票号码不在号段内，请在发票资源管理中重新设置！");
}

TEST_F(ManualTest, EntryRecordsTwoLinesAndTakesTheNumberOutOfStock) {
    const QString key = record();
    EXPECT_EQ(dialogs.lastMessage(), "开票成功！");
    EXPECT_EQ(field(key, "ZBI_INVOICECODE").toString(), "P7111");
    EXPECT_EQ(field(key, "CUL_MODELTYPE").toString(), "018");
    EXPECT_EQ(field(key, "CUL_STARTNUM").toString(), "00000001");
    EXPECT_EQ(field(key, "CUL_INVOICETYPE").toString(), "0");
    EXPECT_EQ(field(key, "CUL_INVOICEDATE").toString(), "2012-05-10 00:00:00");
    EXPECT_EQ(field(key, "CUL_SUMRMB").toDouble(), 350.0);
    EXPECT_EQ(field(key, "CUL_TOTALFORGMONEY").toDouble(), 0.0);
    EXPECT_EQ(field(key, "CUL_MONEYTYPE").toString(), "156");
    EXPECT_EQ(field(key, "CUL_RECVNAME").toString(), "Zelbar示例商贸有限公司");
    EXPECT_TRUE(field(key, "CUL_BLANKOUTDATE").isNull());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K"), {{"K", key}})
                  .toInt(),
              2);
    EXPECT_EQ(scalar(QStringLiteral("select CULS_FOOTSUMRMB from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K and "
                                    "CULS_ITEMINDEX=0"),
                     {{"K", key}})
                  .toDouble(),
              200.0);
    EXPECT_FALSE(inStock("00000001"));
    EXPECT_TRUE(inStock("00000002"));
    trans->PRefresh();
    EXPECT_EQ(trans->CurInUseSellList.front().CNSL_CURRENTINVOICECODE, "00000002");
}

// A hand-written invoice typed in and not recorded yet is not dropped without a word when the
// entry closes; once it is recorded the entry, cleared for the next one, closes at once.
TEST_F(ManualTest, ClosingTheEntryAsksBeforeDroppingATypedInvoiceUntilItIsRecorded) {
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    QPointer<Tfm_InvoiceMakeOutManual> form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
    ASSERT_TRUE(form);
    form->show();
    qx::cellview::TCell &s = *form->Cell_BB;
    s.setFocus();
    s.MoveToCell(4, 9);
    QTest::keyClicks(&s, QStringLiteral("Zelbar"));
    QTest::keyClick(&s, Qt::Key_Return);
    ASSERT_EQ(s.GetCellString(4, 9, 0), QStringLiteral("Zelbar"));
    dialogs.clear();
    dialogs.queueButton(qx::ui::No);
    EXPECT_FALSE(form->close());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？")});

    fillTwoLines(s);
    modals.then([](QWidget *w) {
        if (auto *c = ModalDriver::as<Tfm_InvoiceMakeOut_ManualConfirm>(w)) ModalDriver::clickLater(c->btnSave);
    });
    form->btnSaveClick();
    ASSERT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1) << dialogs.messages().join('|').toStdString();
    dialogs.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(ManualTest, VoidAndReversalTypesKeepVoiderAndSource) {
    record(0);
    const QString reversal = record(1);
    EXPECT_EQ(field(reversal, "CUL_INVOICETYPE").toString(), "1");
    EXPECT_EQ(field(reversal, "CUL_SOURINVOICECODE").toString(), kCode);
    EXPECT_EQ(field(reversal, "CUL_SOURSTARTNUM").toString(), "00000001");
    EXPECT_TRUE(field(reversal, "CUL_BLANKOUTUSER").toString().isEmpty());
    const QString spoilt = record(2);
    EXPECT_EQ(field(spoilt, "CUL_INVOICETYPE").toString(), "2");
    EXPECT_EQ(field(spoilt, "CUL_BLANKOUTUSER").toString(), "001");
    EXPECT_EQ(field(spoilt, "CUL_BLANKOUTUSERNAME").toString(), "张会计");
    EXPECT_EQ(field(spoilt, "CUL_BLANKOUTDATE").toString(), "2012-05-10");
    EXPECT_FALSE(inStock("00000003"));
}

TEST_F(ManualTest, TypeChoiceShowsSourceEditsAndOpensTheSign) {
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->edt_FPDM->isHidden());
    EXPECT_EQ(form->Cell_BB->GetCellMinus(10, 11, 0), 0);
    form->cb_InvType->setCurrentIndex(1);
    EXPECT_FALSE(form->edt_FPDM->isHidden());
    EXPECT_EQ(form->Cell_BB->GetCellMinus(10, 12, 0), 1);
    EXPECT_EQ(form->Cell_BB->GetCellMinus(12, 11, 0), 1);
    form->cb_InvType->setCurrentIndex(0);
    EXPECT_TRUE(form->edt_FPHM->isHidden());
    EXPECT_EQ(form->Cell_BB->GetCellMinus(10, 11, 0), 0);
    EXPECT_TRUE(form->Label4->isHidden());
    form->close();
}

TEST_F(ManualTest, DuplicateAndCancelWriteNothing) {
    record();
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
    ASSERT_NE(form, nullptr);
    fillTwoLines(*form->Cell_BB);
    form->Cell_BB->SetCellString(4, 8, 0, QStringLiteral("00000001"));  // already recorded
    form->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), "该发票已经存在开具信息，不允许重复开具!");
    const QVariant counter = scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CUL_FILECODE'"));
    form->Cell_BB->SetCellString(4, 8, 0, QStringLiteral("00000002"));
    modals.then([](QWidget *w) {
        if (auto *c = ModalDriver::as<Tfm_InvoiceMakeOut_ManualConfirm>(w)) {
            EXPECT_EQ(c->Cell_BB->GetCellString(2, 12, 0), "资料费");
            EXPECT_TRUE(c->Cell_BB->WorkbookReadonly());
            ModalDriver::clickLater(c->btnClose);
        }
    });
    form->btnSaveClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    // The confirmation's template cannot be read: said with its cause, no confirmation is shown,
    // and nothing is recorded.
    {
        // A confirmation that comes up and goes before the driver looks is still one shown.
        struct ConfirmShows : QObject {
            int shows = 0;
            bool eventFilter(QObject *o, QEvent *e) override {
                if (e->type() == QEvent::Show && qobject_cast<Tfm_InvoiceMakeOut_ManualConfirm *>(o)) ++shows;
                return false;
            }
        } confirms;
        qApp->installEventFilter(&confirms);
        qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral(".cll"));
        dialogs.clear();
        const int unexpected = modals.unexpected;
        form->btnSaveClick();
        qApp->removeEventFilter(&confirms);
        EXPECT_GT(refused.hits(), 0);
        EXPECT_EQ(modals.unexpected, unexpected);
        EXPECT_EQ(confirms.shows, 0);
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.messages()[0].endsWith(QStringLiteral("\n原因：没有读取权限"))) << dialogs.messages()[0].toStdString();
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME='CUL_FILECODE'")), counter);
    EXPECT_TRUE(inStock("00000002"));
    form->close();
}

TEST_F(ManualTest, ChangeRewritesAmountsAndItemsInOneGo) {
    const QString key = record();
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    ASSERT_EQ(list->rowCount(), 1);
    list->setTicked(0, true);
    modals.then([](QWidget *w) {
        auto *f = ModalDriver::as<Tfm_InvoiceAlter_SGP>(w);
        if (!f) return;
        auto &s = *f->Cell_BB;
        EXPECT_EQ(s.GetCellString(2, 2, 0), kCode);
        EXPECT_EQ(s.GetCellString(2, 12, 0), "资料费");
        EXPECT_EQ(s.GetCellDouble(10, 12, 0), 150);
        s.SetCellDouble(10, 11, 0, 120);  // 2 x 120
        for (int col : {2, 5, 9, 10}) s.SetCellString(col, 12, 0, QString());
        s.SetCellString(4, 9, 0, QStringLiteral("改后付款方"));
        ModalDriver::clickLater(f->btnSave);
    });
    list->btn_AlterClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(modals.unexpected, 0) << modals.seen.join('|').toStdString();
    EXPECT_EQ(dialogs.lastMessage(), "修改成功！");
    EXPECT_EQ(field(key, "CUL_SUMRMB").toDouble(), 240.0);
    EXPECT_EQ(field(key, "CUL_PAYNAME").toString(), "改后付款方");
    EXPECT_EQ(field(key, "CUL_STARTNUM").toString(), "00000001");
    EXPECT_EQ(field(key, "CUL_SUMFORGMONEY").toDouble(), 0.0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K"), {{"K", key}})
                  .toInt(),
              1);
    EXPECT_FALSE(inStock("00000001"));
}

// A change typed into a recorded invoice is not dropped without a word when the form closes
// unsaved; saved, the form closes at once.
TEST_F(ManualTest, ClosingAChangeAsksBeforeDroppingWhatWasTyped) {
    const QString key = record();
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    list->setTicked(0, true);
    const QString ask = QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？");
    modals.then([&](QWidget *w) {
        auto *f = ModalDriver::as<Tfm_InvoiceAlter_SGP>(w);
        if (!f) return;
        auto &s = *f->Cell_BB;
        s.setFocus();
        s.MoveToCell(4, 9);
        QTest::keyClicks(&s, QStringLiteral("Typed"));
        QTest::keyClick(&s, Qt::Key_Return);
        dialogs.clear();
        dialogs.queueButton(qx::ui::No);
        f->btnClose->click();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(dialogs.messages(), QStringList{ask});
        dialogs.clear();
        dialogs.queueButton(qx::ui::Yes);
        f->btnClose->click();
    });
    list->btn_AlterClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    EXPECT_EQ(field(key, "CUL_PAYNAME").toString(), "青岛海川贸易有限公司");
}

// A change the database refuses, at whichever of its writes, keeps the change window open with
// what was typed, still unsaved: the operator saves it again, or leaves it through the question.
TEST_F(ManualTest, ARefusedChangeKeepsItsWindowAndWhatWasTyped) {
    const QString key = record();
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    list->setTicked(0, true);
    const auto typePayer = [](Tfm_InvoiceAlter_SGP &f, const QString &payer) {
        auto &s = *f.Cell_BB;
        s.setFocus();
        s.MoveToCell(4, 9);
        QTest::keyClicks(&s, payer);
        QTest::keyClick(&s, Qt::Key_Return);
        EXPECT_EQ(s.GetCellString(4, 9, 0), payer);
    };
    // The clean change, its statements recorded.
    std::vector<qx::testing::StatementLog::Statement> log;
    modals.then([&](QWidget *w) {
        auto *f = ModalDriver::as<Tfm_InvoiceAlter_SGP>(w);
        ASSERT_NE(f, nullptr);
        typePayer(*f, QStringLiteral("Clean"));
        qx::testing::StatementLog recorded(&inv());
        f->btnSave->click();
        log = recorded.statements();
    });
    list->btn_AlterClick();
    ASSERT_EQ(dialogs.lastMessage(), "修改成功！");
    const auto state = [&] {
        return rowsOf(inv(), {QStringLiteral("CN_UPINVOICEINFO"), QStringLiteral("CN_UPINVOICEINFO_ITEM")},
                      QStringLiteral("rowid"));
    };
    const QStringList stored = state();
    size_t walked = 0;
    for (size_t i = 0; i < log.size(); ++i) {
        if (!log[i].writes) continue;
        SCOPED_TRACE(log[i].sql.toStdString());
        ++walked;
        const QString typed = QStringLiteral("Typed%1").arg(i);
        modals.then([&](QWidget *w) {
            auto *f = ModalDriver::as<Tfm_InvoiceAlter_SGP>(w);
            ASSERT_NE(f, nullptr);
            typePayer(*f, typed);
            dialogs.clear();
            {
                const auto fault = qx::testing::faultAt(log, i);
                f->btnSave->click();
                EXPECT_GT(fault->hits(), 0);
            }
            EXPECT_TRUE(f->isVisible());
            EXPECT_EQ(f->ModalResult, mrNone);
            EXPECT_EQ(f->Cell_BB->GetCellString(4, 9, 0), typed);
            EXPECT_TRUE(qx::ui::unsavedInputOf(f).pending());
            EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("修改失败！\n原因：磁盘空间不足"))
                << dialogs.messages().join('|').toStdString();
            // Leaving it asks before the change is dropped.
            dialogs.queueButton(qx::ui::Yes);
            f->btnClose->click();
        });
        list->setTicked(0, true);
        list->btn_AlterClick();
        EXPECT_EQ(modals.pending(), 0u);
        EXPECT_EQ(state(), stored);
        EXPECT_TRUE(dialogs.messages().last().contains(QStringLiteral("放弃"))) << dialogs.messages().join('|').toStdString();
    }
    EXPECT_GT(walked, 1u);
    EXPECT_EQ(field(key, "CUL_PAYNAME").toString(), "Clean");

    // Saved again after a refusal, the change lands and the window goes.
    modals.then([&](QWidget *w) {
        auto *f = ModalDriver::as<Tfm_InvoiceAlter_SGP>(w);
        ASSERT_NE(f, nullptr);
        typePayer(*f, QStringLiteral("Again"));
        {
            qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("update CN_UPINVOICEINFO"));
            f->btnSave->click();
        }
        EXPECT_TRUE(f->isVisible());
        f->btnSave->click();
    });
    list->setTicked(0, true);
    list->btn_AlterClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(dialogs.lastMessage(), "修改成功！");
    EXPECT_EQ(field(key, "CUL_PAYNAME").toString(), "Again");
}

// The currency of a hand-written invoice is stored with the id of the name its sheet shows,
// whatever the operator did to that name: each way the sheet offers changes the currency of a
// filled entry, and of a recorded invoice opened for change, and each is then saved. An emptied
// currency is refused or stored without an id, never with the one it showed before. The
// program's own writes to the currency take its id with the name.
TEST_F(ManualTest, WhatIsStoredAsTheCurrencyIsTheIdOfTheNameShown) {
    exec(QStringLiteral("insert into ZN_MCTHISTORY (MCT_ID, MCT_VALUE, MCT_DATE) values ('840', 2, '2012-05-01')"));
    const QString dollar = QStringLiteral("美元");
    const QMap<QString, QString> ids{{m::kYuanName, m::kYuanId}, {dollar, QStringLiteral("840")}};
    const QString clipboard = QApplication::clipboard()->text();
    const int col = m::CurrencyName.col, row = m::CurrencyName.row;
    // What `key` stores as its currency against the name the sheet showed when it was saved.
    const auto expectStored = [&](const QString &key, const QString &shown, bool saved) {
        if (!saved) {
            EXPECT_TRUE(shown.isEmpty()) << "refused with " << shown.toStdString() << ": "
                                         << dialogs.messages().join('|').toStdString();
            return;
        }
        EXPECT_EQ(field(key, QStringLiteral("coalesce(CUL_MONEYTYPE, '')")).toString(), ids.value(shown))
            << "shown: " << shown.toStdString();
    };
    int saved = 0, walked = 0;
    for (const qx::testing::DropCellAction &action : qx::testing::dropCellActions()) {
        SCOPED_TRACE(action.what);
        // A new entry, on the yuan it opens with.
        QString key;
        {
            std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
            auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
            ASSERT_NE(form, nullptr) << dialogs.lastMessage().toStdString();
            ASSERT_TRUE(qx::testing::waitUntilExposed(form));
            fillTwoLines(*form->Cell_BB);
            action.act(*form->Cell_BB, col, row, dollar);
            const QString shown = form->Cell_BB->GetCellString(col, row, 0).trimmed();
            key = saveEntry(*form);
            expectStored(key, shown, !key.isEmpty());
            saved += !key.isEmpty();
            ++walked;
        }
        // A recorded invoice in dollars, changed.
        if (key.isEmpty() || field(key, QStringLiteral("CUL_MONEYTYPE")).toString() != QLatin1String("840")) {
            std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
            auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
            ASSERT_NE(form, nullptr) << dialogs.lastMessage().toStdString();
            fillTwoLines(*form->Cell_BB);
            ASSERT_TRUE(qx::testing::pickFromDropList(*form->Cell_BB, col, row, dollar));
            key = saveEntry(*form);
            ASSERT_FALSE(key.isEmpty()) << dialogs.messages().join('|').toStdString();
        }
        QPointer<Tfm_InvoiceAlter_SGP> change = new Tfm_InvoiceAlter_SGP(nullptr, trans.get(), &user);
        change->SourceFileCode = key;
        change->ModelType = QStringLiteral("018");
        ASSERT_TRUE(Tfm_InvoiceMakeOutParent::prepared(change)) << dialogs.lastMessage().toStdString();
        change->show();
        ASSERT_TRUE(qx::testing::waitUntilExposed(change.data()));
        auto &s = *change->Cell_BB;
        ASSERT_EQ(s.GetCellString(m::CurrencyId.col, m::CurrencyId.row, 0), QStringLiteral("840"));
        action.act(s, col, row, m::kYuanName);
        const QString shown = s.GetCellString(col, row, 0).trimmed();
        // The findings of the sheet's check, if it comes up, are closed as read.
        modals.then([](QWidget *w) { QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection); });
        dialogs.clear();
        change->btnSaveClick();
        modals.clear();
        const bool changed = dialogs.messages().contains(QStringLiteral("修改成功！"));
        if (!changed) {
            EXPECT_EQ(field(key, QStringLiteral("CUL_MONEYTYPE")).toString(), QStringLiteral("840"));
        }
        expectStored(key, shown, changed);
        saved += changed;
        ++walked;
        delete change.data();
    }
    QApplication::clipboard()->setText(clipboard);
    EXPECT_GE(saved * 2, walked) << "half the steps or more leave an invoice the forms save";

    // The program's writes to the currency of an entry.
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(qx::testing::waitUntilExposed(form));
    const auto filling = qx::testing::fillingDropCells(*form->Cell_BB);
    ASSERT_TRUE(filling.contains({col, row}));
    qx::testing::expectProgramWritesKeepNamesAndCodes(*form->Cell_BB, filling);
}

// The confirmation's template opened by its own set-up, as the openers of a template run it, holds
// the currency with its id as the entry's does: a name written with its id takes the id, a name
// written alone leaves none.
// Opened on its own or from the entry it confirms, the confirmation's currency name takes its id
// with it.
TEST_F(ManualTest, ConfirmationKeepsTheCurrencyIdWithItsNameHoweverItIsOpened) {
    Tfm_InvoiceMakeOut_ManualConfirm own(nullptr, trans.get(), &user);
    own.ModelType = QStringLiteral("018");
    own.CellFileName = qx::common::TInvoiceCommonClass::GetCellFileName(own.ModelType);
    own.PsetListValue();
    own.PcellInit();
    ASSERT_GT(own.Cell_BB->workbook().cols(0), m::CurrencyId.col) << dialogs.messages().join('|').toStdString();
    Tfm_InvoiceMakeOut_ManualConfirm fromEntry(nullptr, trans.get(), &user);
    fromEntry.ModelType = QStringLiteral("018");
    ASSERT_TRUE(fromEntry.PcellFormInit(own.Cell_BB)) << dialogs.messages().join('|').toStdString();
    for (Tfm_InvoiceMakeOut_ManualConfirm *confirm : {&own, &fromEntry}) {
        SCOPED_TRACE(confirm == &own ? "on its own" : "from the entry");
        auto &s = *confirm->Cell_BB;
        s.SetDropCellName(m::CurrencyName.col, m::CurrencyName.row, 0, QStringLiteral("美元"), QStringLiteral("840"));
        EXPECT_EQ(s.GetCellString(m::CurrencyId.col, m::CurrencyId.row, 0), QStringLiteral("840"));
        s.SetCellString(m::CurrencyName.col, m::CurrencyName.row, 0, m::kYuanName);
        EXPECT_EQ(s.GetCellString(m::CurrencyId.col, m::CurrencyId.row, 0), QString());
    }
}

TEST_F(ManualTest, ChangeStopsOnAFaultySheet) {
    const QString key = record();
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    list->setTicked(0, true);
    modals.then([](QWidget *w) {
        auto *f = ModalDriver::as<Tfm_InvoiceAlter_SGP>(w);
        if (!f) return;
        f->Cell_BB->SetCellString(4, 9, 0, QString());  // no customer
        ModalDriver::clickLater(f->btnSave);
    });
    // The check's findings come up over the change form, which stays open.
    modals.then([](QWidget *w) { QMetaObject::invokeMethod(w, "close", Qt::QueuedConnection); });
    modals.thenAgain([](QWidget *w) {
        if (auto *f = ModalDriver::as<Tfm_InvoiceAlter_SGP>(w)) ModalDriver::clickLater(f->btnClose);
    });
    list->btn_AlterClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(modals.unexpected, 0) << modals.seen.join('|').toStdString();
    EXPECT_EQ(field(key, "CUL_PAYNAME").toString(), "青岛海川贸易有限公司");
}

// A hand-written form whose template cannot be opened says that and nothing else: it reads no
// currency list and no stored invoice into a sheet that is not there.
TEST_F(ManualTest, AFormWhoseTemplateCannotBeOpenedReadsNothingMore) {
    const QString key = record();
    ASSERT_FALSE(key.isEmpty());
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLNAME='nothere.cll' where ZPT_ID='018'"));
    // Opens a form of the kind on the stored invoice as the openers do.
    const auto opening = [this, &key](auto *form) {
        return [this, &key, form]() mutable {
            QPointer<Tfm_InvoiceMakeOutParent> f = form(trans.get(), &user);
            f->SourceFileCode = key;
            f->ModelType = QStringLiteral("018");
            (void)Tfm_InvoiceMakeOutParent::prepared(f);  // the outcome is read from the messages
            delete f.data();
        };
    };
    const struct {
        const char *form;
        const char *statement;  // what the form would read after opening its template
        std::function<void()> open;
    } cases[] = {
        {"entry", "from ZN_CURRENCYTYPE where MCT_NAME<>",
         opening(+[](qx::common::TInvoiceTrans *t, qx::common::TUserRight *u) -> Tfm_InvoiceMakeOutParent * {
             return new Tfm_InvoiceMakeOutManual(nullptr, t, u);
         })},
        {"change", "left join ZN_CURRENCYTYPE",
         opening(+[](qx::common::TInvoiceTrans *t, qx::common::TUserRight *u) -> Tfm_InvoiceMakeOutParent * {
             return new Tfm_InvoiceAlter_SGP(nullptr, t, u);
         })},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.form);
        dialogs.clear();
        const qx::testing::DatabaseFault read(qx::testing::DatabaseFault::Locked, QString::fromLatin1(c.statement));
        c.open();
        EXPECT_EQ(read.hits(), 0);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("加载数据模板错误【nothere.cll】\n原因：文件不存在")});
    }
}

TEST_F(ManualTest, DeleteGivesTheNumberBackUnlessAReversalNamesIt) {
    const QString normal = record(0);
    const QString reversal = record(1);
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    auto rowOf = [&](const QString &key) {
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->cellText(r, Tfm_InvoiceListParent::colFileCode) == key) return r;
        return -1;
    };
    ASSERT_EQ(list->rowCount(), 2);
    list->setTicked(rowOf(normal), true);
    dialogs.queueButton(qx::ui::Ok);
    list->DOIT_CLICK();
    EXPECT_EQ(dialogs.lastMessage(),
              "该发票已被冲销，请先作废或删除其对应的冲销票,发票代码为:" + kCode + " 发票号码为: 00000002 ！");

    auto deleteRow = [&](const QString &key) {
        list->setTicked(rowOf(key), true);
        dialogs.queueButton(qx::ui::Ok);
        modals.then([](QWidget *w) {
            if (auto *v = ModalDriver::as<Tfm_InvoiceDisableConfirm_SGP>(w)) {
                EXPECT_EQ(v->btnSave->text(), "删除");
                EXPECT_EQ(v->windowTitle(), "手工票删除");
                ModalDriver::clickLater(v->btnSave);
            }
        });
        list->DOIT_CLICK();
        EXPECT_EQ(dialogs.lastMessage(), "删除成功！");
    };
    deleteRow(reversal);
    EXPECT_TRUE(inStock("00000002"));
    deleteRow(normal);
    EXPECT_TRUE(inStock("00000001"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 0);
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 0);
    EXPECT_EQ(list->rowCount(), 0);
}

TEST_F(ManualTest, ListFiltersByTypeUploadAndWholeDays) {
    const QString key = record(0);
    record(2);
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    EXPECT_EQ(list->windowTitle(), "手工票维护");
    EXPECT_EQ(list->rowCount(), 2);
    // The first day of the range keeps the invoices of that day.
    list->dtp_INVDateBegin->setDate(QDate(2012, 5, 10));
    list->dtp_InvDateEnd->setDate(QDate(2012, 5, 10));
    list->cbb_InvType->setCurrentIndex(2);
    list->btn_QryClick();
    EXPECT_EQ(list->rowCount(), 1);
    list->cbb_InvType->setCurrentIndex(3);
    list->cb_IsUpLoad->setCurrentIndex(0);  // uploaded: another batch, or none
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_CURRENTUNLOCKDATE=null where CUL_FILECODE=:K"), {{"K", key}});
    list->btn_QryClick();
    EXPECT_EQ(list->rowCount(), 1);
    list->cb_IsUpLoad->setCurrentIndex(1);
    list->btn_QryClick();
    EXPECT_EQ(list->rowCount(), 1);
    // Text in a filter is a value, never SQL, and its pattern characters stand for themselves.
    for (const char *typed : {"' or '1'='1", "%", "_"}) {
        list->edt_ZIC_INVOICECODE->setText(QString::fromLatin1(typed));
        list->QRY_CLICK();
        EXPECT_EQ(list->rowCount(), 0) << typed;
    }
}

}  // namespace
namespace {
// A new hand-written invoice starts in the yuan at the rate of 1, locked, whatever currency the
// template was last saved with: the list offers every currency, the yuan last; the invoice recorded
// without a change of currency is a yuan invoice.
TEST_F(ManualTest, ANewEntryStartsInTheYuanWhateverTheTemplateHolds) {
    const QString path = folder->file(QStringLiteral("cll/fp018.cll"));
    {
        qx::cell::Workbook book;
        ASSERT_EQ(book.openFile(path, QString()), 1);
        ASSERT_TRUE(book.setCellString(m::CurrencyName.col, m::CurrencyName.row, 0, QStringLiteral("美元")));
        ASSERT_TRUE(book.setCellString(m::CurrencyId.col, m::CurrencyId.row, 0, QStringLiteral("840")));
        ASSERT_TRUE(book.setCellDouble(m::Rate.col, m::Rate.row, 0, 7.1));
        ASSERT_TRUE(book.setCellInput(m::Rate.col, m::Rate.row, 0, qx::cell::InputType::EditableAgain));
        ASSERT_EQ(book.saveFile(path), qx::cell::SaveCode::Saved);
    }
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
    ASSERT_NE(form, nullptr) << dialogs.messages().join('|').toStdString();
    auto &s = *form->Cell_BB;
    EXPECT_EQ(s.GetCellString(m::CurrencyName.col, m::CurrencyName.row, 0), m::kYuanName);
    EXPECT_EQ(s.GetCellString(m::CurrencyId.col, m::CurrencyId.row, 0), m::kYuanId);
    EXPECT_EQ(s.GetCellDouble(m::Rate.col, m::Rate.row, 0), 1);
    EXPECT_EQ(s.GetCellInput(m::Rate.col, m::Rate.row, 0), qx::cell::InputType::Locked);
    EXPECT_EQ(s.workbook().inputRule(m::CurrencyName.col, m::CurrencyName.row, 0).dropItems,
              (QStringList{QStringLiteral("美元"), m::kYuanName}));
    fillTwoLines(s);
    const QString key = saveEntry(*form);
    ASSERT_FALSE(key.isEmpty()) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(field(key, "CUL_MONEYTYPE").toString(), m::kYuanId);
    EXPECT_EQ(field(key, "CUL_EXCHANGERATE").toDouble(), 1.0);
    EXPECT_EQ(field(key, "CUL_SUMRMB").toDouble(), 350.0);
}
}  // namespace
