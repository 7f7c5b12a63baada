#pragma once
// The compact XML text of the invoice export files: a declaration line, the element tree on one
// line, attributes in double quotes in the order added, the five predefined entities, and an
// element without children (other than the root) closed in place.
#include <QByteArray>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace qx::main::xmlout {

class Element {
public:
    explicit Element(QString name) : name_(std::move(name)) {}

    Element &attr(const QString &name, const QString &value) {
        attrs_.emplace_back(name, value);
        return *this;
    }
    // A new last child.
    Element &child(const QString &name) {
        children_.push_back(std::make_unique<Element>(name));
        return *children_.back();
    }
    bool hasChildren() const { return !children_.empty(); }

    // Writes the element in GBK, each piece encoded as it is written. An attribute value has &, <,
    // >, ' and " as entities; line breaks and tabs become character references so that they
    // survive a reader's normalisation; other control characters, which an XML document cannot
    // carry, become '?'.
    void write(QByteArray &out, bool root) const;

private:
    QString name_;
    std::vector<std::pair<QString, QString>> attrs_;
    std::vector<std::unique_ptr<Element>> children_;
};

// `<?xml version="1.0" encoding="GBK"?>`, a line feed, the tree, a line feed; in GBK, written as
// GBK from the start (no text of the whole document first).
QByteArray document(const Element &root);

}  // namespace qx::main::xmlout
