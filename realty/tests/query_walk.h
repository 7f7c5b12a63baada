#pragma once
// The walk of an on-line query: it changes nothing here, though its request is packed in a scratch
// file on its way. Each statement the query runs and each step of that file, failed in turn,
// leaves what the list shows as it was and tells the operator why, with the cause.
#include "qx/FileUtil.h"
#include "qx/testing/Faults.h"
#include "qx/ui/Dialogs.h"

#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace realtest {

// `reset` puts the list where the query starts from (not walked), `query` is the operator's step,
// `shown` what the list shows. Answers the statements and file steps walked.
inline size_t walkQuery(const char *name, const qx::db::Connection &watched, qx::ui::ScriptedDialogs &dialogs,
                        const std::function<void()> &reset, const std::function<void()> &query,
                        const std::function<QStringList()> &shown) {
    std::vector<qx::testing::StatementLog::Statement> statements;
    std::vector<qx::testing::FileStepLog::Step> steps;
    reset();
    const QStringList start = shown();
    {
        const qx::testing::StatementLog log(&watched);
        const qx::testing::FileStepLog stepLog;
        query();
        statements = log.statements();
        steps = stepLog.steps();
    }
    const QStringList answered = shown();
    EXPECT_NE(answered, start) << name << ": the clean query showed nothing new";
    EXPECT_FALSE(steps.empty()) << name << ": the clean query packed no request";
    const auto causeSaid = [&dialogs](const QString &cause) {
        return !dialogs.messages().filter(QRegularExpression(QStringLiteral("\\n原因：") + cause + QLatin1Char('$'))).isEmpty();
    };
    // Each of `count` points failed in turn (`failAt` makes the fault of one), each run judged. The
    // sync of the scratch file's folder refused once the file took its place leaves the file
    // there: the query goes on and shows its answer, the doubt about the disk noted.
    const auto failEach = [&](size_t count, const char *what, const auto &failAt, const auto &causeOf,
                              const std::function<bool(size_t)> &landed) {
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(std::string(name) + " " + what + " " + std::to_string(i));
            reset();
            dialogs.clear();
            (void)qx::takeDiskDoubt();
            {
                const auto fault = failAt(i);
                query();
                EXPECT_EQ(fault->hits(), 1);
            }
            if (landed(i)) {
                EXPECT_EQ(shown(), answered);
                EXPECT_EQ(qx::takeDiskDoubt(), qx::WriteCause::DiskFull);
                continue;
            }
            EXPECT_EQ(shown(), start);
            EXPECT_TRUE(causeSaid(causeOf(i))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        }
    };
    failEach(
        statements.size(), "statement", [&](size_t i) { return qx::testing::faultAt(statements, i); },
        [&](size_t i) { return statements[i].writes ? QStringLiteral("磁盘空间不足") : QStringLiteral("文件被其他程序占用"); },
        [](size_t) { return false; });
    failEach(
        steps.size(), "file step", [&](size_t i) { return qx::testing::fileFaultAt(steps, i); },
        [](size_t) { return QStringLiteral("磁盘空间不足"); },
        [&](size_t i) { return qx::testing::syncAfterAFileLanded(steps, i); });
    // The faults gone, the query shows what the bureau answers.
    reset();
    query();
    EXPECT_EQ(shown(), answered) << name;
    std::cout << name << ": " << statements.size() << " statements, " << steps.size() << " file steps walked" << std::endl;
    return statements.size() + steps.size();
}

// The on-line queries found in the sources that these walks go through: the invoice query
// (test_online_list), the bureau's project list and its page moves (test_projects).
inline QStringList queriesWalked() {
    return {QStringLiteral("Tfm_InvoiceBaseQueryList::btn_QryClick"), QStringLiteral("Tfm_RealRegMgr::btn_QryClick"),
            QStringLiteral("TRealListBase::btn_firstClick"),          QStringLiteral("TRealListBase::btn_LastClick"),
            QStringLiteral("TRealListBase::btn_NextClick"),           QStringLiteral("TRealListBase::btn_EndClick"),
            QStringLiteral("TRealListBase::edt_CurNumEnter")};
}

}  // namespace realtest
