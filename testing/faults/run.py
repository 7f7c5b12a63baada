#!/usr/bin/env python3
"""Fault runner. Works in the tree it belongs to (QX_FAULT_TREE names another copy with its build
folder), whose files it changes and puts back: run it in a copy nobody edits meanwhile.

For each fault (id, file, line, original, faulty, description) of the list:
  - checks the original line is at its place, writes the faulty line;
  - builds everything the change reaches (`ninja -C build`: the changed unity chunk, the links, the
    helper programs and the program folders the tests use);
  - runs the test program(s) of the fault's module first, then every other test program whose link
    inputs reach the changed file, each whole (all its tests, disabled ones too, as CTest runs them),
    split in shards run side by side, stopping at the first failure;
  - a failure is confirmed by running the failing test alone, still with the fault;
  - records killed (by which test), survived, or did-not-build; restores the line.
The restored file is rebuilt by the next fault's build (ccache makes that a cache hit); --final-build
rebuilds at the end.
"""
import argparse, csv, json, os, random, re, shutil, signal, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.environ.get('QX_FAULT_TREE', os.path.dirname(os.path.dirname(HERE)))
BUILD = ROOT + '/build'
# Logs, claims and the reach cache: kept out of the sources.
FAULTS = os.environ.get('QX_FAULT_DIR', BUILD + '/faults')
ENV_BASE = {'QT_QPA_PLATFORM': 'offscreen', 'QX_DIST_DIR': BUILD + '/dist'}

MODULE_TESTS = [  # path prefix -> the module's own test programs, tried first
    ('platform/core/', ['test_platform_core']), ('platform/db/', ['test_platform_db']),
    ('platform/ui/', ['test_platform_ui']), ('platform/cellview/', ['test_platform_cellview']),
    ('platform/cell/', ['test_platform_cell']), ('cipher/', ['test_cipher']),
    ('common/', ['test_common']), ('invoice/', ['test_invoice', 'invoice.written_names']),
    ('business/', ['test_business']), ('realty/', ['test_realty']),
    ('returns/qysdshj/', ['test_qysdshj']), ('returns/grdzhhhqy/', ['test_grdzhhhqy']),
    ('returns/cwbb/', ['test_cwbb']), ('returns/qysdsyj/', ['test_qysdsyj']),
    ('main/', ['test_main', 'test_main_second']), ('client/', ['test_client']),
    ('upgrade/', ['test_upgrade']), ('outside/', ['test_outside']),
]
BINARIES = ['test_platform_core', 'test_platform_db', 'test_platform_ui', 'test_platform_cell',
            'test_platform_cellview', 'test_cipher', 'test_common', 'test_outside', 'test_invoice',
            'test_business', 'test_realty', 'test_qysdshj', 'test_grdzhhhqy', 'test_cwbb',
            'test_qysdsyj', 'test_main', 'test_main_second', 'test_client', 'test_upgrade']
# Serial seconds of each program on the loaded machine (baseline run), for time limits and order.
BASE_SECONDS = {}
SCRIPT_TESTS = {  # ctest entries that are no GoogleTest program
    'scripts.check_catches': 'scripts/check-catches', 'scripts.check_untracked': 'scripts/check-untracked',
    'scripts.check_reads': 'scripts/check-reads', 'scripts.check_dropped': 'scripts/check-dropped',
    'scripts.check_test_properties': 'scripts/check-test-properties',
    'scripts.check_folders': 'scripts/check-folders',
    'scripts.check_bounds': 'scripts/check-bounds', 'scripts.check_includes': 'scripts/check-includes',
    'scripts.test_entries': 'cmake/qx_test_entries.py',
}


def sh(cmd, timeout=None, env=None, cwd=ROOT, log=None):
    """Runs cmd in its own process group; answers (rc, output). rc None on time-out."""
    e = dict(os.environ); e.update(env or {})
    out = open(log, 'w') if log else subprocess.DEVNULL
    p = subprocess.Popen(cmd, shell=isinstance(cmd, str), cwd=cwd, env=e, stdout=out,
                         stderr=subprocess.STDOUT, start_new_session=True)
    try:
        rc = p.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL); p.wait(); rc = None
    if log: out.close()
    return rc


def reach_map():
    """test program -> set of its (recursive) build inputs, cached per build.ninja."""
    cache = FAULTS + '/reach.json'
    if os.path.exists(cache):
        return {k: set(v) for k, v in json.load(open(cache)).items()}
    m = {}
    for b in BINARIES:
        r = subprocess.run(['ninja', '-C', BUILD, '-t', 'inputs', 'tests/' + b], capture_output=True, text=True)
        m[b] = set(r.stdout.split())
    r = subprocess.run(['ninja', '-C', BUILD, '-t', 'inputs', 'tools/qx_invoice_names'], capture_output=True, text=True)
    m['invoice.written_names'] = set(r.stdout.split())
    os.makedirs(FAULTS, exist_ok=True)  # a fresh build folder has no faults folder yet
    json.dump({k: sorted(v) for k, v in m.items()}, open(cache, 'w'))
    return m


_unity = None
_deps = None


def units_of(path):
    """The compiled translation units (unity chunks or single sources) that contain the file."""
    global _unity, _deps
    full = ROOT + '/' + path
    if _unity is None:
        _unity = {}
        for d, _, fs in os.walk(BUILD):
            for f in fs:
                if re.match(r'unity_\d+_cxx\.cxx$', f):
                    p = os.path.join(d, f)
                    for inc in re.findall(r'#include "([^"]+)"', open(p).read()):
                        _unity.setdefault(inc, set()).add(p)
    if path.endswith(('.cpp', '.cc', '.cxx')):
        return _unity.get(full, set()) | {full}
    # A header: every unit whose recorded dependencies name it.
    if _deps is None:
        _deps = {}
        r = subprocess.run(['ninja', '-C', BUILD, '-t', 'deps'], capture_output=True, text=True)
        obj = None
        for line in r.stdout.splitlines():
            if line and not line.startswith(' '):
                obj = line.split(':')[0]
            elif line.strip():
                _deps.setdefault(os.path.normpath(os.path.join(BUILD, line.strip())), set()).add(obj)
    objs = _deps.get(full, set())
    units = set()
    for o in objs:  # object path -> its source: CMakeFiles/t.dir/Unity/unity_0_cxx.cxx.o
        src = re.sub(r'\.o$', '', o)
        if '/Unity/' in src:
            units.add(os.path.join(BUILD, src))
        else:
            m = re.match(r'(.*)/CMakeFiles/[^/]+\.dir/(.*)$', src)
            units.add(full)  # a non-unity source: its own path is an input of the program
            if m:
                units.add(ROOT + '/' + m.group(2))
                units.add(os.path.join(BUILD, m.group(1), m.group(2)))  # generated (moc) sources
    return units


def _norm(name):
    return re.sub(r'[^a-z0-9]', '', re.sub(r'^test_?|_?tests?$', '', name.lower()))


def near_suites(path):
    """GoogleTest suites of the module's test files named after the changed file: run first."""
    stem = _norm(os.path.splitext(os.path.basename(path))[0])
    top = path.split('/src/')[0] if '/src/' in path else path.split('/')[0]
    tdir = os.path.join(ROOT, top, 'tests')
    suites = set()
    for d, _, fs in os.walk(tdir):
        for f in fs:
            if not f.endswith('.cpp'):
                continue
            n = _norm(os.path.splitext(f)[0])
            if len(n) >= 4 and (n in stem or stem in n):
                txt = open(os.path.join(d, f), errors='replace').read()
                suites |= set(re.findall(r'\b(?:TEST|TEST_F|TEST_P|TYPED_TEST)\(\s*(\w+)\s*,', txt))
    return sorted(suites)


def programs_for(path, reach):
    if path.startswith('scripts/') or path in SCRIPT_TESTS.values():
        return [t for t, s in SCRIPT_TESTS.items() if path.startswith(s)]
    units = units_of(path)
    reached = [b for b, inputs in reach.items() if units & inputs or (ROOT + '/' + path) in inputs]
    first = []
    for prefix, progs in MODULE_TESTS:
        if path.startswith(prefix):
            first = [p for p in progs if p in reached or p == 'invoice.written_names']
            break
    rest = sorted((b for b in reached if b not in first), key=lambda b: BASE_SECONDS.get(b, 60))
    return first + rest


FAILED = re.compile(r'^\[  FAILED  \] ([^ ,]+)(?:, where|\s*\(| *$)', re.M)
RUN = re.compile(r'^\[ RUN      \] (\S+)$', re.M)
DONE = re.compile(r'^\[ +(?:OK|FAILED|SKIPPED) +\] (\S+) \(', re.M)


def culprit(text):
    f = FAILED.findall(text)
    if f:
        return f[0]
    runs = RUN.findall(text)
    done = set(DONE.findall(text))
    left = [r for r in runs if r not in done]
    return left[-1] if left else None


def run_program(prog, shards, tmp, logbase, extra_filter=None, gfilter=None):
    """Runs one test program whole (or one test with extra_filter). Answers (status, test, note)."""
    if prog in SCRIPT_TESTS or prog == 'invoice.written_names':
        if prog == 'invoice.written_names':
            cmd = [BUILD + '/tools/qx_invoice_names', '--check', ROOT]; cwd = BUILD + '/invoice'
        else:
            cmd = 'ctest --test-dir build -R "^%s$" --output-on-failure' % re.escape(prog); cwd = ROOT
        rc = sh(cmd, timeout=600, env=ENV_BASE, cwd=cwd, log=logbase + '.log')
        return ('pass', None, None) if rc == 0 else ('fail', prog, 'timeout' if rc is None else 'rc=%s' % rc)
    limit = 3 * BASE_SECONDS.get(prog, 200) / (1 if extra_filter else shards) + 120
    n = 1 if extra_filter else shards
    procs = []
    for i in range(n):
        env = dict(os.environ); env.update(ENV_BASE)
        d = os.path.join(tmp, 's%d' % i); os.makedirs(d, exist_ok=True); os.chmod(d, 0o711)
        env['TMPDIR'] = d
        env.pop('QX_TEST_HOME', None)
        if n > 1:
            env['GTEST_TOTAL_SHARDS'] = str(n); env['GTEST_SHARD_INDEX'] = str(i)
        args = [BUILD + '/tests/' + prog, '--gtest_also_run_disabled_tests', '--gtest_fail_fast']
        if extra_filter:
            args.append('--gtest_filter=' + extra_filter)
        elif gfilter:
            args.append('--gtest_filter=' + gfilter)
        log = '%s.%d.log' % (logbase, i)
        f = open(log, 'w')
        p = subprocess.Popen(args, cwd=BUILD, env=env, stdout=f, stderr=subprocess.STDOUT, start_new_session=True)
        procs.append((p, f, log))
    start = time.time()
    result = ('pass', None, None)
    pending = list(procs)
    while pending:
        time.sleep(0.5)
        for item in list(pending):
            p, f, log = item
            rc = p.poll()
            if rc is None:
                continue
            pending.remove(item); f.close()
            if rc != 0 and result[0] == 'pass':
                text = open(log, errors='replace').read()
                result = ('fail', culprit(text), 'rc=%d' % rc)
        if result[0] == 'fail' or time.time() - start > limit:
            if result[0] == 'pass':
                texts = [open(l, errors='replace').read() for (_, _, l) in pending]
                c = [culprit(t) for t in texts]
                result = ('fail', next((x for x in c if x), prog), 'timeout after %ds' % limit)
            for p, f, log in pending:
                try:
                    os.killpg(p.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                p.wait(); f.close()
            pending = []
    for i in range(n):
        shutil.rmtree(os.path.join(tmp, 's%d' % i), ignore_errors=True)
    return result


def read_faults(path):
    rows = []
    with open(path, newline='') as f:
        for line in f:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            parts = line.split('\t')
            if len(parts) < 5 or not parts[2].strip().isdigit():
                continue  # header or malformed
            rows.append({'id': parts[0], 'file': parts[1], 'line': int(parts[2]), 'orig': parts[3],
                         'fault': parts[4], 'desc': '\t'.join(parts[5:])})
    return rows


def _stop(*_):
    raise KeyboardInterrupt  # the fault's line is put back by the finally below


def main():
    signal.signal(signal.SIGTERM, _stop)
    signal.signal(signal.SIGINT, _stop)
    ap = argparse.ArgumentParser()
    ap.add_argument('--list', default=os.path.join(HERE, 'chosen.tsv'))
    ap.add_argument('--ids', help='file with the ids to run, one a line (default: all)')
    ap.add_argument('--out', required=True)
    ap.add_argument('--jobs', type=int, default=2)
    ap.add_argument('--name', default='run')
    ap.add_argument('--final-build', action='store_true')
    ap.add_argument('--seed', type=int)
    ap.add_argument('--claims', help='folder of the claims shared by the runners of one round')
    ap.add_argument('--build-jobs', type=int)
    ap.add_argument('--stop-at', help='UTC HH:MM: take no new fault after it')
    a = ap.parse_args()
    bt = FAULTS + '/base/times.txt'
    if os.path.exists(bt):
        for line in open(bt):
            m = re.match(r'(\S+) rc=\d+ ([\d.]+)', line)
            if m:
                BASE_SECONDS[m.group(1)] = float(m.group(2))
    faults = read_faults(a.list)
    if a.ids:
        want = [l.strip() for l in open(a.ids) if l.strip()]
        byid = {f['id']: f for f in faults}
        faults = [byid[i] for i in want if i in byid]
    done = set()
    if os.path.exists(a.out):
        done = {l.split('\t')[0] for l in open(a.out) if l.strip()}
    reach = reach_map()
    logdir = os.path.join(FAULTS, 'logs'); os.makedirs(logdir, exist_ok=True)
    # The tests' temporary root, passable by other users as scripts/test makes its own.
    top = os.path.join(tempfile.gettempdir(), 'qx-faults')
    tmp = os.path.join(top, a.name); os.makedirs(tmp, exist_ok=True)
    os.chmod(top, 0o711); os.chmod(tmp, 0o711)
    claims = a.claims or os.path.join(FAULTS, 'claims'); os.makedirs(claims, exist_ok=True)
    if a.seed is not None:
        random.Random(a.seed).shuffle(faults)
    for ft in faults:
        if ft['id'] in done:
            continue
        try:
            os.close(os.open(os.path.join(claims, ft['id']), os.O_CREAT | os.O_EXCL | os.O_WRONLY))
        except FileExistsError:
            continue  # another runner has it
        if a.stop_at and time.strftime('%H:%M', time.gmtime()) >= a.stop_at:
            print('stop time reached', flush=True); break
        t0 = time.time()
        path = ROOT + '/' + ft['file']
        lines = open(path, newline='').read().split('\n')
        idx = ft['line'] - 1
        res, test, note = None, '', ''
        if idx >= len(lines) or lines[idx] != ft['orig']:
            cand = [i for i, l in enumerate(lines) if l == ft['orig']]
            if idx < len(lines) and lines[idx].strip() == ft['orig'].strip():
                cand = [idx]
            if len(cand) == 1:
                idx = cand[0]; note = 'line found at %d; ' % (idx + 1)
            else:
                res, note = 'not-applied', 'original line not found at %d (%d candidates)' % (ft['line'], len(cand))
        original_text = '\n'.join(lines)
        if res is None:
            faulty = ft['fault']
            if lines[idx] != ft['orig']:  # matched without its indentation: keep the file's
                indent = lines[idx][:len(lines[idx]) - len(lines[idx].lstrip())]
                faulty = indent + ft['fault'].lstrip()
            lines[idx] = faulty
            try:
                open(path, 'w', newline='').write('\n'.join(lines))
                blog = os.path.join(logdir, '%s.build.log' % ft['id'])
                progs0 = programs_for(ft['file'], reach)
                targets = ' '.join('tests/' + p for p in progs0 if p in BINARIES)
                if 'invoice.written_names' in progs0:
                    targets += ' tools/qx_invoice_names'
                if not targets:
                    targets = 'tools/qx_invoice_names'  # a script's fault: nothing to build but a no-op
                rc = sh('ninja -C build -j%d %s' % (a.build_jobs or a.jobs, targets), timeout=1800, log=blog)
                tb = time.time() - t0
                if rc != 0:
                    text = open(blog, errors='replace').read()
                    err = re.search(r'error: (.*)', text)
                    res, note = 'did-not-build', note + (err.group(1)[:150] if err else 'build rc=%s' % rc)
                else:
                    progs = programs_for(ft['file'], reach)
                    steps = []  # (program, filter): the near suites of the module's program first
                    near = near_suites(ft['file'])
                    if progs and progs[0] in BINARIES and near:
                        pat = ':'.join('%s.*:*/%s.*' % (x, x) for x in near)
                        steps.append((progs[0], pat))
                        steps.append((progs[0], '-' + pat))
                        steps += [(p, None) for p in progs[1:]]
                    else:
                        steps = [(p, None) for p in progs]
                    res, ran = ('survived', []) if steps else ('survived', ['no test reaches it'])
                    unconfirmed = []
                    for k, (prog, gf) in enumerate(steps):
                        st, t, n = run_program(prog, a.jobs, tmp, os.path.join(logdir, '%s.%s.%d' % (ft['id'], prog, k)), gfilter=gf)
                        if prog not in ran:
                            ran.append(prog)
                        if st == 'fail':
                            if prog in BINARIES and t and t != prog and 'timeout' not in n:
                                st2, _, _ = run_program(prog, 1, tmp, os.path.join(logdir, '%s.%s.confirm' % (ft['id'], prog)), extra_filter=t)
                                if st2 == 'pass':
                                    unconfirmed.append('%s:%s' % (prog, t))
                                    # Passed alone: the failure may be load or order. Run the step again.
                                    st3, t3, n3 = run_program(prog, a.jobs, tmp, os.path.join(logdir, '%s.%s.again' % (ft['id'], prog)), gfilter=gf)
                                    if st3 == 'pass':
                                        continue
                                    t, n = t3, n3 + ' (failed twice in the run, %s passed alone)' % t
                            res, test = 'killed', '%s:%s' % (prog, t)
                            note += n
                            break
                    if res == 'survived':
                        note += 'ran ' + ','.join(ran) + ('' if not unconfirmed else '; unconfirmed failures ' + ','.join(unconfirmed))
                    elif unconfirmed:
                        note += '; unconfirmed ' + ','.join(unconfirmed)
                    note += '; build %ds' % tb
            finally:
                open(path, 'w', newline='').write(original_text)
        with open(a.out, 'a') as o:
            o.write('%s\t%s\t%s\t%s\t%ds\n' % (ft['id'], res, test, note.replace('\t', ' '), time.time() - t0))
        print(ft['id'], res, test, note, '%ds' % (time.time() - t0), flush=True)
    if a.final_build:
        rc = sh('ninja -C build -j%d' % a.jobs, timeout=1800, log=os.path.join(logdir, 'final-%s.build.log' % a.name))
        print('final build rc', rc, flush=True)


if __name__ == '__main__':
    main()
