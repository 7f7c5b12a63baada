// The default templates per invoice kind and the default trade class and item pair: what the
// screens show, what they save, and what the issue wizard then offers.
#include "qx/testing/Support.h"
#include "InvoiceTestFixture.h"
#include "qx/invoice/DefaultTemplates.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/testing/Picks.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

using namespace qx::invoice;

namespace {

class DefaultTemplatesTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        seedIssuing();
        exec(QStringLiteral("insert into CN_HISTORYINVOICENAME (DH_INVOICENO, DH_INVOICENAME) values "
                            "('P7112', '服务业统一发票'), ('P7999', '未用发票')"));
        exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_IFWB, ZPT_IFHD) values ('002', '外币模板', 1, 1)"));
        exec(QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE, ZPT_ID) values ('P7112', '002')"));
    }
    QString useFlag(const char *templ) {
        return scalar(QStringLiteral("select CNI_USEFLAG from CN_INVOICECODETOCELL where ZBI_INVOICECODE='P7112' and ZPT_ID=:T"),
                      {{QStringLiteral("T"), QString::fromUtf8(templ)}})
            .toString();
    }
    QStringList defaults() {
        QStringList out;
        qx::db::Query q(inv(), QStringLiteral("select IT_CODE||'='||IFdefault from CN_INVOICEWRITE where CBI_INVOICECODE='P7112' "
                                              "order by IT_CODE, rowid"));
        for (q.open(); !q.eof(); q.next()) out << q.text(0);
        return out;
    }
};

TEST_F(DefaultTemplatesTest, UntickedTemplateIsNoLongerOffered) {
    TFrm_SetUsedCell form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("发票默认打印模板设定"));
    form.InitCell();
    ASSERT_EQ(form.tsGrid_InvoiceInfo->rowCount(), 2);
    EXPECT_EQ(form.edt_InvoiceNo->text(), QStringLiteral("P7112"));
    EXPECT_EQ(form.edt_InvoiceName->text(), QStringLiteral("服务业统一发票"));
    ASSERT_EQ(form.tsGrid_CellInfo->rowCount(), 2);
    EXPECT_EQ(form.lowerText(1, 3), QStringLiteral("是"));
    EXPECT_EQ(form.lowerText(1, 4), QStringLiteral("货代模板"));
    EXPECT_EQ(form.tickOf(0), QStringLiteral("1"));
    EXPECT_EQ(form.tickOf(1), QStringLiteral("1"));

    TFrm_Wizard_SelectInvoiceCell before;
    EXPECT_TRUE(before.LoadCellInfo(QStringLiteral("P7112")));
    EXPECT_EQ(before.tsGrid_CellInfo->rowCount(), 2);

    form.setTick(1, false);
    form.btn_SaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功！"));
    EXPECT_EQ(useFlag("001"), QStringLiteral("1"));
    EXPECT_EQ(useFlag("002"), QStringLiteral("0"));
    TFrm_Wizard_SelectInvoiceCell after;
    EXPECT_TRUE(after.LoadCellInfo(QStringLiteral("P7112")));
    ASSERT_EQ(after.tsGrid_CellInfo->rowCount(), 1);
    EXPECT_EQ(after.tsGrid_CellInfo->item(0, 1)->text(), QStringLiteral("001"));

    // A kind without templates: an empty grid, and its save writes nothing and succeeds. An
    // unsaved tick of the kind left is dropped.
    form.setTick(0, false);
    form.tsGrid_InvoiceInfo->setCurrentCell(1, 0);
    EXPECT_EQ(form.edt_InvoiceNo->text(), QStringLiteral("P7999"));
    EXPECT_EQ(form.tsGrid_CellInfo->rowCount(), 0);
    dialogs.clear();
    form.btn_SaveClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("保存成功！")});
    EXPECT_EQ(useFlag("001"), QStringLiteral("1"));
}

// A tick removed with Space, then the button pressed on the kind shown and held down to the next
// kind: the question comes first; 取消 keeps the kind and the removed tick, 否 shows the other
// kind's own templates and stores nothing.
TEST_F(DefaultTemplatesTest, ADragToAnotherKindAsksBeforeTheChangedTickGoes) {
    TFrm_SetUsedCell form;
    form.InitCell();
    form.show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(&form));
    ASSERT_EQ(form.tsGrid_InvoiceInfo->rowCount(), 2);
    ASSERT_EQ(form.tickOf(1), QStringLiteral("1"));
    QTableWidget *lower = form.tsGrid_CellInfo;
    lower->setFocus();
    lower->setCurrentCell(1, lower->columnCount() - 1);
    QTest::keyClick(lower, Qt::Key_Space);
    ASSERT_EQ(form.tickOf(1), QStringLiteral("0"));
    QTableWidget *kinds = form.tsGrid_InvoiceInfo;
    const auto dragAnswering = [&](qx::ui::Button answer) {
        dialogs.clear();
        dialogs.queueButton(answer);
        qx::testing::dragInView(kinds, kinds->visualItemRect(kinds->item(0, 0)).center(),
                                kinds->visualItemRect(kinds->item(1, 0)).center());
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    };
    dragAnswering(qx::ui::Cancel);
    EXPECT_EQ(kinds->currentRow(), 0);
    EXPECT_EQ(form.edt_InvoiceNo->text(), QStringLiteral("P7112"));
    EXPECT_EQ(form.tickOf(1), QStringLiteral("0"));

    dragAnswering(qx::ui::No);
    EXPECT_EQ(kinds->currentRow(), 1);
    EXPECT_EQ(form.edt_InvoiceNo->text(), QStringLiteral("P7999"));
    EXPECT_NE(useFlag("002"), QStringLiteral("0"));
}

TEST_F(DefaultTemplatesTest, OneDefaultPairPerKindAndTemplateKind) {
    exec(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE, IFdefault) values "
                        "('P7112', '11', '013', '0', ''), ('P7112', '10', '012', '1', '1')"));
    TFrm_SetUsedWrite form;
    form.InitCell();
    // P7112 with template kinds 0 and 1.
    ASSERT_EQ(form.tsGrid_InvoiceInfo->rowCount(), 2);
    EXPECT_EQ(form.edt_ModeTypeId->text(), QStringLiteral("0"));
    EXPECT_EQ(form.edt_ModeTypeName->text(), QStringLiteral("通用模板"));
    ASSERT_EQ(form.tsGrid_CellInfo->rowCount(), 3);
    EXPECT_EQ(form.tickOf(0), QStringLiteral("1"));
    EXPECT_EQ(form.tickOf(2), QStringLiteral("0"));  // an empty flag shows unticked

    // Ticking another pair unticks the first.
    form.tsGrid_CellInfo->item(1, 4)->setCheckState(Qt::Checked);
    EXPECT_EQ(form.tickOf(0), QStringLiteral("0"));
    EXPECT_EQ(form.tickOf(1), QStringLiteral("1"));
    form.btn_SaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功！"));
    // Every pair of kind 0 is written: the second "1", the others "0"; kind 1 keeps its own.
    EXPECT_EQ(defaults(), (QStringList{QStringLiteral("012=0"), QStringLiteral("012=1"), QStringLiteral("013=1"),
                                       QStringLiteral("013=0")}));
}

}  // namespace
