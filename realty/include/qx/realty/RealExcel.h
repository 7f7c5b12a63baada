#pragma once
// The buyer data of a project's houses exchanged through a spreadsheet workbook (.xlsx):
//   - the export writes the project's unsold houses (at most the layout's maxHouses) into a new
//     workbook laid out by xlsmod/导入模板_外部数据导入购房人信息.json: a title and column
//     headings, one row per house from the layout's first row, drop lists of the dictionary names
//     in the three name columns and, beside each, the code of the chosen name by look-up in a
//     hidden, protected code sheet; the house sheet is protected with the editable cells of the
//     house rows unlocked. The two sheet passwords are those of the [Excel] section of
//     QxClient.ini.
//   - the import reads the operator's filled workbook back (XlsxReader), checks each house row,
//     registers the buyer with the bureau (A104) and stores the buyer with the house, together
//     with this invoicing point's code, as the buyer form does.
#include "qx/common/ExchangeRealty.h"
#include "qx/realty/XlsxReader.h"

#include "qx/ui/FormDialog.h"
#include <QString>
#include <QStringList>

#include <map>
#include <vector>

class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qx::common {
class TInvoiceTrans;
class TUserRight;
}

namespace qx::realty {

// The columns of the buyer workbook the client writes and reads (from 1).
namespace buyer_col {
enum : int {
    Serial = 1,
    ProjectId = 2,
    HouseId = 3,
    DoorId = 4,
    ContractNo = 5,
    BuyerName = 6,
    BuyerTypeName = 7,
    BuyerType = 8,
    CertTypeName = 9,
    CertType = 10,
    CertNo = 11,
    TotalPrice = 12,
    OldInvoiceFlagName = 13,
    OldInvoiceFlag = 14,
    Count = 14,
};
}

struct BuyerWorkbookColumn {
    int column = 0;
    QString field;    // the house column it shows, or "serial", or the name of a code column
    QString heading;
    QString dict;     // a name column: the dictionary whose names its drop list offers
    double width = 10;
    int codeOf = 0;   // a code column: the name column whose code it looks up
    bool editable = false, text = false, number = false;
};

struct BuyerWorkbookLayout {
    QString sheet, title, note, lookupSheet;
    int headingRow = 2, firstRow = 3, maxHouses = 5000;
    std::vector<BuyerWorkbookColumn> columns;

    // xlsmod/导入模板_外部数据导入购房人信息.json in the program folder.
    static QString defaultPath();
    // Reads a layout; false with `why` when it is malformed or its columns are not the ones the
    // client writes and reads (buyer_col, house id in column 3 and so on).
    [[nodiscard]] static bool load(const QString &path, BuyerWorkbookLayout &out, QString *why = nullptr);
    const BuyerWorkbookColumn *column(int column) const;
};

// One house as the export writes it: the columns of R_REALREG_HOUSES by name.
using HouseRow = std::map<QString, QString>;

class RealExcelExport {
public:
    // The project's unsold houses (state "0") in table order, at most `limit`.
    static std::vector<HouseRow> unsoldHouses(const QString &projectId, int limit);
    // Writes the workbook; false with `why` when it cannot be written (nothing is left at `target`).
    [[nodiscard]] static bool write(const BuyerWorkbookLayout &layout, const std::vector<HouseRow> &houses, const QString &target,
                      QString *why = nullptr);
    // The whole export with its messages: "导出EXCEL成功!", or "导出EXCEL异常!" when the houses
    // cannot be read (nothing is written) or the workbook cannot be written.
    [[nodiscard]] static bool run(const QString &projectId, const QString &target);
};

// One house row of a filled workbook: the cell texts as read.
struct BuyerRow {
    int row = 0;
    QString houseId, contractNo, buyerName, buyerType, certType, certNo, totalPrice, oldInvoiceFlag;
    static BuyerRow read(const XlsxSheet &sheet, int row);
};

// The codes the row checks compare: those the dictionaries give the names "个人", "企业",
// "身份证", "组织机构代码证" and "纳税人识别号", else the workbook's usual codes ("1" and "2",
// "01", "11" and "12").
struct BuyerCodes {
    QString individual = QStringLiteral("1"), enterprise = QStringLiteral("2"), identityCard = QStringLiteral("01");
    QStringList enterpriseCerts{QStringLiteral("11"), QStringLiteral("12")};
    // The codes the dictionaries give the names; a name they lack keeps its code here. Raises
    // db::Error: codes that cannot be read are not taken for these.
    static BuyerCodes fromDictionaries();
};

class RealExcelImport {
public:
    RealExcelImport(common::TInvoiceTrans *trans, const QString &projectId);

    // What the checks of a row decide: go on, skip the row with its message, or end the import.
    enum class Verdict { Pass, SkipRow, Stop };
    struct Check {
        Verdict verdict = Verdict::Pass;
        QString text;
    };
    // The checks of the row's cells (contract number, buyer, types, certificate, price, flag).
    static Check checkRow(const BuyerRow &row, const BuyerCodes &codes = BuyerCodes());

    // The whole import of the workbook at `path`, with its messages; answers the rows stored.
    int run(const QString &path);

    // Whether the pattern finds a match in the trimmed text.
    [[nodiscard]] static bool CheckByExpression(const QString &pattern, const QString &text);
    // The stored invoicing point code and sale state of the house; both unchanged when there is
    // no such house. Raises db::Error: a house that cannot be read is neither refused nor stored.
    void QryHouseinfo(const QString &houseId, QString &cidCode, QString &saleStatus) const;
    // A104 with the record; the bureau's refusal, or why it could not be sent, is shown.
    enum class Sent { Accepted, Refused, NotSent };
    Sent SendReport(const common::Rec_UPDATE_HOUSES &rec);
    // Stores the buyer of the record with the house (and this invoicing point's code), then
    // recomputes the house's price not yet invoiced and state; false on a database error.
    [[nodiscard]] bool storeRow(const common::Rec_UPDATE_HOUSES &rec);

    // The message of a workbook the reader refused; a workbook too large is named by its file.
    static QString refusal(XlsxStatus status, const XlsxLimits &limits, const QString &path);

private:
    // "房屋编号为<id>的房屋信息保存失败:<text>"
    static QString rowMessage(const BuyerRow &row, const QString &text);
    common::TInvoiceTrans *trans_;
    QString projectId_;
};

// The passwords of the buyer workbook ([Excel] of QxClient.ini): the code sheet's and the house
// sheet's.
struct BuyerWorkbookPasswords {
    QString templatePassword, sheetPassword;
    static BuyerWorkbookPasswords fromSettings();
};

// The import dialog "外部数据导入".
class Tfm_HouseImp : public ui::FormDialog {
    Q_OBJECT
public:
    Tfm_HouseImp(QWidget *owner, common::TInvoiceTrans *trans, common::TUserRight *rights);

    void btnSelectPathClick();
    void btnImpClick();
    void btnCancelClick() { close(); }
    [[nodiscard]] static bool CheckByExpression(const QString &pattern, const QString &text) {
        return RealExcelImport::CheckByExpression(pattern, text);
    }

    QTabWidget *RzPageControl1 = nullptr;
    QLineEdit *edt_RRIRID = nullptr, *edt_RRIRNAME = nullptr, *edtPath = nullptr;
    QPushButton *btnSelectPath = nullptr, *btnImp = nullptr, *btnCancel = nullptr;

private:
    common::TInvoiceTrans *trans_;
    common::TUserRight *rights_;
};

// The two buttons the house list of one project adds: "外部数据导入模板下载" asks where to save
// and exports; "外部数据导入" opens Tfm_HouseImp modally for the project.
void buyerWorkbookDownload(const QString &projectId);
void buyerWorkbookImport(QWidget *owner, common::TInvoiceTrans *trans, common::TUserRight *rights,
                         const QString &projectId, const QString &projectName);

}  // namespace qx::realty
