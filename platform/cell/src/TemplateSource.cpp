// Template sources: readable JSON with cells by A1 address, compiled into workbooks.
#include "qx/cell/TemplateSource.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

using nlohmann::json;

namespace qx::cell {

namespace {

// Carries a refusal message from any depth of parsing up to loadTemplateSource, which catches it
// and turns it into the returned error.
struct SourceError {
    QString why;
};

// Every check in this file ends here, so nothing after a failed check runs, and the half-built
// workbook is dropped along with the exception.
[[noreturn]] void bad(const QString &why) { throw SourceError{why}; }

// Only JSON strings are accepted, converted from UTF-8. Numbers, booleans and null are refused,
// not converted. The what text prefixes the message.
QString str(const json &j, const QString &what) {
    if (!j.is_string()) bad(QStringLiteral("%1: text expected").arg(what));
    const std::string &s = j.get_ref<const std::string &>();
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A float literal such as 3.0 fails is_number_integer and is refused. The value is read as long
// long before the lo..hi check, which is inclusive, so a huge number is refused rather than
// wrapped into range.
int integer(const json &j, const QString &what, int lo, int hi) {
    if (!j.is_number_integer()) bad(QStringLiteral("%1: whole number expected").arg(what));
    const long long v = j.get<long long>();
    if (v < lo || v > hi) bad(QStringLiteral("%1: %2 outside %3..%4").arg(what).arg(v).arg(lo).arg(hi));
    return int(v);
}

bool boolean(const json &j, const QString &what) {
    if (!j.is_boolean()) bad(QStringLiteral("%1: true or false expected").arg(what));
    return j.get<bool>();
}

// Refuses a non-object and any key outside the list, so a misspelt key fails instead of being
// ignored. It never requires a key to be present.
void onlyKeys(const json &obj, std::initializer_list<const char *> keys, const QString &what) {
    if (!obj.is_object()) bad(QStringLiteral("%1: object expected").arg(what));
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool known = false;
        for (const char *k : keys) known = known || it.key() == k;
        if (!known) bad(QStringLiteral("%1: unknown key \"%2\"").arg(what, QString::fromStdString(it.key())));
    }
}

// Goes through parseRgb, so an empty or blank string gives kNoColor instead of an error.
Rgb colour(const json &j, const QString &what) {
    Rgb c = kNoColor;
    if (!parseRgb(str(j, what), &c)) bad(QStringLiteral("%1: colour \"#RRGGBB\" expected").arg(what));
    return c;
}

// Names are matched exactly, so "Thin" is refused.
LineStyle lineStyle(const QString &name, const QString &what) {
    static const QHash<QString, LineStyle> table = {
        {QStringLiteral("none"), LineStyle::None},     {QStringLiteral("thin"), LineStyle::Thin},
        {QStringLiteral("medium"), LineStyle::Medium}, {QStringLiteral("thick"), LineStyle::Thick},
        {QStringLiteral("dashed"), LineStyle::Dashed}, {QStringLiteral("dotted"), LineStyle::Dotted},
        {QStringLiteral("double"), LineStyle::Double}};
    auto it = table.constFind(name);
    if (it == table.constEnd()) bad(QStringLiteral("%1: unknown line \"%2\"").arg(what, name));
    return *it;
}

// One address gives a one-cell range, and two addresses give a normalized range. Three or more
// parts, or any unreadable address, refuse the template.
Range parseRange(const QString &text, const QString &what) {
    const QStringList parts = text.split(QLatin1Char(':'));
    int c1 = 0, r1 = 0, c2 = 0, r2 = 0;
    if (parts.size() == 1 && parseA1(parts[0], &c1, &r1)) return Range(c1, r1, c1, r1);
    if (parts.size() == 2 && parseA1(parts[0], &c1, &r1) && parseA1(parts[1], &c2, &r2))
        return Range(c1, r1, c2, r2).normalized();
    bad(QStringLiteral("%1: bad range \"%2\"").arg(what, text));
}

// "A", "B:D" (columns) or "3", "3:10" (rows) -> first..last.
std::pair<int, int> parseSpan(const QString &text, bool columns, const QString &what) {
    // Each part is first read as a decimal number. Only a column span falls back to columnNumber
    // for a non-number, so rows accept digits only. Any result below 1 is refused. Reversed ends
    // are swapped, so "10:3" gives {3, 10}.
    const QStringList parts = text.split(QLatin1Char(':'));
    auto one = [&](const QString &p) {
        bool ok = false;
        int v = p.trimmed().toInt(&ok);
        if (!ok && columns) v = columnNumber(p.trimmed());
        if (v < 1) bad(QStringLiteral("%1: bad %2 \"%3\"").arg(what, columns ? QStringLiteral("column") : QStringLiteral("row"), text));
        return v;
    };
    // A single part is parsed twice and gives a span of one, e.g. "7" gives {7, 7}.
    if (parts.size() == 1) return {one(parts[0]), one(parts[0])};
    if (parts.size() == 2) {
        const int a = one(parts[0]), b = one(parts[1]);
        return {std::min(a, b), std::max(a, b)};
    }
    bad(QStringLiteral("%1: bad span \"%2\"").arg(what, text));
}

// Packs the column into the high 32 bits and the row into the low 32, so (2, 5) gives
// 0x0000000200000005. It is the key type of inputGiven_.
quint64 cellKey(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }

// Fills one sheet from its JSON object. The sheet must already be labelled and sized by
// loadTemplateSource. Each builder is made for one sheet and used for a single build().
class SheetBuilder {
public:
    SheetBuilder(Workbook &wb, int sheet, const json &src) : wb_(wb), s_(sheet), src_(src) {
        // what_ begins every message this builder raises, so errors name the sheet by its label.
        what_ = QStringLiteral("sheet \"%1\"").arg(wb.sheetLabel(sheet));
    }

    // The order is needed. Styles are indexed first so ranges and cells can name them. Ranges run
    // before cells so a cell entry refines what its range set. Locking runs only once all input
    // rules are known. Merges run before lockUnopenedCells, which reads them.
    void build() {
        if (const json *st = find("styles")) {
            if (!st->is_object()) bad(what_ + QStringLiteral(": styles must be an object"));
            // Only pointers into the source are kept here. Each style is built on first use by
            // namedStyle, so a style may base on one listed after it.
            for (auto it = st->begin(); it != st->end(); ++it) styleSources_.insert(QString::fromStdString(it.key()), &it.value());
        }
        // Column widths and row heights are both applied before any content is written.
        if (const json *w = find("colWidths")) sizes(*w, true);
        if (const json *h = find("rowHeights")) sizes(*h, false);
        if (const json *ranges = find("ranges")) {
            if (!ranges->is_array()) bad(what_ + QStringLiteral(": ranges must be a list"));
            for (const json &r : *ranges) rangeEntry(r);
        }
        if (const json *cells = find("cells")) {
            if (!cells->is_object()) bad(what_ + QStringLiteral(": cells must be an object"));
            // Cells are visited in the JSON object's key order. Each address is parsed and checked
            // by cellEntry.
            for (auto it = cells->begin(); it != cells->end(); ++it) cellEntry(QString::fromStdString(it.key()), it.value());
        }
        // Runs after every range and cell entry, so inputGiven_ already holds every cell the
        // source opens.
        lockFixedContent();
        if (const json *merges = find("merges")) {
            if (!merges->is_array()) bad(what_ + QStringLiteral(": merges must be a list"));
            for (const json &m : *merges) {
                const Range r = parseRange(str(m, what_ + QStringLiteral(" merge")), what_);
                // Each new merge is checked against those already made, so two overlapping entries
                // refuse the template with a clearer message than mergeCells' failure.
                for (const Range &x : wb_.sheet(s_).merges())
                    if (x.intersects(r)) bad(QStringLiteral("%1: merge %2 overlaps another").arg(what_, str(m, what_)));
                if (!wb_.mergeCells(s_, r)) bad(QStringLiteral("%1: cannot merge %2").arg(what_, str(m, what_)));
            }
        }
        // Runs after the merges, so mergeRange can map each covered cell to its merge's first
        // cell.
        lockUnopenedCells();
        if (const json *p = find("print")) print(*p);
        if (const json *v = find("view")) view(*v);
    }

private:
    // Returns nullptr for an absent key, so each optional section of build() is skipped when
    // missing.
    const json *find(const char *key) const {
        auto it = src_.find(key);
        return it == src_.end() ? nullptr : &*it;
    }

    // Keys are spans and values are 0..4000. Every column or row in the span gets the same size,
    // so {"2:4": 120} sets columns 2, 3 and 4. One outside the sheet refuses the template.
    void sizes(const json &obj, bool columns) {
        if (!obj.is_object()) bad(what_ + QStringLiteral(": sizes must be an object"));
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            const auto [a, b] = parseSpan(QString::fromStdString(it.key()), columns, what_);
            const int size = integer(it.value(), what_ + QStringLiteral(" size"), 0, 4000);
            for (int i = a; i <= b; ++i) {
                const bool ok = columns ? wb_.setColWidth(s_, i, size) : wb_.setRowHeight(s_, i, size);
                if (!ok) bad(QStringLiteral("%1: %2 %3 outside the sheet").arg(what_, columns ? QStringLiteral("column") : QStringLiteral("row")).arg(i));
            }
        }
    }

    // A style already built comes from resolved_. Otherwise it is built from its source, following
    // base links. Each hop adds one to depth, so a cycle such as a→b→a keeps recursing until depth
    // passes 16 and is reported instead of looping.
    CellStyle namedStyle(const QString &name, int depth = 0) {
        auto done = resolved_.constFind(name);
        if (done != resolved_.constEnd()) return *done;
        auto src = styleSources_.constFind(name);
        if (src == styleSources_.constEnd()) bad(QStringLiteral("%1: unknown style \"%2\"").arg(what_, name));
        // The existence check comes first, so an unknown base name is reported as unknown, not as
        // self-basing.
        if (depth > 16) bad(QStringLiteral("%1: style \"%2\" bases on itself").arg(what_, name));
        CellStyle st = styleFrom(**src, QStringLiteral("%1 style \"%2\"").arg(what_, name), depth + 1);
        // Cached only after a successful build. Any failure throws and refuses the whole template,
        // so an unfinished style is never reused.
        resolved_.insert(name, st);
        return st;
    }

    // A string names a style from the sheet's "styles". An object is an inline style and starts at
    // depth 0.
    CellStyle styleOf(const json &j, const QString &what) {
        if (j.is_string()) return namedStyle(str(j, what));
        return styleFrom(j, what, 0);
    }

    // Starts from a default CellStyle, or from a copy of the base style when one is given. Only
    // the keys present override it, and because base is applied first, the other keys win over the
    // base.
    CellStyle styleFrom(const json &j, const QString &what, int depth) {
        onlyKeys(j, {"base", "font", "align", "valign", "wrap", "border", "background", "numType", "decimals", "dateStyle"}, what);
        CellStyle st;
        if (j.contains("base")) st = namedStyle(str(j["base"], what), depth);
        if (j.contains("font")) {
            const json &f = j["font"];
            onlyKeys(f, {"family", "size", "bold", "italic", "underline", "strike", "color"}, what + QStringLiteral(" font"));
            if (f.contains("family")) st.font.family = str(f["family"], what);
            if (f.contains("size")) {
                // Any JSON number is accepted, fractions included, as long as it lies within
                // 1..400.
                if (!f["size"].is_number()) bad(what + QStringLiteral(": font size must be a number"));
                st.font.pointSize = f["size"].get<double>();
                if (st.font.pointSize < 1 || st.font.pointSize > 400) bad(what + QStringLiteral(": bad font size"));
            }
            if (f.contains("bold")) st.font.bold = boolean(f["bold"], what);
            if (f.contains("italic")) st.font.italic = boolean(f["italic"], what);
            if (f.contains("underline")) st.font.underline = boolean(f["underline"], what);
            if (f.contains("strike")) st.font.strikeOut = boolean(f["strike"], what);
            if (f.contains("color")) st.font.color = colour(f["color"], what);
        }
        if (j.contains("align")) {
            const QString a = str(j["align"], what);
            if (a == QLatin1String("left")) st.hAlign = HAlign::Left;
            else if (a == QLatin1String("center")) st.hAlign = HAlign::Center;
            else if (a == QLatin1String("right")) st.hAlign = HAlign::Right;
            else if (a == QLatin1String("general")) st.hAlign = HAlign::General;
            else bad(QStringLiteral("%1: unknown align \"%2\"").arg(what, a));
        }
        if (j.contains("valign")) {
            const QString a = str(j["valign"], what);
            if (a == QLatin1String("top")) st.vAlign = VAlign::Top;
            else if (a == QLatin1String("center")) st.vAlign = VAlign::Center;
            else if (a == QLatin1String("bottom")) st.vAlign = VAlign::Bottom;
            else bad(QStringLiteral("%1: unknown valign \"%2\"").arg(what, a));
        }
        if (j.contains("wrap")) st.wrap = boolean(j["wrap"], what);
        if (j.contains("border")) {
            const json &b = j["border"];
            if (b.is_string()) {
                // A plain string sets all four sides to the same line, with no colour.
                const BorderLine line{lineStyle(str(b, what), what), kNoColor};
                st.left = st.top = st.right = st.bottom = line;
            } else {
                // In object form, one optional colour applies to every side named. A side left out
                // keeps the line inherited from the base style.
                onlyKeys(b, {"left", "top", "right", "bottom", "color"}, what + QStringLiteral(" border"));
                const Rgb c = b.contains("color") ? colour(b["color"], what) : kNoColor;
                auto side = [&](const char *key, BorderLine &target) {
                    if (b.contains(key)) target = BorderLine{lineStyle(str(b[key], what), what), c};
                };
                side("left", st.left);
                side("top", st.top);
                side("right", st.right);
                side("bottom", st.bottom);
            }
        }
        if (j.contains("background")) st.background = colour(j["background"], what);
        if (j.contains("numType")) {
            static const QHash<QString, NumType> types = {
                {QStringLiteral("general"), NumType::General}, {QStringLiteral("number"), NumType::Number},
                {QStringLiteral("currency"), NumType::Currency}, {QStringLiteral("date"), NumType::Date},
                {QStringLiteral("percent"), NumType::Percent}, {QStringLiteral("text"), NumType::Text}};
            const QString t = str(j["numType"], what);
            auto it = types.constFind(t);
            if (it == types.constEnd()) bad(QStringLiteral("%1: unknown numType \"%2\"").arg(what, t));
            st.numType = *it;
        }
        // decimals may be -1..15. integer() refuses anything outside that range.
        if (j.contains("decimals")) st.decimals = integer(j["decimals"], what, -1, 15);
        if (j.contains("dateStyle")) {
            // Range-checked to 0..99 first, then accepted only if isKnownDateStyle lists the code.
            st.dateStyle = integer(j["dateStyle"], what, 0, 99);
            if (!isKnownDateStyle(st.dateStyle)) bad(QStringLiteral("%1: unknown date style %2").arg(what).arg(st.dateStyle));
        }
        return st;
    }

    // r is the cell's current rule, and only keys present override it, so a cell's "input" refines
    // a rule its range already set.
    InputRule ruleFrom(const json &j, InputRule r, const QString &what) {
        onlyKeys(j, {"type", "sign", "limit", "drop", "dropStyle", "dataType", "button"}, what);
        if (j.contains("type")) {
            const json &t = j["type"];
            if (t.is_string()) {
                const QString v = str(t, what);
                if (v == QLatin1String("locked")) r.inputType = InputType::Locked;
                else if (v == QLatin1String("editable")) r.inputType = InputType::Editable;
                else bad(QStringLiteral("%1: unknown input type \"%2\"").arg(what, v));
            } else {
                // The numeric form is checked only against 0..99, not against the named types.
                r.inputType = integer(t, what, 0, 99);
            }
        }
        if (j.contains("sign")) {
            // integer() limits sign to 0..5, and then only the three named sign rules pass.
            r.sign = integer(j["sign"], what, 0, 5);
            if (r.sign != SignRule::NotNegative && r.sign != SignRule::AnySign && r.sign != SignRule::NotPositive)
                bad(QStringLiteral("%1: sign must be 0, 1 or 5").arg(what));
        }
        if (j.contains("limit")) r.limitText = integer(j["limit"], what, 0, 65535);
        if (j.contains("drop")) {
            const json &d = j["drop"];
            if (!d.is_array()) bad(what + QStringLiteral(": drop must be a list"));
            // A given list replaces the inherited items. It does not append to them.
            r.dropItems.clear();
            for (const json &it : d) r.dropItems.push_back(str(it, what));
            // A non-empty list turns an unset drop style into ChooseOnly. "dropStyle" is read
            // after this, so an explicit value wins whatever its position in the JSON.
            if (r.dropStyle == DropStyle::None && !r.dropItems.isEmpty()) r.dropStyle = DropStyle::ChooseOnly;
        }
        if (j.contains("dropStyle")) r.dropStyle = integer(j["dropStyle"], what, 0, 99);
        if (j.contains("dataType")) r.dataType = integer(j["dataType"], what, 0, 2);
        if (j.contains("button")) r.button = boolean(j["button"], what);
        return r;
    }

    // "range" is required. "style" and "input" are optional, and each applies to every cell in the
    // range.
    void rangeEntry(const json &j) {
        onlyKeys(j, {"range", "style", "input"}, what_ + QStringLiteral(" range entry"));
        if (!j.contains("range")) bad(what_ + QStringLiteral(": range entry without \"range\""));
        const QString rtext = str(j["range"], what_);
        const Range r = parseRange(rtext, what_);
        // Both corners must lie inside the sheet before anything is written.
        checkInside(r, rtext);
        const QString what = QStringLiteral("%1 range %2").arg(what_, rtext);
        if (j.contains("style")) {
            const CellStyle st = styleOf(j["style"], what);
            // The lambda assigns the whole style, so whatever style a cell had before is replaced,
            // not merged.
            wb_.updateStyle(s_, r, [&](CellStyle &c) { c = st; });
        }
        if (j.contains("input")) {
            const json &in = j["input"];
            // Each cell's rule is built from that cell's current rule, so cells in one range can
            // end up different if earlier entries set them differently. Each cell is marked as
            // opened.
            for (int c = r.c1; c <= r.c2; ++c)
                for (int row = r.r1; row <= r.r2; ++row) {
                    wb_.setInputRule(c, row, s_, ruleFrom(in, wb_.inputRule(c, row, s_), what));
                    inputGiven_.insert(cellKey(c, row));
                }
        }
    }

    // The template's own texts, numbers and formulas (titles, headings, row labels, units, line
    // numbers, computed amounts, the hidden statements) take no typing: a cell with content is
    // locked unless its source gives it an input rule of its own (a range's or the cell's), as a
    // preset that the operator types over does.
    void lockFixedContent() {
        // Positions are collected first and locked afterwards, so setCellInput does not run inside
        // forEachCell's walk.
        std::vector<std::pair<int, int>> fixed;
        wb_.sheet(s_).forEachCell([&](int c, int r, const Cell &cell) {
            // A formula or a non-empty value counts as content. Cells the source gave an input
            // rule stay open.
            if ((cell.hasFormula() || !cell.value.isEmpty()) && !inputGiven_.contains(cellKey(c, r))) fixed.emplace_back(c, r);
        });
        for (const auto &[c, r] : fixed) wb_.setCellInput(c, r, s_, InputType::Locked);
    }

    // The operator types only where the source opens a cell: every cell without an input rule of
    // its own (a blank in the header band, beside the amounts of a total row, outside the table,
    // anywhere in a result list or a print layout) is locked as the template's texts are. The
    // cells of a merged range follow its first cell. A form opens further cells itself.
    void lockUnopenedCells() {
        const Sheet &sh = wb_.sheet(s_);
        // Index 0 is skipped in both directions. loadTemplateSource sizes each sheet to cols+1 and
        // rows+1, so these loops cover exactly 1..cols and 1..rows.
        for (int r = 1; r < sh.rows(); ++r)
            for (int c = 1; c < sh.cols(); ++c) {
                int ac = c, ar = r;
                // A covered cell is judged by the merge's first cell, so opening that first cell
                // opens the whole merged area.
                if (const auto m = wb_.mergeRange(c, r, s_)) ac = m->c1, ar = m->r1;
                if (!inputGiven_.contains(cellKey(ac, ar))) wb_.setCellInput(c, r, s_, InputType::Locked);
            }
    }

    // Both corners are checked with validCell. The message gives cols-1 and rows-1, which match
    // the counts written in the template.
    void checkInside(const Range &r, const QString &text) {
        if (!wb_.validCell(r.c1, r.r1, s_) || !wb_.validCell(r.c2, r.r2, s_))
            bad(QStringLiteral("%1: %2 lies outside the sheet (%3 columns, %4 rows)")
                    .arg(what_, text)
                    .arg(wb_.cols(s_) - 1)
                    .arg(wb_.rows(s_) - 1));
    }

    void content(int c, int r, const json &v, const QString &what) {
        // Any JSON number is stored as a double, so 3 and 3.0 give the same cell.
        if (v.is_number()) {
            wb_.setCellDouble(c, r, s_, v.get<double>());
        } else if (v.is_boolean()) {
            wb_.setCellValue(c, r, s_, Value::boolean(v.get<bool>()));
        } else if (v.is_string()) {
            const QString t = str(v, what);
            // A leading "=" makes a formula, passed on without the "=". A failed parse refuses the
            // template and carries the workbook's reason.
            if (t.startsWith(QLatin1Char('='))) {
                QString err;
                if (!wb_.setFormula(c, r, s_, t.mid(1), &err)) bad(QStringLiteral("%1: formula %2: %3").arg(what, t, err));
            } else if (t.startsWith(QLatin1Char('\''))) {
                wb_.setCellValue(c, r, s_, Value::text(t.mid(1)));
            } else {
                wb_.setCellValue(c, r, s_, Value::text(t));
            }
        } else if (!v.is_null()) {
            bad(what + QStringLiteral(": a cell holds text, a number or an object"));
        }
    }

    // A non-object value is shorthand for {"value": ...}. An object may also carry style, input
    // rule, tip and a defined name.
    void cellEntry(const QString &addr, const json &v) {
        int c = 0, r = 0;
        const QString what = QStringLiteral("%1 cell %2").arg(what_, addr);
        if (!parseA1(addr, &c, &r)) bad(what + QStringLiteral(": bad address"));
        checkInside(Range(c, r, c, r), addr);
        if (!v.is_object()) {
            content(c, r, v, what);
            return;
        }
        onlyKeys(v, {"value", "formula", "date", "style", "input", "tip", "name"}, what);
        // A cell's style replaces any style its ranges set.
        if (v.contains("style")) wb_.setStyle(c, r, s_, styleOf(v["style"], what));
        if (v.contains("input")) {
            // Marked in inputGiven_, so the cell stays open even when it also holds a preset
            // value.
            wb_.setInputRule(c, r, s_, ruleFrom(v["input"], wb_.inputRule(c, r, s_), what));
            inputGiven_.insert(cellKey(c, r));
        }
        // value, date and formula are applied in that order, and each writes the same cell.
        if (v.contains("value")) content(c, r, v["value"], what);
        // Parsing the date text is left to the workbook. A false result refuses the template.
        if (v.contains("date") && !wb_.setCellDateTime(c, r, s_, str(v["date"], what)))
            bad(what + QStringLiteral(": bad date"));
        if (v.contains("formula")) {
            QString err;
            const QString f = str(v["formula"], what);
            if (!wb_.setFormula(c, r, s_, f, &err)) bad(QStringLiteral("%1: formula %2: %3").arg(what, f, err));
        }
        if (v.contains("tip")) wb_.setCellTip(c, r, s_, str(v["tip"], what));
        // A name that defineName rejects refuses the template.
        if (v.contains("name") && !wb_.defineName(str(v["name"], what), c, r, s_))
            bad(QStringLiteral("%1: bad name \"%2\"").arg(what, str(v["name"], what)));
    }

    // Starts from the sheet's current print setup, so keys left out keep their values.
    void print(const json &p) {
        const QString what = what_ + QStringLiteral(" print");
        onlyKeys(p, {"range", "margins", "paper", "landscape"}, what);
        PrintSetup ps = wb_.printSetup(s_);
        if (p.contains("range")) {
            const QString t = str(p["range"], what);
            const Range r = parseRange(t, what);
            checkInside(r, t);
            ps.range = r;
        }
        if (p.contains("margins")) {
            const json &m = p["margins"];
            // Exactly four integers in the order left, top, right, bottom, each 0..10000.
            if (!m.is_array() || m.size() != 4) bad(what + QStringLiteral(": margins are [left, top, right, bottom]"));
            ps.marginLeft = integer(m[0], what, 0, 10000);
            ps.marginTop = integer(m[1], what, 0, 10000);
            ps.marginRight = integer(m[2], what, 0, 10000);
            ps.marginBottom = integer(m[3], what, 0, 10000);
        }
        if (p.contains("paper")) ps.paper = integer(p["paper"], what, 1, 100000);
        if (p.contains("landscape")) ps.landscape = boolean(p["landscape"], what);
        wb_.setPrintSetup(s_, ps);
    }

    // Starts from the sheet's current view and overrides only the keys given.
    void view(const json &v) {
        const QString what = what_ + QStringLiteral(" view");
        onlyKeys(v, {"showSheetLabel", "showTopLabel", "showSideLabel", "showGridLine", "showFixedLines", "fixedRows",
                     "fixedCols", "selectMode", "screenScale"},
                 what);
        SheetView w = wb_.view(s_);
        auto b = [&](const char *key, bool &target) {
            if (v.contains(key)) target = boolean(v[key], what);
        };
        b("showSheetLabel", w.showSheetLabel);
        b("showTopLabel", w.showTopLabel);
        b("showSideLabel", w.showSideLabel);
        b("showGridLine", w.showGridLine);
        b("showFixedLines", w.showFixedLines);
        // Bounded by the workbook limits, not by this sheet's size.
        if (v.contains("fixedRows")) w.fixedRows = integer(v["fixedRows"], what, 0, kMaxRows);
        if (v.contains("fixedCols")) w.fixedCols = integer(v["fixedCols"], what, 0, kMaxCols);
        if (v.contains("selectMode")) w.selectMode = integer(v["selectMode"], what, 0, 100);
        if (v.contains("screenScale")) {
            if (!v["screenScale"].is_number()) bad(what + QStringLiteral(": screenScale must be a number"));
            // Any number is accepted, with no range check.
            w.screenScale = v["screenScale"].get<double>();
        }
        wb_.setView(s_, w);
    }

    // All three references must outlive the builder. loadTemplateSource keeps doc and the local
    // workbook alive across each build().
    Workbook &wb_;
    int s_;
    const json &src_;
    QString what_;
    // Unresolved style sources by name. The pointers point into src_.
    QHash<QString, const json *> styleSources_;
    // Styles already built, so a style shared by many entries or bases is built once.
    QHash<QString, CellStyle> resolved_;
    QSet<quint64> inputGiven_;   // cells whose input rule the source states
};

}  // namespace

// Everything is built into a local Workbook that is moved into book only on success. On any
// refusal, book is untouched and error, when non-null, gets the reason.
bool loadTemplateSource(const QByteArray &bytes, Workbook &book, QString *error) {
    auto fail = [&](const QString &why) {
        if (error) *error = why;
        return false;
    };
    // Parsed with exceptions off, so malformed JSON comes back as a discarded value instead of
    // throwing.
    json doc = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    if (doc.is_discarded()) return fail(QStringLiteral("not valid JSON"));
    Workbook wb;
    try {
        onlyKeys(doc, {"sheets", "names", "options"}, QStringLiteral("template"));
        if (!doc.contains("sheets") || !doc["sheets"].is_array() || doc["sheets"].empty())
            bad(QStringLiteral("template: \"sheets\" must be a non-empty list"));
        const json &sheets = doc["sheets"];
        if (sheets.size() > size_t(kMaxSheets)) bad(QStringLiteral("template: too many sheets"));
        // Inserts size()-1 sheets starting at index 1, e.g. three source sheets insert two.
        if (sheets.size() > 1 && !wb.insertSheets(1, int(sheets.size()) - 1)) bad(QStringLiteral("template: too many sheets"));
        QSet<QString> labels;
        // First pass: every sheet is labelled, sized and given its visibility before any sheet's
        // content is built.
        for (size_t i = 0; i < sheets.size(); ++i) {
            const json &js = sheets[i];
            const QString what = QStringLiteral("sheet %1").arg(i);
            onlyKeys(js, {"label", "cols", "rows", "hidden", "styles", "colWidths", "rowHeights", "ranges", "cells",
                          "merges", "print", "view"},
                     what);
            if (!js.contains("label")) bad(what + QStringLiteral(": no label"));
            const QString label = str(js["label"], what);
            // Labels must be non-empty and unique across the template.
            if (label.isEmpty() || labels.contains(label)) bad(QStringLiteral("%1: empty or repeated label \"%2\"").arg(what, label));
            labels.insert(label);
            wb.setSheetLabel(int(i), label);
            // Defaults are 8 columns and 20 rows when the keys are missing.
            const int cols = js.contains("cols") ? integer(js["cols"], what, 1, kMaxCols) : 8;
            const int rows = js.contains("rows") ? integer(js["rows"], what, 1, kMaxRows) : 20;
            // Each sheet is given one extra row and column for index 0, e.g. cols 8 calls setCols
            // with 9.
            if (!wb.setCols(int(i), cols + 1) || !wb.setRows(int(i), rows + 1))
                bad(QStringLiteral("%1: %2 columns and %3 rows are more than a sheet holds").arg(what).arg(cols).arg(rows));
            if (js.contains("hidden")) wb.setSheetVisible(int(i), !boolean(js["hidden"], what));
        }
        // Second pass: each sheet is built in source order.
        for (size_t i = 0; i < sheets.size(); ++i) SheetBuilder(wb, int(i), sheets[i]).build();
        // Top-level names are defined after every sheet is built.
        if (doc.contains("names")) {
            const json &names = doc["names"];
            if (!names.is_object()) bad(QStringLiteral("template: names must be an object"));
            for (auto it = names.begin(); it != names.end(); ++it) {
                const QString name = QString::fromStdString(it.key());
                const QString target = str(it.value(), QStringLiteral("name ") + name);
                int s = 0;
                QString addr = target;
                // Split at the last "!", so "A!B!C3" names cell C3 on sheet "A!B". A target
                // without "!" refers to sheet 0.
                const qsizetype bang = target.lastIndexOf(QLatin1Char('!'));
                if (bang >= 0) {
                    s = wb.sheetIndex(target.left(bang));
                    addr = target.mid(bang + 1);
                    if (s < 0) bad(QStringLiteral("name %1: no sheet \"%2\"").arg(name, target.left(bang)));
                }
                int c = 0, r = 0;
                if (!parseA1(addr, &c, &r) || !wb.defineName(name, c, r, s))
                    bad(QStringLiteral("name %1: bad name or cell \"%2\"").arg(name, target));
            }
        }
        if (doc.contains("options")) {
            const json &o = doc["options"];
            onlyKeys(o, {"readOnly", "allowDragdrop", "allowPaste", "allowExtend", "allowSizeColInGrid",
                         "allowSizeRowInGrid", "showCellTip", "border", "showPageBreak"},
                     QStringLiteral("options"));
            // Starts from the workbook's current options. Each key present overrides one of them,
            // and border must be 0..100.
            WorkbookOptions opts = wb.options();
            auto b = [&](const char *key, bool &target) {
                if (o.contains(key)) target = boolean(o[key], QStringLiteral("options"));
            };
            b("readOnly", opts.readOnly);
            b("allowDragdrop", opts.allowDragdrop);
            b("allowPaste", opts.allowPaste);
            b("allowExtend", opts.allowExtend);
            b("allowSizeColInGrid", opts.allowSizeColInGrid);
            b("allowSizeRowInGrid", opts.allowSizeRowInGrid);
            b("showCellTip", opts.showCellTip);
            b("showPageBreak", opts.showPageBreak);
            if (o.contains("border")) opts.border = integer(o["border"], QStringLiteral("options"), 0, 100);
            wb.setOptions(opts);
        }
    } catch (const SourceError &e) {
        // caught: the template is refused, with why
        return fail(e.why);
    } catch (const std::exception &e) {
        // caught: the template is refused, with why
        return fail(QString::fromUtf8(e.what()));
    }
    // Runs only after every check has passed. The first sheet is made current and all formulas are
    // calculated once everything is in place.
    wb.setCurrentSheet(0);
    wb.calculateAll();
    // The finished workbook replaces book's contents.
    book = std::move(wb);
    return true;
}

}  // namespace qx::cell
