/*
 * A modal, frameless prompt shown before printing asks the operator to insert the invoice with the
 * current number, which the caller writes into edt_CurStartCode. 打印, Enter or Ctrl+P accept the
 * dialog, and 取消 or Ctrl+E reject it, so the caller reads the outcome from exec(). The dialog is
 * centred on its owner's window.
 */
#include "qx/invoice/PrintHint.h"

#include <QAction>
#include "qx/ui/AreaWindow.h"
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::invoice {

Tfm_PrintHint::Tfm_PrintHint(QWidget *owner) : ui::FormDialog(owner, Qt::Dialog | Qt::FramelessWindowHint) {
    ui::keepsNoInput(this, "a prompt before printing");
    setWindowTitle(QStringLiteral("发票打印"));
    setFixedSize(287, 175);
    setModal(true);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *panel = new QFrame(this);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Raised);
    outer->addWidget(panel);

    auto *layout = new QVBoxLayout(panel);
    lbl_Hint = new QLabel(QStringLiteral("请放入当前票号的发票"), panel);
    QFont big = lbl_Hint->font();
    // Five points larger than the label's own font, and bold.
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    lbl_Hint->setFont(big);
    lbl_Hint->setStyleSheet(QStringLiteral("color: navy;"));
    lbl_Hint->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_Hint);

    auto *numberRow = new QHBoxLayout;
    numberRow->addWidget(new QLabel(QStringLiteral("当前票号："), panel));
    edt_CurStartCode = new QLineEdit(panel);
    edt_CurStartCode->setObjectName(QStringLiteral("edt_CurStartCode"));
    // Read-only: the number is shown, not entered.
    edt_CurStartCode->setReadOnly(true);
    numberRow->addWidget(edt_CurStartCode, 1);
    layout->addLayout(numberRow);

    auto *buttons = new QHBoxLayout;
    btn_DOIT = new QPushButton(QStringLiteral("打印(&P)"), panel);
    btn_close = new QPushButton(QStringLiteral("取消(&E)"), panel);
    // Default button, so Enter prints.
    btn_DOIT->setDefault(true);
    buttons->addStretch(1);
    buttons->addWidget(btn_DOIT);
    buttons->addWidget(btn_close);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    connect(btn_DOIT, &QPushButton::clicked, this, &Tfm_PrintHint::btn_DOITClick);
    connect(btn_close, &QPushButton::clicked, this, &Tfm_PrintHint::btn_closeClick);
    // The shortcuts live on actions added to the dialog, so they work while any of its widgets has
    // focus, alongside the buttons' Alt mnemonics.
    auto *printAction = new QAction(this);
    printAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(printAction, &QAction::triggered, this, &Tfm_PrintHint::btn_DOITClick);
    addAction(printAction);
    auto *cancelAction = new QAction(this);
    cancelAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(cancelAction, &QAction::triggered, this, &Tfm_PrintHint::btn_closeClick);
    addAction(cancelAction);

    // Centred on the window it belongs to.
    if (QWidget *w = owner ? owner->window() : nullptr) move(w->geometry().center() - rect().center());
}

void Tfm_PrintHint::btn_DOITClick() { accept(); }
void Tfm_PrintHint::btn_closeClick() { reject(); }

}  // namespace qx::invoice
