#pragma once
// Where the body of an HTTP or FTP transfer goes: memory or an open file, never more than `limit`
// bytes.
#include <QByteArray>
#include <QFile>

#include <cstddef>

namespace qx::transfer {

struct Sink {
    QByteArray data;
    QFile *file = nullptr;
    qint64 written = 0;
    qint64 limit = 0;
    bool tooLarge = false;
    bool writeFailed = false;

    // Takes `n` bytes; answers `n`, or 0 (which stops the transfer) when they pass the limit or
    // cannot be written.
    size_t take(const char *ptr, size_t n) {
        if (written + qint64(n) > limit) {
            tooLarge = true;
            return 0;
        }
        if (file) {
            if (file->write(ptr, qint64(n)) != qint64(n)) {
                writeFailed = true;
                return 0;
            }
        } else {
            data.append(ptr, qsizetype(n));
        }
        written += qint64(n);
        return n;
    }
};

}  // namespace qx::transfer
