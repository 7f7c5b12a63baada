#pragma once
// Stateless services on the main database and small text, number and date helpers that the
// returns share. Database methods catch their own errors and answer a neutral value.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QSet>
#include <cstdint>

namespace qx::common {

struct TRTP_SYSPARA {
    QString RTP_ID, CST_NAME, CST_VALUE, CST_MEMO;
};

// One saved declaration.
struct D_TaxKindRec {
    QString DH_SBFS;       // filing kind
    QString UPLOADFILE;    // saved file
    QString DT_ID;         // declaration id
    QString Btk_ID;        // tax kind
    QString DT_BANCHID;    // batch id
    QString DH_SENDSIGN;   // send flag
    int HJXZ = -1;         // settlement nature
    QString ZBTAX_DATE;    // declaration date
    QString RTP_ID;        // taxpayer
    QString DT_LEVYTYPE;   // report type
    QString DH_BEGINDATE;  // period start
    QString DH_ENDDATE;    // period end
    double DH_TOTAL = 0;   // total
    int DH_QYSDSSBFS = -1; // prepayment filing kind
    QString EXIST_FZJG;    // branch flag
    QString Other;         // one further text
    QString RTN_ID;        // partner id
};

struct D_YJCS {
    QString DT_ID, DT_LEVYTYPE, SDSSBBZ, EXIST_FZJG;
    int qysdssblx = 0;
    QString ZBTAX_DATE;
};

struct D_QSCS {
    QString DT_ID;
    int QEQS_RTP_TYPE = 0;
    QString EXIST_FZJG;
};

struct TCellHelp {
    QString F1, F2, F3, F4, F5, F6, F7;
};

struct Thashword {
    QString After;   // text after the last separator
    QString Before;  // text before the first separator
};

class TCommonClass {
public:
    TCommonClass() = delete;

    // ---- counters and named values (C_SYSPARA)
    // The declaration-id counter: answers the old value as 15 digits and stores value plus one.
    // Raises db::Error (the counter unchanged) when it cannot be read or advanced.
    static QString fGetDT_ID();
    // Advances the counter `name` and answers the new value. Raises db::Error, the counter
    // unchanged, when it cannot be read or written, is missing or holds no number.
    static int64_t fGetNextKeyID(const QString &name);
    // The value of the named row as a number (0 when there is none) or as it stands (empty when
    // there is none). A value that cannot be read raises db::Error: it is never taken for an
    // empty setting.
    static int64_t fGetKeyID(const QString &name);
    static QString fGetKeyStr(const QString &name);

    // ---- per-taxpayer parameters (C_RTPSYSPARA)
    // True and the value filled when the taxpayer has the parameter, false when he has none;
    // raises db::Error when it cannot be read.
    [[nodiscard]] static bool fGetRtpSysParaValue(TRTP_SYSPARA &rec);
    // Inserts the parameter when the taxpayer has none of that name (an existing one is kept), or
    // sets its value. A write that fails raises db::Error for the caller to say.
    static void PSetRtpSysParaValue(const TRTP_SYSPARA &rec);
    static void fUpDateRtpSysParaValue(TRTP_SYSPARA &rec);

    // ---- saved declarations and batches
    // The look-ups below answer what the data holds (an empty batch id, false for "no such row");
    // a read that fails raises db::Error for the caller to say, never such an answer.
    static QString fGetBatch_ID(const QString &taxpayerId);
    [[nodiscard]] static bool fGetIfExp(const QString &taxpayerId);  // true when no batch is open
    [[nodiscard]] static bool fGetIfExp(const QString &taxpayerId, const QString &taxKind, const QString &batchId, D_TaxKindRec &rec);
    [[nodiscard]] static bool fGetIfExp(const QString &taxpayerId, const QString &taxKind, const QString &batchId, D_TaxKindRec &rec,
                          const QString &partnerId);
    [[nodiscard]] static bool fGetIfExp(const QString &declarationId, D_TaxKindRec &rec);
    [[nodiscard]] static bool FGet_HJXZ(D_TaxKindRec &rec);
    [[nodiscard]] static bool FGet_YJXZ(D_YJCS &rec);
    [[nodiscard]] static bool FGet_QSXZ(D_QSCS &rec);

    // ---- templates
    // False when the kind and report type name no template; raises db::Error when it cannot be read.
    [[nodiscard]] static bool fGetCellFileNmae(const QString &taxKind, const QString &levyType, QString &fileName);
    // One delete statement (":KEYFIELD" parameter) and one key-field name per sheet of the template.
    [[nodiscard]] static bool fGetDELSQL(QStringList &statements, QStringList &keys, const QString &templateFile);

    // ---- help lines of return sheets
    static bool fGetHelpContent(TCellHelp &help, const QString &line, const QString &separator);
    static bool fGetTargetCell(TCellHelp &help, const QString &text, const QString &separator);
    static bool fSetHelpContent(QStringList &cells, QStringList &texts, QStringList &targets, const QString &fileName);
    static bool fGetHashword(Thashword &word, const QString &text, const QString &separator);

    // ---- texts, numbers, dates
    static void fReplaceStr(QString &text, const QString &search, const QString &replacement);
    [[nodiscard]] static bool fbGetStrList(QStringList &list, const QString &text, int count, const QString &filler);
    static bool fbGetStrToList(QStringList &list, const QString &text, const QString &separator);
    static QString fsGetCurrentVersion(const QString &iniPath);
    // Rounds away from zero to the next step of `digits` decimals unless already whole at that scale.
    static double DRound(double x, int digits);
    [[nodiscard]] static bool fCheckDateFormat(const QString &text, QChar separator);
    static QDate DateBeginOfMonth(const QDate &d);
    static QDate DateEndOfMonth(const QDate &d);

    // ---- business-tax differential levy lookups (empty text when not found)
    static QString GetCEZS_YSXMIdByMC(const QString &name);
    static QString GetCEZS_YSXMMCById(const QString &code);
    static QString GetCEZS_KCXMIdByMC(const QString &name);
    static QString GetCEZS_KCXMMCById(const QString &id);
    static QString GetCEZS_SYSMIdByMC(const QString &name);
    static QString GetCEZS_SYSMMCById(const QString &id);
    static QString Get_CEZS_PZZLIdByMC(const QString &name);
    static QString Get_CEZS_PZZLMCById(const QString &id);
    static QString Get_CEZS_YSXMMC(const QString &taxpayerId);
    static QString Get_CEZS_SYSMMC(const QString &taxpayerId, const QString &itemCode);
    static QString Get_CEZS_KCXMMC(const QString &deductItem);
    static QString Get_CEZS_PZZLMC();
    static QString Get_CEZS_YSXMMC_1(const QString &taxpayerId);
    static QString Get_CEZS_SYSMMC_1(const QString &taxpayerId, const QString &itemCode);
    static QString Get_CEZS_KCXMMC_1(const QString &deductItem);
    static QString Get_CEZS_PZZLMC_1();
};

// Splits "yyyy-m-d", "yyyy.m.d" or "yyyy/m/d"; an invalid date when the text is not a date.
QDate CnStrToDate(const QString &text);
// The characters from `pos` up to the next delimiter (or the end); `pos` moves past the delimiter.
QString ExtractSubstr(const QString &text, int &pos, const QSet<QChar> &delimiters);
inline bool CharInSet(QChar c, const QSet<QChar> &set) { return set.contains(c); }

}  // namespace qx::common
