/*
 * TTrans holds one taxpayer's working context: identity, tax-type flags, partners, exemptions,
 * stamp-duty item lists and branch or head-office data. GetCSH_DATAFromDB fills all of this from
 * R_TAXPAYER and its related tables over DM_DB->AC_CON(). It reports success only when the
 * organisation-type checks at its end pass. fnbGetInitInfo reads a smaller set of the same
 * columns. The initialisation-file methods hand their work to TInitFileImport, which writes into
 * this same object. The setters turn empty text into "0" so that the flag fields they store never
 * hold empty text.
 */
#include "qx/common/Trans.h"
#include "qx/FileUtil.h"

#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "import/InitFileImport.h"
#include "qx/ui/Dialogs.h"

#include <QFile>
#include <QFileInfo>

namespace qx::common {

namespace {
// "" becomes "0", and "3" stays "3".
QString zeroWhenEmpty(const QString &v) { return v.isEmpty() ? QStringLiteral("0") : v; }

// A number as its shortest decimal text (2 -> "2", 0.0005 -> "0.0005").
QString numberText(const QVariant &v) {
    // A null value yields empty text rather than "0".
    if (v.isNull()) return {};
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // Text that does not parse as a double, such as "abc", is returned unchanged.
    if (!ok) return v.toString();
    // 'g' with 15 significant digits drops trailing zeros and binary noise: 2.50 gives "2.5", and
    // 0.1 gives "0.1".
    return QString::number(d, 'g', 15);
}

// Trims first, so " 12 " gives 12. Text that is not an integer gives 0 and sets *ok to false when
// ok is given.
int toInt(const QString &s, bool *ok = nullptr) { return s.trimmed().toInt(ok); }
}  // namespace

TTrans::TTrans() = default;
TTrans::~TTrans() = default;

void TTrans::SetCWBBLX_NEW(const QString &v) {
    CWBBLX_NEW = zeroWhenEmpty(v);
    // A value other than "0" replaces CWBBLX, so the loader must call this after reading
    // RTP_CWBBTYPE into CWBBLX; called in the other order, the older column would win.
    if (CWBBLX_NEW != QLatin1String("0")) CWBBLX = CWBBLX_NEW;
}
void TTrans::SetGRDZHHHQYGRSDSLX(const QString &v) { GRDZHHHQYGRSDSLX = zeroWhenEmpty(v); }
void TTrans::SetGRDZHHHQYGRSDSSRZE(const QString &v) { GRDZHHHQYGRSDSSRZE = zeroWhenEmpty(v); }
void TTrans::SetGRDZHHHQYGRSDSYSSDL(const QString &v) { GRDZHHHQYGRSDSYSSDL = zeroWhenEmpty(v); }
void TTrans::SetTZZBZFYKCE(const QString &v) { TZZBZFYKCE = zeroWhenEmpty(v); }

// The loader appends with <<, so without this step a second load would add one taxpayer's items
// after another's.
void TTrans::clearItemLists() {
    ESaleCodes.clear();
    ESaleNames.clear();
    for (auto &l : StampHD) l.clear();
    for (auto &l : StampHZ) l.clear();
}

// Fields are assigned as they are read. A false return can therefore leave the context partly
// filled with this taxpayer's values.
bool TTrans::GetCSH_DATAFromDB(const QString &taxpayerId) {
    clearItemLists();
    bool result = false;
    // A read that fails raises db::Error: the context is never taken as loaded from data that
    // could not be read, and the caller says why.
    {
        db::Connection &c = DM_DB->AC_CON();
        // One parameter map is bound into every query below, so all reads are scoped to the same
        // RTP_ID.
        const QVariantMap id{{QStringLiteral("RTP_ID"), taxpayerId}};

        db::Query t(c, QStringLiteral(
            "select RTP_ID,RTP_NAME,RTP_IDENTIFYID,IF_PURERATE,RTP_TYPE,R_STARTPOINT,RTP_FINTYPE,RTP_CWBBTYPE,"
            "D_ENTERTYPE,D_ENTERFLAG,D_ENTERDECFLAG,D_ENTERPRISUM,D_ENTERCOLTYPE,RTP_STYLE,IF_MINI,M_STAMPFLAG,"
            "RTP_LEVYTYPE,EXIST_FZJG,ZBTAX_DATE,RTP_CWBBTYPE_NEW,RTP_QYDZ,RTP_QYHYLB,RTP_QYDH,RTP_GRDZHHHQYGRSDSLX,"
            "RTP_RATION,RTP_RATE,RTP_DEDUCTION,Rtp_Date from R_TAXPAYER where RTP_ID=:RTP_ID"));
        bindAll(t, id);
        t.open();
        // Without a row every column reads as empty text or zero.
        auto col = [&t](const char *name) { return t.eof() ? QString() : t.text(QString::fromLatin1(name)); };
        auto num = [&t](const char *name) { return t.eof() ? 0.0 : t.number(QString::fromLatin1(name)); };

        QYBH = col("RTP_ID");
        RtpType = col("RTP_TYPE");
        CYL = col("IF_PURERATE");
        QYLX = col("RTP_FINTYPE");
        CWBBLX = col("RTP_CWBBTYPE");
        QYMC = col("RTP_NAME");
        SWDJZH = col("RTP_IDENTIFYID");
        SDSSBFS = col("D_ENTERTYPE");
        SDSYJBZ = col("D_ENTERFLAG");
        // Formatted with two decimals: 1234.5 gives "1234.50", and a missing row gives "0.00".
        SDSYJJE = QString::number(num("D_ENTERPRISUM"), 'f', 2);
        YHSSBFS = col("M_STAMPFLAG");
        QZD = num("R_STARTPOINT");
        sfxxwl = static_cast<int>(num("IF_MINI"));
        // Replaced from RTPLEVYTYPE further down once the emptiness checks pass.
        qysdssblx = toInt(col("D_ENTERDECFLAG"));
        qysdshjlx = static_cast<int>(num("D_ENTERCOLTYPE"));
        RTPLEVYTYPE = col("RTP_LEVYTYPE");
        EXISTFZJG = col("EXIST_FZJG");
        RtaxPayerDate = col("ZBTAX_DATE");
        SetCWBBLX_NEW(col("RTP_CWBBTYPE_NEW"));
        SetQYDZ(col("RTP_QYDZ"));
        SetQYHYLB(col("RTP_QYHYLB"));
        SetQYDH(col("RTP_QYDH"));
        SetGRDZHHHQYGRSDSLX(col("RTP_GRDZHHHQYGRSDSLX"));
        SetGRDZHHHQYGRSDSSRZE(col("RTP_RATION"));
        SetGRDZHHHQYGRSDSYSSDL(col("RTP_RATE"));
        SetTZZBZFYKCE(col("RTP_DEDUCTION"));
        SetRtpDate(col("Rtp_Date"));

        // PartnerInfo is not emptied by clearItemLists, so it is cleared here before rows are
        // appended.
        PartnerInfo.clear();
        db::Query p(c, QStringLiteral("select RTN_ID,RP_CERTTYPE,RP_CERTID,RP_NAME,RP_ALLOSCALE,RP_ADDRESS,RP_TEL,RTP_ID "
                                      "from R_PARTNER where RTP_ID=:RTP_ID"));
        bindAll(p, id);
        for (p.open(); !p.eof(); p.next()) {
            TPartner r;
            r.RP_CERTID = p.text(QStringLiteral("RP_CERTID"));
            r.RP_NAME = p.text(QStringLiteral("RP_NAME"));
            r.RP_ALLOSCALE = p.text(QStringLiteral("RP_ALLOSCALE"));
            r.RP_TEL = p.text(QStringLiteral("RP_TEL"));
            r.RP_ADDRESS = p.text(QStringLiteral("RP_ADDRESS"));
            r.RTP_ID = p.text(QStringLiteral("RTP_ID"));
            r.RTN_ID = p.text(QStringLiteral("RTN_ID"));
            r.RP_CERTTYPE = p.text(QStringLiteral("RP_CERTTYPE"));
            PartnerInfo.push_back(r);
        }
        EnsureInfo.clear();
        db::Query e(c, QStringLiteral("select THRC_CJRID,THRC_BDATE,THRC_EDATE,derateTax,RTP_ID from R_ENSURE where RTP_ID=:RTP_ID"));
        bindAll(e, id);
        for (e.open(); !e.eof(); e.next()) {
            // Brace order must match TEnsure's member order: certificate id, begin date, end date,
            // derateTax, RTP_ID.
            EnsureInfo.push_back({e.text(QStringLiteral("THRC_CJRID")), e.text(QStringLiteral("THRC_BDATE")),
                                  e.text(QStringLiteral("THRC_EDATE")), e.text(QStringLiteral("derateTax")),
                                  e.text(QStringLiteral("RTP_ID"))});
        }

        db::Query s(c, QStringLiteral("select BTI_ID,BTI_NAME from T_ESALE where RTP_ID=:RTP_ID order by DT_ID"));
        bindAll(s, id);
        for (s.open(); !s.eof(); s.next()) {
            // ESaleCodes and ESaleNames are parallel lists: index i of each describes the same
            // row.
            ESaleCodes << s.text(QStringLiteral("BTI_ID"));
            ESaleNames << s.text(QStringLiteral("BTI_NAME"));
        }

        // Totals are read only for YHSSBFS "0" or "1". Any other value, empty included, leaves
        // StampHZ empty. StampHZ[0..2] hold code, name and DSI_BIT text per row.
        if (YHSSBFS == QLatin1String("0") || YHSSBFS == QLatin1String("1")) {
            db::Query z(c, QStringLiteral("select BTI_ID,BTI_NAME,DSI_BIT from T_STAMP_TOTAL where RTP_ID=:RTP_ID order by DT_ID"));
            bindAll(z, id);
            for (z.open(); !z.eof(); z.next()) {
                StampHZ[0] << z.text(QStringLiteral("BTI_ID"));
                StampHZ[1] << z.text(QStringLiteral("BTI_NAME"));
                StampHZ[2] << numberText(z.value(QStringLiteral("DSI_BIT")));
            }
        }
        // Detail lists are read only for YHSSBFS "1". StampHD[i] collects column cols[i], giving
        // nine parallel lists.
        if (YHSSBFS == QLatin1String("1")) {
            static const char *cols[9] = {"MS_TYPE", "MS_NAME", "MS_INITEM", "MS_INNAME", "TST_INRATE",
                                          "MS_OUTITEM", "MS_OUTNAME", "TST_OUTRATE", "DSI_BIT"};
            db::Query h(c, QStringLiteral("select MS_TYPE,MS_NAME,MS_INITEM,MS_INNAME,TST_INRATE,MS_OUTITEM,MS_OUTNAME,"
                                          "TST_OUTRATE,DSI_BIT from T_STAMP_HD where RTP_ID=:RTP_ID order by DT_ID"));
            bindAll(h, id);
            for (h.open(); !h.eof(); h.next()) {
                // The loop stops at 8 so that DSI_BIT, at index 8, goes through numberText instead
                // of plain text.
                for (int i = 0; i < 8; ++i) StampHD[i] << h.text(QString::fromLatin1(cols[i]));
                StampHD[8] << numberText(h.value(QStringLiteral("DSI_BIT")));
            }
        }

        db::Query j(c, QStringLiteral("select SUM(JMSDSLJE) as SDSLJE from D_ENTERPRISEJM where JMXH='合计' and RTP_ID=:RTP_ID"));
        bindAll(j, id);
        j.open();
        // SUM over no matching rows returns NULL, so both no row and a NULL result give 0.0.
        SDSJMLJ = (!j.eof() && !j.isNull(QStringLiteral("SDSLJE"))) ? j.number(QStringLiteral("SDSLJE")) : 0.0;

        // Each entry names a system parameter and the member it fills.
        const struct { const char *name; int *target; } shares[] = {
            {"QYSDSYJ_ZJGYFTBL", &QYSDSYJ_ZJGYFTBL},
            {"QYSDSYJ_ZYCZJZFPBL", &QYSDSYJ_ZYCZJZFPBL},
            {"QYSDSYJ_FJJGFTBL", &QYSDSYJ_FJJGFTBL},
        };
        for (const auto &sh : shares) {
            TRTP_SYSPARA rec;
            rec.RTP_ID = taxpayerId;
            rec.CST_NAME = QString::fromLatin1(sh.name);
            // A parameter that is not found leaves its member at its previous value.
            if (TCommonClass::fGetRtpSysParaValue(rec)) {
                bool ok = false;
                const int v = toInt(rec.CST_VALUE, &ok);
                // A non-integer value returns false before the organisation checks run. Members
                // filled earlier in this loop keep their new values.
                if (!ok) return result;  // a conversion error ends the load
                *sh.target = v;
            }
        }

        if (RTPLEVYTYPE.isEmpty()) {
            ui::dialogs().showMessage(QStringLiteral("企业所得税总分机构类型不能为空"));
            return false;
        }
        // Type "0" needs no EXISTFZJG; every other type does.
        if (RTPLEVYTYPE != QLatin1String("0") && EXISTFZJG.isEmpty()) {
            ui::dialogs().showMessage(QStringLiteral("企业所得税是否存在跨省市分支机构不能为空"));
            return false;
        }
        bool ok = false;
        qysdssblx = toInt(RTPLEVYTYPE, &ok);
        // A non-numeric type such as "A" returns false.
        if (!ok) return result;

        // A head office with cross-region branches succeeds only when at least one branch row
        // exists.
        if (RTPLEVYTYPE == QLatin1String("1") && EXISTFZJG == QLatin1String("01")) {
            SubOrgs.clear();
            db::Query o(c, QStringLiteral("select * from R_TAXPAYER_SUBORGINFO where RTP_ID=:RTP_ID"));
            bindAll(o, id);
            for (o.open(); !o.eof(); o.next())
                SubOrgs.push_back({o.text(QStringLiteral("RTP_ORGIDENTIFYID")), o.text(QStringLiteral("RTP_ORGNAME"))});
            result = !SubOrgs.empty();
        } else if (RTPLEVYTYPE == QLatin1String("2") && EXISTFZJG == QLatin1String("01")) {
            db::Query o(c, QStringLiteral("select * from R_TAXPAYER_MAINORGINFO where RTP_ID=:RTP_ID"));
            bindAll(o, id);
            o.open();
            if (!o.eof()) {
                MainOrg = {o.text(QStringLiteral("RTP_ORGIDENTIFYID")), o.text(QStringLiteral("RTP_ORGNAME"))};
                result = true;
            }
        } else if (RTPLEVYTYPE == QLatin1String("0")) {
            result = true;
        }
    }
    return result;
}

// Returns false with no field touched when the taxpayer has no row. Unlike GetCSH_DATAFromDB, QYLX
// comes from RTP_TYPE and SDSYJJE is kept as stored text.
bool TTrans::fnbGetInitInfo(const QString &taxpayerId) {
    db::Query q(DM_DB->AC_CON(), QStringLiteral(
        "select RTP_ID,RTP_NAME,RTP_IDENTIFYID,RTP_TYPE,RTP_STATUS,MMFT_ID,RTP_COMMID,R_STARTPOINT,RTP_FINTYPE,"
        "IF_PURERATE,D_ENTERTYPE,D_ENTERFLAG,D_ENTERDECFLAG,D_ENTERPRISUM,D_ENTERCOLTYPE,RTP_STYLE,IF_MINI,"
        "M_STAMPFLAG from r_taxpayer WHERE rtp_id=:rtp_id"));
    q.bind(QStringLiteral("rtp_id"), taxpayerId).open();
    if (q.eof()) return false;
    QYBH = q.text(QStringLiteral("RTP_ID"));
    QYMC = q.text(QStringLiteral("RTP_NAME"));
    SWDJZH = q.text(QStringLiteral("RTP_IDENTIFYID"));
    QYLX = q.text(QStringLiteral("RTP_TYPE"));
    CYL = q.text(QStringLiteral("IF_PURERATE"));
    SDSYJBZ = q.text(QStringLiteral("D_ENTERFLAG"));
    SDSYJJE = q.text(QStringLiteral("D_ENTERPRISUM"));
    SDSSBFS = q.text(QStringLiteral("D_ENTERTYPE"));
    YHSSBFS = q.text(QStringLiteral("M_STAMPFLAG"));
    QZD = q.number(QStringLiteral("R_STARTPOINT"));
    sfxxwl = static_cast<int>(q.integer(QStringLiteral("IF_MINI")));
    qysdssblx = static_cast<int>(q.integer(QStringLiteral("D_ENTERDECFLAG")));
    qysdshjlx = static_cast<int>(q.integer(QStringLiteral("D_ENTERCOLTYPE")));
    return true;
}

// ---- the initialisation file: TInitFileImport imports it into this context

bool TTrans::GetCSH_DATA(const QString &path) {
    TInitFileImport import(*this);
    const bool imported = import.GetCSH_DATA(path);
    // The refusal is copied whether or not the import succeeded, so it can be read after either
    // outcome.
    InitFileRefusal = import.refusal();
    return imported;
}

bool TTrans::DelCSH_DATA(const QString &taxpayerId) { return TInitFileImport::DelCSH_DATA(taxpayerId); }

bool TTrans::fnbGetYHSHDSBXXRec(const QString &line, TYHSHDSBXX &rec) {
    return TInitFileImport::fnbGetYHSHDSBXXRec(line, rec);
}

bool TTrans::fnbGetYHSHZSBXXRec(const QString &line, TYHSHZSBXX &rec) {
    return TInitFileImport::fnbGetYHSHZSBXXRec(line, rec);
}

bool TTrans::DeleteExistFile(const QString &path) {
    // QFileInfo::exists follows links and is false for a dangling link. The symlink test keeps
    // such a link from being reported as already absent, so it is still removed.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return true;
    return removeFile(path);
}

QDate TTrans::GetLastDay(const QDate &date) {
    // First of the month, plus one month, minus one day. For a day in February of a leap year, the
    // 1st of March minus a day is the 29th.
    return QDate(date.year(), date.month(), 1).addMonths(1).addDays(-1);
}

}  // namespace qx::common
