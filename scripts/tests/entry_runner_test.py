#!/usr/bin/env python3
"""qx_test_runner under CTest, over a GoogleTest program whose five cases run in one entry and whose
middle case ends the process when asked: an end by a crash signal, an abort, an exit with 3 or with
0 fails the entry, says how the program ended and which case was running, and names the two cases
that did not run; CTest says the program's own signal; an entry whose cases all run passes and the
runner says nothing; the program dies with the runner when the runner alone is killed.

Usage: entry_runner_test.py <qx_test_runner> <qx_runner_probe> <cmake/qx_test_entries.py>
"""
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest

RUNNER, PROBE, ENTRIES = (os.path.abspath(a) for a in sys.argv[1:4])
del sys.argv[1:4]


class Runner(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.folder = tmp.name
        self.entries()

    def entries(self):
        costs = os.path.join(self.folder, "costs.txt")
        with open(costs, "w", encoding="utf-8") as f:
            f.write("")
        out = os.path.join(self.folder, "entries.cmake")
        # The entries as the build writes them: the five cases are one entry.
        subprocess.run([sys.executable, ENTRIES, "--program", PROBE, "--runner", RUNNER, "--out", out,
                        "--label", "probe", "--timeout", "300", "--costs", costs, "--workdir", self.folder],
                       check=True)
        with open(os.path.join(self.folder, "CTestTestfile.cmake"), "w", encoding="utf-8") as f:
            f.write('include("%s")\n' % out)

    def ctest(self, end, *args):
        env = dict(os.environ)
        env.pop("QX_PROBE_END", None)
        if end:
            env["QX_PROBE_END"] = end
        return subprocess.run(["ctest", "--test-dir", self.folder, "--output-on-failure", *args],
                              capture_output=True, text=True, env=env)

    def test_an_entry_ended_early_names_the_cases_that_did_not_run(self):
        # (ending, how CTest says the entry ended, how the runner says it)
        for end, verdict, how in (
                ("segv", "***Exception: SegFault", "ended by signal 11 (Segmentation fault)"),
                ("abort", "Subprocess aborted***Exception:", "ended by signal 6 (Aborted)"),
                ("kill", "Subprocess killed***Exception:", "ended by signal 9 (Killed)"),
                ("exit3", "***Failed", "exited with 3 before its end"),
                ("exit0", "***Failed", "exited with 0 before its end")):
            with self.subTest(end):
                run = self.ctest(end)
                out = run.stdout
                self.assertNotEqual(run.returncode, 0, out)
                self.assertRegex(out, r"Test +#1: probe\.Probe\.1of1 \.+ *" + re.escape(verdict))
                self.assertIn("[       OK ] Probe.Second", out)
                self.assertIn("qx_test_runner: %s %s while Probe.Ends was running\n" % (PROBE, how), out)
                self.assertIn("qx_test_runner: not run: Probe.Fourth, Probe.Fifth\n", out)
                self.assertNotIn("[ RUN      ] Probe.Fourth", out)

    def test_an_entry_whose_cases_all_run_passes_and_the_runner_says_nothing(self):
        run = self.ctest(None)
        self.assertEqual(run.returncode, 0, run.stdout)
        run = self.ctest(None, "--verbose")
        self.assertEqual(run.returncode, 0, run.stdout)
        self.assertIn("[  PASSED  ] 5 tests.", run.stdout)
        self.assertNotIn("qx_test_runner: ", run.stdout)

    def test_a_failed_case_fails_the_entry_without_a_word_of_the_runner(self):
        run = self.ctest("no such ending")
        self.assertNotEqual(run.returncode, 0, run.stdout)
        self.assertIn("[  FAILED  ] Probe.Ends", run.stdout)
        self.assertIn("[       OK ] Probe.Fifth", run.stdout)
        self.assertNotIn("qx_test_runner: ", run.stdout)

    def test_the_program_dies_with_the_runner(self):
        # The middle case waits forever; the runner alone is killed, as a limit or a person may
        # kill it, and the program must not live on. The probe says its process id before it waits.
        env = dict(os.environ, QX_PROBE_END="hang")
        runner = subprocess.Popen([RUNNER, PROBE, "--gtest_filter=Probe.First:Probe.Ends:Probe.Fifth"],
                                  stdout=subprocess.PIPE, text=True, env=env)
        for line in runner.stdout:
            m = re.search(r"probe waits as process (\d+)", line)
            if m:
                break
        pid = int(m.group(1))
        runner.kill()
        runner.wait()
        runner.stdout.close()
        # Waits for the program's end (a process no parent reaped yet counts as ended).
        while True:
            try:
                with open("/proc/%d/stat" % pid, encoding="utf-8") as f:
                    state = f.read().rsplit(")", 1)[1].split()[0]
            except FileNotFoundError:
                break
            if state in ("Z", "X"):
                break
            time.sleep(0.01)

if __name__ == "__main__":
    unittest.main()
