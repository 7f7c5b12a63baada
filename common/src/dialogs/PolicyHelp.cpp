// Policy help: texts and policy-document links per cell of a return page.
#include "qx/common/PolicyHelp.h"
#include "qx/FileUtil.h"

#include "qx/Gbk.h"
#include "qx/ProgramFolder.h"
#include "qx/SafePath.h"
#include "qx/ReadBounds.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextEdit>

namespace qx::common {

namespace {

// Name of the dynamic property that carries a label's policy keyword, read back by helpKeyword.
const char *const kHelpKeyword = "HelpKeyword";
// Searching again from the start after each replacement can only grow so far on real texts; a
// text that keeps producing new occurrences stops here.
constexpr int kMaxReplacements = 100000;

// UTF-8 when the bytes are valid UTF-8, else GBK (the files written on the bureau's side).
QString decodeText(QByteArray data) {
    // A UTF-8 byte-order mark is dropped before decoding.
    if (data.startsWith("\xEF\xBB\xBF")) data.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8(data);
    // GBK is used only when the bytes are not valid UTF-8; pure ASCII decodes the same either way.
    if (!utf8.hasError()) return text;
    return gbk::decode(data);
}

bool readWhole(const QString &text, int &out) {
    // Only an optional sign and digits are allowed after trimming, so "12a" and "1.0" fail; toInt
    // also fails on values out of int range.
    static const QRegularExpression whole(QStringLiteral("^[+-]?\\d+$"));
    const QString t = text.trimmed();
    if (!whole.match(t).hasMatch()) return false;
    bool ok = false;
    out = t.toInt(&ok, 10);
    return ok;
}

}  // namespace

void Tpolicy::loadPolicy(const QString &folder, int n) {
    // Folder names that fail isSafeFileName load nothing, and the previous entries stay.
    if (!isSafeFileName(folder)) return;
    const QString path =
        programPath(QStringLiteral("policy/") + folder + QStringLiteral("/policy") + QString::number(n) + QStringLiteral(".txt"));
    // A sheet without policy notes keeps what it held; notes that are there and cannot be read
    // are a failure the form says.
    if (!QFileInfo::exists(path)) return;
    // Clearing happens only after the file is known to exist, so a present file fully replaces the
    // earlier entries of this object.
    keys_.clear();
    texts_.clear();
    links_.clear();
    const QByteArray bytes =
        readNeededFile(path, bounds::HelpText, QStringLiteral("政策导航文件【%1】不能读取！").arg(QFileInfo(path).fileName()));
    const QString text = decodeText(bytes);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QString sep = QStringLiteral("【");
    for (const QString &line : text.split(lineBreak)) {
        QStringList fields;
        Split(line, sep, fields);
        // A line with three fields gets an empty fourth, so it keeps its links without text.
        // "3【5【a@k" becomes add(5, 3, n, "", "a@k") under the key "n=5=3". Lines with fewer
        // fields, or non-numeric first fields, are skipped.
        if (fields.size() < 4) fields << QString();
        int f0 = 0, f1 = 0;
        if (fields.size() < 4 || !readWhole(fields[0], f0) || !readWhole(fields[1], f1)) continue;
        add(f1, f0, n, fields[3], fields[2]);
    }
}

// The three lists stay index-aligned. A repeated key is appended again, but lookups find only its
// first entry.
void Tpolicy::add(int a, int b, int c, const QString &text, const QString &links) {
    keys_ << getIndexName(a, b, c);
    texts_ << text;
    links_ << links;
}

// The key is the three numbers in the order c=a=b.
QString Tpolicy::getIndexName(int a, int b, int c) {
    return QString::number(c) + QLatin1Char('=') + QString::number(a) + QLatin1Char('=') + QString::number(b);
}

int Tpolicy::indexOf(int a, int b, int c) const { return keys_.indexOf(getIndexName(a, b, c)); }

QString Tpolicy::getLink(int a, int b, int c) const {
    const int i = indexOf(a, b, c);
    return i < 0 ? QString() : links_.value(i);
}

QString Tpolicy::getMemo(int a, int b, int c) const {
    const int i = indexOf(a, b, c);
    // Each "#13" in the stored text becomes a carriage return followed by four spaces.
    return i < 0 ? QString() : Replace(texts_.value(i), QStringLiteral("#13"), QStringLiteral("\r    "));
}

void Tpolicy::writelink(QWidget *panel, int a, int b, int c, const std::vector<QLabel *> &labels,
                        QTextEdit *richEdit) const {
    // Every label is hidden and its keyword cleared first, so links from the previous cell never
    // remain.
    for (QLabel *l : labels) {
        if (!l) continue;
        l->hide();
        setHelpKeyword(l, QString());
    }
    if (panel) panel->setVisible(isPolicyHelp());
    setPolicyHelp(getMemo(a, b, c), getLink(a, b, c), labels, richEdit);
}

void Tpolicy::setPolicyHelp(const QString &text, const QString &links, const std::vector<QLabel *> &labels,
                            QTextEdit *richEdit) const {
    if (!links.trimmed().isEmpty()) {
        QStringList items;
        Split(links, QStringLiteral("|"), items);
        for (int i = 0; i < items.size() && size_t(i) < labels.size(); ++i) {
            QLabel *l = labels[size_t(i)];
            if (!l) continue;
            const int at = items[i].indexOf(QLatin1Char('@'));
            l->setText(at < 0 ? items[i] : items[i].left(at));
            setHelpKeyword(l, at < 0 ? QString() : items[i].mid(at + 1));
            l->show();
        }
    }
    if (!text.isEmpty() && richEdit) {
        // Three lines: an empty one, the heading and the text; the box is not cleared here. A
        // carriage return in the text starts a new line of the box.
        QTextCursor cur(richEdit->document());
        cur.movePosition(QTextCursor::End);
        // When the box is empty the first line goes into its existing block; otherwise a new block
        // is opened. Either way an empty line comes before the heading.
        const bool empty = richEdit->document()->isEmpty();
        QString body = text;
        body.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        const QStringList lines = {QString(), QStringLiteral("政策导航："), body};
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0 || !empty) cur.insertBlock();
            cur.insertText(lines[i]);
        }
    }
}

void Tpolicy::Split(const QString &text, const QString &separator, QStringList &list) {
    // With an empty separator the whole non-empty text becomes one item. The list is appended to,
    // never cleared.
    if (separator.isEmpty()) {
        if (!text.isEmpty()) list << text;
        return;
    }
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) break;
        list << text.mid(from, at - from);
        from = at + separator.size();
    }
    // Empty pieces between separators are kept, but a trailing empty piece is not: "a||" split on
    // "|" gives "a" and "".
    if (from < text.size()) list << text.mid(from);
}

QString Tpolicy::Replace(const QString &text, const QString &oldText, const QString &newText) {
    QString out = text;
    if (oldText.isEmpty()) return out;
    // When the new text contains the old one, repeating would never end, so a single pass replaces
    // the occurrences present now.
    if (newText.contains(oldText)) return out.replace(oldText, newText);
    // Otherwise each search starts from the beginning, so occurrences formed by a replacement are
    // replaced as well: Replace("aab", "ab", "b") gives "ab", then "b".
    for (int n = 0; n < kMaxReplacements; ++n) {
        const qsizetype at = out.indexOf(oldText);
        if (at < 0) break;
        out.replace(at, oldText.size(), newText);
    }
    return out;
}

QString Tpolicy::helpKeyword(const QLabel *label) {
    return label ? label->property(kHelpKeyword).toString() : QString();
}

void Tpolicy::setHelpKeyword(QLabel *label, const QString &keyword) {
    if (label) label->setProperty(kHelpKeyword, keyword);
}

std::optional<QString> Tpolicy::policyDocumentPath(const QString &folder, const QString &keyword) {
    // Both the folder and the keyword must pass isSafeFileName, or there is no path.
    if (!isSafeFileName(folder) || !isSafeFileName(keyword)) return std::nullopt;
    return programPath(QStringLiteral("policy/") + folder + QLatin1Char('/') + keyword);
}

}  // namespace qx::common
