// The workbook return form: opening from the template and from the saved copy, the display, the
// help and policy panel, printing the saved copy, and what the form looks like.
#include "BusinessFixture.h"

#include "qx/Gbk.h"
#include "qx/Settings.h"
#include "qx/common/PolicyHelp.h"
#include "qx/common/PrintPreview.h"
#include "qx/testing/Faults.h"

#include <cerrno>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QPixmap>
#include <QProcess>
#include <QStandardPaths>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>

using namespace qx;
using namespace qx::business;

class WorkbookForm : public BusinessFixture {
protected:
    // Writes bytes to a file under the program path, making its folders first and replacing what
    // was there; an ASSERT here ends only this helper, not the calling test.
    void writeFile(const QString &relative, const QByteArray &bytes) {
        const QString path = programPath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
};

TEST_F(WorkbookForm, NewReturnOpensTheTemplateWithTheReturnDisplay) {
    auto *form = openNew();
    cellview::TCell &cell = *form->Cell_BB;
    // The form opens the template from the cll folder under the name bt::kTemplate.
    ASSERT_EQ(cell.GetFileName(), programPath(QStringLiteral("cll/") + bt::kTemplate));
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_FALSE(cell.WorkbookReadonly());
    EXPECT_FALSE(cell.AllowDragdrop());
    EXPECT_FALSE(cell.AllowPaste());
    EXPECT_FALSE(cell.AllowExtend());
    EXPECT_FALSE(cell.ShowCellTip());
    EXPECT_TRUE(cell.AllowSizeColInGrid());
    EXPECT_EQ(cell.Border(), 0);
    const cell::SheetView &v = cell.workbook().view(0);
    // Sheet labels, top and side labels, grid lines and fixed lines are all off on sheet 0.
    EXPECT_FALSE(v.showSheetLabel || v.showTopLabel || v.showSideLabel || v.showGridLine || v.showFixedLines);
    EXPECT_EQ(cell.GetCellString(3, 5, 0), bt::kTaxpayer);
    EXPECT_EQ(form->tbPrint->isEnabled(), false);
    EXPECT_TRUE(form->tbwizard->isHidden());
    // fGetCellNvl gives "0" for (3,6) and, for (3,5), the same taxpayer code that GetCellString
    // shows there.
    EXPECT_EQ(form->fGetCellNvl(3, 6, 0), QStringLiteral("0"));
    EXPECT_EQ(form->fGetCellNvl(3, 5, 0), bt::kTaxpayer);
}

TEST_F(WorkbookForm, TemplateThatCannotBeOpenedIsReportedAndTheRestSkipped) {
    // Built by hand instead of through openNew, so the missing FileName is what PsetFormInit tries
    // to open.
    auto *form = new bt::TFrm_TestReturn(nullptr, trans.get());
    forms << form;
    form->FillDate = QStringLiteral("2009-05-20");
    form->FileName = QStringLiteral("missing.cll");
    form->PsetFormInit();
    // The message names the file in brackets and gives the cause on a second line.
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("加载数据模板错误【missing.cll】\n原因：文件不存在"));
    EXPECT_TRUE(form->Cell_BB->GetFileName().isEmpty());
    EXPECT_TRUE(form->Cell_BB->AllowDragdrop());   // the display settings did not run
    // A form without its workbook saves nothing: it takes no input and closes.
    EXPECT_FALSE(form->isEnabled());

    // A name from data never leaves the template folder.
    form->FileName = QStringLiteral("../DB/taxdb.db");
    dialogs.clear();
    // A path leading out of the template folder is refused like a missing file, and this message
    // names no file.
    form->PcellInit();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("加载数据模板错误\n原因：文件不存在"));
}

// A template with a password, opened while the password's setting is missing from QxClient.ini:
// the refusal names the missing setting as its cause, not a wrong password alone.
TEST_F(WorkbookForm, APasswordTemplateWithoutItsSettingNamesTheSetting) {
    qx::cell::WorkbookOps locked;
    // A copy of the template, saved with a password as cll/locked.cll.
    ASSERT_EQ(locked.OpenFile(programPath(QStringLiteral("cll/") + bt::kTemplate), QString()), 1);
    locked.SetFilePassword(QStringLiteral("secret"));
    ASSERT_EQ(locked.SaveFile(programPath(QStringLiteral("cll/locked.cll")), 0), 1);
    const QString ini = programPath(QStringLiteral("QxClient.ini"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The settings file's bytes are kept so that the guard below can write them back.
    const QByteArray kept = file.readAll();
    file.close();
    // Writes the settings file back and reloads it when the test leaves, even when an ASSERT
    // returns early, so later tests see the password again.
    struct PutBack {
        QString path;
        QByteArray bytes;
        ~PutBack() {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size());
            f.close();
            qx::Settings::reload();
        }
    } putBack{ini, kept};
    QByteArray without;
    // Every line except TemplatePassword= is kept and ends with a newline; a final newline in the
    // file yields one extra empty line.
    for (const QByteArray &line : kept.split('\n'))
        if (!line.startsWith("TemplatePassword=")) without += line + '\n';
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(without), without.size());
    file.close();
    // Reloaded so that the form reads the settings without the password.
    qx::Settings::reload();

    auto *form = new bt::TFrm_TestReturn(nullptr, trans.get());
    forms << form;
    form->FillDate = QStringLiteral("2009-05-20");
    form->FileName = QStringLiteral("locked.cll");
    form->PsetFormInit();
    // The cause names the missing setting by its file, section and key.
    EXPECT_EQ(dialogs.lastMessage(),
              QStringLiteral("加载数据模板错误【locked.cll】\n原因：模板密码没有设置（QxClient.ini [Templates] TemplatePassword）"));
    EXPECT_TRUE(form->Cell_BB->GetFileName().isEmpty());
    // Without its workbook the form would save nothing typed into it: it takes no input and closes.
    EXPECT_FALSE(form->isEnabled());
}

// A workbook that is already open is kept: PcellInit does not reload from the missing FileName,
// shows no message and keeps the typed cell, but still turns the display settings off.
TEST_F(WorkbookForm, AnOpenWorkbookIsKeptButTheDisplayIsStillSet) {
    auto *form = new bt::TFrm_TestReturn(nullptr, trans.get());
    forms << form;
    form->FileName = QStringLiteral("missing.cll");
    ASSERT_EQ(form->Cell_BB->OpenFile(programPath(QStringLiteral("cll/") + bt::kTemplate), QString()), 1);
    form->Cell_BB->SetCellString(2, 10, 0, QStringLiteral("已录入"));
    form->PcellInit();
    EXPECT_TRUE(dialogs.messages().isEmpty());
    EXPECT_EQ(form->Cell_BB->GetCellString(2, 10, 0), QStringLiteral("已录入"));
    EXPECT_FALSE(form->Cell_BB->AllowDragdrop());
    EXPECT_FALSE(form->Cell_BB->workbook().view(0).showGridLine);
}

// The help and the policy notes of a sheet that are there and cannot be read: the form opens
// (they are no part of what it saves), says which text is missing with the cause, and shows no
// help for the sheet.
TEST_F(WorkbookForm, HelpOrPolicyThatCannotBeReadIsSaidAndShowsNothing) {
    // Help files are GBK-encoded and policy files UTF-8, as the form reads them; each file gives
    // one entry for (7,10).
    writeFile(QStringLiteral("help/YYSCE/cellhelp0.txt"), gbk::encode(QStringLiteral("7【10【填写扣除项目金额\r\n")));
    writeFile(QStringLiteral("policy/YYSCE/policy0.txt"), QStringLiteral("7【10【条例@yys.htm【差额征税的规定\n").toUtf8());
    struct Case {
        const char *file;
        const char *said;
        bool help, policy;  // what the sheet still shows
    };
    // Each case refuses the reading of one of the two files; help and policy give what the sheet
    // still shows from the other file.
    for (const Case c : {Case{"cellhelp0.txt", "帮助文件【cellhelp0.txt】不能读取！\n原因：没有读取权限", false, true},
                         Case{"policy0.txt", "政策导航文件【policy0.txt】不能读取！\n原因：没有读取权限", true, false}}) {
        SCOPED_TRACE(c.file);
        dialogs.clear();
        bt::TFrm_TestReturn *form = nullptr;
        {
            // The fault is active only while the form opens; one hit means the refused file was
            // read once, and the checks after the block run without the fault.
            qx::testing::FileFault refused(FileStep::Read, EACCES, QString::fromLatin1(c.file));
            form = openNew();
            EXPECT_EQ(refused.hits(), 1);
        }
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.said)});
        EXPECT_TRUE(form->isEnabled());
        // A refused help file leaves the key list empty, while the policy panel is loaded
        // separately.
        EXPECT_EQ(form->HelpKeyList.isEmpty(), !c.help);
        EXPECT_EQ(form->PolicyHelp->isPolicyHelp(), c.policy);
    }
    // bound held: business/workbook/SingleParent.cpp:PSetHelpContent
    // A help file larger than help is.
    writeFile(QStringLiteral("help/YYSCE/cellhelp0.txt"), QByteArray(4 * 1024 * 1024 + 1, 'x'));
    dialogs.clear();
    // The help file is 4 MiB plus one byte (4194305 bytes), one past the bound, so it is refused
    // as too large and no key is loaded.
    auto *form = openNew();
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("帮助文件【cellhelp0.txt】不能读取！\n原因：文件过大")});
    EXPECT_TRUE(form->HelpKeyList.isEmpty());
}

// The arrow shown beside a link under the mouse is a picture read whole up to 16 MiB: one of that
// size (the arrow, padded) is shown, one byte more is refused unread and no arrow is shown.
// bound held: business/workbook/SingleParent.cpp:hoverLink
TEST_F(WorkbookForm, AnArrowPicturePastItsBoundIsNotShown) {
    QFile source(QStringLiteral(QX_SOURCE_DIR "/resources/bmp/arrow_blue.bmp"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray arrow = source.readAll();
    ASSERT_FALSE(arrow.isEmpty());
    auto *form = openNew();
    // Two sizes: exactly 16 MiB (16777216 bytes) is shown, while 16777217 bytes is refused.
    for (const auto &[size, shown] : {std::pair{16 * 1024 * 1024, true}, std::pair{16 * 1024 * 1024 + 1, false}}) {
        SCOPED_TRACE(size);
        // The real arrow is padded with zero bytes up to the size, with the picture's own data
        // first.
        writeFile(QStringLiteral("bmp/arrow_blue.bmp"), arrow + QByteArray(size - arrow.size(), '\0'));
        // The pixmap and the last write cause are both cleared first, so each pass judges only its
        // own hover.
        form->Image2->setPixmap(QPixmap());
        qx::clearLastWriteCause();
        // Delivered synchronously by sendEvent, so the form has handled it before the check that
        // follows.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(form->lblink, &enter);  // the mouse comes over the link
        EXPECT_EQ(!form->Image2->pixmap().isNull(), shown);
        if (!shown) {
            // The refused picture is reported as TooLarge rather than as a read failure.
            EXPECT_EQ(qx::lastWriteCause(), qx::WriteCause::TooLarge);
        }
    }
}

TEST_F(WorkbookForm, HelpTextsLinksAndPolicyFollowTheSelection) {
    // Help lines: column【row【text【item【col【row【caption; GBK as the help files are.
    writeFile(QStringLiteral("help/YYSCE/cellhelp0.txt"),
              gbk::encode(QStringLiteral("7【10【填写扣除项目金额#13单位为元\r\n"
                                         "5【10【扣除项目名称【0【7【14【查看合计\r\n")));
    writeFile(QStringLiteral("policy/YYSCE/policy0.txt"),
              QStringLiteral("7【10【营业税暂行条例@yys.htm|实施细则@xz.htm【差额征税的规定\n").toUtf8());
    auto *form = openNew();
    // Keys are "col,row" in file order; the link list holds an empty entry for the line without
    // link fields and "item,col,row,caption" for the other line.
    EXPECT_EQ(form->HelpKeyList, (QStringList{QStringLiteral("7,10"), QStringLiteral("5,10")}));
    EXPECT_EQ(form->HelpLinkList, (QStringList{QString(), QStringLiteral("0,7,14,查看合计")}));

    // The first two arguments are the cell that was left and the last two are the cell selected,
    // here (7,10).
    form->Cell_BBSelChanged(1, 1, 7, 10);
    // #13 in the help text becomes a line break, and the policy note follows under a 政策导航：
    // heading.
    EXPECT_TRUE(form->Memo1->toPlainText().startsWith(QStringLiteral("填写扣除项目金额\n单位为元")));
    EXPECT_TRUE(form->Memo1->toPlainText().contains(QStringLiteral("政策导航：")));
    EXPECT_TRUE(form->Plink->isHidden());
    EXPECT_FALSE(form->PanelPolicy->isHidden());
    // The policy titles are split at | and @: two links fill two labels, and the third label is
    // hidden.
    EXPECT_EQ(form->lbpolicy1->text(), QStringLiteral("营业税暂行条例"));
    EXPECT_EQ(form->lbpolicy2->text(), QStringLiteral("实施细则"));
    EXPECT_TRUE(form->lbpolicy3->isHidden());

    QStringList opened;
    auto previous = TFrm_SingleParent::openDocument;
    // openDocument is replaced by a recorder and restored right after the click, so no viewer
    // starts and the path can be checked.
    TFrm_SingleParent::openDocument = [&](const QString &p) { opened << p; };
    form->lbpolicyClick(2);
    TFrm_SingleParent::openDocument = previous;
    // The second label opens its file from the sheet's policy folder.
    EXPECT_EQ(opened, QStringList{programPath(QStringLiteral("policy/YYSCE/xz.htm"))});

    form->Cell_BBSelChanged(7, 10, 5, 10);
    EXPECT_EQ(form->Memo1->toPlainText(), QStringLiteral("扣除项目名称"));
    EXPECT_FALSE(form->Plink->isHidden());
    // The link label shows the caption followed by one trailing space.
    EXPECT_EQ(form->lblink->text(), QStringLiteral("查看合计 "));
    form->lblinkClick();
    // Clicking the link moves the current cell to column 7, row 14, as the help line gives.
    EXPECT_EQ(form->Cell_BB->GetCurrentCol(), 7);
    EXPECT_EQ(form->Cell_BB->GetCurrentRow(), 14);

    // A cell without help: empty memo, no link, no policy panel.
    form->Cell_BBSelChanged(5, 10, 2, 11);
    EXPECT_TRUE(form->Memo1->toPlainText().isEmpty());
    EXPECT_TRUE(form->Plink->isHidden());
    EXPECT_TRUE(form->lbpolicy1->isHidden());
}

TEST_F(WorkbookForm, HelpToggleTwiceRestoresThePanel) {
    auto *form = openNew();
    // Shown first, because isVisible is false for any widget of a hidden window.
    form->show();
    // tbHelpClick hides the help and relabels the button; Image1Click brings both back.
    form->tbHelpClick();
    EXPECT_TRUE(form->HelpHidden);
    EXPECT_EQ(form->tbHelp->text(), QStringLiteral("显示帮助"));
    EXPECT_FALSE(form->PMemo->isVisible());
    form->Image1Click();
    EXPECT_FALSE(form->HelpHidden);
    EXPECT_EQ(form->tbHelp->text(), QStringLiteral("屏蔽帮助"));
    EXPECT_TRUE(form->PMemo->isVisible());
}

TEST_F(WorkbookForm, ClosingClosesTheWorkbookAndFreesTheForm) {
    auto *form = openNew();
    // Closing only posts the deletion; sendPostedEvents runs it, after which the QPointer is null.
    QPointer<QWidget> alive(form);
    form->show();
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

TEST_F(WorkbookForm, PrintShowsTheSavedCopyNotLaterEdits) {
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        GTEST_SKIP() << "pdftotext missing";
    }
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("return.pdf"));
    // While the variable is set, printing goes to this PDF instead of a printer; it is cleared
    // once the preview returns.
    qputenv("QX_PRINT_PDF", pdf.toLocal8Bit());
    auto *form = openNew();
    fillRow(*form->Cell_BB, 10, QStringLiteral("支付境外代理费"), 2468.25);
    ASSERT_TRUE(form->fbSaveData(form->record(), false));
    // Typed after the save, so it must not appear in what is printed from the saved copy.
    form->Cell_BB->SetCellString(5, 10, 0, QStringLiteral("保存后修改"));

    QString previewFile, reportCode, reportName;
    bool printed = false;
    const bool shown = bt::withModal(
        [&] { EXPECT_TRUE(form->fbPrintData(QStringLiteral("02"), QStringLiteral("66"), bt::kSavedFile)); },
        [&](QDialog *dlg) {
            auto *view = qobject_cast<common::TFrm_BBView *>(dlg);
            ASSERT_NE(view, nullptr);
            previewFile = view->FileName;
            reportCode = view->ReportCode;
            reportName = view->ReportName;
            // The preview loads its file in FormActivate, which is called here only if that has
            // not happened yet.
            if (view->CeLL_View->GetFileName().isEmpty()) view->FormActivate();
            view->btnPrintClick();
            printed = true;
        });
    qunsetenv("QX_PRINT_PDF");
    ASSERT_TRUE(shown);
    ASSERT_TRUE(printed);
    // The preview's global pointer is cleared once the dialog is gone.
    EXPECT_EQ(common::Frm_BBView, nullptr);
    EXPECT_EQ(previewFile, savedPath());
    // The two codes passed to fbPrintData and sheet 0, run together.
    EXPECT_EQ(reportCode, QStringLiteral("02660"));
    EXPECT_EQ(reportName, QStringLiteral("营业税差额征税扣除项目明细申报表"));

    QProcess p;
    // -layout keeps table rows on single lines, and - sends the text to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(p.waitForFinished(-1));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral("营业税差额征税扣除项目明细申报表"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("支付境外代理费"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("2468.25"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("保存后修改")));
}

// A saved copy whose place cannot be named previews nothing, and says so.
TEST_F(WorkbookForm, PrintWithoutAUsableSavedCopyAnswersFalse) {
    auto *form = openNew();
    dialogs.clear();
    // A name that climbs out of its folder gives false and a single message naming the file.
    EXPECT_FALSE(form->fbPrintData(QStringLiteral("02"), QStringLiteral("66"), QStringLiteral("../x.dat")));
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("打印预览失败！\n原因：报表文件【../x.dat】的位置不可用")});
}

TEST_F(WorkbookForm, Screenshot) {
    writeFile(QStringLiteral("help/YYSCE/cellhelp0.txt"),
              gbk::encode(QStringLiteral("7【10【填写按规定可从营业额中扣除的项目金额。#13单位为元，保留两位小数。\r\n")));
    writeFile(QStringLiteral("policy/YYSCE/policy0.txt"),
              QStringLiteral("7【10【营业税暂行条例@yys.htm|实施细则@xz.htm【差额征税的扣除凭证须合法有效。\n").toUtf8());
    auto *form = openNew();
    fillRow(*form->Cell_BB, 10, QStringLiteral("支付给其他单位的代理费"), 1200.5);
    fillRow(*form->Cell_BB, 11, QStringLiteral("其它"), 300);
    form->Cell_BB->SetCellString(6, 11, 0, QStringLiteral("境外代理费"));
    form->setWindowTitle(QStringLiteral("营业税差额征税扣除项目明细申报表"));
    form->resize(1280, 720);
    form->show();
    form->Cell_BBSelChanged(1, 1, 7, 10);
    // Events are processed so that layout and painting finish before the grab.
    QCoreApplication::processEvents();
    const QImage shot = form->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    // Something is drawn: the picture is not one flat colour.
    const QRgb first = shot.pixel(shot.width() / 3, shot.height() / 4);
    bool varied = false;
    for (int y = 0; y < shot.height() && !varied; y += 7)
        for (int x = 0; x < shot.width() && !varied; x += 7) varied = shot.pixel(x, y) != first;
    EXPECT_TRUE(varied);
    // The picture is written only when QX_SHOTS_DIR is set, into that folder, which is made if
    // missing.
    const QByteArray dir = qgetenv("QX_SHOTS_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(QString::fromLocal8Bit(dir));
        shot.save(QString::fromLocal8Bit(dir) + QStringLiteral("/workbook_return.png"));
    }
}
