#pragma once
// TFrm_CWBB: the grid financial statements of the declaration month, the balance sheet (tsZCFZB,
// left) and the income statement (the base's tgBB, right), each laid out by the layout file of the
// taxpayer's enterprise type. Computed rows are locked and coloured and follow every edit; a save
// writes the income statement, then the balance sheet only while its two totals differ by 1 at
// most.
//
// Files in <program folder>/OutFile/<QYBH>/, each pair written as a pair: syb<GsSBRQ>.dat and
// syb.dat (the grid return files of TFrm_Prent); zcfzb<GsSBRQ>.dat and zcfzb.dat (first line the
// declaration date against the first row's line code minus 1, then one amount per row).
//
// The subtotals are one table: for each enterprise type and statement, the target row and its
// operand rows with their signs. The named routines (PNZSYBXSLR, ...) recompute one target each;
// the end-of-edit dispatch is a table of edited rows and the targets to recompute, in order.
#include "qx/Decimal.h"
#include "qx/business/Prent.h"

#include <functional>
#include <memory>
#include <vector>

class QLabel;

namespace qx::business {

namespace cwbb {

enum class Statement { Income, Balance };

// One computed row: target = operand 1 ± operand 2 ± ...; a negative operand is subtracted. The
// routine name is empty for the rows the end-of-edit handler computes itself. A whole-number row
// keeps the integer part of its own value.
struct Formula {
    const char *routine;
    int type;
    Statement statement;
    int target;
    std::vector<int> operands;
    bool wholeNumber = false;
};
const std::vector<Formula> &formulas();
const Formula *formulaOf(int type, Statement statement, int target);
const Formula *routineNamed(const char *routine);
// The targets to recompute, in order, after an edit of `row`.
std::vector<int> chainAfterEdit(int type, Statement statement, int row);
// The computed rows (locked in the grid) of a statement.
std::vector<int> computedRows(int type, Statement statement);

// What the enterprise type picks.
struct EnterpriseType {
    int type;
    const char *label;
    const char *infix;  // "NZ", "YQ", "WZ": the routines' infix and the export's type code
    int incomeRows, balanceRows;
    int assetsRow, liabilitiesRow;
};
const EnterpriseType *enterpriseType(int type);

// A formula's value, exact, with the operands read by `cell` (which raises for a text that is no number).
Decimal evaluate(const Formula &f, const std::function<Decimal(int row)> &cell);

}  // namespace cwbb

class TFrm_CWBB : public TFrm_Prent {
    Q_OBJECT
public:
    TFrm_CWBB(QWidget *owner, common::TTrans *trans);
    ~TFrm_CWBB() override;

    QGroupBox *GroupBox2 = nullptr;
    QTableWidget *tsZCFZB = nullptr;
    QStringList SYBLineCodes;    // the income statement's row codes
    QStringList ZCFZBLineCodes;  // the balance sheet's row codes
    std::unique_ptr<common::TBB> ZCFZBBB;
    QLabel *StatusPanels[5] = {};

    void FormActivate() override;
    void QueryData();
    [[nodiscard]] bool GetXMLControl(const QString &fileName);
    [[nodiscard]] bool LoadData(const QString &fileName) { return TFrm_Prent::LoadData(fileName); }
    [[nodiscard]] bool SaveData(const QString &valueFile, const QString &codeFile);
    [[nodiscard]] bool GetXMLZCFZBControl(const QString &fileName);
    [[nodiscard]] bool LoadZCFZBData(const QString &valueFile);
    [[nodiscard]] bool SaveZCFZBData(const QString &valueFile, const QString &codeFile);
    // The value and line-code lines of the income statement (false without rows) and of the
    // balance sheet (false without rows, or without an integer first code and a code for each row).
    [[nodiscard]] bool incomeLines(QStringList &values, QStringList &codes) const;
    [[nodiscard]] bool balanceLines(QStringList &values, QStringList &codes) const;
    void btnSaveClick() override;
    void btnsearchClick() override;
    void tgBBEndCellEdit(int dataCol, int dataRow, bool &cancel) override;
    void tsZCFZBEndCellEdit(int dataCol, int dataRow, bool &cancel);

    // The named subtotal routines of both statements: each recomputes the target of its formula.
    void PNZSYBXSLR();
    void PNZSYBYYLR();
    void PNZSYBLRZE();
    void PNZSYBJLR();
    void PYQSYBYYSRJE();
    void PYQSYBXSLR();
    void PYQSYBYYLR();
    void PYQSYBLRZE();
    void PYQSYBJLR();
    void PWZSYBXSML();
    void PWZSYBYYML();
    void PWZSYBXSLR();
    void PWZSYBYYLR();
    void PWZsybLRZE();
    void PWZsybJLR();
    void PNZZCFZBLDZCHJ();
    void PNZZCFZBGDZCJZ();
    void PNZZCFZBGDZCZJ();
    void PNZZCFZBZCZJ();
    void PNZZCFZBLDFZHJ();
    void PNZZCFZBFZHJ();
    void PNZZCFZBSYZQYHJ();
    void PNZZCFZBFZJQYHJ();
    void PYQZCFZBYCL();
    void PYQZCFZBLDZCHJ();
    void PYQZCFZBGDZCJZ();
    void PYQZCFZBGDZCHJ();
    void PYQZCFZBWXJDYHJ();
    void PYQZCFZBZCZJ();
    void PYQZCFZBLDFZHJ();
    void PYQZCFZBCQFZHJ();
    void PYQZCFZBFJHJ();
    void PYQZCFZBWSZB();
    void PYQZCFZBSYZQYHJ();
    void PYQZCFZBQYZJ();
    void PWZZCFZBGDZCJZ();
    void PWZZCFZBLSSSJZ();
    void PWZZCFZBGDZCHJ();
    void PWZZCFZBWXZCHJ();
    void PWZZCFZBQTZCHJ();
    void PWZZCFZBZCZJ();
    void PWZZCFZBLDFZHJ();
    void PWZZCFZBCQFZHJ();
    void PWZZCFZBQTFZHJ();
    void PWZZCFZBFZHJ();
    void PWZZCFZBSYZQYHJ();
    void PWZZCFZBFZJQYZJ();

    // The balance sheet by (column, row), both from 1.
    QString zcfzbCell(int col, int row) const;
    void setZcfzbCell(int col, int row, const QString &text);
    // The enterprise type as a number; 0 when it is blank or no number.
    int enterpriseTypeNumber() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // Recomputes one target of a statement; raises common::ConvertError for an operand that is
    // no number (the target then keeps its text).
    void recompute(cwbb::Statement statement, int type, int target);
    void runRoutine(const char *name);
    // Runs the chain of an edited row; a conversion error stops it with a message. False then.
    [[nodiscard]] bool runChain(cwbb::Statement statement, int row);
    void refreshStatus();
    GridEditDelegate *zcfzbDelegate_ = nullptr;
};

}  // namespace qx::business
