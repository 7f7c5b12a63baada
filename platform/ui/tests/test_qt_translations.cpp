// Qt's own buttons and dialogs read in Chinese once its translations are installed.
#include "qx/ui/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(QtTranslations, StandardButtonsAndDialogsReadInChinese) {
    // The translations must install before any widget below is built; if they cannot, the test
    // stops here, since none of the labels checked afterwards could read in Chinese.
    ASSERT_TRUE(qx::ui::installQtTranslations(*QCoreApplication::instance()))
        << "Qt's translations (qt6-translations-l10n, scripts/setup) are not installed";
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Yes |
                         QDialogButtonBox::No | QDialogButtonBox::Open);
    EXPECT_EQ(box.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    // Yes, No and Open are checked only by how their text begins, so anything after the word does
    // not fail the check; the full text is printed when it does.
    EXPECT_TRUE(box.button(QDialogButtonBox::Yes)->text().startsWith(QStringLiteral("是")))
        << box.button(QDialogButtonBox::Yes)->text().toStdString();
    EXPECT_TRUE(box.button(QDialogButtonBox::No)->text().startsWith(QStringLiteral("否")))
        << box.button(QDialogButtonBox::No)->text().toStdString();
    EXPECT_TRUE(box.button(QDialogButtonBox::Open)->text().startsWith(QStringLiteral("打开")))
        << box.button(QDialogButtonBox::Open)->text().toStdString();

    // Qt's own file dialog: its labels are Chinese too.
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    // The option asks for Qt's own dialog rather than the platform's, so its labels are Qt widgets
    // that Qt's translations reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (const QLabel *l : dialog.findChildren<QLabel *>()) labels << l->text();
    // The labels are joined with '|' so one substring check covers them all, and the joined text
    // is printed when the word is missing.
    EXPECT_TRUE(labels.join(QLatin1Char('|')).contains(QStringLiteral("文件"))) << labels.join(QLatin1Char('|')).toStdString();
}
