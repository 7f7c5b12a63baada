#!/usr/bin/env python3
"""skip.py LOG...: adds to $SWEEP_DIR/skip.txt the faults the compiler refused in the build logs given (a fault
placed where only a constant or a declaration may stand), so gen.py --skip leaves them out on the next writing."""
import collections, os, re, sys

DIR = os.environ.get('SWEEP_DIR', 'build/sweep')
rows = [l.rstrip('\n').split('\t') for l in open(DIR + '/mutants.tsv')]
byline = collections.defaultdict(list)
for r in rows:
    byline[(r[1], int(r[2]))].append(int(r[0]))
bad = set()
for log in sys.argv[1:]:
    t = open(log, errors='replace').read()
    # an error inside the switch itself names the fault by the macro's expansion
    for m in re.finditer(r'/([^:\s]+):(\d+):(\d+): note: in expansion of macro ‘qx_m’\n\s*\d+ \| (.*)', t):
        mm = re.match(r'qx_m\((\d+)\)', m.group(4)[int(m.group(3)) - 1:])
        if mm:
            bad.add(int(mm.group(1)))
    # any other error: every fault of its line
    for m in re.finditer(r'(?m)^\S*?/((?:[\w.+-]+/)*[\w.+-]+\.(?:cpp|h|hpp|cc)):(\d+):\d+: error', t):
        path = m.group(1)
        hits = [ids for (f, ln), ids in byline.items() if ln == int(m.group(2)) and path.endswith(f)]
        for ids in hits:
            bad.update(ids)
old = set()
if os.path.exists(DIR + '/skip.txt'):
    old = {int(x) for x in open(DIR + '/skip.txt').read().split()}
open(DIR + '/skip.txt', 'w').write(''.join('%d\n' % i for i in sorted(old | bad)))
print(len(bad - old), 'faults newly left out,', len(old | bad), 'in all')
