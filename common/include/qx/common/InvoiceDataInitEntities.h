#pragma once
// The entity classes of a bureau package: each XML file of the package is read by one entity,
// which turns its content into a framed section of statements for the taxpayer's invoice
// database ("n|sptbegin" ... "n|sptend", n the file's kind). The file-list entity reads
// <QYBH>_FileList.xml, makes one entity per listed file and merges their statements into the one
// list that the import runs in a transaction.
//
// Every value taken from a file is bound to its statement, never pasted into it. A file whose
// expected elements are missing, or whose numbers do not read as numbers, counts an error and
// gives no statements.
#include "qx/db/Db.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <utility>
#include <vector>

namespace pugi {
class xml_document;
}

namespace qx::common {

class TErrorInfo;
class TImportProgress;
class TFileList_INF_Ent;
class TLockInvoice_INF_Ent;

// The values bound to a statement, by parameter name (without ':').
using TSqlParams = std::vector<std::pair<QString, QVariant>>;

// One line of a statement list: a frame line ("3|sptbegin", "3|sptend") or a statement with the
// values bound to it. A statement that declares ":ZBTAX_DATE" gets the import time when it runs.
struct TSqlLine {
    QString text;
    TSqlParams params;
    // The bound value of a parameter, or an invalid QVariant.
    QVariant param(const QString &name) const;
};
using TSqlList = std::vector<TSqlLine>;

// Binds every value of the line to `q`.
void bindParams(db::Query &q, const TSqlParams &params);

// Draws `count` keys of the counter `name` of CN_SYSPARAM at once: the keys that `count` draws one
// after the other would give (the old value onwards, 15 digits each, in order); the counter ends
// `count` higher, stamped with the time. Raises db::Error like a single draw.
QStringList drawKeys(db::Connection &conn, const QString &name, int count);

// "<section>|sptbegin" / "<section>|sptend".
QString frameLine(int section, bool begin);

// The _BAK idiom: a code table X is replaced while the columns the user set in it are kept,
// through its twin X_BAK of the same columns. Save: empty X_BAK, copy X into it, empty X. After the
// new rows are inserted, restore copies the user's columns back on the rows whose keys match
// (one correlated update; rows that are new keep their defaults, rows that no longer come are gone).
std::vector<TSqlLine> bakSaveStatements(const QString &table);
TSqlLine bakRestoreStatement(const QString &table, const QStringList &keys, const QStringList &userColumns);

// ---------------------------------------------------------------- base

class TBase_INF_Ent {
public:
    // Object types: 0 the file list, else the file's kind (a number-range list of kind 07 is 3).
    enum ObjectType {
        FileListType = 0,
        RTPInfoType = 1,
        InvoiceCognizanceType = 2,
        SellListType = 3,
        LockInvoiceType = 5,
        ReturnInvoiceType = 6,
        ReturnInvoiceDKType = 9,
        TradeTypeType = 10,
        ItemTypeType = 11,
        CodeToCellType = 12,
        PrintTemplateType = 13,
    };

    // What an entity is made with. `folder` is the folder the package was unpacked into
    // (<extraction root>/<QYBH>); `owner` the file-list entity of a data file (none for the list).
    struct Params {
        QString fileName;
        QString QYBH;
        QString folder;
        db::Connection *connection = nullptr;
        TErrorInfo *errors = nullptr;
        TFileList_INF_Ent *owner = nullptr;
        int objectType = 0;
        TImportProgress *progress = nullptr;
    };

    // Makes an entity of class T, loads its file and builds its statements.
    template <class T>
    static std::unique_ptr<T> Create(const Params &p) {
        std::unique_ptr<T> e(new T(p));
        e->LoadFromFile();
        e->GetSQLModuel();
        return e;
    }

    virtual ~TBase_INF_Ent();
    TBase_INF_Ent(const TBase_INF_Ent &) = delete;
    TBase_INF_Ent &operator=(const TBase_INF_Ent &) = delete;

    // Makes fileName the entity's file after clearing the statement list, loads it and builds.
    virtual void SetInitFile(const QString &fileName);
    // Reads a second file of the entity's kind: its statements are appended as a further section.
    virtual void AddInitFile(const QString &fileName);
    // Loads <folder>/<file name> when it exists; otherwise the document stays as it was.
    virtual void LoadFromFile();
    // Builds the entity's statements from its document.
    virtual void GetSQLModuel() {}
    // Clears the document and the three lists.
    virtual void Clear();

    int objectType() const { return objectType_; }
    QString fileName() const { return fileName_; }
    QString folder() const { return folder_; }
    QString QYBH() const { return qybh_; }
    int counter() const { return counter_; }
    int errorCount() const { return errorCount_; }
    bool loaded() const { return loaded_; }
    const TSqlList &statements() const { return sql_; }
    // Positions (from 0) of the statements that run only under the exceptional-range permit, and
    // of those that run only under the returned-invoice permit.
    const std::vector<int> &exceptionalList() const { return exceptional_; }
    const std::vector<int> &returnedList() const { return returned_; }

    // The group of the error tree that a file of this object type reports in.
    static int errorGroup(int objectType);

protected:
    explicit TBase_INF_Ent(const Params &p);

    void addStatement(const QString &sql, TSqlParams params = {});
    // Another entity's statement list (a container takes its children's).
    static TSqlList &statementsOf(TBase_INF_Ent &e) { return e.sql_; }
    void beginSection() { sql_.push_back({frameLine(objectType_, true), {}}); }
    void endSection() { sql_.push_back({frameLine(objectType_, false), {}}); }
    // Counts an error of this file: "<group>|spt<text>".
    void reportError(const QString &text);
    // A malformed file: reports "<file name>: <why>" in the file's group.
    void reportLayout(const QString &why);

    int objectType_;
    TFileList_INF_Ent *owner_;
    QString fileName_;
    QString folder_;
    QString qybh_;
    int counter_ = 0;
    db::Connection *conn_;
    std::unique_ptr<pugi::xml_document> doc_;
    bool loaded_ = false;
    QString loadError_;
    TSqlList sql_;
    std::vector<int> exceptional_;
    std::vector<int> returned_;
    TErrorInfo *errors_;
    int errorCount_ = 0;
    TImportProgress *progress_;
};

// ---------------------------------------------------------------- data files

// <QYBH>_RTPInfo.xml: the taxpayer's approval at its invoicing point (CN_CONFIRMLIST).
class TRTPInfo_INF_Ent : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;
    QString QYBM, QYMC, SWDJZH, KPD;  // of the header
    // The row's KPD trimmed, or the header's when that is empty.
    QString invoicingPoint() const { return point_; }

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
    QString point_;
};

// <QYBH>_InvoiceCognizance.xml: approved kinds, kind names, trade classes and items per kind.
class TInvoiceCognizance_INF_Ent : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
};

// <QYBH>_SellList.xml: number ranges received, returned or cancelled (CN_SELLLIST). A received range
// that overlaps one already received is left out and counted.
class TSelList_INF_Ent : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;
    bool exceptional() const { return exceptional_flag_; }  // header WJLX "07"
    QString FILEVERSION, KPD;
    // The voucher numbers drawn for the ranges of this file, in order.
    const QStringList &vouchers() const { return vouchers_; }

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
    bool exceptional_flag_ = false;
    QStringList vouchers_;
};

// <QYBH>_LockInvoice.xml: the client lock row (CN_LOCKINVOICE).
class TLockInvoice_INF_Ent : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;
    // This unlock and the previous one as "YYYY-MM-DD HH:MM:SS" (the previous empty when blank),
    // the lock date as "YYYY-MM-DD", the unlock state as it stands.
    QString BCJSRQ, SCJSRQ, SDRQ, JSZT;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
};

// <QYBH>_ReturnInvoiceInfo[_k].xml: issued invoices written back into a reinstalled client.
class TReturnInvoiceInfo_INF_Ent : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
};

// <QYBH>_ReturnInvoiceInfoDK[_k].xml: deduction invoices written back.
class TReturnInvoiceInfoDK_INF_Ent : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
};

// The code tables ZN_TRADETYPE.xml, ZN_ITEMTYPE.xml, CN_INVOICECODETOCELL.xml, ZN_PRINTTEMPLATE.xml.
class TTRADETYPE_INF_ENT : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
};

class TITEMTYPE_INF_ENT : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
};

class TCN_INVOICECODETOCELL : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
};

class TZN_PRINTTEMPLATE : public TBase_INF_Ent {
public:
    void GetSQLModuel() override;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
};

// ---------------------------------------------------------------- containers

class TBase_INF_Ent_Container : public TBase_INF_Ent {
public:
    ~TBase_INF_Ent_Container() override;
    void SetInitFile(const QString &fileName) override;
    // Builds the children (GetFileList) and merges their statements in creation order.
    void GetSQLModuel() override;
    void Clear() override;
    // Forgets all children.
    virtual void GetFileList();

    int GetCount() const { return static_cast<int>(children_.size()); }
    TBase_INF_Ent *child(int i) const { return children_[static_cast<size_t>(i)].get(); }
    const QStringList &childFileNames() const { return childNames_; }

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent::TBase_INF_Ent;
    std::vector<std::unique_ptr<TBase_INF_Ent>> children_;
    QStringList childNames_;
};

class TFileList_INF_Ent : public TBase_INF_Ent_Container {
public:
    // One file the list selects, in the order the list reads them.
    struct Selected {
        QString kind;  // "01", "02", "05", "03"/"07", "06", "09", "10".."13"
        QString fileName;
    };
    // The files the list in `doc` selects for taxpayer QYBH, among those present in `folder`:
    // what GetFileList reads, without reading them.
    static std::vector<Selected> SelectFiles(const pugi::xml_document &doc, const QString &QYBH,
                                             const QString &folder);
    // The same for the file list at `listPath`; nothing when it cannot be read.
    static std::vector<Selected> SelectFiles(const QString &listPath, const QString &QYBH, const QString &folder);
    // Loads and checks the layout of a file of the kind, without a database: false with the
    // reason (prefixed with the file's group) when it would not be read.
    [[nodiscard]] static bool CheckFileLayout(const QString &kind, const QString &path, QString &error);
    // Checks the file list's own layout.
    [[nodiscard]] static bool CheckListLayout(const pugi::xml_document &doc, QString &error);

    void GetFileList() override;
    // Calls AddEnt1 for each row of the kind naming that file, stepping the progress; stops at the
    // first false. Answers 1.
    int AddEnt(const QString &kind, const QString &name, int &counter);
    // Reads the file: the first of its kind makes the entity, later ones are added to it.
    [[nodiscard]] bool AddEnt1(const QString &kind, const QString &name, int &counter);
    // The number of rows whose WJLX is the kind.
    int GetFileCount(const QString &kind) const;
    // Removes the child read from `name` from both lists (the caller keeps it).
    std::unique_ptr<TBase_INF_Ent> DelEnt(const QString &name);

    TLockInvoice_INF_Ent *lockInvoice = nullptr;
    TSelList_INF_Ent *sellList = nullptr;
    TRTPInfo_INF_Ent *rtpInfo = nullptr;
    TInvoiceCognizance_INF_Ent *invoiceCognizance = nullptr;
    TReturnInvoiceInfo_INF_Ent *returnInvoice = nullptr;
    TReturnInvoiceInfoDK_INF_Ent *returnInvoiceDK = nullptr;
    TTRADETYPE_INF_ENT *tradeType = nullptr;
    TITEMTYPE_INF_ENT *itemType = nullptr;
    TCN_INVOICECODETOCELL *codeToCell = nullptr;
    TZN_PRINTTEMPLATE *printTemplate = nullptr;
    bool lockFileRead = false;
    bool exceptionalRangeList = false;
    bool returnedInvoicesRead = false;
    bool rtpInfoRead = false;

protected:
    friend class TBase_INF_Ent;
    using TBase_INF_Ent_Container::TBase_INF_Ent_Container;

private:
    void forgetReferences();
    QSet<QString> readNames_;  // files read already, of any kind
};

}  // namespace qx::common
