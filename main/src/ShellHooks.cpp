/*
 * Every shell hook opens a TFrm_StandIn, a widget that shows a fixed notice naming the requested
 * function, and hosts it in one of two ways. Modal callers use runStandInDialog, which wraps the
 * widget in a QDialog and blocks until its close button rejects it. MDI callers use
 * openStandInChild, which adds the widget as a sub-window that is deleted when it closes. In both
 * cases the widget only emits closeRequested, and the container decides what closing means.
 * readKeyTaxpayerId opens no window and returns a fixed "NG".
 */
#include "qx/main/ShellHooks.h"


#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::main {

// ---------------------------------------------------------------- what opens what

void openPackageImport(QWidget *owner, PackageImportPage page) {
    // RetrievePassword gets the password-recovery caption and every other page gets the import
    // caption; the dialog's false result is ignored.
    runStandInDialog(owner, page == PackageImportPage::RetrievePassword ? QStringLiteral("找回密码")
                                                                          : QStringLiteral("导入地税局下发文件"));
}

bool runNetSync(const NetSyncRequest &) {
    // Nothing was synchronised: for a login this means the login does not go on.
    return runStandInDialog(nullptr, QStringLiteral("同步网络开票数据"));
}

QString readKeyTaxpayerId() {
    // No certificate key reader is part of the program yet: no key is ever found.
    return QStringLiteral("NG");
}

// Each navigation hook opens a non-modal MDI child, and a null area opens nothing; openSysManaNav
// ignores its bool.
void openDeclarationNav(QMdiArea *area) { openStandInChild(area, QStringLiteral("申报管理")); }
void openInvoiceNav(QMdiArea *area) { openStandInChild(area, QStringLiteral("发票管理")); }
void openSysManaNav(QMdiArea *area, bool) { openStandInChild(area, QStringLiteral("系统管理")); }

// ---------------------------------------------------------------- stand-in window

TFrm_StandIn::TFrm_StandIn(const QString &function, QWidget *parent) : QWidget(parent), function_(function) {
    setObjectName(QStringLiteral("TFrm_StandIn"));
    setWindowTitle(function);
    auto *text = new QLabel(notAvailableText(function), this);
    text->setObjectName(QStringLiteral("standInText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QFont f = text->font();
    // The notice is drawn two points larger than the label's inherited font.
    f.setPointSize(f.pointSize() + 2);
    text->setFont(f);
    auto *close = new QPushButton(QStringLiteral("关 闭"), this);
    close->setObjectName(QStringLiteral("standInClose"));
    // The click is only forwarded as closeRequested: a dialog host rejects on it and an MDI host
    // closes its sub-window, so the widget itself never closes.
    connect(close, &QPushButton::clicked, this, &TFrm_StandIn::closeRequested);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    // Stretch factor 1 gives the text all spare height, which keeps the button row, pushed right
    // by its stretch, at the bottom.
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    setMinimumSize(360, 160);
}

QString TFrm_StandIn::notAvailableText(const QString &function) {
    return QStringLiteral("“%1”功能尚未提供。").arg(function);
}

bool runStandInDialog(QWidget *owner, const QString &function) {
    // The dialog lives on the stack; with a null owner, as from runNetSync, it becomes a top-level
    // window.
    QDialog dlg(owner);
    dlg.setWindowTitle(function);
    // Parenting the widget to dlg destroys it together with the dialog when this function returns.
    auto *standIn = new TFrm_StandIn(function, &dlg);
    auto *layout = new QVBoxLayout(&dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(standIn);
    QObject::connect(standIn, &TFrm_StandIn::closeRequested, &dlg, &QDialog::reject);
    // exec() blocks until the close button rejects; accepted or rejected, the result is dropped
    // and false is returned.
    dlg.exec();
    return false;
}

void openStandInChild(QMdiArea *area, const QString &function) {
    // A null area returns before any widget is created, so nothing leaks.
    if (!area) return;
    // Created without a parent; addSubWindow reparents it into the sub-window.
    auto *standIn = new TFrm_StandIn(function);
    standIn->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area->addSubWindow(standIn);
    // Both the widget and its sub-window delete themselves on close, so a close request frees both
    // without any other owner.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(standIn, &TFrm_StandIn::closeRequested, sub, &QMdiSubWindow::close);
    sub->show();
}

}  // namespace qx::main
