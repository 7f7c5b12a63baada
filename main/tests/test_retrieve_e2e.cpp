// The import window end to end, through the real files: packages made with the bureau's package
// maker are chosen in the window and imported into a fresh program folder with the development
// certificates; the operator the package carries then logs in.
#include "test_package_batches.h"

#include "qx/Settings.h"
#include "qx/bureau/PackageMaker.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/main/ImpResult.h"
#include "qx/main/LoginChecks.h"
#include "qx/main/Retrieve.h"
#include "qx/testing/ClientFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <algorithm>
#include <memory>
#include <vector>

using namespace qx::main;
using qx::bureau::Attrs;
using qx::bureau::PackageDescription;

namespace {

const QString Q = package_batches::kTaxpayer;

QStringList dump(qx::db::Connection &c) {
    QStringList out;
    qx::db::Query tables(c, QStringLiteral("select name from sqlite_master where type='table' order by name"));
    for (tables.open(); !tables.eof(); tables.next()) {
        qx::db::Query rows(c, QStringLiteral("select * from \"%1\"").arg(tables.text(0)));
        QStringList lines;
        for (rows.open(); !rows.eof(); rows.next()) {
            QStringList cells;
            for (int i = 0; i < rows.columnCount(); ++i) cells << rows.value(i).toString();
            lines << tables.text(0) + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
        lines.sort();
        out << lines;
    }
    return out;
}

class RetrieveEndToEnd : public qx::testing::ClientFixture {
protected:
    RetrieveEndToEnd() : ClientFixture(qx::testing::ClientSetup().withCertificates().withVersion(QStringLiteral("3309"))) {}

    void SetUp() override {
        ClientFixture::SetUp();
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), QStringLiteral("0"));
        qx::Settings::setOverride(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), QStringLiteral("0"));
        window = std::make_unique<TFrmRetrieve>();
        window->showResult = [this](Tfm_ImpResult &r) {
            shownRows.clear();
            for (const auto &w : r.rowWidgets())
                shownRows << QStringLiteral("%1:%2:%3").arg(w.key).arg(w.glyph->property("state").toInt()).arg(w.caption->text());
            shownErrors = r.TVError->topLevelItemCount() ? r.TVError->topLevelItem(0)->childCount() : 0;
        };
    }
    void TearDown() override {
        window.reset();
        ClientFixture::TearDown();
    }

    static PackageDescription first() { return package_batches::first(); }
    static PackageDescription next() { return package_batches::next(); }
    QString make(const PackageDescription &d) {
        return qx::bureau::writePackage(d, bureau(), packages.path());
    }
    // The operator chooses the file in the window's file dialog and presses "导入".
    void chooseAndImport(const QString &path) {
        dialogs.queueFile(path);
        window->btnImportClick();
    }
    QString invoiceDb() const { return folder->file(QStringLiteral("DB/Tax_Invoice_C1000001.db")); }

    std::unique_ptr<TFrmRetrieve> window;
    QTemporaryDir packages;
    QStringList shownRows;
    int shownErrors = -1;
};

TEST_F(RetrieveEndToEnd, ImportLoginNextBatchTamperedAndEscapingPackages) {
    // The first package: a fresh client becomes the taxpayer's, and its operator logs in.
    EXPECT_FALSE(CheckInvoiceDbLogin(QStringLiteral("admin"), QString(), Q));
    // Queued work runs while the import repaints its progress, and sees the import running (the
    // update's end of the program waits for it).
    std::vector<bool> seenRunning;
    QTimer queued;
    QObject::connect(&queued, &QTimer::timeout, [&] { seenRunning.push_back(qx::main::packageImportRunning()); });
    queued.start(0);
    chooseAndImport(make(first()));
    queued.stop();
    EXPECT_NE(std::find(seenRunning.begin(), seenRunning.end(), true), seenRunning.end());
    EXPECT_FALSE(qx::main::packageImportRunning());
    EXPECT_TRUE(window->lastErrors().isEmpty()) << window->lastErrors().join(QStringLiteral("; ")).toStdString();
    EXPECT_EQ(shownRows, QStringList({QStringLiteral("1:0:申报初始化文件"), QStringLiteral("2:0:发票核定信息"),
                                      QStringLiteral("3:0:解锁文件信息"), QStringLiteral("4:0:发票号段信息"),
                                      QStringLiteral("7:0:字典表信息")}));
    EXPECT_FALSE(window->cross().visible());
    ASSERT_TRUE(QFileInfo::exists(invoiceDb()));
    EXPECT_TRUE(hasInvoiceDb(Q));
    dialogs.clear();
    EXPECT_TRUE(CheckInvoiceDbLogin(QStringLiteral("admin"), QString(), Q)) << dialogs.lastMessage().toStdString();

    // The next batch, once the client is locked (as the invoice export leaves it).
    qx::common::TInvoiceCommonClass::updateUnlockDate(dm->AC_Sys_Invoice());
    setNow(QDateTime(QDate(2012, 6, 2), QTime(9, 0)));
    chooseAndImport(make(next()));
    EXPECT_TRUE(window->lastErrors().isEmpty()) << window->lastErrors().join(QStringLiteral("; ")).toStdString();
    {
        qx::db::Query q(dm->AC_Sys_Invoice(), QStringLiteral("select CUL_CURRENTUNLOCKDATE||'/'||CNLI_UNLOCKSTATUS from CN_LOCKINVOICE"));
        EXPECT_EQ(q.scalar().toString(), QStringLiteral("2012-06-01 08:00:00/2"));
        qx::db::Query s(dm->AC_Sys_Invoice(), QStringLiteral("select INVOICE_STARTCODE||'-'||INVOICE_ENDCODE from CN_STOREBOOK"));
        EXPECT_EQ(s.scalar().toString(), QStringLiteral("00000001-00000200"));
    }

    // A tampered package and one with a member that climbs out: refused, nothing changed.
    const QStringList invBefore = dump(dm->AC_Sys_Invoice());
    const QStringList taxBefore = dump(dm->AC_CON());
    const QString tampered = make(next());
    {
        QFile f(tampered);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        QByteArray text = f.readAll();
        text[text.size() / 3] = text[text.size() / 3] == 'Q' ? 'R' : 'Q';
        f.seek(0);
        f.write(text);
    }
    chooseAndImport(tampered);
    EXPECT_EQ(window->lastErrors(), QStringList({QStringLiteral("8|spt警告:解密初始化文件错误！")}));
    EXPECT_EQ(shownRows, QStringList({QStringLiteral("1:2:解密初始化文件失败")}));
    EXPECT_EQ(shownErrors, 1);

    PackageDescription escaping = next();
    escaping.extraMembers = {{QStringLiteral("../../C1000001_escaped.txt"), "x"}};
    chooseAndImport(make(escaping));
    EXPECT_EQ(window->lastErrors(), QStringList({QStringLiteral("8|spt警告:解压初始化文件错误！")}));
    EXPECT_EQ(dump(dm->AC_Sys_Invoice()), invBefore);
    EXPECT_EQ(dump(dm->AC_CON()), taxBefore);
}

TEST_F(RetrieveEndToEnd, OnlyZipNamesAreImported) {
    chooseAndImport(folder->file(QStringLiteral("package.txt")));
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("请选择正确的初始化文件"));
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统信息"));
    EXPECT_TRUE(window->lastRows().empty());

    // ".zip" anywhere in the name passes; a missing file then fails the signature check.
    dialogs.clear();
    chooseAndImport(folder->file(QStringLiteral("DS_C1000001_1.zip.bak")));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(window->lastErrors(), QStringList({QStringLiteral("8|spt警告:解密初始化文件错误！")}));

    // Cancelling the chooser does nothing.
    dialogs.clear();
    window->btnImportClick();
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST(RetrieveWindow, PagesAndResultWindowLayout) {
    TFrmRetrieve w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("接收地税局下发文件"));
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    w.showOnly(PackageImportPage::RetrievePassword);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("找回密码"));
    EXPECT_FALSE(w.pages->isTabVisible(0));
    EXPECT_TRUE(w.pages->isTabVisible(1));
    EXPECT_FALSE(w.pages->isTabVisible(2));
    w.show();
    EXPECT_EQ(w.pages->tabText(1), QStringLiteral(" 找回密码"));

    Tfm_ImpResult r;
    EXPECT_EQ(r.windowTitle(), QStringLiteral("初始化结果"));
    EXPECT_EQ(r.size(), QSize(373, 374));
    EXPECT_EQ(r.pages->tabText(0), QStringLiteral("导入信息确认"));
    EXPECT_EQ(r.pages->tabText(1), QStringLiteral("查看错误"));
    r.AddState(1, 2, QStringLiteral("申报初始化文件"));
    r.AddState(4, 2, QStringLiteral("发票号段信息"));
    r.SetState(4, 0);
    ASSERT_EQ(r.rowWidgets().size(), 2u);
    EXPECT_EQ(r.rowWidgets()[1].glyph->geometry(), QRect(70, 85, 23, 20));
    EXPECT_EQ(r.rowWidgets()[1].caption->pos(), QPoint(120, 88));
    EXPECT_EQ(r.rowWidgets()[1].glyph->property("state").toInt(), 0);
    EXPECT_EQ(r.rowWidgets()[1].caption->text(), QStringLiteral("发票号段信息"));
}

// The import runs on the UI thread: at each step of its progress every window of the program is
// repainted (the login window behind the import window among them), while input waits.
TEST(RetrieveWindow, EveryWindowRepaintsAtEachStepOfTheImport) {
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    QWidget behind;
    behind.resize(300, 200);
    behind.show();
    behind.installEventFilter(&counter);
    TFrmRetrieve w;
    w.show();
    QCoreApplication::processEvents();
    w.StartCross(4);
    for (int i = 0; i < 4; ++i) {
        counter.paints = 0;
        behind.update();   // as after the file chooser closed over it
        w.StepCross(1);
        EXPECT_GE(counter.paints, 1) << "step " << i;
        EXPECT_TRUE(w.progressText->text().endsWith(QLatin1Char('%')));
    }
    EXPECT_EQ(w.progressText->text(), QStringLiteral("100%"));
    w.EndCross();
}

}  // namespace
