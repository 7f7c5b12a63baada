#pragma once
// The rows of the failed-look-up tables: an operation whose look-up fails (a database another
// program holds locked; a full disk where the look-up writes as it reads, as a counter does)
// stops, changes nothing, and says its message with the cause on a line of its own. It never
// answers as if the data had said so ("not found", "already used", "no configuration").
#include "qx/testing/Faults.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <functional>

namespace qx::testing {

struct FailedRead {
    QString name;
    DatabaseFault::Kind fault;  // Locked for a read, DiskFull for a look-up that writes
    QString statement;          // a part of the look-up's statement: only that one fails
    QString message;            // what the operator reads before "原因："
    // What the operation would change, read before and after it; may be empty.
    std::function<QStringList()> state;
    // Runs the operation and answers every message the operator was shown.
    std::function<QStringList()> act;
};

// The cause the operator must read for a fault, in his words.
inline QString causeText(DatabaseFault::Kind kind) {
    switch (kind) {
    case DatabaseFault::DiskFull: return QStringLiteral("磁盘空间不足");
    case DatabaseFault::ReadOnlyMedium: return QStringLiteral("介质只读，不能写入");
    case DatabaseFault::NoPermission: return QStringLiteral("没有写入权限");
    case DatabaseFault::Locked: return QStringLiteral("文件被其他程序占用");
    }
    return {};
}

// Runs `r` under its fault: the fault reaches the look-up, the operation changes nothing, and the
// last message is the operation's with the cause, the only one that names a cause.
inline void expectStopsWithCause(const FailedRead &r) {
    SCOPED_TRACE(r.name.toStdString());
    const QStringList before = r.state ? r.state() : QStringList{};
    QStringList shown;
    int hits = 0;
    {
        DatabaseFault fault(r.fault, r.statement);
        try {
            shown = r.act();
        } catch (const std::exception &e) {
            ADD_FAILURE() << "the failure escaped the operation: " << e.what();
        }
        hits = fault.hits();
    }
    EXPECT_GT(hits, 0) << "the fault never reached the look-up";
    if (r.state) {
        EXPECT_EQ(r.state(), before) << "the operation changed something";
    }
    const QString expected = r.message + QStringLiteral("\n原因：") + causeText(r.fault);
    ASSERT_FALSE(shown.isEmpty()) << "nothing was said";
    EXPECT_EQ(shown.last(), expected) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(shown.filter(QStringLiteral("原因：")).size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
}

}  // namespace qx::testing
