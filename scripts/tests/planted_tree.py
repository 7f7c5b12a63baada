"""A small tree of the program's sources planted in a temporary folder, and a check script run over it."""
import os
import subprocess
import sys
import tempfile


def run_over_tree(script, files):
    """Runs `script` over a tree holding `files` (relative path -> text) beside a library's
    CMakeLists.txt at lib/; answers the script's exit code and what it printed."""
    with tempfile.TemporaryDirectory() as root:
        os.makedirs(os.path.join(root, "lib"))
        with open(os.path.join(root, "lib", "CMakeLists.txt"), "w") as f:
            f.write("# a target\n")
        for rel, text in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        done = subprocess.run([sys.executable, script, root], capture_output=True, text=True, timeout=60)
        return done.returncode, done.stdout + done.stderr
