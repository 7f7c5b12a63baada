#pragma once
// A program folder with the development certificates, the data module, scripted dialogs, and the
// bureau's exchange service running on an ephemeral port of 127.0.0.1, its address stored as
// "serveraddress". The certificate key reader answers the fixture's taxpayer.
#include "qx/TempDir.h"
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/common/ExchangeReport.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/Support.h"

#include <QDir>
#include <memory>

// Certificates and the bureau, without a data module or a service.
class CertFixture : public qx::testing::ClientFixture {
protected:
    explicit CertFixture(qx::testing::ClientSetup setup = qx::testing::ClientSetup().withCertificates().withoutDataModule())
        : ClientFixture(std::move(setup)) {}

    // The entries of the process's temporary folder (what packaging leaves behind).
    static QStringList tempEntries() {
        return QDir(qx::processTempDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
};

class ExchangeFixture : public CertFixture {
protected:
    static QString taxpayer() { return QStringLiteral("33010001"); }
    static QString point() { return QStringLiteral("01"); }

    ExchangeFixture() : CertFixture(qx::testing::ClientSetup().withCertificates()) {}

    void SetUp() override {
        CertFixture::SetUp();
        sim = std::make_unique<qx::bureau::ExchangeSimulator>(bureau());
        sim->start();
        setAddress(sim->url());
        qx::common::BaseReport::SetKeyReader([this] {
            ++keyReads;
            return key;
        });
    }
    void TearDown() override {
        qx::common::BaseReport::SetKeyReader(nullptr);
        sim.reset();
        CertFixture::TearDown();
    }

    void setAddress(const QString &url) {
        qx::db::Query q(dm->AC_CON(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME=:N"));
        q.bind(QStringLiteral("V"), url).bind(QStringLiteral("N"), QStringLiteral("serveraddress")).exec();
    }
    // A setting of the exchange changed for the life of the answer.
    static std::unique_ptr<qx::testing::ScopedSetting> setting(const char *key, const QString &value) {
        return std::make_unique<qx::testing::ScopedSetting>(QStringLiteral("Exchange"), QString::fromLatin1(key), value);
    }

    // initData and Send of a request; the texts Send answers.
    struct Sent {
        bool ok = false;
        QString code, message, error;
    };
    static Sent send(qx::common::TSendReport &request) {
        Sent s;
        request.initData();
        s.ok = request.Send(s.code, s.message, s.error);
        return s;
    }

    QString key = taxpayer();  // what the certificate key reader answers
    int keyReads = 0;
    std::unique_ptr<qx::bureau::ExchangeSimulator> sim;
};
