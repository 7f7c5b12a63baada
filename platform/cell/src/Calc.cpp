// Dependency graph of the formula cells and dependency-ordered recalculation.
#include "Calc.h"

#include <algorithm>

namespace qx::cell {

// Sizes idToIndex by nextSheetId_ + 1 so that every sheet id handed out so far is a valid index.
// Ids whose sheet is gone stay at -1. nameMap is keyed by the lower-cased name so that name
// lookups ignore case; if two names differ only in case, QHash::insert keeps the one that comes
// later in names_.
void WorkbookImpl::rebuildLookups() {
    idToIndex.assign(wb.nextSheetId_ + 1, -1);
    for (int s = 0; s < int(wb.sheets_.size()); ++s) idToIndex[wb.sheets_[size_t(s)]->id_] = s;
    nameMap.clear();
    for (const NamedCell &n : wb.names_) nameMap.insert(n.name.toLower(), n.cell);
}

void WorkbookImpl::buildGraph() {
    // Lookups come first because the reference pass below resolves sheet ids through
    // sheetIndexOfId and names through nameMap.
    rebuildLookups();
    nodes.clear();
    cellToNode.clear();
    singleDeps.clear();
    pending.clear();
    const int sheetCount = int(wb.sheets_.size());
    // The per-sheet tables are rebuilt to the current sheet count, so a sheet index from a node or
    // key can index them directly.
    rangeDeps.assign(size_t(sheetCount), {});
    wideDeps.assign(size_t(sheetCount), {});
    formulaCols.assign(size_t(sheetCount), {});
    overBudget = false;
    size_t edges = 0;
    for (int s = 0; s < sheetCount; ++s) {
        Sheet &sh = *wb.sheets_[size_t(s)];
        // Columns are indexed by their own number and slot 0 is never filled, which is why the
        // column loop below starts at 1; cols_ + 1 slots cover every column the sheet can hold.
        rangeDeps[size_t(s)].assign(size_t(sh.cols_) + 1, {});
        formulaCols[size_t(s)].assign(size_t(sh.cols_) + 1, {});
        sh.cells_.forEach([&](int col, int row, const Cell &cell) {
            if (!cell.formula()) return;
            FNode n;
            n.sheet = s;
            n.col = col;
            n.row = row;
            // A node's id is its position in nodes, handed out in the order forEach visits the
            // formula cells; prec, deps, singleDeps and the range tables all store these ids.
            const int id = int(nodes.size());
            cellToNode.emplace(gkey(s, n.col, n.row), id);
            // A formula in a column beyond the table gets no formulaCols entry, so no range
            // reference can find it as a precedent.
            if (n.col < int(formulaCols[size_t(s)].size())) formulaCols[size_t(s)][size_t(n.col)].push_back({n.row, id});
            nodes.push_back(std::move(n));
        });
    }
    // Sorting each column by (row, id) lets the range pass find the first formula at or below a
    // range's top row with lower_bound.
    for (auto &perSheet : formulaCols)
        for (auto &col : perSheet) std::sort(col.begin(), col.end());

    // Second pass: with every formula cell numbered, each node's references are turned into
    // precedent ids and into the reverse tables that recalcPending consults.
    for (int id = 0; id < int(nodes.size()); ++id) {
        FNode &node = nodes[size_t(id)];
        const FormulaTree &t = *cellOf(node).formula();
        const uint32_t hostId = wb.sheets_[size_t(node.sheet)]->id_;
        // The reader is recorded in singleDeps even when the referenced cell holds no formula, so
        // a later value edit there still reaches it through pending. Only a formula cell becomes a
        // prec edge.
        auto single = [&](int s, int c, int r) {
            const uint64_t key = gkey(s, c, r);
            singleDeps[key].push_back(id);
            auto it = cellToNode.find(key);
            if (it != cellToNode.end()) node.prec.push_back(it->second);
        };
        for (const Node &n : t.nodes) {
            if (n.op == Op::Name) {
                auto it = nameMap.constFind(n.text.toLower());
                // A name reads the one cell it was defined on. An unknown name, or one whose sheet
                // index is out of range, adds no dependency.
                if (it != nameMap.constEnd() && it->sheet >= 0 && it->sheet < sheetCount) single(it->sheet, it->col, it->row);
                continue;
            }
            if ((n.op != Op::Ref && n.op != Op::Area) || n.bad || n.sheet == kUnknownSheet) continue;
            // kOwnSheet means the formula's own sheet and is mapped to its id first; a sheet id
            // that no longer exists yields -1 and the reference is skipped.
            const int s = sheetIndexOfId(n.sheet == kOwnSheet ? hostId : n.sheet);
            if (s < 0) continue;
            if (n.op == Op::Ref) {
                single(s, n.a.col, n.a.row);
                continue;
            }
            const Range r(n.a.col, n.a.row, n.b.col, n.b.row);
            auto &deps = rangeDeps[size_t(s)];
            auto &fcols = formulaCols[size_t(s)];
            // Columns past the sheet's table are clamped away, so a range such as 1..1000000
            // columns only walks the columns that exist.
            const int lastCol = std::min(r.c2, int(deps.size()) - 1);
            // A range wider than kNarrow is stored once per sheet and scanned linearly for every
            // changed cell. A narrower one is copied into each of its columns. For example, a
            // 26-column range gets 26 column entries, while a 78-column range gets one wideDeps
            // entry.
            if (r.width() > kNarrow) wideDeps[size_t(s)].push_back({r, id});
            for (int c = std::max(1, r.c1); c <= lastCol; ++c) {
                if (r.width() <= kNarrow) deps[size_t(c)].push_back({r, id});
                const auto &col = fcols[size_t(c)];
                // The pair (r1, -1) sorts before every (r1, id), because ids are never negative,
                // so the scan starts at the first formula in row r1 or below.
                auto lo = std::lower_bound(col.begin(), col.end(), std::make_pair(r.r1, -1));
                for (; lo != col.end() && lo->first <= r.r2; ++lo) node.prec.push_back(lo->second);
                // Stops walking columns once this node alone would pass the edge budget; the total
                // check after the loop then marks the graph over budget.
                if (node.prec.size() + edges > kMaxEdges) break;
            }
        }
        // prec must be sorted because finish() looks for a self reference with binary_search.
        // unique drops repeats from overlapping references, such as a cell named both directly and
        // through a range.
        std::sort(node.prec.begin(), node.prec.end());
        node.prec.erase(std::unique(node.prec.begin(), node.prec.end()), node.prec.end());
        // The formula's tree size counts toward the budget as well as its edges, so a few very
        // large formulas can also exhaust it.
        edges += node.prec.size() + t.nodes.size();
        if (edges > kMaxEdges) {
            overBudget = true;
            break;
        }
    }
    // Over budget, every formula cell shows #NUM! and the reverse tables are emptied, so
    // recalcPending finds no readers. graphValid stays true, so the graph is not rebuilt until
    // invalidate() is called.
    if (overBudget) {
        // too many references to follow: no formula is evaluated
        for (FNode &n : nodes) {
            n.prec.clear();
            cellOf(n).value = Value::error(ErrorCode::Num);
        }
        singleDeps.clear();
        for (auto &perSheet : rangeDeps)
            for (auto &col : perSheet) col.clear();
        for (auto &wide : wideDeps) wide.clear();
        graphValid = true;
        return;
    }
    // deps is the exact reverse of prec and is filled only after every prec list is final; each
    // deps list ends up in ascending reader id.
    for (int id = 0; id < int(nodes.size()); ++id)
        for (int p : nodes[size_t(id)].prec) nodes[size_t(p)].deps.push_back(id);
    graphValid = true;
}

void WorkbookImpl::recalcAll() {
    // When the graph is over budget, the cells already hold #NUM! from buildGraph, so nothing is
    // evaluated and the pending changes are discarded.
    if (!graphValid) buildGraph();
    if (overBudget) {
        needFull = false;
        pending.clear();
        return;
    }
    // work counts the cells visited by range functions across one recalculation; the Evaluator
    // compares it with kWorkBudget.
    work = 0;
    std::vector<int> all(nodes.size());
    for (int i = 0; i < int(nodes.size()); ++i) {
        all[size_t(i)] = i;
        nodes[size_t(i)].dirty = true;
    }
    evaluateDirty(all);
    needFull = false;
    pending.clear();
}

// Walks the graph breadth-first, appending every reader not yet dirty. The dirty flag keeps each
// node from being added twice, and indexing by position (not an iterator) stays valid while
// push_back grows the vector.
void WorkbookImpl::markDependents(std::vector<int> &dirty) {
    // `dirty` holds the directly affected nodes (already marked); add everything downstream.
    for (size_t i = 0; i < dirty.size(); ++i) {
        for (int d : nodes[size_t(dirty[i])].deps) {
            if (!nodes[size_t(d)].dirty) {
                nodes[size_t(d)].dirty = true;
                dirty.push_back(d);
            }
        }
    }
}

void WorkbookImpl::recalcPending() {
    // Turns the keys of changed cells into the formula nodes that read them, then evaluates those
    // nodes and everything downstream.
    if (pending.empty()) return;
    if (overBudget) {
        pending.clear();
        return;
    }
    work = 0;
    std::vector<uint64_t> changed;
    // Swapping empties pending, so changes recorded while these nodes are evaluated wait for the
    // next call instead of being lost or read mid-loop.
    changed.swap(pending);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    std::vector<int> dirty;
    auto mark = [&](int id) {
        if (!nodes[size_t(id)].dirty) {
            nodes[size_t(id)].dirty = true;
            dirty.push_back(id);
        }
    };
    for (uint64_t k : changed) {
        auto it = singleDeps.find(k);
        if (it != singleDeps.end())
            for (int id : it->second) mark(id);
        // Decodes gkey: the sheet sits above bit 40, and the column and row take 20 bits each. For
        // example, gkey(2, 3, 5) = (2<<40)|(3<<20)|5 decodes back to s=2, c=3, r=5.
        const int s = int(k >> 40);
        const int c = int((k >> 20) & 0xFFFFF);
        const int r = int(k & 0xFFFFF);
        // The column can lie past a sheet's range table, in which case only wideDeps can hold a
        // range covering it.
        if (s < int(rangeDeps.size()) && c < int(rangeDeps[size_t(s)].size()))
            for (const RangeDep &d : rangeDeps[size_t(s)][size_t(c)])
                if (d.range.contains(c, r)) mark(d.node);
        if (s < int(wideDeps.size()))
            for (const RangeDep &d : wideDeps[size_t(s)])
                if (d.range.contains(c, r)) mark(d.node);
        // a changed formula cell (its value was replaced) also moves its readers
        auto self = cellToNode.find(k);
        if (self != cellToNode.end())
            for (int id : nodes[size_t(self->second)].deps) mark(id);
    }
    // Nothing reads the changed cells, so there is neither a downstream walk nor an evaluation.
    if (dirty.empty()) return;
    markDependents(dirty);
    evaluateDirty(dirty);
}

void WorkbookImpl::recalcSheet(int sheet) {
    // Without a current graph, or after a structural change, only a full recalculation is correct.
    if (!graphValid || needFull || overBudget) {
        recalcAll();
        return;
    }
    // Pending edits are applied first, so the nodes they dirtied have been evaluated and cleaned.
    // The sheet's formulas are then all re-evaluated, whether or not their inputs changed,
    // together with their readers on any sheet.
    recalcPending();
    work = 0;
    std::vector<int> dirty;
    for (int i = 0; i < int(nodes.size()); ++i)
        if (nodes[size_t(i)].sheet == sheet && !nodes[size_t(i)].dirty) {
            nodes[size_t(i)].dirty = true;
            dirty.push_back(i);
        }
    markDependents(dirty);
    evaluateDirty(dirty);
}

// Evaluates the dirty nodes in dependency order (iterative Tarjan over the dirty subgraph:
// components come out precedents first). A component of more than one node, or a node that
// reads itself, is a circular reference: its cells get #CIRC!.
void WorkbookImpl::evaluateDirty(std::vector<int> &work) {
    // The scratch arrays are indexed by node id across the whole graph; an index of -1 means not
    // yet visited in this pass.
    const int n = int(nodes.size());
    std::vector<int> index(size_t(n), -1), low(size_t(n), 0);
    std::vector<char> onStack(size_t(n), 0);
    std::vector<int> stack;
    // An explicit stack of frames replaces recursion, so a long chain of formulas cannot exhaust
    // the native stack. Each frame resumes at its saved position in prec.
    std::vector<std::pair<int, size_t>> call;   // (node, next precedent)
    int counter = 0;

    // Pops the component ending at root. By Tarjan's order, every dirty precedent outside it has
    // already been finished and evaluated, so the values its members read are current.
    auto finish = [&](int root) {
        std::vector<int> comp;
        for (;;) {
            const int w = stack.back();
            stack.pop_back();
            onStack[size_t(w)] = 0;
            comp.push_back(w);
            if (w == root) break;
        }
        // A single node is still circular if it lists itself among its precedents, as a cell whose
        // formula reads its own address does.
        bool cyclic = comp.size() > 1;
        if (!cyclic) {
            const auto &p = nodes[size_t(root)].prec;
            cyclic = std::binary_search(p.begin(), p.end(), root);
        }
        for (int w : comp) {
            FNode &node = nodes[size_t(w)];
            Cell &cell = cellOf(node);
            if (cyclic) {
                // No member of a cycle is evaluated; all of them get #CIRC!.
                cell.value = Value::error(ErrorCode::Circular);
            } else {
                Evaluator ev(wb, *this, node.sheet, node.col, node.row);
                cell.value = ev.run(*cell.formula());
            }
            // Clearing dirty is what lets later start nodes, and edges from other nodes, skip this
            // one.
            node.dirty = false;
        }
    };

    for (int start : work) {
        // Skips nodes already reached from an earlier start, and nodes already cleaned.
        if (index[size_t(start)] >= 0 || !nodes[size_t(start)].dirty) continue;
        call.push_back({start, 0});
        index[size_t(start)] = low[size_t(start)] = counter++;
        stack.push_back(start);
        onStack[size_t(start)] = 1;
        while (!call.empty()) {
            // v and next refer into call.back(). After push_back below they may be left dangling,
            // which is why the loop breaks and rebinds them on the next turn.
            auto &[v, next] = call.back();
            const auto &prec = nodes[size_t(v)].prec;
            bool descended = false;
            while (next < prec.size()) {
                const int w = prec[next++];
                // A precedent that is not dirty already holds its current value, so the search
                // stays inside the dirty subgraph.
                if (!nodes[size_t(w)].dirty) continue;   // already up to date
                if (index[size_t(w)] < 0) {
                    index[size_t(w)] = low[size_t(w)] = counter++;
                    stack.push_back(w);
                    onStack[size_t(w)] = 1;
                    call.push_back({w, 0});
                    descended = true;
                    break;
                }
                // A precedent still on the stack belongs to the component being built; its index
                // lowers v's low link.
                if (onStack[size_t(w)]) low[size_t(v)] = std::min(low[size_t(v)], index[size_t(w)]);
            }
            if (descended) continue;
            // v is copied before pop_back, because the binding refers into the frame being
            // removed.
            const int done = v;
            call.pop_back();
            // A node whose low link equals its own index is the root of a finished component.
            if (low[size_t(done)] == index[size_t(done)]) finish(done);
            if (!call.empty()) {
                const int parent = call.back().first;
                // Passes the child's low link up, as the return from a recursive call would in the
                // textbook algorithm.
                low[size_t(parent)] = std::min(low[size_t(parent)], low[size_t(done)]);
            }
        }
    }
}

}  // namespace qx::cell
