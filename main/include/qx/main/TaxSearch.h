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

#include <memory>

#include <exception>
#include <initializer_list>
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

namespace qx::ui {
class FormActivation;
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

    // FileNotRemoved: the copy cannot be removed, nothing was deleted; FileLeft: the rows are
    // deleted, the system refused to remove the copy. Both leave the cause in qx::lastWriteCause().
    enum class DeleteResult { Deleted, Cancelled, NoStatement, NoConfiguration, FileNotRemoved, FileLeft };
    // Deletes a declaration: the rows its template's tables hold, its header and its saved copy
    // <program folder>/OutFile/<QYBH>/<yyyy-mm of the fill date>/<batch id>/<file>: the rows and
    // the header in one transaction, the copy removed after its commit, so a failed commit keeps
    // both (a copy that is not there is no error; something other than a file in its place is
    // refused before anything changes). `confirm` is asked after the statement check and before
    // anything changes. Raises db::Error when a look-up (the statement's record, the template, its
    // delete statements) or the deletion failed: nothing changed, or it rolled back, and the rows
    // and the copy stay.
    DeleteResult deleteDeclaration(const QString &taxpayerId, const QString &batchId, const TDeclListRow &row,
                                   const std::function<bool()> &confirm);

private:
    db::Connection &c_;
};

// The deletion of the declaration search and of the settlement lists: asks "请确认要删除本记录吗?",
// deletes through TDeclSearchStore::deleteDeclaration on the main connection, and says every
// refusal, and a deletion that failed with its cause. True when the declaration was deleted.
[[nodiscard]] bool deleteDeclarationAsked(const QString &taxpayerId, const QString &batchId, const TDeclListRow &row);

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
// A list that cannot be read is never shown as it was nor as an empty one: `grids` are emptied,
// `buttons` (which act on their rows) disabled, and the failure said with its cause.
void showListUnread(const std::exception &e, std::initializer_list<QTableWidget *> grids,
                    std::initializer_list<QPushButton *> buttons);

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

    void PShow_51_13(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("13"), r, false); }
    void PPrint_51_13(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("13"), r, true); }
    void PShow_51_14(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("14"), r, false); }
    void PPrint_51_14(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("14"), r, true); }
    void PShow_51_34(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("34"), r, false); }
    void PPrint_51_34(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("34"), r, true); }
    void PShow_51_35(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("35"), r, false); }
    void PPrint_51_35(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("35"), r, true); }
    void PShow_51_37(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("37"), r, false); }
    void PPrint_51_37(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("37"), r, true); }
    void PShow_51_38(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("38"), r, false); }
    void PPrint_51_38(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("38"), r, true); }
    void PShow_51_61(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("61"), r, false); }
    void PPrint_51_61(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("51"), QStringLiteral("61"), r, true); }
    void PShow_C_44(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("44"), r, false); }
    void PPrint_C_44(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("44"), r, true); }
    void PShow_C_50(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("50"), r, false); }
    void PPrint_C_50(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("50"), r, true); }
    void PShow_C_45(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("45"), r, false); }
    void PPrint_C_45(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("45"), r, true); }
    void PShow_C_46(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("46"), r, false); }
    void PPrint_C_46(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("46"), r, true); }
    void PShow_C_47(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("47"), r, false); }
    void PPrint_C_47(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("47"), r, true); }
    void PShow_C_70(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("70"), r, false); }
    void PPrint_C_70(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("70"), r, true); }
    void PShow_C_71(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("71"), r, false); }
    void PPrint_C_71(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("C"), QStringLiteral("71"), r, true); }
    void PShow_99_39(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("99"), QStringLiteral("39"), r, false); }
    void PPrint_99_39(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("99"), QStringLiteral("39"), r, true); }
    void PShow_15_49(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("15"), QStringLiteral("49"), r, false); }
    void PPrint_15_49(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("15"), QStringLiteral("49"), r, true); }
    void PShow_05_5(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("5"), r, false); }
    void PPrint_05_5(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("5"), r, true); }
    void PShow_05_6(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("6"), r, false); }
    void PPrint_05_6(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("6"), r, true); }
    void PShow_05_7(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("7"), r, false); }
    void PPrint_05_7(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("7"), r, true); }
    void PShow_05_8(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("8"), r, false); }
    void PPrint_05_8(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("8"), r, true); }
    void PShow_05_9(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("9"), r, false); }
    void PPrint_05_9(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("9"), r, true); }
    void PShow_05_41(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("41"), r, false); }
    void PPrint_05_41(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("41"), r, true); }
    void PShow_05_23(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("23"), r, false); }
    void PPrint_05_23(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("05"), QStringLiteral("23"), r, true); }
    void PShow_02_66(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("02"), QStringLiteral("66"), r, false); }
    void PPrint_02_66(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("02"), QStringLiteral("66"), r, true); }
    void pshow_12_48(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("12"), QStringLiteral("48"), r, false); }
    void PPrint_12_48(const common::D_TaxKindRec &r) { reopenPair(QStringLiteral("12"), QStringLiteral("48"), r, true); }

    QDateEdit *dtStart, *dtend;
    QPushButton *btnSearch, *btnEdit, *btnPrint, *btnDel, *btnClose;
    QTableWidget *tgMain, *tgsub;
    QWidget *Panel1;
    // Says where the grid returns are found: they keep no declaration header and are not listed.
    QLabel *lbGridReturns;

protected:
    // The first showing and every later activation of its window in the area run FormActivate.
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    std::unique_ptr<ui::FormActivation> activation_;

private:
    void reopenPair(const QString &kind, const QString &type, const common::D_TaxKindRec &rec, bool print);
    void showOrPrint(bool print);
    [[nodiscard]] std::optional<TDeclListRow> currentDeclaration() const;
    QString currentBatch() const;

    common::TTrans *trans_;
    QMdiArea *area_;
    std::vector<QPointer<QWidget>> owned_;
};

}  // namespace qx::main
