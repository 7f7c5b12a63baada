/*
 * Runs two paged online queries and shows each page in a read-only spreadsheet template.
 * RealQueryWindow builds the window, opens the template and turns answers into sheet rows; its two
 * subclasses supply the filters and the request. RealQuerySheet holds the fixed layout: data
 * starts at FirstDataRow and ends just above a marker cell, which makeRoom pushes down by
 * inserting styled rows when a page has more records than the template has room for. btn_QryClick
 * stores the filters and sets page 1, then QryList fetches that page and passes it to showAnswer.
 * Later page moves go through queryPage, which reruns QryList with the stored filters, and
 * FormInit must run first so the template is open.
 */
#include "qx/realty/RealQuery.h"

#include "qx/ProgramFolder.h"
#include "qx/WriteFailure.h"
#include "qx/ui/AreaWindow.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cell/SheetOps.h"
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/FormStop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::realty {

using common::TCN_UPINVOICEINFO;
using common::TInvoiceCommonClass;
using common::T_R_REALREG_EXT;

// ---------------------------------------------------------------- the sheet

const QString &RealQuerySheet::Marker() {
    static const QString m = QStringLiteral("cell_0_1");
    return m;
}

// The column numbers and headings match the cells writeInvoices fills, from the sequence number in
// column 2 to dotName in column 17.
const std::vector<RealQuerySheet::Column> &RealQuerySheet::invoiceColumns() {
    static const std::vector<Column> c{
        {2, "序号"},       {3, "开票日期"},     {4, "发票代码"},       {5, "发票号码"}, {6, "付款方名称"},
        {7, "付款方证件号码"}, {8, "不动产项目名称"}, {9, "不动产项目编号"}, {10, "楼牌号"},  {11, "面积"},
        {12, "金额"},      {13, "款项性质"},     {14, "开票人"},        {15, "发票类型"}, {16, "主管税务机关/代码"},
        {17, "开票点"}};
    return c;
}

// Pairs with writeProjects, which fills columns 2 to 15.
const std::vector<RealQuerySheet::Column> &RealQuerySheet::projectColumns() {
    static const std::vector<Column> c{
        {2, "序号"},           {3, "登记日期"},       {4, "项目名称"},     {5, "项目编号"},   {6, "项目用途"},
        {7, "所属区域"},       {8, "总建筑面积"},     {9, "已售建筑面积"}, {10, "已售总面积"}, {11, "已售套数"},
        {12, "已售房款总额"},  {13, "已开发票份数"},  {14, "项目状态"},    {15, "主管税务机关"}};
    return c;
}

// Looks for the marker in the second column from the right (column 18 on a 20-column sheet), from
// row 1 down, trimmed and ignoring case. A result of 0 means there is no marker, or the sheet has
// fewer than 3 columns.
int RealQuerySheet::markerRow(const cell::SheetOps &sheet) {
    const int col = sheet.GetCols(0) - 2;
    if (col < 1) return 0;
    for (int row = 1; row < sheet.GetRows(0); ++row)
        if (sheet.GetCellString(col, row, 0).trimmed().compare(Marker(), Qt::CaseInsensitive) == 0) return row;
    return 0;
}

// Rows from FirstDataRow up to the row above the marker hold data. With the marker 6 rows below
// FirstDataRow, a page of 6 records fits, and a page of 9 needs 3 rows inserted. Returns false
// only when an insert leaves the marker where it was; a sheet with no marker counts as having
// room.
bool RealQuerySheet::makeRoom(cell::SheetOps &sheet, int rows) {
    int marker = markerRow(sheet);
    if (marker == 0 || marker - FirstDataRow >= rows) return true;
    const int missing = rows - marker + FirstDataRow;
    for (int i = 0; i < missing; ++i) {
        // The marker is found again on each pass, since every insert moves it down one row.
        marker = markerRow(sheet);
        if (marker == 0) return true;
        sheet.SetCurSheet(0);
        sheet.MoveToCell(2, marker);
        // Inserting at marker - 1 moves both the old last data row and the marker down one.
        sheet.InsertRow(marker - 1, 1, 0);
        // A sheet that holds as many rows as it can takes no more: the marker stays.
        if (markerRow(sheet) != marker + 1) return false;
        // The new row looks like the data row below it.
        const int added = marker - 1;
        for (int col = 1; col < sheet.GetCols(0); ++col)
            sheet.workbook().setStyle(col, added, 0, sheet.workbook().style(col, added + 1, 0));
        sheet.SetRowHeight(1, sheet.GetRowHeight(1, added + 1, 0), added, 0);
    }
    return true;
}

// Name and date go to fixed cells of sheet 0.
void RealQuerySheet::writeHeading(cell::SheetOps &sheet, const QString &taxpayerName, const QString &dateText) {
    sheet.SetCellString(NameCol, NameRow, 0, taxpayerName);
    sheet.SetCellString(DateCol, DateRow, 0, dateText);
}

// Both ranges are inclusive; only the cell text is emptied here.
void RealQuerySheet::clearArea(cell::SheetOps &sheet, int firstCol, int lastCol, int firstRow, int lastRow) {
    for (int row = firstRow; row <= lastRow; ++row)
        for (int col = firstCol; col <= lastCol; ++col) sheet.SetCellString(col, row, 0, QString());
}

namespace {
// Text that does not read as a number gives 0, so blank figures show as 0.
double number(const QString &text) { return text.trimmed().toDouble(); }
}  // namespace

void RealQuerySheet::writeInvoices(cell::SheetOps &sheet, const std::vector<TCN_UPINVOICEINFO> &invoices,
                                   const QString &dotName) {
    // Invoice i goes to row FirstDataRow + i with i + 1 as its sequence number. The rows must
    // already exist, which showAnswer ensures through makeRoom.
    for (size_t i = 0; i < invoices.size(); ++i) {
        const TCN_UPINVOICEINFO &r = invoices[i];
        const int row = FirstDataRow + int(i);
        sheet.SetCellDouble(2, row, 0, double(i + 1));
        sheet.SetCellString(3, row, 0, r.CUL_INVOICEDATE);
        sheet.SetCellString(4, row, 0, r.ZIC_INVOICECODE);
        sheet.SetCellString(5, row, 0, r.CUL_STARTNUM);
        sheet.SetCellString(6, row, 0, r.CUL_PAYNAME);
        sheet.SetCellString(7, row, 0, r.CUL_PAYCODE);
        // Columns 8 to 13 and column 16 come from the first item only; an invoice with no items
        // leaves those cells as the template had them.
        if (!r.Items.empty()) {
            const common::TCN_UPINVOICEINFO_ITEM &first = r.Items.front();
            sheet.SetCellString(8, row, 0, first.RRIR_NAME);
            sheet.SetCellString(9, row, 0, first.RRIR_ID);
            sheet.SetCellString(10, row, 0, first.RRIRH_DOORID);
            sheet.SetCellDouble(11, row, 0, number(first.RRIRH_AREA));
            sheet.SetCellDouble(12, row, 0, number(first.CULS_FOOTSUMRMB));
            sheet.SetCellString(13, row, 0,
                                TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_pricetype"),
                                                                        first.RRIRH_PRICETYPE));
            sheet.SetCellString(16, row, 0, first.RRIR_SUBNAME + QLatin1Char('/') + first.RRIR_SUBID);
        }
        sheet.SetCellString(14, row, 0, r.CUL_INVOICEUSERNAME);
        sheet.SetCellString(15, row, 0,
                            TInvoiceCommonClass::GetDictByTypeAndId(QStringLiteral("dict_invoicetype"), r.CUL_INVOICETYPE));
        sheet.SetCellString(17, row, 0, dotName);
    }
}

void RealQuerySheet::writeProjects(cell::SheetOps &sheet, const std::vector<T_R_REALREG_EXT> &projects) {
    for (size_t i = 0; i < projects.size(); ++i) {
        const T_R_REALREG_EXT &p = projects[i];
        const int row = FirstDataRow + int(i);
        sheet.SetCellDouble(2, row, 0, double(i + 1));
        sheet.SetCellString(3, row, 0, p.rrirDate);
        sheet.SetCellString(4, row, 0, p.rrirName);
        sheet.SetCellString(5, row, 0, p.rrirId);
        sheet.SetCellString(6, row, 0, p.rrirusesname);
        sheet.SetCellString(7, row, 0, p.bcName);
        // The six figures fill columns 8 to 13 in this order, each read through number.
        const QString figures[] = {p.rrirBuildarea,      p.rrirSaledBuildarea, p.soldTotalarea,
                                   p.soldTotalploidy,    p.soldTotalhousefund, p.issuedInvoiceCount};
        for (int k = 0; k < 6; ++k) sheet.SetCellDouble(8 + k, row, 0, number(figures[k]));
        sheet.SetCellString(14, row, 0, p.rrirStatusName);
        sheet.SetCellString(15, row, 0, p.rrirSubname);
    }
}

// ---------------------------------------------------------------- the windows

RealQueryWindow::RealQueryWindow(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
                                 const QString &caption)
    : QWidget(owner, owner ? Qt::Window : Qt::WindowFlags()), InvoiceTrans(invoiceTrans), UserRight(userRight) {
    ui::keepsNoInput(this, "a search: what is typed picks what it shows");
    // The window is deleted when it closes. With an owner it is still a separate top-level window.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption);
    auto *outer = new QVBoxLayout(this);
    lbl_Title = new QLabel(caption, this);
    QFont f = lbl_Title->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 4);
    lbl_Title->setFont(f);
    outer->addWidget(lbl_Title);
    pnl_Filter = new QWidget(this);
    // The filters pick what the list shows.
    ui::notInput(pnl_Filter);
    outer->addWidget(pnl_Filter);

    auto *bar = new QHBoxLayout;
    btn_Qry = new QPushButton(QStringLiteral("查询"), this);
    btn_Export = new QPushButton(QStringLiteral("导出EXCEL"), this);
    btn_Print = new QPushButton(QStringLiteral("打印"), this);
    btn_Close = new QPushButton(QStringLiteral("关闭"), this);
    pageBar = new OnlinePageBar(this);
    // After this copy, the edt_CurNum and lbTotal used by this class's code act on the bar's
    // widgets.
    static_cast<invoice::ListPageBar &>(*this) = *pageBar;  // its controls under their names
    // Every page move of the bar ends in queryPage.
    pageBar->onPage = [this](int page) { queryPage(page); };
    for (QWidget *w : std::initializer_list<QWidget *>{btn_Qry, btn_Export, btn_Print, btn_Close}) bar->addWidget(w);
    bar->addWidget(pageBar, 1);
    outer->addLayout(bar);
    Cell_BB = new cellview::TCell(this);
    outer->addWidget(Cell_BB, 1);

    connect(btn_Qry, &QPushButton::clicked, this, [this] { btn_QryClick(); });
    connect(btn_Export, &QPushButton::clicked, this, [this] { btn_ExportClick(); });
    connect(btn_Print, &QPushButton::clicked, this, [this] { btn_PrintClick(); });
    connect(btn_Close, &QPushButton::clicked, this, &QWidget::close);
    FormCreate();
}

void RealQueryWindow::FormCreate() { Cell_BB->LocalizeControl(2052); }

// The file is opened only when none is loaded, so the next call after closefile reloads the
// template. OpenFile reports success as 1; on any other result the form is stopped with the open
// error, and false tells the caller to write nothing.
bool RealQueryWindow::openTemplate() {
    if (Cell_BB->GetFileName().isEmpty()) {
        const int r = Cell_BB->OpenFile(programPath(QStringLiteral("cll/") + TemplateName), QString());
        if (r != 1) {
            ui::stopForm(this, Cell_BB->OpenFailureText());
            return false;
        }
    }
    // Shown read-only, with border and fixed lines visible.
    cell::showAsForm(*Cell_BB, {.readOnly = true,
                                .allowDragdrop = std::nullopt,
                                .allowPaste = std::nullopt,
                                .allowSizeColInGrid = std::nullopt,
                                .allowSizeRowInGrid = std::nullopt,
                                .hideBorder = false,
                                .hideFixedLines = false});
    return true;
}

void RealQueryWindow::disablePaging() { pageBar->disableAll(); }

int RealQueryWindow::currentPage() const { return pageBar->currentPage(); }
int RealQueryWindow::pageTotal() const { return pageBar->pageTotal(); }

void RealQueryWindow::SetPage() { pageBar->applyPage(); }

// Columns from 1 up to the one before the last get their best width. Columns of width 0 are
// skipped, so hidden columns stay hidden, and columns beyond the returned widths are left alone.
void RealQueryWindow::setBestWidths() {
    Cell_BB->SetCurSheet(0);
    const int last = Cell_BB->GetCols(0) - 1;
    const std::vector<int> best = Cell_BB->bestColWidths();
    for (int c = 1; c < last && size_t(c) < best.size(); ++c)
        if (Cell_BB->GetColWidth(1, c, 0) != 0) Cell_BB->SetColWidth(1, best[size_t(c)], c, 0);
}

// If the sheet cannot grow to hold every row, the operator is warned and nothing is written, page
// labels included. Otherwise the rows are written and the widths fitted. The page total is then
// set from the answer's head even for an empty page, and an empty page shows page 0.
void RealQueryWindow::showAnswer(int rows, const std::function<void()> &write, const common::THeadNode &head) {
    if (rows > 0) {
        if (!RealQuerySheet::makeRoom(*Cell_BB, rows)) {
            ui::dialogs().warn(qx::withCauseText(QStringLiteral("查询结果显示失败！"), QStringLiteral("表格的行数已达上限")));
            return;
        }
        write();
        setBestWidths();
    }
    Cell_BB->CalculateAll();
    // The total comes from the head's row count and page size through OnlinePaging::pageTotal.
    lbTotal->setText(QString::number(OnlinePaging::pageTotal(head.RowCount, head.PageRows)));
    if (rows == 0) edt_CurNum->setText(QStringLiteral("0"));
    SetPage();
}

// Paging is turned off and the page number is written before QryList runs, because QryList reads
// the page through currentPage.
void RealQueryWindow::queryPage(int page) {
    disablePaging();
    edt_CurNum->setText(QString::number(page));
    QryList();
}

void RealQueryWindow::btn_ExportClick() { Cell_BB->ExportExcelDlg(); }

void RealQueryWindow::btn_PrintClick() {
    Cell_BB->PrintSetDefaultPrinter();
    Cell_BB->PrintPreview(0, 0);
}

void RealQueryWindow::btn_firstClick() { pageBar->first(); }
void RealQueryWindow::btn_LastClick() { pageBar->previous(); }
void RealQueryWindow::btn_NextClick() { pageBar->next(); }
void RealQueryWindow::btn_EndClick() { pageBar->last(); }
void RealQueryWindow::edt_CurNumKeyDown(int key) { pageBar->typed(key); }

namespace {
// A label and an edit in the filter grid.
QLineEdit *addEdit(QGridLayout *grid, QWidget *parent, int row, int col, const QString &label, int maxLength = 0) {
    grid->addWidget(new QLabel(label, parent), row, col);
    auto *e = new QLineEdit(parent);
    if (maxLength > 0) e->setMaxLength(maxLength);
    grid->addWidget(e, row, col + 1);
    return e;
}
}  // namespace

// ---------------------------------------------------------------- the invoice query

Tfm_InvoiceUseQry_real::Tfm_InvoiceUseQry_real(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                               common::TUserRight *userRight)
    : RealQueryWindow(owner, invoiceTrans, userRight, QStringLiteral("不动产发票开具明细查询")) {
    TemplateName = QStringLiteral("D_InvoiceUseQuery_Real.cll");
    auto *grid = new QGridLayout(pnl_Filter);
    grid->addWidget(new QLabel(QStringLiteral("开票日期起："), pnl_Filter), 0, 0);
    dt_Begin = new QDateTimeEdit(pnl_Filter);
    dt_Begin->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    grid->addWidget(dt_Begin, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("开票日期止："), pnl_Filter), 0, 2);
    dt_End = new QDateTimeEdit(pnl_Filter);
    dt_End->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    grid->addWidget(dt_End, 0, 3);
    edt_InvoiceCode = addEdit(grid, pnl_Filter, 0, 4, QStringLiteral("发票代码："), 12);
    edt_NumberFrom = addEdit(grid, pnl_Filter, 1, 0, QStringLiteral("发票号码起："), 8);
    edt_NumberTo = addEdit(grid, pnl_Filter, 1, 2, QStringLiteral("发票号码止："), 8);
    grid->addWidget(new QLabel(QStringLiteral("开票人："), pnl_Filter), 1, 4);
    cbb_User = new QComboBox(pnl_Filter);
    grid->addWidget(cbb_User, 1, 5);
    grid->addWidget(new QLabel(QStringLiteral("发票状态："), pnl_Filter), 2, 0);
    cbb_Status = new QComboBox(pnl_Filter);
    grid->addWidget(cbb_Status, 2, 1);
    auto *amount = new QHBoxLayout;
    chk_Amount = new QCheckBox(pnl_Filter);
    lbl_Amount = new QLabel(QStringLiteral("开票金额："), pnl_Filter);
    cbb_Compare = new QComboBox(pnl_Filter);
    cbb_Compare->addItems({QStringLiteral("<"), QStringLiteral("="), QStringLiteral(">")});
    // Index -1 means no comparison is chosen.
    cbb_Compare->setCurrentIndex(-1);
    edt_Amount = new QLineEdit(pnl_Filter);
    for (QWidget *w : std::initializer_list<QWidget *>{chk_Amount, lbl_Amount, cbb_Compare, edt_Amount})
        amount->addWidget(w);
    grid->addLayout(amount, 2, 2, 1, 2);
    edt_ProjectId = addEdit(grid, pnl_Filter, 2, 4, QStringLiteral("不动产项目编号："));
    edt_DoorId = addEdit(grid, pnl_Filter, 3, 0, QStringLiteral("楼牌号："));
    edt_LicenseNo = addEdit(grid, pnl_Filter, 3, 2, QStringLiteral("销售许可证号："));
    connect(chk_Amount, &QCheckBox::toggled, this, [this] { chk_AmountClick(); });
}

void Tfm_InvoiceUseQry_real::FormInit() {
    const QDateTime now = TInvoiceCommonClass::now();
    // The range defaults to midnight on the first day of the current month up to now, on the clock
    // from TInvoiceCommonClass::now.
    dt_Begin->setDateTime(QDateTime(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0)));
    dt_End->setDateTime(now);
    cbb_User->clear();
    cbb_User->addItem(QStringLiteral("全部"));
    QStringList users;
    // Without InvoiceTrans, or when reading fails, the issuer list holds only its first entry;
    // sayingFailure reports the failure.
    if (InvoiceTrans)
        common::sayingFailure(QStringLiteral("读取操作员失败！"),
                              [&] { users = TInvoiceCommonClass::GetAllUserWP(InvoiceTrans->Connection()); });
    cbb_User->addItems(users);
    cbb_Status->clear();
    cbb_Status->addItem(QStringLiteral("全部"));
    // States that cannot be read are offered as none (only "全部"), and the operator reads why.
    QStringList states;
    common::sayingFailure(QStringLiteral("读取发票状态失败！"), [&] {
        states = TInvoiceCommonClass::GetAllDictNameByType(QStringLiteral("dict_invoicetype"));
    });
    cbb_Status->addItems(states);
    chk_Amount->setChecked(false);
    // Called directly because setChecked(false) emits toggled only when the state actually
    // changes.
    chk_AmountClick();
    // dropped: a template that did not open was said with its cause; nothing is written into no sheet
    (void)openTemplate();
    disablePaging();
}

// The label, comparison and amount can be used only while the box is checked.
void Tfm_InvoiceUseQry_real::chk_AmountClick() {
    const bool on = chk_Amount->isChecked();
    cbb_Compare->setEnabled(on);
    edt_Amount->setEnabled(on);
    lbl_Amount->setEnabled(on);
}

bool Tfm_InvoiceUseQry_real::takeFilters() {
    // The codes of the chosen issuer and state that cannot be read send no query.
    return common::sayingFailure(QStringLiteral("数据查询失败！"), [this] { readFilters(); });
}

void Tfm_InvoiceUseQry_real::readFilters() {
    const QDateTime begin = dt_Begin->dateTime(), end = dt_End->dateTime();
    // Reset so that fields left unset below, such as invoiceUser, keep nothing from an earlier
    // query.
    Filter = {};
    Filter.queryType = QStringLiteral("4");
    // The request takes dates as yyyyMMddHHmmss, while BeginDay and EndDay keep just the day for
    // the sheet heading.
    Filter.dateFrom = begin.toString(QStringLiteral("yyyyMMddHHmmss"));
    Filter.dateTo = end.toString(QStringLiteral("yyyyMMddHHmmss"));
    BeginDay = begin.toString(QStringLiteral("yyyy-MM-dd"));
    EndDay = end.toString(QStringLiteral("yyyy-MM-dd"));
    Filter.invoiceCode = edt_InvoiceCode->text().trimmed();
    Filter.numberFrom = edt_NumberFrom->text().trimmed();
    Filter.numberTo = edt_NumberTo->text().trimmed();
    // "全部" (or no choice) sends no issuer and no status.
    if (cbb_User->currentIndex() > 0 && InvoiceTrans)
        Filter.invoiceUser = TInvoiceCommonClass::GetUserID(cbb_User->currentText(), InvoiceTrans->Connection());
    if (cbb_Status->currentIndex() > 0)
        Filter.invoiceType =
            TInvoiceCommonClass::GetDictByTypeAndName(QStringLiteral("dict_invoicetype"), cbb_Status->currentText());
    // The comparison goes with the query whenever one was chosen, the check box aside.
    if (cbb_Compare->currentIndex() >= 0) Filter.compareType = QString::number(cbb_Compare->currentIndex() + 1);
    Filter.sum = edt_Amount->text().trimmed();
    Filter.projectId = edt_ProjectId->text().trimmed();
    Filter.doorId = edt_DoorId->text().trimmed();
    Filter.licenseNo = edt_LicenseNo->text().trimmed();
}

// The button stays off for the whole query, so it cannot be pressed again meanwhile. Filters are
// captured once here, so later page moves repeat this query even if the fields are edited
// afterwards.
void Tfm_InvoiceUseQry_real::btn_QryClick() {
    btn_Qry->setEnabled(false);
    disablePaging();
    if (takeFilters()) {
        edt_CurNum->setText(QStringLiteral("1"));
        QryList();
    }
    btn_Qry->setEnabled(true);
}

void Tfm_InvoiceUseQry_real::QryList() {
    // Every page starts from a fresh sheet. A template that does not open again stops the form
    // (said with its cause): the bureau is not asked for a page no sheet would show.
    Cell_BB->closefile();
    if (!openTemplate()) return;
    // The heading shows the day range of the stored filters; without InvoiceTrans the name cell is
    // left empty.
    RealQuerySheet::writeHeading(*Cell_BB, InvoiceTrans ? InvoiceTrans->RTP_NAME : QString(),
                                 BeginDay + QStringLiteral("至") + EndDay);
    // A refusal of the bureau is told too, as the project query does.
    std::vector<TCN_UPINVOICEINFO> records;
    common::THeadNode head;
    // fetchInvoices asks for the page in currentPage; on false nothing more is written to the
    // sheet here.
    if (!fetchInvoices(InvoiceTrans, Filter, currentPage(), records, head)) return;
    const QString dotName = InvoiceTrans ? InvoiceTrans->INVOICE_DOTNAME : QString();
    // A name of a code that cannot be read shows no page rather than one with blanks.
    if (!common::sayingFailure(QStringLiteral("数据查询失败！"), [&] {
            showAnswer(int(records.size()), [&] { RealQuerySheet::writeInvoices(*Cell_BB, records, dotName); }, head);
        })) {
        // The half-written sheet is replaced by an empty template.
        Cell_BB->closefile();
        // dropped: a template that did not open was said with its cause; nothing is written into no sheet
        (void)openTemplate();
    }
}

// ---------------------------------------------------------------- the project query

Tfm_ItemQryReal::Tfm_ItemQryReal(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight)
    : RealQueryWindow(owner, invoiceTrans, userRight, QStringLiteral("项目信息查询")) {
    TemplateName = QStringLiteral("D_ItemQuery_Real.cll");
    auto *grid = new QGridLayout(pnl_Filter);
    edt_ProjectId = addEdit(grid, pnl_Filter, 0, 0, QStringLiteral("不动产项目单号："));
    edt_ProjectName = addEdit(grid, pnl_Filter, 0, 2, QStringLiteral("不动产项目名称："));
}

void Tfm_ItemQryReal::FormInit() {
    // dropped: a template that did not open was said with its cause; nothing is written into no sheet
    (void)openTemplate();
    disablePaging();
}

void Tfm_ItemQryReal::btn_QryClick() {
    btn_Qry->setEnabled(false);
    disablePaging();
    // The filters are kept in tmp_ProjectId and tmp_ProjectName so that page moves resend them,
    // not text typed later.
    tmp_ProjectId = edt_ProjectId->text().trimmed();
    tmp_ProjectName = edt_ProjectName->text().trimmed();
    edt_CurNum->setText(QStringLiteral("1"));
    // Unlike the invoice query, the heading is written once here with today's date, and the
    // template is not reopened for each page.
    RealQuerySheet::writeHeading(*Cell_BB, InvoiceTrans ? InvoiceTrans->RTP_NAME : QString(),
                                 TInvoiceCommonClass::now().date().toString(QStringLiteral("yyyy-MM-dd")));
    QryList();
    btn_Qry->setEnabled(true);
}

void Tfm_ItemQryReal::QryList() {
    // A report that is not a TReport_A134 sends nothing and shows nothing.
    std::unique_ptr<common::BaseReport> made = common::T_ReportFactory::GetReport(QStringLiteral("A134"), InvoiceTrans);
    auto *message = dynamic_cast<common::TReport_A134 *>(made.get());
    if (!message) return;
    message->ProjectId = tmp_ProjectId;
    message->ProjectName = tmp_ProjectName;
    // PageCount and RowCount go out as 0; showAnswer takes the counts from the answer's head
    // instead.
    message->Head().CurrentPage = QString::number(currentPage());
    message->Head().PageCount = QStringLiteral("0");
    message->Head().PageRows = message->DefaultPageSize();
    message->Head().RowCount = QStringLiteral("0");
    const OnlineExchange sent = sendOnline(*message);
    if (!sent.done()) {
        // The sheet keeps the page shown before.
        ui::dialogs().showMessage(sent.failureText());
        return;
    }
    std::vector<T_R_REALREG_EXT> records;
    // Records are copied out of the answer so writeProjects works on its own vector.
    for (const T_R_REALREG_EXT *r : message->Answer()->ResultList().As<T_R_REALREG_EXT>()) records.push_back(*r);
    // This query keeps the sheet between pages, so the rows of the page shown before are blanked
    // first and a shorter page leaves no old rows behind.
    RealQuerySheet::clearArea(*Cell_BB, 2, 15, RealQuerySheet::FirstDataRow, RealQuerySheet::ProjectClearLastRow);
    showAnswer(int(records.size()), [&] { RealQuerySheet::writeProjects(*Cell_BB, records); }, message->Answer()->Head());
}

}  // namespace qx::realty
