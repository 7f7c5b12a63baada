#pragma once
// The margins the print preview keeps per report (C_PRINTDESIGN) and the names of the papers
// (B_PAPERSET). Every call raises db::Error when the database fails; the preview decides what the
// operator then sees.
#include "qx/db/Db.h"

#include <QString>
#include <optional>

namespace qx::common {

struct PrintMargins {
    int left = 0, top = 0;
};

class PrintDesignStore {
public:
    explicit PrintDesignStore(db::Connection &conn) : conn_(conn) {}

    // The margins kept for the report, none when the report has no row.
    [[nodiscard]] std::optional<PrintMargins> margins(const QString &reportCode);
    // The name of the paper of that code, none when unknown.
    [[nodiscard]] std::optional<QString> paperName(const QString &paperCode);
    // Keeps the margins of the report: its row is updated, or added with the report's name.
    void saveMargins(const QString &reportCode, const QString &reportName, int left, int top);

private:
    db::Connection &conn_;
};

}  // namespace qx::common
