// What the operator reads when a template does not open: the loader's words, the file's name and
// the cause, whatever way the workbook came to the loader.
#include "qx/cell/SheetOps.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

using namespace qx::cell;

namespace {

TEST(OpenFailure, TheWordsNameTheFileTriedAndTheCauseFollows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString locked = dir.filePath(QStringLiteral("locked.cll"));
    {
        Workbook wb;
        wb.setFilePassword(QStringLiteral("secret"));
        ASSERT_EQ(wb.saveFile(locked), SaveCode::Saved);
    }
    struct Case {
        const char *what;
        QString path, password, words, said;
    };
    const QString missing = QStringLiteral("\n原因：文件不存在");
    const Case cases[] = {
        {"missing, the loader's own words", dir.filePath(QStringLiteral("missing.cll")), QString(),
         QStringLiteral("打开报表失败"), QStringLiteral("打开报表失败【missing.cll】") + missing},
        {"missing, no words of its own", dir.filePath(QStringLiteral("missing.cll")), QString(), QString(),
         QStringLiteral("加载数据模板错误【missing.cll】") + missing},
        {"a password that does not open it", locked, QStringLiteral("wrong"), QString(),
         QStringLiteral("加载数据模板错误【locked.cll】\n原因：密码不能打开该文件")},
        {"no file named", QString(), QString(), QStringLiteral("打开报表失败"), QStringLiteral("打开报表失败") + missing},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        WorkbookOps ops;
        EXPECT_NE(ops.OpenFile(c.path, c.password), 1);
        EXPECT_EQ(ops.OpenFailureText(c.words), c.said);
        EXPECT_EQ(ops.OpenFailureWords(c.words), c.said.section(QLatin1Char('\n'), 0, 0));
    }

    // A workbook moved to where the loader holds it keeps the file it tried and why it failed.
    Workbook tried;
    EXPECT_NE(tried.openFile(locked, QString()), OpenCode::Opened);
    Workbook held;
    held = std::move(tried);
    EXPECT_EQ(held.triedFile(), locked);
    EXPECT_EQ(held.openCause(), qx::WriteCause::KeyRefused);
}

}  // namespace
