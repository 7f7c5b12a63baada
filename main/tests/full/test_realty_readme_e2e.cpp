// The README's real-estate path from a fresh program folder, through the screens only, against the
// bureau's simulator with its sample data (as `qx_bureau_sim` starts it): the development key
// names taxpayer 33010001, the network-invoicing synchronisation brings operator B0001, his rights
// and the real-estate lot; B0001 logs in, puts the lot into use, downloads project XM0001 through
// "购房人信息维护", registers the buyer of house FW0001 there, issues a sale invoice of house FW0001 on "网络发票开具" (project and house
// picked by a double click on the project cell) and prints it to PDF; the page's 2-D code reads
// back as the bureau's text. A picture of each step goes to QX_SCREENSHOT_DIR when it is set.
#include "../test_sync_form_driver.h"
#include "../test_nav_fixture.h"

#include "qx/Settings.h"
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ExchangeReport.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/invoice/PrintHint.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/NetSync.h"
#include "qx/realty/RealBuyer.h"
#include "qx/realty/RealHouse.h"
#include "qx/realty/RealMakeOut.h"
#include "qx/realty/RealProject.h"
#include "qx/testing/Pdf417Scan.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/Support.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace qx::main;

namespace {

const QString kTaxpayer = QStringLiteral("33010001");

void shoot(QWidget *w, const QString &name) { qx::testing::walkStep(w, QStringLiteral("realty-readme"), name); }

template <class W>
W *visibleTopLevel() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *typed = qobject_cast<W *>(w); typed && typed->isVisible()) return typed;
    return nullptr;
}

// Ticks the row whose column 2 reads `text`.
bool tickRow(qx::realty::TRealListBase &list, const QString &text) {
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.cellText(r, 2).trimmed() == text) {
            list.setTicked(r, true);
            return true;
        }
    return false;
}

}  // namespace

class RealtyReadme : public NavFixture {
protected:
    RealtyReadme() : NavFixture(qx::testing::ClientSetup().withCertificates().withTemplates()) {}

    void SetUp() override {
        NavFixture::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()) {
            GTEST_SKIP() << "pdftoppm missing";
        }
        ASSERT_TRUE(pdfDir.isValid());
        // The position maps of the templates, as the program folder holds them.
        ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QStringLiteral("/cellpos"), folder->file(QStringLiteral("cellpos"))));
        // The simulator as `qx_bureau_sim` starts it, where the client's serveraddress points.
        sim = std::make_unique<qx::bureau::ExchangeSimulator>(bureau());
        qx::bureau::addSampleData(*sim);
        qx::bureau::addNetSyncSampleData(*sim);
        realty = std::make_unique<qx::bureau::RealtyExchange>(*sim);
        qx::bureau::addRealtySampleData(*realty);
        sim->start();
        exec(dm->AC_CON(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='serveraddress'"),
             {{QStringLiteral("V"), sim->url()}});
        // README step 2: the development key names the taxpayer (QxClient.ini [CertificateKey]).
        qx::Settings::setOverride(QStringLiteral("CertificateKey"), QStringLiteral("TaxpayerId"), kTaxpayer);
        qx::common::BaseReport::SetKeyReader(&qx::main::readKeyTaxpayerId);
        login->runNetSync = &qx::main::runNetSync;
        login->readKeyTaxpayerId = &qx::main::readKeyTaxpayerId;
    }
    void TearDown() override {
        qx::common::BaseReport::SetKeyReader(nullptr);
        for (auto &w : windows)
            if (w) delete w.data();
        realty.reset();
        sim.reset();
        NavFixture::TearDown();
    }
    template <class W>
    W *keep(W *w) {
        windows << w;
        return w;
    }
    QString pdf() const {
        const auto files = QDir(pdfDir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
        return files.isEmpty() ? QString() : pdfDir.filePath(files.front());
    }

    std::unique_ptr<qx::bureau::ExchangeSimulator> sim;
    std::unique_ptr<qx::bureau::RealtyExchange> realty;
    QTemporaryDir pdfDir;
    qx::testing::ScopedEnv printTo{"QX_PRINT_PDF", pdfDir.path().toLocal8Bit()};
    QList<QPointer<QWidget>> windows;
};

TEST_F(RealtyReadme, FromAFreshFolderToAPrintedRealEstateInvoice) {
    // Network invoicing 3: "同步网络开票数据", the point "总部", B0001 / 123456, "同步", "退出".
    login->show();
    QString caption;
    whenSyncFormShows([&](Tfm_PubDataSyn &form) {
        const int point = form.cmb_invoicedot->findText(QStringLiteral("总部"));
        ASSERT_GE(point, 0);
        form.cmb_invoicedot->setCurrentIndex(point);
        form.edt_operator->setText(QStringLiteral("B0001"));
        form.edt_password->setText(QStringLiteral("123456"));
        shoot(&form, QStringLiteral("sync"));
        form.btnImpClick();
        caption = form.lbl_Cap->text();
        shoot(&form, QStringLiteral("sync-done"));
        form.btn_CloseClick();
    });
    login->btn_SynKPDataClick();
    ASSERT_EQ(caption, QStringLiteral("同步完成!")) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    // 4. Taxpayer 33010001, B0001 / 123456, "登 录": the synchronisation runs again by itself.
    chooseTaxpayer(kTaxpayer);
    typeCredentials(QStringLiteral("B0001"), QStringLiteral("123456"));
    whenSyncFormShows([](Tfm_PubDataSyn &form) { form.tm1->setInterval(1); });
    login->RzBitBtn1Click();
    ASSERT_TRUE(login->loggedIn()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    mainFrm->Image3Click();
    auto *panel = qobject_cast<TFrm_InvoiceNav *>(lastForm());
    ASSERT_NE(panel, nullptr) << dialogs.lastMessage().toStdString();
    shoot(mainFrm.get(), QStringLiteral("invoice-panel"));
    // The rights the sample operator brought open every step of the README.
    for (const auto &[group, item] :
         {std::pair{"发票基础信息维护", "发票资源管理"}, std::pair{"网络开票", "网络发票开具"},
          std::pair{"网络开票", "网络违约金开具"}, std::pair{"不动产项目信息维护", "购房人信息维护"},
          std::pair{"网络申报", "房地产开发企业成本费用申报"}}) {
        QPushButton *b = panel->groupBar->item(QString::fromUtf8(group), QString::fromUtf8(item));
        ASSERT_NE(b, nullptr) << item;
        EXPECT_TRUE(b->isEnabled()) << item;
    }

    // 6. "发票资源管理": the real-estate lot ticked, "启用", "是".
    panel->groupBar->item(QStringLiteral("发票基础信息维护"), QStringLiteral("发票资源管理"))->click();
    auto *lots = qobject_cast<qx::invoice::Tfm_InvoiceMgr *>(lastForm());
    ASSERT_NE(lots, nullptr);
    int lot = -1;
    for (int r = 0; r < lots->rowCount(); ++r)
        if (lots->cellText(r, qx::invoice::Tfm_InvoiceMgr::colCode) == QStringLiteral("233010000001")) lot = r;
    ASSERT_GE(lot, 0);
    lots->setTicked(lot, true);
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    lots->btn_Start->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("启用号段成功！"));
    shoot(mainFrm.get(), QStringLiteral("lot-started"));
    lots->btn_Close->click();

    // The project is downloaded: "购房人信息维护" → "下载不动产项目信息" → "查询", XM0001 ticked, "下载".
    EXPECT_EQ(scalar(inv(), QStringLiteral("select count(*) from R_REALREG")).toInt(), 0);
    panel->groupBar->item(QStringLiteral("不动产项目信息维护"), QStringLiteral("购房人信息维护"))->click();
    auto *projects = qobject_cast<qx::realty::Tfm_RealRegMgr1 *>(lastForm());
    if (!projects) projects = visibleTopLevel<qx::realty::Tfm_RealRegMgr1>();
    ASSERT_NE(projects, nullptr) << lastTarget().toStdString();
    projects->btn_UnSelAll->click();
    auto *download = keep(visibleTopLevel<qx::realty::Tfm_RealRegMgr2>());
    ASSERT_NE(download, nullptr);
    download->btn_Qry->click();
    ASSERT_TRUE(tickRow(*download, QStringLiteral("XM0001"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    shoot(download, QStringLiteral("project-download"));
    dialogs.clear();
    download->btn_UnSelAll->click();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("下载成功！"));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select count(*) from R_REALREG_HOUSES where RRIR_ID='XM0001'")).toInt(), 2);
    download->close();

    // The house's buyer: "维护" on the project, the house ticked, "维护购房人信息", the buyer typed, "保存".
    projects->btn_Qry->click();
    ASSERT_TRUE(tickRow(*projects, QStringLiteral("XM0001")));
    projects->btn_SelAll->click();
    auto *houses = keep(visibleTopLevel<qx::realty::Tfm_RealReg_HousesMgr>());
    ASSERT_NE(houses, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(tickRow(*houses, QStringLiteral("FW0001")));
    dialogs.clear();
    EXPECT_TRUE(qx::testing::withModal([&] { houses->btn_HousesMgr->click(); }, [&](QDialog *d) {
        auto *buyer = qobject_cast<qx::realty::Tfm_RealReg_HousesDetail *>(d);
        ASSERT_NE(buyer, nullptr) << d->metaObject()->className();
        buyer->edt_RRIRHCONTRACTNO->setText(QStringLiteral("2012-0000101"));
        buyer->edt_RRIRHBUYERNAME->setText(QStringLiteral("李四"));
        buyer->cmb_RRIRHBUYERTYPE->setCurrentText(QStringLiteral("个人"));
        buyer->cmb_RRIRHBUYERCERTTYPE->setCurrentText(QStringLiteral("身份证"));
        buyer->edt_RRIRHBUYERCERTNO->setText(QStringLiteral("330106198001010013"));
        buyer->edt_RRIRHTOTALPRICE->setText(QStringLiteral("905000"));
        buyer->cmb_RRIRHOLDINVOICEFLAG->setCurrentText(QStringLiteral("否"));
        shoot(buyer, QStringLiteral("buyer"));
        buyer->btn_SelAll->click();
    }));
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("保存成功!"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(realty->houses(QStringLiteral("XM0001")).at(0).buyerName, QStringLiteral("李四"));
    houses->close();
    projects->close();

    // 6. "网络发票开具": "当前发票信息" shows the lot; "确定" opens the sale form.
    QString shownLot;
    EXPECT_TRUE(qx::testing::withModal(
        [&] { panel->groupBar->item(QStringLiteral("网络开票"), QStringLiteral("网络发票开具"))->click(); },
        [&](QDialog *d) {
            auto *pre = qobject_cast<qx::realty::Tfm_PreMakeout *>(d);
            ASSERT_NE(pre, nullptr) << d->metaObject()->className();
            shownLot = pre->edtStartNo->text();
            shoot(pre, QStringLiteral("current-lot"));
            pre->btnOk->click();
        }));
    EXPECT_EQ(shownLot, QStringLiteral("00000001"));
    auto *sale = qobject_cast<qx::realty::Tfm_InvoiceMakeOut_RealNomal *>(lastForm());
    ASSERT_NE(sale, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    qx::common::TCellPos &cells = *sale->PosMap;
    EXPECT_EQ(cells.GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000001"));

    // 7. A double click in the project cell of row 15 picks the project, then the house.
    int col = 0, row = 0, sheet = 0;
    ASSERT_TRUE(cells.GetPos(QStringLiteral("RRIRNAME"), col, row, sheet));
    sale->Cell_BB->MoveToCell(col, row);
    QCoreApplication::processEvents();
    const QRect cell = sale->Cell_BB->cellRect(col, row);
    ASSERT_TRUE(sale->Cell_BB->viewport()->rect().contains(cell.center()));
    QTest::mouseDClick(sale->Cell_BB->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    auto *pickProject = visibleTopLevel<qx::realty::Tfm_RealRegMgr3>();
    ASSERT_NE(pickProject, nullptr);
    ASSERT_TRUE(tickRow(*pickProject, QStringLiteral("XM0001")));
    shoot(pickProject, QStringLiteral("project-picker"));
    pickProject->btn_SelAll->click();
    auto *pickHouse = visibleTopLevel<qx::realty::Tfm_RealReg_HousesMgr2>();
    ASSERT_NE(pickHouse, nullptr);
    ASSERT_TRUE(tickRow(*pickHouse, QStringLiteral("FW0001")));
    shoot(pickHouse, QStringLiteral("house-picker"));
    pickHouse->btn_HousesMgr->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(cells.GetCellString(QStringLiteral("RRIRHHOUSEID")), QStringLiteral("FW0001"));

    // "付款方式", "款项性质", the amount typed and the cell left.
    auto choose = [&](const char *name, const QString &value) {
        ASSERT_TRUE(cells.GetPos(QString::fromLatin1(name), col, row, sheet));
        cells.SetCellString(QString::fromLatin1(name), value);
        sale->DropCellChange(col, row);
    };
    choose("PAYTYPENAME", QStringLiteral("银行按揭"));
    choose("RRIRHPRICETYPENAME", QStringLiteral("1.首付款"));
    ASSERT_TRUE(cells.GetPos(QStringLiteral("CULSFOOTSUMRMB"), col, row, sheet));
    cells.SetCellDouble(QStringLiteral("CULSFOOTSUMRMB"), 300000);
    int approve = 1;
    sale->Cell_BBAllowMove(sale->Cell_BB, col, row, col, row + 1, approve);
    ASSERT_EQ(approve, 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(cells.GetCellString(QStringLiteral("RRIRHREMARK1")), QStringLiteral("总房款905000.00 累计已交300000.00"));
    EXPECT_EQ(cells.GetCellString(QStringLiteral("PAYNAME")), QStringLiteral("李四"));
    shoot(mainFrm.get(), QStringLiteral("sale-form"));

    // "开票", the code and number confirmed, "打印" in the paper prompt.
    dialogs.clear();
    QString prompted;
    EXPECT_TRUE(qx::testing::withModal([&] { sale->btnSave->click(); }, [&](QDialog *d) {
        auto *hint = qobject_cast<qx::invoice::Tfm_PrintHint *>(d);
        ASSERT_NE(hint, nullptr) << d->metaObject()->className();
        prompted = hint->edt_CurStartCode->text();
        shoot(hint, QStringLiteral("paper-prompt"));
        hint->btn_DOIT->click();
    })) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompted, QStringLiteral("00000001"));
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("打印成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();

    // The bureau holds the invoice as the form sent it; the house carries it locally.
    const auto issued = realty->issuedInvoices();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].field(QStringLiteral("culSumrmb")), QStringLiteral("300000.00"));
    EXPECT_EQ(issued[0].items.at(0).at(QStringLiteral("rrirhhouseid")), QStringLiteral("FW0001"));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select CUL_STARTNUM||'/'||cast(CUL_SUMRMB as text) from R_REALREG_HOUSESSUB")).toString(),
              QStringLiteral("00000001/300000"));

    // The printed page's 2-D code reads back as the bureau's text.
    ASSERT_FALSE(pdf().isEmpty());
    const QString png = pdfDir.filePath(QStringLiteral("page"));
    ASSERT_EQ(QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("200"), QStringLiteral("-png"),
                                                             QStringLiteral("-singlefile"), pdf(), png}),
              0);
    const QImage page(png + QStringLiteral(".png"));
    if (const QString dir = qEnvironmentVariable("QX_SCREENSHOT_DIR"); !dir.isEmpty())
        page.save(dir + QStringLiteral("/realty-readme-printed.png"));
    const auto scanned = qx::testing::scanPdf417(page);
    ASSERT_TRUE(scanned) << "the printed 2-D code does not read";
    EXPECT_EQ(QString::fromUtf8(*scanned), issued[0].field(QStringLiteral("culBankcode")));
}
