#!/usr/bin/env python3
"""scripts/check-bounds over small planted trees: a use of a read bound is listed with its file,
line and site until a test names the site, the site being the function the use stands in (or the
name a use outside any function defines).

Usage: check_bounds_test.py [path of check-bounds]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import function_with, run_over_tree, script_under_test  # noqa: E402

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
NAMES_ALL = "// bound held: lib/src/a.cpp:loadLayout lib/src/a.cpp:other lib/include/b.h:MaxBytes\n"
LISTED_ALL = ["lib/include/b.h:2:", "lib/src/a.cpp:10:", "lib/src/a.cpp:16:"]

# (name, the files of the tree beside the reader and the header, the sites listed)
CASES = [
    ("no test names either use", {}, ["lib/include/b.h:2:", "lib/src/a.cpp:10:", "lib/src/a.cpp:16:"]),
    ("a test names each use's site, one in a test's header",
     {"lib/tests/t.cpp": "// bound held: lib/src/a.cpp:loadLayout\nconst char *s = \"lib/src/a.cpp:other\";\n",
      "lib/tests/cases.h": "// bound held: lib/include/b.h:MaxBytes\n"}, []),
    ("a name that only begins with the site's holds nothing",
     {"lib/tests/t.cpp": "// lib/src/a.cpp:loadLayoutAgain lib/src/a.cpp:other lib/include/b.h:MaxBytes\n"},
     ["lib/src/a.cpp:10:"]),
    ("a site named outside a tests folder, even in one whose name begins with tests, holds nothing",
     {"lib/src/c.cpp": "// lib/src/a.cpp:loadLayout lib/src/a.cpp:other lib/include/b.h:MaxBytes\n",
      "lib/testsuite/c.cpp": NAMES_ALL},
     ["lib/include/b.h:2:", "lib/src/a.cpp:10:", "lib/src/a.cpp:16:"]),
    ("a site named in a build folder, even one within tests, or under .git holds nothing",
     {"lib/tests/build/CMakeCache.txt": "", "lib/tests/build/t.cpp": NAMES_ALL, ".git/lib/tests/t.cpp": NAMES_ALL},
     LISTED_ALL),
    ("only the first use is held: the next is still listed",
     {"lib/tests/t.cpp": "// bound held: lib/src/a.cpp:loadLayout\n"}, ["lib/include/b.h:2:", "lib/src/a.cpp:16:"]),
    ("a site is listed once, at its first use, and the file's later sites after it",
     {"lib/src/d.cpp": "void twice() {\n    a(bounds::Layout);\n    b(bounds::LogText);\n}\n"
                       "void after() {\n    c(bounds::Layout);\n}\n"},
     LISTED_ALL + ["lib/src/d.cpp:2:", "lib/src/d.cpp:6:"]),
    ("a use that defines no name is not held by a name of another use of its file",
     {"lib/src/e.cpp": "static_assert(bounds::Layout > 1024);\nvoid run() {\n    a(bounds::Layout);\n}\n",
      "lib/tests/t.cpp": NAMES_ALL + "// bound held: lib/src/e.cpp:run\n"}, ["lib/src/e.cpp:1:"]),
    ("the exempt use is not listed",
     {"main/src/export/DeclExport.cpp": "void fnbSetFileList() {\n    readFile(p, bounds::Declaration, out);\n}\n"},
     LISTED_ALL),
    ("the bounds' own header, the benchmarks and the fuzz programs are not walked",
     {"platform/core/include/qx/ReadBounds.h": "static_assert(bounds::Layout <= bounds::Package);\n",
      "lib/bench/r.cpp": function_with("readFile(p, bounds::Layout, out);"),
      "lib/fuzz/r.cpp": function_with("readFile(p, bounds::Layout, out);")}, LISTED_ALL),
    # Sources in GBK, no UTF-8: each is read with a mark for each byte it cannot decode.
    ("a source and a test in another encoding are read",
     {"lib/src/a.cpp": READER.replace("namespace qx {", "namespace qx {  // 中文").encode("gbk"),
      "lib/tests/t.cpp": "// 中文 bound held: lib/src/a.cpp:other\n".encode("gbk")},
     ["lib/include/b.h:2:", "lib/src/a.cpp:10:"]),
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
    ("a class template whose head holds a call on its second line",
     "template <typename T,\n          int N = sizeof(T)>\nstruct Holder {\n"
     "    static constexpr qint64 MaxBytes = bounds::Layout;\n};\n", 4, "MaxBytes"),
    ("a destructor defined in its class, its use beside a text and a comment",
     "class Reader {\npublic:\n    ~Reader() {\n"
     "        writeBack(readFile(m_path + \".bak\", bounds::Layout));  // the last copy\n    }\n};\n", 4, "~Reader"),
    ("a use after a namespace's and a class's blocks",
     "namespace qx {\nstruct Empty {};\nnamespace inner {}\n"
     "bool load(const QString &p, QByteArray &out) {\n    if (p.isEmpty()) {\n        return false;\n    }\n"
     "    return readFile(p, bounds::Layout, out);\n}\n}  // namespace qx\n", 8, "load"),
    ("an attribute with an argument opens the head",
     "[[deprecated(\"use loadAll\")]] bool load(const QString &p, QByteArray &out) {\n"
     "    return readFile(p, bounds::Layout, out);\n}\n", 2, "load"),
    ("attributes with arguments, two in one list, open the head",
     "[[nodiscard(\"the read may fail\"), deprecated(\"use loadAll\")]] bool load(const QString &p, QByteArray &out) {\n"
     "    return readFile(p, bounds::Layout, out);\n}\n", 2, "load"),
    ("a function returning a pointer to a struct",
     "struct stat *info(const char *p) {\n    return statOf(readFile(p, bounds::Layout));\n}\n", 2, "info"),
    ("a specialisation with a space before its parenthesis",
     "template <>\nbool load<QByteArray> (const QString &p, QByteArray &out) {\n"
     "    return readFile(p, bounds::Layout, out);\n}\n", 3, "load"),
    ("a use written with spaces around its ::",
     "bool load(const QString &p, QByteArray &out) {\n    return readFile(p, bounds :: Layout, out);\n}\n", 2, "load"),
    ("a use two blocks deep in a function",
     "bool load(const QString &p, QByteArray &out) {\n    if (!p.isEmpty()) {\n        if (p.size() > 1) {\n"
     "            return readFile(p, bounds::Layout, out);\n        }\n    }\n    return false;\n}\n", 4, "load"),
    ("a use after a form feed between functions",
     "bool first() {\n    return true;\n}\n\f\nbool load(const QString &p, QByteArray &out) {\n"
     "    return readFile(p, bounds::Layout, out);\n}\n", 6, "load"),
    ("a function template's specialisation",
     "template <>\nbool load<QByteArray>(const QString &p, QByteArray &out) {\n"
     "    return readFile(p, bounds::Layout, out);\n}\n", 3, "load"),
    ("a specialisation whose arguments hold a template",
     "template <>\nQList<int> load<QList<int>>(const QString &p) {\n"
     "    return parse(readFile(p, bounds::Layout));\n}\n", 3, "load"),
    ("a constructor right after its class's access specifier",
     "class Reader {\npublic:Reader(const QString &p) {\n        readFile(p, bounds::Layout, m_data);\n    }\n};\n",
     3, "Reader"),
    ("a member function opens a class template whose head holds a call",
     "template <typename T, int N = sizeof(T)>\nstruct Holder {\n    bool load(const QString &p, T &out) {\n"
     "        return readFile(p, bounds::Layout, out);\n    }\n};\n", 4, "load"),
    # A block's head begins right after the brace or semicolon before it, space or none.
    ("a class template whose head holds a call, right after a namespace's brace",
     "namespace qx {template <typename T, int N = sizeof(T)> struct Holder {\n"
     "    static constexpr qint64 MaxBytes = bounds::Layout;\n};\n}  // namespace qx\n", 2, "MaxBytes"),
    ("a class template whose head holds a call, right after a closing brace",
     "namespace qx {}template <typename T, int N = sizeof(T)> struct Holder {\n"
     "    static constexpr qint64 MaxBytes = bounds::Layout;\n};\n", 2, "MaxBytes"),
    ("a class template whose head holds a call, right after a semicolon",
     "int count;template <typename T, int N = sizeof(T)> struct Holder {\n"
     "    static constexpr qint64 MaxBytes = bounds::Layout;\n};\n", 2, "MaxBytes"),
    ("an enumerator right after its brace", "enum Limit : qint64 {MaxBytes = bounds::Layout};\n", 1, "MaxBytes"),
    ("a constant between two functions",
     "bool first() {\n    return true;\n}\nconst qint64 MaxBytes = bounds::Layout;\n"
     "bool second() {\n    return false;\n}\n", 4, "MaxBytes"),
    ("a constant initialised in braces", "namespace qx {\nconst qint64 MaxBytes{bounds::Layout};\n}\n", 2, "MaxBytes"),
    ("a constant defined by a call given a list",
     "const bool registered = registerAll({bounds::Layout, bounds::Layout});\n", 1, "registered"),
    ("a constant defined by a call given a value and a list",
     "const bool registered = registerAll(1, {bounds::Layout});\n", 1, "registered"),
    ("a constant defined by a call given a value and a list, no space before the list",
     "const bool registered = registerAll(1,{bounds::Layout});\n", 1, "registered"),
    ("a constant before the file's first brace",
     "const qint64 MaxBytes = bounds::Layout;\nbool load() {\n    return true;\n}\n", 1, "MaxBytes"),
    # A use that defines no name is listed by "?".
    ("a static_assert after an empty first line, before a function holding a block",
     "\nstatic_assert(bounds::Layout > 1024);\nbool load(bool a) {\n    if (a) {\n        return false;\n    }\n"
     "    return true;\n}\n", 2, "?"),
    ("a static_assert in a namespace right after another namespace's block",
     "namespace a {}namespace qx {\nstatic_assert(bounds::Layout > 1024);\n}\n", 2, "?"),
    ("a static_assert first in a class", "struct Limits {\n    static_assert(bounds::Layout > 1024);\n};\n", 2, "?"),
    ("a static_assert whose condition holds a designated initialiser",
     "struct Limits {\n    qint64 floor;\n};\nstatic_assert(Limits{.floor = 1}.floor < bounds::Layout);\n", 4, "?"),
]


class CheckBounds(unittest.TestCase):
    def test_each_use_is_listed_by_its_site(self):
        for name, source, line, site in SITES:
            with self.subTest(name):
                code, out = run_over_tree(SCRIPT, {"lib/src/s.cpp": source})
                self.assertEqual(code, 1, out)
                self.assertEqual(out.splitlines()[0], f"lib/src/s.cpp:{line}: bounds::Layout in {site} is held by no "
                                 f"case naming \"lib/src/s.cpp:{site}\": {source.split(chr(10))[line - 1].strip()}")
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
                *lines, last = out.splitlines()
                self.assertEqual([line.split(" ")[0] for line in lines], listed, out)
                self.assertEqual(last, f"check-bounds: {len(listed)} uses of a read bound that no test holds; give "
                                 f"the reader a file one byte past the bound in a test naming the use's site, or list "
                                 f"the site in EXEMPT with its reason" if listed else
                                 "check-bounds: every use of a read bound is held by a test naming it", out)

    def test_a_use_in_a_comment_a_text_or_another_namespace_is_none(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": "// bounds::Layout\nconst char *t = \"bounds::Layout\";\n"
                                                            "const qint64 page = pagebounds::Layout;\n"})
        self.assertEqual(code, 0, out)

    def test_without_a_root_the_tree_the_script_stands_in_is_checked_and_nothing_left_beside_it(self):
        # The tree lies in a folder named tests, which is no tests folder of the tree's own; the
        # script runs from outside the tree, with Python free to write its bytecode.
        with tempfile.TemporaryDirectory() as outside:
            root = os.path.join(outside, "tests", "tree")
            scripts = os.path.join(root, "scripts")
            os.makedirs(scripts)
            shutil.copy(SCRIPT, os.path.join(scripts, "check-bounds"))
            shutil.copy(os.path.join(os.path.dirname(os.path.abspath(SCRIPT)), "cppsource.py"), scripts)
            for rel, text in {"lib/CMakeLists.txt": "# a target\n", "lib/src/a.cpp": READER,
                              "lib/src/c.cpp": "// lib/src/a.cpp:loadLayout lib/src/a.cpp:other\n"}.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                    f.write(text)
            env = {k: v for k, v in os.environ.items() if k != "PYTHONDONTWRITEBYTECODE"}
            done = subprocess.run([sys.executable, os.path.join(scripts, "check-bounds")], cwd=outside,
                                  capture_output=True, text=True, env=env)
            self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
            self.assertEqual([line.split(" ")[0] for line in done.stdout.splitlines()[:-1]],
                             ["lib/src/a.cpp:10:", "lib/src/a.cpp:16:"], done.stdout + done.stderr)
            self.assertEqual(sorted(os.listdir(scripts)), ["check-bounds", "cppsource.py"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
