// The main window's passages that no screen reaches: the hidden controls (password change, date
// panel, labels) and the bar manager's items, which no bar shows.
#include "qx/main/MainFrm.h"

#include "qx/ProgramFolder.h"
#include "qx/common/Trans.h"
#include "qx/main/DeclNav.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/NavPanel.h"
#include "qx/main/OlderExport.h"
#include "qx/main/Shell.h"
#include "qx/main/ShellHooks.h"
#include "qx/main/SysManaNav.h"

#include <QAction>
#include <QDate>
#include <QDateEdit>
#include <QDesktopServices>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QUrl>

namespace qx::main {

namespace {

// A form of the menu runs modally until it closes.
void runFormModally(QWidget *form) {
    // A dialog runs in its own exec loop; any other widget is made application-modal and a local
    // event loop spins until the widget is destroyed, so this returns only once the form is
    // closed.
    if (auto *dialog = qobject_cast<QDialog *>(form)) {
        dialog->exec();
        return;
    }
    // Closing the form deletes it, and its destroyed signal is what quits the loop below; without
    // this attribute a closed form would leave loop.exec() waiting forever.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form->show();
    loop.exec();
}

// The password change of the declaration side, modeless, freed when closed.
void showPasswordChange(QWidget *owner, common::TTrans *trans) {
    // With a null owner the form is a top-level window of its own; it is not waited on, and it
    // deletes itself once closed.
    auto *form = new TFrm_XGMM(owner, trans);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
}

}  // namespace

// ---------------------------------------------------------------- hidden controls

void TFrm_MainFrm::buildHiddenControls() {
    // Both hooks are members that other methods call only when set: runOwnedModal uses runModal,
    // and N5Click uses openHelp, which opens the given path as a local file with the desktop's
    // default handler.
    runModal = &runFormModally;
    openHelp = [](const QString &path) { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); };

    // The password-change button and the label texts are built here but never laid out; the loop
    // below hides all eight widgets.
    Image7 = new TImageButton(shellPicture(QStringLiteral("修改密码"), 2), this);
    Image7->setObjectName(QStringLiteral("Image7"));
    RzBitBtn3 = new QPushButton(QStringLiteral("修改密码"), this);
    RzBitBtn3->setObjectName(QStringLiteral("RzBitBtn3"));
    RzLabel1 = new QLabel(QStringLiteral("系统设置"), this);
    RzLabel2 = new QLabel(applicationTitle(), this);
    RzLabel3 = new QLabel(QStringLiteral("退出"), this);
    RzLabel4 = new QLabel(QStringLiteral("修改密码"), this);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel2->setObjectName(QStringLiteral("RzLabel2"));
    RzLabel3->setObjectName(QStringLiteral("RzLabel3"));
    RzLabel4->setObjectName(QStringLiteral("RzLabel4"));

    RzPanel1 = new QFrame(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzDateEdit1 = new QDateEdit(RzPanel1);
    RzDateEdit1->setObjectName(QStringLiteral("RzDateEdit1"));
    RzDateEdit1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    RzBitBtn1 = new QPushButton(QStringLiteral("确定"), RzPanel1);
    RzBitBtn2 = new QPushButton(QStringLiteral("取消"), RzPanel1);
    RzBitBtn1->setObjectName(QStringLiteral("RzBitBtn1"));
    RzBitBtn2->setObjectName(QStringLiteral("RzBitBtn2"));
    auto *row = new QHBoxLayout(RzPanel1);
    row->addWidget(RzDateEdit1);
    row->addWidget(RzBitBtn1);
    row->addWidget(RzBitBtn2);
    RzPanel2 = new QFrame(this);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));

    // All eight widgets start hidden; RzPanel1 and RzPanel2 are hidden again by RzBitBtn2Click.
    for (QWidget *w : std::initializer_list<QWidget *>{Image7, RzBitBtn3, RzLabel1, RzLabel2, RzLabel3, RzLabel4,
                                                         RzPanel1, RzPanel2})
        w->hide();

    // QLabel has no clicked signal, so eventFilter turns a mouse release on these two labels into
    // RzLabel2Click or RzLabel3Click.
    RzLabel2->installEventFilter(this);
    RzLabel3->installEventFilter(this);
    connect(Image7, &TImageButton::clicked, this, [this] { Image7Click(); });
    connect(RzBitBtn3, &QPushButton::clicked, this, [this] { RzBitBtn3Click(); });
    connect(RzBitBtn1, &QPushButton::clicked, this, [this] { RzBitBtn1Click(); });
    connect(RzBitBtn2, &QPushButton::clicked, this, [this] { RzBitBtn2Click(); });
}

// The base handler runs first; FormActivate then runs on each activation change that leaves this
// window active, not on deactivation.
void TFrm_MainFrm::changeEvent(QEvent *e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) FormActivate();
}

void TFrm_MainFrm::FormActivate() {
    // With no GTrans, type3 is false and both income-tax items stay visible; a GetQYLX() of "3"
    // hides both.
    const bool type3 = GTrans && GTrans->GetQYLX() == QLatin1String("3");
    NQYSDS->setVisible(!type3);
    nqysdshj->setVisible(!type3);
    // The date panel is reset to today's date each time the window is activated.
    RzDateEdit1->setDate(QDate::currentDate());
}

// Image7 and RzBitBtn1 open the form with the program's context; RzBitBtn3 below passes a null
// one.
void TFrm_MainFrm::Image7Click() { showPasswordChange(nullptr, GTrans); }

void TFrm_MainFrm::RzBitBtn3Click() { showPasswordChange(nullptr, nullptr); }

void TFrm_MainFrm::RzBitBtn1Click() { showPasswordChange(nullptr, GTrans); }

// Hides the date panel and the second panel, without reading the date chosen.
void TFrm_MainFrm::RzBitBtn2Click() {
    RzPanel1->hide();
    RzPanel2->hide();
}

// terminateApplication runs before the window closes; the menu's nexitClick only closes.
void TFrm_MainFrm::RzLabel3Click() {
    terminateApplication();
    close();
}

// ---------------------------------------------------------------- bar manager

void TFrm_MainFrm::buildBarManager() {
    barDeclarations = new QMenu(QStringLiteral("申报表"), this);
    barReports = new QMenu(QStringLiteral("报表"), this);
    barSystem = new QMenu(QStringLiteral("系统管理"), this);
    barHelp = new QMenu(QStringLiteral("帮助"), this);
    // Each entry is added to its menu under an ASCII object name; a null handler leaves the action
    // with no triggered connection made here, as for NQYSDS, nqysdshj, ntdssb, nfcs, nygsxmsb, N6
    // and K1.
    auto item = [this](QMenu *category, const char *name, const QString &caption, void (TFrm_MainFrm::*handler)()) {
        QAction *a = category->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        if (handler) connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    nyyssb = item(barDeclarations, "nyyssb", QStringLiteral("营业税申报(&Y)"), &TFrm_MainFrm::nyyssbClick);
    ngrsdssb = item(barDeclarations, "ngrsdssb", QStringLiteral("个人所得税(&R)"), &TFrm_MainFrm::ngrsdssbClick);
    // NQYSDS and nqysdshj are the two actions FormActivate hides for QYLX "3".
    NQYSDS = item(barDeclarations, "NQYSDS", QStringLiteral("企业所得税申报(预缴)(&Q)"), nullptr);
    NHZNSFZJG = item(barDeclarations, "NHZNSFZJG", QStringLiteral("汇总纳税分支机构企业所得税分配表(&H)"),
                     &TFrm_MainFrm::NHZNSFZJGClick);
    nqysdshj = item(barDeclarations, "nqysdshj", QStringLiteral("企业所得税申报(汇缴)(&J)"), nullptr);
    nccs = item(barDeclarations, "nccs", QStringLiteral("车船税(&H)"), &TFrm_MainFrm::nccsClick);
    ntdssb = item(barDeclarations, "ntdssb", QStringLiteral("土地税申报(&T)"), nullptr);
    nfcs = item(barDeclarations, "nfcs", QStringLiteral("房产税申报(&F)"), nullptr);
    nygsxmsb = item(barDeclarations, "nygsxmsb", QStringLiteral("原国税项目申报(&G)"), nullptr);
    N6 = item(barDeclarations, "N6", QStringLiteral("个人投资企业和合伙企业投资者个人所得税查账申报(&K)"), nullptr);
    K1 = item(barDeclarations, "K1", QStringLiteral("个人投资企业和合伙企业投资者个人所得税核定申报(&L)"), nullptr);
    NYHSSB = item(barDeclarations, "NYHSSB", QStringLiteral("印花税申报(&Y)"), &TFrm_MainFrm::NYHSSBClick);
    ncwbb = item(barReports, "ncwbb", QStringLiteral("财务报表(&C)"), &TFrm_MainFrm::ncwbbClick);
    nsbsc = item(barSystem, "nsbsc", QStringLiteral("申报输出(&D)"), &TFrm_MainFrm::nsbscClick);
    nsdshjsjsc = item(barSystem, "nsdshjsjsc", QStringLiteral("所得税汇缴数据输出(&U)"), &TFrm_MainFrm::nsdshjsjscClick);
    nsdssd = item(barSystem, "nsdssd", QStringLiteral("系统设置(&S)"), &TFrm_MainFrm::nsdssdClick);
    // The caption doubles as the navigation state: navClick compares it with "关闭导航" to decide
    // whether to close or open the panel.
    nav = item(barSystem, "nav", QStringLiteral("关闭导航"), &TFrm_MainFrm::navClick);
    nexit = item(barSystem, "nexit", QStringLiteral("退出(&E)"), &TFrm_MainFrm::nexitClick);
    nAbout = item(barHelp, "nAbout", QStringLiteral("关于(&A)"), &TFrm_MainFrm::nAboutClick);
    N5 = item(barHelp, "N5", QStringLiteral("帮助(&F1)"), &TFrm_MainFrm::N5Click);
}

// Both checks can apply to the same event, and neither returns early; the result is always the
// base filter's.
bool TFrm_MainFrm::eventFilter(QObject *watched, QEvent *e) {
    // The hidden labels react to a click: the product name opens the About box, "退出" ends.
    if (e->type() == QEvent::MouseButtonRelease) {
        if (watched == RzLabel2) RzLabel2Click();
        if (watched == RzLabel3) RzLabel3Click();
    }
    // A key about to be matched in this window: the window's own keys stand aside where the
    // focused form answers the same keys.
    if (e->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
        static_cast<QWidget *>(watched)->window() == this)
        windowKeysBeforeMatch();
    return QMainWindow::eventFilter(watched, e);
}

// A null form is ignored. The QPointer goes null if the form deleted itself while running (the
// WA_DeleteOnClose path), so the delete below is a no-op then, while a dialog that only hid is
// freed here. Without runModal the form is deleted unshown.
void TFrm_MainFrm::runOwnedModal(QWidget *form) {
    if (!form) return;
    QPointer<QWidget> alive(form);
    if (runModal) runModal(form);
    delete alive.data();
}

void TFrm_MainFrm::runMenuForm(const QString &function, const QString &formClass) {
    QWidget *form = nullptr;
    if (const common::FormOpener *opener = formCatalogue().find(formClass)) {
        common::OpenState state;
        state.caption = function;
        state.owner = this;
        // Every form gets the program's contexts, also those the older menu made without one:
        // a return form cannot read or save without its taxpayer.
        state.trans = GTrans;
        state.invoice = GTrans_Invoice;
        state.rights = GUserRight;
        // The opener may return null, which runOwnedModal ignores.
        form = (*opener)(state);
    } else {
        auto *standIn = new TFrm_StandIn(function);
        connect(standIn, &TFrm_StandIn::closeRequested, standIn, &QWidget::close);
        form = standIn;
    }
    runOwnedModal(form);
}

// Each menu entry pairs the caption shown to the form with the class name used for the catalogue
// lookup; for example, "营业税申报" opens whatever the catalogue holds under "TFrm_YYSSB".
void TFrm_MainFrm::nyyssbClick() { runMenuForm(QStringLiteral("营业税申报"), QStringLiteral("TFrm_YYSSB")); }
void TFrm_MainFrm::ngrsdssbClick() { runMenuForm(QStringLiteral("个人所得税"), QStringLiteral("TFrm_GRSDSSB")); }
void TFrm_MainFrm::NHZNSFZJGClick() {
    runMenuForm(QStringLiteral("汇总纳税分支机构企业所得税分配表"), QStringLiteral("TFrm_HZNSFZJG"));
}
void TFrm_MainFrm::nccsClick() { runMenuForm(QStringLiteral("车船税"), QStringLiteral("TFrm_CCSSB")); }
void TFrm_MainFrm::NYHSSBClick() { runMenuForm(QStringLiteral("印花税申报"), QStringLiteral("TFrmYHSSB")); }
void TFrm_MainFrm::ncwbbClick() { runMenuForm(QStringLiteral("财务报表"), QStringLiteral("TFrm_CWBB")); }
// The two export forms are built directly with GTrans, not through the catalogue, and run owned
// and modal like the others.
void TFrm_MainFrm::nsbscClick() { runOwnedModal(new TFrm_ExpData(this, GTrans)); }
void TFrm_MainFrm::nsdshjsjscClick() { runOwnedModal(new TFrm_EXPHJ(this, GTrans)); }
void TFrm_MainFrm::nsdssdClick() { runMenuForm(QStringLiteral("系统设置"), QStringLiteral("TFrm_Mana")); }
void TFrm_MainFrm::nQYSDSTZClick() { runMenuForm(QStringLiteral("企业所得税调整"), QStringLiteral("TFrm_QYSDSTZ")); }

void TFrm_MainFrm::nexitClick() { close(); }

// The About box is also what a click on the hidden RzLabel2 shows, through eventFilter.
void TFrm_MainFrm::nAboutClick() { runOwnedModal(new TAboutBox(this)); }

void TFrm_MainFrm::N5Click() {
    // The help file's path is built from programPath, and nothing happens when the openHelp hook
    // is unset.
    if (openHelp) openHelp(programPath(QStringLiteral("help.chm")));
}

// When closing, the panel goes with the window that holds Frm_Nav (its sub-window when in the
// area); when opening, a new declaration panel is made in mdiArea only if Frm_Nav is null, and the
// caption flips in either case.
void TFrm_MainFrm::navClick() {
    if (nav->text() == QStringLiteral("关闭导航")) {
        nav->setText(QStringLiteral("开启导航"));
        if (Frm_Nav) windowOfForm(Frm_Nav)->close();
    } else {
        nav->setText(QStringLiteral("关闭导航"));
        if (!Frm_Nav) openDeclarationPanel(mdiArea, GTrans);
    }
}

}  // namespace qx::main
