#pragma once
// The service layer of the invoice side: stateless class methods on the taxpayer's invoice
// database (AC_Sys_Invoice of DM_DB unless a connection is passed), on the main database where
// noted, and small text helpers. Every statement binds its values. A look-up whose read fails
// raises db::Error: "empty", "0", "none" and "false" always come from the data, never from an
// error, and the form that asked says the failure with its cause.
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceRecords.h"

#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qx::cell {
class SheetOps;
}

namespace qx::common {

// ---------------------------------------------------------------- operator passwords
// U_PASSWD of the invoice database holds a salted PBKDF2-SHA256 hash of the password. The login,
// the operation lock, the password change and the operator forms store with the first and
// compare with the second; nothing compares U_PASSWD in SQL.
QString hashOperatorPassword(const QString &typed);
// True when `typed` is the password `stored` stands for. A stored hash is verified; a stored value
// that is not a hash (an empty password, or a row written before hashing) compares exactly.
[[nodiscard]] bool verifyOperatorPassword(const QString &stored, const QString &typed);
// Whether a stored value is a hash made by hashOperatorPassword.
bool isOperatorPasswordHash(const QString &stored);

class TInvoiceCommonClass {
public:
    TInvoiceCommonClass() = delete;

    // The clock of the invoice services (deadlines, the lock, key times, stamps). Tests set it;
    // an empty function means the system clock.
    static std::function<QDateTime()> clock;
    static QDateTime now();

    // ---- the invoice database of a taxpayer
    // Points AC_Sys_Invoice of DM_DB at DB/Tax_Invoice_<id>.db; false (nothing changed) for an id
    // that is not a valid taxpayer id.
    [[nodiscard]] static bool PointInvoiceDb(const QString &taxpayerId);
    // The path of a taxpayer's invoice database, or empty for an invalid id.
    static QString InvoiceDbPathOf(const QString &taxpayerId);
    static bool isHasDBFile(const QString &taxpayerId);
    // Sets the taxpayer's invoice database aside as DB/Tax_Invoice_<id>_<stamp>_<user>.DEL;
    // true when there was none or the move succeeded; false with qx::lastWriteCause() when the
    // system refused the move.
    [[nodiscard]] static bool DelInvoiceData(const QString &taxpayerId, const QString &userName);
    // Takes away an invoice database a failed run made (its connection closed): its journal
    // first, then the database, set aside under a name no run opens and removed there, so the
    // taxpayer's name is freed in one step. True when the name is free; false with
    // qx::lastWriteCause() when the system refused, the database then still standing there.
    [[nodiscard]] static bool RemoveMadeInvoiceDb(const QString &path);
    // The taxpayer's invoice database, made from the empty one (DB/Tax_Invoice.db) when there is
    // none, or when the one there is a copy a failed run could not take away (it carries the mark
    // of a copy not yet made, kUnmadeInvoiceDbMark): that copy is taken away first, journal and
    // all, and a fresh one made. Made: a new copy stands there, still marked, which the caller
    // fills and clears of its mark in its own transaction (markInvoiceDbMade), or takes away
    // (RemoveMadeInvoiceDb); Present: the taxpayer's own database; NoTemplate: no empty
    // database to copy; Failed: with qx::lastWriteCause(). Raises db::Error when the database
    // standing there cannot be read. A `madePath` makes the new copy there instead (a staged
    // name beside the taxpayer's, which takes his name once filled).
    enum class MadeInvoiceDb { Present, Made, NoTemplate, Failed };
    // Takes away, journal and all, a copy under the taxpayer's name that still carries the mark of
    // a copy not yet made. True when none stands there now (or the one there is his own); false with
    // qx::lastWriteCause() when the system refused. Raises db::Error when the one there cannot be read.
    [[nodiscard]] static bool TakeAwayUnmadeInvoiceDb(const QString &taxpayerId);
    [[nodiscard]] static MadeInvoiceDb MakeInvoiceDb(const QString &taxpayerId, const QString &madePath = QString());
    // Opens `conn` on the program folder + fileName with the given key; false on any error.
    [[nodiscard]] static bool AC_conn(db::Connection &conn, const QString &fileName, const QString &password);

    // ---- keys, times and the lock
    // Draws a key of the counter `name` of CN_SYSPARAM: answers the old value as 15 digits and
    // stores value + 1 with the time. It never answers an empty key: a counter that is missing,
    // not a number or cannot be written raises db::Error, so the caller's transaction rolls back.
    static QString fGetKey_ID(db::Connection &conn, const QString &name);
    // `count` keys of the counter at once, in one step of the counter (the same rules).
    static QStringList fGetKey_IDs(db::Connection &conn, const QString &name, int count);
    // CST_DATE of the counter (the time the last key was drawn); an invalid date-time when there is
    // no such counter or its date is no date.
    static QDateTime fGetLastEditTime(db::Connection &conn, const QString &name);
    // Fills `rec` (made when empty) from the first CN_LOCKINVOICE row: 1; -1 when there is none
    // (rec is then left as it was). Raises db::Error when it cannot be read: an unread lock is
    // never a client that has none.
    static int GetClientLOCKINVOICE(db::Connection &conn, std::unique_ptr<R_LOCKINVOICE> &rec);
    // The current unlock date when CN_LOCKINVOICE has exactly one row; `date` unchanged otherwise.
    // Raises db::Error when it cannot be read.
    static void GetCurrentUnlockDate(QString &date);
    static void GetInvoiceLockedDate() {}
    // Locks the client (CNLI_UNLOCKSTATUS '1' on the current lock row); 0. Raises db::Error when
    // the lock cannot be read or written.
    static int updateUnlockDate();
    static int updateUnlockDate(db::Connection &conn);
    // Locks the client past its upload deadline and answers what the operator reads: `refusal`,
    // followed by the lock's failure and its cause when it could not be recorded (the deadline
    // refuses all the same, and the next check tries the lock again).
    static QString lockAfterDeadline(db::Connection &conn, const QString &refusal);
    // Count of invoices of that code and number stamped with another unlock date. Raises db::Error
    // when they cannot be counted.
    static int IfNotCurLockDate(const QString &invoiceCode, const QString &number, const QString &lockDate);
    // Kind 4: valid invoices stamped with another unlock date; kind 5: stub records of the lock
    // date; other kinds: an empty statement. Non-empty code and number filter with "contains".
    static Statement CreateSQLStr(const QString &invoiceCode, const QString &number, int kind,
                                  const QString &lockDate);
    // "20110102" -> "2011-01-02"; "20110102030405" -> "2011-01-02 03:04:05"; "" for a blank text.
    static QString LockStrToDtFmt(const QString &text);
    static QString DtFmtToLockStr(const QDateTime &dt);  // 14 digits
    static QString StrToDtFmt(const QString &text);      // y-m-d parts joined by "-"
    // "yyyy-m-d" with an optional "hh:mm[:ss]"; also "yyyymmdd[hhmmss]". Invalid when unreadable.
    static QDateTime StrToDateTimeX(const QString &text);

    // ---- approval, selling lists and stock
    // The approval (null when there is none) and the only selling list in use (null unless
    // exactly one); both raise db::Error when they cannot be read.
    static std::unique_ptr<TConfirmRec> GetConfirmRec(db::Connection &conn);
    static std::unique_ptr<TConfirmRec> GetSubConfirmRec(db::Connection &) { return nullptr; }
    static std::unique_ptr<TTInvoiceRec> GetInvoiceRec(db::Connection &conn);
    // A received selling list of the kind and code overlaps first..last (numbers compared as integers).
    static bool Is_InvCode_PartIN_DB(const QString &kind, const QString &invoiceCode, const QString &first,
                                     const QString &last, db::Connection &conn);
    static bool Is_InvCode_PartIn(const QString &first1, const QString &last1, const QString &first2,
                                  const QString &last2);
    static QString GetLastInvoiceSellTime(db::Connection &conn);
    // Book one number out of / into the stock book on AC_Sys_Invoice, inside the caller's transaction.
    static int InvoiceAcountOut(const QString &kind, const QString &invoiceCode, const QString &number,
                                const QString &text);
    static int InvocieAcountIn(const QString &kind, const QString &invoiceCode, const QString &number,
                               const QString &text);
    // Count of stock ranges of the invoice code holding the number (0 for a number that is no
    // number); raises db::Error when the stock book cannot be read.
    static int CheckInvoiceEnabled(const QString &kind, const QString &invoiceCode, const QString &number,
                                   db::Connection &conn);

    // ---- issued invoices
    // 1 when a reversing invoice names that invoice as its source, else 0.
    static int IsInvoiceChageOff(const QString &invoiceCode, const QString &number, db::Connection &conn);
    // The kind code of the stored invoice ("" when there is none); raises db::Error when it cannot
    // be read.
    static QString getUsedInvoicePFBH(const QString &invoiceCode, const QString &number);
    // Whether an invoice of that code and number is stored; raises db::Error when that cannot be read.
    [[nodiscard]] static bool checkInvoiceIfInUpInvoiceinfo(const QString &invoiceCode, const QString &number);
    static int GetCurMonthCount(db::Connection &conn);
    static int GetJsCount_WBZL(const QString &fileCode);
    static void Cls_UPINVOICEINFO_Entry(TCN_UPINVOICEINFO *rec);
    static void Cls_UPINVOICEINFO_ITEM_Entry(TCN_UPINVOICEINFO_ITEM *rec);
    static void Cls_UPINVOICEINFO_REPITEM_Entry(TCN_UPINVOICEINFO_REPITEM *rec);
    static void Cls_UPINVOICEINFODK_Entry(TCN_UPINVOICEINFODK *rec);
    static void Cls_UPINVOICEINFODK_ITEM_Entry(TCN_UPINVOICEINFODK_ITEM *rec);

    // ---- print templates
    // The template's file name under cll/, empty when no such template is stored; a read that
    // fails raises db::Error (it is never taken for "no file").
    static QString GetCellFileName(const QString &templateId);
    static QString GetCellFileType(const QString &kind, int foreignCurrency, int model);
    static int GetIsHD(const QString &templateId);
    static int GetMoneyType(const QString &templateId);
    static int GetCellFileMode(const QString &templateId);
    // Stores the template's print offsets: false when no template has that id; raises db::Error
    // when the database refuses the write.
    [[nodiscard]] static bool SetPrintProp(int left, int top, const QString &templateId, db::Connection &conn);
    // The template's print offsets: false (left and top unchanged) unless it has exactly one row;
    // raises db::Error when they cannot be read.
    [[nodiscard]] static bool GetPrintProp(int &left, int &top, const QString &templateId, db::Connection &conn);
    [[nodiscard]] static std::optional<QStringList> GetCellPosInfoListByCellNo(const QString &templateId);
    static int GetCellPosInfoByName(const QString &templateId, const QString &name);

    // ---- dictionaries, currencies, payment types
    static QString GetCUL_TID(const QString &tradeName, db::Connection &conn);
    static QString GetZhCUL_TID(const QString &tradeCode, db::Connection &conn);
    static QString GetIT_CODE(const QString &itemName, db::Connection &conn);
    static QString GetZhIT_CODE(const QString &itemCode, db::Connection &conn);
    static QString GetAllXMFL(const QString &kind, const QString &modelType, const QString &tradeName,
                              db::Connection &conn);
    static QString GetAllHYFL(const QString &kind, const QString &modelType, db::Connection &conn);
    static QString GetModeType(const QString &kind, db::Connection &conn);
    static QString GetDefaultITName(const QString &templateId, const QString &kind);
    static QString GetDefaultTTName(const QString &templateId, const QString &kind);
    static QString GetZhInvoiceName(const QString &kindNo, db::Connection &conn);
    static bool isHistoryInvNameExists(const QString &kindNo, const QString &name, db::Connection &conn);
    static QStringList GetAllDictIdByType(const QString &dictType);
    static QStringList GetAllDictNameByType(const QString &dictType);
    static QString GetAllDictIdStrByType(const QString &dictType);
    static QString GetAllDictNameStrByType(const QString &dictType);
    static QString GetDictByTypeAndId(const QString &dictType, const QString &id);
    static QString GetDictByTypeAndName(const QString &dictType, const QString &name);
    static QString GetAllMCT_NAME(db::Connection &conn);
    static QStringList GetAllMCT_NAMEStrList(db::Connection &conn);
    static QString GetMCT_ID(const QString &name, db::Connection &conn);
    static QString GetMCT_NAME(const QString &id, db::Connection &conn);
    static bool IsMCT_VALID(const QString &id, db::Connection &conn);
    static double GetHLByMCT_Id(const QString &id, db::Connection &conn);
    // Remembers the rate for the currency; when it could not, says so with the cause and answers
    // false.
    static bool SetHLByMCT_Id(const QString &id, double rate, db::Connection &conn);
    // The same for a caller that writes it with its own rows: a failed write raises db::Error.
    static void storeExchangeRate(const QString &id, double rate, db::Connection &conn);
    static QString GetAllPayTypeStr();
    static QString GetPayTypeIdByName(const QString &name);
    static QString GetPayTypeName(const QString &id);

    // ---- operators, files and settings
    static QStringList GetAllUser(db::Connection &conn);    // invoice operators
    static QStringList GetAllUserWP(db::Connection &conn);  // network-invoice operators
    static QString GetAllUserStr(db::Connection &conn);
    static QString GetAllUserStrWP(db::Connection &conn);
    static QString GetUserID(const QString &userName, db::Connection &conn);
    static bool U_Logined(const QString &userId, const QString &password);
    [[nodiscard]] static bool SetAdminUser(const QString &taxpayerId, db::Connection &conn);
    // Stores the administrator's new password (hashed).
    [[nodiscard]] static bool ResetPassWd(const QString &password, db::Connection &conn);
    // U_PASSWD of the taxpayer's declaration-side user in the main database, as stored.
    static QString GetTaxPWD(const QString &taxpayerId);
    static bool IsHasTaxPayer(const QString &taxpayerId, db::Connection &conn);
    // Copies a file, streamed; 1 on success, 0 when it cannot be read or written or holds more
    // than `maxBytes` bytes (when given), the target then left as it was and the cause in
    // qx::lastWriteCause() (文件过大 for a file beyond the bound). `afterPiece` (optional)
    // is called after each piece copied (a window's loop turns there).
    static int PCopyFile(const QString &source, const QString &target, qint64 maxBytes = -1,
                         const std::function<void()> &afterPiece = {});
    static bool RegisterOCX(const QString &path);
    static QString fsGetCurrentVersion(const QString &iniPath);
    // The bureau's address; raises db::Error when it cannot be read.
    static QString GetServerAdress();
    // The value of an invoice setting, empty when it is not set. A read that failed raises
    // db::Error: it is never taken for a setting not made.
    static QString GetSystemSetInfo(const QString &name);
    static QString GetSystemSetInfo(db::Connection &conn, const QString &name);
    static QString ReadSystemSetInfo(db::Connection &conn, const QString &name);
    // Replaces the setting in one transaction (nested in the caller's when there is one).
    [[nodiscard]] static bool SetSystemSetInfo(const QString &name, const QString &value);
    [[nodiscard]] static bool SetSystemSetInfo(db::Connection &conn, const QString &name, const QString &value);

    // ---- statement running and texts
    // Mode 1 opens the query and answers its row count (errors reach the caller); any other mode
    // executes it and answers 0, or shows the statement and answers -1 when it fails.
    static int ADO_Q(db::Query &q, int mode);
    [[nodiscard]] static bool CC(db::Query &q);
    [[nodiscard]] static bool CC(db::Connection &conn, const QString &sql, const QVariantMap &params = {});
    // Runs one statement on AC_Sys_Invoice; on an error shows "数据库错误：" + the message.
    static bool ExecSQL(const QString &sql, const QVariantMap &params = {});
    // Runs the statements in one transaction on AC_Sys_Invoice (a savepoint inside the caller's):
    // 0, or -1 after the rollback, the failing statement written to log/errsql.txt and the
    // database's message shown. The NoTran form keeps the statements before the failing one.
    static int ExecSQLList(const std::vector<Statement> &list);
    static int ExecSQLListNoTran(const std::vector<Statement> &list);
    static int ExecSQLList(db::Connection &conn, const std::vector<Statement> &list);
    static int ExecSQLListNoTran(db::Connection &conn, const std::vector<Statement> &list);
    // The failing-statement log: log/errsql.txt in the program folder, owner-only.
    static QString ErrSqlLogPath();
    [[nodiscard]] static bool SaveStrToTextFile(const QString &text, const QString &path);
    static QString LoadStrFromTextFile(const QString &path);
    static void PSetInvoiceLog(const QString &text);
    static QString GetQYBH(const QString &name);
    static QString GetQYBH1(const QString &name);
    static QString GetLastNameFromDir(const QString &path);
    static int GetFlag(const QString &text, QString &rest);
    static void fReplaceStr(QString &text, const QString &searched, const QString &replacement);
    static bool isHasSign(const QString &text);
    static bool isHasSignX(const QString &text);
    static bool isHasSignQJZF(const QString &text);
    static bool IsHasSubStr(const QString &text, const QString &sub);
    // The input rule of the typed-text screens: shows its message and answers true for a text
    // holding a character the system refuses.
    static bool IsHasInvalidStr(const QString &text);

    // ---- two-dimensional code
    // The code text of an invoice (a GBK XML line: element MAIN under TYFP with DM, HM, RQ, JE,
    // SSH, FSH, SMC, FMC, both names cut to 40 GBK bytes) enciphered by the cipher library's
    // NewEncrypt. The date is read as "YYYY-M-D" with an optional time and written as YYYYMMDD;
    // an unreadable date raises ConvertError. "" when the cipher library refuses the text.
    static QString Encode2DCode(const QString &code, const QString &number, const QString &date,
                                const QString &amount, const QString &payerId, const QString &payeeId,
                                const QString &payerName, const QString &payeeName);
    // The plain code text of an enciphered one ("" when it does not decipher).
    static QString Decode2DCode(const QString &text);
    // Reads the eight values of a scanned code text: 1, or 0 on any failure (the outputs keep
    // what was filled before the failure).
    static int Decode2DCodeX(const QString &text, QString &DM, QString &HM, QString &RQ, QString &JE, QString &FSH,
                             QString &SSH, QString &FMC, QString &SMC);
    // The PDF417 picture of a text (PNG bytes); empty when it cannot be drawn.
    static QByteArray make2DCodePicture(const QString &text);
    // The same symbol shaped for a box of the sheet (pixels): its data columns chosen so that,
    // scaled whole into the box, its modules come out largest; a quiet zone of two modules.
    static QByteArray make2DCodePicture(const QString &text, QSize box);
    // Draws the text as a PDF417 picture into (9,7) of sheet 0, or into the given cell, fitted
    // whole to the cell (or the merged range it begins); false when nothing could be drawn. No
    // file is written.
    [[nodiscard]] static bool create2DCode(const QString &text, cell::SheetOps &cell);
    [[nodiscard]] static bool create2DCodeForWP(const QString &text, int col, int row, int sheet, cell::SheetOps &cell);
    // Writes the picture as a bitmap "JStmp.bmp" in a fresh folder under the process's temporary
    // folder and answers its path in `path` (empty, and false, when it could not be written).
    [[nodiscard]] static bool create2DCodeForJSJD(const QString &text, QString &path);

    // ---- real-estate houses
    // Records an invoice on a house's list (type "0"/"1": a new row; "2"/"3": voided, reversed;
    // "4": valid again) and the house's remainder and sale status after it, together in a savepoint
    // of the caller's transaction; false, with nothing of it kept, when the type or amount is not
    // one of these or the database failed (its cause in qx::lastWriteCause()).
    [[nodiscard]] static bool SetHasInvoice(const QString &houseId, const QString &invoiceCode, const QString &number,
                              const QString &invoiceType, const QString &amount, const QString &source,
                              const QString &invoiceDate, const QString &settleFlag);
    // Sets the house's remainder and sale status from its invoice list; raises db::Error when the
    // house cannot be read or written.
    static void SetHouseInfo(const QString &houseId);
    static QString GetInvoiceHistory(const QString &houseId);
    // Whether a house's invoice may be voided or reversed alone: 2 when it is settled, 1 when another
    // invoice of the house is, else 0. Raises db::Error when that cannot be read.
    static int getIfcanDisable(const QString &houseId, const QString &invoiceCode, const QString &number);
    static std::unique_ptr<Rec_R_REALREG_HOUSES> GetHouseInfo(const QString &houseId);
    static std::unique_ptr<Rec_R_REALREG> GetRRIR(const QString &projectId);
    static double GetHasAmountOut();

    // ---- further services
    // Whether the kind's invoices are approved for the trade class and item named (a row of
    // CN_INVOICEWRITE for the kind with that TT_CODE and IT_CODE). The class group code is carried
    // for the callers; the invoice database records no group per kind. Raises db::Error when the
    // approval cannot be read.
    static bool IsExistHYXMFL(const QString &kind, const QString &tradeCode, const QString &groupCode,
                              const QString &itemCode);
    // Keeps a cost declaration the bureau accepted (replacing one of the same project and period),
    // in a transaction of its own (a savepoint inside the caller's). Raises db::Error when it
    // cannot be kept (a record without a project among them): nothing of it is kept then.
    static void saveRealtyCost(const REALTY_COST &rec);
    // A new cost record of the project: its earlier declarations and the values of the latest one.
    // Raises db::Error when the declarations kept cannot be read: an unread history is never a
    // project without earlier declarations.
    static std::unique_ptr<REALTY_COST> getRrirIdHisData(const QString &projectId);
    // Whether the text is a well-formed identity-card number (15 digits, or 17 digits and a check
    // character), with a real birth date.
    [[nodiscard]] static bool checkIdentifyId(const QString &text);
};

}  // namespace qx::common
