#pragma once
// A fresh program folder per test, with helpers to lay files out and to run a task text
// through the library's export.
#include "qx/testing/ProgramFolderFixture.h"
#include "qx/upgrade/QxUpgrade.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cstdlib>
#include <memory>

class UpgradeFixture : public qx::testing::ProgramFolderFixture {
protected:
    QString path(const QString &relative) const { return folder->file(relative); }

    void put(const QString &relative, const QByteArray &data) const { putAt(path(relative), data); }
    static void putAt(const QString &absolute, const QByteArray &data) {
        QDir().mkpath(QFileInfo(absolute).absolutePath());
        QFile f(absolute);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << absolute.toStdString();
        f.write(data);
    }
    // The file's bytes, or "<missing>" when there is no such file.
    QByteArray read(const QString &relative) const { return readAt(path(relative)); }
    static QByteArray readAt(const QString &absolute) {
        QFile f(absolute);
        if (!QFileInfo(absolute).isFile() || !f.open(QIODevice::ReadOnly)) return "<missing>";
        return f.readAll();
    }
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
    QString log() const { return QString::fromUtf8(read(QStringLiteral("QxRenew.log"))); }

    // Runs a task text through fi_ExecTask and answers the report; the result must be false.
    static QByteArray run(const QByteArray &tasks) {
        char *report = reinterpret_cast<char *>(1);
        const bool result = fi_ExecTask(tasks.constData(), &report);
        EXPECT_FALSE(result);
        if (!report) {
            ADD_FAILURE() << "no report";
            return {};
        }
        QByteArray out(report);
        std::free(report);
        return out;
    }
};
