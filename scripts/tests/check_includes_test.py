#!/usr/bin/env python3
"""scripts/check-includes over a small planted project that CMake configures with its sources in
one batch: a file that uses a name whose header only the file before it includes compiles in the
batch and fails the check, named with the compiler's words; the same file including its header
passes; a file built outside the batches is not taken for one; the failing files are named in the
order of their names, each with the compiler's first error line; the build's launcher is used when
CMake found one and not when its value is NOTFOUND; a build folder whose CMakeCache.txt is gone or
cannot be read is checked without a launcher; QX_JOBS bounds the compiles at a time; a folder CMake
did not configure is refused.

Usage: check_includes_test.py [path of check-includes]
"""
import os
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import script_under_test  # noqa: E402

SCRIPT = script_under_test("check-includes")

PROJECT = """cmake_minimum_required(VERSION 3.25)
project(planted LANGUAGES CXX)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
add_library(planted STATIC {sources})
# Built alone, outside the batches: its own quoted includes are no batch's files.
add_library(outside STATIC lib/outside.cpp)
set_source_files_properties(lib/outside.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
"""
OUTSIDE = {
    "lib/outside.cpp": '#include "outside.h"\n#include "more.h"\n\nint three() { return one() + two(); }\n',
    "lib/outside.h": "#pragma once\ninline int one() { return 1; }\n",
    "lib/more.h": "#pragma once\ninline int two() { return 2; }\n",
}
FIRST = '#include <string>\n\nstd::string greeting() { return "hello"; }\n'
# Uses std::string without including <string>: in the batch, first.cpp's include stands in for it.
SECOND = "int size_of(const char *text) {\n    const std::string s(text);\n    return int(s.size());\n}\n"


def planted(second, files=None):
    """A folder holding the planted project with `second` as lib/second.cpp, or with `files` (relative
    path -> text, in the batch's order) as the batch's sources."""
    files = files or {"lib/first.cpp": FIRST, "lib/second.cpp": second}
    root = tempfile.TemporaryDirectory()
    os.makedirs(os.path.join(root.name, "lib"))
    project = PROJECT.format(sources=" ".join(files))
    for rel, text in {"CMakeLists.txt": project, **OUTSIDE, **files}.items():
        with open(os.path.join(root.name, rel), "w") as f:
            f.write(text)
    return root


def cmake(*args):
    done = subprocess.run(["cmake", *args], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(done.stdout + done.stderr)


def check(build, env=None):
    done = subprocess.run([sys.executable, SCRIPT, build], capture_output=True, text=True,
                          env=dict(os.environ, **(env or {})))
    return done.returncode, done.stdout + done.stderr


# A launcher standing for ccache: notes each compile in its log, and an overlap with another compile
# it runs, then runs the compile.
LAUNCHER = """#!/bin/sh
log="$(dirname "$0")/launched.log"
if mkdir "$(dirname "$0")/running" 2>/dev/null; then
    echo compile >> "$log"; sleep 0.3; rmdir "$(dirname "$0")/running"
else
    echo overlap >> "$log"
fi
exec "$@"
"""


class CheckIncludes(unittest.TestCase):
    def test_a_file_that_leans_on_the_include_of_the_file_before_it_fails_though_its_batch_builds(self):
        with planted(SECOND) as root:
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja")
            cmake("--build", build)  # the batch compiles: the build alone does not see it
            code, out = check(build)
            self.assertEqual(code, 1, out)
            lines = out.splitlines()
            self.assertEqual(lines[0], "lib/second.cpp: does not compile alone", out)
            self.assertIn("second.cpp:2:", out)  # the compiler's words name the line
            self.assertIn("string", out)
            self.assertEqual(lines[-1], "check-includes: 1 files do not compile alone; include in each the header "
                                        "of every name it uses")
            self.assertNotIn("first.cpp: does not compile alone", out)

    def test_the_failing_files_are_named_in_the_order_of_their_names_each_with_its_first_error(self):
        # zeta.cpp is before alpha.cpp in the batch; each leans on the macro first.cpp defines.
        leaning = "#ifndef PLANTED_FIRST\n#error {} needs first.cpp\n#endif\n"
        files = {"lib/first.cpp": "#define PLANTED_FIRST\n", "lib/zeta.cpp": leaning.format("zeta"),
                 "lib/alpha.cpp": leaning.format("alpha"), "lib/beta.cpp": "int beta() { return 2; }\n"}
        with planted(None, files) as root:
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja")
            cmake("--build", build)
            code, out = check(build)
            self.assertEqual(code, 1, out)
            named = [line for line in out.splitlines() if line.endswith("does not compile alone")]
            self.assertEqual(named, ["lib/alpha.cpp: does not compile alone", "lib/zeta.cpp: does not compile alone"],
                             out)
            # The failing files are counted, not every file compiled alone (beta.cpp compiles).
            self.assertIn("check-includes: 2 files do not compile alone;", out)
            for name in ("alpha", "zeta"):  # the compiler's error line, its first, for each
                self.assertTrue(any(f"{name}.cpp:2:" in line and " error: " in line and "needs first.cpp" in line
                                    for line in out.splitlines()), out)

    def test_the_launcher_cmake_found_runs_the_compiles_and_a_notfound_one_is_left_out(self):
        with planted(SECOND) as root:
            build = os.path.join(root, "build")
            launcher = os.path.join(root, "launcher")
            with open(launcher, "w") as f:
                f.write(LAUNCHER)
            os.chmod(launcher, 0o755)
            log = os.path.join(root, "launched.log")
            for value, launched in ((launcher, ["compile"]), ("CCACHE_PROGRAM-NOTFOUND", [])):
                with self.subTest(value=value):
                    if os.path.exists(log):
                        os.remove(log)
                    cmake("-S", root, "-B", build, "-G", "Ninja", "-DCCACHE_PROGRAM=" + value)
                    code, out = check(build)
                    self.assertEqual(code, 1, out)
                    self.assertEqual(out.splitlines()[0], "lib/second.cpp: does not compile alone", out)
                    if launched:
                        with open(log) as f:
                            self.assertEqual(f.read().split(), launched)
                    else:
                        self.assertFalse(os.path.exists(log))

    def test_qx_jobs_bounds_the_compiles_at_a_time(self):
        files = {"lib/first.cpp": FIRST, **{f"lib/f{n}.cpp": f"int f{n}() {{ return {n}; }}\n" for n in range(4)}}
        with planted(None, files) as root:
            build = os.path.join(root, "build")
            launcher = os.path.join(root, "launcher")
            with open(launcher, "w") as f:
                f.write(LAUNCHER)
            os.chmod(launcher, 0o755)
            cmake("-S", root, "-B", build, "-G", "Ninja", "-DCCACHE_PROGRAM=" + launcher)
            code, out = check(build, {"QX_JOBS": "1"})
            self.assertEqual(code, 0, out)
            with open(os.path.join(root, "launched.log")) as f:
                self.assertEqual(f.read().split(), ["compile"] * 4)  # one at a time: no overlap

    def test_a_build_folder_whose_cmake_cache_is_gone_or_unreadable_is_checked_without_a_launcher(self):
        for case in ("gone", "a folder"):
            with self.subTest(case=case), planted(SECOND) as root:
                build = os.path.join(root, "build")
                cmake("-S", root, "-B", build, "-G", "Ninja")
                os.remove(os.path.join(build, "CMakeCache.txt"))
                if case == "a folder":  # there, but it cannot be read
                    os.mkdir(os.path.join(build, "CMakeCache.txt"))
                code, out = check(build)
                self.assertEqual(code, 1, out)
                # Without the cache, the sources it was configured for are unknown: the path is whole.
                self.assertIn(os.path.join(root, "lib", "second.cpp") + ": does not compile alone", out)

    def test_the_same_file_including_its_header_passes(self):
        with planted("#include <string>\n\n" + SECOND) as root:
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja")
            code, out = check(build)
            self.assertEqual(code, 0, out)
            self.assertEqual(out, "check-includes: every file compiles alone (1 compiled, not first in their batch)\n")

    def test_a_folder_cmake_did_not_configure_is_refused(self):
        with tempfile.TemporaryDirectory() as build:
            code, out = check(build)
            self.assertEqual(code, 2, out)
            self.assertIn("holds no compile_commands.json", out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
