#pragma once
// The walks over every window of the form catalogue: each window opened through the invoice panel
// as the navigation opens it, with a taxpayer, an operator with every right and the data the
// windows list; a modal window is visited while it runs. The operator's steps the walks take in
// a window (typing into a control, a choice, a tick) are real keys and clicks.
#include "test_nav_fixture.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QAbstractButton;

namespace catalogue_walk {

// The two questions before typed input is dropped: where the window can save, and where it can
// only drop it.
extern const QString kSaveQuestion;
extern const QString kDropQuestion;
// Whether one of them was asked.
bool asked(const QStringList &messages);

QString className(const QWidget *w);
// A character typed into `w`, a control that takes typing: true when what it shows changed (a
// grid's cell editor stays open, as the operator leaves it before closing).
bool typeInto(QWidget *w);
// A choice the operator makes in `w` (a drop list, a box to tick): true when it changed.
bool chooseIn(QWidget *w);
// Whether the operator can change what `w` holds: a box that takes typing, a number or date, a
// choice of more than one entry, a box to tick, a slider, a grid or list whose items take typing or
// ticks, a workbook that is not read-only. The line inside a spin box or a drop list is its part.
bool operatorCanChange(QWidget *w);
// Where `w` is in `form`: its class and name, then those of each widget around it.
QString placeOf(const QWidget *w, const QWidget *form);
// The controls of `form` in the order the focus chain visits them (the rest after), only those of
// the form itself that show, are enabled and take input.
QList<QWidget *> controlsOf(QWidget *form);
// The first button of `form` that shows and whose caption starts with one of `captions`.
QAbstractButton *buttonOf(QWidget *form, const QStringList &captions);
// Its OK button, and its own exit button.
QAbstractButton *okButton(QWidget *form);
QAbstractButton *exitButton(QWidget *form);

}  // namespace catalogue_walk

// The main window of a taxpayer with an invoice database, a print template, a batch of returns and
// an operator with every right; the invoice panel opens the windows of the catalogue.
class CatalogueWalk : public NavFixture {
protected:
    void SetUp() override;
    qx::main::TNavPanel *panel();
    QMdiSubWindow *panelWindow() const;
    // Opens `formClass` through the panel and visits every window it brings up (a modal one while
    // it runs; a window one being visited opens is visited inside that one's visit). What is left
    // open goes without a word afterwards. `args` are those a chooser hands the form (a template
    // ticked, the kind of stub).
    void openAndVisit(const QString &formClass, const QVariantMap &args = {});
    // The walk's step in one window.
    virtual void visit(QWidget *form) = 0;

    QPointer<qx::main::TNavPanel> panel_;
};
