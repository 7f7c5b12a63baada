#!/usr/bin/env python3
"""The seeded draw over a diff's sites (sites.py), and its check against a chosen list.

    python3 testing/faults/draw.py BASE COMMIT SEED [-n 170]
        the first draws: draw number (from 1), site index, file, line, operator, text
    python3 testing/faults/draw.py BASE COMMIT SEED --verify chosen-N.tsv
        that each row of the list, whose description ends with "(draw N)", stands at the file and
        line its draw names; exits 1 naming each row that does not

The draw is `random.Random(SEED).shuffle` over the site indices 0..count-1 in diff order; draw k is
the k-th index of the shuffled list. The chooser takes the draws in order and passes a draw that
takes no sensible fault to the next unused one, writing why (see README.md).
"""
import argparse
import os
import random
import re
import sys

sys.dont_write_bytecode = True  # nothing is left in the sources beside the scripts
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sites as site_list  # noqa: E402  (the enumerator beside this script)
from check import rows_of as read_list  # noqa: E402  (the rows of a chosen list)


def draws(sites, seed):
    order = list(range(len(sites)))
    random.Random(seed).shuffle(order)
    return order


def verify(sites, order, path):
    """The rows whose draw does not name their file and line, as messages."""
    wrong = []
    checked = matched = 0
    for number, parts in read_list(path):
        m = re.search(r'\(draw (\d+)\)\s*$', parts[-1])
        if not m:
            wrong.append('%s:%d %s: no "(draw N)" closes its description' % (path, number, parts[0]))
            continue
        k = int(m.group(1))
        if not 1 <= k <= len(order):
            wrong.append('%s:%d %s: draw %d is past the %d sites' % (path, number, parts[0], k, len(order)))
            continue
        _, f, n, op, text = sites[order[k - 1]]
        checked += 1
        if (f, n) == (parts[1], int(parts[2])):
            matched += 1
        else:
            wrong.append('%s:%d %s: draw %d is %s:%d (operator %d: %s), the row names %s:%s'
                         % (path, number, parts[0], k, f, n, op, text.strip(), parts[1], parts[2]))
    return wrong, checked, matched


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('base')
    ap.add_argument('commit')
    ap.add_argument('seed', type=int)
    ap.add_argument('-n', type=int, default=170, help='how many draws to print')
    ap.add_argument('--verify', metavar='LIST', help='check a chosen list against the draw')
    a = ap.parse_args()
    sites, _, _ = site_list.enumerate_sites(a.base, a.commit)
    order = draws(sites, a.seed)
    if a.verify:
        wrong, checked, matched = verify(sites, order, a.verify)
        for w in wrong:
            print(w)
        print('%s: %d of %d rows stand where their draw over %d sites (seed %d) names'
              % (a.verify, matched, len(read_list(a.verify)), len(sites), a.seed))
        sys.exit(1 if wrong else 0)
    for k, index in enumerate(order[:a.n], 1):
        _, f, n, op, text = sites[index]
        print('%d\t%d\t%s\t%d\t%d\t%s' % (k, index, f, n, op, text.strip()))


if __name__ == '__main__':
    main()
