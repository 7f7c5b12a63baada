/*
 * Test base for the statement forms. On top of the return fixture, it opens one taxpayer with an
 * open declaration batch and registers the statement openers in its own catalogue. open() runs a
 * catalogue entry as the program does and keeps the widget in forms. newState gives the arguments
 * of a new mode 0 statement. savedState reads back the single stored header of a report type so
 * the statement can be reopened in mode 1.
 */
#pragma once
// A program folder with the templates and code lists, a taxpayer with an open declaration batch,
// and the statements' entries in a form catalogue.
#include "qx/ProgramFolder.h"
#include "qx/cellview/TCell.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/cwbb/Cwbb.h"
#include "qx/cwbb/Forms.h"
#include "qx/testing/ClientFixture.h"

#include <QPointer>
#include <gtest/gtest.h>

#include <memory>

class CwbbFixture : public qx::testing::ReturnFixture {
protected:
    static inline const QString kTaxpayer = QStringLiteral("Q2001");
    static inline const QString kBatch = QStringLiteral("201002001");

    void SetUp() override {
        ReturnFixture::SetUp();
        openReturnTaxpayer({kTaxpayer, QStringLiteral("泽尔巴报表测试有限公司"), QStringLiteral("330100987654321"),
                           kBatch, QStringLiteral("2010-02")});
        qx::cwbb::registerForms(catalogue);
    }
    qx::cwbb::TStatementForm *open(const QString &formClass, const QVariantMap &args) {
        qx::common::OpenState s;
        s.trans = trans.get();
        s.args = args;
        // find's result is dereferenced without a check, so formClass must be one of the
        // registered names. The cast below gives null when the opener returned null.
        QWidget *w = (*catalogue.find(formClass))(s);
        forms << w;
        return qobject_cast<qx::cwbb::TStatementForm *>(w);
    }
    static QVariantMap newState(const QString &levyType) {
        // The fill date 2010-02-03 puts every new statement in the 2010-02 month that the
        // saved-file check compares.
        return {{QStringLiteral("mode"), 0}, {QStringLiteral("levyType"), levyType},
                {QStringLiteral("fillDate"), QStringLiteral("2010-02-03")}, {QStringLiteral("sbfs"), QStringLiteral("0")}};
    }
    QVariantMap savedState(const QString &levyType) {
        qx::db::Query q(con(), QStringLiteral("select * from D_TAXKINDCWBB where DT_LEVYTYPE=:T"));
        q.bind(QStringLiteral("T"), levyType).open();
        // Exactly one stored header of the type is expected. If there are more, the values of the
        // row the query is positioned on are used anyway.
        EXPECT_EQ(q.rowCount(), 1);
        return {{QStringLiteral("mode"), 1},
                {QStringLiteral("levyType"), levyType},
                {QStringLiteral("fileName"), q.text(QStringLiteral("UPLOADFILE"))},
                {QStringLiteral("dtid"), q.text(QStringLiteral("DT_ID"))},
                {QStringLiteral("taxKind"), QStringLiteral("C")},
                {QStringLiteral("batchId"), q.text(QStringLiteral("DT_BANCHID"))},
                {QStringLiteral("sendSign"), q.text(QStringLiteral("DH_SENDSIGN"))},
                {QStringLiteral("sbfs"), q.text(QStringLiteral("DH_SBFS"))},
                {QStringLiteral("fillDate"), q.text(QStringLiteral("ZBTAX_DATE"))}};
    }

    qx::common::FormCatalogue catalogue;
};
