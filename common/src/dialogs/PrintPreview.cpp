// The print preview of saved return workbooks, with kept margins and print cell maps.
#include "qx/common/PrintPreview.h"
#include "qx/FileUtil.h"
#include "qx/ui/AreaWindow.h"
#include "dialogs/PrintDesignStore.h"
#include "qx/cell/FormDisplay.h"
#include "qx/cellview/PrintFit.h"

#include "qx/Gbk.h"
#include "qx/Settings.h"
#include "qx/cellview/TCell.h"
#include "qx/common/ConvertError.h"
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"
#include "qx/ReadBounds.h"

#include <QShowEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringDecoder>
#include <QTimer>
#include <QVBoxLayout>

namespace qx::common {

// Cleared by the window's destructor only while it still names that window.
TFrm_BBView *Frm_BBView = nullptr;

namespace {

QString decodeText(QByteArray data) {
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(data);
    if (!utf8.hasError()) return text;
    return gbk::decode(data);
}

int wholeNumber(const QString &part, const QString &line) {
    // One to nine digits after trimming, no sign, so toInt cannot overflow (at most 999999999).
    static const QRegularExpression digits(QStringLiteral("^\\d{1,9}$"));
    const QString t = part.trimmed();
    if (!digits.match(t).hasMatch())
        throw ConvertError::notPrintCell(line);
    return t.toInt();
}

}  // namespace

// ---------------------------------------------------------------- print cell maps

PrintCellRef parsePrintCellRef(const QString &line, int row) {
    // Only the text after the first "=" counts. Split on "_": one part is the column, two are
    // sheet and column, three add the row. "x=2_5" with row 9 gives sheet 2, column 5, row 9. An
    // empty value, an empty part or four parts throws.
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    const QString value = (eq < 0 ? line : line.mid(eq + 1)).trimmed();
    const QStringList parts = value.split(QLatin1Char('_'));
    PrintCellRef ref;
    ref.row = row;
    switch (parts.size()) {
    case 1:
        ref.col = wholeNumber(parts[0], line);
        break;
    case 2:
        ref.sheet = wholeNumber(parts[0], line);
        ref.col = wholeNumber(parts[1], line);
        break;
    case 3:
        ref.sheet = wholeNumber(parts[0], line);
        ref.col = wholeNumber(parts[1], line);
        ref.row = wholeNumber(parts[2], line);
        break;
    default:
        throw ConvertError::notPrintCell(line);
    }
    return ref;
}

bool readPrintCellMap(const QString &path, QStringList &source, QStringList &target) {
    QByteArray bytes;
    // False only when the file cannot be read; the outputs are cleared only after a successful
    // read.
    if (!readFile(path, bounds::PrintCellMap, bytes)) return false;
    const QString text = decodeText(bytes);
    source.clear();
    target.clear();
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList *into = nullptr;
    for (const QString &raw : text.split(lineBreak)) {
        const QString line = raw.trimmed();
        // Blank lines and lines starting with ";" or "#" are comments.
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#'))) continue;
        if (line.startsWith(QLatin1Char('[')) && line.contains(QLatin1Char(']'))) {
            // The section name is the text between "[" and the first "]", matched without regard
            // to case.
            const QString name = line.mid(1, line.indexOf(QLatin1Char(']')) - 1).trimmed();
            if (name.compare(QLatin1String("Source"), Qt::CaseInsensitive) == 0) into = &source;
            else if (name.compare(QLatin1String("Target"), Qt::CaseInsensitive) == 0) into = &target;
            else into = nullptr;
            continue;
        }
        // Lines before any section header, or inside sections other than Source and Target, are
        // dropped.
        if (into) *into << line;
    }
    return true;
}

// ---------------------------------------------------------------- the window

TFrm_BBView::TFrm_BBView(QWidget *parent) : ui::FormDialog(parent) {
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowState(windowState() | Qt::WindowMaximized);

    CeLL_View = new cellview::TCell(this);
    CeLL_View->setObjectName(QStringLiteral("CeLL_View"));

    auto *group = new QGroupBox(QStringLiteral("报表打印设置"));
    auto *grid = new QGridLayout(group);
    edtLeft = new QSpinBox;
    edtLeft->setObjectName(QStringLiteral("edtLeft"));
    edtTop = new QSpinBox;
    edtTop->setObjectName(QStringLiteral("edtTop"));
    // Margins are given in units of 0.1 mm, as the labels beside the boxes say.
    for (QSpinBox *e : {edtLeft, edtTop}) e->setRange(0, 5000);
    lbPaper = new QLabel;
    lbPaper->setObjectName(QStringLiteral("lbPaper"));
    grid->addWidget(new QLabel(QStringLiteral("当前打印左边距为：")), 0, 0, 1, 2);
    grid->addWidget(edtLeft, 1, 0);
    grid->addWidget(new QLabel(QStringLiteral("X 0.1毫米")), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前打印上边距为：")), 2, 0, 1, 2);
    grid->addWidget(edtTop, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("X 0.1毫米")), 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("当前打印纸张：")), 4, 0, 1, 2);
    grid->addWidget(lbPaper, 5, 0, 1, 2);

    btnSave = new QPushButton(QStringLiteral("保存设置"));
    btnPreview = new QPushButton(QStringLiteral("预览"));
    btnPrint = new QPushButton(QStringLiteral("打印"));
    btnClose = new QPushButton(QStringLiteral("退出"));
    for (QPushButton *b : {btnSave, btnPreview, btnPrint, btnClose}) b->setAutoDefault(false);

    auto *panel = new QWidget;
    auto *side = new QVBoxLayout(panel);
    side->addWidget(group);
    side->addWidget(btnSave);
    side->addWidget(btnPreview);
    side->addWidget(btnPrint);
    side->addWidget(btnClose);
    side->addStretch(1);
    // The side panel keeps its natural width plus 20 pixels, and the sheet view takes the rest.
    panel->setFixedWidth(panel->sizeHint().width() + 20);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(CeLL_View, 1);
    layout->addWidget(panel);

    connect(btnSave, &QPushButton::clicked, this, &TFrm_BBView::btnSaveClick);
    connect(btnPreview, &QPushButton::clicked, this, &TFrm_BBView::btnPreviewClick);
    connect(btnPrint, &QPushButton::clicked, this, &TFrm_BBView::btnPrintClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The margins typed or stepped are kept by "保存设置", which the closing question offers.
    ui::offerSave(this, btnSave, [this] { btnSaveClick(); });

    // Called after each show and after returning from the preview; FormActivate reopens the
    // workbook each time.
    OnActivate = [this] { FormActivate(); };
}

TFrm_BBView::~TFrm_BBView() {
    if (Frm_BBView == this) Frm_BBView = nullptr;
}

// The template password is passed to OpenFile when the workbook is opened.
QString TFrm_BBView::templatePassword() {
    return Settings::value(QStringLiteral("Templates"), QStringLiteral("TemplatePassword"));
}

void TFrm_BBView::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Once the window is up, so that a message of the activation shows over it. Only showing
    // and the end of the preview count as activations: a message box closing must not open
    // the workbook again (a workbook that does not open would warn without end).
    if (!e->spontaneous())
        QTimer::singleShot(0, this, [this] {
            // The timer can fire after the window has closed, so visibility is checked again here.
            if (isVisible() && OnActivate) OnActivate();
        });
}

void TFrm_BBView::done(int r) {
    // Every way the dialog ends, whether accept, reject or close, closes the workbook in the view.
    CeLL_View->closefile();
    QDialog::done(r);
}

void TFrm_BBView::FormActivate() {
    // Reset on each activation, so each activation warns at most once about failed reads.
    readFailureSaid_ = false;
    const int rc = CeLL_View->OpenFile(FileName, templatePassword());
    // Any code other than 1 is a failed open; the sheet, display, margins and paper steps are then
    // skipped.
    if (rc != 1) {
        ui::dialogs().warn(CeLL_View->OpenFailureText());
        return;
    }
    CeLL_View->SetCurSheet(SheetIndex);
    PcellInit();
    // Margins the operator changed and has not stored yet stay as typed (back from the preview).
    if (!ui::unsavedInputOf(this).pending()) PSearchPrintDesign(ReportCode);
    PSetPrintPaper();
}

void TFrm_BBView::PcellInit() {
    // Starts from the print display, allows column resizing in the grid and leaves row resizing
    // unset.
    cell::FormDisplay how = cell::kPrintDisplay;
    how.allowSizeColInGrid = true;
    how.allowSizeRowInGrid.reset();
    cell::showAsForm(*CeLL_View, how);
}

void TFrm_BBView::PSearchPrintDesign(const QString &code) {
    // The control's own margins are shown first; the stored row overrides them only when DM_DB
    // exists and a row is found.
    edtLeft->setValue(CeLL_View->PrintGetMargin(0));
    edtTop->setValue(CeLL_View->PrintGetMargin(1));
    try {
        if (!DM_DB) return;
        const auto kept = PrintDesignStore(DM_DB->AC_CON()).margins(code);
        if (!kept) return;
        edtLeft->setValue(kept->left);
        edtTop->setValue(kept->top);
    } catch (const db::Error &e) {
        // The control's margins stay, and the operator knows they are not the kept ones.
        readFailed(e);
    }
}

void TFrm_BBView::readFailed(const std::exception &e) {
    // The margin read and the paper read share this flag, so a broken database gives one warning,
    // not two.
    if (readFailureSaid_) return;
    readFailureSaid_ = true;
    ui::dialogs().warn(db::withCause(QStringLiteral("打印设置读取失败!"), e));
}

void TFrm_BBView::PSetPrintPaper() {
    // Cleared first, so an unknown paper code or a failed read leaves the label empty rather than
    // stale.
    lbPaper->clear();
    try {
        if (!DM_DB) return;
        // The paper is looked up by the control's paper number written as a decimal string.
        const auto paper = PrintDesignStore(DM_DB->AC_CON()).paperName(QString::number(CeLL_View->PrintGetPaper()));
        if (paper) lbPaper->setText(*paper);
    } catch (const db::Error &e) {
        readFailed(e);
    }
}

bool TFrm_BBView::marginsGiven() {
    if (edtLeft->text().trimmed().isEmpty()) {
        ui::dialogs().warn(QStringLiteral("打印左边距不能为空"));
        return false;
    }
    if (edtTop->text().trimmed().isEmpty()) {
        ui::dialogs().warn(QStringLiteral("打印上边距不能为空"));
        return false;
    }
    return true;
}

void TFrm_BBView::btnSaveClick() {
    if (!marginsGiven()) return;
    try {
        if (!DM_DB) return;
        // Without DM_DB nothing is stored and no message appears, and the input stays pending.
        PrintDesignStore(DM_DB->AC_CON()).saveMargins(ReportCode, ReportName, edtLeft->value(), edtTop->value());
    } catch (const db::Error &e) {
        ui::dialogs().warn(db::withCause(QStringLiteral("打印设置保存失败!"), e));
        return;
    }
    // Input is marked saved only after the store succeeds; a failure returns above and leaves it
    // pending.
    ui::unsavedInputOf(this).saved();
    ui::dialogs().info(QStringLiteral("打印设置保存成功!"));
}

void TFrm_BBView::preparePrint() {
    // The print range comes from StartCol, StartRow, EndCol and EndRow, which are set before
    // printing.
    CeLL_View->PrintRange(StartCol, StartRow, EndCol, EndRow);
    // PrintSetMargin takes top before left.
    CeLL_View->PrintSetMargin(edtTop->value(), edtLeft->value(), 0, 0);
    // A return or statement wider than the paper prints its columns together, scaled to the
    // page's width, not cut into pages of a few columns each.
    cellview::setPrintFitWidth(*CeLL_View, true);
    CeLL_View->PrintSetDefaultPrinter();
}

void TFrm_BBView::btnPreviewClick() {
    if (!marginsGiven()) return;
    preparePrint();
    // When the preview ends, the workbook is reopened. Margins still unsaved stay as typed,
    // because FormActivate skips reloading them while input is pending.
    CeLL_View->PrintPreview(0, SheetIndex);
    // Back from the preview: the window is active again.
    if (isVisible() && OnActivate) OnActivate();
}

void TFrm_BBView::btnPrintClick() {
    if (!marginsGiven()) return;
    preparePrint();
    try {
        CeLL_View->PrintSheet(0, SheetIndex);
    } catch (const cellview::PrintError &e) {
        ui::dialogs().warn(db::failureText(e, QStringLiteral("打印失败")));
    }
}

// ---------------------------------------------------------------- print cell maps

bool TFrm_BBView::GetMapString() {
    // A missing map file is warned about separately from one that exists but cannot be read.
    if (!QFileInfo::exists(MapFile)) {
        ui::dialogs().warn(QStringLiteral("请检查映射目录文件是否存在！"));
        return false;
    }
    // The cause is reset before the read, so the warning shows only the cause from this read.
    qx::setLastWriteCause(qx::WriteCause::None);
    if (!readPrintCellMap(MapFile, Source, Target)) {
        // A map that is there but cannot be read is said with its cause, never a print that does nothing.
        ui::dialogs().warn(qx::withCause(QStringLiteral("映射文件【%1】不能读取！").arg(QFileInfo(MapFile).fileName()),
                                         qx::lastWriteCause()));
        return false;
    }
    // Line i of Source pairs with line i of Target, so both must be non-empty and of equal length.
    if (!Source.isEmpty() && Source.size() == Target.size()) return true;
    ui::dialogs().warn(QStringLiteral("请检查您的映射文件是否正确"));
    return false;
}

void TFrm_BBView::SetPreData(const cell::SheetOps *source, int row) {
    if (!source) return;
    // All references are parsed before any cell is written, so a bad line throws ConvertError and
    // leaves the view unchanged. The row fills in references that name no row of their own.
    const qsizetype n = std::min(Source.size(), Target.size());
    std::vector<std::pair<PrintCellRef, PrintCellRef>> pairs;
    pairs.reserve(size_t(n));
    for (qsizetype i = 0; i < n; ++i) pairs.emplace_back(parsePrintCellRef(Source[i], row), parsePrintCellRef(Target[i], row));
    for (const auto &[from, to] : pairs)
        CeLL_View->SetCellString(to.col, to.row, to.sheet, source->GetCellString(from.col, from.row, from.sheet));
}

void TFrm_BBView::PrintAll(const cell::SheetOps *source, int count) {
    // Each record is printed as its own job, taking rows 5 to 4+count of the source; count 3 uses
    // rows 5, 6 and 7. Errors from PrintSheet are not caught here.
    if (!marginsGiven()) return;
    for (int i = 0; i < count; ++i) {
        SetPreData(source, 5 + i);
        preparePrint();
        CeLL_View->PrintSheet(0, SheetIndex);
    }
}

}  // namespace qx::common
