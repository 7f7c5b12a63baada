/*
 * Shows invoice check messages in a tree: each initCheckResult call adds one expanded root titled
 * "发票信息-" plus the given title, with one child per message. The tree is never cleared, so calls
 * accumulate. On each show, the caption reports success only when the tree has no root.
 */
#include "qx/common/InvoiceCheckDialog.h"

#include <QHBoxLayout>
#include "qx/ui/AreaWindow.h"
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::common {

TFrm_CheckInvoiceData::TFrm_CheckInvoiceData(QWidget *parent) : ui::FormDialog(parent) {
    ui::keepsNoInput(this, "shows the results of a check");
    setWindowTitle(QStringLiteral("校验结果"));
    lbcaption = new QLabel(this);
    RzTVCheck = new QTreeWidget(this);
    RzTVCheck->setHeaderHidden(true);
    RzTVCheck->setEditTriggers(QAbstractItemView::NoEditTriggers);
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    // Close accepts the dialog, so exec() returns QDialog::Accepted.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lbcaption);
    layout->addWidget(RzTVCheck, 1);
    layout->addLayout(buttons);
    resize(420, 320);
}

// A root is added even when messages is empty, and that alone makes the caption report errors.
void TFrm_CheckInvoiceData::initCheckResult(const QStringList &messages, const QString &title) {
    auto *root = new QTreeWidgetItem(RzTVCheck, QStringList(QStringLiteral("发票信息-") + title));
    for (const QString &m : messages) new QTreeWidgetItem(root, QStringList(m));
    root->setExpanded(true);
}

void TFrm_CheckInvoiceData::updateCaption() {
    lbcaption->setText(RzTVCheck->topLevelItemCount() == 0 ? QStringLiteral("数据校验成功!")
                                                          : QStringLiteral("数据校验有误,错误信息如下:"));
}

void TFrm_CheckInvoiceData::showEvent(QShowEvent *event) {
    updateCaption();
    QDialog::showEvent(event);
}

}  // namespace qx::common
