#pragma once
#include <QString>
#include <QByteArray>
#include <map>
#include <mutex>
#include <optional>

namespace qx {

// Read access to the program's settings file QxClient.ini in the program folder.
// Passwords, keys and pass phrases live here instead of in the code; they are never logged.
class Settings {
public:
    static constexpr const char *FileName = "QxClient.ini";

    // Reads the file unless it was read: raises qx::ReadError ("设置文件【QxClient.ini】不能读取！"
    // with the cause) when the file is there and cannot be read, never taking it as empty. The
    // readers below read it the same way and raise the same. A file that is not there sets nothing.
    static void load();

    // The value of key in section, or `fallback` when the file or the key is missing.
    static QString value(const QString &section, const QString &key, const QString &fallback = {});
    static int intValue(const QString &section, const QString &key, int fallback);

    // A secret that must be configured: throws std::runtime_error naming the key (not the value)
    // when it is absent.
    static QString secret(const QString &section, const QString &key);

    // Forget what was read, so the next call reads the file again (tests, settings edits).
    static void reload();

    // Overrides for this process (tests); an empty section clears all overrides.
    static void setOverride(const QString &section, const QString &key, const QString &value);
    static void clearOverrides();
    // The override of one key, when one is set; and its removal alone (a guard that puts back
    // what a test changed).
    static std::optional<QString> overrideOf(const QString &section, const QString &key);
    static void clearOverride(const QString &section, const QString &key);
};

}  // namespace qx
