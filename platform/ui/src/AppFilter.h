#pragma once
// An event filter over the whole application, installed once: the watches of the window base.
#include <QApplication>
#include <QPointer>

namespace qx::ui {

template <class Filter>
void installAppFilterOnce() {
    static QPointer<Filter> filter;
    if (filter || !qApp) return;
    filter = new Filter;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace qx::ui
