#include "export/InvoiceExportXml.h"

#include "qx/Gbk.h"

namespace qx::main::xmlout {

QString escape(const QString &value) {
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '&': out += QStringLiteral("&amp;"); break;
        case '<': out += QStringLiteral("&lt;"); break;
        case '>': out += QStringLiteral("&gt;"); break;
        case '\'': out += QStringLiteral("&apos;"); break;
        case '"': out += QStringLiteral("&quot;"); break;
        case '\t': out += QStringLiteral("&#9;"); break;
        case '\n': out += QStringLiteral("&#10;"); break;
        case '\r': out += QStringLiteral("&#13;"); break;
        default:
            if (c.unicode() < 0x20 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF)
                out += QLatin1Char('?');
            else
                out += c;
        }
    }
    return out;
}

void Element::write(QString &out, bool root) const {
    out += QLatin1Char('<');
    out += name_;
    for (const auto &[name, value] : attrs_) {
        out += QLatin1Char(' ');
        out += name;
        out += QStringLiteral("=\"");
        out += escape(value);
        out += QLatin1Char('"');
    }
    if (children_.empty() && !root) {
        out += QStringLiteral("/>");
        return;
    }
    out += QLatin1Char('>');
    for (const auto &c : children_) c->write(out, false);
    out += QStringLiteral("</");
    out += name_;
    out += QLatin1Char('>');
}

QByteArray document(const Element &root) {
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"GBK\"?>\n");
    root.write(text, true);
    text += QLatin1Char('\n');
    return gbk::encode(text);
}

}  // namespace qx::main::xmlout
