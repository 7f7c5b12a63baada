// Stub re-entry: the invoice keyed twice, refused before anything is sent when the two entries
// differ, sent as a stub record when they agree and recorded on the house without touching stock.
#include "qx/testing/Support.h"
#include "online_fixture.h"

#include "qx/common/CellPos.h"
#include "qx/realty/RealStub.h"
#include "qx/testing/Picks.h"
#include "qx/testing/FailedReads.h"
#include "qx/testing/Faults.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <cerrno>
#include <QTest>
#include <QTimer>

#include <iostream>

using namespace qx::realty;

namespace {
// The request fields that carry a cell a drop cell fills, by the cell's name in the position map.
const std::pair<const char *, const char *> carried[] = {{"PAYTYPEID", "culPaytype"}, {"USERID", "culInvoiceuser"},
                                                         {"RECVID", "culRecvcode"}, {"RRIRHPRICETYPE", "rrirhpricetype"},
                                                         {"RRIRHAREATYPE", "rrirhareatype"}};
// A field of a request as the bureau reads it: the invoice's own or, failing that, its first item's.
QString sentField(const qx::bureau::RealtyIssuedInvoice &request, const char *name) {
    const QString field = QString::fromLatin1(name);
    if (request.field(field).isEmpty() && !request.items.empty() && request.items.at(0).count(field))
        return request.items.at(0).at(field);
    return request.field(field);
}
}  // namespace

class Stub : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        insert(inv(), QStringLiteral("R_REALREG_OLDRTP"), {"RRIR_INDEXID", "RRIRG_RTPID", "RRIRG_IDENTIFYID", "RRIRG_RTPNAME"},
               {{"100001", "32000001", "320100000000009", "老开发商"}, {"100001", "32000002", "320100000000010", ""}});
        stub = newStubForm();
    }
    void TearDown() override {
        stub.reset();
        OnlineFixture::TearDown();
    }
    void keyBoth(const QString &contractAgain = QStringLiteral("HT-77")) { keyStub(*stub, contractAgain); }
    void dropChosen(const char *name, const QString &value) {
        int c = 0, r = 0, s = 0;
        ASSERT_TRUE(stub->PosMap->GetPos(QString::fromLatin1(name), c, r, s));
        stub->PosMap->SetCellString(QString::fromLatin1(name), value);
        stub->DropCellChange(c, r);
    }
    std::unique_ptr<Tfm_InvoiceStubRealNormal> stub;
};

TEST_F(Stub, FormerTaxpayersWithoutANameAreNoChoice) {
    EXPECT_EQ(stub->windowTitle(), QStringLiteral("网络存根联补录"));
    EXPECT_EQ(stub->getOldrtpnameStr(QStringLiteral("100001")), QStringLiteral("老开发商\n"));
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("RRIRHHOUSEID")), QStringLiteral("FW0001"));
    EXPECT_EQ(stub->PosMapAgain->GetCellString(QStringLiteral("BTONAME")), QStringLiteral("第一税务分局"));

    // The receiver fills its number: the taxpayer itself, or a former taxpayer of the project.
    dropChosen("RECVNAME", QStringLiteral("示范房地产开发有限公司"));
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("RECVID")), QStringLiteral("330100000000001"));
    dropChosen("RECVNAME", QStringLiteral("老开发商"));
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("RECVID")), QStringLiteral("320100000000009"));
    // The taxpayer's own name as its record keeps it, a blank after it, is the taxpayer still.
    trans->RTP_NAME += QLatin1Char(' ');
    dropChosen("RECVNAME", QStringLiteral("老开发商"));
    dropChosen("RECVNAME", trans->RTP_NAME);
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("RECVID")), QStringLiteral("330100000000001"));
    dropChosen("USERNAME", QStringLiteral("第二开票员"));
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("USERID")), QStringLiteral("B0002"));
    // No receiver named, no number: not that of the former taxpayer kept with an empty name.
    exec(inv(), QStringLiteral("update R_REALREG_OLDRTP set RRIRG_RTPNAME='' where RRIRG_RTPID='32000002'"));
    for (const QString &none : {QString(), QStringLiteral("  ")}) {
        dropChosen("RECVNAME", QStringLiteral("老开发商"));
        dropChosen("RECVNAME", none);
        EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("RECVID")), QString()) << none.size();
    }
    // A number written while no receiver is named (the name cell already empty, so writing the
    // name again changes nothing) does not outlive the change of the receiver cell.
    dropChosen("RECVNAME", QString());
    stub->PosMap->SetCellString(QStringLiteral("RECVID"), QStringLiteral("320100000000009"));
    ASSERT_EQ(stub->PosMap->GetCellString(QStringLiteral("RECVID")), QStringLiteral("320100000000009"));
    dropChosen("RECVNAME", QString());
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("RECVNAME")), QString());
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("RECVID")), QString());
}

// The former taxpayers that cannot be read are said with the cause, never taken as none: the form
// does not open on a receiver list without them, and a picked receiver's number is not emptied.
TEST_F(Stub, FormerTaxpayersThatCannotBeReadAreSaidNotTakenAsNone) {
    using qx::testing::DatabaseFault;
    const auto opened = [&] {
        dialogs.clear();
        auto *form = new Tfm_InvoiceStubRealNormal(nullptr, trans.get(), &user);
        form->ModelType = QStringLiteral("020");
        form->HouseId = QStringLiteral("FW0001");
        form->ProjectIndexId = QStringLiteral("100001");
        const bool prepared = qx::invoice::Tfm_InvoiceMakeOutParent::prepared(form);
        EXPECT_FALSE(prepared);
        if (prepared) delete form;
        return dialogs.messages();
    };
    const auto receiverId = [&] { return QStringList{stub->PosMap->GetCellString(QStringLiteral("RECVID"))}; };
    const auto picked = [&] {
        dialogs.clear();
        int c = 0, r = 0, s = 0;
        EXPECT_TRUE(stub->PosMap->GetPos(QStringLiteral("RECVNAME"), c, r, s));
        stub->PosMap->SetCellString(QStringLiteral("RECVNAME"), QStringLiteral("老开发商"));
        emit stub->Cell_BB->OnDropCellSelected(c, r);
        return dialogs.messages();
    };
    const qx::testing::FailedRead rows[] = {
        {QStringLiteral("names of the former taxpayers"), DatabaseFault::Locked,
         QStringLiteral("from R_REALREG_OLDRTP t where t.RRIR_INDEXID"), QStringLiteral("数据库异常错误！"), nullptr, opened},
        {QStringLiteral("number of the picked former taxpayer"), DatabaseFault::Locked,
         QStringLiteral("from R_REALREG_OLDRTP t where t.RRIRG_RTPNAME"), QStringLiteral("数据库异常错误！"), receiverId,
         picked},
    };
    for (const auto &r : rows) qx::testing::expectStopsWithCause(r);
    // Read, the same pick fills the number.
    EXPECT_TRUE(picked().isEmpty());
    EXPECT_EQ(receiverId(), QStringList{QStringLiteral("320100000000009")});
}

// A template that cannot be read stops the stub record, as it stops the other invoice forms: the
// operator reads why, with the cause, and the form takes no input to save.
TEST_F(Stub, ATemplateThatCannotBeReadStopsTheForm) {
    dialogs.clear();
    std::unique_ptr<Tfm_InvoiceStubRealNormal> refused;
    int hits = 0;
    {
        qx::testing::FileFault fault(qx::FileStep::Read, EACCES, QStringLiteral("fp020.cll"));
        refused = newStubForm();
        hits = fault.hits();
    }
    EXPECT_GT(hits, 0);
    EXPECT_FALSE(refused->isEnabled());
    const QStringList said = dialogs.messages();
    ASSERT_EQ(said.size(), 1) << said.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(said.first().endsWith(QStringLiteral("\n原因：") + qx::causeText(qx::WriteCause::NoReadPermission)))
        << said.first().toStdString();

    // The first sheet opens and the second does not: the failure said is the second sheet's.
    bool secondRefused = false;
    for (int occurrence = 1; occurrence < 16 && !secondRefused; ++occurrence) {
        dialogs.clear();
        std::unique_ptr<Tfm_InvoiceStubRealNormal> form;
        {
            qx::testing::FileFault fault(qx::FileStep::Read, EACCES, QStringLiteral("fp020.cll"), -1, occurrence);
            form = newStubForm();
            if (fault.hits() == 0) break;
        }
        if (form->Cell_BB->GetFileName().isEmpty()) continue;
        secondRefused = true;
        EXPECT_FALSE(form->isEnabled());
        ASSERT_EQ(dialogs.messages().size(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(dialogs.lastMessage().endsWith(QStringLiteral("\n原因：") +
                                                   qx::causeText(qx::WriteCause::NoReadPermission)))
            << dialogs.lastMessage().toStdString();
    }
    EXPECT_TRUE(secondRefused) << "no read of the second sheet was refused alone";
}

// Every drop-list cell of the stub record's first entry, picked again while the database is
// locked, leaves the sheet as it was and says the failure once with its cause.
TEST_F(Stub, EveryDropListCellIsUndoneWholeWhenItsLookUpFails) {
    stub->show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(stub.get()));
    keyBoth();
    const qx::testing::WalkResult r = qx::testing::walkDropCells(*stub->Cell_BB, dialogs, QStringLiteral("stub"));
    EXPECT_GT(r.undone, 0);
    std::cout << "stub: " << r.undoneAt.join(QStringLiteral(", ")).toStdString() << std::endl;
}

// Measured: the former taxpayer 老开发商 picked after the taxpayer itself, and 第二开票员 after
// 网络开票员, each with its number not read, were sent as 老开发商 with 330100000000001 and 第二开票员
// with B0001 under "开票成功！". Each pick is undone whole: the record sent pairs each name with its
// own number.
TEST_F(Stub, APickWhoseNumberCannotBeReadIsUndoneAndTheRecordSentPairsNameAndNumber) {
    using qx::testing::DatabaseFault;
    using qx::testing::pickFromDropList;
    stub->show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(stub.get()));
    keyBoth();
    const auto pickThenFail = [&](const char *name, const QString &first, const QString &second, const QString &lockedPart) {
        int c = 0, r = 0, s = 0;
        ASSERT_TRUE(stub->PosMap->GetPos(QString::fromLatin1(name), c, r, s));
        ASSERT_TRUE(pickFromDropList(*stub->Cell_BB, c, r, first)) << name;
        dialogs.clear();
        DatabaseFault locked(DatabaseFault::Locked, lockedPart);
        ASSERT_TRUE(pickFromDropList(*stub->Cell_BB, c, r, second, true)) << name;
        EXPECT_GT(locked.hits(), 0) << name;
        ASSERT_EQ(dialogs.messages().size(), 1) << name;
        EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("原因："))) << dialogs.lastMessage().toStdString();
        EXPECT_EQ(stub->PosMap->GetCellString(QString::fromLatin1(name)), first);
    };
    const QString self = QStringLiteral("示范房地产开发有限公司");
    pickThenFail("RECVNAME", self, QStringLiteral("老开发商"), QStringLiteral("R_REALREG_OLDRTP"));
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("RECVID")), QStringLiteral("330100000000001"));
    pickThenFail("USERNAME", QStringLiteral("网络开票员"), QStringLiteral("第二开票员"), QStringLiteral("U_USER"));
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("USERID")), QStringLiteral("B0001"));
    // The second entry agrees with the first as it now stands.
    for (const char *name : {"RECVNAME", "USERNAME"})
        stub->PosMapAgain->SetCellString(QString::fromLatin1(name), stub->PosMap->GetCellString(QString::fromLatin1(name)));
    dialogs.clear();
    stub->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("开票成功！")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const auto issued = realty->issuedInvoices();
    ASSERT_FALSE(issued.empty());
    const auto &sent = issued.back();
    const std::pair<const char *, QString> fields[] = {
        {"culRecvname", self}, {"culRecvcode", QStringLiteral("330100000000001")},
        {"culInvoiceusername", QStringLiteral("网络开票员")}, {"culInvoiceuser", QStringLiteral("B0001")}};
    for (const auto &[field, value] : fields) EXPECT_EQ(sent.field(QString::fromLatin1(field)), value) << field;
}

TEST_F(Stub, TypedTwiceThenSentAsAStubRecord) {
    const QStringList before = localState();
    const size_t requests = sim->requests().size();
    keyBoth(QStringLiteral("HT-78"));
    stub->btnSaveClick();
    ASSERT_EQ(dialogs.lastMessage(), QStringLiteral("两次录入的合同号不一致！"));
    EXPECT_EQ(dialogs.records().back().title, QStringLiteral("系统消息"));
    EXPECT_EQ(sim->requests().size(), requests);

    keyBoth();
    dropChosen("RECVNAME", QStringLiteral("老开发商"));
    qx::testing::screenshot(stub.get(), QStringLiteral("realty_stub"));
    stub->btnSaveClick();
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("开票成功！")) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("确认要保存发票代码是【133010000001】，发票号码是【00000077】的发票信息吗？")));
    const auto issued = realty->issuedInvoices();
    ASSERT_FALSE(issued.empty());
    const auto &sent = issued.back();
    EXPECT_EQ(sent.field(QStringLiteral("culIfpatchinvoice")), QStringLiteral("6"));
    EXPECT_EQ(sent.field(QStringLiteral("oldInvoiceFlag")), QStringLiteral("2"));
    EXPECT_TRUE(sent.field(QStringLiteral("zbiInvoicecode")).isEmpty());
    EXPECT_EQ(sent.field(QStringLiteral("culRecvcode")), QStringLiteral("320100000000009"));
    EXPECT_EQ(sent.items.at(0).at(QStringLiteral("rrirhhouseid")), QStringLiteral("FW0001"));
    // Recorded on the house; the stock book and the number section untouched.
    const QStringList after = localState();
    EXPECT_EQ(after.filter(QStringLiteral("CN_STOREBOOK")), before.filter(QStringLiteral("CN_STOREBOOK")));
    EXPECT_EQ(after.filter(QStringLiteral("CN_SELLLIST")), before.filter(QStringLiteral("CN_SELLLIST")));
    EXPECT_EQ(scalar(inv(), QStringLiteral("select CUL_INVOICETYPE || '|' || CUL_SUMRMB || '|' || CUL_INVOICESOURCE from "
                                           "R_REALREG_HOUSESSUB where CUL_STARTNUM='00000077'"))
                  .toString(),
              QStringLiteral("0|9050|2"));
    // The sheet keeps the keyed invoice for the next one of the same house.
    EXPECT_EQ(stub->PosMap->GetCellString(QStringLiteral("PAYNAME")), QStringLiteral("王五"));

    // Keyed again: the bureau refuses the duplicate; nothing more is recorded.
    stub->btnSaveClick();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("保存失败,错误原因:["))) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(localState(), after);
}

// Leaving a cell of the second sheet runs the same validation as on the first: an amount keyed
// with three decimals is refused there and set back to 0.
TEST_F(Stub, TheSecondSheetValidatesTheCellLeft) {
    keyBoth();
    int c = 0, r = 0, s = 0;
    ASSERT_TRUE(stub->PosMapAgain->GetPos(QStringLiteral("CULSFOOTSUMRMB"), c, r, s));
    stub->PosMapAgain->SetCellDouble(QStringLiteral("CULSFOOTSUMRMB"), 9050.125);
    dialogs.clear();
    int approve = 1;
    emit stub->Cell_BBAgain->OnAllowMove(c, r, c, r + 1, approve);
    EXPECT_EQ(approve, 0);
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("单元格小数长度为：2,而您输入的小数长度:3"));
    EXPECT_EQ(stub->PosMapAgain->GetCellDouble(QStringLiteral("CULSFOOTSUMRMB")), 0.0);
    // A value that passes is kept, and the first sheet is not touched.
    stub->PosMapAgain->SetCellDouble(QStringLiteral("CULSFOOTSUMRMB"), 9050);
    approve = 1;
    emit stub->Cell_BBAgain->OnAllowMove(c, r, c, r + 1, approve);
    EXPECT_EQ(approve, 1);
    EXPECT_EQ(stub->PosMapAgain->GetCellDouble(QStringLiteral("CULSFOOTSUMRMB")), 9050.0);
    EXPECT_EQ(stub->PosMap->GetCellDouble(QStringLiteral("CULSFOOTSUMRMB")), 9050.0);
}

// The template's own leaving check decides on both sheets after the number checks: a check that
// cannot run (here a template number that is no number) refuses the move on either sheet with
// its error, as it does on the first.
TEST_F(Stub, BothSheetsRunTheTemplatesOwnLeavingCheck) {
    keyBoth();
    stub->ModelType = QStringLiteral("O2O");
    for (qx::cellview::TCell *sheet : {stub->Cell_BB, stub->Cell_BBAgain}) {
        SCOPED_TRACE(sheet->objectName().toStdString());
        qx::common::TCellPos &map = sheet == stub->Cell_BB ? *stub->PosMap : *stub->PosMapAgain;
        int c = 0, r = 0, s = 0;
        ASSERT_TRUE(map.GetPos(QStringLiteral("PAYNAME"), c, r, s));
        dialogs.clear();
        int approve = 1;
        emit sheet->OnAllowMove(c, r, c, r + 1, approve);
        EXPECT_EQ(approve, 0);
        EXPECT_EQ(dialogs.messages(), QStringList{QStringLiteral("数据库异常错误！\n原因：“O2O”不是有效的整数")});
    }
}

// Each drop cell of the first sheet whose pick fills another (a code, a number), changed by each
// way the sheet offers (in both sheets where both key it) on a keyed stub, is sent with what it
// shows: the cells it fills hold what a pick of the name shown writes, or nothing for an empty
// name, and the bureau receives those codes.
// The program's own writes to each drop cell of the stub that fills another (a name written, an
// emptied cell, a cleared area) take its code with the name.
TEST_F(Stub, TheProgramsWritesToADropCellTakeItsCodeWithTheName) {
    exec(inv(), QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID, DICTID, DICTNAME, STATUS, SORTNO) values "
                               "('dict_realpaytype', '04', '转帐', 1, 4), ('dict_areatype', '2', '使用面积', 1, 2)"));
    auto *f = stubForm();
    f->show();
    ASSERT_TRUE(qx::testing::waitUntilExposed(f));
    const auto filling = qx::testing::fillingDropCells(*f->Cell_BB);
    EXPECT_FALSE(filling.isEmpty());
    qx::testing::expectProgramWritesKeepNamesAndCodes(*f->Cell_BB, filling);
}

TEST_F(Stub, WhatIsSentCarriesTheCodesOfTheNamesShown) {
    // A second payment and area type, so that a pick changes what the first wrote.
    exec(inv(), QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID, DICTID, DICTNAME, STATUS, SORTNO) values "
                               "('dict_realpaytype', '04', '转帐', 1, 4), ('dict_areatype', '2', '使用面积', 1, 2)"));
    const QString clipboard = QApplication::clipboard()->text();
    // The drop cells that fill another, and the cells each fills.
    QMap<std::pair<int, int>, QStringList> filling;
    {
        auto *f = stubForm();
        f->show();
        ASSERT_TRUE(qx::testing::waitUntilExposed(f));
        filling = qx::testing::fillingDropCells(*f->Cell_BB);
        f->hide();
    }
    EXPECT_FALSE(filling.isEmpty());
    // What a pick of `name` writes into the cells (col, row) fills, on a freshly keyed stub.
    const auto writtenFor = [&](int col, int row, const QString &name) {
        QStringList out;
        auto *f = stubForm();
        f->show();
        EXPECT_TRUE(qx::testing::pickFromDropList(*f->Cell_BB, col, row, name));
        for (const QString &at : filling.value({col, row}))
            out << f->Cell_BB->GetCellString(at.section(':', 0, 0).toInt(), at.section(':', 1, 1).toInt(), 0);
        f->hide();
        return out;
    };
    int sent = 0, walked = 0, number = 100;
    for (auto it = filling.begin(); it != filling.end(); ++it) {
        const auto [col, row] = it.key();
        for (const qx::testing::DropCellAction &action : qx::testing::dropCellActions()) {
            SCOPED_TRACE(QStringLiteral("(%1,%2) %3").arg(col).arg(row).arg(QString::fromUtf8(action.what)).toStdString());
            auto *f = stubForm();
            f->show();
            ASSERT_TRUE(qx::testing::waitUntilExposed(f));
            const QStringList items = f->Cell_BB->workbook().inputRule(col, row, 0).dropItems;
            const qx::cell::InputRule again = f->Cell_BBAgain->workbook().inputRule(col, row, 0);
            std::vector<qx::cellview::TCell *> sheets{f->Cell_BB};
            if (!again.dropItems.isEmpty() && !again.locked()) sheets.push_back(f->Cell_BBAgain);
            for (auto *sheet : sheets) EXPECT_TRUE(qx::testing::pickFromDropList(*sheet, col, row, items[0]));
            for (auto *sheet : sheets) action.act(*sheet, col, row, items.value(1, items[0]));
            const QString shown = f->Cell_BB->GetCellString(col, row, 0).trimmed();
            QStringList held;
            for (const QString &at : it.value())
                held << f->Cell_BB->GetCellString(at.section(':', 0, 0).toInt(), at.section(':', 1, 1).toInt(), 0);
            const QStringList expected = shown.isEmpty() ? QStringList(QList<QString>(held.size())) : writtenFor(col, row, shown);
            EXPECT_EQ(held, expected) << "the name shown: " << shown.toStdString();
            ++walked;
            // Each step is a stub of its own number.
            f->PosMap->SetCellString(QStringLiteral("CULSTARTNUM"), QStringLiteral("%1").arg(++number, 8, 10, QLatin1Char('0')));
            f->PosMapAgain->SetCellString(QStringLiteral("CULSTARTNUM"), f->PosMap->GetCellString(QStringLiteral("CULSTARTNUM")));
            const size_t before = realty->issuedInvoices().size();
            dialogs.clear();
            {
                // The check window of a refused stub is closed as read.
                QTimer closer;
                closer.setInterval(5);
                QObject::connect(&closer, &QTimer::timeout, [] {
                    if (QWidget *w = QApplication::activeModalWidget()) w->close();
                });
                closer.start();
                f->btnSaveClick();
            }
            f->hide();
            if (!dialogs.messages().contains(QStringLiteral("开票成功！"))) {
                EXPECT_EQ(realty->issuedInvoices().size(), before) << dialogs.messages().join('|').toStdString();
                continue;
            }
            ++sent;
            const auto issued = realty->issuedInvoices();
            ASSERT_EQ(issued.size(), before + 1);
            const auto &request = issued.back();
            for (const auto &[cellName, field] : carried)
                EXPECT_EQ(sentField(request, field), f->PosMap->GetCellString(QString::fromLatin1(cellName)).trimmed()) << field;
        }
    }
    QApplication::clipboard()->setText(clipboard);
    std::cout << sent << " of " << walked << " stub steps sent" << std::endl;
    EXPECT_GE(sent * 2, walked) << "half the steps or more leave a stub the form sends";
}

// Each drop cell of the sale invoice whose pick fills another (a code, the area and its boxes),
// changed by each way the sheet offers on a filled sale (of a small part of the house's price,
// so that each step is a sale of its own), is issued with what it shows: the cells
// it fills hold what a pick of the name shown writes, or no code for an empty name, and both the
// bureau's request and the invoice it keeps (as a reprint reads it) carry those codes.
// The program's own writes to each drop cell of the sale (payment, price and area type) take its
// code with the name.
TEST_F(OnlineFixture, TheProgramsWritesToADropCellOfTheSaleTakeItsCodeWithTheName) {
    ASSERT_TRUE(shownSale(1000));
    const auto filling = qx::testing::fillingDropCells(*form->Cell_BB);
    EXPECT_GE(filling.size(), 3) << "the payment, price and area types fill their codes";
    qx::testing::expectProgramWritesKeepNamesAndCodes(*form->Cell_BB, filling);
}

TEST_F(OnlineFixture, TheSaleIsSentAndKeptWithTheCodesOfTheNamesShown) {
    const QString clipboard = QApplication::clipboard()->text();
    // The drop cells that fill another, and the cells each fills.
    ASSERT_TRUE(shownSale(1000));
    const QMap<std::pair<int, int>, QStringList> filling = qx::testing::fillingDropCells(*form->Cell_BB);
    EXPECT_GE(filling.size(), 3) << "the payment, price and area types fill their codes";
    const auto cellsAt = [&](const QStringList &at) {
        QStringList out;
        for (const QString &a : at) out << form->Cell_BB->GetCellString(a.section(':', 0, 0).toInt(), a.section(':', 1, 1).toInt(), 0);
        return out;
    };
    // What a pick of `name` writes into the cells (col, row) fills, on a freshly filled sale.
    const auto writtenFor = [&](int col, int row, const QString &name) {
        EXPECT_TRUE(shownSale(1000) && qx::testing::pickFromDropList(*form->Cell_BB, col, row, name));
        return cellsAt(filling.value({col, row}));
    };
    int sent = 0, walked = 0;
    for (auto it = filling.begin(); it != filling.end(); ++it) {
        const auto [col, row] = it.key();
        for (const qx::testing::DropCellAction &action : qx::testing::dropCellActions()) {
            SCOPED_TRACE(QStringLiteral("(%1,%2) %3").arg(col).arg(row).arg(QString::fromUtf8(action.what)).toStdString());
            auto *sale = shownSale(1000);
            ASSERT_TRUE(sale);
            const QStringList items = sale->Cell_BB->workbook().inputRule(col, row, 0).dropItems;
            EXPECT_TRUE(qx::testing::pickFromDropList(*sale->Cell_BB, col, row, items[0]));
            action.act(*sale->Cell_BB, col, row, items.value(1, items[0]));
            const QString shown = sale->Cell_BB->GetCellString(col, row, 0).trimmed();
            const QStringList held = cellsAt(it.value());
            // No name shown, no text beside it; a number (the area) stays as it was.
            QStringList expected = held;
            if (shown.isEmpty()) {
                for (int i = 0; i < held.size(); ++i) {
                    const QString &at = it.value()[i];
                    const qx::cell::Cell *c = sale->Cell_BB->workbook().sheet(0).cell(at.section(':', 0, 0).toInt(), at.section(':', 1, 1).toInt());
                    if (!c || !c->value.isNumber()) expected[i].clear();
                }
            }
            // The sale to be issued is this one: the form is opened afresh below.
            QMap<QString, QString> onSheet;
            for (const auto &[cellName, field] : carried) onSheet.insert(QString::fromLatin1(field), cells().GetCellString(QString::fromLatin1(cellName)).trimmed());
            const QString number = cells().GetCellString(QStringLiteral("CULSTARTNUM"));
            const size_t before = realty->issuedInvoices().size();
            {
                realtest::PaperPrompt paper;
                dialogs.clear();
                sale->btnSave->click();
            }
            const QStringList said = dialogs.messages();
            if (!shown.isEmpty()) expected = writtenFor(col, row, shown);
            EXPECT_EQ(held, expected) << "the name shown: " << shown.toStdString();
            ++walked;
            if (!said.contains(QStringLiteral("开票成功！"))) {
                EXPECT_EQ(realty->issuedInvoices().size(), before) << said.join('|').toStdString();
                continue;
            }
            ++sent;
            const auto issued = realty->issuedInvoices();
            ASSERT_EQ(issued.size(), before + 1);
            for (const auto &[cellName, field] : carried) EXPECT_EQ(sentField(issued.back(), field), onSheet.value(QString::fromLatin1(field))) << field;
            const auto kept = listed("3", number.toLatin1().constData());
            ASSERT_EQ(kept.size(), 1u) << number.toStdString();
            ASSERT_EQ(kept[0].Items.size(), 1u);
            EXPECT_EQ(kept[0].CUL_PAYTYPE, onSheet.value(QStringLiteral("culPaytype")));
            EXPECT_EQ(kept[0].CUL_RECVCODE, onSheet.value(QStringLiteral("culRecvcode")));
            EXPECT_EQ(kept[0].Items[0].RRIRH_PRICETYPE, onSheet.value(QStringLiteral("rrirhpricetype")));
            EXPECT_EQ(kept[0].Items[0].RRIRH_AREATYPE, onSheet.value(QStringLiteral("rrirhareatype")));
        }
    }
    QApplication::clipboard()->setText(clipboard);
    std::cout << sent << " of " << walked << " sale steps issued" << std::endl;
    EXPECT_GE(sent * 2, walked) << "half the steps or more leave a sale the form issues";
}
