// The browser library: a web engine view with the hooks of the form that shows it (WebPage.h).
#include "qx/main/WebPage.h"

#include <QWebEngineView>

extern "C" Q_DECL_EXPORT QWidget *qxWebPage(QWidget *parent, const qx::main::WebPageHooks &hooks) {
    auto *view = new QWebEngineView(parent);
    if (hooks.progress) QObject::connect(view, &QWebEngineView::loadProgress, view, hooks.progress);
    if (hooks.started) QObject::connect(view, &QWebEngineView::loadStarted, view, hooks.started);
    if (hooks.finished) QObject::connect(view, &QWebEngineView::loadFinished, view, hooks.finished);
    return view;
}
