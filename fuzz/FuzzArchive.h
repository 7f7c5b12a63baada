#pragma once
// The zip archive a fuzz input stands for. An input that begins with a zip signature ("PK") is
// the archive itself; any other is a list of members separated by NUL bytes, each its name up to
// the first line end and its bytes after it, stored (not compressed, which would cost most of the
// run) into a well-formed archive here. The second form lets the mutations reach the readers of
// the members' content, which a mutated archive seldom does (its checksums fail first).
#include <QByteArray>
#include <QList>

#include <cstddef>
#include <cstdint>
#include <zip.h>

inline QByteArray fuzzArchive(const uint8_t *data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    if (bytes.startsWith("PK")) return bytes;
    const QList<QByteArray> parts = bytes.split('\0');
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *target = zip_source_buffer_create(nullptr, 0, 0, &error);
    zip_t *za = target ? zip_open_from_source(target, ZIP_TRUNCATE, &error) : nullptr;
    zip_error_fini(&error);
    if (!za) {
        if (target) zip_source_free(target);
        return {};
    }
    zip_source_keep(target);
    int members = 0;
    for (const QByteArray &part : parts) {
        const qsizetype eol = part.indexOf('\n');
        const QByteArray name = eol < 0 ? part : part.left(eol);
        if (name.isEmpty()) continue;
        // The member's bytes stay in `parts` until the archive is closed.
        const char *content = eol < 0 ? "" : part.constData() + eol + 1;
        const zip_uint64_t length = eol < 0 ? 0 : zip_uint64_t(part.size() - eol - 1);
        zip_source_t *s = zip_source_buffer(za, content, length, 0);
        const zip_int64_t index = s ? zip_file_add(za, name.constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (index < 0) {
            if (s) zip_source_free(s);
            continue;
        }
        zip_set_file_compression(za, zip_uint64_t(index), ZIP_CM_STORE, 0);
        ++members;
    }
    QByteArray archive;
    zip_stat_t st;
    zip_stat_init(&st);
    if (members == 0 || zip_close(za) != 0) {
        zip_discard(za);
    } else if (zip_source_stat(target, &st) == 0 && zip_source_open(target) == 0) {
        archive.resize(qsizetype(st.size));
        if (zip_source_read(target, archive.data(), st.size) != zip_int64_t(st.size)) archive.clear();
        zip_source_close(target);
    }
    zip_source_free(target);
    return archive;
}
