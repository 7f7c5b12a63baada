#pragma once
// Drives the synchronisation form, which shows modally, from inside its own event loop.
#include "qx/main/NetSync.h"

#include <QApplication>
#include <QTimer>
#include <functional>

#include <gtest/gtest.h>

// Runs `drive` on the synchronisation form once the event loop of its modal showing runs.
inline void whenSyncFormShows(std::function<void(qx::main::Tfm_PubDataSyn &)> drive) {
    QTimer::singleShot(0, [drive] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *form = qobject_cast<qx::main::Tfm_PubDataSyn *>(w); form && form->isVisible()) {
                drive(*form);
                return;
            }
        ADD_FAILURE() << "the synchronisation form is not shown";
    });
}
