// Named cell positions over a position map in cellpos/.
#include "qx/common/CellPos.h"
#include "import/InvoiceDataInitXml.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/cell/Value.h"
#include "qx/cell/SheetOps.h"
#include "qx/common/ConvertError.h"
#include "qx/ReadBounds.h"

#include <QRegularExpression>

#include <pugixml.hpp>

namespace qx::common {

namespace {

// Maps written on the bureau's side declare GBK; pugixml reads only the Unicode encodings, so
// such a file is turned into UTF-8 first.
bool declaresGbk(const QByteArray &data) {
    // The pattern looks only at an XML declaration at the very start, after optional blanks, and
    // captures the encoding name inside either kind of quote; the case-insensitive option also
    // lets "Encoding" or "gbk" match.
    static const QRegularExpression decl(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([^\"']+)[\"']"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Only the first 256 bytes are examined. They are read as Latin-1, so every byte maps to one
    // character and GBK bytes cannot fail to decode; a declaration longer than that goes unseen
    // and the data is parsed unchanged.
    const auto m = decl.match(QString::fromLatin1(data.left(256)));
    if (!m.hasMatch()) return false;
    // The name is trimmed and uppercased before comparing, so ' gb2312 ' counts as one of the four
    // GBK names.
    const QString enc = m.captured(1).trimmed().toUpper();
    return enc == QLatin1String("GBK") || enc == QLatin1String("GB2312") || enc == QLatin1String("GB18030") ||
           enc == QLatin1String("CP936");
}

// Reads an integer attribute of a Pos. On a missing attribute or non-decimal text it returns false
// and leaves `out` untouched: Col=" 7 " gives 7, but Col="7a" fails.
bool readWhole(const pugi::xml_node &pos, const char *attribute, int &out) {
    const pugi::xml_attribute a = pos.attribute(attribute);
    if (!a) return false;
    bool ok = false;
    const int v = QString::fromUtf8(a.value()).trimmed().toInt(&ok, 10);
    if (!ok) return false;
    out = v;
    return true;
}

// A whole number as the integer fields of the sheets hold it: optional sign and digits,
// surrounding blanks ignored; anything else is a conversion error.
int textToInt(const QString &text) {
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    bool ok = false;
    // toInt runs only after the regex matches, so "12.0" or "1e3" fail without parsing. Matching
    // text beyond int range, such as "99999999999", still fails because toInt then leaves ok
    // false.
    const int v = whole.match(t).hasMatch() ? t.toInt(&ok, 10) : 0;
    if (!ok) throw ConvertError::notInteger(text);
    return v;
}

QDateTime serialToQDateTime(double serial) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // A serial that the sheet helper cannot convert yields a null QDateTime, not an error.
    if (!cell::serialToDateTime(serial, &y, &mo, &d, &h, &mi, &s)) return {};
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

}  // namespace

// base and rows are handles into doc, so they stay valid only while doc lives, which is why all
// three share this struct. Either handle is null when the root lacks that section, and find then
// returns nothing.
struct TCellPos::Map {
    pugi::xml_document doc;
    pugi::xml_node base;   // Baseposes
    pugi::xml_node rows;   // Mxposes

    // The first Pos of `section` whose Dataname equals `name` exactly.
    pugi::xml_node find(const pugi::xml_node &section, const QString &name) const {
        if (!section) return {};
        // Names are compared as UTF-8 bytes because the document was turned into UTF-8 before
        // parsing. The comparison is case-sensitive, and among duplicate Datanames the first wins.
        const QByteArray key = name.toUtf8();
        for (pugi::xml_node p = section.child("Pos"); p; p = p.next_sibling("Pos")) {
            const pugi::xml_attribute a = p.attribute("Dataname");
            if (a && key == a.value()) return p;
        }
        return {};
    }
};

QString TCellPos::mapPath(const QString &mapFile) {
    // An empty result marks an unsafe name; the constructor tests for exactly that.
    if (!isSafeFileName(mapFile)) return {};
    return programPath(QStringLiteral("cellpos/") + mapFile);
}

TCellPos::TCellPos(const QString &mapFile, cell::SheetOps *cell) : map_(std::make_unique<Map>()), cell_(cell) {
    const QString words = QStringLiteral("加载数据位置文件错误【%1】").arg(mapFile);
    const QString path = mapPath(mapFile);
    // A name that is no plain file name names no map of cellpos/.
    if (path.isEmpty()) throw ReadError(mapFile, WriteCause::NoFile, words);
    QByteArray data = readNeededFile(path, bounds::CellMap, words);
    // Decoding first and then forcing encoding_utf8 keeps pugixml from acting on the GBK
    // declaration still present in the text.
    if (declaresGbk(data)) data = gbk::decode(data).toUtf8();
    const pugi::xml_parse_result r =
        map_->doc.load_buffer(data.constData(), size_t(data.size()), pugi::parse_default, pugi::encoding_utf8);
    // A parse error and a document without a root element are both reported as damaged, against
    // the resolved path rather than the bare name.
    if (!r || !map_->doc.document_element()) throw ReadError(path, WriteCause::Damaged, words);
    const pugi::xml_node root = map_->doc.document_element();
    // Section names match without regard to case. A missing section leaves a null handle, so
    // loading still succeeds and only later lookups in it fail.
    map_->base = datainit::childNoCase(root, "Baseposes");
    map_->rows = datainit::childNoCase(root, "Mxposes");
}

TCellPos::~TCellPos() = default;

bool TCellPos::GetPos(const QString &name, int &col, int &row, int &sheet) const {
    const pugi::xml_node p = map_->find(map_->base, name);
    int c = 0, r = 0, s = 0;
    // All three attributes must parse. The outputs are written only on full success, so on failure
    // the caller's variables keep their old values.
    if (!p || !readWhole(p, "Col", c) || !readWhole(p, "Row", r) || !readWhole(p, "Sheet", s)) return false;
    col = c;
    row = r;
    sheet = s;
    return true;
}

bool TCellPos::GetPosByIdx(const QString &name, int index, int &col, int &row, int &sheet) const {
    const pugi::xml_node p = map_->find(map_->rows, name);
    int c = 0, start = 0, s = 0;
    if (!p || !readWhole(p, "Col", c) || !readWhole(p, "Startrow", start) || !readWhole(p, "Sheet", s)) return false;
    col = c;
    // index counts from 1: with Startrow 5, index 1 gives row 5 and index 3 gives row 7. Index 0
    // or below lands above Startrow, since nothing checks the range.
    row = start + index - 1;
    sheet = s;
    return true;
}

QString TCellPos::GetCellCaption(const QString &name) const {
    const pugi::xml_node p = map_->find(map_->base, name);
    // An unmapped name gives a null QString.
    return p ? QString::fromUtf8(p.attribute("Caption").value()) : QString();
}

namespace {

using cell::SheetOps;

// Runs `fn` on the bound control with the cell of a Baseposes name; `fallback` when unmapped.
template <typename T, typename F>
T atPos(const TCellPos &pos, const QString &name, T fallback, F fn) {
    // c, r and s start uninitialized, but fn reads them only after a successful lookup has filled
    // them.
    int c, r, s;
    // Without a bound control or a mapping, the fallback comes back and the sheet is never
    // touched. For the setters this means writes to unmapped names are silently dropped.
    if (!pos.CellBB() || !pos.GetPos(name, c, r, s)) return fallback;
    return fn(*pos.CellBB(), c, r, s);
}

// The same with line `index` of a Mxposes block.
template <typename T, typename F>
T atPosByIdx(const TCellPos &pos, const QString &name, int index, T fallback, F fn) {
    int c, r, s;
    if (!pos.CellBB() || !pos.GetPosByIdx(name, index, c, r, s)) return fallback;
    return fn(*pos.CellBB(), c, r, s);
}

}  // namespace

// ---- getters

QString TCellPos::GetCellString(const QString &name) const {
    return atPos(*this, name, QString(), [](SheetOps &t, int c, int r, int s) { return t.GetCellString(c, r, s); });
}
QString TCellPos::GetCellStringByIndex(const QString &name, int index) const {
    return atPosByIdx(*this, name, index, QString(), [](SheetOps &t, int c, int r, int s) { return t.GetCellString(c, r, s); });
}
double TCellPos::GetCellDouble(const QString &name) const {
    return atPos(*this, name, 0.0, [](SheetOps &t, int c, int r, int s) { return t.GetCellDouble(c, r, s); });
}
double TCellPos::GetCellDoubleByIndex(const QString &name, int index) const {
    return atPosByIdx(*this, name, index, 0.0, [](SheetOps &t, int c, int r, int s) { return t.GetCellDouble(c, r, s); });
}
int TCellPos::GetCellInteger(const QString &name) const {
    // The cell is read as text and parsed strictly, so "3.5" throws ConvertError instead of
    // truncating. An unmapped name returns 0 without throwing.
    return atPos(*this, name, 0, [](SheetOps &t, int c, int r, int s) { return textToInt(t.GetCellString(c, r, s)); });
}
int TCellPos::GetCellIntegerByIndex(const QString &name, int index) const {
    return atPosByIdx(*this, name, index, 0,
                      [](SheetOps &t, int c, int r, int s) { return textToInt(t.GetCellString(c, r, s)); });
}
// An unmapped name reads as 0.0, which is still converted as serial zero.
QDateTime TCellPos::GetCellDateTime(const QString &name) const { return serialToQDateTime(GetCellDouble(name)); }

// ---- setters

namespace {
// Adapts a write (no result) to atPos.
template <typename F>
auto write(F f) {
    // The lambda returns true so its type matches the bool fallback false passed to atPos; every
    // setter discards the result.
    return [f](SheetOps &t, int c, int r, int s) {
        f(t, c, r, s);
        return true;
    };
}
}  // namespace

void TCellPos::SetCellString(const QString &name, const QString &text) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellString(c, r, s, text); }));
}
void TCellPos::SetCellDouble(const QString &name, double value) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellDouble(c, r, s, value); }));
}
// The integer is stored as a double through the same mapping lookup.
void TCellPos::SetCellInteger(const QString &name, int value) { SetCellDouble(name, double(value)); }
void TCellPos::SetCellDateTime(const QString &name, const QString &text) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellDateTime(c, r, s, text); }));
}
void TCellPos::SetCellLimitText(const QString &name, int length) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellLimitText(c, r, s, length); }));
}
void TCellPos::SetDropListCell(const QString &name, const QString &items) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetDroplistCell(c, r, s, items, 4); }));
}
void TCellPos::SetDropCodeCell(const QString &name, const QString &codeName) {
    int c = 0, r = 0, s = 0;
    // codeName is looked up in Baseposes first; if it is unmapped, the call returns before name is
    // even looked up.
    if (!GetPos(codeName, c, r, s)) return;
    atPos(*this, name, false, write([&](SheetOps &t, int col, int row, int sheet) {
              // The link is made only when both names lie on the same sheet. For example, name on
              // sheet 1 and codeName on sheet 2 does nothing.
              if (sheet == s) t.SetDropCodeCell(col, row, sheet, c, r);
          }));
}
void TCellPos::SetCellMinus(const QString &name, int flag) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellMinus(c, r, s, flag); }));
}
void TCellPos::SetCellInput(const QString &name, int type) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellInput(c, r, s, type); }));
}
void TCellPos::SetCellBackColor(const QString &name, int colorIndex) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellBackColor(c, r, s, colorIndex); }));
}
void TCellPos::SetFormula(const QString &name, const QString &formula) {
    atPos(*this, name, false, write([&](SheetOps &t, int c, int r, int s) { t.SetFormula(c, r, s, formula); }));
}
void TCellPos::SetCellStringByIndex(const QString &name, const QString &text, int index) {
    atPosByIdx(*this, name, index, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellString(c, r, s, text); }));
}
void TCellPos::SetCellDoubleByIndex(const QString &name, double value, int index) {
    atPosByIdx(*this, name, index, false, write([&](SheetOps &t, int c, int r, int s) { t.SetCellDouble(c, r, s, value); }));
}
void TCellPos::SetCellIntegerByIndex(const QString &name, int value, int index) {
    // This uses the same 1-based index rule as GetPosByIdx, and the integer is written as a
    // double.
    SetCellDoubleByIndex(name, double(value), index);
}

}  // namespace qx::common
