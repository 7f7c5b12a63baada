#pragma once
// A small workbook built in the test, the check-rule class of a key taken from the factory, and a
// runner for tables of cases: each case starts from a clean workbook (which passes), writes a few
// cells and expects exactly the messages of the rules it trips, in rule order.
#include "BusinessFixture.h"

#include "qx/business/CheckCell.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CheckDialogs.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

namespace rt {

inline QString L(const char *text) { return QString::fromUtf8(text); }
inline QStringList Ls(std::initializer_list<const char *> texts) {
    QStringList out;
    for (const char *t : texts) out << QString::fromUtf8(t);
    return out;
}

// One cell written by a case: a number or a text, on the sheet checked unless `sheet` says.
struct Put {
    int col, row;
    double number;
    QString text;
    bool isText;
    int sheet;
};
inline Put N(int col, int row, double v, int sheet = -1) { return Put{col, row, v, QString(), false, sheet}; }
inline Put S(int col, int row, const char *t, int sheet = -1) { return Put{col, row, 0, L(t), true, sheet}; }

struct Case {
    const char *what;
    std::vector<Put> puts;
    QStringList expected;
};

}  // namespace rt

class RulesFixture : public BusinessFixture {
protected:
    void SetUp() override {
        BusinessFixture::SetUp();
        cell = std::make_unique<qx::cell::WorkbookOps>();
    }
    void TearDown() override {
        cell.reset();
        BusinessFixture::TearDown();
    }

    // A fresh workbook of `sheets` sheets, each `cols` columns and `rows` rows (counts as the sheet
    // control gives them: the last column is cols - 1). The region marker column is cols - 2.
    void book(int sheets, int cols, int rows) {
        cell = std::make_unique<qx::cell::WorkbookOps>();
        auto &wb = cell->workbook();
        if (sheets > 1) {
            EXPECT_TRUE(wb.insertSheets(1, sheets - 1, cols, rows));
        }
        for (int s = 0; s < sheets; ++s) {
            EXPECT_TRUE(wb.setCols(s, cols));
            EXPECT_TRUE(wb.setRows(s, rows));
        }
    }
    void num(int col, int row, int sheet, double v) { cell->SetCellDouble(col, row, sheet, v); }
    void txt(int col, int row, int sheet, const QString &t) { cell->SetCellString(col, row, sheet, t); }
    void txt(int col, int row, int sheet, const char *t) { txt(col, row, sheet, rt::L(t)); }
    // Writes a region marker on `row` of `sheet`.
    void marker(int sheet, int row, const char *mark) { txt(cell->GetCols(sheet) - 2, row, sheet, mark); }
    void apply(const std::vector<rt::Put> &puts, int sheet) {
        for (const rt::Put &p : puts) {
            const int s = p.sheet < 0 ? sheet : p.sheet;
            if (p.isText) txt(p.col, p.row, s, p.text);
            else num(p.col, p.row, s, p.number);
        }
    }

    std::unique_ptr<qx::common::TCellControl> rule(const char *kind, const char *type) {
        auto c = qx::business::T_BtkLevyFactory::GetLevyClass(rt::L(kind), rt::L(type));
        EXPECT_NE(c, nullptr) << kind << "/" << type;
        if (c) c->Trans = trans.get();
        return c;
    }
    // The messages of one sheet; the list starts with a stale entry to show it is cleared.
    QStringList check(const char *kind, const char *type, int sheet) {
        auto c = rule(kind, type);
        QStringList errors{QStringLiteral("stale")};
        if (c) c->PcheckSheetNew(*cell, sheet, errors);
        return errors;
    }
    struct Titles {
        QStringList sheets, titles;
    };
    Titles titles(const char *kind, const char *type, int citType = 0) {
        auto c = rule(kind, type);
        Titles t{{QStringLiteral("earlier")}, {QStringLiteral("earlier")}};   // appended to, never cleared
        if (c) c->PSetCheckTitle(*cell, rt::L(type), citType, t.sheets, t.titles);
        EXPECT_EQ(t.sheets.value(0), QStringLiteral("earlier"));
        t.sheets.removeFirst();
        t.titles.removeFirst();
        return t;
    }
    // Runs every case on a clean workbook made by `clean`: the clean workbook passes, each case
    // reports exactly its messages.
    void runCases(const char *kind, const char *type, int sheet, const std::function<void()> &clean,
                  const std::vector<rt::Case> &cases) {
        clean();
        EXPECT_EQ(check(kind, type, sheet), QStringList()) << "clean workbook, sheet " << sheet;
        for (const rt::Case &c : cases) {
            clean();
            apply(c.puts, sheet);
            EXPECT_EQ(check(kind, type, sheet), c.expected) << c.what;
        }
    }

    std::unique_ptr<qx::cell::WorkbookOps> cell;
};
