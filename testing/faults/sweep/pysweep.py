#!/usr/bin/env python3
"""The sweep over the project's own Python (the source checks and the writer of the test entries): a fault at
every added line, each written into a copy of its script of its own, run against the script's own test.

Usage: pysweep.py BASE OUT [--jobs N] [--only ID...]
  BASE: the revision the added lines are counted from; OUT: a folder for the copies and the tables
  (mutants.tsv: id, file, line, kind, faulty line; results.tsv: id, killed/survived, seconds).
Kinds, found on the line's syntax tree: a condition negated, a `not` dropped, an `and`/`or` operand dropped or
the one for the other, a comparison for its neighbour (== / !=, < / <=, in / not in, is / is not), + for -,
an integer moved by one, a text's last character cut, True for False, a subscript moved by one, a call's last
argument dropped or its first two swapped, a statement left out (`pass`), break for continue.
The tests take the script to test as their first argument, so a fault's copy never touches the tree.
"""
import ast, copy, os, shutil, subprocess, sys, time
from concurrent.futures import ThreadPoolExecutor, as_completed

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen import added_lines  # noqa: E402  the C++ sweep's: the lines a diff adds

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
FILES = {  # script -> its test (run as CTest runs it: the test, then the script's path)
    'scripts/check-folders': 'scripts/tests/check_folders_test.py',
    'scripts/check-reads': 'scripts/tests/check_reads_test.py',
    'scripts/check-untracked': 'scripts/tests/check_untracked_test.py',
    'scripts/check-catches': 'scripts/tests/check_catches_test.py',
    'scripts/check-bounds': 'scripts/tests/check_bounds_test.py',
    'scripts/check-includes': 'scripts/tests/check_includes_test.py',
    'cmake/qx_test_entries.py': 'scripts/tests/test_entries_test.py',
}
SWAP = {ast.Eq: ast.NotEq, ast.NotEq: ast.Eq, ast.Lt: ast.LtE, ast.LtE: ast.Lt, ast.Gt: ast.GtE,
        ast.GtE: ast.Gt, ast.In: ast.NotIn, ast.NotIn: ast.In, ast.Is: ast.IsNot, ast.IsNot: ast.Is}


def variants(node):
    """(kind, new node) for one node: each a single fault."""
    out = []
    if isinstance(node, (ast.If, ast.While, ast.IfExp)):
        n = copy.deepcopy(node)
        n.test = ast.UnaryOp(ast.Not(), n.test)
        out.append(('negate', n, node.test))
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.Not):
        out.append(('not-dropped', node.operand, node))
    if isinstance(node, ast.BoolOp):
        for i in range(len(node.values)):
            rest = node.values[:i] + node.values[i + 1:]
            out.append(('drop-operand', rest[0] if len(rest) == 1 else ast.BoolOp(node.op, rest), node))
        out.append(('and-or', ast.BoolOp(ast.Or() if isinstance(node.op, ast.And) else ast.And(), node.values), node))
    if isinstance(node, ast.Compare):
        for i, op in enumerate(node.ops):
            if type(op) in SWAP:
                n = copy.deepcopy(node)
                n.ops[i] = SWAP[type(op)]()
                out.append(('relation', n, node))
    if isinstance(node, ast.BinOp) and isinstance(node.op, (ast.Add, ast.Sub)):
        n = copy.deepcopy(node)
        n.op = ast.Sub() if isinstance(node.op, ast.Add) else ast.Add()
        out.append(('arith', n, node))
    if isinstance(node, ast.Constant):
        v = node.value
        if isinstance(v, bool):
            out.append(('bool', ast.Constant(not v), node))
        elif isinstance(v, int):
            out.append(('constant', ast.Constant(v + 1 if v in (0, 1) else v - 1), node))
        elif isinstance(v, str) and len(v) >= 2:
            out.append(('text', ast.Constant(v[:-1]), node))
    if isinstance(node, ast.Subscript) and not isinstance(node.slice, (ast.Slice, ast.Constant, ast.Tuple)):
        n = copy.deepcopy(node)
        n.slice = ast.BinOp(node.slice, ast.Sub(), ast.Constant(1))
        out.append(('index', n, node))
    if isinstance(node, ast.Call) and node.args and not any(isinstance(a, ast.Starred) for a in node.args):
        n = copy.deepcopy(node)
        n.args = n.args[:-1]
        out.append(('drop-argument', n, node))
        if len(node.args) >= 2 and ast.dump(node.args[0]) != ast.dump(node.args[1]):
            n = copy.deepcopy(node)
            n.args[0], n.args[1] = n.args[1], n.args[0]
            out.append(('swap', n, node))
    return out


def collect(base):
    rows = []
    for path in FILES:
        text = subprocess.run(['git', '-C', ROOT, 'show', 'HEAD:' + path], capture_output=True, text=True,
                              check=True).stdout
        lines = text.split('\n')
        added = added_lines(ROOT, base, path)
        if not added:
            continue
        tree = ast.parse(text)
        docs = {id(n.body[0].value) for n in ast.walk(tree)
                if isinstance(n, (ast.Module, ast.FunctionDef, ast.ClassDef)) and n.body
                and isinstance(n.body[0], ast.Expr) and isinstance(n.body[0].value, ast.Constant)}
        seen = set()
        for node in ast.walk(tree):
            ln = getattr(node, 'lineno', None)
            if ln not in added or id(node) in docs:
                continue
            line = lines[ln - 1]
            cands = []
            if isinstance(node, ast.stmt) and not isinstance(
                    node, (ast.If, ast.While, ast.For, ast.With, ast.Try, ast.FunctionDef, ast.ClassDef,
                           ast.Import, ast.ImportFrom, ast.Global, ast.Nonlocal, ast.Pass)) \
                    and node.end_lineno == ln and line.strip() == line[node.col_offset:node.end_col_offset]:
                cands.append(('drop', line[:node.col_offset] + 'pass' + line[node.end_col_offset:]))
            if isinstance(node, (ast.Break, ast.Continue)):
                other = 'continue' if isinstance(node, ast.Break) else 'break'
                cands.append(('break-continue', line[:node.col_offset] + other + line[node.end_col_offset:]))
            for kind, new, old in variants(node):
                if old.lineno != ln or old.end_lineno != ln or id(old) in docs:
                    continue
                if isinstance(old, ast.Constant) and isinstance(old.value, str) and \
                        line[old.col_offset:old.end_col_offset][:1] not in '"\'':
                    continue  # a text with a prefix, or a piece of an f-string: left alone
                seg = '(' + ast.unparse(new.test if isinstance(node, (ast.If, ast.While)) else new) + ')'
                cands.append((kind, line[:old.col_offset] + seg + line[old.end_col_offset:]))
            for kind, new_line in cands:
                if new_line == line or (ln, new_line) in seen:
                    continue
                mutated = lines[:ln - 1] + [new_line] + lines[ln:]
                try:
                    compile('\n'.join(mutated), path, 'exec')
                except SyntaxError:
                    continue
                seen.add((ln, new_line))
                rows.append((path, ln, kind, line, new_line))
    rows.sort(key=lambda r: (r[0], r[1]))
    return [(i + 1,) + r for i, r in enumerate(rows)]


def run_one(out, row):
    n, path, ln, kind, old, new = row
    d = os.path.join(out, 'copies', str(n))
    shutil.rmtree(d, ignore_errors=True)
    # the script's own folder is copied whole: a check imports its neighbours (cppsource.py)
    shutil.copytree(os.path.join(ROOT, os.path.dirname(path)), os.path.join(d, os.path.dirname(path)),
                    ignore=shutil.ignore_patterns('tests', '__pycache__'))
    target = os.path.join(d, path)
    lines = open(os.path.join(ROOT, path)).read().split('\n')
    assert lines[ln - 1] == old, (path, ln)
    lines[ln - 1] = new
    with open(target, 'w') as f:
        f.write('\n'.join(lines))
    shutil.copymode(os.path.join(ROOT, path), target)
    t = time.time()
    try:
        # the test as CTest runs it, stopping at its first failing case (a fault needs one); its own
        # folder first on the path, as when Python runs it, for the helpers beside it (planted_tree.py)
        launch = ('import os, runpy, sys, unittest; m = unittest.main; '
                  'unittest.main = lambda *a, **k: m(*a, **dict(k, failfast=True)); '
                  'sys.argv = sys.argv[1:]; sys.path.insert(0, os.path.dirname(os.path.abspath(sys.argv[0]))); '
                  'runpy.run_path(sys.argv[0], run_name="__main__")')
        p = subprocess.run([sys.executable, '-c', launch, os.path.join(ROOT, FILES[path]), target], cwd=ROOT,
                           capture_output=True, timeout=600, env=dict(os.environ, PYTHONDONTWRITEBYTECODE='1'))
        status = 'survived' if p.returncode == 0 else 'killed'
    except subprocess.TimeoutExpired:
        status = 'killed (timeout)'
    shutil.rmtree(d, ignore_errors=True)
    return '%d\t%s\t%d\n' % (n, status, time.time() - t)


def main():
    base, out = sys.argv[1], sys.argv[2]
    jobs = int(sys.argv[sys.argv.index('--jobs') + 1]) if '--jobs' in sys.argv else 8
    only = set(sys.argv[sys.argv.index('--only') + 1:]) if '--only' in sys.argv else None
    os.makedirs(out, exist_ok=True)
    rows = collect(base)
    with open(os.path.join(out, 'mutants.tsv'), 'w') as f:
        for r in rows:
            f.write('%d\t%s\t%d\t%s\t%s\n' % (r[0], r[1], r[2], r[3], r[5].strip()))
    if only is not None:
        rows = [r for r in rows if str(r[0]) in only]
    if os.path.exists(os.path.join(out, 'results.tsv')):  # a run taken up again: what was run stays
        ran = {l.split('\t')[0] for l in open(os.path.join(out, 'results.tsv'))}
        rows = [r for r in rows if str(r[0]) not in ran]
    print(len(rows), 'faults', flush=True)
    with ThreadPoolExecutor(jobs) as ex, open(os.path.join(out, 'results.tsv'), 'a') as res:
        for done in as_completed([ex.submit(run_one, out, r) for r in rows]):
            res.write(done.result())
            res.flush()


if __name__ == '__main__':
    main()
