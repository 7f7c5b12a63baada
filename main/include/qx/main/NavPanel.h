#pragma once
// What the three navigation panels share: the group bar on the left with its groups of items, the
// "返回->" button that closes the panel, and the windows a panel opens as their owner, which close
// with it. A panel opens forms by class name through the form catalogue.
#include "qx/main/Edition.h"

#include <QMdiArea>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QMdiSubWindow;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qx::common {
struct OpenState;
}

namespace qx::main {

class TFrm_StandIn;

// A vertical bar of groups, each a heading followed by its items.
class TNavGroupBar : public QScrollArea {
    Q_OBJECT
public:
    explicit TNavGroupBar(QWidget *parent = nullptr);

    // Adds a group below the others; answers its index.
    int addGroup(const QString &caption);
    // Adds an item at the end of a group; `clicked` runs when the operator picks it.
    QPushButton *addItem(int group, const QString &caption, std::function<void()> clicked);

    int groupCount() const { return static_cast<int>(groups_.size()); }
    QString groupCaption(int group) const;
    // The index of the group with that caption, or -1.
    int groupIndex(const QString &caption) const;
    const std::vector<QPushButton *> &items(int group) const;
    // The item of a group with that caption, or null.
    QPushButton *item(int group, const QString &caption) const;
    QPushButton *item(const QString &group, const QString &caption) const;

    // Hides or shows a whole group (heading and items).
    void setGroupHidden(int group, bool hidden);
    [[nodiscard]] bool isGroupHidden(int group) const;
    // Whether the group holds an item that is enabled.
    [[nodiscard]] bool hasEnabledItem(int group) const;
    // Folds a group's items away under its heading, or opens them again (the heading's click).
    void setGroupFolded(int group, bool folded);

private:
    struct Group {
        QWidget *box = nullptr;
        QToolButton *heading = nullptr;
        QWidget *body = nullptr;
        QVBoxLayout *bodyLayout = nullptr;
        std::vector<QPushButton *> items;
    };
    QVBoxLayout *layout_;
    std::vector<Group> groups_;
};

class TNavPanel : public QWidget {
    Q_OBJECT
public:
    // `owner`: the window that owns the panel (the main window), or none. `edition`: the edition
    // whose entries the panel shows, the build's own unless a test asks for the other.
    explicit TNavPanel(QWidget *owner = nullptr, Edition edition = currentEdition());
    ~TNavPanel() override;

    Edition edition() const { return edition_; }
    // Whether an entry with that edition column shows in the panel's edition.
    [[nodiscard]] bool shows(InEdition entry) const { return shownIn(entry, edition_); }

    // Shows the panel maximised as a new window of `area` (without a frame when asked), or as a
    // window of its own when there is no area. The panel frees itself when closed.
    QMdiSubWindow *showIn(QMdiArea *area, bool frameless = false);
    QMdiArea *mdiArea() const { return area_; }

    // Shows a form as a new window beside the panel (in the panel's area when it has one). A form
    // opened with the panel as its owner closes when the panel closes.
    void showForm(QWidget *form, bool ownedByPanel);
    // Makes an already shown form one that closes with the panel.
    void adoptForm(QWidget *form);
    // The forms opened with the panel as owner that are still open.
    QList<QWidget *> ownedForms() const;

    // A function whose form no library of the program provides yet: a window that names the
    // function and says it is not available, owned by the panel. `target` names the form class
    // the function opens; `state` what the panel would hand to it.
    TFrm_StandIn *openStandIn(const QString &function, const QString &target, const QVariantMap &state = {},
                              bool ownedByPanel = true);
    // Opens the form of class `formClass` from the catalogue for the function the operator picked,
    // with `args` and the panel's contexts, as a window beside the panel (owned by the panel when
    // asked); a class no library registered opens the stand-in. Answers the window, or null when
    // the form refused to open. While the form this panel opened for the same function, class
    // and `args` is still open, that form is brought to the front and answered instead.
    QWidget *openForm(const QString &function, const QString &formClass, const QVariantMap &args = {},
                      bool ownedByPanel = true);

    // "返回->": closes the panel.
    void btnReturnClick();

    TNavGroupBar *groupBar;
    QPushButton *btnReturn;
    QWidget *content;  // the area right of the group bar

protected:
    void closeEvent(QCloseEvent *e) override;
    // Esc that no control of the panel took closes it, as "返回->" does.
    void keyPressEvent(QKeyEvent *e) override;
    // Tab from the panel's last control (Shift+Tab from its first) leaves the panel for the
    // controls of the window that holds its area (the main window's entries), rather than going
    // round the panel.
    bool focusNextPrevChild(bool next) override;
    // Adds the panel's contexts (taxpayer, invoices, operator) to what a form opens with.
    virtual void addContexts(common::OpenState &state) const;

private:
    QWidget *openNewForm(const QString &function, const QString &formClass, const QVariantMap &args,
                         bool ownedByPanel);
    // The keys go back to `item` (the panel's control that opened `form`) once the form has gone.
    void giveKeysBackOnClose(QWidget *form, const QPointer<QWidget> &item);

    Edition edition_;
    QPointer<QMdiArea> area_;
    std::vector<QPointer<QWidget>> owned_;
};

// The window that holds a form: its MDI sub-window, or the form itself.
QWidget *windowOfForm(QWidget *form);

}  // namespace qx::main
