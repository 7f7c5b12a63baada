#include "qx/Settings.h"
#include "qx/IniFile.h"
#include "qx/ProgramFolder.h"

#include <QFileInfo>
#include <memory>
#include <stdexcept>

namespace qx {
namespace {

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

QString lookup(const QString &section, const QString &key, bool *found) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    const auto ov = s.overrides.find({section.toLower(), key.toLower()});
    if (ov != s.overrides.end()) {
        *found = true;
        return ov->second;
    }
    const QString path = programFolder() + '/' + QString::fromLatin1(Settings::FileName);
    if (!s.ini || s.loadedFrom != path) {
        s.ini = std::make_unique<IniFile>();
        // A settings file that is not there reads as every setting missing (the caller's own
        // message says which); one that is there and cannot be read is no answer at all.
        if (!s.ini->loadFile(path) && QFileInfo::exists(path)) {
            s.ini.reset();
            throw std::runtime_error(QStringLiteral("%1 cannot be read").arg(QString::fromLatin1(Settings::FileName)).toStdString());
        }
        s.loadedFrom = path;
    }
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
    const int v = value(section, key).trimmed().toInt(&ok);
    return ok ? v : fallback;
}

QString Settings::secret(const QString &section, const QString &key) {
    bool found = false;
    const QString v = lookup(section, key, &found);
    if (!found)
        throw std::runtime_error(QStringLiteral("setting [%1] %2 is missing from %3")
                                     .arg(section, key, QString::fromLatin1(FileName))
                                     .toStdString());
    return v;
}

void Settings::reload() {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.ini.reset();
}

void Settings::setOverride(const QString &section, const QString &key, const QString &value) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.overrides[{section.toLower(), key.toLower()}] = value;
}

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
