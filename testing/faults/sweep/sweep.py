#!/usr/bin/env python3
"""Runs the compiled-in faults of gen.py against the tests that reach them.

  sweep.py trace  : runs every test alone with QX_MUT_TRACE, recording which faults each reaches, its time and
                    whether it passes unfaulted (trace.json)
  sweep.py run    : for each fault, the passing tests that reach it, cheapest first, until one fails
                    (results.tsv: id, status, test, seconds)
  sweep.py survivors [PREFIX...] : the faults no test caught, with their lines
Runs in the tree it belongs to (QX_FAULT_TREE names another), whose build holds the faults (gen.py); the tables
are kept in $SWEEP_DIR (default build/sweep), scratch folders in $SWEEP_SHM (default: a folder `sweep` in the
system's temporary folder; a folder in memory makes the tests' many small writes cheap).
"""
import json, os, re, shutil, signal, subprocess, sys, tempfile, time
from concurrent.futures import ThreadPoolExecutor, as_completed

sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import run as runner  # noqa: E402  the fault runner: its tree, build, test programs and their environment

ROOT, BUILD, BINARIES = runner.ROOT, runner.BUILD, runner.BINARIES
TOOLS = os.environ.get('SWEEP_DIR', ROOT + '/build/sweep')
SHM = os.environ.get('SWEEP_SHM') or os.path.join(tempfile.gettempdir(), 'sweep')
JOBS = int(os.environ.get('SWEEP_JOBS', '8'))


def list_tests(prog):
    out = subprocess.run([BUILD + '/tests/' + prog, '--gtest_list_tests', '--gtest_also_run_disabled_tests'],
                         capture_output=True, text=True, cwd=BUILD,
                         env=dict(os.environ, QT_QPA_PLATFORM='offscreen')).stdout
    tests, suite = [], None
    for line in out.splitlines():
        if not line.strip():
            continue
        if not line.startswith(' '):
            suite = line.split('#')[0].strip()
        else:
            tests.append(suite + line.split('#')[0].strip())
    return tests


def run_one(prog, flt, env_extra, tmpname, timeout):
    d = os.path.join(SHM, 'tmp', tmpname)
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    os.chmod(d, 0o711)
    env = dict(os.environ, **runner.ENV_BASE, TMPDIR=d, **env_extra)
    env.pop('QX_TEST_HOME', None)
    if prog == 'invoice.written_names':
        args, cwd = [BUILD + '/tools/qx_invoice_names', '--check', ROOT], BUILD + '/invoice'
    else:
        args, cwd = [BUILD + '/tests/' + prog, '--gtest_also_run_disabled_tests', '--gtest_fail_fast',
                     '--gtest_filter=' + flt], BUILD
    t = time.time()
    p = subprocess.Popen(args, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         start_new_session=True)
    try:
        out, _ = p.communicate(timeout=timeout)
        rc = p.returncode
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        out, _ = p.communicate()
        rc = None
    try:
        os.killpg(p.pid, signal.SIGKILL)  # children left behind
    except ProcessLookupError:
        pass
    shutil.rmtree(d, ignore_errors=True)
    return rc, time.time() - t, out.decode(errors='replace')


def trace():
    tests = [(p, t) for p in BINARIES for t in list_tests(p)] + [('invoice.written_names', '')]
    print(len(tests), 'tests', flush=True)
    res = {}

    def one(i_pt):
        i, (prog, t) = i_pt
        td = os.path.join(SHM, 'trace', str(i))
        shutil.rmtree(td, ignore_errors=True)
        os.makedirs(td)
        rc, sec, out = run_one(prog, t, {'QX_MUT_TRACE': td}, 'w%d' % i, 900)
        ids = set()
        for f in os.listdir(td):
            ids.update(int(x) for x in open(os.path.join(td, f)).read().split())
        shutil.rmtree(td, ignore_errors=True)
        res[i] = {'prog': prog, 'test': t, 'rc': rc, 'sec': round(sec, 2), 'ids': sorted(ids)}
        if rc != 0:
            print('FAILS unfaulted:', prog, t, rc, flush=True)
    with ThreadPoolExecutor(JOBS) as ex:
        list(ex.map(one, enumerate(tests)))
    json.dump([res[i] for i in sorted(res)], open(TOOLS + '/trace.json', 'w'))


def run(ids_wanted=None):
    tr = json.load(open(TOOLS + '/trace.json'))
    rows = [l.rstrip('\n').split('\t') for l in open(TOOLS + '/mutants.tsv')]
    done = {}
    out_path = TOOLS + '/results.tsv'
    if os.path.exists(out_path):
        for l in open(out_path):
            done[l.split('\t')[0]] = l
    reach = {}
    for k, t in enumerate(tr):
        if t['rc'] != 0:
            continue
        for i in t['ids']:
            reach.setdefault(i, []).append(k)
    todo = [r for r in rows if r[0] not in done and (ids_wanted is None or r[0] in ids_wanted)]
    # the faults few tests reach first: a run stopped early has swept the most lines
    todo.sort(key=lambda r: sum(tr[k]['sec'] for k in reach.get(int(r[0]), [])))
    outf = open(out_path, 'a')

    def one(r):
        mid = int(r[0])
        ks = sorted(reach.get(mid, []), key=lambda k: tr[k]['sec'])
        if not ks:
            return '%s\tunreached\t\t0\n' % r[0]
        spent = 0
        # tests of one program run together, cheapest programs first; the module's tests are not known
        # here, so cheapness stands for likelihood
        byprog = {}
        for k in ks:
            byprog.setdefault(tr[k]['prog'], []).append(k)
        order = sorted(byprog.items(), key=lambda kv: sum(tr[k]['sec'] for k in kv[1]))
        for prog, kk in order:
            # a single test first: a cheap early catch
            chunks = [kk[:1], kk[1:]] if len(kk) > 1 else [kk]
            for ch in chunks:
                flt = ':'.join(tr[k]['test'] for k in ch)
                limit = 3 * sum(tr[k]['sec'] for k in ch) + 30
                rc, sec, out = run_one(prog, flt, {'QX_MUT': str(mid)}, 'm%d' % mid, limit)
                spent += sec
                if rc != 0:
                    m = re.findall(r'\[  FAILED  \] (\S+)', out)
                    who = m[0] if m else (tr[ch[0]]['test'] if len(ch) == 1 else '?')
                    return '%s\tkilled\t%s:%s%s\t%d\n' % (r[0], prog, who, '' if rc is not None else ' (timeout)', spent)
        return '%s\tsurvived\t%d tests\t%d\n' % (r[0], len(ks), spent)

    with ThreadPoolExecutor(JOBS) as ex:
        for fut in as_completed([ex.submit(one, r) for r in todo]):
            outf.write(fut.result())
            outf.flush()


def survivors(prefixes):
    rows = {l.split('\t')[0]: l.rstrip('\n').split('\t') for l in open(TOOLS + '/mutants.tsv')}
    for l in open(TOOLS + '/results.tsv'):
        r = l.rstrip('\n').split('\t')
        m = rows[r[0]]
        if r[1] == 'killed' or (prefixes and not any(m[1].startswith(p) for p in prefixes)):
            continue
        print('%s\t%s:%s\t%s\t%s\t%s (%s)' % (r[0], m[1], m[2], m[3], m[4], r[1], r[2]))


if __name__ == '__main__':
    if sys.argv[1] == 'trace':
        trace()
    elif sys.argv[1] == 'survivors':
        survivors(sys.argv[2:])
    else:
        run(set(sys.argv[2:]) or None)
