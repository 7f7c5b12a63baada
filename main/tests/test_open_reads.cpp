// Every window of the form catalogue opened with one of the files it reads at its opening made
// unreadable. The files are those the window read when it was opened once as usual, as the file
// layer saw them (a template, a layout, a settings file, a help or policy text). A window whose
// file cannot be read does not show, and the operator reads what failed with the cause; a help or
// policy text is no part of what a window saves: the window opens and says the text is missing,
// with the cause. The same walk over the data each window saved once (a return's value file)
// refuses, damages and then shortens each file it saved and reads again: the window never saves
// over it.
// The walks are cut into slices of the catalogue.
#include "catalogue_walk.h"

#include "qx/FileUtil.h"
#include "qx/common/Trans.h"
#include "qx/main/FormCatalogue.h"
#include "qx/testing/Faults.h"
#include "qx/WriteFailure.h"

#ifndef QX_SECOND_LIBRARY
#include "qx/realty/RealProjectListBase.h"
#endif

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDate>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <iostream>

using namespace qx::main;
using namespace catalogue_walk;

namespace open_reads_test {

constexpr size_t kSlices = 4;

class OpenReads : public CatalogueWalk {
protected:
    void visit(QWidget *form) override { shown << className(form); }

    // Opens `name` once as usual, answering the files read while it opened.
    QStringList readsOpening(const QString &name, const QVariantMap &args) {
        QStringList reads;
        qx::setFileFaultHook([&reads](qx::FileStep step, const QString &path) {
            if (step == qx::FileStep::Read && !reads.contains(path)) reads << path;
            return 0;
        });
        shown.clear();
        openAndVisit(name, args);
        qx::setFileFaultHook({});
        return reads;
    }

    // A help or policy text of the program folder: shown beside a return, never saved with it.
    bool isHelpText(const QString &path) const {
        return path.startsWith(folder->file(QStringLiteral("help/"))) || path.startsWith(folder->file(QStringLiteral("policy/")));
    }

    // Opens `name` once as usual, then once per file it read with that file made unreadable.
    void walk(const QString &name, const QVariantMap &args = {}) {
        SCOPED_TRACE(name.toStdString());
        const QString cause = QStringLiteral("\n原因：") + qx::causeText(qx::WriteCause::NoReadPermission);
        const QStringList reads = readsOpening(name, args);
        const QStringList opened = firstShown = shown;
        firstSaid = dialogs.messages();
        for (const QString &path : reads) {
            const QString entry = name + QStringLiteral(" without ") + QFileInfo(path).fileName() + QStringLiteral(": ");
            shown.clear();
            dialogs.clear();
            int hits = 0;
            {
                qx::testing::FileFault refused(qx::FileStep::Read, EACCES, path);
                openAndVisit(name, args);
                hits = refused.hits();
            }
            ++faulted;
            const QStringList said = dialogs.messages();
            if (hits == 0) stuck << entry + QStringLiteral("the second opening never read it");
            const QStringList withCause = said.filter(QStringLiteral("原因："));
            if (withCause.size() != 1 || !withCause.first().endsWith(cause))
                stuck << entry + QStringLiteral("said \"%1\"").arg(said.join(QStringLiteral(" | ")));
            if (isHelpText(path)) {
                if (shown != opened) stuck << entry + QStringLiteral("shows [%1], not [%2]").arg(shown.join(','), opened.join(','));
                continue;
            }
            bool fewer = shown.size() < opened.size();
            for (const QString &w : shown) fewer = fewer && opened.contains(w);
            if (!fewer) stuck << entry + QStringLiteral("still shows [%1]").arg(shown.join(','));
        }
    }

    void expectWalked() {
        EXPECT_TRUE(stuck.isEmpty()) << "windows over a file that cannot be read:\n  " << stuck.join(QStringLiteral("\n  ")).toStdString();
    }

    QStringList shown;
    QStringList firstShown;  // what the opening as usual showed, and said
    QStringList firstSaid;
    QStringList stuck;
    int faulted = 0;
};

class OpenReadsTest : public OpenReads, public ::testing::WithParamInterface<size_t> {};

TEST_P(OpenReadsTest, AWindowWhoseFileCannotBeReadDoesNotShowAndSaysTheCause) {
    const QStringList names = formCatalogue().names();
    for (int i = 0; i < names.size(); ++i)
        if (size_t(i) % kSlices == GetParam()) walk(names[i]);
    EXPECT_GT(faulted, 0);
    expectWalked();
}

// The windows the catalogue's opening alone cannot show: the stub records open for the template
// the chooser ticked (its "新增" hands them the template and the kind of stub), the real-estate
// issue forms and reversal list over a lot of real-estate invoices in use.
struct Behind {
    const char *form;
    const char *stubKind;  // "0" issued, "2" voided; none for a real-estate form
};

class OpenBehindTest : public OpenReads, public ::testing::WithParamInterface<Behind> {
protected:
#ifndef QX_SECOND_LIBRARY
    // A project or house picker in front of a real-estate window: the operator ticks the first
    // row and goes on.
    void visit(QWidget *form) override {
        OpenReads::visit(form);
        auto *list = qobject_cast<qx::realty::TRealListBase *>(form);
        if (!list || list->rowCount() == 0) return;
        list->setTicked(0, true);
        if (QAbstractButton *on = buttonOf(form, {QStringLiteral("确定"), QStringLiteral("下一步")}))
            QTest::mouseClick(on, Qt::LeftButton);
    }
#endif
    // The lot in use holds real-estate invoices, printed on template "020", the taxpayer has no
    // record of offences, and one project in progress with one house is registered.
    void realEstateLot() {
        execInv(QStringLiteral("update CN_SELLLIST set CSEL_SELLTYPE='7'"));
        execInv(QStringLiteral("delete from CN_SYSTEMSETINFO where DS_NAME='peccStatus'"));
        execInv(QStringLiteral("insert into CN_SYSTEMSETINFO (DS_NAME,DS_VALUE) values ('peccStatus','0')"));
        execInv(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID,ZPT_NAME,ZPT_IFWB,ZPT_IFHD,ZPT_CELLNAME) "
                               "values ('020','销售不动产发票',0,0,'fp020.cll')"));
        execInv(QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE,ZPT_ID,CNI_USEFLAG) values (:K,'020','1')"),
                {{QStringLiteral("K"), kind()}});
        execInv(QStringLiteral("insert into R_REALREG (RRIR_INDEXID,RRIR_ID,RRIR_NAME,RTP_ID,RTP_NAME,RRIR_SUBID,RRIR_SUBNAME,"
                               "RRIR_USEOLDFLAG,RRIR_STATUS) values ('100001','XM0001','滨江花园',:R,'测试企业','330101','第一税务分局','0','2')"),
                {{QStringLiteral("R"), qybh()}});
        execInv(QStringLiteral("insert into R_REALREG_HOUSES (RRIRH_HOUSEID,RRIR_ID,RRIR_NAME,RRIRH_DOORID,RRIRH_BUILDAREA,"
                               "RRIRH_BUYERNAME,RRIRH_TOTALPRICE,RRIRH_UNINVOICEPRICE,RRIRH_SALESTATUS) "
                               "values ('FW0001','XM0001','滨江花园','1-101',90.5,'李四',905000,905000,'0')"));
        ASSERT_EQ(qx::main::GTrans_Invoice->PRefresh(), 1);
    }
};

TEST_P(OpenBehindTest, AWindowWhoseFileCannotBeReadDoesNotShowAndSaysTheCause) {
    const Behind &b = GetParam();
    QVariantMap args;
    if (b.stubKind) {
        args = {{QStringLiteral("template"), QStringLiteral("001")},
                {QStringLiteral("mode"), 0},
                {QStringLiteral("invoiceType"), QString::fromLatin1(b.stubKind)}};
    } else {
        ASSERT_NO_FATAL_FAILURE(realEstateLot());
    }
    const QString name = QString::fromLatin1(b.form);
    walk(name, args);
    // The opening as usual showed the form itself: what its files are read for.
    EXPECT_TRUE(firstShown.contains(name)) << "not opened: " << firstSaid.join(QLatin1Char('|')).toStdString();
    expectWalked();
}

std::string behindName(const ::testing::TestParamInfo<Behind> &info) { return std::string(info.param.form); }

INSTANTIATE_TEST_SUITE_P(Forms, OpenBehindTest,
                         ::testing::Values(Behind{"TFrm_IssuedInvoiceStubRecord", "0"},
                                           Behind{"TFrm_InvalidInvoiceStubRecord", "2"}),
                         behindName);
#ifndef QX_SECOND_LIBRARY
// The real-estate windows are the full edition's.
INSTANTIATE_TEST_SUITE_P(RealEstateForms, OpenBehindTest,
                         ::testing::Values(Behind{"Tfm_InvoiceMakeOut_RealNomal", nullptr},
                                           Behind{"Tfm_InvoiceRealMakeOut_WYJ", nullptr},
                                           Behind{"Tfm_RealQryListChargeOff", nullptr},
                                           Behind{"TFrm_Wizard_First_REALTYCOST", nullptr}),
                         behindName);
#endif


// ---- saved data
// The same windows over a taxpayer with saved data for every window that keeps any: each window is
// saved once as usual, then opened with each file it saved and reads at its opening refused, then
// damaged by one byte no such file holds, then made shorter than its shape each way (cut short, a
// field or a line short, emptied), in turn. The window does not show (or offers no save), the
// operator reads which file failed and why, and the file stays as it was.
class OpenSavedTest : public OpenReads, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        OpenReads::SetUp();
        qx::common::GsSBRQ = QStringLiteral("20095");
        // The business tax return has a row for each of the taxpayer's items; the head office of
        // a type A income tax return keeps the allocation to its branches.
        qx::main::GTrans->ESaleNames = {QStringLiteral("建筑业"), QStringLiteral("服务业")};
        qx::main::GTrans->SetCYL(QStringLiteral("0"));
        qx::main::GTrans->Setqysdssblx(1);
    }

    void visit(QWidget *form) override {
        OpenReads::visit(form);
        QAbstractButton *save = buttonOf(form, {QStringLiteral("保存")});
        if (!save) return;
        saveOffered << className(form);
        // The first save holds a figure typed by the operator into the first grid that takes
        // one, so that a save over it shows.
        if (typing)
            for (QWidget *w : controlsOf(form))
                if (qobject_cast<QAbstractItemView *>(w) && typeInto(w)) break;
        // The questions of the save are answered as they come (the default answer, Yes); a window
        // the save brings up (a check's result) is closed.
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [form] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w || w == form) return;
            if (auto *d = qobject_cast<QDialog *>(w)) d->reject();
            else w->hide();
        });
        poll.start();
        QTest::mouseClick(save, Qt::LeftButton);
        settle();
    }

    // Every file of the program folder outside the databases, with its bytes.
    QMap<QString, QByteArray> files() const {
        QMap<QString, QByteArray> out;
        QDirIterator it(folder->file(QString()), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.startsWith(folder->file(QStringLiteral("DB/")))) continue;
            QFile f(path);
            if (f.open(QIODevice::ReadOnly)) out[path] = f.readAll();
        }
        return out;
    }

    // Opens `name` once with `fault` in force over `path` and checks what the operator is left with.
    void expectStopped(const QString &name, const QString &path, const QString &how, const std::function<int()> &fault) {
        const QString entry = name + QStringLiteral(" with ") + QFileInfo(path).fileName() + how + QStringLiteral(": ");
        QFile in(path);
        const QByteArray before = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        in.close();
        shown.clear();
        saveOffered.clear();
        dialogs.clear();
        const int hits = fault();
        ++faulted;
        const QStringList said = dialogs.messages();
        QFile out(path);
        const QByteArray after = out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
        if (hits == 0) stuck << entry + QStringLiteral("the opening never read it");
        if (after != before) stuck << entry + QStringLiteral("saved over it");
        if (said.filter(QFileInfo(path).fileName()).isEmpty())
            stuck << entry + QStringLiteral("never named it, said \"%1\"").arg(said.join(QStringLiteral(" | ")));
        if (shown.contains(name) && saveOffered.contains(name)) stuck << entry + QStringLiteral("shows and offers its save");
    }

    void walkSaved(const QString &name) {
        SCOPED_TRACE(name.toStdString());
        const QMap<QString, QByteArray> before = files();
        typing = true;
        openAndVisit(name);
        typing = false;
        QStringList saved;
        const QMap<QString, QByteArray> after = files();
        for (auto f = after.begin(); f != after.end(); ++f)
            if (before.value(f.key()) != f.value()) saved << f.key();
        if (saved.isEmpty()) return;
        const QStringList reads = readsOpening(name, {});
        for (const QString &path : saved) {
            if (!reads.contains(path)) continue;
            if (!keeping.contains(name)) keeping << name;
            const QString cause = qx::causeText(qx::WriteCause::NoReadPermission);
            expectStopped(name, path, QStringLiteral(" refused"), [&] {
                qx::testing::FileFault refused(qx::FileStep::Read, EACCES, path);
                openAndVisit(name);
                if (dialogs.messages().filter(cause).isEmpty()) stuck << name + QStringLiteral(": the refusal's cause unsaid");
                return refused.hits();
            });
            // A byte no GBK text holds, in place of the file's first; then the file cut short, a
            // field or a line short, or emptied: a shape no save leaves.
            QByteArray damaged = after.value(path);
            if (damaged.isEmpty()) continue;
            damaged[0] = char(0xFF);
            QList<std::pair<QString, QByteArray>> faults{{QStringLiteral(" damaged"), damaged}};
            faults += shortened(after.value(path));
            faults += undated(after.value(path));
            QString error;
            for (const auto &[how, bytes] : faults) {
                ASSERT_TRUE(qx::writeFileAtomic(path, bytes, &error)) << error.toStdString();
                expectStopped(name, path, how, [&] {
                    int reads = 0;
                    qx::setFileFaultHook([&](qx::FileStep step, const QString &p) {
                        if (step == qx::FileStep::Read && p == path) ++reads;
                        return 0;
                    });
                    openAndVisit(name);
                    qx::setFileFaultHook({});
                    return reads;
                });
            }
            ASSERT_TRUE(qx::writeFileAtomic(path, after.value(path), &error)) << error.toStdString();
        }
    }

    // A saved file whose dates (a "yyyymmdd" a save writes at the start of a line or of a field)
    // are made, one in turn, a day no calendar has: a window that left it unshown would save its
    // picker's date over it.
    static QList<std::pair<QString, QByteArray>> undated(const QByteArray &bytes) {
        QList<std::pair<QString, QByteArray>> out;
        static const QRegularExpression date(QStringLiteral("(?:^|[\\n,#*])(\\d{8})(?=[\\r\\n,])"));
        // Latin-1 keeps one character a byte, so that the match's places are the bytes'.
        for (auto it = date.globalMatch(QString::fromLatin1(bytes)); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (!QDate::fromString(m.captured(1), QStringLiteral("yyyyMMdd")).isValid()) continue;
            QByteArray damaged = bytes;
            damaged.replace(m.capturedStart(1) + 4, 2, "13");
            out.append({QStringLiteral(" with its date %1 made month 13").arg(m.captured(1)), damaged});
        }
        return out;
    }

    // A saved file made shorter than its own shape, each way with its name: cut at half, cut
    // inside its last line, its middle line short of its last field (a line of one value left
    // empty), its middle line removed, and emptied.
    static QList<std::pair<QString, QByteArray>> shortened(const QByteArray &bytes) {
        QList<std::pair<QString, QByteArray>> out;
        out.append({QStringLiteral(" cut at half"), bytes.left(bytes.size() / 2)});
        qsizetype end = bytes.size();
        while (end > 0 && (bytes[end - 1] == '\n' || bytes[end - 1] == '\r')) --end;
        const qsizetype last = bytes.lastIndexOf('\n', end - 1) + 1;
        out.append({QStringLiteral(" cut inside its last line"), bytes.left(last + (end - last + 1) / 2)});
        QList<QByteArray> lines = bytes.split('\n');
        if (lines.size() > 1 && lines.last().isEmpty()) lines.removeLast();
        const qsizetype middle = lines.size() / 2;
        QList<QByteArray> fieldShort = lines;
        QByteArray &line = fieldShort[middle];
        const bool cr = line.endsWith('\r');
        const QByteArray text = cr ? line.chopped(1) : line;
        line = (text.contains(',') ? text.left(text.lastIndexOf(',')) : QByteArray()) + (cr ? "\r" : "");
        out.append({QStringLiteral(" short of a field in line %1").arg(middle + 1), fieldShort.join('\n') + '\n'});
        QList<QByteArray> lineShort = lines;
        lineShort.removeAt(middle);
        out.append({QStringLiteral(" short of line %1").arg(middle + 1), lineShort.isEmpty() ? QByteArray() : lineShort.join('\n') + '\n'});
        out.append({QStringLiteral(" emptied"), QByteArray()});
        return out;
    }

    bool typing = false;      // the operator types before the save
    QStringList saveOffered;  // the windows whose save was offered in the last opening
    QStringList keeping;      // the windows that keep saved data and read it at their opening
};

TEST_P(OpenSavedTest, AWindowWhoseSavedDataCannotBeReadNeverSavesOverIt) {
    const QStringList names = formCatalogue().names();
    for (int i = 0; i < names.size(); ++i)
        if (size_t(i) % kSlices == GetParam()) walkSaved(names[i]);
    EXPECT_FALSE(keeping.isEmpty());
    expectWalked();
}

INSTANTIATE_TEST_SUITE_P(Slices, OpenSavedTest, ::testing::Range(size_t(0), kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return "Slice" + std::to_string(info.param + 1) + "Of" + std::to_string(kSlices);
                         });

INSTANTIATE_TEST_SUITE_P(Slices, OpenReadsTest, ::testing::Range(size_t(0), kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return "Slice" + std::to_string(info.param + 1) + "Of" + std::to_string(kSlices);
                         });

}  // namespace open_reads_test
