"""A small tree of the program's sources planted in a temporary folder, and a check script run over it."""
import os
import subprocess
import sys
import tempfile


def script_under_test(name):
    """The check script a test runs: the path its command line gives, else scripts/<name>."""
    if len(sys.argv) > 1:
        return sys.argv[1]
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", name)


def run_over_tree(script, files, env=None):
    """Runs `script` over a tree holding `files` (relative path -> text or bytes) beside a library's
    CMakeLists.txt at lib/, with `env` added to its environment; answers the script's exit code and
    what it printed."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "lib"))
        with open(os.path.join(root, "lib", "CMakeLists.txt"), "w") as f:
            f.write("# a target\n")
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            # A file given as bytes is written as it is (a source in another encoding).
            with open(path, "wb") as f:
                f.write(text if isinstance(text, bytes) else text.encode("utf-8"))
        done = subprocess.run([sys.executable, script, root], capture_output=True, text=True,
                              env=dict(os.environ, **(env or {})))
        return done.returncode, done.stdout + done.stderr


def function_with(line):
    """A function of the program whose second line is `line`."""
    return "void run() {\n    " + line + "\n}\n"


def check_each_line(test, script, cases):
    """Runs `script` over a tree whose one file is a function holding the line of each case
    (name, line, whether the tree passes[, what the listing says of it]), each in a subtest of
    `test`: the tree passes, or it fails with that line listed by file and line, and where the case
    gives what is said, listed whole as `lib/src/a.cpp:2: <said>: <the line>`."""
    for name, line, passes, *said in cases:
        with test.subTest(name):
            code, out = run_over_tree(script, {"lib/src/a.cpp": function_with(line)})
            if passes:
                test.assertEqual(code, 0, out)
            else:
                test.assertEqual(code, 1, out)
                test.assertIn("lib/src/a.cpp:2:", out)
                if said:
                    test.assertIn(f"lib/src/a.cpp:2: {said[0]}: {line.strip()}\n", out)
