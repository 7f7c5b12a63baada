#pragma once
// A fresh program folder (settings, databases, templates) with a taxpayer's invoice database, the
// data module pointed at it, scripted dialogs and a settable clock. `seedIssuing()` fills what
// issuing needs: the approval, the lock row of the current batch, classes, payment types, print
// template 001, a selling list in use and its stock.
#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/testing/ClientFixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class InvoiceTest : public qx::testing::ClientFixture {
protected:
    static QString taxpayer() { return QStringLiteral("T0000001"); }
    static QString kind() { return QStringLiteral("P7112"); }
    static QString code() { return QStringLiteral("237020900001"); }
    static QString unlockDate() { return QStringLiteral("2012-05-01 00:00:00"); }

    InvoiceTest()
        : ClientFixture(qx::testing::ClientSetup()
                            .withTemplates()
                            .withInvoiceDb(taxpayer())
                            .at(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0)))
                            .statementsOn(qx::testing::Database::Invoice)) {}

    // The tests name their own currencies and payment types in place of the seeded ones.
    void SetUp() override {
        ClientFixture::SetUp();
        exec(QStringLiteral("delete from ZN_CURRENCYTYPE"));
        exec(QStringLiteral("delete from ZN_PAYTYPE"));
    }

    void TearDown() override {
        trans.reset();
        ClientFixture::TearDown();
    }

    void seedIssuing() {
        exec(QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS) values (:D, '2')"),
             {{QStringLiteral("D"), unlockDate()}});
        exec(QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID, RTP_NAME, RTP_IDENTIFYID, INVOICE_DOT, BTO_ID, BTO_NAME, "
                            "INVOICE_LIMMIT, CCLS_SUMTOTAL, INVOICE_DOTNAME) values ('T0000001', 'Zelbar示例商贸有限公司', "
                            "'370200100000001', '01', '13702010000', 'Zelbar地方税务局第一分局', '2012-06-15', 10000, "
                            "'本部开票点')"));
        exec(QStringLiteral("insert into ZN_TRADETYPE (TT_CODE, TT_NAME) values ('10', '服务业'), ('11', '交通运输业')"));
        exec(QStringLiteral("insert into ZN_ITEMTYPE (IT_CODE, IT_NAME) values ('012', '代理业'), ('013', '咨询业')"));
        exec(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE, IFdefault) values "
                            "('P7112', '10', '012', '0', '1'), ('P7112', '10', '013', '0', '0')"));
        exec(QStringLiteral("insert into ZN_PAYTYPE (PAYTYPEID, PAYTYPENAME) values ('01', '现金'), ('02', '转帐')"));
        exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_IFWB, ZPT_IFHD, ZPT_CELLNAME) values "
                            "('001', '服务业统一发票', 0, 0, 'fp001.cll')"));
        exec(QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE, ZPT_ID) values ('P7112', '001')"));
        addLotInUse(QStringLiteral("V1"), QStringLiteral("P7112"), code());
        exec(QStringLiteral("insert into CN_STOREBOOK (CNS_VOUCHERNUM, INVOICSERIAL, INVOICE_CODE, INVOICE_STARTCODE, "
                            "INVOICE_ENDCODE, INVOICE_NUM, USEFLAG) values ('S1', 'P7112', :C, '00000001', '00000100', 100, 1)"),
             {{QStringLiteral("C"), code()}});
        trans = std::make_unique<qx::common::TInvoiceTrans>(*dm);
        ASSERT_EQ(trans->LoadFromDB(), 1);
        user.SetUSERID(QStringLiteral("001"));
        user.SetUSERNAME(QStringLiteral("张会计"));
    }

    // A lot of 100 invoices, numbers 00000001 to 00000100, in use from its first number.
    void addLotInUse(const QString &voucher, const QString &kind, const QString &invoiceCode) {
        exec(QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM, ZBI_INVOICECODE, ZIC_INVOICECODE, CNSL_NUM, "
                            "CNSL_INVOICENOSTART, CNSL_INVOICENOEND, CNSL_OPERATESTYLE, CNSL_CURRENTINVOICECODE, "
                            "CNSL_USESIGN) values (:V, :K, :C, 100, '00000001', '00000100', '0', '00000001', '2')"),
             {{QStringLiteral("V"), voucher}, {QStringLiteral("K"), kind}, {QStringLiteral("C"), invoiceCode}});
    }

public:
    // Runs `show` and, once a modal dialog is up, hands it to `inspect` and closes it.
    static bool withModal(const std::function<void()> &show, const std::function<void(QDialog *)> &inspect) {
        return qx::testing::withModal(show, inspect);
    }

protected:
    std::unique_ptr<qx::common::TInvoiceTrans> trans;
    qx::common::TUserRight user;
};
