// Booking one number out of a stock book of 10,000 ranges, as every invoice save does.
#include "qx/FileUtil.h"
#include "qx/ReadBounds.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/testing/ProgramFolder.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

using namespace qx::common;

namespace {

constexpr int kRanges = 10000;
constexpr int kRangeLength = 900;  // numbers per range; ranges are 1000 apart, so none touch
const QString kKind = QStringLiteral("P1111");
const QString kCode = QStringLiteral("144001100001");

struct Fixture {
    qx::testing::TempProgramFolder folder;
    std::unique_ptr<TDM_DB> dm;

    Fixture() {
        // The taxpayer's invoice database is a copy of the fresh one; without it there is nothing to measure.
        QByteArray fresh;
        if (!qx::readFile(folder.file(QStringLiteral("DB/Tax_Invoice.db")), qx::bounds::StagedFile, fresh) ||
            !qx::writeFileAtomic(folder.file(QStringLiteral("DB/Tax_Invoice_BENCH0001.db")), fresh))
            std::abort();
        dm = std::make_unique<TDM_DB>();
        DM_DB = dm.get();
        // The copy becomes the taxpayer's as an import makes it.
        dm->AC_Sys_InvoiceBeforeConnect(invoiceDbFileName(QStringLiteral("BENCH0001")), true);
        markInvoiceDbMade(dm->AC_Sys_Invoice());
        qx::db::Connection &c = dm->AC_Sys_Invoice();
        qx::db::Transaction t(c);
        qx::db::Query ins(c, QStringLiteral("insert into CN_STOREBOOK (CNS_VOUCHERNUM, INVOICSERIAL, INVOICE_CODE, "
                                            "INVOICE_STARTCODE, INVOICE_ENDCODE, INVOICE_NUM, USEFLAG) values "
                                            "(:V, :K, :C, :S, :E, :N, 1)"));
        for (int i = 0; i < kRanges; ++i) {
            const qint64 start = qint64(i) * 1000 + 1;
            ins.bind(QStringLiteral("V"), QStringLiteral("B%1").arg(i, 14, 10, QLatin1Char('0')))
                .bind(QStringLiteral("K"), kKind)
                .bind(QStringLiteral("C"), kCode)
                .bind(QStringLiteral("S"), T_InvoiceAccount::toNumberText(start))
                .bind(QStringLiteral("E"), T_InvoiceAccount::toNumberText(start + kRangeLength - 1))
                .bind(QStringLiteral("N"), qint64(kRangeLength))
                .exec();
        }
        qx::db::Query list(c, QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM, ZBI_INVOICECODE, ZIC_INVOICECODE, "
                                             "CNSL_NUM, CNSL_INVOICENOSTART, CNSL_INVOICENOEND, CNSL_OPERATESTYLE, "
                                             "CNSL_CURRENTINVOICECODE, CNSL_USESIGN) values ('S1', :K, :C, 9999000, "
                                             "'00000001', '09999000', '0', '00000001', '2')"));
        list.bind(QStringLiteral("K"), kKind).bind(QStringLiteral("C"), kCode).exec();
        t.commit();
    }
    ~Fixture() {
        DM_DB = nullptr;
        dm.reset();
    }
};

Fixture &fixture() {
    static Fixture f;
    return f;
}

// The first number of a range, range after range: the row is shortened.
void BM_BookOutFirstNumber(benchmark::State &state) {
    Fixture &f = fixture();
    qx::db::Connection &c = f.dm->AC_Sys_Invoice();
    qx::db::Transaction t(c);  // the caller's transaction, as in an invoice save
    T_InvoiceAccount account(c);
    std::vector<qint64> next(kRanges);
    for (int i = 0; i < kRanges; ++i) next[size_t(i)] = qint64(i) * 1000 + 1;
    qint64 k = 0;
    for (auto _ : state) {
        const int r = int((k++ * 7919) % kRanges);
        const QString n = T_InvoiceAccount::toNumberText(next[size_t(r)]++);
        const int rc = account.f_accountout(kKind, kCode, n, n, 1, QString(), QStringLiteral("0"), 0, 1);
        if (rc != 0) state.SkipWithError("booking failed");
    }
    t.rollback();
}
BENCHMARK(BM_BookOutFirstNumber)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// A number in the middle of a range: the row is split in two.
void BM_BookOutMiddleNumber(benchmark::State &state) {
    Fixture &f = fixture();
    qx::db::Connection &c = f.dm->AC_Sys_Invoice();
    qx::db::Transaction t(c);
    T_InvoiceAccount account(c);
    qint64 k = 0;
    for (auto _ : state) {
        const int r = int((k * 7919) % kRanges);
        const qint64 offset = 2 + 2 * (k / kRanges);  // every other number, so each booking splits
        ++k;
        const QString n = T_InvoiceAccount::toNumberText(qint64(r) * 1000 + 1 + offset);
        const int rc = account.f_accountout(kKind, kCode, n, n, 1, QString(), QStringLiteral("0"), 0, 1);
        if (rc != 0) state.SkipWithError("booking failed");
    }
    t.rollback();
}
BENCHMARK(BM_BookOutMiddleNumber)->Unit(benchmark::kMicrosecond)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
