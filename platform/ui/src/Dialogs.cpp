#include "qx/ui/Dialogs.h"

#include "AppFilter.h"
#include "qx/FileUtil.h"
#include "qx/WriteFailure.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <utility>

namespace qx::ui {
namespace {
std::atomic<Dialogs *> gInstalled{nullptr};

QMessageBox::StandardButtons toQt(int buttons) {
    QMessageBox::StandardButtons b;
    if (buttons & Ok) b |= QMessageBox::Ok;
    if (buttons & Cancel) b |= QMessageBox::Cancel;
    if (buttons & Yes) b |= QMessageBox::Yes;
    if (buttons & No) b |= QMessageBox::No;
    if (buttons & Retry) b |= QMessageBox::Retry;
    if (buttons & Abort) b |= QMessageBox::Abort;
    if (buttons & Ignore) b |= QMessageBox::Ignore;
    return b ? b : QMessageBox::Ok;
}

int fromQt(int qt) {
    switch (qt) {
    case QMessageBox::Ok: return Ok;
    case QMessageBox::Cancel: return Cancel;
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    case QMessageBox::Retry: return Retry;
    case QMessageBox::Abort: return Abort;
    case QMessageBox::Ignore: return Ignore;
    default: return Cancel;
    }
}

QMessageBox::StandardButton toQtOne(int b) { return static_cast<QMessageBox::StandardButton>(int(toQt(b))); }

const QString &diskDoubtText() {
    static const QString t = QStringLiteral("数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机");
    return t;
}

// The cause of the doubt about the disk said (beside a message) during the operator's current
// action, until that action ends; None when none was. UI thread only.
qx::WriteCause gDoubtSaidInAction = qx::WriteCause::None;

// The message boxes and choosers of the Qt service showing now: while one asks the operator, the
// action that opened it goes on once he answers, and a doubt waits for its end.
int gAsking = 0;
struct Asking {
    Asking() { ++gAsking; }
    ~Asking() { --gAsking; }
    Asking(const Asking &) = delete;
    Asking &operator=(const Asking &) = delete;
};

// Says a doubt about the disk that no message of the operator's action carried, as a note of its
// own, when the action ended: the event loop is about to wait, at the depth of the loop the
// operator's last input came through (or above it). A loop the action itself runs deeper (a wait
// for the bureau, a question) is no end of it.
class DiskDoubtWatch : public QObject {
public:
    DiskDoubtWatch() {
        if (QAbstractEventDispatcher *events = QAbstractEventDispatcher::instance(qApp->thread()))
            connect(events, &QAbstractEventDispatcher::aboutToBlock, this, [this] { idle(); });
    }
    bool eventFilter(QObject *, QEvent *e) override {
        switch (e->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            if (e->spontaneous()) inputLevel_ = QThread::currentThread()->loopLevel();
            break;
        default: break;
        }
        return false;
    }

private:
    void idle() {
        // Runs in the watch's own thread (the connection's context), the program's window thread.
        if (saying_ || gAsking > 0) return;
        // Input given while no loop ran (a handler called directly) ends with the first loop.
        const int level = QThread::currentThread()->loopLevel();
        if (level > std::max(inputLevel_, 1)) return;
        // The loop that waits now is the one the operator's next input comes through.
        inputLevel_ = level;
        saying_ = true;
        sayDiskDoubtLeft();
        saying_ = false;
    }
    int inputLevel_ = 1;
    bool saying_ = false;
};
}  // namespace

void installDiskDoubtWatch() { installAppFilterOnce<DiskDoubtWatch>(); }

void sayDiskDoubtLeft() {
    const qx::WriteCause doubt = qx::takeDiskDoubt();
    const qx::WriteCause said = std::exchange(gDoubtSaidInAction, qx::WriteCause::None);
    // A commit after the action's message (the next number drawn once the success was read) with
    // the same doubt: the operator was told it in this action already.
    if (doubt == qx::WriteCause::None || doubt == said) return;
    dialogs().message(qx::withCause(diskDoubtText(), doubt), titleSystemInfo(), Icon::Information, Ok, Ok);
}

Dialogs &Dialogs::instance() {
    if (Dialogs *d = gInstalled.load()) return *d;
    static QtDialogs qt;
    return qt;
}

void Dialogs::install(Dialogs *d) { gInstalled = d; }

QWidget *Dialogs::parentWindow() const {
    if (parent_) return parent_;
    if (QWidget *modal = QApplication::activeModalWidget()) return modal;
    return QApplication::activeWindow();
}

void Dialogs::showMessage(const QString &text) {
    message(text, QApplication::applicationName().isEmpty() ? QString() : QApplication::applicationDisplayName(),
            Icon::None, Ok, Ok);
}
void Dialogs::info(const QString &text, const QString &title) { message(text, title, Icon::Information, Ok, Ok); }
void Dialogs::warn(const QString &text, const QString &title) {
    message(text, title, reportsSuccess(text) ? Icon::Information : Icon::Warning, Ok, Ok);
}
void Dialogs::error(const QString &text, const QString &title) { message(text, title, Icon::Critical, Ok, Ok); }
bool Dialogs::askYesNo(const QString &text, const QString &title, int defaultButton) {
    return message(text, title, Icon::Question, Yes | No, defaultButton) == Yes;
}
bool Dialogs::askOkCancel(const QString &text, const QString &title) {
    return message(text, title, Icon::Question, Ok | Cancel, Ok) == Ok;
}

bool reportsSuccess(const QString &text) {
    // What names a record (【…】, […]) may hold any word: it is left out.
    static const QRegularExpression named(QStringLiteral("【[^】]*】|\\[[^\\]]*\\]"));
    QString plain = text;
    plain.remove(named);
    // A failure, a step left undone or a cause anywhere: no success, whatever came before.
    static const char *const kNotDone[] = {"失败", "未完成", "未成功", "不成功", "没有成功", "错误", "异常", "原因：", "不能", "无法"};
    for (const char *part : kNotDone)
        if (plain.contains(QString::fromUtf8(part))) return false;
    static const QRegularExpression clauseEnd(QStringLiteral("[，,。；;！!？?\\n]"));
    const QString first = plain.section(clauseEnd, 0, 0, QString::SectionSkipEmpty).trimmed();
    if (first.startsWith(QStringLiteral("请")) || first.startsWith(QStringLiteral("是否"))) return false;
    for (const char *done : {"成功", "完成", "完毕"}) {
        const QString word = QString::fromUtf8(done);
        if (!first.endsWith(word)) continue;
        const QString before = first.left(first.size() - word.size());
        // "未完成", "不成功", "没有完成": negated.
        return !(before.endsWith(QStringLiteral("未")) || before.endsWith(QStringLiteral("不")) ||
                 before.endsWith(QStringLiteral("没")) || before.endsWith(QStringLiteral("没有")) ||
                 before.endsWith(QStringLiteral("无")));
    }
    return false;
}

QString withDiskDoubt(const QString &text, Icon icon, int buttons) {
    if (icon == Icon::Question || (buttons & ~Ok) != 0) return text;
    const qx::WriteCause doubt = qx::takeDiskDoubt();
    if (doubt == qx::WriteCause::None) return text;
    gDoubtSaidInAction = doubt;
    return qx::withCause(text + QLatin1Char('\n') + diskDoubtText(), doubt);
}

// ---------------------------------------------------------------- Qt

int QtDialogs::message(const QString &given, const QString &title, Icon icon, int buttons, int defaultButton) {
    const Asking asking;
    const QString text = withDiskDoubt(given, icon, buttons);
    // Owned by the window in front, which may close while the question is up: held by a guard,
    // not on the stack, so that it is never deleted twice.
    QPointer<QMessageBox> box = new QMessageBox(parentWindow());
    box->setWindowTitle(title);
    box->setText(text);
    switch (icon) {
    case Icon::Information: box->setIcon(QMessageBox::Information); break;
    case Icon::Warning: box->setIcon(QMessageBox::Warning); break;
    case Icon::Critical: box->setIcon(QMessageBox::Critical); break;
    case Icon::Question: box->setIcon(QMessageBox::Question); break;
    case Icon::None: break;
    }
    box->setStandardButtons(toQt(buttons));
    if (defaultButton) box->setDefaultButton(toQtOne(defaultButton));
    const int answer = box->exec();
    delete box.data();
    return fromQt(answer);
}
QString QtDialogs::openFileName(const QString &title, const QString &folder, const QString &filter) {
    const Asking asking;
    return QFileDialog::getOpenFileName(parentWindow(), title, folder, filter);
}
QString QtDialogs::saveFileName(const QString &title, const QString &folder, const QString &filter) {
    const Asking asking;
    return QFileDialog::getSaveFileName(parentWindow(), title, folder, filter);
}
QString QtDialogs::folderName(const QString &title, const QString &folder) {
    const Asking asking;
    return QFileDialog::getExistingDirectory(parentWindow(), title, folder);
}
bool QtDialogs::inputText(const QString &title, const QString &prompt, QString &value, bool password) {
    const Asking asking;
    bool ok = false;
    const QString v = QInputDialog::getText(parentWindow(), title, prompt,
                                            password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok) value = v;
    return ok;
}

// ---------------------------------------------------------------- scripted

ScriptedDialogs::ScriptedDialogs() : previous_(gInstalled.load()) { install(this); }
ScriptedDialogs::~ScriptedDialogs() { install(previous_); }

QStringList ScriptedDialogs::messages() const {
    QStringList out;
    for (const auto &r : records_)
        if (r.kind == QLatin1String("message")) out << r.text;
    return out;
}

QString ScriptedDialogs::lastMessage() const {
    const QStringList m = messages();
    return m.isEmpty() ? QString() : m.last();
}

int ScriptedDialogs::message(const QString &text, const QString &title, Icon icon, int buttons, int defaultButton) {
    records_.push_back({QStringLiteral("message"), withDiskDoubt(text, icon, buttons), title, icon, buttons});
    if (!buttons_.empty()) {
        const int b = buttons_.front();
        buttons_.pop_front();
        return b;
    }
    return defaultButton ? defaultButton : Ok;
}

QString ScriptedDialogs::nextFile() {
    if (files_.empty()) return {};
    QString f = files_.front();
    files_.pop_front();
    return f;
}

QString ScriptedDialogs::openFileName(const QString &title, const QString &, const QString &) {
    records_.push_back({QStringLiteral("open"), {}, title, Icon::None, 0});
    return nextFile();
}
QString ScriptedDialogs::saveFileName(const QString &title, const QString &, const QString &) {
    records_.push_back({QStringLiteral("save"), {}, title, Icon::None, 0});
    return nextFile();
}
QString ScriptedDialogs::folderName(const QString &title, const QString &) {
    records_.push_back({QStringLiteral("folder"), {}, title, Icon::None, 0});
    return nextFile();
}
bool ScriptedDialogs::inputText(const QString &title, const QString &prompt, QString &value, bool) {
    records_.push_back({QStringLiteral("input"), prompt, title, Icon::None, 0});
    if (inputs_.empty()) return false;
    auto [text, accepted] = inputs_.front();
    inputs_.pop_front();
    if (accepted) value = text;
    return accepted;
}

}  // namespace qx::ui
