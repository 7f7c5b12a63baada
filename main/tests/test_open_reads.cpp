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

#include <cerrno>
#include <iostream>

using namespace qx::main;
using namespace catalogue_walk;

namespace open_reads_test {

constexpr size_t kSlices = 4;

class OpenReadsTest : public CatalogueWalk, public ::testing::WithParamInterface<size_t> {
protected:
    void visit(QWidget *form) override { shown << className(form); }

    // Opens `name` once as usual, answering the files read while it opened.
    QStringList readsOpening(const QString &name) {
        QStringList reads;
        qx::setFileFaultHook([&reads](qx::FileStep step, const QString &path) {
            if (step == qx::FileStep::Read && !reads.contains(path)) reads << path;
            return 0;
        });
        shown.clear();
        openAndVisit(name);
        qx::setFileFaultHook({});
        return reads;
    }

    // A help or policy text of the program folder: shown beside a return, never saved with it.
    bool isHelpText(const QString &path) const {
        return path.startsWith(folder->file(QStringLiteral("help/"))) || path.startsWith(folder->file(QStringLiteral("policy/")));
    }

    QStringList shown;
    QStringList stuck;
    int faulted = 0;
};

TEST_P(OpenReadsTest, AWindowWhoseFileCannotBeReadDoesNotShowAndSaysTheCause) {
    const QString cause = QStringLiteral("\n原因：") + qx::causeText(qx::WriteCause::NoReadPermission);
    const QStringList names = formCatalogue().names();
    for (int i = 0; i < names.size(); ++i) {
        if (size_t(i) % kSlices != GetParam()) continue;
        SCOPED_TRACE(names[i].toStdString());
        const QStringList reads = readsOpening(names[i]);
        const QStringList opened = shown;
        for (const QString &path : reads) {
            const QString entry = names[i] + QStringLiteral(" without ") + QFileInfo(path).fileName() + QStringLiteral(": ");
            shown.clear();
            dialogs.clear();
            int hits = 0;
            {
                qx::testing::FileFault refused(qx::FileStep::Read, EACCES, path);
                openAndVisit(names[i]);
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
    EXPECT_GT(faulted, 0);
    EXPECT_TRUE(stuck.isEmpty()) << "windows over a file that cannot be read:\n  " << stuck.join(QStringLiteral("\n  ")).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Slices, OpenReadsTest, ::testing::Range(size_t(0), kSlices),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return "Slice" + std::to_string(info.param + 1) + "Of" + std::to_string(kSlices);
                         });

}  // namespace open_reads_test
