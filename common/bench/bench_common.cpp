// Loading the taxpayer context for a taxpayer with 200 partners and 500 stamp-tax rows.
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/testing/ProgramFolder.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace qx::common;

static void BM_TTransLoad(benchmark::State &state) {
    qx::testing::TempProgramFolder folder;
    TDM_DB dm;
    // DM_DB is a global that the loading code reads; it points at this local module, so it is
    // cleared before the function returns and dm is destroyed.
    DM_DB = &dm;
    auto &c = dm.AC_CON();
    {
        // All seeding runs in one transaction committed once, before the timed loop starts.
        qx::db::Transaction t(c);
        qx::db::Query(c, QStringLiteral("insert into R_TAXPAYER (RTP_ID,RTP_NAME,M_STAMPFLAG,RTP_LEVYTYPE,EXIST_FZJG) "
                                        "values ('B1','基准企业','1','0','00')")).exec();
        // The prepared statement is reused, with new bindings on each execution, for all 200
        // partner rows.
        qx::db::Query p(c, QStringLiteral("insert into R_PARTNER (RTN_ID,RP_NAME,RTP_ID) values (:I,:N,'B1')"));
        for (int i = 0; i < 200; ++i) p.bind(QStringLiteral("I"), QString::number(i)).bind(QStringLiteral("N"), QStringLiteral("合伙人%1").arg(i)).exec();
        qx::db::Query s(c, QStringLiteral("insert into T_STAMP_HD (RTP_ID,MS_TYPE,MS_NAME,DSI_BIT) values ('B1',:T,:N,0.0005)"));
        qx::db::Query z(c, QStringLiteral("insert into T_STAMP_TOTAL (RTP_ID,BTI_ID,BTI_NAME,DSI_BIT) values ('B1',:T,:N,0.0003)"));
        // Each pass writes one row to each stamp table, so 250 passes give the 500 stamp-tax rows.
        for (int i = 0; i < 250; ++i) {
            s.bind(QStringLiteral("T"), QString::number(i)).bind(QStringLiteral("N"), QStringLiteral("购销合同")).exec();
            z.bind(QStringLiteral("T"), QString::number(i)).bind(QStringLiteral("N"), QStringLiteral("借款合同")).exec();
        }
        t.commit();
    }
    TTrans trans;
    // Only the load is timed; its result goes through DoNotOptimize so the call is not dropped.
    for (auto _ : state) benchmark::DoNotOptimize(trans.GetCSH_DATAFromDB(QStringLiteral("B1")));
    DM_DB = nullptr;
}
BENCHMARK(BM_TTransLoad)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
