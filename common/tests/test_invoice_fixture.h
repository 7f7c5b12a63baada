/*
 * A test base for the invoice services. Each test gets the taxpayer T0000001's invoice database, a
 * clock set to 2012-05-10 10:00:00 and statements run against the invoice database. The two
 * helpers write stock and selling-list rows with bound parameters, so tests can set up number
 * ranges without going through the services.
 */
#pragma once
// A fresh program folder with a taxpayer's invoice database (a copy of the empty one), the data
// module pointed at it, scripted dialogs and a settable clock for the invoice services.
#include "qx/common/InvoiceCommon.h"
#include "qx/testing/ClientFixture.h"

class InvoiceFixture : public qx::testing::ClientFixture {
protected:
    // The one taxpayer id. It names the database the setup creates, and tests compare loaded
    // fields against it.
    static QString taxpayer() { return QStringLiteral("T0000001"); }

    // Every test starts at the fixed clock. A test that needs another moment moves it with setNow
    // after the data is loaded.
    InvoiceFixture()
        : ClientFixture(qx::testing::ClientSetup()
                            .withInvoiceDb(taxpayer())
                            .at(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0)))
                            .statementsOn(qx::testing::Database::Invoice)) {}

    // A stock range and a selling list, written directly.
    void stock(const QString &voucher, const QString &kind, const QString &code, const QString &first,
               const QString &last, qint64 count, int useFlag = 1) {
        // Writes one stock range row. The use flag defaults to 1. A case that passes 2 gets a row
        // that sits outside the default.
        exec(QStringLiteral("insert into CN_STOREBOOK (CNS_VOUCHERNUM, INVOICSERIAL, INVOICE_CODE, INVOICE_STARTCODE, "
                            "INVOICE_ENDCODE, INVOICE_NUM, USEFLAG) values (:V, :K, :C, :S, :E, :N, :U)"),
             {{QStringLiteral("V"), voucher}, {QStringLiteral("K"), kind}, {QStringLiteral("C"), code},
              {QStringLiteral("S"), first}, {QStringLiteral("E"), last}, {QStringLiteral("N"), count},
              {QStringLiteral("U"), useFlag}});
    }
    // The use sign defaults to "2", the value every seeded list carries while the checks treat it
    // as in use. An empty sell type becomes SQL NULL, not an empty string.
    void sellList(const QString &voucher, const QString &kind, const QString &code, const QString &first,
                  const QString &last, const QString &current, const QString &useSign = QStringLiteral("2"),
                  const QString &sellType = QString()) {
        // CNSL_NUM is always 0 and the operate style is always '0'. Only the numbers, the current
        // number, the use sign and the type vary between calls.
        exec(QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM, ZBI_INVOICECODE, ZIC_INVOICECODE, CNSL_NUM, "
                            "CNSL_INVOICENOSTART, CNSL_INVOICENOEND, CNSL_OPERATESTYLE, CNSL_CURRENTINVOICECODE, "
                            "CNSL_USESIGN, CSEL_SELLTYPE) values (:V, :K, :C, 0, :S, :E, '0', :CUR, :USE, :TYPE)"),
             {{QStringLiteral("V"), voucher}, {QStringLiteral("K"), kind}, {QStringLiteral("C"), code},
              {QStringLiteral("S"), first}, {QStringLiteral("E"), last}, {QStringLiteral("CUR"), current},
              {QStringLiteral("USE"), useSign}, {QStringLiteral("TYPE"), sellType.isEmpty() ? QVariant() : QVariant(sellType)}});
    }
};
