#pragma once
// The sheet object of a stub-record entry: one template workbook shown on one sheet control, read
// and written field by field through the positions of the template's layout (StubLayouts.h). It
// sets the sheet up, checks what was keyed, shows a stored invoice, compares a voided reversal with
// its source invoice, negates and clears. It works on the control's operation set, so checks and
// loads run without a screen.
#include "qx/invoice/stubrecord/StubLayouts.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace qx::cell {
class SheetOps;
}
namespace qx::common {
class TInvoiceTrans;
}
namespace qx::db {
class Connection;
}

namespace qx::invoice {

// The place of one field: column and row from 1, sheet from 0; column 0: the template has no such field.
struct TCellInfo {
    int Col = 0;
    int Row = 0;
    int Sheet = 0;
    bool operator==(const TCellInfo &) const = default;
};

enum class StubEntry { First, Second };

class TInvoiceCell {
public:
    // Keeps the arguments, copies the context's texts and lists, and opens the template's
    // workbook into `cell` (a warning when it is missing; the object is made all the same).
    TInvoiceCell(cell::SheetOps &cell, const QString &templateCode, common::TInvoiceTrans *trans, int mode,
                 const QString &invoiceType, StubEntry entry);
    virtual ~TInvoiceCell();
    TInvoiceCell(const TInvoiceCell &) = delete;
    TInvoiceCell &operator=(const TInvoiceCell &) = delete;

    // Show properties, limits, lists and defaults, then the input types.
    void CellInit();
    void SetCellShowProperty();

    // ---- set-up, checks, loading, values (the template's steps)
    virtual void SetCellReadOnly();
    virtual void SetCellMaxText();
    virtual void SetCellInitData();
    virtual void CellInputCheck_IfMustInputFieldIsNotNull(QStringList &messages);
    virtual void CellInputCheck_IfInputSubIsFull(QStringList &messages);
    virtual void CheckInputAndOffSetInvoice_sub_main(const QString &fileCode, QStringList &messages);
    virtual void CheckInputAndOffSetInvoice_sub_js(const QString &fileCode, QStringList &messages);
    virtual void CheckInputAndOffSetInvoice_sub_dd(const QString &fileCode, QStringList &messages);
    virtual void QueryAndShowInvoice_main(const QString &fileCode);
    virtual void QueryAndShowInvoice_js(const QString &fileCode);
    virtual void QueryAndShowInvoice_dd(const QString &fileCode);
    // The ordered input checks: gates, field rules, the template's fields and rows, the payer's id,
    // the duplicate last; then the template's own party ids. Lines are appended, never removed.
    virtual void CellInputCheck(QStringList &messages);
    virtual void QueryAndShowInvoice(const QString &code, const QString &number);
    virtual void CheckInputAndOffSetInvoice(const QString &code, const QString &number, QStringList &messages);
    virtual void ClearInputInfo();
    virtual void SetCellMinus(int flag);
    virtual void SetNegativeValue();

    // ---- sub-checks of CellInputCheck; each answers whether the check goes on
    [[nodiscard]] bool CellInputCheck_IfHavedUseableInvoice(QStringList &messages);
    [[nodiscard]] bool CellInputCheck_IfHavedLocked(QStringList &messages);
    [[nodiscard]] bool CellInputCheck_IfSysDateLessLockDate(QStringList &messages);
    [[nodiscard]] bool CellInputCheck_IfSysDateLessCurUnbindLockDate(QStringList &messages);
    [[nodiscard]] bool CellInputCheck_IfInputInvoiceInStoreBook(QStringList &messages);
    [[nodiscard]] bool CellInputCheck_IfInputInvoiceInUsedList(QStringList &messages);
    void CellInputCheck_IfInputMakeOutDateLessCurUnbindLockDate(QStringList &messages);
    void CellInputCheck_IfInputMakeOutDateLessLastMakeOutDate(QStringList &messages);
    void CellInputCheck_IfSumAmtOverLimitSumAmt(QStringList &messages);
    void CellInputCheck_CheckPayCode(QStringList &messages);
    void CellInputCheck_Duplicate(QStringList &messages);
    // The party ids (and the tax rate of 013) of the templates that have them.
    void CellInputCheck_CheckPartyIds(QStringList &messages);
    static void CellInputCheck_FieldIsNull(QStringList &messages, const QString &value, double number,
                                           const QString &kind, const QString &fieldName, const QString &entry);
    static void CheckInputAndOffSetInvoice_IfEquals_String(const QString &fieldName, const QString &a,
                                                           const QString &b, QStringList &messages);
    static void CheckInputAndOffSetInvoice_IfEquals_Double(const QString &fieldName, double a, double b,
                                                           QStringList &messages);

    // ---- fields by slot
    TCellInfo position(StubField f) const;
    TCellInfo position(StubItem f, int index) const;
    QString text(StubField f) const;
    double number(StubField f) const;
    QString text(StubItem f, int index) const;
    double number(StubItem f, int index) const;
    void setText(StubField f, const QString &v);
    void setNumber(StubField f, double v);
    void setText(StubItem f, int index, const QString &v);
    void setNumber(StubItem f, int index, double v);
    // Empties a field (a number to 0, a date's cell cleared).
    void clear(const StubRef &ref);
    // Whether the cell holds a formula of the template (writes to such a field are skipped).
    bool IsComputed(const TCellInfo &p) const;

    // ---- the accessors of every field: its position, its value, and writing its value
    // BEGIN written names: stub field accessors
    // Written by qx_invoice_names (invoice/tools/written_names.cpp) from the head and item slots of StubLayouts.h
    // (StubField, StubItem, stubKindOf). Do not edit these lines: change the tables, then run
    // build/tools/qx_invoice_names <source folder>.
    TCellInfo GetPos_SourInvoiceCode() const { return position(StubField::SourInvoiceCode); }
    QString GetSourInvoiceCode() const { return text(StubField::SourInvoiceCode); }
    void SetSourInvoiceCode(const QString &v) { setText(StubField::SourInvoiceCode, v); }
    TCellInfo GetPos_SourStartNum() const { return position(StubField::SourStartNum); }
    QString GetSourStartNum() const { return text(StubField::SourStartNum); }
    void SetSourStartNum(const QString &v) { setText(StubField::SourStartNum, v); }
    TCellInfo GetPos_ModelType() const { return position(StubField::ModelType); }
    QString GetModelType() const { return text(StubField::ModelType); }
    void SetModelType(const QString &v) { setText(StubField::ModelType, v); }
    TCellInfo GetPos_InoviceCode() const { return position(StubField::InoviceCode); }
    QString GetInoviceCode() const { return text(StubField::InoviceCode); }
    void SetInoviceCode(const QString &v) { setText(StubField::InoviceCode, v); }
    TCellInfo GetPos_CurCode() const { return position(StubField::CurCode); }
    QString GetCurCode() const { return text(StubField::CurCode); }
    void SetCurCode(const QString &v) { setText(StubField::CurCode, v); }
    TCellInfo GetPos_CurNum() const { return position(StubField::CurNum); }
    QString GetCurNum() const { return text(StubField::CurNum); }
    void SetCurNum(const QString &v) { setText(StubField::CurNum, v); }
    TCellInfo GetPos_OldCode() const { return position(StubField::OldCode); }
    QString GetOldCode() const { return text(StubField::OldCode); }
    void SetOldCode(const QString &v) { setText(StubField::OldCode, v); }
    TCellInfo GetPos_OldNum() const { return position(StubField::OldNum); }
    QString GetOldNum() const { return text(StubField::OldNum); }
    void SetOldNum(const QString &v) { setText(StubField::OldNum, v); }
    TCellInfo GetPos_PayName() const { return position(StubField::PayName); }
    QString GetPayName() const { return text(StubField::PayName); }
    void SetPayName(const QString &v) { setText(StubField::PayName, v); }
    TCellInfo GetPos_PayCode() const { return position(StubField::PayCode); }
    QString GetPayCode() const { return text(StubField::PayCode); }
    void SetPayCode(const QString &v) { setText(StubField::PayCode, v); }
    TCellInfo GetPos_TtId() const { return position(StubField::TtId); }
    QString GetTtId() const { return text(StubField::TtId); }
    void SetTtId(const QString &v) { setText(StubField::TtId, v); }
    TCellInfo GetPos_TtName() const { return position(StubField::TtName); }
    QString GetTtName() const { return text(StubField::TtName); }
    void SetTtName(const QString &v) { setText(StubField::TtName, v); }
    TCellInfo GetPos_InvoiceUserId() const { return position(StubField::InvoiceUserId); }
    QString GetInvoiceUserId() const { return text(StubField::InvoiceUserId); }
    void SetInvoiceUserId(const QString &v) { setText(StubField::InvoiceUserId, v); }
    TCellInfo GetPos_InvoiceUserName() const { return position(StubField::InvoiceUserName); }
    QString GetInvoiceUserName() const { return text(StubField::InvoiceUserName); }
    void SetInvoiceUserName(const QString &v) { setText(StubField::InvoiceUserName, v); }
    TCellInfo GetPos_FreightBatch() const { return position(StubField::FreightBatch); }
    QString GetFreightBatch() const { return text(StubField::FreightBatch); }
    void SetFreightBatch(const QString &v) { setText(StubField::FreightBatch, v); }
    TCellInfo GetPos_BillNo() const { return position(StubField::BillNo); }
    QString GetBillNo() const { return text(StubField::BillNo); }
    void SetBillNo(const QString &v) { setText(StubField::BillNo, v); }
    TCellInfo GetPos_StartAddress() const { return position(StubField::StartAddress); }
    QString GetStartAddress() const { return text(StubField::StartAddress); }
    void SetStartAddress(const QString &v) { setText(StubField::StartAddress, v); }
    TCellInfo GetPos_UnLoadAddress() const { return position(StubField::UnLoadAddress); }
    QString GetUnLoadAddress() const { return text(StubField::UnLoadAddress); }
    void SetUnLoadAddress(const QString &v) { setText(StubField::UnLoadAddress, v); }
    TCellInfo GetPos_TargetAddress() const { return position(StubField::TargetAddress); }
    QString GetTargetAddress() const { return text(StubField::TargetAddress); }
    void SetTargetAddress(const QString &v) { setText(StubField::TargetAddress, v); }
    TCellInfo GetPos_PayBank() const { return position(StubField::PayBank); }
    QString GetPayBank() const { return text(StubField::PayBank); }
    void SetPayBank(const QString &v) { setText(StubField::PayBank, v); }
    TCellInfo GetPos_PayAccount() const { return position(StubField::PayAccount); }
    QString GetPayAccount() const { return text(StubField::PayAccount); }
    void SetPayAccount(const QString &v) { setText(StubField::PayAccount, v); }
    TCellInfo GetPos_PayTypeId() const { return position(StubField::PayTypeId); }
    QString GetPayTypeId() const { return text(StubField::PayTypeId); }
    void SetPayTypeId(const QString &v) { setText(StubField::PayTypeId, v); }
    TCellInfo GetPos_PayTypeName() const { return position(StubField::PayTypeName); }
    QString GetPayTypeName() const { return text(StubField::PayTypeName); }
    void SetPayTypeName(const QString &v) { setText(StubField::PayTypeName, v); }
    TCellInfo GetPos_InvoiceDotName() const { return position(StubField::InvoiceDotName); }
    QString GetInvoiceDotName() const { return text(StubField::InvoiceDotName); }
    void SetInvoiceDotName(const QString &v) { setText(StubField::InvoiceDotName, v); }
    TCellInfo GetPos_Memo() const { return position(StubField::Memo); }
    QString GetMemo() const { return text(StubField::Memo); }
    void SetMemo(const QString &v) { setText(StubField::Memo, v); }
    TCellInfo GetPos_RecvName() const { return position(StubField::RecvName); }
    QString GetRecvName() const { return text(StubField::RecvName); }
    void SetRecvName(const QString &v) { setText(StubField::RecvName, v); }
    TCellInfo GetPos_RecvCode() const { return position(StubField::RecvCode); }
    QString GetRecvCode() const { return text(StubField::RecvCode); }
    void SetRecvCode(const QString &v) { setText(StubField::RecvCode, v); }
    TCellInfo GetPos_BotName() const { return position(StubField::BotName); }
    QString GetBotName() const { return text(StubField::BotName); }
    void SetBotName(const QString &v) { setText(StubField::BotName, v); }
    TCellInfo GetPos_BotId() const { return position(StubField::BotId); }
    QString GetBotId() const { return text(StubField::BotId); }
    void SetBotId(const QString &v) { setText(StubField::BotId, v); }
    TCellInfo GetPos_HouseAddr() const { return position(StubField::HouseAddr); }
    QString GetHouseAddr() const { return text(StubField::HouseAddr); }
    void SetHouseAddr(const QString &v) { setText(StubField::HouseAddr, v); }
    TCellInfo GetPos_TaxTotal() const { return position(StubField::TaxTotal); }
    double GetTaxTotal() const { return number(StubField::TaxTotal); }
    void SetTaxTotal(double v) { setNumber(StubField::TaxTotal, v); }
    TCellInfo GetPos_TaxBit() const { return position(StubField::TaxBit); }
    double GetTaxBit() const { return number(StubField::TaxBit); }
    void SetTaxBit(double v) { setNumber(StubField::TaxBit, v); }
    TCellInfo GetPos_RepRtpName() const { return position(StubField::RepRtpName); }
    QString GetRepRtpName() const { return text(StubField::RepRtpName); }
    void SetRepRtpName(const QString &v) { setText(StubField::RepRtpName, v); }
    TCellInfo GetPos_RepRtpCode() const { return position(StubField::RepRtpCode); }
    QString GetRepRtpCode() const { return text(StubField::RepRtpCode); }
    void SetRepRtpCode(const QString &v) { setText(StubField::RepRtpCode, v); }
    TCellInfo GetPos_RepRtpType() const { return position(StubField::RepRtpType); }
    QString GetRepRtpType() const { return text(StubField::RepRtpType); }
    void SetRepRtpType(const QString &v) { setText(StubField::RepRtpType, v); }
    TCellInfo GetPos_TaxId() const { return position(StubField::TaxId); }
    QString GetTaxId() const { return text(StubField::TaxId); }
    void SetTaxId(const QString &v) { setText(StubField::TaxId, v); }
    TCellInfo GetPos_GoodInfo() const { return position(StubField::GoodInfo); }
    QString GetGoodInfo() const { return text(StubField::GoodInfo); }
    void SetGoodInfo(const QString &v) { setText(StubField::GoodInfo, v); }
    TCellInfo GetPos_BuyerName() const { return position(StubField::BuyerName); }
    QString GetBuyerName() const { return text(StubField::BuyerName); }
    void SetBuyerName(const QString &v) { setText(StubField::BuyerName, v); }
    TCellInfo GetPos_SellerName() const { return position(StubField::SellerName); }
    QString GetSellerName() const { return text(StubField::SellerName); }
    void SetSellerName(const QString &v) { setText(StubField::SellerName, v); }
    TCellInfo GetPos_BuyerIdentifyId() const { return position(StubField::BuyerIdentifyId); }
    QString GetBuyerIdentifyId() const { return text(StubField::BuyerIdentifyId); }
    void SetBuyerIdentifyId(const QString &v) { setText(StubField::BuyerIdentifyId, v); }
    TCellInfo GetPos_SellerIdentifyId() const { return position(StubField::SellerIdentifyId); }
    QString GetSellerIdentifyId() const { return text(StubField::SellerIdentifyId); }
    void SetSellerIdentifyId(const QString &v) { setText(StubField::SellerIdentifyId, v); }
    TCellInfo GetPos_PayerTypeName() const { return position(StubField::PayerTypeName); }
    QString GetPayerTypeName() const { return text(StubField::PayerTypeName); }
    void SetPayerTypeName(const QString &v) { setText(StubField::PayerTypeName, v); }
    TCellInfo GetPos_YJ1() const { return position(StubField::YJ1); }
    double GetYJ1() const { return number(StubField::YJ1); }
    void SetYJ1(double v) { setNumber(StubField::YJ1, v); }
    TCellInfo GetPos_SXF1() const { return position(StubField::SXF1); }
    double GetSXF1() const { return number(StubField::SXF1); }
    void SetSXF1(double v) { setNumber(StubField::SXF1, v); }
    TCellInfo GetPos_ZF1() const { return position(StubField::ZF1); }
    double GetZF1() const { return number(StubField::ZF1); }
    void SetZF1(double v) { setNumber(StubField::ZF1, v); }
    TCellInfo GetPos_YJ2() const { return position(StubField::YJ2); }
    double GetYJ2() const { return number(StubField::YJ2); }
    void SetYJ2(double v) { setNumber(StubField::YJ2, v); }
    TCellInfo GetPos_SXF2() const { return position(StubField::SXF2); }
    double GetSXF2() const { return number(StubField::SXF2); }
    void SetSXF2(double v) { setNumber(StubField::SXF2, v); }
    TCellInfo GetPos_ZF2() const { return position(StubField::ZF2); }
    double GetZF2() const { return number(StubField::ZF2); }
    void SetZF2(double v) { setNumber(StubField::ZF2, v); }
    TCellInfo GetPos_DW1() const { return position(StubField::DW1); }
    QString GetDW1() const { return text(StubField::DW1); }
    void SetDW1(const QString &v) { setText(StubField::DW1, v); }
    TCellInfo GetPos_DW2() const { return position(StubField::DW2); }
    QString GetDW2() const { return text(StubField::DW2); }
    void SetDW2(const QString &v) { setText(StubField::DW2, v); }
    TCellInfo GetPos_DW3() const { return position(StubField::DW3); }
    QString GetDW3() const { return text(StubField::DW3); }
    void SetDW3(const QString &v) { setText(StubField::DW3, v); }
    TCellInfo GetPos_DJ1() const { return position(StubField::DJ1); }
    double GetDJ1() const { return number(StubField::DJ1); }
    void SetDJ1(double v) { setNumber(StubField::DJ1, v); }
    TCellInfo GetPos_DJ2() const { return position(StubField::DJ2); }
    double GetDJ2() const { return number(StubField::DJ2); }
    void SetDJ2(double v) { setNumber(StubField::DJ2, v); }
    TCellInfo GetPos_DJ3() const { return position(StubField::DJ3); }
    double GetDJ3() const { return number(StubField::DJ3); }
    void SetDJ3(double v) { setNumber(StubField::DJ3, v); }
    TCellInfo GetPos_SL1() const { return position(StubField::SL1); }
    double GetSL1() const { return number(StubField::SL1); }
    void SetSL1(double v) { setNumber(StubField::SL1, v); }
    TCellInfo GetPos_SL2() const { return position(StubField::SL2); }
    double GetSL2() const { return number(StubField::SL2); }
    void SetSL2(double v) { setNumber(StubField::SL2, v); }
    TCellInfo GetPos_SL3() const { return position(StubField::SL3); }
    double GetSL3() const { return number(StubField::SL3); }
    void SetSL3(double v) { setNumber(StubField::SL3, v); }
    TCellInfo GetPos_JSJE1() const { return position(StubField::JSJE1); }
    double GetJSJE1() const { return number(StubField::JSJE1); }
    void SetJSJE1(double v) { setNumber(StubField::JSJE1, v); }
    TCellInfo GetPos_JSJE2() const { return position(StubField::JSJE2); }
    double GetJSJE2() const { return number(StubField::JSJE2); }
    void SetJSJE2(double v) { setNumber(StubField::JSJE2, v); }
    TCellInfo GetPos_JSJE3() const { return position(StubField::JSJE3); }
    double GetJSJE3() const { return number(StubField::JSJE3); }
    void SetJSJE3(double v) { setNumber(StubField::JSJE3, v); }
    TCellInfo GetPos_DEALJEXX() const { return position(StubField::DEALJEXX); }
    double GetDEALJEXX() const { return number(StubField::DEALJEXX); }
    void SetDEALJEXX(double v) { setNumber(StubField::DEALJEXX, v); }
    TCellInfo GetPos_TRAFFICINFO() const { return position(StubField::TRAFFICINFO); }
    QString GetTRAFFICINFO() const { return text(StubField::TRAFFICINFO); }
    void SetTRAFFICINFO(const QString &v) { setText(StubField::TRAFFICINFO, v); }
    TCellInfo GetPos_ItId(int index) const { return position(StubItem::ItId, index); }
    QString GetItId(int index) const { return text(StubItem::ItId, index); }
    void SetItId(int index, const QString &v) { setText(StubItem::ItId, index, v); }
    TCellInfo GetPos_ItName(int index) const { return position(StubItem::ItName, index); }
    QString GetItName(int index) const { return text(StubItem::ItName, index); }
    void SetItName(int index, const QString &v) { setText(StubItem::ItName, index, v); }
    TCellInfo GetPos_FootItem(int index) const { return position(StubItem::FootItem, index); }
    QString GetFootItem(int index) const { return text(StubItem::FootItem, index); }
    void SetFootItem(int index, const QString &v) { setText(StubItem::FootItem, index, v); }
    TCellInfo GetPos_Unit(int index) const { return position(StubItem::Unit, index); }
    QString GetUnit(int index) const { return text(StubItem::Unit, index); }
    void SetUnit(int index, const QString &v) { setText(StubItem::Unit, index, v); }
    TCellInfo GetPos_Price(int index) const { return position(StubItem::Price, index); }
    double GetPrice(int index) const { return number(StubItem::Price, index); }
    void SetPrice(int index, double v) { setNumber(StubItem::Price, index, v); }
    TCellInfo GetPos_PriceForg(int index) const { return position(StubItem::PriceForg, index); }
    double GetPriceForg(int index) const { return number(StubItem::PriceForg, index); }
    void SetPriceForg(int index, double v) { setNumber(StubItem::PriceForg, index, v); }
    TCellInfo GetPos_Num(int index) const { return position(StubItem::Num, index); }
    double GetNum(int index) const { return number(StubItem::Num, index); }
    void SetNum(int index, double v) { setNumber(StubItem::Num, index, v); }
    TCellInfo GetPos_FootSumRmb(int index) const { return position(StubItem::FootSumRmb, index); }
    double GetFootSumRmb(int index) const { return number(StubItem::FootSumRmb, index); }
    void SetFootSumRmb(int index, double v) { setNumber(StubItem::FootSumRmb, index, v); }
    TCellInfo GetPos_PayLimit(int index) const { return position(StubItem::PayLimit, index); }
    QString GetPayLimit(int index) const { return text(StubItem::PayLimit, index); }
    void SetPayLimit(int index, const QString &v) { setText(StubItem::PayLimit, index, v); }
    TCellInfo GetPos_RecvTime(int index) const { return position(StubItem::RecvTime, index); }
    QString GetRecvTime(int index) const { return text(StubItem::RecvTime, index); }
    void SetRecvTime(int index, const QString &v) { setText(StubItem::RecvTime, index, v); }
    TCellInfo GetPos_RepItem_Df(int index) const { return position(StubItem::RepItem_Df, index); }
    QString GetRepItem_Df(int index) const { return text(StubItem::RepItem_Df, index); }
    void SetRepItem_Df(int index, const QString &v) { setText(StubItem::RepItem_Df, index, v); }
    TCellInfo GetPos_Unit_Df(int index) const { return position(StubItem::Unit_Df, index); }
    QString GetUnit_Df(int index) const { return text(StubItem::Unit_Df, index); }
    void SetUnit_Df(int index, const QString &v) { setText(StubItem::Unit_Df, index, v); }
    TCellInfo GetPos_Price_Df(int index) const { return position(StubItem::Price_Df, index); }
    double GetPrice_Df(int index) const { return number(StubItem::Price_Df, index); }
    void SetPrice_Df(int index, double v) { setNumber(StubItem::Price_Df, index, v); }
    TCellInfo GetPos_PriceForg_Df(int index) const { return position(StubItem::PriceForg_Df, index); }
    double GetPriceForg_Df(int index) const { return number(StubItem::PriceForg_Df, index); }
    void SetPriceForg_Df(int index, double v) { setNumber(StubItem::PriceForg_Df, index, v); }
    TCellInfo GetPos_Num_Df(int index) const { return position(StubItem::Num_Df, index); }
    double GetNum_Df(int index) const { return number(StubItem::Num_Df, index); }
    void SetNum_Df(int index, double v) { setNumber(StubItem::Num_Df, index, v); }
    // END written names: stub field accessors

    // Fields with defaults of their own when the template lacks them.
    TCellInfo GetPos_MakeOutDate() const { return position(StubField::MakeOutDate); }
    QString GetMakeOutDate() const { return text(StubField::MakeOutDate); }
    void SetMakeOutDate(const QString &v) { setText(StubField::MakeOutDate, v); }
    void ClearMakeOutDate() { clear(StubRef::head(StubField::MakeOutDate)); }
    TCellInfo GetPos_ArriveleaveDate() const { return position(StubField::ArriveleaveDate); }
    QString GetArriveleaveDate() const { return text(StubField::ArriveleaveDate); }
    void SetArriveleaveDate(const QString &v) { setText(StubField::ArriveleaveDate, v); }
    void ClearArriveleaveDate() { clear(StubRef::head(StubField::ArriveleaveDate)); }
    TCellInfo GetPos_SumAmt() const { return position(StubField::SumAmt); }
    qint64 GetSumAmt() const;  // ten-thousandths
    TCellInfo GetPos_ExchangeRate() const { return position(StubField::ExchangeRate); }
    double GetExchangeRate() const;  // 1 without the field
    void SetExchangeRate(double v) { setNumber(StubField::ExchangeRate, v); }
    TCellInfo GetPos_MoneyType() const { return position(StubField::MoneyType); }
    QString GetMoneyType() const;  // "人民币元" without the field
    void SetMoneyType(const QString &v) { setText(StubField::MoneyType, v); }
    TCellInfo GetPos_MoneyTypeId() const { return position(StubField::MoneyTypeId); }
    QString GetMoneyTypeId() const;  // "156" without the field
    void SetMoneyTypeId(const QString &v) { setText(StubField::MoneyTypeId, v); }
    TCellInfo GetPos_PayerType() const { return position(StubField::PayerType); }
    QString GetPayerType() const { return text(StubField::PayerType); }
    void setPayerType(const QString &v) { setText(StubField::PayerType, v); }

    void SetCurCodeReadOnly(int type) { SetCell_BBReadOnly(GetPos_CurCode(), type); }
    void SetCurNumReadOnly(int type) { SetCell_BBReadOnly(GetPos_CurNum(), type); }
    void SetMakeOutDateReadOnly(int type) { SetCell_BBReadOnly(GetPos_MakeOutDate(), type); }
    void SetInvoiceUserNameReadOnly(int type) { SetCell_BBReadOnly(GetPos_InvoiceUserName(), type); }
    void SetMemoReadOnly(int type) { SetCell_BBReadOnly(GetPos_Memo(), type); }
    void WriteItNameList(int index, const QString &list);

    // ---- cell helpers, each doing nothing for a position with column 0
    QString GetCell_BBString(const TCellInfo &p) const;
    double GetCell_BBDouble(const TCellInfo &p) const;
    int GetCell_BBInteger(const TCellInfo &p) const;
    void SetCell_BBString(const TCellInfo &p, const QString &v);
    void SetCell_BBDouble(const TCellInfo &p, double v);
    void SetCell_BBDate(const TCellInfo &p, const QString &v);
    void SetCell_BBMaxText(const TCellInfo &p, int limit);
    void SetCell_BBReadOnly(const TCellInfo &p, int type);
    void SetCell_BBSetDorpList(const TCellInfo &p, const QString &list);
    void SetCell_BBClearArea(const TCellInfo &p);
    void SetCell_BBMinus(const TCellInfo &p, int flag);
    void SetCell_BBDigital(const TCellInfo &p, int digits);

    // ---- dependent cells: each acts only when (col, row, sheet) is its field's cell
    void SelectTtNameList(int col, int row, int sheet);
    void SelectItNameList(int col, int row, int sheet);
    void SelectInvoiceUserNameList(int col, int row, int sheet);
    void SelectMoneyTypeList(int col, int row, int sheet);
    void SelectPayTypeNameList(int col, int row, int sheet);
    void SelectPayerTypeNameList(int col, int row, int sheet);
    void InitItNameList();

    const StubLayout &layout() const { return *layout_; }
    cell::SheetOps &sheet() const { return cell_; }
    db::Connection &connection() const;
    StubEntry entry() const { return entry_; }
    // The first sheet row of the items.
    int firstItemRow() const { return layout_->itemRowOffset + 1; }

    QString KindCode, TradeClassNames, EnterpriseName, EnterpriseTaxId, TaxOfficeId, TaxOfficeName,
        InvoicingPointName, OperatorNames, CurrencyNames, PayTypeNames, TemplateCode, TemplateFileName;
    int IsForeignCurrency = 0;
    int IsFreight = 0;
    // Whether the template file opened into the sheet; when not, the operator was told why.
    bool TemplateOpened = false;
    common::TInvoiceTrans *Trans = nullptr;
    int Mode = 0;
    QString InvoiceType;
    QString LoadedInvoiceState, LoadedSourInvoiceCode, LoadedSourStartNum, LoadedBlankOutUser,
        LoadedBlankOutUserName, LoadedBlankOutDate, LoadedIfRecvSourInvoice;

private:
    // The file code of the stored invoice of that code and number ("" when none).
    QString findFileCode(const QString &code, const QString &number);
    bool itemFilled(int index) const;
    void compareGeneralRows(const QString &fileCode, QStringList &messages, bool collected);
    void compareFeeRows(const QString &fileCode, QStringList &messages);
    void loadRows(const QString &fileCode, bool collected);
    void loadFees(const QString &fileCode);

    cell::SheetOps &cell_;
    const StubLayout *layout_;
    StubEntry entry_;
};

// The two classes of each template number: the first entry and the second entry (derived from the
// first, or from the second entry of the template whose layout it shares).
// BEGIN written names: stub classes
// Written by qx_invoice_names (invoice/tools/written_names.cpp) from the template numbers of the stub layout table
// (stubTemplateNumbers, stubLayoutOf). Do not edit these lines: change the tables, then run
// build/tools/qx_invoice_names <source folder>.
class TInvoiceCell_001_01 : public TInvoiceCell {
public:
    TInvoiceCell_001_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_001_02 : public TInvoiceCell_001_01 {
public:
    TInvoiceCell_001_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_001_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_002_01 : public TInvoiceCell {
public:
    TInvoiceCell_002_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_002_02 : public TInvoiceCell_002_01 {
public:
    TInvoiceCell_002_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_002_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_003_01 : public TInvoiceCell {
public:
    TInvoiceCell_003_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_003_02 : public TInvoiceCell_003_01 {
public:
    TInvoiceCell_003_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_003_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_004_01 : public TInvoiceCell {
public:
    TInvoiceCell_004_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_004_02 : public TInvoiceCell_004_01 {
public:
    TInvoiceCell_004_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_004_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_005_01 : public TInvoiceCell_001_01 {
public:
    TInvoiceCell_005_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell_001_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_005_02 : public TInvoiceCell_001_02 {
public:
    TInvoiceCell_005_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_001_02(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_006_01 : public TInvoiceCell_002_01 {
public:
    TInvoiceCell_006_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell_002_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_006_02 : public TInvoiceCell_002_02 {
public:
    TInvoiceCell_006_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_002_02(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_007_01 : public TInvoiceCell_003_01 {
public:
    TInvoiceCell_007_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell_003_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_007_02 : public TInvoiceCell_003_02 {
public:
    TInvoiceCell_007_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_003_02(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_008_01 : public TInvoiceCell_004_01 {
public:
    TInvoiceCell_008_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell_004_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_008_02 : public TInvoiceCell_004_02 {
public:
    TInvoiceCell_008_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_004_02(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_009_01 : public TInvoiceCell {
public:
    TInvoiceCell_009_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_009_02 : public TInvoiceCell_009_01 {
public:
    TInvoiceCell_009_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_009_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_010_01 : public TInvoiceCell_002_01 {
public:
    TInvoiceCell_010_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell_002_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_010_02 : public TInvoiceCell_002_02 {
public:
    TInvoiceCell_010_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_002_02(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_011_01 : public TInvoiceCell_003_01 {
public:
    TInvoiceCell_011_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell_003_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_011_02 : public TInvoiceCell_003_02 {
public:
    TInvoiceCell_011_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_003_02(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_012_01 : public TInvoiceCell_004_01 {
public:
    TInvoiceCell_012_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell_004_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_012_02 : public TInvoiceCell_004_02 {
public:
    TInvoiceCell_012_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_004_02(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_013_01 : public TInvoiceCell {
public:
    TInvoiceCell_013_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_013_02 : public TInvoiceCell_013_01 {
public:
    TInvoiceCell_013_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_013_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_014_01 : public TInvoiceCell {
public:
    TInvoiceCell_014_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_014_02 : public TInvoiceCell_014_01 {
public:
    TInvoiceCell_014_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_014_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_021_01 : public TInvoiceCell {
public:
    TInvoiceCell_021_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_021_02 : public TInvoiceCell_021_01 {
public:
    TInvoiceCell_021_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_021_01(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_022_01 : public TInvoiceCell {
public:
    TInvoiceCell_022_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::First)
        : TInvoiceCell(c, t, tr, m, ty, e) {}
};
class TInvoiceCell_022_02 : public TInvoiceCell_022_01 {
public:
    TInvoiceCell_022_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,
                        StubEntry e = StubEntry::Second)
        : TInvoiceCell_022_01(c, t, tr, m, ty, e) {}
};
// END written names: stub classes

// The sheet object of a template number and entry, or null for a number without stub classes.
std::unique_ptr<TInvoiceCell> makeStubCell(StubEntry entry, cell::SheetOps &cell, const QString &templateCode,
                                           common::TInvoiceTrans *trans, int mode, const QString &invoiceType);

}  // namespace qx::invoice
