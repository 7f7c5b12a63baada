#pragma once
// Shared pieces of the print preview tests: a saved return workbook, with the shared helpers for
// an environment variable set for a scope and the text of a PDF.
#include "CommonFixture.h"
#include "qx/cell/Workbook.h"
#include "qx/common/PrintPreview.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using qx::testing::pdfText;
using qx::testing::ScopedEnv;
using qx::testing::wordLeft;

class PreviewFixture : public CommonFixture {
protected:
    void SetUp() override {
        CommonFixture::SetUp();
        ASSERT_TRUE(out.isValid());
    }

    // A return workbook of two sheets saved with the template password.
    QString saveReturn(const QString &name) {
        qx::cell::Workbook wb;
        EXPECT_TRUE(wb.insertSheets(1, 1));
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
