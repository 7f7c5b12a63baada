// The .cll file: every property survives a save and an open, passwords, damaged and hostile
// files, and a save that fails keeps the previous file.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/cell/Workbook.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <tuple>
#include <csignal>
#include <random>
#include <sys/resource.h>

using namespace qx::cell;

namespace {

CellStyle fullStyle() {
    CellStyle s;
    s.font.family = QStringLiteral("黑体");
    s.font.pointSize = 12.5;
    s.font.bold = s.font.italic = s.font.underline = s.font.strikeOut = true;
    s.font.color = rgb(200, 0, 0);
    s.hAlign = HAlign::Right;
    s.vAlign = VAlign::Bottom;
    s.wrap = true;
    s.left = {LineStyle::Thin, kNoColor};
    s.top = {LineStyle::Medium, rgb(0, 0, 255)};
    s.right = {LineStyle::Double, kNoColor};
    s.bottom = {LineStyle::Dotted, rgb(1, 2, 3)};
    s.background = rgb(241, 243, 250);
    s.numType = NumType::Currency;
    s.decimals = 4;
    s.dateStyle = DateStyle::ChineseDate;
    return s;
}

InputRule fullRule() {
    InputRule r;
    r.inputType = InputType::Locked;
    r.sign = SignRule::NotPositive;
    r.limitText = 60;
    r.dropItems = {QStringLiteral("人民币元"), QStringLiteral("美元")};
    r.dropStyle = DropStyle::ChooseOnly;
    r.dataType = DataType::Number;
    r.button = true;
    return r;
}

// A workbook that sets every property the model holds to something other than its default.
void fill(Workbook &wb) {
    wb.setSheetLabel(0, QStringLiteral("主表"));
    EXPECT_TRUE(wb.insertSheets(1, 1, 12, 30));
    wb.setSheetLabel(1, QStringLiteral("附表 一"));
    wb.setSheetVisible(1, false);
    wb.setCurrentSheet(1);
    wb.setCellDouble(1, 1, 0, -1234.5678);
    wb.setCellString(2, 1, 0, QStringLiteral("纳税人名称 \"quoted\"\n第二行"));
    wb.setCellValue(3, 1, 0, Value::boolean(true));
    wb.setCellValue(4, 1, 0, Value::error(ErrorCode::NA));
    EXPECT_TRUE(wb.setFormula(5, 1, 0, QStringLiteral("ROUND(A1*2,2)&'附表 一'!B2")));
    wb.setCellString(2, 2, 1, QStringLiteral("x"));
    wb.setStyle(1, 2, 0, fullStyle());
    wb.setInputRule(2, 2, 0, fullRule());
    wb.setCellTip(3, 2, 0, QStringLiteral("提示：请输入金额"));
    const int img = wb.addImageData(QByteArray("\x89PNG\r\n\x1a\nnot really a picture", 28));
    EXPECT_TRUE(wb.setCellImage(4, 2, 0, img, 3, 1, 3));
    EXPECT_TRUE(wb.setCellDateTime(5, 2, 0, QStringLiteral("2024-03-05 08:09:10")));
    EXPECT_TRUE(wb.mergeCells(0, Range(1, 5, 4, 6)));
    EXPECT_TRUE(wb.mergeCells(1, Range(2, 3, 2, 9)));
    wb.setColWidth(0, 0, 0);
    wb.setColWidth(0, 3, 150);
    wb.setRowHeight(0, 2, 44);
    PrintSetup ps;
    ps.range = Range(4, 6, 1, 2);   // kept in the order given
    ps.marginLeft = 11;
    ps.marginTop = 22;
    ps.marginRight = 33;
    ps.marginBottom = 44;
    ps.paper = 256;
    ps.paperWidth = 2410;
    ps.paperHeight = 1400;
    ps.landscape = true;
    wb.setPrintSetup(0, ps);
    SheetView v;
    v.showSheetLabel = v.showTopLabel = v.showSideLabel = v.showGridLine = v.showFixedLines = false;
    v.fixedRows = 2;
    v.fixedCols = 1;
    v.selectMode = 1;
    v.screenScale = 0.9;
    v.currentCol = 3;
    v.currentRow = 4;
    wb.setView(0, v);
    WorkbookOptions o;
    o.readOnly = true;
    o.allowDragdrop = o.allowPaste = o.allowExtend = o.allowSizeColInGrid = o.allowSizeRowInGrid = false;
    o.showCellTip = o.showPageBreak = false;
    o.undoEnabled = true;
    o.border = 0;
    wb.setOptions(o);
    wb.findColorIndex(rgb(224, 224, 224), true);
    EXPECT_TRUE(wb.defineName(QStringLiteral("cell_15_1"), 2, 3, 1));
}

void expectSame(const Workbook &a, const Workbook &b) {
    ASSERT_EQ(a.sheetCount(), b.sheetCount());
    EXPECT_EQ(a.currentSheet(), b.currentSheet());
    EXPECT_EQ(a.options(), b.options());
    EXPECT_EQ(a.palette(), b.palette());
    ASSERT_EQ(a.imageCount(), b.imageCount());
    for (int i = 0; i < a.imageCount(); ++i) EXPECT_EQ(a.imageData(i), b.imageData(i));
    const auto na = a.names(), nb = b.names();
    ASSERT_EQ(na.size(), nb.size());
    for (size_t i = 0; i < na.size(); ++i) {
        EXPECT_EQ(na[i].name, nb[i].name);
        EXPECT_EQ(na[i].cell, nb[i].cell);
    }
    for (int s = 0; s < a.sheetCount(); ++s) {
        const Sheet &x = a.sheet(s), &y = b.sheet(s);
        EXPECT_EQ(x.label(), y.label());
        EXPECT_EQ(x.visible(), y.visible());
        EXPECT_EQ(x.cols(), y.cols());
        EXPECT_EQ(x.rows(), y.rows());
        EXPECT_EQ(x.merges(), y.merges());
        EXPECT_EQ(x.view(), y.view());
        EXPECT_EQ(x.print(), y.print());
        for (int c = 0; c < x.cols(); ++c) EXPECT_EQ(x.colWidth(c), y.colWidth(c));
        for (int r = 0; r < x.rows(); ++r) EXPECT_EQ(x.rowHeight(r), y.rowHeight(r));
        ASSERT_EQ(x.cellCount(), y.cellCount());
        x.forEachCell([&](int c, int r, const Cell &cx) {
            const Cell *cy = y.cell(c, r);
            ASSERT_NE(cy, nullptr) << s << ":" << c << "," << r;
            EXPECT_EQ(cx.value, cy->value) << c << "," << r;
            EXPECT_EQ(cx.style, cy->style) << c << "," << r;
            EXPECT_EQ(cx.input(), cy->input()) << c << "," << r;
            EXPECT_EQ(cx.tip(), cy->tip());
            EXPECT_EQ(cx.image(), cy->image());
            EXPECT_EQ(a.formula(c, r, s), b.formula(c, r, s));
        });
    }
}

class CllFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path(const QString &name) const { return dir.filePath(name); }
};

TEST_F(CllFile, EveryPropertySurvivesSaveAndOpen) {
    Workbook wb;
    fill(wb);
    EXPECT_EQ(wb.cellString(5, 1, 0), QStringLiteral("-2469.14x"));
    for (const QString &password : {QString(), QStringLiteral("template-password")}) {
        wb.setFilePassword(password);
        ASSERT_EQ(wb.saveFile(path(QStringLiteral("a.cll"))), SaveCode::Saved);
        Workbook back;
        ASSERT_EQ(back.openFile(path(QStringLiteral("a.cll")), password), OpenCode::Opened);
        expectSame(wb, back);
        EXPECT_EQ(back.cellString(5, 1, 0), QStringLiteral("-2469.14x"));   // recalculated on open
        EXPECT_EQ(back.fileName(), path(QStringLiteral("a.cll")));
        EXPECT_EQ(back.filePassword(), password);
    }
    // an encrypted file carries no readable text
    QByteArray raw;
    ASSERT_TRUE(qx::readFile(path(QStringLiteral("a.cll")), qx::bounds::StagedFile, raw));
    EXPECT_FALSE(raw.contains(QStringLiteral("主表").toUtf8()));
    EXPECT_FALSE(raw.contains("qx-cll"));
}

// A range styled in one call: every cell of it reads the style as if styled alone, keeps its
// value, and keeps the style through a save and an open; a later change of one cell's style (or
// of its date style by a date written into it) leaves every other cell of the range as it was.
TEST_F(CllFile, ARangeStyledInOneCallReadsBackOnEveryCell) {
    Workbook wb;
    ASSERT_TRUE(wb.setRows(0, 2001));
    CellStyle style = fullStyle();
    style.dateStyle = DateStyle::None;   // so that a date written into a cell gives it one of its own
    wb.setCellString(2, 7, 0, QStringLiteral("留在原处"));
    wb.setCellInput(3, 9, 0, InputType::Locked);
    ASSERT_TRUE(wb.setStyle(0, Range(4, 2000, 2, 5), style));   // corners in any order
    EXPECT_FALSE(wb.setStyle(0, Range(20, 1, 30, 5), style));   // wholly beyond the last column
    EXPECT_FALSE(wb.setStyle(1, Range(1, 1, 2, 2), style));     // no such sheet

    auto expectRange = [&](const Workbook &book, const char *when) {
        for (int r = 1; r <= 2000; ++r)
            for (int c = 1; c <= 5; ++c) {
                const bool inside = c >= 2 && c <= 4 && r >= 5;
                ASSERT_EQ(book.style(c, r, 0), inside ? style : CellStyle()) << when << " " << c << "," << r;
            }
        EXPECT_EQ(book.cellString(2, 7, 0), QStringLiteral("留在原处")) << when;
        EXPECT_EQ(book.cellInput(3, 9, 0), InputType::Locked) << when;
        EXPECT_EQ(book.sheet(0).cellCount(), 3 * 1996) << when;
    };
    expectRange(wb, "set");
    ASSERT_EQ(wb.saveFile(path(QStringLiteral("range.cll"))), SaveCode::Saved);
    Workbook back;
    ASSERT_EQ(back.openFile(path(QStringLiteral("range.cll")), QString()), OpenCode::Opened);
    expectRange(back, "opened");

    for (Workbook *book : {&wb, &back}) {
        // One cell changed: only that cell.
        book->updateStyle(0, Range(3, 10, 3, 10), [](CellStyle &s) { s.font.bold = false; });
        ASSERT_TRUE(book->setCellDateTime(4, 11, 0, QStringLiteral("2026-04-01")));
        CellStyle plain = style;
        plain.font.bold = false;
        EXPECT_EQ(book->style(3, 10, 0), plain);
        EXPECT_EQ(book->cellDateStyle(4, 11, 0), DateStyle::IsoDate);
        for (const auto &[c, r] : {std::pair{3, 9}, {3, 11}, {2, 10}, {4, 10}, {4, 12}})
            EXPECT_EQ(book->style(c, r, 0), style) << c << "," << r;

        // The default style over the range: cells holding nothing else go.
        ASSERT_TRUE(book->setStyle(0, Range(2, 5, 4, 2000), CellStyle()));
        EXPECT_EQ(book->style(2, 7, 0), CellStyle());
        EXPECT_EQ(book->cellString(2, 7, 0), QStringLiteral("留在原处"));
        EXPECT_EQ(book->sheet(0).cellCount(), 3);   // the text, the locked cell and the date
    }
}

// Ranges styled side by side, as a report styles each of its columns over its rows: a text written
// into any of them, in any order, takes that range's style, and reads as its style and rule make
// it (a number column keeps a number; a column declared text keeps the text).
TEST(RangeStyle, TextsWrittenAcrossRangesSideBySideTakeEachItsOwnRange) {
    Workbook wb;
    ASSERT_TRUE(wb.setRows(0, 101));
    std::vector<CellStyle> styles(6);
    for (int c = 1; c <= 5; ++c) {
        styles[size_t(c)].background = rgb(10 * c, 0, 0);
        if (c == 3 || c == 4) styles[size_t(c)].numType = NumType::Number;
        ASSERT_TRUE(wb.setStyle(0, Range(c, 1, c, 100), styles[size_t(c)]));
    }
    // Column 4 is declared text despite its number style, column 5 declared a number.
    wb.updateInputRule(0, Range(4, 1, 5, 100), [](InputRule &r) { r.dataType = DataType::Text; });
    wb.updateInputRule(0, Range(5, 1, 5, 100), [](InputRule &r) { r.dataType = DataType::Number; });
    const int order[] = {5, 1, 4, 2, 3, 3, 1, 5};
    int row = 1;
    for (int pass = 0; pass < 3; ++pass, ++row)
        for (int c : order) wb.setCellString(pass == 1 ? 6 - c : c, row, 0, QStringLiteral("12.5"));
    for (int r = 1; r < row; ++r)
        for (int c = 1; c <= 5; ++c) {
            SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
            EXPECT_EQ(wb.style(c, r, 0), styles[size_t(c)]);
            const bool number = c == 3 || c == 5;
            EXPECT_EQ(wb.value(c, r, 0).isNumber(), number);
            EXPECT_EQ(wb.value(c, r, 0).isText(), !number);
        }
    // Untouched places still read their range's style.
    for (int c = 1; c <= 5; ++c) EXPECT_EQ(wb.style(c, 50, 0), styles[size_t(c)]) << c;
}

// A range styled in one call and the same range styled cell by cell stay alike through every later
// change of the sheet: values written and cleared, rows and columns inserted and deleted across,
// inside, over its end and over all of it, and beside it (rows inserted at its last row are new rows inside it, unstyled), formats cleared and pasted over part of it, styles and rules changed in it, the sheet
// copied and shrunk. Compared cell by cell and by the saved document.
TEST(RangeStyle, StaysAlikeWithTheSameRangeStyledCellByCell) {
    CellStyle style = fullStyle();
    style.dateStyle = DateStyle::None;
    CellStyle other;
    other.background = rgb(1, 2, 3);
    struct Step {
        const char *what;
        std::function<void(Workbook &)> run;
    };
    const std::vector<Step> steps = {
        {"values", [](Workbook &b) {
             b.setCellString(3, 20, 0, QStringLiteral("12.5"));
             b.setCellDouble(4, 21, 0, 7);
             b.setCellString(2, 22, 0, QStringLiteral("文字"));
         }},
        {"contents cleared", [](Workbook &b) { b.clearRange(0, Range(2, 20, 4, 21), ClearKind::Contents); }},
        {"formats cleared", [](Workbook &b) { b.clearRange(0, Range(3, 30, 3, 31), ClearKind::Formats); }},
        {"rows inserted across", [](Workbook &b) { EXPECT_TRUE(b.insertRows(0, 40, 3)); }},
        {"rows inserted above", [](Workbook &b) { EXPECT_TRUE(b.insertRows(0, 2, 2)); }},
        {"rows inserted at its first row", [](Workbook &b) { EXPECT_TRUE(b.insertRows(0, 10, 2)); }},
        {"rows inserted at its last row", [](Workbook &b) { EXPECT_TRUE(b.insertRows(0, 400, 2)); }},
        {"column inserted at its last column", [](Workbook &b) { EXPECT_TRUE(b.insertCols(0, 5, 1)); }},
        {"rows deleted across", [](Workbook &b) { EXPECT_TRUE(b.deleteRows(0, 50, 4)); }},
        {"column inserted across", [](Workbook &b) { EXPECT_TRUE(b.insertCols(0, 3, 1)); }},
        {"column deleted beside", [](Workbook &b) { EXPECT_TRUE(b.deleteCols(0, 1, 1)); }},
        {"formats pasted", [&](Workbook &b) {
             Workbook src;
             src.setStyle(1, 1, 0, other);
             src.setCellInput(2, 1, 0, InputType::Locked);
             EXPECT_TRUE(b.paste(0, 2, 60, src.copyRange(0, Range(1, 1, 2, 2)), PasteKind::Formats));
         }},
        {"all pasted", [](Workbook &b) { EXPECT_TRUE(b.paste(0, 3, 70, b.copyRange(0, Range(1, 1, 2, 3)), PasteKind::All)); }},
        {"style over part", [&](Workbook &b) { b.setStyle(0, Range(1, 80, 9, 180), other); }},
        {"rule over part", [](Workbook &b) { b.updateInputRule(0, Range(2, 90, 2, 95), [](InputRule &r) { r.sign = SignRule::NotNegative; }); }},
        {"date written", [](Workbook &b) { EXPECT_TRUE(b.setCellDateTime(4, 200, 0, QStringLiteral("2026-04-01 10:00:00"))); }},
        {"sheet copied", [](Workbook &b) {
             EXPECT_TRUE(b.insertSheets(1, 1, 12, 400));
             EXPECT_TRUE(b.copySheet(1, 0));
             b.setCellString(3, 150, 1, QStringLiteral("副本"));
         }},
        {"rows deleted over its end", [](Workbook &b) { EXPECT_TRUE(b.deleteRows(0, 390, 20)); }},
        {"column deleted inside", [](Workbook &b) { EXPECT_TRUE(b.deleteCols(0, 3, 1)); }},
        {"rows cut", [](Workbook &b) { EXPECT_TRUE(b.setRows(0, 300)); }},
        {"rows deleted over all of it", [](Workbook &b) { EXPECT_TRUE(b.deleteRows(0, 5, 290)); }},
    };
    Workbook one, each;
    auto styled = [&] {
        for (Workbook *b : {&one, &each}) {
            b->closeFile();
            ASSERT_TRUE(b->setRows(0, 501));
        }
        ASSERT_TRUE(one.setStyle(0, Range(2, 10, 5, 400), style));
        for (int c = 2; c <= 5; ++c)
            for (int r = 10; r <= 400; ++r) ASSERT_TRUE(each.setStyle(c, r, 0, style));
    };
    auto expectAlike = [&](const char *after) {
        ASSERT_EQ(one.sheetCount(), each.sheetCount()) << after;
        for (int s = 0; s < one.sheetCount(); ++s) {
            ASSERT_EQ(one.sheet(s).cellCount(), each.sheet(s).cellCount()) << after << " sheet " << s;
            for (int r = 1; r < one.rows(s); ++r)
                for (int c = 1; c < one.cols(s); ++c) {
                    ASSERT_EQ(one.style(c, r, s), each.style(c, r, s)) << after << " " << s << ":" << c << "," << r;
                    ASSERT_EQ(one.inputRule(c, r, s), each.inputRule(c, r, s)) << after << " " << c << "," << r;
                    ASSERT_EQ(one.value(c, r, s), each.value(c, r, s)) << after << " " << c << "," << r;
                }
        }
        EXPECT_EQ(one.toJson(), each.toJson()) << after;
    };
    // Each change alone on a freshly styled range, then all of them one after the other.
    for (const Step &step : steps) {
        styled();
        step.run(one);
        step.run(each);
        expectAlike(step.what);
    }
    styled();
    for (const Step &step : steps) {
        step.run(one);
        step.run(each);
        expectAlike(step.what);
    }
}

// A workbook file past its bound is refused on its size, before a byte of it is read (the file
// layer's hook sees no read step), and its cause is said; one at its bound is read (and here, all
// zeros, found to be no workbook). The files are sparse: they cost no writing.
// bound held: platform/cell/include/qx/cell/Workbook.h:kMaxFileBytes
TEST_F(CllFile, AWorkbookPastItsBoundIsRefusedBeforeItIsRead) {
    const QString file = path(QStringLiteral("huge.cll"));
    int reads = 0;
    qx::setFileFaultHook([&](qx::FileStep step, const QString &at) {
        if (step == qx::FileStep::Read && at == file) ++reads;
        return 0;
    });
    struct Unhook {
        ~Unhook() { qx::setFileFaultHook({}); }
    } unhook;
    for (const auto &[size, code, cause, readSteps] :
         {std::tuple{kMaxFileBytes + 1, int(OpenCode::Damaged), qx::WriteCause::TooLarge, 0},
          std::tuple{kMaxFileBytes, int(OpenCode::Damaged), qx::WriteCause::Damaged, 66}}) {
        SCOPED_TRACE(size);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.resize(size));
        f.close();
        reads = 0;
        Workbook wb;
        EXPECT_EQ(wb.openFile(file, QString()), code);
        EXPECT_EQ(wb.openCause(), cause);
        EXPECT_EQ(reads, readSteps) << "the opening, 64 pieces of 1 MiB and the end";
    }
}

TEST_F(CllFile, PasswordsAndFailureCodes) {
    Workbook wb;
    fill(wb);
    wb.setFilePassword(QStringLiteral("secret"));
    ASSERT_EQ(wb.saveFile(path(QStringLiteral("e.cll"))), SaveCode::Saved);

    Workbook other;
    other.setCellString(1, 1, 0, QStringLiteral("kept"));
    // Each failed opening keeps its cause for the message (a password that does not open the file
    // too) and the file it tried; a successful one forgets an earlier cause.
    QFile damaged(path(QStringLiteral("d.cll")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("{ not a workbook");
    damaged.close();
    const struct {
        QString path;
        QString password;
        int code;
        qx::WriteCause cause;
    } failures[] = {
        {path(QStringLiteral("e.cll")), QStringLiteral("wrong"), OpenCode::WrongPassword, qx::WriteCause::KeyRefused},
        {path(QStringLiteral("missing.cll")), QString(), OpenCode::FileMissing, qx::WriteCause::NoFile},
        {path(QStringLiteral("d.cll")), QString(), OpenCode::Damaged, qx::WriteCause::Damaged},
        {path(QStringLiteral("e.cll")), QString(), OpenCode::WrongPassword, qx::WriteCause::KeyRefused},
        {dir.path(), QString(), OpenCode::FileMissing, qx::WriteCause::FolderInWay},
        {QString(), QString(), OpenCode::FileMissing, qx::WriteCause::NoFile},
    };
    for (const auto &f : failures) {
        EXPECT_EQ(other.openFile(f.path, f.password), f.code) << f.path.toStdString();
        EXPECT_EQ(other.openCause(), f.cause) << f.path.toStdString();
        EXPECT_EQ(other.triedFile(), f.path);
    }
    EXPECT_EQ(other.cellString(1, 1, 0), QStringLiteral("kept"));   // a failed open changes nothing
    EXPECT_TRUE(other.fileName().isEmpty());

    QByteArray raw;
    ASSERT_TRUE(qx::readFile(path(QStringLiteral("e.cll")), qx::bounds::StagedFile, raw));
    auto decodeWith = [&](QByteArray bytes, const QString &pw) {
        Workbook w;
        return w.decode(bytes, pw);
    };
    QByteArray body = raw;
    body[body.size() / 2] = char(body[body.size() / 2] ^ 0x01);   // ciphertext
    EXPECT_EQ(decodeWith(body, QStringLiteral("secret")), OpenCode::Damaged);
    QByteArray tag = raw;
    tag[tag.size() - 1] = char(tag[tag.size() - 1] ^ 0x80);
    EXPECT_EQ(decodeWith(tag, QStringLiteral("secret")), OpenCode::Damaged);
    EXPECT_EQ(decodeWith(raw.left(raw.size() - 20), QStringLiteral("secret")), OpenCode::Damaged);
    EXPECT_EQ(decodeWith(raw.left(40), QStringLiteral("secret")), OpenCode::Damaged);
    QByteArray iterations = raw;
    // A derivation count that would take hours is refused before any derivation: were it
    // followed, the test would run into its time limit.
    iterations[9] = char(0xFF);
    EXPECT_EQ(decodeWith(iterations, QStringLiteral("secret")), OpenCode::Damaged);
    EXPECT_EQ(decodeWith(raw, QStringLiteral("secret")), OpenCode::Opened);

    // a plain file opens with any password and takes it for later saves
    wb.setFilePassword(QString());
    ASSERT_EQ(wb.saveFile(path(QStringLiteral("p.cll"))), SaveCode::Saved);
    Workbook plain;
    ASSERT_EQ(plain.openFile(path(QStringLiteral("p.cll")), QStringLiteral("tmpl")), OpenCode::Opened);
    EXPECT_EQ(plain.filePassword(), QStringLiteral("tmpl"));
    plain.closeFile();
    EXPECT_TRUE(plain.fileName().isEmpty());
    EXPECT_EQ(plain.sheetCount(), 1);
}

TEST_F(CllFile, AFailedSaveLeavesThePreviousFile) {
    Workbook wb;
    wb.setCellString(1, 1, 0, QStringLiteral("old"));
    const QString p = path(QStringLiteral("keep.cll"));
    ASSERT_EQ(wb.saveFile(p), SaveCode::Saved);
    QByteArray before;
    ASSERT_TRUE(qx::readFile(p, qx::bounds::StagedFile, before));

    // make writing fail half-way: a file size limit below the new document's size
    Workbook big;
    EXPECT_TRUE(big.setRows(0, 2001));
    for (int r = 1; r <= 2000; ++r) big.setCellString(1, r, 0, QStringLiteral("a longer line of text %1").arg(r));
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const int code = big.saveFile(p);
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_LT(code, 1);

    QByteArray after;
    ASSERT_TRUE(qx::readFile(p, qx::bounds::StagedFile, after));
    EXPECT_EQ(after, before);
    Workbook back;
    ASSERT_EQ(back.openFile(p, QString()), OpenCode::Opened);
    EXPECT_EQ(back.cellString(1, 1, 0), QStringLiteral("old"));
    // no temporary files left behind
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    EXPECT_EQ(wb.saveFile(path(QStringLiteral("no/such/folder/x.cll"))), SaveCode::WriteFailed);
}

// Hostile documents answer Damaged and never crash (one that ran away would meet the test's time limit).
TEST_F(CllFile, HostileDocumentsAreRefused) {
    auto load = [](const QByteArray &doc) {
        Workbook w;
        QString err;
        return w.loadJson(doc, &err);
    };
    auto doc = [](const QByteArray &sheet, const QByteArray &extra = QByteArray()) {
        return QByteArray(R"({"format":"qx-cll","version":1,)") + extra + R"("sheets":[)" + sheet + "]}";
    };
    const QByteArray okSheet = R"({"label":"S","cols":5,"rows":5,"cells":[{"c":1,"r":1,"n":1}]})";
    ASSERT_EQ(load(doc(okSheet)), OpenCode::Opened);

    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QList<QByteArray> hostile = {
        QByteArray(),
        "not json",
        "[1,2,3]",
        R"({"format":"other","version":1,"sheets":[]})",
        R"({"format":"qx-cll","version":2,"sheets":[]})",
        doc(QByteArray()),                                                               // no sheets
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[],"x":)" + deep + "}"),           // deep nesting
        doc(R"({"label":"S","cols":2000000000,"rows":5,"cells":[]})"),                   // huge sizes
        doc(R"({"label":"S","cols":5,"rows":-1,"cells":[]})"),
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[{"c":9,"r":1,"n":1}]})"),         // cell outside
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[{"c":1,"r":1,"f":"SUM("}]})"),    // bad formula
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[{"c":1,"r":1,"f":")" + QByteArray(9000, '1') + R"("}]})"),
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[{"c":1,"r":1,"s":7}]})"),         // bad style index
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[{"c":1,"r":1,"img":[0,1,2,2]}]})"),  // no such image
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[{"c":1,"r":1,"n":1},{"c":1,"r":1,"n":2}]})"),
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[{"c":1,"r":1,"t":")" + QByteArray(40000, 'x') + R"("}]})"),
        doc(R"({"label":"S","cols":5,"rows":5,"cells":[{"c":1,"r":1,"n":"1"}]})"),       // wrong type
        doc(R"({"label":"S","cols":5,"rows":5,"merges":[[1,1,9,9]],"cells":[]})"),       // merge outside
        doc(R"({"label":"S","cols":5,"rows":5,"merges":[[1,1,2,2],[2,2,3,3]],"cells":[]})"),
        doc(okSheet, R"("names":[{"name":"x","sheet":3,"col":1,"row":1}],)"),             // name on no sheet
        doc(okSheet, R"("images":["@@@"],)"),
        doc(okSheet, R"("styles":[{"font":{"family":"x","size":1e9}}],)"),
        doc(okSheet, R"("current":7,)"),
    };
    for (int i = 0; i < hostile.size(); ++i) EXPECT_EQ(load(hostile[i]), OpenCode::Damaged) << "case " << i;

    // truncated and bit-flipped copies of a real document
    Workbook wb;
    fill(wb);
    const QByteArray good = wb.toJson();
    for (int cut = 0; cut < good.size(); cut += std::max<qsizetype>(1, good.size() / 97))
        EXPECT_EQ(load(good.left(cut)), OpenCode::Damaged) << "cut at " << cut;
    std::mt19937 rng(7);
    for (int i = 0; i < 300; ++i) {
        QByteArray bad = good;
        const int at = int(rng() % uint32_t(bad.size()));
        bad[at] = char(rng() % 256);
        const int code = load(bad);
        EXPECT_TRUE(code == OpenCode::Opened || code == OpenCode::Damaged);
    }
}

}  // namespace

// A picture put in a workbook from its file is read whole up to 16 MiB: one of that size is put
// in, one byte more is refused as too large before it is read, and the workbook holds no picture.
// bound held: platform/cell/include/qx/cell/Workbook.h:kMaxImageBytes
TEST(WorkbookPicture, APictureFilePastItsBoundIsRefused) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("stamp.png"));
    for (const auto &[size, taken] : {std::pair{qint64(16 * 1024 * 1024), true}, std::pair{qint64(16 * 1024 * 1024 + 1), false}}) {
        SCOPED_TRACE(size);
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("\x89PNG\r\n\x1a\n", 8) == 8 && f.resize(size));
        f.close();
        Workbook wb;
        const int index = wb.addImage(file);
        EXPECT_EQ(index >= 0, taken);
        EXPECT_EQ(wb.imageData(index).size(), taken ? size : 0);
    }
}
