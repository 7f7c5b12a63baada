// The invoice panel's items walked statement by statement. An item whose operation is refused past
// the upload deadline locks the client as it refuses: the lock is written to the invoice database,
// then the refusal is said. Each run with one statement failed ends with the lock stored and the
// refusal said, or with nothing stored and the refusal said with the failure's cause.
#include "test_nav_fixture.h"

#include "qx/main/InvoiceNav.h"
#include "qx/testing/WriteWalk.h"

#include <QPointer>

namespace nav_walk {

// One item of the panel: the handler its click runs and the operation its refusal past the
// deadline names ("当前日期大于客户端上传时限，不能<operation>！").
struct Click {
    const char *id;
    const char *entry;
    void (qx::main::TFrm_InvoiceNav::*click)();
    const char *operation;
};

QString refusalOf(const Click &c) {
    // The issue form's own pre-check says its refusal without the mark.
    if (QLatin1String(c.operation) == QLatin1String("开票"))
        return QStringLiteral("当前日期大于客户端上传时限，不能开票");
    return QStringLiteral("当前日期大于客户端上传时限，不能%1！").arg(QString::fromUtf8(c.operation));
}

const std::vector<Click> &clicks() {
    using Nav = qx::main::TFrm_InvoiceNav;
    static const std::vector<Click> table{
        {"NavIssuePastTheDeadline", "TFrm_InvoiceNav::makeOutClick", &Nav::makeOutClick, "开票"},
        {"NavIssueExtDataPastTheDeadline", "TFrm_InvoiceNav::makeOutKPSJClick", &Nav::makeOutKPSJClick, "外部资料开具"},
        {"NavReversalPastTheDeadline", "TFrm_InvoiceNav::chargeOffClick", &Nav::chargeOffClick, "冲销"},
        {"NavVoidPastTheDeadline", "TFrm_InvoiceNav::disableClick", &Nav::disableClick, "作废"},
        {"NavReprintPastTheDeadline", "TFrm_InvoiceNav::reprintClick", &Nav::reprintClick, "补打"},
        {"NavDeductionPastTheDeadline", "TFrm_InvoiceNav::deductionClick", &Nav::deductionClick, "抵扣"},
        {"NavStubRecordPastTheDeadline", "TFrm_InvoiceNav::stubRecordClick", &Nav::stubRecordClick, "存根联补录"},
#ifdef QX_SECOND_LIBRARY
        // The second build checks the client before these items open their forms as well.
        {"NavLotsPastTheDeadline", "TFrm_InvoiceNav::invoiceMgrClick", &Nav::invoiceMgrClick, "发票资源管理"},
        {"NavPrintSettingsPastTheDeadline", "TFrm_InvoiceNav::printSetClick", &Nav::printSetClick, "发票打印参数设置"},
        {"NavExtDataImportPastTheDeadline", "TFrm_InvoiceNav::kpsjImportClick", &Nav::kpsjImportClick, "外部资料导入"},
        {"NavExtDataPastTheDeadline", "TFrm_InvoiceNav::kpsjMgrClick", &Nav::kpsjMgrClick, "外部资料维护"},
#else
        {"NavHandWrittenPastTheDeadline", "TFrm_InvoiceNav::handInvoiceClick", &Nav::handInvoiceClick, "手工票维护"},
#endif
    };
    return table;
}

class NavWriteWalk : public NavFixture, public ::testing::WithParamInterface<size_t> {
protected:
    void SetUp() override {
        NavFixture::SetUp();
        invoiceTaxpayer();
        // A day past the upload deadline (the approval's 2012-05-31).
        setNow(QDateTime(QDate(2012, 6, 1), QTime(8, 0)));
    }
    void TearDown() override {
        delete panel.data();
        NavFixture::TearDown();
    }
    QPointer<qx::main::TFrm_InvoiceNav> panel;
    // Walks the click of `click` on a panel made for each run; `step` runs it (and answers what it
    // opens).
    void walkClick(const char *id, void (qx::main::TFrm_InvoiceNav::*click)(), const QString &success,
                   const std::function<void(const std::function<void()> &)> &step) {
        const std::function<std::function<void()>()> opened = [this, click, step]() -> std::function<void()> {
            // The context as the data stands (a run before locked the client in it).
            EXPECT_EQ(qx::main::GTrans_Invoice->PRefresh(), 1);
            delete panel.data();
            panel = new qx::main::TFrm_InvoiceNav(nullptr, qx::main::GTrans_Invoice, qx::main::GUserRight,
                                                  qx::main::GTrans);
            return [p = panel.data(), click, step] { step([p, click] { (p->*click)(); }); };
        };
        walk::walkOver(id, {success, opened, {}}, {qx::common::invoiceDbPath(qx::common::invoiceDbFileName(qybh()))},
                       [this] { dm->closeAll(); }, [] {}, [this] { return walk::contentOf(dm->AC_Sys_Invoice()); },
                       &dm->AC_Sys_Invoice());
    }
};

TEST_P(NavWriteWalk, EachStatementFailedEndsLockedOrUnchangedWithItsCause) {
    const Click &c = clicks().at(GetParam());
    walkClick(c.id, c.click, refusalOf(c), [](const std::function<void()> &click) { click(); });
}

INSTANTIATE_TEST_SUITE_P(Clicks, NavWriteWalk, ::testing::Range(size_t(0), clicks().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) { return std::string(clicks().at(info.param).id); });

#ifndef QX_SECOND_LIBRARY
// The network invoicing items (the full build's): the real-estate pre-check, before the form opens,
// moves the lot in use on to its current number. Each run ends with the lot moved and the form (or
// its first question, closed here) shown, or with nothing moved and the refusal said with its cause.
struct RealClick {
    const char *id;
    const char *entry;
    void (qx::main::TFrm_InvoiceNav::*click)();
};

const std::vector<RealClick> &realClicks() {
    using Nav = qx::main::TFrm_InvoiceNav;
    static const std::vector<RealClick> table{
        {"NavRealIssue", "TFrm_InvoiceNav::realMakeOutClick", &Nav::realMakeOutClick},
        {"NavRealReversal", "TFrm_InvoiceNav::realChargeOffClick", &Nav::realChargeOffClick},
        {"NavRealPenalty", "TFrm_InvoiceNav::realPenaltyClick", &Nav::realPenaltyClick},
    };
    return table;
}

class RealNavWriteWalk : public NavWriteWalk {
protected:
    void SetUp() override {
        NavWriteWalk::SetUp();
        // Within the deadline, the lot in use one of real-estate sales whose current number left the
        // stock (the pre-check moves it on to the next one there), no violation on record.
        setNow(QDateTime(QDate(2012, 5, 10), QTime(10, 0)));
        execInv(QStringLiteral("update CN_SELLLIST set CSEL_SELLTYPE='7'"));
        execInv(QStringLiteral("update CN_STOREBOOK set INVOICE_STARTCODE=:F, INVOICE_NUM=99"),
                {{QStringLiteral("F"), qx::common::T_InvoiceAccount::toNumberText(2)}});
        execInv(QStringLiteral("delete from CN_SYSTEMSETINFO where DS_NAME='peccStatus'"));
        execInv(QStringLiteral("insert into CN_SYSTEMSETINFO (DS_NAME,DS_VALUE) values ('peccStatus','0')"));
    }
};

TEST_P(RealNavWriteWalk, EachStatementFailedEndsMovedOrUnchangedWithItsCause) {
    const RealClick &c = realClicks().at(GetParam());
    walkClick(c.id, c.click, QString(), [](const std::function<void()> &click) {
        withModal(click, [](QWidget *w) { w->close(); });
    });
}

INSTANTIATE_TEST_SUITE_P(Clicks, RealNavWriteWalk, ::testing::Range(size_t(0), realClicks().size()),
                         [](const ::testing::TestParamInfo<size_t> &info) {
                             return std::string(realClicks().at(info.param).id);
                         });
#endif

// The entries this walk drives.
QStringList driven() {
    QStringList out;
    for (const Click &c : clicks()) out << QString::fromLatin1(c.entry);
#ifndef QX_SECOND_LIBRARY
    for (const RealClick &c : realClicks()) out << QString::fromLatin1(c.entry);
#endif
    return out;
}

}  // namespace nav_walk
