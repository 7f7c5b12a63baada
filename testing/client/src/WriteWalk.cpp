#include "qx/testing/WriteWalk.h"

#include "SourceScan.h"
#include "qx/testing/Faults.h"
#include "qx/testing/PowerCut.h"
#include "qx/testing/Support.h"
#include "qx/FileUtil.h"
#include "qx/db/PendingSave.h"
#include "qx/ui/AreaWindow.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace walk {

bool outsideTheProgram(const QString &relative) {
    static const QStringList folders{QStringLiteral("build"), QStringLiteral("tests"), QStringLiteral("bench"),
                                     QStringLiteral("fuzz"),  QStringLiteral("tools"), QStringLiteral("testing"),
                                     QStringLiteral("platform")};
    const QStringList parts = relative.split(QLatin1Char('/'));
    for (const QString &p : parts.mid(0, parts.size() - 1))
        if (folders.contains(p) || p.startsWith(QLatin1Char('.')) || p.startsWith(QStringLiteral("build"))) return true;
    return false;
}

const QRegularExpression &definitionLine() {
    static const QRegularExpression definition(QStringLiteral(
        R"(^(?![\s#/}]|namespace\b|using\b|class\b|struct\b|template\b|return\b|static_assert\b)[^;=]*?\b((?:\w+::)*~?\w+)\s*\([^;]*$)"));
    return definition;
}

std::set<QString> discoverWritingOperations(const QString &sourceRoot) {
    // The name of the function a line defines, with its class, is the operation's name.
    const QRegularExpression &definition = definitionLine();
    // A transaction over one database or over two (JointTransaction).
    static const QRegularExpression transaction(QStringLiteral(R"(\b(?:Joint)?Transaction\s+\w+\s*[({])"));
    static const QRegularExpression offersSave(QStringLiteral(R"(\bofferSave\s*\()"));
    std::set<QString> found;
    QDirIterator it(sourceRoot, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (outsideTheProgram(path.mid(sourceRoot.size() + 1))) continue;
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

QStringList bytesOfFiles(const QString &folder, const QStringList &names) {
    QStringList out;
    for (const QFileInfo &f : QDir(folder).entryInfoList(names, QDir::Files | QDir::Hidden, QDir::Name)) {
        QFile file(f.absoluteFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << f.absoluteFilePath().toStdString();
        out << QStringLiteral("bytes|") + f.fileName() + QLatin1Char('|') +
                   QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex());
    }
    return out;
}

bool EndsAsClean::names(const char *id, const QString &point, const QStringList &recorded) const {
    if (QLatin1String(walk) != QLatin1String(id) || !point.contains(QString::fromUtf8(statement))) return false;
    if (!from) return true;
    // The statements come first among the points, each described as "statement <index> (...".
    qsizetype statements = 0;
    while (statements < recorded.size() && recorded[statements].startsWith(QLatin1String("statement "))) ++statements;
    const auto firstHolding = [&](const char *part, qsizetype start) {
        for (qsizetype i = start; i < statements; ++i)
            if (recorded[i].contains(QString::fromUtf8(part))) return i;
        return qsizetype(-1);
    };
    qsizetype begin = 0;
    if (after) {
        const qsizetype a = firstHolding(after, 0);
        if (a < 0) return false;
        begin = a + 1;
    }
    begin = firstHolding(from, begin);
    if (begin < 0) return false;
    const qsizetype end = to ? firstHolding(to, begin) : statements - 1;
    const qsizetype at = recorded.indexOf(point);
    return end >= 0 && at >= begin && at <= end;
}

bool inSlice(size_t place, const Operation &op) { return place % op.slices == op.slice; }

std::vector<size_t> placesNamed(const EndsAsClean &entry, const char *id, const QStringList &points) {
    std::vector<size_t> places;
    for (qsizetype i = 0; i < points.size(); ++i)
        if (entry.names(id, points[i], points)) places.push_back(size_t(i));
    return places;
}

std::string sliceName(const char *id, size_t slice, size_t slices) {
    std::string name = id;
    if (slices > 1) name += "_" + std::to_string(slice + 1) + "of" + std::to_string(slices);
    return name;
}

std::set<QString> drivenAndFound(const QStringList &names, const QString &sourceRoot) {
    const std::set<QString> found = discoverWritingOperations(sourceRoot);
    const EntriesFound entries = discoverEntries(sourceRoot);
    for (const QString &name : names)
        EXPECT_TRUE(found.count(name) || entries.entries.count(name)) << "not found in the sources: " << name.toStdString();
    return {names.begin(), names.end()};
}

namespace {

// The rows of every table of `conn`, read (see contentOf).
QStringList readContentOf(qx::db::Connection &conn) {
    // Every table is read inside one read transaction: the file is checked and its schema read
    // once, not again before each table's statement (a walk reads the databases twice per run).
    struct ReadTogether {
        qx::db::Connection &conn;
        const bool own = !conn.inTransaction();
        explicit ReadTogether(qx::db::Connection &c) : conn(c) {
            if (own) conn.execScript(QStringLiteral("BEGIN"));
        }
        // A transaction that only read ends alike by a rollback, which nothing fails.
        ~ReadTogether() {
            if (!own) return;
            try {
                conn.execScript(QStringLiteral("ROLLBACK"));
            } catch (const std::exception &e) {
                ADD_FAILURE() << "the read of every table did not end: " << e.what();
            }
        }
    } together(conn);
    QStringList out;
    qx::db::Query tables(conn, QStringLiteral("select name from sqlite_master where type='table' and name not like "
                                              ":INTERNAL order by name"));
    tables.bind(QStringLiteral("INTERNAL"), QStringLiteral("sqlite_%"));
    for (tables.open(); !tables.eof(); tables.next()) {
        const QString table = tables.text(0);
        // The name is the schema's own (read from its catalogue just now), quoted as an identifier.
        qx::db::Query rows(conn, QStringLiteral("select * from \"") + QString(table).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                                     QLatin1Char('"'));
        QStringList lines;
        for (rows.open(); !rows.eof(); rows.next()) {
            QStringList values;
            for (int c = 0; c < rows.columnCount(); ++c) {
                const QVariant cell = rows.value(c);
                const QString value = cell.toString();
                // A salted password hash differs from run to run for the same password.
                values << (cell.isNull() ? QStringLiteral("<null>")
                           : value.startsWith(QStringLiteral("pbkdf2_")) ? QStringLiteral("<hash>") : value);
            }
            lines << table + QLatin1Char('|') + values.join(QLatin1Char('|'));
        }
        lines.sort();
        out << lines;
    }
    return out;
}

// What a database's file holds, known by its bytes: a walk reads the same bytes again and again
// (the databases put back before each run, a failed run that changed nothing), and the same bytes
// under the same path and key hold the same rows. Empty when the file cannot be known so: it is
// missing, a journal beside it is to be rolled back first, or a transaction is open.
QByteArray fingerprintOf(const qx::db::Connection &conn) {
    if (conn.inTransaction() || conn.path().isEmpty() || QFileInfo::exists(conn.path() + QStringLiteral("-journal")))
        return {};
    QFile file(conn.path());
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    // Two hashes of the bytes under different seeds, with the path and the length: cheap enough
    // to take before every read of the rows, wide enough that two contents never meet.
    QByteArray key = conn.path().toUtf8();
    for (const size_t seed : {size_t(0x9e3779b97f4a7c15ULL), size_t(0xc2b2ae3d27d4eb4fULL)}) {
        const size_t h = qHashBits(bytes.constData(), size_t(bytes.size()), seed);
        key.append(reinterpret_cast<const char *>(&h), sizeof h);
    }
    return key + '|' + QByteArray::number(bytes.size());
}

}  // namespace

QStringList contentOf(qx::db::Connection &conn) {
    static QHash<QByteArray, QStringList> known;
    const QByteArray fingerprint = fingerprintOf(conn);
    if (fingerprint.isEmpty()) return readContentOf(conn);
    const auto found = known.constFind(fingerprint);
    if (found != known.constEnd()) return *found;
    const QStringList content = readContentOf(conn);
    // The bytes are read again after the rows: a file that changed meanwhile is not remembered.
    if (fingerprintOf(conn) != fingerprint) return content;
    if (known.size() > 512) known.clear();
    known.insert(fingerprint, content);
    return content;
}

QStringList contentOfBoth(qx::db::Connection &main, const QString &invoicePath, const QString &key) {
    QStringList lines;
    for (const QString &l : contentOf(main)) lines << QStringLiteral("main|") + l;
    if (QFileInfo::exists(invoicePath)) {
        qx::db::Connection own;
        own.open(invoicePath, key);
        for (const QString &l : contentOf(own)) lines << QStringLiteral("invoice|") + l;
    }
    return lines;
}

QString Verdict::commitSyncFault(const QString &said) const {
    if (!landed || landedAtOpening)
        return QStringLiteral("the commits were made, yet it did not land: ") + differs.join(QStringLiteral(" ; ")) + said;
    const QString doubt = QStringLiteral("数据已保存，但磁盘没有确认写入，请检查磁盘后再关闭计算机\n原因：") + refusedCause;
    const QStringList beside = messages.filter(QStringLiteral("磁盘没有确认写入"));
    // The operator's action ended: a doubt no message carried was said on its own by then.
    if (doubtLeft) return QStringLiteral("the doubt about the disk left unsaid when the operator's action ended") + said;
    if (beside.size() != 1) return QStringLiteral("the doubt about the disk not said once") + said;
    // Said with its cause, beside a message of the save's (its success, or one said on the way),
    // or on its own when none carried it (an operation that says nothing when it lands, a commit
    // after its last message).
    if (beside.front() != doubt && !beside.front().endsWith(QLatin1Char('\n') + doubt))
        return QStringLiteral("the doubt said without its cause") + said;
    if (!success.isEmpty() && !messages.contains(success) && !messages.contains(success + QLatin1Char('\n') + doubt))
        return QStringLiteral("its success not said") + said;
    for (const QString &m : messages)
        if (m.contains(QStringLiteral("\n原因：")) && m != beside.front())
            return QStringLiteral("a failure said over commits that were made") + said;
    return {};
}

QString Verdict::fault() const {
    const QString said = QStringLiteral(" (said: ") + messages.join(QStringLiteral(" | ")) + QLatin1Char(')');
    if (!escaped.isEmpty()) return QStringLiteral("an exception left the operator's step: ") + escaped + said;
    if (!reached) return QStringLiteral("the run did not reach the failed statement") + said;
    if (commitSyncsRefused) return commitSyncFault(said);
    // Once the failure is said the operation stops: what follows can only be its success (a list
    // read again after the change landed).
    for (int i = 0; i < messages.size(); ++i)
        if (messages[i].contains(QStringLiteral("\n原因：")))
            for (const QString &later : messages.mid(i + 1))
                // The step's own failure said after its detail is the same failure, not going on.
                if (later != success && !later.contains(QStringLiteral("\n原因：")))
                    return QStringLiteral("went on after the failure") + said;
    // A read after the operation's last write (a list read again) may fail once the operation
    // landed. An operation that says nothing when it lands must say that failed read with its
    // cause: its silence would be taken for a clean end and the list it shows for the data. One
    // that says its success passes such a read unsaid when its success was said: what it reads
    // then prepares the form for the next entry (the next invoice's sheet and defaults) through
    // look-ups that answer for themselves; the invoice context read again after the change says
    // its own failure.
    // A file that could not be put in place after the rows committed fails the save, said with its
    // cause; the next opening puts it there.
    if (landed) {
        if (success.isEmpty() && dataReadAfterWrites)
            return causeSaid ? QString() : QStringLiteral("a read after the change failed in silence") + said;
        if (asClean)
            return QStringLiteral("ended exactly as the clean run, its success said, as if the failed statement had "
                                  "answered") +
                   said;
        // The file took its place before its folder's sync was refused: it landed, and is said as
        // landed, with the doubt about the disk beside its success, never as a failed save.
        if (folderSyncFailed) return commitSyncFault(said);
        const bool saidAsLanded = successSaid || (landedAtOpening && causeSaid) ||
                                  (!success.isEmpty() && readAfterWrites && causeSaid);
        return saidAsLanded ? QString() : QStringLiteral("landed without success said") + said;
    }
    if (landedInParts) {
        if (successSaid && !success.isEmpty()) return QStringLiteral("success said over a failure") + said;
        return causeSaid ? QString() : QStringLiteral("failure said without its cause") + said;
    }
    if (!unchanged) return QStringLiteral("a part of the operation stayed: ") + differs.join(QStringLiteral(" ; ")) + said;
    // An operation that says nothing when it lands is silent over a failure it does not say.
    if (successSaid && !success.isEmpty()) return QStringLiteral("success said over a failure") + said;
    if (messages.isEmpty()) return QStringLiteral("failed in silence");
    if (!causeSaid) return QStringLiteral("failure said without its cause") + said;
    // The refused save leaves its window to the operator, with what he typed.
    if (!windowsClosed.isEmpty() && !windowMayClose)
        return QStringLiteral("closed its window after the refusal: ") + windowsClosed.join(QStringLiteral(", ")) + said;
    if (!inputDropped.isEmpty())
        return QStringLiteral("dropped what was typed after the refusal: ") + inputDropped.join(QStringLiteral(", ")) + said;
    return {};
}

QString KeptFiles::keptPath(int i) const { return dir_.filePath(QString::number(i)); }

QStringList KeptFiles::filesIn(const QString &folder) const {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    out.sort();
    return out;
}

void KeptFiles::keep() {
    close_();
    had_.clear();
    folderFiles_.clear();
    folderCopies_.clear();
    for (int i = 0; i < files_.size(); ++i) {
        const bool folder = files_[i].endsWith(QLatin1Char('/'));
        folderFiles_.push_back(folder ? filesIn(files_[i]) : QStringList());
        folderCopies_.emplace_back();
        for (int j = 0; j < folderFiles_.back().size(); ++j) {
            folderCopies_.back() << keptPath(i) + QLatin1Char('-') + QString::number(j);
            EXPECT_TRUE(QFile::copy(folderFiles_.back()[j], folderCopies_.back()[j])) << folderFiles_.back()[j].toStdString();
        }
        had_.push_back(!folder && QFile::exists(files_[i]));
        if (had_.back()) {
            EXPECT_TRUE(QFile::copy(files_[i], keptPath(i))) << files_[i].toStdString();
        }
    }
    reopen_();
}

void KeptFiles::putBack() {
    close_();
    const auto restore = [](const QString &kept, const QString &file) {
        if (QFile::exists(file)) {
            EXPECT_TRUE(QFile::remove(file)) << file.toStdString();
        }
        EXPECT_TRUE(QDir().mkpath(QFileInfo(file).path())) << file.toStdString();
        EXPECT_TRUE(QFile::copy(kept, file)) << file.toStdString();
    };
    for (int i = 0; i < files_.size(); ++i) {
        if (files_[i].endsWith(QLatin1Char('/'))) {
            const QStringList &kept = folderFiles_.at(size_t(i));
            for (const QString &file : filesIn(files_[i]))
                if (!kept.contains(file)) {
                    EXPECT_TRUE(QFile::remove(file)) << file.toStdString();
                }
            for (int j = 0; j < kept.size(); ++j) restore(folderCopies_.at(size_t(i)).at(j), kept[j]);
            continue;
        }
        if (had_.at(size_t(i))) {
            restore(keptPath(i), files_[i]);
        } else if (QFile::exists(files_[i])) {
            EXPECT_TRUE(QFile::remove(files_[i])) << files_[i].toStdString();
        }
    }
    reopen_();
}

QStringList KeptFiles::present() const {
    QStringList out;
    for (const QString &file : files_)
        if (file.endsWith(QLatin1Char('/'))) {
            for (const QString &inside : filesIn(file))
                out << QStringLiteral("file|") + inside + QLatin1Char('|') + QString::number(QFileInfo(inside).size());
        } else if (QFile::exists(file)) {
            out << QStringLiteral("file|") + file;
        }
    return out;
}

namespace {

// The windows of a run and who closes them. Once its failure is said every window open then
// (shown, or made by the operator's opening of the form and not closed) is watched: a close, a
// hide or a dialog's end that does not come from operatorLeaves is the program's, and so is a
// typed input marked saved. Before it is said, a window of the operator's that the program closed
// is kept in mind: a refusal said after it came too late for what he typed there.
class WindowWatch : public QObject {
public:
    explicit WindowWatch(QList<QPointer<QWidget>> made) : made_(std::move(made)) {
        current = this;
        qApp->installEventFilter(this);
    }
    ~WindowWatch() override {
        qApp->removeEventFilter(this);
        current = nullptr;
    }
    // The failure was said: the windows open now are the ones the refusal must keep.
    void refused() {
        if (refused_) return;
        refused_ = true;
        const auto watch = [this](QWidget *w) {
            if (!operatorsWindow(w)) return;
            QWidget *form = qobject_cast<QMdiSubWindow *>(w) ? static_cast<QMdiSubWindow *>(w)->widget() : w;
            if (!form) return;
            watched_.push_back({w, QString::fromLatin1(form->metaObject()->className()), pendingOf(form)});
            if (auto *dialog = qobject_cast<QDialog *>(w))
                connect(dialog, &QDialog::finished, this, [this, dialog] { closedByProgram(dialog); });
        };
        for (QWidget *w : QApplication::topLevelWidgets()) {
            watch(w);
            if (w->isVisible())
                for (QMdiSubWindow *sub : w->findChildren<QMdiSubWindow *>())
                    if (sub->isVisible()) watch(sub);
        }
    }
    // The operator closes `window` (see operatorLeaves).
    void leaves(QWidget *window, const std::function<void()> &close) {
        Watched *w = find(window->window());
        if (w) {
            w->left = true;
            if (w->pendingAtRefusal && !pendingOf(window->window())) dropped_ << w->name;
        }
        qx::ui::unsavedInputOf(qx::ui::formOf(window)).saved();
        leaving_ = window->window();
        if (close)
            close();
        else
            window->close();
        leaving_ = nullptr;
    }
    // The windows the program closed in a run whose failure was said: after it was said, or before
    // (a window that closed with its input taken, the save then refused).
    QStringList closed() const {
        QStringList out;
        for (const QString &name : closedBefore_) out << name + QStringLiteral(" (before its failure was said)");
        for (const Watched &w : watched_)
            if (w.closed || (w.window.isNull() && !w.left)) out << w.name;
        return out;
    }
    // The windows still open whose typed input was marked saved after the failure was said.
    QStringList dropped() const {
        QStringList out = dropped_;
        for (const Watched &w : watched_)
            if (!w.left && !w.closed && w.window && w.pendingAtRefusal && !pendingOf(w.window)) out << w.name;
        return out;
    }
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::Close || (e->type() == QEvent::Hide && !e->spontaneous())) {
            if (refused_)
                closedByProgram(o);
            else if (o->isWidgetType() && operatorsWindow(static_cast<QWidget *>(o)) && !leaving_)
                closedBefore_.insert(QString::fromLatin1(o->metaObject()->className()));
        }
        return false;
    }
    static WindowWatch *current;

private:
    struct Watched {
        QPointer<QWidget> window;
        QString name;
        bool pendingAtRefusal = false;
        bool closed = false, left = false;
    };
    // A window the operator works in: shown, or made by his opening of the form (a window not
    // shown yet). A progress window shows running work; a popup or tip is no window of his.
    bool operatorsWindow(QWidget *w) const {
        if (!w || (!w->isWindow() && !qobject_cast<QMdiSubWindow *>(w)) || qobject_cast<QProgressDialog *>(w))
            return false;
        if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return false;
        return w->isVisible() || made_.contains(w);
    }
    static bool pendingOf(QWidget *window) {
        QWidget *form = qobject_cast<QMdiSubWindow *>(window) ? static_cast<QMdiSubWindow *>(window)->widget() : window;
        return form && qx::ui::unsavedInputOf(qx::ui::formOf(form)).pending();
    }
    Watched *find(QObject *o) {
        for (Watched &w : watched_)
            if (w.window == o) return &w;
        return nullptr;
    }
    // Whatever closes while the operator leaves a window (the windows it owns with it) is his.
    void closedByProgram(QObject *o) {
        Watched *w = find(o);
        if (!w) return;
        if (leaving_)
            w->left = true;
        else if (!w->left)
            w->closed = true;
    }
    QList<QPointer<QWidget>> made_;
    std::vector<Watched> watched_;
    QStringList dropped_;
    std::set<QString> closedBefore_;
    QPointer<QWidget> leaving_;
    bool refused_ = false;
};
WindowWatch *WindowWatch::current = nullptr;

// The operator's answers (GoOn), telling the watch when a failure is said.
class SaidWatched : public GoOn {
public:
    explicit SaidWatched(WindowWatch &watch) : watch_(watch) {}
    int message(const QString &text, const QString &title, qx::ui::Icon icon, int buttons, int def) override {
        if (text.contains(QStringLiteral("\n原因："))) watch_.refused();
        return GoOn::message(text, title, icon, buttons, def);
    }

private:
    WindowWatch &watch_;
};

using Log = std::vector<qx::testing::StatementLog::Statement>;
using StepLog = std::vector<qx::testing::FileStepLog::Step>;

// What the clean run recorded: its statements, its file steps, and its end state before and after
// the next opening.
struct CleanRun {
    Log statements;
    StepLog steps;
    QStringList start, end, endBeforeOpening;
    QStringList said;
};

// The one point a faulted run fails: statement `index` of the clean run, or, when `fileStep`, its
// file step `index`; or, when `commitSyncs`, the sync of the database's folder after each commit
// removed its journal.
struct FailedPoint {
    bool fileStep = false;
    size_t index = 0;
    bool commitSyncs = false;
};

QString describe(const CleanRun &clean, const FailedPoint &at) {
    if (at.commitSyncs) return QStringLiteral("the folder's sync after each commit");
    if (!at.fileStep) {
        const auto &st = clean.statements[at.index];
        return QStringLiteral("statement %1 (%2) %3")
            .arg(at.index)
            .arg(st.writes ? QStringLiteral("write") : QStringLiteral("read"), st.sql);
    }
    static const char *const names[] = {"write", "rename", "open", "sync"};
    const auto &step = clean.steps[at.index];
    return QStringLiteral("file step %1 (%2 of %3)")
        .arg(at.index)
        .arg(QString::fromLatin1(names[int(step.step)]), step.path);
}

// The lines of `state` ("<table>|<values>") of the part `part` of `parts` (the tables it names;
// past the last, the tables named in none).
QStringList partOf(const std::vector<QStringList> &parts, size_t part, const QStringList &state) {
    QStringList out;
    for (const QString &line : state) {
        const QString table = line.section(QLatin1Char('|'), 0, 0);
        size_t in = parts.size();
        for (size_t p = 0; p < parts.size() && in == parts.size(); ++p)
            if (parts[p].contains(table, Qt::CaseInsensitive)) in = p;
        if (in == part) out << line;
    }
    return out;
}

// Whether every part of the end state `after` is as the clean run left it or as it was before.
bool eachPartLandedOrUnchanged(const std::vector<QStringList> &parts, const QStringList &before, const QStringList &after,
                               const QStringList &cleanEnd) {
    for (size_t p = 0; p <= parts.size(); ++p) {
        const QStringList now = partOf(parts, p, after);
        if (now != partOf(parts, p, before) && now != partOf(parts, p, cleanEnd)) return false;
    }
    return true;
}

// One run from the kept databases: clean (recording into `clean`), or with `failed` failed.
Verdict runOnce(const Operation &op, const Databases &dbs, const FailedPoint *failed, CleanRun &clean) {
    Verdict v;
    v.success = op.success;
    v.windowMayClose = op.windowClosesOnRefusal;
    dbs.putBack();
    const QWidgetList existing = QApplication::topLevelWidgets();
    const std::function<void()> act = op.open();
    QList<QPointer<QWidget>> made;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (!existing.contains(w)) made << w;
    WindowWatch windows(made);
    const QStringList before = dbs.state();
    // Each run starts where the clean run started: the databases and files were put back.
    if (!failed)
        clean.start = before;
    else
        EXPECT_EQ(dbs.ignoring(before), dbs.ignoring(clean.start)) << "the databases and files were not put back";
    SaidWatched said(windows);
    v.reached = true;
    // A failed file step that is the sync of a folder (after a commit, a file written whole, a
    // rename or a folder made): a run it leaves landed says its success with the doubt beside it,
    // said at the action's end at the latest.
    const bool folderSyncStep = failed && failed->fileStep && clean.steps.at(failed->index).step == qx::FileStep::Sync &&
                                clean.steps.at(failed->index).path.endsWith(QLatin1Char('/'));
    const bool commitSyncStep = failed && failed->fileStep && clean.steps.at(failed->index).endsACommit;
    {
        std::unique_ptr<qx::testing::StatementLog> logger;
        std::unique_ptr<qx::testing::FileStepLog> stepLogger;
        std::unique_ptr<qx::testing::DatabaseFault> fault;
        std::unique_ptr<qx::testing::FileFault> fileFault;
        std::unique_ptr<qx::testing::CommitSyncRefused> commitSyncs;
        if (!failed) {
            logger = std::make_unique<qx::testing::StatementLog>(dbs.watched);
            if (op.fileSteps) stepLogger = std::make_unique<qx::testing::FileStepLog>();
        } else if (failed->commitSyncs) {
            commitSyncs = std::make_unique<qx::testing::CommitSyncRefused>(EIO);
        } else if (failed->fileStep) {
            fileFault = qx::testing::fileFaultAt(clean.steps, failed->index);
        } else {
            fault = qx::testing::faultAt(clean.statements, failed->index);
        }
        try {
            // Run from the event loop, that the application say at the action's end the doubt no
            // message carried.
            if (commitSyncs || folderSyncStep || commitSyncStep)
                qx::testing::runAsOperatorAction(act);
            else
                act();
        } catch (const std::exception &e) {
            v.escaped = QString::fromUtf8(e.what());
        }
        if (fault) v.reached = fault->hits() > 0;
        if (fileFault) v.reached = fileFault->hits() > 0;
        if (commitSyncs) v.reached = commitSyncs->hits() > 0;
        if (logger) clean.statements = logger->statements();
        if (stepLogger) clean.steps = stepLogger->steps();
    }
    const QStringList beforeOpening = dbs.state();
    if (dbs.settle) dbs.settle();
    const QStringList after = dbs.settle ? dbs.state() : beforeOpening;
    v.messages = said.messages();
    v.unchanged = dbs.ignoring(after) == dbs.ignoring(before);
    v.landed = !v.unchanged && (!failed || dbs.ignoring(after) == dbs.ignoring(clean.end));
    v.landedAtOpening = failed && v.landed && dbs.ignoring(beforeOpening) != dbs.ignoring(clean.endBeforeOpening);
    // A failed file step that is the sync of a folder ending a commit is judged as the run that
    // refuses every such sync: what it follows was made.
    v.commitSyncsRefused = failed && (failed->commitSyncs || commitSyncStep);
    if (commitSyncStep || folderSyncStep) v.refusedCause = QStringLiteral("磁盘空间不足");
    // A doubt noted and not said when the action ended is taken here, that it reach no later run.
    v.doubtLeft = qx::takeDiskDoubt() != qx::WriteCause::None;
    v.folderSyncFailed = folderSyncStep && !commitSyncStep;
    if (failed && !v.landed && !v.unchanged && !op.parts.empty())
        v.landedInParts = eachPartLandedOrUnchanged(op.parts, dbs.ignoring(before), dbs.ignoring(after),
                                                    dbs.ignoring(clean.end));
    if (!failed) {
        clean.end = after;
        clean.endBeforeOpening = beforeOpening;
    }
    if (std::getenv("QX_WALK_VERBOSE") && !v.unchanged && !v.landed)
        for (const QString &line : dbs.ignoring(after) + dbs.ignoring(before))
            if (!after.contains(line) || !before.contains(line)) std::cout << "  changed: " << line.toStdString() << std::endl;
    if (!v.unchanged && !v.landed) {
        for (const QString &line : after)
            if (!clean.end.contains(line)) v.differs << QStringLiteral("+") + line;
        for (const QString &line : clean.end)
            if (!after.contains(line)) v.differs << QStringLiteral("-") + line;
    }
    bool writes = true;
    if (failed && !failed->fileStep && !failed->commitSyncs) {
        const Log &log = clean.statements;
        writes = log.at(failed->index).writes;
        v.readAfterWrites = !writes;
        for (size_t i = failed->index; i < log.size(); ++i) v.readAfterWrites = v.readAfterWrites && !log.at(i).writes;
        // A transaction's begin or commit is no read of data, though it fails as a read does.
        v.dataReadAfterWrites =
            v.readAfterWrites && log.at(failed->index).sql.trimmed().startsWith(QLatin1String("select"), Qt::CaseInsensitive);
    }
    v.successSaid = op.success.isEmpty() ? v.messages.filter(QStringLiteral("原因：")).isEmpty() : v.messages.contains(op.success);
    const QString cause = QStringLiteral("\n原因：") + (writes ? QStringLiteral("磁盘空间不足") : QStringLiteral("文件被其他程序占用"));
    for (const QString &m : v.messages) v.causeSaid = v.causeSaid || m.endsWith(cause);
    if (!failed) clean.said = v.messages;
    v.asClean = failed && !v.commitSyncsRefused && v.landed && !v.landedAtOpening && v.escaped.isEmpty() && v.messages == clean.said;
    v.windowsClosed = windows.closed();
    v.inputDropped = windows.dropped();
    return v;
}

}  // namespace

Outcome walkOperation(const Operation &op, const Databases &dbs, const char *id, const std::vector<EndsAsClean> &table) {
    Outcome out;
    CleanRun clean;
    const Verdict cleanRun = runOnce(op, dbs, nullptr, clean);
    out.cleanLanded = cleanRun.landed && cleanRun.successSaid && cleanRun.escaped.isEmpty() &&
                      !(clean.statements.empty() && clean.steps.empty());
    out.cleanSaid = cleanRun.messages;
    if (!cleanRun.escaped.isEmpty()) out.cleanSaid << cleanRun.escaped;
    if (!out.cleanLanded) return out;
    out.statements = clean.statements.size();
    out.fileSteps = clean.steps.size();
    std::vector<FailedPoint> points;
    for (size_t i = 0; i < clean.statements.size(); ++i) points.push_back({false, i});
    for (size_t i = 0; i < clean.steps.size(); ++i) points.push_back({true, i});
    for (const FailedPoint &at : points) out.recorded << describe(clean, at);
    const std::vector<FailedPoint> all = points;
    if (op.slices > 1) {
        std::vector<FailedPoint> mine;
        for (size_t i = 0; i < all.size(); ++i)
            if (inSlice(i, op)) mine.push_back(all[i]);
        points = std::move(mine);
        out.statements = size_t(std::count_if(points.begin(), points.end(), [](const FailedPoint &p) { return !p.fileStep; }));
        out.fileSteps = points.size() - out.statements;
    }
    // The disk refusing the folder's sync after each commit is one more run, in the first slice.
    if (op.slice == 0) points.push_back({false, 0, true});
    for (const FailedPoint &at : points) {
        const Verdict v = runOnce(op, dbs, &at, clean);
        // An operation that commits nothing to a database has no such sync to refuse.
        if (at.commitSyncs && !v.reached) continue;
        out.walked << describe(clean, at);
        if (v.unchanged && v.causeSaid && v.escaped.isEmpty()) {
            ++out.refusals;
            for (const QString &w : v.windowsClosed)
                if (!out.windowsClosed.contains(w)) out.windowsClosed << w;
        }
        // A run that ended as the clean run is judged against the table of named exceptions.
        if (v.asClean && v.reached) {
            out.asClean << describe(clean, at);
            continue;
        }
        const QString fault = v.fault();
        if (std::getenv("QX_WALK_VERBOSE"))
            std::cout << describe(clean, at).toStdString() << " -> " << v.messages.join(QLatin1Char('|')).toStdString() << " => " << fault.toStdString() << std::endl;
        if (fault.isEmpty()) continue;
        const QString line = describe(clean, at) + QStringLiteral(": ") + fault;
        const auto owner = std::find_if(op.ownedElsewhere.begin(), op.ownedElsewhere.end(),
                                        [&](const auto &o) { return fault.contains(o.first); });
        if (owner == op.ownedElsewhere.end()) {
            out.faults << line;
            continue;
        }
        out.ownersSeen.insert(owner->first);
        out.owned << QString::fromUtf8(owner->second) + QStringLiteral(": ") + line;
    }
    // In a walk cut into slices, the slice that holds the first point an entry of the table names
    // judges the entry for the whole walk: where none of the entry's points of this slice ended as
    // the clean run, its points of the other slices are failed too, until one does.
    if (op.slices > 1 && id) {
        for (const EndsAsClean &e : table) {
            const std::vector<size_t> named = placesNamed(e, id, out.recorded);
            if (named.empty() || !inSlice(named.front(), op)) continue;
            if (std::any_of(out.asClean.begin(), out.asClean.end(),
                            [&](const QString &p) { return e.names(id, p, out.recorded); }))
                continue;
            for (size_t place : named) {
                if (inSlice(place, op)) continue;
                const Verdict v = runOnce(op, dbs, &all[place], clean);
                if (v.asClean && v.reached) {
                    out.asCleanElsewhere << out.recorded[int(place)];
                    break;
                }
            }
        }
    }
    return out;
}

bool judge(const char *id, const Operation &op, const Outcome &out, const std::vector<EndsAsClean> &table) {
    EXPECT_TRUE(out.cleanLanded) << "the clean run did not land: " << out.cleanSaid.join('|').toStdString();
    if (!out.cleanLanded) return false;
    std::cout << id << ": " << out.statements << " statements";
    if (out.fileSteps) std::cout << " and " << out.fileSteps << " file steps";
    std::cout << " walked" << std::endl;
    // A reason for the window to close after a refusal stays only while a refusal closes one.
    if (op.windowClosesOnRefusal && op.slices == 1 && out.refusals > 0) {
        EXPECT_FALSE(out.windowsClosed.isEmpty())
            << "the walk names why the window may close after a refusal (" << op.windowClosesOnRefusal
            << "), but no refused run closes one: take it away from the walk's table";
    }
    if (op.windowClosesOnRefusal && !out.windowsClosed.isEmpty())
        std::cout << "closed in a refused run: " << out.windowsClosed.join(", ").toStdString() << " ("
                  << op.windowClosesOnRefusal << ")" << std::endl;
    for (const auto &[part, why] : op.ownedElsewhere)
        EXPECT_TRUE(out.ownersSeen.count(part)) << "the walk no longer finds \"" << part.toStdString() << "\" (" << why
                                                << "): take it away from the walk's table";
    // The runs that ended as the clean run: each must be named in the table, and each entry of the
    // table for this walk must still name such a run.
    const auto entryFor = [&](const QString &point) -> const EndsAsClean * {
        for (const EndsAsClean &e : table)
            if (e.names(id, point, out.recorded)) return &e;
        return nullptr;
    };
    QStringList faults = out.faults, named;
    std::set<const EndsAsClean *> met;
    for (const QString &point : out.asClean) {
        const EndsAsClean *entry = entryFor(point);
        if (!entry) {
            faults << point + QStringLiteral(": ended exactly as the clean run, its success said, as if the failed "
                                             "statement had answered");
            continue;
        }
        met.insert(entry);
        named << QStringLiteral("%1 (changes nothing: %2)").arg(point, QString::fromUtf8(entry->why));
    }
    // An entry is out of date when the walk runs no statement it names, or when none of those it
    // names ends as the clean run any more; in a walk cut into slices, the slice that holds its
    // first point says so (having failed its points of the other slices too, see walkOperation).
    for (const EndsAsClean &e : table) {
        if (QLatin1String(e.walk) != QLatin1String(id) || met.count(&e)) continue;
        const std::vector<size_t> named = placesNamed(e, id, out.recorded);
        if (!named.empty() && !inSlice(named.front(), op)) continue;
        if (std::any_of(out.asCleanElsewhere.begin(), out.asCleanElsewhere.end(),
                        [&](const QString &point) { return e.names(id, point, out.recorded); }))
            continue;
        ADD_FAILURE() << "the table names \"" << e.statement << "\" for " << id
                      << (named.empty() ? ", but the walk runs no such statement"
                                        : ", but its failure no longer ends as the clean run")
                      << ": take it away from the table";
    }
    if (!named.isEmpty())
        std::cout << "named in the table of exceptions:\n  " << named.join(QStringLiteral("\n  ")).toStdString() << std::endl;
    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
    if (!out.owned.isEmpty() && faults.isEmpty() && !::testing::Test::HasFailure())
        [&] { GTEST_SKIP() << out.owned.join('\n').toStdString(); }();
    return true;
}

size_t walkOver(const char *id, const Operation &op, const QStringList &files, const std::function<void()> &close,
                const std::function<void()> &reopen, const std::function<QStringList()> &content,
                const qx::db::Connection *watched, const std::function<QStringList(QStringList)> &ignoring,
                const std::function<void()> &settle) {
    KeptFiles kept(files, close, reopen);
    kept.keep();
    const auto state = [&] { return content() + kept.present(); };
    const Outcome out = walkOperation(op, {[&] { kept.putBack(); }, state, watched, ignoring, settle}, id);
    return judge(id, op, out) ? out.statements + out.fileSteps : 0;
}

size_t powerCutOver(const Operation &op, const QStringList &folders, const std::function<void()> &close,
                    const std::function<void()> &reopen, const std::function<QStringList()> &content,
                    const std::function<QStringList(QStringList)> &ignoring, const CutOptions &options) {
    const std::function<void()> step = op.open();
    const QStringList before = ignoring(content());
    auto *dialogs = dynamic_cast<qx::ui::ScriptedDialogs *>(&qx::ui::dialogs());
    const QString success = op.success;
    const int saidBefore = dialogs ? int(dialogs->messages().size()) : 0;
    qx::testing::PowerCut cut(folders, options.told ? options.told : std::function<QString()>([&] {
        return dialogs && !success.isEmpty() && dialogs->messages().mid(saidBefore).contains(success) ? success : QString();
    }));
    step();
    cut.stop();
    reopen();
    const QStringList after = ignoring(content());
    // A walk whose clean run changed nothing (its commits all lost, or a step that did not run)
    // would find every cut old or new.
    EXPECT_NE(before, after) << "the clean run changed nothing";
    EXPECT_GT(cut.calls(), 0u) << "the clean run made no file call under the folders";
    const QStringList midway = options.midway ? options.midway(before, after) : QStringList();
    size_t looked = 0;
    for (size_t at = op.slice; at <= cut.calls(); at += op.slices) {
        if (!cut.worthALook(at)) continue;
        SCOPED_TRACE(cut.describe(at).toStdString());
        close();
        cut.rebuild(at);
        qx::db::forgetRenamedFiles();  // the machine stopped
        if (options.atCut) options.atCut(cut.saidBefore(at));
        reopen();
        const QStringList held = ignoring(content());
        // Told as the lines the state holds beyond each allowed one, and those it lacks.
        const auto against = [&held](const char *name, const QStringList &allowed) {
            QStringList beyond, lacking;
            for (const QString &l : held)
                if (!allowed.contains(l)) beyond << l;
            for (const QString &l : allowed)
                if (!held.contains(l)) lacking << l;
            return QStringLiteral("-- against %1, beyond it:\n%2\n-- lacking:\n%3\n")
                .arg(QLatin1String(name), beyond.join('\n'), lacking.join('\n'));
        };
        EXPECT_TRUE(held == before || held == after || (options.midway && held == midway))
            << (against("before", before) + against("after", after)).toStdString();
        if (!cut.saidBefore(at).isEmpty()) {
            EXPECT_EQ(held, after) << "told " << cut.saidBefore(at).toStdString();
        }
        ++looked;
    }
    EXPECT_GT(looked, 0u) << "no cut was looked at";
    return looked;
}

void operatorLeaves(QWidget *window, const std::function<void()> &close) {
    if (WindowWatch::current) return WindowWatch::current->leaves(window, close);
    if (close)
        close();
    else
        window->close();
}

const QStringList &walkedInTheMainSuite() {
    static const QStringList names{
        QStringLiteral("TDeclSearchStore::deleteDeclaration"),
        QStringLiteral("startDeclarationBatch"),
        QStringLiteral("saveBatchContainer"),
        QStringLiteral("TManaSheetPage::saveInvoiceSettings"),
        QStringLiteral("TManaSheetPage::saveTaxpayerRow"),
        QStringLiteral("TManaUpgradePage::RzBitBtn11Click"),
        QStringLiteral("TPubDataSync::runSteps"),
        QStringLiteral("TPubDataSyncStore::writeDefaultTaxpayer"),
        QStringLiteral("advanceCounter"),
        QStringLiteral("TInitFileImport::GetCSH_DATA"),
        QStringLiteral("TInvoice_DataInit_Ent::InvoiceAccountIn"),
        QStringLiteral("TInitFileImport::DelCSH_DATA"),
        QStringLiteral("TFrm_XGMM::btnOKClick"),
        QStringLiteral("TDM_DB::ExecSQLList"),
        QStringLiteral("markBatchExported"),
        QStringLiteral("SaveLastLoginUser"),
        QStringLiteral("upgradeInvoiceDatabase"),
        QStringLiteral("upgradeTaxDatabase"),
        QStringLiteral("drawKeys"),
        QStringLiteral("TPubDataSyncStore::useFirstRealSellList"),
        QStringLiteral("form TFrm_Mana"),
        QStringLiteral("TInvoiceCommonClass::SetSystemSetInfo"),
        QStringLiteral("writeLineFiles"),
        // The handlers of the operator's click that the walks drive.
        QStringLiteral("TFrm_CurrentTransDataExp::btnexpClick"),
        QStringLiteral("TFrm_TRANSDATAEXPTMP::btnexpClick"),
        QStringLiteral("TFrm_QYSDSHJ::btnSaveClick"),
        QStringLiteral("TFrm_QYSDSTZ::btnSaveClick"),
        QStringLiteral("TFrm_InvestorGrid::btnSaveClick"),
        QStringLiteral("TfrmMain::RzBitBtn4Click"),
        QStringLiteral("TfrmMain::RzBitBtn1Click"),
        QStringLiteral("TFrm_Online::btnexpClick"),
        QStringLiteral("TFrm_Mana::btnSaveClick"),
        QStringLiteral("TManaSheetPage::btnSaveClick"),
        QStringLiteral("TFrm_Mana::RzBitBtn5Click"),
        QStringLiteral("TManaUsersPage::RzBitBtn5Click"),
        QStringLiteral("TFrm_Mana::RzBitBtn7Click"),
        QStringLiteral("TManaUsersPage::RzBitBtn7Click"),
        QStringLiteral("TFrm_Mana::RzBitBtn9Click"),
        QStringLiteral("TManaUsersPage::RzBitBtn9Click"),
        QStringLiteral("TFrm_Mana::rzbtbtn1Click"),
        QStringLiteral("TManaBackupPage::rzbtbtn1Click"),
        QStringLiteral("TFrm_Mana::RzBitBtn12Click"),
        QStringLiteral("TManaBackupPage::RzBitBtn12Click"),
        QStringLiteral("TFrm_Mana::RzBitBtn11Click"),
        QStringLiteral("TSettlementList::tbDelClick"),
        QStringLiteral("TFrm_TaxSearch::btnDelClick"),
        QStringLiteral("TfrmSBYF::RzBitBtn1Click"),
        QStringLiteral("TFrm_InvoiceNav::makeOutClick"),
        QStringLiteral("TFrm_InvoiceNav::makeOutKPSJClick"),
        QStringLiteral("TFrm_InvoiceNav::chargeOffClick"),
        QStringLiteral("TFrm_InvoiceNav::disableClick"),
        QStringLiteral("TFrm_InvoiceNav::reprintClick"),
        QStringLiteral("TFrm_InvoiceNav::deductionClick"),
        QStringLiteral("TFrm_InvoiceNav::stubRecordClick"),
        QStringLiteral("TFrm_InvoiceNav::handInvoiceClick"),
        QStringLiteral("TFrm_InvoiceNav::invoiceMgrClick"),
        QStringLiteral("TFrm_InvoiceNav::printSetClick"),
        QStringLiteral("TFrm_InvoiceNav::kpsjImportClick"),
        QStringLiteral("TFrm_InvoiceNav::kpsjMgrClick"),
        QStringLiteral("TFrm_InvoiceNav::realMakeOutClick"),
        QStringLiteral("TFrm_InvoiceNav::realChargeOffClick"),
        QStringLiteral("TFrm_InvoiceNav::realPenaltyClick"),
    };
    return names;
}

const QStringList &walkedInTheBusinessSuite() {
    static const QStringList names{
        QStringLiteral("form TFrm_Prent"),          QStringLiteral("writeLineFiles"),
        QStringLiteral("form TFrmYHSSB"),           QStringLiteral("form TFrm_HZNSFZJG"),
        QStringLiteral("form TFrm_SingleParent"),   QStringLiteral("form TFrm_DWTZB"),
        QStringLiteral("form TFrm_BBView"),
        QStringLiteral("TFrm_LayoutReturn::btnSaveClick"), QStringLiteral("TFrm_YYSSB::btnSaveClick"),
        QStringLiteral("TFrmYHSSB::btnSaveClick"),          QStringLiteral("TFrm_CWBB::btnSaveClick"),
        QStringLiteral("TFrm_HZNSFZJG::btnSaveClick"),      QStringLiteral("TFrm_QYSDSGL::btnSaveClick"),
        QStringLiteral("TFrm_KJQYSDSBGB::btnSaveClick"),    QStringLiteral("TFrm_BBView::btnSaveClick"),
        // The workbook returns' save and check, of this library's forms and of those built on it.
        QStringLiteral("TFrm_QYSDSGL::tbcheckClick"),       QStringLiteral("TOutsideReturn::btnSaveClick"),
        QStringLiteral("TFrm_QYSDSYJ::btnSaveClick"),
        QStringLiteral("TFrm_QYSDSYJB::btnSaveClick"),      QStringLiteral("TStatementForm::btnSaveClick"),
        QStringLiteral("TStatementForm::tbcheckClick"),     QStringLiteral("TFrm_GRSDSBase::btnSaveClick"),
        QStringLiteral("TFrm_GRSDSBase::tbcheckClick"),     QStringLiteral("TSettlementForm::btnSaveClick"),
        QStringLiteral("TSettlementForm::tbcheckClick"),     QStringLiteral("TFrm_InvestorSummary::btnSaveClick"),
        QStringLiteral("TFrm_InvestorSummary::tbcheckClick"),
    };
    return names;
}

const QStringList &walkedInTheRealtySuite() {
    static const QStringList names{
        QStringLiteral("form Tfm_RealReg_HousesDetail"),
        QStringLiteral("Tfm_RealReg_HousesDetail::btn_SelAllClick"),
        QStringLiteral("Tfm_RealReg_HousesDetail::RzBitBtn2Click"),
        QStringLiteral("form Tfm_TmpValue"),
        QStringLiteral("Tfm_TmpValue::SaveDB"),
        QStringLiteral("RealExcelImport::storeRow"),
        QStringLiteral("Tfm_HouseImp::btnImpClick"),
        QStringLiteral("Tfm_RealReg_HousesMgr1::btn_DownImpClick"),
        QStringLiteral("TInvoiceCommonClass::saveRealtyCost"),
        QStringLiteral("Tfm_InvoiceMakeOut_Real::sendKept"),
        QStringLiteral("bookRealLocally"),
        QStringLiteral("TInvoiceCommonClass::SetHasInvoice"),
        QStringLiteral("settleRealRequests"),
        QStringLiteral("dropRecord"),
        QStringLiteral("Tfm_InvoiceMakeOut_RealNomal::btnSaveClick"),
        QStringLiteral("Tfm_InvoiceRealMakeOut_WYJ::btnSaveClick"),
        QStringLiteral("Tfm_InvoiceRealChargeOff::btnSaveClick"),
        QStringLiteral("Tfm_InvoiceRealDisable::btnSaveClick"),
        QStringLiteral("Tfm_InvoiceStubRealBase::btnSaveClick"),
        QStringLiteral("Tfm_RealQryListBase::btn_DOITClick"),
        QStringLiteral("Tfm_InvoiceBaseQueryList::btn_QryClick"),
        QStringLiteral("Tfm_RealRegMgr::btn_QryClick"),
        QStringLiteral("TRealListBase::btn_firstClick"),
        QStringLiteral("TRealListBase::btn_LastClick"),
        QStringLiteral("TRealListBase::btn_NextClick"),
        QStringLiteral("TRealListBase::btn_EndClick"),
        QStringLiteral("TRealListBase::edt_CurNumEnter"),
        QStringLiteral("Tfm_TmpValue::btn_SelAllClick"),
        QStringLiteral("Tfm_RealRegMgr2::btn_UnSelAllClick"),
        QStringLiteral("Tfm_RealtyCostReport::btnSaveClick"),
    };
    return names;
}

}  // namespace walk
