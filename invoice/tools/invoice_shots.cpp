// Pictures of the issue form (a filled and saved invoice on template 001, a filled freight
// invoice in a foreign currency on template 004), the template choice and the paper prompt.
// Usage: qx_invoice_shots <program folder> <out folder> (the program folder is a scratch copy: a
// sample taxpayer's invoice database is added to it).
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/cellview/TCell.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/db/Db.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/invoice/PrintHint.h"

#include <QLineEdit>
#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <cstdio>

using namespace qx;

namespace {

// Runs one statement and drops its result; used only for the fixed sample rows below.
void run(db::Connection &c, const QString &sql) { db::Query(c, sql).exec(); }

// Fills the freshly copied database for taxpayer 3702001001 (the number in the file name at 83):
// lookup tables, nine print templates, lot kind P7112 with its trades and items, two buyers and a
// lot of numbers 00000001 to 00000100.
void sample(db::Connection &c) {
    // Both tables are emptied before their inserts at 41 and 54, so those inserts hold the only
    // rows.
    run(c, QStringLiteral("delete from ZN_CURRENCYTYPE"));
    run(c, QStringLiteral("delete from ZN_PAYTYPE"));
    run(c, QStringLiteral("insert into CN_LOCKINVOICE (CUL_CURRENTUNLOCKDATE, CNLI_UNLOCKSTATUS) values ('2012-05-01 00:00:00', '2')"));
    run(c, QStringLiteral("insert into CN_CONFIRMLIST (RTP_ID, RTP_NAME, RTP_IDENTIFYID, INVOICE_DOT, BTO_ID, BTO_NAME, "
                          "INVOICE_LIMMIT, CCLS_SUMTOTAL, INVOICE_DOTNAME) values ('3702001001', 'Zelbar示例商贸有限公司', "
                          "'370200100000001', '01', '13702010000', 'Zelbar地方税务局第一分局', '2099-12-31', 10000, '本部开票点')"));
    run(c, QStringLiteral("insert into ZN_TRADETYPE (TT_CODE, TT_NAME) values ('10', '服务业')"));
    run(c, QStringLiteral("insert into ZN_ITEMTYPE (IT_CODE, IT_NAME) values ('012', '代理业'), ('013', '咨询业')"));
    // Trade 10 gets two items for P7112, with item 012 flagged IFdefault '1' and 013 '0'.
    run(c, QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE, IFdefault) values "
                          "('P7112', '10', '012', '0', '1'), ('P7112', '10', '013', '0', '0')"));
    run(c, QStringLiteral("insert into ZN_PAYTYPE (PAYTYPEID, PAYTYPENAME) values ('01', '现金'), ('02', '转帐')"));
    // Each template row names the sheet file it loads. Of the four linked to P7112 at 48, 004 is
    // the only one with both ZPT_IFWB and ZPT_IFHD set, and it is the one filled in foreign
    // currency further down.
    run(c, QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_IFWB, ZPT_IFHD, ZPT_CELLNAME) values "
                          "('001', '服务业统一发票', 0, 0, 'fp001.cll'), ('002', '服务业统一发票（外币）', 1, 0, 'fp002.cll'), "
                          "('003', '货运代理业发票', 0, 1, 'fp003.cll'), ('004', '货运代理业发票（外币）', 1, 1, 'fp004.cll'), "
                          "('009', '卷式发票', 0, 0, 'D_InvoiceMakeOut_RMB_JSJD.cll'), ('013', '代开发票', 0, 0, 'fp013.cll'), "
                          "('014', '房屋租赁发票', 0, 0, 'fp014.cll'), ('021', '拍卖服务发票', 0, 0, 'fp021.cll'), "
                          "('022', '车辆（船舶）交易服务发票', 0, 0, 'fp022.cll')"));
    // Only 001 to 004 are linked to P7112; the other five templates are shot by number in the loop
    // at the end.
    run(c, QStringLiteral("insert into CN_INVOICECODETOCELL (ZBI_INVOICECODE, ZPT_ID) values ('P7112', '001'), "
                          "('P7112', '002'), ('P7112', '003'), ('P7112', '004')"));
    run(c, QStringLiteral("insert into CN_HISTORYINVOICENAME (DH_INVOICENO, DH_INVOICENAME) values ('P7112', 'Zelbar市服务业统一发票')"));
    run(c, QStringLiteral("insert into ZN_TRADETYPE (TT_CODE, TT_NAME) values ('11', '交通运输业')"));
    run(c, QStringLiteral("insert into CN_INVOICEWRITE (CBI_INVOICECODE, TT_CODE, IT_CODE, MODEL_TYPE, IFdefault) values "
                          "('P7112', '11', '013', '1', '1')"));
    run(c, QStringLiteral("insert into ZN_CURRENCYTYPE (MCT_ID, MCT_NAME) values ('156', '人民币元'), ('840', '美元')"));
    run(c, QStringLiteral("insert into ZN_DICT_ENTITY values ('002', '青岛海川贸易有限公司', 1, '0'), ('002', '青岛远洋物流有限公司', 2, '0')"));
    run(c, QStringLiteral("insert into ZN_DICT_DETIAL values ('002', '青岛海川贸易有限公司', '370200100000009', '003', 1, '1')"));
    // Lot V1 holds 100 invoices, 00000001 to 00000100, with 00000001 as its current number;
    // CN_STOREBOOK at 60 records the same range.
    run(c, QStringLiteral("insert into CN_SELLLIST (CNSL_VOUCHERNUM, ZBI_INVOICECODE, ZIC_INVOICECODE, CNSL_NUM, "
                          "CNSL_INVOICENOSTART, CNSL_INVOICENOEND, CNSL_OPERATESTYLE, CNSL_CURRENTINVOICECODE, CNSL_USESIGN) "
                          "values ('V1', 'P7112', '237020900001', 100, '00000001', '00000100', '0', '00000001', '2')"));
    run(c, QStringLiteral("insert into CN_STOREBOOK (CNS_VOUCHERNUM, INVOICSERIAL, INVOICE_CODE, INVOICE_STARTCODE, "
                          "INVOICE_ENDCODE, INVOICE_NUM, USEFLAG) values ('S1', 'P7112', '237020900001', '00000001', '00000100', 100, 1)"));
}

}  // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Exit 2 means a usage error, and 1 means a setup failure, a failed picture or a failed save.
    if (argc < 3) {
        std::fprintf(stderr, "usage: qx_invoice_shots <program folder> <out folder>\n");
        return 2;
    }
    // The program folder is set before the settings reload and before the programPath call at 83
    // resolves the database path.
    setProgramFolder(QString::fromLocal8Bit(argv[1]));
    Settings::reload();
    const QString out = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(out)) {
        std::fprintf(stderr, "%s: cannot make %s\n", "invoice_shots", argv[2]);
        return 1;
    }
    // The dialogs object lives for the whole run; its collected messages are printed after the
    // save at 152.
    ui::ScriptedDialogs dialogs;

    common::TDM_DB dm;
    // The global points at a local that lives until main returns, so every form made below can use
    // it.
    common::DM_DB = &dm;
    // QFile::copy does not overwrite an existing file, so a second run on the same folder stops
    // here.
    if (!QFile::copy(common::emptyInvoiceDbPath(), programPath(QStringLiteral("DB/Tax_Invoice_3702001001.db")))) {
        std::fprintf(stderr, "invoice_shots: the invoice database cannot be made\n");
        return 1;
    }
    // The copy becomes the taxpayer's as an import makes it.
    dm.AC_Sys_InvoiceBeforeConnect(common::invoiceDbFileName(QStringLiteral("3702001001")), true);
    common::markInvoiceDbMade(dm.AC_Sys_Invoice());
    // The sample rows go in before LoadFromDB at 92, so the loaded data includes them.
    sample(dm.AC_Sys_Invoice());
    common::TInvoiceTrans trans(dm);
    trans.LoadFromDB();
    common::TUserRight user;
    user.SetUSERID(QStringLiteral("001"));
    user.SetUSERNAME(QStringLiteral("张会计"));

    // Five rounds of event processing let layout and paint events settle before the grab. Every
    // file gets a "wrote" or "FAILED" line.
    auto shoot = [&](QWidget *w, const QString &name) {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        const QString file = out + QLatin1Char('/') + name;
        const bool ok = w->grab().save(file);
        std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
        return ok;
    };
    // Each step is written as `step && ok` so the step always runs, even after an earlier failure.
    bool ok = true;

    // The template choice for the lot's kind.
    {
        // The chooser is scoped so it is destroyed before the issue form is made.
        invoice::TFrm_Wizard_SelectInvoiceCell_MAKEOUT chooser;
        ok = chooser.LoadCellInfo(QStringLiteral("P7112")) && ok;
        chooser.show();
        ok = shoot(&chooser, QStringLiteral("issue-template-choice.png")) && ok;
    }

    auto *form = new invoice::Tfm_InvoiceMakeOut(nullptr, &trans, &user);
    // ModelType must be set before PsetFormInit, which builds the sheet for that template.
    form->ModelType = QStringLiteral("001");
    form->PsetFormInit();
    form->SetDefaultTTAndITName(QStringLiteral("P7112"), QStringLiteral("001"), 1);
    cellview::TCell &c = *form->Cell_BB;
    // Writes the text and then calls the drop handler as a pick from a list would, so dependent
    // cells follow. Free-text cells use SetCellString alone.
    auto choose = [&](int col, int row, const QString &t) {
        c.SetCellString(col, row, 0, t);
        form->Cell_BBDropCellSelected(form->Cell_BB, col, row);
    };
    choose(4, 9, QStringLiteral("青岛海川贸易有限公司"));
    choose(7, 6, QStringLiteral("服务业"));
    choose(2, 11, QStringLiteral("代理业"));
    // Row 11 holds one item in columns 4 to 7 and another in columns 9 to 12; row 12 holds a third
    // in columns 4 to 7.
    c.SetCellString(4, 11, 0, QStringLiteral("报关代理服务费"));
    c.SetCellString(5, 11, 0, QStringLiteral("次"));
    c.SetCellDouble(6, 11, 0, 1500);
    c.SetCellDouble(7, 11, 0, 2);
    choose(2, 12, QStringLiteral("咨询业"));
    c.SetCellString(4, 12, 0, QStringLiteral("外贸咨询"));
    c.SetCellString(5, 12, 0, QStringLiteral("小时"));
    c.SetCellDouble(6, 12, 0, 300);
    c.SetCellDouble(7, 12, 0, 1.5);
    c.SetCellString(9, 11, 0, QStringLiteral("代收工本费"));
    c.SetCellString(10, 11, 0, QStringLiteral("份"));
    c.SetCellDouble(11, 11, 0, 12.5);
    c.SetCellDouble(12, 11, 0, 3);
    c.SetCellString(4, 19, 0, QStringLiteral("中国银行青岛分行"));
    c.SetCellString(11, 19, 0, QStringLiteral("6216600000001"));
    choose(4, 20, QStringLiteral("转帐"));
    c.SetCellString(4, 22, 0, QStringLiteral("五月代理费"));

    // Saved as the issue button does, without preparing the next invoice, so that the picture
    // shows the saved invoice with its two-dimensional code.
    form->Tfm_InvoiceMakeOutParent::btnSaveClick();
    bool saved = false;
    // If CheckCell rejects the sheet, saved stays false and the run exits 1 at 213.
    if (form->CheckCell()) {
        // The cells are copied into the three invoice records before SaveInvoice writes them.
        form->PSetValue(form->InvoiceInfo.get(), form->InvoiceItem.get(), form->InvoiceRepItem.get());
        saved = form->SaveInvoice();
    }
    // Any messages raised during the save are shown joined by '|'.
    std::printf("saved: %s %s\n", saved ? "yes" : "no", qPrintable(dialogs.messages().join(QLatin1Char('|'))));
    c.MoveToCell(4, 9);
    // The window state is cleared first so the explicit size at 155 applies.
    form->setWindowState(Qt::WindowNoState);
    form->resize(1240, 760);
    form->show();
    ok = shoot(form, QStringLiteral("issue-form.png")) && ok;

    // The paper prompt over the form.
    {
        // The hint is a child of the form, and its scope ends before the delete at 166. If the
        // form were deleted first, it would destroy the hint and the stack object would then be
        // destroyed a second time.
        invoice::Tfm_PrintHint hint(form);
        hint.edt_CurStartCode->setText(form->SourceStartNum);
        hint.show();
        ok = shoot(&hint, QStringLiteral("issue-paper-prompt.png")) && ok;
    }
    delete form;

    // A freight invoice in a foreign currency.
    form = new invoice::Tfm_InvoiceMakeOut(nullptr, &trans, &user);
    form->ModelType = QStringLiteral("004");
    form->PsetFormInit();
    cellview::TCell &w = *form->Cell_BB;
    auto pick = [&](int col, int row, const QString &t) {
        w.SetCellString(col, row, 0, t);
        form->Cell_BBDropCellSelected(form->Cell_BB, col, row);
    };
    pick(4, 9, QStringLiteral("青岛远洋物流有限公司"));
    w.SetCellString(11, 9, 0, QStringLiteral("370211200000456"));
    pick(7, 6, QStringLiteral("交通运输业"));
    pick(2, 11, QStringLiteral("咨询业"));
    w.SetCellString(4, 11, 0, QStringLiteral("海运费"));
    w.SetCellString(5, 11, 0, QStringLiteral("箱"));
    w.SetCellDouble(6, 11, 0, 850);
    w.SetCellDouble(7, 11, 0, 2);
    // The currency is picked at (11,18) and the rate 6.8312 is written at (4,18).
    pick(11, 18, QStringLiteral("美元"));
    w.SetCellDouble(4, 18, 0, 6.8312);
    w.SetCellString(5, 20, 0, QStringLiteral("中远之星/V.018"));
    w.SetCellDateTime(9, 20, 0, QStringLiteral("2012-05-08"));
    w.SetCellString(12, 20, 0, QStringLiteral("COSU1234567"));
    w.SetCellString(3, 21, 0, QStringLiteral("青岛"));
    w.SetCellString(8, 21, 0, QStringLiteral("釜山"));
    w.SetCellString(12, 21, 0, QStringLiteral("首尔"));
    pick(4, 24, QStringLiteral("现金"));
    // No save runs for this form, so CalculateAll fills the derived cells before the picture.
    w.CalculateAll();
    w.MoveToCell(4, 9);
    form->setWindowState(Qt::WindowNoState);
    form->resize(1240, 840);
    form->show();
    ok = shoot(form, QStringLiteral("issue-form-004.png")) && ok;
    delete form;

    // The templates with sheets of their own, as a new invoice shows them.
    for (const char *model : {"009", "013", "014", "021", "022"}) {
        form = new invoice::Tfm_InvoiceMakeOut(nullptr, &trans, &user);
        form->ModelType = QString::fromLatin1(model);
        form->PsetFormInit();
        form->setWindowState(Qt::WindowNoState);
        form->resize(1240, 840);
        form->show();
        // For example, model "009" gives issue-form-009.png.
        ok = shoot(form, QStringLiteral("issue-form-%1.png").arg(QString::fromLatin1(model))) && ok;
        delete form;
    }
    // The exit code is 0 only when every picture was written and the first invoice was saved.
    return ok && saved ? 0 : 1;
}
