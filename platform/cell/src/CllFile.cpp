// The .cll file: a JSON document of the workbook, optionally encrypted.
//
// Encrypted form: "QXCLLENC" | version 1 (1 byte) | PBKDF2 iterations (4 bytes, big-endian) |
// salt (16) | nonce (12) | password check (32) | AES-256-GCM ciphertext | tag (16).
// PBKDF2-HMAC-SHA256 turns the password into a master secret; HMAC-SHA256 of it gives the AES key
// and the password check, so a wrong password is told apart from a damaged file. The header is
// the additional authenticated data.
#include "Calc.h"
#include "qx/Base64.h"
#include "qx/FileUtil.h"
#include "qx/cell/Workbook.h"

#include <QFileInfo>
#include <QHash>

#include <nlohmann/json.hpp>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <map>

using nlohmann::json;

namespace qx::cell {

namespace {

// These eight bytes open every encrypted file; decode treats anything without them as plain JSON.
constexpr char kMagic[8] = {'Q', 'X', 'C', 'L', 'L', 'E', 'N', 'C'};
// Header layout and offsets: magic 0..7, version 8, iterations 9..12, salt 13..28, nonce 29..40,
// check 41..72, for 73 bytes in all.
constexpr int kHeaderSize = 8 + 1 + 4 + 16 + 12 + 32;
constexpr int kTagSize = 16;
// encode always writes kIterations. decode accepts only counts between the min and max, so a
// header cannot demand an arbitrarily long key derivation.
constexpr uint32_t kIterations = 100000;
constexpr uint32_t kMinIterations = 1000;
constexpr uint32_t kMaxIterations = 5000000;

// Thrown by the reading helpers below and caught only in loadJsonInto, where `why` becomes the
// error text of an OpenCode::Damaged answer.
struct Damaged {
    QString why;
};

[[noreturn]] void damaged(const QString &why) { throw Damaged{why}; }

std::string u8(const QString &s) {
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}
// The byte check runs before decoding. A UTF-16 unit never needs more than three UTF-8 bytes, so
// more than 4 × maxLen bytes already means too long (for maxLen 255, more than 1020 bytes). The
// exact check on UTF-16 units follows the decode.
QString qs(const json &j, int maxLen = kMaxTextLength) {
    if (!j.is_string()) damaged(QStringLiteral("text expected"));
    const std::string &s = j.get_ref<const std::string &>();
    if (s.size() > size_t(maxLen) * 4) damaged(QStringLiteral("text too long"));
    QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
    if (q.size() > maxLen) damaged(QStringLiteral("text too long"));
    return q;
}
// Accepts only integer JSON numbers, so 2.0 is rejected. lo and hi are inclusive; with hi below
// lo, as for an empty table, every value is rejected.
int num(const json &j, int lo, int hi) {
    if (!j.is_number_integer()) damaged(QStringLiteral("whole number expected"));
    const long long v = j.get<long long>();
    if (v < lo || v > hi) damaged(QStringLiteral("number out of range"));
    return int(v);
}
bool flag(const json &j) {
    if (!j.is_boolean()) damaged(QStringLiteral("true/false expected"));
    return j.get<bool>();
}
// Integers are accepted too and read as doubles; anything non-finite is refused.
double real(const json &j) {
    if (!j.is_number()) damaged(QStringLiteral("number expected"));
    const double d = j.get<double>();
    if (!std::isfinite(d)) damaged(QStringLiteral("number expected"));
    return d;
}
// Colour text is limited to 16 characters and must parse through parseRgb.
Rgb color(const json &j) {
    Rgb c = kNoColor;
    if (!parseRgb(qs(j, 16), &c)) damaged(QStringLiteral("bad colour"));
    return c;
}
const json &need(const json &obj, const char *key) {
    auto it = obj.find(key);
    if (it == obj.end()) damaged(QStringLiteral("missing \"%1\"").arg(QLatin1String(key)));
    return *it;
}
const json *opt(const json &obj, const char *key) {
    auto it = obj.find(key);
    return it == obj.end() ? nullptr : &*it;
}
void needObject(const json &j) {
    if (!j.is_object()) damaged(QStringLiteral("object expected"));
}
// The size cap is checked before the caller loops over the elements.
void needArray(const json &j, size_t maxSize) {
    if (!j.is_array()) damaged(QStringLiteral("list expected"));
    if (j.size() > maxSize) damaged(QStringLiteral("list too long"));
}

// ---- styles and rules ----

json borderJson(const BorderLine &b) {
    // A border is written as [style] or [style, colour]; the colour is left out when the line has
    // none.
    json j = json::array({int(b.style)});
    if (hasColor(b.color)) j.push_back(u8(rgbToText(b.color)));
    return j;
}

// An empty list, or more than two elements, is damage; the style must be in 0..6.
BorderLine borderFrom(const json &j) {
    needArray(j, 2);
    if (j.empty()) damaged(QStringLiteral("bad border"));
    BorderLine b;
    b.style = LineStyle(num(j[0], 0, 6));
    if (j.size() > 1) b.color = color(j[1]);
    return b;
}

// Only fields that differ from a default CellStyle are written, so a default style becomes {}.
// Once any font field differs, family and size are written in full.
json styleJson(const CellStyle &s) {
    const CellStyle d;
    json j = json::object();
    if (!(s.font == d.font)) {
        json f = json::object();
        f["family"] = u8(s.font.family);
        f["size"] = s.font.pointSize;
        if (s.font.bold) f["b"] = true;
        if (s.font.italic) f["i"] = true;
        if (s.font.underline) f["u"] = true;
        if (s.font.strikeOut) f["s"] = true;
        if (hasColor(s.font.color)) f["color"] = u8(rgbToText(s.font.color));
        j["font"] = f;
    }
    if (s.hAlign != d.hAlign) j["ha"] = int(s.hAlign);
    if (s.vAlign != d.vAlign) j["va"] = int(s.vAlign);
    if (s.wrap) j["wrap"] = true;
    if (!(s.left == d.left)) j["bl"] = borderJson(s.left);
    if (!(s.top == d.top)) j["bt"] = borderJson(s.top);
    if (!(s.right == d.right)) j["br"] = borderJson(s.right);
    if (!(s.bottom == d.bottom)) j["bb"] = borderJson(s.bottom);
    if (hasColor(s.background)) j["bg"] = u8(rgbToText(s.background));
    if (s.numType != d.numType) j["nt"] = int(s.numType);
    if (s.decimals != d.decimals) j["dec"] = s.decimals;
    if (s.dateStyle != d.dateStyle) j["ds"] = s.dateStyle;
    return j;
}

// Absent keys keep the defaults, so styleFrom(styleJson(s)) rebuilds s for the fields written
// above. Every present key is range-checked.
CellStyle styleFrom(const json &j) {
    needObject(j);
    CellStyle s;
    if (const json *f = opt(j, "font")) {
        needObject(*f);
        s.font.family = qs(need(*f, "family"), 255);
        // The size is read as a real and then bounded to 1..400 points.
        s.font.pointSize = real(need(*f, "size"));
        if (s.font.pointSize < 1 || s.font.pointSize > 400) damaged(QStringLiteral("bad font size"));
        if (const json *v = opt(*f, "b")) s.font.bold = flag(*v);
        if (const json *v = opt(*f, "i")) s.font.italic = flag(*v);
        if (const json *v = opt(*f, "u")) s.font.underline = flag(*v);
        if (const json *v = opt(*f, "s")) s.font.strikeOut = flag(*v);
        if (const json *v = opt(*f, "color")) s.font.color = color(*v);
    }
    if (const json *v = opt(j, "ha")) s.hAlign = HAlign(num(*v, 0, 3));
    if (const json *v = opt(j, "va")) s.vAlign = VAlign(num(*v, 0, 2));
    if (const json *v = opt(j, "wrap")) s.wrap = flag(*v);
    if (const json *v = opt(j, "bl")) s.left = borderFrom(*v);
    if (const json *v = opt(j, "bt")) s.top = borderFrom(*v);
    if (const json *v = opt(j, "br")) s.right = borderFrom(*v);
    if (const json *v = opt(j, "bb")) s.bottom = borderFrom(*v);
    if (const json *v = opt(j, "bg")) s.background = color(*v);
    if (const json *v = opt(j, "nt")) s.numType = NumType(num(*v, 0, 5));
    if (const json *v = opt(j, "dec")) s.decimals = num(*v, -1, 15);
    if (const json *v = opt(j, "ds")) s.dateStyle = num(*v, 0, 99);
    return s;
}

// As with styles, only non-default fields are written, and the drop list only when it has items.
json ruleJson(const InputRule &r) {
    const InputRule d;
    json j = json::object();
    if (r.inputType != d.inputType) j["in"] = r.inputType;
    if (r.sign != d.sign) j["sign"] = r.sign;
    if (r.limitText != d.limitText) j["lim"] = r.limitText;
    if (!r.dropItems.isEmpty()) {
        json items = json::array();
        for (const QString &it : r.dropItems) items.push_back(u8(it));
        j["drop"] = items;
    }
    if (r.dropStyle != d.dropStyle) j["dst"] = r.dropStyle;
    if (r.dataType != d.dataType) j["dt"] = r.dataType;
    if (r.button) j["btn"] = true;
    return j;
}

// Each drop item is limited to 4096 characters, and the list to kMaxDropItems.
InputRule ruleFrom(const json &j) {
    needObject(j);
    InputRule r;
    if (const json *v = opt(j, "in")) r.inputType = num(*v, 0, 99);
    if (const json *v = opt(j, "sign")) r.sign = num(*v, 0, 99);
    if (const json *v = opt(j, "lim")) r.limitText = num(*v, 0, 65535);
    if (const json *v = opt(j, "drop")) {
        needArray(*v, kMaxDropItems);
        for (const json &it : *v) r.dropItems.push_back(qs(it, 4096));
    }
    if (const json *v = opt(j, "dst")) r.dropStyle = num(*v, 0, 99);
    if (const json *v = opt(j, "dt")) r.dataType = num(*v, 0, 2);
    if (const json *v = opt(j, "btn")) r.button = flag(*v);
    return r;
}

// Deepest nesting of brackets outside strings; a cheap guard before the parser sees the text.
int jsonDepth(const QByteArray &b) {
    // A backslash inside a string skips the next character, so an escaped quote does not end the
    // string. For example, {"a":[[1]]} has depth 3. Stray closers only lower the running depth;
    // only the deepest point is returned.
    int depth = 0, deepest = 0;
    bool inString = false;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '{' || c == '[') deepest = std::max(deepest, ++depth);
        else if (c == '}' || c == ']') --depth;
    }
    return deepest;
}

// The label is the HMAC message under the given key; the call fails unless exactly 32 bytes come
// out.
bool hmacSha256(const QByteArray &key, const char *label, unsigned char out[32]) {
    unsigned int len = 32;
    return HMAC(EVP_sha256(), key.constData(), int(key.size()), reinterpret_cast<const unsigned char *>(label),
                std::strlen(label), out, &len) != nullptr && len == 32;
}

// PBKDF2 with the 16-byte salt gives a 32-byte master secret. Two HMACs under different labels
// derive the AES key and the stored check from it, so the check cannot be used as the key. The
// master is wiped before returning.
bool deriveKeys(const QString &password, const unsigned char *salt, uint32_t iterations, unsigned char key[32],
                unsigned char check[32]) {
    const QByteArray pw = password.toUtf8();
    QByteArray master(32, 0);
    if (PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), salt, 16, int(iterations), EVP_sha256(), 32,
                          reinterpret_cast<unsigned char *>(master.data())) != 1)
        return false;
    const bool ok = hmacSha256(master, "qx-cll key", key) && hmacSha256(master, "qx-cll check", check);
    OPENSSL_cleanse(master.data(), size_t(master.size()));
    return ok;
}

}  // namespace

// ---- JSON document ----

QByteArray Workbook::toJson() const {
    json doc = json::object();
    doc["format"] = "qx-cll";
    doc["version"] = 1;
    // current is the index of the shown sheet; loadJsonInto range-checks it against the sheet
    // count.
    doc["current"] = current_;
    json o = json::object();
    o["readOnly"] = options_.readOnly;
    o["allowDragdrop"] = options_.allowDragdrop;
    o["allowPaste"] = options_.allowPaste;
    o["allowExtend"] = options_.allowExtend;
    o["allowSizeColInGrid"] = options_.allowSizeColInGrid;
    o["allowSizeRowInGrid"] = options_.allowSizeRowInGrid;
    o["showCellTip"] = options_.showCellTip;
    o["border"] = options_.border;
    o["showPageBreak"] = options_.showPageBreak;
    o["undoEnabled"] = options_.undoEnabled;
    doc["options"] = o;
    json pal = json::array();
    for (Rgb c : palette_) pal.push_back(u8(rgbToText(c)));
    doc["palette"] = pal;
    json imgs = json::array();
    // Images are stored as base64 text, in the order cells refer to them by index.
    for (const QByteArray &img : images_) {
        const QByteArray b64 = base64::encode(img);
        imgs.push_back(std::string(b64.constData(), size_t(b64.size())));
    }
    doc["images"] = imgs;
    json names = json::array();
    for (const NamedCell &n : names_)
        names.push_back({{"name", u8(n.name)}, {"sheet", n.cell.sheet}, {"col", n.cell.col}, {"row", n.cell.row}});
    doc["names"] = names;

    // styleIds is keyed by the serialized entry, so equal styles held in distinct objects still
    // share one table index.
    std::map<std::string, int> styleIds, ruleIds;
    json styles = json::array(), rules = json::array();
    auto idOf = [](std::map<std::string, int> &ids, json &table, const json &entry) {
        const std::string key = entry.dump();
        auto it = ids.find(key);
        if (it != ids.end()) return it->second;
        const int id = int(table.size());
        table.push_back(entry);
        ids.emplace(key, id);
        return id;
    };
    // The table entry of each shared style and rule already written: cells styled alike share one
    // object, which is turned into its entry once.
    std::unordered_map<const CellStyle *, int> styleIdOf;
    std::unordered_map<const InputRule *, int> ruleIdOf;
    // Lets renderFormula write a sheet reference by label. exists is false when the id no longer
    // names a sheet.
    SheetLabel label = [this](uint32_t id, bool *exists) -> QString {
        for (const auto &sh : sheets_)
            if (sh->id_ == id) {
                *exists = true;
                return sh->label_;
            }
        *exists = false;
        return {};
    };

    json sheets = json::array();
    for (const auto &shp : sheets_) {
        const Sheet &sh = *shp;
        json js = json::object();
        js["label"] = u8(sh.label_);
        js["visible"] = sh.visible_;
        js["cols"] = sh.cols_;
        js["rows"] = sh.rows_;
        json widths = json::array(), heights = json::array();
        // Only widths that are set (non-negative) are written, as [index, width] pairs; the loader
        // fills the gaps with -1.
        for (size_t i = 0; i < sh.colWidths_.size(); ++i)
            if (sh.colWidths_[i] >= 0) widths.push_back({int(i), sh.colWidths_[i]});
        for (size_t i = 0; i < sh.rowHeights_.size(); ++i)
            if (sh.rowHeights_[i] >= 0) heights.push_back({int(i), sh.rowHeights_[i]});
        js["colWidths"] = widths;
        js["rowHeights"] = heights;
        json merges = json::array();
        for (const Range &m : sh.merges_.ranges()) merges.push_back({m.c1, m.r1, m.c2, m.r2});
        js["merges"] = merges;
        json pr = json::object();
        if (sh.print_.range) {
            const Range &r = *sh.print_.range;
            pr["range"] = {r.c1, r.r1, r.c2, r.r2};
        }
        pr["margins"] = {sh.print_.marginLeft, sh.print_.marginTop, sh.print_.marginRight, sh.print_.marginBottom};
        pr["paper"] = sh.print_.paper;
        // paperSize is written only when one of the dimensions is nonzero.
        if (sh.print_.paperWidth || sh.print_.paperHeight) pr["paperSize"] = {sh.print_.paperWidth, sh.print_.paperHeight};
        pr["landscape"] = sh.print_.landscape;
        js["print"] = pr;
        const SheetView &v = sh.view_;
        js["view"] = {{"showSheetLabel", v.showSheetLabel}, {"showTopLabel", v.showTopLabel},
                      {"showSideLabel", v.showSideLabel},   {"showGridLine", v.showGridLine},
                      {"showFixedLines", v.showFixedLines}, {"fixedRows", v.fixedRows},
                      {"fixedCols", v.fixedCols},           {"selectMode", v.selectMode},
                      {"screenScale", v.screenScale},       {"currentCol", v.currentCol},
                      {"currentRow", v.currentRow}};
        // cells in row-major order, so files diff well
        std::vector<std::pair<int, int>> places;   // (row, column)
        places.reserve(sh.cells_.size());
        sh.forEachCell([&](int c, int r, const Cell &) { places.emplace_back(r, c); });
        // Sorting (row, column) pairs orders the cells row by row, then by column within a row.
        std::sort(places.begin(), places.end());
        json cells = json::array();
        for (const auto &[r, col] : places) {
            const Cell &c = *sh.cell(col, r);
            json jc = json::object();
            jc["c"] = col;
            jc["r"] = r;
            // A formula cell stores only its formula text; the result is not saved and comes from
            // recalculation after loading.
            if (c.formula()) {
                jc["f"] = u8(renderFormula(*c.formula(), label));
            } else {
                switch (c.value.type()) {
                case ValueType::Number: jc["n"] = c.value.asNumberRaw(); break;
                case ValueType::Text: jc["t"] = u8(c.value.textRaw()); break;
                // A boolean is held as a number; any nonzero value is written as true.
                case ValueType::Bool: jc["b"] = c.value.asNumberRaw() != 0; break;
                case ValueType::Error: jc["e"] = u8(errorText(c.value.errorCode())); break;
                case ValueType::Empty: break;
                }
            }
            if (!c.style.isDefault()) {
                // fresh is true only the first time this shared object is met, so it is serialized
                // once however many cells hold it.
                auto [it, fresh] = styleIdOf.try_emplace(&*c.style, 0);
                if (fresh) it->second = idOf(styleIds, styles, styleJson(c.style));
                jc["s"] = it->second;
            }
            if (!c.input().isDefault()) {
                auto [it, fresh] = ruleIdOf.try_emplace(&*c.input(), 0);
                if (fresh) it->second = idOf(ruleIds, rules, ruleJson(c.input()));
                jc["i"] = it->second;
            }
            if (!c.tip()->isEmpty()) jc["tip"] = u8(c.tip());
            // An image is written as [index, style, hAlign, vAlign], and only when the cell has
            // one (index >= 0).
            if (const CellImage &im = c.image(); im.index >= 0) jc["img"] = {im.index, im.style, im.hAlign, im.vAlign};
            cells.push_back(std::move(jc));
        }
        js["cells"] = std::move(cells);
        sheets.push_back(std::move(js));
    }
    doc["styles"] = std::move(styles);
    doc["rules"] = std::move(rules);
    doc["sheets"] = std::move(sheets);
    // Compact output. Invalid UTF-8 in any text is replaced instead of making dump throw.
    const std::string text = doc.dump(-1, ' ', false, json::error_handler_t::replace);
    return QByteArray(text.data(), qsizetype(text.size()));
}

int Workbook::loadJson(const QByteArray &bytes, QString *error) {
    // Reading into a fresh workbook leaves this one unchanged when the file is refused.
    Workbook fresh;
    const int code = fresh.loadJsonInto(bytes, error);
    if (code != OpenCode::Opened) return code;
    // The move assignment would overwrite the file name, password and change handler, so they are
    // kept and put back. touched(-1) then reports the whole workbook as changed.
    const QString keepName = fileName_, keepPassword = password_;
    auto handler = std::move(onChange_);
    *this = std::move(fresh);
    fileName_ = keepName;
    password_ = keepPassword;
    onChange_ = std::move(handler);
    touched(-1);
    return OpenCode::Opened;
}

// Fills this (fresh) workbook from the document.
int Workbook::loadJsonInto(const QByteArray &bytes, QString *error) {
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return OpenCode::Damaged;
    };
    // Size and nesting are checked before parsing, so the parser never sees an oversized or deeply
    // nested document.
    if (bytes.size() > kMaxFileBytes) return fail(QStringLiteral("file too large"));
    if (jsonDepth(bytes) > kMaxJsonDepth) return fail(QStringLiteral("document nested too deeply"));
    // With exceptions off, a parse error yields a discarded value instead of a throw.
    json doc = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return fail(QStringLiteral("not a workbook document"));
    try {
        // A format that is not a string compares unequal and is also refused.
        if (need(doc, "format") != "qx-cll") damaged(QStringLiteral("not a workbook document"));
        // Any version from 1 to 1000 parses, so an unknown newer one is reported as unsupported
        // rather than as out of range.
        const int version = num(need(doc, "version"), 1, 1000);
        if (version != 1) damaged(QStringLiteral("unsupported version %1").arg(version));

        // The options object is optional, and any key it lacks keeps the fresh workbook's default.
        if (const json *o = opt(doc, "options")) {
            needObject(*o);
            auto b = [&](const char *key, bool &target) {
                if (const json *v = opt(*o, key)) target = flag(*v);
            };
            b("readOnly", options_.readOnly);
            b("allowDragdrop", options_.allowDragdrop);
            b("allowPaste", options_.allowPaste);
            b("allowExtend", options_.allowExtend);
            b("allowSizeColInGrid", options_.allowSizeColInGrid);
            b("allowSizeRowInGrid", options_.allowSizeRowInGrid);
            b("showCellTip", options_.showCellTip);
            b("showPageBreak", options_.showPageBreak);
            b("undoEnabled", options_.undoEnabled);
            if (const json *v = opt(*o, "border")) options_.border = num(*v, 0, 100);
        }
        // A palette in the file replaces the defaults completely; without one, the defaults stay.
        if (const json *p = opt(doc, "palette")) {
            needArray(*p, 1024);
            palette_.clear();
            for (const json &c : *p) palette_.push_back(color(c));
        }
        if (const json *imgs = opt(doc, "images")) {
            needArray(*imgs, 4096);
            qint64 total = 0;
            for (const json &i : *imgs) {
                if (!i.is_string()) damaged(QStringLiteral("bad image"));
                const std::string &s = i.get_ref<const std::string &>();
                total += qint64(s.size());
                // Base64 grows data by 4/3, plus up to four bytes of padding. The running total
                // keeps all images together within the file size limit.
                if (qint64(s.size()) > kMaxImageBytes * 4 / 3 + 4 || total > kMaxFileBytes) damaged(QStringLiteral("image too large"));
                bool ok = false;
                QByteArray data = base64::decode(QByteArray(s.data(), qsizetype(s.size())), &ok);
                if (!ok) damaged(QStringLiteral("bad image"));
                images_.push_back(std::move(data));
            }
        }
        // Every cell of one entry shares its style (rule).
        std::vector<SharedValue<CellStyle>> styles;
        if (const json *st = opt(doc, "styles")) {
            needArray(*st, size_t(kMaxCellsPerFile));
            for (const json &s : *st) styles.push_back(shared(styleFrom(s)));
        }
        std::vector<SharedValue<InputRule>> rules;
        if (const json *rl = opt(doc, "rules")) {
            needArray(*rl, size_t(kMaxCellsPerFile));
            for (const json &r : *rl) rules.push_back(shared(ruleFrom(r)));
        }

        const json &jsheets = need(doc, "sheets");
        needArray(jsheets, kMaxSheets);
        if (jsheets.empty()) damaged(QStringLiteral("no sheets"));
        // sheets first (labels), so formulas can name any of them
        sheets_.clear();
        // Sheet ids restart at 1 in file order, so rebuildLookups sizes idToIndex to the sheet
        // count plus one.
        nextSheetId_ = 1;
        QHash<QString, uint32_t> byLabel, byLabelFolded;
        for (const json &js : jsheets) {
            needObject(js);
            auto sh = std::make_unique<Sheet>();
            sh->id_ = nextSheetId_++;
            sh->label_ = qs(need(js, "label"), 255);
            if (const json *v = opt(js, "visible")) sh->visible_ = flag(*v);
            // At least 2, because index 0 is unused and the sheet must still hold one cell.
            sh->cols_ = num(need(js, "cols"), 2, kMaxCols + 1);
            sh->rows_ = num(need(js, "rows"), 2, kMaxRows + 1);
            // If labels repeat, the first sheet keeps the label; the folded map does the same for
            // labels that differ only in case.
            if (!byLabel.contains(sh->label_)) byLabel.insert(sh->label_, sh->id_);
            if (!byLabelFolded.contains(sh->label_.toLower())) byLabelFolded.insert(sh->label_.toLower(), sh->id_);
            sheets_.push_back(std::move(sh));
        }
        // An exact label match wins over a case-folded one. An unknown label gives kUnknownSheet,
        // which buildGraph skips.
        SheetLookup lookup = [&](const QString &label) -> uint32_t {
            auto it = byLabel.constFind(label);
            if (it != byLabel.constEnd()) return *it;
            auto f = byLabelFolded.constFind(label.toLower());
            return f != byLabelFolded.constEnd() ? *f : kUnknownSheet;
        };

        qint64 totalCells = 0;
        for (size_t si = 0; si < jsheets.size(); ++si) {
            const json &js = jsheets[si];
            Sheet &sh = *sheets_[si];
            if (const json *w = opt(js, "colWidths")) {
                needArray(*w, size_t(kMaxCols) + 1);
                for (const json &e : *w) {
                    needArray(e, 2);
                    if (e.size() != 2) damaged(QStringLiteral("bad column width"));
                    // Indices run over 0..cols_-1. Growing the vector fills the gap with -1,
                    // meaning not set.
                    const int col = num(e[0], 0, sh.cols_ - 1);
                    if (int(sh.colWidths_.size()) <= col) sh.colWidths_.resize(size_t(col) + 1, -1);
                    sh.colWidths_[size_t(col)] = num(e[1], 0, 4000);
                }
            }
            if (const json *h = opt(js, "rowHeights")) {
                needArray(*h, size_t(kMaxRows) + 1);
                for (const json &e : *h) {
                    needArray(e, 2);
                    if (e.size() != 2) damaged(QStringLiteral("bad row height"));
                    const int row = num(e[0], 0, sh.rows_ - 1);
                    if (int(sh.rowHeights_.size()) <= row) sh.rowHeights_.resize(size_t(row) + 1, -1);
                    sh.rowHeights_[size_t(row)] = num(e[1], 0, 4000);
                }
            }
            if (const json *m = opt(js, "merges")) {
                needArray(*m, 1000000);
                for (const json &e : *m) {
                    needArray(e, 4);
                    if (e.size() != 4) damaged(QStringLiteral("bad merge"));
                    // Merges must lie inside the sheet's cells. After normalizing, a single cell
                    // or an overlap with an earlier merge is damage. The count check runs before
                    // each add.
                    Range r(num(e[0], 1, sh.cols_ - 1), num(e[1], 1, sh.rows_ - 1), num(e[2], 1, sh.cols_ - 1),
                            num(e[3], 1, sh.rows_ - 1));
                    r = r.normalized();
                    if (r.isSingleCell()) damaged(QStringLiteral("bad merge"));
                    if (sh.merges_.intersectsAny(r)) damaged(QStringLiteral("overlapping merges"));
                    if (sh.merges_.size() > 20000) damaged(QStringLiteral("too many merges"));
                    sh.merges_.add(r);
                }
            }
            if (const json *p = opt(js, "print")) {
                needObject(*p);
                if (const json *r = opt(*p, "range")) {
                    needArray(*r, 4);
                    if (r->size() != 4) damaged(QStringLiteral("bad print range"));
                    // The print range is bounded by the global maxima, not by this sheet's size.
                    sh.print_.range = Range(num((*r)[0], 1, kMaxCols), num((*r)[1], 1, kMaxRows), num((*r)[2], 1, kMaxCols),
                                            num((*r)[3], 1, kMaxRows));
                }
                if (const json *m = opt(*p, "margins")) {
                    needArray(*m, 4);
                    if (m->size() != 4) damaged(QStringLiteral("bad margins"));
                    sh.print_.marginLeft = num((*m)[0], 0, 10000);
                    sh.print_.marginTop = num((*m)[1], 0, 10000);
                    sh.print_.marginRight = num((*m)[2], 0, 10000);
                    sh.print_.marginBottom = num((*m)[3], 0, 10000);
                }
                if (const json *v = opt(*p, "paper")) sh.print_.paper = num(*v, 0, 100000);
                if (const json *v = opt(*p, "paperSize")) {
                    needArray(*v, 2);
                    if (v->size() != 2) damaged(QStringLiteral("bad paper size"));
                    sh.print_.paperWidth = num((*v)[0], 0, 100000);
                    sh.print_.paperHeight = num((*v)[1], 0, 100000);
                }
                if (const json *v = opt(*p, "landscape")) sh.print_.landscape = flag(*v);
            }
            if (const json *v = opt(js, "view")) {
                needObject(*v);
                SheetView &w = sh.view_;
                auto b = [&](const char *key, bool &target) {
                    if (const json *x = opt(*v, key)) target = flag(*x);
                };
                b("showSheetLabel", w.showSheetLabel);
                b("showTopLabel", w.showTopLabel);
                b("showSideLabel", w.showSideLabel);
                b("showGridLine", w.showGridLine);
                b("showFixedLines", w.showFixedLines);
                if (const json *x = opt(*v, "fixedRows")) w.fixedRows = num(*x, 0, kMaxRows);
                if (const json *x = opt(*v, "fixedCols")) w.fixedCols = num(*x, 0, kMaxCols);
                if (const json *x = opt(*v, "selectMode")) w.selectMode = num(*x, 0, 100);
                // An out-of-range scale is clamped to 0.1..4.0 rather than refused.
                if (const json *x = opt(*v, "screenScale")) w.screenScale = std::clamp(real(*x), 0.1, 4.0);
                if (const json *x = opt(*v, "currentCol")) w.currentCol = num(*x, 1, kMaxCols);
                if (const json *x = opt(*v, "currentRow")) w.currentRow = num(*x, 1, kMaxRows);
            }
            const json &cells = need(js, "cells");
            needArray(cells, size_t(kMaxCellsPerFile));
            // The count adds up across sheets, so the file-wide cell limit holds however the cells
            // are spread.
            totalCells += qint64(cells.size());
            if (totalCells > kMaxCellsPerFile) damaged(QStringLiteral("too many cells"));
            for (const json &jc : cells) {
                needObject(jc);
                const int c = num(need(jc, "c"), 1, sh.cols_ - 1);
                const int r = num(need(jc, "r"), 1, sh.rows_ - 1);
                Cell cell;
                CellExtras extras;
                // Only the first present key of f, n, t, b, e is used, in that order; a cell with
                // none of them has an empty value and may carry only style or extras.
                if (const json *f = opt(jc, "f")) {
                    QString err;
                    // An unreadable formula damages the file; the message names the sheet index
                    // and the A1 address.
                    auto tree = parseFormula(qs(*f, kMaxFormulaLength), lookup, &err);
                    if (!tree) damaged(QStringLiteral("sheet %1 cell %2: %3").arg(si).arg(a1(c, r), err));
                    extras.formula = std::move(tree);
                } else if (const json *n = opt(jc, "n")) {
                    cell.value = Value::number(real(*n));
                } else if (const json *t = opt(jc, "t")) {
                    cell.value = Value::text(qs(*t));
                } else if (const json *b = opt(jc, "b")) {
                    cell.value = Value::boolean(flag(*b));
                } else if (const json *e = opt(jc, "e")) {
                    // The text must map to a known error code; ErrorCode::None counts as unknown.
                    const ErrorCode code = errorFromText(qs(*e, 16));
                    if (code == ErrorCode::None) damaged(QStringLiteral("bad error value"));
                    cell.value = Value::error(code);
                }
                // A file without a styles table cannot style any cell, because the bound becomes
                // -1 and num refuses every index.
                if (const json *s = opt(jc, "s")) cell.style = styles.at(size_t(num(*s, 0, int(styles.size()) - 1)));
                if (const json *i = opt(jc, "i")) extras.input = rules.at(size_t(num(*i, 0, int(rules.size()) - 1)));
                if (const json *t = opt(jc, "tip")) extras.tip = qs(*t);
                if (const json *im = opt(jc, "img")) {
                    needArray(*im, 4);
                    if (im->size() != 4) damaged(QStringLiteral("bad cell image"));
                    // The image index must name one of the images loaded above.
                    extras.image = CellImage{num((*im)[0], 0, int(images_.size()) - 1), num((*im)[1], 0, 100),
                                             num((*im)[2], 0, 100), num((*im)[3], 0, 100)};
                }
                cell.setExtras(extras);
                // insert answers false when the position is already taken, so a cell given twice
                // is damage.
                if (!sh.cells_.insert(c, r, std::move(cell)))
                    damaged(QStringLiteral("cell %1 given twice").arg(a1(c, r)));
            }
        }
        // Names come last because their sheet and cell bounds need the sheets already built; a
        // name given twice is refused.
        if (const json *names = opt(doc, "names")) {
            needArray(*names, 100000);
            for (const json &n : *names) {
                needObject(n);
                const QString name = qs(need(n, "name"), 255);
                const int s = num(need(n, "sheet"), 0, sheetCount() - 1);
                const int c = num(need(n, "col"), 1, sheets_[size_t(s)]->cols_ - 1);
                const int r = num(need(n, "row"), 1, sheets_[size_t(s)]->rows_ - 1);
                if (namedCell(name)) damaged(QStringLiteral("name %1 given twice").arg(name));
                if (!defineName(name, c, r, s)) damaged(QStringLiteral("bad name %1").arg(name));
            }
        }
        if (const json *cur = opt(doc, "current")) current_ = num(*cur, 0, sheetCount() - 1);
    } catch (const Damaged &d) {
        // caught: the file is answered as damaged, with why
        return fail(d.why);
    } catch (const std::exception &e) {
        // caught: the file is answered as damaged, with why
        return fail(QString::fromUtf8(e.what()));
    }
    // Only a successful load drops the graph; the next recalculation rebuilds it and evaluates
    // every formula.
    impl_->invalidate();
    return OpenCode::Opened;
}

// ---- encryption ----

QByteArray Workbook::encode(const QString &password) const {
    const QByteArray plain = toJson();
    // An empty password saves the plain JSON document.
    if (password.isEmpty()) return plain;
    QByteArray header(kHeaderSize, 0);
    auto *h = reinterpret_cast<unsigned char *>(header.data());
    std::memcpy(h, kMagic, 8);
    h[8] = 1;
    // The iteration count is written big-endian, as decode reads it back.
    h[9] = uint8_t(kIterations >> 24);
    h[10] = uint8_t(kIterations >> 16);
    h[11] = uint8_t(kIterations >> 8);
    h[12] = uint8_t(kIterations);
    unsigned char *salt = h + 13, *nonce = h + 29, *check = h + 41;
    // A fresh random salt and nonce on every save mean the same workbook never gives the same
    // bytes twice. An empty result signals failure.
    if (RAND_bytes(salt, 16) != 1 || RAND_bytes(nonce, 12) != 1) return {};
    unsigned char key[32];
    if (!deriveKeys(password, salt, kIterations, key, check)) return {};

    QByteArray out = header;
    // GCM adds no padding, so the ciphertext is exactly as long as the plain text, with the tag
    // after it.
    out.resize(kHeaderSize + plain.size() + kTagSize);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    bool ok = ctx != nullptr;
    int len = 0, total = 0;
    auto *dst = reinterpret_cast<unsigned char *>(out.data()) + kHeaderSize;
    ok = ok && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1;
    ok = ok && EVP_EncryptInit_ex(ctx, nullptr, nullptr, key, nonce) == 1;
    // An update with no output feeds the header as additional authenticated data, so any change to
    // the header, the iteration count included, fails the tag check.
    ok = ok && EVP_EncryptUpdate(ctx, nullptr, &len, h, kHeaderSize) == 1;
    ok = ok && EVP_EncryptUpdate(ctx, dst, &len, reinterpret_cast<const unsigned char *>(plain.constData()),
                                 int(plain.size())) == 1;
    total = len;
    ok = ok && EVP_EncryptFinal_ex(ctx, dst + total, &len) == 1;
    total += len;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagSize, dst + total) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, sizeof key);
    // An empty array is the failure answer; saveFile turns it into SaveCode::EncodeFailed.
    if (!ok || total != plain.size()) return {};
    return out;
}

int Workbook::decode(const QByteArray &bytes, const QString &password, QString *error) {
    // Without the magic, the bytes are taken as plain JSON, whatever the password.
    if (bytes.size() < 8 || std::memcmp(bytes.constData(), kMagic, 8) != 0) return loadJson(bytes, error);
    auto fail = [&](int code, const QString &why) {
        if (error) *error = why;
        return code;
    };
    // The smallest encrypted file is the header plus the tag, 89 bytes, which also keeps cipherLen
    // below from going negative.
    if (bytes.size() < kHeaderSize + kTagSize) return fail(OpenCode::Damaged, QStringLiteral("truncated file"));
    const auto *h = reinterpret_cast<const unsigned char *>(bytes.constData());
    if (h[8] != 1) return fail(OpenCode::Damaged, QStringLiteral("unsupported encryption version"));
    const uint32_t iterations = (uint32_t(h[9]) << 24) | (uint32_t(h[10]) << 16) | (uint32_t(h[11]) << 8) | h[12];
    if (iterations < kMinIterations || iterations > kMaxIterations)
        return fail(OpenCode::Damaged, QStringLiteral("bad key derivation count"));
    // An encrypted file with no password asks for one, rather than being reported as damaged.
    if (password.isEmpty()) return fail(OpenCode::WrongPassword, QStringLiteral("password needed"));
    unsigned char key[32], check[32];
    if (!deriveKeys(password, h + 13, iterations, key, check))
        return fail(OpenCode::Damaged, QStringLiteral("key derivation failed"));
    // The check is compared in constant time. A mismatch means a wrong password, found before any
    // decryption, so a damaged body is reported differently.
    if (CRYPTO_memcmp(check, h + 41, 32) != 0) {
        OPENSSL_cleanse(key, sizeof key);
        return fail(OpenCode::WrongPassword, QStringLiteral("wrong password"));
    }
    const int cipherLen = int(bytes.size()) - kHeaderSize - kTagSize;
    QByteArray plain(cipherLen, 0);
    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    bool ok = ctx != nullptr;
    int len = 0, total = 0;
    auto *dst = reinterpret_cast<unsigned char *>(plain.data());
    const unsigned char *src = h + kHeaderSize;
    ok = ok && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1;
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, 12, nullptr) == 1;
    ok = ok && EVP_DecryptInit_ex(ctx, nullptr, nullptr, key, h + 29) == 1;
    ok = ok && EVP_DecryptUpdate(ctx, nullptr, &len, h, kHeaderSize) == 1;
    ok = ok && EVP_DecryptUpdate(ctx, dst, &len, src, cipherLen) == 1;
    total = len;
    // The expected tag must be set before the final call, which fails when the header or
    // ciphertext does not match it.
    ok = ok && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagSize,
                                   const_cast<unsigned char *>(src + cipherLen)) == 1;
    ok = ok && EVP_DecryptFinal_ex(ctx, dst + total, &len) == 1;
    EVP_CIPHER_CTX_free(ctx);
    OPENSSL_cleanse(key, sizeof key);
    if (!ok) return fail(OpenCode::Damaged, QStringLiteral("the file was altered or is damaged"));
    // The decrypted text goes through the same JSON checks as a plain file.
    return loadJson(plain, error);
}

// ---- files ----

int Workbook::openFile(const QString &path, const QString &password) {
    // Each failed answer keeps its cause for the message: a file that is not there, a folder in
    // its place, one the system would not read (the code of a file that cannot be had), a
    // password that does not open it, one too large or not a workbook.
    openCause_ = qx::WriteCause::None;
    // triedFile_ is recorded even when opening fails.
    triedFile_ = path;
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.exists() || !fi.isFile()) {
        // A folder at the path is told apart from a path where nothing exists.
        openCause_ = fi.isDir() && !path.isEmpty() ? qx::WriteCause::FolderInWay : qx::WriteCause::NoFile;
        return OpenCode::FileMissing;
    }
    // The size is checked before reading, and readFile is also given the cap in case the file
    // grows in between.
    if (fi.size() > kMaxFileBytes) {
        openCause_ = qx::WriteCause::TooLarge;
        return OpenCode::Damaged;
    }
    QByteArray bytes;
    if (!qx::readFile(path, kMaxFileBytes, bytes)) {
        openCause_ = qx::lastWriteCause();
        return OpenCode::FileMissing;
    }
    const int code = decode(bytes, password);
    if (code == OpenCode::Damaged) openCause_ = qx::WriteCause::Damaged;
    if (code == OpenCode::WrongPassword) openCause_ = qx::WriteCause::KeyRefused;
    if (code != OpenCode::Opened) return code;
    // The name and password are taken over only on success; loadJson kept the old ones through the
    // load.
    fileName_ = path;
    password_ = password;
    return OpenCode::Opened;
}

int Workbook::saveFile(const QString &path) {
    if (path.isEmpty()) return SaveCode::WriteFailed;
    // The stored password decides the format: encrypted when set, plain JSON when empty.
    const QByteArray bytes = encode(password_);
    if (bytes.isEmpty()) return SaveCode::EncodeFailed;
    // writeFileAtomic is given the whole encoded file, and fileName_ changes only once it reports
    // success.
    if (!qx::writeFileAtomic(path, bytes)) return SaveCode::WriteFailed;
    fileName_ = path;
    return SaveCode::Saved;
}

}  // namespace qx::cell
