#include "export/InvoiceExportXml.h"

#include "qx/Gbk.h"

namespace qx::main::xmlout {

namespace {

// What a character of an attribute value is written as: its entity or '?', or null when it is
// written as it is.
const char *replacement(char16_t c) {
    switch (c) {
    case '&': return "&amp;";
    case '<': return "&lt;";
    case '>': return "&gt;";
    case '\'': return "&apos;";
    case '"': return "&quot;";
    case '\t': return "&#9;";
    case '\n': return "&#10;";
    case '\r': return "&#13;";
    default: return c < 0x20 || c == 0xFFFE || c == 0xFFFF ? "?" : nullptr;
    }
}

// An attribute value in GBK with its characters replaced (see Element::write): the runs between
// replaced characters are encoded straight into `out`.
void appendEscaped(QByteArray &out, QStringView value) {
    qsizetype run = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char *r = replacement(value[i].unicode());
        if (!r) continue;
        gbk::appendEncoded(out, value.sliced(run, i - run));
        out += r;
        run = i + 1;
    }
    gbk::appendEncoded(out, value.sliced(run));
}

}  // namespace

void Element::write(QByteArray &out, bool root) const {
    out += '<';
    gbk::appendEncoded(out, name_);
    for (const auto &[name, value] : attrs_) {
        out += ' ';
        gbk::appendEncoded(out, name);
        out += "=\"";
        appendEscaped(out, value);
        out += '"';
    }
    if (children_.empty() && !root) {
        out += "/>";
        return;
    }
    out += '>';
    for (const auto &c : children_) c->write(out, false);
    out += "</";
    gbk::appendEncoded(out, name_);
    out += '>';
}

QByteArray document(const Element &root) {
    QByteArray out("<?xml version=\"1.0\" encoding=\"GBK\"?>\n");
    root.write(out, true);
    out += '\n';
    return out;
}

}  // namespace qx::main::xmlout
