#pragma once
// The record lists of the enterprise income tax annual settlements saved for the declaration
// year: TFrm_QYSDSHJMain (type A, "企业所得税汇缴") and Tfrm_QYSDSHJBMAIN (type B, "企业所得税
// 汇缴(B类)"). From a list the operator starts a new settlement through the period wizard, reopens
// one for editing, or deletes one with its rows and saved copy. Both are one form over a profile;
// no screen of the program opens them.
#include <QString>
#include <QWidget>

#include <memory>

#include <optional>
#include <vector>

class QMdiArea;
class QPushButton;
class QTableWidget;

namespace qx::db {
class Connection;
}
namespace qx::common {
class TTrans;
}

namespace qx::ui {
class FormActivation;
}

namespace qx::main {

struct SettlementListProfile {
    const char *formClass;
    const char *caption;
    const char *table;         // the return's main-sheet table
    const char *typeColumn;    // the settlement type it was saved with
    const char *yearColumn;
    const char *templateName;
    const char *levyType;
    const char *returnClass;   // the return form
    bool typeA;
};
const SettlementListProfile &settlementListA();
const SettlementListProfile &settlementListB();

// One saved settlement of the list.
struct TSettlementListRow {
    QString DT_ID, ZBTAX_DATE, OPT_DATE, DH_BEGINDATE, DH_ENDDATE;
    double DH_TOTAL = 0;
    QString UPLOADFILE, XZ, DT_BANCHID, DH_SENDSIGN, DH_SBFS;
};

// The taxpayer's settlements of `year` (the four digits of the declaration month), in stored order.
// Raises db::Error.
std::vector<TSettlementListRow> settlementRows(db::Connection &conn, const SettlementListProfile &p,
                                               const QString &taxpayerId, const QString &year);

class TSettlementList : public QWidget {
    Q_OBJECT
public:
    TSettlementList(const SettlementListProfile &profile, QWidget *owner, common::TTrans *trans, QMdiArea *area);
    ~TSettlementList() override;

    void FormActivate();    // fills the list
    void tbHelpClick();     // "新建"
    void btneditClick();    // "编辑" / "修改"
    void tbDelClick();      // "删除"
    void btnCloseClick();   // "退出"

    const SettlementListProfile &Profile;
    QTableWidget *tsgHJ;
    QPushButton *tbHelp, *btnedit, *tbDel, *btnClose;

protected:
    // The first showing and every later activation of its window in the area run FormActivate.
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    std::unique_ptr<ui::FormActivation> activation_;

private:
    [[nodiscard]] std::optional<TSettlementListRow> current() const;
    // The current row, when it may be changed; else says why and answers nothing.
    [[nodiscard]] std::optional<TSettlementListRow> changeable();

    common::TTrans *trans_;
    QMdiArea *area_;
    std::vector<TSettlementListRow> rows_;
    // The list could not be read and the operator was told: a later activation that fails alike
    // keeps the list empty without saying it again at each activation.
    bool unreadSaid_ = false;
};

class TFrm_QYSDSHJMain : public TSettlementList {
    Q_OBJECT
public:
    TFrm_QYSDSHJMain(QWidget *owner, common::TTrans *trans, QMdiArea *area = nullptr);
    ~TFrm_QYSDSHJMain() override;
};
class Tfrm_QYSDSHJBMAIN : public TSettlementList {
    Q_OBJECT
public:
    Tfrm_QYSDSHJBMAIN(QWidget *owner, common::TTrans *trans, QMdiArea *area = nullptr);
    ~Tfrm_QYSDSHJBMAIN() override;
};
// The lists' globals: cleared when their form goes; nothing sets them.
extern TFrm_QYSDSHJMain *Frm_QYSDSHJMain;
extern Tfrm_QYSDSHJBMAIN *frm_QYSDSHJBMAIN;

}  // namespace qx::main
