/*
 * A frameless dialog with three tab pages (package import, password retrieval and password change)
 * that imports a zip package and shows the import's progress. buildUi creates every page once.
 * showOnly then leaves a single tab visible before exec, and the tab strip doubles as a title bar
 * for dragging the window. The import button picks a file, and importPackage runs
 * TInvoice_DataInit_Con on the calling thread. StartCross, StepCross and EndCross update a centred
 * percentage panel, pumping paint events so it is drawn during the long run. A file-level counter
 * lets other code ask whether an import is underway.
 */
#include "qx/main/Retrieve.h"
#include "shell/EditionSeam.h"
#include "qx/ui/AreaWindow.h"

#include "qx/common/DataModules.h"
#include "qx/main/ImpResult.h"
#include "qx/main/LoginWindow.h"
#include "qx/ui/Dialogs.h"

#include <QEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx::main {

TFrmRetrieve::TFrmRetrieve(QWidget *parent) : ui::FormDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    ui::keepsNoInput(this, "shows the progress of a restore");
    setObjectName(QStringLiteral("FrmRetrieve"));
    setWindowTitle(QStringLiteral("接收地税局下发文件"));
    buildUi();
}

TFrmRetrieve::~TFrmRetrieve() = default;

void TFrmRetrieve::buildUi() {
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    // The filter lets eventFilter turn presses and drags on the tab strip into window moves.
    pages->tabBar()->installEventFilter(this);

    // Page " 初始化": the import.
    pageInit = new QWidget;
    pageInit->setObjectName(QStringLiteral("pageInit"));
    lblExplain = new QLabel(QStringLiteral("    请在相应路径下选择地税局下发文件,地税局下发\n文件可到主管地税局获取。"), pageInit);
    lblExplain->setObjectName(QStringLiteral("lblExplain"));
    btnImport = new QPushButton(QStringLiteral("导入"), pageInit);
    btnImport->setObjectName(QStringLiteral("btnImport"));
    btnExit = new QPushButton(QStringLiteral("退出"), pageInit);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    connect(btnImport, &QPushButton::clicked, this, [this] { btnImportClick(); });
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    {
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(btnImport);
        buttons->addWidget(btnExit);
        auto *l = new QVBoxLayout(pageInit);
        l->setContentsMargins(16, 16, 16, 12);
        l->addWidget(lblExplain);
        l->addStretch();
        l->addLayout(buttons);
    }

    // Page " 找回密码 ": question and answer; its OK button does nothing.
    pageRetrieve = new QWidget;
    pageRetrieve->setObjectName(QStringLiteral("pageRetrieve"));
    edtQuestion = new QLineEdit(pageRetrieve);
    edtQuestion->setObjectName(QStringLiteral("edtQuestion"));
    edtAnswer = new QLineEdit(pageRetrieve);
    edtAnswer->setObjectName(QStringLiteral("edtAnswer"));
    btnRetrieveOk = new QPushButton(QStringLiteral("确定"), pageRetrieve);
    btnRetrieveOk->setObjectName(QStringLiteral("btnRetrieveOk"));
    btnRetrieveExit = new QPushButton(QStringLiteral("退出"), pageRetrieve);
    btnRetrieveExit->setObjectName(QStringLiteral("btnRetrieveExit"));
    connect(btnRetrieveExit, &QPushButton::clicked, this, &QDialog::reject);
    {
        auto *g = new QGridLayout(pageRetrieve);
        g->addWidget(new QLabel(QStringLiteral("问题："), pageRetrieve), 0, 0);
        g->addWidget(edtQuestion, 0, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("答案："), pageRetrieve), 1, 0);
        g->addWidget(edtAnswer, 1, 1, 1, 2);
        g->setRowStretch(2, 1);
        g->addWidget(btnRetrieveOk, 3, 1);
        g->addWidget(btnRetrieveExit, 3, 2);
    }

    // Page " 修改密码 ": new password and its confirmation; its OK button does nothing.
    pageChange = new QWidget;
    pageChange->setObjectName(QStringLiteral("pageChange"));
    edtNewPassword = new QLineEdit(pageChange);
    edtNewPassword->setObjectName(QStringLiteral("edtNewPassword"));
    edtNewPassword->setEchoMode(QLineEdit::Password);
    edtConfirmPassword = new QLineEdit(pageChange);
    edtConfirmPassword->setObjectName(QStringLiteral("edtConfirmPassword"));
    edtConfirmPassword->setEchoMode(QLineEdit::Password);
    btnChangeOk = new QPushButton(QStringLiteral("确定"), pageChange);
    btnChangeOk->setObjectName(QStringLiteral("btnChangeOk"));
    btnChangeExit = new QPushButton(QStringLiteral("退出"), pageChange);
    btnChangeExit->setObjectName(QStringLiteral("btnChangeExit"));
    connect(btnChangeExit, &QPushButton::clicked, this, &QDialog::reject);
    {
        auto *g = new QGridLayout(pageChange);
        g->addWidget(new QLabel(QStringLiteral("新密码："), pageChange), 0, 0);
        g->addWidget(edtNewPassword, 0, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("确认密码："), pageChange), 1, 0);
        g->addWidget(edtConfirmPassword, 1, 1, 1, 2);
        g->setRowStretch(2, 1);
        g->addWidget(btnChangeOk, 3, 1);
        g->addWidget(btnChangeExit, 3, 2);
    }

    pages->addTab(pageInit, QStringLiteral(" 初始化"));
    pages->addTab(pageRetrieve, QStringLiteral(" 找回密码 "));
    pages->addTab(pageChange, QStringLiteral(" 修改密码 "));

    // The window has no caption bar: a close button of its own beside the page strip.
    btnCloseWindow = new QToolButton(this);
    btnCloseWindow->setObjectName(QStringLiteral("btnCloseWindow"));
    btnCloseWindow->setText(QStringLiteral("×"));
    btnCloseWindow->setAutoRaise(true);
    connect(btnCloseWindow, &QToolButton::clicked, this, &QDialog::reject);
    pages->setCornerWidget(btnCloseWindow, Qt::TopRightCorner);

    // The progress display in the middle of the window.
    progressPanel = new QFrame(this);
    progressPanel->setObjectName(QStringLiteral("progressPanel"));
    progressPanel->setFrameShape(QFrame::StyledPanel);
    progressPanel->setAutoFillBackground(true);
    progressText = new QLabel(QStringLiteral("0%"), progressPanel);
    progressText->setObjectName(QStringLiteral("progressText"));
    progressText->setAlignment(Qt::AlignCenter);
    auto *pl = new QVBoxLayout(progressPanel);
    pl->addWidget(progressText);
    progressPanel->setFixedSize(120, 44);
    // The panel stays hidden until cross_ reports itself visible in showProgress.
    progressPanel->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(pages);
    // The progress panel is outside the layout; showProgress places it by hand over the pages.
    resize(380, 220);
}

void TFrmRetrieve::showOnly(PackageImportPage page) {
    // Any page value other than RetrievePassword keeps the import page, so showOnly never leaves
    // the password-change tab visible.
    QWidget *keep = page == PackageImportPage::RetrievePassword ? pageRetrieve : pageInit;
    if (page == PackageImportPage::RetrievePassword) setWindowTitle(QStringLiteral("找回密码"));
    // Hidden tabs stay in the tab widget, so their indices remain 0 to 2.
    for (int i = 0; i < pages->count(); ++i) pages->setTabVisible(i, pages->widget(i) == keep);
    pages->setCurrentWidget(keep);
}

void TFrmRetrieve::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // The page shown carries the window's caption.
    pages->setTabText(pages->currentIndex(), QLatin1Char(' ') + windowTitle());
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

bool TFrmRetrieve::eventFilter(QObject *watched, QEvent *e) {
    // Dragging the page strip moves the window.
    if (watched == pages->tabBar()) {
        if (e->type() == QEvent::MouseButtonPress) {
            auto *m = static_cast<QMouseEvent *>(e);
            if (m->button() == Qt::LeftButton) {
                dragging_ = true;
                // Offset from the window's frame corner to the cursor; keeping it fixed during
                // moves makes the window follow the cursor without jumping.
                dragOffset_ = m->globalPosition().toPoint() - frameGeometry().topLeft();
            }
        } else if (e->type() == QEvent::MouseMove && dragging_) {
            move(static_cast<QMouseEvent *>(e)->globalPosition().toPoint() - dragOffset_);
        } else if (e->type() == QEvent::MouseButtonRelease) {
            // A release of any button ends the drag.
            dragging_ = false;
        }
    }
    // Events are passed on rather than consumed, so a press on a tab still switches pages as
    // usual.
    return QDialog::eventFilter(watched, e);
}

void TFrmRetrieve::btnImportClick() {
    const QString path = ui::dialogs().openFileName(QString(), QString(), QStringLiteral("Zip files (*.zip)"));
    if (path.isEmpty()) return;
    // The check ignores case and looks for .zip anywhere in the trimmed path, not only at its end.
    if (!path.trimmed().toUpper().contains(QStringLiteral(".ZIP"))) {
        ui::dialogs().warn(QStringLiteral("请选择正确的初始化文件"));
        return;
    }
    importPackage(path);
}

namespace {
// Counts importPackage calls in progress; packageImportRunning reports whether any is.
int importsRunning = 0;
}  // namespace

bool packageImportRunning() { return importsRunning > 0; }

common::TInvoice_DataInit_Con::Outcome TFrmRetrieve::importPackage(const QString &path) {
    using Outcome = common::TInvoice_DataInit_Con::Outcome;
    // The guard decrements on every way out of importPackage, including the early Refused return
    // and exceptions, so the count never stays raised.
    struct Running {
        Running() { ++importsRunning; }
        ~Running() { --importsRunning; }
    } running;
    // Earlier results are cleared first, so after a refusal callers see nothing left from a
    // previous run.
    lastRows_.clear();
    lastErrors_.clear();
    if (!common::DM_DB) return Outcome::Refused;
    common::TInvoice_DataInit_Con con(GTrans_Invoice, GUserRight, GTrans);
    con.versionMatches = &edition::packageVersionMatches;
    // Each result window created during the import is a Tfm_ImpResult whose ShowModal goes to
    // showResult instead of exec.
    con.makeResultWindow = [this]() -> std::unique_ptr<common::TImpResultRows> {
        auto w = std::make_unique<Tfm_ImpResult>();
        w->onShowModal = showResult;
        return w;
    };
    const Outcome outcome = con.LoadFromCSHFile(path, *common::DM_DB, this);
    // A run may produce no result window; then lastRows_ stays empty while the errors are still
    // copied.
    if (con.result()) lastRows_ = con.result()->rows();
    lastErrors_ = con.errors().errors();
    return outcome;
}

void TFrmRetrieve::showProgress() {
    progressText->setText(cross_.percentText() + QLatin1Char('%'));
    progressPanel->setVisible(cross_.visible());
    if (cross_.visible()) {
        // Centres the panel in the dialog: at 380 by 220 with the 120 by 44 panel it lands at
        // (130, 88).
        progressPanel->move((width() - progressPanel->width()) / 2, (height() - progressPanel->height()) / 2);
        progressPanel->raise();
    }
    // repaint draws immediately instead of waiting for the event loop, which the running import
    // does not return to between steps.
    repaint();
    // The import runs on this thread for seconds: let every window of the program repaint at
    // each step (paint and expose events only; the operator's input waits).
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Each of these three methods changes the progress state first and then redraws, so the panel
// always shows the state just set.
void TFrmRetrieve::StartCross(int total) {
    cross_.start(total);
    showProgress();
}

void TFrmRetrieve::StepCross(int step) {
    cross_.step(step);
    showProgress();
}

void TFrmRetrieve::EndCross() {
    cross_.end();
    showProgress();
}

// The dialog lives on the stack and is destroyed once exec returns.
void runRetrieve(QWidget *owner, PackageImportPage page) {
    TFrmRetrieve w(owner);
    w.showOnly(page);
    w.exec();
}

}  // namespace qx::main
