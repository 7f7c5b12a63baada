#pragma once
// TFrm_WiszardGL "企业年度关联业务往来报告表导航": the start wizard of the annual related-party
// transactions report. Step 0 asks for the basic data (TFrma_WizardGL), step 1 shows a summary
// (common::TFram_WizardFinish); "结束" opens a new TFrm_QYSDSGL with the data written into its main
// table and its blank table eight, and closes the wizard. Nothing is stored before the report is
// saved.
#include "qx/business/WiszardParent.h"

#include <QPointer>

#include <functional>

class QDateEdit;
class QLineEdit;
class QMdiArea;
class QSpinBox;
class QTextEdit;

namespace qx::common {
class TFram_WizardFinish;
class TTrans;
}

namespace qx::business {

class TFrm_QYSDSGL;

// The basic-data page.
class TFrma_WizardGL : public QWidget {
    Q_OBJECT
public:
    explicit TFrma_WizardGL(QWidget *parent = nullptr);
    QSpinBox *sedtYear = nullptr;      // "所属年度：" 1900 .. 3000
    QDateEdit *rdtSBRQ = nullptr;      // "申报日期："
    QLineEdit *edtTEL = nullptr;       // "联系电话："
    QLineEdit *edtFDDB = nullptr;      // "法定代表人："
    QTextEdit *redtAddr = nullptr;     // "注册地址：" (several lines)
    // The address with its lines joined without a separator.
    QString address() const;
};

class TFrm_WiszardGL : public TFrm_WiszardParent {
    Q_OBJECT
public:
    explicit TFrm_WiszardGL(QWidget *owner = nullptr);

    common::TTrans *Trans = nullptr;   // written by the opener; not owned
    // Where the report opens: the main window's area (as a maximised child window), or a window of
    // its own when there is none.
    QMdiArea *Area = nullptr;

    void FormShow() override;
    void PsetWizardStatu(int step) override;
    void SPNextClick() override;
    void SPFinishClick() override;
    void FormClose() override;

    // The report SPFinishClick opened (until it closes); for the opener and tests.
    TFrm_QYSDSGL *report() const;

    TFrma_WizardGL *basic = nullptr;
    common::TFram_WizardFinish *finish = nullptr;

private:
    QPointer<QWidget> report_;
};

}  // namespace qx::business
