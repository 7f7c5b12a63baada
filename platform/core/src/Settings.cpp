/*
 * Serves process-wide settings from the file Settings::FileName in the program folder, parsed
 * lazily into one IniFile. All of it is kept in a single State guarded by one mutex. Overrides set
 * in memory take precedence over the file, and sections and keys match without regard to case.
 * reload drops the parsed file, and a change of program folder also causes the file to be read
 * again at the next lookup.
 */
#include "qx/Settings.h"
#include "qx/FileUtil.h"
#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"
#include "qx/ReadBounds.h"

#include <QFileInfo>
#include <memory>
#include <stdexcept>

namespace qx {
namespace {

// ini holds the parsed file; loadedFrom is the path it came from; overrides are keyed by
// lower-cased section and key.
struct State {
    std::mutex mutex;
    std::unique_ptr<IniFile> ini;
    QString loadedFrom;
    std::map<std::pair<QString, QString>, QString> overrides;
};

State &state() {
    static State s;
    return s;
}

// Reads the file of the program folder unless it is read already. A file that is there and
// cannot be read raises, and is read again next time; one that is not there sets nothing.
void loadLocked(State &s) {
    const QString path = programFolder() + '/' + QString::fromLatin1(Settings::FileName);
    // The cache holds only for the same path, so pinning another program folder makes the next
    // lookup read the new file.
    if (s.ini && s.loadedFrom == path) return;
    auto ini = std::make_unique<IniFile>();
    if (QFileInfo::exists(path)) {
        const QByteArray data = readNeededFile(path, bounds::SettingsFile, QStringLiteral("设置文件【%1】不能读取！").arg(QLatin1String(Settings::FileName)));
        // dropped: the parser reads past a line it cannot parse (answering its number): every other
        // value stands, as it always did
        (void)ini->loadData(data);
    }
    s.ini = std::move(ini);
    s.loadedFrom = path;
}

QString lookup(const QString &section, const QString &key, bool *found) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Lower-casing the keys matches the case-insensitive lookups of IniFile.
    const auto ov = s.overrides.find({section.toLower(), key.toLower()});
    if (ov != s.overrides.end()) {
        *found = true;
        return ov->second;
    }
    loadLocked(s);
    // The sentinel tells a key present with an empty value apart from a missing key.
    const QString sentinel = QStringLiteral("\x01missing\x01");
    const QString v = s.ini->value(section, key, sentinel);
    *found = v != sentinel;
    return *found ? v : QString();
}

}  // namespace

QString Settings::value(const QString &section, const QString &key, const QString &fallback) {
    bool found = false;
    const QString v = lookup(section, key, &found);
    return found ? v : fallback;
}

int Settings::intValue(const QString &section, const QString &key, int fallback) {
    bool ok = false;
    // Surrounding spaces are ignored: " 42 " gives 42, while "4x", a blank value or a missing key
    // gives fallback.
    const int v = value(section, key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// Throws runtime_error when the key is missing; a key present with an empty value returns the
// empty string.
QString Settings::secret(const QString &section, const QString &key) {
    bool found = false;
    const QString v = lookup(section, key, &found);
    if (!found)
        throw std::runtime_error(QStringLiteral("setting [%1] %2 is missing from %3")
                                     .arg(section, key, QString::fromLatin1(FileName))
                                     .toStdString());
    return v;
}

void Settings::load() {
    State &s = state();
    std::lock_guard lock(s.mutex);
    loadLocked(s);
}

void Settings::reload() {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // Overrides are kept. The file is read again at the next lookup or load.
    s.ini.reset();
}

void Settings::setOverride(const QString &section, const QString &key, const QString &value) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.overrides[{section.toLower(), key.toLower()}] = value;
}

// Answers only from the overrides, never from the file.
std::optional<QString> Settings::overrideOf(const QString &section, const QString &key) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    const auto ov = s.overrides.find({section.toLower(), key.toLower()});
    if (ov == s.overrides.end()) return std::nullopt;
    return ov->second;
}

void Settings::clearOverride(const QString &section, const QString &key) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.overrides.erase({section.toLower(), key.toLower()});
}

void Settings::clearOverrides() {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.overrides.clear();
}

}  // namespace qx
