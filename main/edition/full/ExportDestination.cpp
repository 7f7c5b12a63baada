// The full build's destination of the current-period export: a folder the operator chooses.
#include "qx/main/DeclExportForm.h"
#include "qx/ui/AreaWindow.h"
#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/ui/Dialogs.h"

#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qx::main {

QWidget *TFrm_CurrentTransDataExp::buildDestination(QWidget *parent) {
    auto *pathGroup = new QGroupBox(QStringLiteral("介质导出路径"), parent);
    auto *pathLayout = new QHBoxLayout(pathGroup);
    // Where the one step of the export writes.
    ui::notInput(pathGroup);
    // The folder is typed or chosen with "选择".
    edt_DirPath = new QLineEdit(pathGroup);
    btnSelect = new QPushButton(QStringLiteral("选择"), pathGroup);
    pathLayout->addWidget(edt_DirPath, 1);
    pathLayout->addWidget(btnSelect);
    // A path longer than the box shows from its start; the whole path is the box's tip.
    connect(edt_DirPath, &QLineEdit::textChanged, edt_DirPath, &QWidget::setToolTip);
    // Until the operator picks another, the files go to the folder "Export" of the program
    // folder, a place found again beside the program's data.
    const QString start = programPath(QStringLiteral("Export"));
    // dropped: an export into a folder that is not there fails with its cause
    (void)makePath(start);
    setTargetFolder(start);
    connect(btnSelect, &QPushButton::clicked, this, &TFrm_CurrentTransDataExp::btnSelectClick);
    return pathGroup;
}

void TFrm_CurrentTransDataExp::setTargetFolder(const QString &folder) {
    QString f = folder;
    if (!f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    edt_DirPath->setText(f);
    edt_DirPath->setCursorPosition(0);
}

QString TFrm_CurrentTransDataExp::targetFolder() const {
    QString f = QDir::fromNativeSeparators(edt_DirPath->text().trimmed());
    if (!f.isEmpty() && !f.endsWith(QLatin1Char('/'))) f += QLatin1Char('/');
    return f;
}

void TFrm_CurrentTransDataExp::btnSelectClick() {
    const QString folder = ui::dialogs().folderName(QStringLiteral("请选择导出介质文件的目录"), targetFolder());
    if (!folder.isEmpty()) setTargetFolder(folder);
}

}  // namespace qx::main
