/*
 * Builds and writes the row values of two older-format exports: the monthly declaration and the
 * income tax settlement. Each export runs in two steps driven by a dialog. The export button
 * computes the values from the taxpayer's TTrans, shows them numbered from 1 in a table and
 * enables save. Save writes the values, plus a FILELOG.dat naming the data files, into a temporary
 * folder and compresses them into one .drg file in a folder the operator picks. The declaration
 * also carries the month's stamp-tax files and, for some enterprises, the branch allocation table.
 * A failed write's cause travels through lastWriteCause, which is cleared at the start of each
 * write.
 */
#include "qx/main/OlderExport.h"

#include "qx/FileUtil.h"
#include "qx/ui/AreaWindow.h"
#include "qx/ProgramFolder.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/main/DeclExport.h"
#include "qx/ui/Dialogs.h"
#include "qx/db/Db.h"
#include "qx/WriteFailure.h"
#include "qx/ReadBounds.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>

namespace qx::main {

// Index i holds row i+1 (showValues numbers rows that way), so the loop over rows 2 to 10 fills
// indexes 1 to 9 with eight zeros. Writing v[10] needs kExportMinRows to be at least 11. A CYL of
// "*" leaves row 11 at "0". settlementFound is what placeLineFiles answers for the qysdshj kind,
// and the dialog enables saving only when it is true.
QStringList settlementExportValues(const common::TTrans &trans, const QString &monthText, bool &settlementFound) {
    QStringList v;
    for (int i = 0; i < kExportMinRows; ++i) v << QStringLiteral("0");
    v[0] = trans.QYBH;
    for (int r = 2; r <= 10; ++r) v[r - 1] = QStringLiteral("00000000");
    if (trans.CYL != QLatin1String("*")) v[10] = trans.CYL;
    setEnterpriseTypeRow(v, trans.QYLX);
    const QString folder = programPath(QString());
    // dropped: a kind without its line files of the month places nothing (one that cannot be read
    // raises)
    (void)placeLineFiles(v, folder, trans, QStringLiteral("sdstz"), monthText);
    settlementFound = placeLineFiles(v, folder, trans, QStringLiteral("qysdshj"), monthText);
    return v;
}

// Answers true only when the archive was made. Short values or an empty folder fail with no cause
// set, and a missing folder fails with NoFolder.
bool writeSettlementExport(const QStringList &values, const QString &folder) {
    // The cause a failed write leaves names this export's failure, never an earlier one's.
    clearLastWriteCause();
    if (values.size() < kExportMinRows || folder.isEmpty()) return false;
    if (!QDir(folder).exists()) {
        setLastWriteCause(WriteCause::NoFolder);
        return false;
    }
    // The temporary folder and its two files are removed when work goes out of scope, after
    // CompressFiles has read them, so only transHJ.drg stays in folder.
    const QTemporaryDir work;
    if (!work.isValid()) return false;
    const QString fileLog = work.filePath(QStringLiteral("FILELOG.dat"));
    const QString data = work.filePath(QStringLiteral("transhj.dat"));
    // FILELOG.dat lists the data file that the archive carries.
    if (!writeFileAtomic(fileLog, QByteArrayLiteral("transHJ.dat\n")) || !SaveData(values, data)) return false;
    try {
        return common::TTrans::CompressFiles({fileLog, data}, QDir(folder).filePath(QStringLiteral("transHJ.drg")));
    } catch (const std::exception &e) {
        // caught: false fails the export; its cause is kept in lastWriteCause for the caller's message
        setLastWriteCause(db::causeOf(e));
        return false;
    }
}

// Built once, on first call, and shared by every caller; olderDeclarationExportValues walks it in
// this order.
const QStringList &olderExportKinds() {
    static const QStringList k{QStringLiteral("yyssb"), QStringLiteral("qysds"), QStringLiteral("zcfzb"),
                               QStringLiteral("syb"), QStringLiteral("grsds"), QStringLiteral("fcs"),
                               QStringLiteral("tds"), QStringLiteral("ccs"), QStringLiteral("lsfj"),
                               QStringLiteral("transgrdzqyhhhqy"), QStringLiteral("transgrdzqyhhh")};
    return k;
}

namespace {
const QString kBranchTable = QStringLiteral("HZNSFZJG");
// One kind's file for one month is kind, then monthText, then ".dat", inside folder; for example,
// kind yyssb gives "yyssb" followed by monthText and ".dat".
QString monthFilePath(const QString &folder, const QString &kind, const QString &monthText) {
    return QDir(folder).filePath(kind + monthText + QStringLiteral(".dat"));
}
// The branch allocation table belongs to the export only when CYL is "0" and Getqysdssblx()
// answers 1. Both the refusal check and the copy step use this test.
bool branchTableExported(const common::TTrans &trans) {
    return trans.CYL == QLatin1String("0") && trans.Getqysdssblx() == 1;
}
}  // namespace

// Answers either a refusal, which is text for the operator with no values, or the values. noItems
// also holds when ESaleCodes is empty, since all_of over nothing is true, and the month's yyssb
// file must then exist. A ReadError raised while reading passes to the caller.
OlderExport olderDeclarationExportValues(const common::TTrans &trans, const QString &monthText) {
    OlderExport out;
    const QString folder = taxpayerOutFolder(trans.QYBH);
    const bool noItems = std::all_of(trans.ESaleCodes.begin(), trans.ESaleCodes.end(),
                                     [](const QString &c) { return c == QLatin1String("////////"); });
    if (noItems && !QFileInfo::exists(monthFilePath(folder, QStringLiteral("yyssb"), monthText))) {
        out.refusal = QStringLiteral("请录入营业税申报表");
        return out;
    }
    if (branchTableExported(trans) && !QFileInfo::exists(monthFilePath(folder, kBranchTable, monthText))) {
        out.refusal = QStringLiteral("请录入汇总纳税分支机构企业所得税分配表");
        return out;
    }
    out.values = tsExpInit(trans);
    for (const QString &kind : olderExportKinds()) {
        const bool placed = fnbGetExpData(out.values, trans, kind, monthText);
        // The small low-profit enterprise flag follows the income tax return's values.
        if (placed && kind.compare(QLatin1String("QYSDS"), Qt::CaseInsensitive) == 0)
            out.values[68] = QString::number(trans.Getsfxxwl());
    }
    // Runs after every kind has been placed, so the enterprise type row is set last.
    setEnterpriseTypeRow(out.values, trans.QYLX);
    return out;
}

// Answers an empty string on success, or else the message to show. members keeps FILELOG.dat at
// index 0 and trans.dat at index 1, and copied kinds follow in the order they succeed.
QString writeOlderDeclarationExport(const QStringList &values, const common::TTrans &trans, const QString &monthText,
                                    const QString &folder) {
    // Each failure is said with the cause its write left, never one an earlier failure left.
    clearLastWriteCause();
    const auto failedWith = [](const QString &words) { return withCause(words, lastWriteCause()); };
    const QString failed = QStringLiteral("导出失败");
    if (values.size() < kExportMinRows) return QStringLiteral("数据生成错误，请重新导出数据");
    if (folder.isEmpty()) return failed;
    if (!QDir(folder).exists()) return withCause(failed, WriteCause::NoFolder);
    const QTemporaryDir work;
    if (!work.isValid()) return failed;
    const QString source = taxpayerOutFolder(trans.QYBH);
    QStringList members{work.filePath(QStringLiteral("FILELOG.dat")), work.filePath(QStringLiteral("trans.dat"))};
    QByteArray log("trans.dat\n");
    // The month's copies travel under their plain names.
    auto copy = [&](const QString &kind) -> QString {
        QByteArray bytes;
        const QString member = work.filePath(kind + QStringLiteral(".dat"));
        // The branch table skips the stamp-tax check; every other kind is checked before it is
        // read.
        if (kind != kBranchTable) {
            try {
                checkStampTaxFile(monthFilePath(source, kind, monthText), kind);
            } catch (const ReadError &e) {
                // caught: a damaged stamp-tax file stops the export, said with the file's name and its cause
                return db::failureText(e, failed);
            }
        }
        // A kind is logged and added to members only after its copy is written, so a failure
        // leaves nothing of it listed.
        if (!readFile(monthFilePath(source, kind, monthText), bounds::StagedFile, bytes) || !writeFileAtomic(member, bytes))
            return failedWith(kind == kBranchTable ? QStringLiteral("汇总纳税分支机构企业所得税分配表导出失败")
                                                   : kind + QStringLiteral("导出失败"));
        log += (kind + QStringLiteral(".dat\n")).toLatin1();
        members << member;
        return QString();
    };
    QStringList kinds;
    // For example, a method of "1" adds both YHSHDXX and YHSHZXX. A method starting with "0", or
    // "1" followed by more, adds only YHSHZXX. Any other method adds neither.
    if (branchTableExported(trans) && QFileInfo::exists(monthFilePath(source, kBranchTable, monthText))) kinds << kBranchTable;
    const QString method = trans.GetYHSSBFS();
    if (method == QLatin1String("1")) kinds << QStringLiteral("YHSHDXX");
    if (method.startsWith(QLatin1Char('0')) || method.startsWith(QLatin1Char('1'))) kinds << QStringLiteral("YHSHZXX");
    for (const QString &kind : kinds) {
        // A stamp-tax kind whose month file is missing is skipped without error. The branch
        // table's existence was already checked when it was added to kinds.
        if (kind != kBranchTable && !QFileInfo::exists(monthFilePath(source, kind, monthText))) continue;
        if (const QString error = copy(kind); !error.isEmpty()) return error;
    }
    // The log and trans.dat are written after the copies, so the log names trans.dat first and
    // then every copied kind.
    if (!writeFileAtomic(members[0], log) || !SaveData(values, members[1])) return failedWith(failed);
    try {
        if (!common::TTrans::CompressFiles(members, QDir(folder).filePath(QStringLiteral("trans.drg"))))
            return failedWith(failed);
    } catch (const std::exception &e) {
        return db::withCause(failed, e);
    }
    return QString();
}

// Save stays disabled until an export click yields values. The folder button starts from the
// current TargetFolder, and a cancelled choice (empty) keeps it.
TOlderExportDialog::TOlderExportDialog(QWidget *owner, common::TTrans *trans, const QString &caption)
    : ui::FormDialog(owner), trans_(trans) {
    setWindowTitle(caption);
    ui::keepsNoInput(this, "an export: it writes what the program holds, nothing typed is kept");
    btnExp = new QPushButton(QStringLiteral("导出数据"), this);
    btnSave = new QPushButton(QStringLiteral("保存"), this);
    btnClose = new QPushButton(QStringLiteral("退出"), this);
    btnFolder = new QPushButton(QStringLiteral("申报数据输出位置..."), this);
    lbFolder = new QLabel(this);
    tsExp = new QTableWidget(0, 2, this);
    tsExp->setHorizontalHeaderLabels({QStringLiteral("行号"), QStringLiteral("数值")});
    btnSave->setEnabled(false);
    connect(btnExp, &QPushButton::clicked, this, [this] { btnExpClick(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnFolder, &QPushButton::clicked, this, [this] {
        const QString f = ui::dialogs().folderName(QStringLiteral("申报数据输出位置"), TargetFolder);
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

// Column 0 shows the 1-based row number, and column 1 shows the value at index row-1.
void TOlderExportDialog::showValues() {
    tsExp->setRowCount(static_cast<int>(values_.size()));
    for (int r = 0; r < values_.size(); ++r) {
        tsExp->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        tsExp->setItem(r, 1, new QTableWidgetItem(values_[r]));
    }
}

// A read failure leaves no old values behind: the table is emptied, save is disabled, and the
// warning names the error's cause.
void TOlderExportDialog::valuesUnread(const std::exception &e) {
    values_.clear();
    showValues();
    btnSave->setEnabled(false);
    ui::dialogs().warn(db::failureText(e, QStringLiteral("导出失败")));
}

// Asks only while no folder is chosen. A cancelled choice stays empty, and both save handlers then
// return without writing.
QString TOlderExportDialog::targetFolder() {
    // The drive root of the older program becomes a folder the operator picks.
    if (TargetFolder.isEmpty()) {
        TargetFolder = ui::dialogs().folderName(QStringLiteral("申报数据输出位置"), QString());
        lbFolder->setText(TargetFolder);
    }
    return TargetFolder;
}

TFrm_ExpData::TFrm_ExpData(QWidget *owner, common::TTrans *trans)
    : TOlderExportDialog(owner, trans, QStringLiteral("申报数据导出")) {}

// Reads the month held in common::GsSBRQ. A refusal warns and returns before values_ changes, so
// the table and the save button keep the previous export's state.
void TFrm_ExpData::btnExpClick() {
    if (!trans_) return;
    OlderExport e;
    try {
        e = olderDeclarationExportValues(*trans_, common::GsSBRQ);
    } catch (const qx::ReadError &error) {
        valuesUnread(error);
        return;
    }
    if (!e.refusal.isEmpty()) {
        ui::dialogs().warn(e.refusal);
        return;
    }
    values_ = e.values;
    showValues();
    btnSave->setEnabled(true);
}

void TFrm_ExpData::btnSaveClick() {
    if (!trans_) return;
    if (values_.size() < kExportMinRows) {
        ui::dialogs().warn(QStringLiteral("数据生成错误，请重新导出数据"));
        return;
    }
    const QString folder = targetFolder();
    if (folder.isEmpty()) return;
    // Success and failure are both shown through the same warn dialog.
    const QString error = writeOlderDeclarationExport(values_, *trans_, common::GsSBRQ, folder);
    ui::dialogs().warn(error.isEmpty() ? QStringLiteral("导出成功") : error);
}

TFrm_EXPHJ::TFrm_EXPHJ(QWidget *owner, common::TTrans *trans)
    : TOlderExportDialog(owner, trans, QStringLiteral("汇缴企业所得税申报数据上传")) {}

// The values are shown even when the settlement files were not found, but save is enabled only
// when they were, and a warning asks for the settlement return.
void TFrm_EXPHJ::btnExpClick() {
    if (!trans_) return;
    bool found = false;
    try {
        values_ = settlementExportValues(*trans_, common::GsSBRQ, found);
    } catch (const qx::ReadError &e) {
        valuesUnread(e);
        return;
    }
    showValues();
    btnSave->setEnabled(found);
    if (!found) ui::dialogs().warn(QStringLiteral("请录入企业所得税汇缴报表,再进行本操作."));
}

// Unlike the declaration save, this one needs no trans_, because the values already hold
// everything written.
void TFrm_EXPHJ::btnSaveClick() {
    if (values_.size() < kExportMinRows) {
        ui::dialogs().warn(QStringLiteral("数据生成错误，请重新导出数据"));
        return;
    }
    const QString folder = targetFolder();
    if (folder.isEmpty()) return;
    clearLastWriteCause();
    if (!writeSettlementExport(values_, folder)) ui::dialogs().warn(withCause(QStringLiteral("导出失败"), lastWriteCause()));
}

}  // namespace qx::main
