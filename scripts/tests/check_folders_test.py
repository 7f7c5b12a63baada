#!/usr/bin/env python3
"""scripts/check-folders over small planted trees: each shape of a folder made outside makePath is
listed with its file and line; makePath itself, words in comments and texts, the tests and a
development tool pass.

Usage: check_folders_test.py [path of check-folders]
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import check_each_line, function_with, run_over_tree, script_under_test  # noqa: E402

SCRIPT = script_under_test("check-folders")

# (name, the planted line, whether the tree passes)
CASES = [
    ("QDir's mkpath", "if (!QDir().mkpath(folder)) return;", False),
    ("QDir's mkpath with its answer dropped", "(void)QDir().mkpath(folder);", False),
    ("QDir's mkpath on a named folder", "dir.mkpath(QStringLiteral(\"a/b\"));", False),
    ("QDir's mkdir", "QDir(root).mkdir(name);", False),
    ("QDir's mkdir through a pointer", "dir->mkdir(name);", False),
    ("the system's mkdir", "::mkdir(path, 0700);", False),
    ("the system's mkdir without its scope", "if (mkdir(path, 0700) != 0) return;", False),
    ("mkdirat", "mkdirat(fd, name, 0700);", False),
    ("std::filesystem", "std::filesystem::create_directories(path);", False),
    ("makePath", "if (!qx::makePath(folder)) return;", True),
    ("a word in a comment", "save();  // the folder, as mkdir(2) would make it", True),
    ("a word in a text", "log(\"QDir().mkpath(folder) failed\");", True),
    ("a function of another name", "makeDirectory(path);", True),
    ("QDir's mkpath with a space before its arguments", "QDir().mkpath (folder);", False),
    ("a function whose name ends in mkpath", "tool.my_mkpath(folder);", True),
    ("a function whose name ends in mkdir", "my_mkdir(path);", True),
    ("QDir's mkdir with a space before its arguments", "QDir(root).mkdir (name);", False),
    ("the system's mkdir with a space before its arguments", "::mkdir (path, 0700);", False),
    ("std::filesystem with a space before its arguments", "std::filesystem::create_directory (p);", False),
    ("a function whose name ends in create_directory", "my_create_directory(path);", True),
]


class CheckFolders(unittest.TestCase):
    def test_each_planted_folder(self):
        check_each_line(self, SCRIPT, CASES)

    def test_each_line_is_listed_once_with_what_made_its_folder_and_the_line_as_written(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": "\n".join([
            "void run() {",
            "    dir.mkpath(a);",
            "    QDir(root).mkdir(name);",
            "    ::mkdir(path, 0700);  // the \"saved\" folder",
            "    std::filesystem::create_directory(p);",
            "    QDir().mkpath(a); ::mkdir(b, 0700);",
            "}",
            "\f",
            "bool Folder::make() { return QDir::mkdir(name); }",
            "bool Folder::again() { return QDir :: mkdir(name); }",
        ])})
        self.assertEqual(code, 1, out)
        listed = [line for line in out.splitlines() if line.startswith("lib/")]
        self.assertEqual(listed, [
            "lib/src/a.cpp:2: a folder made by QDir's mkpath, outside qx::makePath: dir.mkpath(a);",
            "lib/src/a.cpp:3: a folder made by QDir's mkdir, outside qx::makePath: QDir(root).mkdir(name);",
            "lib/src/a.cpp:4: a folder made by the system's mkdir, outside qx::makePath: "
            "::mkdir(path, 0700);  // the \"saved\" folder",
            "lib/src/a.cpp:5: a folder made by std::filesystem, outside qx::makePath: std::filesystem::create_directory(p);",
            "lib/src/a.cpp:6: a folder made by QDir's mkpath, outside qx::makePath: QDir().mkpath(a); ::mkdir(b, 0700);",
            "lib/src/a.cpp:9: a folder made by QDir's mkdir, outside qx::makePath: "
            "bool Folder::make() { return QDir::mkdir(name); }",
            "lib/src/a.cpp:10: a folder made by QDir's mkdir, outside qx::makePath: "
            "bool Folder::again() { return QDir :: mkdir(name); }",
        ])
        self.assertEqual(out.splitlines()[-1],
                         "check-folders: 7 folders made outside qx::makePath; make them with qx::makePath, "
                         "which syncs each into its parent and answers its failure with the cause")

    def test_every_folder_made_is_listed_past_twenty(self):
        code, out = run_over_tree(SCRIPT, {"lib/src/many.cpp": "".join("QDir().mkpath(p%d);\n" % i for i in range(25))})
        self.assertEqual(code, 1, out)
        self.assertEqual([line.split(":", 2)[1] for line in out.splitlines() if line.startswith("lib/")],
                         [str(n) for n in range(1, 26)])
        self.assertTrue(out.splitlines()[-1].startswith("check-folders: 25 folders made outside qx::makePath;"), out)

    def test_the_tools_the_tests_and_make_path_itself_pass(self):
        code, out = run_over_tree(SCRIPT, {
            "lib/tools/shots.cpp": function_with("QDir().mkpath(out);"),
            "lib/tests/test_a.cpp": function_with("QDir().mkpath(out);"),
            "platform/core/src/FileUtil.cpp": function_with("::mkdir(path, 0777);"),
        })
        self.assertEqual((code, out), (0, "check-folders: every folder is made through qx::makePath\n"))

    def test_only_make_path_itself_passes_and_every_line_is_numbered_as_written(self):
        # makePath's own file passes by its path alone: a file of its name elsewhere is checked, even
        # one whose path ends in makePath's own or is the end of it, and so is every file walked after
        # it. A source of Windows line ends that begins with a blank line, and one whose first line
        # makes a folder, are listed at the lines as written, each line shown without the blanks
        # around it.
        code, out = run_over_tree(SCRIPT, {
            "core/src/FileUtil.cpp": function_with("QDir(root).mkdir(name);"),
            "lib/platform/core/src/FileUtil.cpp": function_with("QDir().mkpath(folder);"),
            "lib/src/FileUtil.cpp": function_with("::mkdir(path, 0700);"),
            "lib/src/crlf.cpp": "\r\nvoid run() {\r\n    QDir().mkpath(a); \t\r\n}\r\n",
            "lib/src/first.cpp": "static bool made = ::mkdir(\"/x\", 0700) == 0;\n",
            "platform/core/CMakeLists.txt": "# a target\n",
            "platform/core/src/FileUtil.cpp": function_with("::mkdir(path, 0777);"),
            "platform/core/src/Zip.cpp": function_with("QDir(root).mkdir(name);"),
        })
        self.assertEqual(code, 1, out)
        self.assertEqual([line for line in out.splitlines() if not line.startswith("check-folders:")], [
            "core/src/FileUtil.cpp:2: a folder made by QDir's mkdir, outside qx::makePath: QDir(root).mkdir(name);",
            "lib/platform/core/src/FileUtil.cpp:2: a folder made by QDir's mkpath, outside qx::makePath: "
            "QDir().mkpath(folder);",
            "lib/src/FileUtil.cpp:2: a folder made by the system's mkdir, outside qx::makePath: ::mkdir(path, 0700);",
            "lib/src/crlf.cpp:3: a folder made by QDir's mkpath, outside qx::makePath: QDir().mkpath(a);",
            "lib/src/first.cpp:1: a folder made by the system's mkdir, outside qx::makePath: "
            "static bool made = ::mkdir(\"/x\", 0700) == 0;",
            "platform/core/src/Zip.cpp:2: a folder made by QDir's mkdir, outside qx::makePath: QDir(root).mkdir(name);",
        ])

    def test_a_source_in_another_encoding_is_read_and_the_script_leaves_nothing_beside_it(self):
        # A comment written in GBK is no UTF-8: the file is still read, its folder still listed, its
        # line shown with a mark where each byte could not be read.
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": b"void run() {\n    QDir().mkpath(a);  // \xd6\xd0\xce\xc4\n}\n"})
        self.assertEqual(code, 1, out)
        self.assertIn("lib/src/a.cpp:2: a folder made by QDir's mkpath, outside qx::makePath: QDir().mkpath(a);  // "
                      + "\ufffd" * 4 + "\n", out)
        self.assertFalse(os.path.exists(os.path.join(os.path.dirname(os.path.abspath(SCRIPT)), "__pycache__")))

    def test_a_source_in_utf8_is_read_as_such_in_any_locale(self):
        # A shell in the C locale, its coercion to UTF-8 off, reads files as ASCII by default.
        code, out = run_over_tree(SCRIPT, {"lib/src/a.cpp": function_with("QDir().mkpath(a);  // 建立文件夹")},
                                  env={"LC_ALL": "C", "PYTHONCOERCECLOCALE": "0", "PYTHONUTF8": "0",
                                       "PYTHONIOENCODING": "utf-8"})
        self.assertEqual(code, 1, out)
        self.assertIn("lib/src/a.cpp:2: a folder made by QDir's mkpath, outside qx::makePath: "
                      "QDir().mkpath(a);  // 建立文件夹", out)

    def test_without_a_root_the_tree_the_script_stands_in_is_checked(self):
        with tempfile.TemporaryDirectory() as root:
            os.makedirs(os.path.join(root, "scripts"))
            os.makedirs(os.path.join(root, "lib", "src"))
            script = os.path.join(root, "scripts", "check-folders")
            shutil.copy(SCRIPT, script)
            shutil.copy(os.path.join(os.path.dirname(os.path.abspath(SCRIPT)), "cppsource.py"), root + "/scripts")
            with open(os.path.join(root, "lib", "CMakeLists.txt"), "w", encoding="utf-8") as f:
                f.write("# a target\n")
            with open(os.path.join(root, "lib", "src", "a.cpp"), "w", encoding="utf-8") as f:
                f.write(function_with("QDir().mkpath(a);"))
            done = subprocess.run([sys.executable, script], cwd=os.path.join(root, "lib"), capture_output=True,
                                  text=True)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn("lib/src/a.cpp:2: a folder made by QDir's mkpath", done.stdout)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
