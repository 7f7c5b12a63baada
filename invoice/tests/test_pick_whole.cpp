// A pick whose look-up fails is undone whole: every drop-list cell of every template of the issue
// form and of the stub records, picked again while the database is locked, leaves the sheet as
// it was before that pick (the picked cell, the codes and lists that follow from it) and says the
// failure once with its cause; and what is then saved pairs each name with its own code.
#include "qx/testing/Support.h"
#include "IssueFormSupport.h"
#include "StubRecordSupport.h"

#include "qx/invoice/stubrecord/StubLayouts.h"
#include "qx/testing/Picks.h"
#include "qx/testing/Faults.h"

#include <QFileInfo>

#include <iostream>

using namespace qx;
using namespace qx::invoice;
using qx::testing::DatabaseFault;
using qx::testing::pickFromDropList;
using qx::testing::walkDropCells;
using qx::testing::WalkResult;

namespace {

// The template file of a template number, as the templates in the program folder name them.
QString templateFileOf(const QString &number) {
    return number == QLatin1String("009") ? Tfm_InvoiceMakeOutParent::RollTemplateFile()
                                          : QStringLiteral("fp%1.cll").arg(number);
}

class PickWhole : public IssueFixture {
protected:
    // Every template number the forms keep a profile for, with its file from the program folder.
    QStringList templates() {
        QStringList numbers = stubTemplateNumbers();
        for (const QString &n : numbers)
            EXPECT_TRUE(QFileInfo::exists(qx::testing::distDir() + QStringLiteral("/cll/") + templateFileOf(n))) << n.toStdString();
        return numbers;
    }
    QString stored(const QString &column) {
        return scalar(QStringLiteral("select ") + column + QStringLiteral(" from CN_UPINVOICEINFO")).toString();
    }
    // Picks `first`, then `second` with the look-ups behind the pick locked: the failure is said
    // once with its cause and the cell shows `first` again.
    void pickThenFail(int col, int row, const QString &first, const QString &second, const QString &lockedPart) {
        ASSERT_TRUE(pickFromDropList(sheet(), col, row, first));
        dialogs.clear();
        DatabaseFault locked(DatabaseFault::Locked, lockedPart);
        ASSERT_TRUE(pickFromDropList(sheet(), col, row, second, true));
        EXPECT_GT(locked.hits(), 0);
        ASSERT_EQ(dialogs.messages().size(), 1);
        EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("原因："))) << dialogs.lastMessage().toStdString();
        EXPECT_EQ(text(col, row), first);
    }
    bool issue() {
        ModalScript script;
        script.paper(false);
        dialogs.clear();
        form->btnSave->click();
        return dialogs.messages().contains(QStringLiteral("开票成功！"));
    }
};

}  // namespace

TEST_F(PickWhole, EveryDropListCellOfEveryIssueTemplateIsUndoneWholeWhenItsLookUpFails) {
    addOwnTemplates();
    const QStringList numbers = templates();
    QStringList offered;
    db::Query q(inv(), QStringLiteral("select ZPT_ID from ZN_PRINTTEMPLATE"));
    for (q.open(); !q.eof(); q.next()) offered << q.text(0);
    QStringList rest;
    for (const QString &n : numbers)
        if (!offered.contains(n)) rest << n;
    offerTemplates(rest);
    for (const QString &n : numbers) {
        SCOPED_TRACE(n.toStdString());
        delete form.data();
        openForm(n);
        form->show();
        ASSERT_TRUE(qx::testing::waitUntilExposed(form.data()));
        const WalkResult r = walkDropCells(sheet(), dialogs, QStringLiteral("issue ") + n);
        EXPECT_GT(r.undone, 0) << "no pick of template " << n.toStdString() << " looked anything up";
        std::cout << "issue " << n.toStdString() << ": " << r.undoneAt.join(QStringLiteral(", ")).toStdString() << std::endl;
    }
}

// Measured: 转帐 picked after 现金 with its code not read was stored as 现金's 01; 代理业 after
// 咨询业 as 013. Undone, the invoice issued says 现金 and 咨询业 and stores their codes.
TEST_F(PickWhole, AnIssuedInvoiceStoresTheCodesOfTheNamesItShows) {
    openForm(QStringLiteral("001"));
    form->show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(form.data()));
    fill001();
    pickThenFail(4, 20, QStringLiteral("现金"), QStringLiteral("转帐"), QStringLiteral("ZN_PAYTYPE"));
    EXPECT_EQ(text(14, 20), QStringLiteral("01"));
    pickThenFail(2, 11, QStringLiteral("咨询业"), QStringLiteral("代理业"), QStringLiteral("ZN_ITEMTYPE"));
    EXPECT_EQ(text(14, 11), QStringLiteral("013"));
    ASSERT_TRUE(issue()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("CUL_PAYTYPE")), QStringLiteral("01"));
    EXPECT_EQ(scalar(QStringLiteral("select IT_CODE from CN_UPINVOICEINFO_ITEM")).toString(), QStringLiteral("013"));
}

namespace {

class StubPickWhole : public StubTest {};

}  // namespace

TEST_F(StubPickWhole, EveryDropListCellOfEveryStubTemplateIsUndoneWholeWhenItsLookUpFails) {
    const QStringList numbers = stubTemplateNumbers();
    for (const QString &n : numbers) {
        SCOPED_TRACE(n.toStdString());
        auto &f = open<TFrm_IssuedInvoiceStubRecord>(n);
        f.show();
        ASSERT_TRUE(qx::testing::waitUntilExposed(&f));
        const WalkResult r = walkDropCells(*f.Cell_BB_1, dialogs, QStringLiteral("stub ") + n);
        EXPECT_GT(r.undone, 0) << "no pick of stub template " << n.toStdString() << " looked anything up";
        std::cout << "stub " << n.toStdString() << ": " << r.undoneAt.join(QStringLiteral(", ")).toStdString() << std::endl;
        f.hide();
    }
}
