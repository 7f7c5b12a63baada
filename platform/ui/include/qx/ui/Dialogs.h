#pragma once
// Every message box, question, chooser and input box of the client goes through one service.
// The Qt implementation shows them; tests install ScriptedDialogs, which records every call and
// answers from a queue.
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>
#include <vector>

class QWidget;

namespace qx::ui {

enum class Icon { None, Information, Warning, Critical, Question };

// Buttons as flags; a message answers the one that was pressed.
enum Button : int {
    NoButton = 0,
    Ok = 0x1,
    Cancel = 0x2,
    Yes = 0x4,
    No = 0x8,
    Retry = 0x10,
    Abort = 0x20,
    Ignore = 0x40,
};

// The system's usual titles.
inline const QString &titleSystemInfo() { static const QString t = QStringLiteral("系统信息"); return t; }
inline const QString &titleSystemMessage() { static const QString t = QStringLiteral("系统消息"); return t; }

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A message box; answers the pressed button (the default button on a scripted run
    // without a queued answer).
    virtual int message(const QString &text, const QString &title, Icon icon, int buttons, int defaultButton) = 0;
    // Choosers answer an empty text when cancelled.
    virtual QString openFileName(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QString saveFileName(const QString &title, const QString &folder, const QString &filter) = 0;
    virtual QString folderName(const QString &title, const QString &folder) = 0;
    // Answers false when cancelled; `value` holds the entered text.
    [[nodiscard]] virtual bool inputText(const QString &title, const QString &prompt, QString &value, bool password) = 0;

    // Conveniences for the usual shapes.
    void showMessage(const QString &text);                                          // plain, no title of its own
    void info(const QString &text, const QString &title = titleSystemInfo());       // information icon, OK
    // Warning icon, OK; a message that reports an operation done (reportsSuccess) carries the
    // information icon, whatever the caller's habit.
    void warn(const QString &text, const QString &title = titleSystemInfo());
    void error(const QString &text, const QString &title = titleSystemInfo());      // error icon, OK
    [[nodiscard]] bool askYesNo(const QString &text, const QString &title = titleSystemInfo(), int defaultButton = Yes);
    [[nodiscard]] bool askOkCancel(const QString &text, const QString &title = titleSystemInfo());

    // The parent window for dialogs shown by the Qt implementation: the one set, else the window
    // in front (the modal window the operator works in, or the active window). A dialog without
    // a parent would leave the windows behind it unpainted (black) while it is up, and open
    // away from the window it belongs to.
    void setParentWindow(QWidget *w) { parent_ = w; }
    QWidget *parentWindow() const;

    static Dialogs &instance();
    // Installs a service for the whole process (ownership stays with the caller); nullptr restores
    // the Qt implementation.
    static void install(Dialogs *d);

private:
    QWidget *parent_ = nullptr;
};

inline Dialogs &dialogs() { return Dialogs::instance(); }

// Whether `text` reports an operation done and nothing that went wrong: its first clause ends in
// "成功", "完成" or "完毕" (not negated, no request to the operator: "保存成功!", "备份完毕，备份到：…",
// "申报成功，退出网上申报页面。"), and no part of it tells of a failure or a step left undone
// ("…开具成功，本地出库未完成…", "…失败", a cause line). Such a message carries the information icon.
bool reportsSuccess(const QString &text);

// `text` with the doubt about the disk noted since the last message (qx::takeDiskDoubt: a save
// made whose folder's sync failed) on lines of its own, its cause last; `text` alone when none is
// noted or the box asks a question (the doubt then waits for the next message). Every
// implementation of Dialogs shows its messages through it.
QString withDiskDoubt(const QString &text, Icon icon, int buttons);

// A doubt about the disk still noted when the operator's action ended (a save that says nothing
// when it lands, a commit after the action's last message) is said as a note of its own, with
// its cause and the information icon, in the window in front; once: a doubt said beside a message
// is taken then, and a doubt of the same cause as one said during the same action is not said
// again. sayDiskDoubtLeft says it now; installDiskDoubtWatch (installed with the window base's
// watches) calls it each time the event loop is about to wait at the depth the operator's last
// input came through, never while a box of the service asks him something.
void sayDiskDoubtLeft();
void installDiskDoubtWatch();

class QtDialogs : public Dialogs {
public:
    int message(const QString &text, const QString &title, Icon icon, int buttons, int defaultButton) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString folderName(const QString &title, const QString &folder) override;
    bool inputText(const QString &title, const QString &prompt, QString &value, bool password) override;
};

// Records every call and answers from queues, in order. Installs itself while it lives.
class ScriptedDialogs : public Dialogs {
public:
    struct Record {
        QString kind;  // "message", "open", "save", "folder", "input"
        QString text;
        QString title;
        Icon icon = Icon::None;
        int buttons = 0;
    };

    ScriptedDialogs();
    ~ScriptedDialogs() override;

    void queueButton(int button) { buttons_.push_back(button); }
    void queueFile(const QString &path) { files_.push_back(path); }
    void queueInput(const QString &text, bool accepted = true) { inputs_.push_back({text, accepted}); }

    const std::vector<Record> &records() const { return records_; }
    QStringList messages() const;  // texts of the message boxes, in order
    QString lastMessage() const;
    void clear() { records_.clear(); }

    int message(const QString &text, const QString &title, Icon icon, int buttons, int defaultButton) override;
    QString openFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &title, const QString &folder, const QString &filter) override;
    QString folderName(const QString &title, const QString &folder) override;
    bool inputText(const QString &title, const QString &prompt, QString &value, bool password) override;

private:
    QString nextFile();
    std::vector<Record> records_;
    std::deque<int> buttons_;
    std::deque<QString> files_;
    std::deque<std::pair<QString, bool>> inputs_;
    Dialogs *previous_ = nullptr;
};

}  // namespace qx::ui
