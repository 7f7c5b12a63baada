#include "qx/main/MainFrm.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/main/DeclNav.h"
#include "qx/main/ExitBackup.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/LoginWindow.h"
#include "qx/main/NavPanel.h"
#include "qx/main/Shell.h"
#include "qx/main/ShellHooks.h"
#include "qx/main/SysManaNav.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ui/Dialogs.h"
#include "qx/ui/KeyPaths.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QKeyEvent>
#include <QPointer>
#include <QMouseEvent>
#include <QShortcut>
#include <QPainter>
#include <QPainterPath>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QtMath>

namespace qx::main {

using common::DM_DB;
using common::DM_MDB;

TFrm_MainFrm *Frm_MainFrm = nullptr;

// ---------------------------------------------------------------- pictures

QPixmap shellPicture(const QString &caption, int kind) {
    const QColor colours[] = {QColor(0x2f, 0x80, 0xc8), QColor(0xd9, 0x7a, 0x1f), QColor(0x3a, 0x9a, 0x5b),
                              QColor(0xb8, 0x3b, 0x3b)};
    const QColor base = colours[qBound(0, kind, 3)];
    QPixmap pm(132, 120);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(30, 4, 72, 72);
    QLinearGradient g(tile.topLeft(), tile.bottomLeft());
    g.setColorAt(0, base.lighter(135));
    g.setColorAt(1, base);
    p.setPen(QPen(base.darker(130), 1.5));
    p.setBrush(g);
    p.drawRoundedRect(tile, 14, 14);

    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF c = tile.center();
    switch (kind) {
    case 0: {  // a form with lines
        p.drawRoundedRect(QRectF(c.x() - 18, c.y() - 24, 36, 48), 4, 4);
        p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap));
        for (int i = 0; i < 3; ++i) p.drawLine(QPointF(c.x() - 10, c.y() - 10 + i * 11), QPointF(c.x() + 10, c.y() - 10 + i * 11));
        break;
    }
    case 1: {  // a receipt with the currency sign
        QPainterPath path;
        path.moveTo(c.x() - 18, c.y() - 24);
        path.lineTo(c.x() + 18, c.y() - 24);
        path.lineTo(c.x() + 18, c.y() + 24);
        for (int i = 0; i < 6; ++i) path.lineTo(c.x() + 18 - 6 * (i + 1), c.y() + 24 - ((i % 2) ? 0 : 6));
        path.closeSubpath();
        p.drawPath(path);
        QFont f = p.font();
        f.setPixelSize(26);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(c.x() - 18, c.y() - 22, 36, 40), Qt::AlignCenter, QStringLiteral("¥"));
        break;
    }
    case 2: {  // a gear
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 8; ++i) {
            p.save();
            p.translate(c);
            p.rotate(i * 45.0);
            p.drawRoundedRect(QRectF(-5, -26, 10, 12), 2, 2);
            p.restore();
        }
        p.drawEllipse(c, 17, 17);
        p.setBrush(base);
        p.drawEllipse(c, 7, 7);
        break;
    }
    default: {  // the power sign
        p.drawArc(QRectF(c.x() - 20, c.y() - 18, 40, 40), 120 * 16, 300 * 16);
        p.drawLine(QPointF(c.x(), c.y() - 24), QPointF(c.x(), c.y() - 2));
        break;
    }
    }

    QFont f = p.font();
    f.setPixelSize(17);
    f.setBold(true);
    p.setFont(f);
    p.setPen(QColor(0x1d, 0x33, 0x55));
    p.drawText(QRectF(0, 82, pm.width(), 30), Qt::AlignCenter, caption);
    return pm;
}

QPixmap backgroundTile() {
    QPixmap pm(96, 96);
    pm.fill(QColor(0xe9, 0xef, 0xf7));
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xdc, 0xe5, 0xf1), 1));
    for (int i = -96; i < 96; i += 16) p.drawLine(i, 96, i + 96, 0);
    return pm;
}

// ---------------------------------------------------------------- picture button

TImageButton::TImageButton(const QPixmap &picture, QWidget *parent) : QLabel(parent) {
    setPixmap(picture);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(picture.size());
    setFocusPolicy(Qt::StrongFocus);
}

void TImageButton::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void TImageButton::keyPressEvent(QKeyEvent *e) {
    const bool plain = (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (plain && (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space)) {
        e->accept();
        emit clicked();
        return;
    }
    QLabel::keyPressEvent(e);
}

void TImageButton::paintEvent(QPaintEvent *e) {
    QLabel::paintEvent(e);
    if (!hasFocus()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x2f, 0x6d, 0xb5), 2, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(2, 1, -2, -1), 10, 10);
}

// ---------------------------------------------------------------- main window

TFrm_MainFrm::TFrm_MainFrm(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("Frm_MainFrm"));
    setWindowTitle(applicationTitle());
    resize(1024, 720);
    // The program's icon, shown also by the panels' windows.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(QIcon(shellPicture(QString(), 1).copy(28, 2, 76, 76)));

    auto *central = new QWidget(this);
    auto *top = new QWidget(central);
    top->setObjectName(QStringLiteral("topPanel"));
    top->setAttribute(Qt::WA_StyledBackground);
    top->setStyleSheet(QStringLiteral(
        "#topPanel { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dbe6f4);"
        " border-bottom: 1px solid #9db3d1; }"
        "#noticeBox { background: #ffffff; border: 1px solid #b8c9e0; border-radius: 4px; }"
        "#noticeTitle { color: #1d3355; font-weight: bold; }"
        "QLabel[notice=\"true\"] { color: #2f6db5; text-decoration: underline; }"));

    Image2 = new TImageButton(shellPicture(QStringLiteral("申报管理"), 0), top);
    Image3 = new TImageButton(shellPicture(QStringLiteral("发票管理"), 1), top);
    Image8 = new TImageButton(shellPicture(QStringLiteral("系统管理"), 2), top);
    Image9 = new TImageButton(shellPicture(QStringLiteral("退出系统"), 3), top);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image3->setObjectName(QStringLiteral("Image3"));
    Image8->setObjectName(QStringLiteral("Image8"));
    Image9->setObjectName(QStringLiteral("Image9"));
    Image2->setAccessibleName(QStringLiteral("申报管理"));
    Image3->setAccessibleName(QStringLiteral("发票管理"));
    Image8->setAccessibleName(QStringLiteral("系统管理"));
    Image9->setAccessibleName(QStringLiteral("退出系统"));

    // Notices: decoration only.
    auto *notices = new QWidget(top);
    notices->setObjectName(QStringLiteral("noticeBox"));
    notices->setAttribute(Qt::WA_StyledBackground);
    auto *nl = new QVBoxLayout(notices);
    nl->setContentsMargins(12, 8, 12, 8);
    auto *title = new QLabel(QStringLiteral("通知公告"), notices);
    title->setObjectName(QStringLiteral("noticeTitle"));
    nl->addWidget(title);
    for (int i = 0; i < 3; ++i) {
        auto *n = new QLabel(QStringLiteral("· 暂无通知"), notices);
        n->setObjectName(QStringLiteral("Image%1").arg(4 + i));
        n->setProperty("notice", true);
        nl->addWidget(n);
    }
    notices->setMinimumWidth(220);

    auto *tl = new QHBoxLayout(top);
    tl->setContentsMargins(24, 12, 24, 12);
    tl->setSpacing(18);
    for (TImageButton *b : {Image2, Image3, Image8, Image9}) tl->addWidget(b);
    tl->addStretch();
    tl->addWidget(notices);

    mdiArea = new QMdiArea(central);
    mdiArea->setObjectName(QStringLiteral("mdiArea"));
    mdiArea->setBackground(QBrush(backgroundTile()));  // tiled from the top left corner
    // A window that closes hands the focus back to the one active before it (the panel it was
    // opened from), not to the first window opened.
    mdiArea->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    // Ctrl+Tab goes round every window of the area; a form's windows of their own follow it.
    ui::keepAreaWindowsReachable(*mdiArea);

    auto *cl = new QVBoxLayout(central);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->setSpacing(0);
    cl->addWidget(top);
    cl->addWidget(mdiArea, 1);
    setCentralWidget(central);

    clockPane = new QLabel(this);
    productPane = new QLabel(applicationTitle(), this);
    RzStatusPane2 = new QLabel(this);
    RzStatusPane2->setObjectName(QStringLiteral("RzStatusPane2"));
    lastPane = new QLabel(this);
    for (QLabel *l : {clockPane, productPane, RzStatusPane2}) l->setContentsMargins(8, 0, 8, 0);
    statusBar()->addWidget(clockPane);
    statusBar()->addWidget(productPane);
    statusBar()->addWidget(RzStatusPane2);
    statusBar()->addWidget(lastPane, 1);

    connect(Image2, &TImageButton::clicked, this, [this] { Image2Click(); });
    connect(Image3, &TImageButton::clicked, this, [this] { Image3Click(); });
    connect(Image8, &TImageButton::clicked, this, [this] { Image8Click(); });
    connect(Image9, &TImageButton::clicked, this, [this] { Image9Click(); });
    for (TImageButton *entry : {Image2, Image3, Image8, Image9})
        connect(entry, &TImageButton::clicked, this, [this, entry] { lastEntry_ = entry; });
    // With no window of the area active and the keys nowhere (a panel left by 返回 or its close
    // button), the keys go back to the entry used last, where Tab goes on.
    connect(mdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *active) {
        if (active || QApplication::focusWidget()) return;
        (lastEntry_ ? lastEntry_.data() : Image2)->setFocus(Qt::OtherFocusReason);
    });

    buildHiddenControls();
    buildBarManager();
    buildWindowKeys();

    clock_ = new QTimer(this);
    connect(clock_, &QTimer::timeout, this, [this] { tick(); });
    clock_->start(1000);
    tick();
}

TFrm_MainFrm::~TFrm_MainFrm() {
    if (Frm_MainFrm == this) Frm_MainFrm = nullptr;
}

QString TFrm_MainFrm::clockText(const QDateTime &t) {
    return t.toString(QStringLiteral("yyyy年M月d日 H:mm:ss"));
}

void TFrm_MainFrm::tick() { clockPane->setText(clockText(QDateTime::currentDateTime())); }

namespace {

// A panel's picture pressed while a form opened from such a panel is open brings that panel back
// where the operator left it: at the window of its group (the panel or one of its forms) used
// last, so that no form stays out of reach behind the panels opened after it. False when no such
// panel holds an open form: the picture opens a new panel then.
template <class Panel>
bool bringBackPanel(QMdiArea *area) {
    const QList<QMdiSubWindow *> used = area->subWindowList(QMdiArea::ActivationHistoryOrder);
    QList<QWidget *> group;
    for (QMdiSubWindow *sub : used) {
        auto *panel = qobject_cast<Panel *>(sub->widget());
        if (panel && !panel->ownedForms().isEmpty()) group << panel << panel->ownedForms();
    }
    for (auto it = used.crbegin(); it != used.crend(); ++it) {
        if (!group.contains((*it)->widget())) continue;
        ui::activateFrame(*area, *it);
        return true;
    }
    return false;
}

}  // namespace

void TFrm_MainFrm::Image2Click() {
    if (!bringBackPanel<TFrm_Nav>(mdiArea)) openDeclarationNav(mdiArea);
}

void TFrm_MainFrm::Image3Click() {
    if (!IsFPYH) {
        ui::dialogs().warn(QStringLiteral("您不是发票企业不能开票！"));
        return;
    }
    if (GUserRight && GUserRight->USERTYPE == QStringLiteral("0")) {
        ui::dialogs().warn(QStringLiteral("系统管理员没有开票权限！"));
        return;
    }
    if (!bringBackPanel<TFrm_InvoiceNav>(mdiArea)) openInvoiceNav(mdiArea);
}

void TFrm_MainFrm::Image8Click() {
    if (!bringBackPanel<TFrm_SysManaNav>(mdiArea)) openSysManaNav(mdiArea, IsFPYH);
}

void TFrm_MainFrm::Image9Click() { close(); }

// ---------------------------------------------------------------- keys

void TFrm_MainFrm::buildWindowKeys() {
    auto key = [this](QKeyCombination keys, void (TFrm_InvoiceNav::*item)()) {
        auto *s = new QShortcut(QKeySequence(keys), this);
        s->setContext(Qt::WindowShortcut);
        s->setProperty("qx_keys", QVariant::fromValue(QKeySequence(keys)));
        connect(s, &QShortcut::activated, this, [this, item] { runInvoiceKey(item); });
        return s;
    };
    keyMakeOut = key(Qt::CTRL | Qt::Key_K, &TFrm_InvoiceNav::shortcutMakeOut);
    keyMakeOutKPSJ = key(Qt::CTRL | Qt::Key_W, &TFrm_InvoiceNav::shortcutMakeOutKPSJ);
    keyKPSJImport = key(Qt::CTRL | Qt::Key_I, &TFrm_InvoiceNav::shortcutKPSJImport);
    // Before a key is matched, each of these keys stands aside while the focus is in a form that
    // answers the same keys itself (the issue form's Ctrl+K saves): two answers would leave the
    // key to neither.
    qApp->installEventFilter(this);
}

void TFrm_MainFrm::windowKeysBeforeMatch() {
    // The area's windows close with Ctrl+F4 and Esc; Ctrl+W, which Qt gives their frames too, is
    // the invoice panel's key here: two answers to one key would leave it to neither.
    for (QMdiSubWindow *sub : mdiArea->subWindowList())
        for (QAction *a : sub->actions()) {
            QList<QKeySequence> keys = a->shortcuts();
            if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0) a->setShortcuts(keys);
        }
    const QWidget *focus = QApplication::focusWidget();
    for (QShortcut *s : {keyMakeOut, keyMakeOutKPSJ, keyKPSJImport}) {
        const auto own = s->property("qx_keys").value<QKeySequence>();
        s->setKey(ui::keyBoundAt(focus, own, s) ? QKeySequence() : own);
    }
}

void TFrm_MainFrm::runInvoiceKey(void (TFrm_InvoiceNav::*item)()) {
    auto lastPanel = [this]() -> TFrm_InvoiceNav * {
        const QList<QMdiSubWindow *> used = mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = used.crbegin(); it != used.crend(); ++it)
            if (auto *panel = qobject_cast<TFrm_InvoiceNav *>((*it)->widget())) return panel;
        return nullptr;
    };
    QPointer<TFrm_InvoiceNav> panel = lastPanel();
    if (!panel) {
        Image3Click();
        panel = lastPanel();
    }
    if (panel) (panel->*item)();
}

void TFrm_MainFrm::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    // After the login the keys start on the first entry.
    QWidget *focus = focusWidget();
    if (!focus || focus == this) Image2->setFocus(Qt::OtherFocusReason);
}

void TFrm_MainFrm::RzLabel2Click() {
    auto *box = new TAboutBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
}

bool TFrm_MainFrm::confirmExit() {
    if (ui::dialogs().message(QStringLiteral("您确认退出系统吗？"), QStringLiteral("确认退出"), ui::Icon::Question,
                              ui::Yes | ui::No, ui::Yes) != ui::Yes)
        return false;
    if (!closeAreaWindows()) return false;
    backUpData();
    if (DM_DB) DM_DB->closeMainConnections();
    if (DM_MDB) DM_MDB->closeAll();
    terminateApplication();
    return true;
}

namespace {

// The windows of their own that show outside the area's forms (a form's own ones close with it):
// the login window, which never closes this way, and modal windows are none of them.
QList<QWidget *> looseWindows(const QWidget *mainWindow) {
    QList<QWidget *> out;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w == mainWindow || w == frmMain || !w->isVisible() || w->isModal()) continue;
        if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog) continue;
        bool inArea = false;
        for (QWidget *p = w->parentWidget(); p && !inArea; p = p->parentWidget())
            inArea = qobject_cast<QMdiSubWindow *>(p) != nullptr;
        if (!inArea) out << w;
    }
    return out;
}

}  // namespace

bool TFrm_MainFrm::closeAreaWindows() {
    // Every window that may hold typed input closes through its own closing step, one at a time
    // and brought to the front first, so that the operator is asked once per form, with that form
    // in view; one kept open keeps the program. First the windows of their own, then the area's
    // forms, the one used last first (a form's windows of its own close with it), and the panels
    // last: their forms are closed by then, so a panel asks nothing over itself.
    for (QWidget *w : looseWindows(this)) {
        QPointer<QWidget> window = w;
        if (!window || !window->isVisible()) continue;
        ui::bringToFront(window);
        if (!window->close()) return false;
    }
    for (const bool panels : {false, true}) {
        const QList<QMdiSubWindow *> windows = mdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
        for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
            QPointer<QMdiSubWindow> window = *it;
            // A window may have gone with one closed before it (a panel's form, a frame leaving).
            if (!window || !mdiArea->subWindowList().contains(window.data())) continue;
            if ((qobject_cast<TNavPanel *>(window->widget()) != nullptr) != panels) continue;
            ui::activateFrame(*mdiArea, window);
            if (!window->close()) return false;
        }
    }
    return true;
}

void TFrm_MainFrm::closeEvent(QCloseEvent *e) {
    // The program is already ending (the exit was confirmed, or it was asked to end elsewhere).
    if (terminationRequested() || confirmExit())
        e->accept();
    else
        e->ignore();
}

// ---------------------------------------------------------------- About box

TAboutBox::TAboutBox(QWidget *parent) : ui::FormDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    ui::keepsNoInput(this, "shows the program and its version");
    setObjectName(QStringLiteral("AboutBox"));
    setFixedSize(420, 240);
    versionLabel = new QLabel(this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setGeometry(32, 170, 356, 28);
    versionLabel->setStyleSheet(QStringLiteral("color: white;"));
    versionLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
}

QString TAboutBox::versionText(const QString &v) {
    return v.left(1) + QLatin1Char('.') + v.mid(1, 1);
}

void TAboutBox::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    versionLabel->setText(QStringLiteral("版本 ") + versionText(DM_DB ? DM_DB->DBVersion : QString()));
}

void TAboutBox::mouseReleaseEvent(QMouseEvent *) { close(); }

void TAboutBox::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(1, QColor(0x3d, 0x7c, 0xc9));
    p.fillRect(rect(), g);
    QFont f = font();
    f.setPixelSize(22);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(32, 60, width() - 64, 60), Qt::AlignLeft | Qt::AlignVCenter, applicationTitle());
}

}  // namespace qx::main
