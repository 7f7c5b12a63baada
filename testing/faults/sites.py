#!/usr/bin/env python3
"""The sites of a fault batch: every place of a diff's production code where one fault is drawn.

    python3 testing/faults/sites.py BASE COMMIT              the sites, one a line (tab-separated:
                                                             index, file, line, operator, text)
    python3 testing/faults/sites.py BASE COMMIT --skipped    each added line left out, and why
    python3 testing/faults/sites.py BASE COMMIT --summary    the counts of both

The diff is `git diff -U0 BASE COMMIT` over the production files (see `production`); every added
line is numbered as it stands in COMMIT, and every file is read whole from COMMIT's git objects (never
from the working tree), so the sites of a commit are the same on every machine.

An added line is a site unless it is blank, a comment, a docstring line, a lone brace, an include or
import (preprocessor lines with them), a namespace line, an access label, a bare declaration, a
`= delete` / `= default` line, an enumerator or a function header or prototype. A site line counts
once for the line itself (operator 0) and once more for each `&&`, `||` and ` ? ` in its code
(operator 1, 2, ... in the order they stand; strings and comments left out, the `&&` of an rvalue
reference not counted), in Python for each `and`, `or` and conditional expression, in bash for each
`&&` and `||`. The sites are listed in diff order: files as git lists them, lines ascending, a line's
own site before its operators.
"""
import argparse
import ast
import io
import os
import re
import subprocess
import sys
import signal
import tokenize

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

PRODUCTION_TOPS = ('platform/', 'client/', 'upgrade/', 'realty/', 'returns/', 'business/', 'main/',
                   'invoice/', 'common/')


def git(*args):
    """The output of a git command in the repository; a refusal stops the script with git's words."""
    done = subprocess.run(['git', '-C', ROOT] + list(args), capture_output=True)
    if done.returncode != 0:
        sys.exit('git %s failed: %s' % (' '.join(args), done.stderr.decode('utf-8', 'replace').strip()))
    return done.stdout.decode('utf-8', 'replace')


def production(path):
    """Whether a path of the diff is production code: C++ of the program's folders, the source checks
    (scripts/check-*) and the writer of the CTest entries. Tests (a `test`, `tests` or `test_...`
    folder or file), testing/, bench/, tools/, fuzz/, CMake files, texts and the other scripts are not."""
    parts = path.split('/')
    if any(p in ('test', 'tests', 'testing', 'bench', 'tools', 'fuzz') or p.startswith('test_')
           for p in parts):
        return False
    if path == 'cmake/qx_test_entries.py':
        return True
    if path.startswith('scripts/'):
        return len(parts) == 2 and parts[1].startswith('check-')
    return path.startswith(PRODUCTION_TOPS) and path.endswith(('.cpp', '.h', '.hpp', '.cc'))


def added_lines(base, commit):
    """[(file, [added line numbers in commit])] in the diff's order, production files only."""
    names = [n for n in git('diff', '--no-renames', '--name-only', base, commit).splitlines() if production(n)]
    out = []
    current = None
    text = git('diff', '--no-renames', '--no-color', '--no-ext-diff', '-U0', base, commit, '--', *names) if names else ''
    for line in text.splitlines():
        if line.startswith('+++ '):
            path = line[4:]
            current = path[2:] if path.startswith('b/') else None  # a file the diff deletes has none
            if current is not None:
                out.append((current, []))
        elif line.startswith('@@') and current is not None:
            m = re.match(r'@@ -\d+(?:,\d+)? \+(\d+)(?:,(\d+))? @@', line)
            start, count = int(m.group(1)), int(m.group(2) if m.group(2) is not None else 1)
            out[-1][1].extend(range(start, start + count))
    return [(f, ls) for f, ls in out if ls], len(names)


# ---------------------------------------------------------------------------------------------- C++

def blank_cpp(text):
    """The file's lines with comments removed and the insides of string and character literals
    emptied, and for each line whether it held a comment. Raw strings and digit separators are known."""
    out = []
    cur = []
    commented = [False]
    i, n = 0, len(text)
    state = None  # None, 'block'

    def newline():
        out.append(''.join(cur))
        cur.clear()
        commented.append(False)

    while i < n:
        c = text[i]
        if state == 'block':
            if text.startswith('*/', i):
                state = None
                i += 2
                cur.append(' ')
            else:
                if c == '\n':
                    newline()
                    commented[-1] = True
                i += 1
            continue
        if c == '\n':
            newline()
            i += 1
        elif text.startswith('//', i):
            commented[-1] = True
            while i < n and text[i] != '\n':
                if text[i] == '\\' and i + 1 < n and text[i + 1] == '\n':
                    break
                i += 1
        elif text.startswith('/*', i):
            commented[-1] = True
            state = 'block'
            i += 2
        elif c.isalpha() or c == '_':
            j = i
            while j < n and (text[j].isalnum() or text[j] == '_'):
                j += 1
            word = text[i:j]
            if j < n and text[j] == '"' and word in ('R', 'LR', 'uR', 'UR', 'u8R'):
                m = re.match(r'"([^()\\ ]{0,16})\(', text[j:])
                close = ')' + m.group(1) + '"'
                end = text.find(close, j + m.end())
                body = text[j:end + len(close)]
                cur.append(word + '""')
                for _ in range(body.count('\n')):
                    newline()
                i = end + len(close)
            else:
                cur.append(word)
                i = j
        elif c.isdigit() or (c == '.' and i + 1 < n and text[i + 1].isdigit()):
            j = i + 1
            while j < n and (text[j].isalnum() or text[j] in "_.'" or
                             (text[j] in '+-' and text[j - 1] in 'eEpP')):
                j += 1
            cur.append(text[i:j])
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c and text[j] != '\n':
                j += 2 if text[j] == '\\' else 1
            cur.append(c + c)
            i = j + 1
        else:
            cur.append(c)
            i += 1
    out.append(''.join(cur))
    return out, commented


def scope_kinds(code):
    """For each line, the kind of the innermost brace scope its first character stands in:
    'namespace', 'class', 'enum', 'function' (a body or a block in one) or 'init' (a braced list)."""
    stack = []
    head = []  # the text of the statement under way at this level
    kinds = []
    pre = False
    for line in code:
        kinds.append(stack[-1] if stack else 'namespace')
        s = line.strip()
        if pre or s.startswith('#'):
            pre = s.endswith('\\')
            continue
        for ch in line:
            if ch == '{':
                stack.append(open_kind(' '.join(''.join(head).split()), stack[-1] if stack else 'namespace'))
                head = []
            elif ch == '}':
                if stack:
                    stack.pop()
                head = []
            elif ch == ';':
                head = []
            else:
                head.append(ch)
        head.append(' ')
    return kinds


CONTROL_END = re.compile(r'(\)|\belse|\btry|\bdo|\bmutable|\bconst|\boverride|\bnoexcept|\bfinal|\]|->\s*[\w:<>*& ]+)$')


def open_kind(head, outer):
    """The kind of the scope a `{` opens, from the text before it at its level."""
    h = head.strip()
    if outer == 'enum':
        return 'init'
    if re.search(r'\bnamespace\b', h) or re.match(r'extern\s*""', h):
        return 'namespace'
    if re.search(r'\benum\b', h) and '(' not in h:
        return 'enum'
    if re.search(r'\b(class|struct|union)\b', h) and '(' not in h and '=' not in h:
        return 'class'
    if outer in ('namespace', 'class'):
        if re.search(r'\)\s*(const|override|noexcept|final|mutable|\s)*$', h) or re.search(r'->\s*[\w:<>*& ]+$', h):
            return 'function'
        if re.search(r'\)\s*:', h) or re.search(r'\)\s*$', h.split(':')[-1] if ':' in h else ''):
            return 'function'
        if re.search(r'[\w>\])]\s*[({]?$', h) and re.search(r'\)\s*(:|,)', h):
            return 'function'  # a constructor with its member initialisers
        return 'init'
    if outer == 'init':
        return 'function' if re.search(r'\][^\[\]]*\)?\s*(mutable|->[^{]*)?$', h) and ']' in h else 'init'
    # in a function: a block unless the brace is a list
    if h == '' or CONTROL_END.search(h) or re.search(r'\b(else|try|do)$', h) or h.endswith((':', 'case')):
        return 'function'
    if re.search(r'(=|return|\(|,|\w|>|\{)$', h):
        return 'init'
    return 'function'


LONE = re.compile(r'^[\s{}()\[\];,]*$')
ACCESS = re.compile(r'^(public|private|protected|signals|Q_SIGNALS|public\s+slots|private\s+slots|'
                    r'protected\s+slots|public\s+Q_SLOTS|private\s+Q_SLOTS|protected\s+Q_SLOTS|default)\s*:$')
DECL_WORDS = {'return', 'break', 'continue', 'goto', 'delete', 'throw', 'else', 'do', 'case', 'new',
              'co_return', 'co_yield', 'co_await', 'emit', 'Q_EMIT', 'sizeof', 'default'}
BARE_DECL = re.compile(
    r'^(?:\[\[[\w:]+\]\]\s*)?(?:(?:static|const|constexpr|inline|thread_local|mutable|extern|volatile|'
    r'friend|typename|unsigned|signed|struct|class|enum)\s+)*'
    r'(?:::)?[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*(?:\s*<[^;=(){}]*>)?(?:\s*::\s*[A-Za-z_]\w*)*(?:\s+const)?'
    r'(?:\s*[*&]+\s*|\s+)(?:const\s+)?[A-Za-z_]\w*(?:\s*,\s*[*&]*\s*[A-Za-z_]\w*)*\s*;$')


def operators_cpp(code):
    """The number of `&&`, `||` and ` ? ` in a line's code (an rvalue reference's `&&` left out)."""
    count = 0
    for m in re.finditer(r'&&|\|\||\?', code):
        tok = m.group()
        if tok == '?':
            if code[m.start() - 1:m.start()] == ' ':
                count += 1
            continue
        if tok == '&&':
            before = code[:m.start()].rstrip()
            after = code[m.end():].lstrip()
            # `T &&name`, `auto &&x`, `(T &&)`: a type before, a name or a closer after
            if re.search(r'(\b(auto|const|int|bool|char|void|[A-Z]\w*)|>|\w::\w+)$', before) and \
                    re.match(r'([A-Za-z_]\w*\s*[,)=;:]|[,)]|\.\.\.)', after) and not re.search(
                        r'\b(if|while|return)\b', before) and '(' in before and not re.search(r'[=!<>]=?\s*\w*$', before.split('(')[-1]):
                continue
        count += 1
    return count


def classify_cpp(path, text, numbers):
    """(number, reason or None, operator count) for each added line of a C++ file."""
    code, commented = blank_cpp(text)
    raw = text.split('\n')
    kinds = scope_kinds(code)
    # Statement heads at namespace and class level: the lines from a statement's start to the line
    # that ends it (`;`, `{` or `}`), to tell headers and prototypes from the rest.
    stmt_of = statements(code, kinds)
    out = []
    for n in numbers:
        i = n - 1
        r = raw[i] if i < len(raw) else ''
        c = code[i] if i < len(code) else ''
        s = c.strip()
        reason = None
        if not r.strip():
            reason = 'blank'
        elif not s:
            reason = 'comment'
        elif s.startswith('#') or preprocessor_continuation(code, i):
            reason = 'include/preprocessor'
        elif LONE.match(s):
            reason = 'lone brace'
        elif re.match(r'^(namespace\b|inline\s+namespace\b|extern\s*""\s*\{|using\s+namespace\b)', s):
            reason = 'namespace'
        elif ACCESS.match(s):
            reason = 'access label'
        elif re.search(r'=\s*(delete|default)\s*;$', s):
            reason = '= delete/default'
        elif kinds[i] == 'enum':
            reason = 'enumerator'
        else:
            reason = classify_statement(s, kinds[i], stmt_of.get(i))
        out.append((n, reason, 0 if reason else operators_cpp(c)))
    return out


def preprocessor_continuation(code, i):
    j = i - 1
    while j >= 0 and code[j].rstrip().endswith('\\'):
        if code[j].strip().startswith('#'):
            return True
        j -= 1
    return False


def statements(code, kinds):
    """line index -> (whole statement text, index of its first line, text before the line, ender)
    for lines of statements that stand at namespace or class level."""
    found = {}
    start = None
    parts = []
    pre = False
    for i, line in enumerate(code):
        s = line.strip()
        if pre or s.startswith('#'):
            pre = s.endswith('\\')
            continue
        if kinds[i] not in ('namespace', 'class'):
            start = None
            parts = []
            continue
        if start is None:
            if not s or LONE.match(s) or ACCESS.match(s):
                continue
            start = i
            parts = []
        parts.append((i, line))
        # the statement ends at its first `;`, `{` or `}` outside parentheses
        end = first_end(''.join(l for _, l in parts))
        if end is not None:
            whole = ' '.join(l.strip() for _, l in parts)
            for k, (j, _) in enumerate(parts):
                before = ' '.join(l.strip() for _, l in parts[:k])
                found[j] = (whole, start, before, end)
            start = None
            parts = []
    return found


def first_end(text):
    depth = 0
    for ch in text:
        if ch in '([':
            depth += 1
        elif ch in ')]':
            depth -= 1
        elif ch in ';{}' and depth <= 0:
            return ch
    return None


def classify_statement(s, kind, stmt):
    """The reason a code line at any level is no site, or None."""
    if kind in ('function', 'init'):
        return 'bare declaration' if bare_declaration(s) else None
    if s == 'Q_OBJECT' or re.match(r'^(Q_OBJECT|Q_GADGET|Q_DISABLE_COPY\w*\(.*\))\s*;?$', s):
        return 'bare declaration'
    if stmt is None:
        return None
    whole, start, before, end = stmt
    head = whole.split('{')[0] if end == '{' else whole
    if re.match(r'^(template\s*<.*>\s*)?(class|struct|union|enum)\b', whole) and '(' not in head:
        return 'bare declaration'
    if re.match(r'^(using|typedef|friend)\b', whole):
        return 'bare declaration'
    if re.match(r'^template\s*<[^>]*>$', s):
        return 'function header'
    top = top_level(head)
    if '(' in top:
        eq = top.find('=')
        paren = top.find('(')
        if eq != -1 and eq < paren and not re.search(r'operator\s*[=!<>+\-*/]*=', top[:paren + 1]):
            return None  # a declaration with an initialiser
        if end == '{' or end == ';' or end == '}':
            # a constructor's member initialisers (after its `:`) are code: a line holding any is a site
            if end == '{' and re.search(r'\)\s*:(?!:)', head):
                if re.search(r'\)\s*:(?!:)', before) or s.startswith(':'):
                    return None
                m = re.search(r'\)\s*:(?!:)(.*)$', s)
                if m and m.group(1).strip().rstrip('{').strip():
                    return None
            if end == '{':
                body = whole.split('{', 1)[1]
                if not before and body.strip().strip('}').strip() and '{' in s:
                    return None  # a one-line definition with its body statement on the header's line
            return 'function header'
    if end == ';' and '=' not in top and '{' not in whole and bare_declaration(whole):
        return 'bare declaration'
    return None


def top_level(text):
    """The text outside any parentheses' insides (the parentheses kept, empty)."""
    out = []
    depth = 0
    for ch in text:
        if ch == '(':
            if depth == 0:
                out.append('(')
            depth += 1
        elif ch == ')':
            depth -= 1
            if depth == 0:
                out.append(')')
        elif depth == 0:
            out.append(ch)
    return ''.join(out)


def bare_declaration(s):
    """A declaration without an initialiser: `QString error;`, `const Asking asking;`."""
    m = BARE_DECL.match(s)
    if not m:
        return False
    first = re.match(r'[A-Za-z_]\w*', s.lstrip('[')).group()
    return first not in DECL_WORDS and '<<' not in s


# ------------------------------------------------------------------------------------------- Python

def classify_python(text, numbers):
    tree = ast.parse(text)
    doc, headers, imports, heads = set(), set(), set(), set()
    conditionals = {}
    for node in ast.walk(tree):
        if isinstance(node, (ast.Module, ast.ClassDef, ast.FunctionDef, ast.AsyncFunctionDef)):
            body = node.body
            if body and isinstance(body[0], ast.Expr) and isinstance(getattr(body[0], 'value', None), ast.Constant) \
                    and isinstance(body[0].value.value, str):
                doc.update(range(body[0].lineno, body[0].end_lineno + 1))
        if isinstance(node, (ast.FunctionDef, ast.AsyncFunctionDef, ast.ClassDef)):
            target = headers if not isinstance(node, ast.ClassDef) else heads
            first = min([node.lineno] + [d.lineno for d in node.decorator_list])
            last = node.body[0].lineno - 1 if node.body[0].lineno > node.lineno else node.lineno
            if node.body[0].lineno == node.lineno:
                continue  # a one-line definition: its body is code
            target.update(range(first, last + 1))
        if isinstance(node, (ast.Import, ast.ImportFrom)):
            imports.update(range(node.lineno, node.end_lineno + 1))
        if isinstance(node, ast.IfExp):
            conditionals[node.test.lineno] = conditionals.get(node.test.lineno, 0) + 1
    words = {}
    for tok in tokenize.generate_tokens(io.StringIO(text).readline):
        if tok.type == tokenize.NAME and tok.string in ('and', 'or'):
            words[tok.start[0]] = words.get(tok.start[0], 0) + 1

    def reason_of(n, s):
        if n in doc:
            return 'docstring'
        if s.startswith('#'):
            return 'comment'
        if LONE.match(s):
            return 'lone brace'
        if n in imports:
            return 'include/preprocessor'
        if n in headers:
            return 'function header'
        return 'bare declaration' if n in heads else None

    return classify_script(text, numbers, reason_of, lambda n, s: words.get(n, 0) + conditionals.get(n, 0))


def classify_script(text, numbers, reason_of, operators_of):
    """(number, reason or None, operator count) for each added line of a script."""
    lines = text.split('\n')
    out = []
    for n in numbers:
        s = (lines[n - 1] if n - 1 < len(lines) else '').strip()
        reason = reason_of(n, s) if s else 'blank'
        out.append((n, reason, 0 if reason else operators_of(n, s)))
    return out


# --------------------------------------------------------------------------------------------- bash

def classify_bash(text, numbers):
    def reason_of(n, s):
        if s.startswith('#'):
            return 'comment'
        if s in ('fi', 'then', 'else', 'done', 'esac', ';;') or LONE.match(s):
            return 'lone brace'
        return None

    def operators_of(n, s):
        code = re.sub(r"'[^']*'|\"(\\.|[^\"\\])*\"", '""', s)  # quoted texts left out
        return len(re.findall(r'&&|\|\|', code))

    return classify_script(text, numbers, reason_of, operators_of)


def kind_of(path, text):
    first = text.split('\n', 1)[0]
    if path.endswith('.py') or 'python' in first:
        return 'python'
    if 'bash' in first or first.endswith('/sh'):
        return 'bash'
    return 'cpp'


def enumerate_sites(base, commit):
    """(sites, skipped, file count): sites as (index, file, line, operator, text), skipped as
    (file, line, reason, text)."""
    files, nfiles = added_lines(base, commit)
    sites, skipped = [], []
    for path, numbers in files:
        text = git('show', '%s:%s' % (commit, path))
        kind = kind_of(path, text)
        if kind == 'python':
            rows = classify_python(text, numbers)
        elif kind == 'bash':
            rows = classify_bash(text, numbers)
        else:
            rows = classify_cpp(path, text, numbers)
        lines = text.split('\n')
        for n, reason, ops in rows:
            line = lines[n - 1] if n - 1 < len(lines) else ''
            if reason:
                skipped.append((path, n, reason, line))
                continue
            for op in range(ops + 1):
                sites.append((len(sites), path, n, op, line))
    return sites, skipped, nfiles


def main():
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # a reader that stops early (head) ends the listing quietly
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('base')
    ap.add_argument('commit')
    ap.add_argument('--skipped', action='store_true', help='list the added lines that are no site, and why')
    ap.add_argument('--summary', action='store_true', help='print the counts only')
    a = ap.parse_args()
    sites, skipped, nfiles = enumerate_sites(a.base, a.commit)
    if a.summary:
        lines = len({(s[1], s[2]) for s in sites})
        files = len({s[1] for s in sites} | {s[0] for s in skipped})
        print('%d files in the diff (%d with added lines), %d added lines: %d sites on %d lines'
              % (nfiles, files, lines + len(skipped), len(sites), lines))
        counts = {}
        for s in skipped:
            counts[s[2]] = counts.get(s[2], 0) + 1
        for reason, k in sorted(counts.items(), key=lambda x: -x[1]):
            print('  left out, %s: %d' % (reason, k))
        return
    if a.skipped:
        for path, n, reason, line in skipped:
            print('%s\t%d\t%s\t%s' % (path, n, reason, line.strip()))
        return
    for index, path, n, op, line in sites:
        print('%d\t%s\t%d\t%d\t%s' % (index, path, n, op, line.strip()))


if __name__ == '__main__':
    main()
