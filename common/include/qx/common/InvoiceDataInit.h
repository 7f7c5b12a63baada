#pragma once
// The import of a bureau package: the signed file the bureau issues to a taxpayer, whose content
// is a zip archive with the taxpayer's declaration initialisation file and the XML files of its
// invoice approval, number ranges, lock record, returned invoices and code tables.
//
// TInvoice_DataInit_Con runs one import: TInvoice_DataInit_Ent checks the signature, unpacks the
// archive into a private temporary folder, checks every file before anything is written, hands
// the initialisation file to the taxpayer context, makes the taxpayer's invoice database from the
// empty one when it has none, turns the XML files into one statement list (the entity classes of
// InvoiceDataInitEntities.h), runs the list in one transaction on the invoice database and books
// the new number ranges into the stock book. The outcome is a set of status rows and an error
// list ("<group>|spt<message>") that the result window shows.
#include "qx/common/InvoiceDataInitEntities.h"
#include "qx/WriteFailure.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QTreeWidget;

namespace qx::db {
class Connection;
class Transaction;
}  // namespace qx::db

namespace qx::common {

class TDM_DB;
class TTrans;
class TInvoiceTrans;
class TUserRight;

// ---------------------------------------------------------------- errors

// The error list of an import. Each text is the group number, "|spt" and the message; a text
// added without such a prefix belongs to group 8 ("其他错误").
class TErrorInfo {
public:
    void AddError(const QString &text);
    int GetErrorCount() const { return static_cast<int>(errors_.size()); }
    void Clear() { errors_.clear(); }
    const QStringList &errors() const { return errors_; }

    // The caption of a group 1 to 8; empty for any other number.
    static QString groupCaption(int group);

    // The tree the result window shows: the groups in the order they first occur, each with its
    // messages (the text after "|spt"); texts of unknown groups are left out.
    struct Group {
        int group = 0;
        QString caption;
        QStringList messages;
    };
    std::vector<Group> tree() const;
    // Fills `view`: a root "错误信息", a node per group, a child per message; the root expanded.
    void ShowError(QTreeWidget *view) const;

private:
    QStringList errors_;
};

// ---------------------------------------------------------------- status rows and progress

// The status rows of an import's result: one keyed row per kind of content, with a state and a
// caption. The result window derives from it to show them.
class TImpResultRows {
public:
    enum State { Imported = 0, Failed = 2, NoData = 4 };
    struct Row {
        int key = 0;
        int state = 0;
        QString caption;
    };

    virtual ~TImpResultRows() = default;

    // Adds a row and lays the rows out again; answers 1.
    int AddState(int row, int state, const QString &caption);
    // Sets state and caption of every row with that key; a row never added is left alone. An empty
    // caption keeps the row's caption.
    void SetState(int row, int state, const QString &caption = {});
    // State 2, 0 or 4 for every row but row 1.
    void SetAllStateErr() { setAllBut1(Failed); }
    void SetAllStateRight() { setAllBut1(Imported); }
    void SetAllStateWarning() { setAllBut1(NoData); }

    const std::vector<Row> &rows() const { return rows_; }
    // The state of the first row with the key, or -1.
    int stateOf(int row) const;
    QString captionOf(int row) const;

    // The result window shows the error tree and itself; the plain rows do nothing.
    virtual void ShowErrors(const TErrorInfo &) {}
    virtual void ShowModal() {}

protected:
    virtual void rowsChanged() {}

private:
    void setAllBut1(int state);
    std::vector<Row> rows_;
};

// The progress display of the import window: a percentage shown between StartCross and EndCross.
class TImportProgress {
public:
    virtual ~TImportProgress() = default;
    virtual void StartCross(int total) = 0;
    virtual void StepCross(int step) = 0;
    virtual void EndCross() = 0;
};

// The arithmetic of the progress display, without widgets.
class TCrossState {
public:
    // Stores the total, sets position and percentage to 0 and shows the display.
    void start(int total);
    // Only after start, and while position >= 0, total > 0 and position <= total: position += step,
    // capped at total; the percentage becomes round(position / total * 100).
    void step(int step);
    // Position to total, the shown percentage "0", the display hidden.
    void end();

    int position() const { return position_; }
    int total() const { return total_; }
    QString percentText() const { return percent_; }
    bool visible() const { return visible_; }

private:
    bool started_ = false;
    bool visible_ = false;
    int position_ = 0;
    int total_ = 0;
    QString percent_ = QStringLiteral("0");
};

// ---------------------------------------------------------------- the pipeline

// Settings of the import (QxClient.ini [Import]): the pause after each statement run and after
// each returned invoice read, in milliseconds.
struct ImportPauses {
    static int statementMs();       // StatementPauseMs, default 10
    static int returnedInvoiceMs();  // ReturnedInvoicePauseMs, default 20
};

// One import's pipeline.
class TInvoice_DataInit_Ent {
public:
    TInvoice_DataInit_Ent(TTrans *trans, TInvoiceTrans *invoiceTrans, TUserRight *userRight);
    ~TInvoice_DataInit_Ent();
    TInvoice_DataInit_Ent(const TInvoice_DataInit_Ent &) = delete;
    TInvoice_DataInit_Ent &operator=(const TInvoice_DataInit_Ent &) = delete;

    // Verifies, unpacks and checks the package, imports the initialisation file, makes and points
    // the invoice database and builds the statement list: 1 the invoice part may run (its
    // transaction is then open), 0 refused, -1 nothing for the invoice database.
    int InitialCHSFile(const QString &package, TDM_DB &dm, TErrorInfo &errors, TImpResultRows &result,
                       TImportProgress *progress);
    // Runs the statement list on the invoice connection (inside the import's transaction).
    bool ExecEntProc(db::Connection &conn, TErrorInfo &errors, TImpResultRows &result, TImportProgress *progress);
    // Books this import's number ranges into / out of the stock book (inside the transaction).
    [[nodiscard]] bool InvoiceAccountIn(db::Connection &conn, TErrorInfo &errors, TImpResultRows &result);

    // The cipher library's signature check of the package into `target`: 1 verified and written,
    // 0 the signature does not hold (or the file is not a signed message, or is larger than
    // MaxPackageBytes(): TooLarge in lastWriteCause(), nothing of it read), -1 no package file.
    // A refusal on a file's size (the package's, the bureau's certificate's) or on the bound's
    // setting leaves its words in decodeRefusal().
    int DecodePakage(const QString &package, const QString &target);
    const QString &decodeRefusal() const { return decodeRefusal_; }
    // Unpacks every member of the zip archive into `folder` (made with its parents) and deletes the
    // zip file in every case: 1 unpacked, -1 no zip file, 0 not a zip archive, a member that would
    // leave the folder (absolute, "..", a drive) or a write that failed.
    int ExtratPakage(const QString &zipFile, const QString &folder);
    // Deletes the folder with everything in it; true when it is gone.
    [[nodiscard]] static bool DelDirectory(const QString &path);
    // Files in the folder and, recursively, its sub-folders: all for "*.*", else those whose
    // upper-cased name contains the upper-cased text after the mask's "*".
    static int GetFileCount(const QString &folder, const QString &mask);
    // Builds the file-list entity, which reads every listed file and builds the statement list; 1.
    int ReadFileList(const QString &fileName, const QString &QYBH, db::Connection &conn, TErrorInfo &errors,
                     TImportProgress *progress);
    // Lines in the statement list (0 without a file list).
    int GetSQLCout() const;
    TLockInvoice_INF_Ent *GetLockInvoice() const;
    TFileList_INF_Ent *fileList() const { return fileList_.get(); }

    // Whether the invoice purchase file's version (trimmed) fits the program's version (trimmed,
    // from CurrentVersion.ini); the program decides. Unset: the first three characters of both
    // must match.
    std::function<bool(const QString &fileVersion, const QString &programVersion)> versionMatches;

    // The folder the package is unpacked into (a private temporary folder of the import).
    QString extractRoot() const { return extractRoot_; }
    QString packageFolder() const { return extractRoot_ + QLatin1Char('/') + qybh_; }
    QString QYBH() const { return qybh_; }
    QDateTime importTime() const { return importTime_; }
    QString importTimeText() const;
    bool exceptionalRangePermit() const { return exceptionalPermit_; }
    bool returnedInvoicePermit() const { return returnedPermit_; }
    bool lockPermit() const { return lockPermit_; }

    // The transaction of the invoice part: opened before the statements are built, so the keys
    // they draw, the statements and the stock booking stand or fall together.
    bool transactionOpen() const;
    void commitWork();
    void rollbackWork();
    // After a refused import: rolls back, and removes the invoice database when this import made
    // it (the invoice connection then points where it pointed before); a removal the system
    // refuses is added to `errors` with its cause.
    void undoInvoiceDb(TDM_DB &dm, TErrorInfo &errors);
    // After the invoice part committed: a database this import made takes the taxpayer's name
    // (the invoice connection then points at it). False, with the cause in `errors`, when the
    // system refused; the undo then takes the database away wherever it stands.
    [[nodiscard]] bool putInvoiceDbInPlace(TDM_DB &dm, TErrorInfo &errors);
    bool madeInvoiceDb() const { return madeDb_; }

private:
    // Checks made before anything is written: the taxpayer of the initialisation file, the file
    // list and every file it selects read and of the expected layout, and a lock file beside a
    // number-range file.
    [[nodiscard]] bool precheckPackage(TErrorInfo &errors);
    int batchAndPermits(db::Connection &conn, TErrorInfo &errors);
    int consistencyChecks(TDM_DB &dm, db::Connection &conn, TErrorInfo &errors);

    QString workRoot_;    // private temporary folder of this import
    QString extractRoot_;  // <workRoot>/ExtTmp
    qx::WriteCause workCause_ = qx::WriteCause::None;  // why the work folder could not be made
    QString decodeRefusal_;  // the words of DecodePakage's last refusal on a size or a setting
    std::unique_ptr<TFileList_INF_Ent> fileList_;
    bool exceptionalPermit_ = false;
    bool returnedPermit_ = false;
    bool lockPermit_ = true;
    QDateTime importTime_;
    TTrans *trans_;
    QString qybh_;
    std::unique_ptr<db::Transaction> work_;
    bool madeDb_ = false;
    QString madePath_;  // where the database this import made stands
    QString previousInvoiceFile_;
};

// ---------------------------------------------------------------- the controller

class TInvoice_DataInit_Con {
public:
    enum class Outcome {
        Refused,          // nothing of the invoice part was written
        DeclarationOnly,  // no file list: only the initialisation file (when any) was imported
        Committed,        // the invoice part was committed
    };

    TInvoice_DataInit_Con(TInvoiceTrans *invoiceTrans, TUserRight *userRight, TTrans *trans);
    ~TInvoice_DataInit_Con();

    // Runs one import of `package` on the data module's invoice connection; `progress` (the import
    // window) receives the progress calls. The result rows and the error list are shown through
    // the result window that `makeResultWindow` makes.
    Outcome LoadFromCSHFile(const QString &package, TDM_DB &dm, TImportProgress *progress);

    // The program's rule for the invoice purchase file's version, handed to each import's
    // pipeline (TInvoice_DataInit_Ent::versionMatches).
    std::function<bool(const QString &fileVersion, const QString &programVersion)> versionMatches;

    // Makes the result window of an import; by default plain status rows that show nothing.
    std::function<std::unique_ptr<TImpResultRows>()> makeResultWindow;

    TInvoice_DataInit_Ent &pipeline() { return *pipeline_; }
    TErrorInfo &errors() { return *errors_; }
    // The result of the last import (kept after it was shown).
    TImpResultRows *result() const { return result_.get(); }

private:
    std::unique_ptr<TInvoice_DataInit_Ent> pipeline_;
    std::unique_ptr<TErrorInfo> errors_;
    TTrans *trans_;
    TInvoiceTrans *invoiceTrans_;
    TUserRight *userRight_;
    std::unique_ptr<TImpResultRows> result_;
};

}  // namespace qx::common
