#pragma once
// "当期数据介质导出": hands the current period's data to the bureau on a medium. The declarations
// of the open batch go into <QYBH>_trans.drg, the invoices of the current unlock date into
// U_<QYBH>_<KPD>_InvoiceInfo.zip, both in a folder the operator chooses (full build) or at the
// root of the mounted volume he chooses (second build).
#include "qx/main/DeclExport.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace qx::cellview {
class TCell;
}
namespace qx::common {
class TInvoiceTrans;
class TTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::main {

class TFrm_CurrentTransDataExp : public QWidget {
    Q_OBJECT
public:
    // Keeps the contexts (not owned; the invoice context may be null when the taxpayer issues no
    // invoices), then builds the form and fills it (FormCreate). The invoice half stays hidden
    // until SetIsFPYH(true). Raises db::Error when the open batch, its returns or the invoices of
    // the period cannot be read.
    TFrm_CurrentTransDataExp(QWidget *owner, common::TInvoiceTrans *invoice, common::TUserRight *rights,
                             common::TTrans *trans);
    ~TFrm_CurrentTransDataExp() override;

    // Shows the invoice half (tab, box) when the taxpayer issues invoices and the invoice context
    // holds a lock row; hides it otherwise.
    void SetIsFPYH(bool isFPYH);
    [[nodiscard]] bool IsFPYH() const { return isFPYH_; }

    // ---- declaration half
    void FormCreate();
    [[nodiscard]] bool isHasBatch() const { return hasBatch_; }
    void btnexpClick();     // "导出"
    void btnSelectClick();  // "选择" (full build only)
    void exportData();
    [[nodiscard]] bool exportDeclevyData(const OpenBatch &batch, QStringList &files);
    // The target folder, ending in a separator: the chosen folder, or the chosen volume's root.
    QString targetFolder() const;
    // Chooses the folder (second build: the volume whose root it is, listed when it is not yet).
    void setTargetFolder(const QString &folder);
    // The 563 values of trans.dat as the form built them.
    const QStringList &exportValues() const { return expValues_; }

    // ---- invoice half
    [[nodiscard]] bool exportInvoiceData();
    void InvoiceDataInit();
    int GetInvoicePageCount();
    int GetInvoiceDKPageCount();
    int GetPartRecordInvoice(int pageSize, int pageNo);
    int GetPartRecordInvoiceDK(int pageSize, int pageNo);
    void refreshInvoicePage();
    void refreshInvoiceDKPage();

    // ---- progress display
    void StartCross(int total);
    void StepCross(int step);
    void EndCross();

    // Shows the findings of the final checks (the check-result tree by default).
    std::function<void(QStringList &)> showCheckError;
    // Pause after each invoice written to the export (milliseconds): the [Export] InvoicePauseMs
    // setting when the form opens.
    int invoiceRowPauseMs = 20;

    // Controls.
    QTabWidget *PageControl;
    QTableWidget *tsgrd1;        // "申报数据"
    QTableWidget *tsExp;         // hidden "一般申报数据"
    QTableWidget *grd_Invoice, *grd_InvoiceDK;
    QPushButton *btnFirst, *btnPrior, *btnNext, *btnLast;
    QLineEdit *edtPage;
    QLabel *lblPageCount;
    QPushButton *btnFirstDK, *btnPriorDK, *btnNextDK, *btnLastDK;
    QLineEdit *edtPageDK;
    QLabel *lblPageCountDK;
    QLineEdit *edt_DirPath = nullptr;  // full build: "介质导出路径" with "选择"
    QPushButton *btnSelect = nullptr;
    QComboBox *dcbDrive = nullptr;     // second build: "申报输出盘符", the mounted volumes
    QPushButton *btnexp, *btnClose;
    QCheckBox *DeclevyCheckBox, *InvoiceCheckBox;
    cellview::TCell *Cell_HJBB;
    QFrame *pnCrs;
    QLabel *lblCrs;

private:
    void buildUi();
    QWidget *buildInvoiceTab();
    // The destination box of the edition, with its initial choice.
    QWidget *buildDestination(QWidget *parent);
    void tsExpFill();
    void currentDeclareDataInit();
    void showDeclarationRows();
    int loadInvoicePage(bool deduction, int pageSize, int pageNo);
    int invoicePageCount(bool deduction);
    // Brings the page number into range and loads that page; raises db::Error when it cannot be
    // read, the grid left as it was.
    void refreshPage(bool deduction);
    // refreshPage for the pager: a failure is said with its cause and the pager shows the page the
    // grid still holds.
    void turnPage(bool deduction);
    void setPagerButtons(bool deduction);

    common::TInvoiceTrans *invoice_;
    common::TUserRight *rights_;
    common::TTrans *trans_;
    bool isFPYH_ = false;
    bool hasBatch_ = false;
    QString batchId_;
    BatchMonth month_;
    std::vector<DeclarationRow> rows_;
    QStringList expValues_;
    // The refusal of a return's file the values could not be read from (empty: all were read).
    QString valuesUnread_;
    int crossTotal_ = 0, crossPos_ = 0;
    bool crossStarted_ = false;
    // The page number each grid shows (issued, deduction).
    QString shownPage_[2];
};

// Opens the form as a new window of `area`; the invoice half is shown when `isFPYH` is set and the
// invoice context holds a lock row. The window frees itself when closed.
TFrm_CurrentTransDataExp *openCurrentTransDataExp(QMdiArea *area, common::TInvoiceTrans *invoice,
                                                  common::TUserRight *rights, common::TTrans *trans, bool isFPYH);

}  // namespace qx::main
