// The form of the network-invoicing synchronisation.
#include "qx/main/NetSync.h"
#include "qx/ui/AreaWindow.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qx::main {

using namespace qx::common;

// Builds the form and hooks the run to it: the run's caption, progress and invoicing-point
// callbacks, set at the end, drive the label, the bar and the point list. The run's fields are
// filled from the widgets only when it is started.
Tfm_PubDataSyn::Tfm_PubDataSyn(QWidget *parent) : ui::FormDialog(parent) {
    ui::keepsNoInput(this, "shows the progress of the synchronisation");
    setObjectName(QStringLiteral("Tfm_PubDataSyn"));
    setWindowTitle(QStringLiteral("同步网络开票数据"));

    // Closing the only tab rejects the dialog, through RzPageControl1Close.
    RzPageControl1 = new QTabWidget(this);
    RzPageControl1->setTabsClosable(true);
    auto *page = new QWidget;
    RzPageControl1->addTab(page, QStringLiteral(" 同步网络开票数据"));

    edt_rtpid = new QLineEdit(page);
    edt_rtpid->setObjectName(QStringLiteral("edt_rtpid"));
    // The id can be typed only when FormInit gets an empty taxpayer id and clears this flag.
    edt_rtpid->setReadOnly(true);
    edt_operator = new QLineEdit(page);
    edt_operator->setObjectName(QStringLiteral("edt_operator"));
    edt_password = new QLineEdit(page);
    edt_password->setObjectName(QStringLiteral("edt_password"));
    edt_password->setEchoMode(QLineEdit::Password);
    edt_invoicedot = new QLineEdit(page);
    edt_invoicedot->setObjectName(QStringLiteral("edt_invoicedot"));
    // The point code is never typed: cmb_invoicedotChange copies the code of the chosen point into
    // it.
    edt_invoicedot->setReadOnly(true);
    cmb_invoicedot = new QComboBox(page);
    cmb_invoicedot->setObjectName(QStringLiteral("cmb_invoicedot"));
    lbl_Cap = new QLabel(QStringLiteral("正在同步核定信息"), page);
    lbl_Cap->setObjectName(QStringLiteral("lbl_Cap"));
    progressbar_inv = new QProgressBar(page);
    progressbar_inv->setObjectName(QStringLiteral("progressbar_inv"));
    progressbar_inv->setRange(0, 100);
    progressbar_inv->setValue(0);

    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("纳税人编号:"), edt_rtpid);
    fields->addRow(QStringLiteral("网络开票操作员:"), edt_operator);
    fields->addRow(QStringLiteral("密码:"), edt_password);
    fields->addRow(QStringLiteral("开票点代码:"), edt_invoicedot);
    fields->addRow(QStringLiteral("开票点名称:"), cmb_invoicedot);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->addLayout(fields);
    pageLayout->addWidget(lbl_Cap);
    pageLayout->addWidget(progressbar_inv);
    pageLayout->addStretch();

    RzPanel2 = new QWidget(this);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    btnImp = new QPushButton(QStringLiteral("同步"), RzPanel2);
    btnImp->setObjectName(QStringLiteral("btnImp"));
    btn_Close = new QPushButton(QStringLiteral("退出"), RzPanel2);
    btn_Close->setObjectName(QStringLiteral("btn_Close"));
    auto *buttons = new QHBoxLayout(RzPanel2);
    buttons->addStretch();
    buttons->addWidget(btnImp);
    buttons->addWidget(btn_Close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(RzPageControl1, 1);
    layout->addWidget(RzPanel2);
    setMinimumSize(460, 320);

    // The timer runs only in autoMode, started by FormInit. It fires once, because tm1Timer stops
    // it, and then starts the run 2000 ms after the form is set up.
    tm1 = new QTimer(this);
    tm1->setInterval(2000);

    connect(btnImp, &QPushButton::clicked, this, &Tfm_PubDataSyn::btnImpClick);
    connect(btn_Close, &QPushButton::clicked, this, &Tfm_PubDataSyn::btn_CloseClick);
    connect(RzPageControl1, &QTabWidget::tabCloseRequested, this, &Tfm_PubDataSyn::RzPageControl1Close);
    connect(tm1, &QTimer::timeout, this, &Tfm_PubDataSyn::tm1Timer);
    connect(cmb_invoicedot, &QComboBox::currentIndexChanged, this, &Tfm_PubDataSyn::cmb_invoicedotChange);
    // Leaving the taxpayer id field calls edt_rtpidExit, through eventFilter.
    edt_rtpid->installEventFilter(this);

    sync_.onCaption = [this](const QString &text) {
        lbl_Cap->setText(text);
        // The run is called straight from btnImpClick and blocks, so each step's caption is
        // painted now rather than when the run returns.
        lbl_Cap->repaint();
    };
    sync_.onProgress = [this](int percent) { progressbar_inv->setValue(percent); };
    // DoB121 calls this after it has refilled sync_.invoicingPoints.
    sync_.onInvoicingPoints = [this] { fillPoints(); };
}

Tfm_PubDataSyn::~Tfm_PubDataSyn() = default;

bool Tfm_PubDataSyn::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edt_rtpid && event->type() == QEvent::FocusOut) edt_rtpidExit();
    // The event is only watched and then passed on, so the field still loses focus as usual.
    return QDialog::eventFilter(watched, event);
}

void Tfm_PubDataSyn::fillPoints() {
    // The signal block keeps the clear and the adds from firing cmb_invoicedotChange. Index -1
    // leaves no point chosen, so the run refuses to start until the operator picks one.
    const QSignalBlocker block(cmb_invoicedot);
    cmb_invoicedot->clear();
    for (const TPubDataSync::InvoicingPoint &p : sync_.invoicingPoints) cmb_invoicedot->addItem(p.name);
    cmb_invoicedot->setCurrentIndex(-1);
    edt_invoicedot->clear();
}

// Expects taxpayerId and autoMode to be set first, as runPubDataSync does. It resets the point
// list and then fills it from the client's approval or from the bureau.
void Tfm_PubDataSyn::FormInit() {
    sync_.invoicingPoints.clear();
    {
        const QSignalBlocker block(cmb_invoicedot);
        cmb_invoicedot->clear();
    }
    edt_rtpid->setText(taxpayerId);
    sync_.taxpayerId = taxpayerId;
    if (taxpayerId.isEmpty()) {
        edt_rtpid->setReadOnly(false);
        QPalette p = edt_rtpid->palette();
        p.setColor(QPalette::Base, Qt::white);
        edt_rtpid->setPalette(p);
    }
    std::unique_ptr<TConfirmRec> approval;
    bool approvalRead = true;
    // The approval is looked for only when the taxpayer has a database file and the invoice
    // connection can be pointed at it.
    if (TInvoiceCommonClass::isHasDBFile(taxpayerId) && TInvoiceCommonClass::PointInvoiceDb(taxpayerId)) {
        // An approval that cannot be read is no client without one: no point is offered, and the
        // operator reads why (the run refuses to start without a point).
        approvalRead = common::sayingFailure(QStringLiteral("读取发票核定信息失败！"), [&] {
            approval = TInvoiceCommonClass::GetConfirmRec(DM_DB->AC_Sys_Invoice());
        });
    }
    if (!approvalRead) {
        // The list stays empty and disabled, so pointChosen is false and Run refuses.
        cmb_invoicedot->setEnabled(false);
    } else if (approval) {
        // The point of the approval on the client; it is not chosen again.
        const QSignalBlocker block(cmb_invoicedot);
        // There is exactly one point, at index 0, so the code field and sync_.invoicingPoints
        // agree.
        sync_.invoicingPoints = {{approval->INVOICE_DOT, approval->INVOICE_DOTNAME}};
        cmb_invoicedot->addItem(approval->INVOICE_DOTNAME);
        cmb_invoicedot->setCurrentIndex(0);
        edt_invoicedot->setText(approval->INVOICE_DOT);
        cmb_invoicedot->setEnabled(false);
    } else {
        // No approval on the client (no database, or none in it): the bureau names the
        // taxpayer's points. Without a taxpayer number they are fetched once it is typed.
        // dropped: the points' request says its failure, the list then stays empty; it writes nothing
        if (!taxpayerId.isEmpty()) (void)sync_.SendReport(QStringLiteral("B121"));
        cmb_invoicedot->setEnabled(true);
    }
    if (autoMode) tm1->start();
}

void Tfm_PubDataSyn::tm1Timer() {
    tm1->stop();
    btnImpClick();
}

void Tfm_PubDataSyn::btnImpClick() {
    btnImp->setEnabled(false);
    // The run trims and checks these fields itself and reports any that are empty. pointChosen is
    // only whether an entry is selected.
    sync_.taxpayerId = edt_rtpid->text();
    sync_.user = edt_operator->text();
    sync_.password = edt_password->text();
    sync_.invoicingPoint = edt_invoicedot->text();
    sync_.pointChosen = cmb_invoicedot->currentIndex() >= 0;
    const bool ok = sync_.Run();
    if (ok) {
        // Run has trimmed sync_.taxpayerId, so the form keeps the trimmed id.
        taxpayerId = sync_.taxpayerId;
        // After a successful run the point stays fixed, as it does when an approval was read.
        cmb_invoicedot->setEnabled(false);
        if (autoMode) {
            accept();
            return;
        }
    }
    // In autoMode the button stays disabled, and the dialog closes either way: accepted on
    // success, rejected on failure.
    if (!autoMode) btnImp->setEnabled(true);
    if (autoMode && !ok) reject();
}

void Tfm_PubDataSyn::edt_rtpidExit() {
    const QString text = edt_rtpid->text().trimmed();
    // This warns on every focus-out while the field is empty, even if the field is read-only.
    if (text.isEmpty()) {
        ui::dialogs().showMessage(QStringLiteral("纳税人编号不能为空"));
        return;
    }
    // A read-only field holds the id given by the caller, and FormInit has already handled its
    // points.
    if (edt_rtpid->isReadOnly()) return;
    taxpayerId = text;
    // Both copies are set because SendReport reads sync_.taxpayerId, and the form keeps its own
    // copy for the next FormInit.
    sync_.taxpayerId = text;
    // dropped: the points' request says its failure, the list then stays empty; it writes nothing
    (void)sync_.SendReport(QStringLiteral("B121"));
    cmb_invoicedot->setEnabled(true);
}

void Tfm_PubDataSyn::cmb_invoicedotChange() {
    const int i = cmb_invoicedot->currentIndex();
    // The bounds check covers index -1 after a clear and any mismatch between the combo and the
    // list.
    if (i >= 0 && i < int(sync_.invoicingPoints.size())) edt_invoicedot->setText(sync_.invoicingPoints[size_t(i)].code);
}

void Tfm_PubDataSyn::btn_CloseClick() { reject(); }

void Tfm_PubDataSyn::RzPageControl1Close() { reject(); }

// Runs the form modally and returns whether it was accepted.
bool runPubDataSyn(const NetSyncRequest &request) {
    Tfm_PubDataSyn form(nullptr);
    form.taxpayerId = request.taxpayerId;
    form.autoMode = request.fromLogin;
    if (request.fromLogin) {
        // Run from the login: the operator logged in already; the form runs by itself.
        form.edt_operator->setText(request.user);
        form.edt_password->setText(request.password);
        form.edt_operator->setEnabled(false);
        form.edt_password->setEnabled(false);
        form.btnImp->setEnabled(false);
        form.RzPanel2->hide();
    }
    form.FormInit();
    return form.exec() == QDialog::Accepted;
}

}  // namespace qx::main
