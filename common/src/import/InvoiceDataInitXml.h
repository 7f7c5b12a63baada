#pragma once
// Reading the XML files of a bureau package: the bytes of the file (a NUL byte ends the text; a
// file declared as GBK is converted), element look-ups in the package's conventions, and the
// value forms the statements need.
#include <QByteArray>
#include <QString>
#include <pugixml.hpp>
#include <vector>

namespace qx::common::datainit {

// Loads `path` into `doc`; false (doc reset) when the file cannot be read or is not well-formed
// XML, with the reason in `error`.
[[nodiscard]] bool loadXmlFile(const QString &path, pugi::xml_document &doc, QString *error = nullptr);
[[nodiscard]] bool loadXmlBytes(QByteArray bytes, pugi::xml_document &doc, QString *error = nullptr);

// The first child element of `parent` whose name is `name`, compared without regard to case;
// an empty node when there is none.
pugi::xml_node childNoCase(const pugi::xml_node &parent, const char *name);

// Every element named exactly `name` below `parent`, at any depth, in document order.
std::vector<pugi::xml_node> descendants(const pugi::xml_node &parent, const char *name);

// An attribute's value (UTF-8 in the document) as text; an absent attribute reads as empty.
QString attr(const pugi::xml_node &node, const char *name);
bool hasAttr(const pugi::xml_node &node, const char *name);

// A number text read as a non-negative integer and written back with at least `width` digits;
// false when it is not such a number or has more than `maxDigits` digits.
[[nodiscard]] bool normaliseNumber(const QString &text, int width, int maxDigits, QString &out);

// A value for a number column: blank gives NULL; otherwise the trimmed text must read as a
// number. False for a text that does not.
[[nodiscard]] bool numberValue(const QString &text, QVariant &out);

// A value for a date column: blank gives NULL; otherwise the text must read as a date (with an
// optional time), stored as "YYYY-MM-DD" or "YYYY-MM-DD HH:MM:SS". False for a text that does not.
[[nodiscard]] bool dateValue(const QString &text, QVariant &out);

// The pause the import takes between rows (the [Import] settings); none for 0 or less.
void pauseMs(int ms);

}  // namespace qx::common::datainit
