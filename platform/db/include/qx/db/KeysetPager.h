#pragma once
// Pages of the rows of one table that meet a condition, in key order, read by key.
//
// The pager counts the rows that meet the condition by walking their keys in key order, keeping the
// key that ends each page. It walks only as far as it is asked: setting it up reads nothing, a page
// walks on to the key that ends the page before it, `countSome` walks a stretch at a time (so a
// window can show the first page of a long list at once and count the rest while it waits for the
// operator), and the count walks to the end. Every page reads only its own rows, those after the
// key that ends the page before it, so a page costs the same at the start and at the end of a long
// table and nothing is counted or rescanned again. Rows written after the walk passed them show on
// the page their key falls in; make a new pager when the condition or the rows change. The pager
// keeps its page and walk statements prepared: it lives no longer than its connection.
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

    // The number of rows and of pages (0 when no row meets the condition): the walk is finished
    // first. Raise Error on a database error.
    qint64 rowCount() const;
    int pageCount() const;
    int pageSize() const { return pageSize_; }

    // Whether the walk has reached the last row, so the counts are known without reading.
    bool counted() const { return counted_; }
    // The pages known so far: every page when counted(), else the full pages the walk has passed
    // (there may be more).
    int pagesSoFar() const;
    // Walks on over at most about `keys` more rows (whole pages); answers counted(). Raises Error
    // on a database error.
    bool countSome(qint64 keys) const;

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
    Query &walkStatement(bool first) const;
    void dropStatementsOfAnotherDatabase() const;

    Connection &conn_;
    QString table_, key_, condition_;
    QVariantMap params_;
    int pageSize_ = 0;
    QString where_;  // " where (condition)", or empty
    mutable qint64 rows_ = 0;      // the rows the walk has passed
    mutable bool counted_ = false;
    mutable QVariantList ends_;  // the key that ends page 1, 2, ... as far as the walk has gone
    // The statements of the first page, of the pages after a key and of the walk from the start and
    // from a key, prepared once when first used.
    mutable std::unique_ptr<Query> firstPage_, pageAfter_, walkFirst_, walkAfter_;
    mutable sqlite3 *preparedOn_ = nullptr;  // the connection's database they were prepared on
};

}  // namespace qx::db
