/*
 * Provides shared helpers that run on the data module's database connection. They advance counters
 * kept as decimal text in C_SYSPARA, read and write per-taxpayer parameters in C_RTPSYSPARA, look
 * up saved declarations joined to the taxpayer's open batch (IFEXP='0'), and turn template
 * configuration into delete statements. Most look-ups bind named parameters, open a db::Query and
 * treat an empty result as "none". The differential-levy name look-ups go through the data
 * module's shared query instead and raise db::Error when it gives none. The rest are string,
 * number and date helpers that touch no database.
 */
#include "qx/common/CommonClass.h"

#include "qx/FileUtil.h"
#include "qx/IniFile.h"
#include "qx/common/DataModules.h"
#include "qx/db/Db.h"
#include "qx/ReadBounds.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace qx::common {

namespace {

// Every statement in this file runs on this one connection of the data module; no function opens
// its own.
db::Connection &con() { return DM_DB->AC_CON(); }

// Reads CST_VALUE of the named C_SYSPARA row; nullopt when there is none.
std::optional<QString> sysParaValue(const QString &name) {
    // Only the first row found is used.
    db::Query q(con(), QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME=:CST_NAME"));
    q.bind(QStringLiteral("CST_NAME"), name).open();
    if (q.eof()) return std::nullopt;
    return q.text(0);
}

// Advances a counter held as decimal text; answers the old value. The counters must fit a
// 32-bit signed integer. A counter that cannot be read or written, is missing or holds no such
// number raises db::Error and stays as it was: no caller ever takes a number that was not drawn.
qint64 advanceCounter(const QString &name) {
    // The read and the write share one transaction, and commit is the last step. Any throw below
    // leaves t uncommitted, and the counter keeps its old text.
    db::Transaction t(con());
    const auto v = sysParaValue(name);
    if (!v) throw db::Error(QStringLiteral("counter %1 is missing").arg(name));
    bool ok = false;
    // Blanks around the number are allowed: " 41 " reads as 41.
    const qint64 old = v->trimmed().toLongLong(&ok);
    // Only 0..2147483646 passes, so old + 1 still fits a 32-bit int: 2147483646 advances to
    // 2147483647, and 2147483647 itself is refused.
    if (!ok || old < 0 || old >= std::numeric_limits<int32_t>::max())
        throw db::Error(QStringLiteral("counter %1 holds no number").arg(name));
    db::Query u(con(), QStringLiteral("update C_SYSPARA set CST_VALUE=:V where CST_NAME=:CST_NAME"));
    u.bind(QStringLiteral("V"), QString::number(old + 1)).bind(QStringLiteral("CST_NAME"), name);
    // Exactly one row must change; any other count fails before commit.
    if (u.exec() != 1) throw db::Error(QStringLiteral("counter %1 could not be advanced").arg(name));
    t.commit();
    return old;
}

// The columns every look-up of a saved declaration fills from its row.
void fillSaved(D_TaxKindRec &r, db::Query &q) {
    // Columns are read by name, so every query handed in must select all six; both batch joins and
    // the select * look-up do.
    r.DH_SBFS = q.text(QStringLiteral("DH_SBFS"));
    r.UPLOADFILE = q.text(QStringLiteral("UPLOADFILE"));
    r.DT_ID = q.text(QStringLiteral("DT_ID"));
    r.DH_SENDSIGN = q.text(QStringLiteral("DH_SENDSIGN"));
    r.ZBTAX_DATE = q.text(QStringLiteral("ZBTAX_DATE"));
    r.DT_LEVYTYPE = q.text(QStringLiteral("DT_LEVYTYPE"));
}

// Zero-pads to at least 15 digits: 42 becomes "000000000000042"; a longer number keeps all its
// digits.
QString fifteen(qint64 v) { return QStringLiteral("%1").arg(v, 15, 10, QLatin1Char('0')); }

// DT_LEVYTYPE, RTP_ID, RTN_ID, DH_QYSDSSBFS and EXIST_FZJG are not touched. The look-ups below
// rely on DT_LEVYTYPE surviving, because they bind it as :LEVY after clearing.
void clearRecord(D_TaxKindRec &r, bool keepKindC) {
    r.DH_SBFS.clear();
    r.UPLOADFILE.clear();
    r.DT_ID.clear();
    // With keepKindC set, a kind of "C" survives; every other kind is cleared.
    if (!(keepKindC && r.Btk_ID == QLatin1String("C"))) r.Btk_ID.clear();
    r.DT_BANCHID.clear();
    r.DH_SENDSIGN.clear();
    r.HJXZ = 0;
    r.ZBTAX_DATE.clear();
}

// The first column of every row of a lookup through the shared query; raises after the data
// module has shown the database's message.
QStringList lookupColumn(const QString &sql, const QVariantMap &params) {
    // A null query is taken as failure. The comment above says the message has then already been
    // shown.
    db::Query *q = DM_DB->QuerySQL(sql, params);
    if (!q) throw db::Error(QStringLiteral("lookup failed"));
    QStringList out;
    // first() rewinds the shared query before the rows are walked.
    for (q->first(); !q->eof(); q->next()) out << q->text(0);
    return out;
}

// Returns an empty string when there is no row, and ignores any row after the first.
QString firstOf(const QString &sql, const QVariantMap &params) {
    const QStringList l = lookupColumn(sql, params);
    return l.isEmpty() ? QString() : l.first();
}

}  // namespace

// ---------------------------------------------------------------- counters

QString TCommonClass::fGetDT_ID() { return fifteen(advanceCounter(QStringLiteral("DT_ID"))); }

// Answers the new stored value, not the old one. A stored 7 becomes 8 and 8 is returned, whereas
// fGetDT_ID on a stored 7 returns "000000000000007".
int64_t TCommonClass::fGetNextKeyID(const QString &name) { return advanceCounter(name) + 1; }

// Unlike the counters, this neither locks nor throws. A missing row, or text that is not a number,
// gives 0 because toLongLong fails to 0.
int64_t TCommonClass::fGetKeyID(const QString &name) {
    const auto v = sysParaValue(name);
    return v ? v->trimmed().toLongLong() : 0;
}

// A missing row and an empty stored value both come back as an empty string.
QString TCommonClass::fGetKeyStr(const QString &name) { return sysParaValue(name).value_or(QString()); }

// ---------------------------------------------------------------- per-taxpayer parameters

bool TCommonClass::fGetRtpSysParaValue(TRTP_SYSPARA &rec) {
    // Cleared first, so a false return always leaves CST_VALUE empty.
    rec.CST_VALUE.clear();
    db::Query q(con(), QStringLiteral("select CST_VALUE from C_RTPSYSPARA where RTP_ID=:RTP_ID AND CST_NAME=:CST_NAME"));
    q.bind(QStringLiteral("RTP_ID"), rec.RTP_ID).bind(QStringLiteral("CST_NAME"), rec.CST_NAME).open();
    if (q.eof()) return false;
    rec.CST_VALUE = q.text(0);
    return true;
}

void TCommonClass::PSetRtpSysParaValue(const TRTP_SYSPARA &rec) {
    // Inserts only when no row exists for the pair. An existing row keeps its value and memo, and
    // nothing tells the caller which case happened.
    db::Query q(con(), QStringLiteral(
        "insert into C_RTPSYSPARA (RTP_ID,CST_NAME,CST_VALUE,CST_MEMO) select :RTP_ID,:CST_NAME,:CST_VALUE,:CST_MEMO "
        "where not exists (select 1 from C_RTPSYSPARA where RTP_ID=:RTP_ID and CST_NAME=:CST_NAME)"));
    q.bind(QStringLiteral("RTP_ID"), rec.RTP_ID)
        .bind(QStringLiteral("CST_NAME"), rec.CST_NAME)
        .bind(QStringLiteral("CST_VALUE"), rec.CST_VALUE)
        .bind(QStringLiteral("CST_MEMO"), rec.CST_MEMO)
        .exec();
}

void TCommonClass::fUpDateRtpSysParaValue(TRTP_SYSPARA &rec) {
    // Changes only an existing row. The count of changed rows is not checked, so a missing pair
    // changes nothing and no error is raised.
    db::Query q(con(), QStringLiteral("update C_RTPSYSPARA set CST_VALUE=:CST_VALUE where RTP_ID=:RTP_ID and CST_NAME=:CST_NAME"));
    q.bind(QStringLiteral("CST_VALUE"), rec.CST_VALUE)
        .bind(QStringLiteral("RTP_ID"), rec.RTP_ID)
        .bind(QStringLiteral("CST_NAME"), rec.CST_NAME)
        .exec();
}

// ---------------------------------------------------------------- saved declarations

QString TCommonClass::fGetBatch_ID(const QString &taxpayerId) {
    // The first open batch (IFEXP='0') of the taxpayer, or an empty string when there is none.
    db::Query q(con(), QStringLiteral("select DH_BATCHID from D_RTPBATCH where RTP_ID=:RTP_ID and IFEXP='0'"));
    q.bind(QStringLiteral("RTP_ID"), taxpayerId).open();
    return q.eof() ? QString() : q.text(0);
}

bool TCommonClass::fGetIfExp(const QString &taxpayerId) {
    // True when the taxpayer has no open batch, that is when the count is zero.
    db::Query q(con(), QStringLiteral("select count(*) as SL from D_RTPBATCH where RTP_ID=:RTP_ID and IFEXP='0'"));
    q.bind(QStringLiteral("RTP_ID"), taxpayerId).open();
    return q.integer(QStringLiteral("SL")) == 0;
}

bool TCommonClass::fGetIfExp(const QString &taxpayerId, const QString &taxKind, const QString &batchId, D_TaxKindRec &rec) {
    // rec.DT_LEVYTYPE is an input here; it survives clearRecord and selects the declaration. On a
    // false return the other cleared fields stay empty.
    clearRecord(rec, false);
    // Kind "C" reads D_TAXKINDCWBB, which the query does not filter by kind, so :KIND is bound
    // only for the other kinds.
    const bool cwbb = taxKind == QLatin1String("C");
    const QString sql = cwbb
        ? QStringLiteral("select B.DT_LEVYTYPE,B.DT_ID,B.ZBTAX_DATE,B.OPT_DATE,B.DH_BEGINDATE,B.DH_ENDDATE,B.DH_TOTAL,"
                         "B.UPLOADFILE,B.DT_BANCHID,B.DH_SENDSIGN,B.DH_SBFS from D_RTPBATCH A inner join D_TAXKINDCWBB B "
                         "on A.RTP_ID=B.RTP_ID and B.DT_BANCHID=A.DH_BATCHID where A.RTP_ID=:RTP_ID and A.IFEXP='0' "
                         "and A.DH_BATCHID=:BATCH and B.DT_LEVYTYPE=:LEVY")
        : QStringLiteral("select B.Btk_ID,B.DT_LEVYTYPE,B.DT_ID,B.ZBTAX_DATE,B.OPT_DATE,B.DH_BEGINDATE,B.DH_ENDDATE,"
                         "B.DH_TOTAL,B.UPLOADFILE,B.DT_BANCHID,B.DH_SENDSIGN,B.DH_SBFS from D_RTPBATCH A inner join "
                         "D_TAXKIND B on A.RTP_ID=B.RTP_ID and B.DT_BANCHID=A.DH_BATCHID where A.RTP_ID=:RTP_ID and "
                         "A.IFEXP='0' and B.BTK_ID=:KIND and A.DH_BATCHID=:BATCH and B.DT_LEVYTYPE=:LEVY");
    db::Query q(con(), sql);
    q.bind(QStringLiteral("RTP_ID"), taxpayerId).bind(QStringLiteral("BATCH"), batchId).bind(QStringLiteral("LEVY"), rec.DT_LEVYTYPE);
    if (!cwbb) q.bind(QStringLiteral("KIND"), taxKind);
    q.open();
    if (q.eof()) return false;
    fillSaved(rec, q);
    // Kind, batch and taxpayer are copied from the arguments, not read from the row.
    rec.Btk_ID = taxKind;
    rec.DT_BANCHID = batchId;
    rec.RTP_ID = taxpayerId;
    return true;
}

bool TCommonClass::fGetIfExp(const QString &taxpayerId, const QString &taxKind, const QString &batchId, D_TaxKindRec &rec,
                             const QString &partnerId) {
    clearRecord(rec, false);
    // Like the look-up above, but narrowed to one RTN_ID, and it reads kind, batch and taxpayer
    // back from the row.
    db::Query q(con(), QStringLiteral(
        "select B.Btk_ID,B.DT_LEVYTYPE,B.DT_ID,B.ZBTAX_DATE,B.OPT_DATE,B.DH_BEGINDATE,B.DH_ENDDATE,B.DH_TOTAL,"
        "B.UPLOADFILE,B.DT_BANCHID,B.DH_SENDSIGN,B.DH_SBFS,B.RTP_ID,B.RTN_ID from D_RTPBATCH A inner join D_TAXKIND B "
        "on A.RTP_ID=B.RTP_ID and B.DT_BANCHID=A.DH_BATCHID where A.RTP_ID=:RTP_ID and A.IFEXP='0' and "
        "B.BTK_ID=:KIND and A.DH_BATCHID=:BATCH and B.DT_LEVYTYPE=:LEVY and B.RTN_ID=:RTN"));
    q.bind(QStringLiteral("RTP_ID"), taxpayerId)
        .bind(QStringLiteral("KIND"), taxKind)
        .bind(QStringLiteral("BATCH"), batchId)
        .bind(QStringLiteral("LEVY"), rec.DT_LEVYTYPE)
        .bind(QStringLiteral("RTN"), partnerId)
        .open();
    if (q.eof()) return false;
    fillSaved(rec, q);
    rec.Btk_ID = q.text(QStringLiteral("Btk_ID"));
    rec.DT_BANCHID = q.text(QStringLiteral("DT_BANCHID"));
    rec.RTP_ID = q.text(QStringLiteral("RTP_ID"));
    rec.RTN_ID = partnerId;
    return true;
}

bool TCommonClass::fGetIfExp(const QString &declarationId, D_TaxKindRec &rec) {
    // rec.Btk_ID is an input. "C" selects D_TAXKINDCWBB and survives the clear. Any other kind is
    // cleared and then refilled from the row's BTK_ID.
    const bool cwbb = rec.Btk_ID == QLatin1String("C");
    clearRecord(rec, true);
    // The declaration table alone: the batch id is on the declaration row.
    db::Query q(con(), cwbb ? QStringLiteral("select * from D_TAXKINDCWBB where DT_ID=:DT_ID")
                            : QStringLiteral("select * from D_TAXKIND where DT_ID=:DT_ID"));
    q.bind(QStringLiteral("DT_ID"), declarationId).open();
    if (q.eof()) return false;
    fillSaved(rec, q);
    rec.DT_BANCHID = q.text(QStringLiteral("DT_BANCHID"));
    rec.RTP_ID = q.text(QStringLiteral("RTP_ID"));
    if (!cwbb) {
        rec.Btk_ID = q.text(QStringLiteral("BTK_ID"));
        // RTN_ID is read only for kind "05". Otherwise it keeps whatever it held, because
        // clearRecord leaves it alone.
        if (rec.Btk_ID == QLatin1String("05")) rec.RTN_ID = q.text(QStringLiteral("RTN_ID"));
    }
    return true;
}

bool TCommonClass::FGet_HJXZ(D_TaxKindRec &rec) {
    // Levy type "13" reads three fields from D_ENTERPRISEA and "14" reads only HJXZ from
    // D_ENTERPRISEHD. Any other type returns false and leaves rec as it was.
    if (rec.DT_LEVYTYPE == QLatin1String("13")) {
        db::Query q(con(), QStringLiteral("select DEA_XZ as HJXZ,DH_QYSDSSBFS,EXIST_FZJG from D_ENTERPRISEA where DT_ID=:DT_ID"));
        q.bind(QStringLiteral("DT_ID"), rec.DT_ID).open();
        if (q.eof()) return false;
        rec.HJXZ = static_cast<int>(q.integer(QStringLiteral("HJXZ")));
        rec.DH_QYSDSSBFS = static_cast<int>(q.integer(QStringLiteral("DH_QYSDSSBFS")));
        rec.EXIST_FZJG = q.text(QStringLiteral("EXIST_FZJG"));
        return true;
    }
    if (rec.DT_LEVYTYPE == QLatin1String("14")) {
        db::Query q(con(), QStringLiteral("select DEB_XZ as HJXZ from D_ENTERPRISEHD where DT_ID=:DT_ID"));
        q.bind(QStringLiteral("DT_ID"), rec.DT_ID).open();
        if (q.eof()) return false;
        rec.HJXZ = static_cast<int>(q.integer(QStringLiteral("HJXZ")));
        return true;
    }
    return false;
}

bool TCommonClass::FGet_YJXZ(D_YJCS &rec) {
    // Only levy type "37" has these fields; any other type returns false without a query.
    if (rec.DT_LEVYTYPE != QLatin1String("37")) return false;
    db::Query q(con(), QStringLiteral("select SDSSBBZ,qysdssblx,EXIST_FZJG,ZBTAX_DATE from D_ENTERPRISECZ where DT_ID=:DT_ID"));
    q.bind(QStringLiteral("DT_ID"), rec.DT_ID).open();
    if (q.eof()) return false;
    rec.SDSSBBZ = q.text(QStringLiteral("SDSSBBZ"));
    rec.qysdssblx = static_cast<int>(q.integer(QStringLiteral("qysdssblx")));
    rec.EXIST_FZJG = q.text(QStringLiteral("EXIST_FZJG"));
    rec.ZBTAX_DATE = q.text(QStringLiteral("ZBTAX_DATE"));
    return true;
}

bool TCommonClass::FGet_QSXZ(D_QSCS &rec) {
    // Unlike the two above, this does not check the levy type; it reads whatever row has the
    // DT_ID.
    db::Query q(con(), QStringLiteral("select QEQS_RTP_TYPE,EXIST_FZJG from D_ENTERPRISEQS where DT_ID=:DT_ID"));
    q.bind(QStringLiteral("DT_ID"), rec.DT_ID).open();
    if (q.eof()) return false;
    rec.QEQS_RTP_TYPE = static_cast<int>(q.integer(QStringLiteral("QEQS_RTP_TYPE")));
    rec.EXIST_FZJG = q.text(QStringLiteral("EXIST_FZJG"));
    return true;
}

// ---------------------------------------------------------------- templates

bool TCommonClass::fGetCellFileNmae(const QString &taxKind, const QString &levyType, QString &fileName) {
    // Cleared first, so false leaves an empty name. When several rows match, the first one wins.
    fileName.clear();
    db::Query q(con(), QStringLiteral("select ZB_INITFILENAME from Z_BTKTOCELL where BTK_ID=:BTK_ID and DT_LEVYTYPE=:DT_LEVYTYPE"));
    q.bind(QStringLiteral("BTK_ID"), taxKind).bind(QStringLiteral("DT_LEVYTYPE"), levyType).open();
    if (q.eof()) return false;
    fileName = q.text(0);
    return true;
}

// False only when the template has no configuration: a database error, or a table or key the
// schema does not know, raises db::Error for the caller to report.
bool TCommonClass::fGetDELSQL(QStringList &statements, QStringList &keys, const QString &templateFile) {
    statements.clear();
    keys.clear();
    try {
        // Ordered by cell_sheet, so statements[i] and keys[i] belong to the same sheet and follow
        // sheet order.
        db::Query q(con(), QStringLiteral("select TABLENAME,KEYFIELD from Z_TBTOSHEET where CLLFILE=:CLLFILE order by cell_sheet asc"));
        q.bind(QStringLiteral("CLLFILE"), templateFile).open();
        for (; !q.eof(); q.next()) {
            // Table and key names come from data: they name real schema objects or the lookup fails.
            const QString table = db::checkedTable(con(), q.text(QStringLiteral("TABLENAME")));
            const QString key = db::checkedColumn(con(), table, q.text(QStringLiteral("KEYFIELD")));
            // The key column also names the placeholder. Table T with key K gives "delete from T
            // where K=:K", and the caller binds keys[i] to it.
            statements << QStringLiteral("delete from %1 where %2=:%2").arg(table, key);
            keys << key;
        }
        return !statements.isEmpty();
    } catch (...) {
        // A database error or a name the schema does not know is no "no configuration".
        statements.clear();
        keys.clear();
        throw;
    }
}

// ---------------------------------------------------------------- help lines

bool TCommonClass::fGetHelpContent(TCellHelp &help, const QString &line, const QString &separator) {
    // Pieces 1 to 6 fill F1..F6, and a missing piece gives an empty field. Any further pieces are
    // joined back with the separator into F7. With "|", "a|b|c|d|e|f|g|h" gives F1..F6 = a..f and
    // F7 = "g|h".
    const QStringList parts = line.split(separator);
    QString *fields[6] = {&help.F1, &help.F2, &help.F3, &help.F4, &help.F5, &help.F6};
    for (int i = 0; i < 6; ++i) *fields[i] = i < parts.size() ? parts[i] : QString();
    if (parts.size() > 6) {
        const QString rest = parts.mid(6).join(separator);
        // F7 keeps its previous value when there is no seventh piece or the rest is empty.
        if (!rest.isEmpty()) help.F7 = rest;
    }
    return true;
}

bool TCommonClass::fGetTargetCell(TCellHelp &help, const QString &text, const QString &separator) {
    // F4..F6 take the first three pieces, and F7 takes the text after the last separator.
    // "A,1,x,y" gives A, 1, x and y. "A,1,x" gives x in both F6 and F7. Text without a separator
    // puts the whole text in F4 and leaves F7 as it was.
    help.F1.clear();
    help.F2.clear();
    help.F3.clear();
    const QStringList parts = text.split(separator);
    help.F4 = parts.value(0);
    help.F5 = parts.value(1);
    help.F6 = parts.value(2);
    const int last = text.lastIndexOf(separator);
    const QString after = last >= 0 ? text.mid(last + separator.size()) : QString();
    if (!after.isEmpty()) help.F7 = after;
    return true;
}

// Writes one line per cell, ending in CR LF, as UTF-8. The three lists are matched by index, and a
// shorter texts or targets list gives empty fields through value(). The result is true even when
// the file cannot be opened, and all three lists are cleared in every case.
bool TCommonClass::fSetHelpContent(QStringList &cells, QStringList &texts, QStringList &targets, const QString &fileName) {
    const QString sep = QStringLiteral("【");
    QString out;
    for (int i = 0; i < cells.size(); ++i) {
        // Each cell is "a,b"; only its first two comma pieces are written.
        const QStringList ab = cells[i].split(',');
        out += ab.value(0) + sep + ab.value(1) + sep + texts.value(i) + sep;
        // A fresh TCellHelp per row, so an F7 from an earlier target cannot carry over when this
        // target has nothing after its last comma.
        TCellHelp h;
        fGetTargetCell(h, targets.value(i), QStringLiteral(","));
        // Both branches end the line after six separators, so every line has seven fields.
        if (!h.F4.isEmpty())
            out += h.F4 + sep + h.F5 + sep + h.F6 + sep + h.F7 + QStringLiteral("\r\n");
        else
            out += sep + sep + sep + QStringLiteral("\r\n");
    }
    QFile f(fileName);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(out.toUtf8());
    cells.clear();
    texts.clear();
    targets.clear();
    return true;
}

bool TCommonClass::fGetHashword(Thashword &word, const QString &text, const QString &separator) {
    // Before takes the text up to the first separator and After the text after the last one;
    // anything in between is dropped. With "#", "x#y#z" gives x and z. Without a separator both
    // get the whole text.
    const int first = text.indexOf(separator);
    const int last = text.lastIndexOf(separator);
    word.Before = first >= 0 ? text.left(first) : text;
    word.After = last >= 0 ? text.mid(last + separator.size()) : text;
    return true;
}

// ---------------------------------------------------------------- texts, numbers, dates

void TCommonClass::fReplaceStr(QString &text, const QString &search, const QString &replacement) {
    // An empty search leaves the text unchanged.
    if (search.isEmpty()) return;
    text.replace(search, replacement);
}

bool TCommonClass::fbGetStrList(QStringList &list, const QString &text, int count, const QString &filler) {
    // Only the filler "********" (blanks ignored) turns on padding: each kept piece is then filled
    // with '*' to at least 8 characters.
    const bool pad = filler.trimmed() == QLatin1String("********");
    auto padded = [pad](QString s) {
        if (pad)
            while (s.size() < 8) s += '*';
        return s;
    };
    const QStringList pieces = text.split(';');
    // Pieces before the last are upper-cased and kept when not blank. The last piece is kept as
    // written, without upper-casing. Example: "ab;;cd" with count 4 and the star filler appends
    // "AB******", "cd******" and then two fillers.
    for (int i = 0; i + 1 < pieces.size(); ++i) {
        const QString piece = pieces[i];
        if (!piece.trimmed().toUpper().isEmpty()) list << padded(piece.toUpper());
    }
    const QString rest = pieces.last();
    if (!rest.trimmed().isEmpty()) list << padded(rest);
    while (list.size() < count) list << filler;
    // False when there are more items than count; those items stay in the list.
    return list.size() >= 1 && list.size() <= count;
}

bool TCommonClass::fbGetStrToList(QStringList &list, const QString &text, const QString &separator) {
    // Empty pieces in the middle are kept and only an empty last piece is dropped: "a,,b," with
    // "," appends a, "" and b.
    const QStringList pieces = text.split(separator);
    for (int i = 0; i + 1 < pieces.size(); ++i) list << pieces[i];
    if (!pieces.last().isEmpty()) list << pieces.last();
    return true;
}

QString TCommonClass::fsGetCurrentVersion(const QString &iniPath) {
    // A file that is not there gives no version. One that is there and cannot be read, or holds
    // no version (empty, not an INI file, without the key, a value that is not the program's four
    // digits), is a failure of the operation that needs the version, never the version "": against
    // that every offered update would be newer, and every package's version would differ.
    if (!QFileInfo::exists(iniPath)) return {};
    const QString words = QStringLiteral("版本文件【%1】不能读取！").arg(QFileInfo(iniPath).fileName());
    IniFile ini;
    if (!ini.loadData(readNeededFile(iniPath, bounds::VersionFile, words)))
        throw ReadError(iniPath, WriteCause::Damaged, words);
    const QString version = ini.value(QStringLiteral("CurrentVersion"), QStringLiteral("value")).trimmed();
    // Built once; after trimming, the value must be exactly four ASCII digits, so "1234" passes
    // and "123" or "12345" is refused.
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (!fourDigits.match(version).hasMatch()) throw ReadError(iniPath, WriteCause::Damaged, words);
    return version;
}

double TCommonClass::DRound(double x, int digits) {
    // Any remainder beyond the tolerance rounds away from zero. DRound(1.231, 2): scaled is 123.1,
    // and ceil gives 124, so 1.24. For -1.231, floor gives -124, so -1.24.
    const double p = std::pow(10.0, digits);
    const double scaled = x * p;
    const double whole = std::round(scaled);
    // Decide on the scaled value with a tolerance, so 1.1 at two decimals (110.00000000000001)
    // counts as whole and stays 1.10.
    const double tolerance = std::max(1e-9, std::fabs(scaled) * 1e-14);
    if (std::fabs(scaled - whole) <= tolerance) return whole / p;
    // x == 0 never reaches this line: its scaled value is whole.
    return (x > 0 ? std::ceil(scaled) : std::floor(scaled)) / p;
}

bool TCommonClass::fCheckDateFormat(const QString &text, QChar separator) {
    // Exactly three integer parts in year, month, day order, forming a real date; a month of 13
    // fails.
    const QStringList parts = text.split(separator);
    if (parts.size() != 3) return false;
    bool a = false, b = false, c = false;
    const QDate d(parts[0].toInt(&a), parts[1].toInt(&b), parts[2].toInt(&c));
    return a && b && c && d.isValid();
}

QDate TCommonClass::DateBeginOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1); }

// Day one of the next month minus one day, which also covers February and the step from December
// into January.
QDate TCommonClass::DateEndOfMonth(const QDate &d) { return QDate(d.year(), d.month(), 1).addMonths(1).addDays(-1); }

// ---------------------------------------------------------------- differential-levy lookups

namespace {
QVariantMap p1(const QString &name, const QString &v) { return {{name, v}}; }
// Every line ends in '\n', the last one included; an empty list gives "".
QString joinLines(const QStringList &l) {
    QString s;
    for (const QString &x : l) s += x + '\n';
    return s;
}
}  // namespace

QString TCommonClass::GetCEZS_YSXMIdByMC(const QString &name) {
    // Name-to-id look-ups trim the name, while the id-to-name look-ups below bind the id as given.
    // Each answers the first match, or an empty string.
    return firstOf(QStringLiteral("select DSXM_DM from DM_CEZS_DSXM where DSXM_MC=:V"), p1(QStringLiteral("V"), name.trimmed()));
}
QString TCommonClass::GetCEZS_YSXMMCById(const QString &code) {
    return firstOf(QStringLiteral("select DSXM_MC from DM_CEZS_DSXM where DSXM_DM=:V"), p1(QStringLiteral("V"), code));
}
QString TCommonClass::GetCEZS_KCXMIdByMC(const QString &name) {
    return firstOf(QStringLiteral("select BDI_ID from B_DEDUCTITEM where BDI_NAME=:V"), p1(QStringLiteral("V"), name.trimmed()));
}
QString TCommonClass::GetCEZS_KCXMMCById(const QString &id) {
    return firstOf(QStringLiteral("select BDI_NAME from B_DEDUCTITEM where BDI_ID=:V"), p1(QStringLiteral("V"), id));
}
QString TCommonClass::GetCEZS_SYSMIdByMC(const QString &name) {
    return firstOf(QStringLiteral("select BTI_ID from B_TAXITEM where BTI_NAME=:V"), p1(QStringLiteral("V"), name.trimmed()));
}
QString TCommonClass::GetCEZS_SYSMMCById(const QString &id) {
    return firstOf(QStringLiteral("select BTI_NAME from B_TAXITEM where BTI_ID=:V"), p1(QStringLiteral("V"), id));
}
QString TCommonClass::Get_CEZS_PZZLIdByMC(const QString &name) {
    return firstOf(QStringLiteral("select ID from B_VOUCHERTYPE where NAME=:V"), p1(QStringLiteral("V"), name.trimmed()));
}
QString TCommonClass::Get_CEZS_PZZLMCById(const QString &id) {
    return firstOf(QStringLiteral("select NAME from B_VOUCHERTYPE where ID=:V"), p1(QStringLiteral("V"), id));
}

namespace {
QStringList itemCodes(const QString &taxpayerId) {
    // Grouped, so each item code appears once.
    return lookupColumn(QStringLiteral("select CEZS_DSXM_DM from RD_YYS_ZEZS where NSRBM=:V group by CEZS_DSXM_DM"),
                        p1(QStringLiteral("V"), taxpayerId));
}
QStringList subjectCodes(const QString &taxpayerId, const QString &itemCode) {
    // Not grouped, so a subject code can appear more than once.
    return lookupColumn(QStringLiteral("select RD_ZSPM_DM from RD_YYS_ZEZS where NSRBM=:N and CEZS_DSXM_DM=:C"),
                        {{QStringLiteral("N"), taxpayerId}, {QStringLiteral("C"), itemCode}});
}
QStringList deductCodes(const QString &deductItem) {
    return lookupColumn(QStringLiteral("select BDI_ID from B_DEDUCTITEM_COMPARISON where DEBL_DEDUCTITEM=:V"),
                        p1(QStringLiteral("V"), deductItem));
}
QStringList voucherIds() { return lookupColumn(QStringLiteral("select ID from B_VOUCHERTYPE"), {}); }

// name##id$ for every id
template <typename NameOf>
QString tagged(const QStringList &ids, NameOf nameOf) {
    QString s;
    // Each id costs one further look-up; a name "Foo" with id "3" adds "Foo##3$". An id without a
    // name gives "##3$".
    for (const QString &id : ids) s += nameOf(id) + QStringLiteral("##") + id + '$';
    return s;
}
template <typename NameOf>
QString named(const QStringList &ids, NameOf nameOf) {
    QStringList names;
    // One name per line; an id without a name gives an empty line.
    for (const QString &id : ids) names << nameOf(id);
    return joinLines(names);
}
}  // namespace

QString TCommonClass::Get_CEZS_YSXMMC(const QString &taxpayerId) { return named(itemCodes(taxpayerId), GetCEZS_YSXMMCById); }
QString TCommonClass::Get_CEZS_SYSMMC(const QString &taxpayerId, const QString &itemCode) {
    return named(subjectCodes(taxpayerId, itemCode), GetCEZS_SYSMMCById);
}
QString TCommonClass::Get_CEZS_KCXMMC(const QString &deductItem) { return named(deductCodes(deductItem), GetCEZS_KCXMMCById); }
// One query that reads the names directly, unlike the other name lists, which resolve ids one by
// one.
QString TCommonClass::Get_CEZS_PZZLMC() { return joinLines(lookupColumn(QStringLiteral("select NAME from B_VOUCHERTYPE"), {})); }
QString TCommonClass::Get_CEZS_YSXMMC_1(const QString &taxpayerId) { return tagged(itemCodes(taxpayerId), GetCEZS_YSXMMCById); }
QString TCommonClass::Get_CEZS_SYSMMC_1(const QString &taxpayerId, const QString &itemCode) {
    return tagged(subjectCodes(taxpayerId, itemCode), GetCEZS_SYSMMCById);
}
QString TCommonClass::Get_CEZS_KCXMMC_1(const QString &deductItem) { return tagged(deductCodes(deductItem), GetCEZS_KCXMMCById); }
QString TCommonClass::Get_CEZS_PZZLMC_1() { return tagged(voucherIds(), Get_CEZS_PZZLMCById); }

// ---------------------------------------------------------------- unit routines

QDate CnStrToDate(const QString &text) {
    QString t = text.trimmed();
    // '.', '/' and '-' all count as the separator, even when mixed. Anything other than three
    // valid integer parts gives a null QDate.
    t.replace('.', '-').replace('/', '-');
    const QStringList parts = t.split('-');
    if (parts.size() != 3) return {};
    bool a = false, b = false, c = false;
    const QDate d(parts[0].toInt(&a), parts[1].toInt(&b), parts[2].toInt(&c));
    return (a && b && c && d.isValid()) ? d : QDate();
}

QString ExtractSubstr(const QString &text, int &pos, const QSet<QChar> &delimiters) {
    // Returns the characters from pos up to the first delimiter and moves pos past that delimiter,
    // or to the end. With {','}, "ab,cd" gives "ab" (pos 3), then "cd" (pos 5). At the end it
    // gives "" and leaves pos unchanged.
    const int start = pos;
    int i = pos;
    while (i < text.size() && !delimiters.contains(text[i])) ++i;
    const QString out = text.mid(start, i - start);
    pos = i < text.size() ? i + 1 : i;
    return out;
}

}  // namespace qx::common
