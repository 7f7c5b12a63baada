#!/usr/bin/env python3
"""scripts/check-includes over a small planted project that CMake configures with its sources in
one batch: a file that uses a name whose header only the file before it includes compiles in the
batch and fails the check, named with the compiler's words; the same file including its header
passes; a folder CMake did not configure is refused.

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
add_library(planted STATIC lib/first.cpp lib/second.cpp)
"""
FIRST = '#include <string>\n\nstd::string greeting() { return "hello"; }\n'
# Uses std::string without including <string>: in the batch, first.cpp's include stands in for it.
SECOND = "int size_of(const char *text) {\n    const std::string s(text);\n    return int(s.size());\n}\n"


def planted(second):
    """A folder holding the planted project with `second` as lib/second.cpp."""
    root = tempfile.TemporaryDirectory()
    os.makedirs(os.path.join(root.name, "lib"))
    for rel, text in {"CMakeLists.txt": PROJECT, "lib/first.cpp": FIRST, "lib/second.cpp": second}.items():
        with open(os.path.join(root.name, rel), "w") as f:
            f.write(text)
    return root


def cmake(*args):
    done = subprocess.run(["cmake", *args], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(done.stdout + done.stderr)


def check(build):
    done = subprocess.run([sys.executable, SCRIPT, build], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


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
