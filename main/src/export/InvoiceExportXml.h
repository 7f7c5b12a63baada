#pragma once
// The compact XML text of the invoice export files: a declaration line, the element tree on one
// line, attributes in double quotes in the order added, the five predefined entities, and an
// element without children (other than the root) closed in place. Written in GBK as it goes: an
// export of thousands of invoices never holds its tree, nor its text in another form, and a writer
// with a sink hands its bytes on in chunks, so that a document of any length is never held whole.
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace qx::main::xmlout {

class Writer {
public:
    // Takes the next bytes of the document; false when they could not be kept.
    using Sink = std::function<bool(const QByteArray &)>;
    // The bytes a writer with a sink gathers before it hands them on.
    static constexpr qsizetype ChunkBytes = 64 * 1024;

    // Starts the document: `<?xml version="1.0" encoding="GBK"?>` and a line feed. Without a sink
    // finish() answers the whole document; with one, the document goes to the sink in chunks and
    // finish() answers nothing.
    Writer();
    explicit Writer(Sink sink);

    // Opens an element inside the one open (the first is the root). Names are ASCII.
    Writer &start(const char *name);
    // An attribute of the element just opened, before its first child. The value has &, <, >, '
    // and " as entities; line breaks and tabs become character references so that they survive a
    // reader's normalisation; other control characters, which an XML document cannot carry,
    // become '?'.
    Writer &attr(const char *name, const QString &value);
    // Closes the element open last: in place when it has no children and is not the root.
    Writer &end();

    // Closes every element still open and answers the document, ending in a line feed (with a
    // sink: hands on the rest and answers nothing).
    QByteArray finish();
    // Whether the sink refused bytes; the writer then hands it nothing more.
    bool failed() const { return failed_; }

private:
    void closeStartTag();
    void handOn();
    void handOnWhenFull();
    Sink sink_;
    bool failed_ = false;
    QByteArray out_;
    std::vector<const char *> open_;
    bool startTagOpen_ = false;   // the last element opened has no child yet
};

}  // namespace qx::main::xmlout
