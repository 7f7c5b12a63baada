// The check-result dialog, the tree of check report lines and the sheet-check base.
#include "qx/cell/SheetOps.h"
#include "qx/common/CheckDialogs.h"
#include "qx/testing/Support.h"

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace qx;
using namespace qx::common;

namespace {

// The tree as text: one line per node, indented by two blanks per level.
QStringList dump(QTreeWidget *tree) {
    // Walks the tree depth-first, each node before its children, so the list reads top to bottom
    // as the tree shows.
    QStringList out;
    // A std::function is needed because the lambda calls itself.
    std::function<void(QTreeWidgetItem *, int)> walk = [&](QTreeWidgetItem *item, int depth) {
        out << QString(depth * 2, QLatin1Char(' ')) + item->text(0);
        for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
    return out;
}

// Runs `show` while answering the modal dialog it opens with `inspect`, then closes it.
template <typename Show, typename Inspect>
void withModal(Show show, Inspect inspect) {
    // A dialog that never opens, or a failed inspection, fails the test here.
    EXPECT_TRUE(qx::testing::withModal(show, inspect));
}

// Each line is "level/text", split at the first slash only, so "第2行/第3行不等" keeps its inner slash.
// By the expected tree, a level-2 line with no heading before it stands at the top. A line without
// a slash and the level-7 line are dropped. Levels 3 to 5 build a chain of their own from the top.
// The last level-1 line goes under the level-0 heading, not under the level-3 one.
TEST(CheckDialogs, LinesBecomeATreeByLevel) {
    QTreeWidget tree;
    TShowError::fillTree(&tree, {QStringLiteral("2/孤儿消息"), QStringLiteral("0/企业所得税 年报"), QStringLiteral("1/主表"),
                                 QStringLiteral("2/第1行不能为负"), QStringLiteral("2/第2行/第3行不等"),
                                 QStringLiteral("3/资产负债表"), QStringLiteral("4/年初数"), QStringLiteral("5/不平衡"),
                                 QStringLiteral("没有斜线"), QStringLiteral("7/未知级别"), QStringLiteral("1/附表一")});
    EXPECT_EQ(dump(&tree), (QStringList{QStringLiteral("孤儿消息"), QStringLiteral("企业所得税 年报"),
                                        QStringLiteral("  主表"), QStringLiteral("    第1行不能为负"),
                                        QStringLiteral("    第2行/第3行不等"), QStringLiteral("  附表一"),
                                        QStringLiteral("资产负债表"), QStringLiteral("  年初数"),
                                        QStringLiteral("    不平衡")}));
}

// An empty list gives the success caption.
TEST(CheckDialogs, ShowCheckErrorCaptionTellsSuccessOrFailure) {
    QStringList none;
    withModal([&] { TShowError::ShowCheckError(none); }, [](QDialog *dlg) {
        auto *d = static_cast<TFrm_CheckData *>(dlg);
        EXPECT_EQ(d->windowTitle(), QStringLiteral("校验结果"));
        EXPECT_EQ(d->lbcaption->text(), QStringLiteral("数据校验成功!"));
        EXPECT_NE(d, Frm_CheckData);   // a dialog of its own, not the check object's
    });
    QStringList lines{QStringLiteral("0/标题"), QStringLiteral("1/表"), QStringLiteral("2/错误")};
    // Three lines at levels 0, 1 and 2 nest into a single top node.
    withModal([&] { TShowError::ShowCheckError(lines); }, [](QDialog *dlg) {
        auto *d = static_cast<TFrm_CheckData *>(dlg);
        EXPECT_EQ(d->lbcaption->text(), QStringLiteral("数据校验有误,错误信息如下:"));
        EXPECT_EQ(d->RzTVCheck->topLevelItemCount(), 1);
    });
}

// A rule class of the kind the check runner creates: messages for sheet 1 only.
class FakeRules : public TCellControl {
public:
    // Sheet titles in the same order as the sheet numbers "0" and "1" that PSetCheckTitle_51_13
    // lists.
    QStringList titles13{QStringLiteral("主表"), QStringLiteral("附表一")};

protected:
    // Records the mode the runner passes, so the test can check that it arrives as given.
    void PSetCheckTitle_51_13(int citType, QStringList &sheets, QStringList &titles) override {
        lastCitType = citType;
        sheets << QStringLiteral("0") << QStringLiteral("1");
        titles << titles13;
    }
    // Only sheet 1 gives messages, so only its title, 附表一, should appear in the tree.
    void PcheckSheet_51_13(cell::SheetOps &, int sheet, QStringList &errors) override {
        if (sheet == 1) errors << QStringLiteral("第3行应等于第1行减第2行") << QStringLiteral("第5行不能为负");
    }

public:
    int lastCitType = -1;
};

TEST(CheckDialogs, CheckCellBuildsHeadingsByModeAndAddsToEarlierNodes) {
    cell::WorkbookOps cell;
    {
        // While it lives, a plain check object's dialog is the global Frm_CheckData, and the
        // global is null again once the object is gone.
        TCellControl plain;
        EXPECT_EQ(Frm_CheckData, plain.dialog());
        // A tax code other than "51" runs no rules, succeeds and adds no nodes.
        EXPECT_TRUE(plain.fCheckCell(1, 1, QStringLiteral("15"), QStringLiteral("49"), cell));   // not "51": nothing
        EXPECT_EQ(plain.dialog()->RzTVCheck->topLevelItemCount(), 0);
    }
    EXPECT_EQ(Frm_CheckData, nullptr);
    // Without the income-tax rules installed a check of their returns fails and says why.
    for (const char *report : {"13", "14", "34", "35"}) {
        TCellControl bare;
        EXPECT_FALSE(bare.fCheckCell(2, 1, QStringLiteral("51"), QString::fromLatin1(report), cell)) << report;
        EXPECT_TRUE(dump(bare.dialog()->RzTVCheck).join(QLatin1Char('\n')).contains(QStringLiteral("校验规则没有安装")))
            << report;
    }

    FakeRules rules;
    // The check fails because sheet 1 reports errors. Mode 2 adds no heading, only the title of
    // the sheet with errors and its messages.
    EXPECT_FALSE(rules.fCheckCell(2, 3, QStringLiteral("51"), QStringLiteral("13"), cell));
    EXPECT_EQ(rules.lastCitType, 3);
    EXPECT_EQ(dump(rules.dialog()->RzTVCheck),
              (QStringList{QStringLiteral("附表一"), QStringLiteral("  第3行应等于第1行减第2行"), QStringLiteral("  第5行不能为负")}));
    // Mode 1 puts a heading above the title; the first call's nodes stay.
    EXPECT_FALSE(rules.fCheckCell(1, 3, QStringLiteral("51"), QStringLiteral("13"), cell));
    const QStringList tree = dump(rules.dialog()->RzTVCheck);
    ASSERT_EQ(tree.size(), 7);
    EXPECT_TRUE(tree[3].startsWith(QStringLiteral("申报税种:"))) << tree[3].toStdString();
    EXPECT_TRUE(tree[3].contains(QStringLiteral(";     报表类型:")));
    EXPECT_EQ(tree[4], QStringLiteral("附表一"));

    // The list is preset so the test sees that PcheckSheet empties it even for tax "52", which
    // then adds nothing.
    QStringList errors{QStringLiteral("stale")};
    rules.PcheckSheet(cell, QStringLiteral("52"), QStringLiteral("13"), 1, errors);
    EXPECT_TRUE(errors.isEmpty());
    rules.PcheckSheet(cell, QStringLiteral("51"), QStringLiteral("13"), 1, errors);
    EXPECT_EQ(errors.size(), 2);
}

// The global follows the most recently created object. Destroying the first object leaves it
// alone, and destroying the second clears it.
TEST(CheckDialogs, TwoCheckObjectsEachFreeTheirOwnDialog) {
    auto first = std::make_unique<TCellControl>();
    auto second = std::make_unique<TCellControl>();
    EXPECT_EQ(Frm_CheckData, second->dialog());
    first.reset();   // the global still names the second object's dialog
    EXPECT_EQ(Frm_CheckData, second->dialog());
    second.reset();
    EXPECT_EQ(Frm_CheckData, nullptr);
}

TEST(CheckDialogs, BottomMarkComparesTrimmedWithoutCase) {
    cell::WorkbookOps cell;
    cell::Workbook &wb = cell.workbook();
    // The marker column is the column count minus two, so 12 gives column 10.
    EXPECT_TRUE(wb.setCols(0, 12));   // marker column: 12 - 2 = 10
    EXPECT_TRUE(wb.setRows(0, 30));
    wb.setCellString(10, 7, 0, QStringLiteral("  Cell_10_1 "));
    wb.setCellString(10, 12, 0, QStringLiteral("cell_10_2"));
    // The same text in column 9 is ignored, since only the marker column is searched.
    wb.setCellString(9, 3, 0, QStringLiteral("cell_10_2"));   // not the marker column
    // Matching trims blanks and ignores case and answers the row found; 0 means no match or no
    // such sheet.
    EXPECT_EQ(TCellControl::fiGetBottomMark(cell, 0, QStringLiteral("CELL_10_1")), 7);
    EXPECT_EQ(TCellControl::fiGetBottomMark(cell, 0, QStringLiteral("cell_10_2")), 12);
    EXPECT_EQ(TCellControl::fiGetBottomMark(cell, 0, QStringLiteral("cell_3_2")), 0);
    EXPECT_EQ(TCellControl::fiGetBottomMark(cell, 5, QStringLiteral("cell_10_1")), 0);   // no such sheet
}

TEST(CheckDialogs, ShowCheckResultShowsTheObjectsOwnDialog) {
    TCellControl check;
    // Putting a node into the tree directly makes the dialog show the failure caption.
    new QTreeWidgetItem(check.dialog()->RzTVCheck, QStringList{QStringLiteral("x")});
    withModal([&] { check.PShowCheckResult(); }, [&](QDialog *dlg) {
        EXPECT_EQ(dlg, check.dialog());
        EXPECT_EQ(check.dialog()->lbcaption->text(), QStringLiteral("数据校验有误,错误信息如下:"));
    });
}

// The grid has 4 rows and 2 columns of widths 123 and 150. By the checks that follow, a set cell
// is read-only and the first column shows a cyan background, RGB(0, 255, 255).
TEST(CheckDialogs, WizardFinishGridHasTwoReadOnlyColumns) {
    TFram_WizardFinish frame;
    EXPECT_EQ(frame.tsGrid1->columnCount(), 2);
    EXPECT_EQ(frame.tsGrid1->rowCount(), 4);
    EXPECT_EQ(frame.tsGrid1->columnWidth(0), 123);
    EXPECT_EQ(frame.tsGrid1->columnWidth(1), 150);
    frame.setCell(0, 1, QStringLiteral("所属期起"));
    frame.setCell(1, 1, QStringLiteral("2024-01-01"));
    EXPECT_EQ(frame.cell(1, 1), QStringLiteral("2024-01-01"));
    EXPECT_FALSE(frame.tsGrid1->item(1, 1)->flags() & Qt::ItemIsEditable);
    EXPECT_EQ(frame.tsGrid1->item(1, 0)->background().color(), QColor(0, 255, 255));
}

}  // namespace
