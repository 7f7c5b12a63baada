/*
 * Builds the gtest fixture the real-estate client tests share. RealProjects puts an exchange
 * simulator over the ClientFixture's bureau, points the client's server address at it, and loads
 * the bureau's realty sample data and the dictionary entries. It also builds the invoice
 * transaction that every form here receives. Its helpers open the download form, tick list rows by
 * their text, count the simulator's requests and dump the realty tables. RealBuyers runs a
 * download of two projects in its SetUp and adds the house detail form and a buyer to type into
 * it. TearDown removes the windows first, then the objects in reverse order of creation.
 */
#pragma once
// A developer's program folder with the bureau's exchange service and its real-estate register on
// 127.0.0.1, the real-estate dictionaries and the invoice context of taxpayer 33010001 at
// invoicing point "01"; RealBuyers has projects XM0001 and XM0003 downloaded.
#include "qx/bureau/ExchangeSimulator.h"
#include "qx/bureau/RealtyExchange.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/ExchangeReport.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/RealtyStore.h"
#include "qx/realty/RealBuyer.h"
#include "qx/realty/RealProject.h"
#include "qx/testing/ClientFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <memory>

class RealProjects : public qx::testing::ClientFixture {
protected:
    // Used three ways: it names the taxpayer's invoice database, it is the transaction's RTP_ID,
    // and it is the first value of `key` that the key reader reports.
    static inline const QString kTaxpayer = QStringLiteral("33010001");

    // Delegates with a default setup, so subclasses that inherit the constructors can still pass
    // their own ClientSetup.
    RealProjects() : RealProjects(qx::testing::ClientSetup()) {}
    // `setup` with the taxpayer's invoice database, the certificates and the fixture's clock.
    explicit RealProjects(qx::testing::ClientSetup setup)
        : ClientFixture(std::move(setup.withCertificates()
                                      .withInvoiceDb(kTaxpayer)
                                      .at(QDateTime(QDate(2012, 5, 10), QTime(10, 0)))
                                      .statementsOn(qx::testing::Database::Invoice))) {}

    void SetUp() override {
        ClientFixture::SetUp();
        // The simulator is built over the bureau that ClientFixture::SetUp prepared, so the base
        // SetUp must run first.
        sim = std::make_unique<qx::bureau::ExchangeSimulator>(bureau());
        sim->start();
        // The server address is written only after start(), because the url it stores is the
        // simulator's, and the client's exchange goes there.
        exec(con(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='serveraddress'"),
             {{QStringLiteral("V"), sim->url()}});
        // Keeps a reference to *sim, so TearDown resets realty before sim.
        realty = std::make_unique<qx::bureau::RealtyExchange>(*sim);
        qx::bureau::addRealtySampleData(*realty);
        // The lambda captures `this` and reads `key` on every call. A test that assigns key later,
        // such as "NG" in the cost refusal test, changes what the next exchange sees. TearDown
        // clears the reader before the fixture goes.
        qx::common::BaseReport::SetKeyReader([this] { return key; });
        trans = std::make_unique<qx::common::TInvoiceTrans>(*dm);
        trans->SetRTP_ID(kTaxpayer);
        trans->SetINVOICE_DOT(QStringLiteral("01"));
        // The dictionaries the forms show names from (the synchronisation brings the codes).
        const std::pair<const char *, std::vector<std::pair<const char *, const char *>>> dicts[] = {
            {"dict_buyertype", {{"1", "个人"}, {"2", "企业"}}},
            {"dict_buyercerttype", {{"01", "身份证"}, {"02", "军官证"}, {"03", "归侨证"}, {"04", "护照"},
                                    {"05", "往来内地通行证"}, {"11", "组织机构代码证"}, {"12", "纳税人识别号"}}},
            {"dict_oldinvoiceflag", {{"0", "否"}, {"1", "是"}}},
            {"dict_salestatus", {{"0", "未售"}, {"1", "在售"}, {"2", "售完"}}},
            {"dict_rrirh_house_use", {{"1", "住宅"}}},
            {"dict_invoiceCode", {{"23301", "23301"}, {"23302", "23302"}}}};
        // The "where not exists" guard keeps an entry already present for the same type and id,
        // with its own name, and adds no duplicate when the same pair is inserted again.
        for (const auto &[type, entries] : dicts)
            for (const auto &[id, name] : entries)
                exec(QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID, DICTID, DICTNAME, STATUS, SORTNO) "
                                    "select :T, :I, :N, 1, 1 where not exists (select 1 from SYS_DICT_ENTRY "
                                    "where DICTTYPEID=:T and DICTID=:I)"),
                     {{QStringLiteral("T"), QString::fromUtf8(type)}, {QStringLiteral("I"), QString::fromUtf8(id)},
                      {QStringLiteral("N"), QString::fromUtf8(name)}});
    }
    void TearDown() override {
        // Guarded pointers: deleting one window can delete another top-level window it owns. Its
        // pointer then reads null, and deleting null does nothing.
        QList<QPointer<QWidget>> windows;
        for (QWidget *w : QApplication::topLevelWidgets()) windows << QPointer<QWidget>(w);
        for (const QPointer<QWidget> &w : windows) delete w.data();
        // Runs the deleteLater requests still queued, so those objects go while trans, realty and
        // sim still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::common::BaseReport::SetKeyReader(nullptr);
        // Reverse order of creation: trans and realty go before the simulator they were built on.
        trans.reset();
        realty.reset();
        sim.reset();
        ClientFixture::TearDown();
    }

    // The download form with the bureau's first page listed.
    std::unique_ptr<qx::realty::Tfm_RealRegMgr2> downloadForm() {
        std::unique_ptr<qx::realty::Tfm_RealRegMgr2> form(new qx::realty::Tfm_RealRegMgr2(nullptr, trans.get(), nullptr));
        // The unique_ptr owns the form, so closing it must not delete it as well.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->FormInit();
        form->btn_Qry->click();
        return form;
    }
    // Ticks only the first row whose text in column `col` (default 2) equals `text`. When no row
    // matches, a non-fatal failure is recorded and the caller goes on.
    static void tick(qx::realty::TRealListBase &list, const QString &text, int col = 2) {
        for (int r = 0; r < list.rowCount(); ++r)
            if (list.cellText(r, col) == text) return list.setTicked(r, true);
        ADD_FAILURE() << "no row " << text.toStdString();
    }
    // Downloads the projects named through the download form.
    bool download(const QStringList &ids) {
        // The form lives only for this call, so each download opens a fresh one and lists the
        // first page again.
        auto form = downloadForm();
        for (const QString &id : ids) tick(*form, id);
        // The value of btn_UnSelAllClick is what RealBuyers asserts as the download's success.
        return form->btn_UnSelAllClick();
    }
    qint64 rows(const QString &sql) { return scalar(sql).toLongLong(); }
    int requestsOf(const QString &code) const {
        int n = 0;
        // The comparison adds 1 for each request with this service id and 0 otherwise.
        for (const auto &r : sim->requests()) n += r.serviceId == code;
        return n;
    }
    QStringList tableDump() {
        return rowsOf(inv(), {"R_REALREG", "R_REALREG_OLDRTP", "R_REALREG_HOUSES", "R_REALREG_HOUSESSUB", "R_REALTYCOST"},
                      QStringLiteral("1, 2, 3, 4"));
    }

    QString key = kTaxpayer;
    std::unique_ptr<qx::bureau::ExchangeSimulator> sim;
    std::unique_ptr<qx::bureau::RealtyExchange> realty;
    std::unique_ptr<qx::common::TInvoiceTrans> trans;
};

class RealBuyers : public RealProjects {
protected:
    using RealProjects::RealProjects;
    void SetUp() override {
        RealProjects::SetUp();
        // A failed assertion here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(download({QStringLiteral("XM0001"), QStringLiteral("XM0003")}));
    }
    // Mode defaults to "0". HouseId and Mode are assigned before InitForm is called.
    std::unique_ptr<qx::realty::Tfm_RealReg_HousesDetail> detail(const QString &house, const QString &mode = QStringLiteral("0")) {
        auto form = std::make_unique<qx::realty::Tfm_RealReg_HousesDetail>(nullptr, trans.get(), nullptr);
        form->HouseId = house;
        form->Mode = mode;
        form->InitForm();
        return form;
    }
    // A buyer typed into the form of an unsold house.
    static void fill(qx::realty::Tfm_RealReg_HousesDetail &f) {
        // The three combo texts are names that SetUp inserts in dict_buyertype, dict_buyercerttype
        // and dict_oldinvoiceflag. The certificate number has 18 characters.
        f.edt_RRIRHCONTRACTNO->setText(QStringLiteral("2012-0000101"));
        f.edt_RRIRHBUYERNAME->setText(QStringLiteral("李四"));
        f.cmb_RRIRHBUYERTYPE->setCurrentText(QStringLiteral("个人"));
        f.cmb_RRIRHBUYERCERTTYPE->setCurrentText(QStringLiteral("身份证"));
        f.edt_RRIRHBUYERCERTNO->setText(QStringLiteral("330106198001010013"));
        f.edt_RRIRHTOTALPRICE->setText(QStringLiteral("880000"));
        f.cmb_RRIRHOLDINVOICEFLAG->setCurrentText(QStringLiteral("否"));
    }
};
