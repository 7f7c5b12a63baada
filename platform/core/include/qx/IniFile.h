#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace qx {

// An INI document read with the exact section/key semantics of the bureau's files:
// sections and keys keep their order, keys compare case-insensitively, the last of duplicate
// keys wins on lookup. Text is decoded from GBK or UTF-8 as the caller says.
class IniFile {
public:
    enum class Encoding { Utf8, Gbk };
    struct Entry { QString key; QString value; };
    struct Section { QString name; std::vector<Entry> entries; };

    // The file at `path`, of at most `maxBytes` bytes (its bound in ReadBounds.h).
    [[nodiscard]] bool loadFile(const QString &path, qint64 maxBytes, Encoding enc = Encoding::Utf8);
    [[nodiscard]] bool loadData(const QByteArray &data, Encoding enc = Encoding::Utf8);

    bool hasSection(const QString &section) const;
    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    QStringList keys(const QString &section) const;
    const std::vector<Section> &sections() const { return sections_; }

private:
    std::vector<Section> sections_;
};

}  // namespace qx
