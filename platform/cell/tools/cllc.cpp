// Template compiler: reads a template source, builds the workbook, checks that every formula
// evaluates to something other than #NAME?, #REF! or #CIRC!, writes the .cll file and opens it
// again. Any failure ends with a message and exit code 1, which fails the build.
#include "qx/FileUtil.h"
#include "qx/cell/TemplateSource.h"
#include "qx/cell/Workbook.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

using namespace qx::cell;

static int failWith(const QString &source, const QString &message) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QDir::toNativeSeparators(source)), message.toLocal8Bit().constData());
    return 1;
}

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: qx_cllc <source.json> <out.cll>\n");
        return 2;
    }
    const QString source = args[1], out = args[2];
    QByteArray bytes;
    QString err;
    if (!qx::readFile(source, qx::cell::kMaxFileBytes, bytes, &err)) return failWith(source, err);
    Workbook book;
    if (!loadTemplateSource(bytes, book, &err)) return failWith(source, err);

    QStringList broken;
    for (int s = 0; s < book.sheetCount(); ++s) {
        book.sheet(s).forEachCell([&](int c, int r, const Cell &cell) {
            if (!cell.hasFormula() || !cell.value.isError()) return;
            const ErrorCode e = cell.value.errorCode();
            if (e == ErrorCode::Name || e == ErrorCode::Ref || e == ErrorCode::Circular)
                broken << QStringLiteral("sheet \"%1\" cell %2: %3 gives %4")
                              .arg(book.sheetLabel(s), a1(c, r), book.formula(c, r, s), errorText(e));
        });
    }
    if (!broken.isEmpty()) return failWith(source, broken.join(QLatin1Char('\n')));

    if (!QDir().mkpath(QFileInfo(out).absolutePath())) return failWith(out, QStringLiteral("its folder cannot be made"));
    if (book.saveFile(out) != SaveCode::Saved) return failWith(out, QStringLiteral("cannot be written"));
    Workbook check;
    const int code = check.openFile(out, QString());
    if (code != OpenCode::Opened) return failWith(out, QStringLiteral("does not open again (code %1)").arg(code));
    return 0;
}
