// Invoice services: keys, the client lock, dates, files, settings, statement running and texts.
#include "qx/common/InvoiceCommon.h"
#include "qx/common/InvoiceSchema.h"

#include "qx/FileUtil.h"
#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/common/CommonClass.h"
#include "qx/common/DataModules.h"
#include "qx/common/InvoiceAccount.h"
#include "qx/common/InvoiceClientStore.h"
#include "qx/common/TaxpayerId.h"
#include "qx/ui/Dialogs.h"
#include "services/InvoiceInternal.h"
#include "qx/ReadBounds.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qx::common {

namespace {
// The one format used both for the CST_DATE stamps of key counters and for the lines of the
// invoice log.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

using invoice_detail::invoiceConnection;

// Writes the statement that failed, its values masked, to the owner-only log. Failures are
// ignored: they must not hide the database's message.
void logFailedStatement(const Statement *s) {
    // A null statement means no statement was running when the failure came, for instance a failed
    // commit, and nothing is written.
    if (!s) return;
    const QString path = TInvoiceCommonClass::ErrSqlLogPath();
    const QString folder = QFileInfo(path).absolutePath();
    // The log folder is created when missing and then limited to its owner, before any statement
    // text reaches it.
    if (!makePath(folder)) return;
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    // Each parameter gets one line of the form "  :NAME = ***". Only the names reach the file.
    QString text = s->sql + QLatin1Char('\n');
    for (auto it = s->params.cbegin(); it != s->params.cend(); ++it)
        text += QStringLiteral("  :%1 = ***\n").arg(it.key());
    const QByteArray data = text.toUtf8();
    // O_TRUNC keeps only the latest failure, and O_NOFOLLOW refuses a symbolic link at the log
    // path. The 0600 mode applies only when the file is created, so the fchmod below also tightens
    // a log that already existed.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    qsizetype done = 0;
    // write may take fewer bytes than asked, so the loop resumes at done. An error or a zero-byte
    // write ends it and leaves a shorter log.
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (n <= 0) break;
        done += n;
    }
    ::close(fd);
}

// Runs the statements in list order and returns 0, or -1 after logging and showing the first
// db::Error. current names the running statement for the log. Resetting it after the loop means a
// failing commit logs no statement.
int runList(db::Connection &conn, const std::vector<Statement> &list, bool inTransaction) {
    const Statement *current = nullptr;
    try {
        std::optional<db::Transaction> t;
        // The transaction is optional, so one loop serves both modes. Without it, the statements
        // that ran before a failure stay applied.
        if (inTransaction) t.emplace(conn);
        for (const Statement &s : list) {
            current = &s;
            db::Query q(conn, s.sql);
            bindAll(q, s.params);
            q.exec();
        }
        current = nullptr;
        if (t) t->commit();
        return 0;
    } catch (const db::Error &e) {
        // The transaction has rolled back on leaving its scope.
        logFailedStatement(current);
        ui::dialogs().error(databaseErrorText(e));
        return -1;
    }
}

// Stamps are stored in one form (batchStamp); the lock date is bound in that form.
const QString kStampOf = QStringLiteral("CUL_CURRENTUNLOCKDATE");
// This placeholder is spliced into statements that compare kStampOf. It is bound under the name
// LOCKDATE, without the colon, to batchStamp of the lock date.
const QString kLockDateParam = QStringLiteral(":LOCKDATE");
}  // namespace

// Escapes LIKE wildcards so the text matches literally inside a contains pattern, using the
// backslash that CreateSQLStr declares as escape. The backslash is doubled first; otherwise the
// escapes added for % and _ would be doubled too. Example: "5%_a" becomes "%5\%\_a%".
QString likeContains(const QString &text) {
    QString t = text;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('%'), QStringLiteral("\\%"));
    t.replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + t + QLatin1Char('%');
}

// A replaceable time source. When it is empty, now() falls back to the system clock.
std::function<QDateTime()> TInvoiceCommonClass::clock;

// Setting clock fixes every time these services take through now(): key counter stamps, deletion
// file names, log lines and the month count.
QDateTime TInvoiceCommonClass::now() { return clock ? clock() : QDateTime::currentDateTime(); }

// ---------------------------------------------------------------- the invoice database of a taxpayer

QString TInvoiceCommonClass::InvoiceDbPathOf(const QString &taxpayerId) {
    // An invalid taxpayer id gives an empty path, which the callers below treat as a refusal.
    if (!isValidTaxpayerId(taxpayerId)) return {};
    return invoiceDbPath(invoiceDbFileName(taxpayerId));
}

bool TInvoiceCommonClass::PointInvoiceDb(const QString &taxpayerId) {
    // Only names the file DM_DB is to connect to next. True does not mean the file exists or was
    // opened.
    if (!DM_DB || !isValidTaxpayerId(taxpayerId)) return false;
    DM_DB->AC_Sys_InvoiceBeforeConnect(invoiceDbFileName(taxpayerId));
    return true;
}

bool TInvoiceCommonClass::isHasDBFile(const QString &taxpayerId) {
    const QString path = InvoiceDbPathOf(taxpayerId);
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// The journal goes first. The database is then renamed aside before it is removed, so the real
// path is free even when the removal fails. A database already gone counts as success.
bool TInvoiceCommonClass::RemoveMadeInvoiceDb(const QString &path) {
    // A journal left beside the next run's fresh copy would be played into it.
    if (!removeFile(path + QStringLiteral("-journal"))) return false;
    if (!QFileInfo::exists(path)) return true;
    const QString aside = path + QStringLiteral(".undone");
    if (!renameFile(path, aside)) return false;
    // The copy set aside is no taxpayer's database, and the next undo replaces it: a refused
    // removal of it loses nothing.
    if (!removeFile(aside)) clearLastWriteCause();
    return true;
}

// Only a database that invoiceDbUnmade reports as unmade is removed. A missing file counts as
// success. The inner block closes the connection before the file is moved.
bool TInvoiceCommonClass::TakeAwayUnmadeInvoiceDb(const QString &taxpayerId) {
    const QString path = InvoiceDbPathOf(taxpayerId);
    if (path.isEmpty()) return false;
    if (!QFileInfo(path).isFile()) return true;
    bool unmade = false;
    {
        db::Connection left;
        applyConnectionSettings();
        left.open(path, invoiceDbKey());
        unmade = invoiceDbUnmade(left);
    }
    return !unmade || RemoveMadeInvoiceDb(path);
}

// Failed means an invalid id or a leftover unmade database that could not be cleared. Present
// means a database already exists. NoTemplate means the empty template is missing. Made means the
// template was copied, to madePath when one is given, otherwise to the taxpayer's path.
TInvoiceCommonClass::MadeInvoiceDb TInvoiceCommonClass::MakeInvoiceDb(const QString &taxpayerId,
                                                                     const QString &madePath) {
    const QString path = InvoiceDbPathOf(taxpayerId);
    if (path.isEmpty() || !TakeAwayUnmadeInvoiceDb(taxpayerId)) return MadeInvoiceDb::Failed;
    if (QFileInfo(path).isFile()) return MadeInvoiceDb::Present;
    if (!QFileInfo(emptyInvoiceDbPath()).isFile()) return MadeInvoiceDb::NoTemplate;
    // Clears the cause, so a Failed result reports this copy's cause rather than an older one.
    qx::clearLastWriteCause();
    return PCopyFile(emptyInvoiceDbPath(), madePath.isEmpty() ? path : madePath) == 1 ? MadeInvoiceDb::Made
                                                                                      : MadeInvoiceDb::Failed;
}

// Moves the database, never deletes it, to DB/Tax_Invoice_<id>_<yyyyMMddHHmmss>_<user>.DEL; a
// missing database counts as done. The connection is closed first. A file already at the target is
// removed so the rename can succeed, so two deletions by one user in the same second keep only the
// later one.
bool TInvoiceCommonClass::DelInvoiceData(const QString &taxpayerId, const QString &userName) {
    const QString path = InvoiceDbPathOf(taxpayerId);
    if (path.isEmpty()) return false;
    if (!QFileInfo::exists(path)) return true;
    // The user name becomes part of a file name: it must stay inside DB/.
    if (!isSafeFileName(userName)) return false;
    if (DM_DB) DM_DB->closeAC_Sys_Invoice();
    const QString target = programPath(QStringLiteral("DB/Tax_Invoice_%1_%2_%3.DEL")
                                           .arg(taxpayerId, DtFmtToLockStr(now()), userName));
    // Through the file layer: a refusal of the system leaves its cause for the operator's message.
    if (!removeFile(target)) return false;
    return renameFile(path, target);
}

// The file name is joined under the program folder. A name safeJoin refuses gives false without
// any open being tried.
bool TInvoiceCommonClass::AC_conn(db::Connection &conn, const QString &fileName, const QString &password) {
    const auto path = safeJoin(programFolder(), fileName);
    if (!path) return false;
    try {
        conn.open(*path, password);
        return true;
    } catch (const db::Error &) {
        // caught: false answers that the database did not open
        return false;
    }
}

// ---------------------------------------------------------------- keys, times and the lock

QString TInvoiceCommonClass::fGetKey_ID(db::Connection &conn, const QString &name) {
    // count 1 always yields exactly one key or throws, so constFirst never meets an empty list.
    return fGetKey_IDs(conn, name, 1).constFirst();
}

// The counter named name holds the next free value. It is advanced by count, and the reserved
// values come back as 15-digit zero-padded keys. Example: stored "41", count 3 leaves "44" and
// returns 000000000000041 to 000000000000043. A count below 1 returns an empty list without
// touching the database, and every failure is thrown, not returned.
QStringList TInvoiceCommonClass::fGetKey_IDs(db::Connection &conn, const QString &name, int count) {
    if (count < 1) return {};
    db::Transaction t(conn);  // a savepoint inside the caller's transaction
    db::Query read(conn, QStringLiteral("select CST_VALUE from CN_SYSPARAM where CST_NAME=:NAME"));
    read.bind(QStringLiteral("NAME"), name).open();
    if (read.eof()) throw db::Error(QStringLiteral("key counter %1 is missing").arg(name));
    const QString stored = read.text(QStringLiteral("CST_VALUE"));
    bool ok = false;
    const qint64 value = stored.trimmed().toLongLong(&ok);
    // A non-numeric or negative counter is refused, so keys are never made from garbage.
    if (!ok || value < 0) throw db::Error(QStringLiteral("key counter %1 is not a number").arg(name));
    // The update only applies while CST_VALUE still equals the text that was read. If another
    // writer moved the counter in between, no row changes and the error below is thrown, so the
    // same keys are never handed out twice. OLD is the untrimmed stored text so it matches
    // exactly.
    db::Query write(conn, QStringLiteral("update CN_SYSPARAM set CST_VALUE=:NEXT, CST_DATE=:NOW "
                                         "where CST_NAME=:NAME and CST_VALUE=:OLD"));
    write.bind(QStringLiteral("NEXT"), QString::number(value + count))
        .bind(QStringLiteral("NOW"), now().toString(kDateTimeFormat))
        .bind(QStringLiteral("NAME"), name)
        .bind(QStringLiteral("OLD"), stored);
    if (write.exec() != 1) throw db::Error(QStringLiteral("key counter %1 could not be advanced").arg(name));
    t.commit();
    QStringList keys;
    keys.reserve(count);
    // The field width pads short values but never cuts longer ones, so a value beyond 15 digits
    // gives a longer key.
    for (int i = 0; i < count; ++i) keys << QStringLiteral("%1").arg(value + i, 15, 10, QLatin1Char('0'));
    return keys;
}

// Returns an invalid QDateTime when the counter is missing or its stamp cannot be read.
QDateTime TInvoiceCommonClass::fGetLastEditTime(db::Connection &conn, const QString &name) {
    db::Query q(conn, QStringLiteral("select CST_DATE from CN_SYSPARAM where CST_NAME=:NAME"));
    q.bind(QStringLiteral("NAME"), name).open();
    if (q.eof()) return {};
    return StrToDateTimeX(q.text(QStringLiteral("CST_DATE")));
}

// With no lock row it returns -1 and leaves rec as it was. Otherwise it allocates rec when null,
// overwrites it with the row and returns 1.
int TInvoiceCommonClass::GetClientLOCKINVOICE(db::Connection &conn, std::unique_ptr<R_LOCKINVOICE> &rec) {
    std::optional<R_LOCKINVOICE> row = InvoiceClientStore(conn).lock();
    if (!row) return -1;
    if (!rec) rec = std::make_unique<R_LOCKINVOICE>();
    *rec = std::move(*row);
    return 1;
}

// date is left unchanged unless the table holds exactly one row.
void TInvoiceCommonClass::GetCurrentUnlockDate(QString &date) {
    db::Query q(invoiceConnection(), QStringLiteral("select CUL_CURRENTUNLOCKDATE from CN_LOCKINVOICE"));
    q.open();
    if (q.rowCount() == 1) date = q.text(QStringLiteral("CUL_CURRENTUNLOCKDATE"));
}

int TInvoiceCommonClass::updateUnlockDate() { return updateUnlockDate(invoiceConnection()); }

// Marks status '1' on every row whose unlock date equals that of the first row in rowid order.
// ifnull lets a null stored date compare as empty. It returns 0 both with and without rows;
// database errors are thrown to the caller.
int TInvoiceCommonClass::updateUnlockDate(db::Connection &conn) {
    db::Query read(conn, QStringLiteral("select CUL_CURRENTUNLOCKDATE from CN_LOCKINVOICE order by rowid"));
    read.open();
    if (read.eof()) return 0;
    db::Query q(conn, QStringLiteral("update CN_LOCKINVOICE set CNLI_UNLOCKSTATUS='1' "
                                     "where ifnull(CUL_CURRENTUNLOCKDATE, '')=:CUL_CURRENTUNLOCKDATE"));
    q.bind(QStringLiteral("CUL_CURRENTUNLOCKDATE"), read.text(QStringLiteral("CUL_CURRENTUNLOCKDATE"))).exec();
    return 0;
}

// When the lock is saved, the refusal comes back unchanged. When saving throws, a line saying the
// client lock state could not be saved is appended, together with the database's cause.
QString TInvoiceCommonClass::lockAfterDeadline(db::Connection &conn, const QString &refusal) {
    try {
        updateUnlockDate(conn);
        return refusal;
    } catch (const db::Error &e) {
        return db::withCause(refusal + QStringLiteral("\n客户端锁定状态未能保存！"), e);
    }
}

// Counts the rows for this invoice whose stamp is not the batch stamp of lockDate, so an invoice
// stamped with this batch gives 0.
int TInvoiceCommonClass::IfNotCurLockDate(const QString &invoiceCode, const QString &number,
                                          const QString &lockDate) {
    // An invoice without a stamp belongs to an earlier batch as well.
    db::Query q(invoiceConnection(),
                QStringLiteral("select count(*) from CN_UPINVOICEINFO where ZIC_INVOICECODE=:CODE and "
                               "CUL_STARTNUM=:NUMBER and (CUL_CURRENTUNLOCKDATE is null or ") +
                    kStampOf + QStringLiteral("<>") + kLockDateParam + QStringLiteral(")"));
    q.bind(QStringLiteral("CODE"), invoiceCode)
        .bind(QStringLiteral("NUMBER"), number)
        .bind(QStringLiteral("LOCKDATE"), batchStamp(lockDate));
    return static_cast<int>(q.scalar().toLongLong());
}

// Kind 4 selects type '0' invoices outside the lockDate batch, and kind 5 selects patch invoices
// inside it. Any other kind returns an empty Statement with no SQL, which the caller must check.
// Non-empty code and number add contains filters, with wildcards escaped.
Statement TInvoiceCommonClass::CreateSQLStr(const QString &invoiceCode, const QString &number, int kind,
                                            const QString &lockDate) {
    Statement s;
    if (kind == 4) {
        s.sql = QStringLiteral("select * from CN_UPINVOICEINFO where CUL_INVOICETYPE='0' and "
                               "(CUL_CURRENTUNLOCKDATE is null or ") +
                kStampOf + QStringLiteral("<>") + kLockDateParam + QStringLiteral(")");
    } else if (kind == 5) {
        s.sql = QStringLiteral("select * from CN_UPINVOICEINFO where CUL_IFPATCHINVOICE='1' and ") + kStampOf +
                QStringLiteral("=") + kLockDateParam;
    } else {
        return s;
    }
    s.params.insert(QStringLiteral("LOCKDATE"), batchStamp(lockDate));
    if (!invoiceCode.isEmpty()) {
        s.sql += QStringLiteral(" and ZIC_INVOICECODE like :CODE escape '\\'");
        s.params.insert(QStringLiteral("CODE"), likeContains(invoiceCode));
    }
    if (!number.isEmpty()) {
        s.sql += QStringLiteral(" and CUL_STARTNUM like :NUMBER escape '\\'");
        s.params.insert(QStringLiteral("NUMBER"), likeContains(number));
    }
    return s;
}

// Turns yyyyMMdd[HHmmss] into yyyy-MM-dd[ HH:mm:ss]. Fewer than 8 characters give an empty string,
// 8 to 13 give only the date, and the characters are cut by position without any digit check.
QString TInvoiceCommonClass::LockStrToDtFmt(const QString &text) {
    const QString t = text.trimmed();
    if (t.size() < 8) return {};
    QString out = t.left(4) + QLatin1Char('-') + t.mid(4, 2) + QLatin1Char('-') + t.mid(6, 2);
    if (t.size() >= 14)
        out += QLatin1Char(' ') + t.mid(8, 2) + QLatin1Char(':') + t.mid(10, 2) + QLatin1Char(':') + t.mid(12, 2);
    return out;
}

// Gives the 14-character form that LockStrToDtFmt reads back into date and time.
QString TInvoiceCommonClass::DtFmtToLockStr(const QDateTime &dt) { return dt.toString(QStringLiteral("yyyyMMddHHmmss")); }

// Joins the first three dash-separated parts with their spaces trimmed, so " a - b - c - d" gives
// "a-b-c". With fewer than three parts the trimmed text comes back unchanged. Nothing is padded.
QString TInvoiceCommonClass::StrToDtFmt(const QString &text) {
    const QStringList parts = text.trimmed().split(QLatin1Char('-'));
    if (parts.size() < 3) return text.trimmed();
    return parts[0].trimmed() + QLatin1Char('-') + parts[1].trimmed() + QLatin1Char('-') + parts[2].trimmed();
}

// Accepts yyyy-M-d with "-", "/" or "." separators and an optional time, whose seconds and up to
// three fraction digits may be left out, or the compact 8- or 14-digit form. A date or time
// outside the calendar gives an invalid QDateTime.
QDateTime TInvoiceCommonClass::StrToDateTimeX(const QString &text) {
    const QString t = text.trimmed();
    static const QRegularExpression isoLike(
        QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(?:[ T](\\d{1,2}):(\\d{1,2})(?::(\\d{1,2})(?:\\.(\\d{1,3}))?)?)?$"));
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:(\\d{2})(\\d{2})(\\d{2}))?$"));
    QRegularExpressionMatch m = isoLike.match(t);
    if (!m.hasMatch()) m = compact.match(t);
    if (!m.hasMatch()) return {};
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) return {};
    QTime time(0, 0);
    if (!m.captured(4).isEmpty()) {
        const QString frac = m.captured(7);  // empty when absent
        // The fraction is read as milliseconds by padding on the right: ".5" gives 500 and ".05"
        // gives 50.
        const int ms = frac.isEmpty() ? 0 : frac.leftJustified(3, QLatin1Char('0')).toInt();
        // Missing seconds capture as empty, and toInt turns that into 0.
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(), ms);
        if (!time.isValid()) return {};
    }
    return QDateTime(d, time);
}

// ---------------------------------------------------------------- stock shortcuts

int TInvoiceCommonClass::InvoiceAcountOut(const QString &kind, const QString &invoiceCode, const QString &number,
                                          const QString &text) {
    // Takes a single invoice out of stock: the range starts and ends at number with a count of 1.
    T_InvoiceAccount account(invoiceConnection());
    return account.f_accountout(kind, invoiceCode, number, number, 1, text, QStringLiteral("0"), 0, 1);
}

int TInvoiceCommonClass::InvocieAcountIn(const QString &kind, const QString &invoiceCode, const QString &number,
                                         const QString &text) {
    T_InvoiceAccount account(invoiceConnection());
    return account.f_accountin(kind, invoiceCode, number, number, 1, text, QStringLiteral("0"), 0, 1);
}

// ---------------------------------------------------------------- files and settings

int TInvoiceCommonClass::PCopyFile(const QString &source, const QString &target, qint64 maxBytes,
                                   const std::function<void()> &afterPiece) {
    // Every refusal leaves its cause in lastWriteCause() for the caller's message.
    const auto tooLarge = [] {
        setLastWriteCause(WriteCause::TooLarge);
        return 0;
    };
    FileReader in(source);
    if (!in.open()) return 0;
    // A file beyond the bound is refused before a byte of it is read; one that grows while it is
    // copied, as soon as the bound is passed.
    if (maxBytes >= 0 && in.size() > maxBytes) return tooLarge();
    FileWriter out(target);
    if (!out.open()) return 0;
    // Copied a piece at a time: a large file never sits in memory whole.
    constexpr qint64 kPiece = 1024 * 1024;
    // One buffer is allocated and reused for every piece.
    QByteArray piece(kPiece, Qt::Uninitialized);
    qint64 copied = 0;
    while (true) {
        const qint64 n = in.read(piece.data(), kPiece);
        if (n < 0) return 0;
        if (n == 0) break;
        copied += n;
        if (maxBytes >= 0 && copied > maxBytes) return tooLarge();
        // fromRawData wraps the first n bytes without a copy. The last piece is usually shorter
        // than kPiece.
        if (!out.write(QByteArray::fromRawData(piece.constData(), n))) return 0;
        if (afterPiece) afterPiece();
    }
    return out.commit() ? 1 : 0;
}

bool TInvoiceCommonClass::RegisterOCX(const QString &) {
    // The spreadsheet control is our own widget, linked into the program: there is no component to
    // register with the system on this platform, so registering always succeeds and does nothing.
    return true;
}

QString TInvoiceCommonClass::fsGetCurrentVersion(const QString &iniPath) {
    return TCommonClass::fsGetCurrentVersion(iniPath);
}

// Reads from DM_DB's own connection, not from the invoice database. Empty when DM_DB is missing or
// no row exists.
QString TInvoiceCommonClass::GetServerAdress() {
    if (!DM_DB) return {};
    db::Query q(DM_DB->AC_CON(), QStringLiteral("select CST_VALUE from C_SYSPARA where CST_NAME=:NAME"));
    q.bind(QStringLiteral("NAME"), QStringLiteral("serveraddress")).open();
    return q.eof() ? QString() : q.text(QStringLiteral("CST_VALUE"));
}

QString TInvoiceCommonClass::GetSystemSetInfo(const QString &name) { return ReadSystemSetInfo(invoiceConnection(), name); }

QString TInvoiceCommonClass::GetSystemSetInfo(db::Connection &conn, const QString &name) {
    return ReadSystemSetInfo(conn, name);
}

// When a name occurs more than once, the row with the lowest rowid wins.
QString TInvoiceCommonClass::ReadSystemSetInfo(db::Connection &conn, const QString &name) {
    db::Query q(conn, QStringLiteral("select DS_VALUE from CN_SYSTEMSETINFO where DS_NAME=:NAME order by rowid"));
    q.bind(QStringLiteral("NAME"), name).open();
    return q.eof() ? QString() : q.text(QStringLiteral("DS_VALUE"));
}

// The inner overload already catches statement errors. This catch covers a db::Error raised while
// the connection is being obtained.
bool TInvoiceCommonClass::SetSystemSetInfo(const QString &name, const QString &value) {
    try {
        return SetSystemSetInfo(invoiceConnection(), name, value);
    } catch (const db::Error &) {
        // caught: false fails the setting's write; its cause stays in lastWriteCause for the caller's message
        return false;
    }
}

bool TInvoiceCommonClass::SetSystemSetInfo(db::Connection &conn, const QString &name, const QString &value) {
    try {
        // Delete and insert together: the setting is never missing, and a failed insert keeps the old one.
        db::Transaction t(conn);
        db::Query del(conn, QStringLiteral("delete from CN_SYSTEMSETINFO where DS_NAME=:NAME"));
        del.bind(QStringLiteral("NAME"), name).exec();
        db::Query ins(conn, QStringLiteral("insert into CN_SYSTEMSETINFO (DS_NAME, DS_VALUE) values (:NAME, :VALUE)"));
        ins.bind(QStringLiteral("NAME"), name).bind(QStringLiteral("VALUE"), value).exec();
        t.commit();
        return true;
    } catch (const db::Error &) {
        // caught: false fails the setting's write; its cause stays in lastWriteCause for the caller's message
        return false;
    }
}

// ---------------------------------------------------------------- statement running

int TInvoiceCommonClass::ADO_Q(db::Query &q, int mode) {
    if (mode == 1) {
        q.open();
        return q.rowCount();
    }
    try {
        q.exec();
        return 0;
    } catch (const db::Error &e) {
        ui::dialogs().showMessage(databaseErrorText(e));
        return -1;
    }
}

// True when the query yields at least one row. Database errors are thrown, not shown.
bool TInvoiceCommonClass::CC(db::Query &q) { return ADO_Q(q, 1) > 0; }

bool TInvoiceCommonClass::CC(db::Connection &conn, const QString &sql, const QVariantMap &params) {
    db::Query q(conn, sql);
    bindAll(q, params);
    return CC(q);
}

// Runs on the shared invoice connection. A failure is shown to the user and returns false.
bool TInvoiceCommonClass::ExecSQL(const QString &sql, const QVariantMap &params) {
    try {
        db::Query q(invoiceConnection(), sql);
        bindAll(q, params);
        q.exec();
        return true;
    } catch (const db::Error &e) {
        ui::dialogs().error(databaseErrorText(e));
        return false;
    }
}

// runList catches statement errors itself. This catch covers a db::Error raised while the
// connection is being obtained.
int TInvoiceCommonClass::ExecSQLList(const std::vector<Statement> &list) {
    try {
        return ExecSQLList(invoiceConnection(), list);
    } catch (const db::Error &e) {
        ui::dialogs().error(databaseErrorText(e));
        return -1;
    }
}

int TInvoiceCommonClass::ExecSQLListNoTran(const std::vector<Statement> &list) {
    try {
        return ExecSQLListNoTran(invoiceConnection(), list);
    } catch (const db::Error &e) {
        ui::dialogs().error(databaseErrorText(e));
        return -1;
    }
}

int TInvoiceCommonClass::ExecSQLList(db::Connection &conn, const std::vector<Statement> &list) {
    return runList(conn, list, true);
}

int TInvoiceCommonClass::ExecSQLListNoTran(db::Connection &conn, const std::vector<Statement> &list) {
    return runList(conn, list, false);
}

QString TInvoiceCommonClass::ErrSqlLogPath() { return programPath(QStringLiteral("log/errsql.txt")); }

bool TInvoiceCommonClass::SaveStrToTextFile(const QString &text, const QString &path) {
    return writeFileAtomic(path, text.toUtf8());
}

// A failed read or a file over the LogText bound gives an empty string, the same as an empty file.
QString TInvoiceCommonClass::LoadStrFromTextFile(const QString &path) {
    QByteArray data;
    if (!readFile(path, bounds::LogText, data)) return {};
    return QString::fromUtf8(data);
}

// Appends a line of the form "time:text" with no size limit. If the log cannot be opened, the text
// is dropped without notice.
void TInvoiceCommonClass::PSetInvoiceLog(const QString &text) {
    QFile f(programPath(QStringLiteral("invoicelog.log")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    f.write((now().toString(kDateTimeFormat) + QLatin1Char(':') + text + QLatin1Char('\n')).toUtf8());
}

// ---------------------------------------------------------------- texts

QString TInvoiceCommonClass::GetQYBH(const QString &name) { return name.left(8); }

// Takes up to 8 characters after the first "_": "AB_12345678xyz" gives "12345678". Without "_",
// indexOf gives -1, so the result is the same as GetQYBH.
QString TInvoiceCommonClass::GetQYBH1(const QString &name) { return name.mid(name.indexOf(QLatin1Char('_')) + 1, 8); }

// One trailing separator is dropped first, so "/x/y/" gives "y". A path with no separator at all
// gives an empty string, not the path.
QString TInvoiceCommonClass::GetLastNameFromDir(const QString &path) {
    // Paths chosen on this platform use "/", names from the bureau's files may use "\".
    QString p = path;
    if (p.endsWith(QLatin1Char('\\')) || p.endsWith(QLatin1Char('/'))) p.chop(1);
    const int i = std::max(p.lastIndexOf(QLatin1Char('\\')), p.lastIndexOf(QLatin1Char('/')));
    return i < 0 ? QString() : p.mid(i + 1);
}

// Reads "<n>|spt<rest>": "12|sptabc" returns 12 with rest "abc". A missing marker or a prefix that
// is not an integer returns -1 with rest cleared, which a real prefix of -1 cannot be told apart
// from.
int TInvoiceCommonClass::GetFlag(const QString &text, QString &rest) {
    const int i = text.indexOf(QStringLiteral("|spt"));
    if (i < 0) {
        rest.clear();
        return -1;
    }
    bool ok = false;
    const int n = text.left(i).trimmed().toInt(&ok);
    if (!ok) {
        rest.clear();
        return -1;
    }
    rest = text.mid(i + 4);
    return n;
}

// An empty search text leaves text unchanged.
void TInvoiceCommonClass::fReplaceStr(QString &text, const QString &searched, const QString &replacement) {
    if (!searched.isEmpty()) text.replace(searched, replacement);
}

// True when the trimmed text holds any character outside 0-9. An empty or all-space text gives
// false.
bool TInvoiceCommonClass::isHasSign(const QString &text) {
    for (QChar c : text.trimmed())
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return true;
    return false;
}

// "-" and "." are allowed anywhere and any number of times, so "1-2.3" gives false. No number
// format is checked.
bool TInvoiceCommonClass::isHasSignX(const QString &text) {
    for (QChar c : text.trimmed())
        if ((c < QLatin1Char('0') || c > QLatin1Char('9')) && c != QLatin1Char('-') && c != QLatin1Char('.'))
            return true;
    return false;
}

// True for any character outside ASCII, full-width forms included.
bool TInvoiceCommonClass::isHasSignQJZF(const QString &text) {
    for (QChar c : text.trimmed())
        if (c.unicode() >= 128) return true;
    return false;
}

// An empty sub gives false, although contains would find an empty string in any text.
bool TInvoiceCommonClass::IsHasSubStr(const QString &text, const QString &sub) {
    return !text.isEmpty() && !sub.isEmpty() && text.contains(sub);
}

bool TInvoiceCommonClass::IsHasInvalidStr(const QString &text) {
    // In this order; the first refused character the text holds is named. A "|" here is always
    // the bar itself: a double-byte character whose second byte happens to be 0x7C (as in "磡")
    // is one character of the text, never a "|".
    static const QChar refused[] = {QLatin1Char(','), QLatin1Char('\''), QLatin1Char('"'), QLatin1Char('|'),
                                    QLatin1Char('&'), QLatin1Char('^'), QChar(31), QChar(15), QChar(127)};
    // Only one message is shown, even when the text holds several refused characters.
    for (QChar c : refused) {
        if (!text.contains(c)) continue;
        ui::dialogs().showMessage(QStringLiteral("＂") + c + QStringLiteral("＂在本系统为非法字符!"));
        return true;
    }
    return false;
}

}  // namespace qx::common
