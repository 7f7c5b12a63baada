#pragma once
// Fitting a sheet's print range to the page's width.
namespace qx::cellview {

class TCell;

// With `fit` set, a print range of `cell` wider than the page prints scaled down to the page's
// width, so its columns stay together on one page across (rows still run on to further pages);
// margins stay as set. Off by default: forms printed on pre-printed paper keep their exact size.
void setPrintFitWidth(TCell &cell, bool fit);
[[nodiscard]] bool printFitWidth(const TCell &cell);

}  // namespace qx::cellview
