/*
 * Checks each sheet's cells against their input rules and returns one message per fault, each led
 * by the given name, sheet index, label and cell address. A typeable cell must hold no formula and
 * carry no shade. When `lockedEntriesShaded` is set, a locked cell that looks like an entry
 * (framed, and empty or an amount) must be shaded, but only on sheets where some cell takes
 * typing.
 */
#include "qx/testing/CellLook.h"

#include "qx/cell/Workbook.h"

namespace qx::testing {

namespace {

bool shaded(const cell::CellStyle &st) {
    // A colour counts as white when its low 24 bits are all set.
    return cell::hasColor(st.background) && (st.background & 0xFFFFFFu) != 0xFFFFFFu;
}

bool framed(const cell::CellStyle &st) {
    using cell::LineStyle;
    return st.left.style != LineStyle::None || st.top.style != LineStyle::None || st.right.style != LineStyle::None ||
           st.bottom.style != LineStyle::None;
}

bool amountType(const cell::CellStyle &st) {
    return st.numType == cell::NumType::Number || st.numType == cell::NumType::Currency ||
           st.numType == cell::NumType::Percent;
}

}  // namespace

QString cellAddress(int col, int row) {
    QString letters;
    // Bijective base 26: column 28 gives (27 % 26) = 1, 'B', then c = 27 / 26 = 1 gives 'A', so
    // cellAddress(28, 5) is "AB5".
    for (int c = col; c > 0; c = (c - 1) / 26) letters.prepend(QChar(u'A' + (c - 1) % 26));
    return letters + QString::number(row);
}

QStringList cellLookFaults(const cell::Workbook &wb, const QString &name, bool lockedEntriesShaded) {
    QStringList faults;
    for (int s = 0; s < wb.sheetCount(); ++s) {
        const cell::Sheet &sh = wb.sheet(s);
        // A sheet that takes typing nowhere (a result list, a print layout) has no entry to tell
        // apart: its cells need no shade.
        bool takesTyping = false;
        for (int row = 1; row < sh.rows() && !takesTyping; ++row)
            for (int col = 1; col < sh.cols() && !takesTyping; ++col) {
                const cell::InputRule rule = wb.inputRule(col, row, s);
                takesTyping = !rule.locked() && !rule.button;
            }
        for (int row = 1; row < sh.rows(); ++row) {
            for (int col = 1; col < sh.cols(); ++col) {
                // Only a merged range's top-left cell is checked; the others lie under it.
                if (const auto m = wb.mergeRange(col, row, s); m && (m->c1 != col || m->r1 != row)) continue;
                const cell::Cell *c = sh.cell(col, row);
                if (!c) continue;   // an untouched cell: no content, no fill, no frame
                const QString at = QStringLiteral("%1 sheet %2 \"%3\" %4: ").arg(name).arg(s).arg(wb.sheetLabel(s), cellAddress(col, row));
                const bool typeable = !c->input()->locked() && !c->input()->button;
                if (c->hasFormula() && typeable) faults << at + QStringLiteral("a formula takes typing");
                // The formula check above holds for hidden cells too; the look checks below need a
                // cell on screen.
                if (!wb.sheetVisible(s) || sh.colWidth(col) <= 0 || sh.rowHeight(row) <= 0) continue;
                if (typeable && shaded(c->style)) faults << at + QStringLiteral("takes typing but is shaded");
                const bool entryLook = framed(c->style) && ((c->value.isEmpty() && !c->hasFormula()) || amountType(c->style));
                if (lockedEntriesShaded && takesTyping && !typeable && entryLook && !shaded(c->style))
                    faults << at + QStringLiteral("locked but white like an input cell");
            }
        }
    }
    return faults;
}

}  // namespace qx::testing
