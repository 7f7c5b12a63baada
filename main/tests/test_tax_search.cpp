// The declaration search: batches by date, the declaration list, deletion with the saved copy, and
// reopening through the table of forms.
#include "test_nav_fixture.h"

#include "qx/Settings.h"
#include "qx/business/SingleParent.h"
#include "qx/business/WorkbookSave.h"
#include "qx/common/DataModules.h"
#include "qx/main/FormCatalogue.h"
#include "qx/main/TaxSearch.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QDateEdit>
#include <QPointer>
#include <QSet>

#include <QDir>
#include <QMdiArea>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace qx::main;

class TaxSearchTest : public NavFixture {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        dm->LoadCodeLists();
    }
    void TearDown() override {
        delete search.data();
        NavFixture::TearDown();
    }
    void addBatchOn(const QString &id, const QString &day, const QString &ifexp = QStringLiteral("0")) {
        exec(dm->AC_CON(),
             QStringLiteral("insert into D_RTPBATCH (RTP_ID,DH_BATCHID,IFEXP,ZBTAX_DATE,SBFS) values (:R,:B,:E,:D,'0')"),
             {{QStringLiteral("R"), qybh()}, {QStringLiteral("B"), id}, {QStringLiteral("E"), ifexp},
              {QStringLiteral("D"), day}});
    }
    TFrm_TaxSearch *open() {
        search = new TFrm_TaxSearch(nullptr, qx::main::GTrans, mainFrm->mdiArea);
        return search;
    }
    void searchRange(const QDate &from, const QDate &to) {
        search->dtStart->setDate(from);
        search->dtend->setDate(to);
        search->btnSearchClick();
    }
    QString sub(int row, int col) const {
        const QTableWidgetItem *it = search->tgsub->item(row, col);
        return it ? it->text() : QString();
    }
    // A saved copy of a declaration, as the saver lays it out.
    QString savedCopy(const QString &batch, const QString &file) {
        const auto path = qx::business::savedReturnPath(qybh(), QStringLiteral("2024-03-15"), batch, file);
        EXPECT_TRUE(path.has_value());
        QDir().mkpath(QFileInfo(*path).path());
        QFile f(*path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("copy");
        return *path;
    }
    QPointer<TFrm_TaxSearch> search;
};

TEST_F(TaxSearchTest, BatchesByDateAndTheirDeclarations) {
    addBatchOn(QStringLiteral("000000000000001"), QStringLiteral("2024-03-01"));
    addBatchOn(QStringLiteral("000000000000002"), QStringLiteral("2024-04-02"), QStringLiteral("1"));
    addBatchOn(QStringLiteral("000000000000003"), QStringLiteral("2024-06-01"));
    // A return of an investor, a report type no code list knows, then a statement.
    exec(dm->AC_CON(), QStringLiteral("insert into R_PARTNER (RTN_ID,RP_NAME,RTP_ID) values ('T01','张三',:R)"),
         {{QStringLiteral("R"), qybh()}});
    addSaved(QStringLiteral("100"), QStringLiteral("05"), QStringLiteral("5"), QStringLiteral("a.cll"),
             QStringLiteral("000000000000001"));
    exec(dm->AC_CON(), QStringLiteral("update D_TAXKIND set RTN_ID='T01', DH_TOTAL=12.344 where DT_ID='100'"));
    addSaved(QStringLiteral("101"), QStringLiteral("51"), QStringLiteral("X9"), QStringLiteral("b.cll"),
             QStringLiteral("000000000000001"));
    addSaved(QStringLiteral("102"), QStringLiteral("C"), QStringLiteral("44"), QStringLiteral("c.cll"),
             QStringLiteral("000000000000001"));

    open();
    EXPECT_FALSE(search->btnEdit->isEnabled());
    // The grid returns are not listed; the search says where they are found.
    EXPECT_TRUE(search->lbGridReturns->text().contains(QStringLiteral("营业税"))) << search->lbGridReturns->text().toStdString();
    EXPECT_TRUE(search->lbGridReturns->text().contains(QStringLiteral("请在申报导航中打开该申报表")));
    searchRange(QDate(2024, 3, 1), QDate(2024, 4, 2));
    ASSERT_EQ(search->tgMain->rowCount(), 2);
    EXPECT_EQ(search->tgMain->item(0, 1)->text(), QStringLiteral("正常申报"));
    EXPECT_EQ(search->tgMain->item(1, 2)->text(), QStringLiteral("已导出"));

    ASSERT_EQ(search->tgsub->rowCount(), 3);
    EXPECT_EQ(sub(0, 0), QStringLiteral("个人所得税"));
    EXPECT_EQ(sub(0, 5), QStringLiteral("12.35"));  // rounded away from zero at two decimals
    EXPECT_EQ(sub(0, 12), QStringLiteral("张三(T01)"));
    // The unknown report type shows its code, and the statement after it is still listed.
    EXPECT_EQ(sub(1, 6), QStringLiteral("X9"));
    EXPECT_EQ(sub(1, 12), QString());
    EXPECT_EQ(sub(2, 0), QStringLiteral("财务报表"));
    EXPECT_EQ(sub(2, 8), QStringLiteral("C"));
    EXPECT_TRUE(search->btnDel->isEnabled());

    // The second batch holds nothing: the three buttons go off.
    search->tgMain->setCurrentCell(1, 0);
    EXPECT_EQ(search->tgsub->rowCount(), 0);
    EXPECT_FALSE(search->btnEdit->isEnabled());
    EXPECT_FALSE(search->btnDel->isEnabled());

    // A range without batches empties the list. Text pasted into the range cannot reach the SQL:
    // the dates are bound values.
    searchRange(QDate(2023, 1, 1), QDate(2023, 12, 31));
    EXPECT_EQ(search->tgMain->rowCount(), 0);
    EXPECT_FALSE(search->btnPrint->isEnabled());

    // Activation puts the range back to the current month.
    search->FormActivate();
    EXPECT_EQ(search->dtStart->date(), QDate(2012, 5, 1));
    EXPECT_EQ(search->dtend->date(), QDate(2012, 5, 10));
}

TEST_F(TaxSearchTest, DeleteRemovesRowsHeaderAndSavedCopyOnly) {
    const QString batch = QStringLiteral("000000000000001");
    addBatchOn(batch, QStringLiteral("2024-03-01"));
    addSaved(QStringLiteral("200"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("k1.cll"), batch);
    addSaved(QStringLiteral("201"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("k2.cll"), batch);
    for (const char *id : {"200", "201"})
        exec(dm->AC_CON(), QStringLiteral("insert into D_QYSDSKJ (DT_ID) values (:ID)"),
             {{QStringLiteral("ID"), QString::fromLatin1(id)}});
    const QString copy1 = savedCopy(batch, QStringLiteral("k1.cll")), copy2 = savedCopy(batch, QStringLiteral("k2.cll"));

    open();
    searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(search->tgsub->rowCount(), 2);
    search->tgsub->setCurrentCell(0, 0);

    // "No" keeps everything.
    dialogs.queueButton(qx::ui::No);
    search->btnDelClick();
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 2);
    EXPECT_TRUE(QFile::exists(copy1));

    dialogs.queueButton(qx::ui::Yes);
    search->btnDelClick();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("请确认要删除本记录吗?"));
    EXPECT_EQ(mainScalar(QStringLiteral("select group_concat(DT_ID) from D_TAXKIND")).toString(), QStringLiteral("201"));
    EXPECT_EQ(mainScalar(QStringLiteral("select group_concat(DT_ID) from D_QYSDSKJ")).toString(), QStringLiteral("201"));
    EXPECT_FALSE(QFile::exists(copy1));
    EXPECT_TRUE(QFile::exists(copy2));
    EXPECT_EQ(search->tgsub->rowCount(), 1);
    EXPECT_EQ(search->tgMain->rowCount(), 1);

    // A copy already removed by hand is no error.
    QFile::remove(copy2);
    dialogs.queueButton(qx::ui::Yes);
    search->btnDelClick();
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 0);
    EXPECT_EQ(search->tgsub->rowCount(), 0);
}

TEST_F(TaxSearchTest, DeleteRefusals) {
    const QString batch = QStringLiteral("000000000000001");
    addBatchOn(batch, QStringLiteral("2024-03-01"));
    addSaved(QStringLiteral("300"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("k.cll"), batch);
    addSaved(QStringLiteral("301"), QStringLiteral("01"), QStringLiteral("77"), QStringLiteral("x.cll"), batch);
    // The saved copy cannot be removed (a folder in its place): the rows stay.
    const auto path = qx::business::savedReturnPath(qybh(), QStringLiteral("2024-03-15"), batch, QStringLiteral("k.cll"));
    QDir().mkpath(*path + QStringLiteral("/inner"));

    open();
    searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    search->tgsub->setCurrentCell(0, 0);
    dialogs.queueButton(qx::ui::Yes);
    search->btnDelClick();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("系统物理文件删除错误\n原因：同名文件夹占用了文件的位置"));
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 2);

    // A link in the copy's place, after an earlier operation failed on a full disk: the refusal
    // has no cause of its own, and the earlier failure's is not said for it.
    ASSERT_TRUE(QDir(*path).removeRecursively());
    ASSERT_TRUE(QFile::link(qx::programPath(QStringLiteral("DB/taxdb.db")), *path));
    qx::setLastWriteCause(qx::WriteCause::DiskFull);
    dialogs.queueButton(qx::ui::Yes);
    search->btnDelClick();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("系统物理文件删除错误"));
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 2);
    ASSERT_TRUE(QFile::remove(*path));
    qx::setLastWriteCause(qx::WriteCause::None);

    // A kind without a template configuration.
    search->tgsub->setCurrentCell(1, 0);
    dialogs.queueButton(qx::ui::Yes);
    search->btnDelClick();
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("数据库没有企业所得税汇缴.cll的配置信息"));
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 2);

    // The copy a file again, its removal refused after the rows went: said with its cause.
    QFile copy(*path);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
    copy.close();
    search->tgsub->setCurrentCell(0, 0);
    dialogs.queueButton(qx::ui::Yes);
    {
        const qx::testing::FileFault fault(qx::FileStep::Rename, EACCES, QStringLiteral("k.cll"));
        search->btnDelClick();
        EXPECT_GT(fault.hits(), 0);
    }
    EXPECT_EQ(dialogs.messages().last(), QStringLiteral("系统物理文件删除错误\n原因：没有写入权限"));
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 1);
}

// The look-ups of a deletion and of a reopening that fail: nothing is deleted or opened, and the
// operator reads the failure with its cause, never "no configuration" or "not found".
TEST_F(TaxSearchTest, LookUpsThatFailDeleteAndOpenNothing) {
    const QString batch = QStringLiteral("000000000000001");
    addBatchOn(batch, QStringLiteral("2024-03-01"));
    addSaved(QStringLiteral("400"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("k.cll"), batch);
    addSaved(QStringLiteral("401"), QStringLiteral("C"), QStringLiteral("44"), QStringLiteral("cw.cll"), batch);
    exec(dm->AC_CON(), QStringLiteral("insert into D_QYSDSKJ (DT_ID) values ('400')"));
    const QString copy = savedCopy(batch, QStringLiteral("k.cll"));
    open();
    searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(search->tgsub->rowCount(), 2);
    const auto kept = [&] {
        return QStringList{mainScalar(QStringLiteral("select group_concat(DT_ID) from D_TAXKIND")).toString(),
                           mainScalar(QStringLiteral("select group_concat(DT_ID) from D_TAXKINDCWBB")).toString(),
                           mainScalar(QStringLiteral("select count(*) from D_QYSDSKJ")).toString(),
                           QFile::exists(copy) ? QStringLiteral("copy") : QString(),
                           QString::number(mainFrm->mdiArea->subWindowList().size())};
    };
    const auto rowOf = [&](const QString &dtId) {
        for (int r = 0; r < search->tgsub->rowCount(); ++r)
            if (sub(r, 9) == dtId) return r;
        return -1;
    };
    const auto deleting = [&](const QString &dtId) {
        return [&, dtId] {
            dialogs.clear();
            search->tgsub->setCurrentCell(rowOf(dtId), 0);
            dialogs.queueButton(qx::ui::Yes);
            search->btnDelClick();
            return dialogs.messages();
        };
    };
    const auto editing = [&] {
        dialogs.clear();
        search->tgsub->setCurrentCell(rowOf(QStringLiteral("400")), 0);
        search->btnEditClick();
        return dialogs.messages();
    };
    using qx::testing::DatabaseFault;
    const QString unread = QStringLiteral("申报数据查询错误"), notDeleted = QStringLiteral("删除失败！");
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("template of the return"), DatabaseFault::Locked, QStringLiteral("ZB_INITFILENAME"), notDeleted,
         kept, deleting(QStringLiteral("400"))},
        {QStringLiteral("delete statements"), DatabaseFault::Locked, QStringLiteral("from Z_TBTOSHEET"), notDeleted,
         kept, deleting(QStringLiteral("400"))},
        {QStringLiteral("statement's record"), DatabaseFault::Locked, QStringLiteral("from D_TAXKINDCWBB where DT_ID"),
         notDeleted, kept, deleting(QStringLiteral("401"))},
        {QStringLiteral("record to reopen"), DatabaseFault::Locked, QStringLiteral("from D_TAXKIND where DT_ID"), unread,
         kept, editing},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
}

// A list that cannot be read is emptied and said with its cause, never shown as it was: after a
// delete that landed the deleted row is not listed as if it were still there, and a search that
// fails lists no batch of an earlier search.
TEST_F(TaxSearchTest, ListsThatCannotBeReadAreEmptiedAndSaid) {
    using qx::testing::DatabaseFault;
    const QString batch = QStringLiteral("000000000000001");
    addBatchOn(batch, QStringLiteral("2024-03-01"));
    addSaved(QStringLiteral("400"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("k.cll"), batch);
    addSaved(QStringLiteral("401"), QStringLiteral("C"), QStringLiteral("44"), QStringLiteral("cw.cll"), batch);
    open();
    searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(search->tgsub->rowCount(), 2);
    search->tgsub->setCurrentCell(0, 0);
    const QString deleted = sub(0, 9);
    const QString unread = QStringLiteral("数据查询失败！\n原因：文件被其他程序占用");
    dialogs.clear();
    {
        DatabaseFault locked(DatabaseFault::Locked, QStringLiteral("union all"));
        dialogs.queueButton(qx::ui::Yes);
        search->btnDelClick();
        EXPECT_GT(locked.hits(), 0);
    }
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND where DT_ID=:D"), {{QStringLiteral("D"), deleted}})
                  .toInt() +
                  mainScalar(QStringLiteral("select count(*) from D_TAXKINDCWBB where DT_ID=:D"), {{QStringLiteral("D"), deleted}})
                      .toInt(),
              0);
    ASSERT_FALSE(dialogs.messages().isEmpty());
    EXPECT_EQ(dialogs.messages().last(), unread);
    EXPECT_EQ(search->tgsub->rowCount(), 0);
    for (QPushButton *b : {search->btnEdit, search->btnPrint, search->btnDel}) EXPECT_FALSE(b->isEnabled());

    searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(search->tgsub->rowCount(), 1);
    dialogs.clear();
    {
        DatabaseFault locked(DatabaseFault::Locked, QStringLiteral("from D_RTPBATCH"));
        searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
        EXPECT_GT(locked.hits(), 0);
    }
    EXPECT_EQ(dialogs.messages(), QStringList{unread});
    EXPECT_EQ(search->tgMain->rowCount(), 0);
    EXPECT_EQ(search->tgsub->rowCount(), 0);
    for (QPushButton *b : {search->btnEdit, search->btnPrint, search->btnDel}) EXPECT_FALSE(b->isEnabled());
}

// A statement still listed whose saved record is gone: the search says so before asking, and
// deletes nothing.
TEST_F(TaxSearchTest, DeletingAStatementWhoseRecordIsGoneSaysSo) {
    const QString batch = QStringLiteral("000000000000001");
    addBatchOn(batch, QStringLiteral("2024-03-01"));
    addSaved(QStringLiteral("350"), QStringLiteral("C"), QStringLiteral("44"), QStringLiteral("cw.cll"), batch);
    addSaved(QStringLiteral("351"), QStringLiteral("C"), QStringLiteral("44"), QStringLiteral("cw2.cll"), batch);
    const QString copy = savedCopy(batch, QStringLiteral("cw.cll"));
    open();
    searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(search->tgsub->rowCount(), 2);
    search->tgsub->setCurrentCell(0, 0);
    ASSERT_EQ(sub(0, 9), QStringLiteral("350"));
    exec(dm->AC_CON(), QStringLiteral("delete from D_TAXKINDCWBB where DT_ID='350'"));
    dialogs.clear();
    search->btnDelClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("财务报表数据查询错误")});
    EXPECT_EQ(mainScalar(QStringLiteral("select group_concat(DT_ID) from D_TAXKINDCWBB")).toString(), QStringLiteral("351"));
    EXPECT_TRUE(QFile::exists(copy));
}

// The rows' commit fails (another connection still reads the database and the busy time-out is
// 0): the rows stay and so does their saved copy, and the operator hears why.
TEST_F(TaxSearchTest, DeleteWhoseCommitFailsKeepsTheSavedCopy) {
    const QString batch = QStringLiteral("000000000000001");
    addBatchOn(batch, QStringLiteral("2024-03-01"));
    addSaved(QStringLiteral("250"), QStringLiteral("51"), QStringLiteral("34"), QStringLiteral("k1.cll"), batch);
    const QString copy = savedCopy(batch, QStringLiteral("k1.cll"));
    open();
    searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(search->tgsub->rowCount(), 1);
    search->tgsub->setCurrentCell(0, 0);

    const QString timeout = qx::Settings::value(QStringLiteral("Database"), QStringLiteral("BusyTimeoutMs"),
                                                QStringLiteral("5000"));
    qx::Settings::setOverride(QStringLiteral("Database"), QStringLiteral("BusyTimeoutMs"), QStringLiteral("0"));
    dm->reconnectAC_CON();
    qx::db::Connection reader;
    reader.open(qx::common::taxdbPath(), qx::common::taxdbKey());
    reader.execScript(QStringLiteral("BEGIN; SELECT count(*) FROM D_TAXKIND;"));
    dialogs.queueButton(qx::ui::Yes);
    search->btnDelClick();
    reader.execScript(QStringLiteral("ROLLBACK"));
    reader.close();
    qx::Settings::setOverride(QStringLiteral("Database"), QStringLiteral("BusyTimeoutMs"), timeout);
    dm->reconnectAC_CON();

    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("删除失败！\n原因：文件被其他程序占用"));
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 1);
    EXPECT_TRUE(QFile::exists(copy));
    EXPECT_EQ(search->tgsub->rowCount(), 1);

    // Once the database is free the same delete removes both.
    dialogs.queueButton(qx::ui::Yes);
    search->btnDelClick();
    EXPECT_EQ(mainScalar(QStringLiteral("select count(*) from D_TAXKIND")).toInt(), 0);
    EXPECT_FALSE(QFile::exists(copy));
}

TEST_F(TaxSearchTest, ReopenForEditingAndPrintingThroughTheTable) {
    // The land registration of an outside library: a window of its own when edited, the search's
    // when printed.
    const QString batch = QStringLiteral("000000000000001");
    addBatchOn(batch, QStringLiteral("2024-03-01"));
    addSaved(QStringLiteral("400"), QStringLiteral("15"), QStringLiteral("49"), QStringLiteral("land.cll"), batch);
    addSaved(QStringLiteral("401"), QStringLiteral("99"), QStringLiteral("39"), QStringLiteral("none.cll"), batch);
    addSavedWorkbook(batch, QStringLiteral("land.cll"), QStringLiteral("R_GroundReg.cll"));
    open();
    searchRange(QDate(2024, 3, 1), QDate(2024, 3, 31));
    search->tgsub->setCurrentCell(0, 0);

    search->btnEditClick();
    auto *shown = last<qx::business::TFrm_SingleParent>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(lastTarget(), QStringLiteral("TFrm_GroundReg"));
    EXPECT_EQ(shown->fGetMode(), 1);
    EXPECT_EQ(shown->fGetdtid(), QStringLiteral("400"));
    EXPECT_EQ(shown->FileName, QStringLiteral("land.cll"));
    EXPECT_EQ(shown->fGetbatchid(), batch);
    EXPECT_EQ(shown->FillDate, QStringLiteral("2024-03-15"));
    EXPECT_EQ(shown->GetSBFS(), QStringLiteral("1"));
    EXPECT_TRUE(shown->btnSave->isEnabled());
    EXPECT_FALSE(shown->tbPrint->isEnabled());
    EXPECT_TRUE(search->ownedForms().isEmpty());

    search->PPrint_15_49(qx::common::D_TaxKindRec{});  // the named print method of the pair
    search->btnPrintClick();
    QPointer<qx::business::TFrm_SingleParent> printed = last<qx::business::TFrm_SingleParent>();
    ASSERT_TRUE(printed);
    ASSERT_NE(printed.data(), shown);
    for (QPushButton *off : {printed->tbwizard, printed->tbcheck, printed->btnSave}) EXPECT_FALSE(off->isEnabled());
    EXPECT_TRUE(printed->tbPrint->isEnabled());
    EXPECT_TRUE(printed->btnClose->isEnabled());
    EXPECT_EQ(search->ownedForms().size(), 2);

    // "99" / "39" opens nothing and says nothing; a header that is gone says so.
    const int before = windows().size();
    search->tgsub->setCurrentCell(1, 0);
    dialogs.clear();
    search->btnEditClick();
    EXPECT_EQ(windows().size(), before);
    EXPECT_TRUE(dialogs.messages().isEmpty());
    exec(dm->AC_CON(), QStringLiteral("delete from D_TAXKIND where DT_ID='401'"));
    search->btnPrintClick();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("申报数据查询错误")});

    // Closing the search closes what it opened for printing; the edited form stays.
    search->btnCloseClick();
    settle();
    EXPECT_TRUE(printed.isNull() || !printed->isVisible());
    EXPECT_TRUE(shown->isVisible());
}

TEST_F(TaxSearchTest, EveryPairOfTheTableHasNamedMethodsAndOpensOneClass) {
    // Each pair is listed once; the annual settlement hands over the declaration kind.
    QSet<QString> pairs;
    for (const TReopenProfile &p : reopenProfiles()) {
        EXPECT_FALSE(pairs.contains(p.taxKind + "/" + p.levyType)) << p.taxKind.toStdString() << "/" << p.levyType.toStdString();
        pairs.insert(p.taxKind + "/" + p.levyType);
    }
    EXPECT_EQ(pairs.size(), 25);
    const TReopenProfile *a = findReopenProfile(QStringLiteral("51"), QStringLiteral("13"));
    ASSERT_TRUE(a);
    qx::main::GTrans->Setqysdssblx(1);
    const QVariantMap args = reopenArgs(*a, qx::common::D_TaxKindRec{}, true, qx::main::GTrans);
    EXPECT_EQ(args.value(QStringLiteral("qysdssbfs")).toString(), QStringLiteral("1"));
    EXPECT_EQ(findReopenProfile(QStringLiteral("C"), QStringLiteral("50"))->initialiser, QStringLiteral("PsetFormInitNB"));
    EXPECT_EQ(findReopenProfile(QStringLiteral("51"), QStringLiteral("99")), nullptr);
}

TEST_F(TaxSearchTest, TenYearsOfDeclarationsAreAllFound) {
    // 120 batches a year for ten years, 10,000 headers and 100,000 rows of a return's table.
    qx::db::Transaction t(dm->AC_CON());
    int n = 0;
    for (int b = 0; b < 1200; ++b) {
        const QString batch = QStringLiteral("%1").arg(b, 15, 10, QLatin1Char('0'));
        const QDate day = QDate(2014, 1, 1).addDays(b * 3);
        addBatchOn(batch, day.toString(QStringLiteral("yyyy-MM-dd")));
        for (int d = 0; d < 9 && n < 10000; ++d, ++n) {
            const QString id = QString::number(100000 + n);
            addSaved(id, QStringLiteral("51"), QStringLiteral("34"), id + QStringLiteral(".cll"), batch);
            for (int r = 0; r < 10; ++r)
                exec(dm->AC_CON(), QStringLiteral("insert into D_QYSDSKJ (DT_ID) values (:ID)"), {{QStringLiteral("ID"), id}});
        }
    }
    t.commit();
    open();
    // The time of the search is measured by bench_decl_search; here only its answer.
    searchRange(QDate(2014, 1, 1), QDate(2023, 12, 31));
    EXPECT_EQ(search->tgMain->rowCount(), 1200);
    EXPECT_EQ(search->tgsub->rowCount(), 9);
}
