// The real-estate project register of the invoice database.
#include "qx/common/RealtyStore.h"

#include "qx/common/DataModules.h"
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/ui/Dialogs.h"

#include <cmath>

namespace qx::common {

namespace {

// Prefix shown before the transport error text when a request cannot be sent at all.
const QString kSendFailed = QStringLiteral("获取报文信息失败:");

// "insert into T (A,B) values (:A,:B)".
QString insertInto(const QString &table, const QStringList &cols) {
    QStringList names;
    // Each parameter takes its column's name, so the keys of the map bound to the statement must
    // equal the column names listed.
    for (const QString &c : cols) names << QLatin1Char(':') + c;
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, cols.join(QLatin1Char(',')), names.join(QLatin1Char(',')));
}

}  // namespace

QVariant bureauNumberValue(const QString &text) {
    // Whitespace around the number is dropped, and a blank or empty text becomes a null QVariant,
    // so an empty bureau field is stored as NULL rather than as "".
    const QString t = text.trimmed();
    if (t.isEmpty()) return QVariant();
    // "nan", "inf" and "1e999" read as doubles but are no finite decimal: SQLite would keep them
    // as text in a number column.
    bool ok = false;
    // The double is used only to validate; the trimmed text is what gets stored, so " 12.50 " is
    // stored as "12.50" with its trailing zero kept.
    const double v = t.toDouble(&ok);
    // Throws db::Error naming the rejected text; SaveItem catches it and reports it like any
    // database error.
    if (!ok || !std::isfinite(v)) throw db::Error(QStringLiteral("“%1”不是数值").arg(t));
    return t;
}

QString bureauDateValue(const QString &text) {
    // Text that StrToDateTimeX cannot turn into a valid date-time throws db::Error. Unlike
    // bureauNumberValue, there is no null result here.
    const QDateTime dt = TInvoiceCommonClass::StrToDateTimeX(text.trimmed());
    if (!dt.isValid()) throw db::Error(QStringLiteral("“%1”不是日期").arg(text.trimmed()));
    // A time of exactly 00:00:00 is stored as a bare date, and any other time keeps its hours,
    // minutes and seconds.
    return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                    : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Replaces a project and everything under it with one statement list. The deletes run first, then
// the project row, its old taxpayers, and each house followed by that house's invoices. Every
// value is converted while the list is built, so a bad number or date aborts before any statement
// runs. Each pointer in houses is dereferenced, so none may be null.
bool TRealtyStore::SaveItem(db::Connection &conn, const Rec_R_REALREG &project,
                            const std::vector<const Rec_R_REALREG_HOUSES *> &houses) {
    std::vector<Statement> list;
    try {
        const QVariantMap id{{QStringLiteral("ID"), project.RRIR_ID}};
        // The invoice sub-rows must go first: their delete finds houses through R_REALREG_HOUSES,
        // so once the houses are deleted those sub-rows could no longer be reached. Old taxpayers
        // are matched by RRIR_INDEXID, while houses and the project are matched by RRIR_ID.
        list = {{QStringLiteral("delete from R_REALREG_HOUSESSUB where RRIRH_HOUSEID in "
                                "(select m.RRIRH_HOUSEID from R_REALREG_HOUSES m where m.RRIR_ID=:ID)"),
                 id},
                {QStringLiteral("delete from R_REALREG_HOUSES where RRIR_ID=:ID"), id},
                {QStringLiteral("delete from R_REALREG_OLDRTP where RRIR_INDEXID=:INDEXID"),
                 {{QStringLiteral("INDEXID"), project.RRIR_INDEXID}}},
                {QStringLiteral("delete from R_REALREG where RRIR_ID=:ID"), id}};
        // One date, formatted yyyy-MM-dd, is read once and stamped into the ZBTAX_DATE of every
        // row this call inserts.
        const QString today = TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd"));
        // The SQL text is built on the first call and shared by later calls; only the bound values
        // change per project.
        static const QString insProject = insertInto(
            QStringLiteral("R_REALREG"),
            {QStringLiteral("RRIR_INDEXID"), QStringLiteral("RRIR_ID"), QStringLiteral("RRIR_NAME"), QStringLiteral("RTP_ID"),
             QStringLiteral("RTP_NAME"), QStringLiteral("RTP_IDENTIFYID"), QStringLiteral("RRIR_ADDRESS"),
             QStringLiteral("BC_ID"), QStringLiteral("BC_NAME"), QStringLiteral("RRIR_STATUS"),
             QStringLiteral("RRIR_STATUSNAME"), QStringLiteral("RRIR_SUBID"), QStringLiteral("RRIR_SUBNAME"),
             QStringLiteral("RRIR_USEOLDFLAG"), QStringLiteral("ZBTAX_DATE")});
        list.push_back({insProject,
                        {{QStringLiteral("RRIR_INDEXID"), project.RRIR_INDEXID},
                         {QStringLiteral("RRIR_ID"), project.RRIR_ID},
                         {QStringLiteral("RRIR_NAME"), project.RRIR_NAME},
                         {QStringLiteral("RTP_ID"), project.RTP_ID},
                         {QStringLiteral("RTP_NAME"), project.RTP_NAME},
                         {QStringLiteral("RTP_IDENTIFYID"), project.RTP_IDENTIFYID},
                         {QStringLiteral("RRIR_ADDRESS"), project.RRIR_ADDRESS},
                         {QStringLiteral("BC_ID"), project.BC_ID},
                         {QStringLiteral("BC_NAME"), project.BC_NAME},
                         {QStringLiteral("RRIR_STATUS"), project.RRIR_STATUS},
                         {QStringLiteral("RRIR_STATUSNAME"), project.RRIR_STATUSNAME},
                         {QStringLiteral("RRIR_SUBID"), project.RRIR_SUBID},
                         {QStringLiteral("RRIR_SUBNAME"), project.RRIR_SUBNAME},
                         {QStringLiteral("RRIR_USEOLDFLAG"), project.RRIR_USEOLDFLAG},
                         {QStringLiteral("ZBTAX_DATE"), today}}});
        static const QString insOld = insertInto(
            QStringLiteral("R_REALREG_OLDRTP"), {QStringLiteral("RRIR_INDEXID"), QStringLiteral("RRIRG_RTPID"),
                                                 QStringLiteral("RRIRG_IDENTIFYID"), QStringLiteral("RRIRG_RTPNAME")});
        // Each entry's own RRIR_INDEXID is bound, not the project's.
        for (const Rec_R_REALREG_OLDRTP &o : project.OldRtps)
            list.push_back({insOld,
                            {{QStringLiteral("RRIR_INDEXID"), o.RRIR_INDEXID},
                             {QStringLiteral("RRIRG_RTPID"), o.RRIRG_RTPID},
                             {QStringLiteral("RRIRG_IDENTIFYID"), o.RRIRG_IDENTIFYID},
                             {QStringLiteral("RRIRG_RTPNAME"), o.RRIRG_RTPNAME}}});
        static const QString insHouse = insertInto(
            QStringLiteral("R_REALREG_HOUSES"),
            {QStringLiteral("RRIRH_HOUSEID"), QStringLiteral("RRIR_ID"), QStringLiteral("RRIR_PROID"),
             QStringLiteral("RRIR_NAME"), QStringLiteral("RRIRH_LICENSENO"), QStringLiteral("RRIRH_LICENSENAME"),
             QStringLiteral("RRIRH_DOORID"), QStringLiteral("RRIRH_HOUSEUSE"), QStringLiteral("RRIRH_BUILDAREA"),
             QStringLiteral("RRIRH_USEDAREA"), QStringLiteral("RRIRH_CONTRACTNO"), QStringLiteral("RRIRH_BUYERTYPE"),
             QStringLiteral("RRIRH_BUYERCERTTYPE"), QStringLiteral("RRIRH_BUYERCERTNO"),
             QStringLiteral("RRIRH_BUYERNAME"), QStringLiteral("RRIRH_TOTALPRICE"),
             QStringLiteral("RRIRH_OLDINVOICEPRICE"), QStringLiteral("RRIRH_UNINVOICEPRICE"),
             QStringLiteral("RRIRH_SALESTATUS"), QStringLiteral("RRIRH_OLDINVOICEFLAG"), QStringLiteral("RRIRH_CIDCODE"),
             QStringLiteral("ZBTAX_DATE")});
        static const QString insInvoice = insertInto(
            QStringLiteral("R_REALREG_HOUSESSUB"),
            {QStringLiteral("RRIRH_HOUSEID"), QStringLiteral("ZIC_INVOICECODE"), QStringLiteral("CUL_STARTNUM"),
             QStringLiteral("CUL_INVOICETYPE"), QStringLiteral("CUL_SUMRMB"), QStringLiteral("CUL_INVOICESOURCE"),
             QStringLiteral("ZBTAX_DATE"), QStringLiteral("CUL_INVOICEDATE"), QStringLiteral("SETTLEFLAG")});
        // Each house's insert comes right before the inserts of its invoices, so the list order
        // follows the register's parent-then-child layout.
        for (const Rec_R_REALREG_HOUSES *h : houses) {
            list.push_back({insHouse,
                            {{QStringLiteral("RRIRH_HOUSEID"), h->RRIRH_HOUSEID},
                             {QStringLiteral("RRIR_ID"), h->RRIR_ID},
                             {QStringLiteral("RRIR_PROID"), h->RRIR_PROID},
                             {QStringLiteral("RRIR_NAME"), h->RRIR_NAME},
                             {QStringLiteral("RRIRH_LICENSENO"), h->RRIRH_LICENSENO},
                             {QStringLiteral("RRIRH_LICENSENAME"), h->RRIRH_LICENSENAME},
                             {QStringLiteral("RRIRH_DOORID"), h->RRIRH_DOORID},
                             {QStringLiteral("RRIRH_HOUSEUSE"), h->RRIRH_HOUSEUSE},
                             {QStringLiteral("RRIRH_BUILDAREA"), bureauNumberValue(h->RRIRH_BUILDAREA)},
                             {QStringLiteral("RRIRH_USEDAREA"), bureauNumberValue(h->RRIRH_USEDAREA)},
                             {QStringLiteral("RRIRH_CONTRACTNO"), h->RRIRH_CONTRACTNO},
                             {QStringLiteral("RRIRH_BUYERTYPE"), h->RRIRH_BUYERTYPE},
                             {QStringLiteral("RRIRH_BUYERCERTTYPE"), h->RRIRH_BUYERCERTTYPE},
                             {QStringLiteral("RRIRH_BUYERCERTNO"), h->RRIRH_BUYERCERTNO},
                             {QStringLiteral("RRIRH_BUYERNAME"), h->RRIRH_BUYERNAME},
                             {QStringLiteral("RRIRH_TOTALPRICE"), bureauNumberValue(h->RRIRH_TOTALPRICE)},
                             {QStringLiteral("RRIRH_OLDINVOICEPRICE"), bureauNumberValue(h->RRIRH_OLDINVOICEPRICE)},
                             {QStringLiteral("RRIRH_UNINVOICEPRICE"), bureauNumberValue(h->RRIRH_UNINVOICEPRICE)},
                             {QStringLiteral("RRIRH_SALESTATUS"), h->RRIRH_SALESTATUS},
                             {QStringLiteral("RRIRH_OLDINVOICEFLAG"), h->RRIRH_OLDINVOICEFLAG},
                             {QStringLiteral("RRIRH_CIDCODE"), h->RRIRH_CIDCODE},
                             {QStringLiteral("ZBTAX_DATE"), today}}});
            // The sum and invoice date go through the bureau converters, so one bad invoice value
            // fails the whole project.
            for (const Rec_R_REALREG_HOUSESSUB &i : h->Invoices)
                list.push_back({insInvoice,
                                {{QStringLiteral("RRIRH_HOUSEID"), i.RRIRH_HOUSEID},
                                 {QStringLiteral("ZIC_INVOICECODE"), i.ZIC_INVOICECODE},
                                 {QStringLiteral("CUL_STARTNUM"), i.CUL_STARTNUM},
                                 {QStringLiteral("CUL_INVOICETYPE"), i.CUL_INVOICETYPE},
                                 {QStringLiteral("CUL_SUMRMB"), bureauNumberValue(i.CUL_SUMRMB)},
                                 {QStringLiteral("CUL_INVOICESOURCE"), i.CUL_INVOICESOURCE},
                                 {QStringLiteral("ZBTAX_DATE"), today},
                                 {QStringLiteral("CUL_INVOICEDATE"), bureauDateValue(i.CUL_INVOICEDATE)},
                                 {QStringLiteral("SETTLEFLAG"), i.SETTLEFLAG}}});
        }
    } catch (const db::Error &e) {
        // A value that cannot be stored fails this project's statements as a database error would.
        ui::dialogs().error(databaseErrorText(e));
        // Returns before ExecSQLList is called, so a conversion failure leaves the database as it
        // was.
        return false;
    }
    // Success only when ExecSQLList returns 0; any other value gives false.
    return TInvoiceCommonClass::ExecSQLList(conn, list) == 0;
}

// Turns the request's key check off before exchanging. The setting stays on the request object
// after the call.
bool TRealtyStore::ExchangeUnchecked(TSendReport &request) {
    request.SetKeyCheck(false);
    return Exchange(request);
}

// initData runs before every send. A send failure shows kSendFailed plus the error text. A reply
// whose code differs from ExchangeSuccess shows the reply's own message. Only a sent request with
// a success code returns true.
bool TRealtyStore::Exchange(TSendReport &request) {
    request.initData();
    QString code, message, error;
    if (!request.Send(code, message, error)) {
        ui::dialogs().showMessage(kSendFailed + error);
        return false;
    }
    if (code != ExchangeSuccess) {
        ui::dialogs().showMessage(message);
        return false;
    }
    return true;
}

bool TRealtyStore::SendReport137(TReport_A137 &request, const QString &projectId) {
    request.ProjectId = projectId;
    if (!ExchangeUnchecked(request)) return false;
    // Only the first REALTY_COST in the answer is saved; any further items are ignored.
    const REALTY_COST *first = request.Answer()->ResultList().Item<REALTY_COST>(0);
    // An empty result list counts as success, with nothing saved.
    if (!first) return true;
    try {
        TInvoiceCommonClass::saveRealtyCost(*first);
    } catch (const db::Error &e) {
        // The warning names the project and adds the database error's cause. False tells the
        // caller the exchange went through but the cost was not stored.
        ui::dialogs().warn(db::withCause(QStringLiteral("项目") + projectId + QStringLiteral("的成本费用信息保存失败！"), e));
        return false;
    }
    return true;
}

}  // namespace qx::common
