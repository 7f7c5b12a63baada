#pragma once
// The error raised when a text that must be a number or a date is not one (a template number,
// a mapped cell read as a whole number, an invoice date read for the two-dimensional code).
#include "qx/db/Db.h"

#include <QString>
#include <stdexcept>

namespace qx::common {

// Its text is the program's own message: a failure shows it after the operation's words.
class ConvertError : public std::runtime_error, public db::SaidAsItStands {
public:
    explicit ConvertError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

}  // namespace qx::common
