/*
 * Packs and unpacks the texts exchanged with the bureau. Zip archives are built and read in memory
 * through libzip, and signed and enveloped content goes through the cipher library, whose calls
 * work on files in a scratch folder. Outgoing text becomes a one-entry zip named "DummyFileName",
 * is enveloped, then becomes Base64 on one line. Incoming Base64 is decoded, its signature
 * verified, and the zip inside read within UnpackLimits. Every entry name must be a safe relative
 * path before anything is kept or written. The helpers raise ExchangeError, and most public
 * wrappers turn that into an empty result or false.
 */
#include "qx/common/ExchangePackaging.h"

#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/SafePath.h"
#include "qx/Settings.h"
#include "qx/TempDir.h"
#include "qx/cipher/QxCipher.h"
#include "qx/ui/Dialogs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <zip.h>

namespace qx::common {
namespace {

const QString SettingsSection = QStringLiteral("Exchange");
// The one entry name of archives made here; verifySignedBytes also writes the signed text under
// this name.
const QString EntryName = QStringLiteral("DummyFileName");

// A fresh folder of the process's temporary folder, removed with everything in it.
class ScratchFolder {
public:
    // Each instance makes its own folder. The destructor removes it on every exit, including when
    // an exception leaves the function.
    ScratchFolder() : path_(qx::makeTempSubdir(QStringLiteral("exchange-"))) {}
    ~ScratchFolder() { QDir(path_).removeRecursively(); }
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    QString file(const QString &name) const { return path_ + QLatin1Char('/') + name; }
    const QString &path() const { return path_; }

private:
    QString path_;
};

// The cipher library takes char paths, so paths go through Qt's local file-name encoding.
QByteArray nativePath(const QString &path) { return QFile::encodeName(path); }

// Entry names are UTF-8 when they are valid UTF-8 (our archives, and those that flag it), else
// the bureau's GBK.
QString entryName(const char *raw) {
    // The stateless decoder reports invalid bytes through hasError. Any invalid UTF-8 sequence
    // sends the whole name to the GBK decoder.
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString name = utf8.decode(bytes);
    if (!utf8.hasError()) return name;
    return qx::gbk::decode(bytes);
}

// `why` may be null; the answer is always false, so callers can write `return fail(...)`.
bool fail(QString *why, const QString &text) {
    if (why) *why = text;
    return false;
}

// The Base64 text of a signed message into its signed content through the cipher library.
QByteArray verifySignedBytes(const QByteArray &signedText, bool *signatureFailed) {
    // Set only when VerifySign refuses, so callers can tell a bad signature from a write or read
    // failure.
    if (signatureFailed) *signatureFailed = false;
    ScratchFolder scratch;
    const QString in = scratch.file(EntryName), out = scratch.file(QStringLiteral("tmp.rar"));
    if (!qx::writeFileAtomic(in, signedText)) throw ExchangeError("the signed content cannot be written");
    if (VerifySign(nativePath(in).constData(), nativePath(out).constData()) != QXCIPHER_OK) {
        if (signatureFailed) *signatureFailed = true;
        throw ExchangeError("the bureau's signature does not hold");
    }
    QByteArray zip;
    if (!qx::readFile(out, zip)) throw ExchangeError("the signed content cannot be read");
    return zip;
}

// The first non-folder entry whose name matches exactly, case included; folder entries are
// skipped.
const zipmem::Entry *findEntry(const std::vector<zipmem::Entry> &entries, const QString &name) {
    for (const auto &e : entries)
        if (!e.isFolder && e.name == name) return &e;
    return nullptr;
}

// The file's lines, each followed by CR LF (a CR, an LF or a CR LF ends a line).
QByteArray linesWithCrLf(const QByteArray &data) {
    QByteArray out;
    out.reserve(data.size() + data.size() / 16 + 2);
    qsizetype start = 0;
    const qsizetype n = data.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n') continue;
        out += data.mid(start, i - start);
        out += "\r\n";
        // A CR directly followed by LF ends one line, not two.
        if (c == '\r' && i + 1 < n && data[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A last line without an ending still gets CR LF; data that ends with a line break gets
    // nothing more.
    if (start < n) {
        out += data.mid(start);
        out += "\r\n";
    }
    return out;
}

// Text through the cipher library's envelope for the bureau's certificate, Base64 on one line.
QByteArray encipherArchive(const QByteArray &zip) {
    // Any failure of writing, enveloping or reading back answers an empty array instead of
    // raising.
    ScratchFolder scratch;
    const QString zipFile = scratch.file(QStringLiteral("tmpFileName")), objFile = scratch.file(QStringLiteral("tmpObj"));
    if (!qx::writeFileAtomic(zipFile, zip)) return {};
    if (Encrypt(nativePath(zipFile).constData(), nativePath(objFile).constData()) != QXCIPHER_OK) return {};
    QByteArray enveloped;
    if (!qx::readFile(objFile, enveloped)) return {};
    // Line breaks are removed so the Base64 text is one line.
    return RemoveSpaceFromStr(qx::base64::encode(enveloped));
}

}  // namespace

// MaxUnpackedBytes is read as a 64-bit number. Zero, negative or non-numeric values keep the
// defaults, as does a non-positive MaxUnpackedEntries.
UnpackLimits UnpackLimits::fromSettings() {
    UnpackLimits limits;
    bool ok = false;
    const qint64 total = qx::Settings::value(SettingsSection, QStringLiteral("MaxUnpackedBytes")).toLongLong(&ok);
    if (ok && total > 0) limits.maxTotalBytes = total;
    const int entries = qx::Settings::intValue(SettingsSection, QStringLiteral("MaxUnpackedEntries"), limits.maxEntries);
    if (entries > 0) limits.maxEntries = entries;
    return limits;
}

// ---------------------------------------------------------------------------------------------
// Zip archives in memory

namespace zipmem {

// The output is a growable buffer source. On success zip_open_from_source takes ownership of it;
// on failure it is freed here.
QByteArray make(const std::vector<Entry> &entries, int level) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) throw ExchangeError("zip: no memory for the archive");
    zip_t *za = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!za) {
        zip_source_free(target);
        zip_error_fini(&error);
        throw ExchangeError("zip: the archive cannot be made");
    }
    // Without this, zip_close would free the buffer holding the finished archive before it could
    // be read back.
    zip_source_keep(target);  // read back after zip_close

    bool ok = true;
    for (const Entry &e : entries) {
        const QByteArray name = e.name.toUtf8();
        if (e.isFolder) {
            ok = zip_dir_add(za, name.constData(), ZIP_FL_ENC_UTF_8) >= 0;
        } else {
            // With 0 as the last argument the buffer is not copied; `entries` outlives zip_close.
            // A source that zip_file_add refuses stays owned by the caller and is freed below.
            zip_source_t *s = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
            // With ZIP_FL_OVERWRITE, a second entry of the same name replaces the first instead of
            // failing.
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
    // zip_close writes the central directory into `target`. After any failure the archive is
    // discarded and both the source and the error state are released before raising.
    if (!ok || zip_close(za) != 0) {
        zip_discard(za);
        zip_source_free(target);
        zip_error_fini(&error);
        throw ExchangeError("zip: an entry cannot be added");
    }

    QByteArray out;
    zip_stat_t st;
    zip_stat_init(&st);
    // Reads back exactly st.size bytes; a short read empties `out`, and the empty result raises
    // below.
    if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        out.resize(qsizetype(st.size));
        const zip_int64_t got = zip_source_read(target, out.data(), st.size);
        zip_source_close(target);
        if (got != zip_int64_t(st.size)) out.clear();
    }
    zip_source_free(target);
    zip_error_fini(&error);
    if (out.isEmpty()) throw ExchangeError("zip: the archive cannot be read back");
    return out;
}

// `out` is cleared first and assigned only after every entry has been read, so a refused archive
// leaves it empty. ZIP_CHECKCONS makes libzip check the archive's consistency as it opens it.
bool read(const QByteArray &zip, std::vector<Entry> &out, const UnpackLimits &limits, QString *why) {
    out.clear();
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!src) return fail(why, QStringLiteral("no memory"));
    zip_t *za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!za) {
        zip_source_free(src);
        return fail(why, QStringLiteral("not a zip archive"));
    }
    // Discards the archive on every return below.
    struct Close {
        zip_t *za;
        ~Close() { zip_discard(za); }
    } close{za};

    const zip_int64_t count = zip_get_num_entries(za, 0);
    // The entry count is refused before any entry is read.
    if (count < 0 || count > limits.maxEntries) return fail(why, QStringLiteral("too many entries"));
    qint64 total = 0;
    std::vector<Entry> entries;
    for (zip_int64_t i = 0; i < count; ++i) {
        // The raw bytes are used because entryName chooses UTF-8 or GBK itself.
        const char *raw = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        if (!raw) return fail(why, QStringLiteral("an entry has no name"));
        Entry e;
        e.name = entryName(raw);
        // A trailing slash marks a folder, so "docs/" becomes the folder entry "docs".
        if (e.name.endsWith(QLatin1Char('/'))) {
            e.isFolder = true;
            e.name.chop(1);
        }
        // Folder names are checked as well as file names.
        if (!qx::isSafeRelativePath(e.name)) return fail(why, QStringLiteral("unsafe entry name: ") + e.name);
        if (!e.isFolder) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(za, zip_uint64_t(i), 0, &st) != 0) return fail(why, QStringLiteral("damaged entry"));
            // The declared size is checked first, the bytes read are counted as well: a header may lie.
            if ((st.valid & ZIP_STAT_SIZE) && st.size > zip_uint64_t(limits.maxTotalBytes - total))
                return fail(why, QStringLiteral("the archive unpacks beyond the limit"));
            // Example of the declared-size check above: limit 100 with 60 bytes already read
            // refuses a declared 50, since 50 > 40.
            zip_file_t *zf = zip_fopen_index(za, zip_uint64_t(i), 0);
            if (!zf) return fail(why, QStringLiteral("damaged entry"));
            char buffer[65536];
            bool ok = true;
            for (;;) {
                const zip_int64_t got = zip_fread(zf, buffer, sizeof buffer);
                if (got < 0) {
                    ok = false;
                    break;
                }
                if (got == 0) break;
                // Bytes actually read count across all entries, so a header that understates its
                // size still stops at the limit.
                total += got;
                if (total > limits.maxTotalBytes) {
                    // Close only discards the archive, so the open entry is closed here before
                    // returning.
                    zip_fclose(zf);
                    return fail(why, QStringLiteral("the archive unpacks beyond the limit"));
                }
                e.data.append(buffer, qsizetype(got));
            }
            // A failure reported when the entry is closed also counts as damage.
            if (zip_fclose(zf) != 0) ok = false;
            if (!ok) return fail(why, QStringLiteral("damaged entry"));
        }
        entries.push_back(std::move(e));
    }
    out = std::move(entries);
    return true;
}

// Every target is resolved before anything is made, so one unsafe name refuses the whole archive
// with nothing written.
bool extract(const std::vector<Entry> &entries, const QString &folder, QString *why) {
    std::vector<QString> targets;
    targets.reserve(entries.size());
    for (const Entry &e : entries) {
        const auto target = qx::safeJoin(folder, e.name);
        if (!target) return fail(why, QStringLiteral("unsafe entry name: ") + e.name);
        targets.push_back(*target);
    }
    if (!QDir().mkpath(folder)) return fail(why, QStringLiteral("the folder cannot be made"));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry &e = entries[i];
        if (e.isFolder) {
            if (!QDir().mkpath(targets[i])) return fail(why, QStringLiteral("a folder cannot be made"));
            continue;
        }
        // Parent folders are made for files whose folder entry is missing or comes later. A
        // failure here shows up as the write's error.
        QDir().mkpath(QFileInfo(targets[i]).absolutePath());
        QString error;
        // Files written for earlier entries stay when a later one fails.
        if (!qx::writeFileAtomic(targets[i], e.data, &error)) return fail(why, error);
    }
    return true;
}

}  // namespace zipmem

// ---------------------------------------------------------------------------------------------
// The exchange's packing

QByteArray String2ZipEncodeBase64String(const QByteArray &text) {
    // Any zip failure answers an empty array, as encipherArchive's own failures do.
    try {
        return encipherArchive(CompressStream(text));
    } catch (const ExchangeError &) {
        return {};
    }
}

// Raises ExchangeError for text that is no Base64, decodes to nothing, fails the signature or is
// no acceptable zip. The unpack limits are read from the settings on each call.
std::vector<zipmem::Entry> OpenSignedContent(const QByteArray &content, bool *signatureFailed) {
    if (signatureFailed) *signatureFailed = false;
    bool ok = false;
    const QByteArray signedText = qx::base64::decode(content, &ok);
    if (!ok || signedText.isEmpty()) throw ExchangeError("the content is not Base64 text");
    const QByteArray zip = verifySignedBytes(signedText, signatureFailed);
    std::vector<zipmem::Entry> entries;
    QString why;
    if (!zipmem::read(zip, entries, UnpackLimits::fromSettings(), &why)) throw ExchangeError(why.toStdString());
    return entries;
}

// Only a refused signature shows "解密失败"; other failures, and a missing entry, answer an empty
// array silently. The entry's lines come back ending in CR LF.
QByteArray String2UnZipDecodeBase64String(const QByteArray &content, const QString &fileName) {
    bool signatureFailed = false;
    try {
        const std::vector<zipmem::Entry> entries = OpenSignedContent(content, &signatureFailed);
        const zipmem::Entry *e = findEntry(entries, fileName);
        return e ? linesWithCrLf(e->data) : QByteArray();
    } catch (const ExchangeError &) {
        if (signatureFailed) qx::ui::dialogs().showMessage(QStringLiteral("解密失败"));
        return {};
    }
}

// The cipher library's hash of the text, passed through its EncryptStr; the answer is copied into
// a QByteArray.
QByteArray HashAndEncryptStr(const QByteArray &text) {
    const QByteArray hashed(HashStr(text.constData()));
    return QByteArray(EncryptStr(hashed.constData()));
}

// The reverse chain: the cipher library's decode, then VerifyStr.
QByteArray UnHashAndEncryptStr(const QByteArray &text) {
    const QByteArray opened(decode(text.constData()));
    return QByteArray(VerifyStr(opened.constData()));
}

// Exact, case-sensitive comparison: "ng" or "NG1" answer false.
bool IsCipherFailureText(const QByteArray &text) {
    return text == "NG" || text == "ng1" || text == "ng2" || text == "ng3";
}

// Only CR and LF are removed; spaces and tabs stay.
QByteArray RemoveSpaceFromStr(const QByteArray &text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

// The destination folder is made before verification, so it exists even when the answer is false.
// Every exception, and every refusal, answers false.
bool VerifySignFile(const QString &signedFile, const QString &destDir) {
    try {
        QDir().mkpath(destDir);
        QByteArray signedText;
        if (!qx::readFile(signedFile, signedText)) return false;
        const QByteArray zip = verifySignedBytes(signedText, nullptr);
        std::vector<zipmem::Entry> entries;
        if (!zipmem::read(zip, entries, UnpackLimits::fromSettings())) return false;
        return zipmem::extract(entries, destDir);
    } catch (const std::exception &) {
        return false;
    }
}

// A one-entry archive named "DummyFileName", at make's default level.
QByteArray CompressStream(const QByteArray &stream) {
    return zipmem::make({{EntryName, stream, false}});
}

// Raises where the wrappers answer empty: a refused archive or a missing entry.
QByteArray UnCompressStream(const QByteArray &stream, const QString &entryName) {
    std::vector<zipmem::Entry> entries;
    QString why;
    if (!zipmem::read(stream, entries, UnpackLimits::fromSettings(), &why)) throw ExchangeError(why.toStdString());
    const zipmem::Entry *e = findEntry(entries, entryName);
    if (!e) throw ExchangeError("the archive has no such entry");
    return e->data;
}

// Opens the buffer if it is closed, and leaves the position at 0 for the next reader.
void String2Stream(const QByteArray &text, QBuffer &stream) {
    if (!stream.isOpen()) stream.open(QIODevice::ReadWrite);
    stream.seek(0);
    stream.write(text);
    stream.seek(0);
}

// Reads the whole buffer from its start and rewinds, so repeated calls answer the same bytes.
void Stream2String(QBuffer &stream, QByteArray &text) {
    if (!stream.isOpen()) stream.open(QIODevice::ReadWrite);
    stream.seek(0);
    text = stream.readAll();
    stream.seek(0);
}

// Entries take the file name only, so two paths with the same name keep the later file. Any
// unreadable file answers false before the archive is written.
bool File2Zip(const QStringList &fileList, const QString &zipPath) {
    std::vector<zipmem::Entry> entries;
    for (const QString &path : fileList) {
        zipmem::Entry e;
        e.name = QFileInfo(path).fileName();
        if (!qx::readFile(path, e.data)) return false;
        entries.push_back(std::move(e));
    }
    try {
        return qx::writeFileAtomic(zipPath, zipmem::make(entries, 9));
    } catch (const ExchangeError &) {
        return false;
    }
}

// Answers -1 when there is no such file, 0 when reading, unpacking or extracting fails, and 1 on
// success. The archive is removed only on success.
int Zip2File(const QString &zipPath, const QString &destDir) {
    if (!QFileInfo(zipPath).isFile()) return -1;
    QByteArray zip;
    if (!qx::readFile(zipPath, zip)) return 0;
    std::vector<zipmem::Entry> entries;
    if (!zipmem::read(zip, entries, UnpackLimits::fromSettings())) return 0;
    if (!zipmem::extract(entries, destDir)) return 0;
    QFile::remove(zipPath);
    return 1;
}

// As String2ZipEncodeBase64String, but at compression level 9.
QByteArray Str2ZipEncBase64(const QByteArray &text) {
    try {
        return encipherArchive(zipmem::make({{EntryName, text, false}}, 9));
    } catch (const ExchangeError &) {
        return {};
    }
}

// An empty fileName looks for "tmp.xml". Unlike String2UnZipDecodeBase64String, it shows no
// message and leaves the line endings as they are.
QByteArray Str2UnZipDecBase64(const QByteArray &text, const QString &fileName) {
    try {
        const std::vector<zipmem::Entry> entries = OpenSignedContent(text);
        const zipmem::Entry *e = findEntry(entries, fileName.isEmpty() ? QStringLiteral("tmp.xml") : fileName);
        return e ? e->data : QByteArray();
    } catch (const ExchangeError &) {
        return {};
    }
}

// The file's bytes as one Base64 line; an unreadable file answers an empty array.
QByteArray Zip2Base64String(const QString &fileName) {
    QByteArray data;
    if (!qx::readFile(fileName, data)) return {};
    return RemoveSpaceFromStr(qx::base64::encode(data));
}

}  // namespace qx::common
