/*
 * Keeps the table that splits a head office's income tax among its branches. Each branch's ratio
 * weights its revenue, wages and assets against the totals over all branches, and its tax is that
 * ratio of the head office's branch share. The share is read from the income-tax return's value
 * file. The form's first setup runs through the activation object that showEvent notifies: it
 * checks that the taxpayer qualifies, then loads the saved table or fills in defaults, then reads
 * the share. Edits to amount cells recompute the allocation, and saving checks the figures,
 * recomputes and writes one GBK line file per taxpayer and period.
 */
#include "qx/business/Allocation.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/business/GridSupport.h"
#include "qx/common/ConvertError.h"
#include "qx/common/DataModules.h"
#include "qx/common/LineFiles.h"
#include "qx/common/TaxpayerId.h"
#include "qx/common/Trans.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>

namespace qx::business {

// Points at an open instance of the form; the destructor clears it only when it still points at
// the instance being destroyed.
TFrm_HZNSFZJG *Frm_HZNSFZJG = nullptr;

namespace {

// Head-office data columns 1 to 7: id, name, three amounts, their total (6) and the share to
// allocate (7).
const QStringList kHeadHeadings{QStringLiteral("纳税人识别号"), QStringLiteral("总机构名称"), QStringLiteral("收入总额 "),
                                QStringLiteral("工资总额"),     QStringLiteral("资产总额"),   QStringLiteral("合计"),
                                QStringLiteral("分支机构分摊的所得税额")};
// Branch data columns 1 to 8: id, name, three amounts, total (6), ratio in percent (7) and tax
// (8).
const QStringList kBranchHeadings{QStringLiteral("纳税人识别号"), QStringLiteral("分支机构名称"), QStringLiteral("收入总额 "),
                                  QStringLiteral("工资总额"),     QStringLiteral("资产总额"),     QStringLiteral("合计"),
                                  QStringLiteral("分配比例"),     QStringLiteral("分配税额")};
// Weights of revenue, wages and assets, in the same order as the amount columns; they add up to
// 100, so each ratio comes out in percent.
const double kWeights[] = {35, 35, 30};
// Names of the three factors, in weight order, used by note() to say which factor totals 0.
const QString kFactorNames[] = {QStringLiteral("收入总额"), QStringLiteral("工资总额"), QStringLiteral("资产总额")};

// Dates go into the saved head record as eight digits, year then month then day.
QString ymd(const QDateEdit *d) { return d->date().toString(QStringLiteral("yyyyMMdd")); }

}  // namespace

// Takes one text triple of amounts per branch plus the share text. Zero branches give empty
// results, and one branch gets 100 and the whole share. Text that is no number throws ConvertError
// through gridDecimal.
BranchAllocation allocateBranches(const std::vector<std::array<QString, 3>> &totals, const QString &share) {
    BranchAllocation out;
    const size_t n = totals.size();
    if (n == 0) return out;
    const Decimal s = gridDecimal(share);
    if (n == 1) {
        out.ratios.push_back(gridAmountText(Decimal::fromInt(100)));
        out.taxes.push_back(gridAmountText(s));
        return out;
    }
    // Figures are parsed once, and the three factor totals are summed over all branches.
    std::vector<std::array<Decimal, 3>> figures(n);
    std::array<Decimal, 3> sums{};
    for (size_t p = 0; p < n; ++p)
        for (size_t k = 0; k < 3; ++k) {
            figures[p][k] = gridDecimal(totals[p][k]);
            sums[k] = sums[k] + figures[p][k];
        }
    // Each factor divides a branch's total by the total over the branches: a factor of total 0
    // divides by 0, and no ratio can be computed.
    for (size_t k = 0; k < 3; ++k)
        if (sums[k] == Decimal()) out.zeroFactors << kFactorNames[k];
    // When any factor totals 0, ratios and taxes stay empty, and callers blank the ratio and tax
    // cells.
    if (!out.zeroFactors.isEmpty()) return out;
    // Each branch's figures as written; the last takes the remainders of the written figures. A
    // ratio is a sum of quotients, rounded once to the hundredth; the tax is the exact product of
    // the share and the ratio as written, rounded once.
    const Decimal hundredth = *Decimal::fromText(QStringLiteral("0.01"));
    Decimal ratioSum, taxSum;
    for (size_t p = 0; p < n; ++p) {
        QString ratio, tax;
        if (p + 1 < n) {
            double r = 0;
            // The quotient sum is taken in double; only the rounded ratio text feeds the tax and
            // the running totals.
            for (size_t k = 0; k < 3; ++k) r += figures[p][k].toDouble() / sums[k].toDouble() * kWeights[k];
            ratio = gridAmountText(r);
            tax = gridAmountText(s * gridDecimal(ratio) * hundredth);
        } else {
            ratio = gridAmountText(Decimal::fromInt(100) - ratioSum);
            tax = gridAmountText(s - taxSum);
        }
        // The sums are of the rounded texts, so the last branch absorbs every rounding difference.
        ratioSum = ratioSum + gridDecimal(ratio);
        taxSum = taxSum + gridDecimal(tax);
        out.ratios.push_back(ratio);
        out.taxes.push_back(tax);
    }
    return out;
}

// The message is empty when every factor could be divided, and showNote then hides the label.
QString BranchAllocation::note() const {
    if (zeroFactors.isEmpty()) return {};
    return QStringLiteral("各分支机构%1合计为0，无法计算分配比例，未填写分配比例和分配税额")
        .arg(zeroFactors.join(QStringLiteral("、")));
}

TFrm_HZNSFZJG::TFrm_HZNSFZJG(QWidget *owner, common::TTrans *trans) : QWidget(owner), Trans(trans) {
    setAttribute(Qt::WA_DeleteOnClose);
    // Tracks unsaved input; btnSaveClick marks it saved only after a successful write.
    input_ = &ui::unsavedInputOf(this);
    // FormActivate is not called here but through this activation object, which showEvent informs.
    activation_ = std::make_unique<ui::FormActivation>([this] { FormActivate(); }, input_);
    setObjectName(QStringLiteral("Frm_HZNSFZJG"));
    GridFrame fr = makeGridFrame(this, QStringLiteral("TabSheet2"));
    PageControl = fr.PageControl;
    TabSheet2 = fr.TabSheet;
    ToolBar1 = fr.ToolBar1;
    StatusBar1 = fr.StatusBar1;
    ToolButton1 = fr.addTool(QStringLiteral("ToolButton1"), QStringLiteral("新增"), QStringLiteral("新增分支机构信息"));
    ToolButton2 = fr.addTool(QStringLiteral("ToolButton2"), QStringLiteral("删除"), QStringLiteral("删除分支机构信息"));
    btnSave = fr.addTool(QStringLiteral("btnSave"), QStringLiteral("保存"));
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });
    btnClose = fr.addTool(QStringLiteral("btnClose"), QStringLiteral("退出"));
    dtfpblqr = fr.addPicker(QStringLiteral("分配比例有效期起日："), QStringLiteral("dtfpblqr"));
    dtfpblzr = fr.addPicker(QStringLiteral("分配比例有效期止日："), QStringLiteral("dtfpblzr"));
    dtqr = fr.addPicker(QStringLiteral("申报所属期起日："), QStringLiteral("dtqr"));
    dtZR = fr.addPicker(QStringLiteral("申报所属期止日："), QStringLiteral("dtZR"));

    GroupBox1 = new QGroupBox(QStringLiteral("申报信息"), TabSheet2);
    auto *gl = new QGridLayout(GroupBox1);
    stzjg = new QLabel(GroupBox1);
    stfz = new QLabel(GroupBox1);
    stzjg->setAlignment(Qt::AlignCenter);
    stfz->setAlignment(Qt::AlignCenter);
    tgZJG = makeGrid(GroupBox1, QStringLiteral("tgZJG"), kHeadHeadings);
    tgfzjg = makeGrid(GroupBox1, QStringLiteral("tgfzjg"), kBranchHeadings);
    for (QTableWidget *g : {tgZJG, tgfzjg})
        for (int c = 0; c < g->columnCount(); ++c) g->setColumnWidth(c, c == 1 ? 220 : 130);
    // The head-office grid has exactly one row, and the cell helpers address it as row 1.
    tgZJG->setRowCount(1);
    // The height fits the header, one row and the frame, plus room for a horizontal scroll bar, so
    // the grid never scrolls vertically.
    tgZJG->setFixedHeight(tgZJG->horizontalHeader()->sizeHint().height() + tgZJG->verticalHeader()->defaultSectionSize() +
                          2 * tgZJG->frameWidth() + 18);
    gl->addWidget(stzjg, 0, 0);
    gl->addWidget(tgZJG, 0, 1);
    gl->addWidget(stfz, 1, 0);
    gl->addWidget(tgfzjg, 1, 1);
    lblNote = new QLabel(GroupBox1);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setStyleSheet(QStringLiteral("color: #c00000;"));
    lblNote->setWordWrap(true);
    // The note label stays hidden until recompute has a reason to show.
    lblNote->hide();
    gl->addWidget(lblNote, 2, 1);
    gl->setColumnStretch(1, 1);
    fr.page->addWidget(GroupBox1, 1);

    // The same delete menu opens from a right-click on the branch grid and from ToolButton2;
    // PMSubPopup first hides its action when there are no rows.
    PMSub = new QMenu(tgfzjg);
    NDel = PMSub->addAction(QStringLiteral("删除"));
    connect(NDel, &QAction::triggered, this, [this] { NDelClick(); });
    tgfzjg->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tgfzjg, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PMSubPopup();
        PMSub->popup(tgfzjg->viewport()->mapToGlobal(p));
    });
    connect(ToolButton2, &QToolButton::clicked, this, [this] {
        PMSubPopup();
        PMSub->popup(ToolButton2->mapToGlobal(QPoint(0, ToolButton2->height())));
    });
    // The head-office grid scrolls sideways with the branch grid.
    connect(tgfzjg->horizontalScrollBar(), &QScrollBar::valueChanged, tgZJG->horizontalScrollBar(),
            &QScrollBar::setValue);

    head_ = new GridEditDelegate(tgZJG);
    // Only the three head amounts are typed; the id and name come from the taxpayer data, the
    // total is computed and the share is read from the return's file.
    head_->editable = [](int col, int) { return col >= 3 && col <= 5; };
    head_->keyPress = [](int, QChar &key) { numberKeyFilter(key, false); };
    head_->endEdit = [this](int col, int row) { tgZJGEndCellEdit(col, row); };
    branch_ = new GridEditDelegate(tgfzjg);
    // Branch id, name and amounts are typed; total, ratio and tax are always computed by
    // recompute.
    branch_->editable = [](int col, int) { return col <= 5; };
    branch_->keyPress = [this](int col, QChar &key) { tgfzjgKeyPress(col, key); };
    branch_->endEdit = [this](int col, int row) { tgfzjgEndCellEdit(col, row); };

    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });
    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });
    setWindowTitle(QStringLiteral("汇总纳税分支机构企业所得税分配表"));
}

TFrm_HZNSFZJG::~TFrm_HZNSFZJG() {
    if (Frm_HZNSFZJG == this) Frm_HZNSFZJG = nullptr;
}

bool TFrm_HZNSFZJG::eligible(const common::TTrans *trans) {
    return trans && trans->GetCYL() == QLatin1String("0") && trans->Getqysdssblx() == 1;
}

void TFrm_HZNSFZJG::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    activation_->shown(this);
}

// ---------------------------------------------------------------- cells

QString TFrm_HZNSFZJG::headCell(int col) const { return gridCell(tgZJG, col, 1); }
QString TFrm_HZNSFZJG::branchCell(int col, int row) const { return gridCell(tgfzjg, col, row); }
// The editable flag passed here matches the delegates' editable rules, so loaded and computed
// cells share the same read-only state.
void TFrm_HZNSFZJG::setHeadCell(int col, const QString &text) { setGridCell(tgZJG, col, 1, text, col >= 3 && col <= 5); }
void TFrm_HZNSFZJG::setBranchCell(int col, int row, const QString &text) {
    setGridCell(tgfzjg, col, row, text, col <= 5);
}
// Text that is no number throws ConvertError; fnsCheckErr relies on this to refuse bad amounts.
double TFrm_HZNSFZJG::GetCellDoubleData(const QTableWidget *grid, int col, int row) const {
    return gridAmount(gridCell(grid, col, row));
}

// Open cell editors are committed before anything reads the grids, and focus leaves the grids, so
// a half-typed value is neither lost nor read stale.
void TFrm_HZNSFZJG::commitEdits() {
    head_->commitOpen();
    branch_->commitOpen();
    ToolBar1->setFocus();
}

// The path is OutFile/<taxpayer id>/HZNSFZJG<period>.dat. It is empty with no Trans or an invalid
// id, and btnSaveClick treats an empty path as a failed save.
QString TFrm_HZNSFZJG::dataFile() const {
    const QString qybh = Trans ? Trans->GetQYBH() : QString();
    if (!common::isValidTaxpayerId(qybh)) return {};
    return programPath(QStringLiteral("OutFile/") + qybh + QStringLiteral("/HZNSFZJG") + common::GsSBRQ +
                       QStringLiteral(".dat"));
}

// ---------------------------------------------------------------- activation and files

void TFrm_HZNSFZJG::FormActivate() {
    // The embedded line breaks stack the side labels vertically beside their grids.
    stzjg->setText(QStringLiteral("总机构\n情况"));
    stfz->setText(QStringLiteral("分\n\n支\n\n机\n\n构\n\n情\n\n况"));
    // An ineligible taxpayer gets no saved data, no share and no save button.
    if (!eligible(Trans)) {
        btnSave->setEnabled(false);
        ui::dialogs().warn(QStringLiteral("A类企业所得税申报表并且企业所得税申报类型设置成总机构才能使用本功能"),
                           ui::titleSystemInfo());
        return;
    }
    // Without a readable saved table, both date ranges default to the whole month named by the
    // period text. The year comes from its first four characters and the month from the next two.
    // An invalid month leaves the pickers as they are.
    if (!LoadData(dataFile())) {
        const QDate month(common::GsSBRQ.left(4).toInt(), common::GsSBRQ.mid(4, 2).toInt(), 1);
        if (month.isValid())
            for (auto [from, to] : {std::pair{dtqr, dtZR}, std::pair{dtfpblqr, dtfpblzr}}) {
                from->setDate(month);
                to->setDate(common::TTrans::GetLastDay(month));
            }
        tgZJG->setFocus();
        // A new table starts with the taxpayer's own name and id in the head row.
        setHeadCell(2, Trans->GetQYMC());
        setHeadCell(1, Trans->GetSWDJZH());
    }
    // The share always comes from the return's qysds file for the same period, in the same folder
    // as the table, so it is refreshed even over a loaded table.
    const QString folder = QFileInfo(dataFile()).absolutePath();
    PGetFZJGSDSE(folder + QStringLiteral("/qysds") + common::GsSBRQ + QStringLiteral(".dat"));
    // Ratios and taxes are recomputed against the share just read.
    if (tgfzjg->currentRow() >= 0) recompute(tgfzjg->currentRow() + 1);
}

void TFrm_HZNSFZJG::PGetFZJGSDSE(const QString &fileName) {
    // The share is one line of the income-tax return's value file: a file that is there and does
    // not reach it (or cannot be read) stops the table with the file's name, as an empty share
    // would be saved in the table.
    const int line = Trans->GetSDSYJBZ() == QLatin1String("1") ? 23 : 47;
    // The read asks for line+1 lines because the share is taken by zero-based index line.
    const std::optional<QStringList> lines = readSavedLines(fileName, line + 1);
    if (!lines) {
        ui::dialogs().warn(QStringLiteral("填写该报表前必须填写企业所得税申报表"), ui::titleSystemInfo());
        return;
    }
    setHeadCell(7, lines->at(line));
}

bool TFrm_HZNSFZJG::LoadData(const QString &fileName) {
    // A false result sends FormActivate to the defaults for a new table.
    const std::optional<RowLines> lines = readSavedRowLines(fileName, MaxBranches, common::THZNSFZJGMain::FieldCount,
                                                            common::THZNSFZJGSub::FieldCount, {1, 2, 3, 4});
    if (!lines) return false;
    common::THZNSFZJGMain head;
    // An empty head line leaves the head record default-constructed, which puts empty text in the
    // head row.
    if (!lines->head.isEmpty()) common::THZNSFZJG::fnbGetMainRec(lines->head, head);
    QDateEdit *pickers[] = {dtqr, dtZR, dtfpblqr, dtfpblzr};
    // Head fields 1 to 4 are the dates in the order SaveData writes them; an unreadable date
    // leaves its picker unchanged.
    for (int i = 0; i < 4; ++i)
        if (const QDate d = dateOfLine(head[i + 1]); d.isValid()) pickers[i]->setDate(d);
    for (int c = 1; c <= 7; ++c) setHeadCell(c, head[c + 4]);
    tgfzjg->clearContents();
    tgfzjg->setRowCount(int(lines->rows.size()));
    // Saved rows map to grid rows from 1; fields 0 to 5 go to columns 1 to 6.
    for (int r = 1; r <= tgfzjg->rowCount(); ++r) {
        common::THZNSFZJGSub rec;
        common::THZNSFZJG::fnbGetSubRec(lines->rows[r - 1], rec);
        for (int c = 1; c <= 6; ++c) setBranchCell(c, r, rec[c - 1]);
        try {
            // A ratio that was not computed was saved empty and stays empty.
            setBranchCell(7, r, rec[6].trimmed().isEmpty() ? QString() : gridAmountText(gridDecimal(rec[6]) * Decimal::fromInt(100)));
        } catch (const common::ConvertError &) {
            // caught: a saved ratio that is no number is shown as it was saved
            setBranchCell(7, r, rec[6]);
        }
        setBranchCell(8, r, rec[7]);
    }
    return true;
}

bool TFrm_HZNSFZJG::SaveData(const QString &fileName) {
    common::THZNSFZJGMain head;
    // Head field 0 is the taxpayer id, fields 1 to 4 the dates and fields 5 to 11 the head columns
    // 1 to 7, mirroring LoadData.
    head[0] = Trans->GetQYBH();
    head[1] = ymd(dtqr);
    head[2] = ymd(dtZR);
    head[3] = ymd(dtfpblqr);
    head[4] = ymd(dtfpblzr);
    // Ids and names come from the taxpayer's data or the operator: written so that the line stays
    // well formed (an ASCII comma as the full-width "，").
    for (int c = 1; c <= 7; ++c) head[c + 4] = c <= 2 ? common::lineFieldText(headCell(c)) : headCell(c);
    QString text = common::THZNSFZJG::GetHZNSFZJGMainStr(head);
    // An empty formatted line means the record could not be written, and nothing is saved.
    if (text.isEmpty()) return false;
    for (int r = 1; r <= tgfzjg->rowCount(); ++r) {
        common::THZNSFZJGSub rec;
        for (int c = 1; c <= 6; ++c) rec[c - 1] = c <= 2 ? common::lineFieldText(branchCell(c, r)) : branchCell(c, r);
        const QString ratio = branchCell(7, r);
        // The percent is turned back into a fraction with four decimals, 26.25 becoming 0.2625; an
        // empty ratio is saved empty.
        rec[6] = ratio.trimmed().isEmpty() ? ratio : (gridDecimal(ratio) * *Decimal::fromText(QStringLiteral("0.01"))).toString(4);
        rec[7] = branchCell(8, r);
        const QString line = common::THZNSFZJG::GetHZNSFZJGSubStr(rec);
        if (line.isEmpty()) return false;
        text += line;
    }
    // The whole text is written at once, encoded as GBK.
    return writeFileAtomic(fileName, gbk::encode(text));
}

bool TFrm_HZNSFZJG::fnsCheckErr(QString &message) {
    // Each end date must be strictly after its start date; equal dates are refused too.
    if (dtfpblqr->date() >= dtfpblzr->date()) {
        message = QStringLiteral("分配比例有效期止日必须大于分配比例有效期起日!");
        return false;
    }
    if (dtqr->date() >= dtZR->date()) {
        message = QStringLiteral("申报所属期止日必须大于申报所属期起日!");
        return false;
    }
    for (int n = 1; n <= tgfzjg->rowCount(); ++n) {
        if (branchCell(1, n).isEmpty()) {
            message = QStringLiteral("分支机构情况第%1行纳税人识别号不能为空!").arg(n);
            return false;
        }
        if (branchCell(2, n).isEmpty()) {
            message = QStringLiteral("分支机构情况第%1行纳税人名称不能为空!").arg(n);
            return false;
        }
    }
    // The saved ratios and taxes are those of the figures as they stand.
    if (tgfzjg->rowCount() > 0) {
        try {
            // Every branch amount and the share are parsed only to catch text that is no number
            // before recompute runs.
            for (int r = 1; r <= tgfzjg->rowCount(); ++r)
                for (int c = 3; c <= 5; ++c) GetCellDoubleData(tgfzjg, c, r);
            GetCellDoubleData(tgZJG, 7, 1);
        } catch (const common::ConvertError &e) {
            // caught: an amount that is no number is refused, the typed text its cause
            message = typedAmountRefusal(e);
            return false;
        }
        // recompute(1) refreshes row 1's total and every row's ratio and tax from the current
        // figures before the save.
        recompute(1);
    }
    return true;
}

// A new empty row is appended at the end; no allocation is computed until an amount in it is
// edited.
void TFrm_HZNSFZJG::ToolButton1Click() {
    commitEdits();
    tgfzjg->clearSelection();
    tgfzjg->setRowCount(tgfzjg->rowCount() + 1);
    tgfzjg->setFocus();
}

void TFrm_HZNSFZJG::btnSaveClick() {
    commitEdits();
    QString message;
    if (!fnsCheckErr(message)) {
        ui::dialogs().warn(message, ui::titleSystemInfo());
        return;
    }
    const QString file = dataFile();
    // The recorded cause of a failed write is cleared before this attempt.
    qx::setLastWriteCause(qx::WriteCause::None);
    // Short-circuit order matters: an empty path, a folder that cannot be made or a failed write
    // each stop the chain and report a failure.
    const bool saved = !file.isEmpty() && qx::makePath(QFileInfo(file).absolutePath()) && SaveData(file);
    if (saved) input_->saved();
    // Success and failure are both reported through the warning dialog.
    ui::dialogs().warn(saved ? QStringLiteral("保存成功!") : failedSaveText(QStringLiteral("保存失败!")), ui::titleSystemInfo());
}

void TFrm_HZNSFZJG::btnCloseClick() { ui::closeForm(this); }

// ---------------------------------------------------------------- computing

void TFrm_HZNSFZJG::tgZJGEndCellEdit(int dataCol, int) {
    // Only the three amounts change the head total in column 6; the share in column 7 is not part
    // of it.
    if (dataCol < 3 || dataCol > 5) return;
    try {
        setHeadCell(6, gridAmountText(totalOf(tgZJG, 1)));
    } catch (const common::ConvertError &) {
        // caught: a typed amount that is no number leaves the total; the save's check refuses it with its words
    }
}

// A branch amount changes every branch's ratio, because the factor totals span all rows.
void TFrm_HZNSFZJG::tgfzjgEndCellEdit(int dataCol, int dataRow) {
    if (dataCol >= 3 && dataCol <= 5) recompute(dataRow);
}

// The sum covers data columns 3 to 5 of the given row; empty or non-numeric cells go through
// gridDecimal, which can throw ConvertError.
Decimal TFrm_HZNSFZJG::totalOf(const QTableWidget *grid, int row) const {
    return gridDecimal(gridCell(grid, 3, row)) + gridDecimal(gridCell(grid, 4, row)) + gridDecimal(gridCell(grid, 5, row));
}

void TFrm_HZNSFZJG::recompute(int row) {
    try {
        // Only the edited row's total is rewritten; the allocation is then redone for all rows.
        setBranchCell(6, row, gridAmountText(totalOf(tgfzjg, row)));
        std::vector<std::array<QString, 3>> totals;
        for (int r = 1; r <= tgfzjg->rowCount(); ++r) totals.push_back({branchCell(3, r), branchCell(4, r), branchCell(5, r)});
        const BranchAllocation a = allocateBranches(totals, headCell(7));
        // Without a computed allocation no ratio stands: the figures of earlier totals are emptied,
        // so that they are not saved as this allocation, and the form says why.
        for (int r = 1; r <= tgfzjg->rowCount(); ++r) {
            // Empty results, with a zero factor total or no rows, blank every ratio and tax.
            setBranchCell(7, r, a.ratios.empty() ? QString() : a.ratios[size_t(r - 1)]);
            setBranchCell(8, r, a.taxes.empty() ? QString() : a.taxes[size_t(r - 1)]);
        }
        showNote(a.note());
    } catch (const common::ConvertError &) {
        // caught: a typed amount that is no number leaves the allocation; the save's check refuses it with its words
    }
}

void TFrm_HZNSFZJG::showNote(const QString &note) {
    lblNote->setText(note);
    lblNote->setVisible(!note.isEmpty());
}

// The numeric key filter covers the amount and computed columns; id and name accept any key.
void TFrm_HZNSFZJG::tgfzjgKeyPress(int col, QChar &key) {
    if (col >= 3 && col <= 8) numberKeyFilter(key, false);
}

void TFrm_HZNSFZJG::PMSubPopup() { NDel->setVisible(tgfzjg->rowCount() > 0); }

// After a deletion the allocation is redone through the current row, or through row 1 when no row
// is current. With no rows left, only the note is cleared.
void TFrm_HZNSFZJG::NDelClick() {
    const int r = tgfzjg->currentRow();
    if (r < 0 || r >= tgfzjg->rowCount()) return;
    tgfzjg->removeRow(r);
    if (tgfzjg->currentRow() >= 0) recompute(tgfzjg->currentRow() + 1);
    else if (tgfzjg->rowCount() > 0) recompute(1);
    else showNote({});
}

}  // namespace qx::business
