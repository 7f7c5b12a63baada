#pragma once
// The bureau's real-estate register in the simulated exchange service: projects with their houses
// and the invoices of each house, the real-estate invoices issued on line, and the development
// cost declarations. Installing it adds the handlers of the real-estate messages to a simulator:
//
//   A101 issue (records each invoice, answers the 2-D code text and the settle flag, books it
//   against the house of its first item, a reversal marks the invoices it reverses), A102 void (a
//   voided reversal gives its invoices back), A104 buyer data, A105 old-system invoices of a
//   house, A107 cost declaration, A130 projects (paged), A131 a project's houses, A132 issued
//   invoices (filtered and paged; each list kind offers the invoices it may act on; dates in
//   either form), A134 project information (paged), A137 a project's cost declarations.
//
// It checks what the bureau checks of a request. Every message from a channel or for a taxpayer
// the bureau does not know is refused as a whole (the answer's return state), and so is a house
// list or cost history of a project that is not the sender's. An invoice row, house or
// declaration is refused in its own result (a code other than "90000000" and a remark) when it
// names a project, house or invoice that is not the sender's, or when its state or amount does
// not allow it: an invoice code and number issued before, a sale above what the house has left,
// a reversal whose source invoices are unknown, voided, reversed already, of another house or of
// another amount, a void of an invoice voided or reversed, a total price that is no amount or is
// below what the house has been invoiced, a house kept at another invoicing point, an old-system
// invoice registered already. Lists hold the sender's records only. A refusal changes nothing.
//
// The register lives as long as any handler does, so it may go before the simulator stops.
#include "qx/bureau/ExchangeSimulator.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <vector>

namespace qx::bureau {

struct RealtyHouseInvoice {
    QString invoiceCode, number, invoiceType, sum, source, date /* YYYYMMDD */, settleFlag;
};

struct RealtyHouse {
    QString houseId, projectId, projectName, licenseNo, licenseName, doorId, houseUse, houseUseName, buildArea,
        usedArea, contractNo, buyerType, buyerCertType, buyerCertNo, buyerName, totalPrice, oldInvoicePrice,
        uninvoicePrice, saleStatus, oldInvoiceFlag, cidCode;
    std::vector<RealtyHouseInvoice> invoices;
};

struct RealtyProject {
    QString indexId, id, name, rtpId, rtpName, rtpIdentifyId, address, bcId, bcName, status, statusName, subId,
        subName, useOldFlag;
    QString registerDate;  // YYYYMMDD
    QString uses, usesName, buildArea;
    QStringList formerTaxpayers;  // taxpayer ids
    // The former taxpayers' names and identification numbers, by the position of their ids
    // (missing or empty ones are sent empty).
    QStringList formerNames, formerIdentifyIds;
};

// An invoice the former system issued, as the bureau's records hold it: A105 answers its amount
// and date when a developer registers it for a house.
struct RealtyOldInvoice {
    QString invoiceCode, number, sum, date /* YYYYMMDD */;
};

// One cost declaration: 63 item values, 54 earlier values.
struct RealtyCost {
    QString projectId, projectName, beginDate, endDate, state, userId;
    QStringList items, history;
};

// An invoice issued on line, as the client sent it: the TaxInfo's leaf fields, its items and
// its source invoices (each a map of leaf fields).
struct RealtyIssuedInvoice {
    std::map<QString, QString> fields;
    std::vector<std::map<QString, QString>> items, sources;
    QString taxpayer;  // the sender (the request's RtpId)
    bool voided = false;
    bool reversed = false;  // a later reversal names it
    QString field(const QString &name) const;
};

class RealtyExchange {
public:
    // Installs the handlers of the real-estate messages on `sim`.
    explicit RealtyExchange(ExchangeSimulator &sim);
    ~RealtyExchange();

    void addProject(const RealtyProject &project);
    void addHouse(const RealtyHouse &house);
    void addCost(const RealtyCost &cost);
    // The channel identity the client must present (the simulator's; QxClient.ini's development
    // values by default) and a taxpayer known besides the developers of the projects.
    void setChannel(const QString &channelId, const QString &password);
    void addTaxpayer(const QString &taxpayerId);
    void addOldInvoice(const RealtyOldInvoice &invoice);
    void clear();
    // From now on every invoice row of `messageCode` ("A101" or "A102") is refused with this result
    // code and remark (the message itself succeeds); an empty result code switches it off.
    void refuseRows(const QString &messageCode, const QString &result, const QString &remark);

    // The register as it stands (projects, houses, costs, issued invoices, ...), and the register
    // put back to such a copy: a test takes the bureau back to a moment of a run.
    struct Register;
    std::shared_ptr<const Register> copyRegister() const;
    void putBack(const Register &copy);

    std::vector<RealtyIssuedInvoice> issuedInvoices() const;
    std::vector<RealtyHouse> houses(const QString &projectId) const;
    std::vector<RealtyCost> costs(const QString &projectId) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

// The sample taxpayer's demonstration register: project XM0001 with two houses not sold and one
// cost declaration; project XM0003 with a former taxpayer, a house with its buyer and a house with
// an invoice of the former system, and cost declarations of two quarters; project XM0004 of a
// state the picker leaves out; and two invoices of the former system on record
// (code 23301, numbers 00000001 and 00000002).
void addRealtySampleData(RealtyExchange &realty);

// The data requests of a complete network-invoicing synchronisation for the sample taxpayer
// 33010001 at invoicing point "01": operator B0001 (password 123456) in normal state, its
// approval with two invoice kinds, a bought range, the stock ranges, code tables, print
// templates, the class map, the violation status, invoicing points and old invoice kind codes.
void addNetSyncSampleData(ExchangeSimulator &sim);

}  // namespace qx::bureau
