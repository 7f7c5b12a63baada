// Closing a return in the main window's area, by its "退出", the frame's close button, Esc or
// Ctrl+F4: one path that asks before typed, unsaved input is dropped and takes the frame along;
// a grid return keeps typed figures when its window is activated again. Real key events on
// shown forms.
#include "GridFixture.h"

#include "qx/business/SimpleReturns.h"
#include "qx/ui/AreaWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace qx;
using namespace qx::business;

namespace {

// The deduction detail return with the ordinary save behind its "保存".
class SavingReturn : public bt::TFrm_TestReturn {
public:
    using TFrm_TestReturn::TFrm_TestReturn;
    void btnSaveClick() override { EXPECT_TRUE(fbSaveData(record(), false)); }
};

void settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace

class FormClosing : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        area.resize(1000, 700);
        area.show();
        qx::testing::QtWarnings::lines().clear();
    }
    SavingReturn *openReturn() {
        SavingReturn *f = openNew<SavingReturn>();
        ui::showInArea(area, f, true);
        return f;
    }
    // Types `text` into cell (col, row) of sheet 0 with keys, ending with Enter.
    static void typeInto(cellview::TCell *cell, int col, int row, const QString &text) {
        cell->setFocus();
        cell->MoveToCell(col, row);
        QTest::keyClicks(cell, text);
        QTest::keyClick(cell, Qt::Key_Return);
    }
    // Types into a grid cell with keys: F2 opens the editor, Enter ends the edit.
    static void typeInto(QTableWidget *grid, int col, int row, const QString &text) {
        grid->setFocus();
        grid->setCurrentCell(row - 1, col - 1);
        QTest::keyClick(grid, Qt::Key_F2);
        QWidget *editor = grid->indexWidget(grid->model()->index(row - 1, col - 1));
        ASSERT_NE(editor, nullptr) << "no editor at " << col << "," << row;
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the view ends the edit on its next turn
    }
    bool inArea(QWidget *form) const {
        for (QMdiSubWindow *w : area.subWindowList())
            if (w->widget() == form) return true;
        return false;
    }
    QMdiArea area;
    // Area warnings ("QMdiArea::removeSubWindow: window is not inside workspace") while it lives.
    qx::testing::QtWarnings warnings;
};

TEST_F(FormClosing, WorkbookReturnAsksBeforeDroppingTypedInputWhicheverWayItCloses) {
    const QString ask = QStringLiteral("是否保存录入的数据？");
    // Nothing typed: "退出" closes without a word, and no empty frame stays.
    {
        SavingReturn *f = openReturn();
        QPointer<QWidget> alive(f);
        QTest::mouseClick(f->btnClose, Qt::LeftButton);
        settle();
        EXPECT_TRUE(alive.isNull());
        EXPECT_TRUE(area.subWindowList().isEmpty());
        EXPECT_TRUE(dialogs.messages().isEmpty());
    }
    // Typed: Esc asks; 取消 keeps the form with its figure.
    SavingReturn *f = openReturn();
    QPointer<QWidget> alive(f);
    typeInto(f->Cell_BB, 7, 10, QStringLiteral("100"));
    ASSERT_DOUBLE_EQ(f->Cell_BB->GetCellDouble(7, 10, 0), 100);
    dialogs.queueButton(ui::Cancel);
    QTest::keyClick(f->Cell_BB, Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    ASSERT_FALSE(alive.isNull());
    EXPECT_TRUE(inArea(f));
    EXPECT_DOUBLE_EQ(f->Cell_BB->GetCellDouble(7, 10, 0), 100);
    // Ctrl+F4 asks again; 是 saves and then closes, frame and all.
    dialogs.clear();
    dialogs.queueButton(ui::Yes);
    QTest::keyClick(f->Cell_BB, Qt::Key_F4, Qt::ControlModifier);
    settle();
    EXPECT_EQ(dialogs.messages().value(0), ask);
    EXPECT_TRUE(QFile::exists(savedPath()));
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());

    // The frame's close button with a typed value: 否 drops it and closes.
    SavingReturn *g = openReturn();
    QPointer<QWidget> second(g);
    typeInto(g->Cell_BB, 7, 11, QStringLiteral("250"));
    EXPECT_DOUBLE_EQ(g->Cell_BB->GetCellDouble(7, 11, 0), 250);
    dialogs.clear();
    dialogs.queueButton(ui::No);
    area.subWindowList().value(0)->close();
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_TRUE(qx::testing::QtWarnings::lines().isEmpty()) << qx::testing::QtWarnings::lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FormClosing, PrintOnlyReturnOffersNoSaveButAsksBeforeDropping) {
    SavingReturn *f = openReturn();
    QPointer<QWidget> alive(f);
    f->btnSave->setEnabled(false);
    typeInto(f->Cell_BB, 7, 10, QStringLiteral("100"));
    dialogs.queueButton(ui::No);   // keep it
    QTest::mouseClick(f->btnClose, Qt::LeftButton);
    settle();
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].buttons, ui::Yes | ui::No);
    EXPECT_FALSE(alive.isNull());
    dialogs.queueButton(ui::Yes);   // drop it
    QTest::mouseClick(f->btnClose, Qt::LeftButton);
    settle();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
    EXPECT_FALSE(QFile::exists(savedPath()));
}

TEST_F(FormClosing, GridReturnKeepsTypedFiguresAcrossWindowsAndAsksBeforeClosing) {
    trans->SetQYLX(QStringLiteral("1"));
    auto *f = new TFrm_YGSXMSB(nullptr, trans.get());
    forms << f;
    QMdiSubWindow *mine = ui::showInArea(area, f, true);
    auto *other = new QWidget;
    QMdiSubWindow *theirs = ui::showInArea(area, other, false);
    area.setActiveSubWindow(mine);
    ASSERT_GE(f->rowCount(), 1);
    typeInto(f->tgBB, 3, 1, QStringLiteral("75"));
    ASSERT_EQ(f->cellText(3, 1), QStringLiteral("75"));
    // Looking at another window and coming back keeps the typed figure.
    area.setActiveSubWindow(theirs);
    area.setActiveSubWindow(mine);
    EXPECT_EQ(f->cellText(3, 1), QStringLiteral("75"));

    // Esc asks; 取消 keeps the form open.
    QPointer<QWidget> alive(f);
    dialogs.queueButton(ui::Cancel);
    QTest::keyClick(f->tgBB, Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("是否保存录入的数据？")});
    ASSERT_FALSE(alive.isNull());
    // Saved, the next activation reloads what was saved.
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    f->setCellText(3, 1, QStringLiteral("9"));
    area.setActiveSubWindow(theirs);
    area.setActiveSubWindow(mine);
    EXPECT_EQ(f->cellText(3, 1), QStringLiteral("75"));

    // Nothing typed since: the frame's close button closes without a word, no frame stays, and
    // the area logs nothing.
    dialogs.clear();
    mine->close();
    settle();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(area.subWindowList(), QList<QMdiSubWindow *>{theirs});
    EXPECT_TRUE(qx::testing::QtWarnings::lines().isEmpty()) << qx::testing::QtWarnings::lines().join(QLatin1Char('\n')).toStdString();
}

TEST_F(FormClosing, GridReturnTypedAndClosedByCtrlF4SavesOnYes) {
    trans->SetQYLX(QStringLiteral("1"));
    auto *f = new TFrm_YGSXMSB(nullptr, trans.get());
    forms << f;
    ui::showInArea(area, f, true);
    QPointer<QWidget> alive(f);
    typeInto(f->tgBB, 3, 1, QStringLiteral("12"));
    dialogs.queueButton(ui::Yes);   // save
    dialogs.queueButton(ui::Yes);   // the period is right
    QTest::keyClick(f->tgBB, Qt::Key_F4, Qt::ControlModifier);
    settle();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("是否保存录入的数据？"),
                                               QStringLiteral("请确认您申报的所属期限是否正确?"), QStringLiteral("保存成功")}));
    EXPECT_TRUE(QFile::exists(out(QStringLiteral("lsfj20095.dat"))));
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(area.subWindowList().isEmpty());
}

// One message at a time: leaving the business-tax return with the editor of an empty cell open
// (Tab after typing into the cell before it) asks the question alone and leaves that cell empty;
// with a text that is no number in the open editor the cell's refusal comes alone and the return
// stays, and the question follows only at the next close.
TEST_F(FormClosing, AnOpenEditorIsCommittedFirstAndItsRefusalComesAlone) {
    trans->SetQYLX(QStringLiteral("1"));
    trans->ESaleNames = {QStringLiteral("服务业")};
    auto *f = new TFrm_YYSSB(nullptr, trans.get());
    forms << f;
    ui::showInArea(area, f, true);
    settle();
    const QString ask = QStringLiteral("是否保存录入的数据？"), refusal = QStringLiteral("无效的数字,请重新输入");
    QTableWidget *grid = f->tgBB;
    grid->setFocus();
    grid->setCurrentCell(0, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    QWidget *editor = grid->indexWidget(grid->model()->index(0, 2));
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("1000"));
    QTest::keyClick(editor, Qt::Key_Tab);
    QCoreApplication::processEvents();
    auto *empty = qobject_cast<QLineEdit *>(grid->indexWidget(grid->model()->index(0, 3)));
    ASSERT_NE(empty, nullptr) << "Tab opens the editor of 减除数";

    dialogs.queueButton(ui::Cancel);
    QTest::mouseClick(f->btnClose, Qt::LeftButton);
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    ASSERT_TRUE(inArea(f));
    EXPECT_EQ(f->cellText(3, 1), QStringLiteral("1000"));
    EXPECT_EQ(f->cellText(4, 1), QString());

    // "-" alone is no number: the refusal, alone, and the return stays; the same with "保存",
    // which saves nothing.
    for (QToolButton *button : {f->btnClose, f->btnSave}) {
        SCOPED_TRACE(button->text().toStdString());
        dialogs.clear();
        grid->setFocus();
        grid->setCurrentCell(0, 3);
        QTest::keyClick(grid, Qt::Key_F2);
        editor = grid->indexWidget(grid->model()->index(0, 3));
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, QStringLiteral("-"));
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        EXPECT_EQ(dialogs.messages(), QStringList{refusal});
        EXPECT_TRUE(inArea(f));
        EXPECT_FALSE(QFile::exists(out(QStringLiteral("yyssb20095.dat"))));
    }

    // The next close asks; 否 drops the input and the return goes.
    dialogs.clear();
    dialogs.queueButton(ui::No);
    QTest::mouseClick(f->btnClose, Qt::LeftButton);
    settle();
    EXPECT_EQ(dialogs.messages(), QStringList{ask});
    EXPECT_TRUE(area.subWindowList().isEmpty());
}
