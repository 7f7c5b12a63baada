#!/usr/bin/env python3
"""The fault batches' scripts over small planted repositories, and the folder's own rule.

- sites.py: each kind of added line is a site or left out with its reason, and a site line counts
  its `&&`, `||` and ` ? ` (Python's `and`, `or` and conditional expressions, bash's `&&` and `||`);
- draw.py: a list drawn from the draw verifies, a row off its draw's line is named;
- check.py: a sound list passes; a moved original, an earlier batch's fault, a draw neither taken
  nor skipped, a draw or a fault twice each fail;
- tally.py: the first run, the build's catches and each survivor's end;
- nothing in testing/faults names a path of a machine (a script's first line, its interpreter, aside).

Usage: faults_test.py
"""
import os
import re
import subprocess
import sys
import tempfile
import textwrap
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import check  # noqa: E402
import draw  # noqa: E402
import sites  # noqa: E402
import tally  # noqa: E402

# A C++ file the diff adds whole: each line with what sites.py must make of it, a reason it is left
# out, or the number of sites it counts (1 for the line and 1 for each operator).
CPP = [
    ('// A planted source.', 'comment'),
    ('#include <QString>', 'include/preprocessor'),
    ('', 'blank'),
    ('namespace qx {', 'namespace'),
    ('', 'blank'),
    ('class Store {', 'bare declaration'),
    ('    Q_OBJECT', 'bare declaration'),
    ('public:', 'access label'),
    ('    explicit Store(int conn);', 'function header'),
    ('    Store(const Store &) = delete;', '= delete/default'),
    ('    int keysDerived() const { return keys_; }', 1),
    ('    void hold(QString &&text);', 'function header'),
    ('', 'blank'),
    ('private:', 'access label'),
    ('    QString error_;', 'bare declaration'),
    ('    int keys_ = 0;', 1),
    ('    enum class Kind { One, Two };', 'bare declaration'),
    ('    enum Mode {', 'bare declaration'),
    ('        Plain,', 'enumerator'),
    ('    };', 'lone brace'),
    ('};', 'lone brace'),
    ('', 'blank'),
    ('Store::Store(int conn)', 'function header'),
    ('    : keys_(conn) {', 1),
    ('    /* a block comment', 'comment'),
    ('       over two lines */', 'comment'),
    ('}', 'lone brace'),
    ('', 'blank'),
    ('bool check(int a, int b, int c,', 'function header'),
    ('           int d) {', 'function header'),
    ('    if (a && b || c ? d : a) return true;', 4),
    ('    const int tight = a?b:c;', 1),
    ('    const QString text = "a && b || c ? d";  // && in a comment', 1),
    ('    const char *raw = R"(x && y)" ;', 1),
    ('    const int big = 1\'000 && b;', 2),
    ('    auto take = [&](QString &&moved) { return moved.size(); };', 1),
    ('    QString error;', 'bare declaration'),
    ('    const Asking asking;', 'bare declaration'),
    ('    Store store(a);', 1),
    ('    unsigned char key[16];', 1),
    ('    made << a;', 1),
    ('    switch (a) {', 1),
    ('    default: break;', 1),
    ('    }', 'lone brace'),
    ('    try {', 1),
    ('    } catch (...) {', 1),
    ('        return false;', 1),
    ('    }', 'lone brace'),
    ('    return a > 0', 1),
    ('        && b > 0;', 2),
    ('}', 'lone brace'),
    ('', 'blank'),
    ('}  // namespace qx', 'lone brace'),
]

PY = [
    ('# A planted python script.', 'comment'),
    ('"""A planted script.', 'docstring'),
    ('', 'blank'),
    ('It checks."""', 'docstring'),
    ('import os', 'include/preprocessor'),
    ('from sys import (', 'include/preprocessor'),
    ('    exit)', 'include/preprocessor'),
    ('', 'blank'),
    ('', 'blank'),
    ('def main(a,', 'function header'),
    ('         b):', 'function header'),
    ('    """Its docstring."""', 'docstring'),
    ('    text = "a and b"  # or not', 1),
    ('    x = a and b or os.sep', 3),
    ('    y = 1 if a else 2', 2),
    ('    z = [v for v in b if v]', 1),
    ('    return [', 1),
    ('        x, y, z,', 1),
    ('    ]', 'lone brace'),
    ('', 'blank'),
    ('', 'blank'),
    ('class Kept:', 'bare declaration'),
    ('    pass', 1),
    ('', 'blank'),
    ('', 'blank'),
    ('exit(main(1, 2))', 1),
]

BASH = [
    ('# A planted bash script.', 'comment'),
    ('set -euo pipefail', 1),
    ('if [ -n "$1" ] && [ -d "$1" ]; then', 2),
    ('  echo "a && b || c" >&2', 1),
    ('  true || exit 1', 2),
    ('fi', 'lone brace'),
]

FILES = {
    'platform/core/src/Planted.cpp': CPP,
    'scripts/check-planted': PY,
    'scripts/check-shell': BASH,
}
# Changed files the diff leaves out: a test, another script, a text, a tool.
LEFT_OUT = ['platform/core/tests/test_planted.cpp', 'scripts/setup', 'platform/core/README.md',
            'tools/planted.cpp', 'platform/core/src/test_helper.cpp']


def git(repo, *args):
    return subprocess.run(['git', '-C', repo] + list(args), check=True, capture_output=True,
                          text=True).stdout.strip()


def planted_repository(folder, files):
    """A repository whose first commit holds one line a file and whose second holds `files` (path ->
    text). Answers the two commits."""
    git(folder, 'init', '-q')
    git(folder, 'config', 'user.email', 'planted@example.invalid')
    git(folder, 'config', 'user.name', 'planted')
    commits = []
    for stage in ({p: 'a first version\n' for p in files}, files):
        for path, text in stage.items():
            full = os.path.join(folder, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, 'w', encoding='utf-8') as f:
                f.write(text)
        git(folder, 'add', '-A')
        git(folder, 'commit', '-q', '-m', 'stage %d' % len(commits))
        commits.append(git(folder, 'rev-parse', 'HEAD'))
    return commits


class InPlantedRepository(unittest.TestCase):
    """Each test gets a repository of the planted files; the scripts read it in place of this one."""

    def setUp(self):
        self.folder = tempfile.TemporaryDirectory(prefix='qx-faults-test-')
        self.repo = self.folder.name
        texts = {path: '\n'.join(line for line, _ in lines) + '\n' for path, lines in FILES.items()}
        texts.update({path: 'int x = a && b;\n' for path in LEFT_OUT})
        self.base, self.commit = planted_repository(self.repo, texts)
        self.saved = sites.ROOT, check.ROOT
        sites.ROOT = check.ROOT = self.repo

    def tearDown(self):
        sites.ROOT, check.ROOT = self.saved
        check.file_at.__defaults__[0].clear()  # the cache of file texts holds this repository's
        self.folder.cleanup()


class Sites(InPlantedRepository):
    def test_each_kind_of_line_is_a_site_or_left_out_with_its_reason(self):
        found, skipped, files = sites.enumerate_sites(self.base, self.commit)
        counts = {}
        for _, path, line, _, _ in found:
            counts[(path, line)] = counts.get((path, line), 0) + 1
        reasons = {(path, line): reason for path, line, reason, _ in skipped}
        self.assertEqual(files, len(FILES))
        for path, lines in FILES.items():
            for number, (text, want) in enumerate(lines, 1):
                with self.subTest(path=path, line=number, text=text):
                    got = reasons.get((path, number), counts.get((path, number)))
                    self.assertEqual(got, want)

    def test_sites_stand_in_diff_order_a_lines_own_site_before_its_operators(self):
        found, _, _ = sites.enumerate_sites(self.base, self.commit)
        self.assertEqual([s[0] for s in found], list(range(len(found))))
        order = [(s[1], s[2], s[3]) for s in found]
        self.assertEqual(order, sorted(order))
        self.assertIn(('platform/core/src/Planted.cpp', 31, 3), order)  # the `if` with three operators


class Drawn(InPlantedRepository):
    """A list of the planted diff's first draws, each with a fault of its own."""

    def rows_drawn(self, seed, count):
        found, _, _ = sites.enumerate_sites(self.base, self.commit)
        order = draw.draws(found, seed)
        rows = []
        for k in range(1, count + 1):
            _, path, line, _, text = found[order[k - 1]]
            rows.append(['D%03d' % k, path, str(line), text, text + '  // planted %d' % k, 'a fault (draw %d)' % k])
        return found, order, rows

    def write(self, rows, name='chosen-9.tsv', skipped=()):
        path = os.path.join(self.repo, name)
        with open(path, 'w', encoding='utf-8') as f:
            for k in skipped:
                f.write('# draw %d skipped: no sensible fault\n' % k)
            for r in rows:
                f.write('\t'.join(r) + '\n')
        return path


class Draw(Drawn):
    def test_a_list_of_its_draws_verifies_and_a_row_off_its_line_is_named(self):
        found, order, rows = self.rows_drawn(7, 6)
        self.assertEqual(draw.draws(found, 7), order)  # the same seed draws the same
        self.assertEqual(draw.verify(found, order, self.write(rows)), ([], 6, 6))
        rows[2][2] = str(int(rows[2][2]) + 1)
        wrong, checked, matched = draw.verify(found, order, self.write(rows))
        self.assertEqual((checked, matched), (6, 5))
        self.assertEqual(len(wrong), 1)
        self.assertIn('D003: draw 3 is ', wrong[0])


class Check(Drawn):
    def problems(self, rows, skipped=(), earlier=()):
        return check.check(self.write(rows, skipped=skipped), self.commit, [self.write(e, name) for name, e in earlier])

    def test_a_sound_list_passes(self):
        _, _, rows = self.rows_drawn(3, 5)
        self.assertEqual(self.problems(rows), [])

    def test_each_fault_of_a_list_is_named(self):
        _, _, rows = self.rows_drawn(3, 5)
        moved = [r[:] for r in rows]
        moved[1][3] = moved[1][3] + ';'
        untouched = [r[:] for r in rows]
        untouched[1][4] = '    ' + untouched[1][3]
        twice = [r[:] for r in rows]
        twice[2][5] = 'a fault (draw 2)'
        gapped = [r[:] for r in rows]
        gapped[4][5] = 'a fault (draw 7)'
        renumbered = [r[:] for r in rows]
        renumbered[3][0] = 'D009'
        cases = [
            ('an original line not at its line', moved, (), (), 'D002: line '),
            ('a faulty line that differs in its indentation only', untouched, (), (), 'D002: the faulty line differs'),
            ('a draw taken twice', twice, (), (), 'draw 2 is taken by D002'),
            ('a draw neither taken nor skipped', gapped, (5,), (), 'draw 6 is neither taken nor written skipped'),
            ('an id out of its count', renumbered, (), (), 'id D009 where D004 comes next'),
            ('an earlier batch\'s fault', rows, (), [('chosen-4.tsv', [['G001'] + rows[0][1:]])],
             'D001: identical to G001 of chosen-4.tsv'),
        ]
        for name, listed, skipped, earlier, said in cases:
            with self.subTest(name):
                problems = self.problems(listed, skipped, earlier)
                self.assertTrue(any(said in p for p in problems), problems)

    def test_a_repeated_text_is_another_statement_at_another_line(self):
        # An earlier fault of the same text is the same fault where the text is one statement of
        # the file (its line may have moved since), and where it stands more than once only at the
        # same line.
        path = 'platform/core/src/Planted.cpp'
        lines = [t for t, _ in CPP]
        once = lines.index('    default: break;') + 1
        twice = [n for n, t in enumerate(lines, 1) if t == '    }']
        self.assertEqual(len(twice), 2)
        mine = [['D001', path, str(once), '    default: break;', '    default: return;', 'x (draw 1)'],
                ['D002', path, str(twice[0]), '    }', '    };', 'x (draw 2)'],
                ['D003', path, str(twice[1]), '    }', '    };', 'x (draw 3)']]
        earlier = [['G001', path, str(once + 40), '    default: break;', '    default: return;', 'x (draw 1)'],
                   ['G002', path, str(twice[1]), '    }', '    };', 'x (draw 2)']]
        problems = self.problems(mine, earlier=[('chosen-4.tsv', earlier)])
        self.assertEqual([p for p in problems if 'identical' in p],
                         ['D001: identical to G001 of chosen-4.tsv (line 1 there)',
                          'D003: identical to G002 of chosen-4.tsv (line 2 there)'])

    def test_batch_numbers_order_the_lists(self):
        self.assertEqual([check.batch_number(n) for n in ('chosen.tsv', 'chosen-12.tsv', 'amend-17.tsv', 'x.tsv')],
                         [1, 12, 17, None])


class Tally(unittest.TestCase):
    RESULTS = textwrap.dedent('''\
        batch\tid\tresult\ttest\tnote\tseconds
        7\tK001\tkilled\tt:A.B\trc=1\t3s
        7\tK002\tsurvived\t\tran t\t3s
        7\tK003\tdid-not-build\t\tthe build's database maker refuses it: caught by the build\t1s
        7\tK004\tdid-not-build\t\tunused variable\t1s
        7\tK004\tkilled\tt:A.C\tkept used\t2s
        7\tK005\tundetermined\t\tstopped at a test failing without it too\t2s
        7\tK006\tdid-not-build\t\tunused function\t1s
        7\tK007\tsurvived\t\tran t\t3s
        7\tK008\tsurvived\t\tran t\t3s
        7-blind\tK002\tsurvived\t\tran t\t3s
        7-blind\tK006\tkilled\tt:A.D\tkept used\t2s
        7-after\tK002\tkilled\tt:A.E\ttest written in view\t2s
        7-after\tK005\tsurvived\t\tread as equivalent: no caller reads it\t
        7-after\tK007\tsurvived\t\tleft: reached only when the library refuses\t
        7-after\tK008\tkilled\tt:A.F\ttest written in view\t2s
        7-after\tK008\tequivalent-for-the-program\t\tthe shipped program never reads it; the test above catches it\t
        ''')

    def test_the_first_run_and_each_survivors_end(self):
        with tempfile.TemporaryDirectory(prefix='qx-faults-test-') as folder:
            path = os.path.join(folder, 'results.tsv')
            with open(path, 'w', encoding='utf-8') as f:
                f.write(self.RESULTS)
            (b,) = tally.tally(tally.read(path))
        self.assertEqual((b['faults'], b['caught'], b['build'], b['unbuilt'], b['survivors']),
                         (8, ['K001', 'K004'], ['K003'], ['K006'], ['K002', 'K005', 'K007', 'K008']))
        self.assertEqual(b['ends'], {'caught': ['K002', 'K008', 'K006'], 'equivalent': ['K005'], 'left': ['K007']})


# A path of a machine: an absolute path under one of the folders a Unix machine or a workstation
# keeps at its root, standing on its own (not the tail of a path joined onto another).
MACHINE_PATH = re.compile(r'(?<![\w.~$})/-])/(?:work|home|tmp|root|dev|proc|sys|usr|opt|var|srv|mnt|media|etc|run|'
                          r'bin|sbin|lib|lib64|boot|scratch|data|nfs|net|Users|Volumes|private)(?:/|\b)')


def machine_paths(folder):
    """(file, line, text) for each path of a machine named in the folder's files (the interpreter of a
    script's first line aside)."""
    found = []
    for top, dirs, names in os.walk(folder):
        dirs[:] = [d for d in dirs if d != '__pycache__']
        for name in sorted(names):
            path = os.path.join(top, name)
            try:
                with open(path, encoding='utf-8') as f:
                    lines = f.read().split('\n')
            except UnicodeDecodeError:
                continue  # no text
            for number, line in enumerate(lines, 1):
                if number == 1 and line.startswith('#!'):
                    continue
                if MACHINE_PATH.search(line):
                    found.append((os.path.relpath(path, folder), number, line.strip()))
    return found


class Folder(unittest.TestCase):
    def test_nothing_in_the_folder_names_a_path_of_a_machine(self):
        self.assertEqual(machine_paths(HERE), [])

    def test_the_paths_of_a_machine_are_found(self):
        # Written with <R> for the root, so that this file names no such path itself.
        cases = [
            ('Script: <R>work/faults20/enum.py (a lexer)', True),
            ("top = os.path.join(os.environ.get('TMPDIR', '<R>tmp'), 'x')", True),
            ("SHM = '<R>dev/shm/sweep'", True),
            ('see `<R>home/someone/notes`', True),
            ("cmd = BUILD + '/tests/' + prog", False),
            ("path.split('/src/')", False),
            ('platform/core/src/FileUtil.cpp', False),
            ('`build/faults/logs/<id>.build.log`', False),
        ]
        cases = [(text.replace('<R>', '/'), named) for text, named in cases]
        with tempfile.TemporaryDirectory(prefix='qx-faults-test-') as folder:
            for k, (text, named) in enumerate(cases):
                with open(os.path.join(folder, 'f%d.md' % k), 'w', encoding='utf-8') as f:
                    f.write('#!<R>usr/bin/env python3\n'.replace('<R>', '/') + text + '\n')
            found = {name for name, _, _ in machine_paths(folder)}
        self.assertEqual(found, {'f%d.md' % k for k, (_, named) in enumerate(cases) if named})


if __name__ == '__main__':
    unittest.main()
