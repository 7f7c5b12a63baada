#pragma once
// The small result dialog of an invoice data check: a caption over a tree of findings.
#include "qx/ui/FormDialog.h"
#include <QStringList>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace qx::common {

class TFrm_CheckInvoiceData : public ui::FormDialog {
public:
    explicit TFrm_CheckInvoiceData(QWidget *parent = nullptr);

    // Adds a root node "发票信息-" + title with one child per message.
    void initCheckResult(const QStringList &messages, const QString &title);
    // Sets the caption from the tree (also done whenever the dialog is shown).
    void updateCaption();

    QLabel *lbcaption = nullptr;
    QTreeWidget *RzTVCheck = nullptr;
    QPushButton *btnClose = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
};

}  // namespace qx::common
