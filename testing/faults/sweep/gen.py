#!/usr/bin/env python3
"""Writes every file of a list with its one-line faults compiled in, each switched on at run time by
QX_MUT=<id> (qx_mut.h), and a table of the faults (mutants.tsv).

Usage: gen.py TREE FILES BASE [--skip SKIPFILE] [--kinds old,values]   (the table goes to $SWEEP_DIR, default TREE/build/sweep)
  TREE: the copy whose files are rewritten (from git HEAD of that copy, so rerunning starts clean); never the
        tree anyone works in
  FILES: production files, one per line; BASE: the revision the added lines are counted from.
  --kinds: `calls` a call for another the file makes on the same receiver; `old` the conditions, relations, statements, returns, constants and texts; `values` a value for
        another of its kind (&& for ||, a scoped name for another of its scope, true for false, nullptr for this,
        two arguments swapped); `old` and `values` unless told.
  SKIPFILE: ids (one per line) left out, e.g. those that did not compile (skip.py writes it from the build log).
Line numbers never move: every fault is written inside its own line's text. The copy is then built with
`-include testing/faults/sweep/qx_mut.h` and warnings not taken as errors (a fault may well warn).
"""
import os, re, subprocess, sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '../../../scripts'))
import cppsource  # noqa: E402

KEYWORDS = {"return", "if", "while", "for", "switch", "else", "case", "new", "delete", "throw", "emit", "Q_EMIT",
            "do", "goto", "break", "continue", "using", "sizeof", "static_assert", "Q_UNUSED", "assert",
            "typedef", "template", "typename", "auto", "const", "static", "constexpr", "struct", "class", "enum",
            "namespace", "public", "private", "protected", "default", "co_return", "operator", "friend",
            "inline", "virtual", "explicit", "unsigned", "signed", "int", "bool", "char", "double", "float",
            "long", "short", "void", "volatile", "mutable", "extern", "decltype", "alignas", "noexcept"}


def mask(text):
    """A copy of text with comments and the insides of literals blanked (the project's source checks'
    own blanking), and the string literals as (start, end, prefix), a raw string left out."""
    masked = cppsource.strip_code(text)
    lits = []
    for m in re.finditer(r'"[^"\n]*"', masked):
        k = m.start() - 1
        while k >= 0 and (text[k].isalnum() or text[k] == '_'):
            k -= 1
        lits.append((m.start(), m.end(), text[k + 1:m.start()]))
    return masked, lits


def match_paren(m, i):
    """m[i] is an opening bracket; answers the index of its partner."""
    pairs = {'(': ')', '[': ']', '{': '}'}
    stack = []
    j = i
    while j < len(m):
        ch = m[j]
        if ch in pairs:
            stack.append(pairs[ch])
        elif ch in ')]}':
            if not stack or stack[-1] != ch:
                return -1
            stack.pop()
            if not stack:
                return j
        j += 1
    return -1


def top_split(m, s, e, ops=('&&', '||')):
    """Splits m[s:e] at top-level && / ||: answers (op-kind, [(s,e)...]) or (None, [(s,e)])."""
    depth = 0
    parts, cur, kinds = [], s, set()
    j = s
    while j < e:
        ch = m[j]
        if ch in '([{':
            depth += 1
        elif ch in ')]}':
            depth -= 1
        elif depth == 0 and m.startswith('&&', j) or depth == 0 and m.startswith('||', j):
            kinds.add(m[j:j + 2])
            parts.append((cur, j))
            cur = j + 2
            j += 2
            continue
        elif depth == 0 and ch == '?':
            return 'ternary', [(s, e)]
        j += 1
    parts.append((cur, e))
    parts = [trim(m, a, b) for a, b in parts]
    if not kinds:
        return None, parts
    if len(kinds) > 1:
        return 'mixed', parts
    return kinds.pop(), parts


def trim(m, a, b):
    while a < b and m[a].isspace():
        a += 1
    while b > a and m[b - 1].isspace():
        b -= 1
    return a, b


REL = re.compile(r'(?<![<>=!\-])(<=|>=|==|!=|<|>)(?![<>=])')


class Gen:
    def __init__(self, path, text, added, next_id):
        self.path, self.text, self.added = path, text, added
        self.m, self.lits = mask(text)
        self.wraps = []   # (s, e, pre, suf)
        self.repl = []    # (s, e, text)
        self.rows = []
        self.next_id = next_id
        self.line_of = []
        ln = 1
        for ch in text:
            self.line_of.append(ln)
            if ch == '\n':
                ln += 1
        self.line_of.append(ln)
        self.taken = []   # ranges already replaced (no other edit inside)

    def new(self, pos, kind, desc):
        n = self.next_id
        self.next_id += 1
        self.rows.append((n, self.path, self.line_of[pos], kind, desc))
        return n

    def on_added(self, pos):
        return self.line_of[pos] in self.added

    def free(self, s, e):
        return all(e <= a or s >= b for a, b in self.taken)

    def expr(self, s, e, ctx):
        """Faults inside a boolean expression m[s:e] (a condition, a returned or assigned value)."""
        kind, parts = top_split(self.m, s, e)
        if kind in ('&&', '||'):
            for a, b in parts:
                if not self.on_added(a):
                    continue
                sub = self.text[a:b]
                n = self.new(a, 'drop-operand', '%s operand dropped: %s' % (kind, sub.strip()[:60]))
                if kind == '&&':
                    self.wraps.append((a, b, '(qx_m(%d) || (' % n, '))'))
                else:
                    self.wraps.append((a, b, '(!qx_m(%d) && (' % n, '))'))
                self.leaf(a, b, negate=True)
        elif kind is None and ctx == 'cond':
            self.leaf(s, e, negate=False)

    def leaf(self, a, b, negate):
        """One operand: a relation's operator moved by one, or the operand's parenthesised parts."""
        mm = self.m[a:b]
        if mm.startswith('!(') and match_paren(self.m, a + 1) == b - 1:
            self.expr(a + 2, b - 1, 'sub')
            return
        if mm.startswith('(') and match_paren(self.m, a) == b - 1:
            self.expr(a + 1, b - 1, 'sub')
            return
        if not self.on_added(a):
            return
        # one relation at depth 0
        depth, hits = 0, []
        j = a
        while j < b:
            ch = self.m[j]
            if ch in '([{':
                depth += 1
            elif ch in ')]}':
                depth -= 1
            elif depth == 0 and ch in '<>=!':
                mo = REL.match(self.m, j)
                if mo and not (self.m.startswith('->', j - 1)) and mo.start() == j:
                    hits.append((j, mo.group(1)))
                    j = mo.end()
                    continue
            j += 1
        if len(hits) != 1 or hits[0][1] == '<' and re.search(r'\w<\w', mm):
            return  # none, several, or a template's bracket by its looks
        pos, op = hits[0]
        swap = {'<': '<=', '<=': '<', '>': '>=', '>=': '>', '==': '!=', '!=': '=='}[op]
        if op in ('==', '!=') and not negate:
            return  # a lone (in)equality in a condition: the condition's negation is that fault
        if '<' in op or '>' in op:
            if re.search(r'\b(static_cast|dynamic_cast|reinterpret_cast|const_cast|std::\w+|Q\w+)\s*<', mm):
                return
        if not self.free(a, b):
            return
        left, right = self.text[a:pos], self.text[pos + len(op):b]
        n = self.new(pos, 'relation', '%s for %s in %s' % (swap, op, self.text[a:b].strip()[:60]))
        self.repl.append((a, b, '(qx_m(%d) ? (%s %s %s) : (%s %s %s))' % (n, left, swap, right, left, op, right)))
        self.taken.append((a, b))

    def run(self):
        m, text = self.m, self.text
        # conditions of if / while
        for mo in re.finditer(r'\b(if|while)\s*\(', m):
            if not self.on_added(mo.start()):
                continue
            o = mo.end() - 1
            c = match_paren(m, o)
            if c < 0:
                continue
            inner = m[o + 1:c]
            if ';' in inner or re.match(r'\s*(constexpr\b|auto\b|const\b|[\w:<>]+[\s\*&]+\w+\s*(=|:))', inner) \
                    or m[max(0, mo.start() - 10):mo.start()].rstrip().endswith('#'):
                continue
            if re.search(r'\bconstexpr\s*$', m[o - 12:o]):
                continue
            s, e = trim(m, o + 1, c)
            n = self.new(s, 'negate', 'condition negated: %s' % text[s:e].strip()[:60])
            self.wraps.append((s, e, '(qx_m(%d) == !(' % n, '))'))
            self.expr(s, e, 'cond')
        # returned / assigned boolean expressions with && or ||
        for mo in re.finditer(r'(\breturn\s+|[^=!<>+\-*/%&|^]=\s*)', m):
            st = mo.end()
            if not self.on_added(st):
                continue
            # the statement's end: the ; at depth 0
            depth, j = 0, st
            while j < len(m):
                ch = m[j]
                if ch in '([{':
                    depth += 1
                elif ch in ')]}':
                    depth -= 1
                    if depth < 0:
                        break
                elif ch == ';' and depth == 0:
                    break
                elif ch == ',' and depth == 0:
                    break
                j += 1
            if j >= len(m) or m[j] != ';' or '{' in m[st:j]:
                continue
            kind, parts = top_split(m, st, j)
            if kind in ('&&', '||'):
                self.expr(st, j, 'value')
        # return true / false
        for mo in re.finditer(r'\breturn\s+(true|false)\s*;', m):
            if not self.on_added(mo.start()):
                continue
            s = mo.start(1)
            e = mo.end(1)
            if not self.free(s, e):
                continue
            n = self.new(s, 'return', 'return %s' % ('false' if mo.group(1) == 'true' else 'true'))
            self.repl.append((s, e, '(!qx_m(%d))' % n if mo.group(1) == 'true' else '(qx_m(%d))' % n))
            self.taken.append((s, e))
        # statements dropped: calls, assignments, return; break; continue;
        lines = text.split('\n')
        mlines = m.split('\n')
        off = 0
        for ln, (tl, ml) in enumerate(zip(lines, mlines), start=1):
            start_off = off
            off += len(tl) + 1
            if ln not in self.added:
                continue
            st = ml.strip()
            if not st.endswith(';'):
                continue
            lead = len(ml) - len(ml.lstrip())
            body = st
            ok = False
            if re.fullmatch(r'(return|break|continue)\s*;', body):
                ok = True
            else:
                mo = re.match(r'(emit\s+|Q_EMIT\s+)?(\+\+|--)?(this->|::)?([A-Za-z_]\w*)((::|\.|->)[A-Za-z_~]\w*|\[[^\]]*\])*\s*(\(|[+\-*/%|&^]?=(?!=)|\+\+|--|<<)', body)
                if mo and mo.group(4) not in KEYWORDS and not re.match(r'^[A-Z]\w*\s+\w', body):
                    # parens balanced and the ; closes the line at depth 0
                    d = 0
                    good = True
                    for ch in body:
                        if ch in '([{':
                            d += 1
                        elif ch in ')]}':
                            d -= 1
                            if d < 0:
                                good = False
                    ok = good and d == 0
            if not ok:
                continue
            # the line must start a statement: the previous code character closes one
            k = start_off - 1
            while k >= 0 and m[k].isspace():
                k -= 1
            if k >= 0 and m[k] not in ';{}:)':
                continue
            if k >= 0 and m[k] == ')':
                # `if (...) stmt;` / `for (...) stmt;` / `while (...) stmt;`: fine; a call's args are not
                o = k
                depth = 0
                while o >= 0:
                    if m[o] == ')':
                        depth += 1
                    elif m[o] == '(':
                        depth -= 1
                        if depth == 0:
                            break
                    o -= 1
                if not re.search(r'\b(if|for|while)\s*$', m[max(0, o - 12):o]):
                    continue
            if k >= 0 and m[k] == ':' and m[k - 1:k + 1] == '::':
                continue
            s = start_off + lead
            e = start_off + len(ml.rstrip())
            n = self.new(s, 'drop', 'statement dropped: %s' % tl.strip()[:60])
            self.wraps.append((s, e, '{ if (!qx_m(%d)) { ' % n, ' } }'))
        # integer literals
        for mo in re.finditer(r'(?<![\w.\'])(0[xX][0-9a-fA-F]+|\d+)([uUlL]*)(?![\w.\'])', m):
            s, e = mo.start(), mo.end()
            if not self.on_added(s) or not self.free(s, e):
                continue
            line = mlines[self.line_of[s] - 1]
            if re.search(r'^\s*#|\bcase\b|\bconstexpr\b|static_assert|\benum\b|\btemplate\b|alignas|\bstd::array\b|'
                         r'Q_DECLARE|Q_PROPERTY|\[\s*\w*\s*\]\s*=|\bbitset\b', line):
                continue
            before = m[:s].rstrip()
            if before.endswith('[') and re.search(r'\w\s*\[$', before) and re.search(r'^\s*(static\s+)?(const\s+)?\w[\w:<>]*\s+\w+\s*\[', line):
                continue  # an array's size
            if before.endswith(('<', ',')) and re.search(r'<[^<>()]*$', before[-40:]) and not re.search(r'[=(]\s*[^<]*<[^<]*$', before[-40:]):
                continue  # a template argument, by its looks
            v = int(mo.group(1), 8) if re.fullmatch(r'0[0-7]+', mo.group(1)) else int(mo.group(1), 0)
            nv = v + 1 if v in (0, 1) else v - 1
            lit = text[s:e]
            n = self.new(s, 'constant', '%d for %s' % (nv, lit))
            self.repl.append((s, e, '(qx_m(%d) ? %d%s : %s)' % (n, nv, mo.group(2), lit)))
            self.taken.append((s, e))
        # message and name texts: the last character dropped
        for s, e, pre in self.lits:
            if pre or not self.on_added(s) or not self.free(s, e) or self.line_of[s] != self.line_of[e - 1]:
                continue
            body = text[s + 1:e - 1]
            if len(body) < 2 or '\\' in body:
                continue
            line = mlines[self.line_of[s] - 1]
            before = m[:s].rstrip()
            after = m[e:].lstrip()
            if before.endswith('"') or after.startswith('"') or re.search(
                    r'(QStringLiteral|QByteArrayLiteral|QLatin1String|QLatin1StringView|QLatin1Char|u8|_L1|tr|'
                    r'QT_TRANSLATE_NOOP|QT_TR_NOOP|Q_\w+|extern|static_assert|#\s*include|asm)\s*\(?\s*$', before) \
                    or re.search(r'^\s*#|static_assert|extern\s*$|\bconstexpr\b|\bcase\b', line) \
                    or after.startswith(('_L1', '_s', '_ba', 'sv', 's ')):
                continue
            nb = body[:-1]
            n = self.new(s, 'text', 'text cut: "%s" for "%s"' % (nb[:40], body[:40]))
            self.repl.append((s, e, '(qx_m(%d) ? "%s" : "%s")' % (n, nb, body)))
            self.taken.append((s, e))

    # ---- faults of a value for another of its kind (the kinds an engineer writes by hand) ----
    def args_of(self, o, c):
        """The top-level arguments of the call whose brackets stand at m[o] and m[c], as trimmed (s, e)."""
        parts, depth, cur = [], 0, o + 1
        for j in range(o + 1, c):
            ch = self.m[j]
            if ch in '([{':
                depth += 1
            elif ch in ')]}':
                depth -= 1
            elif ch == '<' and depth == 0 and re.search(r'\w$', self.m[cur:j]) and re.match(r'[\w:]+>', self.m[j + 1:c]):
                return []  # a template's arguments by their looks: too easy to cut wrongly
            elif ch == ',' and depth == 0:
                parts.append(trim(self.m, cur, j))
                cur = j + 1
        parts.append(trim(self.m, cur, c))
        return parts

    def token(self, s, e, kind, desc, other):
        if not self.on_added(s) or not self.free(s, e):
            return
        n = self.new(s, kind, desc)
        self.repl.append((s, e, '(qx_m(%d) ? %s : %s)' % (n, other, self.text[s:e])))
        self.taken.append((s, e))

    def run_values(self):
        m, text = self.m, self.text
        mlines = m.split('\n')

        def line_at(pos):
            return mlines[self.line_of[pos] - 1]
        # && for || and || for &&: the whole expression and each operand negated (De Morgan), all by wraps
        for mo in re.finditer(r'\b(if|while)\s*\(|\breturn\s+|[^=!<>+\-*/%&|^]=(?!=)\s*', m):
            st = mo.end()
            if not self.on_added(mo.start() + (0 if mo.group(0)[0].isalpha() else 1)):
                continue
            if mo.group(0).rstrip().endswith('('):
                e = match_paren(m, st - 1)
                if e < 0:
                    continue
            else:
                depth, e = 0, st
                while e < len(m) and not (depth == 0 and m[e] in ';,') and depth >= 0:
                    depth += m[e] in '([{'
                    depth -= m[e] in ')]}'
                    e += 1
                if e >= len(m) or m[e] != ';' or '{' in m[st:e]:
                    continue
            s, e = trim(m, st, e)
            kind, parts = top_split(m, s, e)
            if kind not in ('&&', '||'):
                continue
            other = '||' if kind == '&&' else '&&'
            n = self.new(s, 'and-or', '%s for %s in %s' % (other, kind, text[s:e].strip()[:60]))
            self.wraps.append((s, e, '(qx_m(%d) != (' % n, '))'))
            for a, b in parts:
                self.wraps.append((a, b, '(qx_m(%d) != (' % n, '))'))
        # a scoped name (an enumerator, a constant) for another of its scope seen in the same file
        scoped = re.compile(r'(?<![\w:.>])((?:[A-Z]\w*::)+)([A-Z]\w*|k[A-Z]\w*)\b(?!\s*(?:\(|::|<|\{|[A-Za-z_&*]))')
        names = {}
        for mo in scoped.finditer(m):
            names.setdefault(mo.group(1), set()).add(mo.group(2))
        for mo in scoped.finditer(m):
            line = line_at(mo.start())
            if re.search(r'^\s*#|\bcase\b|\benum\b|\bconstexpr\b|static_assert|\btemplate\b|\busing\b', line):
                continue
            pool = sorted(names[mo.group(1)])
            if len(pool) < 2:
                continue
            other = mo.group(1) + pool[(pool.index(mo.group(2)) + 1) % len(pool)]
            self.token(mo.start(), mo.end(), 'name', '%s for %s' % (other, text[mo.start():mo.end()]), other)
        # true for false and back where a value is passed or stored (a returned one is the `return` kind)
        for mo in re.finditer(r'\b(true|false)\b', m):
            if re.search(r'\breturn\s*$', m[max(0, mo.start() - 12):mo.start()]):
                continue
            if re.search(r'^\s*#|\bconstexpr\b|static_assert|\btemplate\b', line_at(mo.start())):
                continue
            other = 'false' if mo.group(1) == 'true' else 'true'
            self.token(mo.start(), mo.end(), 'bool', '%s for %s' % (other, mo.group(1)), other)
        # nullptr for this and this for nullptr
        for mo in re.finditer(r'\b(this|nullptr)\b(?!\s*->)', m):
            if re.search(r'^\s*#|\bconstexpr\b|static_assert', line_at(mo.start())):
                continue
            other = 'nullptr' if mo.group(1) == 'this' else 'this'
            self.token(mo.start(), mo.end(), 'pointer', '%s for %s' % (other, mo.group(1)), other)
        # two neighbouring arguments of a call swapped, where both are plain names or members
        simple = re.compile(r'(?:this->)?[A-Za-z_]\w*(?:(?:\.|->|::)[A-Za-z_]\w*)*')
        for mo in re.finditer(r'\b([A-Za-z_]\w*)\s*\(', m):
            if mo.group(1) in KEYWORDS or mo.group(1) in ('min', 'max', 'qMin', 'qMax', 'swap', 'connect',
                                                          'disconnect', 'QCOMPARE', 'Q_ASSERT', 'qHash'):
                continue
            if not self.on_added(mo.start()):
                continue
            o = mo.end() - 1
            c = match_paren(m, o)
            if c < 0 or self.line_of[c] != self.line_of[o]:
                continue
            if re.search(r'^\s*#|\bconstexpr\b|static_assert', line_at(o)):
                continue
            # a declaration's parameters are not arguments
            if re.match(r'\s*(const\s*)?(override\s*)?(noexcept\s*)?[{;:]', m[c + 1:c + 40]) and \
                    re.search(r'[\w>&*]\s+[\w:~]+\s*$', m[max(0, mo.start() - 40):mo.end() - 1]):
                continue
            args = self.args_of(o, c)
            for (a1, b1), (a2, b2) in zip(args, args[1:]):
                x, y = text[a1:b1], text[a2:b2]
                if simple.fullmatch(m[a1:b1]) and simple.fullmatch(m[a2:b2]) and x != y \
                        and x not in ('true', 'false', 'nullptr', 'this') and y not in ('true', 'false', 'nullptr', 'this') \
                        and self.free(a1, b1) and self.free(a2, b2):
                    n = self.new(a1, 'swap', 'arguments swapped: %s, %s in %s(' % (x, y, mo.group(1)))
                    self.repl.append((a1, b1, '(qx_m(%d) ? %s : %s)' % (n, y, x)))
                    self.repl.append((a2, b2, '(qx_m(%d) ? %s : %s)' % (n, x, y)))
                    self.taken += [(a1, b1), (a2, b2)]
                    break

    def run_calls(self):
        """A call for another the file makes on the same receiver (`warn` for `info`, `setFocus` for `clearFocus`),
        with the same arguments: the two calls stand side by side, one chosen at run time."""
        m, text = self.m, self.text
        call = re.compile(r'(?<![\w:.>])((?:[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*(?:\(\))?)'
                          r'(?:(?:\.|->)[A-Za-z_]\w*(?:\(\))?)*)(\.|->|::)([A-Za-z_]\w*)\s*\(')
        seen = {}
        for mo in call.finditer(m):
            seen.setdefault((mo.group(1), mo.group(2)), set()).add(mo.group(3))
        mlines = m.split('\n')
        for mo in call.finditer(m):
            if not self.on_added(mo.start()) or mo.group(3) in KEYWORDS:
                continue
            if re.search(r'^\s*#|\bconstexpr\b|static_assert', mlines[self.line_of[mo.start()] - 1]):
                continue
            pool = sorted(seen[(mo.group(1), mo.group(2))])
            if len(pool) < 2:
                continue
            o = mo.end() - 1
            c = match_paren(m, o)
            if c < 0 or not self.free(mo.start(), c + 1) or self.line_of[c] != self.line_of[o]:
                continue
            # a call written to (`std::tie(a, b) = t`): where the two calls give different types the
            # conditional is a copy, and the program would lose the write with the fault switched off
            if re.match(r'\s*(?:[-+*/%&|^]|<<|>>)?=(?!=)', m[c + 1:]):
                continue
            other = pool[(pool.index(mo.group(3)) + 1) % len(pool)]
            s0, e0 = mo.start(), c + 1
            orig = text[s0:e0]
            alt = text[s0:mo.start(3)] + other + text[mo.end(3):e0]
            n = self.new(s0, 'call', '%s for %s' % (other, mo.group(3)))
            self.repl.append((s0, e0, '(qx_m(%d) ? %s : %s)' % (n, alt, orig)))
            self.taken.append((s0, e0))

    def render(self, skip):
        skipped = {r[0] for r in self.rows if r[0] in skip}
        idre = re.compile(r'qx_m\((\d+)\)')

        def dead(t):
            mo = idre.search(t)
            return mo and int(mo.group(1)) in skipped
        starts, ends = {}, {}
        for s, e, pre, suf in self.wraps:
            if dead(pre):
                continue
            starts.setdefault(s, []).append((e - s, pre))
            ends.setdefault(e, []).append((e - s, suf))
        reps = {}
        for s, e, t in self.repl:
            if dead(t):
                continue
            reps[s] = (e, t)
        out = []
        i = 0
        n = len(self.text)
        while i <= n:
            for _, suf in sorted(ends.get(i, []), key=lambda x: x[0]):
                out.append(suf)
            for _, pre in sorted(starts.get(i, []), key=lambda x: -x[0]):
                out.append(pre)
            if i == n:
                break
            if i in reps:
                e, t = reps[i]
                # wraps closing inside a replaced range cannot happen: replaced ranges hold no other edit
                out.append(t)
                i = e
                continue
            out.append(self.text[i])
            i += 1
        return ''.join(out)


def added_lines(tree, base, path):
    """The line numbers (in HEAD of `tree`) that `path` adds since `base`."""
    # a diff git could not make is no file without added lines: it stops the writing
    d = subprocess.run(['git', '-C', tree, 'diff', '-U0', base, 'HEAD', '--', path], capture_output=True, text=True,
                       check=True).stdout
    s = set()
    for mo in re.finditer(r'^@@ -\S+ \+(\d+)(?:,(\d+))? @@', d, re.M):
        a, c = int(mo.group(1)), int(mo.group(2) or 1)
        s.update(range(a, a + c))
    return s


def main():
    tree, files, base = sys.argv[1:4]
    skip = set()
    if '--skip' in sys.argv:
        skip = {int(x) for x in open(sys.argv[sys.argv.index('--skip') + 1]).read().split()}
    kinds = {'old', 'values'}
    if '--kinds' in sys.argv:
        kinds = set(sys.argv[sys.argv.index('--kinds') + 1].split(','))
    nid = 1
    rows = []
    for path in open(files).read().split():
        text = subprocess.run(['git', '-C', tree, 'show', 'HEAD:' + path], capture_output=True, text=True).stdout
        g = Gen(path, text, added_lines(tree, base, path), nid)
        try:
            if 'old' in kinds:
                g.run()
            if 'values' in kinds:
                g.run_values()
            if 'calls' in kinds:
                g.run_calls()
        except Exception as ex:  # a file the scanner cannot read: no faults in it
            print('skipped %s: %r' % (path, ex), file=sys.stderr)
            continue
        nid = g.next_id
        rows += g.rows
        new = g.render(skip)
        assert new.count('\n') == text.count('\n'), path
        with open(os.path.join(tree, path), 'w') as f:
            f.write(new)
    out = os.environ.get('SWEEP_DIR', os.path.join(tree, 'build/sweep'))
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, 'mutants.tsv'), 'w') as f:
        for r in rows:
            if r[0] in skip:
                continue
            f.write('%d\t%s\t%d\t%s\t%s\n' % (r[0], r[1], r[2], r[3], r[4].replace('\t', ' ').replace('\n', ' ')))
    print(len(rows), 'faults,', len(rows) - len(skip & {r[0] for r in rows}), 'kept')


if __name__ == '__main__':
    main()
