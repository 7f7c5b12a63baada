/*
 * Builds a frameless, always-on-top wizard window whose tab strip also acts as its title bar, and
 * steps the operator through a list of frames supplied by the caller. TPageFrame controls how the
 * page control looks: it filters the window's activation changes to recolour the page, and it
 * filters the tab strip's mouse events to drag the window. It also keeps tab 0's caption equal to
 * a space plus the window title. TFrm_WiszardParent lays out a side picture, a white frame that
 * holds the step frames, and a row of buttons. PsetWizardStatu works on whatever SetStepFrames
 * last stored, and the global Frm_WiszardParent is cleared when the window it points to is
 * destroyed.
 */
#include "qx/business/WiszardParent.h"

#include <QCloseEvent>
#include "qx/ui/AreaWindow.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qx::business {

// Points at the open wizard, if any. The destructor sets it to null only while it still points at
// the window being destroyed, so a different wizard stored here later is left alone.
TFrm_WiszardParent *Frm_WiszardParent = nullptr;

// $CC6600 and $C0C0C0 are written blue byte first: red 0x00, green 0x66, blue 0xCC.
const QColor TPageFrame::kActiveColour(0x00, 0x66, 0xCC);
const QColor TPageFrame::kInactiveColour(0xC0, 0xC0, 0xC0);

// Parented to the window, so it is deleted with it. Both installed filters are handled in
// eventFilter. Calling activate(false) paints the grey colour until the first ActivationChange
// arrives.
TPageFrame::TPageFrame(QWidget *window, QTabWidget *page) : QObject(window), window_(window), page_(page) {
    page_->setAutoFillBackground(true);
    window_->installEventFilter(this);
    page_->tabBar()->installEventFilter(this);
    connect(window_, &QWidget::windowTitleChanged, this,
            [this](const QString &t) { page_->setTabText(0, QLatin1Char(' ') + t); });
    activate(false);
}

// Fills window with a layout that has no margins and holds a closable page control with one tab.
// It hands the page and its single tab back through the reference parameters and then attaches a
// TPageFrame; callers lay out their own content inside tab.
TPageFrame *TPageFrame::build(QWidget *window, QTabWidget *&page, QWidget *&tab) {
    auto *outer = new QVBoxLayout(window);
    outer->setContentsMargins(0, 0, 0, 0);
    page = new QTabWidget(window);
    page->setObjectName(QStringLiteral("RzPageControl1"));
    page->setTabsClosable(true);
    outer->addWidget(page);
    tab = new QWidget(page);
    tab->setObjectName(QStringLiteral("TabSheet1"));
    page->addTab(tab, QString());
    return new TPageFrame(window, page);
}

// Only the Window palette role of the page changes; it is painted because the constructor turned
// on autoFillBackground. Tab 0's caption is rewritten from the current title each time.
void TPageFrame::activate(bool active) {
    colour_ = active ? kActiveColour : kInactiveColour;
    QPalette p = page_->palette();
    p.setColor(QPalette::Window, colour_);
    page_->setPalette(p);
    page_->setTabText(0, QLatin1Char(' ') + window_->windowTitle());
}

bool TPageFrame::eventFilter(QObject *watched, QEvent *event) {
    if (watched == window_ && event->type() == QEvent::ActivationChange) {
        activate(window_->isActiveWindow());
    } else if (watched == page_->tabBar()) {
        // Dragging the tab strip moves the window (it has no title bar). Only a mouse event is
        // read as one.
        auto *me = dynamic_cast<QMouseEvent *>(event);
        // A non-mouse event on the tab bar is mapped to QEvent::None and falls to default, so me
        // is dereferenced only for mouse events.
        switch (me ? event->type() : QEvent::None) {
        case QEvent::MouseButtonPress:
            if (me->button() == Qt::LeftButton) {
                dragging_ = true;
                // The offset is the cursor's distance from the frame's top-left corner. Pressing
                // at global (300, 210) on a window framed at (250, 200) stores (50, 10), so later
                // moves keep that point under the cursor.
                dragOffset_ = me->globalPosition().toPoint() - window_->frameGeometry().topLeft();
            }
            break;
        case QEvent::MouseMove:
            // Moves only while a left press on the tab bar is in progress and the left button is
            // still held.
            if (dragging_ && (me->buttons() & Qt::LeftButton)) window_->move(me->globalPosition().toPoint() - dragOffset_);
            break;
        case QEvent::MouseButtonRelease: dragging_ = false; break;
        default: break;
        }
    }
    // The base returns false, so no event is consumed and the tab bar still handles its own
    // presses and close buttons.
    return QObject::eventFilter(watched, event);
}

namespace {

QPushButton *stepButton(const QString &name, const QString &caption, QWidget *parent) {
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setMinimumWidth(72);
    return b;
}

// Paints the side picture in memory: a vertical gradient from dark blue to light blue over 260
// pixels, with a bold two-line caption centred near the top.
QPixmap sidePicture() {
    QPixmap pm(120, 260);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 0, pm.height());
    g.setColorAt(0, QColor(0x1f, 0x5f, 0xb0));
    g.setColorAt(1, QColor(0xd8, 0xe6, 0xf5));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(14);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 20, pm.width(), 80), Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("填报\n向导"));
    return pm;
}

}  // namespace

// WA_DeleteOnClose makes closing delete the window, which runs the destructor that clears
// Frm_WiszardParent.
TFrm_WiszardParent::TFrm_WiszardParent(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    // A window of its own that takes the operator's input: the base watches it from the start.
    ui::installInputWatch();
    setAttribute(Qt::WA_DeleteOnClose);
    resize(517, 353);
    // build creates RzPageControl1 and TabSheet1; everything after this line is laid out inside
    // TabSheet1.
    frame_ = TPageFrame::build(this, RzPageControl1, TabSheet1);

    auto *page = new QVBoxLayout(TabSheet1);
    page->setContentsMargins(4, 4, 4, 4);
    auto *body = new QHBoxLayout;
    Image1 = new QLabel(TabSheet1);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(sidePicture());
    Image1->setAlignment(Qt::AlignTop);
    body->addWidget(Image1);
    PFrame = new QWidget(TabSheet1);
    PFrame->setObjectName(QStringLiteral("PFrame"));
    PFrame->setAutoFillBackground(true);
    QPalette white = PFrame->palette();
    white.setColor(QPalette::Window, Qt::white);
    PFrame->setPalette(white);
    PFrame->setFocusPolicy(Qt::StrongFocus);
    auto *frameLayout = new QVBoxLayout(PFrame);
    frameLayout->setContentsMargins(6, 6, 6, 6);
    // Stretch 1 gives PFrame all the extra width, while the picture keeps the width of its pixmap.
    body->addWidget(PFrame, 1);
    page->addLayout(body, 1);

    Panel1 = new QWidget(TabSheet1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(4, 2, 4, 2);
    spPori = stepButton(QStringLiteral("spPori"), QStringLiteral("上一步"), Panel1);
    SPNext = stepButton(QStringLiteral("SPNext"), QStringLiteral("下一步"), Panel1);
    SPFinish = stepButton(QStringLiteral("SPFinish"), QStringLiteral("结束"), Panel1);
    SpeedButton2 = stepButton(QStringLiteral("SpeedButton2"), QStringLiteral("取消"), Panel1);
    // Stays hidden until PsetWizardStatu reaches the last step.
    SPFinish->hide();
    buttons->addStretch(1);
    buttons->addWidget(spPori);
    buttons->addWidget(SPNext);
    buttons->addWidget(SPFinish);  // in the place of SPNext: only one of the two is visible
    buttons->addWidget(SpeedButton2);
    page->addWidget(Panel1);

    connect(spPori, &QPushButton::clicked, this, [this] { spPoriClick(); });
    connect(SPNext, &QPushButton::clicked, this, [this] { SPNextClick(); });
    connect(SPFinish, &QPushButton::clicked, this, [this] { SPFinishClick(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    // Closing the only tab goes to RzPageControl1Close; the tab itself is not removed here.
    connect(RzPageControl1, &QTabWidget::tabCloseRequested, this, [this](int) { RzPageControl1Close(); });
}

TFrm_WiszardParent::~TFrm_WiszardParent() {
    if (Frm_WiszardParent == this) Frm_WiszardParent = nullptr;
}

// Each frame is reparented into PFrame's layout and hidden. None is visible until PsetWizardStatu
// picks one.
void TFrm_WiszardParent::SetStepFrames(std::vector<QWidget *> frames) {
    frames_ = std::move(frames);
    for (QWidget *f : frames_) {
        f->setParent(PFrame);
        PFrame->layout()->addWidget(f);
        f->hide();
    }
}

// Any step outside 0..size-1 gives null, for example step 3 when there are three frames.
QWidget *TFrm_WiszardParent::StepFrame(int step) const {
    return step >= 0 && step < int(frames_.size()) ? frames_[size_t(step)] : nullptr;
}

// A step outside the range hides every frame. last is true for an empty list or for a step of
// size-1 or more. With three frames, step 2 shows SPFinish and hides SPNext, and step 1 does the
// reverse.
void TFrm_WiszardParent::PsetWizardStatu(int step) {
    step_ = step;
    for (int i = 0; i < int(frames_.size()); ++i) frames_[size_t(i)]->setVisible(i == step);
    const bool last = frames_.empty() || step >= int(frames_.size()) - 1;
    SPNext->setVisible(!last);
    SPFinish->setVisible(last);
}

// Going back from step 0 or below closes the wizard instead of stepping to -1.
void TFrm_WiszardParent::spPoriClick() {
    if (step_ <= 0) close();
    else PsetWizardStatu(step_ - 1);
}

// FormShow runs only on the first show; showing the window again after a hide skips it.
void TFrm_WiszardParent::showEvent(QShowEvent *event) {
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
    QWidget::showEvent(event);
}

// FormClose runs first, and the close is always accepted, so it cannot be cancelled here.
void TFrm_WiszardParent::closeEvent(QCloseEvent *event) {
    FormClose();
    event->accept();
}

}  // namespace qx::business
