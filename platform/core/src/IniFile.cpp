/*
 * Parses INI text with inih into an ordered list of sections, each holding its entries in file
 * order, and decodes every name and value as GBK or UTF-8. loadData clears the list and hands
 * onEntry a ParseState; onEntry appends each entry to its section, merging sections whose names
 * match case-insensitively. Lookups also compare section names and keys without regard to case.
 */
#include "qx/IniFile.h"
#include "qx/FileUtil.h"
#include "qx/Gbk.h"

#include <ini.h>

namespace qx {
namespace {

// Passed to inih as the user pointer, so the callback knows the decoding and which vector to fill.
struct ParseState {
    IniFile::Encoding enc;
    std::vector<IniFile::Section> *sections;
};

QString toText(const char *s, IniFile::Encoding enc) {
    const QByteArray bytes(s);
    return enc == IniFile::Encoding::Gbk ? gbk::decode(bytes) : QString::fromUtf8(bytes);
}

// Returning 1 tells inih to go on parsing. A null name creates the section only. For example, "[A]
// x=1", then "[B]", then "[a] y=2" leave section A holding x and y.
int onEntry(void *user, const char *section, const char *name, const char *value) {
    auto *st = static_cast<ParseState *>(user);
    const QString sec = toText(section, st->enc);
    if (st->sections->empty() || st->sections->back().name.compare(sec, Qt::CaseInsensitive) != 0) {
        // inih reports entries in file order; a section reopened later is merged into its first occurrence.
        IniFile::Section *found = nullptr;
        for (auto &s : *st->sections)
            if (s.name.compare(sec, Qt::CaseInsensitive) == 0) found = &s;
        if (!found) {
            st->sections->push_back({sec, {}});
            found = &st->sections->back();
        }
        if (name) found->entries.push_back({toText(name, st->enc), toText(value ? value : "", st->enc)});
        return 1;
    }
    if (name) st->sections->back().entries.push_back({toText(name, st->enc), toText(value ? value : "", st->enc)});
    return 1;
}

}  // namespace

bool IniFile::loadFile(const QString &path, qint64 maxBytes, Encoding enc) {
    QByteArray data;
    if (!readFile(path, maxBytes, data)) return false;
    return loadData(data, enc);
}

bool IniFile::loadData(const QByteArray &data, Encoding enc) {
    // Earlier sections are dropped first, so a parse that fails still leaves the entries read
    // before the bad line. inih answers 0 only when every line parsed.
    sections_.clear();
    ParseState st{enc, &sections_};
    QByteArray copy = data;  // NUL-terminated copy for the parser
    const int r = ini_parse_string(copy.constData(), &onEntry, &st);
    return r == 0;
}

bool IniFile::hasSection(const QString &section) const {
    for (const auto &s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Each match overwrites result, so the last duplicate wins: "x=1" followed by "x=2" gives "2".
QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const {
    QString result = fallback;
    for (const auto &s : sections_) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0) continue;
        for (const auto &e : s.entries)
            if (e.key.compare(key, Qt::CaseInsensitive) == 0) result = e.value;
    }
    return result;
}

// Duplicate keys are listed once for each occurrence.
QStringList IniFile::keys(const QString &section) const {
    QStringList out;
    for (const auto &s : sections_)
        if (s.name.compare(section, Qt::CaseInsensitive) == 0)
            for (const auto &e : s.entries) out << e.key;
    return out;
}

}  // namespace qx
