// The flow picture in the middle of the declaration panel: the steps of filling a return and of
// filing on line, each a button that writes its help sentence into the panel's help label.
#include "qx/main/DeclNav.h"

#include <QHash>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <cmath>
#include <vector>

namespace qx::main {

namespace {

// Each caption doubles as the key that flowHelp looks up, so a caption changed here also needs its
// text changed in flowHelp. Otherwise the button's click clears the help label.
const char *const kFillSteps[] = {"点击左侧菜单选择申报表", "进入申报表页面填写申报表", "填写对应申报信息", "保存申报信息",
                                  "退出申报页面"};
// This chain has eight steps, so with five boxes to a row place lays it over two rows: steps 1–5
// run left to right and steps 6–8 come back right to left.
const char *const kOnlineSteps[] = {"点击左侧菜单选择申报数据网上申报", "进入网上申报页面", "选择要申报的数据",
                                    "点击网上申报", "登陆到网上申报系统", "选择申报数据", "网上申报", "退出网上申报"};

// Two chains of step buttons joined by arrows; a chain longer than a row turns back on the next
// row.
class FlowView : public QWidget {
public:
    // The minimum width 5 × 90 + 4 × 24 = 546 is exactly one row at place's smallest box width and
    // gap, so the boxes are never clamped below what fits.
    explicit FlowView(QWidget *parent) : QWidget(parent) { setMinimumSize(5 * 90 + 4 * 24, 470); }

    // The chains are only laid out by place, on resize or show, so they must be added before the
    // view is first shown. Each call stacks a new chain below the earlier ones.
    void addChain(std::vector<QPushButton *> steps) { chains_.push_back({std::move(steps)}); }

protected:
    // Both events re-run the whole layout, because box width and gap depend on the current width.
    void resizeEvent(QResizeEvent *) override { place(); }
    void showEvent(QShowEvent *) override { place(); }

    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        for (const Chain &c : chains_) {
            p.setPen(QPen(QColor(0x5b, 0x8f, 0xd0), 2));
            p.setBrush(QColor(0x5b, 0x8f, 0xd0));
            // Arrows join consecutive steps only within one chain, so no arrow links the last step
            // of one chain to the first of the next. They are painted on the view and fall in the
            // gaps between the child buttons.
            for (size_t i = 1; i < c.steps.size(); ++i) arrow(p, c.steps[i - 1]->geometry(), c.steps[i]->geometry());
        }
    }

private:
    struct Chain {
        std::vector<QPushButton *> steps;
    };

    // kBoxH plus kGapY gives the 98-pixel pitch between rows of one chain.
    static constexpr int kBoxH = 58, kGapY = 40, kPerRow = 5;

    void place() {
        // Boxes narrow with the panel, down to a readable width.
        const int kGapX = width() < 900 ? 24 : 42;
        // At a width of 800 the gap is 24 and the box is (800 − 96) / 5 = 140. At 1200 the gap is
        // 42 and (1200 − 168) / 5 = 206, which is clamped to 150.
        const int kBoxW = qBound(90, (width() - (kPerRow - 1) * kGapX) / kPerRow, 150);
        const int rowWidth = kPerRow * kBoxW + (kPerRow - 1) * kGapX;
        // The row block is centred. At 1200 the row is 5 × 150 + 4 × 42 = 918 wide, so left = 141.
        // qMax keeps left at 0 when the row would be wider than the view.
        const int left = qMax(0, (width() - rowWidth) / 2);
        int y = 20;
        for (Chain &c : chains_) {
            for (size_t i = 0; i < c.steps.size(); ++i) {
                const int row = int(i) / kPerRow, col = int(i) % kPerRow;
                // Odd rows run right to left, so the chain turns instead of jumping back.
                const int x = (row % 2 == 0) ? left + col * (kBoxW + kGapX) : left + (kPerRow - 1 - col) * (kBoxW + kGapX);
                c.steps[i]->setGeometry(x, y + row * (kBoxH + kGapY), kBoxW, kBoxH);
            }
            // Rounds up: 8 steps give 2 rows. Each chain then starts 30 pixels below the previous
            // chain's last row.
            const int rows = (int(c.steps.size()) + kPerRow - 1) / kPerRow;
            y += rows * (kBoxH + kGapY) + 30;
        }
        update();
    }

    static void arrow(QPainter &p, const QRect &a, const QRect &b) {
        QPointF from, to;
        // Boxes share a top only on the same row. Step 5 sits directly under step 4 (row 1 runs
        // reversed), so that arrow takes the downward branch.
        if (a.top() == b.top()) {  // same row
            const bool right = b.left() > a.left();
            from = QPointF(right ? a.right() + 4 : a.left() - 4, a.center().y());
            to = QPointF(right ? b.left() - 4 : b.right() + 4, b.center().y());
        } else {  // down to the next row
            from = QPointF(a.center().x(), a.bottom() + 4);
            to = QPointF(b.center().x(), b.top() - 4);
        }
        p.drawLine(from, to);
        const QPointF d = to - from;
        const double len = std::hypot(d.x(), d.y());
        // This guards the division below when the two boxes touch or overlap.
        if (len < 1) return;
        // u is the unit direction of the line and n its perpendicular. The head is a triangle with
        // its tip at `to` and its base 9 pixels back, 5 pixels to each side.
        const QPointF u = d / len, n(-u.y(), u.x());
        QPainterPath head;
        head.moveTo(to);
        head.lineTo(to - u * 9 + n * 5);
        head.lineTo(to - u * 9 - n * 5);
        head.closeSubpath();
        p.drawPath(head);
    }

    std::vector<Chain> chains_;
};

// The sheet is set on the view, so it styles every step button inside it.
const char *kStepStyle =
    "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dbe6f4);"
    " border: 1px solid #7fa3d1; border-radius: 8px; color: #1d3355; padding: 4px; }"
    "QPushButton:hover { border-color: #2f65a8; background: #e8f0fb; }";

}  // namespace

QString TFrm_Nav::flowHelp(const QString &button) {
    static const QHash<QString, QString> help{
        {QStringLiteral("点击左侧菜单选择申报表"), QStringLiteral("左侧为系统菜单，此菜单包含了您能够操作的所有功能。")},
        {QStringLiteral("点击左侧菜单选择申报数据网上申报"), QStringLiteral("左侧为系统菜单，此菜单包含了您能够操作的所有功能。")},
        {QStringLiteral("进入申报表页面填写申报表"), QStringLiteral("选择申报表，进入对应的申报表页面填写申报表。")},
        {QStringLiteral("填写对应申报信息"), QStringLiteral("根据页面提示，填写对应申报信息。")},
        {QStringLiteral("保存申报信息"), QStringLiteral("点击保存按钮，将本次申报信息保存到系统中。")},
        {QStringLiteral("退出申报页面"), QStringLiteral("点击退出按钮，退出申报页面。")},
        {QStringLiteral("进入网上申报页面"), QStringLiteral("进入网上申报页面。")},
        {QStringLiteral("选择要申报的数据"), QStringLiteral("点击查询按钮，查询出该系统中包含的所有申报信息，选择要申报的信息。")},
        {QStringLiteral("点击网上申报"), QStringLiteral("点击网上申报按钮。")},
        {QStringLiteral("登陆到网上申报系统"), QStringLiteral("进入Zeltax系统登陆页面，用户需要插入CA证书，登陆到申报页面。")},
        {QStringLiteral("选择申报数据"), QStringLiteral("选择要申报的数据。")},
        {QStringLiteral("网上申报"), QStringLiteral("进行申报。")},
        {QStringLiteral("退出网上申报"), QStringLiteral("申报成功，退出网上申报页面。")},
    };
    // A caption with no entry gives an empty string, which blanks the help label.
    return help.value(button);
}

void TFrm_Nav::flowButtonClick(const QString &button) { lblHelp->setText(flowHelp(button)); }

QWidget *TFrm_Nav::buildFlow() {
    auto *view = new FlowView(content);
    view->setObjectName(QStringLiteral("flowView"));
    // The sheet is plain ASCII, so Latin-1 conversion keeps it as written.
    view->setStyleSheet(QString::fromLatin1(kStepStyle));
    auto chain = [this, view](const auto &captions) {
        std::vector<QPushButton *> steps;
        for (const char *c : captions) {
            const QString caption = QString::fromUtf8(c);
            auto *b = new QPushButton(view);
            // Object names come from the captions, so a caption shared by both chains would give
            // two buttons the same name.
            b->setObjectName(QStringLiteral("flow_") + caption);
            b->setCursor(Qt::PointingHandCursor);
            // Long captions wrap inside their box.
            auto *text = new QLabel(caption, b);
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignCenter);
            // Clicks on the wrapped text fall through to the button underneath, so the whole box
            // stays clickable.
            text->setAttribute(Qt::WA_TransparentForMouseEvents);
            text->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            auto *l = new QVBoxLayout(b);
            l->setContentsMargins(6, 4, 6, 4);
            l->addWidget(text);
            b->setAccessibleName(caption);
            // The caption is captured by value, so each button reports its own step even after the
            // loop moves on.
            connect(b, &QPushButton::clicked, this, [this, caption] { flowButtonClick(caption); });
            steps.push_back(b);
        }
        return steps;
    };
    view->addChain(chain(kFillSteps));
    view->addChain(chain(kOnlineSteps));
    return view;
}

}  // namespace qx::main
