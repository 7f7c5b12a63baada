// The import of a bureau package: the pipeline (TInvoice_DataInit_Ent) and its controller.
#include "qx/common/InvoiceDataInit.h"

#include "import/InitFileImport.h"
#include "import/InvoiceDataInitXml.h"
#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/Settings.h"
#include "qx/TempDir.h"
#include "qx/WriteFailure.h"
#include "qx/Zip.h"
#include "qx/cipher/CipherSettings.h"
#include "qx/cipher/QxCipher.h"
#include "qx/common/DataModules.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/TaxpayerId.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTreeWidget>
#include <unordered_map>

namespace qx::common {

namespace {

const QString kDateTime = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A stored date-time in the form the lock dates are compared in; the text itself when unreadable.
QString comparableDate(const QString &text) {
    const QDateTime dt = TInvoiceCommonClass::StrToDateTimeX(text);
    return dt.isValid() ? dt.toString(kDateTime) : text.trimmed();
}

qint64 countRows(db::Connection &conn, const QString &table) {
    db::Query q(conn, QStringLiteral("select count(*) from %1").arg(table));
    return q.scalar().toLongLong();
}

// The messages of a refused return ("1") or cancellation ("2") in the stock book.
QString stockMessage(const QString &op, int code, const QString &invoiceCode, const QString &start,
                     const QString &end) {
    const QString what = op == QLatin1String("1") ? QStringLiteral("退库") : QStringLiteral("缴销");
    switch (code) {
    case 1: return QStringLiteral("4|spt发票代码空值，不能") + what;
    case 2: return QStringLiteral("4|spt发票字轨空值，不能") + what;
    case 3: return QStringLiteral("4|spt发票起号大于止号，不能") + what;
    case 4: return QStringLiteral("4|spt发票起号为空，不能") + what;
    case 5: return QStringLiteral("4|spt发票止号为空，不能") + what;
    case 6: return QStringLiteral("4|spt数量为0，不能") + what;
    case 7: return QStringLiteral("4|spt库房为空，不能") + what;
    case 8: return QStringLiteral("4|spt税务机关为空，不能") + what;
    case 9:
        return QStringLiteral("4|spt发票代码为%1起始号码为%2结束号码为%3库存台帐不存在，不能%4")
            .arg(invoiceCode, start, end, what);
    case 10:
    case 15:  // the stock book's key could not be drawn
        return QStringLiteral("4|spt系统出库错误，不能") + what;
    default: return {};
    }
}

// The initialisation file's taxpayer: its second line (GBK). The whole file is read within its
// bounds, one line at a time, so that a file the import would refuse stops the package before
// anything is written; only the second line is kept. A refused file answers nothing and `error`
// says why.
QString initFileTaxpayer(const QString &path, QString *error) {
    QString taxpayer;
    const bool read = gbk::forEachLine(path, kMaxInitFileLines, gbk::FileUse::Import, [&taxpayer](QString &&text, int number) {
        if (number == 2) taxpayer = std::move(text);
        return true;
    }, error);
    return read ? taxpayer : QString();
}

}  // namespace

// ---------------------------------------------------------------- errors

void TErrorInfo::AddError(const QString &text) {
    QString rest;
    if (TInvoiceCommonClass::GetFlag(text, rest) >= 0)
        errors_ << text;
    else
        errors_ << QStringLiteral("8|spt") + text;
}

QString TErrorInfo::groupCaption(int group) {
    switch (group) {
    case 1: return QStringLiteral("申报初始化文件");
    case 2: return QStringLiteral("发票核定信息");
    case 3: return QStringLiteral("解锁文件信息");
    case 4: return QStringLiteral("发票号段信息");
    case 5: return QStringLiteral("异常写盘发票开具信息");
    case 6: return QStringLiteral("异常写盘发票抵扣信息");
    case 7: return QStringLiteral("字典表信息");
    case 8: return QStringLiteral("其他错误");
    default: return {};
    }
}

std::vector<TErrorInfo::Group> TErrorInfo::tree() const {
    std::vector<Group> out;
    for (const QString &e : errors_) {
        QString rest;
        const int g = TInvoiceCommonClass::GetFlag(e, rest);
        if (g < 1 || g > 8) continue;
        auto it = std::find_if(out.begin(), out.end(), [g](const Group &x) { return x.group == g; });
        if (it == out.end()) {
            out.push_back({g, groupCaption(g), {}});
            it = out.end() - 1;
        }
        it->messages << rest;
    }
    return out;
}

void TErrorInfo::ShowError(QTreeWidget *view) const {
    if (!view) return;
    view->clear();
    auto *root = new QTreeWidgetItem(view, {QStringLiteral("错误信息")});
    for (const Group &g : tree()) {
        auto *group = new QTreeWidgetItem(root, {g.caption});
        for (const QString &m : g.messages) new QTreeWidgetItem(group, {m});
        group->setExpanded(true);
    }
    root->setExpanded(true);
}

// ---------------------------------------------------------------- status rows and progress

int TImpResultRows::AddState(int row, int state, const QString &caption) {
    rows_.push_back({row, state, caption});
    rowsChanged();
    return 1;
}

void TImpResultRows::SetState(int row, int state, const QString &caption) {
    bool any = false;
    for (Row &r : rows_) {
        if (r.key != row) continue;
        r.state = state;
        if (!caption.isEmpty()) r.caption = caption;
        any = true;
    }
    if (any) rowsChanged();
}

void TImpResultRows::setAllBut1(int state) {
    for (Row &r : rows_)
        if (r.key != 1) r.state = state;
    rowsChanged();
}

int TImpResultRows::stateOf(int row) const {
    for (const Row &r : rows_)
        if (r.key == row) return r.state;
    return -1;
}

QString TImpResultRows::captionOf(int row) const {
    for (const Row &r : rows_)
        if (r.key == row) return r.caption;
    return {};
}

void TCrossState::start(int total) {
    started_ = true;
    total_ = total;
    position_ = 0;
    percent_ = QStringLiteral("0");
    visible_ = true;
}

void TCrossState::step(int step) {
    if (!started_ || position_ < 0 || total_ <= 0 || position_ > total_) return;
    position_ = std::min(position_ + step, total_);
    percent_ = QString::number(qRound(static_cast<double>(position_) / total_ * 100.0));
}

void TCrossState::end() {
    position_ = total_;
    percent_ = QStringLiteral("0");
    visible_ = false;
    started_ = false;
}

int ImportPauses::statementMs() {
    return std::max(0, Settings::intValue(QStringLiteral("Import"), QStringLiteral("StatementPauseMs"), 10));
}

int ImportPauses::returnedInvoiceMs() {
    return std::max(0, Settings::intValue(QStringLiteral("Import"), QStringLiteral("ReturnedInvoicePauseMs"), 20));
}

// ---------------------------------------------------------------- pipeline

TInvoice_DataInit_Ent::TInvoice_DataInit_Ent(TTrans *trans, TInvoiceTrans *invoiceTrans, TUserRight *userRight)
    : importTime_(TInvoiceCommonClass::now()), trans_(trans) {
    workRoot_ = makeTempSubdir(QStringLiteral("package-import"));
    // A work folder that could not be made fails the import with the disk's cause.
    if (workRoot_.isEmpty()) workCause_ = qx::lastWriteCause();
    else extractRoot_ = workRoot_ + QStringLiteral("/ExtTmp");
}

TInvoice_DataInit_Ent::~TInvoice_DataInit_Ent() {
    fileList_.reset();
    if (work_) {
        try {
            work_.reset();
        } catch (...) {
            // caught: a destructor: the work is rolled back by the transaction's own end
        }
    }
    // dropped: the work folder lies in the process's temporary folder, which goes with the process
    (void)DelDirectory(workRoot_);
}

QString TInvoice_DataInit_Ent::importTimeText() const { return importTime_.toString(kDateTime); }

bool TInvoice_DataInit_Ent::transactionOpen() const { return work_ && work_->active(); }

void TInvoice_DataInit_Ent::commitWork() {
    if (work_) work_->commit();
    work_.reset();
}

void TInvoice_DataInit_Ent::rollbackWork() {
    if (work_ && work_->active()) work_->rollback();
    work_.reset();
}

void TInvoice_DataInit_Ent::undoInvoiceDb(TDM_DB &dm, TErrorInfo &errors) {
    try {
        rollbackWork();
    } catch (const db::Error &) {
        // caught: undoing after a failure already said: the transaction's end rolls the work back
        work_.reset();
    }
    if (!madeDb_) return;
    // The database was made for this package: it goes again, and the connection points back.
    dm.closeAC_Sys_Invoice();
    const QString path = madePath_;
    if (!path.isEmpty() && !TInvoiceCommonClass::RemoveMadeInvoiceDb(path))
        errors.AddError(qx::withCause(
            QStringLiteral("导入失败，新建的发票数据库【%1】未能删除，请删除后再导入！").arg(path), qx::lastWriteCause()));
    dm.AC_Sys_InvoiceBeforeConnect(previousInvoiceFile_);
    madeDb_ = false;
}

bool TInvoice_DataInit_Ent::putInvoiceDbInPlace(TDM_DB &dm, TErrorInfo &errors) {
    if (!madeDb_) return true;
    dm.closeAC_Sys_Invoice();
    const QString path = TInvoiceCommonClass::InvoiceDbPathOf(qybh_);
    qx::clearLastWriteCause();
    if (!renameFile(madePath_, path)) {
        // Renamed, but its folder not synced: the database stands under the taxpayer's name now.
        if (!QFileInfo::exists(madePath_)) madePath_ = path;
        errors.AddError(qx::withCause(QStringLiteral("8|spt创建数据库失败！"), qx::lastWriteCause()));
        return false;
    }
    madeDb_ = false;
    dm.AC_Sys_InvoiceBeforeConnect(invoiceDbFileName(qybh_));
    return true;
}

int TInvoice_DataInit_Ent::DecodePakage(const QString &package, const QString &target) {
    decodeRefusal_.clear();
    if (!QFileInfo(package).isFile()) return -1;
    // The signature check holds the package's Base64 text and its decoding whole: a package past
    // its bound is refused before a byte of it is read, and so is every package while the bound's
    // setting is no bound.
    const qint64 maxBytes = MaxPackageBytes(&decodeRefusal_);
    if (!decodeRefusal_.isEmpty()) return 0;
    if (QFileInfo(package).size() > maxBytes) {
        qx::setLastWriteCause(qx::WriteCause::TooLarge);
        decodeRefusal_ = gbk::fileTooLargeMessage(package, maxBytes, gbk::FileUse::Import);
        return 0;
    }
    // dropped: the verification writes the target anew, and its answer decides
    (void)QFile::remove(target);
    qx::clearLastWriteCause();
    const int r = VerifySign(QFile::encodeName(package).constData(), QFile::encodeName(target).constData());
    decodeRefusal_ = certificateTooLargeText(r == QXCIPHER_CERTIFICATE, cipher::ClientCertificateFile);
    return r == 0 && QFileInfo(target).isFile() ? 1 : 0;
}

int TInvoice_DataInit_Ent::ExtratPakage(const QString &zipFile, const QString &folder) {
    if (!QFileInfo(zipFile).isFile()) return -1;
    struct RemoveZip {
        QString path;
        // dropped: the archive lies in the import's work folder, which goes with the import
        ~RemoveZip() { (void)QFile::remove(path); }
    } removeZip{zipFile};
    // Every member is checked before anything is written: none may leave the folder. The member
    // count and the bytes unpacked are bounded as for every archive from the bureau (the exchange's
    // unpack limits), also after the signature check.
    return qx::zip::extractFile(zipFile, folder, UnpackLimits::fromSettings()) ? 1 : 0;
}

bool TInvoice_DataInit_Ent::DelDirectory(const QString &path) {
    if (path.isEmpty()) return false;
    QDir d(path);
    if (!d.exists()) return true;
    const bool removed = d.removeRecursively();
    return removed && !QDir(path).exists();
}

int TInvoice_DataInit_Ent::GetFileCount(const QString &folder, const QString &mask) {
    const bool all = mask == QLatin1String("*.*");
    const int star = mask.indexOf(QLatin1Char('*'));
    const QString part = mask.mid(star + 1).toUpper();
    int n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (all || it.fileName().toUpper().contains(part)) ++n;
    }
    return n;
}

int TInvoice_DataInit_Ent::ReadFileList(const QString &fileName, const QString &QYBH, db::Connection &conn,
                                        TErrorInfo &errors, TImportProgress *progress) {
    TBase_INF_Ent::Params p;
    p.fileName = fileName;
    p.QYBH = QYBH;
    p.folder = extractRoot_ + QLatin1Char('/') + QYBH;
    p.connection = &conn;
    p.errors = &errors;
    p.objectType = TBase_INF_Ent::FileListType;
    p.progress = progress;
    fileList_ = TBase_INF_Ent::Create<TFileList_INF_Ent>(p);
    return 1;
}

int TInvoice_DataInit_Ent::GetSQLCout() const {
    return fileList_ ? static_cast<int>(fileList_->statements().size()) : 0;
}

TLockInvoice_INF_Ent *TInvoice_DataInit_Ent::GetLockInvoice() const {
    return fileList_ ? fileList_->lockInvoice : nullptr;
}

bool TInvoice_DataInit_Ent::precheckPackage(TErrorInfo &errors) {
    const QString folder = packageFolder();
    // The taxpayer named by the package's file name must be the one the initialisation file is for.
    const QString csh = folder + QLatin1Char('/') + qybh_ + QStringLiteral("_csh.dat");
    if (QFileInfo(csh).isFile()) {
        QString refused;
        const QString taxpayer = initFileTaxpayer(csh, &refused);
        if (!refused.isEmpty()) {
            errors.AddError(QStringLiteral("1|spt") + refused);
            return false;
        }
        if (taxpayer != qybh_) {
            errors.AddError(QStringLiteral("1|spt申报初始化文件的纳税人编号与下发文件名不符，不能导入！"));
            return false;
        }
    }
    const QString listPath = folder + QLatin1Char('/') + qybh_ + QStringLiteral("_FileList.xml");
    if (!QFileInfo(listPath).isFile()) return true;
    pugi::xml_document doc;
    QString why;
    if (!datainit::loadXmlFile(listPath, doc, &why) || !TFileList_INF_Ent::CheckListLayout(doc, why)) {
        errors.AddError(QStringLiteral("8|spt%1_FileList.xml：%2").arg(qybh_, why));
        return false;
    }
    bool ok = true, sell = false, lock = false;
    for (const TFileList_INF_Ent::Selected &s : TFileList_INF_Ent::SelectFiles(doc, qybh_, folder)) {
        if (s.kind == QLatin1String("03") || s.kind == QLatin1String("07")) sell = true;
        if (s.kind == QLatin1String("05")) lock = true;
        QString error;
        if (!TFileList_INF_Ent::CheckFileLayout(s.kind, folder + QLatin1Char('/') + s.fileName, error)) {
            errors.AddError(error);
            ok = false;
        }
    }
    // Number ranges take their unlock date from the lock file of the same package.
    if (ok && sell && !lock) {
        errors.AddError(QStringLiteral("4|spt下发文件中没有解锁文件，不能导入发票号段信息！"));
        ok = false;
    }
    return ok;
}

int TInvoice_DataInit_Ent::consistencyChecks(TDM_DB &dm, db::Connection &conn, TErrorInfo &errors) {
    const std::unique_ptr<TConfirmRec> confirm = TInvoiceCommonClass::GetConfirmRec(conn);
    TFileList_INF_Ent &list = *fileList_;
    if (list.rtpInfoRead && list.rtpInfo && confirm &&
        list.rtpInfo->invoicingPoint().trimmed() != confirm->INVOICE_DOT.trimmed()) {
        errors.AddError(QStringLiteral("2|spt您的初始化信息中同一企业开票点必须一致,不能导入！"));
        return 0;
    }
    if (TSelList_INF_Ent *sell = list.sellList) {
        if (!TInvoiceCommonClass::IsHasTaxPayer(qybh_, dm.AC_CON())) {
            errors.AddError(QStringLiteral("4|spt您没有做客户端初始化，不能导入发票号段信息！"));
            return 0;
        }
        QString version;
        try {
            version = TInvoiceCommonClass::fsGetCurrentVersion(programPath(QStringLiteral("CurrentVersion.ini")));
        } catch (const ReadError &e) {
            // caught: a version file that holds no version is said with its name and why; the import stops
            errors.AddError(QStringLiteral("4|spt") + e.text());
            return 0;
        }
        const QString fileVersion = sell->FILEVERSION.trimmed();
        const bool fits = versionMatches ? versionMatches(fileVersion, version) : fileVersion.left(3) == version.left(3);
        if (!fits) {
            errors.AddError(QStringLiteral("4|spt您发票领购信息版本号与客户端版本号不一致，不能导入！"));
            return 0;
        }
        if (confirm && sell->KPD.trimmed() != confirm->INVOICE_DOT.trimmed()) {
            errors.AddError(QStringLiteral("4|spt您发票领购信息开票点与客户端开票点不一致，不能导入！"));
            return 0;
        }
    }
    return 1;
}

int TInvoice_DataInit_Ent::batchAndPermits(db::Connection &conn, TErrorInfo &errors) {
    TFileList_INF_Ent &list = *fileList_;
    auto checkOverlap = [&]() {
        if (list.sellList && list.sellList->counter() > 0) {
            errors.AddError(QStringLiteral("4|spt号码段已存在！"));
            return 0;
        }
        return 1;
    };
    if (!list.lockFileRead || !list.lockInvoice) return checkOverlap();
    const TLockInvoice_INF_Ent &lock = *list.lockInvoice;
    std::unique_ptr<R_LOCKINVOICE> row;
    if (TInvoiceCommonClass::GetClientLOCKINVOICE(conn, row) != 1 || !row) {
        // A new or reinstalled client.
        if (list.sellList && list.exceptionalRangeList) {
            if (countRows(conn, QStringLiteral("CN_STOREBOOK")) > 0 || countRows(conn, QStringLiteral("CN_SELLLIST")) > 0) {
                errors.AddError(QStringLiteral("4|spt已存在发票领钩信息，不能异常写盘,请确定您已重新安装客户端！"));
                return 0;
            }
            exceptionalPermit_ = true;
        }
        if (list.returnedInvoicesRead) {
            if (countRows(conn, QStringLiteral("CN_UPINVOICEINFO")) > 0) {
                errors.AddError(QStringLiteral("5|spt已存在开票信息，不能回写企业开票信息,请确定您已重新安装客户端！"));
                return 0;
            }
            returnedPermit_ = true;
        }
        return checkOverlap();
    }
    if (list.sellList && list.exceptionalRangeList) {
        errors.AddError(QStringLiteral("4|spt您没有重装客户端，不能异常税控写盘！"));
        return 0;
    }
    if (list.returnedInvoicesRead) {
        errors.AddError(QStringLiteral("您没有重装客户端，不能异常税控写盘！"));
        return 0;
    }
    const QString current = comparableDate(row->CUL_CURRENTUNLOCKDATE);
    const QString unlock = comparableDate(lock.BCJSRQ);
    const QString previous = lock.SCJSRQ.isEmpty() ? QString() : comparableDate(lock.SCJSRQ);
    if (row->CNLI_UNLOCKSTATUS.trimmed() == QLatin1String("1")) {
        if (current == previous) {
            // The next batch: the lock row is replaced, which unlocks issuing.
            if (TInvoiceCommonClass::now().toString(kDateTime) < unlock) {
                errors.AddError(QStringLiteral("您的机器时间小于本批次时间，请调整您的机器时间！"));
                return 0;
            }
            return checkOverlap();
        }
        if (current == unlock) {
            lockPermit_ = false;  // the same batch again
            return 1;
        }
        errors.AddError(QStringLiteral("3|spt导入文件批次不符！"));
        return 0;
    }
    lockPermit_ = false;
    if (current == unlock) return 1;
    errors.AddError(QStringLiteral("3|spt导入文件批次不符！"));
    return 0;
}

int TInvoice_DataInit_Ent::InitialCHSFile(const QString &package, TDM_DB &dm, TErrorInfo &errors,
                                          TImpResultRows &result, TImportProgress *progress) {
    exceptionalPermit_ = false;
    returnedPermit_ = false;
    lockPermit_ = true;
    madeDb_ = false;
    fileList_.reset();

    // A package that cannot be written out (a full disk) is no damaged package: the message then
    // names the cause after it.
    qx::setLastWriteCause(workRoot_.isEmpty() ? workCause_ : qx::WriteCause::None);
    const auto withLastCause = [](const QString &message) { return qx::withCause(message, qx::lastWriteCause()); };
    // Verify the bureau's signature; the signed content is the zip archive.
    const QString tmp = workRoot_ + QStringLiteral("/tmp");
    if (workRoot_.isEmpty() || DecodePakage(package, tmp) != 1) {
        // dropped: it lies in the import's work folder, which goes with the import
        if (!workRoot_.isEmpty()) (void)QFile::remove(tmp);
        // A package or a certificate too large to be checked is said by its name and its bound, a
        // bound's setting that is no bound by the setting.
        errors.AddError(decodeRefusal_.isEmpty()
                            ? withLastCause(QStringLiteral("警告:解密初始化文件错误！"))
                            : qx::withCauseText(QStringLiteral("警告:解密初始化文件错误！"), decodeRefusal_));
        result.AddState(1, TImpResultRows::Failed, QStringLiteral("解密初始化文件失败"));
        return 0;
    }

    // The taxpayer number is taken from the outer file's name; it names the folder, the files and
    // the database that follow, so it must be a plain taxpayer id.
    QString last = TInvoiceCommonClass::GetLastNameFromDir(package);
    if (last.isEmpty()) last = QFileInfo(package).fileName();
    qybh_ = TInvoiceCommonClass::GetQYBH1(last);
    if (!isValidTaxpayerId(qybh_)) {
        (void)QFile::remove(tmp);  // dropped: it lies in the import's work folder, which goes with the import
        qybh_.clear();
        errors.AddError(QStringLiteral("下发文件名中没有合法的纳税人编号，不能导入！"));
        result.AddState(1, TImpResultRows::Failed, QStringLiteral("下发文件名不正确"));
        return 0;
    }

    const QString folder = packageFolder();
    // dropped: the folder lies in this import's own fresh work folder; nothing of another import is there
    (void)DelDirectory(folder);
    if (ExtratPakage(tmp, folder) != 1) {
        errors.AddError(withLastCause(QStringLiteral("警告:解压初始化文件错误！")));
        result.AddState(1, TImpResultRows::Failed, QStringLiteral("解压初始化文件失败"));
        return 0;
    }
    if (QDir(folder).exists() && progress) progress->StartCross(2 * GetFileCount(folder, QStringLiteral("*.XML")) - 2);

    auto has = [&](const QString &name) { return QFileInfo(folder + QLatin1Char('/') + name).isFile(); };
    const QString cshName = qybh_ + QStringLiteral("_csh.dat");
    bool any = false;
    auto present = [&](int row, const QString &caption, std::initializer_list<QString> names) {
        for (const QString &n : names) {
            if (has(n)) {
                result.AddState(row, TImpResultRows::Failed, caption);
                any = true;
                return;
            }
        }
    };
    present(1, QStringLiteral("申报初始化文件"), {cshName});
    present(2, QStringLiteral("发票核定信息"), {qybh_ + QStringLiteral("_RTPInfo.xml"), qybh_ + QStringLiteral("_InvoiceCognizance.xml")});
    present(3, QStringLiteral("解锁文件信息"), {qybh_ + QStringLiteral("_LockInvoice.xml")});
    present(4, QStringLiteral("发票号段信息"), {qybh_ + QStringLiteral("_SellList.xml")});
    present(5, QStringLiteral("异常写盘发票开具信息"),
            {qybh_ + QStringLiteral("_ReturnInvoiceInfo.xml"), qybh_ + QStringLiteral("_ReturnInvoiceInfo_1.xml")});
    present(6, QStringLiteral("异常写盘发票抵扣信息"),
            {qybh_ + QStringLiteral("_ReturnInvoiceInfoDK.xml"), qybh_ + QStringLiteral("_ReturnInvoiceInfoDK_1.xml")});
    present(7, QStringLiteral("字典表信息"),
            {QStringLiteral("ZN_TRADETYPE.xml"), QStringLiteral("ZN_ITEMTYPE.xml"), QStringLiteral("CN_INVOICECODETOCELL.xml"),
             QStringLiteral("ZN_PRINTTEMPLATE.xml")});
    if (!any) {
        result.AddState(1, TImpResultRows::Failed, QStringLiteral("无初始化文件"));
        errors.AddError(QStringLiteral("无初始化文件"));
        return 0;
    }

    // Nothing is written before every file of the package has been read and found complete.
    if (!precheckPackage(errors)) return 0;

    // The declaration initialisation, in its own transaction on the main database.
    if (has(cshName)) {
        TTrans local;
        TTrans &trans = trans_ ? *trans_ : local;
        qx::clearLastWriteCause();
        if (!trans.GetCSH_DATA(folder + QLatin1Char('/') + cshName)) {
            // A refused file names its refusal; a database that failed, its cause.
            const QString failed = QStringLiteral("客户端申报初始化失败！");
            errors.AddError(trans.InitFileRefusal.isEmpty() ? withLastCause(failed)
                                                            : qx::withCauseText(failed, trans.InitFileRefusal));
            result.SetState(1, TImpResultRows::Failed);
            return 0;
        }
        result.SetState(1, TImpResultRows::Imported);
    } else {
        result.SetState(1, TImpResultRows::NoData);
    }
    if (progress) progress->StepCross(1);

    const QString listName = qybh_ + QStringLiteral("_FileList.xml");
    if (!has(listName)) return -1;

    // The taxpayer's invoice database, made from the empty one on the first package.
    previousInvoiceFile_ = dm.invoiceFileName();
    // A new taxpayer's database is made and filled beside its place, under a name no login or
    // import takes for his, and takes his name only once the invoice part committed: a power cut
    // in between leaves him without one, never with an empty one. One an import left when the
    // power went is replaced whole; a journal left beside it holds pages of the empty database
    // only, so playing it into the new copy changes nothing. A copy under his name that an earlier
    // run made and could not take away (it still carries the mark of a copy not yet made) goes first.
    QString dbFile = invoiceDbFileName(qybh_);
    const QString staged = invoiceDbPath(QLatin1Char('.') + dbFile + QStringLiteral(".staged"));
    using Made = TInvoiceCommonClass::MadeInvoiceDb;
    Made made = Made::Failed;
    qx::clearLastWriteCause();
    try {
        made = TInvoiceCommonClass::MakeInvoiceDb(qybh_, staged);
    } catch (const db::Error &e) {
        errors.AddError(db::withCause(QStringLiteral("创建数据库失败！"), e));
        return 0;
    }
    if (made == Made::NoTemplate) {
        errors.AddError(QStringLiteral("数据库模板不存在！"));
        return 0;
    }
    if (made == Made::Failed) {
        errors.AddError(withLastCause(QStringLiteral("创建数据库失败！")));
        return 0;
    }
    if (made == Made::Made) {
        madeDb_ = true;
        madePath_ = staged;
        dbFile = QFileInfo(staged).fileName();
    }
    try {
        dm.AC_Sys_InvoiceBeforeConnect(dbFile, madeDb_);
        db::Connection &conn = dm.AC_Sys_Invoice();

        // From here on everything written to the invoice database is one transaction: the
        // administrator's taxpayer, the keys the statements draw, the statements and the stock
        // booking. A database made for this package becomes the taxpayer's with that commit.
        work_ = std::make_unique<db::Transaction>(conn);
        if (madeDb_) markInvoiceDbMade(conn);
        qx::setLastWriteCause(qx::WriteCause::None);
        if (!TInvoiceCommonClass::SetAdminUser(qybh_, conn)) {
            errors.AddError(qx::withCause(QStringLiteral("8|spt数据库异常错误！"), qx::lastWriteCause()));
            return 0;
        }
        ReadFileList(listName, qybh_, conn, errors, progress);
        if (fileList_->errorCount() > 0) return 0;
        // dropped: the extracted files were read; the work folder goes with the import
        (void)DelDirectory(extractRoot_);
        if (fileList_->GetCount() == 0) {
            errors.AddError(QStringLiteral("不存在导入信息！"));
            return 0;
        }
        if (consistencyChecks(dm, conn, errors) == 0) return 0;
        return batchAndPermits(conn, errors);
    } catch (const std::exception &e) {
        errors.AddError(db::withCause(QStringLiteral("8|spt数据库异常错误！"), e));
        return 0;
    }
}

bool TInvoice_DataInit_Ent::ExecEntProc(db::Connection &conn, TErrorInfo &errors, TImpResultRows &result,
                                        TImportProgress *progress) {
    static const TSqlList none;
    const TSqlList &list = fileList_ ? fileList_->statements() : none;
    if (list.empty()) {
        result.SetAllStateWarning();
        return true;
    }
    std::vector<char> exceptional(list.size(), 0), returned(list.size(), 0);
    for (int p : fileList_->exceptionalList())
        if (p >= 0 && static_cast<size_t>(p) < list.size()) exceptional[static_cast<size_t>(p)] = 1;
    for (int p : fileList_->returnedList())
        if (p >= 0 && static_cast<size_t>(p) < list.size()) returned[static_cast<size_t>(p)] = 1;

    static const QSet<int> known{1, 2, 3, 5, 6, 9, 10, 11, 12, 13};
    int current = -1;
    bool inside = false, ready = true;
    QSet<int> seen;
    const int pause = ImportPauses::statementMs();
    const QString importTime = importTimeText();
    struct Prepared {
        std::unique_ptr<db::Query> query;
        bool importTime = false;
    };
    std::unordered_map<QString, Prepared> prepared;

    auto fail = [&](const QString &message = QStringLiteral("数据库导入过程中发生异常！")) {
        errors.AddError(message);
        result.SetAllStateErr();
        return false;
    };

    for (size_t i = 0; i < list.size(); ++i) {
        const TSqlLine &line = list[i];
        QString word;
        const int n = TInvoiceCommonClass::GetFlag(line.text, word);
        if (n >= 0) {
            if (known.contains(n)) {
                if (word == QLatin1String("begin") && ready && current < 0) {
                    current = n;
                    inside = true;
                    ready = false;
                } else if (word == QLatin1String("end") && inside && n == current) {
                    if (progress) progress->StepCross(1);
                    inside = false;
                    ready = true;
                    current = -1;
                    seen.insert(n);
                } else {
                    return fail();
                }
            }
        } else if (inside) {
            const bool skip = (exceptional[i] && !exceptionalPermit_) || (returned[i] && !returnedPermit_) ||
                              (current == 5 && !lockPermit_);
            if (!skip) {
                try {
                    Prepared &p = prepared[line.text];
                    if (!p.query) {
                        p.query = std::make_unique<db::Query>(conn, line.text);
                        p.importTime = p.query->parameterNames().contains(QStringLiteral("ZBTAX_DATE"), Qt::CaseInsensitive);
                    }
                    bindParams(*p.query, line.params);
                    if (p.importTime) p.query->bind(QStringLiteral("ZBTAX_DATE"), importTime);
                    p.query->exec();
                } catch (const db::Error &e) {
                    // A disk or a database that could not be written is named after the message,
                    // without the statement; any other refusal shows the statement that failed,
                    // and the message says the database's words for it.
                    if (e.cause() != qx::WriteCause::None) {
                        const QString message = db::withCause(QStringLiteral("数据库导入过程中发生异常！"), e);
                        ui::dialogs().showMessage(message);
                        return fail(message);
                    }
                    ui::dialogs().showMessage(line.text);
                    errors.AddError(line.text);
                    return fail(db::withCause(QStringLiteral("数据库导入过程中发生异常！"), e));
                }
            }
        }
        datainit::pauseMs(pause);
    }

    using R = TImpResultRows;
    result.SetState(2, seen.contains(1) || seen.contains(2) ? R::Imported : R::NoData);
    result.SetState(3, seen.contains(5) && lockPermit_ ? R::Imported : R::NoData);
    result.SetState(4, seen.contains(3) ? R::Imported : R::NoData);
    result.SetState(5, seen.contains(6) ? R::Imported : R::NoData);
    result.SetState(6, seen.contains(9) ? R::Imported : R::NoData);
    result.SetState(7, seen.contains(10) || seen.contains(11) || seen.contains(12) || seen.contains(13) ? R::Imported
                                                                                                          : R::NoData);
    return true;
}

namespace {
// A booking the stock book could not take for a reason of the database (a key that could not be
// drawn, a row that could not be written), not of the numbers.
bool bookingBroke(int code) { return code == T_InvoiceAccount::WriteFailed || code == T_InvoiceAccount::RecordNotBuilt; }
}  // namespace

bool TInvoice_DataInit_Ent::InvoiceAccountIn(db::Connection &conn, TErrorInfo &errors, TImpResultRows &result) {
    try {
        db::Query q(conn, QStringLiteral("select * from CN_SELLLIST where ZBTAX_DATE=:ZBTAX_DATE order by rowid"));
        q.bind(QStringLiteral("ZBTAX_DATE"), importTimeText()).open();
        if (q.eof()) return true;
        // Only the ranges this import wrote: an earlier import in the same second has the same stamp.
        QSet<QString> mine;
        if (fileList_ && fileList_->sellList)
            for (const QString &v : fileList_->sellList->vouchers()) mine.insert(v);

        T_InvoiceAccount account(conn);
        QStringList removal;
        const QString none, zero = QStringLiteral("0");
        for (; !q.eof(); q.next()) {
            if (!mine.contains(q.text(QStringLiteral("CNSL_VOUCHERNUM")))) continue;
            const QString start = q.text(QStringLiteral("CNSL_INVOICENOSTART")).left(8);
            const QString end = q.text(QStringLiteral("CNSL_INVOICENOEND")).left(8);
            const QString code = q.text(QStringLiteral("ZIC_INVOICECODE")).left(12);
            const QString kind = q.text(QStringLiteral("ZBI_INVOICECODE")).left(5);
            const qint64 count = q.integer(QStringLiteral("CNSL_NUM"));
            const QString op = q.text(QStringLiteral("CNSL_OPERATESTYLE"));
            // Each booking runs in a savepoint: a refused one leaves nothing half written.
            if (op == QLatin1String("0")) {
                db::Transaction sp(conn);
                qx::setLastWriteCause(qx::WriteCause::None);
                const int in = account.f_accountin(kind, code, start, end, count, none, zero, 0, 1);
                if (in == 0) {
                    sp.commit();
                } else if (bookingBroke(in)) {
                    // A range already in stock (a package imported again) is no failure; a stock book
                    // that could not be read or written is, fails the whole import and says why.
                    sp.rollback();
                    errors.AddError(qx::withCause(QStringLiteral("4|spt系统入库错误，不能入库"), qx::lastWriteCause()));
                    result.SetState(4, TImpResultRows::Failed);
                    return false;
                }
            } else if (op == QLatin1String("1") || op == QLatin1String("2")) {
                QString received;
                if (op == QLatin1String("1")) {
                    db::Query r(conn, QStringLiteral("select CNSL_VOUCHERNUM from CN_SELLLIST where CNSL_OPERATESTYLE='0' "
                                                     "and ZBI_INVOICECODE=:K and ZIC_INVOICECODE=:C and "
                                                     "CNSL_INVOICENOSTART=:S and CNSL_INVOICENOEND=:E order by rowid"));
                    r.bind(QStringLiteral("K"), q.text(QStringLiteral("ZBI_INVOICECODE")))
                        .bind(QStringLiteral("C"), q.text(QStringLiteral("ZIC_INVOICECODE")))
                        .bind(QStringLiteral("S"), q.text(QStringLiteral("CNSL_INVOICENOSTART")))
                        .bind(QStringLiteral("E"), q.text(QStringLiteral("CNSL_INVOICENOEND")))
                        .open();
                    if (r.eof()) continue;
                    received = r.text(QStringLiteral("CNSL_VOUCHERNUM"));
                }
                db::Transaction sp(conn);
                qx::setLastWriteCause(qx::WriteCause::None);
                const int code9 = account.f_accountout(kind, code, start, end, count, none, zero, 0, 1);
                if (code9 == 0) {
                    sp.commit();
                    if (!received.isEmpty()) removal << received;
                } else {
                    sp.rollback();
                    const QString msg = stockMessage(op, code9, code, start, end);
                    if (!msg.isEmpty())
                        errors.AddError(bookingBroke(code9) ? qx::withCause(msg, qx::lastWriteCause()) : msg);
                    result.SetState(4, TImpResultRows::Failed);
                    if (bookingBroke(code9)) return false;
                }
            }
        }
        db::Query del(conn, QStringLiteral("delete from CN_SELLLIST where CNSL_OPERATESTYLE<>'0'"));
        del.exec();
        db::Query delOne(conn, QStringLiteral("delete from CN_SELLLIST where CNSL_VOUCHERNUM=:V"));
        for (const QString &v : removal) delOne.bind(QStringLiteral("V"), v).exec();
        return true;
    } catch (const std::exception &e) {
        errors.AddError(db::withCause(QStringLiteral("4|spt数据库异常错误！"), e));
        return false;
    }
}

// ---------------------------------------------------------------- controller

TInvoice_DataInit_Con::TInvoice_DataInit_Con(TInvoiceTrans *invoiceTrans, TUserRight *userRight, TTrans *trans)
    : pipeline_(std::make_unique<TInvoice_DataInit_Ent>(trans, invoiceTrans, userRight)),
      errors_(std::make_unique<TErrorInfo>()),
      trans_(trans),
      invoiceTrans_(invoiceTrans),
      userRight_(userRight) {}

TInvoice_DataInit_Con::~TInvoice_DataInit_Con() = default;

TInvoice_DataInit_Con::Outcome TInvoice_DataInit_Con::LoadFromCSHFile(const QString &package, TDM_DB &dm,
                                                                        TImportProgress *progress) {
    // Every import starts afresh: its own pipeline (import time, permits) and error list.
    pipeline_ = std::make_unique<TInvoice_DataInit_Ent>(trans_, invoiceTrans_, userRight_);
    pipeline_->versionMatches = versionMatches;
    errors_->Clear();
    result_ = makeResultWindow ? makeResultWindow() : std::make_unique<TImpResultRows>();
    TImpResultRows &result = *result_;
    TInvoice_DataInit_Ent &p = *pipeline_;

    Outcome outcome = Outcome::Refused;
    int r = 0;
    try {
        r = p.InitialCHSFile(package, dm, *errors_, result, progress);
    } catch (const std::exception &e) {
        errors_->AddError(db::withCause(QStringLiteral("8|spt数据库导入过程中发生异常！"), e));
        r = 0;
    }
    if (r == 0) {
        p.undoInvoiceDb(dm, *errors_);
        // dropped: the work folder goes with the import
        (void)TInvoice_DataInit_Ent::DelDirectory(p.extractRoot());
        result.SetAllStateErr();
    } else if (r == -1) {
        // dropped: the work folder goes with the import
        (void)TInvoice_DataInit_Ent::DelDirectory(p.extractRoot());
        outcome = Outcome::DeclarationOnly;
    } else {
        bool ok = false;
        try {
            db::Connection &conn = dm.AC_Sys_Invoice();
            ok = p.ExecEntProc(conn, *errors_, result, progress) && p.InvoiceAccountIn(conn, *errors_, result);
            if (ok) p.commitWork();
            ok = ok && p.putInvoiceDbInPlace(dm, *errors_);
        } catch (const std::exception &e) {
            errors_->AddError(db::withCause(QStringLiteral("8|spt数据库导入过程中发生异常！"), e));
            ok = false;
        }
        if (ok) {
            outcome = Outcome::Committed;
        } else {
            p.undoInvoiceDb(dm, *errors_);
            result.SetAllStateErr();
        }
    }
    if (progress) progress->EndCross();
    if (errors_->GetErrorCount() > 0) result.ShowErrors(*errors_);
    result.ShowModal();
    return outcome;
}

}  // namespace qx::common
