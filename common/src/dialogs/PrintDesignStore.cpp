/*
 * Reads and writes the kept print margins and paper names through parameterised db::Query
 * statements on the shared connection. Each call opens its own query, and nothing is cached
 * between calls.
 */
#include "dialogs/PrintDesignStore.h"

namespace qx::common {

// Only the first matching row is used, and its integer columns are narrowed to int.
std::optional<PrintMargins> PrintDesignStore::margins(const QString &reportCode) {
    db::Query q(conn_, QStringLiteral("select CP_BBDM,CP_BBMC,CP_BBLEFT,CP_BBTOP from C_PRINTDESIGN WHERE CP_BBDM=:CP_BBDM"));
    q.bind(QStringLiteral("CP_BBDM"), reportCode);
    q.open();
    if (q.eof()) return std::nullopt;
    return PrintMargins{int(q.integer(QStringLiteral("CP_BBLEFT"))), int(q.integer(QStringLiteral("CP_BBTOP")))};
}

std::optional<QString> PrintDesignStore::paperName(const QString &paperCode) {
    db::Query q(conn_, QStringLiteral("select BP_PAPERNAME from B_PAPERSET WHERE BP_DM=:BP_DM"));
    q.bind(QStringLiteral("BP_DM"), paperCode);
    q.open();
    if (q.eof()) return std::nullopt;
    return q.text(QStringLiteral("BP_PAPERNAME"));
}

// Looks the row up first, then updates it or inserts it. An existing row keeps its stored name;
// the name is written only when the row is inserted.
void PrintDesignStore::saveMargins(const QString &reportCode, const QString &reportName, int left, int top) {
    db::Query find(conn_, QStringLiteral("select CP_BBDM from C_PRINTDESIGN WHERE CP_BBDM=:CP_BBDM"));
    find.bind(QStringLiteral("CP_BBDM"), reportCode);
    find.open();
    if (!find.eof()) {
        db::Query q(conn_, QStringLiteral("update C_PRINTDESIGN set CP_BBLEFT=:CP_BBLEFT,CP_BBTOP=:CP_BBTOP WHERE CP_BBDM=:CP_BBDM "));
        q.bind(QStringLiteral("CP_BBLEFT"), left);
        q.bind(QStringLiteral("CP_BBTOP"), top);
        q.bind(QStringLiteral("CP_BBDM"), reportCode);
        q.exec();
    } else {
        db::Query q(conn_, QStringLiteral("Insert into C_PRINTDESIGN(CP_BBDM,CP_BBMC,CP_BBLEFT,CP_BBTOP) "
                                          "values(:CP_BBDM,:CP_BBMC,:CP_BBLEFT,:CP_BBTOP)"));
        q.bind(QStringLiteral("CP_BBDM"), reportCode);
        q.bind(QStringLiteral("CP_BBMC"), reportName);
        q.bind(QStringLiteral("CP_BBLEFT"), left);
        q.bind(QStringLiteral("CP_BBTOP"), top);
        q.exec();
    }
}

}  // namespace qx::common
