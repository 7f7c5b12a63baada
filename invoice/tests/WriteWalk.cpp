#include "WriteWalk.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTextStream>

namespace walk {

namespace {

// Folders whose code is no operation of the program: the mechanism below the forms (the database
// layer, the dialogs, the closing rule), tests, benchmarks, fuzzers and the build's own tools.
bool skipped(const QString &relative) {
    static const QStringList folders{QStringLiteral("build"), QStringLiteral("tests"), QStringLiteral("bench"),
                                     QStringLiteral("fuzz"),  QStringLiteral("tools"), QStringLiteral("testing"),
                                     QStringLiteral("platform")};
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &p : parts.mid(0, parts.size() - 1))
        if (folders.contains(p) || p.startsWith(QLatin1Char('.')) || p.startsWith(QStringLiteral("build"))) return true;
    return false;
}

}  // namespace

std::set<QString> discoverWritingOperations(const QString &sourceRoot) {
    // A function's definition starts at the line's first column (the project's layout); the name
    // before its parameter list, with its class, is the operation's name.
    static const QRegularExpression definition(QStringLiteral(
        R"(^(?![\s#/}]|namespace\b|using\b|class\b|struct\b|template\b|return\b|static_assert\b)[^;=]*?\b((?:\w+::)*~?\w+)\s*\([^;]*$)"));
    static const QRegularExpression transaction(QStringLiteral(R"(\bTransaction\s+\w+\s*[({])"));
    static const QRegularExpression offersSave(QStringLiteral(R"(\bofferSave\s*\()"));
    std::set<QString> found;
    QDirIterator it(sourceRoot, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (skipped(path.mid(sourceRoot.size() + 1))) continue;
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) continue;
        QTextStream in(&f);
        QString current;
        while (!in.atEnd()) {
            const QString line = in.readLine();
            const QRegularExpressionMatch m = definition.match(line);
            if (m.hasMatch()) current = m.captured(1);
            if (current.isEmpty()) continue;
            if (offersSave.match(line).hasMatch())
                found.insert(QStringLiteral("form ") + current.section(QStringLiteral("::"), -2, -2));
            if (transaction.match(line).hasMatch()) found.insert(current);
        }
    }
    return found;
}

QStringList contentOf(qx::db::Connection &conn) {
    QStringList out;
    qx::db::Query tables(conn, QStringLiteral("select name from sqlite_master where type='table' and name not like "
                                              "'sqlite_%' order by name"));
    for (tables.open(); !tables.eof(); tables.next()) {
        const QString table = tables.text(0);
        qx::db::Query rows(conn, QStringLiteral("select * from ") + qx::db::checkedTable(conn, table));
        QStringList lines;
        for (rows.open(); !rows.eof(); rows.next()) {
            QStringList values;
            for (int c = 0; c < rows.columnCount(); ++c) {
                const QString value = rows.value(c).toString();
                // A salted password hash differs from run to run for the same password.
                values << (rows.value(c).isNull() ? QStringLiteral("<null>")
                           : value.startsWith(QStringLiteral("pbkdf2_")) ? QStringLiteral("<hash>") : value);
            }
            lines << table + QLatin1Char('|') + values.join(QLatin1Char('|'));
        }
        lines.sort();
        out << lines;
    }
    return out;
}

QString Verdict::fault() const {
    const QString said = QStringLiteral(" (said: ") + messages.join(QStringLiteral(" | ")) + QLatin1Char(')');
    if (!escaped.isEmpty()) return QStringLiteral("an exception left the operator's step: ") + escaped + said;
    if (!reached) return QStringLiteral("the run did not reach the failed statement") + said;
    // Once the failure is said the operation stops: what follows can only be its success (a list
    // read again after the change landed).
    for (int i = 0; i < messages.size(); ++i)
        if (messages[i].contains(QStringLiteral("\n原因：")))
            for (const QString &later : messages.mid(i + 1))
                if (later != success) return QStringLiteral("went on after the failure") + said;
    // A list read again after the operation's last write may fail: the operation landed, and the
    // operator is told of the failed read with its cause.
    if (landed) return successSaid || (readAfterWrites && causeSaid) ? QString() : QStringLiteral("landed without success said") + said;
    if (!unchanged) return QStringLiteral("a part of the operation stayed: ") + differs.join(QStringLiteral(" ; ")) + said;
    if (successSaid) return QStringLiteral("success said over a failure") + said;
    if (messages.isEmpty()) return QStringLiteral("failed in silence");
    if (!causeSaid) return QStringLiteral("failure said without its cause") + said;
    return {};
}

}  // namespace walk
