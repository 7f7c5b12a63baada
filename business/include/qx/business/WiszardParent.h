#pragma once
// TFrm_WiszardParent: the base of the start wizards, the small step-by-step windows that ask for
// the basic data of a return, show a summary and then open the return with those data written
// into its sheets.
//
// The window has no title bar and stays on top; the operator drags it by its tab strip. The tab
// reads " " + the window title; the page control is coloured $CC6600 (blue) while the window is
// active and $C0C0C0 (grey) while it is not; its close button, like "取消", closes the wizard.
// Below the step area PFrame stand "上一步" (spPori), "下一步" (SPNext), "取消" (SpeedButton2) and
// "结束" (SPFinish, in the place of "下一步", hidden at first).
//
// How a wizard is built on it:
//   - create its step frames in FormShow (run once, when the wizard is first shown) and hand them
//     to SetStepFrames in step order (the last one usually common::TFram_WizardFinish), then
//     PsetWizardStatu(0);
//   - override SPNextClick (check the step's entries, fill the next frame, PsetWizardStatu(step+1))
//     and SPFinishClick (open the return, then close());
//   - spPoriClick goes one step back, and closes the wizard at step 0;
//   - FormClose runs when the wizard closes; the wizard deletes itself after it (and its frames,
//     which it owns, with it).
// The opener creates the wizard, writes what it needs (the taxpayer context) and shows it: the
// window is not modal.
#include <QColor>
#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;
class QTabWidget;

namespace qx::business {

// The frame of the borderless windows of this library (the wizards, the investee dialog): the
// window has no title bar and is dragged by the tab strip of its page control; the page control is
// coloured by activation and its tab reads " " + the window title. Installed on the window, it
// watches the window's activation and the tab strip's mouse.
class TPageFrame : public QObject {
    Q_OBJECT
public:
    // $CC6600 and $C0C0C0 as the platform writes them (blue byte first).
    static const QColor kActiveColour;
    static const QColor kInactiveColour;

    TPageFrame(QWidget *window, QTabWidget *page);
    // Recolours the page control and rewrites the tab text (the activation message).
    void activate(bool active);
    QColor colour() const { return colour_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *window_;
    QTabWidget *page_;
    QColor colour_;
    QPoint dragOffset_;
    bool dragging_ = false;
};

class TFrm_WiszardParent : public QWidget {
    Q_OBJECT
public:
    explicit TFrm_WiszardParent(QWidget *owner = nullptr);
    ~TFrm_WiszardParent() override;

    // ---- steps
    // The frames of the steps, in order; the wizard takes them over (they become children of
    // PFrame). Step k shows frame k.
    void SetStepFrames(std::vector<QWidget *> frames);
    // Shows step `step`: its frame in PFrame, the others detached (hidden); "下一步" visible on every
    // step but the last, "结束" only on the last.
    virtual void PsetWizardStatu(int step);
    int Step() const { return step_; }
    QWidget *StepFrame(int step) const;

    // ---- handlers (buttons and the page control)
    virtual void SPNextClick() {}
    virtual void spPoriClick();
    virtual void SPFinishClick() {}
    virtual void SpeedButton2Click() { close(); }
    virtual void RzPageControl1Close() { close(); }
    // Runs once, before the wizard is first shown: derived wizards make their frames here.
    virtual void FormShow() {}
    // Runs when the wizard closes.
    virtual void FormClose() {}

    // The colour the page control shows now (follows activation).
    QColor pageColour() const { return frame_->colour(); }
    // Activation (the platform's activate message): recolours the page control and writes the
    // tab text " " + the window title. Runs on the window's activation changes; tests call it
    // directly.
    void WMActivate(bool active) { frame_->activate(active); }

    // ---- controls
    QTabWidget *RzPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QLabel *Image1 = nullptr;
    QWidget *PFrame = nullptr;
    QWidget *Panel1 = nullptr;
    QPushButton *spPori = nullptr, *SPNext = nullptr, *SpeedButton2 = nullptr, *SPFinish = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    TPageFrame *frame_ = nullptr;
    std::vector<QWidget *> frames_;
    int step_ = 0;
    bool shown_ = false;
};

// The wizard most recently registered here by its opener; cleared when that wizard is destroyed.
extern TFrm_WiszardParent *Frm_WiszardParent;

}  // namespace qx::business
