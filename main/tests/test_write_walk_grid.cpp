// The annual settlement summary grid's save walked statement by statement and file step by file
// step: its value file and its line-code file, written as a pair in the program folder over the
// files of an earlier save. Each run ends, once the data are opened again, with both new files in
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
#include <QPointer>

using namespace qx::main;

namespace grid_walk {

// The operations found in the sources that this walk goes through.
QStringList driven() { return {QStringLiteral("writeLineFiles"), QStringLiteral("TFrm_QYSDSHJ::btnSaveClick")}; }

class GridWriteWalk : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        qx::common::GsSBRQ = QStringLiteral("20089");
        GTrans->CYL = QStringLiteral("0");
        QFile::copy(qx::testing::distDir() + QStringLiteral("/transqysds.xml"), qx::programPath(QStringLiteral("transqysds.xml")));
    }
    void TearDown() override {
        delete form.data();
        NavFixture::TearDown();
    }
    // The summary grid opened and filled in as the operator does; answers his "保存".
    std::function<void()> filled(const QString &amount) {
        delete form.data();
        form = new TFrm_QYSDSHJ(nullptr, GTrans);
        form->FormActivate();
        form->dtqr->setDate(QDate(2008, 1, 1));
        form->dtZR->setDate(QDate(2008, 9, 30));
        form->setCellText(3, 1, amount);
        TFrm_QYSDSHJ *f = form;
        return [f] { f->btnSaveClick(); };
    }
    // The rows, and by their bytes the settlement's files in the program folder, a staged one left
    // beside them among them.
    QStringList content() {
        return walk::contentOf(dm->AC_CON()) +
               walk::bytesOfFiles(qx::programFolder(), {QStringLiteral("qysdshj*"), QStringLiteral(".qysdshj*")});
    }
    QPointer<TFrm_QYSDSHJ> form;
};

TEST_F(GridWriteWalk, TheSettlementSummaryOverEarlierFiles) {
    filled(QStringLiteral("100"))();  // the earlier save
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功"));
    qx::db::finishPendingSaves(dm->AC_CON());
    walk::Operation op{QStringLiteral("保存成功"), [this] { return filled(QStringLiteral("250")); }, {}};
    op.fileSteps = true;
    walk::walkOver(
        "SettlementSummaryGrid", op,
        {qx::common::taxdbPath(), qx::programPath(QStringLiteral("qysdshj20089.dat")), qx::programPath(QStringLiteral("qysdshj.dat"))},
        [this] { dm->closeAll(); }, [this] { dm->AC_CON(); }, [this] { return content(); }, &dm->AC_CON(),
        [](QStringList lines) { return lines; }, [this] { qx::db::finishPendingSaves(dm->AC_CON()); });
}

}  // namespace grid_walk
