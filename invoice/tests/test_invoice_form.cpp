// The issue-form base: dispatch on the template number, opening and preparing the template, the
// leaving checks of the sheet (OnAllowMove approve protocol) and the other sheet events.
#include "InvoiceTestFixture.h"
#include "IssueSheet.h"

#include "qx/cell/Workbook.h"
#include "qx/common/ConvertError.h"
#include "qx/common/CheckDialogs.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "qx/testing/Faults.h"

#include <QLabel>
#include <cerrno>
#include <QPushButton>
#include <QTreeWidget>
#include <tuple>

using namespace qx;
using namespace qx::invoice;

namespace {

// Records which members the dispatchers reach.
class Recorder : public Tfm_InvoiceMakeOutParent {
public:
    using Tfm_InvoiceMakeOutParent::Tfm_InvoiceMakeOutParent;
    // Each member a dispatcher reaches appends its tag here in call order, so a test compares the
    // whole sequence, e.g. {"GLOB", "RMB"} for template 001.
    QStringList calls;
    bool opens = true;   // what the shared set-up answers: false as after a template it could not open
    // Always logged first, then answers with opens; the dispatch cases expect a false answer to
    // stop the dispatcher before any template member runs.
    bool PcellInit_GLOB() override {
        calls << QStringLiteral("GLOB");
        return opens;
    }
    void PcellInit_RMB() override { calls << QStringLiteral("RMB"); }
    void PcellInit_WB() override { calls << QStringLiteral("WB"); }
    void PcellInitHY_RMB() override { calls << QStringLiteral("HY_RMB"); }
    void PcellInitHY_WB() override { calls << QStringLiteral("HY_WB"); }
    void PcellInit_009() override { calls << QStringLiteral("009"); }
    void PcellInit_013() override { calls << QStringLiteral("013"); }
    void PcellInit_014() override { calls << QStringLiteral("014"); }
    void PcellInit_021() override { calls << QStringLiteral("021"); }
    void PcellInit_022() override { calls << QStringLiteral("022"); }
    // The only clearing member overridden; clearCell with template number 010 must reach it, the
    // same template that dispatches to WB.
    void clearCell_WB() override { calls << QStringLiteral("clear WB"); }
};

// Builds a real IssueSheet through open() for each test; the form is given the fixture's
// transaction and user, so TearDown resets it before the base fixture tears down.
class IssueForm : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        seedIssuing();
    }
    void TearDown() override {
        form.reset();
        InvoiceTest::TearDown();
    }
    // ModelType is set before PsetFormInit because the set-up opens the template of that number;
    // assigning form again destroys any sheet a previous open() built.
    IssueSheet &open(const QString &model = QStringLiteral("001")) {
        form = std::make_unique<IssueSheet>(nullptr, trans.get(), &user);
        form->ModelType = model;
        form->PsetFormInit();
        return *form;
    }
    // Cell_BB is the visible invoice sheet; calling this before open() dereferences an empty form.
    cellview::TCell &sheet() { return *form->Cell_BB; }
    // Reads sheet 0 only, which is the sheet every test here writes and checks.
    QString text(int col, int row) { return sheet().GetCellString(col, row, 0); }
    // Puts the cursor on (col, row), writes the value, then tries to leave to the row below.
    bool leave(int col, int row, const std::function<void()> &write) {
        // The cursor must sit on the cell before writing, so the move off it is what fires the
        // leaving check; the EXPECT confirms the move landed.
        sheet().MoveToCell(col, row);
        EXPECT_EQ(sheet().GetCurrentRow(), row);
        write();
        // Cleared after the write so only messages raised by the leaving move are counted.
        dialogs.clear();
        sheet().MoveToCell(col, row + 1);
        // True when the cursor left the row; a refused move keeps the current row unchanged.
        return sheet().GetCurrentRow() != row;
    }
    std::unique_ptr<IssueSheet> form;
};

}  // namespace

TEST_F(IssueForm, DispatchReachesTheMemberOfTheTemplateNumber) {
    // Template numbers with their expected members; 015, 020 and 018 expect only the shared set-up
    // and no template member.
    const std::pair<const char *, QStringList> cases[] = {
        {"001", {"GLOB", "RMB"}},     {"005", {"GLOB", "RMB"}},     {"002", {"GLOB", "WB"}},
        {"010", {"GLOB", "WB"}},      {"007", {"GLOB", "HY_RMB"}},  {"012", {"GLOB", "HY_WB"}},
        {"009", {"GLOB", "009"}},     {"013", {"GLOB", "013"}},     {"014", {"GLOB", "014"}},
        {"021", {"GLOB", "021"}},     {"022", {"GLOB", "022"}},     {"015", {"GLOB"}},
        {"020", {"GLOB"}},            {"018", {"GLOB"}},
    };
    for (const auto &[model, expected] : cases) {
        // A fresh Recorder per case, so calls starts empty and opens starts true.
        Recorder r(nullptr, trans.get(), &user);
        r.ModelType = QString::fromLatin1(model);
        r.PcellInit();
        EXPECT_EQ(r.calls, expected) << model;
        // A template the shared set-up could not open (it said so): no template member runs.
        r.calls.clear();
        // Same template again, now with the shared set-up answering as if the template could not
        // be opened.
        r.opens = false;
        r.PcellInit();
        EXPECT_EQ(r.calls, QStringList{QStringLiteral("GLOB")}) << model;
    }
    // The clearing dispatcher is checked separately: template 010 expects exactly one call, to the
    // WB clearing member.
    Recorder r(nullptr, trans.get(), &user);
    r.ModelType = QStringLiteral("010");
    r.clearCell();
    EXPECT_EQ(r.calls, QStringList{QStringLiteral("clear WB")});
    // A template number that does not convert makes both dispatchers throw common::ConvertError
    // rather than reach a member or take the shared-only branch.
    r.ModelType = QStringLiteral("0x1");
    EXPECT_THROW(r.PcellInit(), common::ConvertError);
    EXPECT_THROW(r.clearCell(), common::ConvertError);
}

TEST_F(IssueForm, FormIsBuiltWithItsControlsAndEmptyRecords) {
    // Built without PsetFormInit, so only what the constructor sets up is checked here.
    Recorder r(nullptr, trans.get(), &user);
    EXPECT_EQ(r.windowTitle(), QStringLiteral("发票开具父类"));
    EXPECT_EQ(r.RzPanel1->text(), QStringLiteral("发票开具"));
    EXPECT_EQ(r.btnSave->text(), QStringLiteral("开票"));
    EXPECT_EQ(r.btnClose->text(), QStringLiteral("退出"));
    EXPECT_TRUE(r.Celltmp->isHidden());
    EXPECT_EQ(r.InvoiceTrans, trans.get());
    EXPECT_EQ(r.UserRight, &user);
    // ASSERT rather than EXPECT ends the test before InvoiceInfo is dereferenced if any of the
    // three records is missing.
    ASSERT_TRUE(r.InvoiceInfo && r.InvoiceItem && r.InvoiceRepItem);
    EXPECT_TRUE(r.InvoiceInfo->CUL_FILECODE.isEmpty());
}

TEST_F(IssueForm, OpensTheTemplateAndPreparesANewInvoice) {
    open();
    // No dialog may appear on a good open; the last message is printed to explain a failure.
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.lastMessage().toStdString();
    EXPECT_FALSE(sheet().GetFileName().isEmpty());
    // The hidden Celltmp sheet loads a file of its own besides the visible sheet.
    EXPECT_FALSE(form->Celltmp->GetFileName().isEmpty());
    EXPECT_EQ(form->KindCode, kind());
    EXPECT_EQ(text(4, 7), code());
    // The first invoice number is written to the sheet and also kept on the form as
    // SourceStartNum.
    EXPECT_EQ(text(4, 8), QStringLiteral("00000001"));
    EXPECT_EQ(form->SourceStartNum, QStringLiteral("00000001"));
    EXPECT_EQ(text(3, 6), QStringLiteral("2012-05-10 10:00:00"));
    EXPECT_EQ(text(4, 18), QStringLiteral("Zelbar示例商贸有限公司"));
    EXPECT_EQ(text(11, 18), QStringLiteral("370200100000001"));
    EXPECT_EQ(text(11, 20), QStringLiteral("本部开票点"));
    EXPECT_EQ(text(4, 21), QStringLiteral("Zelbar地方税务局第一分局"));
    EXPECT_EQ(text(11, 21), QStringLiteral("13702010000"));
    EXPECT_EQ(text(11, 22), QStringLiteral("张会计"));
    EXPECT_EQ(text(14, 22), QStringLiteral("001"));
    const cell::Workbook &wb = sheet().workbook();
    // Drop lists from the seeded data: one trade class at (7,6) and two settlement kinds at
    // (4,20).
    EXPECT_EQ(wb.inputRule(7, 6, 0).dropItems, QStringList{QStringLiteral("服务业")});
    EXPECT_EQ(wb.inputRule(4, 20, 0).dropItems, (QStringList{QStringLiteral("现金"), QStringLiteral("转帐")}));
    // Text limits differ per cell: 255 for the payer name and remarks, 22 for the payer
    // identification number.
    EXPECT_EQ(wb.inputRule(4, 9, 0).limitText, 255);
    EXPECT_EQ(wb.inputRule(11, 9, 0).limitText, 22);
    EXPECT_EQ(wb.inputRule(4, 22, 0).limitText, 255);
    // Workbook options and view 0 are set so the invoice cannot grow and shows no border, top
    // labels or grid lines.
    EXPECT_FALSE(wb.options().allowExtend);
    EXPECT_EQ(wb.options().border, 0);
    EXPECT_FALSE(wb.view(0).showTopLabel);
    EXPECT_FALSE(wb.view(0).showGridLine);
    // Preparing the next invoice does not open the template again.
    const QString file = sheet().GetFileName();
    // A reload would replace the sheet contents, so this value surviving the second PcellInit
    // shows the loaded template was kept.
    sheet().SetCellString(4, 9, 0, QStringLiteral("留在表上"));
    form->PcellInit();
    EXPECT_EQ(sheet().GetFileName(), file);
    EXPECT_EQ(text(4, 9), QStringLiteral("留在表上"));
}

TEST_F(IssueForm, ATemplateThatCannotBeOpenedIsReported) {
    // Template 002 names a file that does not exist; template 003 names a path that climbs out of
    // the template folder.
    exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_CELLNAME) values ('002', 'nothere.cll'), "
                        "('003', '../DB/Tax_Invoice.db')"));
    // The template is named by its file; a name that would leave the template folder names none.
    const struct {
        const char *model;
        const char *shown;
    } cases[] = {{"002", "加载数据模板错误【nothere.cll】\n原因：文件不存在"}, {"003", "加载数据模板错误\n原因：文件不存在"}};
    for (const auto &[model, shown] : cases) {
        dialogs.clear();
        open(QString::fromLatin1(model));
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(shown)}) << model;
        // A failed open leaves the sheet with no file loaded.
        EXPECT_TRUE(sheet().GetFileName().isEmpty());
    }
    // The print template that cannot be read is said as the print template, with its cause.
    dialogs.clear();
    {
        // The read of the print template fails with EACCES while refused is alive; its scope ends
        // before the dialogs are checked, and hits proves the fault was met.
        const qx::testing::FileFault refused(qx::FileStep::Read, EACCES, QStringLiteral("celljsjdmodal.cll"));
        open(QStringLiteral("001"));
        EXPECT_GT(refused.hits(), 0);
    }
    // Exactly one message: the data template still opens and only the print template is reported.
    ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join('|').toStdString();
    EXPECT_TRUE(dialogs.messages()[0].startsWith(QStringLiteral("加载打印模板错误"))) << dialogs.messages()[0].toStdString();
    EXPECT_TRUE(dialogs.messages()[0].endsWith(QStringLiteral("原因：没有读取权限"))) << dialogs.messages()[0].toStdString();
}

TEST_F(IssueForm, LeavingChecksRefuseAndResetTheCell) {
    open();
    struct Case {
        const char *name;
        int col, row;
        std::function<void(cellview::TCell &)> write;
        const char *message;  // nullptr: the move is allowed
    };
    // Boundaries in (6,11): 1e11 is refused but 99999999999 passes, 1e-11 is refused as too long
    // in decimals, and two decimals pass while three do not.
    const Case cases[] = {
        {"tiny decimal", 6, 11, [](cellview::TCell &c) { c.SetCellDouble(6, 11, 0, 1e-11); }, "单元格小数长度太长请重新输入"},
        {"zero", 6, 11, [](cellview::TCell &c) { c.SetCellDouble(6, 11, 0, 0); }, nullptr},
        {"1e11", 6, 11, [](cellview::TCell &c) { c.SetCellDouble(6, 11, 0, 1e11); }, "单元格整数位数太长请重新输入"},
        {"just below 1e11", 6, 11, [](cellview::TCell &c) { c.SetCellDouble(6, 11, 0, 99999999999.0); }, nullptr},
        {"three decimals", 6, 11, [](cellview::TCell &c) { c.SetCellDouble(6, 11, 0, 1.234); },
         "单元格小数长度为：2,而您输入的小数长度:3"},
        {"two decimals", 6, 11, [](cellview::TCell &c) { c.SetCellDouble(6, 11, 0, 1.23); }, nullptr},
        {"negative", 7, 12, [](cellview::TCell &c) { c.SetCellDouble(7, 12, 0, -2); }, "您输入的数据必须为正数"},
        {"positive where negative", 7, 13,
         [](cellview::TCell &c) {
             // The cell is set to take negatives before the positive value is written; the next
             // case leaves this setting in place and relies on it to accept zero.
             c.SetCellMinus(7, 13, 0, 5);
             c.SetCellDouble(7, 13, 0, 3);
         },
         "您输入的数据必须为负数"},
        {"zero in a negative cell", 7, 13, [](cellview::TCell &c) { c.SetCellDouble(7, 13, 0, 0); }, nullptr},
        {"refused character", 4, 11, [](cellview::TCell &c) { c.SetCellString(4, 11, 0, QStringLiteral("a'b")); },
         "＂'＂在本系统为非法字符!"},
        {"payer id of 14", 11, 9, [](cellview::TCell &c) { c.SetCellString(11, 9, 0, QStringLiteral("37020010000000")); },
         "付款方纳税人识别号应该是15位以上！"},
        {"payer id of 15", 11, 9, [](cellview::TCell &c) { c.SetCellString(11, 9, 0, QStringLiteral("370200100000001")); },
         nullptr},
        {"empty payer id", 11, 9, [](cellview::TCell &c) { c.SetCellString(11, 9, 0, QString()); }, nullptr},
        {"full-width payer id", 11, 9,
         [](cellview::TCell &c) { c.SetCellString(11, 9, 0, QStringLiteral("３７０２００１００００００００１")); },
         "付款方纳税人识别号不能含有全角字!"},
        {"date cell", 3, 6, [](cellview::TCell &c) { c.SetCellDateTime(3, 6, 0, QStringLiteral("2012-05-10")); }, nullptr},
    };
    // Cases run in order on the same open sheet, so a case may rely on a cell setting an earlier
    // case made.
    for (const Case &c : cases) {
        const bool moved = leave(c.col, c.row, [&] { c.write(sheet()); });
        // An allowed move must happen and raise no dialog at all.
        if (!c.message) {
            EXPECT_TRUE(moved) << c.name;
            EXPECT_TRUE(dialogs.messages().isEmpty()) << c.name;
            continue;
        }
        // A refused move keeps the cursor on the row, shows exactly the expected message and
        // empties the offending cell.
        EXPECT_FALSE(moved) << c.name;
        EXPECT_EQ(sheet().GetCurrentRow(), c.row) << c.name;
        ASSERT_EQ(dialogs.messages().size(), 1) << c.name;
        EXPECT_EQ(dialogs.messages().front(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_TRUE(text(c.col, c.row).isEmpty()) << c.name;
    }
    // The warning boxes carry the system title and icon.
    leave(6, 11, [&] { sheet().SetCellDouble(6, 11, 0, 1e-11); });
    // The records keep each box's title and icon besides its text.
    ASSERT_EQ(dialogs.records().size(), 1u);
    EXPECT_EQ(dialogs.records()[0].title, QStringLiteral("系统信息"));
    EXPECT_EQ(dialogs.records()[0].icon, ui::Icon::Warning);
}

TEST_F(IssueForm, OtherSheetEvents) {
    open();
    // approve is in and out: it starts at the opposite of the expected answer so the handler must
    // write it.
    int approve = 1;
    // A formula may not be typed into the sheet, while resizing a column is allowed.
    form->Cell_BBAllowInputFormula(form->Cell_BB, 4, 9, approve);
    EXPECT_EQ(approve, 0);
    approve = 0;
    form->Cell_BBAllowSizeCol(form->Cell_BB, 4, 9, approve);
    EXPECT_EQ(approve, 1);

    // Gives (9,18) a date style and a numeric value so the key handler treats it as a date cell.
    sheet().SetCellDateStyle(9, 18, 0, 2);
    sheet().SetCellDouble(9, 18, 0, 41000);
    // A date cell takes no typing (a character, Backspace, F2), only the keys that move, open its
    // calendar (Alt+Down, F4) or empty it.
    for (const auto &[key, expected] :
         {std::pair{int('5'), 0}, {9, 1}, {13, 1}, {46, 1}, {int('A'), 0}, {8, 0}, {113, 0}, {40, 1}, {115, 1}, {37, 1}}) {
        // Reset to 1 for each key so a 0 can only come from the handler refusing it.
        approve = 1;
        form->Cell_BBKeyDown2(form->Cell_BB, 9, 18, 0, key, 0, approve);
        EXPECT_EQ(approve, expected) << key;
    }
    // A cut (Ctrl+X, Shift+Delete) empties the date as Delete does; the same letter typed does not pass.
    for (const auto &[key, shift, expected] : {std::tuple{int('X'), 4, 1}, {46, 1, 1}, {int('X'), 0, 0}, {int('X'), 1, 0}}) {
        // Starts opposite to the expected answer, so both allowing and refusing must be written by
        // the handler.
        approve = 1 - expected;
        form->Cell_BBKeyDown2(form->Cell_BB, 9, 18, 0, key, shift, approve);
        EXPECT_EQ(approve, expected) << key << " with shift state " << shift;
    }
    approve = 0;
    // The same digit refused in the date cell passes in an ordinary text cell.
    form->Cell_BBKeyDown2(form->Cell_BB, 4, 9, 0, int('5'), 0, approve);
    EXPECT_EQ(approve, 1);

    // A finished edit holding "|" is refused with a message naming the character; the text without
    // it passes.
    QString typed = QStringLiteral("甲|乙");
    approve = 1;
    form->Cell_BBEditFinish(form->Cell_BB, typed, approve);
    EXPECT_EQ(approve, 0);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("＂|＂在本系统为非法字符!"));
    typed = QStringLiteral("甲乙");
    approve = 1;
    form->Cell_BBEditFinish(form->Cell_BB, typed, approve);
    EXPECT_EQ(approve, 1);
}

TEST_F(IssueForm, DropListChoicesFillTheirCodes) {
    open();
    sheet().SetCellString(7, 6, 0, QStringLiteral("服务业"));
    // The handler is called directly with the value already in the cell, instead of through the
    // sheet signal.
    form->Cell_BBDropCellSelected(form->Cell_BB, 7, 6);
    EXPECT_EQ(text(14, 6), QStringLiteral("10"));
    // Choosing the trade also fills the item drop list of the item rows with that trade's items.
    EXPECT_EQ(sheet().workbook().inputRule(2, 13, 0).dropItems,
              (QStringList{QStringLiteral("代理业"), QStringLiteral("咨询业")}));
    sheet().SetCellString(2, 12, 0, QStringLiteral("咨询业"));
    form->Cell_BBDropCellSelected(form->Cell_BB, 2, 12);
    // The item chosen in (2,12) writes its code to column 14 of the same row, as does the
    // settlement kind at (4,20).
    EXPECT_EQ(text(14, 12), QStringLiteral("013"));
    sheet().SetCellString(4, 20, 0, QStringLiteral("转帐"));
    form->Cell_BBDropCellSelected(form->Cell_BB, 4, 20);
    EXPECT_EQ(text(14, 20), QStringLiteral("02"));
}

TEST_F(IssueForm, ClearCellEmptiesTheInputsForTheNextInvoice) {
    open();
    for (const auto &[col, row] : std::initializer_list<std::pair<int, int>>{
             {2, 11}, {14, 11}, {4, 11}, {6, 11}, {9, 11}, {2, 12}, {14, 12}, {4, 9}, {11, 9}, {4, 19}, {11, 19},
             {4, 20}, {14, 20}, {4, 22}})
        sheet().SetCellString(col, row, 0, QStringLiteral("1"));
    // Every input above was written as "1", so an empty cell afterwards shows clearCell reached
    // it.
    form->clearCell();
    for (const auto &[col, row] : std::initializer_list<std::pair<int, int>>{
             {4, 11}, {6, 11}, {9, 11}, {2, 12}, {14, 12}, {4, 9}, {11, 9}, {4, 19}, {11, 19}, {4, 20}, {14, 20}, {4, 22}})
        EXPECT_TRUE(text(col, row).isEmpty()) << col << "," << row;
    // The item class of the first row stays, as do payee and operator.
    EXPECT_EQ(text(2, 11), QStringLiteral("1"));
    EXPECT_EQ(text(14, 11), QStringLiteral("1"));
    EXPECT_EQ(text(11, 22), QStringLiteral("张会计"));
}

TEST_F(IssueForm, CheckCellShowsFindingsAndRefuses) {
    open();
    // Starts true so a false answer can only come from CheckCell.
    bool answer = true;
    // withModal runs the first callable and hands any modal it opens to the second; seen tells
    // whether a modal was shown.
    const bool seen = withModal([&] { answer = form->CheckCell(); }, [](QDialog *dlg) {
        // The cast relies on the modal being the check dialog; its first finding sits under the
        // first top-level tree item.
        auto *d = static_cast<common::TFrm_CheckData *>(dlg);
        EXPECT_EQ(d->RzTVCheck->topLevelItem(0)->child(0)->text(0),
                  QStringLiteral("结算币种为人民币，开票模板为通用模板"));
    });
    EXPECT_TRUE(seen);
    EXPECT_FALSE(answer);

    // A check that cannot run does not pass the sheet.
    form->ModelType = QStringLiteral("x01");
    dialogs.clear();
    // With a template number that does not convert, CheckCell answers false and says why in one
    // message.
    EXPECT_FALSE(form->CheckCell());
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("发票校验出错：")));
}

TEST_F(IssueForm, SaveClickEndsTheEditAndRunsTheLeavingCheck) {
    open();
    sheet().MoveToCell(6, 11);
    sheet().SetCellDouble(6, 11, 0, 1.234);
    dialogs.clear();
    // Clicking save ends the edit and runs the leaving check; three decimals are refused and the
    // cursor stays on row 11.
    form->btnSaveClick();
    EXPECT_EQ(sheet().GetCurrentRow(), 11);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("单元格小数长度为：2,而您输入的小数长度:3"));
    sheet().SetCellDouble(6, 11, 0, 1.5);
    form->btnSaveClick();
    // With an allowed value the same click moves the cursor on to row 12.
    EXPECT_EQ(sheet().GetCurrentRow(), 12);
}

TEST_F(IssueForm, ReadOnlyAndPrintModes) {
    open();
    // Read-only mode 1 sets input type 5 on the cells, (1,1) included, and mode 0 does not.
    form->SetCellReadOnly(0);
    EXPECT_NE(sheet().GetCellInput(4, 9, 0), 5);
    form->SetCellReadOnly(1);
    EXPECT_EQ(sheet().GetCellInput(4, 9, 0), 5);
    EXPECT_EQ(sheet().GetCellInput(1, 1, 0), 5);
    // Print mode makes the workbook read-only, refuses paste and hides the side labels.
    form->SetPrintMode();
    EXPECT_TRUE(sheet().WorkbookReadonly());
    EXPECT_FALSE(sheet().AllowPaste());
    EXPECT_FALSE(sheet().workbook().view(0).showSideLabel);
}

TEST_F(IssueForm, DefaultTradeAndItemGoWhereTheTemplateNamesThem) {
    open();
    form->SetDefaultTTAndITName(kind(), QStringLiteral("001"), 1);
    EXPECT_TRUE(text(7, 6).isEmpty());   // no positions named: nothing written
    // The positions of the default trade and item are read from ZPT_CELLPOSINFO of the template
    // row.
    exec(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLPOSINFO='TTName_C=7;TTName_R=6;ITName_C=2;ITName_R=11' "
                        "where ZPT_ID='001'"));
    form->SetDefaultTTAndITName(kind(), QStringLiteral("001"), 1);
    EXPECT_EQ(text(7, 6), QStringLiteral("服务业"));
    EXPECT_EQ(text(14, 6), QStringLiteral("10"));
    EXPECT_EQ(text(2, 11), QStringLiteral("代理业"));
    EXPECT_EQ(text(14, 11), QStringLiteral("012"));
    // Only the named item row gets the default; the next row stays empty and the filled item cell
    // gets input type 0.
    EXPECT_TRUE(text(2, 12).isEmpty());
    EXPECT_EQ(sheet().GetCellInput(2, 11, 0), 0);
}

TEST_F(IssueForm, AnErrorInsideASheetEventIsShownAndRefusesTheMove) {
    open();
    sheet().MoveToCell(4, 9);
    // The leaving check throws on this number; the event catches it, shows one message naming the
    // number and refuses the move.
    form->ModelType = QStringLiteral("x01");   // the leaving check cannot read the template number
    dialogs.clear();
    sheet().MoveToCell(4, 10);
    EXPECT_EQ(sheet().GetCurrentRow(), 9);
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("x01")));
}

// A trade class chosen takes its code and empties every item row of the invoice, each with its
// code, whatever item it held; each row then offers the items of that trade, none when it has none.
TEST_F(IssueForm, ATradeClassChosenEmptiesEveryItemRowAndOffersItsItems) {
    open();
    const struct {
        const char *trade, *code;
        QStringList items;
    } cases[] = {
        {"服务业", "10", {QStringLiteral("代理业"), QStringLiteral("咨询业")}},
        {"交通运输业", "11", {}},
        {"", "", {}},
    };
    const cell::Workbook &wb = sheet().workbook();
    const auto choose = [&](int col, int row, const QString &v) {
        sheet().SetCellString(col, row, 0, v);
        form->Cell_BBDropCellSelected(form->Cell_BB, col, row);
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.trade);
        // Each case starts from the same full block: the first trade, then rows 11 to 15 filled
        // with alternating items and their codes.
        choose(7, 6, QStringLiteral("服务业"));
        for (int r = 11; r <= 15; ++r) {
            // Odd rows take the first item with code 012, even rows the second with code 013.
            choose(2, r, r % 2 ? QStringLiteral("代理业") : QStringLiteral("咨询业"));
            ASSERT_EQ(text(14, r), r % 2 ? QStringLiteral("012") : QStringLiteral("013")) << r;
        }
        // An empty trade choice empties the trade code and leaves the item rows with no list, like
        // a trade without items.
        choose(7, 6, QString::fromUtf8(c.trade));
        EXPECT_EQ(text(14, 6), QString::fromLatin1(c.code));
        for (int r = 11; r <= 15; ++r) {
            EXPECT_EQ(text(2, r), QString()) << r;
            EXPECT_EQ(text(14, r), QString()) << r;
            EXPECT_EQ(wb.inputRule(2, r, 0).dropItems, c.items) << r;
        }
        // The rows around the block keep what they held.
        EXPECT_EQ(text(14, 22), QStringLiteral("001"));
    }
}
