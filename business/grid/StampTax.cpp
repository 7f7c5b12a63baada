/*
 * Runs the stamp tax return form, which has two grids: an assessed grid of contract-type lines and
 * an aggregated grid of tax items the operator adds and deletes. On activation, PInitControl uses
 * the filing method to decide whether the assessed group shows and to fill its rows from
 * Trans->StampHD. LoadData then lays the saved files from OutFile/<taxpayer id> over the grids,
 * matching saved codes against the initialisation tables. Each cell edit recomputes the dependent
 * amounts with Decimal, and the save commits open editors, runs fnsCheckErr, asks the operator to
 * confirm the period, then writes one or both files. PInitControl must run before LoadData,
 * because LoadData reads the assessed file only while the assessed group is visible.
 */
#include "qx/business/StampTax.h"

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
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QHeaderView>
#include <QMenu>
#include <QShowEvent>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>
#include <optional>

namespace qx::business {

// The single open form; the destructor resets it to null only when it still points at the form
// being destroyed.
TFrmYHSSB *FrmYHSSB = nullptr;

namespace {

// The assessed lines of the taxpayer: MS_TYPE, MS_NAME, MS_INITEM, MS_INNAME, TST_INRATE,
// MS_OUTITEM, MS_OUTNAME, TST_OUTRATE, DSI_BIT.
enum Hd { MS_TYPE, MS_NAME, MS_INITEM, MS_INNAME, TST_INRATE, MS_OUTITEM, MS_OUTNAME, TST_OUTRATE, DSI_BIT };
// The aggregated items: BTI_ID, BTI_NAME, DSI_BIT.
enum Hz { BTI_ID, BTI_NAME, HZ_BIT };
// The head line's fields that hold the period start and end.
const QList<int> kPeriodFields{1, 2};

// Grid names put in front of check messages and skipped-line messages, so the operator can tell
// which grid a row belongs to.
const QString kHdName = QStringLiteral("印花税核定征收申报表");
const QString kHzName = QStringLiteral("印花税申报表");

// A blank or whitespace-only cell saves as "0", so numeric fields in the files are never empty;
// any other text is kept untrimmed.
QString orZero(const QString &t) { return t.trimmed().isEmpty() ? QStringLiteral("0") : t; }

// The amount columns of the two grids (from 1): an amount of ten whole digits and its fen shows
// in full there.
constexpr int kHdAmountCols[] = {3, 5, 7, 9, 10, 12, 13, 14};
// Column numbers count from 1, as the cell helpers do; fitColumns adds 1 to its 0-based index
// before testing against these lists.
constexpr int kHzAmountCols[] = {3, 4, 7, 8, 9};
// The amount columns the operator types into; a typed amount shows with two decimals at least,
// as the computed amounts beside it do, and keeps every decimal typed (typedAmountText).
constexpr int kHdTypedAmountCols[] = {3, 7, 13};
// Column 3 of the aggregated grid (contract count) is editable but not an amount, so it is left
// out here and keeps its typed form.
constexpr int kHzTypedAmountCols[] = {4, 8, 9};

template <size_t N>
bool among(int col, const int (&cols)[N]) {
    // Linear search over a fixed array of at most eight columns.
    return std::find(std::begin(cols), std::end(cols), col) != std::end(cols);
}

// Widens each column of `g` to show its heading, what it holds, and for an amount column the
// widest amount; a column is never made narrower (the operator may have widened it).
template <size_t N>
void fitColumns(QTableWidget *g, const int (&amountCols)[N]) {
    const QFontMetrics cells(g->font()), heads(g->horizontalHeader()->font());
    // Margin added to every measured text: two average characters plus 8 pixels.
    const int pad = 2 * cells.averageCharWidth() + 8;
    // Width of a ten-digit amount with two decimals, the widest amount an amount column must show.
    const int amount = cells.horizontalAdvance(QStringLiteral("9999999999.99")) + pad;
    for (int c = 0; c < g->columnCount(); ++c) {
        int want = 0;
        if (const QTableWidgetItem *h = g->horizontalHeaderItem(c)) want = qMax(want, heads.horizontalAdvance(h->text()) + pad);
        for (int r = 0; r < g->rowCount(); ++r)
            if (const QTableWidgetItem *it = g->item(r, c)) want = qMax(want, cells.horizontalAdvance(it->text()) + pad);
        if (among(c + 1, amountCols)) want = qMax(want, amount);
        // Only widens, so a width the operator set by hand survives a refit.
        if (g->columnWidth(c) < want) g->setColumnWidth(c, want);
    }
}

}  // namespace

TFrmYHSSB::TFrmYHSSB(QWidget *owner, common::TTrans *trans) : QWidget(owner), Trans(trans) {
    // Qt deletes the form when it closes, which runs the destructor that clears FrmYHSSB.
    setAttribute(Qt::WA_DeleteOnClose);
    input_ = &ui::unsavedInputOf(this);
    // FormActivate runs through this activation object, which showEvent notifies each time the
    // form is shown.
    activation_ = std::make_unique<ui::FormActivation>([this] { FormActivate(); }, input_);
    setObjectName(QStringLiteral("FrmYHSSB"));
    GridFrame fr = makeGridFrame(this, QStringLiteral("TabSheet1"));
    PageControl = fr.PageControl;
    TabSheet1 = fr.TabSheet;
    ToolBar1 = fr.ToolBar1;
    StatusBar1 = fr.StatusBar1;
    // The search button is never shown.
    fr.addReturnTools(btnsearch, btnSave, btnClose);
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });
    dtqr = fr.addPicker(QStringLiteral("申报所属期起日："), QStringLiteral("dtqr"));
    dtZR = fr.addPicker(QStringLiteral("申报所属期止日："), QStringLiteral("dtZR"));

    // The assessed grid sits in its own group so PInitControl can hide it in one step when the
    // filing method is "0".
    gbhdsbb = new QGroupBox(kHdName, TabSheet1);
    gbhdsbb->setObjectName(QStringLiteral("gbhdsbb"));
    auto *hl = new QVBoxLayout(gbhdsbb);
    tsHDSBB = makeGrid(gbhdsbb, QStringLiteral("tsHDSBB"),
                       {QStringLiteral("合同类型"), QStringLiteral("收入凭证项目"), QStringLiteral("收入额1"),
                        QStringLiteral("核定比例2"), QStringLiteral("核定额3=1×2"), QStringLiteral("支出凭证项目"),
                        QStringLiteral("支出额4"), QStringLiteral("核定比例5"), QStringLiteral("核定额6=4×5"),
                        QStringLiteral("应税核定额7=3+6"), QStringLiteral("税率8"), QStringLiteral("应纳税额9=7×8"),
                        QStringLiteral("扣除额10"), QStringLiteral("实纳税额11=9-10")});
    hl->addWidget(tsHDSBB);
    fr.page->addWidget(gbhdsbb, 1);

    GroupBox1 = new QGroupBox(QStringLiteral("印花税申报表(点击鼠标右键可以增加或删除报表明细)"), TabSheet1);
    auto *zl = new QVBoxLayout(GroupBox1);
    // This notice is shown only when the initialisation data hold no item names (see
    // FormActivate).
    lbNoItems = new QLabel(QStringLiteral("初始化数据中没有印花税税目，\"税目\"无法选择：请到主管地税局下载新的初始化文件"
                                          "重新进行客户端初始化。"),
                           GroupBox1);
    lbNoItems->setObjectName(QStringLiteral("lbNoItems"));
    lbNoItems->setStyleSheet(QStringLiteral("color: red"));
    lbNoItems->setWordWrap(true);
    lbNoItems->hide();
    zl->addWidget(lbNoItems);
    tsHZSBB = makeGrid(GroupBox1, QStringLiteral("tsHZSBB"),
                       {QStringLiteral("税目"), QStringLiteral("税率"), QStringLiteral("合同份数"),
                        QStringLiteral("合同金额"), QStringLiteral("合同起号"), QStringLiteral("合同止号"),
                        QStringLiteral("应纳税额"), QStringLiteral("已贴花合同金额"), QStringLiteral("已贴印花税票金额"),
                        QStringLiteral("税目代码")});
    zl->addWidget(tsHZSBB);
    fr.page->addWidget(GroupBox1, 1);

    // Right-click menu on the aggregated grid; PMSubPopup runs before each popup so delete is
    // hidden when there are no rows.
    PMSub = new QMenu(tsHZSBB);
    NDel = PMSub->addAction(QStringLiteral("删除"));
    N1 = PMSub->addAction(QStringLiteral("新增"));
    connect(NDel, &QAction::triggered, this, [this] { NDelClick(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    tsHZSBB->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tsHZSBB, &QWidget::customContextMenuRequested, this, [this](const QPoint &p) {
        PMSubPopup();
        PMSub->popup(tsHZSBB->viewport()->mapToGlobal(p));
    });

    hd_ = new GridEditDelegate(tsHDSBB);
    // Editable columns must match the editable flag setHdCell passes (column 3, 7 or 13); the
    // other columns are looked up or computed.
    hd_->editable = [](int col, int) { return col == 3 || col == 7 || col == 13; };
    hd_->keyPress = [this](int, QChar &key) { tsHDSBBKeyPress(key); };
    hd_->endEdit = [this](int col, int row) { tsHDSBBEndCellEdit(col, row); };
    hz_ = new GridEditDelegate(tsHZSBB);
    // Rate (2), tax (7) and item code (10) are filled by code, so the operator edits every other
    // aggregated column.
    hz_->editable = [](int col, int) { return col != 2 && col != 7 && col != 10; };
    hz_->keyPress = [this](int col, QChar &key) { tsHZSBBKeyPress(col, key); };
    hz_->endEdit = [this](int col, int row) { tsHZSBBEndCellEdit(col, row); };
    // Only the item column offers a drop-down, listing the item names from the initialisation
    // data.
    hz_->choices = [this](int col, int) { return col == 1 && Trans ? Trans->StampHZ[BTI_NAME] : QStringList(); };

    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });
    setWindowTitle(QStringLiteral("印花税申报"));
}

TFrmYHSSB::~TFrmYHSSB() {
    if (FrmYHSSB == this) FrmYHSSB = nullptr;
}

void TFrmYHSSB::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    activation_->shown(this);
}

// ---------------------------------------------------------------- cells

QString TFrmYHSSB::hdCell(int col, int row) const { return gridCell(tsHDSBB, col, row); }
QString TFrmYHSSB::hzCell(int col, int row) const { return gridCell(tsHZSBB, col, row); }
void TFrmYHSSB::setHdCell(int col, int row, const QString &text) {
    // The last argument marks the cell editable; it must agree with the delegate's editable
    // predicate above.
    setGridCell(tsHDSBB, col, row, text, col == 3 || col == 7 || col == 13);
}
void TFrmYHSSB::setHzCell(int col, int row, const QString &text) {
    setGridCell(tsHZSBB, col, row, text, col != 2 && col != 7 && col != 10);
}
// Double readings feed only the negative-value checks in fnsCheckErr, whose handler turns a cell
// that is no number into its message.
double TFrmYHSSB::GetCellDoubleData(int col, int row) const { return gridAmount(hdCell(col, row)); }
double TFrmYHSSB::GetHZCellDoubleData(int col, int row) const { return gridAmount(hzCell(col, row)); }
void TFrmYHSSB::setAmount(int col, int row, const Decimal &value) { setHdCell(col, row, gridAmountText(value)); }
// Decimal readings are used for computing, so products and sums stay exact until setAmount rounds
// them.
Decimal TFrmYHSSB::hdAmount(int col, int row) const { return gridDecimal(hdCell(col, row)); }
Decimal TFrmYHSSB::hzAmount(int col, int row) const { return gridDecimal(hzCell(col, row)); }

void TFrmYHSSB::commitEdits() {
    // Both grids' open editors are committed first, so their text is in the cells before anything
    // reads them.
    hd_->commitOpen();
    hz_->commitOpen();
    ToolBar1->setFocus();
}

// ---------------------------------------------------------------- activation and files

void TFrmYHSSB::FormActivate() {
    // Sets the assessed group's visibility and rows first, because LoadData tests that visibility.
    PInitControl();
    // Column 10 holds the item code: hidden from the operator but read by computing and saving.
    tsHZSBB->setColumnHidden(9, true);
    const QString qybh = Trans ? Trans->GetQYBH() : QString();
    // Without a valid taxpayer id nothing is loaded, and the grids keep what PInitControl put
    // there.
    if (!common::isValidTaxpayerId(qybh)) return;
    const QString folder = programPath(QStringLiteral("OutFile/") + qybh) + QLatin1Char('/');
    // File names are the folder, a prefix, the period text in common::GsSBRQ and ".dat";
    // btnSaveClick writes the same names.
    LoadData(folder + QStringLiteral("YHSHDXX") + common::GsSBRQ + QStringLiteral(".dat"),
             folder + QStringLiteral("YHSHZXX") + common::GsSBRQ + QStringLiteral(".dat"));
    fitColumns(tsHDSBB, kHdAmountCols);
    fitColumns(tsHZSBB, kHzAmountCols);
    // The item column is chosen from a list: wide enough for its heading, the longest item and
    // the list's arrow, whatever the rows hold.
    const QStringList items = Trans ? Trans->StampHZ[BTI_NAME] : QStringList();
    const QFontMetrics fm(tsHZSBB->font());
    int itemWidth = fm.horizontalAdvance(QStringLiteral("税目")) + 24;
    for (const QString &item : items) itemWidth = std::max(itemWidth, fm.horizontalAdvance(item));
    // Width is the largest of the current width, the longest item or heading plus 40 for the list
    // arrow, and 140; e.g. a 90-pixel longest item gives max(current, 130, 140).
    tsHZSBB->setColumnWidth(0, std::max({tsHZSBB->columnWidth(0), itemWidth + 40, 140}));
    lbNoItems->setVisible(items.isEmpty());
}

void TFrmYHSSB::PInitControl() {
    // Method "2" disables saving and warns, "0" hides the assessed grid, "1" shows and fills it;
    // any other value fills it without changing its visibility.
    const QString method = Trans ? Trans->GetYHSSBFS() : QString();
    if (method == QLatin1String("2")) {
        btnSave->setEnabled(false);
        ui::dialogs().warn(QStringLiteral("无印花申报限定,不能填写印花税申报表"), ui::titleSystemInfo());
        return;
    }
    if (method == QLatin1String("0")) {
        gbhdsbb->hide();
        return;
    }
    if (method == QLatin1String("1")) gbhdsbb->show();
    const QStringList *hd = Trans->StampHD;
    tsHDSBB->clearContents();
    // One assessed row per contract type in StampHD; value(i) gives an empty cell when a shorter
    // list has no entry at i.
    tsHDSBB->setRowCount(int(hd[MS_NAME].size()));
    for (int i = 0; i < hd[MS_NAME].size(); ++i) {
        setHdCell(1, i + 1, hd[MS_NAME][i]);
        setHdCell(2, i + 1, hd[MS_INNAME].value(i));
        setHdCell(4, i + 1, hd[TST_INRATE].value(i));
        setHdCell(6, i + 1, hd[MS_OUTNAME].value(i));
        setHdCell(8, i + 1, hd[TST_OUTRATE].value(i));
        setHdCell(11, i + 1, hd[DSI_BIT].value(i));
    }
}

std::optional<RowLines> TFrmYHSSB::readSavedFile(const QString &path, SavedFile which) {
    // Field counts differ between the assessed and aggregated row records, while both files share
    // the head record with its period fields.
    return readSavedRowLines(path, MaxItems, common::TYHSHDXMSCXXMain::FieldCount,
                             which == SavedFile::Assessed ? common::TYHSHDXMSCXX::FieldCount
                                                          : common::TYHSHZJNXMSCXX::FieldCount,
                             kPeriodFields);
}

void TFrmYHSSB::LoadData(const QString &assessedFile, const QString &aggregatedFile) {
    // A saved line whose contract type or item the initialisation data no longer hold is left
    // out, and the operator is told which; the other lines load.
    QStringList skipped;
    // Records whether the assessed file gave a period, so the default period below is not laid
    // over it.
    bool assessedRead = false;
    auto setPeriod = [this](const QString &head) {
        common::TYHSHDXMSCXXMain rec;
        common::TYHSSBB::fnbGetHDMainRec(head, rec);
        // An unreadable date leaves its picker unchanged; when both files load, the aggregated
        // head is applied last and its period wins.
        const QDate s = dateOfLine(rec[1]), e = dateOfLine(rec[2]);
        if (s.isValid()) dtqr->setDate(s);
        if (e.isValid()) dtZR->setDate(e);
    };
    if (!gbhdsbb->isHidden()) {
        if (const std::optional<RowLines> lines = readSavedFile(assessedFile, SavedFile::Assessed);
            lines && !lines->head.isEmpty()) {
            assessedRead = true;
            setPeriod(lines->head);
            const QStringList *hd = Trans->StampHD;
            tsHDSBB->clearContents();
            tsHDSBB->setRowCount(0);
            for (int i = 1; i <= lines->rows.size(); ++i) {
                common::TYHSHDXMSCXX rec;
                common::TYHSSBB::fnbGetHDSubRec(lines->rows[i - 1], rec);
                // Saved lines are matched by contract-type code; the names shown come from the
                // current tables, not from the file.
                const qsizetype at = hd[MS_TYPE].indexOf(rec[0]);
                if (at < 0) {
                    // The number given is the line's position in the file, not its grid row, since
                    // skipped lines leave no gap in the grid.
                    skipped << QStringLiteral("%1第%2行的合同类型%3").arg(kHdName).arg(i).arg(rec[0]);
                    continue;
                }
                const int r = tsHDSBB->rowCount() + 1;
                tsHDSBB->setRowCount(r);
                setHdCell(1, r, hd[MS_NAME].value(at));
                setHdCell(2, r, hd[MS_INNAME].value(at));
                setHdCell(6, r, hd[MS_OUTNAME].value(at));
                // Record field c-1 fills grid column c for the amount and rate columns; columns 1,
                // 2 and 6 come from the tables.
                for (int c : {3, 4, 5}) setHdCell(c, r, rec[c - 1]);
                for (int c = 7; c <= 14; ++c) setHdCell(c, r, rec[c - 1]);
            }
        }
    }
    const std::optional<RowLines> hzLines = readSavedFile(aggregatedFile, SavedFile::Aggregated);
    if (hzLines && !hzLines->head.isEmpty()) {
        setPeriod(hzLines->head);
        const QStringList *hz = Trans->StampHZ;
        tsHZSBB->clearContents();
        tsHZSBB->setRowCount(0);
        for (int i = 1; i <= hzLines->rows.size(); ++i) {
            common::TYHSHZJNXMSCXX rec;
            common::TYHSSBB::fnbGetHZSubRec(hzLines->rows[i - 1], rec);
            // Aggregated lines are matched by item code; the code also goes into hidden column 10,
            // where the save reads it back.
            const qsizetype at = hz[BTI_ID].indexOf(rec[0]);
            if (at < 0) {
                skipped << QStringLiteral("%1第%2行的税目%3").arg(kHzName).arg(i).arg(rec[0]);
                continue;
            }
            const int r = tsHZSBB->rowCount() + 1;
            tsHZSBB->setRowCount(r);
            setHzCell(1, r, hz[BTI_NAME].value(at));
            setHzCell(2, r, hz[HZ_BIT].value(at));
            for (int c = 3; c <= 9; ++c) setHzCell(c, r, rec[c - 1]);
            setHzCell(10, r, rec[0]);
        }
    } else if (!assessedRead) {
        // With neither file loaded, the period defaults to the month in GsSBRQ's first six
        // characters (year, then month), from its first day to its last.
        const QDate month(common::GsSBRQ.left(4).toInt(), common::GsSBRQ.mid(4, 2).toInt(), 1);
        if (month.isValid()) {
            dtqr->setDate(month);
            dtZR->setDate(common::TTrans::GetLastDay(month));
        }
    }
    // Lines not found in the tables are named together in one warning, up to SkippedShown of them.
    if (!skipped.isEmpty())
        ui::dialogs().warn(someLinesText(skipped, SkippedShown) + QStringLiteral("\n已不在初始化数据中，这些行未载入"),
                           ui::titleSystemInfo());
}

bool TFrmYHSSB::SaveData(const QString &assessedFile, const QString &aggregatedFile) {
    common::TYHSHDXMSCXXMain head;
    // The head carries the taxpayer id and the period as yyyyMMdd, and the same head line starts
    // both files.
    head[0] = Trans->GetQYBH();
    head[1] = dtqr->date().toString(QStringLiteral("yyyyMMdd"));
    head[2] = dtZR->date().toString(QStringLiteral("yyyyMMdd"));
    const QString headLine = common::TYHSSBB::GetHDMainStr(head);
    // An empty formatted line counts as failure, so nothing is written when any line cannot be
    // formatted.
    if (headLine.isEmpty()) return false;

    // The aggregated text is built first because it is saved under both filing methods.
    QString hzText = headLine;
    for (int r = 1; r <= tsHZSBB->rowCount(); ++r) {
        common::TYHSHZJNXMSCXX rec;
        rec[0] = hzCell(10, r);
        rec[1] = hzCell(2, r);
        rec[2] = orZero(hzCell(3, r));
        rec[3] = orZero(hzCell(4, r));
        rec[4] = hzCell(5, r);
        rec[5] = hzCell(6, r);
        for (int c = 7; c <= 9; ++c) rec[c - 1] = orZero(hzCell(c, r));
        const QString line = common::TYHSSBB::GetHZSubStr(rec);
        if (line.isEmpty()) return false;
        hzText += line;
    }
    // With the assessed grid hidden, only the aggregated file is written and the assessed file is
    // left as it was.
    if (gbhdsbb->isHidden()) return writeFileAtomic(aggregatedFile, gbk::encode(hzText));

    const QStringList *hd = Trans->StampHD;
    QString hdText = headLine;
    for (int r = 1; r <= tsHDSBB->rowCount(); ++r) {
        // The row's table index is found by the name in column 1; a name not in the table gives
        // index -1, and value(-1) then yields empty codes.
        const qsizetype at = hd[MS_NAME].indexOf(hdCell(1, r));
        common::TYHSHDXMSCXX rec;
        rec[0] = hd[MS_TYPE].value(at);
        rec[1] = hd[MS_INITEM].value(at);
        rec[2] = orZero(hdCell(3, r));
        rec[3] = hdCell(4, r);
        rec[4] = hdCell(5, r);
        rec[5] = hd[MS_OUTITEM].value(at);
        rec[6] = orZero(hdCell(7, r));
        for (int c = 8; c <= 12; ++c) rec[c - 1] = hdCell(c, r);
        rec[12] = orZero(hdCell(13, r));
        rec[13] = hdCell(14, r);
        const QString line = common::TYHSSBB::GetHDSubStr(rec);
        if (line.isEmpty()) return false;
        hdText += line;
    }
    // Both texts are written as GBK through writeFilePair, which reports whether the pair was
    // written.
    return writeFilePair(assessedFile, gbk::encode(hdText), aggregatedFile, gbk::encode(hzText));
}

bool TFrmYHSSB::fnsCheckErr(QString &message) {
    // Checks run in order and stop at the first failure, whose message is returned.
    if (dtqr->date() > dtZR->date()) {
        message = QStringLiteral("申报所属期起日不能大于申报所属期止日!");
        return false;
    }
    try {
        const bool assessed = !gbhdsbb->isHidden();
        if (assessed) {
            for (int r = 1; r <= tsHDSBB->rowCount(); ++r) {
                if (hdCell(1, r).isEmpty()) {
                    message = kHdName + QStringLiteral("%1行\"税目\"不能为空!").arg(r);
                    return false;
                }
                const std::pair<int, const char *> negatives[] = {
                    {3, "收入额"}, {7, "支出额"}, {13, "扣除额"}, {14, "实纳税额"}};
                for (const auto &[col, name] : negatives)
                    if (GetCellDoubleData(col, r) < 0) {
                        message = kHdName + QStringLiteral("第%1行\"%2\"不能为负数!").arg(r).arg(QString::fromUtf8(name));
                        return false;
                    }
            }
        } else if (tsHZSBB->rowCount() == 0) {
            message = QStringLiteral("印花税申报表不能为空!");
            return false;
        }
        for (int r = 1; r <= tsHZSBB->rowCount(); ++r) {
            if (hzCell(1, r).trimmed().isEmpty()) {
                message = kHzName + QStringLiteral("第%1行\"税目\"不能为空!").arg(r);
                return false;
            }
            // The contract numbers are free text: anything but the field separator of the file.
            const std::pair<int, const char *> texts[] = {{5, "合同起号"}, {6, "合同止号"}};
            for (const auto &[col, name] : texts)
                if (hzCell(col, r).contains(QLatin1Char(','))) {
                    message = kHzName + QStringLiteral("第%1行\"%2\"不能包含逗号\",\"!").arg(r).arg(QString::fromUtf8(name));
                    return false;
                }
            const std::pair<int, const char *> negatives[] = {
                {3, "合同份数"}, {4, "合同金额"}, {7, "应纳税额"}, {8, "已贴花合同金额"}, {9, "已贴印花税票金额"}};
            for (const auto &[col, name] : negatives)
                if (GetHZCellDoubleData(col, r) < 0) {
                    message = kHzName + QStringLiteral("表第%1行\"%2\"不能为负数!").arg(r).arg(QString::fromUtf8(name));
                    return false;
                }
        }
    } catch (const common::ConvertError &e) {
        // caught: an amount that is no number is the check's message, the typed text its cause
        message = typedAmountRefusal(e);
        return false;
    }
    // Items are compared pair by pair on their column-1 text; this needs no conversion, so it sits
    // outside the try.
    for (int i = 1; i <= tsHZSBB->rowCount(); ++i)
        for (int j = i + 1; j <= tsHZSBB->rowCount(); ++j)
            if (hzCell(1, i) == hzCell(1, j)) {
                message = QStringLiteral("印花税汇总征收申报表第[%1]行和第[%2]行税目不能重复!").arg(i).arg(j);
                return false;
            }
    return true;
}

void TFrmYHSSB::btnSaveClick() {
    // Order matters: commit edits, check, confirm the period, then write; declining the
    // confirmation writes nothing.
    commitEdits();
    QString message;
    if (!fnsCheckErr(message)) {
        ui::dialogs().warn(message, ui::titleSystemInfo());
        return;
    }
    if (!ui::dialogs().askYesNo(QStringLiteral("请确认您申报的所属期限是否正确?"), ui::titleSystemInfo())) return;
    const QString qybh = Trans ? Trans->GetQYBH() : QString();
    bool saved = false;
    qx::setLastWriteCause(qx::WriteCause::None);
    // An invalid taxpayer id leaves saved false, so the operator gets the failure message.
    if (common::isValidTaxpayerId(qybh)) {
        const QString folder = programPath(QStringLiteral("OutFile/") + qybh) + QLatin1Char('/');
        saved = qx::makePath(folder) &&
                SaveData(folder + QStringLiteral("YHSHDXX") + common::GsSBRQ + QStringLiteral(".dat"),
                         folder + QStringLiteral("YHSHZXX") + common::GsSBRQ + QStringLiteral(".dat"));
    }
    // The unsaved-input state is cleared only after a successful write.
    if (saved) input_->saved();
    ui::dialogs().warn(saved ? QStringLiteral("保存成功!") : failedSaveText(QStringLiteral("保存失败!")), ui::titleSystemInfo());
}

void TFrmYHSSB::btnCloseClick() { ui::closeForm(this); }

// ---------------------------------------------------------------- computing

// Every computed amount is the exact result of the texts it is computed from (typed amounts as
// typed, computed ones as shown), rounded once to two decimals.
void TFrmYHSSB::PSetSRHDE(int row) { setAmount(5, row, hdAmount(3, row) * hdAmount(4, row)); }
// Computed chain, matching the headings: 5 = 3×4, 9 = 7×8, 10 = 5+9, 12 = 10×11, 14 = 12−13.
void TFrmYHSSB::PSetZCHDE(int row) { setAmount(9, row, hdAmount(7, row) * hdAmount(8, row)); }
void TFrmYHSSB::PSetYSHDE(int row) { setAmount(10, row, hdAmount(5, row) + hdAmount(9, row)); }
void TFrmYHSSB::PSetYNSE(int row) { setAmount(12, row, hdAmount(10, row) * hdAmount(11, row)); }
void TFrmYHSSB::PSetSJSE(int row) { setAmount(14, row, hdAmount(12, row) - hdAmount(13, row)); }

Decimal TFrmYHSSB::aggregatedTax(const QString &itemCode, const Decimal &rate, const Decimal &contracts,
                                 const Decimal &amount) {
    // Two item codes are taxed on the contract count; e.g. rate 5 and 3 contracts give 15.
    if (itemCode == QLatin1String("1600150000") || itemCode == QLatin1String("1600120200")) return rate * contracts;
    const Decimal tax = rate * amount;
    // This item has a minimum tax of 1: rate 0.0005 on 1000 gives 0.5, raised to 1.
    if (itemCode == QLatin1String("1600050000") && tax < Decimal::fromInt(1)) return Decimal::fromInt(1);
    return tax;
}

void TFrmYHSSB::PSetYHSSBBYNSE(int row) {
    // Reads rate (2), contract count (3), amount (4) and item code (10), and writes the tax into
    // column 7.
    setHzCell(7, row, gridAmountText(aggregatedTax(hzCell(10, row), hzAmount(2, row), hzAmount(3, row), hzAmount(4, row))));
}

void TFrmYHSSB::tsHDSBBEndCellEdit(int dataCol, int dataRow) {
    // A typed amount is reformatted first, so the recomputation reads the same text the cell
    // shows.
    if (among(dataCol, kHdTypedAmountCols)) setHdCell(dataCol, dataRow, typedAmountText(hdCell(dataCol, dataRow)));
    try {
        if (dataCol == 3 || dataCol == 4) PSetSRHDE(dataRow);
        if (dataCol == 7 || dataCol == 8) PSetZCHDE(dataRow);
        if (dataCol == 3 || dataCol == 4 || dataCol == 7 || dataCol == 8) {
            // Recomputed in dependency order: 5 and 9 before 10, 10 before 12, and 12 before 14;
            // editing column 13 recomputes only 14.
            PSetYSHDE(dataRow);
            PSetYNSE(dataRow);
        }
        if (dataCol == 3 || dataCol == 4 || dataCol == 7 || dataCol == 8 || dataCol == 13) PSetSJSE(dataRow);
    } catch (const common::ConvertError &e) {
        // A cell that is no number stops the chain: the operator is told, and amounts computed
        // before it keep their new values.
        sayTypedAmountRefused(e);
    }
    fitColumns(tsHDSBB, kHdAmountCols);
}

void TFrmYHSSB::tsHZSBBEndCellEdit(int dataCol, int dataRow) {
    if (among(dataCol, kHzTypedAmountCols)) setHzCell(dataCol, dataRow, typedAmountText(hzCell(dataCol, dataRow)));
    try {
        if (dataCol == 1) {
            // Choosing an item fills its rate and code from the tables; a name not in the list
            // leaves both empty.
            const qsizetype at = Trans->StampHZ[BTI_NAME].indexOf(hzCell(1, dataRow));
            setHzCell(2, dataRow, Trans->StampHZ[HZ_BIT].value(at));
            setHzCell(10, dataRow, Trans->StampHZ[BTI_ID].value(at));
        }
        // Any edit to item, rate, count or amount recomputes that row's tax.
        if (dataCol >= 1 && dataCol <= 4) PSetYHSSBBYNSE(dataRow);
    } catch (const common::ConvertError &e) {
        sayTypedAmountRefused(e);
    }
    fitColumns(tsHZSBB, kHzAmountCols);
}

// Every editable assessed column holds an amount, so every key goes through the number filter.
void TFrmYHSSB::tsHDSBBKeyPress(QChar &key) { numberKeyFilter(key); }

void TFrmYHSSB::tsHZSBBKeyPress(int col, QChar &key) {
    // Keys are blanked in the item column so an item can only be picked from its list; the
    // contract-number columns 5 and 6 take free text.
    if (col == 1) key = QChar();
    else if (col == 3 || col == 4 || col == 7 || col == 8 || col == 9) numberKeyFilter(key);
}

// Appends a blank row; the save check refuses it until an item is chosen.
void TFrmYHSSB::N1Click() { tsHZSBB->setRowCount(tsHZSBB->rowCount() + 1); }

void TFrmYHSSB::NDelClick() {
    const int r = tsHZSBB->currentRow();
    // With no current row (-1), nothing is removed.
    if (r >= 0 && r < tsHZSBB->rowCount()) tsHZSBB->removeRow(r);
}

void TFrmYHSSB::PMSubPopup() { NDel->setVisible(tsHZSBB->rowCount() > 0); }

}  // namespace qx::business
