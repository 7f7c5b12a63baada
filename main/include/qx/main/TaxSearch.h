#pragma once
// TFrm_TaxSearch: the declarations saved on this client, by batch, found by the date of the batch;
// the current declaration is reopened for editing or printing in the form that saved it, or
// deleted with its rows and its saved copy.
//
// Reopening goes through one table (reopenProfiles): tax kind and report type name the form class
// that the catalogue opens, the values it opens with, whether the search owns it and which
// tool-bar buttons change after it opened. The PShow_<kind>_<type> / PPrint_<kind>_<type> methods
// are thin names over that table.
#include "qx/common/CommonClass.h"
#include "qx/db/Db.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <optional>
#include <vector>

class QDateEdit;
class QHBoxLayout;
class QLabel;
class QMdiArea;
class QPushButton;
class QTableWidget;

namespace qx::common {
class TTrans;
}

namespace qx::main {

// ---------------------------------------------------------------- store

struct TDeclBatch {
    QString DH_BATCHID, SBFS, IFEXP;
};

// One saved declaration of a batch; financial statements read as tax kind "C".
struct TDeclListRow {
    QString DT_ID, BTK_ID, ZBTAX_DATE, OPT_DATE, DH_BEGINDATE, DH_ENDDATE;
    double DH_TOTAL = 0;
    QString UPLOADFILE, DT_LEVYTYPE, RTN_ID, RP_NAME;
    QString DH_DATE;  // the declaration month ("yyyy-mm")
};

class TDeclSearchStore {
public:
    explicit TDeclSearchStore(db::Connection &conn) : c_(conn) {}
    // The taxpayer's batches made between the two days (both included), in stored order.
    std::vector<TDeclBatch> batches(const QString &taxpayerId, const QDate &from, const QDate &to);
    // The returns of a batch (with their investor), then its financial statements.
    std::vector<TDeclListRow> declarations(const QString &batchId);
    // The taxpayer's declarations of a batch whose pair may be filed on line (Z_BTKTOCELL), each
    // once however often its pair is configured.
    std::vector<TDeclListRow> onlineDeclarations(const QString &taxpayerId, const QString &batchId);

    enum class DeleteResult { Deleted, Cancelled, NoStatement, NoConfiguration, FileNotRemoved, DatabaseError };
    // Deletes a declaration: the rows its template's tables hold, its header and its saved copy
    // <program folder>/OutFile/<QYBH>/<yyyy-mm of the fill date>/<batch id>/<file>: the rows and
    // the header in one transaction, the copy removed after its commit, so a failed commit keeps
    // both (a copy that is not there is no error; something other than a file in its place is
    // refused before anything changes). `confirm` is asked after the statement check and before
    // anything changes.
    DeleteResult deleteDeclaration(const QString &taxpayerId, const QString &batchId, const TDeclListRow &row,
                                   const std::function<bool()> &confirm);

private:
    db::Connection &c_;
};

// The text of a code in a code list; the raw code when the list does not know it (a declaration
// whose kind or type is not listed still shows, and the rows after it too).
QString codeName(const QStringList &codes, const QStringList &names, const QString &code);

// The button panel "Panel1" of the search forms with the two date pickers dtStart "查询起日："
// and dtend "查询止日："; answers its layout for the buttons.
QHBoxLayout *newSearchPanel(QWidget *form, QWidget *&panel, QDateEdit *&start, QDateEdit *&end);
// The panel on top, an optional notice, then the batches left of the declarations.
void layOutSearchForm(QWidget *form, QWidget *panel, QWidget *notice, QTableWidget *batches, QTableWidget *declarations);
// The range of the current month up to today.
void setCurrentMonth(QDateEdit *start, QDateEdit *end);

// The batch grid (4 columns, the last hidden) and the declaration grid (13 columns, the
// technical ones hidden) that the search and the online filing share.
QTableWidget *newBatchGrid(QWidget *parent);
QTableWidget *newDeclarationGrid(QWidget *parent, const QStringList &extraHeadings = {});
void fillBatchGrid(QTableWidget *grid, const std::vector<TDeclBatch> &batches);
// Fills columns 1 to 11 and 13 of a declaration row (column 12 is the caller's).
void fillDeclarationRow(QTableWidget *grid, int row, const TDeclListRow &d);

// ---------------------------------------------------------------- reopening

// How one pair of tax kind and report type reopens.
struct TReopenProfile {
    QString taxKind;
    QString levyType;
    QString formClass;        // empty: the pair opens nothing ("99" / "39")
    QString initialiser;      // the form's initialiser when it is not its PsetFormInit
    bool ownedOnShow = false;   // closes with the search when opened by "修改"
    bool ownedOnPrint = false;  // ... by "打印"
    bool annualSettlement = false;  // notebook page 2, tool-bar panel hidden, declaration kind handed over
    QStringList offAfterShow, onAfterShow, offAfterPrint, onAfterPrint;  // tool-bar buttons by name
};
const std::vector<TReopenProfile> &reopenProfiles();
const TReopenProfile *findReopenProfile(const QString &taxKind, const QString &levyType);
// The values the form opens with for a saved declaration.
QVariantMap reopenArgs(const TReopenProfile &p, const common::D_TaxKindRec &rec, bool print, common::TTrans *trans);
// Shows a form that its opener answered without showing it: a sub-window of `area` (a window of
// its own without one); either frees itself when closed.
void showOpenedForm(QWidget *form, QMdiArea *area);
// A reopened annual settlement return: on its navigation page, its tool-bar panel hidden.
void showSettlementNavigation(QWidget *form);

// ---------------------------------------------------------------- form

class TFrm_TaxSearch : public QWidget {
    Q_OBJECT
public:
    TFrm_TaxSearch(QWidget *owner, common::TTrans *trans, QMdiArea *area = nullptr);
    ~TFrm_TaxSearch() override;

    void FormActivate();
    void btnSearchClick();
    void tgMainRowChanged(QObject *sender, int oldRow, int newRow);
    void btnEditClick();
    void btnPrintClick();
    void btnDelClick();
    void btnCloseClick();

    // Reopens `rec` in the form of its pair; the form, or null when none opened.
    QWidget *reopen(const common::D_TaxKindRec &rec, bool print);
    QList<QWidget *> ownedForms() const;

#define QX_REOPEN_PAIR(kind, type)                                                                        \
    void PShow_##kind##_##type(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral(#kind), QStringLiteral(#type), r, false); } \
    void PPrint_##kind##_##type(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral(#kind), QStringLiteral(#type), r, true); }
    QX_REOPEN_PAIR(51, 13) QX_REOPEN_PAIR(51, 14) QX_REOPEN_PAIR(51, 34) QX_REOPEN_PAIR(51, 35)
    QX_REOPEN_PAIR(51, 37) QX_REOPEN_PAIR(51, 38) QX_REOPEN_PAIR(51, 61)
    QX_REOPEN_PAIR(C, 44) QX_REOPEN_PAIR(C, 50) QX_REOPEN_PAIR(C, 45) QX_REOPEN_PAIR(C, 46) QX_REOPEN_PAIR(C, 47)
    QX_REOPEN_PAIR(C, 70) QX_REOPEN_PAIR(C, 71) QX_REOPEN_PAIR(99, 39) QX_REOPEN_PAIR(15, 49)
    QX_REOPEN_PAIR(05, 5) QX_REOPEN_PAIR(05, 6) QX_REOPEN_PAIR(05, 7) QX_REOPEN_PAIR(05, 8) QX_REOPEN_PAIR(05, 9)
    QX_REOPEN_PAIR(05, 41) QX_REOPEN_PAIR(05, 23) QX_REOPEN_PAIR(02, 66)
#undef QX_REOPEN_PAIR
    void pshow_12_48(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("12"), QStringLiteral("48"), r, false); }
    void PPrint_12_48(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("12"), QStringLiteral("48"), r, true); }

    QDateEdit *dtStart, *dtend;
    QPushButton *btnSearch, *btnEdit, *btnPrint, *btnDel, *btnClose;
    QTableWidget *tgMain, *tgsub;
    QWidget *Panel1;
    // Says where the grid returns are found: they keep no declaration header and are not listed.
    QLabel *lbGridReturns;

protected:
    bool event(QEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void reopenPair(const QString &kind, const QString &type, const common::D_TaxKindRec &rec, bool print);
    void showOrPrint(bool print);
    std::optional<TDeclListRow> currentDeclaration() const;
    QString currentBatch() const;

    common::TTrans *trans_;
    QMdiArea *area_;
    std::vector<QPointer<QWidget>> owned_;
};

}  // namespace qx::main
