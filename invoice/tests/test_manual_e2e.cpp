// A new user's way through the sample package: import it, put the hand-written lot into use,
// record a hand-written invoice, change it, delete it, correct and stop the lot, and lock the
// client. Pictures of the windows go to QX_SCREENSHOT_DIR when it is set.
#include "test_list_support.h"

#include "qx/Settings.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceDataInit.h"
#include "qx/common/Trans.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/invoice/InvoiceManual.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

using namespace qx::invoice;

namespace {

// Taxpayer the sample package is built for. After the import, PointInvoiceDb switches the client
// to this taxpayer's database before any lot or template is read.
const QString kTaxpayer = QStringLiteral("Z0000001");
// Code of the hand-written lot. inStock looks numbers up under it, and the entry form is expected
// to show it in cell (4,7).
const QString kHandCode = QStringLiteral("133010920002");

// Saves a PNG of the widget's current rendering into the directory named by the environment
// variable. If the variable is unset or empty, it returns before grabbing, so ordinary runs write
// no files. mkpath creates any missing directories on each call.
void shoot(QWidget *w, const QString &name) {
    const QByteArray dir = qgetenv("QX_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(QString::fromLocal8Bit(dir));
    w->grab().save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Client fixture with templates, certificates, version 3309 and a fixed clock, with statements on
// the invoice database. The test owns the transaction object in inv_ and the operator in user, and
// hands both to every form it opens.
class NewUserTest : public qx::testing::ClientFixture {
protected:
    NewUserTest()
        : ClientFixture(qx::testing::ClientSetup()
                            .withTemplates()
                            .withCertificates()
                            .withVersion(QStringLiteral("3309"))
                            .at(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0)))
                            .statementsOn(qx::testing::Database::Invoice)) {}
    // Pending events are processed first, so queued timers and deferred work of the closed windows
    // run while inv_ still exists. inv_ is then destroyed before the base fixture's teardown runs.
    void TearDown() override {
        QApplication::processEvents();
        inv_.reset();
        ClientFixture::TearDown();
    }
    // Asks the stock account for the one-number range [number, number] of kind P7111 under the
    // hand-written code. A non-empty answer means the number is still in stock.
    bool inStock(const QString &number) {
        qx::common::T_InvoiceAccount account(inv());
        return !account.f_getoutaccount("P7111", kHandCode, number, number, 1, 0, 1).empty();
    }
    // Null until the import has committed and the client points at the taxpayer's database.
    std::unique_ptr<qx::common::TInvoiceTrans> inv_;
    qx::common::TUserRight user;
};

// The password hash set on this operator is what the unlock box at the end compares against.
TEST_F(NewUserTest, SamplePackageToHandWrittenInvoiceAndBack) {
    // The sample package with its hand-written lot, imported as the login window does.
    qx::bureau::PackageDescription d = qx::bureau::sampleDescription(
        kTaxpayer, QStringLiteral("3309"), QDateTime(QDate(2012, 5, 1), QTime(8, 0, 0)));
    // With the extra lot the package carries two lots, which is why the lots form is expected to
    // list two rows.
    qx::bureau::addHandWrittenLot(d);
    QTemporaryDir packages;
    // The package is written into a QTemporaryDir, which removes it when the test ends.
    const QString package = qx::bureau::writePackage(d, bureau(), packages.path());
    // Both import pauses are overridden to zero, so LoadFromCSHFile runs without waiting between
    // steps.
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
    qx::common::TTrans tt;
    qx::common::TInvoice_DataInit_Con con(nullptr, nullptr, &tt);
    ASSERT_EQ(con.LoadFromCSHFile(package, *dm, nullptr), qx::common::TInvoice_DataInit_Con::Outcome::Committed);
    ASSERT_TRUE(con.errors().errors().isEmpty()) << con.errors().errors().join('|').toStdString();
    // The template check that follows confirms the import also brought the print templates into
    // the taxpayer's database.
    ASSERT_TRUE(qx::common::TInvoiceCommonClass::PointInvoiceDb(kTaxpayer));
    ASSERT_EQ(scalar(QStringLiteral("select ZPT_CELLNAME from ZN_PRINTTEMPLATE where ZPT_ID='018'")).toString(),
              "fp018.cll");
    inv_ = std::make_unique<qx::common::TInvoiceTrans>(*dm);
    ASSERT_EQ(inv_->LoadFromDB(), 1);
    user.SetUSERID(QStringLiteral("admin"));
    user.SetUSERNAME(QStringLiteral("管理员"));
    // The hash is of "Secret1". Later, the lock box refuses "secret1" and accepts this exact text.
    user.SetPASSWORD(qx::common::hashOperatorPassword(QStringLiteral("Secret1")));
    // Imported lots wait to be put into use.
    ASSERT_TRUE(inv_->CurInUseSellList.empty());

    // 发票资源管理: put the hand-written lot into use.
    std::unique_ptr<Tfm_InvoiceMgr> lotsForm(Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceMgr>(nullptr, inv_.get(), &user));
    ASSERT_EQ(lotsForm->rowCount(), 2);
    // Finds the lot by its kind column, not by position, so the order of the two rows does not
    // matter. It yields -1 if no P7111 row exists.
    auto lotRow = [&] {
        for (int r = 0; r < lotsForm->rowCount(); ++r)
            if (lotsForm->cellText(r, Tfm_InvoiceMgr::colKind) == "P7111") return r;
        return -1;
    };
    EXPECT_EQ(lotsForm->cellText(lotRow(), Tfm_InvoiceMgr::colKindName), "服务（百元）发票");
    lotsForm->setTicked(lotRow(), true);
    // The queued Yes answers the question that btn_StartClick asks before putting the ticked lot
    // into use.
    dialogs.queueButton(qx::ui::Yes);
    lotsForm->btn_StartClick();
    ASSERT_EQ(dialogs.lastMessage(), "启用号段成功！");
    ASSERT_FALSE(inv_->CurInUseSellList.empty());
    lotsForm->resize(900, 400);
    shoot(lotsForm.get(), QStringLiteral("lots"));

    // 手工发票录入: two lines, saved and confirmed.
    std::unique_ptr<Tfm_InvoiceListMgr> list(Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceListMgr>(nullptr, inv_.get(), &user));
    // btn_AddClick returns the entry form, or null when no lot can issue. In that case the last
    // message says why; see the stopped lot below.
    auto *entry = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
    ASSERT_NE(entry, nullptr) << dialogs.lastMessage().toStdString();
    auto &s = *entry->Cell_BB;
    // The form prefills the lot's code and its first unused number.
    EXPECT_EQ(s.GetCellString(4, 7, 0), kHandCode);
    EXPECT_EQ(s.GetCellString(4, 8, 0), "00000001");
    s.SetCellString(4, 9, 0, QStringLiteral("青岛海川贸易有限公司"));
    s.SetCellString(2, 11, 0, QStringLiteral("咨询费"));
    // The two lines are 2 at 100 and 1 at 150, giving the 350.00 the list shows later.
    // CalculateAll recomputes the sheet before the save reads it.
    s.SetCellDouble(9, 11, 0, 2);
    s.SetCellDouble(10, 11, 0, 100);
    s.SetCellString(2, 12, 0, QStringLiteral("资料费"));
    s.SetCellDouble(9, 12, 0, 1);
    s.SetCellDouble(10, 12, 0, 150);
    s.CalculateAll();
    entry->resize(1200, 800);
    shoot(entry, QStringLiteral("handwritten_entry"));
    // The confirmation shows what the entry form shows: the payee, the point, the tax office and
    // the operator too.
    const std::pair<int, int> contextCells[] = {{4, 21}, {11, 21}, {11, 23}, {4, 24}, {11, 24}, {2, 26}, {3, 26}};
    // Each of these cells must already be filled on the entry form; the confirmation callback then
    // compares the same cells.
    for (const auto &[col, row] : contextCells) EXPECT_FALSE(s.GetCellString(col, row, 0).isEmpty()) << col << "," << row;
    {
        // The confirmation is modal inside btnSaveClick. The driver's callback inspects it and
        // queues the Save click, so control returns here only after the confirmation closes.
        ModalDriver driver;
        driver.then([&](QWidget *w) {
            if (auto *c = ModalDriver::as<Tfm_InvoiceMakeOut_ManualConfirm>(w)) {
                for (const auto &[col, row] : contextCells)
                    EXPECT_EQ(c->Cell_BB->GetCellString(col, row, 0), s.GetCellString(col, row, 0)) << col << "," << row;
                // Cell (3,26) carries the operator's user name.
                EXPECT_EQ(c->Cell_BB->GetCellString(3, 26, 0), "管理员");
                c->resize(1200, 800);
                shoot(c, QStringLiteral("handwritten_confirm"));
                ModalDriver::clickLater(c->btnSave);
            }
        });
        entry->btnSaveClick();
        EXPECT_EQ(driver.unexpected, 0);
    }
    EXPECT_EQ(dialogs.lastMessage(), "开票成功！");
    // The form shows the next number of the lot.
    EXPECT_EQ(s.GetCellString(4, 8, 0), "00000002");
    entry->close();
    // Recording the invoice takes number 1 out of stock.
    EXPECT_FALSE(inStock("00000001"));
    list->btn_QryClick();
    ASSERT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceListParent::colNumber), "00000001");
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceListParent::colSumRmb), "350.00");
    list->resize(1200, 500);
    shoot(list.get(), QStringLiteral("handwritten_list"));

    // Change an amount and drop a line.
    list->setTicked(0, true);
    {
        ModalDriver driver;
        driver.then([](QWidget *w) {
            if (auto *f = ModalDriver::as<Tfm_InvoiceAlter_SGP>(w)) {
                f->Cell_BB->SetCellDouble(10, 11, 0, 130);
                for (int col : {2, 5, 9, 10}) f->Cell_BB->SetCellString(col, 12, 0, QString());
                ModalDriver::clickLater(f->btnSave);
            }
        });
        list->btn_AlterClick();
    }
    EXPECT_EQ(dialogs.lastMessage(), "修改成功！");
    EXPECT_EQ(list->cellText(0, Tfm_InvoiceListParent::colSumRmb), "260.00");
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO_ITEM")), 1);

    // Delete: the number goes back into stock.
    list->setTicked(0, true);
    // Ok answers the question. The driver then approves the confirmation view that DOIT_CLICK
    // opens on this list.
    dialogs.queueButton(qx::ui::Ok);
    {
        ModalDriver driver;
        driver.then([](QWidget *w) {
            if (auto *v = ModalDriver::as<Tfm_InvoiceDisableConfirm_SGP>(w)) ModalDriver::clickLater(v->btnSave);
        });
        list->DOIT_CLICK();
    }
    EXPECT_EQ(dialogs.lastMessage(), "删除成功！");
    EXPECT_TRUE(inStock("00000001"));
    EXPECT_EQ(list->rowCount(), 0);

    // Correct the current number: seven digits, a used number and one outside the lot refused.
    {
        // Number 3 is taken out of stock and committed directly, so the correction dialog sees it
        // as used.
        qx::db::Transaction t(inv());
        qx::common::T_InvoiceAccount account(inv());
        ASSERT_EQ(account.f_accountout("P7111", kHandCode, "00000003", "00000003", 1, "", "0", 0, 1), 0);
        t.commit();
    }
    // Rows are reloaded so the lot row reflects the stock change, and the row is ticked again.
    lotsForm->RefreshList();
    lotsForm->setTicked(lotRow(), true);
    // withModal runs the click and hands the dialog it opens to the callback. It returns whether a
    // dialog was shown.
    const bool shown = qx::testing::withModal([&] { lotsForm->btn_AlterClick(); }, [&](QDialog *dlg) {
        auto *m = qobject_cast<Tfm_MDFy *>(dlg);
        ASSERT_NE(m, nullptr);
        // Each entry is refused with its own message: seven digits, the used number 3, and number
        // 51. The fourth entry, 00000005, is accepted.
        for (const auto &[typed, refusal] : {std::pair{"0000005", "当前号码为8位！"},
                                             std::pair{"00000003", "号码已使用，请重新选择！"},
                                             std::pair{"00000051", "号码不在号段内！"}}) {
            m->edt_FPCURHM->setText(QString::fromLatin1(typed));
            m->RzBitBtn4Click();
            EXPECT_EQ(dialogs.lastMessage(), QString::fromUtf8(refusal));
        }
        m->edt_FPCURHM->setText(QStringLiteral("00000005"));
        m->RzBitBtn4Click();
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(dialogs.lastMessage(), "更新号段成功！");
    EXPECT_EQ(inv_->CurInUseSellList.front().CNSL_CURRENTINVOICECODE, "00000005");

    // Stop the lot: issuing is refused until one is put into use again.
    lotsForm->setTicked(lotRow(), true);
    // Yes answers the stop question. With no lot in use, btn_AddClick returns null and explains
    // why.
    dialogs.queueButton(qx::ui::Yes);
    lotsForm->btn_StopClick();
    EXPECT_EQ(dialogs.lastMessage(), "停用号段成功！");
    EXPECT_EQ(list->btn_AddClick(), nullptr);
    EXPECT_EQ(dialogs.lastMessage(), "当前没有可用的号段，请在发票资源管理中进行维护！");

    // Lock and unlock: Esc leaves the box up; the right password closes it.
    bool locked = false;
    // RunOperationLock first shows the query window. This zero timer fires inside its event loop.
    // The inner timer is queued before btn_OKClick opens the lock box, so it fires inside the
    // box's own loop. Escape and the wrong-case password both leave the box visible; the exact
    // password closes it.
    QTimer::singleShot(0, [&] {
        auto *q = qobject_cast<Tfm_SDQRY *>(QApplication::activeModalWidget());
        ASSERT_NE(q, nullptr);
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<Tfm_SD *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            locked = true;
            box->resize(300, 120);
            shoot(box, QStringLiteral("unlock"));
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box, &esc);
            EXPECT_TRUE(box->isVisible());
            box->edt_psw->setText(QStringLiteral("secret1"));
            box->btn_OKClick();
            EXPECT_TRUE(box->isVisible());
            box->edt_psw->setText(QStringLiteral("Secret1"));
            box->btn_OKClick();
        });
        q->btn_OKClick();
    });
    // Blocks until the lock box closes. locked is set only if the box appeared.
    RunOperationLock(nullptr, inv_.get(), &user);
    EXPECT_TRUE(locked);
    // The last message is the refusal of the lowercase attempt; accepting the right password adds
    // no message.
    EXPECT_EQ(dialogs.lastMessage(), "密码错误！");
}

}  // namespace
