// The annual settlement record lists: the year's settlements of each type, the refusals of "新建",
// editing and deleting only for the taxpayer's current settlement type.
#include "test_nav_fixture.h"
#include "qx/ui/AreaWindow.h"

#include "qx/business/WorkbookSave.h"
#include "qx/main/DeclNav.h"
#include "qx/main/SettlementLists.h"
#include "qx/main/TaxSearch.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/qysdshj/Wizard.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"
#include "qx/testing/Support.h"

#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>

using namespace qx::main;

// Each test starts from the nav fixture's state plus settlementOf2009, and ends by deleting the
// list form and the global first wizard before the base teardown runs.
class SettlementListsTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        settlementOf2009();
    }
    void TearDown() override {
        // list is a QPointer, so it is already null when a test or a close has deleted the form,
        // and deleting null does nothing; the same holds for a wizard that never started.
        delete list.data();
        delete qx::qysdshj::Frm_Wizard_First;
        NavFixture::TearDown();
    }
    // A saved settlement of `p`: its header in `batch` and its main-sheet row of `year`.
    void addSettlement(const SettlementListProfile &p, const QString &dtId, const QString &year, int type,
                       const QString &batch = QStringLiteral("000000000000001")) {
        // The saved header goes in first and the main-sheet row after it, joined by the same
        // DT_ID. The profile names the main table and its type and year columns, so one helper
        // serves both lists.
        addSaved(dtId, QStringLiteral("51"), QLatin1String(p.levyType), QStringLiteral("51HJ.dat"), batch);
        // Table and column names cannot be bound parameters, so they are spliced in with arg();
        // the values are bound. RTP_ID takes qybh(), so the row belongs to the current taxpayer.
        exec(dm->AC_CON(),
             QStringLiteral("insert into %1 (DT_ID,%2,%3,RTP_ID) values (:ID,:XZ,:Y,:R)")
                 .arg(QLatin1String(p.table), QLatin1String(p.typeColumn), QLatin1String(p.yearColumn)),
             {{QStringLiteral("ID"), dtId}, {QStringLiteral("XZ"), type}, {QStringLiteral("Y"), year}, {QStringLiteral("R"), qybh()}});
    }
    TSettlementList *open(const SettlementListProfile &p) {
        // The static_cast gives both branches of the conditional a common pointer type. Each form
        // is built on the main window's MDI area.
        list = p.typeA ? static_cast<TSettlementList *>(new TFrm_QYSDSHJMain(nullptr, GTrans, mainFrm->mdiArea))
                       : new Tfrm_QYSDSHJBMAIN(nullptr, GTrans, mainFrm->mdiArea);
        return list;
    }
    QString cell(int row, int col) const {
        // An empty cell has no item, so it is read as an empty string rather than dereferenced.
        const QTableWidgetItem *it = list->tsgHJ->item(row, col);
        return it ? it->text() : QString();
    }
    QPointer<TSettlementList> list;
};

// The list rereads only when its own sub-window is activated. Settlement 2 is added while the list
// is shown, stays unseen while the other window is active, and appears once the list's window is
// active again.
TEST_F(SettlementListsTest, ActivatingItsWindowInTheAreaAgainListsASettlementSavedMeanwhile) {
    const SettlementListProfile &p = settlementListA();
    addSettlement(p, QStringLiteral("1"), QStringLiteral("2009"), 1);
    open(p);
    QMdiSubWindow *mine = qx::ui::showInArea(*mainFrm->mdiArea, list, true);
    QMdiSubWindow *theirs = qx::ui::showInArea(*mainFrm->mdiArea, new QWidget, false);
    ASSERT_EQ(list->tsgHJ->rowCount(), 1);
    addSettlement(p, QStringLiteral("2"), QStringLiteral("2009"), 2);
    mainFrm->mdiArea->setActiveSubWindow(theirs);
    EXPECT_EQ(list->tsgHJ->rowCount(), 1);
    mainFrm->mdiArea->setActiveSubWindow(mine);
    EXPECT_EQ(list->tsgHJ->rowCount(), 2);
}

// Both profiles run through the same checks. D_TAXKIND is cleared each round, so DT_IDs 1 to 3 can
// be added again for the second profile.
TEST_F(SettlementListsTest, EachListShowsTheYearsSettlementsOfItsType) {
    for (const SettlementListProfile *p : {&settlementListA(), &settlementListB()}) {
        SCOPED_TRACE(p->formClass);
        // Of the three settlements, the 2008 one (DT_ID 2) is left out, so row 0 is DT_ID 1 and
        // row 1 is DT_ID 3 of type 2. DT_ID 3 gets a negative fractional total and its own
        // OPT_DATE, so columns 2 and 5 can be told apart from the saved date in column 1.
        exec(dm->AC_CON(), QStringLiteral("delete from D_TAXKIND"));
        addSettlement(*p, QStringLiteral("1"), QStringLiteral("2009"), 1);
        addSettlement(*p, QStringLiteral("2"), QStringLiteral("2008"), 1);
        addSettlement(*p, QStringLiteral("3"), QStringLiteral("2009"), 2);
        exec(dm->AC_CON(), QStringLiteral("update D_TAXKIND set DH_TOTAL=-12.5, OPT_DATE='2009-05-02' where DT_ID='3'"));
        open(*p);
        ASSERT_EQ(list->tsgHJ->rowCount(), 2);
        EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
        EXPECT_EQ(cell(1, 1), QStringLiteral("2024-03-15"));
        EXPECT_EQ(cell(1, 2), QStringLiteral("2009-05-02"));
        // Column 5 is compared through its display data as a number, not as formatted text.
        EXPECT_EQ(list->tsgHJ->item(1, 5)->data(Qt::DisplayRole).toDouble(), -12.5);
        EXPECT_EQ(cell(1, 7), QStringLiteral("2"));
        EXPECT_EQ(cell(1, 8), QStringLiteral("000000000000001"));
        // Type A shows the declaration id and hides the file; type B the other way round.
        EXPECT_EQ(list->tsgHJ->isColumnHidden(0), !p->typeA);
        EXPECT_EQ(list->tsgHJ->isColumnHidden(6), p->typeA);
        EXPECT_EQ(list->btnedit->text(), p->typeA ? QStringLiteral("编辑") : QStringLiteral("修改"));
        qx::testing::screenshot(list, QString::fromLatin1(p->formClass));
        // The form is deleted here so the next round's open() builds a fresh one; the QPointer
        // then turns null for TearDown.
        delete list.data();
    }
}

// DT_ID 1 has type 2 and sorts first, and DT_ID 2 has type 1. Edit and delete are refused on row 0
// and allowed on row 1, so type 1 is the current one.
TEST_F(SettlementListsTest, OnlyTheCurrentSettlementTypeIsEditedOrDeleted) {
    const SettlementListProfile &p = settlementListA();
    addSettlement(p, QStringLiteral("1"), QStringLiteral("2009"), 2);
    addSettlement(p, QStringLiteral("2"), QStringLiteral("2009"), 1);
    open(p);
    list->tsgHJ->setCurrentCell(-1, -1);
    // Pointers to member functions run the same no-selection and wrong-type checks for edit and
    // for delete.
    for (void (TSettlementList::*handler)() : {&TSettlementList::btneditClick, &TSettlementList::tbDelClick}) {
        // With no current cell, both handlers stop at the "select a record" message before they
        // look at the type.
        list->tsgHJ->setCurrentCell(-1, -1);
        (list->*handler)();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择要修改的记录!"));
        list->tsgHJ->setCurrentCell(0, 0);
        (list->*handler)();
        EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("待修改数据的企业汇缴方式和系统设定的汇缴方式不符,不允许修改!"));
    }
    // Neither refusal may delete a row or open a window.
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 2);
    EXPECT_EQ(windows().size(), 0);

    // The current type opens the return, saved, on its navigation page without its tool bar.
    list->tsgHJ->setCurrentCell(1, 0);
    list->btneditClick();
    auto *form = last<qx::qysdshj::TFrmQYSDSHJ>();
    ASSERT_TRUE(form);
    EXPECT_EQ(form->fGetMode(), 1);
    EXPECT_EQ(form->fGetdtid(), QStringLiteral("2"));
    EXPECT_EQ(form->fGetbatchid(), QStringLiteral("000000000000001"));
    EXPECT_EQ(form->FillDate, QStringLiteral("2024-03-15"));
    EXPECT_EQ(form->notebookPage(), 1);
    EXPECT_TRUE(form->CoolBar1->isHidden());
}

// Both settlements are type B. DT_ID 2 is pointed at 51HJB.dat, and only DT_ID 1's copy under
// 51HJ.dat is written, so the second deletion has no file to remove.
TEST_F(SettlementListsTest, DeleteRemovesRowsHeaderAndSavedCopy) {
    const SettlementListProfile &p = settlementListB();
    const QString batch = QStringLiteral("000000000000001");
    addSettlement(p, QStringLiteral("1"), QStringLiteral("2009"), 1);
    addSettlement(p, QStringLiteral("2"), QStringLiteral("2009"), 1);
    exec(dm->AC_CON(), QStringLiteral("update D_TAXKIND set UPLOADFILE='51HJB.dat' where DT_ID='2'"));
    const auto copy = qx::business::savedReturnPath(qybh(), QStringLiteral("2024-03-15"), batch, QStringLiteral("51HJ.dat"));
    QDir().mkpath(QFileInfo(*copy).path());
    QFile f(*copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copy");
    f.close();
    open(p);
    list->tsgHJ->setCurrentCell(0, 0);
    // Answering No to the confirmation must leave both headers in place.
    dialogs.queueButton(qx::ui::No);
    list->tbDelClick();
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_ENTERPRISEHD")).toInt(), 2);

    dialogs.queueButton(qx::ui::Yes);
    // Yes on row 0 removes DT_ID 1 from both tables and its saved copy, and the list rereads down
    // to one row.
    list->tbDelClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请确认要删除本记录吗?"));
    EXPECT_EQ(mainScalar(QStringLiteral("select group_concat(DT_ID) from D_TAXKIND")).toString(), QStringLiteral("2"));
    EXPECT_EQ(mainScalar(QStringLiteral("select group_concat(DT_ID) from D_ENTERPRISEHD")).toString(), QStringLiteral("2"));
    EXPECT_FALSE(QFile::exists(*copy));
    ASSERT_EQ(list->tsgHJ->rowCount(), 1);

    // Its copy is not there: the rows go all the same.
    list->tsgHJ->setCurrentCell(0, 0);
    dialogs.queueButton(qx::ui::Yes);
    list->tbDelClick();
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 0);
    EXPECT_EQ(list->tsgHJ->rowCount(), 0);
}

// A delete that landed while the list cannot be read again: the list is emptied, never shown with
// the deleted settlement nor as an empty year, and the failure is said with its cause once, not at
// every later activation that fails alike.
TEST_F(SettlementListsTest, AListThatCannotBeReadAgainIsEmptiedAndSaidOnce) {
    const SettlementListProfile &p = settlementListB();
    addSettlement(p, QStringLiteral("1"), QStringLiteral("2009"), 1);
    addSettlement(p, QStringLiteral("2"), QStringLiteral("2009"), 1);
    open(p);
    ASSERT_EQ(list->tsgHJ->rowCount(), 2);
    list->tsgHJ->setCurrentCell(0, 0);
    // The message list is cleared so it holds exactly the confirmation and one failure, even after
    // two failed reads.
    dialogs.clear();
    {
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("as XZ"));
        dialogs.queueButton(qx::ui::Yes);
        list->tbDelClick();
        EXPECT_GT(locked.hits(), 0);
        list->FormActivate();
    }
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 1);
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("请确认要删除本记录吗?"),
                                               QStringLiteral("数据查询失败！\n原因：文件被其他程序占用")}));
    EXPECT_EQ(list->tsgHJ->rowCount(), 0);
    // With the fault gone, one activation reads the surviving settlement back.
    list->FormActivate();
    EXPECT_EQ(list->tsgHJ->rowCount(), 1);
}

// A deletion the database refuses rolls back: the settlement keeps its rows, its header and its
// saved copy, and both windows that delete declarations say why instead of nothing at all.
TEST_F(SettlementListsTest, ADeletionTheDatabaseRefusesSaysWhyAndKeepsEverything) {
    const SettlementListProfile &p = settlementListB();
    const QString batch = QStringLiteral("000000000000001");
    // The open batch, with the settlement's fill date of 2024-03-15, is what lets the declaration
    // search find it in a March 2024 range.
    addBatch(batch, QStringLiteral("2009-05"));
    addSettlement(p, QStringLiteral("1"), QStringLiteral("2009"), 1);
    const auto copy = qx::business::savedReturnPath(qybh(), QStringLiteral("2024-03-15"), batch, QStringLiteral("51HJ.dat"));
    ASSERT_TRUE(copy.has_value());
    QDir().mkpath(QFileInfo(*copy).path());
    QFile f(*copy);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("copy");
    f.close();

    QPointer<TFrm_TaxSearch> search;
    const std::pair<const char *, std::function<void()>> windows[] = {
        {"the settlement list",
         [&] {
             // Windows are made on first use and kept across rounds; the QPointer is null again if
             // a window was deleted.
             if (!list) open(p);
             list->tsgHJ->setCurrentCell(0, 0);
             list->tbDelClick();
         }},
        {"the declaration search",
         [&] {
             if (!search) search = new TFrm_TaxSearch(nullptr, GTrans, mainFrm->mdiArea);
             // The range 2024-03-01 to 2024-03-31 holds the fill date 2024-03-15, so row 0 is the
             // settlement.
             search->dtStart->setDate(QDate(2024, 3, 1));
             search->dtend->setDate(QDate(2024, 3, 31));
             search->btnSearchClick();
             search->tgsub->setCurrentCell(0, 0);
             search->btnDelClick();
         }},
    };
    const struct {
        qx::testing::DatabaseFault::Kind kind;
        const char *statement;
        const char *cause;
    } faults[] = {{qx::testing::DatabaseFault::DiskFull, "delete from D_TAXKIND", "磁盘空间不足"},
                  {qx::testing::DatabaseFault::ReadOnlyMedium, "D_ENTERPRISEHD", "介质只读，不能写入"},
                  {qx::testing::DatabaseFault::Locked, "delete from", "文件被其他程序占用"}};
    for (const auto &[name, deleteIt] : windows)
        for (const auto &fault : faults) {
            SCOPED_TRACE(std::string(name) + " / " + fault.statement);
            dialogs.clear();
            dialogs.queueButton(qx::ui::Yes);
            {
                qx::testing::DatabaseFault refused(fault.kind, QString::fromUtf8(fault.statement));
                deleteIt();
                // Exactly one hit means the deletion stops at the first refused statement.
                EXPECT_EQ(refused.hits(), 1);
            }
            EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("删除失败！\n原因：") + QString::fromUtf8(fault.cause));
            EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 1);
            EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_ENTERPRISEHD")).toInt(), 1);
            EXPECT_TRUE(QFile::exists(*copy));
        }

    // Once the database takes the deletion, everything goes.
    dialogs.queueButton(qx::ui::Yes);
    // This reuses the search window and its row selected in the last round, now with no fault
    // active.
    search->btnDelClick();
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 0);
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_ENTERPRISEHD")).toInt(), 0);
    EXPECT_FALSE(QFile::exists(*copy));
    delete search.data();
}

// No batch gives a message and no wizard. A batch with an unexported settlement gives the export
// message. After D_ENTERPRISEA is emptied and reread, the wizard starts silently.
TEST_F(SettlementListsTest, NewStartsTheWizardOnlyForAnOpenBatchWithoutSettlements) {
    const SettlementListProfile &p = settlementListA();
    open(p);
    list->tbHelpClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("没有批次数据请按照申报导航数据录入申报信息!"));
    EXPECT_EQ(qx::qysdshj::Frm_Wizard_First, nullptr);

    addBatch(QStringLiteral("000000000000001"), QStringLiteral("2009-05"));
    addSettlement(p, QStringLiteral("1"), QStringLiteral("2009"), 1);
    // The list caches what it read, so each database change is followed by an activation before
    // the next click.
    list->FormActivate();
    list->tbHelpClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("有数据尚未导出,请将该批次数据导出然后再新增记录!"));

    exec(dm->AC_CON(), QStringLiteral("delete from D_ENTERPRISEA"));
    list->FormActivate();
    dialogs.clear();
    list->tbHelpClick();
    auto *wizard = qx::qysdshj::Frm_Wizard_First;
    ASSERT_TRUE(wizard);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    // A second click while the wizard exists must keep the same wizard, not start another.
    list->tbHelpClick();
    EXPECT_EQ(qx::qysdshj::Frm_Wizard_First, wizard);
}

// "删除" whose template or delete statements cannot be read deletes nothing, and "新建" whose open
// batch cannot be read starts no wizard: each says the failure with its cause, never "no
// configuration" or "no batch".
TEST_F(SettlementListsTest, LookUpsThatFailDeleteAndStartNothing) {
    const SettlementListProfile &p = settlementListB();
    addBatch(QStringLiteral("000000000000001"), QStringLiteral("2009-05"));
    addSettlement(p, QStringLiteral("1"), QStringLiteral("2009"), 1);
    open(p);
    ASSERT_EQ(list->tsgHJ->rowCount(), 1);
    const auto kept = [&] {
        return QStringList{mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toString(),
                           mainScalar(QStringLiteral("select count(*) from D_ENTERPRISEHD")).toString(),
                           qx::qysdshj::Frm_Wizard_First ? QStringLiteral("wizard") : QString()};
    };
    const auto deleting = [&] {
        dialogs.clear();
        list->tsgHJ->setCurrentCell(0, 0);
        dialogs.queueButton(qx::ui::Yes);
        list->tbDelClick();
        return dialogs.messages();
    };
    const auto starting = [&] {
        dialogs.clear();
        list->tbHelpClick();
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    // A failed template or delete-statement read must report a failed deletion; a failed batch
    // read must report a failed data query.
    const QString unread = QStringLiteral("申报数据查询错误"), notDeleted = QStringLiteral("删除失败！");
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("template"), DatabaseFault::Locked, QStringLiteral("ZB_INITFILENAME"), notDeleted, kept,
         deleting},
        {QStringLiteral("delete statements"), DatabaseFault::Locked, QStringLiteral("from Z_TBTOSHEET"), notDeleted,
         kept, deleting},
        {QStringLiteral("open batch"), DatabaseFault::Locked, QStringLiteral("count(*) as SL from D_RTPBATCH"), unread,
         kept, starting},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
}

// Closing the type B list leaves the navigation window absent; closing type A brings it back
// titled "开始申报".
TEST_F(SettlementListsTest, ClosingTypeABringsTheNavigationBack) {
    ASSERT_EQ(Frm_Nav, nullptr);
    open(settlementListB())->btnCloseClick();
    settle();
    EXPECT_EQ(Frm_Nav, nullptr);
    open(settlementListA())->btnCloseClick();
    settle();
    ASSERT_TRUE(Frm_Nav);
    EXPECT_EQ(Frm_Nav->windowTitle(), QStringLiteral("开始申报"));
}
