// The network-invoicing synchronisation without widgets: the run, the data requests and the
// writers of their answers.
#include "qx/main/NetSync.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/RealtyStore.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace qx::main {

using namespace qx::common;

namespace {

const QString kSendException = QStringLiteral("发送报文异常");
const QString kDbError = QStringLiteral("数据库错误：");
const QString kRealSellType = QStringLiteral("7");

// One timestamp text is taken per writer call and reused for every row it inserts, so all rows of
// one step share the same ZBTAX_DATE.
QString nowText() { return TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
QString todayText() { return TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd")); }

// "insert into T (A,B) values (:A,:B)".
QString insertInto(const QString &table, const QStringList &cols) {
    // The column names double as parameter names. Every Statement built from this text must
    // therefore bind each column under its own name, e.g. {"TT_CODE", …} for ":TT_CODE".
    QStringList names;
    for (const QString &c : cols) names << QLatin1Char(':') + c;
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, cols.join(QLatin1Char(',')), names.join(QLatin1Char(',')));
}

// A statement of the package import's statement lists, as the statement helpers take it.
Statement statementOf(const TSqlLine &line) {
    // QVariantMap::insert replaces an earlier value, so if a line repeats a parameter name, the
    // last value is the one bound.
    QVariantMap params;
    for (const auto &[name, value] : line.params) params.insert(name, value);
    return {line.text, params};
}

void appendAll(std::vector<Statement> &list, const std::vector<TSqlLine> &lines) {
    for (const TSqlLine &l : lines) list.push_back(statementOf(l));
}

// Blanks are trimmed first, so " 12 " gives 12, while "" or "1.5" throws. Writers call this while
// building their list, so the throw leaves their list unexecuted and nothing of that step is
// written.
qint64 integerValue(const QString &text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw db::Error(QStringLiteral("“%1”不是整数").arg(text.trimmed()));
    return v;
}

template <class Rec>
std::vector<const Rec *> recordsOf(const TRecordList &list) {
    return list.As<Rec>();
}

}  // namespace

// The numbers follow the order of runSteps: 1 to 11 are the B-report steps, 12 and 13 the project
// and cost steps, and 14 the default declaration data. Run passes 0 after an exception, which
// falls to the generic text.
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

// The callbacks are optional; when one is unset, the caption or progress is simply not shown.
void TPubDataSync::caption(const QString &text) const {
    if (onCaption) onCaption(text);
}

void TPubDataSync::progress(int percent) const {
    if (onProgress) onProgress(percent);
}

// ---------------------------------------------------------------- the run

bool TPubDataSync::Run() {
    // Both flags are reset so that a second Run on the same object cannot inherit them. madeDb_
    // alone decides whether a failure deletes the database.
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
    // The key read must equal the trimmed taxpayer number; an empty key or "NG" is treated as
    // having no key at all.
    const QString key = BaseReport::ReadKey().trimmed();
    if (key.isEmpty() || key == QLatin1String("NG")) {
        dlg.showMessage(ExchangeNoKey);
        return false;
    }
    if (key != taxpayerId.trimmed()) {
        dlg.showMessage(ExchangeWrongKey);
        return false;
    }
    // The trimmed number is kept, because it names the database file and goes into every request
    // that follows.
    taxpayerId = taxpayerId.trimmed();
    // The login happens before any file is touched, so a refused login leaves no new database
    // behind.
    if (!SendLogin()) return false;

    // The taxpayer's invoice database, made from the empty one when it has none.
    if (!DM_DB) return false;
    // The previous file name is taken before PointInvoiceDb redirects the connection, so
    // undoDatabase can point it back.
    const QString dbPath = TInvoiceCommonClass::InvoiceDbPathOf(taxpayerId);
    previousInvoiceFile_ = DM_DB->invoiceFileName();
    if (dbPath.isEmpty()) {
        dlg.showMessage(QStringLiteral("创建数据库失败！"));
        return false;
    }
    // The empty template is copied only when the taxpayer has no database yet. An existing
    // database is used as it is and is never deleted by this run.
    if (!QFileInfo(dbPath).isFile()) {
        if (!QFileInfo(emptyInvoiceDbPath()).isFile()) {
            dlg.showMessage(QStringLiteral("数据库模板不存在！"));
            return false;
        }
        // PCopyFile signals success with 1; any other answer counts as failure.
        if (TInvoiceCommonClass::PCopyFile(emptyInvoiceDbPath(), dbPath) != 1) {
            dlg.showMessage(QStringLiteral("创建数据库失败！"));
            return false;
        }
        madeDb_ = true;
    }
    TInvoiceCommonClass::PointInvoiceDb(taxpayerId);
    try {
        succeeded_ = runSteps();
    } catch (const std::exception &) {
        dlg.warn(stepFailure(0));
        succeeded_ = false;
    }
    // Only a database this run created is deleted after a failure. An older database keeps its
    // file, with the changes of the run left to the transaction of runSteps.
    if (madeDb_ && !succeeded_) undoDatabase();
    return succeeded_;
}

bool TPubDataSync::runSteps() {
    db::Connection &conn = DM_DB->AC_Sys_Invoice();
    progress(0);
    // Everything below is one transaction; it rolls back unless every step succeeded. The
    // administrator is recorded inside it, so a failed run leaves the database as it was.
    db::Transaction work(conn);
    // Clearing the approval fields means step 14 sees only what B112 of this run delivered.
    TInvoiceCommonClass::SetAdminUser(taxpayerId, conn);
    approvalRtpId.clear();
    approvalRtpName.clear();
    approvalRtpIdentifyId.clear();

    struct Step {
        const char *caption;
        std::function<bool()> action;
        int progressAfter;  // -1: unchanged
    };
    // The order matters: B112 fills the approval fields used after the loop, and the project steps
    // read R_REALREG from the same database the earlier steps write to.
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
    // Numbering starts at 1, so the failing step's position matches stepFailure. For example, a
    // failure in the eighth step (B118) shows the B118 message.
    int number = 0;
    for (const Step &s : steps) {
        ++number;
        caption(QString::fromUtf8(s.caption));
        // The first failing step stops the run, and the steps after it are not attempted.
        if (!s.action()) {
            work.rollback();
            ui::dialogs().warn(stepFailure(number));
            return false;
        }
        if (s.progressAfter >= 0) progress(s.progressAfter);
    }
    // Step 14: a taxpayer the main database does not know gets default declaration data. Without
    // an approval there is no taxpayer to write, and nothing is written.
    if (!approvalRtpId.isEmpty() && !TInvoiceCommonClass::IsHasTaxPayer(approvalRtpId, DM_DB->AC_CON())) {
        if (!SetDefaultRtpInfo(approvalRtpId, approvalRtpName, approvalRtpIdentifyId)) {
            work.rollback();
            ui::dialogs().warn(stepFailure(14));
            return false;
        }
    }
    // The commit comes only after every step, including step 14, has succeeded.
    progress(100);
    work.commit();
    caption(QStringLiteral("同步完成!"));
    return true;
}

// The connection is closed before the files are removed, because an open connection would keep the
// file in use. The "-journal" file is removed along with the database so that nothing of it
// remains.
void TPubDataSync::undoDatabase() {
    // The database this run made goes again; the connection is closed first and then points
    // where it pointed before the run.
    DM_DB->closeAC_Sys_Invoice();
    const QString path = TInvoiceCommonClass::InvoiceDbPathOf(taxpayerId);
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
    DM_DB->AC_Sys_InvoiceBeforeConnect(previousInvoiceFile_);
    madeDb_ = false;
}

// ---------------------------------------------------------------- exchanges

namespace {
// initData, key check off, Send; the messages of a failed exchange.
bool exchange(TSendReport &request) { return TRealtyStore::ExchangeUnchecked(request); }
}  // namespace

// The operator and password travel in A135. A missing answer shows an empty message; a status
// other than ExchangeSuccess shows the answer's Remark.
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
    } catch (const std::exception &) {
        ui::dialogs().showMessage(kSendException);
        return false;
    }
}

// All B-report steps share one A111 request shape that differs only in the answer code. The writer
// matching that code decides the result, and an unknown code yields false.
bool TPubDataSync::SendReport(const QString &answerCode) {
    try {
        // The invoicing points are asked for before any point is known.
        const QString point = answerCode == QLatin1String("B121") ? QStringLiteral("0001") : invoicingPoint;
        TReport_A111 request(QStringLiteral("A111"), answerCode, taxpayerId, point);
        if (!exchange(request)) return false;
        const TRecordList &records = request.AnswerObject()->ResultList();
        using Writer = bool (TPubDataSync::*)(const TRecordList &);
        // The table is static and is built once; each entry links an answer code to the member
        // that writes its records.
        static const std::pair<const char *, Writer> writers[] = {
            {"B111", &TPubDataSync::DoB111}, {"B112", &TPubDataSync::DoB112}, {"B113", &TPubDataSync::DoB113},
            {"B114", &TPubDataSync::DoB114}, {"B115", &TPubDataSync::DoB115}, {"B116", &TPubDataSync::DoB116},
            {"B117", &TPubDataSync::DoB117}, {"B118", &TPubDataSync::DoB118}, {"B119", &TPubDataSync::DoB119},
            {"B120", &TPubDataSync::DoB120}, {"B121", &TPubDataSync::DoB121}, {"B123", &TPubDataSync::DoB123}};
        for (const auto &[code, writer] : writers)
            if (answerCode == QLatin1String(code)) return (this->*writer)(records);
        return false;
    } catch (const std::exception &) {
        ui::dialogs().showMessage(kSendException);
        return false;
    }
}

// The list runs without a transaction of its own, so it becomes part of the transaction opened in
// runSteps. An answer of 0 means every statement ran.
bool TPubDataSync::writeList(const std::vector<Statement> &list) {
    return TInvoiceCommonClass::ExecSQLListNoTran(DM_DB->AC_Sys_Invoice(), list) == 0;
}

// ---------------------------------------------------------------- writers

bool TPubDataSync::DoB111(const TRecordList &records) {
    // Only operators of type '2' and their rights are replaced; users of other types keep their
    // rows. Rights are deleted first because they are found through U_USER.
    std::vector<Statement> list{
        {QStringLiteral("delete from U_RIGHT where U_USERID in (select U_USERID from U_USER where U_USERTYPE='2')"), {}},
        {QStringLiteral("delete from U_USER where U_USERTYPE='2'"), {}}};
    static const QString insUser = insertInto(
        QStringLiteral("U_USER"),
        {QStringLiteral("U_USERID"), QStringLiteral("U_USERNAME"), QStringLiteral("U_PASSWD"), QStringLiteral("RTP_ID"),
         QStringLiteral("U_MOBIL"), QStringLiteral("U_EMAIL"), QStringLiteral("U_USERTYPE"),
         QStringLiteral("U_USERSTATUS"), QStringLiteral("ZBTAX_DATE")});
    static const QString insRight = insertInto(
        QStringLiteral("U_RIGHT"), {QStringLiteral("U_USERID"), QStringLiteral("U_MENUID"), QStringLiteral("ZBTAX_DATE")});
    // All operators and rights of one answer get the same ZBTAX_DATE.
    const QString now = nowText();
    for (const TB111Result *op : recordsOf<TB111Result>(records)) {
        // The invoice database keeps operator passwords as salted hashes only.
        list.push_back({insUser,
                        {{QStringLiteral("U_USERID"), op->MID},
                         {QStringLiteral("U_USERNAME"), op->MNAME},
                         {QStringLiteral("U_PASSWD"), hashOperatorPassword(op->MPWD)},
                         {QStringLiteral("RTP_ID"), op->RTPID},
                         {QStringLiteral("U_MOBIL"), op->MMOBILE},
                         {QStringLiteral("U_EMAIL"), op->MEMAIL},
                         {QStringLiteral("U_USERTYPE"), QStringLiteral("2")},
                         {QStringLiteral("U_USERSTATUS"), op->MTYPE},
                         {QStringLiteral("ZBTAX_DATE"), now}}});
        // An operator that has no rights list gets no rows in U_RIGHT.
        if (op->rights)
            for (const TUsRight &r : *op->rights)
                list.push_back({insRight,
                                {{QStringLiteral("U_USERID"), op->MID},
                                 {QStringLiteral("U_MENUID"), r.rightCode},
                                 {QStringLiteral("ZBTAX_DATE"), now}}});
    }
    return writeList(list);
}

bool TPubDataSync::DoB112(const TRecordList &records) {
    db::Connection &conn = DM_DB->AC_Sys_Invoice();
    std::vector<Statement> list;
    // The operator's columns (IFdefault, INVOICE_LIMMIT) are kept through the twin tables.
    appendAll(list, bakSaveStatements(QStringLiteral("CN_INVOICEWRITE")));
    // CN_CONFIRMLISTSUB gets no twin table, so its rows are replaced outright and no column of
    // them is kept.
    list.push_back({QStringLiteral("delete from CN_CONFIRMLISTSUB"), {}});
    appendAll(list, bakSaveStatements(QStringLiteral("CN_CONFIRMLIST")));
    static const QString insConfirm = insertInto(
        QStringLiteral("CN_CONFIRMLIST"),
        {QStringLiteral("RTP_ID"), QStringLiteral("RTP_NAME"), QStringLiteral("RTP_IDENTIFYID"),
         QStringLiteral("INVOICE_DOT"), QStringLiteral("BTO_ID"), QStringLiteral("BTO_NAME"), QStringLiteral("BUYERNAME"),
         QStringLiteral("BUYERID"), QStringLiteral("ZBTAX_DATE"), QStringLiteral("CCLS_SUMTOTAL"),
         QStringLiteral("INVOICE_DOTNAME")});
    static const QString insSub = insertInto(
        QStringLiteral("CN_CONFIRMLISTSUB"),
        {QStringLiteral("CBI_INVOICECODE"), QStringLiteral("INVOICE_TYPE"), QStringLiteral("ZBTAX_DATE"),
         QStringLiteral("CCLS_MONTHNUM"), QStringLiteral("INVOICE_NAME")});
    static const QString insName = insertInto(QStringLiteral("CN_HISTORYINVOICENAME"),
                                              {QStringLiteral("DH_INVOICENO"), QStringLiteral("DH_INVOICENAME")});
    static const QString insWrite = insertInto(
        QStringLiteral("CN_INVOICEWRITE"),
        {QStringLiteral("CBI_INVOICECODE"), QStringLiteral("TT_CODE"), QStringLiteral("IT_CODE"),
         QStringLiteral("ZBTAX_DATE"), QStringLiteral("MODEL_TYPE")});
    const QString now = nowText();
    // Each record overwrites the approval fields, so with several approvals the last one decides
    // the taxpayer of step 14.
    for (const TB112Result *a : recordsOf<TB112Result>(records)) {
        approvalRtpId = a->RTPID;
        approvalRtpName = a->RTPNAME;
        approvalRtpIdentifyId = a->RTPIDENTIFYID;
        list.push_back({insConfirm,
                        {{QStringLiteral("RTP_ID"), a->RTPID},
                         {QStringLiteral("RTP_NAME"), a->RTPNAME},
                         {QStringLiteral("RTP_IDENTIFYID"), a->RTPIDENTIFYID},
                         {QStringLiteral("INVOICE_DOT"), a->CIDCODE},
                         {QStringLiteral("BTO_ID"), a->BTOID},
                         {QStringLiteral("BTO_NAME"), a->BTONAME},
                         {QStringLiteral("BUYERNAME"), a->BUYERNAME},
                         {QStringLiteral("BUYERID"), a->BUYERID},
                         {QStringLiteral("ZBTAX_DATE"), now},
                         {QStringLiteral("CCLS_SUMTOTAL"), bureauNumberValue(a->TOTALVALUE)},
                         {QStringLiteral("INVOICE_DOTNAME"), a->CIDNAME}}});
        // An approval without kinds still gets its CN_CONFIRMLIST row, just with no sub rows.
        if (!a->kinds) continue;
        for (const TB112ItemList &k : *a->kinds) {
            list.push_back({insSub,
                            {{QStringLiteral("CBI_INVOICECODE"), k.INVOICENO},
                             {QStringLiteral("INVOICE_TYPE"), k.VALUETYPE},
                             {QStringLiteral("ZBTAX_DATE"), now},
                             {QStringLiteral("CCLS_MONTHNUM"), integerValue(k.MONTHNUM)},
                             {QStringLiteral("INVOICE_NAME"), k.INVOICENAME}}});
            // The existence check reads the database as it stands, before this list runs. When two
            // kinds in one answer share a code with a new name, both add a delete and insert pair,
            // and the later pair wins.
            if (!TInvoiceCommonClass::isHistoryInvNameExists(k.INVOICENO, k.INVOICENAME, conn)) {
                list.push_back({QStringLiteral("delete from CN_HISTORYINVOICENAME where DH_INVOICENO=:DH_INVOICENO"),
                                {{QStringLiteral("DH_INVOICENO"), k.INVOICENO}}});
                list.push_back({insName,
                                {{QStringLiteral("DH_INVOICENO"), k.INVOICENO},
                                 {QStringLiteral("DH_INVOICENAME"), k.INVOICENAME}}});
            }
            if (!k.grandsons) continue;
            for (const TB112GrandsonList &g : *k.grandsons)
                list.push_back({insWrite,
                                {{QStringLiteral("CBI_INVOICECODE"), k.INVOICENO},
                                 {QStringLiteral("TT_CODE"), g.TTCODE},
                                 {QStringLiteral("IT_CODE"), g.ITCODE},
                                 {QStringLiteral("ZBTAX_DATE"), now},
                                 {QStringLiteral("MODEL_TYPE"), g.MODELTYPE}}});
        }
    }
    // Rows whose four key columns match a saved row get their IFdefault back. A combination new to
    // the client keeps the column default.
    list.push_back(statementOf(bakRestoreStatement(
        QStringLiteral("CN_INVOICEWRITE"),
        {QStringLiteral("CBI_INVOICECODE"), QStringLiteral("TT_CODE"), QStringLiteral("IT_CODE"),
         QStringLiteral("MODEL_TYPE")},
        {QStringLiteral("IFdefault")})));
    // INVOICE_LIMMIT is restored per RTP_ID, so the deadline outlives the replacement of the
    // approval rows.
    list.push_back(statementOf(bakRestoreStatement(QStringLiteral("CN_CONFIRMLIST"), {QStringLiteral("RTP_ID")},
                                                   {QStringLiteral("INVOICE_LIMMIT")})));
    return writeList(list);
}

// Each selling list of type kRealSellType is taken out of stock in rowid order. A result listed in
// the message table stops the loop with a warning, so lists after it stay in stock; any other
// result goes on.
bool TPubDataSync::OutStoreRealInvoice() {
    try {
        db::Connection &conn = DM_DB->AC_Sys_Invoice();
        db::Query q(conn, QStringLiteral("select * from CN_SELLLIST where CSEL_SELLTYPE=:TYPE order by rowid"));
        q.bind(QStringLiteral("TYPE"), kRealSellType).open();
        T_InvoiceAccount account(conn);
        for (; !q.eof(); q.next()) {
            const int r = account.f_accountoutNoCheck(q.text(QStringLiteral("ZBI_INVOICECODE")),
                                                      q.text(QStringLiteral("ZIC_INVOICECODE")),
                                                      q.text(QStringLiteral("CNSL_INVOICENOSTART")),
                                                      q.text(QStringLiteral("CNSL_INVOICENOEND")), 1, QString(),
                                                      QStringLiteral("0"), 0, 1);
            static const std::pair<int, const char *> messages[] = {
                {1, "发票代码空值！"}, {2, "发票字轨空值！"}, {3, "发票起号大于止号！"}, {4, "发票起号为空！"},
                {5, "发票止号为空！"}, {6, "数量为0！"},     {7, "库房为空！"},       {8, "税务机关为空！"},
                {10, "系统出库错误！"}};
            for (const auto &[code, text] : messages)
                if (r == code) {
                    ui::dialogs().warn(QString::fromUtf8(text));
                    return false;
                }
        }
        return true;
    } catch (const db::Error &e) {
        ui::dialogs().error(kDbError + e.message());
        return false;
    }
}

bool TPubDataSync::DoB113(const TRecordList &records) {
    // The stock of the real-estate selling lists goes first; its answer does not stop the step.
    OutStoreRealInvoice();
    db::Connection &conn = DM_DB->AC_Sys_Invoice();
    const QVariantMap type7{{QStringLiteral("TYPE"), kRealSellType}};
    // The twin table is refilled with the current type-7 lists before they are deleted, so their
    // use state can be restored onto lists received again. Lists of other sell types are left
    // alone.
    std::vector<Statement> list{
        {QStringLiteral("delete from CN_SELLLIST_BAK"), {}},
        {QStringLiteral("insert into CN_SELLLIST_BAK select * from CN_SELLLIST where CSEL_SELLTYPE=:TYPE"), type7},
        {QStringLiteral("delete from CN_SELLLIST where CSEL_SELLTYPE=:TYPE"), type7}};
    static const QString ins = insertInto(
        QStringLiteral("CN_SELLLIST"),
        {QStringLiteral("CNSL_VOUCHERNUM"), QStringLiteral("CNSL_GAININVOICEDATE"), QStringLiteral("ZBI_INVOICECODE"),
         QStringLiteral("ZIC_INVOICECODE"), QStringLiteral("CNSL_NUM"), QStringLiteral("CNSL_INVOICENOSTART"),
         QStringLiteral("CNSL_INVOICENOEND"), QStringLiteral("CNSL_OPERATESTYLE"), QStringLiteral("CNSL_DEPOTCODE"),
         QStringLiteral("CNSL_CURRENTINVOICECODE"), QStringLiteral("ZBTAX_DATE"), QStringLiteral("CSEL_SELLTYPE"),
         QStringLiteral("CNSL_USESIGN")});
    const auto ranges = recordsOf<TB113Result>(records);
    // One voucher key is drawn per received range, and keys[i] goes with ranges[i]. An empty
    // answer draws none and inserts nothing.
    const QStringList keys = drawKeys(conn, QStringLiteral("CNSL_VOUCHERNUM"), int(ranges.size()));
    const QString now = nowText();
    for (size_t i = 0; i < ranges.size(); ++i) {
        const TB113Result *r = ranges[i];
        // A new list starts with its current number at the first number of the range and its use
        // sign at '1'.
        list.push_back({ins,
                        {{QStringLiteral("CNSL_VOUCHERNUM"), keys[int(i)]},
                         {QStringLiteral("CNSL_GAININVOICEDATE"), bureauDateValue(r->OUTDATE)},
                         {QStringLiteral("ZBI_INVOICECODE"), r->INVOICENO},
                         {QStringLiteral("ZIC_INVOICECODE"), r->INVOICECODE},
                         {QStringLiteral("CNSL_NUM"), integerValue(r->INVOICENUMBER)},
                         {QStringLiteral("CNSL_INVOICENOSTART"), r->INVOICESTARTNUM},
                         {QStringLiteral("CNSL_INVOICENOEND"), r->INVOICEENDNUM},
                         {QStringLiteral("CNSL_OPERATESTYLE"), r->OPERATESTYLE},
                         {QStringLiteral("CNSL_DEPOTCODE"), r->DEPOTCODE},
                         {QStringLiteral("CNSL_CURRENTINVOICECODE"), r->INVOICESTARTNUM},
                         {QStringLiteral("ZBTAX_DATE"), now},
                         {QStringLiteral("CSEL_SELLTYPE"), kRealSellType},
                         {QStringLiteral("CNSL_USESIGN"), QStringLiteral("1")}}});
    }
    // The current number and use sign of a list received again are kept (real-estate lists only).
    Statement restore = statementOf(bakRestoreStatement(
        QStringLiteral("CN_SELLLIST"),
        {QStringLiteral("ZBI_INVOICECODE"), QStringLiteral("ZIC_INVOICECODE"), QStringLiteral("CNSL_INVOICENOSTART"),
         QStringLiteral("CNSL_INVOICENOEND")},
        {QStringLiteral("CNSL_CURRENTINVOICECODE"), QStringLiteral("CNSL_USESIGN")}));
    // The restore is narrowed to type-7 rows. Its parameters are replaced by the single TYPE
    // binding, which the appended condition needs.
    restore.sql += QStringLiteral(" and CSEL_SELLTYPE=:TYPE");
    restore.params = type7;
    list.push_back(restore);
    return writeList(list);
}

// Each range is booked into stock through T_InvoiceAccount right away rather than through a
// statement list. The answer of f_accountin is not checked, so the step succeeds unless
// integerValue throws.
bool TPubDataSync::DoB114(const TRecordList &records) {
    T_InvoiceAccount account(DM_DB->AC_Sys_Invoice());
    for (const TB114Result *r : recordsOf<TB114Result>(records))
        account.f_accountin(r->invoiceNo, r->invoiceCode, r->invoiceStartNum, r->invoiceEndNum,
                            integerValue(r->invoiceNum), QString(), QStringLiteral("0"), 0, 1);
    return true;
}

// Trade types are replaced in full; no column of the old rows is kept.
bool TPubDataSync::DoB115(const TRecordList &records) {
    std::vector<Statement> list{{QStringLiteral("delete from ZN_TRADETYPE"), {}}};
    static const QString ins = insertInto(QStringLiteral("ZN_TRADETYPE"), {QStringLiteral("TT_CODE"), QStringLiteral("TT_NAME")});
    for (const TB115Result *r : recordsOf<TB115Result>(records))
        list.push_back({ins, {{QStringLiteral("TT_CODE"), r->TTCODE}, {QStringLiteral("TT_NAME"), r->TTNAME}}});
    return writeList(list);
}

// Item types are replaced in full, the same way as the trade types.
bool TPubDataSync::DoB116(const TRecordList &records) {
    std::vector<Statement> list{{QStringLiteral("delete from ZN_ITEMTYPE"), {}}};
    static const QString ins = insertInto(QStringLiteral("ZN_ITEMTYPE"), {QStringLiteral("IT_CODE"), QStringLiteral("IT_NAME")});
    for (const TB116Result *r : recordsOf<TB116Result>(records))
        list.push_back({ins, {{QStringLiteral("IT_CODE"), r->ITCODE}, {QStringLiteral("IT_NAME"), r->ITNAME}}});
    return writeList(list);
}

// The code-to-template pairs go through the twin table, so CNI_USEFLAG is restored for each pair
// that is received again.
bool TPubDataSync::DoB117(const TRecordList &records) {
    std::vector<Statement> list;
    appendAll(list, bakSaveStatements(QStringLiteral("CN_INVOICECODETOCELL")));
    // CNI_USEFLAG is not written: a pair new to the client keeps the column's default.
    static const QString ins =
        insertInto(QStringLiteral("CN_INVOICECODETOCELL"), {QStringLiteral("ZBI_INVOICECODE"), QStringLiteral("ZPT_ID")});
    for (const TB117Result *r : recordsOf<TB117Result>(records))
        list.push_back({ins, {{QStringLiteral("ZBI_INVOICECODE"), r->INVOICENO}, {QStringLiteral("ZPT_ID"), r->CELLNO}}});
    list.push_back(statementOf(bakRestoreStatement(QStringLiteral("CN_INVOICECODETOCELL"),
                                                   {QStringLiteral("ZBI_INVOICECODE"), QStringLiteral("ZPT_ID")},
                                                   {QStringLiteral("CNI_USEFLAG")})));
    return writeList(list);
}

// ZPT_LEFT and ZPT_TOP are restored per ZPT_ID, so adjusted print offsets survive a resync of the
// templates.
bool TPubDataSync::DoB118(const TRecordList &records) {
    std::vector<Statement> list;
    appendAll(list, bakSaveStatements(QStringLiteral("ZN_PRINTTEMPLATE")));
    // The offsets are not written: a template new to the client keeps the columns' defaults.
    static const QString ins = insertInto(
        QStringLiteral("ZN_PRINTTEMPLATE"),
        {QStringLiteral("ZPT_ID"), QStringLiteral("ZPT_NAME"), QStringLiteral("ZPT_IFWB"), QStringLiteral("ZPT_IFHD"),
         QStringLiteral("ZPT_CELLNAME"), QStringLiteral("ZPT_CELLPOSINFO")});
    for (const TB118Result *r : recordsOf<TB118Result>(records))
        list.push_back({ins,
                        {{QStringLiteral("ZPT_ID"), r->CELLNO},
                         {QStringLiteral("ZPT_NAME"), r->CELLNAME},
                         {QStringLiteral("ZPT_IFWB"), r->IFWB},
                         {QStringLiteral("ZPT_IFHD"), r->CELLTYPE},
                         {QStringLiteral("ZPT_CELLNAME"), r->CELLFILE},
                         {QStringLiteral("ZPT_CELLPOSINFO"), r->CELLPOSINFO}}});
    list.push_back(statementOf(bakRestoreStatement(QStringLiteral("ZN_PRINTTEMPLATE"), {QStringLiteral("ZPT_ID")},
                                                   {QStringLiteral("ZPT_LEFT"), QStringLiteral("ZPT_TOP")})));
    return writeList(list);
}

// The tax-item table is replaced in full on every sync.
bool TPubDataSync::DoB119(const TRecordList &records) {
    std::vector<Statement> list{{QStringLiteral("delete from ZN_BTITRADEITEM"), {}}};
    static const QString ins = insertInto(
        QStringLiteral("ZN_BTITRADEITEM"), {QStringLiteral("BTI_ID"), QStringLiteral("TT_CODE"), QStringLiteral("IT_CODE"),
                                            QStringLiteral("ZT_CODE"), QStringLiteral("IT_IFSEATRANS")});
    for (const TB119Result *r : recordsOf<TB119Result>(records))
        list.push_back({ins,
                        {{QStringLiteral("BTI_ID"), r->btiId},
                         {QStringLiteral("TT_CODE"), r->ttCode},
                         {QStringLiteral("IT_CODE"), r->itCode},
                         {QStringLiteral("ZT_CODE"), r->ztCode},
                         {QStringLiteral("IT_IFSEATRANS"), r->itIfSeatrns}}});
    return writeList(list);
}

// Only the first record's status is stored. An empty answer leaves no peccStatus row at all,
// because the delete still runs.
bool TPubDataSync::DoB120(const TRecordList &records) {
    const QVariantMap name{{QStringLiteral("NAME"), QStringLiteral("peccStatus")}};
    std::vector<Statement> list{{QStringLiteral("delete from CN_SYSTEMSETINFO where DS_NAME=:NAME"), name}};
    const auto status = recordsOf<TB120Result>(records);
    if (!status.empty())
        list.push_back({QStringLiteral("insert into CN_SYSTEMSETINFO (DS_NAME,DS_VALUE) values (:NAME,:VALUE)"),
                        {{QStringLiteral("NAME"), QStringLiteral("peccStatus")},
                         {QStringLiteral("VALUE"), status.front()->peccStatus}}});
    return writeList(list);
}

// The points are delivered through invoicingPoints and the callback. The answer is always false,
// so no caller treats this as a written step.
bool TPubDataSync::DoB121(const TRecordList &records) {
    invoicingPoints.clear();
    for (const TB121Result *r : recordsOf<TB121Result>(records)) invoicingPoints.push_back({r->cidCode, r->cidName});
    if (onInvoicingPoints) onInvoicingPoints();
    return false;
}

// SORTNO follows the answer order starting at 1; for three codes the rows get 1, 2 and 3.
bool TPubDataSync::DoB123(const TRecordList &records) {
    const QVariantMap type{{QStringLiteral("TYPE"), QStringLiteral("dict_invoiceCode")}};
    std::vector<Statement> list{{QStringLiteral("delete from SYS_DICT_ENTRY where DICTTYPEID=:TYPE"), type}};
    int n = 0;
    for (const TB123Result *r : recordsOf<TB123Result>(records))
        list.push_back({QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID,DICTID,STATUS,SORTNO) "
                                       "values (:TYPE,:ID,1,:SORTNO)"),
                        {{QStringLiteral("TYPE"), QStringLiteral("dict_invoiceCode")},
                         {QStringLiteral("ID"), r->invoiceCode},
                         {QStringLiteral("SORTNO"), ++n}}});
    return writeList(list);
}

// ---------------------------------------------------------------- projects and costs

QStringList TPubDataSync::GetRRIRStrlist() {
    QStringList ids;
    try {
        db::Query q(DM_DB->AC_Sys_Invoice(), QStringLiteral("select RRIR_ID from R_REALREG order by rowid"));
        for (q.open(); !q.eof(); q.next()) ids << q.text(QStringLiteral("RRIR_ID"));
    } catch (const db::Error &e) {
        ui::dialogs().error(kDbError + e.message());
    }
    return ids;
}

// All projects are collected through A130 first, and then each collected project is sent through
// A131. Any failed exchange stops with false, while having no ids at all succeeds.
bool TPubDataSync::GetRRIRH() {
    const QStringList ids = GetRRIRStrlist();
    std::vector<Rec_R_REALREG> projects;
    for (const QString &id : ids)
        if (!SendReport130(id, projects)) return false;
    for (const Rec_R_REALREG &p : projects)
        if (!SendReport131(p)) return false;
    return true;
}

bool TPubDataSync::SendReport130(const QString &projectId, std::vector<Rec_R_REALREG> &projects) {
    try {
        // The paging header asks for the first page, with the values set here.
        TReport_A130 request(QStringLiteral("A130"), taxpayerId, invoicingPoint);
        request.ProjectId = projectId;
        request.QueryType.clear();
        THeadNode &head = request.Head();
        head.CurrentPage = QStringLiteral("1");
        head.PageCount = QStringLiteral("0");
        head.PageRows = QStringLiteral("5");
        head.RowCount = QStringLiteral("0");
        if (!exchange(request)) return false;
        // The records are copied into `projects`, because they belong to the request, which ends
        // with this call.
        for (const Rec_R_REALREG *p : request.Answer()->ResultList().As<Rec_R_REALREG>()) projects.push_back(*p);
        return true;
    } catch (const std::exception &) {
        ui::dialogs().showMessage(kSendException);
        return false;
    }
}

bool TPubDataSync::SendReport131(const Rec_R_REALREG &project) {
    try {
        TReport_A131 request(QStringLiteral("A131"), taxpayerId, invoicingPoint);
        request.ProjectId = project.RRIR_ID;
        if (!exchange(request)) return false;
        SaveItem(project, request.Answer()->ResultList().As<Rec_R_REALREG_HOUSES>());
        return true;
    } catch (const std::exception &) {
        ui::dialogs().showMessage(kSendException);
        return false;
    }
}

void TPubDataSync::SaveItem(const Rec_R_REALREG &project, const std::vector<const Rec_R_REALREG_HOUSES *> &houses) {
    // A project that cannot be kept shows its error; the run goes on with the next one.
    TRealtyStore::SaveItem(DM_DB->AC_Sys_Invoice(), project, houses);
}

// The ids are read again here, after the project step has run.
bool TPubDataSync::GetRealtyCostHis() {
    for (const QString &id : GetRRIRStrlist())
        if (!SendReport137(id)) return false;
    return true;
}

bool TPubDataSync::SendReport137(const QString &projectId) {
    try {
        TReport_A137 request(QStringLiteral("A137"), taxpayerId, invoicingPoint);
        return TRealtyStore::SendReport137(request, projectId);
    } catch (const std::exception &) {
        ui::dialogs().showMessage(kSendException);
        return false;
    }
}

// ---------------------------------------------------------------- default declaration data

bool TPubDataSync::SetDefaultRtpInfo(const QString &id, const QString &name, const QString &identifyId) {
    try {
        db::Connection &conn = DM_DB->AC_CON();
        db::Transaction t(conn);
        db::Query count(conn, QStringLiteral("select count(0) as num from R_TAXPAYER where RTP_ID=:ID"));
        count.bind(QStringLiteral("ID"), id).open();
        if (count.integer(QStringLiteral("num")) == 0) {
            db::Query ins(conn, QStringLiteral(
                                    "insert into R_TAXPAYER (RTP_ID, RTP_NAME, RTP_IDENTIFYID, RTP_TYPE, RTP_STATUS, "
                                    "MMFT_ID, RTP_COMMID, R_STARTPOINT, RTP_FINTYPE, IF_PURERATE, D_ENTERTYPE, "
                                    "D_ENTERFLAG, D_ENTERDECFLAG, D_ENTERPRISUM, D_ENTERCOLTYPE, RTP_STYLE, IF_MINI, "
                                    "M_STAMPFLAG, RTP_CWBBTYPE, RTP_LEVYTYPE, EXIST_FZJG, ZBTAX_DATE, RTP_CWBBTYPE_NEW, "
                                    "RTP_QYDZ, RTP_QYHYLB, RTP_QYDH, RTP_GRDZHHHQYGRSDSLX, RTP_RATE, RTP_RATION, "
                                    "RTP_DEDUCTION, Rtp_Date) values (:ID, :NAME, :IDENTIFYID, '0', '1', '1', '1', 2000, "
                                    "'9', '*', 0, 0, 1, 0, 0, '0', 1, 0, '1', '0', '', :TODAY, '1', '', '', '', '0', "
                                    "'0', '0', '0', '')"));
            ins.bind(QStringLiteral("ID"), id)
                .bind(QStringLiteral("NAME"), name)
                .bind(QStringLiteral("IDENTIFYID"), identifyId)
                .bind(QStringLiteral("TODAY"), todayText())
                .exec();
            db::Query del(conn, QStringLiteral("delete from U_USERS where RTP_ID=:ID"));
            del.bind(QStringLiteral("ID"), id).exec();
            db::Query user(conn, QStringLiteral("insert into U_USERS (U_USERNAME,RTP_ID) values ('admin',:ID)"));
            user.bind(QStringLiteral("ID"), id).exec();
        }
        t.commit();
        return true;
    } catch (const db::Error &) {
        return false;
    }
}

// Every type-7 list gets use sign '1'. Then the first one by rowid gets '2' and an account
// starting at its first number. The restore runs last, so for the rows it matches, a saved use
// sign replaces these values.
void TPubDataSync::SetDefaultNo() {
    try {
        db::Connection &conn = DM_DB->AC_Sys_Invoice();
        db::Transaction t(conn);
        const QVariantMap type7{{QStringLiteral("TYPE"), kRealSellType}};
        db::Query all(conn, QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='1' where CSEL_SELLTYPE=:TYPE"));
        bindAll(all, type7);
        all.exec();
        db::Query first(conn, QStringLiteral("select * from CN_SELLLIST where CSEL_SELLTYPE=:TYPE order by rowid limit 1"));
        bindAll(first, type7);
        first.open();
        if (!first.eof()) {
            const QString kind = first.text(QStringLiteral("ZBI_INVOICECODE"));
            const QString code = first.text(QStringLiteral("ZIC_INVOICECODE"));
            const QString start = first.text(QStringLiteral("CNSL_INVOICENOSTART"));
            const QString end = first.text(QStringLiteral("CNSL_INVOICENOEND"));
            db::Query mark(conn, QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='2' where CSEL_SELLTYPE=:TYPE and "
                                                "ZBI_INVOICECODE=:KIND and ZIC_INVOICECODE=:CODE and "
                                                "CNSL_INVOICENOSTART=:START and CNSL_INVOICENOEND=:END"));
            mark.bind(QStringLiteral("TYPE"), kRealSellType)
                .bind(QStringLiteral("KIND"), kind)
                .bind(QStringLiteral("CODE"), code)
                .bind(QStringLiteral("START"), start)
                .bind(QStringLiteral("END"), end)
                .exec();
            T_InvoiceAccount(conn).f_SetNewaccount(kind, code, start, start, 1, 0, 1);
        }
        Statement restore = statementOf(bakRestoreStatement(
            QStringLiteral("CN_SELLLIST"),
            {QStringLiteral("ZBI_INVOICECODE"), QStringLiteral("ZIC_INVOICECODE"), QStringLiteral("CNSL_INVOICENOSTART"),
             QStringLiteral("CNSL_INVOICENOEND")},
            {QStringLiteral("CNSL_USESIGN")}));
        // The extra conditions are appended to the restore statement's text, and only TYPE is
        // bound to it.
        db::Query q(conn, restore.sql + QStringLiteral(" and CSEL_SELLTYPE=:TYPE and CNSL_USESIGN<>'3'"));
        bindAll(q, type7);
        q.exec();
        t.commit();
    } catch (const db::Error &e) {
        ui::dialogs().error(kDbError + e.message());
    }
}

}  // namespace qx::main
