#pragma once
// The window "接收地税局下发文件": the import of a bureau package (page " 初始化"), and the
// pages " 找回密码 " and " 修改密码 " that the login window can show instead. While an import runs
// it shows its progress as a percentage.
#include "qx/common/InvoiceDataInit.h"
#include "qx/main/ShellHooks.h"

#include "qx/ui/FormDialog.h"
#include <QPoint>
#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace qx::main {

class Tfm_ImpResult;

class TFrmRetrieve : public ui::FormDialog, public common::TImportProgress {
    Q_OBJECT
public:
    explicit TFrmRetrieve(QWidget *parent = nullptr);
    ~TFrmRetrieve() override;

    // Shows only the page of `page` and selects it (the password retrieval also takes its caption).
    void showOnly(PackageImportPage page);

    // "导入": chooses a package and imports it.
    void btnImportClick();
    // Imports the package file `path` with the login window's contexts, on DM_DB's invoice
    // connection; the result window is shown modally (through `showResult` when set).
    common::TInvoice_DataInit_Con::Outcome importPackage(const QString &path);
    std::function<void(Tfm_ImpResult &)> showResult;

    // The progress display.
    void StartCross(int total) override;
    void StepCross(int step) override;
    void EndCross() override;
    const common::TCrossState &cross() const { return cross_; }

    // The status rows and errors of the last import.
    const std::vector<common::TImpResultRows::Row> &lastRows() const { return lastRows_; }
    const QStringList &lastErrors() const { return lastErrors_; }

    QTabWidget *pages;
    QWidget *pageInit;      // " 初始化"
    QWidget *pageRetrieve;  // " 找回密码 "
    QWidget *pageChange;    // " 修改密码 "
    QLabel *lblExplain;
    QPushButton *btnImport;  // "导入"
    QPushButton *btnExit;    // "退出"
    QLineEdit *edtQuestion, *edtAnswer;       // page " 找回密码 "
    QPushButton *btnRetrieveOk, *btnRetrieveExit;
    QLineEdit *edtNewPassword, *edtConfirmPassword;  // page " 修改密码 "
    QPushButton *btnChangeOk, *btnChangeExit;
    QToolButton *btnCloseWindow;
    QFrame *progressPanel;
    QLabel *progressText;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    void buildUi();
    void showProgress();

    common::TCrossState cross_;
    std::vector<common::TImpResultRows::Row> lastRows_;
    QStringList lastErrors_;
    bool dragging_ = false;
    QPoint dragOffset_;
};

// What the login window's buttons run: the window owned by `owner`, only `page` shown, modally;
// freed afterwards.
void runRetrieve(QWidget *owner, PackageImportPage page);

// True while a package import runs. Its progress lets the windows repaint, so queued work can run
// during it; work that would close the data modules under it waits until it is over.
[[nodiscard]] bool packageImportRunning();

}  // namespace qx::main
