#pragma once
// "历史数据介质导出": writes <QYBH>_trans.drg for any declaration batch the operator picks from a
// date range, also one exported before, into a folder the operator chooses (typically removable
// media taken to the bureau).
#include "qx/main/DeclExport.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QDateEdit;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qx::cellview {
class TCell;
}
namespace qx::common {
class TTrans;
}

namespace qx::main {

class TFrm_TRANSDATAEXPTMP : public QWidget {
    Q_OBJECT
public:
    // Keeps the taxpayer context (not owned) and becomes Frm_TRANSDATAEXPTMP.
    TFrm_TRANSDATAEXPTMP(QWidget *owner, common::TTrans *trans);
    // Clears Frm_TRANSDATAEXPTMP when it names this form.
    ~TFrm_TRANSDATAEXPTMP() override;

    // The date range: the first and the last day of the previous month.
    void FormActivate();
    void btnSearchClick();                            // "查询"
    void tgMainRowChanged(int oldRow, int newRow);    // lists the batch in `newRow`
    void btnexpClick();                               // "导出"
    void btnCloseClick();                             // "退出"
    void btnSelectClick();                            // "选择": the output folder

    // The output folder, ending in a separator (the home folder until the operator chooses one).
    QString targetFolder() const;
    void setTargetFolder(const QString &folder);
    // The 563 values of trans.dat for the batch listed last.
    const QStringList &exportValues() const { return expValues_; }
    // The month text of the batch listed last ("yyyym").
    QString monthText() const { return month_.text; }

    // Shows the findings of the final checks (the check-result tree by default).
    std::function<void(QStringList &)> showCheckError;

    QDateEdit *dtpBegin, *dtpEnd;
    QPushButton *btnSearch, *btnexp, *btnClose, *btnSelect;
    QTableWidget *tgMain;   // batches
    QTableWidget *tgsub;    // declarations of the current batch
    QTableWidget *tsExp;    // hidden "一般申报数据"
    QTabWidget *PageControl;
    QLineEdit *edtOutput;   // "申报输出盘符": the output folder
    cellview::TCell *Cell_HJBB;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void buildUi();
    void showOldDeclareData(int row);
    void tsExpShow();
    QString currentBatchId() const;

    common::TTrans *trans_;
    BatchMonth month_;
    std::vector<DeclarationRow> rows_;
    QStringList expValues_;
};

extern TFrm_TRANSDATAEXPTMP *Frm_TRANSDATAEXPTMP;

// Opens the form as a new window of `area`, maximised; it frees itself when closed.
TFrm_TRANSDATAEXPTMP *openTransDataExpTmp(QMdiArea *area, common::TTrans *trans);

}  // namespace qx::main
