// What the bureau is asked to do survives a kill at any step: each issue, reversal, void and stub
// re-entry is kept before it is sent, and the next opening ends with the client holding what the
// bureau holds. A pending booking is taken up once, whichever form takes it up; reprinting stays
// possible meanwhile; the local step's failures speak the form's own messages.
#include "online_fixture.h"

#include "qx/common/CellPos.h"
#include "qx/db/PendingSave.h"
#include "qx/realty/RealMakeOut.h"
#include "qx/realty/RealOnlineList.h"
#include "qx/realty/RealReverse.h"
#include "qx/realty/RealReverseList.h"
#include "qx/realty/RealStub.h"
#include "qx/testing/Faults.h"
#include "qx/testing/KilledAt.h"
#include "qx/testing/Support.h"
#include "qx/testing/WriteWalk.h"

#include <QFileInfo>
#include <QPushButton>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <iostream>

using namespace qx::realty;
using qx::common::TCN_UPINVOICEINFO;

namespace {
enum class Op { Issue, Reversal, Void, Stub };
const char *opText(Op op) {
    static const char *const ops[] = {"Issue", "Reversal", "Void", "Stub"};
    return ops[int(op)];
}
void PrintTo(Op op, std::ostream *os) { *os << opText(op); }
}  // namespace

class RealRequests : public OnlineFixture {
protected:
    // Prepares the operation on a form ready to save; answers what saves it.
    std::function<void()> prepare(Op op) {
        switch (op) {
        case Op::Issue: {
            auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
            if (!sale) return {};
            fillSale(QStringLiteral("FW0001"), 100000);
            return [sale] { sale->btnSave->click(); };
        }
        case Op::Reversal: {
            issuedEarlier("00000011", "2000.00");
            auto *f = openForm<Tfm_InvoiceRealChargeOff>(listed("1", "00000011"));
            f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
            f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPE"), QStringLiteral("1"));
            return [f] { f->btnSaveClick(); };
        }
        case Op::Void: {
            issuedEarlier("00000021", "3000.00");
            auto *f = openForm<Tfm_InvoiceRealDisable>(listed("2", "00000021"));
            return [f] { f->btnSaveClick(); };
        }
        case Op::Stub: {
            auto *f = stubForm();
            return [f] { f->btnSaveClick(); };
        }
        }
        return {};
    }

    // The client started again: its forms gone, the invoice database and its context read afresh.
    void restart() {
        form.reset();
        forms.clear();
        dm->AC_Sys_InvoiceBeforeConnect(QFileInfo(inv().path()).fileName());
        trans->LoadFromDB();
    }

    // Each invoice of a house as "code/number/type": the bureau's (voided "2", reversed "3", a
    // reversal "1", else "0") and the client's house list.
    QStringList bureauHouseInvoices() {
        QStringList out;
        for (const auto &i : realty->issuedInvoices()) {
            if (i.items.empty() || i.items.front().at(QStringLiteral("rrirhhouseid")).isEmpty()) continue;
            const QString type = i.voided ? QStringLiteral("2")
                                 : i.reversed ? QStringLiteral("3")
                                              : i.field(QStringLiteral("culInvoicetype"));
            out << i.field(QStringLiteral("zicInvoicecode")) + QLatin1Char('/') + i.field(QStringLiteral("culStartnum")) +
                       QLatin1Char('/') + type;
        }
        out.sort();
        return out;
    }
    QStringList clientHouseInvoices() {
        QStringList out;
        qx::db::Query q(inv(), QStringLiteral("select ZIC_INVOICECODE||'/'||CUL_STARTNUM||'/'||CUL_INVOICETYPE from "
                                              "R_REALREG_HOUSESSUB"));
        for (q.open(); !q.eof(); q.next()) out << q.text(0);
        out.sort();
        return out;
    }
    // The next number of the lot after those the bureau holds.
    QString nextFreeNumber() {
        int last = 0;
        for (const auto &i : realty->issuedInvoices())
            if (i.field(QStringLiteral("zicInvoicecode")) == realtest::kCode)
                last = std::max(last, i.field(QStringLiteral("culStartnum")).toInt());
        return QStringLiteral("%1").arg(last + 1, 8, 10, QLatin1Char('0'));
    }
    QString houseLeft(const QString &house = QStringLiteral("FW0001")) {
        return qx::Money::fromVariant(scalar(inv(), QStringLiteral("select RRIRH_UNINVOICEPRICE from R_REALREG_HOUSES "
                                                                  "where RRIRH_HOUSEID=:H"),
                                             {{QStringLiteral("H"), house}}))
            .toString(2);
    }
    QString bureauHouseLeft(const QString &house = QStringLiteral("FW0001")) {
        for (const auto &h : realty->houses(QStringLiteral("XM0001")))
            if (h.houseId == house) return qx::Money::fromString(h.uninvoicePrice).toString(2);
        return {};
    }
    int pendingRecords() {
        return scalar(inv(), QStringLiteral("select count(*) from sqlite_master where name='Z_PENDINGSAVE'")).toInt() == 0
                   ? 0
                   : scalar(inv(), QStringLiteral("select count(*) from Z_PENDINGSAVE")).toInt();
    }
    // The client agrees with the bureau: the same invoices in the same states on the house, what
    // the house has left, and the lot's stock and current number just past the last number the
    // bureau holds; nothing left pending.
    void expectAgreement() {
        EXPECT_EQ(clientHouseInvoices(), bureauHouseInvoices());
        EXPECT_EQ(houseLeft(), bureauHouseLeft());
        EXPECT_EQ(scalar(inv(), QStringLiteral("select CNSL_CURRENTINVOICECODE from CN_SELLLIST")).toString(), nextFreeNumber());
        EXPECT_EQ(scalar(inv(), QStringLiteral("select INVOICE_STARTCODE from CN_STOREBOOK")).toString(), nextFreeNumber());
        EXPECT_EQ(pendingRecords(), 0);
    }
};

// ---------------------------------------------------------------- kills at every step

struct KillCase {
    Op op;
    const char *step;
};

std::string killCaseName(const KillCase &c) {
    std::string step = c.step;
    std::replace(step.begin(), step.end(), ' ', '_');
    return std::string(opText(c.op)) + "_" + step;
}
std::string killCaseName(const ::testing::TestParamInfo<KillCase> &info) { return killCaseName(info.param); }
void PrintTo(const KillCase &c, std::ostream *os) { *os << killCaseName(c); }

class RealRequestKill : public RealRequests, public ::testing::WithParamInterface<KillCase> {};

// Killed before sending, after the bureau recorded, after the answer was kept, or inside the
// booking: the next opening of an issue form settles with the bureau, so the client holds what the
// bureau holds and offers the next free number; issuing that number is accepted.
TEST_P(RealRequestKill, TheNextOpeningAgreesWithTheBureau) {
    const KillCase c = GetParam();
    const std::function<void()> save = prepare(c.op);
    ASSERT_TRUE(save);
    const size_t held = realty->issuedInvoices().size();
    ASSERT_TRUE(qx::testing::killedAt(c.step, save)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    const bool recorded = std::string(c.step) != kRealStepRequestKept;
    if (c.op == Op::Void) {
        EXPECT_EQ(realty->issuedInvoices().front().voided, recorded);
    } else {
        EXPECT_EQ(realty->issuedInvoices().size(), held + (recorded ? 1 : 0));
    }

    restart();
    dialogs.clear();
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(form->PendingBooking);
    EXPECT_TRUE(sale->btnSave->isEnabled());
    expectAgreement();
    EXPECT_EQ(cells().GetCellString(QStringLiteral("CULSTARTNUM")), nextFreeNumber());

    // The number offered is one the bureau takes.
    fillSale(QStringLiteral("FW0002"), 1000);
    {
        realtest::PaperPrompt paper(false);
        sale->btnSave->click();
    }
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    expectAgreement();
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, RealRequestKill,
    ::testing::Values(KillCase{Op::Issue, kRealStepRequestKept}, KillCase{Op::Issue, kRealStepAnswered},
                      KillCase{Op::Issue, kRealStepAnswerKept}, KillCase{Op::Issue, kRealStepBooking},
                      KillCase{Op::Reversal, kRealStepRequestKept}, KillCase{Op::Reversal, kRealStepAnswered},
                      KillCase{Op::Reversal, kRealStepAnswerKept}, KillCase{Op::Reversal, kRealStepBooking},
                      KillCase{Op::Void, kRealStepRequestKept}, KillCase{Op::Void, kRealStepAnswered},
                      KillCase{Op::Void, kRealStepAnswerKept}, KillCase{Op::Void, kRealStepBooking},
                      KillCase{Op::Stub, kRealStepRequestKept}, KillCase{Op::Stub, kRealStepAnswered},
                      KillCase{Op::Stub, kRealStepAnswerKept}, KillCase{Op::Stub, kRealStepBooking}),
    [](const ::testing::TestParamInfo<KillCase> &info) { return killCaseName(info); });

// ---------------------------------------------------------------- a power cut at any file call

// An issue, a reversal, a void and a stub re-entry with the power going at each file call of the
// save. "Told" is here what the bureau was sent: the request is kept on the disk before it goes,
// so that whenever the power went, the client opened again and settled with the bureau (as the
// next issue form does) holds what the bureau holds. The bureau is taken back to its register as
// it stood when the power went. Before the send it holds nothing of the request, and the folder,
// settled, is as before the save; from the send on it holds the invoice (or the void), the folder
// opened again holds the kept request or the finished booking, and settled, the finished booking.
struct CutCase {
    Op op;
    size_t slice;
};
std::string cutCaseName(const CutCase &c) { return std::string(opText(c.op)) + "_" + std::to_string(c.slice); }
void PrintTo(const CutCase &c, std::ostream *os) { *os << cutCaseName(c); }

class RealRequestPowerCut : public RealRequests, public ::testing::WithParamInterface<CutCase> {
public:
    static constexpr size_t kSlices = 2;
};

TEST_P(RealRequestPowerCut, TheSettledFolderHoldsWhatTheBureauHolds) {
    const CutCase c = GetParam();
    const std::function<void()> save = prepare(c.op);
    ASSERT_TRUE(save);
    const size_t held = realty->issuedInvoices().size();
    const auto sent = [&] {
        return c.op == Op::Void ? realty->issuedInvoices().front().voided : realty->issuedInvoices().size() > held;
    };
    const std::shared_ptr<const qx::bureau::RealtyExchange::Register> bureauBefore = realty->copyRegister();
    std::shared_ptr<const qx::bureau::RealtyExchange::Register> bureauAfter;
    const QStringList before = walk::contentOf(inv());
    QString told;  // what the bureau had been sent when the power went
    walk::CutOptions options;
    options.told = [&] { return sent() ? QStringLiteral("sent to the bureau") : QString(); };
    options.atCut = [&](const QString &t) {
        told = t;
        realty->putBack(told.isEmpty() ? *bureauBefore : *bureauAfter);
    };
    const auto reopen = [&] {
        const bool clean = !bureauAfter;  // the clean run's opening again, before any cut
        restart();
        trans->PRefresh();  // the context of a program started afresh
        if (clean) {
            bureauAfter = realty->copyRegister();
        } else if (!told.isEmpty()) {
            EXPECT_TRUE(pendingRecords() > 0 || clientHouseInvoices() == bureauHouseInvoices())
                << "the request sent is neither kept nor booked";
        }
        QString message;
        EXPECT_TRUE(Tfm_InvoiceMakeOut_Real::prevCheck(trans.get(), message)) << message.toStdString();
        expectAgreement();
        if (!clean && told.isEmpty()) {
            EXPECT_EQ(walk::contentOf(inv()), before);
        }
    };
    walk::Operation op{QString(), [&] { return save; }, {}};
    op.slice = c.slice;
    op.slices = RealRequestPowerCut::kSlices;
    size_t looked = 0;
    {
        realtest::PaperPrompt paper(false);
        looked = walk::powerCutOver(op, {QFileInfo(inv().path()).absolutePath()}, [this] { dm->closeAll(); }, reopen,
                                    [this] { return walk::contentOf(inv()); }, [](QStringList lines) { return lines; },
                                    options);
    }
    ASSERT_TRUE(bureauAfter);
    EXPECT_TRUE(sent());  // the clean run was carried out by the bureau
    EXPECT_GT(looked, 0U);
    RecordProperty("cutsLookedAt", int(looked));
}

INSTANTIATE_TEST_SUITE_P(EveryFileCall, RealRequestPowerCut,
                         ::testing::Values(CutCase{Op::Issue, 0}, CutCase{Op::Issue, 1}, CutCase{Op::Reversal, 0},
                                           CutCase{Op::Reversal, 1}, CutCase{Op::Void, 0}, CutCase{Op::Void, 1},
                                           CutCase{Op::Stub, 0}, CutCase{Op::Stub, 1}),
                         [](const ::testing::TestParamInfo<CutCase> &info) { return cutCaseName(info.param); });

// ---------------------------------------------------------------- no answer, a full disk

class RealRequestEdges : public RealRequests {};

// The answer lost on the way (the bureau recorded the request, the client timed out or could not
// read its answer): the form offers 本地入账, which asks the bureau and books what it holds without
// sending it again.
TEST_F(RealRequestEdges, AnAnswerLostOnTheWayIsSettledWithTheBureau) {
    struct Case {
        const char *name;
        Op op;
        std::function<void()> on, off;
        QString message;  // the start of the last message
    };
    size_t held = 0;
    // The bureau records the request and holds its answer until the client has given up and the
    // bureau is seen holding it: no answer comes in time, however slow the machine.
    std::optional<qx::testing::ScopedSetting> timeout;
    std::optional<qx::bureau::HeldAnswers> answers;
    const Case cases[] = {
        {"time-out", Op::Issue,
         [&] {
             timeout.emplace(QStringLiteral("Exchange"), QStringLiteral("TimeoutMs"), QStringLiteral("1000"));
             answers.emplace(*sim);
         },
         [&] {
             qx::testing::waitUntil([&] { return sim->heldAnswers() >= 1; });
             answers.reset();
             timeout.reset();
         },
         QStringLiteral("获取报文信息失败:网络通讯失败\n原因：服务器应答超时")},
        {"garbled answer", Op::Void, [&] { sim->setFault(qx::bureau::Fault::NotXml); },
         [&] { sim->setFault(qx::bureau::Fault::None); }, QStringLiteral("获取报文信息失败:")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> save = prepare(c.op);
        ASSERT_TRUE(save);
        Tfm_InvoiceMakeOut_Real *f = c.op == Op::Issue ? form.get() : dynamic_cast<Tfm_InvoiceMakeOut_Real *>(forms.back().get());
        held = realty->issuedInvoices().size();
        dialogs.clear();
        c.on();
        {
            realtest::PaperPrompt paper(false);
            save();
        }
        c.off();
        EXPECT_TRUE(dialogs.lastMessage().startsWith(c.message)) << dialogs.lastMessage().toStdString();
        ASSERT_TRUE(f->PendingBooking);
        EXPECT_FALSE(f->PendingBooking->Answered);
        EXPECT_FALSE(f->btnRetryLocal->isHidden());
        if (c.op == Op::Void) {
            ASSERT_TRUE(realty->issuedInvoices().back().voided);
        } else {
            ASSERT_EQ(realty->issuedInvoices().size(), held + 1);
        }

        dialogs.clear();
        realtest::PaperPrompt paper(false);
        f->btnRetryLocal->click();
        EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("本地入账成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        // The invoice the bureau issued is still to be printed: the operator hears so and is
        // offered the print; a void has nothing to print.
        if (c.op == Op::Issue) {
            EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("发票代码【233010000001】号码【00000001】的发票尚未打印，请打印。")))
                << dialogs.messages().join(QLatin1Char('|')).toStdString();
            EXPECT_EQ(paper.numbers, QStringList{QStringLiteral("00000001")});
        } else {
            EXPECT_EQ(paper.shown, 0);
        }
        EXPECT_FALSE(f->PendingBooking);
        EXPECT_TRUE(f->btnSave->isEnabled());
        expectAgreement();
    }
    EXPECT_EQ(cells().GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000002"));
}

// The same lost answer of an issue settled by pressing 开票 again instead of 本地入账: the save asks
// the bureau, books the invoice it issued, says so, and offers its print as 本地入账 does; nothing
// is sent again.
TEST_F(RealRequestEdges, AnIssueSettledByTheNextSaveOffersItsPrint) {
    const std::function<void()> save = prepare(Op::Issue);
    ASSERT_TRUE(save);
    Tfm_InvoiceMakeOut_Real *f = form.get();
    {
        // The bureau issues the invoice and answers with what the client cannot read.
        sim->setFault(qx::bureau::Fault::NotXml);
        realtest::PaperPrompt paper(false);
        save();
        sim->setFault(qx::bureau::Fault::None);
    }
    ASSERT_TRUE(f->PendingBooking);
    ASSERT_FALSE(f->PendingBooking->Answered);
    const size_t held = realty->issuedInvoices().size();
    dialogs.clear();
    realtest::PaperPrompt paper;
    save();
    const QString all = dialogs.messages().join(QLatin1Char('|'));
    EXPECT_EQ(dialogs.messages().filter(QStringLiteral("成功，本地入账已完成，不要重新")).size(), 1) << all.toStdString();
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("发票代码【233010000001】号码【00000001】的发票尚未打印，请打印。")))
        << all.toStdString();
    EXPECT_EQ(paper.numbers, QStringList{QStringLiteral("00000001")});
    EXPECT_EQ(realty->issuedInvoices().size(), held);  // not sent again
    EXPECT_FALSE(f->PendingBooking);
    expectAgreement();
}

// A void whose request could not be packed (its files not written on a full disk) is kept but
// never reaches the bureau: the operator reads the disk's cause, and 本地入账 finds the invoice
// held and not voided, and says so.
TEST_F(RealRequestEdges, AVoidTheBureauDidNotCarryOutIsSaidAsNotVoided) {
    const std::function<void()> save = prepare(Op::Void);
    ASSERT_TRUE(save);
    auto *f = dynamic_cast<Tfm_InvoiceMakeOut_Real *>(forms.back().get());
    ASSERT_TRUE(f);
    const size_t requests = sim->requests().size();
    dialogs.clear();
    {
        qx::testing::FileFault full(qx::FileStep::Write, ENOSPC);
        save();
        EXPECT_GT(full.hits(), 0);
    }
    EXPECT_EQ(dialogs.lastMessage(), QStringLiteral("获取报文信息失败:报文临时文件不能写入\n原因：磁盘空间不足"));
    EXPECT_EQ(sim->requests().size(), requests);  // nothing went to the bureau
    ASSERT_TRUE(f->PendingBooking);
    EXPECT_FALSE(f->PendingBooking->Answered);
    ASSERT_FALSE(realty->issuedInvoices().front().voided);

    dialogs.clear();
    f->btnRetryLocal->click();
    EXPECT_EQ(dialogs.messages(),
              QStringList{QStringLiteral("税务机关尚未作废发票代码【233010000009】号码【00000021】的发票，可以重新作废。")});
    EXPECT_FALSE(f->PendingBooking);
    EXPECT_FALSE(realty->issuedInvoices().front().voided);
    // The void made again is carried out.
    dialogs.clear();
    save();
    EXPECT_TRUE(realty->issuedInvoices().front().voided) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    expectAgreement();
}

// A request that cannot be kept (the database full) is not sent, and the operator is told why.
TEST_F(RealRequestEdges, ARequestThatCannotBeKeptIsNotSent) {
    auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
    ASSERT_TRUE(sale);
    fillSale(QStringLiteral("FW0001"), 100000);
    const QStringList before = localState();
    const int pages = scalar(inv(), QStringLiteral("pragma page_count")).toInt();
    scalar(inv(), QStringLiteral("pragma max_page_count=%1").arg(pages));
    const size_t requests = sim->requests().size();
    dialogs.clear();
    sale->btnSave->click();
    EXPECT_EQ(sim->requests().size(), requests);  // nothing went to the bureau
    EXPECT_TRUE(realty->issuedInvoices().empty());
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("磁盘空间不足"))) << dialogs.lastMessage().toStdString();
    EXPECT_TRUE(dialogs.lastMessage().contains(QStringLiteral("未发送到税务机关"))) << dialogs.lastMessage().toStdString();
    EXPECT_EQ(localState(), before);
    EXPECT_TRUE(sale->btnSave->isEnabled());
}

// ---------------------------------------------------------------- a booking taken up once

// The bureau took the invoice, the local booking failed and the form offers 本地入账; another form
// opened meanwhile books it itself. 本地入账 then says so and goes on; the house's remainder goes
// down once (905000 less 9050), and while the booking was pending a reprint was possible.
TEST_F(RealRequestEdges, ABookingFinishedElsewhereIsNotBookedTwice) {
    struct Case {
        const char *name;
        Op op;
        QString left;  // FW0001's remainder after the one booking
    };
    const Case cases[] = {{"stub", Op::Stub, QStringLiteral("895950.00")}, {"sale", Op::Issue, QStringLiteral("795950.00")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::function<void()> save = prepare(c.op);
        ASSERT_TRUE(save);
        Tfm_InvoiceMakeOut_Real *first = c.op == Op::Issue ? form.get() : dynamic_cast<Tfm_InvoiceMakeOut_Real *>(forms.back().get());
        // An invoice of the other house, to reprint.
        issuedEarlier(c.op == Op::Stub ? "00000031" : "00000032", "1000.00", QStringLiteral("FW0002"));
        exec(QStringLiteral("create trigger stop_house before insert on R_REALREG_HOUSESSUB begin select raise(abort, 'disk full'); end"));
        {
            realtest::PaperPrompt paper(false);
            save();
        }
        ASSERT_TRUE(first->PendingBooking) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(first->btnSave->isEnabled());

        // Reprinting an issued invoice stays possible while the booking is pending.
        auto *reprint = openForm<Tfm_InvoiceRealReprint>(listed("3"));
        EXPECT_TRUE(reprint->btnSave->isEnabled());
        EXPECT_FALSE(reprint->PendingBooking);

        exec(QStringLiteral("drop trigger stop_house"));
        std::unique_ptr<Tfm_InvoiceMakeOut_Real> kept;
        if (c.op == Op::Issue) kept = std::move(form);  // the first sale form stays open
        ASSERT_TRUE(open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale));  // books it on opening
        EXPECT_FALSE(form->PendingBooking);
        dialogs.clear();
        first->btnRetryLocal->click();
        EXPECT_TRUE(dialogs.messages().filter(QStringLiteral("已在其他窗口完成本地入账")).size() == 1)
            << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("库存台帐不存在！")));
        EXPECT_FALSE(first->PendingBooking);
        EXPECT_TRUE(first->btnRetryLocal->isHidden());
        EXPECT_TRUE(first->btnSave->isEnabled());
        EXPECT_EQ(houseLeft(), c.left);
        expectAgreement();
        kept.reset();
        form.reset();
        forms.clear();
    }
}

// ---------------------------------------------------------------- the local step's messages

// A local booking that fails after the bureau's success names the form's own step, with the
// database's cause.
TEST_F(RealRequestEdges, TheLocalStepFailsWithTheFormsMessage) {
    const char *const noDelete =
        "create trigger stop_clear before delete on Z_PENDINGSAVE begin select raise(abort, 'disk I/O'); end";
    const char *const noValid =
        "create trigger stop_valid before update on R_REALREG_HOUSESSUB when new.CUL_INVOICETYPE='0' begin "
        "select raise(abort, 'disk I/O'); end";
    // What the trigger's abort is said with: the database's words beside its code.
    const QString aborted = QStringLiteral("\n原因：数据库操作失败（错误代码 19：constraint failed）");
    struct Case {
        const char *name;
        std::function<Tfm_InvoiceMakeOut_Real *()> ready;
        const char *trigger, *drop;
        QString message;
    };
    const Case cases[] = {
        {"void",
         [&] {
             issuedEarlier("00000041", "3000.00");
             return openForm<Tfm_InvoiceRealDisable>(listed("2", "00000041"));
         },
         noDelete, "drop trigger stop_clear", QStringLiteral("设置作废票到房屋异常！") + aborted},
        {"stub", [&] { return stubForm(); }, noDelete, "drop trigger stop_clear", QStringLiteral("保存异常！关联房屋异常") + aborted},
        {"void of a reversal",
         [&] {
             issuedEarlier("00000051", "2000.00");
             auto *reversal = openForm<Tfm_InvoiceRealChargeOff>(listed("1", "00000051"));
             reversal->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
             reversal->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPE"), QStringLiteral("1"));
             realtest::PaperPrompt paper(false);
             reversal->btnSaveClick();
             std::vector<TCN_UPINVOICEINFO> reversals;
             for (const TCN_UPINVOICEINFO &i : listed("2"))
                 if (i.CUL_INVOICETYPE == QLatin1String("1")) reversals.push_back(i);
             return openForm<Tfm_InvoiceRealDisable>(reversals);
         },
         noValid, "drop trigger stop_valid", QStringLiteral("出库失败！") + aborted},
    };
    // The table of pending records exists before the trigger on it is made.
    qx::db::clearPending(inv(), qx::db::recordPendingAnswer(inv(), QStringLiteral("none"), QString()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Tfm_InvoiceMakeOut_Real *f = c.ready();
        ASSERT_TRUE(f);
        exec(QString::fromLatin1(c.trigger));
        dialogs.clear();
        f->btnSaveClick();
        exec(QString::fromLatin1(c.drop));
        EXPECT_TRUE(dialogs.messages().contains(c.message)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("出库异常！")));
        ASSERT_TRUE(f->PendingBooking);
        // Booked once the fault is gone.
        {
            // What the bureau issued is offered for print: not printed here.
            realtest::PaperPrompt paper(false);
            f->btnRetryLocal->click();
        }
        EXPECT_FALSE(f->PendingBooking);
        expectAgreement();
    }
}

// ---------------------------------------------------------------- 本地入账 beside a refused pre-check

struct RefusedCase {
    Op op;
    const char *refusal;  // what makes the issue pre-check refuse
    QString message;      // the pre-check's refusal
};

std::string refusedCaseName(const RefusedCase &c) {
    return std::string(opText(c.op)) + (c.message.startsWith(QStringLiteral("该企业")) ? "_ViolationOnRecord" : "_NoLotInUse");
}
std::string refusedParamName(const ::testing::TestParamInfo<RefusedCase> &info) { return refusedCaseName(info.param); }
void PrintTo(const RefusedCase &c, std::ostream *os) { *os << refusedCaseName(c); }

class RealRequestRefusedCheck : public RealRequests, public ::testing::WithParamInterface<RefusedCase> {
protected:
    // The form of the case's operation, shown on the screen and ready to save; `save` saves it.
    Tfm_InvoiceMakeOut_Real *shownForm(std::function<void()> &save) {
        save = prepare(GetParam().op);
        if (!save) return nullptr;
        auto *f = dynamic_cast<Tfm_InvoiceMakeOut_Real *>(forms.back().get());
        if (f) f->show();
        return f;
    }
    // What the bureau did is booked without the pre-check's refusal, nothing is left pending, and
    // the form ended as after its own save: the stub form stays open and ready for the next stub
    // with the sheet as keyed, the void and reversal forms close with OK.
    void expectBookedAsSaved(Tfm_InvoiceMakeOut_Real *f) {
        const RefusedCase &c = GetParam();
        EXPECT_TRUE(dialogs.messages().filter(c.message).isEmpty()) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(f->PendingBooking);
        EXPECT_TRUE(f->btnRetryLocal->isHidden());
        EXPECT_EQ(pendingRecords(), 0);
        EXPECT_EQ(clientHouseInvoices(), bureauHouseInvoices());
        EXPECT_EQ(houseLeft(), bureauHouseLeft());
        if (c.op == Op::Stub) {
            EXPECT_TRUE(f->isVisible());
            EXPECT_TRUE(f->btnSave->isEnabled());
            EXPECT_EQ(f->PosMap->GetCellString(QStringLiteral("CULSTARTNUM")), QStringLiteral("00000077"));
            return;
        }
        int result = qx::invoice::mrNone;
        if (auto *r = dynamic_cast<Tfm_InvoiceRealChargeOff *>(f)) result = r->ModalResult;
        if (auto *v = dynamic_cast<Tfm_InvoiceRealDisable *>(f)) result = v->ModalResult;
        EXPECT_EQ(result, qx::invoice::mrOk);
        EXPECT_FALSE(f->isVisible());
    }
};

// The bureau took a stub, a void or a reversal and the local booking failed; the fault mended,
// 本地入账 books it although the issue pre-check of the number section would now refuse (a
// violation on record, no lot in use: the reversal may have taken the lot's last number). The
// form ends as after its own save: the stub form stays ready for the next stub, the void and
// reversal forms close with OK.
TEST_P(RealRequestRefusedCheck, TheLocalBookingIsFinishedWithoutTheIssuePreCheck) {
    std::function<void()> save;
    Tfm_InvoiceMakeOut_Real *f = shownForm(save);
    ASSERT_TRUE(f);
    // The table of pending records exists before the trigger on it is made.
    qx::db::clearPending(inv(), qx::db::recordPendingAnswer(inv(), QStringLiteral("none"), QString()));
    exec(QStringLiteral("create trigger stop_clear before delete on Z_PENDINGSAVE begin select raise(abort, 'disk I/O'); end"));
    {
        realtest::PaperPrompt paper(false);
        save();
    }
    ASSERT_TRUE(f->PendingBooking) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(f->btnRetryLocal->isHidden());

    exec(QStringLiteral("drop trigger stop_clear"));
    exec(QString::fromLatin1(GetParam().refusal));
    dialogs.clear();
    {
        // What the bureau issued is offered for print: not printed here.
        realtest::PaperPrompt paper(false);
        f->btnRetryLocal->click();
    }
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("本地入账成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    expectBookedAsSaved(f);
}

// The same request left without an answer (the bureau recorded it and answered without its row),
// settled by the next save instead of 本地入账: the save asks the bureau, books what it holds, says
// so and sends nothing again; the form ends as after its own save, without the issue pre-check.
TEST_P(RealRequestRefusedCheck, TheNextSaveSettlesTheRequestWithoutTheIssuePreCheck) {
    std::function<void()> save;
    Tfm_InvoiceMakeOut_Real *f = shownForm(save);
    ASSERT_TRUE(f);
    const QString answer = GetParam().op == Op::Void ? QStringLiteral("B102") : QStringLiteral("B101");
    sim->setWithoutRecords(answer);
    {
        realtest::PaperPrompt paper(false);
        save();
    }
    sim->setWithoutRecords(answer, false);
    ASSERT_TRUE(f->PendingBooking) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    ASSERT_FALSE(f->PendingBooking->Answered);
    // The requests that ask the bureau to issue or void.
    const auto sent = [&] {
        const auto all = sim->requests();
        return std::count_if(all.begin(), all.end(), [](const auto &r) {
            return r.serviceId == QLatin1String("A101") || r.serviceId == QLatin1String("A102");
        });
    };
    const auto sentBefore = sent();
    ASSERT_GT(sentBefore, 0);

    exec(QString::fromLatin1(GetParam().refusal));
    dialogs.clear();
    {
        realtest::PaperPrompt paper(false);
        save();
    }
    EXPECT_EQ(dialogs.messages().filter(QStringLiteral("成功，本地入账已完成，不要重新")).size(), 1)
        << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(sent(), sentBefore);  // not sent again
    expectBookedAsSaved(f);
}

const char *const kViolation = "update CN_SYSTEMSETINFO set DS_VALUE='1' where DS_NAME='peccStatus'";
const char *const kNoLot = "update CN_SELLLIST set CNSL_USESIGN='3'";
const QString kViolationText = QStringLiteral("该企业存在违法违章记录，不能开票");
const QString kNoLotText = QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！");

INSTANTIATE_TEST_SUITE_P(
    BothRefusals, RealRequestRefusedCheck,
    ::testing::Values(RefusedCase{Op::Stub, kViolation, kViolationText}, RefusedCase{Op::Stub, kNoLot, kNoLotText},
                      RefusedCase{Op::Void, kViolation, kViolationText}, RefusedCase{Op::Void, kNoLot, kNoLotText},
                      RefusedCase{Op::Reversal, kViolation, kViolationText},
                      RefusedCase{Op::Reversal, kNoLot, kNoLotText}),
    refusedParamName);

// ---------------------------------------------------------------- answers that settle nothing yet

class RealRequestRowless : public RealRequests, public ::testing::WithParamInterface<Op> {};

// The bureau records the request and answers success without its row: the client cannot tell
// what it holds, so the request is kept (not dropped as refused) and 本地入账 settles it with the
// bureau, which holds it.
TEST_P(RealRequestRowless, ASuccessWithoutItsRowIsSettledNotDropped) {
    const Op op = GetParam();
    const std::function<void()> save = prepare(op);
    ASSERT_TRUE(save);
    Tfm_InvoiceMakeOut_Real *f = op == Op::Issue ? form.get() : dynamic_cast<Tfm_InvoiceMakeOut_Real *>(forms.back().get());
    const size_t held = realty->issuedInvoices().size();
    const QString answer = op == Op::Void ? QStringLiteral("B102") : QStringLiteral("B101");
    const QString refusal = op == Op::Void   ? QStringLiteral("作废失败,错误原因:")
                            : op == Op::Stub ? QStringLiteral("保存失败,错误原因:")
                                             : QStringLiteral("开票失败,错误原因:");
    sim->setWithoutRecords(answer);
    dialogs.clear();
    {
        realtest::PaperPrompt paper(false);
        save();
    }
    sim->setWithoutRecords(answer, false);
    EXPECT_TRUE(dialogs.messages().filter(refusal).size() == 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    if (op == Op::Void) {
        ASSERT_TRUE(realty->issuedInvoices().front().voided);
    } else {
        ASSERT_EQ(realty->issuedInvoices().size(), held + 1);
    }
    ASSERT_TRUE(f->PendingBooking);
    EXPECT_FALSE(f->PendingBooking->Answered);
    EXPECT_FALSE(f->btnRetryLocal->isHidden());
    EXPECT_EQ(pendingRecords(), 1);

    dialogs.clear();
    {
        // What the bureau issued is offered for print: not printed here.
        realtest::PaperPrompt paper(false);
        f->btnRetryLocal->click();
    }
    EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("本地入账成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(f->PendingBooking);
    expectAgreement();
}

std::string opName(const ::testing::TestParamInfo<Op> &info) { return opText(info.param); }

INSTANTIATE_TEST_SUITE_P(EveryOperation, RealRequestRowless, ::testing::Values(Op::Issue, Op::Reversal, Op::Void, Op::Stub),
                         opName);

// A sale whose answer was lost, settled through the bureau's list: the house is settled when the
// sale took its whole remainder (905000), and not when it took a part of it.
TEST_F(RealRequestEdges, ASaleSettledAfterALostAnswerSettlesTheHouseWhenItTookTheRemainder) {
    const struct {
        QString house;
        double amount;
        QString rows, left;  // the house's invoice rows (number/type/amount/source/settled) and remainder
    } cases[] = {
        {QStringLiteral("FW0001"), 905000, QStringLiteral("00000001/0/905000/2/1"), QStringLiteral("0.00")},
        {QStringLiteral("FW0002"), 5000, QStringLiteral("00000002/0/5000/2/0"), QStringLiteral("900000.00")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.house.toStdString());
        auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
        ASSERT_TRUE(sale);
        fillSale(c.house, c.amount);
        {
            // The bureau records the sale and answers with what the client cannot read.
            sim->setFault(qx::bureau::Fault::NotXml);
            realtest::PaperPrompt paper(false);
            sale->btnSave->click();
            sim->setFault(qx::bureau::Fault::None);
        }
        ASSERT_TRUE(sale->PendingBooking);
        ASSERT_FALSE(sale->PendingBooking->Answered);
        dialogs.clear();
        {
            // What the bureau issued is offered for print: not printed here.
            realtest::PaperPrompt paper(false);
            sale->btnRetryLocal->click();
        }
        EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("本地入账成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(scalar(inv(), QStringLiteral("select group_concat(CUL_STARTNUM||'/'||CUL_INVOICETYPE||'/'||cast(CUL_SUMRMB as text)"
                                               "||'/'||CUL_INVOICESOURCE||'/'||SETTLEFLAG, ';') from R_REALREG_HOUSESSUB "
                                               "where RRIRH_HOUSEID=:H"),
                         {{QStringLiteral("H"), c.house}})
                      .toString(),
                  c.rows);
        EXPECT_EQ(houseLeft(c.house), c.left);
    }
    expectAgreement();
}

// A request kept without an answer while the bureau cannot be reached: no issue form opens, so no
// number is offered that the request may have used, and the operator is told why.
TEST_F(RealRequestEdges, AKeptRequestAndNoBureauOfferNoNumber) {
    TRealLocalBooking kept;
    kept.Op = QString::fromLatin1(kRealIssue);
    kept.KindCode = QStringLiteral("P7111");
    kept.InvoiceCode = realtest::kCode;
    kept.Number = QStringLiteral("00000001");
    kept.HouseId = QStringLiteral("FW0001");
    kept.Amount = QStringLiteral("1000.00");
    kept.Answered = false;
    qx::db::recordPendingAnswer(inv(), realRequestKind(), kept.payload());
    sim->stop();
    const QStringList before = localState();
    for (const RealMakeOutKind kind : {RealMakeOutKind::Sale, RealMakeOutKind::LiquidatedDamages}) {
        dialogs.clear();
        bool asked = false;
        std::unique_ptr<QWidget> opened(OpenRealMakeOut(kind, nullptr, trans.get(), &user, [&](Tfm_PreMakeout &d) {
            asked = true;
            return d.result();
        }));
        EXPECT_EQ(opened, nullptr);
        EXPECT_FALSE(asked);
        EXPECT_TRUE(dialogs.lastMessage().startsWith(
            QStringLiteral("发票代码【233010000001】号码【00000001】的请求未得到税务机关答复，须先与税务机关核对，请稍后再试。")))
            << dialogs.lastMessage().toStdString();
        EXPECT_EQ(pendingRecords(), 1);
        EXPECT_EQ(localState(), before);
    }
}

// A void whose row the bureau refused leaves nothing to settle: no request is kept and 本地入账 is
// not offered; 作废 stays possible.
TEST_F(RealRequestEdges, ARefusedVoidKeepsNoRequest) {
    issuedEarlier("00000021", "3000.00");
    auto *f = openForm<Tfm_InvoiceRealDisable>(listed("2", "00000021"));
    realty->refuseRows(QStringLiteral("A102"), QStringLiteral("10000030"), QStringLiteral("已跨月"));
    dialogs.clear();
    f->btnSaveClick();
    EXPECT_TRUE(dialogs.lastMessage().startsWith(QStringLiteral("作废失败,错误原因:[10000030]已跨月")))
        << dialogs.lastMessage().toStdString();
    EXPECT_FALSE(realty->issuedInvoices().front().voided);
    EXPECT_FALSE(f->PendingBooking);
    EXPECT_TRUE(f->btnRetryLocal->isHidden());
    EXPECT_TRUE(f->btnSave->isEnabled());
    EXPECT_EQ(pendingRecords(), 0);
    EXPECT_EQ(f->ModalResult, qx::invoice::mrCancel);
}

// ---------------------------------------------------------------- the bureau's list

// The invoice query shows a voided invoice as type "2" with the type it had before as its state
// and the void's operator and date; a reversal names the invoices it reversed.
TEST_F(RealRequestEdges, TheBureausListShowsVoidsAndReversals) {
    issuedEarlier("00000061", "1000.00");
    issuedEarlier("00000062", "2000.00");
    TCN_UPINVOICEINFO voided = listed("2").front();
    voided.CUL_BLANKOUTUSER = QStringLiteral("B0001");
    voided.CUL_BLANKOUTUSERNAME = QStringLiteral("网络开票员");
    voided.CUL_BLANKOUTDATE = QStringLiteral("2012-05-20 15:30:00");
    ASSERT_EQ(sendDirectly("A102", voided), qx::common::ExchangeSuccess);
    TCN_UPINVOICEINFO reversal = invoiceRecord(63, QDateTime(QDate(2012, 5, 9), QTime(9, 0)), QStringLiteral("B0001"), earlierCode());
    reversal.CUL_INVOICETYPE = QStringLiteral("1");
    reversal.CUL_TOTALRMB = reversal.CUL_SUMRMB = reversal.Items[0].CULS_FOOTSUMRMB = QStringLiteral("-2000.00");
    reversal.SourceCodes = {{earlierCode(), QStringLiteral("00000062"), QStringLiteral("1")}};
    ASSERT_EQ(sendDirectly("A101", reversal), qx::common::ExchangeSuccess);
    TCN_UPINVOICEINFO reversalVoided = listed("2").front();
    ASSERT_EQ(reversalVoided.CUL_STARTNUM, QStringLiteral("00000063"));
    ASSERT_EQ(sendDirectly("A102", reversalVoided), qx::common::ExchangeSuccess);

    std::map<QString, TCN_UPINVOICEINFO> all;
    for (const TCN_UPINVOICEINFO &i : listed("4")) all[i.CUL_STARTNUM] = i;
    ASSERT_EQ(all.size(), 3u);
    const TCN_UPINVOICEINFO &a = all[QStringLiteral("00000061")];
    EXPECT_EQ(a.CUL_INVOICETYPE, QStringLiteral("2"));
    EXPECT_EQ(a.CUL_INVOICESTATE, QStringLiteral("0"));
    EXPECT_EQ(a.CUL_BLANKOUTUSER, QStringLiteral("B0001"));
    EXPECT_EQ(a.CUL_BLANKOUTDATE, QStringLiteral("2012-05-20 15:30:00"));
    EXPECT_EQ(all[QStringLiteral("00000062")].CUL_INVOICETYPE, QStringLiteral("0"));  // valid again
    const TCN_UPINVOICEINFO &r = all[QStringLiteral("00000063")];
    EXPECT_EQ(r.CUL_INVOICETYPE, QStringLiteral("2"));
    EXPECT_EQ(r.CUL_INVOICESTATE, QStringLiteral("1"));
    ASSERT_EQ(r.SourceCodes.size(), 1u);
    EXPECT_EQ(r.SourceCodes[0].CUL_STARTNUM, QStringLiteral("00000062"));
}

// ---------------------------------------------------------------- each statement failed in turn

namespace {
// A real-estate save, clicked on its form: an operation's own save (a liquidated-damages issue
// books no house), or 本地入账 of what the bureau did while the local booking failed (the booking
// refused by the database) or was left unknown (the bureau's success came without its row).
// A reversal from the list (its operation button) runs the list's checks before the form's save.
enum class Booking {
    Issue,
    Reversal,
    Void,
    Stub,
    LocalAfterFailedBooking,
    LocalAfterRowlessAnswer,
    LiquidatedDamages,
    ReversalFromTheList
};
const char *bookingText(Booking b) {
    static const char *const names[] = {"Issue", "Reversal", "Void", "Stub", "LocalAfterFailedBooking",
                                        "LocalAfterRowlessAnswer", "LiquidatedDamages", "ReversalFromTheList"};
    return names[int(b)];
}

// The reversal list whose operation hands the chosen invoices to a reversal form opened ready from
// the same listing (shown without a modal loop, so that after a fault its booking can still be
// finished by 本地入账 on it) and saves it there.
class ReversalListOfReadyForm : public Tfm_RealQryListChargeOff {
public:
    using Tfm_RealQryListChargeOff::Tfm_RealQryListChargeOff;
    Tfm_InvoiceRealChargeOff *ready = nullptr;

protected:
    int openInvoiceForm(const std::vector<TCN_UPINVOICEINFO> &chosen, const QString &) override {
        const auto numbers = [](const std::vector<TCN_UPINVOICEINFO> &records) {
            QStringList out;
            for (const TCN_UPINVOICEINFO &r : records) out << r.ZIC_INVOICECODE + QLatin1Char('/') + r.CUL_STARTNUM;
            return out;
        };
        EXPECT_EQ(numbers(chosen), numbers(ready->SourceInvoices));
        ready->btnSave->click();
        return ready->ModalResult;
    }
};
}  // namespace

// A booking's walk in slices: slice `part` of `parts` walks the statements whose index leaves that
// remainder, so that each test stays short while together they walk every statement.
struct BookingSlice {
    Booking booking;
    int part;
    int parts;
};
void PrintTo(const BookingSlice &b, std::ostream *os) {
    *os << bookingText(b.booking) << ' ' << b.part + 1 << '/' << b.parts;
}

class RealRequestStatements : public RealRequests, public ::testing::WithParamInterface<BookingSlice> {
protected:
    // A fresh save of the kind, ready on its form; answers the form and what saves it. Each call
    // takes new numbers, so that every save is one the bureau accepts.
    std::pair<Tfm_InvoiceMakeOut_Real *, std::function<void()>> ready(Booking booking) {
        ++run_;
        const QString number = QStringLiteral("%1").arg(100 + run_, 8, 10, QLatin1Char('0'));
        house_ = freshHouse();
        switch (booking) {
        case Booking::Issue: {
            auto *sale = open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale);
            if (!sale) return {};
            fillSale(house_, 1000);
            return {sale, [sale] { sale->btnSave->click(); }};
        }
        case Booking::Reversal:
        case Booking::ReversalFromTheList: {
            issuedEarlier(100 + run_, QStringLiteral("2000.00"), house_);
            // The list's pre-check comes first, as before every reversal form it opens.
            QString refusal;
            if (!Tfm_InvoiceMakeOut_Real::prevCheck(trans.get(), refusal)) return {};
            auto *f = openForm<Tfm_InvoiceRealChargeOff>(listed("1", number.toLatin1().constData()));
            f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPENAME"), QStringLiteral("1.首付款"));
            f->PosMap->SetCellString(QStringLiteral("RRIRHPRICETYPE"), QStringLiteral("1"));
            if (booking == Booking::Reversal) return {f, [f] { f->btnSave->click(); }};
            // The list asked for the invoice's number, and that one row chosen.
            auto *list = new ReversalListOfReadyForm(nullptr, trans.get(), &user);
            forms.emplace_back(list);
            list->ready = f;
            list->ensureCreated();
            list->FormInit();
            list->edt_ZIC_INVOICECODE->setText(earlierCode());
            list->edt_CUL_STARTNUM->setText(number);
            list->btn_QryClick();
            if (list->rowCount() != 1) return {};
            list->setSelected(0, true);
            return {f, [list] { list->btn_DOIT->click(); }};
        }
        case Booking::Void: {
            issuedEarlier(100 + run_, QStringLiteral("3000.00"), house_);
            auto *f = openForm<Tfm_InvoiceRealDisable>(listed("2", number.toLatin1().constData()));
            return {f, [f] { f->btnSave->click(); }};
        }
        case Booking::Stub: {
            auto *f = stubForm(house_);
            f->PosMap->SetCellString(QStringLiteral("CULSTARTNUM"), number);
            f->PosMapAgain->SetCellString(QStringLiteral("CULSTARTNUM"), number);
            return {f, [f] { f->btnSave->click(); }};
        }
        case Booking::LiquidatedDamages: {
            auto *wyj = open<Tfm_InvoiceRealMakeOut_WYJ>(RealMakeOutKind::LiquidatedDamages);
            if (!wyj) return {};
            wyj->setPickedProject(project());
            wyj->SetReturnData();
            cells().SetCellString(QStringLiteral("PAYNAME"), QStringLiteral("王五"));
            cells().SetCellString(QStringLiteral("PAYID"), QStringLiteral("330102198501010022"));
            type("CULSFOOTSUMRMB", 5000);
            return {wyj, [wyj] { wyj->btnSave->click(); }};
        }
        case Booking::LocalAfterFailedBooking:
        case Booking::LocalAfterRowlessAnswer: {
            const auto [f, save] = ready(Booking::Issue);
            if (!f) return {};
            if (booking == Booking::LocalAfterFailedBooking)
                exec(QStringLiteral("create trigger stop_house before insert on R_REALREG_HOUSESSUB begin "
                                    "select raise(abort, 'refused'); end"));
            else
                sim->setWithoutRecords(QStringLiteral("B101"));
            {
                realtest::PaperPrompt paper(false);
                save();
            }
            if (booking == Booking::LocalAfterFailedBooking) exec(QStringLiteral("drop trigger stop_house"));
            else sim->setWithoutRecords(QStringLiteral("B101"), false);
            if (!f->PendingBooking) return {};
            return {f, [f] { f->btnRetryLocal->click(); }};
        }
        }
        return {};
    }

    // A house of the project at the bureau and on the client, for one save: a house's invoices make
    // the remark its next sheet carries, which has a limit.
    QString freshHouse() {
        const QString id = QStringLiteral("FW1%1").arg(run_, 3, 10, QLatin1Char('0'));
        qx::bureau::RealtyHouse h = realty->houses(QStringLiteral("XM0001")).front();
        h.houseId = id;
        h.totalPrice = h.uninvoicePrice = QStringLiteral("905000.00");
        h.saleStatus = QStringLiteral("0");
        h.invoices.clear();
        realty->addHouse(h);
        insert(QStringLiteral("R_REALREG_HOUSES"),
               {"RRIRH_HOUSEID", "RRIR_ID", "RRIR_NAME", "RRIRH_LICENSENO", "RRIRH_LICENSENAME", "RRIRH_DOORID",
                "RRIRH_BUILDAREA", "RRIRH_USEDAREA", "RRIRH_BUYERNAME", "RRIRH_BUYERCERTNO", "RRIRH_TOTALPRICE",
                "RRIRH_UNINVOICEPRICE", "RRIRH_SALESTATUS", "RRIRH_CIDCODE"},
               {{id, QStringLiteral("XM0001"), QStringLiteral("滨江花园"), QStringLiteral("XS2011-01"),
                 QStringLiteral("预售许可证"), h.doorId, 90.5, 75.0, QStringLiteral("李四"),
                 QStringLiteral("330102198001010011"), 905000, 905000, QStringLiteral("0"), QStringLiteral("01")}});
        return id;
    }

    // What the operator was told ends with the cause of the fault.
    bool causeSaid(bool write) {
        const QString cause = QStringLiteral("\n原因：") + (write ? QStringLiteral("磁盘空间不足") : QStringLiteral("文件被其他程序占用"));
        return !dialogs.messages().filter(QRegularExpression(cause + QLatin1Char('$'))).isEmpty();
    }

    int run_ = 0;
    QString house_;  // the house of the save made ready last
};

// Every statement a real-estate save runs (its checks and look-ups, the request kept, the bureau's
// answer kept, the booking and the sheet read again after it; as a clean save records them) fails
// in turn: a write as on a full disk, any other as on a locked database. The save then either lands whole,
// the client agreeing with the bureau, or leaves the invoice tables as they were and tells the
// operator why; what the bureau did meanwhile is booked by 本地入账 once the fault is gone.
TEST_P(RealRequestStatements, EachStatementLandsWithTheRestOrFailsTheSaveWithItsCause) {
    const Booking booking = GetParam().booking;
    std::vector<qx::testing::StatementLog::Statement> statements;
    // Two clean saves: the second one's statements are those every save runs (the first one also
    // makes what is made once).
    for (int clean = 0; clean < 2; ++clean) {
        const auto [f, save] = ready(booking);
        ASSERT_TRUE(save) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        const QStringList before = localState();
        dialogs.clear();
        {
            realtest::PaperPrompt paper(false);
            const qx::testing::StatementLog log(&inv());
            save();
            statements = log.statements();
        }
        ASSERT_FALSE(f->PendingBooking) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        ASSERT_NE(localState(), before);
        expectAgreement();
        ASSERT_EQ(houseLeft(house_), bureauHouseLeft(house_));
    }
    ASSERT_FALSE(statements.empty());
    std::cout << bookingText(booking) << ": " << statements.size() << " statements walked" << std::endl;
    for (size_t i = size_t(GetParam().part); i < statements.size(); i += size_t(GetParam().parts)) {
        const qx::testing::StatementLog::Statement &s = statements[i];
        SCOPED_TRACE(QStringLiteral("statement %1 (%2): %3")
                         .arg(i)
                         .arg(s.writes ? QStringLiteral("write") : QStringLiteral("read"), s.sql)
                         .toStdString());
        const auto [f, save] = ready(booking);
        ASSERT_TRUE(save) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        const QStringList before = localState();
        dialogs.clear();
        {
            realtest::PaperPrompt paper(false);
            const std::unique_ptr<qx::testing::DatabaseFault> fault = qx::testing::faultAt(statements, i);
            save();
            ASSERT_EQ(fault->hits(), 1) << "the save did not run the recorded statement: "
                                        << dialogs.messages().join(QLatin1Char('|')).toStdString() << " windows: "
                                        << paper.others.join(QLatin1Char('|')).toStdString();
        }
        const QStringList after = localState();
        const bool landed = after != before && !f->PendingBooking && clientHouseInvoices() == bureauHouseInvoices() &&
                            houseLeft(house_) == bureauHouseLeft(house_);
        if (!landed) {
            EXPECT_TRUE(after == before) << "a part of the save stayed";
            EXPECT_TRUE(causeSaid(s.writes)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        }
        // The fault gone, what the bureau did is booked.
        if (f->PendingBooking) {
            realtest::PaperPrompt paper(false);
            dialogs.clear();
            f->btnRetryLocal->click();
            ASSERT_FALSE(f->PendingBooking) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        }
        expectAgreement();
        EXPECT_EQ(houseLeft(house_), bureauHouseLeft(house_));
        if (HasFatalFailure()) return;
    }
}

// The reversals walk the most statements: they go in three slices, the other bookings in two.
std::vector<BookingSlice> bookingSlices() {
    std::vector<BookingSlice> out;
    for (Booking b : {Booking::Issue, Booking::Reversal, Booking::Void, Booking::Stub, Booking::LocalAfterFailedBooking,
                      Booking::LocalAfterRowlessAnswer, Booking::LiquidatedDamages, Booking::ReversalFromTheList}) {
        const int parts = b == Booking::Reversal || b == Booking::ReversalFromTheList ? 3 : 2;
        for (int part = 0; part < parts; ++part) out.push_back({b, part, parts});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(EveryBooking, RealRequestStatements, ::testing::ValuesIn(bookingSlices()),
                         [](const ::testing::TestParamInfo<BookingSlice> &info) {
                             return std::string(bookingText(info.param.booking)) + '_' + std::to_string(info.param.part + 1) +
                                    "of" + std::to_string(info.param.parts);
                         });

// A save the bureau refused keeps nothing: the request kept before it was sent is removed again.
// Every statement of a refused issue failed in turn: the refusal leaves the tables as they were,
// or (the kept request not removed, or the bureau not reached) what stays is said with its cause.
// Saving again once the fault is gone settles a request left with the bureau first and issues the
// number; the next opening finds nothing left over, so the earlier request is never taken for the
// invoice of the same number the bureau now holds.
TEST_F(RealRequestStatements, ARefusedRequestLeavesNothingOrIsSettledBeforeTheNextSend) {
    const auto refuse = [this](bool on) {
        realty->refuseRows(QStringLiteral("A101"), on ? QStringLiteral("10000099") : QString(), QStringLiteral("号码不符"));
    };
    std::vector<qx::testing::StatementLog::Statement> statements;
    // Two clean refusals: the second one's statements are those every refusal runs.
    for (int clean = 0; clean < 2; ++clean) {
        const auto [f, save] = ready(Booking::Issue);
        ASSERT_TRUE(save);
        refuse(true);
        const QStringList before = localState();
        const qx::testing::StatementLog log(&inv());
        save();
        statements = log.statements();
        ASSERT_EQ(localState(), before);
        ASSERT_FALSE(f->PendingBooking);
        refuse(false);
    }
    ASSERT_FALSE(statements.empty());
    std::cout << "Refused: " << statements.size() << " statements walked" << std::endl;
    for (size_t i = 0; i < statements.size(); ++i) {
        const qx::testing::StatementLog::Statement &s = statements[i];
        SCOPED_TRACE(QStringLiteral("statement %1 (%2): %3")
                         .arg(i)
                         .arg(s.writes ? QStringLiteral("write") : QStringLiteral("read"), s.sql)
                         .toStdString());
        const auto [f, save] = ready(Booking::Issue);
        ASSERT_TRUE(save);
        const QStringList before = localState();
        dialogs.clear();
        refuse(true);
        {
            const std::unique_ptr<qx::testing::DatabaseFault> fault = qx::testing::faultAt(statements, i);
            save();
            ASSERT_EQ(fault->hits(), 1) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        }
        refuse(false);
        EXPECT_FALSE(dialogs.messages().contains(QStringLiteral("开票成功！")));
        if (localState() != before || pendingRecords() != 0) {
            EXPECT_TRUE(causeSaid(s.writes)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        }
        dialogs.clear();
        {
            realtest::PaperPrompt paper(false);
            save();
        }
        EXPECT_TRUE(dialogs.messages().contains(QStringLiteral("开票成功！"))) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        restart();
        dialogs.clear();
        ASSERT_TRUE(open<Tfm_InvoiceMakeOut_RealNomal>(RealMakeOutKind::Sale)) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        EXPECT_FALSE(form->PendingBooking) << dialogs.messages().join(QLatin1Char('|')).toStdString();
        expectAgreement();
        if (HasFatalFailure()) return;
    }
}

namespace booking_walk {
// The writing operations found in the sources that the bookings' walk above goes through: the
// request kept and answered (or removed again when refused), the local booking with the house's
// invoices, and 本地入账 of a request the bureau answered without its row, settled with the bureau
// first; each save clicked on its form.
QStringList driven() {
    return {QStringLiteral("Tfm_InvoiceMakeOut_Real::sendKept"), QStringLiteral("bookRealLocally"),
            QStringLiteral("TInvoiceCommonClass::SetHasInvoice"), QStringLiteral("settleRealRequests"),
            QStringLiteral("dropRecord"), QStringLiteral("Tfm_InvoiceMakeOut_RealNomal::btnSaveClick"),
            QStringLiteral("Tfm_InvoiceRealMakeOut_WYJ::btnSaveClick"), QStringLiteral("Tfm_InvoiceRealChargeOff::btnSaveClick"),
            QStringLiteral("Tfm_InvoiceRealDisable::btnSaveClick"), QStringLiteral("Tfm_InvoiceStubRealBase::btnSaveClick"),
            QStringLiteral("Tfm_RealQryListBase::btn_DOITClick")};
}
}  // namespace booking_walk
