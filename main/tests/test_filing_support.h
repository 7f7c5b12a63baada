#pragma once
// Waiting for the embedded browser to ask the bureau's filing pages for a page.
#include "qx/bureau/FilingPages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

// Runs the event loop until the pages' request log holds a GET of `path` (at most 30 seconds).
inline bool waitForFilingRequest(qx::bureau::FilingPages &pages, const QString &path) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (const QString &line : pages.requestLog())
            if (line.startsWith(QStringLiteral("GET ") + path)) return true;
    }
    return false;
}
