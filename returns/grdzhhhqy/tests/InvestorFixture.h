/*
 * Sets up the partnership every investor return test works on. SetUp opens the taxpayer H5001 with
 * its address, trade, phone, income quota and rate, then registers the library's forms in the
 * fixture's own catalogue. Tests call partners to set the investor list, then open to build a form
 * by class name through that catalogue; the widget is tracked in forms. savedState turns a saved
 * header row into the arguments a reopened form needs, so a test can save, read the header back
 * and pass that map to open.
 */
#pragma once
// The taxpayer of the investor return tests: a partnership with an open batch, its investors made
// on demand, and the library's forms in a catalogue of the test.
#include "qx/ProgramFolder.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/grdzhhhqy/GrsdsBase.h"
#include "qx/testing/ClientFixture.h"

#include <QPointer>

#include <gtest/gtest.h>

class InvestorFixture : public qx::testing::ReturnFixture {
protected:
    void SetUp() override {
        ReturnFixture::SetUp();
        openReturnTaxpayer({QStringLiteral("H5001"), QStringLiteral("泽尔巴合伙测试企业"),
                           QStringLiteral("330100555566667"), QStringLiteral("201002001"),
                           QStringLiteral("2010-02")});
        trans->SetQYDZ(QStringLiteral("泽尔巴市一路1号"));
        trans->SetQYHYLB(QStringLiteral("商业"));
        trans->SetQYDH(QStringLiteral("0571-1234567"));
        // The quota 30000 and rate 0.1 are the values the header test expects in cells (7,10) and
        // (7,16) of a new return's first sheet, where the return shows them.
        trans->SetGRDZHHHQYGRSDSSRZE(QStringLiteral("30000"));
        trans->SetGRDZHHHQYGRSDSYSSDL(QStringLiteral("0.1"));
        qx::grdzhhhqy::registerForms(catalogue);
    }
    // Replaces the whole investor list with n investors numbered from 1. Investor i gets a
    // certificate number ending in i padded to four digits (2 gives 330101198001010002), the name
    // 投资者i, the return id Ri and the given ratio. Calling it again drops the earlier list.
    void partners(int n, const QString &ratio = QStringLiteral("0.2")) {
        std::vector<qx::common::TPartner> list;
        for (int i = 1; i <= n; ++i)
            list.push_back({QStringLiteral("33010119800101%1").arg(i, 4, 10, QLatin1Char('0')),
                            QStringLiteral("投资者%1").arg(i), ratio, {}, {}, QStringLiteral("H5001"),
                            QStringLiteral("R%1").arg(i), QStringLiteral("身份证")});
        trans->SetPartnerInfo(list);
    }
    qx::grdzhhhqy::TFrm_GRSDSBase *open(const QString &formClass, const QVariantMap &args = {}) {
        qx::common::OpenState s;
        s.trans = trans.get();
        s.args = args;
        // New returns open in mode 0 unless the caller passes a mode; savedState passes 1.
        if (!s.args.contains(QStringLiteral("mode"))) s.args.insert(QStringLiteral("mode"), 0);
        QWidget *w = (*catalogue.find(formClass))(s);
        forms << w;
        // Gives null when the created widget is no TFrm_GRSDSBase; the widget stays in forms
        // either way.
        return qobject_cast<qx::grdzhhhqy::TFrm_GRSDSBase *>(w);
    }
    // The opening state the declaration search gives the saved declaration of the header row `h`.
    static QVariantMap savedState(qx::db::Query &h) {
        // Only mode and taxKind are fixed; the rest is read from the header's columns, so h must
        // already stand on the row.
        return {{QStringLiteral("mode"), 1},
                {QStringLiteral("fileName"), h.text(QStringLiteral("UPLOADFILE"))},
                {QStringLiteral("dtid"), h.text(QStringLiteral("DT_ID"))},
                {QStringLiteral("taxKind"), QStringLiteral("05")},
                {QStringLiteral("batchId"), h.text(QStringLiteral("DT_BANCHID"))},
                {QStringLiteral("sendSign"), h.text(QStringLiteral("DH_SENDSIGN"))},
                {QStringLiteral("fillDate"), h.text(QStringLiteral("ZBTAX_DATE"))}};
    }
    qx::common::FormCatalogue catalogue;
};

