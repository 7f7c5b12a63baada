#pragma once
// The declaration panel "开始申报": from its group bar the operator opens every tax return and
// financial statement of the open declaration batch, the saved-declaration search and on-line
// filing. Before the panel opens, the declaration month of the open batch must be known: it comes
// from the open batch in D_RTPBATCH, or the operator picks it in the month dialog, which opens a
// new batch. The month stays in GsSBRQ for the whole run.
#include "qx/common/CommonClass.h"
#include "qx/main/NavPanel.h"

#include "qx/ui/FormDialog.h"
#include <QString>

#include <optional>

class QLabel;
class QMdiArea;
class QPushButton;
class QSpinBox;

namespace qx::common {
class TTrans;
class TUserRight;
}  // namespace qx::common
namespace qx::business {
class TFrm_SingleParent;
}

namespace qx::main {

// ---------------------------------------------------------------- entry and batches

// GsSBRQ of a batch's declaration month "yyyy-m": the year followed by the month number ("2024-5"
// gives "20245", "2024-12" gives "202412").
QString declarationMonthOf(const QString &expMonth);

enum class DeclarationEntry { Refused, PanelOpened, MonthAsked };

// The declarations icon of the main window: refuses a taxpayer without initialisation data and an
// invoice operator without the declaration right "020" (only asked when `isFPYH` and the operator
// is no system administrator); with an open batch sets GsSBRQ and opens a new panel in `area`,
// else shows the month dialog (owned by `mainWindow`, not modal).
DeclarationEntry enterDeclarations(QMdiArea *area, QWidget *mainWindow, common::TTrans *trans,
                                   common::TUserRight *rights, bool isFPYH);

// Opens a new declaration batch of the month for the taxpayer: a batch id drawn from the counter
// "BATCH_ID" and the row of D_RTPBATCH, in one transaction; then GsSBRQ. False, after telling the
// operator why, for a month outside 1 to 12 or when the batch could not be written (nothing is
// then kept).
[[nodiscard]] bool startDeclarationBatch(const QString &taxpayerId, int year, int month);

// ---------------------------------------------------------------- workbook returns

// How a workbook return opens: the return of (tax kind, levy type) saved in the open batch, or a
// new one from its template.
struct TWorkbookOpening {
    bool saved = false;
    common::D_TaxKindRec rec;  // the saved return (when `saved`)
    QString taxKind, levyType, templateName;
    QString fillDate;          // a new return: today, "yyyy-mm-dd"
    // What the form receives, as named values (for a window that stands in for the form).
    QVariantMap state() const;
};
// Looks the return up in the open batch of the taxpayer. When the open batch or its return cannot be
// read, says so with the cause and answers nothing: a return that may be saved is never opened as
// a new one.
[[nodiscard]] std::optional<TWorkbookOpening> findWorkbookReturn(const QString &taxpayerId, const QString &taxKind, const QString &levyType,
                                    const QString &templateName);
// Hands the opening state and the taxpayer context to a workbook return form before its
// initialiser runs.
void applyWorkbookOpening(business::TFrm_SingleParent &form, const TWorkbookOpening &o, common::TTrans *trans);

// ---------------------------------------------------------------- panel

class TFrm_Nav : public TNavPanel {
    Q_OBJECT
public:
    // Keeps the taxpayer context (not owned) and becomes Frm_Nav. The items are those `edition`
    // shows.
    TFrm_Nav(QWidget *owner, common::TTrans *trans, Edition edition = currentEdition());
    // Clears Frm_Nav when it names this panel.
    ~TFrm_Nav() override;

    // Whether the initialisation data allow an investor return; the check shows its own reasons.
    [[nodiscard]] bool checkCSHData(const QString &taxKind, const QString &levyType);

    // Group " 申 报 表"
    void yyssbClick();      // 营业税申报
    void grsdsClick();      // 个人所得税申报 (hidden)
    void yhssbClick();      // 印花税申报
    void fcsClick();        // 房产税申报 (hidden)
    void ccsClick();        // 车船税申报 (hidden)
    void tdsClick();        // 土地税申报 (hidden)
    void ygsxmClick();      // 原国税项目申报
    void qysdsyjClick();    // 企业所得税申报(预缴)
    void hznsfzjgClick();   // 汇总纳税分支机构企业所得税分配表 (hidden)
    void qysdshjClick();    // 企业所得税申报(汇缴)
    void grtzqyhdClick();   // 个人投资企业和合伙企业投资者个人所得税核定申报 (hidden)
    void grtzqyhhClick();   // 个人投资企业和合伙企业投资者个人所得税查账申报 (hidden)
    void kjqysdsClick();    // 扣缴企业所得税报告表
    void qysdsglClick();    // 企业年度关联业务往来报告表
    void qysdsqsClick();    // 企业清算所得税申报表
    void grdzhzClick();     // 个人独资企业和合伙企业投资者个人所得税汇总申报
    void grdzsbClick();     // 个人独资企业和合伙企业投资者个人所得税申报
    void grdzqsClick();     // 个人独资企业、合伙企业清算所得
    void grdzczhjClick();   // 个人独资企业和合伙企业投资者个人所得税申报（查账汇缴）
    void cezsClick();       // 营业税差额征税扣除项目明细申报 (full build only)
    // Group " 报 表"
    void cwbbClick();       // 财务报表 (each edition its own)
    // Group " 预登记表" (both hidden)
    void groundRegClick();  // 土地情况登记
    void houseRegClick();   // 房产情况登记
    // Group " 查询"
    void taxSearchClick();  // 申报数据查询
    // Group " 系统管理"
    void onlineClick();       // 申报数据网上申报
    void currentExpClick();   // 当期数据介质导出 (hidden)
    void historyExpClick();   // 历史数据介质导出 (hidden)
    void manaClick();         // 系统设置 (hidden)
    void taxPayerInitClick(); // 企业基本信息初始化 (hidden)

    // The help sentence of a flow button (written into the hidden help label).
    static QString flowHelp(const QString &button);
    void flowButtonClick(const QString &button);

    common::TTrans *Trans;
    QLabel *lblHelp;   // hidden
    QLabel *lblTitle;

protected:
    void addContexts(common::OpenState &state) const override;

private:
    void buildItems();
    // The items only this edition has at the end of group " 申 报 表" (index `group`).
    void addEditionDeclarationItems(int group);
    QWidget *buildFlow();
    // A workbook return: looks up the saved one; with `priorCheck` a saved one must pass the
    // settings check first. Opens the form's stand-in; false when nothing opened.
    [[nodiscard]] bool openWorkbook(const QString &function, const QString &formClass, const QString &taxKind,
                      const QString &levyType, const QString &templateName, bool priorCheck,
                      const QString &newFormClass = QString());
    QString taxpayerId() const;
};

extern TFrm_Nav *Frm_Nav;

// The month dialog "请选择申报月份".
class TfrmSBYF : public ui::FormDialog {
    Q_OBJECT
public:
    // `area`: where the declaration panel opens once the batch exists.
    TfrmSBYF(QWidget *owner, QMdiArea *area, common::TTrans *trans);

    void RzBitBtn1Click();  // "确定": opens the batch, then the panel
    void RzBitBtn2Click();  // "取消"

    QLabel *lblQYBH, *lblQYMC;
    QSpinBox *seYear, *seMonth;
    QPushButton *RzBitBtn1, *RzBitBtn2;

private:
    QMdiArea *area_;
    common::TTrans *trans_;
};

// Opens a new declaration panel in `area` with its caption "开始申报".
TFrm_Nav *openDeclarationPanel(QMdiArea *area, common::TTrans *trans);

}  // namespace qx::main
