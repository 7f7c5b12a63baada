#!/usr/bin/env python3
"""scripts/check-bounds over small planted trees: a use of a read bound is listed with its file,
line and site until a test names the site, the site being the function the use stands in (or the
name a use outside any function defines).

Usage: check_bounds_test.py [path of check-bounds]
"""
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import run_over_tree, script_under_test  # noqa: E402

SCRIPT = script_under_test("check-bounds")

READER = """namespace qx {
namespace {
bool helper() { return true; }
}  // namespace

bool Reader::loadLayout(const QString &path, QByteArray &out) const {
    if (path.isEmpty()) {
        return false;
    }
    const auto later = [&] { return readFile(path, bounds::Layout, out); };
    return later();
}

QString other() {
    QByteArray b;
    return readFile(QString(), bounds::LogText, b) ? QString() : QString();
}
}  // namespace qx
"""
HEADER = "struct Limits {\n    static constexpr qint64 MaxBytes = qx::bounds::ExternalData;\n};\n"

# (name, the files of the tree beside the reader and the header, the sites listed)
CASES = [
    ("no test names either use", {}, ["lib/include/b.h:2:", "lib/src/a.cpp:10:", "lib/src/a.cpp:16:"]),
    ("a test names each use's site",
     {"lib/tests/t.cpp": "// bound held: lib/src/a.cpp:loadLayout\nconst char *s = \"lib/src/a.cpp:other\";\n"
                         "// bound held: lib/include/b.h:MaxBytes\n"}, []),
    ("a name that only begins with the site's holds nothing",
     {"lib/tests/t.cpp": "// lib/src/a.cpp:loadLayoutAgain lib/src/a.cpp:other lib/include/b.h:MaxBytes\n"},
     ["lib/src/a.cpp:10:"]),
    ("a site named outside a tests folder holds nothing",
     {"lib/src/c.cpp": "// lib/src/a.cpp:loadLayout lib/src/a.cpp:other lib/include/b.h:MaxBytes\n"},
     ["lib/include/b.h:2:", "lib/src/a.cpp:10:", "lib/src/a.cpp:16:"]),
]


# (name, a source at lib/src/s.cpp, the line of its one use, the site the use is listed by)
SITES = [
    ("an attribute opens the head",
     "[[nodiscard]] bool load(const QString &p, QByteArray &out) {\n"
     "    return readFile(p, bounds::Layout, out);\n}\n", 2, "load"),
    ("an attribute follows a template's head",
     "template <typename T>\n[[nodiscard]] bool load(const QString &p, T &out) {\n"
     "    return readFile(p, bounds::Layout, out);\n}\n", 3, "load"),
    ("a class template whose head holds a call",
     "template <typename T, int N = sizeof(T)>\nstruct Holder {\n"
     "    static constexpr qint64 MaxBytes = bounds::Layout;\n};\n", 3, "MaxBytes"),
    ("a use after a namespace's and a class's blocks",
     "namespace qx {\nstruct Empty {};\nnamespace inner {}\n"
     "bool load(const QString &p, QByteArray &out) {\n    if (p.isEmpty()) {\n        return false;\n    }\n"
     "    return readFile(p, bounds::Layout, out);\n}\n}  // namespace qx\n", 8, "load"),
]


class CheckBounds(unittest.TestCase):
    def test_each_use_is_listed_by_its_site(self):
        for name, source, line, site in SITES:
            with self.subTest(name):
                code, out = run_over_tree(SCRIPT, {"lib/src/s.cpp": source})
                self.assertEqual(code, 1, out)
                self.assertTrue(out.startswith(f"lib/src/s.cpp:{line}: bounds::Layout in {site} is held by no case "
                                               f"naming \"lib/src/s.cpp:{site}\""), out)
                code, out = run_over_tree(SCRIPT, {"lib/src/s.cpp": source,
                                                   "lib/tests/t.cpp": f"// bound held: lib/src/s.cpp:{site}\n"})
                self.assertEqual(code, 0, out)

    def test_a_site_named_at_a_test_files_end_is_held(self):
        # Each test file ends in a name with no line after it and begins with a word, so whichever
        # is read first is followed by the other's first word.
        code, out = run_over_tree(SCRIPT, {
            "lib/src/a.cpp": READER,
            "lib/tests/t1.cpp": "int first = 0;\n// bound held: lib/src/a.cpp:loadLayout",
            "lib/tests/t2.cpp": "int second = 0;\n// bound held: lib/src/a.cpp:other"})
        self.assertEqual((code, out), (0, "check-bounds: every use of a read bound is held by a test naming it\n"))

    def test_each_planted_tree(self):
        for name, files, listed in CASES:
            with self.subTest(name):
                code, out = run_over_tree(SCRIPT, dict({"lib/src/a.cpp": READER, "lib/include/b.h": HEADER}, **files))
                self.assertEqual(code, 1 if listed else 0, out)
                found = [line.split(" ")[0] for line in out.splitlines() if line.startswith("lib/")]
                self.assertEqual(found, listed, out)

    def test_a_use_in_a_comment_or_text_is_none(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": "// bounds::Layout\nconst char *t = \"bounds::Layout\";\n"})
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
