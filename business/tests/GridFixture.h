#pragma once
// The grid returns' tests: the business fixture with the shipped grid layouts in the program
// folder, the declaration month May 2009, and readers of the line files.
#include "BusinessFixture.h"
#include "qx/ReadBounds.h"

#include "qx/FileUtil.h"
#include "qx/Gbk.h"
#include "qx/business/GridSupport.h"
#include "qx/testing/ProgramFolder.h"
#include "qx/testing/Support.h"
#include "qx/ui/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QImage>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

class GridFixture : public BusinessFixture {
protected:
    // The program's real message boxes, each closed once it has taken the focus from the window
    // that was working, as the operator's would; the texts are kept.
    struct ModalDialogs : qx::ui::QtDialogs {
        QStringList shown;
        int message(const QString &text, const QString &title, qx::ui::Icon icon, int buttons, int defaultButton) override {
            shown << text;
            // Closed once it holds the focus, on the first turn of its loop that finds it so.
            auto *closer = new QTimer;
            QObject::connect(closer, &QTimer::timeout, closer, [closer] {
                QWidget *box = QApplication::activeModalWidget();
                if (!box || QApplication::activeWindow() != box) return;
                box->close();
                closer->deleteLater();
            });
            closer->start(0);
            return QtDialogs::message(text, title, icon, buttons, defaultButton);
        }
    };

    void SetUp() override {
        BusinessFixture::SetUp();
        const QDir dist(qx::testing::distDir());
        for (const QString &name : dist.entryList({QStringLiteral("trans*.xml")}, QDir::Files))
            QFile::copy(dist.filePath(name), qx::programPath(name));
        qx::common::GsSBRQ = QStringLiteral("20095");
    }
    void TearDown() override {
        qx::common::GsSBRQ.clear();
        BusinessFixture::TearDown();
    }
    // The layouts of the grid returns (the settlement and investor grids of the main library, whose
    // files the declaration export does not place, lie beside them).
    static QStringList layoutNames() {
        QStringList names = QDir(qx::testing::distDir()).entryList({QStringLiteral("trans*.xml")}, QDir::Files, QDir::Name);
        for (const char *settlement : {"transqysds.xml", "transsdsyssdl.xml", "transyqsdsyssdl.xml", "transsdstz.xml",
                                       "transyqsdstz.xml", "transgrdzqyhhhqytzzgrsdshdsb.xml",
                                       "transgrdzqyhhhqytzzgrsdsczsb.xml"})
            names.removeAll(QString::fromLatin1(settlement));
        return names;
    }
    QString outDir() const { return qx::programPath(QStringLiteral("OutFile/Q1001")); }
    QString out(const QString &name) const { return qx::programPath(QStringLiteral("OutFile/Q1001/") + name); }
    // The lines of a file ended by `eol`; "<missing>" when there is no file.
    static QStringList lines(const QString &path, const QByteArray &eol = "\r\n") {
        QByteArray bytes;
        if (!qx::readFile(path, qx::bounds::StagedFile, bytes)) return {QStringLiteral("<missing>")};
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith(eol)) << path.toStdString();
        QStringList l = qx::gbk::decode(bytes).split(QString::fromLatin1(eol));
        l.removeLast();
        return l;
    }
    static QByteArray bytesOf(const QString &path) {
        QByteArray b;
        return qx::readFile(path, qx::bounds::StagedFile, b) ? b : QByteArray("<missing>");
    }
    void writeOut(const QString &name, const QStringList &l, const char *eol = "\r\n") {
        ASSERT_TRUE(QDir().mkpath(outDir()));
        ASSERT_TRUE(qx::writeFileAtomic(out(name), qx::business::gbkLines(l, eol)));
    }
    // Types `text` into cell (col, row) of `grid` and ends the edit as the operator would.
    static void type(QTableWidget *grid, int col, int row, const QString &text) {
        grid->setCurrentCell(row - 1, col - 1);
        QTableWidgetItem *item = grid->item(row - 1, col - 1);
        if (!item) {
            item = new QTableWidgetItem;
            grid->setItem(row - 1, col - 1, item);
        }
        grid->editItem(item);
        QWidget *editor = grid->indexWidget(grid->model()->index(row - 1, col - 1));
        ASSERT_NE(editor, nullptr) << "no editor at " << col << "," << row;
        if (auto *line = qobject_cast<QLineEdit *>(editor)) line->setText(text);
        if (auto *combo = qobject_cast<QComboBox *>(editor)) combo->setCurrentText(text);
        auto *delegate = static_cast<qx::business::GridEditDelegate *>(grid->itemDelegate());
        delegate->commitOpen();
    }
    // Opens the editor of cell (col, row) of `grid`, the grid holding the focus, and types `text`
    // into it with keys, leaving the edit open; null when no editor opened.
    static QLineEdit *typeInOpenEditor(QTableWidget *grid, int col, int row, const QString &text) {
        grid->setFocus();
        const QModelIndex cell = grid->model()->index(row - 1, col - 1);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(grid->indexWidget(cell));
        if (editor) QTest::keyClicks(editor, text);
        return editor;
    }
    // A picture of the form for looking at, when QX_SHOTS_DIR names a folder.
    static void shot(QWidget *form, const QString &name) {
        QCoreApplication::processEvents();
        const QImage img = form->grab().toImage();
        EXPECT_FALSE(img.isNull());
        const QByteArray dir = qgetenv("QX_SHOTS_DIR");
        if (dir.isEmpty()) return;
        QDir().mkpath(QString::fromLocal8Bit(dir));
        img.save(QString::fromLocal8Bit(dir) + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
};
