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

#define QX_STUB_TEXT(Name)                                                                   \
    TCellInfo GetPos_##Name() const { return position(StubField::Name); }                    \
    QString Get##Name() const { return text(StubField::Name); }                              \
    void Set##Name(const QString &v) { setText(StubField::Name, v); }
#define QX_STUB_NUMBER(Name)                                                                 \
    TCellInfo GetPos_##Name() const { return position(StubField::Name); }                    \
    double Get##Name() const { return number(StubField::Name); }                             \
    void Set##Name(double v) { setNumber(StubField::Name, v); }
#define QX_STUB_ITEM_TEXT(Name)                                                              \
    TCellInfo GetPos_##Name(int index) const { return position(StubItem::Name, index); }     \
    QString Get##Name(int index) const { return text(StubItem::Name, index); }               \
    void Set##Name(int index, const QString &v) { setText(StubItem::Name, index, v); }
#define QX_STUB_ITEM_NUMBER(Name)                                                            \
    TCellInfo GetPos_##Name(int index) const { return position(StubItem::Name, index); }     \
    double Get##Name(int index) const { return number(StubItem::Name, index); }              \
    void Set##Name(int index, double v) { setNumber(StubItem::Name, index, v); }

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
    bool CellInputCheck_IfHavedUseableInvoice(QStringList &messages);
    bool CellInputCheck_IfHavedLocked(QStringList &messages);
    bool CellInputCheck_IfSysDateLessLockDate(QStringList &messages);
    bool CellInputCheck_IfSysDateLessCurUnbindLockDate(QStringList &messages);
    bool CellInputCheck_IfInputInvoiceInStoreBook(QStringList &messages);
    bool CellInputCheck_IfInputInvoiceInUsedList(QStringList &messages);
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

    QX_STUB_TEXT(SourInvoiceCode)
    QX_STUB_TEXT(SourStartNum)
    QX_STUB_TEXT(ModelType)
    QX_STUB_TEXT(InoviceCode)
    QX_STUB_TEXT(CurCode)
    QX_STUB_TEXT(CurNum)
    QX_STUB_TEXT(OldCode)
    QX_STUB_TEXT(OldNum)
    QX_STUB_TEXT(PayName)
    QX_STUB_TEXT(PayCode)
    QX_STUB_TEXT(TtId)
    QX_STUB_TEXT(TtName)
    QX_STUB_TEXT(InvoiceUserId)
    QX_STUB_TEXT(InvoiceUserName)
    QX_STUB_TEXT(FreightBatch)
    QX_STUB_TEXT(BillNo)
    QX_STUB_TEXT(StartAddress)
    QX_STUB_TEXT(UnLoadAddress)
    QX_STUB_TEXT(TargetAddress)
    QX_STUB_TEXT(PayBank)
    QX_STUB_TEXT(PayAccount)
    QX_STUB_TEXT(PayTypeId)
    QX_STUB_TEXT(PayTypeName)
    QX_STUB_TEXT(InvoiceDotName)
    QX_STUB_TEXT(Memo)
    QX_STUB_TEXT(RecvName)
    QX_STUB_TEXT(RecvCode)
    QX_STUB_TEXT(BotName)
    QX_STUB_TEXT(BotId)
    QX_STUB_TEXT(HouseAddr)
    QX_STUB_TEXT(RepRtpName)
    QX_STUB_TEXT(RepRtpCode)
    QX_STUB_TEXT(RepRtpType)
    QX_STUB_TEXT(TaxId)
    QX_STUB_TEXT(GoodInfo)
    QX_STUB_TEXT(BuyerName)
    QX_STUB_TEXT(SellerName)
    QX_STUB_TEXT(BuyerIdentifyId)
    QX_STUB_TEXT(SellerIdentifyId)
    QX_STUB_TEXT(PayerTypeName)
    QX_STUB_TEXT(DW1)
    QX_STUB_TEXT(DW2)
    QX_STUB_TEXT(DW3)
    QX_STUB_TEXT(TRAFFICINFO)
    QX_STUB_NUMBER(TaxTotal)
    QX_STUB_NUMBER(TaxBit)
    QX_STUB_NUMBER(YJ1)
    QX_STUB_NUMBER(SXF1)
    QX_STUB_NUMBER(ZF1)
    QX_STUB_NUMBER(YJ2)
    QX_STUB_NUMBER(SXF2)
    QX_STUB_NUMBER(ZF2)
    QX_STUB_NUMBER(DJ1)
    QX_STUB_NUMBER(DJ2)
    QX_STUB_NUMBER(DJ3)
    QX_STUB_NUMBER(SL1)
    QX_STUB_NUMBER(SL2)
    QX_STUB_NUMBER(SL3)
    QX_STUB_NUMBER(JSJE1)
    QX_STUB_NUMBER(JSJE2)
    QX_STUB_NUMBER(JSJE3)
    QX_STUB_NUMBER(DEALJEXX)
    QX_STUB_ITEM_TEXT(ItId)
    QX_STUB_ITEM_TEXT(ItName)
    QX_STUB_ITEM_TEXT(FootItem)
    QX_STUB_ITEM_TEXT(Unit)
    QX_STUB_ITEM_TEXT(PayLimit)
    QX_STUB_ITEM_TEXT(RecvTime)
    QX_STUB_ITEM_TEXT(RepItem_Df)
    QX_STUB_ITEM_TEXT(Unit_Df)
    QX_STUB_ITEM_NUMBER(Price)
    QX_STUB_ITEM_NUMBER(PriceForg)
    QX_STUB_ITEM_NUMBER(Num)
    QX_STUB_ITEM_NUMBER(FootSumRmb)
    QX_STUB_ITEM_NUMBER(Price_Df)
    QX_STUB_ITEM_NUMBER(PriceForg_Df)
    QX_STUB_ITEM_NUMBER(Num_Df)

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

#undef QX_STUB_TEXT
#undef QX_STUB_NUMBER
#undef QX_STUB_ITEM_TEXT
#undef QX_STUB_ITEM_NUMBER

// The two classes of each template number: the first entry and the second entry (derived from the
// first, or from the second entry of the template whose layout it shares).
#define QX_STUB_CLASSES(NNN, BASE01, BASE02)                                                             \
    class TInvoiceCell_##NNN##_01 : public BASE01 {                                                    \
    public:                                                                                            \
        TInvoiceCell_##NNN##_01(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m,  \
                                const QString &ty, StubEntry e = StubEntry::First)                     \
            : BASE01(c, t, tr, m, ty, e) {}                                                            \
    };                                                                                                 \
    class TInvoiceCell_##NNN##_02 : public BASE02 {                                                    \
    public:                                                                                            \
        TInvoiceCell_##NNN##_02(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m,  \
                                const QString &ty, StubEntry e = StubEntry::Second)                    \
            : BASE02(c, t, tr, m, ty, e) {}                                                            \
    };

QX_STUB_CLASSES(001, TInvoiceCell, TInvoiceCell_001_01)
QX_STUB_CLASSES(002, TInvoiceCell, TInvoiceCell_002_01)
QX_STUB_CLASSES(003, TInvoiceCell, TInvoiceCell_003_01)
QX_STUB_CLASSES(004, TInvoiceCell, TInvoiceCell_004_01)
QX_STUB_CLASSES(005, TInvoiceCell_001_01, TInvoiceCell_001_02)
QX_STUB_CLASSES(006, TInvoiceCell_002_01, TInvoiceCell_002_02)
QX_STUB_CLASSES(007, TInvoiceCell_003_01, TInvoiceCell_003_02)
QX_STUB_CLASSES(008, TInvoiceCell_004_01, TInvoiceCell_004_02)
QX_STUB_CLASSES(009, TInvoiceCell, TInvoiceCell_009_01)
QX_STUB_CLASSES(010, TInvoiceCell_002_01, TInvoiceCell_002_02)
QX_STUB_CLASSES(011, TInvoiceCell_003_01, TInvoiceCell_003_02)
QX_STUB_CLASSES(012, TInvoiceCell_004_01, TInvoiceCell_004_02)
QX_STUB_CLASSES(013, TInvoiceCell, TInvoiceCell_013_01)
QX_STUB_CLASSES(014, TInvoiceCell, TInvoiceCell_014_01)
QX_STUB_CLASSES(021, TInvoiceCell, TInvoiceCell_021_01)
QX_STUB_CLASSES(022, TInvoiceCell, TInvoiceCell_022_01)

#undef QX_STUB_CLASSES

// The sheet object of a template number and entry, or null for a number without stub classes.
std::unique_ptr<TInvoiceCell> makeStubCell(StubEntry entry, cell::SheetOps &cell, const QString &templateCode,
                                           common::TInvoiceTrans *trans, int mode, const QString &invoiceType);

}  // namespace qx::invoice
