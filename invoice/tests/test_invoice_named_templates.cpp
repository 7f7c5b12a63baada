// Templates 021 (auction service) and 022 (vehicle and vessel trading service), whose cells are
// addressed by name through the template's position map: a new invoice, saving it in the stored
// form the readers expect, showing it again, the two-dimensional code's payer, emptying, external
// data and the leaving checks of the buyer and seller numbers.
#include "qx/testing/Support.h"
#include "IssueFormSupport.h"

#include "qx/Gbk.h"
#include "qx/cell/Workbook.h"
#include "qx/common/CellPos.h"
#include "qx/testing/Picks.h"

using namespace qx;
using namespace qx::invoice;

namespace {

class NamedTemplatesTest : public IssueFixture {
protected:
    void SetUp() override {
        IssueFixture::SetUp();
        addOwnTemplates();
    }
    void reopen(const QString &model) {
        // Deleting the open form before opening another keeps the filled cells and running number
        // of the previous sheet out of the next case.
        delete form.data();
        openForm(model);
    }
    QVariant stored(const QString &column, const QString &model) {
        // The column text is pasted into the SQL as is, so callers can pass an expression such as
        // count(*). The template code is bound as :M, and callers check that the count is 1 before
        // reading other columns.
        return scalar(QStringLiteral("select ") + column + QStringLiteral(" from CN_UPINVOICEINFO where CUL_MODELTYPE=:M"),
                      {{QStringLiteral("M"), model}});
    }
    bool save(bool print = false) {
        // The script answers the paper prompt, with or without printing, while btnSaveClick runs.
        // The save counts as clean only when no dialog came that the script did not expect.
        ModalScript script;
        script.paper(print);
        form->btnSaveClick();
        return script.unexpected() == 0;
    }
    // The payer name and number inside the two-dimensional code of the sheet.
    std::pair<QString, QString> codedPayer() {
        QString DM, HM, RQ, JE, FSH, SSH, FMC, SMC;
        // A return of 1 means the code text parsed. Of the eight parts only FMC and FSH come back,
        // as name then number, which is the order the pair comparisons below rely on.
        EXPECT_EQ(common::TInvoiceCommonClass::Decode2DCodeX(form->DimCodeText, DM, HM, RQ, JE, FSH, SSH, FMC, SMC), 1);
        return {FMC, FSH};
    }
};

}  // namespace

TEST_F(NamedTemplatesTest, AuctionInvoiceIsSavedInItsStoredFormAndShownAgain) {
    openForm(QStringLiteral("021"));
    ASSERT_TRUE(form->CellPos);
    // Before anything is saved, cell (4,7) shows the fixture's invoice code and (4,8) the first
    // number, 00000001.
    EXPECT_EQ(text(4, 7), code());
    EXPECT_EQ(text(4, 8), QStringLiteral("00000001"));
    EXPECT_EQ(at("RECVNAME"), QStringLiteral("Zelbar示例商贸有限公司"));
    EXPECT_EQ(at("BTONAME"), QStringLiteral("Zelbar地方税务局第一分局"));
    EXPECT_EQ(at("DOTNAME"), QStringLiteral("本部开票点"));
    EXPECT_EQ(at("USERNAME"), QStringLiteral("张会计"));
    int col = 0, row = 0, s = 0;
    // GetPos turns the cell name into a column and row, so the drop rule is read where the
    // template puts the payment type name.
    ASSERT_TRUE(pos().GetPos(QStringLiteral("PAYTYPENAME"), col, row, s));
    EXPECT_EQ(sheet().workbook().inputRule(col, row, 0).dropItems.size(), 2);

    fill021();
    // Filling the payment type name makes the code cell PAYTYPEID follow with 02.
    EXPECT_EQ(at("PAYTYPEID"), QStringLiteral("02"));
    ASSERT_TRUE(save(true));
    // On failure the collected dialog messages are printed, which shows why the save stopped.
    ASSERT_EQ(stored(QStringLiteral("count(*)"), QStringLiteral("021")).toInt(), 1) << dialogs.messages().join('|').toStdString();
    const QString m = QStringLiteral("021");
    expectScannedCode(stored(QStringLiteral("CUL_BANKCODE"), m).toString());
    // The named cells land in columns whose names do not match them: goods in CUL_HOUSEADDR, buyer
    // in CUL_STARTADDRESS, seller in CUL_UNLOADADDRESS, buyer number in CUL_REPRTPNAME and seller
    // number in CUL_REPRTPCODE.
    EXPECT_EQ(stored(QStringLiteral("CUL_HOUSEADDR"), m).toString(), QStringLiteral("明代青花瓷瓶一件"));
    EXPECT_EQ(stored(QStringLiteral("CUL_STARTADDRESS"), m).toString(), QStringLiteral("买受人张三"));
    EXPECT_EQ(stored(QStringLiteral("CUL_UNLOADADDRESS"), m).toString(), QStringLiteral("委托人李四"));
    EXPECT_EQ(stored(QStringLiteral("CUL_REPRTPNAME"), m).toString(), QStringLiteral("370211200000111"));
    EXPECT_EQ(stored(QStringLiteral("CUL_REPRTPCODE"), m).toString(), QStringLiteral("370211200000222"));
    EXPECT_EQ(stored(QStringLiteral("CUL_PAYTYPE"), m).toString(), QStringLiteral("02"));
    // 835 is the sum of all six fee rows: 500 + 20 + 5 for paying party 01 and 300 + 10 + 0 for
    // paying party 02.
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMRMB"), m).toDouble(), 835.0);
    // Item rows are read in CULS_ITEMINDEX order as paying party code, fee name and amount. A fee
    // of 0 is still stored as its own row.
    EXPECT_EQ(scalar(QStringLiteral("select group_concat(CULS_PAYLIMIT || CULS_FOOTITEM || '=' || CULS_FOOTSUMRMB, ',') "
                                    "from (select * from CN_UPINVOICEINFO_ITEM order by CULS_ITEMINDEX)"))
                  .toString(),
              QStringLiteral("01佣金=500,01手续费=20,01杂费=5,02佣金=300,02手续费=10,02杂费=0"));
    // The next invoice: fees back to 0, parties empty, picture gone; the number moved on.
    EXPECT_DOUBLE_EQ(pos().GetCellDouble(QStringLiteral("YJ1")), 0.0);
    EXPECT_TRUE(at("BUYERNAME").isEmpty());
    EXPECT_TRUE(at("PAYTYPEID").isEmpty());
    EXPECT_EQ(text(4, 8), QStringLiteral("00000002"));
    // An image index of -1 at (9,7) means the code picture was taken off the sheet.
    EXPECT_EQ(sheet().workbook().cellImage(9, 7, 0).index, -1);

    // Shown again; a fee row of another paying party or another name is left out.
    const QString fileCode = stored(QStringLiteral("CUL_FILECODE"), m).toString();
    // Both rows share the saved invoice's file code. One has paying party 03, and the other has a
    // fee name the template has no cell for.
    exec(QStringLiteral("insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE, CULS_FOOTITEM, CULS_FOOTSUMRMB, CULS_PAYLIMIT, "
                        "CULS_ITEMINDEX) values (:K, '佣金', 999, '03', 7), (:K, '运费', 888, '01', 8)"),
         {{QStringLiteral("K"), fileCode}});
    reopen(m);
    // SetCellRecord loads the stored head and item rows for the file code into the freshly opened
    // sheet.
    form->SetCellRecord(fileCode);
    EXPECT_EQ(at("YPDM"), code());
    EXPECT_EQ(at("YPHM"), QStringLiteral("00000001"));
    // SourceStartNum holds the stored invoice number separately from the number cell itself.
    EXPECT_EQ(form->SourceStartNum, QStringLiteral("00000001"));
    // The date a message about the stored invoice names is the date as stored.
    EXPECT_EQ(form->SourceInvoiceDate, stored(QStringLiteral("CUL_INVOICEDATE"), m).toString());
    EXPECT_EQ(at("GOODINFO"), QStringLiteral("明代青花瓷瓶一件"));
    EXPECT_EQ(at("SELLERIDENTIFYID"), QStringLiteral("370211200000222"));
    // The stored payment code 02 is shown by its name from the drop list.
    EXPECT_EQ(at("PAYTYPENAME"), QStringLiteral("转帐"));
    // YJ1 and YJ2 keep 500 and 300 from paying parties 01 and 02, and the total stays 835, so
    // neither the 999 row nor the 888 row was added in.
    EXPECT_DOUBLE_EQ(pos().GetCellDouble(QStringLiteral("YJ1")), 500.0);
    EXPECT_DOUBLE_EQ(pos().GetCellDouble(QStringLiteral("YJ2")), 300.0);
    EXPECT_DOUBLE_EQ(pos().GetCellDouble(QStringLiteral("SXF2")), 10.0);
    EXPECT_DOUBLE_EQ(pos().GetCellDouble(QStringLiteral("JEXJXX")), 835.0);

    // A stored date with a blank before it is named as stored, blank and all.
    exec(QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICEDATE=' ' || CUL_INVOICEDATE where CUL_FILECODE=:K"),
         {{QStringLiteral("K"), fileCode}});
    reopen(m);
    // Loading must not throw on the blank-prefixed date, and the text kept must not be trimmed.
    EXPECT_NO_THROW(form->SetCellRecord(fileCode));
    EXPECT_TRUE(form->SourceInvoiceDate.startsWith(QLatin1Char(' ')));
    EXPECT_EQ(form->SourceInvoiceDate, stored(QStringLiteral("CUL_INVOICEDATE"), m).toString());
}

TEST_F(NamedTemplatesTest, VehicleInvoiceKeepsItsFeeRowsAndPayerType) {
    openForm(QStringLiteral("022"));
    fill022();
    // fill022 sets the payer type name, and its code cell PAYERTYPE follows as 02.
    EXPECT_EQ(at("PAYERTYPE"), QStringLiteral("02"));
    ASSERT_TRUE(save(true));
    const QString m = QStringLiteral("022");
    ASSERT_EQ(stored(QStringLiteral("count(*)"), m).toInt(), 1) << dialogs.messages().join('|').toStdString();
    expectScannedCode(stored(QStringLiteral("CUL_BANKCODE"), m).toString());
    // The payer type code is stored in CUL_TARGETADDRESS, the deal amount of 86000 in
    // CUL_SUMFORGMONEY and the fee total of 900 in CUL_SUMRMB.
    EXPECT_EQ(stored(QStringLiteral("CUL_TARGETADDRESS"), m).toString(), QStringLiteral("02"));
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMFORGMONEY"), m).toDouble(), 86000.0);
    EXPECT_DOUBLE_EQ(stored(QStringLiteral("CUL_SUMRMB"), m).toDouble(), 900.0);
    EXPECT_EQ(stored(QStringLiteral("CUL_HOUSEADDR"), m).toString(), QStringLiteral("鲁B12345 轿车"));
    // The fee row keeps unit, price and count beside the amount: 50 × 2 = 100.
    EXPECT_EQ(scalar(QStringLiteral("select CULS_UNIT || '/' || CULS_PRICE || '/' || CULS_NUM || '/' || CULS_FOOTSUMRMB "
                                    "from CN_UPINVOICEINFO_ITEM where CULS_FOOTITEM='手续费'"))
                  .toString(),
              QStringLiteral("次/50/2/100"));
    // After the save the sheet is emptied, including the payer type name, the first unit and the
    // deal amount.
    EXPECT_TRUE(at("PAYERTYPENAME").isEmpty());
    EXPECT_TRUE(at("DW1").isEmpty());
    EXPECT_DOUBLE_EQ(pos().GetCellDouble(QStringLiteral("DEALJEXX")), 0.0);

    // Two stored rows named "佣金": the later one stays in row 1.
    const QString fileCode = stored(QStringLiteral("CUL_FILECODE"), m).toString();
    // This row shares its fee name with the stored row but has the higher index 9, so it is read
    // after it.
    exec(QStringLiteral("insert into CN_UPINVOICEINFO_ITEM (CUL_FILECODE, CULS_FOOTITEM, CULS_UNIT, CULS_PRICE, CULS_NUM, "
                        "CULS_FOOTSUMRMB, CULS_ITEMINDEX) values (:K, '佣金', '台', 700, 1, 700, 9)"),
         {{QStringLiteral("K"), fileCode}});
    reopen(m);
    form->SetCellRecord(fileCode);
    EXPECT_EQ(at("PAYERTYPENAME"), QStringLiteral("卖方"));
    EXPECT_EQ(at("PAYERTYPE"), QStringLiteral("02"));
    // Row 1 now shows the unit and the 700 from the inserted row, while row 2 keeps the unit of
    // the other fee row.
    EXPECT_EQ(at("DW1"), QStringLiteral("台"));
    EXPECT_DOUBLE_EQ(pos().GetCellDouble(QStringLiteral("JSJE1")), 700.0);
    EXPECT_EQ(at("DW2"), QStringLiteral("次"));
    // The deal amount comes back from the invoice head, not from the item rows.
    EXPECT_DOUBLE_EQ(pos().GetCellDouble(QStringLiteral("DEALJEXX")), 86000.0);
}

TEST_F(NamedTemplatesTest, TheCodedPayerFollowsTheTemplate) {
    // 021: buyer cut to 20 bytes, a blank, seller cut to 19 bytes; a cut never splits a character.
    openForm(QStringLiteral("021"));
    const QString buyer = QStringLiteral("A") + QString(12, QChar(0x7532));  // 25 GBK bytes
    set("BUYERNAME", buyer);
    set("SELLERNAME", QStringLiteral("委托人李四"));
    set("ZF1", 1);
    sheet().CalculateAll();
    form->PSetValue_021(nullptr, nullptr, nullptr);
    const auto [name021, id021] = codedPayer();
    // 'A' is one byte and each of the twelve characters is two, so the buyer is 25 bytes. Cutting
    // at 20 keeps 'A' plus nine characters, 19 bytes, because a tenth character would make 21.
    EXPECT_EQ(gbk::byteLength(buyer.left(10)), 19);
    EXPECT_EQ(name021, buyer.left(10) + QStringLiteral(" 委托人李四"));
    // The 021 code carries no payer number.
    EXPECT_TRUE(id021.isEmpty());

    // 022: the party the payer type names, the seller unless it is "01".
    reopen(QStringLiteral("022"));
    // Buyer and seller are filled once with their numbers; each case then changes only the payer
    // type.
    fillParties();
    // Type 01 names the buyer, while 02 and an empty type both name the seller.
    for (const auto &[type, name, id] :
         {std::tuple{"01", "买受人张三", "370211200000111"}, std::tuple{"02", "委托人李四", "370211200000222"},
          std::tuple{"", "委托人李四", "370211200000222"}}) {
        set("PAYERTYPE", QString::fromLatin1(type));
        form->PSetValue_022(nullptr, nullptr, nullptr);
        EXPECT_EQ(codedPayer(), std::make_pair(QString::fromUtf8(name), QString::fromUtf8(id))) << type;
    }
}

TEST_F(NamedTemplatesTest, BuyerAndSellerNumbersAreCheckedOnLeaving) {
    const QString fullWidth = QStringLiteral("３７０２１１２０００００７７７");
    struct Case {
        const char *model, *name;
        QString value;
        const char *message;
    };
    // Each case gives a template, a named cell, the text written and the one message expected, or
    // nullptr when leaving must succeed. 14 digits fail, 15 digits and an empty cell pass, and
    // full-width digits fail. The seller name cell takes 1234 with no number check.
    const Case cases[] = {
        {"021", "BUYERIDENTIFYID", QStringLiteral("37021120000011"), "买方纳税人识别号应该是15位以上！"},
        {"021", "BUYERIDENTIFYID", QStringLiteral("370211200000111"), nullptr},
        {"021", "BUYERIDENTIFYID", QString(), nullptr},
        {"021", "SELLERIDENTIFYID", fullWidth, "卖方纳税人识别号不能含有全角字!"},
        {"022", "BUYERIDENTIFYID", fullWidth, "买方纳税人识别号不能含有全角字!"},
        {"022", "SELLERIDENTIFYID", QStringLiteral("1234"), "卖方纳税人识别号应该是15位以上！"},
        {"022", "SELLERNAME", QStringLiteral("1234"), nullptr},
    };
    for (const Case &c : cases) {
        const QString model = QString::fromLatin1(c.model);
        // A form is opened when none is open yet or the template differs, so consecutive cases of
        // one template share a sheet.
        if (!form || form->ModelType != model) reopen(model);
        int col = 0, row = 0, s = 0;
        ASSERT_TRUE(pos().GetPos(QString::fromLatin1(c.name), col, row, s));
        sheet().MoveToCell(col, row);
        put(col, row, c.value);
        // Messages are cleared after writing so that only those raised by the move count.
        dialogs.clear();
        sheet().MoveToCell(col, row + 1);
        // Leaving counts as done when the current row is no longer the cell's row.
        const bool moved = sheet().GetCurrentRow() != row;
        const std::string what = std::string(c.model) + " " + c.name;
        if (!c.message) {
            EXPECT_TRUE(moved) << what;
            EXPECT_TRUE(dialogs.messages().isEmpty()) << what;
            continue;
        }
        // A rejected value keeps the cursor on the row, raises exactly one message and empties the
        // cell, so the next case of the template starts from an empty cell.
        EXPECT_FALSE(moved) << what;
        EXPECT_EQ(dialogs.messages(), QStringList{QString::fromUtf8(c.message)}) << what;
        EXPECT_TRUE(text(col, row).isEmpty()) << what;
    }
}

TEST_F(NamedTemplatesTest, ExternalDataCarriesOnlyTheHeadValues) {
    exec(QStringLiteral("insert into CN_INVOICEINFOMODEINFO (CIMI_FILECODE, CIMI_PAYNAME, CIMI_MEMO, CIMI_PAYBANK, "
                        "CIMI_PAYACCOUNT, CIMI_PAYTYPE) values ('K2', '外部付款方', '外部备注', '招商银行', '6225', '01')"));
    for (const QString &model : {QStringLiteral("021"), QStringLiteral("022")}) {
        reopen(model);
        // The same external record is loaded into both templates, and each must fill the same
        // named head cells.
        form->SetCellRecord_KPSJ(QStringLiteral("K2"));
        EXPECT_EQ(at("REMARK"), QStringLiteral("外部备注"));
        EXPECT_EQ(at("BANKNAME"), QStringLiteral("招商银行"));
        EXPECT_EQ(at("BANKID"), QStringLiteral("6225"));
        // The payment type name is looked up from the record's code 01.
        EXPECT_EQ(at("PAYTYPENAME"), QStringLiteral("现金"));
        EXPECT_EQ(at("PAYTYPEID"), QStringLiteral("01"));
        // The record's payer name is not carried into BUYERNAME.
        EXPECT_TRUE(at("BUYERNAME").isEmpty());
        // The remark helper prefixes the invoicing point.
        EXPECT_EQ(form->AddInvoiceDOT(), QStringLiteral("外部备注"));
        // The helper returns the remark as it was; only the cell gets the invoicing point's name
        // and a colon before it.
        EXPECT_EQ(at("REMARK"), QStringLiteral("本部开票点:外部备注"));
    }
}

// The vehicle invoice's payer type is named from the payer types, and its code follows the name
// when a name is picked from the list and when Delete takes the name away.
TEST_F(NamedTemplatesTest, TheVehicleInvoicesPayerTypeCodeFollowsItsName) {
    openForm(QStringLiteral("022"));
    form->show();
    // Unlike the other tests, this one shows the form and waits for it to be exposed before
    // driving the drop list and the Delete key.
    ASSERT_TRUE(qx::testing::waitUntilExposed(form.data()));
    int col = 0, row = 0, s = 0;
    ASSERT_TRUE(pos().GetPos(QStringLiteral("PAYERTYPENAME"), col, row, s));
    // The list order matches the codes: the first name is 01 and the second is 02.
    EXPECT_EQ(sheet().workbook().inputRule(col, row, 0).dropItems, (QStringList{QStringLiteral("买方"), QStringLiteral("卖方")}));
    // The second list entry is picked first, so the next pick has to replace a code that is
    // already set.
    for (const auto &[name, code] : {std::pair{"卖方", "02"}, std::pair{"买方", "01"}}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(qx::testing::pickFromDropList(sheet(), col, row, QString::fromUtf8(name)));
        EXPECT_EQ(at("PAYERTYPE"), QString::fromLatin1(code));
    }
    // Delete on the name cell empties the code cell as well.
    qx::testing::keyAtCell(sheet(), col, row, Qt::Key_Delete);
    EXPECT_TRUE(at("PAYERTYPENAME").isEmpty());
    EXPECT_TRUE(at("PAYERTYPE").isEmpty());
}
