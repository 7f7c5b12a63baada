#pragma once
// Rows to records and back through one table of (column, member) pairs: a store names each column
// of a record once, and reading a row, binding a record and the column lists of its SQL all follow
// from that table.
#include "qx/Money.h"
#include "qx/db/Db.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace qx::db {

// How a member of type V is read from a column of the current row, bound to a parameter and shown
// as a value. Specialise it for a value type of one's own (next to that type's column tables).
template <class V>
struct ColumnType;

// Text: NULL reads as "", a number as its text; always bound as text.
template <>
struct ColumnType<QString> {
    static QString read(const Query &q, const QString &column) { return q.text(column); }
    static void bind(Query &q, const QString &param, const QString &v) { q.bind(param, v); }
    static QVariant value(const QString &v) { return v; }
};

// Whole numbers: NULL or a text that is not a number reads as 0.
template <>
struct ColumnType<qint64> {
    static qint64 read(const Query &q, const QString &column) { return q.integer(column); }
    static void bind(Query &q, const QString &param, qint64 v) { q.bind(param, v); }
    static QVariant value(qint64 v) { return v; }
};

template <>
struct ColumnType<int> {
    static int read(const Query &q, const QString &column) { return static_cast<int>(q.integer(column)); }
    static void bind(Query &q, const QString &param, int v) { q.bind(param, v); }
    static QVariant value(int v) { return v; }
};

template <>
struct ColumnType<double> {
    static double read(const Query &q, const QString &column) { return q.number(column); }
    static void bind(Query &q, const QString &param, double v) { q.bind(param, v); }
    static QVariant value(double v) { return v; }
};

// An amount column (NUMERIC): read exactly from integer, floating or text; NULL reads as 0.
// Bound as its plain text, which the column's numeric affinity stores as a number.
template <>
struct ColumnType<Money> {
    static Money read(const Query &q, const QString &column) { return Money::fromVariant(q.value(column)); }
    static void bind(Query &q, const QString &param, const Money &v) { q.bind(param, v.toString()); }
    static QVariant value(const Money &v) { return v.toString(); }
};

// A member that keeps NULL apart from every value: NULL reads as nullopt and nullopt binds NULL.
template <class V>
struct ColumnType<std::optional<V>> {
    [[nodiscard]] static std::optional<V> read(const Query &q, const QString &column) {
        if (q.isNull(column)) return std::nullopt;
        return ColumnType<V>::read(q, column);
    }
    static void bind(Query &q, const QString &param, const std::optional<V> &v) {
        if (v)
            ColumnType<V>::bind(q, param, *v);
        else
            q.bindNull(param);
    }
    static QVariant value(const std::optional<V> &v) { return v ? ColumnType<V>::value(*v) : QVariant(); }
};

// One (column, member) pair of a record type T.
template <class T>
class Column {
public:
    template <class V>
    Column(const char *name, V T::*member)
        : name_(QString::fromLatin1(name)),
          read_([member](const Query &q, const QString &column, T &rec) {
              rec.*member = ColumnType<V>::read(q, column);
          }),
          bind_([member](Query &q, const QString &param, const T &rec) { ColumnType<V>::bind(q, param, rec.*member); }),
          value_([member](const T &rec) { return ColumnType<V>::value(rec.*member); }) {}

    const QString &name() const { return name_; }
    void read(const Query &q, T &rec) const { read_(q, name_, rec); }
    void bind(Query &q, const T &rec) const { bind_(q, name_, rec); }
    // The member as a value; a NULL member gives an invalid QVariant.
    QVariant value(const T &rec) const { return value_(rec); }

private:
    QString name_;
    std::function<void(const Query &, const QString &, T &)> read_;
    std::function<void(Query &, const QString &, const T &)> bind_;
    std::function<QVariant(const T &)> value_;
};

// The column table of a record type. Parameters carry the names of their columns (":RTP_ID").
template <class T>
class RowMap {
public:
    RowMap(std::initializer_list<Column<T>> columns) : columns_(columns) {}

    const std::vector<Column<T>> &columns() const { return columns_; }
    int size() const { return static_cast<int>(columns_.size()); }
    int indexOf(const QString &column) const {
        for (size_t i = 0; i < columns_.size(); ++i)
            if (columns_[i].name().compare(column, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
        return -1;
    }

    // Pieces of SQL: "A,B,C", ":A,:B,:C" and "A=:A,B=:B,C=:C".
    QString names() const { return joined(QString(), QStringLiteral(",")); }
    QString parameters() const { return joined(QStringLiteral(":"), QStringLiteral(",")); }
    QString assignments() const {
        QStringList out;
        for (const Column<T> &c : columns_) out << c.name() + QStringLiteral("=:") + c.name();
        return out.join(QLatin1Char(','));
    }

    // Reads the current row; a column the result lacks raises Error.
    void read(const Query &q, T &rec) const {
        for (const Column<T> &c : columns_) c.read(q, rec);
    }
    T read(const Query &q) const {
        T rec{};
        read(q, rec);
        return rec;
    }
    // Runs the query and reads every row.
    std::vector<T> readAll(Query &q) const {
        std::vector<T> out;
        for (q.open(); !q.eof(); q.next()) out.push_back(read(q));
        return out;
    }

    // Binds every member to the parameter named after its column.
    void bind(Query &q, const T &rec) const {
        for (const Column<T> &c : columns_) c.bind(q, rec);
    }

private:
    QString joined(const QString &prefix, const QString &sep) const {
        QStringList out;
        for (const Column<T> &c : columns_) out << prefix + c.name();
        return out.join(sep);
    }

    std::vector<Column<T>> columns_;
};

}  // namespace qx::db
