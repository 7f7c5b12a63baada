#!/usr/bin/env python3
"""scripts/check-catches over small planted trees: each shape of a catch that hides a failure is
refused with its file and line, and the shapes that say or raise the failure pass.

Usage: check_catches_test.py [path of check-catches]
"""
import os
import sys
import unittest

sys.dont_write_bytecode = True  # nothing written beside the sources
from planted_tree import run_over_tree, script_under_test  # noqa: E402

SCRIPT = script_under_test("check-catches")


def catch_in(body, head="const std::exception &e"):
    """A function of the program whose catch (on line 4 of its file) has `body` as its block."""
    return ("#include <exception>\n"
            "bool save() {\n"
            "    try { write(); }\n"
            "    catch (" + head + ") {\n" + body + "\n    }\n"
            "    return true;\n"
            "}\n")


HIDES = catch_in("        return false;")

# (name, {path: text}, what the listing must say, or None when the tree passes)
CASES = [
    # Reasons that say nothing.
    ("an empty reason", {"lib/src/a.cpp": catch_in("        // caught:\n        return false;")}, "gives no reason"),
    ("a reason of blanks and dots", {"lib/src/a.cpp": catch_in("        // caught:  ...\n        return false;")},
     "gives no reason"),
    ("a placeholder reason", {"lib/src/a.cpp": catch_in("        // caught: TODO\n        return false;")},
     "gives no reason"),
    ("a reason given", {"lib/src/a.cpp": catch_in("        // caught: the cache is read again on the next use\n"
                                                  "        return false;")}, None),
    # A rethrow that cannot run.
    ("a throw after the return", {"lib/src/a.cpp": catch_in("        return false;\n        throw;")}, "answers a value"),
    ("a throw under if (false)", {"lib/src/a.cpp": catch_in("        if (false) throw;\n        return false;")},
     "answers a value"),
    ("a throw under if (0) in braces", {"lib/src/a.cpp": catch_in("        if (0) { throw; }")}, "neither raises"),
    ("a throw inside #if 0", {"lib/src/a.cpp": catch_in("#if 0\n#ifdef TRACE\n        trace();\n#endif\n"
                                                       "        throw;\n#endif\n        return false;")},
     "answers a value"),
    ("a throw in a lambda never called", {"lib/src/a.cpp": catch_in("        auto again = [] { throw; };")},
     "neither raises"),
    ("a throw that runs", {"lib/src/a.cpp": catch_in("        cleanUp();\n        throw;")}, None),
    ("a throw past #if 0", {"lib/src/a.cpp": catch_in("#if 0\n        log();\n#else\n        throw;\n#endif")}, None),
    ("a throw after a conditional return",
     {"lib/src/a.cpp": catch_in("        if (quiet) return false;\n        throw;")}, None),
    # The composer's text dropped or only logged.
    ("the text cast to void", {"lib/src/a.cpp": catch_in("        (void)db::withCause(QString(), e);\n        return false;")},
     "the text is dropped"),
    ("the text as a bare statement", {"lib/src/a.cpp": catch_in("        db::failureText(e, QStringLiteral(\"x\"));")},
     "the text is dropped"),
    ("the text in a variable never used",
     {"lib/src/a.cpp": catch_in("        const QString text = db::withCause(QStringLiteral(\"x\"), e);\n"
                                "        return false;")}, "the text is dropped"),
    ("the text assigned to a variable of the block never used",
     {"lib/src/a.cpp": catch_in("        QString text;\n        text = db::withCause(QStringLiteral(\"x\"), e);\n"
                                "        return false;")}, "the text is dropped"),
    ("the text logged", {"lib/src/a.cpp": catch_in("        qWarning() << db::withCause(QStringLiteral(\"x\"), e);")},
     "only written to a log"),
    ("the text logged through a variable",
     {"lib/src/a.cpp": catch_in("        const QString text = db::withCause(QStringLiteral(\"x\"), e);\n"
                                "        std::cerr << text.toStdString();")}, "only written to a log"),
    ("the text shown", {"lib/src/a.cpp": catch_in("        ui::dialogs().warn(db::withCause(QStringLiteral(\"x\"), e));")},
     None),
    ("the text shown through a variable",
     {"lib/src/a.cpp": catch_in("        const QString text = qx::withCause(QStringLiteral(\"x\"), e);\n"
                                "        ui::dialogs().warn(text);")}, None),
    ("the text kept for the caller",
     {"lib/src/a.cpp": catch_in("        error_ = common::databaseErrorText(e);\n        return false;")}, None),
    ("a helper that drops the text",
     {"lib/src/a.cpp": "void tell(const std::exception &x) { (void)db::withCause(QString(), x); }\n"
                       + catch_in("        tell(e);\n        return false;")[21:]}, "answers a value"),
    ("a helper that shows the text",
     {"lib/src/a.cpp": "void tell(const std::exception &x) { ui::dialogs().warn(db::withCause(QString(), x)); }\n"
                       + catch_in("        tell(e);\n        return false;")[21:]}, None),
    ("a helper whose text is dropped",
     {"lib/src/a.cpp": "QString told(const std::exception &x) { return db::withCause(QString(), x); }\n"
                       + catch_in("        told(e);")[21:]}, "the text is dropped"),
    # A function named like the composer.
    ("a function named like the composer",
     {"lib/src/a.cpp": "QString withCause(const QString &m, const std::exception &e) { return m; }\n"}, "named like"),
    ("a lambda named like the composer",
     {"lib/src/a.cpp": "void f() {\n    const auto failureText = [](const QString &m) { return m; };\n}\n"}, "named like"),
    # Where the sources are.
    ("a folder named tools inside a library", {"lib/src/tools/a.cpp": HIDES}, "lib/src/tools/a.cpp:4:"),
    ("a folder named build inside a library", {"lib/src/buildsteps/a.cpp": HIDES}, "lib/src/buildsteps/a.cpp:4:"),
    ("a folder named build at the root, not configured", {"build-notes/a.cpp": HIDES}, "build-notes/a.cpp:4:"),
    ("a .cc file", {"lib/src/a.cc": HIDES}, "lib/src/a.cc:4:"),
    ("a .cxx file", {"lib/src/a.cxx": HIDES}, "lib/src/a.cxx:4:"),
    ("a .hpp file", {"lib/src/a.hpp": HIDES}, "lib/src/a.hpp:4:"),
    ("an .inl file", {"lib/include/a.inl": HIDES}, "lib/include/a.inl:4:"),
    ("a library's own tests and tools", {"lib/tests/a.cpp": HIDES, "lib/tools/a.cpp": HIDES}, None),
    ("a configured build folder", {"out/CMakeCache.txt": "", "out/gen/a.cpp": HIDES}, None),
    ("the top-level tools and test helpers", {"tools/sim/a.cpp": HIDES, "testing/src/a.cpp": HIDES}, None),
]


def run_on(files):
    return run_over_tree(SCRIPT, files)


class CheckCatches(unittest.TestCase):
    def test_each_planted_shape(self):
        for name, files, expected in CASES:
            with self.subTest(name):
                code, out = run_on(files)
                if expected is None:
                    self.assertEqual(code, 0, out)
                    self.assertIn("none hides a failure", out)
                else:
                    self.assertEqual(code, 1, out)
                    self.assertIn(expected, out)
                    # The listing names the planted file.
                    self.assertTrue(any(f"{rel}:" in out for rel in files), out)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
