#!/usr/bin/env python3
"""scripts/check-reads over small planted trees: each shape of a plain file read outside the file
layer is listed with its file and line, and a read that gives its reason passes.

Usage: check_reads_test.py [path of check-reads]
"""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import check_each_line, function_with, run_over_tree, script_under_test  # noqa: E402

SCRIPT = script_under_test("check-reads")


# (name, the planted line, whether the tree passes)
CASES = [
    ("a QFile opened for reading", "f.open(QIODevice::ReadOnly);", False),
    ("fopen", "FILE *f = fopen(path, \"rb\");", False),
    ("the system's open for reading", "const int fd = ::open(path, O_RDONLY | O_CLOEXEC);", False),
    ("the system's open without its scope", "int fd = open(path, O_RDONLY);", False),
    ("openat for reading", "int fd = openat(dir, name, O_RDONLY);", False),
    ("the system's open of a path made by calls",
     "const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);", False),
    ("the system's open with a space before its arguments", "int fd = ::open (path, O_RDONLY);", False),
    ("the system's open of a path written in the source", "int fd = ::open(\"/etc/qx.conf\", O_RDONLY);", False),
    ("the system's open of a path given by a pointer", "int fd = ::open(*path, O_RDONLY);", False),
    ("a function whose name ends in open", "int fd = my_open(path, O_RDONLY);", True),
    ("a member named open given O_RDONLY", "const bool ok = reader.open(path, O_RDONLY);", True),
    ("a member named open given O_RDONLY through a pointer", "const bool ok = reader->open(path, O_RDONLY);", True),
    ("the system's open for reading with its reason",
     "const int fd = ::open(path, O_RDONLY);  // plain read: the system's own table, no file of the program", True),
    ("the system's open for writing", "const int fd = ::open(path, O_WRONLY | O_CREAT, 0644);", True),
    ("the system's open for writing, O_RDONLY in the next statement",
     "const int out = ::open(path, O_WRONLY | O_CREAT, 0644); int flags = O_RDONLY;", True),
    ("a member named open with O_RDONLY in a comment", "f.open(QIODevice::WriteOnly);  // not O_RDONLY", True),
    ("a device read whole", "const QByteArray all = f.readAll();", False),
    ("a device read whole through a pointer", "const QByteArray all = reply -> readAll( );", False),
    ("a device read whole with its reason", "text = buffer.readAll();  // plain read: a buffer in memory, no file", True),
    ("a device read up to a bound", "const QByteArray head = f.read(4096);", True),
    ("readAll in a string", "log(\"f.readAll()\");", True),
    ("a whole read with the bound of its kind", "ok = qx::readFile(path, bounds::SettingsFile, data);", True),
    ("a whole read with a bound from a setting", "ok = readFile(dir(a, b), limits.maxTotalBytes, data);", True),
    ("a whole read with a negative bound", "ok = qx::readFile(path, -1, data);", False),
    ("a whole read with a negative bound after a path made by calls", "ok = readFile(in(folder, name), - 1, data);", False),
    ("a whole read with a negative bound after a path taken from a list", "ok = readFile(paths[0], -1, data);", False),
    ("a whole read with a negative bound after a path made in braces", "ok = readFile(QString{name}, -1, data);", False),
    ("a needed file with a negative bound", "const QByteArray b = readNeededFile(path, -1, words);", False),
    ("an INI file loaded with the largest bound", "ok = ini.loadFile(path, std::numeric_limits<qint64>::max());", False),
    ("an INI file loaded with its bound", "ok = ini->loadFile(path, bounds::OtherIniFile, Encoding::Gbk);", True),
    ("a function of another name ending in readFile", "ok = myreadFile(path, -1, data);", True),
    ("an INI file loaded with its own bound, given its path only", "ok = ini.loadFile(path);", True),
]


class CheckReads(unittest.TestCase):
    def test_each_planted_read(self):
        check_each_line(self, SCRIPT, CASES)

    def test_a_read_by_the_system_call_is_said_as_such_with_its_line_and_the_advice(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": function_with("const int fd = ::open(path, O_RDONLY);  ")})
        self.assertEqual(code, 1, out)
        self.assertEqual(out, "lib/src/a.cpp:2: a file opened for reading by the system call outside the file layer: "
                              "const int fd = ::open(path, O_RDONLY);\n"
                              "check-reads: 1 plain or unbounded reads; read through qx::readFile, qx::readNeededFile "
                              "or qx::FileReader with the bound of the file's kind (qx/ReadBounds.h), or give the "
                              "reason as `// plain read: <why>`\n")

    def test_a_tree_of_bounded_reads_through_the_file_layer_is_said_to_pass(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": function_with(
            "ok = qx::readFile(path, bounds::SettingsFile, data);")})
        self.assertEqual(code, 0, out)
        self.assertEqual(out, "check-reads: every file read goes through the file layer, every whole read with a bound\n")

    def test_a_whole_read_whose_call_spans_lines_is_said_at_its_first_line(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": function_with(
            "const QByteArray b = qx::readNeededFile(\n        path,\n        -1, words);")})
        self.assertEqual(code, 1, out)
        self.assertEqual(out.splitlines()[0], "lib/src/a.cpp:2: a whole read given a bound that admits any size: "
                                              "const QByteArray b = qx::readNeededFile(")

    def test_the_file_layers_own_reads_are_checked_for_bounds_too(self):
        code, out = run_over_tree(SCRIPT, {"platform/db/src/FileLayer.cpp": function_with("QByteArray b = f.readAll();"),
                                           "platform/db/CMakeLists.txt": "# a target\n"})
        self.assertEqual(code, 1, out)
        self.assertIn("platform/db/src/FileLayer.cpp:2: a device read whole with no bound", out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
