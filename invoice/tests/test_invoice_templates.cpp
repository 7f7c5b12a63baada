// The twelve ordinary templates on the issue form: each one is filled, checked, saved through its
// own statements and printed (its code scanned from the page), the stored invoice is shown again
// on a fresh sheet, and an external invoice
// data record is filled into it. Cells follow the template's layout (_RMB, _WB, HY_RMB, HY_WB).
#include "IssueFormSupport.h"

#include <QTest>

using namespace qx;
using namespace qx::invoice;

namespace {

// Both all() and the parameterised suite read this array, so a code added here is offered on the
// form in every test and also gets its own save-and-show test.
const char *const kOrdinaryTemplates[] = {"001", "002", "003", "004", "005", "006", "007", "008", "010", "011", "012"};

// Fixture that offers every code of the array before each test and reads back the single invoice a
// test has stored for one template.
class TemplatesTest : public IssueFixture {
protected:
    // The base SetUp runs first so that the form and database exist before the templates are
    // offered.
    void SetUp() override {
        IssueFixture::SetUp();
        offerTemplates(all());
    }
    // Converts the Latin-1 codes into the list that offerTemplates takes.
    static QStringList all() {
        QStringList models;
        for (const char *m : kOrdinaryTemplates) models << QString::fromLatin1(m);
        return models;
    }
    // Deleting the open form before openForm makes each later check start from a freshly loaded
    // sheet, not from cells left by an earlier fill or record.
    void reopen(const QString &model) {
        delete form.data();
        openForm(model);
    }
    void fill(const QString &model) { fillOrdinary(model); }
    // Selects one column of the main table, filtered by template code; each test stores one
    // invoice per template, so the value is that invoice's, and "count(*)" can be passed as the
    // column to count them.
    QVariant stored(const QString &column, const QString &model) {
        return scalar(QStringLiteral("select ") + column +
                          QStringLiteral(" from CN_UPINVOICEINFO where CUL_MODELTYPE=:M"),
                      {{QStringLiteral("M"), model}});
    }
    // Joins the item rows to their invoice by file code and filters on the invoice's template, so
    // a template's item is found without knowing its file code.
    QVariant storedItem(const QString &column, const QString &model) {
        return scalar(QStringLiteral("select i.") + column +
                          QStringLiteral(" from CN_UPINVOICEINFO_ITEM i, CN_UPINVOICEINFO t where "
                                         "i.CUL_FILECODE=t.CUL_FILECODE and t.CUL_MODELTYPE=:M"),
                      {{QStringLiteral("M"), model}});
    }
};

// One template a test, so that each stays short: the save, its print, and the sheet shown again.
class EachOrdinaryTemplate : public TemplatesTest, public ::testing::WithParamInterface<const char *> {};

}  // namespace

// One instance per code in kOrdinaryTemplates: fill and save, check the stored columns, then load
// the stored invoice onto a new sheet and check the cells.
TEST_P(EachOrdinaryTemplate, SavesItsCellsAndShowsThemAgain) {
    {
        const QString model = QString::fromLatin1(GetParam());
        // The layout gives the payee's row, a foreign flag and l.freight, which is used both as a
        // flag and as the first freight row, so zero means the template has no freight rows.
        const IssueLayout l = issueLayoutOf(model.toInt());
        reopen(model);
        // An empty file name would mean the template's sheet was not loaded, and every cell check
        // below would be meaningless.
        ASSERT_FALSE(sheet().GetFileName().isEmpty());
        // A new sheet comes prefilled: the payee at l.payee, then the issuing point two rows and
        // the issuer four rows below it.
        EXPECT_EQ(text(4, l.payee), QStringLiteral("Zelbar示例商贸有限公司"));
        EXPECT_EQ(text(11, l.payee + 2), QStringLiteral("本部开票点"));
        EXPECT_EQ(text(11, l.payee + 4), QStringLiteral("张会计"));
        fill(model);
        dialogs.clear();
        // The script answers the save's dialogs; paper(true) lets the save go on to print, which
        // expectScannedCode reads, and unexpected() counts any dialog the script did not expect.
        ModalScript script;
        script.paper(true);
        form->btnSaveClick();
        // On failure the dialog messages are printed, since a refused save shows its reason only
        // in a dialog.
        ASSERT_EQ(stored(QStringLiteral("count(*)"), model).toInt(), 1) << dialogs.messages().join('|').toStdString();
        EXPECT_EQ(script.unexpected(), 0);
        // The printed invoice's code scans and holds the stored code.
        expectScannedCode(stored(QStringLiteral("CUL_BANKCODE"), model).toString());

        EXPECT_EQ(stored(QStringLiteral("CUL_PAYNAME"), model).toString(), QStringLiteral("青岛远洋物流有限公司"));
        EXPECT_EQ(stored(QStringLiteral("CUL_PAYCODE"), model).toString(), QStringLiteral("370211200000456"));
        EXPECT_EQ(stored(QStringLiteral("CUL_RECVNAME"), model).toString(), QStringLiteral("Zelbar示例商贸有限公司"));
        EXPECT_EQ(stored(QStringLiteral("CUL_PAYBANK"), model).toString(), QStringLiteral("中国银行青岛分行"));
        EXPECT_EQ(stored(QStringLiteral("CUL_PAYACCOUNT"), model).toString(), QStringLiteral("6216000012345678"));
        EXPECT_EQ(stored(QStringLiteral("CUL_PAYTYPE"), model).toString(), QStringLiteral("01"));
        EXPECT_EQ(stored(QStringLiteral("CUL_MEMO"), model).toString(), QStringLiteral("备注") + model);
        EXPECT_EQ(stored(QStringLiteral("CUL_INVOICEUSERNAME"), model).toString(), QStringLiteral("张会计"));
        // Freight layouts store 11 in CUL_TID and the others 10.
        EXPECT_EQ(stored(QStringLiteral("CUL_TID"), model).toString(), l.freight ? QStringLiteral("11") : QStringLiteral("10"));
        EXPECT_EQ(storedItem(QStringLiteral("IT_CODE"), model).toString(), QStringLiteral("013"));
        EXPECT_EQ(storedItem(QStringLiteral("CULS_FOOTITEM"), model).toString(), QStringLiteral("运费"));
        if (l.foreign) {
            EXPECT_EQ(stored(QStringLiteral("CUL_MONEYTYPE"), model).toString(), QStringLiteral("840"));
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_EXCHANGERATE"), model).toDouble(), 6.8);
            // Worked numbers: a foreign price of 120.5 times quantity 2 gives 241.0 foreign; times
            // rate 6.8 gives 1638.8 yuan, and the yuan unit price is 120.5 × 6.8 = 819.4.
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMFORGMONEY"), model).toDouble(), 241.0);
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMRMB"), model).toDouble(), 1638.8);
            EXPECT_DOUBLE_EQ(storedItem(QStringLiteral("CULS_PRICEFORG"), model).toDouble(), 120.5);
            EXPECT_DOUBLE_EQ(storedItem(QStringLiteral("CULS_PRICE"), model).toDouble(), 819.4);
            EXPECT_DOUBLE_EQ(storedItem(QStringLiteral("CULS_FOOTSUMRMB"), model).toDouble(), 1638.8);
            EXPECT_DOUBLE_EQ(storedItem(QStringLiteral("CULS_FOOTSUMFORG"), model).toDouble(), 241.0);
        } else {
            // Without a currency the price is in yuan: 120.5 × 2 = 241.0.
            EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMRMB"), model).toDouble(), 241.0);
            EXPECT_DOUBLE_EQ(storedItem(QStringLiteral("CULS_PRICE"), model).toDouble(), 120.5);
        }
        if (l.freight) {
            EXPECT_EQ(stored(QStringLiteral("CUL_FREIGHTBATCH"), model).toString(), QStringLiteral("中远之星/V.018"));
            EXPECT_EQ(stored(QStringLiteral("CUL_ARRIVELEAVEDATE"), model).toString(), QStringLiteral("2012-05-08"));
            EXPECT_EQ(stored(QStringLiteral("CUL_BILLNO"), model).toString(), QStringLiteral("COSU1234567"));
            EXPECT_EQ(stored(QStringLiteral("CUL_STARTADDRESS"), model).toString(), QStringLiteral("青岛"));
            EXPECT_EQ(stored(QStringLiteral("CUL_UNLOADADDRESS"), model).toString(), QStringLiteral("釜山"));
            EXPECT_EQ(stored(QStringLiteral("CUL_TARGETADDRESS"), model).toString(), QStringLiteral("首尔"));
        }

        // Shown again on a freshly opened sheet.
        const QString fileCode = stored(QStringLiteral("CUL_FILECODE"), model).toString();
        const QString number = stored(QStringLiteral("CUL_STARTNUM"), model).toString();
        // The save took the lot's first number.
        EXPECT_EQ(number, QStringLiteral("00000001"));
        reopen(model);
        // SetCellRecord loads the stored invoice by its file code, so the checks below read what
        // was saved, not what was typed.
        form->SetCellRecord(fileCode);
        // The number appears in two cells of the sheet, and both must show it.
        EXPECT_EQ(text(3, 2), number);
        EXPECT_EQ(text(4, 8), number);
        EXPECT_EQ(text(4, 9), QStringLiteral("青岛远洋物流有限公司"));
        // The industry cell follows the layout: freight templates show the transport text, the
        // others the service text.
        EXPECT_EQ(text(7, 6), l.freight ? QStringLiteral("交通运输业") : QStringLiteral("服务业"));
        EXPECT_EQ(text(2, 11), QStringLiteral("咨询业"));
        // Column 6 of the first item row shows 120.5 on every layout, the foreign price for
        // foreign layouts.
        EXPECT_DOUBLE_EQ(sheet().GetCellDouble(6, 11, 0), 120.5);
        // The stored payment-type code 01 is shown by its name, not by the code.
        EXPECT_EQ(text(4, l.payee + 2), QStringLiteral("现金"));
        EXPECT_EQ(text(4, l.payee + 4), QStringLiteral("备注") + model);
        if (l.foreign) {
            EXPECT_EQ(text(11, 18), QStringLiteral("美元"));
            EXPECT_DOUBLE_EQ(sheet().GetCellDouble(4, 18, 0), 6.8);
        }
        if (l.freight) {
            EXPECT_EQ(text(9, l.freight), QStringLiteral("2012-05-08"));
            EXPECT_EQ(text(8, l.freight + 1), QStringLiteral("釜山"));
        }
    }
    // The save took the first number and moved the lot on to the next.
    EXPECT_EQ(scalar(QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(), QStringLiteral("00000002"));
}

// The name generator turns each code into a test name such as T006.
INSTANTIATE_TEST_SUITE_P(Templates, EachOrdinaryTemplate, ::testing::ValuesIn(kOrdinaryTemplates),
                         [](const ::testing::TestParamInfo<const char *> &info) { return std::string("T") + info.param; });

TEST_F(TemplatesTest, AForeignCurrencyRemembersItsLastRate) {
    openForm(QStringLiteral("006"));
    // The currency cell's drop list offers exactly these two names.
    EXPECT_EQ(sheet().workbook().inputRule(11, 18, 0).dropItems, (QStringList{QStringLiteral("美元"), QStringLiteral("欧元")}));
    choose(11, 18, QStringLiteral("欧元"));
    // Choosing a name writes its code, 978, into column 14; the rate stays 0 because no invoice in
    // that currency has been saved yet.
    EXPECT_EQ(text(14, 18), QStringLiteral("978"));
    EXPECT_DOUBLE_EQ(sheet().GetCellDouble(4, 18, 0), 0.0);
    // Emptied for the next invoice, the currency's code goes with its name, also when the name was
    // emptied before (a stored invoice shows a code the dictionary no longer names with no name):
    // no invoice is issued in a currency the operator does not see.
    for (const bool named : {true, false}) {
        // The unnamed pass empties the name but leaves the code, so clearCell must also empty a
        // code that has no name beside it.
        SCOPED_TRACE(named);
        if (!named) {
            put(11, 18, QString());
            put(14, 18, QStringLiteral("978"));
        }
        form->clearCell();
        EXPECT_EQ(text(11, 18), QString());
        EXPECT_EQ(text(14, 18), QString());
    }
    fill(QStringLiteral("006"));
    choose(11, 18, QStringLiteral("欧元"));
    // The rate typed for this save is what the form must offer again for the same currency.
    put(4, 18, 8.25);
    ModalScript script;
    // Here the save does not print, so no scanned code is checked.
    script.paper(false);
    form->btnSaveClick();
    ASSERT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 1) << dialogs.messages().join('|').toStdString();
    // Choosing the currency again after the save brings back the 8.25 just saved.
    choose(11, 18, QStringLiteral("欧元"));
    EXPECT_DOUBLE_EQ(sheet().GetCellDouble(4, 18, 0), 8.25);
}

TEST_F(TemplatesTest, AnExternalDataRecordFillsEachLayout) {
    // One external record under key 000000000000007, with two item rows and one extra-item row;
    // the values carry more decimals than the sheet keeps.
    insert(QStringLiteral("CN_INVOICEINFOMODEINFO"),
           {"CIMI_FILECODE", "CIMI_PAYNAME", "CIMI_PAYCODE", "CIMI_FREIGHTBATCH", "CIMI_ARRIVELEAVEDATE", "CIMI_BILLNO",
            "CIMI_STARTADDRESS", "CIMI_UNLOADADDRESS", "CIMI_TARGETADDRESS", "CIMI_EXCHANGERATE", "CIMI_MEMO", "IFUSED",
            "CIMI_PAYBANK", "CIMI_PAYACCOUNT", "CIMI_MONEYTYPE", "CIMI_PAYTYPE"},
           {{"000000000000007", QStringLiteral("外部付款方"), "370211200000789", "MSC/V.9", "2012-04-30", "BL-9",
             QStringLiteral("大连"), QStringLiteral("神户"), QStringLiteral("大阪"), 7.123456, QStringLiteral("外部备注"), "0",
             QStringLiteral("工商银行"), "955880001", "978", "02"}});
    insert(QStringLiteral("CN_INVOICEINFOMODEINFO_ITEM"),
           {"CIMI_FILECODE", "CIMII_FOOTITEM", "CIMII_UNIT", "CIMII_PRICE", "CIMII_NUM"},
           {{"000000000000007", QStringLiteral("港杂费"), QStringLiteral("箱"), 12.345678, 3.5},
            {"000000000000007", QStringLiteral("装卸费"), QStringLiteral("吨"), 2, 1}});
    exec(QStringLiteral("insert into CN_INVOICEINFOMODEINF_REPITEM (CIMI_FILECODE, CIMIR_REPITEM, CIMIR_UNIT, "
                        "CIMIR_PRICE, CIMIR_NUM) values ('000000000000007', '代付保险', '份', 50, 1)"));
    // One template of each layout: RMB, foreign, freight RMB and freight foreign.
    for (const QString &model : {QStringLiteral("001"), QStringLiteral("002"), QStringLiteral("003"), QStringLiteral("004")}) {
        SCOPED_TRACE(model.toStdString());
        const IssueLayout l = issueLayoutOf(model.toInt());
        reopen(model);
        // SetCellRecord_KPSJ fills the open sheet from the external record with the given key.
        form->SetCellRecord_KPSJ(QStringLiteral("000000000000007"));
        EXPECT_EQ(text(4, 9), QStringLiteral("外部付款方"));
        EXPECT_EQ(text(11, 9), QStringLiteral("370211200000789"));
        EXPECT_EQ(text(4, l.payee + 4), QStringLiteral("外部备注"));
        EXPECT_EQ(text(4, l.payee + 1), QStringLiteral("工商银行"));
        // The payment-type code 02 goes to column 14 and its name to column 4.
        EXPECT_EQ(text(14, l.payee + 2), QStringLiteral("02"));
        EXPECT_EQ(text(4, l.payee + 2), QStringLiteral("转帐"));
        EXPECT_EQ(text(4, 11), QStringLiteral("港杂费"));
        EXPECT_DOUBLE_EQ(sheet().GetCellDouble(6, 11, 0), 12.3457);  // a money value: four decimals
        EXPECT_DOUBLE_EQ(sheet().GetCellDouble(7, 11, 0), 3.5);
        EXPECT_EQ(text(4, 12), QStringLiteral("装卸费"));
        // The extra item goes to column 9 of the first item row, beside the ordinary items.
        EXPECT_EQ(text(9, 11), QStringLiteral("代付保险"));
        // The payee and the number stay as the new invoice has them.
        EXPECT_EQ(text(4, l.payee), QStringLiteral("Zelbar示例商贸有限公司"));
        // Filling from the record keeps the invoice number the new sheet was given.
        EXPECT_EQ(text(4, 8), QStringLiteral("00000001"));
        if (l.foreign) {
            EXPECT_DOUBLE_EQ(sheet().GetCellDouble(4, 18, 0), 7.1235);
            EXPECT_EQ(text(14, 18), QStringLiteral("978"));
            EXPECT_EQ(text(11, 18), QStringLiteral("欧元"));
        }
        if (l.freight) {
            EXPECT_EQ(text(5, l.freight), QStringLiteral("MSC/V.9"));
            EXPECT_EQ(text(9, l.freight), QStringLiteral("2012-04-30"));
            EXPECT_EQ(text(12, l.freight + 1), QStringLiteral("大阪"));
        }
    }
    // A record without a payment type or currency leaves those cells as they were; an unknown
    // key writes nothing.
    exec(QStringLiteral("update CN_INVOICEINFOMODEINFO set CIMI_PAYTYPE='', CIMI_MONEYTYPE='', CIMI_ARRIVELEAVEDATE=''"));
    // The emptied fields must not overwrite these prefilled cells, so each is set first and
    // checked after the fill.
    reopen(QStringLiteral("004"));
    put(4, 24, QStringLiteral("现金"));
    put(11, 18, QStringLiteral("美元"));
    sheet().SetCellDateTime(9, 20, 0, QStringLiteral("2012-01-02"));
    form->SetCellRecord_KPSJ(QStringLiteral("000000000000007"));
    EXPECT_EQ(text(4, 24), QStringLiteral("现金"));
    EXPECT_EQ(text(11, 18), QStringLiteral("美元"));
    EXPECT_EQ(text(9, 20), QStringLiteral("2012-01-02"));
    reopen(QStringLiteral("001"));
    // An unknown key must leave the payer cell empty and raise no dialog.
    form->SetCellRecord_KPSJ(QStringLiteral("999"));
    EXPECT_TRUE(text(4, 9).isEmpty());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

// The fixed texts of every issue template (titles, headings, labels) take no typing: typed over,
// the cell keeps its text and the printed invoice shows it; an input cell of the same sheet takes
// what is typed.
TEST_F(TemplatesTest, FixedTextsOfEveryTemplateTakeNoTyping) {
    // addOwnTemplates and the two inserted print-template rows make codes 018 and 020, outside the
    // ordinary list, openable.
    addOwnTemplates();
    exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_LEFT, ZPT_TOP, ZPT_IFWB, ZPT_IFHD, "
                        "ZPT_CELLNAME) values ('018', '手工发票', 0, 0, 0, 0, 'fp018.cll'), "
                        "('020', '销售不动产发票', 0, 0, 0, 0, 'fp020.cll')"));
    // Each case pairs a fixed text, with its cell, and an input cell of the same sheet.
    const struct {
        const char *model;
        int col, row;      // a fixed text
        const char *text;
        int inCol, inRow;  // an input cell
    } cases[] = {
        {"001", 4, 10, "结算项目", 4, 9},       {"001", 2, 9, "付款方名称", 4, 9},
        {"001", 2, 1, "通用机打发票", 4, 9},    {"002", 4, 10, "结算项目", 4, 9},
        {"003", 4, 10, "结算项目", 4, 9},       {"004", 8, 10, "金额(外币)", 4, 9},
        {"005", 4, 10, "结算项目", 4, 9},       {"006", 2, 16, "小计", 4, 9},
        {"007", 4, 10, "结算项目", 4, 9},       {"008", 4, 10, "结算项目", 4, 9},
        {"009", 3, 10, "结算项目", 4, 7},       {"010", 4, 10, "结算项目", 4, 9},
        {"011", 2, 1, "货运代理业机打发票", 4, 9}, {"012", 4, 10, "结算项目", 4, 9},
        {"013", 5, 12, "结算项目", 4, 9},       {"014", 2, 11, "房屋地址", 4, 9},
        {"018", 2, 10, "项目", 4, 9},           {"020", 2, 14, "不动产项目名称", 4, 9},
        {"020", 2, 1, "销售不动产统一发票", 4, 9}, {"021", 2, 12, "收费项目", 4, 10},
        {"022", 2, 9, "收费项目", 4, 17},
    };
    // Typing goes through real key events and Return commits them, so the sheet's own input
    // handling is what is tested, not a direct cell write.
    const auto typeInto = [&](int col, int row, const QString &typed) {
        sheet().setFocus();
        sheet().MoveToCell(col, row);
        QTest::keyClicks(&sheet(), typed);
        QTest::keyClick(&sheet(), Qt::Key_Return);
    };
    for (const auto &c : cases) {
        const QString fixed = QString::fromUtf8(c.text);
        SCOPED_TRACE(std::string(c.model) + " " + c.text);
        reopen(QString::fromLatin1(c.model));
        // The form is shown so that keyboard focus and key events reach the sheet.
        form->show();
        // The case table must name a cell that really holds the fixed text, otherwise the checks
        // that follow prove nothing.
        ASSERT_EQ(text(c.col, c.row), fixed);
        typeInto(c.col, c.row, QStringLiteral("zz"));
        EXPECT_EQ(text(c.col, c.row), fixed);
        typeInto(c.inCol, c.inRow, QStringLiteral("Zelbar"));
        EXPECT_EQ(text(c.inCol, c.inRow), QStringLiteral("Zelbar"));
        // The printed page is read back from the last PDF: it must contain the fixed text and none
        // of the typed "zz".
        ASSERT_TRUE(form->PrintInvoice_Hint_Common());
        const QString printed = pdfText(pdfs().last());
        EXPECT_TRUE(printed.contains(fixed)) << printed.toStdString();
        EXPECT_FALSE(printed.contains(QStringLiteral("zz"))) << printed.toStdString();
    }
}
