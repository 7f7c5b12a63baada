#pragma once
// The two read-only queries of what the bureau holds for the developer: the real-estate invoices
// issued (message A132, query kind "4") and the projects with their sales figures (message A134).
// Each shows one page of 20 in a report sheet opened from its template
// (cll/D_InvoiceUseQuery_Real.cll, cll/D_ItemQuery_Real.cll), which can be exported to Excel and
// printed. Nothing is stored locally.
//
// Template layout the code relies on (sheet 0): the taxpayer's name at (4, 5), the period or date
// at (13, 5), data rows from row 8, and below them the first row whose cell in the second-last
// column holds "cell_0_1" (trimmed, any letter case): the end of the data area. Rows are inserted
// above that row when a page needs more room.
#include "qx/common/ExchangeRealty.h"
#include "qx/common/InvoiceRecords.h"
#include "qx/realty/RealOnlineList.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::cell {
class SheetOps;
}
namespace qx::cellview {
class TCell;
}
namespace qx::common {
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::realty {

// The sheet side of the two queries; works on any sheet, with or without a screen.
struct RealQuerySheet {
    static constexpr int FirstDataRow = 8;
    static constexpr int NameCol = 4, NameRow = 5, DateCol = 13, DateRow = 5;
    // The rows the project query empties before it fills a page.
    static constexpr int ProjectClearLastRow = 32;
    static const QString &Marker();  // "cell_0_1"

    // A column the query fills and the heading the template shows above it (row 6).
    struct Column {
        int col;
        const char *heading;
    };
    static const std::vector<Column> &invoiceColumns();  // columns 2 to 17
    static const std::vector<Column> &projectColumns();  // columns 2 to 15

    // The first row whose cell in the second-last column holds the marker; 0 when none.
    static int markerRow(const cell::SheetOps &sheet);
    // Inserts rows above the marker row until the data area holds `rows` rows; nothing without a
    // marker. Answers false when the sheet refuses a row (it holds as many rows as a sheet can):
    // the answer would not fit.
    [[nodiscard]] static bool makeRoom(cell::SheetOps &sheet, int rows);
    static void writeHeading(cell::SheetOps &sheet, const QString &taxpayerName, const QString &dateText);
    // One row per invoice from row 8; the columns of the first item stay empty without items.
    static void writeInvoices(cell::SheetOps &sheet, const std::vector<common::TCN_UPINVOICEINFO> &invoices,
                              const QString &dotName);
    static void writeProjects(cell::SheetOps &sheet, const std::vector<common::T_R_REALREG_EXT> &projects);
    // Empties columns firstCol..lastCol of rows firstRow..lastRow of sheet 0.
    static void clearArea(cell::SheetOps &sheet, int firstCol, int lastCol, int firstRow, int lastRow);
};

// What the two query windows share: the sheet, the page bar, the buttons "查询", "导出EXCEL",
// "打印" and "关闭", and the steps that put an answer on the sheet.
class RealQueryWindow : public QWidget, public invoice::ListPageBar {
    Q_OBJECT
public:
    RealQueryWindow(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight,
                    const QString &caption);

    common::TInvoiceTrans *InvoiceTrans = nullptr;  // not owned
    common::TUserRight *UserRight = nullptr;        // not owned
    cellview::TCell *Cell_BB = nullptr;
    QLabel *lbl_Title = nullptr;
    QWidget *pnl_Filter = nullptr;
    QPushButton *btn_Qry = nullptr;     // "查询"
    QPushButton *btn_Export = nullptr;  // "导出EXCEL"
    QPushButton *btn_Print = nullptr;   // "打印"
    QPushButton *btn_Close = nullptr;   // "关闭"
    OnlinePageBar *pageBar = nullptr;  // its controls under their names (ListPageBar)

    // The page buttons the page allows, as the on-line list has them.
    virtual void SetPage();
    // One exchange for the page in the page-number edit with the last filters.
    virtual void QryList() = 0;
    virtual void btn_QryClick() = 0;

    void btn_ExportClick();
    void btn_PrintClick();
    void btn_firstClick();
    void btn_LastClick();
    void btn_NextClick();
    void btn_EndClick();
    void edt_CurNumKeyDown(int key);

    int currentPage() const;
    int pageTotal() const;
    QString TemplateName;

protected:
    void FormCreate();
    // Opens the template unless a file is loaded; a failing open shows "加载数据模板错误【n】".
    [[nodiscard]] bool openTemplate();
    void disablePaging();
    // Puts `rows` records on the sheet through `write`, sets the best widths, recalculates and
    // shows the page total of the answer's head.
    void showAnswer(int rows, const std::function<void()> &write, const common::THeadNode &head);
    void queryPage(int page);
    // The best width for every visible column but the last; a hidden column stays hidden.
    void setBestWidths();
};

class Tfm_InvoiceUseQry_real : public RealQueryWindow {
    Q_OBJECT
public:
    Tfm_InvoiceUseQry_real(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QDateTimeEdit *dt_Begin = nullptr, *dt_End = nullptr;
    QLineEdit *edt_InvoiceCode = nullptr;   // "发票代码：" (12)
    QLineEdit *edt_NumberFrom = nullptr;    // "发票号码起：" (8)
    QLineEdit *edt_NumberTo = nullptr;      // "发票号码止：" (8)
    QComboBox *cbb_User = nullptr;          // "开票人："
    QComboBox *cbb_Status = nullptr;        // "发票状态："
    QCheckBox *chk_Amount = nullptr;
    QLabel *lbl_Amount = nullptr;           // "开票金额："
    QComboBox *cbb_Compare = nullptr;       // "<", "=", ">"
    QLineEdit *edt_Amount = nullptr;
    QLineEdit *edt_ProjectId = nullptr;     // "不动产项目编号："
    QLineEdit *edt_DoorId = nullptr;        // "楼牌号："
    QLineEdit *edt_LicenseNo = nullptr;     // "销售许可证号："

    // The filters of the last "查询".
    OnlineInvoiceFilter Filter;
    QString BeginDay, EndDay;  // "YYYY-MM-DD"

    void FormInit();
    void chk_AmountClick();
    void btn_QryClick() override;
    void QryList() override;
    // The filters of the controls (page 1 follows); false (after saying why) when the code of a
    // chosen issuer or state cannot be read.
    [[nodiscard]] bool takeFilters();

private:
    void readFilters();
};

class Tfm_ItemQryReal : public RealQueryWindow {
    Q_OBJECT
public:
    Tfm_ItemQryReal(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    QLineEdit *edt_ProjectId = nullptr;    // "不动产项目单号："
    QLineEdit *edt_ProjectName = nullptr;  // "不动产项目名称："
    QString tmp_ProjectId, tmp_ProjectName;

    void FormInit();
    void btn_QryClick() override;
    void QryList() override;
};

}  // namespace qx::realty
