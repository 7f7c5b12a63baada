#pragma once
// TFrm_Wiszard_GRSDS_CZHJ "个人独资和合伙企业投资者个人所得税（查账汇缴）填写向导": the start
// wizard of the annual settlement of an investor return by audit (report type "23"). The operator
// sets the tax period, sees the values the return starts with, and "结束" opens the new return by
// class name through the form catalogue with the period and the tax year.
#include "qx/business/WiszardParent.h"

#include <QDate>
#include <QPointer>

class QDateEdit;
class QGroupBox;
class QLabel;
class QMdiArea;
class QTableWidget;

namespace qx::common {
class FormCatalogue;
class TTrans;
}

namespace qx::grdzhhhqy {

class TFrm_Wiszard_GRSDS_CZHJ : public business::TFrm_WiszardParent {
    Q_OBJECT
public:
    static inline const QString kReturnClass = QStringLiteral("TFrm_GRDZHHHQYGRSDSSB_CZHJ");

    explicit TFrm_Wiszard_GRSDS_CZHJ(QWidget *owner = nullptr);

    void Settrans(common::TTrans *trans) { Trans = trans; }
    void SetbeginDate(const QString &v) { beginDate = v; }
    void SetendDate(const QString &v) { endDate = v; }
    void SetlevyYear(const QString &v) { levyYear = v; }

    void FormShow() override;
    void SPNextClick() override;
    void spPoriClick() override;
    void SPFinishClick() override;

    common::TTrans *Trans = nullptr;
    const common::FormCatalogue *Catalogue = nullptr;   // where "结束" finds the return
    QMdiArea *Area = nullptr;
    QDate Today = QDate::currentDate();
    QString beginDate, endDate, levyYear;

    QLabel *lbl3 = nullptr, *lbl1 = nullptr, *lbl2 = nullptr;
    QDateEdit *dtkStart = nullptr, *dtkEnd = nullptr;
    QGroupBox *grpInitSheet = nullptr;
    QTableWidget *CellInitData = nullptr;
    // The return "结束" opened.
    QWidget *opened() const { return opened_.data(); }

private:
    QPointer<QWidget> opened_;
};

}  // namespace qx::grdzhhhqy
