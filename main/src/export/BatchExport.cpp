/*
 * Lists the enterprise's saved declaration batches between two dates, shows the chosen batch's
 * declarations and its general export values, and writes that batch into one container file in a
 * chosen folder. btnSearchClick fills tgMain from ExportStore, and each change of current row runs
 * showOldDeclareData. That function refills rows_, month_ and expValues_ and the two grids shown
 * in the tabs. btnexpClick gathers those three into a TDeclarationPackage, saves the container and
 * then lists the batches again. rows_, month_ and expValues_ are the state shared between showing
 * and exporting, and they are emptied whenever a batch cannot be shown.
 */
#include "qx/main/BatchExport.h"
#include "qx/FileUtil.h"
#include "qx/WriteFailure.h"
#include "export/ExportGrid.h"
#include "export/ExportStore.h"

#include "qx/cellview/TCell.h"
#include "qx/main/BatchContainer.h"
#include "qx/main/TaxSearch.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QDate>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qx::main {

// Set by the constructor and cleared by the destructor only while it still points at that window,
// so closing an older window does not clear the handle to a newer one.
TFrm_TRANSDATAEXPTMP *Frm_TRANSDATAEXPTMP = nullptr;

namespace {

// Column order in tgMain; BatchColumnCount counts the four columns. BatchExportedCode holds the
// raw "0"/"1" and is hidden.
enum BatchColumn { BatchId, BatchKind, BatchExported, BatchExportedCode, BatchColumnCount };

// A missing item reads as empty text, which the callers treat as no batch.
QString cellText(const QTableWidget *g, int row, int col) {
    const QTableWidgetItem *item = g->item(row, col);
    return item ? item->text() : QString();
}

}  // namespace

TFrm_TRANSDATAEXPTMP::TFrm_TRANSDATAEXPTMP(QWidget *owner, common::TTrans *trans)
    : QWidget(owner), showCheckError(&common::TShowError::ShowCheckError), trans_(trans) {
    ui::keepsNoInput(this, "an export: it writes what the program holds, nothing typed is kept");
    setObjectName(QStringLiteral("Frm_TRANSDATAEXPTMP"));
    setWindowTitle(QStringLiteral("历史数据介质导出"));
    buildUi();
    // expValues_ starts as kExportRows empty strings, so the values grid shows numbered blank rows
    // before any search.
    for (int i = 0; i < kExportRows; ++i) expValues_ << QString();
    tsExpShow();
    Frm_TRANSDATAEXPTMP = this;
}

TFrm_TRANSDATAEXPTMP::~TFrm_TRANSDATAEXPTMP() {
    if (Frm_TRANSDATAEXPTMP == this) Frm_TRANSDATAEXPTMP = nullptr;
}

void TFrm_TRANSDATAEXPTMP::buildUi() {
    auto *top = new QHBoxLayout;
    dtpBegin = new QDateEdit(this);
    dtpEnd = new QDateEdit(this);
    for (QDateEdit *d : {dtpBegin, dtpEnd}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    // The days pick the batches shown.
    ui::notInput(dtpBegin);
    ui::notInput(dtpEnd);
    btnSearch = new QPushButton(QStringLiteral("查询"), this);
    btnexp = new QPushButton(QStringLiteral("导出"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnexp->setEnabled(false);
    top->addWidget(dtpBegin);
    top->addWidget(new QLabel(QStringLiteral("至"), this));
    top->addWidget(dtpEnd);
    top->addWidget(btnSearch);
    top->addStretch();

    auto *outGroup = new QGroupBox(QStringLiteral("申报输出盘符"), this);
    auto *outLayout = new QHBoxLayout(outGroup);
    edtOutput = new QLineEdit(outGroup);
    edtOutput->setReadOnly(true);
    btnSelect = new QPushButton(QStringLiteral("选择"), outGroup);
    outLayout->addWidget(edtOutput, 1);
    outLayout->addWidget(btnSelect);
    top->addWidget(outGroup);
    top->addWidget(btnexp);
    top->addWidget(btnClose);

    tgMain = exportGrid(this, {QStringLiteral("批次号"), QStringLiteral("申报方式"), QStringLiteral("是否导出"),
                             QStringLiteral("是否导出代码")}, QAbstractItemView::SingleSelection);
    tgMain->setColumnHidden(BatchExportedCode, true);
    tgsub = exportGrid(this, declarationGridHeadings(), QAbstractItemView::SingleSelection);
    // tgsub shows only the columns before UploadFile, plus Partner; the hidden columns are still
    // filled.
    for (int c = 0; c < DeclarationRow::ColumnCount; ++c)
        tgsub->setColumnHidden(c, !(c < DeclarationRow::UploadFile || c == DeclarationRow::Partner));
    tsExp = exportGrid(this, {QStringLiteral("行号"), QStringLiteral("数值")}, QAbstractItemView::SingleSelection);

    PageControl = new QTabWidget(this);
    PageControl->addTab(tgsub, QStringLiteral("申报数据"));
    PageControl->addTab(tsExp, QStringLiteral("一般申报数据"));
    // The general-values tab is hidden but tsExpShow keeps filling it.
    PageControl->setTabVisible(1, false);

    auto *body = new QHBoxLayout;
    body->addWidget(tgMain, 1);
    body->addWidget(PageControl, 3);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(body, 1);

    Cell_HJBB = new cellview::TCell(this);
    Cell_HJBB->hide();

    // The default target is the home folder with a trailing slash.
    setTargetFolder(QDir::homePath());

    connect(btnSearch, &QPushButton::clicked, this, &TFrm_TRANSDATAEXPTMP::btnSearchClick);
    connect(btnexp, &QPushButton::clicked, this, &TFrm_TRANSDATAEXPTMP::btnexpClick);
    connect(btnClose, &QPushButton::clicked, this, &TFrm_TRANSDATAEXPTMP::btnCloseClick);
    connect(btnSelect, &QPushButton::clicked, this, &TFrm_TRANSDATAEXPTMP::btnSelectClick);
    connect(tgMain, &QTableWidget::currentCellChanged, this, [this](int row, int, int oldRow, int) {
        // Acts only when the row index changes, not on moves between columns of the same row.
        if (row != oldRow) tgMainRowChanged(oldRow, row);
    });
}

void TFrm_TRANSDATAEXPTMP::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    FormActivate();
}

void TFrm_TRANSDATAEXPTMP::FormActivate() {
    // Runs on every show, resetting the range to the whole previous month, from its first day to
    // GetLastDay of that month.
    const QDate first = QDate::currentDate().addMonths(-1);
    dtpBegin->setDate(QDate(first.year(), first.month(), 1));
    dtpEnd->setDate(common::TTrans::GetLastDay(first));
}

void TFrm_TRANSDATAEXPTMP::setTargetFolder(const QString &folder) {
    QString f = folder;
    // The trailing slash lets the target path be the folder plus a file name; an empty folder
    // stays empty.
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    // A path longer than the box shows from its start; the whole path is the box's tip.
    edtOutput->setText(f);
    edtOutput->setCursorPosition(0);
    edtOutput->setToolTip(f);
}

QString TFrm_TRANSDATAEXPTMP::targetFolder() const { return edtOutput->text(); }

void TFrm_TRANSDATAEXPTMP::btnSelectClick() {
    const QString folder = ui::dialogs().folderName(QStringLiteral("申报输出盘符"), targetFolder());
    // A cancelled choice returns empty and keeps the previous folder.
    if (!folder.isEmpty()) setTargetFolder(folder);
}

void TFrm_TRANSDATAEXPTMP::btnCloseClick() {
    // Inside an MDI sub-window the sub-window is closed, otherwise the widget itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) sub->close();
    else close();
}

QString TFrm_TRANSDATAEXPTMP::currentBatchId() const {
    const int row = tgMain->currentRow();
    return row >= 0 ? cellText(tgMain, row, BatchId) : QString();
}

void TFrm_TRANSDATAEXPTMP::btnSearchClick() {
    // The blocker lasts to the end of the function, so neither the refill nor setCurrentCell(0, 0)
    // emits currentCellChanged; the row handler is therefore called by hand below.
    QSignalBlocker block(tgMain);
    tgMain->setRowCount(0);
    try {
        const std::vector<ListedBatch> batches = ExportStore(common::DM_DB->AC_CON())
                                                     .batches(dtpBegin->date().toString(QStringLiteral("yyyy-MM-dd")),
                                                              dtpEnd->date().toString(QStringLiteral("yyyy-MM-dd")),
                                                              trans_ ? trans_->QYBH : QString());
        for (int r = 0; r < static_cast<int>(batches.size()); ++r) {
            const ListedBatch &b = batches[static_cast<size_t>(r)];
            const QString &sbfs = b.declareKind, &ifexp = b.exported;
            tgMain->insertRow(r);
            setExportCell(tgMain, r, BatchId, b.batchId);
            // Kind "0" and "1" get their labels; any other value shows blank.
            setExportCell(tgMain, r, BatchKind,
                    sbfs == QLatin1String("0") ? QStringLiteral("正常申报")
                                               : sbfs == QLatin1String("1") ? QStringLiteral("补申报") : QString());
            setExportCell(tgMain, r, BatchExported,
                    ifexp == QLatin1String("0") ? QStringLiteral("未导出")
                                                : ifexp == QLatin1String("1") ? QStringLiteral("已导出") : QString());
            setExportCell(tgMain, r, BatchExportedCode, ifexp);
        }
    } catch (const db::Error &e) {
        // A list that could not be read is said, and no part of it stays to be exported.
        showListUnread(e, {tgMain}, {});
    }
    tgMain->resizeColumnsToContents();
    // The button is enabled even for an empty list, because btnexpClick itself refuses when no
    // batch is chosen.
    btnexp->setEnabled(true);
    if (tgMain->rowCount() > 0) {
        tgMain->setCurrentCell(0, 0);
        tgMainRowChanged(-1, 0);
    } else {
        // Nothing listed: nothing of an earlier listing may travel.
        tgMainRowChanged(-1, -1);
    }
}

void TFrm_TRANSDATAEXPTMP::tgMainRowChanged(int, int newRow) {
    showOldDeclareData(newRow);
    btnexp->setEnabled(true);
}

void TFrm_TRANSDATAEXPTMP::showOldDeclareData(int row) {
    rows_.clear();
    month_ = {};
    expValues_.clear();
    for (int i = 0; i < kExportRows; ++i) expValues_ << QString();
    // Row -1, or a row without an id, leaves rows_, month_ and expValues_ empty.
    const QString batchId = row >= 0 ? cellText(tgMain, row, BatchId) : QString();
    // Declarations, or a return's file, that could not be read are said, and no part of them stays
    // to be exported.
    const auto forget = [this] {
        rows_.clear();
        month_ = {};
        expValues_.clear();
        for (int i = 0; i < kExportRows; ++i) expValues_ << QString();
        // No batch stays chosen: the export cannot take the batch without its declarations.
        const QSignalBlocker block(tgMain);
        tgMain->setCurrentCell(-1, -1);
    };
    if (!batchId.isEmpty() && trans_) {
        try {
            // Saved workbook rows come first, and the grid-return rows of the batch month are
            // appended after them. Without an export month, month_ stays empty and expValues_
            // keeps its blank rows.
            rows_ = savedWorkbookRows(batchId);
            if (const auto month = ExportStore(common::DM_DB->AC_CON()).exportMonth(trans_->QYBH, batchId)) {
                month_ = batchMonthOf(*month);
                const std::vector<DeclarationRow> grid = gridReturnRows(trans_->QYBH, month_);
                rows_.insert(rows_.end(), grid.begin(), grid.end());
                expValues_ = buildExportValues(*trans_, month_.text, batchExportKinds());
            }
        } catch (const db::Error &e) {
            forget();
            showListUnread(e, {}, {});
        } catch (const qx::ReadError &e) {
            forget();
            ui::dialogs().warn(db::failureText(e, QStringLiteral("导出失败")));
        }
    }
    // tgsub is rebuilt from rows_ even after a failure, so it empties rather than keeping stale
    // rows.
    tgsub->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
        for (int c = 0; c < DeclarationRow::ColumnCount; ++c) setExportCell(tgsub, r, c, rows_[static_cast<size_t>(r)][c]);
    tsExpShow();
}

void TFrm_TRANSDATAEXPTMP::tsExpShow() {
    tsExp->setRowCount(static_cast<int>(expValues_.size()));
    for (int r = 0; r < static_cast<int>(expValues_.size()); ++r) {
        setExportCell(tsExp, r, 0, QString::number(r + 1));
        setExportCell(tsExp, r, 1, expValues_[r]);
    }
}

void TFrm_TRANSDATAEXPTMP::btnexpClick() {
    if (!trans_) return;
    btnexp->setFocus();
    // The row is captured before gathering so that its mark can be set after the save.
    const int batchRow = tgMain->currentRow();
    const QString batchId = currentBatchId();
    // Without a batch or a folder there is nothing to export, or nowhere to put it.
    if (batchId.isEmpty()) {
        ui::dialogs().warn(QStringLiteral("请选择要导出的批次！"));
        return;
    }
    // The folder must exist as a directory.
    if (targetFolder().isEmpty() || !QFileInfo(targetFolder()).isDir()) {
        ui::dialogs().warn(QStringLiteral("请选择申报输出盘符！"));
        return;
    }
    TDeclarationPackage package(*trans_, *Cell_HJBB);
    package.showCheckError = showCheckError;
    // A false return from gather ends the export with nothing saved.
    if (!package.gather(batchId, month_.text, rows_, expValues_)) return;

    // The container is named after the enterprise number, followed by _trans.drg, inside the
    // target folder.
    const QString target = targetFolder() + trans_->QYBH + QStringLiteral("_trans.drg");
    // A batch exported before keeps its mark; an open one is marked with its container as one save,
    // so the export either happened completely or not at all, even when killed half way.
    // The save of the container is an operation of its own: a cause the gathering left is not its.
    qx::clearLastWriteCause();
    if (!saveBatchContainer(package.files, target, trans_->QYBH, batchId, trans_->UserID)) {
        ui::dialogs().warn(qx::withCause(QStringLiteral("导出失败"), qx::lastWriteCause()));
        return;
    }
    // Relisting below rebuilds the rows from the store and selects the first row again.
    if (batchRow >= 0) setExportCell(tgMain, batchRow, BatchExportedCode, QStringLiteral("1"));
    btnSearchClick();
    ui::dialogs().warn(QStringLiteral("导出成功"));
}

TFrm_TRANSDATAEXPTMP *openTransDataExpTmp(QMdiArea *area, common::TTrans *trans) {
    // Created without a parent and deleted on close; it is shown in the MDI area when one is
    // given, otherwise maximized.
    auto *form = new TFrm_TRANSDATAEXPTMP(nullptr, trans);
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (area) {
        ui::showInArea(*area, form, true);
    } else {
        form->showMaximized();
    }
    return form;
}

}  // namespace qx::main
