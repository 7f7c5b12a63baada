#pragma once
// Forms shown as child windows of the main window's area, and the one way such a form closes,
// asks about typed input and is activated again.
#include <functional>

class QCloseEvent;
class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace qx::ui {

// Adds `form` to `area` as a child window that goes when it closes, shows it (maximised when
// asked) and makes it the active one. The frame follows the form (followFrame).
QMdiSubWindow *showInArea(QMdiArea &area, QWidget *form, bool maximised);

// Ties the frame `frame` of the area to `form`, the one closing path of a form in the area:
//  - closing the frame (its close button, Ctrl+F4 or Esc that no control of the form took, or
//    closeForm) asks the form first (its closeEvent may refuse) and then removes the frame;
//  - a form that closes itself takes its frame along: no empty frame stays in the area.
void followFrame(QWidget *form, QMdiSubWindow *frame);

// The window that closes a form: its frame in the area, or the form itself.
QWidget *windowOf(QWidget *form);
// Closes a form through its window; false when the form refused (it stays open).
bool closeForm(QWidget *form);

// Typed input of a form that is not saved yet, and the question before it is dropped.
class UnsavedInput {
public:
    // The operator changed something the form can save.
    void typed() { pending_ = true; }
    // What the form holds is saved or freshly loaded.
    void saved() { pending_ = false; }
    bool pending() const { return pending_; }

    // Whether the form may close. Nothing pending: yes, without a word. Else, where the form can
    // save (`save` set; it answers whether the input is saved afterwards), "是否保存…" with
    // 是 (save, then close only when saved), 否 (drop the input and close), 取消 (stay open);
    // where it cannot, whether to drop the input (是 closes, 否 stays open).
    bool mayClose(const std::function<bool()> &save) const;
    // The closing step of a form's closeEvent: mayClose, offering the save while `saveButton` is
    // enabled (`save` runs the form's save; the input counts as saved when nothing is pending
    // afterwards). False, with the event ignored, when the form stays open.
    bool acceptClose(QCloseEvent *event, const QWidget *saveButton, const std::function<void()> &save) const;

private:
    bool pending_ = false;
};

// The activation of a form: `activate` runs when the form is first shown and, when the form is
// a window of an area, each time that window becomes the active one of the area again (the
// area's subWindowActivated, the same for every form). With `input` given, a later activation
// runs only while the form holds no unsaved input, so nothing typed is lost by looking at another
// window. The form calls shown() from its showEvent.
class FormActivation {
public:
    explicit FormActivation(std::function<void()> activate, const UnsavedInput *input = nullptr)
        : activate_(std::move(activate)), input_(input) {}
    void shown(QWidget *form);

private:
    void again();
    std::function<void()> activate_;
    const UnsavedInput *input_ = nullptr;
    bool shownOnce_ = false;
    bool areaHooked_ = false;
};

}  // namespace qx::ui
