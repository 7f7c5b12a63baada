#!/usr/bin/env python3
"""scripts/check-untracked over a small git checkout: a file written into the sources after the
list was taken fails it by name, and so does a tracked file the run changed, changed again or
removed; files there before, tracked files changed before the run and files in a configured build
folder do not.

Usage: check_untracked_test.py [path of check-untracked]
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import script_under_test  # noqa: E402

SCRIPT = script_under_test("check-untracked")


def write(root, rel, text="x\n"):
    path = os.path.join(root, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)


def check(*args):
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr


class CheckUntracked(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        subprocess.run(["git", "init", "-q", self.root], check=True)
        write(self.root, "lib/a.cpp")
        write(self.root, "lib/b.cpp")
        write(self.root, "lib/c.cpp")
        subprocess.run(["git", "-C", self.root, "add", "."], check=True)
        subprocess.run(["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "a"],
                       check=True)
        write(self.root, "notes.txt")  # untracked before the run
        write(self.root, "out/CMakeCache.txt")

    def tearDown(self):
        self.dir.cleanup()

    def test_only_new_files_outside_build_folders_fail(self):
        code, before, _ = check("--list", self.root)
        self.assertEqual(code, 0)
        self.assertEqual(before.split(), ["notes.txt"])
        write(self.root, "out/tests/result.xml")
        write(self.root, "notes.txt", "more\n")
        self.assertEqual(check("--since", before, self.root)[0], 0)
        write(self.root, "TFrm::btnSaveClick (reaches x)")
        write(self.root, "lib/tmp/left.db")
        code, _, err = check("--since", before, self.root)
        self.assertEqual(code, 1)
        self.assertIn("TFrm::btnSaveClick (reaches x)", err)
        self.assertIn("lib/tmp/left.db", err)
        self.assertNotIn("notes.txt", err)

    def test_tracked_files_the_run_changes_fail(self):
        write(self.root, "lib/a.cpp", "the developer's edit\n")
        code, before, _ = check("--list", self.root)
        self.assertEqual(code, 0)
        self.assertEqual(sorted(line.split("\t")[0] for line in before.split("\n") if line), ["lib/a.cpp", "notes.txt"])
        self.assertEqual(check("--since", before, self.root)[0], 0)
        # The developer's edit changed past its first byte is seen too.
        for rel, change in [("lib/b.cpp", "written"), ("lib/a.cpp", "written again"), ("lib/c.cpp", None),
                            ("lib/a.cpp", "x\n"), ("lib/a.cpp", "the developer's EDIT\n")]:
            with self.subTest(rel=rel, change=change):
                if change is None:
                    os.remove(os.path.join(self.root, rel))
                else:
                    write(self.root, rel, change)
                code, _, err = check("--since", before, self.root)
                self.assertEqual(code, 1)
                self.assertIn("changed these tracked files", err)
                self.assertIn(rel, err)
                self.assertNotIn("notes.txt", err)
                subprocess.run(["git", "-C", self.root, "checkout", "-q", "--", "lib/b.cpp", "lib/c.cpp"], check=True)
                write(self.root, "lib/a.cpp", "the developer's edit\n")
        self.assertEqual(check("--since", before, self.root)[0], 0)

    def test_outside_a_checkout_nothing_is_compared(self):
        with tempfile.TemporaryDirectory() as bare:
            write(bare, "a.txt")
            self.assertEqual(check("--since", "", bare)[0], 0)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
