#pragma once
// The withholding and related-party reports opened as their openers open them (through the form
// catalogue), with the help files of both reports in the program folder and a taxpayer with a
// registration number.
#include "BusinessFixture.h"

#include "qx/business/Forms.h"
#include "qx/business/Kjqysdsbgb.h"
#include "qx/business/Qysdsgl.h"
#include "qx/common/FormCatalogue.h"
#include "qx/common/PrintPreview.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/Support.h"

#include <QDir>
#include <QDirIterator>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>

// The text of a cell's label: the first non-empty text left of it on its row.
inline QString labelLeftOf(const qx::cell::SheetOps &c, int col, int row, int sheet) {
    for (int x = col - 1; x >= 1; --x) {
        const QString t = c.GetCellString(x, row, sheet);
        if (!t.trimmed().isEmpty()) return t;
    }
    return {};
}

// Over the business fixture, or over one built on it (the grid returns' fixture, for a suite that
// opens reports and grid returns alike).
template <class Base = BusinessFixture>
class ReportsFixtureOver : public Base {
protected:
    void SetUp() override {
        Base::SetUp();
        this->trans->SetSWDJZH(QStringLiteral("330100123456789"));
        qx::business::registerForms(catalogue);
        // The help texts of both reports, as the build lays them out.
        const QString dist = qx::testing::distDir();
        for (const QString &dir : {QStringLiteral("QYSDSKJ"), QStringLiteral("QYSDSGLB")}) {
            const QString from = dist + QStringLiteral("/help/") + dir;
            const QString to = qx::programPath(QStringLiteral("help/") + dir);
            QDir().mkpath(to);
            for (QDirIterator it(from, QDir::Files); it.hasNext();) {
                const QString f = it.next();
                QFile::copy(f, to + QLatin1Char('/') + QFileInfo(f).fileName());
            }
        }
    }

    // Opens a form by its class name with the opener's values.
    template <class T>
    T *open(const char *formClass, const QVariantMap &args) {
        qx::common::OpenState s;
        s.trans = this->trans.get();
        s.args = args;
        QWidget *w = (*catalogue.find(QString::fromLatin1(formClass)))(s);
        this->forms << w;
        return qobject_cast<T *>(w);
    }
    // A withholding report that passes the rules: statutory withholding of 1000 at an actual rate
    // of 10%.
    static void fillWithholding(qx::cell::SheetOps &c) {
        c.SetCellDateTime(6, 5, 0, QStringLiteral("2009-05-01"));
        c.SetCellDateTime(8, 5, 0, QStringLiteral("2009-05-31"));
        c.SetCellString(10, 8, 0, QStringLiteral("国有企业-110"));
        c.SetCellString(10, 9, 0, QStringLiteral("制造业-C13110"));
        c.SetCellString(4, 15, 0, QStringLiteral("US-778899"));
        c.SetCellString(4, 16, 0, QStringLiteral("美国-840"));
        c.SetCellString(4, 20, 0, QStringLiteral("股息红利-10"));
        c.SetCellDateTime(10, 20, 0, QStringLiteral("2009-05-12"));
        c.SetCellDouble(8, 26, 0, 1000);
        c.SetCellDouble(8, 34, 0, 0.1);
        c.SetCellDouble(8, 36, 0, 0.1);
        c.CalculateAll();
    }
    static QVariantMap newState(const QString &templateName) {
        return {{QStringLiteral("mode"), 0}, {QStringLiteral("fileName"), templateName},
                {QStringLiteral("fillDate"), QStringLiteral("2009-05-20")}, {QStringLiteral("sbfs"), QStringLiteral("0")}};
    }
    // The state of the one saved declaration of `levyType`.
    QVariantMap savedState(const QString &levyType, bool printOnly = false) {
        qx::db::Query q(this->con(), QStringLiteral("select * from D_TAXKIND where DT_LEVYTYPE=:T"));
        q.bind(QStringLiteral("T"), levyType).open();
        EXPECT_EQ(q.rowCount(), 1);
        return {{QStringLiteral("mode"), 1},
                {QStringLiteral("fileName"), q.text(QStringLiteral("UPLOADFILE"))},
                {QStringLiteral("dtid"), q.text(QStringLiteral("DT_ID"))},
                {QStringLiteral("taxKind"), q.text(QStringLiteral("BTK_ID"))},
                {QStringLiteral("batchId"), q.text(QStringLiteral("DT_BANCHID"))},
                {QStringLiteral("sendSign"), q.text(QStringLiteral("DH_SENDSIGN"))},
                {QStringLiteral("sbfs"), q.text(QStringLiteral("DH_SBFS"))},
                {QStringLiteral("fillDate"), q.text(QStringLiteral("ZBTAX_DATE"))},
                {QStringLiteral("printOnly"), printOnly}};
    }

    // Presses "打印" of a form and prints from the preview into a PDF; answers the PDF's path and
    // the print range the preview was given (empty path when no preview showed).
    struct Printed {
        QString pdf;
        int startRow = 0, endRow = 0, endCol = 0;
        QString code, name;
    };
    Printed print(qx::business::TFrm_SingleParent &form, const QString &copyAs) {
        Printed out;
        qx::testing::ScopedEnv to("QX_PRINT_PDF", QFile::encodeName(pdfDir.filePath(copyAs)));
        const bool shown = bt::withModal([&] { form.tbPrint->click(); }, [&](QDialog *dlg) {
            auto *view = qobject_cast<qx::common::TFrm_BBView *>(dlg);
            if (!view) return;
            out.startRow = view->StartRow;
            out.endRow = view->EndRow;
            out.endCol = view->EndCol;
            out.code = view->ReportCode;
            out.name = view->ReportName;
            view->FormActivate();   // opens the saved copy (the window would, once shown)
            view->btnPrintClick();
        });
        if (shown && QFileInfo::exists(pdfDir.filePath(copyAs))) {
            out.pdf = pdfDir.filePath(copyAs);
            // Kept beside the build for looking at the pages.
            const QString shots = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
            QDir().mkpath(shots);
            QFile::remove(shots + QLatin1Char('/') + copyAs);
            QFile::copy(out.pdf, shots + QLatin1Char('/') + copyAs);
        }
        return out;
    }
    static void screenshot(QWidget &w, const QString &name, bool asForm = true) {
        const QString shots = QDir(qx::testing::distDir()).absoluteFilePath(QStringLiteral("../screenshots"));
        QDir().mkpath(shots);
        if (asForm) w.resize(1280, 800);
        w.grab().save(shots + QLatin1Char('/') + name);
    }

    qx::common::FormCatalogue catalogue;
    QTemporaryDir pdfDir;
};

using ReportsFixture = ReportsFixtureOver<>;
