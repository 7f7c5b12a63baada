// Every window the form catalogue opens, closed by every path after the operator typed into it:
// each asks before the typed input is dropped, unless it says why it keeps none. The windows are
// found from the catalogue, each opened through the invoice panel as the navigation opens it; a
// modal window is checked while it runs.
#include "catalogue_walk.h"

#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/NavPanel.h"
#include "qx/ui/AreaWindow.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <iostream>

using namespace qx::main;
using namespace catalogue_walk;

namespace {

// Types into the first control of `form` that takes typing, else makes a choice in the first
// that offers one; the control, or null.
QWidget *typeIntoFirstInput(QWidget *form) {
    const QList<QWidget *> controls = controlsOf(form);
    for (QWidget *w : controls)
        if (typeInto(w)) return w;
    for (QWidget *w : controls)
        if (chooseIn(w)) return w;
    return nullptr;
}

// Whether `form` holds a control that takes input at all, shown or not (one that shows only after
// a step of the form, such as picking a record).
bool hasHiddenInput(QWidget *form) {
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (qx::ui::formOf(w) != form || !qx::ui::countsAsInput(w)) continue;
        if (operatorCanChange(w)) return true;
        // A grid that takes typing once it has rows.
        if (auto *view = qobject_cast<QAbstractItemView *>(w);
            view && !qobject_cast<QHeaderView *>(view) && view->editTriggers() != QAbstractItemView::NoEditTriggers)
            return true;
    }
    return false;
}

class CloseAsksTest : public CatalogueWalk {
protected:
    struct Path {
        const char *name;
        bool areaOnly;
        bool leavesProgram = false;
        std::function<bool(QWidget *form, QWidget *window)> run;
        // Whether the window offers the path (all do when unset).
        std::function<bool(QWidget *form)> applies = {};
    };

    std::vector<Path> paths() {
        // A key no control of the form takes (sent to the form, it climbs to its window).
        auto key = [](QWidget *form, int k, Qt::KeyboardModifiers m) {
            QTest::keyClick(form, Qt::Key(k), m);
            return true;
        };
        return {
            {"the window's close button", false, false, [](QWidget *, QWidget *window) { window->close(); return true; }},
            {"Ctrl+F4", true, false, [key](QWidget *form, QWidget *) { return key(form, Qt::Key_F4, Qt::ControlModifier); }},
            {"its exit button", false, false,
             [](QWidget *form, QWidget *) {
                 QTest::mouseClick(exitButton(form), Qt::LeftButton);
                 return true;
             },
             [](QWidget *form) { return exitButton(form) != nullptr; }},
            // Esc closes a window of the area and a dialog (a window of its own of another kind
            // keeps Esc for its controls).
            {"Esc", false, false, [key](QWidget *form, QWidget *) { return key(form, Qt::Key_Escape, Qt::NoModifier); },
             [](QWidget *form) { return qobject_cast<QMdiSubWindow *>(form->parentWidget()) || qobject_cast<QDialog *>(form); }},
            {"closing the main window", true, true,
             [this](QWidget *, QWidget *) {
                 mainFrm->close();
                 return true;
             }},
        };
    }

    // Types into the window and closes it by every path, keeping it open (取消) each time; at
    // the end 否 drops the input and it goes.
    void visit(QWidget *form) override {
        QString name = className(form);
        if (checked.contains(name)) return;
        checked << name;
        if (const QByteArray only = qgetenv("QX_CLOSE_ONLY"); !only.isEmpty() && only != "*" && !QString::fromLatin1(only).split(QLatin1Char(',')).contains(name)) return;
        if (const QString why = qx::ui::keepsNoInputWhy(form); !why.isEmpty()) {
            // Only a window whose every control the operator can change picks what it shows
            // (notInput) keeps nothing a close could lose.
            optedOut << name + QStringLiteral(": ") + why;
            for (QWidget *w : controlsOf(form))
                EXPECT_FALSE(operatorCanChange(w))
                    << name.toStdString() << " keeps no input (" << why.toStdString() << ") yet takes it in "
                    << placeOf(w, form).toStdString();
            return;
        }
        auto *frame = qobject_cast<QMdiSubWindow *>(form->parentWidget());
        QWidget *window = frame ? static_cast<QWidget *>(frame) : form;
        const QPointer<QWidget> alive(form);
        QWidget *input = typeIntoFirstInput(form);
        if (input) name += QStringLiteral(" (typed into %1 %2)").arg(className(input), input->objectName());
        if (!input) {
            // A window with nothing to type into has nothing to lose; one whose boxes show only
            // after a step of its own (picking a record, "增加") has its own test.
            if (hasHiddenInput(form)) notReached << name;
            else noInput << name;
            return;
        }
        ++typedInto;
        const char *current = "";
        if (qEnvironmentVariableIsSet("QX_CLOSE_ONLY"))
            QObject::connect(form, &QObject::destroyed, [&current] { std::cout << "destroyed during " << current << std::endl; });
        for (const Path &p : paths()) {
            if ((p.areaOnly && !frame) || (p.applies && !p.applies(form))) continue;
            current = p.name;
            dialogs.clear();
            // Closing the main window asks whether to leave the program first.
            if (p.leavesProgram) dialogs.queueButton(qx::ui::Yes);
            dialogs.queueButton(qx::ui::Cancel);
            if (!p.run(form, window)) continue;
            settle();
            const QStringList said = dialogs.messages();
            if (qEnvironmentVariableIsSet("QX_CLOSE_ONLY"))
                std::cout << name.toStdString() << ", " << p.name << ": " << said.join(QStringLiteral(" | ")).toStdString() << std::endl;
            EXPECT_TRUE(asked(said)) << name.toStdString() << ", " << p.name << ": asked "
                                     << said.join(QStringLiteral(" | ")).toStdString();
            if (said.contains(kDropQuestion)) dropOnly.insert(name);
            if (!alive) {
                ADD_FAILURE() << name.toStdString() << ", " << p.name << ": closed without keeping the input";
                return;
            }
            EXPECT_TRUE(window->isVisible()) << name.toStdString() << ", " << p.name << ": 取消 did not keep it open";
            if (!window->isVisible()) return;
            // A path that closed other windows (the main window's) leaves the panel to be opened again.
        }
        // 否 to "是否保存…", 是 to "是否放弃…": the input is dropped and the window goes.
        const bool dropOnly = dialogs.messages().contains(kDropQuestion);
        dialogs.clear();
        dialogs.queueButton(dropOnly ? qx::ui::Yes : qx::ui::No);
        window->close();
        settle();
        EXPECT_TRUE(asked(dialogs.messages())) << name.toStdString() << ": the last close did not ask";
        EXPECT_TRUE(!alive || !window->isVisible()) << name.toStdString() << ": 否 did not close it";
    }

    QSet<QString> checked;
    QStringList optedOut, notReached, noInput;
    QSet<QString> dropOnly;   // the windows that offer no save, only to drop the input
    int typedInto = 0;
};

TEST_F(CloseAsksTest, EveryWindowOfTheCatalogueAsksBeforeTypedInputIsDroppedOnEveryPath) {
    for (const QString &name : formCatalogue().names()) {
        SCOPED_TRACE(name.toStdString());
        openAndVisit(name);
    }
    // The windows the operator reaches with typing first were among them.
    for (const char *form : {"TFrm_YYSSB", "Tfm_InvoiceMakeOut", "TFrm_Mana", "Tfm_Invoice_PrintSet_Bun"})
        EXPECT_TRUE(checked.contains(QLatin1String(form))) << form << " was not opened";
    EXPECT_GT(typedInto, 5);
    std::cout << "keep no input:\n  " << optedOut.join(QStringLiteral("\n  ")).toStdString()
              << "\ninput only after a step of the window: " << notReached.join(QStringLiteral(", ")).toStdString()
              << "\nno input at all: " << noInput.join(QStringLiteral(", ")).toStdString()
              << "\noffer no save: " << QStringList(dropOnly.values()).join(QStringLiteral(", ")).toStdString()
              << std::endl;
}

}  // namespace
