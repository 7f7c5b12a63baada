// Real-estate invoices issued on line: template "020" and its position map, the pre-check, the
// generated payment remark, the sale and liquidated-damages invoices against the bureau's
// exchange service (printed to PDF, the 2-D code read back), refusals that leave the local tables
// as they were, a local failure after the bureau issued the invoice, and a refresh that fails.
#include "qx/ProgramFolder.h"
#include "RealInvoiceFixture.h"
#include "qx/db/PendingSave.h"
#include "qx/testing/Picks.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"

#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/common/CellPos.h"
#include "qx/common/ExchangeMessages.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/realty/RealHouse.h"
#include "qx/realty/RealMakeOut.h"
#include "qx/realty/RealProject.h"

#include <QApplication>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QTemporaryDir>
#include <pugixml.hpp>

#include <iostream>
#include <set>

using namespace qx;
using namespace qx::realty;
using namespace realtest;

namespace {

// Every data name the real-estate forms address on template "020".
const std::set<QString> kDataNames = {
    "ZICINVOICECODE", "CULSTARTNUM", "INVOICEDATE", "DOT", "DOTNAME", "USERID", "USERNAME", "PAYTYPENAME",
    "PAYTYPEID", "PAYNAME", "PAYID", "RECVNAME", "RECVID", "RRIRNAME", "RRIRID", "RRIRINDEXID", "RRIRHHOUSEID",
    "RRIRHDOORID", "RRIRHCONTRACTNO", "RRIRHAREATYPENAME", "RRIRHAREATYPE", "RRIRHAREATYPE1", "RRIRHAREATYPE2",
    "RRIRHAREA", "RRIRHBUILDAREATMP", "RRIRHUSEDAREATMP", "RRIRHTOTALPRICETMP", "RRIRHUNINVOICEPRICETMP",
    "RRIRHPRICETYPENAME", "RRIRHPRICETYPE", "CULSPRICE", "CULSFOOTSUMRMB", "CULSFOOTSUMRMBXX", "CULBANKCODE",
    "BTOID", "BTONAME", "RRIRHREMARK", "RRIRHREMARK1"};

template <class W>
W *visibleTopLevel() {
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *typed = qobject_cast<W *>(w); typed && typed->isVisible()) return typed;
    return nullptr;
}

// Ticks the row whose column 2 reads `text`.
bool tickRow(TRealListBase &list, const QString &text) {
    for (int r = 0; r < list.rowCount(); ++r)
        if (list.cellText(r, 2) == text) {
            list.setTicked(r, true);
            return true;
        }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- the template and its map

TEST(RealTemplate020, PositionMapAndTemplateNameTheSameCells) {
    const QString dist = qx::testing::distDir();
    cell::Workbook book;
    ASSERT_EQ(book.openFile(dist + QStringLiteral("/cll/fp020.cll"), QString()), 1);
    pugi::xml_document map;
    ASSERT_TRUE(map.load_file((dist + QStringLiteral("/cellpos/fp020.xml")).toLocal8Bit().constData()));
    std::set<QString> mapped;
    for (pugi::xml_node pos : map.child("Map").child("Baseposes").children("Pos")) {
        const QString name = QString::fromUtf8(pos.attribute("Dataname").value());
        EXPECT_TRUE(mapped.insert(name).second) << "twice: " << name.toStdString();
        const auto at = book.namedCell(name);
        ASSERT_TRUE(at) << "the template does not name " << name.toStdString();
        EXPECT_EQ(at->col, pos.attribute("Col").as_int()) << name.toStdString();
        EXPECT_EQ(at->row, pos.attribute("Row").as_int()) << name.toStdString();
        EXPECT_EQ(at->sheet, pos.attribute("Sheet").as_int()) << name.toStdString();
    }
    EXPECT_EQ(mapped, kDataNames);
    EXPECT_EQ(book.names().size(), kDataNames.size());
}

// ---------------------------------------------------------------- the pre-check

class RealPreCheck : public RealInvoiceFixture {};

TEST_F(RealPreCheck, EachConditionRefusesWithItsMessage) {
    struct Case {
        const char *name;
        const char *sql;  // run on the invoice database before the check
        const char *message;
    };
    const Case cases[] = {
        {"passes", "", ""},
        {"violation on record first", "update CN_SYSTEMSETINFO set DS_VALUE='1' where DS_NAME='peccStatus'",
         "该企业存在违法违章记录，不能开票"},
        {"no approval", "delete from CN_CONFIRMLIST", "发票核定信息不存在，不能开票！"},
        {"no lot in use", "update CN_SELLLIST set CNSL_USESIGN='1'", "当前没有可用的号段，请在发票资源管理中进行维护！"},
        {"another sale type", "update CN_SELLLIST set CSEL_SELLTYPE='1'",
         "当前启用号段不是\"销售不动产发票\",请在发票资源管理中启用\"销售不动产发票\"！"},
        {"number outside the lot", "update CN_SELLLIST set CNSL_CURRENTINVOICECODE='00000101'",
         "当前发票号码不在号段内，请在发票资源管理中重新设置！"},
        // The stock book marks a lot without stock used up: no lot is left in use.
        {"stock used up", "delete from CN_STOREBOOK", "当前没有可用的号段，请在发票资源管理中进行维护！"},
    };
    for (const Case &c : cases) {
        db::Transaction t(inv());
        if (*c.sql) exec(QString::fromUtf8(c.sql));
        common::TInvoiceTrans context(*dm);
        context.LoadFromDB();
        QString message = QStringLiteral("stale");
        EXPECT_EQ(Tfm_InvoiceMakeOut_Real::prevCheck(&context, message), !*c.message) << c.name;
        EXPECT_EQ(message, QString::fromUtf8(c.message)) << c.name;
    }
    // A current number that is no longer in stock is moved on to the next one that is.
    exec(QStringLiteral("update CN_STOREBOOK set INVOICE_STARTCODE='00000004', INVOICE_NUM=97"));
    trans->PRefresh();
    QString message;
    EXPECT_TRUE(Tfm_InvoiceMakeOut_Real::prevCheck(trans.get(), message)) << message.toStdString();
    EXPECT_EQ(trans->CurInUseSellList.front().CNSL_CURRENTINVOICECODE, QStringLiteral("00000004"));
}

// ---------------------------------------------------------------- the payment remark

TEST(RealRemark, TellsTheHistoryAndWhenThePriceIsPaid) {
    const QString history = QStringLiteral("00000001，300000.00；");
    struct Case {
        const char *name;
        const char *total, *uninvoiced;
        qint64 amount;  // 1/10000 yuan
        QString history, expected;
    };
    const Case cases[] = {
        {"first and full", "905000", "905000", 9050000000, {}, QStringLiteral("总房款905000 累计已交905000 款项结清")},
        {"first and partial", "905000", "905000", 3000000000, {}, QStringLiteral("总房款905000 累计已交300000.00")},
        {"the remainder", "905000", "605000", 6050000000, history,
         history + QStringLiteral("总房款905000 累计已交905000 款项结清")},
        {"another part", "905000", "605000", 1000012345, history,
         history + QStringLiteral("总房款905000 累计已交400001.23")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Tfm_InvoiceMakeOut_RealNomal::paymentRemark(QString::fromUtf8(c.total), QString::fromUtf8(c.uninvoiced),
                                                              c.amount, c.history),
                  c.expected)
            << c.name;
}

// ---------------------------------------------------------------- issuing on line

class RealIssue : public RealIssueFixture {};

TEST_F(RealIssue, PartialSaleThenTheRemainderSettleTheHouse) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    EXPECT_EQ(cells().GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000001"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRNAME")), QString());
    // The price types offered leave out the liquidated damages.
    int c = 0, r = 0, s = 0;
    ASSERT_TRUE(cells().GetPos(QStringLiteral("RRIRHPRICETYPENAME"), c, r, s));
    EXPECT_FALSE(form->Cell_BB->workbook().inputRule(c, r, s).dropItems.contains(QStringLiteral("4.其他(违约金)")));

    fillSale(QStringLiteral("FW0001"), 300000);
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRNAME")), QStringLiteral("滨江花园(预售许可证)"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("PAYTYPEID")), QStringLiteral("04"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHPRICETYPE")), QStringLiteral("1"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHREMARK1")), QStringLiteral("总房款905000 累计已交300000.00"));

    {
        PaperPrompt paper;
        dialogs.clear();
        sale->btnSave->click();
        EXPECT_EQ(paper.numbers, QStringList{QStringLiteral("00000001")});
    }
    EXPECT_EQ(dialogs.messages(),
              (QStringList{QStringLiteral("确认要保存发票代码是【233010000001】，发票号码是【00000001】的发票信息吗？"),
                           QStringLiteral("开票成功！"), QStringLiteral("打印成功！")}));
    // The bureau holds the invoice as the form sent it, with the house and no earlier invoices.
    const auto issued = realty->issuedInvoices();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].field(QStringLiteral("culSumrmb")), QStringLiteral("300000.00"));
    EXPECT_EQ(issued[0].field(QStringLiteral("culTid")), QStringLiteral("036"));
    EXPECT_EQ(issued[0].items.at(0).at(QStringLiteral("rrirhhouseid")), QStringLiteral("FW0001"));
    EXPECT_EQ(issued[0].items.at(0).at(QStringLiteral("culsUnit")), QStringLiteral("元/㎡"));
    // Locally: the number is out of stock, the house carries the invoice, no CN_UPINVOICEINFO row.
    EXPECT_EQ(houseRows(), QStringLiteral("00000001/0/300000/2/0"));
    EXPECT_EQ(scalar(QStringLiteral("select cast(RRIRH_UNINVOICEPRICE as text) from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0001'")).toString(),
              QStringLiteral("605000"));
    EXPECT_EQ(scalar(QStringLiteral("select INVOICE_STARTCODE from CN_STOREBOOK")).toString(), QStringLiteral("00000002"));
    EXPECT_EQ(count(QStringLiteral("CN_UPINVOICEINFO")), 0);

    // The printed page carries the invoice, and its 2-D code reads back as the bureau's text.
    const QImage page(pdfPage());
    ASSERT_FALSE(page.isNull());
    const auto scanned = scanPdf417(page);
    ASSERT_TRUE(scanned) << "the 2-D code on the printed page does not read";
    EXPECT_EQ(QString::fromUtf8(*scanned), issued[0].field(QStringLiteral("culBankcode")));
    EXPECT_TRUE(scanned->startsWith("233010000001|00000001|20120510|300000.00|330100000000001"));

    // The form is ready for the next number and has forgotten the house.
    EXPECT_EQ(cells().GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000002"));
    EXPECT_FALSE(form->HouseRec);
    EXPECT_TRUE(form->btnSave->isEnabled());

    // The remainder: the remark lists the history and ends with the settlement.
    fillSale(QStringLiteral("FW0001"), 605000);
    const QString remark = cells().GetCellString(QStringLiteral("RRIRHREMARK1"));
    EXPECT_TRUE(remark.startsWith(QStringLiteral("00000001，300000"))) << remark.toStdString();
    EXPECT_TRUE(remark.endsWith(QStringLiteral("总房款905000 累计已交905000 款项结清"))) << remark.toStdString();
    {
        PaperPrompt paper;
        sale->btnSave->click();
        EXPECT_EQ(paper.shown, 1);
    }
    ASSERT_EQ(realty->issuedInvoices().size(), 2u);
    // The second invoice named the first as the house's earlier invoice; the bureau settled the house.
    EXPECT_EQ(houseRows(), QStringLiteral("00000001/0/300000/2/0;00000002/0/605000/2/1"));
    EXPECT_EQ(scalar(QStringLiteral("select RRIRH_SALESTATUS from R_REALREG_HOUSES where RRIRH_HOUSEID='FW0001'")).toString(),
              QStringLiteral("2"));
}

// Every drop-list cell of the sale invoice, picked again while the database is locked, leaves the
// sheet as it was and says the failure once with its cause.
TEST_F(RealIssue, EveryDropListCellOfTheSaleInvoiceIsUndoneWholeWhenItsLookUpFails) {
    ASSERT_TRUE(shownSale());
    const qx::testing::WalkResult r = qx::testing::walkDropCells(*form->Cell_BB, dialogs, QStringLiteral("sale"));
    EXPECT_GT(r.undone, 0);
    std::cout << "sale: " << r.undoneAt.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// The program's own writes to each drop cell of the sale invoice that fills another (a name
// written, an emptied cell, a cleared area) take its code with the name.
TEST_F(RealIssue, TheProgramsWritesToADropCellTakeItsCodeWithTheName) {
    exec(inv(), QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID, DICTID, DICTNAME, STATUS, SORTNO) values "
                               "('dict_realpaytype', '04', '转帐', 1, 4), ('dict_areatype', '2', '使用面积', 1, 2)"));
    ASSERT_TRUE(shownSale());
    const auto filling = qx::testing::fillingDropCells(*form->Cell_BB);
    EXPECT_FALSE(filling.isEmpty());
    qx::testing::expectProgramWritesKeepNamesAndCodes(*form->Cell_BB, filling);
}

// Each name of the sale invoice goes with the code the invoice sends for it, never with a cell
// beside it: the area type's code, not the box its pick ticks. A name the program writes through
// the sheet empties its own code and leaves the others' as they were.
TEST_F(RealIssue, ANameWrittenByTheProgramEmptiesItsOwnCodeOnly) {
    ASSERT_TRUE(shownSale());
    const std::pair<const char *, const char *> pairs[] = {
        {"PAYTYPENAME", "PAYTYPEID"}, {"RRIRHAREATYPENAME", "RRIRHAREATYPE"}, {"RRIRHPRICETYPENAME", "RRIRHPRICETYPE"}};
    const auto codes = [&] {
        QStringList out;
        for (const auto &[name, code] : pairs) out << cells().GetCellString(QString::fromLatin1(code));
        return out;
    };
    choose("RRIRHAREATYPENAME", QStringLiteral("建筑面积"));
    for (int i = 0; i < int(std::size(pairs)); ++i) {
        const QString name = QString::fromLatin1(pairs[i].first);
        SCOPED_TRACE(name.toStdString());
        const QString shown = cells().GetCellString(name);
        QStringList expected = codes();
        ASSERT_EQ(expected.count(QString()), 0) << expected.join(QLatin1Char('|')).toStdString();
        cells().SetCellString(name, QString());
        expected[i].clear();
        EXPECT_EQ(codes(), expected);
        choose(pairs[i].first, shown);
    }
}

// Measured: 2.按揭款 picked after 1.首付款 with its code not read was sent to the bureau as 1. The
// pick is undone whole: the invoice shows 1.首付款 again and is sent with its code.
TEST_F(RealIssue, APriceTypeWhoseCodeCannotBeReadIsUndoneAndTheInvoiceSentShowsWhatItSends) {
    auto *sale = shownSale();
    ASSERT_TRUE(sale);
    int c = 0, r = 0, s = 0;
    ASSERT_TRUE(cells().GetPos(QStringLiteral("RRIRHPRICETYPENAME"), c, r, s));
    ASSERT_TRUE(qx::testing::pickFromDropList(*form->Cell_BB, c, r, QStringLiteral("1.首付款")));
    dialogs.clear();
    {
        qx::testing::DatabaseFault locked(qx::testing::DatabaseFault::Locked, QStringLiteral("SYS_DICT_ENTRY"));
        ASSERT_TRUE(qx::testing::pickFromDropList(*form->Cell_BB, c, r, QStringLiteral("2.按揭款"), true));
        EXPECT_GT(locked.hits(), 0);
    }
    ASSERT_EQ(dialogs.messages().size(), 1);
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("原因："))) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHPRICETYPENAME")), QStringLiteral("1.首付款"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHPRICETYPE")), QStringLiteral("1"));
    {
        PaperPrompt paper;
        dialogs.clear();
        sale->btnSave->click();
    }
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const auto issued = realty->issuedInvoices();
    ASSERT_EQ(issued.size(), 1u);
    EXPECT_EQ(issued[0].items.at(0).at(QStringLiteral("rrirhpricetype")), QStringLiteral("1"));
}

// An invoice typed in and not issued yet is not dropped without a word when the form closes;
// once issued, the form cleared for the next one closes at once.
TEST_F(RealIssue, ClosingAsksBeforeDroppingATypedInvoiceUntilItIsIssued) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    int c = 0, r = 0, s = 0;
    ASSERT_TRUE(cells().GetPos(QStringLiteral("PAYNAME"), c, r, s));
    sale->show();
    sale->Cell_BB->setFocus();
    sale->Cell_BB->MoveToCell(c, r);
    QTest::keyClicks(sale->Cell_BB, QStringLiteral("Zelbar"));
    QTest::keyClick(sale->Cell_BB, Qt::Key_Return);
    ASSERT_EQ(cells().GetCellString(QStringLiteral("PAYNAME")), QStringLiteral("Zelbar"));
    dialogs.clear();
    dialogs.queueButton(ui::No);
    EXPECT_FALSE(sale->close());
    EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("录入的数据尚未保存，关闭后将丢失。是否放弃录入的数据？")});

    fillSale(QStringLiteral("FW0001"), 300000);
    {
        PaperPrompt paper;
        sale->btnSave->click();
    }
    ASSERT_EQ(realty->issuedInvoices().size(), 1u);
    dialogs.clear();
    EXPECT_TRUE(sale->close());
    EXPECT_TRUE(dialogs.messages().isEmpty());
}

TEST_F(RealIssue, ADoubleClickOnTheHouseRowPicksProjectAndHouse) {
    exec(inv(), QStringLiteral("update R_REALREG set RRIR_STATUS='1'"));  // a project open for sale
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    // A double click in the middle of the merged project cell (well right of its first column).
    const auto merged = sale->Cell_BB->workbook().mergeRange(2, 15, 0);
    ASSERT_TRUE(merged);
    ASSERT_GT(merged->c2, merged->c1 + 1);
    sale->resize(1600, 1200);
    sale->show();
    sale->Cell_BB->MoveToCell(2, 15);
    QApplication::processEvents();
    const QRect cell = sale->Cell_BB->cellRect(2, 15);
    ASSERT_TRUE(sale->Cell_BB->viewport()->rect().contains(cell.center()));
    int col = 0, row = 0;
    ASSERT_TRUE(sale->Cell_BB->cellAt(cell.center(), &col, &row));
    ASSERT_NE(col, 2);  // the click lands on a column inside the merged cell
    QTest::mouseDClick(sale->Cell_BB->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    auto *projects = visibleTopLevel<qx::realty::Tfm_RealRegMgr3>();
    ASSERT_TRUE(projects);
    ASSERT_TRUE(tickRow(*projects, QStringLiteral("XM0001")));
    projects->btn_SelAll->click();
    auto *houses = visibleTopLevel<qx::realty::Tfm_RealReg_HousesMgr2>();
    ASSERT_TRUE(houses);
    ASSERT_TRUE(tickRow(*houses, QStringLiteral("FW0002")));
    houses->btn_HousesMgr->click();
    QApplication::processEvents();
    // The form shows the picked house; the pickers are gone.
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRNAME")), QStringLiteral("滨江花园(预售许可证)"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHHOUSEID")), QStringLiteral("FW0002"));
    EXPECT_EQ(visibleTopLevel<qx::realty::Tfm_RealRegMgr3>(), nullptr);
}

TEST_F(RealIssue, LiquidatedDamagesBelongToNoHouse) {
    auto *wyj = open<Tfm_InvoiceRealMakeOut_WYJ>(RealMakeOutKind::LiquidatedDamages);
    ASSERT_TRUE(wyj);
    EXPECT_EQ(wyj->windowTitle(), QStringLiteral("销售不动产违约金发票开具"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHPRICETYPENAME")), QStringLiteral("4.其他(违约金)"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHPRICETYPE")), QStringLiteral("5"));
    form->setPickedProject(project());
    form->SetReturnData();
    EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHDOORID")), QStringLiteral("违约金"));

    // The liquidated-damages check wants the payer's id.
    cells().SetCellString(QStringLiteral("PAYNAME"), QStringLiteral("王五"));
    type("CULSFOOTSUMRMB", 5000);
    {
        PaperPrompt paper;
        wyj->btnSave->click();
        EXPECT_EQ(paper.others.size(), 1);  // the check findings
        EXPECT_EQ(paper.shown, 0);
    }
    EXPECT_TRUE(realty->issuedInvoices().empty());

    cells().SetCellString(QStringLiteral("PAYID"), QStringLiteral("330102198501010022"));
    {
        PaperPrompt paper;
        wyj->btnSave->click();
    }
    const auto issued = realty->issuedInvoices();
    ASSERT_EQ(issued.size(), 1u) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(issued[0].items.at(0).at(QStringLiteral("rrirhpricetype")), QStringLiteral("5"));
    EXPECT_EQ(issued[0].items.at(0).at(QStringLiteral("rrirhhouseid")), QString());
    EXPECT_EQ(count(QStringLiteral("R_REALREG_HOUSESSUB")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select INVOICE_STARTCODE from CN_STOREBOOK")).toString(), QStringLiteral("00000002"));
}

TEST_F(RealIssue, RefusalsLeaveTheLocalTablesAsTheyWere) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    struct Case {
        const char *name;
        std::function<void()> arrange, undo;
        QString expected;  // the last message shown
    };
    const Case cases[] = {
        // Every message carries the program's version: without one nothing is sent. The request
        // kept for it is settled with the bureau once the version is back.
        {"a version file that holds no version", [this] { writeVersion(QStringLiteral("abcd")); },
         [this] {
             ASSERT_TRUE(QFile::remove(qx::programPath(QStringLiteral("CurrentVersion.ini"))));
             EXPECT_TRUE(realty->issuedInvoices().empty());
             PaperPrompt paper(false);
             EXPECT_TRUE(form->RetryLocalBooking());
             EXPECT_FALSE(form->PendingBooking);
         },
         QStringLiteral("获取报文信息失败:版本文件【CurrentVersion.ini】不能读取！\n原因：文件内容已损坏")},
        {"the bureau refuses the message", [this] { sim->setFailure(QStringLiteral("10000099"), QStringLiteral("开票服务暂停")); },
         [this] { sim->clearFailure(); }, QStringLiteral("开票服务暂停")},
        {"the bureau cannot be reached", [this] { sim->stop(); }, [this] { sim->start(QStringLiteral("127.0.0.1"), 0); },
         QStringLiteral("获取报文信息失败:网络通讯失败\n原因：无法连接到服务器")},
        {"an unknown channel", [this] { realty->setChannel(QStringLiteral("other"), QStringLiteral("secret")); },
         [this] { realty->setChannel(QStringLiteral("bbscvs84"), QStringLiteral("vgnrkhpm")); },
         QStringLiteral("接入渠道身份验证失败")},
        {"an amount above what the bureau has the house left with",
         [this] {
             // Another session sold most of the house at the bureau: 55,000.00 are left.
             common::TCN_UPINVOICEINFO other = form->CreatePrec();
             other.CUL_STARTNUM = QStringLiteral("00000090");
             other.CUL_TOTALRMB = other.CUL_SUMRMB = other.Items[0].CULS_FOOTSUMRMB = QStringLiteral("850000.00");
             ASSERT_EQ(sendDirectly("A101", other), common::ExchangeSuccess);
         },
         [this] {
             // That session voids its invoice: the house has its amount back.
             common::TCN_UPINVOICEINFO other = form->CreatePrec();
             other.CUL_STARTNUM = QStringLiteral("00000090");
             ASSERT_EQ(sendDirectly("A102", other), common::ExchangeSuccess);
         },
         QStringLiteral("开票失败,错误原因:[10000010]开票金额超过房屋未开票金额")},
        {"a number the bureau issued already",
         [this] {
             common::TCN_UPINVOICEINFO taken = form->CreatePrec();
             auto a101 = common::T_ReportFactory::GetReport(QStringLiteral("A101"), trans.get());
             auto *req = dynamic_cast<common::TReport_A101 *>(a101.get());
             req->RequestList().Add(taken);
             req->initData();
             QString code, message, error;
             ASSERT_TRUE(req->Send(code, message, error)) << error.toStdString();
         },
         [] {}, QStringLiteral("开票失败,错误原因:[10000010]该发票已开具")},

    };
    fillSale(QStringLiteral("FW0002"), 100000);
    const QStringList before = localState();
    for (const Case &c : cases) {
        c.arrange();
        exec(con(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME='serveraddress'"),
             {{QStringLiteral("V"), sim->port() > 0 ? sim->url() : QStringLiteral("http://127.0.0.1:9/exchange")}});
        dialogs.clear();
        PaperPrompt paper;
        sale->btnSave->click();
        EXPECT_EQ(dialogs.lastMessage(), c.expected) << c.name;
        EXPECT_EQ(paper.shown, 0) << c.name;
        EXPECT_EQ(localState(), before) << c.name;
        EXPECT_EQ(cells().GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000001")) << c.name;
        c.undo();
    }
}

// A take-out the stock book refuses after the bureau issued (its range gone meanwhile) says the
// refusal and then that the take-out failed, each in its own box, before the note that the
// invoice stands at the bureau; the booking stays to be done again.
TEST_F(RealIssue, AStockRefusalAfterTheBureauIssuedSaysTheRefusalThenTheFailedTakeOut) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    fillSale(QStringLiteral("FW0001"), 905000);
    // The table of pending records exists before the trigger on it is made.
    qx::db::clearPending(inv(), qx::db::recordPendingAnswer(inv(), QStringLiteral("none"), QString()));
    exec(QStringLiteral("create trigger stock_gone after delete on Z_PENDINGSAVE begin delete from CN_STOREBOOK; end"));
    dialogs.clear();
    {
        PaperPrompt paper;
        sale->btnSave->click();
    }
    exec(QStringLiteral("drop trigger stock_gone"));
    const QStringList said = dialogs.messages();
    ASSERT_GE(said.size(), 3) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(said.mid(said.size() - 3, 2), (QStringList{QStringLiteral("库存台帐不存在！"), QStringLiteral("出库失败！")}))
        << said.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said.last().contains(QStringLiteral("已在税务机关开具成功"))) << said.last().toStdString();
    EXPECT_TRUE(form->PendingBooking);
}

TEST_F(RealIssue, ALocalFailureAfterTheBureauIssuedIsBookedAgainWithoutSending) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    fillSale(QStringLiteral("FW0001"), 905000);
    exec(QStringLiteral("create trigger stop_house before insert on R_REALREG_HOUSESSUB begin select raise(abort, 'disk full'); end"));
    const QStringList before = localState();
    dialogs.clear();
    {
        PaperPrompt paper;
        sale->btnSave->click();
        EXPECT_EQ(paper.shown, 0);
    }
    ASSERT_EQ(realty->issuedInvoices().size(), 1u);
    // The trigger's abort is said with the database's words beside its code.
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("出库失败！\n原因：数据库操作失败（错误代码 19：constraint failed）")))
        << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("已在税务机关开具成功"))) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(localState(), before);  // the stock take-out rolled back with the house row
    ASSERT_TRUE(form->PendingBooking);
    EXPECT_FALSE(sale->btnSave->isEnabled());  // issuing again would be refused as a duplicate
    EXPECT_FALSE(form->btnRetryLocal->isHidden());

    // Still failing: the booking stays pending.
    EXPECT_FALSE(form->RetryLocalBooking());
    EXPECT_TRUE(form->PendingBooking);

    exec(QStringLiteral("drop trigger stop_house"));
    dialogs.clear();
    {
        PaperPrompt paper;
        form->btnRetryLocal->click();
        // Booked, the invoice the bureau issued is still to be printed: the operator is told and
        // offered the print as after an issue.
        EXPECT_EQ(paper.numbers, QStringList{QStringLiteral("00000001")});
    }
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("发票代码【233010000001】号码【00000001】的发票尚未打印，请打印。")))
        << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("打印成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(QFileInfo(pdfDir.filePath(QStringLiteral("invoice.pdf"))).size() > 0);
    EXPECT_FALSE(form->PendingBooking);
    EXPECT_EQ(realty->issuedInvoices().size(), 1u);  // nothing was sent again
    EXPECT_EQ(houseRows(), QStringLiteral("00000001/0/905000/2/1"));
    EXPECT_EQ(scalar(QStringLiteral("select INVOICE_STARTCODE from CN_STOREBOOK")).toString(), QStringLiteral("00000002"));
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("本地入账成功！")));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000002"));
    EXPECT_TRUE(sale->btnSave->isEnabled());
    EXPECT_TRUE(form->btnRetryLocal->isHidden());
}

// The issue killed after the bureau's answer (a child process ended there): the client started
// again books what the bureau issued when the form opens, and offers the next number; killed after
// the local commit, nothing is left to book.
TEST_F(RealIssue, AKillAfterTheBureausAnswerIsBookedWhenTheFormOpensAgain) {
    const char *const steps[] = {kRealStepAnswerKept, db::kStepCommitted};
    int issued = 0;
    for (const char *step : steps) {
        SCOPED_TRACE(step);
        auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
        ASSERT_TRUE(sale);
        const QString number = cells().GetCellString(QStringLiteral("CULSTARTNUM"));
        fillSale(QStringLiteral("FW0001"), 100000);
        ASSERT_TRUE(qx::testing::killedAt(step, [&] { sale->btnSave->click(); }));
        ASSERT_EQ(realty->issuedInvoices().size(), size_t(++issued));
        form.reset();
        // The client started again: the invoice database and its context read afresh.
        dm->AC_Sys_InvoiceBeforeConnect(QFileInfo(inv().path()).fileName());
        trans->LoadFromDB();
        dialogs.clear();
        ASSERT_TRUE(open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale));
        EXPECT_FALSE(form->PendingBooking);
        EXPECT_TRUE(form->btnSave->isEnabled());
        EXPECT_EQ(cells().GetCellString(QStringLiteral("CULSTARTNUM")),
                  QStringLiteral("%1").arg(number.toInt() + 1, 8, 10, QLatin1Char('0')));
        EXPECT_TRUE(houseRows().contains(number + QStringLiteral("/0/100000"))) << houseRows().toStdString();
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from Z_PENDINGSAVE")).toInt(), 0);
        form.reset();
    }
}

// A kill after the answer while the booking cannot be done yet: the form that opens keeps it
// pending, refuses to issue, and books it once the fault is gone.
TEST_F(RealIssue, ABookingLeftByAKillThatStillFailsIsOfferedByTheNextForm) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    fillSale(QStringLiteral("FW0001"), 905000);
    ASSERT_TRUE(qx::testing::killedAt(kRealStepAnswerKept, [&] { sale->btnSave->click(); }));
    form.reset();
    exec(QStringLiteral("create trigger stop_house before insert on R_REALREG_HOUSESSUB begin select raise(abort, 'disk full'); end"));
    trans->LoadFromDB();
    auto *again = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(again);
    ASSERT_TRUE(form->PendingBooking);
    EXPECT_EQ(form->PendingBooking->Number, QStringLiteral("00000001"));
    EXPECT_FALSE(again->btnSave->isEnabled());
    EXPECT_FALSE(form->btnRetryLocal->isHidden());
    exec(QStringLiteral("drop trigger stop_house"));
    dialogs.clear();
    form->btnRetryLocal->click();
    // The sheet shows the next number, not the invoice booked: the reprint prints it.
    EXPECT_TRUE(dialogs.messages().contains(
        QStringLiteral("发票代码【233010000001】号码【00000001】的发票尚未打印，请在“网络开票”的“网络发票补打”中打印。")))
        << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form->PendingBooking);
    EXPECT_EQ(houseRows(), QStringLiteral("00000001/0/905000/2/1"));
    EXPECT_EQ(cells().GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000002"));
    EXPECT_EQ(realty->issuedInvoices().size(), 1u);
}

TEST_F(RealIssue, ARefreshThatFailsDisablesIssuing) {
    exec(QStringLiteral("update CN_SELLLIST set CNSL_INVOICENOEND='00000001', CNSL_NUM=1"));
    exec(QStringLiteral("update CN_STOREBOOK set INVOICE_ENDCODE='00000001', INVOICE_NUM=1"));
    trans->PRefresh();
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    fillSale(QStringLiteral("FW0002"), 1000);
    {
        PaperPrompt paper;
        sale->btnSave->click();
    }
    ASSERT_EQ(realty->issuedInvoices().size(), 1u);
    // The lot is used up: the message, and 开票 stays off on the form that is not modal.
    EXPECT_TRUE(form->RefreshFailed);
    EXPECT_FALSE(sale->btnSave->isEnabled());
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统信息"));
    EXPECT_TRUE(dialogs.lastMessage() == QStringLiteral("发票资源已用完，不能开票") ||
                dialogs.lastMessage() == QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！"))
        << dialogs.lastMessage().toStdString();
}

// The A101 record as the bureau reads it: each element carries its own cell of the sheet (the
// payer is the house's buyer, the receiver the developer), so a field fed from the wrong cell
// shows here.
TEST_F(RealIssue, TheBureauReadsEachFieldFromItsCell) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    fillSale(QStringLiteral("FW0001"), 300000);
    cells().SetCellString(QStringLiteral("RRIRHREMARK"), QStringLiteral("首付"));
    {
        PaperPrompt paper;
        sale->btnSave->click();
        ASSERT_EQ(paper.shown, 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    }
    const auto issued = realty->issuedInvoices();
    ASSERT_EQ(issued.size(), 1u);
    const std::pair<const char *, const char *> fields[] = {
        {"culInvoicedate", "2012-05-10 10:00:00.0 CST"},
        {"zbiInvoicecode", "P7111"},
        {"zicInvoicecode", "233010000001"},
        {"culStartnum", "00000001"},
        {"culPayname", "李四"},
        {"culPaycode", "330102198001010011"},
        {"culRecvname", "示范房地产开发有限公司"},
        {"culRecvcode", "330100000000001"},
        {"culInvoicetype", "0"},
        {"culTid", "036"},
        {"culMemo", "首付"},
        {"culInvoiceuser", "B0001"},
        {"culInvoiceusername", "网络开票员"},
        {"culTotalrmb", "300000.00"},
        {"culSumrmb", "300000.00"},
        {"culIfrecvsourinvoice", ""},
        {"culInvoicestate", ""},
        {"culIfpatchinvoice", "4"},
        {"culBlankoutuser", ""},
        {"culBlankoutusername", ""},
        {"culModeltype", "020"},
        {"culPaytype", "04"},
        {"oldInvoiceFlag", "1"},
    };
    for (const auto &[name, value] : fields)
        EXPECT_EQ(issued[0].field(QString::fromLatin1(name)), QString::fromUtf8(value)) << name;
    EXPECT_EQ(issued[0].fields.count(QStringLiteral("culBlankoutdate")), 0u);
    const std::pair<const char *, const char *> item[] = {
        {"culsItemindex", "1"},      {"itCode", "0157"},          {"culsUnit", "元/㎡"},
        {"culsFootsumrmb", "300000.00"}, {"rrirname", "滨江花园(预售许可证)"}, {"rririd", "XM0001"},
        {"rrirIndexid", "100001"},   {"rrirhhouseid", "FW0001"},  {"rrirhdoorid", "1-101"},
        {"rrirhcontractno", "HT-2012-001"}, {"rrirhareatype", "1"}, {"rrirhpricetype", "1"},
        {"rrirSubid", "330101"},     {"rrirSubname", "第一税务分局"},
    };
    ASSERT_EQ(issued[0].items.size(), 1u);
    for (const auto &[name, value] : item) {
        const auto it = issued[0].items[0].find(QString::fromLatin1(name));
        ASSERT_NE(it, issued[0].items[0].end()) << name;
        EXPECT_EQ(it->second, QString::fromUtf8(value)) << name;
    }
    EXPECT_TRUE(issued[0].sources.empty());
}

// The area type picked ticks its box and brings its area; emptied (or left blank), it ticks
// neither box and leaves the area as it was, never taken for the other type.
TEST_F(RealIssue, AnEmptiedAreaTypeTicksNeitherBoxAndKeepsTheArea) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    fillSale(QStringLiteral("FW0001"), 300000);
    const auto shown = [&] {
        return QStringList{cells().GetCellString(QStringLiteral("RRIRHAREATYPE1")),
                           cells().GetCellString(QStringLiteral("RRIRHAREATYPE2")),
                           QString::number(cells().GetCellDouble(QStringLiteral("RRIRHAREA")))};
    };
    for (const QString &none : {QString(), QStringLiteral("  ")}) {
        choose("RRIRHAREATYPENAME", QStringLiteral("建筑面积"));
        EXPECT_EQ(shown(), (QStringList{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("90.5")}));
        choose("RRIRHAREATYPENAME", none);
        EXPECT_EQ(shown(), (QStringList{QString(), QString(), QStringLiteral("90.5")})) << none.size();
        EXPECT_EQ(cells().GetCellString(QStringLiteral("RRIRHAREATYPE")), QString());
    }
}
