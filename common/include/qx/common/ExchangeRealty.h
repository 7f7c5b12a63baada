#pragma once
// The real-estate messages of the bureau exchange: the issued, voided and queried real-estate
// invoices (A101, A102, A132), the projects, houses and buyers (A104, A105, A130, A131, A134) and
// the development cost declarations (A107, A137). Each request owns its answer object; the
// factory of ExchangeMessages.h makes them by code with the invoice context, and the
// network-invoicing synchronisation makes A130, A131 and A137 with explicit ids.
//
// Answers read their records as ExchangeReport.h describes: required fields throw when missing
// (the receipt then ends with "接收报文异常"), optional fields are trimmed and empty when missing,
// amounts are "0.00" when missing.
#include "qx/common/ExchangeReport.h"
#include "qx/common/InvoiceRecords.h"

#include <QDateTime>
#include <memory>

namespace qx::common {

// ---- Result records ---------------------------------------------------------------------------

// One issued invoice as the bureau recorded it (B101); result "90000000": accepted.
struct KPResult {
    QString oriTraNo, traNo, zicInvoicecode, culStartnum, culSumrmb, culInvoicedate, culBankcode, result, remark,
        settleflag;
};
// One voided invoice (B102); result "90000000": voided.
struct ZFResult {
    QString oriTraNo, traNo, zicInvoicecode, culStartnum, result, remark;
};
// One house whose buyer data the bureau saved (B104); the two middle texts stay empty.
struct THouseResult {
    QString rrirhhouseid, rririd, reserved1, reserved2, result, remark;
};
// One old-system invoice registered or removed for a house (B105).
struct TOLDINVResult {
    QString oriTraNo, traNo, rririd, rrirhhouseid, zicInvoicecode, culStartnum, culSumrmb, culInvoicedate, result,
        remark, settleflag;
};
// The buyer data of one house sent with A104.
struct Rec_UPDATE_HOUSES {
    QString UPDATETYPE;  // "1" a house not sold yet and every imported buyer row, "2" otherwise
    QString RRIR_ID, RRIRH_HOUSEID, RRIRH_CONTRACTNO, RRIRH_BUYERTYPE, RRIRH_BUYERCERTTYPE, RRIRH_BUYERCERTNO,
        RRIRH_BUYERNAME, RRIRH_TOTALPRICE, RRIRH_CIDCODE, RRIRH_OLDINVOICEFLAG;
};
// The information of one project (B134); rrirDate as "YYYY-MM-DD".
struct T_R_REALREG_EXT {
    QString rrirDate, rrirName, rrirId, rriruses, rrirusesname, bcName, bcId, rrirBuildarea, rrirSaledBuildarea,
        soldTotalarea, soldTotalploidy, soldTotalhousefund, issuedInvoiceCount, rrirStatus, rrirStatusName,
        rrirSubid, rrirSubname;
};

// ---- Answers ----------------------------------------------------------------------------------

// An answer that reads one Record per TaxInfo; Code tells apart answers of the same record type.
template <class Record, int Code>
class TRealtyAnswer : public TReceiveReport {
public:
    using TReceiveReport::TReceiveReport;
    bool Receive(const QString &answerText, QString &errorText) override;
};

extern template class TRealtyAnswer<KPResult, 101>;
extern template class TRealtyAnswer<ZFResult, 102>;
extern template class TRealtyAnswer<THouseResult, 104>;
extern template class TRealtyAnswer<TOLDINVResult, 105>;
extern template class TRealtyAnswer<REALTY_COST, 107>;
extern template class TRealtyAnswer<Rec_R_REALREG, 130>;
extern template class TRealtyAnswer<Rec_R_REALREG_HOUSES, 131>;
extern template class TRealtyAnswer<TCN_UPINVOICEINFO, 132>;
extern template class TRealtyAnswer<T_R_REALREG_EXT, 134>;
extern template class TRealtyAnswer<REALTY_COST, 137>;

using TReport_B101 = TRealtyAnswer<KPResult, 101>;           // Return not read; every TaxInfo a record
using TReport_B102 = TRealtyAnswer<ZFResult, 102>;           // stops on a non-success Return
using TReport_B104 = TRealtyAnswer<THouseResult, 104>;       // Return not read; every TaxInfo a record
using TReport_B105 = TRealtyAnswer<TOLDINVResult, 105>;      // non-success documents skipped
using TReport_B107 = TRealtyAnswer<REALTY_COST, 107>;        // stops on a non-success Return
using TReport_B130 = TRealtyAnswer<Rec_R_REALREG, 130>;      // head copied; every TaxInfo a record
using TReport_B131 = TRealtyAnswer<Rec_R_REALREG_HOUSES, 131>;  // Return not read
using TReport_B132 = TRealtyAnswer<TCN_UPINVOICEINFO, 132>;  // head copied
using TReport_B134 = TRealtyAnswer<T_R_REALREG_EXT, 134>;    // head copied
using TReport_B137 = TRealtyAnswer<REALTY_COST, 137>;        // stops on a non-success Return

// ---- Requests ---------------------------------------------------------------------------------

// A request paired with its answer object of type Answer.
template <class AnswerType>
class TRealtyRequest : public TSendReport {
public:
    TRealtyRequest(const QString &name, TInvoiceTrans *invoiceTrans) : TSendReport(name, invoiceTrans) {
        SetAnswerObject(std::make_unique<AnswerType>(answerName(name), invoiceTrans));
    }
    TRealtyRequest(const QString &name, const QString &rtpid, const QString &cidcode)
        : TSendReport(name, rtpid, cidcode) {
        SetAnswerObject(std::make_unique<AnswerType>(answerName(name), rtpid, cidcode));
    }
    AnswerType *Answer() const { return TSendReport::Answer<AnswerType>(); }

private:
    // The answer's code: the request's with "B" for "A" ("A130" -> "B130").
    static QString answerName(const QString &name) { return QString(name).replace(0, 1, QLatin1Char('B')); }
};

// Issued invoices (normal issue, reversal, re-entered stubs): the request list holds
// TCN_UPINVOICEINFO records, each with at least one item; initData throws ExchangeError for a
// record without items.
class TReport_A101 : public TRealtyRequest<TReport_B101> {
public:
    TReport_A101(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;
};

// Voided invoices: the request list holds TCN_UPINVOICEINFO records; the house fields come from
// each record's first item (initData throws ExchangeError for a record without items).
class TReport_A102 : public TRealtyRequest<TReport_B102> {
public:
    TReport_A102(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;
};

// Buyer data of houses: the request list holds Rec_UPDATE_HOUSES records.
class TReport_A104 : public TRealtyRequest<TReport_B104> {
public:
    TReport_A104(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;
};

// An invoice issued by the old system, registered ("1") or removed ("2") for a house.
class TReport_A105 : public TRealtyRequest<TReport_B105> {
public:
    TReport_A105(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;
    QString HouseId, ProjectId, InvoiceCode, InvoiceNumber, OptType;
};

// A development cost declaration: the request list holds one REALTY_COST record.
class TReport_A107 : public TRealtyRequest<TReport_B107> {
public:
    TReport_A107(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;
};

// The projects, page by page (set the head's CurrentPage, PageCount, PageRows, RowCount).
class TReport_A130 : public TRealtyRequest<TReport_B130> {
public:
    TReport_A130(const QString &name, TInvoiceTrans *invoiceTrans);
    TReport_A130(const QString &name, const QString &rtpid, const QString &cidcode);
    void CreateBusinessContent() override;
    QString ProjectId, ProjectName, QueryType;
};

// One project's houses with their invoices.
class TReport_A131 : public TRealtyRequest<TReport_B131> {
public:
    TReport_A131(const QString &name, TInvoiceTrans *invoiceTrans);
    TReport_A131(const QString &name, const QString &rtpid, const QString &cidcode);
    void CreateBusinessContent() override;
    QString ProjectId;
};

// The real-estate invoices the bureau holds, page by page. Query kinds: "1" reversal list, "2"
// void list, "3" reprint list, "4" invoice use query.
class TReport_A132 : public TRealtyRequest<TReport_B132> {
public:
    TReport_A132(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;
    QString QueryType, InvoiceDateFrom, InvoiceDateTo, InvoiceCode, NumberFrom, NumberTo, InvoiceUser,
        InvoiceType, SumCompareType, Sum, ProjectId, DoorId, LicenseNo, ContractNo;
    // The date bounds as the bureau reads them: "yyyy-mm-dd 00:00:00.0 CST" and the given time
    // "yyyy-mm-dd hh:mm:ss.0 CST".
    static QString firstDateBound(const QDate &date);
    static QString lastDateBound(const QDateTime &time);
};

// The information of projects, page by page.
class TReport_A134 : public TRealtyRequest<TReport_B134> {
public:
    TReport_A134(const QString &name, TInvoiceTrans *invoiceTrans);
    void CreateBusinessContent() override;
    QString ProjectId, ProjectName;
};

// The cost declarations the bureau holds for a project.
class TReport_A137 : public TRealtyRequest<TReport_B137> {
public:
    TReport_A137(const QString &name, TInvoiceTrans *invoiceTrans);
    TReport_A137(const QString &name, const QString &rtpid, const QString &cidcode);
    void CreateBusinessContent() override;
    QString ProjectId;
};

// The real-estate rows of the message factory: a request with its answer or a lone answer
// object for the codes of the real-estate screens; none for any other code.
std::unique_ptr<BaseReport> MakeRealtyReport(const QString &code, TInvoiceTrans *invoiceTrans);

}  // namespace qx::common
