/*
 * Reads, checks, unpacks and makes zip archives through libzip. Reader opens an archive from a
 * path or from bytes, names its members, and streams one member at a time through readMember,
 * which stops once the bytes read pass a budget. read and extractFile check every member's name
 * and the entry and size limits before they write anything, then spend the remaining size budget
 * member by member. make builds an archive in memory, and writeFiles packs files from disk into an
 * archive file. Each failure answers false, -1 or empty bytes, and puts its reason in `why` when
 * one is given.
 */
#include "qx/Zip.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/SafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QStringDecoder>

#include <zip.h>

#include <limits>

#include <sys/stat.h>

namespace qx::zip {
namespace {

// Stores the reason only when the caller asked for one, and answers false so that a caller can
// return it directly.
bool fail(QString *why, const QString &text) {
    if (why) *why = text;
    return false;
}

const QString BeyondLimit = QStringLiteral("the archive unpacks beyond the limit");
const QString Damaged = QStringLiteral("damaged entry");

// With Guess, libzip has already given the name as UTF-8. Raw bytes are first read strictly as
// UTF-8; one invalid sequence sends the whole name to GBK, so the bytes D6 D0 come back as a
// single Chinese character.
QString decodeName(const char *raw, Names names) {
    const QByteArray bytes(raw);
    if (names == Names::Guess) return QString::fromUtf8(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (!utf8.hasError()) return name;
    return qx::gbk::decode(bytes);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Reader

struct Reader::Impl {
    // Null while nothing is open; count, member and readMember test it.
    zip_t *za = nullptr;
    QByteArray data;  // the archive read from memory, kept while it is open
    ~Impl() {
        if (za) zip_discard(za);
    }
};

Reader::Reader() : d_(std::make_unique<Impl>()) {}
Reader::~Reader() = default;

bool Reader::openFile(const QString &path, QString *why) {
    d_ = std::make_unique<Impl>();
    int error = 0;
    // The archive library opens the file itself: the file layer's opening first, so that a read the
    // system refuses names its cause and the fault injection reaches it.
    if (FileReader readable(path); !readable.open()) return fail(why, causeText(lastWriteCause()));
    // plain read: the archive library reads the file it was given, once the file layer opened it
    d_->za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    // ZIP_CHECKCONS asks libzip for stricter consistency checks. libzip's error code is not kept,
    // so every failure here reads as not a zip archive.
    return d_->za ? true : fail(why, QStringLiteral("not a zip archive"));
}

bool Reader::openData(const QByteArray &zip, QString *why) {
    d_ = std::make_unique<Impl>();
    // The source below points into this copy without owning it, so the copy must live as long as
    // the archive.
    d_->data = zip;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(d_->data.constData(), zip_uint64_t(d_->data.size()), 0, &error);
    if (!src) {
        zip_error_fini(&error);
        return fail(why, QStringLiteral("no memory"));
    }
    d_->za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!d_->za) {
        // A source that failed to open stays the caller's to free; once it is opened, the archive
        // owns it and frees it at zip_discard.
        zip_source_free(src);
        return fail(why, QStringLiteral("not a zip archive"));
    }
    return true;
}

// -1 when nothing is open, which sets it apart from an empty archive's 0.
qint64 Reader::count() const { return d_->za ? qint64(zip_get_num_entries(d_->za, 0)) : -1; }

bool Reader::member(qint64 index, Member &out, Names names) const {
    out = Member{};
    if (!d_->za) return false;
    const char *raw = zip_get_name(d_->za, zip_uint64_t(index), names == Names::Guess ? ZIP_FL_ENC_GUESS : ZIP_FL_ENC_RAW);
    // The index is not checked here: libzip answers null for an index out of range.
    if (!raw) return false;
    out.name = decodeName(raw, names);
    // Folder members end in a slash, which is dropped from the name: "a/b/" becomes "a/b" with
    // isFolder set.
    if (out.name.endsWith(QLatin1Char('/'))) {
        out.isFolder = true;
        out.name.chop(1);
    }
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    // Unix archivers keep st_mode in the upper 16 bits, so a link stored with mode 0120777 gives
    // (attributes >> 16) & S_IFMT == S_IFLNK.
    if (zip_file_get_external_attributes(d_->za, zip_uint64_t(index), 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
        out.isLink = true;
    zip_stat_t st;
    zip_stat_init(&st);
    // When libzip knows no size, out.size keeps its default; a size beyond qint64 is clamped to
    // its largest value.
    if (zip_stat_index(d_->za, zip_uint64_t(index), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
        out.size = st.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                               : qint64(st.size);
    return true;
}

namespace {

// Reads a member to its end (libzip checks its checksum at the end), handing each piece to `sink`.
template <typename Sink>
qint64 readMember(zip_t *za, qint64 index, qint64 budget, QString *why, Sink &&sink) {
    if (!za) return fail(why, Damaged), -1;
    zip_file_t *f = zip_fopen_index(za, zip_uint64_t(index), 0);
    if (!f) return fail(why, Damaged), -1;
    char buffer[65536];
    qint64 total = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(f, buffer, sizeof buffer);
        if (n < 0) {
            zip_fclose(f);
            return fail(why, Damaged), -1;
        }
        if (n == 0) break;
        // The budget is checked before a piece reaches the sink. With a budget of 100000 and
        // pieces of 65536 bytes, the second piece makes total 131072 and is refused unwritten.
        total += n;
        if (total > budget) {
            zip_fclose(f);
            return fail(why, BeyondLimit), -1;
        }
        if (!sink(buffer, n)) {
            zip_fclose(f);
            return fail(why, QStringLiteral("the member cannot be written")), -1;
        }
    }
    // A failed close turns a read that reached its end into Damaged, even though the sink has
    // already taken every piece.
    return zip_fclose(f) == 0 ? total : (fail(why, Damaged), -1);
}

}  // namespace

qint64 Reader::read(qint64 index, QByteArray *out, qint64 budget, QString *why) {
    // Cleared first, but on a failure out keeps the pieces that were read before it.
    if (out) out->clear();
    return readMember(d_->za, index, budget, why, [out](const char *p, qint64 n) {
        if (out) out->append(p, qsizetype(n));
        return true;
    });
}

qint64 Reader::copy(qint64 index, QIODevice &device, qint64 budget, QString *why) {
    // A short write stops the reading at once and fails the member as one that cannot be written.
    return readMember(d_->za, index, budget, why, [&device](const char *p, qint64 n) { return device.write(p, n) == n; });
}

// ---------------------------------------------------------------------------------------------
// Whole archives

QByteArray make(const std::vector<Entry> &entries, int level, QString *why) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        zip_error_fini(&error);
        fail(why, QStringLiteral("no memory for the archive"));
        return {};
    }
    zip_t *za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(target);
        zip_error_fini(&error);
        fail(why, QStringLiteral("the archive cannot be made"));
        return {};
    }
    // Without this extra reference, zip_close would free the buffer together with the archive.
    zip_source_keep(target);  // read back after zip_close

    bool ok = true;
    for (const Entry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        if (e.isFolder) {
            ok = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8) >= 0;
        } else {
            // The source does not copy e.data, so the entries must stay unchanged until zip_close,
            // which reads them.
            zip_source_t *s = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
            // With ZIP_FL_OVERWRITE, a later entry of the same name replaces the earlier one
            // instead of failing.
            const zip_int64_t index = s ? zip_file_add(za, name.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
            if (index < 0) {
                if (s) zip_source_free(s);
                ok = false;
            } else {
                ok = zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level)) == 0;
            }
        }
        if (!ok) break;
    }
    // After a failed close the archive is still open, so it is discarded; freeing target drops the
    // kept reference.
    if (!ok || zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(target);
        zip_error_fini(&error);
        fail(why, QStringLiteral("an entry cannot be added"));
        return {};
    }

    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    // The bytes are read back whole; a short read leaves out empty, which is reported as a failure
    // below.
    if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(target, out.data(), st.size);
        zip_source_close(target);
        if (got != zip_int64_t(st.size)) out.clear();
    }
    zip_source_free(target);
    zip_error_fini(&error);
    if (out.isEmpty()) fail(why, QStringLiteral("the archive cannot be read back"));
    return out;
}

bool read(const QByteArray &zip, std::vector<Entry> &out, const Limits &limits, QString *why, Names names) {
    out.clear();
    Reader reader;
    if (!reader.openData(zip, why)) return false;
    const qint64 count = reader.count();
    // A negative count, or one above maxEntries, is refused before any member is read.
    if (count < 0 || count > limits.maxEntries) return fail(why, QStringLiteral("too many entries"));
    qint64 total = 0;
    std::vector<Entry> entries;
    for (qint64 i = 0; i < count; ++i) {
        Reader::Member m;
        if (!reader.member(i, m, names)) return fail(why, QStringLiteral("an entry has no name"));
        if (!qx::isSafeRelativePath(m.name)) return fail(why, QStringLiteral("unsafe entry name: ") + m.name);
        Entry e{m.name, {}, m.isFolder};
        if (!e.isFolder) {
            // The declared size is checked first, the bytes read are counted as well: a header may lie.
            if (m.size > limits.maxTotalBytes - total) return fail(why, BeyondLimit);
            // The budget is what the limit leaves, written as a subtraction so that no sum can
            // overflow. With maxTotalBytes 1000 and 700 already read, a member that declares 200
            // but yields 400 is refused once its bytes pass 300.
            const qint64 n = reader.read(i, &e.data, limits.maxTotalBytes - total, why);
            if (n < 0) return false;
            total += n;
        }
        entries.push_back(std::move(e));
    }
    // out is filled only once every member has been read; any failure leaves it empty, as it was
    // cleared at the start.
    out = std::move(entries);
    return true;
}

bool extract(const std::vector<Entry> &entries, const QString &folder, QString *why) {
    std::vector<QString> targets;
    targets.reserve(entries.size());
    for (const Entry &e : entries) {
        // Every target is resolved before anything is created, so one unsafe name means nothing is
        // written.
        const auto target = qx::safeJoin(folder, e.name);
        if (!target) return fail(why, QStringLiteral("unsafe entry name: ") + e.name);
        targets.push_back(*target);
    }
    if (!makePath(folder, why)) return false;
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        if (e.isFolder) {
            if (!makePath(targets[i], why)) return false;
            continue;
        }
        if (!makePath(QFileInfo(targets[i]).absolutePath(), why)) return false;
        QString error;
        // A failure midway leaves the files written before it in place.
        if (!qx::writeFileAtomic(targets[i], e.data, &error)) return fail(why, error);
    }
    return true;
}

bool extractFile(const QString &zipPath, const QString &folder, const Limits &limits, QString *why, Names names) {
    Reader reader;
    if (!reader.openFile(zipPath, why)) return false;
    const qint64 count = reader.count();
    if (count < 0 || count > limits.maxEntries) return fail(why, QStringLiteral("too many entries"));
    // Every member is checked before anything is written: none may leave the folder.
    struct Target {
        QString path;
        bool folder;
    };
    std::vector<Target> targets;
    qint64 declared = 0;
    for (qint64 i = 0; i < count; ++i) {
        Reader::Member m;
        if (!reader.member(i, m, names)) return fail(why, QStringLiteral("an entry has no name"));
        const auto target = qx::safeJoin(folder, m.name);
        if (!target) return fail(why, QStringLiteral("unsafe entry name: ") + m.name);
        // Unknown or zero sizes add nothing here; the bytes actually copied are still counted
        // against the limit below.
        if (m.size > 0) declared += m.size;
        // Declared sizes past the limit refuse the archive before the folder is made; sizes that
        // understate are caught by the copy budget.
        if (declared > limits.maxTotalBytes) return fail(why, BeyondLimit);
        targets.push_back({*target, m.isFolder});
    }
    if (!makePath(folder, why)) return false;
    qint64 total = 0;
    for (qint64 i = 0; i < count; ++i) {
        const Target &t = targets[size_t(i)];
        if (t.folder) {
            if (!makePath(t.path, why)) return false;
            continue;
        }
        if (!makePath(QFileInfo(t.path).absolutePath(), why)) return false;
        // Each member is checked whole on the disk before it takes its place: a full disk fails the
        // unpacking (with its cause) instead of leaving a cut member that reads as a damaged one.
        FileWriter out(t.path);
        if (!out.open(why)) return false;
        const qint64 n = reader.copy(i, out.device(), limits.maxTotalBytes - total, why);
        if (n < 0) return false;
        if (!out.commit(why)) return false;
        total += n;
    }
    return true;
}

bool writeFiles(const QStringList &paths, const QString &zipPath, QString *why) {
    // dropped: the archive is opened truncated below; one that cannot be replaced fails that open or its close
    (void)QFile::remove(zipPath);
    int code = 0;
    zip_t *z = zip_open(QFile::encodeName(zipPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z) return fail(why, QStringLiteral("cannot create %1 (libzip %2)").arg(zipPath).arg(code));
    for (const QString &path : paths) {
        const QFileInfo info(path);
        // A path that is not a readable regular file fails the whole archive, which is discarded
        // before anything is written.
        if (!info.isFile() || !info.isReadable()) {
            zip_discard(z);
            return fail(why, QStringLiteral("cannot read %1").arg(path));
        }
        zip_source_t *src = zip_source_file(z, QFile::encodeName(path).constData(), 0, -1);
        if (!src) {
            const QString error = QString::fromUtf8(zip_strerror(z));
            zip_discard(z);
            return fail(why, error);
        }
        // Members are named by file name alone: /a/x.txt and /b/x.txt both give x.txt, and without
        // ZIP_FL_OVERWRITE the second add fails.
        if (zip_file_add(z, info.fileName().toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            const QString error = QString::fromUtf8(zip_strerror(z));
            zip_source_free(src);
            zip_discard(z);
            return fail(why, error);
        }
    }
    if (zip_close(z) != 0) {
        // The message is taken before zip_discard, which frees the archive and its error with it.
        const QString error = QString::fromUtf8(zip_strerror(z));
        // The archive is written at closing: a system error then names the cause.
        zip_error_t *ze = zip_get_error(z);
        // Only an error from the system carries an errno; any other error sets None, so a cause
        // left by an earlier failure is not reported with this one.
        setLastWriteCause(zip_error_system_type(ze) == ZIP_ET_SYS ? causeOfErrno(zip_error_code_system(ze))
                                                                  : WriteCause::None);
        zip_discard(z);
        // dropped: the archive is written through a temporary file that takes its place only at a
        // close that succeeds; this only tidies what an earlier write left
        (void)QFile::remove(zipPath);
        return fail(why, error);
    }
    return true;
}

}  // namespace qx::zip
