#pragma once
// Policy help of one page of a return form: for each cell that has help, a short explanatory
// text and links to policy documents. The form loads the page's help and, when the selected cell
// changes, lets Tpolicy fill its help panel: the text goes into a rich-text box under
// "政策导航：" and each link becomes a label whose help keyword names a policy document.
//
// Policy file: <program folder>/policy/<folder>/policy<n>.txt, one entry per line, fields
// separated by "【": 0 and 1 whole numbers (with n they name the cell), 2 the links (items
// separated by "|", each a caption, "@" and a document name), 3 the text ("#13" a line break,
// optional). Files are UTF-8 or, failing that, GBK. Lines with fewer than three fields or with
// fields 0 and 1 that are no whole numbers are skipped.
//
// The key of (a, b, c) is c "=" a "=" b: a line matches when its field 1 is a, field 0 is b and
// its file's n is c. The forms pass (row, column, sheet).
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class QLabel;
class QTextEdit;
class QWidget;

namespace qx::common {

class Tpolicy {
public:
    Tpolicy() = default;

    // When policy/<folder>/policy<n>.txt exists, the lists are emptied and filled from it; when
    // it does not (or `folder` is not a plain folder name) they keep what they held. A file that
    // is there and cannot be read (or is larger than notes are) raises qx::ReadError.
    void loadPolicy(const QString &folder, int n);
    void add(int a, int b, int c, const QString &text, const QString &links);
    static QString getIndexName(int a, int b, int c);
    // The links of the first entry with the key; empty when there is none.
    QString getLink(int a, int b, int c) const;
    // The text of the first entry with the key, every "#13" replaced by a carriage return and
    // four spaces; empty when there is none.
    QString getMemo(int a, int b, int c) const;
    bool isPolicyHelp() const { return !keys_.isEmpty(); }

    // Fills the help panel for the cell (a, b, c): every label hidden and its keyword cleared,
    // the panel shown when any help is loaded, then setPolicyHelp with the cell's text and links.
    void writelink(QWidget *panel, int a, int b, int c, const std::vector<QLabel *> &labels, QTextEdit *richEdit) const;
    // Link i sets label i (caption, help keyword, shown); links beyond the labels are left out.
    // A non-empty text adds three lines to the box: an empty line, "政策导航：" and the text.
    void setPolicyHelp(const QString &text, const QString &links, const std::vector<QLabel *> &labels,
                       QTextEdit *richEdit) const;

    // Appends the pieces of `text` between separators, in order; an empty piece between two
    // separators is kept, an empty last piece is not.
    static void Split(const QString &text, const QString &separator, QStringList &list);
    // Every occurrence of `oldText` replaced by `newText`, searching again from the start after
    // each replacement. When `newText` itself holds `oldText` one pass is made (searching again
    // would never end).
    static QString Replace(const QString &text, const QString &oldText, const QString &newText);

    // The help keyword (policy document name) a label carries.
    static QString helpKeyword(const QLabel *label);
    static void setHelpKeyword(QLabel *label, const QString &keyword);
    // The policy document a label's keyword names: policy/<folder>/<keyword> in the program
    // folder, or nothing when either name is not a plain name (a name from the file never
    // leaves its folder).
    [[nodiscard]] static std::optional<QString> policyDocumentPath(const QString &folder, const QString &keyword);

    const QStringList &keys() const { return keys_; }
    const QStringList &texts() const { return texts_; }
    const QStringList &links() const { return links_; }

private:
    int indexOf(int a, int b, int c) const;
    QStringList keys_, texts_, links_;
};

}  // namespace qx::common
