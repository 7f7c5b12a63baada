// The main library's operations that write, each driven through its window and walked statement
// by statement: every statement of a clean run failed in turn (a write as on a full disk, a read
// as on a database another program holds locked). Each run ends with everything landed as in the
// clean run and success said, or with nothing changed and the failure said with its cause.
#include "test_nav_fixture.h"

#include "qx/business/WorkbookSave.h"
#include "qx/main/DeclNav.h"
#include "qx/main/SettlementLists.h"
#include "qx/main/SysManaNav.h"
#include "qx/main/TaxSearch.h"
#include "qx/testing/WriteWalk.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>
#include <QTableWidget>
#include <iostream>
#include <set>

using namespace qx::main;

namespace export_walk {
QStringList driven();  // the exports' walk (its own fixture)
}
namespace settings_walk {
QStringList driven();  // the settings' walk (its own fixture)
}
namespace import_walk {
QStringList driven();  // the package import's and the initialisation delete's walk (their own fixture)
}
namespace grid_walk {
QStringList driven();  // the settlement grid's walk (its own fixture)
}
namespace online_walk {
QStringList driven();  // the online filing's walk (its own fixture)
}
namespace login_walk {
QStringList driven();  // the login window's walks (their own fixture)
}
namespace nav_walk {
QStringList driven();  // the invoice panel's items (their own fixture)
}

#ifndef QX_SECOND_LIBRARY
namespace sync_walk {
QStringList driven();  // the synchronisation's walk (the full build's alone)
}
#endif

namespace main_walk {

class MainWriteWalk;

// One operation of the walk: the rows and files it needs (made once), the files it may change
// besides the databases, how the operator opens it and fills it in (not walked), and his step
// that writes (walked).
struct Operation {
    const char *id;
    QStringList drives;  // the operations found in the sources this run goes through
    std::function<void(MainWriteWalk &)> ready;
    std::function<QStringList(MainWriteWalk &)> files;
    std::function<std::function<void()>(MainWriteWalk &)> open;
    QString success;  // empty: the operation says nothing when it landed
    std::vector<std::pair<QString, const char *>> ownedElsewhere = {};
    // Why the files may still be as they were once the rows changed (a power cut between the
    // commit and the files' change); null: never.
    const char *filesMayStay = nullptr;
};

const std::vector<Operation> &operations();

class MainWriteWalk : public NavFixture, public ::testing::WithParamInterface<size_t> {
public:
    static void SetUpTestSuite() { operationsWalked = statementsWalked = 0; }
    static void TearDownTestSuite() {
        std::cout << "walked " << operationsWalked << " operations, " << statementsWalked << " statements" << std::endl;
    }

    // ---- the operations' set-up, used from the table
    using NavFixture::addBatch;
    using NavFixture::addSaved;
    using NavFixture::addTaxpayer;
    using NavFixture::qybh;
    void run(const QString &sql, const QVariantMap &params = {}) { exec(dm->AC_CON(), sql, params); }
    // A window of the operation, in place of the one the run before opened.
    template <class T>
    T *window(T *w) {
        delete form.data();
        form = w;
        return w;
    }
    qx::main::TFrm_MainFrm *main() { return mainFrm.get(); }

protected:
    void SetUp() override {
        NavFixture::SetUp();
        settlementOf2009();
    }
    void TearDown() override {
        delete form.data();
        NavFixture::TearDown();
    }
    QPointer<QWidget> form;
    static int operationsWalked, statementsWalked;
};

int MainWriteWalk::operationsWalked = 0;
int MainWriteWalk::statementsWalked = 0;

TEST_P(MainWriteWalk, EachStatementFailedEndsLandedOrUnchangedWithItsCause) {
    const Operation &op = operations().at(GetParam());
    if (op.ready) op.ready(*this);
    QStringList files{qx::common::taxdbPath()};
    if (op.files) files << op.files(*this);
    const size_t walked =
        walk::walkOver(op.id, {op.success, [this, &op] { return op.open(*this); }, op.ownedElsewhere}, files,
                       [this] { dm->closeAll(); }, [this] { dm->AC_CON(); }, [this] { return walk::contentOf(dm->AC_CON()); },
                       &dm->AC_CON());
    if (!walked) return;
    ++operationsWalked;
    statementsWalked += int(walked);
}

// The power going at any file call of each operation: the main database (and the files the
// operation writes), as the disk then holds them and opened again, hold what they held before it
// or what it left, and the latter once the operator was told of its success.
TEST_P(MainWriteWalk, APowerCutAtAnyFileCallEndsLandedOrUnchanged) {
    const Operation &op = operations().at(GetParam());
    if (op.ready) op.ready(*this);
    QStringList folders{QFileInfo(qx::common::taxdbPath()).absolutePath()};
    // The files the operation writes, by their bytes: a folder's every file, or the file alone.
    std::vector<std::pair<QString, QStringList>> files;
    if (op.files)
        for (const QString &f : op.files(*this)) {
            const QFileInfo info(f);
            const QString folder = f.endsWith(QLatin1Char('/')) ? f : info.absolutePath();
            folders << folder;
            files.emplace_back(folder, f.endsWith(QLatin1Char('/')) ? QStringList() : QStringList{info.fileName()});
        }
    walk::CutOptions options;
    if (op.filesMayStay)
        options.midway = [](const QStringList &before, const QStringList &after) {
            const auto isFile = [](const QString &line) { return line.startsWith(QStringLiteral("bytes|")); };
            QStringList lines;
            for (const QString &l : after)
                if (!isFile(l)) lines << l;
            for (const QString &l : before)
                if (isFile(l)) lines << l;
            return lines;
        };
    const size_t looked = walk::powerCutOver(
        {op.success, [this, &op] { return op.open(*this); }, {}}, folders, [this] { dm->closeAll(); }, [this] { dm->AC_CON(); },
        [&] {
            QStringList lines = walk::contentOf(dm->AC_CON());
            for (const auto &[folder, names] : files)
                for (const QString &l : walk::bytesOfFiles(folder, names)) lines << QStringLiteral("bytes|") + l;
            return lines;
        },
        [](QStringList lines) { return lines; }, options);
    EXPECT_GT(looked, 0U);
    RecordProperty("cutsLookedAt", int(looked));
}

INSTANTIATE_TEST_SUITE_P(Operations, MainWriteWalk, ::testing::Range(size_t(0), operations().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) { return std::string(operations().at(info.param).id); });

// The operations this suite walks are the ones the invoice suite's check of the sources counts as
// walked here, and each is still found in the sources.
TEST(MainWriteWalkTable, WalksTheOperationsItIsCountedFor) {
    QStringList names = export_walk::driven() + settings_walk::driven() + grid_walk::driven() +
                        online_walk::driven() + login_walk::driven() + import_walk::driven() +
                        nav_walk::driven();
    for (const Operation &op : operations()) names << op.drives;
#ifndef QX_SECOND_LIBRARY
    names << sync_walk::driven();
#endif
    const std::set<QString> walked = walk::drivenAndFound(names, QStringLiteral(QX_SOURCE_DIR));
    QStringList counted = walk::walkedInTheMainSuite();
#ifdef QX_SECOND_LIBRARY
    // The second build has no synchronisation: its walk runs in the full build's suite.
    counted.removeAll(QStringLiteral("TPubDataSync::runSteps"));
    counted.removeAll(QStringLiteral("TPubDataSyncStore::writeDefaultTaxpayer"));
    counted.removeAll(QStringLiteral("TPubDataSyncStore::useFirstRealSellList"));
    // drawKeys stays: the package import draws its ranges' keys in both builds.
    // The hand-written invoices' and the network invoicing's items are the full build's alone.
    for (const char *entry : {"TFrm_InvoiceNav::handInvoiceClick", "TFrm_InvoiceNav::realMakeOutClick",
                              "TFrm_InvoiceNav::realChargeOffClick", "TFrm_InvoiceNav::realPenaltyClick"})
        counted.removeAll(QString::fromLatin1(entry));
#else
    // These items check the client before they open only in the second build: walked in its suite.
    for (const char *entry : {"TFrm_InvoiceNav::invoiceMgrClick", "TFrm_InvoiceNav::printSetClick",
                              "TFrm_InvoiceNav::kpsjImportClick", "TFrm_InvoiceNav::kpsjMgrClick"})
        counted.removeAll(QString::fromLatin1(entry));
#endif
    EXPECT_EQ(walked, std::set<QString>(counted.begin(), counted.end()));
}

// ---------------------------------------------------------------- the table

// A settlement of list B with its main-sheet row and its saved copy, in an open batch.
const char *const kBatch = "000000000000001";

QString savedCopy(MainWriteWalk &w) {
    return *qx::business::savedReturnPath(w.qybh(), QStringLiteral("2024-03-15"), QLatin1String(kBatch),
                                          QStringLiteral("51HJ.dat"));
}

void aSettlement(MainWriteWalk &w) {
    const SettlementListProfile &p = settlementListB();
    w.addBatch(QLatin1String(kBatch), QStringLiteral("2009-05"));
    w.addSaved(QStringLiteral("1"), QStringLiteral("51"), QLatin1String(p.levyType), QStringLiteral("51HJ.dat"),
               QLatin1String(kBatch));
    w.run(QStringLiteral("insert into %1 (DT_ID,%2,%3,RTP_ID) values ('1',1,'2009',:R)")
              .arg(QLatin1String(p.table), QLatin1String(p.typeColumn), QLatin1String(p.yearColumn)),
          {{QStringLiteral("R"), w.qybh()}});
    const QString copy = savedCopy(w);
    QDir().mkpath(QFileInfo(copy).path());
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copy");
}

// A declaration's delete removes its saved copy after the rows' commit: a stop in between leaves a
// copy of rows that are gone, which nothing reads and the next save of the month replaces.
const char *const kCopyAfterRows = "the saved copy goes after the rows' commit";

const std::vector<Operation> &operations() {
    static const std::vector<Operation> table{
        {"DeclarationDeleteFromSettlementList",
         {QStringLiteral("TDeclSearchStore::deleteDeclaration"), QStringLiteral("TSettlementList::tbDelClick")},
         aSettlement,
         [](MainWriteWalk &w) { return QStringList{savedCopy(w)}; },
         [](MainWriteWalk &w) {
             auto *list = w.window(new Tfrm_QYSDSHJBMAIN(nullptr, GTrans, w.main()->mdiArea));
             list->tsgHJ->setCurrentCell(0, 0);
             return [list] { list->tbDelClick(); };
         },
         QString(),
         {},
         kCopyAfterRows},
        {"DeclarationDeleteFromSearch",
         {QStringLiteral("TDeclSearchStore::deleteDeclaration"), QStringLiteral("TFrm_TaxSearch::btnDelClick")},
         aSettlement,
         [](MainWriteWalk &w) { return QStringList{savedCopy(w)}; },
         [](MainWriteWalk &w) {
             auto *search = w.window(new TFrm_TaxSearch(nullptr, GTrans, w.main()->mdiArea));
             search->dtStart->setDate(QDate(2024, 3, 1));
             search->dtend->setDate(QDate(2024, 3, 31));
             search->btnSearchClick();
             search->tgsub->setCurrentCell(0, 0);
             return [search] { search->btnDelClick(); };
         },
         QString(),
         {},
         kCopyAfterRows},
        {"DeclarationMonthStart",
         {QStringLiteral("startDeclarationBatch"), QStringLiteral("advanceCounter"), QStringLiteral("TfrmSBYF::RzBitBtn1Click")},
         nullptr,
         nullptr,
         [](MainWriteWalk &w) {
             // The panel a run before opened goes with it: the month's start opens its own.
             for (QMdiSubWindow *sub : w.main()->mdiArea->subWindowList()) delete sub;
             qx::common::GsSBRQ.clear();
             auto *month = w.window(new TfrmSBYF(nullptr, w.main()->mdiArea, GTrans));
             month->seYear->setValue(2024);
             month->seMonth->setValue(5);
             return [month] { month->RzBitBtn1Click(); };
         },
         QString()},
        {"DeclarationSidePassword",
         {QStringLiteral("TFrm_XGMM::btnOKClick")},
         [](MainWriteWalk &w) { w.addTaxpayer(w.qybh(), QStringLiteral("测试企业"), QStringLiteral("Old1")); },
         nullptr,
         [](MainWriteWalk &w) {
             auto *dlg = w.window(new TFrm_XGMM(nullptr, GTrans));
             dlg->edtOld->setText(QStringLiteral("Old1"));
             dlg->edtNew->setText(QStringLiteral("New1"));
             dlg->edtConfirm->setText(QStringLiteral("New1"));
             return [dlg] { dlg->btnOKClick(); };
         },
         QStringLiteral("密码修改成功！")},
        {"StatementListOfTheDataModule",
         {QStringLiteral("TDM_DB::ExecSQLList")},
         nullptr,
         nullptr,
         [](MainWriteWalk &) {
             return [] {
                 qx::common::DM_DB->ExecSQLList(
                     {{QStringLiteral("insert into U_USERS (U_USERNAME,RTP_ID) values (:U,'1')"), {{QStringLiteral("U"), QStringLiteral("a")}}},
                      {QStringLiteral("update C_SYSPARA set CST_MEMO='x' where CST_NAME='DT_ID'"), {}}});
             };
         },
         QString()},
    };
    return table;
}

}  // namespace main_walk
