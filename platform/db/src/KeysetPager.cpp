#include "qx/db/KeysetPager.h"

#include <algorithm>
#include <deque>
#include <sqlite3.h>

namespace qx::db {

KeysetPager::KeysetPager(Connection &conn, const QString &table, const QString &key, const QString &condition,
                         const QVariantMap &params, int pageSize)
    : conn_(conn), params_(params), pageSize_(pageSize < 0 ? 0 : pageSize) {
    table_ = checkedTable(conn, table);
    key_ = checkedColumn(conn, table_, key);
    condition_ = condition.trimmed();
    const QString where = condition_.isEmpty() ? QString() : QStringLiteral(" where (%1)").arg(condition_);

    if (pageSize_ == 0) {
        rows_ = prepared(QStringLiteral("select count(*) from %1 t%2").arg(table_, where))->scalar().toLongLong();
        return;
    }
    // One pass over the keys in key order counts the rows and keeps every pageSize-th key: the
    // key that ends each page.
    auto keys = prepared(QStringLiteral("select t.%2 from %1 t%3 order by t.%2").arg(table_, key_, where));
    keys->openEvery(pageSize_, &rows_);
    for (keys->first(); !keys->eof(); keys->next()) ends_ << keys->value(0);
}

int KeysetPager::pageCount() const {
    if (rows_ == 0) return 0;
    if (pageSize_ == 0) return 1;
    return static_cast<int>((rows_ + pageSize_ - 1) / pageSize_);
}

std::unique_ptr<Query> KeysetPager::prepared(const QString &sql) const {
    auto q = std::make_unique<Query>(conn_, sql);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        if (q->parameterNames().contains(it.key(), Qt::CaseInsensitive)) q->bind(it.key(), it.value());
    return q;
}

Query &KeysetPager::pageStatement(bool first) const {
    // Statements of a database the connection has closed since are never run.
    if (preparedOn_ != conn_.handle()) {
        firstPage_.reset();
        pageAfter_.reset();
        preparedOn_ = conn_.handle();
    }
    std::unique_ptr<Query> &kept = first ? firstPage_ : pageAfter_;
    if (!kept) {
        QStringList parts;
        if (!condition_.isEmpty()) parts << QStringLiteral("(%1)").arg(condition_);
        if (!first) parts << QStringLiteral("t.%1 > :PAGE_AFTER").arg(key_);
        QString sql = QStringLiteral("select t.* from %1 t").arg(table_);
        if (!parts.isEmpty()) sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
        sql += QStringLiteral(" order by t.%1").arg(key_);
        if (pageSize_ > 0) sql += QStringLiteral(" limit %1").arg(pageSize_);
        kept = prepared(sql);
    }
    return *kept;
}

std::unique_ptr<Query> KeysetPager::page(int page) const {
    if (page < 1 || page > pageCount()) return nullptr;
    Query &q = pageStatement(page == 1);
    if (page > 1) q.bind(QStringLiteral("PAGE_AFTER"), ends_.at(page - 2));
    q.open();
    return q.takeRows();
}

namespace {

// The pagers kept for page-by-page callers, the most recently used first.
struct KeptPager {
    sqlite3 *handle = nullptr;
    QString table, key, condition;  // as the caller gave them
    QVariantMap params;
    int pageSize = 0;
    qint64 changes = 0;
    qint64 dataVersion = 0;
    std::unique_ptr<Query> versionQuery;
    std::unique_ptr<KeysetPager> pager;
};
constexpr size_t kKeptPagers = 8;
std::deque<KeptPager> &keptPagers() {
    static std::deque<KeptPager> kept;
    return kept;
}

}  // namespace

void forgetKeptPagers(sqlite3 *handle) {
    std::erase_if(keptPagers(), [&](const KeptPager &k) { return k.handle == handle; });
}

std::unique_ptr<Query> KeysetPager::keptPage(Connection &conn, const QString &table, const QString &key,
                                             const QString &condition, const QVariantMap &params, int pageSize,
                                             int page) {
    auto &kept = keptPagers();
    // Pagers of this connection from before it was closed or opened again are dropped, never used.
    std::erase_if(kept, [&](const KeptPager &k) { return &k.pager->conn_ == &conn && k.handle != conn.handle(); });
    // The check for other connections' changes and the page read under one lock of the database.
    const ReadTransaction snapshot(conn);
    const qint64 changes = sqlite3_total_changes(conn.handle());
    auto found = std::find_if(kept.begin(), kept.end(), [&](const KeptPager &k) {
        return k.handle == conn.handle() && k.pageSize == pageSize && k.table == table && k.key == key &&
               k.condition == condition && k.params == params;
    });
    if (found != kept.end()) {
        const qint64 version = found->versionQuery->scalar().toLongLong();
        if (found->changes != changes || found->dataVersion != version) {
            kept.erase(found);
            found = kept.end();
        }
    }
    if (found == kept.end()) {
        KeptPager entry;
        entry.handle = conn.handle();
        entry.table = table;
        entry.key = key;
        entry.condition = condition;
        entry.params = params;
        entry.pageSize = pageSize;
        entry.changes = changes;
        entry.versionQuery = std::make_unique<Query>(conn, QStringLiteral("PRAGMA data_version"));
        entry.dataVersion = entry.versionQuery->scalar().toLongLong();
        entry.pager = std::make_unique<KeysetPager>(conn, table, key, condition, params, pageSize);
        kept.push_front(std::move(entry));
        while (kept.size() > kKeptPagers) kept.pop_back();
        found = kept.begin();
    } else if (found != kept.begin()) {
        KeptPager entry = std::move(*found);
        kept.erase(found);
        kept.push_front(std::move(entry));
        found = kept.begin();
    }
    return found->pager->page(page);
}

}  // namespace qx::db
