// Vehicle (vessel) trading stubs (template 022) through the forms, end to end: issued with a typo
// that the double entry catches, a second one on the same form, changed, reversed in the next
// batch, and a void of that reversal. Whatever is stored agrees with itself: each fee row's amount
// is its unit price times its quantity, and the total is their sum.
#include "StubRecordSupport.h"
#include "qx/db/Db.h"

#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

using namespace qx::invoice;
using qx::common::TInvoiceCommonClass;

namespace {

using Fees = std::array<double, 3>;

class VehicleStubTest : public StubFlowTest {
protected:
    // The stored record of `number`: type, payer type, the three fee rows and the total.
    void expectStored(const QString &number, const QString &type, const Fees &prices, const Fees &counts) {
        qx::db::Query q(inv(), QStringLiteral("select * from CN_UPINVOICEINFO where CUL_STARTNUM=:N"));
        q.bind(QStringLiteral("N"), number).open();
        ASSERT_EQ(q.rowCount(), 1) << number.toStdString();
        EXPECT_EQ(q.text(QStringLiteral("CUL_MODELTYPE")), QStringLiteral("022"));
        EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICETYPE")), type);
        EXPECT_EQ(q.text(QStringLiteral("CUL_TARGETADDRESS")), QStringLiteral("01"));  // the payer type 买方
        qx::db::Query items(inv(), QStringLiteral("select * from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:K "
                                                  "order by CULS_ITEMINDEX"));
        items.bind(QStringLiteral("K"), q.text(QStringLiteral("CUL_FILECODE"))).open();
        ASSERT_EQ(items.rowCount(), 3);
        const char *const fees[] = {"佣金", "手续费", "杂费"};
        double total = 0;
        for (int i = 0; i < 3; ++i, items.next()) {
            SCOPED_TRACE(fees[i]);
            EXPECT_EQ(items.text(QStringLiteral("CULS_FOOTITEM")), QString::fromUtf8(fees[i]));
            EXPECT_DOUBLE_EQ(items.number(QStringLiteral("CULS_PRICE")), prices[size_t(i)]);
            EXPECT_DOUBLE_EQ(items.number(QStringLiteral("CULS_NUM")), counts[size_t(i)]);
            EXPECT_DOUBLE_EQ(items.number(QStringLiteral("CULS_FOOTSUMRMB")), prices[size_t(i)] * counts[size_t(i)]);
            total += prices[size_t(i)] * counts[size_t(i)];
        }
        EXPECT_DOUBLE_EQ(q.number(QStringLiteral("CUL_SUMRMB")), total);
    }
    // Checks, then saves: true when the checks found nothing and the record was committed.
    bool checkAndSave(TFrm_InvoiceStubRecord_Parent &f) {
        f.Cell_BB_1->CalculateAll();
        f.Cell_BB_2->CalculateAll();
        f.CheckSaveData();
        EXPECT_TRUE(f.Messages.isEmpty()) << f.Messages.join(QLatin1Char('\n')).toStdString();
        if (!f.Messages.isEmpty()) return false;  // the save would show them in a modal dialog
        dialogs.queueButton(qx::ui::Ok);
        const bool saved = f.Save();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功！"));
        return saved;
    }
    // Leaves the cell of the control as the operator does: the message shown, or "" when the move passes.
    QString leave(TFrm_InvoiceStubRecord_Parent &f, qx::cellview::TCell *cell, const TCellInfo &p, double value) {
        dialogs.clear();
        cell->SetCellDouble(p.Col, p.Row, p.Sheet, value);
        int approve = 1;
        f.Cell_BBAllowMove(cell, p.Col, p.Row, approve);
        return approve ? QString() : dialogs.lastMessage();
    }
};

TEST_F(VehicleStubTest, IssuedWithATypoThenAgainChangedReversedAndTheReversalVoided) {
    // Issued: a handling fee of 200 x 2 keyed as 40 in the second entry is caught, 400 saves.
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("022"));
    EXPECT_TRUE(f.Entry1->IsComputed(f.Entry1->GetPos_JSJE2()));
    EXPECT_FALSE(f.Entry2->IsComputed(f.Entry2->GetPos_JSJE2()));
    EXPECT_EQ(f.Cell_BB_2->GetCellInput(13, 11, 0), 0);
    keyVehicle(f, QStringLiteral("00000024"), {100, 200, 300}, {1, 2, 1});
    EXPECT_DOUBLE_EQ(f.Entry1->GetJSJE2(), 400);
    f.Entry2->SetJSJE2(40);
    f.CheckSaveData();
    EXPECT_EQ(f.Messages, QStringList{QStringLiteral("两次录入的【手续费结算金额】不一致")});
    f.Entry2->SetJSJE2(400);
    ASSERT_TRUE(checkAndSave(f));
    expectStored(QStringLiteral("00000024"), QStringLiteral("0"), {100, 200, 300}, {1, 2, 1});

    // A second stub on the same form: the cleared amounts are computed again from what is keyed.
    EXPECT_DOUBLE_EQ(f.Entry1->GetJSJE1(), 0);
    EXPECT_TRUE(f.Entry1->IsComputed(f.Entry1->GetPos_JSJE1()));
    keyVehicle(f, QStringLiteral("00000025"), {50, 60, 70});
    ASSERT_TRUE(checkAndSave(f));
    expectStored(QStringLiteral("00000025"), QStringLiteral("0"), {50, 60, 70}, {1, 1, 1});

    // Changed: the commission's price goes from 100 to 150; its amount and the total follow.
    auto *change = new TFrm_ModifyInvoiceStubRecord_Query;
    std::unique_ptr<QWidget> keepChange(change);
    change->Trans = trans.get();
    change->SetUsedInvoiceType(QStringLiteral("0"));
    ASSERT_TRUE(change->QueryInvoiceInfo(code(), QStringLiteral("00000024")));
    change->tsGrid1->item(0, 0)->setCheckState(Qt::Checked);
    auto *g = change->btn_ModifyClick();
    ASSERT_NE(g, nullptr);
    forms << g;
    EXPECT_DOUBLE_EQ(g->Entry1->GetJSJE2(), 400);
    EXPECT_TRUE(g->Entry1->IsComputed(g->Entry1->GetPos_JSJE2()));
    EXPECT_DOUBLE_EQ(g->Entry2->GetJSJE2(), 400);
    EXPECT_EQ(g->Entry1->GetPayerTypeName(), QStringLiteral("买方"));
    g->Entry1->SetDJ1(150);
    g->CellValueChange();
    g->Entry2->SetJSJE1(150);
    ASSERT_TRUE(checkAndSave(*g));
    expectStored(QStringLiteral("00000024"), QStringLiteral("0"), {150, 200, 300}, {1, 2, 1});

    // Reversed in the next batch: the prices turn negative and the amounts follow them.
    nextBatch();
    auto *offset = new TFrm_OffsetInvoiceStubRecord_Query;
    std::unique_ptr<QWidget> keepOffset(offset);
    offset->Trans = trans.get();
    ASSERT_TRUE(offset->QueryInvoiceInfo(code(), QStringLiteral("00000024")));
    offset->tsGrid1->item(0, 0)->setCheckState(Qt::Checked);
    TFrm_OffsetInvoiceStubRecord *r = offset->btn_OffsetClick();
    ASSERT_NE(r, nullptr);
    forms << r;
    EXPECT_DOUBLE_EQ(r->Entry1->GetDJ1(), -150);
    EXPECT_DOUBLE_EQ(r->Entry1->GetJSJE2(), -400);
    EXPECT_DOUBLE_EQ(r->Entry2->GetJSJE2(), -400);
    const TCellInfo date = r->Entry1->GetPos_MakeOutDate();
    r->Cell_BB_1->SetCellDateTime(date.Col, date.Row, 0, QStringLiteral("2012-06-03"));
    choose1(*r, r->Entry1->GetPos_InvoiceUserName(), QStringLiteral("张会计"));
    for (TInvoiceCell *e : {r->Entry1.get(), r->Entry2.get()}) {
        e->SetCurCode(code());
        e->SetCurNum(QStringLiteral("00000030"));
    }
    ASSERT_TRUE(checkAndSave(*r));
    expectStored(QStringLiteral("00000030"), QStringLiteral("1"), {-150, -200, -300}, {1, 2, 1});
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_SOURSTARTNUM from CN_UPINVOICEINFO where CUL_STARTNUM='00000030'")),
              QStringLiteral("00000024"));

    // A voided reversal of 00000024: the operator keys negative prices, and the amounts again below.
    auto &v = open<TFrm_InvalidInvoiceStubRecord>(QStringLiteral("022"), 0, QStringLiteral("2"));
    const TCellInfo price = v.Entry1->GetPos_DJ1(), amount = v.Entry2->GetPos_JSJE1();
    EXPECT_EQ(leave(v, v.Cell_BB_1, price, -150), QStringLiteral("您输入的数据必须为正数"));  // a voided normal invoice
    v.rb_CX->setChecked(true);
    v.rb2Click();
    v.edt_YFPDM->setText(code());
    v.edt_YFPHM->setText(QStringLiteral("00000024"));
    EXPECT_EQ(leave(v, v.Cell_BB_1, price, -150), QString());
    EXPECT_EQ(leave(v, v.Cell_BB_2, amount, -150), QString());
    keyVehicle(v, QStringLiteral("00000031"), {-150, -200, -300}, {1, 2, 1});
    ASSERT_TRUE(checkAndSave(v));
    expectStored(QStringLiteral("00000031"), QStringLiteral("2"), {-150, -200, -300}, {1, 2, 1});
    EXPECT_EQ(one(inv(), QStringLiteral("select CUL_INVOICESTATE from CN_UPINVOICEINFO where CUL_STARTNUM='00000031'")),
              QStringLiteral("1"));
    for (const char *n : {"00000024", "00000025", "00000030", "00000031"})
        EXPECT_EQ(TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code(), QString::fromLatin1(n), inv()), 0) << n;
}

}  // namespace
