// Every workbook template the program ships, opened from the program folder's cll/ as the forms
// open it: the template's own texts and formulas take no typing, a cell that takes typing is
// white, and a locked cell that looks like an entry (an empty framed cell or an amount) is
// shaded, so that the sheet shows the operator where to type.
#include "qx/cell/Formula.h"
#include "qx/cell/Workbook.h"
#include "qx/testing/CellLook.h"
#include "qx/testing/ProgramFolder.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace qx;
using cell::Workbook;

namespace {

// Cells whose content an operator deliberately types over or chooses again.
struct OpenContent {
    const char *file;
    int sheet;
    const char *range;
    const char *reason;
};
const OpenContent kOpenContent[] = {
    {"systemParameter.cll", 0, "E7:E14", "the taxpayer's settings, shown with their value for the operator to change"},
    {"systemParameter.cll", 1, "E6:E8", "the program's settings, shown with their value for the operator to change"},
    {"QYSDSKJ.cll", 0, "D20", "the prompt of a drop list, replaced by the operator's choice"},
    {"fp018.cll", 0, "K18", "the currency a hand-written invoice is issued in, a drop list preset to yuan"},
    {"cell_sample.cll", 0, "A4:D5", "the sample's example rows, typed into its input cells to show the look"},
};

// Templates whose locked entries keep no shade, and why.
struct Unshaded {
    const char *prefix;
    const char *reason;
};
const Unshaded kUnshaded[] = {
    {"fp0", "an invoice layout printed onto the invoice paper: a shade would print on the invoice"},
    {"D_InvoiceMakeOut_RMB_JSJD.cll", "a roll invoice layout printed onto the roll: a shade would print"},
    {"D_PRINT_", "a layout used for printing only, never shown for typing"},
};

bool inRange(const char *a1range, int col, int row) {
    const QStringList ends = QString::fromLatin1(a1range).split(QLatin1Char(':'));
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (!cell::parseA1(ends.first(), &c1, &r1) || !cell::parseA1(ends.last(), &c2, &r2)) return false;
    return col >= c1 && col <= c2 && row >= r1 && row <= r2;
}

bool openContentAllowed(const QString &file, int sheet, int col, int row) {
    for (const OpenContent &e : kOpenContent)
        if (file == QLatin1String(e.file) && sheet == e.sheet && inRange(e.range, col, row)) return true;
    return false;
}

bool shadeRequired(const QString &file) {
    for (const Unshaded &u : kUnshaded)
        if (file.startsWith(QLatin1String(u.prefix))) return false;
    return true;
}

// The template's own content that takes typing, a line per cell. A zero in a cell that takes
// typing is an amount's starting value, typed over.
QStringList openContentOf(const QString &file, const Workbook &wb) {
    QStringList faults;
    for (int s = 0; s < wb.sheetCount(); ++s) {
        wb.sheet(s).forEachCell([&](int col, int row, const cell::Cell &c) {
            if (c.hasFormula() || c.value.isEmpty() || c.input->locked() || c.input->button) return;
            if (const auto m = wb.mergeRange(col, row, s); m && (m->c1 != col || m->r1 != row)) return;
            if (c.value.isNumber() && c.value.asNumberRaw() == 0) return;
            if (openContentAllowed(file, s, col, row)) return;
            faults << QStringLiteral("%1 sheet %2 %3: fixed text \"%4\" takes typing")
                          .arg(file)
                          .arg(s)
                          .arg(qx::testing::cellAddress(col, row), wb.cellString(col, row, s));
        });
    }
    return faults;
}

}  // namespace

TEST(TemplateCells, EveryShippedTemplateLocksItsTextsAndShadesWhatTakesNoTyping) {
    const QDir cll(qx::testing::distDir() + QStringLiteral("/cll"));
    const QStringList files = cll.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << cll.path().toStdString();
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        Workbook wb;
        ASSERT_EQ(wb.openFile(cll.filePath(file), QStringLiteral("any")), cell::OpenCode::Opened);
        const QStringList faults = openContentOf(file, wb) + qx::testing::cellLookFaults(wb, file, shadeRequired(file));
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " cells:\n" << faults.mid(0, 40).join(QLatin1Char('\n')).toStdString();
    }
}
