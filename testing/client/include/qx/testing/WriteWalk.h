#pragma once
// The walk of the operations that write: each operation is driven once cleanly while every
// statement it runs is recorded, then again once per recorded statement with that statement failed
// (a write as on a full disk, a read as on a database another program holds locked); an operation
// that writes files has each step of a file (a write, a sync, a rename) failed in turn as well. Each
// run must end in one of two ways: everything landed as in the clean run and the operator was told
// of success, or nothing changed and the last message ends in the cause on its own line. A save
// whose files are put in place only by the next opening of the data (a rename that failed after its
// rows committed) lands then, and its failure is said with its cause. One more run has the disk
// refuse the sync of the folder after each commit (the database's folder once the commit removed
// its journal, the folder a committed save's staged file took its place in), and a failed file
// step that is such a sync, or the sync of a folder a file written whole took its place in, is
// judged the same: every commit is made and every such file landed, so it lands and says its
// success with the doubt about the disk beside it, once (an
// operation that says nothing, or commits after its last message, has the doubt said on its own
// when the operator's action ends). Never success over a failure,
// never silence. A save that was refused (nothing changed, its failure said) keeps the windows that
// were open when it ran, with what the operator typed in them still unsaved: only the operator
// closes them then (operatorLeaves), unless the operation's row says why one may close.
//
// The operations are found, not listed: every form that offers a save to the closing question and
// every function that opens a transaction, in the program's sources (discoverWritingOperations).
// The entries are found too: the handlers an operator's click or key runs from which a chain of
// calls reaches a function that writes by what it does (discoverEntries). Each walked operation
// names the discovered operations and entries it drives; the walk's table and the discovered lists
// are checked against each other.
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QString>
#include <QWidget>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace walk {

// A writing operation found in the sources: "form <Class>" for a form that offers its save,
// "<Class>::<method>" (or a free function's name) for code that opens a transaction.
std::set<QString> discoverWritingOperations(const QString &sourceRoot);

// What the program's sources show of the entries that write (see EntryDiscovery.cpp for how calls
// are resolved).
struct EntriesFound {
    // "<Class>::<handler>" of each handler an operator's click or key runs that reaches a writer,
    // with the chain of calls to the first writer reached.
    std::map<QString, QString> entries;
    std::set<QString> writers;    // the functions that write by what they do
    std::set<QString> unreached;  // ... of which no entry reaches
    size_t handlers = 0;          // the handlers found, writing or not
};
EntriesFound discoverEntries(const QString &sourceRoot);

// Every row of every table of `conn`, one line per row, sorted within each table: what an
// operation changed.
QStringList contentOf(qx::db::Connection &conn);
// The rows of the main database `main`, then those of the invoice database at `invoicePath` opened
// with `key` (no line when it is not there), each line marked with its database ("main|",
// "invoice|"): the state of an operation that writes both.
QStringList contentOfBoth(qx::db::Connection &main, const QString &invoicePath, const QString &key);

// One line per file directly in `folder` whose name matches one of `names` (every file when empty),
// hidden ones too: its name and a digest of its bytes, for a walk that judges what a file holds
// (old or new), not only that it is there.
QStringList bytesOfFiles(const QString &folder, const QStringList &names = {});

// The operator's answer to every question is to go on ("是", else "确定"); all else as the
// scripted dialogs do.
class GoOn : public qx::ui::ScriptedDialogs {
public:
    int message(const QString &text, const QString &title, qx::ui::Icon icon, int buttons, int def) override {
        const int answer = ScriptedDialogs::message(text, title, icon, buttons, def);
        if (buttons & qx::ui::Yes) return qx::ui::Yes;
        if (buttons & qx::ui::Ok) return qx::ui::Ok;
        return answer;
    }
};

// What one faulted run showed, judged.
struct Verdict {
    bool reached = false;  // the failed statement was run
    bool landed = false;   // the state is the clean run's end state
    bool unchanged = false;
    bool successSaid = false;
    bool causeSaid = false;  // a message ends in "\n原因：<the fault's cause>"
    // The operation commits parts of its own (Operation::parts): each ended landed as in the clean
    // run or unchanged, and not all of them landed.
    bool landedInParts = false;
    bool readAfterWrites = false;  // the failed statement reads, after the operation's last write
    bool dataReadAfterWrites = false;  // ... and it reads data (no transaction's begin or commit)
    // The state the clean run ended in was reached only by what the next opening finishes (a file
    // put in place after a rename that failed once the rows had committed).
    bool landedAtOpening = false;
    // The failed point is the sync of a folder after a file took its place there: the file is in
    // place but may not outlast a power cut, so the run lands and says its success with the doubt
    // about the disk beside it, as a run whose commit's sync was refused (commitSyncsRefused).
    bool folderSyncFailed = false;
    // The disk refused the sync of a folder that ends a commit (the database's folder after a
    // commit removed its journal, the folder a committed save's staged file took its place in):
    // after each commit, or the one failed point. Every commit is made, so the run lands and says
    // its success with the doubt about the disk beside it, once, with the refusal's cause
    // (refusedCause), never a failure.
    bool commitSyncsRefused = false;
    QString refusedCause = QStringLiteral("磁盘读写错误");
    // A doubt about the disk was noted and no message said it by the end of the operator's action.
    bool doubtLeft = false;
    // Ended with the clean run's end state and its very messages (its success said, no cause), as
    // if the failed statement had answered: the failure was swallowed, and a fallback taken for
    // its answer, unless the walk's table names it as a failure that changes nothing.
    bool asClean = false;
    // The windows of the operator's that the program closed in a run whose failure was said
    // (afterwards, not through operatorLeaves; or before it was said), and those open when it was
    // said whose typed input it marked saved.
    QStringList windowsClosed, inputDropped;
    // Why the operation's window may close after a refusal (Operation::windowClosesOnRefusal).
    const char *windowMayClose = nullptr;
    QString escaped;               // what left the operator's step as an exception
    QStringList messages;
    QString success;      // the operation's success text, empty when it says none
    QStringList differs;  // lines of the end state not in the clean run's (and the reverse)
    // Empty when the run ended as it must; else what went wrong.
    QString fault() const;

private:
    QString commitSyncFault(const QString &said) const;
};

// Files (the databases, a saved copy) as an operation found them, kept once and put back before
// each run; `close` lets go of the databases before their files are touched and `reopen` opens
// them again. A file absent when kept is absent when put back; a path ending in "/" is a folder
// whose files are put back as they were and whose files made after it was kept are taken away.
// Failures are the test's.
class KeptFiles {
public:
    KeptFiles(QStringList files, std::function<void()> close, std::function<void()> reopen)
        : files_(std::move(files)), close_(std::move(close)), reopen_(std::move(reopen)) {}
    void keep();
    void putBack();
    // One line per kept file that is there now: whether an operation removed or made one.
    QStringList present() const;

private:
    QString keptPath(int i) const;
    QStringList filesIn(const QString &folder) const;
    QStringList files_;
    std::function<void()> close_, reopen_;
    std::vector<QStringList> folderFiles_;
    std::vector<QStringList> folderCopies_;  // where each of folderFiles_ was kept
    QTemporaryDir dir_;
    std::vector<bool> had_;
};

// One operation as its suite brings it to the walk.
struct Operation {
    QString success;  // what the operator reads when it landed; empty: the operation says nothing then
    // Opens the form and fills it in (not walked); answers the operator's step that writes.
    std::function<std::function<void()>()> open;
    // Failures this walk finds that another change owns: a fault whose text contains the first
    // part is left to it, for the reason in the second.
    std::vector<std::pair<QString, const char *>> ownedElsewhere;
    // The operation writes files: each step of a file of the clean run (a write, a sync, a
    // rename) is failed in turn as on a full disk, after the statements.
    bool fileSteps = false;
    // Of the statements and file steps of the clean run, only those whose place in it modulo
    // `slices` is `slice` are failed: a long walk is shared out over several tests this way.
    size_t slice = 0, slices = 1;
    // The tables of each part the operation commits on its own, one after the other, going on
    // past a part that failed (a download keeps a project with its houses, then asks for the
    // project's cost history and keeps it); the tables named in no part are one more part. A run
    // may end with some parts landed as in the clean run and the others unchanged: the failure is
    // said with its cause then, never success.
    std::vector<QStringList> parts = {};
    // Why the window the save ran in may close after a refused save (it takes no typed input, it
    // is a confirmation that shows a sheet, ...); null: it stays open with what was typed, as
    // every window does.
    const char *windowClosesOnRefusal = nullptr;
};

// The operator leaves `window` after its save was refused (`close` closes it as he does; its
// close() when empty): the window was still open, and what he typed in it is dropped as his 否
// to the closing question drops it. A window of the walk closed otherwise after a refusal was
// closed by the program (see Verdict::windowsClosed).
void operatorLeaves(QWidget *window, const std::function<void()> &close = {});

// One row of a suite's table of walked operations, over the suite's fixture: what it needs (made
// once, before the databases and files are kept), how the operator opens its form and fills it in
// (not walked), his step that writes (walked), and what he reads when it landed.
template <class Fixture>
struct TableRow {
    const char *id;      // the test's name
    QStringList drives;  // the operations found in the sources this run goes through
    std::function<void(Fixture &)> ready;
    std::function<std::function<void()>(Fixture &)> open;
    QString success;  // empty: the operation says nothing when it landed
    // Failures this walk finds that another change owns (see Operation). The walk is skipped while
    // it finds only those, and fails once one of them is not found any more (its skip is to go).
    std::vector<std::pair<QString, const char *>> ownedElsewhere = {};
    // A walk of many statements is cut into this many tests, each failing every so-many-th of its
    // statements and file steps (together all of them), so that each stays within a test's time.
    size_t slices = 1;
    // Why the window the save ran in may close after a refused save (see Operation).
    const char *windowClosesOnRefusal = nullptr;
};

// One test of a table's walk: an operation (its row) and which of its slices. A row with several
// slices is walked as that many tests, each a CTest entry of its own, together failing every one of
// its statements and file steps.
struct Slice {
    size_t operation = 0, slice = 0;
};
template <class Row>
std::vector<Slice> slicesOf(const std::vector<Row> &table) {
    std::vector<Slice> out;
    for (size_t i = 0; i < table.size(); ++i)
        for (size_t s = 0; s < table[i].slices; ++s) out.push_back({i, s});
    return out;
}
// The test's name: the row's id, with "_<slice>of<slices>" when it has several.
std::string sliceName(const char *id, size_t slice, size_t slices);
template <class Row>
std::string sliceName(const std::vector<Row> &table, const Slice &s) {
    return sliceName(table.at(s.operation).id, s.slice, table.at(s.operation).slices);
}

// The operations and entries found in the sources that the rows of `table` drive, each checked (in
// the running test) to be still found in the sources under `sourceRoot`.
std::set<QString> drivenAndFound(const QStringList &names, const QString &sourceRoot);
template <class Row>
std::set<QString> drivenAndFound(const std::vector<Row> &table, const QString &sourceRoot) {
    QStringList names;
    for (const Row &row : table) names << row.drives;
    return drivenAndFound(names, sourceRoot);
}

// What a suite gives the walk: how to put the databases back as the operation found them, what
// they hold, and the connection whose statements are recorded.
struct Databases {
    std::function<void()> putBack;
    std::function<QStringList()> state;
    const qx::db::Connection *watched = nullptr;
    // Lines that may differ between runs that end alike (a key drawn is never given back).
    std::function<QStringList(QStringList)> ignoring = [](QStringList lines) { return lines; };
    // What the next opening of the data does (finishing the saves whose rows committed), run after
    // each run before its end state is judged; nothing when empty.
    std::function<void()> settle = {};
};

// The walk of one operation: its clean run, then one run per statement of it with that statement
// failed.
struct Outcome {
    bool cleanLanded = false;
    QStringList cleanSaid;
    size_t statements = 0;
    size_t fileSteps = 0;
    QStringList faults;           // the runs that ended otherwise than they must
    QStringList owned;            // ... of which another change is the owner
    std::set<QString> ownersSeen;  // the parts of ownedElsewhere met
    QStringList asClean;          // the failed points after which the run ended as the clean run
    QStringList walked;           // every failed point of this walk (of its slice)
    QStringList recorded;         // every point of the clean run, in every slice
    // Points of other slices failed for an entry of the table this slice judges (see walkOperation)
    // that ended as the clean run.
    QStringList asCleanElsewhere;
    size_t refusals = 0;          // the runs that changed nothing and said their failure
    QStringList windowsClosed;    // ... the windows the program closed after one (where it may)
};

// A failed statement (or file step) after which a walked operation may end exactly as its clean
// run did: the walks' one table of named exceptions, each with its reason. Any other such run is
// a fault (see Verdict::asClean). An entry that no longer matches such a run fails its walk, so
// that it is taken away.
struct EndsAsClean {
    const char *walk;       // the walk's id (its test's name, without the slice)
    const char *statement;  // a part of the failed point's text: its statement, or the file's path
    const char *why;
    // The statements of the clean run the entry is limited to, found by their text, so that a
    // statement added elsewhere in the operation moves nothing: from the first statement whose text
    // holds `from` (the first after the one that holds `after`, when it is given) through the first
    // from there whose text holds `to` (the run's last statement when `to` is none). No `from`:
    // any statement; anchors the clean run does not meet: none.
    const char *after = nullptr, *from = nullptr, *to = nullptr;
    // Whether the entry names the failed point `point` of walk `id`; `recorded` is the clean run's
    // points as the walk describes them (its statements, then its file steps), `point` among them.
    bool names(const char *id, const QString &point, const QStringList &recorded) const;
};
const std::vector<EndsAsClean> &endsAsCleanTable();
// Whether the point at `place` of the clean run (its statements, then its file steps) is failed by
// the slice `op` walks: the one partition of a walk cut into slices.
bool inSlice(size_t place, const Operation &op);
// The places of `points` (as the walk describes them) that `entry` names for walk `id`.
std::vector<size_t> placesNamed(const EndsAsClean &entry, const char *id, const QStringList &points);
// Walks the operation; `id` (the walk's, as the table of named exceptions names it) lets a walk
// cut into slices judge the table's entries whose first point falls in its slice.
Outcome walkOperation(const Operation &op, const Databases &dbs, const char *id = nullptr,
                      const std::vector<EndsAsClean> &table = endsAsCleanTable());

// Judges a walk in the running test: a clean run that did not land, a run that ended otherwise
// than it must, or an owned failure no longer found fails it; owned failures alone skip it. A run
// that ended exactly as the clean run passes only where the table of named exceptions names it
// (a fault another change owns is named on the operation's `ownedElsewhere`).
// Answers whether the walk went through its statements.
[[nodiscard]] bool judge(const char *id, const Operation &op, const Outcome &out,
                         const std::vector<EndsAsClean> &table = endsAsCleanTable());

// Walks `op` with `files` kept and put back before each run (see KeptFiles; the state compared
// is `content` and the files there) and judges it in the running test. Answers the statements
// (and file steps) walked, 0 when the walk did not go through them.
size_t walkOver(const char *id, const Operation &op, const QStringList &files, const std::function<void()> &close,
                const std::function<void()> &reopen, const std::function<QStringList()> &content,
                const qx::db::Connection *watched,
                const std::function<QStringList(QStringList)> &ignoring = [](QStringList lines) { return lines; },
                const std::function<void()> &settle = {});

// What a power-cut walk may be told besides the operation (see powerCutOver).
struct CutOptions {
    // The one state between before and after that the operation may be left in, made from those
    // two (an operation whose parts commit one after the other, the next one finishing what the
    // first left); none when empty.
    std::function<QStringList(const QStringList &before, const QStringList &after)> midway = {};
    // What marks the moment after which the state must be the one the step left (its default:
    // the operator was told `op.success`): asked at each file call, empty until then.
    std::function<QString()> told = {};
    // Run after the folders were rebuilt, before they are opened again, with what `told` answered
    // when the power went: sets what lies outside the folders (a peer's state) as it stood then.
    std::function<void(const QString &told)> atCut = {};
};

// The power going at each file call of `op`'s step (its calls under `folders`), run once cleanly
// from `content` as it stands: after each cut the folders are rebuilt as the disk then holds them
// (see qx::testing::PowerCut), `close` letting go of the databases first and `reopen` opening the
// data again as the client does on start (finishing what was pending). What `content` then shows
// (through `ignoring`) must be what it showed before the step or what the step left (or the
// options' midway state), never a mix, and the latter once the operator was told of `op.success`
// (or once the options' `told` answered). Only the cuts whose place modulo `op.slices` is
// `op.slice` are looked at. Answers the cuts looked at; failures are the running test's.
size_t powerCutOver(const Operation &op, const QStringList &folders, const std::function<void()> &close,
                    const std::function<void()> &reopen, const std::function<QStringList()> &content,
                    const std::function<QStringList(QStringList)> &ignoring = [](QStringList lines) { return lines; },
                    const CutOptions &options = {});

// Writing operations the main library's suite walks: the invoice suite's check of the operations
// found in the sources counts them as walked, and the main suite's table names exactly these.
const QStringList &walkedInTheMainSuite();
// The same for the business library's suite (the grid returns, the workbook returns, the print
// preview's margins).
const QStringList &walkedInTheBusinessSuite();

// Writing operations the real-estate library's suite walks, counted the same way; its table (and
// its bookings' walk) names exactly these.
const QStringList &walkedInTheRealtySuite();

}  // namespace walk
