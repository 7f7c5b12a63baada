// The merged ranges of a sheet and their index by row.
#include "qx/cell/Workbook.h"

#include <algorithm>
#include <functional>

namespace qx::cell {

std::vector<uint32_t> MergeList::intersecting(const Range &r) const {
    std::vector<uint32_t> found;
    if (ranges_.empty()) return found;
    // A range taller than the list is cheaper to test against every merge.
    if (size_t(r.height()) >= ranges_.size()) {
        for (uint32_t i = 0; i < ranges_.size(); ++i)
            if (ranges_[i].intersects(r)) found.push_back(i);
        return found;
    }
    for (int row = std::max(0, r.r1); row <= r.r2 && row < int(byRow_.size()); ++row)
        for (uint32_t i : byRow_[size_t(row)])
            if (ranges_[i].intersects(r)) found.push_back(i);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::optional<Range> MergeList::at(int col, int row) const {
    if (row < 0 || row >= int(byRow_.size())) return std::nullopt;
    for (uint32_t i : byRow_[size_t(row)])
        if (ranges_[i].contains(col, row)) return ranges_[i];
    return std::nullopt;
}

bool MergeList::intersectsAny(const Range &r) const { return !intersecting(r).empty(); }

void MergeList::index(uint32_t i) {
    const Range &m = ranges_[i];
    if (m.r2 >= int(byRow_.size())) byRow_.resize(size_t(m.r2) + 1);
    for (int row = std::max(0, m.r1); row <= m.r2; ++row) {
        std::vector<uint32_t> &merges = byRow_[size_t(row)];
        // A row's list starts as large as the row above it grew: the rows of a report take the
        // same merges, so each list is sized once rather than at every power of two.
        if (merges.capacity() == 0)
            merges.reserve(std::max<size_t>(4, row > 0 ? byRow_[size_t(row) - 1].capacity() : 0));
        merges.push_back(i);
    }
}

void MergeList::unindex(uint32_t i, const Range &was) {
    for (int row = std::max(0, was.r1); row <= was.r2 && row < int(byRow_.size()); ++row)
        std::erase(byRow_[size_t(row)], i);
}

void MergeList::reindex() {
    // The rows' lists keep their memory for the merges indexed again.
    for (std::vector<uint32_t> &merges : byRow_) merges.clear();
    for (uint32_t i = 0; i < ranges_.size(); ++i) index(i);
}

void MergeList::append(const Range &r) {
    ranges_.push_back(r);
    index(uint32_t(ranges_.size() - 1));
}

void MergeList::add(const Range &r) {
    removeIntersecting(r);
    append(r);
}

void MergeList::addColumns(int r1, int r2, const std::vector<int> &cols) {
    if (cols.empty()) return;
    const bool ascending = std::adjacent_find(cols.begin(), cols.end(), std::greater_equal<int>()) == cols.end();
    if (ascending && !intersectsAny(Range(cols.front(), r1, cols.back(), r2))) {
        // Nothing to dissolve, and the columns do not overlap one another.
        for (int c : cols) append(Range(c, r1, c, r2));
        return;
    }
    for (int c : cols) add(Range(c, r1, c, r2));
}

void MergeList::removeIntersecting(const Range &r) {
    const std::vector<uint32_t> gone = intersecting(r);
    if (gone.empty()) return;
    // The survivors keep their order; their positions change, so the index is made afresh.
    size_t next = 0, kept = 0;
    for (size_t i = 0; i < ranges_.size(); ++i) {
        if (next < gone.size() && gone[next] == i) {
            ++next;
            continue;
        }
        ranges_[kept++] = ranges_[i];
    }
    ranges_.resize(kept);
    reindex();
}

void MergeList::rewrite(const std::function<bool(Range &)> &keep) {
    std::vector<Range> out;
    out.reserve(ranges_.size());
    std::vector<std::pair<uint32_t, Range>> moved;   // (index, rows before)
    bool removed = false;
    for (const Range &was : ranges_) {
        Range m = was;
        if (!keep(m)) {
            removed = true;
            continue;
        }
        if (!(m == was)) moved.emplace_back(uint32_t(out.size()), was);
        out.push_back(m);
    }
    // Removals renumber the merges after them: the index is made afresh. Otherwise only the
    // merges that moved change their rows.
    if (removed || moved.size() > ranges_.size() / 4) {
        ranges_ = std::move(out);
        reindex();
        return;
    }
    for (const auto &[i, was] : moved) unindex(i, was);
    ranges_ = std::move(out);
    for (const auto &[i, was] : moved) index(i);
}

void MergeList::clear() {
    ranges_.clear();
    byRow_.clear();
}

}  // namespace qx::cell
