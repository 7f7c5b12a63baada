#pragma once
// The messages of the bureau exchange: each request TReport_A<nnn> writes its business document
// and owns the answer TReport_B<nnn> that reads the bureau's documents into result records; the
// factory makes messages by code for the invoice and real-estate screens.
//
// Result records hold the texts of the child elements of the same name of one TaxInfo; a
// sub-list exists only when the document has at least one such sub-element.
#include "qx/common/ExchangeReport.h"

#include <memory>
#include <optional>
#include <vector>

namespace qx::common {

// ---- Data request A111 and its answers ------------------------------------------------------

struct TUsRight {
    QString rightCode;
};
struct TB111Result {  // one network-invoicing operator
    QString MID, RTPID, MTYPE, MNAME, MTEL, MMOBILE, MEMAIL, MPWD, USERID;
    std::optional<std::vector<TUsRight>> rights;
};
struct TB112GrandsonList {
    QString TTCODE, ITCODE, MODELTYPE;
};
struct TB112ItemList {  // one approved invoice kind
    QString INVOICENO, INVOICENAME, VALUETYPE, MONTHNUM, INVOICEMETHOD;
    std::optional<std::vector<TB112GrandsonList>> grandsons;
};
struct TB112Result {  // the approval of one invoicing point
    QString RTPID, RTPNAME, RTPIDENTIFYID, CIDCODE, CIDNAME, BTOID, BTONAME, BUYERNAME, BUYERID, TOTALVALUE, SFYXLXKP,
        LXZGKPFS, LXLJKPXE, LXSJSCSX, WSFPSYZT;
    std::optional<std::vector<TB112ItemList>> kinds;
};
struct TB113Result {  // one number range bought
    QString OUTDATE, INVOICENO, INVOICECODE, INVOICENUMBER, INVOICESTARTNUM, INVOICEENDNUM, OPERATESTYLE, DEPOTCODE,
        INDEXCOUNT, SELLTYPE;
};
struct TB114Result {  // one range of the stock book
    QString rtpId, cidCode, invoiceNo, invoiceCode, invoiceStartNum, invoiceEndNum, invoiceNum, useFlag;
};
struct TB115Result {
    QString TTCODE, TTNAME;
};
struct TB116Result {
    QString ITCODE, ITNAME;
};
struct TB117Result {
    QString INVOICENO, CELLNO;
};
struct TB118Result {
    QString CELLNO, CELLNAME, IFWB, CELLTYPE, CELLFILE, CELLPOSINFO;
};
struct TB119Result {
    QString btiId, ttCode, itCode, ztCode, itIfSeatrns;
};
struct TB120Result {
    QString peccStatus;
};
struct TB121Result {
    QString cidCode, cidName;
};
struct TB123Result {
    QString invoiceCode;
};

// An answer whose records are read field by field from each TaxInfo.
template <class Record>
class TRecordAnswer : public TReceiveReport {
public:
    using TReceiveReport::TReceiveReport;
    bool Receive(const QString &answerText, QString &errorText) override;
};

// Instantiated once, in the library.
extern template class TRecordAnswer<TB111Result>;
extern template class TRecordAnswer<TB112Result>;
extern template class TRecordAnswer<TB113Result>;
extern template class TRecordAnswer<TB114Result>;
extern template class TRecordAnswer<TB115Result>;
extern template class TRecordAnswer<TB116Result>;
extern template class TRecordAnswer<TB117Result>;
extern template class TRecordAnswer<TB118Result>;
extern template class TRecordAnswer<TB119Result>;
extern template class TRecordAnswer<TB120Result>;
extern template class TRecordAnswer<TB121Result>;
extern template class TRecordAnswer<TB123Result>;

using TReport_B111 = TRecordAnswer<TB111Result>;
using TReport_B112 = TRecordAnswer<TB112Result>;
using TReport_B113 = TRecordAnswer<TB113Result>;
using TReport_B114 = TRecordAnswer<TB114Result>;
using TReport_B115 = TRecordAnswer<TB115Result>;
using TReport_B116 = TRecordAnswer<TB116Result>;
using TReport_B117 = TRecordAnswer<TB117Result>;
using TReport_B118 = TRecordAnswer<TB118Result>;
using TReport_B119 = TRecordAnswer<TB119Result>;
using TReport_B120 = TRecordAnswer<TB120Result>;
using TReport_B121 = TRecordAnswer<TB121Result>;
using TReport_B123 = TRecordAnswer<TB123Result>;

class TReport_A111 : public TSendReport {
public:
    // The answer code picks the answer object ("B111" … "B121", "B123"); any other code leaves
    // the request without one, and Send then answers false.
    TReport_A111(const QString &name, const QString &answerCode, TInvoiceTrans *invoiceTrans);
    TReport_A111(const QString &name, const QString &answerCode, const QString &rtpid, const QString &cidcode);
    // The factory's form: no answer code and no answer object.
    TReport_A111(const QString &name, TInvoiceTrans *invoiceTrans);

    void CreateBusinessContent() override;
    const QString &AnswerCode() const { return answerCode_; }

    // A lone answer object of a data request's answer code; none for a code outside the table.
    static std::unique_ptr<TReceiveReport> MakeAnswer(const QString &answerCode, TInvoiceTrans *invoiceTrans);
    static std::unique_ptr<TReceiveReport> MakeAnswer(const QString &answerCode, const QString &rtpid,
                                                      const QString &cidcode);

private:
    QString answerCode_;
};

// ---- Login A135 and password change A106 ----------------------------------------------------

// The login answer keeps two texts instead of a result list.
class TReport_B135 : public TReceiveReport {
public:
    using TReceiveReport::TReceiveReport;
    bool Receive(const QString &answerText, QString &errorText) override;
    QString LoginStatus;  // "90000000": the bureau accepted the user id and password
    QString Remark;       // the reason otherwise
};

class TReport_A135 : public TSendReport {
public:
    TReport_A135(const QString &name, const QString &rtpid, const QString &cidcode);
    TReport_A135(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;
    TReport_B135 *Answer() const { return TSendReport::Answer<TReport_B135>(); }

    QString UserId;
    QString Password;
};

struct TPWDResult {
    QString RTPID, MID, RESULT, MPWDNEW;  // RESULT "90000000": the bureau stored the new password
};
extern template class TRecordAnswer<TPWDResult>;
using TReport_B106 = TRecordAnswer<TPWDResult>;

class TReport_A106 : public TSendReport {
public:
    TReport_A106(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;

    QString RTPID;    // the taxpayer id
    QString MID;      // the operator's user id
    QString MPWD;     // the old password
    QString MPWDNEW;  // the new password
};

// ---- The factory ----------------------------------------------------------------------------

class T_ReportFactory {
public:
    // A new message of the code made with the invoice context (a request with its answer, or a
    // lone answer object); none for a code outside the table.
    static std::unique_ptr<BaseReport> GetReport(const QString &code, TInvoiceTrans *invoiceTrans);
};

}  // namespace qx::common
