/*
 * Exports the current batch's declaration data, and the invoices of the current unlock date when
 * invoice export is allowed, to a chosen folder. Construction reads the taxpayer's open batch. It
 * fills the hidden values grid and the declaration rows, then counts the invoice pages and shows
 * the first page of each kind. btnexpClick checks the choices and asks before overwriting files.
 * exportData then runs the declaration half, which saves the batch container, and after it the
 * invoice half through TInvoiceDataExporter, with the progress panel shown between StartCross and
 * EndCross. shownPage_ keeps the last page each invoice grid showed, so a failed read can put its
 * pager back.
 */
#include "qx/main/DeclExportForm.h"
#include "qx/FileUtil.h"
#include "qx/WriteFailure.h"
#include "export/ExportGrid.h"
#include "export/ExportStore.h"

#include "qx/common/InvoiceSchema.h"
#include "qx/main/BatchContainer.h"

#include "qx/cellview/TCell.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/TaxpayerId.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/main/InvoiceExport.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

namespace qx::main {

namespace {

// Rows on one page of an invoice grid, also used to count pages: 41 invoices give (41 + 19) / 20 =
// 3 pages.
constexpr int kDisplayPageSize = 20;
// Each invoice grid gets this many columns; the headings are padded with empty ones, and columns 7
// onward are hidden.
constexpr int kInvoiceColumns = 16;

}  // namespace

// buildUi must run before SetIsFPYH and FormCreate, because both use its widgets. A read that
// raises inside FormCreate leaves the constructor, which openCurrentTransDataExp turns into a
// message.
TFrm_CurrentTransDataExp::TFrm_CurrentTransDataExp(QWidget *owner, common::TInvoiceTrans *invoice,
                                                   common::TUserRight *rights, common::TTrans *trans)
    : QWidget(owner), showCheckError(&common::TShowError::ShowCheckError), invoice_(invoice), rights_(rights),
      trans_(trans) {
    ui::keepsNoInput(this, "an export: it writes what the program holds, nothing typed is kept");
    // The pause after each invoice row is read once, when the form is made, and is handed to the
    // exporter at each export.
    invoiceRowPauseMs = TInvoiceDataExporter::rowPauseSetting();
    setObjectName(QStringLiteral("Frm_CurrentTransDataExp"));
    setWindowTitle(QStringLiteral("当期数据介质导出"));
    buildUi();
    // The form starts with declaration export only; openCurrentTransDataExp sets the real choice
    // afterwards.
    SetIsFPYH(false);
    FormCreate();
}

TFrm_CurrentTransDataExp::~TFrm_CurrentTransDataExp() = default;

// Tabs are added in a fixed order: 0 declaration rows, 1 invoices, 2 exported values. SetIsFPYH
// and the hide below address them by these indexes.
void TFrm_CurrentTransDataExp::buildUi() {
    PageControl = new QTabWidget(this);

    tsgrd1 = exportGrid(this, declarationGridHeadings());
    // Only the declaration columns that declarationColumnShown accepts stay visible; the others
    // still hold their values.
    for (int c = 0; c < DeclarationRow::ColumnCount; ++c) tsgrd1->setColumnHidden(c, !declarationColumnShown(c));
    PageControl->addTab(tsgrd1, QStringLiteral("申报数据"));
    PageControl->addTab(buildInvoiceTab(), QStringLiteral("发票数据"));
    tsExp = exportGrid(this, {QStringLiteral("行号"), QStringLiteral("数值")});
    PageControl->addTab(tsExp, QStringLiteral("一般申报数据"));
    // The exported values tab stays hidden; its grid only mirrors expValues_.
    PageControl->setTabVisible(2, false);
    PageControl->setCurrentIndex(0);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(buildDestination(right));
    rightLayout->addWidget(new QLabel(QStringLiteral("请选择导出内容："), right));
    DeclevyCheckBox = new QCheckBox(QStringLiteral("申报数据"), right);
    DeclevyCheckBox->setChecked(true);
    InvoiceCheckBox = new QCheckBox(QStringLiteral("发票数据"), right);
    InvoiceCheckBox->setChecked(false);
    rightLayout->addWidget(DeclevyCheckBox);
    rightLayout->addWidget(InvoiceCheckBox);
    auto *buttons = new QHBoxLayout;
    btnexp = new QPushButton(QStringLiteral("导出"), right);
    btnClose = new QPushButton(QStringLiteral("退出"), right);
    buttons->addWidget(btnexp);
    buttons->addWidget(btnClose);
    rightLayout->addLayout(buttons);
    auto *note = new QLabel(QStringLiteral("本次数据导出内容：\n1、当前批次的申报信息或者发票信息"), right);
    note->setStyleSheet(QStringLiteral("color: red;"));
    note->setWordWrap(true);
    rightLayout->addWidget(note);
    // The progress panel stays hidden until StartCross; lblCrs shows the percentage done.
    pnCrs = new QFrame(right);
    pnCrs->setFrameShape(QFrame::Box);
    auto *crossLayout = new QHBoxLayout(pnCrs);
    lblCrs = new QLabel(QStringLiteral("0"), pnCrs);
    lblCrs->setAlignment(Qt::AlignCenter);
    crossLayout->addWidget(lblCrs);
    pnCrs->hide();
    rightLayout->addWidget(pnCrs);
    rightLayout->addStretch();

    // A hidden cell view that TDeclarationPackage is given when the declaration is gathered.
    Cell_HJBB = new cellview::TCell(this);
    Cell_HJBB->hide();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(PageControl, 1);
    layout->addWidget(right);

    connect(btnexp, &QPushButton::clicked, this, &TFrm_CurrentTransDataExp::btnexpClick);
    connect(btnClose, &QPushButton::clicked, this, [this] { ui::closeForm(this); });
}

// Builds two pager rows, each followed by its grid: issued invoices first, then deduction
// invoices.
QWidget *TFrm_CurrentTransDataExp::buildInvoiceTab() {
    auto *tab = new QWidget(this);
    auto *layout = new QVBoxLayout(tab);
    // The pager writes the six widgets it makes through its reference parameters, so the member
    // pointers are set. Its deduction flag routes every button to turnPage for the matching grid.
    auto pager = [&](QPushButton *&first, QPushButton *&prior, QLineEdit *&page, QLabel *&count, QPushButton *&next,
                     QPushButton *&last, bool deduction) {
        auto *row = new QHBoxLayout;
        first = new QPushButton(QStringLiteral("首页"), tab);
        prior = new QPushButton(QStringLiteral("上一页"), tab);
        page = new QLineEdit(QStringLiteral("0"), tab);
        // The page number picks the page shown.
        ui::notInput(page);
        page->setValidator(new QIntValidator(page));
        page->setMaximumWidth(60);
        count = new QLabel(QStringLiteral("0"), tab);
        next = new QPushButton(QStringLiteral("下一页"), tab);
        last = new QPushButton(QStringLiteral("末页"), tab);
        row->addWidget(first);
        row->addWidget(prior);
        row->addWidget(page);
        row->addWidget(new QLabel(QStringLiteral("/"), tab));
        row->addWidget(count);
        row->addWidget(new QLabel(QStringLiteral("页"), tab));
        row->addWidget(next);
        row->addWidget(last);
        row->addStretch();
        layout->addLayout(row);
        QLineEdit *field = page;
        QLabel *total = count;
        // Each button only writes a page number and lets refreshPage clamp it. "Next" on page 3 of
        // 3 writes 4, which refreshPage brings back to 3.
        auto go = [this, field, deduction](int number) {
            field->setText(QString::number(number));
            turnPage(deduction);
        };
        connect(first, &QPushButton::clicked, this, [go] { go(1); });
        // On page 1 this writes 0, which refreshPage raises to 1.
        connect(prior, &QPushButton::clicked, this, [go, field] { go(field->text().toInt() - 1); });
        connect(next, &QPushButton::clicked, this, [go, field] { go(field->text().toInt() + 1); });
        connect(last, &QPushButton::clicked, this, [go, total] { go(total->text().toInt()); });
        connect(page, &QLineEdit::editingFinished, this, [this, deduction] { turnPage(deduction); });
    };
    // The sixth heading names the payee for deduction invoices and the payer for issued ones.
    auto headings = [](bool deduction) {
        QStringList h{QStringLiteral("开具日期"), QStringLiteral("发票代码"), QStringLiteral("发票号码"),
                      QStringLiteral("行业分类"), QStringLiteral("开票金额"),
                      deduction ? QStringLiteral("收款方名称") : QStringLiteral("付款方名称"),
                      QStringLiteral("开票人"), QStringLiteral("开票状态"), QStringLiteral("是否存根联补录"),
                      QStringLiteral("流水号")};
        while (h.size() < kInvoiceColumns) h << QString();
        return h;
    };
    pager(btnFirst, btnPrior, edtPage, lblPageCount, btnNext, btnLast, false);
    grd_Invoice = exportGrid(tab, headings(false));
    layout->addWidget(grd_Invoice, 1);
    pager(btnFirstDK, btnPriorDK, edtPageDK, lblPageCountDK, btnNextDK, btnLastDK, true);
    grd_InvoiceDK = exportGrid(tab, headings(true));
    layout->addWidget(grd_InvoiceDK, 1);
    // loadInvoicePage fills ten columns, but only the first seven are shown.
    for (int c = 7; c < kInvoiceColumns; ++c) {
        grd_Invoice->setColumnHidden(c, true);
        grd_InvoiceDK->setColumnHidden(c, true);
    }
    return tab;
}

// With false, only the declaration can be exported: its box is ticked and locked, and the invoice
// box and tab are hidden. With true, both boxes can be chosen.
void TFrm_CurrentTransDataExp::SetIsFPYH(bool isFPYH) {
    isFPYH_ = isFPYH;
    if (!isFPYH) {
        DeclevyCheckBox->setChecked(true);
        InvoiceCheckBox->setChecked(false);
    }
    DeclevyCheckBox->setEnabled(isFPYH);
    InvoiceCheckBox->setVisible(isFPYH);
    PageControl->setTabVisible(1, isFPYH);
}

// ---------------------------------------------------------------- declaration half

void TFrm_CurrentTransDataExp::FormCreate() {
    // The state is reset first, so without an open batch the form shows empty grids rather than
    // stale values.
    hasBatch_ = false;
    batchId_.clear();
    month_ = {};
    rows_.clear();
    expValues_.clear();
    // One empty value per export row, so the values grid and value(r) have an entry for every row
    // even without a batch.
    for (int i = 0; i < kExportRows; ++i) expValues_ << QString();
    if (trans_) {
        // month_ must be set before tsExpFill, which builds the values for that month.
        if (const std::optional<OpenBatch> batch = readOpenBatch(trans_->QYBH)) {
            hasBatch_ = true;
            batchId_ = batch->batchId;
            month_ = batchMonthOf(batch->expMonth);
            tsExpFill();
            currentDeclareDataInit();
        }
    }
    // The values grid shows 1-based row numbers beside the values.
    tsExp->setRowCount(kExportRows);
    for (int r = 0; r < kExportRows; ++r) {
        setExportCell(tsExp, r, 0, QString::number(r + 1));
        setExportCell(tsExp, r, 1, expValues_.value(r));
    }
    showDeclarationRows();
    InvoiceDataInit();
}

// When the return file cannot be read, the message is kept in valuesUnread_ and expValues_ keeps
// its empty values. exportDeclevyData then refuses to export while valuesUnread_ is not empty.
void TFrm_CurrentTransDataExp::tsExpFill() {
    valuesUnread_.clear();
    try {
        expValues_ = buildExportValues(*trans_, month_.text, currentExportKinds());
    } catch (const qx::ReadError &e) {
        // A return's file that cannot be read leaves no values to export: said now, and again by
        // the export it stops.
        valuesUnread_ = db::failureText(e, QStringLiteral("导出失败"));
        ui::dialogs().warn(valuesUnread_);
    }
}

void TFrm_CurrentTransDataExp::currentDeclareDataInit() {
    // The saved workbook rows come first, with the grid return rows appended after them, in that
    // order on screen.
    rows_ = savedWorkbookRows(batchId_);
    const std::vector<DeclarationRow> grid = gridReturnRows(trans_->QYBH, month_);
    rows_.insert(rows_.end(), grid.begin(), grid.end());
}

void TFrm_CurrentTransDataExp::showDeclarationRows() {
    tsgrd1->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < static_cast<int>(rows_.size()); ++r)
        for (int c = 0; c < DeclarationRow::ColumnCount; ++c) setExportCell(tsgrd1, r, c, rows_[static_cast<size_t>(r)][c]);
}

// Invoices count as chosen only while invoice export is allowed, whatever the hidden box holds.
void TFrm_CurrentTransDataExp::btnexpClick() {
    auto &dialogs = ui::dialogs();
    const bool declevy = DeclevyCheckBox->isChecked();
    const bool invoice = InvoiceCheckBox->isChecked() && isFPYH_;
    if (!declevy && !invoice) {
        ui::dialogs().warn(QStringLiteral("请在右上角选择您的导出内容！"));
        return;
    }
    // An empty declaration grid stops only a declaration-only export; with invoices also chosen,
    // the export goes on.
    if (declevy && !invoice && tsgrd1->rowCount() == 0) {
        ui::dialogs().warn(QStringLiteral("申报数据不存在，无法导出！"));
        return;
    }
    if (invoice &&
        !dialogs.askYesNo(QStringLiteral("您选择了导出发票数据，客户端将禁用开票功能，直至您导入下一批次下发文件,确定导出？")))
        return;

    const QString folder = targetFolder();
    const QString qybh = trans_ ? trans_->QYBH : QString();
    // An existing declaration file is looked for only when the taxpayer id is valid.
    const bool declFile = common::isValidTaxpayerId(qybh) && QFileInfo::exists(folder + qybh + QStringLiteral("_trans.drg"));
    bool invoiceFile = false;
    if (invoice_ && trans_) {
        const QString name = TInvoiceDataExporter(*invoice_, *trans_).exportFileName();
        invoiceFile = !name.isEmpty() && QFileInfo::exists(folder + name);
    }
    const bool declRows = declevy && tsgrd1->rowCount() > 0;
    // When both files exist and both are to be written, one question covers them; otherwise each
    // existing file gets its own question. Any No returns before anything is written.
    if (declFile && declRows && invoiceFile && invoice) {
        if (!dialogs.askYesNo(QStringLiteral("客户端申报上传文件和发票上传文件已存在,是否覆盖？"))) return;
    } else {
        if (declFile && declRows && !dialogs.askYesNo(QStringLiteral("客户端申报上传文件已存在,是否覆盖？"))) return;
        if (invoiceFile && invoice && !dialogs.askYesNo(QStringLiteral("客户端发票上传文件已存在,是否覆盖？"))) return;
    }

    btnexp->setEnabled(false);
    // Progress total is the invoice page counts times 20 rows: 3 and 2 pages give 100 steps.
    // StepCross caps the position at that total.
    StartCross((lblPageCount->text().toInt() + lblPageCountDK->text().toInt()) * 20);
    exportData();
    // exportData already ends the progress before its success message; this call hides the panel
    // after a failure return as well.
    EndCross();
    btnexp->setEnabled(true);
}

// Runs the declaration half, then the invoice half; a failed half returns after its own message,
// so no success message is shown.
void TFrm_CurrentTransDataExp::exportData() {
    // A folder that cannot take the files fails here, before a batch is marked or the client locked.
    const QFileInfo folder(targetFolder());
    if (!folder.isDir() || !folder.isWritable()) {
        ui::dialogs().warn(QStringLiteral("导出失败"));
        return;
    }
    // An open batch that cannot be read is no batch already exported: the export fails and says
    // why. The batch read here is the one exported: it is not read a second time.
    std::optional<OpenBatch> openBatch;
    try {
        // The batch is read only when the declaration is chosen. With no open batch the
        // declaration half is skipped without a message.
        if (DeclevyCheckBox->isChecked() && trans_) openBatch = readOpenBatch(trans_->QYBH);
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("导出失败"), e));
        return;
    }
    if (openBatch) {
        QStringList files;
        if (!exportDeclevyData(*openBatch, files)) return;
    }
    if (InvoiceCheckBox->isChecked() && isFPYH_) {
        if (!exportInvoiceData()) return;
    }
    EndCross();
    ui::dialogs().warn(QStringLiteral("导出成功！"));
}

// Saves the gathered declaration as the batch container in the target folder. On success it clears
// the shown rows, so a second declaration-only click meets the "no data" warning.
bool TFrm_CurrentTransDataExp::exportDeclevyData(const OpenBatch &batch, QStringList &files) {
    files.clear();
    if (!valuesUnread_.isEmpty()) {
        ui::dialogs().warn(valuesUnread_);
        return false;
    }
    // The month comes from the batch read in exportData, not from month_ read when the form
    // opened.
    const BatchMonth month = batchMonthOf(batch.expMonth);
    TDeclarationPackage package(*trans_, *Cell_HJBB);
    package.showCheckError = showCheckError;
    // A failed gather stops the export here with no further message from this method.
    if (!package.gather(batch.batchId, month.text, rows_, expValues_)) return false;
    // The batch is marked before its container takes its place: the container is staged, the mark
    // commits with the record of the staged container, and only then is the container renamed into
    // the folder. A mark that did not hold stops here, so no container leaves the client while its
    // batch stays open; a container that cannot take its place takes the mark back, so the batch
    // is offered again; a kill after the mark leaves the container to be put in place when the
    // data are opened again.
    // The save of the container is an operation of its own: a cause the gathering left is not its.
    qx::clearLastWriteCause();
    if (!saveBatchContainer(package.files, targetFolder() + trans_->QYBH + QStringLiteral("_trans.drg"), trans_->QYBH,
                            batch.batchId, trans_->UserID)) {
        ui::dialogs().warn(qx::withCause(QStringLiteral("导出失败"), qx::lastWriteCause()));
        return false;
    }
    // rows_ is emptied only after the container is saved, so a failed save keeps the rows for
    // another try.
    files = package.files;
    rows_.clear();
    showDeclarationRows();
    return true;
}

// ---------------------------------------------------------------- invoice half

bool TFrm_CurrentTransDataExp::exportInvoiceData() {
    // Hands the invoice export to TInvoiceDataExporter, which reports its own failures. Its
    // progress steps move this form's panel.
    if (!invoice_ || !trans_) {
        ui::dialogs().warn(QStringLiteral("发生异常错误,导出失败！"));
        return false;
    }
    TInvoiceDataExporter exporter(*invoice_, *trans_);
    exporter.stepProgress = [this](int n) { StepCross(n); };
    exporter.rowPauseMs = invoiceRowPauseMs;
    return exporter.exportInvoiceData(targetFolder());
}

// Without an invoice object or its lock record there are no pages. Otherwise the count is rounded
// up: 0 invoices give 0 pages, 20 give 1, 21 give 2.
int TFrm_CurrentTransDataExp::invoicePageCount(bool deduction) {
    if (!invoice_ || !invoice_->LockInvoice) return 0;
    const qint64 n = ExportStore(invoice_->Connection())
                         .batchInvoiceCount(deduction, common::batchStamp(invoice_->LockInvoice->CUL_CURRENTUNLOCKDATE));
    return static_cast<int>((n + kDisplayPageSize - 1) / kDisplayPageSize);
}

int TFrm_CurrentTransDataExp::GetInvoicePageCount() { return invoicePageCount(false); }
int TFrm_CurrentTransDataExp::GetInvoiceDKPageCount() { return invoicePageCount(true); }

// Shows page pageNo of the chosen kind and returns its row count. openPartRecord gives no query
// for page 0, so an empty batch leaves the grid cleared.
int TFrm_CurrentTransDataExp::loadInvoicePage(bool deduction, int pageSize, int pageNo) {
    QTableWidget *grid = deduction ? grd_InvoiceDK : grd_Invoice;
    if (!invoice_ || !invoice_->LockInvoice) {
        grid->setRowCount(0);
        return 0;
    }
    // The page is read whole before the grid changes: a page that cannot be read raises and
    // leaves the grid showing what it showed.
    db::Connection &conn = invoice_->Connection();
    std::vector<QStringList> rows;
    {
        const std::unique_ptr<db::Query> q = openPartRecord(
            conn, deduction ? QStringLiteral("CN_UPINVOICEINFODK") : QStringLiteral("CN_UPINVOICEINFO"),
            deduction ? QStringLiteral("CULD_FILECODE") : QStringLiteral("CUL_FILECODE"), unlockDateCondition(),
            {{QStringLiteral("LOCKDATE"), common::batchStamp(invoice_->LockInvoice->CUL_CURRENTUNLOCKDATE)}}, pageSize,
            pageNo);
        for (int r = 0; q && r < q->rowCount(); ++r) {
            q->seek(r);
            auto text = [&](const char *column) { return q->text(QLatin1String(column)); };
            // The industry column is translated to its text through the invoice database before it
            // is shown.
            QStringList row{text("CUL_INVOICEDATE"), text("ZIC_INVOICECODE"), text("CUL_STARTNUM"),
                            common::TInvoiceCommonClass::GetZhCUL_TID(text("CUL_TID"), conn), text("CUL_SUMRMB")};
            // Deduction rows get the constant texts "3" and "0" in the state and patch columns.
            if (deduction)
                row << text("CUL_RECVNAME") << text("CUL_INVOICEUSER") << QStringLiteral("3") << QStringLiteral("0")
                    << text("CULD_FILECODE");
            else
                row << text("CUL_PAYNAME") << text("CUL_INVOICEUSERNAME") << text("CUL_INVOICESTATE")
                    << text("CUL_IFPATCHINVOICE") << text("CUL_FILECODE");
            rows.push_back(row);
        }
    }
    // The grid is cleared only after the whole page was read.
    grid->setRowCount(0);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        grid->insertRow(r);
        const QStringList &row = rows[static_cast<size_t>(r)];
        for (int c = 0; c < row.size(); ++c) setExportCell(grid, r, c, row[c]);
    }
    return static_cast<int>(rows.size());
}

int TFrm_CurrentTransDataExp::GetPartRecordInvoice(int pageSize, int pageNo) { return loadInvoicePage(false, pageSize, pageNo); }
int TFrm_CurrentTransDataExp::GetPartRecordInvoiceDK(int pageSize, int pageNo) { return loadInvoicePage(true, pageSize, pageNo); }

// Clamps the typed page to 1..total and loads it. With total 3, 7 becomes 3 and -2 becomes 1; with
// total 0 the page becomes 0 and the grid empties.
void TFrm_CurrentTransDataExp::refreshPage(bool deduction) {
    QLabel *count = deduction ? lblPageCountDK : lblPageCount;
    QLineEdit *page = deduction ? edtPageDK : edtPage;
    int total = count->text().toInt();
    int number = page->text().toInt();
    if (total <= 0) {
        total = 0;
        count->setText(QStringLiteral("0"));
        number = 0;
    }
    if (number <= 0) number = 1;
    if (total < number) number = total;
    page->setText(QString::number(number));
    loadInvoicePage(deduction, kDisplayPageSize, number);
    // The page is recorded as shown only after loadInvoicePage returns, so a page that raises
    // leaves the earlier number for turnPage to restore.
    shownPage_[deduction] = page->text();
    setPagerButtons(deduction);
}

// First and prior are disabled at page 1 or below, next and last at the final page. With 0 pages,
// or with 1 page, all four are disabled.
void TFrm_CurrentTransDataExp::setPagerButtons(bool deduction) {
    const int total = (deduction ? lblPageCountDK : lblPageCount)->text().toInt();
    const int number = (deduction ? edtPageDK : edtPage)->text().toInt();
    QPushButton *first = deduction ? btnFirstDK : btnFirst, *prior = deduction ? btnPriorDK : btnPrior;
    QPushButton *next = deduction ? btnNextDK : btnNext, *last = deduction ? btnLastDK : btnLast;
    for (QPushButton *b : {first, prior, next, last}) b->setEnabled(true);
    if (number <= 1) {
        first->setEnabled(false);
        prior->setEnabled(false);
    }
    if (number == total) {
        next->setEnabled(false);
        last->setEnabled(false);
    }
}

// When refreshPage raises, sayingFailure shows the message with its cause and this method puts
// back the number of the page still on screen.
void TFrm_CurrentTransDataExp::turnPage(bool deduction) {
    // A page that cannot be read is said with the cause; the grid keeps the page it showed, and
    // the number field and the pager buttons go back to it.
    QLineEdit *page = deduction ? edtPageDK : edtPage;
    const QString shown = shownPage_[deduction];
    if (!common::sayingFailure(QStringLiteral("读取发票数据失败！"), [&] { refreshPage(deduction); })) {
        page->setText(shown);
        setPagerButtons(deduction);
    }
}

void TFrm_CurrentTransDataExp::refreshInvoicePage() { refreshPage(false); }
void TFrm_CurrentTransDataExp::refreshInvoiceDKPage() { refreshPage(true); }

// Each pager starts at page 1, or at 0 when its kind has no invoices, and both grids are then
// loaded.
void TFrm_CurrentTransDataExp::InvoiceDataInit() {
    const int issued = GetInvoicePageCount();
    const int deduction = GetInvoiceDKPageCount();
    lblPageCount->setText(QString::number(issued));
    edtPage->setText(issued == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    lblPageCountDK->setText(QString::number(deduction));
    edtPageDK->setText(deduction == 0 ? QStringLiteral("0") : QStringLiteral("1"));
    refreshInvoicePage();
    refreshInvoiceDKPage();
}

// ---------------------------------------------------------------- progress

void TFrm_CurrentTransDataExp::StartCross(int total) {
    crossTotal_ = total;
    crossPos_ = 0;
    crossStarted_ = true;
    lblCrs->setText(QStringLiteral("0"));
    pnCrs->show();
    repaint();
}

void TFrm_CurrentTransDataExp::StepCross(int step) {
    if (!crossStarted_ || crossTotal_ <= 0 || crossPos_ < 0 || crossPos_ > crossTotal_) return;
    crossPos_ = std::min(crossTotal_, crossPos_ + step);
    // The label shows a rounded percentage: position 1 of 3 shows 33.
    lblCrs->setText(QString::number(std::lround(100.0 * crossPos_ / crossTotal_)));
    repaint();
}

// The position goes to the total and the label back to 0, so the panel is ready for the next
// StartCross.
void TFrm_CurrentTransDataExp::EndCross() {
    crossPos_ = crossTotal_;
    crossStarted_ = false;
    lblCrs->setText(QStringLiteral("0"));
    pnCrs->hide();
    repaint();
}

// ---------------------------------------------------------------- opening

TFrm_CurrentTransDataExp *openCurrentTransDataExp(QMdiArea *area, common::TInvoiceTrans *invoice,
                                                  common::TUserRight *rights, common::TTrans *trans, bool isFPYH) {
    // What the form shows is read as it is made: a batch or invoices that cannot be read are said
    // with the cause, and no form opens as if there were none.
    TFrm_CurrentTransDataExp *form = nullptr;
    // A constructor that raises gives a message and no form; the caller then gets nullptr.
    if (!common::sayingFailure(QStringLiteral("读取当期数据失败！"),
                               [&] { form = new TFrm_CurrentTransDataExp(nullptr, invoice, rights, trans); }))
        return nullptr;
    // The form deletes itself when closed, so the returned pointer is valid only while it is open.
    form->setAttribute(Qt::WA_DeleteOnClose);
    // Invoice export is allowed only when asked for and the invoice object has a lock record.
    form->SetIsFPYH(isFPYH && invoice && invoice->LockInvoice);
    if (area) {
        ui::showInArea(*area, form, false);
    } else {
        form->show();
    }
    return form;
}

}  // namespace qx::main
