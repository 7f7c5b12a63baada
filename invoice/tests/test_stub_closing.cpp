// Closing a stub-record entry in the main window's area: "退出", Esc, Ctrl+F4 and the frame's close
// button ask before typed, unsaved input is dropped; an untouched form closes without a word; the
// frame goes with the form. Real key events on a shown form.
#include "qx/testing/Support.h"
#include "StubRecordSupport.h"

#include "qx/ui/AreaWindow.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>

using namespace qx;
using namespace qx::invoice;

namespace {
void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Shows a stub record in `area` and waits for the keys on its first input, the invoice date;
// answers where that is.
TCellInfo shownOnTheDate(QMdiArea &area, TFrm_InvoiceStubRecord_Parent &f) {
    area.resize(1000, 700);
    area.show();
    ui::showInArea(area, &f, true);
    qx::testing::waitUntil([&] { return QApplication::focusWidget() == f.Cell_BB_1; });
    const TCellInfo date = f.Entry1->GetPos_MakeOutDate();
    EXPECT_EQ(QPoint(f.Cell_BB_1->GetCurrentCol(), f.Cell_BB_1->GetCurrentRow()), QPoint(date.Col, date.Row));
    return date;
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

// A stub record by the keys alone: the form opens with the keys on its first input, the invoice
// date, which takes no typing; Alt+Down opens its calendar, whole though the upper sheet is low,
// the arrows pick the day and Return writes it, into the second entry too, so the save no longer
// finds the date empty.
TEST_F(StubTest, TheInvoiceDateIsPickedByKeysFromItsCalendar) {
    QMdiArea area;
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    const TCellInfo date = shownOnTheDate(area, f);
    ASSERT_FALSE(HasFailure());
    const auto focus = [] { return QApplication::focusWidget(); };
    QTest::keyClicks(focus(), QStringLiteral("20120508"));
    EXPECT_FALSE(f.Cell_BB_1->isEditing());
    EXPECT_TRUE(f.Cell_BB_1->GetCellString(date.Col, date.Row, date.Sheet).isEmpty());

    QTest::keyClick(focus(), Qt::Key_Down, Qt::AltModifier);
    auto *cal = f.findChild<QCalendarWidget *>(QStringLiteral("qx_calendar"));
    ASSERT_TRUE(cal && cal->isVisible());
    EXPECT_EQ(cal->size(), cal->sizeHint()) << "the calendar is cut";
    ASSERT_TRUE(focus() && (focus() == cal || cal->isAncestorOf(focus())));
    const QDate picked = cal->selectedDate().addDays(1);
    QTest::keyClick(focus(), Qt::Key_Right);
    QTest::keyClick(focus(), Qt::Key_Return);
    settle();
    const QString text = picked.toString(QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(f.Cell_BB_1->GetCellString(date.Col, date.Row, date.Sheet), text);
    EXPECT_EQ(focus(), f.Cell_BB_1);
    // The move off the cell copies it into the second entry.
    QTest::keyClick(focus(), Qt::Key_Tab);
    EXPECT_EQ(f.Entry2->GetMakeOutDate(), f.Entry1->GetMakeOutDate());
    f.CheckSaveData();
    EXPECT_FALSE(f.Messages.contains(QStringLiteral("录入发票的【开票日期】不能为空"))) << f.Messages.join(QLatin1Char('|')).toStdString();
    ui::unsavedInputOf(&f).saved();
}

// Cut on the invoice date does what cut does on every cell, by either of the platform's cut keys:
// the date is copied, then emptied as Delete empties it. Delete alone empties it and copies nothing.
TEST_F(StubTest, CutOnTheInvoiceDateCopiesItThenEmptiesItByEitherKey) {
    QMdiArea area;
    auto &f = open<TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
    const TCellInfo date = shownOnTheDate(area, f);
    ASSERT_FALSE(HasFailure());
    const QString day = QStringLiteral("2012-05-09");
    const auto clearClipboard = qScopeGuard([] { QApplication::clipboard()->clear(); });
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        QString copied;
    };
    for (const Case &c : {Case{Qt::Key_X, Qt::ControlModifier, day}, Case{Qt::Key_Delete, Qt::ShiftModifier, day},
                          Case{Qt::Key_Delete, Qt::NoModifier, QString()}}) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        f.Cell_BB_1->SetCellDateTime(date.Col, date.Row, date.Sheet, day);
        ASSERT_EQ(f.Cell_BB_1->GetCellString(date.Col, date.Row, date.Sheet), day);
        QApplication::clipboard()->clear();
        QTest::keyClick(QApplication::focusWidget(), c.key, c.mods);
        EXPECT_EQ(f.Cell_BB_1->GetCellString(date.Col, date.Row, date.Sheet), QString());
        EXPECT_EQ(QApplication::clipboard()->text(), c.copied);
        EXPECT_FALSE(f.Cell_BB_1->isEditing());
    }
    ui::unsavedInputOf(&f).saved();
}
