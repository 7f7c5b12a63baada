// Reversal, void and reprint of issued real-estate invoices: what goes to the bureau, what is
// recorded on the house, the refusals and faults that leave the local tables as they were, and a
// reprint that sends and stores nothing.
#include "online_fixture.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/realty/RealOnlineList.h"
#include "qx/realty/RealReverse.h"
#include "qx/realty/RealReverseList.h"
#include "qx/testing/Support.h"

#include <QDir>
#include <QPushButton>
#include <QTimer>

using namespace qx::realty;
using qx::common::TCN_UPINVOICEINFO;

namespace {
// Invoice code the earlier invoices are issued under; the lot's own code appears in the house rows
// as 233010000001, so rows carrying this code are the invoices being reversed or voided.
const QString kOtherCode = QStringLiteral("233010000009");
}

// Builds on OnlineFixture with helpers that place invoices at the bureau and on the house, and
// that read back the house rows and form cells the tests compare.
class Reverse : public OnlineFixture {
protected:
    // Invoices issued on line earlier (another code than the lot's) and booked on their house.
    void issuedEarlier(const QList<std::pair<const char *, const char *>> &numberAndAmount,
                       const QString &house = QStringLiteral("FW0001"), const QString &priceType = QStringLiteral("1")) {
        // The factory hands back a generic report, and the checked cast reaches the A101 request
        // list. A null result stops the helper before anything is added or sent.
        auto made = qx::common::T_ReportFactory::GetReport(QStringLiteral("A101"), trans.get());
        auto *a101 = dynamic_cast<qx::common::TReport_A101 *>(made.get());
        ASSERT_NE(a101, nullptr);
        for (const auto &[number, amount] : numberAndAmount) {
            // The number text is parsed to an int, so "00000011" becomes 11. Every record gets the
            // same issue time, seller B0001, the other code, the house and the price type.
            TCN_UPINVOICEINFO r = invoiceRecord(QString::fromLatin1(number).toInt(), QDateTime(QDate(2012, 5, 8), QTime(9, 0)),
                                                QStringLiteral("B0001"), kOtherCode, house, priceType);
            // The chained assignment sets the total, the sum and the first item's line amount to
            // the same text, so the three always agree.
            r.CUL_TOTALRMB = r.CUL_SUMRMB = r.Items[0].CULS_FOOTSUMRMB = QString::fromLatin1(amount);
            r.CUL_PAYNAME = QStringLiteral("李四");
            r.CUL_PAYCODE = QStringLiteral("330102198001010011");
            r.CUL_RECVCODE = QStringLiteral("330100000000001");
            r.CUL_PAYTYPE = QStringLiteral("01");
            a101->RequestList().Add(r);
            // An empty house skips the booking on the house. The liquidated-damages test relies on
            // this and expects no house rows at all.
            if (!house.isEmpty()) {
                // Each invoice is booked on the house before the message goes out, and a failed
                // booking stops the helper at once.
                ASSERT_TRUE(qx::common::TInvoiceCommonClass::SetHasInvoice(house, kOtherCode, r.CUL_STARTNUM,
                                                                           QStringLiteral("0"), r.CUL_SUMRMB,
                                                                           QStringLiteral("2"), r.CUL_INVOICEDATE,
                                                                           QStringLiteral("0")));
            }
        }
        // All records go out in one A101 message. On failure the assertion prints the exchange's
        // own failure text.
        const OnlineExchange sent = sendOnline(*a101);
        ASSERT_TRUE(sent.done()) << sent.failureText().toStdString();
    }

    // Rows come back in insertion order (rowid) as six fields joined by '|', for example
    // "FW0001|233010000009|00000011|3|1000|2". The fields are house, code, number, invoice type,
    // sum and source.
    QStringList houseRows() {
        QStringList out;
        qx::db::Query q(inv(), QStringLiteral("select RRIRH_HOUSEID, ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICETYPE, "
                                              "CUL_SUMRMB, CUL_INVOICESOURCE from R_REALREG_HOUSESSUB order by rowid"));
        for (q.open(); !q.eof(); q.next()) {
            QStringList row;
            for (int c = 0; c < 6; ++c) row << q.value(c).toString();
            out << row.join(QLatin1Char('|'));
        }
        return out;
    }
    // Reads a cell of the form's first sheet by its name in the position map.
    QString cell(Tfm_InvoiceMakeOut_Real *f, const char *name) { return f->PosMap->GetCellString(QString::fromLatin1(name)); }
};

// Two invoices of one house, 1000.00 and 5.00, are reversed by a single invoice of -1005. The
// reversal is then voided, which gives both back.
TEST_F(Reverse, TwoInvoicesOfAHouseReversedByOneNegativeInvoice) {
    issuedEarlier({{"00000011", "1000.00"}, {"00000012", "5.00"}});
    // Query type "1" lists the invoices open to reversal. Both earlier invoices must appear before
    // the form is opened on them.
    const auto chosen = listed("1");
    ASSERT_EQ(chosen.size(), 2u);
    auto *f = openForm<Tfm_InvoiceRealChargeOff>(chosen);
    EXPECT_EQ(f->windowTitle(), QStringLiteral("销售不动产发票冲销"));
    EXPECT_EQ(f->InvoiceType, 1);
    EXPECT_EQ(cell(f, "RRIRHREMARK1"),
              QStringLiteral("233010000009，00000011，1000.00；233010000009，00000012，05.00；"));
    // -1005 is the negated sum of the two sources, 1000 + 5.
    EXPECT_DOUBLE_EQ(f->PosMap->GetCellDouble(QStringLiteral("CULSFOOTSUMRMB")), -1005.0);
    EXPECT_EQ(cell(f, "RRIRHHOUSEID"), QStringLiteral("FW0001"));
    EXPECT_EQ(cell(f, "PAYNAME"), QStringLiteral("李四"));
    EXPECT_EQ(cell(f, "RRIRHAREATYPENAME"), QStringLiteral("建筑面积"));
    EXPECT_TRUE(cell(f, "RRIRHPRICETYPENAME").isEmpty());
    EXPECT_EQ(cell(f, "CULSTARTNUM"), QStringLiteral("00000001"));  // the lot's next number
    qx::testing::screenshot(f, QStringLiteral("realty_reversal"));

    // The operator picks the price type and saves.
    f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
    f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPE"), QStringLiteral("1"));
    // Printing is sent to PDF files in the test folder. The folder is created before the save so
    // that the print has somewhere to write.
    qx::testing::ScopedEnv pdf("QX_PRINT_PDF", folder->file(QStringLiteral("print")).toUtf8());
    QDir().mkpath(folder->file(QStringLiteral("print")));
    realtest::PaperPrompt prompt;
    f->btnSaveClick();
    EXPECT_EQ(f->ModalResult, qx::invoice::mrOk) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！")));
    // The paper prompt must appear exactly once for the single reversing invoice.
    EXPECT_EQ(prompt.shown, 1);

    // At the bureau: a reversal naming both; neither is offered for reversal again.
    const auto issued = realty->issuedInvoices();
    // The last invoice at the bureau is the reversal, with type "1", and it names both sources.
    // The second source is 00000012.
    ASSERT_EQ(issued.back().field(QStringLiteral("culInvoicetype")), QStringLiteral("1"));
    ASSERT_EQ(issued.back().sources.size(), 2u);
    EXPECT_EQ(issued.back().sources[1].at(QStringLiteral("culsourstartnum")), QStringLiteral("00000012"));
    EXPECT_TRUE(listed("1").empty());
    // Locally: the reversing invoice on the house, the reversed ones marked, the number out of stock.
    EXPECT_EQ(houseRows(), (QStringList{"FW0001|233010000009|00000011|3|1000|2", "FW0001|233010000009|00000012|3|5|2",
                                        "FW0001|233010000001|00000001|1|-1005|2"}));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(),
              QStringLiteral("00000002"));

    // Voiding the reversal gives both invoices back, at the bureau and locally.
    const auto voidable = listed("2");
    ASSERT_EQ(voidable.size(), 1u);
    EXPECT_EQ(voidable[0].SourceCodes.size(), 2u);
    auto *v = openForm<Tfm_InvoiceRealDisable>(voidable);
    EXPECT_EQ(cell(v, "CULSTARTNUM"), QStringLiteral("00000001"));
    EXPECT_EQ(cell(v, "RRIRHHOUSEID"), QStringLiteral("FW0001"));
    // The stock book is captured before the void. Voiding must give the sources back without
    // touching stock.
    const QString stock = localState().filter(QStringLiteral("CN_STOREBOOK")).join(QLatin1Char('\n'));
    v->btnSaveClick();
    EXPECT_EQ(v->ModalResult, qx::invoice::mrOk) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("作废成功！"));
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("确认要作废发票代码是【233010000001】，发票号码是【00000001】的发票信息吗？")));
    // After the void the sources are back to type 0 and the reversal row is type 2. The amounts
    // are unchanged.
    EXPECT_EQ(houseRows(), (QStringList{"FW0001|233010000009|00000011|0|1000|2", "FW0001|233010000009|00000012|0|5|2",
                                        "FW0001|233010000001|00000001|2|-1005|2"}));
    EXPECT_EQ(localState().filter(QStringLiteral("CN_STOREBOOK")).join(QLatin1Char('\n')), stock);
    EXPECT_EQ(listed("1").size(), 2u);
}

// An invoice with price type "5" and no house is reversed. The form reports that it reverses no
// house, yet the reversal still takes the next number from the section.
TEST_F(Reverse, LiquidatedDamagesReversalBooksNoHouseRows) {
    issuedEarlier({{"00000021", "3000.00"}}, QString(), QStringLiteral("5"));
    auto *f = openForm<Tfm_InvoiceRealChargeOff>(listed("1"));
    ASSERT_EQ(f->SourceInvoices.size(), 1u);
    EXPECT_FALSE(f->reversesHouse());
    f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
    f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPE"), QStringLiteral("1"));
    realtest::PaperPrompt prompt(false);
    f->btnSaveClick();
    EXPECT_EQ(f->ModalResult, qx::invoice::mrOk) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(houseRows().isEmpty());
    EXPECT_EQ(scalar(inv(), QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(),
              QStringLiteral("00000002"));
}

TEST_F(Reverse, RefusalsAndFaultsLeaveTheLocalTables) {
    issuedEarlier({{"00000031", "2000.00"}});
    const auto chosen = listed("1");
    // Every refusal and fault below is compared against this snapshot of the local tables.
    const QStringList before = localState();
    auto *f = openForm<Tfm_InvoiceRealChargeOff>(chosen);
    f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
    f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPE"), QStringLiteral("1"));

    // "on" arms one refusal or fault at the simulated bureau and "off" clears it again, so the
    // cases run in turn on the same open form.
    struct Case {
        const char *name;
        std::function<void()> on, off;
        QString message;  // the start of the last message
        bool answered;    // the bureau refused or answered readably (else the request waits to be settled)
    };
    // The bureau refuses the request and holds its answer until the client has given up and the
    // bureau is seen holding it: no answer comes in time, however slow the machine.
    std::optional<qx::testing::ScopedSetting> timeout;
    std::optional<qx::bureau::HeldAnswers> answers;
    const Case cases[] = {
        {"row refused", [&] { realty->refuseRows(QStringLiteral("A101"), QStringLiteral("10000020"), QStringLiteral("房屋已冻结")); },
         [&] { realty->refuseRows(QStringLiteral("A101"), QString(), QString()); },
         QStringLiteral("开票失败,错误原因:[10000020]房屋已冻结"), true},
        {"message refused", [&] { sim->setFailure(QStringLiteral("10000002"), QStringLiteral("纳税人不存在")); },
         [&] { sim->clearFailure(); }, QStringLiteral("纳税人不存在"), true},
        {"service failed", [&] { sim->setFault(qx::bureau::Fault::HttpError); }, [&] { sim->setFault(qx::bureau::Fault::None); },
         QStringLiteral("获取报文信息失败:"), false},
        {"time-out",
         [&] {
             // A 1000 ms client timeout, used only by this case.
             timeout.emplace(QStringLiteral("Exchange"), QStringLiteral("TimeoutMs"), QStringLiteral("1000"));
             answers.emplace(*sim);
             realty->refuseRows(QStringLiteral("A101"), QStringLiteral("10000020"), QStringLiteral("房屋已冻结"));
         },
         [&] {
             // The held answer is released only after the simulator reports it is holding it, so
             // the client has timed out before any answer arrives.
             qx::testing::waitUntil([&] { return sim->heldAnswers() >= 1; });
             answers.reset();
             timeout.reset();
             realty->refuseRows(QStringLiteral("A101"), QString(), QString());
         },
         QStringLiteral("获取报文信息失败:网络通讯失败\n原因：服务器应答超时"), false},
    };
    // Each case saves the same form. Afterwards the form must stay open with Save enabled, and the
    // local tables must match the snapshot.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.on();
        f->btnSaveClick();
        c.off();
        EXPECT_TRUE(dialogs.lastMessage().startsWith(c.message)) << dialogs.lastMessage().toStdString();
        EXPECT_NE(f->ModalResult, qx::invoice::mrOk);
        EXPECT_TRUE(f->btnSave->isEnabled());
        EXPECT_EQ(localState(), before);
        // Only an answered request proves the bureau reversed nothing, so the list is checked only
        // then. A timed-out or failed one may still be unsettled.
        if (c.answered) {
            EXPECT_EQ(listed("1").size(), 1u); // nothing was reversed at the bureau
        }
    }

    // A void the bureau refuses.
    auto *v = openForm<Tfm_InvoiceRealDisable>(chosen);
    // A102 is the message the void form sends. The refusal is cleared after the attempt so later
    // steps are not refused.
    realty->refuseRows(QStringLiteral("A102"), QStringLiteral("10000030"), QStringLiteral("已跨月"));
    v->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("作废失败,错误原因:[10000030]已跨月"));
    EXPECT_EQ(localState(), before);
    realty->refuseRows(QStringLiteral("A102"), QString(), QString());

    // Another session reversed the invoice since the lists were read: the bureau refuses both the
    // reversal and the void of it, and the forms say why.
    TCN_UPINVOICEINFO elsewhere = chosen.front();
    elsewhere.ZIC_INVOICECODE = kOtherCode;
    elsewhere.CUL_STARTNUM = QStringLiteral("00000032");
    elsewhere.CUL_INVOICETYPE = QStringLiteral("1");
    elsewhere.CUL_TOTALRMB = elsewhere.CUL_SUMRMB = elsewhere.Items[0].CULS_FOOTSUMRMB = QStringLiteral("-2000.00");
    elsewhere.SourceCodes = {{kOtherCode, QStringLiteral("00000031"), QStringLiteral("2")}};
    sendDirectly("A101", elsewhere);
    const auto held = realty->issuedInvoices();
    // The source is looked up among the bureau's invoices to confirm that the reversal sent
    // elsewhere really marked it reversed.
    const auto source = std::find_if(held.begin(), held.end(), [](const auto &i) {
        return i.field(QStringLiteral("culStartnum")) == QLatin1String("00000031");
    });
    ASSERT_NE(source, held.end());
    ASSERT_TRUE(source->reversed);
    // Both forms still hold the lists read before. The bureau refuses each with code 10000010, and
    // the local tables stay as snapshotted.
    f->btnSaveClick();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("开票失败,错误原因:[10000010]"))) << dialogs.lastMessage().toStdString();
    v->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("作废失败,错误原因:[10000010]发票已冲红"));
    EXPECT_EQ(localState(), before);
}

// Query type "3" is the reprint list. The form shows the stored invoice, its payment type and its
// price type by name.
TEST_F(Reverse, ReprintSendsAndStoresNothing) {
    issuedEarlier({{"00000041", "1200.00"}});
    auto *f = openForm<Tfm_InvoiceRealReprint>(listed("3"));
    EXPECT_EQ(f->btnSave->text(), QStringLiteral("补打"));
    EXPECT_EQ(cell(f, "CULSTARTNUM"), QStringLiteral("00000041"));
    EXPECT_EQ(cell(f, "PAYTYPENAME"), QStringLiteral("现金"));
    EXPECT_EQ(cell(f, "RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
    qx::testing::screenshot(f, QStringLiteral("realty_reprint"));
    const QStringList before = localState();
    // The request count and local state are captured so the reprint can be shown to send and store
    // nothing.
    const size_t requests = sim->requests().size();
    const QString pdfDir = folder->file(QStringLiteral("reprint"));
    QDir().mkpath(pdfDir);
    qx::testing::ScopedEnv pdf("QX_PRINT_PDF", pdfDir.toUtf8());
    realtest::PaperPrompt prompt;
    f->btnSaveClick();
    EXPECT_EQ(prompt.numbers, QStringList{QStringLiteral("00000041")});
    EXPECT_EQ(f->ModalResult, qx::invoice::mrOk);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("补打成功！"));
    EXPECT_EQ(sim->requests().size(), requests);
    EXPECT_EQ(localState(), before);
    // Exactly one PDF is written, for the single reprinted invoice 00000041.
    EXPECT_EQ(QDir(pdfDir).entryList(QDir::Files).size(), 1);
}

TEST_F(Reverse, ListOpensTheFormModallyAndQueriesAgain) {
    issuedEarlier({{"00000051", "800.00"}});
    auto *list = qx::invoice::Tfm_InvoiceBaseMgr::Create<Tfm_RealQryListDisable>(nullptr, trans.get(), &user);
    // The unique_ptr owns the list. Turning off delete-on-close keeps a close from freeing it
    // under the pointer.
    std::unique_ptr<QWidget> owner(list);
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->FormInit();
    list->btn_QryClick();
    ASSERT_EQ(list->rowCount(), 1);
    list->setSelected(0, true);
    bool seen = false;
    // The timer fires inside the modal loop that the list's button starts. It saves the void form
    // found as the active modal widget. If none is found, seen stays false and the test fails.
    QTimer::singleShot(50, [&] {
        auto *v = qobject_cast<Tfm_InvoiceRealDisable *>(QApplication::activeModalWidget());
        if (!v) return;
        seen = true;
        v->btnSaveClick();
    });
    list->btn_DOITClick();
    EXPECT_TRUE(seen);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("作废成功！"));
    EXPECT_EQ(list->rowCount(), 0);  // asked again: the voided invoice is gone from the void list
}
