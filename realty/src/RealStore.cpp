/*
 * Each method runs one query on the shared connection conn_, binds its named parameters and reads
 * the rows into plain values; none of them keeps state between calls.
 */
#include "RealStore.h"
#include "qx/Money.h"
#include "qx/common/DataModules.h"

namespace qx::realty {

// Only rows of type "0" are read, ordered by rowid. The house id is copied from the argument
// rather than read back, and the amount goes through Money so it is written with two decimals.
std::vector<common::Rec_R_REALREG_HOUSESSUB> RealStore::houseInvoices(const QString &houseId) {
    std::vector<common::Rec_R_REALREG_HOUSESSUB> out;
    db::Query q(conn_, QStringLiteral("select * from R_REALREG_HOUSESSUB t where t.RRIRH_HOUSEID=:RRIRH_HOUSEID and "
                                      "t.CUL_INVOICETYPE='0' order by rowid"));
    q.bind(QStringLiteral("RRIRH_HOUSEID"), houseId);
    for (q.open(); !q.eof(); q.next()) {
        common::Rec_R_REALREG_HOUSESSUB r;
        r.RRIRH_HOUSEID = houseId;
        r.ZIC_INVOICECODE = q.text(QStringLiteral("ZIC_INVOICECODE"));
        r.CUL_STARTNUM = q.text(QStringLiteral("CUL_STARTNUM"));
        r.CUL_INVOICETYPE = q.text(QStringLiteral("CUL_INVOICETYPE"));
        r.CUL_SUMRMB = qx::Money::fromVariant(q.value(QStringLiteral("CUL_SUMRMB"))).toString(2);
        r.CUL_INVOICESOURCE = q.text(QStringLiteral("CUL_INVOICESOURCE"));
        out.push_back(r);
    }
    return out;
}

bool RealStore::projectStored(const QString &projectId) {
    db::Query q(conn_, QStringLiteral("select count(RRIR_ID) as ccnt from R_REALREG where RRIR_ID=:ID"));
    q.bind(QStringLiteral("ID"), projectId);
    // The query always returns one count row, so any stored row makes the answer true.
    return q.scalar().toLongLong() > 0;
}

qint64 RealStore::count(const QString &table, const QString &key, const invoice::ListCondition &condition) {
    // Key, table and condition.sql are pasted into the text, not bound; only condition.params are
    // bound. For example, table "R_REALREG" and key "RRIR_ID" give "select count(t.RRIR_ID) as
    // PCount from R_REALREG t where …".
    db::Query q(conn_, QStringLiteral("select count(t.%1) as PCount from %2 t where %3").arg(key, table, condition.sql));
    common::bindAll(q, condition.params);
    return q.scalar().toLongLong();
}

QString RealStore::oldTaxpayerNameLines(const QString &projectIndexId) {
    QString out;
    db::Query q(conn_, QStringLiteral("select RRIRG_RTPNAME  from R_REALREG_OLDRTP t where t.RRIR_INDEXID=:RRIR_INDEXID "));
    q.bind(QStringLiteral("RRIR_INDEXID"), projectIndexId);
    for (q.open(); !q.eof(); q.next()) {
        // The bureau may leave a former taxpayer's name empty: such a line is no choice.
        const QString name = q.text(QStringLiteral("RRIRG_RTPNAME"));
        // Names keep their own spaces; the result is "" when the project has no named former
        // taxpayer.
        if (!name.trimmed().isEmpty()) out += name + QLatin1Char('\n');
    }
    return out;
}

QString RealStore::oldTaxpayerIdentifyId(const QString &name) {
    db::Query q(conn_, QStringLiteral("select RRIRG_IDENTIFYID  from R_REALREG_OLDRTP t where t.RRIRG_RTPNAME=:RRIRG_RTPNAME "));
    q.bind(QStringLiteral("RRIRG_RTPNAME"), name);
    q.open();
    // Only the first matching row is read, so of two former taxpayers with the same name the
    // database's first wins.
    return q.eof() ? QString() : q.text(QStringLiteral("RRIRG_IDENTIFYID"));
}

}  // namespace qx::realty
