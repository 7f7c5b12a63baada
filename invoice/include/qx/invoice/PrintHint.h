#pragma once
// The paper prompt before an invoice is printed: "请放入当前票号的发票" with the number to put in.
// 打印(&P) (or Ctrl+P) closes it with OK, 取消(&E) (or Ctrl+E) with Cancel.
#include "qx/ui/FormDialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::invoice {

class Tfm_PrintHint : public ui::FormDialog {
    Q_OBJECT
public:
    explicit Tfm_PrintHint(QWidget *owner = nullptr);

    QLabel *lbl_Hint = nullptr;           // "请放入当前票号的发票"
    QLineEdit *edt_CurStartCode = nullptr;  // the number to put in (read-only)
    QPushButton *btn_DOIT = nullptr;      // "打印(&P)"
    QPushButton *btn_close = nullptr;     // "取消(&E)"

    void btn_DOITClick();
    void btn_closeClick();
};

}  // namespace qx::invoice
