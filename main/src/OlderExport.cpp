/*
 * Builds and saves the settlement export. settlementExportValues fills a row list from a TTrans
 * record and from line files in the program folder, and writeSettlementExport packs that list into
 * transHJ.drg in a chosen folder. TFrm_EXPHJ drives both, and export must come before save.
 * btnExpClick stores the rows in values_ and shows them in a two-column table, enabling Save only
 * when the settlement line files were found. btnSaveClick then writes values_ to TargetFolder,
 * asking for a folder first if none has been chosen.
 */
#include "qx/main/OlderExport.h"

#include "qx/FileUtil.h"
#include "qx/ProgramFolder.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/main/DeclExport.h"
#include "qx/ui/Dialogs.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

namespace qx::main {

QStringList settlementExportValues(const common::TTrans &trans, const QString &monthText, bool &settlementFound) {
    QStringList v;
    // Every row starts as "0", so rows that no later step touches still hold a value; the list has
    // kExportMinRows entries, which writeSettlementExport and btnSaveClick both require.
    for (int i = 0; i < kExportMinRows; ++i) v << QStringLiteral("0");
    v[0] = trans.QYBH;
    // Rows 2 through 10 (indices 1 to 9) are set to eight zeros.
    for (int r = 2; r <= 10; ++r) v[r - 1] = QStringLiteral("00000000");
    // Row 11 takes CYL unless CYL is the "*" marker, in which case it keeps "0".
    if (trans.CYL != QLatin1String("*")) v[10] = trans.CYL;
    setEnterpriseTypeRow(v, trans.QYLX);
    const QString folder = programPath(QString());
    placeLineFiles(v, folder, trans, QStringLiteral("sdstz"), monthText);
    // Only this second call's result counts as found; the result of the sdstz call above is not
    // used.
    settlementFound = placeLineFiles(v, folder, trans, QStringLiteral("qysdshj"), monthText);
    return v;
}

bool writeSettlementExport(const QStringList &values, const QString &folder) {
    if (values.size() < kExportMinRows || folder.isEmpty() || !QDir(folder).exists()) return false;
    // Both files are built in a temporary folder that is removed when work goes out of scope, so
    // only the packed transHJ.drg is left in the target folder.
    const QTemporaryDir work;
    if (!work.isValid()) return false;
    const QString fileLog = work.filePath(QStringLiteral("FILELOG.dat"));
    const QString data = work.filePath(QStringLiteral("transhj.dat"));
    if (!writeFileAtomic(fileLog, QByteArrayLiteral("transHJ.dat\n")) || !SaveData(values, data)) return false;
    try {
        // An exception thrown while packing is turned into false, like any other failure.
        return common::TTrans::CompressFiles({fileLog, data}, QDir(folder).filePath(QStringLiteral("transHJ.drg")));
    } catch (const std::exception &) {
        return false;
    }
}

TFrm_EXPHJ::TFrm_EXPHJ(QWidget *owner, common::TTrans *trans) : QDialog(owner), trans_(trans) {
    setWindowTitle(QStringLiteral("汇缴企业所得税申报数据上传"));
    btnExp = new QPushButton(QStringLiteral("导出数据"), this);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnFolder = new QPushButton(QStringLiteral("申报数据输出位置..."), this);
    lbFolder = new QLabel(this);
    tsExp = new QTableWidget(0, 2, this);
    tsExp->setHorizontalHeaderLabels({QStringLiteral("行号"), QStringLiteral("数值")});
    btnSave->setEnabled(false);
    connect(btnExp, &QPushButton::clicked, this, &TFrm_EXPHJ::btnExpClick);
    connect(btnSave, &QPushButton::clicked, this, &TFrm_EXPHJ::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFolder, &QPushButton::clicked, this, [this] {
        const QString f = ui::dialogs().folderName(QStringLiteral("申报数据输出位置"), TargetFolder);
        // Picking a folder here sets TargetFolder, so btnSaveClick skips its own prompt.
        if (!f.isEmpty()) lbFolder->setText(TargetFolder = f);
    });
    auto *bar = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(btnExp), static_cast<QWidget *>(btnSave), static_cast<QWidget *>(btnClose)})
        bar->addWidget(w);
    bar->addStretch();
    auto *where = new QHBoxLayout;
    where->addWidget(btnFolder);
    where->addWidget(lbFolder, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(where);
    layout->addWidget(tsExp, 1);
}

void TFrm_EXPHJ::btnExpClick() {
    if (!trans_) return;
    bool found = false;
    // Rows are rebuilt on each click using the month text in GsSBRQ, replacing whatever an earlier
    // click stored.
    values_ = settlementExportValues(*trans_, common::GsSBRQ, found);
    tsExp->setRowCount(static_cast<int>(values_.size()));
    for (int r = 0; r < values_.size(); ++r) {
        tsExp->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        tsExp->setItem(r, 1, new QTableWidgetItem(values_[r]));
    }
    btnSave->setEnabled(found);
    if (!found) ui::dialogs().warn(QStringLiteral("请录入企业所得税汇缴报表,再进行本操作."));
}

void TFrm_EXPHJ::btnSaveClick() {
    if (values_.size() < kExportMinRows) {
        ui::dialogs().warn(QStringLiteral("数据生成错误，请重新导出数据"));
        return;
    }
    // The drive root of the older program becomes a folder the operator picks.
    if (TargetFolder.isEmpty()) {
        TargetFolder = ui::dialogs().folderName(QStringLiteral("申报数据输出位置"), QString());
        if (TargetFolder.isEmpty()) return;
        lbFolder->setText(TargetFolder);
    }
    if (!writeSettlementExport(values_, TargetFolder)) ui::dialogs().warn(QStringLiteral("导出失败"));
}

}  // namespace qx::main
