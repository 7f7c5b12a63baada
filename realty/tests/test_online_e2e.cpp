// One developer's day against the bureau's exchange service: a partial sale and the remainder of a
// house, both reversed in one invoice through the reversal list, the reversal voided through the
// void list, the first invoice printed again through the reprint list (its 2-D code read back from
// the page), and the invoice query showing and exporting what the bureau holds.
#include "online_fixture.h"

#include "qx/realty/RealQuery.h"
#include "qx/realty/RealReverse.h"
#include "qx/realty/RealReverseList.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTimer>

using namespace qx::realty;

class OnlineDay : public OnlineFixture {
protected:
    // Issues a sale of house FW0001 for `amount` on the open sale form.
    void sell(double amount) {
        fillSale(QStringLiteral("FW0001"), amount);
        realtest::PaperPrompt paper;
        form->btnSave->click();
        ASSERT_EQ(paper.shown, 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    }
    // Opens a list, selects `rows`, presses its operation button and, once the invoice form shows
    // modally, runs `onForm` on it.
    template <class List, class Form>
    void operate(const QList<int> &rows, const std::function<void(Form *)> &onForm) {
        std::unique_ptr<List> list(qx::invoice::Tfm_InvoiceBaseMgr::Create<List>(nullptr, trans.get(), &user));
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        list->FormInit();
        list->btn_QryClick();
        for (int row : rows) list->setSelected(row, true);
        bool shown = false;
        QTimer::singleShot(50, [&] {
            if (auto *f = qobject_cast<Form *>(QApplication::activeModalWidget())) {
                shown = true;
                onForm(f);
            }
        });
        list->btn_DOITClick();
        EXPECT_TRUE(shown) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    }
};

TEST_F(OnlineDay, SellReverseVoidReprintAndQuery) {
    ASSERT_TRUE(open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale));
    sell(300000);
    sell(605000);
    EXPECT_TRUE(realty->issuedInvoices().back().items.at(0).at(QStringLiteral("rrirhremark")).endsWith(QStringLiteral("款项结清")));
    EXPECT_EQ(houseRows(), QStringLiteral("00000001/0/300000/2/0;00000002/0/605000/2/1"));
    form.reset();

    // Both invoices of the house reversed by one invoice.
    operate<Tfm_RealQryListChargeOff, Tfm_InvoiceRealChargeOff>({0, 1}, [&](Tfm_InvoiceRealChargeOff *f) {
        EXPECT_DOUBLE_EQ(f->PosMap->GetCellDouble(QStringLiteral("CULSFOOTSUMRMB")), -905000.0);
        int c = 0, r = 0, s = 0;
        f->PosMap->GetPos(QStringLiteral("RRIRHPRICETYPENAME"), c, r, s);
        f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
        f->DropCellChange(c, r);
        realtest::PaperPrompt paper;
        f->btnSaveClick();
    });
    EXPECT_EQ(houseRows(), QStringLiteral("00000001/3/300000/2/0;00000002/3/605000/2/1;00000003/1/-905000/2/0"));
    EXPECT_EQ(scalar(QStringLiteral("select RRIRH_SALESTATUS from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0001'")).toString(),
              QStringLiteral("0"));

    // The reversal voided: both invoices count again.
    operate<Tfm_RealQryListDisable, Tfm_InvoiceRealDisable>({0}, [&](Tfm_InvoiceRealDisable *f) {
        EXPECT_EQ(f->PosMap->GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000003"));
        f->btnSaveClick();
    });
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("作废成功！"));
    EXPECT_EQ(houseRows(), QStringLiteral("00000001/0/300000/2/0;00000002/0/605000/2/1;00000003/2/-905000/2/0"));
    EXPECT_EQ(scalar(QStringLiteral("select RRIRH_SALESTATUS from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0001'")).toString(),
              QStringLiteral("2"));

    // The first invoice printed again: the page carries the bureau's 2-D code.
    QFile::remove(pdfDir.filePath(QStringLiteral("invoice.pdf")));
    const size_t requests = sim->requests().size();
    operate<Tfm_RealQryListReprint, Tfm_InvoiceRealReprint>({0}, [&](Tfm_InvoiceRealReprint *f) {
        realtest::PaperPrompt paper;
        f->btnSaveClick();
        EXPECT_EQ(paper.numbers, QStringList{QStringLiteral("00000001")});
    });
    EXPECT_EQ(sim->requests().size(), requests + 1);  // the list's query, nothing for the reprint
    const QImage page(pdfPage());
    const auto scanned = realtest::scanPdf417(page);
    ASSERT_TRUE(scanned) << "the reprinted 2-D code does not read";
    EXPECT_EQ(QString::fromUtf8(*scanned), realty->issuedInvoices().front().field(QStringLiteral("culBankcode")));

    // The invoice query shows the three invoices with their kinds and exports them.
    Tfm_InvoiceUseQry_real query(nullptr, trans.get(), &user);
    query.setAttribute(Qt::WA_DeleteOnClose, false);
    query.FormInit();
    query.btn_QryClick();
    EXPECT_EQ(query.Cell_BB->GetCellString(5, 10, 0), QStringLiteral("00000003"));
    EXPECT_EQ(query.Cell_BB->GetCellString(15, 10, 0), QStringLiteral("作废发票"));
    EXPECT_EQ(query.Cell_BB->GetCellString(15, 8, 0), QStringLiteral("正常发票"));
    const QString file = folder->file(QStringLiteral("day.xlsx"));
    dialogs.queueFile(file);
    query.btn_ExportClick();
    EXPECT_GT(QFileInfo(file).size(), 0);

    // With the bureau down the lists say why and nothing changes.
    const QStringList before = localState();
    sim->stop();
    std::unique_ptr<Tfm_RealQryListChargeOff> list(
        qx::invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealQryListChargeOff>(nullptr, trans.get(), &user));
    list->FormInit();
    list->btn_QryClick();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("获取报文信息失败:")));
    EXPECT_EQ(localState(), before);
}
