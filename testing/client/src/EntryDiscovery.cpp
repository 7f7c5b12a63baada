// The entries that write, found in the program's sources: the functions that write by what they do
// (a statement text that changes rows: insert, update, delete, replace; a file written through the
// file layer: writeFileAtomic, FileWriter, renameFile, removeFile, or staged with the save service),
// and the handlers an operator's click or key runs (a slot connected to a button's click, an
// action's trigger, an edit's Enter, a list's activation; a method named …Click, …KeyDown,
// …KeyPress) from which a chain of calls reaches one of them.
//
// Calls are resolved by name, narrowed by what the calling file can see:
// - `X::f(` with X a class: f of X or of its nearest base that has it (a qualified call runs no
//   override); with X no class (a namespace): the free functions named f;
// - `o.f(` / `o->f(`: f of the type o is declared with (a local, a parameter or a member declared in
//   the function, its file or the headers it includes; `auto o = new T` / `make_shared<T>`), or of
//   its nearest base, and the overrides of f in the classes derived from it (a virtual call); where
//   no declaration is seen, f of the classes declared in the headers the file includes and of the
//   calling class's own hierarchy;
// - `f(`: f of the calling class's hierarchy, as for a declared type; else the free functions named
//   f defined in the same file or declared in a header the file includes;
// - a form's class name in a string (`openForm(…, "Tfm_X")`): what the form catalogue's opener of
//   that name runs (the body of its `catalogue.add`, which the registering function only stores);
// - a function that hands out a connection (answers `db::Connection &`) is not followed: the
//   opening it may do is the data's opening at login, walked as an operation of its own.
// The headers a file includes are its own #include lines (not what they include in turn) and the
// header of its own name.
#include "qx/testing/WriteWalk.h"

#include "SourceScan.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <algorithm>
#include <map>
#include <mutex>

namespace walk {

namespace {

struct Function {
    QString name;   // "Class::method", or the free function's name
    QString klass;  // empty for a free function
    QString method;
    QString file;   // the source file it is defined in
    QStringList lines;
    QString body;  // the lines joined
    bool writes = false;
    // Hands out a connection (answers a `db::Connection &`): what it may do on the way (open the
    // database, upgrade it) is the data's opening, which the program does at login and which is
    // walked as an operation of its own; a call of it is not followed.
    bool handsOutAConnection = false;
};

struct Call {
    QString qualifier;  // X of `X::f(`
    QString object;     // o of `o.f(` / `o->f(`
    bool member = false;  // called through an object whose name is not seen (`a().f(`)
    QString name;
};

struct Sources {
    std::vector<Function> functions;
    QMultiHash<QString, int> byMethod;  // method name -> functions
    QHash<QString, QStringList> bases;  // class -> its bases
    QMultiHash<QString, QString> derived;
    QSet<QString> classes;
    QHash<QString, QSet<QString>> classesOfHeader;  // header path -> classes it declares
    QHash<QString, QString> headerText;             // header path -> its text
    QHash<QString, QStringList> includesOf;         // source file -> the headers it includes (paths)
    QHash<QString, QString> fileText;
    std::set<QString> entries;
    QHash<QString, QString> typeIn;
    QHash<QString, int> formOpeners;
    QHash<QString, QList<int>> freeIn;  // "<file>|<name>" -> the free functions a bare call reaches there  // a form's class name -> its opener in the catalogue  // "<file>|<object>" -> the type it is declared with there
};

QString read(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

// A line without its string literals and its comment.
QString codeOf(const QString &line) {
    QString out;
    bool inString = false;
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (inString) {
            if (c == QLatin1Char('\\')) ++i;
            else if (c == QLatin1Char('"')) inString = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inString = true;
            out += QStringLiteral("\"\"");
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < line.size() && line.at(i + 1) == QLatin1Char('/')) break;
        out += c;
    }
    return out;
}

bool writesByWhatItDoes(const QString &line) {
    // A statement that changes rows, in a string literal; a file written through the file layer
    // (an atomic write, a file writer, a rename or removal) or staged with the save service.
    static const QRegularExpression statement(
        QStringLiteral(R"re("\s*(?:insert\s+(?:or\s+\w+\s+)?into\b|replace\s+into\b|delete\s+from\b|update\s+["\[\w.]+\s+set\b|update\s+["\[\w.]+\s*"|update\s*"))re"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression fileLayer(
        QStringLiteral(R"(\b(?:writeFileAtomic|renameFile|removeFile)\s*\(|\b(?:FileWriter|PendingSave)\b)"));
    return statement.match(line).hasMatch() || fileLayer.match(codeOf(line)).hasMatch();
}

void scanHeader(Sources &s, const QString &path) {
    const QString text = read(path);
    s.headerText.insert(path, text);
    static const QRegularExpression declaration(
        QStringLiteral(R"(^\s*(?:class|struct)\s+(?:\w+_EXPORT\s+)?(\w+)\s*(?:final\s*)?(:[^{;]*)?\{)"),
        QRegularExpression::MultilineOption);
    static const QRegularExpression base(QStringLiteral(R"((?:public|protected|private)?\s*(?:\w+::)*(\w+)\s*(?:<[^>]*>)?)"));
    auto it = declaration.globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        s.classes.insert(name);
        s.classesOfHeader[path].insert(name);
        for (const QString &b : m.captured(2).mid(1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch bm = base.match(b.trimmed());
            if (!bm.hasMatch() || bm.captured(1).isEmpty()) continue;
            s.bases[name] << bm.captured(1);
            s.derived.insert(bm.captured(1), name);
        }
    }
}

// The methods a header defines in its class's body on one line (`void f() { g(); }`).
void scanInlineMethods(Sources &s, const QString &path) {
    static const QRegularExpression opens(QStringLiteral(R"(^\s*(?:class|struct)\s+(?:\w+_EXPORT\s+)?(\w+)\s*(?:final\s*)?(?::[^{;]*)?\{)"));
    static const QRegularExpression method(QStringLiteral(
        R"(^\s+(?!return\b|if\b|for\b|while\b|switch\b)[\w:<>,*&~\s]*?\b(\w+)\s*\([^;{]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?\{.*\}\s*;?\s*$)"));
    QString klass;
    for (const QString &line : s.headerText.value(path).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch c = opens.match(line);
        if (c.hasMatch()) {
            klass = c.captured(1);
            continue;
        }
        if (line.startsWith(QLatin1String("};"))) klass.clear();
        const QRegularExpressionMatch m = method.match(line);
        if (klass.isEmpty() || !m.hasMatch()) continue;
        Function f;
        f.method = m.captured(1);
        f.klass = klass;
        f.file = path;
        f.lines << line.section(QLatin1Char('{'), 0, 0) + QStringLiteral("{\n") + line.section(QLatin1Char('{'), 1);
        f.lines = f.lines.first().split(QLatin1Char('\n'));
        f.writes = writesByWhatItDoes(line);
        s.functions.push_back(f);
    }
}

void scanSource(Sources &s, const QString &path) {
    const QString text = read(path);
    s.fileText.insert(path, text);
    scanHeader(s, path);  // classes declared in the file itself
    s.headerText.remove(path);
    static const QRegularExpression include(QStringLiteral(R"re(^#include\s+"([^"]+)")re"));
    const QRegularExpression &definition = definitionLine();
    static const QRegularExpression shortDefinition(QStringLiteral(
        R"(^(?![\s#/}]|namespace\b|using\b|class\b|struct\b|template\b|return\b|static_assert\b)[^;={]*?\b((?:\w+::)*~?\w+)\s*\([^;{]*\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?\{)"));
    // A form registered with the catalogue under its class's name: what its opener runs is what a
    // call that opens the form by that name runs, not what the registering function does.
    static const QRegularExpression registered(QStringLiteral(R"re(^\s+catalogue\.add\((?:QStringLiteral\("(\w+)"\))?)re"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    int current = -1;
    for (const QString &line : lines) {
        const QRegularExpressionMatch inc = include.match(line);
        if (inc.hasMatch()) s.includesOf[path] << inc.captured(1);
        QRegularExpressionMatch m = definition.match(line);
        // A definition whose body is on its line: `void C::f() { g(); }`.
        const bool oneLine = !m.hasMatch() && (m = shortDefinition.match(line)).hasMatch();
        const QRegularExpressionMatch r = registered.match(line);
        if (r.hasMatch()) {
            Function f;
            f.method = QStringLiteral("open form ") + (r.captured(1).isEmpty() ? QStringLiteral("(named at run time)") : r.captured(1));
            f.file = path;
            s.functions.push_back(f);
            current = int(s.functions.size()) - 1;
            if (!r.captured(1).isEmpty()) s.formOpeners.insert(r.captured(1), current);
        } else if (m.hasMatch()) {
            Function f;
            const QStringList parts = m.captured(1).split(QStringLiteral("::"));
            f.method = parts.last();
            f.klass = parts.size() > 1 ? parts.at(parts.size() - 2) : QString();
            f.file = path;
            f.handsOutAConnection = line.contains(QRegularExpression(QStringLiteral(R"(^(?:qx::)?db::Connection\s*&)")));
            s.functions.push_back(f);
            current = int(s.functions.size()) - 1;
        } else if (line.startsWith(QLatin1Char('}'))) {
            if (current >= 0) s.functions[size_t(current)].lines << line;
            current = -1;
            continue;
        }
        if (current < 0) continue;
        Function &f = s.functions[size_t(current)];
        f.lines << line;
        if (writesByWhatItDoes(line)) f.writes = true;
        if (oneLine && line.count(QLatin1Char('{')) == line.count(QLatin1Char('}'))) current = -1;
    }
}

// The class `name` with its bases, nearest first.
QStringList hierarchyOf(const Sources &s, const QString &name) {
    QStringList out{name};
    for (int i = 0; i < out.size(); ++i)
        for (const QString &b : s.bases.value(out.at(i)))
            if (!out.contains(b)) out << b;
    return out;
}

QStringList derivedOf(const Sources &s, const QString &name) {
    QStringList out{name};
    for (int i = 0; i < out.size(); ++i)
        for (const QString &d : s.derived.values(out.at(i)))
            if (!out.contains(d)) out << d;
    return out.mid(1);
}

// The functions `f` of class `klass` as a call reaches them: its own or its nearest base's, and
// the overrides in the classes derived from it.
QList<int> methodsOf(const Sources &s, const QString &klass, const QString &f, bool virtualCall = true) {
    QList<int> out;
    const QList<int> named = s.byMethod.values(f);
    auto of = [&](const QString &k) {
        QList<int> hit;
        for (int i : named)
            if (s.functions[size_t(i)].klass == k) hit << i;
        return hit;
    };
    for (const QString &k : hierarchyOf(s, klass)) {
        const QList<int> hit = of(k);
        if (!hit.isEmpty()) {
            out << hit;
            break;
        }
    }
    if (virtualCall)
        for (const QString &d : derivedOf(s, klass)) out << of(d);
    return out;
}

QList<int> freeFunctions(const Sources &s, const QString &f) {
    QList<int> out;
    for (int i : s.byMethod.values(f))
        if (s.functions[size_t(i)].klass.isEmpty() || !s.classes.contains(s.functions[size_t(i)].klass)) out << i;
    return out;
}

// The headers `file` includes, as paths, with its own header (the same base name).
QStringList headersOf(const Sources &s, const QString &file) {
    QStringList out;
    const QString own = QFileInfo(file).completeBaseName() + QStringLiteral(".h");
    for (auto it = s.headerText.constBegin(); it != s.headerText.constEnd(); ++it) {
        if (QFileInfo(it.key()).fileName() == own) {
            out << it.key();
            continue;
        }
        for (const QString &inc : s.includesOf.value(file))
            if (it.key().endsWith(QLatin1Char('/') + inc)) out << it.key();
    }
    return out;
}

// The type `object` is declared with, in `text`; empty when not seen.
QString declaredType(const Sources &s, const QString &object, const QString &text) {
    static const QRegularExpression made(QStringLiteral(R"(^\s*=\s*(?:new\s+|std::make_(?:shared|unique)<)(\w+))"));
    static const QRegularExpression typeBefore(QStringLiteral(R"((\w+)\s*(?:>\s*)?[*&]*\s*(?:const\s+)?$)"));
    static const QRegularExpression after(QStringLiteral(R"(^\s*(?:[;=,){\[]|$))"));
    auto word = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
    for (qsizetype at = text.indexOf(object); at >= 0; at = text.indexOf(object, at + 1)) {
        const qsizetype end = at + object.size();
        if ((at > 0 && word(text.at(at - 1))) || (end < text.size() && word(text.at(end)))) continue;
        const QString before = text.mid(std::max<qsizetype>(0, at - 80), std::min<qsizetype>(at, 80));
        const QString rest = text.mid(end, 80);
        if (before.endsWith(QStringLiteral("auto ")) || before.endsWith(QStringLiteral("auto *"))) {
            const QRegularExpressionMatch m = made.match(rest);
            if (m.hasMatch() && s.classes.contains(m.captured(1))) return m.captured(1);
            continue;
        }
        if (!after.match(rest).hasMatch()) continue;
        const QRegularExpressionMatch m = typeBefore.match(before);
        if (m.hasMatch() && s.classes.contains(m.captured(1))) return m.captured(1);
    }
    return {};
}

// The same, in the file `path` (a source or a header), looked up once.
QString declaredTypeIn(Sources &s, const QString &object, const QString &path) {
    const QString key = path + QLatin1Char('|') + object;
    auto it = s.typeIn.constFind(key);
    if (it != s.typeIn.constEnd()) return *it;
    const QString type =
        declaredType(s, object, s.fileText.contains(path) ? s.fileText.value(path) : s.headerText.value(path));
    s.typeIn.insert(key, type);
    return type;
}

QList<int> resolve(Sources &s, const Function &caller, const Call &c, const QStringList &headers) {
    if (!c.qualifier.isEmpty()) {
        // A qualified call is not virtual: no override of a derived class is reached.
        if (s.classes.contains(c.qualifier)) return methodsOf(s, c.qualifier, c.name, false);
        return freeFunctions(s, c.name);
    }
    if (!c.object.isEmpty() || c.member) {
        QString type;
        if (!c.object.isEmpty()) {
            type = declaredType(s, c.object, caller.body);
            if (type.isEmpty()) type = declaredTypeIn(s, c.object, caller.file);
            for (const QString &h : headers)
                if (type.isEmpty()) type = declaredTypeIn(s, c.object, h);
        }
        if (!type.isEmpty()) {
            const QList<int> hit = methodsOf(s, type, c.name);
            if (!hit.isEmpty()) return hit;
        }
        QList<int> out;
        QSet<QString> visible;
        for (const QString &h : headers) visible.unite(s.classesOfHeader.value(h));
        if (!caller.klass.isEmpty())
            for (const QString &k : hierarchyOf(s, caller.klass)) visible.insert(k);
        for (int i : s.byMethod.values(c.name))
            if (visible.contains(s.functions[size_t(i)].klass)) out << i;
        return out;
    }
    if (!caller.klass.isEmpty() && s.classes.contains(caller.klass)) {
        const QList<int> hit = methodsOf(s, caller.klass, c.name);
        if (!hit.isEmpty()) return hit;
    }
    const QString key = caller.file + QLatin1Char('|') + c.name;
    auto known = s.freeIn.constFind(key);
    if (known != s.freeIn.constEnd()) return *known;
    QList<int> out;
    const QList<int> named = freeFunctions(s, c.name);
    if (!named.isEmpty()) {
        const QRegularExpression declared(QStringLiteral(R"(\b%1\s*\()").arg(QRegularExpression::escape(c.name)));
        bool inHeaders = false;
        for (const QString &h : headers)
            if (!inHeaders && declared.match(s.headerText.value(h)).hasMatch()) inHeaders = true;
        for (int i : named)
            if (inHeaders || s.functions[size_t(i)].file == caller.file) out << i;
    }
    s.freeIn.insert(key, out);
    return out;
}

QList<Call> callsIn(const Function &f) {
    static const QRegularExpression call(QStringLiteral(R"((?:(\w+)\s*(?:\.|->)\s*|((?:\)|^)\s*(?:\.|->)\s*)|(\w+)::)?\b([A-Za-z_]\w*)\s*\()"));
    static const QSet<QString> keywords{QStringLiteral("if"),     QStringLiteral("for"),    QStringLiteral("while"),
                                        QStringLiteral("switch"), QStringLiteral("return"), QStringLiteral("sizeof"),
                                        QStringLiteral("catch"),  QStringLiteral("connect")};
    QList<Call> out;
    for (int l = 0; l < f.lines.size(); ++l) {
        // The definition's own line: only a body that starts on it (`f() { g(); }`).
        const QString code = l ? codeOf(f.lines.at(l)) : codeOf(f.lines.at(l)).section(QLatin1Char('{'), 1);
        auto it = call.globalMatch(code);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            Call c{m.captured(3), m.captured(1), !m.captured(2).isEmpty(), m.captured(4)};
            if (keywords.contains(c.name) || c.object == QLatin1String("this")) c.object.clear();
            if (!keywords.contains(c.name)) out << c;
        }
    }
    return out;
}

// The handlers that an operator's click or key runs: connected to a button's click, an action's
// trigger, an edit's Enter or a list's activation; and the methods named as such (…Click, …KeyDown).
void findEntries(Sources &s) {
    static const QRegularExpression signal(QStringLiteral(
        R"(connect\s*\(\s*[^;]*?,\s*&\w+::(?:clicked|triggered|returnPressed|activated|cellClicked|cellDoubleClicked|itemClicked|itemDoubleClicked|doubleClicked)\s*,)"));
    static const QRegularExpression target(QStringLiteral(R"(^\s*\w+\s*,\s*(?:[^;{]*?&(\w+)::(\w+)|\[[^\]]*\]\s*(?:\([^)]*\)\s*)?\{\s*(\w+)\s*\())"));
    static const QRegularExpression named(QStringLiteral(R"((?:Click|KeyDown\d*|KeyPress)$)"));
    for (size_t i = 0; i < s.functions.size(); ++i) {
        const Function &f = s.functions[i];
        if (f.klass.isEmpty() || !s.classes.contains(f.klass)) continue;
        if (named.match(f.method).hasMatch()) s.entries.insert(f.klass + QStringLiteral("::") + f.method);
        const QString &body = f.body;
        auto it = signal.globalMatch(body);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QRegularExpressionMatch t = target.match(body.mid(m.capturedEnd()));
            if (!t.hasMatch()) continue;
            // The handler as the object's call runs it: its class's own (or nearest base's), or an
            // override in a class derived from it.
            QList<int> handlers;
            if (!t.captured(1).isEmpty() && !t.captured(1).startsWith(QLatin1Char('Q')))
                handlers = methodsOf(s, t.captured(1), t.captured(2));
            else if (!t.captured(3).isEmpty())
                handlers = methodsOf(s, f.klass, t.captured(3));
            for (int h : handlers) s.entries.insert(s.functions[size_t(h)].name);
        }
    }
}

}  // namespace

EntriesFound discoverEntries(const QString &sourceRoot) {
    static std::mutex guard;
    static std::map<QString, EntriesFound> cache;
    const std::lock_guard<std::mutex> lock(guard);
    if (cache.count(sourceRoot)) return cache.at(sourceRoot);
    Sources s;
    QStringList sources;
    QDirIterator it(sourceRoot, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (outsideTheProgram(path.mid(sourceRoot.size() + 1))) continue;
        if (path.endsWith(QStringLiteral(".h")))
            scanHeader(s, path);
        else
            sources << path;
    }
    for (const QString &path : sources) scanSource(s, path);
    for (const QString &path : s.headerText.keys()) scanInlineMethods(s, path);
    for (size_t i = 0; i < s.functions.size(); ++i) {
        Function &f = s.functions[i];
        if (!s.classes.contains(f.klass)) f.klass.clear();
        f.name = f.klass.isEmpty() ? f.method : f.klass + QStringLiteral("::") + f.method;
        f.body = f.lines.join(QLatin1Char('\n'));
        s.byMethod.insert(f.method, int(i));
    }
    findEntries(s);
    // The calls of each function, resolved once.
    std::vector<QList<int>> callees(s.functions.size());
    QHash<QString, QStringList> headers;
    for (size_t i = 0; i < s.functions.size(); ++i) {
        const Function &f = s.functions[i];
        if (!headers.contains(f.file)) headers.insert(f.file, headersOf(s, f.file));
        QSet<int> seen;
        // A form opened by its name: its opener in the catalogue.
        static const QRegularExpression literal(QStringLiteral(R"re("(\w+)")re"));
        for (const QString &line : f.lines) {
            auto lit = literal.globalMatch(line);
            while (lit.hasNext()) {
                const int to = s.formOpeners.value(lit.next().captured(1), -1);
                if (to >= 0 && to != int(i) && !seen.contains(to)) {
                    seen.insert(to);
                    callees[i] << to;
                }
            }
        }
        for (const Call &c : callsIn(f))
            for (int to : resolve(s, f, c, headers.value(f.file)))
                if (to != int(i) && !seen.contains(to) && !s.functions[size_t(to)].handsOutAConnection) {
                    seen.insert(to);
                    callees[i] << to;
                }
    }
    EntriesFound found;
    QSet<int> reachedFromAnEntry;
    for (size_t i = 0; i < s.functions.size(); ++i)
        if (s.functions[i].writes) found.writers.insert(s.functions[i].name);
    for (const QString &entry : s.entries) {
        QList<int> todo;
        for (int i : s.byMethod.values(entry.section(QStringLiteral("::"), -1)))
            if (s.functions[size_t(i)].name == entry) todo << i;
        QHash<int, int> from;  // reached function -> the one whose call reached it
        for (int i : todo) from.insert(i, -1);
        QString writer;
        for (int n = 0; n < todo.size(); ++n) {
            const int at = todo.at(n);
            const Function &f = s.functions[size_t(at)];
            if (f.writes) {
                reachedFromAnEntry.insert(at);
                if (writer.isEmpty())
                    for (int i = at; i >= 0; i = from.value(i))
                        writer = writer.isEmpty() ? s.functions[size_t(i)].name
                                                  : s.functions[size_t(i)].name + QStringLiteral(" > ") + writer;
            }
            for (int to : callees[size_t(at)])
                if (!from.contains(to)) {
                    from.insert(to, at);
                    todo << to;
                }
        }
        ++found.handlers;
        if (!writer.isEmpty()) found.entries.emplace(entry, writer);
    }
    for (size_t i = 0; i < s.functions.size(); ++i)
        if (s.functions[i].writes && !reachedFromAnEntry.contains(int(i))) found.unreached.insert(s.functions[i].name);
    cache.emplace(sourceRoot, found);
    return found;
}

}  // namespace walk
