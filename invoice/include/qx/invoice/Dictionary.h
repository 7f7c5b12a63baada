#pragma once
// The business dictionary: the values the invoice sheets offer in their drop lists. A flat type
// keeps its values in ZN_DICT_ENTITY; a child type keeps, per value of its parent type, its own
// values in ZN_DICT_DETIAL, tied to the parent value by its text and the parent type's id.
#include "qx/db/Db.h"

#include "qx/ui/FormDialog.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

class QGroupBox;
class QLabel;
class QPushButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;

namespace qx::common {
class TInvoiceTrans;
class TUserRight;
}  // namespace qx::common

namespace qx::invoice {

// A row of ZN_DICT_TYPE.
struct ZN_DICT_TYPE {
    QString DICTTYPEID;
    qint64 DICTNAMELENGTH = 0;
    QString DICTTYPENAME;
    qint64 ZN_IFCHILDNODE = 0;  // 1 flat, 2 child type
    QString DICTUPTYPEID;
};

// One value as the form lists it.
struct DictValue {
    QString name;
    qint64 sortNo = 0;
    bool isDefault = false;
};

// The SQL of the dictionary form; every call raises db::Error when the database fails, and each
// save runs in one transaction.
class DictionaryStore {
public:
    explicit DictionaryStore(db::Connection &conn) : conn_(conn) {}

    QStringList flatTypeNames();
    // (child type name, parent type name) of every child type.
    std::vector<std::pair<QString, QString>> childTypes();
    [[nodiscard]] std::optional<ZN_DICT_TYPE> typeByName(const QString &name);
    [[nodiscard]] std::optional<ZN_DICT_TYPE> typeById(const QString &id);
    // The values of a flat type, by sort number.
    std::vector<DictValue> values(const QString &typeId);
    // The values of a child type under one value of its parent type.
    std::vector<DictValue> childValues(const QString &childTypeId, const QString &parentValue);
    // Whether a value of the flat type `parentTypeId` has child values (of any child type).
    [[nodiscard]] bool hasChildValue(const QString &parentTypeId, const QString &value);
    // Deletes the child values of that value of that parent type; those of another type's value
    // of the same text stay.
    void deleteChildValues(const QString &parentTypeId, const QString &value);
    // Replaces the values of a flat type.
    void saveFlat(const QString &typeId, const std::vector<DictValue> &rows);
    // Replaces the child values under one parent value.
    void saveChild(const QString &parentTypeId, const QString &parentValue, const QString &childTypeId,
                   const std::vector<DictValue> &rows);

private:
    db::Connection &conn_;
};

// "发票开具业务字典管理".
class Tfm_DICTIONARY : public ui::FormDialog {
    Q_OBJECT
public:
    Tfm_DICTIONARY(QWidget *owner, common::TInvoiceTrans *invoiceTrans, common::TUserRight *userRight);

    void FormCreate();
    void SetFormInit();
    void InitTreeView();
    QTreeWidgetItem *Allovertreeview(QTreeWidgetItem *node, const QString &name);
    void tv_DICNAMEChange();
    void InitCell(const QString &typeName);
    void SetDICT_ENTITY(const QString &typeId);
    void SetEditEnable(bool enabled);
    void SetEditType(int type);
    // The first text that occurs twice (trimmed), or empty.
    static QString IsHasSameStr(const QStringList &list);
    // Whether a value of the current type has child values, and their removal; both raise
    // db::Error.
    [[nodiscard]] bool IsHasChildValue(const QString &value);
    void DelChildValue(const QString &value);
    void RefreshIndex();
    void btn_AddClick();
    void btn_DelClick();
    void btn_ModifyClick();
    void btn_SaveClick();
    void btn_RetClick();
    void btn_closeClick();

    // Grid cells: a tick column (1 "选择", 4 "默认值录入项") and the texts of columns 2 and 3;
    // columns count from 1 as the form names them.
    [[nodiscard]] bool ticked(int row, int col) const;
    void setTicked(int row, int col, bool on);
    QString cellText(int row, int col) const;
    void setCellText(int row, int col, const QString &text);
    // Chooses the tree node of that text (the first one found).
    [[nodiscard]] bool chooseNode(const QString &text);

    QTreeWidget *tv_DICNAME;
    QLabel *lbl_DICNAME_CAPT, *lbl_DICTTYPENAME, *lbl_Cap;
    QGroupBox *grp_BB;
    QTableWidget *tgBB;
    QPushButton *btn_Add, *btn_Del, *btn_Modify, *btn_Save, *btn_Ret, *btn_close;

    ZN_DICT_TYPE CurrentType;  // the type being edited, or the child type whose parent value is chosen
    QString ParentName, ParentId, ParentValue;

private:
    // The checks and the save of "保存"; `confirm` asks "确定保存吗？" first.
    void saveValues(bool confirm);
    void addRow(const DictValue &v);
    void fillGrid(const std::vector<DictValue> &values);
    [[nodiscard]] bool editingChildValues() const { return CurrentType.ZN_IFCHILDNODE == 2 && layout_ == 1; }
    db::Connection &conn();
    common::TInvoiceTrans *InvoiceTrans;
    common::TUserRight *UserRight;
    int layout_ = 3;
};

}  // namespace qx::invoice
