// Closing a stub-record entry in the main window's area: "退出", Esc, Ctrl+F4 and the frame's close
// button ask before typed, unsaved input is dropped; an untouched form closes without a word; the
// frame goes with the form. Real key events on a shown form.
#include "StubRecordSupport.h"

#include "qx/ui/AreaWindow.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

using namespace qx;
using namespace qx::invoice;

namespace {
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}
}  // namespace

TEST_F(StubTest, ClosingAStubRecordAsksBeforeDroppingTypedInput) {
    QMdiArea area;
    area.resize(1000, 700);
    area.show();
    const QString ask = QStringLiteral("是否保存录入的数据？");

    // Untouched: Esc closes it, frame and all, without a word.
    {
        auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("005"));
        QPointer<QWidget> alive(&f);
        ui::showInArea(area, &f, true);
        f.Cell_BB_1->setFocus();
        QTest::keyClick(f.Cell_BB_1, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(alive.isNull());
        EXPECT_TRUE(area.subWindowList().isEmpty());
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }

    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("005"));
    QPointer<QWidget> alive(&f);
    ui::showInArea(area, &f, true);
    const TCellInfo payer = f.Entry1->GetPos_PayName();
    f.Cell_BB_1->setFocus();
    f.Cell_BB_1->MoveToCell(payer.Col, payer.Row);
    QTest::keyClicks(f.Cell_BB_1, QStringLiteral("Zelbar"));
    QTest::keyClick(f.Cell_BB_1, Qt::Key_Return);
    ASSERT_EQ(f.Cell_BB_1->GetCellString(payer.Col, payer.Row, payer.Sheet), QStringLiteral("Zelbar"));

    // "退出" asks; 取消 keeps the form and what was typed.
    dialogs.queueButton(ui::Cancel);
    QTest::mouseClick(f.btnClose, Qt::LeftButton);
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(f.Cell_BB_1->GetCellString(payer.Col, payer.Row, payer.Sheet), QStringLiteral("Zelbar"));
    // Ctrl+F4 asks again; 否 drops the input and closes, frame and all.
    dialogs.clear();
    dialogs.queueButton(ui::No);
    f.Cell_BB_1->setFocus();
    QTest::keyClick(f.Cell_BB_1, Qt::Key_F4, Qt::ControlModifier);
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}
