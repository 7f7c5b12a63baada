#!/usr/bin/env python3
"""Counts results.tsv by batch: the figures of the README's results table.

    python3 testing/faults/tally.py            one line a batch
    python3 testing/faults/tally.py --ids      with the ids of each survivor's end

For each batch N, its first run is the rows labelled `N` (a fault run again there with a variable
kept used counts by its last row). There a fault is caught by a test (`killed`), caught by the
build (`did-not-build` whose note says so: the build's own database maker refused what it made, or
the compiler refused what the fault does), not built as chosen (`did-not-build` otherwise: the
chosen line left a name unused, which the build refuses; run again later with it kept used, the
fault unchanged), or a survivor (`survived`, `undetermined`, or read as `equivalent` without a run).
The end of each survivor and of each fault not built as chosen is read from the rows of the labels
`N-...` (blind, after, judged, final, amend), in their order: caught by a test if any of them caught
it, else equivalent if its last row says it is (a result `equivalent...`, or a note that reads it
as equivalent), else left open.
"""
import argparse
import collections
import os
import re

HERE = os.path.dirname(os.path.abspath(__file__))


def read(path):
    rows = []
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            fields = line.rstrip('\n').split('\t')
            if number == 1 and fields[0] == 'batch':
                continue
            while len(fields) < 6:
                fields.append('')
            rows.append(dict(batch=fields[0], id=fields[1], result=fields[2], test=fields[3],
                             note=fields[4], seconds=fields[5]))
    return rows


def says_equivalent(row):
    if row['result'].startswith('equivalent'):
        return True
    text = (row['test'] + ' ' + row['note']).strip().lower()
    return bool(re.match(r'(read as )?equivalent\b', text)) or (row['result'] == 'not-run' and 'equivalent' in text)


def tally(rows):
    batches = collections.OrderedDict()
    for r in rows:
        base = r['batch'].split('-')[0]
        batches.setdefault(base, []).append(r)
    out = []
    for base, rs in batches.items():
        first = collections.OrderedDict()
        for r in rs:
            if r['batch'] == base:
                first[r['id']] = r  # the last row of a fault run again in the same batch counts
        caught, build, unbuilt, survivors = [], [], [], []
        for fid, r in first.items():
            if r['result'] == 'killed':
                caught.append(fid)
            elif r['result'] == 'did-not-build':
                (build if 'caught by the build' in r['note'] else unbuilt).append(fid)
            else:
                survivors.append(fid)
        later = [r for r in rs if r['batch'] != base]
        ends = {'caught': [], 'equivalent': [], 'left': []}
        for fid in survivors + unbuilt:
            mine = [r for r in later if r['id'] == fid]
            if fid in survivors and first[fid]['result'].startswith('equivalent'):
                mine = [first[fid]] + mine
            if any(r['result'] == 'killed' for r in mine):
                ends['caught'].append(fid)
            elif mine and says_equivalent(mine[-1]):
                ends['equivalent'].append(fid)
            else:
                ends['left'].append(fid)
        labels = sorted({r['batch'] for r in later}, key=lambda b: rows.index(next(x for x in rows if x['batch'] == b)))
        out.append(dict(batch=base, faults=len(first), caught=caught, build=build, unbuilt=unbuilt,
                        survivors=survivors, ends=ends, labels=labels))
    return out


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--results', default=os.path.join(HERE, 'results.tsv'))
    ap.add_argument('--ids', action='store_true')
    a = ap.parse_args()
    print('batch\tfaults\tcaught by a test\tcaught by the build\tnot built as chosen\tsurvivors'
          '\tthen caught\tequivalent\tleft\tlater runs')
    for b in tally(read(a.results)):
        e = b['ends']
        print('%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%s' % (
            b['batch'], b['faults'], len(b['caught']), len(b['build']), len(b['unbuilt']), len(b['survivors']),
            len(e['caught']), len(e['equivalent']), len(e['left']), ','.join(b['labels'])))
        if a.ids:
            for name, ids in (('caught by the build', b['build']), ('not built as chosen', b['unbuilt']),
                              ('survivors', b['survivors']), ('then caught', e['caught']),
                              ('equivalent', e['equivalent']), ('left', e['left'])):
                if ids:
                    print('\t%s: %s' % (name, ' '.join(ids)))


if __name__ == '__main__':
    main()
