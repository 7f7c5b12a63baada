#pragma once
// A fresh program folder with a taxpayer's invoice database (a copy of the empty one), the data
// module pointed at it, scripted dialogs and a settable clock for the invoice services.
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/db/Db.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/ui/Dialogs.h"

#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

// Readable texts in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

class InvoiceFixture : public ::testing::Test {
protected:
    static QString taxpayer() { return QStringLiteral("T0000001"); }

    void SetUp() override {
        folder = std::make_unique<qx::testing::TempProgramFolder>();
        ASSERT_TRUE(QFile::copy(folder->file(QStringLiteral("DB/Tax_Invoice.db")),
                                folder->file(QStringLiteral("DB/Tax_Invoice_T0000001.db"))));
        dm = std::make_unique<qx::common::TDM_DB>();
        qx::common::DM_DB = dm.get();
        ASSERT_TRUE(qx::common::TInvoiceCommonClass::PointInvoiceDb(taxpayer()));
        setNow(QDateTime(QDate(2012, 5, 10), QTime(10, 0, 0)));
    }
    void TearDown() override {
        qx::common::TInvoiceCommonClass::clock = nullptr;
        qx::common::DM_DB = nullptr;
        dm.reset();
        folder.reset();
    }

    void setNow(const QDateTime &t) {
        now = t;
        qx::common::TInvoiceCommonClass::clock = [this] { return now; };
    }

    qx::db::Connection &inv() { return dm->AC_Sys_Invoice(); }
    void exec(const QString &sql, const QVariantMap &params = {}) {
        qx::db::Query q(inv(), sql);
        qx::common::bindAll(q, params);
        q.exec();
    }
    QVariant scalar(const QString &sql, const QVariantMap &params = {}) {
        qx::db::Query q(inv(), sql);
        qx::common::bindAll(q, params);
        return q.scalar();
    }

    // A stock range and a selling list, written directly.
    void stock(const QString &voucher, const QString &kind, const QString &code, const QString &first,
               const QString &last, qint64 count, int useFlag = 1) {
        exec(QStringLiteral("insert into CN_STOREBOOK (CNS_VOUCHERNUM, INVOICSERIAL, INVOICE_CODE, INVOICE_STARTCODE, "
                            "INVOICE_ENDCODE, INVOICE_NUM, USEFLAG) values (:V, :K, :C, :S, :E, :N, :U)"),
             {{QStringLiteral("V"), voucher}, {QStringLiteral("K"), kind}, {QStringLiteral("C"), code},
              {QStringLiteral("S"), first}, {QStringLiteral("E"), last}, {QStringLiteral("N"), count},
              {QStringLiteral("U"), useFlag}});
    }
    void sellList(const QString &voucher, const QString &kind, const QString &code, const QString &first,
                  const QString &last, const QString &current, const QString &useSign = QStringLiteral("2"),
                  const QString &sellType = QString()) {
        exec(QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM, ZBI_INVOICECODE, ZIC_INVOICECODE, CNSL_NUM, "
                            "CNSL_INVOICENOSTART, CNSL_INVOICENOEND, CNSL_OPERATESTYLE, CNSL_CURRENTINVOICECODE, "
                            "CNSL_USESIGN, CSEL_SELLTYPE) values (:V, :K, :C, 0, :S, :E, '0', :CUR, :USE, :TYPE)"),
             {{QStringLiteral("V"), voucher}, {QStringLiteral("K"), kind}, {QStringLiteral("C"), code},
              {QStringLiteral("S"), first}, {QStringLiteral("E"), last}, {QStringLiteral("CUR"), current},
              {QStringLiteral("USE"), useSign}, {QStringLiteral("TYPE"), sellType.isEmpty() ? QVariant() : QVariant(sellType)}});
    }

    qx::ui::ScriptedDialogs dialogs;
    std::unique_ptr<qx::testing::TempProgramFolder> folder;
    std::unique_ptr<qx::common::TDM_DB> dm;
    QDateTime now;
};
