// The declaration export's file container: writer and reader.
#include "qx/common/FileContainer.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/SafePath.h"
#include "qx/common/ExchangePackaging.h"
#include "qx/common/Trans.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "qx/db/PendingSave.h"
#include <QTemporaryFile>
#include <cstdio>
#include <QtEndian>
#include <limits>
#include <vector>
#include <zlib.h>

namespace qx::common::container {
namespace {

constexpr qint64 kChunk = 1 << 20;          // bytes read or produced per step
constexpr qint32 kMaxNameBytes = 4096;      // no file name comes near this
constexpr qint64 kMaxMember = std::numeric_limits<qint32>::max();

bool fail(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

bool writeInt(QIODevice &out, qint32 v) {
    const qint32 le = qToLittleEndian(v);
    return out.write(reinterpret_cast<const char *>(&le), 4) == 4;
}

bool readInt(QIODevice &in, qint32 &v) {
    qint32 le = 0;
    if (in.read(reinterpret_cast<char *>(&le), 4) != 4) return false;
    v = qFromLittleEndian(le);
    return true;
}

// The GBK bytes of a member name, or empty when the name is not a plain file name GBK can hold.
QByteArray memberName(const QString &name) {
    if (!isSafeFileName(name)) return {};
    const QByteArray bytes = gbk::encode(name);
    bool ok = false;
    if (gbk::decode(bytes, &ok) != name || !ok) return {};
    return bytes;
}

// Compresses the whole of `in` (expected to hold `size` bytes) into `out` as one zlib stream.
bool deflateMember(QIODevice &in, qint64 size, QIODevice &out, QString *error) {
    z_stream zs{};
    if (deflateInit(&zs, 9) != Z_OK) return fail(error, QStringLiteral("zlib could not start"));
    std::vector<char> inBuf(static_cast<size_t>(kChunk)), outBuf(static_cast<size_t>(kChunk));
    qint64 total = 0;
    int rc = Z_OK;
    bool ok = true;
    do {
        const qint64 got = in.read(inBuf.data(), kChunk);
        if (got < 0) {
            ok = fail(error, QStringLiteral("cannot read a member"));
            break;
        }
        total += got;
        const int flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        zs.next_in = reinterpret_cast<Bytef *>(inBuf.data());
        zs.avail_in = static_cast<uInt>(got);
        do {
            zs.next_out = reinterpret_cast<Bytef *>(outBuf.data());
            zs.avail_out = static_cast<uInt>(kChunk);
            rc = deflate(&zs, flush);
            const qint64 produced = kChunk - zs.avail_out;
            if (produced > 0 && out.write(outBuf.data(), produced) != produced) {
                ok = fail(error, QStringLiteral("cannot write the container"));
                break;
            }
        } while (zs.avail_out == 0);
        if (!ok) break;
    } while (rc != Z_STREAM_END);
    deflateEnd(&zs);
    if (ok && total != size) ok = fail(error, QStringLiteral("a member changed while it was packed"));
    return ok;
}

// Inflates one member's zlib stream from `in` into `out`, expecting exactly `size` bytes, and
// leaves `in` on the byte after the stream.
bool inflateMember(QIODevice &in, qint64 size, QIODevice &out, QString *error) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return fail(error, QStringLiteral("zlib could not start"));
    std::vector<char> inBuf(static_cast<size_t>(kChunk)), outBuf(static_cast<size_t>(kChunk));
    qint64 total = 0;
    bool ok = true;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            const qint64 got = in.read(inBuf.data(), kChunk);
            if (got <= 0) {
                ok = fail(error, QStringLiteral("the container is truncated"));
                break;
            }
            zs.next_in = reinterpret_cast<Bytef *>(inBuf.data());
            zs.avail_in = static_cast<uInt>(got);
        }
        zs.next_out = reinterpret_cast<Bytef *>(outBuf.data());
        zs.avail_out = static_cast<uInt>(kChunk);
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            ok = fail(error, QStringLiteral("the container is damaged"));
            break;
        }
        const qint64 produced = kChunk - zs.avail_out;
        total += produced;
        if (total > size) {
            ok = fail(error, QStringLiteral("the container is damaged"));
            break;
        }
        if (produced > 0 && out.write(outBuf.data(), produced) != produced) {
            ok = fail(error, QStringLiteral("cannot write %1").arg(out.objectName()));
            break;
        }
    }
    if (ok && total != size) ok = fail(error, QStringLiteral("the container is damaged"));
    // Give back what was read past the end of the stream.
    if (ok && zs.avail_in > 0 && !in.seek(in.pos() - zs.avail_in))
        ok = fail(error, QStringLiteral("cannot read the container"));
    inflateEnd(&zs);
    return ok;
}

}  // namespace

bool pack(const QStringList &files, const QString &target, QString *error) {
    // Nothing to pack removes the container; otherwise the new one is written beside it and takes
    // its place in one rename (FileWriter), so that a container is always whole: the old or the new.
    if (files.isEmpty()) {
        if (!TTrans::DeleteExistFile(target)) return fail(error, QStringLiteral("cannot delete %1").arg(target));
        return true;
    }
    if (files.size() > std::numeric_limits<qint32>::max()) return fail(error, QStringLiteral("too many files"));

    // Every name is checked before anything is written.
    std::vector<QByteArray> names;
    for (const QString &path : files) {
        const QString name = QFileInfo(path).fileName();
        const QByteArray bytes = memberName(name);
        if (bytes.isEmpty()) return fail(error, QStringLiteral("%1 cannot name a member").arg(name));
        names.push_back(bytes);
    }

    FileWriter writer(target);
    if (!writer.open(error)) return false;
    QIODevice &out = writer.device();
    if (!writeInt(out, static_cast<qint32>(files.size()))) {
        writer.cancel();
        return fail(error, QStringLiteral("cannot write %1").arg(target));
    }
    for (int i = 0; i < files.size(); ++i) {
        FileReader in(files[i]);
        if (!in.open()) {
            writer.cancel();
            return fail(error, QStringLiteral("cannot open %1").arg(files[i]));
        }
        const qint64 size = in.size();
        if (size > kMaxMember) {
            writer.cancel();
            return fail(error, QStringLiteral("%1 is too large").arg(files[i]));
        }
        const QByteArray &name = names[static_cast<size_t>(i)];
        if (!writeInt(out, static_cast<qint32>(name.size())) || out.write(name) != name.size() ||
            !writeInt(out, static_cast<qint32>(size))) {
            writer.cancel();
            return fail(error, QStringLiteral("cannot write %1").arg(target));
        }
        if (!deflateMember(in.device(), size, out, error)) {
            writer.cancel();
            return false;
        }
        db::saveStep(kStepMemberWritten);
    }
    // A write that failed anywhere above (a full disk) fails here, before the container takes its place.
    if (!writer.commit(error)) return false;
    return true;
}

bool unpack(const QString &source, const QString &folder, QString *error) {
    return unpack(source, folder, UnpackLimits::fromSettings(), error);
}

bool unpack(const QString &source, const QString &folder, const qx::zip::Limits &limits, QString *error) {
    FileReader reader(source);
    if (!reader.open()) return fail(error, QStringLiteral("cannot open %1").arg(source));
    QIODevice &in = reader.device();
    qint32 count = 0;
    if (!readInt(in, count)) return fail(error, QStringLiteral("the container is truncated"));
    if (count < 0) return fail(error, QStringLiteral("the container is damaged"));
    if (count == 0) return true;
    if (count > limits.maxEntries) return fail(error, QStringLiteral("the container holds too many members"));
    if (!makePath(folder, error)) return false;

    qint64 unpacked = 0;
    for (qint32 m = 0; m < count; ++m) {
        qint32 nameLength = 0, size = 0;
        if (!readInt(in, nameLength)) return fail(error, QStringLiteral("the container is truncated"));
        if (nameLength <= 0 || nameLength > kMaxNameBytes) return fail(error, QStringLiteral("the container is damaged"));
        const QByteArray nameBytes = in.read(nameLength);
        if (nameBytes.size() != nameLength) return fail(error, QStringLiteral("the container is truncated"));
        bool ok = false;
        const QString name = gbk::decode(nameBytes, &ok);
        if (!ok || !isSafeFileName(name)) return fail(error, QStringLiteral("a member name leaves the folder"));
        const std::optional<QString> dest = safeJoin(folder, name);
        if (!dest) return fail(error, QStringLiteral("a member name leaves the folder"));
        // A link in the folder would carry the member elsewhere.
        if (QFileInfo(*dest).isSymLink()) return fail(error, QStringLiteral("%1 is a link").arg(*dest));
        if (!readInt(in, size)) return fail(error, QStringLiteral("the container is truncated"));
        if (size < 0) return fail(error, QStringLiteral("the container is damaged"));
        // A stream can inflate far beyond its own size: the declared sizes are bounded before
        // anything is written, and a stream never writes more than its declared size.
        if (qint64(size) > limits.maxTotalBytes - unpacked)
            return fail(error, QStringLiteral("the container unpacks too large"));
        unpacked += size;

        // The member is written beside its place and renamed over it once whole, so a damaged
        // member leaves neither a part of itself nor a damaged earlier file of that name.
        QTemporaryFile out(QDir(folder).filePath(QStringLiteral(".member-XXXXXX")));
        out.setObjectName(*dest);
        if (!out.open()) return fail(error, QStringLiteral("cannot create a file in %1").arg(folder));
        if (!inflateMember(in, size, out, error)) return false;
        if (!out.flush() || std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(*dest).constData()) != 0)
            return fail(error, QStringLiteral("cannot write %1").arg(*dest));
        out.setAutoRemove(false);  // it has become the member
    }
    return true;
}

}  // namespace qx::common::container

namespace qx::common {

bool TTrans::CompressFiles(const QStringList &files, const QString &target) {
    return container::pack(files, target);
}

bool TTrans::DecompressFiles(const QString &source, const QString &folder) {
    return container::unpack(source, folder);
}

}  // namespace qx::common
