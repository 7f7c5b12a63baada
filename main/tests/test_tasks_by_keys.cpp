// The operator's everyday tasks done by the keys alone, from the main window: each key goes to the
// control that has the focus (or to the modal window that runs), as the operator's keyboard sends
// it; the scripted dialogs answer the message boxes. What the task leaves behind is then read back
// from the database, the printed page, the exported file or the backup folder.
#include "keys_fixture.h"

#include "qx/Gbk.h"
#include "qx/Zip.h"
#include "qx/business/StampTax.h"
#include "qx/certgen/CertGen.h"
#include "qx/cellview/TCell.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/InvoiceVoid.h"
#include "qx/invoice/PrintHint.h"
#include "qx/invoice/stubrecord/StubRecordForms.h"
#include "qx/main/DeclNav.h"
#include "qx/main/DeclExportForm.h"
#include "qx/main/InvoiceNav.h"
#include "qx/main/SysManaNav.h"
#include "qx/main/Shell.h"
#include "qx/testing/Pdf417Scan.h"
#include "qx/testing/Support.h"
#include "qx/ui/AreaWindow.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QTemporaryDir>
#include <QTest>

using namespace qx::main;
using qx::cellview::TCell;

namespace tasks_by_keys_test {

const QString kPayer = QStringLiteral("Zelbar Harbour Trading");
// Typed through the input method, as the operator types Chinese.
const QString kItem = QStringLiteral("报关代理服务费");

class TasksByKeys : public KeysFixture {
protected:
    using KeysFixture::KeysFixture;
    void issuingTaxpayer(const QStringList &more = {});
    void issueByKeys(QString *code, QString *number);
};

// The kind's lot with template 001, the trade class and two item classes, and an operator who
// issues (and `more` rights).
void TasksByKeys::issuingTaxpayer(const QStringList &more) {
    invoiceTaxpayer();
    offerTemplates({QStringLiteral("001")});
    defaultTradeAndItem();
    execInv(QStringLiteral("insert into ZN_ITEMTYPE (IT_CODE,IT_NAME) values ('014','代理业')"));
    execInv(QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE,TT_CODE,IT_CODE,MODEL_TYPE,IFdefault) "
                           "values (:K,'10','014','0','0')"),
            {{QStringLiteral("K"), kind()}});
    operatorWith(QStringLiteral("1"), QStringList{QStringLiteral("003")} + more);
}

// Issue and print by keys: Ctrl+K opens the issue form on the kind's only template; the payer,
// the item's name, unit, price and number are typed into the sheet, the trade and the item class
// picked from their lists; Tab goes to "开票", Return issues, OK answers the question, and the
// paper prompt's "打印" is pressed by Return. The code and number the form showed.
void TasksByKeys::issueByKeys(QString *code, QString *number) {
    press(Qt::Key_K, Qt::ControlModifier);
    auto *form = last<qx::invoice::Tfm_InvoiceMakeOut>();
    ASSERT_NE(form, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    TCell *sheet = form->Cell_BB;
    ASSERT_EQ(focus(), sheet);
    *code = sheet->GetCellString(4, 7, 0);
    *number = sheet->GetCellString(4, 8, 0);
    ASSERT_FALSE(number->isEmpty());

    // The trade picked first: its pick lists its item classes.
    ASSERT_TRUE(cursorTo(sheet, 7, 6));
    ASSERT_TRUE(pick(QStringLiteral("服务业")));
    ASSERT_TRUE(cursorTo(sheet, 4, 9));
    type(kPayer);
    press(Qt::Key_Return);
    ASSERT_TRUE(cursorTo(sheet, 2, 11));
    ASSERT_TRUE(pick(QStringLiteral("代理业")));
    const struct {
        int col;
        QString text;
    } line[] = {{4, kItem}, {5, QStringLiteral("pc")}, {6, QStringLiteral("1500")}, {7, QStringLiteral("2")}};
    for (const auto &l : line) {
        ASSERT_TRUE(cursorTo(sheet, l.col, 11));
        type(l.text);
        press(Qt::Key_Tab);
    }
    EXPECT_EQ(sheet->GetCellString(4, 9, 0), kPayer);
    EXPECT_EQ(sheet->GetCellString(2, 11, 0), QStringLiteral("代理业"));

    ASSERT_TRUE(tabTo(form->btnSave));
    dialogs.clear();
    dialogs.queueButton(qx::ui::Ok);
    QString prompted;
    EXPECT_TRUE(withModal([&] { press(Qt::Key_Return); }, [&](QWidget *w) {
        auto *hint = qobject_cast<qx::invoice::Tfm_PrintHint *>(w);
        ASSERT_NE(hint, nullptr) << w->metaObject()->className();
        prompted = hint->edt_CurStartCode->text();
        if (tabTo(hint->btn_DOIT)) press(Qt::Key_Return);
        if (hint->isVisible()) hint->close();
    })) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(prompted, *number);
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("打印成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
}

// The invoice is stored under the number the form showed, and the printed page carries it.
TEST_F(TasksByKeys, AnInvoiceIsIssuedAndPrinted) {
    QTemporaryDir pdfDir;
    ASSERT_TRUE(pdfDir.isValid());
    qx::testing::ScopedEnv printTo{"QX_PRINT_PDF", pdfDir.path().toLocal8Bit()};
    issuingTaxpayer();
    ASSERT_EQ(focus(), mainFrm->Image2);
    QString code, number;
    ASSERT_NO_FATAL_FAILURE(issueByKeys(&code, &number));

    qx::db::Query q(inv(), QStringLiteral("select CUL_PAYNAME,CUL_SUMRMB from CN_UPINVOICEINFO where ZIC_INVOICECODE=:C and "
                                          "CUL_STARTNUM=:N"));
    q.bind(QStringLiteral("C"), code);
    q.bind(QStringLiteral("N"), number);
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text(QStringLiteral("CUL_PAYNAME")), kPayer);
    EXPECT_DOUBLE_EQ(q.number(QStringLiteral("CUL_SUMRMB")), 3000);
    const QStringList pdfs = QDir(pdfDir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    ASSERT_EQ(pdfs.size(), 1);
    const QString printed = qx::testing::pdfText(pdfDir.filePath(pdfs.front()));
    for (const QString &t : {code, number, kPayer, kItem,
                             QStringLiteral("3000.00")})
        EXPECT_TRUE(printed.contains(t)) << t.toStdString() << "\n" << printed.toStdString();
}

// Void by keys: the invoice just issued, then the panel's "发票作废" reached by Tab and opened by
// Return; in its list Tab goes to the rows, Space ticks the invoice, Tab and Return press "作废",
// OK answers the question, and in the read-only confirmation Return on "作废" voids it. The row
// stays, of type "2", with the operator and the day.
TEST_F(TasksByKeys, AnIssuedInvoiceIsVoided) {
    QTemporaryDir pdfDir;
    ASSERT_TRUE(pdfDir.isValid());
    qx::testing::ScopedEnv printTo{"QX_PRINT_PDF", pdfDir.path().toLocal8Bit()};
    issuingTaxpayer({QStringLiteral("006")});
    QString code, number;
    ASSERT_NO_FATAL_FAILURE(issueByKeys(&code, &number));
    press(Qt::Key_Escape);
    auto *panel = last<TFrm_InvoiceNav>();
    ASSERT_NE(panel, nullptr) << lastTarget().toStdString();
    ASSERT_TRUE(focus() && panel->isAncestorOf(focus())) << where().toStdString();
    ASSERT_TRUE(tabTo(panel->groupBar->item(QStringLiteral("发票开具"), QStringLiteral("发票作废"))));
    press(Qt::Key_Return);
    auto *list = last<qx::invoice::Tfm_InvDisable>();
    ASSERT_NE(list, nullptr) << lastTarget().toStdString() << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(list->rowCount(), 1);
    ASSERT_TRUE(tabTo(list->tgBB));
    press(Qt::Key_Space);
    ASSERT_TRUE(tabTo(list->btn_DOIT));
    dialogs.clear();
    dialogs.queueButton(qx::ui::Ok);
    bool confirmed = false;
    withModal([&] { press(Qt::Key_Return); }, [&](QWidget *w) {
        auto *confirm = qobject_cast<qx::invoice::Tfm_InvoiceDisableConfirm *>(w);
        if (confirm && tabTo(confirm->btnSave)) {
            confirmed = true;
            press(Qt::Key_Return);
        }
        if (w->isVisible()) w->close();
    });
    EXPECT_TRUE(confirmed) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("确认要作废发票代码是【%1】，发票号码是【%2】的发票信息吗？").arg(code, number),
                           QStringLiteral("作废成功！")}));
    qx::db::Query q(inv(), QStringLiteral("select CUL_INVOICETYPE,CUL_BLANKOUTUSER,CUL_BLANKOUTDATE from CN_UPINVOICEINFO"));
    q.open();
    ASSERT_EQ(q.rowCount(), 1);
    EXPECT_EQ(q.text(QStringLiteral("CUL_INVOICETYPE")), QStringLiteral("2"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTUSER")), QStringLiteral("001"));
    EXPECT_EQ(q.text(QStringLiteral("CUL_BLANKOUTDATE")), QStringLiteral("2012-05-10"));
    EXPECT_EQ(list->rowCount(), 0);
}

// A stub record by keys: the panel's "存根联补录" by Tab and Return, in its chooser "新增" on the
// issued stubs of the ticked template; in the form, the invoice date from its calendar (Alt+Down,
// Return), the trade, the issuing operator and the item class from their lists, the item's name
// typed; then the code, number, payer, price and number typed into the first entry and again
// into the second, reached by Tab; Tab to "保存" and Return saves it, OK answering the question.
// The record is stored as a stub of the lot, and its number is no longer in stock.
TEST_F(TasksByKeys, AStubRecordIsEnteredTwiceAndSaved) {
    issuingTaxpayer({QStringLiteral("009")});
    execInv(QStringLiteral("insert into U_USER (U_USERID,U_USERNAME,U_PASSWD,U_USERTYPE,U_USERSTATUS) "
                           "values ('001','张会计','','1','0')"));
    const QString code = QStringLiteral("144001100001"), number = QStringLiteral("00000010");
    press(Qt::Key_Tab);
    ASSERT_EQ(focus(), mainFrm->Image3);
    press(Qt::Key_Return);
    auto *panel = last<TFrm_InvoiceNav>();
    ASSERT_NE(panel, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(tabTo(panel->groupBar->item(QStringLiteral("发票开具"), QStringLiteral("存根联补录"))));
    bool chose = false;
    withModal([&] { press(Qt::Key_Return); }, [&](QWidget *w) {
        auto *chooser = qobject_cast<TFrm_Wizard_SelectInvoiceCell_stub *>(w);
        if (chooser && chooser->rb_Issued->isChecked() && tabTo(chooser->btn_Add)) {
            chose = true;
            press(Qt::Key_Return);
        }
        if (w->isVisible()) w->close();
    });
    ASSERT_TRUE(chose) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    auto *form = last<qx::invoice::TFrm_IssuedInvoiceStubRecord>();
    ASSERT_NE(form, nullptr) << lastTarget().toStdString() << dialogs.messages().join(QLatin1Char('|')).toStdString();
    qx::invoice::TInvoiceCell &e1 = *form->Entry1, &e2 = *form->Entry2;
    TCell *first = form->Cell_BB_1, *second = form->Cell_BB_2;
    ASSERT_EQ(focus(), first);

    const auto to = [&](TCell *sheet, const qx::invoice::TCellInfo &at) { return cursorTo(sheet, at.Col, at.Row); };
    ASSERT_TRUE(to(first, e1.GetPos_MakeOutDate()));
    press(Qt::Key_Down, Qt::AltModifier);
    auto *calendar = form->findChild<QCalendarWidget *>(QStringLiteral("qx_calendar"));
    ASSERT_TRUE(calendar && focus() && calendar->isAncestorOf(focus())) << where().toStdString();
    const QString day = calendar->selectedDate().toString(QStringLiteral("yyyy-MM-dd"));
    press(Qt::Key_Return);
    ASSERT_EQ(focus(), first);
    const struct {
        qx::invoice::TCellInfo at;
        QString entry;
    } picks[] = {{e1.GetPos_TtName(), QStringLiteral("服务业")},
                 {e1.GetPos_InvoiceUserName(), QStringLiteral("张会计")},
                 {e1.GetPos_ItName(1), QStringLiteral("代理业")}};
    for (const auto &p : picks) {
        ASSERT_TRUE(to(first, p.at));
        ASSERT_TRUE(pick(p.entry));
    }
    ASSERT_TRUE(cursorTo(first, 4, 11));
    type(kItem);
    press(Qt::Key_Return);
    // The invoice's own values, keyed into each entry in turn.
    for (auto [sheet, entry] : {std::pair{first, &e1}, std::pair{second, &e2}}) {
        if (sheet == second) {
            ASSERT_TRUE(tabTo(second));
        }
        const struct {
            qx::invoice::TCellInfo at;
            QString text;
        } typed[] = {{entry->GetPos_CurCode(), code},
                     {entry->GetPos_CurNum(), number},
                     {entry->GetPos_PayName(), kPayer},
                     {entry->GetPos_Price(1), QStringLiteral("88")},
                     {entry->GetPos_Num(1), QStringLiteral("1")}};
        for (const auto &t : typed) {
            ASSERT_TRUE(to(sheet, t.at));
            type(t.text);
            press(Qt::Key_Return);
        }
    }
    ASSERT_TRUE(tabTo(form->btnSave));
    dialogs.clear();
    dialogs.queueButton(qx::ui::Ok);
    press(Qt::Key_Return);

    qx::db::Query q(inv(), QStringLiteral("select ZBI_INVOICECODE,CUL_IFPATCHINVOICE,CUL_SUMRMB,CUL_PAYNAME,CUL_INVOICEDATE "
                                          "from CN_UPINVOICEINFO where ZIC_INVOICECODE=:C and CUL_STARTNUM=:N"));
    q.bind(QStringLiteral("C"), code);
    q.bind(QStringLiteral("N"), number);
    q.open();
    ASSERT_EQ(q.rowCount(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(q.text(QStringLiteral("ZBI_INVOICECODE")), kind());
    EXPECT_EQ(q.text(QStringLiteral("CUL_IFPATCHINVOICE")), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(q.number(QStringLiteral("CUL_SUMRMB")), 88);
    EXPECT_EQ(q.text(QStringLiteral("CUL_PAYNAME")), kPayer);
    EXPECT_TRUE(q.text(QStringLiteral("CUL_INVOICEDATE")).startsWith(day)) << q.text(QStringLiteral("CUL_INVOICEDATE")).toStdString();
    EXPECT_EQ(qx::common::TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code, number, inv()), 0);
    EXPECT_EQ(qx::common::TInvoiceCommonClass::CheckInvoiceEnabled(kind(), code, QStringLiteral("00000011"), inv()), 1);
}

// A return saved by keys: the declaration entry by Tab and Return, the panel's "印花税申报" by Tab
// and Return; in its assessed grid the income, the expense and the deduction typed, each
// ended by Return and the next cell reached by the arrows; Tab to the tool button "保存" and
// Return saves (Yes to the period's question), and Return on "退出" closes the form without a
// question. The data file holds the typed amounts and what the form computed from them.
TEST_F(TasksByKeys, AReturnIsSavedAndClosedByItsToolButtons) {
    installProgramFiles();
    addBatch(QStringLiteral("000000000000009"), QStringLiteral("2024-3"));
    GTrans->SetYHSSBFS(QStringLiteral("1"));
    const QStringList assessed[9] = {{"01"}, {"购销合同"}, {"0101"}, {"销售收入"}, {"0.8"},
                                     {"0102"}, {"采购支出"}, {"0.5"}, {"0.001"}};
    for (int i = 0; i < 9; ++i) GTrans->StampHD[i] = assessed[i];
    ASSERT_EQ(focus(), mainFrm->Image2);
    press(Qt::Key_Return);
    auto *panel = last<TFrm_Nav>();
    ASSERT_NE(panel, nullptr) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(tabTo(panel->groupBar->item(QStringLiteral(" 申 报 表"), QStringLiteral("印花税申报"))));
    press(Qt::Key_Return);
    auto *form = last<qx::business::TFrmYHSSB>();
    ASSERT_NE(form, nullptr) << lastTarget().toStdString() << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(focus() && form->isAncestorOf(focus())) << where().toStdString();
    QTableWidget *grid = form->tsHDSBB;
    ASSERT_EQ(grid->rowCount(), 1);
    ASSERT_TRUE(tabTo(grid));
    // Columns counted from 1 as the return names them: income, expense, deduction.
    for (const auto &[col, text] : {std::pair{3, QStringLiteral("1000")}, std::pair{7, QStringLiteral("500")},
                                    std::pair{13, QStringLiteral("0.05")}}) {
        ASSERT_TRUE(currentTo(grid, 0, col - 1));
        type(text);
        press(Qt::Key_Return);
    }
    EXPECT_EQ(form->hdCell(10, 1), QStringLiteral("1050.00"));
    ASSERT_TRUE(tabTo(form->btnSave));
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    press(Qt::Key_Return);
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("请确认您申报的所属期限是否正确?"), QStringLiteral("保存成功!")}));
    QFile saved(qx::programPath(QStringLiteral("OutFile/%1/YHSHDXX%2.dat").arg(qybh(), qx::common::GsSBRQ)));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << saved.fileName().toStdString();
    const QString text = QString::fromLocal8Bit(saved.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("*01,0101,1000.00,0.8,800.00,0102,500.00,0.5,250.00,1050.00,0.001,1.05,0.05,1.00")))
        << text.toStdString();

    const QPointer<QWidget> alive(form);
    ASSERT_TRUE(tabTo(form->btnClose));
    dialogs.clear();
    press(Qt::Key_Return);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(dialogs.messages().isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
}

// A backup by keys: Tab to the exit entry and Return, Yes to leaving and Yes to the backup the
// exit offers. The backup folder holds the main database as written before the exit, closed
// and readable, and the saved returns.
TEST_F(TasksByKeys, TheBackupIsMadeOnLeavingByKeys) {
    QTemporaryDir backup;
    ASSERT_TRUE(backup.isValid());
    exec(mdb->AC_Sys(), QStringLiteral("delete from BkupInfo"));
    exec(mdb->AC_Sys(), QStringLiteral("insert into BkupInfo (BackupPath,DataBackupPath) values ('x',:P)"),
         {{QStringLiteral("P"), backup.path()}});
    addTaxpayer(QStringLiteral("T7"), QStringLiteral("备份前写入"), QString());
    const QString saved = QStringLiteral("OutFile/%1/2024-03/YHSHDXX20243.dat").arg(qybh());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(qx::programPath(saved)).path()));
    {
        QFile f(qx::programPath(saved));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write("*01,0101,1000.00"), 16);
    }
    ASSERT_TRUE(tabTo(mainFrm->Image9));
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    dialogs.queueButton(qx::ui::Yes);
    press(Qt::Key_Return);
    const QString copy = backup.path() + QLatin1Char('/') + QFileInfo(qx::programFolder()).fileName();
    EXPECT_EQ(dialogs.messages(), (QStringList{QStringLiteral("您确认退出系统吗？"), QStringLiteral("您确定要备份？"),
                                               QStringLiteral("备份完毕，备份到：") + copy}));
    EXPECT_TRUE(qx::main::terminationRequested());
    QFile copied(copy + QLatin1Char('/') + saved);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), QByteArray("*01,0101,1000.00"));
    qx::db::Connection main;
    main.open(copy + QStringLiteral("/DB/taxdb.db"), qx::testing::TempProgramFolder::taxdbKey());
    EXPECT_EQ(scalar(main, QStringLiteral("select RTP_NAME from R_TAXPAYER where RTP_ID='T7'")).toString(),
              QStringLiteral("备份前写入"));
}

#ifndef QX_SECOND_LIBRARY
// The export's own folder is typed in the full build; the second build writes to a mounted volume
// the operator chooses from a list.
class ExportByKeys : public TasksByKeys {
protected:
    ExportByKeys() : TasksByKeys(qx::testing::ClientSetup().withCertificates()) {}
};

// An export by keys: an invoice issued by keys, then the system entry by Tab and Return, the
// panel's "当期数据介质导出" by Tab and Return; in the form the invoice data ticked by Space, the
// folder typed, Tab to "导出" and Return, Yes to the lock's question. The file, deciphered with
// the bureau's key, lists the invoice, and the client is locked.
TEST_F(ExportByKeys, TheInvoicesAreExportedByKeys) {
    QTemporaryDir pdfDir, target;
    ASSERT_TRUE(pdfDir.isValid() && target.isValid());
    qx::testing::ScopedEnv printTo{"QX_PRINT_PDF", pdfDir.path().toLocal8Bit()};
    issuingTaxpayer({QStringLiteral("018")});
    QString code, number;
    ASSERT_NO_FATAL_FAILURE(issueByKeys(&code, &number));
    press(Qt::Key_Escape);
    ASSERT_TRUE(tabTo(mainFrm->Image8));
    press(Qt::Key_Return);
    auto *panel = last<TFrm_SysManaNav>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(tabTo(panel->groupBar->item(QStringLiteral("数据导出"), QStringLiteral("当期数据介质导出"))));
    press(Qt::Key_Return);
    auto *form = last<TFrm_CurrentTransDataExp>();
    ASSERT_NE(form, nullptr) << lastTarget().toStdString() << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(tabTo(form->InvoiceCheckBox));
    press(Qt::Key_Space);
    ASSERT_TRUE(form->InvoiceCheckBox->isChecked());
    ASSERT_TRUE(tabTo(form->edt_DirPath));
    press(Qt::Key_A, Qt::ControlModifier);
    type(target.path());
    ASSERT_TRUE(tabTo(form->btnexp));
    dialogs.clear();
    dialogs.queueButton(qx::ui::Yes);
    press(Qt::Key_Return);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("导出成功！")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    QFile file(target.path() + QStringLiteral("/U_%1_0007_InvoiceInfo.zip").arg(qybh()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QByteArray zip = qx::certgen::Bureau(qx::certgen::devIdentity()).openEnvelope(file.readAll());
    std::vector<qx::zip::Entry> members;
    ASSERT_TRUE(qx::zip::read(zip, members, qx::zip::Limits{}));
    QString listed;
    for (const qx::zip::Entry &m : members)
        if (m.name == qybh() + QStringLiteral("_InvoiceInfo.xml")) listed = qx::gbk::decode(m.data);
    EXPECT_TRUE(listed.contains(QStringLiteral("FPHM=\"%1\"").arg(number))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(kPayer)) << listed.toStdString();
    EXPECT_EQ(invScalar(QStringLiteral("select CNLI_UNLOCKSTATUS from CN_LOCKINVOICE")).toString(), QStringLiteral("1"));
}
#endif

}  // namespace tasks_by_keys_test
