#!/usr/bin/env python3
"""Writes the CTest entries of one GoogleTest program, run right after the program links.

Every entry is named after its program's label first (`<label>.<suite>.<k>of<n>`,
`<label>.<suite>.<case>`): two programs may hold suites of one name, and CTest keeps each entry's
properties, its cost among them, under its name, so a name seen twice would run one program's cases
in the other's folder under both labels.

Each entry is one process, and a process of a test program costs about a tenth of a second
before its first case runs (its libraries loaded and bound, the application made): for the
small cases, which are most of them, that start costs more than the case. The cases of one suite
therefore run together, at most --group of them to an entry, named `<suite>.<k>of<n>`; a case
that testing/test-costs.txt names (those of a few seconds or more) keeps an entry of its own
under its own name, so that CTest can start the longest first and split no long work into a
queue. The cases of an entry run in the order GoogleTest lists them, in one process, as a run of
the whole program runs them. Each entry runs its program through the runner (--runner), which
names the cases that did not run when the program ends before its cases do.

An entry of one case is marked skipped when the case skips itself, as before. An entry of several
cases is not: a skip among them is said in its output, and the entry fails when any case fails.
"""
import argparse
import os
import subprocess
import sys


def cmake_quoted(text):
    """`text` as one CMake bracket argument."""
    eq = ''
    # The first closing bracket of that length must be the one after the text.
    while (text + ']' + eq + ']').find(']' + eq + ']') != len(text):
        eq += '='
    return '[' + eq + '[' + text + ']' + eq + ']'


def listed_cases(program, workdir, env):
    """The full names of the program's cases, in the order GoogleTest runs them."""
    run = subprocess.run([program, '--gtest_list_tests', '--gtest_also_run_disabled_tests'],
                         cwd=workdir, env=env, capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        sys.exit('listing the cases of %s failed (%d):\n%s%s' % (program, run.returncode, run.stdout, run.stderr))
    cases = []
    suite = None
    for line in run.stdout.splitlines():
        name = line.split('#', 1)[0].rstrip()
        if not name.strip():
            continue
        if not line.startswith(' '):
            suite = name[:-1] if name.endswith('.') else name
        elif suite is None:
            sys.exit('%s listed a case before any suite: %r' % (program, line))
        else:
            cases.append((suite, suite + '.' + name.strip()))
    return cases


def read_costs(path):
    costs = {}
    with open(path, encoding='utf-8') as f:  # the project's own list, read at the build
        for line in f:
            parts = line.split()
            if len(parts) == 2 and not line.startswith('#'):
                costs[parts[0]] = parts[1]
    return costs


def entries(cases, prefix, costs, group):
    """(name, [cases]) for each entry, in the listing's order."""
    by_suite = {}
    order = []
    for suite, case in cases:
        if suite not in by_suite:
            by_suite[suite] = []
            order.append(suite)
        by_suite[suite].append(case)
    out = []
    for suite in order:
        alone = [c for c in by_suite[suite] if prefix + c in costs]
        rest = [c for c in by_suite[suite] if prefix + c not in costs]
        out.extend((prefix + c, [c]) for c in alone)
        if len(rest) == 1:
            out.append((prefix + rest[0], rest))
        elif rest:
            n = (len(rest) + group - 1) // group
            # Spread evenly, so that no part is left with a case or two.
            for k in range(n):
                part = rest[k * len(rest) // n:(k + 1) * len(rest) // n]
                out.append(('%s%s.%dof%d' % (prefix, suite, k + 1, n), part))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--program', required=True)
    ap.add_argument('--out', required=True)
    ap.add_argument('--label', required=True)
    ap.add_argument('--runner', required=True, help='the program every entry runs its program through')
    ap.add_argument('--env', action='append', default=[], help='NAME=VALUE of every entry (repeated)')
    ap.add_argument('--timeout', required=True)
    ap.add_argument('--costs', required=True)
    ap.add_argument('--group', type=int, default=8)
    ap.add_argument('--workdir', required=True)
    a = ap.parse_args()

    env = dict(os.environ)
    env.update(e.split('=', 1) for e in a.env)
    cases = listed_cases(a.program, a.workdir, env)
    costs = read_costs(a.costs)
    lines = []
    names = []
    environment = cmake_quoted(';'.join(a.env))  # one argument, a list of two
    for name, part in entries(cases, a.label + '.', costs, a.group):
        names.append(name)
        lines.append('add_test(%s %s %s %s --gtest_also_run_disabled_tests)' % (
            cmake_quoted(name), cmake_quoted(a.runner), cmake_quoted(a.program),
            cmake_quoted('--gtest_filter=' + ':'.join(part))))
        props = ['WORKING_DIRECTORY', cmake_quoted(a.workdir), 'LABELS', cmake_quoted(a.label),
                 'ENVIRONMENT', environment, 'TIMEOUT', a.timeout]
        if name in costs:
            props += ['COST', costs[name]]
        if len(part) == 1:
            props += ['SKIP_REGULAR_EXPRESSION', cmake_quoted('\\[  SKIPPED \\]')]
        lines.append('set_tests_properties(%s PROPERTIES %s)' % (cmake_quoted(name), ' '.join(props)))
    tmp = a.out + '.tmp'
    with open(tmp, 'w', encoding='utf-8') as f:
        f.write('# The CTest entries of %s (%d cases in %d entries), written when it linked.\n'
                % (os.path.basename(a.program), len(cases), len(names)))
        f.write('\n'.join(lines) + '\n')
    os.replace(tmp, a.out)
    return 0


if __name__ == '__main__':
    sys.exit(main())
