// The merged ranges of a sheet and their index by row.
#include "qx/cell/Workbook.h"

#include <algorithm>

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
    for (int row = r.r1; row <= r.r2; ++row) {
        const auto it = byRow_.find(row);
        if (it == byRow_.end()) continue;
        for (uint32_t i : it->second)
            if (ranges_[i].intersects(r)) found.push_back(i);
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

std::optional<Range> MergeList::at(int col, int row) const {
    const auto it = byRow_.find(row);
    if (it == byRow_.end()) return std::nullopt;
    for (uint32_t i : it->second)
        if (ranges_[i].contains(col, row)) return ranges_[i];
    return std::nullopt;
}

bool MergeList::intersectsAny(const Range &r) const { return !intersecting(r).empty(); }

void MergeList::index(uint32_t i) {
    const Range &m = ranges_[i];
    for (int row = m.r1; row <= m.r2; ++row) byRow_[row].push_back(i);
}

void MergeList::reindex() {
    byRow_.clear();
    for (uint32_t i = 0; i < ranges_.size(); ++i) index(i);
}

void MergeList::add(const Range &r) {
    removeIntersecting(r);
    ranges_.push_back(r);
    index(uint32_t(ranges_.size() - 1));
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
    for (Range m : ranges_)
        if (keep(m)) out.push_back(m);
    ranges_ = std::move(out);
    reindex();
}

void MergeList::clear() {
    ranges_.clear();
    byRow_.clear();
}

}  // namespace qx::cell
