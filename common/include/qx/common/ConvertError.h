#pragma once
// The error raised when a text that must be a number or a date is not one (a template number,
// a mapped cell read as a whole number, an invoice date read for the two-dimensional code).
#include "qx/db/Db.h"

#include <QString>
#include <stdexcept>

namespace qx::common {

// Its text is the program's own message, in the operator's words: a failure shows it after the
// operation's words as its cause. The text that was no number or date is quoted as it was.
class ConvertError : public std::runtime_error, public db::SaidAsItStands {
public:
    explicit ConvertError(const QString &message) : std::runtime_error(message.toStdString()), message_(message) {}
    QString message() const { return message_; }

    static ConvertError notInteger(const QString &text) { return quoting(text, "不是有效的整数"); }
    static ConvertError notNumber(const QString &text) { return quoting(text, "不是有效的数字"); }
    static ConvertError notDate(const QString &text) { return quoting(text, "不是有效的日期"); }
    // A line of a print cell map that names no cell.
    static ConvertError notPrintCell(const QString &line) { return quoting(line, "不是打印位置表中的单元格"); }

private:
    static ConvertError quoting(const QString &text, const char *what) {
        return ConvertError(QStringLiteral("“") + text + QStringLiteral("”") + QString::fromUtf8(what));
    }
    QString message_;
};

}  // namespace qx::common
