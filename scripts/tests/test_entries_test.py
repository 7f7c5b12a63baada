#!/usr/bin/env python3
"""cmake/qx_test_entries.py over a planted test program: every listed case runs in exactly one
CTest entry, the entries following the listing's order of suites, each named after the program's
label first and run through the runner; a case the costs name keeps an entry of its own under its
own name; the others of a suite share entries of at most the group's size, spread evenly; a suite's
single case keeps its own name; only entries of one case are marked skipped by a skip; names with
brackets and the parameterised cases' comments come through; two programs holding a suite of one
name give entries of distinct names, each run in its own folder under its own label; a program
whose listing fails writes nothing.

Usage: test_entries_test.py [path of qx_test_entries.py [path of qx_test_runner]]
"""
import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(
    os.path.dirname(os.path.abspath(__file__)), "..", "..", "cmake", "qx_test_entries.py"))
# The runner the entries run their program through; without it the tests that run CTest skip.
RUNNER = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None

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
planted.Small.Long 12.5
planted.Walk/Steps.Each/Save 7.0
"""


def planted_script(folder, code):
    """An executable Python program of `code` in `folder`, which the script takes for a test program."""
    path = os.path.join(folder, "program")
    with open(path, "w", encoding="utf-8") as f:
        f.write("#!/usr/bin/env python3\n" + code)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


def planted_program(folder, listing, code=0):
    return planted_script(folder, "import sys\nsys.stdout.write(%r)\nsys.exit(%d)\n" % (listing, code))


ENV = ("QT_QPA_PLATFORM=offscreen", "QX_DIST_DIR=/d")


def run_script(folder, program, group=4, label="planted", costs_text=None, env=ENV, inherited=None,
               runner="/the/runner"):
    """Runs the script as the build does, in its environment with `inherited` added; a group of
    None passes none (the script's own default)."""
    costs = os.path.join(folder, "costs.txt")
    with open(costs, "w", encoding="utf-8") as f:
        f.write(COSTS if costs_text is None else costs_text)
    out = os.path.join(folder, "entries.cmake")
    run = subprocess.run([sys.executable, SCRIPT, "--program", program, "--out", out, "--runner", runner]
                         + ["--label", label, "--timeout", "300", "--costs", costs, "--workdir", folder]
                         + [arg for e in env for arg in ("--env", e)]
                         + ([] if group is None else ["--group", str(group)]),
                         capture_output=True, text=True, env=dict(os.environ, **(inherited or {})))
    return run, out


def bracket(text, at):
    """The bracket argument starting at `at`: (its text, the index after it)."""
    m = re.compile(r"\[(=*)\[").match(text, at)
    close = "]" + m.group(1) + "]"
    end = text.index(close, m.end())
    return text[m.end():end], end + len(close)


def parsed(out, runner="/the/runner"):
    """{entry name: (its cases, its properties text)} from the written file, whose every entry runs
    its program through `runner`."""
    with open(out, encoding="utf-8") as f:
        text = f.read()
    entries = {}
    for m in re.finditer(r"^add_test\(", text, re.M):
        name, at = bracket(text, m.end())
        first, at = bracket(text, at + 1)
        assert first == runner, (name, first)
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
        self.assertEqual(entries["planted.Small.Long"][0], ["Small.Long"])
        self.assertEqual(entries["planted.Walk/Steps.Each/Save"][0], ["Walk/Steps.Each/Save"])
        self.assertIn("COST 12.5", entries["planted.Small.Long"][1])
        # Ten small cases in groups of at most four: three entries of 3, 3 and 4, in listing order.
        groups = [entries["planted.Small.%dof3" % k][0] for k in (1, 2, 3)]
        self.assertEqual([len(g) for g in groups], [3, 3, 4])
        self.assertEqual(sum(groups, []), ["Small." + c for c in "ABCDEFGHIJ"])
        self.assertNotIn("planted.Small.1of4", entries)
        # A suite's one remaining case keeps its own name.
        for single in ("Single.Only", "Walk/Steps.Each/Open", "Odd.Name]]Here"):
            self.assertEqual(entries["planted." + single][0], [single])
        # The entries are written suite by suite in the order the program lists its suites.
        suites = [flt[0].split(".", 1)[0] for flt, _ in entries.values()]
        self.assertEqual(suites, sorted(suites, key=["Small", "Single", "Walk/Steps", "Odd"].index))

    def test_only_an_entry_of_one_case_is_skipped_by_a_skip(self):
        # Groups of two as well: a skip of one case there would hide the other's result.
        for group, sizes in ((4, {1, 3, 4}), (2, {1, 2})):
            with self.subTest(group=group):
                run, out = run_script(self.folder, planted_program(self.folder, LISTING), group=group)
                self.assertEqual(run.returncode, 0, run.stderr)
                entries = parsed(out)
                self.assertEqual({len(flt) for flt, _ in entries.values()}, sizes)
                for name, (flt, props) in entries.items():
                    self.assertEqual("SKIP_REGULAR_EXPRESSION" in props, len(flt) == 1, name)
                    if len(flt) == 1:
                        # GoogleTest says a skipped case by "[  SKIPPED ]", which the expression matches.
                        at = props.index("SKIP_REGULAR_EXPRESSION ") + len("SKIP_REGULAR_EXPRESSION ")
                        self.assertEqual(bracket(props, at)[0], "\\[  SKIPPED \\]", name)
                    self.assertIn("TIMEOUT 300", props)
                    self.assertIn("QT_QPA_PLATFORM=offscreen;QX_DIST_DIR=/d", props)
                    self.assertIn("LABELS [[planted]]", props)

    def test_the_label_names_the_entries_and_finds_their_costs(self):
        # The costs are kept under the labelled names: a cost under the case's bare name, or under
        # another program's label, is none of this program's.
        costs = COSTS.replace("planted.", "second.") + "Small.A 9.0\nplanted.Small.B 9.0\n"
        run, out = run_script(self.folder, planted_program(self.folder, LISTING), label="second",
                              costs_text=costs)
        self.assertEqual(run.returncode, 0, run.stderr)
        entries = parsed(out)
        self.assertEqual(entries["second.Small.Long"][0], ["Small.Long"])
        self.assertIn("COST 12.5", entries["second.Small.Long"][1])
        self.assertNotIn("second.Small.A", entries)
        self.assertNotIn("second.Small.B", entries)
        self.assertIn("second.Small.1of3", entries)
        self.assertTrue(all(name.startswith("second.") for name in entries))
        cases = [c for flt, _ in entries.values() for c in flt]
        self.assertEqual(len(cases), len(set(cases)), cases)
        self.assertEqual(len(cases), 15)
        # The label is in the entries' names only: each entry runs the program's own cases, the same
        # as the entry of that name under another label (a grouped one and a suite's single one too).
        plain_folder = os.path.join(self.folder, "plain")
        os.mkdir(plain_folder)
        run, plain_out = run_script(plain_folder, planted_program(plain_folder, LISTING))
        self.assertEqual(run.returncode, 0, run.stderr)
        plain = {"second." + name[len("planted."):]: flt for name, (flt, _) in parsed(plain_out).items()}
        self.assertEqual({name: flt for name, (flt, _) in entries.items()}, plain)

    def test_the_listing_is_asked_as_a_run_of_the_entries_runs_the_program(self):
        # The program lists its cases only in the entries' folder, with their environment (each value,
        # the first too, a value holding "=" whole, values handed over those the build inherited) on
        # top of the one the build runs in, and with the disabled cases asked for, as each entry runs it.
        path = planted_script(self.folder, "import os, sys\n"
                              "ok = (os.path.realpath(os.getcwd()) == os.path.realpath(%r)\n"
                              "      and os.environ.get('QT_QPA_PLATFORM') == 'offscreen'\n"
                              "      and os.environ.get('QX_DIST_DIR') == '/d' and os.environ.get('QX_PAIR') == 'a=b'\n"
                              "      and os.environ.get('QX_INHERITED') == 'kept'\n"
                              "      and '--gtest_also_run_disabled_tests' in sys.argv)\n"
                              "sys.stdout.write(%r if ok else '')\nsys.exit(0 if ok else 4)\n" % (self.folder, LISTING))
        run, out = run_script(self.folder, path, env=ENV + ("QX_PAIR=a=b",),
                              inherited={"QX_INHERITED": "kept", "QX_DIST_DIR": "/inherited", "QT_QPA_PLATFORM": "xcb"})
        self.assertEqual(run.returncode, 0, run.stderr)
        entries = parsed(out)
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertEqual(text.split("\n", 1)[0],
                         "# The CTest entries of program (15 cases in %d entries), written when it linked." % len(entries))
        adds = [line for line in text.split("\n") if line.startswith("add_test(")]
        self.assertEqual(len(adds), len(entries))
        for line in adds:
            self.assertTrue(line.endswith(" --gtest_also_run_disabled_tests)"), line)
        for name, (_, props) in entries.items():
            self.assertIn("WORKING_DIRECTORY [[%s]]" % self.folder, props, name)

    def test_typed_suites_blank_lines_costs_lines_and_the_defaults(self):
        # A typed suite's line carries a comment; a blank line ends no suite; a costs line of one
        # word or three is no cost, one aligned by several blanks is, and so is one on the list's first
        # line, before any comment; a suite whose every case has
        # a cost is only entries of one; without --group a suite runs eight to an entry, without
        # --env they carry none.
        listing = ("Typed/0.  # TypeParam = int\n  First\n  Second\n\n  Third\n"
                   "Nine.\n" + "".join("  %s\n" % c for c in "ABCDEFGHI") +
                   "Eight.\n" + "".join("  %s\n" % c for c in "ABCDEFGHI") +
                   "Heavy.\n  X\n  Y\n")
        costs = "t.Eight.I 2.5\n# the costs\nt.Nine.B\nt.Nine.C 4.0 extra\nt.Heavy.X 3.0\nt.Heavy.Y    4.5\n"
        run, out = run_script(self.folder, planted_program(self.folder, listing), group=None, costs_text=costs,
                              label="t", env=())
        self.assertEqual(run.returncode, 0, run.stderr)
        written = parsed(out)
        entries = {name: flt for name, (flt, _) in written.items()}
        self.assertEqual(entries, {
            "t.Typed/0.1of1": ["Typed/0.First", "Typed/0.Second", "Typed/0.Third"],
            "t.Nine.1of2": ["Nine." + c for c in "ABCD"],
            "t.Nine.2of2": ["Nine." + c for c in "EFGHI"],
            "t.Eight.I": ["Eight.I"],
            "t.Eight.1of1": ["Eight." + c for c in "ABCDEFGH"],
            "t.Heavy.X": ["Heavy.X"],
            "t.Heavy.Y": ["Heavy.Y"],
        })
        costs_written = {name: re.findall(r"\bCOST (\S+) ", props) for name, (_, props) in written.items()}
        self.assertEqual({name: c for name, c in costs_written.items() if c},
                         {"t.Eight.I": ["2.5"], "t.Heavy.X": ["3.0"], "t.Heavy.Y": ["4.5"]})
        for name, (_, props) in written.items():
            self.assertIn("ENVIRONMENT [[]] ", props, name)

    def test_a_call_missing_an_argument_or_giving_an_unknown_one_is_refused_by_name(self):
        # A build rule that lost an argument, or misspelt one, is refused as such, before any entry
        # is written with a value of none (a TIMEOUT of "None") or the program listed elsewhere.
        program = planted_program(self.folder, LISTING)
        costs = os.path.join(self.folder, "costs.txt")
        with open(costs, "w", encoding="utf-8") as f:
            f.write(COSTS)
        out = os.path.join(self.folder, "entries.cmake")
        given = {"--program": program, "--out": out, "--label": "planted", "--runner": "/the/runner",
                 "--timeout": "300", "--costs": costs, "--workdir": self.folder}
        calls = [("without " + name, [a for n, v in given.items() if n != name for a in (n, v)],
                  "the following arguments are required: " + name) for name in given]
        calls.append(("with --grup", [a for n, v in given.items() for a in (n, v)] + ["--grup", "4"],
                      "unrecognized arguments: --grup 4"))
        for what, args, said in calls:
            with self.subTest(what):
                run = subprocess.run([sys.executable, SCRIPT] + args, capture_output=True, text=True)
                self.assertEqual(run.returncode, 2, run.stderr)
                self.assertIn(said, run.stderr)
                self.assertEqual([f for f in os.listdir(self.folder) if f.startswith("entries")], [])

    def test_a_suites_cases_keep_the_listings_order_in_the_written_file(self):
        # Cases listed out of the order of their names: the costed ones keep entries of their own in
        # the listing's order, before the entries of the rest, whose cases run in that order too. The
        # file holds its header line and the entries' lines, nothing else.
        listing = "Order.\n  Zeta\n  Slow2\n  Alpha\n  Mid\n  Slow1\n  Beta\n  Gamma\n"
        run, out = run_script(self.folder, planted_program(self.folder, listing), group=3,
                              costs_text="planted.Order.Slow1 6.0\nplanted.Order.Slow2 5.0\n")
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual([(name, flt) for name, (flt, _) in parsed(out).items()], [
            ("planted.Order.Slow2", ["Order.Slow2"]),
            ("planted.Order.Slow1", ["Order.Slow1"]),
            ("planted.Order.1of2", ["Order.Zeta", "Order.Alpha"]),
            ("planted.Order.2of2", ["Order.Mid", "Order.Beta", "Order.Gamma"]),
        ])
        with open(out, encoding="utf-8") as f:
            lines = f.read().split("\n")
        self.assertEqual(lines[-1], "")
        self.assertEqual([line.split("(", 1)[0] for line in lines[1:-1]], ["add_test", "set_tests_properties"] * 4)

    def test_a_costs_list_in_utf8_is_read_in_any_locale(self):
        # The project's list may say why a case is long in Chinese; a shell in the C locale, its
        # coercion to UTF-8 off, reads files as ASCII by default.
        run, out = run_script(self.folder, planted_program(self.folder, LISTING),
                              costs_text="# 最长的用例\nplanted.Small.Long 12.5\n",
                              inherited={"LC_ALL": "C", "PYTHONCOERCECLOCALE": "0", "PYTHONUTF8": "0"})
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertIn("COST 12.5", parsed(out)["planted.Small.Long"][1])

    def test_a_program_slow_to_list_its_cases_is_waited_for(self):
        # A test program on a loaded build machine takes seconds to load its libraries before it lists.
        path = planted_script(self.folder, "import sys, time\ntime.sleep(2)\nsys.stdout.write(%r)\n" % LISTING)
        run, out = run_script(self.folder, path)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertEqual(len([c for flt, _ in parsed(out).values() for c in flt]), 15)

    def test_a_case_listed_before_any_suite_writes_nothing(self):
        run, out = run_script(self.folder, planted_program(self.folder, "  Orphan  # GetParam() = 1\nSmall.\n  A\n"))
        self.assertNotEqual(run.returncode, 0)
        self.assertIn("program listed a case before any suite: '  Orphan  # GetParam() = 1'", run.stderr)
        self.assertFalse(os.path.exists(out))

    def test_a_listing_that_fails_writes_nothing_and_says_what_the_program_said(self):
        # (how the program ends, the code said) -- a program killed by a signal has listed its
        # cases whole no more than one that exits with an error, GoogleTest's own 1 among them.
        for ending, code in (("sys.exit(1)", "1"), ("sys.exit(3)", "3"),
                             ("os.kill(os.getpid(), signal.SIGABRT)", "-6")):
            with self.subTest(ending):
                path = planted_script(self.folder, "import os, signal, sys\n"
                                      "sys.stdout.write(%r)\nsys.stdout.flush()\n"
                                      "sys.stderr.write('no database here\\n')\nsys.stderr.flush()\n%s\n"
                                      % (LISTING, ending))
                run, out = run_script(self.folder, path)
                self.assertNotEqual(run.returncode, 0)
                self.assertIn("listing the cases of %s failed (%s):\n%s" % (path, code, LISTING), run.stderr)
                self.assertIn("no database here", run.stderr)
                self.assertEqual([f for f in os.listdir(self.folder) if f.startswith("entries")], [])

    def test_new_entries_replace_the_old_whole(self):
        # CTest may be reading the old entries while a build writes new ones: the old file is
        # replaced, not written over, and what a write stopped earlier left behind is not taken in.
        out = os.path.join(self.folder, "entries.cmake")
        with open(out, "w", encoding="utf-8") as f:
            f.write("# the old entries\n")
        with open(out + ".tmp", "w", encoding="utf-8") as f:
            f.write("add_test(Stale.Entry)\n")
        with open(out, encoding="utf-8") as reader:
            run, _ = run_script(self.folder, planted_program(self.folder, LISTING))
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertEqual(reader.read(), "# the old entries\n")
        with open(out, encoding="utf-8") as f:
            text = f.read()
        self.assertTrue(text.startswith("# The CTest entries of program (15 cases in "), text)
        self.assertNotIn("Stale", text)
        self.assertEqual([f for f in os.listdir(self.folder) if f.startswith("entries")], ["entries.cmake"])

    def test_the_written_file_is_read_by_cmake(self):
        # A name holding runs of both "]]" and "]=]" needs a bracket longer than either.
        run, out = run_script(self.folder, planted_program(self.folder, LISTING + "Runs.\n  Both]]And]=]Here\n"))
        self.assertEqual(run.returncode, 0, run.stderr)
        probe = os.path.join(self.folder, "probe.cmake")
        with open(probe, "w", encoding="utf-8") as f:
            f.write("function(add_test name)\n  message(STATUS \"entry ${name}\")\nendfunction()\n"
                    "function(set_tests_properties)\nendfunction()\ninclude(\"%s\")\n" % out)
        cm = subprocess.run(["cmake", "-P", probe], capture_output=True, text=True)
        self.assertEqual(cm.returncode, 0, cm.stderr)
        self.assertIn("entry planted.Odd.Name]]Here\n", cm.stdout)
        self.assertIn("entry planted.Runs.Both]]And]=]Here\n", cm.stdout)
        self.assertEqual(cm.stdout.count("-- entry "), len(parsed(out)))

    @unittest.skipIf(RUNNER is None, "no runner given")
    def test_ctest_runs_every_case_once_in_its_folder_with_its_environment(self):
        # The planted program lists its cases, and when run for some records what it was asked and
        # where; Single.Only and Small.B skip themselves.
        log = os.path.join(self.folder, "runs.jsonl")
        path = planted_script(self.folder, "import json, os, sys\n"
                              "if '--gtest_list_tests' in sys.argv:\n    sys.stdout.write(%r)\n    sys.exit(0)\n"
                              "with open(%r, 'a') as f:\n"
                              "    f.write(json.dumps({'args': sys.argv[1:], 'cwd': os.getcwd(),\n"
                              "                        'env': [os.environ.get(n) for n in %r]}) + '\\n')\n"
                              "for a in sys.argv[1:]:\n"
                              "    if a.startswith('--gtest_filter='):\n"
                              "        for case in a[len('--gtest_filter='):].split(':'):\n"
                              "            print(('[  SKIPPED ] ' if case in %r else '[       OK ] ') + case)\n"
                              "print('[==========] the cases ran.')\n"
                              % (LISTING, log, ("QT_QPA_PLATFORM", "QX_DIST_DIR"), ("Single.Only", "Small.B")))
        run, out = run_script(self.folder, path, runner=RUNNER)
        self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(self.folder, "CTestTestfile.cmake"), "w", encoding="utf-8") as f:
            f.write("include(\"%s\")\n" % out)
        ct = subprocess.run(["ctest", "--test-dir", self.folder, "--output-on-failure"], capture_output=True, text=True)
        self.assertEqual(ct.returncode, 0, ct.stdout + ct.stderr)
        with open(log, encoding="utf-8") as f:
            runs = [json.loads(line) for line in f]
        self.assertEqual(len(runs), len(parsed(out, RUNNER)))
        ran = []
        for r in runs:
            self.assertEqual(len(r["args"]), 2, r)
            self.assertTrue(r["args"][0].startswith("--gtest_filter="), r)
            self.assertEqual(r["args"][1], "--gtest_also_run_disabled_tests")
            self.assertEqual(os.path.realpath(r["cwd"]), os.path.realpath(self.folder))
            self.assertEqual(r["env"], ["offscreen", "/d"])
            ran += r["args"][0][len("--gtest_filter="):].split(":")
        self.assertCountEqual(ran, ["Small." + c for c in "ABCDEFGHIJ"] + [
            "Small.Long", "Single.Only", "Walk/Steps.Each/Open", "Walk/Steps.Each/Save", "Odd.Name]]Here"])
        # An entry of one case that skips is said skipped; an entry of several, one of them skipped, passed.
        said = {m.group(1): m.group(2) for m in re.finditer(r"Test +#\d+: (\S+) \.*\W*(Passed|Skipped)", ct.stdout)}
        self.assertEqual(len(said), len(runs), ct.stdout)
        self.assertEqual(said.get("planted.Single.Only"), "Skipped", ct.stdout)
        self.assertEqual(said.get("planted.Small.1of3"), "Passed", ct.stdout)
        self.assertEqual(list(said.values()).count("Skipped"), 1, ct.stdout)

    @unittest.skipIf(RUNNER is None, "no runner given")
    def test_two_programs_with_a_suite_of_one_name_keep_their_entries_apart(self):
        # Two programs, each in its folder under its label, list the same suite and cases: CTest
        # lists every entry once, each with its own program's folder and label, and a run of one
        # label runs that program's cases alone, in its folder.
        listing = "Shared.\n  A\n  B\nAlone.\n  Only\n"
        outs = {}
        for label in ("first", "second"):
            folder = os.path.join(self.folder, label)
            os.mkdir(folder)
            path = planted_script(folder, "import os, sys\n"
                                  "if '--gtest_list_tests' in sys.argv:\n    sys.stdout.write(%r)\n    sys.exit(0)\n"
                                  "with open(os.path.join(%r, 'runs'), 'a') as f:\n"
                                  "    f.write(os.path.realpath(os.getcwd()) + ' ' + sys.argv[1] + '\\n')\n"
                                  "print('[==========] the cases ran.')\n"
                                  % (listing, self.folder))
            run, outs[label] = run_script(folder, path, label=label, costs_text="", runner=RUNNER)
            self.assertEqual(run.returncode, 0, run.stderr)
        with open(os.path.join(self.folder, "CTestTestfile.cmake"), "w", encoding="utf-8") as f:
            f.write("".join("include(\"%s\")\n" % out for out in outs.values()))
        shown = subprocess.run(["ctest", "--test-dir", self.folder, "--show-only=json-v1"], capture_output=True,
                               text=True)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        listed = {}
        for t in json.loads(shown.stdout)["tests"]:
            props = {p["name"]: p["value"] for p in t["properties"]}
            self.assertNotIn(t["name"], listed)
            listed[t["name"]] = (props["LABELS"], os.path.basename(props["WORKING_DIRECTORY"]))
        self.assertEqual(listed, {"%s.%s" % (label, name): ([label], label)
                                  for label in ("first", "second") for name in ("Shared.1of1", "Alone.Only")})
        ct = subprocess.run(["ctest", "--test-dir", self.folder, "-L", "^second$"], capture_output=True, text=True)
        self.assertEqual(ct.returncode, 0, ct.stdout + ct.stderr)
        with open(os.path.join(self.folder, "runs"), encoding="utf-8") as f:
            runs = sorted(f.read().split("\n")[:-1])
        second = os.path.realpath(os.path.join(self.folder, "second"))
        self.assertEqual(runs, [second + " --gtest_filter=Alone.Only", second + " --gtest_filter=Shared.A:Shared.B"])


if __name__ == "__main__":
    unittest.main()
