#pragma once
// The one step every drop-list pick of the sheet forms takes (the issue forms, the stub records,
// the real-estate forms).
#include <QString>

#include <functional>

namespace qx::cellview {
class TCell;
}

namespace qx::invoice {

// Runs `lookUp`, which writes what follows from the entry picked in a drop list of `sheet` (its
// code, the lists and defaults that depend on it). When a look-up fails, the pick is undone
// whole: the picked cell and every cell `lookUp` wrote show what they held before, so nothing
// shown, stored or sent pairs one entry's name with another's code; then the failure is said
// once, under `words`, with its cause.
void pickWhole(cellview::TCell &sheet, const QString &words, const std::function<void()> &lookUp);

}  // namespace qx::invoice
