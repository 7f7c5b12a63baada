#pragma once
// The result window of a bureau package import ("初始化结果"): one status row per kind of content
// with a glyph for its state, and the tree of error messages.
#include "qx/common/InvoiceDataInit.h"

#include "qx/ui/FormDialog.h"
#include <QPixmap>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace qx::main {

class Tfm_ImpResult : public ui::FormDialog, public common::TImpResultRows {
    Q_OBJECT
public:
    explicit Tfm_ImpResult(QWidget *parent = nullptr);
    ~Tfm_ImpResult() override;

    // Fills the error tree (page "查看错误").
    void ShowErrors(const common::TErrorInfo &errors) override;
    // Shows the window modally; `onShowModal`, when set, is called instead (tests).
    void ShowModal() override;
    std::function<void(Tfm_ImpResult &)> onShowModal;

    // The glyph of a state: 0 imported, 2 failed, 4 no data.
    static QPixmap glyph(int state);

    // The widgets of the status rows, in the order added.
    struct RowWidgets {
        int key = 0;
        QLabel *glyph = nullptr;
        QLabel *caption = nullptr;
    };
    const std::vector<RowWidgets> &rowWidgets() const { return widgets_; }

    QTabWidget *pages;
    QWidget *pageConfirm;  // "导入信息确认"
    QWidget *pageErrors;   // "查看错误"
    QTreeWidget *TVError;
    QPushButton *btnClose;  // "关闭"

protected:
    void rowsChanged() override;
    void showEvent(QShowEvent *e) override;

private:
    std::vector<RowWidgets> widgets_;
};

}  // namespace qx::main
