#pragma once
// What the login window reads and marks in the system database (AC_Sys): the taxpayers to choose
// from and the flag that lets the updater run. Every call raises db::Error when the database
// fails; the window decides what the operator then sees.
#include "qx/db/Db.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace qx::main {

class LoginStore {
public:
    explicit LoginStore(db::Connection &conn) : conn_(conn) {}

    // The ids of the stored taxpayers, each once.
    QStringList taxpayerIds();
    // The name of the taxpayer of that id, none when it is not stored.
    [[nodiscard]] std::optional<QString> taxpayerName(const QString &id);
    // Marks that a checked update package waits for the updater.
    void allowUpdate();

private:
    db::Connection &conn_;
};

}  // namespace qx::main
