#pragma once
// Pages of the rows of one table that meet a condition, in key order, read by key.
//
// Setting up the pager makes one pass over the rows that meet the condition: it counts them and
// keeps the key that ends each page. Every page afterwards reads only its own rows, those after the
// key that ends the page before it, so a page costs the same at the start and at the end of a long
// table and nothing is counted or rescanned again. Rows written after the pass show on the page
// their key falls in; make a new pager when the condition or the rows change. The pager keeps its
// two page statements prepared: it lives no longer than its connection.
//
// The condition is the text after "where", written over the table aliased `t`, with ":NAME"
// placeholders for the values that go with it. Table and key are checked against the schema.
#include "qx/db/Db.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <memory>

namespace qx::db {

class KeysetPager {
public:
    // Page size 0 puts every row on one page. Raises Error on a database error.
    KeysetPager(Connection &conn, const QString &table, const QString &key, const QString &condition,
                const QVariantMap &params, int pageSize);

    qint64 rowCount() const { return rows_; }
    int pageSize() const { return pageSize_; }
    // The number of pages: 0 when no row meets the condition.
    int pageCount() const;

    // The rows of page `page` (from 1) with every column of the table, opened; nullptr when the
    // page lies outside 1..pageCount(). Raises Error on a database error.
    std::unique_ptr<Query> page(int page) const;

    // Page `page` of a condition through a pager kept for it, for callers that ask page by page
    // without keeping a pager: the pager is made again only when the table, key, condition, values
    // or page size differ, or when rows of the database changed since it was made (through this
    // connection or another). Raises Error on a database error.
    static std::unique_ptr<Query> keptPage(Connection &conn, const QString &table, const QString &key,
                                           const QString &condition, const QVariantMap &params, int pageSize,
                                           int page);

private:
    std::unique_ptr<Query> prepared(const QString &sql) const;
    Query &pageStatement(bool first) const;

    Connection &conn_;
    QString table_, key_, condition_;
    QVariantMap params_;
    int pageSize_ = 0;
    qint64 rows_ = 0;
    QVariantList ends_;  // the key that ends page 1, 2, ... (the last page's end is not needed)
    // The statements of the first page and of the pages after a key, prepared once when first used.
    mutable std::unique_ptr<Query> firstPage_, pageAfter_;
    mutable sqlite3 *preparedOn_ = nullptr;  // the connection's database they were prepared on
};

}  // namespace qx::db
