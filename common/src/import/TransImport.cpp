// Import of the bureau's initialisation file <QYBH>_csh.dat into the taxpayer tables of the main
// database, and removal of a taxpayer's initialisation rows.
//
// The file is GBK text read line by line. Three kinds of content share it: numbered head lines,
// counted blocks of stamp-tax item lines opened by "[YHSHDSBXX]=n" / "[YHSHZSBXX]=n", and named
// INI sections. Everything is written in one transaction on AC_Sys, every value bound.
#include "import/InitFileImport.h"

#include "formats/LineSplit.h"
#include "qx/Gbk.h"
#include "qx/common/DataModules.h"
#include "qx/common/TaxpayerId.h"
#include "qx/db/Db.h"
#include "qx/ui/Dialogs.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <stdexcept>

namespace qx::common {

// ---------------------------------------------------------------- the file as read

namespace {

// A file the import refuses: rolled back, answered false; its text (the operator's words) says
// which refusal it was, for the message of the operation that imported it.
struct ImportFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Removes one pair of matching quotes around a value, double or single. For example, "abc" in
// double quotes gives abc. A text like 'abc" stays as it is, and so does a lone quote, because
// both ends must hold the same quote and the text needs at least two characters.
QString stripQuotes(const QString &v) {
    if (v.size() >= 2) {
        const QChar a = v.front();
        if ((a == QLatin1Char('"') || a == QLatin1Char('\'')) && v.back() == a) return v.mid(1, v.size() - 2);
    }
    return v;
}

}  // namespace

// Fills lines and sections from the file. On a read failure it returns false before touching
// sections, and the reader's reason is left in error.
bool TInitFileImport::InitFile::load(const QString &path, QString *error) {
    // A line ends at LF or CR LF. The file's size, the length of its lines (a taxpayer's name or
    // a section value is one line) and its bytes are checked as it is read.
    std::optional<QStringList> read = gbk::readLines(path, kMaxInitFileLines, gbk::FileUse::Import, error);
    if (!read) return false;
    lines = std::move(*read);

    // Named sections with the profile-file rules the bureau's files are written for: a section
    // runs from its "[name]" line to the next one; "key=value" lines with key and value trimmed
    // and one pair of surrounding quotes removed; ";" starts a comment line only at its start;
    // no limit of its own on a value (the line bound above holds). Lines before the first section
    // belong to none.
    sections.clear();
    // current is taken again after each push_back, because a push_back can move the sections
    // already stored. Key lines before the first header have no current and are dropped.
    Section *current = nullptr;
    for (const QString &raw : lines) {
        const QString t = raw.trimmed();
        // Any trimmed line starting with "[" opens a section, including the block headers
        // "[YHSHDSBXX]=n" of the item lines. "[PARTNER]" gives the name PARTNER, and "[PARTNER"
        // without "]" gives the same name.
        if (t.startsWith(QLatin1Char('['))) {
            const int close = t.indexOf(QLatin1Char(']'));
            sections.push_back({(close > 0 ? t.mid(1, close - 1) : t.mid(1)).trimmed(), {}});
            current = &sections.back();
            continue;
        }
        if (!current || t.isEmpty() || t.startsWith(QLatin1Char(';'))) continue;
        const int eq = t.indexOf(QLatin1Char('='));
        // eq <= 0 drops lines without "=" and lines that start with it, such as "=x". A line
        // "a=b=c" gives key a and value b=c, since only the first "=" splits.
        if (eq <= 0) continue;
        const QString key = t.left(eq).trimmed();
        if (key.isEmpty()) continue;
        current->entries.push_back({key, stripQuotes(t.mid(eq + 1).trimmed())});
    }
    return true;
}

// Looks a section up without regard to case. If two sections share a name, only the first is ever
// seen.
const TInitFileImport::InitFile::Section *TInitFileImport::InitFile::section(const QString &name) const {
    for (const Section &s : sections)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) return &s;
    return nullptr;
}

// The first entry of the key wins. A missing section, a missing key and an empty value all read as
// an empty text, so callers cannot tell them apart.
QString TInitFileImport::InitFile::value(const QString &sec, const QString &key) const {
    if (const Section *s = section(sec))
        for (const Entry &e : s->entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) return e.value;
    return {};
}

// Returns every value of the section in file order and ignores the keys, so list sections such as
// PARTNER may repeat a key or use any key.
QStringList TInitFileImport::InitFile::values(const QString &sec) const {
    QStringList out;
    if (const Section *s = section(sec))
        for (const Entry &e : s->entries) out << e.value;
    return out;
}

// ---------------------------------------------------------------- helpers

namespace {

// kQuestion is asked before an existing taxpayer's rows are replaced. kOrgError is the warning
// GetOrgInfo_DATA gives for a head-office kind that is not a number.
const QString kQuestion = QStringLiteral("该纳税人初始化信息已存在，是否重新导入初始化文件？");
const QString kOrgError = QStringLiteral("初始化数据导入错误,请在所在地税分局确认总分机构认定信息是否正确");

// Binds a value meant for a numeric column: a number as a number, an empty text as NULL, any
// other text as it stands.
QVariant numberOrText(const QString &v) {
    // Examples: " 12.5 " binds the double 12.5, a blank text binds NULL, and "12a" binds "12a"
    // exactly as given, untrimmed.
    const QString t = v.trimmed();
    if (t.isEmpty()) return QVariant();
    bool ok = false;
    const double d = t.toDouble(&ok);
    return ok ? QVariant(d) : QVariant(v);
}

// A date of the file ("yyyy-m-d", "yyyy/m/d" or "yyyy.m.d", a time after it ignored) as
// "YYYY-MM-DD"; a text that is not a date stops the import.
QString isoDate(const QString &text) {
    // The pattern takes a four-digit year and a one- or two-digit month and day, with any of the
    // three separators, even mixed. For example, "2019/3/7 10:05" gives "2019-03-07".
    static const QRegularExpression re(QStringLiteral("^\\s*(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})(\\s+\\d{1,2}:\\d{1,2}(:\\d{1,2})?)?\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch()) throw ImportFailure("初始化文件中的日期无效");
    // The captured groups are all digits, so toInt cannot fail here. "2019-2-30" matches the
    // pattern but fails isValid and throws.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid()) throw ImportFailure("初始化文件中的日期无效");
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// The block size after the first "=" of a block header.
int blockSize(const QString &line) {
    bool ok = false;
    // Example: "[YHSHDSBXX]=3" gives 3, while "[YHSHDSBXX]=x" stops the import. Callers pass only
    // lines holding "]=", so an "=" is always found. A negative count is accepted and opens no
    // item lines.
    const int n = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed().toInt(&ok, 10);
    if (!ok) throw ImportFailure("初始化文件中的条目数不是数字");
    return n;
}

// A taxpayer id that names rows of another list must be a valid one.
QString checkedTaxpayerId(const QString &id) {
    // Used for the ids in the MMBB_BIT and RD_YYS_ZEZS sections. A bad id throws and rolls the
    // whole import back.
    if (!isValidTaxpayerId(id)) throw ImportFailure("初始化文件中有无效的纳税人编号");
    return id;
}

// Every statement of the import and of DelCSH_DATA goes through this one connection, so all of it
// falls inside the transaction opened on it. DM_DB must be set, and both callers check that first.
db::Connection &sys() { return DM_DB->AC_Sys(); }

// Prepares the statement, binds every entry of params by name and runs it. A database failure is
// not returned as a value; it leaves the function as an exception and ends the import.
void exec(const QString &sql, const QVariantMap &params = {}) {
    db::Query q(sys(), sql);
    bindAll(q, params);
    q.exec();
}

// The members an import writes, kept so that a failed import leaves the context as it was.
struct ImportedMembers {
    // Copies of every ctx member the import may set, taken one for one.
    QString QYLX, QYBH, CYL, QYMC, SWDJZH, SDSSBFS, SDSYJBZ, SDSYJJE, YHSSBFS, CWBBLX, RtaxPayerDate, CWBBLX_NEW,
        GRDZHHHQYGRSDSLX, GRDZHHHQYGRSDSSRZE, GRDZHHHQYGRSDSYSSDL, TZZBZFYKCE, QYDZ, QYHYLB, QYDH, RtpDate,
        RTPLEVYTYPE, EXISTFZJG;
    int qysdssblx = 0;
    // StampHD and StampHZ hold one list per item column. They are copied element by element in
    // both directions because built-in arrays cannot be assigned whole.
    QStringList ESaleCodes, ESaleNames, StampHD[9], StampHZ[3];
    std::vector<TPartner> PartnerInfo;
    std::vector<TEnsure> EnsureInfo;
    std::vector<Torginfo> SubOrgs;
    Torginfo MainOrg;

    // Taken before the import changes anything, so each early return and failure path of
    // GetCSH_DATA can put back the exact previous state.
    explicit ImportedMembers(const TTrans &t)
        : QYLX(t.QYLX), QYBH(t.QYBH), CYL(t.CYL), QYMC(t.QYMC), SWDJZH(t.SWDJZH), SDSSBFS(t.SDSSBFS),
          SDSYJBZ(t.SDSYJBZ), SDSYJJE(t.SDSYJJE), YHSSBFS(t.YHSSBFS), CWBBLX(t.CWBBLX),
          RtaxPayerDate(t.RtaxPayerDate), CWBBLX_NEW(t.CWBBLX_NEW), GRDZHHHQYGRSDSLX(t.GRDZHHHQYGRSDSLX),
          GRDZHHHQYGRSDSSRZE(t.GRDZHHHQYGRSDSSRZE), GRDZHHHQYGRSDSYSSDL(t.GRDZHHHQYGRSDSYSSDL),
          TZZBZFYKCE(t.TZZBZFYKCE), QYDZ(t.QYDZ), QYHYLB(t.QYHYLB), QYDH(t.QYDH), RtpDate(t.RtpDate),
          RTPLEVYTYPE(t.RTPLEVYTYPE), EXISTFZJG(t.EXISTFZJG), qysdssblx(t.qysdssblx), ESaleCodes(t.ESaleCodes),
          ESaleNames(t.ESaleNames), PartnerInfo(t.PartnerInfo), EnsureInfo(t.EnsureInfo), SubOrgs(t.SubOrgs),
          MainOrg(t.MainOrg) {
        for (int i = 0; i < 9; ++i) StampHD[i] = t.StampHD[i];
        for (int i = 0; i < 3; ++i) StampHZ[i] = t.StampHZ[i];
    }

    // Writes every member back, lists and vectors included. This undoes both partial head values
    // and the item lists the import has filled.
    void restore(TTrans &t) const {
        t.QYLX = QYLX;
        t.QYBH = QYBH;
        t.CYL = CYL;
        t.QYMC = QYMC;
        t.SWDJZH = SWDJZH;
        t.SDSSBFS = SDSSBFS;
        t.SDSYJBZ = SDSYJBZ;
        t.SDSYJJE = SDSYJJE;
        t.YHSSBFS = YHSSBFS;
        t.CWBBLX = CWBBLX;
        t.RtaxPayerDate = RtaxPayerDate;
        t.CWBBLX_NEW = CWBBLX_NEW;
        t.GRDZHHHQYGRSDSLX = GRDZHHHQYGRSDSLX;
        t.GRDZHHHQYGRSDSSRZE = GRDZHHHQYGRSDSSRZE;
        t.GRDZHHHQYGRSDSYSSDL = GRDZHHHQYGRSDSYSSDL;
        t.TZZBZFYKCE = TZZBZFYKCE;
        t.QYDZ = QYDZ;
        t.QYHYLB = QYHYLB;
        t.QYDH = QYDH;
        t.RtpDate = RtpDate;
        t.RTPLEVYTYPE = RTPLEVYTYPE;
        t.EXISTFZJG = EXISTFZJG;
        t.qysdssblx = qysdssblx;
        t.ESaleCodes = ESaleCodes;
        t.ESaleNames = ESaleNames;
        for (int i = 0; i < 9; ++i) t.StampHD[i] = StampHD[i];
        for (int i = 0; i < 3; ++i) t.StampHZ[i] = StampHZ[i];
        t.PartnerInfo = PartnerInfo;
        t.EnsureInfo = EnsureInfo;
        t.SubOrgs = SubOrgs;
        t.MainOrg = MainOrg;
    }
};

}  // namespace

// ---------------------------------------------------------------- item lines

bool TInitFileImport::fnbGetYHSHDSBXXRec(const QString &line, TTrans::TYHSHDSBXX &rec) {
    // The nine fields of an assessed-item line, in their order in the file. The result is always
    // true.
    QString *const f[9] = {&rec.MS_TYPE,    &rec.MS_NAME,    &rec.MS_INITEM,   &rec.MS_INNAME, &rec.TST_INRATE,
                           &rec.MS_OUTITEM, &rec.MS_OUTNAME, &rec.TST_OUTRATE, &rec.DSI_BIT};
    detail::splitFields(line, f, 9, false);
    return true;
}

bool TInitFileImport::fnbGetYHSHZSBXXRec(const QString &line, TTrans::TYHSHZSBXX &rec) {
    // The three fields of an aggregated-item line, in file order. The result is likewise always
    // true.
    QString *const f[3] = {&rec.BTI_ID, &rec.BTI_NAME, &rec.DSI_BIT};
    detail::splitFields(line, f, 3, false);
    return true;
}

// ---------------------------------------------------------------- GetCSH_DATA

bool TInitFileImport::GetCSH_DATA(const QString &path) {
    // The snapshot is taken before clearItemLists runs, so a failed import restores the lists as
    // they were before they were emptied.
    const ImportedMembers before(ctx);
    ctx.clearItemLists();

    refusal_.clear();
    InitFile file;
    // DM_DB is checked before the file, so the database message wins when both are missing. These
    // refusals go to refusal_ for the caller, whereas a failed load warns the operator at once.
    if (!DM_DB || !QFileInfo(path).isFile()) {
        refusal_ = DM_DB ? QStringLiteral("初始化文件不存在") : QStringLiteral("数据库未打开");
        before.restore(ctx);
        return false;
    }
    if (QString refused; !file.load(path, &refused)) {
        ui::dialogs().warn(refused, ui::titleSystemInfo());
        before.restore(ctx);
        return false;
    }
    // The enterprise number is the file's second line; it names rows now and files later.
    ctx.QYBH = file.lines.size() > 1 ? file.lines[1] : QString();
    if (!isValidTaxpayerId(ctx.QYBH)) {
        refusal_ = QStringLiteral("初始化文件的纳税人编号无效");
        before.restore(ctx);
        return false;
    }

    bool committed = false;
    try {
        // An existing taxpayer is replaced only when the operator agrees; the question comes
        // before the transaction so that no write lock is held while it waits for an answer.
        db::Query look(sys(), QStringLiteral("select RTP_ID from R_TAXPAYER where RTP_ID=:RTP_ID"));
        look.bind(QStringLiteral("RTP_ID"), ctx.QYBH);
        const bool exists = !look.open().isEmpty();
        // The default button is Yes. Answering No restores the snapshot and returns false with
        // refusal_ empty, since nothing has been written.
        if (exists && !ui::dialogs().askYesNo(kQuestion, ui::titleSystemInfo(), ui::Yes)) {
            before.restore(ctx);
            return false;
        }
        // From here the transaction is open. Leaving this block without commit, through a false
        // result or an exception, rolls back every write of the import.
        db::Transaction t(sys());
        // importFile returns false only after it has warned the operator itself, so refusal_ stays
        // empty on that path.
        if (importFile(file, exists)) {
            t.commit();
            committed = true;
        }
    } catch (const ImportFailure &e) {
        // caught: a refused file rolls the import back (the transaction's destructor); the caller says why.
        refusal_ = QString::fromUtf8(e.what());
        committed = false;
    } catch (const std::exception &) {
        // caught: a database error rolls the import back too; its cause is left in qx::lastWriteCause().
        committed = false;
    }
    if (!committed) before.restore(ctx);
    // True only after the commit. On every other path ctx is back to its state before the call.
    return committed;
}

// Earlier rows go first, so a reimport does not duplicate them. The taxpayer row is written before
// the head-line count is checked and before fOrgInfo_WriteDB updates that row. A short head part
// therefore still throws after the taxpayer write, and everything is rolled back.
bool TInitFileImport::importFile(const InitFile &file, bool exists) {
    if (exists) deleteEarlierRows();
    int head = 0;
    if (!importLines(file, head)) return false;
    readSections(file);
    takeSectionValues(file);
    writeTaxpayerRow(exists);
    if (head < 27) throw ImportFailure("初始化文件的基本信息行数不足");
    writeSplitDefaults();
    if (!GetOrgInfo_DATA(file)) {
        // A kind that is a number but none of the three: the reader said nothing of it.
        bool number = false;
        ctx.RTPLEVYTYPE.trimmed().toInt(&number, 10);
        if (number) throw ImportFailure("初始化文件的总分机构认定类型无效");
        return false;
    }
    fOrgInfo_WriteDB();
    return true;
}

void TInitFileImport::deleteEarlierRows() {
    // Clears the taxpayer's item, sale, partner, ensure and bit rows before they are read again.
    // R_TAXPAYER and U_USERS are kept, because writeTaxpayerRow updates the former and adds to the
    // latter only for a new taxpayer.
    const QVariantMap id{{QStringLiteral("RTP_ID"), ctx.QYBH}};
    for (const char *table : {"T_STAMP_HD", "T_STAMP_TOTAL", "T_ESALE", "R_PARTNER", "R_ENSURE", "R_ENTHDBITCOG"})
        exec(QStringLiteral("delete from %1 where RTP_ID=:RTP_ID").arg(QLatin1String(table)), id);
    // RD_YYS_ZEZS names the taxpayer in NSRBM rather than RTP_ID.
    exec(QStringLiteral("delete from RD_YYS_ZEZS where NSRBM=:RTP_ID"), id);
    // R_REALREG rows are removed only where the database has that table.
    if (sys().hasTable(QStringLiteral("R_REALREG")))
        exec(QStringLiteral("delete from R_REALREG where RTP_ID=:RTP_ID"), id);
}

// ---------------------------------------------------------------- head lines and item blocks

struct TInitFileImport::LineWalk {
    // The four statements are prepared once per walk and rebound for each row.
    db::Query insHD{sys(), QStringLiteral(
        "insert into T_STAMP_HD (RTP_ID,MS_TYPE,MS_NAME,MS_INITEM,MS_INNAME,TST_INRATE,MS_OUTITEM,MS_OUTNAME,"
        "TST_OUTRATE,DSI_BIT) values (:RTP_ID,:MS_TYPE,:MS_NAME,:MS_INITEM,:MS_INNAME,:TST_INRATE,:MS_OUTITEM,"
        ":MS_OUTNAME,:TST_OUTRATE,:DSI_BIT)")};
    db::Query insHZ{sys(), QStringLiteral(
        "insert into T_STAMP_TOTAL (RTP_ID,BTI_ID,BTI_NAME,DSI_BIT) values (:RTP_ID,:BTI_ID,:BTI_NAME,:DSI_BIT)")};
    db::Query insSale{sys(), QStringLiteral("insert into T_ESALE (RTP_ID,BTI_ID) values (:RTP_ID,:BTI_ID)")};
    db::Query nameSale{sys(), QStringLiteral("update T_ESALE set BTI_NAME=:BTI_NAME where DT_ID=:DT_ID")};

    // head counts the head lines taken so far and is the number takeHeadLine switches on.
    // hdSize/hdPos and hzSize/hzPos are the announced size of the open block and how many of its
    // lines have been used.
    int head = 0;    // head-line number
    int nameNo = 0;  // item-name number
    int hdSize = 0, hdPos = 0, hzSize = 0, hzPos = 0;
    TTrans::TYHSHDSBXX hd;
    TTrans::TYHSHZSBXX hz;
    std::vector<qint64> saleRows;  // DT_ID of each item-code row, in insertion order
};

bool TInitFileImport::importLines(const InitFile &file, int &headLines) {
    LineWalk w;
    for (const QString &line : file.lines) {
        // Headers are matched anywhere in the line and without regard to case, so "[yhshdsbxx]=2"
        // also opens a block.
        const QString upper = line.toUpper();
        if (upper.contains(QLatin1String("[YHSHDSBXX]="))) {
            w.hdSize = blockSize(line);
            w.hdPos = 0;
            continue;
        }
        // While an assessed block is open, every line is an item, even one holding an aggregated
        // header. An assessed header, checked just above, starts a new block at once. Example:
        // "[YHSHDSBXX]=2" makes the next two lines items, and the third is read as usual again.
        if (w.hdPos < w.hdSize) {
            ++w.hdPos;
            if (!importAssessedItem(w, line)) return false;
            continue;
        }
        if (upper.contains(QLatin1String("[YHSHZSBXX]="))) {
            w.hzSize = blockSize(line);
            w.hzPos = 0;
            continue;
        }
        // The hzSize > 0 test keeps a zero or negative count from taking any lines.
        if (w.hzSize > 0 && w.hzPos < w.hzSize) {
            ++w.hzPos;
            importAggregatedItem(w, line);
            continue;
        }
        takeHeadLine(w, line);
        ++w.head;
    }
    // A block that promises more lines than the file holds: the file was cut short.
    if (w.hdPos < w.hdSize || (w.hzSize > 0 && w.hzPos < w.hzSize)) throw ImportFailure("初始化文件不完整，条目少于所列数目");
    // headLines is set only when the walk finishes without a refusal.
    headLines = w.head;
    return true;
}

bool TInitFileImport::importAssessedItem(LineWalk &w, const QString &line) {
    // The assessed-item checks in their order, with the message of each.
    static const char *const kEmpty[10] = {
        "企业编码不能为空!",       "合同类型不能为空!",       "合同类型名称不能为空!",   "收入凭证项目代码不能为空!",
        "收入凭证项目名称不能为空!", "收入核定比例不能为空!",   "支出凭证项目代码不能为空!", "支出凭证项目名称不能为空!",
        "支出凭证项目比例不能为空!", "税率不能为空!"};

    // w.hd is reused for each item line of the walk.
    TTrans::TYHSHDSBXX &hd = w.hd;
    fnbGetYHSHDSBXXRec(line, hd);
    const QString checked[10] = {ctx.QYBH,      hd.MS_TYPE,    hd.MS_NAME,    hd.MS_INITEM,  hd.MS_INNAME,
                                 hd.TST_INRATE, hd.MS_OUTITEM, hd.MS_OUTNAME, hd.TST_OUTRATE, hd.DSI_BIT};
    // The first failed check warns and returns false, which ends the import and rolls back the
    // rows written so far. The check on QYBH cannot fail here, because GetCSH_DATA has already
    // validated the id.
    for (int i = 0; i < 10; ++i) {
        if (checked[i].trimmed().isEmpty()) {
            ui::dialogs().warn(QString::fromUtf8(kEmpty[i]));
            return false;
        }
    }
    // Only DSI_BIT goes through numberOrText; the other fields are bound as the text read.
    w.insHD.bind(QStringLiteral("RTP_ID"), ctx.QYBH)
        .bind(QStringLiteral("MS_TYPE"), hd.MS_TYPE)
        .bind(QStringLiteral("MS_NAME"), hd.MS_NAME)
        .bind(QStringLiteral("MS_INITEM"), hd.MS_INITEM)
        .bind(QStringLiteral("MS_INNAME"), hd.MS_INNAME)
        .bind(QStringLiteral("TST_INRATE"), hd.TST_INRATE)
        .bind(QStringLiteral("MS_OUTITEM"), hd.MS_OUTITEM)
        .bind(QStringLiteral("MS_OUTNAME"), hd.MS_OUTNAME)
        .bind(QStringLiteral("TST_OUTRATE"), hd.TST_OUTRATE)
        .bind(QStringLiteral("DSI_BIT"), numberOrText(hd.DSI_BIT))
        .exec();
    const QString values[9] = {hd.MS_TYPE,    hd.MS_NAME,    hd.MS_INITEM,   hd.MS_INNAME, hd.TST_INRATE,
                               hd.MS_OUTITEM, hd.MS_OUTNAME, hd.TST_OUTRATE, hd.DSI_BIT};
    // The lists are filled column by column: StampHD[k][n] is field k of the n-th item in file
    // order.
    for (int i = 0; i < 9; ++i) ctx.StampHD[i] << values[i];
    return true;
}

void TInitFileImport::importAggregatedItem(LineWalk &w, const QString &line) {
    TTrans::TYHSHZSBXX &hz = w.hz;
    fnbGetYHSHZSBXXRec(line, hz);
    w.insHZ.bind(QStringLiteral("RTP_ID"), ctx.QYBH)
        .bind(QStringLiteral("BTI_ID"), hz.BTI_ID)
        .bind(QStringLiteral("BTI_NAME"), hz.BTI_NAME)
        .bind(QStringLiteral("DSI_BIT"), numberOrText(hz.DSI_BIT))
        .exec();
    // Uses the same layout as StampHD, with three columns.
    ctx.StampHZ[0] << hz.BTI_ID;
    ctx.StampHZ[1] << hz.BTI_NAME;
    ctx.StampHZ[2] << hz.DSI_BIT;
}

void TInitFileImport::takeHeadLine(LineWalk &w, const QString &line) {
    // The number counts only head lines, not file lines. Block headers and item lines are skipped
    // by importLines and never reach this switch.
    switch (w.head) {
    case 0: ctx.QYLX = line; break;
    case 1:
        // The number the rows were named by must be the file's own.
        if (line != ctx.QYBH) throw ImportFailure("初始化文件的纳税人编号与第二行不一致");
        break;
    case 20: ctx.CYL = line; break;
    case 21: ctx.QYMC = line; break;
    case 22: ctx.SWDJZH = line; break;
    case 23: ctx.SDSSBFS = line; break;
    case 24: ctx.SDSYJBZ = line; break;
    case 25: ctx.SDSYJJE = line; break;
    case 26: ctx.YHSSBFS = line; break;
    default:
        if (w.head >= 2 && w.head <= 10) {
            // "00000000" stands as the whole line; other codes are bytes 3 to 10.
            const QString code = line.trimmed() == QLatin1String("00000000") ? line : gbk::mid(line, 2, 8);
            ctx.ESaleCodes << code;
            w.insSale.bind(QStringLiteral("RTP_ID"), ctx.QYBH).bind(QStringLiteral("BTI_ID"), code).exec();
            // Each code row's id is recorded right after its insert, so a later name line can
            // update that exact row.
            w.saleRows.push_back(sys().lastInsertRowId());
        } else if (w.head >= 11 && w.head <= 19) {
            // Every name is kept in ESaleNames, even one with no code row to name.
            ctx.ESaleNames << line;
            // The k-th name names the k-th code row of this import.
            if (w.nameNo < static_cast<int>(w.saleRows.size()))
                w.nameSale.bind(QStringLiteral("BTI_NAME"), line)
                    .bind(QStringLiteral("DT_ID"), w.saleRows[static_cast<size_t>(w.nameNo)])
                    .exec();
            // The counter moves on even when no row was updated, so later names keep their
            // positions.
            ++w.nameNo;
        }
        break;
    }
}

// ---------------------------------------------------------------- the taxpayer row

void TInitFileImport::readSections(const InitFile &file) {
    // All readers write their rows inside the import's transaction. The three code-table readers
    // empty their whole tables, for every taxpayer and not only this one.
    GetCSH_DATA_Partner(file);
    GetCSH_DATA_Ensure(file);
    GetCSH_DATA_Mmbb_Bit(file);
    GetCSH_DATA_b_deductitem_comparison(file);
    GetCSH_DATA_DM_CEZS_DSXM(file);
    GetCSH_DATA_B_DEDUCTITEM(file);
    GetCSH_DATA_RD_YYS_ZEZS(file);
}

void TInitFileImport::takeSectionValues(const InitFile &file) {
    // CWBBLX is always "0", and the registration date is the day of the import; neither comes from
    // the file.
    ctx.CWBBLX = QStringLiteral("0");
    ctx.RtaxPayerDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // When a section or key is absent, the setters receive empty text, as InitFile::value reads
    // it.
    ctx.SetCWBBLX_NEW(file.value(QStringLiteral("FINANCETABLE"), QStringLiteral("TABLETYPE")));
    ctx.SetGRDZHHHQYGRSDSLX(file.value(QStringLiteral("PERSONINVEST"), QStringLiteral("LEVYTYPE")));
    ctx.SetGRDZHHHQYGRSDSSRZE(file.value(QStringLiteral("PERSONINVEST"), QStringLiteral("RATION")));
    ctx.SetGRDZHHHQYGRSDSYSSDL(file.value(QStringLiteral("PERSONINVEST"), QStringLiteral("RATE")));
    ctx.SetTZZBZFYKCE(file.value(QStringLiteral("PERSONINVEST"), QStringLiteral("DEDUCTION")));
    ctx.SetQYDZ(file.value(QStringLiteral("RTPINFO"), QStringLiteral("RTPADDRESS")));
    ctx.SetQYHYLB(file.value(QStringLiteral("RTPINFO"), QStringLiteral("RTPINDUSTRYSORT")));
    ctx.SetQYDH(file.value(QStringLiteral("RTPINFO"), QStringLiteral("RTPBUSINESSTEL")));
    ctx.SetRtpDate(file.value(QStringLiteral("RTPINFO"), QStringLiteral("RTP_DATE")));
}

void TInitFileImport::writeTaxpayerRow(bool exists) {
    // One map serves both statements. The insert uses every entry, while the update uses RTP_ID
    // only in its where clause.
    const QVariantMap row{
        {QStringLiteral("RTP_FINTYPE"), ctx.QYLX},
        {QStringLiteral("RTP_ID"), ctx.QYBH},
        {QStringLiteral("IF_PURERATE"), ctx.CYL},
        {QStringLiteral("RTP_NAME"), ctx.QYMC},
        {QStringLiteral("RTP_IDENTIFYID"), ctx.SWDJZH},
        {QStringLiteral("D_ENTERTYPE"), ctx.SDSSBFS},
        {QStringLiteral("D_ENTERFLAG"), ctx.SDSYJBZ},
        {QStringLiteral("D_ENTERPRISUM"), numberOrText(ctx.SDSYJJE)},
        {QStringLiteral("M_STAMPFLAG"), ctx.YHSSBFS},
        {QStringLiteral("RTP_CWBBTYPE"), ctx.CWBBLX},
        {QStringLiteral("ZBTAX_DATE"), ctx.RtaxPayerDate},
        {QStringLiteral("RTP_CWBBTYPE_NEW"), ctx.CWBBLX_NEW},
        {QStringLiteral("RTP_QYDZ"), ctx.QYDZ},
        {QStringLiteral("RTP_QYHYLB"), ctx.QYHYLB},
        {QStringLiteral("RTP_QYDH"), ctx.QYDH},
        {QStringLiteral("RTP_GRDZHHHQYGRSDSLX"), ctx.GRDZHHHQYGRSDSLX},
        {QStringLiteral("RTP_RATION"), ctx.GRDZHHHQYGRSDSSRZE},
        {QStringLiteral("RTP_RATE"), ctx.GRDZHHHQYGRSDSYSSDL},
        {QStringLiteral("RTP_DEDUCTION"), ctx.TZZBZFYKCE},
        {QStringLiteral("Rtp_Date"), ctx.RtpDate},
    };
    if (!exists) {
        exec(QStringLiteral(
                 "insert into R_TAXPAYER (RTP_FINTYPE,RTP_ID,IF_PURERATE,RTP_NAME,RTP_IDENTIFYID,D_ENTERTYPE,D_ENTERFLAG,"
                 "D_ENTERPRISUM,M_STAMPFLAG,RTP_CWBBTYPE,ZBTAX_DATE,RTP_CWBBTYPE_NEW,RTP_QYDZ,RTP_QYHYLB,RTP_QYDH,"
                 "RTP_GRDZHHHQYGRSDSLX,RTP_RATION,RTP_RATE,RTP_DEDUCTION,Rtp_Date) values (:RTP_FINTYPE,:RTP_ID,"
                 ":IF_PURERATE,:RTP_NAME,:RTP_IDENTIFYID,:D_ENTERTYPE,:D_ENTERFLAG,:D_ENTERPRISUM,:M_STAMPFLAG,"
                 ":RTP_CWBBTYPE,:ZBTAX_DATE,:RTP_CWBBTYPE_NEW,:RTP_QYDZ,:RTP_QYHYLB,:RTP_QYDH,:RTP_GRDZHHHQYGRSDSLX,"
                 ":RTP_RATION,:RTP_RATE,:RTP_DEDUCTION,:Rtp_Date)"),
             row);
        // A new taxpayer also gets a U_USERS row for user admin. A reimport adds none, and
        // deleteEarlierRows leaves the existing row in place.
        exec(QStringLiteral("insert into U_USERS (U_USERNAME,RTP_ID) values ('admin',:RTP_ID)"),
             {{QStringLiteral("RTP_ID"), ctx.QYBH}});
    } else {
        exec(QStringLiteral(
                 "update R_TAXPAYER set RTP_FINTYPE=:RTP_FINTYPE,IF_PURERATE=:IF_PURERATE,RTP_NAME=:RTP_NAME,"
                 "RTP_IDENTIFYID=:RTP_IDENTIFYID,D_ENTERTYPE=:D_ENTERTYPE,D_ENTERFLAG=:D_ENTERFLAG,"
                 "D_ENTERPRISUM=:D_ENTERPRISUM,M_STAMPFLAG=:M_STAMPFLAG,RTP_CWBBTYPE=:RTP_CWBBTYPE,"
                 "ZBTAX_DATE=:ZBTAX_DATE,RTP_CWBBTYPE_NEW=:RTP_CWBBTYPE_NEW,RTP_QYDZ=:RTP_QYDZ,RTP_QYHYLB=:RTP_QYHYLB,"
                 "RTP_QYDH=:RTP_QYDH,RTP_GRDZHHHQYGRSDSLX=:RTP_GRDZHHHQYGRSDSLX,RTP_RATION=:RTP_RATION,"
                 "RTP_RATE=:RTP_RATE,RTP_DEDUCTION=:RTP_DEDUCTION,Rtp_Date=:Rtp_Date where RTP_ID=:RTP_ID"),
             row);
    }
}

void TInitFileImport::writeSplitDefaults() {
    // Inside the import's transaction so that a rollback takes them back too.
    static const char *const kDefaults[3][3] = {
        {"QYSDSYJ_ZJGYFTBL", "25", "企业所得税预缴:总机构应分摊的所得比例"},
        {"QYSDSYJ_ZYCZJZFPBL", "25", "企业所得税预缴:中央财政集中分配的所得比例"},
        {"QYSDSYJ_FJJGFTBL", "50", "企业所得税预缴:分机构分摊的比例"},
    };
    // Each default is inserted only where this taxpayer has no row of that name yet, so a reimport
    // leaves existing values unchanged. The values are stored as text, for example "25".
    for (const auto &d : kDefaults) {
        exec(QStringLiteral("insert into C_RTPSYSPARA (RTP_ID,CST_NAME,CST_VALUE,CST_MEMO) "
                            "select :RTP_ID,:CST_NAME,:CST_VALUE,:CST_MEMO where not exists "
                            "(select 1 from C_RTPSYSPARA where RTP_ID=:RTP_ID and CST_NAME=:CST_NAME)"),
             {{QStringLiteral("RTP_ID"), ctx.QYBH},
              {QStringLiteral("CST_NAME"), QString::fromUtf8(d[0])},
              {QStringLiteral("CST_VALUE"), QString::fromUtf8(d[1])},
              {QStringLiteral("CST_MEMO"), QString::fromUtf8(d[2])}});
    }
}

// ---------------------------------------------------------------- section readers

bool TInitFileImport::GetCSH_DATA_Partner(const InitFile &file) {
    // PartnerInfo mirrors the inserted rows in file order. It is emptied first, so a reimport does
    // not append to the old list.
    ctx.PartnerInfo.clear();
    db::Query ins(sys(), QStringLiteral(
        "insert into R_PARTNER (RTN_ID,RP_CERTTYPE,RP_CERTID,RP_NAME,RP_ALLOSCALE,RP_ADDRESS,RP_TEL,RTP_ID) "
        "values (:RTN_ID,:RP_CERTTYPE,:RP_CERTID,:RP_NAME,:RP_ALLOSCALE,:RP_ADDRESS,:RP_TEL,:RTP_ID)"));
    for (const QString &v : file.values(QStringLiteral("PARTNER"))) {
        // The fields are split on every comma. Example: "a,b,0.5,c,d" gives five fields with
        // RTN_ID and RP_CERTTYPE left empty, and a line of eight fields uses only its first seven.
        const QStringList f = v.split(QLatin1Char(','));
        // Five fields, or seven and more (the first seven): six or fewer than five are not a partner.
        if (f.size() < 5 || f.size() == 6) continue;
        TPartner p;
        // The file order is RP_CERTID, RP_NAME, RP_ALLOSCALE, RP_TEL, RP_ADDRESS, then RTN_ID and
        // RP_CERTTYPE. RP_TEL comes before RP_ADDRESS here, unlike the column list of the insert.
        p.RP_CERTID = f[0];
        p.RP_NAME = f[1];
        p.RP_ALLOSCALE = f[2];
        p.RP_TEL = f[3];
        p.RP_ADDRESS = f[4];
        if (f.size() >= 7) {
            p.RTN_ID = f[5];
            p.RP_CERTTYPE = f[6];
        }
        ins.bind(QStringLiteral("RTN_ID"), p.RTN_ID)
            .bind(QStringLiteral("RP_CERTTYPE"), p.RP_CERTTYPE)
            .bind(QStringLiteral("RP_CERTID"), p.RP_CERTID)
            .bind(QStringLiteral("RP_NAME"), p.RP_NAME)
            .bind(QStringLiteral("RP_ALLOSCALE"), p.RP_ALLOSCALE)
            .bind(QStringLiteral("RP_ADDRESS"), p.RP_ADDRESS)
            .bind(QStringLiteral("RP_TEL"), p.RP_TEL)
            .bind(QStringLiteral("RTP_ID"), ctx.QYBH)
            .exec();
        ctx.PartnerInfo.push_back(std::move(p));
    }
    return true;
}

bool TInitFileImport::GetCSH_DATA_Ensure(const InitFile &file) {
    // EnsureInfo mirrors the inserted rows and is emptied first, like PartnerInfo.
    ctx.EnsureInfo.clear();
    db::Query ins(sys(), QStringLiteral("insert into R_ENSURE (THRC_CJRID,THRC_BDATE,THRC_EDATE,derateTax,RTP_ID) "
                                        "values (:THRC_CJRID,:THRC_BDATE,:THRC_EDATE,:derateTax,:RTP_ID)"));
    for (const QString &v : file.values(QStringLiteral("ENSURE"))) {
        // The fields are THRC_CJRID, THRC_BDATE, THRC_EDATE and derateTax in that order. The dates
        // are bound as written, not through isoDate, and the row is named by QYBH rather than by a
        // field.
        const QStringList f = detail::splitRest(v, 4);
        TEnsure e{f[0], f[1], f[2], f[3], ctx.QYBH};
        ins.bind(QStringLiteral("THRC_CJRID"), e.THRC_CJRID)
            .bind(QStringLiteral("THRC_BDATE"), e.THRC_BDATE)
            .bind(QStringLiteral("THRC_EDATE"), e.THRC_EDATE)
            .bind(QStringLiteral("derateTax"), e.derateTax)
            .bind(QStringLiteral("RTP_ID"), e.RTP_ID)
            .exec();
        ctx.EnsureInfo.push_back(std::move(e));
    }
    return true;
}

bool TInitFileImport::GetCSH_DATA_Mmbb_Bit(const InitFile &file) {
    db::Query ins(sys(), QStringLiteral(
        "insert into R_ENTHDBITCOG (RTP_ID,MMBB_BIT1,MMBB_BIT2,MMBB_BIT3,TEBC_BEGDATE,TEBC_ENDDATE) "
        "values (:RTP_ID,:MMBB_BIT1,:MMBB_BIT2,:MMBB_BIT3,:TEBC_BEGDATE,:TEBC_ENDDATE)"));
    for (const QString &v : file.values(QStringLiteral("MMBB_BIT"))) {
        // The first field names the row's taxpayer and is checked. The last two are dates
        // normalised by isoDate, so "2020/1/5" is stored as "2020-01-05", and a bad date rolls
        // back the whole import.
        const QStringList f = detail::splitRest(v, 6);
        ins.bind(QStringLiteral("RTP_ID"), checkedTaxpayerId(f[0]))
            .bind(QStringLiteral("MMBB_BIT1"), f[1])
            .bind(QStringLiteral("MMBB_BIT2"), f[2])
            .bind(QStringLiteral("MMBB_BIT3"), f[3])
            .bind(QStringLiteral("TEBC_BEGDATE"), isoDate(f[4]))
            .bind(QStringLiteral("TEBC_ENDDATE"), isoDate(f[5]))
            .exec();
    }
    return true;
}

namespace {
// Replaces a whole code table by the pairs of a list section (the table is emptied even when the
// section is missing).
void replaceCodeTable(const TInitFileImport::InitFile &file, const QString &section, const QString &table,
                      const QString &col1, const QString &col2) {
    // The delete has no RTP_ID condition, so the table ends up holding only this file's pairs.
    // Table and column names are spliced into the statement text, and the callers pass fixed names
    // only.
    exec(QStringLiteral("delete from %1").arg(table));
    db::Query ins(sys(), QStringLiteral("insert into %1 (%2,%3) values (:A,:B)").arg(table, col1, col2));
    for (const QString &v : file.values(section)) {
        const QStringList f = detail::splitRest(v, 2);
        ins.bind(QStringLiteral("A"), f[0]).bind(QStringLiteral("B"), f[1]).exec();
    }
}
}  // namespace

bool TInitFileImport::GetCSH_DATA_b_deductitem_comparison(const InitFile &file) {
    // The section and the table share one name, as in the two readers below.
    replaceCodeTable(file, QStringLiteral("B_DEDUCTITEM_COMPARISON"), QStringLiteral("B_DEDUCTITEM_COMPARISON"),
                     QStringLiteral("DEBL_DEDUCTITEM"), QStringLiteral("BDI_ID"));
    return true;
}

bool TInitFileImport::GetCSH_DATA_DM_CEZS_DSXM(const InitFile &file) {
    replaceCodeTable(file, QStringLiteral("DM_CEZS_DSXM"), QStringLiteral("DM_CEZS_DSXM"), QStringLiteral("DSXM_DM"),
                     QStringLiteral("DSXM_MC"));
    return true;
}

bool TInitFileImport::GetCSH_DATA_B_DEDUCTITEM(const InitFile &file) {
    replaceCodeTable(file, QStringLiteral("B_DEDUCTITEM"), QStringLiteral("B_DEDUCTITEM"), QStringLiteral("BDI_ID"),
                     QStringLiteral("BDI_NAME"));
    return true;
}

bool TInitFileImport::GetCSH_DATA_RD_YYS_ZEZS(const InitFile &file) {
    // Appends rows without emptying the table. This taxpayer's earlier rows were already removed
    // by NSRBM in deleteEarlierRows, and each row's own id is checked.
    db::Query ins(sys(), QStringLiteral("insert into RD_YYS_ZEZS (NSRBM,CEZS_DSXM_DM,RD_ZSPM_DM) values (:A,:B,:C)"));
    for (const QString &v : file.values(QStringLiteral("RD_YYS_ZEZS"))) {
        const QStringList f = detail::splitRest(v, 3);
        ins.bind(QStringLiteral("A"), checkedTaxpayerId(f[0])).bind(QStringLiteral("B"), f[1]).bind(QStringLiteral("C"), f[2]).exec();
    }
    return true;
}

// ---------------------------------------------------------------- head office and branches

bool TInitFileImport::GetOrgInfo_DATA(const InitFile &file) {
    // MainOrg is reset on every call, while SubOrgs is replaced only when a MAININFO list is read.
    ctx.MainOrg = Torginfo{};
    ctx.RTPLEVYTYPE = file.value(QStringLiteral("MAINSUBINFO"), QStringLiteral("RTP_LEVYTYPE"));
    ctx.EXISTFZJG = file.value(QStringLiteral("MAINSUBINFO"), QStringLiteral("EXIST_FZJG"));
    const QString kind = ctx.RTPLEVYTYPE.trimmed();
    // An absent or blank kind is stored as "0". A non-numeric kind warns here and returns false,
    // and importFile then ends the import without a second message.
    if (!kind.isEmpty()) {
        bool ok = false;
        const int v = kind.toInt(&ok, 10);
        if (!ok) {
            ui::dialogs().warn(kOrgError);
            return false;
        }
        ctx.qysdssblx = v;
    } else {
        ctx.qysdssblx = 0;
        ctx.RTPLEVYTYPE = QStringLiteral("0");
    }
    // Only an EXIST_FZJG of exactly "01" brings in organisation data. Kind "1" fills SubOrgs from
    // every MAININFO value, and kind "2" takes the one MAINORGAN value into MainOrg.
    const bool crossRegion = ctx.EXISTFZJG == QLatin1String("01");
    if (ctx.RTPLEVYTYPE == QLatin1String("1") && crossRegion) {
        ctx.SubOrgs.clear();
        for (const QString &v : file.values(QStringLiteral("MAININFO"))) {
            const QStringList f = detail::splitRest(v, 2);
            ctx.SubOrgs.push_back({f[0], f[1]});
        }
    } else if (ctx.RTPLEVYTYPE == QLatin1String("2") && crossRegion) {
        const QStringList f = detail::splitRest(file.value(QStringLiteral("SUBINFO"), QStringLiteral("MAINORGAN")), 2);
        ctx.MainOrg = {f[0], f[1]};
    }
    // Example: kind "2" returns true whatever EXIST_FZJG holds. Kind "3" sets qysdssblx to 3 and
    // still returns false.
    return ctx.RTPLEVYTYPE == QLatin1String("0") || ctx.RTPLEVYTYPE == QLatin1String("1") || ctx.RTPLEVYTYPE == QLatin1String("2");
}

bool TInitFileImport::fOrgInfo_WriteDB() {
    try {
        const QVariantMap id{{QStringLiteral("RTP_ID"), ctx.QYBH}};
        // Both organisation tables are emptied for the taxpayer before writing, so rows from an
        // earlier kind do not remain. The update needs the R_TAXPAYER row that writeTaxpayerRow
        // wrote earlier in the same transaction.
        exec(QStringLiteral("Delete from R_TAXPAYER_MAINORGINFO where RTP_ID=:RTP_ID"), id);
        exec(QStringLiteral("Delete from R_TAXPAYER_SUBORGINFO where RTP_ID=:RTP_ID"), id);
        exec(QStringLiteral("UPDATE R_TAXPAYER SET RTP_LEVYTYPE=:RTP_LEVYTYPE,EXIST_FZJG=:EXIST_FZJG WHERE RTP_ID=:RTP_ID"),
             {{QStringLiteral("RTP_LEVYTYPE"), ctx.RTPLEVYTYPE}, {QStringLiteral("EXIST_FZJG"), ctx.EXISTFZJG},
              {QStringLiteral("RTP_ID"), ctx.QYBH}});
        const bool crossRegion = ctx.EXISTFZJG == QLatin1String("01");
        // Uses the same conditions as GetOrgInfo_DATA, so only the data read there is written.
        if (ctx.RTPLEVYTYPE == QLatin1String("1") && crossRegion) {
            db::Query ins(sys(), QStringLiteral("Insert into R_TAXPAYER_SUBORGINFO(RTP_ORGIDENTIFYID,RTP_ORGNAME,RTP_ID) "
                                                "values(:RTP_ORGIDENTIFYID,:RTP_ORGNAME,:RTP_ID)"));
            for (const Torginfo &o : ctx.SubOrgs)
                ins.bind(QStringLiteral("RTP_ORGIDENTIFYID"), o.RTP_ORGIDENTIFYID)
                    .bind(QStringLiteral("RTP_ORGNAME"), o.RTP_ORGNAME)
                    .bind(QStringLiteral("RTP_ID"), ctx.QYBH)
                    .exec();
        } else if (ctx.RTPLEVYTYPE == QLatin1String("2") && crossRegion) {
            // At most one MAINORGINFO row is written for the taxpayer.
            exec(QStringLiteral("Insert into R_TAXPAYER_MAINORGINFO(RTP_ORGIDENTIFYID,RTP_ORGNAME,RTP_ID) "
                                "values(:RTP_ORGIDENTIFYID,:RTP_ORGNAME,:RTP_ID)"),
                 {{QStringLiteral("RTP_ORGIDENTIFYID"), ctx.MainOrg.RTP_ORGIDENTIFYID},
                  {QStringLiteral("RTP_ORGNAME"), ctx.MainOrg.RTP_ORGNAME},
                  {QStringLiteral("RTP_ID"), ctx.QYBH}});
        }
    } catch (const db::Error &e) {
        // Rethrown with the method's name in front of the message, keeping the code and the system
        // error. The import's transaction is still rolled back by its caller.
        throw db::Error(QStringLiteral("初始化信息fOrgInfo_WriteDB:") + e.message(), e.code(), e.systemError());
    }
    return true;
}

// ---------------------------------------------------------------- DelCSH_DATA

bool TInitFileImport::DelCSH_DATA(const QString &taxpayerId) {
    // An empty id or a closed database fails at once, without writing anything.
    if (taxpayerId.isEmpty() || !DM_DB) return false;
    try {
        db::Transaction t(sys());
        const QVariantMap id{{QStringLiteral("RTP_ID"), taxpayerId}};
        // Removes the taxpayer row, its U_USERS row and its rows in the listed tables, all or none
        // within one transaction.
        for (const char *table : {"R_TAXPAYER", "T_STAMP_HD", "T_STAMP_TOTAL", "T_ESALE", "U_USERS", "R_PARTNER",
                                  "R_ENSURE", "R_ENTHDBITCOG"})
            exec(QStringLiteral("delete from %1 where RTP_ID=:RTP_ID").arg(QLatin1String(table)), id);
        // Uses NSRBM as the taxpayer column, as in deleteEarlierRows.
        exec(QStringLiteral("delete from RD_YYS_ZEZS where NSRBM=:RTP_ID"), id);
        // Commit is the last step. An exception before it leaves the transaction uncommitted, and
        // false is returned.
        t.commit();
        return true;
    } catch (const std::exception &) {
        // caught: false fails the removal; the caller says it
        return false;
    }
}

}  // namespace qx::common
