/*
 * Shows a balance sheet beside an income statement in one form. Each grid takes its rows from a
 * layout file and its amounts from a saved line file. After an edit, the total rows that depend on
 * the edited row are recomputed, and the save writes both statements in one call. The income grid
 * and its editing come from TFrm_Prent; this file adds the balance grid, its edit delegate and the
 * status panels. Activation and search clear the balance grid and call QueryData, which reads each
 * layout before its values. Throughout, the enterprise type from Trans picks the formulas, the
 * computed rows and the total rows.
 */
#include "qx/business/Cwbb.h"

#include "qx/FileUtil.h"
#include "qx/Money.h"
#include "qx/ProgramFolder.h"
#include "qx/business/GridSupport.h"
#include "qx/common/ConvertError.h"
#include "qx/common/DataModules.h"
#include "qx/common/LineFiles.h"
#include "qx/common/Trans.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <stdexcept>

namespace qx::business {

using cwbb::Statement;

namespace {

// Background for the amount cells a formula fills; FormActivate also makes those cells read-only.
const QColor kComputedColour(0, 255, 255);

// A balance total as the save compares it: an empty cell or "." counts 0, untrimmed.
Money totalOf(const QString &text) {
    // Both cases give a default-constructed Money. Any other text goes through gridAmount, which
    // throws ConvertError when the text is no finite number; btnSaveClick catches it.
    if (text.isEmpty() || text == QLatin1String(".")) return Money{};
    return Money::fromDouble(gridAmount(text));
}

}  // namespace

// Builds on the parent's income grid tgBB inside GroupBox1 on TabSheet2. The group is lifted out
// of the page layout and put back inside a new row, which holds the balance grid first.
TFrm_CWBB::TFrm_CWBB(QWidget *owner, common::TTrans *trans)
    : TFrm_Prent(owner, trans), ZCFZBBB(std::make_unique<common::TBB>()) {
    setObjectName(QStringLiteral("Frm_CWBB"));
    // The two statements side by side: the balance sheet left of the income statement.
    auto *page = static_cast<QVBoxLayout *>(TabSheet2->layout());
    // The index is taken before removal, so the new pair of statements takes GroupBox1's place
    // among the page's widgets.
    const int at = page->indexOf(GroupBox1);
    page->removeWidget(GroupBox1);
    auto *pair = new QWidget(TabSheet2);
    auto *row = new QHBoxLayout(pair);
    row->setContentsMargins(0, 0, 0, 0);
    GroupBox2 = new QGroupBox(QStringLiteral("资产负债表"), pair);
    auto *bl = new QVBoxLayout(GroupBox2);
    tsZCFZB = makeGrid(GroupBox2, QStringLiteral("tsZCFZB"),
                       {QStringLiteral("项目"), QStringLiteral("行次"), QStringLiteral("累计数")});
    // Both grids get the same caption and row-number widths, and the amount column takes whatever
    // width is left.
    for (QTableWidget *g : {tsZCFZB, tgBB}) {
        g->setColumnWidth(0, 260);
        g->setColumnWidth(1, 50);
        g->horizontalHeader()->setStretchLastSection(true);
    }
    bl->addWidget(tsZCFZB);
    GroupBox1->setTitle(QStringLiteral("损益表"));
    GroupBox1->setParent(pair);
    row->addWidget(GroupBox2, 1);
    row->addWidget(GroupBox1, 1);
    page->insertWidget(at, pair, 1);

    // The delegate allows editing only in column 3 and passes typed characters through the
    // parent's tgBBKeyPress filter. When an edit changes a cell, it runs the balance chain; the
    // cancel flag it hands over is not read afterwards.
    zcfzbDelegate_ = new GridEditDelegate(tsZCFZB);
    zcfzbDelegate_->editable = [](int col, int) { return col == 3; };
    zcfzbDelegate_->keyPress = [this](int, QChar &key) { tgBBKeyPress(key); };
    zcfzbDelegate_->endEdit = [this](int col, int r) {
        bool cancel = false;
        tsZCFZBEndCellEdit(col, r, cancel);
    };

    // Panels 0 and 2 hold fixed captions, and refreshStatus writes the totals into panels 1 and 3.
    // Panel 4 is empty and takes the stretch; odd panels get the wider minimum width.
    const char *const fixed[] = {"资产总计", nullptr, "负债总计", nullptr, nullptr};
    for (int i = 0; i < 5; ++i) {
        StatusPanels[i] = new QLabel(fixed[i] ? QString::fromUtf8(fixed[i]) : QString(), StatusBar1);
        StatusPanels[i]->setMinimumWidth(i % 2 ? 140 : 60);
        StatusBar1->addWidget(StatusPanels[i], i == 4 ? 1 : 0);
    }
    setWindowTitle(QStringLiteral("财务报表"));
}

TFrm_CWBB::~TFrm_CWBB() = default;

// Columns and rows are 1-based, as in gridCell.
QString TFrm_CWBB::zcfzbCell(int col, int row) const { return gridCell(tsZCFZB, col, row); }
// Only an amount cell (column 3) created here is editable; an item that already exists keeps its
// flags.
void TFrm_CWBB::setZcfzbCell(int col, int row, const QString &text) { setGridCell(tsZCFZB, col, row, text, col == 3); }

// The enterprise type from Trans as an integer. It is 0 when there is no Trans or the text is no
// integer; 0 matches no EnterpriseType, so callers treat it as unknown.
int TFrm_CWBB::enterpriseTypeNumber() const {
    bool ok = false;
    const int t = (Trans ? Trans->GetQYLX() : QString()).trimmed().toInt(&ok);
    return ok ? t : 0;
}

// ---------------------------------------------------------------- activation and layouts

void TFrm_CWBB::FormActivate() {
    // The balance record and both code lists are reset before QueryData, so period lines or codes
    // from a previous activation do not outlive a layout that does not set them.
    TFrm_Prent::FormActivate();
    tsZCFZB->clearContents();
    SYBLineCodes.clear();
    ZCFZBLineCodes.clear();
    ZCFZBBB = std::make_unique<common::TBB>();
    QueryData();
    const int type = enterpriseTypeNumber();
    // With an unknown type every row stays editable and the status panels are not refreshed.
    if (!cwbb::enterpriseType(type)) return;
    for (auto [grid, statement] : {std::pair{tsZCFZB, Statement::Balance}, std::pair{tgBB, Statement::Income}})
        for (int r : cwbb::computedRows(type, statement)) {
            // Table rows are 1-based and grid rows 0-based; column index 2 is amount column 3.
            QTableWidgetItem *item = grid->item(r - 1, 2);
            if (!item) {
                // A computed row with no amount item yet gets an empty read-only one. A row past
                // the grid's row count is refused by setGridCell, so the item stays null and the
                // row is skipped.
                setGridCell(grid, 3, r, QString(), false);
                item = grid->item(r - 1, 2);
            }
            if (!item) continue;
            // Items that already existed lose the editable flag here, because setGridCell keeps
            // the flags of any item it finds.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setBackground(kComputedColour);
        }
    refreshStatus();
}

// Commits open edits in both grids. It then reads the income layout and its saved values, followed
// by the balance layout and its values. Each value file is read only when its layout was read.
void TFrm_CWBB::QueryData() {
    // dropped: a refused cell was said by the grid, and the query shows the saved values in its place
    (void)commitGridEdit();
    // dropped: as above, for the balance sheet's grid
    (void)zcfzbDelegate_->commitOpen();
    ToolBar1->setFocus();
    const QString qylx = Trans ? Trans->GetQYLX().trimmed() : QString();
    // Both layout names must exist; an empty name for either one skips both statements.
    const QString income = layoutFileName(qylx, QStringLiteral("syb"));
    const QString balance = layoutFileName(qylx, QStringLiteral("zcfzb"));
    // An enterprise type without layouts leaves the grids empty.
    if (income.isEmpty() || balance.isEmpty()) return;
    // A layout that cannot be read raises with its cause, which stops the form.
    if (GetXMLControl(programPath(income))) {
        // dropped: a statement not saved yet has no file; one that cannot be read raises and stops the form
        if (const std::optional<QString> v = valueFilePath(QStringLiteral("syb"))) (void)LoadData(*v);
    }
    // LoadZCFZBData needs the row count and period lines that this layout read sets, so it runs
    // only afterwards.
    if (GetXMLZCFZBControl(programPath(balance))) {
        // dropped: as above
        if (const std::optional<QString> v = valueFilePath(QStringLiteral("zcfzb"))) (void)LoadZCFZBData(*v);
    }
}

namespace {
// Reads a layout into a grid, its record and its code list; the calculation list is replaced.
bool readInto(const QString &fileName, QTableWidget *grid, common::TBB &bb, QStringList &codes,
              QStringList &calculations) {
    // An empty name reads nothing and leaves the grid, the record and the lists untouched.
    if (fileName.isEmpty()) return false;
    const GridLayout layout = readGridLayout(fileName);
    // Codes and calculations are replaced on every read, even when the layout has no SZ element.
    calculations = layout.calculations;
    codes = layout.lineCodes;
    // The row count changes only when an SZ element gave one; otherwise the grid keeps its
    // previous rows.
    if (!layout.SumRows.isEmpty()) {
        bb.SetSumRows(layout.SumRows);
        grid->setRowCount(layout.rows);
    }
    // Period lines are set only when the layout names them; otherwise the record FormActivate made
    // leaves them empty.
    if (!layout.QRLine.isEmpty()) bb.SetQRLine(layout.QRLine);
    if (!layout.ZRLine.isEmpty()) bb.SetZRLine(layout.ZRLine);
    // Captions fill column 1 and the 1-based row number fills column 2, both read-only.
    // setGridCell drops any caption past the row count.
    for (int r = 1; r <= layout.captions.size(); ++r) {
        setGridCell(grid, 1, r, layout.captions[r - 1], false);
        setGridCell(grid, 2, r, QString::number(r), false);
    }
    return true;
}
}  // namespace

bool TFrm_CWBB::GetXMLControl(const QString &fileName) {
    return readInto(fileName, tgBB, *BB, SYBLineCodes, CalculateList);
}

// Both readers write into the one CalculateList. After QueryData reads both layouts, it holds the
// balance layout's list.
bool TFrm_CWBB::GetXMLZCFZBControl(const QString &fileName) {
    return readInto(fileName, tsZCFZB, *ZCFZBBB, ZCFZBLineCodes, CalculateList);
}

// ---------------------------------------------------------------- files

bool TFrm_CWBB::incomeLines(QStringList &values, QStringList &codes) const {
    // No rows means no income layout was read, so nothing is saved.
    if (tgBB->rowCount() == 0) return false;
    // rowLines fills values and codes using the income code list.
    rowLines(values, codes, SYBLineCodes);
    return true;
}

// Writes the income values and codes as GBK lines ending in CRLF. It returns false only when the
// grid is empty; a failed write throws with the writer's reason.
bool TFrm_CWBB::SaveData(const QString &valueFile, const QString &codeFile) {
    QStringList values, codes;
    if (!incomeLines(values, codes)) return false;
    QString error;
    if (!writeFilePair(valueFile, gbkLines(values, "\r\n"), codeFile, gbkLines(codes, "\r\n"), &error))
        throw std::runtime_error(error.toStdString());
    return true;
}

bool TFrm_CWBB::LoadZCFZBData(const QString &valueFile) {
    // Two period lines, or the declaration-date line the writer puts first: dates all.
    const int first = !ZCFZBBB->GetQRLine().trimmed().isEmpty() && !ZCFZBBB->GetZRLine().trimmed().isEmpty() ? 2 : 1;
    const std::optional<QStringList> read = readSavedLines(valueFile, first + tsZCFZB->rowCount(), first);
    if (!read) return false;
    const QStringList &lines = *read;
    const bool start = !ZCFZBBB->GetQRLine().isEmpty(), end = !ZCFZBBB->GetZRLine().isEmpty();
    // A date line that does not parse leaves that picker as it was.
    if (start && dateOfLine(lines.value(0)).isValid()) dtqr->setDate(dateOfLine(lines.value(0)));
    if (end && dateOfLine(lines.value(1)).isValid()) dtZR->setDate(dateOfLine(lines.value(1)));
    // Values start after the date lines and fill column 3 row by row; lines past the last row are
    // ignored.
    for (int i = first, r = 1; i < lines.size() && r <= tsZCFZB->rowCount(); ++i, ++r) setZcfzbCell(3, r, lines[i]);
    return true;
}

// The file is one date line followed by one amount per row, and each line has its code in the code
// file.
bool TFrm_CWBB::balanceLines(QStringList &values, QStringList &codes) const {
    const int rows = tsZCFZB->rowCount();
    if (rows == 0) return false;
    // The first line's code is one below the first row's: a layout without an integer first code
    // or with fewer codes than rows cannot be saved.
    bool ok = false;
    // Example: a first code of "100" gives code 99 to the date line taken from dtsbrq, then 100,
    // 101, and so on to rows 1, 2 and onwards.
    const int firstCode = ZCFZBLineCodes.value(0).trimmed().toInt(&ok);
    if (!ok || ZCFZBLineCodes.size() < rows) return false;
    values = QStringList{dtsbrq->date().toString(QStringLiteral("yyyyMMdd"))};
    codes = QStringList{QString::number(firstCode - 1)};
    for (int r = 1; r <= rows; ++r) {
        const QString amount = zcfzbCell(3, r);
        // An empty amount is saved as 0, because readSavedLines refuses a file with an empty line.
        values << (amount.trimmed().isEmpty() ? QStringLiteral("0") : amount);
        codes << ZCFZBLineCodes[r - 1];
    }
    return true;
}

// Same shape as SaveData, for the balance sheet: false when balanceLines refuses, and a throw when
// the write fails.
bool TFrm_CWBB::SaveZCFZBData(const QString &valueFile, const QString &codeFile) {
    QStringList values, codes;
    if (!balanceLines(values, codes)) return false;
    QString error;
    if (!writeFilePair(valueFile, gbkLines(values, "\r\n"), codeFile, gbkLines(codes, "\r\n"), &error))
        throw std::runtime_error(error.toStdString());
    return true;
}

// ---------------------------------------------------------------- save and query

void TFrm_CWBB::btnSaveClick() {
    // A refused cell is the only message: the save waits for the operator's correction.
    const bool incomeCommitted = commitGridEdit();
    // Both editors are committed before either result is checked, so a refusal in one still
    // commits the other. The refusal has already been shown when the save stops.
    if (!zcfzbDelegate_->commitOpen() || !incomeCommitted) return;
    ToolBar1->setFocus();
    // The start date may equal the end date but must not pass it.
    if (dtqr->date() > dtZR->date()) {
        ui::dialogs().warn(QStringLiteral("申报所属期起日不能大于止日"), ui::titleSystemInfo());
        return;
    }
    if (!ui::dialogs().askYesNo(QStringLiteral("请确认您申报的所属期限是否正确?"), ui::titleSystemInfo())) return;
    // The write cause is reset, so a failure message names only a cause set during this save.
    qx::setLastWriteCause(qx::WriteCause::None);
    const std::optional<QString> sybValues = valueFilePath(QStringLiteral("syb")), sybCodes = codeFilePath(QStringLiteral("syb"));
    const std::optional<QString> zValues = valueFilePath(QStringLiteral("zcfzb")), zCodes = codeFilePath(QStringLiteral("zcfzb"));
    // All four paths must resolve. Only the folder of the income values file is created here.
    if (!sybValues || !sybCodes || !zValues || !zCodes || !qx::makePath(QFileInfo(*sybValues).absolutePath())) {
        ui::dialogs().warn(failedSaveText(QStringLiteral("保存失败")), ui::titleSystemInfo());
        return;
    }
    QStringList incomeValues, incomeCodes;
    // An empty income grid ends the save without any message.
    if (!incomeLines(incomeValues, incomeCodes)) return;
    // The income statement is saved; the balance sheet only while it balances within 1. When it
    // does, the four files are written as one save: the statements never stand from two saves.
    QString unbalanced;
    Money assets, liabilities;
    // With an unknown enterprise type, both totals stay default-constructed and equal, so the
    // check passes and the balance sheet is written.
    if (const cwbb::EnterpriseType *t = cwbb::enterpriseType(enterpriseTypeNumber())) {
        try {
            assets = totalOf(zcfzbCell(3, t->assetsRow));
            liabilities = totalOf(zcfzbCell(3, t->liabilitiesRow));
        } catch (const common::ConvertError &e) {
            // caught: an amount that is no number is the statement's refusal, the typed text its cause
            unbalanced = typedAmountRefusal(e);
        }
    }
    // A gap larger than Money::Scale units fails. Example: assets 1000.00 against 1001.50 differ
    // by 1.50, so only the income files are written and this message is shown.
    if (unbalanced.isEmpty() && std::llabs(assets.units - liabilities.units) > Money::Scale)
        unbalanced = QStringLiteral("资产不等于负债，请重新核对资产负债表");
    std::vector<LineFile> files{{*sybValues, gbkLines(incomeValues, "\r\n")}, {*sybCodes, gbkLines(incomeCodes, "\r\n")}};
    QStringList balanceValues, balanceCodes;
    // balanceLines can still refuse when there are no rows, no integer first code or too few
    // codes. The income files are then written alone and the save reports failure.
    const bool withBalance = unbalanced.isEmpty() && balanceLines(balanceValues, balanceCodes);
    if (withBalance) {
        files.push_back({*zValues, gbkLines(balanceValues, "\r\n")});
        files.push_back({*zCodes, gbkLines(balanceCodes, "\r\n")});
    }
    // writeLineFiles has set the write cause on failure, so failedSaveText can name it.
    if (!writeLineFiles(files)) {
        ui::dialogs().warn(failedSaveText(QStringLiteral("保存失败")), ui::titleSystemInfo());
        return;
    }
    // This message comes after the income files are written, and the form is not marked saved.
    if (!unbalanced.isEmpty()) {
        ui::dialogs().warn(unbalanced, ui::titleSystemInfo());
        return;
    }
    // input_ is marked saved only when both statements were written.
    if (withBalance) input_->saved();
    ui::dialogs().warn(withBalance ? QStringLiteral("保存成功") : failedSaveText(QStringLiteral("保存失败")),
                       ui::titleSystemInfo());
}

// The parent's search runs first. The balance grid is then emptied and both statements are reread.
void TFrm_CWBB::btnsearchClick() {
    TFrm_Prent::btnsearchClick();
    tsZCFZB->clearContents();
    QueryData();
}

// A close the parent refused keeps everything. An accepted close drops the balance layout's codes,
// record and amounts.
void TFrm_CWBB::closeEvent(QCloseEvent *event) {
    TFrm_Prent::closeEvent(event);
    if (!event->isAccepted()) return;
    SYBLineCodes.clear();
    ZCFZBLineCodes.clear();
    ZCFZBBB = std::make_unique<common::TBB>();
    tsZCFZB->clearContents();
}

// ---------------------------------------------------------------- computing

void TFrm_CWBB::recompute(Statement statement, int type, int target) {
    // A target with no formula for this type and statement keeps its cell as it is.
    const cwbb::Formula *f = cwbb::formulaOf(type, statement, target);
    if (!f) return;
    QTableWidget *grid = statement == Statement::Income ? tgBB : tsZCFZB;
    // A layout shorter than the formula leaves the target as it is.
    if (target > grid->rowCount()) return;
    // Operands read amount column 3 as Decimal, and a non-number throws ConvertError on to
    // runChain. Example: type 1 income row 5 is row 1 minus row 4, so 1000 and 250.5 give 749.50.
    const Decimal v = cwbb::evaluate(*f, [grid](int r) { return gridDecimal(gridCell(grid, 3, r)); });
    // Whole-number formulas round down to no decimals; all others are written with two decimals.
    const QString text = f->wholeNumber ? v.rounded(0, RoundMode::Down).toPlainString() : gridAmountText(v);
    // The editable flag only matters for a cell created here. A whole-number target stays open to
    // the operator, since computedRows leaves it out.
    setGridCell(grid, 3, target, text, f->wholeNumber);
}

void TFrm_CWBB::runRoutine(const char *name) {
    // An unknown name does nothing. The formula's own type and statement are used, not the current
    // enterprise type.
    if (const cwbb::Formula *f = cwbb::routineNamed(name)) recompute(f->statement, f->type, f->target);
}

// Each routine runs the formula of its name.
void TFrm_CWBB::PNZSYBXSLR() { runRoutine("PNZSYBXSLR"); }
void TFrm_CWBB::PNZSYBYYLR() { runRoutine("PNZSYBYYLR"); }
void TFrm_CWBB::PNZSYBLRZE() { runRoutine("PNZSYBLRZE"); }
void TFrm_CWBB::PNZSYBJLR() { runRoutine("PNZSYBJLR"); }
void TFrm_CWBB::PYQSYBYYSRJE() { runRoutine("PYQSYBYYSRJE"); }
void TFrm_CWBB::PYQSYBXSLR() { runRoutine("PYQSYBXSLR"); }
void TFrm_CWBB::PYQSYBYYLR() { runRoutine("PYQSYBYYLR"); }
void TFrm_CWBB::PYQSYBLRZE() { runRoutine("PYQSYBLRZE"); }
void TFrm_CWBB::PYQSYBJLR() { runRoutine("PYQSYBJLR"); }
void TFrm_CWBB::PWZSYBXSML() { runRoutine("PWZSYBXSML"); }
void TFrm_CWBB::PWZSYBYYML() { runRoutine("PWZSYBYYML"); }
void TFrm_CWBB::PWZSYBXSLR() { runRoutine("PWZSYBXSLR"); }
void TFrm_CWBB::PWZSYBYYLR() { runRoutine("PWZSYBYYLR"); }
void TFrm_CWBB::PWZsybLRZE() { runRoutine("PWZsybLRZE"); }
void TFrm_CWBB::PWZsybJLR() { runRoutine("PWZsybJLR"); }
void TFrm_CWBB::PNZZCFZBLDZCHJ() { runRoutine("PNZZCFZBLDZCHJ"); }
void TFrm_CWBB::PNZZCFZBGDZCJZ() { runRoutine("PNZZCFZBGDZCJZ"); }
void TFrm_CWBB::PNZZCFZBGDZCZJ() { runRoutine("PNZZCFZBGDZCZJ"); }
void TFrm_CWBB::PNZZCFZBZCZJ() { runRoutine("PNZZCFZBZCZJ"); }
void TFrm_CWBB::PNZZCFZBLDFZHJ() { runRoutine("PNZZCFZBLDFZHJ"); }
void TFrm_CWBB::PNZZCFZBFZHJ() { runRoutine("PNZZCFZBFZHJ"); }
void TFrm_CWBB::PNZZCFZBSYZQYHJ() { runRoutine("PNZZCFZBSYZQYHJ"); }
void TFrm_CWBB::PNZZCFZBFZJQYHJ() { runRoutine("PNZZCFZBFZJQYHJ"); }
void TFrm_CWBB::PYQZCFZBYCL() { runRoutine("PYQZCFZBYCL"); }
void TFrm_CWBB::PYQZCFZBLDZCHJ() { runRoutine("PYQZCFZBLDZCHJ"); }
void TFrm_CWBB::PYQZCFZBGDZCJZ() { runRoutine("PYQZCFZBGDZCJZ"); }
void TFrm_CWBB::PYQZCFZBGDZCHJ() { runRoutine("PYQZCFZBGDZCHJ"); }
void TFrm_CWBB::PYQZCFZBWXJDYHJ() { runRoutine("PYQZCFZBWXJDYHJ"); }
void TFrm_CWBB::PYQZCFZBZCZJ() { runRoutine("PYQZCFZBZCZJ"); }
void TFrm_CWBB::PYQZCFZBLDFZHJ() { runRoutine("PYQZCFZBLDFZHJ"); }
void TFrm_CWBB::PYQZCFZBCQFZHJ() { runRoutine("PYQZCFZBCQFZHJ"); }
void TFrm_CWBB::PYQZCFZBFJHJ() { runRoutine("PYQZCFZBFJHJ"); }
void TFrm_CWBB::PYQZCFZBWSZB() { runRoutine("PYQZCFZBWSZB"); }
void TFrm_CWBB::PYQZCFZBSYZQYHJ() { runRoutine("PYQZCFZBSYZQYHJ"); }
void TFrm_CWBB::PYQZCFZBQYZJ() { runRoutine("PYQZCFZBQYZJ"); }
void TFrm_CWBB::PWZZCFZBGDZCJZ() { runRoutine("PWZZCFZBGDZCJZ"); }
void TFrm_CWBB::PWZZCFZBLSSSJZ() { runRoutine("PWZZCFZBLSSSJZ"); }
void TFrm_CWBB::PWZZCFZBGDZCHJ() { runRoutine("PWZZCFZBGDZCHJ"); }
void TFrm_CWBB::PWZZCFZBWXZCHJ() { runRoutine("PWZZCFZBWXZCHJ"); }
void TFrm_CWBB::PWZZCFZBQTZCHJ() { runRoutine("PWZZCFZBQTZCHJ"); }
void TFrm_CWBB::PWZZCFZBZCZJ() { runRoutine("PWZZCFZBZCZJ"); }
void TFrm_CWBB::PWZZCFZBLDFZHJ() { runRoutine("PWZZCFZBLDFZHJ"); }
void TFrm_CWBB::PWZZCFZBCQFZHJ() { runRoutine("PWZZCFZBCQFZHJ"); }
void TFrm_CWBB::PWZZCFZBQTFZHJ() { runRoutine("PWZZCFZBQTFZHJ"); }
void TFrm_CWBB::PWZZCFZBFZHJ() { runRoutine("PWZZCFZBFZHJ"); }
void TFrm_CWBB::PWZZCFZBSYZQYHJ() { runRoutine("PWZZCFZBSYZQYHJ"); }
void TFrm_CWBB::PWZZCFZBFZJQYZJ() { runRoutine("PWZZCFZBFZJQYZJ"); }

// Recomputes each target in the listed order, so later totals read the ones just refreshed. The
// first refused operand stops the chain, keeps the targets already recomputed, tells the operator
// and returns false.
bool TFrm_CWBB::runChain(Statement statement, int row) {
    const int type = enterpriseTypeNumber();
    try {
        for (int target : cwbb::chainAfterEdit(type, statement, row)) recompute(statement, type, target);
    } catch (const common::ConvertError &e) {
        sayTypedAmountRefused(e);
        return false;
    }
    return true;
}

void TFrm_CWBB::tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel) {
    // The parent handles the edit first. The chain needs a non-empty type text, and a type that
    // matches no table entry yields an empty chain.
    TFrm_Prent::tgBBEndCellEdit(dataCol, dataRow, cancel);
    if (!Trans || Trans->GetQYLX().trimmed().isEmpty()) return;
    // dropped: a chain that refused a typed amount said so, and the edit itself stands as typed
    (void)runChain(Statement::Income, dataRow);
}

void TFrm_CWBB::tsZCFZBEndCellEdit(int dataCol, int dataRow, bool &) {
    // Text that is no number is replaced with 0.0 before the chain runs, so the chain reads zero
    // there. The refusal is queued on the grid's delegate and shown once the edit ends.
    if (!isGridNumber(zcfzbCell(dataCol, dataRow))) {
        setZcfzbCell(dataCol, dataRow, QStringLiteral("0.0"));
        refuseGridNumber(tsZCFZB, dataRow);
    }
    if (!Trans || Trans->GetQYLX().trimmed().isEmpty()) return;
    if (!cwbb::enterpriseType(enterpriseTypeNumber())) return;
    // The status panels change only after a chain that finished without a refusal.
    if (runChain(Statement::Balance, dataRow)) refreshStatus();
}

// Shows the assets and liabilities total cells as their text stands; nothing changes for an
// unknown type.
void TFrm_CWBB::refreshStatus() {
    const cwbb::EnterpriseType *t = cwbb::enterpriseType(enterpriseTypeNumber());
    if (!t) return;
    StatusPanels[1]->setText(zcfzbCell(3, t->assetsRow));
    StatusPanels[3]->setText(zcfzbCell(3, t->liabilitiesRow));
}

}  // namespace qx::business
