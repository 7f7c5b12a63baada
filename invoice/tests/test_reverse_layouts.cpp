// The reversal on every sheet layout: an invoice issued on the template is reversed through the
// confirmation, which must write the memo, the lot's number and the payee into that template's own
// cells and negate its entered amounts, so that the saved reversal invoice carries the negated total.
#include "test_list_support.h"

#include "qx/cellview/TCell.h"
#include "qx/invoice/InvoiceReverse.h"

#include <QPushButton>

using namespace qx;
using namespace qx::invoice;

namespace {

struct Case {
    const char *model;
    int memoCol, memoRow, numberCol, numberRow, payeeCol, payeeRow;
    const char *total;    // CUL_SUMRMB of the issued invoice
    const char *foreign;  // CUL_SUMFORGMONEY of the issued invoice, "" when the layout has none
    const char *payee;    // CUL_RECVNAME saved: the taxpayer, or on 013 the payee it issues for
};

class ReversalLayouts : public ListTest {
protected:
    void SetUp() override {
        ListTest::SetUp();
        seedLayouts();
    }
};

}  // namespace

TEST_F(ReversalLayouts, EachLayoutFillsItsOwnCellsAndSavesTheNegatedTotal) {
    const Case cases[] = {
        {"002", 4, 24, 4, 8, 4, 20, "1638.8", "241", "Zelbar示例商贸有限公司"},
        {"003", 4, 24, 4, 8, 4, 20, "241", "", "Zelbar示例商贸有限公司"},
        {"004", 4, 26, 4, 8, 4, 22, "1638.8", "241", "Zelbar示例商贸有限公司"},
        {"013", 4, 25, 4, 8, 4, 21, "3200", "", "承租人甲"},
        {"014", 4, 24, 4, 8, 4, 19, "3200", "", "Zelbar示例商贸有限公司"},
        {"009", 3, 19, 3, 25, 3, 21, "88", "", "Zelbar示例商贸有限公司"},
    };
    int batch = 1;
    for (const Case &c : cases) {
        const QString model = QString::fromLatin1(c.model);
        SCOPED_TRACE(c.model);
        const QString source = issueOn(model);
        ASSERT_FALSE(source.isEmpty());
        ASSERT_EQ(money(source, QStringLiteral("CUL_SUMRMB")), QString::fromLatin1(c.total));
        const QString sourceNumber = column(source, QStringLiteral("CUL_STARTNUM"));
        nextBatch(QStringLiteral("2012-06-%1 00:00:00").arg(batch++, 2, 10, QLatin1Char('0')));
        const QString next = currentNumber();

        Tfm_InvoiceChargeOffConfirm confirm(nullptr, trans.get(), &user);
        confirm.setAttribute(Qt::WA_DeleteOnClose, false);
        confirm.SourceFileCode = source;
        confirm.ModelType = model;
        confirm.IfPatchInvoice = QStringLiteral("0");
        confirm.IfRecvSourInvoice = QStringLiteral("0");
        confirm.PsetFormInit();
        auto at = [&](int col, int row) { return confirm.Cell_BB->GetCellString(col, row, 0); };
        const QString memo = QStringLiteral("原票代码：") + code() + QStringLiteral("原票号码：") + sourceNumber;
        EXPECT_EQ(at(c.memoCol, c.memoRow), memo);
        EXPECT_EQ(at(c.numberCol, c.numberRow), next);
        EXPECT_EQ(at(c.payeeCol, c.payeeRow), QStringLiteral("Zelbar示例商贸有限公司"));
        EXPECT_EQ(confirm.btn_SaveJs->isHidden(), model != QLatin1String("009"));

        modals.then(printPrompt(false));
        if (model == QLatin1String("009")) confirm.btn_SaveJsClick();
        else confirm.btnSaveClick();
        EXPECT_EQ(confirm.ModalResult, mrOk) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("开具冲销票成功！")});
        dialogs.clear();

        const QString reversal =
            scalar(QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO where CUL_STARTNUM=:N"),
                   {{QStringLiteral("N"), next}})
                .toString();
        ASSERT_FALSE(reversal.isEmpty());
        EXPECT_EQ(column(reversal, QStringLiteral("CUL_INVOICETYPE")), QStringLiteral("1"));
        EXPECT_EQ(column(reversal, QStringLiteral("CUL_MEMO")), memo);
        EXPECT_EQ(column(reversal, QStringLiteral("CUL_SOURSTARTNUM")), sourceNumber);
        EXPECT_EQ(column(reversal, QStringLiteral("CUL_RECVNAME")), QString::fromUtf8(c.payee));
        EXPECT_EQ(money(reversal, QStringLiteral("CUL_SUMRMB")), QStringLiteral("-") + QString::fromLatin1(c.total));
        if (*c.foreign) {
            EXPECT_EQ(money(reversal, QStringLiteral("CUL_SUMFORGMONEY")),
                      QStringLiteral("-") + QString::fromLatin1(c.foreign));
        }
        trans->PRefresh();
    }
    EXPECT_EQ(modals.unexpected, 0);
}
