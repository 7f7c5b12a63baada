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

// An attribute value in GBK with its characters replaced (see Writer::attr): the runs between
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

Writer::Writer() : out_("<?xml version=\"1.0\" encoding=\"GBK\"?>\n") {}

Writer::Writer(Sink sink) : Writer() {
    sink_ = std::move(sink);
    // One chunk's room, reused for every chunk: the buffer grows no further.
    out_.reserve(ChunkBytes + ChunkBytes / 4);
}

void Writer::handOnWhenFull() {
    if (sink_ && out_.size() >= ChunkBytes) handOn();
}

void Writer::handOn() {
    if (!failed_ && !out_.isEmpty() && !sink_(out_)) failed_ = true;
    out_.resize(0);
}

void Writer::closeStartTag() {
    if (!startTagOpen_) return;
    out_ += '>';
    startTagOpen_ = false;
}

Writer &Writer::start(const char *name) {
    closeStartTag();
    out_ += '<';
    out_ += name;
    open_.push_back(name);
    startTagOpen_ = true;
    return *this;
}

Writer &Writer::attr(const char *name, const QString &value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    appendEscaped(out_, value);
    out_ += '"';
    return *this;
}

Writer &Writer::end() {
    if (open_.empty()) return *this;
    const char *name = open_.back();
    open_.pop_back();
    if (startTagOpen_ && !open_.empty()) {
        out_ += "/>";
        startTagOpen_ = false;
        handOnWhenFull();
        return *this;
    }
    closeStartTag();
    out_ += "</";
    out_ += name;
    out_ += '>';
    handOnWhenFull();
    return *this;
}

QByteArray Writer::finish() {
    while (!open_.empty()) end();
    out_ += '\n';
    if (!sink_) return std::move(out_);
    handOn();
    return {};
}

}  // namespace qx::main::xmlout
