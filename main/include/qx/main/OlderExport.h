#pragma once
// The older export of the enterprise income tax annual settlement, TFrm_EXPHJ "汇缴企业所得税申报数据
// 上传": the adjustment and settlement grid files of the program folder (sdstz, qysdshj) placed into
// a 520-row value file, packed with its index into transHJ.drg. The working files go to a private
// temporary folder, the container to a folder the operator picks. No menu opens it.
#include <QDialog>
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
// into <folder>/transHJ.drg. False on a failure (nothing left behind but what was there).
bool writeSettlementExport(const QStringList &values, const QString &folder);

class TFrm_EXPHJ : public QDialog {
    Q_OBJECT
public:
    TFrm_EXPHJ(QWidget *owner, common::TTrans *trans);
    void btnExpClick();   // "导出数据"
    void btnSaveClick();  // "保存"
    QPushButton *btnExp, *btnSave, *btnClose, *btnFolder;
    QLabel *lbFolder;
    QTableWidget *tsExp;
    QString TargetFolder;  // where transHJ.drg goes (chosen by the operator)

private:
    common::TTrans *trans_;
    QStringList values_;
};

}  // namespace qx::main
