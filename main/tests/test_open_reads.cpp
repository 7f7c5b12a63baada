// Every window of the form catalogue opened with one of the files it reads at its opening made
// unreadable. The files are those the window read when it was opened once as usual, as the file
// layer saw them (a template, a layout, a settings file, a help or policy text). A window whose
// file cannot be read does not show, and the operator reads what failed with the cause; a help or
// policy text is no part of what a window saves: the window opens and says the text is missing,
// with the cause. The walk is cut into slices of the catalogue.
#include "catalogue_walk.h"

#include "qx/main/FormCatalogue.h"
#include "qx/testing/Faults.h"
#include "qx/WriteFailure.h"

#ifndef QX_SECOND_LIBRARY
#include "qx/realty/RealProjectListBase.h"
#endif

#include <QAbstractButton>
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

INSTANTIATE_TEST_SUITE_P(Slices, OpenReadsTest, ::testing::Range(size_t(0), kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return "Slice" + std::to_string(info.param + 1) + "Of" + std::to_string(kSlices);
                         });

}  // namespace open_reads_test
