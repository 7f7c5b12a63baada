#include "qx/main/InvoiceExport.h"

#include "qx/common/InvoiceSchema.h"
#include "qx/db/KeysetPager.h"

#include "export/InvoiceExportXml.h"
#include "qx/FileUtil.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/TempDir.h"
#include "qx/Zip.h"
#include "qx/cipher/CipherSettings.h"
#include "qx/cipher/QxCipher.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceTrans.h"
#include "qx/common/TaxpayerId.h"
#include "qx/common/Trans.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <iterator>
#include <optional>
#include <stdexcept>

namespace qx::main {

using common::Currency;
using common::TInvoiceCommonClass;

namespace {

// Writes a copy of `from` as the whole of `to` (through a FileWriter: the earlier file stays until
// every byte is on the disk), a piece at a time: the container is never held whole. False with
// lastWriteCause() when a read or a write fails.
bool copyInPieces(const QString &from, const QString &to) {
    FileReader in(from);
    FileWriter out(to);
    if (!in.open() || !out.open()) return false;
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (qint64 got = 0; (got = in.read(piece.data(), piece.size())) != 0;)
        if (got < 0 || !out.write(QByteArray::fromRawData(piece.constData(), qsizetype(got)))) return false;
    return out.commit();
}

const QString kFailed = QStringLiteral("发生异常错误,导出失败！");
const QString kCipherFailed = QStringLiteral("加密失败！");
// How often the export lets the screen repaint when it does not pause after each invoice.
constexpr qint64 kRepaintMs = 40;
// The invoices read at a time: the export holds no more of a batch's rows than these.
constexpr int kRowsRead = 256;

// ---------------------------------------------------------------- column forms

enum class Form {
    Text,      // the column's text as the database gives it
    Stamp,     // "YYYY-MM-DD HH*MM*SS"
    Day,       // "YYYY-MM-DD"; empty for an empty or blank column
    Amount,    // the currency value without trailing zeros; "0" when empty
    Number,    // the floating value, up to 15 significant digits; "0" when empty
};

struct Attribute {
    const char *name;
    const char *column;
    Form form;
};

bool blank(const QVariant &v) { return v.isNull() || v.toString().trimmed().isEmpty(); }

QString formatted(const db::Query &q, const Attribute &a) {
    const QString column = QString::fromLatin1(a.column);
    switch (a.form) {
    case Form::Text: return q.text(column);
    case Form::Stamp: {
        const QDateTime t = TInvoiceCommonClass::StrToDateTimeX(q.text(column).trimmed());
        return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH*mm*ss")) : QString();
    }
    case Form::Day: {
        const QDateTime t = TInvoiceCommonClass::StrToDateTimeX(q.text(column).trimmed());
        return t.isValid() ? t.date().toString(QStringLiteral("yyyy-MM-dd")) : QString();
    }
    case Form::Amount: {
        const QVariant v = q.value(column);
        if (blank(v)) return QStringLiteral("0");
        bool ok = false;
        const Currency c = Currency::fromVariant(v, &ok);
        if (!ok) throw std::runtime_error("an amount column holds no number");
        return c.toString();
    }
    case Form::Number: {
        const QVariant v = q.value(column);
        if (blank(v)) return QStringLiteral("0");
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (!ok) throw std::runtime_error("a number column holds no number");
        return QString::number(d, 'g', 15);
    }
    }
    return {};
}

// ---------------------------------------------------------------- the two invoice kinds

const Attribute kIssuedMain[] = {
    {"KPRQ", "CUL_INVOICEDATE", Form::Stamp},
    {"FPBH", "ZBI_INVOICECODE", Form::Text},
    {"FPDM", "ZIC_INVOICECODE", Form::Text},
    {"FPHM", "CUL_STARTNUM", Form::Text},
    {"SKM", "CUL_BANKCODE", Form::Text},
    {"FKFMC", "CUL_PAYNAME", Form::Text},
    {"BZ", "CUL_MONEYTYPE", Form::Text},
    {"HL", "CUL_EXCHANGERATE", Form::Text},
    {"FKFNSRSBH", "CUL_PAYCODE", Form::Text},
    {"SKFMC", "CUL_RECVNAME", Form::Text},
    {"SKFNSRSBH", "CUL_RECVCODE", Form::Text},
    {"FPLB", "CUL_INVOICETYPE", Form::Text},
    {"HYFLDM", "CUL_TID", Form::Text},
    {"REMAKR", "CUL_MEMO", Form::Text},
    {"KPR", "CUL_INVOICEUSER", Form::Text},
    {"JSXM_RMB", "CUL_TOTALRMB", Form::Text},
    {"DDXM_RMB", "CUL_REPLACETOTALRMB", Form::Text},
    {"JSXM_WB", "CUL_TOTALFORGMONEY", Form::Text},
    {"DDXM_WB", "CUL_REPLACETOTALFORGMONEY", Form::Text},
    {"SFSHYP", "CUL_IFRECVSOURINVOICE", Form::Text},
    {"FPZT", "CUL_INVOICESTATE", Form::Text},
    {"SFCGLBL", "CUL_IFPATCHINVOICE", Form::Text},
    {"YFPDM", "CUL_SOURINVOICECODE", Form::Text},
    {"YFPHM", "CUL_SOURSTARTNUM", Form::Text},
    {"ZFR", "CUL_BLANKOUTUSER", Form::Text},
    {"ZFRQ", "CUL_BLANKOUTDATE", Form::Day},
    {"HANGCI", "CUL_FREIGHTBATCH", Form::Text},
    {"DLGRQ", "CUL_ARRIVELEAVEDATE", Form::Day},
    {"TDH", "CUL_BILLNO", Form::Text},
    {"QYD", "CUL_STARTADDRESS", Form::Text},
    {"XHG", "CUL_UNLOADADDRESS", Form::Text},
    {"DDD", "CUL_TARGETADDRESS", Form::Text},
    {"FKFKHYN", "CUL_PAYBANK", Form::Text},
    {"FKFKHYHZH", "CUL_PAYACCOUNT", Form::Text},
    {"HJJE_RMB", "CUL_SUMRMB", Form::Text},
    {"HJJE_WB", "CUL_SUMFORGMONEY", Form::Text},
    {"KPRXM", "CUL_INVOICEUSERNAME", Form::Text},
    {"ZFRXM", "CUL_BLANKOUTUSERNAME", Form::Text},
    {"FPMBLX", "CUL_MODELTYPE", Form::Text},
    {"FKFS", "CUL_PAYTYPE", Form::Text},
    {"FWDZ", "CUL_HOUSEADDR", Form::Text},
    {"SKHJ", "CUL_TAXTOTAL", Form::Text},
    {"SL", "CUL_TAXBIT", Form::Text},
    {"DLDWMC", "CUL_REPRTPNAME", Form::Text},
    {"DKDWSBH", "CUL_REPRTPCODE", Form::Text},
    {"CZDWXZ", "CUL_REPRTPTYPE", Form::Text},
    {"WSPZBH", "CUL_TAXID", Form::Text},
};
const Attribute kIssuedItem[] = {
    {"XMFLDM", "IT_CODE", Form::Text},         {"JSXM", "CULS_FOOTITEM", Form::Text},
    {"DW", "CULS_UNIT", Form::Text},           {"DJ", "CULS_PRICE", Form::Text},
    {"SL", "CULS_NUM", Form::Text},            {"JE", "CULS_FOOTSUMRMB", Form::Text},
    {"WBJE", "CULS_FOOTSUMFORG", Form::Text},  {"WBDJ", "CULS_PRICEFORG", Form::Text},
    {"KPSXH", "CULS_ITEMINDEX", Form::Text},   {"SFBZ", "CULS_PAYLIMIT", Form::Text},
    {"SFSJ", "CULS_RECVTIME", Form::Text},
};
const Attribute kIssuedRep[] = {
    {"DDXM", "CULS_REPITEM", Form::Text},     {"DW", "CULS_UNIT", Form::Text},
    {"DJ", "CULS_PRICE", Form::Text},         {"SL", "CULS_NUM", Form::Text},
    {"JE", "CULS_FOOTSUMRMB", Form::Text},    {"WBJE", "CULS_FOOTSUMORG", Form::Text},
    {"WBDJ", "CULS_PRICEFORG", Form::Text},   {"KPSXH", "CULS_ITEMINDEX", Form::Text},
};

const Attribute kDeductionMain[] = {
    {"KPRQ", "CUL_INVOICEDATE", Form::Stamp},
    {"PJZL", "CUL_TICKETTYPE", Form::Text},
    {"FPBH", "ZBI_INVOICECODE", Form::Text},
    {"FPDM", "ZIC_INVOICECODE", Form::Text},
    {"FPHM", "CUL_STARTNUM", Form::Text},
    {"SKM", "CUL_BANKCODE", Form::Text},
    {"FKFMC", "CUL_PAYNAME", Form::Text},
    {"BZ", "CUL_MONEYTYPE", Form::Text},
    {"HL", "CUL_EXCHANGERATE", Form::Number},
    {"FKFNSRSBH", "CUL_PAYCODE", Form::Text},
    {"SKFMC", "CUL_RECVNAME", Form::Text},
    {"SKFNSRSBH", "CUL_RECVCODE", Form::Text},
    {"HYFLDM", "CUL_TID", Form::Text},
    {"REMAKR", "CUL_MEMO", Form::Text},
    {"KPR", "CUL_INVOICEUSER", Form::Text},
    {"JSXM_RMB", "CUL_TOTALRMB", Form::Amount},
    {"DDXM_RMB", "CUL_REPLACETOTALRMB", Form::Amount},
    {"JSXM_WB", "CUL_TOTALFORGMONEY", Form::Amount},
    {"DDXM_WB", "CUL_REPLACETOTALFORGMONEY", Form::Amount},
    {"HANGCI", "CUL_FREIGHTBATCH", Form::Text},
    {"DLGRQ", "CUL_ARRIVELEAVEDATE", Form::Day},
    {"TDH", "CUL_BILLNO", Form::Text},
    {"QYD", "CUL_STARTADDRESS", Form::Text},
    {"XHG", "CUL_UNLOADADDRESS", Form::Text},
    {"DDD", "CUL_TARGETADDRESS", Form::Text},
    {"FKFKHYN", "CUL_PAYBANK", Form::Text},
    {"FKFKHYHZH", "CUL_PAYACCOUNT", Form::Text},
    {"CZRQ", "CUL_OPTDATE", Form::Day},
    {"CZY", "CUL_OTPID", Form::Text},
    {"HJJE_RMB", "CUL_SUMRMB", Form::Amount},
    {"HJJE_WB", "CUL_SUMFORGMONEY", Form::Amount},
    {"CZYXM", "CUL_OTPNAME", Form::Text},
    {"CUL_MANAID", "CUL_MANAID", Form::Text},
    {"CUL_MANANAME", "CUL_MANANAME", Form::Text},
};
const Attribute kDeductionItem[] = {
    {"XMFLDM", "IT_CODE", Form::Text},           {"JSXM", "CULS_FOOTITEM", Form::Text},
    {"DW", "CULS_UNIT", Form::Text},             {"DJ", "CULS_PRICE", Form::Amount},
    {"SL", "CULS_NUM", Form::Number},            {"JE", "CULS_FOOTSUMRMB", Form::Amount},
    {"WBJE", "CULS_FOOTSUMFORG", Form::Amount},  {"WBDJ", "CULS_PRICEFORG", Form::Amount},
    {"KPSXH", "CULS_ITEMINDEX", Form::Text},
};
const Attribute kDeductionRep[] = {
    {"DDXM", "CULS_REPITEM", Form::Text},        {"DW", "CULS_UNIT", Form::Text},
    {"DJ", "CULS_PRICE", Form::Amount},          {"SL", "CULS_NUM", Form::Number},
    {"JE", "CULS_FOOTSUMRMB", Form::Amount},     {"WBJE", "CULS_FOOTSUMFORG", Form::Amount},
    {"WBDJ", "CULS_PRICEFORG", Form::Amount},    {"KPSXH", "CULS_ITEMINDEX", Form::Text},
};

void addHead(xmlout::Writer &w, const TTableHeadInfo &h) {
    w.start("BTXX")
        .attr("QYBM", h.QYBM)
        .attr("QYMC", h.QYMC)
        .attr("SWDJZH", h.SWDJZH)
        .attr("SBRQ", h.SBRQ)
        .attr("WJLX", h.WJLX)
        .attr("FPHJJE", h.FPHJJE.toString())
        .attr("FPHJFS", h.FPHJFS.toString())
        .attr("FILEVERSION", h.FILEVERSION)
        .attr("JSPC", h.JSPC)
        .attr("KPD", h.KPD)
        .attr("SJLY", h.SJLY)
        .end();
}

// Removes a folder tree when the export leaves, whatever way it leaves.
struct FolderGuard {
    QString path;
    ~FolderGuard() {
        // dropped: a work folder left stays inside the process's private temporary folder, which
        // goes at exit (or, after a kill, at the next start)
        if (!path.isEmpty()) (void)QDir(path).removeRecursively();
    }
};

// Where the documents of one kind go, each as it is made.
class Documents {
public:
    virtual ~Documents() = default;
    // Starts document `page` of `pages` (from 1); false when it cannot be started.
    [[nodiscard]] virtual bool open(qint64 page, qint64 pages) = 0;
    // The next bytes of the open document; false when they could not be kept.
    [[nodiscard]] virtual bool write(const QByteArray &bytes) = 0;
    // The open document is whole; false when it could not be kept.
    [[nodiscard]] virtual bool close() = 0;
};

// Every document kept in memory, for a caller that looks at the documents themselves.
class DocumentsInMemory final : public Documents {
public:
    QList<QByteArray> pages;
    bool open(qint64, qint64) override {
        pages.append(QByteArray());
        return true;
    }
    bool write(const QByteArray &bytes) override {
        pages.last() += bytes;
        return true;
    }
    bool close() override { return true; }
};

// Each document as a file of the export's work folder, <QYBH>_<base>.xml, or numbered from 1
// (<QYBH>_<base>_<n>.xml) when the kind takes several, followed by CR LF; each file is checked on
// the disk when it closes. The files written are added to the names, types and paths.
class DocumentFiles final : public Documents {
public:
    DocumentFiles(const QString &folder, const QString &qybh, const QString &base, const QString &type,
                  QStringList &names, QStringList &types, QStringList &paths)
        : folder_(folder), qybh_(qybh), base_(base), type_(type), names_(names), types_(types), paths_(paths) {}
    bool open(qint64 page, qint64 pages) override {
        name_ = pages == 1 ? QStringLiteral("%1_%2.xml").arg(qybh_, base_)
                           : QStringLiteral("%1_%2_%3.xml").arg(qybh_, base_).arg(page);
        file_ = std::make_unique<FileWriter>(QDir(folder_).filePath(name_));
        return file_->open();
    }
    bool write(const QByteArray &bytes) override { return file_->write(bytes); }
    bool close() override {
        // dropped: a refused write is said by the commit, with its cause
        (void)file_->write(QByteArrayLiteral("\r\n"));
        const bool written = file_->commit();
        file_.reset();
        if (!written) return false;
        names_ << name_;
        types_ << type_;
        paths_ << QDir(folder_).filePath(name_);
        return true;
    }

private:
    QString folder_, qybh_, base_, type_, name_;
    QStringList &names_, &types_, &paths_;
    std::unique_ptr<FileWriter> file_;
};

}  // namespace

// ---------------------------------------------------------------- keyset paging

QString unlockDateCondition(const QString &column) { return QStringLiteral("%1 = :LOCKDATE").arg(column); }

std::unique_ptr<db::Query> openPartRecord(db::Connection &conn, const QString &table, const QString &keyColumn,
                                          const QString &condition, const QVariantMap &params, int pageSize, int pageNo) {
    if (pageNo < 1 || pageSize < 0) return nullptr;
    return db::KeysetPager::keptPage(conn, table, keyColumn, condition, params, pageSize, pageSize == 0 ? 1 : pageNo);
}

int GetPartRecord(db::Connection &conn, std::unique_ptr<db::Query> &query, const QString &table,
                  const QString &keyColumn, const QString &condition, const QVariantMap &params, int pageSize,
                  int pageNo) {
    query.reset();
    try {
        query = openPartRecord(conn, table, keyColumn, condition, params, pageSize, pageNo);
        return query ? query->rowCount() : 0;
    } catch (const db::Error &) {
        // caught: -1 answers that the page could not be read; the export stops and says it
        query.reset();
        return -1;
    }
}

// ---------------------------------------------------------------- the exporter

struct TInvoiceDataExporter::Impl {
    common::TInvoiceTrans &invoice;
    common::TTrans &trans;

    QString lockDate() const { return invoice.LockInvoice ? invoice.LockInvoice->CUL_CURRENTUNLOCKDATE : QString(); }

    struct Kind {
        QString table, key, itemTable, repTable, repOrder;
        const Attribute *main;
        size_t mainCount;
        const Attribute *item;
        size_t itemCount;
        const Attribute *rep;
        size_t repCount;
    };

    // Every page of one kind as a document into `out`, each written as its rows are read; false
    // when `out` could not keep one; raises on a database error or a value that cannot be written.
    bool writePages(const Kind &k, const TTableHeadInfo &head, const std::function<void(int)> &step, int pauseMs,
                    Documents &out) {
        db::Connection &conn = invoice.Connection();
        // The reads run in one read transaction, not one for each statement. It ends while the
        // export pauses and the event loop runs, so no lock is held while events may write.
        std::optional<db::ReadTransaction> snapshot(std::in_place, conn);
        const QVariantMap params{{QStringLiteral("LOCKDATE"), common::batchStamp(lockDate())}};

        // One pass counts the batch; its rows are then read by key a few hundred at a time, so the
        // export grows with the batch, not with the whole history, and holds only the rows it is
        // writing. A document takes the next Max_Page of them (all of them when there is no page
        // size).
        const db::KeysetPager pager(conn, k.table, k.key, unlockDateCondition(), params, kRowsRead);
        const qint64 batch = pager.rowCount();
        const qint64 perPage = invoice.Max_Page < 1 ? std::max<qint64>(batch, 1) : invoice.Max_Page;
        const qint64 pages = std::max<qint64>(1, (batch + perPage - 1) / perPage);
        std::unique_ptr<db::Query> rows;
        int read = 0, at = 0;
        // The next row of the batch, or null after its last. The pages the rows read so far came
        // from are not needed again: their memory goes back before the next rows are read.
        const auto nextRow = [&]() -> db::Query * {
            if (!rows || at >= rows->rowCount()) {
                rows.reset();
                conn.releaseCacheMemory();
                rows = pager.page(++read);
                at = 0;
                if (!rows || rows->rowCount() == 0) return nullptr;
            }
            rows->seek(at++);
            return rows.get();
        };

        db::Query items(conn, QStringLiteral("select * from %1 where %2=:KEY order by CULS_ITEMINDEX").arg(k.itemTable, k.key));
        db::Query reps(conn, QStringLiteral("select * from %1 where %2=:KEY order by %3").arg(k.repTable, k.key, k.repOrder));

        QElapsedTimer sinceRepaint;
        for (qint64 page = 1; page <= pages; ++page) {
            // The page is written as its rows are read: FPQD, FPFS, the head, then SellListInfo.
            if (!out.open(page, pages)) return false;
            xmlout::Writer doc([&out](const QByteArray &bytes) { return out.write(bytes); });
            doc.start("FPQD").start("FPFS");
            addHead(doc, head);
            doc.start("SellListInfo");

            db::Query *row = nullptr;
            for (qint64 written = 0; written < perPage && (row = nextRow()); ++written) {
                doc.start("MainRow");
                for (size_t i = 0; i < k.mainCount; ++i) doc.attr(k.main[i].name, formatted(*row, k.main[i]));
                const QString key = row->text(k.key);
                items.bind(QStringLiteral("KEY"), key).open();
                for (; !items.eof(); items.next()) {
                    doc.start("JSXMRow");
                    for (size_t i = 0; i < k.itemCount; ++i) doc.attr(k.item[i].name, formatted(items, k.item[i]));
                    doc.end();
                }
                reps.bind(QStringLiteral("KEY"), key).open();
                for (; !reps.eof(); reps.next()) {
                    doc.start("DDXMRow");
                    for (size_t i = 0; i < k.repCount; ++i) doc.attr(k.rep[i].name, formatted(reps, k.rep[i]));
                    doc.end();
                }
                doc.end();
                // The progress repaints after the first invoice and then every few frames' time.
                if (pauseMs > 0 || !sinceRepaint.isValid() || sinceRepaint.elapsed() >= kRepaintMs) {
                    snapshot.reset();
                    if (pauseMs > 0) QThread::msleep(static_cast<unsigned long>(pauseMs));
                    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                    sinceRepaint.start();
                    snapshot.emplace(conn);
                }
                if (step) step(1);
                if (doc.failed()) return false;
            }
            doc.finish();
            if (doc.failed() || !out.close()) return false;
        }
        return true;
    }

    // The issued or the deduction invoices into `out`; false with the cause kept in lastWriteCause
    // when they could not be read or kept.
    bool writeKind(bool deduction, const TTableHeadInfo &head, const std::function<void(int)> &step, int pauseMs,
                   Documents &out);
};

int TInvoiceDataExporter::rowPauseSetting() {
    return std::max(0, qx::Settings::intValue(QStringLiteral("Export"), QStringLiteral("InvoicePauseMs"), 20));
}

TInvoiceDataExporter::TInvoiceDataExporter(common::TInvoiceTrans &invoice, common::TTrans &trans)
    : d_(std::make_unique<Impl>(Impl{invoice, trans})) {}

TInvoiceDataExporter::~TInvoiceDataExporter() = default;

bool TInvoiceDataExporter::searchTablehead(TTableHeadInfo &head) {
    head = TTableHeadInfo{};
    head.SBRQ = TInvoiceCommonClass::now().date().toString(QStringLiteral("yyyy-MM-dd"));
    head.WJLX = QStringLiteral("04");
    head.FILEVERSION = QStringLiteral("1.0");
    head.SJLY = QStringLiteral("1");
    const QDateTime unlock = TInvoiceCommonClass::StrToDateTimeX(d_->lockDate().trimmed());
    if (unlock.isValid()) head.JSPC = TInvoiceCommonClass::DtFmtToLockStr(unlock);
    try {
        db::Query q(d_->invoice.Connection(),
                    QStringLiteral("select RTP_ID,RTP_NAME,RTP_IDENTIFYID,INVOICE_DOT from CN_CONFIRMLIST "
                                   "order by rowid limit 1"));
        q.open();
        if (!q.eof()) {
            head.QYBM = q.text(QStringLiteral("RTP_ID"));
            head.QYMC = q.text(QStringLiteral("RTP_NAME"));
            head.SWDJZH = q.text(QStringLiteral("RTP_IDENTIFYID"));
            head.KPD = q.text(QStringLiteral("INVOICE_DOT"));
        }
    } catch (const db::Error &e) {
        // caught: a head without the taxpayer would go to the bureau as an export of nobody's invoices.
        qx::setLastWriteCause(db::causeOf(e));
        return false;
    }
    return true;
}

bool TInvoiceDataExporter::Impl::writeKind(bool deduction, const TTableHeadInfo &head,
                                           const std::function<void(int)> &step, int pauseMs, Documents &out) {
    static const Kind issued{QStringLiteral("CN_UPINVOICEINFO"),
                             QStringLiteral("CUL_FILECODE"),
                             QStringLiteral("CN_UPINVOICEINFO_ITEM"),
                             QStringLiteral("CN_UPINVOICEINFO_REPITEM"),
                             QStringLiteral("CULS_ITEMINDEX"),
                             kIssuedMain, std::size(kIssuedMain),
                             kIssuedItem, std::size(kIssuedItem),
                             kIssuedRep, std::size(kIssuedRep)};
    static const Kind deductions{QStringLiteral("CN_UPINVOICEINFODK"),
                                 QStringLiteral("CULD_FILECODE"),
                                 QStringLiteral("CN_UPINVOICEINFODK_ITEM"),
                                 QStringLiteral("CN_UPINVOICEINFODK_REPITEM"),
                                 QStringLiteral("rowid"),
                                 kDeductionMain, std::size(kDeductionMain),
                                 kDeductionItem, std::size(kDeductionItem),
                                 kDeductionRep, std::size(kDeductionRep)};
    try {
        // An invoice database made before deduction invoices were kept has nothing to export.
        if (deduction && !invoice.Connection().hasTable(deductions.table)) return true;
        return writePages(deduction ? deductions : issued, head, step, pauseMs, out);
    } catch (const std::exception &e) {
        // caught: no documents: the export fails with the cause kept in lastWriteCause. Deduction
        // invoices that could not be read would never be exported later (the next export takes only
        // the next unlock date), so a partial set fails the export too.
        qx::setLastWriteCause(db::causeOf(e));
        return false;
    }
}

std::optional<QList<QByteArray>> TInvoiceDataExporter::writeInvoiceDataToXML(const TTableHeadInfo &head) {
    DocumentsInMemory out;
    if (!d_->writeKind(false, head, stepProgress, rowPauseMs, out)) return std::nullopt;
    return out.pages;
}

std::optional<QList<QByteArray>> TInvoiceDataExporter::writeInvoiceDKDataToXML(const TTableHeadInfo &head) {
    DocumentsInMemory out;
    if (!d_->writeKind(true, head, stepProgress, rowPauseMs, out)) return std::nullopt;
    return out.pages;
}

QByteArray TInvoiceDataExporter::writeFileListToXML(const TTableHeadInfo &head, const QStringList &names,
                                                    const QStringList &types) {
    xmlout::Writer doc;
    doc.start("WJXX").start("WJQD");
    addHead(doc, head);
    doc.start("FileInfo");
    for (int i = 0; i < names.size(); ++i) doc.start("Row").attr("WJLX", types.value(i)).attr("WJMC", names[i]).end();
    return doc.finish();
}

bool TInvoiceDataExporter::writeXmlFile(const QString &path, const QByteArray &text) {
    return writeFileAtomic(path, text + "\r\n");
}

QString TInvoiceDataExporter::exportFileName() const {
    const QString qybh = d_->trans.QYBH.trimmed();
    if (!common::isValidTaxpayerId(qybh)) return {};
    const QString name = QStringLiteral("U_%1_%2_InvoiceInfo.zip").arg(qybh, d_->invoice.INVOICE_DOT.trimmed());
    return isSafeFileName(name) ? name : QString();
}

bool TInvoiceDataExporter::exportInvoiceData(const QString &targetFolder) {
    auto &dialogs = ui::dialogs();
    auto step = [this](int n) {
        if (stepProgress) stepProgress(n);
    };
    const QString qybh = d_->trans.QYBH.trimmed();
    const QString fileName = exportFileName();
    if (fileName.isEmpty() || !d_->invoice.LockInvoice) {
        dialogs.warn(kFailed);
        return false;
    }
    const QString target = QDir(targetFolder).filePath(fileName);
    // A read, a write or the lock that failed below leaves its cause, named after the message.
    qx::setLastWriteCause(qx::WriteCause::None);
    const auto failed = [] { return qx::withCause(kFailed, qx::lastWriteCause()); };

    TTableHeadInfo head;
    if (!searchTablehead(head)) {
        dialogs.warn(failed());
        return false;
    }
    // The data files, the file list and the plain zip live in a private folder of this process
    // and go with it, whatever way the export ends. Each document goes to its file as it is made:
    // a batch of any size is never held in memory.
    FolderGuard work{makeTempSubdir(QStringLiteral("invoice-export"))};
    if (work.path.isEmpty()) {
        dialogs.warn(failed());
        return false;
    }
    QStringList names, types, paths;
    DocumentFiles issued(work.path, qybh, QStringLiteral("InvoiceInfo"), QStringLiteral("04"), names, types, paths);
    if (!d_->writeKind(false, head, stepProgress, rowPauseMs, issued)) {
        dialogs.warn(failed());
        return false;
    }
    DocumentFiles deduction(work.path, qybh, QStringLiteral("InvoiceInfoDK"), QStringLiteral("08"), names, types,
                            paths);
    if (!d_->writeKind(true, head, stepProgress, rowPauseMs, deduction)) {
        dialogs.warn(failed());
        return false;
    }
    step(10);
    step(10);

    // Lock the client now: the invoices of this unlock date are written. The lock stays whatever
    // the following steps do; it is undone only by the next bureau package.
    db::Connection &conn = d_->invoice.Connection();
    // After the operator's consent an older file of this name is not kept beside a failed export.
    auto failAfterLock = [&](const QString &message) {
        // dropped: the failure is said; a file that stays is the older export, whole
        (void)QFile::remove(target);
        dialogs.warn(message);
        return false;
    };
    try {
        TInvoiceCommonClass::updateUnlockDate(conn);
    } catch (const db::Error &e) {
        // caught: the export fails through failAfterLock with the cause kept here
        qx::setLastWriteCause(e.cause());
        return failAfterLock(failed());
    }
    d_->invoice.PRefresh();
    // An export without the lock would let the operator go on issuing under this unlock date.
    std::unique_ptr<common::R_LOCKINVOICE> lock;
    int lockRead = -1;
    try {
        lockRead = TInvoiceCommonClass::GetClientLOCKINVOICE(conn, lock);
    } catch (const db::Error &e) {
        // caught: the export fails through failAfterLock with the cause kept here
        qx::setLastWriteCause(e.cause());
        return failAfterLock(failed());
    }
    if (lockRead != 1 || !lock || lock->CNLI_UNLOCKSTATUS.trimmed() != QLatin1String("1")) return failAfterLock(failed());

    if (!names.isEmpty()) {
        const QString listPath = QDir(work.path).filePath(qybh + QStringLiteral("_FileList.xml"));
        if (!writeXmlFile(listPath, writeFileListToXML(head, names, types))) return failAfterLock(failed());
        paths << listPath;
    }
    step(20);
    if (paths.isEmpty()) return true;

    const QString plain = QDir(work.path).filePath(fileName);
    if (!zip::writeFiles(paths, plain)) return failAfterLock(failed());
    // dropped: the files lie in the export's work folder, which goes with the export
    for (const QString &p : paths) (void)QFile::remove(p);
    const QString enciphered = QDir(work.path).filePath(QStringLiteral("enciphered.zip"));
    qx::clearLastWriteCause();
    const int rc = Encrypt(QFile::encodeName(plain).constData(), QFile::encodeName(enciphered).constData());
    // The bureau's certificate refused on its size is said by its name and bound.
    const QString certificate = common::certificateTooLargeText(rc == QXCIPHER_CERTIFICATE, cipher::ClientCertificateFile);
    (void)QFile::remove(plain);  // dropped: it lies in the export's work folder, which goes with the export
    if (rc != 0) return failAfterLock(qx::withCauseText(kCipherFailed, certificate));
    if (!copyInPieces(enciphered, target)) return failAfterLock(failed());
    return true;
}

}  // namespace qx::main
