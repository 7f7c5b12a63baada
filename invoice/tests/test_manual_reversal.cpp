// The reversal of recorded hand-written invoices by a new reversal invoice, and the two lists of
// the void and the reversal, driven directly.
#include "test_manual_support.h"

#include "qx/testing/Faults.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QTimer>

#include <functional>

namespace {

// Queued modal callbacks run in the order the windows appear. Each callback returns without acting
// when handed a window of another type.
class ManualReversalTest : public ManualTest {
protected:
    // A normal invoice (number 1) of an earlier batch: the current batch moved on.
    QString uploadedInvoice() {
        // Records invoice 1, then moves to the next batch so the invoice counts as uploaded.
        // Without that step the reversal is refused as not uploaded. The dialog log is cleared so
        // later checks see only the reversal's messages.
        const QString key = record(0);
        nextBatch();
        dialogs.clear();
        return key;
    }
    // Approves the reversal form, then the reversal invoice, checking what it shows.
    void approveReversal() {
        // First callback: the reversal form, shown read-only with its group box hidden. RD_SHYPYES
        // is checked before Save.
        modals.then([](QWidget *w) {
            auto *f = ModalDriver::as<Tfm_InvoiceChargeOff_SGP>(w);
            if (!f) return;
            EXPECT_EQ(f->windowTitle(), "手工票冲销");
            EXPECT_TRUE(f->Cell_BB->WorkbookReadonly());
            EXPECT_TRUE(f->RzGroupBox1->isHidden());
            f->RD_SHYPYES->setChecked(true);
            ModalDriver::clickLater(f->btnSave);
        });
        // Second callback: the confirmation. It names the source code and number, puts the
        // reversal on the lot's next number, and shows both line prices negated and a total of
        // -350.
        modals.then([](QWidget *w) {
            auto *c = ModalDriver::as<Tfm_InvoiceChargeOff_SGP_Confirm>(w);
            if (!c) return;
            auto &s = *c->Cell_BB;
            EXPECT_EQ(c->windowTitle(), "手工票冲销确认");
            EXPECT_EQ(s.GetCellString(2, 2, 0), kCode);
            EXPECT_EQ(s.GetCellString(3, 2, 0), "00000001");
            EXPECT_EQ(s.GetCellString(4, 8, 0), "00000002");  // the next paper form of the lot
            EXPECT_EQ(s.GetCellString(4, 25, 0), "原票代码：" + kCode + "原票号码：00000001");
            EXPECT_EQ(s.GetCellDouble(10, 11, 0), -100);
            EXPECT_EQ(s.GetCellDouble(10, 12, 0), -150);
            EXPECT_EQ(s.GetCellDouble(15, 16, 0), -350);
            ModalDriver::clickLater(c->btnSave);
        });
    }
    // File code of the type-'1' invoice whose source start number is the given number. Empty when
    // there is none.
    QString reversalOf(const QString &number) {
        return scalar(QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO where CUL_SOURSTARTNUM=:N and "
                                     "CUL_INVOICETYPE='1'"),
                      {{QStringLiteral("N"), number}})
            .toString();
    }
    // Both queued callbacks must have been used, with no other window seen. The reversal is stored
    // on number 2: it names its source code, is not blanked, carries the reversed invoice's
    // currency, and its item footers also total -350. Number 2 leaves stock; number 3 stays.
    void expectReversalRecorded() {
        EXPECT_EQ(modals.pending(), 0u);
        EXPECT_EQ(modals.unexpected, 0) << modals.seen.join('|').toStdString();
        const QString key = reversalOf(QStringLiteral("00000001"));
        ASSERT_FALSE(key.isEmpty()) << dialogs.messages().join('|').toStdString();
        EXPECT_TRUE(dialogs.messages().contains("开具冲销手工票成功！"));
        EXPECT_EQ(field(key, "CUL_STARTNUM").toString(), "00000002");
        EXPECT_EQ(field(key, "CUL_SOURINVOICECODE").toString(), kCode);
        EXPECT_EQ(field(key, "CUL_MODELTYPE").toString(), "018");
        EXPECT_EQ(field(key, "ZBI_INVOICECODE").toString(), "P7111");
        EXPECT_EQ(field(key, "CUL_IFRECVSOURINVOICE").toString(), "1");
        EXPECT_EQ(field(key, "CUL_IFPATCHINVOICE").toString(), "0");
        EXPECT_TRUE(field(key, "CUL_BLANKOUTDATE").isNull());
        EXPECT_EQ(field(key, "CUL_SUMRMB").toDouble(), -350.0);
        EXPECT_EQ(field(key, "CUL_MONEYTYPE").toString(), m::kYuanId);  // the reversed invoice's currency
        EXPECT_EQ(field(key, "CUL_INVOICEDATE").toString(), "2012-05-10 00:00:00");
        EXPECT_EQ(field(key, "CUL_CURRENTUNLOCKDATE").toString(), "2012-06-01 00:00:00");
        EXPECT_EQ(scalar(QStringLiteral("select sum(CULS_FOOTSUMRMB) from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K"),
                         {{"K", key}})
                      .toDouble(),
                  -350.0);
        EXPECT_FALSE(inStock("00000002"));
        EXPECT_TRUE(inStock("00000003"));
    }
};

// The charge-off button is hidden, but calling its handler directly still performs the reversal.
TEST_F(ManualReversalTest, HiddenButtonRecordsTheNegatedReversalOnTheNextNumber) {
    uploadedInvoice();
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_TRUE(list->btn_ChargeOff->isHidden());
    list->setTicked(0, true);
    approveReversal();
    list->btn_ChargeOffClick();
    expectReversalRecorded();
    // Once reversed, never again; the reversal itself is no normal invoice.
    list->btn_QryClick();
    ASSERT_EQ(list->rowCount(), 2);
    // Ticks one row at a time. The normal row (type "0") is refused as already reversed; the
    // reversal row is refused as not a normal invoice. The row count stays at 2.
    for (int row = 0; row < 2; ++row) {
        for (int r = 0; r < 2; ++r) list->setTicked(r, r == row);
        list->btn_ChargeOffClick();
        EXPECT_EQ(dialogs.lastMessage(), list->cellText(row, Tfm_InvoiceListParent::colInvoiceType) == "0"
                                             ? "该发票已被冲销过，不能再次冲销！"
                                             : "只有正常票才能被冲销,做废票和冲销票不能被冲销！");
    }
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 2);
}

TEST_F(ManualReversalTest, RefusalsBeforeTheFormsChangeNothing) {
    // Each case prepares state on top of a fresh recording and expects a refusal before any window
    // opens.
    struct Case {
        const char *name;
        std::function<void()> setUp;
        bool tick;
        QString message;
    };
    const std::vector<Case> cases = {
        {"nothing ticked", [this] { nextBatch(); }, false, "请选择您要冲销的发票！"},
        {"not uploaded", [] {}, true, "该发票未上传,不能被冲销！"},
        {"client locked",
         [this] {
             nextBatch();
             exec(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='1'"));
             trans->PRefresh();
         },
         true, "客户端已锁定，不能冲销！"},
        {"another kind in use",
         [this] {
             nextBatch();
             // Swaps the lots: V7 is stopped and V1 is in use, so the lot in use has a different
             // kind from the invoice.
             exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='4' where CNSL_VOUCHERNUM='V7'"));
             exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='2' where CNSL_VOUCHERNUM='V1'"));
             trans->PRefresh();
         },
         true, "当前启用号段的发票编号与您要冲销发票的发票编号不同，请启用与之匹配的号段！"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Resets for each case: no invoices, client unlocked with a fresh unlock date, V7 in use
        // and V1 stopped. PRefresh reloads the transaction's state from these rows.
        exec(QStringLiteral("delete from CN_UPINVOICEINFO"));
        exec(QStringLiteral("delete from CN_UPINVOICEINFO_ITEM"));
        exec(QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='2', CUL_CURRENTUNLOCKDATE=:D"),
             {{QStringLiteral("D"), unlockDate()}});
        exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='4' where CNSL_VOUCHERNUM='V1'"));
        exec(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='2' where CNSL_VOUCHERNUM='V7'"));
        trans->PRefresh();
        record(0);
        c.setUp();
        std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
        ASSERT_EQ(list->rowCount(), 1);
        list->setTicked(0, c.tick);
        const qint64 before = count(QStringLiteral("CN_UPINVOICEINFO"));
        // Window and row counts are taken just before the click. A refusal must leave both
        // unchanged.
        const qsizetype windows = modals.seen.size();
        list->btn_ChargeOffClick();
        EXPECT_EQ(dialogs.lastMessage(), c.message);
        EXPECT_EQ(modals.seen.size(), windows) << modals.seen.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), before);
    }
}

// The confirmation's number is set to the reversed invoice's own number. The save is refused and
// the window stays open.
TEST_F(ManualReversalTest, ANumberAlreadyRecordedKeepsTheConfirmationOpen) {
    uploadedInvoice();
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    list->setTicked(0, true);
    modals.then([](QWidget *w) {
        if (auto *f = ModalDriver::as<Tfm_InvoiceChargeOff_SGP>(w)) ModalDriver::clickLater(f->btnSave);
    });
    modals.then([](QWidget *w) {
        auto *c = ModalDriver::as<Tfm_InvoiceChargeOff_SGP_Confirm>(w);
        if (!c) return;
        c->Cell_BB->SetCellString(4, 8, 0, QStringLiteral("00000001"));  // the reversed invoice's own number
        ModalDriver::clickLater(c->btnSave);
        // Refused, it stays open: cancel it.
        QTimer::singleShot(0, c, [c] {
            EXPECT_TRUE(c->isVisible());
            ModalDriver::clickLater(c->btnClose);
        });
    });
    list->btn_ChargeOffClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_TRUE(dialogs.messages().contains("该发票已冲销，不允许再次冲销！"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_TRUE(inStock("00000002"));
}

// A reversal the database refuses keeps its confirmation open, nothing recorded: the operator can
// record it again; leaving it ends the reversal form as well.
TEST_F(ManualReversalTest, ARefusedReversalKeepsTheConfirmationOpen) {
    uploadedInvoice();
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    list->setTicked(0, true);
    modals.then([](QWidget *w) {
        if (auto *f = ModalDriver::as<Tfm_InvoiceChargeOff_SGP>(w)) ModalDriver::clickLater(f->btnSave);
    });
    bool stayedOpen = false;
    modals.then([&](QWidget *w) {
        auto *c = ModalDriver::as<Tfm_InvoiceChargeOff_SGP_Confirm>(w);
        if (!c) return;
        {
            // The fault lasts only for this block and only on the item table. Save is clicked
            // directly, not queued, so the fault is in effect while the save runs. hits() above
            // zero shows the save reached the item insert.
            qx::testing::DatabaseFault full(qx::testing::DatabaseFault::DiskFull, QStringLiteral("CN_UPINVOICEINFO_ITEM"));
            c->btnSave->click();
            EXPECT_GT(full.hits(), 0);
        }
        // ModalResult still mrNone means the failed save did not end the confirmation.
        stayedOpen = c->isVisible() && c->ModalResult == mrNone;
        c->btnClose->click();
    });
    list->btn_ChargeOffClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_TRUE(stayedOpen);
    // The failure message carries its reason on a new line.
    EXPECT_TRUE(dialogs.messages().join('|').contains(QStringLiteral("\n原因：磁盘空间不足")))
        << dialogs.messages().join('|').toStdString();
    EXPECT_FALSE(dialogs.messages().contains("开具冲销手工票成功！"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1);
    EXPECT_TRUE(inStock("00000002"));
}

// The invoice recorded second stays in the current batch and is not listed. Number 2 is taken, so
// the reversal is expected on number 3.
TEST_F(ManualReversalTest, ReversalListShowsUploadedHandWrittenInvoicesOnly) {
    uploadedInvoice();
    record(0);  // the current batch: not listed
    std::unique_ptr<Tfm_InvoiceListSGPChageOff> list(
        Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceListSGPChageOff>(nullptr, trans.get(), &user));
    EXPECT_EQ(list->windowTitle(), "发票冲销");
    EXPECT_EQ(list->btn_DOIT->text(), "冲销");
    EXPECT_TRUE(list->edt_YWTMSMQ->isHidden());
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceListParent::colNumber), "00000001");
    list->setTicked(0, true);
    modals.then([](QWidget *w) {
        if (auto *f = ModalDriver::as<Tfm_InvoiceChargeOff_SGP>(w)) {
            f->RD_SHYPYES->setChecked(true);
            ModalDriver::clickLater(f->btnSave);
        }
    });
    modals.then([](QWidget *w) {
        if (auto *c = ModalDriver::as<Tfm_InvoiceChargeOff_SGP_Confirm>(w)) {
            EXPECT_EQ(c->Cell_BB->GetCellString(4, 8, 0), "00000003");
            ModalDriver::clickLater(c->btnSave);
        }
    });
    list->DOIT_CLICK();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(dialogs.lastMessage(), "冲销成功！");
    EXPECT_FALSE(reversalOf(QStringLiteral("00000001")).isEmpty());
    EXPECT_EQ(list->rowCount(), 0);  // reversed: off the list
    EXPECT_FALSE(inStock("00000003"));
}

// This list voids the row in place rather than deleting it.
TEST_F(ManualReversalTest, VoidListVoidsInPlaceAndKeepsTheNumberOut) {
    const QString key = record(0);
    std::unique_ptr<Tfm_InvoiceListDisable> list(
        Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceListDisable>(nullptr, trans.get(), &user));
    EXPECT_EQ(list->windowTitle(), "手工票作废");
    EXPECT_EQ(list->btn_DOIT->text(), "作废");
    ASSERT_EQ(list->rowCount(), 1);
    list->DOIT_CLICK();
    EXPECT_EQ(dialogs.lastMessage(), "请选择您要作废的发票！");
    list->setTicked(0, true);
    // Cancelled at the question, then at the view: nothing changes.
    dialogs.queueButton(qx::ui::Cancel);
    list->DOIT_CLICK();
    dialogs.queueButton(qx::ui::Ok);
    modals.then([](QWidget *w) {
        if (auto *v = ModalDriver::as<Tfm_InvoiceDisableConfirm_SGP>(w)) ModalDriver::clickLater(v->btnClose);
    });
    list->DOIT_CLICK();
    EXPECT_EQ(field(key, "CUL_INVOICETYPE").toString(), "0");
    dialogs.queueButton(qx::ui::Ok);
    modals.then([](QWidget *w) {
        if (auto *v = ModalDriver::as<Tfm_InvoiceDisableConfirm_SGP>(w)) {
            EXPECT_EQ(v->btnSave->text(), "作废");
            ModalDriver::clickLater(v->btnSave);
        }
    });
    list->DOIT_CLICK();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(dialogs.lastMessage(), "作废成功！");
    // After the void: type "2", state "0", the voiding user and date set, the row gone from the
    // list, and number 1 still out of stock.
    EXPECT_EQ(field(key, "CUL_INVOICETYPE").toString(), "2");
    EXPECT_EQ(field(key, "CUL_INVOICESTATE").toString(), "0");
    EXPECT_EQ(field(key, "CUL_BLANKOUTUSER").toString(), "001");
    EXPECT_EQ(field(key, "CUL_BLANKOUTDATE").toString(), "2012-05-10");
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_FALSE(inStock("00000001"));
}

// The void of the hidden "作废" button: a normal invoice that a recorded reversal names is refused,
// and stays as it was; the reversal itself may be voided.
TEST_F(ManualReversalTest, VoidOfAReversedInvoiceIsRefused) {
    // The second recording is a reversal naming number 1 as its source. It takes number 2, which
    // the refusal message quotes.
    const QString normal = record(0);
    const QString reversal = record(1);  // names number 1 as its source
    std::unique_ptr<Tfm_InvoiceListMgr> list(openList());
    ASSERT_EQ(list->rowCount(), 2);
    // Ticks only the row whose file code matches, unticking every other row.
    auto tick = [&](const QString &key) {
        for (int r = 0; r < list->rowCount(); ++r)
            list->setTicked(r, list->cellText(r, Tfm_InvoiceListParent::colFileCode) == key);
    };
    tick(normal);
    // Ok is queued, yet the refusal comes before any window opens, and the normal invoice is left
    // untouched.
    dialogs.queueButton(qx::ui::Ok);
    const qsizetype windows = modals.seen.size();
    list->btn_DisableClick();
    EXPECT_EQ(dialogs.lastMessage(),
              "该发票已被冲销，请先作废或删除其对应的冲销票,发票代码为:" + kCode + " 发票号码为: 00000002 ！");
    EXPECT_EQ(modals.seen.size(), windows) << modals.seen.join('|').toStdString();
    EXPECT_EQ(field(normal, "CUL_INVOICETYPE").toString(), "0");
    EXPECT_TRUE(field(normal, "CUL_BLANKOUTUSER").toString().isEmpty());

    tick(reversal);
    dialogs.queueButton(qx::ui::Ok);
    modals.then([](QWidget *w) {
        if (auto *v = ModalDriver::as<Tfm_InvoiceDisableConfirm_SGP>(w)) ModalDriver::clickLater(v->btnSave);
    });
    list->btn_DisableClick();
    EXPECT_EQ(modals.pending(), 0u);
    EXPECT_EQ(dialogs.lastMessage(), "作废成功！");
    // The voided reversal ends with type "2" and state "1".
    EXPECT_EQ(field(reversal, "CUL_INVOICETYPE").toString(), "2");
    EXPECT_EQ(field(reversal, "CUL_INVOICESTATE").toString(), "1");
    EXPECT_EQ(field(normal, "CUL_INVOICETYPE").toString(), "0");
}

}  // namespace
