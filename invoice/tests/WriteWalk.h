#pragma once
// The walk of the operations that write: each operation is driven once cleanly while every
// statement it runs is recorded, then again once per recorded statement with that statement failed
// (a write as on a full disk, a read as on a database another program holds locked). Each run must
// end in one of two ways: everything landed as in the clean run and the operator was told of
// success, or nothing changed and the last message ends in the cause on its own line. Never
// success over a failure, never silence.
//
// The operations are found, not listed: every form that offers a save to the closing question and
// every function that opens a transaction, in the program's sources (discoverWritingOperations).
// Each walked operation names the discovered entries it drives; the walk's table and the discovered
// list are checked against each other.
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <set>

namespace walk {

// A writing operation found in the sources: "form <Class>" for a form that offers its save,
// "<Class>::<method>" (or a free function's name) for code that opens a transaction.
std::set<QString> discoverWritingOperations(const QString &sourceRoot);

// Every row of every table of `conn`, one line per row, sorted within each table: what an
// operation changed.
QStringList contentOf(qx::db::Connection &conn);

// The operator's answer to every question is to go on ("是", else "确定"); all else as the
// scripted dialogs do.
class GoOn : public qx::ui::ScriptedDialogs {
public:
    int message(const QString &text, const QString &title, qx::ui::Icon icon, int buttons, int def) override {
        const int answer = ScriptedDialogs::message(text, title, icon, buttons, def);
        if (buttons & qx::ui::Yes) return qx::ui::Yes;
        if (buttons & qx::ui::Ok) return qx::ui::Ok;
        return answer;
    }
};

// What one faulted run showed, judged.
struct Verdict {
    bool reached = false;  // the failed statement was run
    bool landed = false;   // the state is the clean run's end state
    bool unchanged = false;
    bool successSaid = false;
    bool causeSaid = false;  // a message ends in "\n原因：<the fault's cause>"
    bool readAfterWrites = false;  // the failed statement reads, after the operation's last write
    QString escaped;               // what left the operator's step as an exception
    QStringList messages;
    QString success;      // the operation's success text, empty when it says none
    QStringList differs;  // lines of the end state not in the clean run's (and the reverse)
    // Empty when the run ended as it must; else what went wrong.
    QString fault() const;
};

}  // namespace walk
