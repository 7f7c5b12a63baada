#pragma once
// Shared pieces of the print preview tests: a saved return workbook, an environment variable
// set for a scope, and the text of a PDF.
#include "CommonFixture.h"
#include "qx/cell/Workbook.h"
#include "qx/common/PrintPreview.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

class ScopedEnv {
public:
    ScopedEnv(const char *name, const QByteArray &value) : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char *name_;
    QByteArray old_;
    bool had_;
};

inline QString runTool(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString pdfText(const QString &pdf) {
    return runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
}

// The left edge (points) of the first word of a PDF that equals `word`; -1 when absent.
inline double wordLeft(const QString &pdf, const QString &word) {
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral("<word xMin=\"([0-9.]+)\"[^>]*>") + QRegularExpression::escape(word) +
                                QStringLiteral("</word>"));
    const auto m = re.match(html);
    return m.hasMatch() ? m.captured(1).toDouble() : -1;
}

class PreviewFixture : public CommonFixture {
protected:
    void SetUp() override {
        CommonFixture::SetUp();
        ASSERT_TRUE(out.isValid());
    }

    // A return workbook of two sheets saved with the template password.
    QString saveReturn(const QString &name) {
        qx::cell::Workbook wb;
        wb.insertSheets(1, 1);
        wb.setSheetLabel(0, QStringLiteral("主表"));
        wb.setSheetLabel(1, QStringLiteral("附表"));
        wb.setCellString(1, 1, 0, QStringLiteral("企业所得税年度申报表"));
        wb.setCellString(1, 2, 0, QStringLiteral("第一行"));
        wb.setCellString(1, 1, 1, QStringLiteral("附表标题"));
        wb.setCellString(1, 2, 1, QStringLiteral("附表内容"));
        wb.setPrintRange(1, qx::cell::Range(1, 1, 3, 4));
        wb.setFilePassword(qx::common::TFrm_BBView::templatePassword());
        const QString path = out.filePath(name);
        EXPECT_EQ(wb.saveFile(path), 1);
        return path;
    }

    QTemporaryDir out;
};
