#!/usr/bin/env python3
"""cmake/qx_test_entries.py over a planted test program: every listed case runs in exactly one
CTest entry; a case the costs name keeps an entry of its own under its own name; the others of a
suite share entries of at most the group's size, spread evenly; a suite's single case keeps its
own name; only entries of one case are marked skipped by a skip; names with brackets and the
parameterised cases' comments come through; a program whose listing fails writes nothing.

Usage: test_entries_test.py [path of qx_test_entries.py]
"""
import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "qx_test_entries.py"))

# What GoogleTest's --gtest_list_tests prints for the planted program.
LISTING = """Small.
  A
  B
  C
  D
  E
  F
  G
  H
  I
  J
  Long
Single.
  Only
Walk/Steps.
  Each/Open  # GetParam() = 4-byte object <01-00 00-00>
  Each/Save  # GetParam() = 4-byte object <02-00 00-00>
Odd.
  Name]]Here
"""
COSTS = """# the longest
Small.Long 12.5
Walk/Steps.Each/Save 7.0
"""


def planted_program(folder, listing, code=0):
    path = os.path.join(folder, "program")
    with open(path, "w", encoding="utf-8") as f:
        f.write("#!/usr/bin/env python3\nimport sys\nsys.stdout.write(%r)\nsys.exit(%d)\n" % (listing, code))
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


def run_script(folder, program, group=4, prefix=""):
    costs = os.path.join(folder, "costs.txt")
    with open(costs, "w", encoding="utf-8") as f:
        f.write(COSTS if not prefix else COSTS.replace("Small.Long", prefix + "Small.Long"))
    out = os.path.join(folder, "entries.cmake")
    run = subprocess.run([sys.executable, SCRIPT, "--program", program, "--out", out, "--prefix", prefix,
                          "--label", "planted", "--env", "QT_QPA_PLATFORM=offscreen", "--env", "QX_DIST_DIR=/d",
                          "--timeout", "300", "--costs", costs, "--group", str(group), "--workdir", folder],
                         capture_output=True, text=True)
    return run, out


def bracket(text, at):
    """The bracket argument starting at `at`: (its text, the index after it)."""
    m = re.compile(r"\[(=*)\[").match(text, at)
    close = "]" + m.group(1) + "]"
    end = text.index(close, m.end())
    return text[m.end():end], end + len(close)


def parsed(out):
    """{entry name: (its cases, its properties text)} from the written file."""
    with open(out, encoding="utf-8") as f:
        text = f.read()
    entries = {}
    for m in re.finditer(r"^add_test\(", text, re.M):
        name, at = bracket(text, m.end())
        _, at = bracket(text, at + 1)
        flt, at = bracket(text, at + 1)
        entries[name] = [flt[len("--gtest_filter="):].split(":")]
    for m in re.finditer(r"^set_tests_properties\(", text, re.M):
        name, at = bracket(text, m.end())
        entries[name].append(text[at:text.index("\n", at)])
    return {k: (v[0], v[1]) for k, v in entries.items()}


class Entries(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.folder = self.tmp.name

    def test_every_case_runs_once_and_the_long_ones_alone(self):
        run, out = run_script(self.folder, planted_program(self.folder, LISTING))
        self.assertEqual(run.returncode, 0, run.stderr)
        entries = parsed(out)
        cases = [c for flt, _ in entries.values() for c in flt]
        listed = ["Small." + c for c in "ABCDEFGHIJ"] + ["Small.Long", "Single.Only", "Walk/Steps.Each/Open",
                                                        "Walk/Steps.Each/Save", "Odd.Name]]Here"]
        self.assertCountEqual(cases, listed)
        self.assertEqual(entries["Small.Long"][0], ["Small.Long"])
        self.assertEqual(entries["Walk/Steps.Each/Save"][0], ["Walk/Steps.Each/Save"])
        self.assertIn("COST 12.5", entries["Small.Long"][1])
        # Ten small cases in groups of at most four: three entries of 3, 3 and 4, in listing order.
        groups = [entries["Small.%dof3" % k][0] for k in (1, 2, 3)]
        self.assertEqual([len(g) for g in groups], [3, 3, 4])
        self.assertEqual(sum(groups, []), ["Small." + c for c in "ABCDEFGHIJ"])
        self.assertNotIn("Small.1of4", entries)
        # A suite's one remaining case keeps its own name.
        for single in ("Single.Only", "Walk/Steps.Each/Open", "Odd.Name]]Here"):
            self.assertEqual(entries[single][0], [single])

    def test_only_an_entry_of_one_case_is_skipped_by_a_skip(self):
        run, out = run_script(self.folder, planted_program(self.folder, LISTING))
        self.assertEqual(run.returncode, 0, run.stderr)
        for name, (flt, props) in parsed(out).items():
            self.assertEqual("SKIP_REGULAR_EXPRESSION" in props, len(flt) == 1, name)
            self.assertIn("TIMEOUT 300", props)
            self.assertIn("QT_QPA_PLATFORM=offscreen;QX_DIST_DIR=/d", props)
            self.assertIn("LABELS [[planted]]", props)

    def test_the_prefix_names_the_entries_and_finds_their_costs(self):
        run, out = run_script(self.folder, planted_program(self.folder, LISTING), prefix="second.")
        self.assertEqual(run.returncode, 0, run.stderr)
        entries = parsed(out)
        self.assertEqual(entries["second.Small.Long"][0], ["Small.Long"])
        self.assertIn("second.Small.1of3", entries)
        self.assertTrue(all(name.startswith("second.") for name in entries))

    def test_a_listing_that_fails_writes_nothing(self):
        run, out = run_script(self.folder, planted_program(self.folder, "Broken.\n", code=3))
        self.assertNotEqual(run.returncode, 0)
        self.assertFalse(os.path.exists(out))
        self.assertEqual([f for f in os.listdir(self.folder) if f.startswith("entries")], [])

    def test_the_written_file_is_read_by_cmake(self):
        run, out = run_script(self.folder, planted_program(self.folder, LISTING))
        self.assertEqual(run.returncode, 0, run.stderr)
        probe = os.path.join(self.folder, "probe.cmake")
        with open(probe, "w", encoding="utf-8") as f:
            f.write("function(add_test name)\n  message(STATUS \"entry ${name}\")\nendfunction()\n"
                    "function(set_tests_properties)\nendfunction()\ninclude(\"%s\")\n" % out)
        cm = subprocess.run(["cmake", "-P", probe], capture_output=True, text=True)
        self.assertEqual(cm.returncode, 0, cm.stderr)
        self.assertIn("entry Odd.Name]]Here", cm.stdout)
        self.assertEqual(cm.stdout.count("-- entry "), len(parsed(out)))


if __name__ == "__main__":
    unittest.main()
