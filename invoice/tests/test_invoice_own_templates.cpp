// Templates 009 (the roll invoice), 013 (issued for another payee, with tax cells) and 014 (a
// rental invoice with the lessee): the roll form's save / print / next buttons, saving and showing
// a stored invoice, external data, emptying, and the leaving checks of their own cells.
#include "IssueFormSupport.h"

#include "qx/cell/Workbook.h"

#include <QAction>

using namespace qx;
using namespace qx::invoice;

namespace {

// Fixture for templates 009, 013 and 014, with the own templates added after the base setup.
// reopen gives each case a fresh sheet, and stored reads one head column by template code.
class OwnTemplatesTest : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        addOwnTemplates();
    }
    void reopen(const QString &model) {
        delete form.data();
        openForm(model);
    }
    // Puts the cursor on (col, row), writes the text, then tries to leave to the row below.
    bool leave(int col, int row, const QString &value) {
        sheet().MoveToCell(col, row);
        put(col, row, value);
        // Messages are cleared after writing so that only those raised by the move are seen.
        dialogs.clear();
        sheet().MoveToCell(col, row + 1);
        // True when the cursor left the row; a rejected check keeps it there.
        return sheet().GetCurrentRow() != row;
    }
    QVariant stored(const QString &column, const QString &model) {
        // The column text goes into the SQL as is, so callers can ask for count(*); the template
        // code is bound as :M.
        return scalar(QStringLiteral("select ") + column + QStringLiteral(" from CN_UPINVOICEINFO where CUL_MODELTYPE=:M"),
                      {{QStringLiteral("M"), model}});
    }
};

}  // namespace

TEST_F(OwnTemplatesTest, TheRollFormSavesThenPrintsOnceThenGoesOn) {
    // The clock is fixed and the print type set before the form opens.
    setNow(QDateTime(QDate(2012, 5, 10), QTime(10, 0)));
    ASSERT_TRUE(common::TInvoiceCommonClass::SetSystemSetInfo(inv(), QStringLiteral("PrintType"), QStringLiteral("TM-U220D")));
    openForm(QStringLiteral("009"));
    // 009 hides the shared save button and shows its own save and next buttons; print stays
    // disabled until a save.
    EXPECT_TRUE(form->btnSave->isHidden());
    EXPECT_FALSE(form->btn_Save->isHidden());
    EXPECT_FALSE(form->btn_Next->isHidden());
    EXPECT_FALSE(form->btn_Print->isEnabled());
    EXPECT_EQ(text(3, 24), code());
    EXPECT_EQ(text(3, 25), QStringLiteral("00000001"));
    EXPECT_EQ(text(3, 21), QStringLiteral("Zelbar示例商贸有限公司"));
    EXPECT_EQ(text(6, 23), QStringLiteral("本部开票点"));
    EXPECT_EQ(text(9, 23), QStringLiteral("001"));

    // Ctrl+P does nothing before a save.
    form->act3Execute();
    // Printing before a save sent no raw printer job.
    EXPECT_TRUE(raw.jobs.isEmpty());

    fill009();
    // fill009's choices put their codes beside the names: trade class 10 at (9,9), item class 013
    // at (9,11) and payment type 01 at (9,20).
    EXPECT_EQ(text(9, 9), QStringLiteral("10"));
    EXPECT_EQ(text(9, 11), QStringLiteral("013"));
    EXPECT_EQ(text(9, 20), QStringLiteral("01"));
    // act1Execute saves without a paper prompt, and the success message is the last dialog.
    form->act1Execute();
    ASSERT_EQ(stored(QStringLiteral("count(*)"), QStringLiteral("009")).toInt(), 1) << dialogs.messages().join('|').toStdString();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("保存成功！"));
    EXPECT_EQ(stored(QStringLiteral("CUL_PAYNAME"), QStringLiteral("009")).toString(), QStringLiteral("零售顾客"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMRMB"), QStringLiteral("009")).toDouble(), 88.0);
    EXPECT_EQ(stored(QStringLiteral("CUL_STARTNUM"), QStringLiteral("009")).toString(), QStringLiteral("00000001"));
    // The item row is stored with its item class code in IT_CODE.
    EXPECT_EQ(scalar(QStringLiteral("select CULS_FOOTITEM || '/' || IT_CODE from CN_UPINVOICEINFO_ITEM")).toString(),
              QStringLiteral("咨询服务/013"));
    // The store book's next start number moves on to 00000002, while the sheet still shows the
    // saved number.
    EXPECT_EQ(scalar(QStringLiteral("select INVOICE_STARTCODE from CN_STOREBOOK")).toString(), QStringLiteral("00000002"));
    // After a save, print is enabled and save disabled, so the same invoice cannot be saved twice.
    EXPECT_TRUE(form->btn_Print->isEnabled());
    EXPECT_FALSE(form->btn_Save->isEnabled());
    EXPECT_EQ(text(3, 25), QStringLiteral("00000001"));  // the saved invoice stays on the sheet

    // Print once: paper prompt, pre-feed, the roll, cut.
    {
        ModalScript script;
        // The script answers the paper prompt expecting invoice 00000001, and done() confirms that
        // every scripted dialog came.
        script.paper(true, QStringLiteral("00000001"));
        form->act3Execute();
        EXPECT_TRUE(script.done());
    }
    // One print gives two raw printer jobs and one PDF. The PDF's text is searched for payer,
    // item, number and invoicing point.
    EXPECT_EQ(raw.jobs.size(), 2);
    ASSERT_EQ(pdfs().size(), 1);
    const QString printed = pdfText(pdfs().front());
    for (const char *t : {"零售顾客", "咨询服务", "00000001", "本部开票点"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << "\n" << printed.toStdString();
    EXPECT_FALSE(form->btn_Print->isEnabled());
    // A second print does nothing, and the job count stays at 2.
    form->act3Execute();
    EXPECT_EQ(raw.jobs.size(), 2);

    // Next invoice.
    form->act4Execute();
    EXPECT_EQ(text(3, 25), QStringLiteral("00000002"));
    EXPECT_TRUE(text(4, 7).isEmpty());
    EXPECT_TRUE(text(3, 11).isEmpty());
    EXPECT_TRUE(form->btn_Save->isEnabled());
    EXPECT_FALSE(form->btn_Print->isEnabled());
}

TEST_F(OwnTemplatesTest, OfficeAndRentalTemplatesSaveAndShowTheirCells) {
    // Both templates run the same steps. Several head cells, such as company, tax office and
    // payment type, sit two rows lower in 013 than in 014, which the f013 row choices follow.
    for (const QString &model : {QStringLiteral("013"), QStringLiteral("014")}) {
        SCOPED_TRACE(model.toStdString());
        const bool f013 = model == QLatin1String("013");
        reopen(model);
        EXPECT_EQ(text(4, f013 ? 21 : 19), QStringLiteral("Zelbar示例商贸有限公司"));
        EXPECT_EQ(text(4, f013 ? 24 : 22), QStringLiteral("Zelbar地方税务局第一分局"));
        fill013or014(model);
        ModalScript script;
        script.paper(true);
        form->btnSaveClick();
        // If no invoice was stored, the dialog messages are printed to show why.
        ASSERT_EQ(stored(QStringLiteral("count(*)"), model).toInt(), 1) << dialogs.messages().join('|').toStdString();
        expectScannedCode(stored(QStringLiteral("CUL_BANKCODE"), model).toString());
        EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMRMB"), model).toDouble(), 3200.0);
        EXPECT_EQ(stored(QStringLiteral("CUL_HOUSEADDR"), model).toString(),
                  f013 ? QStringLiteral("代开业务") : QStringLiteral("市南区香港中路1号"));
        // 013 stores the other payee in CUL_RECVNAME and the company in CUL_REPRTPNAME. 014 stores
        // them the other way round, with the lessee in CUL_REPRTPNAME beside its type.
        if (f013) {
            EXPECT_EQ(stored(QStringLiteral("CUL_RECVNAME"), model).toString(), QStringLiteral("实际收款人"));
            EXPECT_EQ(stored(QStringLiteral("CUL_REPRTPNAME"), model).toString(), QStringLiteral("Zelbar示例商贸有限公司"));
            // 176 matches 5.5% of the 3200 total.
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_TAXTOTAL"), model).toDouble(), 176.0);
            EXPECT_EQ(stored(QStringLiteral("CUL_TAXID"), model).toString(), QStringLiteral("WS20120501"));
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_TAXBIT"), model).toDouble(), 5.5);
        } else {
            EXPECT_EQ(stored(QStringLiteral("CUL_REPRTPNAME"), model).toString(), QStringLiteral("承租人甲"));
            EXPECT_EQ(stored(QStringLiteral("CUL_RECVNAME"), model).toString(), QStringLiteral("Zelbar示例商贸有限公司"));
            EXPECT_EQ(stored(QStringLiteral("CUL_REPRTPTYPE"), model).toString(), QStringLiteral("企业"));
        }
        // The next invoice starts from an empty block and without the code picture.
        EXPECT_TRUE(text(5, 13).isEmpty());
        EXPECT_TRUE(text(5, 14).isEmpty());
        EXPECT_TRUE(text(4, 10).isEmpty());
        EXPECT_EQ(sheet().workbook().cellImage(9, 7, 0).index, -1);

        const QString fileCode = stored(QStringLiteral("CUL_FILECODE"), model).toString();
        reopen(model);
        // The stored invoice is loaded into a newly opened sheet of the same template.
        form->SetCellRecord(fileCode);
        // The date a message about the stored invoice names is the date as stored.
        EXPECT_EQ(form->SourceInvoiceDate, stored(QStringLiteral("CUL_INVOICEDATE"), model).toString());
        // (4,10) holds the other payee for 013 and the lessee for 014.
        EXPECT_EQ(text(4, 10), f013 ? QStringLiteral("实际收款人") : QStringLiteral("承租人甲"));
        EXPECT_EQ(text(4, f013 ? 21 : 19), QStringLiteral("Zelbar示例商贸有限公司"));
        EXPECT_EQ(text(2, 14), QStringLiteral("咨询业"));
        EXPECT_EQ(text(8, 14), QStringLiteral("每月"));
        EXPECT_DOUBLE_EQ(sheet().GetCellDouble(11, 14, 0), 200.0);
        EXPECT_EQ(text(4, f013 ? 23 : 21), QStringLiteral("现金"));
        // The stored codes beside their names, though the reader writes each code first.
        EXPECT_FALSE(stored(QStringLiteral("CUL_TID"), model).toString().isEmpty());
        EXPECT_EQ(text(14, 6), stored(QStringLiteral("CUL_TID"), model).toString());
        EXPECT_EQ(text(14, f013 ? 23 : 21), stored(QStringLiteral("CUL_PAYTYPE"), model).toString());
        if (f013) {
            // The tax rate cell is checked only in 013.
            EXPECT_DOUBLE_EQ(sheet().GetCellDouble(11, 20, 0), 5.5);
        }
    }
}

TEST_F(OwnTemplatesTest, ExternalDataRecordsFillTheirOwnCells) {
    // One external record K1 with an empty payment type, plus one item row under the same key.
    insert(QStringLiteral("CN_INVOICEINFOMODEINFO"),
           {"CIMI_FILECODE", "CIMI_PAYNAME", "CIMI_PAYCODE", "CIMI_MEMO", "CIMI_PAYBANK", "CIMI_PAYACCOUNT",
            "CIMI_PAYTYPE", "CIMI_HOUSEADDR", "CIMI_TAXTOTAL", "CIMI_TAXBIT", "CIMI_REPRTPNAME", "CIMI_REPRTPCODE",
            "CIMI_REPRTPTYPE", "CIMI_TAXID", "CIMI_RECVNAME", "CIMI_RECVCODE"},
           {{"K1", QStringLiteral("外部付款方"), "370211200000789", QStringLiteral("外部备注"), QStringLiteral("工商银行"),
             "9558", "", QStringLiteral("外部地址"), 12.5, 3, QStringLiteral("外部承租人"), "370211200000001",
             QStringLiteral("个人"), "WS1", QStringLiteral("外部收款人"), "370211200000002"}});
    insert(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM"),
           {"CIMI_FILECODE", "CIMII_FOOTITEM", "CIMII_UNIT", "CIMII_PRICE", "CIMII_NUM", "CIMII_PAYLIMIT",
            "CIMII_RECVTIME", "CIMII_FOOTSUMRMB"},
           {{"K1", QStringLiteral("外部项目"), QStringLiteral("件"), 9.5, 2, QStringLiteral("标准"), QStringLiteral("五月"), 19}});
    // 009 keeps its payment type when the record has none; 013 and 014 write the empty one.
    reopen(QStringLiteral("009"));
    // A payment type is written first so the test can see whether loading keeps it.
    put(3, 20, QStringLiteral("现金"));
    form->SetCellRecord_KPSJ(QStringLiteral("K1"));
    EXPECT_EQ(text(4, 7), QStringLiteral("外部付款方"));
    EXPECT_EQ(text(5, 8), QStringLiteral("370211200000789"));
    EXPECT_EQ(text(3, 19), QStringLiteral("外部备注"));
    EXPECT_EQ(text(3, 11), QStringLiteral("外部项目"));
    // The item's price 9.5 lands at (6,11) in the 009 block.
    EXPECT_DOUBLE_EQ(sheet().GetCellDouble(6, 11, 0), 9.5);
    EXPECT_EQ(text(3, 20), QStringLiteral("现金"));
    for (const QString &model : {QStringLiteral("013"), QStringLiteral("014")}) {
        SCOPED_TRACE(model.toStdString());
        const bool f013 = model == QLatin1String("013");
        reopen(model);
        // The payment cell is at row 23 in 013 and row 21 in 014.
        put(4, f013 ? 23 : 21, QStringLiteral("现金"));
        form->SetCellRecord_KPSJ(QStringLiteral("K1"));
        // The record's empty payment type overwrote the written one.
        EXPECT_TRUE(text(4, f013 ? 23 : 21).isEmpty());
        EXPECT_EQ(text(4, 11), QStringLiteral("外部地址"));
        EXPECT_EQ(text(5, 13), QStringLiteral("外部项目"));
        EXPECT_EQ(text(8, 13), QStringLiteral("标准"));
        // The amount 19 is taken from the record as given, which equals 9.5 × 2.
        EXPECT_DOUBLE_EQ(sheet().GetCellDouble(11, 13, 0), 19.0);
        EXPECT_EQ(text(4, 10), f013 ? QStringLiteral("外部收款人") : QStringLiteral("外部承租人"));
        // 013 takes the tax total and tax id, while 014 takes the lessee type at (4,23) instead.
        if (f013) {
            EXPECT_DOUBLE_EQ(sheet().GetCellDouble(11, 19, 0), 12.5);
            EXPECT_EQ(text(4, 20), QStringLiteral("WS1"));
        } else {
            EXPECT_EQ(text(4, 23), QStringLiteral("个人"));
        }
    }
}

TEST_F(OwnTemplatesTest, LeavingChecksOfTheirOwnCells) {
    const QString fullWidth = QStringLiteral("３７０２１１２０００００７７７");
    struct Case {
        const char *model;
        int col, row;
        QString value;
        const char *message;  // nullptr: the move is allowed
    };
    // Each case gives a template, a cell, the text and the expected message; nullptr means leaving
    // is allowed. 013's payee number accepts full-width digits, while 009 and 014 reject them. In
    // 013, seven full-width digits are 14 bytes and fail, while eight, at 16 bytes, pass.
    const Case cases[] = {
        {"009", 5, 8, QStringLiteral("37021120000045"), "付款方纳税人识别号应该是15位以上！"},
        {"009", 5, 8, QStringLiteral("370211200000456"), nullptr},
        {"009", 5, 8, QString(), nullptr},
        {"009", 5, 8, fullWidth, "付款方纳税人识别号不能含有全角字!"},
        {"009", 11, 9, QStringLiteral("1234"), nullptr},
        {"013", 11, 10, QStringLiteral("37021120000045"), "收款方纳税人识别号应该是15位以上！"},
        {"013", 11, 10, fullWidth, nullptr},
        // The length counts GBK bytes: eight full-width digits are sixteen bytes.
        {"013", 11, 10, fullWidth.left(8), nullptr},
        {"013", 11, 10, QStringLiteral("３７０２１１２"), "收款方纳税人识别号应该是15位以上！"},
        {"013", 11, 9, QStringLiteral("37021120000045"), "付款方纳税人识别号应该是15位以上！"},
        {"014", 11, 10, fullWidth, "承租方纳税人识别号不能含有全角字!"},
        {"014", 11, 10, QStringLiteral("37021120000045"), "承租方纳税人识别号应该是15位以上！"},
        {"014", 11, 10, QStringLiteral("370211200000456"), nullptr},
    };
    for (const Case &c : cases) {
        const QString model = QString::fromLatin1(c.model);
        // A form is opened when none is open or the template differs, so consecutive cases of one
        // template share a sheet.
        if (!form || form->ModelType != model) reopen(model);
        const bool moved = leave(c.col, c.row, c.value);
        // The label names template and cell so that a failure shows which case broke.
        const std::string what = model.toStdString() + " " + std::to_string(c.col) + "," + std::to_string(c.row);
        if (!c.message) {
            EXPECT_TRUE(moved) << what;
            EXPECT_TRUE(dialogs.messages().isEmpty()) << what;
            continue;
        }
        EXPECT_FALSE(moved) << what;
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << what;
        // A rejected value is taken out of the cell, so the next case on that cell starts empty.
        EXPECT_TRUE(text(c.col, c.row).isEmpty()) << what;
    }
}

TEST_F(OwnTemplatesTest, TradeClassChoiceRenewsTheItemClassesOfTheBlock) {
    // Each tuple gives the template, the trade class cell's column and row, the column where codes
    // are written and the first row of the five-row item block: rows 11 to 15 in 009 and 13 to 17
    // in 013.
    for (const auto &[model, tradeCol, tradeRow, codeCol, first] :
         {std::tuple{"009", 7, 9, 9, 11}, std::tuple{"013", 7, 6, 14, 13}}) {
        SCOPED_TRACE(model);
        reopen(QString::fromLatin1(model));
        // Text in the block's last row shows whether a new trade class empties the whole block.
        put(2, first + 4, QStringLiteral("旧的"));
        choose(tradeCol, tradeRow, QStringLiteral("服务业"));
        // The chosen trade class's code 10 is written in the code column on the trade class row.
        EXPECT_EQ(text(codeCol, tradeRow), QStringLiteral("10"));
        for (int r = first; r < first + 5; ++r)
            EXPECT_EQ(sheet().workbook().inputRule(2, r, 0).dropItems,
                      (QStringList{QStringLiteral("代理业"), QStringLiteral("咨询业")}));
        // The block's five item classes each write their code on their own row; the row below
        // the block writes none.
        for (int r = first; r < first + 5; ++r)
            EXPECT_EQ(sheet().workbook().dropCodeCell(2, r, 0), (qx::cell::CellAddress{codeCol, r, 0})) << r;
        // dropCodeCell gives no code cell for the row just past the block.
        EXPECT_EQ(sheet().workbook().dropCodeCell(2, first + 5, 0), std::nullopt);
        EXPECT_TRUE(text(2, first + 4).isEmpty());
        // A trade class without allowed items leaves the item classes without choices.
        choose(tradeCol, tradeRow, QStringLiteral("交通运输业"));
        // With no allowed items, the first item row's list is empty.
        EXPECT_TRUE(sheet().workbook().inputRule(2, first, 0).dropItems.isEmpty());
    }
}

// A stored invoice whose item class the dictionary no longer names is shown with the code alone;
// another trade class chosen then empties that code with the rest of the block, so that the saved
// invoice carries no item of the trade left.
TEST_F(OwnTemplatesTest, TradeClassChoiceEmptiesAnItemCodeShownWithoutItsName) {
    reopen(QStringLiteral("013"));
    // The invoice is filled and saved with printing, so a stored record with item class 013
    // exists.
    fill013or014(QStringLiteral("013"));
    ModalScript script;
    script.paper(true);
    form->btnSaveClick();
    const QString fileCode = stored(QStringLiteral("CUL_FILECODE"), QStringLiteral("013")).toString();
    ASSERT_FALSE(fileCode.isEmpty()) << dialogs.messages().join('|').toStdString();
    // Removing item class 013 from the dictionary leaves the stored code without a name.
    exec(QStringLiteral("delete from ZN_ITEMTYPE where IT_CODE='013'"));
    reopen(QStringLiteral("013"));
    form->SetCellRecord(fileCode);
    // The name cell comes back empty while the code 013 is still shown at (14,14).
    ASSERT_TRUE(text(2, 14).isEmpty());
    ASSERT_EQ(text(14, 14), QStringLiteral("013"));
    // Choosing another trade class at (7,6) must empty both the name and the code of rows 13 and
    // 14.
    choose(7, 6, QStringLiteral("交通运输业"));
    for (int r = 13; r <= 14; ++r) {
        EXPECT_TRUE(text(2, r).isEmpty()) << r;
        EXPECT_TRUE(text(14, r).isEmpty()) << r;
    }
}
