// The group bar and the base of the navigation panels (declarations, invoices, system management).
#include "qx/main/NavPanel.h"

#include "qx/ui/AreaWindow.h"
#include "qx/ui/KeyPaths.h"

#include "qx/common/FormCatalogue.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/ShellHooks.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::main {

namespace {

const QColor kGroupColours[] = {QColor(0x2f, 0x80, 0xc8), QColor(0xd9, 0x7a, 0x1f), QColor(0x3a, 0x9a, 0x5b),
                                QColor(0x7b, 0x55, 0xb5), QColor(0x1f, 0x9a, 0xa8), QColor(0xb8, 0x3b, 0x3b)};

// A small sheet of paper on a tile of the group's colour.
QIcon itemIcon(const QColor &base) {
    QPixmap pm(20, 20);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawRoundedRect(QRectF(1, 1, 18, 18), 4, 4);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(6, 4, 8, 12));
    p.setPen(QPen(base, 1));
    for (int i = 0; i < 3; ++i) p.drawLine(QPointF(7.5, 7.5 + i * 3), QPointF(12.5, 7.5 + i * 3));
    return QIcon(pm);
}

const char *kBarStyle =
    "#navGroupBarBody { background: #eef3fa; }"
    "QToolButton[navHeading=\"true\"] { color: white; font-weight: bold; text-align: left; padding: 5px 8px;"
    "  border: 1px solid #2a5d99; border-radius: 3px;"
    "  background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #5b8fd0, stop:1 #2f65a8); }"
    "QPushButton[navItem=\"true\"] { text-align: left; padding: 3px 9px; border: 1px solid transparent; color: #1d3355; }"
    "QPushButton[navItem=\"true\"]:hover { background: #d6e4f5; border-radius: 3px; }"
    // The item that has the keys shows it, as the main window's entries do: without a frame an
    // operator at the keyboard cannot tell which item Return opens.
    "QPushButton[navItem=\"true\"]:focus { border: 1px dashed #2f63a8; border-radius: 3px; }"
    "QToolButton[navHeading=\"true\"]:focus { border: 1px dashed white; }"
    "QPushButton[navItem=\"true\"]:disabled { color: #9aa5b4; }";

}  // namespace

// ---------------------------------------------------------------- group bar

TNavGroupBar::TNavGroupBar(QWidget *parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("navGroupBar"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    auto *body = new QWidget(this);
    body->setObjectName(QStringLiteral("navGroupBarBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    layout_ = new QVBoxLayout(body);
    layout_->setContentsMargins(6, 6, 6, 6);
    layout_->setSpacing(6);
    layout_->addStretch(1);
    setWidget(body);
    setStyleSheet(QString::fromLatin1(kBarStyle));
    setFixedWidth(250);
}

int TNavGroupBar::addGroup(const QString &caption) {
    const int index = groupCount();
    Group g;
    g.box = new QWidget(widget());
    auto *boxLayout = new QVBoxLayout(g.box);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setSpacing(2);
    g.heading = new QToolButton(g.box);
    g.heading->setText(caption);
    g.heading->setProperty("navHeading", true);
    g.heading->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    g.heading->setArrowType(Qt::DownArrow);
    g.heading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    g.heading->setCursor(Qt::PointingHandCursor);
    g.body = new QWidget(g.box);
    g.bodyLayout = new QVBoxLayout(g.body);
    g.bodyLayout->setContentsMargins(4, 0, 0, 2);
    g.bodyLayout->setSpacing(0);
    boxLayout->addWidget(g.heading);
    boxLayout->addWidget(g.body);
    layout_->insertWidget(layout_->count() - 1, g.box);
    connect(g.heading, &QToolButton::clicked, this,
            [this, index] { setGroupFolded(index, !groups_[index].body->isHidden()); });
    groups_.push_back(g);
    return index;
}

QPushButton *TNavGroupBar::addItem(int group, const QString &caption, std::function<void()> clicked) {
    Group &g = groups_.at(group);
    auto *b = new QPushButton(itemIcon(kGroupColours[group % std::size(kGroupColours)]), caption, g.body);
    b->setProperty("navItem", true);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (clicked) connect(b, &QPushButton::clicked, this, [f = std::move(clicked)] { f(); });
    b->setToolTip(caption);
    g.bodyLayout->addWidget(b);
    g.items.push_back(b);
    // The bar grows to show its longest caption, up to a limit.
    const int wanted = b->sizeHint().width() + 2 * layout_->contentsMargins().left() + 24 +
                       verticalScrollBar()->sizeHint().width();
    if (wanted > minimumWidth()) setFixedWidth(qMin(wanted, 440));
    return b;
}

QString TNavGroupBar::groupCaption(int group) const { return groups_.at(group).heading->text(); }

int TNavGroupBar::groupIndex(const QString &caption) const {
    for (int i = 0; i < groupCount(); ++i)
        if (groups_[i].heading->text() == caption) return i;
    return -1;
}

const std::vector<QPushButton *> &TNavGroupBar::items(int group) const { return groups_.at(group).items; }

QPushButton *TNavGroupBar::item(int group, const QString &caption) const {
    if (group < 0 || group >= groupCount()) return nullptr;
    for (QPushButton *b : groups_[group].items)
        if (b->text() == caption) return b;
    return nullptr;
}

QPushButton *TNavGroupBar::item(const QString &group, const QString &caption) const {
    return item(groupIndex(group), caption);
}

void TNavGroupBar::setGroupHidden(int group, bool hidden) { groups_.at(group).box->setHidden(hidden); }

bool TNavGroupBar::isGroupHidden(int group) const { return groups_.at(group).box->isHidden(); }

bool TNavGroupBar::hasEnabledItem(int group) const {
    for (QPushButton *b : groups_.at(group).items)
        if (b->isEnabled()) return true;
    return false;
}

void TNavGroupBar::setGroupFolded(int group, bool folded) {
    Group &g = groups_.at(group);
    g.body->setHidden(folded);
    g.heading->setArrowType(folded ? Qt::RightArrow : Qt::DownArrow);
}

// ---------------------------------------------------------------- panel

QWidget *windowOfForm(QWidget *form) { return ui::windowOf(form); }

TNavPanel::TNavPanel(QWidget *owner, Edition edition) : QWidget(owner), edition_(edition) {
    if (owner) setWindowFlags(Qt::Window);  // a window of its own, kept by its owner
    setAttribute(Qt::WA_DeleteOnClose);
    groupBar = new TNavGroupBar(this);
    btnReturn = new QPushButton(QStringLiteral("返回->"), this);
    btnReturn->setObjectName(QStringLiteral("btnReturn"));
    btnReturn->setCursor(Qt::PointingHandCursor);
    connect(btnReturn, &QPushButton::clicked, this, [this] { btnReturnClick(); });

    auto *left = new QWidget(this);
    left->setObjectName(QStringLiteral("navLeft"));
    left->setAttribute(Qt::WA_StyledBackground);
    left->setStyleSheet(QStringLiteral("#navLeft { background: #eef3fa; border-right: 1px solid #b8c9e0; }"));
    auto *ll = new QVBoxLayout(left);
    ll->setContentsMargins(0, 6, 0, 0);
    ll->setSpacing(4);
    auto *rl = new QHBoxLayout;
    rl->setContentsMargins(6, 0, 6, 0);
    rl->addStretch();
    rl->addWidget(btnReturn);
    ll->addLayout(rl);
    ll->addWidget(groupBar, 1);

    content = new QWidget(this);
    content->setObjectName(QStringLiteral("navContent"));
    auto *hl = new QHBoxLayout(this);
    hl->setContentsMargins(0, 0, 0, 0);
    hl->setSpacing(0);
    hl->addWidget(left);
    hl->addWidget(content, 1);
}

TNavPanel::~TNavPanel() = default;

QMdiSubWindow *TNavPanel::showIn(QMdiArea *area, bool frameless) {
    area_ = area;
    if (!area) {
        showMaximized();
        return nullptr;
    }
    setWindowFlags(Qt::Widget);
    QMdiSubWindow *sub = area->addSubWindow(this, frameless ? Qt::FramelessWindowHint : Qt::WindowFlags());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowTitle(windowTitle());
    sub->showMaximized();
    // The panel takes the keys as every form of the area does: on its first control, never on the
    // frame, where Tab would reach none of its items.
    area->setActiveSubWindow(sub);
    ui::focusFirstInput(this, true);
    return sub;
}

void TNavPanel::showForm(QWidget *form, bool ownedByPanel) {
    if (!form) return;
    form->setAttribute(Qt::WA_DeleteOnClose);
    if (area_) {
        // Maximised like the panel, whatever state the area's other windows are in; the frame
        // follows the form. The form's first input takes the focus, and the main window gives it
        // back there when it is activated again (after a modal chooser closed), not to the panel
        // item that opened it.
        ui::showInArea(*area_, form, true);
    } else {
        if (form->parentWidget()) form->setWindowFlags(Qt::Window);
        form->show();
    }
    if (ownedByPanel) adoptForm(form);
}

void TNavPanel::adoptForm(QWidget *form) {
    if (form) owned_.emplace_back(form);
}

QList<QWidget *> TNavPanel::ownedForms() const {
    QList<QWidget *> out;
    for (const QPointer<QWidget> &w : owned_)
        if (w) out << w.data();
    return out;
}

TFrm_StandIn *TNavPanel::openStandIn(const QString &function, const QString &target, const QVariantMap &state,
                                     bool ownedByPanel) {
    auto *standIn = new TFrm_StandIn(function);
    standIn->setProperty("target", target);
    for (auto it = state.begin(); it != state.end(); ++it) standIn->setProperty(it.key().toUtf8().constData(), it.value());
    showForm(standIn, ownedByPanel);
    connect(standIn, &TFrm_StandIn::closeRequested, standIn, [standIn] { windowOfForm(standIn)->close(); });
    return standIn;
}

namespace {

// The forms the panels opened, by panel, the function picked, the form's class and its opening
// state: picking the same entry of a panel again while the form it opened with the same state is
// open brings that form to the front instead of opening an identical second one.
struct OpenedForm {
    QPointer<const TNavPanel> panel;
    QString function, formClass;
    QVariantMap args;
    QPointer<QWidget> form;
};
std::vector<OpenedForm> &openedForms() {
    static std::vector<OpenedForm> forms;
    return forms;
}

// The form `panel` opened for that function, class and state that is still open, if any.
QWidget *openFormFor(const TNavPanel *panel, const QString &function, const QString &formClass,
                     const QVariantMap &args) {
    auto &forms = openedForms();
    forms.erase(std::remove_if(forms.begin(), forms.end(), [](const OpenedForm &o) { return !o.form || !o.panel; }),
                forms.end());
    for (const OpenedForm &o : forms) {
        if (o.panel != panel || o.function != function || o.formClass != formClass || o.args != args) continue;
        QWidget *window = windowOfForm(o.form);
        auto *sub = qobject_cast<QMdiSubWindow *>(window);
        const bool shown = sub ? sub->mdiArea() && sub->mdiArea()->subWindowList().contains(sub) && sub->isVisible()
                               : window->isVisible();
        if (shown) return o.form;
    }
    return nullptr;
}

void bringToFront(QWidget *form) {
    QWidget *window = windowOfForm(form);
    if (auto *sub = qobject_cast<QMdiSubWindow *>(window)) {
        if (sub->isMinimized()) sub->showNormal();
        sub->mdiArea()->setActiveSubWindow(sub);
        return;
    }
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace

QWidget *TNavPanel::openForm(const QString &function, const QString &formClass, const QVariantMap &args,
                              bool ownedByPanel) {
    if (QWidget *open = openFormFor(this, function, formClass, args)) {
        bringToFront(open);
        return open;
    }
    // The item the keys opened the form from: opening may move the panel's focus on (a form built
    // inside the panel takes it before it goes to a window of the area), so it is named here.
    QWidget *focus = QApplication::focusWidget();
    const QPointer<QWidget> item(focus && isAncestorOf(focus) ? focus : nullptr);
    QWidget *form = openNewForm(function, formClass, args, ownedByPanel);
    if (!form) return nullptr;
    openedForms().push_back({this, function, formClass, args, form});
    if (item) giveKeysBackOnClose(form, item);
    return form;
}

void TNavPanel::giveKeysBackOnClose(QWidget *form, const QPointer<QWidget> &item) {
    // When the form has gone and the panel is in front with the keys (its frame gave them to
    // whatever it held last, or to nothing), they go back to the item that opened the form (one
    // disabled since takes none: a widget that is not enabled refuses the focus).
    connect(form, &QObject::destroyed, this, [this, item] {
        QTimer::singleShot(0, this, [this, item] {
            QWidget *focus = QApplication::focusWidget();
            const bool inFront = !area_ || area_->activeSubWindow() == windowOfForm(this);
            if (item && inFront && item->isVisible() && (!focus || isAncestorOf(focus)))
                item->setFocus(Qt::OtherFocusReason);
        });
    });
}

QWidget *TNavPanel::openNewForm(const QString &function, const QString &formClass, const QVariantMap &args,
                                bool ownedByPanel) {
    const common::FormOpener *opener = formCatalogue().find(formClass);
    if (!opener) return openStandIn(function, formClass, args, ownedByPanel);
    common::OpenState state;
    state.caption = function;
    state.owner = this;
    state.area = area_;
    state.args = args;
    addContexts(state);
    QWidget *form = (*opener)(state);
    if (!form) return nullptr;
    // A form that showed itself in the area is only kept.
    if (qobject_cast<QMdiSubWindow *>(form->parentWidget()) || form->isVisible()) {
        if (ownedByPanel) adoptForm(form);
    } else {
        showForm(form, ownedByPanel);
    }
    return form;
}

void TNavPanel::addContexts(common::OpenState &) const {}

void TNavPanel::btnReturnClick() { windowOfForm(this)->close(); }

void TNavPanel::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        btnReturnClick();
        return;
    }
    QWidget::keyPressEvent(e);
}

bool TNavPanel::focusNextPrevChild(bool next) {
    QWidget *focus = QApplication::focusWidget();
    QWidget *window = area_ ? area_->window() : nullptr;
    if (!window || !focus || !isAncestorOf(focus)) return QWidget::focusNextPrevChild(next);
    // Is there a control of the panel still to go to on this side?
    QWidget *w = focus;
    for (int guard = 0; guard < 100000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == focus) break;
        if (isAncestorOf(w) && ui::takesTab(w, this)) return QWidget::focusNextPrevChild(next);
        if (!isAncestorOf(w)) break;
    }
    // None: on to the next control of the window outside the area (round the window's end).
    w = focus;
    for (int guard = 0; guard < 100000; ++guard) {
        w = next ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == focus) break;
        if (area_->isAncestorOf(w) || !ui::takesTab(w, window)) continue;
        w->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return QWidget::focusNextPrevChild(next);
}

void TNavPanel::closeEvent(QCloseEvent *e) {
    // The forms the panel owns go with it, each brought to the front before it closes, so that a
    // question about its typed input shows over it; one that refuses to close (unsaved work it
    // asks about) stays open.
    for (QWidget *form : ownedForms()) {
        QWidget *window = windowOfForm(form);
        auto *sub = qobject_cast<QMdiSubWindow *>(window);
        // A form closed already and not yet gone is not asked again.
        if (sub ? !area_ || !area_->subWindowList().contains(sub) : !window->isVisible()) continue;
        if (sub) area_->setActiveSubWindow(sub);
        window->close();
    }
    owned_.clear();
    QWidget::closeEvent(e);
}

}  // namespace qx::main
