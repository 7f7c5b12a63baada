/*
 * Runs a declaration grid form in which a layout read from XML fixes the row captions, the row
 * count, the sum rows and the codes for each line, and the operator enters one amount per row
 * along with the period start and end dates. GetXMLControl must run before LoadData and SaveData,
 * because those size their line lists from the grid row count and from the period line codes the
 * layout put into BB. Saved data is kept as two GBK files with CRLF line endings: one holds the
 * values and one holds the matching line codes, each line in the same order. saveSteps checks the
 * grid and the dates, makes the taxpayer's output folder, and then runs the write it is given.
 * Activation and closing each reset the layout state and the grid.
 */
#include "qx/business/Prent.h"
#include "qx/db/Db.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/business/GridSupport.h"
#include "qx/common/ConvertError.h"
#include "qx/common/DataModules.h"
#include "qx/common/LineFiles.h"
#include "qx/common/TaxpayerId.h"
#include "qx/common/Trans.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace qx::business {

// Points at the open form, if there is one; the destructor clears it only when it still points at
// that instance.
TFrm_Prent *Frm_Prent = nullptr;

TFrm_Prent::TFrm_Prent(QWidget *owner, common::TTrans *trans)
    : QWidget(owner), Trans(trans), BB(std::make_unique<common::TBB>()) {
    // The widget is deleted when it closes, so the destructor runs and clears the global pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    input_ = &ui::unsavedInputOf(this);
    activation_ = std::make_unique<ui::FormActivation>([this] { FormActivate(); }, input_);
    GridFrame fr = makeGridFrame(this, QStringLiteral("TabSheet2"));
    PageControl = fr.PageControl;
    TabSheet2 = fr.TabSheet;
    ToolBar1 = fr.ToolBar1;
    StatusBar1 = fr.StatusBar1;
    // The search button is never shown.
    fr.addReturnTools(btnsearch, btnSave, btnClose);

    dtqr = fr.addPicker(QStringLiteral("申报所属期起日："), QStringLiteral("dtqr"));
    dtZR = fr.addPicker(QStringLiteral("申报所属期止日："), QStringLiteral("dtZR"));
    dtsbrq = fr.addPicker(QStringLiteral("申报日期："), QStringLiteral("dtsbrq"));
    // The labels are picked by their order among the children, and value() returns null when there
    // are fewer, which is why Label3 is checked before it is hidden.
    const QList<QLabel *> labels = TabSheet2->findChildren<QLabel *>();
    Label1 = labels.value(0);
    Label2 = labels.value(1);
    Label3 = labels.value(2);
    if (Label3) Label3->hide();
    // The declaration date is hidden, but FormActivate still sets it to the current time.
    dtsbrq->hide();

    GroupBox1 = new QGroupBox(QStringLiteral("申报信息"), TabSheet2);
    auto *gl = new QVBoxLayout(GroupBox1);
    tgBB = makeGrid(GroupBox1, QStringLiteral("tgBB"), {QStringLiteral("项目"), QStringLiteral("行次"), QStringLiteral("累计数")});
    tgBB->setColumnWidth(0, 420);
    tgBB->setColumnWidth(1, 60);
    tgBB->setColumnWidth(2, 160);
    delegate_ = new GridEditDelegate(tgBB);
    // A cell is editable only when its column is in EditableColumns; the row does not matter.
    delegate_->editable = [this](int col, int) { return EditableColumns.count(col) > 0; };
    delegate_->keyPress = [this](int, QChar &key) { tgBBKeyPress(key); };
    delegate_->endEdit = [this](int col, int row) {
        bool cancel = false;
        // The cancel flag is set by the handler but is not read afterwards.
        tgBBEndCellEdit(col, row, cancel);
    };
    gl->addWidget(tgBB);
    fr.page->addWidget(GroupBox1, 1);

    connect(btnSave, &QToolButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnsearch, &QToolButton::clicked, this, [this] { btnsearchClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });
}

TFrm_Prent::~TFrm_Prent() {
    if (Frm_Prent == this) Frm_Prent = nullptr;
}

// ---------------------------------------------------------------- helpers

QString TFrm_Prent::layoutFileName(const QString &enterpriseType, const QString &code) {
    // For example, type "1" with code "A01" gives "transA01.xml"; any other type gives an empty
    // name, which GetXMLControl logs and rejects.
    if (enterpriseType == QLatin1String("1")) return QStringLiteral("trans") + code + QStringLiteral(".xml");
    if (enterpriseType == QLatin1String("2")) return QStringLiteral("transyq") + code + QStringLiteral(".xml");
    if (enterpriseType == QLatin1String("3")) return QStringLiteral("transwz") + code + QStringLiteral(".xml");
    return {};
}

std::optional<QString> TFrm_Prent::gridFilePath(const QString &name) const {
    const QString qybh = Trans ? Trans->GetQYBH() : QString();
    // Gives nullopt unless the taxpayer id is valid and the name is a safe file name; otherwise
    // the path is "OutFile/<qybh>/<name>" under the program folder.
    if (!common::isValidTaxpayerId(qybh) || !isSafeFileName(name)) return std::nullopt;
    return safeJoin(programFolder(), QStringLiteral("OutFile/") + qybh + QLatin1Char('/') + name);
}

QDate TFrm_Prent::declarationMonth(const QString &gsSbrq) {
    bool oy = false, om = false;
    // The first four characters are the year and the next two are the month, so "202403" gives
    // 2024-03-01; non-numeric parts, or a month out of range, give an invalid date.
    const int year = gsSbrq.left(4).toInt(&oy);
    const int month = gsSbrq.mid(4, 2).toInt(&om);
    if (!oy || !om) return {};
    return QDate(year, month, 1);
}

QString TFrm_Prent::cellText(int col, int row) const { return gridCell(tgBB, col, row); }

void TFrm_Prent::setCellText(int col, int row, const QString &text) {
    setGridCell(tgBB, col, row, text, EditableColumns.count(col) > 0);
}

std::optional<QString> TFrm_Prent::valueFilePath(const QString &code) const {
    // The value file carries the period in its name, for example code "A01" with GsSBRQ "202403"
    // gives "A01202403.dat", while the code file below is "A01.dat" for every period.
    return gridFilePath(code + common::GsSBRQ + QStringLiteral(".dat"));
}

std::optional<QString> TFrm_Prent::codeFilePath(const QString &code) const {
    return gridFilePath(code + QStringLiteral(".dat"));
}

int TFrm_Prent::rowCount() const { return tgBB->rowCount(); }

void TFrm_Prent::emptyGrid() { tgBB->clearContents(); }

bool TFrm_Prent::commitGridEdit() { return delegate_->commitOpen(); }

// ---------------------------------------------------------------- activation and layout

void TFrm_Prent::FormActivate() {
    // Each activation discards the previous layout, the line codes and the entered amounts.
    CalculateList.clear();
    LineCodeList.clear();
    BB = std::make_unique<common::TBB>();
    emptyGrid();
    dtsbrq->setDateTime(QDateTime::currentDateTime());
    const QDate month = declarationMonth(common::GsSBRQ);
    if (month.isValid()) {
        dtqr->setDate(month);
        // The end date becomes the last day of the declaration month; if the month is invalid,
        // both pickers keep their dates.
        dtZR->setDate(common::TTrans::GetLastDay(month));
    }
}

void TFrm_Prent::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    activation_->shown(this);
}

bool TFrm_Prent::GetXMLControl(const QString &fileName) {
    CalculateList.clear();
    LineCodeList.clear();
    if (fileName.isEmpty()) {
        common::TTrans::pSetLog(QStringLiteral("xml文件路径不能为空"));
        return false;
    }
    // A layout that cannot be read whole raises: the form stops with its cause.
    const GridLayout layout = readGridLayout(fileName);
    // The row count changes only when the layout has sum rows; otherwise the grid keeps its
    // current count.
    if (!layout.SumRows.isEmpty()) {
        BB->SetSumRows(layout.SumRows);
        tgBB->setRowCount(layout.rows);
    }
    if (!layout.QRLine.isEmpty()) BB->SetQRLine(layout.QRLine);
    if (!layout.ZRLine.isEmpty()) BB->SetZRLine(layout.ZRLine);
    // Rows are 1-based: caption r-1 goes to row r, and the row number is written next to it.
    for (int r = 1; r <= layout.captions.size(); ++r) {
        setCellText(1, r, layout.captions[r - 1]);
        setCellText(2, r, QString::number(r));
    }
    LineCodeList = layout.lineCodes;
    CalculateList = layout.calculations;
    return true;
}

// ---------------------------------------------------------------- line files

int TFrm_Prent::periodLineCount() const {
    // Gives 0, 1 or 2, one for each non-blank period line code.
    return (BB->GetQRLine().trimmed().isEmpty() ? 0 : 1) + (BB->GetZRLine().trimmed().isEmpty() ? 0 : 1);
}

bool TFrm_Prent::LoadData(const QString &fileName) {
    // With both period lines and 20 grid rows, 22 lines are expected, and the first 2 of them are
    // period lines.
    const std::optional<QStringList> read = readSavedLines(fileName, periodLineCount() + tgBB->rowCount(), periodLineCount());
    if (!read) return false;
    const QStringList &lines = *read;
    // The period lines come first, one for each period line code the layout has, in the order
    // the save writes them.
    int next = 0;
    if (!BB->GetQRLine().trimmed().isEmpty()) {
        // value() gives an empty string past the end, and an invalid date leaves the picker as it
        // was.
        const QDate d = dateOfLine(lines.value(next++));
        if (d.isValid()) dtqr->setDate(d);
    }
    if (!BB->GetZRLine().trimmed().isEmpty()) {
        const QDate d = dateOfLine(lines.value(next++));
        if (d.isValid()) dtZR->setDate(d);
    }
    // Amounts go into data column 3, starting from the first line after the period lines, and stop
    // at whichever runs out first, the lines or the rows.
    for (int i = next, row = 1; i < lines.size() && row <= tgBB->rowCount(); ++i, ++row) setCellText(3, row, lines[i]);
    return true;
}

void TFrm_Prent::periodLines(QStringList &values, QStringList &codes) const {
    if (!BB->GetQRLine().trimmed().isEmpty()) {
        // Dates are stored as yyyyMMdd, matching the form read back by LoadData.
        values << dtqr->date().toString(QStringLiteral("yyyyMMdd"));
        codes << BB->GetQRLine();
    }
    if (!BB->GetZRLine().trimmed().isEmpty()) {
        values << dtZR->date().toString(QStringLiteral("yyyyMMdd"));
        codes << BB->GetZRLine();
    }
}

void TFrm_Prent::rowLines(QStringList &values, QStringList &codes, const QStringList &lineCodes) const {
    periodLines(values, codes);
    for (int row = 1; row <= tgBB->rowCount(); ++row) {
        const QString amount = cellText(3, row);
        // A blank amount is saved as "0"; a row with no matching line code gets an empty code
        // line, so both files keep the same length.
        values << (amount.trimmed().isEmpty() ? QStringLiteral("0") : amount);
        codes << lineCodes.value(row - 1);
    }
}

bool TFrm_Prent::SaveData(const QString &valueFile, const QString &codeFile) {
    // An empty grid, one that has no loaded layout, saves nothing and shows no message.
    if (tgBB->rowCount() == 0) return false;
    if (!ui::dialogs().askYesNo(QStringLiteral("请确认您申报的所属期限是否正确?"), ui::titleSystemInfo())) return false;
    QStringList values, codes;
    rowLines(values, codes, LineCodeList);
    QString error;
    // A failed write throws; saveSteps catches the exception and shows its cause.
    if (!writeFilePair(valueFile, gbkLines(values, "\r\n"), codeFile, gbkLines(codes, "\r\n"), &error))
        throw std::runtime_error(error.toStdString());
    return true;
}

bool TFrm_Prent::saveSteps(bool askFirst, const std::function<bool()> &write) {
    // A refused cell is the only message: the save waits for the operator's correction.
    if (!commitGridEdit()) return false;
    ToolBar1->setFocus();
    if (dtqr->date() > dtZR->date()) {
        ui::dialogs().warn(QStringLiteral("申报所属期起日不能大于止日"), ui::titleSystemInfo());
        return false;
    }
    if (askFirst &&
        !ui::dialogs().askYesNo(QStringLiteral("请确认您申报的所属期限是否正确?"), ui::titleSystemInfo()))
        return false;
    // "x.dat" only fixes the folder: its absolutePath is OutFile/<qybh>, and the && chain skips
    // write when the path is invalid or the folder cannot be made.
    const std::optional<QString> folder = gridFilePath(QStringLiteral("x.dat"));
    bool saved = false;
    // The cause is cleared first so that failedSaveText reports only what this save's write
    // recorded.
    qx::setLastWriteCause(qx::WriteCause::None);
    try {
        saved = folder && qx::makePath(QFileInfo(*folder).absolutePath()) && write();
    } catch (const std::exception &e) {
        // A failure that is no write (a read of the database, a refusal of the client's own) has
        // its cause in the exception, not in the last write.
        ui::dialogs().warn(db::failureText(e, QStringLiteral("保存失败")), ui::titleSystemInfo());
        return false;
    }
    // The unsaved-input state is cleared only after a successful save.
    if (saved) input_->saved();
    ui::dialogs().warn(saved ? QStringLiteral("保存成功") : failedSaveText(QStringLiteral("保存失败")), ui::titleSystemInfo());
    return saved;
}

// ---------------------------------------------------------------- handlers

void TFrm_Prent::btnSaveClick() {
    // dropped: the form of its own saves nothing, and a refused cell was said by the grid
    (void)commitGridEdit();
    ToolBar1->setFocus();
}

void TFrm_Prent::btnsearchClick() {
    // dropped: a refused cell was said by the grid, and the search empties the grid
    (void)commitGridEdit();
    ToolBar1->setFocus();
    emptyGrid();
}

void TFrm_Prent::btnCloseClick() { ui::closeForm(this); }

void TFrm_Prent::closeEvent(QCloseEvent *event) {
    // Closing clears the layout and sets the row count to zero, so a reused grid starts empty.
    CalculateList.clear();
    LineCodeList.clear();
    BB = std::make_unique<common::TBB>();
    emptyGrid();
    tgBB->setRowCount(0);
    event->accept();
}

// Filters each typed key through numberKeyFilter, which can change the key in place.
void TFrm_Prent::tgBBKeyPress(QChar &key) { numberKeyFilter(key); }

void TFrm_Prent::tgBBEndCellEdit(int dataCol, int dataRow, bool &) {
    // A cell that is not a number is set back to "0" before the refusal is reported for its row.
    if (isGridNumber(cellText(dataCol, dataRow))) return;
    setCellText(dataCol, dataRow, QStringLiteral("0"));
    refuseGridNumber(tgBB, dataRow);
}

// Reads the cell text as an amount using gridAmount.
double TFrm_Prent::GetCellDoubleData(int dataCol, int dataRow) const { return gridAmount(cellText(dataCol, dataRow)); }

}  // namespace qx::business
