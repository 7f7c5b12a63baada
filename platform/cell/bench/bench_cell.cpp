// Workbook benchmarks: open a 20-sheet workbook with 5,000 formulas and recalculate everything;
// open a 1 MB .cll file; one incremental recalculation after a single input changes.
#include "qx/cell/Workbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace qx::cell;

namespace {

// One directory serves the whole process and is created on first use; the workbooks written into
// it last until it is destroyed at exit.
QTemporaryDir &tempDir() {
    static QTemporaryDir dir;
    return dir;
}

// 20 sheets; on each, 50 rows of five inputs and five formula columns (250 formulas a sheet):
// row sum, rounded rate, a condition, a reference into the previous sheet, a maximum.
QString formulaBook() {
    // Built once per process and shared by the formula benchmarks, so building the workbook is
    // never timed.
    static QString path;
    if (!path.isEmpty()) return path;
    Workbook wb;
    // Sheet 0 plus 19 inserted sheets make the 20 sheets; each sheet needs columns up to 10 (J)
    // and rows up to 50.
    if (!wb.insertSheets(1, 19, 12, 60) || !wb.setCols(0, 12) || !wb.setRows(0, 60)) qFatal("cannot size the sheets");
    int formulas = 0;
    for (int s = 0; s < 20; ++s) {
        wb.setSheetLabel(s, QStringLiteral("表%1").arg(s));
        for (int r = 1; r <= 50; ++r) {
            // Inputs go in A to E. On sheet 0, row 1 holds 2.5, 3.5, 4.5, 5.5 and 6.5, so its F1
            // sums to 22.5.
            for (int c = 1; c <= 5; ++c) wb.setCellDouble(c, r, s, r * 1.5 + c + s);
            if (!wb.setFormula(6, r, s, QStringLiteral("SUM(A%1:E%1)").arg(r))) qFatal("a formula does not parse");
            if (!wb.setFormula(7, r, s, QStringLiteral("ROUND(F%1*0.17,2)").arg(r))) qFatal("a formula does not parse");
            if (!wb.setFormula(8, r, s, QStringLiteral("IF(G%1>100,G%1-100,0)").arg(r))) qFatal("a formula does not parse");
            const QString chained = s == 0 ? QStringLiteral("H%1+1").arg(r) : QStringLiteral("H%1+表%2!I%1").arg(r).arg(s - 1);
            if (!wb.setFormula(9, r, s, chained)) qFatal("a formula does not parse");
            if (!wb.setFormula(10, r, s, QStringLiteral("MAX(F%1,G%1,I%1)").arg(r))) qFatal("a formula does not parse");
            formulas += 5;
        }
    }
    // 20 sheets × 50 rows × 5 formulas.
    if (formulas != 5000) qFatal("expected 5000 formulas");
    path = tempDir().filePath(QStringLiteral("formulas.cll"));
    if (wb.saveFile(path) != SaveCode::Saved) qFatal("cannot save");
    return path;
}

// About 1 MB of cells with text, numbers and styles.
QString megabyteBook() {
    static QString path;
    if (!path.isEmpty()) return path;
    Workbook wb;
    // Sized one beyond the last column and row written (20 and 1500).
    if (!wb.setCols(0, 21) || !wb.setRows(0, 1501)) qFatal("cannot size the sheet");
    for (int r = 1; r <= 1500; ++r)
        for (int c = 1; c <= 20; ++c) {
            // Odd columns hold text and even ones hold numbers; column 4 and every seventh row
            // also get thin borders and two decimals.
            if (c % 2) wb.setCellString(c, r, 0, QStringLiteral("项目%1-%2").arg(r).arg(c));
            else wb.setCellDouble(c, r, 0, r * 0.01 + c);
            if (c == 4 || r % 7 == 0)
                wb.updateStyle(0, Range(c, r, c, r), [&](CellStyle &st) {
                    st.left = st.right = st.top = st.bottom = {LineStyle::Thin, kNoColor};
                    st.decimals = 2;
                });
        }
    path = tempDir().filePath(QStringLiteral("megabyte.cll"));
    if (wb.saveFile(path) != SaveCode::Saved) qFatal("cannot save");
    return path;
}

void BM_OpenAndRecalculate5000Formulas(benchmark::State &state) {
    const QString path = formulaBook();
    // Each iteration times both the open and the full recalculation; reading J50 of the last sheet
    // keeps the result in use.
    for (auto _ : state) {
        Workbook wb;
        if (wb.openFile(path, QString()) != OpenCode::Opened) state.SkipWithError("open failed");
        wb.calculateAll();
        benchmark::DoNotOptimize(wb.cellDouble(10, 50, 19));
    }
}
BENCHMARK(BM_OpenAndRecalculate5000Formulas)->Unit(benchmark::kMillisecond);

void BM_RecalculateAll5000Formulas(benchmark::State &state) {
    Workbook wb;
    // The open and the first calculation happen before the loop, so only the repeated full
    // recalculations are timed.
    wb.openFile(formulaBook(), QString());
    wb.calculateAll();
    for (auto _ : state) {
        wb.calculateAll();
        benchmark::DoNotOptimize(wb.cellDouble(10, 50, 19));
    }
}
BENCHMARK(BM_RecalculateAll5000Formulas)->Unit(benchmark::kMillisecond);

void BM_IncrementalAfterOneInput(benchmark::State &state) {
    Workbook wb;
    wb.openFile(formulaBook(), QString());
    wb.calculateAll();
    double v = 1;
    for (auto _ : state) {
        // A new value is written each time, so every write changes A25, and its chain reaches J25
        // of sheet 19, which is then read back.
        wb.setCellDouble(1, 25, 0, v += 1);   // feeds a chain through all 20 sheets
        benchmark::DoNotOptimize(wb.cellDouble(10, 25, 19));
    }
}
BENCHMARK(BM_IncrementalAfterOneInput)->Unit(benchmark::kMicrosecond);

void BM_OpenOneMegabyteFile(benchmark::State &state) {
    const QString path = megabyteBook();
    // Reports the file's size as a counter, which shows how close it comes to 1 MB.
    state.counters["bytes"] = double(QFileInfo(path).size());
    for (auto _ : state) {
        Workbook wb;
        if (wb.openFile(path, QString()) != OpenCode::Opened) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(wb.cellDouble(2, 1500, 0));
    }
}
BENCHMARK(BM_OpenOneMegabyteFile)->Unit(benchmark::kMillisecond);

void BM_OpenOneMegabyteFileEncrypted(benchmark::State &state) {
    // An encrypted copy of the megabyte book is written once with the password. Each iteration
    // then opens it with that password, so comparing with BM_OpenOneMegabyteFile shows what the
    // password adds.
    static QString path;
    if (path.isEmpty()) {
        Workbook wb;
        wb.openFile(megabyteBook(), QString());
        wb.setFilePassword(QStringLiteral("pw"));
        path = tempDir().filePath(QStringLiteral("megabyte-enc.cll"));
        wb.saveFile(path);
    }
    for (auto _ : state) {
        Workbook wb;
        if (wb.openFile(path, QStringLiteral("pw")) != OpenCode::Opened) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(wb.cellDouble(2, 1500, 0));
    }
}
BENCHMARK(BM_OpenOneMegabyteFileEncrypted)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
    // The Qt application object lives for the whole benchmark run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
