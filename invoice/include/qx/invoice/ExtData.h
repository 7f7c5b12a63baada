#pragma once
// External invoice data: an enterprise's own billing system hands the client an XML file
// (<taxpayer id>_KPSJ*.XML, GBK) with one MainRow per future invoice and its settlement items
// (JSXMRow) and collected-on-behalf items (DDXMRow). The import turns every main row into a
// record of CN_INVOICEINFOMODEINFO with its item rows; the records are listed, corrected and
// deleted, and an invoice is issued from one of them, which marks it used (IFUSED "1").
//
//   TCSH_KPSJ               reads and checks a file, builds its statements, runs them in one transaction
//   Tfm_CSH_KPSJ            the import window;   Tfm_ErrPage  the list of a file's faults
//   ExtDataStore            every statement on the records (list, items, delete, save, mark)
//   Tfm_CSH_KPSJ_ListParent the list of open records; Tfm_CSH_KPSJ_MGR the maintenance list
//   Tfm_CSH_KPSJ_EditParent / Tfm_CSH_KPSJ_Edit   the edit window of one record
//   Tfm_CSH_KPSJ_ListKJ     the issue list;      Tfm_CSH_KPSJ_MAKEOUT the issue form of one record
//
// Every value goes into the database bound; the only text that becomes SQL is the ordering
// column, taken from the fixed table of order fields.
#include "qx/Money.h"
#include "qx/ReadBounds.h"
#include "qx/common/DataModules.h"
#include "qx/invoice/InvoiceList.h"
#include "qx/invoice/InvoiceMakeOut.h"
#include "qx/ui/AreaWindow.h"

#include <QDateTime>
#include "qx/ui/FormDialog.h"
#include "qx/ReadBounds.h"
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QIODevice;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QXmlStreamAttributes;

namespace qx::invoice {

// ---------------------------------------------------------------- the file and its import

// The work an import has done in this process, counted where it is done: the pieces of a file
// copied and read, and the rows checked and written. The import window's loop turns after every
// piece and at least every TCSH_KPSJ::RowsPerTurn rows; whoever watches the loop (the tests, the
// benchmark) reads how much work passed between two of its turns.
struct ImportWork {
    qint64 pieces = 0;  // read
    qint64 copied = 0;  // pieces of the private copy
    qint64 rows = 0;
};
ImportWork &importWork();

// The rows of a file that the import reads, held compact: each row (MainRow, JSXMRow or DDXMRow,
// at any depth below the root's first InvoiceInfo) with its kind, where the rows below it end, and
// the values of the attributes the checks and the inserts read, as UTF-8 one after the other in
// one buffer. A file's rows take less room than its text; an XML document's nodes would take eight
// times it.
class ExtRows {
public:
    enum class Kind : quint8 { Record, Settle, Collected };
    // The node that stands for InvoiceInfo: every row is below it.
    static constexpr int Info = -1;

    // The attributes a row of `kind` keeps, in the order its values are held.
    static const std::vector<const char *> &fields(Kind kind);
    // Whether `name` is `ascii` without regard to the case of ASCII letters, as the file's names
    // are compared.
    static bool sameName(QStringView name, const char *ascii);
    // The kind of rows named `name`; false for a name that is no row's.
    static bool kindOf(QStringView name, Kind &kind);

    void clear();
    bool hasInfo() const { return info_; }
    void setInfo() { info_ = true; }
    // A row of `kind` after the rows added so far, with the values of its attributes that the row
    // keeps (names compared without regard to case; of two that differ only in case the first);
    // its index.
    int add(Kind kind, const QXmlStreamAttributes &attributes);
    // The rows added since `row` are below it.
    void close(int row);

    int size() const { return int(rows_.size()); }
    Kind kind(int row) const { return rows_[size_t(row)].kind; }
    // The rows of `kind` below `node` (a row or Info), in document order.
    std::vector<int> below(int node, Kind kind) const;
    // The value of `row`'s attribute `name` (any case); "" when the row has none or keeps none.
    QString value(int row, const char *name) const;
    // The bytes the rows hold (their values and their places).
    qint64 bytes() const { return qint64(values_.size() + rows_.size() * sizeof(Row)); }

private:
    struct Row {
        quint32 values;  // where its values begin in values_
        quint32 end;     // the index past the last row below it
        Kind kind;
    };
    std::vector<Row> rows_;
    // Each row's values in the order of its fields, each as its length in bytes (seven bits a
    // byte, the high bit set on all but the last) and then its bytes.
    std::string values_;
    std::string scratch_;  // one value's UTF-8 while it is added
    bool info_ = false;
};

class TCSH_KPSJ {
public:
    // `filePath` is the file to read (the private copy the import made), `taxpayerId` the eight
    // characters its name begins with.
    TCSH_KPSJ(const QString &filePath, const QString &taxpayerId, db::Connection &conn);

    // The bounds of a file: its size, its records (MainRow) and its item rows (JSXMRow and
    // DDXMRow together). A file beyond them is refused with a message before anything is checked:
    // the size before it is read, the records and item rows as the reading passes them.
    static constexpr qint64 MaxFileBytes = qx::bounds::ExternalData;
    static constexpr int MaxRecords = 10000;
    static constexpr int MaxItemRows = 100000;
    // The longest attribute value a file may give: no field of a record comes near it (the
    // longest, a remark, is a few hundred characters on the invoice); a longer one is refused at
    // its line as the reading reaches it.
    static constexpr int MaxValueChars = 4096;
    // The rows the walk and the writing do between two turns of the window's loop at most.
    static constexpr int RowsPerTurn = 256;
    // The file is read and decoded in pieces of this size; the window's loop turns before each.
    static constexpr qint64 PieceBytes = 64 * 1024;
    // The size of the pieces this reader reads in (PieceBytes; the tests make it a few bytes to
    // move where the pieces fall). What the reading answers never depends on it.
    qint64 pieceBytes = PieceBytes;

    QString FileName;    // the file's name (upper-cased), without folder
    QString WorkFolder;  // the folder it is read from
    QString TaxpayerId;
    db::Connection *Connection;
    // The file's rows as the reading keeps them.
    ExtRows Document;
    // A checked insert waiting for its record's key: which insert, and the row its values are
    // taken from when it is written (a file gives tens of thousands of them; the rows hold their
    // values already, so the queue holds no copy of them).
    enum class InsertKind { Main, Settle, Collected };
    struct QueuedInsert {
        InsertKind kind;
        int row;
    };
    std::vector<QueuedInsert> SqlList;
    QStringList ErrorList;
    QDateTime ImportTime;  // written into every row's ZBTAX_DATE
    int Records = 0;       // the records (MainRow) the walk queued
    // Told (done, total) as the file is read (bytes, before each piece), as the walk checks its
    // rows (records, at least every RowsPerTurn rows) and as the inserts go (every RowsPerTurn);
    // answering false while the file is read or walked stops the work (Cancelled set, nothing
    // written). Optional.
    std::function<bool(int done, int total)> Progress;
    bool Cancelled = false;

    void Clear();
    // Reads the file (GBK, up to the first zero byte) into Document, a piece at a time; false
    // with a line in ErrorList at the first fault the reading meets: the file is missing or too
    // large, holds bytes that are not GBK (the line named), is not well-formed XML or carries a
    // document type declaration (the line named), holds a value too long or an element with too many
    // attributes (the line named), nests too deep (the line named), or has more records or item rows
    // than its bounds. Document keeps what the walk reads: whether the root has an InvoiceInfo and
    // below the first the rows (MainRow, JSXMRow, DDXMRow) with their own attributes. Progress is told how
    // far the reading got; a false answer stops it (Cancelled set, no line in ErrorList).
    [[nodiscard]] bool LoadFromFile();
    // Walks the rows: statements into SqlList, faults into ErrorList (a file without a record
    // queues nothing and has no fault). The statements carry no key yet: keys are drawn by ExeSQL,
    // once the whole file passed its checks.
    void GetSQLModuel();
    int GetCount() const { return int(SqlList.size()); }
    // Draws one key per record (committed on its own: never given back), then runs SqlList with
    // those keys in one transaction; false (rolled back, "导入数据异常！" shown) on an error.
    [[nodiscard]] bool ExeSQL();


    // "YYYY-MM-DD" (trimmed).
    [[nodiscard]] static bool CheckDateFMT(const QString &text);
    // Digits, optionally a point and 1 to n digits (trimmed; no sign, no blanks inside).
    [[nodiscard]] static bool CheckFloatFMT(const QString &text, int n);
    // An amount rounded to 2 decimals half away from zero, as the sheet's ROUND does.
    static Money CellRound(Money amount);
    // The product a * b computed exactly, taken as an amount of four decimals, then rounded to
    // 2 decimals (both steps half away from zero).
    static Money CellRoundProduct(Money a, Money b);
    // A trimmed amount text as money; a blank text is 0.
    static Money moneyOf(const QString &text);
    // The value an unquoted column receives: the trimmed text, or "0" when it is blank.
    static QString blankRule(const QString &text);

private:
    // The file's text into Document, read from `file` a piece at a time.
    [[nodiscard]] bool parse(QIODevice &file);
    QString attr(int row, const char *name) const { return Document.value(row, name); }
    QString rowMessage(int main, const QString &suffix) const;
    // ---- the steps of GetSQLModuel for one MainRow, in their order; a false answer ends the walk
    // The row's statement into SqlList (its date and currency faults into ErrorList).
    void queueMainRow(int m, int record);
    // The row's names, formats, ranges and totals; `js` and `dd` receive its two subtotals.
    [[nodiscard]] bool checkMainRow(int m, Money &js, Money &dd);
    // The settlement item rows (JSXMRow) and the collected-for-others rows (DDXMRow), summed.
    [[nodiscard]] bool queueSettleRows(int m, int record, Money &settleSum);
    [[nodiscard]] bool queueCollectedRows(int m, int record, Money &collectedSum);
    // One more row walked; Progress is told at least every RowsPerTurn rows. False: cancelled.
    [[nodiscard]] bool rowWalked();
    // A statement of record `record` (from 0) into SqlList.
    void queue(QueuedInsert statement, int record);
    // The values of a queued insert by parameter name, taken from its row (stamp: ZBTAX_DATE).
    std::vector<std::pair<QString, QVariant>> insertValues(const QueuedInsert &s, const QString &stamp) const;
    QString realName_;  // the file's name as it is on disk
    std::vector<int> rowOf_;  // the record of each statement of SqlList
    int rowsSinceTold_ = 0, walkTotal_ = 0;
};

// The import window ("外部资料信息导入"), modal.
class Tfm_CSH_KPSJ : public ui::FormDialog {
    Q_OBJECT
public:
    Tfm_CSH_KPSJ(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    common::TInvoiceTrans *InvoiceTrans = nullptr;  // not owned
    common::TUserRight *UserRight = nullptr;        // not owned
    QLineEdit *edtPath = nullptr;
    QPushButton *btnSelectPath = nullptr;  // "选择文件(&O)"
    QPushButton *btnImp = nullptr;         // "导入(&I)"
    QPushButton *btnCancel = nullptr;      // "退出(&E)"

    void btnSelectPathClick();
    void btnImpClick();
    void btnCancelClick() { reject(); }
    // Deletes a folder with everything in it; true when it is gone.
    [[nodiscard]] static bool DelDirectory(const QString &path);
};

// The faults of a file ("模板导入错误"), one a line.
class Tfm_ErrPage : public ui::FormDialog {
    Q_OBJECT
public:
    explicit Tfm_ErrPage(QWidget *owner = nullptr);
    QPlainTextEdit *lbErr = nullptr;
    QPushButton *btnCancel = nullptr;  // "退出"
    void btnCancelClick() { accept(); }
};

// ---------------------------------------------------------------- the records

// One record of CN_INVOICEINFOMODEINFO as the edit window holds it: every value as its text.
struct ExtRecord {
    QString key;
    QStringList main;  // the 28 shown columns, in ExtDataStore::mainColumns() order
};
struct ExtItem {
    QString name, unit, price, num, payLimit, recvTime, amount;  // settlement (amount etc. optional)
};

class ExtDataStore {
public:
    explicit ExtDataStore(db::Connection &conn) : conn_(conn) {}

    // The 28 columns the lists show after the key, in grid order (columns 3 to 30).
    static const QStringList &mainColumns();
    static const QStringList &mainHeadings();
    // The order field of a list entry (1 to 27), "" for 0 or any other index.
    static QString orderField(int index);
    static const QStringList &orderEntries();  // entry 0 is empty
    // " desc " for 0, " asc " for 1.
    static QString orderDirection(int index);

    // The open records (IFUSED '0') whose payer name and id contain the texts given (blank: any),
    // ordered by the order field when one is chosen.
    std::unique_ptr<db::Query> openRecords(const QString &payName, const QString &payCode, int orderIndex,
                                           int directionIndex);
    std::unique_ptr<db::Query> items(const QString &key);
    std::unique_ptr<db::Query> repItems(const QString &key);
    std::unique_ptr<db::Query> record(const QString &key);
    // Deletes the records with their items, all in one transaction; raises db::Error (rolled back).
    void deleteRecords(const QStringList &keys);
    // Replaces the record `oldKey` by the one given under a new key, in one transaction; answers the
    // new key. `main` holds the 28 texts of mainColumns() (currency and payment type as ids).
    QString replace(const QString &oldKey, const QStringList &main, const std::vector<ExtItem> &settle,
                    const std::vector<ExtItem> &collected, const QDateTime &now);
    // IFUSED '1'; raises db::Error.
    void markUsed(const QString &key);
    static int settleCount(db::Connection &conn, const QString &key);
    static int collectedCount(db::Connection &conn, const QString &key);
    // The names a record's currency and payment type are chosen from: the currencies other than
    // the yuan, and every payment type.
    QStringList foreignCurrencyNames();
    QStringList payTypeNames();
    // Item rows of each kind an invoice sheet holds.
    static constexpr int InvoiceItemRows = 5;

private:
    db::Connection &conn_;
};

// The list of open records ("初始化开票数据管理"): query by payer, ordering, the items of the one
// ticked record, deletion.
class Tfm_CSH_KPSJ_ListParent : public QWidget {
    Q_OBJECT
public:
    Tfm_CSH_KPSJ_ListParent(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    common::TInvoiceTrans *InvoiceTrans = nullptr;
    common::TUserRight *UserRight = nullptr;
    QTableWidget *tgBB = nullptr;    // 30 columns: tick, key, the 28 columns
    QTableWidget *tgJSXM = nullptr;  // 9 columns
    QTableWidget *tgDDXM = nullptr;  // 6 columns
    QLineEdit *edt_FKFMC = nullptr;
    QLineEdit *edt_FKFNSRSBH = nullptr;
    QComboBox *cbb_orderfiled = nullptr;
    QComboBox *cbb_order = nullptr;
    QPushButton *btn_Qry = nullptr;
    QPushButton *btn_edit = nullptr;
    QPushButton *btn_Del = nullptr;
    QPushButton *btn_Exit = nullptr;
    QHBoxLayout *ButtonBar = nullptr;  // the row of buttons

    void FormCreate() { btn_QryClick(); }
    void btn_QryClick();
    void RefreshList(const QString &payName, const QString &payCode, int orderIndex, int directionIndex);
    void SelRowChanged();
    void btn_DelClick();
    void btn_ExitClick() { close(); }
    static QString getFieldName(int index) { return ExtDataStore::orderField(index); }
    static QString getFiledOrder(int index) { return ExtDataStore::orderDirection(index); }

    // Grid helpers: rows from 0; "0" ticked, "1" not, as the tick column stores it.
    QString tickOf(int row) const;
    void setTick(int row, bool ticked);
    QList<int> tickedRows() const;
    QString keyOf(int row) const;

protected:
    ExtDataStore store();
};

class Tfm_CSH_KPSJ_MGR : public Tfm_CSH_KPSJ_ListParent {
    Q_OBJECT
public:
    Tfm_CSH_KPSJ_MGR(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    QPushButton *btn_selectall = nullptr;    // "全选"
    QPushButton *btn_clearselect = nullptr;  // "反选"
    void btn_editClick();
    void btn_selectallClick();
    void btn_clearselectClick();
};

// The edit window of one record ("外部资料修改"). Its item grids hold as many rows as the record
// has items, and at least five; "增加行" adds one.
class Tfm_CSH_KPSJ_EditParent : public ui::FormDialog {
    Q_OBJECT
public:
    explicit Tfm_CSH_KPSJ_EditParent(QWidget *owner);
    QString EditFileCode;
    QStringList CurrencyNames, PayTypeNames;
    QTableWidget *tgBB = nullptr;    // row 0 only; columns 2..30 as the list (column 1 hidden)
    QTableWidget *tgJSXM = nullptr;
    QTableWidget *tgDDXM = nullptr;
    QPushButton *btn_AddJS = nullptr;   // "增加结算项目行"
    QPushButton *btn_AddDD = nullptr;   // "增加代收代付行"
    QPushButton *btn_Save = nullptr;    // "保存"
    QPushButton *btn_Exit = nullptr;    // "退出"

    // Loads the record EditFileCode; false (after saying why) when it cannot be read, and the
    // window is then not offered.
    [[nodiscard]] bool SetFormInit();
    [[nodiscard]] bool CheckData();
    // dropped: each failed save said why: one its check refused keeps the window and the typed record
    // for correction, one the database failed ends the window with the stored record as it was
    void btn_SaveClick() { (void)saveAndClose(); }
    // "退出", Esc and the window's close button: with a change typed since the record was
    // loaded, the question every form asks before typed input is dropped.
    void btn_ExitClick() { reject(); }
    void InitDropStr();
    static Money CellRound(Money m) { return TCSH_KPSJ::CellRound(m); }
    // The text of a cell (row from 0, column from 1 as the grids count).
    QString cell(QTableWidget *grid, int row, int col) const;
    void setCell(QTableWidget *grid, int row, int col, const QString &text);
    static constexpr int MinItemRows = 5;

protected:
    void cellChanged(QTableWidget *grid, int row, int col);
    // Checks and saves; true when the window ended (saved, or the save failed and ended it).
    [[nodiscard]] bool saveAndClose();
    bool guard_ = false;
};

class Tfm_CSH_KPSJ_Edit : public Tfm_CSH_KPSJ_EditParent {
    Q_OBJECT
public:
    explicit Tfm_CSH_KPSJ_Edit(QWidget *owner);
};

// ---------------------------------------------------------------- issue from a record

class Tfm_CSH_KPSJ_MAKEOUT;

class Tfm_CSH_KPSJ_ListKJ : public Tfm_CSH_KPSJ_ListParent {
    Q_OBJECT
public:
    Tfm_CSH_KPSJ_ListKJ(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    QPushButton *btn_MKOUT = nullptr;  // "开具(&K)"
    void btn_MKOUTClick();
};

// The issue form of one record. It issues, saves and prints as the ordinary issue form does; a
// saved invoice ends it with the result OK.
class Tfm_CSH_KPSJ_MAKEOUT : public Tfm_InvoiceMakeOut {
    Q_OBJECT
public:
    Tfm_CSH_KPSJ_MAKEOUT(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);
    QPushButton *btn_SaveJs = nullptr;  // "开票(&K)" of the roll template
    int ModalResult = mrCancel;

    void PsetFormInit() override;
    void btnSaveClick() override;
    void btn_SaveJsClick();

private:
    // After the invoice was stored: "开票成功！", the print, the refresh, the window ends OK.
    void issued();
};

}  // namespace qx::invoice
