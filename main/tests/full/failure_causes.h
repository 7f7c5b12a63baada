#pragma once
// The table of failures and their causes: every save, and every read a form depends on, run
// against a full disk, a read-only medium, a database another program holds locked and a
// database file the user may not write; the steps of the files alone (a staged file's sync, the
// exchange's own files) against a full disk and a read-only medium. Each library's savers form a group that sets up its own
// program folder (with the fixture of that library's suite) and runs its cases under each fault;
// the one test (test_failure_causes.cpp) runs every group.
#include "qx/testing/Faults.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

namespace causes {

// One column of the table: how the fault is brought about and the cause the operator must read.
struct Fault {
    const char *name;
    int fileError;  // what a file write answers (0: files are written as usual)
    qx::testing::DatabaseFault::Kind database;
    QString cause;
};

inline const std::vector<Fault> &faults() {
    using K = qx::testing::DatabaseFault;
    static const std::vector<Fault> all{
        {"full disk", ENOSPC, K::DiskFull, QStringLiteral("磁盘空间不足")},
        {"read-only medium", EROFS, K::ReadOnlyMedium, QStringLiteral("介质只读，不能写入")},
        {"locked database", 0, K::Locked, QStringLiteral("文件被其他程序占用")},
        {"database not writable", 0, K::NoPermission, QStringLiteral("没有写入权限")},
    };
    return all;
}

// A database's or a library's own text, or a statement: two Latin words in a row.
inline bool hasForeignText(const QString &message) {
    static const QRegularExpression words(QStringLiteral("[A-Za-z]{2,}[\\s,:;]+[A-Za-z]{2,}"));
    return words.match(message).hasMatch();
}

// One row: `prepare` brings the form to the point of saving (no fault yet); `act` saves (or
// reads) under the fault and answers every message the operator was shown.
struct Case {
    QString name;
    QStringList messages;  // the messages a failure may begin with (one for each step that can fail)
    bool read = false;     // a read: it may answer as it does without a fault
    std::function<void()> prepare;
    std::function<QStringList()> act;
    // Where the fault strikes, for a step that comes after others: only the statements that
    // contain `statement` fail, and files are written as usual.
    QString statement = {};
    // For a step of the files alone (the sync of a staged file, a file of the exchange with the
    // bureau): only that step of the files whose path contains `filePart` fails, and the database
    // works; the faults of the database alone do not concern it.
    std::optional<qx::FileStep> fileStep = {};
    QString filePart = {};
};

// Whether `shown` names `cause` after one of `messages`.
inline bool namesCause(const QStringList &shown, const QStringList &messages, const QString &cause) {
    return std::any_of(shown.begin(), shown.end(), [&](const QString &m) {
        return m.endsWith(QStringLiteral("\n原因：") + cause) &&
               std::any_of(messages.begin(), messages.end(), [&](const QString &p) { return m.startsWith(p); });
    });
}

// Runs `c` under every fault and checks what the operator read.
inline void runCase(const Case &c) {
    SCOPED_TRACE(c.name.toStdString());
    std::optional<QStringList> clean;
    if (c.read) {
        if (c.prepare) c.prepare();
        clean = c.act();
    }
    for (const Fault &f : faults()) {
        if (c.fileStep && !f.fileError) continue;
        SCOPED_TRACE(f.name);
        if (c.prepare) c.prepare();
        QStringList shown;
        int hits = 0;
        {
            std::optional<qx::testing::FileFault> file;
            if (f.fileError && c.statement.isEmpty())
                file.emplace(c.fileStep.value_or(qx::FileStep::Write), f.fileError, c.filePart);
            std::optional<qx::testing::DatabaseFault> database;
            if (!c.fileStep) database.emplace(f.database, c.statement);
            try {
                shown = c.act();
            } catch (const std::exception &e) {
                ADD_FAILURE() << "the failure escaped the form: " << e.what();
            }
            hits = (database ? database->hits() : 0) + (file ? file->hits() : 0);
        }
        for (const QString &m : shown) EXPECT_FALSE(hasForeignText(m)) << m.toStdString();
        // A read answers as it does without the fault, or says that it failed and why: never a
        // verdict the fault made.
        if (c.read && shown == *clean) continue;
        EXPECT_GT(hits, 0) << "the fault never reached the case";
        EXPECT_TRUE(namesCause(shown, c.messages, f.cause))
            << "expected \"" << c.messages.join(QStringLiteral("\" or \"")).toStdString() << "\" and \"原因："
            << f.cause.toStdString() << "\", shown: " << shown.join(QStringLiteral(" | ")).toStdString();
    }
}

// A library's savers: `run` sets up its program folder with the fixture of that library's suite,
// hands each case to runCase and tears the folder down.
struct Group {
    const char *name;
    std::function<void()> run;
};

inline std::vector<Group> &groups() {
    static std::vector<Group> all;
    return all;
}

struct Register {
    explicit Register(Group g) { groups().push_back(std::move(g)); }
};

}  // namespace causes
