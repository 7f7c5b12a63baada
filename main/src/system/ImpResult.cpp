/*
 * Shows the outcome of a package import in a frameless, fixed-size dialog with two tabs. The
 * confirmation tab shows one coloured status glyph and a caption for each result row. The error
 * tab has a tree that an error collection fills in. Rows come from rows(), and rowsChanged must be
 * called after they change so the confirmation tab's widgets are rebuilt. ShowModal either hands
 * the dialog to the onShowModal hook or runs it modally, and every show recentres it on its
 * screen.
 */
#include "qx/main/ImpResult.h"

#include <QGuiApplication>
#include "qx/ui/AreaWindow.h"
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace qx::main {

namespace {
// Size of every status pixmap and of the label that holds it; glyph draws its 17-pixel circle
// inside this box.
constexpr int kGlyphW = 23;
constexpr int kGlyphH = 20;
}  // namespace

Tfm_ImpResult::Tfm_ImpResult(QWidget *parent) : ui::FormDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    ui::keepsNoInput(this, "shows the result of an import");
    setObjectName(QStringLiteral("fm_ImpResult"));
    setWindowTitle(QStringLiteral("初始化结果"));
    setFixedSize(373, 374);

    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pages"));
    pageConfirm = new QWidget;
    pageConfirm->setObjectName(QStringLiteral("pageConfirm"));
    pageErrors = new QWidget;
    pageErrors->setObjectName(QStringLiteral("pageErrors"));
    pages->addTab(pageConfirm, QStringLiteral("导入信息确认"));
    pages->addTab(pageErrors, QStringLiteral("查看错误"));

    // The legend of the three states.
    const struct {
        // Only states 0 and 2 get their own colour and mark in glyph; the 4 used here falls to its
        // last branch, like any other value.
        int state;
        const char *text;
    } legend[] = {{0, "导入成功"}, {2, "导入失败"}, {4, "无导入数据"}};
    int x = 40;
    for (const auto &l : legend) {
        auto *g = new QLabel(pageConfirm);
        g->setPixmap(glyph(l.state));
        g->setGeometry(x, 20, kGlyphW, kGlyphH);
        auto *t = new QLabel(QString::fromUtf8(l.text), pageConfirm);
        t->adjustSize();
        t->move(x + kGlyphW + 4, 22);
        // Each entry starts after the previous caption plus a 24-pixel gap: with a first caption
        // 50 pixels wide, the second glyph starts at 40 + 23 + 4 + 50 + 24 = 141.
        x += kGlyphW + 4 + t->width() + 24;
    }

    TVError = new QTreeWidget(pageErrors);
    TVError->setObjectName(QStringLiteral("TVError"));
    TVError->setHeaderHidden(true);
    TVError->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QFont bold = TVError->font();
    bold.setBold(true);
    TVError->setFont(bold);
    QPalette pal = TVError->palette();
    pal.setColor(QPalette::Text, Qt::red);
    TVError->setPalette(pal);
    auto *errLayout = new QVBoxLayout(pageErrors);
    errLayout->setContentsMargins(4, 4, 4, 4);
    errLayout->addWidget(TVError);

    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
}

Tfm_ImpResult::~Tfm_ImpResult() = default;

// Draws the mark for a row state: a green circle with a tick for 0, red with a cross for 2, amber
// with a horizontal bar for any other value. The pixmap starts transparent, so only the circle
// covers the page behind it.
QPixmap Tfm_ImpResult::glyph(int state) {
    QPixmap pm(kGlyphW, kGlyphH);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(3.5, 1.5, 17, 17);
    QColor fill = state == 0 ? QColor(0x2e, 0x9d, 0x3a) : state == 2 ? QColor(0xd0, 0x30, 0x30) : QColor(0xe0, 0xa0, 0x20);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(circle);
    QPen pen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    if (state == 0) {
        p.drawPolyline(QPolygonF({QPointF(7.5, 10.5), QPointF(10.5, 13.5), QPointF(16.5, 6.5)}));
    } else if (state == 2) {
        p.drawLine(QPointF(8.5, 6.5), QPointF(15.5, 13.5));
        p.drawLine(QPointF(15.5, 6.5), QPointF(8.5, 13.5));
    } else {
        p.drawLine(QPointF(7.5, 10), QPointF(16.5, 10));
    }
    return pm;
}

void Tfm_ImpResult::rowsChanged() {
    // Lay the rows out again in the order added: glyph at left 70, label at left 120.
    for (const RowWidgets &w : widgets_) {
        // Old labels are deleted first, so a repeated call leaves no stale glyphs and widgets_
        // ends with exactly one entry per current row.
        delete w.glyph;
        delete w.caption;
    }
    widgets_.clear();
    int i = 0;
    for (const Row &r : rows()) {
        RowWidgets w;
        w.key = r.key;
        w.glyph = new QLabel(pageConfirm);
        // Key-based object names and the state property let each row's widgets be looked up by row
        // key and checked for their state.
        w.glyph->setObjectName(QStringLiteral("glyph%1").arg(r.key));
        w.glyph->setPixmap(glyph(r.state));
        w.glyph->setProperty("state", r.state);
        // Each row sits 25 pixels below the one before, and the caption is 3 pixels lower than its
        // glyph: row 2 has its glyph at y 110 and its caption at y 113.
        w.glyph->setGeometry(70, 60 + 25 * i, kGlyphW, kGlyphH);
        w.caption = new QLabel(r.caption, pageConfirm);
        w.caption->setObjectName(QStringLiteral("caption%1").arg(r.key));
        QPalette pal = w.caption->palette();
        pal.setColor(QPalette::WindowText, Qt::blue);
        w.caption->setPalette(pal);
        w.caption->adjustSize();
        w.caption->move(120, 63 + 25 * i);
        // Labels added to an already visible page stay hidden until shown explicitly.
        w.glyph->show();
        w.caption->show();
        widgets_.push_back(w);
        ++i;
    }
}

void Tfm_ImpResult::ShowErrors(const common::TErrorInfo &errors) { errors.ShowError(TVError); }

void Tfm_ImpResult::ShowModal() {
    // A set hook replaces exec entirely, so the dialog is not run modally here.
    if (onShowModal) {
        onShowModal(*this);
        return;
    }
    exec();
}

void Tfm_ImpResult::showEvent(QShowEvent *e) {
    // Centres on the dialog's own screen, or on the primary screen when it has none yet, within
    // the area the screen leaves available.
    QDialog::showEvent(e);
    if (QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

}  // namespace qx::main
