/*
 * Builds the import dialog for a project's workbook and the two entry points that use it. The
 * dialog shows the project's number and name read-only and lets the operator browse for a path or
 * type one. The import button passes the trans, the trimmed project number and the path to
 * RealExcelImport. buyerWorkbookImport fills the two read-only fields before running the dialog
 * modally. buyerWorkbookDownload asks for a save name, forces an .xlsx ending and passes the
 * result to RealExcelExport. Closing the tab and pressing the exit button both run btnCancelClick.
 */
#include "qx/realty/RealExcel.h"

#include "qx/ui/Dialogs.h"
#include "qx/ui/AreaWindow.h"

#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qx::realty {
namespace {
// The captions are UTF-8 literals, so decoding them with fromUtf8 keeps their non-ASCII text
// intact.
QString formText(const char *text) { return QString::fromUtf8(text); }
}  // namespace

Tfm_HouseImp::Tfm_HouseImp(QWidget *owner, common::TInvoiceTrans *trans, common::TUserRight *rights)
    : ui::FormDialog(owner), trans_(trans), rights_(rights) {
    ui::keepsNoInput(this, "one step: imports the file it names; nothing typed is kept");
    setObjectName(QStringLiteral("fm_HouseImp"));
    setWindowTitle(formText("外部数据导入"));
    auto *outer = new QVBoxLayout(this);
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setObjectName(QStringLiteral("RzPageControl1"));
    RzPageControl1->setTabsClosable(true);
    auto *page = new QWidget(RzPageControl1);
    RzPageControl1->addTab(page, formText("外部数据导入"));
    outer->addWidget(RzPageControl1);
    // Closing the single tab counts as exit: the tab index that tabCloseRequested passes is
    // ignored and btnCancelClick runs.
    connect(RzPageControl1, &QTabWidget::tabCloseRequested, this, [this](int) { btnCancelClick(); });

    auto *grid = new QGridLayout(page);
    // Puts a caption in column 0 and an edit in column 1 of the given grid row. The object name
    // lets the edit be looked up by name. Project number and name are read-only because
    // buyerWorkbookImport fills them.
    auto edit = [&](const char *caption, const char *name, int row, bool readOnly) {
        grid->addWidget(new QLabel(formText(caption), page), row, 0);
        auto *e = new QLineEdit(page);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        grid->addWidget(e, row, 1);
        return e;
    };
    edt_RRIRID = edit("不动产项目登记单号：", "edt_RRIRID", 0, true);
    edt_RRIRNAME = edit("不动产项目名称：", "edt_RRIRNAME", 1, true);
    edtPath = edit("文件路径：", "edtPath", 2, false);
    // Names the file the one step imports.
    ui::notInput(edtPath);
    btnSelectPath = new QPushButton(formText("浏览(&O)"), page);
    btnSelectPath->setObjectName(QStringLiteral("btnSelectPath"));
    grid->addWidget(btnSelectPath, 2, 2);
    grid->setColumnMinimumWidth(1, 320);
    // Row 3 takes all spare height, so the three filled rows stay packed at the top of the page.
    grid->setRowStretch(3, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnImp = new QPushButton(formText("导入(&I)"), this);
    btnImp->setObjectName(QStringLiteral("btnImp"));
    btnCancel = new QPushButton(formText("退出(&E)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnImp);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    connect(btnSelectPath, &QPushButton::clicked, this, [this] { btnSelectPathClick(); });
    connect(btnImp, &QPushButton::clicked, this, [this] { btnImpClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { btnCancelClick(); });
}

void Tfm_HouseImp::btnSelectPathClick() {
    // Workbooks of today's spreadsheet programs; an older .xls may be chosen and is then refused
    // with its own message.
    const QString path = ui::dialogs().openFileName(formText("外部数据导入"), QString(), formText("EXCEL文件 (*.xlsx *.xls)"));
    // A cancelled dialog returns an empty path, and the path already in the edit is then left as
    // it was.
    if (!path.isEmpty()) edtPath->setText(QDir::toNativeSeparators(path));
}

void Tfm_HouseImp::btnImpClick() {
    (void)rights_;
    // The project number read back from its read-only field is trimmed. The path goes as shown, in
    // native separators if it was picked by browsing.
    RealExcelImport(trans_, edt_RRIRID->text().trimmed()).run(edtPath->text());
}

void buyerWorkbookDownload(const QString &projectId) {
    const QString target = ui::dialogs().saveFileName(formText("外部数据导入模板下载"), QString(), formText("EXCEL文件 (*.xlsx)"));
    if (target.isEmpty()) return;
    // The workbook is an .xlsx whatever name was typed ("x.xls" becomes "x.xlsx").
    QString path = target;
    // For example, "a.XLS" gains an "x" and becomes "a.XLSx", "a.txt" becomes "a.txt.xlsx", and
    // "a.xlsx" is kept, because it does not end in ".xls".
    if (path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) path += QLatin1Char('x');
    else if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) path += QStringLiteral(".xlsx");
    // dropped: the export says its outcome, written or not, to the operator
    (void)RealExcelExport::run(projectId, path);
}

void buyerWorkbookImport(QWidget *owner, common::TInvoiceTrans *trans, common::TUserRight *rights,
                         const QString &projectId, const QString &projectName) {
    (void)owner;  // constructed without an owner, as a dialog of its own
    Tfm_HouseImp dialog(nullptr, trans, rights);
    dialog.edt_RRIRID->setText(projectId);
    dialog.edt_RRIRNAME->setText(projectName);
    // The dialog lives on the stack: exec blocks until it closes, and the dialog is destroyed when
    // this function returns.
    dialog.exec();
}

}  // namespace qx::realty
