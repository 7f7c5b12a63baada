// The network-invoicing synchronisation without widgets: the run, the data requests and the
// hand-over of their answers to the writers of TPubDataSyncStore (NetSyncStore.cpp).
#include "qx/main/NetSync.h"

#include "NetSyncStore.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/RealtyStore.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace qx::main {

using namespace qx::common;

namespace {

const QString kSendException = QStringLiteral("发送报文异常");
// The run committed, but the database it made is not yet under the taxpayer's name: the next
// opening of the data puts it there.
const QString kNotInPlace =
    QStringLiteral("同步数据已保存，但新建的发票数据库【%1】未能放到位，请重新启动程序以完成同步！");

// What ended an exchange by an exception: the database that could not keep or read the answer is
// said as a database failure with its cause (left for the step's own message too), never as a
// failed send.
void saySendFailure(const std::exception &e) {
    if (!dynamic_cast<const db::Error *>(&e)) {
        ui::dialogs().showMessage(db::failureText(e, kSendException));
        return;
    }
    qx::setLastWriteCause(db::causeOf(e));
    ui::dialogs().showMessage(databaseErrorText(e));
}

// The statements of the run on the invoice database.
TPubDataSyncStore invoiceStore() { return TPubDataSyncStore(DM_DB->AC_Sys_Invoice()); }

}  // namespace

QString TPubDataSync::stepFailure(int step) {
    switch (step) {
    case 1: return QStringLiteral("【B111报文错误】：下载操作员失败，请确认您已分配了网络发票操作员！");
    case 2: return QStringLiteral("【B112报文错误】：下载发票核定信息失败，请确保您已做了发票核定");
    case 3: return QStringLiteral("【B113报文错误】：下载发票领购信息失败！");
    case 4: return QStringLiteral("【B114报文错误】：下载网络发票库存台账失败！");
    case 5: return QStringLiteral("【B115报文错误】：下载行业分类失败！");
    case 6: return QStringLiteral("【B116报文错误】：下载品目分类失败！");
    case 7: return QStringLiteral("【B117报文错误】：下载发票模板对照信息失败！");
    case 8: return QStringLiteral("【B118报文错误】：下载发票打印参数设置信息失败！");
    case 9: return QStringLiteral("【B119报文错误】：下载税目品目对照信息失败！");
    case 10: return QStringLiteral("【B120报文错误】：下载违法违章信息失败！");
    case 11: return QStringLiteral("【B123报文错误】：下载老版发票代码失败！");
    case 12: return QStringLiteral("下载项目和房屋信息错误!");
    case 13: return QStringLiteral("下载成本费用信息错误!");
    case 14: return QStringLiteral("设置缺省申报信息失败!");
    default: return QStringLiteral("同步数据异常!");
    }
}

void TPubDataSync::caption(const QString &text) const {
    if (onCaption) onCaption(text);
}

void TPubDataSync::progress(int percent) const {
    if (onProgress) onProgress(percent);
}

// ---------------------------------------------------------------- the run

bool TPubDataSync::Run() {
    madeDb_ = false;
    succeeded_ = false;
    auto &dlg = ui::dialogs();
    if (taxpayerId.trimmed().isEmpty()) {
        dlg.showMessage(QStringLiteral("纳税人编号不能为空"));
        return false;
    }
    if (user.trimmed().isEmpty()) {
        dlg.showMessage(QStringLiteral("网络开票操作员不能为空"));
        return false;
    }
    if (password.trimmed().isEmpty()) {
        dlg.showMessage(QStringLiteral("密码不能为空"));
        return false;
    }
    if (!pointChosen) {
        dlg.showMessage(QStringLiteral("开票点不能为空"));
        return false;
    }
    const QString key = BaseReport::ReadKey().trimmed();
    if (key.isEmpty() || key == QLatin1String("NG")) {
        dlg.showMessage(ExchangeNoKey);
        return false;
    }
    if (key != taxpayerId.trimmed()) {
        dlg.showMessage(ExchangeWrongKey);
        return false;
    }
    taxpayerId = taxpayerId.trimmed();
    if (!SendLogin()) return false;

    // The taxpayer's invoice database, made from the empty one when it has none.
    if (!DM_DB) return false;
    const QString dbPath = TInvoiceCommonClass::InvoiceDbPathOf(taxpayerId);
    previousInvoiceFile_ = DM_DB->invoiceFileName();
    if (dbPath.isEmpty()) {
        dlg.showMessage(QStringLiteral("创建数据库失败！"));
        return false;
    }
    // A copy under his name that an earlier run made and could not take away (it still carries the
    // mark of a copy not yet made) is no taxpayer's database: it goes first.
    try {
        if (!TInvoiceCommonClass::TakeAwayUnmadeInvoiceDb(taxpayerId)) {
            dlg.showMessage(qx::withCause(QStringLiteral("创建数据库失败！"), qx::lastWriteCause()));
            return false;
        }
    } catch (const db::Error &e) {
        dlg.showMessage(db::withCause(QStringLiteral("创建数据库失败！"), e));
        return false;
    }
    if (!QFileInfo(dbPath).isFile()) {
        if (!QFileInfo(emptyInvoiceDbPath()).isFile()) {
            dlg.showMessage(QStringLiteral("数据库模板不存在！"));
            return false;
        }
        // A new taxpayer's database is made and filled beside its place, under a name no login
        // takes for his. The run's commit records that it takes his name, and it does so right
        // after: a power cut before the commit leaves him without one (the opening clears it
        // away), one after it leaves the next opening of the data to put it in place.
        made_ = std::make_unique<db::PendingSave>(DM_DB->AC_CON(), QStringLiteral("invoicedb"));
        qx::clearLastWriteCause();
        if (!made_->stageWith(dbPath, [this](const QString &path) {
                madePath_ = path;
                return TInvoiceCommonClass::PCopyFile(emptyInvoiceDbPath(), path) == 1;
            })) {
            made_.reset();
            dlg.showMessage(qx::withCause(QStringLiteral("创建数据库失败！"), qx::lastWriteCause()));
            return false;
        }
        madeDb_ = true;
        DM_DB->AC_Sys_InvoiceBeforeConnect(QFileInfo(madePath_).fileName(), true);
    } else {
        // dropped: the id named a database path above, so it is a valid taxpayer id: the one thing refused
        (void)TInvoiceCommonClass::PointInvoiceDb(taxpayerId);
    }
    try {
        succeeded_ = runSteps();
    } catch (const std::exception &e) {
        dlg.warn(db::withCause(stepFailure(0), e));
        succeeded_ = false;
    }
    if (madeDb_ && !succeeded_) undoDatabase();
    if (succeeded_ && made_) succeeded_ = putDatabaseInPlace(dbPath);
    if (succeeded_) caption(QStringLiteral("同步完成!"));
    return succeeded_;
}

bool TPubDataSync::runSteps() {
    db::Connection &conn = DM_DB->AC_Sys_Invoice();
    progress(0);
    // Everything below is one transaction over the main and the invoice database; it rolls back
    // unless every step succeeded, and both databases commit together. The administrator is
    // recorded inside it, so a failed run leaves both databases as they were.
    db::JointTransaction work(DM_DB->AC_CON(), conn);
    // A database made for this run becomes the taxpayer's with the commit.
    if (madeDb_) common::markInvoiceDbMade(conn);
    qx::setLastWriteCause(qx::WriteCause::None);
    if (!TInvoiceCommonClass::SetAdminUser(taxpayerId, conn)) {
        ui::dialogs().warn(qx::withCause(stepFailure(0), qx::lastWriteCause()));
        return false;
    }
    approvalRtpId.clear();
    approvalRtpName.clear();
    approvalRtpIdentifyId.clear();

    struct Step {
        const char *caption;
        std::function<bool()> action;
        int progressAfter;  // -1: unchanged
    };
    const Step steps[] = {
        {"正在同步网络开票操作员信息", [this] { return SendReport(QStringLiteral("B111")); }, 10},
        {"正在同步发票核定信息", [this] { return SendReport(QStringLiteral("B112")); }, 20},
        {"正在同步发票领购信息", [this] { return SendReport(QStringLiteral("B113")); }, 30},
        {"正在同步网络开票库存台帐", [this] { return SendReport(QStringLiteral("B114")); }, 40},
        {"正在同步行业分类", [this] { return SendReport(QStringLiteral("B115")); }, 50},
        {"正在同步品目分类", [this] { return SendReport(QStringLiteral("B116")); }, 60},
        {"正在同步发票模板对照信息", [this] { return SendReport(QStringLiteral("B117")); }, 70},
        {"正在同步发票打印参数设置信息", [this] { return SendReport(QStringLiteral("B118")); }, -1},
        {"正在同步税目品目对照信息", [this] { return SendReport(QStringLiteral("B119")); }, 80},
        {"正在同步违法违章信息", [this] { return SendReport(QStringLiteral("B120")); }, -1},
        {"正在同步老版发票代码", [this] { return SendReport(QStringLiteral("B123")); }, 90},
        {"正在同步项目和房屋信息", [this] { return GetRRIRH(); }, -1},
        {"正在同步成本费用信息", [this] { return GetRealtyCostHis(); }, -1},
    };
    int number = 0;
    for (const Step &s : steps) {
        ++number;
        caption(QString::fromUtf8(s.caption));
        // A step that failed on a write (or a read) of the database names that cause after its
        // own message; one that failed at the bureau has none.
        qx::setLastWriteCause(qx::WriteCause::None);
        if (!s.action()) {
            work.rollback();
            ui::dialogs().warn(qx::withCause(stepFailure(number), qx::lastWriteCause()));
            return false;
        }
        if (s.progressAfter >= 0) progress(s.progressAfter);
    }
    // Step 14: a taxpayer the main database does not know gets default declaration data. Without
    // an approval there is no taxpayer to write, and nothing is written. The taxpayer's row is
    // part of the run's transaction: it commits with the invoice data or not at all.
    bool taxpayerKnown = true;
    try {
        taxpayerKnown = approvalRtpId.isEmpty() || TInvoiceCommonClass::IsHasTaxPayer(approvalRtpId, DM_DB->AC_CON());
    } catch (const db::Error &e) {
        // Whether the taxpayer is known cannot be read: the run fails, never writes a second row.
        work.rollback();
        ui::dialogs().warn(db::withCause(stepFailure(14), e));
        return false;
    }
    if (!taxpayerKnown) {
        qx::setLastWriteCause(qx::WriteCause::None);
        if (!SetDefaultRtpInfo(approvalRtpId, approvalRtpName, approvalRtpIdentifyId)) {
            work.rollback();
            ui::dialogs().warn(qx::withCause(stepFailure(14), qx::lastWriteCause()));
            return false;
        }
    }
    progress(100);
    // The database this run made commits with the record that it takes the taxpayer's name.
    if (made_) made_->record();
    work.commit();
    return true;
}

void TPubDataSync::undoDatabase() {
    // The database this run made beside the taxpayer's name goes again, its journal first; the
    // connection is closed first and then points where it pointed before the run. A removal the
    // system refuses loses nothing: the name is free, and the next opening of the data clears a
    // staged file no commit recorded.
    DM_DB->closeAC_Sys_Invoice();
    // dropped: the run's failure is what the operator is told; what stays is no taxpayer's database
    (void)TInvoiceCommonClass::RemoveMadeInvoiceDb(madePath_);
    qx::clearLastWriteCause();
    made_->abandon();
    made_.reset();
    DM_DB->AC_Sys_InvoiceBeforeConnect(previousInvoiceFile_);
    madeDb_ = false;
}

bool TPubDataSync::putDatabaseInPlace(const QString &dbPath) {
    DM_DB->closeAC_Sys_Invoice();
    madeDb_ = false;
    bool placed = false;
    QString failure;
    try {
        made_->takeFilesAsCommitted();
        qx::clearLastWriteCause();
        placed = made_->finish();
        if (!placed) failure = qx::withCause(kNotInPlace.arg(dbPath), qx::lastWriteCause());
    } catch (const std::exception &e) {
        failure = db::withCause(kNotInPlace.arg(dbPath), e);
    }
    // Committed: left as it stands, the record finishes it at the next opening.
    made_.reset();
    if (!placed) {
        DM_DB->AC_Sys_InvoiceBeforeConnect(previousInvoiceFile_);
        ui::dialogs().warn(failure);
        return false;
    }
    // dropped: the taxpayer id named the database just put in place: the one thing refused
    (void)TInvoiceCommonClass::PointInvoiceDb(taxpayerId);
    return true;
}

// ---------------------------------------------------------------- exchanges

namespace {
// initData, key check off, Send; the messages of a failed exchange.
bool exchange(TSendReport &request) { return TRealtyStore::ExchangeUnchecked(request); }
}  // namespace

bool TPubDataSync::SendLogin() {
    try {
        TReport_A135 login(QStringLiteral("A135"), taxpayerId, invoicingPoint);
        login.UserId = user;
        login.Password = password;
        if (!exchange(login)) return false;
        const TReport_B135 *answer = login.Answer();
        if (!answer || answer->LoginStatus != ExchangeSuccess) {
            ui::dialogs().showMessage(answer ? answer->Remark : QString());
            return false;
        }
        return true;
    } catch (const std::exception &e) {
        saySendFailure(e);
        return false;
    }
}

bool TPubDataSync::SendReport(const QString &answerCode) {
    try {
        // The invoicing points are asked for before any point is known.
        const QString point = answerCode == QLatin1String("B121") ? QStringLiteral("0001") : invoicingPoint;
        TReport_A111 request(QStringLiteral("A111"), answerCode, taxpayerId, point);
        if (!exchange(request)) return false;
        const TRecordList &records = request.AnswerObject()->ResultList();
        using Writer = bool (TPubDataSync::*)(const TRecordList &);
        static const std::pair<const char *, Writer> writers[] = {
            {"B111", &TPubDataSync::DoB111}, {"B112", &TPubDataSync::DoB112}, {"B113", &TPubDataSync::DoB113},
            {"B114", &TPubDataSync::DoB114}, {"B115", &TPubDataSync::DoB115}, {"B116", &TPubDataSync::DoB116},
            {"B117", &TPubDataSync::DoB117}, {"B118", &TPubDataSync::DoB118}, {"B119", &TPubDataSync::DoB119},
            {"B120", &TPubDataSync::DoB120}, {"B121", &TPubDataSync::DoB121}, {"B123", &TPubDataSync::DoB123}};
        for (const auto &[code, writer] : writers)
            if (answerCode == QLatin1String(code)) return (this->*writer)(records);
        return false;
    } catch (const std::exception &e) {
        saySendFailure(e);
        return false;
    }
}

// ---------------------------------------------------------------- writers

bool TPubDataSync::DoB111(const TRecordList &records) { return invoiceStore().writeOperators(records); }

bool TPubDataSync::DoB112(const TRecordList &records) {
    return invoiceStore().writeApprovals(records, approvalRtpId, approvalRtpName, approvalRtpIdentifyId);
}

bool TPubDataSync::OutStoreRealInvoice() {
    outStoreWriteFailed_ = false;
    try {
        TPubDataSyncStore store = invoiceStore();
        T_InvoiceAccount account(DM_DB->AC_Sys_Invoice());
        bool booked = true;
        store.forEachRealSellList([&](const TPubDataSyncStore::SellRange &r) {
            qx::setLastWriteCause(qx::WriteCause::None);
            const int answer = account.f_accountoutNoCheck(r.kind, r.code, r.start, r.end, 1, QString(),
                                                           QStringLiteral("0"), 0, 1);
            static const std::pair<int, const char *> messages[] = {
                {1, "发票代码空值！"}, {2, "发票字轨空值！"}, {3, "发票起号大于止号！"}, {4, "发票起号为空！"},
                {5, "发票止号为空！"}, {6, "数量为0！"},     {7, "库房为空！"},       {8, "税务机关为空！"},
                {10, "系统出库错误！"}};
            for (const auto &[code, text] : messages)
                if (answer == code) {
                    // A take-out the database did not write names its cause.
                    outStoreWriteFailed_ = answer == T_InvoiceAccount::WriteFailed;
                    ui::dialogs().warn(outStoreWriteFailed_ ? qx::withCause(QString::fromUtf8(text), qx::lastWriteCause())
                                                            : QString::fromUtf8(text));
                    booked = false;
                    return false;
                }
            return true;
        });
        return booked;
    } catch (const db::Error &e) {
        ui::dialogs().error(databaseErrorText(e));
        outStoreWriteFailed_ = true;
        return false;
    }
}

bool TPubDataSync::DoB113(const TRecordList &records) {
    // The stock of the real-estate selling lists goes first; the stock book's refusals do not
    // stop the step, a take-out the database did not write does.
    // dropped: the stock book's refusals were said and do not stop the step; a take-out the database
    // did not write is outStoreWriteFailed_, checked next
    (void)OutStoreRealInvoice();
    if (outStoreWriteFailed_) return false;
    return invoiceStore().writeSellLists(records);
}

bool TPubDataSync::DoB114(const TRecordList &records) { return invoiceStore().writeStock(records); }
bool TPubDataSync::DoB115(const TRecordList &records) { return invoiceStore().writeTradeTypes(records); }
bool TPubDataSync::DoB116(const TRecordList &records) { return invoiceStore().writeItemTypes(records); }
bool TPubDataSync::DoB117(const TRecordList &records) { return invoiceStore().writeTemplateMap(records); }
bool TPubDataSync::DoB118(const TRecordList &records) { return invoiceStore().writePrintTemplates(records); }
bool TPubDataSync::DoB119(const TRecordList &records) { return invoiceStore().writeTaxItemMap(records); }
bool TPubDataSync::DoB120(const TRecordList &records) { return invoiceStore().writeViolationStatus(records); }

bool TPubDataSync::DoB121(const TRecordList &records) {
    invoicingPoints.clear();
    for (const TB121Result *r : records.As<TB121Result>()) invoicingPoints.push_back({r->cidCode, r->cidName});
    if (onInvoicingPoints) onInvoicingPoints();
    return false;
}

bool TPubDataSync::DoB123(const TRecordList &records) { return invoiceStore().writeOldInvoiceCodes(records); }

// ---------------------------------------------------------------- projects and costs

std::optional<QStringList> TPubDataSync::GetRRIRStrlist() {
    QStringList ids;
    try {
        invoiceStore().projectIds(ids);
    } catch (const db::Error &e) {
        // Projects that could not be read are not "no projects": the step fails.
        ui::dialogs().error(databaseErrorText(e));
        return std::nullopt;
    }
    return ids;
}

bool TPubDataSync::GetRRIRH() {
    const std::optional<QStringList> ids = GetRRIRStrlist();
    if (!ids) return false;
    std::vector<Rec_R_REALREG> projects;
    for (const QString &id : *ids)
        if (!SendReport130(id, projects)) return false;
    for (const Rec_R_REALREG &p : projects)
        if (!SendReport131(p)) return false;
    return true;
}

bool TPubDataSync::SendReport130(const QString &projectId, std::vector<Rec_R_REALREG> &projects) {
    try {
        TReport_A130 request(QStringLiteral("A130"), taxpayerId, invoicingPoint);
        request.ProjectId = projectId;
        request.QueryType.clear();
        THeadNode &head = request.Head();
        head.CurrentPage = QStringLiteral("1");
        head.PageCount = QStringLiteral("0");
        head.PageRows = QStringLiteral("5");
        head.RowCount = QStringLiteral("0");
        if (!exchange(request)) return false;
        for (const Rec_R_REALREG *p : request.Answer()->ResultList().As<Rec_R_REALREG>()) projects.push_back(*p);
        return true;
    } catch (const std::exception &e) {
        saySendFailure(e);
        return false;
    }
}

bool TPubDataSync::SendReport131(const Rec_R_REALREG &project) {
    try {
        TReport_A131 request(QStringLiteral("A131"), taxpayerId, invoicingPoint);
        request.ProjectId = project.RRIR_ID;
        if (!exchange(request)) return false;
        return SaveItem(project, request.Answer()->ResultList().As<Rec_R_REALREG_HOUSES>());
    } catch (const std::exception &e) {
        saySendFailure(e);
        return false;
    }
}

bool TPubDataSync::SaveItem(const Rec_R_REALREG &project, const std::vector<const Rec_R_REALREG_HOUSES *> &houses) {
    // A project that cannot be kept shows its error and fails the step: the run would otherwise
    // end without the project's houses.
    return TRealtyStore::SaveItem(DM_DB->AC_Sys_Invoice(), project, houses);
}

bool TPubDataSync::GetRealtyCostHis() {
    const std::optional<QStringList> ids = GetRRIRStrlist();
    if (!ids) return false;
    for (const QString &id : *ids)
        if (!SendReport137(id)) return false;
    return true;
}

bool TPubDataSync::SendReport137(const QString &projectId) {
    try {
        TReport_A137 request(QStringLiteral("A137"), taxpayerId, invoicingPoint);
        return TRealtyStore::SendReport137(request, projectId);
    } catch (const std::exception &e) {
        saySendFailure(e);
        return false;
    }
}

// ---------------------------------------------------------------- default declaration data

bool TPubDataSync::SetDefaultRtpInfo(const QString &id, const QString &name, const QString &identifyId) {
    try {
        TPubDataSyncStore(DM_DB->AC_CON()).writeDefaultTaxpayer(id, name, identifyId);
        return true;
    } catch (const db::Error &e) {
        // caught: a read that failed leaves no cause of its own behind: the step names it.
        qx::setLastWriteCause(db::causeOf(e));
        return false;
    }
}

bool TPubDataSync::SetDefaultNo() {
    try {
        invoiceStore().useFirstRealSellList();
        return true;
    } catch (const db::Error &e) {
        // Rolled back: the selling lists stay as they were, and the caller stops.
        ui::dialogs().error(databaseErrorText(e));
        return false;
    }
}

}  // namespace qx::main
