#pragma once
// What the issue forms offer by default: the print templates offered per invoice kind
// (CNI_USEFLAG of CN_INVOICECODETOCELL) and the trade class and item pair a new sheet shows first
// per kind and template kind (IFdefault of CN_INVOICEWRITE). Both flags are the operator's; the
// bureau's packages carry them over a refresh.
#include "qx/db/Db.h"

#include "qx/ui/FormDialog.h"
#include <QString>
#include <utility>
#include <vector>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace qx::invoice {

struct KindRow {
    QString DH_INVOICENO, DH_INVOICENAME, MODEL_TYPE;
};
struct TemplateUseRow {
    QString ZPT_ID, ZPT_NAME;
    qint64 ZPT_IFWB = 0, ZPT_IFHD = 0;
    QString CNI_USEFLAG;
};
struct ItemPairRow {
    QString TT_CODE, TT_NAME, IT_CODE, IT_NAME, IFdefault;
};

// The SQL of both screens; every call raises db::Error when the database fails.
class DefaultSettingsStore {
public:
    explicit DefaultSettingsStore(db::Connection &conn) : conn_(conn) {}

    // Every kind that has a name.
    std::vector<KindRow> kinds();
    // One row per kind and template kind that CN_INVOICEWRITE holds.
    std::vector<KindRow> kindModelTypes();
    std::vector<TemplateUseRow> templates(const QString &kind);
    std::vector<ItemPairRow> itemPairs(const QString &kind, const QString &modelType);
    void setTemplateUse(const QString &kind, const QString &templateId, const QString &flag);
    void setItemDefault(const QString &kind, const QString &modelType, const QString &flag, const QString &itemCode,
                        const QString &tradeCode);

private:
    db::Connection &conn_;
};

// The shape both screens share: the kinds above, the rows of the current kind below with a tick
// column last, "保存" and "退出".
class TDefaultSettingForm : public ui::FormDialog {
    Q_OBJECT
public:
    QTableWidget *tsGrid_InvoiceInfo, *tsGrid_CellInfo;
    QLineEdit *edt_InvoiceNo;
    QPushButton *btn_Save, *btn_Exit;

    // The tick of a row of the lower grid: "1" ticked, "0" not.
    QString tickOf(int row) const;
    void setTick(int row, bool on);
    QString lowerText(int row, int col) const;  // columns from 1
    void tsGrid_InvoiceInfoRowChanged(int oldRow, int newRow);
    void btn_SaveClick();
    void btn_ExitClick();
    // Every row of the lower grid through SaveSetValue_toDB; "保存成功！" when none failed.
    void SaveSetValue();

protected:
    TDefaultSettingForm(QWidget *owner, const QString &caption, const QStringList &upperHeadings,
                        const QStringList &lowerHeadings);
    virtual void loadRow(int upperRow) = 0;
    virtual void saveRow(int lowerRow) = 0;
    void addLowerRow(const QStringList &texts, bool ticked);
    void fillUpper(const std::vector<QStringList> &rows);
    QString upperText(int row, int col) const;  // columns from 1
    // Lays the form out: the kinds, the labelled edits, the rows, the buttons.
    void arrange(const std::vector<std::pair<QString, QLineEdit *>> &edits);
    db::Connection &conn();
};

// "发票默认打印模板设定".
class TFrm_SetUsedCell : public TDefaultSettingForm {
    Q_OBJECT
public:
    explicit TFrm_SetUsedCell(QWidget *owner = nullptr);
    void InitCell();
    void LoadCellInfo(const QString &kind, const QString &kindName);
    static QString GetIfWbByCode(int code);
    static QString GetMblxBycode(int code);
    void SaveSetValue_toDB(const QString &kind, const QString &templateId, const QString &flag);

    QLineEdit *edt_InvoiceName;

protected:
    void loadRow(int upperRow) override;
    void saveRow(int lowerRow) override;
};

// "发票默认行业分类品目设定".
class TFrm_SetUsedWrite : public TDefaultSettingForm {
    Q_OBJECT
public:
    explicit TFrm_SetUsedWrite(QWidget *owner = nullptr);
    void InitCell();
    void LoadCellInfo(const QString &kind, const QString &modelType, const QString &modelTypeName);
    static QString GetMblxBycode(int code);
    // At most one pair stays ticked: ticking one unticks the others.
    void tsGrid_CellInfoClick();
    void SetSelectStatus(int row);
    void SaveSetValue_toDB(const QString &kind, const QString &modelType, const QString &flag, const QString &itemCode,
                           const QString &tradeCode);

    QLineEdit *edt_ModeTypeName, *edt_ModeTypeId;

protected:
    void loadRow(int upperRow) override;
    void saveRow(int lowerRow) override;
};

}  // namespace qx::invoice
