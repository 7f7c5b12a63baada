/*
 * Maintains hand-written invoices: a filtered list, an entry form with a confirmation copy, and
 * forms that load a stored invoice so it can be voided, changed or reversed. Every form works on
 * one spreadsheet template, on sheet 0, at the Cell018 positions. The shared InvoiceTrans supplies
 * the connection, the lots in use and the lock record. A list action first checks the single
 * ticked row and its upload batch, meaning its unlock date against the current one. It then sets
 * SourceFileCode and ModelType on a form, runs prepared() and ShowModal(), and only on mrOk writes
 * to the database and refreshes the list. The free functions in `manual` do the SQL; each write
 * happens inside a db::Transaction that is committed only at its end.
 */
#include "qx/invoice/InvoiceManual.h"
#include "qx/ui/AreaWindow.h"

#include "sheet/InvoiceListSheet.h"

#include "qx/cell/Value.h"
#include "qx/cell/Workbook.h"
#include "qx/cellview/TCell.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/invoice/InvoiceSave.h"
#include "qx/invoice/InvoiceStates.h"
#include "qx/invoice/InvoiceVoid.h"
#include "qx/ui/Dialogs.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <optional>
#include <type_traits>

namespace qx::invoice {

using common::TInvoiceCommonClass;
using namespace manual;

namespace {
// Every cell read and write in this file addresses sheet index 0 of the template's workbook.
constexpr int kSheet = 0;
// The order matters: a combo index 0, 1 or 2 is stored and filtered as CUL_INVOICETYPE through
// QString::number(index), so normal, reversal and void are the codes "0", "1" and "2".
const QString kTypes[] = {QStringLiteral("正常票"), QStringLiteral("冲销票"), QStringLiteral("作废票")};

// The value is trimmed, so a cell holding only spaces reads as empty in the emptiness tests below.
QString text(const cellview::TCell *c, Cell018 at) { return c->GetCellString(at.col, at.row, kSheet).trimmed(); }
// Writes the value untrimmed; an empty QString blanks the cell.
void put(cellview::TCell *c, Cell018 at, const QString &value) { c->SetCellString(at.col, at.row, kSheet, value); }


// The currency list of (11,18): every currency but the yuan, then the yuan.
void currencyList(cellview::TCell *c, db::Connection &conn) {
    // The names come back as one text, and the yuan is appended after them as the last item.
    QString items = TInvoiceCommonClass::GetAllMCT_NAME(conn);
    // The separator is added only when something precedes the yuan: "A\nB" becomes "A\nB\n" +
    // yuan, while an empty result leaves the yuan as the only item.
    if (!items.isEmpty() && !items.endsWith(QLatin1Char('\n'))) items += QLatin1Char('\n');
    c->SetDroplistCell(CurrencyName.col, CurrencyName.row, kSheet, items + kYuanName, 4);
}

// Opens the form's template and declares the currency (11,18) with the cell of its id (14,18):
// whatever changes the name empties the id, which the writer of the name then writes.
bool openedWithCurrency(Tfm_InvoiceMakeOutParent &form) {
    // False when the template could not be opened; the drop-code link is then not declared, and
    // callers stop their set-up.
    if (!form.PcellInit_GLOB()) return false;
    form.Cell_BB->SetDropCodeCell(CurrencyName.col, CurrencyName.row, kSheet, CurrencyId.col, CurrencyId.row);
    return true;
}

// The yuan is known without a currency table (fresh databases carry none).
QString currencyIdOf(const QString &name, db::Connection &conn) {
    // Any other name goes to the currency table.
    return name == kYuanName ? kYuanId : TInvoiceCommonClass::GetMCT_ID(name, conn);
}

// A change of the currency (11,18): its id into (14,18), the rate locked at 1 for the yuan, else
// enterable with the last rate recorded.
void currencyChanged(cellview::TCell *c, db::Connection &conn) {
    // The name is read trimmed, so a trailing space still matches the yuan.
    const QString id = currencyIdOf(text(c, CurrencyName), conn);
    put(c, CurrencyId, id);
    // For the yuan the rate is written as 1 before the cell's input mode is changed; for other
    // currencies the mode is changed first and the stored rate written after it.
    if (id == kYuanId) {
        c->SetCellDouble(Rate.col, Rate.row, kSheet, 1);
        c->SetCellInput(Rate.col, Rate.row, kSheet, 5);
    } else {
        c->SetCellInput(Rate.col, Rate.row, kSheet, 2);
        c->SetCellDouble(Rate.col, Rate.row, kSheet, TInvoiceCommonClass::GetHLByMCT_Id(id, conn));
    }
    // Recalculates so that totals that depend on the rate follow the new currency at once.
    c->CalculateAll();
}

// The input lengths of the entry and change forms.
void textLimits(cellview::TCell *c) {
    // Code 12 and number 8 are the same lengths that the entry form's source-invoice edits accept.
    c->SetCellLimitText(Code.col, Code.row, kSheet, 12);
    c->SetCellLimitText(Number.col, Number.row, kSheet, 8);
    c->SetCellLimitText(Payer.col, Payer.row, kSheet, 255);
    // Covers the same rows that clearCell empties, so each row the operator can type into has a
    // limit.
    for (int row = FirstItemRow; row <= LastClearedRow; ++row) {
        c->SetCellLimitText(ItemCol, row, kSheet, 255);
        c->SetCellLimitText(ItemTextCol, row, kSheet, 255);
    }
    c->SetCellLimitText(Memo.col, Memo.row, kSheet, 255);
}

// The payee, operator, tax office and point of the context into the sheet.
void ownValues(cellview::TCell *c, const common::TInvoiceTrans &trans, const common::TUserRight *user) {
    put(c, PayeeName, trans.RTP_NAME);
    put(c, PayeeId, trans.RTP_IDENTIFYID);
    // Without a user the operator cells keep whatever the template held.
    if (user) {
        put(c, UserId, user->USERID);
        put(c, UserName, user->USERNAME);
    }
    put(c, OfficeName, trans.BTO_NAME);
    put(c, OfficeId, trans.BTO_ID);
    put(c, Dot, trans.INVOICE_DOTNAME);
}

// Always returns false, so bool callers can `return templateWarning(...)`; int callers use
// `templateWarning(...), -1`.
bool templateWarning(const QString &message, const QString &title = ui::titleSystemInfo()) {
    ui::dialogs().warn(message, title);
    return false;
}

// The answer of a look-up; a read that fails is said with its cause ("数据库异常错误！") and
// answers nothing, so that the action stops.
template <class F>
std::optional<std::invoke_result_t<F>> orSaid(F lookUp) {
    // Only db::Error is caught; any other exception leaves the caller. A present optional holding
    // false (for example "no reversal found") lets the action go on; nullopt means the failure has
    // been said and the caller must stop.
    try {
        return lookUp();
    } catch (const db::Error &e) {
        templateWarning(db::withCause(QStringLiteral("数据库异常错误！"), e));
        return std::nullopt;
    }
}

// The next paper form of the first lot in use (kind, code, number), today, and the payee,
// operator, tax office and point of the context into the form's sheet.
void newPaperForm(Tfm_InvoiceMakeOutParent &form) {
    const common::TInvoiceTrans &trans = *form.InvoiceTrans;
    // Without a lot in use, kind, code, number and SourceStartNum keep their earlier values; the
    // date and context values below are still written.
    if (!trans.CurInUseSellList.empty()) {
        // Only the first lot in use is taken; reverseHandWritten checks that the reversed
        // invoice's kind matches this same lot.
        const common::TTInvoiceRec &lot = trans.CurInUseSellList.front();
        form.KindCode = lot.ZBI_INVOICECODE;
        put(form.Cell_BB, Code, lot.ZIC_INVOICECODE);
        put(form.Cell_BB, Number, lot.CNSL_CURRENTINVOICECODE);
        // Remembers the number this form started from.
        form.SourceStartNum = lot.CNSL_CURRENTINVOICECODE;
    }
    // The date goes in as text in the yyyy-MM-dd form.
    form.Cell_BB->SetCellDateTime(Date.col, Date.row, kSheet,
                                  TInvoiceCommonClass::now().date().toString(QStringLiteral("yyyy-MM-dd")));
    ownValues(form.Cell_BB, trans, form.UserRight);
}

// Saves the hand-written invoice of the form's sheet with its record (InvoiceInfo): a new invoice
// whose number leaves the stock book. Every value the main statement declares is bound: the
// voider, blank-out date (null when empty) and source invoice come from the record.
bool saveHandWritten(Tfm_InvoiceMakeOutParent &form, bool sumCheck) {
    SaveOptions opt;
    // sumCheck is the only option that differs between callers: the entry form passes false and
    // the reversal confirmation passes true.
    opt.saveMode = 0;
    opt.sumCheck = sumCheck;
    opt.taxOfficeId = form.InvoiceTrans->BTO_ID;
    const common::TCN_UPINVOICEINFO &rec = *form.InvoiceInfo;
    // Only the blank-out date is turned into a database NULL when empty; the other record values
    // are bound as they are, empty strings included.
    auto orNull = [](const QString &v) { return v.isEmpty() ? QVariant() : QVariant(v); };
    // The record must already be filled by PSetValue before this runs, since these values are read
    // from it.
    opt.values = {{QStringLiteral("CUL_BLANKOUTUSER"), rec.CUL_BLANKOUTUSER},
                  {QStringLiteral("CUL_BLANKOUTUSERNAME"), rec.CUL_BLANKOUTUSERNAME},
                  {QStringLiteral("CUL_BLANKOUTDATE"), orNull(rec.CUL_BLANKOUTDATE)},
                  {QStringLiteral("CUL_SOURINVOICECODE"), rec.CUL_SOURINVOICECODE},
                  {QStringLiteral("CUL_SOURSTARTNUM"), rec.CUL_SOURSTARTNUM}};
    // The header and item statements come from the template workbook itself, with the record and
    // options applied.
    return saveInvoiceSheet(form.InvoiceTrans->Connection(), form.Cell_BB->workbook(), *form.InvoiceInfo, opt);
}
}  // namespace

// ---------------------------------------------------------------- services

namespace manual {

// The flag only picks which lots count: hand-written lots only, or any lot.
bool prevCheck(common::TInvoiceTrans &trans, QString &message, bool requireHandWrittenLot) {
    return common::invoiceIssuePrevCheck(trans, message,
                                         requireHandWrittenLot ? common::IssueLots::HandWritten : common::IssueLots::Any);
}

// Finds a reversal invoice (type '1') whose source code and number are the given invoice; with
// several, the lowest CUL_FILECODE is taken. When none exists the out parameters are left
// untouched and false is returned.
bool findChargeOff(db::Connection &conn, const QString &code, const QString &number, QString &reversalCode,
                   QString &reversalNumber) {
    db::Query q(conn, QStringLiteral("select s.CUL_FILECODE, s.ZIC_INVOICECODE, s.CUL_STARTNUM from CN_UPINVOICEINFO s "
                                     "where s.CUL_SOURINVOICECODE=:CODE and s.CUL_SOURSTARTNUM=:NUM and "
                                     "s.CUL_INVOICETYPE='1' order by s.CUL_FILECODE"));
    // A failing query throws db::Error, which callers wrap in orSaid.
    q.bind(QStringLiteral("CODE"), code).bind(QStringLiteral("NUM"), number).open();
    if (q.eof()) return false;
    reversalCode = q.text(QStringLiteral("ZIC_INVOICECODE"));
    reversalNumber = q.text(QStringLiteral("CUL_STARTNUM"));
    return true;
}

// Deletes a stored invoice and records its number with the stock book in one transaction. It
// returns 0 on success or the stock book's nonzero result; query failures throw and commit
// nothing.
int deleteInvoice(db::Connection &conn, const QString &key, const QString &kind, const QString &code,
                  const QString &number, const QString &taxOfficeId) {
    db::Transaction t(conn);
    // The header row is deleted first, then its items; both are keyed by CUL_FILECODE, so a key
    // with no rows deletes nothing and still reaches the stock book.
    for (const char *table : {"CN_UPINVOICEINFO", "CN_UPINVOICEINFO_ITEM"}) {
        db::Query q(conn, QStringLiteral("delete from %1 where CUL_FILECODE=:KEY").arg(QLatin1String(table)));
        q.bind(QStringLiteral("KEY"), key).exec();
    }
    common::T_InvoiceAccount account(conn);
    // The number is passed as both start and end, so exactly one number is handled.
    const int result = account.f_accountin(kind, code, number, number, 1, taxOfficeId, QStringLiteral("0"), 0, 1);
    if (result != 0) return result;  // the transaction rolls back
    t.commit();
    return 0;
}

// Rewrites a stored invoice's header and items from the edited sheet. It throws db::Error when the
// date is not a date or the row is missing, and any throw leaves the transaction uncommitted, so
// the stored rate, header and items all stay as they were.
void alterInvoice(db::Connection &conn, const cell::Workbook &book, const QString &key, const QDateTime &now) {
    auto value = [&](Cell018 at) { return book.value(at.col, at.row, kSheet); };
    auto number = [&](Cell018 at) { return value(at).asNumberRaw(); };
    // The currency is judged by the name cell; for the yuan the foreign totals are written as 0
    // whatever the sheet shows.
    const bool yuan = book.cellString(CurrencyName.col, CurrencyName.row, kSheet).trimmed() == kYuanName;
    const double foreign = yuan ? 0.0 : number(TotalForeign);
    // One stamp is shared by the header's ZBTAX_DATE and the item records, so they carry the same
    // time.
    const QString stamp = now.toString(kStampFormat);
    db::Transaction t(conn);
    // The rate of the sheet becomes the currency's remembered rate together with the change.
    TInvoiceCommonClass::storeExchangeRate(book.cellString(CurrencyId.col, CurrencyId.row, kSheet).trimmed(), number(Rate),
                                           conn);
    db::Query q(conn, QStringLiteral("update CN_UPINVOICEINFO set CUL_INVOICEDATE=:DATE, CUL_PAYNAME=:PAYNAME, "
                                     "CUL_MONEYTYPE=:MONEYTYPE, CUL_EXCHANGERATE=:RATE, CUL_TOTALRMB=:RMB, "
                                     "CUL_TOTALFORGMONEY=:FORG, CUL_SUMRMB=:RMB, CUL_SUMFORGMONEY=:FORG, "
                                     "CUL_MEMO=:MEMO, ZBTAX_DATE=:STAMP where CUL_FILECODE=:KEY"));
    // The issue date as the entry stores it: the day at 00:00:00.
    QDate day;
    {
        // The date cell must hold a numeric serial. A text date or a failed conversion throws
        // before anything is executed, and the rate written above is rolled back with the
        // transaction.
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        if (!value(Date).isNumber() || !cell::serialToDateTime(value(Date).asNumberRaw(), &y, &mo, &d, &h, &mi, &s))
            throw db::Error(QStringLiteral("the issue date is no date"));
        day = QDate(y, mo, d);
    }
    // :RMB and :FORG each appear twice in the statement, so the total and sum columns always
    // receive the same values.
    q.bind(QStringLiteral("DATE"), day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00"))
        .bind(QStringLiteral("PAYNAME"), book.cellString(Payer.col, Payer.row, kSheet))
        .bind(QStringLiteral("MONEYTYPE"), book.cellString(CurrencyId.col, CurrencyId.row, kSheet))
        .bind(QStringLiteral("RATE"), number(Rate))
        .bind(QStringLiteral("RMB"), number(TotalRmb))
        .bind(QStringLiteral("FORG"), foreign)
        .bind(QStringLiteral("MEMO"), book.cellString(Memo.col, Memo.row, kSheet))
        .bind(QStringLiteral("STAMP"), stamp)
        .bind(QStringLiteral("KEY"), key);
    // exec returns the number of rows changed. Anything other than exactly one (the key gone, for
    // instance) throws, so the item rewrite below never runs against a missing header.
    if (q.exec() != 1) throw db::Error(QStringLiteral("the invoice ") + key + QStringLiteral(" is gone"));
    // The old items are removed and rebuilt from the sheet; no attempt is made to match them line
    // by line.
    db::Query del(conn, QStringLiteral("delete from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:KEY"));
    del.bind(QStringLiteral("KEY"), key).exec();
    // Only the key and stamp are set, and that is all the item statements get from the record.
    common::TCN_UPINVOICEINFO rec;
    rec.CUL_FILECODE = key;
    rec.ZBTAX_DATE = stamp;
    const SaveOptions opt;
    // The column holding the item statements is found from the sheet's width. Rows from 1 up to
    // one before the last are scanned.
    const int col = statementColumn(StatementKind::Item, book.cols(kSheet));
    for (int row = 1; row <= book.rows(kSheet) - 1; ++row) {
        const QString sql = book.value(col, row, kSheet).toText().trimmed();
        // A row is skipped when it has no statement or when its column 14 is blank, so empty item
        // lines write nothing.
        if (sql.isEmpty() || book.cellString(14, row, kSheet).trimmed().isEmpty()) continue;
        prepareTemplateStatement(conn, book, sql, StatementKind::Item, rec, opt).exec();
    }
    t.commit();
}

// Fills `out` from the header and its items; returns false, with `out` unchanged, when the key has
// no header row.
bool loadInvoice(db::Connection &conn, const QString &key, StoredInvoice &out) {
    // The currency's name is read with the invoice: a name that cannot be read is no yuan.
    db::Query q(conn, QStringLiteral("select i.*, c.MCT_NAME from CN_UPINVOICEINFO i left join ZN_CURRENCYTYPE c on "
                                     "c.MCT_ID=i.CUL_MONEYTYPE where i.CUL_FILECODE=:KEY"));
    q.bind(QStringLiteral("KEY"), key).open();
    if (q.eof()) return false;
    out.code = q.text(QStringLiteral("ZIC_INVOICECODE"));
    out.number = q.text(QStringLiteral("CUL_STARTNUM"));
    out.invoiceDate = q.text(QStringLiteral("CUL_INVOICEDATE"));
    out.payName = q.text(QStringLiteral("CUL_PAYNAME"));
    out.moneyType = q.text(QStringLiteral("CUL_MONEYTYPE"));
    out.currencyName = q.text(QStringLiteral("MCT_NAME"));
    // With no currency row the name stays empty, unless the stored id is the yuan's, which fresh
    // databases may lack.
    if (out.currencyName.isEmpty() && out.moneyType == kYuanId) out.currencyName = kYuanName;
    out.rate = q.number(QStringLiteral("CUL_EXCHANGERATE"));
    out.recvName = q.text(QStringLiteral("CUL_RECVNAME"));
    out.recvCode = q.text(QStringLiteral("CUL_RECVCODE"));
    out.memo = q.text(QStringLiteral("CUL_MEMO"));
    out.userName = q.text(QStringLiteral("CUL_INVOICEUSERNAME"));
    out.userId = q.text(QStringLiteral("CUL_INVOICEUSER"));
    out.unlockDate = q.text(QStringLiteral("CUL_CURRENTUNLOCKDATE"));
    db::Query items(conn, QStringLiteral("select * from CN_UPINVOICEINFO_ITEM where CUL_FILECODE=:KEY "
                                         "order by CULS_ITEMINDEX"));
    items.bind(QStringLiteral("KEY"), key).open();
    // The items keep their CULS_ITEMINDEX order, which is the row order loadStored writes them in.
    for (; !items.eof(); items.next())
        out.items.push_back({items.text(QStringLiteral("CULS_FOOTITEM")), items.text(QStringLiteral("CULS_PAYLIMIT")),
                             items.value(QStringLiteral("CULS_PRICE")), items.value(QStringLiteral("CULS_PRICEFORG")),
                             items.value(QStringLiteral("CULS_NUM"))});
    return true;
}

}  // namespace manual

// ---------------------------------------------------------------- the list

namespace {

// The code and number of the found reversal invoice are appended to this text by the void and
// delete paths.
const QString kReversedText = QStringLiteral("该发票已被冲销，请先作废或删除其对应的冲销票,发票代码为:");

// The ticked row after the selection checks of the hand-written lists, or -1.
int handWrittenSelection(Tfm_InvoiceListParent &list, const QString &noneMessage) {
    // Requires exactly one ticked row, and a model type on that row because the forms open the
    // template named by it.
    const QList<int> ticked = list.tickedRows();
    if (ticked.isEmpty()) return templateWarning(noneMessage), -1;
    if (ticked.size() > 1) return templateWarning(QStringLiteral("只能同时选择一条！")), -1;
    if (list.cellText(ticked.front(), Tfm_InvoiceListParent::colModelType).trimmed().isEmpty())
        return templateWarning(QStringLiteral("找不到该发票的模板类型！")), -1;
    return ticked.front();
}

// The ticked row for a reversal (its template is tested later), or -1.
int reversalSelection(Tfm_InvoiceListParent &list) {
    // Unlike handWrittenSelection, the model type is not tested here; reverseHandWritten refuses
    // an empty one itself.
    const QList<int> ticked = list.tickedRows();
    if (ticked.isEmpty()) return templateWarning(QStringLiteral("请选择您要冲销的发票！")), -1;
    if (ticked.size() > 1) return templateWarning(QStringLiteral("只能同时选择一条！")), -1;
    return ticked.front();
}

// The list is reloaded with the typed code and number filters and the current unlock batch.
void refreshList(Tfm_InvoiceListParent &list, int lockType) {
    list.RefreshList(list.edt_ZIC_INVOICECODE->text(), list.edt_CCI_INVOICENO->text(), list.currentUnlockDate(),
                     lockType);
}

// Voids the invoice of `row` in place after the confirmation and the read-only view: true when
// voided. `rowTests` adds the type, reversal and upload tests (the void list's condition covers
// them). The stock book is not touched.
bool voidHandWritten(Tfm_InvoiceListParent &list, int row, bool rowTests) {
    using L = Tfm_InvoiceListParent;
    // The steps run in this order: question, row tests, template, read-only view, then the void. A
    // refusal at any step returns false with nothing written.
    common::TInvoiceTrans *trans = list.InvoiceTrans;
    const QString code = list.cellText(row, L::colInvoiceCode), number = list.cellText(row, L::colNumber);
    const QString question = QStringLiteral("确认要作废发票代码是【") + code + QStringLiteral("】，发票号码是【") + number +
                             QStringLiteral("】的发票信息吗？");
    if (ui::dialogs().message(question, ui::titleSystemInfo(), ui::Icon::None, ui::Ok | ui::Cancel, ui::Ok) != ui::Ok)
        return false;
    const QString type = list.cellText(row, L::colInvoiceType).trimmed();
    if (rowTests) {
        // Voids are refused for invoices that are already void.
        if (type != kInvoiceValid && type != kInvoiceReversal)
            return templateWarning(QStringLiteral("只有正常票和冲销票才能作废!"));
        QString rCode, rNumber;
        // The && short-circuits, so only normal invoices are looked up; a reversal invoice yields
        // false without a query.
        const auto reversed = orSaid(
            [&] { return type == kInvoiceValid && findChargeOff(trans->Connection(), code, number, rCode, rNumber); });
        if (!reversed) return false;
        // A normal invoice that has a reversal against it cannot be voided until that reversal is
        // voided or deleted.
        if (*reversed)
            return templateWarning(kReversedText + rCode + QStringLiteral(" 发票号码为: ") + rNumber + QStringLiteral(" ！"));
        // A row whose unlock date differs from the current batch counts as uploaded; delete and
        // alter use the same rule.
        if (list.cellText(row, Tfm_InvoiceListMgr::colUnlockDate).trimmed() != list.currentUnlockDate())
            return templateWarning(QStringLiteral("该发票已上传,不能被作废！"));
    }
    const QString model = list.cellText(row, L::colModelType).trimmed();
    if (!L::templateFilePresent(model)) return false;
    const QString key = list.cellText(row, L::colFileCode).trimmed();
    {
        // The view loads the stored invoice read-only; pressing its void button is the second
        // confirmation.
        auto *view = new Tfm_InvoiceDisableConfirm_SGP(&list, trans, list.UserRight);
        view->SourceFileCode = key;
        view->ModelType = model;
        // A template that cannot be prepared, or a cancel, leaves the invoice untouched.
        if (!Tfm_InvoiceMakeOutParent::prepared(view) || view->ShowModal() != mrOk) return false;
    }
    try {
        // Without a user the voider's id and name go in empty; the void date is today's date.
        voidIssuedInvoice(trans->Connection(), key, type, list.UserRight ? list.UserRight->USERID : QString(),
                          list.UserRight ? list.UserRight->USERNAME : QString(), TInvoiceCommonClass::now().date());
    } catch (const db::Error &e) {
        return templateWarning(db::withCause(QStringLiteral("数据库异常错误！"), e));
    }
    templateWarning(QStringLiteral("作废成功！"), ui::titleSystemMessage());
    // Refreshes with the void lock type, then lets the context reload its state after the change.
    refreshList(list, LockVoid);
    trans->refreshAfterChange();
    return true;
}

// Reverses the invoice of `row` through the reversal forms: true when a reversal invoice was
// saved (the list is refreshed then). `rowTests` adds the type, upload and already-reversed tests
// (the reversal list's condition covers them).
bool reverseHandWritten(Tfm_InvoiceListParent &list, int row, bool rowTests) {
    using L = Tfm_InvoiceListParent;
    common::TInvoiceTrans *trans = list.InvoiceTrans;
    // A missing lock record refuses the reversal just as a status other than "2" does.
    if (!trans->LockInvoice || trans->LockInvoice->CNLI_UNLOCKSTATUS.trimmed() != QLatin1String("2"))
        return templateWarning(QStringLiteral("客户端已锁定，不能冲销！"), ui::titleSystemMessage());
    const QString model = list.cellText(row, L::colModelType).trimmed();
    if (model.isEmpty()) return templateWarning(QStringLiteral("找不到该发票的模板类型！"));
    if (rowTests) {
        if (list.cellText(row, L::colInvoiceType).trimmed() != kInvoiceValid)
            return templateWarning(QStringLiteral("只有正常票才能被冲销,做废票和冲销票不能被冲销！"));
        // The opposite of void, delete and alter: only invoices from an earlier batch, meaning
        // uploaded ones, can be reversed.
        if (list.cellText(row, Tfm_InvoiceListMgr::colUnlockDate).trimmed() == list.currentUnlockDate())
            return templateWarning(QStringLiteral("该发票未上传,不能被冲销！"));
        QString rCode, rNumber;
        const auto reversed = orSaid([&] {
            return findChargeOff(trans->Connection(), list.cellText(row, L::colInvoiceCode),
                                 list.cellText(row, L::colNumber), rCode, rNumber);
        });
        if (!reversed) return false;
        if (*reversed)
            return templateWarning(QStringLiteral("该发票已被冲销过，不能再次冲销！"));
    }
    // The reversal invoice takes its number from the first lot in use (newPaperForm), so a lot
    // must exist and be of the same kind as the reversed invoice.
    if (trans->CurInUseSellList.empty())
        return templateWarning(QStringLiteral("当前没有可用的号段，请在发票资源管理中进行维护！"));
    if (list.cellText(row, L::colKindCode).trimmed() != trans->CurInUseSellList.front().ZBI_INVOICECODE)
        return templateWarning(
            QStringLiteral("当前启用号段的发票编号与您要冲销发票的发票编号不同，请启用与之匹配的号段！"));
    QString message;
    // The context is refreshed before the warning, so the next attempt starts from current lot
    // data.
    if (!Tfm_InvoiceChargeOff_SGP::prevCheck(trans, message)) {
        trans->PRefresh();
        return templateWarning(message);
    }
    if (!L::templateFilePresent(model)) return false;
    auto *form = new Tfm_InvoiceChargeOff_SGP(&list, trans, list.UserRight);
    form->SourceFileCode = list.cellText(row, L::colFileCode).trimmed();
    form->ModelType = model;
    // mrOk comes back only when the reversal form's confirmation has saved, so a cancelled
    // reversal leaves the list as it was.
    if (!Tfm_InvoiceMakeOutParent::prepared(form) || form->ShowModal() != mrOk) return false;
    refreshList(list, LockReversal);
    return true;
}

}  // namespace

// Builds the maintenance list: type, upload and date filters on an added row, and add, alter and
// delete buttons.
Tfm_InvoiceListMgr::Tfm_InvoiceListMgr(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                       common::TUserRight *userRight)
    : Tfm_InvoiceListParent(owner, invoiceTrans, userRight) {
    setTitle(QStringLiteral("手工票维护"));
    // The type, upload and date filters take a second row under the code and number, so the
    // form fits a 1024-pixel screen.
    auto *secondRow = new QWidget(RzPanel4);
    // The filters pick what the list shows.
    ui::notInput(secondRow);
    auto *filter = new QHBoxLayout(secondRow);
    filter->setContentsMargins(RzPanel1->layout()->contentsMargins());
    // This assumes RzPanel4's layout is a QVBoxLayout and places the new row directly below
    // RzPanel1.
    static_cast<QVBoxLayout *>(RzPanel4->layout())->insertWidget(RzPanel4->layout()->indexOf(RzPanel1) + 1, secondRow);
    // Labels and filters are inserted from position 0, in the order listed below.
    const int at = 0;
    cbb_InvType = new QComboBox(RzPanel1);
    // Index 3, "all", adds no type condition in CreateCaseStr.
    cbb_InvType->addItems({kTypes[0], kTypes[1], kTypes[2], QStringLiteral("全部")});
    cb_IsUpLoad = new QComboBox(RzPanel1);
    // Indices 0, 1 and 2 select uploaded, not uploaded and all, as tested in CreateCaseStr.
    cb_IsUpLoad->addItems({QStringLiteral("已上传"), QStringLiteral("未上传"), QStringLiteral("全部")});
    dtp_INVDateBegin = new QDateEdit(RzPanel1);
    dtp_InvDateEnd = new QDateEdit(RzPanel1);
    for (QDateEdit *d : {dtp_INVDateBegin, dtp_InvDateEnd}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    }
    int i = at;
    for (QWidget *w : std::initializer_list<QWidget *>{
             new QLabel(QStringLiteral("发票开具类型："), RzPanel1), cbb_InvType,
             new QLabel(QStringLiteral("是否已上传："), RzPanel1), cb_IsUpLoad,
             new QLabel(QStringLiteral("开始日期："), RzPanel1), dtp_INVDateBegin,
             new QLabel(QStringLiteral("结束日期："), RzPanel1), dtp_InvDateEnd})
        filter->insertWidget(i++, w);
    filter->addStretch(1);

    // The base's action button becomes delete; its handler is DOIT_CLICK.
    btn_DOIT->setText(QStringLiteral("删除"));
    auto *buttons = static_cast<QHBoxLayout *>(RzPanel3->layout());
    btn_Add = new QPushButton(QStringLiteral("手工票录入"), RzPanel3);
    btn_Alter = new QPushButton(QStringLiteral("手工票修改"), RzPanel3);
    btn_ChargeOff = new QPushButton(QStringLiteral("冲销"), RzPanel3);
    btn_Disable = new QPushButton(QStringLiteral("作废"), RzPanel3);
    // These two are created but hidden, not placed in the layout and not connected.
    btn_ChargeOff->hide();
    btn_Disable->hide();
    // Add and alter are placed right after the first button.
    buttons->insertWidget(1, btn_Add);
    buttons->insertWidget(2, btn_Alter);
    connect(btn_Add, &QPushButton::clicked, this, [this] { btn_AddClick(); });
    connect(btn_Alter, &QPushButton::clicked, this, [this] { btn_AlterClick(); });
    showColumns({colSelect, colInvoiceDate, colKindCode, colInvoiceCode, colNumber, colPayName, colInvoiceUser,
                 colSumRmb, colSumForeign, colUnlockDate, colVoiderName, colStamp});
}

void Tfm_InvoiceListMgr::FormCreate() {
    // Defaults are all types, all upload states, and the first of this month through today. They
    // are set before the base FormCreate runs, so anything it does sees them.
    cbb_InvType->setCurrentIndex(3);
    cb_IsUpLoad->setCurrentIndex(2);
    const QDate today = TInvoiceCommonClass::now().date();
    dtp_INVDateBegin->setDate(QDate(today.year(), today.month(), 1));
    dtp_InvDateEnd->setDate(today);
    Tfm_InvoiceListParent::FormCreate();
}

// The maintenance list refreshes with the void lock type.
void Tfm_InvoiceListMgr::refresh() { refreshList(*this, LockVoid); }

// The base query runs first, then the list is reloaded with the current filters.
void Tfm_InvoiceListMgr::QRY_CLICK() {
    Tfm_InvoiceListParent::QRY_CLICK();
    refresh();
}

// Both the clause and its parameters are cleared first, so repeated queries do not pile up
// conditions.
void Tfm_InvoiceListMgr::CreateCaseStr() {
    tmp_casePStr.clear();
    tmp_caseParams.clear();
    // "1=1 " lets every following condition start with " and".
    AddCase(QStringLiteral("1=1 "));
    // Typed filters match as text: the pattern characters in them stand for themselves.
    auto contains = [](QString text) {
        // The backslash is escaped first; escaping it after % and _ would double the backslashes
        // just added. For example "a_1" becomes "%a\_1%". Trimming happens after escaping.
        for (const char *c : {"\\", "%", "_"}) text.replace(QLatin1String(c), QLatin1Char('\\') + QLatin1String(c));
        return QLatin1Char('%') + text.trimmed() + QLatin1Char('%');
    };
    AddCase(QStringLiteral(" and t.ZIC_INVOICECODE like :F_CODE escape '\\' and t.CUL_STARTNUM like :F_NUM escape '\\'"),
            {{QStringLiteral("F_CODE"), contains(tmp_ZIC_INVOICECODE)}, {QStringLiteral("F_NUM"), contains(tmp_CCI_INVOICENO)}});
    const int type = cbb_InvType->currentIndex();
    // Index 3, "all", adds nothing.
    if (type >= 0 && type <= 2)
        AddCase(QStringLiteral(" and t.CUL_INVOICETYPE=:F_TYPE"), {{QStringLiteral("F_TYPE"), QString::number(type)}});
    // Uploaded rows are those whose unlock date differs from the current batch or is null, and
    // not-uploaded rows are those that equal it. Index 2 adds no condition.
    const QString batch = tmp_CCI_CURRENTUNLOCKDATE;
    if (cb_IsUpLoad->currentIndex() == 0)
        AddCase(QStringLiteral(" and (t.CUL_CURRENTUNLOCKDATE<>:F_BATCH or t.CUL_CURRENTUNLOCKDATE is null)"),
                {{QStringLiteral("F_BATCH"), batch}});
    else if (cb_IsUpLoad->currentIndex() == 1)
        AddCase(QStringLiteral(" and t.CUL_CURRENTUNLOCKDATE=:F_BATCH"), {{QStringLiteral("F_BATCH"), batch}});
    // Issue dates are stored with their time: the whole first and last day belong to the range.
    AddCase(QStringLiteral(" and t.CUL_INVOICEDATE>=:F_FROM and t.CUL_INVOICEDATE<=:F_TO"),
            {{QStringLiteral("F_FROM"), dtp_INVDateBegin->date().toString(QStringLiteral("yyyy-MM-dd")) +
                                            QStringLiteral(" 00:00:00")},
             {QStringLiteral("F_TO"),
              dtp_InvDateEnd->date().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59:59")}});
    // Only invoices of the hand-written kind are listed.
    AddCase(QStringLiteral(" and t.ZBI_INVOICECODE=:F_KIND"), {{QStringLiteral("F_KIND"), kHandWrittenKind}});
}

void Tfm_InvoiceListMgr::SetNullState() {
    // btn_Add is left alone: adding needs no selected row.
    for (QPushButton *b : {btn_DOIT, btn_ChargeOff, btn_Disable, btn_Alter}) b->setEnabled(false);
}

void Tfm_InvoiceListMgr::SetUnNullState() {
    for (QPushButton *b : {btn_DOIT, btn_ChargeOff, btn_Disable, btn_Alter}) b->setEnabled(true);
}

// Ticking a row unticks the others, which keeps the single-selection checks meaningful.
void Tfm_InvoiceListMgr::tgBBCellEdit(int, int row) { keepSingleTick(row); }

int Tfm_InvoiceListMgr::selectedRow(const QString &noneMessage) { return handWrittenSelection(*this, noneMessage); }

// Can throw db::Error from the query; DOIT_CLICK calls it inside orSaid.
bool Tfm_InvoiceListMgr::IsHasChargeOff(int row, QString &code, QString &number) {
    return findChargeOff(InvoiceTrans->Connection(), cellText(row, colInvoiceCode), cellText(row, colNumber), code,
                         number);
}

// Opens the entry form without a modal loop and returns it, or nullptr when a check, the template
// or the preparation fails. The form deletes itself on close, so the pointer is good only while it
// is open.
Tfm_InvoiceMakeOutParent *Tfm_InvoiceListMgr::btn_AddClick() {
    QString message;
    if (!Tfm_InvoiceMakeOutManual::prevCheck(InvoiceTrans, message)) {
        // The context is refreshed before the warning, so a later click sees current lots.
        InvoiceTrans->PRefresh();
        templateWarning(message);
        return nullptr;
    }
    if (!templateFilePresent(kHandWrittenTemplate)) return nullptr;
    auto *form = new Tfm_InvoiceMakeOutManual(this, InvoiceTrans, UserRight);
    form->ModelType = kHandWrittenTemplate;
    if (!Tfm_InvoiceMakeOutParent::prepared(form)) return nullptr;
    form->show();
    return form;
}

// The steps run in this order: selection, question, upload test, reversal test, template,
// read-only view relabelled as a delete, then the delete itself. Each refusal returns with nothing
// written.
void Tfm_InvoiceListMgr::DOIT_CLICK() {
    const int row = selectedRow(QStringLiteral("请选择您要删除的发票！"));
    if (row < 0) return;
    const QString code = cellText(row, colInvoiceCode), number = cellText(row, colNumber);
    const QString question = QStringLiteral("确认要删除发票代码是【") + code + QStringLiteral("】，发票号码是【") + number +
                             QStringLiteral("】的发票信息吗？");
    if (ui::dialogs().message(question, ui::titleSystemInfo(), ui::Icon::None, ui::Ok | ui::Cancel, ui::Ok) != ui::Ok)
        return;
    if (cellText(row, colUnlockDate).trimmed() != currentUnlockDate()) {
        templateWarning(QStringLiteral("该发票已上传,不能被删除！"));
        return;
    }
    QString rCode, rNumber;
    const auto reversed =
        orSaid([&] { return cellText(row, colInvoiceType).trimmed() == kInvoiceValid && IsHasChargeOff(row, rCode, rNumber); });
    if (!reversed) return;
    if (*reversed) {
        templateWarning(kReversedText + rCode + QStringLiteral(" 发票号码为: ") + rNumber + QStringLiteral(" ！"));
        return;
    }
    const QString model = cellText(row, colModelType).trimmed();
    if (!templateFilePresent(model)) return;
    const QString key = cellText(row, colFileCode).trimmed();
    {
        auto *view = new Tfm_InvoiceDisableConfirm_SGP(this, InvoiceTrans, UserRight);
        view->SourceFileCode = key;
        view->ModelType = model;
        if (!Tfm_InvoiceMakeOutParent::prepared(view)) return;
        // The void-confirmation view is reused, with its button and titles relabelled for
        // deletion.
        view->btnSave->setText(QStringLiteral("删除"));
        view->setWindowTitle(QStringLiteral("手工票删除"));
        view->RzPanel1->setText(QStringLiteral("发票删除"));
        if (view->ShowModal() != mrOk) return;
    }
    try {
        // The stock book answers a write it could not make as a refusal: its cause is named.
        qx::setLastWriteCause(qx::WriteCause::None);
        // The kind code of the row goes to the stock book with the code and number.
        const int result = deleteInvoice(InvoiceTrans->Connection(), key, cellText(row, colKindCode).trimmed(), code,
                                         number, InvoiceTrans->BTO_ID);
        if (result != 0) {
            templateWarning(qx::withCause(QStringLiteral("入库失败！"), qx::lastWriteCause()));
            return;
        }
    } catch (const db::Error &e) {
        templateWarning(db::withCause(QStringLiteral("数据库异常错误！"), e));
        return;
    }
    templateWarning(QStringLiteral("删除成功！"), ui::titleSystemMessage());
    refresh();
    InvoiceTrans->refreshAfterChange();
}

// Only invoices of the current batch, meaning those not yet uploaded, can be changed.
void Tfm_InvoiceListMgr::btn_AlterClick() {
    const int row = selectedRow(QStringLiteral("请选择您要修改的发票！"));
    if (row < 0) return;
    if (cellText(row, colUnlockDate).trimmed() != currentUnlockDate()) {
        templateWarning(QStringLiteral("该发票已上传,不能被修改！"));
        return;
    }
    const QString model = cellText(row, colModelType).trimmed();
    if (!templateFilePresent(model)) return;
    auto *form = new Tfm_InvoiceAlter_SGP(this, InvoiceTrans, UserRight);
    form->SourceFileCode = cellText(row, colFileCode).trimmed();
    form->ModelType = model;
    // The list is reloaded only when the change form ends with mrOk.
    if (Tfm_InvoiceMakeOutParent::prepared(form) && form->ShowModal() == mrOk) refresh();
}

// The void of a recorded invoice in place (no screen shows the button).
void Tfm_InvoiceListMgr::btn_DisableClick() {
    const int row = selectedRow(QStringLiteral("请选择您要作废的发票！"));
    if (row >= 0) voidHandWritten(*this, row, true);
}

// The reversal of a recorded invoice by a new reversal invoice (no screen shows the button).
void Tfm_InvoiceListMgr::btn_ChargeOffClick() {
    const int row = reversalSelection(*this);
    if (row >= 0) reverseHandWritten(*this, row, true);
}

// ---------------------------------------------------------------- the entry form

Tfm_InvoiceMakeOutManual::Tfm_InvoiceMakeOutManual(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                   common::TUserRight *userRight)
    : Tfm_InvoiceMakeOutParent(owner, invoiceTrans, userRight) {
    // The form frees itself when closed; btn_AddClick relies on this because it never deletes the
    // form.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("手工票开具"));
    // A new heading label goes above everything, because the base's RzPanel1 is taken for the type
    // choice.
    RzPanel3 = new QLabel(QStringLiteral("手工票开具"), this);
    RzPanel3->setFont(RzPanel1->font());
    RzPanel3->setMargin(6);
    static_cast<QVBoxLayout *>(layout())->insertWidget(0, RzPanel3);
    // The base's panel holds the type choice.
    RzPanel1->setText(QString());
    auto *choice = new QHBoxLayout(RzPanel1);
    choice->setContentsMargins(6, 2, 6, 2);
    Label1 = new QLabel(QStringLiteral("请选择开票类型:"), RzPanel1);
    cb_InvType = new QComboBox(RzPanel1);
    cb_InvType->addItems({kTypes[0], kTypes[1], kTypes[2]});
    Label2 = new QLabel(QStringLiteral("原票代码:"), RzPanel1);
    edt_FPDM = new QLineEdit(RzPanel1);
    // These lengths match the code and number limits set on the sheet.
    edt_FPDM->setMaxLength(12);
    Label3 = new QLabel(QStringLiteral("原票号码:"), RzPanel1);
    edt_FPHM = new QLineEdit(RzPanel1);
    // The limit of 8 is the same as the sheet's number cell.
    edt_FPHM->setMaxLength(8);
    Label4 = new QLabel(QStringLiteral("作废人:"), RzPanel1);
    cb_ZFR = new QComboBox(RzPanel1);
    cb_ZFRDM = new QComboBox(RzPanel1);
    for (QWidget *w : std::initializer_list<QWidget *>{Label1, cb_InvType, Label2, edt_FPDM, Label3, edt_FPHM, Label4,
                                                       cb_ZFR, cb_ZFRDM})
        choice->addWidget(w);
    choice->addStretch(1);
    // The voider widgets are never shown; setInvStatu hides them again on each type change.
    for (QWidget *w : std::initializer_list<QWidget *>{Label4, cb_ZFR, cb_ZFRDM}) w->hide();
    btnSave->setText(QStringLiteral("保存"));
    // Changing the type switches the source fields and the negative-value rules.
    connect(cb_InvType, &QComboBox::currentIndexChanged, this, [this] { cb_InvTypeChange(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

bool Tfm_InvoiceMakeOutManual::prevCheck(common::TInvoiceTrans *trans, QString &message) {
    return common::invoiceIssuePrevCheck(trans, message, common::IssueLots::HandWritten);
}

// Resets the form for a fresh invoice. setInvStatu(0) is called explicitly because
// setCurrentIndex(0) emits no change signal when the index is already 0.
void Tfm_InvoiceMakeOutManual::PsetFormInit() {
    sheet::openTemplate(*this);
    SetCellLimitForText();
    cb_InvType->setCurrentIndex(0);
    edt_FPDM->clear();
    edt_FPHM->clear();
    setInvStatu(0);
    OperationType = 0;
    SaveMode = 0;
}

void Tfm_InvoiceMakeOutManual::PsetListValue() { Tfm_InvoiceMakeOutParent::PsetListValue(); }

// Stops when the template cannot be opened. Otherwise it fills the next paper form, offers the
// currency list and starts in yuan with a locked rate of 1.
void Tfm_InvoiceMakeOutManual::PcellInit() {
    if (!openedWithCurrency(*this)) return;
    newPaperForm(*this);
    currencyList(Cell_BB, InvoiceTrans->Connection());
    // Sets both the name and its id, since the name cell is linked to the id cell.
    Cell_BB->SetDropCellName(CurrencyName.col, CurrencyName.row, kSheet, kYuanName, kYuanId);
    Cell_BB->SetCellDouble(Rate.col, Rate.row, kSheet, 1);
    Cell_BB->SetCellInput(Rate.col, Rate.row, kSheet, 5);
    Cell_BB->CalculateAll();
}

void Tfm_InvoiceMakeOutManual::SetCellLimitForText() { textLimits(Cell_BB); }

void Tfm_InvoiceMakeOutManual::clearCell() {
    // Only cells without a formula are blanked, so computed item cells keep their formulas.
    for (int row = FirstItemRow; row <= LastClearedRow; ++row)
        for (int col : {ItemCol, ItemTextCol, QuantityCol, PriceCol})
            if (Cell_BB->GetFormula(col, row, kSheet).isEmpty()) put(Cell_BB, {col, row}, QString());
    // Header entries are cleared too; the context cells (payee, office, operator) are rewritten
    // when the form is set up again.
    for (Cell018 at : {Code, Date, Number, Payer, Memo}) put(Cell_BB, at, QString());
    Cell_BB->CalculateAll();
    // The calculation runs before inputCleared is signalled.
    inputCleared();
}

void Tfm_InvoiceMakeOutManual::setInvStatu(int type) {
    // Only the reversal type shows the source-invoice fields and allows negative prices and
    // amounts; normal and void forbid negatives.
    const bool reversal = type == 1;
    for (QWidget *w : std::initializer_list<QWidget *>{Label2, edt_FPDM, Label3, edt_FPHM}) w->setVisible(reversal);
    for (QWidget *w : std::initializer_list<QWidget *>{Label4, cb_ZFR, cb_ZFRDM}) w->hide();
    for (int row = FirstItemRow; row <= LastItemRow; ++row)
        for (int col : {PriceCol, AmountCol}) Cell_BB->SetCellMinus(col, row, kSheet, reversal ? 1 : 0);
}

void Tfm_InvoiceMakeOutManual::cb_InvTypeChange() { setInvStatu(cb_InvType->currentIndex()); }

void Tfm_InvoiceMakeOutManual::DropCellChange(int col, int row) {
    // Only the currency cell reacts to a drop-down change.
    if (col == CurrencyName.col && row == CurrencyName.row) currencyChanged(Cell_BB, InvoiceTrans->Connection());
}

// Fills InvoiceInfo from the form and context before SaveInvoice. Fields that belong to another
// type are cleared first, so a reused record never carries stale source or voider values.
void Tfm_InvoiceMakeOutManual::PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *,
                                         common::TCN_UPINVOICEINFO_REPITEM *) {
    db::Connection &conn = InvoiceTrans->Connection();
    // The key is drawn by the save, inside its transaction.
    info->CUL_FILECODE.clear();
    // Without a lot in use the kind is empty.
    info->ZBI_INVOICECODE =
        InvoiceTrans->CurInUseSellList.empty() ? QString() : InvoiceTrans->CurInUseSellList.front().ZBI_INVOICECODE;
    info->CUL_BANKCODE.clear();
    const int type = cb_InvType->currentIndex();
    info->CUL_INVOICETYPE = QString::number(type);
    info->CUL_BLANKOUTUSER.clear();
    info->CUL_BLANKOUTUSERNAME.clear();
    info->CUL_BLANKOUTDATE.clear();
    info->CUL_SOURINVOICECODE.clear();
    info->CUL_SOURSTARTNUM.clear();
    const QDateTime now = TInvoiceCommonClass::now();
    // A reversal records the typed source code and number; a void records the user and today's
    // date as its blank-out values.
    if (type == 1) {
        info->CUL_SOURINVOICECODE = edt_FPDM->text();
        info->CUL_SOURSTARTNUM = edt_FPHM->text();
    } else if (type == 2) {
        info->CUL_BLANKOUTUSER = UserRight ? UserRight->USERID : QString();
        info->CUL_BLANKOUTUSERNAME = UserRight ? UserRight->USERNAME : QString();
        // Blank-out dates of issued invoices are days.
        info->CUL_BLANKOUTDATE = now.date().toString(QStringLiteral("yyyy-MM-dd"));
    }
    info->CUL_IFRECVSOURINVOICE.clear();
    info->CUL_IFPATCHINVOICE = QStringLiteral("0");
    // The invoice is tied to the lock's current unlock date, which later tells whether it has been
    // uploaded; with no lock record it is empty.
    info->CUL_CURRENTUNLOCKDATE =
        InvoiceTrans->LockInvoice ? stampText(InvoiceTrans->LockInvoice->CUL_CURRENTUNLOCKDATE) : QString();
    info->CUL_IFEXCEPTION = QStringLiteral("0");
    info->ZBTAX_DATE = now.toString(kStampFormat);
    info->CUL_MODELTYPE = ModelType;
    // The sheet's rate is remembered for its currency here, before SaveInvoice runs and apart from
    // its transaction.
    TInvoiceCommonClass::SetHLByMCT_Id(text(Cell_BB, CurrencyId), Cell_BB->GetCellDouble(Rate.col, Rate.row, kSheet),
                                       conn);
}

// The entry form saves without the sum check.
bool Tfm_InvoiceMakeOutManual::SaveInvoice() { return saveHandWritten(*this, false); }

// The steps run in this order: the base handler, a fresh prevCheck (lots may have changed since
// the form opened), CheckCell, the duplicate test on the typed code and number, and the
// confirmation copy. Only then are the record filled and saved.
void Tfm_InvoiceMakeOutManual::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    QString message;
    if (!prevCheck(InvoiceTrans, message)) return void(templateWarning(message));
    if (!CheckCell()) return;
    if (refusedAsIssued(text(Cell_BB, Code), text(Cell_BB, Number), QStringLiteral("该发票已经存在开具信息，不允许重复开具!"),
                        QStringLiteral("系统消息")))
        return;
    {
        // Created without a parent. It is deleted here when PcellFormInit fails or throws, and in
        // those cases nothing is saved.
        auto *confirm = new Tfm_InvoiceMakeOut_ManualConfirm(nullptr, InvoiceTrans, UserRight);
        confirm->ModelType = ModelType;
        try {
            if (!confirm->PcellFormInit(Cell_BB)) {
                delete confirm;
                return;
            }
        } catch (const std::exception &e) {
            delete confirm;
            return void(templateWarning(db::failureText(e, QStringLiteral("数据库异常错误！"))));
        }
        // A cancel on the copy leaves the entry form as typed.
        if (confirm->ShowModal() != mrOk) return;
    }
    PSetValue(InvoiceInfo.get(), InvoiceItem.get(), InvoiceRepItem.get());
    if (!SaveInvoice()) return;
    templateWarning(QStringLiteral("开票成功！"), ui::titleSystemMessage());
    // After a save the form is cleared and set up again for the next number.
    PRefresh();
}

// Reloads the context so the next number is current, then clears the sheet. A failed prevCheck
// warns but leaves the form open, and its message stays in PrevCheckMessage.
void Tfm_InvoiceMakeOutManual::PRefresh() {
    InvoiceTrans->PRefresh();
    clearCell();
    if (!prevCheck(InvoiceTrans, PrevCheckMessage)) return void(templateWarning(PrevCheckMessage));
    try {
        PsetFormInit();
    } catch (const std::exception &e) {
        // The next entry cannot be shown: the form goes, nothing is recorded on a half sheet.
        templateWarning(db::failureText(e, QStringLiteral("数据库异常错误！")));
        close();
    }
}

void Tfm_InvoiceMakeOutManual::btnCloseClick() { close(); }

// ---------------------------------------------------------------- the confirmation copy

Tfm_InvoiceMakeOut_ManualConfirm::Tfm_InvoiceMakeOut_ManualConfirm(QWidget *owner,
                                                                   common::TInvoiceTrans *invoiceTrans,
                                                                   common::TUserRight *userRight)
    : Tfm_InvoiceMakeOutParent(owner, invoiceTrans, userRight) {
    // The copy shows the entry read-only; confirm sets mrOk and cancel sets mrCancel.
    setWindowTitle(QStringLiteral("手工票开具确认"));
    RzPanel1->setText(QStringLiteral("手工票开具确认"));
    btnSave->setText(QStringLiteral("确认"));
    btnClose->setText(QStringLiteral("取消"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// Runs a local modal loop; btnSaveClick and btnCloseClick set ModalResult before closing, and that
// value is returned.
int Tfm_InvoiceMakeOut_ManualConfirm::ShowModal() { return ExecModalForm(this, &ModalResult); }
void Tfm_InvoiceMakeOut_ManualConfirm::PcellInit() {
    // dropped: a template that cannot be opened was said, and the set-up has nothing after it (the
    // confirmation is set up by PcellFormInit, which stops there)
    (void)openedWithCurrency(*this);
}
void Tfm_InvoiceMakeOut_ManualConfirm::PsetListValue() { Tfm_InvoiceMakeOutParent::PsetListValue(); }

// Opens the confirmation copy from the entry's sheet: the template is chosen by ModelType, which
// the caller sets beforehand. False means the template could not be opened and nothing is shown.
bool Tfm_InvoiceMakeOut_ManualConfirm::PcellFormInit(cellview::TCell *source) {
    CellFileName = TInvoiceCommonClass::GetCellFileName(ModelType);
    PsetListValue();
    // A confirmation whose template cannot be opened has said so and shows nothing to confirm.
    if (!openedWithCurrency(*this)) return false;
    // Values are copied only after the template is open, so the copy lands in a freshly opened
    // sheet.
    copycell(source);
    Cell_BB->CalculateAll();
    OperationType = 2;
    SaveMode = 1;
    SetPrintMode();
    return true;
}

// The text is copied exactly as shown, untrimmed.
void Tfm_InvoiceMakeOut_ManualConfirm::copycellstr_bypos(int col, int row, int sheet, cellview::TCell *source) {
    Cell_BB->SetCellString(col, row, sheet, source->GetCellString(col, row, sheet));
}

void Tfm_InvoiceMakeOut_ManualConfirm::copycelldouble_bypos(int col, int row, int sheet, cellview::TCell *source) {
    // An empty source cell stays empty instead of becoming 0, so blank item lines do not show zero
    // quantities or prices.
    if (source->GetCellString(col, row, sheet).trimmed().isEmpty()) Cell_BB->SetCellString(col, row, sheet, QString());
    else Cell_BB->SetCellDouble(col, row, sheet, source->GetCellDouble(col, row, sheet));
}

void Tfm_InvoiceMakeOut_ManualConfirm::copycell(cellview::TCell *source) {
    // What the operator typed and what the entry form filled in from the context: the payee, the
    // invoicing point, the tax office and the operator.
    for (Cell018 at : {Code, Number, Payer, CurrencyName, Memo, PayeeName, PayeeId, Dot, OfficeName, OfficeId, UserId,
                       UserName})
        copycellstr_bypos(at.col, at.row, kSheet, source);
    // The date as a date, not as its shown text.
    copycelldouble_bypos(Date.col, Date.row, kSheet, source);
    // Each item line copies name, text, quantity and price; amount cells are not copied, and
    // CalculateAll in PcellFormInit runs after the copy.
    for (int row = FirstItemRow; row <= LastItemRow; ++row) {
        copycellstr_bypos(ItemCol, row, kSheet, source);
        copycellstr_bypos(ItemTextCol, row, kSheet, source);
        copycelldouble_bypos(QuantityCol, row, kSheet, source);
        copycelldouble_bypos(PriceCol, row, kSheet, source);
    }
    // The rate is copied before the currency id and after the items.
    copycelldouble_bypos(Rate.col, Rate.row, kSheet, source);
    // The currency id goes with its name (after it: the name's write empties it), so the totals of
    // the copy are the entry's.
    copycellstr_bypos(CurrencyId.col, CurrencyId.row, kSheet, source);
}

void Tfm_InvoiceMakeOut_ManualConfirm::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    // mrOk is set before close() so that ShowModal returns it.
    ModalResult = mrOk;
    close();
}

void Tfm_InvoiceMakeOut_ManualConfirm::btnCloseClick() {
    // mrCancel tells btnSaveClick to save nothing.
    ModalResult = mrCancel;
    close();
}

// ---------------------------------------------------------------- stored hand-written invoices

void Tfm_InvoiceManualStored::PcellInit() { loadStored(SourceFileCode, editable_); }

// The stored invoice is loaded into the template through the shared sheet loader.
void Tfm_InvoiceManualStored::initStored() {
    sheet::loadStoredInvoice(*this, 2, 1);
}

// A read that fails raises db::Error: the opener says it with its cause and shows no half-loaded
// invoice to approve or change.
void Tfm_InvoiceManualStored::loadStored(const QString &key, bool editable) {
    // Without a template, or when the key has no row, it returns early, leaving the sheet empty or
    // as opened. No warning is given here.
    if (!openedWithCurrency(*this)) return;
    db::Connection &conn = InvoiceTrans->Connection();
    StoredInvoice inv;
    if (!loadInvoice(conn, key, inv)) return;
    // The loaded code and number go both to the Loaded cells and to the code and number cells; the
    // reversal confirmation later overwrites only the latter.
    put(Cell_BB, LoadedCode, inv.code);
    put(Cell_BB, LoadedNumber, inv.number);
    put(Cell_BB, Code, inv.code);
    put(Cell_BB, Number, inv.number);
    SourceStartNum = inv.number;
    // The stored date is "yyyy-MM-dd hh:mm:ss" text; its first 10 characters are the day.
    Cell_BB->SetCellDateTime(Date.col, Date.row, kSheet, inv.invoiceDate.left(10));
    put(Cell_BB, Payer, inv.payName);
    // Only the change form offers other currencies; read-only views keep just the stored name.
    if (editable) currencyList(Cell_BB, conn);
    // The stored id with the name it reads as.
    const QString currency = inv.currencyName;
    Cell_BB->SetDropCellName(CurrencyName.col, CurrencyName.row, kSheet, currency, inv.moneyType);
    // In the change form the rate is locked for the yuan and open for others, matching
    // currencyChanged.
    if (editable && currency == kYuanName) Cell_BB->SetCellInput(Rate.col, Rate.row, kSheet, 5);
    else if (editable) Cell_BB->SetCellInput(Rate.col, Rate.row, kSheet, 2);
    // Totals may show negatives, since stored reversal invoices carry negative amounts.
    for (Cell018 at : {TotalForeign, TotalShown, TotalRmbShown}) Cell_BB->SetCellMinus(at.col, at.row, kSheet, 1);
    Cell_BB->SetCellDouble(Rate.col, Rate.row, kSheet, inv.rate);
    put(Cell_BB, PayeeName, inv.recvName);
    put(Cell_BB, PayeeId, inv.recvCode);
    put(Cell_BB, Dot, InvoiceTrans->INVOICE_DOTNAME);
    put(Cell_BB, Memo, inv.memo);
    put(Cell_BB, UserName, inv.userName);
    put(Cell_BB, UserId, inv.userId);
    put(Cell_BB, OfficeName, InvoiceTrans->BTO_NAME);
    put(Cell_BB, OfficeId, InvoiceTrans->BTO_ID);
    // Read later by the reversal form's refusal check.
    SourceUnlockDate = TInvoiceCommonClass::StrToDateTimeX(inv.unlockDate);
    int row = FirstItemRow;
    for (const StoredItem &item : inv.items) {
        // Items beyond the last sheet row are not shown.
        if (row > LastItemRow) break;
        if (editable)
            for (int col : {PriceCol, AmountCol}) Cell_BB->SetCellMinus(col, row, kSheet, 1);
        put(Cell_BB, {ItemCol, row}, item.footItem);
        put(Cell_BB, {ItemTextCol, row}, item.payLimit);
        // A yuan invoice shows its RMB prices; any other currency shows its foreign prices.
        const QVariant price = currency == kYuanName ? item.price : item.priceForeign;
        Cell_BB->SetCellDouble(PriceCol, row, kSheet, common::Currency::fromVariant(price).toDouble());
        Cell_BB->SetCellDouble(QuantityCol, row, kSheet, item.num.toDouble());
        ++row;
    }
    Cell_BB->CalculateAll();
}

// A read-only view of a stored invoice whose confirm button answers mrOk; the list does the void
// or delete itself.
Tfm_InvoiceDisableConfirm_SGP::Tfm_InvoiceDisableConfirm_SGP(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                             common::TUserRight *userRight)
    : Tfm_InvoiceManualStored(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("手工票作废确认"));
    RzPanel1->setText(QStringLiteral("手工票作废"));
    btnSave->setText(QStringLiteral("作废"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void Tfm_InvoiceDisableConfirm_SGP::PsetFormInit() {
    initStored();
    // Print mode makes the loaded invoice a view only.
    SetPrintMode();
}

void Tfm_InvoiceDisableConfirm_SGP::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    ModalResult = mrOk;
    close();
}

// editable_ must be set here, before prepared() runs PcellInit, so that loadStored offers the
// currency list and sets the rate input.
Tfm_InvoiceAlter_SGP::Tfm_InvoiceAlter_SGP(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                           common::TUserRight *userRight)
    : Tfm_InvoiceManualStored(owner, invoiceTrans, userRight) {
    editable_ = true;
    setWindowTitle(QStringLiteral("手工票修改"));
    RzPanel1->setText(QStringLiteral("手工票修改"));
    btnSave->setText(QStringLiteral("保存"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

void Tfm_InvoiceAlter_SGP::PsetFormInit() {
    initStored();
    // The text limits are applied after loading.
    SetCellLimitForText();
}

void Tfm_InvoiceAlter_SGP::SetCellLimitForText() { textLimits(Cell_BB); }

void Tfm_InvoiceAlter_SGP::DropCellChange(int col, int row) {
    // The same currency handling as the entry form.
    if (col == CurrencyName.col && row == CurrencyName.row) currencyChanged(Cell_BB, InvoiceTrans->Connection());
}

void Tfm_InvoiceAlter_SGP::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    // Findings, and a check that cannot run, leave the form open with nothing saved.
    if (!CheckCell()) return;
    // The rate is remembered inside the change's transaction (alterInvoice).
    const bool saved = AlterOneInv(Cell_BB, SourceFileCode);
    // A failure brings two warnings: the database one from AlterOneInv and this one carrying
    // alterCause_.
    if (saved) templateWarning(QStringLiteral("修改成功！"), ui::titleSystemMessage());
    else templateWarning(qx::withCause(QStringLiteral("修改失败！"), alterCause_), ui::titleSystemMessage());
    // The form stays open unless the change was saved.
    closeWhenSaved(saved);
}

// Any std::exception, not just db::Error, is caught; its cause is kept in alterCause_ for
// btnSaveClick's message.
bool Tfm_InvoiceAlter_SGP::AlterOneInv(cellview::TCell *sheet, const QString &key) {
    try {
        alterInvoice(InvoiceTrans->Connection(), sheet->workbook(), key, TInvoiceCommonClass::now());
        return true;
    } catch (const std::exception &e) {
        alterCause_ = db::causeOf(e);
        templateWarning(db::withCause(QStringLiteral("数据库异常错误！"), e));
        return false;
    }
}

// ---------------------------------------------------------------- the reversal

Tfm_InvoiceChargeOff_SGP::Tfm_InvoiceChargeOff_SGP(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                   common::TUserRight *userRight)
    : Tfm_InvoiceManualStored(owner, invoiceTrans, userRight) {
    // Shows the invoice to be reversed, read-only, with the reversal options below the sheet.
    setWindowTitle(QStringLiteral("手工票冲销"));
    RzPanel1->setText(QStringLiteral("手工票冲销"));
    btnSave->setText(QStringLiteral("冲销"));
    // The options stand below the sheet.
    auto *below = new QWidget(this);
    auto *bar = new QHBoxLayout(below);
    bar->addStretch(1);
    // Assigning the returned choices to the ReversalChoices base gives this form the radio buttons
    // that btnSaveClick reads.
    static_cast<ReversalChoices &>(*this) = addReversalChoices(below, bar, 0);
    static_cast<QVBoxLayout *>(layout())->addWidget(below);
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// Any lot in use counts for a reversal, not only hand-written lots.
bool Tfm_InvoiceChargeOff_SGP::prevCheck(common::TInvoiceTrans *trans, QString &message) {
    return common::invoiceIssuePrevCheck(trans, message, common::IssueLots::Any);
}

void Tfm_InvoiceChargeOff_SGP::PsetFormInit() {
    initStored();
    SetPrintMode();
}

// Refreshes only the context; this form has no entry to clear.
void Tfm_InvoiceChargeOff_SGP::PRefresh() { InvoiceTrans->PRefresh(); }

// The form closes whether or not a reversal was saved; ModalResult tells reverseHandWritten which
// happened.
void Tfm_InvoiceChargeOff_SGP::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    // The refusal check uses the original invoice's unlock date, loaded by loadStored.
    const QString refusal = reversalRefusal(InvoiceTrans, *this, SourceUnlockDate);
    if (!refusal.isEmpty()) return void(templateWarning(refusal, ui::titleSystemMessage()));
    bool saved = false;
    {
        auto *confirm = new Tfm_InvoiceChargeOff_SGP_Confirm(this, InvoiceTrans, UserRight);
        confirm->SourceFileCode = SourceFileCode;
        confirm->ModelType = ModelType;
        // Each option is stored as "1" when its yes button is checked, and "0" otherwise.
        confirm->IfPatchInvoice = rd_CGYES->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        confirm->IfRecvSourInvoice = RD_SHYPYES->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
        saved = prepared(confirm) && confirm->ShowModal() == mrOk;
    }
    if (saved) PRefresh();
    ModalResult = saved ? mrOk : mrCancel;
    close();
}

Tfm_InvoiceChargeOff_SGP_Confirm::Tfm_InvoiceChargeOff_SGP_Confirm(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                                   common::TUserRight *userRight)
    : Tfm_InvoiceManualStored(owner, invoiceTrans, userRight) {
    setWindowTitle(QStringLiteral("手工票冲销确认"));
    RzPanel1->setText(QStringLiteral("手工票冲销"));
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
}

// The original invoice is always loaded read-only.
void Tfm_InvoiceChargeOff_SGP_Confirm::SetCellRecord(const QString &fileCode) { loadStored(fileCode, false); }

void Tfm_InvoiceChargeOff_SGP_Confirm::PcellInit() {
    // The original is loaded first, so its code and number are still in the code and number cells
    // when the memo is written. Running newPaperForm earlier would put the new numbers into the
    // memo.
    SetCellRecord(SourceFileCode);
    // (2,2) and (3,2) keep the reversed invoice; (4,7) and (4,8) become the new paper form's.
    put(Cell_BB, Memo, QStringLiteral("原票代码：") + text(Cell_BB, Code) + QStringLiteral("原票号码：") +
                           text(Cell_BB, Number));
    // Overwrites code, number, date and context cells with the new paper form's.
    newPaperForm(*this);
    // Each price is negated while the quantity is kept, so a line of 3 at 120 becomes 3 at -120
    // and the amounts come out negative.
    for (int row = FirstItemRow; row <= LastItemRow; ++row) {
        Cell_BB->SetCellMinus(PriceCol, row, kSheet, 1);
        Cell_BB->SetCellMinus(AmountCol, row, kSheet, 1);
        // Empty lines stay empty.
        if (!Cell_BB->GetCellString(PriceCol, row, kSheet).trimmed().isEmpty())
            Cell_BB->SetCellDouble(PriceCol, row, kSheet, -Cell_BB->GetCellDouble(PriceCol, row, kSheet));
    }
    // Totals must accept the negated sums.
    for (Cell018 at : {TotalForeign, TotalShown, TotalRmbShown}) Cell_BB->SetCellMinus(at.col, at.row, kSheet, 1);
    Cell_BB->CalculateAll();
}

// The comment above gives this loader call's effect; print mode then makes the sheet a view only.
void Tfm_InvoiceChargeOff_SGP_Confirm::PsetFormInit() {
    sheet::loadStoredInvoice(*this, 1, 0);  // the reversal invoice takes a new number out of stock
    SetPrintMode();
}

void Tfm_InvoiceChargeOff_SGP_Confirm::PSetValue(common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item,
                                                 common::TCN_UPINVOICEINFO_REPITEM *repItem) {
    // The base fills the record from the sheet first; the lines below then override the fields
    // that make it a reversal.
    Tfm_InvoiceMakeOutParent::PSetValue(info, item, repItem);
    // Without a record there is nothing to override.
    if (!info) return;
    info->CUL_INVOICETYPE = kInvoiceReversal;
    info->CUL_IFRECVSOURINVOICE = IfRecvSourInvoice;
    info->CUL_IFPATCHINVOICE = IfPatchInvoice;
    info->CUL_BLANKOUTUSER.clear();
    info->CUL_BLANKOUTUSERNAME.clear();
    info->CUL_BLANKOUTDATE.clear();
    // The source comes from the Loaded cells, because the code and number cells now hold the new
    // paper form.
    info->CUL_SOURINVOICECODE = text(Cell_BB, LoadedCode);
    info->CUL_SOURSTARTNUM = text(Cell_BB, LoadedNumber);
}

// With the sum check: the negated items must add up to the negated total.
bool Tfm_InvoiceChargeOff_SGP_Confirm::SaveInvoice() { return saveHandWritten(*this, true); }

// The record is filled before the duplicate test, and that test runs on the new paper form's code
// and number, not the reversed invoice's.
void Tfm_InvoiceChargeOff_SGP_Confirm::btnSaveClick() {
    Tfm_InvoiceMakeOutParent::btnSaveClick();
    PSetValue(InvoiceInfo.get(), InvoiceItem.get(), InvoiceRepItem.get());
    if (refusedAsIssued(text(Cell_BB, Code), text(Cell_BB, Number), QStringLiteral("该发票已冲销，不允许再次冲销！"),
                        ui::titleSystemMessage()))
        return;
    const bool saved = SaveInvoice();
    if (saved) templateWarning(QStringLiteral("开具冲销手工票成功！"), ui::titleSystemMessage());
    // Stays open when the save failed; on success the chain closes back to the reversal form.
    closeWhenSaved(saved);
}

// ---------------------------------------------------------------- the lists no screen opens

Tfm_InvoiceListSGPChageOff::Tfm_InvoiceListSGPChageOff(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                                       common::TUserRight *userRight)
    : Tfm_InvoiceListParent(owner, invoiceTrans, userRight) {
    // A reversal list; its base condition is widened by the hand-written filter, so the row tests
    // are skipped.
    setTitle(QStringLiteral("发票冲销"));
    btn_DOIT->setText(QStringLiteral("冲销"));
    // This list has no use for the code-scanning entry.
    lbl_YWTMSMQ->hide();
    edt_YWTMSMQ->hide();
    showColumns({colSelect, colInvoiceDate, colKindCode, colInvoiceCode, colNumber, colPayName, colPayCode,
                 colInvoiceUser, colSumRmb, colSumForeign});
}

void Tfm_InvoiceListSGPChageOff::QRY_CLICK() {
    Tfm_InvoiceListParent::QRY_CLICK();
    // Reloaded with the reversal lock type.
    refreshList(*this, LockReversal);
}

void Tfm_InvoiceListSGPChageOff::SetAddCase() {
    Tfm_InvoiceListParent::SetAddCase();
    // The hand-written condition is added to the base's conditions.
    AddHandWrittenCase(true);
}

void Tfm_InvoiceListSGPChageOff::tgBBCellEdit(int, int row) { keepSingleTick(row); }

// reverseHandWritten does not announce success, so only this list says so.
void Tfm_InvoiceListSGPChageOff::DOIT_CLICK() {
    const int row = reversalSelection(*this);
    if (row >= 0 && reverseHandWritten(*this, row, false))
        templateWarning(QStringLiteral("冲销成功！"), ui::titleSystemMessage());
}

Tfm_InvoiceListDisable::Tfm_InvoiceListDisable(QWidget *owner, common::TInvoiceTrans *invoiceTrans,
                                               common::TUserRight *userRight)
    : Tfm_InvoiceListParent(owner, invoiceTrans, userRight) {
    // A void list; its condition covers the type, reversal and upload tests, so those tests are
    // skipped on void.
    setTitle(QStringLiteral("手工票作废"));
    btn_DOIT->setText(QStringLiteral("作废"));
    showColumns({colSelect, colInvoiceDate, colKindCode, colInvoiceCode, colNumber, colPayName, colInvoiceType,
                 colInvoiceUser, colSumRmb, colSumForeign});
}

void Tfm_InvoiceListDisable::QRY_CLICK() {
    Tfm_InvoiceListParent::QRY_CLICK();
    // Reloaded with the void lock type.
    refreshList(*this, LockVoid);
}

void Tfm_InvoiceListDisable::YWTM_CLICK() { Tfm_InvoiceListParent::YWTM_CLICK(); }

void Tfm_InvoiceListDisable::tgBBCellEdit(int, int row) { keepSingleTick(row); }

void Tfm_InvoiceListDisable::DOIT_CLICK() {
    // The model-type test still applies, because the void opens the row's template.
    const int row = handWrittenSelection(*this, QStringLiteral("请选择您要作废的发票！"));
    if (row >= 0) voidHandWritten(*this, row, false);
}

}  // namespace qx::invoice
