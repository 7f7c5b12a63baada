#include "qx/db/KeysetPager.h"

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

std::unique_ptr<Query> KeysetPager::page(int page) const {
    if (page < 1 || page > pageCount()) return nullptr;
    QStringList parts;
    if (!condition_.isEmpty()) parts << QStringLiteral("(%1)").arg(condition_);
    if (page > 1) parts << QStringLiteral("t.%1 > :PAGE_AFTER").arg(key_);
    QString sql = QStringLiteral("select t.* from %1 t").arg(table_);
    if (!parts.isEmpty()) sql += QStringLiteral(" where ") + parts.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by t.%1").arg(key_);
    if (pageSize_ > 0) sql += QStringLiteral(" limit %1").arg(pageSize_);
    auto q = prepared(sql);
    if (page > 1) q->bind(QStringLiteral("PAGE_AFTER"), ends_.at(page - 2));
    q->open();
    return q;
}

}  // namespace qx::db
