#include "qx/common/InvoiceSchema.h"

#include "qx/common/InvoiceCommon.h"

namespace qx::common {

QString batchStamp(const QString &dateText) {
    const QDateTime dt = TInvoiceCommonClass::StrToDateTimeX(dateText.trimmed());
    return dt.isValid() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : dateText.trimmed();
}

namespace {

struct StampedTable {
    const char *table;
    const char *key;
    const char *index;
};
// The tables whose rows carry a batch stamp, their keys and the index of their batch lists.
constexpr StampedTable kStamped[] = {
    {"CN_UPINVOICEINFO", "CUL_FILECODE", "IX_CN_UPINVOICEINFO_BATCH"},
    {"CN_UPINVOICEINFODK", "CULD_FILECODE", "IX_CN_UPINVOICEINFODK_BATCH"},
};

void normaliseStamps(db::Connection &conn, const QString &table) {
    db::Query stamps(conn, QStringLiteral("select distinct CUL_CURRENTUNLOCKDATE from %1 "
                                          "where CUL_CURRENTUNLOCKDATE is not null")
                               .arg(table));
    db::Query update(conn, QStringLiteral("update %1 set CUL_CURRENTUNLOCKDATE=:CANONICAL "
                                          "where CUL_CURRENTUNLOCKDATE=:STORED")
                               .arg(table));
    for (stamps.open(); !stamps.eof(); stamps.next()) {
        const QString stored = stamps.value(0).toString();
        const QString canonical = batchStamp(stored);
        if (canonical == stored) continue;
        update.bind(QStringLiteral("CANONICAL"), canonical).bind(QStringLiteral("STORED"), stored).exec();
    }
}

// The reversal list's pass: the issued invoices in key order, with every column its condition reads.
const QString kReversalIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS IX_CN_UPINVOICEINFO_REVERSAL ON CN_UPINVOICEINFO "
    "(CUL_INVOICETYPE, CUL_FILECODE, CUL_CURRENTUNLOCKDATE, CUL_MODELTYPE, ZIC_INVOICECODE, CUL_STARTNUM);");

// The issued-invoice query's counts and key range: a period's invoices with every column their
// default conditions and counts read, so that they read the index alone and not the invoices' rows.
const QString kQueryIndex = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS IX_CN_UPINVOICEINFO_QUERY ON CN_UPINVOICEINFO "
    "(CUL_INVOICEDATE, CUL_IFPATCHINVOICE, CUL_INVOICETYPE, ZIC_INVOICECODE, CUL_STARTNUM, CUL_FILECODE);");

}  // namespace

void upgradeInvoiceDatabase(db::Connection &conn) {
    db::Query version(conn, QStringLiteral("PRAGMA user_version"));
    const qint64 revision = version.scalar().toLongLong();
    if (revision >= kInvoiceSchemaRevision) return;
    db::Transaction tx(conn);
    if (revision < 1) {
        for (const StampedTable &s : kStamped) {
            const QString table = QString::fromLatin1(s.table);
            if (!conn.hasTable(table)) continue;
            normaliseStamps(conn, table);
            conn.execScript(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (CUL_CURRENTUNLOCKDATE, %3)")
                                .arg(QString::fromLatin1(s.index), table, QString::fromLatin1(s.key)));
        }
        // The indexes of the issued-invoice query, and the deduction limits the deduction entry reads.
        conn.execScript(QStringLiteral(
            "CREATE INDEX IF NOT EXISTS IX_CN_UPINVOICEINFO_DATE ON CN_UPINVOICEINFO (CUL_INVOICEDATE);"
            "CREATE INDEX IF NOT EXISTS IX_CN_UPINVOICEINFO_NUMBERDATE ON CN_UPINVOICEINFO "
            "(ZIC_INVOICECODE, CUL_STARTNUM, CUL_INVOICEDATE);"));
        if (!conn.hasTable(QStringLiteral("ZN_DEDUCTIONLIMITEDINFO")))
            conn.execScript(QStringLiteral(
                "CREATE TABLE ZN_DEDUCTIONLIMITEDINFO (TT_CODE TEXT COLLATE NOCASE, IT_CODE TEXT COLLATE NOCASE);"
                "CREATE INDEX IX_ZN_DEDUCTIONLIMITEDINFO_TT ON ZN_DEDUCTIONLIMITEDINFO (TT_CODE);"
                "INSERT INTO ZN_DEDUCTIONLIMITEDINFO (TT_CODE, IT_CODE) VALUES "
                "('10', '012'), ('10', '013'), ('11', '012'), ('11', '0235');"));
    }
    if (revision < 2) conn.execScript(kReversalIndex);
    if (revision < 3 && conn.hasTable(QStringLiteral("U_MENU"))) {
        // The declaration entry asks invoice operators for right "020": the rights form can grant
        // it only when it is a menu item.
        db::Query menu(conn, QStringLiteral("insert into U_MENU (U_MENUID, U_MENUNAME) select :ID, :NAME "
                                            "where not exists (select 1 from U_MENU where U_MENUID=:ID)"));
        menu.bind(QStringLiteral("ID"), QStringLiteral("020")).bind(QStringLiteral("NAME"), QStringLiteral("申报")).exec();
    }
    if (revision < 4) conn.execScript(kQueryIndex);
    conn.execScript(QStringLiteral("PRAGMA user_version=%1").arg(kInvoiceSchemaRevision));
    tx.commit();
}

}  // namespace qx::common
