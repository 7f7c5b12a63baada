#pragma once
// Waiting for the embedded browser to ask the bureau's filing pages for a page.
#include "qx/bureau/FilingPages.h"

#include "qx/testing/Support.h"

#include <QStringList>

// Runs the event loop until the pages' request log holds a GET of `path`, however long that takes.
inline void waitForFilingRequest(qx::bureau::FilingPages &pages, const QString &path) {
    qx::testing::waitUntil([&] {
        const QStringList log = pages.requestLog();
        return std::any_of(log.begin(), log.end(), [&](const QString &line) { return line.startsWith(QStringLiteral("GET ") + path); });
    });
}
