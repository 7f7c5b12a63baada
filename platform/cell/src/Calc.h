#pragma once
// Recalculation: the dependency graph of the formula cells and the evaluator.
#include "FormulaTree.h"
#include "qx/cell/Workbook.h"

#include <QHash>

#include <unordered_map>
#include <vector>

namespace qx::cell {

// Key of a cell across sheets (sheet index, column, row).
inline uint64_t gkey(int sheet, int col, int row) {
    return (uint64_t(uint32_t(sheet)) << 40) | (uint64_t(uint32_t(col)) << 20) | uint64_t(uint32_t(row));
}

struct FNode {
    int sheet = 0;
    int col = 0, row = 0;
    std::vector<int> prec;         // formula nodes this one reads
    std::vector<int> deps;         // formula nodes that read this one
    bool dirty = false;
};

struct RangeDep {
    Range range;
    int node;
};

// The shared values a workbook has handed out, by hash, so that equal styles and input rules are
// one object however many cells hold them. Values no cell holds any more are dropped once the table
// has doubled since it was last swept.
template <class T>
class SharedTable {
public:
    template <class Hash>
    SharedValue<T> intern(const T &v, Hash hash) {
        if (v == SharedValue<T>::defaultValue()) return {};
        if (!last_.isDefault() && *last_ == v) return last_;
        auto &bucket = byHash_[hash(v)];
        for (const SharedValue<T> &p : bucket)
            if (*p == v) return last_ = p;
        bucket.push_back(SharedValue<T>(v));
        last_ = bucket.back();
        if (++size_ > sweepAt_) sweep();
        return last_;
    }

private:
    void sweep() {
        size_ = 0;
        for (auto it = byHash_.begin(); it != byHash_.end();) {
            std::erase_if(it->second, [](const SharedValue<T> &p) { return p.holders() == 1; });
            size_ += it->second.size();
            it = it->second.empty() ? byHash_.erase(it) : std::next(it);
        }
        sweepAt_ = std::max<size_t>(1024, 2 * size_);
    }
    std::unordered_map<size_t, std::vector<SharedValue<T>>> byHash_;
    SharedValue<T> last_;   // the value handed out last: runs of alike cells skip the hash
    size_t size_ = 0;
    size_t sweepAt_ = 1024;
};

struct WorkbookImpl {
    explicit WorkbookImpl(Workbook &w) : wb(w) {}

    // Shared styles and input rules (see Workbook::shared).
    SharedTable<CellStyle> styles;
    SharedTable<InputRule> rules;

    Workbook &wb;
    bool graphValid = false;
    bool needFull = true;
    std::vector<FNode> nodes;
    std::unordered_map<uint64_t, int> cellToNode;
    std::unordered_map<uint64_t, std::vector<int>> singleDeps;
    std::vector<std::vector<std::vector<RangeDep>>> rangeDeps;            // [sheet][col]
    std::vector<std::vector<std::vector<std::pair<int, int>>>> formulaCols;  // [sheet][col] -> (row, node), by row
    std::vector<int> idToIndex;                                          // sheet id -> index, -1 gone
    QHash<QString, CellAddress> nameMap;                                 // lower-case name
    std::vector<uint64_t> pending;                                       // cells whose value changed
    std::vector<std::vector<RangeDep>> wideDeps;                         // [sheet] ranges wider than kNarrow
    // Bounds that keep a hostile workbook from taking the machine: references in the graph, and
    // cells visited by range functions in one recalculation. Beyond them formulas give #NUM!.
    static constexpr size_t kMaxEdges = 5'000'000;
    static constexpr qint64 kWorkBudget = 200'000'000;
    static constexpr int kNarrow = 64;
    bool overBudget = false;
    mutable qint64 work = 0;

    void invalidate() {
        graphValid = false;
        needFull = true;
        pending.clear();
    }
    void rebuildLookups();          // idToIndex and nameMap (cheap; also used without a graph)
    void buildGraph();
    void recalcAll();
    void recalcPending();
    void recalcSheet(int sheet);
    void evaluateDirty(std::vector<int> &order);
    void markDependents(std::vector<int> &dirty);

    // The cell of a formula node: there while the graph is valid (a formula goes only through a
    // structural change, which rebuilds the graph). Looked up, not kept: making a cell may move the
    // others of its row.
    Cell &cellOf(const FNode &n) const { return *wb.sheets_[size_t(n.sheet)]->cells_.find(n.col, n.row); }

    int sheetIndexOfId(uint32_t id) const {
        return id < idToIndex.size() ? idToIndex[id] : -1;
    }
};

// Evaluates formula trees against the workbook's current values.
class Evaluator {
public:
    Evaluator(const Workbook &wb, const WorkbookImpl &impl, int hostSheet, int hostCol, int hostRow);
    Value run(const FormulaTree &tree);

private:
    struct R {
        Value v;
        bool area = false;
        int sheet = -1;
        Range range;
    };
    R eval(const FormulaTree &t, int i);
    Value scalar(const FormulaTree &t, int i);
    Value cellValue(int sheet, int col, int row) const;
    Value call(const FormulaTree &t, const Node &n);
    [[nodiscard]] bool resolveSheet(const Node &n, int *sheet) const;
    // Calls fn for every non-empty value of an area; stops early when fn answers false.
    void forEachInArea(const R &r, const std::function<bool(const Value &)> &fn) const;
    bool exhausted() const { return impl_.work > WorkbookImpl::kWorkBudget; }

    const Workbook &wb_;
    const WorkbookImpl &impl_;
    int hostSheet_;
    uint32_t hostId_;
    int hostCol_, hostRow_;
};

// Text of a value through a style (what the cell shows).
QString displayText(const Value &v, const CellStyle &style);
// TEXT(value, format).
QString formatWithPattern(const Value &v, const QString &pattern);
QString formatDate(double serial, int dateStyle);

}  // namespace qx::cell
