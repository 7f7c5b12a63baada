#include "qx/main/LoginWindow.h"
#include "login/LoginStore.h"
#include "qx/ui/AreaWindow.h"

#include "qx/ProgramFolder.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/main/LoginChecks.h"
#include "qx/main/MainFrm.h"
#include "qx/main/ProcessCheck.h"
#include "qx/main/Retrieve.h"
#include "qx/main/Shell.h"
#include "qx/main/UpdateCheck.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qx::main {

using common::DM_DB;
using common::DM_MDB;
using common::TInvoiceCommonClass;

TfrmMain *frmMain = nullptr;
common::TTrans *GTrans = nullptr;
common::TInvoiceTrans *GTrans_Invoice = nullptr;
common::TUserRight *GUserRight = nullptr;

namespace {
constexpr int kBannerHeight = 92;
const QString kOnlyAdmin = QStringLiteral("只有系统操作员才能进行该删除操作！");
const QString kLoginChooseTaxpayer = QStringLiteral("请选择纳税人编号！");
}  // namespace

// ---------------------------------------------------------------- creation

TfrmMain::TfrmMain(QWidget *parent) : ui::FormDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    ui::keepsNoInput(this, "a single entry: logging in");
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(applicationTitle());
    buildUi();
    if (!GTrans) GTrans = new common::TTrans();
    if (!GTrans_Invoice && DM_DB) GTrans_Invoice = new common::TInvoiceTrans(*DM_DB);
    if (!GUserRight) GUserRight = new common::TUserRight();
}

TfrmMain::~TfrmMain() {
    delete GTrans;
    GTrans = nullptr;
    delete GTrans_Invoice;
    GTrans_Invoice = nullptr;
    delete GUserRight;
    GUserRight = nullptr;
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::buildUi() {
    setFixedSize(580, 400);
    auto mkEdit = [this](const char *name, bool readOnly) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        if (readOnly) e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    auto mkButton = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setDefault(false);
        return b;
    };

    cxComboBox1 = new QComboBox(this);
    cxComboBox1->setObjectName(QStringLiteral("cxComboBox1"));
    cxComboBox1->setEditable(false);
    stqymc = mkEdit("stqymc", true);
    Edt_User = mkEdit("Edt_User", false);
    edt_UserName = mkEdit("edt_UserName", true);
    Edt_Pwd = mkEdit("Edt_Pwd", false);
    Edt_Pwd->setEchoMode(QLineEdit::Password);
    // The taxpayer, user and password feed the one step of logging in.
    for (QWidget *entry : std::initializer_list<QWidget *>{cxComboBox1, Edt_User, Edt_Pwd}) ui::notInput(entry);

    RzBitBtn1 = mkButton("RzBitBtn1", QStringLiteral("登 录"));
    RzBitBtn2 = mkButton("RzBitBtn2", QStringLiteral("退 出"));
    RzBitBtn3 = mkButton("RzBitBtn3", QStringLiteral("导入地税局下发文件"));
    RzBitBtn4 = mkButton("RzBitBtn4", QStringLiteral("删除初始化文件"));
    RzBitBtn5 = mkButton("RzBitBtn5", QStringLiteral("找 回 密 码"));
    RzBitBtn6 = mkButton("RzBitBtn6", QStringLiteral("删除发票数据"));
    RzBitBtn5->setVisible(false);
    for (QPushButton *b : {RzBitBtn1, RzBitBtn2}) b->setMinimumSize(96, 30);

    Lab_Ver = new QLabel(this);
    Lab_Ver->setObjectName(QStringLiteral("Lab_Ver"));
    Lab_Ver->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(8);
    form->setVerticalSpacing(10);
    auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    form->addWidget(label(QStringLiteral("纳税人编号：")), 0, 0);
    form->addWidget(cxComboBox1, 0, 1, 1, 3);
    form->addWidget(label(QStringLiteral("纳税人名称：")), 1, 0);
    form->addWidget(stqymc, 1, 1, 1, 3);
    form->addWidget(label(QStringLiteral("用户名：")), 2, 0);
    form->addWidget(Edt_User, 2, 1);
    form->addWidget(label(QStringLiteral("操作员：")), 2, 2);
    form->addWidget(edt_UserName, 2, 3);
    form->addWidget(label(QStringLiteral("密码：")), 3, 0);
    form->addWidget(Edt_Pwd, 3, 1, 1, 3);
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);

    auto *main = new QHBoxLayout;
    main->addStretch();
    main->addWidget(RzBitBtn1);
    main->addSpacing(24);
    main->addWidget(RzBitBtn2);
    main->addStretch();

    auto *tools = new QHBoxLayout;
    tools->setSpacing(6);
    for (QPushButton *b : {RzBitBtn3, RzBitBtn4, RzBitBtn6}) tools->addWidget(b);
    buildEditionTools(tools);
    tools->addWidget(RzBitBtn5);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, kBannerHeight + 18, 28, 8);
    layout->addLayout(form);
    layout->addSpacing(14);
    layout->addLayout(main);
    layout->addStretch();
    layout->addLayout(tools);
    layout->addWidget(Lab_Ver);

    // The cover panel lies over the whole window while the update check talks to the server.
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setAutoFillBackground(true);
    Panel1->setStyleSheet(QStringLiteral("#Panel1 { background: #eef3fa; border: 1px solid #5a7fb5; }"));
    Label1 = new QLabel(QStringLiteral("客户端正在连接服务器，请稍候..."), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    auto *cover = new QVBoxLayout(Panel1);
    cover->addWidget(Label1);
    Panel1->setGeometry(rect());
    Panel1->raise();

    buildHiddenControls();

    connect(cxComboBox1, &QComboBox::currentIndexChanged, this, [this] { cxComboBox1Change(); });
    connect(Edt_User, &QLineEdit::editingFinished, this, [this] { Edt_UserExit(); });
    connect(Edt_Pwd, &QLineEdit::returnPressed, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RzBitBtn3Click(); });
    connect(RzBitBtn4, &QPushButton::clicked, this, [this] { RzBitBtn4Click(); });
    connect(RzBitBtn5, &QPushButton::clicked, this, [this] { RzBitBtn5Click(); });
    connect(RzBitBtn6, &QPushButton::clicked, this, [this] { RzBitBtn6Click(); });

    // Without a caption bar the window is left only by logging in or by "退 出": Alt+F4 is
    // swallowed by the buttons and boxes.
    for (QWidget *w : std::initializer_list<QWidget *>{RzBitBtn1, RzBitBtn2, RzBitBtn3, RzBitBtn4, RzBitBtn5,
                                                         cxComboBox1, stqymc, Edt_User, edt_UserName, Edt_Pwd})
        w->installEventFilter(this);
}

bool TfrmMain::CheckTask(const QString &exeName) { return isProcessRunning(exeName); }

QString TfrmMain::taxpayerId() const { return cxComboBox1->currentText().trimmed(); }

// ---------------------------------------------------------------- showing and activation

void TfrmMain::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    if (shownOnce_) return;
    shownOnce_ = true;
    startUpdateCheck();
    // Activation runs once the window is on screen, inside its modal display.
    QTimer::singleShot(0, this, [this] {
        if (!leaving_) FormActivate();
    });
}

void TfrmMain::startUpdateCheck() {
    QPlainTextEdit *memo = Memo1;  // never shown
    // The worker speaks to the window only through queued signals.
    auto *check = new UpdateCheckThread(this);
    connect(check, &UpdateCheckThread::versionLabelReady, Lab_Ver, &QLabel::setText, Qt::QueuedConnection);
    connect(check, &UpdateCheckThread::coverText, Label1, &QLabel::setText, Qt::QueuedConnection);
    connect(check, &UpdateCheckThread::progressLine, memo, &QPlainTextEdit::appendPlainText, Qt::QueuedConnection);
    connect(check, &UpdateCheckThread::finishedWithoutUpdate, Panel1, &QWidget::hide, Qt::QueuedConnection);
    // The update message: the program ends so that the updater can work (edition-defined).
    connect(check, &UpdateCheckThread::updateMessage, this, [this, check] { onUpdateMessage(check); },
            Qt::QueuedConnection);
    check->start();
    if (!check->isRunning() && !check->isFinished()) {
        ui::dialogs().showMessage(QStringLiteral("升级失败"));
        Panel1->hide();
    }
}

void TfrmMain::onUpdateMessage(UpdateCheckThread *check) {
    // A package import in progress finishes first: its connections are not closed under it.
    if (packageImportRunning()) {
        QTimer::singleShot(100, check, &UpdateCheckThread::updateMessage);
        return;
    }
    // The connections of both data modules close on this thread, the updater is handed the
    // program folder, and the program ends (also when the operator works in the main window).
    if (DM_DB) DM_DB->closeMainConnections();
    if (DM_MDB) DM_MDB->closeAll();
    handOverToUpdater();
    terminateApplication();
    if (!leaving_) finish(QDialog::Rejected);
}

void TfrmMain::FormActivate() {
    Sel_TID();
    if (!leaving_) PSetDB();
    // A database that cannot be connected ends the program with its own message; one that is
    // connected but whose taxpayers could not be read says so, never an empty list as the answer.
    if (!leaving_ && !taxpayerListFailure_.isEmpty()) ui::dialogs().showMessage(taxpayerListFailure_);
}

void TfrmMain::Sel_TID() {
    {
        const QSignalBlocker block(cxComboBox1);
        cxComboBox1->clear();
    }
    stqymc->clear();
    Edt_User->clear();
    edt_UserName->clear();
    Edt_Pwd->clear();
    QStringList ids;
    taxpayerListFailure_.clear();
    try {
        if (DM_DB) {
            ids = LoginStore(DM_DB->AC_Sys()).taxpayerIds();
        }
    } catch (const std::exception &e) {
        // An unreadable list stays empty and is said after the connection is checked.
        taxpayerListFailure_ = db::withCause(QStringLiteral("纳税人列表读取失败！"), e);
    }
    const QSignalBlocker block(cxComboBox1);
    cxComboBox1->addItems(ids);
    cxComboBox1->setCurrentIndex(-1);
}

void TfrmMain::taxpayersReadAgain() {
    Sel_TID();
    if (!taxpayerListFailure_.isEmpty()) ui::dialogs().showMessage(taxpayerListFailure_);
}

void TfrmMain::PSetDB() {
    try {
        if (!DM_DB) throw db::Error(QStringLiteral("no data module"));
        DM_DB->reconnectAC_CON();
        DM_DB->LoadCodeLists();
    } catch (const std::exception &e) {
        ui::dialogs().info(db::failureText(e, QStringLiteral("--数据库联结错误!--")));
        if (DM_DB) DM_DB->closeMainConnections();
        if (DM_MDB) DM_MDB->closeAll();
        terminateApplication();
        finish(QDialog::Rejected);
    }
}

// ---------------------------------------------------------------- taxpayer and operator

void TfrmMain::cxComboBox1Change() {
    const QString id = cxComboBox1->currentText();
    if (id.isEmpty() || !DM_DB) return;
    QString name;
    try {
        const auto stored = LoginStore(DM_DB->AC_Sys()).taxpayerName(id);
        if (!stored) return;
        name = *stored;
    } catch (const std::exception &e) {
        // A taxpayer that cannot be read is no taxpayer without a row: the choice stops and says why.
        ui::dialogs().showMessage(db::withCause(QStringLiteral("纳税人信息读取失败！"), e));
        return;
    }
    stqymc->setText(name);
    const QString trimmed = id.trimmed();
    if (hasInvoiceDb(trimmed)) {
        // dropped: hasInvoiceDb answers only for a valid taxpayer id, the one thing refused
        (void)TInvoiceCommonClass::PointInvoiceDb(trimmed);
        // The first reading opens the taxpayer's invoice database (and upgrades an older one): a
        // database that cannot be opened or read is said with its cause, and the choice stops
        // with the operator boxes empty.
        QString last;
        try {
            last = LoadLastLoginUser();
        } catch (const std::exception &e) {
            Edt_User->clear();
            setOperatorName(QString(), false);
            ui::dialogs().showMessage(db::failureText(e, QStringLiteral("该纳税人的发票数据读取失败！")));
            return;
        }
        Edt_User->setText(last);
    } else {
        Edt_User->setText(QStringLiteral("admin"));
    }
    Edt_UserExit();
}

void TfrmMain::Edt_UserExit() {
    const OperatorName op = operatorDisplayName(Edt_User->text(), hasInvoiceDb(taxpayerId()));
    setOperatorName(op.name, op.found);
    // An operator that cannot be read is said with the cause, never shown as one who does not exist.
    if (op.failure) ui::dialogs().showMessage(qx::withCause(QStringLiteral("操作员信息读取失败！"), *op.failure));
    Edt_Pwd->setFocus();
}

void TfrmMain::setOperatorName(const QString &name, bool found) {
    edt_UserName->setText(name);
    QPalette p = edt_UserName->palette();
    p.setColor(QPalette::Text, found ? Qt::black : Qt::red);
    edt_UserName->setPalette(p);
}

// ---------------------------------------------------------------- login

void TfrmMain::completeLogin(const QString &user, const QString &id, bool invoiceDb) {
    // The taxpayer's context is read before the main window opens: a taxpayer whose data cannot
    // be read is not logged in with an empty or half-read context.
    if (GTrans) {
        try {
            GTrans->GetCSH_DATAFromDB(id);
        } catch (const db::Error &e) {
            ui::dialogs().warn(db::withCause(QStringLiteral("纳税人信息读取失败！"), e));
            return;
        }
    }
    TFrm_MainFrm *frm = Frm_MainFrm;
    if (frm) {
        frm->IsFPYH = invoiceDb;
        frm->showMaximized();
    }
    finish(QDialog::Accepted);
    // The login goes on when the last user cannot be recorded; the operator is told why (the
    // taxpayer choice then offers the user recorded before).
    qx::clearLastWriteCause();
    if (invoiceDb && !SaveLastLoginUser(user.trimmed()))
        ui::dialogs().showMessage(qx::withCause(QStringLiteral("登录用户记录失败！"), qx::lastWriteCause()));
    if (invoiceDb && GTrans_Invoice) {
        GTrans_Invoice->SetLockLabel(frm ? frm->RzStatusPane2 : nullptr);
        GTrans_Invoice->LoadFromDB();
        // The forms that use the context read it again before they rely on it; the operator is
        // told now that it could not be read.
        if (GTrans_Invoice->LoadFailure)
            ui::dialogs().showMessage(qx::withCause(QStringLiteral("发票信息读取失败！"), *GTrans_Invoice->LoadFailure));
    }
    if (invoiceDb && GUserRight) {
        try {
            // dropped: an operator without a row stands as an ordinary operator without any right
            (void)GUserRight->GetUserRightFromDB(DM_DB->AC_Sys_Invoice(), user);
        } catch (const std::exception &e) {
            ui::dialogs().showMessage(db::withCause(QStringLiteral("操作员权限读取失败！"), e));
        }
    }
    if (GTrans) GTrans->SetUserID(QStringLiteral("admin"));
    TInvoiceCommonClass::RegisterOCX(programPath(QStringLiteral("CellCtrl5.ocx")));
}

void TfrmMain::RzBitBtn2Click() {
    if (Frm_MainFrm) Frm_MainFrm->hide();
    if (DM_DB) DM_DB->closeAll();
    if (DM_MDB) DM_MDB->closeAll();
    terminateApplication();
    finish(QDialog::Rejected);
}

void TfrmMain::finish(int result) {
    leaving_ = true;
    loggedIn_ = result == QDialog::Accepted;
    done(result);
}

// ---------------------------------------------------------------- other buttons

void TfrmMain::RzBitBtn3Click() { runPackageImport(PackageImportPage::Initialisation); }

void TfrmMain::RzBitBtn5Click() { runPackageImport(PackageImportPage::RetrievePassword); }

void TfrmMain::runPackageImport(PackageImportPage page) {
    QStringList before;
    for (int i = 0; i < cxComboBox1->count(); ++i) before << cxComboBox1->itemText(i);
    const QString chosen = cxComboBox1->currentText();
    if (openPackageImport) openPackageImport(this, page);
    FormActivate();
    if (leaving_) return;
    // The operator goes on with a taxpayer, as if he had chosen it: its user and name filled in,
    // the keys on the password. (An empty list names none: the choice below finds no taxpayer.)
    int pick = 0;
    for (int i = 0; i < cxComboBox1->count(); ++i) {
        if (!before.contains(cxComboBox1->itemText(i))) {
            pick = i;
            break;
        }
        if (cxComboBox1->itemText(i) == chosen) pick = i;
    }
    cxComboBox1->setCurrentIndex(pick);
}

void TfrmMain::RzBitBtn4Click() {
    const QString user = Edt_User->text();
    const QString id = taxpayerId();
    auto &dlg = ui::dialogs();
    if (user != QStringLiteral("admin")) {
        dlg.showMessage(kOnlyAdmin);
        return;
    }
    if (!CheckTaxDbLogin(user, Edt_Pwd->text(), id)) return;
    // The delete answers only yes or no: a statement it could not run leaves its cause behind.
    qx::setLastWriteCause(qx::WriteCause::None);
    if (GTrans && GTrans->DelCSH_DATA(id)) {
        dlg.showMessage(QStringLiteral("初始化文件删除成功！"));
        taxpayersReadAgain();
    } else {
        dlg.showMessage(qx::withCause(QStringLiteral("初始化文件删除失败！"), qx::lastWriteCause()));
    }
}

void TfrmMain::RzBitBtn6Click() {
    const QString user = Edt_User->text();
    const QString id = taxpayerId();
    auto &dlg = ui::dialogs();
    if (id.isEmpty()) {
        dlg.showMessage(kLoginChooseTaxpayer);
        return;
    }
    if (!hasInvoiceDb(id)) {
        dlg.showMessage(QStringLiteral("该纳税人的发票数据不存在！"));
        return;
    }
    if (user != QStringLiteral("admin")) {
        dlg.showMessage(kOnlyAdmin);
        return;
    }
    if (!CheckInvoiceDbLogin(user, Edt_Pwd->text(), id)) return;
    // Irreversible: both questions default to No.
    if (!dlg.askYesNo(QStringLiteral("此删除操作是不可恢复的,是否确认删除发票信息？"), ui::titleSystemInfo(), ui::No)) return;
    if (!dlg.askYesNo(QStringLiteral("请您再次确认要删除发票信息吗？"), ui::titleSystemInfo(), ui::No)) return;
    qx::clearLastWriteCause();
    if (TInvoiceCommonClass::DelInvoiceData(id, user)) {
        dlg.showMessage(QStringLiteral("发票数据删除成功！"));
        taxpayersReadAgain();
    } else {
        dlg.showMessage(qx::withCause(QStringLiteral("发票数据删除失败！"), qx::lastWriteCause()));
    }
}

// ---------------------------------------------------------------- window behaviour

void TfrmMain::reject() {
    // Esc and the window manager's close do not leave the window.
}

void TfrmMain::closeEvent(QCloseEvent *e) {
    if (leaving_)
        QDialog::closeEvent(e);
    else
        e->ignore();
}

void TfrmMain::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape || (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier))) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *e) {
    if (e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_F4 && (k->modifiers() & Qt::AltModifier)) return true;
    }
    return QDialog::eventFilter(watched, e);
}

void TfrmMain::resizeEvent(QResizeEvent *e) {
    QDialog::resizeEvent(e);
    Panel1->setGeometry(rect());
}

void TfrmMain::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xf4, 0xf7, 0xfb));
    QLinearGradient g(0, 0, width(), kBannerHeight);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(1, QColor(0x3d, 0x7c, 0xc9));
    p.fillRect(QRect(0, 0, width(), kBannerHeight), g);
    QFont f = font();
    f.setPointSize(f.pointSize() + 7);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(28, 0, width() - 56, kBannerHeight - 18), Qt::AlignLeft | Qt::AlignVCenter, applicationTitle());
    QFont s = font();
    s.setPointSize(s.pointSize() + 1);
    p.setFont(s);
    p.setPen(QColor(0xdc, 0xe8, 0xf7));
    p.drawText(QRect(30, kBannerHeight - 34, width() - 60, 26), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("请选择纳税人并输入用户名和密码"));
    p.setPen(QPen(QColor(0x5a, 0x7f, 0xb5), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace qx::main
