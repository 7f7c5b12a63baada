#!/usr/bin/env python3
"""scripts/check-untracked over a small git checkout: a file written into the sources after the
list was taken fails it by name, and so does a tracked file the run changed, changed again or
removed; files there before, tracked files changed before the run and files in a configured build
folder do not.

Usage: check_untracked_test.py [path of check-untracked]
"""
import hashlib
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


def check(*args, env=None):
    """Runs the script with `args`, its environment `env` when given; answers its exit code and output."""
    done = subprocess.run([sys.executable, SCRIPT, *args], capture_output=True, text=True, env=env)
    return done.returncode, done.stdout, done.stderr


class CheckUntracked(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.root = self.dir.name
        subprocess.run(["git", "init", "-q", self.root], check=True)
        write(self.root, "lib/a.cpp")
        write(self.root, "lib/b.cpp")
        write(self.root, "lib/c.cpp")
        write(self.root, "m")  # a name of one letter: git's entry for it is four characters long
        subprocess.run(["git", "-C", self.root, "add", "."], check=True)
        subprocess.run(["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "a"],
                       check=True)
        write(self.root, "notes.txt")  # untracked before the run
        write(self.root, "out/CMakeCache.txt")

    def tearDown(self):
        self.dir.cleanup()

    def test_only_new_files_outside_build_folders_fail(self):
        # A build folder configured inside a source folder, and a tracked file in the top one.
        write(self.root, "out/keep.txt", "kept\n")
        subprocess.run(["git", "-C", self.root, "add", "-f", "out/keep.txt"], check=True)
        subprocess.run(["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "k"],
                       check=True)
        write(self.root, "lib/build/CMakeCache.txt")
        code, before, _ = check("--list", self.root)
        self.assertEqual(code, 0)
        self.assertEqual(before.split(), ["notes.txt"])
        write(self.root, "out/tests/result.xml")
        write(self.root, "out/keep.txt", "written by the build\n")
        write(self.root, "lib/build/tests/deep/result.xml")
        write(self.root, "notes.txt", "more\n")
        self.assertEqual(check("--since", before, self.root)[0], 0)
        write(self.root, "TFrm::btnSaveClick (reaches x)")
        write(self.root, "lib/tmp/left.db")
        code, _, err = check("--since", before, self.root)
        self.assertEqual(code, 1)
        self.assertIn("TFrm::btnSaveClick (reaches x)", err)
        self.assertIn("lib/tmp/left.db", err)
        self.assertNotIn("notes.txt", err)
        self.assertNotIn("changed these tracked files", err)

    def test_tracked_files_the_run_changes_fail(self):
        # The developer edited a file, added a new one to the index and has git colour its status
        # always: the list still holds git's plain words.
        write(self.root, "lib/a.cpp", "the developer's edit\n")
        write(self.root, "lib/added.cpp", "added\n")
        subprocess.run(["git", "-C", self.root, "add", "lib/added.cpp"], check=True)
        subprocess.run(["git", "-C", self.root, "config", "color.status", "always"], check=True)
        code, before, _ = check("--list", self.root)
        self.assertEqual(code, 0)
        # A changed file is listed with the SHA-256 of what it holds, which any later change alters.
        self.assertEqual(before, "lib/a.cpp\t%s\nlib/added.cpp\t%s\nnotes.txt\n" % (
            hashlib.sha256(b"the developer's edit\n").hexdigest(), hashlib.sha256(b"added\n").hexdigest()))
        self.assertEqual(check("--since", before, self.root)[0], 0)
        # The developer's edit changed past its first byte is seen too.
        for rel, change in [("lib/b.cpp", "written"), ("lib/a.cpp", "written again"), ("lib/c.cpp", None),
                            ("lib/a.cpp", "x\n"), ("lib/a.cpp", "the developer's EDIT\n"),
                            ("lib/added.cpp", "written"), ("m", "written")]:
            with self.subTest(rel=rel, change=change):
                if change is None:
                    os.remove(os.path.join(self.root, rel))
                else:
                    write(self.root, rel, change)
                code, _, err = check("--since", before, self.root)
                self.assertEqual(code, 1)
                # Nothing was written: only the changed files are said.
                self.assertTrue(err.startswith("check-untracked: the build and the tests changed these tracked files:\n"),
                                err)
                self.assertIn(rel, err)
                self.assertNotIn("notes.txt", err)
                subprocess.run(["git", "-C", self.root, "checkout", "-q", "--", "lib/b.cpp", "lib/c.cpp", "m"], check=True)
                write(self.root, "lib/a.cpp", "the developer's edit\n")
                write(self.root, "lib/added.cpp", "added\n")
        self.assertEqual(check("--since", before, self.root)[0], 0)

    def test_a_tracked_file_removed_emptied_or_made_a_folder_before_the_run_fails_when_the_run_alters_it(self):
        # The developer removed lib/c.cpp, put an empty folder where lib/b.cpp was and emptied lib/a.cpp.
        def as_the_developer_left_it():
            for rel in ("lib/a.cpp", "lib/b.cpp", "lib/c.cpp"):
                path = os.path.join(self.root, rel)
                if os.path.isdir(path):
                    os.rmdir(path)
                elif os.path.exists(path):
                    os.remove(path)
            os.mkdir(os.path.join(self.root, "lib/b.cpp"))
            write(self.root, "lib/a.cpp", "")

        as_the_developer_left_it()
        code, before, err = check("--list", self.root)
        self.assertEqual(code, 0, err)
        self.assertEqual(check("--since", before, self.root)[0], 0)
        # A folder and an empty file are told apart, the one in the other's place either way round.
        for rel, change in [("lib/c.cpp", "empty file"), ("lib/c.cpp", "empty folder"), ("lib/b.cpp", "folder removed"),
                            ("lib/b.cpp", "empty file"), ("lib/a.cpp", "empty folder")]:
            with self.subTest(rel=rel, change=change):
                path = os.path.join(self.root, rel)
                if os.path.isdir(path):
                    os.rmdir(path)
                elif os.path.exists(path):
                    os.remove(path)
                if change == "empty file":
                    write(self.root, rel, "")
                elif change == "empty folder":
                    os.mkdir(path)
                code, _, err = check("--since", before, self.root)
                self.assertEqual(code, 1, err)
                self.assertIn("changed these tracked files:\n  " + rel + "\n", err)
                as_the_developer_left_it()
        self.assertEqual(check("--since", before, self.root)[0], 0)

    def test_a_rename_or_copy_is_listed_by_its_new_name(self):
        git = ["git", "-C", self.root]
        subprocess.run(git + ["config", "status.renames", "copies"], check=True)
        write(self.root, "lib/b.cpp", "".join("line %d\n" % i for i in range(50)))
        write(self.root, "lib/c.cpp", "".join("row %d\n" % i for i in range(50)))
        write(self.root, "lib/d.cpp", "".join("entry %d\n" % i for i in range(50)))
        subprocess.run(git + ["add", "lib"], check=True)
        subprocess.run(git + ["-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "b"], check=True)
        subprocess.run(git + ["mv", "lib/b.cpp", "lib/renamed.cpp"], check=True)
        with open(os.path.join(self.root, "lib/c.cpp"), "a") as f:
            f.write("changed\n")
        subprocess.run(["cp", os.path.join(self.root, "lib/c.cpp"), os.path.join(self.root, "lib/copied.cpp")], check=True)
        subprocess.run(git + ["add", "lib"], check=True)
        # A rename in the work tree alone: the file moved by hand, its new name only meant to be added.
        os.rename(os.path.join(self.root, "lib/d.cpp"), os.path.join(self.root, "lib/moved.cpp"))
        subprocess.run(git + ["add", "--intent-to-add", "lib/moved.cpp"], check=True)
        status = subprocess.run(git + ["status", "--porcelain"], capture_output=True, text=True, check=True).stdout
        self.assertIn("R  lib/b.cpp -> lib/renamed.cpp", status)
        self.assertIn("C  lib/c.cpp -> lib/copied.cpp", status)
        self.assertIn(" R lib/d.cpp -> lib/moved.cpp", status)
        code, before, _ = check("--list", self.root)
        self.assertEqual(code, 0)
        self.assertEqual(sorted(line.split("\t")[0] for line in before.split("\n") if line),
                         ["lib/c.cpp", "lib/copied.cpp", "lib/moved.cpp", "lib/renamed.cpp", "notes.txt"])
        self.assertEqual(check("--since", before, self.root)[0], 0)

    def test_each_list_names_twenty_and_counts_them_all(self):
        for i in range(21):
            write(self.root, "lib/t%02d.cpp" % i)
        subprocess.run(["git", "-C", self.root, "add", "lib"], check=True)
        subprocess.run(["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "t"],
                       check=True)
        code, before, _ = check("--list", self.root)
        self.assertEqual(code, 0)
        for i in range(21):
            write(self.root, "lib/t%02d.cpp" % i, "changed\n")
            write(self.root, "n%02d" % i if i else "n")
        code, _, err = check("--since", before, self.root)
        self.assertEqual(code, 1)
        written, changed = err.split("changed these tracked files:")
        self.assertIn("\n  n\n", written)
        for i in range(20):
            if i:
                self.assertIn("\n  n%02d\n" % i, written)
            self.assertIn("\n  lib/t%02d.cpp\n" % i, changed)
        self.assertNotIn("n20", written)
        self.assertNotIn("lib/t20.cpp", changed)
        self.assertIn("(21 files): write them", written)
        self.assertIn("(21 files): a run reads", changed)

    def test_what_is_said_of_files_written_changed_and_put_back(self):
        # The developer edited four tracked files before the run; the run put each back as the
        # commit holds it, changed another and wrote a new file. Both lists are said whole on the
        # error output, the files put back after those changed, in the order of their names.
        for rel in ("lib/d.cpp", "lib/e.cpp"):
            write(self.root, rel)
        subprocess.run(["git", "-C", self.root, "add", "lib"], check=True)
        subprocess.run(["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "d"],
                       check=True)
        edited = ["lib/a.cpp", "lib/c.cpp", "lib/d.cpp", "lib/e.cpp"]
        for rel in edited:
            write(self.root, rel, "the developer's edit\n")
        code, before, _ = check("--list", self.root)
        self.assertEqual(code, 0)
        for rel in edited:
            write(self.root, rel)
        write(self.root, "lib/b.cpp", "written\n")
        write(self.root, "lib/new.txt")
        code, out, err = check("--since", before, self.root)
        self.assertEqual((code, out), (1, ""))
        self.assertEqual(err, "check-untracked: the build and the tests wrote these files into the sources:\n"
                              "  lib/new.txt\n"
                              "(1 files): write them into the build folder or a temporary one\n"
                              "check-untracked: the build and the tests changed these tracked files:\n"
                              "  lib/b.cpp\n  lib/a.cpp\n  lib/c.cpp\n  lib/d.cpp\n  lib/e.cpp\n"
                              "(5 files): a run reads the sources and writes only in its own folders\n")

    def test_a_file_name_in_another_encoding_is_listed_and_named(self):
        # A name written in GBK is no UTF-8: the list is still taken, and a file of such a name
        # written by the run is named with a mark where each byte could not be read.
        with open(os.path.join(os.fsencode(self.root), b"\xd6\xd0.txt"), "w") as f:
            f.write("before the run\n")
        code, before, err = check("--list", self.root)
        self.assertEqual(code, 0, err)
        self.assertEqual(check("--since", before, self.root)[0], 0)
        with open(os.path.join(os.fsencode(self.root), b"lib/\xce\xc4.txt"), "w") as f:
            f.write("written by the run\n")
        code, _, err = check("--since", before, self.root)
        self.assertEqual(code, 1, err)
        self.assertIn("the sources:\n  lib/\ufffd\ufffd.txt\n(1 files)", err)

    def test_a_file_name_with_blanks_at_its_ends_is_named_whole(self):
        # The developer edited a tracked file whose name ends in a blank, and a folder holds a
        # macOS icon file, named "Icon" and a carriage return; the run changes the edited file
        # again and writes a file whose name begins with a blank.
        write(self.root, "lib/edge.cpp ", "committed\n")
        subprocess.run(["git", "-C", self.root, "add", "lib"], check=True)
        subprocess.run(["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "e"],
                       check=True)
        write(self.root, "lib/edge.cpp ", "the developer's edit\n")
        write(self.root, "lib/Icon\r", "")
        # Taken as the shell takes it, its carriage return kept (a text pipe would read it as a line end).
        listed = subprocess.run([sys.executable, SCRIPT, "--list", self.root], capture_output=True)
        self.assertEqual(listed.returncode, 0)
        before = listed.stdout.decode("utf-8")
        self.assertIn("lib/edge.cpp \t%s\n" % hashlib.sha256(b"the developer's edit\n").hexdigest(), before)
        self.assertIn("lib/Icon\r\n", before)
        write(self.root, "lib/edge.cpp ", "written by the run\n")
        write(self.root, "lib/ lead.txt")
        code, _, err = check("--since", before, self.root)
        self.assertEqual(code, 1, err)
        self.assertIn("the sources:\n  lib/ lead.txt\n(1 files)", err)
        self.assertIn("tracked files:\n  lib/edge.cpp \n(1 files)", err)

    def test_without_a_root_the_checkout_the_script_stands_in_is_checked(self):
        # As scripts/test calls it, from another folder: the checkout is the one above the script's
        # folder, and so is the build folder configured in it.
        os.makedirs(os.path.join(self.root, "scripts"))
        script = os.path.join(self.root, "scripts", "check-untracked")
        with open(SCRIPT, encoding="utf-8") as f, open(script, "w", encoding="utf-8") as copy:
            copy.write(f.read())
        subprocess.run(["git", "-C", self.root, "add", "scripts"], check=True)
        subprocess.run(["git", "-C", self.root, "-c", "user.name=t", "-c", "user.email=t@t", "commit", "-qm", "s"],
                       check=True)
        write(self.root, "lib/a.cpp", "the developer's edit\n")
        with tempfile.TemporaryDirectory() as elsewhere:
            def run(*args):
                done = subprocess.run([sys.executable, script, *args], cwd=elsewhere, capture_output=True, text=True)
                return done.returncode, done.stdout, done.stderr

            code, before, err = run("--list")
            self.assertEqual((code, err), (0, ""))
            self.assertEqual(before, "lib/a.cpp\t%s\nnotes.txt\n" % hashlib.sha256(b"the developer's edit\n").hexdigest())
            write(self.root, "out/tests/result.xml")
            write(self.root, "lib/b.cpp", "written by the run\n")
            code, _, err = run("--since", before)
        self.assertEqual(code, 1, err)
        self.assertEqual(err, "check-untracked: the build and the tests changed these tracked files:\n  lib/b.cpp\n"
                              "(1 files): a run reads the sources and writes only in its own folders\n")

    def test_outside_a_checkout_nothing_is_compared(self):
        # (where the script runs, the environment it is given): a folder git holds no checkout in,
        # and a machine without git. The list is empty, and a list taken before passes.
        with tempfile.TemporaryDirectory() as bare, tempfile.TemporaryDirectory() as no_tools:
            write(bare, "a.txt")
            for what, root, env in (("no checkout", bare, None), ("no git", self.root, {"PATH": no_tools})):
                with self.subTest(what):
                    self.assertEqual(check("--list", root, env=env), (0, "", ""))
                    self.assertEqual(check("--since", "", root, env=env)[0], 0)
                    self.assertEqual(check("--since", "lib/a.cpp\tgone\nnotes.txt", root, env=env), (0, "", ""))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
