// The repair of the saved annual-settlement workbooks of type A under OutFile/: the cells of
// the main table and of schedule 9 that must take values of any sign.
#include "UpgradeFixture.h"
#include "U_CellBB.h"

#include "qx/Settings.h"
#include "qx/cell/Style.h"
#include "qx/cell/Workbook.h"

#include <QTemporaryDir>

namespace {

using qx::cell::SignRule::AnySign;
using qx::cell::SignRule::NotNegative;

// Provides the helpers for these tests: one builds a saved workbook in which every cell outside
// the first row and column refuses negative values, and one checks a repaired file cell by cell.
class RepairTask : public UpgradeFixture {
protected:
    // The tests save and reopen workbooks with the same password that the task reads from the
    // Templates section of the settings, so that the task can open the files that makeWorkbook
    // writes.
    static QString password() {
        return qx::Settings::secret(QStringLiteral("Templates"), QStringLiteral("TemplatePassword"));
    }

    // A saved workbook shaped as the type-A return is: 17 sheets, the main table first and
    // schedule 9 at sheet 13, the cells of the repair (and their neighbours) still refusing
    // negative values, with a value, a text and a formula that must survive the repair.
    static void makeWorkbook(const QString &absolute, const QString &pass, int sheets = 17) {
        qx::cell::Workbook wb;
        ASSERT_TRUE(wb.insertSheets(1, sheets - 1, 12, 30));
        ASSERT_TRUE(wb.setCols(0, 12));
        ASSERT_TRUE(wb.setRows(0, 50));
        // The rule is set on each sheet over the block from (1,1) to its last column and row, so
        // the target cells and all their neighbours start as NotNegative.
        for (int s = 0; s < sheets; ++s)
            wb.updateInputRule(s, {1, 1, wb.cols(s) - 1, wb.rows(s) - 1},
                               [](qx::cell::InputRule &r) { r.sign = NotNegative; });
        wb.setCellDouble(6, 16, 0, 123.45);
        // The formula doubles the value placed just above it in column F, row 16, so after a
        // reload it must still read 123.45 * 2 = 246.9.
        EXPECT_TRUE(wb.setFormula(6, 17, 0, QStringLiteral("F16*2")));
        // A workbook with 13 sheets or fewer has no sheet 13, so the text is left out there.
        if (sheets > 13) wb.setCellString(8, 9, 13, QStringLiteral("折旧"));
        wb.setFilePassword(pass);
        // The parent folders are created first, because the target path can lie several folders
        // deep under OutFile/.
        QDir().mkpath(QFileInfo(absolute).absolutePath());
        ASSERT_EQ(wb.saveFile(absolute), qx::cell::SaveCode::Saved);
    }

    // Checks cell (6,16) on sheet 0 and the 36 cells in columns 8–9, rows 9–26 of sheet 13. The
    // neighbours listed lie one step past each edge, or sit at the same place on sheets 12 and 14,
    // so a repair that spreads too far fails here.
    static void expectRepaired(const QString &absolute, const QString &pass) {
        qx::cell::Workbook wb;
        ASSERT_EQ(wb.openFile(absolute, pass), qx::cell::OpenCode::Opened) << absolute.toStdString();
        EXPECT_EQ(wb.cellMinus(6, 16, 0), AnySign);
        for (int row = 9; row <= 26; ++row)
            for (int col = 8; col <= 9; ++col) EXPECT_EQ(wb.cellMinus(col, row, 13), AnySign) << col << "," << row;
        // Neighbours keep their rule.
        for (const auto &[col, row, sheet] : {std::tuple{6, 15, 0}, {6, 17, 0}, {5, 16, 0}, {7, 16, 0},
                                              {7, 9, 13}, {10, 9, 13}, {8, 8, 13}, {9, 27, 13}, {8, 9, 12}, {8, 9, 14}})
            EXPECT_EQ(wb.cellMinus(col, row, sheet), NotNegative) << col << "," << row << "," << sheet;
        // Exact equality works here because the value is stored and read back, not recomputed.
        EXPECT_EQ(wb.cellDouble(6, 16, 0), 123.45);
        EXPECT_EQ(wb.formula(6, 17, 0), QStringLiteral("F16*2"));
        EXPECT_EQ(wb.cellDouble(6, 17, 0), 246.9);
        EXPECT_EQ(wb.cellString(8, 9, 13), QStringLiteral("折旧"));
        EXPECT_EQ(wb.sheetCount(), 17);
    }
};

TEST_F(RepairTask, NoSavedWorkbookAnswersTwoAndLogsNothing) {
    // The task answers 2 both before OutFile/ exists and when it holds only an empty month folder,
    // and it echoes the command name with the same letters it was sent with.
    EXPECT_EQ(run("FI_NEWFUNCTION"), "FI_NEWFUNCTION,2\r\n");
    QDir().mkpath(path(QStringLiteral("OutFile/A001/2024-03")));
    EXPECT_EQ(run("fi_newfunction"), "fi_newfunction,2\r\n");
    // With nothing to repair, no log file may be created.
    EXPECT_FALSE(exists(QStringLiteral("QxRenew.log")));
}

TEST_F(RepairTask, RepairsEverySavedWorkbookWhateverTheCaseOfItsName) {
    const QString pass = password();
    // Only files named 51HJA.dat, in any letter case and anywhere below OutFile/, are repaired.
    // The byte copies taken below prove that the other return and the file outside OutFile/ are
    // not rewritten.
    makeWorkbook(path(QStringLiteral("OutFile/A001/2023-12/1/51HJA.dat")), pass);
    makeWorkbook(path(QStringLiteral("OutFile/A002/2024-05/17/51hja.DAT")), pass);
    makeWorkbook(path(QStringLiteral("OutFile/A002/2024-05/17/51HJB.dat")), pass);   // another return
    makeWorkbook(path(QStringLiteral("51HJA.dat")), pass);                           // not under OutFile/
    const QByteArray other = read(QStringLiteral("OutFile/A002/2024-05/17/51HJB.dat"));
    const QByteArray outside = read(QStringLiteral("51HJA.dat"));

    EXPECT_EQ(run("FI_NEWFUNCTION"), "FI_NEWFUNCTION,1\r\n");
    expectRepaired(path(QStringLiteral("OutFile/A001/2023-12/1/51HJA.dat")), pass);
    expectRepaired(path(QStringLiteral("OutFile/A002/2024-05/17/51hja.DAT")), pass);
    EXPECT_EQ(read(QStringLiteral("OutFile/A002/2024-05/17/51HJB.dat")), other);
    EXPECT_EQ(read(QStringLiteral("51HJA.dat")), outside);

    // The saved copy stays password-protected.
    qx::cell::Workbook wb;
    // Opening with an empty password fails, so the re-saved file still carries a password.
    EXPECT_EQ(wb.openFile(path(QStringLiteral("OutFile/A001/2023-12/1/51HJA.dat")), QString()),
              qx::cell::OpenCode::WrongPassword);
    // Running it again changes nothing further.
    EXPECT_EQ(run("FI_NEWFUNCTION"), "FI_NEWFUNCTION,1\r\n");
    // A second run still answers 1 and leaves the same result, so repairing an already repaired
    // file is harmless.
    expectRepaired(path(QStringLiteral("OutFile/A001/2023-12/1/51HJA.dat")), pass);
}

// A workbook that does not open ends the task with 0: the ones before it stay repaired, it and
// the ones after it stay as they were, and the log says why without the password.
TEST_F(RepairTask, WorkbookThatDoesNotOpenEndsTheTask) {
    const QString pass = password();
    makeWorkbook(path(QStringLiteral("OutFile/A/51HJA.dat")), pass);
    // Only B is saved under a different password, so opening it with the configured password
    // fails. A is repaired before it, and C, after it, keeps its bytes.
    makeWorkbook(path(QStringLiteral("OutFile/B/51HJA.dat")), QStringLiteral("another password"));
    makeWorkbook(path(QStringLiteral("OutFile/C/51HJA.dat")), pass);
    const QByteArray b = read(QStringLiteral("OutFile/B/51HJA.dat"));
    const QByteArray c = read(QStringLiteral("OutFile/C/51HJA.dat"));

    // The next command in the same batch still gets its own answer line, so a failed repair does
    // not stop the commands that follow it.
    EXPECT_EQ(run("FI_NEWFUNCTION\r\nFI_DELFILE,gone.txt"), "FI_NEWFUNCTION,0\r\nFI_DELFILE,0\r\n");
    expectRepaired(path(QStringLiteral("OutFile/A/51HJA.dat")), pass);
    EXPECT_EQ(read(QStringLiteral("OutFile/B/51HJA.dat")), b);
    EXPECT_EQ(read(QStringLiteral("OutFile/C/51HJA.dat")), c);
    EXPECT_TRUE(log().contains(QStringLiteral("加载数据模板错误【%1】").arg(qx::cell::OpenCode::WrongPassword)))
        << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("OutFile/B/51HJA.dat")));
    // The log names the failing file and its open code but must never contain the password.
    EXPECT_FALSE(log().contains(pass));
}

TEST_F(RepairTask, DamagedWorkbookEndsTheTaskWithItsCode) {
    // Raw text in place of a workbook makes the open fail with the Damaged code, and the file must
    // keep its bytes.
    put(QStringLiteral("OutFile/A/51HJA.dat"), "not a workbook");
    EXPECT_EQ(run("FI_NEWFUNCTION"), "FI_NEWFUNCTION,0\r\n");
    EXPECT_TRUE(log().contains(QStringLiteral("加载数据模板错误【%1】").arg(qx::cell::OpenCode::Damaged)));
    EXPECT_EQ(read(QStringLiteral("OutFile/A/51HJA.dat")), "not a workbook");
}

// A workbook without schedule 9 is not saved; one such file makes the whole task answer 2 even
// when a later one is repaired.
TEST_F(RepairTask, WorkbookOfAnotherShapeIsLeftAloneAndCountsAsFailure) {
    const QString pass = password();
    // With 5 sheets the file has no schedule 9, so it is left unsaved and the task answers 2, even
    // though B after it is repaired.
    makeWorkbook(path(QStringLiteral("OutFile/A/51HJA.dat")), pass, 5);
    makeWorkbook(path(QStringLiteral("OutFile/B/51HJA.dat")), pass);
    const QByteArray a = read(QStringLiteral("OutFile/A/51HJA.dat"));

    EXPECT_EQ(run("FI_NEWFUNCTION"), "FI_NEWFUNCTION,2\r\n");
    EXPECT_EQ(read(QStringLiteral("OutFile/A/51HJA.dat")), a);
    expectRepaired(path(QStringLiteral("OutFile/B/51HJA.dat")), pass);
    EXPECT_TRUE(log().contains(QStringLiteral("OutFile/A/51HJA.dat")));
}

TEST_F(RepairTask, MissingPasswordSettingIsAnErrorOfTheTask) {
    makeWorkbook(path(QStringLiteral("OutFile/A/51HJA.dat")), password());
    const QByteArray before = read(QStringLiteral("OutFile/A/51HJA.dat"));
    // The settings file keeps only an empty Templates section and is reloaded, so the password key
    // is gone when the task runs. The password was already read on the line above to build the
    // workbook.
    put(QStringLiteral("QxClient.ini"), "[Templates]\n");
    qx::Settings::reload();

    EXPECT_EQ(run("FI_NEWFUNCTION"), "FI_NEWFUNCTION,0\r\n");
    // The missing key is reported as an error of the task, answering 0, and the file stays
    // unchanged.
    EXPECT_TRUE(log().contains(QStringLiteral("Error in DLLForm:"))) << log().toStdString();
    EXPECT_TRUE(log().contains(QStringLiteral("TemplatePassword")));
    EXPECT_EQ(read(QStringLiteral("OutFile/A/51HJA.dat")), before);
}

TEST_F(RepairTask, LinksAreNotFollowed) {
    const QString pass = password();
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    makeWorkbook(outside.filePath(QStringLiteral("51HJA.dat")), pass);
    makeWorkbook(outside.filePath(QStringLiteral("sub/51HJA.dat")), pass);
    const QByteArray direct = readAt(outside.filePath(QStringLiteral("51HJA.dat")));
    const QByteArray below = readAt(outside.filePath(QStringLiteral("sub/51HJA.dat")));
    QDir().mkpath(path(QStringLiteral("OutFile/A")));
    // Neither a link to a file nor a link to a folder is followed: nothing is found, the task
    // answers 2, and the targets outside keep their bytes.
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("51HJA.dat")), path(QStringLiteral("OutFile/A/51HJA.dat"))));
    ASSERT_TRUE(QFile::link(outside.filePath(QStringLiteral("sub")), path(QStringLiteral("OutFile/B"))));

    EXPECT_EQ(run("FI_NEWFUNCTION"), "FI_NEWFUNCTION,2\r\n");
    EXPECT_EQ(readAt(outside.filePath(QStringLiteral("51HJA.dat"))), direct);
    EXPECT_EQ(readAt(outside.filePath(QStringLiteral("sub/51HJA.dat"))), below);
}

TEST_F(RepairTask, FolderWalkTakesFilesAndFoldersByName) {
    using qx::upgrade::FindFilesByName;
    put(QStringLiteral("w/x.dat"), "1");
    put(QStringLiteral("w/a/X.DAT"), "2");
    // A folder whose name matches the searched name sits among the files.
    put(QStringLiteral("w/x.DAT/inner/x.dat"), "3");   // a folder that carries the name
    const QString root = path(QStringLiteral("w"));
    // The name is matched in any letter case, and the result is sorted with capitals first. With
    // the third flag false, the folder x.DAT is listed as well. With the fourth flag false, only
    // the top level of root is searched.
    EXPECT_EQ(FindFilesByName(QStringLiteral("x.dat"), root, true, true),
              (QStringList{root + "/a/X.DAT", root + "/x.DAT/inner/x.dat", root + "/x.dat"}));
    EXPECT_EQ(FindFilesByName(QStringLiteral("x.dat"), root, false, true),
              (QStringList{root + "/a/X.DAT", root + "/x.DAT", root + "/x.DAT/inner/x.dat", root + "/x.dat"}));
    EXPECT_EQ(FindFilesByName(QStringLiteral("x.dat"), root, true, false), (QStringList{root + "/x.dat"}));
}

}  // namespace
