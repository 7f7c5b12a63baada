#pragma once
// The taxpayer context: the in-memory picture of the one taxpayer the operator works for.
#include <QDate>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace qx::common {

struct Torginfo {
    QString RTP_ORGIDENTIFYID;  // organisation identification number
    QString RTP_ORGNAME;        // organisation name
};

struct TPartner {
    QString RP_CERTID, RP_NAME, RP_ALLOSCALE, RP_TEL, RP_ADDRESS, RTP_ID, RTN_ID, RP_CERTTYPE;
};

struct TEnsure {
    QString THRC_CJRID, THRC_BDATE, THRC_EDATE, derateTax, RTP_ID;
};

class TTrans {
public:
    TTrans();
    ~TTrans();
    TTrans(const TTrans &) = delete;
    TTrans &operator=(const TTrans &) = delete;

    // ---- accessors
    QString GetRTPLEVYTYPE() const { return RTPLEVYTYPE; }
    void SetRTPLEVYTYPE(const QString &) {}  // written only by the loaders
    QString GetEXISTFZJG() const { return EXISTFZJG; }
    void SetEXISTFZJG(const QString &v) { EXISTFZJG = v; }
    QString GetUserID() const { return UserID; }
    void SetUserID(const QString &v) { UserID = v; }
    QString GetRtpType() const { return RtpType; }
    void SetRtpType(const QString &v) { RtpType = v; }
    QString GetQYLX() const { return QYLX; }
    void SetQYLX(const QString &v) { QYLX = v; }
    QString GetCWBBLX() const { return CWBBLX; }
    void SetCWBBLX(const QString &v) { CWBBLX = v; }
    QString GetQYBH() const { return QYBH; }
    void SetQYBH(const QString &v) { QYBH = v; }
    QString GetQYMC() const { return QYMC; }
    void SetQYMC(const QString &v) { QYMC = v; }
    QString GetCYL() const { return CYL; }
    void SetCYL(const QString &v) { CYL = v; }
    QString GetSWDJZH() const { return SWDJZH; }
    void SetSWDJZH(const QString &v) { SWDJZH = v; }
    QString GetSDSSBFS() const { return SDSSBFS; }
    void SetSDSSBFS(const QString &v) { SDSSBFS = v; }
    QString GetSDSYJBZ() const { return SDSYJBZ; }
    void SetSDSYJBZ(const QString &v) { SDSYJBZ = v; }
    QString GetSDSYJJE() const { return SDSYJJE; }
    void SetSDSYJJE(const QString &v) { SDSYJJE = v; }
    QString GetYHSSBFS() const { return YHSSBFS; }
    void SetYHSSBFS(const QString &v) { YHSSBFS = v; }
    double GetQZD() const { return QZD; }
    void SetQZD(double v) { QZD = v; }
    double GetSDSJMLJ() const { return SDSJMLJ; }
    void SetSDSJMLJ(double v) { SDSJMLJ = v; }
    int Getsfxxwl() const { return sfxxwl; }
    void Setsfxxwl(int v) { sfxxwl = v; }
    int Getqysdssblx() const { return qysdssblx; }
    void Setqysdssblx(int v) { qysdssblx = v; }
    int Getqysdshjlx() const { return qysdshjlx; }
    void Setqysdshjlx(int v) { qysdshjlx = v; }
    int GetQYSDSYJ_ZJGYFTBL() const { return QYSDSYJ_ZJGYFTBL; }
    void SetQYSDSYJ_ZJGYFTBL(int v) { QYSDSYJ_ZJGYFTBL = v; }
    int GetQYSDSYJ_ZYCZJZFPBL() const { return QYSDSYJ_ZYCZJZFPBL; }
    void SetQYSDSYJ_ZYCZJZFPBL(int v) { QYSDSYJ_ZYCZJZFPBL = v; }
    int GetQYSDSYJ_FJJGFTBL() const { return QYSDSYJ_FJJGFTBL; }
    void SetQYSDSYJ_FJJGFTBL(int v) { QYSDSYJ_FJJGFTBL = v; }
    QString GetRtaxPayerDate() const { return RtaxPayerDate; }
    void SetRtaxPayerDate(const QString &v) { RtaxPayerDate = v; }

    // Setters that keep the context's invariants: an empty value becomes "0"; a newer
    // financial-statement type other than "0" also becomes CWBBLX.
    void SetCWBBLX_NEW(const QString &v);
    void SetGRDZHHHQYGRSDSLX(const QString &v);
    void SetGRDZHHHQYGRSDSSRZE(const QString &v);
    void SetGRDZHHHQYGRSDSYSSDL(const QString &v);
    void SetTZZBZFYKCE(const QString &v);
    void SetQYDZ(const QString &v) { QYDZ = v; }
    void SetQYHYLB(const QString &v) { QYHYLB = v; }
    void SetQYDH(const QString &v) { QYDH = v; }
    void SetRtpDate(const QString &v) { RtpDate = v; }
    void SetPartnerInfo(std::vector<TPartner> v) { PartnerInfo = std::move(v); }
    void SetEnsureInfo(std::vector<TEnsure> v) { EnsureInfo = std::move(v); }

    // ---- loading from the main database
    // Reloads the whole context for the taxpayer; see the loader for the answer's meaning. Raises
    // db::Error when the taxpayer's data cannot be read.
    bool GetCSH_DATAFromDB(const QString &taxpayerId);
    // A lighter load of the identity and classification columns: false when the taxpayer has no
    // row; raises db::Error when it cannot be read.
    [[nodiscard]] bool fnbGetInitInfo(const QString &taxpayerId);
    void GetCSH_DATA_Mmbb_BitFromDB(const QString &) {}

    // ---- import of the bureau's initialisation file (TInitFileImport does the work)
    // Imports <QYBH>_csh.dat into the taxpayer tables in one transaction on AC_Sys and leaves the
    // imported values in this context; true when committed. On false the database and this
    // context are as they were before the call; InitFileRefusal then says why the file was
    // refused, where it was (empty otherwise).
    [[nodiscard]] bool GetCSH_DATA(const QString &path);
    QString InitFileRefusal;
    // Deletes a taxpayer's initialisation rows in one transaction: all of them or none.
    [[nodiscard]] bool DelCSH_DATA(const QString &taxpayerId);

    // An assessed stamp-tax item line of the file: MS_TYPE, MS_NAME, MS_INITEM, MS_INNAME,
    // TST_INRATE, MS_OUTITEM, MS_OUTNAME, TST_OUTRATE, DSI_BIT.
    struct TYHSHDSBXX {
        QString MS_TYPE, MS_NAME, MS_INITEM, MS_INNAME, TST_INRATE, MS_OUTITEM, MS_OUTNAME, TST_OUTRATE, DSI_BIT;
    };
    // An aggregated stamp-tax item line: BTI_ID, BTI_NAME, DSI_BIT.
    struct TYHSHZSBXX {
        QString BTI_ID, BTI_NAME, DSI_BIT;
    };
    // Split an item line at its commas into the record. Every piece that ends at a comma fills the
    // next field up to the last-but-one; the text after the last comma fills the last field only
    // when the line has exactly one comma fewer than the record has fields and that text is not
    // empty. Fields the line does not fill keep the record's previous values.
    static bool fnbGetYHSHDSBXXRec(const QString &line, TYHSHDSBXX &rec);
    static bool fnbGetYHSHZSBXXRec(const QString &line, TYHSHZSBXX &rec);

    // ---- class methods
    // Removes `path` when it is there; false with qx::lastWriteCause() when the system refuses.
    [[nodiscard]] static bool DeleteExistFile(const QString &path);
    static QDate GetLastDay(const QDate &date);
    static void pSetLog(const QString &) {}
    static void GetDateFormatStr(const QString &, const QString &) {}
    // The file container (see FileContainer.cpp).
    [[nodiscard]] static bool CompressFiles(const QStringList &files, const QString &target);
    [[nodiscard]] static bool DecompressFiles(const QString &source, const QString &folder);

    // ---- members (public where other libraries read them directly)
    QString RTPLEVYTYPE, EXISTFZJG, UserID, RtpType, QYLX, CWBBLX, QYBH, QYMC, CYL, SWDJZH, SDSSBFS, SDSYJBZ,
        SDSYJJE, YHSSBFS;
    double QZD = 0, SDSJMLJ = 0;
    int sfxxwl = 0, qysdssblx = 0, qysdshjlx = 0;
    int QYSDSYJ_ZJGYFTBL = 0, QYSDSYJ_ZYCZJZFPBL = 0, QYSDSYJ_FJJGFTBL = 0;
    QStringList ESaleCodes, ESaleNames;
    // Assessed stamp-tax items: MS_TYPE, MS_NAME, MS_INITEM, MS_INNAME, TST_INRATE, MS_OUTITEM,
    // MS_OUTNAME, TST_OUTRATE, DSI_BIT.
    QStringList StampHD[9];
    // Aggregated stamp-tax items: BTI_ID, BTI_NAME, DSI_BIT.
    QStringList StampHZ[3];
    QString RtaxPayerDate, CWBBLX_NEW, GRDZHHHQYGRSDSLX, GRDZHHHQYGRSDSSRZE,
        GRDZHHHQYGRSDSYSSDL, TZZBZFYKCE, QYDZ, QYHYLB, QYDH, RtpDate;
    std::vector<TPartner> PartnerInfo;
    std::vector<TEnsure> EnsureInfo;
    std::vector<Torginfo> SubOrgs;
    Torginfo MainOrg;

    // Clears the fourteen item lists.
    void clearItemLists();
};

}  // namespace qx::common
