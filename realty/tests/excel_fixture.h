/*
 * Fixture for the real-estate exchange and workbook tests. SetUp copies the xlsmod and cellpos
 * trees, loads the register's sample data into the simulator before starting it, and rewrites the
 * server address to the simulator. It then installs a key reader that returns `key` and adds any
 * missing buyer dictionaries. The invoice context is built on the invoice database with the
 * taxpayer and point set field by field, not loaded. addHouse and houseField write and read single
 * houses for the tests.
 */
#pragma once
// A program folder with the taxpayer's invoice database, the real-estate dictionaries, the side
// files of the buyer workbook and the cost declaration (xlsmod/, cellpos/), scripted dialogs,
// and the bureau's exchange service with its real-estate register on 127.0.0.1. The certificate
// key reader answers the fixture's taxpayer; the invoice context is that taxpayer's at invoicing
// point "01".
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/common/ExchangeReport.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/testing/ClientFixture.h"
#include "qx/testing/ProgramFolder.h"

#include <QDir>
#include <memory>

class RealtyExchangeFixture : public qx::testing::ClientFixture {
protected:
    static QString taxpayer() { return QStringLiteral("33010001"); }
    static QString point() { return QStringLiteral("01"); }

    // The invoice database of the fixture's taxpayer is added to whatever setup is passed in.
    explicit RealtyExchangeFixture(qx::testing::ClientSetup setup = qx::testing::ClientSetup().withCertificates().withTemplates())
        : ClientFixture(std::move(setup.withInvoiceDb(taxpayer()))) {}

    void SetUp() override {
        ClientFixture::SetUp();
        // A tree that fails to copy aborts SetUp through the assertion.
        for (const char *dir : {"xlsmod", "cellpos"})
            ASSERT_TRUE(qx::testing::copyTree(qx::testing::distDir() + QLatin1Char('/') + QLatin1String(dir),
                                              folder->file(QLatin1String(dir))));
        sim = std::make_unique<qx::bureau::ExchangeSimulator>(bureau());
        realty = std::make_unique<qx::bureau::RealtyExchange>(*sim);
        qx::bureau::addRealtySampleData(*realty);
        sim->start();
        exec(con(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='serveraddress'"),
             {{QStringLiteral("V"), sim->url()}});
        // Captures `this` and reads `key` on each call. TearDown clears it before the fixture is
        // destroyed.
        qx::common::BaseReport::SetKeyReader([this] { return key; });
        seedDictionaries();
        // The context is built after the dictionaries are seeded.
        trans = std::make_unique<qx::common::TInvoiceTrans>(inv());
        trans->SetRTP_ID(taxpayer());
        trans->SetRTP_NAME(QStringLiteral("示范房地产开发有限公司"));
        trans->SetRTP_IDENTIFYID(QStringLiteral("330100000000001"));
        trans->SetINVOICE_DOT(point());
    }
    // The register goes before the simulator it was built on.
    void TearDown() override {
        trans.reset();
        qx::common::BaseReport::SetKeyReader(nullptr);
        realty.reset();
        sim.reset();
        ClientFixture::TearDown();
    }

    // The buyer dictionaries, where the fresh database does not have them yet.
    void seedDictionaries() {
        // Each row holds type, id, name, status and sort number.
        const QList<QVariantList> rows{
            {"dict_buyertype", "1", "个人", 1, 1},          {"dict_buyertype", "2", "企业", 1, 2},
            {"dict_buyercerttype", "01", "身份证", 1, 1},   {"dict_buyercerttype", "02", "军官证", 1, 2},
            {"dict_buyercerttype", "04", "护照", 1, 4},     {"dict_buyercerttype", "11", "组织机构代码证", 1, 11},
            {"dict_buyercerttype", "12", "纳税人识别号", 1, 12}, {"dict_oldinvoiceflag", "0", "否", 1, 1},
            {"dict_oldinvoiceflag", "1", "是", 1, 2},      {"dict_invoiceCode", "23301", "23301", 1, 1},
            {"dict_salestatus", "0", "未售", 1, 1},          {"dict_salestatus", "1", "在售", 1, 2},
            {"dict_salestatus", "2", "售完", 1, 3}};
        // The not-exists guard keeps an entry that is already present and adds no duplicate when
        // SetUp runs again.
        for (const QVariantList &r : rows)
            exec(inv(),
                 QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID, DICTID, DICTNAME, STATUS, SORTNO) "
                                "select :T, :I, :N, :S, :O where not exists (select 1 from SYS_DICT_ENTRY "
                                "where DICTTYPEID=:T and DICTID=:I)"),
                 {{"T", r[0]}, {"I", r[1]}, {"N", r[2]}, {"S", r[3]}, {"O", r[4]}});
    }

    // A house of the local table (the columns the exchange reads and writes).
    void addHouse(const QString &id, const QString &project, const QString &state, const QString &cid = QString(),
                  const QString &door = QString()) {
        // The house is priced at 905000, all of it uninvoiced, with an empty buyer type and
        // old-invoice flag "0".
        insert(inv(), QStringLiteral("R_REALREG_HOUSES"),
               {"RRIRH_HOUSEID", "RRIR_ID", "RRIR_NAME", "RRIRH_DOORID", "RRIRH_TOTALPRICE", "RRIRH_UNINVOICEPRICE",
                "RRIRH_SALESTATUS", "RRIRH_CIDCODE", "RRIRH_BUYERTYPE", "RRIRH_OLDINVOICEFLAG"},
               {{id, project, QStringLiteral("滨江花园"), door, 905000, 905000, state, cid, QString(), QStringLiteral("0")}});
    }
    QString houseField(const QString &id, const QString &column) {
        // The column name is spliced into the SQL text while the house id is bound. An unknown
        // house gives "".
        return scalar(inv(), QStringLiteral("select %1 from R_REALREG_HOUSES where RRIRH_HOUSEID=:H").arg(column),
                      {{"H", id}})
            .toString();
    }

    // The certificate key the key reader answers. It starts as the fixture's taxpayer.
    QString key = taxpayer();
    std::unique_ptr<qx::bureau::ExchangeSimulator> sim;
    std::unique_ptr<qx::bureau::RealtyExchange> realty;
    std::unique_ptr<qx::common::TInvoiceTrans> trans;
};
