// A new user's way from a fresh program folder to a printed invoice, through the screens only:
// the bureau's sample package imported through the import window, the administrator adding an
// operator and granting him the number lots and issuing, the operator putting the ordinary lot
// into use, issuing an invoice on the issue form and printing it (to PDF); then a hand-written
// invoice on the hand-written lot, and an invoice from the sample external data file. A picture of
// each step goes to QX_SCREENSHOT_DIR when it is set (scripts/screenshots sets it).
#include "test_nav_fixture.h"

#include "qx/Settings.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/cellview/TCell.h"
#include "qx/invoice/ExtData.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/invoice/InvoiceManual.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/Operators.h"
#include "qx/invoice/PrintHint.h"
#include "qx/main/ImpResult.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/Retrieve.h"
#include "qx/main/SysManaNav.h"
#include "qx/testing/Pdf417Scan.h"
#include "qx/testing/Support.h"

#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace qx::main;

namespace {

const QString kFirstTaxpayer = QStringLiteral("Z0000001");

// The window as the user sees it at this step, numbered in the order of the steps.
void shoot(QWidget *w, const QString &name) { qx::testing::walkStep(w, QStringLiteral("first-invoice"), name); }

class FirstInvoice : public NavFixture {
protected:
    FirstInvoice()
        : NavFixture(qx::testing::ClientSetup().withCertificates().withTemplates().withVersion(QStringLiteral("3309"))) {}

    void SetUp() override {
        NavFixture::SetUp();
        ASSERT_TRUE(pdfDir.isValid());
    }
    bool logIn(const QString &user, const QString &password) {
        newLoginWindow();
        // Shown first: its activation fills the taxpayer list anew.
        login->show();
        settle();
        chooseTaxpayer(kFirstTaxpayer);
        // The taxpayer's choice fills in the administrator (the README says so).
        EXPECT_EQ(login->Edt_User->text(), QStringLiteral("admin"));
        typeCredentials(user, password);
        shoot(login.get(), QStringLiteral("login-") + user);
        login->RzBitBtn1Click();
        return login->loggedIn();
    }
    // Presses a panel's item; a modal window it brings up is handed to `answer`, which closes it.
    static bool pressWithModal(qx::main::TNavPanel &panel, const QString &group, const QString &item,
                               const std::function<void(QWidget *)> &answer) {
        QPushButton *b = panel.groupBar->item(group, item);
        EXPECT_NE(b, nullptr) << item.toStdString();
        EXPECT_TRUE(b && b->isEnabled()) << item.toStdString();
        if (!b || !b->isEnabled()) return false;
        return withModal([b] { b->click(); }, answer);
    }
    QStringList pdfs() const {
        QStringList files;
        for (const QString &f : QDir(pdfDir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
            files << pdfDir.filePath(f);
        return files;
    }

    QTemporaryDir pdfDir;
    qx::testing::ScopedEnv printTo{"QX_PRINT_PDF", pdfDir.path().toLocal8Bit()};
};

TEST_F(FirstInvoice, FromTheSamplePackageToAPrintedInvoice) {
    // 1. The sample package through the import window.
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
    qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
    QTemporaryDir packages;
    const QDateTime batch(QDate(2012, 5, 1), QTime(8, 0, 0));
    qx::bureau::PackageDescription sample = qx::bureau::sampleDescription(kFirstTaxpayer, QStringLiteral("3309"), batch);
    qx::bureau::addHandWrittenLot(sample);
    {
        TFrmRetrieve window;
        window.showResult = [](Tfm_ImpResult &result) {
            result.show();
            shoot(&result, QStringLiteral("import-result"));
        };
        dialogs.queueFile(qx::bureau::writePackage(sample, bureau(), packages.path()));
        window.btnImportClick();
        ASSERT_TRUE(window.lastErrors().isEmpty()) << window.lastErrors().join(QStringLiteral("; ")).toStdString();
    }
    // The sample carries stamp-tax items: the stamp-tax return's item column has its list.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(BTI_NAME,'|') from (select BTI_NAME from T_STAMP_TOTAL "
                                    "where RTP_ID=:R order by BTI_ID)"),
                     {{QStringLiteral("R"), kFirstTaxpayer}})
                  .toString(),
              QStringLiteral("购销合同|借款合同|权利、许可证照"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from T_STAMP_HD where RTP_ID=:R"), {{QStringLiteral("R"), kFirstTaxpayer}})
                  .toInt(),
              1);
    setNow(QDateTime(QDate(2012, 5, 3), QTime(10, 0, 0)));

    // 2. The administrator logs in; issuing is not his.
    ASSERT_TRUE(logIn(QStringLiteral("admin"), QString())) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    dialogs.clear();
    mainFrm->Image3Click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("系统管理员没有开票权限！"));

    // 3. "系统管理" → "操作员维护": "增加", name and password, "确定".
    mainFrm->Image8Click();
    auto *sys = qobject_cast<TFrm_SysManaNav *>(lastForm());
    ASSERT_NE(sys, nullptr);
    shoot(mainFrm.get(), QStringLiteral("system-panel"));
    QString operatorId;
    EXPECT_TRUE(pressWithModal(*sys, QStringLiteral("用户管理"), QStringLiteral("操作员维护"), [&](QWidget *w) {
        auto *form = qobject_cast<qx::invoice::TFrm_InvMana_CZYWH *>(w);
        ASSERT_NE(form, nullptr) << w->metaObject()->className();
        form->RzBitBtn4->click();
        operatorId = form->Edt_unam->text();
        form->Edt_nam->setText(QStringLiteral("张会计"));
        form->edt_PASS->setText(QStringLiteral("kp1"));
        form->edt_PASSAGAIN->setText(QStringLiteral("kp1"));
        shoot(form, QStringLiteral("operator-added"));
        form->RzBitBtn5->click();
        // Saved, the form starts the next operator (the README says so).
        EXPECT_EQ(form->Edt_unam->text(), QStringLiteral("002"));
        shoot(form, QStringLiteral("operator-saved"));
        form->btn_exit->click();
    }));
    ASSERT_EQ(operatorId, QStringLiteral("001")) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    // 4. "权限分配": the operator, "发票资源管理" and "发票开具(&K)", "保存".
    EXPECT_TRUE(pressWithModal(*sys, QStringLiteral("用户管理"), QStringLiteral("权限分配"), [&](QWidget *w) {
        auto *rights = qobject_cast<qx::invoice::TFrm_InvMana_QXGL *>(w);
        ASSERT_NE(rights, nullptr) << w->metaObject()->className();
        for (int r = 0; r < rights->DBGrid1->rowCount() && rights->currentUserId() != operatorId; ++r)
            rights->DBGrid1->setCurrentCell(r, 0);
        ASSERT_EQ(rights->currentUserId(), operatorId);
        // The list shows the operator by name (the README says so).
        EXPECT_TRUE(!rights->DBGrid1->findItems(QStringLiteral("张会计"), Qt::MatchExactly).isEmpty());
        rights->DBGrid1CellClick();
        QStringList granted{QStringLiteral("发票资源管理"), QStringLiteral("发票开具(&K)"), QStringLiteral("手工发票录入"),
                            QStringLiteral("外部资料信息导入(&I)"), QStringLiteral("发票开具（外部资料）(&W)")};
#ifdef QX_SECOND_LIBRARY
        // The second build has no hand-written invoices to grant.
        EXPECT_TRUE(rights->CList_Menu->findItems(QStringLiteral("手工发票录入"), Qt::MatchExactly).isEmpty());
        granted.removeAll(QStringLiteral("手工发票录入"));
#endif
        for (const QString &name : granted) {
            const auto found = rights->CList_Menu->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1) << name.toStdString();
            found.front()->setCheckState(Qt::Checked);
        }
        shoot(rights, QStringLiteral("rights"));
        rights->RzBitBtn3->click();
        rights->btn_exit->click();
    }));

    // 5. The operator logs in; "发票管理" → "发票资源管理": the ordinary lot ticked, "启用".
    ASSERT_TRUE(logIn(operatorId, QStringLiteral("kp1"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    mainFrm->Image3Click();
    auto *panel = qobject_cast<TFrm_InvoiceNav *>(lastForm());
    ASSERT_NE(panel, nullptr) << dialogs.lastMessage().toStdString();
    panel->groupBar->item(QStringLiteral("发票基础信息维护"), QStringLiteral("发票资源管理"))->click();
    auto *lots = qobject_cast<qx::invoice::Tfm_InvoiceMgr *>(lastForm());
    ASSERT_NE(lots, nullptr);
    int ordinary = -1;
    for (int r = 0; r < lots->rowCount(); ++r)
        if (lots->cellText(r, qx::invoice::Tfm_InvoiceMgr::colCode) == QStringLiteral("133010920001")) ordinary = r;
    ASSERT_GE(ordinary, 0);
    EXPECT_EQ(lots->cellText(ordinary, qx::invoice::Tfm_InvoiceMgr::colStateText), QStringLiteral("未使用"));
    lots->setTicked(ordinary, true);
    shoot(mainFrm.get(), QStringLiteral("lots-ticked"));
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    lots->btn_Start->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("启用号段成功！"));
    shoot(mainFrm.get(), QStringLiteral("lots-started"));
    lots->btn_Close->click();

    // 6. "发票开具(&K)": the only template of the kind opens the issue form; payer, trade, item,
    // amount; "开票", OK to the question, "打印(&P)" in the paper prompt.
    dialogs.clear();
    EXPECT_FALSE(pressWithModal(*panel, QStringLiteral("发票开具"), QStringLiteral("发票开具(&K)"),
                                [](QWidget *w) { w->close(); }));
    auto *form = qobject_cast<qx::invoice::Tfm_InvoiceMakeOut *>(lastForm());
    ASSERT_NE(form, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    qx::cellview::TCell &c = *form->Cell_BB;
    auto choose = [&](int col, int row, const QString &t) {
        c.SetCellString(col, row, 0, t);
        form->Cell_BBDropCellSelected(form->Cell_BB, col, row);
    };
    const QString code = c.GetCellString(4, 7, 0), number = c.GetCellString(4, 8, 0);
    EXPECT_EQ(code, QStringLiteral("133010920001"));
    EXPECT_EQ(number, QStringLiteral("00000001"));
    choose(4, 9, QStringLiteral("青岛海川贸易有限公司"));
    choose(7, 6, QStringLiteral("服务业"));
    choose(2, 11, QStringLiteral("代理业"));
    c.SetCellString(4, 11, 0, QStringLiteral("报关代理服务费"));
    c.SetCellString(5, 11, 0, QStringLiteral("次"));
    c.SetCellDouble(6, 11, 0, 1500);
    c.SetCellDouble(7, 11, 0, 2);
    c.CalculateAll();
    shoot(mainFrm.get(), QStringLiteral("issue-form"));
    dialogs.queueButton(qx::ui::Ok);
    QString prompted;
    EXPECT_TRUE(withModal([&] { form->btnSave->click(); }, [&](QWidget *w) {
        auto *hint = qobject_cast<qx::invoice::Tfm_PrintHint *>(w);
        ASSERT_NE(hint, nullptr) << w->metaObject()->className();
        prompted = hint->edt_CurStartCode->text();
        shoot(hint, QStringLiteral("paper-prompt"));
        hint->btn_DOIT->click();
    })) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompted, number);
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("打印成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    // The invoice is stored with its operator, and the page carries its code, number and amount.
    EXPECT_EQ(scalar(inv(), QStringLiteral("select count(*) from CN_UPINVOICEINFO where ZIC_INVOICECODE=:C and "
                                           "CUL_STARTNUM=:N"),
                     {{QStringLiteral("C"), code}, {QStringLiteral("N"), number}})
                  .toInt(),
              1);
    ASSERT_EQ(pdfs().size(), 1);
    EXPECT_GT(QFileInfo(pdfs().front()).size(), 0);
    const QString printed = qx::testing::pdfText(pdfs().front());
    if (const QString dir = qEnvironmentVariable("QX_SCREENSHOT_DIR"); !dir.isEmpty())
        QFile::copy(pdfs().front(), dir + QStringLiteral("/first-invoice-printed.pdf"));
    for (const QString &t : {code, number, QStringLiteral("青岛海川贸易有限公司"), QStringLiteral("报关代理服务费"),
                             QStringLiteral("3000.00")})
        EXPECT_TRUE(printed.contains(t)) << t.toStdString() << "\n" << printed.toStdString();
    // The code on the page scans at 200 and at 300 dpi and holds the stored code.
    if (qx::testing::canRenderPdf()) {
        const QString stored = scalar(inv(), QStringLiteral("select CUL_BANKCODE from CN_UPINVOICEINFO where "
                                                            "ZIC_INVOICECODE=:C and CUL_STARTNUM=:N"),
                                      {{QStringLiteral("C"), code}, {QStringLiteral("N"), number}})
                                   .toString();
        ASSERT_FALSE(stored.isEmpty());
        for (int dpi : {200, 300}) {
            const auto scanned = qx::testing::scanPrintedPage(pdfs().front(), dpi);
            ASSERT_TRUE(scanned.has_value()) << dpi << " dpi";
            EXPECT_EQ(*scanned, stored.toLatin1()) << dpi << " dpi";
        }
    }

    // 9. The hand-written lot put into use (the ordinary one stops), then "手工发票录入": "增加",
    // the entry form, "保存", the confirmation, "确认".
    // "发票资源管理": the lot of `lotCode` ticked, "启用", "是".
    auto putIntoUse = [&](const QString &lotCode, const QString &picture) {
        panel->groupBar->item(QStringLiteral("发票基础信息维护"), QStringLiteral("发票资源管理"))->click();
        auto *mgr = qobject_cast<qx::invoice::Tfm_InvoiceMgr *>(lastForm());
        ASSERT_NE(mgr, nullptr);
        int row = -1;
        for (int r = 0; r < mgr->rowCount(); ++r)
            if (mgr->cellText(r, qx::invoice::Tfm_InvoiceMgr::colCode) == lotCode) row = r;
        ASSERT_GE(row, 0) << lotCode.toStdString();
        mgr->setTicked(row, true);
        dialogs.clear();
        dialogs.queueButton(qx::ui::Yes);
        mgr->btn_Start->click();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("启用号段成功！"));
        if (!picture.isEmpty()) shoot(mainFrm.get(), picture);
        mgr->btn_Close->click();
    };
    putIntoUse(QStringLiteral("133010920002"), QStringLiteral("hand-lot-started"));
    QPushButton *handItem = panel->groupBar->item(QStringLiteral("发票开具"), QStringLiteral("手工发票录入"));
#ifdef QX_SECOND_LIBRARY
    // The second build has no hand-written invoices; the README's steps 9 and 10 are the full one's.
    EXPECT_EQ(handItem, nullptr);
    return;
#endif
    ASSERT_NE(handItem, nullptr);
    ASSERT_TRUE(handItem->isEnabled());
    handItem->click();
    auto *handList = qobject_cast<qx::invoice::Tfm_InvoiceListMgr *>(lastForm());
    ASSERT_NE(handList, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    auto *entry = qobject_cast<qx::invoice::Tfm_InvoiceMakeOutManual *>(handList->btn_AddClick());
    ASSERT_NE(entry, nullptr) << dialogs.lastMessage().toStdString();
    qx::cellview::TCell &h = *entry->Cell_BB;
    EXPECT_EQ(h.GetCellString(4, 7, 0), QStringLiteral("133010920002"));
    h.SetCellString(4, 9, 0, QStringLiteral("青岛海川贸易有限公司"));
    h.SetCellString(2, 11, 0, QStringLiteral("咨询费"));
    h.SetCellDouble(9, 11, 0, 2);
    h.SetCellDouble(10, 11, 0, 400);
    h.CalculateAll();
    shoot(entry, QStringLiteral("hand-entry"));
    dialogs.clear();
    EXPECT_TRUE(withModal([&] { entry->btnSave->click(); }, [&](QWidget *w) {
        auto *confirm = qobject_cast<qx::invoice::Tfm_InvoiceMakeOut_ManualConfirm *>(w);
        ASSERT_NE(confirm, nullptr) << w->metaObject()->className();
        EXPECT_EQ(confirm->Cell_BB->GetCellString(4, 9, 0), QStringLiteral("青岛海川贸易有限公司"));
        shoot(confirm, QStringLiteral("hand-confirm"));
        confirm->btnSave->click();
    })) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    entry->close();
    handList->btn_QryClick();
    ASSERT_EQ(handList->rowCount(), 1);
    EXPECT_EQ(handList->cellText(0, qx::invoice::Tfm_InvoiceListParent::colSumRmb), QStringLiteral("800.00"));
    shoot(mainFrm.get(), QStringLiteral("hand-list"));
    handList->close();

    // 10. "外部资料信息导入(&I)" takes the sample file; "发票开具（外部资料）(&W)" lists its record;
    // ticked, "开具(&K)" opens the issue form with its items.
    const QString extFile = QStringLiteral(QX_SOURCE_DIR "/resources/samples/Z0000001_KPSJ_sample.XML");
    dialogs.clear();
    panel->groupBar->item(QStringLiteral("发票信息配置"), QStringLiteral("外部资料信息导入(&I)"))->click();
    auto *imp = qobject_cast<qx::invoice::Tfm_CSH_KPSJ *>(lastForm());
    ASSERT_NE(imp, nullptr) << (lastForm() ? lastForm()->metaObject()->className() : "none");
    imp->edtPath->setText(extFile);
    shoot(mainFrm.get(), QStringLiteral("ext-import"));
    imp->btnImpClick();
    EXPECT_EQ(scalar(inv(), QStringLiteral("select count(*) from CN_INVOICEINFOMODEINFO")).toInt(), 1)
        << dialogs.messages().join(QLatin1Char('|')).toStdString();
    // The external data issues on the ordinary kind: its lot is put into use again.
    putIntoUse(code, QString());
    panel->groupBar->item(QStringLiteral("发票开具"), QStringLiteral("发票开具（外部资料）(&W)"))->click();
    auto *extList = qobject_cast<qx::invoice::Tfm_CSH_KPSJ_ListKJ *>(lastForm());
    ASSERT_NE(extList, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(extList->tgBB->rowCount(), 1);
    extList->setTick(0, true);
    shoot(mainFrm.get(), QStringLiteral("ext-list"));
    dialogs.clear();
    bool asked = false, issuedExt = false;
    const bool opened = withModal([&] { extList->btn_MKOUTClick(); }, [&](QWidget *w) {
        auto *f = qobject_cast<qx::invoice::Tfm_CSH_KPSJ_MAKEOUT *>(w);
        ASSERT_NE(f, nullptr) << w->metaObject()->className();
        qx::cellview::TCell &e = *f->Cell_BB;
        EXPECT_EQ(e.GetCellString(4, 9, 0), QStringLiteral("青岛海纳贸易有限公司"));
        EXPECT_EQ(e.GetCellString(4, 11, 0), QStringLiteral("代理服务费"));
        EXPECT_EQ(e.GetCellString(4, 12, 0), QStringLiteral("报关服务费"));
        EXPECT_EQ(e.GetCellString(9, 11, 0), QStringLiteral("代垫邮费"));
        shoot(f, QStringLiteral("ext-issue-form"));
        // "开票(K)" first asks for the trade and each row's item class.
        asked = withModal([&] { f->btnSave->click(); }, [&](QWidget *check) {
            EXPECT_EQ(check->windowTitle(), QStringLiteral("校验结果"));
            shoot(check, QStringLiteral("ext-asks"));
            check->close();
        });
        auto choose = [&](int col, int row, const QString &t) {
            e.SetCellString(col, row, 0, t);
            f->Cell_BBDropCellSelected(f->Cell_BB, col, row);
        };
        choose(7, 6, QStringLiteral("服务业"));
        choose(2, 11, QStringLiteral("代理业"));
        choose(2, 12, QStringLiteral("代理业"));
        shoot(f, QStringLiteral("ext-chosen"));
        dialogs.clear();
        dialogs.queueButton(qx::ui::Ok);
        issuedExt = withModal([&] { f->btnSave->click(); }, [&](QWidget *hint) {
            auto *p = qobject_cast<qx::invoice::Tfm_PrintHint *>(hint);
            ASSERT_NE(p, nullptr) << hint->metaObject()->className();
            shoot(p, QStringLiteral("ext-paper-prompt"));
            p->btn_DOIT->click();
        });
        if (f->isVisible()) f->close();
    });
    EXPECT_TRUE(opened) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(issuedExt) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(inv(), QStringLiteral("select CUL_PAYNAME from CN_UPINVOICEINFO where ZIC_INVOICECODE='133010920001' "
                                           "and CUL_STARTNUM='00000002'"))
                  .toString(),
              QStringLiteral("青岛海纳贸易有限公司"));
    ASSERT_EQ(pdfs().size(), 2);
    EXPECT_TRUE(qx::testing::pdfText(pdfs().back()).contains(QStringLiteral("报关服务费")));
    shoot(mainFrm.get(), QStringLiteral("ext-issued"));
}

}  // namespace
