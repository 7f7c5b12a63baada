#pragma once
// Small helpers the rule tables of the check-rule classes share (private to the library).
#include "qx/Money.h"
#include "qx/business/CheckRules.h"
#include "qx/cell/SheetOps.h"

#include <QDate>
#include <QString>

#include <compare>
#include <cstdint>
#include <initializer_list>

namespace qx::business::checkrules {

inline QString u8(const char *text) { return QString::fromUtf8(text); }

// An amount as the rules marked S compare it: the client's money type, made once from the cell's
// number with ties to even (scaled). Comparisons are exact on the scaled value, so amounts that
// differ by less than 0.00005 are equal; a sum of cells is summed as read and then made an Amount,
// unless a rule accumulates scaled amounts. Rules marked F compare the numbers as read (num).
class Amount : public qx::Money {
public:
    // Implicit, so that a rule reads "r.amt(6, 37) < 0".
    Amount(double v) : qx::Money(qx::Money::fromDouble(v, qx::Money::Tie::ToEven)) {}
    int64_t scaledValue() const { return units; }
    friend bool operator==(Amount a, Amount b) { return a.units == b.units; }
    friend auto operator<=>(Amount a, Amount b) { return a.units <=> b.units; }
};

// One sheet of the workbook under check, read the way the rule tables read cells.
class SheetReader {
public:
    SheetReader(cell::SheetOps &cell, int sheet) : cell_(cell), sheet_(sheet) {}

    double num(int col, int row) const { return cell_.GetCellDouble(col, row, sheet_); }
    Amount amt(int col, int row) const { return Amount(num(col, row)); }
    QString str(int col, int row) const { return cell_.GetCellString(col, row, sheet_); }
    int64_t s(int col, int row) const { return scaled(num(col, row)); }
    bool empty(int col, int row) const { return str(col, row).isEmpty(); }
    bool blank(int col, int row) const { return isBlank(str(col, row)); }
    bool locked(int col, int row) const { return cell_.GetCellInput(col, row, sheet_) == 5; }
    // The row of a region marker of this sheet; 0 when the sheet has none.
    int mark(const QString &marker) const { return bottomMark(cell_, sheet_, marker); }
    int mark(const char *marker) const { return mark(u8(marker)); }

    // Any of the cells (col, row), col in `cols`, differs from 0.
    bool anyNonZero(int row, std::initializer_list<int> cols) const {
        for (int c : cols)
            if (amt(c, row) != 0) return true;
        return false;
    }
    // Any cell of columns from..to of the row, the columns of `skip` left out, differs from 0
    // (scaled, S).
    bool anyNonZeroIn(int row, int from, int to, std::initializer_list<int> skip = {}) const {
        return anyNonZeroIn(row, from, to, skip, false);
    }
    // As anyNonZeroIn, comparing the floating values as read (F): 0.00004 is not 0.
    bool anyNonZeroInF(int row, int from, int to, std::initializer_list<int> skip = {}) const {
        return anyNonZeroIn(row, from, to, skip, true);
    }
    // Any of the texts of the row's columns `cols` is not blank / not empty.
    bool anyNotBlank(int row, std::initializer_list<int> cols) const {
        for (int c : cols)
            if (!blank(c, row)) return true;
        return false;
    }
    bool anyNotEmpty(int row, std::initializer_list<int> cols) const {
        for (int c : cols)
            if (!empty(c, row)) return true;
        return false;
    }

    cell::SheetOps &cell() const { return cell_; }
    int sheet() const { return sheet_; }

private:
    bool anyNonZeroIn(int row, int from, int to, std::initializer_list<int> skip, bool floating) const {
        for (int c = from; c <= to; ++c) {
            bool skipped = false;
            for (int k : skip) skipped = skipped || k == c;
            if (!skipped && (floating ? num(c, row) != 0 : amt(c, row) != 0)) return true;
        }
        return false;
    }
    cell::SheetOps &cell_;
    int sheet_;
};

// A date read with cnDate as the day number the rule tables compare: days since 1899-12-30, and 0
// for a text that is no date.
inline qint64 cnDayNumber(const QString &text) {
    const QDate d = cnDate(text);
    return d.isValid() ? QDate(1899, 12, 30).daysTo(d) : 0;
}

}  // namespace qx::business::checkrules
