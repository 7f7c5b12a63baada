#pragma once
// The common base of every form that shows one real-estate sales invoice ("销售不动产发票") on the
// print template "020": the sale and liquidated-damages invoices, the reversal, void and reprint
// forms and the stub re-entry form derive from it.
//
// It replaces the issue-form base's local save by an on-line issue: the invoice is first issued at
// the bureau with message A101, and only after the bureau's "90000000" for the message and for the
// invoice row are the number taken out of the local stock book and the invoice recorded against
// its house, in one transaction on the invoice database. No CN_UPINVOICEINFO row is written; the
// house's invoice list R_REALREG_HOUSESSUB is the only local record.
//
// The sheet is addressed by the data names of the position map cellpos/<template>.xml (PosMap).
//
// What a subclass overrides: PcellInit (after calling this one), clearCell, CreatePrec (the A101
// record), SaveInvoice (the exchange; bookLocally is the local step after the bureau's success),
// CheckCell, btnSaveClick, Cell_BBAllowMove, DropCellChange and SetReturnData (fill the sheet
// from the picked house and project).
//
// Pickers hand the form value copies (setPickedHouse, setPickedProject): the form never keeps a
// pointer into a picker, which frees itself after the pick.
#include "qx/common/InvoiceRecords.h"
#include "qx/invoice/InvoiceMakeOutParent.h"
#include "qx/realty/RealProjectPick.h"

#include <QString>
#include <memory>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <vector>

class QPushButton;

namespace qx::db {
class Connection;
}

namespace qx::common {
class TCellPos;
class TInvoiceTrans;
class TUserRight;
struct KPResult;
}  // namespace qx::common

namespace qx::realty {

// One row the local booking writes on a house's invoice list (TInvoiceCommonClass::SetHasInvoice).
struct TRealHouseMark {
    QString HouseId, InvoiceCode, Number, InvoiceType, Amount, Source, InvoiceDate, SettleFlag;
};

// The local booking of what the bureau is asked to do (issue, reverse, void or take a stub): the
// number out of stock and the house rows. The request is kept in the invoice database before it is
// sent (db::recordPendingAnswer, kind realRequestKind()), in a transaction of its own; the
// bureau's answer replaces it by the booking (kind realBookingKind()), which is cleared in the
// booking's own transaction. A kill or a failure at any step therefore leaves either a request
// the bureau has not answered (settled by asking the bureau, settleRealRequests) or a booking to
// be done again without asking the bureau again: "本地入账", or on its own when a form opens next.
struct TRealLocalBooking {
    QString KindCode, InvoiceCode, Number;
    bool WithHouse = true;  // false for a liquidated-damages invoice (it belongs to no house)
    QString HouseId, InvoiceType = QStringLiteral("0"), Amount, Source = QStringLiteral("2"), InvoiceDate,
                     SettleFlag;
    bool TakesStock = true;  // the number leaves stock (issue, reversal); a void or stub takes none
    QString StoreId;         // the stock room the number leaves
    std::vector<TRealHouseMark> Marks;
    // What the bureau was asked: kRealIssue (A101: issue or reversal), kRealStub (A101 of a stub,
    // its keyed date kept) or kRealVoid (A102).
    QString Op;
    // false while the bureau's answer is not known (the request was sent and may have been
    // recorded): the booking is then settled with the bureau first.
    bool Answered = true;
    qint64 PendingId = 0;  // its record in the invoice database; 0 when not recorded

    QString payload() const;
    [[nodiscard]] static std::optional<TRealLocalBooking> fromPayload(const QString &payload);
};

inline constexpr const char *kRealIssue = "issue";
inline constexpr const char *kRealStub = "stub";
inline constexpr const char *kRealVoid = "void";

// The steps of a real-estate save (for db::saveStep): the request kept, before it is sent; the
// bureau's answer received, before it is kept; the answer kept, before it is booked; inside the
// booking's transaction, before its commit.
inline constexpr const char *kRealStepRequestKept = "request kept";
inline constexpr const char *kRealStepAnswered = "answered";
inline constexpr const char *kRealStepAnswerKept = "answer kept";
inline constexpr const char *kRealStepBooking = "booking";
// The kinds of the records in the invoice database: a request without its answer, a booking.
QString realRequestKind();
QString realBookingKind();
// The outcomes of bookRealLocally besides 0 (booked) and the stock book's refusals 1..10.
inline constexpr int kRealBookHouseFailed = -1;
inline constexpr int kRealBookException = -2;
inline constexpr int kRealBookSourceFailed = -3;  // a reversed invoice could not be made valid again
inline constexpr int kRealBookDoneElsewhere = -4;  // its record was gone: booked by another form
// Books `booking` in one transaction on the invoice database: its pending record removed first
// (which decides: a record already gone was booked elsewhere and nothing is booked again), the
// number out of stock and the house rows. 0 when committed.
int bookRealLocally(db::Connection &conn, const TRealLocalBooking &booking);
// Books every booking still recorded as pending (a kill or a failure left them); answers those
// that still fail, oldest first.
std::vector<TRealLocalBooking> finishRealBookings(db::Connection &conn);
// Settles every request kept without the bureau's answer by asking the bureau for the invoices it
// holds of that code and number (A132): what the bureau holds becomes a booking made from what was
// sent (booked by finishRealBookings); a request the bureau does not hold is dropped and its number
// is free. False with the reason in `message` (a line of its own, then the exchange's failure)
// when the bureau could not be asked; the requests not yet settled stay. `settled` receives each
// request settled and whether the bureau held it.
[[nodiscard]] bool settleRealRequests(common::TInvoiceTrans *trans, QString &message,
                        std::vector<std::pair<TRealLocalBooking, bool>> *settled = nullptr);

class Tfm_InvoiceMakeOut_Real : public invoice::Tfm_InvoiceMakeOutParent {
    Q_OBJECT
public:
    Tfm_InvoiceMakeOut_Real(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    ~Tfm_InvoiceMakeOut_Real() override;

    // ---- state
    int InvoiceType = 0;                       // 0 issue, 1 reversal; sent as culInvoicetype
    std::unique_ptr<common::TCellPos> PosMap;  // named cells of Cell_BB
    // The issued invoices a list handed over (reversal: those to reverse; void, reprint: one), as
    // copies.
    std::vector<common::TCN_UPINVOICEINFO> SourceInvoices;
    std::optional<common::Rec_R_REALREG_HOUSES> HouseRec;  // the picked house, or none
    std::optional<common::Rec_R_REALREG> ProjectRec;       // the picked project, or none
    // A booking the bureau's success left undone locally (see RetryLocalBooking).
    std::optional<TRealLocalBooking> PendingBooking;
    // Whether the sheet shows the invoice of PendingBooking (this form's save left it pending),
    // rather than one an earlier save left.
    bool PendingOnSheet = false;
    // How the messages of a pending booking name what the bureau did and what must not be repeated.
    QString BureauAction = QStringLiteral("开具"), RepeatAction = QStringLiteral("开票");
    // The messages of a booking that failed, and of one that raised an error.
    QString BookingFailedText = QStringLiteral("出库失败！");
    QString BookingExceptionText = QStringLiteral("出库异常！");
    // Whether the form takes up the bookings other saves left pending when it opens (and so
    // refuses its own operation while one is pending); the reprint, which changes nothing, does not.
    bool TakesUpBookings = true;
    // Set when PRefresh could not prepare a next number: 开票 stays disabled.
    bool RefreshFailed = false;
    // Whether an issued invoice is recorded against the house of the sheet (false for the
    // liquidated-damages invoice, which belongs to no house and keeps the bureau's amount as text).
    bool BooksHouse = true;

    // "本地入账": shown only while a local booking is pending.
    QPushButton *btnRetryLocal = nullptr;

    // ---- the pickers' hand-over (value copies), then SetReturnData
    void setPickedHouse(const common::Rec_R_REALREG_HOUSES &house);
    void setPickedProject(const common::Rec_R_REALREG &project);
    // Fills the sheet from HouseRec and ProjectRec; the base does nothing.
    virtual void SetReturnData();
    // A picker's receiver: keeps copies of the project and (when one was picked) the house, then
    // SetReturnData.
    void acceptPick(const RealPick &pick);

    // The pre-check of real-estate invoices (also the navigation's and the reversal list's entry
    // test): false with the reason in `message`.
    [[nodiscard]] static bool prevCheck(common::TInvoiceTrans *trans, QString &message);

    void PsetFormInit() override;
    // The position maps of the form's sheets, from cellpos/<mapFile> (PsetFormInit calls it).
    virtual void createPosMaps(const QString &mapFile);
    void PcellInit() override;
    void PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                   common::TCN_UPINVOICEINFO_REPITEM *repItem) override;
    void clearCell() override;
    void SetCellLimitForText() override;
    void DropCellChange(int col, int row) override;
    // Declares the code cell of each drop cell of a sale's sheet: payment, area and price type.
    static void declareDropCodes(common::TCellPos &p);

    // The A101 record of the sheet.
    virtual common::TCN_UPINVOICEINFO CreatePrec();
    // The house's valid invoices, in stored order (what was read before a database error).
    virtual std::vector<common::Rec_R_REALREG_HOUSESSUB> GetHistoryCodeList(const QString &houseId);
    // The on-line issue: A101, then the local booking. True when both succeeded.
    [[nodiscard]] bool SaveInvoice() override;
    // How one exchange with the bureau ended: refused (or nothing sent), without an answer (the
    // bureau may have recorded it), or answered with success.
    enum class Sent { Refused, Unanswered, Done };
    // Keeps `request` (the booking as sent, Marks from houseMarks), runs `exchange`, and on the
    // bureau's success keeps the answer (the booking `exchange` completed) and books it. A request
    // that cannot be kept is not sent: the operator is told why. One left without an answer stays
    // pending (本地入账 settles it with the bureau). True when booked.
    [[nodiscard]] bool sendKept(TRealLocalBooking request, const std::function<Sent(TRealLocalBooking &booking)> &exchange);
    // One number out of the stock book (messages of the stock results); true when taken out.
    [[nodiscard]] bool InvoiceOutStore(const QString &kindCode, const QString &invoiceCode, const QString &number);
    // The local booking in one transaction; on failure it is kept in PendingBooking, 开票 is
    // disabled and 本地入账 offered. True when committed.
    [[nodiscard]] virtual bool bookLocally(const TRealLocalBooking &booking);
    // The house rows of the local booking, written in its transaction after the number left
    // stock: the invoice on its house (none when it belongs to none).
    virtual std::vector<TRealHouseMark> houseMarks(const TRealLocalBooking &booking);
    // Takes up what an earlier save left pending: requests without an answer are settled with the
    // bureau, bookings are booked now; one that still fails is kept in PendingBooking. True when
    // none is left pending.
    [[nodiscard]] bool takeUpPendingBookings();
    // Runs the pending local booking again (no message to the bureau), or, for a request the
    // bureau has not answered, settles it with the bureau first. True when done. An invoice the
    // bureau issued is still to be printed: the operator is told so and offered the print.
    [[nodiscard]] bool RetryLocalBooking();
    // After 本地入账 booked `booking`: an issued invoice (not a void or a stub re-entry) has not been
    // printed. The operator is told, and offered the print as after an issue when the sheet shows
    // it (with the bureau's date, amount and 2-D code), else pointed to the reprint.
    void offerPrint(const TRealLocalBooking &booking);
    // What became of the form's own request left without an answer, once settled with the bureau.
    enum class Settled { None, Freed, Held, Failed };
    // Settles the form's own request left without an answer (none: None): the bureau did not hold
    // it (Freed: its number is free and the save may go on), held it (Held: it is booked), or
    // could not be asked or the booking failed (Failed, after the message).
    Settled settleOwnRequest();
    // Before a save: settles the form's own request left without an answer. True when the save
    // may go on; after a request the bureau held, says so and goes on as after a save
    // (bookingCompleted).
    [[nodiscard]] bool goOnAfterOwnRequest();
    // What the form does once what the bureau did is booked through 本地入账 or a settled request,
    // as after its own save: the issue forms prepare the next number (PRefresh, with its pre-check
    // of the number section). Forms whose operation needs no number of the section override it, so
    // that a completed booking never ends on that pre-check's refusal.
    virtual void bookingCompleted();
    // Whether 开票 may be pressed: no answered booking waits and the next number was prepared. A
    // request without an answer does not stop it: the save settles it first.
    [[nodiscard]] bool savesAllowed() const;

    // Ends the cell edit, recalculates and moves one row down.
    void beforeSave();
    // Reloads the context, empties the sheet and prepares the next number, or shows why not and
    // disables 开票.
    void PRefresh();

    void Cell_BBAllowMove(QObject *sender, int oldCol, int oldRow, int newCol, int newRow, int &approve) override;
    void Cell_BBEditFinish(QObject *sender, QString &text, int &approve) override;
    void btnSaveClick() override;
    void btnCloseClick();

    // Shared pieces of the subclasses' exchanges.
    // The reply of a bureau answer: false after the Part's message for a failed send, a refused
    // message, an empty result list or a refused invoice; true with the first row otherwise.
    [[nodiscard]] static bool readIssueAnswer(bool sent, const QString &code, const QString &message, const QString &error,
                                const std::vector<const common::KPResult *> &rows, common::KPResult &row,
                                const QString &refusal);
    // Sends `record` with A101 and reads the first answer row into `row`; anything but Done after
    // readIssueAnswer's message (`refusal` starts the refused-invoice texts); raises on an error
    // on the way.
    Sent sendIssue(const common::TCN_UPINVOICEINFO &record, const QString &refusal, common::KPResult &row);
    // The sheet after the bureau's answer: amount, date and the 2-D code picture.
    void applyIssueAnswer(const common::KPResult &row, bool amountAsText = false);

protected:
    // The invoice amount of the sheet as text, "0.00" when blank.
    QString amountText(const QString &name) const;
    // Whether the named cell is the one at (col, row).
    [[nodiscard]] bool isNamed(const QString &name, int col, int row) const;
    // Shows or hides 本地入账 and enables 开票 by the state.
    void updateButtons();
    // The local booking's outcome told to the operator; keeps the booking pending when it failed.
    // True when it is booked (here or, as its record shows, elsewhere).
    [[nodiscard]] bool bookingDone(const TRealLocalBooking &booking, int result);
};

// Two decimals of a money text or number, as the remark and the messages write amounts.
QString realMoneyText(qint64 units);
// A money text in whole 1/10000 yuan (rounded); 0 for a blank or unreadable text.
qint64 realMoneyUnits(const QString &text);

}  // namespace qx::realty
