#include "qx/db/KeysetPager.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <sqlite3.h>

namespace qx::db {

KeysetPager::KeysetPager(Connection &conn, const QString &table, const QString &key, const QString &condition,
                         const QVariantMap &params, int pageSize)
    : conn_(conn), params_(params), pageSize_(pageSize < 0 ? 0 : pageSize) {
    table_ = checkedTable(conn, table);
    key_ = checkedColumn(conn, table_, key);
    condition_ = condition.trimmed();
    if (!condition_.isEmpty()) where_ = QStringLiteral(" where (%1)").arg(condition_);
}

qint64 KeysetPager::rowCount() const {
    while (!countSome(std::numeric_limits<int>::max())) {
    }
    return rows_;
}

int KeysetPager::pageCount() const {
    const qint64 rows = rowCount();
    if (rows == 0) return 0;
    if (pageSize_ == 0) return 1;
    return static_cast<int>((rows + pageSize_ - 1) / pageSize_);
}

int KeysetPager::pagesSoFar() const {
    if (counted_) return pageCount();
    return pageSize_ == 0 ? 0 : static_cast<int>(rows_ / pageSize_);
}

bool KeysetPager::countSome(qint64 keys) const {
    if (counted_) return true;
    if (pageSize_ == 0) {
        // One page: only the number of rows is wanted.
        rows_ = prepared(QStringLiteral("select count(*) from %1 t%2").arg(table_, where_))->scalar().toLongLong();
        counted_ = true;
        return true;
    }
    // Whole pages at a time, so each stretch starts where a page starts and every pageSize-th key
    // it reads ends a page.
    const qint64 pages = std::max<qint64>(1, std::min<qint64>(keys / pageSize_, std::numeric_limits<int>::max() / pageSize_));
    const qint64 stretch = pages * pageSize_;
    Query &walk = walkStatement(ends_.isEmpty());
    if (!ends_.isEmpty()) walk.bind(QStringLiteral("WALK_AFTER"), ends_.constLast());
    walk.bind(QStringLiteral("WALK_ROWS"), stretch);
    qint64 read = 0;
    walk.openEvery(pageSize_, &read);
    for (walk.first(); !walk.eof(); walk.next()) ends_ << walk.value(0);
    rows_ += read;
    if (read < stretch) counted_ = true;
    return counted_;
}

std::unique_ptr<Query> KeysetPager::prepared(const QString &sql) const {
    auto q = std::make_unique<Query>(conn_, sql);
    for (auto it = params_.cbegin(); it != params_.cend(); ++it)
        if (q->parameterNames().contains(it.key(), Qt::CaseInsensitive)) q->bind(it.key(), it.value());
    return q;
}

void KeysetPager::dropStatementsOfAnotherDatabase() const {
    // Statements of a database the connection has closed since are never run.
    if (preparedOn_ == conn_.handle()) return;
    firstPage_.reset();
    pageAfter_.reset();
    walkFirst_.reset();
    walkAfter_.reset();
    preparedOn_ = conn_.handle();
}

// The rows of the condition in key order, all their columns for a page or the key alone for the
// walk, from the start or after a key.
static QString orderedSelect(const QString &columns, const QString &table, const QString &key, const QString &condition,
                             bool after, const QString &afterName) {
    QStringList parts;
    if (!condition.isEmpty()) parts << QStringLiteral("(%1)").arg(condition);
    if (after) parts << QStringLiteral("t.%1 > :%2").arg(key, afterName);
    QString sql = QStringLiteral("select %1 from %2 t").arg(columns, table);
    if (!parts.isEmpty()) sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    return sql + QStringLiteral(" order by t.%1").arg(key);
}

Query &KeysetPager::pageStatement(bool first) const {
    dropStatementsOfAnotherDatabase();
    std::unique_ptr<Query> &kept = first ? firstPage_ : pageAfter_;
    if (!kept) {
        QString sql = orderedSelect(QStringLiteral("t.*"), table_, key_, condition_, !first, QStringLiteral("PAGE_AFTER"));
        if (pageSize_ > 0) sql += QStringLiteral(" limit %1").arg(pageSize_);
        kept = prepared(sql);
    }
    return *kept;
}

Query &KeysetPager::walkStatement(bool first) const {
    dropStatementsOfAnotherDatabase();
    std::unique_ptr<Query> &kept = first ? walkFirst_ : walkAfter_;
    if (!kept)
        kept = prepared(orderedSelect(QStringLiteral("t.") + key_, table_, key_, condition_, !first,
                                      QStringLiteral("WALK_AFTER")) +
                        QStringLiteral(" limit :WALK_ROWS"));
    return *kept;
}

std::unique_ptr<Query> KeysetPager::page(int page) const {
    if (page < 1) return nullptr;
    if (pageSize_ == 0) {
        if (page > pageCount()) return nullptr;
    } else {
        // The walk goes on to the key that ends the page before; past the last page there is none.
        while (!counted_ && ends_.size() < page - 1) countSome(qint64(page - 1 - ends_.size()) * pageSize_);
        if (ends_.size() < page - 1 || (counted_ && page > pageCount())) return nullptr;
    }
    Query &q = pageStatement(page == 1);
    if (page > 1) q.bind(QStringLiteral("PAGE_AFTER"), ends_.at(page - 2));
    q.open();
    auto rows = q.takeRows();
    // A page the walk has not reached may be empty: the rows ended with the page before.
    if (rows->rowCount() == 0) return nullptr;
    return rows;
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
