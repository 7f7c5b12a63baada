#pragma once
// The older declaration export TFrm_ExpData "申报数据导出": the grid returns' values of the month in
// the 563-row value file trans.dat, packed with the branch-allocation table and the stamp-tax files
// of the month and the index FILELOG.dat (bare member names) into trans.drg.
//
// The older export of the enterprise income tax annual settlement, TFrm_EXPHJ "汇缴企业所得税申报数据
// 上传": the adjustment and settlement grid files of the program folder (sdstz, qysdshj) placed into
// a 520-row value file, packed with its index into transHJ.drg. The working files go to a private
// temporary folder, the container to a folder the operator picks. No menu opens it.
#include "qx/ui/FormDialog.h"
#include <QStringList>

class QPushButton;
class QLabel;
class QTableWidget;

namespace qx::common {
class TTrans;
}

namespace qx::main {

// The 520 values: row 1 the enterprise number, rows 2-10 "00000000", row 11 the pure-profit-rate
// flag unless "*", row 520 the enterprise type's mark, then the values of sdstz and qysdshj of the
// month. `settlementFound` tells whether the qysdshj value file was read.
QStringList settlementExportValues(const common::TTrans &trans, const QString &monthText, bool &settlementFound);
// Writes FILELOG.dat ("transHJ.dat") and transhj.dat in a private temporary folder and packs them
// into <folder>/transHJ.drg. False on a failure (nothing left behind but what was there), its cause
// left in qx::lastWriteCause().
[[nodiscard]] bool writeSettlementExport(const QStringList &values, const QString &folder);

// The grid-return kinds the older declaration export places, in order.
const QStringList &olderExportKinds();
// The values of trans.dat from the taxpayer's line files of the month; the refusal when a file
// the export needs is missing ("请录入营业税申报表" / "请录入汇总纳税分支机构企业所得税分配表").
struct OlderExport {
    QStringList values;
    QString refusal;
};
OlderExport olderDeclarationExportValues(const common::TTrans &trans, const QString &monthText);
// Writes FILELOG.dat, trans.dat and the copies of the month's branch-allocation and stamp-tax files
// in a private temporary folder and packs them into <folder>/trans.drg. The failure message, or
// "" on success.
QString writeOlderDeclarationExport(const QStringList &values, const common::TTrans &trans, const QString &monthText,
                                    const QString &folder);

// The frame both older export dialogs share: "导出数据", "保存", "退出", the place the container
// goes to and the value grid.
class TOlderExportDialog : public ui::FormDialog {
    Q_OBJECT
public:
    TOlderExportDialog(QWidget *owner, common::TTrans *trans, const QString &caption);
    virtual void btnExpClick() = 0;  // "导出数据"
    virtual void btnSaveClick() = 0; // "保存"
    QPushButton *btnExp, *btnSave, *btnClose, *btnFolder;
    QLabel *lbFolder;
    QTableWidget *tsExp;
    QString TargetFolder;  // where the container goes (chosen by the operator)

protected:
    void showValues();
    // A return's file the values are read from could not be read (`e`): no values stay to be
    // saved, and the failure is said with its cause.
    void valuesUnread(const std::exception &e);
    // The chosen folder, asked for when there is none yet; "" when the operator cancels.
    QString targetFolder();

    common::TTrans *trans_;
    QStringList values_;
};

class TFrm_ExpData : public TOlderExportDialog {
    Q_OBJECT
public:
    TFrm_ExpData(QWidget *owner, common::TTrans *trans);
    void btnExpClick() override;
    void btnSaveClick() override;
};

class TFrm_EXPHJ : public TOlderExportDialog {
    Q_OBJECT
public:
    TFrm_EXPHJ(QWidget *owner, common::TTrans *trans);
    void btnExpClick() override;
    void btnSaveClick() override;
};

}  // namespace qx::main
