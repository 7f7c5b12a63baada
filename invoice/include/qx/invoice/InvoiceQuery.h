#pragma once
// The invoice queries: issued invoices, deduction invoices and the monthly use of invoices, each
// written into a report sheet made from its template (cll/D_IssuedInvoiceQuery.cll,
// D_DeductionInvoiceQuery.cll, D_UsedInvoiceQuery.cll), exported to Excel or to a tab-separated
// text file and printed.
//
// The reports themselves (statements, pages, writing the sheet) live in InvoiceReport, which works
// on cell::SheetOps without a screen; the windows only gather the criteria and call it.
//
// Templates: all writing goes to sheet 0. The bottom mark is the first row whose column
// GetCols - 2 holds "cell_1_1"; data rows are inserted before it as needed. Issued and deduction
// reports: header values in row 5, column headings in row 6, data from row 8. Use report: headings
// in row 5, data from row 6, 14 rows before the bottom mark.
#include "qx/Money.h"
#include "qx/common/DataModules.h"
#include "qx/invoice/InvoiceList.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGridLayout;
class QLineEdit;

namespace qx::cell {
class SheetOps;
}
namespace qx::cellview {
class TCell;
}

namespace qx::invoice {

// The criteria of the issued and deduction reports (the ones a report hides stay empty).
struct InvoiceQueryCriteria {
    QDate begin, end;
    QString code, startNumber, endNumber, number, payName, currencyId, bank, ship, billNo, startPlace, unloadPort,
        destination, amountFrom, amountTo;
    int state = 3;                 // 0 normal, 1 reversal, 2 void, 3 all
    QString issuerId, voiderId;
    bool voidDateOn = false;
    QDate voidDate;
    QString payTypeId, memo;
    bool withStubRecords = true;   // "是"
    QString compare, amount;       // deduction report: ">", "<", "=" and the amount
};

// One invoice of a page: the cells of its first row (by column: a text or a number; a column left
// unset is not written), its settlement items (classification name, text) and its
// collected-on-behalf items. The cells are held in place, not one allocation each.
struct ReportInvoice {
    static constexpr int Columns = 29;   // columns 0 to 28
    std::array<QVariant, Columns> cells;
    std::vector<std::pair<QString, QString>> items;
    QStringList repItems;
    int height() const { return std::max<int>({1, int(items.size()), int(repItems.size())}); }
};

class InvoiceReport {
public:
    enum Kind { Issued, Deduction };
    static constexpr int PageSize = 100;
    static constexpr int DetailLimit = 10000;
    static constexpr int FirstDataRow = 8;
    static const QString &BottomMark();  // "cell_1_1"

    InvoiceReport(Kind kind, db::Connection &conn) : kind_(kind), conn_(conn) {}

    // The statement of the criteria (every value bound); ordered by code and number.
    common::Statement CreateSQL(const InvoiceQueryCriteria &c) const;
    int getSearchCount(const common::Statement &s);
    int getSearchJSCount(const common::Statement &s);
    int getSearchDDCount(const common::Statement &s);
    // The three counts in one statement, with the rows the report's blocks take: each invoice
    // max(1, settlement items, collected items). The deduction report counts no collected items.
    // Raises db::Error when the database cannot answer.
    struct Counts {
        int invoices = 0, settlement = 0, collected = 0, rows = 0;
    };
    Counts countAll(const common::Statement &s);
    // The next page after (lastCode, lastNumber) (both empty: the first page); they advance.
    // Raises db::Error when a row or a name of it cannot be read: a page is never cut short.
    std::vector<ReportInvoice> QueryInvoice(const common::Statement &s, QString &lastCode, QString &lastNumber,
                                            int pageSize, const QString &dotName = QString());
    // Writes a page from `row` on: rows are inserted before the bottom mark as needed; false (nothing
    // written) when the sheet has no bottom mark. `row` and `serial` advance.
    [[nodiscard]] bool ShowInvoice(cell::SheetOps &sheet, const std::vector<ReportInvoice> &page, int &row, int &serial) const;

    enum class Outcome { Done, TooManyDetails, NoBottomMark };
    // The whole run into a freshly opened template: header, then every page read and all of them
    // written in one ShowInvoice, so that the rows are made in one step; widths left to the caller.
    Outcome run(cell::SheetOps &sheet, const InvoiceQueryCriteria &c, const QString &taxpayerName,
                const QString &dotName = QString());
    int rowsWritten() const { return serial_; }
    // The rows the last run inserted before the template's bottom mark for its blocks.
    int rowsMade() const { return rowsMade_; }

    // The first row (from `fromRow`, 1 by default) whose column GetCols - 2 holds the bottom
    // mark; 0 when none. Data rows lie above the mark, so a writer searches from its next row.
    static int fiGetBottomMark(const cell::SheetOps &sheet, int sheetNo, int fromRow = 1);
    // Whether row `row` holds the bottom mark.
    [[nodiscard]] static bool isBottomMark(const cell::SheetOps &sheet, int row, int sheetNo = 0);
    // Tab-separated lines of a rectangle; a cell of a merged range gives the range's text.
    static QStringList CellToStrList(const cell::SheetOps &sheet, int sheetNo, int startCol, int startRow, int endCol,
                                     int endRow);
    [[nodiscard]] static bool CellToTxt(const cell::SheetOps &sheet, int sheetNo, int startCol, int startRow, int endCol, int endRow,
                          const QString &fileName);
    [[nodiscard]] static bool CellToTxt(const QStringList &lines, const QString &fileName);
    // The lines the report's text export writes: the heading row, then the data rows.
    QStringList textLines(const cell::SheetOps &sheet) const;
    int lastColumn() const { return kind_ == Issued ? 28 : 16; }

private:
    QString name(QHash<QString, QString> &cache, const QString &key, int what);
    // The lowest and highest (code, number) of a statement's issued invoices, found once by the
    // date index; empty when the statement has no rows or one without a code or number.
    struct KeyRange {
        common::Statement of;
        bool bounded = false;
        QString lowCode, lowNumber, highCode, highNumber;
        QString highCodeLowNumber;  // the lowest number of the highest code
    };
    const KeyRange &keyRange(const common::Statement &s);
    KeyRange keyRange_;
    Kind kind_;
    db::Connection &conn_;
    int serial_ = 0;
    int rowsMade_ = 0;
    // Where the bottom mark stands after the last page written (0: not known), so that each page
    // checks that row instead of searching the rows again.
    mutable int bottomMark_ = 0;
    QHash<QString, QString> kindNames_, tradeNames_, itemNames_, payNames_;
    // The statements of the pages, prepared once for the report and run again for each page with
    // their row buffers kept: every page of a report has the same statement texts.
    // A connection opened again meanwhile has the statements prepared afresh.
    db::Query &kept(const QString &sql);
    std::map<QString, std::unique_ptr<db::Query>> kept_;
    const void *keptOn_ = nullptr;   // the connection's handle the kept statements were prepared on
};

// The monthly use of invoices: bought ranges, the stock, and the issued invoices of a month.
class UsedInvoiceReport {
public:
    static constexpr int FirstDataRow = 6;
    static constexpr int ProvidedRows = 14;
    explicit UsedInvoiceReport(db::Connection &conn) : conn_(conn) {}
    // kind: 0 all, 1 bought, 2 not issued, 3 issued. Answers the next free row (0 when the sheet
    // has no bottom mark). Raises db::Error when a section cannot be read.
    int run(cell::SheetOps &sheet, const QDate &month, const QString &codeFilter, int kind);

private:
    db::Connection &conn_;
};

// ---------------------------------------------------------------- the windows

class TFrm_InvoiceQuery_Parent : public QWidget {
    Q_OBJECT
public:
    TFrm_InvoiceQuery_Parent(QWidget *owner = nullptr);
    common::TInvoiceTrans *InvoiceTrans = nullptr;  // set by the opener
    cellview::TCell *Cell_BB = nullptr;

    QDateEdit *dt_QueryBegin = nullptr, *dt_QueryEnd = nullptr;
    QLineEdit *edt_FPDM = nullptr, *edt_QSHM = nullptr, *edt_JSHM = nullptr, *edt_FPHM = nullptr, *edt_FKFMC = nullptr;
    QComboBox *cbb_BZ = nullptr;
    QLineEdit *edt_KHYH = nullptr, *edt_HC = nullptr, *edt_TDH = nullptr, *edt_QYD = nullptr, *edt_XHG = nullptr,
              *edt_DDD = nullptr;
    QComboBox *cbb_FPZT = nullptr;
    QLineEdit *edt_JEBEGIN = nullptr, *edt_JEEND = nullptr;
    QComboBox *cbb_BJJE = nullptr;
    QLineEdit *edt_KPJE = nullptr;
    QComboBox *cbb_KPR = nullptr, *cbb_ZFR = nullptr;
    QCheckBox *chk_IfUsedBankDate = nullptr;
    QDateEdit *dt_BankDate = nullptr;
    QComboBox *cbb_SFXSCGL = nullptr, *cbb_paytype = nullptr;
    QLineEdit *edt_memo = nullptr;
    QDateEdit *dt_QueryMonth = nullptr;
    QComboBox *cbb_LX = nullptr;
    QPushButton *RzB_Query = nullptr, *rzb_ExportExcel = nullptr, *RzBitBtn1 = nullptr, *RzBi_print = nullptr,
                *RzB_exit = nullptr;

    // Opens cll/<templateName> unless a file is open, and makes the sheet a read-only report.
    [[nodiscard]] bool CellInit(const QString &templateName, const QString &password = QString());
    [[nodiscard]] bool CheckInput();
    static void SetCellBestWidth(cellview::TCell &cell, int sheet);
    void rzb_ExportExcelClick();
    void RzBi_printClick();
    virtual void RzB_QueryClick() {}
    virtual void RzBitBtn1Click() {}
    // The template opened afresh for a new run; a sheet nothing has changed since its template
    // was opened is that template already and stays.
    [[nodiscard]] bool reopen();

protected:
    // Shows exactly the criteria named (object names of the controls).
    void showCriteria(const QStringList &names);
    QString templateName_;
    quint64 openedRevision_ = 0;   // the sheet's revision once its template was opened
    QGridLayout *criteria_ = nullptr;
};

class TFrm_IssuedInvoice_Query : public TFrm_InvoiceQuery_Parent {
    Q_OBJECT
public:
    explicit TFrm_IssuedInvoice_Query(QWidget *owner = nullptr);
    QString InvoiceDotName;  // set by the opener
    QStringList MctIds, PayTypeIds;
    // Fill the currency and payment type choices; raise db::Error when they cannot be read.
    void InitMCT();
    void InitPayType();
    void initLists();  // the lists that need the invoice database
    InvoiceQueryCriteria criteria() const;
    void RzB_QueryClick() override;
    void RzBitBtn1Click() override;
};

class TFrm_DeductionInvoice_Query : public TFrm_InvoiceQuery_Parent {
    Q_OBJECT
public:
    explicit TFrm_DeductionInvoice_Query(QWidget *owner = nullptr);
    void initLists();
    InvoiceQueryCriteria criteria() const;
    void RzB_QueryClick() override;
    void RzBitBtn1Click() override;
};

class TFrm_UsedInvoice_Query : public TFrm_InvoiceQuery_Parent {
    Q_OBJECT
public:
    explicit TFrm_UsedInvoice_Query(QWidget *owner = nullptr);
    int NextRow = 0;  // the next free row after the last run
    void RzB_QueryClick() override;
    void RzBitBtn1Click() override;
};

}  // namespace qx::invoice
