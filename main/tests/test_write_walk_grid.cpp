// The settlement grids' saves walked statement by statement and file step by file step: each
// grid's value file and its line-code file, written as a pair over the files of an earlier save. Each run ends, once the data are opened again, with both new files in
// place and success said (or the failure of a file put in place only by that opening said with its
// cause), or with both earlier files and the rows as they were and the failure said with its
// cause; no staged file is left beside them.
#include "test_nav_fixture.h"

#include "qx/db/PendingSave.h"
#include "qx/main/GridSettlement.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/WriteWalk.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

using namespace qx::main;

namespace grid_walk {

// One grid of the walk: how the operator opens and fills it (answering his "保存"), the folder its
// files lie in and the names they start with.
class GridWriteWalk;
struct GridSave {
    const char *id;
    QString handler;  // the operation found in the sources this run goes through
    std::function<std::function<void()>(GridWriteWalk &, const QString &amount)> filled;
    std::function<QString(GridWriteWalk &)> folder;
    QString stem;
    QString month;  // the value file's month, when the files lie in the program folder
};
const std::vector<GridSave> &grids();

// The operations found in the sources that this walk goes through.
QStringList driven() {
    QStringList names{QStringLiteral("writeLineFiles")};
    for (const GridSave &g : grids()) names << g.handler;
    return names;
}

class GridWriteWalk : public NavFixture, public ::testing::WithParamInterface<size_t> {
public:
    // A grid of the walk opened as its opener opens it, in place of the one the run before opened.
    template <class Form>
    Form *opened(Form *f) {
        delete form.data();
        form = f;
        f->FormActivate();
        return f;
    }
    QString taxpayerFolder() { return qx::programPath(QStringLiteral("OutFile/") + qybh()); }

protected:
    void SetUp() override {
        NavFixture::SetUp();
        qx::common::GsSBRQ = QStringLiteral("20089");
        GTrans->CYL = QStringLiteral("0");
        for (const char *name : {"transqysds.xml", "transsdstz.xml", "transgrdzqyhhhqytzzgrsdsczsb.xml"})
            QFile::copy(qx::testing::distDir() + QLatin1Char('/') + QString::fromLatin1(name),
                        qx::programPath(QString::fromLatin1(name)));
    }
    void TearDown() override {
        delete form.data();
        NavFixture::TearDown();
    }
    // The rows, and by their bytes the grid's files, a staged one left beside them among them.
    QStringList content(const GridSave &g) {
        return walk::contentOf(dm->AC_CON()) +
               walk::bytesOfFiles(g.folder(*this), {g.stem + QLatin1Char('*'), QLatin1Char('.') + g.stem + QLatin1Char('*')});
    }
    QPointer<qx::business::TFrm_Prent> form;
};

// Each grid saved once (the earlier files), then saved again over them, walked.
TEST_P(GridWriteWalk, EachStatementAndFileStepFailedEndsLandedOrUnchangedWithItsCause) {
    const GridSave &g = grids().at(GetParam());
    g.filled(*this, QStringLiteral("100"))();  // the earlier save
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    qx::db::finishPendingSaves(dm->AC_CON());
    walk::Operation op{QStringLiteral("保存成功"), [this, &g] { return g.filled(*this, QStringLiteral("250")); }, {}};
    op.fileSteps = true;
    // The files kept by each run: the pair in the program folder, or the whole taxpayer's folder.
    QStringList kept{qx::common::taxdbPath()};
    if (g.month.isEmpty())
        kept << g.folder(*this) + QLatin1Char('/');
    else
        kept << qx::programPath(g.stem + g.month + QStringLiteral(".dat")) << qx::programPath(g.stem + QStringLiteral(".dat"));
    walk::walkOver(
        g.id, op, kept, [this] { dm->closeAll(); },
        [this] { dm->AC_CON(); }, [this, &g] { return content(g); }, &dm->AC_CON(), [](QStringList lines) { return lines; },
        [this] { qx::db::finishPendingSaves(dm->AC_CON()); });
}

// The power going at any file call of the second save: the rows and the pair of files, as the disk
// then holds them and opened again (the pending save finished or dropped), are the earlier save's
// or the new one's, never the new values beside the earlier codes, and the new ones once
// "保存成功" was said.
TEST_P(GridWriteWalk, APowerCutAtAnyFileCallEndsLandedOrUnchanged) {
    const GridSave &g = grids().at(GetParam());
    g.filled(*this, QStringLiteral("100"))();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    qx::db::finishPendingSaves(dm->AC_CON());
    const walk::Operation op{QStringLiteral("保存成功"), [this, &g] { return g.filled(*this, QStringLiteral("250")); }, {}};
    const size_t looked = walk::powerCutOver(
        op, {QFileInfo(qx::common::taxdbPath()).absolutePath(), g.folder(*this)}, [this] { dm->closeAll(); },
        [this] { qx::db::finishPendingSaves(dm->AC_CON()); }, [this, &g] { return content(g); });
    EXPECT_GT(looked, 0U);
    RecordProperty("cutsLookedAt", int(looked));
}

INSTANTIATE_TEST_SUITE_P(Grids, GridWriteWalk, ::testing::Range(size_t(0), grids().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) { return std::string(grids().at(info.param).id); });

// ---------------------------------------------------------------- the table

QString programFolderOf(GridWriteWalk &) { return qx::programFolder(); }

const std::vector<GridSave> &grids() {
    static const std::vector<GridSave> table{
        // The annual settlement summary: its value file and its line-code file in the program folder.
        {"SettlementSummaryGrid", QStringLiteral("TFrm_QYSDSHJ::btnSaveClick"),
         [](GridWriteWalk &w, const QString &amount) {
             auto *f = w.opened(new TFrm_QYSDSHJ(nullptr, GTrans));
             f->dtqr->setDate(QDate(2008, 1, 1));
             f->dtZR->setDate(QDate(2008, 9, 30));
             f->setCellText(3, 1, amount);
             return std::function<void()>([f] { f->btnSaveClick(); });
         },
         programFolderOf, QStringLiteral("qysdshj"), QStringLiteral("20089")},
        // The settlement's adjustments: their pair of files in the program folder.
        {"SettlementAdjustmentGrid", QStringLiteral("TFrm_QYSDSTZ::btnSaveClick"),
         [](GridWriteWalk &w, const QString &amount) {
             auto *f = w.opened(new TFrm_QYSDSTZ(nullptr, GTrans));
             f->setCellText(3, 1, amount);      // an increase
             f->setCellText(3, 30, QStringLiteral("3"));  // a decrease
             return std::function<void()>([f] { f->btnSaveClick(); });
         },
         programFolderOf, QStringLiteral("sdstz"), QStringLiteral("20089")},
        // The audited investors' grid of a partnership: its pair of files in the taxpayer's folder.
        {"InvestorAuditedGrid", QStringLiteral("TFrm_InvestorGrid::btnSaveClick"),
         [](GridWriteWalk &w, const QString &amount) {
             auto *f = w.opened(new TFrm_GRTZQYHH(nullptr, GTrans));
             f->setCellText(3, 1, amount);
             bool cancel = false;
             f->tgBBEndCellEdit(3, 1, cancel);
             return std::function<void()>([f] { f->btnSaveClick(); });
         },
         [](GridWriteWalk &w) { return w.taxpayerFolder(); }, QStringLiteral("transgrdzqyhhhqy"), QString()},
    };
    return table;
}

}  // namespace grid_walk
