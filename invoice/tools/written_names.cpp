// Writes out the names the invoice library gives per template number and per stub field, each as
// ordinary source where it is defined, so that grep, tags and an editor find every one of them:
//   - the stub field accessors of TInvoiceCell (GetPos_X, GetX, SetX), from the head and item slots
//     of StubLayouts.h and the kind of each slot;
//   - the two stub classes of each template number (TInvoiceCell_NNN_01, TInvoiceCell_NNN_02) and
//     the factory that makes them, from the template numbers of the stub layout table (a template
//     that shares the layout of a lower number derives from that number's classes);
//   - the layout and template members of the seven families of the issue form (PcellInit_RMB,
//     PcellInit_005, ...), their forwarding bodies and the leaving checks of the ordinary templates,
//     from the same template table: templates on one of the four shared layouts forward to its
//     layout member, templates 009, 013 and 014 to the shared work addressed by column and row;
//     the members of 021 and 022 are written by hand.
// The tables stay the one source of behaviour: the written lines only forward to them.
//
// Each written block stands between a "// BEGIN written names: <block>" and an
// "// END written names: <block>" line of its file.
// Usage: qx_invoice_names [--check] <source folder>
//   without --check: rewrites the blocks that differ;
//   with --check: changes nothing and fails, naming the blocks, when a block differs from what
//   would be written (the test suite runs this).
#include "qx/invoice/stubrecord/StubLayouts.h"

#include <QFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace qx::invoice;

namespace {

constexpr int kWidth = 120;  // the line length of the sources

std::string str(const QString &s) { return s.toStdString(); }

// The comment every block opens with, wrapped at the line length.
std::string header(const std::string &indent, const std::string &from) {
    const std::string text = "Written by qx_invoice_names (invoice/tools/written_names.cpp) from " + from +
                             ". Do not edit these lines: change the tables, then run build/tools/qx_invoice_names "
                             "<source folder>.";
    std::string out, line;
    std::string::size_type at = 0;
    while (at < text.size()) {
        std::string::size_type next = text.find(' ', at);
        if (next == std::string::npos) next = text.size();
        const std::string word = text.substr(at, next - at);
        if (!line.empty() && indent.size() + 3 + line.size() + 1 + word.size() > kWidth) {
            out += indent + "// " + line + "\n";
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        at = next + 1;
    }
    return out + indent + "// " + line + "\n";
}

// A signature followed by `tail` (" {" or ";"): on one line when it fits, else the parameters
// wrapped at their commas under the opening parenthesis.
std::string wrapped(const std::string &indent, const std::string &signature, const std::string &tail) {
    if (indent.size() + signature.size() + tail.size() <= kWidth) return indent + signature + tail;
    std::string out;
    const std::string::size_type open = signature.find('(');
    const std::string lead = indent + signature.substr(0, open + 1);
    const std::string pad(lead.size(), ' ');
    std::string params = signature.substr(open + 1);
    std::string line = lead;
    bool first = true;
    while (!params.empty()) {
        const std::string::size_type comma = params.find(", ");
        const std::string part = comma == std::string::npos ? params : params.substr(0, comma + 1);
        params = comma == std::string::npos ? std::string() : params.substr(comma + 2);
        const std::string end = params.empty() ? tail : "";
        if (!first && line.size() + 1 + part.size() + end.size() > kWidth) {
            out += line + "\n";
            line = pad + part;
        } else {
            line += (first ? "" : " ") + part;
        }
        first = false;
    }
    return out + line + tail;
}

// One function definition: on one line when it fits, else the body on lines of its own.
std::string function(const std::string &indent, const std::string &signature, const std::vector<std::string> &body) {
    if (body.size() == 1) {
        const std::string line = indent + signature + " { " + body[0] + " }";
        if (line.size() <= kWidth) return line + "\n";
    }
    std::string out = wrapped(indent, signature, " {") + "\n";
    for (const std::string &b : body) out += indent + "    " + b + "\n";
    return out + indent + "}\n";
}

// ---------------------------------------------------------------- stub field accessors

// Head fields whose accessors are written by hand: dates (with a clear) and fields with defaults or
// types of their own.
const std::set<std::string> kHandWrittenFields{"SumAmt", "ExchangeRate", "MoneyType", "MoneyTypeId", "PayerType"};

std::string stubAccessors() {
    const std::string in = "    ";
    std::string out = header(in, "the head and item slots of StubLayouts.h (StubField, StubItem, stubKindOf)");
    for (int i = 0; i < kStubFieldCount; ++i) {
        const auto f = StubField(i);
        const std::string n = str(stubFieldName(f));
        const StubKind kind = stubKindOf(f);
        if (kind == StubKind::Date || kHandWrittenFields.count(n)) continue;
        const bool number = kind == StubKind::Number;
        out += in + "TCellInfo GetPos_" + n + "() const { return position(StubField::" + n + "); }\n";
        out += in + (number ? "double Get" : "QString Get") + n + "() const { return " +
               (number ? "number" : "text") + "(StubField::" + n + "); }\n";
        out += in + "void Set" + n + (number ? "(double v) { setNumber" : "(const QString &v) { setText") +
               "(StubField::" + n + ", v); }\n";
    }
    for (int i = 0; i < kStubItemCount; ++i) {
        const auto f = StubItem(i);
        const std::string n = str(stubItemName(f));
        const bool number = stubKindOf(f) == StubKind::Number;
        out += in + "TCellInfo GetPos_" + n + "(int index) const { return position(StubItem::" + n + ", index); }\n";
        out += in + (number ? "double Get" : "QString Get") + n + "(int index) const { return " +
               (number ? "number" : "text") + "(StubItem::" + n + ", index); }\n";
        out += in + "void Set" + n + (number ? "(int index, double v) { setNumber" : "(int index, const QString &v) { setText") +
               "(StubItem::" + n + ", index, v); }\n";
    }
    return out;
}

// ---------------------------------------------------------------- stub classes

struct Template {
    std::string number;       // "001"
    int value = 0;            // 1
    const StubLayout *layout = nullptr;
    std::string sharesWith;   // the lowest number of the same layout (itself when it is the lowest)
};

std::vector<Template> templates() {
    std::vector<Template> out;
    std::map<const StubLayout *, std::string> lowest;
    for (const QString &number : stubTemplateNumbers()) {  // ascending
        Template t;
        t.number = str(number);
        t.value = number.toInt();
        t.layout = stubLayoutOf(number);
        t.sharesWith = lowest.emplace(t.layout, t.number).first->second;
        out.push_back(t);
    }
    return out;
}

std::string stubClassName(const std::string &number, int entry) {
    return "TInvoiceCell_" + number + "_0" + std::to_string(entry);
}

std::string stubClasses() {
    std::string out = header("", "the template numbers of the stub layout table (stubTemplateNumbers, stubLayoutOf)");
    for (const Template &t : templates()) {
        const bool lowest = t.sharesWith == t.number;
        for (int entry = 1; entry <= 2; ++entry) {
            const std::string name = stubClassName(t.number, entry);
            const std::string base = lowest ? (entry == 1 ? "TInvoiceCell" : stubClassName(t.number, 1))
                                            : stubClassName(t.sharesWith, entry);
            const std::string pad(4 + name.size() + 1, ' ');
            out += "class " + name + " : public " + base + " {\n";
            out += "public:\n";
            out += "    " + name + "(cell::SheetOps &c, const QString &t, common::TInvoiceTrans *tr, int m, const QString &ty,\n";
            out += pad + "StubEntry e = StubEntry::" + (entry == 1 ? "First" : "Second") + ")\n";
            out += "        : " + base + "(c, t, tr, m, ty, e) {}\n";
            out += "};\n";
        }
    }
    return out;
}

std::string stubFactory() {
    const std::string in = "    ";
    std::string out = header(in, "the template numbers of the stub layout table (stubTemplateNumbers)");
    for (const Template &t : templates()) {
        out += in + "if (templateCode == QLatin1String(\"" + t.number + "\")) {\n";
        out += in + "    if (first) return std::make_unique<" + stubClassName(t.number, 1) +
               ">(cell, templateCode, trans, mode, invoiceType);\n";
        out += in + "    return std::make_unique<" + stubClassName(t.number, 2) +
               ">(cell, templateCode, trans, mode, invoiceType);\n";
        out += in + "}\n";
    }
    return out;
}

// ---------------------------------------------------------------- issue-form families

struct Family {
    std::string name;
    std::string params;        // the parameters, named
    std::string unnamed;       // the parameters as members that do not use them declare them
    std::string args;          // what a template member hands on to its layout member
    bool workTakesArgs;        // whether the shared work takes the arguments after the layout or number
    std::string layoutWork;    // the shared work of the layout members, with the layout first
    std::string ownWork;       // the shared work of templates 009, 013 and 014, with the number first
};

const std::string kValueParams = "common::TCN_UPINVOICEINFO *info, common::TCN_UPINVOICEINFO_ITEM *item, "
                                 "common::TCN_UPINVOICEINFO_REPITEM *repItem";
const std::string kValueUnnamed = "common::TCN_UPINVOICEINFO *, common::TCN_UPINVOICEINFO_ITEM *, "
                                  "common::TCN_UPINVOICEINFO_REPITEM *";

const std::vector<Family> kFamilies{
    {"SetCellRecord", "const QString &fileCode", "", "fileCode", true, "setCellRecordLayout", "setCellRecordOwn"},
    {"PcellInit", "", "", "", false, "pcellInitLayout", "pcellInitOwn"},
    {"PSetValue", kValueParams, kValueUnnamed, "info, item, repItem", false, "pSetValueLayout", "pSetValueOwn"},
    {"SetCellRecord_KPSJ", "const QString &recordKey", "", "recordKey", true, "setCellRecordKpsjLayout",
     "setCellRecordKpsjOwn"},
    {"clearCell", "", "", "", false, "clearCellLayout", "clearCellOwn"},
    {"SetCellLimitForText", "", "", "", false, "limitsLayout", "limitsOwn"},
    {"DropCellChange", "int col, int row", "", "col, row", true, "dropCellChangeLayout", "dropCellChangeOwn"},
};

// The member suffix and the Layout value of each of the four shared layouts, by layout name.
struct SharedLayout {
    std::string suffix, value;
};
const std::map<std::string, SharedLayout> kSharedLayouts{
    {"general CNY", {"_RMB", "Rmb"}},
    {"general foreign currency", {"_WB", "Wb"}},
    {"transport CNY", {"HY_RMB", "HyRmb"}},
    {"transport foreign currency", {"HY_WB", "HyWb"}},
};
const std::vector<std::string> kLayoutOrder{"general CNY", "general foreign currency", "transport CNY",
                                            "transport foreign currency"};

const SharedLayout *sharedLayoutOf(const Template &t) {
    if (t.layout->items != StubItems::General) return nullptr;
    const auto it = kSharedLayouts.find(str(t.layout->name));
    if (it == kSharedLayouts.end()) {
        std::fprintf(stderr, "qx_invoice_names: template %s has a layout of unknown name\n", t.number.c_str());
        std::exit(2);
    }
    return &it->second;
}

// Templates whose sheets are addressed by column and row without a shared layout.
bool ownLayout(const Template &t) { return t.layout->items == StubItems::Roll || t.layout->items == StubItems::Office; }

// The parameters of a layout or own member: unnamed where the shared work does not take them.
std::string workParams(const Family &f) { return f.workTakesArgs || f.unnamed.empty() ? f.params : f.unnamed; }
std::string workArgs(const Family &f) { return f.workTakesArgs ? f.args : std::string(); }

std::string withLeading(const std::string &first, const std::string &rest) {
    return rest.empty() ? first : first + ", " + rest;
}

std::string familyDeclarations() {
    const std::string in = "    ";
    std::string out = header(in, "the template numbers of the stub layout table and the families of the issue form");
    for (const Family &f : kFamilies) {
        if (&f != &kFamilies.front()) out += "\n";
        out += wrapped(in, "virtual void " + f.name + "(" + f.params + ")", ";") + "\n";
        for (const std::string &name : kLayoutOrder)
            out += wrapped(in, "virtual void " + f.name + kSharedLayouts.at(name).suffix + "(" + f.params + ")", ";") + "\n";
        for (const Template &t : templates())
            out += wrapped(in, "virtual void " + f.name + "_" + t.number + "(" + f.params + ")", ";") + "\n";
    }
    return out;
}

std::string layoutMembers() {
    std::string out = header("", "the template numbers of the stub layout table and the families of the issue form");
    const std::string cls = "void Tfm_InvoiceMakeOutParent::";
    for (const Family &f : kFamilies) {
        out += "\n// " + f.name + "\n";
        for (const std::string &name : kLayoutOrder) {
            const SharedLayout &l = kSharedLayouts.at(name);
            out += function("", cls + f.name + l.suffix + "(" + workParams(f) + ")",
                            {f.layoutWork + "(" + withLeading("Layout::" + l.value, workArgs(f)) + ");"});
        }
        for (const Template &t : templates())
            if (const SharedLayout *l = sharedLayoutOf(t))
                out += function("", cls + f.name + "_" + t.number + "(" + f.params + ")",
                                {f.name + l->suffix + "(" + f.args + ");"});
    }
    return out;
}

std::string leavingChecks() {
    std::string out = header("", "the template numbers of the stub layout table");
    for (const Template &t : templates())
        if (sharedLayoutOf(t))
            out += function("",
                            "void Tfm_InvoiceMakeOutParent::Cell_BBAllowMove_" + t.number +
                                "(QObject *s, int oc, int orow, int nc, int nr, int &approve)",
                            {"Cell_BBAllowMove_Common(s, oc, orow, nc, nr, approve);"});
    return out;
}

std::string ownMembers() {
    std::string out = header("", "the template numbers of the stub layout table and the families of the issue form");
    for (const Template &t : templates()) {
        if (!ownLayout(t)) continue;
        const std::string n = std::to_string(t.value);
        out += "\n// " + t.number + "\n";
        for (const Family &f : kFamilies)
            out += function("", "void Tfm_InvoiceMakeOutParent::" + f.name + "_" + t.number + "(" + workParams(f) + ")",
                            {f.ownWork + "(" + withLeading(n, workArgs(f)) + ");"});
        out += function("", "QString Tfm_InvoiceMakeOutParent::AddInvoiceDOT_" + t.number + "()",
                        {"return addPointToMemo(*this, " + n + ");"});
        out += function("", "void Tfm_InvoiceMakeOutParent::SetInvoiceDOT_" + t.number + "(const QString &memo)",
                        {"setMemo(*this, " + n + ", memo);"});
    }
    return out;
}

// ---------------------------------------------------------------- the files

struct Block {
    const char *file;
    const char *name;
    std::string text;
};

// Replaces the lines between the block's BEGIN and END lines; false (after saying why) when the
// markers are missing.
bool place(QString &content, const Block &b, bool check, bool &changed) {
    const QString begin = QStringLiteral("// BEGIN written names: ") + QString::fromLatin1(b.name) + QLatin1Char('\n');
    const QString end = QStringLiteral("// END written names: ") + QString::fromLatin1(b.name) + QLatin1Char('\n');
    const qsizetype at = content.indexOf(begin);
    const qsizetype until = at < 0 ? -1 : content.indexOf(end, at);
    if (at < 0 || until < 0) {
        std::fprintf(stderr, "%s: no block \"%s\" (BEGIN and END lines)\n", b.file, b.name);
        return false;
    }
    const qsizetype from = at + begin.size();
    const qsizetype to = content.lastIndexOf(QLatin1Char('\n'), until) + 1;  // the END line's indent stays
    const QString text = QString::fromStdString(b.text);
    if (content.mid(from, to - from) == text) return true;
    content.replace(from, to - from, text);
    changed = true;
    std::fprintf(stderr, "%s: block \"%s\" %s\n", b.file, b.name,
                 check ? "differs from what qx_invoice_names writes" : "written");
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    bool check = false;
    QString root;
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a == QLatin1String("--check")) check = true;
        else root = a;
    }
    if (root.isEmpty()) {
        std::fprintf(stderr, "usage: qx_invoice_names [--check] <source folder>\n");
        return 2;
    }
    const std::vector<Block> blocks{
        {"invoice/include/qx/invoice/stubrecord/TInvoiceCell.h", "stub field accessors", stubAccessors()},
        {"invoice/include/qx/invoice/stubrecord/TInvoiceCell.h", "stub classes", stubClasses()},
        {"invoice/src/stubrecord/TInvoiceCell.cpp", "stub factory", stubFactory()},
        {"invoice/include/qx/invoice/InvoiceMakeOutParent.h", "family members", familyDeclarations()},
        {"invoice/src/sheet/InvoiceMakeOutLayouts.cpp", "layout members", layoutMembers()},
        {"invoice/src/sheet/InvoiceMakeOutParent.cpp", "leaving checks", leavingChecks()},
        {"invoice/src/issue/InvoiceOwnTemplates.cpp", "own members", ownMembers()},
    };
    bool ok = true, differs = false;
    std::map<std::string, std::vector<const Block *>> byFile;
    for (const Block &b : blocks) byFile[b.file].push_back(&b);
    for (const auto &[file, fileBlocks] : byFile) {
        QFile f(root + QLatin1Char('/') + QString::fromStdString(file));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
            ok = false;
            continue;
        }
        QString content = QString::fromUtf8(f.readAll());
        f.close();
        bool changed = false;
        for (const Block *b : fileBlocks) ok = place(content, *b, check, changed) && ok;
        if (!changed) continue;
        differs = true;
        if (check) continue;
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(content.toUtf8()) < 0) {
            std::fprintf(stderr, "%s: cannot be written\n", file.c_str());
            ok = false;
        }
    }
    if (check && differs)
        std::fprintf(stderr, "run build/tools/qx_invoice_names <source folder> and commit the written lines\n");
    return !ok ? 2 : (check && differs) ? 1 : 0;
}
