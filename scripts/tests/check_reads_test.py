#!/usr/bin/env python3
"""scripts/check-reads over small planted trees: each shape of a plain file read outside the file
layer is listed with its file and line, and a read that gives its reason passes.

Usage: check_reads_test.py [path of check-reads]
"""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import check_each_line, script_under_test  # noqa: E402

SCRIPT = script_under_test("check-reads")


# (name, the planted line, whether the tree passes)
CASES = [
    ("a QFile opened for reading", "f.open(QIODevice::ReadOnly);", False),
    ("fopen", "FILE *f = fopen(path, \"rb\");", False),
    ("the system's open for reading", "const int fd = ::open(path, O_RDONLY | O_CLOEXEC);", False),
    ("the system's open without its scope", "int fd = open(path, O_RDONLY);", False),
    ("openat for reading", "int fd = openat(dir, name, O_RDONLY);", False),
    ("the system's open for reading with its reason",
     "const int fd = ::open(path, O_RDONLY);  // plain read: the system's own table, no file of the program", True),
    ("the system's open for writing", "const int fd = ::open(path, O_WRONLY | O_CREAT, 0644);", True),
    ("a member named open with O_RDONLY in a comment", "f.open(QIODevice::WriteOnly);  // not O_RDONLY", True),
]


class CheckReads(unittest.TestCase):
    def test_each_planted_read(self):
        check_each_line(self, SCRIPT, CASES)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
