"""What the project's source checks (check-catches, check-dropped, check-reads) share: the one walk
over the program's own sources, and C++ text with its literals and comments blanked, so that a
pattern meets code only."""
import os
import re

# The program's own sources: the libraries and the executable, not the tests, the shared test
# helpers, the benchmarks, the fuzz programs or the development tools (the bureau simulator).
# Folders left out at the root; `tests` and `tools` are left out where they sit beside a target's
# CMakeLists.txt (a library's tests, its development helpers), not elsewhere; build folders (those
# CMake configured: they hold CMakeCache.txt) and links are left out wherever they are.
EXCLUDED_TOP = {"testing", "bench", "fuzz", "tools", ".git"}
EXCLUDED_BESIDE_TARGET = {"tests", "tools"}
SUFFIXES = (".cpp", ".cc", ".cxx", ".c++", ".h", ".hh", ".hpp", ".hxx", ".h++", ".inl", ".ipp", ".tpp", ".tcc")


def program_sources(root):
    """(path relative to root with "/", path) of each C++ file of the program's own sources, in
    the order of their paths."""
    root = os.path.abspath(root)
    for folder, dirs, files in os.walk(root):
        top = os.path.abspath(folder) == root
        target = "CMakeLists.txt" in files
        kept = []
        for d in sorted(dirs):
            path = os.path.join(folder, d)
            if top and d in EXCLUDED_TOP:
                continue
            if target and d in EXCLUDED_BESIDE_TARGET:
                continue
            if os.path.exists(os.path.join(path, "CMakeCache.txt")) or os.path.islink(path):
                continue
            kept.append(d)
        dirs[:] = kept
        for name in sorted(files):
            if name.endswith(SUFFIXES):
                path = os.path.join(folder, name)
                yield os.path.relpath(path, root).replace(os.sep, "/"), path


def strip_code(text):
    """The text with string and character literals and comments blanked (same length, same lines)."""
    out = list(text)
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            for k in range(i, j):
                out[k] = " "
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            for k in range(i, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c == 'R' and text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            m = re.match(r'R"([^(\s]*)\(', text[i:])
            if not m:
                i += 1
                continue
            end = text.find(")" + m.group(1) + '"', i)
            j = n if end < 0 else end + len(m.group(1)) + 2
            for k in range(i + 1, j):
                if out[k] != "\n":
                    out[k] = " "
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c and text[j] != "\n":
                j += 2 if text[j] == "\\" else 1
            for k in range(i + 1, min(j, n)):
                out[k] = " "
            i = j + 1
        else:
            i += 1
    return "".join(out)
