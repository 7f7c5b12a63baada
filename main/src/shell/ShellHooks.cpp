/*
 * Opens the declaration, invoice and system-management panels in an MDI area, and shows a window
 * saying a function is not available, either as a modal dialog or as an MDI child. Each panel gets
 * the area's top window as parent together with the global transaction and user-right objects. The
 * not-available window only emits closeRequested from its button, and each host connects that to
 * its own way of closing.
 */
#include "qx/main/ShellHooks.h"
#include "qx/main/Retrieve.h"

#include "qx/common/InvoiceTrans.h"
#include "qx/main/DeclNav.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/MainFrm.h"
#include "qx/main/SysManaNav.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::main {

// ---------------------------------------------------------------- what opens what

void openPackageImport(QWidget *owner, PackageImportPage page) { runRetrieve(owner, page); }

void openDeclarationNav(QMdiArea *area) {
    // Falls back to the global main frame when the area is null or its window is not a main frame;
    // IsFPYH is read only when a main window was found.
    auto *mainWindow = area ? qobject_cast<TFrm_MainFrm *>(area->window()) : nullptr;
    if (!mainWindow) mainWindow = Frm_MainFrm;
    enterDeclarations(area, mainWindow, GTrans, GUserRight, mainWindow && mainWindow->IsFPYH);
}

void openInvoiceNav(QMdiArea *area) {
    auto *panel = new TFrm_InvoiceNav(area ? area->window() : nullptr, GTrans_Invoice, GUserRight, GTrans);
    // Rights are applied before the panel is shown, so it appears already limited.
    panel->SetUserRight();
    panel->showIn(area);
}

void openSysManaNav(QMdiArea *area, bool isFPYH) {
    auto *panel = new TFrm_SysManaNav(area ? area->window() : nullptr, GTrans_Invoice, GUserRight, GTrans);
    panel->IsFPYH = isFPYH;
    // The system administrator and a taxpayer without invoices keep every item.
    if (isFPYH && !(GUserRight && GUserRight->USERTYPE == QLatin1String("0"))) panel->SetUserRight();
    panel->SetIsFPYH();
    panel->showIn(area);
}

// ---------------------------------------------------------------- stand-in window

TFrm_StandIn::TFrm_StandIn(const QString &function, QWidget *parent) : QWidget(parent), function_(function) {
    setObjectName(QStringLiteral("TFrm_StandIn"));
    setWindowTitle(function);
    auto *text = new QLabel(notAvailableText(function), this);
    text->setObjectName(QStringLiteral("standInText"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    QFont f = text->font();
    f.setPointSize(f.pointSize() + 2);
    text->setFont(f);
    auto *close = new QPushButton(QStringLiteral("关 闭"), this);
    close->setObjectName(QStringLiteral("standInClose"));
    // The window does not close itself; whoever hosts it decides what closing means.
    connect(close, &QPushButton::clicked, this, &TFrm_StandIn::closeRequested);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addWidget(text, 1);
    layout->addLayout(buttons);
    setMinimumSize(360, 160);
}

QString TFrm_StandIn::notAvailableText(const QString &function) {
    return QStringLiteral("“%1”功能尚未提供。").arg(function);
}

bool runStandInDialog(QWidget *owner, const QString &function) {
    QDialog dlg(owner);
    dlg.setWindowTitle(function);
    // Owned by the dialog, so it is destroyed when the dialog goes out of scope at the end of this
    // function.
    auto *standIn = new TFrm_StandIn(function, &dlg);
    auto *layout = new QVBoxLayout(&dlg);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(standIn);
    QObject::connect(standIn, &TFrm_StandIn::closeRequested, &dlg, &QDialog::reject);
    dlg.exec();
    // Returns false whatever way the dialog was closed.
    return false;
}

void openStandInChild(QMdiArea *area, const QString &function) {
    // With no area nothing is created, so nothing is left without an owner.
    if (!area) return;
    auto *standIn = new TFrm_StandIn(function);
    standIn->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = area->addSubWindow(standIn);
    // Closing the subwindow deletes it and its child, so the button's close frees both.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(standIn, &TFrm_StandIn::closeRequested, sub, &QMdiSubWindow::close);
    sub->show();
}

}  // namespace qx::main
