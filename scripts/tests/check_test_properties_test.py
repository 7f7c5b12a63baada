#!/usr/bin/env python3
"""scripts/check-test-properties over small planted build folders: a folder whose every test
carries its time limit and environment under a name of its own passes; a test without its limit
or its environment, named by a printed value, or under a name another test has too, fails the
check, and every such name is listed.

Usage: check_test_properties_test.py [path of check-test-properties]
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import script_under_test  # noqa: E402

SCRIPT = script_under_test("check-test-properties")
ENV = "QT_QPA_PLATFORM=offscreen;QX_DIST_DIR=/nowhere/dist"


def test_entry(name, timeout=300, env=ENV):
    """The lines of a CTest file that register `name` with the given properties (None: not set)."""
    lines = ["add_test([=[%s]=] /bin/true)" % name]
    props = []
    if timeout is not None:
        props.append("TIMEOUT %d" % timeout)
    if env is not None:
        props.append('ENVIRONMENT "%s"' % env)
    if props:
        lines.append("set_tests_properties([=[%s]=] PROPERTIES %s)" % (name, " ".join(props)))
    return "\n".join(lines) + "\n"


def check(entries, stderr=False, folders=None):
    """Runs the check over a build folder that lists `entries`, and the entries of each of its
    `folders` ({name: entries}) in a folder of that name, as CMake lists a subdirectory's; answers
    its exit code and output (and what it wrote to the error output alone, when `stderr`)."""
    with tempfile.TemporaryDirectory() as build:
        folders = folders or {}
        with open(os.path.join(build, "CTestTestfile.cmake"), "w") as f:
            f.write("".join(entries) + "".join('subdirs("%s")\n' % name for name in folders))
        for name, inner in folders.items():
            os.mkdir(os.path.join(build, name))
            with open(os.path.join(build, name, "CTestTestfile.cmake"), "w") as f:
                f.write("".join(inner))
        done = subprocess.run(["bash", SCRIPT, build], capture_output=True, text=True)
        if stderr:
            return done.returncode, done.stdout + done.stderr, done.stderr
        return done.returncode, done.stdout + done.stderr


class CheckTestProperties(unittest.TestCase):
    def test_tests_with_their_limit_and_environment_pass(self):
        code, out = check([test_entry("Suite.One"), test_entry("Cases/Suite.Two/Named")])
        self.assertEqual(code, 0, out)
        self.assertIn("all 2 tests", out)

    def test_a_test_without_its_limit_or_environment_fails_and_is_named(self):
        cases = [
            ("no time limit", test_entry("Suite.Bare", timeout=None)),
            ("no environment", test_entry("Suite.Bare", env=None)),
            ("no offscreen platform", test_entry("Suite.Bare", env="QX_DIST_DIR=/nowhere/dist")),
            ("no program folder", test_entry("Suite.Bare", env="QT_QPA_PLATFORM=offscreen")),
        ]
        for what, entry in cases:
            with self.subTest(what):
                code, out = check([test_entry("Suite.Good"), entry])
                self.assertEqual(code, 1, out)
                self.assertIn("Suite.Bare", out)
                self.assertNotIn("Suite.Good", out)

    def test_tests_without_their_limit_are_said_on_the_error_output_twenty_by_name(self):
        # Twenty-one tests lack their limit or environment, among one that has both: what is wrong,
        # the first twenty names in CTest's order and how many of all, all on the error output.
        bare = ["Suite.Bare%02d" % i for i in range(21)]
        code, out, err = check([test_entry("Suite.Good")] + [test_entry(name, timeout=None if i % 2 else 300,
                                                                          env=None if i % 2 == 0 else ENV)
                                                             for i, name in enumerate(bare)], stderr=True)
        self.assertEqual(code, 1, out)
        self.assertEqual(err, "check-test-properties: these tests lack a time limit or their environment:\n"
                         + "".join(name + "\n" for name in bare[:20]) + "(21 of 22)\n")
        self.assertEqual(out, err)

    def test_names_that_carry_a_printed_value_fail_and_twenty_are_listed(self):
        # A printed value holds spaces, or a comment's '#', or both; the first test CTest lists is
        # one of them, and lacks its time limit as well. All is said on the error output: what is
        # wrong, the first twenty names in CTest's order, how many of all, and what to do.
        kinds = ["%d-byte object <%02X 7F>", "%d#%02X", "%d-byte object <%02X # 7F>"]
        printed = ["Walk/Case.Step/" + kinds[i % 3] % (i, i) for i in range(21)]
        code, out, err = check([test_entry(printed[0], timeout=None), test_entry("Suite.Good")]
                               + [test_entry(name) for name in printed[1:]], stderr=True)
        self.assertEqual(code, 1, out)
        self.assertEqual(err, "check-test-properties: these tests' names carry a printed value, not a name of "
                         "their own:\n" + "".join(name + "\n" for name in printed[:20])
                         + "(21 of 22): give the suite a name generator\n")
        self.assertEqual(out, err)

    def test_a_list_longer_than_a_pipe_holds_still_gets_its_verdict(self):
        # Two thousand long names: more than a pipe holds, so a listing cut off after twenty lines
        # must not end the check by SIGPIPE (141) in place of its own failure.
        long = "Walk/Case.Step/%d-byte object <" + "7F " * 30 + "# 00>"
        for what, entries, head in [
                ("printed values", [test_entry(long % i) for i in range(2000)], "carry a printed value"),
                ("no time limit", [test_entry("Suite.Bare%d_%s" % (i, "x" * 90), timeout=None)
                                   for i in range(2000)], "lack a time limit")]:
            with self.subTest(what):
                code, out = check(entries)
                self.assertEqual(code, 1, out)
                self.assertIn(head, out)
                self.assertIn("(2000 of 2000)", out)

    def test_a_name_given_to_two_tests_fails_and_is_named(self):
        # Two programs' folders each list an entry of one name (as two programs holding a suite of one
        # name would), beside names of their own: the check fails and names the one given twice,
        # once; with the names made the programs' own it passes.
        code, out, err = check([test_entry("Suite.Good")], stderr=True, folders={
            "business": [test_entry("PrepaymentRules.1of1"), test_entry("business.Own.1of1")],
            "qysdsyj": [test_entry("PrepaymentRules.1of1"), test_entry("qysdsyj.Own.1of1")]})
        self.assertEqual(code, 1, out)
        self.assertEqual(err, "check-test-properties: these names are given to more than one test:\n"
                         "PrepaymentRules.1of1\n(1 names): name each program's entries after its label\n")
        code, out = check([test_entry("Suite.Good")], folders={
            "business": [test_entry("business.PrepaymentRules.1of1")],
            "qysdsyj": [test_entry("qysdsyj.PrepaymentRules.1of1")]})
        self.assertEqual(code, 0, out)
        self.assertIn("all 3 tests", out)

    def test_a_folder_that_lists_no_test_fails(self):
        code, out = check([])
        self.assertEqual(code, 1, out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
