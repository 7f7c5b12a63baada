// The statements of the network-invoicing synchronisation (see NetSyncStore.h).
#include "NetSyncStore.h"

#include "qx/common/DataModules.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceDataInitEntities.h"
#include "qx/common/RealtyStore.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

namespace qx::main {

using namespace qx::common;

namespace {

// Selling-list type that marks real-estate lists in CN_SELLLIST; every read, backup, delete and
// restore of those lists in this file filters on it, so lists of other types are never touched
// here.
const QString kRealSellType = QStringLiteral("7");

// Stamp for ZBTAX_DATE columns, for example "2024-03-05 14:07:09"; each writer takes it once, so
// all rows of one answer share the same stamp.
QString nowText() { return TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }
// Date only, with no time, for the new taxpayer row's ZBTAX_DATE.
QString todayText() { return TInvoiceCommonClass::now().toString(QStringLiteral("yyyy-MM-dd")); }

// "insert into T (A,B) values (:A,:B)".
QString insertInto(const QString &table, const QStringList &cols) {
    // Each column name is also used as its parameter name, so every Statement built on the result
    // must bind its values under exactly the column names given.
    QStringList names;
    for (const QString &c : cols) names << QLatin1Char(':') + c;
    return QStringLiteral("insert into %1 (%2) values (%3)")
        .arg(table, cols.join(QLatin1Char(',')), names.join(QLatin1Char(',')));
}

// A statement of the package import's statement lists, as the statement helpers take it.
Statement statementOf(const TSqlLine &line) {
    // If two parameters share a name, the later one replaces the earlier in the map.
    QVariantMap params;
    for (const auto &[name, value] : line.params) params.insert(name, value);
    return {line.text, params};
}

// Keeps the order of `lines`, which matters when a save must run before the inserts that follow
// it.
void appendAll(std::vector<Statement> &list, const std::vector<TSqlLine> &lines) {
    for (const TSqlLine &l : lines) list.push_back(statementOf(l));
}

// Surrounding blanks are allowed (" 12 " gives 12), but "12a" or an empty text throws. Writers
// call this while still building their list, before writeList runs, so a throw happens before any
// statement of that list has run.
qint64 integerValue(const QString &text) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) throw db::Error(QStringLiteral("“%1”不是整数").arg(text.trimmed()));
    return v;
}

// Thin typed view of the answer's records; every writer walks the pointers it returns in their
// stored order.
template <class Rec>
std::vector<const Rec *> recordsOf(const TRecordList &list) {
    return list.As<Rec>();
}

}  // namespace

// Runs the statements in order with no transaction of its own. It answers true only when the
// helper returns 0; the caller's transaction decides what survives a failure.
bool TPubDataSyncStore::writeList(const std::vector<Statement> &list) {
    return TInvoiceCommonClass::ExecSQLListNoTran(conn_, list) == 0;
}

// ---------------------------------------------------------------- writers

bool TPubDataSyncStore::writeOperators(const TRecordList &records) {
    // Rights are deleted before users because the rights delete finds its user ids through U_USER;
    // in the other order it would match nothing and leave the rights. Only users of type '2' are
    // replaced, and users of other types stay.
    std::vector<Statement> list{
        {QStringLiteral("delete from U_RIGHT where U_USERID in (select U_USERID from U_USER where U_USERTYPE='2')"), {}},
        {QStringLiteral("delete from U_USER where U_USERTYPE='2'"), {}}};
    // Static, so the SQL text is built once and reused by every call.
    static const QString insUser = insertInto(
        QStringLiteral("U_USER"),
        {QStringLiteral("U_USERID"), QStringLiteral("U_USERNAME"), QStringLiteral("U_PASSWD"), QStringLiteral("RTP_ID"),
         QStringLiteral("U_MOBIL"), QStringLiteral("U_EMAIL"), QStringLiteral("U_USERTYPE"),
         QStringLiteral("U_USERSTATUS"), QStringLiteral("ZBTAX_DATE")});
    static const QString insRight = insertInto(
        QStringLiteral("U_RIGHT"), {QStringLiteral("U_USERID"), QStringLiteral("U_MENUID"), QStringLiteral("ZBTAX_DATE")});
    const QString now = nowText();
    // Each operator gives one U_USER row with type fixed at '2', then one U_RIGHT row for each of
    // its rights. An operator with a null `rights` gets a user row and no rights.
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
        // A null `rights` pointer and an empty list both give no U_RIGHT rows.
        if (op->rights)
            for (const TUsRight &r : *op->rights)
                list.push_back({insRight,
                                {{QStringLiteral("U_USERID"), op->MID},
                                 {QStringLiteral("U_MENUID"), r.rightCode},
                                 {QStringLiteral("ZBTAX_DATE"), now}}});
    }
    // An empty answer still runs both deletes, which clears all operators of type '2'.
    return writeList(list);
}

// The statement list is laid out as saves, then the clear of CN_CONFIRMLISTSUB, then the inserts,
// then the restores. The restores must come after the inserts, since they bring kept columns back
// onto the freshly inserted rows.
bool TPubDataSyncStore::writeApprovals(const TRecordList &records, QString &rtpId, QString &rtpName,
                                       QString &identifyId) {
    db::Connection &conn = conn_;
    std::vector<Statement> list;
    // The operator's columns (IFdefault, INVOICE_LIMMIT) are kept through the twin tables.
    appendAll(list, bakSaveStatements(QStringLiteral("CN_INVOICEWRITE")));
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
    // One stamp is shared by the confirm, sub and write rows of this answer.
    const QString now = nowText();
    for (const TB112Result *a : recordsOf<TB112Result>(records)) {
        // Overwritten on every approval, so the caller gets the last one's values; an empty answer
        // leaves the three texts as they were.
        rtpId = a->RTPID;
        rtpName = a->RTPNAME;
        identifyId = a->RTPIDENTIFYID;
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
        // An approval with no kinds gives only its CN_CONFIRMLIST row.
        if (!a->kinds) continue;
        for (const TB112ItemList &k : *a->kinds) {
            list.push_back({insSub,
                            {{QStringLiteral("CBI_INVOICECODE"), k.INVOICENO},
                             {QStringLiteral("INVOICE_TYPE"), k.VALUETYPE},
                             {QStringLiteral("ZBTAX_DATE"), now},
                             {QStringLiteral("CCLS_MONTHNUM"), integerValue(k.MONTHNUM)},
                             {QStringLiteral("INVOICE_NAME"), k.INVOICENAME}}});
            // The check reads the database before any statement of this list has run. If one
            // answer holds the same number twice with two names that are both new, each kind
            // queues a delete and an insert, and the later pair in the list wins, so one name per
            // number remains.
            if (!TInvoiceCommonClass::isHistoryInvNameExists(k.INVOICENO, k.INVOICENAME, conn)) {
                list.push_back({QStringLiteral("delete from CN_HISTORYINVOICENAME where DH_INVOICENO=:DH_INVOICENO"),
                                {{QStringLiteral("DH_INVOICENO"), k.INVOICENO}}});
                list.push_back({insName,
                                {{QStringLiteral("DH_INVOICENO"), k.INVOICENO},
                                 {QStringLiteral("DH_INVOICENAME"), k.INVOICENAME}}});
            }
            // A kind with no grandsons adds no CN_INVOICEWRITE rows.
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
    // Rows are matched on invoice code, trade, item and model type, so IFdefault comes back only
    // for a combination that is received again.
    list.push_back(statementOf(bakRestoreStatement(
        QStringLiteral("CN_INVOICEWRITE"),
        {QStringLiteral("CBI_INVOICECODE"), QStringLiteral("TT_CODE"), QStringLiteral("IT_CODE"),
         QStringLiteral("MODEL_TYPE")},
        {QStringLiteral("IFdefault")})));
    // INVOICE_LIMMIT is matched on RTP_ID alone, so a taxpayer received again keeps its limit.
    list.push_back(statementOf(bakRestoreStatement(QStringLiteral("CN_CONFIRMLIST"), {QStringLiteral("RTP_ID")},
                                                   {QStringLiteral("INVOICE_LIMMIT")})));
    // If a month count is not an integer, integerValue throws before this point, and none of the
    // list's statements have run.
    return writeList(list);
}

bool TPubDataSyncStore::writeSellLists(const TRecordList &records) {
    db::Connection &conn = conn_;
    // Shared parameter map for the type filter in the backup, the delete and the restore below.
    const QVariantMap type7{{QStringLiteral("TYPE"), kRealSellType}};
    // The real-estate lists are copied to CN_SELLLIST_BAK before they are deleted, so the restore
    // at the end can read their earlier current numbers and use signs.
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
    // drawKeys is asked for exactly one key per range, and key i goes to range i. For three ranges
    // it draws three CNSL_VOUCHERNUM values.
    const auto ranges = recordsOf<TB113Result>(records);
    const QStringList keys = drawKeys(conn, QStringLiteral("CNSL_VOUCHERNUM"), int(ranges.size()));
    const QString now = nowText();
    // Each new list starts with its current number at its start number and use sign '1'; the
    // restore may then replace both for a list that was held before.
    for (size_t i = 0; i < ranges.size(); ++i) {
        const TB113Result *r = ranges[i];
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
    // The appended condition narrows the restore to real-estate rows. Assigning `params` replaces
    // whatever parameters the restore statement carried with only :TYPE.
    restore.sql += QStringLiteral(" and CSEL_SELLTYPE=:TYPE");
    restore.params = type7;
    list.push_back(restore);
    // A non-integer invoice count throws while the list is built, before the backup or the delete
    // has run.
    return writeList(list);
}

// Unlike the other writers, this one runs its calls one range at a time. A failure on a later
// range returns false after earlier ranges were already written, and it relies on the caller's
// transaction to undo them.
bool TPubDataSyncStore::writeStock(const TRecordList &records) {
    T_InvoiceAccount account(conn_);
    for (const TB114Result *r : recordsOf<TB114Result>(records)) {
        // Cleared before each range, so the cause shown in the dialog belongs to the range that
        // failed and not to an earlier one.
        qx::setLastWriteCause(qx::WriteCause::None);
        // Count is parsed first; a non-integer throws db::Error before this range is booked.
        const int result = account.f_accountin(r->invoiceNo, r->invoiceCode, r->invoiceStartNum, r->invoiceEndNum,
                                               integerValue(r->invoiceNum), QString(), QStringLiteral("0"), 0, 1);
        // The stock book's refusals (a range it already holds, a check) are not looked at; a range
        // the database did not take fails the step: the run would end without that stock.
        if (result == T_InvoiceAccount::WriteFailed || result == T_InvoiceAccount::RecordNotBuilt) {
            ui::dialogs().error(qx::withCause(QStringLiteral("数据库错误！"), qx::lastWriteCause()));
            return false;
        }
    }
    // An empty answer books nothing and still succeeds.
    return true;
}

bool TPubDataSyncStore::writeTradeTypes(const TRecordList &records) {
    // Full replace: the table is emptied and refilled from the answer, so an empty answer leaves
    // it empty.
    std::vector<Statement> list{{QStringLiteral("delete from ZN_TRADETYPE"), {}}};
    static const QString ins = insertInto(QStringLiteral("ZN_TRADETYPE"), {QStringLiteral("TT_CODE"), QStringLiteral("TT_NAME")});
    for (const TB115Result *r : recordsOf<TB115Result>(records))
        list.push_back({ins, {{QStringLiteral("TT_CODE"), r->TTCODE}, {QStringLiteral("TT_NAME"), r->TTNAME}}});
    return writeList(list);
}

bool TPubDataSyncStore::writeItemTypes(const TRecordList &records) {
    // Full replace, as for trade types: an empty answer leaves ZN_ITEMTYPE empty.
    std::vector<Statement> list{{QStringLiteral("delete from ZN_ITEMTYPE"), {}}};
    static const QString ins = insertInto(QStringLiteral("ZN_ITEMTYPE"), {QStringLiteral("IT_CODE"), QStringLiteral("IT_NAME")});
    for (const TB116Result *r : recordsOf<TB116Result>(records))
        list.push_back({ins, {{QStringLiteral("IT_CODE"), r->ITCODE}, {QStringLiteral("IT_NAME"), r->ITNAME}}});
    return writeList(list);
}

bool TPubDataSyncStore::writeTemplateMap(const TRecordList &records) {
    std::vector<Statement> list;
    // The save runs first so the restore below can bring back CNI_USEFLAG for pairs received
    // again.
    appendAll(list, bakSaveStatements(QStringLiteral("CN_INVOICECODETOCELL")));
    // CNI_USEFLAG is not written: a pair new to the client keeps the column's default.
    static const QString ins =
        insertInto(QStringLiteral("CN_INVOICECODETOCELL"), {QStringLiteral("ZBI_INVOICECODE"), QStringLiteral("ZPT_ID")});
    for (const TB117Result *r : recordsOf<TB117Result>(records))
        list.push_back({ins, {{QStringLiteral("ZBI_INVOICECODE"), r->INVOICENO}, {QStringLiteral("ZPT_ID"), r->CELLNO}}});
    // Matched on both the invoice number and the template id, so a number that moves to another
    // template loses its earlier flag.
    list.push_back(statementOf(bakRestoreStatement(QStringLiteral("CN_INVOICECODETOCELL"),
                                                   {QStringLiteral("ZBI_INVOICECODE"), QStringLiteral("ZPT_ID")},
                                                   {QStringLiteral("CNI_USEFLAG")})));
    return writeList(list);
}

bool TPubDataSyncStore::writePrintTemplates(const TRecordList &records) {
    std::vector<Statement> list;
    // The save comes before the inserts so the restore can put back each known template's offsets.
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
    // Matched on ZPT_ID alone, so a template received again keeps its left and top offsets.
    list.push_back(statementOf(bakRestoreStatement(QStringLiteral("ZN_PRINTTEMPLATE"), {QStringLiteral("ZPT_ID")},
                                                   {QStringLiteral("ZPT_LEFT"), QStringLiteral("ZPT_TOP")})));
    return writeList(list);
}

bool TPubDataSyncStore::writeTaxItemMap(const TRecordList &records) {
    // Full replace of the tax-item map with no save and restore, so no local column of it survives
    // a synchronisation.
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

bool TPubDataSyncStore::writeViolationStatus(const TRecordList &records) {
    // The setting is kept as a name/value row in CN_SYSTEMSETINFO under the name "peccStatus".
    const QVariantMap name{{QStringLiteral("NAME"), QStringLiteral("peccStatus")}};
    std::vector<Statement> list{{QStringLiteral("delete from CN_SYSTEMSETINFO where DS_NAME=:NAME"), name}};
    const auto status = recordsOf<TB120Result>(records);
    // Only the first record's status is stored. With no record, only the delete runs, which
    // removes the setting.
    if (!status.empty())
        list.push_back({QStringLiteral("insert into CN_SYSTEMSETINFO (DS_NAME,DS_VALUE) values (:NAME,:VALUE)"),
                        {{QStringLiteral("NAME"), QStringLiteral("peccStatus")},
                         {QStringLiteral("VALUE"), status.front()->peccStatus}}});
    return writeList(list);
}

bool TPubDataSyncStore::writeOldInvoiceCodes(const TRecordList &records) {
    // Only dictionary entries of this type are replaced; entries of other types stay.
    const QVariantMap type{{QStringLiteral("TYPE"), QStringLiteral("dict_invoiceCode")}};
    std::vector<Statement> list{{QStringLiteral("delete from SYS_DICT_ENTRY where DICTTYPEID=:TYPE"), type}};
    int n = 0;
    // Pre-increment numbers the entries 1, 2, 3 … in record order; the first code gets SORTNO 1.
    for (const TB123Result *r : recordsOf<TB123Result>(records))
        list.push_back({QStringLiteral("insert into SYS_DICT_ENTRY (DICTTYPEID,DICTID,STATUS,SORTNO) "
                                       "values (:TYPE,:ID,1,:SORTNO)"),
                        {{QStringLiteral("TYPE"), QStringLiteral("dict_invoiceCode")},
                         {QStringLiteral("ID"), r->invoiceCode},
                         {QStringLiteral("SORTNO"), ++n}}});
    return writeList(list);
}

// ---------------------------------------------------------------- reading

void TPubDataSyncStore::forEachRealSellList(const std::function<bool(const SellRange &)> &visit) {
    // Ordered by rowid, that is, in stored order, the same order useFirstRealSellList uses to pick
    // its first list.
    db::Query q(conn_, QStringLiteral("select * from CN_SELLLIST where CSEL_SELLTYPE=:TYPE order by rowid"));
    q.bind(QStringLiteral("TYPE"), kRealSellType).open();
    for (; !q.eof(); q.next()) {
        const SellRange r{q.text(QStringLiteral("ZBI_INVOICECODE")), q.text(QStringLiteral("ZIC_INVOICECODE")),
                          q.text(QStringLiteral("CNSL_INVOICENOSTART")), q.text(QStringLiteral("CNSL_INVOICENOEND"))};
        // The visitor stops the walk by answering false; no further rows are read.
        if (!visit(r)) return;
    }
}

void TPubDataSyncStore::projectIds(QStringList &ids) {
    // Appends and does not clear, so ids already in the list stay in front.
    db::Query q(conn_, QStringLiteral("select RRIR_ID from R_REALREG order by rowid"));
    for (q.open(); !q.eof(); q.next()) ids << q.text(QStringLiteral("RRIR_ID"));
}

// ---------------------------------------------------------------- writes of their own transaction

namespace {
// The settings a taxpayer row written by the synchronisation starts with.
const std::pair<const char *, QVariant> kNewTaxpayerSettings[] = {
    {"RTP_TYPE", QStringLiteral("0")},       {"RTP_STATUS", QStringLiteral("1")},
    {"MMFT_ID", QStringLiteral("1")},        {"RTP_COMMID", QStringLiteral("1")},
    {"R_STARTPOINT", 2000},                  {"RTP_FINTYPE", QStringLiteral("9")},
    {"IF_PURERATE", QStringLiteral("*")},    {"D_ENTERTYPE", 0},
    {"D_ENTERFLAG", 0},                      {"D_ENTERDECFLAG", 1},
    {"D_ENTERPRISUM", 0},                    {"D_ENTERCOLTYPE", 0},
    {"RTP_STYLE", QStringLiteral("0")},      {"IF_MINI", 1},
    {"M_STAMPFLAG", 0},                      {"RTP_CWBBTYPE", QStringLiteral("1")},
    {"RTP_LEVYTYPE", QStringLiteral("0")},   {"EXIST_FZJG", QStringLiteral("")},
    {"RTP_CWBBTYPE_NEW", QStringLiteral("1")}, {"RTP_QYDZ", QStringLiteral("")},
    {"RTP_QYHYLB", QStringLiteral("")},               {"RTP_QYDH", QStringLiteral("")},
    {"RTP_GRDZHHHQYGRSDSLX", QStringLiteral("0")}, {"RTP_RATE", QStringLiteral("0")},
    {"RTP_RATION", QStringLiteral("0")},     {"RTP_DEDUCTION", QStringLiteral("0")},
    {"Rtp_Date", QStringLiteral("")},
};
}  // namespace


// Runs under its own transaction on the connection given, which the header says is the main one. A
// taxpayer that already exists is left unchanged and the empty transaction is committed.
void TPubDataSyncStore::writeDefaultTaxpayer(const QString &id, const QString &name, const QString &identifyId) {
    db::Connection &conn = conn_;
    db::Transaction t(conn);
    db::Query count(conn, QStringLiteral("select count(0) as num from R_TAXPAYER where RTP_ID=:ID"));
    count.bind(QStringLiteral("ID"), id).open();
    // Only a taxpayer id not yet present gets a row, so calling this twice for one id writes once.
    if (count.integer(QStringLiteral("num")) == 0) {
        // The row starts with the synchronised id, name and identity, today's date and the
        // settings of a new taxpayer.
        QVariantMap values{{QStringLiteral("RTP_ID"), id},
                           {QStringLiteral("RTP_NAME"), name},
                           {QStringLiteral("RTP_IDENTIFYID"), identifyId},
                           {QStringLiteral("ZBTAX_DATE"), todayText()}};
        // A setting with the same name as one of the four columns above would replace its value,
        // because QVariantMap keeps one value per key.
        for (const auto &[column, value] : kNewTaxpayerSettings) values.insert(QString::fromLatin1(column), value);
        QStringList placeholders;
        // keys() and the const iterators both walk the map in the same sorted key order, so column
        // names, placeholders and bindings stay aligned.
        for (const QString &column : values.keys()) placeholders << QLatin1Char(':') + column;
        db::Query ins(conn, QStringLiteral("insert into R_TAXPAYER (%1) values (%2)")
                                .arg(values.keys().join(QLatin1Char(',')), placeholders.join(QLatin1Char(','))));
        for (auto it = values.cbegin(); it != values.cend(); ++it) ins.bind(it.key(), it.value());
        ins.exec();
        // Any user rows left under the id are cleared first so the taxpayer ends with exactly one
        // 'admin' row.
        db::Query del(conn, QStringLiteral("delete from U_USERS where RTP_ID=:ID"));
        del.bind(QStringLiteral("ID"), id).exec();
        db::Query user(conn, QStringLiteral("insert into U_USERS (U_USERNAME,RTP_ID) values ('admin',:ID)"));
        user.bind(QStringLiteral("ID"), id).exec();
    }
    // Reached only if every statement ran; a db::Error on the way skips the commit.
    t.commit();
}

// The steps run in this order: all real-estate lists are set to '1', then the first one by rowid
// to '2' and booked into the stock book, and last the backup's use signs are restored. Since the
// restore runs last, a sign it brings back overrides the one set here.
void TPubDataSyncStore::useFirstRealSellList() {
    db::Connection &conn = conn_;
    db::Transaction t(conn);
    const QVariantMap type7{{QStringLiteral("TYPE"), kRealSellType}};
    // Resets every real-estate list before one is marked, so at most one is left with sign '2' by
    // this step.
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
        // The first row is found again by its four range values, not by rowid, so another
        // real-estate list with the same four values is marked too.
        db::Query mark(conn, QStringLiteral("update CN_SELLLIST set CNSL_USESIGN='2' where CSEL_SELLTYPE=:TYPE and "
                                            "ZBI_INVOICECODE=:KIND and ZIC_INVOICECODE=:CODE and "
                                            "CNSL_INVOICENOSTART=:START and CNSL_INVOICENOEND=:END"));
        mark.bind(QStringLiteral("TYPE"), kRealSellType)
            .bind(QStringLiteral("KIND"), kind)
            .bind(QStringLiteral("CODE"), code)
            .bind(QStringLiteral("START"), start)
            .bind(QStringLiteral("END"), end)
            .exec();
        // Books the chosen list with its start number as both the current and the start number.
        T_InvoiceAccount(conn).f_SetNewaccount(kind, code, start, start, 1, 0, 1);
    }
    Statement restore = statementOf(bakRestoreStatement(
        QStringLiteral("CN_SELLLIST"),
        {QStringLiteral("ZBI_INVOICECODE"), QStringLiteral("ZIC_INVOICECODE"), QStringLiteral("CNSL_INVOICENOSTART"),
         QStringLiteral("CNSL_INVOICENOEND")},
        {QStringLiteral("CNSL_USESIGN")}));
    // The restore's SQL is run with only :TYPE bound, and it is limited to real-estate rows whose
    // use sign is not '3'.
    db::Query q(conn, restore.sql + QStringLiteral(" and CSEL_SELLTYPE=:TYPE and CNSL_USESIGN<>'3'"));
    bindAll(q, type7);
    q.exec();
    // With no real-estate list, the reset and the restore still run, and the commit covers them.
    t.commit();
}

}  // namespace qx::main
