#pragma once
// The error raised when a text that must be a number or a date is not one (a template number,
// a mapped cell read as a whole number, an invoice date read for the two-dimensional code).
#include <QString>
#include <stdexcept>

namespace qx::common {

class ConvertError : public std::runtime_error {
public:
    explicit ConvertError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

private:
    QString message_;
};

}  // namespace qx::common
