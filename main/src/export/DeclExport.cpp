#include "qx/main/DeclExport.h"
#include "qx/business/CheckCell.h"
#include "qx/business/GridSupport.h"
#include "qx/business/StampTax.h"
#include "qx/main/BatchContainer.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/CheckDialogs.h"
#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "qx/common/Trans.h"
#include "qx/common/FileContainer.h"
#include "qx/common/LineFiles.h"
#include "qx/common/TaxpayerId.h"
#include "qx/db/Db.h"
#include "qx/db/PendingSave.h"
#include "qx/main/DeclExportChecks.h"
#include "qx/qysdshj/Settlement.h"
#include "qx/ui/Dialogs.h"
#include "qx/ReadBounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>

namespace qx::main {

using common::TTrans;

namespace {

const QString kExportFailed = QStringLiteral("导出失败");


QString monthFile(const QString &folder, const QString &kind, const QString &monthText) {
    return QDir(folder).filePath(kind + monthText + QStringLiteral(".dat"));
}

bool exists(const QString &path) { return QFileInfo(path).isFile(); }

// Grid returns: file kind, tax name, declaration name.
struct GridReturn {
    const char *kind;
    const char *taxName;
    const char *levyName;
};
const GridReturn kGridReturns[] = {
    {"yyssb", "营业税", "营业税申报"},
    {"YHS", "印花税", "印花税申报"},
    {"fcs", "房产税", "房产税申报"},
    {"ccs", "车船税", "车船税申报"},
    {"tds", "土地税", "土地税申报"},
    {"lsfj", "原国税", "原国税项目申报"},
    {"grsds", "个人所得税", "个人所得税申报"},
    {"transgrdzqyhhh", "个人所得税", "个人投资企业和合伙企业投资者个人所得税核定申报"},
    {"transgrdzqyhhhqy", "个人所得税", "个人投资企业和合伙企业投资者个人所得税查账申报"},
};

const QString kStampAssessed = QStringLiteral("YHSHDXX");
const QString kStampAggregated = QStringLiteral("YHSHZXX");

// A line of FILELOG.dat: seven fields, or nothing when a field would break the line apart.
std::optional<QByteArray> logLine(const QStringList &fields) {
    for (const QString &f : fields)
        if (f.contains(QLatin1Char(',')) || f.contains(QLatin1Char('\n')) || f.contains(QLatin1Char('\r')))
            return std::nullopt;
    return gbk::encode(fields.join(QLatin1Char(','))) + '\n';
}

}  // namespace

// ---------------------------------------------------------------- grid rows

QStringList declarationGridHeadings() {
    return {QStringLiteral("税种"),       QStringLiteral("创建时间"),     QStringLiteral("修改时间"),
            QStringLiteral("税款所属期起日"), QStringLiteral("税款所属期止日"), QStringLiteral("应补退金额"),
            QStringLiteral("申报类型"),     QStringLiteral("上传文件"),     QStringLiteral("税种代码"),
            QStringLiteral("流水号"),       QStringLiteral("申报类型代码"),   QStringLiteral("申报年月"),
            QStringLiteral("是否导出校验"),   QString(),                     QStringLiteral("个人独资和合伙企业投资者"),
            QStringLiteral("自然人编号")};
}

bool declarationColumnShown(int column) {
    return column == DeclarationRow::TaxName || column == DeclarationRow::Created ||
           column == DeclarationRow::LevyName || column == DeclarationRow::Partner;
}

BatchMonth batchMonthOf(const QString &expMonth) {
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})"));
    const QRegularExpressionMatch m = re.match(expMonth);
    if (!m.hasMatch()) return {};
    const int month = m.captured(2).toInt();
    if (month < 1 || month > 12) return {};
    const QString year = m.captured(1);
    return {QStringLiteral("%1-%2").arg(year).arg(month, 2, 10, QLatin1Char('0')), year + QString::number(month)};
}

std::optional<OpenBatch> readOpenBatch(const QString &qybh) {
    if (!common::DM_DB) return std::nullopt;
    db::Query q(common::DM_DB->AC_CON(),
                QStringLiteral("select DH_BATCHID,EXP_MONTH from D_RTPBATCH where RTP_ID=:RTP_ID and IFEXP='0' "
                               "order by rowid limit 1"));
    q.bind(QStringLiteral("RTP_ID"), qybh).open();
    if (q.eof()) return std::nullopt;
    return OpenBatch{q.text(QStringLiteral("DH_BATCHID")), q.text(QStringLiteral("EXP_MONTH"))};
}

std::vector<DeclarationRow> savedWorkbookRows(const QString &batchId) {
    std::vector<DeclarationRow> rows;
    if (!common::DM_DB) return rows;
    db::Query q(common::DM_DB->AC_CON(),
                QStringLiteral(
                    "select A.DT_ID,A.BTK_ID,A.DH_DATE,A.ZBTAX_DATE,A.OPT_DATE,A.DH_BEGINDATE,A.DH_ENDDATE,A.DH_TOTAL,"
                    "A.UPLOADFILE,A.DT_LEVYTYPE,Z.ZB_IFCHECK,A.RTN_ID,P.RP_NAME "
                    "from D_TAXKIND A "
                    "inner join Z_BTKTOCELL Z on Z.BTK_ID=A.BTK_ID and Z.DT_LEVYTYPE=A.DT_LEVYTYPE "
                    "left join R_PARTNER P on P.RTN_ID=A.RTN_ID and P.RTP_ID=A.RTP_ID "
                    "where A.DT_BANCHID=:BATCHID and Z.ZB_IFCHECK='1' "
                    "union all "
                    "select B.DT_ID,'C',B.DH_DATE,B.ZBTAX_DATE,B.OPT_DATE,B.DH_BEGINDATE,B.DH_ENDDATE,B.DH_TOTAL,"
                    "B.UPLOADFILE,B.DT_LEVYTYPE,Z.ZB_IFCHECK,'','' "
                    "from D_TAXKINDCWBB B "
                    "inner join Z_BTKTOCELL Z on Z.BTK_ID='C' and Z.DT_LEVYTYPE=B.DT_LEVYTYPE "
                    "where B.DT_BANCHID=:BATCHID and Z.ZB_IFCHECK='1'"));
    q.bind(QStringLiteral("BATCHID"), batchId).open();
    const auto &dm = *common::DM_DB;
    for (; !q.eof(); q.next()) {
        DeclarationRow r;
        const QString kind = q.text(1);
        r[DeclarationRow::TaxName] = kind == QLatin1String("C")
                                         ? QStringLiteral("财务报表")
                                         : common::TDM_DB::nameOf(dm.BTK_IDList, dm.BTK_NAMEList, kind);
        r[DeclarationRow::Created] = q.text(3);
        r[DeclarationRow::Modified] = q.text(4);
        r[DeclarationRow::BeginDate] = q.text(5);
        r[DeclarationRow::EndDate] = q.text(6);
        r[DeclarationRow::Total] = QString::number(q.value(7).toDouble(), 'f', 2);
        r[DeclarationRow::LevyName] = common::TDM_DB::nameOf(dm.BT_CODEList, dm.BT_NAMEList, q.text(9));
        r[DeclarationRow::UploadFile] = q.text(8);
        r[DeclarationRow::TaxKind] = kind;
        r[DeclarationRow::DtId] = q.text(0);
        r[DeclarationRow::LevyType] = q.text(9);
        r[DeclarationRow::DhDate] = q.text(2);
        r[DeclarationRow::IfCheck] = q.text(10);
        r[DeclarationRow::WorkbookMark] = QStringLiteral("1");
        const QString rtn = q.text(11), name = q.text(12);
        if (!rtn.isEmpty() && !name.isEmpty()) r[DeclarationRow::Partner] = name + QLatin1Char('(') + rtn + QLatin1Char(')');
        r[DeclarationRow::RtnId] = rtn;
        rows.push_back(r);
    }
    return rows;
}

std::vector<DeclarationRow> gridReturnRows(const QString &qybh, const BatchMonth &month) {
    std::vector<DeclarationRow> rows;
    const QString folder = taxpayerOutFolder(qybh);
    if (folder.isEmpty() || month.text.isEmpty()) return rows;
    for (const GridReturn &g : kGridReturns) {
        const QString kind = QString::fromLatin1(g.kind);
        const bool found = kind == QLatin1String("YHS")
                               ? exists(monthFile(folder, kStampAssessed, month.text)) ||
                                     exists(monthFile(folder, kStampAggregated, month.text))
                               : exists(monthFile(folder, kind, month.text));
        if (!found) continue;
        DeclarationRow r;
        r[DeclarationRow::TaxName] = QString::fromUtf8(g.taxName);
        r[DeclarationRow::Created] = month.listing;
        r[DeclarationRow::LevyName] = QString::fromUtf8(g.levyName);
        rows.push_back(r);
    }
    return rows;
}

void checkStampTaxFile(const QString &path, const QString &kind) {
    // dropped: the lines are only checked here; the member is the file's bytes as they stand
    (void)business::TFrmYHSSB::readSavedFile(path, kind == kStampAssessed ? business::TFrmYHSSB::SavedFile::Assessed
                                                                          : business::TFrmYHSSB::SavedFile::Aggregated);
}

QString taxpayerOutFolder(const QString &qybh) {
    if (!common::isValidTaxpayerId(qybh)) return {};
    return programPath(QStringLiteral("OutFile/") + qybh);
}

// ---------------------------------------------------------------- trans.dat

const QStringList &currentExportKinds() {
    static const QStringList k{QStringLiteral("yyssb"), QStringLiteral("grsds"), QStringLiteral("fcs"),
                               QStringLiteral("tds"), QStringLiteral("ccs"), QStringLiteral("lsfj"),
                               QStringLiteral("transgrdzqyhhhqy"), QStringLiteral("transgrdzqyhhh")};
    return k;
}

const QStringList &batchExportKinds() {
    static const QStringList k{QStringLiteral("yyssb"), QStringLiteral("zcfzb"), QStringLiteral("syb"),
                               QStringLiteral("grsds"), QStringLiteral("fcs"), QStringLiteral("tds"),
                               QStringLiteral("ccs"), QStringLiteral("lsfj"), QStringLiteral("transgrdzqyhhhqy"),
                               QStringLiteral("transgrdzqyhhh")};
    return k;
}

QStringList tsExpInit(const TTrans &trans) {
    QStringList v;
    v.reserve(kExportRows);
    for (int i = 0; i < kExportRows; ++i) v << QStringLiteral("0");
    v[0] = trans.QYBH;
    for (int r = 2; r <= 10; ++r) {
        const QString code = trans.ESaleCodes.value(r - 2);
        v[r - 1] = (code.isEmpty() || code == QLatin1String("////////")) ? QStringLiteral("0000000000") : code;
    }
    v[10] = trans.CYL == QLatin1String("*") ? QStringLiteral("0") : trans.CYL;
    return v;
}

bool fnbGetExpData(QStringList &values, const TTrans &trans, const QString &kind, const QString &monthText) {
    return placeLineFiles(values, taxpayerOutFolder(trans.QYBH), trans, kind, monthText);
}

bool placeLineFiles(QStringList &values, const QString &folder, const TTrans &trans, const QString &kind,
                    const QString &monthText) {
    if (folder.isEmpty() || monthText.isEmpty()) return false;
    const QString valueFile = monthFile(folder, kind, monthText);
    if (!exists(valueFile)) return false;
    // Both files are written together; a value file without its line codes is skipped. A file that
    // is there and cannot be read, or is shorter than its shape (a value file cut, or without a
    // value for each of its line codes), stops the export with the file's name: the return's
    // values are neither left out of it unsaid nor exported as the blanks of a cut file.
    std::optional<QStringList> codes = business::readSavedLines(QDir(folder).filePath(kind + QStringLiteral(".dat")), 0);
    std::optional<QStringList> data = business::readSavedLines(valueFile, codes ? int(codes->size()) : 0);
    if (!data || !codes) return false;
    if (kind.toUpper() == QLatin1String("QYSDS")) {
        data->append(QString::number(trans.sfxxwl));
        codes->append(QStringLiteral("69"));
    }
    const qsizetype n = std::min(data->size(), codes->size());
    for (qsizetype i = 0; i < n; ++i) {
        bool ok = false;
        const int row = codes->at(i).trimmed().toInt(&ok);
        // A line code outside the grid places nothing.
        if (!ok || row < 1 || row > values.size()) continue;
        values[row - 1] = data->at(i);
    }
    return true;
}

void setEnterpriseTypeRow(QStringList &values, const QString &qylx) {
    if (values.size() < kExportMinRows) return;
    const QString t = qylx.trimmed();
    if (t == QLatin1String("1")) values[kExportMinRows - 1] = QStringLiteral("NZ");
    else if (t == QLatin1String("2")) values[kExportMinRows - 1] = QStringLiteral("YQ");
    else if (t == QLatin1String("3")) values[kExportMinRows - 1] = QStringLiteral("WZ");
}

QStringList buildExportValues(const TTrans &trans, const QString &monthText, const QStringList &kinds) {
    QStringList v = tsExpInit(trans);
    // dropped: a kind without its line files of the month places nothing (one that cannot be read
    // raises)
    for (const QString &kind : kinds) (void)fnbGetExpData(v, trans, kind, monthText);
    setEnterpriseTypeRow(v, trans.QYLX);
    return v;
}

bool SaveData(const QStringList &values, const QString &path) {
    if (values.isEmpty()) return false;
    QByteArray bytes;
    for (const QString &v : values) {
        bytes += v.trimmed().isEmpty() ? QByteArray("0") : gbk::encode(v);
        bytes += "\r\n";
    }
    return writeFileAtomic(path, bytes);
}

// ---------------------------------------------------------------- FILELOG.dat

QStringList workbookLogFields(const QString &qybh, const DeclarationRow &row) {
    const QString kind = row[DeclarationRow::TaxKind];
    const QString type = row[DeclarationRow::LevyType];
    const QString file = row[DeclarationRow::UploadFile];
    if (kind == QLatin1String("51") &&
        (type == QLatin1String("13") || type == QLatin1String("14") || type == QLatin1String("34") ||
         type == QLatin1String("35")))
        return {qybh, row[DeclarationRow::DhDate], kind, type, QString(), QString(), file};
    if (kind == QLatin1String("05") && (type == QLatin1String("8") || type == QLatin1String("9")))
        return {qybh, QString(), QStringLiteral("05"), type, row[DeclarationRow::RtnId], QString(), file};
    if (kind == QLatin1String("05") && type == QLatin1String("23"))
        return {qybh, row[DeclarationRow::DhDate].left(4), QStringLiteral("05"), QStringLiteral("23"),
                row[DeclarationRow::BeginDate], row[DeclarationRow::EndDate], file};
    return {qybh, QString(), kind, type, QString(), QString(), file};
}

// ---------------------------------------------------------------- gathering

QString templatePassword() { return Settings::secret(QStringLiteral("Templates"), QStringLiteral("TemplatePassword")); }

TDeclarationPackage::TDeclarationPackage(TTrans &trans, cell::SheetOps &cell)
    : showCheckError(&common::TShowError::ShowCheckError), trans_(trans), cell_(cell) {}

bool TDeclarationPackage::fnbSetFileList(const QString &folder, const QString &kind, const QString &monthText) {
    // Each member's copy names its own failure's cause.
    qx::clearLastWriteCause();
    const QString member = QDir(folder).filePath(kind + QStringLiteral(".dat"));
    files << member;
    if (!TTrans::DeleteExistFile(member))
        ui::dialogs().warn(qx::withCause(QStringLiteral("删除文件") + kind + QStringLiteral("错误"), qx::lastWriteCause()));
    // The month's file travels only as the stamp-tax window reads it: one that is there and
    // refused, or shorter than its shape (empty, cut inside a line, a line or a field missing, a
    // period that is no date), stops the export with its name and why, and nothing of it goes out.
    const QString source = monthFile(folder, kind, monthText);
    try {
        checkStampTaxFile(source, kind);
    } catch (const qx::ReadError &e) {
        // caught: a damaged stamp-tax file stops the export, said with the file's name and its cause
        ui::dialogs().warn(db::failureText(e, kExportFailed));
        return false;
    }
    // The copy replaces the member in one step; a failed copy would leave an older month's file
    // to travel in its place, so it stops the export.
    QByteArray bytes;
    if (!readFile(source, bounds::StagedFile, bytes) || !writeFileAtomic(member, bytes)) {
        ui::dialogs().warn(qx::withCause(kind + QStringLiteral("导出失败"), qx::lastWriteCause()));
        return false;
    }
    return true;
}

bool TDeclarationPackage::checkWorkbook(const QString &path, const DeclarationRow &row, QStringList &findings) {
    const QString kind = row[DeclarationRow::TaxKind];
    const QString type = row[DeclarationRow::LevyType];
    struct Closer {
        cell::SheetOps &cell;
        ~Closer() { cell.closefile(); }
    } closer{cell_};
    const int rc = cell_.OpenFile(path, templatePassword());
    if (rc != 1) {
        ui::dialogs().warn(cell_.OpenFailureText());
        return false;
    }
    // An annual settlement A saved from an older template lacks the sheet that marks the current
    // one; the settlement form itself refuses such a copy by the same sheet.
    if (kind == QLatin1String("51") && type == QLatin1String("13")) {
        if (!qysdshj::settlement::hasVersionSheet(cell_)) {
            ui::dialogs().warn(QStringLiteral("您的企业所得税汇缴不是最新的模版，请您在【申报数据查询】处删除本次申报重新录入"));
            return false;
        }
    }
    const DeclarationCheckHooks &hooks = declarationCheckHooks();
    if (hooks.checkExistData && !hooks.checkExistData(trans_, kind, type, row[DeclarationRow::DtId])) return false;
    const int mode = kind == QLatin1String("C") ? 2 : 1;
    if (hooks.checkCellData) hooks.checkCellData(trans_, mode, trans_.qysdshjlx, kind, type, cell_, findings);
    return true;
}

bool TDeclarationPackage::gather(const QString &batchId, const QString &monthText,
                                 const std::vector<DeclarationRow> &rows, const QStringList &values) {
    files.clear();
    // A file below that cannot be written names its cause after the export's message.
    qx::setLastWriteCause(qx::WriteCause::None);
    const QString qybh = trans_.QYBH;
    const QString folder = taxpayerOutFolder(qybh);
    if (folder.isEmpty()) {
        ui::dialogs().warn(kExportFailed);
        return false;
    }
    const QString fileLog = QDir(folder).filePath(QStringLiteral("FILELOG.dat"));
    const QString transDat = QDir(folder).filePath(QStringLiteral("trans.dat"));
    if (!TTrans::DeleteExistFile(fileLog))
        ui::dialogs().warn(qx::withCause(QStringLiteral("删除文件FILELOG.dat错误"), qx::lastWriteCause()));
    if (!TTrans::DeleteExistFile(transDat))
        ui::dialogs().warn(qx::withCause(QStringLiteral("删除文件trans.dat错误"), qx::lastWriteCause()));
    files << fileLog << transDat;
    if (!qx::makePath(folder)) {
        ui::dialogs().warn(qx::withCause(kExportFailed, qx::lastWriteCause()));
        return false;
    }

    // FILELOG.dat is written from these lines on every way out, as far as they go.
    QByteArray log;
    struct LogWriter {
        const QString &path;
        const QByteArray &log;
        bool written = false;
        bool write() {
            written = true;
            return writeFileAtomic(path, log);
        }
        ~LogWriter() {
            // dropped: on this way out the export has failed already and says so; the log holds
            // what it could
            if (!written) (void)writeFileAtomic(path, log);
        }
    } logWriter{fileLog, log};
    auto addLine = [&](const QStringList &fields) {
        const std::optional<QByteArray> line = logLine(fields);
        if (!line) return false;
        log += *line;
        return true;
    };
    QString version;
    try {
        version = common::TCommonClass::fsGetCurrentVersion(programPath(QStringLiteral("CurrentVersion.ini")));
    } catch (const qx::ReadError &e) {
        // caught: the head line needs the program's version: a version file that holds none stops the export, said with its name and why
        ui::dialogs().warn(db::failureText(e, kExportFailed));
        return false;
    }
    if (!addLine({QString(), QString(), QString(), QString(), QString(), QString(), version}) ||
        !addLine({qybh, QString(), QString(), QString(), QString(), QString(), QStringLiteral("trans.dat")})) {
        ui::dialogs().warn(kExportFailed);
        return false;
    }

    // Stamp tax: the assessed file for method "1", the aggregated one for methods "0…" and "1…".
    // Without a month there are no month files.
    const QString method = monthText.isEmpty() ? QString() : trans_.YHSSBFS;
    const QStringList stampLine{qybh, QString(), QStringLiteral("16"), QString(), QString(), QString()};
    if (method == QLatin1String("1") && exists(monthFile(folder, kStampAssessed, monthText))) {
        addLine(stampLine + QStringList{QStringLiteral("YHSHDXX.dat")});
        if (!fnbSetFileList(folder, kStampAssessed, monthText)) return false;
    }
    if ((method.startsWith(QLatin1Char('0')) || method.startsWith(QLatin1Char('1'))) &&
        exists(monthFile(folder, kStampAggregated, monthText))) {
        addLine(stampLine + QStringList{QStringLiteral("YHSHZXX.dat")});
        if (!fnbSetFileList(folder, kStampAggregated, monthText)) return false;
    }

    if (values.size() < kExportMinRows) {
        ui::dialogs().warn(QStringLiteral("数据生成错误，请重新导出数据"));
        return false;
    }
    // A trans.dat that was not written would let an older one travel in its place.
    if (!SaveData(values, transDat)) {
        ui::dialogs().warn(qx::withCause(kExportFailed, qx::lastWriteCause()));
        return false;
    }

    QStringList findings;
    try {
        for (const DeclarationRow &row : rows) {
            if (!row.isWorkbook()) continue;
            const QString month = row[DeclarationRow::Created].left(7);
            const std::optional<QString> path =
                safeJoin(folder, month + QLatin1Char('/') + batchId + QLatin1Char('/') + row[DeclarationRow::UploadFile]);
            if (!path || month.isEmpty() || batchId.isEmpty() || row[DeclarationRow::UploadFile].isEmpty() ||
                !addLine(workbookLogFields(qybh, row))) {
                ui::dialogs().warn(kExportFailed);
                return false;
            }
            files << *path;
            if (row[DeclarationRow::IfCheck] == QLatin1String("1") && !checkWorkbook(*path, row, findings)) return false;
        }
    } catch (const std::exception &e) {
        // A check that could not run is no passed check.
        ui::dialogs().warn(db::withCause(kExportFailed, e));
        return false;
    }
    if (!findings.isEmpty()) {
        if (showCheckError) showCheckError(findings);
        return false;
    }
    if (!logWriter.write()) {
        ui::dialogs().warn(qx::withCause(kExportFailed, qx::lastWriteCause()));
        return false;
    }
    return true;
}

bool markBatchExported(const QString &qybh, const QString &batchId, const QString &userId) {
    if (!common::DM_DB) return false;
    try {
        db::Connection &conn = common::DM_DB->AC_CON();
        db::Transaction t(conn);
        db::Query q(conn, QStringLiteral("update D_RTPBATCH set IFEXP='1',OPER_ID=:OPER_ID "
                                         "where RTP_ID=:RTP_ID and DH_BATCHID=:DH_BATCHID"));
        q.bind(QStringLiteral("OPER_ID"), userId)
            .bind(QStringLiteral("RTP_ID"), qybh)
            .bind(QStringLiteral("DH_BATCHID"), batchId)
            .exec();
        t.commit();
        return true;
    } catch (const db::Error &e) {
        // caught: false fails the mark; its cause is kept in lastWriteCause for the export's message
        qx::setLastWriteCause(e.cause());
        return false;
    }
}

bool saveBatchContainer(const QStringList &files, const QString &target, const QString &qybh, const QString &batchId,
                        const QString &userId) {
    qx::setLastWriteCause(qx::WriteCause::None);
    if (!common::DM_DB) return false;
    try {
        db::Connection &conn = common::DM_DB->AC_CON();
        db::removeStrayStaged(conn, QFileInfo(target).absolutePath());
        db::PendingSave box(conn, QStringLiteral("container"));
        if (!files.isEmpty() &&
            !box.stageWith(target, [&](const QString &staged) { return common::container::pack(files, staged); }))
            return false;
        db::Transaction t(conn);
        // An earlier export of this container that never landed is superseded here and its batch
        // goes back to not exported; then the batch of this container is marked, unless it was
        // exported before.
        box.record();
        db::Query state(conn, QStringLiteral("select IFEXP from D_RTPBATCH where RTP_ID=:RTP_ID and DH_BATCHID=:DH_BATCHID"));
        state.bind(QStringLiteral("RTP_ID"), qybh).bind(QStringLiteral("DH_BATCHID"), batchId).open();
        if (!state.eof() && state.text(0) != QLatin1String("1"))
            box.mark(QStringLiteral("D_RTPBATCH"), {{QStringLiteral("RTP_ID"), qybh}, {QStringLiteral("DH_BATCHID"), batchId}},
                     {{QStringLiteral("IFEXP"), QStringLiteral("1")}, {QStringLiteral("OPER_ID"), userId}});
        t.commit();
        db::saveStep(db::kStepCommitted);
        // A container that cannot take its place fails the export, and the export takes its mark
        // back: the batch is offered again rather than marked without a container. Only when the
        // database refuses that too does the record stay, to be finished at the next opening.
        if (!box.finish()) {
            // dropped: a withdrawal the database refuses leaves the record to the next opening
            (void)box.withdraw();
            return false;
        }
        // No files: no container leaves the client (an earlier one is removed; one that stays
        // fails the export with its cause).
        if (files.isEmpty() && !qx::removeFile(target)) return false;
        return true;
    } catch (const db::Error &e) {
        // caught: false fails the container; its cause is kept in lastWriteCause for the export's message
        qx::setLastWriteCause(e.cause());
        return false;
    }
}

// ---------------------------------------------------------------- check hooks

namespace {
// The returns library's check runner: the pre-open check of the stored settings and the rules of
// the return's tax kind and report type.
DeclarationCheckHooks defaultHooks() {
    DeclarationCheckHooks h;
    h.checkExistData = [](TTrans &trans, const QString &kind, const QString &type, const QString &dtId) {
        return business::TCheckCell().fCheckExistData(&trans, kind, type, dtId);
    };
    h.checkCellData = [](TTrans &trans, int mode, int settlementType, const QString &kind, const QString &type,
                         cell::SheetOps &cell, QStringList &findings) {
        return business::TCheckCell().fCheckCellData(&trans, mode, settlementType, kind, type, cell, findings);
    };
    return h;
}
}  // namespace

DeclarationCheckHooks &declarationCheckHooks() {
    static DeclarationCheckHooks hooks = defaultHooks();
    return hooks;
}

void resetDeclarationCheckHooks() { declarationCheckHooks() = defaultHooks(); }

}  // namespace qx::main
