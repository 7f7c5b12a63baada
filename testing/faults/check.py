#!/usr/bin/env python3
"""Checks a chosen list of one-line faults before any of it runs.

    python3 testing/faults/check.py chosen-N.tsv COMMIT [--earlier LIST ...]

For each row (id, file, line, original line, faulty line, what it does "(draw N)"): six fields and no
tab inside one; the original line is, byte for byte, line `line` of `file` in COMMIT (read from git's
objects, not from the working tree); the faulty line differs from it beyond white space; no two rows
hold the same fault, nor take the same draw; the ids are one letter and a number counting up from 1
without a gap; every description ends with "(draw N)"; where the list writes its skipped draws (comment
lines `# draw K skipped: why`), every draw up to the last one taken is taken or skipped; and no fault is identical (same file, same
original and same faulty line, white space aside) to one of an earlier batch: every chosen*.tsv and
amend*.tsv beside the list whose batch number is lower (chosen.tsv holds batches 1 to 3), or the
lists given with --earlier. Prints each failure and exits 1, or prints OK.
"""
import argparse
import glob
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))


def batch_number(path):
    """chosen.tsv -> 1 (it holds batches 1 to 3), chosen-N.tsv and amend-N.tsv -> N."""
    m = re.match(r'(?:chosen|amend)(?:-(\d+))?\.tsv$', os.path.basename(path))
    if not m:
        return None
    return int(m.group(1)) if m.group(1) else 1


def rows_of(path):
    """[(line number in the list, fields)], headers and comments left out."""
    out = []
    with open(path, encoding='utf-8', newline='') as f:
        for number, line in enumerate(f, 1):
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            fields = line.split('\t')
            if len(fields) >= 3 and not fields[2].strip().isdigit() and number == 1:
                continue  # a header row
            out.append((number, fields))
    return out


def squeeze(text):
    """A line without its indentation and trailing white space (white space inside it counts: it may
    stand in a string)."""
    return text.strip()


def file_at(commit, path, cache={}):
    """The lines of a file in a commit, or None when the commit has no such file."""
    key = (commit, path)
    if key not in cache:
        done = subprocess.run(['git', '-C', ROOT, 'show', '%s:%s' % (commit, path)], capture_output=True)
        cache[key] = done.stdout.decode('utf-8', 'replace').split('\n') if done.returncode == 0 else None
    return cache[key]


def skipped_draws(path):
    """The draws the list writes skipped, as comment lines `# draw K skipped: why`."""
    out = set()
    with open(path, encoding='utf-8') as f:
        for line in f:
            m = re.match(r'#\s*draw (\d+) skipped:\s*\S', line)
            if m:
                out.add(int(m.group(1)))
    return out


def fault_key(commit, file, line, original, faulty):
    """What makes two faults the same: the file, the original and the faulty line. A text that stands
    once in the file at the commit is one statement wherever an earlier commit numbered it; a text
    that stands more than once (`return true;`) is told apart by its line as well."""
    lines = file_at(commit, file) or []
    if sum(1 for l in lines if squeeze(l) == squeeze(original)) > 1:
        return (file, squeeze(original), squeeze(faulty), line)
    return (file, squeeze(original), squeeze(faulty))


def check(path, commit, earlier):
    problems = []
    rows = rows_of(path)
    if not rows:
        return ['%s holds no row' % path]
    done = subprocess.run(['git', '-C', ROOT, 'rev-parse', '--verify', '--quiet', commit + '^{commit}'],
                          capture_output=True)
    if done.returncode != 0:
        return ['%s is no commit of this repository' % commit]
    letter = None
    seen_faults = {}
    seen_draws = {}
    for k, (number, f) in enumerate(rows, 1):
        where = '%s:%d' % (os.path.basename(path), number)
        if len(f) != 6:
            problems.append('%s: %d fields, not 6 (a tab inside a field?)' % (where, len(f)))
            continue
        fid, file, line, original, faulty, what = f
        m = re.match(r'([A-Z])(\d+)$', fid)
        if not m:
            problems.append('%s: id %r is not one letter and a number' % (where, fid))
        else:
            letter = letter or m.group(1)
            if m.group(1) != letter or int(m.group(2)) != k:
                problems.append('%s: id %s where %s%03d comes next' % (where, fid, letter, k))
        if not line.isdigit():
            problems.append('%s %s: line %r is no number' % (where, fid, line))
            continue
        lines = file_at(commit, file)
        n = int(line)
        if lines is None:
            problems.append('%s %s: %s is not in %s' % (where, fid, file, commit))
        elif not 1 <= n <= len(lines) or lines[n - 1] != original:
            problems.append('%s %s: line %d of %s in %s is %r, not the original %r'
                            % (where, fid, n, file, commit, lines[n - 1] if 1 <= n <= len(lines) else None, original))
        if squeeze(faulty) == squeeze(original):
            problems.append('%s %s: the faulty line differs from the original only in its indentation' % (where, fid))
        d = re.search(r'\(draw (\d+)\)$', what.strip())
        if not d:
            problems.append('%s %s: the description does not end with "(draw N)"' % (where, fid))
        elif d.group(1) in seen_draws:
            problems.append('%s %s: draw %s is taken by %s too' % (where, fid, d.group(1), seen_draws[d.group(1)]))
        else:
            seen_draws[d.group(1)] = fid
        key = fault_key(commit, file, n, original, faulty)
        if key in seen_faults:
            problems.append('%s %s: the same fault as %s' % (where, fid, seen_faults[key]))
        seen_faults.setdefault(key, fid)
    skipped = skipped_draws(path)
    for k in sorted(set(skipped) & {int(d) for d in seen_draws}):
        problems.append('draw %d is taken by %s and written skipped too' % (k, seen_draws[str(k)]))
    if skipped:
        last = max(int(d) for d in seen_draws) if seen_draws else 0
        for k in range(1, last + 1):
            if str(k) not in seen_draws and k not in skipped:
                problems.append('draw %d is neither taken nor written skipped, with why' % k)
    for other in earlier:
        if os.path.abspath(other) == os.path.abspath(path):
            continue
        for number, f in rows_of(other):
            if len(f) < 5:
                continue
            if not f[2].strip().isdigit():
                continue
            key = fault_key(commit, f[1], int(f[2]), f[3], f[4])
            if key in seen_faults:
                problems.append('%s: identical to %s of %s (line %d there)'
                                % (seen_faults[key], f[0], os.path.basename(other), number))
    return problems


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('list')
    ap.add_argument('commit')
    ap.add_argument('--earlier', nargs='*', help='the earlier batches\' lists (default: those beside the list '
                                                 'with a lower batch number)')
    a = ap.parse_args()
    if a.earlier is None:
        mine = batch_number(a.list)
        if mine is None:
            sys.exit('%s is not named chosen-N.tsv: name the earlier lists with --earlier' % a.list)
        folder = os.path.dirname(os.path.abspath(a.list))
        a.earlier = sorted(p for p in glob.glob(os.path.join(folder, '*.tsv'))
                           if batch_number(p) is not None and batch_number(p) < mine)
    problems = check(a.list, a.commit, a.earlier)
    for p in problems:
        print(p)
    if problems:
        sys.exit(1)
    print('OK: %d rows of %s stand in %s, none identical to a fault of %d earlier lists'
          % (len(rows_of(a.list)), os.path.basename(a.list), a.commit, len(a.earlier)))


if __name__ == '__main__':
    main()
