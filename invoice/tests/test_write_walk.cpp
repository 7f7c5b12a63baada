// The operations that write, each driven through its form and handler and walked statement by
// statement: every statement of a clean run failed in turn (a write as on a full disk, a read as
// on a database another program holds locked). Each run ends with everything landed as in the
// clean run and success said, or with nothing changed and the failure said with its cause. The
// table of walked operations is checked against the operations found in the sources.
#include "HandWrittenSheet.h"
#include "IssueFormSupport.h"
#include "StubRecordSupport.h"
#include "qx/testing/WriteWalk.h"

#include "qx/Gbk.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/DataModules.h"
#include "qx/invoice/Deduction.h"
#include "qx/invoice/DefaultTemplates.h"
#include "qx/invoice/Dictionary.h"
#include "qx/invoice/ExtData.h"
#include "qx/invoice/InvoiceLots.h"
#include "qx/invoice/InvoiceManual.h"
#include "qx/invoice/InvoiceQuery.h"
#include "qx/invoice/InvoiceReverse.h"
#include "qx/invoice/InvoiceVoid.h"
#include "qx/invoice/Operators.h"
#include "qx/invoice/PrintSettings.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"
#include "qx/ui/AreaWindow.h"

#include <gtest/gtest-spi.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QComboBox>
#include <QDialog>
#include <QDateEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <iostream>

using namespace qx::invoice;

namespace {

class WriteWalk;

using Operation = walk::TableRow<WriteWalk>;

const std::vector<Operation> &operations();

// Found in the sources, not walked yet: writing operations and entries (the handlers an operator's
// click or key runs that reach a writer) that no suite's walk drives, each with why. Each name here
// must still be found in the sources, and not be walked.
const std::vector<std::pair<QString, const char *>> &notWalkedYet();

class WriteWalk : public IssueFixture, public ::testing::WithParamInterface<walk::Slice> {
public:
    static void SetUpTestSuite() { operationsWalked = statementsWalked = 0; }
    static void TearDownTestSuite() {
        std::cout << "walked " << operationsWalked << " operations, " << statementsWalked << " statements" << std::endl;
    }

    // ---- the operations' set-up, used from the table
    void insertRows(const QString &table, const QStringList &columns, const QList<QVariantList> &rows) {
        insert(table, columns, rows);
    }
    void run(const QString &sql) { exec(sql); }
    qx::common::TInvoiceTrans *context() { return trans.get(); }
    qx::common::TUserRight *operatorRight() { return &user; }
    // A fresh issue form on template 001, filled in as the operator does.
    Tfm_InvoiceMakeOut &filledIssueForm() {
        delete form.data();
        openForm(QStringLiteral("001"));
        fill001();
        return *form;
    }
    void offer(const QStringList &templates) { offerTemplates(templates); }
    // The clock the program reads, moved (for a step taken past a deadline).
    void clockAt(const QDateTime &t) { setNow(t); }
    // The logged-in operator becomes `id`, as read from the invoice database.
    void logIn(const QString &id) { ASSERT_TRUE(user.GetUserRightFromDB(inv(), id)); }
    // A file the operator chooses, written once for the whole walk.
    QString fileOf(const QString &name, const QByteArray &bytes) {
        const QString path = chosen.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size()) << path.toStdString();
        return path;
    }

protected:
    void SetUp() override {
        IssueFixture::SetUp();
        exec(QStringLiteral("update U_USER set RTP_ID=:R where U_USERID='admin'"), {{QStringLiteral("R"), taxpayer()}});
    }

    // The databases as the operation found them, kept once and put back before each run (the
    // walk checks that each run starts where the clean run started).
    void keep() {
        kept = std::make_unique<walk::KeptFiles>(files(), [this] { dm->closeAll(); }, [this] { reopen(); });
        kept->keep();
    }
    void putBack() { kept->putBack(); }
    void reopen() {
        con();
        inv();
        trans->PRefresh();
    }
    static QStringList files() {
        return {qx::common::taxdbPath(), qx::common::invoiceDbPath(qx::common::invoiceDbFileName(taxpayer()))};
    }
    // A key drawn is never given back (the counters only go forward): a failed operation that drew
    // one has changed nothing else.
    static QStringList withoutKeyCounters(QStringList lines) {
        lines.removeIf([](const QString &l) { return l.startsWith(QStringLiteral("CN_SYSPARAM|")); });
        return lines;
    }
    QStringList state() { return walk::contentOf(con()) + walk::contentOf(inv()); }

    std::unique_ptr<walk::KeptFiles> kept;
    QTemporaryDir chosen;
    static int operationsWalked, statementsWalked;
};

// The walk's own verdict over a small window of the test's.
class WriteWalkOfWindows : public WriteWalk {};

int WriteWalk::operationsWalked = 0;
int WriteWalk::statementsWalked = 0;

TEST_P(WriteWalk, EachStatementFailedEndsLandedOrUnchangedWithItsCause) {
    const Operation &op = operations().at(GetParam().operation);
    if (op.ready) op.ready(*this);
    keep();
    walk::Operation walkOp{op.success, [this, &op] { return op.open(*this); }, op.ownedElsewhere};
    walkOp.slice = GetParam().slice;
    walkOp.slices = op.slices;
    walkOp.windowClosesOnRefusal = op.windowClosesOnRefusal;
    const walk::Outcome out =
        walk::walkOperation(walkOp, {[this] { putBack(); }, [this] { return state(); }, &inv(), withoutKeyCounters}, op.id);
    if (!walk::judge(op.id, walkOp, out)) return;
    if (GetParam().slice == 0) ++operationsWalked;
    statementsWalked += int(out.statements);
}

// The power going at any file call of each operation: the databases, as the disk then holds them
// and opened again, hold what they held before it or what it left, and never less than the
// operator was told.
TEST_P(WriteWalk, APowerCutAtAnyFileCallEndsLandedOrUnchanged) {
    const Operation &op = operations().at(GetParam().operation);
    if (op.ready) op.ready(*this);
    walk::Operation walkOp{op.success, [this, &op] { return op.open(*this); }, {}};
    walkOp.slice = GetParam().slice;
    walkOp.slices = op.slices;
    const size_t looked = walk::powerCutOver(walkOp, {QFileInfo(qx::common::taxdbPath()).absolutePath()},
                                             [this] { dm->closeAll(); }, [this] { reopen(); }, [this] { return state(); },
                                             withoutKeyCounters);
    RecordProperty("cutsLookedAt", int(looked));
}

INSTANTIATE_TEST_SUITE_P(Operations, WriteWalk, ::testing::ValuesIn(walk::slicesOf(operations())),
                         [](const ::testing::TestParamInfo<walk::Slice> &info) { return walk::sliceName(operations(), info.param); });

// The reports' export to a text file the operator names, walked step by step of the file: each
// run ends with the file written whole (nothing said), or with no file and the failure said with
// its cause.
const QStringList &textExportsDriven() {
    static const QStringList names{QStringLiteral("TFrm_IssuedInvoice_Query::RzBitBtn1Click"),
                                   QStringLiteral("TFrm_DeductionInvoice_Query::RzBitBtn1Click"),
                                   QStringLiteral("TFrm_UsedInvoice_Query::RzBitBtn1Click")};
    return names;
}

class TextExportWalk : public IssueFixture {};

// A report run for May 2012 (each form reads the dates its criteria show); answers its export.
template <class Form>
std::function<void()> ranForMay(qx::common::TInvoiceTrans *t) {
    auto f = std::make_shared<Form>();
    f->InvoiceTrans = t;
    f->dt_QueryBegin->setDate(QDate(2012, 5, 1));
    f->dt_QueryEnd->setDate(QDate(2012, 5, 31));
    f->dt_QueryMonth->setDate(QDate(2012, 5, 1));
    f->RzB_QueryClick();
    return [f] { f->RzBitBtn1Click(); };
}

TEST_F(TextExportWalk, EachFileStepFailedEndsWrittenOrAbsentWithItsCause) {
    QTemporaryDir chosen;
    const QString folder = chosen.path() + QLatin1Char('/');
    // Each report as the operator ran it for May 2012, then his export to a file he names.
    const struct {
        const char *id;
        std::function<void()> (*report)(qx::common::TInvoiceTrans *);
    } exports[] = {
        {"IssuedReportText", &ranForMay<TFrm_IssuedInvoice_Query>},
        {"DeductionReportText", &ranForMay<TFrm_DeductionInvoice_Query>},
        {"UseReportText", &ranForMay<TFrm_UsedInvoice_Query>},
    };
    for (const auto &e : exports) {
        SCOPED_TRACE(e.id);
        const QString file = chosen.filePath(QString::fromLatin1(e.id) + QStringLiteral(".txt"));
        walk::Operation op{QString(),
                           [&]() -> std::function<void()> {
                               const std::function<void()> step = e.report(trans.get());
                               return [step, file] {
                                   auto *said = dynamic_cast<qx::ui::ScriptedDialogs *>(&qx::ui::dialogs());
                                   ASSERT_NE(said, nullptr);
                                   said->queueFile(file);
                                   step();
                               };
                           },
                           {},
                           true};
        walk::walkOver(e.id, op, {folder}, [this] { dm->closeAll(); }, [] {},
                       [&] { return walk::contentOf(inv()) + walk::bytesOfFiles(chosen.path()); }, &inv());
    }
}

// Every operation found in the sources is walked here or named as not walked yet; neither list
// names one the sources no longer have.
TEST(WriteWalkTable, CoversTheOperationsFoundInTheSources) {
    const std::set<QString> found = walk::discoverWritingOperations(QStringLiteral(QX_SOURCE_DIR));
    const walk::EntriesFound entries = walk::discoverEntries(QStringLiteral(QX_SOURCE_DIR));
    // The finder sees the kinds it looks for: forms that offer a save, and transactions; writers by
    // what they do (a statement's text, a file written); the handlers of a click that reach one,
    // through a call on a form's member.
    EXPECT_TRUE(found.count(QStringLiteral("form Tfm_DICTIONARY")));
    EXPECT_TRUE(found.count(QStringLiteral("OperatorStore::add")));
    EXPECT_TRUE(entries.writers.count(QStringLiteral("OperatorStore::add")));
    EXPECT_TRUE(entries.writers.count(QStringLiteral("writeLineFiles")));
    EXPECT_TRUE(entries.entries.count(QStringLiteral("TFrm_InvMana_CZYWH::RzBitBtn5Click")));
    EXPECT_FALSE(entries.entries.count(QStringLiteral("TFrm_InvMana_CZYWH::btn_exitClick")));
    std::set<QString> walked;
    for (const Operation &op : operations())
        for (const QString &name : op.drives) walked.insert(name);
    for (const QString &name : textExportsDriven()) walked.insert(name);
    // The main library's suite walks its own operations.
    for (const QString &name : walk::walkedInTheMainSuite()) walked.insert(name);
    // ... and the real-estate library's suite its own, and the business library's.
    for (const QString &name : walk::walkedInTheRealtySuite()) walked.insert(name);
    for (const QString &name : walk::walkedInTheBusinessSuite()) walked.insert(name);
    std::set<QString> listed;
    for (const auto &[name, why] : notWalkedYet()) {
        listed.insert(name);
        EXPECT_TRUE(why && *why) << name.toStdString();
    }
    QStringList missing, stale;
    std::set<QString> all = found;
    for (const auto &[entry, writer] : entries.entries) {
        all.insert(entry);
        if (!walked.count(entry) && !listed.count(entry))
            missing << entry + QStringLiteral(" (reaches ") + writer + QLatin1Char(')');
    }
    for (const QString &name : found)
        if (!walked.count(name) && !listed.count(name)) missing << name;
    for (const QString &name : walked)
        if (!all.count(name)) stale << name;
    for (const QString &name : listed)
        if (!all.count(name) || walked.count(name)) stale << name;
    EXPECT_TRUE(missing.isEmpty()) << "found in the sources, neither walked nor listed: " << missing.join(", ").toStdString();
    EXPECT_TRUE(stale.isEmpty()) << "named but not found (or walked and listed): " << stale.join(", ").toStdString();
    // QX_WALK_ENTRIES=1 prints each entry found with the chain of calls by which it writes, and the
    // functions that write which no entry reaches.
    if (qEnvironmentVariableIsSet("QX_WALK_ENTRIES")) {
        for (const auto &[entry, chain] : entries.entries)
            std::cout << (walked.count(entry) ? "walked  " : listed.count(entry) ? "listed  " : "missing ") << chain.toStdString()
                      << std::endl;
        for (const QString &writer : entries.unreached) std::cout << "unreached " << writer.toStdString() << std::endl;
    }
    size_t entriesWalked = 0, entriesListed = 0;
    for (const auto &[entry, writer] : entries.entries) {
        entriesWalked += walked.count(entry);
        entriesListed += listed.count(entry);
    }
    std::cout << entries.entries.size() << " entries found (of " << entries.handlers << " handlers), " << entriesWalked
              << " walked, " << entriesListed << " not walked yet; " << found.size() << " writing operations found, "
              << found.size() - (listed.size() - entriesListed) << " walked; " << entries.writers.size()
              << " functions write, " << entries.unreached.size() << " reached from no entry" << std::endl;
}

// The finder of entries over a small program of its own: a handler is an entry when a chain of
// calls, resolved by the caller's view of the code, reaches a function that writes by what it does.
TEST(WriteWalkTable, EntriesAreFoundThroughTheCallsTheyMake) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto write = [&](const char *path, const char *text) {
        ASSERT_TRUE(QDir(root.path()).mkpath(QFileInfo(root.filePath(QString::fromLatin1(path))).path()));
        QFile f(root.filePath(QString::fromLatin1(path)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    write("app/include/Store.h", "class Store {\npublic:\n    void save();\n    void look();\n};\n");
    write("app/include/Other.h", "class Other {\npublic:\n    void save();\n    void look();\n};\n");
    write("app/include/Form.h",
          "class Base {\npublic:\n    virtual void fill();\n};\n"
          "class Form : public Base {\npublic:\n    Form();\n    void btnSaveClick();\n    void btnLookClick();\n"
          "    void btnQualifiedClick();\n    void btnOpenClick();\n    void fill() override;\n    void okPressed();\n"
          "    virtual void removeRow() = 0;\n"
          "    Store store_;\n};\n"
          "class Derived : public Form {\npublic:\n    void fill() override;\n    void removeRow() override;\n};\n");
    write("app/src/Store.cpp",
          "#include \"Store.h\"\n"
          "void Store::save() {\n    run(\"update T set A=1\");\n}\n"
          "void Store::look() {\n    run(\"select A from T\");\n}\n");
    write("app/src/Other.cpp",
          "#include \"Other.h\"\n"
          "void Other::save() { qx::writeFileAtomic(path, bytes); }\n"
          "void Other::look() {\n    run(\"delete from T\");\n}\n");
    write("app/src/Form.cpp",
          "#include \"Form.h\"\n#include \"Store.h\"\n#include \"Other.h\"\n"
          "void upgrade() {\n    run(\"insert into V values (1)\");\n}\n"
          "db::Connection &connection() {\n    upgrade();\n    return c;\n}\n"
          "Form::Form() {\n    connect(btnOk, &QPushButton::clicked, this, [this] { okPressed(); });\n"
          "    connect(btnDel, &QPushButton::clicked, this, [this] { removeRow(); });\n}\n"
          // A handler defined only where it is overridden; a call continued on the next line.
          "void Derived::removeRow() {\n    Store(conn)\n        .save();\n}\n"
          // A member of a declared type: Store's save, never another class's method of that name.
          "void Form::btnSaveClick() { store_.save(); }\n"
          "void Form::btnLookClick() {\n    store_.look();\n    connection();\n}\n"
          "void Form::btnQualifiedClick() { Base::fill(); }\n"
          "void Form::btnOpenClick() { openForm(QStringLiteral(\"Report\")); }\n"
          "void Base::fill() {}\n"
          "void Form::fill() {}\n"
          "void Derived::fill() {\n    Store s;\n    s.save();\n}\n"
          "void Form::okPressed() { fill(); }\n");
    write("app/src/Forms.cpp",
          "#include \"Other.h\"\n"
          "void registerForms(Catalogue &catalogue) {\n"
          "    catalogue.add(QStringLiteral(\"Report\"), [] {\n        Other o;\n        o.save();\n        return nullptr;\n    });\n"
          "    catalogue.add(QStringLiteral(\"Quiet\"), [] { return nullptr; });\n}\n");
    // A test's code is no operation of the program.
    write("app/tests/test_form.cpp", "void FormTest::btnRunClick() { Store s; s.save(); }\n");
    const walk::EntriesFound found = walk::discoverEntries(root.path());
    std::set<QString> entries;
    for (const auto &[entry, chain] : found.entries) entries.insert(entry);
    // Reached: the member's own save; the override a virtual call may run (from a handler connected
    // to a click); the form opened by its name in the catalogue. Not reached: a read, a connection
    // handed out (its opening upgrades), and a qualified call, which runs no override.
    EXPECT_EQ(entries, (std::set<QString>{QStringLiteral("Form::btnSaveClick"), QStringLiteral("Form::okPressed"),
                                           QStringLiteral("Form::btnOpenClick"), QStringLiteral("Derived::removeRow")}));
    EXPECT_EQ(found.entries.count(QStringLiteral("Form::btnSaveClick")) ? found.entries.at(QStringLiteral("Form::btnSaveClick"))
                                                                        : QString(),
              QStringLiteral("Form::btnSaveClick > Store::save"));
    EXPECT_EQ(found.writers, (std::set<QString>{QStringLiteral("Store::save"), QStringLiteral("Other::save"),
                                                 QStringLiteral("Other::look"), QStringLiteral("upgrade")}));
    EXPECT_EQ(found.unreached, (std::set<QString>{QStringLiteral("Other::look"), QStringLiteral("upgrade")}));
}

// The verdict on runs that landed with a statement after the last write failed: an operation that
// says nothing on success must say a failed read of data with its cause; one that says its
// success passes when its success was said; a transaction's commit is no read of data. A run that
// ended exactly as the clean run (its end state and its very messages) swallowed its failure.
TEST(WriteWalkVerdict, ReadsAfterTheLastWrite) {
    const QString cause = QStringLiteral("数据查询失败！\n原因：文件被其他程序占用");
    const struct {
        const char *name;
        const char *success;
        bool readAfterWrites, dataRead;
        QStringList messages;
        const char *fault;  // the start of the verdict; nullptr: none
        bool asClean = false;  // the run ended with the clean run's end and messages
    } cases[] = {
        {"silent, list read again unsaid", "", true, true, {}, "a read after the change failed in silence"},
        {"silent, list read again said", "", true, true, {cause}, nullptr},
        {"silent, commit after the last write", "", true, false, {}, nullptr},
        {"silent, a write's failure said though it landed", "", false, false, {cause}, "landed without success said"},
        {"success said, next entry's read unsaid", "保存成功！", true, true, {QStringLiteral("保存成功！")}, nullptr},
        {"success and the failed read said", "保存成功！", true, true, {QStringLiteral("保存成功！"), cause}, nullptr},
        {"success not said", "保存成功！", true, true, {}, "landed without success said"},
        // Ended with the clean run's end state and its very messages: the failure was swallowed.
        {"ended as the clean run, success said", "保存成功！", false, false, {QStringLiteral("保存成功！")},
         "ended exactly as the clean run", true},
        {"silent, ended as the clean run", "", true, true, {}, "a read after the change failed in silence", true},
        {"silent, a write's failure swallowed", "", false, false, {}, "ended exactly as the clean run", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        walk::Verdict v;
        v.reached = v.landed = true;
        v.success = QString::fromUtf8(c.success);
        v.readAfterWrites = c.readAfterWrites;
        v.dataReadAfterWrites = c.dataRead;
        v.asClean = c.asClean;
        v.messages = c.messages;
        v.causeSaid = !c.messages.filter(QStringLiteral("\n原因：")).isEmpty();
        v.successSaid = v.success.isEmpty() ? !v.causeSaid : c.messages.contains(v.success);
        const QString fault = v.fault();
        if (c.fault) {
            EXPECT_TRUE(fault.startsWith(QString::fromUtf8(c.fault))) << fault.toStdString();
        } else {
            EXPECT_TRUE(fault.isEmpty()) << fault.toStdString();
        }
    }
}

// The walk's watch of the windows: a save the database refuses leaves the window it ran in open,
// with the operator's typed input still unsaved, until he leaves it. A small window that saves one
// row, refusing in each of the ways a form can, is walked over every statement of its save.
TEST_F(WriteWalkOfWindows, ARefusedSaveKeepsItsWindowWithWhatWasTyped) {
    enum Refusal { KeepsIt, ClosesAfterSaying, ClosesBeforeSaying, MarksInputSaved };
    const struct {
        const char *name;
        Refusal refusal;
        const char *reason;  // Operation::windowClosesOnRefusal
        const char *fault;   // what every refused run is judged; nullptr: nothing
    } cases[] = {
        {"kept open, left by the operator", KeepsIt, nullptr, nullptr},
        {"closed after its failure was said", ClosesAfterSaying, nullptr, "closed its window after the refusal: QDialog"},
        {"closed, then its failure said", ClosesBeforeSaying, nullptr,
         "closed its window after the refusal: QDialog (before its failure was said)"},
        {"kept open, its input marked saved", MarksInputSaved, nullptr, "dropped what was typed after the refusal: QDialog"},
        {"closed where the walk says why", ClosesAfterSaying, "a window that keeps nothing typed", nullptr},
    };
    keep();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Refusal refusal = c.refusal;
        walk::Operation op{QStringLiteral("保存成功！"), [this, refusal]() -> std::function<void()> {
                               auto window = std::make_shared<QDialog>();
                               auto *name = new QLineEdit(window.get());
                               window->show();
                               name->setText(QStringLiteral("运费"));
                               qx::ui::unsavedInputOf(window.get()).typed();
                               return [this, window, name, refusal] {
                                   const auto say = [](const std::exception &e) {
                                       qx::ui::dialogs().showMessage(qx::db::withCause(QStringLiteral("保存失败！"), e));
                                   };
                                   try {
                                       qx::db::Transaction t(inv());
                                       qx::db::Query row(inv(), QStringLiteral("insert into ZN_DICT_ENTITY (DICTTYPEID, "
                                                                               "DICTNAME, SORTNO) values ('002', :NAME, 1)"));
                                       row.bind(QStringLiteral("NAME"), name->text());
                                       row.exec();
                                       t.commit();
                                   } catch (const std::exception &e) {
                                       if (refusal == ClosesBeforeSaying) window->reject();
                                       say(e);
                                       if (refusal == ClosesAfterSaying) window->reject();
                                       if (refusal == MarksInputSaved) qx::ui::unsavedInputOf(window.get()).saved();
                                       // The operator leaves what stays open.
                                       if (window->isVisible()) walk::operatorLeaves(window.get());
                                       return;
                                   }
                                   qx::ui::unsavedInputOf(window.get()).saved();
                                   qx::ui::dialogs().showMessage(QStringLiteral("保存成功！"));
                                   window->accept();
                               };
                           },
                           {}};
        op.windowClosesOnRefusal = c.reason;
        const walk::Outcome out =
            walk::walkOperation(op, {[this] { putBack(); }, [this] { return state(); }, &inv(), withoutKeyCounters});
        ASSERT_TRUE(out.cleanLanded) << out.cleanSaid.join('|').toStdString();
        EXPECT_GT(out.refusals, 0u);
        QStringList judged;
        for (const QString &line : out.faults) judged << line.section(QStringLiteral(": "), 1).section(QStringLiteral(" (said"), 0, 0);
        judged.removeDuplicates();
        EXPECT_EQ(judged, c.fault ? QStringList{QString::fromUtf8(c.fault)} : QStringList()) << out.faults.join('\n').toStdString();
        EXPECT_EQ(out.windowsClosed.isEmpty(), refusal == KeepsIt || refusal == MarksInputSaved);
    }
}

// The walks' table of named exceptions in a walk cut into slices: an entry that no longer names a
// run ending as the clean run fails the walk once, in the slice that holds its first point, as it
// fails the walk in one piece; an entry whose points end as the clean run in another slice than its
// first fails nothing. A small save reads the dictionary before its row and again after its commit
// (that read's failure changes nothing); the planted table names both reads and, stale, the insert.
TEST_F(WriteWalkOfWindows, AStaleEntryFailsItsWalkInSlicesAsInOnePiece) {
    keep();
    const auto count = [this] { qx::db::Query(inv(), QStringLiteral("select count(*) from ZN_DICT_ENTITY")).open(); };
    walk::Operation op{QStringLiteral("保存成功！"), [this, count]() -> std::function<void()> {
                           return [this, count] {
                               try {
                                   count();
                                   qx::db::Transaction t(inv());
                                   qx::db::Query(inv(), QStringLiteral("insert into ZN_DICT_ENTITY (DICTTYPEID, DICTNAME, "
                                                                       "SORTNO) values ('002', '运费', 1)"))
                                       .exec();
                                   t.commit();
                               } catch (const std::exception &e) {
                                   qx::ui::dialogs().showMessage(qx::db::withCause(QStringLiteral("保存失败！"), e));
                                   return;
                               }
                               try {
                                   count();
                               } catch (const std::exception &) {
                               }
                               qx::ui::dialogs().showMessage(QStringLiteral("保存成功！"));
                           };
                       },
                       {}};
    const std::vector<walk::EndsAsClean> table{
        {"Planted", "select count(*) from ZN_DICT_ENTITY", "the read after the commit changes nothing"},
        {"Planted", "insert into ZN_DICT_ENTITY", "stale: the insert's failure is refused"},
    };
    const auto reportsOf = [&](size_t slices) {
        QStringList reports;
        op.slices = slices;
        for (op.slice = 0; op.slice < slices; ++op.slice) {
            ::testing::TestPartResultArray failures;
            {
                ::testing::ScopedFakeTestPartResultReporter intercept(
                    ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
                const walk::Outcome out = walk::walkOperation(
                    op, {[this] { putBack(); }, [this] { return state(); }, &inv(), withoutKeyCounters}, "Planted", table);
                (void)walk::judge("Planted", op, out, table);  // its failures are read from `failures` below
                // The cross-slice case is the one shown: the reads' two points lie in two slices.
                if (slices > 1 && op.slice == 0) {
                    const std::vector<size_t> reads = walk::placesNamed(table[0], "Planted", out.recorded);
                    EXPECT_EQ(reads.size(), 2u);
                    if (reads.size() == 2) {
                        EXPECT_NE(reads[0] % slices, reads[1] % slices) << "with " << slices << " slices";
                    }
                }
            }
            for (int i = 0; i < failures.size(); ++i) reports << QString::fromUtf8(failures.GetTestPartResult(i).message());
        }
        return reports;
    };
    for (size_t slices : {size_t(1), size_t(3)}) {
        SCOPED_TRACE(slices);
        const QStringList reports = reportsOf(slices);
        ASSERT_EQ(reports.size(), 1) << reports.join('\n').toStdString();
        EXPECT_TRUE(reports[0].contains(QStringLiteral("the table names \"insert into ZN_DICT_ENTITY\" for Planted, but its "
                                                       "failure no longer ends as the clean run")))
            << reports[0].toStdString();
    }
}

// An entry limited to a stretch of statements finds it by their text: a statement added before
// or inside the stretch moves nothing the entry names; anchors the run does not meet name nothing.
TEST(EndsAsCleanEntries, AStretchIsFoundByTheStatementsTextNotByTheirPlace) {
    const auto run = [](const QStringList &sql) {
        QStringList points;
        for (qsizetype i = 0; i < sql.size(); ++i) points << QStringLiteral("statement %1 (read) %2").arg(i).arg(sql[i]);
        points << QStringLiteral("file step 0 (rename of /x/COMMIT)");
        return points;
    };
    const QStringList plain{"select A", "BEGIN IMMEDIATE", "insert into MARKS", "COMMIT",
                            "BEGIN IMMEDIATE", "delete from RECORD", "COMMIT", "select B"};
    QStringList moved = plain;
    moved.insert(0, QStringLiteral("select first"));
    moved.insert(6, QStringLiteral("select inside"));
    const walk::EndsAsClean clear{"W", "", "why", "insert into MARKS", "BEGIN IMMEDIATE", "COMMIT"};
    const walk::EndsAsClean toEnd{"W", "", "why", "insert into MARKS", "delete from RECORD"};
    const walk::EndsAsClean unmet{"W", "", "why", "insert into NOTHING", "BEGIN IMMEDIATE", "COMMIT"};
    const walk::EndsAsClean any{"W", "select", "why"};
    const auto named = [](const walk::EndsAsClean &e, const QStringList &points) {
        QStringList out;
        for (size_t place : walk::placesNamed(e, "W", points)) out << points[qsizetype(place)].section(QStringLiteral(") "), 1);
        return out;
    };
    EXPECT_EQ(named(clear, run(plain)), (QStringList{"BEGIN IMMEDIATE", "delete from RECORD", "COMMIT"}));
    EXPECT_EQ(named(clear, run(moved)), (QStringList{"BEGIN IMMEDIATE", "select inside", "delete from RECORD", "COMMIT"}));
    EXPECT_EQ(named(toEnd, run(moved)), (QStringList{"delete from RECORD", "COMMIT", "select B"}));
    EXPECT_EQ(named(unmet, run(plain)), QStringList());
    EXPECT_EQ(named(any, run(moved)), (QStringList{"select first", "select A", "select inside", "select B"}));
    EXPECT_TRUE(walk::placesNamed(clear, "Other", run(plain)).empty());
}

// ---------------------------------------------------------------- the table

// The dictionary form with a type chosen.
std::shared_ptr<Tfm_DICTIONARY> dictionary(WriteWalk &w, const char *node) {
    auto form = std::make_shared<Tfm_DICTIONARY>(nullptr, nullptr, w.operatorRight());
    form->SetFormInit();
    EXPECT_TRUE(form->chooseNode(QString::fromUtf8(node))) << node;
    return form;
}

void typeValues(Tfm_DICTIONARY &form, const QStringList &values) {
    form.tgBB->setRowCount(0);
    for (const QString &value : values) {
        form.btn_AddClick();
        form.setCellText(form.tgBB->rowCount() - 1, 2, value);
    }
}

int rowWith(QTableWidget *grid, int column, const QString &text) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, column) && grid->item(r, column)->text() == text) return r;
    return -1;
}

std::shared_ptr<Tfm_InvoiceMgr> lotScreen(WriteWalk &w, const char *lot) {
    std::shared_ptr<Tfm_InvoiceMgr> mgr(Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceMgr>(nullptr, w.context(), w.operatorRight()));
    for (int row = 0; row < mgr->rowCount(); ++row)
        if (mgr->cellText(row, Tfm_InvoiceMgr::colKey) == QLatin1String(lot)) mgr->setTicked(row, true);
    return mgr;
}

void twoLots(WriteWalk &w) {
    w.insertRows(QStringLiteral("CN_SELLLIST"),
                 {"CNSL_VOUCHERNUM", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CNSL_INVOICENOSTART", "CNSL_INVOICENOEND",
                  "CNSL_OPERATESTYLE", "CNSL_CURRENTINVOICECODE", "CNSL_USESIGN"},
                 {{"V3", "P7111", "237020900003", "00000001", "00000050", "0", "00000001", "1"}});
    w.run(QStringLiteral("insert into CN_HISTORYINVOICENAME (DH_INVOICENO, DH_INVOICENAME) values ('P7111', '服务（百元）发票')"));
}

void anOperator(WriteWalk &w) {
    w.insertRows(QStringLiteral("U_USER"),
                 {"U_USERID", "U_USERNAME", "U_PASSWD", "U_USERTYPE", "U_USERSTATUS", "RTP_ID"},
                 {{"001", "用户001", "", "1", "0", "T0000001"}});
}

std::shared_ptr<TFrm_InvMana_CZYWH> operatorsForm(WriteWalk &w, const char *chosen) {
    auto form = std::make_shared<TFrm_InvMana_CZYWH>(nullptr, w.context(), w.operatorRight());
    form->FormShow();
    if (chosen) {
        form->DBGrid2->setCurrentCell(rowWith(form->DBGrid2, 0, QString::fromUtf8(chosen)), 0);
        form->DBGrid2CellClick();
    }
    return form;
}

// An open record of external invoice data: two settlement items, one collected on behalf.
void anExtRecord(WriteWalk &w) {
    w.insertRows(QStringLiteral("CN_INVOICEINFOMODEINFO"),
                 {"CIMI_FILECODE", "CIMI_PAYNAME", "CIMI_PAYCODE", "CIMI_TOTAL", "CIMI_REPLACETOTAL", "CIMI_SUMFORGMONEY",
                  "CIMI_EXCHANGERATE", "CIMI_SUMRMB", "CIMI_MEMO", "ZBTAX_DATE", "CIMI_MONEYTYPE", "CIMI_PAYTYPE", "IFUSED"},
                 {{"000000000000001", "青岛海纳贸易有限公司", "370211200000123", 380.5, 20, 400.5, 1, 400.5, "五月代理",
                   "2012-05-10 10:00:00", "156", "02", "0"}});
    w.insertRows(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM"),
                 {"CIMI_FILECODE", "CIMII_FOOTITEM", "CIMII_UNIT", "CIMII_PRICE", "CIMII_NUM", "CIMII_FOOTSUMRMB"},
                 {{"000000000000001", "代理服务费", "次", 150, 2, 300}, {"000000000000001", "报关服务费", "票", 80.5, 1, 80.5}});
    w.insertRows(QStringLiteral("CN_INVOICEINFOMODEINF_REPITEM"),
                 {"CIMI_FILECODE", "CIMIR_REPITEM", "CIMIR_UNIT", "CIMIR_PRICE", "CIMIR_NUM"},
                 {{"000000000000001", "代垫邮费", "件", 20, 1}});
}

// The maintenance list of the records with the first one ticked.
std::shared_ptr<Tfm_CSH_KPSJ_MGR> extRecords(WriteWalk &w) {
    auto list = std::make_shared<Tfm_CSH_KPSJ_MGR>(nullptr, w.context(), w.operatorRight());
    list->FormCreate();
    EXPECT_EQ(list->tgBB->rowCount(), 1);
    list->setTick(0, true);
    return list;
}

// A complete invoice on template 001 issued through the issue form, kept on paper not printed.
void issuedInvoice(WriteWalk &w) {
    Tfm_InvoiceMakeOut &form = w.filledIssueForm();
    ModalScript script;
    script.paper(false);
    form.btnSave->click();
    ASSERT_TRUE(script.done()) << "the invoice was not issued";
}

// A list of stored invoices with its one row ticked, kept by the step that uses it.
template <class List>
std::shared_ptr<List> withItsRowTicked(WriteWalk &w) {
    std::shared_ptr<List> list(Tfm_InvoiceBaseMgr::Create<List>(nullptr, w.context(), w.operatorRight()));
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->setTicked(0, true);
    return list;
}

// The void list with its one row ticked: the step voids it through the confirmation.
std::function<void()> voidTheInvoice(WriteWalk &w) {
    std::shared_ptr<Tfm_InvDisable> list = withItsRowTicked<Tfm_InvDisable>(w);
    return [list] {
        ModalScript script;
        script.then([](QWidget *d) {
            auto *confirm = qobject_cast<Tfm_InvoiceDisableConfirm *>(d);
            ASSERT_NE(confirm, nullptr) << "expected the confirmation, got " << d->metaObject()->className();
            // Clicked from the window's own loop: a window the check brings up over it is the
            // script's to close (it is no step of the void).
            QMetaObject::invokeMethod(confirm->btnSave, "click", Qt::QueuedConnection);
        });
        list->btn_DOITClick();
    };
}

// An invoice issued in the reporting batch before the current one: the one a reversal takes.
void anEarlierBatchsInvoice(WriteWalk &w) {
    issuedInvoice(w);
    w.run(QStringLiteral("update CN_LOCKINVOICE set CUL_CURRENTUNLOCKDATE='2012-06-01 00:00:00'"));
    ASSERT_EQ(w.context()->PRefresh(), 1);
}

// The step of a window that saves: its "保存" clicked from the window's own loop. A save that
// failed leaves the window open: the operator closes it then.
template <class Form>
void savesFromItsLoop(QWidget *d) {
    QPointer<Form> open = qobject_cast<Form *>(d);
    ASSERT_FALSE(open.isNull()) << "expected " << Form::staticMetaObject.className() << ", got " << d->metaObject()->className();
    QTimer::singleShot(0, open, [open] {
        open->btnSave->click();
        if (open && open->isVisible()) walk::operatorLeaves(open);
    });
}

// The reversal list with its one row ticked: the step reverses it through the edit form and its
// confirmation, the paper not printed.
std::function<void()> reverseTheInvoice(WriteWalk &w) {
    std::shared_ptr<Tfm_InvoiceChargeOff> list = withItsRowTicked<Tfm_InvoiceChargeOff>(w);
    return [list] {
        ModalScript script;
        script.then(savesFromItsLoop<Tfm_InvoiceChargeOffEdit>);
        script.then(savesFromItsLoop<Tfm_InvoiceChargeOffConfirm>);
        // The paper prompt once the reversal invoice was stored; when it failed, the edit form
        // comes back in front (its step closes it).
        script.then([](QWidget *d) {
            if (auto *hint = qobject_cast<Tfm_PrintHint *>(d)) return hint->btn_close->click();
            EXPECT_NE(qobject_cast<Tfm_InvoiceChargeOffEdit *>(d), nullptr) << d->metaObject()->className();
        });
        list->btn_DOITClick();
    };
}

// A hand-written lot in use on template 018, its numbers in stock, and one invoice in yuan
// recorded on it through the list and the entry form.
void handWrittenInvoice(WriteWalk &w) {
    const QString code = QStringLiteral("133010920002");
    w.run(QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='4'"));
    w.insertRows(QStringLiteral("CN_SELLLIST"),
                 {"CNSL_VOUCHERNUM", "ZBI_INVOICECODE", "ZIC_INVOICECODE", "CNSL_NUM", "CNSL_INVOICENOSTART",
                  "CNSL_INVOICENOEND", "CNSL_OPERATESTYLE", "CNSL_CURRENTINVOICECODE", "CNSL_USESIGN"},
                 {{"V7", "P7111", code, 50, "00000001", "00000050", "0", "00000001", "2"}});
    w.insertRows(QStringLiteral("CN_STOREBOOK"),
                 {"CNS_VOUCHERNUM", "INVOICSERIAL", "INVOICE_CODE", "INVOICE_STARTCODE", "INVOICE_ENDCODE", "INVOICE_NUM",
                  "USEFLAG"},
                 {{"S7", "P7111", code, "00000001", "00000050", 50, 1}});
    w.insertRows(QStringLiteral("ZN_PRINTTEMPLATE"), {"ZPT_ID", "ZPT_NAME", "ZPT_IFWB", "ZPT_IFHD", "ZPT_CELLNAME"},
                 {{"018", "手工发票（服务百元）", 0, 0, "fp018.cll"}});
    ASSERT_EQ(w.context()->PRefresh(), 1);
    std::unique_ptr<Tfm_InvoiceListMgr> list(
        Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceListMgr>(nullptr, w.context(), w.operatorRight()));
    auto *form = qobject_cast<Tfm_InvoiceMakeOutManual *>(list->btn_AddClick());
    ASSERT_NE(form, nullptr);
    fillTwoHandWrittenLines(*form->Cell_BB);
    ModalScript script;
    script.then([](QWidget *d) {
        auto *confirm = qobject_cast<Tfm_InvoiceMakeOut_ManualConfirm *>(d);
        ASSERT_NE(confirm, nullptr) << "expected the confirmation, got " << d->metaObject()->className();
        confirm->btnSave->click();
    });
    form->btnSaveClick();
    ASSERT_TRUE(script.done()) << "the hand-written invoice was not recorded";
}

// The hand-written list with its one row ticked; the step runs `action` on it and answers the
// window it opens with `inForm`.
template <class Form>
std::function<void()> onHandWritten(WriteWalk &w, void (Tfm_InvoiceListMgr::*action)(),
                                     std::function<void(Form &)> inForm) {
    std::shared_ptr<Tfm_InvoiceListMgr> list(
        Tfm_InvoiceBaseMgr::Create<Tfm_InvoiceListMgr>(nullptr, w.context(), w.operatorRight()));
    list->setAttribute(Qt::WA_DeleteOnClose, false);
    list->setTicked(0, true);
    return [list, action, inForm] {
        ModalScript script;
        script.then([inForm](QWidget *d) {
            auto *form = qobject_cast<Form *>(d);
            ASSERT_NE(form, nullptr) << "expected " << Form::staticMetaObject.className() << ", got "
                                     << d->metaObject()->className();
            inForm(*form);
        });
        ((*list).*action)();
    };
}

// The list's step `action` on the ticked hand-written invoice, confirmed in the void form it opens.
std::function<std::function<void()>(WriteWalk &)> confirmedOnHandWritten(void (Tfm_InvoiceListMgr::*action)()) {
    return [action](WriteWalk &w) {
        return onHandWritten<Tfm_InvoiceDisableConfirm_SGP>(w, action, [](Tfm_InvoiceDisableConfirm_SGP &f) { f.btnSave->click(); });
    };
}

// The issue form filled in, and its step `step` taken once the upload deadline (2012-06-15) has
// passed since it opened; the clock goes back after the step.
std::function<std::function<void()>(WriteWalk &)> takenPastTheDeadline(void (Tfm_InvoiceMakeOut::*step)()) {
    return [step](WriteWalk &w) {
        const QDateTime opened = qx::common::TInvoiceCommonClass::now();
        Tfm_InvoiceMakeOut *form = &w.filledIssueForm();
        return std::function<void()>([&w, form, opened, step] {
            w.clockAt(QDateTime(QDate(2012, 6, 16), QTime(8, 0)));
            (form->*step)();
            w.clockAt(opened);
        });
    };
}

const std::vector<Operation> &operations() {
    static const std::vector<Operation> table{
        {"ExtDataEdit",
         {QStringLiteral("form Tfm_CSH_KPSJ_EditParent"), QStringLiteral("ExtDataStore::replace"),
          QStringLiteral("TInvoiceCommonClass::fGetKey_IDs"), QStringLiteral("Tfm_CSH_KPSJ_EditParent::btn_SaveClick")},
         anExtRecord,
         [](WriteWalk &w) {
             auto list = extRecords(w);
             return [list] {
                 ModalScript script;
                 script.then([](QWidget *d) {
                     auto *e = qobject_cast<Tfm_CSH_KPSJ_Edit *>(d);
                     ASSERT_NE(e, nullptr);
                     e->setCell(e->tgBB, 0, 16, QStringLiteral("六月代理"));
                     e->setCell(e->tgJSXM, 1, 3, QStringLiteral("单"));
                     e->btn_Save->click();
                 });
                 list->btn_editClick();
             };
         },
         QStringLiteral("修改成功！")},
        {"ExtDataDelete",
         {QStringLiteral("ExtDataStore::deleteRecords"), QStringLiteral("Tfm_CSH_KPSJ_ListParent::btn_DelClick")},
         anExtRecord,
         [](WriteWalk &w) {
             auto list = extRecords(w);
             return [list] { list->btn_DelClick(); };
         },
         QString()},
        {"ExtDataIssue",
         {QStringLiteral("saveInvoiceSheet"), QStringLiteral("settleLotInUse"), QStringLiteral("Tfm_CSH_KPSJ_ListKJ::btn_MKOUTClick"),
          QStringLiteral("Tfm_CSH_KPSJ_MAKEOUT::btnSaveClick")},
         [](WriteWalk &w) {
             anExtRecord(w);
             w.run(QStringLiteral("update ZN_PRINTTEMPLATE set ZPT_CELLPOSINFO='TTName_C=7;TTName_R=6;ITName_C=2;ITName_R=11' "
                                  "where ZPT_ID='001'"));
         },
         [](WriteWalk &w) {
             auto list = std::make_shared<Tfm_CSH_KPSJ_ListKJ>(nullptr, w.context(), w.operatorRight());
             list->FormCreate();
             list->setTick(0, true);
             return [list] {
                 ModalScript script;
                 script.then([](QWidget *d) {
                     QPointer<Tfm_CSH_KPSJ_MAKEOUT> form = qobject_cast<Tfm_CSH_KPSJ_MAKEOUT *>(d);
                     ASSERT_FALSE(form.isNull());
                     QTimer::singleShot(0, form, [form] {
                         form->btnSaveClick();
                         // A save that failed leaves the form open: the operator closes it.
                         if (form && form->isVisible()) walk::operatorLeaves(form);
                     });
                 });
                 // The paper prompt after the invoice was stored, or the sheet check's findings.
                 script.then([](QWidget *d) {
                     if (auto *hint = qobject_cast<Tfm_PrintHint *>(d)) return hint->btn_close->click();
                     auto *check = dynamic_cast<qx::common::TFrm_CheckData *>(d);
                     ASSERT_NE(check, nullptr) << d->metaObject()->className();
                     QStringList found;
                     for (QTreeWidgetItemIterator it(check->RzTVCheck, QTreeWidgetItemIterator::NoChildren); *it; ++it)
                         found << (*it)->text(0);
                     qx::ui::dialogs().showMessage(found.join(QLatin1Char('\n')));
                     check->btnClose->click();
                 });
                 list->btn_MKOUTClick();
             };
         },
         QStringLiteral("开票成功！"),
         {},
         3},
        {"ExtDataImport",
         {QStringLiteral("TCSH_KPSJ::ExeSQL"), QStringLiteral("TInvoiceCommonClass::fGetKey_IDs"), QStringLiteral("Tfm_CSH_KPSJ::btnImpClick")},
         nullptr,
         [](WriteWalk &w) {
             const QString xml = QStringLiteral(
                 "<?xml version=\"1.0\" encoding=\"GBK\"?>\n<KPSJ><InvoiceInfo>"
                 "<MainRow FKFMC=\"青岛海纳贸易有限公司\" FKFNSRSBH=\"370211200000123\" JSXMJEXJ=\"380.50\" DDXMJEXJ=\"20.00\" "
                 "HJJE_WBXX=\"400.50\" HL=\"1\" HJJE_RMBXX=\"400.50\" BZ=\"156\" FKFS=\"02\" REMARK=\"五月代理\">"
                 "<JSXMRow JSXM=\"代理服务费\" DW=\"次\" DJ=\"150.00\" SL=\"2\" JE=\"300.00\"/>"
                 "<JSXMRow JSXM=\"报关服务费\" DW=\"票\" DJ=\"80.50\" SL=\"1\"/>"
                 "<DDXMRow DDXM=\"代垫邮费\" DW=\"件\" DJ=\"20.00\" SL=\"1\"/></MainRow>"
                 "<MainRow FKFMC=\"青岛港务局\" FKFNSRSBH=\"370211200000456\" JSXMJEXJ=\"50.00\" DDXMJEXJ=\"0.00\" "
                 "HJJE_WBXX=\"50.00\" HL=\"1\" HJJE_RMBXX=\"50.00\" BZ=\"156\" FKFS=\"02\">"
                 "<JSXMRow JSXM=\"装卸费\" DW=\"次\" DJ=\"50.00\" SL=\"1\"/></MainRow>"
                 "</InvoiceInfo></KPSJ>");
             const QString path = w.fileOf(QStringLiteral("T0000001_KPSJ_walk.xml"), qx::gbk::encode(xml));
             auto dlg = std::make_shared<Tfm_CSH_KPSJ>(nullptr, w.context(), w.operatorRight());
             dlg->edtPath->setText(path);
             return [dlg] {
                 // The page of the faults the checks found is what the operator reads then.
                 ModalScript script;
                 script.then([](QWidget *d) {
                     auto *page = qobject_cast<Tfm_ErrPage *>(d);
                     ASSERT_NE(page, nullptr);
                     qx::ui::dialogs().showMessage(page->lbErr->toPlainText());
                     page->btnCancel->click();
                 });
                 dlg->btnImpClick();
             };
         },
         QStringLiteral("导入成功")},
        {"DictionaryValues",
         {QStringLiteral("form Tfm_DICTIONARY"), QStringLiteral("DictionaryStore::saveFlat"), QStringLiteral("Tfm_DICTIONARY::btn_SaveClick")},
         nullptr,
         [](WriteWalk &w) {
             auto form = dictionary(w, "结算项目");
             typeValues(*form, {QStringLiteral("运费"), QStringLiteral("杂费")});
             return [form] { form->btn_SaveClick(); };
         },
         QStringLiteral("保存成功!")},
        {"DictionaryChildValues",
         {QStringLiteral("DictionaryStore::saveChild"), QStringLiteral("Tfm_DICTIONARY::btn_SaveClick")},
         [](WriteWalk &w) {
             w.insertRows(QStringLiteral("ZN_DICT_ENTITY"), {"DICTTYPEID", "DICTNAME", "SORTNO"}, {{"002", "甲公司", 1}});
         },
         [](WriteWalk &w) {
             auto form = dictionary(w, "付款方纳税人识别号");
             form->setTicked(0, 1, true);
             form->btn_ModifyClick();
             typeValues(*form, {QStringLiteral("370200100000001")});
             return [form] { form->btn_SaveClick(); };
         },
         QStringLiteral("保存成功!")},
        {"DictionaryDelete",
         {QStringLiteral("Tfm_DICTIONARY::btn_DelClick")},
         [](WriteWalk &w) {
             w.insertRows(QStringLiteral("ZN_DICT_ENTITY"), {"DICTTYPEID", "DICTNAME", "SORTNO"},
                          {{"002", "X", 1}, {"002", "Y", 2}});
             w.insertRows(QStringLiteral("ZN_DICT_DETIAL"),
                          {"DICTTYPEID", "DICTTYPENAME", "DICTDTTAILNAME", "DICTDETAILTYPEID", "SORTNO", "IFdefault"},
                          {{"002", "X", "370200100000001", "003", 1, "0"}});
         },
         [](WriteWalk &w) {
             auto form = dictionary(w, "付款方名称");
             for (int r = 0; r < form->tgBB->rowCount(); ++r)
                 if (form->cellText(r, 2) == QLatin1String("X")) form->setTicked(r, 1, true);
             return [form] { form->btn_DelClick(); };
         },
         QStringLiteral("删除成功！")},
        {"LotStart",
         {QStringLiteral("start"), QStringLiteral("Tfm_InvoiceMgr::btn_StartClick")},
         twoLots,
         [](WriteWalk &w) {
             auto mgr = lotScreen(w, "V3");
             return [mgr] { mgr->btn_StartClick(); };
         },
         QStringLiteral("启用号段成功！")},
        {"LotStop",
         {QStringLiteral("stop"), QStringLiteral("Tfm_InvoiceMgr::btn_StopClick")},
         twoLots,
         [](WriteWalk &w) {
             auto mgr = lotScreen(w, "V1");
             return [mgr] { mgr->btn_StopClick(); };
         },
         QStringLiteral("停用号段成功！")},
        {"LotCurrentNumber",
         {QStringLiteral("form Tfm_MDFy"), QStringLiteral("setCurrentNumber"), QStringLiteral("Tfm_MDFy::RzBitBtn4Click")},
         nullptr,
         [](WriteWalk &w) {
             auto mgr = lotScreen(w, "V1");
             return [mgr] {
                 qx::testing::withModal([&] { mgr->btn_AlterClick(); }, [](QDialog *d) {
                     auto *dlg = qobject_cast<Tfm_MDFy *>(d);
                     ASSERT_NE(dlg, nullptr);
                     dlg->edt_FPCURHM->setText(QStringLiteral("00000042"));
                     dlg->RzBitBtn4Click();
                     // A correction refused in the dialog keeps it open: the operator leaves it.
                     if (dlg->isVisible()) walk::operatorLeaves(dlg);
                 });
             };
         },
         QStringLiteral("更新号段成功！")},
        {"OperatorAdd",
         {QStringLiteral("form TFrm_InvMana_CZYWH"), QStringLiteral("OperatorStore::add"), QStringLiteral("TFrm_InvMana_CZYWH::RzBitBtn5Click")},
         nullptr,
         [](WriteWalk &w) {
             auto form = operatorsForm(w, nullptr);
             form->RzBitBtn4Click();
             form->Edt_nam->setText(QStringLiteral("张三"));
             form->edt_PASS->setText(QStringLiteral("pw1"));
             form->edt_PASSAGAIN->setText(QStringLiteral("pw1"));
             return [form] { form->RzBitBtn5Click(); };
         },
         QStringLiteral("添加成功！")},
        {"OperatorChange",
         {QStringLiteral("OperatorStore::change"), QStringLiteral("TFrm_InvMana_CZYWH::RzBitBtn5Click")},
         anOperator,
         [](WriteWalk &w) {
             auto form = operatorsForm(w, "001");
             form->RzBitBtn8Click();
             form->Edt_nam->setText(QStringLiteral("李四"));
             return [form] { form->RzBitBtn5Click(); };
         },
         QStringLiteral("修改成功！")},
        {"OperatorDelete",
         {QStringLiteral("OperatorStore::remove"), QStringLiteral("TFrm_InvMana_CZYWH::RzBitBtn7Click")},
         anOperator,
         [](WriteWalk &w) {
             auto form = operatorsForm(w, "001");
             return [form] { form->RzBitBtn7Click(); };
         },
         QString()},
        {"OperatorStatus",
         {QStringLiteral("OperatorStore::setStatus"), QStringLiteral("TFrm_InvMana_CZYWH::RzBitBtn9Click")},
         anOperator,
         [](WriteWalk &w) {
             auto form = operatorsForm(w, "001");
             return [form] { form->RzBitBtn9Click(); };
         },
         QString()},
        {"OperatorRights",
         {QStringLiteral("form TFrm_InvMana_QXGL"), QStringLiteral("OperatorStore::saveGrants"), QStringLiteral("TFrm_InvMana_QXGL::RzBitBtn3Click")},
         anOperator,
         [](WriteWalk &w) {
             auto rights = std::make_shared<TFrm_InvMana_QXGL>(nullptr, w.context(), w.operatorRight());
             for (int r = 0; r < rights->DBGrid1->rowCount(); ++r) {
                 rights->DBGrid1->setCurrentCell(r, 0);
                 if (rights->currentUserId() == QLatin1String("001")) break;
             }
             rights->DBGrid1CellClick();
             rights->RzBitBtn2Click();
             rights->CList_Menu->item(0)->setCheckState(Qt::Checked);
             return [rights] { rights->RzBitBtn3Click(); };
         },
         QStringLiteral("权限信息保存成功！")},
        {"DefaultTemplates",
         {QStringLiteral("form TDefaultSettingForm"), QStringLiteral("TDefaultSettingForm::SaveSetValue"), QStringLiteral("TDefaultSettingForm::btn_SaveClick")},
         [](WriteWalk &w) {
             w.run(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_IFWB, ZPT_IFHD) values ('002', '外币模板', 1, 1)"));
             w.run(QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE, ZPT_ID) values ('P7112', '002')"));
         },
         [](WriteWalk &) {
             auto form = std::make_shared<TFrm_SetUsedCell>();
             form->InitCell();
             form->setTick(0, false);
             form->setTick(1, false);
             return [form] { form->btn_SaveClick(); };
         },
         QStringLiteral("保存成功！")},
        {"IssueAnInvoice",
         {QStringLiteral("saveInvoiceSheet"), QStringLiteral("settleLotInUse"), QStringLiteral("Tfm_InvoiceMakeOut::btnSaveClick")},
         nullptr,
         [](WriteWalk &w) {
             Tfm_InvoiceMakeOut *form = &w.filledIssueForm();
             return [form] {
                 ModalScript script;
                 script.paper(false);
                 form->btnSave->click();
             };
         },
         QStringLiteral("开票成功！"),
         {},
         2},
        // The save's key on the issue form, taken once the upload deadline (2012-06-15) has passed
        // since the form opened: the save's pre-check locks the client and refuses.
        {"IssueByTheSaveKeyPastTheDeadline",
         {QStringLiteral("Tfm_InvoiceMakeOut::act1Execute")},
         nullptr,
         takenPastTheDeadline(&Tfm_InvoiceMakeOut::act1Execute),
         QStringLiteral("当前日期大于客户端上传时限，不能开票")},
        // The next sheet asked for once the upload deadline has passed: its pre-check locks the
        // client and refuses.
        {"NextSheetPastTheDeadline",
         {QStringLiteral("Tfm_InvoiceMakeOut::btn_NextClick")},
         nullptr,
         takenPastTheDeadline(&Tfm_InvoiceMakeOut::btn_NextClick),
         QStringLiteral("当前日期大于客户端上传时限，不能开票")},
        {"PrintOffsets",
         {QStringLiteral("form Tfm_Invoice_PrintSet_Bun"), QStringLiteral("Tfm_Invoice_PrintSet_Bun::RzBitBtn4Click")},
         [](WriteWalk &w) { w.offer({QStringLiteral("002")}); },
         [](WriteWalk &w) {
             auto form = std::make_shared<Tfm_Invoice_PrintSet_Bun>(nullptr, w.context(), w.operatorRight());
             form->edtLeft->setValue(20);
             form->edtTop->setValue(12);
             return [form] { form->RzBitBtn4Click(); };
         },
         QStringLiteral("保存成功！")},
        {"OperatorPassword",
         {QStringLiteral("Tfm_MDFPS::RzBitBtn5Click"), QStringLiteral("OperatorStore::setPassword")},
         [](WriteWalk &w) {
             w.insertRows(QStringLiteral("U_USER"), {"U_USERID", "U_USERNAME", "U_PASSWD", "U_USERTYPE", "U_USERSTATUS", "RTP_ID"},
                          {{"001", "用户001", "old1", "1", "0", "T0000001"}});
         },
         [](WriteWalk &w) {
             w.logIn(QStringLiteral("001"));
             auto form = std::make_shared<Tfm_MDFPS>(nullptr, w.context(), w.operatorRight());
             form->Edt_unam->setText(QStringLiteral("001"));
             form->edt_oldpass->setText(QStringLiteral("old1"));
             form->edt_PASS->setText(QStringLiteral("new1"));
             form->edt_PASSAGAIN->setText(QStringLiteral("new1"));
             return [form] { form->RzBitBtn5Click(); };
         },
         QStringLiteral("密码修改成功！")},
        {"DeductionEntry",
         {QStringLiteral("form Tfm_FPDK_EDIT"), QStringLiteral("DeductionStore::save"), QStringLiteral("Tfm_FPDK_EDIT::btnSaveClick")},
         nullptr,
         [](WriteWalk &w) {
             auto e = std::make_shared<Tfm_FPDK_EDIT>(nullptr, w.context(), w.operatorRight());
             e->PsetFormInit();
             e->edt_FPDM->setText(QStringLiteral("137020900001"));
             e->edt_FPHM->setText(QStringLiteral("00000009"));
             e->edt_SKFMC->setText(QStringLiteral("青岛海纳贸易有限公司"));
             e->setCell(e->tgSubItem, 0, 1, QStringLiteral("代理业"));
             e->setCell(e->tgSubItem, 0, 2, QStringLiteral("代理费"));
             e->setCell(e->tgSubItem, 0, 3, QStringLiteral("100.50"));
             e->setCell(e->tsGrid1, 1, 1, QStringLiteral("邮费"));
             e->setCell(e->tsGrid1, 1, 2, QStringLiteral("5"));
             e->edt_ZGSWJG->setText(QStringLiteral("13702010000"));
             e->edt_ZGSWJGMC->setText(QStringLiteral("第一分局"));
             e->edt_KPR->setText(QStringLiteral("王会计"));
             return [e] { e->btnSaveClick(); };
         },
         QStringLiteral("保存成功！")},
        {"DeductionDelete",
         {QStringLiteral("DeductionStore::remove"), QStringLiteral("Tfm_FPDK_qry::DELIT_CLICK")},
         [](WriteWalk &w) {
             w.insertRows(QStringLiteral("CN_UPINVOICEINFODK"), {"CULD_FILECODE", "ZIC_INVOICECODE", "CUL_STARTNUM", "CUL_CURRENTUNLOCKDATE"},
                          {{"000000000000001", "137020900001", "00000001", "2012-05-01 00:00:00"}});
             w.insertRows(QStringLiteral("CN_UPINVOICEINFODK_ITEM"), {"CULD_FILECODE", "IT_CODE", "CULS_ITEMINDEX"},
                          {{"000000000000001", "013", 1}});
         },
         [](WriteWalk &w) {
             std::shared_ptr<Tfm_FPDK_qry> list(Tfm_InvoiceBaseMgr::Create<Tfm_FPDK_qry>(nullptr, w.context(), w.operatorRight()));
             list->setTicked(0, true);
             return [list] { list->DELIT_CLICK(); };
         },
         QString()},
        {"RollPrinterSettings",
         {QStringLiteral("form Tfrm_JSJDPrintSet"), QStringLiteral("Tfrm_JSJDPrintSet::btn_SavePortClick"),
          QStringLiteral("TInvoiceCommonClass::SetSystemSetInfo")},
         nullptr,
         [](WriteWalk &w) {
             auto form = std::make_shared<Tfrm_JSJDPrintSet>(nullptr, w.context());
             EXPECT_TRUE(form->PFormInit());
             form->rb_TM_U220B->setChecked(true);
             form->edt_Pos->setText(QStringLiteral("60"));
             form->edt_Height->setText(QStringLiteral("127"));
             form->cb_COM->setCurrentText(QStringLiteral("COM2"));
             return [form] {
                 // The black mark's job goes to a recorder, never to a printer of the machine.
                 RecordingRawPrinter raw;
                 form->btn_SavePortClick();
             };
         },
         QStringLiteral("保存设置成功")},
        {"StubRecord",
         {QStringLiteral("form TFrm_InvoiceStubRecord_Parent"), QStringLiteral("TFrm_InvoiceStubRecord_Parent::btnSaveClick")},
         [](WriteWalk &w) {
             w.insertRows(QStringLiteral("U_USER"), {"U_USERID", "U_USERNAME", "U_PASSWD", "U_USERTYPE", "U_USERSTATUS", "RTP_ID"},
                          {{"001", "张会计", "", "1", "0", "T0000001"}});
         },
         [](WriteWalk &w) {
             auto form = std::make_shared<TFrm_IssuedInvoiceStubRecord>();
             form->Trans = w.context();
             EXPECT_TRUE(form->CellInit(QStringLiteral("001"), 0, QStringLiteral("0")));
             StubTest::keyGeneral(*form, QStringLiteral("00000005"), 2);
             return [form] { form->btnSaveClick(); };
         },
         QStringLiteral("保存成功！")},
        {"VoidAnInvoice",
         {QStringLiteral("voidIssuedInvoice"), QStringLiteral("Tfm_InvoiceListParent::btn_DOITClick")},
         issuedInvoice,
         voidTheInvoice,
         QStringLiteral("作废成功！"),
         {},
         1,
         "the void's confirmation shows the stored invoice's sheet and takes nothing typed: it closes with the "
         "operator's 确认, then the void runs"},
        // The reversal's confirmation: its save ends in the issue's sheet save.
        {"ReverseAnInvoice",
         {QStringLiteral("saveInvoiceSheet"), QStringLiteral("settleLotInUse"), QStringLiteral("Tfm_InvoiceListParent::btn_DOITClick"),
          QStringLiteral("Tfm_InvoiceChargeOffEdit::btnSaveClick"), QStringLiteral("Tfm_InvoiceChargeOffConfirm::btnSaveClick")},
         anEarlierBatchsInvoice,
         reverseTheInvoice,
         QStringLiteral("冲销成功！"),
         {},
         2},
        {"HandWrittenAlter",
         {QStringLiteral("alterInvoice"), QStringLiteral("TInvoiceCommonClass::storeExchangeRate"), QStringLiteral("Tfm_InvoiceListMgr::btn_AlterClick"),
          QStringLiteral("Tfm_InvoiceAlter_SGP::btnSaveClick")},
         handWrittenInvoice,
         [](WriteWalk &w) {
             return onHandWritten<Tfm_InvoiceAlter_SGP>(w, &Tfm_InvoiceListMgr::btn_AlterClick, [](Tfm_InvoiceAlter_SGP &f) {
                 f.Cell_BB->SetCellString(4, 9, 0, QStringLiteral("改后付款方"));
                 f.Cell_BB->SetCellDouble(10, 11, 0, 120);
                 f.btnSave->click();
                 // A refused change keeps the window open with the change: the operator leaves it.
                 if (f.isVisible()) walk::operatorLeaves(&f, [&f] { f.btnClose->click(); });
             });
         },
         QStringLiteral("修改成功！")},
        {"HandWrittenDelete",
         // Putting the number back in stock draws a stock voucher key.
         {QStringLiteral("deleteInvoice"), QStringLiteral("TInvoiceCommonClass::fGetKey_IDs")},
         handWrittenInvoice,
         confirmedOnHandWritten(&Tfm_InvoiceListMgr::DOIT_CLICK),
         QStringLiteral("删除成功！"),
         {},
         1,
         "the delete's confirmation shows the stored invoice's sheet and takes nothing typed: it closes with the "
         "operator's 确认, then the delete runs"},
        // The hand-written invoice voided from its list (the same void as the issued list's).
        {"HandWrittenVoid",
         {QStringLiteral("voidIssuedInvoice"), QStringLiteral("Tfm_InvoiceListMgr::btn_DisableClick")},
         handWrittenInvoice,
         confirmedOnHandWritten(&Tfm_InvoiceListMgr::btn_DisableClick),
         QStringLiteral("作废成功！"),
         {},
         1,
         "the void's confirmation shows the stored invoice's sheet and takes nothing typed: it closes with the "
         "operator's 确认, then the void runs"},
    };
    return table;
}

const std::vector<std::pair<QString, const char *>> &notWalkedYet() {
    // Reasons shared by several entries.
    const char *rollIssue =
        "issues on the roll printer: the sheet save walked as IssueAnInvoice and ReverseAnInvoice, not from this handler";
    const char *throughOverride =
        "reaches a writer only through an override of a virtual call (the ext-data issue form's preparation marks its "
        "records used); this handler's own form is not walked";
    const char *realBaseSave =
        "the real-estate forms' common save, never run: every real-estate form (sale, liquidated damages, reversal, "
        "void, reprint, stub) has a save of its own; those that write are walked in the real-estate suite";
    const char *reopens =
        "opens the chosen taxpayer's database, which upgrades it at the opening (walked as the login's upgrade), not "
        "from this handler";
    const char *putsBack =
        "opens a saved return, whose opening puts back in its place an earlier copy that a save killed half way had "
        "set aside (removeSaveLeftovers, tried with its failure in the workbook save's tests); it writes nothing else";
    static const std::vector<std::pair<QString, const char *>> names{
        {QStringLiteral("TFrm_Nav::cezsClick"), putsBack},
        {QStringLiteral("TFrm_Nav::groundRegClick"), putsBack},
        {QStringLiteral("TFrm_Nav::houseRegClick"), putsBack},
        {QStringLiteral("TFrm_Nav::kjqysdsClick"), putsBack},
        {QStringLiteral("TFrm_Nav::qysdsglClick"), putsBack},
        {QStringLiteral("TFrm_Nav::qysdsqsClick"), putsBack},
        {QStringLiteral("TFrm_TaxSearch::btnEditClick"), putsBack},
        {QStringLiteral("TFrm_TaxSearch::btnPrintClick"), putsBack},
        {QStringLiteral("TFrm_WiszardGL::SPFinishClick"), putsBack},
        {QStringLiteral("TFrm_Wizard_First::SPFinishClick"), putsBack},
        {QStringLiteral("TFrm_Wizard_First_REALTYCOST::SPFinishClick"), putsBack},
        {QStringLiteral("TFrm_Wizard_First_REALTYCOST::btnSPFinishClick"), putsBack},
        {QStringLiteral("TStatementWizard::SPFinishClick"), putsBack},
        {QStringLiteral("TSummaryWizard::SPFinishClick"), putsBack},
        {QStringLiteral("TFrm_InvoiceNav::realStubClick"),
         "the network stub item: a project and a house are picked in a dialog before its form is prepared; no walk "
         "picks them"},
        {QStringLiteral("TFrm_EXPHJ::btnSaveClick"),
         "writes the settlement's export container: its members are staged in a temporary folder of a new name each "
         "run, so a walk cannot fail the same file step again; not walked"},
        {QStringLiteral("TFrm_ExpData::btnSaveClick"),
         "writes the older declarations' export container: its members are staged in a temporary folder of a new name "
         "each run, so a walk cannot fail the same file step again; not walked"},
        {QStringLiteral("TOutsideReturn::tbcheckClick"),
         "checks and saves its return: a failed read of the deduction check's look-ups is said with its cause and the "
         "save goes on, its data counted as unchecked (a rule that cannot run does not stop the save); the walk takes "
         "that for going on after a failure. Its save is walked from btnSaveClick"},
        {QStringLiteral("TFrm_Mana::RzBitBtn1Click"), "copies the data into the backup folder; no walk of the backup yet"},
        {QStringLiteral("TManaBackupPage::RzBitBtn1Click"), "copies the data into the backup folder; no walk of the backup yet"},
        {QStringLiteral("TFrm_Mana::RzBitBtn2Click"), "restores the program folder from a backup; no walk of the restore yet"},
        {QStringLiteral("TManaBackupPage::RzBitBtn2Click"), "restores the program folder from a backup; no walk of the restore yet"},
        {QStringLiteral("Tfm_CSH_KPSJ_MAKEOUT::btn_SaveJsClick"), rollIssue},
        {QStringLiteral("Tfm_InvoiceMakeOut::btn_SaveClick"), rollIssue},
        {QStringLiteral("Tfm_InvoiceChargeOffConfirm::btn_SaveJsClick"), rollIssue},
        {QStringLiteral("Tfm_InvoiceChargeOff_SGP::btnSaveClick"), throughOverride},
        {QStringLiteral("Tfm_InvoiceListMgr::btn_AddClick"), throughOverride},
        {QStringLiteral("Tfm_InvoiceListMgr::btn_ChargeOffClick"), throughOverride},
        {QStringLiteral("Tfm_InvoiceMakeOut::act4Execute"),
         "the next sheet's key: it runs btn_NextClick only where the roll template shows its button (the ext-data "
         "form hides it); the click is walked as NextSheetPastTheDeadline, the key on a roll sheet is not"},
        {QStringLiteral("Tfm_InvoiceChargeOff_SGP_Confirm::btnSaveClick"),
         "the hand-written invoice's reversal: the sheet save walked as ReverseAnInvoice, not from this handler"},
        {QStringLiteral("Tfm_InvoiceMakeOutManual::btnSaveClick"),
         "the hand-written entry's save keeps the exchange rate in a commit of its own before the invoice; a rate "
         "that cannot be kept is said with its cause and the invoice goes on with the rate typed, its success said: "
         "the walk's judge takes that run for success over a failure, so it is not walked until that is settled"},
        {QStringLiteral("Tfm_InvoiceMakeOut_Real::btnSaveClick"), realBaseSave},
        {QStringLiteral("Tfm_PubDataSyn::btnImpClick"),
         "the synchronisation's import: its steps are walked as TPubDataSync::runSteps, not from this handler"},
        {QStringLiteral("TfrmMain::RzBitBtn3Click"), reopens},
        {QStringLiteral("TfrmMain::RzBitBtn5Click"), reopens},
        {QStringLiteral("TfrmMain::btn_SynKPDataClick"), reopens},
        {QStringLiteral("TfrmMain::RzBitBtn6Click"), "deletes the invoice part's data from the login window; no walk of it yet"},
    };
    return names;
}

}  // namespace
