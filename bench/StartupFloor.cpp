// The floor of the client's start (bench_startup): a program linking every library the client
// links, which draws one window with a line of Chinese text in the client's font and nothing
// else. It prints "window-drawn" to standard error once the window's first paint has been handled,
// and ends.
#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>

namespace {
class FirstPaint : public QObject {
public:
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, [] {
                std::fprintf(stderr, "window-drawn\n");
                std::fflush(stderr);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool seen_ = false;
};
}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *text = new QLabel(QStringLiteral("纳税人客户端登录"), &window);
    text->setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 12));
    layout->addWidget(text);
    window.resize(480, 320);
    FirstPaint watch;
    window.installEventFilter(&watch);
    window.show();
    return QApplication::exec();
}
