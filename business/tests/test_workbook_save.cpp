// Saving a workbook return: open from the template, fill, save, re-open the saved copy, save
// again; the one transaction of a save (rows, header and copy all or nothing); row statements.
#include "BusinessFixture.h"

#include "qx/business/CheckCell.h"
#include "qx/business/CheckRules.h"
#include "qx/business/WorkbookSave.h"
#include "qx/cell/Workbook.h"
#include "qx/common/CheckDialogs.h"
#include "qx/db/PendingSave.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>
#include <cerrno>
#include <cmath>
#include <cstring>

using namespace qx;
using namespace qx::business;

namespace {

QByteArray fileBytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class WorkbookSave : public BusinessFixture {
protected:
    // The amount of the first detail line, typed (not saved).
    static void setAmount(bt::TFrm_TestReturn &form, double v) {
        form.Cell_BB->SetCellDouble(7, 10, 0, v);
        form.Cell_BB->SetCellDouble(13, 10, 0, v);
    }
    // A new return saved with 100 on its first detail line, then 999 typed over it.
    bt::TFrm_TestReturn *savedThenChanged() {
        auto *form = openNew();
        fillRow(*form->Cell_BB, 10, QStringLiteral("代理费"), 100);
        EXPECT_TRUE(form->fbSaveData(form->record(), false));
        setAmount(*form, 999);
        return form;
    }
};

TEST_F(WorkbookSave, NewReturnSavedReopenedAndSavedAgainKeepsOneDeclaration) {
    auto *form = openNew();
    ASSERT_FALSE(form->Cell_BB->GetFileName().isEmpty()) << dialogs.lastMessage().toStdString();
    EXPECT_FALSE(form->tbPrint->isEnabled());
    fillRow(*form->Cell_BB, 10, QStringLiteral("支付给其他单位的代理费"), 1200.5);
    fillRow(*form->Cell_BB, 11, QStringLiteral("其它"), 300);
    form->Cell_BB->SetCellString(6, 11, 0, QStringLiteral("境外代理费"));
    const QString counterBefore = scalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='DT_ID'")).toString();

    ASSERT_TRUE(form->fbSaveData(form->record(), false));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!"));
    EXPECT_EQ(form->fGetMode(), 1);
    EXPECT_TRUE(form->tbPrint->isEnabled());
    const QString dtid = form->fGetdtid();
    EXPECT_EQ(dtid, QStringLiteral("%1").arg(counterBefore.toLongLong(), 15, 10, QLatin1Char('0')));
    EXPECT_EQ(form->fGetbatchid(), bt::kBatch);
    EXPECT_EQ(form->GetSendsign(), QStringLiteral("0"));

    // The header row.
    db::Query h(con(), QStringLiteral("select * from D_TAXKIND where DT_ID=:ID"));
    h.bind(QStringLiteral("ID"), dtid).open();
    ASSERT_EQ(h.rowCount(), 1);
    EXPECT_EQ(h.text(QStringLiteral("BTK_ID")), QStringLiteral("02"));
    EXPECT_EQ(h.text(QStringLiteral("RTP_ID")), bt::kTaxpayer);
    EXPECT_EQ(h.text(QStringLiteral("DH_DATE")), QStringLiteral("2009-05"));
    EXPECT_EQ(h.text(QStringLiteral("DH_BEGINDATE")), QStringLiteral("2009-05-01"));
    EXPECT_EQ(h.text(QStringLiteral("ZBTAX_DATE")), QStringLiteral("2009-05-20"));
    EXPECT_EQ(h.text(QStringLiteral("BTOF_ID")), QStringLiteral("admin"));
    EXPECT_EQ(h.text(QStringLiteral("UPLOADFILE")), bt::kSavedFile);
    EXPECT_EQ(h.text(QStringLiteral("DT_BANCHID")), bt::kBatch);
    EXPECT_EQ(h.text(QStringLiteral("DH_SBFS")), QStringLiteral("0"));
    EXPECT_DOUBLE_EQ(h.number(QStringLiteral("DH_TOTAL")), 1500.5);

    // The rows: one per filled detail line, values bound with their types; the empty third line
    // gives no statement.
    db::Query r(con(), QStringLiteral("select * from D_ESALE_BALANCELEVY where DT_ID=:ID order by EBL_XH"));
    r.bind(QStringLiteral("ID"), dtid).open();
    ASSERT_EQ(r.rowCount(), 2);
    EXPECT_EQ(r.integer(QStringLiteral("EBL_XH")), 1);
    EXPECT_EQ(r.text(QStringLiteral("ZBTAX_DATE")), QStringLiteral("2009-05-20"));
    EXPECT_EQ(r.text(QStringLiteral("EBL_KCXM")), QStringLiteral("支付给其他单位的代理费"));
    EXPECT_DOUBLE_EQ(r.number(QStringLiteral("EBL_XMJE")), 1200.5);
    EXPECT_EQ(r.text(QStringLiteral("EBL_PZRQ")), QStringLiteral("2009-05-01"));
    EXPECT_TRUE(r.isNull(QStringLiteral("EBL_BZ")));
    r.next();
    EXPECT_EQ(r.integer(QStringLiteral("EBL_XH")), 2);
    EXPECT_EQ(r.text(QStringLiteral("EBL_SGKCXM")), QStringLiteral("境外代理费"));

    // The copy: protected by the template password, tab labels hidden again in the form.
    ASSERT_TRUE(QFileInfo::exists(savedPath()));
    cell::Workbook probe;
    EXPECT_EQ(probe.openFile(savedPath(), QStringLiteral("wrong")), cell::OpenCode::WrongPassword);
    EXPECT_EQ(probe.openFile(savedPath(), workbookPassword()), 1);
    EXPECT_TRUE(probe.view(0).showSheetLabel);
    EXPECT_FALSE(form->Cell_BB->workbook().view(0).showSheetLabel);
    EXPECT_FALSE(QFileInfo::exists(savedPath() + QStringLiteral(".saving")));

    // Re-open the saved copy: the typed values are there; change one line and save again.
    form->close();
    auto *again = openSaved(dtid);
    ASSERT_FALSE(again->Cell_BB->GetFileName().isEmpty()) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(again->Cell_BB->GetCellString(5, 10, 0), QStringLiteral("支付给其他单位的代理费"));
    EXPECT_DOUBLE_EQ(again->Cell_BB->GetCellDouble(7, 14, 0), 1500.5);
    again->Cell_BB->SetCellDouble(7, 11, 0, 450);
    again->Cell_BB->SetCellDouble(13, 11, 0, 450);
    ASSERT_TRUE(again->fbSaveData(again->record(), false));
    EXPECT_EQ(again->fGetdtid(), dtid);
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    EXPECT_EQ(count(QStringLiteral("D_ESALE_BALANCELEVY")), 2);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select DH_TOTAL from D_TAXKIND")).toDouble(), 1650.5);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select EBL_XMJE from D_ESALE_BALANCELEVY where EBL_XH=2")).toDouble(), 450);
    EXPECT_FALSE(QFileInfo::exists(savedPath() + QStringLiteral(".previous")));
    // The counter was drawn once.
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='DT_ID'")).toLongLong(),
              counterBefore.toLongLong() + 1);
}

TEST_F(WorkbookSave, FailingRowStatementLeavesNeitherRowsNorFileAndTheReturnNew) {
    auto *form = openNew();
    fillRow(*form->Cell_BB, 10, QStringLiteral("代理费"), 100);
    fillRow(*form->Cell_BB, 11, QStringLiteral("代理费"), 200);
    // Text that tries to be more than one insert of placeholders.
    form->Cell_BB->SetCellString(18, 11, 0,
                                 QStringLiteral("insert into D_ESALE_BALANCELEVY(DT_ID,ZBTAX_DATE,EBL_BZ) values "
                                                "(:DT_ID,:ZBTAX_DATE,'x'); delete from D_TAXKIND"));
    const QVariant counterBefore = scalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='DT_ID'"));

    EXPECT_FALSE(form->fbSaveData(form->record(), false));
    const QStringList shown = dialogs.messages();
    ASSERT_GE(shown.size(), 2);
    EXPECT_TRUE(shown[shown.size() - 2].startsWith(QStringLiteral("insert into D_ESALE_BALANCELEVY(DT_ID,ZBTAX_DATE,EBL_BZ)")));
    EXPECT_EQ(shown.last(), QStringLiteral("【报表:0;行:11数据保存错误】"));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(count(QStringLiteral("D_ESALE_BALANCELEVY")), 0);
    EXPECT_FALSE(QFileInfo::exists(savedPath()));
    EXPECT_EQ(scalar(QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME='DT_ID'")), counterBefore);
    EXPECT_EQ(form->fGetMode(), 0);
    EXPECT_TRUE(form->fGetdtid().isEmpty());
    EXPECT_FALSE(form->tbPrint->isEnabled());
}

TEST_F(WorkbookSave, FailingCopyRollsBackANewSaveAndKeepsAnEarlierOneWhole) {
    auto *form = openNew();
    fillRow(*form->Cell_BB, 10, QStringLiteral("代理费"), 100);
    // A file where the batch folder belongs: the folder cannot be made, the copy cannot be written.
    const QString month = programPath(QStringLiteral("OutFile/%1/2009-05").arg(bt::kTaxpayer));
    ASSERT_TRUE(QDir().mkpath(month));
    {
        QFile blocker(month + QLatin1Char('/') + bt::kBatch);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_FALSE(form->fbSaveData(form->record(), false));
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("数据文件transfile000000000000001.dat")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("【报表:0;行:0数据保存错误】\n原因：文件夹不存在"));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(count(QStringLiteral("D_ESALE_BALANCELEVY")), 0);
    EXPECT_EQ(form->fGetMode(), 0);

    // Saved once properly, then a re-save whose copy fails: rows and copy stay as first saved.
    QFile::remove(month + QLatin1Char('/') + bt::kBatch);
    ASSERT_TRUE(form->fbSaveData(form->record(), false));
    const QByteArray first = fileBytes(savedPath());
    ASSERT_FALSE(first.isEmpty());
    form->Cell_BB->SetCellDouble(7, 10, 0, 999);
    // The copy fails once it is staged, before the commit.
    db::setSaveStepHook([](const char *step) {
        if (std::strcmp(step, db::kStepStaged) == 0) throw std::runtime_error("the copy cannot be written");
    });
    EXPECT_FALSE(form->fbSaveData(form->record(), false));
    db::setSaveStepHook({});
    EXPECT_EQ(fileBytes(savedPath()), first);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select EBL_XMJE from D_ESALE_BALANCELEVY")).toDouble(), 100);
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    EXPECT_EQ(form->fGetMode(), 1);
}

TEST_F(WorkbookSave, TemplateWithoutConfigurationSavesNothing) {
    auto *form = openNew();
    form->SetInitCellFile(QStringLiteral("unknown.cll"));
    EXPECT_FALSE(form->fbSaveData(form->record(), false));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据库没有") + bt::kTemplate + QStringLiteral("的配置信息"));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(form->fGetMode(), 0);
}

// A configuration that cannot be read is an error, never "no configuration" and a success.
TEST_F(WorkbookSave, AConfigurationThatCannotBeReadFailsTheSave) {
    auto *form = openNew();
    form->SetInitCellFile(QStringLiteral("broken.cll"));
    exec(QStringLiteral("insert into Z_TBTOSHEET (CLLFILE,cell_sheet,TABLENAME,KEYFIELD) values "
                        "('broken.cll',0,'D_NO_SUCH_TABLE','DT_ID')"));
    EXPECT_FALSE(form->fbSaveData(form->record(), false));
    EXPECT_FALSE(dialogs.lastMessage().isEmpty());
    EXPECT_FALSE(dialogs.lastMessage().contains(QStringLiteral("的配置信息"))) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(form->fGetMode(), 0);
}

// What a save killed half way leaves beside the copy is cleared by the next opening or save.
TEST_F(WorkbookSave, LeftoversOfAnInterruptedSaveAreClearedByTheNextOpenOrSave) {
    auto *form = openNew();
    fillRow(*form->Cell_BB, 10, QStringLiteral("其它"), 300);
    ASSERT_TRUE(form->fbSaveData(form->record(), false));
    const QString dtid = form->fGetdtid();
    form->close();
    const QString folder = QFileInfo(savedPath()).absolutePath();
    auto leave = [&](const QString &name, const QByteArray &bytes) {
        QFile f(folder + QLatin1Char('/') + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const QString file = QFileInfo(savedPath()).fileName();
    const QStringList leftovers{file + QStringLiteral(".saving"), file + QStringLiteral(".saving.Ab12Cd")};
    auto remaining = [&] {
        QStringList out;
        for (const QString &n : leftovers)
            if (QFileInfo::exists(folder + QLatin1Char('/') + n)) out << n;
        return out;
    };
    for (const QString &n : leftovers) leave(n, "half");
    leave(QStringLiteral("other.cll"), "kept");   // not a leftover
    // Killed between putting the old copy aside and putting the new one in place.
    const QByteArray saved = fileBytes(savedPath());
    ASSERT_TRUE(QFile::rename(savedPath(), savedPath() + QStringLiteral(".previous")));

    auto *again = openSaved(dtid);
    EXPECT_FALSE(again->Cell_BB->GetFileName().isEmpty()) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(remaining(), QStringList());
    EXPECT_EQ(fileBytes(savedPath()), saved);
    EXPECT_FALSE(QFileInfo::exists(savedPath() + QStringLiteral(".previous")));
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/other.cll")), QByteArray("kept"));

    for (const QString &n : leftovers) leave(n, "half");
    ASSERT_TRUE(again->fbSaveData(again->record(), false));
    EXPECT_EQ(remaining(), QStringList());
    EXPECT_EQ(fileBytes(folder + QStringLiteral("/other.cll")), QByteArray("kept"));
}

// A re-save killed at each of its steps (a child process ended there): opening the data again
// shows the header, the rows and the saved copy all from the earlier save or all from the new one.
TEST_F(WorkbookSave, AReSaveKilledAtAnyStepLeavesRowsAndCopyFromOneSave) {
    auto *form = savedThenChanged();
    const QByteArray first = fileBytes(savedPath());
    const QString folder = QFileInfo(savedPath()).absolutePath();
    const std::pair<const char *, bool> steps[] = {{db::kStepStaged, false},   {db::kStepRecorded, false},
                                                   {db::kStepCommitted, true}, {db::kStepRenamed, true},
                                                   {db::kStepCleared, true}};
    for (const auto &[step, isNew] : steps) {
        SCOPED_TRACE(step);
        ASSERT_TRUE(qx::testing::killedAt(step, [&] { (void)form->fbSaveData(form->record(), false); }));
        dm->reconnectAC_CON();  // the data opened again, which clears what the killed save staged
        con();
        const double amount = scalar(QStringLiteral("select EBL_XMJE from D_ESALE_BALANCELEVY")).toDouble();
        cell::Workbook copy;
        ASSERT_EQ(copy.openFile(savedPath(), workbookPassword()), 1);
        EXPECT_DOUBLE_EQ(amount, isNew ? 999 : 100);
        EXPECT_DOUBLE_EQ(copy.value(7, 10, 0).asNumberRaw(), amount);
        EXPECT_EQ(fileBytes(savedPath()) == first, !isNew);
        EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
        QStringList staged = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        staged.removeAll(QFileInfo(savedPath()).fileName());
        EXPECT_TRUE(staged.isEmpty()) << staged.join(',').toStdString();
        // The earlier save again, for the next step.
        if (isNew) {
            setAmount(*form, 100);
            ASSERT_TRUE(form->fbSaveData(form->record(), false));
            ASSERT_TRUE(QFile::remove(savedPath()));
            QFile out(savedPath());
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(first);
            out.close();
            setAmount(*form, 999);
        }
    }
}

TEST_F(WorkbookSave, SavedCopyOfUnsafeNamesIsRefused) {
    auto *form = openNew();
    fillRow(*form->Cell_BB, 10, QStringLiteral("代理费"), 100);
    auto rec = form->record();
    rec.UPLOADFILE = QStringLiteral("../../escape.dat");
    EXPECT_FALSE(form->fbSaveData(rec, false));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_FALSE(QFileInfo::exists(programPath(QStringLiteral("escape.dat"))));
    EXPECT_FALSE(savedReturnPath(QStringLiteral("Q1/../x"), QStringLiteral("2009-05-01"), bt::kBatch, bt::kSavedFile));
    EXPECT_FALSE(savedReturnPath(bt::kTaxpayer, QStringLiteral("2009/05/01"), bt::kBatch, bt::kSavedFile));
    EXPECT_FALSE(savedReturnPath(bt::kTaxpayer, QStringLiteral("2009-05-01"), QStringLiteral(".."), bt::kSavedFile));
}

// ---- checks before saving

namespace {

// Flags every filled detail row whose amount exceeds 1000.
class SampleRule : public common::TCellControl {
public:
    void PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &sheets, QStringList &titles) override {
        appendCatalogueSheets(QStringLiteral("02"), QStringLiteral("66"), sheets, titles);
    }
    void PcheckSheetNew(cell::SheetOps &cell, int sheet, QStringList &errors) override {
        errors.clear();
        for (int row = 10; row < 13; ++row)
            if (cell.GetCellDouble(7, row, sheet) > 1000)
                errors << QStringLiteral("明细信息的第%1行项目金额超过限额").arg(row - 9);
    }
};

struct RuleScope {
    RuleScope() {
        previous = T_BtkLevyFactory::RegisterClass(QStringLiteral("02"), QStringLiteral("66"),
                                                   [] { return std::make_unique<SampleRule>(); });
    }
    ~RuleScope() { T_BtkLevyFactory::RegisterClass(QStringLiteral("02"), QStringLiteral("66"), previous); }
    T_BtkLevyFactory::Creator previous;
};

}  // namespace

TEST_F(WorkbookSave, CheckAndSaveShowsFindingsAndSavesNothingUntilTheyAreMended) {
    RuleScope rule;
    auto *form = openNew();
    fillRow(*form->Cell_BB, 10, QStringLiteral("代理费"), 1500);
    QStringList tree;
    const bool shown = bt::withModal([&] { EXPECT_FALSE(form->fbSaveData(form->record(), true)); },
                                     [&](QDialog *dlg) {
                                         auto *t = dlg->findChild<QTreeWidget *>();
                                         for (QTreeWidgetItemIterator it(t); *it; ++it) tree << (*it)->text(0);
                                     });
    EXPECT_TRUE(shown);
    EXPECT_EQ(tree, (QStringList{QStringLiteral("申报税种:营业税差额征税;     报表类型:营业税差额征税扣除项目明细申报表"),
                                 QStringLiteral("营业税差额征税扣除项目明细申报表"), QStringLiteral("明细信息的第1行项目金额超过限额")}));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);

    form->Cell_BB->SetCellDouble(7, 10, 0, 800);
    EXPECT_TRUE(form->fbSaveData(form->record(), true));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功!"));
    EXPECT_EQ(count(QStringLiteral("D_ESALE_BALANCELEVY")), 1);
}

TEST_F(WorkbookSave, ACheckThatCannotRunLeavesTheSaveUnchecked) {
    struct Broken : common::TCellControl {
        void PSetCheckTitle(cell::SheetOps &, const QString &, int, QStringList &, QStringList &) override {
            throw std::runtime_error("rule failed");
        }
    };
    auto previous = T_BtkLevyFactory::RegisterClass(QStringLiteral("02"), QStringLiteral("66"),
                                                    [] { return std::make_unique<Broken>(); });
    auto *form = openNew();
    fillRow(*form->Cell_BB, 10, QStringLiteral("代理费"), 100);
    EXPECT_TRUE(form->fbSaveData(form->record(), true));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据保存成功。您的数据未经过校验，请在上传前校验数据!"));
    T_BtkLevyFactory::RegisterClass(QStringLiteral("02"), QStringLiteral("66"), previous);
}

// ---- the saver on workbooks of other returns

class RowStatements : public BusinessFixture {
protected:
    void SetUp() override {
        BusinessFixture::SetUp();
        exec(QStringLiteral("create table T_ROWS (DT_ID TEXT, ZBTAX_DATE TEXT, DRZF_ID INTEGER, RTP_ID TEXT, AMOUNT REAL, NAME TEXT)"));
        exec(QStringLiteral("insert into Z_TBTOSHEET (CLLFILE,cell_sheet,TABLENAME,KEYFIELD) values ('rows.cll',0,'T_ROWS','DT_ID')"));
        cell = std::make_unique<cell::WorkbookOps>();
        EXPECT_TRUE(cell->workbook().insertSheets(1, 3, 9, 12));
    }
    void TearDown() override {
        cell.reset();
        BusinessFixture::TearDown();
    }
    TWorkbookSave saver(const QString &taxKind) {
        TWorkbookSave s(*cell, trans.get());
        s.TaxKind = taxKind;
        s.FillDate = QStringLiteral("2009-12-31");
        s.SBFS = QStringLiteral("0");
        s.InitCellFile = QStringLiteral("rows.cll");
        s.FileName = QStringLiteral("rows.cll");
        return s;
    }
    common::D_TaxKindRec rec(const QString &kind, const QString &type) {
        common::D_TaxKindRec r;
        r.Btk_ID = kind;
        r.DT_LEVYTYPE = type;
        r.UPLOADFILE = QStringLiteral("rows.dat");
        r.DH_BEGINDATE = QStringLiteral("2009-12-01");
        r.DH_ENDDATE = QStringLiteral("2009-12-31");
        r.RTP_ID = QStringLiteral("H77");
        return r;
    }
    std::unique_ptr<cell::WorkbookOps> cell;
};

TEST_F(RowStatements, FinancialStatementHeaderAndSheetThreeBindings) {
    const QString stmt = QStringLiteral("insert into T_ROWS(DT_ID,DRZF_ID,ZBTAX_DATE,AMOUNT) values (:DT_ID,:DRZF_ID,:ZBTAX_DATE,:C)");
    cell->SetCellString(8, 6, 3, stmt);
    cell->SetCellDouble(3, 6, 3, 11.5);
    cell->SetCellString(8, 10, 3, stmt);
    cell->SetCellString(8, 7, 3, QStringLiteral("   "));   // blank: skipped
    cell->SetCellString(8, 2, 0, QStringLiteral("insert into T_ROWS(DT_ID,ZBTAX_DATE,NAME) values (:DT_ID,:ZBTAX_DATE,:B)"));
    cell->SetCellString(2, 2, 0, QStringLiteral("O'Brien; drop table T_ROWS"));
    auto s = saver(QStringLiteral("C"));
    ASSERT_TRUE(s.save(rec(QStringLiteral("C"), QStringLiteral("44")), false)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select DH_NBYB from D_TAXKINDCWBB")).toString(), QStringLiteral("0"));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(DRZF_ID) from (select DRZF_ID from T_ROWS where DRZF_ID is not null order by DRZF_ID)")).toString(),
              QStringLiteral("1,5"));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select AMOUNT from T_ROWS where DRZF_ID=1")).toDouble(), 11.5);
    EXPECT_TRUE(scalar(QStringLiteral("select AMOUNT from T_ROWS where DRZF_ID=5")).isNull() ||
                scalar(QStringLiteral("select AMOUNT from T_ROWS where DRZF_ID=5")).toDouble() == 0);
    // A value with a quote and a semicolon is a value.
    EXPECT_EQ(scalar(QStringLiteral("select NAME from T_ROWS where NAME is not null")).toString(),
              QStringLiteral("O'Brien; drop table T_ROWS"));

    // Re-saving deletes the rows and the statement header of the declaration first.
    ASSERT_TRUE(s.save(rec(QStringLiteral("C"), QStringLiteral("44")), false));
    EXPECT_EQ(count(QStringLiteral("D_TAXKINDCWBB")), 1);
    EXPECT_EQ(count(QStringLiteral("T_ROWS")), 3);
}

TEST_F(RowStatements, AnnualStatementMarksDH_NBYBAndOtherTypesLeaveItEmpty) {
    auto s = saver(QStringLiteral("C"));
    ASSERT_TRUE(s.save(rec(QStringLiteral("C"), QStringLiteral("50")), false));
    EXPECT_EQ(scalar(QStringLiteral("select DH_NBYB from D_TAXKINDCWBB")).toString(), QStringLiteral("1"));
    auto t = saver(QStringLiteral("C"));
    ASSERT_TRUE(t.save(rec(QStringLiteral("C"), QStringLiteral("45")), false));
    EXPECT_TRUE(scalar(QStringLiteral("select DH_NBYB from D_TAXKINDCWBB where DT_LEVYTYPE='45'")).isNull());
}

TEST_F(RowStatements, HouseRegistrationBindsTheTaxpayerAboveAndBelowItsMarker) {
    cell->SetCellString(7, 5, 0, QStringLiteral("CELL_0_2"));   // marker column: cols - 2
    const QString above = QStringLiteral("insert into T_ROWS(DT_ID,ZBTAX_DATE,RTP_ID,NAME) values (:DT_ID,:ZBTAX_DATE,:RTP_ID,:A)");
    const QString below = QStringLiteral("insert into T_ROWS(DT_ID,RTP_ID,NAME) values (:DT_ID,:RTP_ID,:A)");
    cell->SetCellString(8, 3, 0, above);
    cell->SetCellString(1, 3, 0, QStringLiteral("自用"));
    cell->SetCellString(8, 6, 0, below);
    cell->SetCellString(1, 6, 0, QStringLiteral("出租"));
    // The rows next to the marker: the row just above is an upper row, the marker row a lower one.
    cell->SetCellString(8, 4, 0, above);
    cell->SetCellString(1, 4, 0, QStringLiteral("上一行"));
    cell->SetCellString(8, 5, 0, below);
    cell->SetCellString(1, 5, 0, QStringLiteral("标记行"));
    auto s = saver(QStringLiteral("12"));
    ASSERT_TRUE(s.save(rec(QStringLiteral("12"), QStringLiteral("48")), false)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select ZBTAX_DATE from T_ROWS where NAME='自用'")).toString(), QStringLiteral("2009-12-31"));
    EXPECT_EQ(scalar(QStringLiteral("select RTP_ID from T_ROWS where NAME='出租'")).toString(), QStringLiteral("H77"));
    EXPECT_TRUE(scalar(QStringLiteral("select ZBTAX_DATE from T_ROWS where NAME='出租'")).isNull());
    EXPECT_EQ(scalar(QStringLiteral("select ZBTAX_DATE from T_ROWS where NAME='上一行'")).toString(), QStringLiteral("2009-12-31"));
    EXPECT_EQ(scalar(QStringLiteral("select RTP_ID from T_ROWS where NAME='标记行'")).toString(), QStringLiteral("H77"));
    EXPECT_TRUE(scalar(QStringLiteral("select ZBTAX_DATE from T_ROWS where NAME='标记行'")).isNull());
}

TEST_F(RowStatements, StatementsOutsideTheConventionAreRefused) {
    struct Case {
        const char *text;
    } cases[] = {
        {"insert into D_ESALE_BALANCELEVY(DT_ID,ZBTAX_DATE) values (:DT_ID,:ZBTAX_DATE)"},  // not a table of the return
        {"insert into T_ROWS(DT_ID,ZBTAX_DATE,NOPE) values (:DT_ID,:ZBTAX_DATE,:B)"},       // no such column
        {"insert into T_ROWS(DT_ID,ZBTAX_DATE,NAME) values (:DT_ID,:ZBTAX_DATE,'text')"},   // a literal
        {"update T_ROWS set NAME=:B where DT_ID=:DT_ID"},                                    // not an insert
        {"insert into T_ROWS(DT_ID,NAME) values (:DT_ID,:B)"},                               // lacks :ZBTAX_DATE
        {"insert into T_ROWS(DT_ID,ZBTAX_DATE,NAME) values (:DT_ID,:ZBTAX_DATE,:X_1)"},     // no column letter
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        cell->SetCellString(8, 4, 0, QString::fromUtf8(c.text));
        auto s = saver(QStringLiteral("02"));
        dialogs.clear();
        EXPECT_FALSE(s.save(rec(QStringLiteral("02"), QStringLiteral("66")), false));
        // The statement at fault, then the row's place: the save's own refusal has no cause to say.
        EXPECT_EQ(dialogs.messages(), (QStringList{QString::fromUtf8(c.text), QStringLiteral("【报表:0;行:4数据保存错误】")}));
        EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
        EXPECT_EQ(count(QStringLiteral("T_ROWS")), 0);
        EXPECT_EQ(count(QStringLiteral("D_ESALE_BALANCELEVY")), 0);
    }
}

// A failure the database reports (a row the table refuses, a table the save writes gone) is said
// after the row's place with the library's code and its words for it; the statement of the row
// that failed, if one did, is shown before it. Nothing of the return is written. (The damage of
// each case stays for the next: the header's table goes before the rows' table.)
TEST_F(RowStatements, ADatabaseFailureIsSaidWithTheLibrarysCodeAndWords) {
    const QString stmt = QStringLiteral("insert into T_ROWS(DT_ID,ZBTAX_DATE,NAME) values (:DT_ID,:ZBTAX_DATE,:B)");
    const QString gone = QStringLiteral("\n原因：数据库操作失败（错误代码 1：SQL logic error or missing database）");
    cell->SetCellString(8, 4, 0, stmt);
    cell->SetCellString(2, 4, 0, QStringLiteral("甲"));
    struct Case {
        const char *name;
        const char *damage;
        QStringList said;
    } cases[] = {
        {"a row the table refuses",
         "create trigger T_ROWS_REFUSED before insert on T_ROWS begin select raise(abort, 'refused'); end",
         {stmt, QStringLiteral("【报表:0;行:4数据保存错误】\n原因：数据库操作失败（错误代码 19：constraint failed）")}},
        {"the header's table gone", "drop table D_TAXKIND", {QStringLiteral("【报表:0;行:0数据保存错误】") + gone}},
        {"the rows' table gone", "drop table T_ROWS", {QStringLiteral("【报表:0;行:0数据保存错误】") + gone}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        exec(QString::fromUtf8(c.damage));
        auto s = saver(QStringLiteral("02"));
        dialogs.clear();
        EXPECT_FALSE(s.save(rec(QStringLiteral("02"), QStringLiteral("66")), false));
        EXPECT_EQ(dialogs.messages(), c.said);
        if (std::strncmp(c.damage, "create trigger", 14) == 0) {
            EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
            EXPECT_EQ(count(QStringLiteral("T_ROWS")), 0);
            exec(QStringLiteral("drop trigger T_ROWS_REFUSED"));
        }
    }
}

TEST_F(RowStatements, ColumnLettersAndCellValues) {
    EXPECT_EQ(columnOfLetters(QStringLiteral("A")), 1);
    EXPECT_EQ(columnOfLetters(QStringLiteral("z")), 26);
    EXPECT_EQ(columnOfLetters(QStringLiteral("AA")), 27);
    EXPECT_EQ(columnOfLetters(QStringLiteral("DT_ID")), 0);
    EXPECT_EQ(columnOfLetters(QStringLiteral("ABCD")), 0);
    cell->workbook().setInputRule(2, 2, 0, [] { cell::InputRule r; r.dataType = 2; return r; }());
    EXPECT_EQ(TWorkbookSave::cellParameter(*cell, 2, 2, 0), QVariant(0.0));   // empty numeric cell
    EXPECT_FALSE(TWorkbookSave::cellParameter(*cell, 3, 2, 0).isValid());    // empty text cell: NULL
    cell->SetCellDateTime(4, 2, 0, QStringLiteral("2009-02-28"));
    EXPECT_EQ(TWorkbookSave::cellParameter(*cell, 4, 2, 0), QVariant(QStringLiteral("2009-02-28")));
    cell->SetCellString(5, 2, 0, QStringLiteral("文本"));
    EXPECT_EQ(TWorkbookSave::cellParameter(*cell, 5, 2, 0), QVariant(QStringLiteral("文本")));
    // A date-styled number that is no date (too large for any date, before day 0) is refused.
    for (const double bad : {1e300, 2958466.0, -1.0}) {
        cell->SetCellDouble(4, 2, 0, bad);
        cell->SetCellDateStyle(4, 2, 0, 1);
        EXPECT_THROW(TWorkbookSave::cellParameter(*cell, 4, 2, 0), db::Error) << bad;
    }
    cell->SetCellDouble(4, 2, 0, 2958465.0);
    EXPECT_EQ(TWorkbookSave::cellParameter(*cell, 4, 2, 0), QVariant(QStringLiteral("9999-12-31")));
}

// A row whose date cell holds a number that is no date stops the save with the row's message.
TEST_F(RowStatements, ADateCellHoldingNoDateRefusesTheSaveWithTheRowsMessage) {
    cell->SetCellString(8, 4, 0, QStringLiteral("insert into T_ROWS(DT_ID,ZBTAX_DATE,NAME) values (:DT_ID,:ZBTAX_DATE,:B)"));
    cell->SetCellDouble(2, 4, 0, 1e300);
    cell->SetCellDateStyle(2, 4, 0, 1);
    auto s = saver(QStringLiteral("02"));
    dialogs.clear();
    EXPECT_FALSE(s.save(rec(QStringLiteral("02"), QStringLiteral("66")), false));
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("insert into T_ROWS(DT_ID,ZBTAX_DATE,NAME) values (:DT_ID,:ZBTAX_DATE,:B)"),
                           QStringLiteral("【报表:0;行:4数据保存错误】")}));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 0);
    EXPECT_EQ(count(QStringLiteral("T_ROWS")), 0);
}

TEST_F(RowStatements, InvestorSummaryHeaderCarriesTheInvestorAndRowsBindTheUsualPair) {
    cell->SetCellString(8, 6, 3, QStringLiteral("insert into T_ROWS(DT_ID,ZBTAX_DATE,NAME) values (:DT_ID,:ZBTAX_DATE,:A)"));
    cell->SetCellString(1, 6, 3, QStringLiteral("投资者甲"));
    auto s = saver(QStringLiteral("05"));
    auto r = rec(QStringLiteral("05"), QStringLiteral("8"));
    r.RTN_ID = QStringLiteral("P0001");
    ASSERT_TRUE(s.save(r, false, true)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select RTN_ID from D_TAXKIND")).toString(), QStringLiteral("P0001"));
    EXPECT_EQ(scalar(QStringLiteral("select ZBTAX_DATE from T_ROWS where NAME='投资者甲'")).toString(),
              QStringLiteral("2009-12-31"));
    ASSERT_TRUE(s.save(r, false, true));
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);
    EXPECT_EQ(count(QStringLiteral("T_ROWS")), 1);
}

// A copy that cannot take its place after the commit fails the save and says why; the next
// opening finishes it, unless a later save of the same copy came first: the later one stays.
TEST_F(WorkbookSave, ACopyThatCannotTakeItsPlaceFailsTheSaveAndALaterSaveIsNotUndoneByTheOpening) {
    auto *form = savedThenChanged();
    const auto copyAmount = [&] {
        cell::Workbook copy;
        return copy.openFile(savedPath(), workbookPassword()) == 1 ? copy.value(7, 10, 0).asNumberRaw() : -1.0;
    };
    setAmount(*form, 200);
    {
        qx::testing::FileFault refused(FileStep::Rename, EACCES, bt::kSavedFile);
        EXPECT_FALSE(form->fbSaveData(form->record(), false));
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("数据文件02CEZS.dat保存失败，下次打开数据时将自动完成\n原因：没有写入权限"));
    EXPECT_EQ(form->fGetMode(), 1);   // the rows are saved: the next save replaces them
    EXPECT_DOUBLE_EQ(copyAmount(), 100);

    setAmount(*form, 300);
    ASSERT_TRUE(form->fbSaveData(form->record(), false));
    dm->reconnectAC_CON();
    EXPECT_DOUBLE_EQ(copyAmount(), 300);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select EBL_XMJE from D_ESALE_BALANCELEVY")).toDouble(), 300);
    EXPECT_EQ(count(QStringLiteral("D_TAXKIND")), 1);

    // Failed again and left alone: the opening puts the copy in place.
    setAmount(*form, 400);
    {
        qx::testing::FileFault refused(FileStep::Rename, EBUSY, bt::kSavedFile);
        EXPECT_FALSE(form->fbSaveData(form->record(), false));
    }
    dm->reconnectAC_CON();
    EXPECT_DOUBLE_EQ(copyAmount(), 400);
}

// A full disk: the copy cannot be written, or the database cannot take the rows. Either way the
// earlier save stays whole and the operator reads the cause, not the database's text.
TEST_F(WorkbookSave, AFullDiskFailsTheSaveWithItsCauseAndLeavesTheEarlierSave) {
    auto *form = savedThenChanged();
    const QByteArray before = fileBytes(savedPath());
    dialogs.clear();
    {
        qx::testing::FileFault full(FileStep::Write, ENOSPC, bt::kSavedFile);
        EXPECT_FALSE(form->fbSaveData(form->record(), false));
    }
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("数据文件02CEZS.dat保存失败"),
                                               QStringLiteral("【报表:0;行:0数据保存错误】\n原因：磁盘空间不足")}));
    EXPECT_EQ(fileBytes(savedPath()), before);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select EBL_XMJE from D_ESALE_BALANCELEVY")).toDouble(), 100);

    qx::testing::fillDatabaseOnInsert(con(), QStringLiteral("D_ESALE_BALANCELEVY"));
    dialogs.clear();
    EXPECT_FALSE(form->fbSaveData(form->record(), false));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("【报表:0;行:10数据保存错误】\n原因：磁盘空间不足")});
    dm->reconnectAC_CON();
    EXPECT_EQ(fileBytes(savedPath()), before);
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select EBL_XMJE from D_ESALE_BALANCELEVY")).toDouble(), 100);
}

// An earlier copy put back in its place (a save killed between putting it aside and putting the
// new one there) that the disk cannot be made to hold fails the save that found it, with its
// cause, and the rows stay as they were.
TEST_F(WorkbookSave, AnEarlierCopyPutBackThatCannotStayFailsTheSaveWithItsCause) {
    auto *form = savedThenChanged();
    ASSERT_TRUE(QFile::rename(savedPath(), savedPath() + QStringLiteral(".previous")));
    dialogs.clear();
    {
        const qx::testing::FileFault failing(FileStep::Sync, EIO, QFileInfo(savedPath()).absolutePath() + QLatin1Char('/'), -1, 0);
        EXPECT_FALSE(form->fbSaveData(form->record(), false));
        EXPECT_EQ(failing.hits(), 1);
    }
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("数据文件02CEZS.dat保存失败"),
                                               QStringLiteral("【报表:0;行:0数据保存错误】\n原因：磁盘读写错误")}));
    EXPECT_DOUBLE_EQ(scalar(QStringLiteral("select EBL_XMJE from D_ESALE_BALANCELEVY")).toDouble(), 100);
}

// After a power loss a committed save may name a staged copy that never reached the disk: the
// opening says so instead of dropping it in silence.
TEST_F(WorkbookSave, TheOpeningReportsACopyThatNeverReachedTheDisk) {
    auto *form = savedThenChanged();
    ASSERT_TRUE(qx::testing::killedAt(db::kStepCommitted, [&] { (void)form->fbSaveData(form->record(), false); }));
    const QDir folder(QFileInfo(savedPath()).absolutePath());
    for (const QString &n : folder.entryList(QDir::Files | QDir::Hidden))
        if (db::isStagedName(n)) {
            ASSERT_TRUE(QFile::remove(folder.filePath(n)));
        }
    dialogs.clear();
    dm->reconnectAC_CON();
    con();
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("程序上次未正常退出"))) << dialogs.lastMessage().toStdString();
    EXPECT_TRUE(dialogs.lastMessage().contains(savedPath())) << dialogs.lastMessage().toStdString();
}
