#!/usr/bin/env python3
"""scripts/check-includes over a small planted project that CMake configures with its sources in one batch: a
file that uses a name whose header only the file before it includes compiles in the batch and fails the check,
named with the compiler's words; the same file including its header passes, compiled once for each set of
flags its batches give it, the batches after a file built outside them included; a file built outside the
batches is not taken for one; the failing files are named in the order of their names, relative to the sources
(a top folder whose name starts with a dot too), each with the compiler's error lines only, the first eight,
or all its words, its output's and then its error output's, when none is an error line; a file whose compile
is ended by a signal fails; the build's launcher is used when CMake found one and not when its value is
NOTFOUND, empty or two quotes alone, nor is a ccache on the path; each file is compiled with its batch's flags
and none of its output, input or -c, whichever form the compile database writes a command in, its batch named
whole or from the folder of its compile, in that folder, at a lower priority; a launcher whose path ends with
a quote is run by that path; the sources' path holds a letter outside ASCII, an `=` and a trailing space; a
build folder whose CMakeCache.txt or batch holds bytes that are not UTF-8 is read; one whose CMakeCache.txt is
gone or cannot be read is checked without a launcher, naming files relative to the repository's root, whose
build/ is the folder checked by default; QX_JOBS bounds the compiles at a time, the number of cores without
it, one where they cannot be counted; a folder CMake did not configure is refused.

Usage: check_includes_test.py [path of check-includes]
"""
import json
import os
import re
import shlex
import shutil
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
target_compile_definitions(planted PRIVATE PLANTED_DEFINE)
# Built alone, outside the batches: its own quoted includes are no batch's files.
add_library(outside STATIC lib/outside.cpp)
set_source_files_properties(lib/outside.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
{more}"""
# The same sources in the batches of two more targets, after the one built outside the batches: one
# with the flags of planted's batch, one with flags of its own.
TWINS = """add_library(twin STATIC {sources})
target_compile_definitions(twin PRIVATE PLANTED_DEFINE)
add_library(other STATIC {sources})
target_compile_definitions(other PRIVATE PLANTED_OTHER)
"""
OUTSIDE = {
    "lib/outside.cpp": '#include "outside.h"\n#include "more.h"\n\nint three() { return one() + two(); }\n',
    "lib/outside.h": "#pragma once\ninline int one() { return 1; }\n",
    "lib/more.h": "#pragma once\ninline int two() { return 2; }\n",
}
FIRST = '#include <string>\n\nstd::string greeting() { return "hello"; }\n'
# Uses std::string without including <string>: in the batch, first.cpp's include stands in for it.
SECOND = "int size_of(const char *text) {\n    const std::string s(text);\n    return int(s.size());\n}\n"


def planted(second, files=None, more=""):
    """A folder holding the planted project with `second` as lib/second.cpp, or with `files` (relative
    path -> text, in the batch's order) as the batch's sources; `more` is added to its CMakeLists.txt.
    The folder's name holds a letter outside ASCII and an `=` and ends with a space, which are the
    sources' path's own and the launcher's there."""
    files = files or {"lib/first.cpp": FIRST, "lib/second.cpp": second}
    root = tempfile.TemporaryDirectory(suffix=" café=b ")
    sources = " ".join(files)
    project = PROJECT.format(sources=sources, more=more.format(sources=sources))
    for rel, text in {"CMakeLists.txt": project, **OUTSIDE, **files}.items():
        path = os.path.join(root.name, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
    return root


def cmake(*args):
    done = subprocess.run(["cmake", *args], capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError(done.stdout + done.stderr)


def check(build, env=None, script=SCRIPT):
    """Runs `script` over `build` (its default folder when None), with `env` added to its environment
    and QX_JOBS left out unless `env` gives it."""
    environment = {k: v for k, v in os.environ.items() if k != "QX_JOBS"}
    done = subprocess.run([sys.executable, script] + ([build] if build else []), capture_output=True, text=True,
                          env=dict(environment, **(env or {})))
    return done.returncode, done.stdout + done.stderr


def batch_file(build):
    """The path of the planted target's batch."""
    return os.path.join(build, "CMakeFiles", "planted.dir", "Unity", "unity_0_cxx.cxx")


# A launcher standing for ccache: notes each compile in its log, and an overlap with another compile
# it runs, and its priority, the folder it runs in and the compile's arguments in another, then runs the
# compile.
LAUNCHER = """#!/bin/sh
{ echo "nice $(nice)"; echo "in $(pwd -P)"; printf '%s\\n' "$@"; echo --; } >> "$(dirname "$0")/arguments.log"
log="$(dirname "$0")/launched.log"
if mkdir "$(dirname "$0")/running" 2>/dev/null; then
    echo compile >> "$log"; sleep 0.3; rmdir "$(dirname "$0")/running"
else
    echo overlap >> "$log"
fi
exec "$@"
"""
# A launcher that fails before the compiler runs, in words that are not UTF-8 and no error line, on its
# output and its error output.
FAILING_LAUNCHER = """#!/bin/sh
echo 'launcher: the cache is full'
printf 'launcher: no room left in caf\\351\\n' >&2
exit 1
"""
# A launcher ended by a signal before the compiler runs, having said nothing.
KILLED_LAUNCHER = """#!/bin/sh
kill -KILL $$
"""


def launcher_in(root, text=LAUNCHER, name="launcher"):
    path = os.path.join(root, name)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, 0o755)
    return path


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

    def test_a_batch_numbered_past_nine_is_a_batch_too(self):
        # Twenty-two files in batches of two: the eleventh batch, unity_10, holds the last two, and the
        # last leans on the include of the one before it.
        wide = {f"wide/w{n:02}.cpp": FIRST.replace("greeting", f"greeting{n}") for n in range(1, 22)}
        wide["wide/w22.cpp"] = SECOND
        more = "add_library(wide STATIC " + " ".join(wide) + ")\nset_target_properties(wide PROPERTIES UNITY_BUILD_BATCH_SIZE 2)\n"
        with planted(FIRST.replace("greeting", "second_greeting"), more=more) as root:
            os.makedirs(os.path.join(root, "wide"))
            for rel, text in wide.items():
                with open(os.path.join(root, rel), "w") as f:
                    f.write(text)
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja")
            self.assertTrue(os.path.exists(os.path.join(build, "CMakeFiles", "wide.dir", "Unity", "unity_10_cxx.cxx")))
            code, out = check(build)
            self.assertEqual(code, 1, out)
            self.assertEqual(out.splitlines()[0], "wide/w22.cpp: does not compile alone", out)
            self.assertEqual(sum(line.endswith(": does not compile alone") for line in out.splitlines()), 1, out)

    def test_the_failing_files_are_named_in_the_order_of_their_names_each_with_its_error_lines(self):
        # zeta.cpp is before alpha.cpp in the batch; each leans on the macro first.cpp defines, as do
        # gamma.cpp in a top folder whose name starts with a dot and many.cpp, with ten errors.
        leaning = "#ifndef PLANTED_FIRST\n#error {} needs first.cpp\n#endif\n"
        # The compiler quotes each #error line under its error line: "error:<n>" there is no error line.
        many = "#ifndef PLANTED_FIRST\n" + "".join(f"#error needs first.cpp, error:{n} of 10\n" for n in range(1, 11)) \
            + "#endif\n"
        files = {"lib/first.cpp": "#define PLANTED_FIRST\n", "lib/zeta.cpp": leaning.format("zeta"),
                 "lib/alpha.cpp": leaning.format("alpha"), "lib/beta.cpp": "int beta() { return 2; }\n",
                 ".gen/gamma.cpp": leaning.format("gamma"), "lib/many.cpp": many}
        with planted(None, files) as root:
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja")
            cmake("--build", build)
            code, out = check(build)
            self.assertEqual(code, 1, out)
            lines = out.splitlines()
            named = [line for line in lines if line.endswith("does not compile alone")]
            self.assertEqual(named, [".gen/gamma.cpp: does not compile alone", "lib/alpha.cpp: does not compile alone",
                                     "lib/many.cpp: does not compile alone", "lib/zeta.cpp: does not compile alone"],
                             out)
            # The failing files are counted, not every file compiled alone (beta.cpp compiles).
            self.assertIn("check-includes: 4 files do not compile alone;", out)
            for name in ("alpha", "zeta", "gamma"):  # the compiler's error line, its first, for each
                self.assertTrue(any(f"{name}.cpp:2:" in line and " error: " in line and "needs first.cpp" in line
                                    for line in lines), out)
            # many.cpp's first eight error lines, in their order, each indented by four spaces.
            at = lines.index("lib/many.cpp: does not compile alone") + 1
            shown = lines[at:at + 9]
            error = re.compile(r"    /\S.*many\.cpp:\d+:\d+: error: .*needs first\.cpp, error:(\d+) of 10")
            steps = [error.fullmatch(line) for line in shown[:8]]
            self.assertTrue(all(steps), out)
            self.assertEqual([int(m.group(1)) for m in steps], list(range(1, 9)), out)
            self.assertFalse(shown[8].startswith(" "), out)

    def test_the_launcher_cmake_found_runs_the_compiles_and_a_notfound_one_is_left_out(self):
        with planted(SECOND) as root:
            build = os.path.join(root, "build")
            log = os.path.join(root, "launched.log")
            compiler = [r"    /.*second\.cpp:2:\d+: error: .*"]
            # A ccache on the path, noting its compiles as the launcher does: it is no launcher CMake found.
            on_path = os.path.join(root, "path")
            os.makedirs(on_path)
            os.symlink(launcher_in(on_path), os.path.join(on_path, "ccache"))
            # (launcher, or the cache's value without one, its log, the first lines shown for second.cpp)
            cases = (("found", LAUNCHER, ["compile"], compiler),
                     # a value ending with a quote it does not start with, that CMake leaves unquoted
                     ("found, its name ending with a quote", LAUNCHER, ["compile"], compiler, "launcher'"),
                     ("notfound", "CCACHE_PROGRAM-NOTFOUND", None, compiler),
                     ("empty", "", None, compiler),
                     # CMake reads a value of two quotes alone, as an edit of the cache leaves it, as empty
                     ("quoted empty", "''", None, compiler),
                     # a compile ended by a signal fails, whatever it said
                     ("killed", KILLED_LAUNCHER, None, []),
                     # a failing compile without an error line: all its words, its output's first, undecodable
                     # bytes replaced
                     ("failing", FAILING_LAUNCHER, None,
                      ["    launcher: the cache is full", "    launcher: no room left in caf\ufffd"]))
            for name, text, launched, words, *file in cases:
                with self.subTest(name):
                    for stale in (log, os.path.join(on_path, "launched.log")):
                        if os.path.exists(stale):
                            os.remove(stale)
                    value = launcher_in(root, text, *file) if text.startswith("#!") else text
                    cmake("-S", root, "-B", build, "-G", "Ninja", "-DCCACHE_PROGRAM=" + value)
                    if value == "''":  # CMake itself writes no such value: written in the cache by hand
                        cache = os.path.join(build, "CMakeCache.txt")
                        with open(cache) as f:
                            kept = f.read()
                        with open(cache, "w") as f:
                            f.write(re.sub(r"(?m)^(CCACHE_PROGRAM:\w+)=.*$", r"\1=''", kept))
                    code, out = check(build, {"PATH": on_path + os.pathsep + os.environ["PATH"]})
                    self.assertEqual(code, 1, out)
                    lines = out.splitlines()
                    self.assertEqual(lines[0], "lib/second.cpp: does not compile alone", out)
                    for line, said in zip(lines[1:], words):
                        self.assertTrue(re.fullmatch(said, line), out)
                    if not words:
                        self.assertEqual(lines[1], "check-includes: 1 files do not compile alone; include in each "
                                                   "the header of every name it uses", out)
                    if launched:
                        with open(log) as f:
                            self.assertEqual(f.read().split(), launched)
                    else:
                        self.assertFalse(os.path.exists(log))
                    self.assertFalse(os.path.exists(os.path.join(on_path, "launched.log")), out)

    def test_each_file_is_compiled_with_its_batchs_flags_from_either_form_of_the_database_at_low_priority(self):
        with planted(SECOND) as root:
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja", "-DCCACHE_PROGRAM=" + launcher_in(root))
            database = os.path.join(build, "compile_commands.json")
            with open(database) as f:
                written = json.load(f)
            entry = next(e for e in written if e["file"] == batch_file(build))
            command = shlex.split(entry["command"])  # as CMake writes it: <compiler> <flags> -o <output> -c <batch>
            compiler, flags, output = command[0], command[1:command.index("-o")], command[command.index("-o") + 1]
            self.assertEqual(flags, ["-DPLANTED_DEFINE"])
            below = os.path.join(build, "CMakeFiles")  # a folder a compile may run in, and the batch from there
            named_below = os.path.relpath(entry["file"], below)
            forms = {  # the batch's command as CMake writes it, or as other writers of the database do
                "CMake's command": None,
                "arguments, output and input first": {"arguments": [compiler, "-o", output, "-c", entry["file"],
                                                                    *flags]},
                "command, output joined to -o before the flags": {"command": shlex.join([compiler, "-o" + output,
                                                                                         *flags, "-c", entry["file"]])},
                "arguments, the batch named from the folder of its compile": {
                    "directory": below, "file": named_below, "arguments": [compiler, *flags, "-c", named_below]},
            }
            arguments = os.path.join(root, "arguments.log")
            for name, form in forms.items():
                with self.subTest(name):
                    if form:
                        batch = {"directory": entry["directory"], "file": entry["file"]} | form
                        with open(database, "w") as f:
                            json.dump([batch if e is entry else e for e in written], f)
                    if os.path.exists(arguments):
                        os.remove(arguments)
                    code, out = check(build)
                    self.assertEqual(code, 1, out)
                    self.assertEqual(out.splitlines()[0], "lib/second.cpp: does not compile alone", out)
                    with open(arguments) as f:
                        logged = f.read().split("\n")
                    priority = min(os.nice(0) + 10, 19)
                    # the compile runs in the folder its entry gives, where its relative paths start
                    folder = os.path.realpath((form or {}).get("directory", entry["directory"]))
                    self.assertEqual(logged, [f"nice {priority}", f"in {folder}", compiler, *flags, "-fsyntax-only",
                                              os.path.join(root, "lib", "second.cpp"), "--", ""])

    def test_qx_jobs_bounds_the_compiles_at_a_time_and_the_cores_do_without_it(self):
        files = {"lib/first.cpp": FIRST, **{f"lib/f{n}.cpp": f"int f{n}() {{ return {n}; }}\n" for n in range(4)}}
        with planted(None, files) as root:
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja", "-DCCACHE_PROGRAM=" + launcher_in(root))
            log = os.path.join(root, "launched.log")
            # The check on a machine whose cores cannot be counted: one compile at a time.
            uncounted = os.path.join(root, "uncounted.py")
            with open(uncounted, "w") as f:
                f.write(f"import os, runpy, sys\nos.cpu_count = lambda: None\nsys.argv[0] = {SCRIPT!r}\n"
                        f"runpy.run_path({SCRIPT!r}, run_name='__main__')\n")
            for env, script, overlap in (({"QX_JOBS": "1"}, SCRIPT, False), ({}, SCRIPT, (os.cpu_count() or 1) > 1),
                                         ({}, uncounted, False)):
                with self.subTest(env=env, script=os.path.basename(script)):
                    if os.path.exists(log):
                        os.remove(log)
                    code, out = check(build, env, script)
                    self.assertEqual(code, 0, out)
                    with open(log) as f:
                        launched = f.read().split()
                    self.assertEqual(len(launched), 4)
                    self.assertEqual("overlap" in launched, overlap, launched)  # one at a time, or side by side

    def test_a_build_folder_whose_cmake_cache_is_not_utf8_gone_or_unreadable_is_checked(self):
        with planted(SECOND) as root:
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja")
            cache = os.path.join(build, "CMakeCache.txt")
            # Bytes that are not UTF-8 at the top of the cache and of the batch: both are read still.
            for path, line in ((cache, b"PLANTED_NOTE:STRING=caf\xe9\n"), (batch_file(build), b"/* caf\xe9 */\n")):
                with open(path, "rb") as f:
                    text = f.read()
                with open(path, "wb") as f:
                    f.write(line + text)
            code, out = check(build)
            self.assertEqual(code, 1, out)
            self.assertEqual(out.splitlines()[0], "lib/second.cpp: does not compile alone", out)
            # Without the cache, the sources it was configured for are unknown: the path is relative to the
            # repository's root, the one of the script checking the build/ folder there by default.
            os.remove(cache)
            script = os.path.join(root, "scripts", "check-includes")
            os.makedirs(os.path.dirname(script))
            shutil.copy(SCRIPT, script)
            code, out = check(None, script=script)
            self.assertEqual(code, 1, out)
            self.assertEqual(out.splitlines()[0], "lib/second.cpp: does not compile alone", out)
            # A cache that cannot be read, and a root that is not the sources': the path is whole.
            os.mkdir(cache)
            code, out = check(build)
            self.assertEqual(code, 1, out)
            self.assertEqual(out.splitlines()[0], os.path.join(root, "lib", "second.cpp") + ": does not compile alone",
                             out)

    def test_the_same_file_including_its_header_passes_compiled_once_for_each_set_of_flags(self):
        # second.cpp is in three targets' batches: two with the same flags.
        with planted("#include <string>\n\n" + SECOND, more=TWINS) as root:
            build = os.path.join(root, "build")
            cmake("-S", root, "-B", build, "-G", "Ninja")
            code, out = check(build)
            self.assertEqual(code, 0, out)
            self.assertEqual(out, "check-includes: every file compiles alone (2 compiled, not first in their batch)\n")

    def test_a_folder_cmake_did_not_configure_is_refused(self):
        with tempfile.TemporaryDirectory() as build:
            code, out = check(build)
            self.assertEqual(code, 2, out)
            self.assertIn("holds no compile_commands.json", out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
