#pragma once
// A fresh program folder with the data module over its databases and scripted dialogs.
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/ui/Dialogs.h"

#include <gtest/gtest.h>
#include <memory>

class CommonFixture : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<qx::testing::TempProgramFolder>();
        dm = std::make_unique<qx::common::TDM_DB>();
        qx::common::DM_DB = dm.get();
    }
    void TearDown() override {
        qx::common::DM_DB = nullptr;
        dm.reset();
        folder.reset();
    }
    qx::db::Connection &con() { return dm->AC_CON(); }
    void exec(const QString &sql, const QVariantMap &params = {}) {
        qx::db::Query q(con(), sql);
        qx::common::bindAll(q, params);
        q.exec();
    }
    QVariant scalar(const QString &sql, const QVariantMap &params = {}) {
        qx::db::Query q(con(), sql);
        qx::common::bindAll(q, params);
        return q.scalar();
    }

    qx::ui::ScriptedDialogs dialogs;
    std::unique_ptr<qx::testing::TempProgramFolder> folder;
    std::unique_ptr<qx::common::TDM_DB> dm;
};
