#pragma once
// The embedded browser of the online filing pages. It lives in a library of its own
// (libQX_WebPage.so, beside the main library), loaded the first time a page opens: the web engine
// it needs is the largest library of the program, and loading it with the process would cost
// every start the time to load it.
#include <QString>
#include <QWidget>

#include <functional>

namespace qx::main {

// What the page reports while it loads.
struct WebPageHooks {
    std::function<void(int)> progress;   // percent
    std::function<void()> started;
    std::function<void(bool)> finished;  // whether the page came in
};

// A browser view in `parent`; its address is the property "url", its page's title "title". Null,
// with `cause` set, when the browser library cannot be loaded.
QWidget *makeWebPage(QWidget *parent, const WebPageHooks &hooks, QString *cause);
// The same from the browser library at `path`.
QWidget *makeWebPageFrom(const QString &path, QWidget *parent, const WebPageHooks &hooks, QString *cause);

}  // namespace qx::main
