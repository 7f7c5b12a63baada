#pragma once
// Stub-record entry on a taxpayer ready for issuing: the stub templates offered, an operator, and
// helpers that key the two entries of a stub-record form as the operator does.
#include "InvoiceTestFixture.h"
#include "qx/cellview/TCell.h"
#include "qx/db/Db.h"
#include "qx/invoice/stubrecord/StubRecordForms.h"

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include <array>
#include <vector>

// The first column of the first row of a query ("" when there is none).
inline QString one(qx::db::Connection &c, const QString &sql) {
    qx::db::Query q(c, sql);
    q.open();
    return q.eof() ? QString() : q.text(0);
}

class StubTest : public InvoiceTest {
protected:
    void SetUp() override {
        InvoiceTest::SetUp();
        seedIssuing();
        exec(QStringLiteral("insert into U_USER (U_USERID, U_USERNAME, U_PASSWD, U_USERTYPE, U_USERSTATUS) "
                            "values ('001', '张会计', '', '1', '0')"));
        exec(QStringLiteral("insert into ZN_PRINTTEMPLATE (ZPT_ID, ZPT_NAME, ZPT_IFWB, ZPT_IFHD, ZPT_CELLNAME) values "
                            "('002', '外币', 1, 0, 'fp002.cll'), ('003', '运输', 0, 1, 'fp003.cll'), "
                            "('004', '外币运输', 1, 1, 'fp004.cll'), ('005', '通用', 0, 0, 'fp005.cll'), "
                            "('006', '外币', 1, 0, 'fp006.cll'), ('007', '运输', 0, 1, 'fp007.cll'), "
                            "('008', '外币运输', 1, 1, 'fp008.cll'), ('010', '外币', 1, 0, 'fp010.cll'), "
                            "('011', '运输', 0, 1, 'fp011.cll'), ('012', '外币运输', 1, 1, 'fp012.cll'), "
                            "('009', '卷式', 0, 0, 'D_InvoiceMakeOut_RMB_JSJD.cll'), ('013', '流动办', 0, 0, 'fp013.cll'), "
                            "('014', '房管局', 0, 0, 'fp014.cll'), ('021', '拍卖', 0, 0, 'fp021.cll'), "
                            "('022', '车辆', 0, 0, 'fp022.cll')"));
        // The payer types "01" 买方 and "02" 卖方 come with the fresh invoice database.
        ASSERT_TRUE(trans->PRefresh() >= 0);
    }
    void TearDown() override {
        for (auto &f : forms) delete f.data();
        InvoiceTest::TearDown();
    }

    template <class Form>
    Form &open(const QString &model, int mode = 0, const QString &type = QStringLiteral("0")) {
        auto *f = new Form;
        forms << f;
        f->Trans = trans.get();
        EXPECT_TRUE(f->CellInit(model, mode, type));
        return *f;
    }

    // Keys a text into the first entry's cell and leaves it, as the operator does.
    static void key1(qx::invoice::TFrm_InvoiceStubRecord_Parent &f, const qx::invoice::TCellInfo &p, const QString &v) {
        f.Cell_BB_1->SetCellString(p.Col, p.Row, p.Sheet, v);
        f.CellValueChange();
    }
    static void choose1(qx::invoice::TFrm_InvoiceStubRecord_Parent &f, const qx::invoice::TCellInfo &p, const QString &v) {
        f.Cell_BB_1->SetCellString(p.Col, p.Row, p.Sheet, v);
        f.Cell_BB_1DropCellSelected(p.Col, p.Row);
    }

    // The head and items of a general CNY stub record (001, 005) keyed into both entries:
    // rows 1 to `rows` at price 10 * row, quantity `row`.
public:
    static void keyGeneral(qx::invoice::TFrm_InvoiceStubRecord_Parent &f, const QString &number, int rows = 4) {
        auto &e1 = *f.Entry1;
        auto &e2 = *f.Entry2;
        f.Cell_BB_1->SetCellDateTime(e1.GetPos_MakeOutDate().Col, e1.GetPos_MakeOutDate().Row, 0,
                                     QStringLiteral("2012-05-08"));
        f.CellValueChange();
        choose1(f, e1.GetPos_TtName(), QStringLiteral("服务业"));
        choose1(f, e1.GetPos_InvoiceUserName(), QStringLiteral("张会计"));
        for (auto *e : {&e1, &e2}) {
            e->SetCurCode(code());
            e->SetCurNum(number);
            e->SetPayName(QStringLiteral("Zelbar付款公司"));
            e->SetPayCode(QStringLiteral("370211200000123"));
        }
        for (int i = 1; i <= rows; ++i) {
            choose1(f, e1.GetPos_ItName(i), QStringLiteral("代理业"));
            key1(f, e1.GetPos_FootItem(i), QStringLiteral("代理费%1").arg(i));
            key1(f, e1.GetPos_Unit(i), QStringLiteral("次"));
            for (auto *e : {&e1, &e2}) {
                e->SetPrice(i, 10.0 * i);
                e->SetNum(i, i);
            }
        }
        f.Cell_BB_1->CalculateAll();
        f.Cell_BB_2->CalculateAll();
    }

    // One row of a roll stub (009): its item, the text beside it, its price and quantity.
    struct RollRow {
        QString item, foot;
        double price, count;
    };
    // The head and `rows` of a roll stub (009) keyed into both entries, dated 2012-05-09.
    static void keyRoll(qx::invoice::TFrm_InvoiceStubRecord_Parent &f, const QString &number,
                        const std::vector<RollRow> &rows) {
        auto &e1 = *f.Entry1;
        const qx::invoice::TCellInfo date = e1.GetPos_MakeOutDate();
        f.Cell_BB_1->SetCellDateTime(date.Col, date.Row, 0, QStringLiteral("2012-05-09"));
        choose1(f, e1.GetPos_TtName(), QStringLiteral("服务业"));
        choose1(f, e1.GetPos_InvoiceUserName(), QStringLiteral("张会计"));
        for (int i = 1; i <= int(rows.size()); ++i) choose1(f, e1.GetPos_ItName(i), rows[size_t(i - 1)].item);
        for (int i = 1; i <= int(rows.size()); ++i) key1(f, e1.GetPos_FootItem(i), rows[size_t(i - 1)].foot);
        for (auto *e : {&e1, f.Entry2.get()}) {
            e->SetCurCode(code());
            e->SetCurNum(number);
            e->SetPayName(QStringLiteral("卷式付款方"));
            for (int i = 1; i <= int(rows.size()); ++i) {
                e->SetPrice(i, rows[size_t(i - 1)].price);
                e->SetNum(i, rows[size_t(i - 1)].count);
            }
        }
    }

protected:
    // A vehicle (vessel) trading stub (022) keyed as the operator does: unit, unit price and
    // quantity of the three fee rows in the first entry, the three amounts again in the second,
    // the parties, the vehicle and the payer type in both.
    void keyVehicle(qx::invoice::TFrm_InvoiceStubRecord_Parent &f, const QString &number,
                    const std::array<double, 3> &prices, const std::array<double, 3> &counts = {1, 1, 1}) {
        using qx::invoice::StubField;
        auto &e1 = *f.Entry1;
        auto &e2 = *f.Entry2;
        const qx::invoice::TCellInfo date = e1.GetPos_MakeOutDate();
        f.Cell_BB_1->SetCellDateTime(date.Col, date.Row, 0, QStringLiteral("2012-05-09"));
        f.CellValueChange();
        choose1(f, e1.GetPos_InvoiceUserName(), QStringLiteral("张会计"));
        choose1(f, e1.GetPos_PayerTypeName(), QStringLiteral("买方"));
        for (auto *e : {&e1, &e2}) {
            e->SetCurCode(code());
            e->SetCurNum(number);
            e->SetTRAFFICINFO(QStringLiteral("鲁B12345 轿车"));
            e->SetBuyerName(QStringLiteral("买车公司"));
            e->SetSellerName(QStringLiteral("卖车公司"));
            e->SetBuyerIdentifyId(QStringLiteral("370211200000111"));
            e->SetSellerIdentifyId(QStringLiteral("370211200000222"));
        }
        e2.SetPayerTypeName(QStringLiteral("买方"));
        for (int i = 0; i < 3; ++i) {
            key1(f, e1.position(StubField(int(StubField::DW1) + i)), QStringLiteral("次"));
            e1.setNumber(StubField(int(StubField::DJ1) + i), prices[size_t(i)]);
            e1.setNumber(StubField(int(StubField::SL1) + i), counts[size_t(i)]);
            e2.setNumber(StubField(int(StubField::JSJE1) + i), prices[size_t(i)] * counts[size_t(i)]);
        }
        f.CellValueChange();
    }

    // A stub record of `model` keyed into both entries as its layout asks: a vehicle trade's three
    // fees, or one settlement row with, where the template has them, the foreign currency and its
    // rate and the freight's voyage, dates and places, the charge of the office templates (013,
    // 014), and every other field the template asks for (the parties and fees of 021). False for a
    // template without a layout.
    bool keyByLayout(qx::invoice::TFrm_InvoiceStubRecord_Parent &f, const QString &model, const QString &number) {
        using qx::invoice::StubField;
        const qx::invoice::StubLayout *layout = qx::invoice::stubLayoutOf(model);
        if (layout && layout->items == qx::invoice::StubItems::Vehicle) {
            keyVehicle(f, number, {100, 200, 300});
            return true;
        }
        keyGeneral(f, number, 1);
        if (!layout) return false;
        auto &e1 = *f.Entry1;
        if (layout->has(StubField::MoneyType)) {
            // A foreign-currency record: the first currency offered, its rate, and the row's price in
            // that currency (the yuan price the general keying wrote has no cell here).
            const qx::invoice::TCellInfo currency = e1.position(StubField::MoneyType);
            choose1(f, currency, f.Cell_BB_1->workbook().inputRule(currency.Col, currency.Row, 0).dropItems.value(0));
            e1.setNumber(StubField::ExchangeRate, 6.5);
            for (auto *e : {&e1, f.Entry2.get()}) e->setNumber(qx::invoice::StubItem::PriceForg, 1, 10.0);
        }
        if (layout->has(StubField::FreightBatch)) {
            const std::pair<StubField, const char *> freight[] = {
                {StubField::FreightBatch, "远洋一号/0512"}, {StubField::ArriveleaveDate, "2012-05-07"},
                {StubField::BillNo, "TD-001"},           {StubField::StartAddress, "青岛"},
                {StubField::UnLoadAddress, "釜山"},      {StubField::TargetAddress, "首尔"}};
            for (const auto &[field, text] : freight) key1(f, e1.position(field), QString::fromUtf8(text));
        }
        if (layout->items == qx::invoice::StubItems::Office) {
            // A charge of the office templates: its standard, period and amount, in both entries.
            for (auto *e : {&e1, f.Entry2.get()}) {
                e->setText(qx::invoice::StubItem::PayLimit, 1, QStringLiteral("每月"));
                e->setText(qx::invoice::StubItem::RecvTime, 1, QStringLiteral("2012年5月"));
                e->setNumber(qx::invoice::StubItem::FootSumRmb, 1, 100);
            }
        }
        if (layout->items == qx::invoice::StubItems::Office || layout->items == qx::invoice::StubItems::Auction) {
            // Every field the template asks for, the same in both entries: an id of fifteen
            // characters, an amount of 100, else the field's own label.
            f.Cell_BB_1->CalculateAll();
            for (const qx::invoice::StubMandatory &m : layout->mandatory)
                for (auto *e : {&e1, f.Entry2.get()}) {
                    if (m.number && e->number(m.field) == 0)
                        e->setNumber(m.field, 100);
                    else if (!m.number && e->text(m.field).isEmpty())
                        e->setText(m.field, QString::fromUtf8(m.label).contains(QStringLiteral("识别号"))
                                                ? QStringLiteral("370211200000999")
                                                : QString::fromUtf8(m.label));
                }
        }
        f.CellValueChange();
        f.Cell_BB_1->CalculateAll();
        f.Cell_BB_2->CalculateAll();
        return true;
    }

    QList<QPointer<qx::invoice::TFrm_InvoiceStubRecord_Parent>> forms;
};

// A stub-record scenario across batches: a stored stub of 001, then the next batch opened.
class StubFlowTest : public StubTest {
protected:
    // Saves a stub of 001 with `rows` items under `number`; answers its key.
    QString storeGeneral(const QString &number, int rows = 4) {
        auto &f = open<qx::invoice::TFrm_IssuedInvoiceStubRecord>(QStringLiteral("001"));
        keyGeneral(f, number, rows);
        dialogs.queueButton(qx::ui::Ok);
        EXPECT_TRUE(f.Save()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        qx::db::Query q(inv(), QStringLiteral("select CUL_FILECODE from CN_UPINVOICEINFO where CUL_STARTNUM=:N"));
        q.bind(QStringLiteral("N"), number).open();
        return q.eof() ? QString() : q.text(0);
    }
    // The bureau's next package: a new unlock date, and the clock a few days on.
    void nextBatch() {
        exec(QStringLiteral("update CN_LOCKINVOICE set CUL_CURRENTUNLOCKDATE='2012-06-01 00:00:00'"));
        exec(QStringLiteral("update CN_CONFIRMLIST set INVOICE_LIMMIT='2012-07-15'"));
        setNow(QDateTime(QDate(2012, 6, 5), QTime(9, 0, 0)));
        ASSERT_GE(trans->PRefresh(), 0);
    }
    // The void of a reversal of the stored 00000005 (from an earlier batch), keyed as 00000011
    // with two items; the prices still carry the source invoice's sign.
    qx::invoice::TFrm_InvalidInvoiceStubRecord &voidOfReversal() {
        auto &f = open<qx::invoice::TFrm_InvalidInvoiceStubRecord>(QStringLiteral("001"), 0, QStringLiteral("2"));
        f.rb_CX->setChecked(true);
        f.rb2Click();
        f.edt_YFPDM->setText(code());
        f.edt_YFPHM->setText(QStringLiteral("00000005"));
        keyGeneral(f, QStringLiteral("00000011"), 2);
        return f;
    }
};
