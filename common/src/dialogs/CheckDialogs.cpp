/*
 * Builds the check-result dialog and fills its tree from sheet checks. TCellControl chooses the
 * sheets and titles for a tax kind and report type, then checks each sheet. For every sheet with
 * findings it adds a title node with the error lines under it. The caption, set each time the
 * dialog is shown, reports success only when the tree has no top-level item. The
 * enterprise-income-tax routines sit in one static set that SetEitCheckRoutines replaces; while a
 * routine is missing, the sheet is reported as not checked rather than passed. TShowError builds a
 * similar tree from "level/message" lines, and TFram_WizardFinish is a read-only label/value grid.
 */
#include "qx/common/CheckDialogs.h"

#include "qx/cell/SheetOps.h"
#include "qx/ui/AreaWindow.h"
#include "qx/common/DataModules.h"

#include <QApplication>
#include <QColor>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <utility>

namespace qx::common {

// Set by TCellControl::ensureDialog when it creates a dialog; the owning object's destructor
// clears it only while it still names that object's dialog.
TFrm_CheckData *Frm_CheckData = nullptr;

// ---- TFrm_CheckData ----

TFrm_CheckData::TFrm_CheckData(QWidget *parent) : ui::FormDialog(parent) {
    ui::keepsNoInput(this, "shows the results of a check");
    setWindowTitle(QStringLiteral("校验结果"));
    setFixedSize(688, 445);
    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lbcaption = new QLabel(QStringLiteral("数据校验完成。"), this);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    top->addWidget(lbcaption, 1);
    top->addWidget(btnClose);
    layout->addLayout(top);
    RzTVCheck = new QTreeWidget(this);
    RzTVCheck->setHeaderHidden(true);
    RzTVCheck->setColumnCount(1);
    RzTVCheck->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(RzTVCheck, 1);
    // Closing the dialog ends the exec() in PShowCheckResult or ShowCheckError.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

// Only the number of top-level items counts, so any heading or title node, even one without
// children, turns the caption into the error text.
void TFrm_CheckData::updateCaption() {
    lbcaption->setText(RzTVCheck->topLevelItemCount() == 0 ? QStringLiteral("数据校验成功!")
                                                           : QStringLiteral("数据校验有误,错误信息如下:"));
}

// The caption is recomputed on every show, because items are added to the tree after the dialog is
// built.
void TFrm_CheckData::showEvent(QShowEvent *event) {
    updateCaption();
    QDialog::showEvent(event);
}

// ---- TShowError ----

void TShowError::fillTree(QTreeWidget *tree, const QStringList &lines) {
    // The tree is rebuilt from the lines alone; earlier content is dropped.
    tree->clear();
    // Two separate three-level chains are tracked, 0→1→2 and 3→4→5; each pointer holds the latest
    // item of its level, so a child attaches to the most recent parent line.
    QTreeWidgetItem *node0 = nullptr, *node1 = nullptr, *node3 = nullptr, *node4 = nullptr;
    auto add = [tree](QTreeWidgetItem *parent, const QString &text) {
        // A null parent makes a top-level item, so a level-1 line read before any level-0 line
        // becomes a top-level item, as does a level-5 line before any level-4 line.
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, text);
        return item;
    };
    for (const QString &line : lines) {
        const int slash = line.indexOf(QLatin1Char('/'));
        // Lines without a slash are skipped. The split is at the first slash, so "2/a/b" gives
        // level "2" and message "a/b"; levels other than 0 to 5 are ignored.
        if (slash < 0) continue;
        const QString level = line.left(slash);
        const QString message = line.mid(slash + 1);
        if (level == QLatin1String("0")) node0 = add(nullptr, message);
        else if (level == QLatin1String("1")) node1 = add(node0, message);
        else if (level == QLatin1String("2")) add(node1, message);
        else if (level == QLatin1String("3")) node3 = add(nullptr, message);
        else if (level == QLatin1String("4")) node4 = add(node3, message);
        else if (level == QLatin1String("5")) add(node4, message);
    }
    tree->expandAll();
}

void TShowError::ShowCheckError(QStringList &lines) {
    // A fresh dialog is made for each call and deleted when exec returns; it is separate from any
    // TCellControl dialog and from the global.
    auto dlg = std::make_unique<TFrm_CheckData>();
    fillTree(dlg->RzTVCheck, lines);
    dlg->exec();
}

// ---- TCellControl ----

TCellControl::TCellControl() {
    // Without a widget application (a save or an export run without a screen) the rules still
    // run; the dialog is made when a result is first shown.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) ensureDialog();
}

// The dialog is made once per object, only when first needed, and without a parent, so the
// destructor below must delete it.
TFrm_CheckData *TCellControl::ensureDialog() {
    if (!dialog_) {
        dialog_ = new TFrm_CheckData(nullptr);
        Frm_CheckData = dialog_;
    }
    return dialog_;
}

TCellControl::~TCellControl() {
    // Each object frees its own dialog; the global is cleared only when it still names it, so
    // a second check object never leaves the global pointing at a freed dialog.
    if (Frm_CheckData == dialog_) Frm_CheckData = nullptr;
    delete dialog_;
}

void TCellControl::PcheckSheetNew(cell::SheetOps &, int, QStringList &) {}
void TCellControl::PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &, QStringList &) {}

// The name comes from DM_DB's code and name lists; with no data module the name is empty.
static QString taxKindName(const QString &code) {
    return DM_DB ? TDM_DB::nameOf(DM_DB->BTK_IDList, DM_DB->BTK_NAMEList, code) : QString();
}

static QString reportTypeName(const QString &code) {
    return DM_DB ? TDM_DB::nameOf(DM_DB->BT_CODEList, DM_DB->BT_NAMEList, code) : QString();
}

// Results are appended to the dialog's tree without clearing it, so the return value also reflects
// items left by earlier calls. Only tax kind "51" yields sheets; any other kind checks nothing.
bool TCellControl::fCheckCell(int mode, int citType, const QString &taxKind, const QString &reportType,
                              cell::SheetOps &cell) {
    QStringList sheets, titles;
    if (taxKind == QLatin1String("51")) {
        if (reportType == QLatin1String("13")) {
            PSetCheckTitle_51_13(citType, sheets, titles);
        } else if (reportType == QLatin1String("14")) {
            PSetCheckTitle_51_14(citType, sheets, titles);
        } else if (reportType == QLatin1String("35")) {
            PSetCheckTitle_51_35(cell, sheets, titles);
        } else {
            // Any other report type of kind "51" checks sheet 0, titled with the report type's
            // name. Type "34" takes this path and is then checked by PcheckSheet_51_34.
            sheets << QStringLiteral("0");
            titles << reportTypeName(reportType);
        }
    }
    QTreeWidget *tree = ensureDialog()->RzTVCheck;
    for (int i = 0; i < sheets.size(); ++i) {
        bool ok = false;
        // Entries that are not whole numbers are skipped silently; the not-installed fallback
        // lists "0", so it still runs.
        const int sheet = sheets[i].toInt(&ok);
        if (!ok) continue;
        QStringList errors;
        PcheckSheet(cell, taxKind, reportType, sheet, errors);
        if (errors.isEmpty()) continue;
        // In mode 1 a heading with the tax kind and report type precedes each failing sheet, so
        // two failing sheets produce two headings.
        if (mode == 1) {
            auto *heading = new QTreeWidgetItem(tree);
            heading->setText(0, QStringLiteral("申报税种:") + taxKindName(taxKind) + QStringLiteral(";     报表类型:") +
                                    reportTypeName(reportType));
        }
        auto *title = new QTreeWidgetItem(tree);
        // Titles pair with sheets by index; a sheet without a matching title gets an empty title
        // node.
        title->setText(0, i < titles.size() ? titles[i] : QString());
        for (const QString &e : errors) {
            auto *item = new QTreeWidgetItem(title);
            item->setText(0, e);
        }
        title->setExpanded(true);
    }
    return tree->topLevelItemCount() == 0;
}

// Shows the dialog modally and returns its exec() result; it is made here when the constructor ran
// without a widget application.
int TCellControl::PShowCheckResult() { return ensureDialog()->exec(); }

// Looks in the second-to-last column (with 10 columns, column 8) for rows 1 to GetRows. It
// compares trimmed, upper-cased text and returns the first matching row, or 0 when none matches.
int TCellControl::fiGetBottomMark(cell::SheetOps &cell, int sheet, const QString &mark) {
    const int rows = cell.GetRows(sheet);
    const int col = cell.GetCols(sheet) - 2;
    const QString wanted = mark.toUpper();
    for (int row = 1; row <= rows; ++row)
        if (cell.GetCellString(col, row, sheet).trimmed().toUpper() == wanted) return row;
    return 0;
}

void TCellControl::PcheckSheet(cell::SheetOps &cell, const QString &taxKind, const QString &reportType, int sheet,
                               QStringList &errors) {
    // Cleared first, so a kind or type with no routine here leaves the list empty and the sheet
    // counts as having no findings.
    errors.clear();
    if (taxKind != QLatin1String("51")) return;
    if (reportType == QLatin1String("13")) PcheckSheet_51_13(cell, sheet, errors);
    else if (reportType == QLatin1String("14")) PcheckSheet_51_14(cell, sheet, errors);
    else if (reportType == QLatin1String("34")) PcheckSheet_51_34(cell, errors);
    else if (reportType == QLatin1String("35")) PcheckSheet_51_35(cell, sheet, errors);
}

// The enterprise-income-tax rule tables and sheet lists of this path come from the library that
// holds the check-rule classes. Until it installs them a check of these returns cannot run: the
// sheet is listed and reported as not checked, never passed as having no findings.
static EitCheckRoutines &eitRoutines() {
    // A function-local static, built on first use, so setting routines works even before other
    // statics are initialised.
    static EitCheckRoutines routines;
    return routines;
}

// Replaces the whole set and returns the previous one, so a caller can put it back later.
EitCheckRoutines SetEitCheckRoutines(EitCheckRoutines routines) {
    EitCheckRoutines previous = std::move(eitRoutines());
    eitRoutines() = std::move(routines);
    return previous;
}

// The reference stays valid, but a later SetEitCheckRoutines changes what it refers to.
const EitCheckRoutines &GetEitCheckRoutines() { return eitRoutines(); }

static const QString &notInstalledMessage() {
    static const QString text = QStringLiteral("企业所得税的校验规则没有安装，数据未经校验！");
    return text;
}

template <class Routine, class... Args>
static void runCheck(const Routine &routine, QStringList &errors, Args &&...args) {
    // The routine gets the given arguments, followed by the error list as its last argument. An
    // empty routine adds the not-installed message, so the sheet shows as a finding and is never
    // counted as clean.
    if (routine) routine(std::forward<Args>(args)..., errors);
    else errors << notInstalledMessage();
}

template <class Routine, class... Args>
static void runTitles(const Routine &routine, QStringList &sheets, QStringList &titles, Args &&...args) {
    if (routine) {
        routine(std::forward<Args>(args)..., sheets, titles);
    } else {
        // Without a title routine, sheet 0 is listed under the message. If its check routine is
        // missing too, runCheck adds the message again as that sheet's error.
        sheets << QStringLiteral("0");
        titles << notInstalledMessage();
    }
}

void TCellControl::PcheckSheet_51_13(cell::SheetOps &cell, int sheet, QStringList &errors) {
    runCheck(eitRoutines().checkSheet_51_13, errors, cell, Trans, sheet);
}
void TCellControl::PcheckSheet_51_14(cell::SheetOps &cell, int sheet, QStringList &errors) {
    runCheck(eitRoutines().checkSheet_51_14, errors, cell, Trans, sheet);
}
void TCellControl::PcheckSheet_51_34(cell::SheetOps &cell, QStringList &errors) {
    runCheck(eitRoutines().checkSheet_51_34, errors, cell);
}
void TCellControl::PcheckSheet_51_35(cell::SheetOps &cell, int sheet, QStringList &errors) {
    runCheck(eitRoutines().checkSheet_51_35, errors, cell, sheet);
}
void TCellControl::PSetCheckTitle_51_13(int citType, QStringList &sheets, QStringList &titles) {
    runTitles(eitRoutines().setTitle_51_13, sheets, titles, citType);
}
void TCellControl::PSetCheckTitle_51_14(int citType, QStringList &sheets, QStringList &titles) {
    runTitles(eitRoutines().setTitle_51_14, sheets, titles, citType);
}
void TCellControl::PSetCheckTitle_51_35(cell::SheetOps &cell, QStringList &sheets, QStringList &titles) {
    runTitles(eitRoutines().setTitle_51_35, sheets, titles, cell);
}

// ---- TFram_WizardFinish ----

TFram_WizardFinish::TFram_WizardFinish(QWidget *parent) : QWidget(parent) {
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    GroupBox1 = new QGroupBox(QStringLiteral("设置报表初始值"), this);
    layout->addWidget(GroupBox1);
    auto *inner = new QVBoxLayout(GroupBox1);
    // Four rows and two columns: labels in column 0, values in column 1.
    tsGrid1 = new QTableWidget(4, 2, GroupBox1);
    tsGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tsGrid1->horizontalHeader()->hide();
    tsGrid1->verticalHeader()->hide();
    tsGrid1->setColumnWidth(0, 123);
    tsGrid1->setColumnWidth(1, 150);
    // The values take the room the labels leave.
    tsGrid1->horizontalHeader()->setStretchLastSection(true);
    inner->addWidget(tsGrid1);
    // Every cell is created here, so each label cell gets its colour and every item is marked
    // read-only before any text is set.
    for (int row = 0; row < tsGrid1->rowCount(); ++row)
        for (int col = 0; col < 2; ++col) setCell(col, row, QString());
}

// The arguments are column first, unlike QTableWidget::item(row, col); a cell with no item reads
// as empty.
QString TFram_WizardFinish::cell(int col, int row) const {
    const QTableWidgetItem *item = tsGrid1->item(row, col);
    return item ? item->text() : QString();
}

void TFram_WizardFinish::setCell(int col, int row, const QString &text) {
    // A negative row or a column outside the grid is ignored; a row past the end grows the table.
    // For example, setCell(1, 6, …) on four rows leaves seven rows.
    if (row < 0 || col < 0 || col >= tsGrid1->columnCount()) return;
    if (row >= tsGrid1->rowCount()) tsGrid1->setRowCount(row + 1);
    QTableWidgetItem *item = tsGrid1->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        // The first column holds the labels, shown as headings on aqua.
        if (col == 0) item->setBackground(QColor(0x00, 0xFF, 0xFF));
        tsGrid1->setItem(row, col, item);
    }
    item->setText(text);
    // A label shows whole: its column grows to the widest label. A value longer than its column
    // shows its whole text as its tip.
    if (col == 0) {
        // The width needed is the text advance plus the style's focus-frame margin and one pixel
        // on each side, plus one more pixel for the grid line.
        const int margins = 2 * (tsGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tsGrid1) + 1);
        const int need = tsGrid1->fontMetrics().horizontalAdvance(text) + margins + 1;   // and the grid line
        // The label column only grows, so it always fits the widest label set so far.
        tsGrid1->setColumnWidth(0, std::max(tsGrid1->columnWidth(0), need));
    } else {
        item->setToolTip(text);
    }
}

}  // namespace qx::common
