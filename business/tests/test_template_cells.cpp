// Every workbook template the program ships, opened from the program folder's cll/ as the forms
// open it: the template's own texts and formulas take no typing, a cell that takes typing is
// white, and a locked cell that looks like an entry (an empty framed cell or an amount) is
// shaded, so that the sheet shows the operator where to type. No blank cell takes typing that
// does not look like an entry (a blank in the header band, beside the amounts of a total row), a
// total row is closed by its frame, and every cell a template's source opens stays open.
#include "qx/cell/Formula.h"
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/testing/CellLook.h"
#include "qx/testing/ProgramFolder.h"

#include <QDir>
#include <QRegularExpression>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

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
            if (c.hasFormula() || c.value.isEmpty() || c.input()->locked() || c.input()->button) return;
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

bool framed(const cell::CellStyle &st) {
    using cell::LineStyle;
    return st.left.style != LineStyle::None || st.top.style != LineStyle::None || st.right.style != LineStyle::None ||
           st.bottom.style != LineStyle::None;
}

bool shown(const Workbook &wb, int s, int col, int row) {
    const cell::Sheet &sh = wb.sheet(s);
    return wb.sheetVisible(s) && sh.colWidth(col) > 0 && sh.rowHeight(row) > 0;
}

bool coveredByMerge(const Workbook &wb, int s, int col, int row) {
    const auto m = wb.mergeRange(col, row, s);
    return m && (m->c1 != col || m->r1 != row);
}

// Blank cells that take typing without looking like an entry (no frame), and blank cells of a
// total row (a row whose label is 合计) inside the table that leave its frame open.
QStringList strayBlanksOf(const QString &file, const Workbook &wb) {
    QStringList faults;
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const cell::Sheet &sh = wb.sheet(s);
        for (int row = 1; row < sh.rows(); ++row) {
            int label = 0, lastFramed = 0;
            for (int col = 1; col < sh.cols(); ++col) {
                if (!label && QString(wb.cellString(col, row, s)).remove(QRegularExpression(QStringLiteral("\\s"))) == QStringLiteral("合计"))
                    label = col;
                if (!coveredByMerge(wb, s, col, row) && framed(wb.style(col, row, s)) && shown(wb, s, col, row)) {
                    const auto m = wb.mergeRange(col, row, s);
                    lastFramed = m ? m->c2 : col;
                }
            }
            for (int col = 1; col < sh.cols(); ++col) {
                if (coveredByMerge(wb, s, col, row) || !shown(wb, s, col, row)) continue;
                const cell::Cell *c = sh.cell(col, row);
                if (c && (c->hasFormula() || !c->value.isEmpty())) continue;
                const cell::InputRule rule = wb.inputRule(col, row, s);
                const bool typeable = !rule.locked() && !rule.button;
                const QString at = QStringLiteral("%1 sheet %2 %3: ").arg(file).arg(s).arg(qx::testing::cellAddress(col, row));
                if (typeable && !framed(wb.style(col, row, s))) faults << at + QStringLiteral("a blank without a frame takes typing");
                if (label && col > label && col <= lastFramed && !framed(wb.style(col, row, s)))
                    faults << at + QStringLiteral("a blank of the total row leaves the table's frame open");
            }
        }
    }
    return faults;
}

// The cells the template's source opens for typing (the last input rule a range or the cell
// gives it states no lock), as (sheet, column, row).
QList<std::tuple<int, int, int>> openedBySource(const QString &file) {
    QString name = file;
    name.replace(QRegularExpression(QStringLiteral("\\.cll$")), QString()).replace(QRegularExpression(QStringLiteral("\\.CLL$")), QStringLiteral(".CLL"));
    QFile f(QStringLiteral(QX_SOURCE_DIR "/resources/cll/") + name + QStringLiteral(".json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QJsonArray sheets = QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("sheets")).toArray();
    QList<std::tuple<int, int, int>> out;
    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonObject sheet = sheets[s].toObject();
        QHash<QPair<int, int>, bool> open;   // cell -> whether its rule leaves it open
        auto apply = [&](int c1, int r1, int c2, int r2, const QJsonObject &input) {
            for (int c = c1; c <= c2; ++c)
                for (int r = r1; r <= r2; ++r) {
                    const QJsonValue type = input.value(QStringLiteral("type"));
                    bool &o = open[{c, r}];
                    if (type.isUndefined()) o = o || !open.contains({c, r});
                    else o = !(type == QStringLiteral("locked") || type == 5);
                    if (input.value(QStringLiteral("button")).toBool()) o = false;
                }
        };
        for (const QJsonValue &rv : sheet.value(QStringLiteral("ranges")).toArray()) {
            const QJsonObject r = rv.toObject();
            if (!r.contains(QStringLiteral("input"))) continue;
            const QStringList ends = r.value(QStringLiteral("range")).toString().split(QLatin1Char(':'));
            int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
            if (!cell::parseA1(ends.first(), &c1, &r1) || !cell::parseA1(ends.last(), &c2, &r2)) continue;
            apply(c1, r1, c2, r2, r.value(QStringLiteral("input")).toObject());
        }
        const QJsonObject cells = sheet.value(QStringLiteral("cells")).toObject();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            int c = 0, r = 0;
            if (!it.value().isObject() || !it.value().toObject().contains(QStringLiteral("input")) || !cell::parseA1(it.key(), &c, &r)) continue;
            apply(c, r, c, r, it.value().toObject().value(QStringLiteral("input")).toObject());
        }
        for (auto it = open.begin(); it != open.end(); ++it)
            if (it.value()) out.append({s, it.key().first, it.key().second});
    }
    return out;
}

QStringList lockedInputsOf(const QString &file, const Workbook &wb) {
    QStringList faults;
    for (const auto &[s, col, row] : openedBySource(file))
        if (wb.inputRule(col, row, s).locked())
            faults << QStringLiteral("%1 sheet %2 %3: an input cell of the source takes no typing").arg(file).arg(s).arg(qx::testing::cellAddress(col, row));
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
        const QStringList faults = openContentOf(file, wb) + qx::testing::cellLookFaults(wb, file, shadeRequired(file)) +
                                   strayBlanksOf(file, wb) + lockedInputsOf(file, wb);
        EXPECT_TRUE(faults.isEmpty()) << faults.size() << " cells:\n" << faults.mid(0, 40).join(QLatin1Char('\n')).toStdString();
    }
}

// Every shipped template as a form shows it, with a date in each date cell the operator or the
// form fills: no number or date shows as "#" for want of width, and no title (the texts of the
// first row) is cut at its ends.
TEST(TemplateCells, EveryShippedTemplateShowsItsTitlesNumbersAndDatesWhole) {
    const QDir cll(qx::testing::distDir() + QStringLiteral("/cll"));
    const QStringList files = cll.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(files.isEmpty()) << cll.path().toStdString();
    int dates = 0;
    for (const QString &file : files) {
        SCOPED_TRACE(file.toStdString());
        qx::cellview::TCell view;
        ASSERT_EQ(view.OpenFile(cll.filePath(file), QStringLiteral("any")), cell::OpenCode::Opened);
        Workbook &wb = view.workbook();
        QStringList faults;
        for (int s = 0; s < wb.sheetCount(); ++s) {
            if (!wb.sheetVisible(s)) continue;
            const cell::Sheet &sh = wb.sheet(s);
            for (int row = 1; row < sh.rows(); ++row)
                for (int col = 1; col < sh.cols(); ++col) {
                    const cell::Cell *c = sh.cell(col, row);
                    if (c && c->value.isEmpty() && !c->hasFormula() && c->style->numType == cell::NumType::Date &&
                        !coveredByMerge(wb, s, col, row)) {
                        EXPECT_TRUE(wb.setCellDateTime(col, row, s, QStringLiteral("2024-12-31")));
                        ++dates;
                    }
                }
            // A picture of each sheet, for looking at, when QX_SHOTS_DIR names a folder.
            if (const QString dir = qEnvironmentVariable("QX_SHOTS_DIR"); !dir.isEmpty() && QDir().mkpath(dir)) {
                view.resize(1000, 700);
                view.SetCurSheet(s);
                view.grab().save(QDir(dir).filePath(QStringLiteral("%1-%2.png").arg(file).arg(s)));
            }
            for (const QString &at : view.clippedTexts(s)) {
                int col = 0, row = 0;
                if (!cell::parseA1(at, &col, &row)) continue;
                if (wb.value(col, row, s).isNumber())
                    faults << QStringLiteral("sheet %1 %2: \"%3\" shows as #").arg(s).arg(at, wb.cellString(col, row, s));
                else if (row == 1)
                    faults << QStringLiteral("sheet %1 %2: the title \"%3\" is cut").arg(s).arg(at, wb.cellString(col, row, s));
            }
        }
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_GT(dates, 10);
}

// The registrations, the liquidation schedules and the withholding report take typing where the
// operator fills them and nowhere else: not in the header band, not in a total row, not in the
// taxpayer's number and name the report writes on every opening.
TEST(TemplateCells, TheOperatorTypesIntoTheEntriesOnlyNotHeadersTotalsOrTheProgramsData) {
    struct Case {
        const char *file;
        int sheet;
        const char *cell;
        bool open;
    };
    const Case cases[] = {
        {"R_GroundReg.cll", 0, "B7", true},  {"R_GroundReg.cll", 0, "F8", true},   {"R_GroundReg.cll", 0, "H9", true},
        {"R_GroundReg.cll", 0, "J10", true}, {"R_GroundReg.cll", 0, "L7", true},   {"R_GroundReg.cll", 0, "A2", false},
        {"R_GroundReg.cll", 0, "C5", false}, {"R_GroundReg.cll", 0, "N4", false},  {"R_GroundReg.cll", 0, "B11", false},
        {"R_GroundReg.cll", 0, "L11", false}, {"R_GroundReg.cll", 0, "H11", false},
        {"R_HouseReg.cll", 0, "B7", true},   {"R_HouseReg.cll", 0, "L10", true},   {"R_HouseReg.cll", 0, "A3", false},
        {"R_HouseReg.cll", 0, "B11", false}, {"R_HouseReg.cll", 0, "L11", false},
        {"D_ENTERPRISEQS.cll", 3, "B4", true}, {"D_ENTERPRISEQS.cll", 3, "C9", true}, {"D_ENTERPRISEQS.cll", 3, "D9", true},
        {"D_ENTERPRISEQS.cll", 3, "B10", false}, {"D_ENTERPRISEQS.cll", 3, "C10", false}, {"D_ENTERPRISEQS.cll", 3, "A2", false},
        {"QYSDSKJ.cll", 0, "C2", false},     {"QYSDSKJ.cll", 0, "D8", false},      {"QYSDSKJ.cll", 0, "E9", false},
        {"QYSDSKJ.cll", 0, "J8", true},      {"QYSDSKJ.cll", 0, "D10", true},      {"QYSDSKJ.cll", 0, "D14", true},
        {"QYSDSKJ.cll", 0, "F5", true},
    };
    const QDir cll(qx::testing::distDir() + QStringLiteral("/cll"));
    for (const Case &c : cases) {
        Workbook wb;
        ASSERT_EQ(wb.openFile(cll.filePath(QString::fromLatin1(c.file)), QStringLiteral("any")), cell::OpenCode::Opened) << c.file;
        int col = 0, row = 0;
        ASSERT_TRUE(cell::parseA1(QString::fromLatin1(c.cell), &col, &row));
        const cell::InputRule rule = wb.inputRule(col, row, c.sheet);
        EXPECT_EQ(!rule.locked() && !rule.button, c.open) << c.file << " sheet " << c.sheet << " " << c.cell;
    }
}
